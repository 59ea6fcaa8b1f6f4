// Joining the rigid classes of two directions: the perpendiculars of the
// joined directions gather on one node (the anchor) so that a later pass
// meets each perpendicular relation once.

#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/set_g_node3.h"

#include <set>
#include <vector>

namespace {

// Takes a snapshot of the entries, so that hand_over_perpendiculars can move entries to another
// node without disturbing the list it loops over.
std::vector<incidence_entry3*> entries_of(g_node* g)
{
    std::vector<incidence_entry3*> out;
    g->incidence().for_each([&](node_link* l) { out.push_back(static_cast<incidence_entry3*>(l)); });
    return out;
}

bool has_attached_perpendicular(g_node* g)
{
    for (incidence_entry3_iterator it(g->incidence()); it.current(); it.next())
        if (it.current()->constraint->kind() == ZEM3_PERPENDICULAR)
            return true;
    return false;
}

}  // namespace

g_node* g_node::find_direction_anchor()
{
    if (!has_kind(directed_kinds3))
        return nullptr;
    // Depth first over attached parallels and identity joins.
    std::set<g_node*> seen{this};
    // A node enters seen when it is pushed, not when it is popped, so cycles of parallels end and
    // no node is searched twice.
    std::vector<g_node*> todo{this};
    g_node* determined = nullptr;
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        // A node that already carries a perpendicular wins at once, even over a determined node
        // met earlier; gathering there keeps the perpendiculars on one node.
        if (has_attached_perpendicular(n))
            return n;
        if (!determined && node_determined3(n))
            determined = n;
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
            d_node* d = it.current()->constraint;
            if (d->kind() != ZEM3_PARALLEL && !identical_join3(d))
                continue;
            g_node* far = d_node::far_end(it.current());
            if (seen.insert(far).second)
                todo.push_back(far);
        }
    }
    // The first determined node met is second choice; null means neither was found, and
    // join_classes_and_hand_over then falls back on the joined node itself.
    return determined;
}

void g_node::hand_over_perpendiculars(g_node* to)
{
    if (!to || to == this)
        return;
    for (incidence_entry3* e : entries_of(this)) {
        d_node* d = e->constraint;
        // Other angular constraints move only when they have a common set. Parallels stay put,
        // since find_direction_anchor travels along them.
        const bool angle_in_set = d->is_angular() && d->kind() != ZEM3_PARALLEL && d->common_set();
        if (d->kind() == ZEM3_PERPENDICULAR || angle_in_set)
            e->move_to(to);
    }
}

void g_node::join_classes_and_hand_over(g_node* x, g_node* y, int hand_over, int option)
{
    if (x->same_rigid_class(*y))
        return;
    // Both searches run before join_rigid_classes, so each sees its class as it was before the
    // join.
    g_node* ax = hand_over ? x->find_direction_anchor() : nullptr;
    g_node* ay = hand_over ? y->find_direction_anchor() : nullptr;
    join_rigid_classes(x, y, option);
    if (!hand_over)
        return;
    ax = ax ? ax : x;
    ay = ay ? ay : y;
    // The receiving side is y's anchor when y is determined and no set reference, otherwise x's.
    // If both anchors are the same node, the hand-over does nothing.
    if (node_determined3(y) && !y->is_set_reference())
        ax->hand_over_perpendiculars(ay);
    else
        ay->hand_over_perpendiculars(ax);
}

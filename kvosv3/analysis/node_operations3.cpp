// Node operations: pair predicates, distance labels from a dragged geometry,
// the motion of what a node spreads to, and the blocked test of a drag.

#include "analysis/analysis_services3.h"

#include "interface/zem3_codes.h"
#include "analysis/rigid_solving3.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"

#include <vector>

int neither_is_plane(const g_node& a, const g_node& b)
{
    return a.kind() != ZEM3_PLANE && b.kind() != ZEM3_PLANE ? 1 : 0;
}

// Both nodes must be of directed kinds. Parallel then holds for any such pair, coincident needs
// equal kinds, and distance needs two planes.
int joins_same_kind(const g_node& a, const g_node& b, int k)
{
    if (!a.has_kind(directed_kinds3) || !b.has_kind(directed_kinds3))
        return 0;
    if (k == ZEM3_PARALLEL)
        return 1;
    if (k == ZEM3_COINCIDENT)
        return a.kind() == b.kind() ? 1 : 0;
    return k == ZEM3_DISTANCE && a.kind() == ZEM3_PLANE && b.kind() == ZEM3_PLANE ? 1 : 0;
}

// Labels nodes with their link depth by a depth-first walk on an explicit stack, so long chains do
// not use up the call stack. Without an origin the distances are 0.
void g_node::mark_distances(int depth, g_node* origin)
{
    struct frame {
        g_node* node;
        int depth;
        std::vector<incidence_entry3*> entries;
        std::size_t next;
    };
    std::vector<frame> stack;
    auto enter = [&](g_node* g, int d) {
        // A node is entered again only over a shorter path: one labelled 5 and reached at depth 3
        // is relabelled and its neighbours revisited, which also ends the walk on cycles.
        if (g->kind() == ZEM3_SET || (g->drag_depth != -1 && d >= g->drag_depth))
            return;
        g->drag_depth = d;
        g->drag_distance = origin ? origin->geometry.measure(ZEM3_DISTANCE, g->geometry) : 0.0;
        std::vector<incidence_entry3*> entries;
        g->incidence().for_each([&](node_link* l) { entries.push_back(static_cast<incidence_entry3*>(l)); });
        stack.push_back({g, d, std::move(entries), 0});
    };
    enter(this, depth);
    while (!stack.empty()) {
        frame& f = stack.back();
        if (f.next >= f.entries.size()) {
            stack.pop_back();
            continue;
        }
        incidence_entry3* e = f.entries[f.next++];
        // The depth is read before enter, because its push_back may reallocate the stack and leave
        // f dangling.
        const int d = f.depth + 1;
        enter(d_node::far_end(e), d);
    }
}

void g_node::move_and_spread(const rigid_transform3& motion)
{
    if (stood_for() && !is_settled())
        return;
    node_mark3 mark;
    if (mark.held()) {
        pointer_stack3 reached;
        mark_and_spread(mark.bit(), -1, &reached);
        void* p = nullptr;
        std::vector<g_node*> nodes;
        while (reached.pop(&p))
            nodes.push_back(static_cast<g_node*>(p));
        // Marks are cleared on everything reached, including nodes the next loop leaves unmoved,
        // so the bit is free again.
        for (g_node* g : nodes)
            g->clear_mark(mark.bit());
        for (g_node* g : nodes)
            if (!g->is_active_member() && g->is_settled() && !node_determined3(g))
                g->apply_transform(motion);
    }
    for (int i = 0; proxy(i); ++i)
        proxy(i)->move_and_spread(motion);
}

// Climbs from the node through its owning sets; one status outside fixed, well defined and under
// defined blocks the whole chain. A node that owns itself ends the climb.
int g_node::is_blocked() const
{
    for (const g_node* n = this; n;) {
        const int s = n->reported();
        if (s != ZEM3_G_FIXED && s != ZEM3_G_WELL_DEFINED && s != ZEM3_G_UNDER_DEFINED)
            return 1;
        const g_node* up = n->owning_set();
        if (up == n)
            break;
        n = up;
    }
    return 0;
}

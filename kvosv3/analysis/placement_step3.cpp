// The placement step of one geometry node in the resolve loop: gather its
// constraints, hold back the ones a closed form leaves out, move the
// constraints of its coincidence group onto it, settle the group and the node,
// count the freedoms left, queue the neighbours. Also the two radius passes
// over radial geometry tied by coincidences.

#include "analysis/rigid_solving3.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/node_mark3.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "model/v_node.h"
#include "placement/kit_tolerances3.h"
#include "placement/member_rules3.h"
#include "placement/placement_set.h"

#include <algorithm>
#include <cmath>

namespace {

// The code's upper part is its class and the low four bits its variant: 34 is class 2, variant 2,
// and 35 is class 2, variant 3.
int code_class(int code) { return code >> 4; }
bool second_variant(int code)
{
    return (code_class(code) == 1 || code_class(code) == 2) && (code & 15) == 2;
}

// Entries are copied out before f runs, because f may move an entry to another node and so change
// the ring being walked. The ring is circular, so the walk stops on meeting its first link again.
template <class F>
void for_each_entry(g_node* n, F f)
{
    std::vector<incidence_entry3*> all;
    node_link3* first = n->incidence().first3();
    for (node_link3* l = first; l; l = l->next3() == first ? nullptr : l->next3())
        all.push_back(static_cast<incidence_entry3*>(l));
    for (incidence_entry3* e : all)
        f(e);
}

void remove_angular(entry_list3& l)
{
    l.erase(std::remove_if(l.begin(), l.end(), [](incidence_entry3* e) { return e->constraint->is_angular() != 0; }),
            l.end());
}

// The node's suspended and attached entries, in list order.
void split_by_state(g_node* n, std::vector<incidence_entry3*>& suspended, std::vector<incidence_entry3*>& attached)
{
    for_each_entry(n, [&](incidence_entry3* e) {
        if (e->state == entry_suspended)
            suspended.push_back(e);
        else if (e->state == entry_attached)
            attached.push_back(e);
    });
}

bool touches(const d_node* d, const g_node* g)
{
    return d->first_current() == g || d->second_current() == g;
}

// The list an engine-made constraint at g goes into: the system's constraint
// list, else the list that holds one of g's constraints.
node_list_holder3* constraint_list_at(g_node* g)
{
    if (node_list_holder3* l = current_context3().constraint_list)
        return l;
    node_link3* first = g->incidence().first3();
    return first ? static_cast<node_list_holder3*>(static_cast<incidence_entry3*>(first)->constraint->list3())
                 : nullptr;
}

// A replica of g, in g's list, takes over g's attached and suspended angular
// constraints that do not lie inside a common active set; an internal
// parallel ties it to g.
g_node* split_direction(g_node* g)
{
    // The list is looked up before any entry moves: without a context list it comes from g's first
    // constraint, which may be among those handed to the replica.
    node_list_holder3* constraints = constraint_list_at(g);
    auto* r = new replica_g_node3(g, static_cast<node_list_holder3*>(g->list3()));
    for_each_entry(g, [&](incidence_entry3* e) {
        d_node* d = e->constraint;
        if ((e->state == entry_attached || e->state == entry_suspended) && d->is_angular() && !d->common_active_set())
            e->move_to(r);
    });
    d_node_factory3::make(g, r, ZEM3_PARALLEL, constraints, alignment_for(*g, *r, ZEM3_PARALLEL), nullptr);
    return r;
}

// A point node for g's coincidence group (with a constraint: the group of
// g's connection label, without: of its rigid class), made in the queue list
// and solved into the solved list; none when there is no list to hold it.
void solve_group_point(node_list_holder3* solved, node_list_holder3* queue, g_node* g, d_node* d)
{
    node_list_holder3* home = queue ? queue : solved;
    if (!home)
        return;
    auto* p = new point_node3(home, g, d);
    p->solve(solved, nullptr, 0, nullptr);
}

}  // namespace

// Attached neighbours are all offered to the queue. A suspended one is left out if it is not an
// active set member and shares this node's label (variant 1) or direction class (variant 2), since
// the group pass handles those relations. Variant 0 filters nothing.
void g_node::queue_neighbours(node_list_holder3* queue, int variant)
{
    if (!queue)
        return;
    std::vector<incidence_entry3*> suspended, attached;
    split_by_state(this, suspended, attached);
    for (incidence_entry3* e : suspended) {
        e->constraint->queue_group_ends(queue);
        g_node* p = partner3(e);
        if (p->is_active_member() ||
            (!(variant == 1 && p->same_label(*this)) && !(variant == 2 && share_direction_class3(p, this))))
            collect_nodes_to_place(p, nullptr, queue, 0);
    }
    for (incidence_entry3* e : attached) {
        e->constraint->queue_group_ends(queue);
        collect_nodes_to_place(partner3(e), nullptr, queue, 1);
    }
}

// Returns 1 when the node was settled, with the freedoms left in counter. Members held by a set
// take the early exits; for the rest, constraints are gathered, sorted into used (U) and held back
// (H), moved onto this node, and the group is settled before the node itself.
int g_node::solve(node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter)
{
    int scratch = 0;
    int* count = counter ? counter : &scratch;
    *count = 0;
    // Passive members and proxies of held members are not placed here: they take status 7 at once,
    // and so does their radius node.
    if (is_passive_member() || proxy_of_held_member(this)) {
        set_status(7);
        if (radius_node)
            radius_node->set_status(7);
        if (solved)
            move_to_list(solved, nullptr);
        return 1;
    }
    if (is_active_member()) {
        // An active member is handled only under codes 34 and 35, the class 2 codes with variants
        // 2 and 3; otherwise it is refused with a count of 0.
        if (case_code != 35 && case_code != 34)
            return 0;
        set_g_node3* set = owning_set();
        // A member that cannot move (held, as its set is) keeps its place,
        // with no freedom left; what it reaches is placed from it.
        if (set && member_held_in_place(this)) {
            set_status(7);
            if (radius_node)
                radius_node->set_status(7);
            if (solved)
                move_to_list(solved, nullptr);
            // The set and its other active members (those its rule made among
            // them too) go to be placed.
            if (queue)
                set->move_members_out(solved, queue);
            set->leave_own_set(queue);
            return 1;
        }
        if (!set || set->solve_member(this, solved, queue, mode, count) <= 0)
            return 0;
        set->leave_own_set(queue);
        return 1;
    }
    const int cls = code_class(case_code);
    entry_list3 U, H;
    d_node* linking = nullptr;
    positional_visitor3 P(this, &U, &H, cls == 2 ? &linking : nullptr);
    // Collects the node's constraints into U and H. For class 2 the visitor also reports the
    // constraint that links the coincidence group, which the group point needs later.
    P.run(cls == 2 ? 1 : 0);
    const bool V = second_variant(case_code);
    const bool D = has_kind(directed_kinds3) && cls == 2 && !V;
    angular_visitor3 A(this, 1, 0);
    bool angular_group = false;
    if (D) {
        A.run(1);
        // If the angular walk is not blocked and finds no other known node, the directions are
        // treated as a group of their own, so angular constraints leave the positional lists.
        if (!A.blocked && (!A.known || A.known == this)) {
            remove_angular(U);
            remove_angular(H);
            angular_group = true;
        }
    }
    {
        // Constraints a closed form leaves out move from U to H with their ends suspended, and the
        // others keep their order.
        const std::vector<bool> held = held_back_constraints(this, U);
        entry_list3 keep;
        for (std::size_t i = 0; i < U.size(); ++i) {
            if (held[i]) {
                U[i]->constraint->suspend_ends();
                H.push_back(U[i]);
            } else {
                keep.push_back(U[i]);
            }
        }
        U.swap(keep);
    }
    if (has_kind(directed_kinds3) && V) {
        remove_angular(U);
        remove_angular(H);
    }
    drop_duplicates(this, U, H, V ? 1 : 0);
    // The entries' states must match the final lists before anything moves or settles, because the
    // placement check takes only attached ones. The tests skip constraints already in the right
    // state.
    for (incidence_entry3* e : U)
        if (e->constraint->ends_suspended())
            e->constraint->resume_ends();
    for (incidence_entry3* e : H)
        if (!e->constraint->ends_suspended())
            e->constraint->suspend_ends();
    if (cls == 2) {
        for (incidence_entry3* e : U) {
            d_node* d = e->constraint;
            // These constraints stay where they are: status 1, already at this node, parallel or
            // parallel-like, or an identical join.
            if (d->status() == 1 || touches(d, this) || d->kind() == ZEM3_PARALLEL || identical_join3(d) ||
                d->is_parallel_like())
                continue;
            e->move_to(this);
        }
        if (P.visited.size() > 1) {
            // The group point hangs on the linking constraint, or on the first used one when there
            // is none; with neither it stands for the rigid class.
            d_node* group = linking ? linking : (U.empty() ? nullptr : U.front()->constraint);
            solve_group_point(solved, queue, this, group);
        }
        for (g_node* n : P.visited) {
            if (n == this)
                continue;
            int left = 0;
            // A group member that fails to settle ends this loop only. The node itself is still
            // settled below, and freedoms counted so far remain in the total.
            if (!n->settle(solved, queue, mode, &left, 1, 0))
                break;
            *count += left;
            for_each_entry(n, [&](incidence_entry3* e) {
                if (e->constraint->is_parallel_like())
                    e->constraint->queue_group_ends(queue);
            });
            n->queue_neighbours(queue, 1);
        }
        if (D && angular_group && !V) {
            for (incidence_entry3* e : A.attached) {
                d_node* d = e->constraint;
                if (d->status() != 1 && !touches(d, this))
                    e->move_to(this);
            }
            if (A.visited.size() > 1)
                solve_group_point(solved, queue, this, nullptr);
            // Members of the direction group with no freedom left are passed over; the others
            // settle without a split and queue their neighbours under the direction class filter.
            for (g_node* n : A.visited) {
                if (n == this || node_without_freedom3(n))
                    continue;
                int left = 0;
                if (!n->settle(solved, queue, mode, &left, 0, 0))
                    break;
                *count += left;
                n->queue_neighbours(queue, 2);
            }
        }
    }
    int left = 0;
    // The node settles last, when the group's constraints are already attached to it. Its own
    // result decides the return value, not that of the group.
    const int ok = settle(solved, queue, mode, &left, V ? 1 : 0, 0);
    *count += left;
    if (ok && queue)
        queue_neighbours(queue, cls == 2 ? (D ? 2 : 1) : 0);
    return ok;
}

// Hands only attached angular constraints to the proxy and returns how many moved. Suspended ones
// stay, unlike in split_direction, as do those inside a common active set.
int g_node::take_angular_ties(g_node* proxy)
{
    int moved = 0;
    std::vector<incidence_entry3*> suspended, attached;
    split_by_state(this, suspended, attached);
    for (incidence_entry3* e : attached)
        if (e->constraint->is_angular() && !e->constraint->common_active_set()) {
            e->move_to(proxy);
            ++moved;
        }
    return moved;
}

// Settles one node: optionally splits off its directions, checks the placement, then gives the
// node, its constraints and its radius node status 7. A failed check returns 0 before any status
// changes, but after a split has been made.
int g_node::settle(node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter, int split,
                   int skip_check)
{
    (void)queue;
    (void)mode;
    if (split) {
        int parallels = 0, angular = 0;
        for (incidence_entry3_iterator it(incidence()); it.current(); it.next()) {
            d_node* d = it.current()->constraint;
            if (d->kind() == ZEM3_PARALLEL)
                ++parallels;
            if (d->is_angular())
                ++angular;
        }
        // One parallel, or two angular constraints of any kind, is enough to give the directions a
        // replica of their own.
        if (parallels > 0 || angular >= 2)
            split_direction(this);
    }
    if (skip_check) {
        branch_code = -2;
    } else {
        int result = 0;
        const int left = placement_check(&result);
        if (counter)
            *counter += left;
        branch_code = result;
        // Negative results refuse the node except -3, which is accepted like a success.
        if (result < 0 && result != -3)
            return 0;
    }
    set_status(7);
    std::vector<incidence_entry3*> suspended, attached;
    split_by_state(this, suspended, attached);
    // Both lists were copied first, since detaching the partner entries changes states. Suspended
    // constraints take the node's status too, not just those used in the placement.
    for (const auto* list : {&suspended, &attached})
        for (incidence_entry3* e : *list) {
            d_node* d = e->constraint;
            d->set_status(status());
            e->partner->detach();
            d->on_settled();
        }
    if (solved)
        move_to_list(solved, nullptr);
    if (radius_node)
        radius_node->set_status(status());
    return 1;
}

// Returns the freedoms left and writes the check's result to out, which may be null. A degree
// above 4 exceeds the set's capacity and gives -1 for both.
int g_node::placement_check(int* out)
{
    if (degree > 4) {
        // A check over more constraints than a placement takes cannot pass: the
        // stored result must not let the node settle on an earlier answer.
        branch_code = -1;
        if (out)
            *out = -1;
        return -1;
    }
    placement_set set;
    set.init(&geometry, 4, radius_node ? 0 : 1, branch_code);
    bool all_angular = true;
    int left = degree;
    // Walks at most degree entries; one whose partner is not attached uses up a turn without
    // entering the set.
    for (incidence_entry3_iterator it(incidence()); it.current() && left > 0; it.next(), --left) {
        incidence_entry3* e = it.current();
        if (e->partner->state != entry_attached)
            continue;
        d_node* d = e->constraint;
        g_node* p = partner3(e);
        if (!d->is_angular())
            all_angular = false;
        // A distance between two axis lines depends on how they stand now, so its dimension is
        // refreshed from both geometries before it enters the set.
        if (has_kind(axis_line_kinds3) && p->has_kind(axis_line_kinds3) && d->kind() == ZEM3_DISTANCE &&
            d->dimension())
            d->dimension()->refresh(d->first_current()->geometry, d->second_current()->geometry);
        set.add_d_node(this, p, d, e, 0, nullptr);
    }
    const int result = ::placement_check(set);
    if (out)
        *out = result;
    // A node with no degrees of freedom reports 0 whatever the set says. A replica held by angular
    // constraints alone loses one freedom, another if its axis class is a line and another if it
    // is a circle: 3 becomes 0 when all apply.
    int freedoms = dof() == 0 ? 0 : set.freedoms;
    if (represented_node() != this && all_angular && degree > 0) {
        freedoms -= 1;
        if (geometry.axis_class() == ZEM3_LINE)
            freedoms -= 1;
        if (kind() == ZEM3_CIRCLE)
            freedoms -= 1;
    }
    return freedoms;
}

namespace {

// The radial nodes reached from g over coincidences between radial nodes,
// each once under the mark (or, undoing, the marked ones, clearing them).
std::vector<g_node*> radial_group(g_node* g, std::uint32_t bit, bool undo, bool settled_only)
{
    std::vector<g_node*> out, todo{g};
    // Undo follows the marks an earlier walk set, so it must use the same bit and start node to
    // reach the same group.
    auto wanted = [&](g_node* n) {
        if (!n->has_kind(radius_kinds3) || (settled_only && !n->is_settled()))
            return false;
        return undo ? n->has_mark(bit) != 0 : n->has_mark(bit) == 0;
    };
    if (!wanted(g))
        return out;
    undo ? g->clear_mark(bit) : g->set_mark(bit);
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        out.push_back(n);
        for_each_entry(n, [&](incidence_entry3* e) {
            if (e->constraint->kind() != ZEM3_COINCIDENT)
                return;
            g_node* p = partner3(e);
            if (!wanted(p))
                return;
            // The mark changes when a node is pushed, not when it is popped, so a node reached
            // over two coincidences is listed once.
            undo ? p->clear_mark(bit) : p->set_mark(bit);
            todo.push_back(p);
        });
    }
    return out;
}

}  // namespace

// Checks whether a group of coincident radial nodes can share one radius. The marks remain set
// until a call with undo clears them; that call returns 1 and leaves out unwritten.
int g_node::radius_consistent(g_node* reference, node_mark3& mark, int* out, int undo)
{
    const std::vector<g_node*> group = radial_group(this, mark.bit(), undo != 0, false);
    if (undo)
        return 1;
    int answer = 1;
    int flag = 1;
    for (g_node* n : group) {
        // Without a reference the answer stays 1. With one, a node outside a set fails if it has
        // no freedom or has a radius node, while a set member only has to match the reference
        // radius within the linear tolerance.
        if (reference) {
            if (!n->owning_set()) {
                if (node_without_freedom3(n) || n->radius_node)
                    answer = 0;
            } else if (std::fabs(n->geometry.radius() - reference->geometry.radius()) > res_linear3()) {
                answer = 0;
            }
        }
        // The flag is independent of the answer: it survives only if no node in the group is in a
        // set, without freedom, replaced or tied to a radius node.
        if (n->owning_set() || node_without_freedom3(n) || n->radius_node || n->replacement)
            flag = 0;
    }
    for (g_node* n : group) {
        if (!n->radius_node)
            continue;
        // A failed group gives status 2 to all its radius nodes; a consistent one gives 4 only to
        // those whose node cannot change freely.
        if (!answer)
            n->radius_node->set_status(2);
        else if (node_without_freedom3(n) || n->owning_set())
            n->radius_node->set_status(4);
    }
    if (out)
        *out = flag;
    return answer;
}

// Gives one radius to the settled part of a coincident radial group. An unsettled or already
// marked start yields an empty group and nothing changes; undo only clears marks.
void g_node::propagate_radius(double start, g_node* from, node_mark3& mark, int undo)
{
    (void)start;
    (void)from;
    const std::vector<g_node*> group = radial_group(this, mark.bit(), undo != 0, true);
    if (undo || group.empty())
        return;
    double r = geometry.radius();
    if (radius_node) {
        const int s = radius_node->status();
        double v = 0.0;
        // The radius node's value replaces the geometry's own radius only if its status is neither
        // 2 nor 4, the ones radius_consistent assigns, and the value can be read.
        if (s != 2 && s != 4 && radius_node->value(v))
            r = v;
    }
    for (g_node* n : group)
        n->geometry.set_radius_scale(r);
}

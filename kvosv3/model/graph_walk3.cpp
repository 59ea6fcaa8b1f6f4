/*
 * Explores the constraint graph depth first, using explicit stacks instead of recursion so that
 * long chains do not deepen the call stack. A visitor decides which nodes are taken and which
 * entries are crossed, and the collectors gather nodes and entries into the pointer stacks they
 * were given. Mark bits on the nodes record where a walk has been and must be cleared afterwards.
 * A separate search follows chains of parallel constraints, and the final consistency test uses it
 * to compare two angles or two perpendiculars.
 */
#include "model/graph_walk3.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/pointer_stack3.h"
#include "model/wrap_periodic.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// One node on the current path. left bounds the scan as well as next, and arrived is this node's
// own entry for the constraint the walk came in by.
struct walk_frame {
    g_node* node;
    incidence_entry3* arrived;
    incidence_entry3* next;
    int left;
};

}  // namespace

// With a visitor the walk marks the nodes it takes; without one it enters only marked nodes and
// clears them. The result turns 0 when a marked node is met again, as in a triangle A, B, C where
// C leads back to A, but the walk still continues.
int graph_walk3::walk(g_node* start, walk_visitor3* visitor)
{
    if (!bit_)
        return 0;  // no mark to guard the walk: refuse rather than loop
    result_ = 1;
    auto enter = [&](g_node* n) {
        if (visitor) {
            if (n->has_mark(bit_)) {
                result_ = 0;
                return false;
            }
            // A refused node is neither marked nor expanded, whereas a node after which the
            // visitor stops is marked first.
            if (!visitor->visit(n))
                return false;
            n->set_mark(bit_);
            return !visitor->stopped();
        }
        if (!n->has_mark(bit_))
            return false;
        n->clear_mark(bit_);
        return true;
    };
    auto frame_of = [&](g_node* n, incidence_entry3* arrived) {
        auto* first = static_cast<incidence_entry3*>(n->incidence().first3());
        // Without every_entry_ only the first degree entries are scanned, not the node's whole
        // ring.
        return walk_frame{n, arrived, first, every_entry_ ? n->incidence().count() : n->degree};
    };
    std::vector<walk_frame> path;
    if (enter(start))
        path.push_back(frame_of(start, nullptr));
    while (!path.empty()) {
        walk_frame& f = path.back();
        if (f.left <= 0 || !f.next) {
            path.pop_back();
            continue;
        }
        if (visitor && visitor->stopped()) {
            path.clear();
            break;
        }
        incidence_entry3* p = f.next;
        // The frame advances before the push below, which may reallocate the vector and invalidate
        // f.
        f.next = p->next_entry();
        --f.left;
        // Only the arriving entry itself is skipped. A second accepted constraint between the same
        // two nodes is crossed, and shows up as a repeat visit.
        if (p == f.arrived || (visitor && !visitor->accepts(p)))
            continue;
        g_node* far = p->partner->current();
        if (enter(far))
            path.push_back(frame_of(far, p->partner));
    }
    return result_;
}

int graph_walk3::run_with(g_node* start, walk_visitor3* visitor)
{
    return walk(start, visitor);
}

// Clears the marks left by a walk with a visitor from the same start. No accepts() is consulted,
// so marks are followed over whatever entries the frames scan.
void graph_walk3::run(g_node* start)
{
    walk(start, nullptr);
}

void walk_collector3::reset()
{
    // Any of the three stacks may be null when the caller does not want that list.
    for (pointer_stack3* s : {nodes_, a_, b_})
        if (s)
            while (s->pop(nullptr)) {
            }
    found_ = nullptr;
    active_member_ = 0;
}

// found_ holds the last pinned node met, while active_member_ stays set until reset().
void walk_collector3::collect(g_node* n)
{
    if (nodes_)
        nodes_->push(n);
    if (n->is_pinned(pin_))
        found_ = n;
    if (n->is_active_member())
        active_member_ = 1;
}

namespace {

// The entries of a node's suspended section, in order.
template <class F>
void for_each_suspended(g_node* n, F f)
{
    incidence_entry3* e = n->first_suspended;
    for (incidence_entry3* start = e; e && e->state == entry_suspended;) {
        // The successor is read before f runs. The loop ends at an entry in another state, back at
        // its start, or at the ring's first entry.
        incidence_entry3* next = e->next_entry();
        f(e);
        if (next == start || next == static_cast<incidence_entry3*>(n->incidence().first3()))
            break;
        e = next;
    }
}

}  // namespace

// parallel_like_ serves as a switch here and as an output in accepts(): when null, parallel-like
// constraints are not filtered out.
bool collect_free_d_nodes3::excluded(const d_node* d, bool with_parallel_like) const
{
    if (d->is_same_kind_pair())
        return true;
    if (with_parallel_like && parallel_like_ && d->is_parallel_like())
        return true;
    return d->kind() == ZEM3_PARALLEL && d->is_same_class_pair(1);
}

int collect_free_d_nodes3::visit(g_node* n)
{
    collect(n);
    for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
        incidence_entry3* e = it.current();
        if (a_ && e->partner->state == entry_attached && !excluded(e->constraint, true))
            a_->push(e);
    }
    // Suspended entries are filtered without the parallel-like test, so such constraints can reach
    // b_ but not a_ while that switch is on.
    for_each_suspended(n, [&](incidence_entry3* e) {
        if (b_ && e->partner->state == entry_suspended && !excluded(e->constraint, false))
            b_->push(e);
    });
    return 1;
}

int collect_free_d_nodes3::accepts(incidence_entry3* e)
{
    if (e->partner->state == entry_attached && e->constraint->is_same_kind_pair())
        return 1;
    // The constraint is recorded before the walk knows whether the far node is new, and a later
    // one replaces it.
    if (parallel_like_ && e->constraint->is_parallel_like()) {
        *parallel_like_ = e->constraint;
        return 1;
    }
    return 0;
}

int sum_freedoms3::visit(g_node* n)
{
    if (stopped())
        return 0;
    collect(n);
    for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
        incidence_entry3* e = it.current();
        if (e->partner->state != entry_attached)
            continue;
        d_node* d = e->constraint;
        // Parallels are left out of the total because accepts() crosses them to reach further
        // nodes.
        if (d->is_angular() && d->kind() != ZEM3_PARALLEL) {
            total += d->freedoms_removed();
            if (a_)
                a_->push(e);
        } else if (d->is_positional() && !(reference_ && n->same_label(*reference_)) && !n->is_pinned(1)) {
            positional = 1;
        }
    }
    // Suspended angular constraints are listed in b_ but add nothing to the total.
    for_each_suspended(n, [&](incidence_entry3* e) {
        d_node* d = e->constraint;
        if (b_ && e->partner->state == entry_suspended && d->is_angular() && d->kind() != ZEM3_PARALLEL)
            b_->push(e);
    });
    // Returning 0 leaves this node unmarked in walk(), although collect() has already listed it.
    return stopped() ? 0 : 1;
}

int sum_freedoms3::accepts(incidence_entry3* e)
{
    return e->partner->state == entry_attached && e->constraint->kind() == ZEM3_PARALLEL ? 1 : 0;
}

int sum_freedoms3::stopped()
{
    return (stop_on_positional_ && positional) || (stop_on_set_ && active_member_) ? 1 : 0;
}

// Stale flags would make stopped() true at once and end the next walk at its first node, so they
// are cleared with the total.
void sum_freedoms3::reset_sum()
{
    reset();
    total = 0;
    positional = 0;
}

int collect_parallel_class3::visit(g_node* n)
{
    // There is no null test as in collect(), so this visitor needs a node stack.
    nodes_->push(n);
    return 1;
}

int collect_parallel_class3::accepts(incidence_entry3* e)
{
    return e->partner->state == entry_attached && e->constraint->kind() == ZEM3_PARALLEL ? 1 : 0;
}

namespace {

// Depth first from n for t over attached parallel constraints (never back
// over the constraint it arrived by), on an explicit stack; marks and stacks
// every node it enters and records a fixed node it meets.
int search_parallel(g_node* from, g_node* t, std::uint32_t bit, pointer_stack3& seen, g_node*& met_fixed)
{
    struct frame {
        g_node* node;
        d_node* arrived;
        incidence_entry3* next;
        int left;
    };
    std::vector<frame> path;
    auto enter = [&](g_node* n, d_node* by) {
        // Fixed nodes are recorded but not passed through, which leaves it to the caller to join
        // chains that end at different fixed nodes.
        if (n->is_fixed()) {
            met_fixed = n;
            return;
        }
        if (n->has_mark(bit))
            return;
        n->set_mark(bit);
        seen.push(n);
        path.push_back({n, by, static_cast<incidence_entry3*>(n->incidence().first3()), n->degree});
    };
    enter(from, nullptr);
    while (!path.empty()) {
        frame& f = path.back();
        if (f.left <= 0 || !f.next) {
            path.pop_back();
            continue;
        }
        incidence_entry3* e = f.next;
        f.next = e->next_entry();
        --f.left;
        d_node* d = e->constraint;
        if (d == f.arrived || d->kind() != ZEM3_PARALLEL)
            continue;
        g_node* far = d_node::far_end(e);
        // The target is tested before enter(), so it is found even when it is fixed or already
        // marked.
        if (far == t)
            return 1;
        enter(far, d);
    }
    return 0;
}

}  // namespace

int parallel_chain_search(g_node* a, g_node* b)
{
    if (a == b || (a->is_fixed() && b->is_fixed()))
        return 1;
    node_mark3 mark;
    if (!mark.held())
        return 0;
    pointer_stack3 seen;
    g_node* met = nullptr;
    int answer = search_parallel(a, b, mark.bit(), seen, met);
    // Fixed nodes count as linked to one another. If a leads to fixed F1 and b to fixed F2, the
    // first search records F1, the second records F2, and the answer is 1. If a's chain meets no
    // fixed node, the second search is not needed.
    if (!answer && met) {
        g_node* x = met;
        g_node* met_again = nullptr;
        answer = search_parallel(b, x, mark.bit(), seen, met_again);
        if (met_again)
            answer = 1;
    }
    // seen gathers nodes from both searches, so one pass removes the bit from all of them.
    for (pointer_stack3_iterator it(seen); it.current(); it.next())
        static_cast<g_node*>(it.current())->clear_mark(mark.bit());
    return answer;
}

// The class comparison comes first and spares the graph search when it fails.
int g_node::parallel_linked(g_node* a, g_node* b)
{
    return a->same_rigid_class(*b) && parallel_chain_search(a, b) ? 1 : 0;
}

int g_node::in_same_set(const g_node& other) const
{
    set_g_node3* s = owning_set();
    // Two nodes that both lack an owning set do not count as being in the same one.
    return s && s == other.owning_set() ? 1 : 0;
}

int d_node::is_consistent_with(incidence_entry3* e, incidence_entry3* o)
{
    if (e == o)
        return 0;
    d_node* de = e->constraint;
    d_node* dox = o->constraint;
    const int axis_e = de->is_axis_like_join(), axis_o = dox->is_axis_like_join();
    // Axis-like joins may differ in kind and still be compared; the switch below then goes by e's
    // kind.
    if (axis_e != axis_o || (!axis_e && de->kind() != dox->kind()))
        return 0;
    // q is matched with p and r with s. The crossed pairing is not tried, so the caller's choice
    // of entry at each constraint matters.
    g_node* q = e->current();
    g_node* r = e->partner->current();
    g_node* p = o->current();
    g_node* s = o->partner->current();
    double ve = 0.0, vo = 0.0;
    switch (de->kind()) {
    case ZEM3_DISTANCE:
        if (!q->same_label(*p) || !r->same_label(*s) || !q->in_same_set(*r) || !p->in_same_set(*s))
            return 0;
        // A value that cannot be obtained makes the pair inconsistent rather than assumed equal.
        if (!de->value_with_help(ve) || !dox->value_with_help(vo))
            return 0;
        return std::fabs(ve - vo) <= res_linear3() ? 1 : 0;
    case ZEM3_ANGLE: {
        for (g_node* n : {q, p, r, s})
            if (n->status() == 1)
                return 0;
        if (!q->same_rigid_class(*p) || !g_node::parallel_linked(r, s) || !q->in_same_set(*r) ||
            !p->in_same_set(*s))
            return 0;
        if (!de->value_with_help(ve) || !dox->value_with_help(vo))
            return 0;
        const bool qp = q->geometry.label(4) == p->geometry.label(4);
        const bool rs = r->geometry.label(4) == s->geometry.label(4);
        // When label 4 agrees for just one of the two pairs, the second angle is shifted by half a
        // turn: -2.094 becomes about 1.047 and then matches an angle of 1.047.
        if (qp != rs)
            vo += kvo_pi;
        const double ang = res_angular3();
        // Signs are dropped after wrapping, so 0.5 and -0.5 agree, as do values at either end of
        // the range.
        return std::fabs(std::fabs(wrap_periodic(ve, -kvo_pi, kvo_pi, ang)) -
                         std::fabs(wrap_periodic(vo, -kvo_pi, kvo_pi, ang))) < ang
                   ? 1
                   : 0;
    }
    case ZEM3_PARALLEL:
        return 0;
    // No value is compared here, so matching classes and a parallel link are enough.
    case ZEM3_PERPENDICULAR:
        return q->same_rigid_class(*p) && g_node::parallel_linked(r, s) ? 1 : 0;
    default:
        return q->same_label(*p) && r->same_label(*s) ? 1 : 0;
    }
}

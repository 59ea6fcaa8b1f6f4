// Symmetry pruning after the prune loop: where several symmetries share
// geometry, some of their angle and intersection parts follow from the
// others; those parts are taken out so that no equation is seen twice.

#include "constructive/composites/symmetry_node.h"
#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "evaluation/symmetry_patterns.h"
#include "interface/zem_codes.h"
#include "model/system_core.h"
#include "model/system_state.h"

#include <vector>

namespace reduction {

namespace {

// Takes angle and intersection parts out of symmetries that share geometry with others which
// already say the same thing. prune_symmetries copies the derived constraint pointers once and
// hands that copy to seven passes of this unit, plus the shared parallel search in hiding mode.
// The passes communicate through the active state of the parts: what one pass prunes, the next no
// longer finds, so their order influences which symmetry keeps a part. Helpers gather the edges
// whose part is still live, and keep_best decides between equivalent ones.
int is_axis_edge(const d_node* d) { return d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS; }

// Null on either side answers no, so axis and partner nodes can be handed in unchecked.
int direction_related(const g_node* a, const g_node* b)
{
    return a && b && (a->same_parallel_label(b) || a->perpendicular_labels(b));
}

// The open exits of d_type from g's region (selector 3 directions, 1 centres)
// that are active and whose symmetry still has the part (angle or not).
std::vector<incidence_entry*> live_exits(g_node* g, int selector, int d_type, int angle)
{
    // A nonzero angle asks for the angle part, zero for the intersection part. The result is a
    // snapshot: a caller that prunes while walking it has to test the part again.
    pointer_stack stack;
    g->collect_open_region_exits_of_type(selector, d_type, stack);
    std::vector<incidence_entry*> out;
    for (incidence_entry* e : popped(stack)) {
        d_node* d = entry_d(e);
        if (!e->hidden && (angle ? d->angle_part_active() : d->intersection_part_active()))
            out.push_back(e);
    }
    return out;
}

// Works on the edges stack_edges yields for g instead of the region exits that live_exits
// collects, and makes no hidden test of its own.
std::vector<incidence_entry*> live_members(g_node* g, int angle)
{
    std::vector<incidence_entry*> out;
    for (incidence_entry* e : stack_edges(g, ZEM_INTERNAL_SYMMETRY_MEMBER)) {
        d_node* d = entry_d(e);
        if (angle ? d->angle_part_active() : d->intersection_part_active())
            out.push_back(e);
    }
    return out;
}

// A node without geometry counts as order 0 and so adds nothing to the tie-break.
int order_of(const g_node* g) { return g->geometry ? g->geometry->order_number : 0; }

// Which of several equivalent symmetries keeps its part: joined directly,
// dragged, then by geometry type; creation order only separates ties.
double keep_score(system_core& core, incidence_entry* e)
{
    g_node* m = e->node();
    g_node* n = e->other_node();
    // keep_best starts at -1.0 and asks for strictly more, so an edge lacking an end cannot win.
    if (!m || !n)
        return -1.0;
    // Stays below 1 as long as order numbers do not exceed the counter, so it cannot outweigh a
    // step of one kind code. With counter 10 and orders 3 and 7 it is 10 / 21, about 0.48.
    double score = (order_of(m) + order_of(n)) / (1.0 + 2.0 * core.geometry_order_counter);
    bool joined = false;
    // An equal radius constraint does not count as joining, since it ties sizes and not positions.
    for_each_active_entry(m->incidence.get(), [&](incidence_entry* x) {
        if (x->partner && x->partner->node() == n && x->constraint->d_type != ZEM_EQUAL_RADIUS)
            joined = true;
    });
    if (joined)
        return score + 50;
    if (m->drag_state() != 0 || n->drag_state() != 0)
        return score + 40;
    // A lower kind code of m gives a higher score; the kind of n plays no part here.
    return score + (10 - m->kind());
}

// Of the candidates, the best scored keeps its part; the others lose it.
void keep_best(system_core& core, const std::vector<incidence_entry*>& candidates, int angle)
{
    // Equal scores leave the earlier candidate in place because the comparison is strict.
    incidence_entry* best = nullptr;
    double best_score = -1.0;
    for (incidence_entry* e : candidates) {
        const double s = keep_score(core, e);
        if (s > best_score) {
            best_score = s;
            best = e;
        }
    }
    for (incidence_entry* e : candidates) {
        d_node* d = entry_d(e);
        // Both member edges of one symmetry can be among the candidates. Comparing symmetry nodes
        // and not just edges prevents the winner from losing its part through its other edge.
        if (e == best || entry_d(e)->symmetry_node() == entry_d(best)->symmetry_node())
            continue;
        if (angle && d->angle_part_active())
            d->prune_angle_part();
        else if (!angle && d->intersection_part_active())
            d->prune_intersection_part();
    }
}

// For q and s mirrored about r, gathers the symmetries leaving q's direction region whose axis is
// parallel or perpendicular to r. With q at 0 and s at 60 degrees the axis lies at 30 or 120, so
// another symmetry between the same two directions repeats that statement and one angle part is
// enough.
void angle_families(system_core& core, const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || !first_end_active(d) || !d->angle_part_active())
            continue;
        g_node* q = d->first_member();
        g_node* s = d->second_member();
        g_node* r = d->axis_node();
        if (!q || !s || !r || !q->is_oriented())
            continue;
        const std::vector<incidence_entry*> family = live_exits(q, 3, ZEM_INTERNAL_SYMMETRY_MEMBER, 1);
        const int parallel = q->same_parallel_label(s);
        const int perpendicular = q->perpendicular_labels(s);
        std::vector<incidence_entry*> candidates;
        for (incidence_entry* e : family) {
            d_node* m = entry_d(e);
            g_node* partner = e->other_node();
            // The family was collected before this loop, and pruning one entry can take the part
            // from a later one of the same symmetry, hence the second look at the angle part.
            if (!direction_related(m->axis_node(), r) || !m->angle_part_active())
                continue;
            if (parallel || perpendicular) {
                // Perpendicular members put the axis at 45 degrees to both, which the labels of q
                // and s alone do not express, so d's own symmetry keeps its angle part. Parallel
                // members leave the axis along or across them, and there d's symmetry is not
                // spared.
                if (!direction_related(partner, q) || (perpendicular && m->symmetry_node() == d->symmetry_node()))
                    continue;
                m->prune_angle_part();
            } else if (direction_related(partner, s)) {
                candidates.push_back(e);
            }
        }
        if (!candidates.empty())
            keep_best(core, candidates, 1);
    }
}

// Circles around one centre mirrored onto circles around another centre, about one axis, state the
// same mirrored centres again and again. One intersection part carries that statement.
void concentric_families(system_core& core, const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || !first_end_active(d) || !d->intersection_part_active())
            continue;
        g_node* q = d->first_member();
        g_node* s = d->second_member();
        g_node* r = d->axis_node();
        if (!q || !s || !r || q->kind() == ZEM_LINE)
            continue;
        std::vector<incidence_entry*> candidates;
        for (incidence_entry* e : live_exits(q, 1, ZEM_INTERNAL_SYMMETRY_MEMBER, 0)) {
            g_node* partner = e->other_node();
            if (partner && partner->same_concentric_label(s) && identical_nodes(entry_d(e)->axis_node(), r))
                candidates.push_back(e);
        }
        // A lone candidate has no equivalent to rely on, so it keeps its part.
        if (candidates.size() > 1)
            keep_best(core, candidates, 0);
    }
}

// Two perpendicular mirror lines about q: a symmetry of perpendicular lines
// whose axis runs along q has its angle part already.
void bisecting_angles(const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || d->is_active_satisfied() || !d->angle_part_active() || !d->first_member() ||
            !d->first_member()->is_oriented())
            continue;
        // An axis edge may have no member edge; the view is then all null and complete() turns it
        // away below.
        const member_view v(first_member_edge(d));
        g_node* p = v.m;
        g_node* partner = v.p;
        g_node* q = v.a;
        if (!v.complete() || !p->perpendicular_labels(partner))
            continue;
        for (incidence_entry* e : live_exits(p, 3, ZEM_INTERNAL_SYMMETRY_AXIS, 0)) {
            d_node* other = entry_d(e);
            g_node* a = other->first_member();
            g_node* b = other->second_member();
            if (other->symmetry_node() == d->symmetry_node() || !a || !b || !a->perpendicular_labels(b) ||
                !other->angle_part_active())
                continue;
            // The collected symmetry's axis line (the first end of its axis edge).
            if (!q->same_parallel_label(e->node()))
                continue;
            prune_trace("Prune angle part from prune_bisecting_sym_a_2\n");
            other->prune_angle_part();
        }
    }
}

// The first member edge of an axis edge that still has its intersection part
// (an empty view otherwise).
member_view intersection_member(d_node* d)
{
    // Handing back an empty view lets the callers test complete() alone instead of repeating the
    // type and activity conditions.
    if (!is_axis_edge(d) || d->is_active_satisfied() || !d->intersection_part_active())
        return member_view(nullptr);
    member_view v(first_member_edge(d));
    return v.complete() ? v : member_view(nullptr);
}

// Looks for two pairs, v.m with v.p and b with c, that are each mirrored about the same two axes
// v.a and t. Both axes bisect each pair of lines, so the ties among these lines overlap.
void two_double_symmetries(const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        member_view v = intersection_member(d);
        if (!v.complete() || v.m->kind() != ZEM_LINE)
            continue;
        g_node* t = nullptr;
        for (incidence_entry* e : live_members(v.m, 0))
            if (identical_nodes(e->other_node(), v.p) && !identical_nodes(entry_d(e)->axis_node(), v.a)) {
                // The first axis other than v.a about which the same pair is mirrored is taken;
                // further ones are not tried.
                t = entry_d(e)->axis_node();
                break;
            }
        if (!t)
            continue;
        for (incidence_entry* ea : stack_edges(v.a, ZEM_INTERNAL_SYMMETRY_AXIS)) {
            d_node* ax = entry_d(ea);
            g_node* b = ax->first_member();
            g_node* c = ax->second_member();
            if (!ax->intersection_part_active() || !b || !c || identical_nodes(b, v.m) || identical_nodes(b, v.p))
                continue;
            pointer_stack open;
            b->collect_open_edges_of_type(ZEM_INTERNAL_SYMMETRY_MEMBER, open);
            for (incidence_entry* eb : popped(open)) {
                d_node* m = entry_d(eb);
                if (eb->hidden || !m->intersection_part_active() || !identical_nodes(eb->other_node(), c) ||
                    !identical_nodes(m->axis_node(), t))
                    continue;
                // The bitwise or keeps all 2 x 2 x 2 = 8 triples being tested. A short-circuit
                // would stop at the first hit and leave later ties in place, because the test
                // prunes as it goes.
                int any = 0;
                for (g_node* x : {v.m, v.p})
                    for (g_node* y : {b, c})
                        for (g_node* z : {v.a, t})
                            any |= symmetry_triangle_test(x, y, z, 1, 3);
                if (any)
                    prune_trace("Pruning intersection due to 2 double symmetries\n");
            }
        }
    }
}

// Two crossing lines mirrored about two different axes have both axes through their crossing. Once
// one of the lines is tied with both axes at a common point, the second symmetry's intersection
// part adds nothing.
void double_symmetry(const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        member_view v = intersection_member(d);
        if (!v.complete() || v.m->kind() != ZEM_LINE)
            continue;
        for (incidence_entry* e : live_members(v.m, 0)) {
            d_node* m = entry_d(e);
            g_node* t = m->axis_node();
            // The part is tested again because live_members was read before this loop began to
            // prune.
            if (!t || !identical_nodes(e->other_node(), v.p) || identical_nodes(t, v.a) ||
                !m->intersection_part_active())
                continue;
            // Prune is 0, so the tie itself stays: it is what makes the symmetry's part
            // superfluous.
            if (symmetry_triangle_test(v.m, v.a, t, 0, 2) || symmetry_triangle_test(v.p, v.a, t, 0, 2)) {
                prune_trace("Pruning intersection part symmetry due to double symmetry\n");
                m->prune_intersection_part();
            }
        }
    }
}

// The intersection part of a line symmetry says that the axis passes through the crossing of the
// members. When the axis and both members are already tied at depth 1, that part can go.
void bisecting_symmetry(const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        member_view v = intersection_member(d);
        if (!v.complete() || v.m->kind() != ZEM_LINE || !symmetry_triangle_test(v.a, v.m, v.p, 0, 1))
            continue;
        prune_trace("Pruning intersection part symmetry due to bisecting symmetry\n");
        v.edge->prune_intersection_part();
    }
}

// Follows q to r about s, q to s2 about r2 and s2 back to r about p4, with r2 perpendicular to s.
// With s the y axis, r2 the x axis and q at (1, 2), r is (-1, 2) and s2 is (1, -2). Their midpoint
// (0, 0) lies on p4, so p4 passes through the crossing of s and r2.
void symmetry_triangles(const std::vector<d_node*>& edges)
{
    for (d_node* d : edges) {
        if (!is_axis_edge(d) || d->is_active_satisfied() || !d->intersection_part_active())
            continue;
        g_node* q = d->first_member();
        g_node* r = d->second_member();
        g_node* s = d->axis_node();
        if (!q || !r || !s)
            continue;
        const int line = q->kind() == ZEM_LINE;
        for (incidence_entry* e : live_members(q, 0)) {
            g_node* r2 = entry_d(e)->axis_node();
            g_node* s2 = e->other_node();
            if (!r2 || !s2 || !r2->perpendicular_labels(s) || identical_nodes(s2, r))
                continue;
            for (incidence_entry* f : live_members(s2, 0)) {
                g_node* p4 = entry_d(f)->axis_node();
                if (!p4 || !identical_nodes(f->other_node(), r))
                    continue;
                // For lines the tie is only tested and the third symmetry gives up its
                // intersection part; for other kinds the test itself sets the tie aside.
                if (symmetry_triangle_test(p4, s, r2, !line, 3)) {
                    if (line) {
                        prune_trace("Pruning intersection part due to symmetry triangles_1\n");
                        entry_d(f)->prune_intersection_part();
                    } else {
                        prune_trace("Prune something from prune_symmetry_triangles\n");
                    }
                }
                // Only the first symmetry that joins s2 to r is examined for each e, whether or
                // not the test succeeded.
                break;
            }
        }
        // Each of the three lines is then the axis of the other two, so the symmetries repeat one
        // common point. The loop stops after one part is taken, leaving the other symmetries to
        // hold that point.
        if (line && s->is_mirror_of(r, q) && s->is_mirror_of(q, r))
            for (incidence_entry* e : live_members(s, 0)) {
                g_node* partner = e->other_node();
                g_node* axis = entry_d(e)->axis_node();
                if ((identical_nodes(partner, q) && identical_nodes(axis, r)) ||
                    (identical_nodes(partner, r) && identical_nodes(axis, q))) {
                    prune_trace("Pruning intersection part due to equilateral symmetry triangle\n");
                    entry_d(e)->prune_intersection_part();
                    break;
                }
            }
    }
}

}  // namespace

// Does nothing for a system without symmetry constraints. Only the derived list is read, so axis
// edges held elsewhere are not starting points.
void prune_symmetries(system_core& core)
{
    if (!core.state_record()->symmetry_constraints)
        return;
    std::vector<d_node*> edges;
    for_each_d(core.internal_d_node_list, [&](d_node* d) { edges.push_back(d); });
    angle_families(core, edges);
    concentric_families(core, edges);
    // A null list selects hiding mode: implied angle parts are pruned and no parallels are
    // created, so the copied edges still cover the list for the passes below.
    infer_parallels_from_axes(core.internal_d_node_list, nullptr);
    bisecting_angles(edges);
    two_double_symmetries(edges);
    double_symmetry(edges);
    bisecting_symmetry(edges);
    symmetry_triangles(edges);
}

}  // namespace reduction

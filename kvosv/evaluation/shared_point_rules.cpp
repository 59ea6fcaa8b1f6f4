// The shared-point rule of every prune sweep: two different lines meet in at
// most one point, two different circles in at most two, one on each side of
// the line through their centres. Two lines through the same two points are
// one line or the points are one point; circles through three shared points
// are one circle, two shared points on one side of the centre line are one.

#include "evaluation/reduction_rules.h"
#include "evaluation/reduction_support.h"
#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/traversal_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reduction {

namespace {

// Finds nodes that must be one because of the points or tangent circles they share, adds the
// identity, and marks the incidences it makes superfluous. reduce_circle_pattern_in_loop is the
// way in: it adds helper angles between fixed lines, merges lines or their shared ends, then
// treats circle pairs, and removes the helpers. The work rests on identical labels, so these must
// be up to date before the call. Candidate pairs are gathered before anything is merged, and for
// that reason entries are tested again for being active when their turn comes.
d_node* d_of(const incidence_entry* e) { return e->constraint->as_d_node(); }

// Both ends fixed real geometry, or both inside one set: the entry stays.
int entry_immovable(const incidence_entry* e)
{
    d_node* d = d_of(e);
    g_node* a = d->first_end_node();
    g_node* b = d->second_end_node();
    return (is_fixed_real(a) && is_fixed_real(b)) || d->joins_set_members();
}

// True also for members of two different sets; such a pair is never made identical here.
int both_set_members(const g_node* a, const g_node* b) { return a->owner_node() && b->owner_node(); }

int reaches_fixed(g_node* g) { return g->find_fixed_through_rigid() != nullptr; }

// Whether A and B are known to be different points.
int points_distinct(g_node* a, g_node* b)
{
    // A result of 0 means not known, not that the points are one. A distance from one to the other
    // separates them, whatever its value.
    for (incidence_entry* e : d_entries(a, 0)) {
        const int t = e->constraint->d_type;
        g_node* far = e->other_node();
        if (t != ZEM_COINCIDENT && t != ZEM_DISTANCE)
            continue;
        if (far->same_identical_label(b))
            return 1;
        // If a lies on a circle or ellipse centred at b, the two are taken as different points.
        // The second loop makes the same test with a and b exchanged.
        if (t == ZEM_COINCIDENT && (is_circle_kind(far) || far->kind() == ZEM_ELLIPSE) &&
            far->same_concentric_label(b))
            return 1;
    }
    for (incidence_entry* e : d_entries(b, 0)) {
        g_node* far = e->other_node();
        if (e->constraint->d_type == ZEM_COINCIDENT && (is_circle_kind(far) || far->kind() == ZEM_ELLIPSE) &&
            far->same_concentric_label(a))
            return 1;
    }
    return 0;
}

// 0 undecided; else 1 with lines = 1 for one line, 0 for one point.
int decide_identical_lines(g_node* l1, g_node* a, g_node* l2, g_node* b, int& lines)
{
    int directions = 0;
    int q = -1;
    for (incidence_entry* e : d_entries(l2, 0)) {
        if (!e->other_node()->same_identical_label(l1))
            continue;
        const int t = e->constraint->d_type;
        // A distance between the two lines leaves the case undecided, and so do two or more
        // direction constraints between them.
        if (t == ZEM_DISTANCE)
            return 0;
        if (t == ZEM_ANGLE || t == ZEM_PARALLEL || t == ZEM_PERPENDICULAR || t == 9) {
            if (++directions >= 2)
                return 0;
            q = t;
        }
    }
    const int parallel = l1->same_parallel_label(l2);
    const int perpendicular = l1->perpendicular_labels(l2);
    int fixed_direction = 0;
    // The direction search runs only when the labels say nothing. end_traversal has to follow with
    // the same filter to close the search.
    if (!parallel && !perpendicular) {
        find_direction_filter f(l2, 0);
        l1->traverse(&f, nullptr, 0);
        l1->end_traversal(&f);
        fixed_direction = f.found;
    }
    // What the directions say: 1 for one line, 2 for one point, 0 for nothing known.
    int c = 0;
    if (reaches_fixed(l1) && reaches_fixed(l2)) {
        // Two lines tied to fixed geometry are not made one, which leaves the points. If a point
        // is tied as well, or the lines are parallel, no merge is possible.
        if (reaches_fixed(a) || reaches_fixed(b) || parallel)
            return 0;
        c = 2;
    } else if (parallel) {
        c = 1;
    } else if (perpendicular || fixed_direction) {
        c = 2;
    } else {
        c = q == ZEM_ANGLE || q == ZEM_PERPENDICULAR ? 2 : q == ZEM_PARALLEL ? 1 : 0;
    }
    // What the far nodes say: 2 when they are known to be different, else 0. Circles always count
    // as different, so only their lines can be merged.
    int v = 0;
    if (is_circle_kind(a))
        v = 2;
    else if (reaches_fixed(a) && reaches_fixed(b))
        v = a->same_concentric_label(b) ? 0 : 2;
    else
        v = points_distinct(a, b) ? 2 : 0;
    if (c != 0) {
        // The two findings must agree. c 1 with v 2 differs by 1 and gives one line; c 2 with v 2
        // asks for one point out of two different ones and is left undecided. With v 0, c decides
        // alone.
        if (v != 0 && std::abs(c - v) != 1)
            return 0;
        lines = c == 1;
        return 1;
    }
    if (v == 2) {
        lines = 1;
        return 1;
    }
    // With nothing known, the present geometry decides: lines less than 45 degrees apart become
    // one line. At 30 degrees the product is about 0.87, so the lines merge; at 60 it is 0.5, so
    // the points do.
    lines = std::fabs(line_direction_of(l1).dot(line_direction_of(l2))) >= 0.70710678;
    return 1;
}

// One line with two of its far nodes. The one with the lower identical label is in to_a, so two
// lines through the same nodes name them in the same order.
struct entry_pair {
    g_node* line;
    incidence_entry* to_a;
    incidence_entry* to_b;
};

// The pairs of one kind (sorted here) that share both far nodes give the
// quadruples; each decided one makes two lines or two far nodes one.
int merge_pairs(system_core& core, std::vector<entry_pair>& pairs)
{
    // Brings pairs with equal far labels next to each other, which the search below relies on to
    // stop at the first pair that differs.
    std::stable_sort(pairs.begin(), pairs.end(), [](const entry_pair& p, const entry_pair& q) {
        const int pa = p.to_a->other_node()->identical_label, qa = q.to_a->other_node()->identical_label;
        if (pa != qa)
            return pa > qa;
        const int pb = p.to_b->other_node()->identical_label, qb = q.to_b->other_node()->identical_label;
        if (pb != qb)
            return pb > qb;
        return p.line->identical_label > q.line->identical_label;
    });
    // The closed ring from l1 over a, l2 and b back to l1, one entry for each side.
    struct quadruple {
        incidence_entry* l1_a;
        incidence_entry* a_l2;
        incidence_entry* l2_b;
        incidence_entry* b_l1;
    };
    std::vector<quadruple> found;
    auto same_ends = [](const entry_pair& p, const entry_pair& q) {
        return p.to_a->other_node()->same_identical_label(q.to_a->other_node()) &&
               p.to_b->other_node()->same_identical_label(q.to_b->other_node());
    };
    // Each two lines of a group give one ring, so three different lines through the same two
    // points give three.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        for (std::size_t j = i + 1; j < pairs.size() && same_ends(pairs[i], pairs[j]); ++j)
            if (!pairs[j].line->same_identical_label(pairs[i].line))
                found.push_back({pairs[i].to_a, pairs[j].to_a->partner, pairs[j].to_b, pairs[i].to_b->partner});
    int count = 0;
    for (const quadruple& q : found) {
        // An earlier merge in this loop may have used up one of the incidences, and the ring is
        // then no longer closed.
        if (!is_active(q.l1_a) || !is_active(q.a_l2) || !is_active(q.l2_b) || !is_active(q.b_l1))
            continue;
        g_node* l1 = q.l1_a->node();
        g_node* a = q.l1_a->other_node();
        g_node* l2 = q.l2_b->node();
        g_node* b = q.l2_b->other_node();
        if (l1->same_identical_label(l2) || a->same_identical_label(b))
            continue;
        // Two circles have four common tangents: the lines must be the same
        // one of them.
        if (is_circle_kind(a) &&
            !tangent_lines_consistent(describe_tangency(q.l1_a), describe_tangency(q.a_l2),
                                      describe_tangency(q.l2_b), describe_tangency(q.b_l1),
                                      active_settings().res_linear, active_settings().res_angular))
            continue;
        int lines = 0;
        if (!decide_identical_lines(l1, a, l2, b, lines))
            continue;
        g_node* x = lines ? l1 : a;
        g_node* y = lines ? l2 : b;
        incidence_entry* first = nullptr;
        incidence_entry* second = nullptr;
        if (lines) {
            // For one line, a and b each give up one of their two incidences and keep the other.
            // For one point, l1 and l2 do so instead. An immovable entry is passed over in favour
            // of its counterpart.
            first = entry_immovable(q.l1_a) ? q.a_l2 : q.l1_a;
            second = entry_immovable(q.b_l1) ? q.l2_b : q.b_l1;
        } else {
            first = entry_immovable(q.l1_a) ? q.b_l1 : q.l1_a;
            second = entry_immovable(q.a_l2) ? q.l2_b : q.a_l2;
        }
        if (both_set_members(x, y) || !x->pair_is_rigid(y))
            continue;
        // The identity is added before the two incidences are marked, since it is what implies
        // them.
        x->add_relation(ZEM_IDENTICAL, y, &core.internal_d_node_list);
        mark_implied(core, d_of(first));
        mark_implied(core, d_of(second));
        ++count;
    }
    return count;
}

// Two far nodes of one line that a pair may join: two points it passes
// through, or two circles it touches.
int pair_kinds(int d_type, const g_node* x, const g_node* y)
{
    if (d_type == ZEM_COINCIDENT)
        return x->kind() == ZEM_POINT && y->kind() == ZEM_POINT;
    return is_circle_kind(x) && is_circle_kind(y);
}

// Lines through the same two points, then lines tangent to the same two
// circles.
int merge_lines_or_points(system_core& core, g_node_list& list)
{
    std::vector<entry_pair> on_pairs, tangent_pairs;
    node_mark visited;
    // Without a free mark bit the rule does nothing and reports no change.
    if (!visited.held())
        return 0;
    list.for_each_recursive([&](g_node* g) {
        if (g->kind() != ZEM_LINE || (g->marks & visited.bit()))
            return;
        g->marks |= visited.bit();
        for (int d_type : {ZEM_COINCIDENT, ZEM_TANGENT}) {
            std::vector<incidence_entry*> on = list_edges(g, d_type);
            std::vector<entry_pair>& pairs = d_type == ZEM_COINCIDENT ? on_pairs : tangent_pairs;
            // Each two far nodes are tried once, so a line through 4 different points gives 6
            // pairs.
            for (std::size_t i = 0; i < on.size(); ++i)
                for (std::size_t j = i + 1; j < on.size(); ++j) {
                    g_node* x = on[i]->other_node();
                    g_node* y = on[j]->other_node();
                    if (!pair_kinds(d_type, x, y) || x->same_identical_label(y))
                        continue;
                    // Far nodes with labels 5 and 3 are stored as 3, then 5, whichever of them the
                    // line lists first.
                    if (x->identical_label <= y->identical_label)
                        pairs.push_back({g, on[i], on[j]});
                    else
                        pairs.push_back({g, on[j], on[i]});
                }
        }
    });
    // The bit must be cleared from the nodes before it is released, or its next user would find
    // old marks.
    list.clear_mark_recursive(visited.bit());
    visited.release();
    return merge_pairs(core, on_pairs) + merge_pairs(core, tangent_pairs);
}

// Whether p and q lie strictly on one side of the line through a and b.
int same_side(const vector2& a, const vector2& b, const vector2& p, const vector2& q)
{
    const vector2 d = b - a;
    // The cross products have equal signs on one side. For the line from (0,0) to (1,0), points
    // (0,2) and (3,1) give 2 and 1, so the answer is yes. A point on the line, or a and b at the
    // same place, gives 0 and so no.
    return d.cross(p - a) * d.cross(q - a) > 0.0;
}

double radius_of(g_node* g)
{
    frustum_geometry* f = g->frustum();
    return f ? f->circle_radius(1) : 0.0;
}

// The entry of g's coincidences that reaches a node identical to target.
incidence_entry* entry_to(g_node* g, g_node* target)
{
    // Compares identical labels, so a coincidence with another node known to be the same as target
    // also counts.
    for (incidence_entry* e : d_entries(g, 0))
        if (e->constraint->d_type == ZEM_COINCIDENT && e->other_node()->same_identical_label(target))
            return e;
    return nullptr;
}

// Makes p and q one and drops the two incidences given, which belong to the point whose place the
// other takes. Every check comes before the first change, so a result of 0 leaves the graph as it
// was.
int add_point_identity(system_core& core, g_node* p, g_node* q, incidence_entry* c_entry, incidence_entry* d_entry)
{
    if (entry_immovable(c_entry) || entry_immovable(d_entry) || both_set_members(p, q) || !p->pair_is_rigid(q))
        return 0;
    p->add_d(q, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
    mark_implied(core, d_of(c_entry));
    mark_implied(core, d_of(d_entry));
    return 1;
}

int reduce_circles_sharing_points(system_core& core, g_node* c, std::uint32_t mark)
{
    // Looks for a second circle d through two points of c, then for a third shared point. It stops
    // after one merge, since that changes the incidences gathered here.
    std::vector<incidence_entry*> on = list_edges(c, ZEM_COINCIDENT);
    for (std::size_t i = 0; i < on.size(); ++i) {
        g_node* q = on[i]->other_node();
        if (!is_active(on[i]) || q->kind() != ZEM_POINT)
            continue;
        for (std::size_t j = i + 1; j < on.size(); ++j) {
            g_node* r = on[j]->other_node();
            if (!is_active(on[j]) || r->kind() != ZEM_POINT || r->same_identical_label(q))
                continue;
            for (incidence_entry* qd : list_edges(q, ZEM_COINCIDENT)) {
                g_node* d = qd->other_node();
                // Circles that already had their turn as c carry the mark, so a pair is not
                // examined again from the other side.
                if (!is_active(qd) || !is_circle_kind(d) || d->same_identical_label(c) || (d->marks & mark))
                    continue;
                incidence_entry* rd = entry_to(r, d);
                if (!rd)
                    continue;
                const vector2 cc = position_of(c), dc = position_of(d);
                const vector2 pq = position_of(q), pr = position_of(r);
                for (std::size_t k = j + 1; k < on.size(); ++k) {
                    g_node* t = on[k]->other_node();
                    if (!is_active(on[k]) || t->kind() != ZEM_POINT || t->same_identical_label(q) ||
                        t->same_identical_label(r))
                        continue;
                    incidence_entry* td = entry_to(t, d);
                    if (!td)
                        continue;
                    const vector2 pt = position_of(t);
                    // The smallest distance between the three points is the measure for telling
                    // one circle from two.
                    const double spread = std::min({(pq - pr).length(), (pr - pt).length(), (pq - pt).length()});
                    // Centres 1 apart with radii 5 and 5.5 give 1.5; if the points are at least 3
                    // apart, the circles are taken as one. Otherwise they are two circles, and two
                    // of the three points must be one.
                    if ((cc - dc).length() + std::fabs(radius_of(c) - radius_of(d)) < spread) {
                        if (entry_immovable(qd) || entry_immovable(rd) || entry_immovable(td) ||
                            both_set_members(c, d) || !c->pair_is_rigid(d))
                            continue;
                        c->add_d(d, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 1);
                        // d gives up its incidences with the three points, which stay tied to c.
                        mark_implied(core, d_of(qd));
                        mark_implied(core, d_of(rd));
                        mark_implied(core, d_of(td));
                        return 1;
                    }
                    // Three points over two sides leave two on the same side. q and r are tried
                    // first, then r and t if t is not on q's side, else q and t. The outcome is
                    // returned even if it is 0, which ends the search for c.
                    if (same_side(cc, dc, pq, pr))
                        return add_point_identity(core, q, r, on[j], rd);
                    if (!same_side(cc, dc, pq, pt))
                        return same_side(cc, dc, pr, pt) && add_point_identity(core, t, r, on[k], td);
                    return add_point_identity(core, q, t, on[k], td);
                }
                // With no usable third point there is no proof of a single circle, so only two
                // points on one side of the centre line can be merged.
                if (same_side(cc, dc, pq, pr) && add_point_identity(core, q, r, on[j], rd))
                    return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int reduce_circle_pattern_in_loop(system_core& core)
{
    g_node_list& list = core.geometry_list;
    if (list.empty())
        return 0;
    const engine_settings& s = active_settings();
    // The angles between fixed lines, for the direction search.
    node_list angles;
    std::vector<g_node*> fixed_lines;
    // Sets are left out, so only single fixed lines are paired below.
    for (g_node* g : nodes_of(list))
        if (is_fixed_real(g) && !is_set(g) && g->kind() == ZEM_LINE)
            fixed_lines.push_back(g);
    for (std::size_t i = 0; i < fixed_lines.size(); ++i) {
        g_node* r = fixed_lines[i];
        // The test applies to the first line of a pair only; a line without active constraints can
        // still be the second.
        if (!r->incidence || r->incidence->active_count == 0)
            continue;
        for (std::size_t j = i + 1; j < fixed_lines.size(); ++j) {
            g_node* q = fixed_lines[j];
            frustum_geometry* gr = r->frustum();
            // Parallel and perpendicular pairs need no angle here, as decide_identical_lines asks
            // the labels about those before it starts the direction search.
            frustum_geometry* gq = q->frustum();
            if (gr && gq && !are_parallel(*gr, *gq, s.res_linear, s.res_angular) &&
                !are_perpendicular(*gr, *gq, s.res_linear, s.res_angular))
                r->add_d(q, ZEM_ANGLE, &angles, nullptr, 0);
        }
    }
    int count = merge_lines_or_points(core, list);
    node_mark visited;
    if (visited.held()) {
        for (g_node* g : nodes_of(list)) {
            if (!is_circle_kind(g) || (g->marks & visited.bit()))
                continue;
            count += reduce_circles_sharing_points(core, g, visited.bit());
            // Marked only after its turn, along with the nodes reached through rigid links, so
            // none of them starts a search or serves as the second circle later.
            g->set_mark_through_rigid(visited.bit());
        }
        list.clear_mark_recursive(visited.bit());
        visited.release();
    }
    // The angles served only the direction search and must not stay in the graph, so they go
    // before the local list does.
    delete_constraints(angles);
    return count > 0;
}

}  // namespace reduction

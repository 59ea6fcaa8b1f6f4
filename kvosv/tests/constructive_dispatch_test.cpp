// The construction choice of plain nodes below the SOLV layer: which
// constraint pairs have a case, what the configuration step records, and
// the start of a construction by the constraints a node carries.

#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

namespace {

// The same constraint gives two results: the dispatch finds no construction for it (-1), yet it
// still writes the side on which l2 is drawn into the constraint's end object.
TEST(constructive_dispatch, single_distance_between_lines_records_its_side_and_has_no_case)
{
    sketch_builder s;
    g_node* l1 = s.add_line(0, 0, 1, 0);
    g_node* l2 = s.add_line(0, 3, 1, 0);
    d_node* d = s.constrain_kept(ZEM_DISTANCE, l2, l1, 3.0);
    // In these tests the guard is made once the sketch is complete and before the first dispatch
    // call, and it lives until the scope ends.
    system_context_guard guard(s.system->core()->state_record());
    // Cleared first, so the nonzero sense checked below can only have been written by
    // construct_for_constraint.
    d->end_object->sense = 0;
    EXPECT_EQ(construct_for_constraint(entry_at(d, l2), 0), -1);
    EXPECT_NE(d->end_object->sense, 0);
    // The node cannot commit, so it is never constructed.
    EXPECT_EQ(l2->start_construction(), -1);
}

// Each row builds a fresh sketch and asks resolve_by_two about the two entries of m. The answer is
// a state when it is zero or more and a refusal when it is negative, so only its sign is compared
// with has_case.
TEST(constructive_dispatch, pair_cases_by_measured_type)
{
    struct row {
        int t0, t1;
        int kinds;  // 0: a point between two points, 1: a circle between two circles
        int has_case;
    };
    // The two distances of 3 run to points 4 apart, so they can be met, at (2, sqrt(5)) and (2,
    // -sqrt(5)). Rows with an angle use kinds 1 but end up with lines, which leaves the concentric
    // pair as the only row that tests circles.
    const row rows[] = {
        {ZEM_DISTANCE, ZEM_DISTANCE, 0, 1},
        {ZEM_DISTANCE, ZEM_ANGLE, 1, 1},
        {ZEM_ANGLE, ZEM_DISTANCE, 1, 1},
        {ZEM_CONCENTRIC, ZEM_CONCENTRIC, 1, 0},
        {ZEM_ANGLE, ZEM_ANGLE, 1, 0},
    };
    for (const row& r : rows) {
        sketch_builder s;
        g_node* a = r.kinds ? s.add_circle(0, 0, 1) : s.add_point(0, 0);
        g_node* b = r.kinds ? s.add_circle(4, 0, 1) : s.add_point(4, 0);
        g_node* m = r.kinds ? s.add_circle(2, 3, 1) : s.add_point(2, 3);
        s.fix(a);
        s.fix(b);
        // The swap comes after the fix calls, so the circles already fixed stay in the sketch
        // without constraints, and the lines that replace them are not fixed.
        if (r.t0 == ZEM_ANGLE || r.t1 == ZEM_ANGLE) {
            // Angles need directions: lines instead of the two placed circles.
            a = s.add_line(0, 0, 1, 0);
            b = s.add_line(0, 0, 0, 1);
            m = s.add_line(2, 3, 1, 1);
        }
        d_node* d0 = s.constrain_kept(r.t0, m, a, r.t0 == ZEM_DISTANCE ? 3.0 : 0.5);
        d_node* d1 = s.constrain_kept(r.t1, m, b, r.t1 == ZEM_DISTANCE ? 3.0 : 0.5);
        system_context_guard guard(s.system->core()->state_record());
        const int answer = resolve_by_two(entry_at(d0, m), entry_at(d1, m), 0);
        EXPECT_EQ(answer >= 0, r.has_case != 0) << r.t0 << " " << r.t1 << " answer " << answer;
    }
}

// The ellipse triple lookup joins these codes as base 8 digits: distance, angle, concentric gives
// 64 * 0 + 8 * 1 + 4 = 12. Changing a code therefore changes those keys. A radius has no code and
// answers -1, which cannot serve as a digit.
TEST(constructive_dispatch, measured_type_codes)
{
    EXPECT_EQ(measured_type_code(ZEM_DISTANCE), 0);
    EXPECT_EQ(measured_type_code(ZEM_ANGLE), 1);
    EXPECT_EQ(measured_type_code(ZEM_INTERNAL_SYMMETRY_MEMBER), 2);
    EXPECT_EQ(measured_type_code(ZEM_INTERNAL_SYMMETRY_AXIS), 3);
    EXPECT_EQ(measured_type_code(ZEM_CONCENTRIC), 4);
    EXPECT_EQ(measured_type_code(ZEM_RADIUS), -1);
}

// The answer must be 0, nothing to construct, as opposed to -1, no construction found.
TEST(constructive_dispatch, radius_ties_and_dependences_need_no_construction)
{
    sketch_builder s;
    g_node* c = s.add_circle(0, 0, 1);
    g_node* k = s.add_circle(5, 0, 2);
    g_node* p = s.add_point(9, 9);
    s.fix(k);
    s.constrain_kept(ZEM_EQUAL_RADIUS, c, k);
    s.constrain_kept(ZEM_DEPENDENCE, c, p);
    system_context_guard guard(s.system->core()->state_record());
    EXPECT_EQ(c->start_construction(), 0);
}

}  // namespace

namespace {

// Compares constraints by address over the entries of g and returns 1 on a match, or 0 if there is
// none or the list is empty.
int has_entry_of(g_node* g, d_node* d)
{
    int found = 0;
    for_each_entry(g->incidence.get(), [&](incidence_entry* e) { found |= e->constraint == d; });
    return found;
}

TEST(constructive_dispatch, fixed_point_rigidly_tied_hands_its_constraints_over)
{
    // p and q are drawn at the same place, so the distance of 5 to r still holds once it hangs on
    // q instead of p.
    sketch_builder s;
    g_node* p = s.add_point(0, 0);
    g_node* q = s.add_point(0, 0);
    g_node* r = s.add_point(5, 0);
    s.fix(p);
    d_node* tie = s.constrain_kept(ZEM_COINCIDENT, p, q);
    d_node* d = s.constrain_kept(ZEM_DISTANCE, p, r, 5.0);
    system_context_guard guard(s.system->core()->state_record());
    // The handover depends on the tie being rigid, so the test stops here if it is not.
    ASSERT_TRUE(tie->is_rigid_link());
    p->close_constraints(7);
    EXPECT_TRUE(has_entry_of(q, d));
    EXPECT_FALSE(has_entry_of(p, d));
    EXPECT_EQ(tie->status, 4);
}

TEST(constructive_dispatch, fixed_line_without_a_rigid_tie_keeps_one_constraint_and_relates_the_others)
{
    // l1 runs along p and l2 across it, so l1 and l2 are perpendicular as drawn and the derived
    // relation already holds.
    sketch_builder s;
    g_node* p = s.add_line(0, 0, 1, 0);
    g_node* l1 = s.add_line(0, 2, 1, 0);
    g_node* l2 = s.add_line(3, 0, 0, 1);
    s.fix(p);
    d_node* parallel = s.constrain_kept(ZEM_PARALLEL, p, l1);
    s.constrain_kept(ZEM_PERPENDICULAR, p, l2);
    system_context_guard guard(s.system->core()->state_record());
    ASSERT_EQ(p->incidence->active_count, 2);
    p->close_constraints(7);
    // The first entry (the perpendicular to l2) stays; the parallel to l1
    // becomes a protected perpendicular between l2 and l1, which holds.
    EXPECT_EQ(p->incidence->active_count, 1);
    EXPECT_TRUE(parallel->first_entry->hidden);
    node_list& internal = s.system->core()->internal_d_node_list;
    // Stops the test before first() is called on an empty list.
    ASSERT_FALSE(internal.empty());
    auto* made = static_cast<d_node*>(internal.first());
    EXPECT_EQ(made->d_type, ZEM_PERPENDICULAR);
    EXPECT_TRUE(made->is_protected());
    // Either order of the two lines is accepted, since perpendicularity is symmetric.
    EXPECT_TRUE((made->first_g_node() == l2 && made->second_g_node() == l1) ||
                (made->first_g_node() == l1 && made->second_g_node() == l2));
}

}  // namespace

namespace {

TEST(constructive_dispatch, committed_equal_radius_node_only_scales_its_radius)
{
    sketch_builder s;
    g_node* c = s.add_circle(1, 1, 1);
    g_node* k = s.add_circle(5, 0, 2);
    s.fix(k);
    s.constrain_kept(ZEM_EQUAL_RADIUS, c, k);
    system_context_guard guard(s.system->core()->state_record());
    const int state = c->start_construction();
    EXPECT_EQ(state, 0);
    // The test stores the returned state and sets the status itself before it calls solve_cluster.
    c->construction_state = state;
    c->status = 7;
    EXPECT_EQ(c->solve_cluster(0, 0, 1), 1);
    frustum_geometry* g = c->frustum();
    // The radius goes from 1 to 2 while the centre stays at (1, 1). Scaling about the origin
    // instead would carry the centre to (2, 2), which the checks below would catch.
    EXPECT_NEAR(g->circle_radius(1), 2.0, 1e-12);
    vector2 centre;
    g->circle_center(centre, 1);
    EXPECT_NEAR(centre.x, 1.0, 1e-12);
    EXPECT_NEAR(centre.y, 1.0, 1e-12);
    // A change of radius alone counts as a move, even though the centre stays put.
    EXPECT_EQ(c->moved, 1);
}

// A failed construction choice leaves the node waiting: more than three
// usable constraints have no construction.
TEST(constructive_dispatch, more_than_three_constraints_cannot_be_constructed)
{
    sketch_builder s;
    g_node* p = s.add_point(0, 0);
    // Four is the smallest count beyond the three-constraint constructions. The points differ, so
    // no constraint repeats another.
    for (int i = 0; i < 4; ++i) {
        g_node* q = s.add_point(5 + i, 1);
        s.fix(q);
        s.constrain_kept(ZEM_DISTANCE, p, q, 5.0);
    }
    system_context_guard guard(s.system->core()->state_record());
    EXPECT_EQ(p->start_construction(), -1);
}

// A node whose only constraints are protected relations carries no equation
// and needs no construction.
TEST(constructive_dispatch, node_with_only_protected_constraints_needs_no_construction)
{
    sketch_builder s;
    g_node* l1 = s.add_line(0, 0, 1, 0);
    g_node* l2 = s.add_line(0, 3, 1, 0);
    d_node* d = s.constrain_kept(ZEM_DISTANCE, l2, l1, 3.0);
    system_context_guard guard(s.system->core()->state_record());
    // Shows that the unprotected distance does block the node, so the 0 below comes from the flag
    // alone.
    EXPECT_EQ(l2->start_construction(), -1);
    // Set with |= to keep the other flags. The next call sees the change without any step in
    // between.
    d->flags |= d_node::protected_flag;
    EXPECT_EQ(l2->start_construction(), 0);
}

}  // namespace

// Two- and three-constraint cases of the construction dispatch: which
// construction a pair or triple of constraints reaches, whatever the order the
// node's entries come in.

#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A point at distance 3 from a fixed point and concentric with a fixed
// circle: the distance with the concentric constraint reaches the same
// construction (the distance placed as near the concentric target as it
// allows) in either order.
TEST(constructive_dispatch_pairs, distance_with_concentric_reaches_one_construction_in_either_order)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* k = s.add_circle(3, 0, 1);
    g_node* c = s.add_circle(2.5, 0.5, 1);
    s.fix(a);
    s.fix(k);
    d_node* dist = s.constrain_kept(ZEM_DISTANCE, c, a, 3.0);
    d_node* conc = s.constrain_kept(ZEM_CONCENTRIC, c, k);
    system_context_guard guard(s.system->core()->state_record());
    transform2 t_dc;
    transform2 t_cd;
    const int a_dc = construct_from_two(entry_at(dist, c), entry_at(conc, c), 0, 0, 0, t_dc);
    const int a_cd = construct_from_two(entry_at(conc, c), entry_at(dist, c), 0, 0, 0, t_cd);
    EXPECT_EQ(a_dc, 2);
    EXPECT_EQ(a_cd, a_dc);
    vector2 p_dc{2.5, 0.5};
    vector2 p_cd{2.5, 0.5};
    t_dc.apply_to_point(p_dc);
    t_cd.apply_to_point(p_cd);
    EXPECT_NEAR(p_dc.x, p_cd.x, 1e-12);
    EXPECT_NEAR(p_dc.y, p_cd.y, 1e-12);
    // The rim ends at 3 from the point (the centre at 3 + radius 1), the
    // centre pulled onto the concentric target's side.
    EXPECT_NEAR(std::hypot(p_dc.x, p_dc.y), 4.0, 1e-9);
    EXPECT_GT(p_dc.x, 0.0);
}

}  // namespace

namespace {

// A free circle with a point and a line on its rim and its centre related to
// a second line: whatever order the three entries come in, the (p L L*)
// solver gets the point, the rim line and the centre line, in that order.
TEST(constructive_dispatch_pairs, point_line_and_centre_line_take_one_solver_with_the_centre_last)
{
    // Roles: 0 the point, 1 the rim line, 2 the centre line.
    int roles[3] = {0, 1, 2};
    int orders = 0;
    do {
        int key = 0;
        for (int i = 0; i < 3; ++i) {
            const int kind = roles[i] == 0 ? 0 : 1;
            key += kind * (i == 0 ? 4 : i == 1 ? 2 : 1);
            key += roles[i] == 2 ? 8 << i : 0;
        }
        int solver = -1;
        int order[3];
        ASSERT_TRUE(three_circle_case_of(key, solver, order)) << key;
        EXPECT_EQ(solver, circle_pl_centre_l) << key;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(roles[order[k]], k) << "key " << key << " place " << k;
        ++orders;
    } while (std::next_permutation(roles, roles + 3));
    EXPECT_EQ(orders, 6);
}

// Two or three centre relations have no three-constraint solver.
TEST(constructive_dispatch_pairs, several_centre_relations_have_no_three_circle_solver)
{
    int solver = -1;
    int order[3];
    for (int key : {24, 31, 40, 47, 48, 55, 56, 63})
        EXPECT_FALSE(three_circle_case_of(key, solver, order)) << key;
}

// An ellipse with a distance, an angle and a concentric constraint: all six
// orders give the solver (concentric, distance, angle).
TEST(constructive_dispatch_pairs, ellipse_distance_angle_concentric_in_every_order)
{
    int types[3] = {ZEM_DISTANCE, ZEM_ANGLE, ZEM_CONCENTRIC};
    std::sort(types, types + 3);
    int keys = 0;
    do {
        const int key =
            64 * measured_type_code(types[0]) + 8 * measured_type_code(types[1]) + measured_type_code(types[2]);
        int order[3];
        ASSERT_TRUE(ellipse_three_order(key, order)) << key;
        EXPECT_EQ(types[order[0]], ZEM_CONCENTRIC);
        EXPECT_EQ(types[order[1]], ZEM_DISTANCE);
        EXPECT_EQ(types[order[2]], ZEM_ANGLE);
        ++keys;
    } while (std::next_permutation(types, types + 3));
    EXPECT_EQ(keys, 6);
    int order[3];
    EXPECT_FALSE(ellipse_three_order(0, order));            // three distances
    EXPECT_FALSE(ellipse_three_order(64 + 8 + 1, order));  // three angles
    EXPECT_FALSE(ellipse_three_order(4 + 8 * 4, order));   // two concentric
}

}  // namespace

namespace {

// The same case through the dispatch: a free circle through a fixed point,
// tangent to a fixed line, with its centre (a point node at the centre) at
// distance 2 from a second fixed line. Every entry order configures and
// constructs the same circle.
TEST(constructive_dispatch_pairs, circle_point_line_centre_line_constructs_alike_in_every_order)
{
    sketch_builder s;
    g_node* c = s.add_circle(0.2, 2.1, 1.9);
    g_node* centre = s.add_point(0.2, 2.1);
    g_node* p = s.add_point(2, 2);
    g_node* l1 = s.add_line(0, 0, 1, 0);
    g_node* l2 = s.add_line(0, 0, 0, 1);
    for (g_node* g : {p, l1, l2})
        s.fix(g);
    d_node* on_p = s.constrain_kept(ZEM_DISTANCE, c, p, 0.0);
    d_node* on_l1 = s.constrain_kept(ZEM_DISTANCE, c, l1, 0.0);
    d_node* centre_l2 = s.constrain_kept(ZEM_DISTANCE, centre, l2, 0.5);
    system_context_guard guard(s.system->core()->state_record());
    incidence_entry* entries[3] = {entry_at(on_p, c), entry_at(on_l1, c), entry_at(centre_l2, centre)};
    std::sort(entries, entries + 3);
    int orders = 0;
    int first_state = -2;
    vector2 first_centre;
    do {
        const int state = resolve_by_three(c, entries[0], entries[1], entries[2]);
        ASSERT_GE(state, 0);
        transform2 t;
        ASSERT_EQ(construct_from_three(c, entries[0], entries[1], entries[2], state, 0, t), 3);
        vector2 m{0.2, 2.1};
        t.apply_to_point(m);
        const double radius = 1.9 * t.scale1;
        // Tangent to l1, through p, centre 0.5 from l2.
        EXPECT_NEAR(std::fabs(m.y), radius, 1e-9);
        EXPECT_NEAR(std::hypot(m.x - 2, m.y - 2), radius, 1e-9);
        EXPECT_NEAR(std::fabs(m.x), 0.5, 1e-9);
        if (orders == 0) {
            first_state = state;
            first_centre = m;
        } else {
            EXPECT_NEAR(m.x, first_centre.x, 1e-12);
            EXPECT_NEAR(m.y, first_centre.y, 1e-12);
        }
        ++orders;
    } while (std::next_permutation(entries, entries + 3));
    EXPECT_EQ(orders, 6);
    EXPECT_GE(first_state, 0);
}

}  // namespace

namespace {

// A free-radius circle c (drawn at centre m, radius r) on rim distances 0 to
// fixed a and b: configured and constructed through the dispatch; m and r
// receive the constructed centre and radius.
void construct_free_circle(sketch_builder& s, g_node* c, g_node* a, g_node* b, vector2& m, double& r)
{
    s.fix(a);
    s.fix(b);
    d_node* d1 = s.constrain_kept(ZEM_DISTANCE, c, a, 0.0);
    d_node* d2 = s.constrain_kept(ZEM_DISTANCE, c, b, 0.0);
    system_context_guard guard(s.system->core()->state_record());
    const int state = resolve_by_two_radius(c, entry_at(d1, c), entry_at(d2, c));
    ASSERT_GE(state, 0);
    transform2 t;
    ASSERT_NE(construct_from_two_radius(c, entry_at(d1, c), entry_at(d2, c), state, 0, t), -1);
    t.apply_to_point(m);
    r *= t.scale1;
}

// A circle with a free radius tangent to two parallel lines, or through two
// fixed points: the free-radius constructions find centre and radius.
TEST(constructive_dispatch_pairs, free_radius_circle_between_two_lines_and_through_two_points)
{
    {
        sketch_builder s;
        vector2 m{0.3, 2.2};
        double r = 1.7;
        construct_free_circle(s, s.add_circle(m.x, m.y, r), s.add_line(0, 0, 1, 0), s.add_line(0, 4, 1, 0), m, r);
        EXPECT_NEAR(m.y, 2.0, 1e-9);
        EXPECT_NEAR(r, 2.0, 1e-9);
    }
    {
        sketch_builder s;
        vector2 m{0.2, 1.0};
        double r = 2.5;
        construct_free_circle(s, s.add_circle(m.x, m.y, r), s.add_point(-2, 0), s.add_point(2, 0), m, r);
        EXPECT_NEAR(std::hypot(m.x + 2, m.y), r, 1e-9);
        EXPECT_NEAR(std::hypot(m.x - 2, m.y), r, 1e-9);
        EXPECT_GT(m.y, 0.0);  // the drawn side
    }
}

}  // namespace

namespace {

// A point at distance 1 from a fixed ellipse: the curve row records the side
// the point is drawn on and places it at the offset there.
TEST(constructive_dispatch_pairs, point_at_distance_from_an_ellipse)
{
    sketch_builder s;
    g_node* e = s.add_ellipse(0, 0, 1, 0, 4, 2);
    g_node* p = s.add_point(0.1, 3.6);
    s.fix(e);
    d_node* d = s.constrain_kept(ZEM_DISTANCE, p, e, 1.0);
    system_context_guard guard(s.system->core()->state_record());
    EXPECT_GE(construct_for_constraint(entry_at(d, p), 0), 0);
    EXPECT_NE(d->end_object->sense, 0);
    transform2 t;
    ASSERT_NE(construct_from_one(entry_at(d, p), 0, 0, 0, t), -1);
    vector2 m{0.1, 3.6};
    t.apply_to_point(m);
    // The ellipse point nearest m, by dense sampling, lies 1 away.
    double nearest = 1e9;
    for (int i = 0; i < 200000; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / 200000;
        nearest = std::fmin(nearest, std::hypot(m.x - 4 * std::cos(a), m.y - 2 * std::sin(a)));
    }
    EXPECT_NEAR(nearest, 1.0, 1e-6);
    EXPECT_GT(m.y, 0.0);
}

// The ellipse pairs that have a construction.
TEST(constructive_dispatch_pairs, ellipse_pair_cases)
{
    struct row {
        int t0, t1, answer;
    };
    const row rows[] = {
        {ZEM_DISTANCE, ZEM_ANGLE, 0},   {ZEM_ANGLE, ZEM_DISTANCE, 0},      {ZEM_DISTANCE, ZEM_CONCENTRIC, 0},
        {ZEM_CONCENTRIC, ZEM_ANGLE, 0}, {ZEM_DISTANCE, ZEM_DISTANCE, -1}, {ZEM_CONCENTRIC, ZEM_CONCENTRIC, -1},
    };
    for (const row& r : rows) {
        sketch_builder s;
        g_node* e = s.add_ellipse(0, 0, 1, 0, 4, 2);
        g_node* a = r.t0 == ZEM_ANGLE ? s.add_line(0, 5, 1, 1) : s.add_ellipse(0, 0, 1, 0, 3, 1);
        g_node* b = r.t1 == ZEM_ANGLE ? s.add_line(0, 5, 1, -1) : s.add_ellipse(0, 0, 1, 0, 3, 1);
        if (r.t0 == ZEM_DISTANCE)
            a = s.add_point(9, 0);
        if (r.t1 == ZEM_DISTANCE)
            b = s.add_point(-9, 0);
        d_node* d0 = s.constrain_kept(r.t0, e, a, r.t0 == ZEM_DISTANCE ? 3.0 : 0.5);
        d_node* d1 = s.constrain_kept(r.t1, e, b, r.t1 == ZEM_DISTANCE ? 3.0 : 0.5);
        system_context_guard guard(s.system->core()->state_record());
        EXPECT_EQ(ellipse_pair_supported(entry_at(d0, e), entry_at(d1, e)), r.answer) << r.t0 << " " << r.t1;
    }
}

}  // namespace

namespace {

// An ellipse concentric with a fixed point: two equations, placed by moving
// its centre onto the point.
TEST(constructive_dispatch_pairs, ellipse_concentric_with_a_point_moves_onto_it)
{
    sketch_builder s;
    g_node* e = s.add_ellipse(1, 2, 1, 0, 4, 2);
    g_node* p = s.add_point(3, -1);
    s.fix(p);
    d_node* d = s.constrain_kept(ZEM_CONCENTRIC, e, p);
    system_context_guard guard(s.system->core()->state_record());
    ASSERT_EQ(d->freedom_count(), 2);
    EXPECT_EQ(construct_for_constraint(entry_at(d, e), 0), 0);
    ASSERT_NE(place_from_one(entry_at(d, e), 0), -1);
    vector2 c;
    e->frustum()->ellipse_center(c, 1);
    EXPECT_NEAR(c.x, 3.0, 1e-12);
    EXPECT_NEAR(c.y, -1.0, 1e-12);
    EXPECT_NEAR(e->frustum()->ellipse_major_radius(1), 4.0, 1e-12);
}

}  // namespace

namespace {

// An ellipse at distance 1 from a fixed point and with its major axis at
// 0.5 to a fixed line: both orders turn it, then place it by the distance.
TEST(constructive_dispatch_pairs, ellipse_distance_and_angle_in_either_order)
{
    for (int order = 0; order < 2; ++order) {
        sketch_builder s;
        g_node* e = s.add_ellipse(0, 0, 1, 0.2, 4, 2);
        g_node* p = s.add_point(0.5, 3.4);
        g_node* l = s.add_line(-5, -5, 1, 0);
        s.fix(p);
        s.fix(l);
        d_node* dist = s.constrain_kept(ZEM_DISTANCE, e, p, 1.0);
        d_node* ang = s.constrain_kept(ZEM_ANGLE, e, l, 0.5);
        system_context_guard guard(s.system->core()->state_record());
        incidence_entry* a = entry_at(dist, e);
        incidence_entry* b = entry_at(ang, e);
        if (order)
            std::swap(a, b);
        EXPECT_EQ(resolve_pair_for_node(a, b, 0), 0);
        ASSERT_NE(place_from_two(a, b, 0, 0), -1) << order;
        double value = 0.0;
        ASSERT_TRUE(ang->measure(&value));
        EXPECT_NEAR(std::fabs(value), 0.5, 1e-9) << order;
        ASSERT_TRUE(dist->measure(&value));
        EXPECT_NEAR(std::fabs(value), 1.0, 1e-7) << order;
    }
}

}  // namespace

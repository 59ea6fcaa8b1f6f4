// Symmetric constraints solved through the SOLV exports: a member placed as
// the mirror image of its partner about a fixed axis line.

#include "reduction_fixture.h"
#include "sketch_builder.h"

#include "model/dimension_end.h"
#include "model/incidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where the circle about p1 (radius r1) meets the one about p2 (radius r2),
// on the left of the way from p1 to p2.
vector2 left_meeting(const vector2& p1, double r1, const vector2& p2, double r2)
{
    const vector2 u = p2 - p1;
    const double d = u.length();
    const double along = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
    const vector2 e = u / d;
    return p1 + e * along + vector2(-e.y, e.x) * std::sqrt(r1 * r1 - along * along);
}

}  // namespace

namespace {

TEST(symmetric_solve, a_point_ends_at_the_mirror_image_of_its_placed_partner)
{
    sketch_builder s;
    g_node* f1 = s.add_point(0, 4);
    g_node* f2 = s.add_point(6, 4);
    g_node* a = s.add_point(3.2, 7.8);
    g_node* b = s.add_point(2.5, -1.0);
    g_node* axis = s.add_line(0, 2, 1, 0.0);
    s.fix(f1);
    s.fix(f2);
    s.fix(axis);
    d_node* sym = s.symmetric(a, b, axis);
    ASSERT_NE(sym, nullptr);
    d_node* d1 = s.distance(f1, a, 5);
    d_node* d2 = s.distance(f2, a, 5);
    s.evaluate();
    const point& pa = s.record<point>(2);
    const point& pb = s.record<point>(3);
    EXPECT_NEAR(pa.x, 3, 1e-8);
    EXPECT_NEAR(pa.y, 8, 1e-8);
    EXPECT_NEAR(pb.x, 3, 1e-8);
    EXPECT_NEAR(pb.y, -4, 1e-8);
    EXPECT_EQ(s.status(a), G_WELL_DEFINED);
    EXPECT_EQ(s.status(b), G_WELL_DEFINED);
    EXPECT_EQ(s.status(sym), D_SOLVED);
    EXPECT_EQ(s.status(d1), D_SOLVED);
    EXPECT_EQ(s.status(d2), D_SOLVED);
}

}  // namespace

namespace {

// Two fixed points, a fixed axis y = 2 and two free members: the first placed
// by its constraints to the fixed points, the second only by the symmetry.
struct mirrored_sketch {
    sketch_builder s;
    g_node* f1 = s.add_point(0, 4);
    g_node* f2 = s.add_point(6, 4);
    g_node* axis = s.add_line(0, 2, 1, 0);
    mirrored_sketch()
    {
        s.fix(f1);
        s.fix(f2);
        s.fix(axis);
    }
};

TEST(symmetric_solve, a_circle_takes_the_mirrored_centre_and_the_partners_radius)
{
    mirrored_sketch m;
    g_node* a = m.s.add_circle(3.3, 7.7, 1.2);
    g_node* b = m.s.add_circle(2.8, -3.1, 0.7);
    d_node* sym = m.s.symmetric(a, b, m.axis);
    ASSERT_NE(sym, nullptr);
    // Distances to the rim: the centre 5 from both fixed points.
    m.s.distance(m.f1, a, 3.5);
    m.s.distance(m.f2, a, 3.5);
    m.s.radius(a, 1.5);
    m.s.evaluate();
    const circle& ca = m.s.record<circle>(3);
    const circle& cb = m.s.record<circle>(4);
    EXPECT_NEAR(ca.x, 3, 1e-8);
    EXPECT_NEAR(ca.y, 8, 1e-8);
    EXPECT_NEAR(ca.radius, 1.5, 1e-8);
    EXPECT_NEAR(cb.x, 3, 1e-8);
    EXPECT_NEAR(cb.y, -4, 1e-8);
    EXPECT_NEAR(cb.radius, 1.5, 1e-8);
    EXPECT_EQ(m.s.status(a), G_WELL_DEFINED);
    EXPECT_EQ(m.s.status(b), G_WELL_DEFINED);
    EXPECT_EQ(m.s.status(sym), D_SOLVED);
}

TEST(symmetric_solve, a_line_ends_at_the_mirror_image_of_its_placed_partner)
{
    mirrored_sketch m;
    // The first line 1 from both fixed points, above them: y = 5.
    g_node* a = m.s.add_line(1, 5.3, 1, 0.05);
    g_node* b = m.s.add_line(2, -1.2, 1, -0.1);
    d_node* sym = m.s.symmetric(a, b, m.axis);
    ASSERT_NE(sym, nullptr);
    m.s.distance(m.f1, a, 1);
    m.s.distance(m.f2, a, 1);
    m.s.evaluate();
    const line& la = m.s.record<line>(3);
    const line& lb = m.s.record<line>(4);
    // y = 5 mirrored in y = 2 is y = -1, running along the x axis.
    EXPECT_NEAR(la.y + la.uy * (0 - la.x) / la.ux, 5, 1e-8);
    EXPECT_NEAR(la.uy, 0, 1e-8);
    EXPECT_NEAR(lb.uy, 0, 1e-8);
    EXPECT_NEAR(lb.y, -1, 1e-8);
    EXPECT_EQ(m.s.status(a), G_WELL_DEFINED);
    EXPECT_EQ(m.s.status(b), G_WELL_DEFINED);
    EXPECT_EQ(m.s.status(sym), D_SOLVED);
}

}  // namespace

namespace {

// A midpoint holds its point on the help line about which the two geometries
// are symmetric: between two points, their perpendicular bisector.
TEST(midpoint_solve, a_point_midway_between_two_fixed_points_ends_on_their_bisector)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(4, 2);
    g_node* m = s.add_point(1.7, 1.4);
    s.fix(a);
    s.fix(b);
    d_node* mid = s.midpoint(a, b, m);
    ASSERT_NE(mid, nullptr);
    s.evaluate();
    const point& pm = s.record<point>(2);
    // The nearest place to the drawn one on the bisector through (2, 1).
    EXPECT_NEAR(pm.x, 1.78, 1e-8);
    EXPECT_NEAR(pm.y, 1.44, 1e-8);
    EXPECT_NEAR(std::hypot(pm.x, pm.y), std::hypot(pm.x - 4, pm.y - 2), 1e-8);
    EXPECT_EQ(s.status(m), G_UNDER_DEFINED);
    EXPECT_EQ(s.status(mid), D_SOLVED);
}

TEST(midpoint_solve, a_point_midway_and_on_the_line_through_both_ends_halfway)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(4, 2);
    g_node* m = s.add_point(1.7, 1.4);
    g_node* through = s.add_line(0, 0, 2, 1);
    s.fix(a);
    s.fix(b);
    s.fix(through);
    d_node* mid = s.midpoint(a, b, m);
    ASSERT_NE(mid, nullptr);
    s.constrain(ZEM_COINCIDENT, m, through);
    s.evaluate();
    const point& pm = s.record<point>(2);
    EXPECT_NEAR(pm.x, 2, 1e-8);
    EXPECT_NEAR(pm.y, 1, 1e-8);
    EXPECT_EQ(s.status(m), G_WELL_DEFINED);
    EXPECT_EQ(s.status(mid), D_SOLVED);
    // Evaluated again from the solved place: nothing moves.
    s.evaluate();
    EXPECT_NEAR(pm.x, 2, 1e-8);
    EXPECT_NEAR(pm.y, 1, 1e-8);
    EXPECT_EQ(s.status(mid), D_SOLVED);
}

}  // namespace

namespace {

TEST(symmetric_solve, a_free_axis_between_two_fixed_points_is_their_bisector)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(4, 2);
    g_node* axis = s.add_line(3, -1, 0.4, 1);
    s.fix(a);
    s.fix(b);
    d_node* sym = s.symmetric(a, b, axis);
    ASSERT_NE(sym, nullptr);
    s.evaluate();
    const line& l = s.record<line>(2);
    EXPECT_NEAR(l.ux * 4 + l.uy * 2, 0.0, 1e-8);
    EXPECT_NEAR((2 - l.x) * l.uy - (1 - l.y) * l.ux, 0.0, 1e-8);
    EXPECT_EQ(s.status(axis), G_WELL_DEFINED);
    EXPECT_EQ(s.status(sym), D_SOLVED);
}

}  // namespace

namespace {

// Each member with one distance to a fixed point of its own: neither can be
// placed alone, the numeric solver places the pair through the symmetry's
// rows.
TEST(symmetric_solve, a_pair_only_the_numeric_solver_places_ends_as_mirror_images)
{
    sketch_builder s;
    SOLVuseNumericalSolving(s.system, 1);
    g_node* f1 = s.add_point(0, 5);
    g_node* f2 = s.add_point(4, -3);
    g_node* axis = s.add_line(0, 0, 1, 0);
    g_node* a = s.add_point(2.2, 4.1);
    g_node* b = s.add_point(1.7, -3.6);
    s.fix(f1);
    s.fix(f2);
    s.fix(axis);
    d_node* sym = s.symmetric(a, b, axis);
    ASSERT_NE(sym, nullptr);
    d_node* d1 = s.distance(f1, a, 2);
    d_node* d2 = s.distance(f2, b, 2.5);
    s.evaluate();
    const point& pa = s.record<point>(3);
    const point& pb = s.record<point>(4);
    EXPECT_NEAR(pb.x, pa.x, 1e-8);
    EXPECT_NEAR(pb.y, -pa.y, 1e-8);
    EXPECT_NEAR(std::hypot(pa.x, pa.y - 5), 2, 1e-8);
    EXPECT_NEAR(std::hypot(pb.x - 4, pb.y + 3), 2.5, 1e-8);
    EXPECT_EQ(s.status(sym), D_SOLVED);
    EXPECT_EQ(s.status(d1), D_SOLVED);
    EXPECT_EQ(s.status(d2), D_SOLVED);
}

}  // namespace


namespace {

// Every node of the system's geometry lists.
int geometry_node_count(system_core& core)
{
    int n = 0;
    for (g_node_list* l : {&core.geometry_list, &core.work_lists[0], &core.work_lists[1], &core.work_lists[2],
                           &core.fourth_work_list})
        l->for_each([&](node_link*) { ++n; });
    return n;
}

int constraint_count(node_list& l)
{
    int n = 0;
    l.for_each([&](node_link*) { ++n; });
    return n;
}

// The expansions make internal geometry (symmetry nodes, help and datum
// lines, a midpoint's line) and internal constraints (edges, equal radii,
// members, help distances and attachments); the clean-up of the next
// evaluation frees them all. After every constraint is erased and the sketch
// evaluated again only the application's geometry is left, and the sanitizer
// build finds nothing leaked at exit.
TEST(expansion_clean_up, erasing_every_constraint_leaves_only_the_application_geometry)
{
    sketch_builder s;
    g_node* f1 = s.add_point(0, 4);
    g_node* f2 = s.add_point(6, 4);
    g_node* axis = s.add_line(0, 2, 1, 0);
    g_node* a = s.add_point(3.2, 7.8);
    g_node* b = s.add_point(2.5, -1.0);
    g_node* c1 = s.add_circle(-3, 6, 1.0);
    g_node* c2 = s.add_circle(-3, -2, 1.2);
    g_node* e1 = s.add_ellipse(9, 6, 1, 0, 2, 1);
    g_node* e2 = s.add_ellipse(9, -2, 1, 0, 2, 1);
    g_node* m = s.add_point(3.5, 4.5);
    g_node* p = s.add_point(1, 9);
    g_node* q = s.add_point(5, 9);
    for (g_node* g : {f1, f2, axis})
        s.fix(g);
    std::vector<d_node*> made = {s.symmetric(a, b, axis),   s.symmetric(c1, c2, axis), s.symmetric(e1, e2, axis),
                                 s.midpoint(f1, f2, m),     s.equal_distance(f1, p, f2, q),
                                 s.distance(f1, a, 5),      s.distance(f2, a, 5),
                                 SOLVadd_d(s.system, s.directed_record(1, 2), f1, p),
                                 SOLVadd_d(s.system, s.directed_record(2, 5), f1, p)};
    for (d_node* d : made)
        ASSERT_NE(d, nullptr);
    r_node* radius = s.radius(c1, 1.5);
    ASSERT_NE(radius, nullptr);
    s.evaluate();
    system_core& core = *s.system->core();
    const int application = 12;
    EXPECT_GT(geometry_node_count(core), application) << "the expansions made internal geometry";
    EXPECT_GT(constraint_count(core.internal_d_node_list), 0);
    EXPECT_NEAR(s.record<point>(4).y, -4.0, 1e-8);

    for (d_node* d : made)
        SOLVeraseD(s.system, d);
    SOLVeraseR(s.system, radius);
    s.evaluate();
    EXPECT_EQ(geometry_node_count(core), application);
    EXPECT_EQ(constraint_count(core.d_node_list), 0);
    EXPECT_EQ(constraint_count(core.internal_d_node_list), 0);
    EXPECT_EQ(constraint_count(core.internal_r_node_list), 0);
    for (g_node* g : {a, b, c1, c2, e1, e2, m, p, q})
        EXPECT_EQ(g->incidence->active_count, 0);
}

}  // namespace

namespace {

struct mirror_pair_case {
    const char* name;
    bool circles;
    bool numeric;
};

class mirror_pair_solve : public ::testing::TestWithParam<mirror_pair_case> {};

// Each member with one distance to a fixed point of its own, so that neither
// can be placed alone: the two are placed together as a mirror pair, or, with
// numerical solving on, by the symmetry's rows; both roads end at the same
// geometry: mirror images whose distances hold, on the drawn side of the line
// through the first fixed point and the mirror image of the second. Circles
// take the one radius dimension.
TEST_P(mirror_pair_solve, members_end_as_mirror_images_with_their_distances_held)
{
    const mirror_pair_case& c = GetParam();
    sketch_builder s;
    if (c.numeric)
        SOLVuseNumericalSolving(s.system, 1);
    g_node* f1 = s.add_point(0, 5);
    g_node* f2 = s.add_point(4, -3);
    g_node* axis = s.add_line(0, 0, 1, 0);
    g_node* a = c.circles ? s.add_circle(2.2, 4.1, 1.0) : s.add_point(2.2, 4.1);
    g_node* b = c.circles ? s.add_circle(1.7, -3.6, 1.3) : s.add_point(1.7, -3.6);
    for (g_node* g : {f1, f2, axis})
        s.fix(g);
    d_node* sym = s.symmetric(a, b, axis);
    ASSERT_NE(sym, nullptr);
    r_node* radius = c.circles ? s.radius(a, 1.0) : nullptr;
    d_node* d1 = s.distance(f1, a, 2);
    d_node* d2 = s.distance(f2, b, 2.5);
    s.evaluate();
    // The constructive road places them as one mirror pair.
    if (!c.numeric) {
        ASSERT_NE(a->composite, nullptr);
        EXPECT_EQ(a->composite, b->composite);
        EXPECT_EQ(a->composite->composite_kind(), 6);
    }
    auto centre = [&](std::size_t i) {
        if (c.circles)
            return vector2(s.record<circle>(i).x, s.record<circle>(i).y);
        return vector2(s.record<point>(i).x, s.record<point>(i).y);
    };
    const vector2 pa = centre(3), pb = centre(4);
    const double r = c.circles ? 1.0 : 0.0;
    // The closed form: pa on the circle about f1 (2 + r) and the one about the
    // image (4, 3) of f2 (2.5 + r), on the drawn side.
    // The drawn side: cross(u, a - f1) > 0.
    const vector2 expected = left_meeting(vector2(0, 5), 2 + r, vector2(4, 3), 2.5 + r);
    EXPECT_NEAR(pa.x, expected.x, 1e-8);
    EXPECT_NEAR(pa.y, expected.y, 1e-8);
    EXPECT_NEAR(pb.x, pa.x, 1e-8);
    EXPECT_NEAR(pb.y, -pa.y, 1e-8);
    if (c.circles) {
        EXPECT_NEAR(s.record<circle>(3).radius, 1.0, 1e-8);
        EXPECT_NEAR(s.record<circle>(4).radius, 1.0, 1e-8);
        EXPECT_EQ(s.status(radius), D_SOLVED);
    }
    EXPECT_EQ(s.status(a), G_WELL_DEFINED);
    EXPECT_EQ(s.status(b), G_WELL_DEFINED);
    EXPECT_EQ(s.status(sym), D_SOLVED);
    EXPECT_EQ(s.status(d1), D_SOLVED);
    EXPECT_EQ(s.status(d2), D_SOLVED);
}

INSTANTIATE_TEST_SUITE_P(pairs, mirror_pair_solve,
                         ::testing::Values(mirror_pair_case{"points_placed_as_a_pair", false, false},
                                           mirror_pair_case{"points_numerically", false, true},
                                           mirror_pair_case{"circles_placed_as_a_pair", true, false},
                                           mirror_pair_case{"circles_numerically", true, true}),
                         [](const ::testing::TestParamInfo<mirror_pair_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// A chain of two symmetries: A mirrored to B about y = 0, B to C about x = 0,
// one distance from A and one from C to fixed points. One chain composite
// places the three: A where the closed form puts it (2 from (0, 5) and 2.5
// from (4, 3), the image of C's fixed point through both axes), B and C its
// images. Circles, the first with a radius dimension, keep that radius
// (the distances measured to their rims).
TEST(symmetric_solve, a_chain_of_two_symmetries_is_placed_by_one_chain_composite)
{
    for (const bool circles : {false, true}) {
        SCOPED_TRACE(circles ? "circles" : "points");
        sketch_builder s;
        g_node* f1 = s.add_point(0, 5);
        g_node* f3 = s.add_point(-4, -3);
        g_node* l1 = s.add_line(0, 0, 1, 0);
        g_node* l2 = s.add_line(0, 0, 0, 1);
        auto member = [&](double x, double y, double r) { return circles ? s.add_circle(x, y, r) : s.add_point(x, y); };
        g_node* a = member(2.2, 4.1, 0.5);
        g_node* b = member(2.3, -4.0, 0.6);
        g_node* c = member(-2.1, -4.2, 0.4);
        for (g_node* g : {f1, f3, l1, l2})
            s.fix(g);
        std::vector<d_node*> made = {s.symmetric(a, b, l1), s.symmetric(b, c, l2)};
        const double r = circles ? 0.5 : 0.0;
        r_node* radius = circles ? s.radius(a, r) : nullptr;
        made.push_back(s.distance(f1, a, 2 - r));
        made.push_back(s.distance(f3, c, 2.5 - r));
        for (d_node* d : made)
            ASSERT_NE(d, nullptr);
        s.evaluate();
        ASSERT_NE(a->composite, nullptr);
        EXPECT_EQ(a->composite->composite_kind(), 7);
        EXPECT_EQ(b->composite, a->composite);
        EXPECT_EQ(c->composite, a->composite);
        const vector2 expected = left_meeting(vector2(0, 5), 2, vector2(4, 3), 2.5);
        auto centre = [&](std::size_t i) {
            return circles ? vector2(s.record<circle>(i).x, s.record<circle>(i).y)
                           : vector2(s.record<point>(i).x, s.record<point>(i).y);
        };
        const vector2 pa = centre(4), pb = centre(5), pc = centre(6);
        EXPECT_NEAR(pa.x, expected.x, 1e-8);
        EXPECT_NEAR(pa.y, expected.y, 1e-8);
        EXPECT_NEAR(pb.x, pa.x, 1e-8);
        EXPECT_NEAR(pb.y, -pa.y, 1e-8);
        EXPECT_NEAR(pc.x, -pa.x, 1e-8);
        EXPECT_NEAR(pc.y, -pa.y, 1e-8);
        if (circles) {
            for (std::size_t i : {4u, 5u, 6u})
                EXPECT_NEAR(s.record<circle>(i).radius, r, 1e-8);
            EXPECT_EQ(s.status(radius), D_SOLVED);
        }
        for (g_node* g : {a, b, c})
            EXPECT_EQ(s.status(g), G_WELL_DEFINED);
        for (d_node* k : made)
            EXPECT_EQ(s.status(k), D_SOLVED);
    }
}

}  // namespace

namespace {

// Members joined by a constraint of their own are placed by the symmetric
// routines: two points 6 apart about y = 0, one also 2.5 from (0, 5), end at
// (1.5, 3) and (1.5, -3) on their drawn side; two lines at 60 degrees to each
// other about y = 0, one 2 from (0, 5), end at 30 degrees to the axis with
// the distance held. The numeric road ends at the same geometry.
TEST(symmetric_solve, members_joined_by_a_constraint_are_placed_by_the_symmetric_routines)
{
    for (const bool numeric : {false, true}) {
        SCOPED_TRACE(numeric ? "numerically" : "as a pair");
        {
            sketch_builder s;
            if (numeric)
                SOLVuseNumericalSolving(s.system, 1);
            g_node* f = s.add_point(0, 5);
            g_node* axis = s.add_line(0, 0, 1, 0);
            g_node* a = s.add_point(1.2, 3.4);
            g_node* b = s.add_point(1.4, -2.7);
            s.fix(f);
            s.fix(axis);
            d_node* sym = s.symmetric(a, b, axis);
            d_node* apart = s.distance(a, b, 6);
            d_node* from_f = s.distance(f, a, 2.5);
            s.evaluate();
            if (!numeric) {
                ASSERT_NE(a->composite, nullptr);
                EXPECT_EQ(a->composite->composite_kind(), 6);
            }
            const point& pa = s.record<point>(2);
            const point& pb = s.record<point>(3);
            EXPECT_NEAR(pa.x, 1.5, 1e-8);
            EXPECT_NEAR(pa.y, 3.0, 1e-8);
            EXPECT_NEAR(pb.x, 1.5, 1e-8);
            EXPECT_NEAR(pb.y, -3.0, 1e-8);
            for (d_node* d : {sym, apart, from_f})
                EXPECT_EQ(s.status(d), D_SOLVED);
            EXPECT_EQ(s.status(a), G_WELL_DEFINED);
            EXPECT_EQ(s.status(b), G_WELL_DEFINED);
        }
        {
            sketch_builder s;
            if (numeric)
                SOLVuseNumericalSolving(s.system, 1);
            g_node* f = s.add_point(0, 5);
            g_node* axis = s.add_line(0, 0, 1, 0);
            g_node* a = s.add_line(0, 1, 0.9, 0.45);
            g_node* b = s.add_line(0, -1, 0.9, -0.45);
            s.fix(f);
            s.fix(axis);
            d_node* sym = s.symmetric(a, b, axis);
            d_node* angle = s.angle(a, b, 3.141592653589793 / 3);
            d_node* from_f = s.distance(a, f, 2);
            s.evaluate();
            if (!numeric) {
                ASSERT_NE(a->composite, nullptr);
                EXPECT_EQ(a->composite->composite_kind(), 6);
            }
            const line& la = s.record<line>(2);
            const line& lb = s.record<line>(3);
            const vector2 ua(la.ux, la.uy), ub(lb.ux, lb.uy);
            EXPECT_NEAR(std::fabs(ua.cross(vector2(1, 0))), 0.5, 1e-8) << "30 degrees to the axis";
            EXPECT_NEAR(std::fabs(ua.dot(ub)), 0.5, 1e-8);
            EXPECT_NEAR(std::fabs(ua.cross(vector2(0, 5) - vector2(la.x, la.y))), 2.0, 1e-8);
            // b is the image of a.
            EXPECT_NEAR(std::fabs(ub.cross(vector2(ua.x, -ua.y))), 0.0, 1e-8);
            EXPECT_NEAR(ub.cross(vector2(la.x, -la.y) - vector2(lb.x, lb.y)), 0.0, 1e-8);
            for (d_node* d : {sym, angle, from_f})
                EXPECT_EQ(s.status(d), D_SOLVED);
            EXPECT_EQ(s.status(a), G_WELL_DEFINED);
            EXPECT_EQ(s.status(b), G_WELL_DEFINED);
        }
    }
}

}  // namespace

namespace {

// Chains of two and of three symmetries of lines, an angle from the first
// member to a fixed line and a distance from the last to a fixed point: the
// angle reflected through an even number of axes keeps its value, through an
// odd number it is negated; either way every constraint holds after the
// chain composite places the members.
TEST(symmetric_solve, a_line_chain_keeps_or_negates_its_angle_by_the_number_of_symmetries)
{
    for (const int symmetries : {2, 3}) {
        SCOPED_TRACE(symmetries);
        sketch_builder s;
        g_node* reference = s.add_line(0, 9, 1, 0);
        g_node* f = s.add_point(-6, -7);
        std::vector<g_node*> axes = {s.add_line(0, 0, 1, 0), s.add_line(0, 0, 0, 1), s.add_line(0, 0, 1, 1)};
        for (g_node* g : {reference, f, axes[0], axes[1], axes[2]})
            s.fix(g);
        // Drawn near the images of a line through (1, 3) at 20 degrees.
        std::vector<g_node*> members = {s.add_line(1, 3, 0.94, 0.34), s.add_line(1, -3, 0.94, -0.34),
                                        s.add_line(-1, -3, -0.94, -0.34), s.add_line(-3, -1, -0.34, -0.94)};
        std::vector<d_node*> made;
        for (int i = 0; i < symmetries; ++i)
            made.push_back(s.symmetric(members[i], members[i + 1], axes[i]));
        made.push_back(s.angle(reference, members[0], 0.4));
        made.push_back(s.distance(members[symmetries], f, 3));
        s.evaluate();
        ASSERT_NE(members[0]->composite, nullptr);
        EXPECT_EQ(members[0]->composite->composite_kind(), 7);
        const line& first = s.record<line>(5);
        const vector2 u(first.ux, first.uy);
        EXPECT_NEAR(std::fabs(std::atan2(vector2(1, 0).cross(u), vector2(1, 0).dot(u))), 0.4, 1e-8);
        const line& last = s.record<line>(5 + static_cast<std::size_t>(symmetries));
        EXPECT_NEAR(std::fabs(vector2(last.ux, last.uy).cross(vector2(-6, -7) - vector2(last.x, last.y))), 3.0, 1e-8);
        for (d_node* d : made)
            EXPECT_EQ(s.status(d), D_SOLVED);
        for (int i = 0; i <= symmetries; ++i)
            EXPECT_EQ(s.status(members[i]), G_WELL_DEFINED);
    }
}

}  // namespace

namespace {

struct drawn_line {
    double x, y, ux, uy;
};

// The mirror image of l in the axis a (a's direction of unit length).
drawn_line mirrored(const drawn_line& l, const drawn_line& a)
{
    const vector2 p(l.x - a.x, l.y - a.y), u(a.ux, a.uy), d(l.ux, l.uy);
    const vector2 q = u * (2 * p.dot(u)) - p;
    const vector2 e = u * (2 * d.dot(u)) - d;
    return {a.x + q.x, a.y + q.y, e.x, e.y};
}

// A member of the sense tables below: a line, or an ellipse of major and
// minor radius 2 and 1 as drawn, its centre at the drawn point and its major
// direction the drawn direction.
g_node* add_member(sketch_builder& s, int kind, double x, double y, double ux, double uy)
{
    if (kind == ZEM_LINE)
        return s.add_line(x, y, ux, uy);
    const double n = std::hypot(ux, uy);
    return s.add_ellipse(x, y, ux / n, uy / n, 2, 1);
}

// Where a member ended: a point on it (a line's point, an ellipse's centre)
// and its direction.
drawn_line member_at(sketch_builder& s, int kind, std::size_t i)
{
    if (kind == ZEM_LINE) {
        const line& l = s.record<line>(i);
        return {l.x, l.y, l.ux, l.uy};
    }
    const ellipse& e = s.record<ellipse>(i);
    return {e.x, e.y, e.ux, e.uy};
}

// Member b ends on member a, its direction sense times a's: a line anywhere
// along a, an ellipse at the same centre.
void expect_same_member(const drawn_line& b, const drawn_line& a, int kind, double sense)
{
    EXPECT_NEAR(b.ux, sense * a.ux, 1e-8);
    EXPECT_NEAR(b.uy, sense * a.uy, 1e-8);
    if (kind == ZEM_LINE) {
        EXPECT_NEAR((a.x - b.x) * b.uy - (a.y - b.y) * b.ux, 0.0, 1e-8);
    } else {
        EXPECT_NEAR(b.x, a.x, 1e-8);
        EXPECT_NEAR(b.y, a.y, 1e-8);
    }
}

// What places the member of the first table kind beside the angle to the
// fixed line: a line at a distance from the fixed point, an ellipse centred
// on it with both radii dimensioned on the first member.
void add_placing_constraints(sketch_builder& s, int kind, g_node* first, g_node* last, g_node* f,
                             std::vector<d_node*>& made, std::vector<r_node*>& radii)
{
    if (kind == ZEM_LINE) {
        made.push_back(s.distance(last, f, 3));
        return;
    }
    made.push_back(s.constrain(ZEM_CONCENTRIC, last, f));
    radii.push_back(s.radius(first, 2.5, ZEM_MAJOR_RADIUS));
    radii.push_back(s.radius(first, 1.5, ZEM_MINOR_RADIUS));
}

// The fixed geometry both sense tables start from: the line y = 9 the
// first member's angle is measured to, and the point (-6, -7) that places
// the last; on the numeric road nothing is placed before the numeric step.
void start_sense_sketch(sketch_builder& s, bool numeric, g_node*& reference, g_node*& f)
{
    if (numeric) {
        SOLVuseNumericalSolving(s.system, 1);
        s.system->core()->place_nothing = 1;
    }
    reference = s.add_line(0, 9, 1, 0);
    f = s.add_point(-6, -7);
    s.fix(reference);
    s.fix(f);
}

// The statuses of the constraints and then of the radius dimensions.
std::vector<d_node_status> constraint_statuses(sketch_builder& s, const std::vector<d_node*>& made,
                                               const std::vector<r_node*>& radii)
{
    std::vector<d_node_status> out;
    for (d_node* d : made)
        out.push_back(d ? s.status(d) : D_UNKNOWN);
    for (r_node* r : radii)
        out.push_back(r ? s.status(r) : D_UNKNOWN);
    return out;
}

// The fixed axis lines of a chain and its members (lines or ellipses), each
// drawn near the image of the one before it (the first near a line through
// (1, 3) at 20 degrees), member i + 1 against that image where bit i of
// against is set, with a symmetry between each member and the next about
// its axis (the symmetries go to made).
void add_symmetric_chain(sketch_builder& s, int kind, const drawn_line* axis_lines, int symmetries, unsigned against,
                         std::vector<g_node*>& members, std::vector<d_node*>& made)
{
    std::vector<g_node*> axes;
    std::vector<drawn_line> images = {{1, 3, 0.94, 0.34}};
    for (int i = 0; i < 3; ++i) {
        const drawn_line& a = axis_lines[i];
        axes.push_back(s.add_line(a.x, a.y, a.ux, a.uy));
        s.fix(axes.back());
        if (i < symmetries)
            images.push_back(mirrored(images.back(), a));
    }
    for (int i = 0; i <= symmetries; ++i) {
        const drawn_line& l = images[static_cast<std::size_t>(i)];
        const double sense = i > 0 && ((against >> (i - 1)) & 1u) ? -1.0 : 1.0;
        members.push_back(add_member(s, kind, l.x + 0.05 * i, l.y - 0.03 * i, sense * (l.ux + 0.02 * i), sense * l.uy));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(symmetries); ++i)
        made.push_back(s.symmetric(members[i], members[i + 1], axes[i]));
}

struct reversed_chain_case {
    const char* name;
    int kind;  // ZEM_LINE or ZEM_ELLIPSE members
    drawn_line axes[3];
    int symmetries;
    unsigned against;  // bit i: member i + 1 drawn against the image of member i
};

// The line chains above, each member drawn near the image of the one before
// it but some drawn against that image (their direction the other way); and
// the same chains of ellipses, the last centred on the fixed point.
// A member's sense is how it is drawn, not where it lies: the chain ends at
// the same members as when every member is drawn along its image, each
// member keeping the sense it is drawn with, every constraint solved; the
// line chains are placed by the chain composite (the ellipse chains by the
// numeric cluster the pass makes for them). The numeric road (nothing placed
// before the numeric step) ends at the same members, drawn along or against.
TEST(symmetric_solve, a_line_chain_drawn_against_its_images_ends_at_the_same_lines)
{
    const double h = std::sqrt(0.5);
    const drawn_line perpendicular[3] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, h, h}};
    const drawn_line parallel[3] = {{0, 0, 1, 0}, {0, 2, 1, 0}, {0, 0, h, h}};
    auto row = [](const char* name, int kind, const drawn_line (&axes)[3], int symmetries, unsigned against) {
        reversed_chain_case c{name, kind, {axes[0], axes[1], axes[2]}, symmetries, against};
        return c;
    };
    const reversed_chain_case cases[] = {
        row("two, perpendicular axes, last against", ZEM_LINE, perpendicular, 2, 2),
        row("two, perpendicular axes, middle against", ZEM_LINE, perpendicular, 2, 1),
        row("two, perpendicular axes, both against", ZEM_LINE, perpendicular, 2, 3),
        row("three, perpendicular axes, last against", ZEM_LINE, perpendicular, 3, 4),
        row("three, perpendicular axes, second and last against", ZEM_LINE, perpendicular, 3, 6),
        row("three, perpendicular axes, every one against", ZEM_LINE, perpendicular, 3, 7),
        row("two, parallel axes, last against", ZEM_LINE, parallel, 2, 2),
        row("three, parallel axes, last against", ZEM_LINE, parallel, 3, 4),
        row("three, parallel axes, first against", ZEM_LINE, parallel, 3, 1),
        row("ellipses: two, perpendicular axes, last against", ZEM_ELLIPSE, perpendicular, 2, 2),
        row("ellipses: two, perpendicular axes, middle against", ZEM_ELLIPSE, perpendicular, 2, 1),
        row("ellipses: two, perpendicular axes, both against", ZEM_ELLIPSE, perpendicular, 2, 3),
        row("ellipses: three, perpendicular axes, second and last against", ZEM_ELLIPSE, perpendicular, 3, 6),
        row("ellipses: three, perpendicular axes, every one against", ZEM_ELLIPSE, perpendicular, 3, 7),
        row("ellipses: two, parallel axes, last against", ZEM_ELLIPSE, parallel, 2, 2),
        row("ellipses: three, parallel axes, first against", ZEM_ELLIPSE, parallel, 3, 1),
    };
    struct outcome {
        std::vector<drawn_line> members;
        std::vector<g_node_status> statuses;
        std::vector<d_node_status> constraints;
        int chained = 0;
    };
    auto solve = [](const reversed_chain_case& c, unsigned against, bool numeric) {
        sketch_builder s;
        g_node *reference = nullptr, *f = nullptr;
        start_sense_sketch(s, numeric, reference, f);
        std::vector<g_node*> members;
        std::vector<d_node*> made;
        std::vector<r_node*> radii;
        add_symmetric_chain(s, c.kind, c.axes, c.symmetries, against, members, made);
        made.push_back(s.angle(reference, members[0], 0.4));
        add_placing_constraints(s, c.kind, members[0], members.back(), f, made, radii);
        s.evaluate();
        outcome out;
        out.chained = members[0]->composite && members[0]->composite->composite_kind() == 7;
        for (std::size_t i = 0; i < members.size(); ++i) {
            out.members.push_back(member_at(s, c.kind, 5 + i));
            out.statuses.push_back(s.status(members[i]));
            if (c.kind == ZEM_ELLIPSE) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(s.record<ellipse>(5 + i).major_radius, 2.5, 1e-8);
                EXPECT_NEAR(s.record<ellipse>(5 + i).minor_radius, 1.5, 1e-8);
            }
        }
        out.constraints = constraint_statuses(s, made, radii);
        return out;
    };
    for (const reversed_chain_case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool lines = c.kind == ZEM_LINE;
        const outcome along = solve(c, 0, false);
        // The chain composite places both sketches of lines; the numeric road
        // solves both through the symmetries' rows and ends at the same
        // members.
        for (const bool numeric : {false, true}) {
            SCOPED_TRACE(numeric ? "numerically" : "by the chain");
            const outcome drawn = solve(c, c.against, numeric);
            const outcome plain = solve(c, 0, numeric);
            EXPECT_EQ(along.chained, lines ? 1 : 0);
            // No composite on the numeric road.
            EXPECT_EQ(drawn.chained, numeric || !lines ? 0 : 1);
            EXPECT_EQ(plain.chained, numeric || !lines ? 0 : 1);
            ASSERT_EQ(drawn.members.size(), along.members.size());
            ASSERT_EQ(plain.members.size(), along.members.size());
            for (std::size_t i = 0; i < drawn.members.size(); ++i) {
                SCOPED_TRACE(i);
                const double sense = i > 0 && ((c.against >> (i - 1)) & 1u) ? -1.0 : 1.0;
                expect_same_member(drawn.members[i], along.members[i], c.kind, sense);
                expect_same_member(plain.members[i], along.members[i], c.kind, 1.0);
                EXPECT_EQ(drawn.statuses[i], G_WELL_DEFINED);
                EXPECT_EQ(plain.statuses[i], G_WELL_DEFINED);
                EXPECT_EQ(along.statuses[i], G_WELL_DEFINED);
            }
            for (std::size_t k = 0; k < drawn.constraints.size(); ++k) {
                EXPECT_EQ(drawn.constraints[k], D_SOLVED) << k;
                EXPECT_EQ(plain.constraints[k], D_SOLVED) << k;
                EXPECT_EQ(along.constraints[k], D_SOLVED) << k;
            }
        }
    }
}

struct free_radius_chain_case {
    const char* name;
    bool parallel_axes;
    int symmetries;
    int radii;  // 0 free, 1 both dimensioned on the last member
    unsigned against;
};

// Chains of ellipses whose radii the chain alone ties together: the angle from
// the first member to the fixed line, the last centred on the fixed point, the
// radii free or dimensioned on the last member. The chain makes the first
// member parallel to the one two symmetries on, and the pass hands the last
// members to a numeric cluster beside that parallel. Both roads end at the same
// ellipses (1e-8), every constraint solved, each member and constraint with
// the same status on both.
TEST(symmetric_solve, an_ellipse_chain_with_radii_only_the_chain_ties_ends_as_on_the_numeric_road)
{
    const double h = std::sqrt(0.5);
    const drawn_line perpendicular[3] = {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 0, h, h}};
    const drawn_line parallel[3] = {{0, 0, 1, 0}, {0, 2, 1, 0}, {0, 0, h, h}};
    const free_radius_chain_case cases[] = {
        {"three, perpendicular axes, radii free", false, 3, 0, 0},
        {"three, perpendicular axes, radii free, every one against", false, 3, 0, 7},
        {"three, parallel axes, radii free", true, 3, 0, 0},
        {"three, perpendicular axes, radii on the last", false, 3, 1, 0},
        {"three, parallel axes, radii on the last, second against", true, 3, 1, 2},
        {"two, perpendicular axes, radii on the last, both against", false, 2, 1, 3},
    };
    struct outcome {
        std::vector<ellipse> members;
        std::vector<g_node_status> statuses;
        std::vector<d_node_status> constraints;
    };
    auto solve = [&](const free_radius_chain_case& c, bool numeric) {
        sketch_builder s;
        g_node *reference = nullptr, *f = nullptr;
        start_sense_sketch(s, numeric, reference, f);
        std::vector<g_node*> members;
        std::vector<d_node*> made;
        add_symmetric_chain(s, ZEM_ELLIPSE, c.parallel_axes ? parallel : perpendicular, c.symmetries, c.against, members,
                            made);
        made.push_back(s.angle(reference, members[0], 0.4));
        made.push_back(s.constrain(ZEM_CONCENTRIC, members.back(), f));
        std::vector<r_node*> radii;
        if (c.radii == 1) {
            radii.push_back(s.radius(members.back(), 2.5, ZEM_MAJOR_RADIUS));
            radii.push_back(s.radius(members.back(), 1.5, ZEM_MINOR_RADIUS));
        }
        s.evaluate();
        outcome out;
        for (std::size_t i = 0; i < members.size(); ++i) {
            out.members.push_back(s.record<ellipse>(5 + i));
            out.statuses.push_back(s.status(members[i]));
        }
        out.constraints = constraint_statuses(s, made, radii);
        return out;
    };
    for (const free_radius_chain_case& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome placed = solve(c, false);
        const outcome numeric = solve(c, true);
        ASSERT_EQ(placed.members.size(), numeric.members.size());
        for (std::size_t i = 0; i < placed.members.size(); ++i) {
            SCOPED_TRACE(i);
            const ellipse& a = placed.members[i];
            const ellipse& b = numeric.members[i];
            EXPECT_NEAR(a.x, b.x, 1e-8);
            EXPECT_NEAR(a.y, b.y, 1e-8);
            EXPECT_NEAR(a.ux, b.ux, 1e-8);
            EXPECT_NEAR(a.uy, b.uy, 1e-8);
            EXPECT_NEAR(a.major_radius, b.major_radius, 1e-8);
            EXPECT_NEAR(a.minor_radius, b.minor_radius, 1e-8);
            if (c.radii == 1) {
                EXPECT_NEAR(a.major_radius, 2.5, 1e-8);
                EXPECT_NEAR(a.minor_radius, 1.5, 1e-8);
            }
            EXPECT_EQ(placed.statuses[i], numeric.statuses[i]);
            EXPECT_EQ(placed.statuses[i], c.radii == 1 ? G_WELL_DEFINED : G_UNDER_DEFINED);
        }
        const ellipse& last = placed.members.back();
        EXPECT_NEAR(last.x, -6.0, 1e-8);
        EXPECT_NEAR(last.y, -7.0, 1e-8);
        EXPECT_NEAR(std::fabs(placed.members[0].uy), std::sin(0.4), 1e-8);
        ASSERT_EQ(placed.constraints.size(), numeric.constraints.size());
        for (std::size_t k = 0; k < placed.constraints.size(); ++k) {
            EXPECT_EQ(placed.constraints[k], D_SOLVED) << k;
            EXPECT_EQ(numeric.constraints[k], D_SOLVED) << k;
        }
    }
}

// One mirror pair of lines, an angle from the first to a fixed line and a
// distance from the second to a fixed point: the second drawn against the
// image of the first ends at the same line as drawn along it, keeping its
// sense, every constraint solved by the pair composite; and the same pair of
// ellipses, the second centred on the fixed point (placed by the numeric
// cluster the pass makes for it). The numeric road (nothing placed before
// the numeric step) ends at the same members.
TEST(symmetric_solve, a_line_of_a_mirror_pair_drawn_against_its_image_ends_at_the_same_line)
{
    const double h = std::sqrt(0.5);
    const drawn_line axes[] = {{0, 0, 1, 0}, {0, 1, h, h}, {0, -2, 1, 0}};
    for (const int kind : {ZEM_LINE, ZEM_ELLIPSE})
        for (const drawn_line& axis_line : axes) {
            SCOPED_TRACE(kind == ZEM_LINE ? "lines" : "ellipses");
            SCOPED_TRACE(axis_line.y);
            struct outcome {
                drawn_line a{0, 0, 1, 0}, b{0, 0, 1, 0};
                std::vector<d_node_status> constraints;
                int paired = 0;
            };
            auto solve = [&](double sense, bool numeric) {
                sketch_builder s;
                g_node *reference = nullptr, *f = nullptr;
                start_sense_sketch(s, numeric, reference, f);
                g_node* axis = s.add_line(axis_line.x, axis_line.y, axis_line.ux, axis_line.uy);
                s.fix(axis);
                const drawn_line first = {1, 3, 0.94, 0.34};
                const drawn_line image = mirrored(first, axis_line);
                g_node* a = add_member(s, kind, first.x, first.y, first.ux, first.uy);
                g_node* b = add_member(s, kind, image.x + 0.05, image.y - 0.03, sense * (image.ux + 0.02),
                                       sense * image.uy);
                std::vector<d_node*> made = {s.symmetric(a, b, axis), s.angle(reference, a, 0.4)};
                std::vector<r_node*> radii;
                add_placing_constraints(s, kind, a, b, f, made, radii);
                s.evaluate();
                outcome out;
                out.paired = a->composite && a->composite->composite_kind() == 6;
                out.a = member_at(s, kind, 3);
                out.b = member_at(s, kind, 4);
                if (kind == ZEM_ELLIPSE)
                    for (std::size_t i : {3, 4}) {
                        EXPECT_NEAR(s.record<ellipse>(i).major_radius, 2.5, 1e-8);
                        EXPECT_NEAR(s.record<ellipse>(i).minor_radius, 1.5, 1e-8);
                    }
                for (d_node* d : made)
                    out.constraints.push_back(d ? s.status(d) : D_UNKNOWN);
                for (r_node* r : radii)
                    out.constraints.push_back(r ? s.status(r) : D_UNKNOWN);
                return out;
            };
            const outcome along = solve(1.0, false);
            EXPECT_EQ(along.paired, kind == ZEM_LINE ? 1 : 0);
            // The pair composite, then the numeric road through the
            // symmetry's rows: both end at the same members, drawn along or
            // against.
            for (const bool numeric : {false, true}) {
                SCOPED_TRACE(numeric ? "numerically" : "by the pair");
                const outcome drawn = solve(-1.0, numeric);
                const outcome plain = solve(1.0, numeric);
                // No composite on the numeric road.
                EXPECT_EQ(drawn.paired, numeric || kind != ZEM_LINE ? 0 : 1);
                EXPECT_EQ(plain.paired, numeric || kind != ZEM_LINE ? 0 : 1);
                for (const outcome* o : {&drawn, &plain}) {
                    const double sense = o == &drawn ? -1.0 : 1.0;
                    expect_same_member(o->a, along.a, kind, 1.0);
                    expect_same_member(o->b, along.b, kind, sense);
                    for (std::size_t k = 0; k < o->constraints.size(); ++k)
                        EXPECT_EQ(o->constraints[k], D_SOLVED) << k;
                }
                for (std::size_t k = 0; k < along.constraints.size(); ++k)
                    EXPECT_EQ(along.constraints[k], D_SOLVED) << k;
            }
        }
}

}  // namespace


namespace {

struct chain_with_parallel_case {
    const char* name;
    int symmetries;
    double second_axis_degrees;  // the second axis's direction; the others are x and the diagonal
    double second_axis_y;        // where the second axis crosses the y axis
    double third[4];             // the third member as drawn: a point and a direction
    bool parallel_implied;       // the first and third member are images through two links
};

// The line chain above with a parallel of the host's own between its first
// and third member. Through two perpendicular (or parallel) axes the
// parallel is what the chain implies: the chain still places all its members
// as one composite, the balance is right, the parallel holds and nothing
// else moves. (Through parallel axes the third member is drawn along the
// image of the first; a third member drawn against that image reads alike.)
// Through axes at 60 degrees the third member is the first turned by 120 degrees, so
// the parallel cannot hold: it is never reported solved, and it never
// becomes part of the chain. Every chain reads alike when evaluated again.
TEST(symmetric_solve, a_parallel_between_two_lines_of_a_chain_is_the_chains_own_only_when_the_chain_implies_it)
{
    const chain_with_parallel_case cases[] = {
        {"two symmetries, perpendicular axes", 2, 90.0, 0.0, {-1, -3, -0.94, -0.34}, true},
        {"three symmetries, perpendicular axes", 3, 90.0, 0.0, {-1, -3, -0.94, -0.34}, true},
        {"two symmetries, parallel axes", 2, 0.0, 2.0, {1, 7, 0.94, 0.34}, true},
        {"two symmetries, perpendicular axes, third drawn against", 2, 90.0, 0.0, {-1, -3, 0.94, 0.34}, true},
        {"two symmetries, parallel axes, third drawn against", 2, 0.0, 2.0, {1, 7, -0.94, -0.34}, true},
        {"two symmetries, axes at 60 degrees", 2, 60.0, 0.0, {-1, -3, -0.94, -0.34}, false},
    };
    for (const chain_with_parallel_case& c : cases) {
        SCOPED_TRACE(c.name);
        struct chain_sketch {
            sketch_builder s;
            std::vector<g_node*> members;
            std::vector<d_node*> made;
            d_node* parallel = nullptr;
        };
        auto build = [&](chain_sketch& k, bool with_parallel) {
            sketch_builder& s = k.s;
            g_node* reference = s.add_line(0, 9, 1, 0);
            g_node* f = s.add_point(-6, -7);
            const double t = c.second_axis_degrees * 3.141592653589793 / 180.0;
            std::vector<g_node*> axes = {s.add_line(0, 0, 1, 0), s.add_line(0, c.second_axis_y, std::cos(t), std::sin(t)),
                                         s.add_line(0, 0, 1, 1)};
            for (g_node* g : {reference, f, axes[0], axes[1], axes[2]})
                s.fix(g);
            k.members = {s.add_line(1, 3, 0.94, 0.34), s.add_line(1, -3, 0.94, -0.34),
                         s.add_line(c.third[0], c.third[1], c.third[2], c.third[3]),
                         s.add_line(-3, -1, -0.34, -0.94)};
            for (int i = 0; i < c.symmetries; ++i)
                k.made.push_back(s.symmetric(k.members[i], k.members[i + 1], axes[i]));
            k.made.push_back(s.angle(reference, k.members[0], 0.4));
            k.made.push_back(s.distance(k.members[c.symmetries], f, 3));
            if (with_parallel)
                k.parallel = s.constrain(ZEM_PARALLEL, k.members[0], k.members[2]);
        };
        chain_sketch plain, extra;
        build(plain, false);
        build(extra, true);
        ASSERT_NE(extra.parallel, nullptr);
        // The member line no symmetry reaches is free (two freedoms).
        const std::string plain_balance = reduction_test::balance_text(plain.s.system);
        EXPECT_EQ(plain_balance, c.symmetries == 3 ? "Right number of dimensions\n\n"
                                                   : "Underconstrained by 2 dimensions\n\n");
        // Evaluated twice, the chain is formed again from its members (none
        // is left marked as placed by the first evaluation's composite).
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            plain.s.evaluate();
            ASSERT_NE(plain.members[0]->composite, nullptr);
            EXPECT_EQ(plain.members[0]->composite->composite_kind(), 7);
            for (d_node* d : plain.made)
                EXPECT_EQ(plain.s.status(d), D_SOLVED);
        }
        const std::string balance = reduction_test::balance_text(extra.s.system);
        extra.s.evaluate();
        if (c.parallel_implied) {
            EXPECT_EQ(balance, plain_balance);
            ASSERT_NE(extra.members[0]->composite, nullptr);
            EXPECT_EQ(extra.members[0]->composite->composite_kind(), 7);
            for (int i = 0; i <= c.symmetries; ++i) {
                const line& a = plain.s.record<line>(5 + static_cast<std::size_t>(i));
                const line& b = extra.s.record<line>(5 + static_cast<std::size_t>(i));
                EXPECT_NEAR(std::fabs(vector2(a.ux, a.uy).cross(vector2(b.ux, b.uy))), 0.0, 1e-8) << i;
                EXPECT_NEAR(reduction_test::line_offset(b, a.x, a.y), 0.0, 1e-8) << i;
                EXPECT_EQ(extra.s.status(extra.members[static_cast<std::size_t>(i)]), G_WELL_DEFINED) << i;
            }
            for (d_node* d : extra.made)
                EXPECT_EQ(extra.s.status(d), D_SOLVED);
            EXPECT_EQ(extra.s.status(extra.parallel), D_SOLVED);
            // A new angle, solved again incrementally and then in full: the
            // chain turns as one, its parallel still holding.
            d_node* angle = extra.made[static_cast<std::size_t>(c.symmetries)];
            static_cast<dimension*>(angle->end_object->application_dimension)->value = 0.5;
            SOLVchanged(extra.s.system, angle, CHANGED_UNTIL_RE_EVALUATE);
            for (const bool full : {false, true}) {
                SCOPED_TRACE(full ? "evaluated again" : "re-evaluated");
                if (full)
                    extra.s.evaluate();
                else
                    EXPECT_EQ(extra.s.re_evaluate(), 1);
                const line& m0 = extra.s.record<line>(5);
                const line& m2 = extra.s.record<line>(7);
                const vector2 u(m0.ux, m0.uy);
                EXPECT_NEAR(std::fabs(std::atan2(vector2(1, 0).cross(u), vector2(1, 0).dot(u))), 0.5, 1e-8);
                EXPECT_NEAR(u.cross(vector2(m2.ux, m2.uy)), 0.0, 1e-8);
                for (d_node* d : extra.made)
                    EXPECT_EQ(extra.s.status(d), D_SOLVED);
                EXPECT_EQ(extra.s.status(extra.parallel), D_SOLVED);
            }
        } else {
            EXPECT_NE(balance, plain_balance);
            EXPECT_NE(extra.s.status(extra.parallel), D_SOLVED);
            if (extra.members[0]->composite) {
                EXPECT_NE(extra.members[0]->composite->composite_kind(), 7);
            }
        }
        // Whatever is reported solved holds.
        const line& first = extra.s.record<line>(5);
        const line& third = extra.s.record<line>(7);
        if (extra.s.status(extra.parallel) == D_SOLVED) {
            EXPECT_NEAR(vector2(first.ux, first.uy).cross(vector2(third.ux, third.uy)), 0.0, 1e-8);
        }
    }
}

}  // namespace

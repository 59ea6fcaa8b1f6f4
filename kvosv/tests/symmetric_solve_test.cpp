// Symmetric constraints solved through the SOLV exports: a member placed as
// the mirror image of its partner about a fixed axis line.

#include "sketch_builder.h"

#include "model/incidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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

// Distances measured along a fixed direction, solved through the help lines
// that stand for them.

#include "sketch_builder.h"

#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(help_lines, a_point_at_a_horizontal_and_a_vertical_distance_ends_on_its_drawn_sides)
{
    struct side {
        double x, y;
    };
    for (const side drawn : {side{6.5, 3.4}, side{-6.6, 2.7}, side{7.2, -3.3}}) {
        sketch_builder s;
        g_node* a = s.add_point(1, 1);
        g_node* b = s.add_point(1 + drawn.x, 1 + drawn.y);
        s.fix(a);
        d_node* dx = SOLVadd_d(s.system, s.directed_record(1, 7), a, b);
        d_node* dy = SOLVadd_d(s.system, s.directed_record(2, 3), a, b);
        ASSERT_NE(dx, nullptr);
        ASSERT_NE(dy, nullptr);
        s.evaluate();
        const point& pb = s.record<point>(1);
        EXPECT_NEAR(pb.x, 1 + (drawn.x > 0 ? 7 : -7), 1e-8);
        EXPECT_NEAR(pb.y, 1 + (drawn.y > 0 ? 3 : -3), 1e-8);
        EXPECT_EQ(s.status(b), G_WELL_DEFINED);
        EXPECT_EQ(s.status(dx), D_SOLVED);
        EXPECT_EQ(s.status(dy), D_SOLVED);
    }
}

// A line the engine made (no application record behind it).
bool is_internal_line(g_node* g)
{
    app_geometry* a = g && g->kind() == ZEM_LINE && g->geometry ? g->geometry->as_app() : nullptr;
    return a && !a->application;
}

vector2 direction_of_node(g_node* g)
{
    vector2 u;
    g->frustum()->direction(u, 1);
    return u;
}

vector2 position_of_node(g_node* g)
{
    vector2 p;
    g->frustum()->position(p, 1);
    return p;
}

// The constraints at g of d_type whose far end passes the test.
template <class Test>
std::vector<d_node*> links_at(g_node* g, int d_type, Test test)
{
    std::vector<d_node*> found;
    for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (d && d->d_type == d_type && test(e->other_node()))
            found.push_back(d);
    });
    return found;
}

// Every internal line of the system (any of its geometry lists).
std::vector<g_node*> internal_lines(system_core& core)
{
    std::vector<g_node*> found;
    for (g_node_list* l : {&core.geometry_list, &core.work_lists[0], &core.work_lists[1], &core.work_lists[2],
                           &core.fourth_work_list})
        l->for_each([&](node_link* n) {
            auto* g = static_cast<g_node*>(n);
            if (is_internal_line(g))
                found.push_back(g);
        });
    return found;
}

// The datum of a horizontal distance: a fixed line perpendicular to the
// direction when the sketch has one (no line is made), else one new fixed
// line through the origin along the help lines, counted as fixed geometry.
TEST(help_lines, a_fixed_direction_distance_takes_a_perpendicular_fixed_line_as_datum_or_makes_one)
{
    for (const bool with_line : {true, false}) {
        SCOPED_TRACE(with_line ? "with a fixed vertical line" : "without one");
        sketch_builder s;
        g_node* a = s.add_point(1, 1);
        g_node* b = s.add_point(6.5, 3.4);
        s.fix(a);
        g_node* wall = nullptr;
        if (with_line) {
            wall = s.add_line(10, 0, 0, 1);
            s.fix(wall);
        }
        d_node* dx = SOLVadd_d(s.system, s.directed_record(1, 7), a, b);
        ASSERT_NE(dx, nullptr);
        s.evaluate();
        system_core& core = *s.system->core();
        const std::vector<g_node*> lines = internal_lines(core);
        std::vector<g_node*> datums;
        for (g_node* l : lines)
            if (l->is_fixed())
                datums.push_back(l);
        if (with_line) {
            EXPECT_TRUE(datums.empty());
            EXPECT_EQ(links_at(wall, ZEM_PARALLEL, is_internal_line).size(), 1u);
            EXPECT_EQ(lines.size(), 2u);
        } else {
            ASSERT_EQ(datums.size(), 1u);
            g_node* datum = datums[0];
            EXPECT_NEAR(std::fabs(direction_of_node(datum).y), 1.0, 1e-12);
            EXPECT_NEAR(std::fabs(direction_of_node(datum).cross(position_of_node(datum))), 0.0, 1e-12);
            EXPECT_EQ(links_at(datum, ZEM_PARALLEL, is_internal_line).size(), 1u);
            EXPECT_EQ(core.state_record()->fixed_geometries, 2);
            EXPECT_EQ(lines.size(), 3u);
        }
        EXPECT_NEAR(s.record<point>(1).x, 8.0, 1e-8);
        EXPECT_NEAR(s.record<point>(1).y, 3.4, 1e-8);
        EXPECT_EQ(s.status(dx), D_SOLVED);
    }
}

// A second horizontal distance from the same point reuses the help line at
// that point: the new help line is made coincident with it and is not tied to
// the datum a second time.
TEST(help_lines, a_second_distance_along_the_same_direction_from_a_point_reuses_its_help_line)
{
    sketch_builder s;
    g_node* a = s.add_point(1, 1);
    g_node* b = s.add_point(5.5, 2.0);
    g_node* c = s.add_point(-1.5, -0.5);
    s.fix(a);
    d_node* ab = SOLVadd_d(s.system, s.directed_record(1, 5), a, b);
    d_node* ac = SOLVadd_d(s.system, s.directed_record(1, 3), a, c);
    d_node* bv = SOLVadd_d(s.system, s.directed_record(2, 2), a, b);
    d_node* cv = SOLVadd_d(s.system, s.directed_record(2, 1), a, c);
    for (d_node* d : {ab, ac, bv, cv})
        ASSERT_NE(d, nullptr);
    s.evaluate();
    system_core& core = *s.system->core();
    // The help lines at A along the vertical: two, joined by a coincidence.
    std::vector<g_node*> vertical_at_a;
    for (d_node* d : links_at(a, ZEM_COINCIDENT, is_internal_line)) {
        g_node* l = d->other_g_node(a);
        if (std::fabs(direction_of_node(l).y) > 0.5)
            vertical_at_a.push_back(l);
    }
    ASSERT_EQ(vertical_at_a.size(), 1u) << "only the first help line at A is attached to it";
    const std::vector<d_node*> joined = links_at(vertical_at_a[0], ZEM_COINCIDENT, is_internal_line);
    ASSERT_EQ(joined.size(), 1u);
    // One datum tie for the vertical help lines of the two horizontal distances.
    int ties = 0;
    for (g_node* l : internal_lines(core))
        if (l->is_fixed() && std::fabs(direction_of_node(l).y) > 0.5)
            ties += static_cast<int>(links_at(l, ZEM_PARALLEL, is_internal_line).size());
    EXPECT_EQ(ties, 1);
    EXPECT_NEAR(s.record<point>(1).x, 6.0, 1e-8);
    EXPECT_NEAR(s.record<point>(1).y, 3.0, 1e-8);
    EXPECT_NEAR(s.record<point>(2).x, -2.0, 1e-8);
    EXPECT_NEAR(s.record<point>(2).y, 0.0, 1e-8);
    for (d_node* d : {ab, ac, bv, cv})
        EXPECT_EQ(s.status(d), D_SOLVED);
    EXPECT_EQ(s.status(b), G_WELL_DEFINED);
    EXPECT_EQ(s.status(c), G_WELL_DEFINED);
}

// A distance measured perpendicular to a reference line gets help lines
// parallel to it; one measured along it gets help lines perpendicular to it.
// Solved, the point keeps its drawn side at the given separation.
TEST(help_lines, reference_line_distances_make_help_lines_parallel_or_perpendicular_to_the_line)
{
    struct reference_case {
        const char* name;
        int kind;  // 2 perpendicular to the line, 3 parallel to it
    };
    const double c = std::cos(0.5), sn = std::sin(0.5);
    for (const reference_case rc : {reference_case{"perpendicular", ZEM_PERPENDICULAR_TO_LINE},
                                    reference_case{"parallel", ZEM_PARALLEL_TO_LINE}}) {
        SCOPED_TRACE(rc.name);
        sketch_builder s;
        g_node* l = s.add_line(0, 0, c, sn);
        g_node* a = s.add_point(1, -1);
        g_node* b = s.add_point(3, 2);
        s.fix(l);
        s.fix(a);
        system_core& core = *s.system->core();
        // The measuring direction: the line's normal or the line itself.
        const vector2 along_line(c, sn);
        const vector2 normal(-sn, c);
        const vector2 m = rc.kind == ZEM_PERPENDICULAR_TO_LINE ? normal : along_line;
        const vector2 drawn = vector2(3, 2) - vector2(1, -1);
        const double start = drawn.dot(m);
        d_node* d = nullptr;
        {
            system_context_guard guard(core.state_record());
            core.reset(0);
            d = new d_node(new internal_directed_dimension(rc.kind, 4.0, l, l->geometry.get()), a, b,
                           &core.d_node_list, ZEM_DISTANCE);
            d->reset();
        }
        ASSERT_EQ(d->directed_kind(nullptr, nullptr), rc.kind);
        s.evaluate();
        const std::vector<g_node*> lines = internal_lines(core);
        ASSERT_EQ(lines.size(), 2u);
        for (g_node* h : lines) {
            const double turn = direction_of_node(h).cross(along_line);
            if (rc.kind == ZEM_PERPENDICULAR_TO_LINE)
                EXPECT_NEAR(turn, 0.0, 1e-9);
            else
                EXPECT_NEAR(std::fabs(turn), 1.0, 1e-9);
        }
        // The tie to the reference line: parallel or perpendicular.
        EXPECT_EQ(links_at(l, rc.kind == ZEM_PERPENDICULAR_TO_LINE ? ZEM_PARALLEL : ZEM_PERPENDICULAR,
                           is_internal_line)
                      .size(),
                  1u);
        const point& pb = s.record<point>(2);
        const double now = (vector2(pb.x, pb.y) - vector2(1, -1)).dot(m);
        EXPECT_NEAR(std::fabs(now), 4.0, 1e-8);
        EXPECT_GT(now * start, 0.0) << "the drawn side";
        EXPECT_EQ(d->reported_status, D_SOLVED);
    }
}

// A midpoint's help line runs through the midpoint node perpendicular to the
// segment between the two geometries' closest points.
TEST(help_lines, a_midpoint_help_line_is_perpendicular_to_the_closest_points_through_the_midpoint)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(6, 2);
    g_node* m = s.add_point(2, 3);
    s.fix(a);
    s.fix(b);
    auto* d = static_cast<midpoint_d_node*>(s.midpoint(a, b, m));
    ASSERT_NE(d, nullptr);
    system_core& core = *s.system->core();
    {
        system_context_guard guard(core.state_record());
        core.reset(0);
        ASSERT_EQ(core.expand_midpoints(), 1);
    }
    ASSERT_NE(d->help_line, nullptr);
    EXPECT_NEAR(direction_of_node(d->help_line).dot(unit_vector(vector2(6, 2))), 0.0, 1e-12);
    EXPECT_NEAR(direction_of_node(d->help_line).cross(position_of_node(d->help_line) - vector2(2, 3)), 0.0, 1e-12);
    ASSERT_NE(d->on_line, nullptr);
    EXPECT_EQ(d->on_line->d_type, ZEM_COINCIDENT);
    ASSERT_NE(d->mirror, nullptr);
    EXPECT_EQ(d->mirror->d_type, ZEM_SYMMETRIC);
    EXPECT_EQ(d->mirror->axis, d->help_line);
    EXPECT_EQ(d->status, 11);
}

}  // namespace

namespace {

// The help place of a directed distance on a circle follows the solve: the
// tangent attachment carries the application's help place, and after the
// solve the dimension's help point is the circle's extreme point along the
// direction, where the help line touches it.
TEST(help_lines, a_directed_distance_to_a_circle_reports_its_help_point_where_the_help_line_touches)
{
    for (const bool with_help_point : {true, false}) {
        SCOPED_TRACE(with_help_point ? "help point given" : "no help point");
        sketch_builder s;
        g_node* a = s.add_point(0, 0);
        g_node* c = s.add_circle(10, 1, 2);
        s.fix(a);
        ASSERT_NE(s.radius(c, 2.0), nullptr);
        dimension* r = s.directed_record(1, 7);
        r->first_geometry = &s.record<point>(0);
        r->second_geometry = &s.record<circle>(1);
        r->second_help_valid = with_help_point ? 1 : 0;
        r->second_help_point[0] = 8.0;
        r->second_help_point[1] = 1.0;
        d_node* d = SOLVadd_d(s.system, r, a, c);
        ASSERT_NE(d, nullptr);
        s.evaluate();
        const circle& rc = s.record<circle>(1);
        EXPECT_NEAR(rc.x - rc.radius, 7.0, 1e-8);
        EXPECT_EQ(s.status(d), D_SOLVED);
        double out[2] = {-1.0, -1.0};
        SOLVgetHelpPoint(s.system, c, d, out);
        EXPECT_NEAR(out[0], 7.0, 1e-8);
        EXPECT_NEAR(out[1], rc.y, 1e-8);
    }
}

}  // namespace

// Well-defined sketches solved in closed form through SOLVevaluate: the
// triangle of points on a fixed point and line, and its re-evaluation after
// the fixed geometry moves rigidly.

#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double dist(const point& a, const point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct triangle_sketch {
    sketch_builder s;
    g_node* a;
    g_node* l;
    g_node* b;
    g_node* c;
    d_node* on_line;
    d_node* ab;
    d_node* ac;
    d_node* bc;
    // kept: the constraints are made as d_nodes that stay in the analysis
    // (see sketch_builder::constrain_kept); else through SOLVadd_d.
    triangle_sketch(double cy, int kept)
    {
        auto add = [&](int t, g_node* p, g_node* q, double v) {
            return kept ? s.constrain_kept(t, p, q, v) : s.constrain(t, p, q, v);
        };
        a = s.add_point(0.0, 0.0);
        l = s.add_line(0.0, 0.0, 1.0, 0.0);
        b = s.add_point(9.0, 0.7);
        c = s.add_point(2.0, cy);
        s.fix(a);
        s.fix(l);
        on_line = add(ZEM_COINCIDENT, b, l, 0.0);
        ab = add(ZEM_DISTANCE, a, b, 10.0);
        ac = add(ZEM_DISTANCE, a, c, 6.0);
        bc = add(ZEM_DISTANCE, b, c, 8.0);
    }
    point& pa() { return s.record<point>(0); }
    point& pb() { return s.record<point>(2); }
    point& pc() { return s.record<point>(3); }
    line& ll() { return s.record<line>(1); }
};

TEST(constructive_sketch, triangle_on_a_fixed_point_and_line_solves)
{
    for (double cy : {3.0, -3.0}) {
        triangle_sketch t(cy, 1);
        t.s.evaluate();
        EXPECT_NEAR(dist(t.pa(), t.pb()), 10.0, 1e-8) << cy;
        EXPECT_NEAR(dist(t.pa(), t.pc()), 6.0, 1e-8) << cy;
        EXPECT_NEAR(dist(t.pb(), t.pc()), 8.0, 1e-8) << cy;
        EXPECT_NEAR(t.pb().y, 0.0, 1e-8) << cy;
        EXPECT_GT(t.pb().x, 0.0) << cy;
        EXPECT_EQ(t.pc().y > 0.0, cy > 0.0) << cy;
        EXPECT_EQ(t.s.status(t.a), G_FIXED);
        EXPECT_EQ(t.s.status(t.l), G_FIXED);
        EXPECT_EQ(t.s.status(t.b), G_WELL_DEFINED) << cy;
        EXPECT_EQ(t.s.status(t.c), G_WELL_DEFINED) << cy;
        for (d_node* d : {t.on_line, t.ab, t.ac, t.bc})
            EXPECT_EQ(t.s.status(d), D_SOLVED) << cy;
    }
}

}  // namespace

namespace {

struct rigid_motion {
    double angle, dx, dy;
    void apply(double& x, double& y) const
    {
        const double c = std::cos(angle), s = std::sin(angle);
        const double nx = c * x - s * y + dx;
        y = s * x + c * y + dy;
        x = nx;
    }
    void rotate(double& x, double& y) const
    {
        const double c = std::cos(angle), s = std::sin(angle);
        const double nx = c * x - s * y;
        y = s * x + c * y;
        x = nx;
    }
};

TEST(constructive_sketch, triangle_keeps_its_sides_when_the_fixed_geometry_moves)
{
    for (double cy : {3.0, -3.0}) {
        triangle_sketch t(cy, 1);
        t.s.evaluate();
        point b = t.pb();
        point c = t.pc();
        const rigid_motion m{0.7, 3.0, -2.0};
        m.apply(t.pa().x, t.pa().y);
        m.apply(t.ll().x, t.ll().y);
        m.rotate(t.ll().ux, t.ll().uy);
        m.apply(b.x, b.y);
        m.apply(c.x, c.y);
        t.s.re_evaluate();
        EXPECT_NEAR(t.pb().x, b.x, 1e-8) << cy;
        EXPECT_NEAR(t.pb().y, b.y, 1e-8) << cy;
        EXPECT_NEAR(t.pc().x, c.x, 1e-8) << cy;
        EXPECT_NEAR(t.pc().y, c.y, 1e-8) << cy;
        EXPECT_EQ(t.s.status(t.b), G_WELL_DEFINED) << cy;
        EXPECT_EQ(t.s.status(t.c), G_WELL_DEFINED) << cy;
    }
}

// The same sketch through SOLVadd_d: it solves once the model's rigid
// classes keep the constraints with a free end in the analysis.
TEST(constructive_sketch, triangle_through_the_solv_exports)
{
    triangle_sketch t(3.0, 0);
    {
        system_context_guard guard(t.s.system->core()->state_record());
        // A distance from the fixed point to a free one keeps its place in
        // the analysis only through a rigid class other than 0.
        ASSERT_NE(t.ab->rigid_class(), 0);
    }
    t.s.evaluate();
    EXPECT_NEAR(dist(t.pa(), t.pb()), 10.0, 1e-8);
    EXPECT_NEAR(dist(t.pa(), t.pc()), 6.0, 1e-8);
    EXPECT_NEAR(dist(t.pb(), t.pc()), 8.0, 1e-8);
    EXPECT_NEAR(t.pb().y, 0.0, 1e-8);
    EXPECT_GT(t.pc().y, 0.0);
    EXPECT_EQ(t.s.status(t.b), G_WELL_DEFINED);
    EXPECT_EQ(t.s.status(t.c), G_WELL_DEFINED);
    for (d_node* d : {t.on_line, t.ab, t.ac, t.bc})
        EXPECT_EQ(t.s.status(d), D_SOLVED);
}

}  // namespace

namespace {

struct circle_sketch {
    sketch_builder s;
    g_node* p;
    g_node* q;
    g_node* k;
    r_node* r;
    d_node* dp;
    d_node* dq;
    circle_sketch(double radius, double cy)
    {
        p = s.add_point(0.0, 0.0);
        q = s.add_point(10.0, 0.0);
        k = s.add_circle(4.0, cy, 1.0);
        s.fix(p);
        s.fix(q);
        r = s.radius(k, radius);
        dp = s.constrain_kept(ZEM_DISTANCE, k, p, 6.0);
        dq = s.constrain_kept(ZEM_DISTANCE, k, q, 8.0);
    }
    circle& c() { return s.record<circle>(2); }
};

TEST(constructive_sketch, circle_with_a_radius_and_two_distances_solves_on_its_side)
{
    for (double cy : {2.0, -2.0}) {
        circle_sketch t(2.5, cy);
        t.s.evaluate();
        EXPECT_NEAR(t.c().radius, 2.5, 1e-8) << cy;
        // Distances to the rim, outside the circle: centre distances 8.5 and 10.5.
        EXPECT_NEAR(std::hypot(t.c().x, t.c().y), 8.5, 1e-8) << cy;
        EXPECT_NEAR(std::hypot(t.c().x - 10.0, t.c().y), 10.5, 1e-8) << cy;
        EXPECT_EQ(t.c().y > 0.0, cy > 0.0) << cy;
        EXPECT_EQ(t.s.status(t.k), G_WELL_DEFINED) << cy;
        EXPECT_EQ(t.s.status(t.r), D_SOLVED) << cy;
        EXPECT_EQ(t.s.status(t.dp), D_SOLVED) << cy;
        EXPECT_EQ(t.s.status(t.dq), D_SOLVED) << cy;
    }
}

TEST(constructive_sketch, circle_with_a_zero_radius_is_not_consistent)
{
    circle_sketch t(0.0, 2.0);
    t.s.evaluate();
    EXPECT_EQ(t.s.status(t.k), G_NOT_CONSISTENT);
    EXPECT_EQ(t.s.status(t.r), D_NOT_CONSISTENT);
    EXPECT_GT(t.c().radius, 0.0);
}

TEST(constructive_sketch, free_ellipse_keeps_its_radius_under_a_zero_major_radius)
{
    for (double value : {0.0, 1e-9}) {
        sketch_builder s;
        g_node* e = s.add_ellipse(1.0, 2.0, 1.0, 0.0, 5.0, 3.0);
        r_node* r = s.radius(e, value, ZEM_MAJOR_RADIUS);
        s.evaluate();
        EXPECT_EQ(s.record<ellipse>(0).major_radius, 5.0) << value;
        EXPECT_EQ(s.status(r), D_NOT_CONSISTENT) << value;
    }
}

}  // namespace

namespace {

TEST(constructive_sketch, point_coincident_with_a_fixed_point_moves_onto_it)
{
    sketch_builder s;
    g_node* a = s.add_point(2, 3);
    g_node* b = s.add_point(7, -1);
    s.fix(a);
    d_node* d = s.constrain_kept(ZEM_COINCIDENT, b, a);
    s.evaluate();
    EXPECT_NEAR(s.record<point>(1).x, 2.0, 1e-12);
    EXPECT_NEAR(s.record<point>(1).y, 3.0, 1e-12);
    EXPECT_EQ(s.status(b), G_WELL_DEFINED);
    EXPECT_EQ(s.status(d), D_SOLVED);
}

}  // namespace

#include "sketch_families.h"

#include <vector>

namespace {

// The strip's places (records first, in order) and the statuses of its
// points and distances, appended.
void add_strip_results(sketch_builder& s, const std::vector<g_node*>& g, const std::vector<d_node*>& d,
                       std::vector<double>& xy, std::vector<int>& statuses)
{
    for (std::size_t i = 0; i < g.size(); ++i) {
        const point& p = s.record<point>(i);
        xy.push_back(p.x);
        xy.push_back(p.y);
        statuses.push_back(s.status(g[i]));
    }
    for (d_node* x : d)
        statuses.push_back(s.status(x));
}

// A strip of 300 points beside a fixed circle with a free point on it: the
// point at a distance from a fixed point of its own (the circle in a part of
// its own, so the strip's resolve takes its short way) or from the strip's
// first point (one part: the strip's resolve collects the rigid groups in
// full). The strip ends at the same places to the bit with the same
// statuses either way.
TEST(constructive_sketch, strip_beside_a_circle_solves_alike_in_one_part_or_two)
{
    struct solved {
        std::vector<double> xy;
        std::vector<int> statuses;
    };
    auto solve = [](int joined) {
        const point_sketch f = triangulated_strip(300, 0.1);
        sketch_builder s;
        std::vector<g_node*> g;
        std::vector<d_node*> d;
        s.add_point_sketch(f.drawn, f.links, g, d);
        g_node* c = s.add_circle(-2.0, -2.0, 1.0);
        s.fix(c);
        g_node* anchor = s.add_point(-5.0, -5.0);
        s.fix(anchor);
        g_node* q = s.add_point(-1.1, -2.1);
        s.constrain(ZEM_COINCIDENT, q, c);
        s.distance(q, joined ? g[0] : anchor, joined ? 2.0 : 3.5);
        s.evaluate();
        solved out;
        add_strip_results(s, g, d, out.xy, out.statuses);
        out.statuses.push_back(s.status(q));
        return out;
    };
    const solved apart = solve(0);
    const solved joined = solve(1);
    EXPECT_EQ(apart.xy, joined.xy);
    EXPECT_EQ(apart.statuses, joined.statuses);
    for (std::size_t i = 2; i < 300; ++i)
        EXPECT_EQ(apart.statuses[i], G_WELL_DEFINED) << i;
    EXPECT_EQ(apart.statuses.back(), G_WELL_DEFINED);
}

}  // namespace

namespace {

// A strip with a circle in its own part: a circle held by a radius and its
// distances to the rim from two strip points (near the strip's start, so
// that it is placed early, or at its end), or a fixed circle without a
// radius with a free point on it at a distance from the strip's first point.
// Solved with the resolve's short ways and with every rigid group collected
// in full, the strip and the circle end at the same places to the bit with
// the same statuses.
struct strip_circle_case {
    int points;
    int circle_at;  // -1: the fixed circle with a point on it
};

struct strip_circle_result {
    std::vector<double> xy;
    std::vector<int> statuses;
};

strip_circle_result solve_strip_with_circle(const strip_circle_case& c, int in_full)
{
    const point_sketch f = triangulated_strip(c.points, 0.1);
    sketch_builder s;
    s.system->core()->resolve_groups_in_full = in_full;
    std::vector<g_node*> g;
    std::vector<d_node*> d;
    s.add_point_sketch(f.drawn, f.links, g, d);
    g_node* k = nullptr;
    r_node* r = nullptr;
    std::vector<d_node*> extra;
    if (c.circle_at < 0) {
        k = s.add_circle(-2.0, -2.0, 1.0);
        s.fix(k);
        g_node* q = s.add_point(-1.1, -2.1);
        extra.push_back(s.constrain(ZEM_COINCIDENT, q, k));
        extra.push_back(s.distance(q, g[0], 2.0));
    } else {
        const std::size_t at = static_cast<std::size_t>(c.circle_at);
        const family_point p = f.designed[at];
        const family_point o = f.designed[at + 1];
        const double cx = 0.5 * (p.x + o.x), cy = -0.4, radius = 0.2;
        k = s.add_circle(cx + 0.01, cy - 0.01, 0.21);
        r = s.radius(k, radius);
        extra.push_back(s.constrain_kept(ZEM_DISTANCE, k, g[at], std::hypot(p.x - cx, p.y - cy) - radius));
        extra.push_back(s.constrain_kept(ZEM_DISTANCE, k, g[at + 1], std::hypot(o.x - cx, o.y - cy) - radius));
    }
    s.evaluate();
    strip_circle_result out;
    add_strip_results(s, g, d, out.xy, out.statuses);
    const circle& rc = s.record<circle>(g.size());
    out.xy.insert(out.xy.end(), {rc.x, rc.y, rc.radius});
    out.statuses.push_back(s.status(k));
    if (r)
        out.statuses.push_back(s.status(r));
    for (d_node* x : extra)
        out.statuses.push_back(s.status(x));
    return out;
}

TEST(constructive_sketch, strip_with_a_circle_in_its_part_solves_alike_with_groups_collected_in_full)
{
    const strip_circle_case cases[] = {{40, 3},   {40, 37}, {40, -1},  {120, 5},
                                       {120, 117}, {300, 2}, {300, 297}, {300, -1}};
    for (const strip_circle_case& c : cases) {
        const strip_circle_result short_ways = solve_strip_with_circle(c, 0);
        const strip_circle_result in_full = solve_strip_with_circle(c, 1);
        EXPECT_EQ(short_ways.xy, in_full.xy) << c.points << " " << c.circle_at;
        EXPECT_EQ(short_ways.statuses, in_full.statuses) << c.points << " " << c.circle_at;
        for (int i = 2; i < c.points; ++i)
            ASSERT_EQ(short_ways.statuses[static_cast<std::size_t>(i)], G_WELL_DEFINED)
                << c.points << " " << c.circle_at << " " << i;
        // After the points come the strip's 2 (points - 2) distances, then the circle.
        const std::size_t circle_status = static_cast<std::size_t>(c.points + 2 * (c.points - 2));
        EXPECT_EQ(short_ways.statuses[circle_status], c.circle_at < 0 ? G_FIXED : G_WELL_DEFINED)
            << c.points << " " << c.circle_at;
    }
}

}  // namespace

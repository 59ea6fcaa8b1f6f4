// Degenerate point-distance sketches through the SOLV exports: each row
// states what the host reads (geometry and dimension statuses, where the free
// point ends) and, by running under the sanitizers, that nothing crashes,
// hangs or reads out of bounds.

#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct given_point {
    double x, y;
    bool fixed;
};

struct given_distance {
    int a, b;
    double value;
};

struct degenerate_case {
    std::string what;
    std::vector<given_point> points;
    std::vector<given_distance> distances;
    std::vector<int> g_expected;  // every point, in order
    std::vector<int> d_expected;  // every distance; -1 for a refused one
    // The free point with its expected place, when the row checks one.
    int placed = -1;
    double px = 0.0, py = 0.0;
};

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

TEST(degenerate_sketches, each_reads_the_statuses_decided_for_it)
{
    const int F = G_FIXED, W = G_WELL_DEFINED, U = G_UNDER_DEFINED, GC = G_NOT_CONSISTENT, GN = G_NOT_CHANGED;
    const int S = D_SOLVED, NC = D_NOT_CONSISTENT, NCH = D_NOT_CHANGED;
    const double o12 = 1e12;
    const degenerate_case cases[] = {
        // Two free points drawn on one place: the distance between them is
        // solved, the second point keeps a freedom.
        {"coincident free points with a distance",
         {{0, 0, true}, {1, 0, true}, {2, 2, false}, {2, 2, false}},
         {{2, 3, 1.0}, {2, 0, 3.0}, {2, 1, 3.0}},
         {F, F, W, U},
         {S, S, S}},
        {"a free point drawn on a fixed one",
         {{0, 0, true}, {1, 0, true}, {0, 0, false}},
         {{2, 0, 2.0}, {2, 1, 2.0}},
         {F, F, W},
         {S, S},
         2, 0.5, -std::sqrt(3.75)},
        {"a zero distance puts the point on the other",
         {{0, 0, true}, {1, 0, true}, {0.1, 0.1, false}},
         {{2, 0, 0.0}, {2, 1, 1.0}},
         {F, F, W},
         {S, S},
         2, 0.0, 0.0},
        // A distance is a magnitude (the record keeps its sign): -3 is 3.
        {"a negative value is measured as its magnitude",
         {{0, 0, true}, {4, 0, true}, {2, 1, false}},
         {{2, 0, -3.0}, {2, 1, 3.0}},
         {F, F, W},
         {S, S},
         2, 2.0, std::sqrt(5.0)},
        {"NaN", {{0, 0, true}, {4, 0, true}, {2, 1, false}}, {{2, 0, nan_value}, {2, 1, 3.0}}, {F, F, GN}, {NC, NC},
         2, 2.0, 1.0},
        {"infinity", {{0, 0, true}, {4, 0, true}, {2, 1, false}}, {{2, 0, inf_value}, {2, 1, 3.0}}, {F, F, GC},
         {NC, NC}, 2, 2.0, 1.0},
        // SOLVadd_d refuses it (null); nothing is reported through the callbacks.
        {"a point to itself", {{0, 0, true}, {4, 0, true}, {2, 1, false}}, {{2, 2, 1.0}}, {F, F, U}, {-1}, 2, 2.0, 1.0},
        {"a triangle that cannot close",
         {{0, 0, true}, {4, 0, true}, {2, 1, false}},
         {{2, 0, 1.0}, {2, 1, 1.0}},
         {F, F, GC},
         {NC, NC},
         2, 2.0, 1.0},
        {"a distance that holds between fixed points", {{0, 0, true}, {4, 0, true}}, {{0, 1, 4.0}}, {F, F}, {NCH}},
        {"a distance that fails between fixed points", {{0, 0, true}, {4, 0, true}}, {{0, 1, 5.0}}, {F, F}, {NC}},
        {"two coincident fixed points with a distance", {{0, 0, true}, {0, 0, true}}, {{0, 1, 1.0}}, {F, F}, {NC}},
        // Below the linear resolution (1e-8) every distance holds within it:
        // the point is placed and reads solved.
        {"a sketch of size 1e-9",
         {{0, 0, true}, {1e-9, 0, true}, {0.5e-9, 0.8e-9, false}},
         {{2, 0, 1e-9}, {2, 1, 1e-9}},
         {F, F, W},
         {S, S}},
        // Doubles near 1e12 lie 1.2e-4 apart, far coarser than the linear
        // resolution: no placement can meet the distances within it, and the
        // point is left where it was.
        {"coordinates of 1e12",
         {{o12, o12, true}, {o12 + 4, o12, true}, {o12 + 2, o12 + 1, false}},
         {{2, 0, 3.0}, {2, 1, 3.0}},
         {F, F, GN},
         {NC, NC},
         2, o12 + 2, o12 + 1},
    };
    for (const degenerate_case& c : cases) {
        SCOPED_TRACE(c.what);
        sketch_builder s;
        std::vector<g_node*> g;
        for (const given_point& p : c.points) {
            g.push_back(s.add_point(p.x, p.y));
            if (p.fixed)
                s.fix(g.back());
        }
        std::vector<d_node*> d;
        for (const given_distance& x : c.distances)
            d.push_back(s.distance_record(g[x.a], g[x.b], x.value));
        s.evaluate();
        for (std::size_t i = 0; i < g.size(); ++i)
            EXPECT_EQ(s.status(g[i]), c.g_expected[i]) << "point " << i;
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (c.d_expected[i] < 0)
                EXPECT_EQ(d[i], nullptr);
            else
                EXPECT_EQ(s.status(d[i]), c.d_expected[i]) << "distance " << i;
        }
        if (c.placed >= 0) {
            const point& p = s.record<point>(c.placed);
            EXPECT_NEAR(p.x, c.px, 1e-8 * std::max(1.0, std::fabs(c.px)));
            EXPECT_NEAR(p.y, c.py, 1e-8 * std::max(1.0, std::fabs(c.py)));
        }
    }
}

// Ten thousand unconnected points: every one under defined, the balance
// counts them, and the evaluation stays quick.
TEST(degenerate_sketches, ten_thousand_unconnected_points)
{
    sketch_builder s;
    std::vector<g_node*> g;
    for (int i = 0; i < 10000; ++i)
        g.push_back(s.add_point(i % 100, i / 100));
    const auto start = std::chrono::steady_clock::now();
    s.evaluate();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int under = 0;
    for (g_node* p : g)
        under += s.status(p) == G_UNDER_DEFINED;
    EXPECT_EQ(under, 10000);
    int n[3] = {0, 0, 0};
    SOLVconstraint_balance(s.system, &n[0], &n[1], &n[2]);
    EXPECT_EQ(n[0], 20000);
    EXPECT_EQ(n[1], 0);
    EXPECT_LT(seconds, 10.0);
}

}  // namespace

namespace {

// A rigid part with one redundant distance: every row of its numeric part
// takes part in the dependency. When the redundant value holds, the part is
// solved in the least-squares sense and read over defined, every distance
// holding; when it does not, nothing moves and the part reads not consistent.
TEST(degenerate_sketches, a_redundant_distance_that_holds_or_not)
{
    const double designed[4][2] = {{0, 0}, {1, 0}, {0.5, 0.9}, {1.6, 0.8}};
    const int links[5][2] = {{2, 0}, {2, 1}, {3, 1}, {3, 2}, {3, 0}};
    for (int holds = 0; holds < 2; ++holds) {
        SCOPED_TRACE(holds);
        sketch_builder s;
        SOLVuseNumericalSolving(s.system, 1);
        std::vector<g_node*> g;
        for (int i = 0; i < 4; ++i) {
            const double off = i > 1 ? 0.04 : 0.0;
            g.push_back(s.add_point(designed[i][0] + off, designed[i][1] - off));
        }
        s.fix(g[0]);
        s.fix(g[1]);
        std::vector<d_node*> d;
        std::vector<double> values;
        for (const auto& l : links) {
            values.push_back(std::hypot(designed[l[0]][0] - designed[l[1]][0], designed[l[0]][1] - designed[l[1]][1]));
            if (!holds && d.size() == 4)
                values.back() += 0.2;
            d.push_back(s.distance_record(g[l[0]], g[l[1]], values.back()));
        }
        s.evaluate();
        for (int i = 2; i < 4; ++i)
            EXPECT_EQ(s.status(g[i]), holds ? G_OVER_DEFINED : G_NOT_CONSISTENT) << i;
        for (std::size_t k = 0; k < d.size(); ++k) {
            EXPECT_EQ(s.status(d[k]), holds ? D_OVER_DEFINED : D_NOT_CONSISTENT) << k;
            const point& a = s.record<point>(links[k][0]);
            const point& b = s.record<point>(links[k][1]);
            if (holds) {
                EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), values[k], 1e-8) << k;
            }
        }
        if (!holds) {
            // Left where it was drawn.
            EXPECT_NEAR(s.record<point>(3).x, 1.64, 1e-12);
            EXPECT_NEAR(s.record<point>(3).y, 0.76, 1e-12);
        }
    }
}

}  // namespace

namespace {

// One extra distance that holds, in Henneberg sketches whose over-defined part
// has a rest outside the dependency: the part is solved as a whole on every
// solving pass, its dependent points and distances read over defined, the
// distances outside the dependency solved; none reads not changed (before,
// the second pass marked the whole part again from the solve's terms and
// every point and distance of it read not changed).
TEST(degenerate_sketches, an_extra_true_distance_beside_an_independent_rest)
{
    struct row {
        unsigned seed;
        int a, b;  // the extra distance
    };
    const row rows[] = {{2, 8, 5}, {4, 7, 0}, {6, 2, 7}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.seed);
        point_sketch f = henneberg_sketch(10, r.seed);
        f.link_points(r.a, r.b);
        sketch_builder s;
        std::vector<g_node*> g;
        std::vector<d_node*> d;
        s.solve_numerically(f, g, d);
        int over = 0, solved = 0;
        for (std::size_t i = 2; i < g.size(); ++i) {
            const g_node_status k = s.status(g[i]);
            EXPECT_TRUE(k == G_OVER_DEFINED || k == G_WELL_DEFINED) << i << " " << k;
        }
        for (std::size_t k = 0; k < d.size(); ++k) {
            const d_node_status st = s.status(d[k]);
            EXPECT_TRUE(st == D_OVER_DEFINED || st == D_SOLVED) << f.links[k].a << "-" << f.links[k].b << " " << st;
            over += st == D_OVER_DEFINED;
            solved += st == D_SOLVED;
            const point& p = s.record<point>(f.links[k].a);
            const point& q = s.record<point>(f.links[k].b);
            EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), f.links[k].value, 1e-8) << k;
        }
        EXPECT_GT(over, 0);
        EXPECT_GT(solved, 0);
        EXPECT_EQ(s.status(d.back()), D_OVER_DEFINED);
    }
}

// One extra distance across a long sketch makes one over-defined part of
// far more than fifty points. A true value: the part is solved in the
// least-squares sense, every distance holds and none reads not consistent.
// A false one (+1): the part cannot hold, its distances read not consistent
// and nothing of it reads solved.
TEST(degenerate_sketches, an_extra_distance_across_a_long_sketch)
{
    struct row {
        const char* what;
        double offset;
    };
    const row rows[] = {{"true", 0.0}, {"false", 1.0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        point_sketch f = henneberg_sketch(80, 3);
        f.link_points(2, 79);
        f.links.back().value += r.offset;
        sketch_builder s;
        std::vector<g_node*> g;
        std::vector<d_node*> d;
        s.solve_numerically(f, g, d);
        int over = 0, not_consistent = 0, holding = 0;
        for (std::size_t k = 0; k < d.size(); ++k) {
            const d_node_status st = s.status(d[k]);
            over += st == D_OVER_DEFINED;
            not_consistent += st == D_NOT_CONSISTENT;
            const point& p = s.record<point>(f.links[k].a);
            const point& q = s.record<point>(f.links[k].b);
            holding += std::fabs(std::hypot(p.x - q.x, p.y - q.y) - f.links[k].value) < 1e-8;
        }
        if (r.offset == 0.0) {
            EXPECT_GT(over, 60);
            EXPECT_EQ(not_consistent, 0);
            EXPECT_EQ(holding, static_cast<int>(d.size()));
            EXPECT_EQ(s.status(d.back()), D_OVER_DEFINED);
            for (std::size_t i = 2; i < g.size(); ++i)
                EXPECT_NE(s.status(g[i]), G_NOT_CONSISTENT) << i;
        } else {
            EXPECT_GT(not_consistent, 60);
            EXPECT_EQ(s.status(d.back()), D_NOT_CONSISTENT);
        }
    }
}

}  // namespace

namespace {

struct near_fold_case {
    const char* what;
    int numeric;
    double turn, tx, ty;
};

class near_fold : public ::testing::TestWithParam<near_fold_case> {};

// A type I sketch of 10 points without the distances 3-0 and 7-6: two
// freedoms (p6 turning about p0, p8 about p6 in the order the analysis
// places them), and p7 is then placed from p8 and p2 by a nearly flat
// triangle (173 degrees at p7; its two distances reach 3.5e-4 past |p8 p2|).
// Drawn where every distance holds it is left where it is drawn: every
// distance solved and holding, p2 (two distances to the fixed points) well
// defined, the rest under defined, wherever the sketch lies and whether
// numerical solving is on or not.
TEST_P(near_fold, an_under_defined_chain_drawn_where_it_holds_stays_and_reads_free)
{
    const near_fold_case& c = GetParam();
    point_sketch f = henneberg_sketch(10, 44, 0.0);
    f.scale(0.1);
    f.drawn = f.designed;
    f.move_rigidly(c.turn, c.tx, c.ty);
    std::vector<point_sketch::link> links;
    for (const point_sketch::link& l : f.links)
        if (!(l.a == 3 && l.b == 0) && !(l.a == 7 && l.b == 6))
            links.push_back(l);
    ASSERT_EQ(links.size(), 14u);
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    SOLVuseNumericalSolving(s.system, c.numeric);
    s.add_point_sketch(f.drawn, links, points, distances);
    s.evaluate();
    for (std::size_t k = 0; k < links.size(); ++k) {
        const point& p = s.record<point>(links[k].a);
        const point& q = s.record<point>(links[k].b);
        EXPECT_EQ(s.status(distances[k]), D_SOLVED) << links[k].a << "-" << links[k].b;
        EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), links[k].value, 1e-8) << links[k].a << "-" << links[k].b;
    }
    for (int i = 0; i < 10; ++i) {
        const int want = i < 2 ? G_FIXED : i == 2 ? G_WELL_DEFINED : G_UNDER_DEFINED;
        EXPECT_EQ(s.status(points[i]), want) << "p" << i;
        const point& p = s.record<point>(i);
        EXPECT_NEAR(p.x, f.drawn[i].x, 1e-9) << "p" << i;
        EXPECT_NEAR(p.y, f.drawn[i].y, 1e-9) << "p" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(degenerate_sketches, near_fold,
                         ::testing::Values(near_fold_case{"as_drawn", 0, 0.0, 0.0, 0.0},
                                           near_fold_case{"numeric", 1, 0.0, 0.0, 0.0},
                                           near_fold_case{"moved", 0, 1.0, 5.0, -3.0},
                                           near_fold_case{"moved_numeric", 1, -2.5, -40.0, 70.0}),
                         [](const ::testing::TestParamInfo<near_fold_case>& i) { return std::string(i.param.what); });

}  // namespace

// Statuses that must not depend on where a sketch lies: a well-defined strip
// of 5,000 points (each point at two distances to its two predecessors, the
// first two fixed) reads well defined at every point as drawn, translated by
// (1e4, -1e4) and turned by 1 rad about the origin, every distance solved.
// Nor on how long a chain is: the two solves of an evaluation (the perturbed
// one and the one reported), which the definedness test compares, place every
// point of a long strip and of a Henneberg sketch at the same place to the
// bit, and chains of 10,000 points read well defined to their far end.

#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

struct placement {
    const char* what;
    double turn, tx, ty;
};

class placement_independence : public ::testing::TestWithParam<placement> {};

TEST_P(placement_independence, a_long_strip_reads_well_defined_wherever_it_lies)
{
    const placement& p = GetParam();
    point_sketch f = triangulated_strip(5000, 1.5);
    f.move_rigidly(p.turn, p.tx, p.ty);
    sketch_builder s;
    std::vector<g_node*> g;
    std::vector<d_node*> d;
    s.add_point_sketch(f.drawn, f.links, g, d);
    s.evaluate();
    int not_well = 0, not_solved = 0, first = -1;
    double worst = 0.0;
    for (std::size_t i = 2; i < g.size(); ++i)
        if (s.status(g[i]) != G_WELL_DEFINED) {
            ++not_well;
            if (first < 0)
                first = static_cast<int>(i);
        }
    for (std::size_t k = 0; k < d.size(); ++k) {
        not_solved += s.status(d[k]) != D_SOLVED;
        const point& a = s.record<point>(f.links[k].a);
        const point& b = s.record<point>(f.links[k].b);
        worst = std::max(worst, std::fabs(std::hypot(a.x - b.x, a.y - b.y) - f.links[k].value));
    }
    EXPECT_EQ(not_well, 0) << "first at point " << first;
    EXPECT_EQ(not_solved, 0);
    EXPECT_LT(worst, 1e-7);
}

// Other constructions along a chain: a staircase of 2,000 steps, each point
// on the line before it at a distance from the point before, each line
// through its point and perpendicular to the line before (the first point and
// line fixed), drawn a little off: every point and line reads well defined
// as drawn, translated and turned.
TEST_P(placement_independence, a_long_staircase_of_lines_and_points_reads_well_defined)
{
    const placement& m = GetParam();
    const int n = 2000;
    const double side = 1.5;
    const double c = std::cos(m.turn), sn = std::sin(m.turn);
    auto place = [&](double x, double y) { return std::make_pair(c * x - sn * y + m.tx, sn * x + c * y + m.ty); };
    sketch_builder s;
    std::vector<g_node*> p, l;
    double x = 0.0, y = 0.0;
    for (int i = 0; i <= n; ++i) {
        const int horizontal = i % 2 == 0;
        const double off = i ? 0.005 * side * ((i * 7919) % 13 - 6) / 6.0 : 0.0;
        const auto at = place(x + off, y - off);
        const double ux = horizontal ? 1.0 : 0.01 * off, uy = horizontal ? 0.01 * off : 1.0;
        p.push_back(s.add_point(at.first, at.second));
        l.push_back(s.add_line(at.first, at.second, c * ux - sn * uy, sn * ux + c * uy));
        (horizontal ? x : y) += side;
    }
    s.fix(p[0]);
    s.fix(l[0]);
    s.constrain(ZEM_COINCIDENT, p[0], l[0]);
    std::vector<d_node*> d;
    for (int i = 1; i <= n; ++i) {
        s.constrain(ZEM_COINCIDENT, p[i], l[i - 1]);
        d.push_back(s.distance(p[i], p[i - 1], side));
        s.constrain(ZEM_COINCIDENT, p[i], l[i]);
        s.constrain(ZEM_PERPENDICULAR, l[i], l[i - 1]);
    }
    s.evaluate();
    int not_well = 0, first = -1;
    for (int i = 1; i <= n; ++i)
        for (g_node* g : {p[i], l[i]})
            if (s.status(g) != G_WELL_DEFINED) {
                ++not_well;
                if (first < 0)
                    first = i;
            }
    EXPECT_EQ(not_well, 0) << "first at step " << first;
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
        const point& a = s.record<point>(static_cast<std::size_t>(2 * i));
        const point& b = s.record<point>(static_cast<std::size_t>(2 * (i - 1)));
        worst = std::max(worst, std::fabs(std::hypot(a.x - b.x, a.y - b.y) - side));
        EXPECT_EQ(s.status(d[static_cast<std::size_t>(i - 1)]), D_SOLVED);
    }
    EXPECT_LT(worst, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(strips, placement_independence,
                         ::testing::Values(placement{"as_drawn", 0.0, 0.0, 0.0},
                                           placement{"translated", 0.0, 1e4, -1e4},
                                           placement{"turned", 1.0, 0.0, 0.0}),
                         [](const ::testing::TestParamInfo<placement>& info) { return std::string(info.param.what); });

// The benchmark's chains: a strip of side 0.1 and a type I Henneberg sketch
// scaled by 0.1 (inside the model size at 10,000 points).
struct chain {
    const char* what;
    int henneberg;
    int n;
    double turn, tx, ty;
};

point_sketch chain_sketch(const chain& c)
{
    point_sketch f = c.henneberg ? henneberg_sketch(c.n, 11, 0.0) : triangulated_strip(c.n, 0.1);
    if (c.henneberg)
        f.scale(0.1);
    f.move_rigidly(c.turn, c.tx, c.ty);
    return f;
}

void solve_chain(const chain& c, sketch_builder& s, std::vector<g_node*>& g)
{
    const point_sketch f = chain_sketch(c);
    std::vector<d_node*> d;
    s.add_point_sketch(f.drawn, f.links, g, d);
    s.evaluate();
}

class chain_definedness : public ::testing::TestWithParam<chain> {};

TEST_P(chain_definedness, both_solves_place_every_point_alike)
{
    const chain& c = GetParam();
    sketch_builder s;
    std::vector<g_node*> g;
    solve_chain(c, s, g);
    // Where each point's two node transforms put the application's point.
    int differing = 0, first = -1;
    for (std::size_t i = 2; i < g.size(); ++i) {
        frustum_geometry* geometry = g[i]->frustum();
        vector2 held, reported, perturbed;
        ASSERT_TRUE(geometry && geometry->held_point(held));
        reported = perturbed = held;
        geometry->first_transform.apply_to_point(reported);
        geometry->second_transform.apply_to_point(perturbed);
        if (reported.x != perturbed.x || reported.y != perturbed.y) {
            if (differing++ == 0)
                first = static_cast<int>(i);
        }
    }
    EXPECT_EQ(differing, 0) << "first at point " << first;
}

class long_chain : public ::testing::TestWithParam<chain> {};

TEST_P(long_chain, reads_well_defined_to_the_far_end)
{
    sketch_builder s;
    std::vector<g_node*> g;
    solve_chain(GetParam(), s, g);
    int not_well = 0, first = -1;
    for (std::size_t i = 2; i < g.size(); ++i)
        if (s.status(g[i]) != G_WELL_DEFINED && not_well++ == 0)
            first = static_cast<int>(i);
    EXPECT_EQ(not_well, 0) << "first at point " << first;
}

INSTANTIATE_TEST_SUITE_P(chains, chain_definedness,
                         ::testing::Values(chain{"strip", 0, 3000, 0.0, 0.0, 0.0},
                                           chain{"henneberg", 1, 3000, 0.0, 0.0, 0.0},
                                           chain{"strip_moved", 0, 3000, 1.0, 1e4, -1e4}),
                         [](const ::testing::TestParamInfo<chain>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(chains, long_chain,
                         ::testing::Values(chain{"strip", 0, 10000, 0.0, 0.0, 0.0},
                                           chain{"henneberg", 1, 10000, 0.0, 0.0, 0.0}),
                         [](const ::testing::TestParamInfo<chain>& info) { return std::string(info.param.what); });

}  // namespace

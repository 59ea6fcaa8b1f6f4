// Statuses that must not depend on where a sketch lies: a well-defined strip
// of 5,000 points (each point at two distances to its two predecessors, the
// first two fixed) reads well defined at every point as drawn, translated by
// (1e4, -1e4) and turned by 1 rad about the origin, every distance solved.

#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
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

INSTANTIATE_TEST_SUITE_P(strips, placement_independence,
                         ::testing::Values(placement{"as_drawn", 0.0, 0.0, 0.0},
                                           placement{"translated", 0.0, 1e4, -1e4},
                                           placement{"turned", 1.0, 0.0, 0.0}),
                         [](const ::testing::TestParamInfo<placement>& info) { return std::string(info.param.what); });

}  // namespace

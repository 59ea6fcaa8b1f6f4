// Application sets solved through SOLV: a set of two points is one rigid
// body held by distances from its members to fixed points; it moves as a
// whole (its members keep their distance), and its status and its members'
// follow how many freedoms the distances take.

#include "application_set_fixture.h"
#include "interface/dimension_system.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct held_case {
    const char* name;
    int distances;
    g_node_status status;  // of the set and of both members
};

class held_sets : public testing::TestWithParam<held_case> {};

// Three distances place the body where it must end; two leave it free to
// turn about A (and both members read under defined). Either way the
// members keep their distance and every distance holds.
TEST_P(held_sets, move_as_one_body)
{
    const held_case& c = GetParam();
    application_set a(c.distances, 0.0);
    a.s.evaluate();
    const xy p = a.at(0), q = a.at(1);
    EXPECT_NEAR(length(p, q), 4.0, 1e-8) << "the members keep their distance";
    const xy at_p = placed({0.0, 0.0}), at_q = placed({4.0, 0.0});
    const double values[3] = {length(a.fixed[0], at_p), length(a.fixed[1], at_q), length(a.fixed[2], at_p)};
    const xy ends[3] = {p, q, p};
    for (int i = 0; i < c.distances; ++i) {
        EXPECT_NEAR(length(a.fixed[i], ends[i]), values[i], 1e-8) << i;
        EXPECT_EQ(a.s.status(a.distances[i]), D_SOLVED) << i;
    }
    if (c.distances == 3) {
        EXPECT_NEAR(p.x, at_p.x, 1e-6);
        EXPECT_NEAR(p.y, at_p.y, 1e-6);
    }
    EXPECT_EQ(a.s.status(a.set), c.status);
    EXPECT_EQ(a.s.status(a.p), c.status);
    EXPECT_EQ(a.s.status(a.q), c.status);
    EXPECT_EQ(a.s.system->core()->state_record()->mark_word, 0u);
}

INSTANTIATE_TEST_SUITE_P(application_sets, held_sets,
                         testing::Values(held_case{"three_distances", 3, G_WELL_DEFINED},
                                         held_case{"two_distances", 2, G_UNDER_DEFINED}),
                         [](const testing::TestParamInfo<held_case>& i) { return i.param.name; });

// C's distance lengthened by 100: P stays within 4.3 of A, A is 6.8 from C,
// so no place of the body satisfies all three.
TEST(application_sets, an_unreachable_distance_is_not_solved)
{
    application_set a(3, 100.0);
    a.s.evaluate();
    for (g_node* g : {a.set, a.p, a.q})
        EXPECT_NE(a.s.status(g), G_WELL_DEFINED);
    int solved = 0;
    for (d_node* d : a.distances)
        solved += a.s.status(d) == D_SOLVED;
    EXPECT_LT(solved, 3) << "not every distance reads solved";
    EXPECT_NE(a.s.status(a.distances[2]), D_SOLVED);
    EXPECT_EQ(a.s.system->core()->state_record()->mark_word, 0u);
}

}  // namespace

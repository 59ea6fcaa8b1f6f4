// A free point coincident with two lines: placed where the lines cross, alike
// whether the lines are fixed apart or members of one fixed set; on a free
// set it goes there too and reads under defined.

#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct two_lines_case {
    const char* name;
    double ax, ay, aux, auy;  // first line: a point and a direction
    double bx, by, bux, buy;  // second line
    double x, y;              // where they cross
    double px, py;            // where the point starts
};

void PrintTo(const two_lines_case& c, std::ostream* os) { *os << c.name; }

struct point_on_two_lines {
    g_node* p = nullptr;
    d_node* on_low = nullptr;
    d_node* on_side = nullptr;
};

struct ending {
    int point_status = G_UNKNOWN;
    int low_status = D_UNKNOWN;
    int side_status = D_UNKNOWN;
    double x = 0.0, y = 0.0;
};

enum line_holding { fixed_apart = 0, fixed_set = 1, free_set = 2 };

// The two lines fixed apart, or members of one fixed or free set, the point
// added last and coincident with both; evaluated once.
ending evaluate_point_on(const two_lines_case& c, line_holding holding)
{
    const int in_set = holding != fixed_apart;
    sketch_builder s;
    g_node* set = in_set ? s.add_set() : nullptr;
    g_node* low = s.add_line(c.ax, c.ay, c.aux, c.auy);
    g_node* side = s.add_line(c.bx, c.by, c.bux, c.buy);
    if (set) {
        s.add_to_set(low, set);
        s.add_to_set(side, set);
        if (holding == fixed_set)
            s.fix(set);
    } else {
        s.fix(low);
        s.fix(side);
    }
    point_on_two_lines r;
    r.p = s.add_point(c.px, c.py);
    r.on_low = s.constrain(ZEM_COINCIDENT, r.p, low);
    r.on_side = s.constrain(ZEM_COINCIDENT, r.p, side);
    s.evaluate();
    ending out;
    out.point_status = s.status(r.p);
    out.low_status = s.status(r.on_low);
    out.side_status = s.status(r.on_side);
    const point& at = s.record<point>(in_set ? 3 : 2);
    out.x = at.x;
    out.y = at.y;
    // The lines stay where they were (a free set is not moved either).
    const line& a = s.record<line>(in_set ? 1 : 0);
    const line& b = s.record<line>(in_set ? 2 : 1);
    EXPECT_NEAR(a.x, c.ax, 1e-12);
    EXPECT_NEAR(a.y, c.ay, 1e-12);
    EXPECT_NEAR(b.x, c.bx, 1e-12);
    EXPECT_NEAR(b.y, c.by, 1e-12);
    return out;
}

// Where the lines cross with the given status, both coincidences solved.
void expect_at_the_crossing(const ending& e, const two_lines_case& c, int status = G_WELL_DEFINED)
{
    EXPECT_EQ(e.low_status, D_SOLVED);
    EXPECT_EQ(e.side_status, D_SOLVED);
    EXPECT_EQ(e.point_status, status);
    EXPECT_NEAR(e.x, c.x, 1e-9);
    EXPECT_NEAR(e.y, c.y, 1e-9);
}

class fixed_set_point : public ::testing::TestWithParam<two_lines_case> {};

TEST_P(fixed_set_point, a_free_point_on_two_fixed_lines_goes_where_they_cross)
{
    expect_at_the_crossing(evaluate_point_on(GetParam(), fixed_apart), GetParam());
}

// With the lines in one fixed set the point ends as it does with the lines
// fixed apart.
TEST_P(fixed_set_point, a_free_point_on_two_lines_of_a_fixed_set_ends_as_with_the_lines_fixed_apart)
{
    const two_lines_case& c = GetParam();
    const ending apart = evaluate_point_on(c, fixed_apart);
    const ending in_set = evaluate_point_on(c, fixed_set);
    expect_at_the_crossing(in_set, c);
    EXPECT_EQ(in_set.point_status, apart.point_status);
    EXPECT_EQ(in_set.low_status, apart.low_status);
    EXPECT_EQ(in_set.side_status, apart.side_status);
    EXPECT_NEAR(in_set.x, apart.x, 1e-9);
    EXPECT_NEAR(in_set.y, apart.y, 1e-9);
}

// A free set keeps its three freedoms: the point goes where its lines cross
// and reads under defined with them.
TEST_P(fixed_set_point, a_free_point_on_two_lines_of_a_free_set_goes_where_they_cross_under_defined)
{
    expect_at_the_crossing(evaluate_point_on(GetParam(), free_set), GetParam(), G_UNDER_DEFINED);
}

const two_lines_case line_pairs[] = {
    {"square", 0.0, 0.0, 1.0, 0.0, 2.0, 0.0, 0.0, 1.0, 2.0, 0.0, 1.5, 0.7},
    {"slanted", 0.0, 1.0, 1.0, 0.0, -1.0, 0.0, 1.0, 1.0, 0.0, 1.0, 3.0, -2.0},
    {"narrow", 0.0, 0.0, 1.0, 0.0, 4.0, 0.0, 1.0, 0.2, 4.0, 0.0, -3.0, 5.0},
};

INSTANTIATE_TEST_SUITE_P(line_pairs, fixed_set_point, ::testing::ValuesIn(line_pairs),
                         [](const ::testing::TestParamInfo<two_lines_case>& i) { return i.param.name; });

} // namespace

// A free point coincident with two lines: placed where the lines cross when
// they are fixed apart, and judged without reading the lines' rigid set as a
// circle when they are members of one fixed set.

#include "sketch_builder.h"

#include <gtest/gtest.h>

namespace {

struct point_on_two_lines {
    g_node* p = nullptr;
    d_node* on_low = nullptr;
    d_node* on_side = nullptr;
};

// Lines y = 0 and x = 2 (already added), the point added fourth at (1.5, 0.7).
point_on_two_lines constrain_point(sketch_builder& s, g_node* low, g_node* side)
{
    point_on_two_lines r;
    r.p = s.add_point(1.5, 0.7);
    r.on_low = s.constrain(ZEM_COINCIDENT, r.p, low);
    r.on_side = s.constrain(ZEM_COINCIDENT, r.p, side);
    return r;
}

TEST(fixed_set_point, a_free_point_on_two_fixed_lines_goes_where_they_cross)
{
    sketch_builder s;
    g_node* low = s.add_line(0.0, 0.0, 1.0, 0.0);
    g_node* side = s.add_line(2.0, 0.0, 0.0, 1.0);
    s.fix(low);
    s.fix(side);
    const point_on_two_lines r = constrain_point(s, low, side);
    s.evaluate();
    EXPECT_EQ(s.status(r.on_low), D_SOLVED);
    EXPECT_EQ(s.status(r.on_side), D_SOLVED);
    EXPECT_EQ(s.status(r.p), G_WELL_DEFINED);
    const point& at = s.record<point>(2);
    EXPECT_NEAR(at.x, 2.0, 1e-9);
    EXPECT_NEAR(at.y, 0.0, 1e-9);
}

// With the lines in one fixed set the evaluation ends with a definite status
// for the point, and a constraint reads D_SOLVED only where it holds.
TEST(fixed_set_point, a_free_point_on_two_lines_of_a_fixed_set_ends_with_statuses_that_hold)
{
    sketch_builder s;
    g_node* set = s.add_set();
    g_node* low = s.add_line(0.0, 0.0, 1.0, 0.0);
    g_node* side = s.add_line(2.0, 0.0, 0.0, 1.0);
    s.add_to_set(low, set);
    s.add_to_set(side, set);
    s.fix(set);
    const point_on_two_lines r = constrain_point(s, low, side);
    s.evaluate();
    const point& at = s.record<point>(3);
    EXPECT_NE(s.status(r.p), G_UNKNOWN);
    EXPECT_NE(s.status(r.on_low), D_UNKNOWN);
    EXPECT_NE(s.status(r.on_side), D_UNKNOWN);
    if (s.status(r.on_low) == D_SOLVED) {
        EXPECT_NEAR(at.y, 0.0, 1e-9);
    }
    if (s.status(r.on_side) == D_SOLVED) {
        EXPECT_NEAR(at.x, 2.0, 1e-9);
    }
    if (s.status(r.p) == G_WELL_DEFINED) {
        EXPECT_EQ(s.status(r.on_low), D_SOLVED);
        EXPECT_EQ(s.status(r.on_side), D_SOLVED);
    }
}

} // namespace

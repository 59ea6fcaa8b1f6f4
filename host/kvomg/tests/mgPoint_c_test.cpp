/*
 * Checks point differences, comparison and normalising on 3-4-5 triangles, so that the lengths
 * come out whole.
 */
#include "mgPoint_c.h"

#include <gtest/gtest.h>

TEST(mgPoint_c, accessors_difference_and_comparison)
{
    mgPoint_c a(1, 2, 3), b(4, 6, 3);
    mgVector_c d = b - a;
    EXPECT_EQ(d.x(), 3.0);
    EXPECT_EQ(d.y(), 4.0);
    EXPECT_EQ(d.z(), 0.0);
    EXPECT_EQ(d.length(), 5.0);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != mgPoint_c(1, 2, 3));
    mgPoint_c c = a + d;
    EXPECT_TRUE(c == b);
}

TEST(mgUnitVector_c, normalises_and_keeps_x_axis_for_zero)
{
    mgUnitVector_c u(mgVector_c(3, 4, 0));
    EXPECT_DOUBLE_EQ(u.x(), 0.6);
    EXPECT_DOUBLE_EQ(u.y(), 0.8);
    EXPECT_EQ(u.z(), 0.0);
    // A zero vector has no direction to scale, so the x axis stands in for it.
    mgUnitVector_c z(mgVector_c(0, 0, 0));
    EXPECT_EQ(z.x(), 1.0);
    EXPECT_EQ(z.y(), 0.0);
}

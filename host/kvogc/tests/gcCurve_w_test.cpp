/*
 * Checks segments, arcs, circles and cubics against points and end parameters worked out by hand,
 * and their first and second derivatives against numerical differences.
 */
#include "gcCurve_w.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double two_pi = 6.283185307179586;

// Central differences of the point and of the first derivative.
void expect_derivatives_match(const gcCurve_w& c, double t)
{
    const double h = 1e-5;
    mgPoint_c a, b;
    c.getParamPnt(t - h, a);
    c.getParamPnt(t + h, b);
    mgVector_c d1, d2, d1a, d1b;
    c.getParamDerivs(t, &d1, &d2);
    EXPECT_NEAR(d1.x(), (b.x() - a.x()) / (2 * h), 1e-6);
    EXPECT_NEAR(d1.y(), (b.y() - a.y()) / (2 * h), 1e-6);
    c.getParamDerivs(t - h, &d1a, nullptr);
    c.getParamDerivs(t + h, &d1b, nullptr);
    EXPECT_NEAR(d2.x(), (d1b.x() - d1a.x()) / (2 * h), 1e-5);
    EXPECT_NEAR(d2.y(), (d1b.y() - d1a.y()) / (2 * h), 1e-5);
}

TEST(gcCurve_w, segment)
{
    gcSegment_w s(mgPoint_c(1, 1, 0), mgPoint_c(3, 5, 0));
    mgPoint_c p;
    s.getParamPnt(0.5, p);
    EXPECT_EQ(p.x(), 2.0);
    EXPECT_EQ(p.y(), 3.0);
    mgPoint_c a, b;
    s.getEndPts(a, b);
    EXPECT_TRUE(a == mgPoint_c(1, 1, 0));
    EXPECT_TRUE(b == mgPoint_c(3, 5, 0));
    expect_derivatives_match(s, 0.3);
}

TEST(gcCurve_w, arc_and_closed_circle)
{
    gcArc_w arc(mgPoint_c(1, 2, 0), 2.0, 0.0, 1.5);
    expect_derivatives_match(arc, 0.7);
    mgPoint_c p;
    arc.getParamPnt(0.0, p);
    // At angle 0 the point is the centre's x plus the radius: 1 + 2 = 3.
    EXPECT_EQ(p.x(), 3.0);
    gcCircle_w circle(mgPoint_c(0, 0, 0), 1.0);
    mgPoint_c a, b;
    circle.getEndPts(a, b);
    EXPECT_FALSE(a != b);  // closed: exactly the same point
    double t0, t1;
    circle.getEndParams(t0, t1);
    EXPECT_EQ(t1, two_pi);
    expect_derivatives_match(circle, 1.0);
}

TEST(gcCurve_w, cubic)
{
    // Coefficients go by rising power: at t = 2, x = t + t^3 = 10 and y = 1 - 2t^2 + 0.5t^3 = -3.
    const double cx[4] = {0, 1, 0, 1}, cy[4] = {1, 0, -2, 0.5};
    gcCubic_w c(cx, cy, -1.0, 2.0);
    mgPoint_c p;
    c.getParamPnt(2.0, p);
    EXPECT_EQ(p.x(), 10.0);
    EXPECT_EQ(p.y(), 1 - 8 + 4.0);
    expect_derivatives_match(c, 0.4);
    double t0, t1;
    c.getEndParams(t0, t1);
    EXPECT_EQ(t0, -1.0);
    EXPECT_EQ(t1, 2.0);
}

}  // namespace

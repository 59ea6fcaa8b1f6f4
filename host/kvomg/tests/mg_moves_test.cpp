// The moves the assembly wrapper makes: points, lines, planes and cylinders
// carried by a rigid transform, and transforms composed in the order "this
// motion, then the argument".

#include "mgCylinder_c.h"
#include "mgPlane_c.h"
#include "mgXform_c.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double tol = 1e-12;

void expect_near(double x, double y, double z, double ex, double ey, double ez)
{
    EXPECT_NEAR(x, ex, tol);
    EXPECT_NEAR(y, ey, tol);
    EXPECT_NEAR(z, ez, tol);
}

// A quarter turn about z, then a shift by (1, 2, 3): R p + t with R taking x to y.
mgXform_c quarter_turn_and_shift()
{
    const mgMatrix_c r(mgUnitVector_c(0, 1, 0), mgUnitVector_c(-1, 0, 0), mgUnitVector_c(0, 0, 1));
    return mg_RestoreXform(r, mgVector_c(1, 2, 3), 1.0);
}

TEST(MgMoves, ARestoredTransformMapsPToRPPlusT)
{
    mgPoint_c p(2, 0, 5);
    p *= quarter_turn_and_shift();
    expect_near(p.x(), p.y(), p.z(), 1, 4, 8);
    p += mgVector_c(-1, -4, -8);
    expect_near(p.x(), p.y(), p.z(), 0, 0, 0);
    // The translation form and the origin form agree.
    const mgMatrix_c r(mgUnitVector_c(0, 0, 1), mgUnitVector_c(0, 1, 0), mgUnitVector_c(-1, 0, 0));
    const mgPoint_c a = mg_RestoreXform(r, mgVector_c(4, 5, 6), 1.0).apply(mgPoint_c(1, 2, 3));
    const mgPoint_c b = mg_RestoreXform(r, mgPoint_c(4, 5, 6), 1.0).apply(mgPoint_c(1, 2, 3));
    EXPECT_EQ(a, b);
}

TEST(MgMoves, ComposingAppliesThisMotionFirstThenTheArgument)
{
    const mgXform_c m1 = quarter_turn_and_shift();
    const mgXform_c m2 = mg_TranslateXform(mgVector_c(10, 0, 0)) * mg_RotateXform(0.5, mgVector_c(1, 0, 0));
    mgXform_c x;
    x *= m1;
    x *= m2;
    const mgPoint_c p(3, -1, 2);
    const mgPoint_c expected = m2.apply(m1.apply(p));
    const mgPoint_c got = x.apply(p);
    expect_near(got.x(), got.y(), got.z(), expected.x(), expected.y(), expected.z());
    // Not the other order.
    const mgPoint_c other = m1.apply(m2.apply(p));
    EXPECT_GT(got.distance(other), 1.0);
}

TEST(MgMoves, LinesPlanesAndCylindersMoveTheirRootAndTurnTheirDirection)
{
    const mgXform_c x = quarter_turn_and_shift();
    mgLine_c line(mgPoint_c(1, 0, 0), mgVector_c(1, 0, 0));
    line *= x;
    expect_near(line.rootPoint().x(), line.rootPoint().y(), line.rootPoint().z(), 1, 3, 3);
    expect_near(line.direction().x(), line.direction().y(), line.direction().z(), 0, 1, 0);
    line.setRootPoint(mgPoint_c(7, 8, 9));
    EXPECT_EQ(line.getPoint(), mgPoint_c(7, 8, 9));

    mgPlane_c plane(mgPoint_c(0, 0, 1), mgVector_c(0, 1, 0));
    plane *= x;
    expect_near(plane.rootPoint().x(), plane.rootPoint().y(), plane.rootPoint().z(), 1, 2, 4);
    expect_near(plane.normal().x(), plane.normal().y(), plane.normal().z(), -1, 0, 0);
    plane.setRootPoint(mgPoint_c(0, 0, 0));
    EXPECT_EQ(plane.getPoint(), mgPoint_c(0, 0, 0));

    mgCylinder_c cylinder(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0), 2.5);
    cylinder *= x;
    expect_near(cylinder.rootPoint().x(), cylinder.rootPoint().y(), cylinder.rootPoint().z(), 1, 2, 3);
    expect_near(cylinder.axis().x(), cylinder.axis().y(), cylinder.axis().z(), 0, 1, 0);
    EXPECT_EQ(cylinder.radius(), 2.5);
    cylinder.setRootPoint(mgPoint_c(1, 1, 1));
    EXPECT_EQ(cylinder.rootPoint(), mgPoint_c(1, 1, 1));
}

}  // namespace

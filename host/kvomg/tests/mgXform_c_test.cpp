/*
 * Checks transforms, angles, lines, planes and direction tests against results worked out by hand.
 * The two `expect_near` overloads compare coordinates within `tol`; yes-or-no answers are asserted
 * directly. The angle cases run one body over a table and feed the measured angle back into
 * `mg_RotateXform`, so both functions must agree on the sense of rotation. Several axes and
 * normals have lengths other than 1, to show that only their direction counts.
 */
#include "mgPlane_c.h"
#include "mgXform_c.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double tol = 1e-12;

void expect_near(const mgPoint_c& a, const mgPoint_c& b)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

void expect_near(const mgVector_c& a, const mgVector_c& b)
{
    expect_near(mgPoint_c(a.x(), a.y(), a.z()), mgPoint_c(b.x(), b.y(), b.z()));
}

struct angle_case {
    mgVector_c u, v, axis;
    double angle;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of `angle_case`.
void PrintTo(const angle_case& c, std::ostream* os)
{
    *os << "about (" << c.axis.x() << "," << c.axis.y() << "," << c.axis.z() << ") -> " << c.angle;
}

class AngleBetween : public ::testing::TestWithParam<angle_case> {};

// The right-hand rule: x turns onto y by a quarter turn about +z, by three
// quarters about -z; components along the axis do not count.
TEST_P(AngleBetween, IsTheRightHandTurnFromUOntoVInZeroToTwoPi)
{
    const angle_case& c = GetParam();
    double a = mg_AngleBetween(c.u, c.v, c.axis);
    EXPECT_NEAR(a, c.angle, tol);
    EXPECT_GE(a, 0.0);
    // The bound is strict: a full turn has to be answered as 0, not as two pi.
    EXPECT_LT(a, 2 * mg_Pi);
    // Turning u by that angle about the axis lays it along v's projection.
    if (c.angle > 0.0) {
        // Taking out the part along the unit axis k leaves the projections to compare: about
        // (0,0,2), u = (1,0,5) becomes (1,0,0) and v = (0,3,-7) becomes (0,3,0). Zero-angle cases
        // are left out because in the last one u lies along the axis and its projection has no
        // direction.
        mgVector_c k = mgUnitVector_c(c.axis).vector();
        mgVector_c turned = mg_RotateXform(a, c.axis).apply(c.u - k * c.u.dot(k));
        mgVector_c pv = c.v - k * c.v.dot(k);
        EXPECT_TRUE(turned.isSameDirection(pv, 1e-9));
    }
}

// Angles run counter-clockwise seen from the axis tip: (1,1,0) stands at 45 degrees and (1,-1,0)
// at 315, so the turn about +z is 270 degrees, three quarters.
INSTANTIATE_TEST_SUITE_P(
    Cases, AngleBetween,
    ::testing::Values(angle_case{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, mg_Pi / 2},
                      angle_case{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 3 * mg_Pi / 2},
                      angle_case{{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, mg_Pi},
                      angle_case{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}, 0.0},
                      angle_case{{1, 0, 5}, {0, 3, -7}, {0, 0, 2}, mg_Pi / 2},
                      angle_case{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, mg_Pi / 2},
                      angle_case{{1, 1, 0}, {1, -1, 0}, {0, 0, 1}, 3 * mg_Pi / 2},
                      angle_case{{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 0.0}));

TEST(PointAngleXform, TakesTheFromPointToTheToPointAndTurnsDirectionsAboutTheAxis)
{
    const mgPoint_c A(1, 2, 3), P(-4, 0.5, 7);
    const mgVector_c d(0, 0, 2);
    const double theta = mg_Pi / 3;
    mgXform_c X = mg_PointAngleXform(A, P, theta, d);
    expect_near(X.apply(A), P);
    expect_near(X.apply(mgVector_c(1, 0, 0)), mgVector_c(std::cos(theta), std::sin(theta), 0));
    expect_near(X.apply(mgVector_c(0, 0, 1)), mgVector_c(0, 0, 1));
    // A point one unit from A along x lands one unit from P, turned.
    expect_near(X.apply(A + mgVector_c(1, 0, 0)), P + mgVector_c(std::cos(theta), std::sin(theta), 0));
    // The inverse undoes it, and composition applies the right factor first.
    expect_near(X.inverse().apply(X.apply(mgPoint_c(9, -2, 4))), mgPoint_c(9, -2, 4));
    mgXform_c T = mg_TranslateXform(mgVector_c(1, 1, 1));
    // X takes A to P and T then adds (1,1,1); in the next line T shifts A before X turns it, which
    // gives a different point.
    expect_near((T * X).apply(A), P + mgVector_c(1, 1, 1));
    expect_near((X * T).apply(A), X.apply(A + mgVector_c(1, 1, 1)));
    EXPECT_TRUE((X.inverse() * X).isIdentity(1e-12));
}

TEST(RotateXform, TurnsByTheRightHandRuleAboutTheOriginOrAPoint)
{
    expect_near(mg_RotateXform(mg_Pi / 2, mgVector_c(0, 0, 5)).apply(mgPoint_c(1, 0, 0)), mgPoint_c(0, 1, 0));
    expect_near(mg_RotateXform(mg_Pi / 2, mgVector_c(1, 0, 0)).apply(mgPoint_c(0, 1, 0)), mgPoint_c(0, 0, 1));
    mgXform_c R = mg_RotateAtPoint(mgPoint_c(1, 1, 0), mg_Pi, mgVector_c(0, 0, 1));
    expect_near(R.apply(mgPoint_c(1, 1, 0)), mgPoint_c(1, 1, 0));
    // Seen from the centre (1,1,0) the point is at (1,0,3); half a turn makes that (-1,0,3), hence
    // (0,1,3).
    expect_near(R.apply(mgPoint_c(2, 1, 3)), mgPoint_c(0, 1, 3));
    // A determinant of 1 means that the turn neither scales nor mirrors.
    EXPECT_NEAR(R.matrix().determinant(), 1.0, tol);
}

TEST(RestoreXform, ScalesTheMatrixAndPlacesTheOrigin)
{
    // The three vectors are the images of the x, y and z axes. So (1,0,0) goes to (0,1,0), doubled
    // to (0,2,0), and with the origin (5,5,5) added to (5,7,5). A direction gets the scale but not
    // the origin.
    mgMatrix_c m(mgVector_c(0, 1, 0), mgVector_c(-1, 0, 0), mgVector_c(0, 0, 1));
    mgXform_c X = mg_RestoreXform(m, mgPoint_c(5, 5, 5), 2.0);
    expect_near(X.apply(mgPoint_c(1, 0, 0)), mgPoint_c(5, 7, 5));
    expect_near(X.apply(mgVector_c(0, 1, 0)), mgVector_c(-2, 0, 0));
    mgMatrix_c inv;
    // The second vector is twice the first, so the matrix is singular and `inverse` has to answer
    // false.
    EXPECT_FALSE(mgMatrix_c(mgVector_c(1, 0, 0), mgVector_c(2, 0, 0), mgVector_c(0, 0, 1)).inverse(inv));
    // A transform that cannot be inverted answers the identity, with its translation dropped too.
    EXPECT_TRUE(mgXform_c(m * 0.0, mgVector_c(1, 2, 3)).inverse().isIdentity());
}

TEST(LineAndPlane, FeetDistancesAndPointTests)
{
    mgLine_c line(mgPoint_c(1, 1, 0), mgVector_c(2, 0, 0));
    expect_near(line.pointPerp(mgPoint_c(7, 4, -4)), mgPoint_c(7, 1, 0));
    // The foot is (7,1,0), so the offset is (0,3,-4), of length 5.
    EXPECT_NEAR(line.distance(mgPoint_c(7, 4, -4)), 5.0, tol);
    EXPECT_TRUE(line.isPointOn(mgPoint_c(-3, 1, 0)));
    EXPECT_FALSE(line.isPointOn(mgPoint_c(-3, 1, 1e-6)));
    EXPECT_TRUE(line.isPointOn(mgPoint_c(-3, 1, 1e-6), 1e-5));

    mgPlane_c plane(mgPoint_c(0, 0, 2), mgVector_c(0, 0, -3));
    expect_near(plane.pointPerp(mgPoint_c(4, 5, 9)), mgPoint_c(4, 5, 2));
    // The distance is signed along the unit normal (0,0,-1): the point is 7 above the plane,
    // against the normal, hence -7.
    EXPECT_NEAR(plane.distance(mgPoint_c(4, 5, 9)), -7.0, tol);
    EXPECT_TRUE(plane.isPointOn(mgPoint_c(100, -3, 2)));
    EXPECT_FALSE(plane.isPointOn(mgPoint_c(0, 0, 2.001)));
    // Neither the root point nor the sign of the normal matters, as long as both describe the same
    // set of points.
    EXPECT_TRUE(plane.isEquivalent(mgPlane_c(mgPoint_c(8, 8, 2), mgVector_c(0, 0, 1))));
    EXPECT_FALSE(plane.isEquivalent(mgPlane_c(mgPoint_c(8, 8, 3), mgVector_c(0, 0, 1))));
    EXPECT_FALSE(plane.isEquivalent(mgPlane_c(mgPoint_c(0, 0, 2), mgVector_c(0, 1, 1))));
}

TEST(VectorTests, ParallelSameOppositeAndNull)
{
    mgVector_c x(1, 0, 0);
    EXPECT_TRUE(x.isParallelTo(mgVector_c(-3, 0, 0)));
    EXPECT_TRUE(x.isSameDirection(mgVector_c(3, 0, 0)));
    EXPECT_FALSE(x.isSameDirection(mgVector_c(-3, 0, 0)));
    EXPECT_TRUE(x.isOppositeDirection(mgVector_c(-3, 0, 0)));
    EXPECT_FALSE(x.isParallelTo(mgVector_c(1, 1e-6, 0)));
    EXPECT_TRUE(x.isParallelTo(mgVector_c(1, 1e-6, 0), 1e-5));
    EXPECT_FALSE(x.isParallelTo(mgVector_c()));
    EXPECT_TRUE(x.isPerpendicularTo(mgVector_c(0, 0, 4)));
    EXPECT_TRUE(mgVector_c(1e-9, 0, 0).isNull());
    expect_near(x.cross(mgVector_c(0, 1, 0)), mgVector_c(0, 0, 1));
    // The length is normalised away on construction, so negating gives -1 in z, not -2.
    mgUnitVector_c u(0, 0, 2);
    mgVector_c back = -u;
    expect_near(back, mgVector_c(0, 0, -1));
}
}  // namespace

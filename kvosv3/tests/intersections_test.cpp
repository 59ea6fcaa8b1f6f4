// Intersections of planes, lines and circles, checked with independent
// formulas (parameters along lines, plane coordinates, the circle-circle
// chord) and with Eigen's Hyperplane.

#include "geometry_reference.h"

#include "placement/carriers3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace geometry_reference;

// Feeds random and hand-worked planes, lines, circles and a sphere to the intersection methods and
// compares the results with values found another way. A result has two parts, a return code and
// geometry written to an argument. For circles and the sphere that argument is also input: its old
// value picks among several solutions, so the tests set it before such calls. Borderline cases use
// half the context's tolerance to stay just inside it. On failure some methods leave the argument
// alone and others still write a point, and the tests pin down both.
class Intersections3 : public kit_test {
protected:
    double lin() const { return current_context3().res_linear; }
};

TEST_F(Intersections3, PlaneAndLine)
{
    for (int i = 0; i < 200; ++i) {
        const plane3 p(random_vector(), random_direction());
        const line3 l(random_vector(), random_direction());
        vector3 x;
        ASSERT_EQ(p.intersect_line(x, l), 0);
        // Solves (l.point + t * l.direction - p.point) . n = 0 for t, with n the plane's normal. A
        // line almost parallel to the plane makes the divisor small and t large, so the tolerance
        // below grows with |t|.
        const double t = dot(p.point - l.point, p.direction) / dot(l.direction, p.direction);
        EXPECT_NEAR(distance(x, l.point + t * l.direction), 0.0, 1e-9 * (1 + std::fabs(t)));
        EXPECT_NEAR(p.distance_to_point(x), 0.0, 1e-9);
    }
    const plane3 p(vector3(0, 0, 1), unit_vector3(0, 0, 1));
    vector3 untouched(7, 7, 7);
    // A parallel line half a tolerance above the plane counts as lying in it and answers 1; the
    // next one, 0.5 above, answers -1. Neither has a single meeting point, so the vector must keep
    // its 7s.
    EXPECT_EQ(p.intersect_line(untouched, line3(vector3(0, 0, 1 + 0.5 * lin()), unit_vector3(1, 0, 0))), 1);
    EXPECT_EQ(p.intersect_line(untouched, line3(vector3(0, 0, 1.5), unit_vector3(0, 1, 0))), -1);
    EXPECT_EQ(untouched.x, 7.0);
}

TEST_F(Intersections3, PlaneAndLineAgreeWithEigen)
{
    KVO_REQUIRE_EIGEN();
#ifdef KVO_HAVE_EIGEN
    for (int i = 0; i < 100; ++i) {
        const plane3 p(random_vector(), random_direction());
        const line3 l(random_vector(), random_direction());
        vector3 x;
        p.intersect_line(x, l);
        // Eigen takes the normal first and the point second, the reverse of plane3.
        const Eigen::Hyperplane<double, 3> ep(eigen(p.direction), eigen(p.point));
        const Eigen::ParametrizedLine<double, 3> el(eigen(l.point), eigen(l.direction));
        EXPECT_NEAR(distance(x, ours(el.intersectionPoint(ep))), 0.0, 1e-8);
    }
#endif
}

TEST_F(Intersections3, TwoPlanes)
{
    for (int i = 0; i < 200; ++i) {
        const plane3 p(random_vector(), random_direction()), q(random_vector(), random_direction());
        line3 l;
        // The word is set beforehand to show that the call fills in the direction without
        // overwriting the class_word stored with it.
        l.direction.class_word = 4;
        ASSERT_EQ(p.intersect_plane(l, q), 1);
        EXPECT_EQ(l.direction.class_word, 4);
        // The base point and sense of the resulting line are left open, so points along it are
        // tested against both planes; two different ones would already fix the line.
        for (double t : {0.0, 3.0, -11.0}) {
            const vector3 on = l.point + t * l.direction;
            EXPECT_NEAR(p.distance_to_point(on), 0.0, 1e-8);
            EXPECT_NEAR(q.distance_to_point(on), 0.0, 1e-8);
        }
    }
    const plane3 p(vector3(0, 0, 1), unit_vector3(0, 0, 1));
    line3 untouched(vector3(5, 5, 5), unit_vector3(1, 0, 0));
    // Tilting the normal by half the angular tolerance, with the point half a linear tolerance
    // off, must still count as the same plane and answer 2. The opposite normal three units away
    // is parallel but apart and answers -1.
    const double a = 0.5 * current_context3().res_angular;
    EXPECT_EQ(p.intersect_plane(untouched, plane3(vector3(3, 4, 1 + 0.5 * lin()), unit_vector3(std::sin(a), 0, std::cos(a)))), 2);
    EXPECT_EQ(p.intersect_plane(untouched, plane3(vector3(3, 4, -2), unit_vector3(0, 0, -1))), -1);
    EXPECT_EQ(untouched.point.x, 5.0);
}

TEST_F(Intersections3, TwoPlanesAgreeWithEigen)
{
    KVO_REQUIRE_EIGEN();
#ifdef KVO_HAVE_EIGEN
    for (int i = 0; i < 100; ++i) {
        const plane3 p(random_vector(), random_direction()), q(random_vector(), random_direction());
        line3 l;
        p.intersect_plane(l, q);
        const Eigen::Hyperplane<double, 3> ep(eigen(p.direction), eigen(p.point));
        const Eigen::Hyperplane<double, 3> eq(eigen(q.direction), eigen(q.point));
        for (double t : {0.0, 5.0}) {
            const Eigen::Vector3d on = eigen(l.point + t * l.direction);
            EXPECT_NEAR(ep.absDistance(on), 0.0, 1e-8);
            EXPECT_NEAR(eq.absDistance(on), 0.0, 1e-8);
        }
    }
#endif
}

TEST_F(Intersections3, TwoLines)
{
    for (int i = 0; i < 100; ++i) {
        const vector3 meet = random_vector();
        const unit_vector3 d = random_direction(), e = random_direction();
        // Both lines are built through meet, with base points slid up to 3 along them, so the true
        // answer is known without solving anything.
        const line3 a(meet + uniform(-3, 3) * d, d), b(meet + uniform(-3, 3) * e, e);
        vector3 x;
        ASSERT_EQ(a.intersect_line(x, b), 0);
        EXPECT_NEAR(distance(x, meet), 0.0, 1e-8);
        // Shifting the second line along the common normal opens a gap of 0.1 times the sine of
        // the angle between the lines, so they no longer meet.
        const line3 skew(b.point + 0.1 * cross(d, e), e);
        EXPECT_EQ(a.intersect_line(x, skew), -1);
    }
    const line3 a(vector3(0, 0, 0), unit_vector3(1, 0, 0));
    vector3 x;
    // The same line with opposite sense answers 1, and the point returned is midway between the
    // two base points: (0 + 4) / 2 = 2.
    EXPECT_EQ(a.intersect_line(x, line3(vector3(4, 0, 0), unit_vector3(-1, 0, 0))), 1);
    EXPECT_NEAR(distance(x, vector3(2, 0, 0)), 0.0, 1e-15);
    EXPECT_EQ(a.intersect_line(x, line3(vector3(4, 1, 0), unit_vector3(1, 0, 0))), -1);
}

TEST_F(Intersections3, MovingAPlaneToAnOffsetFromAPoint)
{
    for (int i = 0; i < 50; ++i) {
        plane3 p(random_vector(), random_direction());
        const vector3 old_point = p.point, v = random_vector();
        const double a = uniform(-4, 4);
        p.move_to_offset_from(v, a);
        // The offset is signed: a positive a leaves v on the side the plane's normal points to.
        EXPECT_NEAR(dot(v - p.point, p.direction), a, 1e-12);
        // The point moves only along the normal.
        EXPECT_NEAR(length(cross(p.point - old_point, p.direction)), 0.0, 1e-12);
    }
}

TEST_F(Intersections3, CircleAndCoplanarLine)
{
    const circle3 c(vector3(1, 1, 0), unit_vector3(0, 0, 1), 5.0);
    const line3 l(vector3(-10, 4, 0), unit_vector3(1, 0, 0));  // 3 from the centre
    // Half the chord is sqrt(25 - 9) = 4, so the line cuts the circle at x = 1 + 4 = 5 and x = 1 -
    // 4 = -3. Starting from 10 gives the first, from -10 the second.
    vector3 x(10, 4, 0);
    EXPECT_EQ(c.intersect_coplanar_line(x, l), 0);
    EXPECT_NEAR(distance(x, vector3(5, 4, 0)), 0.0, 1e-14);
    x.set(-10, 4, 0);
    EXPECT_EQ(c.intersect_coplanar_line(x, l), 0);
    EXPECT_NEAR(distance(x, vector3(-3, 4, 0)), 0.0, 1e-14);
    vector3 x1, x2;
    // The two-point form needs no starting point. It answers 1 for two distinct points, the one
    // further along the line's direction first, and 0 when they fall together.
    EXPECT_EQ(c.intersect_coplanar_line2(x1, x2, l), 1);
    EXPECT_NEAR(distance(x1, vector3(5, 4, 0)), 0.0, 1e-14);
    EXPECT_NEAR(distance(x2, vector3(-3, 4, 0)), 0.0, 1e-14);
    // The line passes half a tolerance outside the circle and still counts as touching; the point
    // expected is the foot of the centre on the line.
    const line3 tangent(vector3(0, 6 + 0.5 * lin(), 0), unit_vector3(1, 0, 0));
    EXPECT_EQ(c.intersect_coplanar_line(x, tangent), 0);
    EXPECT_NEAR(distance(x, vector3(1, 6 + 0.5 * lin(), 0)), 0.0, 1e-14);
    EXPECT_EQ(c.intersect_coplanar_line2(x1, x2, tangent), 0);
    EXPECT_EQ(x1.x, x2.x);
    const line3 miss(vector3(0, 8, 0), unit_vector3(1, 0, 0));
    // Unlike a plane and a parallel line, a miss here still writes x.
    EXPECT_EQ(c.intersect_coplanar_line(x, miss), -1);
    EXPECT_NEAR(distance(x, vector3(1, 6, 0)), 0.0, 1e-14);  // the circle point nearest the line
    EXPECT_EQ(c.intersect_coplanar_line2(x1, x2, miss), -1);
}

TEST_F(Intersections3, CircleAndLinePlaneOrCircleInSpace)
{
    const circle3 c(vector3(0, 0, 0), unit_vector3(0, 0, 1), 2.0);
    vector3 x;
    EXPECT_EQ(c.intersect_line(x, line3(vector3(2, 0, -3), unit_vector3(0, 0, 1))), 0);
    EXPECT_NEAR(distance(x, vector3(2, 0, 0)), 0.0, 1e-15);
    // The line meets the circle's plane at distance 1 from the centre, inside the radius of 2, so
    // it misses the circle itself.
    EXPECT_EQ(c.intersect_line(x, line3(vector3(1, 0, -3), unit_vector3(0, 0, 1))), -1);
    EXPECT_NEAR(distance(x, vector3(1, 0, 0)), 0.0, 1e-15);  // the plane point stays
    EXPECT_EQ(c.intersect_line(x, line3(vector3(0, 0, 3), unit_vector3(1, 0, 0))), -1);
    x.set(-9, 0, 0);
    EXPECT_EQ(c.intersect_line(x, line3(vector3(0, 0, 0), unit_vector3(1, 0, 0))), 0);  // in the plane
    EXPECT_NEAR(distance(x, vector3(-2, 0, 0)), 0.0, 1e-15);
    // The plane x = 1 cuts the circle at (1, +-sqrt 3, 0); the side of x decides.
    const plane3 q(vector3(1, 0, 0), unit_vector3(1, 0, 0));
    x.set(0, -5, 0);
    EXPECT_EQ(c.intersect_plane(x, q), 0);
    EXPECT_NEAR(distance(x, vector3(1, -std::sqrt(3.0), 0)), 0.0, 1e-14);
    vector3 x1, x2;
    EXPECT_EQ(c.intersect_plane2(x1, x2, q), 1);
    // The order of the two points is left open; only their size and opposite signs are checked.
    EXPECT_NEAR(std::fabs(x1.y), std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(x1.y, -x2.y, 1e-14);
    // The opposite normal describes the same plane, so the whole circle lies in it and the answer
    // is 2; one unit higher the planes are parallel and nothing meets.
    EXPECT_EQ(c.intersect_plane(x, plane3(vector3(0, 0, 0), unit_vector3(0, 0, -1))), 2);
    EXPECT_EQ(c.intersect_plane(x, plane3(vector3(0, 0, 1), unit_vector3(0, 0, 1))), -1);
    // A circle in the plane y = 0 through (2, 0, 0) and (-2, 0, 0).
    const circle3 b(vector3(0, 0, 1), unit_vector3(0, 1, 0), std::sqrt(5.0));
    x.set(3, 0, 0);
    EXPECT_EQ(c.intersect_circle(x, b), 0);
    EXPECT_NEAR(distance(x, vector3(2, 0, 0)), 0.0, 1e-14);
    // With radius 1 this circle only touches the plane z = 0, at the origin, which is 2 away from
    // the first circle.
    const circle3 far(vector3(0, 0, 1), unit_vector3(0, 1, 0), 1.0);
    EXPECT_EQ(c.intersect_circle(x, far), -1);
    // Coplanar: through the coplanar circle intersection.
    x.set(1, 5, 0);
    EXPECT_EQ(c.intersect_circle(x, circle3(vector3(2, 0, 0), unit_vector3(0, 0, 1), 2.0)), 0);
    EXPECT_NEAR(distance(x, vector3(1, std::sqrt(3.0), 0)), 0.0, 1e-14);
}

// One pair of circles in the plane z = 0, with radii r1 and r2 and centres dist apart. The answer
// is 0 when they meet or touch, 1 when they are the same circle and -1 otherwise.
struct coplanar_case {
    double r1, r2, dist;
    int answer;
};

TEST_F(Intersections3, CoplanarCircles)
{
    const unit_vector3 n(0, 0, 1);
    const coplanar_case cases[] = {
        {3, 4, 5, 0},     // the 3-4-5 triangle
        {3, 4, 7, 0},     // touching outside
        {3, 4, 1, 0},     // touching inside
        {3, 4, 7.5, -1},  // apart
        {1, 4, 2, -1},    // nested
        {2, 2, 0, 1},     // the same circle
        {2, 3, 0, -1},    // concentric
    };
    // Circles meet when |r1 - r2| <= dist <= r1 + r2. For radii 3 and 4 that is 1 to 7, so 7.5 is
    // apart; for 1 and 4 the lower limit is 3, so 2 is nested.
    for (const coplanar_case& c : cases) {
        const circle3 a(vector3(0, 0, 0), n, c.r1), b(vector3(c.dist, 0, 0), n, c.r2);
        vector3 x(0, 1, 0);
        EXPECT_EQ(a.intersect_coplanar_circle(x, b, nullptr), c.answer) << c.r1 << " " << c.r2 << " " << c.dist;
        if (c.answer == 0 && c.dist > 0) {
            EXPECT_NEAR(distance(x, a.point), c.r1, 1e-12);
            EXPECT_NEAR(distance(x, b.point), c.r2, 1e-12);
            // A point already on both circles must be returned unchanged when it is fed back in.
            const vector3 again_in = x;
            vector3 again = x;
            EXPECT_EQ(a.intersect_coplanar_circle(again, b, nullptr), 0);
            EXPECT_NEAR(distance(again, again_in), 0.0, 1e-14);
        }
    }
    const circle3 a(vector3(0, 0, 0), n, 3), b(vector3(5, 0, 0), n, 4);
    vector3 x(0, 1, 0);
    a.intersect_coplanar_circle(x, b, nullptr);
    // Along the line of centres the point is at (9 + 25 - 16) / 10 = 1.8, and its height is sqrt(9
    // - 3.24) = 2.4.
    EXPECT_NEAR(distance(x, vector3(1.8, 2.4, 0)), 0.0, 1e-14);  // the side of the old point
    x.set(0, -1, 0);
    a.intersect_coplanar_circle(x, b, nullptr);
    EXPECT_NEAR(distance(x, vector3(1.8, -2.4, 0)), 0.0, 1e-14);
    // A choice flag overrides the side: v = n x (c - b) = -5 y, so no flag
    // change keeps k > 0 (x on -y), a non-zero flag the mirror.
    const int zero = 0, one = 1;
    x.set(0, 1, 0);
    a.intersect_coplanar_circle(x, b, &zero);
    EXPECT_NEAR(distance(x, vector3(1.8, -2.4, 0)), 0.0, 1e-14);
    // x still holds the -y result of the call before, so the flag again has to win over the side x
    // is on.
    a.intersect_coplanar_circle(x, b, &one);
    EXPECT_NEAR(distance(x, vector3(1.8, 2.4, 0)), 0.0, 1e-14);
}

TEST_F(Intersections3, CoplanarCirclesAgreeWithTheChordConstruction)
{
    int met = 0;
    for (int i = 0; i < 300; ++i) {
        const unit_vector3 n = random_direction();
        vector3 e1, e2;
        plane_basis(n, e1, e2);
        const vector3 c1 = random_vector();
        // Adding only multiples of the two basis vectors keeps both centres in one plane with
        // normal n, as the coplanar method requires.
        const vector3 c2 = c1 + uniform(-6, 6) * e1 + uniform(-6, 6) * e2;
        const double r1 = uniform(0.5, 5), r2 = uniform(0.5, 5);
        const circle3 a(c1, n, r1), b(c2, n, r2);
        vector3 ref1, ref2;
        const bool exists = circle_circle(c1, r1, c2, r2, n, ref1, ref2);
        // The start lies just beyond ref1, on the side away from ref2, so ref1 is the solution
        // that must be picked.
        vector3 x = ref1 + 0.01 * (ref1 - ref2);
        const int answer = a.intersect_coplanar_circle(x, b, nullptr);
        if (!exists) {
            EXPECT_EQ(answer, -1);
            continue;
        }
        ASSERT_EQ(answer, 0);
        // When the two reference points nearly coincide, the choice between them means nothing and
        // the comparison is left out.
        if (distance(ref1, ref2) > 1e-6) {
            EXPECT_NEAR(distance(x, ref1), 0.0, 1e-8);
            ++met;
        }
    }
    // Guards against a run in which hardly any random pair met and the loop proved little.
    EXPECT_GT(met, 50);
}

TEST_F(Intersections3, PointOnASphereAndAPlane)
{
    const plane3 p(vector3(0, 0, 0), unit_vector3(0, 0, 1));
    vector3 x(10, 0, 3);
    // Sphere at the origin, radius 5, plane shifted up by 3: the circle of radius 4.
    EXPECT_EQ(x.place_on_sphere_and_plane(p, 3.0, vector3(0, 0, 0), 5.0), 2);
    // The circle's radius is sqrt(25 - 9) = 4, and the old x lies in the +x direction from its
    // axis, which gives (4, 0, 3).
    EXPECT_NEAR(distance(x, vector3(4, 0, 3)), 0.0, 1e-14);
    x.set(0, 0, 9);
    // A shift equal to the radius leaves a single touching point, reported as 3; a shift of 6
    // passes the sphere, answers -1 and leaves x as it was.
    EXPECT_EQ(x.place_on_sphere_and_plane(p, 5.0, vector3(0, 0, 0), 5.0), 3);
    EXPECT_NEAR(distance(x, vector3(0, 0, 5)), 0.0, 1e-14);
    x.set(1, 2, 3);
    EXPECT_EQ(x.place_on_sphere_and_plane(p, 6.0, vector3(0, 0, 0), 5.0), -1);
    EXPECT_EQ(x.z, 3.0);
}

}  // namespace

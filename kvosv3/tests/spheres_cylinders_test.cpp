// Spheres and cylinders: the cases of their intersections with lines, planes
// and spheres in one table, and random cases against quadratic roots.

#include "geometry_reference.h"

#include "placement/carriers3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace geometry_reference;

// Checks sphere and cylinder intersections, first on positions worked out by hand and then on
// random lines. The table rows share one sphere and one cylinder and receive the current linear
// resolution, so that offsets can be set just inside or outside the tolerance. An intersection
// call answers -1 when the shapes do not meet, and 0 or 1 by the kind of contact when they do. The
// result argument can also be an input: without a side flag, the point passed in may choose or
// shape the answer.
class SpheresCylinders3 : public kit_test {};

// The check takes the resolution as an argument because the rows are built before it is read from
// the context.
struct round_case {
    std::string name;
    std::function<void(double lin)> check;
};

TEST_F(SpheresCylinders3, CasesOfTheIntersections)
{
    const sphere3 s(vector3(1, 2, 3), 2.0);
    const cylinder3 cyl(vector3(0, 0, 0), unit_vector3(0, 0, 1), 2.0);
    // Plus asks for the intersection farther along the line's direction, minus for the nearer one.
    // They are named variables because the calls take the flag by address, with null meaning no
    // choice.
    const int plus = 1, minus = 0;
    const round_case cases[] = {
        {"line through the sphere's centre",
         [&](double) {
             // The line runs up through the centre at height 3, so with radius 2 it crosses at z =
             // 5 (plus) and z = 1 (minus).
             const line3 l(vector3(1, 2, -5), unit_vector3(0, 0, 1));
             vector3 p;
             EXPECT_EQ(s.intersect_line(p, l, &plus), 0);
             EXPECT_NEAR(distance(p, vector3(1, 2, 5)), 0.0, 1e-14);
             EXPECT_EQ(s.intersect_line(p, l, &minus), 0);
             EXPECT_NEAR(distance(p, vector3(1, 2, 1)), 0.0, 1e-14);
             p.set(1, 2, 100);  // without a flag the in point's side
             EXPECT_EQ(s.intersect_line(p, l, nullptr), 0);
             EXPECT_NEAR(p.z, 5.0, 1e-14);
         }},
        {"line touching the sphere within half the resolution",
         [&](double lin) {
             vector3 p;
             // The line passes 2 + 0.5 lin from the centre, outside the radius but within
             // tolerance, so it counts as touching. The answer is the line's own point nearest the
             // centre, not one pulled back to x = 3.
             EXPECT_EQ(s.intersect_line(p, line3(vector3(3 + 0.5 * lin, 2, 0), unit_vector3(0, 0, 1)), &plus), 0);
             EXPECT_NEAR(distance(p, vector3(3 + 0.5 * lin, 2, 3)), 0.0, 1e-14);
         }},
        {"line missing the sphere",
         [&](double) {
             vector3 p;
             EXPECT_EQ(s.intersect_line(p, line3(vector3(4, 2, 0), unit_vector3(0, 0, 1)), &plus), -1);
             // A miss still writes the point: the line passes 3 from the centre, and the result is
             // the sphere's point facing it, at x = 1 + 2.
             EXPECT_NEAR(distance(p, vector3(3, 2, 3)), 0.0, 1e-14);
         }},
        {"plane through the sphere's centre and planes touching or missing it",
         [&](double) {
             circle3 c;
             // Set to a nonzero value beforehand so the check below can show that writing the
             // circle leaves this word alone.
             c.direction.class_word = 5;
             EXPECT_EQ(s.intersect_plane(c, plane3(vector3(0, 0, 3), unit_vector3(0, 0, 1))), 1);
             EXPECT_NEAR(c.radius, 2.0, 1e-15);
             EXPECT_NEAR(distance(c.point, s.centre), 0.0, 1e-15);
             EXPECT_EQ(c.direction.class_word, 5);
             EXPECT_EQ(s.intersect_plane(c, plane3(vector3(0, 0, 5), unit_vector3(0, 0, 1))), 0);
             EXPECT_EQ(c.radius, 0.0);
             EXPECT_EQ(s.intersect_plane(c, plane3(vector3(0, 0, 6), unit_vector3(0, 0, 1))), -1);
             // The plane is 1 from the centre, which gives radius sqrt(4 - 1). The reversed normal
             // must not change the outcome.
             EXPECT_EQ(s.intersect_plane(c, plane3(vector3(0, 0, 4), unit_vector3(0, 0, -1))), 1);
             EXPECT_NEAR(c.radius, std::sqrt(3.0), 1e-15);
         }},
        {"two spheres touching, apart and equal",
         [&](double) {
             const sphere3 a(vector3(0, 0, 0), 1.0);
             circle3 c;
             // Touching spheres answer 1 with a circle of radius zero, whereas a touching plane
             // answers 0.
             EXPECT_EQ(a.intersect_sphere(c, sphere3(vector3(2, 0, 0), 1.0)), 1);
             EXPECT_NEAR(c.radius, 0.0, 1e-15);
             EXPECT_NEAR(distance(c.point, vector3(1, 0, 0)), 0.0, 1e-15);
             EXPECT_EQ(a.intersect_sphere(c, sphere3(vector3(3, 0, 0), 1.0)), -1);
             circle3 untouched(vector3(9, 9, 9), unit_vector3(0, 1, 0), 7.0);
             // Equal spheres have no single circle: the answer is 1 but the circle keeps its old
             // contents, so 1 alone does not mean that it was written.
             EXPECT_EQ(a.intersect_sphere(untouched, sphere3(vector3(0, 0, 0), 1.0)), 1);
             EXPECT_EQ(untouched.radius, 7.0);
             EXPECT_EQ(a.intersect_sphere(untouched, sphere3(vector3(0, 0, 0), 2.0)), -1);
             // The centres are 0.5 apart, less than the difference of the radii, 3 - 1 = 2, so the
             // small sphere lies wholly inside.
             EXPECT_EQ(a.intersect_sphere(c, sphere3(vector3(0.5, 0, 0), 3.0)), -1);  // nested
             // Radii 5 and 4 with centres 3 apart meet in a circle of radius 4 at
             // the second centre.
             const sphere3 big(vector3(0, 0, 0), 5.0);
             EXPECT_EQ(big.intersect_sphere(c, sphere3(vector3(0, 0, 3), 4.0)), 1);
             EXPECT_NEAR(c.radius, 4.0, 1e-14);
             EXPECT_NEAR(distance(c.point, vector3(0, 0, 3)), 0.0, 1e-14);
             // Only the axis is checked, since either sense of the direction describes the same
             // circle.
             EXPECT_NEAR(std::fabs(c.direction.z), 1.0, 1e-15);
         }},
        {"line parallel to a cylinder's axis",
         [&](double) {
             vector3 p(5, 0, 7);
             // A parallel line lying on the surface has no single intersection, so the answer is 1
             // and the in point is projected onto the line, keeping its height 7.
             EXPECT_EQ(cyl.intersect_line(p, line3(vector3(2, 0, 0), unit_vector3(0, 0, 1)), nullptr), 1);
             EXPECT_NEAR(distance(p, vector3(2, 0, 7)), 0.0, 1e-14);
             p.set(5, 0, 7);
             EXPECT_EQ(cyl.intersect_line(p, line3(vector3(3, 0, 0), unit_vector3(0, 0, -1)), nullptr), -1);
         }},
        {"lines crossing, touching and missing a cylinder",
         [&](double) {
             vector3 p;
             const line3 across(vector3(-5, 1, 4), unit_vector3(1, 0, 0));
             EXPECT_EQ(cyl.intersect_line(p, across, &plus), 0);
             EXPECT_NEAR(distance(p, vector3(std::sqrt(3.0), 1, 4)), 0.0, 1e-14);
             EXPECT_EQ(cyl.intersect_line(p, across, &minus), 0);
             EXPECT_NEAR(distance(p, vector3(-std::sqrt(3.0), 1, 4)), 0.0, 1e-14);
             EXPECT_EQ(cyl.intersect_line(p, line3(vector3(-5, 2, 4), unit_vector3(1, 0, 0)), &plus), 0);
             EXPECT_NEAR(distance(p, vector3(0, 2, 4)), 0.0, 1e-14);
             EXPECT_EQ(cyl.intersect_line(p, line3(vector3(-5, 4, 4), unit_vector3(1, 0, 0)), &plus), -1);
             // The line passes 4 from the axis; as with the sphere, the miss leaves the surface
             // point facing it, at distance 2.
             EXPECT_NEAR(distance(p, vector3(0, 2, 4)), 0.0, 1e-14);
         }},
        {"nearest cylinder point of a point on the axis",
         [&](double) {
             vector3 out;
             cyl.nearest_point(out, vector3(0, 0, 5));
             unit_vector3 e;
             // A point on the axis has no radial direction of its own, so the expected one comes
             // from the same perpendicular construction, scaled by the radius 2.
             e.set_perpendicular(cyl.direction);
             EXPECT_NEAR(distance(out, vector3(0, 0, 5) + 2.0 * e), 0.0, 1e-15);
             cyl.nearest_point(out, vector3(0, 7, -1));
             EXPECT_NEAR(distance(out, vector3(0, 2, -1)), 0.0, 1e-15);
         }},
        {"circle of a cylinder and a sphere on its axis",
         [&](double lin) {
             circle3 c;
             EXPECT_EQ(cyl.circle_with_sphere(c, sphere3(vector3(0, 0, 4), 2.0), nullptr), 1);
             EXPECT_NEAR(distance(c.point, vector3(0, 0, 4)), 0.0, 1e-15);
             EXPECT_EQ(c.radius, 2.0);
             // A sphere centred on the axis must reach the radius 2; falling short by twice the
             // resolution is already a miss.
             EXPECT_EQ(cyl.circle_with_sphere(c, sphere3(vector3(0, 0, 4), 2.0 - 2 * lin), nullptr), -1);
             // The circles lie sqrt(13 - 4) = 3 above and below the centre at height 4. Without a
             // flag the upper one, z = 7, is returned; minus gives z = 1.
             EXPECT_EQ(cyl.circle_with_sphere(c, sphere3(vector3(0, 0, 4), std::sqrt(13.0)), nullptr), 1);
             EXPECT_NEAR(c.point.z, 7.0, 1e-14);
             EXPECT_EQ(cyl.circle_with_sphere(c, sphere3(vector3(0, 0, 4), std::sqrt(13.0)), &minus), 1);
             EXPECT_NEAR(c.point.z, 1.0, 1e-14);
         }},
        {"point of a cylinder and a sphere",
         [&](double) {
             // A sphere of the cylinder's radius centred on the axis touches it
             // along the circle at the centre's height: the point keeps the in
             // point's radial direction.
             vector3 p(3, 4, 9);
             EXPECT_EQ(cyl.point_with_sphere(p, sphere3(vector3(0, 0, 1), 2.0), nullptr), 1);
             // The in point's radial part (3, 4) has length 5 and is scaled to 2, giving (1.2,
             // 1.6).
             EXPECT_NEAR(distance(p, vector3(1.2, 1.6, 1)), 0.0, 1e-14);
             // Touching from outside: radii 2 and 1, centre 3 from the axis.
             p.set(0, 0, 0);
             EXPECT_EQ(cyl.point_with_sphere(p, sphere3(vector3(3, 0, 2), 1.0), nullptr), 0);
             EXPECT_NEAR(distance(p, vector3(2, 0, 2)), 0.0, 1e-14);
             EXPECT_EQ(cyl.point_with_sphere(p, sphere3(vector3(4, 0, 2), 1.0), nullptr), -1);
             // Inside without contact, and touching from inside.
             EXPECT_EQ(cyl.point_with_sphere(p, sphere3(vector3(0.5, 0, 2), 1.0), nullptr), -1);
             EXPECT_EQ(cyl.point_with_sphere(p, sphere3(vector3(1, 0, 2), 1.0), nullptr), 0);
             EXPECT_NEAR(distance(p, vector3(2, 0, 2)), 0.0, 1e-14);
             // The general case: a point on both surfaces.
             p.set(2, 0.5, 0);
             EXPECT_EQ(cyl.point_with_sphere(p, sphere3(vector3(2, 0, 2), 1.5), nullptr), 1);
             // The two surfaces share a whole curve here, so the test asks only that the point lie
             // on both.
             EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, 1e-12);
             EXPECT_NEAR(distance(p, vector3(2, 0, 2)), 1.5, 1e-12);
         }},
        {"containment and equality",
         [&](double lin) {
             EXPECT_EQ(s.contains(vector3(1, 2, 5)), 1);
             // The line and the plane below touch the sphere at one point, which is not
             // containment.
             EXPECT_EQ(s.contains(line3(vector3(1, 2, 5), unit_vector3(1, 0, 0))), 0);
             EXPECT_EQ(s.contains(plane3(vector3(1, 2, 5), unit_vector3(0, 0, 1))), 0);
             EXPECT_EQ(s.contains(circle3(vector3(1, 2, 3), unit_vector3(0, 1, 0), 2.0)), 1);
             EXPECT_EQ(s.equals(sphere3(vector3(1, 2, 3 + 0.5 * lin), 2.0)), 1);
             EXPECT_EQ(s.equals(sphere3(vector3(1, 2, 3), 2.0 + 2 * lin)), 0);
             EXPECT_EQ(cyl.contains(vector3(0, -2, 100)), 1);
             EXPECT_EQ(cyl.contains(line3(vector3(0, 2, 0), unit_vector3(0, 0, -1))), 1);
             EXPECT_EQ(cyl.contains(circle3(vector3(0, 0, 3), unit_vector3(0, 0, 1), 2.0)), 1);
             EXPECT_EQ(cyl.contains(plane3(vector3(0, 0, 3), unit_vector3(0, 0, 1))), 0);
             // Equality ignores where the axis point sits along the axis and which way the axis
             // runs; the next check moves the axis sideways by 1.
             EXPECT_EQ(cyl.equals(cylinder3(vector3(0, 0, 9), unit_vector3(0, 0, -1), 2.0)), 1);
             EXPECT_EQ(cyl.equals(cylinder3(vector3(0, 1, 9), unit_vector3(0, 0, -1), 2.0)), 0);
         }},
    };
    const double lin = current_context3().res_linear;
    for (const round_case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(lin);
    }
}

TEST_F(SpheresCylinders3, RandomLinesAgainstQuadraticRoots)
{
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const line3 l(random_vector(), random_direction());
        const sphere3 s(random_vector(3), uniform(1, 6));
        // |p + t d - c|^2 = r^2.
        const vector3 w = l.point - s.centre;
        double t1 = 0, t2 = 0;
        // With a unit direction the leading coefficient is 1, the middle one is 2 w.u and the last
        // is |w|^2 - r^2.
        const bool meets = quadratic_roots(1.0, 2 * dot(w, l.direction), dot(w, w) - s.radius * s.radius, t1, t2);
        const int plus = 1, minus = 0;
        vector3 p, q;
        const int a = s.intersect_line(p, l, &plus);
        s.intersect_line(q, l, &minus);
        if (!meets) {
            EXPECT_EQ(a, -1);
            continue;
        }
        // Near tangency the roots depend on the square root of a tiny number, so small rounding
        // errors shift them far more than the 1e-9 allowed below. Such lines are skipped.
        if (t2 - t1 < 1e-4)
            continue;
        // Stops the test on failure, because the points compared next mean nothing without an
        // intersection.
        ASSERT_EQ(a, 0);
        EXPECT_NEAR(distance(p, l.point + t2 * l.direction), 0.0, 1e-9);
        EXPECT_NEAR(distance(q, l.point + t1 * l.direction), 0.0, 1e-9);
        // The same line against a cylinder about the sphere's centre.
        const cylinder3 c(s.centre, random_direction(), s.radius);
        vector3 on;
        // No roots are computed for the randomly tilted cylinder; the point need only lie on both
        // the surface and the line. Misses are passed over.
        if (c.intersect_line(on, l, &plus) == 0) {
            EXPECT_NEAR(c.distance_to_point(on), c.radius, 1e-9);
            EXPECT_NEAR(l.distance_to_point(on), 0.0, 1e-9);
            ++hits;
        }
    }
    // Guards against the cylinder checks passing merely because hardly any line met a cylinder.
    EXPECT_GT(hits, 30);
}

}  // namespace

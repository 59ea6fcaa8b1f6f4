// Lines, planes and circles: feet, distances, closest points, the incidence
// tests and the mirror-choice sign tests, against independent formulas and
// Eigen's ParametrizedLine and Hyperplane.

#include "geometry_reference.h"

#include "placement/carriers3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace geometry_reference;

// Compares the carrier queries with answers obtained another way. Most loops draw random lines,
// planes and circles and test properties that settle the answer, such as a join perpendicular to
// both lines. Fixed cases with coordinates workable by hand cover the degenerate positions and the
// sign tests, where random input would hardly ever land. The fixture only supplies the random
// carriers, so the tests share no results and can run in any order. Tolerances between 1e-15 and
// 1e-9 follow how much arithmetic separates the two sides.
class LinesPlanes3 : public kit_test {
protected:
    line3 random_line() { return line3(random_vector(), random_direction()); }
    plane3 random_plane() { return plane3(random_vector(), random_direction()); }
};

TEST_F(LinesPlanes3, ClosestPointsOfSkewLines)
{
    // Two random directions are practically never parallel, so the return value 1, a unique
    // closest pair, is asserted before c1 and c2 are used.
    for (int i = 0; i < 300; ++i) {
        const line3 a = random_line(), b = random_line();
        vector3 c1, c2;
        ASSERT_EQ(a.closest_points(c1, c2, b), 1);
        // A join perpendicular to both directions has the right length even if both points are
        // shifted together, so the parameters s and t below also pin each point to its place on
        // its own line.
        const vector3 join = c1 - c2;
        EXPECT_NEAR(dot(join, a.direction), 0.0, 1e-10);
        EXPECT_NEAR(dot(join, b.direction), 0.0, 1e-10);
        EXPECT_NEAR(length(join), skew_distance(a.point, a.direction, b.point, b.direction), 1e-10);
        EXPECT_NEAR(a.distance_to_line(b), length(join), 1e-10);
        const auto [s, t] = closest_parameters(a.point, a.direction, b.point, b.direction);
        EXPECT_NEAR(distance(c1, a.point + s * a.direction), 0.0, 1e-9);
        EXPECT_NEAR(distance(c2, b.point + t * b.direction), 0.0, 1e-9);
    }
}

TEST_F(LinesPlanes3, ClosestPointsAgreeWithEigen)
{
    // The loop exists only when KVO_HAVE_EIGEN is defined; otherwise this macro is the whole test
    // body.
    KVO_REQUIRE_EIGEN();
#ifdef KVO_HAVE_EIGEN
    for (int i = 0; i < 100; ++i) {
        const line3 a = random_line(), b = random_line();
        vector3 c1, c2;
        a.closest_points(c1, c2, b);
        // Eigen's projection and distance assume a normalized direction, which the unit_vector3 of
        // the line provides.
        const Eigen::ParametrizedLine<double, 3> ea(eigen(a.point), eigen(a.direction));
        const Eigen::ParametrizedLine<double, 3> eb(eigen(b.point), eigen(b.direction));
        // Each closest point is the foot of the other on its line.
        EXPECT_NEAR(distance(ours(ea.projection(eigen(c2))), c1), 0.0, 1e-9);
        EXPECT_NEAR(distance(ours(eb.projection(eigen(c1))), c2), 0.0, 1e-9);
        const vector3 v = random_vector();
        vector3 foot;
        a.project_point(foot, v);
        EXPECT_NEAR(distance(foot, ours(ea.projection(eigen(v)))), 0.0, 1e-12);
        EXPECT_NEAR(a.distance_to_point(v), ea.distance(eigen(v)), 1e-12);
        const plane3 p(random_vector(), random_direction());
        // Hyperplane takes the normal first and then the point, the reverse of plane3.
        const Eigen::Hyperplane<double, 3> ep(eigen(p.direction), eigen(p.point));
        p.project_point(foot, v);
        EXPECT_NEAR(distance(foot, ours(ep.projection(eigen(v)))), 0.0, 1e-12);
        EXPECT_NEAR(p.distance_to_point(v), ep.absDistance(eigen(v)), 1e-12);
    }
#endif
}

TEST_F(LinesPlanes3, ParallelLinesAnswerTheFirstPointAndItsFoot)
{
    for (int i = 0; i < 50; ++i) {
        const line3 a = random_line();
        // b shares a's direction, and odd rounds reverse it, so parallel and antiparallel lines
        // must both take the branch that returns 0.
        line3 b(random_vector(), a.direction);
        if (i % 2)
            b.direction = unit_vector3(-a.direction.x, -a.direction.y, -a.direction.z);
        vector3 c1, c2;
        EXPECT_EQ(a.closest_points(c1, c2, b), 0);
        // With parallel lines no pair is unique, so the choice is fixed: c1 is a's own point,
        // compared exactly because nothing should be computed for it, and c2 is its foot on b.
        EXPECT_EQ(c1.x, a.point.x);
        vector3 foot;
        b.project_point(foot, a.point);
        EXPECT_NEAR(distance(c2, foot), 0.0, 1e-15);
        EXPECT_NEAR(a.distance_to_line(b), b.distance_to_point(a.point), 1e-15);
    }
}

TEST_F(LinesPlanes3, FeetOfPointsOnTheirCarrierAreThePointsThemselves)
{
    for (int i = 0; i < 50; ++i) {
        const line3 l = random_line();
        const vector3 on_line = l.point + uniform(-5, 5) * l.direction;
        vector3 foot;
        l.project_point(foot, on_line);
        EXPECT_NEAR(distance(foot, on_line), 0.0, 1e-13);
        // The sum that builds on_line is rounded, so this also shows that the incidence test
        // tolerates such an error instead of demanding an exact zero.
        EXPECT_EQ(l.passes_through(on_line), 1);
        const plane3 p = random_plane();
        unit_vector3 inside;
        // Any direction perpendicular to the normal lies in the plane, so stepping along it from
        // p.point stays on the plane.
        inside.set_perpendicular(p.direction);
        const vector3 on_plane = p.point + uniform(-5, 5) * inside;
        p.project_point(foot, on_plane);
        EXPECT_NEAR(distance(foot, on_plane), 0.0, 1e-13);
        EXPECT_EQ(p.contains_point(on_plane), 1);
    }
}

TEST_F(LinesPlanes3, DistancesToParallelLinesAndPlanes)
{
    const plane3 p(vector3(0, 0, 1), unit_vector3(0, 0, 1));
    // The direction has a component of 0.8 along the normal, so the line meets the plane somewhere
    // and the distance is 0, although its point lies 49 above.
    EXPECT_EQ(p.distance_to_parallel_line(line3(vector3(0, 0, 50), unit_vector3(0.6, 0, 0.8))), 0.0);
    EXPECT_NEAR(p.distance_to_parallel_line(line3(vector3(3, 3, 4), unit_vector3(1, 0, 0))), 3.0, 1e-15);
    EXPECT_EQ(p.distance_to_parallel_plane(plane3(vector3(0, 0, 9), unit_vector3(0.6, 0, 0.8))), 0.0);
    // Opposite normals still count as parallel, and the distance is unsigned: |-1 - 1| = 2.
    EXPECT_NEAR(p.distance_to_parallel_plane(plane3(vector3(1, 2, -1), unit_vector3(0, 0, -1))), 2.0, 1e-15);
}

TEST_F(LinesPlanes3, RadialDirectionAndMovesFromLinesAndPlanes)
{
    for (int i = 0; i < 50; ++i) {
        const line3 l = random_line();
        const vector3 v = random_vector();
        unit_vector3 r;
        l.radial_direction(r, v);
        vector3 foot;
        l.project_point(foot, v);
        EXPECT_NEAR(distance(r, unit(v - foot)), 0.0, 1e-10);
        vector3 moved = v;
        moved.move_to_distance_from_line(l, 2.5);
        EXPECT_NEAR(l.distance_to_point(moved), 2.5, 1e-12);
        // The distance alone would also accept a point on the far side of the line; the positive
        // dot product with r shows that v stayed on its own side.
        EXPECT_NEAR(dot(moved - foot, r), 2.5, 1e-12);
        const plane3 p = random_plane();
        moved = v;
        // The offset is signed along the normal, so -1.5 ends behind the plane whichever side v
        // started from.
        moved.move_to_plane_offset(p, -1.5);
        EXPECT_NEAR(dot(moved - p.point, p.direction), -1.5, 1e-12);
        vector3 plane_foot;
        p.project_point(plane_foot, v);
        EXPECT_NEAR(distance(moved, plane_foot - 1.5 * p.direction), 0.0, 1e-12);
    }
    // The point (1, 1, 7) lies on this axis, so v minus its foot is zero and gives no direction.
    // Both the radial direction and the move then fall back on the perpendicular that
    // set_perpendicular picks for the axis, which keeps the result repeatable.
    const line3 z(vector3(1, 1, 0), unit_vector3(0, 0, 1));
    unit_vector3 r, perpendicular;
    z.radial_direction(r, vector3(1, 1, 7));
    perpendicular.set_perpendicular(z.direction);
    EXPECT_EQ(r.x, perpendicular.x);
    vector3 on_axis(1, 1, 7);
    on_axis.move_to_distance_from_line(z, 2.0);
    EXPECT_NEAR(distance(on_axis, vector3(1, 1, 7) + 2.0 * perpendicular), 0.0, 1e-15);
}

TEST_F(LinesPlanes3, CircleNearestPointsAndDistances)
{
    for (int i = 0; i < 100; ++i) {
        const circle3 c(random_vector(), random_direction(), uniform(0.5, 5));
        const vector3 v = random_vector();
        vector3 nearest;
        EXPECT_EQ(c.nearest_point(nearest, v), 1);
        // Independently: the distance to the circle from the height above its
        // plane and the radial distance from its axis.
        const double height = dot(v - c.point, c.direction);
        const vector3 radial = (v - c.point) - height * c.direction;
        // Height and radial gap are the legs of a right triangle: height 3 and radial distance 6
        // with radius 2 give hypot(3, 4) = 5.
        const double expected = std::hypot(height, length(radial) - c.radius);
        EXPECT_NEAR(c.distance_to_point(v), expected, 1e-12);
        EXPECT_NEAR(distance(nearest, c.point), c.radius, 1e-12);
        EXPECT_NEAR(dot(nearest - c.point, c.direction), 0.0, 1e-12);
    }
    const circle3 c(vector3(1, 2, 3), unit_vector3(0, 1, 0), 2.0);
    vector3 nearest;
    // A point on the axis is equally far from the whole circle, so the return value is 0, yet
    // nearest is still filled with the circle point along the axis's set_perpendicular direction.
    EXPECT_EQ(c.nearest_point(nearest, vector3(1, 9, 3)), 0);
    unit_vector3 e;
    e.set_perpendicular(c.direction);
    EXPECT_NEAR(distance(nearest, c.point + 2.0 * e), 0.0, 1e-15);
}

TEST_F(LinesPlanes3, CircleClosestPointsToALine)
{
    const circle3 c(vector3(0, 0, 0), unit_vector3(0, 0, 1), 2.0);
    // A line crossing the plane at (5, 0, 0): the circle point (2, 0, 0).
    vector3 on_circle, on_line;
    // Moving t along this line gives radial distance sqrt(25 + 0.36 t^2) and height 0.8 t, both
    // smallest at t = 0, so the crossing really is the closest place, 3 from the circle.
    EXPECT_EQ(c.closest_points_to_line(on_circle, on_line, line3(vector3(5, 0, 0), unit_vector3(0, 0.6, 0.8))), 1);
    EXPECT_NEAR(distance(on_circle, vector3(2, 0, 0)), 0.0, 1e-15);
    // A line in the plane: the foot of the centre decides.
    EXPECT_EQ(c.closest_points_to_line(on_circle, on_line, line3(vector3(-7, 3, 0), unit_vector3(1, 0, 0))), 1);
    // From (-7, 3, 0) the centre's foot is 7 further along x, at (0, 3, 0); the circle point
    // towards it is (0, 2, 0), leaving 3 - 2 = 1.
    EXPECT_NEAR(distance(on_line, vector3(0, 3, 0)), 0.0, 1e-15);
    EXPECT_NEAR(distance(on_circle, vector3(0, 2, 0)), 0.0, 1e-15);
    EXPECT_NEAR(c.distance_to_line(line3(vector3(-7, 3, 0), unit_vector3(1, 0, 0))), 1.0, 1e-15);
}

TEST_F(LinesPlanes3, IncidenceByKind)
{
    // The line lies in the plane, so one carrier can be put to both and the two answers compared
    // row by row.
    const plane3 p(vector3(0, 0, 1), unit_vector3(0, 0, 1));
    const line3 l(vector3(0, 0, 1), unit_vector3(1, 0, 0));
    struct incidence_case {
        carrier3 g;
        int in_plane;
        int on_line;
    };
    auto carrier = [](int kind, vector3 p, unit_vector3 d, double r) {
        carrier3 g;
        g.kind = kind;
        g.point = p;
        g.direction = d;
        g.radius = r;
        return g;
    };
    // For the cylinder rows the axis runs 3 away from the line, so radius 3 touches it and radius
    // 2 does not. The last four rows, kinds 5, 8 and -1, expect 0 from both even where the given
    // point is on the plane and the line.
    const incidence_case cases[] = {
        {carrier(0, {5, 0, 1}, {}, 0), 1, 1},
        {carrier(0, {5, 1, 1}, {}, 0), 1, 0},
        {carrier(0, {5, 0, 2}, {}, 0), 0, 0},
        {carrier(1, {7, 0, 1}, {-1, 0, 0}, 0), 1, 1},
        {carrier(1, {7, 2, 1}, {0, 1, 0}, 0), 1, 0},
        {carrier(1, {7, 0, 1}, {0.6, 0, 0.8}, 0), 0, 0},
        {carrier(2, {3, 3, 1}, {0, 0, -1}, 2), 1, 0},  // a circle is never on a line
        {carrier(2, {3, 3, 1}, {1, 0, 0}, 2), 0, 0},
        {carrier(3, {9, 9, 1}, {0, 0, -1}, 0), 1, 1},  // the line lies in that plane
        {carrier(3, {9, 9, 2}, {0, 0, 1}, 0), 0, 0},
        {carrier(4, {0, 3, 1}, {1, 0, 0}, 3), 0, 1},  // the line is a ruling of the cylinder
        {carrier(4, {0, 3, 1}, {1, 0, 0}, 2), 0, 0},
        {carrier(5, {0, 0, 1}, {}, 0), 0, 0},
        {carrier(5, {0, 0, 0}, {}, 1), 0, 0},
        {carrier(8, {0, 0, 1}, {}, 0), 0, 0},
        {carrier(-1, {0, 0, 1}, {}, 0), 0, 0},
    };
    int row = 0;
    for (const incidence_case& c : cases) {
        EXPECT_EQ(p.is_incident_with(c.g), c.in_plane) << "row " << row;
        EXPECT_EQ(l.is_incident_with(c.g), c.on_line) << "row " << row;
        ++row;
    }
}

TEST_F(LinesPlanes3, IncidenceTestsUseTheResolutions)
{
    // Offsets are multiples of the context's own resolution, half of it inside and twice it
    // outside, so the cases stay valid if that value changes.
    const double lin = current_context3().res_linear;
    const line3 l(vector3(0, 0, 0), unit_vector3(1, 0, 0));
    EXPECT_EQ(vector3(4, 0.5 * lin, 0).on_line(l), 1);
    EXPECT_EQ(vector3(4, 2 * lin, 0).on_line(l), 0);
    const cylinder3 c(vector3(0, 0, 0), unit_vector3(0, 0, 1), 2.0);
    EXPECT_EQ(vector3(2 + 0.5 * lin, 0, 5).on_cylinder(c), 1);
    EXPECT_EQ(vector3(2 + 2 * lin, 0, 5).on_cylinder(c), 0);
    const sphere3 s(vector3(1, 1, 1), 3.0);
    EXPECT_EQ(vector3(1, 1, 4 - 0.5 * lin).on_sphere(s), 1);
    EXPECT_EQ(circle3(vector3(1, 1, 1), unit_vector3(0.6, 0.8, 0), 3.0).lies_on_sphere(s), 1);
    // A circle off the centre fits when offset squared plus radius squared equals 9: here 1e-6 +
    // (9 - 1e-6).
    EXPECT_EQ(circle3(vector3(1, 1, 1 + 1e-3), unit_vector3(0, 0, 1), std::sqrt(9 - 1e-6)).lies_on_sphere(s), 1);
    // The offset of 1 along z is perpendicular to the circle's axis, so the circle reaches (1, 1,
    // 5), 4 from the sphere's centre.
    EXPECT_EQ(circle3(vector3(1, 1, 2), unit_vector3(0.6, 0.8, 0), 3.0).lies_on_sphere(s), 0);
    EXPECT_EQ(circle3(vector3(0, 0, 7), unit_vector3(0, 0, -1), 2.0).lies_on_cylinder(c), 1);
    EXPECT_EQ(circle3(vector3(0, 0, 7), unit_vector3(0, 0, -1), 2.1).lies_on_cylinder(c), 0);
    EXPECT_EQ(line3(vector3(3, 0, 0), unit_vector3(1, 0, 0)).coincides(l), 1);
    EXPECT_EQ(line3(vector3(3, 0, 2 * lin), unit_vector3(1, 0, 0)).coincides(l), 0);
}

TEST_F(LinesPlanes3, MirrorChoiceSignTests)
{
    const plane3 xy(vector3(0, 0, 0), unit_vector3(0, 0, 1));
    // y x x = -z runs against the normal, giving 1; swapping the arguments gives 0, and so do
    // parallel ones, whose zero product is not negative.
    EXPECT_EQ(xy.orientation_negative(vector3(0, 1, 0), vector3(1, 0, 0)), 1);
    EXPECT_EQ(xy.orientation_negative(vector3(1, 0, 0), vector3(0, 1, 0)), 0);
    EXPECT_EQ(xy.orientation_negative(vector3(1, 0, 0), vector3(2, 0, 0)), 0);
    const line3 x_axis(vector3(0, 0, 0), unit_vector3(1, 0, 0));
    const line3 y_line(vector3(0, 0, 5), unit_vector3(0, 1, 0));
    // d x (d x d_l) = x x (x x y) = -y: negative when p - v points along +y.
    EXPECT_EQ(x_axis.side_negative(y_line, vector3(0, -1, 0)), 1);
    EXPECT_EQ(x_axis.side_negative(y_line, vector3(0, 1, 0)), 0);
    // Closest points (0,0,0) and (0,0,5): c1 - c2 = -5 z; n x d = z x x = y.
    const plane3 zx(vector3(), unit_vector3(0, 0, 1));
    // -5 z has no component along y, and a zero product answers 0.
    EXPECT_EQ(x_axis.pair_side_negative(y_line, zx), 0);
    const plane3 tilted(vector3(), unit_vector3(0, 1, 0));  // n x d = y x x = -z
    EXPECT_EQ(x_axis.pair_side_negative(y_line, tilted), 0);
    const plane3 down(vector3(), unit_vector3(0, -1, 0));  // n x d = z: (c1 - c2).z = -5
    EXPECT_EQ(x_axis.pair_side_negative(y_line, down), 1);
    // q = foot of (0,0,5) on the x axis = origin; (q - p_l) x d = -5z x x = -5 y.
    EXPECT_EQ(x_axis.skew_sense(y_line), 0);
    // Reversing the other line's direction turns the product with -5 y from -5 to +5; this test
    // answers 1 for the positive sign, unlike the negative tests above.
    EXPECT_EQ(x_axis.skew_sense(line3(vector3(0, 0, 5), unit_vector3(0, -1, 0))), 1);
    // turn_positive: w x u along +n beyond res_l.
    const plane3 c(vector3(0, 0, 0), unit_vector3(0, 0, 1));
    // u runs from q2 to the centre, here +x, and w from the centre to q1.
    EXPECT_EQ(c.turn_positive(vector3(0, 1, 0), vector3(-1, 0, 0)), 0);  // w x u = y x x = -z
    EXPECT_EQ(c.turn_positive(vector3(0, -1, 0), vector3(-1, 0, 0)), 1);
    // With q2 on the centre u is zero, so there is no turn to measure and the answer is 0.
    EXPECT_EQ(c.turn_positive(vector3(0, -1, 0), vector3(0, 0, 0)), 0);  // q2 on c
    // q1 on c: w = q1 - q2 instead.
    EXPECT_EQ(c.turn_positive(vector3(0, 0, 0), vector3(-1, -1, 0)), 0);
}

}  // namespace

// Moves of a line with its direction kept and the tangent lines of circles:
// random cases checked by distances and separations computed in the test, and
// the edge cases of the moves.

#include "line_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace line_reference;

// Moves random and hand-picked lines, then measures the result with separate distance and
// separation formulas, so a move is not judged by its own arithmetic. Most cases follow one path:
// draw a line and targets, copy the line because a move changes it in place, apply the move, then
// check the answer code and the geometry. The expected positive codes fit a count of the freedoms
// used up: 1 for one distance, 2 when the direction-keeping line is fully located, 3 for a
// tangent, 4 for a common tangent. A code of -1 means the conditions cannot be met together.
class LineMoves3 : public line_placement_test {
public:
    line3 random_line()
    {
        // The direction is drawn in its own statement because C++ does not fix the order in which
        // arguments are evaluated; this way the direction is drawn before the point on each
        // compiler.
        const unit_vector3 d = random_direction();
        return line3(random_vector(3), d);
    }
    // (p - q) . unit(d x e): the separation the moves measure.
    static double separation(const line3& w, const line3& l)
    {
        // The result is signed and changes sign when either direction is reversed. Parallel
        // directions have a zero cross product and so no normal, which is why the parallel cases
        // below measure with point_distance instead.
        return dot(w.point - l.point, unit(cross(w.direction, l.direction)));
    }
    static bool same_direction(const line3& w, const unit_vector3& before)
    {
        // Compared exactly, without a tolerance: a move that keeps the direction must not even
        // renormalise it.
        return w.direction.x == before.x && w.direction.y == before.y && w.direction.z == before.z;
    }
};

TEST_F(LineMoves3, DistanceFromAPointKeepsTheSide)
{
    line3 w(vector3(2, 0, 0), unit_vector3(0, 0, 1));
    // Distance 0 answers 2 rather than 1: the line must pass through the point, so no sliding
    // round it remains.
    EXPECT_EQ(w.move_to_distance_from({0, 0, 4}, 0.0), 2);
    EXPECT_NEAR(point_distance(w.point, w.direction, {0, 0, 4}), 0.0, 1e-15);
    for (int trial = 0; trial < 50; ++trial) {
        line3 l = random_line();
        const vector3 v = random_vector(3);
        const double a = uniform(0.1, 4);
        vector3 foot;
        l.project_point(foot, v);
        // Unit vector from v towards the line. The same vector after the move must give a dot
        // product of 1; a line carried across to the far side of v would give -1.
        const vector3 side_before = unit(foot - v);
        const unit_vector3 d = l.direction;
        EXPECT_EQ(l.move_to_distance_from(v, a), 1);
        EXPECT_TRUE(same_direction(l, d));
        EXPECT_NEAR(point_distance(l.point, l.direction, v), a, 1e-12);
        l.project_point(foot, v);
        EXPECT_NEAR(dot(unit(foot - v), side_before), 1.0, 1e-9);
    }
}

TEST_F(LineMoves3, DistancesFromTwoPoints)
{
    for (int trial = 0; trial < 50; ++trial) {
        line3 l = random_line();
        const vector3 u = random_vector(3);
        const vector3 v = random_vector(3);
        // Distances some line of this direction meets.
        line3 target(l.point + random_vector(1), l.direction);
        // Measuring a and b on a shifted copy of l guarantees that a line of this direction meets
        // both, so a failure below cannot come from impossible targets.
        const double a = point_distance(target.point, target.direction, u);
        const double b = point_distance(target.point, target.direction, v);
        for (int side = 0; side < 2; ++side) {
            // Seen along the line, the conditions are circles of radius a and b round the feet of
            // u and v. Either side value must give a line that meets both.
            line3 w = l;
            EXPECT_EQ(w.move_to_distances_from(u, v, a, b, side), 2);
            EXPECT_NEAR(point_distance(w.point, w.direction, u), a, 1e-9);
            EXPECT_NEAR(point_distance(w.point, w.direction, v), b, 1e-9);
        }
    }
    // Too far apart for the distances: -1.
    line3 w(vector3(0, 0, 0), unit_vector3(0, 0, 1));
    // Across z the points are 5 apart, while the distances reach only 1 + 1 = 2.
    EXPECT_EQ(w.move_to_distances_from({0, 0, 0}, {5, 0, 0}, 1.0, 1.0, 0), -1);
    // Feet that coincide seen along the line: one point when the distances agree.
    EXPECT_EQ(w.move_to_distances_from({1, 0, 0}, {1, 0, 7}, 2.0, 2.5, 0), -1);
    // The points differ only along z, so their feet coincide. A mismatch of 0.5e-8 counts as
    // agreement, and a single circle is left, hence 1 and not 2.
    EXPECT_EQ(w.move_to_distances_from({1, 0, 0}, {1, 0, 7}, 2.0, 2.0 + 0.5e-8, 0), 1);
    // The 1e-12 bound shows that the first distance is the one kept: an average of the two would
    // be off by 0.25e-8.
    EXPECT_NEAR(point_distance(w.point, w.direction, {1, 0, 0}), 2.0, 1e-12);
}

TEST_F(LineMoves3, SeparationsFromLines)
{
    {  // parallel lines, separation 0: onto the other line
        line3 w(vector3(3, 4, 0), unit_vector3(0, 0, 1));
        // The direction is opposite to that of w, so this also checks that antiparallel lines
        // count as parallel.
        const line3 l(vector3(1, 1, 9), unit_vector3(0, 0, -1));
        EXPECT_EQ(w.move_to_separation(l, 0.0, nullptr), 2);
        EXPECT_NEAR(point_distance(l.point, l.direction, w.point), 0.0, 1e-15);
    }
    for (int trial = 0; trial < 50; ++trial) {
        const line3 l1 = random_line();
        const line3 l2 = random_line();
        const double a = uniform(-3, 3);
        const double b = uniform(-3, 3);
        line3 w = random_line();
        const unit_vector3 d = w.direction;
        EXPECT_EQ(w.move_to_separation(l1, a, nullptr), 1);
        EXPECT_NEAR(separation(w, l1), a, 1e-12);
        EXPECT_EQ(w.move_to_separations(l1, l2, a, b, nullptr), 2);
        EXPECT_TRUE(same_direction(w, d));
        EXPECT_NEAR(separation(w, l1), a, 1e-9);
        EXPECT_NEAR(separation(w, l2), b, 1e-9);
        // One of the lines parallel: the line keeps |a| from it and b from the other.
        line3 p(random_vector(3), d);
        for (int choice = 0; choice < 2; ++choice) {
            line3 v = w;
            const double r = uniform(0.5, 2);
            const int met = v.move_to_separations(p, l2, r, b, &choice);
            // Across d the conditions are a circle of radius r round p and a straight line set by
            // l2. Random values may leave them apart, which is a valid -1.
            if (met == -1)
                continue;
            EXPECT_EQ(met, 2);
            EXPECT_NEAR(point_distance(p.point, p.direction, v.point), r, 1e-9);
            EXPECT_NEAR(separation(v, l2), b, 1e-9);
        }
        // Both parallel: two circles in the plane across them.
        line3 q(p.point + vector3(0.5, 0.5, 0.5), d);
        line3 both = w;
        const double r1 = uniform(0.5, 2), r2 = uniform(0.5, 2);
        const int met = both.move_to_separations(p, q, r1, r2, nullptr);
        // The feet of p and q are at most 0.87 apart and the radii sum to at least 1, so the
        // circles are never too far apart. One can still lie inside the other, as with radii 0.5
        // and 2, and then -1 is right.
        if (met != -1) {
            EXPECT_NEAR(point_distance(p.point, d, both.point), r1, 1e-9);
            EXPECT_NEAR(point_distance(q.point, d, both.point), r2, 1e-9);
        }
    }
    {  // coplanar directions: the first separation is made, the second tested
        line3 w(vector3(0, 0, 0), unit_vector3(1, 0, 0));
        const line3 l1(vector3(0, 0, 1), unit_vector3(0, 1, 0));
        const line3 l2(vector3(0, 0, 1), unit_vector3(1, 1, 0));
        // Both normals are +z and both lines lie at z = 1, so a separation of 2 puts w at z = 3
        // for either line. The second value must therefore also be 2; the 1.0 below contradicts
        // it.
        EXPECT_EQ(w.move_to_separations(l1, l2, 2.0, 2.0, nullptr), 1);
        line3 v(vector3(0, 0, 0), unit_vector3(1, 0, 0));
        EXPECT_EQ(v.move_to_separations(l1, l2, 2.0, 1.0, nullptr), -1);
    }
    {  // both parallel with a zero separation: no circle
        line3 w(vector3(0, 0, 0), unit_vector3(0, 0, 1));
        EXPECT_EQ(w.move_to_separations(line3(vector3(1, 0, 0), w.direction), line3(vector3(0, 1, 0), w.direction),
                                        0.0, 1.0, nullptr),
                  -1);
    }
}

TEST_F(LineMoves3, SeparationAndDistance)
{
    for (int trial = 0; trial < 50; ++trial) {
        const line3 l = random_line();
        line3 w = random_line();
        const vector3 v = random_vector(3);
        const double a = uniform(-2, 2);
        // The fabs term is the distance from v to the plane in which the moved line must lie.
        // Making b at least 0.1 larger ensures that the circle round v cuts that plane twice, so
        // both sides have an answer.
        const double b = std::fabs(dot(l.point - v, unit(cross(w.direction, l.direction))) + a) + uniform(0.1, 2);
        for (int side = 0; side < 2; ++side) {
            line3 m = w;
            EXPECT_EQ(m.move_to_separation_and_distance(l, v, a, b, side), 2);
            EXPECT_NEAR(separation(m, l), a, 1e-9);
            EXPECT_NEAR(point_distance(m.point, m.direction, v), b, 1e-9);
        }
    }
    // Parallel, distance 0: onto the line through v, when v keeps |a| from l.
    line3 w(vector3(5, 5, 0), unit_vector3(0, 0, 1));
    const line3 l(vector3(0, 0, 0), unit_vector3(0, 0, 1));
    EXPECT_EQ(w.move_to_separation_and_distance(l, {2, 0, 3}, 2.0, 0.0, 0), 2);
    EXPECT_NEAR(w.point.x, 2.0, 1e-15);
    // The foot of v is now 3 from l instead of 2, so a line through v cannot keep the separation.
    EXPECT_EQ(w.move_to_separation_and_distance(l, {3, 0, 3}, 2.0, 0.0, 0), -1);
}

TEST_F(LineMoves3, SeparationAndOffsetFromAPlane)
{
    for (int trial = 0; trial < 30; ++trial) {
        const line3 l = random_line();
        line3 w = random_line();
        const plane3 x(random_vector(3), random_direction());
        const double a = uniform(-2, 2), b = uniform(-2, 2);
        // Skips lines within about 6 degrees of running along the plane.
        if (std::fabs(dot(x.direction, l.direction)) < 0.1)
            continue;
        EXPECT_EQ(w.move_to_separation_and_offset(l, x, a, b, 0), 2);
        // Magnitudes are compared here, so the sign of a is not checked, whereas the plane offset
        // below is signed.
        EXPECT_NEAR(std::fabs(separation(w, l)), std::fabs(a), 1e-9);
        EXPECT_NEAR(dot(w.point - x.point, x.direction), b, 1e-9);
    }
}

TEST_F(LineMoves3, TangentsOfCircles)
{
    for (int trial = 0; trial < 30; ++trial) {
        const unit_vector3 m = random_direction();
        const circle3 c(random_vector(3), m, uniform(0.5, 3));
        line3 w = random_line();
        for (int negate = 0; negate < 2; ++negate) {
            line3 t = w;
            EXPECT_EQ(t.set_tangent_to_circle(c, negate), 3);
            // This check and the next place the line in the circle's plane. Without them a skew
            // line passing at the radius from the centre would count as a tangent.
            EXPECT_NEAR(dot(t.direction, m), 0.0, 1e-12);
            EXPECT_NEAR(dot(t.point - c.point, m), 0.0, 1e-9);
            EXPECT_NEAR(point_distance(t.point, t.direction, c.point), c.radius, 1e-9);
        }
        // A second circle in the plane: every bit combination that answers 4
        // touches both.
        unit_vector3 across;
        across.set_perpendicular(m);
        const circle3 c2(c.point + uniform(2, 6) * across, m, uniform(0.2, 1.5));
        for (int code = 0; code < 8; ++code) {
            line3 t = w;
            const int met = t.set_common_tangent(c, c2, code);
            // The random circles may cross or lie one inside the other, for example radii 3 and
            // 0.2 with centres 2 apart, so some or all codes have no tangent.
            if (met == -1)
                continue;
            ASSERT_EQ(met, 4);
            EXPECT_NEAR(dot(t.point - c.point, m), 0.0, 1e-9);
            EXPECT_NEAR(dot(t.direction, m), 0.0, 1e-12);
            EXPECT_NEAR(point_distance(t.point, t.direction, c.point), c.radius, 1e-9) << code;
            EXPECT_NEAR(point_distance(t.point, t.direction, c2.point), c2.radius, 1e-9) << code;
        }
    }
    {  // equal circles, radius bits clear: parallel to the line of centres
        line3 t(vector3(0, 5, 0), unit_vector3(0.6, 0.8, 0));
        const circle3 a(vector3(0, 0, 0), unit_vector3(0, 0, 1), 1.0);
        const circle3 b(vector3(4, 0, 0), unit_vector3(0, 0, 1), 1.0);
        EXPECT_EQ(t.set_common_tangent(a, b, 0), 4);
        // The start direction is oblique, so the line has to turn. The absolute values accept
        // either sense along x and either tangent, y = 1 or y = -1.
        EXPECT_NEAR(std::fabs(t.direction.x), 1.0, 1e-15);
        EXPECT_NEAR(std::fabs(t.point.y), 1.0, 1e-15);
        // Concentric equal circles: the tangent of the first.
        line3 u(vector3(0, 5, 0), unit_vector3(1, 0, 0));
        EXPECT_EQ(u.set_common_tangent(a, circle3(vector3(0, 0, 0), a.direction, 1.0), 0), 3);
        EXPECT_NEAR(point_distance(u.point, u.direction, {0, 0, 0}), 1.0, 1e-15);
        // Concentric circles of radius 1 and 2 share no tangent.
        EXPECT_EQ(u.set_common_tangent(a, circle3(vector3(0, 0, 0), a.direction, 2.0), 0), -1);
    }
}

TEST_F(LineMoves3, SignAgainstAPairOfLines)
{
    const line3 a(vector3(0, 0, 0), unit_vector3(1, 0, 0));
    const line3 b(vector3(0, 0, 2), unit_vector3(0, 1, 0));
    const line3 w(vector3(0, 1, 1), unit_vector3(1, 0, 0));
    const line3 mirror(vector3(0, -1, 1), unit_vector3(1, 0, 0));
    // The two lines mirror each other in the plane y = 0, and both lie sqrt(2) from a and 1 from
    // b. Distances cannot tell them apart, so the sign must; which of them gets which sign is left
    // open.
    EXPECT_NE(w.sign_against_pair(a, 1, b, 1), mirror.sign_against_pair(a, 1, b, 1));
    EXPECT_NE(w.sign_against_pair(a, 1, b, 0), mirror.sign_against_pair(a, 1, b, 0));
    EXPECT_EQ(w.sign_against_pair(a, 0, b, 0), 0);
    // Parallel lines with only one used tell nothing.
    EXPECT_EQ(w.sign_against_pair(a, 1, line3(vector3(0, 0, 2), a.direction), 0), 0);
}

}  // namespace

// Measurement and applicability against values and tables written out here.
#include "geometry/ellipse.h"
#include "geometry/measurement.h"
#include "geometry_reference.h"
#include "model/engine_settings.h"

#include "gcCurve_w.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using geometry_reference::pi;

// The coordinates are picked so results can be worked by hand: point_a to point_b is 3 across and
// 4 up, hence 5. line_a is y = 1, so point_b at y = 6 lies 5 from it and the centre of circle_b
// lies on it. The expected numbers below depend on these values.
const plain_geometry point_a = plain_geometry::point({1, 2});
const plain_geometry point_b = plain_geometry::point({4, 6});
const plain_geometry line_a = plain_geometry::line({0, 1}, {1, 0});
// The direction has length 2 and runs against line_a, so the distance 3 and the angle pi expected
// for this pair must not depend on a unit or equally directed vector.
const plain_geometry line_parallel = plain_geometry::line({3, 4}, {-2, 0});
const plain_geometry line_crossing = plain_geometry::line({0, 0}, {1, 1});
const plain_geometry circle_a = plain_geometry::circle({0, 0}, 2.0);
const plain_geometry circle_b = plain_geometry::circle({7, 1}, 1.5);
const ellipse_values ellipse_a_values = geometry_reference::ellipse_at({10, -3}, 0.5, 3.0, 1.0);
const plain_geometry ellipse_a = plain_geometry::ellipse(ellipse_a_values);

// The smallest distance between two closed curves given by angle, sampled.
double curve_gap(const std::function<vector2(double)>& c1, const std::function<vector2(double)>& c2)
{
    // The grid compares 1500 x 1500 pairs, about 2.25 million, at a step of 2 pi / 1500, roughly
    // 0.0042. It only has to land in the right valley, because the refinement below supplies the
    // precision.
    const int n = 1500;
    double best = 1e300;
    double b1 = 0, b2 = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double t1 = 2 * pi * i / n, t2 = 2 * pi * j / n;
            const double d = (c1(t1) - c2(t2)).length();
            if (d < best) {
                best = d;
                b1 = t1;
                b2 = t2;
            }
        }
    // Alternate golden refinement on each parameter.
    for (int k = 0; k < 30; ++k) {
        // The bracket of 0.01 to each side spans more than two grid steps, so it encloses the
        // minimum next to the best sample. Each pass holds the other parameter at its latest
        // value, which is why the two searches are repeated instead of run once.
        b1 = geometry_reference::golden_refine([&](double t) { return (c1(t) - c2(b2)).length(); }, b1 - 0.01, b1 + 0.01)
                 .angle;
        b2 = geometry_reference::golden_refine([&](double t) { return (c1(b1) - c2(t)).length(); }, b2 - 0.01, b2 + 0.01)
                 .angle;
    }
    return (c1(b1) - c2(b2)).length();
}

plain_geometry unit_circle_at_origin()
{
    return plain_geometry::circle({0, 0}, 1.0);
}

// An unsigned reference distance, found by searching a full turn of the ellipse's parameter
// independently of the measuring code under test.
double point_to_ellipse(const vector2& q, const ellipse_values& e)
{
    return geometry_reference::minimise_on_turn([&](double t) { return (ellipse_point_at(e, t) - q).length(); }).value;
}

}  // namespace

// Every code from 0 to 20 runs over the same pairs, which separates the pairs that answer under
// each code from those that depend on it. The ASSERT checks stop the test at a refused
// measurement, so a stale v is not compared.
TEST(GeometryMeasurement, PairValueForEveryType)
{
    const double lin = 1e-7;
    const vector2 d_cross = unit_vector({1, 1});
    // Measured from line_a to line_crossing, counterclockwise: cross and dot are both about 0.707,
    // so the angle is pi / 4.
    const double angle_a_cross = std::atan2(vector2(1, 0).cross(d_cross), vector2(1, 0).dot(d_cross));
    gcCircle_w arc({3, 3, 0}, 1.0);
    gc_curve_evaluator arc_curve(arc, transform2(), 0);
    // The position (3, 3) is stated separately from the curve, and the evaluator is passed by
    // address, so arc and arc_curve are declared here to outlive the whole loop.
    const geometry_values curve(plain_geometry::other(ZEM_PARAMETRIC, {3, 3}), &arc_curve);
    const double e_to_circle = curve_gap([&](double t) { return ellipse_point_at(ellipse_a_values, t); },
                                         [](double t) { return vector2(7 + 1.5 * std::cos(t), 1 + 1.5 * std::sin(t)); });

    for (int d_type = 0; d_type <= 20; ++d_type) {
        SCOPED_TRACE(d_type);
        double v = -1;
        // Point-like pairs and point-line pairs answer whatever the d_type.
        ASSERT_EQ(measure_pair_value(d_type, v, point_a, point_b), 1);
        EXPECT_NEAR(v, 5.0, 1e-15);
        ASSERT_EQ(measure_pair_value(d_type, v, circle_a, circle_b), 1);
        // Two circles answer with the distance of their centres, about 7.07, and not with the gap
        // between their outlines, which would be 3.5 less.
        EXPECT_NEAR(v, std::hypot(7.0, 1.0), 1e-15);
        ASSERT_EQ(measure_pair_value(d_type, v, point_b, line_a), 1);
        EXPECT_NEAR(v, 5.0, 1e-15);
        ASSERT_EQ(measure_pair_value(d_type, v, line_a, point_b), 1);
        EXPECT_NEAR(v, 5.0, 1e-15);
        // Sets never.
        EXPECT_EQ(measure_pair_value(d_type, v, line_a, plain_geometry::other(ZEM_SET, {})), 0);

        if (d_type == ZEM_ANGLE) {
            ASSERT_EQ(measure_pair_value(d_type, v, line_a, line_crossing), 1);
            EXPECT_NEAR(v, angle_a_cross, 1e-15);
            ASSERT_EQ(measure_pair_value(d_type, v, line_crossing, line_a), 1);
            // Swapping the lines gives the rest of the full turn, 7 pi / 4, because the angle is
            // directed and kept non-negative.
            EXPECT_NEAR(v, 2 * pi - angle_a_cross, 1e-14);
            ASSERT_EQ(measure_pair_value(d_type, v, line_a, line_parallel), 1);
            EXPECT_NEAR(v, pi, 1e-15);
            continue;
        }
        // A parametric curve: the distance of the positions.
        ASSERT_EQ(measure_pair_value(d_type, v, curve, point_a), 1);
        // From (3, 3) to (1, 2) this is the square root of 5. The radius 1 of the arc plays no
        // part.
        EXPECT_NEAR(v, std::hypot(2.0, 1.0), 1e-15);
        // Parallel lines: their distance; crossing lines none, with 0 written.
        ASSERT_EQ(measure_pair_value(d_type, v, line_a, line_parallel), 1);
        EXPECT_NEAR(v, 3.0, 1e-15);
        // A value other than 0 is put in first, so the check below proves that a refused crossing
        // pair overwrites v.
        v = 5;
        EXPECT_EQ(measure_pair_value(d_type, v, line_a, line_crossing), 0);
        EXPECT_EQ(v, 0.0);
        // Other kind pairs only for distances: the closest pair.
        v = -1;
        // This refusal keeps the opposite rule to crossing lines: under a code other than
        // ZEM_DISTANCE the caller's v stays as it was, here -1.
        const int ok = measure_pair_value(d_type, v, ellipse_a, circle_b);
        if (d_type == ZEM_DISTANCE) {
            ASSERT_EQ(ok, 1);
            EXPECT_NEAR(v, e_to_circle, lin);
            ASSERT_EQ(measure_pair_value(d_type, v, point_b, ellipse_a), 1);
            EXPECT_NEAR(v, point_to_ellipse(point_b.position, ellipse_a_values), lin);
            ASSERT_EQ(measure_pair_value(d_type, v, line_a, circle_b), 1);
            EXPECT_NEAR(v, 0.0, lin);  // the line runs through the circle's centre
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(v, -1);
        }
    }
}

TEST(GeometryMeasurement, ValueByDType)
{
    // Perpendicular and parallel yield the plain directed angle, not the deviation from a right
    // angle or from zero: line_crossing to line_a is 7 pi / 4, and the other order pi / 4.
    EXPECT_NEAR(measure_value_by_d_type(line_crossing, line_a, ZEM_PERPENDICULAR, nullptr), 2 * pi - pi / 4, 1e-14);
    EXPECT_NEAR(measure_value_by_d_type(line_a, line_crossing, ZEM_PARALLEL, nullptr), pi / 4, 1e-14);
    EXPECT_NEAR(measure_value_by_d_type(circle_a, circle_b, ZEM_CONCENTRIC, nullptr), std::hypot(7.0, 1.0), 1e-14);
    // For two circles of the same type, coincidence adds the radius difference to the centre
    // distance: 7.071 + 0.5 = 7.571, so it reaches 0 only when both agree.
    EXPECT_NEAR(measure_value_by_d_type(circle_a, circle_b, ZEM_COINCIDENT, nullptr), std::hypot(7.0, 1.0) + 0.5,
                1e-14);
    // Different circle types: as a distance (the gap between the circles).
    const plain_geometry variant = plain_geometry::circle({7, 1}, 1.5, circle_variant_type);
    // Here both radii are taken off the centre distance: 7.071 - (2 + 1.5) = 3.571.
    EXPECT_NEAR(measure_value_by_d_type(circle_a, variant, ZEM_COINCIDENT, nullptr), std::hypot(7.0, 1.0) - 3.5,
                1e-14);
    EXPECT_NEAR(measure_value_by_d_type(point_a, circle_b, ZEM_TANGENT, nullptr),
                std::hypot(6.0, 1.0) - 1.5, 1e-14);
    const vector2 x(1, 0);
    // With a direction given, only the component along it counts: 4 - 1 = 3 instead of the full
    // distance 5.
    EXPECT_NEAR(measure_value_by_d_type(point_a, point_b, ZEM_DISTANCE, &x), 3.0, 1e-15);
    EXPECT_NEAR(measure_value_by_d_type(circle_a, circle_b, ZEM_EQUAL_RADIUS, nullptr), 0.5, 1e-15);
    const plain_geometry e2 = plain_geometry::ellipse(geometry_reference::ellipse_at({0, 0}, 0, 5, 0.25));
    // The difference is signed, first minus second: 3 - 5 = -2 for the major radii and 1 - 0.25 =
    // 0.75 for the minor ones.
    EXPECT_NEAR(measure_value_by_d_type(ellipse_a, e2, ZEM_INTERNAL_EQUAL_MAJOR_RADIUS, nullptr), -2.0, 1e-15);
    EXPECT_NEAR(measure_value_by_d_type(ellipse_a, e2, ZEM_INTERNAL_EQUAL_MINOR_RADIUS, nullptr), 0.75, 1e-15);
    EXPECT_EQ(measure_value_by_d_type(ellipse_a, e2, ZEM_SYMMETRIC, nullptr), 0.0);
}

TEST(GeometryMeasurement, SimpleValues)
{
    double v = 7;
    EXPECT_EQ(radius_value_by_d_type(ZEM_RADIUS, v, circle_b), 1);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(radius_value_by_d_type(ZEM_MAJOR_RADIUS, v, ellipse_a), 1);
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(radius_value_by_d_type(ZEM_MINOR_RADIUS, v, ellipse_a), 1);
    EXPECT_EQ(v, 1.0);
    // The sentinel 7 shows that a code which names no radius returns 0 and leaves v alone.
    v = 7;
    EXPECT_EQ(radius_value_by_d_type(ZEM_DISTANCE, v, circle_b), 0);
    EXPECT_EQ(v, 7);

    vector2 d(9, 9);
    // The difference runs from the first geometry to the second: (7 - 1, 1 - 2) = (6, -1).
    EXPECT_EQ(position_difference(d, point_a, circle_b), 1);
    EXPECT_EQ(d.x, 6.0);
    EXPECT_EQ(d.y, -1.0);
    d = {9, 9};
    // With a line the call still returns 1 but does not write d, so a return of 1 alone does not
    // mean that d was filled.
    EXPECT_EQ(position_difference(d, point_a, line_a), 1);
    EXPECT_EQ(d.x, 9.0);

    EXPECT_EQ(measured_d_type(ZEM_PARALLEL), ZEM_ANGLE);
    EXPECT_EQ(measured_d_type(ZEM_PERPENDICULAR), ZEM_ANGLE);
    EXPECT_EQ(measured_d_type(ZEM_COINCIDENT), ZEM_DISTANCE);
    EXPECT_EQ(measured_d_type(ZEM_TANGENT), ZEM_DISTANCE);
    EXPECT_EQ(measured_d_type(ZEM_RADIUS), ZEM_RADIUS);

    // The arguments come in the order of atan2, sine part first. Negative results are lifted by a
    // full turn, so (-1, 0) gives 1.5 pi.
    EXPECT_EQ(angle_0_2pi(0.0, 1.0), 0.0);
    EXPECT_NEAR(angle_0_2pi(-1.0, 0.0), 1.5 * pi, 1e-15);
    // A tiny negative sine beside a negative cosine makes atan2 return -pi, and the lift must turn
    // that into pi.
    EXPECT_NEAR(angle_0_2pi(-1e-300, -1.0), 2 * pi - pi, 1e-15);
    EXPECT_NEAR(measure_angle(line_crossing, line_a), 2 * pi - pi / 4, 1e-14);
}

// The sign of the relation separates parallel from perpendicular and its size gives the sense: 1
// same, 2 opposite, -1 a quarter turn counterclockwise, -2 a quarter turn clockwise, and 0 for
// everything else.
TEST(GeometryMeasurement, DirectionClasses)
{
    const plain_geometry antiparallel = plain_geometry::line({0, 0}, {-1, 0});
    const plain_geometry up = plain_geometry::line({0, 0}, {0, 1});
    const plain_geometry down = plain_geometry::line({0, 0}, {0, -1});
    EXPECT_EQ(direction_relation(line_a, line_a), 1);
    EXPECT_EQ(direction_relation(line_a, antiparallel), 2);
    EXPECT_EQ(direction_relation(line_a, up), -1);
    EXPECT_EQ(direction_relation(line_a, down), -2);
    EXPECT_EQ(direction_relation(line_a, line_crossing), 0);
    // The quadrants are not numbered around the circle: a backward direction adds 1 and one to the
    // right of line_a adds 2, so (1, -1) is 3 and (-1, -1) is 4. A component of exactly zero
    // counts as non-negative, which puts (0, 1) in 1 and (-1, 0) in 2.
    struct row {
        vector2 d2;
        int quadrant;
    } rows[] = {{{1, 1}, 1}, {{-1, 1}, 2}, {{1, -1}, 3}, {{-1, -1}, 4}, {{1, 0}, 1}, {{0, 1}, 1}, {{-1, 0}, 2}};
    for (const row& r : rows)
        EXPECT_EQ(direction_quadrant(line_a, plain_geometry::line({0, 0}, r.d2)), r.quadrant);
}

namespace {

// The applicability tables written out from their rows.
bool circle_t(int t)
{
    return t == 2 || t == 6;
}
bool dir_t(int t)
{
    return t == 1 || t == 3 || t == 4;
}
bool conc_t(int t)
{
    return t == 0 || t == 2 || t == 6 || t == 3;
}

// Independent statement of both tables, selected by autoconstrain. The order of the early returns
// matters: type 5 and a missing first type are refused before anything else, then come the
// one-geometry codes, and only then is a missing second type refused.
int expected_applies(int d, int t1, int t2, bool autoconstrain)
{
    if (t1 == 5 || t2 == 5 || t1 < 0)
        return 0;
    // These codes take a single geometry, so a second type of 0 or more rules them out. Under
    // autoconstrain they skip this branch and end in 0, either at the missing second type or in
    // the default case.
    const bool one_row = d == 3 || d == 10 || d == 11;
    if (!autoconstrain && one_row) {
        if (t2 >= 0)
            return 0;
        return d == 3 ? t1 == 2 : t1 == 3;
    }
    if (t2 < 0)
        return 0;
    // Sorting the types makes the cases written with a and b independent of argument order.
    const int a = std::min(t1, t2), b = std::max(t1, t2);
    // Codes above 20 accept any pair that got this far, for example 21 with types 0 and 7.
    if (d > 20)
        return 1;
    switch (d) {
    case 0:
        return !autoconstrain;
    case 1:
        return !autoconstrain && dir_t(t1) && dir_t(t2);
    case 2:
        return conc_t(t1) && conc_t(t2) && !(autoconstrain && t1 == 0 && t2 == 0);
    case 4:
    case 5:
        return dir_t(t1) && dir_t(t2);
    case 6:
        // Under autoconstrain exactly one side must be type 0. Otherwise equal types and circle
        // pairs pass too, so (2, 2) and (2, 6) apply only without it.
        return autoconstrain ? (a == 0 && b != 0) : (t1 == t2 || a == 0 || (circle_t(t1) && circle_t(t2)));
    case 7:
        // Looking at the larger type is enough: (1, 2) passes, while (1, 1) fails on b and (0, 2)
        // fails on a.
        return (circle_t(b) || b == 3 || b == 4) && a != 0;
    case 8:
        return autoconstrain && ((t1 == t2 && t1 != 4) || (circle_t(t1) && circle_t(t2)));
    case 12:
        return circle_t(t1) && circle_t(t2);
    case 15:
        // One side must be type 4 and the other a lower type. (4, 4) fails on a, and (4, 6) fails
        // because 6 becomes b.
        return b == 4 && a < 4;
    case 19:
    case 20:
        return t1 == 3 && t2 == 3;
    default:
        return 0;
    }
}

}  // namespace

// The ranges go past the listed codes and types at both ends, so missing geometries, the rule
// above 20 and the unlisted type 7 are covered as well.
TEST(GeometryApplicability, TablesForEveryKindPair)
{
    for (int d = -1; d <= 22; ++d)
        for (int t1 = -1; t1 <= 7; ++t1)
            for (int t2 = -1; t2 <= 7; ++t2) {
                SCOPED_TRACE(testing::Message() << "d_type " << d << " types " << t1 << ", " << t2);
                EXPECT_EQ(d_type_applies(d, t1, t2), expected_applies(d, t1, t2, false));
                EXPECT_EQ(autoconstrain_type_applies(d, t1, t2), expected_applies(d, t1, t2, true));
            }
}

TEST(GeometryApplicability, NamedCases)
{
    EXPECT_EQ(d_type_applies(ZEM_RADIUS, circle_variant_type, no_geometry), 0);
    EXPECT_EQ(d_type_applies(ZEM_RADIUS, ZEM_CIRCLE, no_geometry), 1);
    EXPECT_EQ(d_type_applies(ZEM_COINCIDENT, ZEM_CIRCLE, circle_variant_type), 1);
    EXPECT_EQ(autoconstrain_type_applies(ZEM_CONCENTRIC, ZEM_POINT, ZEM_POINT), 0);
    EXPECT_EQ(autoconstrain_type_applies(ZEM_CONCENTRIC, ZEM_POINT, ZEM_CIRCLE), 1);
}

TEST(GeometryApplicability, ThreeAndFourGeometries)
{
    const int types[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7};
    for (int t1 : types)
        for (int t2 : types)
            for (int t3 : types) {
                SCOPED_TRACE(testing::Message() << t1 << " " << t2 << " " << t3);
                const bool sym_type = t1 == 0 || t1 == 1 || t1 == 2 || t1 == 3 || t1 == 6;
                // The third geometry must be type 1, and the first two must match in type. Types 2
                // and 6 may be mixed, but equal pairs of 4, 5, 7 or -1 are refused.
                const bool sym = t3 == 1 && ((t1 == t2 && sym_type) || (circle_t(t1) && circle_t(t2)));
                EXPECT_EQ(d3_type_applies(ZEM_SYMMETRIC, t1, t2, t3), sym ? 1 : 0);
                const bool mid = t3 == 0 && t1 == t2 && (t1 == 0 || t1 == 1);
                EXPECT_EQ(d3_type_applies(ZEM_MIDPOINT, t1, t2, t3), mid ? 1 : 0);
                EXPECT_EQ(d3_type_applies(ZEM_DISTANCE, t1, t2, t3), 0);
            }
    // Only the addresses of these variables are used, as identities, so they need no values.
    int a, b, c, d;
    const identified_type p1{ZEM_POINT, &a}, p2{ZEM_POINT, &b}, l3{ZEM_LINE, &c}, p4{ZEM_POINT, &d};
    EXPECT_EQ(d4_type_applies(ZEM_EQUAL_DISTANCE, p1, p2, l3, p4), 1);
    // The two pairs may not be the same pair, in either order. Sharing a single geometry is
    // allowed, as the case with p1 and l3 shows.
    EXPECT_EQ(d4_type_applies(ZEM_EQUAL_DISTANCE, p1, p2, p2, p1), 0);
    EXPECT_EQ(d4_type_applies(ZEM_EQUAL_DISTANCE, p1, p2, p1, p2), 0);
    EXPECT_EQ(d4_type_applies(ZEM_EQUAL_DISTANCE, p1, p2, p1, l3), 1);
    EXPECT_EQ(d4_type_applies(ZEM_EQUAL_DISTANCE, p1, p2, l3, {ZEM_CIRCLE, &d}), 0);
    EXPECT_EQ(d4_type_applies(ZEM_DISTANCE, p1, p2, l3, p4), 0);
}

TEST(GeometryApplicability, EquationCounts)
{
    EXPECT_EQ(d_type_equation_count(ZEM_CONCENTRIC, 2, 2), 2);
    EXPECT_EQ(d_type_equation_count(ZEM_INTERNAL_OFFSET_POINTS, 0, 0), 2);
    EXPECT_EQ(d_type_equation_count(ZEM_INTERNAL_SYMMETRY_MEMBER, 3, 3), 3);
    EXPECT_EQ(d_type_equation_count(ZEM_INTERNAL_SYMMETRY_AXIS, 2, 2), 2);
    // The count follows the types as well as the code: two points share x and y, two circles also
    // share a radius, and a point on a circle loses just one freedom.
    EXPECT_EQ(d_type_equation_count(ZEM_COINCIDENT, 0, 0), 2);
    EXPECT_EQ(d_type_equation_count(ZEM_COINCIDENT, 2, 2), 3);
    EXPECT_EQ(d_type_equation_count(ZEM_COINCIDENT, 3, 3), 5);
    EXPECT_EQ(d_type_equation_count(ZEM_COINCIDENT, 1, 1), 1);
    EXPECT_EQ(d_type_equation_count(ZEM_COINCIDENT, 0, 2), 1);
    EXPECT_EQ(d_type_equation_count(21, 2, 2), 3);
    EXPECT_EQ(d_type_equation_count(ZEM_DISTANCE, 2, 2), 1);
}

TEST(GeometryMeasurement, DirectedDistanceOfTwoCircles)
{
    dimension_end_data end;
    const vector2 dir = unit_vector({2, 1});
    // Each circle offers its two extremes along the direction. The expected value is the smallest
    // of the four projected gaps: circle_a reaches 2 and circle_b starts at 6.708 - 1.5 = 5.208,
    // giving 3.208.
    const vector2 e1[2] = {circle_a.position + 2.0 * dir, circle_a.position - 2.0 * dir};
    const vector2 e2[2] = {circle_b.position + 1.5 * dir, circle_b.position - 1.5 * dir};
    double want = 1e300;
    for (const vector2& p : e1)
        for (const vector2& q : e2)
            want = std::min(want, std::fabs((p - q).dot(dir)));
    double v = 0;
    // The direction is passed as (4, 2) while the reference uses its unit vector, so the result
    // must not scale with the length.
    ASSERT_EQ(measure_directed_distance(circle_a, circle_b, end, {4, 2}, v), 1);
    EXPECT_NEAR(v, want, 1e-14);

    // A help point on the first circle keeps only the extreme nearer it.
    end.on[0].has_location = 1;
    // This lies beside the extreme at -2 along the direction, so the shortest remaining gap grows
    // to 5.208 + 2 = 7.208.
    end.on[0].point = {-1.9, -1.0};
    ASSERT_EQ(measure_directed_distance(circle_a, circle_b, end, {4, 2}, v), 1);
    double want_help = 1e300;
    for (const vector2& q : e2)
        want_help = std::min(want_help, std::fabs((e1[1] - q).dot(dir)));
    EXPECT_NEAR(v, want_help, 1e-14);

    // Lines have no extent along a direction.
    EXPECT_EQ(measure_directed_distance(line_a, circle_b, dimension_end_data(), {1, 0}, v), 0);
}

TEST(GeometryMeasurement, DirectedSeparationExtremes)
{
    // Two points of the same projection: the first pair found wins the tie.
    vector2 a, b;
    ASSERT_EQ(directed_separation(point_a, circle_a, dimension_end_data(), {0, 1}, a, b), 1);
    EXPECT_EQ(a.x, 1.0);
    EXPECT_NEAR(b.y, 2.0, 1e-15);  // c + r u: its projection 2 equals the point's
    // Ellipse without a help point: its extremes along the direction.
    ASSERT_EQ(directed_separation(ellipse_a, point_b, dimension_end_data(), {1, 0}, a, b), 1);
    const auto x_of = [&](double t) { return ellipse_point_at(ellipse_a_values, t).x; };
    const double x_max = -geometry_reference::minimise_on_turn([&](double t) { return -x_of(t); }).value;
    const double x_min = geometry_reference::minimise_on_turn(x_of).value;
    EXPECT_TRUE(std::fabs(a.x - x_max) < 1e-9 || std::fabs(a.x - x_min) < 1e-9);
    // Either extreme passes the check above; this one insists on the extreme nearer to the point's
    // x of 4.
    EXPECT_NEAR(std::fabs(a.x - 4.0), std::min(std::fabs(x_max - 4.0), std::fabs(x_min - 4.0)), 1e-9);
    // A parametric curve: refined from its help location against the line
    // across the direction.
    gcCircle_w c({0, 0, 0}, 1.0);
    gc_curve_evaluator curve(c, transform2(), 0);
    dimension_end_data end;
    end.on[0].has_location = 1;
    // The start parameter 0.2 lies near the solution at parameter 0, where the unit circle comes
    // closest to the line x = 4, at (1, 0).
    end.on[0].parameter = 0.2;
    ASSERT_EQ(directed_separation({plain_geometry::other(ZEM_PARAMETRIC, {}), &curve}, point_b, end, {1, 0}, a, b),
              1);
    EXPECT_NEAR(a.x, 1.0, 1e-9);
    EXPECT_NEAR(a.y, 0.0, 1e-9);
}

TEST(GeometryMeasurement, DimensionValueThroughHelpPoints)
{
    // Without a code and help points: the constructive solver's pair value
    // (point and circle centre: their distance; parallel lines: the signed
    // distance by the side word).
    dimension_end_data end;
    double v = 3;
    // With code 0 the point and circle use the pair value, with code 1 they do not, yet the
    // parallel lines still do.
    EXPECT_EQ(measured_by_pair_value(0, end, point_a, circle_a), 1);
    EXPECT_EQ(measured_by_pair_value(1, end, point_a, circle_a), 0);
    EXPECT_EQ(measured_by_pair_value(1, end, line_a, line_parallel), 1);
    EXPECT_EQ(measure_dimension_value(v, point_a, circle_a, end, 0, 0, 0.0), 1);
    EXPECT_NEAR(v, std::sqrt(5.0), 1e-12);
    end.side = 2;
    EXPECT_EQ(measure_dimension_value(v, line_a, line_parallel, end, 1, 0, 0.0), 1);
    EXPECT_NEAR(v, 3.0, 1e-12);
    // The same end is used again below and copied into tangent, so the side word must not carry
    // over.
    end.side = 0;
    // A distance to the far side of a circle, by its help point.
    end.help_location_count = 1;
    end.on[0].has_location = 1;
    // This sits next to (-2, 0), the far side of circle_a as seen from (5, 0), so the result is 5
    // + 2 = 7 rather than the near distance 3.
    end.on[0].point = {-2.0, 0.5};
    const plain_geometry p = plain_geometry::point({5, 0});
    ASSERT_EQ(measure_dimension_value(v, circle_a, p, end, 17, 0, 0.0), 1);
    EXPECT_NEAR(v, 7.0, 1e-12);
    // A tangency takes the help-point solve as it comes, without trying flips:
    // the help point on the near side under the far side's code still measures 4.
    dimension_end_data tangent = end;
    tangent.d_type = ZEM_TANGENT;
    tangent.on[0].point = {0.9, 0.1};
    ASSERT_EQ(measure_dimension_value(v, unit_circle_at_origin(), p, tangent, 17, 0, 0.0), 1);
    EXPECT_NEAR(v, 4.0, 1e-12);
    // A target the help points realise is answered as it is.
    ASSERT_EQ(measure_dimension_value(v, circle_a, p, end, 17, 1, 7.0 + 1e-10), 1);
    // The comparison is exact: the target itself comes back, not the measured 7, although the two
    // differ by only 1e-10.
    EXPECT_EQ(v, 7.0 + 1e-10);
}

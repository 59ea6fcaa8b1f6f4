/*
 * Checks the geometry predicates on small hand-built plain_geometry values, with no model behind
 * them. Each test feeds points, lines, circles and ellipses to the free functions and compares the
 * 0/1 answer, mask, count or ordering sign with a value worked out by hand. Reflections are the
 * exception: they are compared with an independent formula in complex numbers. Many cases come in
 * pairs, one just inside the shared tolerances and one just outside, so a change of tolerance or
 * of what is compared shows up as a single failing line.
 */
#include "geometry/geometry_predicates.h"

#include "model/engine_settings.h"
#include "tests/geometry_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Linear tolerance for positions, radii and offsets. The near misses below are sized around it: a
// gap of 0.5e-8 has to pass and one of 2e-8 has to fail.
constexpr double lin = 1e-8;
// Angular tolerance for unit directions. It is far tighter than the linear one, so tilts of 1e-6
// in the tests count as real differences.
constexpr double ang = 1e-11;
constexpr double pi = 3.14159265358979323846;

using complex = std::complex<double>;

// Takes x as the real part and y as the imaginary part, so that multiplying by a unit complex
// number turns the vector.
complex as_complex(const vector2& v)
{
    return {v.x, v.y};
}

// Reflection in the line through a at angle phi: a + e^(2i phi) conj(z - a).
vector2 reference_mirror(const vector2& p, const vector2& a, double phi)
{
    // With a = (1.5, -0.5), phi = pi/2 and p = (3, 4): p - a is 1.5 + 4.5i, its conjugate times
    // e^(i pi) is -1.5 + 4.5i, and adding a gives (0, 4), the image across x = 1.5. Passing a =
    // (0, 0) reflects a direction instead of a position.
    complex z = as_complex(a) + std::polar(1.0, 2.0 * phi) * std::conj(as_complex(p) - as_complex(a));
    return {z.real(), z.imag()};
}

plain_geometry make_ellipse(vector2 c, double angle, double a, double b)
{
    return plain_geometry::ellipse(geometry_reference::ellipse_at(c, angle, a, b));
}

TEST(geometry_predicates, type_tables)
{
    // Types 0 point .. 7 variable, then an unknown code.
    const int circle[] = {0, 0, 1, 0, 0, 0, 1, 0, 0};
    // The tables are indexed by type code, so a new type needs an entry in every one of them and a
    // longer loop below.
    const int direction[] = {0, 1, 0, 1, 1, 0, 0, 0, 0};
    const int curve[] = {0, 0, 1, 1, 1, 0, 1, 0, 0};
    // Differs from the position table only at type 2 (3 against 2) and type 3 (5 against 3), the
    // types whose sizes are counted here and left out there.
    const int freedoms[] = {2, 2, 3, 5, 3, 3, 2, 1, 0};
    const int position[] = {2, 2, 2, 3, 3, 3, 2, 1, 0};
    // Codes 0, 2 and 6 share kind 0, and 3 and 4 share kind 3; the others, even the unknown 8, map
    // to themselves. The ordering test depends on a point and a circle being of one kind.
    const int kind[] = {0, 1, 0, 3, 3, 5, 0, 7, 8};
    for (int t = 0; t <= 8; ++t) {
        EXPECT_EQ(is_circle_type(t), circle[t]) << t;
        EXPECT_EQ(is_direction_type(t), direction[t]) << t;
        EXPECT_EQ(has_curve_shape(t), curve[t]) << t;
        EXPECT_EQ(type_freedoms(t), freedoms[t]) << t;
        EXPECT_EQ(type_position_freedoms(t), position[t]) << t;
        EXPECT_EQ(type_kind(t), kind[t]) << t;
    }
    // Codes below and above the table must give 0 rather than index outside it.
    EXPECT_EQ(type_freedoms(-1), 0);
    EXPECT_EQ(type_position_freedoms(100), 0);
}

TEST(geometry_predicates, directions_and_crossings)
{
    const vector2 d = unit_vector({1.0, 2.0});
    EXPECT_EQ(are_parallel(d, -d, ang), 1);  // antiparallel lines are parallel
    // The tilt is about 1e-9 / 5 = 2e-10 radians, small but still twenty times the angular
    // tolerance.
    EXPECT_EQ(are_parallel(d, unit_vector({1.0, 2.0 + 1e-9}), ang), 0);
    EXPECT_EQ(are_perpendicular(d, d.perpendicular(), ang), 1);
    EXPECT_EQ(are_perpendicular(d, -d.perpendicular(), ang), 1);
    EXPECT_EQ(are_perpendicular(d, d, ang), 0);
    // The first vector need not have unit length and no tolerance is passed. (-2, 1) . (1, 2) = 0,
    // while 1.001 leaves 0.002 before division by sqrt 5.
    EXPECT_EQ(is_perpendicular_to_vector({-2.0, 1.0}, d), 1);
    EXPECT_EQ(is_perpendicular_to_vector({-2.0, 1.001}, d), 0);

    vector2 x(9.0, 9.0);
    // The lines y = x and y = 2 - x meet at (1, 1). The starting value (9, 9) shows that the
    // result was really written.
    ASSERT_EQ(intersect_lines({0.0, 0.0}, unit_vector({1.0, 1.0}), {0.0, 2.0}, unit_vector({1.0, -1.0}), x), 1);
    EXPECT_NEAR(x.x, 1.0, 1e-15);
    EXPECT_NEAR(x.y, 1.0, 1e-15);
    ASSERT_EQ(intersect_lines({3.0, -1.0}, {0.0, 1.0}, {0.0, 4.0}, {1.0, 0.0}, x), 1);
    EXPECT_EQ(x.x, 3.0);
    EXPECT_EQ(x.y, 4.0);
    vector2 untouched(9.0, 9.0);
    // Antiparallel directions have no single crossing: the call returns 0 and must leave the
    // output as the caller set it.
    EXPECT_EQ(intersect_lines({0.0, 0.0}, d, {5.0, 0.0}, -d, untouched), 0);
    EXPECT_EQ(untouched.x, 9.0);
    EXPECT_EQ(untouched.y, 9.0);
    EXPECT_EQ(positions_coincide({1.0, 1.0}, {1.0, 1.0 + 0.5e-8}, lin), 1);
    EXPECT_EQ(positions_coincide({1.0, 1.0}, {1.0, 1.0 + 2e-8}, lin), 0);
}

TEST(geometry_predicates, identical_geometries)
{
    const plain_geometry c2 = plain_geometry::circle({1.0, 2.0}, 3.0);
    // The two circle types compare as equals, and the centre and radius each differ by 1e-9,
    // within the linear tolerance.
    const plain_geometry c6 = plain_geometry::circle({1.0, 2.0 + 1e-9}, 3.0 + 1e-9, circle_variant_type);
    EXPECT_EQ(geometries_identical(c2, c6, lin, ang), 1);
    EXPECT_EQ(geometries_identical(c6, c2, lin, ang), 1);
    EXPECT_EQ(geometries_identical(c2, plain_geometry::circle({1.0, 2.0}, 3.1), lin, ang), 0);
    // Equal radii do not turn an ellipse into a circle; the types are not matched across this
    // boundary even though the shapes agree.
    EXPECT_EQ(geometries_identical(c2, make_ellipse({1.0, 2.0}, 0.0, 3.0, 3.0), lin, ang), 0);
    // The same infinite line from another point and the other sense.
    const plain_geometry l1 = plain_geometry::line({0.0, 1.0}, {1.0, 1.0});
    EXPECT_EQ(geometries_identical(l1, plain_geometry::line({5.0, 6.0}, {-2.0, -2.0}), lin, ang), 1);
    // The point lies 0.1 above y = x + 1, about 0.07 from the line, so the parallel direction
    // alone is not enough.
    EXPECT_EQ(geometries_identical(l1, plain_geometry::line({5.0, 6.1}, {-2.0, -2.0}), lin, ang), 0);
    const plain_geometry e1 = make_ellipse({0, 0}, 0.3, 2.0, 1.0);
    // A half turn maps an ellipse onto itself, so its axis direction is compared without regard to
    // sense.
    EXPECT_EQ(geometries_identical(e1, make_ellipse({0, 0}, 0.3 + pi, 2.0, 1.0), lin, ang), 1);
    EXPECT_EQ(geometries_identical(e1, make_ellipse({0, 0}, 0.3, 2.0, 1.1), lin, ang), 0);
    EXPECT_EQ(geometries_identical(e1, make_ellipse({0, 0}, 0.31, 2.0, 1.0), lin, ang), 0);
    EXPECT_EQ(geometries_identical(plain_geometry::point({1, 1}), plain_geometry::point({1, 1}), lin, ang), 1);
    // Sets and variables are not identical even to an equal value, so a caller cannot use this
    // answer to merge them.
    EXPECT_EQ(geometries_identical(plain_geometry::other(ZEM_SET, {}), plain_geometry::other(ZEM_SET, {}), lin, ang), 0);
    EXPECT_EQ(geometries_identical(plain_geometry::other(variable_type, {}), plain_geometry::other(variable_type, {}),
                                   lin, ang),
              0);
}

TEST(geometry_predicates, same_rigid_placement_ignores_scales)
{
    transform2 t1;
    t1.rotate(0.7);
    t1.translate({1.0, -2.0});
    transform2 t2 = t1;
    // Only the scales change here; rotation and translation stay those of t1, and those two alone
    // decide the answer.
    t2.scale1 = 3.0;
    t2.scale2 = 0.5;
    EXPECT_EQ(same_rigid_placement(t1, t2), 1);
    transform2 t3 = t1;
    t3.translate({1e-6, 0.0});
    EXPECT_EQ(same_rigid_placement(t1, t3), 0);
    transform2 t4 = t1;
    t4.rotate(1e-6);
    EXPECT_EQ(same_rigid_placement(t1, t4), 0);
    EXPECT_EQ(same_rigid_placement(transform2(), transform2()), 1);
}

TEST(geometry_predicates, incidence_and_contact)
{
    // Starts at an impossible distance, so the 0.0 expected below proves that the call stored a
    // value.
    double distance = -1.0;
    const plain_geometry curve = plain_geometry::other(ZEM_PARAMETRIC, {});
    // A point is reported as lying on any parametric curve, at distance 0, without evaluating the
    // curve. Callers must not read this as a measured result.
    EXPECT_EQ(geometry_on_geometry(plain_geometry::point({5.0, 5.0}), curve, &distance, lin, ang), 1);
    EXPECT_EQ(distance, 0.0);
    const plain_geometry circle = plain_geometry::circle({0.0, 0.0}, 5.0);
    EXPECT_EQ(geometry_on_geometry(circle, plain_geometry::point({3.0, 4.0}), &distance, lin, ang), 1);
    EXPECT_NEAR(distance, 0.0, 1e-15);
    EXPECT_EQ(geometry_on_geometry(plain_geometry::point({3.0, 4.5}), circle, &distance, lin, ang), 0);
    // The distance is stored even when the answer is 0: hypot(3, 4.5) - 5 is about 0.408. The next
    // call shows that a null pointer is accepted when the distance is not wanted.
    EXPECT_NEAR(distance, std::hypot(3.0, 4.5) - 5.0, 1e-15);
    EXPECT_EQ(geometry_on_geometry(plain_geometry::point({3.0, 4.5}), circle, nullptr, lin, ang), 0);
    const plain_geometry line = plain_geometry::line({0.0, 5.0}, {1.0, 0.0});
    // The line y = 5 is tangent to this circle, yet tangency is not incidence; geometries_touch
    // below answers 1 for the same pair.
    EXPECT_EQ(geometry_on_geometry(line, circle, &distance, lin, ang), 0);  // neither is a point
    EXPECT_EQ(geometry_on_geometry(line, plain_geometry::line({9.0, 5.0}, {-1.0, 0.0}), nullptr, lin, ang), 1);

    EXPECT_EQ(geometries_touch(circle, line, lin), 1);
    EXPECT_EQ(geometries_touch(line, circle, lin), 1);
    EXPECT_EQ(geometries_touch(circle, plain_geometry::line({0.0, 5.1}, {1.0, 0.0}), lin), 0);
    // External contact: the centres are 8 apart, which equals 5 + 3.
    EXPECT_EQ(geometries_touch(circle, plain_geometry::circle({8.0, 0.0}, 3.0), lin), 1);

    EXPECT_EQ(kinds_coincide(plain_geometry::point({1, 2}), plain_geometry::circle({1, 2}, 4.0)), 1);
    EXPECT_EQ(kinds_coincide(line, plain_geometry::line({3.0, -7.0}, {-1.0, 0.0})), 1);
    EXPECT_EQ(kinds_coincide(line, plain_geometry::point({0, 5})), 0);
    EXPECT_EQ(kinds_coincide(make_ellipse({0, 0}, 0.0, 2, 1), make_ellipse({0, 0}, 0.0, 2, 1)), 1);
    EXPECT_EQ(kinds_coincide(make_ellipse({0, 0}, 0.0, 2, 1), curve), 0);
    EXPECT_EQ(kinds_coincide(plain_geometry::other(ZEM_SET, {}), plain_geometry::other(ZEM_SET, {})), 0);
}

TEST(geometry_predicates, midpoints_and_equal_distances)
{
    const plain_geometry p1 = plain_geometry::point({0.0, 0.0});
    const plain_geometry p2 = plain_geometry::point({4.0, 0.0});
    EXPECT_EQ(is_midpoint_of(p1, p2, plain_geometry::point({2.0, 0.0}), lin), 1);
    // Both distances are sqrt(4 + 49), so any point of the perpendicular bisector passes. A true
    // midpoint needs a further condition from the caller.
    EXPECT_EQ(is_midpoint_of(p1, p2, plain_geometry::point({2.0, 7.0}), lin), 1);  // equidistance only
    EXPECT_EQ(is_midpoint_of(p1, p2, plain_geometry::point({2.1, 0.0}), lin), 0);
    const plain_geometry l1 = plain_geometry::line({0.0, 1.0}, {1.0, 0.0});
    const plain_geometry l2 = plain_geometry::line({0.0, 5.0}, {1.0, 0.0});
    // For two lines the perpendicular distances are compared: y = 3 is 2 away from both y = 1 and
    // y = 5, wherever the point sits along them.
    EXPECT_EQ(is_midpoint_of(l1, l2, plain_geometry::point({9.0, 3.0}), lin), 1);
    EXPECT_EQ(is_midpoint_of(l1, p2, plain_geometry::point({9.0, 3.0}), lin), 0);
    // Two circles are refused as ends, although here the distances to the point would be equal.
    EXPECT_EQ(is_midpoint_of(plain_geometry::circle({}, 1), plain_geometry::circle({}, 1), p1, lin), 0);

    EXPECT_EQ(distances_equal(p1, p2, plain_geometry::point({1.0, 1.0}), plain_geometry::point({1.0, 5.0}), lin, ang), 1);
    EXPECT_EQ(distances_equal(l1, l2, p1, p2, lin, ang), 1);
    // Lines have a distance only when parallel; a tilt of 1e-6 exceeds the angular tolerance and
    // the pair is rejected although the gap is 4 at the base points.
    EXPECT_EQ(distances_equal(l1, plain_geometry::line({0.0, 5.0}, {1.0, 1e-6}), p1, p2, lin, ang), 0);
    // The distance to a circle is taken from its circumference: 5 from the centre less the radius
    // 1 gives 4, the length of p1 to p2.
    EXPECT_EQ(distances_equal(plain_geometry::circle({0, 0}, 1.0), plain_geometry::point({0.0, 5.0}), p1, p2, lin, ang),
              1);
    EXPECT_EQ(distances_equal(p1, p2, l1, plain_geometry::point({3.0, 4.0}), lin, ang), 0);
}

TEST(geometry_predicates, mirrors_agree_with_complex_reflection)
{
    for (double phi : {0.0, 0.3, 1.2, -2.0, pi / 2.0}) {
        const vector2 a(1.5, -0.5);
        const vector2 d(std::cos(phi), std::sin(phi));
        // The last point is a itself, which lies on the axis and must map to itself.
        for (const vector2& p : {vector2(0, 0), vector2(3, 4), vector2(-2, 7), a}) {
            const vector2 m = mirror_point_in_line(p, a, d);
            const vector2 want = reference_mirror(p, a, phi);
            EXPECT_NEAR(m.x, want.x, 1e-13);
            EXPECT_NEAR(m.y, want.y, 1e-13);
            // A direction has no position, so the reference reflects about a line through the
            // origin; using a here would add a false shift.
            const vector2 v = mirror_direction_in_line(p, d);
            const vector2 wv = reference_mirror(p, {0, 0}, phi);
            EXPECT_NEAR(v.x, wv.x, 1e-13);
            EXPECT_NEAR(v.y, wv.y, 1e-13);
        }
    }
    const plain_geometry axis = plain_geometry::line({0.0, 0.0}, {0.0, 1.0});
    const plain_geometry line = plain_geometry::line({1.0, 0.0}, {1.0, 1.0});
    const plain_geometry image = mirror_line_in_line(line, axis);
    EXPECT_NEAR(image.position.x, -1.0, 1e-15);
    EXPECT_NEAR(image.position.y, 0.0, 1e-15);
    // The absolute cross product vanishes for either sense of the direction, so the test does not
    // fix which way the image line runs.
    EXPECT_NEAR(std::fabs(image.direction.cross(unit_vector({-1.0, 1.0}))), 0.0, 1e-15);
}

TEST(geometry_predicates, symmetry_about_an_axis)
{
    const double phi = 0.6;
    const vector2 a(1.0, 2.0);
    const vector2 d(std::cos(phi), std::sin(phi));
    const plain_geometry axis = plain_geometry::line(a, d);
    auto mirror = [&](const vector2& p) { return reference_mirror(p, a, phi); };

    const vector2 p(4.0, -1.0);
    EXPECT_EQ(are_symmetric(plain_geometry::point(p), plain_geometry::point(mirror(p)), axis, lin, ang), 1);
    EXPECT_EQ(are_symmetric(plain_geometry::point(p), plain_geometry::point(mirror(p) + vector2(0, 3e-8)), axis, lin,
                            ang),
              0);
    EXPECT_EQ(are_symmetric(plain_geometry::circle(p, 2.0), plain_geometry::circle(mirror(p), 2.0, circle_variant_type),
                            axis, lin, ang),
              1);
    EXPECT_EQ(are_symmetric(plain_geometry::circle(p, 2.0), plain_geometry::circle(mirror(p), 2.1), axis, lin, ang), 0);
    EXPECT_EQ(are_symmetric(plain_geometry::circle(p, 2.0), plain_geometry::point(mirror(p)), axis, lin, ang), 0);

    const vector2 ld = unit_vector({1.0, -3.0});
    const plain_geometry l1 = plain_geometry::line(p, ld);
    const vector2 lmd = reference_mirror(ld, {0, 0}, phi);
    // The base point is the image of a point slid 2 along l1, so the match must hold for the
    // infinite lines and not for their base points.
    const plain_geometry l2 = plain_geometry::line(mirror(p + 2.0 * ld), lmd);
    EXPECT_EQ(are_symmetric(l1, l2, axis, lin, ang), 1);
    EXPECT_EQ(symmetric_offsets(l1, l2, axis, lin, ang), 1);
    EXPECT_EQ(symmetric_directions(l1, l2, axis, ang), 1);
    EXPECT_EQ(are_symmetric(l1, plain_geometry::line(mirror(p) + vector2(0.1, 0), lmd), axis, lin, ang), 0);

    const plain_geometry e1 = make_ellipse(p, 0.2, 3.0, 1.0);
    // Reflection takes an axis at angle t to 2 phi - t, here 1.2 - 0.2 = 1.0; the centre is
    // reflected separately.
    const plain_geometry e2 = make_ellipse(mirror(p), 2.0 * phi - 0.2, 3.0, 1.0);
    EXPECT_EQ(are_symmetric(e1, e2, axis, lin, ang), 1);
    EXPECT_EQ(are_symmetric(e1, make_ellipse(mirror(p), 2.0 * phi - 0.2 + 1e-6, 3.0, 1.0), axis, lin, ang), 0);
    EXPECT_EQ(are_symmetric(e1, make_ellipse(mirror(p), 2.0 * phi - 0.2, 3.0, 1.5), axis, lin, ang), 0);
    EXPECT_EQ(are_symmetric(plain_geometry::other(ZEM_PARAMETRIC, {}), plain_geometry::other(ZEM_PARAMETRIC, {}), axis,
                            lin, ang),
              0);

    // Lines parallel to the axis at opposite offsets; lines across the axis.
    const plain_geometry side1 = plain_geometry::line(a + 2.0 * d.perpendicular(), d);
    // Sliding along the axis by 5 and reversing the direction must not matter: the signed offsets
    // are +2 and -2 and cancel.
    const plain_geometry side2 = plain_geometry::line(a - 2.0 * d.perpendicular() + 5.0 * d, -d);
    EXPECT_EQ(symmetric_offsets(side1, side2, axis, lin, ang), 1);
    EXPECT_EQ(symmetric_offsets(side1, plain_geometry::line(a - 2.1 * d.perpendicular(), d), axis, lin, ang), 0);
    const plain_geometry across1 = plain_geometry::line(a + 3.0 * d, d.perpendicular());
    EXPECT_EQ(symmetric_offsets(across1, plain_geometry::line(a + 3.0 * d + d.perpendicular(), -d.perpendicular()),
                                axis, lin, ang),
              1);
    // Both lines cross the axis at right angles, but at points 1 apart, so the crossing point is
    // what counts for such lines.
    EXPECT_EQ(symmetric_offsets(across1, plain_geometry::line(a + 4.0 * d, d.perpendicular()), axis, lin, ang), 0);
    // Points: signed offsets cancel; directions: the join is perpendicular to the axis.
    EXPECT_EQ(symmetric_offsets(plain_geometry::point(p), plain_geometry::point(mirror(p) + 7.0 * d), axis, lin, ang), 1);
    // Sliding by 7 along the axis keeps the offsets opposite but tilts the join, so this check
    // fails where the offset check above passes. Full symmetry of points needs both.
    EXPECT_EQ(symmetric_directions(plain_geometry::point(p), plain_geometry::point(mirror(p) + 7.0 * d), axis, ang), 0);
    EXPECT_EQ(symmetric_directions(plain_geometry::point(p), plain_geometry::point(mirror(p)), axis, 1e-12), 1);
    // Two sets answer 1 here: this function raises no objection to a pair it has no direction to
    // compare for.
    EXPECT_EQ(symmetric_directions(plain_geometry::other(ZEM_SET, {}), plain_geometry::other(ZEM_SET, {}), axis, ang), 1);
}

TEST(geometry_predicates, ordering)
{
    const plain_geometry p = plain_geometry::point({1.0, 2.0});
    EXPECT_EQ(compare_geometries(p, 100, p, 100), -1);  // a geometry with itself
    // With equal geometry the numbers decide, and the lower one gives 1. Equal numbers give -1, so
    // swapping the arguments does not negate the result in that one case.
    EXPECT_EQ(compare_geometries(p, 100, p, 200), 1);
    EXPECT_EQ(compare_geometries(p, 200, p, 100), -1);
    // Different kinds by kind; same kind by whether the first is a point.
    const plain_geometry l = plain_geometry::line({0.0, 0.0}, {1.0, 0.0});
    const plain_geometry c = plain_geometry::circle({0.0, 0.0}, 1.0);
    // The numbers are chosen against the expected result: the tie-break alone would give -1 here,
    // so 1 proves that the kind was compared first.
    EXPECT_EQ(compare_geometries(p, 2, l, 1), 1);
    EXPECT_EQ(compare_geometries(l, 1, p, 2), -1);
    EXPECT_EQ(compare_geometries(p, 2, c, 1), 1);
    EXPECT_EQ(compare_geometries(c, 1, p, 2), -1);
    EXPECT_EQ(compare_geometries(c, 1, plain_geometry::circle({}, 1.0, circle_variant_type), 2), -1);
    // Coordinates with the resolution as slack, then radii, then directions.
    EXPECT_EQ(compare_geometries(plain_geometry::point({1.0, 0.0}), 2, plain_geometry::point({0.0, 0.0}), 1), 1);
    EXPECT_EQ(compare_geometries(plain_geometry::point({0.0, 0.0}), 1, plain_geometry::point({1.0, 0.0}), 2), -1);
    // 5e-9 falls within the slack and the coordinates count as equal, so the larger number yields
    // -1; at 2e-8, in the next check, the coordinate wins and gives 1.
    EXPECT_EQ(compare_geometries(plain_geometry::point({0.0, 5e-9}), 2, plain_geometry::point({0.0, 0.0}), 1), -1);
    EXPECT_EQ(compare_geometries(plain_geometry::point({0.0, 2e-8}), 2, plain_geometry::point({0.0, 0.0}), 1), 1);
    EXPECT_EQ(compare_geometries(plain_geometry::circle({}, 2.0), 2, plain_geometry::circle({}, 1.0), 1), 1);
    // The first radii are equal, so the second ones, 1.0 against 0.5, decide.
    EXPECT_EQ(compare_geometries(make_ellipse({}, 0.0, 2.0, 1.0), 2, make_ellipse({}, 0.0, 2.0, 0.5), 1), 1);
    EXPECT_EQ(compare_geometries(make_ellipse({}, 0.0, 2.0, 1.0), 1, make_ellipse({}, 0.0, 2.0, 1.5), 2), -1);
    EXPECT_EQ(compare_geometries(plain_geometry::line({}, {1.0, 0.0}), 2, plain_geometry::line({}, {0.0, 1.0}), 1), 1);
    EXPECT_EQ(compare_geometries(plain_geometry::line({}, {-1.0, 0.0}), 2, plain_geometry::line({}, {1.0, 0.0}), 1), -1);
    // Parametric curves by pointer alone; pointers above 32 bits keep their order.
    const plain_geometry curve = plain_geometry::other(ZEM_PARAMETRIC, {});
    // Needs 64-bit pointers. The low 32 bits of this value are zero, so a comparison cut to 32
    // bits would see 5 against 0 and reverse the order.
    const std::uintptr_t high = static_cast<std::uintptr_t>(1) << 40;
    EXPECT_EQ(compare_geometries(curve, 5, curve, high), 1);
    EXPECT_EQ(compare_geometries(curve, high, curve, 5), -1);
    EXPECT_EQ(compare_geometries(curve, high + 5, curve, high + 7), 1);
}

TEST(geometry_predicates, extents)
{
    bounding_box box;
    add_geometry_extent(plain_geometry::circle({1.0, 1.0}, 2.0), box);
    // A circle adds two opposite corners, (-1, -1) and (3, 3), hence a count of 2.
    EXPECT_EQ(box.count, 2);
    EXPECT_EQ(box.minx, -1.0);
    EXPECT_EQ(box.maxy, 3.0);
    box.clear();
    // The box takes the larger radius in every direction and ignores the rotation, so it encloses
    // the ellipse without being its tightest box.
    add_geometry_extent(make_ellipse({0.0, 0.0}, 0.5, 1.0, 3.0), box);
    EXPECT_EQ(box.maxx, 3.0);
    EXPECT_EQ(box.miny, -3.0);
    box.clear();
    add_geometry_extent(plain_geometry::line({4.0, 5.0}, {1.0, 0.0}), box);
    add_geometry_extent(plain_geometry::point({-1.0, 0.0}), box);
    add_geometry_extent(plain_geometry::other(variable_type, {7.0, 7.0}), box);
    // The set adds nothing, or maxx would be 100. The count of 3 comes from the line, which adds
    // just its base point, the point and the variable.
    add_geometry_extent(plain_geometry::other(ZEM_SET, {100.0, 100.0}), box);
    EXPECT_EQ(box.count, 3);
    EXPECT_EQ(box.maxx, 7.0);

    double t[5];
    ASSERT_EQ(curve_sample_parameters(0.0, 4.0, t), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t[i], i);
    ASSERT_EQ(curve_sample_parameters(0.0, 6.283185307179586, t), 5);
    EXPECT_EQ(curve_sample_parameters(2.0, 2.0, t), 1);  // equal limits: one sample
    EXPECT_EQ(t[0], 2.0);
    // Reversed, infinite and NaN limits all give no samples, so a caller has to handle a count of
    // 0.
    EXPECT_EQ(curve_sample_parameters(3.0, 2.0, t), 0);
    EXPECT_EQ(curve_sample_parameters(0.0, INFINITY, t), 0);
    EXPECT_EQ(curve_sample_parameters(NAN, 1.0, t), 0);
    // A step below the rounding of t: the count still ends.
    EXPECT_LE(curve_sample_parameters(1e300, 1e300 * (1 + 1e-16) + 1e285, t), 5);
    // Rounding can drop the last sample, never add a sixth.
    EXPECT_GE(curve_sample_parameters(0.1, 0.7, t), 4);
}

TEST(geometry_predicates, result_reports)
{
    transform2 scale_only;
    scale_only.scale1 = 2.0;
    EXPECT_EQ(geometry_result_reports(ZEM_CIRCLE, scale_only), REPORT_RADIUS);
    EXPECT_EQ(geometry_result_reports(circle_variant_type, scale_only), REPORT_RADIUS);
    EXPECT_EQ(geometry_result_reports(ZEM_ELLIPSE, scale_only), REPORT_RADIUS);
    EXPECT_EQ(geometry_result_reports(ZEM_LINE, scale_only), 0);
    transform2 moved;
    // This transform is built up from here on: the rotation stays while the scales are added, so
    // later masks contain the earlier bits.
    moved.rotate(0.1);
    EXPECT_EQ(geometry_result_reports(ZEM_POINT, moved), REPORT_TRANSFORM);
    moved.scale2 = 0.5;
    EXPECT_EQ(geometry_result_reports(ZEM_ELLIPSE, moved), REPORT_TRANSFORM | REPORT_MINOR_RADIUS);
    // scale2 is still 0.5, but a circle has one radius and reports nothing for the second scale.
    EXPECT_EQ(geometry_result_reports(ZEM_CIRCLE, moved), REPORT_TRANSFORM);
    moved.scale1 = 3.0;
    EXPECT_EQ(geometry_result_reports(ZEM_ELLIPSE, moved), REPORT_TRANSFORM | REPORT_RADIUS | REPORT_MINOR_RADIUS);
    EXPECT_EQ(geometry_result_reports(ZEM_CIRCLE, transform2()), 0);
}

TEST(geometry_predicates, dimension_help_points)
{
    int asked = 0;
    // Counts its calls and returns 1. The counter is shared by all the cases that must decide
    // without asking, so the final check of asked covers them together.
    auto never = [&](int) {
        ++asked;
        return 1;
    };
    // A tangency between a line and a parametric curve: the curve end, no question.
    EXPECT_EQ(dimension_points_mask(DIMENSION_APPLICATION, ZEM_TANGENT, ZEM_LINE, ZEM_PARAMETRIC, never), 2);
    EXPECT_EQ(asked, 0);

    std::vector<int> ends;
    // Builds a callback with a fixed answer that records which ends were asked. result is captured
    // by value because it is gone once answer returns; ends is captured by reference so the test
    // can read it.
    auto answer = [&](int result) {
        return [&ends, result](int end) {
            ends.push_back(end);
            return result;
        };
    };
    // Bit 1 stands for the first end and bit 2 for the second. The application is asked about the
    // circle alone, not the point, and the answer 0 sets that end's bit.
    EXPECT_EQ(dimension_points_mask(DIMENSION_APPLICATION, ZEM_DISTANCE, ZEM_CIRCLE, ZEM_POINT, answer(0)), 1);
    EXPECT_EQ(ends, std::vector<int>{1});
    ends.clear();
    // An answer of 1 leaves the bit clear. Both curved ends are asked, the first before the
    // second.
    EXPECT_EQ(dimension_points_mask(DIMENSION_APPLICATION, ZEM_DISTANCE, ZEM_CIRCLE, ZEM_ELLIPSE, answer(1)), 0);
    EXPECT_EQ(ends, (std::vector<int>{1, 2}));
    ends.clear();
    // In this mode both curved ends get their bit without a question, even though the callback
    // would have answered 1.
    EXPECT_EQ(dimension_points_mask(DIMENSION_ENGINE_WITH_HELP_POINTS, ZEM_DISTANCE, circle_variant_type, ZEM_ELLIPSE,
                                    answer(1)),
              3);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(dimension_points_mask(DIMENSION_ENGINE_WITHOUT_HELP_POINTS, ZEM_DISTANCE, ZEM_CIRCLE, ZEM_POINT, never), 0);
    EXPECT_EQ(dimension_points_mask(DIMENSION_NONE, ZEM_DISTANCE, ZEM_CIRCLE, ZEM_POINT, never), 0);
    EXPECT_EQ(dimension_points_mask(DIMENSION_APPLICATION, ZEM_COINCIDENT, ZEM_CIRCLE, ZEM_ELLIPSE, never), 0);
    // For a coincidence the engine mode marks the ellipse end, while the application mode above
    // gives 0 without asking.
    EXPECT_EQ(dimension_points_mask(DIMENSION_ENGINE_WITH_HELP_POINTS, ZEM_COINCIDENT, ZEM_POINT, ZEM_ELLIPSE, never), 2);
    EXPECT_EQ(dimension_points_mask(DIMENSION_ENGINE_WITH_HELP_POINTS, ZEM_ANGLE, ZEM_ELLIPSE, ZEM_ELLIPSE, never), 0);
    EXPECT_EQ(dimension_points_mask(DIMENSION_APPLICATION, ZEM_DISTANCE, ZEM_POINT, ZEM_LINE, never), 0);
    EXPECT_EQ(asked, 0);
}

}  // namespace

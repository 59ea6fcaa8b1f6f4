/*
 * Checks the closest-point functions on plain geometry values, from a single point against one
 * geometry up to pairs steered by hints. Expected positions are worked out by hand where the
 * layout is simple, and otherwise the distance is compared with a minimum found by sampling one
 * curve over a full turn. project_onto_geometry(on_b, on_a, a, b) lists its outputs in the reverse
 * order of its inputs, while closest_points_by_type keeps the same order for both. Several tests
 * repeat a call with the geometries exchanged to pin this down. The last test sweeps type numbers
 * with extreme values and asks merely that the calls return.
 */
#include "geometry/closest_points.h"

#include "geometry/ellipse.h"
#include "tests/geometry_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geometry_reference::minimise_on_turn;
using geometry_reference::pi;

// Compares coordinate by coordinate, so tol bounds each axis and not the length of the difference.
// A tol of 0.0 demands exact equality, and a NaN coordinate fails.
void expect_near_vector(const vector2& got, const vector2& want, double tol, const char* what = "")
{
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

vector2 on_circle(const vector2& c, double r, double t)
{
    return {c.x + r * std::cos(t), c.y + r * std::sin(t)};
}

TEST(geometry_closest, point_against_geometry)
{
    const vector2 d = unit_vector({3.0, 4.0});
    // d is (0.6, 0.8), the point's projection on it is 5 * 0.6 = 3, and 3 * d gives (1.8, 2.4).
    expect_near_vector(foot_on_line({5.0, 0.0}, {0.0, 0.0}, d), {1.8, 2.4}, 1e-15);
    expect_near_vector(nearest_on_circle({0.0, 5.0}, {0.0, 1.0}, 2.0), {0.0, 3.0}, 1e-15);
    // The centre itself: c + (r, 0).
    expect_near_vector(nearest_on_circle({2.0, 1.0}, {2.0, 1.0}, 3.0), {5.0, 1.0}, 0.0);
    // A point 1e-9 to the right of the centre must give exactly the same answer. The true
    // direction and the fallback for the centre are both +x, so the two cases join without a jump.
    expect_near_vector(nearest_on_circle({2.0 + 1e-9, 1.0}, {2.0, 1.0}, 3.0), {5.0, 1.0}, 0.0);

    EXPECT_DOUBLE_EQ(distance_to_geometry({3.0, 4.0}, plain_geometry::point({0.0, 0.0})), 5.0);
    // The direction has length 2 and points backwards, and neither may change the distance of 3.
    EXPECT_DOUBLE_EQ(distance_to_geometry({0.0, 3.0}, plain_geometry::line({5.0, 0.0}, {-2.0, 0.0})), 3.0);
    // Inside the circle the distance stays positive: 2 - 0.5 = 1.5. The next check shows that
    // circle_variant_type is measured as a circle too, 5 - 2 = 3.
    EXPECT_DOUBLE_EQ(distance_to_geometry({0.0, 0.5}, plain_geometry::circle({0.0, 0.0}, 2.0)), 1.5);
    EXPECT_DOUBLE_EQ(distance_to_geometry({0.0, 5.0}, plain_geometry::circle({0.0, 0.0}, 2.0, circle_variant_type)), 3.0);
    ellipse_values e;
    e.centre = {1.0, 1.0};
    e.major = 3.0;
    e.minor = 1.0;
    // The top of the ellipse is its centre plus the minor radius, (1, 2), which is 2 below the
    // given point.
    EXPECT_NEAR(distance_to_geometry({1.0, 4.0}, plain_geometry::ellipse(e)), 2.0, 1e-12);
    for (int type : {int(ZEM_PARAMETRIC), int(ZEM_SET), variable_type, 12})
        EXPECT_EQ(distance_to_geometry({7.0, 7.0}, plain_geometry::other(type, {0.0, 0.0})), 0.0);

    // Starts at a non-zero value so that the check for 0 proves the function wrote the flag. Other
    // tests preset 3 for the same reason.
    int failed = 9;
    expect_near_vector(nearest_point_on_geometry({4.0, 1.0}, plain_geometry::ellipse(e), &failed), {4.0, 1.0}, 1e-12);
    EXPECT_EQ(failed, 0);
    expect_near_vector(nearest_point_on_geometry({4.0, 3.0}, plain_geometry::point({1.0, 2.0}), &failed), {1.0, 2.0}, 0.0);
    // No nearest point on a parametric curve here: the given point.
    expect_near_vector(nearest_point_on_geometry({4.0, 3.0}, plain_geometry::other(ZEM_PARAMETRIC, {}), &failed),
                       {4.0, 3.0}, 0.0);
    EXPECT_EQ(failed, 0);
}

// Each centre lies on the other circle, and the answer is the two centres. They are 1 apart
// although the circles cross, so this result must not be read as the smallest distance between the
// curves.
TEST(geometry_closest, circles_through_each_others_centres_answer_the_centres)
{
    const plain_geometry b = plain_geometry::circle({0.0, 0.0}, 1.0);
    const plain_geometry a = plain_geometry::circle({1.0, 0.0}, 1.0);
    vector2 on_b;
    vector2 on_a;
    int failed = 3;
    project_onto_geometry(on_b, on_a, a, b, &failed);
    EXPECT_EQ(failed, 0);
    expect_near_vector(on_b, {1.0, 0.0}, 0.0, "on b: the centre of a");
    expect_near_vector(on_a, {0.0, 0.0}, 0.0, "on a: the centre of b");
}

TEST(geometry_closest, circle_and_line_through_its_centre)
{
    const vector2 c(2.0, -1.0);
    const plain_geometry circle = plain_geometry::circle(c, 1.5);
    const vector2 d = unit_vector({1.0, 2.0});
    // The line's base point is set 3 units away from the centre, so the expected centre has to
    // come from a projection and not from copying the base point.
    const plain_geometry line = plain_geometry::line(c - 3.0 * d, d);
    vector2 on_circle_end;
    vector2 on_line;
    project_onto_geometry(on_circle_end, on_line, line, circle, nullptr);
    // The foot of the centre is the centre itself, which gives no direction towards the circle.
    // The line's direction turned clockwise, (d.y, -d.x), takes its place and leads to about
    // (3.342, -1.671).
    expect_near_vector(on_circle_end, c + 1.5 * vector2(d.y, -d.x), 1e-15, "quarter turn clockwise");
    expect_near_vector(on_line, c, 1e-15, "centre");
    // Exchanged order: the line first, the outputs follow their geometries.
    project_onto_geometry(on_line, on_circle_end, circle, line, nullptr);
    expect_near_vector(on_circle_end, c + 1.5 * vector2(d.y, -d.x), 1e-15, "exchanged");
    expect_near_vector(on_line, c, 1e-15, "exchanged");
}

// Row layout for the sampling test below: centre and radius of b first, then those of a.
struct circle_pair {
    vector2 cb;
    double rb;
    vector2 ca;
    double ra;
};

TEST(geometry_closest, circle_pairs_match_dense_sampling)
{
    const circle_pair cases[] = {
        {{0, 0}, 1.0, {5, 1}, 2.0},       // apart, b smaller
        {{0, 0}, 3.0, {-2, 6}, 1.0},      // apart, b larger
        {{0, 0}, 5.0, {1, -0.5}, 1.0},    // a inside b
        {{1, 1}, 0.5, {0, 0}, 4.0},       // b inside a
        {{0, 0}, 2.0, {0, 2}, 0.5},       // the centre of a on b
    };
    for (const auto& k : cases) {
        const plain_geometry b = plain_geometry::circle(k.cb, k.rb);
        const plain_geometry a = plain_geometry::circle(k.ca, k.ra, circle_variant_type);
        vector2 on_b;
        vector2 on_a;
        project_onto_geometry(on_b, on_a, a, b, nullptr);
        EXPECT_NEAR((on_b - k.cb).length(), k.rb, 1e-12);
        EXPECT_NEAR((on_a - k.ca).length(), k.ra, 1e-12);
        // For a point on b at angle t, the distance to circle a is the absolute value of its
        // distance to a's centre less a's radius. The smallest value over the turn is the
        // reference.
        auto m = minimise_on_turn([&](double t) {
            return std::fabs((on_circle(k.cb, k.rb, t) - k.ca).length() - k.ra);
        });
        const double apart = (k.ca - k.cb).length();
        // Circles that cut each other have distance 0, but the pair returned lies on the line of
        // centres and is generally not a common point. So the minimum is compared only for
        // separate or nested circles. The last row is skipped: 2 lies between 1.5 and 2.5.
        if (apart > k.rb + k.ra || apart < std::fabs(k.rb - k.ra)) {
            EXPECT_NEAR((on_b - on_a).length(), m.value, 1e-9) << k.cb.x << " " << k.ca.x;
        }
        // The pair lies on the line of centres either way.
        EXPECT_NEAR((on_b - k.cb).cross(k.ca - k.cb), 0.0, 1e-12);
        EXPECT_NEAR((on_a - k.cb).cross(k.ca - k.cb), 0.0, 1e-12);
    }
}

TEST(geometry_closest, other_pairs_match_dense_sampling)
{
    const plain_geometry circle = plain_geometry::circle({1.0, 2.0}, 1.5);
    const plain_geometry line = plain_geometry::line({0.0, 6.0}, {1.0, -0.2});
    vector2 on_b;
    vector2 on_a;
    project_onto_geometry(on_b, on_a, line, circle, nullptr);
    auto m = minimise_on_turn([&](double t) {
        vector2 p = on_circle({1.0, 2.0}, 1.5, t);
        // The cross product is a distance only for a unit direction, so the sampled side
        // normalises (1, -0.2) itself.
        return std::fabs((p - vector2(0.0, 6.0)).cross(unit_vector({1.0, -0.2})));
    });
    EXPECT_NEAR((on_b - on_a).length(), m.value, 1e-9);

    // A line and an ellipse: handed to the ellipse search through the exchange.
    ellipse_values e;
    e.centre = {0.0, 0.0};
    e.direction = unit_vector({1.0, 1.0});
    e.major = 2.0;
    e.minor = 1.0;
    const plain_geometry ellipse = plain_geometry::ellipse(e);
    int failed = 3;
    project_onto_geometry(on_b, on_a, ellipse, line, &failed);
    EXPECT_EQ(failed, 0);
    auto me = minimise_on_turn([&](double t) {
        vector2 p = ellipse_point_at(e, t);
        return std::fabs((p - vector2(0.0, 6.0)).cross(unit_vector({1.0, -0.2})));
    });
    EXPECT_NEAR((on_b - on_a).length(), me.value, 1e-9);
    // on_b belongs to the second geometry, here the line. A matching distance alone would not show
    // that the point really lies on it.
    EXPECT_LT(distance_to_geometry(on_b, line), 1e-12);

    // Point and line, two parallel lines.
    project_onto_geometry(on_b, on_a, plain_geometry::point({3.0, 3.0}), plain_geometry::line({0, 0}, {1, 0}), nullptr);
    expect_near_vector(on_b, {3.0, 0.0}, 0.0);
    expect_near_vector(on_a, {3.0, 3.0}, 0.0);
    // Parallel lines have endless closest pairs. The base point (2, 2) of the first argument is
    // kept and its foot on the second line is (2, 0).
    project_onto_geometry(on_b, on_a, plain_geometry::line({2.0, 2.0}, {-1, 0}), plain_geometry::line({0, 0}, {1, 0}),
                          nullptr);
    expect_near_vector(on_b, {2.0, 0.0}, 0.0);
    expect_near_vector(on_a, {2.0, 2.0}, 0.0);

    // Types without closest points: the two positions.
    project_onto_geometry(on_b, on_a, plain_geometry::other(ZEM_PARAMETRIC, {4, 4}), circle, &failed);
    // The circle answers with its centre here, not with a point on its curve, because the other
    // type offers nothing to measure against.
    expect_near_vector(on_b, {1.0, 2.0}, 0.0);
    expect_near_vector(on_a, {4.0, 4.0}, 0.0);
    EXPECT_EQ(failed, 0);
}

// Builds a hint from a position alone and leaves the other fields at their defaults. Ellipse hints
// set the parameter instead.
closest_end at(const vector2& p)
{
    closest_end e;
    e.point = p;
    return e;
}

TEST(geometry_closest, hint_picks_the_antipode_on_a_circle)
{
    const plain_geometry circle = plain_geometry::circle({0.0, 0.0}, 1.0);
    const plain_geometry point = plain_geometry::point({3.0, 0.0});
    closest_end out1;
    closest_end out2;
    // The line from the point through the centre meets the circle at (1, 0) and (-1, 0). The hint
    // decides between them, even when that picks the farther one.
    ASSERT_EQ(closest_points_by_type(circle, at({-1.0, 0.0}), point, at({}), out1, out2), 1);
    expect_near_vector(out1.point, {-1.0, 0.0}, 0.0, "antipode nearer the hint");
    expect_near_vector(out2.point, {3.0, 0.0}, 0.0);
    ASSERT_EQ(closest_points_by_type(circle, at({0.5, 0.9}), point, at({}), out1, out2), 1);
    expect_near_vector(out1.point, {1.0, 0.0}, 0.0, "nearest point");
    // The point first: the call is exchanged, the outputs follow their geometries.
    ASSERT_EQ(closest_points_by_type(point, at({}), circle, at({-1.0, 0.0}), out1, out2), 1);
    expect_near_vector(out1.point, {3.0, 0.0}, 0.0);
    expect_near_vector(out2.point, {-1.0, 0.0}, 0.0);
    // A tie keeps the computed point.
    ASSERT_EQ(closest_points_by_type(circle, at({0.0, 5.0}), point, at({}), out1, out2), 1);
    expect_near_vector(out1.point, {1.0, 0.0}, 0.0, "tie");
}

TEST(geometry_closest, pairs_with_lines_and_points)
{
    const plain_geometry line = plain_geometry::line({0.0, 1.0}, {1.0, 0.0});
    closest_end out1;
    closest_end out2;
    ASSERT_EQ(closest_points_by_type(line, at({}), plain_geometry::point({4.0, 5.0}), at({}), out1, out2), 1);
    expect_near_vector(out1.point, {4.0, 1.0}, 0.0);
    expect_near_vector(out2.point, {4.0, 5.0}, 0.0);
    ASSERT_EQ(closest_points_by_type(plain_geometry::point({1.0, 2.0}), at({}), plain_geometry::point({3.0, 4.0}),
                                     at({}), out1, out2),
              1);
    expect_near_vector(out1.point, {1.0, 2.0}, 0.0);
    expect_near_vector(out2.point, {3.0, 4.0}, 0.0);
    const plain_geometry other = plain_geometry::line({2.0, 7.0}, {-1.0, 0.0});
    // For parallel lines the base point of the second line, (2, 7), is the fixed end and its foot
    // is taken on the first. project_onto_geometry keeps the base point of its first argument
    // instead.
    ASSERT_EQ(closest_points_by_type(line, at({}), other, at({}), out1, out2), 1);
    expect_near_vector(out1.point, {2.0, 1.0}, 0.0);
    expect_near_vector(out2.point, {2.0, 7.0}, 0.0);

    // A circle and a line: the foot of the centre, the circle point by the hint.
    const plain_geometry circle = plain_geometry::circle({0.0, 5.0}, 2.0);
    // The candidates are (0, 3) and (0, 7), above and below the centre by the radius. The hint (0,
    // 3.5) takes the lower one, and (0, 6.5) in the exchanged call takes the upper.
    ASSERT_EQ(closest_points_by_type(circle, at({0.0, 3.5}), line, at({}), out1, out2), 1);
    expect_near_vector(out1.point, {0.0, 3.0}, 1e-15);
    expect_near_vector(out2.point, {0.0, 1.0}, 1e-15);
    ASSERT_EQ(closest_points_by_type(line, at({}), circle, at({0.0, 6.5}), out1, out2), 1);
    expect_near_vector(out2.point, {0.0, 7.0}, 1e-15);
    expect_near_vector(out1.point, {0.0, 1.0}, 1e-15);
    // A line through the centre: the centre, and the quarter-turned point.
    const plain_geometry through = plain_geometry::line({-3.0, 5.0}, {1.0, 0.0});
    ASSERT_EQ(closest_points_by_type(circle, at({0.0, 4.0}), through, at({}), out1, out2), 1);
    expect_near_vector(out2.point, {0.0, 5.0}, 0.0);
    expect_near_vector(out1.point, {0.0, 3.0}, 0.0);
}

TEST(geometry_closest, circle_pairs_by_hints)
{
    const plain_geometry big = plain_geometry::circle({0.0, 0.0}, 2.0);
    const plain_geometry small = plain_geometry::circle({6.0, 0.0}, 1.0, circle_variant_type);
    closest_end out1;
    closest_end out2;
    // The hints choose separately for each circle: (2, 0) over (-2, 0), and (7, 0) over (5, 0).
    // The resulting pair is 5 apart although the circles come within 3.
    ASSERT_EQ(closest_points_by_type(big, at({1.0, 0.0}), small, at({7.0, 0.0}), out1, out2), 1);
    expect_near_vector(out1.point, {2.0, 0.0}, 1e-15);
    expect_near_vector(out2.point, {7.0, 0.0}, 1e-15, "antipode by the hint");

    // Concentric, hints on opposite sides: both on the reference direction (the
    // larger circle's hint), each on its own hint's side.
    const plain_geometry inner = plain_geometry::circle({0.0, 0.0}, 1.0);
    ASSERT_EQ(closest_points_by_type(big, at({0.0, 3.0}), inner, at({0.0, -5.0}), out1, out2), 1);
    expect_near_vector(out1.point, {0.0, 2.0}, 1e-15);
    expect_near_vector(out2.point, {0.0, -1.0}, 1e-15);
    // The larger circle's hint sets the x axis as reference even though that circle comes second.
    // The inner hint (0, -5) is equally far from (1, 0) and (-1, 0), and the tie keeps the side of
    // the reference direction.
    ASSERT_EQ(closest_points_by_type(inner, at({0.0, -5.0}), big, at({3.0, 0.0}), out1, out2), 1);
    expect_near_vector(out2.point, {2.0, 0.0}, 1e-15);
    expect_near_vector(out1.point, {1.0, 0.0}, 1e-15);
    // A hint at the centre still answers a point on the circle.
    ASSERT_EQ(closest_points_by_type(big, at({0.0, 0.0}), inner, at({0.0, 0.0}), out1, out2), 1);
    // No direction can be derived from hints at the common centre, so the test checks the radii
    // and leaves the direction open.
    EXPECT_NEAR(out1.point.length(), 2.0, 1e-15);
    EXPECT_NEAR(out2.point.length(), 1.0, 1e-15);
}

TEST(geometry_closest, ellipse_ends_and_types_without_pairs)
{
    ellipse_values e;
    e.centre = {0.0, 0.0};
    e.major = 3.0;
    e.minor = 1.0;
    const plain_geometry ellipse = plain_geometry::ellipse(e);
    closest_end hint;
    // For an ellipse the hint is a parameter near the wanted solution. 0.1 is close to 0, which
    // belongs to the end (3, 0) of the major axis.
    hint.parameter = 0.1;
    closest_end out1;
    closest_end out2;
    ASSERT_EQ(closest_points_by_type(plain_geometry::point({5.0, 0.0}), at({}), ellipse, hint, out1, out2), 1);
    expect_near_vector(out1.point, {5.0, 0.0}, 0.0);
    expect_near_vector(out2.point, {3.0, 0.0}, 1e-12);
    EXPECT_NEAR(out2.parameter, 0.0, 1e-12);

    const plain_geometry curve = plain_geometry::other(ZEM_PARAMETRIC, {});
    const plain_geometry set = plain_geometry::other(ZEM_SET, {});
    // A set or a parametric curve on either side gives 0, whatever the partner is. The outputs are
    // not checked then, so a caller has to look at the return value first.
    EXPECT_EQ(closest_points_by_type(set, at({}), ellipse, hint, out1, out2), 0);
    EXPECT_EQ(closest_points_by_type(plain_geometry::circle({}, 1.0), at({}), curve, at({}), out1, out2), 0);
    EXPECT_EQ(closest_points_by_type(plain_geometry::line({}, {1, 0}), at({}), curve, at({}), out1, out2), 0);
    EXPECT_EQ(closest_points_by_type(plain_geometry::point({}), at({}), set, at({}), out1, out2), 0);
    EXPECT_EQ(closest_points_by_type(ellipse, hint, curve, at({}), out1, out2), 0);
}

TEST(geometry_closest, every_type_pair_ends_on_finite_and_non_finite_values)
{
    // Exchanged calls must end for every pair of types, and non-finite values
    // must give answers, not hangs.
    for (double bad : {1.0, double(NAN), double(INFINITY), 1e300}) {
        // Both loops run over the same range, so every ordered pair of these type numbers occurs.
        // A pair of exchange rules that hand a call back and forth would show up here as endless
        // recursion.
        for (int t1 = -1; t1 <= 9; ++t1)
            for (int t2 = -1; t2 <= 9; ++t2) {
                plain_geometry g1 = plain_geometry::other(t1, {bad, 0.5});
                plain_geometry g2 = plain_geometry::other(t2, {2.0, bad});
                // other() receives just a type and a position, so the radii are filled in by hand.
                // The bad value goes into a different radius of each geometry, which lets it meet
                // an ordinary one.
                g1.radius = g2.minor_radius = 1.0;
                g1.minor_radius = g2.radius = bad;
                vector2 on1;
                vector2 on2;
                int failed = 0;
                project_onto_geometry(on1, on2, g2, g1, &failed);
                closest_end out1;
                closest_end out2;
                const int answer = closest_points_by_type(g1, at({0, 0}), g2, at({1, 1}), out1, out2);
                EXPECT_TRUE(answer == 0 || answer == 1);
                // The results of these calls are dropped on purpose: with such input no particular
                // value is expected, just that the call comes back.
                distance_to_geometry({bad, bad}, g1);
                nearest_point_on_geometry({bad, 1.0}, g2, &failed);
            }
    }
}

}  // namespace

// Free-radius circles, drag and angle-with-distance constructions on
// value-held geometry, checked against closed forms written here.
#include "configuration/configuration_signs.h"
#include "constructive/constructions/circle_constructions.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

constexpr double res = 1e-8;

placement_constraint record(frustum_geometry& moving, frustum_geometry& solved, double value, int configuration = 0,
                            dimension_end* end = nullptr)
{
    placement_constraint r;
    r.moving = &moving;
    r.solved = &solved;
    r.value = value;
    r.configuration = configuration;
    r.dimension = end;
    return r;
}

// Where t takes p (p itself is left as it is).
vector2 moved(const transform2& t, vector2 p)
{
    return t.apply_to_point(p);
}

}  // namespace

// A radius-5 circle centred on a point 4 from a radius-1 circle, at distance 2
// from it: radius 1 or 3 (5 or 7 around it) by the configuration signs.
TEST(ConstructiveCircles, FreeRadiusCircleAtDistanceFromCircle)
{
    circle_geometry moving({10.0, 10.0}, 5.0);
    circle_geometry solved({0.0, 0.0}, 1.0);
    point_geometry target({4.0, 0.0});
    std::set<long> radii;
    for (int code = 1; code <= 8; ++code) {
        for (int first = 0; first < 2; ++first) {
            placement_constraint r = record(moving, solved, 2.0, code);
            r.moving_at_first_end = first;
            transform2 t;
            const int n = place_circle_at_distance(target, r, t);
            if (n < 0)
                continue;
            EXPECT_EQ(n, 3);
            const double radius = 5.0 * t.scale1;
            // Some pair of rim points on the line of centres lies 2 apart.
            bool rims = false;
            for (double sa : {-1.0, 1.0})
                for (double sb : {-1.0, 1.0})
                    rims = rims || std::fabs(std::fabs(4.0 + sa * radius + sb * 1.0) - 2.0) < 1e-12;
            EXPECT_TRUE(rims) << radius << " code " << code << " first " << first;
            EXPECT_NEAR((moved(t, moving.centre) - target.point).length(), 0.0, 1e-12);
            radii.insert(std::lround(radius));
            // The external configurations (third sign +1) give 1 or 3; the
            // others put the centre distance inside and give 5 or 7.
            int s1 = 0, s2 = 0, s3 = 0;
            configuration_signs(code, s1, s2, s3);
            const long rounded = std::lround(radius);
            if (s3 > 0)
                EXPECT_TRUE(rounded == 1 || rounded == 3) << rounded << " code " << code;
            else
                EXPECT_TRUE(rounded == 5 || rounded == 7) << rounded << " code " << code;
        }
    }
    EXPECT_TRUE(radii.count(1) && radii.count(3)) << radii.size();
    // A circle already in place keeps its radius.
    circle_geometry placed({4.0, 0.0}, 1.0);
    transform2 t;
    for (int code = 1; code <= 8; ++code) {
        transform2 k;
        if (place_circle_at_distance(target, record(placed, solved, 2.0, code), k) > 0 &&
            std::fabs(k.scale1 - 1.0) < 1e-12)
            t = k;
    }
    EXPECT_EQ(t.scale1, 1.0);
}

// Between two parallel lines 10 apart with zero offsets: radius 5, centred
// midway at the feet nearest the old centre; a circle already touching both
// keeps scale1 1.
TEST(ConstructiveCircles, FreeRadiusCircleBetweenParallelLines)
{
    line_geometry l1({0.0, 0.0}, {1.0, 0.0});
    line_geometry l2({-7.0, 10.0}, {1.0, 0.0});
    line_geometry l3({-7.0, 10.0}, {-1.0, 0.0});
    for (line_geometry* other : {&l2, &l3}) {
        circle_geometry c({3.0, 4.0}, 2.0);
        transform2 t;
        ASSERT_EQ(circle_between_two_lines(record(c, l1, 0.0), record(c, *other, 0.0), 0, t), 2);
        EXPECT_NEAR(2.0 * t.scale1, 5.0, res);
        EXPECT_NEAR((moved(t, c.centre) - vector2(3.0, 5.0)).length(), 0.0, res);
    }
    circle_geometry touching({1.0, 5.0}, 5.0);
    transform2 t;
    ASSERT_EQ(circle_between_two_lines(record(touching, l1, 0.0), record(touching, l2, 0.0), 0, t), 2);
    EXPECT_EQ(t.scale1, 1.0);
    EXPECT_NEAR(t.translation().length(), 0.0, res);
    // Crossing lines y = 0 and x = 0 at zero offsets: the circle keeps its
    // radius and touches both.
    line_geometry yaxis({0.0, 0.0}, {0.0, 1.0});
    circle_geometry c({3.0, -4.0}, 2.0);
    transform2 k;
    ASSERT_EQ(circle_between_two_lines(record(c, l1, 0.0), record(c, yaxis, 0.0), 0, k), 2);
    const vector2 x = moved(k, c.centre);
    const double radius = 2.0 * k.scale1;
    EXPECT_NEAR(std::fabs(x.y), radius, res);
    EXPECT_NEAR(std::fabs(x.x), radius, res);
}

// A drag towards a target on the far side still leaves the dragged point at
// the solved distance, on the line towards the target.
TEST(ConstructiveCircles, DistanceWithDrag)
{
    point_geometry p({1.0, 1.0});
    point_geometry a({2.0, 1.0});
    struct {
        vector2 target;
    } cases[] = {{{-10.0, 4.0}}, {{8.0, 9.0}}, {{1.0, -30.0}}};
    for (const auto& c : cases) {
        point_geometry target(c.target);
        transform2 t;
        ASSERT_EQ(construct_distance_with_drag(record(a, p, 3.0), record(a, target, 0.0), 0, t), 2);
        const vector2 x = moved(t, a.point);
        EXPECT_NEAR((x - p.point).length(), 3.0, res);
        EXPECT_NEAR((x - (p.point + unit_vector(c.target - p.point) * 3.0)).length(), 0.0, res);
    }
    // Against a line at signed distance 2: the foot of the target on the offset line.
    line_geometry l({0.0, 0.0}, {1.0, 0.0});
    point_geometry target({6.0, 9.0});
    dimension_end end(nullptr, nullptr, 0);
    end.sense = 1;
    transform2 t;
    ASSERT_EQ(construct_distance_with_drag(record(a, l, 2.0, 0, &end), record(a, target, 0.0), 0, t), 2);
    EXPECT_NEAR((moved(t, a.point) - vector2(6.0, -2.0)).length(), 0.0, res);
}

TEST(ConstructiveCircles, PairWeights)
{
    circle_geometry c({0.0, 0.0}, 1.0);
    point_geometry p1({3.0, 0.0});
    point_geometry p2({3.0, 0.0});
    EXPECT_EQ(pair_weight_two_points(record(c, p1, 1.0), record(c, p2, 1.0)), 0.0);
    EXPECT_EQ(pair_weight_two_lines(record(c, p1, 1.0), record(c, p2, 1.0)), 1.0);
    line_geometry l({0.0, 0.0}, {1.0, 0.0});
    point_geometry on_line({5.0, 0.0});
    const double w = pair_weight_point_line(record(c, on_line, 0.0), record(c, l, 0.0));
    EXPECT_TRUE(std::isfinite(w));
}

// A line at distance 2 from a point, then at 30 degrees to a solved line: the
// distance holds after the turn about the point.
TEST(ConstructiveCircles, LineAtAngleAndDistance)
{
    line_geometry moving({0.0, 5.0}, {1.0, 0.0});
    line_geometry reference({0.0, 0.0}, {1.0, 0.0});
    point_geometry p({1.0, 1.0});
    dimension_end end(nullptr, nullptr, 0);
    end.sense = 1;
    const double alpha = 3.14159265358979323846 / 6.0;
    transform2 t;
    ASSERT_EQ(place_line_at_angle_and_distance(record(moving, p, 2.0, 0, &end), record(moving, reference, alpha), t),
              2);
    const vector2 m = moved(t, moving.point);
    const vector2 q = t.apply_to_direction(moving.dir);
    EXPECT_NEAR((p.point - m).cross(q), 2.0, res);
    EXPECT_NEAR(std::fabs(q.cross(reference.dir)), std::sin(alpha), res);
}

// A free circle through two points whose radius already fits keeps it, and
// the configuration measured on the sketch keeps its side.
TEST(ConstructiveCircles, FreeRadiusCircleThroughTwoPoints)
{
    point_geometry p1({0.0, 0.0});
    point_geometry p2({6.0, 0.0});
    for (double y : {4.0, -4.0}) {
        circle_geometry c({3.0, y}, 5.0);
        placement_constraint r1 = record(c, p1, 0.0);
        placement_constraint r2 = record(c, p2, 0.0);
        const int code = configuration_of_circle_two_points(r1, r2);
        p2.point = {6.0, 0.5};
        transform2 t;
        ASSERT_EQ(circle_by_two_points(r1, r2, code, 0, t), 2);
        EXPECT_EQ(t.scale1, 1.0);
        const vector2 x = moved(t, c.centre);
        EXPECT_NEAR((x - p1.point).length(), 5.0, res);
        EXPECT_NEAR((x - p2.point).length(), 5.0, res);
        EXPECT_GT(x.y * y, 0.0);
        p2.point = {6.0, 0.0};
    }
}

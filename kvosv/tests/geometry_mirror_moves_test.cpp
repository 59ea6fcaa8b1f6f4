// The mirror moves of a symmetry member and the placements of the axis
// between two members, on plain values.

#include "constructive/placement/mirror_placements.h"
#include "geometry/geometry_predicates.h"
#include "geometry/placement_moves.h"
#include "model/engine_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;

placed_geometry circle_at(double x, double y, double r) { return placed_geometry(plain_geometry::circle({x, y}, r)); }
// The direction is normalised here, so callers may pass one of any non-zero length.
placed_geometry line_at(double x, double y, double ux, double uy)
{
    return placed_geometry(plain_geometry::line({x, y}, unit_vector({ux, uy})));
}
placed_geometry point_at(double x, double y) { return placed_geometry(plain_geometry::point({x, y})); }

// The geometry after the move t composed onto its active transform.
plain_geometry moved(placed_geometry g, const transform2& t)
{
    t.compose_onto(g.active);
    return g.seen();
}

// The partner's centre (4, 1) mirrors in the y axis to (-4, 1), and the radius grows from 2 to 3,
// hence the scale 3 / 2 = 1.5. The member's own centre has no influence on the target.
TEST(mirror_moves, a_circle_takes_the_mirrored_centre_and_scales_to_its_partner)
{
    const plain_geometry y_axis = plain_geometry::line({0, 0}, {0, 1});
    const placed_geometry small = circle_at(-1.0, 0.5, 2.0);
    const placed_geometry partner = circle_at(4.0, 1.0, 3.0);
    transform2 t;
    mirror_transform(small, partner, y_axis, 1, t);
    EXPECT_NEAR(t.scale1, 1.5, 1e-15);
    const plain_geometry c = moved(small, t);
    EXPECT_NEAR(c.position.x, -4.0, 1e-13);
    EXPECT_NEAR(c.position.y, 1.0, 1e-13);
    EXPECT_NEAR(c.radius, 3.0, 1e-13);
}

TEST(mirror_moves, a_line_with_sense_2_runs_against_the_mirrored_direction_whatever_the_accumulator)
{
    const plain_geometry axis = plain_geometry::line({1, -2}, unit_vector({2, 1}));
    const placed_geometry partner = line_at(4, 3, 1, 3);
    placed_geometry member = line_at(-2, 5, 1, -0.2);
    // Already moved once: its own active transform holds a turn and a shift.
    member.active.rotate_about({0, 0}, std::sin(0.3), std::cos(0.3));
    member.active.translate({0.5, -1.5});
    const vector2 image_direction = mirror_direction_in_line(partner.seen().direction, axis.direction);
    const vector2 image_point = mirror_point_in_line(partner.seen().position, axis.position, axis.direction);
    // Sense 1 runs along the mirrored direction and sense 2 against it, which the dot product
    // shows as 1 or -1.
    for (int sense : {1, 2}) {
        transform2 fresh;
        mirror_transform(member, partner, axis, sense, fresh);
        const plain_geometry a = moved(member, fresh);
        // The member's own active transform as the accumulator.
        placed_geometry own = member;
        mirror_transform(member, partner, axis, sense, own.active);
        const plain_geometry b = own.seen();
        EXPECT_NEAR(a.direction.dot(image_direction), sense == 2 ? -1.0 : 1.0, 1e-13);
        // A zero cross product means the mirrored point lies on the moved line. The line's own
        // position may sit elsewhere along it.
        EXPECT_NEAR((image_point - a.position).cross(a.direction), 0.0, 1e-12);
        EXPECT_NEAR(a.position.x, b.position.x, 1e-12);
        EXPECT_NEAR(a.position.y, b.position.y, 1e-12);
        EXPECT_NEAR(a.direction.x, b.direction.x, 1e-13);
        EXPECT_NEAR(a.direction.y, b.direction.y, 1e-13);
    }
}

// Coincident points define no bisector direction, so the axis keeps its slope and only has to pass
// through the shared point. The cross product would accept a reversed direction too.
TEST(mirror_moves, the_axis_between_coincident_points_keeps_its_direction)
{
    const placed_geometry axis = line_at(0, 0, 1, 1);
    transform2 t;
    place_axis_between(axis, point_at(3, 1), point_at(3, 1), t);
    const plain_geometry a = moved(axis, t);
    EXPECT_NEAR(a.direction.cross(unit_vector({1, 1})), 0.0, 1e-15);
    EXPECT_NEAR((vector2(3, 1) - a.position).cross(a.direction), 0.0, 1e-13);
}

// The axis must stand at right angles to the step (4, 2) between the points and pass through their
// midpoint (2, 1), whatever its starting slope.
TEST(mirror_moves, the_axis_between_two_points_is_their_bisector)
{
    const placed_geometry axis = line_at(5, 5, 1, 0.3);
    transform2 t;
    place_axis_between(axis, point_at(0, 0), point_at(4, 2), t);
    const plain_geometry a = moved(axis, t);
    EXPECT_NEAR(a.direction.dot(vector2(4, 2)), 0.0, 1e-13);
    EXPECT_NEAR((vector2(2, 1) - a.position).cross(a.direction), 0.0, 1e-13);
}

TEST(mirror_moves, the_axis_between_parallel_lines_runs_along_them_through_the_middle)
{
    const placed_geometry axis = line_at(7, -3, 0.2, 1);
    transform2 t;
    // The two lines run in opposite directions on y = 1 and y = 5, so simply adding their
    // directions would cancel to zero. The middle line is y = 3.
    place_axis_between(axis, line_at(0, 1, 1, 0), line_at(4, 5, -1, 0), t);
    const plain_geometry a = moved(axis, t);
    EXPECT_NEAR(std::fabs(a.direction.x), 1.0, 1e-13);
    // Through the midpoint (2, 3) of the two line points.
    EXPECT_NEAR((vector2(2, 3) - a.position).cross(a.direction), 0.0, 1e-13);
}

TEST(mirror_moves, the_axis_between_crossing_lines_takes_the_nearer_bisector_through_the_crossing)
{
    // Lines through (1, 1) at +-30 degrees to the x axis: bisectors along x and y.
    const placed_geometry p = line_at(1, 1, std::cos(pi / 6), std::sin(pi / 6));
    const placed_geometry q = line_at(1, 1, std::cos(-pi / 6), std::sin(-pi / 6));
    // The first start leans towards x and the second towards y, so each picks a different
    // bisector. The result also keeps the sense of the start: (0.3, -1) must end up pointing down,
    // not up.
    for (const vector2& start : {vector2(1, 0.2), vector2(0.3, -1)}) {
        const placed_geometry axis = line_at(-3, 4, start.x, start.y);
        transform2 t;
        place_axis_between(axis, p, q, t);
        const plain_geometry a = moved(axis, t);
        const vector2 nearer = std::fabs(start.x) > std::fabs(start.y) ? vector2(1, 0) : vector2(0, 1);
        EXPECT_NEAR(std::fabs(a.direction.dot(nearer)), 1.0, 1e-13);
        EXPECT_GT(a.direction.dot(unit_vector(start)), 0.0);
        EXPECT_NEAR((vector2(1, 1) - a.position).cross(a.direction), 0.0, 1e-13);
    }
}

// The result range is half open: a full turn gives exactly 0, and 7 pi comes down to pi.
TEST(mirror_moves, normalize_angle_ends_for_every_value)
{
    EXPECT_DOUBLE_EQ(normalize_angle(-0.5), 2 * pi - 0.5);
    EXPECT_EQ(normalize_angle(2 * pi), 0.0);
    EXPECT_EQ(normalize_angle(1.25), 1.25);
    EXPECT_NEAR(normalize_angle(7 * pi), pi, 1e-14);
    // At this size neighbouring doubles lie much further apart than 2 pi, so subtracting one turn
    // at a time would change nothing and never finish. Only the range of the result is checked.
    const double huge = normalize_angle(1e300);
    EXPECT_TRUE(huge >= 0.0 && huge < 2 * pi);
    // Infinity and NaN have no equivalent angle, so both must come back as NaN instead of looping.
    EXPECT_TRUE(std::isnan(normalize_angle(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(normalize_angle(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace

/*
 * Places geometries as mirror images about an axis and solves pairs that must stay symmetric while
 * a constraint joins them. A pair placement restates the joining constraint as one between a
 * single member and the axis, at half the value or angle, composes the resulting move into that
 * member and derives the other by mirroring. The recorders measure the present layout beforehand
 * and yield the sides and configuration numbers that the placements take back.
 */
#include "constructive/placement/mirror_placements.h"

#include "constructive/constructions/circle_constructions.h"
#include "constructive/constructions/two_constraints.h"
#include "constructive/placement/node_moves.h"
#include "constructive/placement/one_constraint.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_object_values.h"
#include "geometry/placement_moves.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"

#include <cmath>
#include <utility>

int place_mirror_point(const placement_constraint& r, frustum_geometry& axis, transform2& t)
{
    if (!r.moving || !r.solved)
        return -1;
    transform2 move;
    // The axis is read as seen, while the two members carry their held values and transform
    // separately.
    mirror_translation(placed_of(*r.moving), placed_of(*r.solved), seen_of(axis), move);
    move.compose_onto(t);
    return 2;
}

namespace {

// Turned about its position onto the mirrored direction (with the record's
// sense) into a fresh accumulator, then translated as that turn leaves it.
void turn_then_mirror(const placement_constraint& r, frustum_geometry& axis, transform2& t)
{
    const placed_geometry moving = placed_of(*r.moving);
    const placed_geometry partner = placed_of(*r.solved);
    const plain_geometry line = seen_of(axis);
    transform2 move;
    mirror_rotation(moving, partner, line, r.side(), move);
    // The turn goes into a copy, so the translation is measured from the turned state while
    // r.moving itself stays as it was; move ends up holding both steps.
    placed_geometry turned = moving;
    move.compose_onto(turned.active);
    mirror_translation(turned, partner, line, move);
    move.compose_onto(t);
}

}  // namespace

int place_mirror_line(const placement_constraint& r, frustum_geometry& axis, transform2& t)
{
    if (!r.moving || !r.solved)
        return -1;
    turn_then_mirror(r, axis, t);
    return 2;
}

int place_mirror_ellipse(const placement_constraint& r, frustum_geometry& axis, transform2& t)
{
    if (!r.moving || !r.solved)
        return -1;
    turn_then_mirror(r, axis, t);
    return 3;
}

int record_mirror_sense(const placement_constraint& r, frustum_geometry& axis)
{
    if (!r.moving || !r.solved || !r.dimension)
        return 0;
    const vector2 image = mirror_direction_in_line(direction_of(*r.solved), axis);
    r.dimension->sense = image.dot(direction_of(*r.moving)) >= 0.0 ? 1 : 2;
    return 0;
}

double normalize_angle(double x)
{
    constexpr double two_pi = 6.283185307179586;
    if (x >= 0.0 && x < two_pi)
        return x;
    // fmod keeps the sign of x, so -pi/2 stays negative and becomes 3 pi/2 after the addition.
    double r = std::fmod(x, two_pi);
    if (r < 0.0)
        r += two_pi;
    // A tiny negative such as -1e-20 rounds to exactly two_pi when the turn is added, which would
    // fall outside the half-open range.
    return r >= two_pi ? 0.0 : r;
}

namespace {

constexpr double half_turn = 3.141592653589793;

// A record of member against the axis with o's dimension end.
placement_constraint against_axis(frustum_geometry* member, frustum_geometry& axis, dimension_end* end, int first,
                                  double value)
{
    placement_constraint r;
    r.moving = member;
    r.solved = &axis;
    r.dimension = end;
    r.moving_at_first_end = first;
    r.value = value;
    return r;
}

// The member of o that is not placed.
frustum_geometry* other_member(const placement_constraint& o, frustum_geometry* placed)
{
    // Compares pointers, so placed must be one of o's own two members.
    return placed == o.moving ? o.solved : o.moving;
}

// Composes move into the placed member, then makes the other its image.
int compose_and_mirror(frustum_geometry* placed, frustum_geometry* other, frustum_geometry& axis, int side,
                       const transform2& move, int answer)
{
    // Both transforms are fetched before either is written, so a missing one leaves the pair
    // unchanged.
    transform2* held = placed ? placed->active_transform() : nullptr;
    transform2* image = other ? other->active_transform() : nullptr;
    if (!held || !image)
        return -1;
    // Must precede the mirroring, which reads the placed member in its new position.
    move.compose_onto(*held);
    mirror_transform(placed_of(*other), placed_of(*placed), seen_of(axis), side, *image);
    return answer;
}

}  // namespace

int place_symmetric_distance(const placement_constraint& o, frustum_geometry& axis, int side)
{
    if (!o.moving || !o.solved)
        return -1;
    transform2 move;
    // Half on each side of the axis: a distance of 10 puts the member 5 away, and its image makes
    // up the other 5.
    place_point_from_line(against_axis(o.moving, axis, o.dimension, 1, o.value * 0.5), move);
    return compose_and_mirror(o.moving, o.solved, axis, side, move, 1);
}

int place_symmetric_angle(const placement_constraint& o, frustum_geometry& axis, int side, int configuration)
{
    if (!o.moving || !o.solved)
        return -1;
    double h = normalize_angle(o.value);
    // With side 2 the image direction is reversed, which adds a half turn between the members, so
    // it is taken off before halving: 60 degrees gives -60. At -60 the image lies at 60, reversed
    // at 240, and from there to the member is again 60.
    h = side == 2 ? (h - half_turn) * 0.5 : h * 0.5;
    // Halving fixes the angle only up to a half turn; the configuration selects which of the two
    // directions along the line is meant. For side 2 the matching number depends on which end the
    // moving member holds.
    if ((side == 2 && configuration == o.moving_at_first_end + 1) || (side == 1 && configuration == 2))
        h += half_turn;
    transform2 move;
    place_at_angle(against_axis(o.moving, axis, o.dimension, o.moving_at_first_end, h), move);
    return compose_and_mirror(o.moving, o.solved, axis, side, move, 1);
}

int place_symmetric_distance_with_constraint(const placement_constraint& o, const placement_constraint& m,
                                             frustum_geometry& axis, int side, int configuration)
{
    if (!o.moving || !o.solved || !m.moving || !m.solved)
        return -1;
    transform2 move;
    placement_constraint r = against_axis(m.moving, axis, o.dimension, 1, o.value * 0.5);
    if (construct_two_constraints(r, m, configuration, move, 0) == -1) {
        // Starts again from the identity, so nothing of the first attempt is carried into the
        // second, which tries the opposite signed offset from the axis.
        move = transform2();
        r.value = -o.value * 0.5;
        if (construct_two_constraints(r, m, configuration, move, 0) == -1)
            return -1;
    }
    return compose_and_mirror(m.moving, other_member(o, m.moving), axis, side, move, 2);
}

int place_symmetric_angle_with_distance(const placement_constraint& o, const placement_constraint& m,
                                        frustum_geometry& axis, int side, int configuration)
{
    // Places both members at the angle first; the distance move then adjusts m's member, and
    // mirroring again brings its partner along.
    if (!m.moving || !m.solved || place_symmetric_angle(o, axis, side, configuration) == -1)
        return -1;
    // Only a point (kind 0) leads to a further move.
    if (m.solved->kind() != 0)
        return 2;
    transform2 move;
    place_line_from_point(m, move);
    return compose_and_mirror(m.moving, other_member(o, m.moving), axis, side, move, 2);
}

int place_symmetric_line_distance(const placement_constraint& o, const placement_constraint& m,
                                  frustum_geometry& axis, int side, int configuration)
{
    if (!o.moving || !o.solved || !m.moving || !m.solved)
        return -1;
    dimension_end temporary(nullptr, nullptr, ZEM_DISTANCE);
    // The configuration travels as the sense of a local end, so o's own dimension is not altered.
    temporary.sense = configuration;
    transform2 move;
    if (construct_circle_case(against_axis(m.moving, axis, &temporary, 1, o.value * 0.5), m, move) == -1)
        return -1;
    return compose_and_mirror(m.moving, other_member(o, m.moving), axis, side, move, 2);
}

int record_symmetric_distance_side(const placement_constraint& o, frustum_geometry& axis)
{
    if (!o.moving || !o.dimension)
        return -1;
    record_point_line_side(against_axis(o.moving, axis, o.dimension, 1, 0.0));
    return 0;
}

// Compares the axis with the bisector of the two directions. Directions at 10 and 70 degrees have
// their bisector at 40, so an axis at 40 answers 1 and one at 220 answers 2. For side 2 the axis
// runs across the bisector, hence the perpendicular.
int record_symmetric_angle_sense(const placement_constraint& o, frustum_geometry& axis, int side)
{
    if (!o.moving || !o.solved)
        return -1;
    vector2 r = direction_of(*o.moving);
    vector2 s = direction_of(*o.solved);
    // The angle is counted from the first end's direction to the second's, whichever of them is
    // moving.
    if (!o.moving_at_first_end)
        std::swap(r, s);
    const double b = std::atan2(r.y, r.x) + positive_angle(r.cross(s), r.dot(s)) * 0.5;
    vector2 w(std::cos(b), std::sin(b));
    if (side == 2)
        w = w.perpendicular();
    return direction_of(axis).dot(w) >= 0.0 ? 1 : 2;
}

int record_symmetric_distance_with_constraint(const placement_constraint& o, const placement_constraint& m,
                                              frustum_geometry& axis)
{
    if (!m.moving || !o.dimension)
        return -1;
    const placement_constraint r = against_axis(m.moving, axis, o.dimension, 1, o.value * 0.5);
    // Recorded before measuring, since r shares o's dimension end and so carries the new side into
    // the measurement.
    record_point_line_side(r);
    return measure_configuration(r, m, 0);
}

int record_symmetric_angle_with_distance(const placement_constraint& o, const placement_constraint& m,
                                         frustum_geometry& axis, int side)
{
    const int sense = record_symmetric_angle_sense(o, axis, side);
    if (sense == -1 || !m.solved || m.solved->kind() != 0 || !m.dimension)
        return -1;
    // The side goes into m's dimension, while the axis sense is returned for use as the
    // configuration.
    record_line_point_side(m);
    return sense;
}

int record_symmetric_line_side(const placement_constraint&, const placement_constraint& m, frustum_geometry& axis)
{
    if (!m.moving)
        return -1;
    dimension_end temporary(nullptr, nullptr, ZEM_DISTANCE);
    // Writes into a local end whose sense is returned, the counterpart of the one
    // place_symmetric_line_distance builds from its configuration.
    record_line_line_side(against_axis(m.moving, axis, &temporary, 1, 0.0));
    return temporary.sense;
}

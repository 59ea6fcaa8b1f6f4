#include "constructive/placement/mirror_placements.h"

#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_object_values.h"
#include "geometry/placement_moves.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"

#include <cmath>

int place_mirror_point(const placement_constraint& r, frustum_geometry& axis, transform2& t)
{
    if (!r.moving || !r.solved)
        return -1;
    transform2 move;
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
    double r = std::fmod(x, two_pi);
    if (r < 0.0)
        r += two_pi;
    return r >= two_pi ? 0.0 : r;
}

/*
 * Computes the corrections that bring one geometry into a relation with another and adds them to
 * an accumulator. The moves read both geometries as seen through their active transforms, so what
 * the accumulator already holds does not show in those readings. A step that depends on an earlier
 * one therefore either relies on a turn about the geometry's position leaving that position fixed,
 * or reads a copy to which the turn has been applied. The symmetry axis and the mirrored lines and
 * ellipses take the second way: turn, update the copy, translate, then compose the whole onto the
 * accumulator.
 */
#include "geometry/placement_moves.h"

#include "geometry/closest_points.h"
#include "geometry/geometry_predicates.h"
#include "geometry/rigid_fit.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// The rotation about p that carries the direction m onto the direction t.
void turn_onto(const vector2& p, const vector2& m, const vector2& t, transform2& acc)
{
    // Both directions are taken as unit vectors, so cross and dot are the sine and cosine and no
    // angle is computed; the order t.cross(m) fixes the sense of the turn.
    acc.rotate_about(p, t.cross(m), t.dot(m));
}

// A radius below the small tolerance gives no ratio: the scale stays.
void scale_by_ratio(double& scale, double target, double moving)
{
    // Multiplies what the accumulator already has: moving radius 4 and target 10 turn a scale of 2
    // into 5. The test also keeps a vanishing radius out of the division.
    if (moving >= active_settings().small_tolerance)
        scale *= target / moving;
}

void mirror_translate_position(const placed_geometry& g, const placed_geometry& partner, const plain_geometry& axis,
                               transform2& t)
{
    const vector2 image = mirror_point_in_line(partner.seen().position, axis.position, axis.direction);
    t.translate(image - g.seen().position);
}

void mirror_translate_line(const placed_geometry& g, const placed_geometry& partner, const plain_geometry& axis,
                           transform2& t)
{
    const vector2 image = mirror_point_in_line(partner.seen().position, axis.position, axis.direction);
    // Measuring from the nearest point of the line gives the shortest shift, so the line does not
    // slide along itself to match line points.
    const vector2 nearest = nearest_point_on_geometry(image, g.seen(), nullptr);
    t.translate(image - nearest);
}

// Rotation into a fresh accumulator, the translation read from g as that
// rotation leaves it, both composed onto t.
void mirror_rotate_then_translate(const placed_geometry& g, const placed_geometry& partner,
                                  const plain_geometry& axis, int sense, transform2& t)
{
    transform2 r;
    mirror_rotation(g, partner, axis, sense, r);
    placed_geometry proxy = g;
    // Only the copy is turned; g keeps its own transform. The translation below is then added to
    // r, which already holds the rotation.
    r.compose_onto(proxy.active);
    if (g.held.type == ZEM_LINE)
        mirror_translate_line(proxy, partner, axis, r);
    else
        mirror_translate_position(proxy, partner, axis, r);
    r.compose_onto(t);
}

}  // namespace

void align_parallel(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    const plain_geometry moving = g.seen();
    vector2 target = other.seen().direction;
    // Reversing the target when the directions oppose keeps the turn within a quarter turn:
    // directions 170 degrees apart need only 10.
    if (target.dot(moving.direction) < 0.0)
        target = -target;
    turn_onto(moving.position, moving.direction, target, t);
}

void align_parallel_with_sense(const placed_geometry& g, const placed_geometry& other, int flags, transform2& t)
{
    const plain_geometry moving = g.seen();
    vector2 target = other.seen().direction;
    if ((flags & 1) == 0)
        target = -target;
    turn_onto(moving.position, moving.direction, target, t);
}

void align_perpendicular(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    const plain_geometry moving = g.seen();
    vector2 target = other.seen().direction;
    if (moving.direction.cross(target) < 0.0)
        target = -target;
    // With m and d as the unit directions, the arguments are m.d and m x d where turn_onto passes
    // d x m and d.m, which makes the turn a quarter turn less than the one onto d. The flip above
    // makes the cosine m x d non-negative, hence at most a quarter turn.
    t.rotate_about(moving.position, moving.direction.dot(target), moving.direction.cross(target));
}

void align_perpendicular_with_sense(const placed_geometry& g, const placed_geometry& other, int code, int flag,
                                    transform2& t)
{
    const plain_geometry moving = g.seen();
    vector2 target = other.seen().direction;
    // With flag 0, codes 1 and 2 negate the target and codes 3 and 4 keep it; a nonzero flag swaps
    // the two groups.
    if ((flag == 0) != (((code - 1) & 2) != 0))
        target = -target;
    t.rotate_about(moving.position, moving.direction.dot(target), moving.direction.cross(target));
}

void translate_onto(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    t.translate(other.seen().position - g.seen().position);
}

void scale_radius(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    scale_by_ratio(t.scale1, other.seen().radius, g.seen().radius);
}

void scale_major_radius(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    scale_by_ratio(t.scale1, other.seen().radius, g.seen().radius);
}

void scale_minor_radius(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    scale_by_ratio(t.scale2, other.seen().minor_radius, g.seen().minor_radius);
}

void make_identical(const placed_geometry& g, const placed_geometry& other, transform2& t)
{
    switch (g.held.type) {
    case ZEM_POINT:
    case circle_variant_type:
        translate_onto(g, other, t);
        break;
    case ZEM_LINE: {
        // The rotation turns about the line point, so the point read before it
        // is the point after it.
        align_parallel(g, other, t);
        const vector2 lp = g.seen().position;
        t.translate(nearest_point_on_geometry(lp, other.seen(), nullptr) - lp);
        break;
    }
    case ZEM_CIRCLE:
        translate_onto(g, other, t);
        scale_radius(g, other, t);
        break;
    case ZEM_ELLIPSE:
        // The turn is about the centre, so the translation and radius ratios read from the
        // unturned g still hold after it.
        align_parallel(g, other, t);
        translate_onto(g, other, t);
        scale_major_radius(g, other, t);
        scale_minor_radius(g, other, t);
        break;
    case ZEM_SET:
        fit_transform(t, g, other, nullptr, nullptr, 1);
        break;
    default:
        break;
    }
}

void mirror_rotation(const placed_geometry& g, const placed_geometry& partner, const plain_geometry& axis,
                     int sense, transform2& t)
{
    const plain_geometry moving = g.seen();
    // For an axis along (1, 0), a partner direction (0.6, 0.8) gives the target (0.6, -0.8), and
    // sense 2 gives (-0.6, 0.8).
    vector2 target = mirror_direction_in_line(partner.seen().direction, axis.direction);
    if (sense == 2)
        target = -target;
    turn_onto(moving.position, moving.direction, target, t);
}

// Neither direction nor radius is touched. A line not yet parallel to the mirror image is only
// made to pass through the image of the partner's line point, so the rotation has to come first.
void mirror_translation(const placed_geometry& g, const placed_geometry& partner, const plain_geometry& axis,
                        transform2& t)
{
    switch (g.held.type) {
    case ZEM_LINE:
        mirror_translate_line(g, partner, axis, t);
        break;
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case ZEM_ELLIPSE:
        mirror_translate_position(g, partner, axis, t);
        break;
    default:
        break;
    }
}

void mirror_transform(const placed_geometry& g, const placed_geometry& reference, const plain_geometry& axis,
                      int sense, transform2& t)
{
    switch (g.held.type) {
    case ZEM_POINT:
        mirror_translate_position(g, reference, axis, t);
        break;
    case ZEM_LINE:
        mirror_rotate_then_translate(g, reference, axis, sense, t);
        break;
    case ZEM_CIRCLE:
        mirror_translate_position(g, reference, axis, t);
        scale_radius(g, reference, t);
        break;
    case ZEM_ELLIPSE:
        // The radius scales are multiplied into t separately, since they depend only on the radii
        // and not on the turn or the shift.
        mirror_rotate_then_translate(g, reference, axis, sense, t);
        scale_major_radius(g, reference, t);
        scale_minor_radius(g, reference, t);
        break;
    default:
        break;
    }
}

void orient_axis_between_points(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                                transform2& t)
{
    vector2 n = (p.seen().position - q.seen().position).perpendicular();
    // The separate zero test still protects the normalisation below when the size tolerance is 0.
    if (n.length() < active_settings().size_tolerance || n.length() == 0.0)
        return;
    n = unit_vector(n);
    const plain_geometry axis = a.seen();
    // Of the two opposite normals the one nearer the axis's present sense is taken, so the axis
    // turns a quarter turn at most and is not reversed.
    if (axis.direction.dot(n) < 0.0)
        n = -n;
    turn_onto(axis.position, axis.direction, n, t);
}

void orient_axis_between_lines(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                               transform2& t)
{
    const plain_geometry lp = p.seen();
    const plain_geometry lq = q.seen();
    const plain_geometry axis = a.seen();
    const vector2 pd = lp.direction;
    const vector2 qd = lq.direction;
    const double c = pd.cross(qd);
    vector2 w = pd;
    if (std::fabs(c) > active_settings().res_angular) {
        // The unit bisector in the sense of -(p + q), or the other one when
        // that is nearer the axis's direction. Parallel members have one
        // mirror axis, along them: the axis never turns across them.
        w = unit_vector(-(pd + qd));
        // A larger cross than dot means the axis is more than 45 degrees from this bisector.
        // Members along (1, 0) and (0, 1) give w = (-0.71, -0.71); an axis along (0.8, -0.6) has a
        // dot of about -0.14 and a cross of about 0.99, so the other bisector is taken and ends as
        // (0.71, -0.71).
        if (std::fabs(w.cross(axis.direction)) > std::fabs(w.dot(axis.direction)))
            w = w.perpendicular();
    }
    if (w.dot(axis.direction) < 0.0)
        w = -w;
    turn_onto(axis.position, axis.direction, w, t);
}

void move_axis_to_midpoint(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                           transform2& t)
{
    const vector2 m = (p.seen().position + q.seen().position) * 0.5;
    // The shift runs from the axis's nearest point to the midpoint, so it depends on the axis's
    // direction, and any turn must already be in a.
    t.translate(m - nearest_point_on_geometry(m, a.seen(), nullptr));
}

void move_axis_between_lines(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                             transform2& t)
{
    const plain_geometry lp = p.seen();
    const plain_geometry lq = q.seen();
    const double c = lp.direction.cross(lq.direction);
    vector2 x = (lp.position + lq.position) * 0.5;
    // Crossing of the two lines: from (0, 0) along (1, 0) and (3, 2) along (0, 1), c is 1 and the
    // factor 3, giving (3, 0). Near-parallel lines would divide by almost zero, so they keep the
    // midpoint.
    if (std::fabs(c) > active_settings().res_angular)
        x = lp.position + lp.direction * ((lq.position - lp.position).cross(lq.direction) / c);
    t.translate(x - nearest_point_on_geometry(x, a.seen(), nullptr));
}

void place_axis_between(const placed_geometry& a, const placed_geometry& p, const placed_geometry& q,
                        transform2& t)
{
    // The type of p alone decides for both members. An ellipse counts as a line for the turn,
    // through its major axis, but as a point for the translation, through its centre.
    const int lines = p.held.type == ZEM_LINE || p.held.type == ZEM_ELLIPSE;
    transform2 move;
    if (lines)
        orient_axis_between_lines(a, p, q, move);
    else if (p.held.type == ZEM_POINT || p.held.type == ZEM_CIRCLE)
        orient_axis_between_points(a, p, q, move);
    placed_geometry turned = a;
    // The nearest point on the axis changes with its direction, so the translation has to be read
    // from the turned copy.
    move.compose_onto(turned.active);
    if (p.held.type == ZEM_LINE)
        move_axis_between_lines(turned, p, q, move);
    else if (p.held.type == ZEM_POINT || p.held.type == ZEM_CIRCLE || p.held.type == ZEM_ELLIPSE)
        move_axis_to_midpoint(turned, p, q, move);
    move.compose_onto(t);
}


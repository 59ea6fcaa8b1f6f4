/*
 * Turns one constraint between a moving geometry and an already placed one into a translation or
 * rotation composed onto the accumulator t. The recorders look at the pair as drawn and store
 * which mirror-image solution it shows as side word 1 or 2 in the constraint's dimension. The
 * value functions read the side word back and pass it to the measurements in pair_values, so a
 * side has to be recorded before a value measured with it means anything. Placements, recorders
 * and values share one sign rule: the distance of X from the line (p, d) is cross(X - p, d).
 */
#include "constructive/placement/one_constraint.h"

#include "geometry/geometry_object_values.h"
#include "constructive/placement/node_moves.h"
#include "constructive/placement/pair_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/measurement.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// Starts from the position of g and lets the dimension replace it, so a constraint without a
// dimension gets the plain position.
vector2 help_point(dimension_end* end, frustum_geometry& g)
{
    vector2 h = position_of(g);
    if (end)
        end->help_point_on(h, &g);
    return h;
}

// The side of the point-kind geometry X from the line; a circle level with
// the line takes the side opposite its help point.
int point_side(frustum_geometry& point, frustum_geometry& line, dimension_end* end)
{
    const engine_settings& s = active_settings();
    const vector2 x = position_of(point);
    const vector2 d = direction_of(line);
    vector2 p = position_of(line);
    // A point lying on the line's own position gives no direction to normalise. Sliding p along
    // the line leaves the side unchanged and makes x - p long enough for unit_vector.
    if ((x - p).length() < s.res_linear)
        p += d * ((s.res_linear / s.res_angular) * 0.01);
    double t = unit_vector(x - p).cross(d);
    // The order p - help point reverses the sign: a help point on the positive side of the line
    // makes t negative and the answer 2.
    if (std::fabs(t) < s.res_angular && is_circle_type(point.type))
        t = (p - help_point(end, point)).cross(d);
    return t >= 0.0 ? 1 : 2;
}

// Without a dimension there is nowhere to keep the side, so the recorder's result is dropped.
void write_side(const placement_constraint& r, int side)
{
    if (r.dimension)
        r.dimension->sense = side;
}

}  // namespace

int place_point_from_point(const placement_constraint& r, transform2& t)
{
    const engine_settings& set = active_settings();
    const vector2 a = position_of(*r.moving);
    const vector2 b = position_of(*r.solved);
    const vector2 s = b - a;
    const double d = s.length();
    vector2 u(1.0, 0.0);
    if (d > set.small_tolerance) {
        // The move goes to b first and then out by the value on the side where the moving point
        // already is. With a = (3, 0), b = (0, 0) and value 5, s is (-3, 0), u is (1, 0) and the
        // move is (2, 0), ending at (5, 0).
        u = (a - b) / d;
    } else if (std::fabs(r.value) > set.res_linear &&
               (is_circle_type(r.moving->type) || is_circle_type(r.solved->type))) {
        // Coincident centres have no direction of their own, so the help points supply one.
        // Without a dimension both help points are the centres again, n fails the test and u stays
        // (1, 0).
        const vector2 h = help_point(r.dimension, *r.solved) - help_point(r.dimension, *r.moving);
        const double n = h.length();
        if (n > set.small_tolerance)
            u = h / n;
    }
    t.translate(s + u * r.value);
    return 1;
}

int place_point_from_line(const placement_constraint& r, transform2& t)
{
    const vector2 a = position_of(*r.moving);
    const vector2 d = direction_of(*r.solved);
    // c is minus the current signed distance, so c + signed_value() is the change still needed.
    // The move has no part along the line.
    const double c = (position_of(*r.solved) - a).cross(d);
    t.translate(d.perpendicular() * (c + r.signed_value()));
    return 1;
}

int place_line_from_point(const placement_constraint& r, transform2& t)
{
    const vector2 d = direction_of(*r.moving);
    const double c = (position_of(*r.solved) - position_of(*r.moving)).cross(d);
    t.translate(d.perpendicular() * (c - r.signed_value()));
    return 1;
}

int place_at_angle(const placement_constraint& r, transform2& t, const vector2* pivot)
{
    const double tol2 = active_settings().res_angular;
    // The value runs from first end to second. When the moving line is the second end, the angle
    // from moving to solved is therefore the negated value.
    const double theta = r.moving_at_first_end ? r.value : -r.value;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const vector2 dm = direction_of(*r.moving);
    const vector2 dr = direction_of(*r.solved);
    const double sphi = dm.cross(dr);
    const double cphi = dm.dot(dr);
    const vector2 mp = position_of(*r.moving);
    // Turning about the crossing of the two lines keeps that crossing fixed. For a moving line
    // through (0, 0) along (1, 0) and a solved one through (3, 5) along (0, 1), the factor is 3 /
    // 1 and the centre (3, 0). Near-parallel lines would divide by almost zero and turn about the
    // moving position instead.
    vector2 centre = mp;
    if (pivot)
        centre = *pivot;
    else if (std::fabs(sphi) > tol2 && (!r.dimension || r.dimension->d_type == ZEM_ANGLE || std::fabs(s) > tol2))
        centre = mp + dm * ((position_of(*r.solved) - mp).cross(dr) / sphi);
    // With phi the present angle from moving to solved, these are the sine and cosine of theta -
    // phi.
    t.rotate_about(centre, cphi * s - sphi * c, sphi * s + cphi * c);
    return 1;
}

int place_line_from_line(const placement_constraint& r, transform2& t)
{
    const double v = r.signed_value();
    const vector2 dm = direction_of(*r.moving);
    const vector2 dr = direction_of(*r.solved);
    if (std::fabs(dm.cross(dr)) > active_settings().res_angular)
        return -1;
    const vector2 rp = position_of(*r.solved);
    // The signed distance is measured against the first end's direction, so antiparallel lines
    // need the right one of the two normals here.
    const vector2 q = r.moving_at_first_end ? rp - dm.perpendicular() * v : rp + dr.perpendicular() * v;
    // Only the part of q - position across the line is used, so the moving line does not slide
    // along itself.
    t.translate(dr.perpendicular() * (q - position_of(*r.moving)).cross(dr));
    return 1;
}

int place_at_offset(const placement_constraint& r, const vector2& offset, transform2& t)
{
    t.translate(position_of(*r.solved) + offset - position_of(*r.moving));
    return 2;
}

int record_point_line_side(const placement_constraint& r)
{
    write_side(r, point_side(*r.moving, *r.solved, r.dimension));
    return 0;
}

int record_line_point_side(const placement_constraint& r)
{
    write_side(r, point_side(*r.solved, *r.moving, r.dimension));
    return 0;
}

int record_line_line_side(const placement_constraint& r)
{
    frustum_geometry& first = r.moving_at_first_end ? *r.moving : *r.solved;
    frustum_geometry& second = r.moving_at_first_end ? *r.solved : *r.moving;
    // The ends are ordered as in value_line_line, so the recorded side makes that value come out
    // non-negative for the lines as drawn.
    write_side(r, (position_of(second) - position_of(first)).cross(direction_of(first)) >= 0.0 ? 1 : 2);
    return 1;
}

int record_direction_quadrant(const placement_constraint& r)
{
    write_side(r, direction_quadrant(seen_of(*r.moving), seen_of(*r.solved)));
    return 0;
}

int record_nothing(const placement_constraint&)
{
    return 0;
}

int value_point_point(const placement_constraint& r, double& out)
{
    return value_point_point(seen_of(*r.moving), seen_of(*r.solved), out);
}

int value_point_line(const placement_constraint& r, double& out)
{
    return value_point_line(seen_of(*r.moving), seen_of(*r.solved), r.side(), out);
}

int value_line_point(const placement_constraint& r, double& out)
{
    return value_line_point(seen_of(*r.moving), seen_of(*r.solved), r.side(), out);
}

int value_line_line(const placement_constraint& r, double& out)
{
    return value_line_line(seen_of(*r.moving), seen_of(*r.solved), r.side(), r.moving_at_first_end, out);
}

int pair_value_dispatch(const placement_constraint& r, double& out)
{
    return pair_value_dispatch(out, seen_of(*r.moving), seen_of(*r.solved), r.side(), r.moving_at_first_end);
}

int make_circle_identical_in_place(const placement_constraint& r)
{
    if (transform2* active = r.moving->active_transform())
        active->translate(position_of(*r.solved) - position_of(*r.moving));
    r.moving->set_circle_radius(r.solved->circle_radius(1));
    return 3;
}

int make_ellipse_identical_in_place(const placement_constraint& r)
{
    // The centre is read before the alignment changes the transform that position_of reads
    // through.
    const vector2 c = position_of(*r.moving);
    if (transform2* active = r.moving->active_transform()) {
        align_parallel_with_sense(*r.moving, *r.solved, r.side(), *active);
        active->translate(position_of(*r.solved) - c);
    }
    r.moving->set_major_radius(r.solved->ellipse_major_radius(1));
    r.moving->set_minor_radius(r.solved->ellipse_minor_radius(1));
    return 5;
}

double symmetry_member_value(frustum_geometry& member, frustum_geometry& axis)
{
    const vector2 ap = position_of(axis);
    const vector2 ad = direction_of(axis);
    const vector2 mp = position_of(member);
    switch (type_kind(member.type)) {
    case 1: {
        const vector2 md = direction_of(member);
        const double sphi = md.cross(ad);
        if (std::fabs(sphi) > active_settings().res_angular) {
            // For an axis through (0, 0) along (1, 0) and a member through (2, 3) along (0, 1),
            // sphi is -1, the crossing is (2, 0) and the value 2.
            const vector2 x = mp + md * ((ap - mp).cross(ad) / sphi);
            return (x - ap).dot(ad);
        }
        return (mp - ap).cross(ad);
    }
    case 0:
        return (mp - ap).cross(ad);
    default:
        return 0.0;
    }
}

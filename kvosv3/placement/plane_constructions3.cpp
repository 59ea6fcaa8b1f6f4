// The plane constructions of the closed-form placer: offsets from points,
// lines and planes, the tilt that meets two distances, and the half-turn axis
// a reversing solve turns about.

#include "placement/plane_placement.h"

#include "interface/zem3_codes.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>

namespace {

double signed_by_side(double value, int side) { return side >= 2 ? -value : value; }

int coincident_or_concentric(int kind) { return kind == ZEM3_COINCIDENT || kind == ZEM3_CONCENTRIC; }

// The band around +-1, in angular resolutions, in which a direction cosine
// counts as along the placed direction.
constexpr double along_band = 10.0;

}  // namespace

int place_plane_at_point_distance(plane3& w, const vector3& a, double value, int side)
{
    w.move_to_offset_from(a, signed_by_side(value, side));
    return 0;
}

int place_plane_at_line_distance(plane3& w, const line3& l, double value, int side)
{
    if (!w.direction.is_perpendicular(l.direction))
        return 4;
    return place_plane_at_point_distance(w, l.point, value, side);
}

int place_plane_at_plane_distance(plane3& w, const plane3& x, double value, int side)
{
    if (!w.direction.is_parallel(x.direction))
        return 4;
    const double d = side > 1 ? -value : value;
    w.point = w.point + (dot3(x.point - w.point, x.direction) + d) * x.direction;
    return 0;
}

int tilt_cosine_for_distances(double& c, const vector3& p0, const vector3& p1, double d0, double d1)
{
    // A plane through the offsets d0 at P0 and d1 at P1 rises by d1 - d0 over
    // the join: the cosine between its normal and the join.
    const double lin = res_linear3();
    const double g = (p1 - p0).length();
    const double delta = d1 - d0;
    if (g < lin)
        return std::fabs(delta) <= lin ? 0 : -1;
    if (std::fabs(delta) - lin > g)
        return -1;
    if (g >= std::fabs(delta) + lin)
        c = delta / g;
    else
        c = delta > 0.0 ? 1.0 : -1.0;
    return 1;
}

int place_plane_by_line_and_point(plane3& w, const line3& l, const vector3& a, double value_l, double value_a,
                                  int side_l, int side_a, int bit)
{
    const double dl = signed_by_side(value_l, side_l);
    const double da = signed_by_side(value_a, side_a);
    vector3 f;
    l.project_point(f, a);
    if (!w.direction.is_perpendicular(l.direction))
        return 4;
    double c = 0.0;
    const int tilt = tilt_cosine_for_distances(c, f, a, dl, da);
    if (tilt == -1)
        return 3;
    if (tilt == 1) {
        // The normal turns about l's direction: its cosine with the join from
        // l to A fixes the rise of A over l.
        unit_vector3 u;
        u.set_normalised(a - f);
        const vector3 across = cross3(u, l.direction);
        double s = std::fabs(c) >= 1.0 ? 0.0 : std::sqrt(1.0 - c * c);
        if (bit)
            s = -s;
        unit_vector3 n;
        n.set_normalised(c * u + s * across);
        w.direction.assign_keep_flag(n);
    }
    return place_plane_at_line_distance(w, l, value_l, side_l);
}

int place_plane_by_two_lines(plane3& w, const line3& l1, const line3& l2, double value1, double value2, int kind1,
                             int kind2, int side1, int side2, int bit)
{
    if (unit_vector3::same_class(l1.direction, l2.direction)) {
        if (l1.direction.is_parallel(l2.direction))
            return place_plane_by_line_and_point(w, l1, l2.point, value1, value2, side1, side2, bit);
        return 4;
    }
    const double lin = res_linear3();
    if (!coincident_or_concentric(kind1) || !coincident_or_concentric(kind2) || std::fabs(value1) > lin ||
        std::fabs(value2) > lin)
        return 5;
    if (w.direction.is_perpendicular(l1.direction) && w.direction.is_perpendicular(l2.direction) &&
        std::fabs(dot3(w.direction, l2.point - l1.point)) <= lin)
        return place_plane_at_line_distance(w, l1, value1, side1);
    return 4;
}

double plane_line_point_measure(const plane3& w, const line3& l, const vector3& a)
{
    vector3 f;
    l.project_point(f, a);
    if ((f - a).length() < res_linear3())
        return 0.0;
    unit_vector3 u;
    u.set_normalised(f - a);
    return cross3(u, w.direction).length();
}

int plane_line_point_side(const plane3& w, const line3& l, const vector3& a)
{
    return dot3(w.direction, cross3(a - l.point, l.direction)) < -res_linear3() ? 1 : 0;
}

double plane_two_lines_measure(const plane3& w, const line3& l1, const line3& l2, int kind1, int kind2)
{
    if (unit_vector3::same_class(l1.direction, l2.direction))
        return plane_line_point_measure(w, l1, l2.point);
    if (!coincident_or_concentric(kind1) || !coincident_or_concentric(kind2))
        return -3.0;
    return std::fabs(dot3(w.direction, cross3(l1.direction, l2.direction)));
}

int plane_two_lines_side(const plane3& w, const line3& l1, const line3& l2, int kind1, int kind2)
{
    if (unit_vector3::same_class(l1.direction, l2.direction))
        return plane_line_point_side(w, l1, l2.point);
    if (!coincident_or_concentric(kind1) || !coincident_or_concentric(kind2))
        return -2;
    return 0;
}

int half_turn_axis(const placement_set& set, unit_vector3& out)
{
    // The axis comes from the other geometries: their directions (or the axis
    // of a half turn they made themselves) most nearly perpendicular to the
    // placed direction, ties broken by the order of the records.
    if (!set.geometry)
        return 0;
    const double ang = res_angular3();
    const unit_vector3 d = set.geometry->direction();
    const geometry_cache3* kept = nullptr;
    vector3 kept_g;
    double kept_dot = 0.0;
    for (int i = 0; i < set.count; ++i) {
        const geometry_cache3* other = set.other(i);
        if (!other || other->kind() == ZEM3_POINT)
            continue;
        unit_vector3 g = other->direction();
        const rigid_transform3* motion = other->current_transform();
        if (motion && !motion->is_translation(nullptr)) {
            unit_vector3 axis;
            if (!motion->is_half_turn(&axis))
                continue;
            g.assign(axis);
        }
        const double dg = std::fabs(dot3(d, g));
        if (std::fabs(1.0 - dg) < along_band * ang)
            continue;
        if (!kept || dg < kept_dot - ang || (std::fabs(dg - kept_dot) < ang && other->order(*kept) == 1)) {
            kept = other;
            kept_g = g;
            kept_dot = dg;
        }
    }
    if (!kept)
        return 0;
    out.set_normalised(kept_g - dot3(d, kept_g) * d);
    return 1;
}

void move_onto_solved_axis(placement_set& set, const vector3& old_point, const unit_vector3& old_direction,
                           const vector3& new_point, const unit_vector3& new_direction)
{
    unit_vector3 axis;
    const bool reversed = std::fabs(dot3(old_direction, new_direction) + 1.0) < res_angular3();
    const bool has_axis = reversed && half_turn_axis(set, axis);
    rigid_transform3 motion;
    motion.move_line_onto(old_point, old_direction, new_point, new_direction, has_axis ? &axis : nullptr);
    set.geometry->transform(motion);
}

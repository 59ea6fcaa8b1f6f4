// Rigid fits of one, two and three pairs and of direction pairs: each
// construction derives a point and two directions on both sides and ends in
// fit_point_and_directions; three-pair constructions first compare what a
// rigid motion keeps (distances, angles) and refuse when it differs.

#include "placement/rigid_fits3.h"

#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>

namespace {

double lin()
{
    return res_linear3();
}

double ang()
{
    return res_angular3();
}

// Lengths or sines and cosines that differ beyond the resolution.
bool lengths_differ(double a, double b)
{
    return std::fabs(a - b) > lin();
}

// Kept apart from lengths_differ because sines and cosines are compared against the angular
// resolution, not the linear one.
bool measures_differ(double a, double b)
{
    return std::fabs(a - b) > ang();
}

unit_vector3 unit(const vector3& v)
{
    unit_vector3 u;
    u.set_normalised(v);
    return u;
}

unit_vector3 perp(const vector3& v)
{
    unit_vector3 u;
    u.set_perpendicular(v);
    return u;
}

double cross_length(const vector3& a, const vector3& b)
{
    return cross3(a, b).length();
}

// The fit kind of an element: 0 point-like, 1 line-like, 3 plane, -1 none.
int fit_kind(const geometry_cache3& g)
{
    // Any other axis class becomes -1, which the callers take as a refusal before they choose a
    // construction.
    const int k = g.axis_class();
    return k == 0 || k == 1 || k == 3 ? k : -1;
}

vector3 point_of(const geometry_cache3& g)
{
    return g.position();
}

line3 line_of(const geometry_cache3& g)
{
    line3 l;
    return l.set_from_g_node(g);
}

plane3 plane_of(const geometry_cache3& g)
{
    plane3 p;
    return p.set_from_g_node(g);
}

vector3 foot_on(const line3& l, const vector3& p)
{
    vector3 f;
    return l.project_point(f, p);
}

vector3 foot_on(const plane3& q, const vector3& p)
{
    vector3 f;
    return q.project_point(f, p);
}

// The part of (q - p) perpendicular to d, made a unit direction.
unit_vector3 offset_from(const vector3& p, const vector3& q, const vector3& d)
{
    // The perpendicular part must have a length worth normalising, so callers use this where q
    // lies off the line through p along d.
    vector3 w;
    return unit(p.perpendicular_part(w, q, d));
}

// Where a plane meets a line in a single point.
bool meet(vector3& out, const plane3& q, const line3& l)
{
    return q.intersect_line(out, l) == 0;
}

int fit_point_and_direction(rigid_transform3& out, const vector3& p, const vector3& q, const unit_vector3& a1,
                            const unit_vector3& b1)
{
    // The turn is made about p, so p stays put and the translation alone carries it to q. The turn
    // about b1 itself is not controlled here, which suits fits where no second direction exists.
    out.set_direction_onto(p, a1, b1, nullptr);
    out.translate(q - p);
    return 1;
}

// The free second direction when S is to turn onto T and the turn about them
// is free: the least turning choice (the hint decides for opposite ones).
unit_vector3 choose_free_axis(const unit_vector3& t, const unit_vector3& s, const rigid_transform3* hint)
{
    unit_vector3 out;
    // The normal of S and T is unchanged by the turn from one to the other, so the same vector can
    // serve as second direction on both sides. Without a hint this is the answer for parallel
    // directions too.
    if (!hint || !s.is_parallel(t))
        return out.set_normal_of(s, t);
    // Parallel directions with the same sense need no turning, so one arbitrary perpendicular
    // given to both sides holds the rest still.
    if (std::clamp(dot3(s, t), -1.0, 1.0) > 0.0)
        return perp(t);
    vector3 translation;
    unit_vector3 axis;
    double sine = 0.0, cosine = 1.0;
    // Opposite directions need a half turn, and any axis perpendicular to T would do it. The
    // hint's axis is preferred so that the part turns over the way the hint does; a slanted axis
    // is first stripped of its component along T.
    hint->axis_angle(translation, axis, sine, cosine);
    if (axis.is_perpendicular(t))
        return axis;
    if (axis.is_parallel(t))
        return out.set_normal_of(s, t);
    return unit(axis - dot3(axis, t) * t);
}

// The second directions a hint's rotation gives; 0 when it has none or they
// enclose different angles with S and T.
int free_axes_from_hint(const unit_vector3& t, const unit_vector3& s, const rigid_transform3& hint,
                        unit_vector3& out_t, unit_vector3& out_s)
{
    vector3 translation;
    unit_vector3 axis;
    double sine = 0.0, cosine = 1.0;
    hint.axis_angle(translation, axis, sine, cosine);
    // A sine near zero means either no rotation or a half turn, and neither is used as a source of
    // second directions. The outputs are then untouched, while a refusal at the end has already
    // written them, so callers must replace them on 0.
    if (std::fabs(sine) < ang())
        return 0;
    // The hint spins about S itself, so its axis says nothing new as a second direction. The spin
    // is expressed by a perpendicular on the source side and a rotated perpendicular on the target
    // side.
    if (axis.is_parallel(s)) {
        out_s = perp(s);
        out_t = perp(t);
        hint.rotate_direction(out_t);
    } else {
        // A rotation leaves its own axis where it is, so the axis corresponds to itself on both
        // sides.
        out_s = axis;
        out_t = axis;
    }
    // A rotation that takes S to T keeps the angle to its axis. With axis z, S = x and T = z the
    // cosines are 0 and 1, so this hint cannot belong to the fit and is refused.
    return std::fabs(dot3(out_s, s) - dot3(out_t, t)) <= ang() ? 1 : 0;
}

// With a hint that slides along S and T: A moved by it.
int target_from_hint_translation(const unit_vector3& t, const unit_vector3& s, const rigid_transform3& hint,
                                 const vector3& a, vector3& out_q)
{
    vector3 shift;
    // Only a pure translation of noticeable length counts; a shorter one has no direction that
    // could be compared with S and T.
    if (!hint.is_translation(&shift) || shift.length() < lin())
        return 0;
    const unit_vector3 u = unit(shift);
    if (!u.is_parallel(t) || !u.is_parallel(s))
        return 0;
    out_q = a;
    hint.apply_to_point(out_q);
    return 1;
}

// The second direction pair: from the hint when it is to be used and gives
// one, else the free axis (asking the hint only when fallback_hint is set).
void hint_directions(const unit_vector3& b1, const unit_vector3& a1, const rigid_transform3* hint, int use_hint,
                     bool fallback_hint, unit_vector3& a2, unit_vector3& b2)
{
    // The target side comes first in these calls: b1 before a1 and b2 before a2, although the
    // caller's own output order is a2, b2. Swapping them would turn the hint's spin onto the wrong
    // side.
    if (use_hint && hint && free_axes_from_hint(b1, a1, *hint, b2, a2))
        return;
    a2 = b2 = choose_free_axis(b1, a1, fallback_hint ? hint : nullptr);
}

int fit_point_onto_point(rigid_transform3& out, const vector3& p, const vector3& q, const rigid_transform3* hint,
                         int use_hint)
{
    if (use_hint && hint) {
        vector3 translation;
        unit_vector3 axis;
        double sine = 0.0, cosine = 1.0;
        hint->axis_angle(translation, axis, sine, cosine);
        // Mapping the axis to itself and a perpendicular to its rotated image rebuilds the hint's
        // rotation, while p still goes to q. A hint whose sine is near zero, a half turn included,
        // leads to the plain translation below.
        if (std::fabs(sine) > ang()) {
            const unit_vector3 a2 = perp(axis);
            unit_vector3 b2 = a2;
            hint->rotate_direction(b2);
            return fit_point_and_directions(out, p, q, axis, axis, a2, b2);
        }
    }
    out.set_identity();
    out.translate(q - p);
    return 1;
}

int fit_plane_onto_plane(rigid_transform3& out, const plane3& s, const plane3& t, const rigid_transform3* hint,
                         int use_hint)
{
    const vector3& p = s.point;
    // The foot gives the shortest move onto the target plane. A hint in use that is not the
    // identity replaces it by the target's own point, so the source point then lands there.
    vector3 q = foot_on(t, p);
    unit_vector3 a2, b2;
    bool have = false;
    if (use_hint && hint) {
        have = free_axes_from_hint(t.direction, s.direction, *hint, b2, a2) != 0;
        if (!hint->is_identity())
            q = t.point;
    }
    // Here the hint is consulted even when use_hint is 0, but only to choose the axis for parallel
    // normals.
    if (!have)
        a2 = b2 = choose_free_axis(t.direction, s.direction, hint);
    return fit_point_and_directions(out, p, q, s.direction, t.direction, a2, b2);
}

int fit_two_points(rigid_transform3& out, const vector3& p1, const vector3& q1, const vector3& p2, const vector3& q2,
                   const rigid_transform3* hint, int use_hint)
{
    // A rigid motion keeps the distance of the two points, so a difference beyond the linear
    // resolution ends the fit at once.
    const double ds = (p1 - p2).length();
    if (lengths_differ((q1 - q2).length(), ds))
        return 0;
    // Coinciding points define no direction, and the pair is worth no more than a single point.
    if (ds < lin())
        return fit_point_onto_point(out, p1, q1, hint, use_hint);
    // The joining line fixes all but the turn about itself, which the second directions settle.
    const unit_vector3 a1 = unit(p1 - p2), b1 = unit(q1 - q2);
    unit_vector3 a2, b2;
    hint_directions(b1, a1, hint, use_hint, false, a2, b2);
    return fit_point_and_directions(out, p1, q1, a1, b1, a2, b2);
}

int fit_point_and_line(rigid_transform3& out, const vector3& p, const vector3& q, const line3& ls, const line3& lt,
                       const rigid_transform3* hint, int use_hint)
{
    const unit_vector3& a1 = ls.direction;
    const unit_vector3& b1 = lt.direction;
    vector3 w;
    // The vector from the point across to the line decides the case. If it has length, it supplies
    // the second direction and fixes the turn about the line; a point on the line leaves that turn
    // free. The distances of the two sides are not compared here, so verify_fit has to catch a
    // mismatch.
    p.perpendicular_part(w, ls.point, a1);
    unit_vector3 a2, b2;
    if (w.length() >= lin()) {
        a2 = unit(w);
        b2 = offset_from(q, lt.point, b1);
    } else {
        hint_directions(b1, a1, hint, use_hint, true, a2, b2);
    }
    return fit_point_and_directions(out, p, q, a1, b1, a2, b2);
}

int fit_point_and_plane(rigid_transform3& out, const vector3& p, const vector3& q, const plane3& s, const plane3& t,
                        const rigid_transform3* hint, int use_hint)
{
    unit_vector3 a2, b2;
    // The normals and the point leave the turn about the normal free. Whether p and q are equally
    // far from their planes is left to verify_fit.
    hint_directions(t.direction, s.direction, hint, use_hint, true, a2, b2);
    return fit_point_and_directions(out, p, q, s.direction, t.direction, a2, b2);
}

int fit_two_lines(rigid_transform3& out, const line3& l1s, const line3& l1t, const line3& l2s, const line3& l2t)
{
    vector3 p, q, other;
    unit_vector3 a2, b2;
    // Crossing or skew lines fix the position by their closest points, and the second line's
    // direction fixes the turn. Only the source side chooses the branch; a target at another angle
    // is refused by the cosine check in fit_point_and_directions.
    if (cross_length(l1s.direction, l2s.direction) >= ang()) {
        l1s.closest_points(p, other, l2s);
        l1t.closest_points(q, other, l2t);
        a2 = l2s.direction;
        b2 = l2t.direction;
    } else {
        p = l1s.point;
        // Parallel lines leave a slide along themselves free, and the foot picks the one without
        // movement along the target. The second direction points across from the first line to the
        // second.
        q = foot_on(l1t, p);
        a2 = offset_from(p, l2s.point, l1s.direction);
        b2 = offset_from(q, l2t.point, l1t.direction);
    }
    return fit_point_and_directions(out, p, q, l1s.direction, l1t.direction, a2, b2);
}

int fit_line_and_plane(rigid_transform3& out, const line3& ls, const line3& lt, const plane3& pls, const plane3& plt,
                       const rigid_transform3* hint, int use_hint)
{
    const unit_vector3& a1 = ls.direction;
    const unit_vector3& b1 = lt.direction;
    unit_vector3 a2 = pls.direction, b2 = plt.direction;
    vector3 p, q;
    // A line parallel to the plane never crosses it, so the point comes from the closest points of
    // source and target line, and the distance to the plane must agree instead. Any other line is
    // anchored at its crossing with the plane.
    if (std::fabs(dot3(a1, pls.direction)) < ang()) {
        ls.closest_points(p, q, lt);
        if (lengths_differ(pls.distance_to_point(p), plt.distance_to_point(q)))
            return 0;
    } else if (!meet(p, pls, ls) || !meet(q, plt, lt)) {
        return 0;
    }
    // A line along the plane's normal makes the two directions one and the same, which leaves the
    // turn about the line free. The target must show the same relation; then the hint or two
    // perpendiculars stand in for the normals.
    if (a1.is_parallel(pls.direction)) {
        if (!b1.is_parallel(plt.direction))
            return 0;
        if (!(use_hint && hint && free_axes_from_hint(b1, a1, *hint, b2, a2))) {
            a2 = perp(a1);
            b2 = perp(b1);
        }
    }
    return fit_point_and_directions(out, p, q, a1, b1, a2, b2);
}

int fit_two_planes(rigid_transform3& out, const plane3& p1s, const plane3& p1t, const plane3& p2s, const plane3& p2t,
                   const rigid_transform3* hint, int use_hint)
{
    if (cross_length(p1s.direction, p2s.direction) < ang()) {
        // For parallel planes the signed cosines must agree, so equal normals on one side and
        // opposite ones on the other are refused. Only the first pair is then placed; the gap to
        // the second is judged by verify_fit.
        if (std::fabs(dot3(p2s.direction, p1s.direction) - dot3(p2t.direction, p1t.direction)) >= ang())
            return 0;
        return fit_plane_onto_plane(out, p1s, p1t, hint, use_hint);
    }
    line3 ls, lt;
    if (p1s.intersect_plane(ls, p2s) != 1 || p1t.intersect_plane(lt, p2t) != 1)
        return 0;
    // Any point of the intersection line would fit, as the slide along it is free. The midpoint of
    // the two feet stays near both plane points, and its foot on the target line keeps the slide
    // small.
    const vector3 p = 0.5 * (foot_on(ls, p1s.point) + foot_on(ls, p2s.point));
    const vector3 q = foot_on(lt, p);
    return fit_point_and_directions(out, p, q, p1s.direction, p1t.direction, p2s.direction, p2t.direction);
}

// The two-pair table, pairs of lower kind first.
int fit_two_pairs(rigid_transform3& out, const geometry_cache3& s1, const geometry_cache3& t1,
                  const geometry_cache3& s2, const geometry_cache3& t2, const rigid_transform3* hint, int use_hint)
{
    // Kinds are read from the sources only; the targets are then taken as elements of the same
    // kind.
    const int k1 = fit_kind(s1), k2 = fit_kind(s2);
    if (k1 < 0 || k2 < 0)
        return 0;
    // The swap happens at most once, because the exchanged call has its kinds in order. Source and
    // target of a pair move together.
    if (k1 > k2)
        return fit_two_pairs(out, s2, t2, s1, t1, hint, use_hint);
    // With kinds 0, 1 and 3 the code is distinct for each sorted pair: line with plane gives 1 * 4
    // + 3 = 7, two planes give 15.
    switch (k1 * 4 + k2) {
    case 0:
        return fit_two_points(out, point_of(s1), point_of(t1), point_of(s2), point_of(t2), hint, use_hint);
    case 1:
        return fit_point_and_line(out, point_of(s1), point_of(t1), line_of(s2), line_of(t2), hint, use_hint);
    case 3:
        return fit_point_and_plane(out, point_of(s1), point_of(t1), plane_of(s2), plane_of(t2), hint, use_hint);
    case 5:
        return fit_two_lines(out, line_of(s1), line_of(t1), line_of(s2), line_of(t2));
    case 7:
        return fit_line_and_plane(out, line_of(s1), line_of(t1), plane_of(s2), plane_of(t2), hint, use_hint);
    case 15:
        return fit_two_planes(out, plane_of(s1), plane_of(t1), plane_of(s2), plane_of(t2), hint, use_hint);
    default:
        return 0;
    }
}

int fit_one_pair(rigid_transform3& out, const geometry_cache3& s, const geometry_cache3& t,
                 const rigid_transform3* hint, int use_hint)
{
    switch (fit_kind(s)) {
    case 0:
        return fit_point_onto_point(out, point_of(s), point_of(t), hint, use_hint);
    case 1:
        return fit_line_onto_line(out, line_of(s), line_of(t), hint, use_hint);
    case 3:
        return fit_plane_onto_plane(out, plane_of(s), plane_of(t), hint, use_hint);
    default:
        return 0;
    }
}

// Three element pairs.

struct element_pair {
    // The geometries are borrowed from the caller, and kind is the fit kind of the source, which
    // the sort and the choice of construction go by.
    const geometry_cache3* s;
    const geometry_cache3* t;
    int kind;
};

int fit_three_points(rigid_transform3& out, const vector3& p1, const vector3& q1, const vector3& p2,
                     const vector3& q2, const vector3& p3, const vector3& q3)
{
    const double d12 = (p1 - p2).length(), d23 = (p2 - p3).length(), d31 = (p3 - p1).length();
    // Three equal distances make the triangles congruent, so sides of 3, 4, 5 against 3, 4, 6 are
    // refused here.
    if (lengths_differ((q1 - q2).length(), d12) || lengths_differ((q2 - q3).length(), d23) ||
        lengths_differ((q3 - q1).length(), d31))
        return 0;
    // When two of the points coincide, one of them is dropped and the remaining two carry the fit;
    // the dropped one is still covered by the distance check above.
    if (d12 < lin())
        return fit_two_points(out, p2, q2, p3, q3, nullptr, 0);
    if (d23 < lin())
        return fit_two_points(out, p1, q1, p3, q3, nullptr, 0);
    if (d31 < lin())
        return fit_two_points(out, p1, q1, p2, q2, nullptr, 0);
    return fit_point_and_directions(out, p1, q1, unit(p1 - p2), unit(q1 - q2), unit(p1 - p3), unit(q1 - q3));
}

int fit_two_points_and_line(rigid_transform3& out, const vector3& p1, const vector3& q1, const vector3& p2,
                            const vector3& q2, const line3& ls, const line3& lt)
{
    if (lengths_differ((p1 - p2).length(), (q1 - q2).length()) ||
        lengths_differ(ls.distance_to_point(p2), lt.distance_to_point(q2)) ||
        lengths_differ(ls.distance_to_point(p1), lt.distance_to_point(q1)))
        return 0;
    if ((p1 - p2).length() < lin())
        return fit_point_and_line(out, p1, q1, ls, lt, nullptr, 0);
    // With a point off the line, the line direction and the joining line of the points are used
    // together. If both points are on the line, they already determine it and the two-point fit is
    // enough.
    if (ls.distance_to_point(p1) >= lin() || ls.distance_to_point(p2) >= lin())
        return fit_point_and_directions(out, p1, q1, ls.direction, lt.direction, unit(p1 - p2), unit(q1 - q2));
    return fit_two_points(out, p1, q1, p2, q2, nullptr, 0);
}

int fit_two_points_and_plane(rigid_transform3& out, const vector3& p1, const vector3& q1, const vector3& p2,
                             const vector3& q2, const plane3& s, const plane3& t)
{
    if (lengths_differ((p1 - p2).length(), (q1 - q2).length()) ||
        lengths_differ(s.distance_to_point(p2), t.distance_to_point(q2)) ||
        lengths_differ(s.distance_to_point(p1), t.distance_to_point(q1)))
        return 0;
    // Coinciding points leave just one point to place against the plane.
    if ((p1 - p2).length() < lin())
        return fit_point_and_plane(out, p1, q1, s, t, nullptr, 0);
    return fit_point_and_directions(out, p1, q1, s.direction, t.direction, unit(p1 - p2), unit(q1 - q2));
}

int fit_point_and_two_lines(rigid_transform3& out, const vector3& p, const vector3& q, const line3& l1s,
                            const line3& l1t, const line3& l2s, const line3& l2t)
{
    const double cs = cross_length(l1s.direction, l2s.direction);
    // Sines are the same for a direction and its reverse, so a reversed line passes this test. The
    // signed cosines are compared later in fit_point_and_directions.
    if (measures_differ(cs, cross_length(l1t.direction, l2t.direction)) ||
        lengths_differ(l1s.distance_to_point(p), l1t.distance_to_point(q)) ||
        lengths_differ(l2s.distance_to_point(p), l2t.distance_to_point(q)))
        return 0;
    unit_vector3 a2 = l2s.direction, b2 = l2t.direction;
    // Parallel lines give no second direction, so the direction across from the first line to the
    // second takes its place.
    if (cs < ang()) {
        l1s.radial_direction(a2, l2s.point);
        l1t.radial_direction(b2, l2t.point);
    }
    return fit_point_and_directions(out, p, q, l1s.direction, l1t.direction, a2, b2);
}

int fit_point_line_plane(rigid_transform3& out, const vector3& p, const vector3& q, const line3& ls, const line3& lt,
                         const plane3& s, const plane3& t)
{
    const double cs = cross_length(s.direction, ls.direction);
    if (lengths_differ(s.distance_to_point(p), t.distance_to_point(q)) ||
        measures_differ(cs, cross_length(t.direction, lt.direction)))
        return 0;
    // A line along the normal makes the plane's direction redundant, so the point and the line do
    // the work. The distance from point to line is not compared on this path; verify_fit decides
    // on the result.
    if (cs < ang())
        return fit_point_and_line(out, p, q, ls, lt, nullptr, 0);
    if (lengths_differ(ls.distance_to_point(p), lt.distance_to_point(q)))
        return 0;
    return fit_point_and_directions(out, p, q, ls.direction, lt.direction, s.direction, t.direction);
}

int fit_point_and_two_planes(rigid_transform3& out, const vector3& p, const vector3& q, const plane3& p1s,
                             const plane3& p1t, const plane3& p2s, const plane3& p2t)
{
    // Absolute cosines ignore which way each normal points; the signed comparison follows in
    // fit_point_and_directions.
    if (measures_differ(std::fabs(dot3(p1s.direction, p2s.direction)), std::fabs(dot3(p1t.direction, p2t.direction))) ||
        lengths_differ(p1s.distance_to_point(p), p1t.distance_to_point(q)) ||
        lengths_differ(p2s.distance_to_point(p), p2t.distance_to_point(q)))
        return 0;
    return fit_point_and_directions(out, p, q, p1s.direction, p1t.direction, p2s.direction, p2t.direction);
}

int fit_three_lines(rigid_transform3& out, const line3& l1s, const line3& l1t, const line3& l2s, const line3& l2t,
                    const line3& l3s, const line3& l3t)
{
    const double c12 = cross_length(l1s.direction, l2s.direction);
    if (measures_differ(c12, cross_length(l1t.direction, l2t.direction)) ||
        measures_differ(cross_length(l2s.direction, l3s.direction), cross_length(l2t.direction, l3t.direction)) ||
        measures_differ(cross_length(l3s.direction, l1s.direction), cross_length(l3t.direction, l1t.direction)))
        return 0;
    // Two lines that are not parallel fix the whole motion, and the third is only checked
    // afterwards. If the first two are parallel, the second and third are used, which also covers
    // three parallel lines.
    if (c12 > ang())
        return fit_two_lines(out, l1s, l1t, l2s, l2t);
    return fit_two_lines(out, l2s, l2t, l3s, l3t);
}

int fit_two_lines_and_plane(rigid_transform3& out, const line3& l1s, const line3& l1t, const line3& l2s,
                            const line3& l2t, const plane3& s, const plane3& t)
{
    const double c12 = cross_length(l1s.direction, l2s.direction);
    if (measures_differ(c12, cross_length(l1t.direction, l2t.direction)) ||
        measures_differ(cross_length(l2s.direction, s.direction), cross_length(l2t.direction, t.direction)))
        return 0;
    // The distance from a line to a plane is one number only when the line runs parallel to it.
    // For a slanted line it would depend on which point represents the line, so nothing is
    // compared then.
    if (std::fabs(dot3(s.direction, l2s.direction)) < ang() &&
        lengths_differ(s.distance_to_point(l2s.point), t.distance_to_point(l2t.point)))
        return 0;
    if (measures_differ(cross_length(l1s.direction, s.direction), cross_length(l1t.direction, t.direction)))
        return 0;
    if (std::fabs(dot3(s.direction, l1s.direction)) < ang() &&
        lengths_differ(s.distance_to_point(l1s.point), t.distance_to_point(l1t.point)))
        return 0;
    // Once the two lines are not parallel they settle the motion, and the plane serves as a check.
    if (c12 > ang())
        return fit_two_lines(out, l1s, l1t, l2s, l2t);
    // Parallel lines: where they cross the plane. Lines parallel to the plane
    // cross it nowhere; such pairs leave a slide free and fit nothing here.
    vector3 a, b, c, d;
    if (!meet(a, s, l1s) || !meet(b, s, l2s) || !meet(c, t, l1t) || !meet(d, t, l2t))
        return 0;
    if (lengths_differ((a - b).length(), (c - d).length()))
        return 0;
    return fit_point_and_directions(out, a, c, l1s.direction, l1t.direction, unit(a - b), unit(c - d));
}

int fit_line_and_two_planes(rigid_transform3& out, const line3& ls, const line3& lt, const plane3& p1s,
                            const plane3& p1t, const plane3& p2s, const plane3& p2t)
{
    if (measures_differ(cross_length(ls.direction, p1s.direction), cross_length(lt.direction, p1t.direction)) ||
        measures_differ(cross_length(p1s.direction, p2s.direction), cross_length(p1t.direction, p2t.direction)) ||
        measures_differ(cross_length(ls.direction, p2s.direction), cross_length(lt.direction, p2t.direction)))
        return 0;
    const double c1 = std::fabs(dot3(ls.direction, p1s.direction));
    const double c2 = std::fabs(dot3(ls.direction, p2s.direction));
    // A line parallel to both planes crosses neither, so the planes alone place the part, and the
    // line is left to the later check.
    if (c1 < ang() && c2 < ang())
        return fit_two_planes(out, p1s, p1t, p2s, p2t, nullptr, 0);
    // The plane whose normal is closer to the line direction is crossed more steeply and gives the
    // better crossing point; the other normal, farther from the line direction, gives the second
    // direction. With c1 = 0.2 and c2 = 0.9 the point comes from the second plane and the
    // direction from the first.
    const bool first = c1 > c2;
    const plane3& through_s = first ? p1s : p2s;
    const plane3& through_t = first ? p1t : p2t;
    const plane3& other_s = first ? p2s : p1s;
    const plane3& other_t = first ? p2t : p1t;
    vector3 p, q;
    if (!meet(p, through_s, ls) || !meet(q, through_t, lt))
        return 0;
    return fit_point_and_directions(out, p, q, ls.direction, lt.direction, other_s.direction, other_t.direction);
}

int fit_three_planes(rigid_transform3& out, const plane3& p1s, const plane3& p1t, const plane3& p2s,
                     const plane3& p2t, const plane3& p3s, const plane3& p3t)
{
    auto cosine = [](const plane3& a, const plane3& b) { return std::fabs(dot3(a.direction, b.direction)); };
    if (measures_differ(cosine(p1s, p2s), cosine(p1t, p2t)) || measures_differ(cosine(p2s, p3s), cosine(p2t, p3t)) ||
        measures_differ(cosine(p1s, p3s), cosine(p1t, p3t)))
        return 0;
    vector3 p, q;
    // The common point anchors the motion, so three planes without a single common point on either
    // side are refused.
    if (!three_plane_point(p, p1s, p2s, p3s) || !three_plane_point(q, p1t, p2t, p3t))
        return 0;
    return fit_point_and_directions(out, p, q, p1s.direction, p1t.direction, p2s.direction, p2t.direction);
}

// The construction for three element pairs sorted point, line, plane.
int fit_sorted_three(rigid_transform3& out, const element_pair (&e)[3])
{
    const geometry_cache3 &s1 = *e[0].s, &t1 = *e[0].t, &s2 = *e[1].s, &t2 = *e[1].t, &s3 = *e[2].s, &t3 = *e[2].t;
    // The sorted kinds are read as decimal digits: point, line, plane are 0, 1, 3 and give 13. The
    // table lists sorted codes only, so an order such as point, plane, line would give 31 and be
    // refused.
    const int code = e[0].kind * 100 + e[1].kind * 10 + e[2].kind;
    switch (code) {
    case 0:
        return fit_three_points(out, point_of(s1), point_of(t1), point_of(s2), point_of(t2), point_of(s3),
                                point_of(t3));
    case 1:
        return fit_two_points_and_line(out, point_of(s1), point_of(t1), point_of(s2), point_of(t2), line_of(s3),
                                       line_of(t3));
    case 3:
        return fit_two_points_and_plane(out, point_of(s1), point_of(t1), point_of(s2), point_of(t2), plane_of(s3),
                                        plane_of(t3));
    case 11:
        return fit_point_and_two_lines(out, point_of(s1), point_of(t1), line_of(s2), line_of(t2), line_of(s3),
                                       line_of(t3));
    case 13:
        return fit_point_line_plane(out, point_of(s1), point_of(t1), line_of(s2), line_of(t2), plane_of(s3),
                                    plane_of(t3));
    case 33:
        return fit_point_and_two_planes(out, point_of(s1), point_of(t1), plane_of(s2), plane_of(t2), plane_of(s3),
                                        plane_of(t3));
    case 111:
        return fit_three_lines(out, line_of(s1), line_of(t1), line_of(s2), line_of(t2), line_of(s3), line_of(t3));
    case 113:
        return fit_two_lines_and_plane(out, line_of(s1), line_of(t1), line_of(s2), line_of(t2), plane_of(s3),
                                       plane_of(t3));
    case 133:
        return fit_line_and_two_planes(out, line_of(s1), line_of(t1), plane_of(s2), plane_of(t2), plane_of(s3),
                                       plane_of(t3));
    case 333:
        return fit_three_planes(out, plane_of(s1), plane_of(t1), plane_of(s2), plane_of(t2), plane_of(s3),
                                plane_of(t3));
    default:
        return 0;
    }
}

void sort_by_kind(element_pair* e, int n)
{
    // The stable sort keeps pairs of equal kind in the order given, so the first of them remains
    // the one that anchors the fit.
    std::stable_sort(e, e + n, [](const element_pair& a, const element_pair& b) { return a.kind < b.kind; });
}

// The constructions of two element pairs (point before line before plane)
// with a direction pair u -> w.
int fit_two_pairs_and_direction(rigid_transform3& out, element_pair a, element_pair b, const unit_vector3& u,
                                const unit_vector3& w)
{
    element_pair e[2] = {a, b};
    // The pairs were taken by value, so sorting does not disturb the caller. The codes are built
    // as in fit_two_pairs.
    sort_by_kind(e, 2);
    const geometry_cache3 &s1 = *e[0].s, &t1 = *e[0].t, &s2 = *e[1].s, &t2 = *e[1].t;
    switch (e[0].kind * 4 + e[1].kind) {
    case 0:
        // The direction pair leads and is met exactly; the joining line of the points only settles
        // the turn about it.
        return fit_point_and_directions(out, point_of(s1), point_of(t1), u, w, unit(point_of(s2) - point_of(s1)),
                                        unit(point_of(t2) - point_of(t1)));
    case 1:
        return fit_point_and_directions(out, point_of(s1), point_of(t1), line_of(s2).direction, line_of(t2).direction,
                                        u, w);
    case 3:
        return fit_point_and_directions(out, point_of(s1), point_of(t1), plane_of(s2).direction,
                                        plane_of(t2).direction, u, w);
    case 5: {
        const line3 l1s = line_of(s1), l1t = line_of(t1), l2s = line_of(s2), l2t = line_of(t2);
        unit_vector3 a1 = l2s.direction, b1 = l2t.direction;
        // The line direction must differ from u to fix the turn, so the second line is tried first
        // and then the first. If both run along u, the turn stays open and the fit is refused.
        if (a1.is_parallel(u)) {
            if (l1s.direction.is_parallel(u))
                return 0;
            a1 = l1s.direction;
            b1 = l1t.direction;
        }
        return fit_point_and_directions(out, l1s.point, l1t.point, a1, b1, u, w);
    }
    case 7: {
        const line3 ls = line_of(s1), lt = line_of(t1);
        const plane3 ps = plane_of(s2), pt = plane_of(t2);
        // The crossing point is the anchor here, so a line parallel to the plane cannot be used.
        if (std::fabs(dot3(ls.direction, ps.direction)) < ang())
            return 0;
        vector3 p, q;
        if (!meet(p, ps, ls) || !meet(q, pt, lt))
            return 0;
        return fit_point_and_directions(out, p, q, ls.direction, lt.direction, u, w);
    }
    default:
        return 0;
    }
}

}  // namespace

int fit_point_and_directions(rigid_transform3& out, const vector3& p, const vector3& q, const unit_vector3& a1,
                             const unit_vector3& b1, const unit_vector3& a2, const unit_vector3& b2)
{
    // Starting from the identity means that a refusal on the angle check leaves out without
    // motion.
    out.set_identity();
    // A rigid motion keeps the angle between the two directions, so their cosines must agree on
    // both sides.
    if (std::fabs(dot3(a1, a2) - dot3(b1, b2)) > ang())
        return 0;
    // If the second direction runs along the first it cannot fix the turn, and only a1 onto b1 is
    // met.
    if (cross_length(a1, a2) < ang() || cross_length(b1, b2) < ang())
        return fit_point_and_direction(out, p, q, a1, b1);
    // Both vectors lie across their first direction and in the plane of the two, reversed in the
    // same way on each side. For a1 = z and a2 halfway between x and z, e1 is -x. Dropping the
    // part along a1 lets small angle differences fall on a2 alone.
    const unit_vector3 e1 = unit(cross3(a1, cross3(a1, a2)));
    const unit_vector3 e2 = unit(cross3(b1, cross3(b1, b2)));
    // The order matters: first a1 is turned onto b1, then e1 is carried along to g, and the
    // remaining turn about b1 brings g onto e2 without disturbing b1. Both turns are about p, so
    // the last step can move p to q by a plain translation.
    out.set_direction_onto(p, a1, b1, nullptr);
    vector3 g = e1;
    out.apply_to_direction(g);
    // Dividing by the length of g keeps s and c a proper sine and cosine.
    const double h = g.length();
    const double s = dot3(cross3(e2, g), b1) / h;
    const double c = dot3(g, e2) / h;
    out.rotate_about(p, b1, s, c);
    out.translate(q - p);
    return 1;
}

int fit_line_onto_line(rigid_transform3& out, const line3& source, const line3& target, const rigid_transform3* hint,
                       int use_hint)
{
    const vector3& p = source.point;
    const unit_vector3& a1 = source.direction;
    const unit_vector3& b1 = target.direction;
    // The foot means no slide along the target line. A hint with a usable rotation sends the
    // source point to the target's own point instead, and a hint that slides along both lines
    // sends it to its slid position.
    vector3 q = foot_on(target, p);
    unit_vector3 a2, b2;
    bool have = false;
    if (use_hint && hint) {
        if (free_axes_from_hint(b1, a1, *hint, b2, a2)) {
            have = true;
            q = target.point;
        } else {
            vector3 slid;
            if (target_from_hint_translation(b1, a1, *hint, p, slid))
                q = slid;
        }
    }
    // As with planes, the hint still helps to choose the axis here when use_hint is 0.
    if (!have)
        a2 = b2 = choose_free_axis(b1, a1, hint);
    return fit_point_and_directions(out, p, q, a1, b1, a2, b2);
}

int verify_fit(const rigid_transform3& motion, const geometry_cache3& source, const geometry_cache3& target,
               int direction_only)
{
    // The motion is tried on a copy, so the source stays where it is.
    geometry_cache3 copy;
    copy.copy(source);
    copy.transform(motion);
    int ok = 1;
    if (copy.kind() >= 1 && copy.kind() <= 4)
        ok = copy.direction().equals(target.direction());
    // With direction_only set, the position is not compared, as a direction pair says nothing
    // about place.
    if (!direction_only && ok)
        ok = copy.coincides_with(1, target, 1);
    return ok ? 1 : 0;
}

int fit_transform3(rigid_transform3& out, const geometry_cache3& source1, const geometry_cache3& target1,
                   const geometry_cache3* source2, const geometry_cache3* target2, const rigid_transform3* hint,
                   int use_hint)
{
    // A second pair counts only when both its geometries are given; otherwise the fit is that of
    // the first pair alone.
    const bool two = source2 && target2;
    const int built = two ? fit_two_pairs(out, source1, target1, *source2, *target2, hint, use_hint)
                          : fit_one_pair(out, source1, target1, hint, use_hint);
    // The constructions do not compare every measure themselves, so the built motion is tested on
    // each pair. On failure out may hold the rejected motion, and only the result tells whether it
    // can be used.
    if (!built || !verify_fit(out, source1, target1, 0))
        return 0;
    return !two || verify_fit(out, *source2, *target2, 0) ? 1 : 0;
}

int three_plane_point(vector3& out, const plane3& a, const plane3& b, const plane3& c)
{
    // Each order intersects two planes and lets the third cut the line. Planes with a single
    // common point would allow any order in exact geometry; the further orders help when one pair
    // is too near parallel to give a line.
    const plane3* orders[3][3] = {{&a, &b, &c}, {&a, &c, &b}, {&b, &c, &a}};
    for (const auto& o : orders) {
        line3 l;
        if (o[0]->intersect_plane(l, *o[1]) == 1 && meet(out, *o[2], l))
            return 1;
    }
    return 0;
}

int fit_three_element_pairs(rigid_transform3& out, const geometry_cache3& s1, const geometry_cache3& t1,
                            const geometry_cache3& s2, const geometry_cache3& t2, const geometry_cache3& s3,
                            const geometry_cache3& t3)
{
    element_pair e[3] = {{&s1, &t1, fit_kind(s1)}, {&s2, &t2, fit_kind(s2)}, {&s3, &t3, fit_kind(s3)}};
    for (const element_pair& p : e)
        if (p.kind < 0)
            return 0;
    sort_by_kind(e, 3);
    if (!fit_sorted_three(out, e))
        return 0;
    // Some constructions use only part of the elements, such as two lines out of three, so all
    // three pairs are tested on the finished motion.
    for (const element_pair& p : e)
        if (!verify_fit(out, *p.s, *p.t, 0))
            return 0;
    return 1;
}

int fit_three_pairs(rigid_transform3& out, const geometry_cache3& s1, const geometry_cache3& t1, int direction_only1,
                    const geometry_cache3* s2, const geometry_cache3* t2, int direction_only2,
                    const geometry_cache3* s3, const geometry_cache3* t3, int direction_only3)
{
    // The first pair has to place the part, which a mere direction cannot do.
    if (direction_only1)
        return 0;
    const int k1 = fit_kind(s1);
    if (k1 < 0)
        return 0;
    if (!s2 || !t2) {
        // A third pair without a second is dropped, so the fit falls back to one pair.
        s3 = t3 = nullptr;
    }
    const bool third = s3 && t3;
    int built = 0;
    if (!s2 || !t2) {
        built = fit_one_pair(out, s1, t1, nullptr, 0);
    } else if (direction_only2) {
        const unit_vector3 u2 = s2->direction(), w2 = t2->direction();
        if (k1 == 0) {
            const vector3 p = point_of(s1), q = point_of(t1);
            // A point with one direction leaves the turn about that direction free, and
            // perpendiculars on both sides fill the gap. A third pair supplies its direction here,
            // whether or not it is marked as direction only.
            built = third ? fit_point_and_directions(out, p, q, u2, w2, s3->direction(), t3->direction())
                          : fit_point_and_directions(out, p, q, u2, w2, perp(u2), perp(w2));
        } else if (k1 == 1 && !third) {
            const line3 ls = line_of(s1), lt = line_of(t1);
            unit_vector3 a2 = u2, b2 = w2;
            // A direction along the line adds nothing to it, so perpendiculars take its place.
            // Combinations not handled in this branch leave built at 0 and are refused below.
            if (ls.direction.is_parallel(u2)) {
                a2 = perp(u2);
                b2 = perp(w2);
            }
            built = fit_point_and_directions(out, ls.point, lt.point, ls.direction, lt.direction, a2, b2);
        }
    } else if (fit_kind(*s2) >= 0) {
        // Without a third pair this is the two-pair fit without hint. A direction-only third pair
        // just settles the turn, while a full one goes through the sorted table.
        if (!third)
            built = fit_two_pairs(out, s1, t1, *s2, *t2, nullptr, 0);
        else if (direction_only3)
            built = fit_two_pairs_and_direction(out, {&s1, &t1, k1}, {s2, t2, fit_kind(*s2)}, s3->direction(),
                                                t3->direction());
        else
            built = fit_three_element_pairs(out, s1, t1, *s2, *t2, *s3, *t3);
    }
    if (!built || !verify_fit(out, s1, t1, 0))
        return 0;
    // Each pair is tested according to its own flag, so a direction pair is not refused for its
    // position.
    if (s2 && t2 && !verify_fit(out, *s2, *t2, direction_only2))
        return 0;
    if (third && !verify_fit(out, *s3, *t3, direction_only3))
        return 0;
    return 1;
}

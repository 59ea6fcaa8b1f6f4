/*
 * Centres an ellipse on a placed geometry, optionally turns it by an angle record, and scales it
 * until a distance to a point or line holds. The placements share one path: the turn and
 * translation are gathered in a fresh transform, shown to the scaling step through a proxy and
 * composed onto t, after which the step multiplies the radius scales of t. Each record-level step
 * reads the ellipse as seen, turns the side word into a signed target, gets a contact parameter
 * and calls its value form. The dimension's help location moves only after that form succeeds.
 */
#include "constructive/placement/concentric_ellipse.h"

#include "constructive/constructions/curve_placements.h"
#include "constructive/placement/one_constraint.h"
#include "geometry/geometry_object_values.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

#include <cmath>

namespace {

constexpr double quarter_turn = 1.5707963267948966;

struct ellipse_frame {
    vector2 radius;  // the point less the centre
    vector2 first, second;
};

// The vectors first and second are the derivatives of the ellipse point by t; evaluate needs both,
// for the tangent and for its rate of change.
ellipse_frame frame_of(const ellipse_values& e, double t)
{
    ellipse_frame f;
    vector2 p;
    ellipse_evaluation(e.centre, e.direction, e.major, e.minor, t, &p, &f.first, &f.second);
    f.radius = p - e.centre;
    return f;
}

// Expresses p in the ellipse's own axes, each divided by its radius, and compares with the unit
// circle. With radii 4 and 2 along x and y, the offset (2, 1) gives 0.25 + 0.25 = 0.5, inside; (4,
// 0) gives exactly 1 and counts as outside. A radius of zero or less answers outside and avoids
// the division.
int is_inside(const ellipse_values& e, const vector2& p)
{
    if (e.major <= 0.0 || e.minor <= 0.0)
        return 0;
    const vector2 w = p - e.centre;
    const vector2 v(-e.direction.y, e.direction.x);
    const double x = w.dot(e.direction) / e.major;
    const double y = w.dot(v) / e.minor;
    return x * x + y * y < 1.0;
}

// The side word, or when none is recorded the side the geometry lies on
// now: a point outside reads as 1, inside as 2; a line as 2 when the centre
// lies on the positive side of perp(u), else 1.
int point_side(const placement_constraint& c, const ellipse_values& e, const vector2& p)
{
    const int s = c.side();
    if (s == 1 || s == 2)
        return s;
    return is_inside(e, p) ? 2 : 1;
}

int line_side(const placement_constraint& c, const ellipse_values& e, const vector2& p, const vector2& u)
{
    const int s = c.side();
    if (s == 1 || s == 2)
        return s;
    return (e.centre - p).dot(u.perpendicular()) >= 0.0 ? 2 : 1;
}

// v negated for side 2.
double by_side(double v, int side) { return side == 2 ? -v : v; }

// The contact parameter on the moving ellipse towards the solved geometry,
// from the dimension's help location on the ellipse when it has one.
double contact_parameter(const placement_constraint& c)
{
    const node_geometry_values e(c.moving);
    const node_geometry_values other(c.solved);
    const dimension_end_data end = end_data_of(c.dimension, c.moving, c.solved);
    double t = 0.0;
    curve_parameter_towards(t, e, other, &end);
    return t;
}

void move_help(const placement_constraint& c, double t)
{
    if (c.dimension)
        c.dimension->set_help_parameter(c.moving, t);
}

// The quarter turn nearest t, and its remainder in 0..3.
long quarter_of(double t, int& remainder)
{
    // Adding pi/4 before dividing by pi/2 makes floor round to the nearest quarter: t = 3.0 gives
    // 2.41, so q = 2.
    const long q = static_cast<long>(std::floor((t + 0.7853981633974483) * 0.6366197723675814));
    // The % operator keeps the sign of q, so 4 is added and the remainder taken again: q = -1
    // gives 3, not -1.
    remainder = static_cast<int>(((q % 4) + 4) % 4);
    return q;
}

double size_tolerance()
{
    // Falls back to small_tolerance because converged compares with a strict less-than, which a
    // zero tolerance could never satisfy.
    const engine_settings& s = active_settings();
    return s.size_tolerance > 0.0 ? s.size_tolerance : s.small_tolerance;
}

}  // namespace

ellipse_scale_function::ellipse_scale_function(const vector2& point, const ellipse_values& ellipse, double d)
    : point_(point), ellipse_(ellipse), d_(d)
{
    const double tol2 = active_settings().res_angular;
    // The first unknown is the contact parameter, left practically free; the second is the scale
    // k, whose bounds are positive so that the ellipse can neither collapse nor turn inside out.
    x_lower = -1e10;
    x_upper = 1e10;
    y_lower = tol2;
    y_upper = 1.0 / tol2;
}

// Two conditions fix t and k: f2 = 0 makes the vector from the point to Q perpendicular to the
// tangent, so Q is the foot of a normal through the point, and f1 = 0 then makes its signed length
// along that normal equal d_. Answers 0 where the tangent is too short to be normalised.
int ellipse_scale_function::evaluate(double t, double k, double& f1, double& f2, double& df1_dt, double& df1_dk,
                                     double& df2_dt, double& df2_dk)
{
    const ellipse_frame f = frame_of(ellipse_, t);
    const double speed = f.first.length();
    if (speed < active_settings().small_tolerance)
        return 0;
    // The scaled ellipse: Q = C + k e, Q' = k e'; its unit tangent w does not
    // depend on k.
    const vector2 q = ellipse_.centre + f.radius * k;
    const vector2 d = f.first * k;
    const vector2 w = f.first / speed;
    // Derivative of a unit vector: the part of the second derivative along w only changes the
    // speed, so it is removed before dividing.
    const vector2 w_rate = (f.second - w * w.dot(f.second)) / speed;
    const vector2 n = w.perpendicular();
    const vector2 n_rate = w_rate.perpendicular();
    const vector2 r = q - point_;
    f1 = r.dot(n) - d_;
    f2 = r.dot(w);
    // Product rule: both Q and the normal turn with t, whereas k moves Q alone, so the k
    // derivatives need just the unscaled radius vector.
    df1_dt = d.dot(n) + r.dot(n_rate);
    df1_dk = f.radius.dot(n);
    df2_dt = d.dot(w) + r.dot(w_rate);
    df2_dk = f.radius.dot(w);
    return 1;
}

int ellipse_scale_function::converged(double f1, double f2)
{
    const double tol = size_tolerance();
    return std::fabs(f1) < tol && std::fabs(f2) < tol;
}

int ellipse_scale_function::acceptable(double f1, double f2)
{
    const double res = active_settings().res_linear;
    return std::fabs(f1) < res && std::fabs(f2) < res;
}

int scale_ellipse_values_to_point(const ellipse_values& e, const vector2& p, double d, double t, double& scale1,
                                  double& scale2, double& contact)
{
    const double res = active_settings().res_linear;
    ellipse_scale_function f(p, e, d);
    double tc = t;
    double k = 1.0;
    // Starts from the ellipse as it stands, k = 1 at the given contact; tc and k are locals, so a
    // failed search leaves the caller's scales alone.
    if (!newton_2d(tc, k, f, t, 1.0))
        return -1;
    if (e.major * k < res || e.minor * k < res)
        return -1;
    // Multiplied rather than assigned, since e was read with the scales made so far and k is
    // relative to them.
    scale1 *= k;
    scale2 *= k;
    contact = tc;
    return 1;
}

// Keeps the contact parameter fixed and slides that point along its ray from the centre, solving
// (C + k r - L) x u = offset for k. With C at the origin, L = (0, 5), u = (1, 0), r = (0, 2) and
// offset 1, r x u is -2 and (C - L) x u is 5, so k = (1 - 5) / -2 = 2 and the point lands on (0,
// 4).
int scale_ellipse_values_to_line(const ellipse_values& e, const vector2& line_point, const vector2& line_direction,
                                 double offset, double t, double& scale1, double& scale2)
{
    const double res = active_settings().res_linear;
    const vector2 r = frame_of(e, t).radius;
    const double x = r.cross(line_direction);
    // A radius vector parallel to the line never comes nearer to it, whatever the scale.
    if (std::fabs(x) < res)
        return -1;
    const double k = (offset - (e.centre - line_point).cross(line_direction)) / x;
    // Also refuses a negative k, which would need the opposite point of the ellipse.
    if (k < res)
        return -1;
    scale1 *= k;
    scale2 *= k;
    return 1;
}

int scale_ellipse_axis_values_to_line(const ellipse_values& e, const vector2& line_point,
                                      const vector2& line_direction, double v, double t, double& scale1,
                                      double& scale2, double& contact)
{
    const double res = active_settings().res_linear;
    int remainder = 0;
    const long q = quarter_of(t, remainder);
    const vector2 n = line_direction.perpendicular();
    const vector2 moved = line_point - n * v;
    // Distance from the centre to the shifted line, which becomes the new radius; if it is nearly
    // zero the axis would vanish.
    const double m = std::fabs((moved - e.centre).dot(n));
    if (m < res)
        return -1;
    // Even quarter turns mark the ends of the major axis, odd ones those of the minor, so just one
    // of the two scales changes.
    const int major_end = remainder % 2 == 0;
    const double current = major_end ? e.major : e.minor;
    if (current < active_settings().small_tolerance)
        return -1;
    // The end the quarter turn marks, read from the ellipse's own points.
    const vector2 axis = frame_of(e, q * quarter_turn).radius;
    if (axis.length() < active_settings().small_tolerance)
        return -1;
    const vector2 end = e.centre + axis * (m / axis.length());
    // The length alone does not put the end on the line: this also requires the axis to stand
    // perpendicular to it and to point to the correct side. Nothing is turned here, so any other
    // attitude is refused.
    if (std::fabs((end - line_point).dot(n) + v) > res)
        return -1;
    if (major_end)
        scale1 *= m / current;
    else
        scale2 *= m / current;
    contact = q * quarter_turn;
    return 1;
}

// Sets one radius to the distance from the centre to p after p is moved by v towards the centre: a
// point 10 away gives a radius of 7 for v = 3 and 13 for v = -3. The direction of the axis is not
// tested, so the ellipse must already be turned as wanted.
int scale_ellipse_axis_values_to_point(const ellipse_values& e, const vector2& p, double v, double t,
                                       double& scale1, double& scale2, double& contact)
{
    const double res = active_settings().res_linear;
    int remainder = 0;
    const long q = quarter_of(t, remainder);
    vector2 w = p - e.centre;
    if (w.length() < res)
        return -1;
    w = w / w.length();
    const double f = ((p - w * v) - e.centre).length();
    const int major_end = remainder % 2 == 0;
    const double current = major_end ? e.major : e.minor;
    if (current < active_settings().small_tolerance || f < res)
        return -1;
    if (major_end)
        scale1 *= f / current;
    else
        scale2 *= f / current;
    contact = q * quarter_turn;
    return 1;
}

int scale_ellipse_to_point(const placement_constraint& c, transform2& t)
{
    if (!c.moving || !c.solved || c.moving->type != ZEM_ELLIPSE)
        return -1;
    const ellipse_values e = read_ellipse_values(*c.moving);
    const vector2 p = position_of(*c.solved);
    // A value of 5 becomes d = -5 for a point outside and 5 for one inside, the sign that evaluate
    // expects.
    const double d = by_side(-c.value, point_side(c, e, p));
    double contact = 0.0;
    if (scale_ellipse_values_to_point(e, p, d, contact_parameter(c), t.scale1, t.scale2, contact) < 0)
        return -1;
    move_help(c, contact);
    return 1;
}

int scale_ellipse_to_line(const placement_constraint& c, transform2& t)
{
    if (!c.moving || !c.solved || c.moving->type != ZEM_ELLIPSE)
        return -1;
    const ellipse_values e = read_ellipse_values(*c.moving);
    const plain_geometry line = seen_of(*c.solved);
    const double offset = by_side(-c.value, line_side(c, e, line.position, line.direction));
    // The value form does not search for a contact, so this parameter is both its input and the
    // place the help location goes to.
    const double contact = contact_parameter(c);
    if (scale_ellipse_values_to_line(e, line.position, line.direction, offset, contact, t.scale1, t.scale2) < 0)
        return -1;
    move_help(c, contact);
    return 1;
}

int scale_ellipse_axis_to_line(const placement_constraint& c, transform2& t)
{
    if (!c.moving || !c.solved || c.moving->type != ZEM_ELLIPSE)
        return -1;
    const ellipse_values e = read_ellipse_values(*c.moving);
    const plain_geometry line = seen_of(*c.solved);
    // Not negated as in scale_ellipse_to_line, because the axis form takes v with the offset being
    // -v.
    const double v = by_side(c.value, line_side(c, e, line.position, line.direction));
    double contact = 0.0;
    if (scale_ellipse_axis_values_to_line(e, line.position, line.direction, v, contact_parameter(c), t.scale1,
                                          t.scale2, contact) < 0)
        return -1;
    move_help(c, contact);
    return 1;
}

int scale_ellipse_axis_to_point(const placement_constraint& c, transform2& t)
{
    if (!c.moving || !c.solved || c.moving->type != ZEM_ELLIPSE)
        return -1;
    const ellipse_values e = read_ellipse_values(*c.moving);
    const vector2 p = position_of(*c.solved);
    const double v = by_side(c.value, point_side(c, e, p));
    double contact = 0.0;
    if (scale_ellipse_axis_values_to_point(e, p, v, contact_parameter(c), t.scale1, t.scale2, contact) < 0)
        return -1;
    move_help(c, contact);
    return 1;
}

namespace {

using scaling_step = int (*)(const placement_constraint&, transform2&);

// The local move r (composed onto t) and into a proxy of the distance's
// moving ellipse, which the scaling step then reads.
int scale_after(const placement_constraint& c, const transform2& r, scaling_step to_point, scaling_step to_line,
                transform2& t)
{
    if (!c.moving || !c.solved)
        return -1;
    geometry_proxy proxy(*c.moving);
    if (transform2* held = proxy.active_transform())
        r.compose_onto(*held);
    // t receives r here, so the scaling step must add nothing but its radius factors.
    r.compose_onto(t);
    placement_constraint moved = c;
    // The proxy lives only for this call, so the changed record stays local as well.
    moved.moving = &proxy;
    switch (c.solved->kind()) {
    case 0:
        return to_point ? to_point(moved, t) : -1;
    // A null to_point means the placement does not accept a point.
    case 1:
        return to_line(moved, t);
    default:
        return -1;
    }
}

// The translation carrying the concentric record's moving centre onto its
// solved geometry's position, composed into r.
int concentric_translation(const placement_constraint& q, transform2& r)
{
    if (!q.moving || !q.solved)
        return 0;
    geometry_proxy proxy(*q.moving);
    // The centre is read after r has been applied, because a turn already in r may have shifted
    // it; measuring from the untouched ellipse would miss that shift.
    if (transform2* held = proxy.active_transform())
        r.compose_onto(*held);
    r.translate(position_of(*q.solved) - position_of(proxy));
    return 1;
}

// The order matters: the turn comes first, the translation then brings the centre into place, and
// scaling about the centre keeps it there. Success answers 3, or 4 when an angle record took part.
int concentric_then_scale(const placement_constraint& q, const placement_constraint& c, const placement_constraint* a,
                          scaling_step to_point, scaling_step to_line, transform2& t)
{
    transform2 r;
    if (a && place_curve_at_angle(*a, r) < 0)
        return -1;
    if (!concentric_translation(q, r))
        return -1;
    return scale_after(c, r, to_point, to_line, t) < 0 ? -1 : (a ? 4 : 3);
}

}  // namespace

int place_concentric_ellipse_scaled(const placement_constraint& q, const placement_constraint& c, transform2& t)
{
    return concentric_then_scale(q, c, nullptr, scale_ellipse_to_point, scale_ellipse_to_line, t);
}

int place_concentric_ellipse_on_axis_line(const placement_constraint& q, const placement_constraint& c,
                                          transform2& t)
{
    return concentric_then_scale(q, c, nullptr, nullptr, scale_ellipse_axis_to_line, t);
}

int place_concentric_ellipse_scaled_at_angle(const placement_constraint& q, const placement_constraint& c,
                                             const placement_constraint& a, transform2& t)
{
    return concentric_then_scale(q, c, &a, scale_ellipse_to_point, scale_ellipse_to_line, t);
}

int place_concentric_ellipse_on_axis_at_angle(const placement_constraint& q, const placement_constraint& c,
                                              const placement_constraint& a, transform2& t)
{
    return concentric_then_scale(q, c, &a, scale_ellipse_axis_to_point, scale_ellipse_axis_to_line, t);
}

/*
 * Evaluates ellipses by parameter angle and finds where they come closest to points, lines,
 * circles and other ellipses. Points, tangents, derivatives by the radii and the answer for a line
 * come from closed formulas. The other closest-point answers take two stages: a start angle is
 * picked from a ray, a chord or a coarse grid, then a Newton search refines it on a foot or pair
 * function. The start matters, because several angles can satisfy the same equations. Tolerances
 * are read from the active settings at each use.
 */
#include "geometry/ellipse.h"

#include "model/engine_settings.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 6.283185307179586;
// Step in radians of the start grid. The multiples 0 to 7 lie below 2 pi (5.6 < 6.283 < 6.4), so
// each ellipse is sampled at 8 angles.
constexpr double grid_step = 0.8;

// w: u turned a quarter turn counter-clockwise, so that cross(u, w) = 1.
vector2 minor_direction(const ellipse_values& e)
{
    // perpendicular() is the clockwise quarter turn, so the minus sign makes it counter-clockwise.
    return -e.direction.perpendicular();
}

struct tangent_frame {
    vector2 tangent;  // T
    double length;    // |T|
    vector2 unit;     // T / |T|
    vector2 rate;     // d(T / |T|) / dt
};

tangent_frame tangent_frame_at(const vector2& major_axis, const vector2& minor_axis, double axis_difference,
                               double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    tangent_frame f;
    f.tangent = -s * major_axis + c * minor_axis;
    const vector2 second = -c * major_axis - s * minor_axis;
    f.length = f.tangent.length();
    f.unit = f.tangent / f.length;
    // Quotient rule: |T|^2 = a^2 s^2 + b^2 c^2, so d|T|/dt = (a^2 - b^2) s c / |T|. This holds
    // only for perpendicular axes, and axis_difference must belong to the same two axes. For a
    // circle the second term vanishes.
    f.rate = second / f.length - f.tangent * (axis_difference * s * c / (f.length * f.length * f.length));
    return f;
}

// The centre may be given relative to another point: with C - Q the result is E(t) - Q, which the
// foot function uses.
vector2 point_on_axes(const vector2& centre, const vector2& major_axis, const vector2& minor_axis, double angle)
{
    return centre + std::cos(angle) * major_axis + std::sin(angle) * minor_axis;
}

}  // namespace

vector2 ellipse_major_axis(const ellipse_values& e)
{
    return e.major * e.direction;
}

vector2 ellipse_minor_axis(const ellipse_values& e)
{
    return e.minor * minor_direction(e);
}

void ellipse_axes(const ellipse_values& e, vector2& major_axis, vector2& minor_axis)
{
    major_axis = ellipse_major_axis(e);
    minor_axis = ellipse_minor_axis(e);
}

vector2 ellipse_point_at(const ellipse_values& e, double angle)
{
    return point_on_axes(e.centre, ellipse_major_axis(e), ellipse_minor_axis(e), angle);
}

vector2 ellipse_tangent_at(const ellipse_values& e, double angle)
{
    return -std::sin(angle) * ellipse_major_axis(e) + std::cos(angle) * ellipse_minor_axis(e);
}

double ellipse_angle_of(const ellipse_values& e, const vector2& v)
{
    // So short a vector has no usable direction. The negated comparison also catches a NaN length.
    if (!(v.length() >= active_settings().res_linear))
        return 0.0;
    const vector2 a = ellipse_major_axis(e);
    const vector2 b = ellipse_minor_axis(e);
    // With v = x u + y w the arguments are a y and b x, which gives the parameter angle of the
    // point on the ray along v, not the polar angle of v. For a = 2, b = 1 and v = 2u + w both are
    // 2 and the angle is pi / 4, though v stands at about 26.6 degrees.
    double angle = std::atan2(a.cross(v), (-b).cross(v));
    if (angle < 0.0)
        angle += two_pi;
    return angle;
}

void ellipse_angle_frame(const ellipse_values& e, double angle, vector2& de_da, vector2* dt_da, vector2& de_db,
                         vector2* dt_db)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const vector2 u = e.direction;
    const vector2 w = minor_direction(e);
    // The point is linear in both radii, so these two derivatives hold for a degenerate ellipse as
    // well and need no tolerance test.
    de_da = c * u;
    de_db = s * w;
    if (!dt_da && !dt_db)
        return;
    const vector2 t = ellipse_tangent_at(e, angle);
    const double n2 = t.dot(t);
    const double n = std::sqrt(n2);
    // A degenerate ellipse has no tangent to differentiate.
    const bool degenerate = !(n >= active_settings().small_tolerance);
    // Quotient rule with dT/da = -s u and d|T|/da = a s^2 / |T|; the b case below has c w and b
    // c^2 / |T| instead.
    if (dt_da)
        *dt_da = degenerate ? vector2() : (-s * u - t * (e.major * s * s / n2)) / n;
    if (dt_db)
        *dt_db = degenerate ? vector2() : (c * w - t * (e.minor * c * c / n2)) / n;
}

void ellipse_angle_frame2(const ellipse_values& e, double angle, vector2& d_aa, vector2& d_bb, vector2& d_ab,
                          vector2* d_at, vector2* d_bt)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double a = e.major;
    const double b = e.minor;
    const vector2 u = e.direction;
    const vector2 w = minor_direction(e);
    const vector2 t = ellipse_tangent_at(e, angle);
    const double n = t.length();
    // Every output that was asked for is zeroed before leaving, so the divisions below see only a
    // usable length.
    if (!(n >= active_settings().small_tolerance)) {
        d_aa = d_bb = d_ab = vector2();
        if (d_at)
            *d_at = vector2();
        if (d_bt)
            *d_bt = vector2();
        return;
    }
    const double n2 = n * n;
    const double n3 = n2 * n;
    const double n5 = n3 * n2;
    // T is linear in a and b, so the second derivatives come from differentiating 1 / |T|, which
    // brings in the factor 3 and the extra 1 / n2. A check at angle 0: the unit tangent is w for
    // any positive radii, and all three results are indeed zero, d_bb because -3 b w and +3 b w
    // cancel.
    d_aa = s * s * (3.0 * a * s * u - b * c * w + t * (3.0 * a * a * s * s / n2)) / n3;
    d_bb = c * c * (a * s * u - 3.0 * b * c * w + t * (3.0 * b * b * c * c / n2)) / n3;
    d_ab = s * c * (b * c * u - a * s * w + t * (3.0 * a * b * s * c / n2)) / n3;
    const vector2 tangent_shape = -a * s * u + b * c * w;
    // The derivative by t of dt_da in ellipse_angle_frame, so the two formulas must change
    // together. The factors a^2 - b^2 stem from d|T|/dt, and the last term drops out for a circle.
    if (d_at)
        *d_at = -c * u / n + ((4.0 * a * a - b * b) * s * s * c * u + a * b * s * (s * s - 2.0 * c * c) * w) / n3 +
                tangent_shape * (3.0 * a * (a * a - b * b) * s * s * s * c / n5);
    if (d_bt)
        *d_bt = -s * w / n + (a * b * c * (c * c - 2.0 * s * s) * u + (4.0 * b * b - a * a) * s * c * c * w) / n3 +
                tangent_shape * (3.0 * b * (a * a - b * b) * s * c * c * c / n5);
}

// The axes are computed once, since a search evaluates many angles. evaluate reads these copies
// and not the ellipse field, so changing that field later has no effect on it.
ellipse_foot_function::ellipse_foot_function(const ellipse_values& e, const vector2& q)
    : ellipse(e), centre_offset(e.centre - q), major_axis(ellipse_major_axis(e)), minor_axis(ellipse_minor_axis(e))
{
    axis_difference = major_axis.dot(major_axis) - minor_axis.dot(minor_axis);
}

// f is the part of E(t) - Q along the tangent, a length, and so comparable with length tolerances.
// It vanishes at the farthest point as well as at the nearest, so the start angle decides which
// foot is found.
int ellipse_foot_function::evaluate(double angle, double& f, double& df)
{
    const tangent_frame t = tangent_frame_at(major_axis, minor_axis, axis_difference, angle);
    const vector2 join = point_on_axes(centre_offset, major_axis, minor_axis, angle);
    f = join.dot(t.unit);
    // Product rule: the derivative of the join is T, and T . unit T is |T|.
    df = t.length + join.dot(t.rate);
    return 1;
}

int ellipse_foot_function::converged(double f, double)
{
    return std::fabs(f) < active_settings().size_tolerance ? 1 : 0;
}

int ellipse_foot_function::acceptable(double f, double)
{
    return std::fabs(f) < active_settings().res_linear ? 1 : 0;
}

ellipse_pair_function::ellipse_pair_function(const ellipse_values& e1, const ellipse_values& e2)
    : first(e1),
      second(e2),
      major_axis1(ellipse_major_axis(e1)),
      minor_axis1(ellipse_minor_axis(e1)),
      major_axis2(ellipse_major_axis(e2)),
      minor_axis2(ellipse_minor_axis(e2))
{
    axis_difference1 = major_axis1.dot(major_axis1) - minor_axis1.dot(minor_axis1);
    axis_difference2 = major_axis2.dot(major_axis2) - minor_axis2.dot(minor_axis2);
}

int ellipse_pair_function::evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1,
                                    double& df1_dt2, double& df2_dt1, double& df2_dt2)
{
    const tangent_frame a = tangent_frame_at(major_axis1, minor_axis1, axis_difference1, t1);
    const tangent_frame b = tangent_frame_at(major_axis2, minor_axis2, axis_difference2, t2);
    const vector2 join = point_on_axes(first.centre, major_axis1, minor_axis1, t1) -
                         point_on_axes(second.centre, major_axis2, minor_axis2, t2);
    // f1 is the sine of the angle between the tangents, zero when they are parallel or opposite,
    // while f2 is a length; hence the different tolerances for the two. When both vanish, the join
    // is normal to both ellipses.
    f1 = a.unit.cross(b.unit);
    f2 = join.dot(b.unit);
    df1_dt1 = a.rate.cross(b.unit);
    df1_dt2 = a.unit.cross(b.rate);
    df2_dt1 = a.tangent.dot(b.unit);
    // E2 enters the join with a minus sign, which is why its tangent length is subtracted here.
    df2_dt2 = join.dot(b.rate) - b.length;
    return 1;
}

int ellipse_pair_function::converged(double f1, double f2)
{
    const engine_settings& s = active_settings();
    return std::fabs(f1) < s.small_tolerance && std::fabs(f2) < s.size_tolerance ? 1 : 0;
}

int ellipse_pair_function::acceptable(double f1, double f2)
{
    const engine_settings& s = active_settings();
    return std::fabs(f1) < s.res_angular && std::fabs(f2) < s.res_linear ? 1 : 0;
}

double ellipse_foot_angle(const vector2& q, double start, const ellipse_values& e, int* failed)
{
    ellipse_foot_function function(e, q);
    double angle = start;
    const int ok = newton_1d(angle, function, start);
    // The flag is written on success too, so one variable can serve several calls in a row.
    if (failed)
        *failed = ok ? 0 : 1;
    return ok ? angle : start;
}

double ellipse_nearest_angle(const vector2& q, const ellipse_values& e, int* failed)
{
    return ellipse_foot_angle(q, ellipse_angle_of(e, q - e.centre), e, failed);
}

// No failure flag is requested, so after a failed search this is the distance to the start point,
// where the ray from the centre through q meets the ellipse.
double ellipse_point_distance(const vector2& q, const ellipse_values& e)
{
    return (ellipse_point_at(e, ellipse_nearest_angle(q, e, nullptr)) - q).length();
}

double ellipse_signed_distance(const vector2& q, const ellipse_values& e)
{
    const double angle = ellipse_nearest_angle(q, e, nullptr);
    // The tangent runs counter-clockwise, so its left-hand normal points inward. For a unit circle
    // about the origin and q = (3, 0) the foot is (1, 0), inward is (-1, 0), and the join (-2, 0)
    // gives +2.
    const vector2 inward = -unit_vector(ellipse_tangent_at(e, angle)).perpendicular();
    return (ellipse_point_at(e, angle) - q).dot(inward);
}

vector2 ellipse_nearest_point(const vector2& q, const ellipse_values& e, int* failed)
{
    return ellipse_point_at(e, ellipse_nearest_angle(q, e, failed));
}

double ellipse_closest_angle(const vector2& q, const ellipse_values& e, int* failed)
{
    const double lin = active_settings().res_linear;
    const vector2 v = q - e.centre;
    double start = ellipse_angle_of(e, v);
    // Compares q with the boundary along the same ray from the centre. Near the centre the angle
    // is 0, so the major radius is compared.
    const bool inside = (ellipse_point_at(e, start) - e.centre).length() - v.length() > lin;
    const bool off_major_line = std::fabs(v.dot(e.direction.perpendicular())) > lin;
    if (inside && off_major_line) {
        // The start moves to the boundary straight across the shorter axis. With a = 2, b = 1 and
        // q at u + 0.5 w the ray gives pi / 4, while the chord meets the ellipse where cos t =
        // 0.5, at pi / 3. Either sign of the direction describes the same chord.
        const vector2 along_shorter =
            e.major < e.minor ? e.direction.perpendicular().perpendicular() : e.direction.perpendicular();
        start = ellipse_chord_angle(q, along_shorter, e, start);
    }
    return ellipse_foot_angle(q, start, e, failed);
}

int try_ellipse_closest_angle(const vector2& q, const ellipse_values& e, double& angle)
{
    int failed = 0;
    // On failure the angle still receives a value, the start of the foot search.
    angle = ellipse_closest_angle(q, e, &failed);
    return failed ? 0 : 1;
}

double ellipse_chord_angle(const vector2& q, const vector2& f, const ellipse_values& e, double start)
{
    // p is normal to the chord, so its crossings satisfy alpha cos t + beta sin t + gamma = 0. In
    // the example of ellipse_closest_angle p = -u, alpha = -2, beta = 0 and gamma = 1; then delta
    // = 12, tau = 0.577 and t = pi / 3.
    const vector2 p = f.perpendicular();
    const double alpha = ellipse_major_axis(e).dot(p);
    const double beta = ellipse_minor_axis(e).dot(p);
    const double gamma = (e.centre - q).dot(p);
    // (gamma - alpha) tau^2 + 2 beta tau + (gamma + alpha) = 0 with tau = tan(t / 2).
    const double delta = 4.0 * beta * beta - 4.0 * (gamma + alpha) * (gamma - alpha);
    if (!(delta >= 0.0))
        return start;
    double ta;
    double tb;
    if (std::fabs(gamma - alpha) < active_settings().res_linear / 2.0) {
        ta = pi;
        tb = 0.0;
    } else {
        const double root = std::sqrt(delta);
        // atan2 with second argument 1 is a plain arctangent, so these angles lie between -pi and
        // pi and can be negative, unlike those of ellipse_angle_of.
        ta = 2.0 * std::atan2((root - 2.0 * beta) / (2.0 * (gamma - alpha)), 1.0);
        tb = 2.0 * std::atan2((-root - 2.0 * beta) / (2.0 * (gamma - alpha)), 1.0);
    }
    return (ellipse_point_at(e, tb) - q).length() > (ellipse_point_at(e, ta) - q).length() ? ta : tb;
}

double ellipse_line_angle(const ellipse_values& e, const vector2& line_point, const vector2& line_direction)
{
    // T(t) x d = 0 gives tan t = (B x d) / (A x d). Its two solutions lie half a turn apart, on
    // opposite sides of the ellipse.
    const double t0 = std::atan2(ellipse_minor_axis(e).cross(line_direction), ellipse_major_axis(e).cross(line_direction));
    const double r0 = std::fabs((ellipse_point_at(e, t0) - line_point).cross(line_direction));
    const double r1 = std::fabs((ellipse_point_at(e, t0 + pi) - line_point).cross(line_direction));
    // Both residuals carry the same factor |d|, so the comparison works for a direction of any
    // length. A tie, as for a line through the centre, takes t0 + pi.
    return r1 > r0 ? t0 : t0 + pi;
}

int ellipse_pair_start(const ellipse_values& e1, const ellipse_values& e2, double& t1, double& t2)
{
    const engine_settings& s = active_settings();
    // The first limit on the gap: a grid pair at this distance or farther apart is not accepted.
    double best = s.res_linear / s.res_angular;
    int found = 0;
    t1 = 0.0;
    t2 = 0.0;
    for (int i = 0; i * grid_step < two_pi; ++i) {
        const double a1 = i * grid_step;
        const vector2 p1 = ellipse_point_at(e1, a1);
        const vector2 d1 = unit_vector(ellipse_tangent_at(e1, a1));
        for (int j = 0; j * grid_step < two_pi; ++j) {
            const double a2 = j * grid_step;
            const double gap = (p1 - ellipse_point_at(e2, a2)).length();
            // The cross product is the sine of the angle between the tangents, so 0.7 admits up to
            // about 44 degrees from parallel, in either sense. The strict test on the gap keeps
            // the first of equal pairs.
            if (std::fabs(d1.cross(unit_vector(ellipse_tangent_at(e2, a2)))) <= 0.7 && gap < best) {
                best = gap;
                t1 = a1;
                t2 = a2;
                found = 1;
            }
        }
    }
    return found;
}

int ellipse_pair_solve(const ellipse_values& e1, const ellipse_values& e2, double t1_start, double t2_start,
                       double& t1, double& t2)
{
    ellipse_pair_function function(e1, e2);
    // On failure both outputs are set back to the starts, whatever the search left in them.
    if (newton_2d(t1, t2, function, t1_start, t2_start))
        return 1;
    t1 = t1_start;
    t2 = t2_start;
    return 0;
}

int ellipse_closest_points(const ellipse_values& e, const plain_geometry& other, closest_end& on_ellipse,
                           closest_end& on_other)
{
    double angle = 0.0;
    vector2 other_point;
    switch (other.type) {
    case ZEM_POINT: {
        int failed = 0;
        angle = ellipse_closest_angle(other.position, e, &failed);
        if (failed)
            return 0;
        other_point = other.position;
        break;
    }
    case ZEM_LINE:
        angle = ellipse_line_angle(e, other.position, other.direction);
        other_point = foot_on_line(ellipse_point_at(e, angle), other.position, other.direction);
        break;
    case ZEM_CIRCLE:
    case circle_variant_type: {
        int failed = 0;
        angle = ellipse_closest_angle(other.position, e, &failed);
        if (failed)
            return 0;
        double best = distance_to_geometry(ellipse_point_at(e, angle), other);
        const double first = angle;
        // The foot nearest the circle's centre need not be nearest the circle: inside a large
        // circle the farthest foot can be closer to the rim. Three more searches start a quarter
        // turn apart from the first foot; one that fails is skipped.
        for (int i = 1; i <= 3; ++i) {
            const double t = ellipse_foot_angle(other.position, first + i * pi / 2.0, e, &failed);
            if (failed)
                continue;
            const double gap = distance_to_geometry(ellipse_point_at(e, t), other);
            if (gap < best) {
                best = gap;
                angle = t;
            }
        }
        other_point = nearest_on_circle(ellipse_point_at(e, angle), other.position, other.radius);
        break;
    }
    case ZEM_ELLIPSE: {
        const ellipse_values second = other.as_ellipse();
        double s1 = 0.0;
        double s2 = 0.0;
        // The answer is ignored: when no grid pair qualifies, the search still runs, from angles 0
        // and 0.
        ellipse_pair_start(e, second, s1, s2);
        double t2 = 0.0;
        // Angles are solved into locals, so a failure leaves both ends unwritten.
        if (!ellipse_pair_solve(e, second, s1, s2, angle, t2))
            return 0;
        on_other.parameter = t2;
        other_point = ellipse_point_at(second, t2);
        break;
    }
    default:
        return 0;
    }
    on_ellipse.parameter = angle;
    on_ellipse.point = ellipse_point_at(e, angle);
    on_other.point = other_point;
    return 1;
}

void ellipse_project(vector2& on_ellipse, vector2& on_other, const plain_geometry& other, const ellipse_values& e,
                     int* failed)
{
    closest_end a;
    closest_end b;
    // Filled in beforehand, because ellipse_closest_points writes neither end when it answers 0.
    b.point = other.position;
    a.point = ellipse_point_at(e, 0.0);
    const int ok = ellipse_closest_points(e, other, a, b);
    if (failed)
        *failed = ok ? 0 : 1;
    on_ellipse = a.point;
    on_other = b.point;
}

int ellipse_refine_closest(const ellipse_values& e, const closest_end& start_on_ellipse, const plain_geometry& other,
                           const closest_end& start_on_other, closest_end& on_ellipse, closest_end& on_other)
{
    // Copied before anything is written, so the start end may also be the result end.
    const double start = start_on_ellipse.parameter;
    double angle = start;
    switch (other.type) {
    case ZEM_POINT:
        on_other.point = other.position;
        angle = ellipse_foot_angle(other.position, start, e, nullptr);
        break;
    case ZEM_LINE: {
        const vector2 d = other.direction;
        angle = std::atan2(ellipse_minor_axis(e).cross(d), ellipse_major_axis(e).cross(d));
        // Half turns keep the tangent parallel to the line, so this picks the side nearer the
        // start, not the one nearer the line. With start 5.5 and angle 0.2 it goes to 3.342, then
        // 6.483, which is within pi / 2.
        for (int i = 0; i < 4 && std::fabs(start - angle) > pi / 2.0; ++i)
            angle += start - angle > 0.0 ? pi : -pi;
        on_other.point = foot_on_line(ellipse_point_at(e, angle), other.position, d);
        break;
    }
    case ZEM_CIRCLE:
    case circle_variant_type: {
        const vector2 c = other.position;
        angle = ellipse_foot_angle(c, start, e, nullptr);
        const vector2 foot = ellipse_point_at(e, angle);
        vector2 n = c - foot;
        // With the circle's centre on the ellipse the join has no direction, so the ellipse normal
        // at the foot replaces it.
        if (n.length() < active_settings().res_linear)
            n = ellipse_tangent_at(e, ellipse_angle_of(e, foot - e.centre)).perpendicular();
        const vector2 offset = other.radius * unit_vector(n);
        const vector2 plus = c + offset;
        const vector2 minus = c - offset;
        const vector2 hint = start_on_other.point;
        // The line through foot and centre meets the circle twice; the crossing nearer the
        // previous point is kept, so a refinement does not jump across the circle.
        on_other.point = (plus - hint).length() < (minus - hint).length() ? plus : minus;
        break;
    }
    case ZEM_ELLIPSE: {
        const ellipse_values second = other.as_ellipse();
        double t2 = 0.0;
        // Both ends are written even when the search fails; they then hold the start angles and
        // their points, and the answer is 0.
        const int ok = ellipse_pair_solve(e, second, start, start_on_other.parameter, angle, t2);
        on_ellipse.parameter = angle;
        on_ellipse.point = ellipse_point_at(e, angle);
        on_other.parameter = t2;
        on_other.point = ellipse_point_at(second, t2);
        return ok;
    }
    default:
        return 0;
    }
    on_ellipse.parameter = angle;
    on_ellipse.point = ellipse_point_at(e, angle);
    return 1;
}

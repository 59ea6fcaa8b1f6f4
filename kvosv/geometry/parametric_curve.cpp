/*
 * Solves, by Newton search, for the parameters at which a plane curve meets a closeness or
 * tangency condition with a point, line, circle, ellipse or second curve. An evaluator supplies C,
 * C' and C''; these become a frame with unit tangent T and its rate T', from which the function
 * objects build residuals and exact derivatives for newton_1d and newton_2d. closest_points_of
 * picks the pair and curve_refine_closest runs the matching search, starting from the caller's
 * hints, so the hints decide which of several solutions is found. The contact functions at the end
 * state the same conditions as one residual with partial derivatives for each geometry's own
 * variables. Those two must keep the same cases, signs and scale factors, because one is the
 * derivative of the other.
 */
#include "geometry/parametric_curve.h"

#include "geometry/ellipse.h"
#include "model/engine_settings.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include "gcCurve_w.h"

#include <cmath>
#include <initializer_list>

namespace {

const engine_settings& settings()
{
    return active_settings();
}

// N, the unit tangent and its derivative from C' and C''.
struct tangent_values {
    // At a near-stationary point the divisor becomes 1, so unit is then close to a zero vector
    // rather than of length 1, and the residuals built on it shrink towards zero too.
    double speed;  // |C'|, 1 when below the small tolerance
    vector2 unit;
    vector2 rate;
};

// T' is C'' with its part along T removed, divided by the speed, so it is perpendicular to T. With
// C' = (3, 4) and C'' = (0, 5): speed 5, T = (0.6, 0.8), T·C'' = 4, and T' = (-2.4, 1.8) / 5 =
// (-0.48, 0.36).
tangent_values tangent_of(const vector2& first, const vector2& second)
{
    tangent_values v;
    const double n = first.length();
    v.speed = n < settings().small_tolerance ? 1.0 : n;
    v.unit = first / v.speed;
    v.rate = (second - v.unit.dot(second) * v.unit) / v.speed;
    return v;
}

// Holds values only, so a frame stays valid after the evaluator it was taken from is gone.
struct frame {
    vector2 point, first, second;
    tangent_values tangent;
};

frame frame_of(const curve_evaluator& curve, double t)
{
    frame f;
    curve.evaluate(t, f.point, f.first, f.second);
    f.tangent = tangent_of(f.first, f.second);
    return f;
}

double at_least_one_when_small(double v)
{
    return v < settings().small_tolerance ? 1.0 : v;
}

// The bounded flag and bounds of one variable from the curve's limits.
void bound_by_limits(const curve_evaluator& curve, int& bounded, double& upper, double& lower)
{
    double start = 0.0;
    double end = 0.0;
    if (curve.limits(start, end)) {
        bounded = 1;
        upper = end;
        lower = start;
    } else {
        // The bounds are still filled in for an unlimited curve, with values wide enough to hold
        // ordinary parameters.
        bounded = 0;
        upper = 1e10;
        lower = -1e10;
    }
}

// The evaluator has no call for the point alone, so both derivatives are computed and dropped.
vector2 curve_point(const curve_evaluator& curve, double t)
{
    vector2 p, d1, d2;
    curve.evaluate(t, p, d1, d2);
    return p;
}

void set_parameter_end(closest_end& end, const vector2& point, double t)
{
    end.parameter = t;
    end.point = point;
}

// The two-variable searches: an offset along a tangent and an angle.
int offset_and_angle_converged(double offset, double angle)
{
    // The two residuals have different units: the offset is a length, while the angle is the cross
    // product of two unit tangents, that is, the sine of the angle between them. Each therefore
    // has its own tolerance, and both must pass.
    return std::fabs(offset) < settings().size_tolerance && std::fabs(angle) < settings().small_tolerance ? 1 : 0;
}

int offset_and_angle_acceptable(double offset, double angle)
{
    return std::fabs(offset) < settings().res_linear && std::fabs(angle) < settings().res_angular ? 1 : 0;
}

}  // namespace

gc_curve_evaluator::gc_curve_evaluator(const gcCurve_w& curve, const transform2& placement, int bounded,
                                       double start, double end)
    : curve_(curve), placement_(placement), bounded_(bounded), start_(start), end_(end)
{
}

gc_curve_evaluator::gc_curve_evaluator(const gcCurve_w& curve, const transform2& placement, int bounded)
    : curve_(curve), placement_(placement), bounded_(bounded), start_(0.0), end_(0.0)
{
    // The range comes from the curve itself and is read even when bounded is 0; limits() then does
    // not report it.
    curve.getEndParams(start_, end_);
}

// Fetches the point and derivatives in the curve's own coordinates, then places them. Derivatives
// go through the direction transform because a translation moves the point but must not change
// them.
void gc_curve_evaluator::evaluate(double t, vector2& point, vector2& first, vector2& second) const
{
    mgPoint_c p;
    mgVector_c d1;
    mgVector_c d2;
    curve_.getParamPnt(t, p);
    curve_.getParamDerivs(t, &d1, &d2);
    point.set(p.x(), p.y());
    first.set(d1.x(), d1.y());
    second.set(d2.x(), d2.y());
    placement_.apply_to_point(point);
    placement_.apply_to_direction(first);
    placement_.apply_to_direction(second);
}

int gc_curve_evaluator::limits(double& start, double& end) const
{
    // An unbounded curve leaves start and end untouched, so the caller must test the result before
    // using them.
    if (!bounded_)
        return 0;
    start = start_;
    end = end_;
    return 1;
}

void ellipse_curve_evaluator::evaluate(double t, vector2& point, vector2& first, vector2& second) const
{
    point = ellipse_point_at(ellipse_, t);
    first = ellipse_tangent_at(ellipse_, t);
    // For P = centre + cos t · a + sin t · b, the second derivative is -(P - centre), so it comes
    // from the point without further trigonometry.
    second = ellipse_.centre - point;
}

// The parameter is an angle that may run round the ellipse repeatedly, so there are no ends to
// report and the arguments stay unwritten.
int ellipse_curve_evaluator::limits(double&, double&) const
{
    return 0;
}

// The three pointers are optional outputs and may be null. The second rate of the tangent is the
// costly one, as it needs two further evaluations of the curve.
void curve_frame_at(const curve_evaluator& curve, double t, vector2& point, vector2& first, vector2& second,
                    vector2* unit_tangent, vector2* tangent_rate, vector2* tangent_rate2)
{
    curve.evaluate(t, point, first, second);
    const tangent_values v = tangent_of(first, second);
    if (unit_tangent)
        *unit_tangent = v.unit;
    if (tangent_rate)
        *tangent_rate = v.rate;
    if (tangent_rate2) {
        // Differentiating |C'| T' = C'' - (T·C'')T, with T·C'' as the rate of |C'|, and solving
        // for T'' gives the expression below. The factor 2 arises because (T·C'')T' appears once
        // from each side.
        const vector2 third = curve_third_derivative(curve, t);
        *tangent_rate2 = (third - 2.0 * v.unit.dot(second) * v.rate - (v.rate.dot(second) + v.unit.dot(third)) * v.unit) /
                         v.speed;
    }
}

// Evaluators stop at C'', so C''' is a one-sided difference quotient of C'' and only approximate.
vector2 curve_third_derivative(const curve_evaluator& curve, double t)
{
    const double h = std::sqrt(settings().res_angular);
    // The step grows with t so that it is not lost in rounding at large parameters. It takes the
    // sign of t there: t = -4 gives -4h, and dividing by the same signed step keeps the quotient
    // right.
    const double step = std::fabs(t) > 1.0 ? t * h : h;
    vector2 p, d1, d2_here, d2_there;
    curve.evaluate(t, p, d1, d2_here);
    curve.evaluate(t + step, p, d1, d2_there);
    return (d2_there - d2_here) / step;
}

curve_foot_function::curve_foot_function(const vector2& q, const curve_evaluator& c) : point(q), curve(c)
{
    // Must follow the initialisation of curve, whose limits it reads; the search takes its range
    // from these bounds.
    bound_by_limits(curve, bounded, upper_bound, lower_bound);
}

// f is the signed distance, measured along the tangent, from C(t) to the point; it is zero where
// the join is perpendicular to the curve. For C = (t, 0) and the point (3, 2), t = 1 gives f = 2
// and df = -1, so a plain Newton step goes to 1 + 2 = 3, the foot. A farthest point is a root as
// well, so the start matters.
int curve_foot_function::evaluate(double t, double& f, double& df)
{
    const frame c = frame_of(curve, t);
    const vector2 offset = point - c.point;
    f = offset.dot(c.tangent.unit);
    df = offset.dot(c.tangent.rate) - c.first.dot(c.tangent.unit);
    return 1;
}

int curve_foot_function::converged(double f, double)
{
    // f is a length here, hence the linear tolerances in this test and the next.
    return std::fabs(f) < settings().size_tolerance ? 1 : 0;
}

int curve_foot_function::acceptable(double f, double)
{
    return std::fabs(f) < settings().res_linear ? 1 : 0;
}

curve_direction_function::curve_direction_function(const vector2& l, const vector2& d, const curve_evaluator& c)
    : line_point(l), direction(d), curve(c)
{
    bound_by_limits(curve, bounded, upper_bound, lower_bound);
}

// The cross product with the unit tangent vanishes where the curve runs parallel to the direction,
// either way round. Only the direction enters f, so shifting the line sideways does not change the
// roots.
int curve_direction_function::evaluate(double t, double& f, double& df)
{
    const frame c = frame_of(curve, t);
    f = direction.cross(c.tangent.unit);
    df = direction.cross(c.tangent.rate);
    return 1;
}

int curve_direction_function::converged(double f, double)
{
    // f is a sine when the direction has unit length, so the angular tolerances apply; a longer
    // direction would make the same test stricter.
    return std::fabs(f) < settings().small_tolerance ? 1 : 0;
}

int curve_direction_function::acceptable(double f, double)
{
    return std::fabs(f) < settings().res_angular ? 1 : 0;
}

curve_ellipse_function::curve_ellipse_function(const curve_evaluator& c, const ellipse_values& e)
    : curve(c),
      ellipse(e),
      major_axis(ellipse_major_axis(e)),
      minor_axis(ellipse_minor_axis(e)),
      axis_difference(e.major * e.major - e.minor * e.minor)
{
    bound_by_limits(curve, x_bounded, x_upper, x_lower);
}

// Solves for the curve parameter and the ellipse angle together. f1 = 0 makes the join
// perpendicular to the curve and f2 = 0 makes the tangents parallel, so at a root the join is
// normal to both. The four derivatives differentiate these two products term by term.
int curve_ellipse_function::evaluate(double t, double angle, double& f1, double& f2, double& df1_dt,
                                     double& df1_da, double& df2_dt, double& df2_da)
{
    const frame c = frame_of(curve, t);
    const double co = std::cos(angle);
    const double si = std::sin(angle);
    const vector2 e = ellipse.centre + co * major_axis + si * minor_axis;
    const vector2 e1 = -si * major_axis + co * minor_axis;
    // Second derivative of the ellipse point by angle, needed only for the rate of the ellipse's
    // unit tangent in df2_da.
    const vector2 e2 = -co * major_axis - si * minor_axis;
    const tangent_values et = tangent_of(e1, e2);
    const vector2 join = e - c.point;
    f1 = join.dot(c.tangent.unit);
    f2 = et.unit.cross(c.tangent.unit);
    df1_dt = -c.first.dot(c.tangent.unit) + join.dot(c.tangent.rate);
    df1_da = e1.dot(c.tangent.unit);
    df2_dt = et.unit.cross(c.tangent.rate);
    df2_da = et.rate.cross(c.tangent.unit);
    return 1;
}

int curve_ellipse_function::converged(double f1, double f2)
{
    return offset_and_angle_converged(f1, f2);
}

int curve_ellipse_function::acceptable(double f1, double f2)
{
    return offset_and_angle_acceptable(f1, f2);
}

curve_pair_function::curve_pair_function(const curve_evaluator& c1, const curve_evaluator& c2)
    : first(c1), second(c2)
{
    bound_by_limits(first, x_bounded, x_upper, x_lower);
    bound_by_limits(second, y_bounded, y_upper, y_lower);
}

// The same two conditions for two curves. Where the curves cross at an angle, f1 is zero but f2 is
// not, so a crossing is not a root; only places with parallel tangents are.
int curve_pair_function::evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1, double& df1_dt2,
                                  double& df2_dt1, double& df2_dt2)
{
    const frame c1 = frame_of(first, t1);
    const frame c2 = frame_of(second, t2);
    // The join points from the second curve to the first, the reverse of the ellipse case, so the
    // signs of the C' terms in df1 are reversed as well.
    const vector2 join = c1.point - c2.point;
    f1 = join.dot(c1.tangent.unit);
    f2 = c1.tangent.unit.cross(c2.tangent.unit);
    df1_dt1 = c1.first.dot(c1.tangent.unit) + join.dot(c1.tangent.rate);
    df1_dt2 = -c2.first.dot(c1.tangent.unit);
    df2_dt1 = c1.tangent.rate.cross(c2.tangent.unit);
    df2_dt2 = c1.tangent.unit.cross(c2.tangent.rate);
    return 1;
}

int curve_pair_function::converged(double f1, double f2)
{
    return offset_and_angle_converged(f1, f2);
}

int curve_pair_function::acceptable(double f1, double f2)
{
    return offset_and_angle_acceptable(f1, f2);
}

namespace {

// A one-variable search from start: C(t) and t on success; else the fallback
// point and the start.
int curve_search(root_function_1d& f, const curve_evaluator& curve, double start, const vector2& fallback,
                 vector2& point, double* t)
{
    double x = start;
    const int ok = newton_1d(x, f, start);
    if (ok) {
        vector2 d1, d2;
        curve.evaluate(x, point, d1, d2);
    } else {
        // The fallback need not lie on the curve. Callers that want a curve point after a failure
        // must evaluate at the returned parameter, which is the start.
        point = fallback;
        x = start;
    }
    if (t)
        *t = x;
    return ok;
}

}  // namespace

// On failure the returned point is q itself and t is the start. status is written only on failure
// and may be null, so a caller's earlier value survives success.
int curve_nearest_parameter(const vector2& q, double start, const curve_evaluator& curve, vector2& point,
                            double* t, int* status)
{
    curve_foot_function f(q, curve);
    const int ok = curve_search(f, curve, start, q, point, t);
    if (!ok && status)
        *status = f.status;
    return ok;
}

// Finds where the curve is parallel to the line through line_point along d. line_point serves as
// the returned point when the search fails.
int curve_tangent_parameter(const vector2& line_point, const vector2& d, double start,
                            const curve_evaluator& curve, vector2& point, double* t)
{
    curve_direction_function f(line_point, d, curve);
    return curve_search(f, curve, start, line_point, point, t);
}

int curve_ellipse_solve(const curve_evaluator& curve, const ellipse_values& e, double t_start, double angle_start,
                        double& t, double& angle)
{
    curve_ellipse_function f(curve, e);
    if (newton_2d(t, angle, f, t_start, angle_start))
        return 1;
    // Puts the starts back whatever the search left behind, so that curve_refine_closest can
    // evaluate both ends even after a failure.
    t = t_start;
    angle = angle_start;
    return 0;
}

int curve_pair_solve(const curve_evaluator& first, const curve_evaluator& second, double t1_start,
                     double t2_start, double& t1, double& t2)
{
    curve_pair_function f(first, second);
    if (newton_2d(t1, t2, f, t1_start, t2_start))
        return 1;
    // As in the ellipse solve, a failed search hands back the starting pair, and the result code
    // alone tells it from a solution.
    t1 = t1_start;
    t2 = t2_start;
    return 0;
}

// The parameter counts only for an ellipse or a curve. Other types, and a parametric geometry
// without an evaluator, give the stored position whatever t is.
vector2 point_at_parameter(const geometry_values& g, double t)
{
    if (g.type() == ZEM_ELLIPSE)
        return ellipse_point_at(g.plain.as_ellipse(), t);
    if (g.type() == ZEM_PARAMETRIC && g.curve) {
        vector2 p, d1, d2;
        g.curve->evaluate(t, p, d1, d2);
        return p;
    }
    return g.plain.position;
}

// Returns nonzero on success. After a failed search the point, ellipse and curve cases still fill
// the ends from the starting parameters, while the line and circle cases leave them untouched, so
// callers must check the result.
int curve_refine_closest(const curve_evaluator& curve, const closest_end& start, const geometry_values& other,
                         const closest_end& other_start, closest_end& on_curve, closest_end& on_other)
{
    const double ts = start.parameter;
    const plain_geometry& g = other.plain;
    switch (other.type()) {
    case ZEM_POINT: {
        on_other.point = g.position;
        vector2 p;
        double t = ts;
        const int ok = curve_nearest_parameter(g.position, ts, curve, p, &t);
        on_curve.parameter = t;
        // A failed search returned the target point in p, so the curve is evaluated at the start
        // parameter instead.
        on_curve.point = ok ? p : curve_point(curve, t);
        return ok;
    }
    case ZEM_LINE: {
        vector2 p;
        double t = ts;
        // The nearest approach to a line that the curve does not cross has a tangent parallel to
        // the line, so the search is for the direction first and the foot is dropped on the line
        // afterwards.
        if (!curve_tangent_parameter(g.position, g.direction, ts, curve, p, &t))
            return 0;
        on_curve.parameter = t;
        on_curve.point = p;
        on_other.point = foot_on_line(p, g.position, g.direction);
        return 1;
    }
    case ZEM_CIRCLE:
    case circle_variant_type: {
        vector2 p;
        double t = ts;
        // The join of a closest pair with a circle runs through the centre, so the curve is first
        // solved against the centre and the radius comes in only later.
        if (!curve_nearest_parameter(g.position, ts, curve, p, &t))
            return 0;
        on_curve.parameter = t;
        on_curve.point = p;
        const vector2 c = g.position;
        vector2 n = c - p;
        // When the curve passes through the centre, the join has no usable direction; the curve's
        // normal there replaces it.
        if (n.length() < settings().res_linear) {
            vector2 at, d1, d2;
            curve.evaluate(t, at, d1, d2);
            n = d1.perpendicular();
        }
        const vector2 l = c + g.radius * unit_vector(n);
        // l and m are the two ends of the diameter along n, and the one nearer the hint wins, l on
        // a tie. With centre (0, 0), radius 2 and p = (5, 0), l = (-2, 0) and m = (2, 0); a hint
        // at (1, 1) is about 3.16 from l and 1.41 from m, so m is taken.
        const vector2 m = 2.0 * c - l;
        const vector2 s = other_start.point;
        on_other.point = (l - s).length() <= (m - s).length() ? l : m;
        return 1;
    }
    case ZEM_ELLIPSE: {
        double t = ts;
        double angle = other_start.parameter;
        const int ok = curve_ellipse_solve(curve, g.as_ellipse(), ts, other_start.parameter, t, angle);
        set_parameter_end(on_curve, curve_point(curve, t), t);
        set_parameter_end(on_other, ellipse_point_at(g.as_ellipse(), angle), angle);
        return ok;
    }
    case ZEM_PARAMETRIC:
        if (other.curve) {
            double t1 = ts;
            double t2 = other_start.parameter;
            const int ok = curve_pair_solve(curve, *other.curve, ts, other_start.parameter, t1, t2);
            set_parameter_end(on_curve, curve_point(curve, t1), t1);
            set_parameter_end(on_other, curve_point(*other.curve, t2), t2);
            return ok;
        }
        return 0;
    default: {
        // The dispatch on the other geometry, which has no pair with a curve.
        const geometry_values self(plain_geometry::other(ZEM_PARAMETRIC, start.point), &curve);
        // The roles are exchanged in this call, so the starts and the outputs are passed in
        // exchanged order too.
        return closest_points_of(other, other_start, self, start, on_other, on_curve);
    }
    }
}

// Each hint and output belongs to the geometry of the same number. A curve in first place leads
// the refinement; a curve in second place is passed on with everything swapped, so the results
// still land in the right output.
int closest_points_of(const geometry_values& g1, const closest_end& hint1, const geometry_values& g2,
                      const closest_end& hint2, closest_end& out1, closest_end& out2)
{
    // A parametric geometry without an evaluator cannot be searched and gives 0.
    if (g1.type() == ZEM_PARAMETRIC)
        return g1.curve ? curve_refine_closest(*g1.curve, hint1, g2, hint2, out1, out2) : 0;
    if (g2.type() == ZEM_PARAMETRIC) {
        // The dispatch on a point, line, circle or ellipse first geometry hands
        // a curve on to the curve's own refinement.
        const int t = g1.type();
        if (t == ZEM_POINT || t == ZEM_LINE || is_circle_type(t) || t == ZEM_ELLIPSE)
            return g2.curve ? curve_refine_closest(*g2.curve, hint2, g1, hint1, out2, out1) : 0;
        return 0;
    }
    return closest_points_by_type(g1.plain, hint1, g2.plain, hint2, out1, out2);
}

namespace {

// The tangent frame of the other geometry of a contact at its parameter.
bool other_curve_frame(const geometry_values& other, double u, frame& f)
{
    if (other.type() == ZEM_ELLIPSE) {
        // The temporary evaluator lives until the end of this statement, which is enough because
        // the frame copies plain values.
        f = frame_of(ellipse_curve_evaluator(other.plain.as_ellipse()), u);
        return true;
    }
    if (other.type() == ZEM_PARAMETRIC && other.curve) {
        f = frame_of(*other.curve, u);
        return true;
    }
    return false;
}

frame curve_frame(const geometry_values& curve, double t)
{
    if (curve.type() == ZEM_ELLIPSE)
        return frame_of(ellipse_curve_evaluator(curve.plain.as_ellipse()), t);
    if (curve.curve)
        return frame_of(*curve.curve, t);
    frame f;
    f.tangent = tangent_of(f.first, f.second);
    return f;
}

enum contact_kind { CONTACT_LINE, CONTACT_TANGENT, CONTACT_OFFSET, CONTACT_POSITION, CONTACT_NONE };

// The tangent flag matters only against an ellipse or a curve. A line always compares directions,
// and a point or circle always uses its position.
contact_kind contact_of(const geometry_values& other, int tangent)
{
    switch (other.type()) {
    case ZEM_LINE:
        return CONTACT_LINE;
    case ZEM_ELLIPSE:
        return tangent ? CONTACT_TANGENT : CONTACT_OFFSET;
    case ZEM_PARAMETRIC:
        if (!other.curve)
            return CONTACT_NONE;
        return tangent ? CONTACT_TANGENT : CONTACT_OFFSET;
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case circle_variant_type:
        return CONTACT_POSITION;
    default:
        return CONTACT_NONE;
    }
}

}  // namespace

// The value is zero when the contact holds. u is read only for an ellipse or curve as the other
// geometry; where no contact is defined, the length of C' is returned.
double curve_contact_residual(const geometry_values& curve, const geometry_values& other, double t, double u,
                              int tangent)
{
    const frame c = curve_frame(curve, t);
    const vector2 t1 = c.tangent.unit;
    frame o;
    switch (contact_of(other, tangent)) {
    case CONTACT_LINE:
        // Direction residuals are sines and carry the factor angle_scale.
        // curve_contact_derivatives applies the same factor at its end, so changing one requires
        // changing the other.
        return other.plain.direction.cross(t1) * settings().angle_scale;
    case CONTACT_TANGENT:
        // The result needs no check: this kind and the offset kind are chosen only for an ellipse
        // or for a curve that has an evaluator, and both give a frame.
        other_curve_frame(other, u, o);
        return t1.cross(o.tangent.unit) * settings().angle_scale;
    case CONTACT_OFFSET:
        other_curve_frame(other, u, o);
        return (o.point - c.point).dot(t1);
    case CONTACT_POSITION:
        // For a circle this uses the centre, so the radius does not enter the condition.
        return (other.plain.position - c.point).dot(t1);
    case CONTACT_NONE:
    default:
        return c.first.length();
    }
}

namespace {

// The cases below write only the slots that apply to them, so clearing first keeps values from an
// earlier call from surviving.
void reset_contact_coefficients(geometry_variables& v)
{
    for (double& f : v.partials)
        f = 0.0;
    v.parameter_derivative = 0.0;
    v.parameter_step_scale = 100.0;
}

}  // namespace

// Differentiates curve_contact_residual by the variables of both geometries. Slots 0 and 1 are
// shifts in x and y, slot 2 a turn about the centre, and slots 3 and 4 the two radii of an
// ellipse; a line uses slot 1 for its turn. Rotation slots are divided by the geometry's scale.
void curve_contact_derivatives(const geometry_values& curve_geometry, geometry_variables& curve,
                               const geometry_values& other_geometry, geometry_variables& other, double t, double u,
                               int tangent)
{
    reset_contact_coefficients(curve);
    reset_contact_coefficients(other);
    const frame c = curve_frame(curve_geometry, t);
    const vector2 t1 = c.tangent.unit;
    const vector2 dt1 = c.tangent.rate;
    const double n1 = at_least_one_when_small(c.first.length());
    const double m1 = at_least_one_when_small(c.second.length());
    const vector2 o = t1.perpendicular();
    const bool curve_is_ellipse = curve_geometry.type() == ZEM_ELLIPSE;
    const bool other_is_ellipse = other_geometry.type() == ZEM_ELLIPSE;

    // Radius derivatives of an ellipse: of the point and of the unit tangent.
    vector2 de1_da, de1_db, dt1_da, dt1_db;
    // These stay unused for a curve that is not an ellipse, since each read below is under the
    // same test.
    if (curve_is_ellipse)
        ellipse_angle_frame(curve_geometry.plain.as_ellipse(), t, de1_da, &dt1_da, de1_db, &dt1_db);
    vector2 de2_da, de2_db, dt2_da, dt2_db;
    if (other_is_ellipse)
        ellipse_angle_frame(other_geometry.plain.as_ellipse(), u, de2_da, &dt2_da, de2_db, &dt2_db);

    // Half of |C'| / |C''| limits the step by how fast the curve bends. An ellipse with equal
    // radii of 3 has both lengths 3, which gives 0.5, about 29 degrees.
    curve.parameter_step_scale = 0.5 * n1 / m1;
    const contact_kind kind = contact_of(other_geometry, tangent);
    frame f2;
    const bool has_other_frame = other_curve_frame(other_geometry, u, f2);
    if (has_other_frame && kind != CONTACT_LINE && kind != CONTACT_POSITION)
        other.parameter_step_scale =
            0.5 * at_least_one_when_small(f2.first.length()) / at_least_one_when_small(f2.second.length());

    switch (kind) {
    case CONTACT_LINE: {
        const vector2 d = other_geometry.plain.direction;
        curve.parameter_derivative = d.cross(dt1);
        curve.partials[2] = -d.dot(t1);
        if (curve_is_ellipse) {
            curve.partials[3] = d.cross(dt1_da);
            curve.partials[4] = d.cross(dt1_db);
        }
        // Moving the line sideways does not change its direction, and direction is all this
        // residual sees.
        other.partials[0] = 0.0;
        other.partials[1] = -d.dot(t1) / other.scale;
        break;
    }
    case CONTACT_TANGENT: {
        const vector2 t2 = f2.tangent.unit;
        curve.parameter_derivative = dt1.cross(t2);
        curve.partials[2] = o.cross(t2);
        if (curve_is_ellipse) {
            curve.partials[3] = dt1_da.cross(t2);
            curve.partials[4] = dt1_db.cross(t2);
        }
        other.parameter_derivative = t1.cross(f2.tangent.rate);
        // Turning both geometries by the same angle leaves the angle between their tangents
        // unchanged, so before scaling this term is the opposite of the curve's rotation term.
        other.partials[2] = -o.cross(t2) / other.scale;
        if (other_is_ellipse) {
            other.partials[3] = t1.cross(dt2_da);
            other.partials[4] = t1.cross(dt2_db);
        }
        break;
    }
    case CONTACT_OFFSET:
    case CONTACT_POSITION: {
        const vector2 p2 = kind == CONTACT_OFFSET ? f2.point : other_geometry.plain.position;
        const vector2 join = p2 - c.point;
        curve.parameter_derivative = join.dot(dt1) - c.first.dot(t1);
        // Shifting the curve moves C but not T, so the residual changes by minus the tangent's
        // components; shifting the other geometry gives the same amounts with a plus.
        curve.partials[0] = -t1.x;
        curve.partials[1] = -t1.y;
        // Combines the turning of T with the movement of C about the centre. With centre (0, 0), C
        // = (2, 0), T = (0, 1) and p2 = (5, 0), a small turn a makes the residual -3a - 2a = -5a,
        // which is (5, 0)·(-1, 0) times a.
        curve.partials[2] = (p2 - curve.centre).dot(o);
        if (curve_is_ellipse) {
            // A radius changes both the tangent and the point, hence two terms. The other ellipse
            // below needs only the point term, because its tangent is not part of this residual.
            curve.partials[3] = join.dot(dt1_da) - de1_da.dot(t1);
            curve.partials[4] = join.dot(dt1_db) - de1_db.dot(t1);
        }
        other.partials[0] = t1.x;
        other.partials[1] = t1.y;
        if (kind == CONTACT_OFFSET) {
            other.parameter_derivative = f2.first.dot(t1);
            other.partials[2] = -(p2 - other.centre).dot(o) / other.scale;
            if (other_is_ellipse) {
                other.partials[3] = de2_da.dot(t1);
                other.partials[4] = de2_db.dot(t1);
            }
        }
        break;
    }
    case CONTACT_NONE:
    default:
        // Leaves every derivative at zero and skips the scaling below.
        return;
    }

    // The curve's rotation term is scaled here once for all cases, whereas the other geometry's
    // was scaled inside its case. A value of 6 with scale 3 becomes 2.
    curve.partials[2] /= curve.scale;
    if (kind == CONTACT_LINE || kind == CONTACT_TANGENT) {
        const double s = settings().angle_scale;
        // Covers every slot of both geometries, to match the factor in the residual. The offset
        // and position kinds are lengths and stay unscaled.
        for (geometry_variables* r : {&curve, &other}) {
            r->parameter_derivative *= s;
            for (double& f : r->partials)
                f *= s;
        }
    }
}

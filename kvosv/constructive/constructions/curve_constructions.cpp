/*
 * Solves placements against general curves by Newton searches on curve parameters: a point or line
 * is moved so that it keeps its offset from one or two curves together with a second condition.
 * The function classes supply residuals and derivatives, and note a candidate parameter when the
 * geometry comes near tangency, where the main equations lose their slope. The solvers run the
 * main search from a start parameter, then polish that candidate with a better conditioned
 * function and accept it after testing the original condition. The placement functions turn
 * records into signed offsets, call a solver, write the move to the transform and hand the
 * parameter found to the dimension.
 */
#include "constructive/constructions/curve_constructions.h"

#include "constructive/constructions/curve_placements.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_object_predicates.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// The curve at one parameter: its point, first and second derivatives, the unit tangent, and rate,
// the derivative of that unit tangent by the parameter. The residuals need rate because an offset
// point moves with the turning normal too.
struct frame {
    vector2 point, first, second, tangent, rate;
};

frame frame_at(const curve_evaluator& c, double t)
{
    frame f;
    curve_frame_at(c, t, f.point, f.first, f.second, &f.tangent, &f.rate);
    return f;
}

// A zero vector comes back unchanged instead of being divided by zero. Its products with a tangent
// are then 0, so the tangency tests count coinciding points as near tangency.
vector2 unit_or_zero(const vector2& v)
{
    const double n = v.length();
    return n > 0.0 ? v / n : v;
}

// Offset signs of a curve or line record: the side word and the value's sign
// together choose the side.
double offset_by_side(double v, int w)
{
    // Value 3 gives 3 on side 1 and -3 on side 2; value -3 gives -3 on side 1 and 3 on side 2,
    // since a negative value swaps the sides.
    int k = w - 1;
    if (v < 0.0) {
        k = 2 - w;
        v = -v;
    }
    return k > 0 ? -std::fabs(v) : std::fabs(v);
}

double size_tolerance()
{
    return active_settings().size_tolerance;
}

double res_linear()
{
    return active_settings().res_linear;
}

// The point at offset e along the normal at t; 0 when the derivative vanishes.
int offset_point(const curve_evaluator& c, double t, double e, vector2& out)
{
    vector2 y, d1, d2;
    c.evaluate(t, y, d1, d2);
    // Without a derivative there is no normal to offset along, and the callers treat the 0 as no
    // solution.
    if (d1.length() < active_settings().small_tolerance)
        return 0;
    out = y + (d1 / d1.length()).perpendicular() * e;
    return 1;
}

// The start parameter of a record's curve: the end's help parameter when it
// has one, else the curve's parameter nearest the moving geometry.
int start_parameter(const placement_constraint& r, const geometry_values& curve, double& t)
{
    const dimension_end_data end = end_data_of(r.dimension, r.solved, r.moving);
    const geometry_values moving(plain_geometry::point(position_of(*r.moving)));
    if (end.on[0].has_location && end_parameter_on_curve(t, curve, end, moving))
        return 1;
    // A moving line is passed as the line itself, as its direction matters to where the curve
    // comes nearest; other geometry is reduced to its position.
    curve_parameter_towards(t, curve, r.moving->type == ZEM_LINE ? geometry_values(seen_of(*r.moving)) : moving,
                            &end);
    return 1;
}

}  // namespace

// Keeps Newton steps inside the curve's parameter range. The limits may come in either order,
// hence fmin and fmax; a curve without limits leaves the bounds of the function as they were.
void bound_by_curve_limits(root_function_1d& f, const curve_evaluator& c)
{
    double start = 0.0, end = 0.0;
    if (c.limits(start, end)) {
        f.lower_bound = std::fmin(start, end);
        f.upper_bound = std::fmax(start, end);
    }
}

// Once a candidate is noted, the search may stop at the coarser acceptance test: close to a double
// root Newton gains little per step, and the solver refines from the candidate anyway.
int tangency_search_1d::converged(double f, double df)
{
    return has_candidate ? acceptable(f, df) : std::fabs(f) < size_tolerance();
}

int tangency_search_1d::acceptable(double f, double)
{
    return std::fabs(f) < res_linear();
}

// The first parameter near tangency is kept, so later iterations cannot move the starting point of
// the refinement.
void tangency_search_1d::record_candidate(double t)
{
    if (!has_candidate) {
        has_candidate = 1;
        candidate = t;
    }
}

// The root is where the offset curve, shifted by d, crosses the circle of radius r about p. The
// shift lets the search follow one moving point while a second point, rigidly tied to it, has to
// reach the circle.
offset_curve_circle_function::offset_curve_circle_function(const vector2& p, const vector2& d, double r, double e,
                                                           const curve_evaluator& c)
    : centre(p), shift(d), radius(r), offset(e), curve(c)
{
    bound_by_curve_limits(*this, c);
}

int offset_curve_circle_function::evaluate(double t, double& f, double& df)
{
    const frame fr = frame_at(curve, t);
    const vector2 dv = fr.point + fr.tangent.perpendicular() * offset + shift - centre;
    // The difference of squares avoids a root and stays differentiable when the point falls on the
    // centre; offset times the turned rate in df is the motion of the normal.
    f = dv.dot(dv) - radius * radius;
    df = 2.0 * dv.dot(fr.first + fr.rate.perpendicular() * offset);
    const double res = res_linear();
    const double sum = dv.length() + fr.second.length();
    // The gap shrinks as the second derivative and the distance from the centre grow. With a
    // resolution of 1e-6 and a sum of 2 it is 0.001; a sum near zero would blow up the quotient,
    // so the plain root is used there.
    const double g = sum > res ? std::sqrt(2.0 * res) / std::sqrt(sum) : std::sqrt(2.0 * res);
    // A tangent at right angles to the radius means that curve and circle touch, where df goes to
    // zero along with f.
    if (std::fabs(fr.tangent.dot(unit_or_zero(dv))) < g)
        record_candidate(t);
    return 1;
}

// The residual is the signed distance of the shifted offset point from the line, less the offset
// wanted there. It changes sign across the line, so both sides are told apart.
offset_curve_line_function::offset_curve_line_function(const vector2& l0, const vector2& u, const vector2& d,
                                                       double el, double ec, const curve_evaluator& c)
    : line_point(l0), direction(u), shift(d), line_offset(el), curve_offset(ec), curve(c)
{
    bound_by_curve_limits(*this, c);
}

int offset_curve_line_function::evaluate(double t, double& f, double& df)
{
    const engine_settings& s = active_settings();
    const frame fr = frame_at(curve, t);
    f = (fr.point + fr.tangent.perpendicular() * curve_offset + shift - line_point).cross(direction) - line_offset;
    df = (fr.first + fr.rate.perpendicular() * curve_offset).cross(direction);
    const double c1 = fr.first.cross(direction);
    const double c2 = fr.second.cross(direction);
    // In a quadratic model the distance still changes by c1 * c1 / (2 * c2) before the curve runs
    // parallel to the line. A change below the resolution, with f already that small, means
    // touching: c1 = 0.001 and c2 = 1 leave 5e-7.
    if (fr.second.length() > s.small_tolerance && std::fabs(c2) > s.res_linear && std::fabs(f) < s.res_linear &&
        std::fabs(-c1 / c2 * c1) < 2.0 * s.res_linear)
        record_candidate(t);
    return 1;
}

shifted_curve_foot_function::shifted_curve_foot_function(const vector2& p, const vector2& d, const curve_evaluator& c)
    : point(p), shift(d), curve(c)
{
    bound_by_curve_limits(*this, c);
}

// f is zero where the vector from the point to the shifted curve is at right angles to the
// tangent, the foot of a normal. This stays a simple root where curve and circle touch, which is
// why it serves as the refinement.
int shifted_curve_foot_function::evaluate(double t, double& f, double& df)
{
    const frame fr = frame_at(curve, t);
    const vector2 dv = fr.point + shift - point;
    f = dv.dot(fr.tangent);
    df = dv.dot(fr.rate) + fr.first.dot(fr.tangent);
    return 1;
}

// The tangent has unit length, so f is a length and is compared with length tolerances, here the
// stricter one meant to end the search.
int shifted_curve_foot_function::converged(double f, double)
{
    return std::fabs(f) < size_tolerance();
}

int shifted_curve_foot_function::acceptable(double f, double)
{
    return std::fabs(f) < res_linear();
}

curve_tangent_parallel_function::curve_tangent_parallel_function(const vector2& u, const curve_evaluator& c)
    : direction(u), curve(c)
{
    bound_by_curve_limits(*this, c);
}

// f is the sine of the angle between tangent and line, so a curve running against the line also
// counts as parallel. Its tolerances are therefore angular.
int curve_tangent_parallel_function::evaluate(double t, double& f, double& df)
{
    const frame fr = frame_at(curve, t);
    f = fr.tangent.cross(direction);
    df = fr.rate.cross(direction);
    return 1;
}

int curve_tangent_parallel_function::converged(double f, double)
{
    return std::fabs(f) < active_settings().small_tolerance;
}

int curve_tangent_parallel_function::acceptable(double f, double)
{
    return std::fabs(f) < active_settings().res_angular;
}

curve_line_through_point_function::curve_line_through_point_function(const vector2& q, const curve_evaluator& c,
                                                                     double ep, double ec)
    : point(q), curve(c), point_offset(ep), curve_offset(ec)
{
    bound_by_curve_limits(*this, c);
}

// Looks for the tangent line of the curve that, moved by the curve offset, passes the point at the
// point offset. The signed distance between point and tangent line must then equal the sum of the
// two offsets.
int curve_line_through_point_function::evaluate(double t, double& f, double& df)
{
    const engine_settings& s = active_settings();
    const frame fr = frame_at(curve, t);
    const vector2 to = fr.point - point;
    f = to.cross(fr.tangent) - (point_offset + curve_offset);
    df = to.cross(fr.rate) + fr.first.cross(fr.tangent);
    const double c2 = fr.second.length();
    const double g = c2 > s.small_tolerance ? std::sqrt(2.0 * s.res_linear) / std::sqrt(c2) : std::sqrt(2.0 * s.res_linear);
    const vector2 u = unit_or_zero(to);
    // rate is normal to the tangent, so df vanishes when the point lies on the curve's normal;
    // that is the double root which the foot search resolves. The latest hit replaces earlier ones
    // here, unlike in record_candidate.
    if (std::fabs(fr.tangent.cross(u)) < g || std::fabs(fr.tangent.dot(u)) < g) {
        has_candidate = 1;
        candidate = t;
    }
    return 1;
}

namespace {

// How near to parallel two tangents must be to count as tangency:
// sqrt(2 res) / sqrt(|C1''| + |C2''|), or sqrt(2 res) for flat curves.
double pair_tangency_gap(const frame& a, const frame& b)
{
    const engine_settings& s = active_settings();
    const double sum = a.second.length() + b.second.length();
    return sum > s.small_tolerance ? std::sqrt(2.0 * s.res_linear) / std::sqrt(sum) : std::sqrt(2.0 * s.res_linear);
}

// The first unknown runs on the first curve and the second on the second, so x and y take their
// bounds separately; a curve without limits leaves its pair unchanged.
void bound_2d(root_function_2d& f, const curve_evaluator& c1, const curve_evaluator& c2)
{
    double a = 0.0, b = 0.0;
    if (c1.limits(a, b)) {
        f.x_lower = std::fmin(a, b);
        f.x_upper = std::fmax(a, b);
    }
    if (c2.limits(a, b)) {
        f.y_lower = std::fmin(a, b);
        f.y_upper = std::fmax(a, b);
    }
}

}  // namespace

// The two moving points keep their separation d, so the unknowns are a parameter on each offset
// curve such that the offset points differ by exactly d.
offset_curves_meet_function::offset_curves_meet_function(const vector2& d, const curve_evaluator& c1,
                                                         const curve_evaluator& c2, double e1, double e2)
    : shift(d), first(c1), second(c2), offset1(e1), offset2(e2)
{
    bound_2d(*this, c1, c2);
}

int offset_curves_meet_function::evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1,
                                          double& df1_dt2, double& df2_dt1, double& df2_dt2)
{
    const frame a = frame_at(first, t1);
    const frame b = frame_at(second, t2);
    // One vector equation gives both residuals, x in f1 and y in f2. The columns of the matrix are
    // the velocities of the two offset points, the second negated because it is subtracted.
    const vector2 f = (a.point + a.tangent.perpendicular() * offset1) - (b.point + b.tangent.perpendicular() * offset2) -
                      shift;
    f1 = f.x;
    f2 = f.y;
    const vector2 j1 = a.first + a.rate.perpendicular() * offset1;
    const vector2 j2 = -(b.first + b.rate.perpendicular() * offset2);
    df1_dt1 = j1.x;
    df2_dt1 = j1.y;
    df1_dt2 = j2.x;
    df2_dt2 = j2.y;
    const double g = pair_tangency_gap(a, b);
    // With parallel tangents the two columns line up and the matrix turns singular, so the first
    // such pair is kept for the tangency search.
    if (!has_candidate && std::fabs(a.tangent.cross(b.tangent)) < g) {
        has_candidate = 1;
        candidate1 = t1;
        candidate2 = t2;
    }
    return 1;
}

int offset_curves_meet_function::converged(double f1, double f2)
{
    const double size = active_settings().size_tolerance;
    return has_candidate ? acceptable(f1, f2) : f1 * f1 + f2 * f2 < size * size;
}

int offset_curves_meet_function::acceptable(double f1, double f2)
{
    const double res = active_settings().res_linear;
    return f1 * f1 + f2 * f2 < res * res;
}

curves_tangent_function::curves_tangent_function(const vector2& d, const curve_evaluator& c1,
                                                 const curve_evaluator& c2)
    : shift(d), first(c1), second(c2)
{
    bound_2d(*this, c1, c2);
}

// The residuals ask for parallel tangents and for a gap along the common normal. The offsets do
// not appear because they shift points along that normal and change neither condition; the caller
// tests the offset distance afterwards.
int curves_tangent_function::evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1,
                                      double& df1_dt2, double& df2_dt1, double& df2_dt2)
{
    const frame a = frame_at(first, t1);
    const frame b = frame_at(second, t2);
    const vector2 gap = a.point - b.point - shift;
    f1 = a.tangent.cross(b.tangent);
    f2 = gap.dot(a.tangent);
    df1_dt1 = a.rate.cross(b.tangent);
    df1_dt2 = a.tangent.cross(b.rate);
    df2_dt1 = gap.dot(a.rate) + a.first.dot(a.tangent);
    df2_dt2 = -b.first.dot(a.tangent);
    return 1;
}

// f1 is a sine and f2 a length, so they need different tolerances.
int curves_tangent_function::converged(double f1, double f2)
{
    const engine_settings& s = active_settings();
    return std::fabs(f1) < s.small_tolerance && std::fabs(f2) < s.size_tolerance;
}

int curves_tangent_function::acceptable(double f1, double f2)
{
    const engine_settings& s = active_settings();
    return std::fabs(f1) < s.res_angular && std::fabs(f2) < s.res_linear;
}

common_tangent_function::common_tangent_function(const curve_evaluator& c1, const curve_evaluator& c2, double e1,
                                                 double e2)
    : first(c1), second(c2), offset1(e1), offset2(e2)
{
    bound_2d(*this, c1, c2);
}

// A line touching both offset curves needs parallel tangents and the join of the two contact
// points running along them. f1 is the distance of the second contact point from the tangent at
// the first.
int common_tangent_function::evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1,
                                      double& df1_dt2, double& df2_dt1, double& df2_dt2)
{
    const frame a = frame_at(first, t1);
    const frame b = frame_at(second, t2);
    const vector2 p1 = a.point + a.tangent.perpendicular() * offset1;
    const vector2 p2 = b.point + b.tangent.perpendicular() * offset2;
    const vector2 d1 = a.first + a.rate.perpendicular() * offset1;
    const vector2 d2 = b.first + b.rate.perpendicular() * offset2;
    f1 = (p1 - p2).cross(a.tangent);
    f2 = a.tangent.cross(b.tangent);
    df1_dt1 = (p1 - p2).cross(a.rate) + d1.cross(a.tangent);
    df1_dt2 = -d2.cross(a.tangent);
    df2_dt1 = a.rate.cross(b.tangent);
    df2_dt2 = a.tangent.cross(b.rate);
    const double g = pair_tangency_gap(a, b);
    // A join at right angles to the tangent contradicts f1 unless the contact points meet, so the
    // curves nearly touch there and the direction of the join says little. The latest such pair is
    // kept.
    if (std::fabs(a.tangent.dot(unit_or_zero(a.point - b.point))) < g) {
        has_candidate = 1;
        candidate1 = t1;
        candidate2 = t2;
    }
    return 1;
}

// The roles are the reverse of curves_tangent_function: f1 is the length here and f2 the sine.
int common_tangent_function::converged(double f1, double f2)
{
    const engine_settings& s = active_settings();
    return std::fabs(f1) < s.size_tolerance && std::fabs(f2) < s.small_tolerance;
}

int common_tangent_function::acceptable(double f1, double f2)
{
    const engine_settings& s = active_settings();
    return std::fabs(f1) < s.res_linear && std::fabs(f2) < s.res_angular;
}

// Finds where the moving point a2 must go so that it lies on the offset curve while its companion,
// at a2 + d, lies at distance r from p. The results are written after the search has succeeded.
int distance_and_curve_offset(const vector2& p, const vector2& d, double r, double e, const curve_evaluator& c,
                              double start, const vector2& a2, vector2& move, double& parameter)
{
    const double res = res_linear();
    r = std::fabs(r);
    offset_curve_circle_function main(p, d, r, e, c);
    double t = start;
    int ok = newton_1d(t, main, start);
    if (main.has_candidate) {
        // Near tangency: the foot of the normal from the circle's centre.
        shifted_curve_foot_function foot(p, d, c);
        double u = main.candidate;
        vector2 x;
        // The foot gives the touching place whether or not the circle is reached, so it is
        // accepted just when the companion point ends at radius r within the resolution. It then
        // replaces the main root, which is poorly determined there.
        if (newton_1d(u, foot, main.candidate) && offset_point(c, u, e, x) &&
            std::fabs((x + d - p).length() - r) < res) {
            t = u;
            ok = 1;
        }
    }
    if (!ok)
        return -1;
    vector2 x;
    if (!offset_point(c, t, e, x))
        return -1;
    move = x - a2;
    parameter = t;
    return 1;
}

// The same scheme as distance_and_curve_offset with a line as the second condition; the refinement
// looks for the tangent parallel to the line and then tests the signed distance el.
int curve_offset_and_line(const vector2& l0, const vector2& u, const vector2& d, double el, double ec,
                          const curve_evaluator& c, double start, const vector2& a2, vector2& move,
                          double& parameter)
{
    const double res = res_linear();
    offset_curve_line_function main(l0, u, d, el, ec, c);
    double t = start;
    int ok = newton_1d(t, main, start);
    if (main.has_candidate) {
        // Near tangency: where the curve's tangent runs with the line.
        curve_tangent_parallel_function parallel(u, c);
        double s = main.candidate;
        vector2 x;
        if (newton_1d(s, parallel, main.candidate) && offset_point(c, s, ec, x) &&
            std::fabs((x + d - l0).cross(u) - el) < res) {
            t = s;
            ok = 1;
        }
    }
    if (!ok)
        return -1;
    vector2 x;
    if (!offset_point(c, t, ec, x))
        return -1;
    move = x - a2;
    parameter = t;
    return 2;
}

// Takes the curve point nearest the target and steps along the normal by e. The offset curve is
// not searched itself: a nearest point on the curve shares its normal with the offset point.
int drag_to_curve(const vector2& a, const vector2& target, double e, const curve_evaluator& c, double start,
                  vector2& move, double& parameter)
{
    vector2 on;
    double p = start;
    int status = 0;
    if (!curve_nearest_parameter(target, start, c, on, &p, &status)) {
        double lo = 0.0, hi = 0.0;
        if (!c.limits(lo, hi))
            return -1;
        if (lo > hi) {
            const double k = lo;
            lo = hi;
            hi = k;
        }
        // When the search stopped at an end of the range, the end itself is the nearest place,
        // taken slightly inside by 1e-5 of the range: limits 0 and 2 give 0.00002 or 1.99998.
        // Other failures have no answer.
        if (status == NEWTON_LOWER_BOUND_AGAIN)
            p = lo + 1e-5 * (hi - lo);
        else if (status == NEWTON_UPPER_BOUND_AGAIN)
            p = hi - 1e-5 * (hi - lo);
        else
            return -1;
    }
    vector2 y, d1, d2;
    c.evaluate(p, y, d1, d2);
    const vector2 n = d1.length() > active_settings().small_tolerance ? (d1 / d1.length()).perpendicular()
                                                                      : d1.perpendicular();
    move = y + n * e - a;
    parameter = p;
    return 2;
}

// The transform and the dimension's help parameter are written after the solver has succeeded, so
// a -1 from here leaves both as they were.
int place_by_distance_and_curve_offset(const placement_constraint& point, const placement_constraint& curve,
                                       transform2& t)
{
    const node_geometry_values cv(curve.solved);
    const curve_of c(cv);
    if (!c.get())
        return -1;
    double start = 0.0;
    if (!start_parameter(curve, cv, start))
        return -1;
    const vector2 a1 = position_of(*point.moving);
    const vector2 a2 = position_of(*curve.moving);
    vector2 move;
    double p = 0.0;
    const int n = distance_and_curve_offset(position_of(*point.solved), a1 - a2, point.value,
                                            offset_by_side(curve.value, curve.side()), *c.get(), start, a2, move, p);
    if (n < 0)
        return -1;
    t.translate(move);
    if (curve.dimension)
        curve.dimension->set_help_parameter(curve.solved, p);
    return n;
}

// Both values go through offset_by_side, since line and curve alike have two sides; the shift a1 -
// a2 ties the point on the line to the one on the curve.
int place_by_curve_offset_and_line(const placement_constraint& line, const placement_constraint& curve,
                                   transform2& t)
{
    const node_geometry_values cv(curve.solved);
    const curve_of c(cv);
    if (!c.get())
        return -1;
    double start = 0.0;
    if (!start_parameter(curve, cv, start))
        return -1;
    const vector2 a1 = position_of(*line.moving);
    const vector2 a2 = position_of(*curve.moving);
    vector2 move;
    double p = 0.0;
    const int n = curve_offset_and_line(position_of(*line.solved), direction_of(*line.solved), a1 - a2,
                                        offset_by_side(line.value, line.side()),
                                        offset_by_side(curve.value, curve.side()), *c.get(), start, a2, move, p);
    if (n < 0)
        return -1;
    t.translate(move);
    if (curve.dimension)
        curve.dimension->set_help_parameter(curve.solved, p);
    return n;
}

int drag_distance_to_curve(const placement_constraint& r, const placement_constraint& drag, transform2& t)
{
    const node_geometry_values cv(r.solved);
    const curve_of c(cv);
    if (!c.get())
        return -1;
    double start = 0.0;
    start_parameter(r, cv, start);
    const vector2 a = position_of(*r.moving);
    // The drag may hold another point than the constrained one, so the target is moved by the same
    // separation. If the dragged point sits 2 to the right of a and is pulled to x = 10, a is sent
    // towards x = 8.
    const vector2 target = position_of(*drag.solved) + a - position_of(*drag.moving);
    vector2 move;
    double p = 0.0;
    const int n = drag_to_curve(a, target, r.signed_value(), *c.get(), start, move, p);
    if (n > 0)
        t.translate(move);
    return n;
}

// Two records on one solved curve answer -1 when both attach at the same curve point within the
// resolution; distinct points or different curves answer 0.
int configuration_of_two_curves(const placement_constraint& r1, const placement_constraint& r2)
{
    if (r1.solved != r2.solved)
        return 0;
    const node_geometry_values cv(r1.solved);
    double p1 = 0.0, p2 = 0.0;
    const dimension_end_data e1 = end_data_of(r1.dimension, r1.solved, r1.moving);
    const dimension_end_data e2 = end_data_of(r2.dimension, r2.solved, r2.moving);
    const node_geometry_values m1(r1.moving);
    const node_geometry_values m2(r2.moving);
    if (!curve_parameter_towards(p1, cv, m1, &e1) || !curve_parameter_towards(p2, cv, m2, &e2))
        return -1;
    if ((point_at_parameter(cv, p1) - point_at_parameter(cv, p2)).length() < res_linear())
        return -1;
    return 0;
}

int configuration_of_line_point_curve(const placement_constraint&, const placement_constraint& curve)
{
    const node_geometry_values cv(curve.solved);
    const curve_of c(cv);
    if (!c.get())
        return -1;
    double p = 0.0;
    const dimension_end_data end = end_data_of(curve.dimension, curve.solved, curve.moving);
    curve_parameter_towards(p, cv, geometry_values(seen_of(*curve.moving)), &end);
    vector2 y, d1, d2;
    c.get()->evaluate(p, y, d1, d2);
    // 1 means that the line runs with the curve at the attachment, 2 against it;
    // place_line_by_point_and_curve reads this as forward or not.
    return d1.dot(direction_of(*curve.moving)) >= 0.0 ? 1 : 2;
}

int place_line_by_point_and_curve(const placement_constraint& point, const placement_constraint& curve,
                                  int configuration, transform2& t)
{
    const engine_settings& s = active_settings();
    const node_geometry_values cv(curve.solved);
    const curve_of c(cv);
    if (!c.get())
        return -1;
    // A negative value is made positive with the side swapped (3 - 1 = 2), then side 1 negates:
    // value 3 on side 1 and value -3 on side 2 both give -3.
    double ep = point.value;
    int wp = point.side();
    if (point.value < 0.0) {
        ep = -point.value;
        wp = 3 - wp;
    }
    if (wp == 1)
        ep = -ep;
    double ec = curve.side() == 1 ? -curve.value : curve.value;
    if (!are_parallel(*point.moving, *curve.moving, s.res_linear, s.res_angular))
        return -1;
    const vector2 m1 = position_of(*point.moving);
    const vector2 q1 = direction_of(*point.moving);
    // The two records may hold different parallel lines. The curve offset is carried over to the
    // point record's line, with its sign turned for an opposite direction and the separation of
    // the lines added, so that one line can be solved for.
    if (!geometries_identical(*point.moving, *curve.moving, s.res_linear, s.res_angular)) {
        if (q1.dot(direction_of(*curve.moving)) < 0.0)
            ec = -ec;
        ec += (position_of(*curve.moving) - m1).cross(q1);
    }
    const int forward = configuration < 2;
    // The search measures along the curve's own tangent, so both offsets change sign when the line
    // runs against it.
    if (!forward) {
        ep = -ep;
        ec = -ec;
    }
    double start = 0.0;
    start_parameter(curve, cv, start);
    const vector2 q = position_of(*point.solved);
    curve_line_through_point_function main(q, *c.get(), ep, ec);
    double u = start;
    int ok = newton_1d(u, main, start);
    if (main.has_candidate) {
        shifted_curve_foot_function foot(q, vector2(0.0, 0.0), *c.get());
        double v = main.candidate;
        if (newton_1d(v, foot, main.candidate)) {
            const frame fr = frame_at(*c.get(), v);
            if (std::fabs((fr.point - q).cross(fr.tangent) - ep - ec) < s.res_linear) {
                u = v;
                ok = 1;
            }
        }
    }
    if (!ok)
        return -1;
    const frame fr = frame_at(*c.get(), u);
    const vector2 e = forward ? fr.tangent : -fr.tangent;
    // The line turns about its own point m1, which stays put, so the following translation can
    // still be computed from m1. It brings the line to offset ec from the contact point.
    t.rotate_about(m1, e.cross(q1), e.dot(q1));
    t.translate(fr.tangent.perpendicular() * ((fr.point - m1).cross(fr.tangent) - ec));
    if (curve.dimension)
        curve.dimension->set_help_parameter(curve.solved, u);
    return 1;
}

// Translates a piece whose two points must sit at given offsets from two curves. A solution is a
// parameter on each curve; the first one alone fixes the move, since the search has matched the
// separation of the points.
int place_by_two_curve_offsets(const placement_constraint& r1, const placement_constraint& r2, transform2& t)
{
    const double res = active_settings().res_linear;
    const node_geometry_values g1(r1.solved);
    const node_geometry_values g2(r2.solved);
    const curve_of c1(g1);
    const curve_of c2(g2);
    if (!c1.get() || !c2.get())
        return -1;
    const double e1 = r1.side() > 1 ? -r1.value : r1.value;
    const double e2 = r2.side() > 1 ? -r2.value : r2.value;
    double s1 = 0.0, s2 = 0.0;
    start_parameter(r1, g1, s1);
    start_parameter(r2, g2, s2);
    const vector2 a1 = position_of(*r1.moving);
    const vector2 d = a1 - position_of(*r2.moving);
    offset_curves_meet_function main(d, *c1.get(), *c2.get(), e1, e2);
    double t1 = s1, t2 = s2;
    int ok = newton_2d(t1, t2, main, s1, s2);
    if (main.has_candidate) {
        curves_tangent_function tangent(d, *c1.get(), *c2.get());
        double u1 = main.candidate1, u2 = main.candidate2;
        vector2 x1, x2;
        // Parallel tangents and a common normal do not ensure the right gap, so the offset points
        // must also differ by d within the resolution before the candidate replaces the main
        // result.
        if (newton_2d(u1, u2, tangent, main.candidate1, main.candidate2) && offset_point(*c1.get(), u1, e1, x1) &&
            offset_point(*c2.get(), u2, e2, x2) && (x1 - x2 - d).length() < res) {
            t1 = u1;
            t2 = u2;
            ok = 1;
        }
    }
    vector2 x;
    if (!ok || !offset_point(*c1.get(), t1, e1, x))
        return -1;
    t.translate(x - a1);
    if (r1.dimension)
        r1.dimension->set_help_parameter(r1.solved, t1);
    if (r2.dimension)
        r2.dimension->set_help_parameter(r2.solved, t2);
    return 2;
}

int place_line_by_two_curves(const placement_constraint& r1, const placement_constraint& r2, transform2& t)
{
    const engine_settings& s = active_settings();
    const node_geometry_values g1(r1.solved);
    const node_geometry_values g2(r2.solved);
    const curve_of c1(g1);
    const curve_of c2(g2);
    if (!c1.get() || !c2.get())
        return -1;
    if (!are_parallel(*r1.moving, *r2.moving, s.res_linear, s.res_angular))
        return -1;
    double e1 = r1.side() > 1 ? -r1.value : r1.value;
    double e2 = r2.side() > 1 ? -r2.value : r2.value;
    const vector2 m1 = position_of(*r1.moving);
    const vector2 q1 = direction_of(*r1.moving);
    // The second offset is restated for the first record's line, so that both offsets describe the
    // same line and one common tangent serves both.
    if (!geometries_identical(*r1.moving, *r2.moving, s.res_linear, s.res_angular)) {
        if (q1.dot(direction_of(*r2.moving)) < 0.0)
            e2 = -e2;
        e2 -= (position_of(*r2.moving) - m1).cross(q1);
    }
    double s1 = 0.0, s2 = 0.0;
    start_parameter(r1, g1, s1);
    start_parameter(r2, g2, s2);
    // Offsets are laid off along the curve's own normal, which points the other way when the curve
    // runs against the line. The direction at the start parameter decides this before the search
    // begins.
    if (q1.dot(frame_at(*c1.get(), s1).first) < 0.0)
        e1 = -e1;
    if (q1.dot(frame_at(*c2.get(), s2).first) < 0.0)
        e2 = -e2;
    common_tangent_function main(*c1.get(), *c2.get(), e1, e2);
    double t1 = s1, t2 = s2;
    int ok = newton_2d(t1, t2, main, s1, s2);
    if (main.has_candidate) {
        curves_tangent_function tangent(vector2(0.0, 0.0), *c1.get(), *c2.get());
        double u1 = main.candidate1, u2 = main.candidate2;
        vector2 x1, x2;
        if (newton_2d(u1, u2, tangent, main.candidate1, main.candidate2) && offset_point(*c1.get(), u1, e1, x1) &&
            offset_point(*c2.get(), u2, e2, x2) &&
            std::fabs((x1 - x2).cross(frame_at(*c2.get(), u2).tangent)) < s.res_linear) {
            t1 = u1;
            t2 = u2;
            ok = 1;
        }
    }
    vector2 p2;
    if (!ok || !offset_point(*c2.get(), t2, e2, p2))
        return -1;
    // A tangent has two directions; the one closer to the line's present direction is taken, so
    // the line is turned by no more than a right angle.
    vector2 dir = frame_at(*c2.get(), t2).tangent;
    if (dir.dot(q1) < 0.0)
        dir = -dir;
    t.rotate_about(m1, dir.cross(q1), dir.dot(q1));
    // After the turn about m1 the line is shifted sideways until it passes through the contact
    // point p2; sliding along itself would change nothing.
    t.translate(dir.perpendicular() * (p2 - m1).cross(dir));
    if (r1.dimension)
        r1.dimension->set_help_parameter(r1.solved, t1);
    if (r2.dimension)
        r2.dimension->set_help_parameter(r2.solved, t2);
    return 1;
}

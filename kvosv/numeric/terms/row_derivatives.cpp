/*
 * Computes the residuals of single constraint equations with their first derivatives, and adds
 * those derivatives to a Jacobian. The plain rows differentiate by positions, directions and
 * radii; freedom_partials then turns such a gradient into at most five solver freedoms per
 * geometry, write_partials packs them, and scatter_row adds them to the columns of free variables.
 * Rows on ellipses and parametric curves fill the curve's freedoms directly from
 * curve_end_rates_at and also give a derivative by the curve parameter, the kind of value
 * add_parameter_column takes. set_chain carries a member's partials on to the rigid set that holds
 * it. These routes must agree on the order, sign and scale of the freedoms, above all that the
 * turn of a curve or set counts clockwise.
 */
#include "numeric/terms/row_derivatives.h"

#include "geometry/ellipse.h"
#include "geometry/parametric_curve.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/engine_settings.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2.0 * pi;

// Read from the active settings at each call, so a changed setting reaches the rows without
// further steps.
double small_tolerance() { return active_settings().small_tolerance; }

// The quarter turn counter-clockwise.
vector2 turn(const vector2& v) { return {-v.y, v.x}; }
// perp(v) = (v.y, -v.x): the gradient of cross(w, v) by w.
vector2 perp(const vector2& v) { return v.perpendicular(); }

// The gradient of unit(w) . a by w: (a - (u . a) u) / |w|; 0 for a short w.
vector2 unit_dot_gradient(const vector2& w, const vector2& a)
{
    const double l = w.length();
    if (l <= small_tolerance())
        return {};
    const vector2 u = w / l;
    return (a - u * u.dot(a)) / l;
}

// The gradient of atan2(cross(a, b), a . b) by b: turn(b) / |b|^2.
vector2 angle_gradient(const vector2& b)
{
    const double l2 = b.dot(b);
    // The guard looks at the squared length, since that is the divisor; below it the direction has
    // no usable angle and the gradient is dropped.
    if (l2 <= small_tolerance())
        return {};
    return turn(b) / l2;
}

double signed_angle(const vector2& a, const vector2& b) { return std::atan2(a.cross(b), a.dot(b)); }

}  // namespace

void geometry_gradient::scale(double f)
{
    position *= f;
    direction *= f;
    radius *= f;
    minor *= f;
}

// Residual and gradient take the same factor, so the Jacobian stays the derivative of the scaled
// residual. Scaling one without the other would mislead the solve step.
void row_value::scale(double f)
{
    value *= f;
    for (geometry_gradient& g : gradient)
        g.scale(f);
}

// The counter-clockwise angle from a to b in [0, 2 pi). atan2 answers within half a turn either
// way, so a negative angle gets one full turn added: -10 degrees becomes 350.
double positive_angle(const vector2& a, const vector2& b)
{
    double e = signed_angle(a, b);
    if (e < 0.0)
        e += two_pi;
    // A tiny negative angle such as -1e-20 plus two_pi rounds to two_pi itself; this brings it
    // back to 0 and keeps the range half open.
    if (e >= two_pi)
        e -= two_pi;
    return e;
}

// Shifts by one full turn at most, so the result lies within half a turn only for input within one
// and a half turns of zero. A difference of 340 degrees becomes -20.
double bring_angle(double e)
{
    if (e > pi)
        e -= two_pi;
    else if (e < -pi)
        e += two_pi;
    return e;
}

// A vector too short to normalise comes back unchanged, which avoids dividing by zero; callers
// then hold a near-zero vector and not a unit one.
vector2 unit_or_self(const vector2& v)
{
    const double l = v.length();
    return l > small_tolerance() ? v / l : v;
}

// Even codes, 0 included, ask for opposite directions (pi), odd ones for equal directions (0).
double parallel_target(int code) { return code % 2 == 0 ? pi : 0.0; }

// The bare distance: a target is not subtracted here. For coincident points the gradient is the
// short difference itself, hence close to zero, so the row gives the solver no direction to
// separate them.
row_value point_distance_row(const plain_geometry& a, const plain_geometry& b)
{
    row_value r;
    const vector2 w = a.position - b.position;
    r.value = w.length();
    const vector2 u = r.value > small_tolerance() ? w / r.value : w;
    r.gradient[0].position = u;
    r.gradient[1].position = -u;
    return r;
}

row_value position_difference_row(const plain_geometry& a, const plain_geometry& b, int i)
{
    row_value r;
    const vector2 w = a.position - b.position;
    r.value = i == 0 ? w.x : w.y;
    const vector2 e = i == 0 ? vector2{1.0, 0.0} : vector2{0.0, 1.0};
    r.gradient[0].position = e;
    r.gradient[1].position = -e;
    return r;
}

row_value radius_difference_row(const plain_geometry& a, const plain_geometry& b, int minor)
{
    row_value r;
    if (minor) {
        r.value = a.minor_radius - b.minor_radius;
        r.gradient[0].minor = 1.0;
        r.gradient[1].minor = -1.0;
    } else {
        r.value = a.radius - b.radius;
        r.gradient[0].radius = 1.0;
        r.gradient[1].radius = -1.0;
    }
    return r;
}

// The value is a signed distance as long as the line direction has length 1. With d = (1, 0), u =
// 1 and the point 3 above the line, w = (0, 3) and the cross product is 0 * 0 - 3 * 1 = -3: the
// left side of the line counts negative until u turns the sign.
row_value point_line_row(const plain_geometry& point, const plain_geometry& line, double u)
{
    row_value r;
    const vector2 w = point.position - line.position;
    const vector2& d = line.direction;
    r.value = u * w.cross(d);
    r.gradient[0].position = perp(d) * u;
    r.gradient[1].position = perp(d) * -u;
    r.gradient[1].direction = turn(w) * u;
    return r;
}

// Measures b's position from line a. The direction of b does not enter the value, so its gradient
// stays zero; keeping the lines parallel is the work of another row.
row_value line_line_distance_row(const plain_geometry& a, const plain_geometry& b, double u)
{
    row_value r;
    const vector2 w = b.position - a.position;
    r.value = u * w.cross(a.direction);
    r.gradient[0].position = perp(a.direction) * -u;
    r.gradient[0].direction = turn(w) * u;
    r.gradient[1].position = perp(a.direction) * u;
    return r;
}

row_value angle_row(const plain_geometry& a, const plain_geometry& b, double target, double k)
{
    row_value r;
    // Wrapping after the subtraction keeps the residual on the short way round. With a at 0, b at
    // -10 degrees and target 0, the positive angle is 350 and the residual becomes -10, not nearly
    // a full turn.
    r.value = bring_angle(positive_angle(a.direction, b.direction) - target);
    // Turning a forward shrinks the angle and turning b forward grows it, hence the opposite
    // signs. The wrapping adds constants and leaves the gradients alone.
    r.gradient[0].direction = -angle_gradient(a.direction);
    r.gradient[1].direction = angle_gradient(b.direction);
    r.scale(k);
    return r;
}

// Squared distance, so neither value nor gradient needs a division and both run smoothly to zero
// when the points meet.
row_value drag_row(const plain_geometry& a, const plain_geometry& b)
{
    row_value r;
    const vector2 w = a.position - b.position;
    r.value = w.dot(w);
    r.gradient[0].position = w * 2.0;
    r.gradient[1].position = w * -2.0;
    return r;
}

// The distance of the two points along the line, with the target already taken off, unlike the
// point distance and line distance rows. The line's position cancels out, so its direction is the
// one part of it with a gradient.
row_value collinear_distance_row(const plain_geometry& p1, const plain_geometry& p2, const plain_geometry& line,
                                 double u, double target)
{
    row_value r;
    const vector2 w = p1.position - p2.position;
    r.value = u * w.dot(line.direction) - target;
    r.gradient[0].position = line.direction * u;
    r.gradient[1].position = line.direction * -u;
    r.gradient[2].direction = w * u;
    return r;
}

// Tangency at the shared point a, tested through the radius from a circle's centre to a. The
// gradient slots follow the arguments: 0 for a, 1 for b, 2 for c, whichever of b and c is the
// line. Pairs other than line with circle or circle with circle give a zero row.
row_value tangent_at_point_row(const plain_geometry& a, const plain_geometry& b, const plain_geometry& c, double k)
{
    row_value r;
    const bool b_line = b.type == ZEM_LINE, c_line = c.type == ZEM_LINE;
    const bool b_circle = is_circle_type(b.type) != 0, c_circle = is_circle_type(c.type) != 0;
    if ((b_line && c_circle) || (b_circle && c_line)) {
        const int line = b_line ? 1 : 2, circle = b_line ? 2 : 1;
        const plain_geometry& l = b_line ? b : c;
        const plain_geometry& o = b_line ? c : b;
        const vector2 w = a.position - o.position;
        // Zero when the radius to the point stands square on the line, which is the tangent
        // condition.
        r.value = unit_or_self(w).dot(l.direction);
        const vector2 g = unit_dot_gradient(w, l.direction);
        r.gradient[0].position = g;
        r.gradient[circle].position = -g;
        r.gradient[line].direction = w.length() > small_tolerance() ? unit_or_self(w) : vector2{};
    } else if (b_circle && c_circle) {
        const vector2 wb = a.position - b.position, wc = a.position - c.position;
        const vector2 ub = unit_or_self(wb), uc = unit_or_self(wc);
        // The sine of the angle between the two radii: zero when both centres and the point lie on
        // one line, whether the circles touch from inside or from outside.
        r.value = ub.cross(uc);
        // cross(ub, uc) = ub . perp(uc) = -(uc . perp(ub)).
        const vector2 gb = unit_dot_gradient(wb, perp(uc));
        const vector2 gc = unit_dot_gradient(wc, perp(ub)) * -1.0;
        r.gradient[0].position = gb + gc;
        r.gradient[1].position = -gb;
        r.gradient[2].position = -gc;
    } else {
        return r;
    }
    r.scale(k);
    return r;
}

// Picks the formula of symmetry_row for one row. State 1 keeps the position rows, state 2 the
// angular ones, and another state gives both in turn: dispatch kind 3 then yields cases 0, 1 and 4
// for rows 0, 1 and 2. An unknown kind gives -1, for which symmetry_row returns a zero row.
int symmetry_row_case(int dispatch_kind, int part_state, int row)
{
    switch (dispatch_kind) {
    case 1:
        if (part_state == 1)
            return 3;
        if (part_state == 2)
            return 2;
        return row == 0 ? 2 : 3;
    case 3:
        if (part_state == 2)
            return 4;
        if (part_state == 1)
            return row == 0 ? 0 : 1;
        return row < 2 ? row : 4;
    case 0:
        if (part_state == 1)
            return 0;
        if (part_state == 2)
            return 1;
        return row == 0 ? 0 : 1;
    default:
        return -1;
    }
}

// These are the cases that symmetry_row multiplies by k; the two lists have to change together.
int symmetry_case_is_angular(int symmetry_case)
{
    return symmetry_case == 1 || symmetry_case == 2 || symmetry_case == 4 ? 1 : 0;
}

// Gradient slots 0 and 1 belong to the mirrored members, slot 2 to the axis. The point f matters
// in case 3 alone and is held fixed here; symmetry_row_about adds the part that comes from f
// moving with the axis.
row_value symmetry_row(int symmetry_case, const plain_geometry& m1, const plain_geometry& m2,
                       const plain_geometry& axis, const vector2& f, int side_code, double k)
{
    row_value r;
    const vector2& d = axis.direction;
    switch (symmetry_case) {
    case 0: {
        // Twice the offset of the midpoint from the axis. For an axis through the origin along (1,
        // 0), members (1, 2) and (1, -1) give w = (2, 1) and the value -1, while the midpoint lies
        // at height 0.5.
        const vector2 w = m1.position + m2.position - axis.position * 2.0;
        r.value = w.cross(d);
        r.gradient[0].position = perp(d);
        r.gradient[1].position = perp(d);
        r.gradient[2].position = perp(d) * -2.0;
        r.gradient[2].direction = turn(w);
        return r;
    }
    case 1: {
        const vector2 w = m1.position - m2.position;
        // Zero when the line joining the members is square to the axis. Members that nearly
        // coincide leave no join to measure, and the gradient drops to zero.
        r.value = unit_or_self(w).dot(d);
        const vector2 g = unit_dot_gradient(w, d);
        r.gradient[0].position = g;
        r.gradient[1].position = -g;
        r.gradient[2].direction = w.length() > small_tolerance() ? unit_or_self(w) : vector2{};
        r.scale(k);
        return r;
    }
    case 2:
    case 4: {
        // Mirrored directions make opposite angles with the axis, so +30 and -30 degrees sum to 0.
        double e = signed_angle(d, m1.direction) + signed_angle(d, m2.direction);
        // Side code 2 expects one member reversed: 30 and 150 degrees sum to 180, and taking off
        // half a turn towards zero leaves 0. A sum of exactly 0 is not shifted.
        if (side_code == 2)
            e -= (e > 0.0 ? 1.0 : e < 0.0 ? -1.0 : 0.0) * pi;
        // The sum can reach a full turn either way, which one shift brings back. Case 4 keeps the
        // unwrapped sum.
        if (symmetry_case == 2)
            e = bring_angle(e);
        r.value = e;
        r.gradient[0].direction = angle_gradient(m1.direction);
        r.gradient[1].direction = angle_gradient(m2.direction);
        // Turning the axis forward reduces both angles at once, hence the factor of -2.
        r.gradient[2].direction = -(angle_gradient(d) * 2.0);
        r.scale(k);
        return r;
    }
    case 3: {
        const double w = side_code == 2 ? -1.0 : 1.0;
        const vector2 f1 = f - m1.position, f2 = f - m2.position;
        // Compares the signed offsets of f from the two member lines. Symmetry needs them to
        // cancel, or to be equal under side code 2, where w flips the second term.
        r.value = f1.cross(m1.direction) + w * f2.cross(m2.direction);
        r.gradient[0].position = -perp(m1.direction);
        r.gradient[0].direction = turn(f1);
        r.gradient[1].position = perp(m2.direction) * -w;
        r.gradient[1].direction = turn(f2) * w;
        return r;
    }
    default:
        return r;
    }
}

row_value symmetry_row_about(int symmetry_case, const plain_geometry& m1, const plain_geometry& m2,
                             const plain_geometry& axis, const vector2& centre, int side_code, double k)
{
    const vector2& a = axis.position;
    const vector2& d = axis.direction;
    // With a unit axis direction, a + d * along is the foot of centre on the axis, and that foot
    // serves as f.
    const vector2 from = centre - a;
    const double along = from.dot(d);
    row_value r = symmetry_row(symmetry_case, m1, m2, axis, a + d * along, side_code, k);
    if (symmetry_case == 3) {
        // f = a + d (c - a).d follows the axis: the chain rule through f.
        const double w = side_code == 2 ? -1.0 : 1.0;
        // The derivative of the case 3 residual by f. Moving the axis position carries f along
        // except for the part in the axis direction, which the projection cancels; turning the
        // axis moves f through both factors of d * along, giving the two terms below.
        const vector2 by_f = perp(m1.direction) + perp(m2.direction) * w;
        const double normal = d.dot(by_f);
        r.gradient[2].position = r.gradient[2].position + by_f - d * normal;
        r.gradient[2].direction = r.gradient[2].direction + by_f * along + from * normal;
    }
    return r;
}

void freedom_partials(const freedom_frame& f, const geometry_gradient& g, double out[5])
{
    for (int i = 0; i < 5; ++i)
        out[i] = 0.0;
    const plain_geometry& v = f.geometry;
    // Rotation freedoms are lengths: a step of 1 at scale 10 turns the geometry by 0.1 radian. A
    // zero scale counts as 1 so the division holds.
    const double s = f.scale != 0.0 ? f.scale : 1.0;
    // The change of the residual under a counter-clockwise turn about the centre.
    const double turned = g.position.dot(turn(v.position - f.centre)) + g.direction.dot(turn(v.direction));
    switch (v.type) {
    case ZEM_POINT:
    case circle_variant_type:
        out[0] = g.position.x;
        out[1] = g.position.y;
        break;
    case ZEM_CIRCLE:
        out[0] = g.position.x;
        out[1] = g.position.y;
        out[2] = g.radius;
        break;
    case ZEM_LINE:
        // A line's first freedom shifts it along its left normal, with the sign flipped for a
        // reversed line. Its second is a counter-clockwise turn, opposite in sense to the turn of
        // ellipses, curves and sets below.
        out[0] = g.position.dot(turn(v.direction)) * (f.reversed ? -1.0 : 1.0);
        out[1] = turned / s;
        break;
    // An ellipse adds its two radii in slots 3 and 4 and shares position and turn with the cases
    // it falls into.
    case ZEM_ELLIPSE:
        out[3] = g.radius;
        out[4] = g.minor;
        [[fallthrough]];
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        out[0] = g.position.x;
        out[1] = g.position.y;
        out[2] = -turned / s;
        break;
    case variable_type:
        // A plain variable has one freedom, whose derivative travels in the radius field of the
        // gradient.
        out[0] = g.radius;
        break;
    default:
        break;
    }
}

void write_partials(geometry_variables& v, const freedom_frame& f, const geometry_gradient& g)
{
    v.reset();
    freedom_partials(f, g, v.partials);
    // Set when nothing but the position gradient is in use; set_chain then treats a curve like a
    // point. Exact comparison with 0.0 works for fields no row has written, as long as they start
    // at zero.
    v.centre_only = g.direction.x == 0.0 && g.direction.y == 0.0 && g.radius == 0.0 && g.minor == 0.0 ? 1 : 0;
}

// Rewrites a member's partials m as partials by the set's x, y and clockwise turn. Kinds not named
// here leave zeros.
void set_chain(int kind, const vector2& position, const vector2& direction, const vector2& member_centre,
               double scale, int centre_only, const double m[5], const vector2& set_centre, double set_scale,
               double out[3])
{
    out[0] = out[1] = out[2] = 0.0;
    const double ss = set_scale != 0.0 ? set_scale : 1.0;
    const bool curve = kind == ZEM_ELLIPSE || kind == ZEM_PARAMETRIC;
    if (kind == ZEM_POINT || is_circle_type(kind) || (curve && centre_only)) {
        out[0] = m[0];
        out[1] = m[1];
        out[2] = vector2{m[0], m[1]}.dot(perp(position - set_centre));
    } else if (kind == ZEM_LINE) {
        // A line knows just its shift along the normal, so x and y take the components of that
        // normal. In the turn, the first term is how far the line's centre moves along the normal
        // as the set turns; the second removes the line's own scale and flips its
        // counter-clockwise sense.
        out[0] = -direction.y * m[0];
        out[1] = direction.x * m[0];
        out[2] = (set_centre - member_centre).dot(direction) * m[0] - scale * m[1];
    } else if (curve) {
        out[0] = m[0];
        out[1] = m[1];
        out[2] = scale * m[2];
    }
    // Puts the turn in the set's own length units, as freedom_partials does for a single geometry.
    out[2] /= ss;
}

void scatter_row(num_matrix& jacobian, num_vector& steps, int row, numeric_geometry_entry& entry,
                 const geometry_variables& v, int kind, double second_tolerance)
{
    // The partials hold five values, so an entry with more freedoms is cut off there.
    const int n = entry.freedom_count() < 5 ? entry.freedom_count() : 5;
    const int turn_freedom = numeric_subsystem::rotation_freedom(kind);
    for (int i = 0; i < n; ++i) {
        if (entry.freedom_state(i) != freedom_free)
            continue;
        const int column = entry.variable_slot(i);
        if (column < 0)
            continue;
        double value = v.partials[i];
        // Some entries count their turn in the other sense than the partials do.
        if (i == turn_freedom && entry.opposite_rotation)
            value = -value;
        // Added, not assigned: two ends of a row may share a variable, and their contributions
        // have to sum.
        jacobian.at(row, column) += value;
        // A column's step limit is only ever lowered, so the strictest row wins. Rows that barely
        // depend on the variable are left out, or they would slow it without need.
        if (std::fabs(value) > second_tolerance && v.step_scales[i] < steps.at(column))
            steps.at(column) = v.step_scales[i];
    }
}

// A driving variable takes the place of the target and is subtracted from the measured value, so
// its derivative is -1. A negative index means the variable has no column.
void add_driving_column(num_matrix& jacobian, int row, int variable)
{
    if (variable >= 0)
        jacobian.at(row, variable) -= 1.0;
}

void add_parameter_column(num_matrix& jacobian, num_vector& steps, int row, int variable, int fixed,
                          double derivative, double step_scale)
{
    if (fixed || variable < 0)
        return;
    jacobian.at(row, variable) += derivative;
    // Unlike scatter_row, this lowers the limit whatever the size of the derivative.
    if (step_scale < steps.at(variable))
        steps.at(variable) = step_scale;
}

namespace {

vector2 perp_of(const vector2& v) { return {v.y, -v.x}; }
double cross_of(const vector2& a, const vector2& b) { return a.x * b.y - a.y * b.x; }

// A curve end at t: point c, tangent T and their derivatives by the five
// freedoms (index 5: the parameter); the radius rates of an ellipse only.
struct curve_end_rates {
    vector2 point;
    vector2 tangent;
    vector2 unit;
    // Slots 0 to 4 follow the order of freedom_partials: x, y, clockwise turn, major and minor
    // radius.
    vector2 dpoint[6];
    vector2 dunit[6];
    // 0.5 |T| / |C|, each length 1 below the small tolerance.
    double parameter_step_scale = 100.0;
};

curve_end_rates curve_end_rates_at(const freedom_frame& f, double t, const curve_evaluator* curve)
{
    curve_end_rates r;
    const ellipse_values e = f.geometry.as_ellipse();
    // On an ellipse written with cosine and sine of t, the second derivative points from the curve
    // point back to the centre. With an evaluator, the variable is handed over to be filled
    // instead.
    vector2 second = e.centre - ellipse_point_at(e, t);
    if (curve) {
        curve->evaluate(t, r.point, r.tangent, second);
    } else {
        r.point = ellipse_point_at(e, t);
        r.tangent = ellipse_tangent_at(e, t);
    }
    const double s = f.scale != 0.0 ? f.scale : 1.0;
    const vector2 w = r.point - f.centre;
    // Shifting a curve does not turn its tangent, so slots 0 and 1 are not set below; the code
    // relies on vector2 starting at zero.
    vector2 dtangent[6];
    r.dpoint[0] = {1.0, 0.0};
    r.dpoint[1] = {0.0, 1.0};
    r.dpoint[2] = vector2{w.y, -w.x} * (1.0 / s);
    dtangent[2] = vector2{r.tangent.y, -r.tangent.x} * (1.0 / s);
    if (f.geometry.type == ZEM_ELLIPSE) {
        // An ellipse point is linear in both radii, so its rate by one radius is the point of an
        // ellipse centred at the origin with that radius 1 and the other 0.
        const ellipse_values major_part{{}, e.direction, 1.0, 0.0}, minor_part{{}, e.direction, 0.0, 1.0};
        r.dpoint[3] = ellipse_point_at(major_part, t);
        dtangent[3] = ellipse_tangent_at(major_part, t);
        r.dpoint[4] = ellipse_point_at(minor_part, t);
        dtangent[4] = ellipse_tangent_at(minor_part, t);
    }
    r.dpoint[5] = r.tangent;
    dtangent[5] = second;
    const double small = active_settings().small_tolerance;
    const double tl = r.tangent.length(), sl = second.length();
    // Limits the parameter step where the curve bends sharply: |T| = 4 and |C| = 2 give 1, while a
    // nearly straight stretch gives 0.5 |T|.
    r.parameter_step_scale = 0.5 * (tl < small ? 1.0 : tl) / (sl < small ? 1.0 : sl);
    double n = r.tangent.length();
    if (n <= active_settings().small_tolerance)
        n = 1.0;
    r.unit = r.tangent * (1.0 / n);
    for (int i = 0; i < 6; ++i)
        r.dunit[i] = (dtangent[i] - r.unit * r.unit.dot(dtangent[i])) * (1.0 / n);
    return r;
}

bool is_curve_end(int type, const curve_evaluator* curve)
{
    return type == ZEM_ELLIPSE || (type == ZEM_PARAMETRIC && curve);
}

}  // namespace

// A signed distance from a curve at a given parameter, taken before a target is subtracted. The
// sign comes from u against a point or a second curve, and from v against a line. Circles count as
// their centre. A pair without a curve end returns the default result.
curve_measure_value curve_measure_row(const freedom_frame& a, double t1, const freedom_frame& b, double t2, double u,
                                      double v, const curve_evaluator* ca_curve, const curve_evaluator* cb_curve)
{
    curve_measure_value out;
    const int ta = a.geometry.type, tb = b.geometry.type;
    const bool ca = is_curve_end(ta, ca_curve), cb = is_curve_end(tb, cb_curve);
    const bool la = ta == ZEM_LINE, lb = tb == ZEM_LINE;
    const bool pa = ta == ZEM_POINT || is_circle_type(ta), pb = tb == ZEM_POINT || is_circle_type(tb);
    if (ca && cb) {
        const curve_end_rates c1 = curve_end_rates_at(a, t1, ca_curve), c2 = curve_end_rates_at(b, t2, cb_curve);
        // The gap is measured along the normal of the first curve, so only that curve contributes
        // a turning normal to the partials; the second enters through its point.
        const vector2 gap = c1.point - c2.point, normal = perp_of(c1.unit);
        out.value = u * gap.dot(normal);
        for (int i = 0; i < 5; ++i) {
            out.partials[0][i] = u * (c1.dpoint[i].dot(normal) + gap.dot(perp_of(c1.dunit[i])));
            out.partials[1][i] = -u * c2.dpoint[i].dot(normal);
        }
        out.parameter[0] = u * (c1.dpoint[5].dot(normal) + gap.dot(perp_of(c1.dunit[5])));
        out.parameter[1] = -u * c2.dpoint[5].dot(normal);
        out.parameter_step_scale[0] = c1.parameter_step_scale;
        out.parameter_step_scale[1] = c2.parameter_step_scale;
        return out;
    }
    if (!(ca || cb))
        return out;
    // One curve end: k is the curve's index, o the other's.
    const int k = ca ? 0 : 1, o = 1 - k;
    const freedom_frame& curve = ca ? a : b;
    const freedom_frame& other = ca ? b : a;
    const double t = ca ? t1 : t2;
    const curve_end_rates c = curve_end_rates_at(curve, t, ca ? ca_curve : cb_curve);
    out.parameter_step_scale[k] = c.parameter_step_scale;
    geometry_gradient g;
    if (ca ? pb : pa) {
        const vector2 gap = other.geometry.position - c.point, normal = perp_of(c.unit);
        out.value = u * gap.dot(normal);
        g.position = normal * u;
        for (int i = 0; i < 5; ++i)
            out.partials[k][i] = u * (-c.dpoint[i].dot(normal) + gap.dot(perp_of(c.dunit[i])));
        out.parameter[k] = u * (-c.dpoint[5].dot(normal) + gap.dot(perp_of(c.dunit[5])));
    } else if (ca ? lb : la) {
        const vector2 d = other.geometry.direction, gap = c.point - other.geometry.position;
        out.value = v * cross_of(gap, d);
        g.position = vector2{-d.y, d.x} * v;
        g.direction = vector2{-gap.y, gap.x} * v;
        for (int i = 0; i < 5; ++i)
            out.partials[k][i] = v * cross_of(c.dpoint[i], d);
        out.parameter[k] = v * cross_of(c.dpoint[5], d);
    } else {
        return out;
    }
    // The point or line end was differentiated as a plain gradient and still needs turning into
    // freedoms; the curve's partials already are.
    freedom_partials(other, g, out.partials[o]);
    return out;
}

// Slots 0, 1 and 2 of the partials belong to the point a, the curve b and the partner c, and
// parameter 0 to t.
curve_chain_value curve_tangent_at_point_row(const freedom_frame& a, const freedom_frame& b, double t,
                                             const freedom_frame& c, double k, const curve_evaluator* cb)
{
    curve_chain_value out;
    if (!is_curve_end(b.geometry.type, cb))
        return out;
    const int tc = c.geometry.type;
    const curve_end_rates r = curve_end_rates_at(b, t, cb);
    out.parameter_step_scale[0] = r.parameter_step_scale;
    geometry_gradient ga, gc;
    if (tc == ZEM_LINE) {
        const vector2 d = c.geometry.direction, w = a.geometry.position - r.point;
        // Zero when the curve point at t and a are level along the line's direction. This is a
        // length, so the angle factor k is left out.
        out.value = w.dot(d);
        ga.position = d;
        gc.direction = w;
        for (int i = 0; i < 5; ++i)
            out.partials[1][i] = -r.dpoint[i].dot(d);
        out.parameter[0] = -r.dpoint[5].dot(d);
    } else if (is_circle_type(tc)) {
        const vector2 w = a.geometry.position - c.geometry.position, u = unit_or_self(w);
        // Zero when the circle's radius to a is square to the curve's tangent at t; k scales this
        // angular value.
        out.value = k * u.dot(r.unit);
        ga.position = unit_dot_gradient(w, r.unit) * k;
        gc.position = -ga.position;
        for (int i = 0; i < 5; ++i)
            out.partials[1][i] = k * u.dot(r.dunit[i]);
        out.parameter[0] = k * u.dot(r.dunit[5]);
    } else {
        return out;
    }
    freedom_partials(a, ga, out.partials[0]);
    freedom_partials(c, gc, out.partials[2]);
    return out;
}

curve_chain_value curves_tangent_at_point_row(const freedom_frame& a, const freedom_frame& b, double t1,
                                              const freedom_frame& c, double t2, int i, const curve_evaluator* cb,
                                              const curve_evaluator* cc)
{
    curve_chain_value out;
    if (!is_curve_end(b.geometry.type, cb) || !is_curve_end(c.geometry.type, cc))
        return out;
    const curve_end_rates rb = curve_end_rates_at(b, t1, cb), rc = curve_end_rates_at(c, t2, cc);
    const auto coordinate = [i](const vector2& v) { return i == 0 ? v.x : v.y; };
    // One coordinate of a against the midpoint of the two curve points, with i choosing x (0) or
    // y. For a at x = 3 and curve points at x = 2 and 4, the residual is 3 - 6 * 0.5 = 0.
    out.value = coordinate(a.geometry.position - (rb.point + rc.point) * 0.5);
    geometry_gradient ga;
    ga.position = i == 0 ? vector2{1.0, 0.0} : vector2{0.0, 1.0};
    freedom_partials(a, ga, out.partials[0]);
    for (int j = 0; j < 5; ++j) {
        out.partials[1][j] = -0.5 * coordinate(rb.dpoint[j]);
        out.partials[2][j] = -0.5 * coordinate(rc.dpoint[j]);
    }
    out.parameter[0] = -0.5 * coordinate(rb.dpoint[5]);
    out.parameter[1] = -0.5 * coordinate(rc.dpoint[5]);
    out.parameter_step_scale[0] = rb.parameter_step_scale;
    out.parameter_step_scale[1] = rc.parameter_step_scale;
    return out;
}

curve_chain_value curves_tangent_direction_row(const freedom_frame& b, double t1, const freedom_frame& c, double t2,
                                               double k, const curve_evaluator* cb, const curve_evaluator* cc)
{
    curve_chain_value out;
    if (!is_curve_end(b.geometry.type, cb) || !is_curve_end(c.geometry.type, cc))
        return out;
    const curve_end_rates rb = curve_end_rates_at(b, t1, cb), rc = curve_end_rates_at(c, t2, cc);
    // The sine of the angle between the tangents times k: 30 degrees give 0.5 k, and equal or
    // opposite tangents give 0. The shared point plays no part, so partials 0 is left as it
    // started.
    out.value = k * cross_of(rb.unit, rc.unit);
    for (int j = 0; j < 5; ++j) {
        out.partials[1][j] = k * cross_of(rb.dunit[j], rc.unit);
        out.partials[2][j] = k * cross_of(rb.unit, rc.dunit[j]);
    }
    out.parameter[0] = k * cross_of(rb.dunit[5], rc.unit);
    out.parameter[1] = k * cross_of(rb.unit, rc.dunit[5]);
    out.parameter_step_scale[0] = rb.parameter_step_scale;
    out.parameter_step_scale[1] = rc.parameter_step_scale;
    return out;
}

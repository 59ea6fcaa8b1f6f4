/*
 * Measures signed offsets between points, lines and parametric curves, and moves one geometry so
 * that the offset to the other takes a required value. Both jobs first find a contact parameter on
 * the curve, by curve_parameter_towards or for two curves by a pair search, then work from the
 * curve's point and tangent there. Placements add their motion to the caller's transform, return
 * -1 where no contact usable for that motion is found, and store the contact as the dimension's
 * help parameter for later searches. The record functions store in the dimension the side, 1 or 2,
 * that makes the current value non-negative. Measuring and placing must therefore share one sign
 * convention.
 */
#include "constructive/constructions/curve_placements.h"

#include "configuration/configuration_signs.h"
#include "geometry/geometry_object_values.h"
#include "constructive/placement/one_constraint.h"
#include "geometry/geometry_predicates.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

constexpr double two_pi = 6.283185307179586;
// Counts intervals, not points: the loop in nearest_sample includes both ends, so it evaluates 65
// points.
constexpr int sample_count = 64;
// Limit on the foot-and-step passes of point_at_curve_offset, which returns -1 when they run out.
constexpr int placement_passes = 40;

double side_sign(int side)
{
    return side == 2 ? -1.0 : 1.0;
}

// The default value only gives curve_of something to initialise its ellipse member with; for other
// types that member is not used.
ellipse_values ellipse_or_default(const geometry_values& g)
{
    return g.type() == ZEM_ELLIPSE ? g.plain.as_ellipse() : ellipse_values();
}

// How far other is from a curve point (its line, or its position).
double separation(const vector2& y, const geometry_values& other)
{
    // Distance to the unbounded line, which is a true length only while the direction is a unit
    // vector. For a circle the branch below measures to the centre, not to the rim.
    if (other.type() == ZEM_LINE)
        return std::fabs((y - other.plain.position).cross(other.plain.direction));
    return (y - other.plain.position).length();
}

// The sample parameter whose curve point is nearest other.
double nearest_sample(const curve_evaluator& c, const geometry_values& other)
{
    // Preset to one full turn for a curve whose limits call leaves the range alone. With this
    // range sample 32 lies at pi.
    double start = 0.0, end = two_pi;
    const int bounded = c.limits(start, end);
    (void)bounded;
    // A negative best_d means that no sample has been taken yet. The strict comparison below keeps
    // the earliest parameter on a tie, so on a closed curve the start wins over the coinciding
    // end.
    double best = start, best_d = -1.0;
    for (int i = 0; i <= sample_count; ++i) {
        const double t = start + (end - start) * i / sample_count;
        vector2 y, d1, d2;
        c.evaluate(t, y, d1, d2);
        const double d = separation(y, other);
        if (best_d < 0.0 || d < best_d) {
            best_d = d;
            best = t;
        }
    }
    return best;
}

// Here first is the unscaled derivative, so its length can be tested for a degenerate point before
// dividing by it; tangent is the direction the offsets are measured against.
struct curve_frame {
    vector2 point, first, second, tangent;
};

curve_frame frame_at(const curve_evaluator& c, double t)
{
    curve_frame f;
    curve_frame_at(c, t, f.point, f.first, f.second, &f.tangent);
    return f;
}

geometry_values moved_point(const vector2& p)
{
    return geometry_values(plain_geometry::point(p));
}

// value of a point-like position against a curve: cross(A - Y, T).
int point_offset(const vector2& a, const geometry_values& curve, double& out, double* parameter,
                 const dimension_end_data* end = nullptr)
{
    // Without an evaluator the offset is 0 and the parameter is not written, so callers must
    // initialise it. If only the closest-point search fails, the offset is still computed, at the
    // nearest sample, and just the return value shows it.
    const curve_of c(curve);
    if (!c.get()) {
        out = 0.0;
        return 0;
    }
    double t = 0.0;
    const int found = curve_parameter_towards(t, curve, moved_point(a), end);
    const curve_frame f = frame_at(*c.get(), t);
    // Positive on the side of tangent.perpendicular(): a point at Y + 3 * perpendicular gives 3.
    // The placements rely on this when they add perpendicular() * e.
    out = (a - f.point).cross(f.tangent);
    if (parameter)
        *parameter = t;
    return found;
}

// cross(Y - m, q) at the curve point nearest the line.
int line_offset(const geometry_values& line, const geometry_values& curve, double& out, double* parameter,
                curve_frame* frame = nullptr, const dimension_end_data* end = nullptr)
{
    const curve_of c(curve);
    if (!c.get()) {
        out = 0.0;
        return 0;
    }
    double t = 0.0;
    const int found = curve_parameter_towards(t, curve, line, end);
    const curve_frame f = frame_at(*c.get(), t);
    // Runs from the line to the curve, opposite to point_offset, which runs from the curve to the
    // point. That is why value_line_curve negates it.
    out = (f.point - line.plain.position).cross(line.plain.direction);
    if (parameter)
        *parameter = t;
    if (frame)
        *frame = f;
    return found;
}

// The position of a point-like geometry for the side tests: when it lies on
// the curve and is a circle, the reflection through the centre of the
// dimension's help point on the circle.
vector2 side_position(frustum_geometry& g, const vector2& on_curve, dimension_end* end)
{
    // A centre lying on the curve has offset zero and would not tell the sides apart, so a circle
    // is represented by a point on its rim instead. With centre (0, 0) and help point (3, 0) the
    // result is (-3, 0). As h starts at the centre, an h left unchanged gives the centre back.
    const vector2 a = position_of(g);
    if ((a - on_curve).length() < active_settings().res_linear && is_circle_type(g.type) && end) {
        vector2 h = a;
        end->help_point_on(h, &g);
        return a * 2.0 - h;
    }
    return a;
}

// Without a closest pair the second curve's seed parameter moves on by as
// much of its length as the first curve has moved at its own seed (the
// distance between its point at p1 and that point moved by its active
// transform), backwards when that would pass the upper limit.
double shifted_seed(frustum_geometry& moving, double p1, const curve_evaluator& solved, double p2)
{
    const double res = active_settings().res_linear;
    vector2 held, moved;
    moving.parametric_evaluator(p1, &held, nullptr, nullptr, 0);
    moving.parametric_evaluator(p1, &moved, nullptr, nullptr, 1);
    const double d = (moved - held).length();
    if (d < res)
        return p2;
    vector2 y, first, second;
    solved.evaluate(p2, y, first, second);
    const double speed = first.length();
    if (speed < res)
        return p2;
    // Distance over speed turns a length into a parameter step, to first order: a move of 6 at
    // speed 3 gives a step of 2. The speed test above keeps this division away from zero.
    double step = d / speed;
    double start = 0.0, end = 0.0;
    if (solved.limits(start, end) && p2 + step > end)
        step = -step;
    return p2 + step;
}

void move_help(dimension_end* end, frustum_geometry* curve, double t)
{
    if (end)
        end->set_help_parameter(curve, t);
}

}  // namespace

// For an ellipse the evaluator pointer refers to the member inside this object, so what get()
// returns is valid only while the curve_of lives. For other types it is the geometry's own curve
// pointer, which may be null and has to be tested.
curve_of::curve_of(const geometry_values& g)
    : ellipse_(ellipse_or_default(g)), curve_(g.type() == ZEM_ELLIPSE ? &ellipse_ : g.curve)
{
}

// Tries the stored help location first, which keeps the contact on the branch used before, then a
// closest-point search seeded by sampling. On 0 the parameter is still set to the nearest sample,
// which callers that may turn the geometry use as contact; only a curve without an evaluator
// leaves t untouched.
int curve_parameter_towards(double& t, const geometry_values& curve, const geometry_values& other,
                            const dimension_end_data* end)
{
    const curve_of c(curve);
    if (!c.get())
        return 0;
    // Entry 0 of the end data belongs to the curve, so callers must build it with the curve as the
    // first geometry.
    if (end && end->on[0].has_location) {
        t = 0.0;
        if (closest_parameters(t, curve, end, other))
            return 1;
    }
    const double start = nearest_sample(*c.get(), other);
    closest_end h1 = fresh_help_location(curve);
    set_help_location_parameter(curve, h1, start);
    h1.point = point_at_parameter(curve, start);
    const closest_end h2 = fresh_help_location(other);
    // The results go into copies, so the seeds in h1 and h2 stay as they were passed.
    closest_end k1 = h1, k2 = h2;
    if (closest_points_of(curve, h1, other, h2, k1, k2)) {
        t = k1.parameter;
        return 1;
    }
    t = start;
    return 0;
}

int value_point_curve(const geometry_values& point, const geometry_values& curve, int side, double& out,
                      double* parameter)
{
    const int found = point_offset(point.plain.position, curve, out, parameter);
    out *= side_sign(side);
    return found;
}

int value_curve_point(const geometry_values& curve, const geometry_values& point, int side, double& out,
                      double* parameter)
{
    return value_point_curve(point, curve, side, out, parameter);
}

// The negation makes side 1 positive where cross(Y - m, q) is negative: an offset of -3 gives 3
// for side 1 and -3 for side 2. line_curve_side picks its side by the same rule.
int value_line_curve(const geometry_values& line, const geometry_values& curve, int side, double& out,
                     double* parameter)
{
    const int found = line_offset(line, curve, out, parameter);
    out *= -side_sign(side);
    return found;
}

int value_curve_line(const geometry_values& curve, const geometry_values& line, int side, double& out,
                     double* parameter)
{
    return value_line_curve(line, curve, side, out, parameter);
}

int value_curve_curve(const geometry_values& first, const geometry_values& second, int side, int end_flag,
                      double& out)
{
    // The value is measured along the normal of g1, so swapping the curves can change its sign.
    // end_flag fixes which curve that is, whatever the argument order.
    const geometry_values& g1 = end_flag ? first : second;
    const geometry_values& g2 = end_flag ? second : first;
    const curve_of c1(g1);
    const curve_of c2(g2);
    if (!c1.get() || !c2.get()) {
        out = 0.0;
        return 0;
    }
    // The seeds are found in turn: the sample of the first curve nearest the second curve's point
    // at parameter 0, then the sample of the second nearest that one. Parameter 0 is an arbitrary
    // start, so the pair found may be one of several.
    const double s1 = nearest_sample(*c1.get(), moved_point(point_at_parameter(g2, 0.0)));
    const double s2 = nearest_sample(*c2.get(), moved_point(point_at_parameter(g1, s1)));
    double t1 = s1, t2 = s2;
    const int found = curve_pair_solve(*c1.get(), *c2.get(), s1, s2, t1, t2);
    const curve_frame f1 = frame_at(*c1.get(), t1);
    const curve_frame f2 = frame_at(*c2.get(), t2);
    out = side_sign(side) * (f1.point - f2.point).dot(f1.tangent.perpendicular());
    return found;
}

int signed_value_curve(double& out, const geometry_values& first, const geometry_values& second, int side,
                       int end_flag)
{
    switch (type_kind(first.type()) + 8 * type_kind(second.type())) {
    case 24:
        return value_point_curve(first, second, side, out);
    case 3:
        return value_curve_point(first, second, side, out);
    case 25:
        return value_line_curve(first, second, side, out);
    case 11:
        return value_curve_line(first, second, side, out);
    case 27:
        return value_curve_curve(first, second, side, end_flag, out);
    default:
        return 0;
    }
}

int point_curve_side(const geometry_values& point, const geometry_values& curve)
{
    double v = 0.0;
    point_offset(point.plain.position, curve, v, nullptr);
    // Zero counts as side 1, so a point on the curve, or a curve without an evaluator, gets side
    // 1.
    return v >= 0.0 ? 1 : 2;
}

int line_curve_side(const geometry_values& line, const geometry_values& curve)
{
    double v = 0.0;
    line_offset(line, curve, v, nullptr);
    return v <= 0.0 ? 1 : 2;
}

// Repeatedly finds the foot on the curve and moves the point to the foot plus e along the normal,
// summing the steps in move. More than one pass can be needed because the moved point may have
// another closest foot. On -1, move and parameter may hold a partial result and must not be used.
int point_at_curve_offset(const vector2& point, const geometry_values& curve, double e, int coded, vector2& move,
                          double& parameter, const dimension_end_data* end)
{
    const engine_settings& s = active_settings();
    const curve_of c(curve);
    if (!c.get())
        return -1;
    vector2 a = point;
    move = vector2(0.0, 0.0);
    for (int pass = 0; pass < placement_passes; ++pass) {
        double t = 0.0;
        // The help location describes the point where it started, so it steers the first pass
        // only.
        if (!curve_parameter_towards(t, curve, moved_point(a), pass == 0 ? end : nullptr))
            return -1;
        vector2 y, d1, d2;
        c.get()->evaluate(t, y, d1, d2);
        if (d1.length() < s.small_tolerance)
            return -1;
        const vector2 tangent = d1 / d1.length();
        const vector2 step = (y - a) + tangent.perpendicular() * e;
        a = a + step;
        move = move + step;
        parameter = t;
        // A coded configuration keeps the contact first found: one step, with no check that it is
        // still the closest foot.
        if (coded)
            return 1;
        double now = 0.0;
        point_offset(a, curve, now, nullptr);
        // Both tests are needed: the offset can already be right while the point is still sliding
        // along the curve. A point that starts 3 away from its place takes that step and needs a
        // second pass to see a step near zero.
        if (std::fabs(now - e) < s.res_linear && step.length() < s.res_linear)
            return 1;
    }
    return -1;
}

int place_point_at_curve_distance(const placement_constraint& r, transform2& t)
{
    const node_geometry_values curve(r.solved);
    const dimension_end_data end = end_data_of(r.dimension, r.solved, r.moving);
    vector2 move;
    double p = 0.0;
    const int n = point_at_curve_offset(position_of(*r.moving), curve, r.signed_value(),
                                        is_coded_configuration(r.configuration), move, p, &end);
    if (n < 0)
        return -1;
    t.translate(move);
    move_help(r.dimension, r.solved, p);
    return 1;
}

int place_curve_at_point_distance(const placement_constraint& r, transform2& t)
{
    const node_geometry_values curve(r.moving);
    const curve_of c(curve);
    if (!c.get())
        return -1;
    const vector2 p = position_of(*r.solved);
    const dimension_end_data end = end_data_of(r.dimension, r.moving, r.solved);
    double u = 0.0;
    // The search result is ignored on purpose of the seed: with an evaluator present, u is at
    // least the nearest sample, and the placement goes on from there.
    curve_parameter_towards(u, curve, moved_point(p), &end);
    const curve_frame f = frame_at(*c.get(), u);
    const double e = r.side() == 2 ? -r.value : r.value;
    // A translation leaves the tangent unchanged, so one step puts the point exactly at offset e
    // from this contact and no iteration is needed.
    t.translate(p - (f.point + f.tangent.perpendicular() * e));
    move_help(r.dimension, r.moving, u);
    return 1;
}

namespace {

// With a contact found the line is only translated. Without one, and if may_turn allows it, the
// line is turned parallel to the tangent at the nearest sample and then moved to the offset.
int line_to_curve(const placement_constraint& r, transform2& t, int may_turn)
{
    const double small = active_settings().small_tolerance;
    const node_geometry_values curve(r.solved);
    const geometry_values line(seen_of(*r.moving));
    const dimension_end_data end = end_data_of(r.dimension, r.solved, r.moving);
    const double e = r.signed_value();
    double offset = 0.0, u = 0.0;
    curve_frame f;
    const int found = line_offset(line, curve, offset, &u, &f, &end);
    if (!found && !may_turn)
        return -1;
    if (f.first.length() < small)
        return -1;
    const vector2 m = line.plain.position;
    const vector2 q = line.plain.direction;
    if (found) {
        // Shifting the line by perpendicular * (offset + e) lowers cross(Y - m, q) by the same
        // amount, leaving -e. With offset 5 and e 2 the line moves 7 and the new offset is -2,
        // which value_line_curve reads as 2 on side 1.
        t.translate(q.perpendicular() * (offset + e));
    } else {
        vector2 tangent = f.first / f.first.length();
        // Taking the tangent sense nearer the line's direction keeps the turn within a quarter
        // turn and does not reverse the line.
        if (tangent.dot(q) < 0.0)
            tangent = -tangent;
        t.rotate_about(m, tangent.cross(q), tangent.dot(q));
        // The turn is about m, so m is still a point of the line and the offset can be taken from
        // it, now against the tangent.
        t.translate(tangent.perpendicular() * ((f.point - m).cross(tangent) + e));
    }
    move_help(r.dimension, r.solved, u);
    return 1;
}

}  // namespace

int translate_line_to_curve(const placement_constraint& r, transform2& t)
{
    return line_to_curve(r, t, 0);
}

int place_line_to_curve(const placement_constraint& r, transform2& t)
{
    return line_to_curve(r, t, 1);
}

int record_point_curve_side(const placement_constraint& r)
{
    const node_geometry_values curve(r.solved);
    double u = 0.0;
    const dimension_end_data end = end_data_of(r.dimension, r.solved, r.moving);
    curve_parameter_towards(u, curve, moved_point(position_of(*r.moving)), &end);
    // The contact is found from the real position, but the side may come from the substitute point
    // that side_position returns for a circle centred on the curve.
    const vector2 a = side_position(*r.moving, point_at_parameter(curve, u), r.dimension);
    r.dimension->sense = point_curve_side(moved_point(a), curve);
    return 0;
}

int record_curve_point_side(const placement_constraint& r)
{
    return record_point_curve_side(r.reversed());
}

int record_line_curve_side(const placement_constraint& r)
{
    const node_geometry_values curve(r.solved);
    r.dimension->sense = line_curve_side(geometry_values(seen_of(*r.moving)), curve);
    return 0;
}

namespace {

// The turn about c that takes the unit vector from onto the unit vector to.
transform2 turn_onto(const vector2& c, const vector2& from, const vector2& to)
{
    transform2 r;
    // The sine is passed as to.cross(from), the same order line_to_curve uses; exchanging the two
    // would turn the other way.
    r.rotate_about(c, to.cross(from), to.dot(from));
    return r;
}

int is_turn(const vector2& from, const vector2& to)
{
    // Opposite vectors have zero sine, so the dot product is needed to report a half turn as a
    // turn.
    return std::fabs(to.cross(from)) > active_settings().res_angular || to.dot(from) < 0.0;
}

}  // namespace

int place_curve_to_line(const placement_constraint& r, transform2& t, int translation_only)
{
    const double small = active_settings().small_tolerance;
    const node_geometry_values curve(r.moving);
    const curve_of c(curve);
    if (!c.get())
        return -1;
    const geometry_values line(seen_of(*r.solved));
    const dimension_end_data end = end_data_of(r.dimension, r.moving, r.solved);
    double p = 0.0;
    if (!curve_parameter_towards(p, curve, line, &end) && translation_only)
        return -1;
    vector2 y, d1, d2;
    c.get()->evaluate(p, y, d1, d2);
    if (d1.length() < small)
        return -1;
    const vector2 n = (d1 / d1.length()).perpendicular();
    const vector2 u = line.plain.direction;
    const vector2 pl = u.perpendicular();
    // A line has no preferred sense for contact, so the normal goes to whichever of pl and -pl is
    // nearer, and the turn stays within a quarter turn.
    const vector2 target = n.dot(pl) < 0.0 ? -pl : pl;
    if (is_turn(n, target)) {
        if (translation_only)
            return -1;
        // Turning about the contact leaves y where it is, so the translation below can still be
        // computed from it.
        turn_onto(y, n, target).compose_onto(t);
    }
    // The sign is opposite to the point case because the line offset runs from the line to the
    // curve. For side 1 and value 2, e is -2 and the contact ends at cross(Y - m, u) = -2, which
    // value_line_curve reports as 2.
    const double e = r.side() == 2 ? r.value : -r.value;
    const vector2 o = line.plain.position + pl * e;
    // Moves the contact to its projection on the offset line, so the curve does not slide along
    // the line.
    t.translate(o + u * (y - o).dot(u) - y);
    move_help(r.dimension, r.moving, p);
    return 1;
}

int place_curve_to_curve(const placement_constraint& r, transform2& t, int translation_only)
{
    const engine_settings& s = active_settings();
    const node_geometry_values g1(r.moving);
    const node_geometry_values g2(r.solved);
    const curve_of c1(g1);
    const curve_of c2(g2);
    if (!c1.get() || !c2.get())
        return -1;
    const dimension_end_data end = end_data_of(r.dimension, r.moving, r.solved);
    double p1 = 0.0, p2 = 0.0;
    if (!curve_pair_parameters(p1, p2, g1, g2, end) && !translation_only)
        p2 = shifted_seed(*r.moving, p1, *c2.get(), p2);
    vector2 y1, a1, b1, y2, a2, b2;
    c1.get()->evaluate(p1, y1, a1, b1);
    c2.get()->evaluate(p2, y2, a2, b2);
    if (a1.length() < s.small_tolerance || a2.length() < s.small_tolerance)
        return -1;
    const vector2 n1 = (a1 / a1.length()).perpendicular();
    const vector2 n2 = (a2 / a2.length()).perpendicular();
    // The moving normal n1 is turned onto n2 or -n2, whichever needs the smaller turn; kept tells
    // which. Nearly perpendicular normals stay with n2, so rounding does not flip the choice.
    vector2 k = n2;
    int kept = 1;
    if (n2.dot(n1) < -s.res_angular) {
        k = -n2;
        kept = 0;
    }
    if (is_turn(n1, k)) {
        if (translation_only)
            return -1;
        turn_onto(y1, n1, k).compose_onto(t);
    }
    // Must match value_curve_curve. With the moving curve at the first end the value runs along
    // its own normal, which is k after the turn. Otherwise it runs from the moving to the solved
    // contact along n2, which reverses the sign when k is n2; when k is -n2 the two reversals
    // cancel.
    double sigma = r.side() == 2 ? -1.0 : 1.0;
    if (!r.moving_at_first_end && kept)
        sigma = -sigma;
    t.translate((y2 - y1) + k * (sigma * r.value));
    move_help(r.dimension, r.moving, p1);
    move_help(r.dimension, r.solved, p2);
    return 1;
}

int place_curve_at_angle(const placement_constraint& r, transform2& t)
{
    if (r.moving->type == ZEM_ELLIPSE) {
        const vector2 c = position_of(*r.moving);
        return place_at_angle(r, t, &c);
    }
    return place_at_angle(r, t);
}

int record_curve_curve_side(const placement_constraint& r)
{
    double v = 0.0;
    const node_geometry_values moving(r.moving);
    const node_geometry_values solved(r.solved);
    // Side 1 is passed to get the unsigned-side value, and the flag makes the moving curve supply
    // the normal exactly when it is at the first end, as place_curve_to_curve assumes.
    value_curve_curve(moving, solved, 1, r.moving_at_first_end, v);
    r.dimension->sense = v >= 0.0 ? 1 : 2;
    return 0;
}

/*
 * Places geometry under two constraints where a rigid move alone is not enough: a turn followed by
 * a distance, a drag towards a target, or a circle whose radius may change. The circle solvers
 * that involve a solved point keep the current radius where it is admissible and otherwise take a
 * limiting one, then append a translation and a radius factor to the caller's transform. The
 * measuring functions read the current geometry and give the configuration bits that these solvers
 * decode, and the pair weights rate a pair of constraints from the same configured distances.
 * Results accumulate in the transform, so a turn has to come before the placement measured from
 * it.
 */
#include "constructive/constructions/circle_constructions.h"

#include "constructive/constructions/curve_constructions.h"
#include "constructive/constructions/curve_placements.h"
#include "constructive/constructions/two_constraints.h"
#include "geometry/geometry_object_values.h"
#include "constructive/placement/one_constraint.h"
#include "geometry/configuration_codes.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_predicates.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

double res_linear()
{
    return active_settings().res_linear;
}

// The signed distance of x from the line (x0, u).
double sd(const vector2& x, const vector2& x0, const vector2& u)
{
    return (x - x0).cross(u);
}

double cd(const placement_constraint& r)
{
    return configured_distance_of(r);
}

double ro(const placement_constraint& r)
{
    return rim_offset_of(r);
}

double sign_of(double v)
{
    return v > 0.0 ? 1.0 : -1.0;
}

// Multiplies the radius factor by r / r0 (unchanged for a vanishing r0).
void scale_by(transform2& t, double r, double r0)
{
    if (std::fabs(r0) >= active_settings().small_tolerance)
        t.scale1 *= r / r0;
}

// The one-constraint placement of a turned geometry, by key kind(solved) + 4
// kind(moving).
int place_turned(const placement_constraint& r, transform2& t)
{
    // A moving line (kind 1) against a solved curve (kind 3) gives 3 + 4 * 1 = 7; a pair without a
    // case answers -1, which the callers treat as no placement.
    switch (r.solved->kind() + 4 * r.moving->kind()) {
    case 0:
        return place_point_from_point(r, t);
    case 1:
        return place_point_from_line(r, t);
    case 4:
        return place_line_from_point(r, t);
    case 5:
        return place_line_from_line(r, t);
    case 3:
        return place_point_at_curve_distance(r, t);
    case 7:
        return translate_line_to_curve(r, t);
    case 12:
        return place_curve_at_point_distance(r, t);
    case 13:
        return place_curve_to_line(r, t, 1);
    case 15:
        return place_curve_to_curve(r, t, 1);
    default:
        return -1;
    }
}

// Turns a into q about the centre (when given), carries the turn into a proxy
// of r.moving and onto t, and places r's proxy by the distance.
int turn_then_place(const placement_constraint& r, const placement_constraint& a, const vector2* centre,
                    transform2& t, int& placed)
{
    transform2 q;
    const int turned = place_at_angle(a, q, centre);
    geometry_proxy proxy(*r.moving);
    transform2* held = proxy.active_transform();
    if (held)
        q.compose_onto(*held);
    // The turn goes onto t before the distance placement appends its own move; the other order
    // would turn the placed geometry off its distance.
    q.compose_onto(t);
    // The record is copied so that its moving geometry can be the turned proxy: the distance must
    // be measured from the turned position, not from where r.moving stood.
    placement_constraint moved = r;
    moved.moving = &proxy;
    placed = place_turned(moved, t);
    return turned;
}

}  // namespace

double configured_distance_of(const placement_constraint& r)
{
    const node_geometry_values circle(r.moving);
    const node_geometry_values other(r.solved);
    return configured_circle_distance(circle, other, r.configuration, r.moving_at_first_end);
}

double rim_offset_of(const placement_constraint& r)
{
    const node_geometry_values other(r.solved);
    return configured_radius_offset(other, r.value, r.moving_at_first_end, r.configuration);
}

// The angle record comes first here, the reverse of construct_circle_case. The line is turned
// about the curve point that its end of the dimension attaches to, then moved onto the distance
// from its new direction.
int place_line_at_angle_to_curve(const placement_constraint& a, const placement_constraint& r, transform2& t)
{
    const node_geometry_values curve(r.solved);
    const dimension_end_data end = end_data_of(r.dimension, r.solved, r.moving);
    double p = 0.0;
    curve_parameter_towards(p, curve, geometry_values(seen_of(*r.moving)), &end);
    const vector2 y = point_at_parameter(curve, p);
    int placed = -1;
    const int turned = turn_then_place(r, a, &y, t, placed);
    return placed < 0 ? -1 : turned + placed;
}

// Tries the special cases first: one line at a distance from a point and at an angle has a closed
// form, and a line against a curve has its own turning centre. The rest is turned and then placed
// by the distance.
int construct_circle_case(const placement_constraint& r, const placement_constraint& a, transform2& t)
{
    const engine_settings& s = active_settings();
    if (r.moving->kind() == 1 && r.solved->kind() == 0 &&
        geometries_identical(*r.moving, *a.moving, s.res_linear, s.res_angular))
        return place_line_at_angle_and_distance(r, a, t);
    if (r.moving->kind() == 1 && r.solved->kind() == 3)
        return place_line_at_angle_to_curve(a, r, t);
    vector2 centre;
    const vector2* about = nullptr;
    // A moving curve is turned about a point on a curve: the point of the solved curve towards the
    // moving one, or, when the solved geometry is no curve, the point of the moving curve towards
    // it. For other kinds about stays null and the centre is left to place_at_angle.
    if (r.moving->kind() == 3) {
        const int solved_curve = r.solved->kind() == 3;
        frustum_geometry* on = solved_curve ? r.solved : r.moving;
        frustum_geometry* other = solved_curve ? r.moving : r.solved;
        const node_geometry_values curve(on);
        const node_geometry_values towards(other);
        double p = 0.0;
        curve_parameter_towards(p, curve, towards);
        centre = point_at_parameter(curve, p);
        about = &centre;
    }
    int placed = -1;
    turn_then_place(r, a, about, t, placed);
    // The added 1 counts the turn on top of the distance placement.
    return placed < 0 ? -1 : placed + 1;
}

// Moves the line until the point p lies at signed distance e from it, then turns about p. The turn
// keeps the distance because p is its fixed point, so the two steps can be solved one after the
// other.
int place_line_at_angle_and_distance(const placement_constraint& r, const placement_constraint& a, transform2& t)
{
    const double e = r.signed_value();
    const vector2 q = direction_of(*r.moving);
    const vector2 m = position_of(*r.moving);
    const vector2 p = position_of(*r.solved);
    t.translate(q.perpendicular() * ((p - m).cross(q) - e));
    // The angle runs from the dimension's first end to its second, so it changes sign when the
    // moving line is at the second end.
    const double alpha = a.moving_at_first_end ? a.value : -a.value;
    const vector2 dm = direction_of(*a.moving);
    const vector2 ds = direction_of(*a.solved);
    const double l = dm.cross(ds);
    const double k = dm.dot(ds);
    // With l and k the sine and cosine of the present angle theta between the lines, the two
    // arguments are sin(alpha - theta) and cos(alpha - theta). Parallel lines (l = 0, k = 1) and
    // alpha = 30 degrees give 0.5 and 0.866; lines already at alpha give 0 and 1, no turn.
    t.rotate_about(p, k * std::sin(alpha) - l * std::cos(alpha), std::sin(alpha) * l + k * std::cos(alpha));
    return 2;
}

int configuration_of_angle_and_distance(const placement_constraint&, const placement_constraint&)
{
    return 0;
}

// The geometry is translated as one piece, so the locus allowed for a is shifted by b - a to
// become the locus for the dragged point b, and the place on it nearest the target is taken.
int construct_distance_with_drag(const placement_constraint& r, const placement_constraint& g, int, transform2& t)
{
    const vector2 a = position_of(*r.moving);
    const vector2 b = position_of(*g.moving);
    const vector2 target = position_of(*g.solved);
    switch (r.solved->kind()) {
    // The locus is a circle about c. With c at the origin, value 5 and the target at (8, 0), the
    // candidates are (5, 0) and (-5, 0), at 3 and 13 from the target, so the first wins. Comparing
    // both also gives the near side when the value is negative.
    case 0: {
        const vector2 c = position_of(*r.solved) + (b - a);
        const vector2 d = unit_vector(target - c);
        const vector2 x1 = c + d * r.value;
        const vector2 x2 = c - d * r.value;
        t.translate(((x2 - target).length() < (x1 - target).length() ? x2 : x1) - b);
        return 2;
    }
    // The locus is a line parallel to the solved one at offset e, and the foot of the target on it
    // is the nearest place. Side 2 puts the offset on the opposite side.
    case 1: {
        const vector2 l0 = position_of(*r.solved);
        const vector2 u = direction_of(*r.solved);
        const double e = r.side() == 2 ? -r.value : r.value;
        const vector2 g0 = l0 + u.perpendicular() * e + (b - a);
        t.translate(g0 + u * (target - g0).dot(u) - b);
        return 2;
    }
    case 3:
        return drag_distance_to_curve(r, g, t);
    default:
        return -1;
    }
}

int place_circle_at_distance(frustum_geometry& target, const placement_constraint& r, transform2& t)
{
    const double res = res_linear();
    const vector2 p = position_of(target);
    const vector2 c0 = position_of(*r.moving);
    const double r0 = r.moving->circle_radius(1);
    vector2 q;
    double rho = 0.0;
    // A solved circle is measured from its centre with its own radius in rho. Other geometry is
    // measured from the point where the dimension attaches, with rho left at zero.
    if (is_circle_type(r.solved->type)) {
        q = position_of(*r.solved);
        rho = r.solved->circle_radius(1);
    } else {
        // Attach the dimension with the circle's centre already on p.
        plain_geometry moved = seen_of(*r.moving);
        moved.position = p;
        const node_geometry_values solved(r.solved);
        const geometry_values circle(moved);
        const dimension_end_data end = end_data_of(r.dimension, r.moving, r.solved);
        closest_end h1 = fresh_help_location(circle);
        closest_end h2 = fresh_help_location(solved);
        if (!help_points_attach(circle, solved, end, r.configuration, h1, h2))
            return -1;
        q = help_location_point(solved, h2);
    }
    const double radius = configured_two_radius_offset(r.configuration, r.moving_at_first_end, (p - q).length(), rho,
                                                       r.value);
    // A radius below the linear resolution is no circle, so nothing is written to t.
    if (radius < res)
        return -1;
    t.translate(p - c0);
    scale_by(t, radius, r0);
    return 3;
}

int place_circle_and_verify(frustum_geometry& target, const placement_constraint& r)
{
    transform2 t;
    if (place_circle_at_distance(target, r, t) < 0)
        return -1;
    transform2* held = r.moving->active_transform();
    if (held)
        t.compose_onto(*held);
    // The values are read after the transform has been composed; read earlier, they would test the
    // circle as it was before the placement.
    const node_geometry_values circle(r.moving);
    const node_geometry_values solved(r.solved);
    const dimension_end_data end = end_data_of(r.dimension, r.moving, r.solved);
    if (!dimension_pair_satisfied(circle, solved, end, r.configuration, r.moving_at_first_end))
        return -1;
    return 3;
}

// The centre lies at |R + c| from one point and |R + m| from the other, d apart, with c and m the
// signed rim offsets. That limits the radius R; once it is chosen, both records become plain
// centre distances and the rigid two-constraint case finds the centre.
int circle_by_two_points(placement_constraint& r1, placement_constraint& r2, int configuration, int values_differ,
                         transform2& t)
{
    const double res = res_linear();
    int k = configuration - 1;
    if (values_differ)
        k ^= 1;
    const double f1 = ro(r1);
    const double f2 = ro(r2);
    const double t1 = f1 > res ? 1.0 : -1.0;
    const double t2 = f2 > res ? 1.0 : -1.0;
    const double c = t1 * std::fabs(f1);
    const double m = t2 * std::fabs(f2);
    const double d = (position_of(*r1.solved) - position_of(*r2.solved)).length();
    const double e = (c - m) * (c - m) - d * d;
    // h and f are the radii at which the two centre distances add up to d, with both terms
    // negative or both positive. For c = m = 0 and d = 10 they are -5 and 5.
    const double h = (-d - c - m) / 2.0;
    const double f = (d - c - m) / 2.0;
    const double r0 = r1.moving->circle_radius(1);
    double radius = r0;
    // Here |c - m| exceeds d, and a centre exists just for radii between h and f, so the current
    // radius is clamped to that range. With c = -10, m = 0 and d = 6 the range is 2 to 8; a radius
    // of 1 becomes 2, with centre distances 8 and 2.
    if (e > res) {
        if (f < res)
            return -1;
        if (r0 < h + res)
            radius = h;
        else if (r0 >= f - res)
            radius = f;
    } else if (e < -res) {
        // Here the radii strictly between h and f have no centre. A radius near a limit snaps to
        // it, and one inside the gap goes to h if the configuration asks for it and h is a real
        // radius, else to f: with h = -5 and f = 5, a radius of 3 becomes 5 while 8 is kept.
        if (r0 >= h - res && r0 < h + res)
            radius = h;
        else if (r0 >= h + res && r0 < f - res)
            radius = (k & 4) && h > res ? h : f;
        else if (r0 >= f - res && r0 < f + res)
            radius = f;
    }
    r1.value = std::fabs(radius * t1 + std::fabs(f1));
    r2.value = std::fabs(radius * t2 + std::fabs(f2));
    const int n = construct_two_constraints(r1, r2, k + 1, t, 0);
    // The rigid case finds the centre but leaves the radius alone, so the factor is added after it
    // has succeeded.
    if (n > 0)
        scale_by(t, radius, r0);
    return n;
}

// The centre must be at R + kk from the point and at R plus the line offset on side sigma of the
// line. Subtracting the two conditions leaves cc, the free gap between point and line, from which
// the admissible radii and the step along the line follow.
int circle_by_point_and_line(const placement_constraint& rp, const placement_constraint& rl, int configuration,
                             int negative_value, transform2& t)
{
    const double res = res_linear();
    const vector2 p = position_of(*rp.solved);
    const vector2 l0 = position_of(*rl.solved);
    const vector2 u = direction_of(*rl.solved);
    const vector2 c0 = position_of(*rp.moving);
    const double r0 = rp.moving->circle_radius(1);
    const int k = configuration - 1;
    const double sp = sd(p, l0, u);
    const double f1 = ro(rp);
    const double t1 = f1 > -res ? 1.0 : -1.0;
    const double f2 = ro(rl);
    const double t2 = f2 > res ? 1.0 : -1.0;
    const double kk = t1 * std::fabs(f1);
    double sigma = (k & 2) ? 1.0 : -1.0;
    if (rl.dimension && (rl.dimension->sign_flags & (rl.moving_at_first_end ? 2 : 4)))
        sigma = -sigma;
    // Bit 4 marks a configuration measured with the centre on the line, where it has no side of
    // its own; the side of the solved point is used instead.
    if (k & 4)
        sigma = sp > 0.0 ? 1.0 : -1.0;
    const double cc = kk + sigma * sp - t2 * rl.value;
    const double n = cc / 2.0;
    const double d = n - kk;
    double radius = r0;
    // At radius d the centre is level with the point. A positive cc needs at least that radius, a
    // negative cc at most that radius, so the latter has no answer when d vanishes. For kk = 0 and
    // cc = 4, d is 2: a radius of 1 grows to 2, and 5 is kept.
    if (std::fabs(cc) >= res) {
        if (cc > 0.0) {
            if (r0 < d + res)
                radius = d;
        } else {
            if (d < res)
                return -1;
            if (r0 > d - res)
                radius = d;
        }
    }
    const double pp = n - radius - kk;
    // q is the distance of the centre from the point along the line, by Pythagoras. With kk = 0,
    // cc = 4 and radius 5 it is sqrt(25 - 1) = sqrt(24). Near the limit it is set to zero, and
    // fmax keeps rounding from putting a negative number under the root.
    const double q = std::fabs(cc) < res || std::fabs(pp) < res ? 0.0 : std::sqrt(std::fmax(0.0, -2.0 * pp * cc));
    // The two centres mirror each other across the perpendicular through the point; bit 1 picks
    // one, and a negative point value swaps them.
    double rho = (k & 1) ? -1.0 : 1.0;
    if (negative_value)
        rho = -rho;
    const vector2 x = p - u.perpendicular() * (sigma * (cc - radius - kk)) + u * (rho * q);
    t.translate(x - c0);
    scale_by(t, radius, r0);
    return 2;
}

// Orients both lines so that the centre's signed distance from each is the rim offset plus the
// radius, then solves the two linear equations for the centre.
int circle_between_two_lines(const placement_constraint& r1, const placement_constraint& r2, int, transform2& t)
{
    const engine_settings& s = active_settings();
    const double res = s.res_linear;
    const vector2 c0 = position_of(*r1.moving);
    const double r0 = r1.moving->circle_radius(1);
    const double f1 = ro(r1);
    const double f2 = ro(r2);
    vector2 u1 = direction_of(*r1.solved);
    vector2 u2 = direction_of(*r2.solved);
    if (r1.side() == 2)
        u1 = -u1;
    if (cd(r1) < -r0)
        u1 = -u1;
    if (r2.side() == 2)
        u2 = -u2;
    if (cd(r2) < -r0)
        u2 = -u2;
    const vector2 m1 = position_of(*r1.solved);
    const vector2 m2 = position_of(*r2.solved);
    const double c = u1.dot(u2);
    const double sn = u1.cross(u2);
    const double h1 = (m1 - c0).cross(u1) + f1;
    const double h2 = (m2 - c0).cross(u2) + f2;
    double d = c > 0.0 ? r0 : sn * sn * r0 - c * c * (h1 + h2) / 2.0;
    vector2 x;
    if (std::fabs(sn) >= s.res_angular) {
        // The sum and the difference of two unit directions are perpendicular, so the move splits
        // into two independent parts. A part whose divisor 1 + c or 1 - c nearly vanishes is
        // dropped below.
        const vector2 tp = (u1 + u2).perpendicular() * ((h1 + h2 + 2.0 * d) / 2.0) / (1.0 + c);
        const vector2 tm = (u1 - u2).perpendicular() * ((h1 - h2) / 2.0) / (1.0 - c);
        if (std::fabs(1.0 + c) < s.small_tolerance)
            x = c0 + tm;
        else if (std::fabs(1.0 - c) < s.small_tolerance)
            x = c0 + tp;
        else
            x = c0 + tp + tm;
    } else {
        const vector2 k1 = foot_on_line(c0, m1, u1) + u1.perpendicular() * f1;
        const vector2 k2 = foot_on_line(c0, m2, u2) + u2.perpendicular() * f2;
        d = (k1 - k2).length() / 2.0;
        if (std::fabs(f1) < res && std::fabs(f2) < res) {
            // Lines that coincide do not fix a radius: the centre is put at the current radius
            // from the line and no factor is added.
            if (std::fabs((k1 - k2).cross(u1)) < s.res_angular) {
                placement_constraint centre = r1;
                centre.configuration = 0;
                centre.value = r0;
                return place_point_from_line(centre, t);
            }
            x = (k1 + k2) / 2.0;
        } else {
            const vector2 y1 = k1 + u1.perpendicular() * (d + f1);
            const vector2 y2 = k2 + u2.perpendicular() * (d + f2);
            if ((y1 - y2).length() > res)
                return -1;
            x = y1;
        }
    }
    if (d < res)
        return -1;
    t.translate(x - c0);
    scale_by(t, d, r0);
    return 2;
}

int configuration_of_circle_two_points(const placement_constraint& r1, const placement_constraint& r2)
{
    const double res = res_linear();
    const int base = measure_configuration(r1, r2, 0);
    const double g1 = cd(r1);
    const double g2 = cd(r2);
    const double c = (g1 > res ? 1.0 : -1.0) * std::fabs(g1);
    const double m = (g2 > res ? 1.0 : -1.0) * std::fabs(g2);
    const double d = (position_of(*r1.solved) - position_of(*r2.solved)).length();
    const double h = (-d - c - m) / 2.0;
    const double r0 = r1.moving->circle_radius(1);
    // The added 4 marks a circle no larger than the lower limit h, while the radii between the
    // limits are barred; circle_by_two_points reads it back as k & 4 and then prefers h.
    return base + ((c - m) * (c - m) - d * d <= -res && r0 < h + res ? 4 : 0);
}

int configuration_of_circle_point_line(const placement_constraint& rp, const placement_constraint& rl)
{
    const double res = res_linear();
    const int base = measure_configuration(rp, rl, 0);
    const double r0 = rp.moving->circle_radius(1);
    const double e = r0 + cd(rl);
    const double dc = sd(position_of(*rp.moving), position_of(*rl.solved), direction_of(*rl.solved));
    int code = base;
    // Adds 2 when the centre's side and the sign of its configured distance agree, and 4 when that
    // distance vanishes and the side means nothing. circle_by_point_and_line decodes both bits
    // after subtracting one.
    if (sign_of(e) * (dc >= 0.0 ? 1.0 : -1.0) > 0.0)
        code += 2;
    if (std::fabs(e) < res)
        code += 4;
    return code;
}

double pair_weight_two_lines(const placement_constraint&, const placement_constraint&)
{
    return 1.0;
}

// Coincident points weigh nothing. With two positive distances the weight is 1 when they are equal
// and falls to 0 when they differ by d. With one, it peaks where the ratio is tan(22.5 degrees),
// about 0.414, and is 0 at ratios 0 and 1.
double pair_weight_two_points(const placement_constraint& r1, const placement_constraint& r2)
{
    const double res = res_linear();
    const double d = (position_of(*r1.solved) - position_of(*r2.solved)).length();
    if (d < res)
        return 0.0;
    const double h = cd(r1);
    const double g = cd(r2);
    const bool hp = h > res;
    const bool gp = g > res;
    if (!hp && !gp)
        return 1.0;
    if (hp && gp)
        return std::fabs(std::cos(2.0 * std::atan(std::fabs(std::fabs(g) - std::fabs(h)) / d)));
    if (hp)
        return std::fabs(std::sin(4.0 * std::atan(std::fabs(h) / (d + std::fabs(g)))));
    return std::fabs(std::sin(4.0 * std::atan(std::fabs(g) / (d + std::fabs(h)))));
}

double pair_weight_point_line(const placement_constraint& r1, const placement_constraint& r2)
{
    const double res = res_linear();
    const double pi = 3.14159265358979323846;
    const double c1 = cd(r1);
    const double c2 = cd(r2);
    const double a = std::fabs(c1);
    const double b = std::fabs(c2);
    const double t2 = c2 > res ? 1.0 : -1.0;
    const vector2 l0 = position_of(*r2.solved);
    const vector2 u = direction_of(*r2.solved);
    const double sp = sd(position_of(*r1.solved), l0, u);
    const double r0 = r1.moving->circle_radius(1);
    const double sc = sd(position_of(*r1.moving), l0, u);
    double sigma = sign_of(r0 + t2 * b) * (sc < 0.0 ? -1.0 : 1.0) > 0.0 ? 1.0 : -1.0;
    if (std::fabs(r0 + t2 * b) < res)
        sigma = sp > 0.0 ? 1.0 : -1.0;
    if (a >= res) {
        // At y = -1 the cosine is 1, which joins the constant 1 used below that; y = 0 gives about
        // 0.707 and y = 1 gives 0.
        const double y = (t2 * b - sigma * sp) / a;
        return y >= res - 1.0 ? std::cos(std::atan(y) + pi / 4.0) : 1.0;
    }
    if (b < res)
        return 1.0;
    // The solved point on the line: guard the division (the weight would be
    // infinite).
    if (std::fabs(sp) < res)
        return t2 > 0.0 ? 0.0 : 1.0;
    // With b = 1 and the point at 4 on side sigma the weight is 1 - 1/4 = 0.75. The other sign of
    // t2 divides by b instead, which is at least the resolution here.
    if (t2 > 0.0)
        return 1.0 - b / (sigma * sp);
    return sigma * sp > 0.0 ? 1.0 : sigma * sp / b + 1.0;
}

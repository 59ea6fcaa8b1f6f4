/*
 * Brings two constraints of one moving body to their values by intersecting circles and lines in
 * closed form, and reads from the sketched positions which of the possible solutions is shown. The
 * measuring side runs first, while the geometry still stands as sketched, and its code later
 * steers the construction, so the sign tests on both sides have to agree. Both sides reduce the
 * pair of records to one integer key and switch on it, swapping the records where a routine
 * expects them in a fixed order. A moving point between two lines is solved as lines moving past
 * fixed points and then inverted. The point and line routines change the caller's transform t only
 * on success.
 */
#include "constructive/constructions/two_constraints.h"

#include "constructive/constructions/curve_constructions.h"
#include "constructive/constructions/ellipse_offset.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// Codes run from 1, so 1 is subtracted first: codes 1, 2, 3, 4 give 0, 1, 0, 1 here and 0, 0, 1, 1
// in bit1.
int bit0(int code)
{
    return (code - 1) & 1;
}

int bit1(int code)
{
    return ((code - 1) >> 1) & 1;
}

int negative(double v)
{
    return v < 0.0 ? 1 : 0;
}

// The vector from the moving to the solved geometry of a distance record;
// when they coincide and a circle takes part, between their help points.
vector2 distance_vector(const placement_constraint& r, int* by_help = nullptr)
{
    const vector2 a = position_of(*r.moving);
    const vector2 p = position_of(*r.solved);
    if ((a - p).length() < active_settings().res_linear &&
        (is_circle_type(r.moving->type) || is_circle_type(r.solved->type))) {
        vector2 hm = a, hs = p;
        if (r.dimension) {
            r.dimension->help_point_on(hm, r.moving);
            r.dimension->help_point_on(hs, r.solved);
        }
        // Written only on this branch, so the caller must set the flag to 0 beforehand.
        if (by_help)
            *by_help = 1;
        return hs - hm;
    }
    return a - p;
}

// The two-distance translation on values: A1 to distance d1 from P1 and A2
// to d2 from P2, the body translating by T.
int two_distance_translation(const vector2& a1, const vector2& a2, const vector2& p1, const vector2& p2, double d1,
                             double d2, int code, vector2& out)
{
    const engine_settings& s = active_settings();
    const double res = s.res_linear;
    // Bit 0 holds the turning sense from the first distance vector to the second. A negative
    // distance is solved with its magnitude and the opposite sense, so two negative distances
    // cancel out.
    int c0 = bit0(code);
    const int c1 = bit1(code);
    if (d1 < 0.0) {
        d1 = -d1;
        c0 ^= 1;
    }
    if (d2 < 0.0) {
        d2 = -d2;
        c0 ^= 1;
    }
    // q is where A2 would stand with A1 exactly on P1. The moved A2 must therefore lie at d1 from
    // q and at d2 from P2, which makes the task an intersection of two circles whose centres are m
    // apart.
    const vector2 q = p1 - (a1 - a2);
    const vector2 l = q - p2;
    const double m = l.length();
    if (m < res) {
        // With common centres the circles either coincide or never meet. When they coincide, A2
        // keeps its present direction from P2 and only its distance changes.
        if (std::fabs(d1 - d2) > res)
            return -1;
        out = p2 - unit_vector(p2 - a2) * d2 - a2;
        return 1;
    }
    // The circles miss each other when they are too far apart or when one lies inside the other;
    // res of slack lets touching circles through.
    if (d1 + d2 < m - res || std::fabs(d1 - d2) > m + res)
        return -1;
    // f is the foot of the common chord on the line of centres. With m = 5, d1 = 3, d2 = 4: mm =
    // -0.28, q weighs 0.64 and P2 0.36, so f lies 3.2 from P2 and 1.8 from q.
    const double mm = (d1 * d1 - d2 * d2) / (m * m);
    const vector2 f = q * ((1.0 - mm) / 2.0) + p2 * ((1.0 + mm) / 2.0);
    const bool tangent = d1 + d2 < m + res || std::fabs(d1 - d2) > m - res;
    double h = 0.0;
    if (!tangent) {
        // h is the half chord divided by m, because it multiplies l, which has length m. In the
        // same example prod = 576 and h = sqrt(576 / 2500) = 0.48, giving a half chord of 2.4. The
        // root is skipped for touching circles, where prod can round to below zero.
        const double prod = (m + d1 - d2) * (m + d2 - d1) * (d1 + d2 + m) * (d1 + d2 - m);
        h = std::sqrt(prod / (4.0 * m * m * m * m));
    }
    const vector2 t1 = f + l.perpendicular() * h - a2;
    const vector2 t2 = f - l.perpendicular() * h - a2;
    if (tangent) {
        vector2 t = t1;
        const double e1 = (a1 + t - p1).length() - d1;
        if (std::fabs(e1) > res)
            t = t1 - unit_vector(a1 - p1) * e1;
        const double e2 = (a2 + t - p2).length() - d2;
        if (std::fabs(e2) > res)
            t = t1 - unit_vector(a2 - p2) * e2;
        // Setting h to 0 is only approximate within the tolerance band, so the result counts only
        // if both distances hold to res after the corrections.
        if (std::fabs((a1 + t - p1).length() - d1) > res || std::fabs((a2 + t - p2).length() - d2) > res)
            return -1;
        out = t;
        return 2;
    }
    const vector2 d = p1 - p2;
    const vector2 c = a1 - a2;
    // Only t1 is tested, and t2 is taken as its opposite. When the moving pair is parallel to the
    // solved pair, the two solutions mirror each other across the line P1 P2, and bit 1 picks the
    // side on which the pair's midpoint falls. Otherwise bit 0 decides. Both expressions match
    // those in configuration_of_two_distances.
    if (std::fabs(d.cross(c)) >= s.res_angular || c.length() <= res)
        out = negative((a1 + t1 - p1).cross(a2 + t1 - p2)) == c0 ? t1 : t2;
    else
        out = negative(((a1 + a2) / 2.0 + t1 - p1).cross(d)) == c1 ? t1 : t2;
    return 2;
}

// The side-signed value of a record: the value for side word 1, else negated.
double signed_of(const placement_constraint& r)
{
    return r.signed_value();
}

// Lines (m1, q) and (m2, s) of one body with signed distances s1, s2 of the
// solved points P1, P2 from them: the translation, or -1.
int two_line_translation(const vector2& m1, const vector2& q, const vector2& m2, const vector2& sd, double s1,
                         double s2, const vector2& p1, const vector2& p2, vector2& out)
{
    const engine_settings& set = active_settings();
    // Solved for x = P2 - T instead of the translation T. The first condition puts x on the line
    // through b along q, the second on the line through f along sd, so x is where they cross.
    const vector2 b = m1 + q.perpendicular() * s1 + (p2 - p1);
    const vector2 f = m2 + sd.perpendicular() * s2;
    vector2 x;
    const double det = sd.cross(q);
    if (std::fabs(det) > set.res_angular) {
        x = b + q * (sd.cross(f - b) / det);
    } else {
        // Parallel lines leave a solution only if they coincide. The foot of P2 on that line is
        // then taken, which gives the shortest translation and no slide along the lines.
        if (std::fabs(sd.cross(f - b)) >= set.res_linear)
            return -1;
        x = b + q * (p2 - b).dot(q);
    }
    out = p2 - x;
    return 2;
}

// The kinds act as base-4 digits, so 52 = 0 + 4 * 1 + 16 * 3 is a moving geometry of kind 0 with
// solved kinds 1 and 3. The kind of r2.moving does not enter the key; a pair with unlike moving
// kinds gets the same row as a pair alike.
int kind_key(const placement_constraint& r1, const placement_constraint& r2)
{
    return r1.moving->kind() + 4 * r1.solved->kind() + 16 * r2.solved->kind();
}

int is_parametric(const frustum_geometry* g)
{
    return g->type == ZEM_PARAMETRIC ? 1 : 0;
}

// The curve rows of both tables.
int construct_with_curve(int key, const placement_constraint& r1, const placement_constraint& r2,
                         int configuration, transform2& t, int translation_only)
{
    switch (key) {
    // Rows 12 and 48 are the same case with the records in either order; the swap puts the curve
    // record second for the callee. The parametric routine takes no configuration, which is why
    // measure_with_curve answers 0 for it.
    case 12:
        if (is_parametric(r1.solved))
            return place_by_distance_and_curve_offset(r2, r1, t);
        return place_by_distance_and_ellipse_offset(r2, r1, configuration, t);
    case 48:
        if (is_parametric(r2.solved))
            return place_by_distance_and_curve_offset(r1, r2, t);
        return place_by_distance_and_ellipse_offset(r1, r2, configuration, t);
    case 28:
        return place_by_curve_offset_and_line(r2, r1, t);
    case 52:
        return place_by_curve_offset_and_line(r1, r2, t);
    case 60:
        return place_by_two_curve_offsets(r1, r2, t);
    case 13:
        // The rows with a moving line and a curve have no translation-only construction;
        // measure_with_curve refuses the same keys, so both sides answer -1 together.
        return translation_only ? -1 : place_line_by_point_and_curve(r2, r1, configuration, t);
    case 49:
        return translation_only ? -1 : place_line_by_point_and_curve(r1, r2, configuration, t);
    case 61:
        return translation_only ? -1 : place_line_by_two_curves(r1, r2, t);
    default:
        return -1;
    }
}

// The keys, the record order and the translation_only refusals must stay in step with
// construct_with_curve, or a code would be measured for one arrangement and used for another.
int measure_with_curve(int key, const placement_constraint& r1, const placement_constraint& r2,
                       int translation_only)
{
    switch (key) {
    case 12:
        return is_parametric(r1.solved) ? 0 : configuration_of_distance_and_ellipse(r2, r1);
    case 48:
        return is_parametric(r2.solved) ? 0 : configuration_of_distance_and_ellipse(r1, r2);
    case 28:
    case 52:
        return 0;
    case 60:
        return configuration_of_two_curves(r1, r2);
    case 13:
        return translation_only ? -1 : configuration_of_line_point_curve(r2, r1);
    case 49:
        return translation_only ? -1 : configuration_of_line_point_curve(r1, r2);
    case 61:
        return translation_only ? -1 : 0;
    default:
        return -1;
    }
}

}  // namespace

int construct_two_constraints(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                              transform2& t, int translation_only)
{
    return translation_only ? construct_dispatch(r1, r2, configuration, t)
                            : construct_dispatch_rigid(r1, r2, configuration, t);
}

int measure_configuration(const placement_constraint& r1, const placement_constraint& r2, int translation_only)
{
    return translation_only ? measure_configuration_translating(r1, r2) : measure_configuration_rigid(r1, r2);
}

// Lines moving without rotation have at most one crossing to choose, so keys 1 and 20 pass no
// configuration, and the translating measure answers 0 for them.
int construct_dispatch(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                       transform2& t)
{
    const int key = kind_key(r1, r2);
    switch (key) {
    case 0:
        return translate_by_two_distances(r1, r2, configuration, t);
    case 1:
        return translate_lines_by_two_distances(r1, r2, t);
    case 4:
        return translate_by_distance_and_line(r2, r1, configuration, t);
    case 16:
        return translate_by_distance_and_line(r1, r2, configuration, t);
    case 20:
        return translate_point_between_lines(r1, r2, t);
    default:
        return construct_with_curve(key, r1, r2, configuration, t, 1);
    }
}

int construct_dispatch_rigid(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                             transform2& t)
{
    const int key = kind_key(r1, r2);
    switch (key) {
    case 0:
        return place_by_two_distances(r1, r2, configuration, t);
    case 1:
        return place_lines_by_two_distances(r1, r2, configuration, t);
    case 4:
        return place_by_distance_and_line(r2, r1, configuration, t);
    case 16:
        return place_by_distance_and_line(r1, r2, configuration, t);
    case 20:
        return place_point_between_lines(r1, r2, configuration, t);
    default:
        return construct_with_curve(key, r1, r2, configuration, t, 0);
    }
}

int measure_configuration_translating(const placement_constraint& r1, const placement_constraint& r2)
{
    const int key = kind_key(r1, r2);
    switch (key) {
    case 0:
        return configuration_of_two_distances(r1, r2);
    case 1:
    case 20:
        return 0;
    case 4:
        return configuration_of_distance_and_line(r2, r1);
    case 16:
        return configuration_of_distance_and_line(r1, r2);
    default:
        return measure_with_curve(key, r1, r2, 1);
    }
}

int measure_configuration_rigid(const placement_constraint& r1, const placement_constraint& r2)
{
    const int key = kind_key(r1, r2);
    switch (key) {
    case 0:
        return configuration_of_two_distances(r1, r2);
    case 1:
        return configuration_of_lines_and_points(r1, r2);
    case 4:
        return configuration_of_distance_and_line(r2, r1);
    case 16:
        return configuration_of_distance_and_line(r1, r2);
    case 20:
        // Reversed so that the lines count as moving and the points as solved, the same view
        // place_point_between_lines takes when it uses the code.
        return configuration_of_lines_and_points(r1.reversed(), r2.reversed());
    default:
        return measure_with_curve(key, r1, r2, 0);
    }
}

int translate_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                               transform2& t)
{
    vector2 move;
    const int n = two_distance_translation(position_of(*r1.moving), position_of(*r2.moving), position_of(*r1.solved),
                                           position_of(*r2.solved), r1.value, r2.value, configuration, move);
    if (n > 0)
        t.translate(move);
    return n;
}

int place_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                           transform2& t)
{
    vector2 a1 = position_of(*r1.moving);
    vector2 a2 = position_of(*r2.moving);
    const vector2 p1 = position_of(*r1.solved);
    const vector2 p2 = position_of(*r2.solved);
    // Turning the body cannot change the offset between moving points that coincide, so
    // translation is all that can help.
    if ((a1 - a2).length() < active_settings().size_tolerance)
        return translate_by_two_distances(r1, r2, configuration, t);
    vector2 move;
    // Translation is tried first, so the body keeps its orientation whenever that suffices.
    if (two_distance_translation(a1, a2, p1, p2, r1.value, r2.value, configuration, move) > 0) {
        t.translate(move);
        return 2;
    }
    // Turn the body about the origin onto the direction of the solved pair
    // (reversed when the pair is closer than the two distances together),
    // then translate.
    const vector2 g = unit_vector(a1 - a2);
    // Turning changes the gap m between the circle centres. Aligned pairs make it smallest, the
    // difference of the two lengths; opposed pairs make it largest, their sum. With solved points
    // 10 apart, moving points 6 apart and both distances 2, aligning gives m = 4 = d1 + d2, which
    // just reaches.
    vector2 h = unit_vector(p1 - p2);
    if (!((p1 - p2).length() > std::fabs(r1.value) + std::fabs(r2.value)))
        h = -h;
    transform2 turn;
    turn.set_rotation_about(vector2(0.0, 0.0), h.cross(g), h.dot(g));
    // The translation must be computed from the turned points, and t must receive the turn before
    // the translation, since move is only right for the body after turning.
    turn.apply_to_point(a1);
    turn.apply_to_point(a2);
    const int n = two_distance_translation(a1, a2, p1, p2, r1.value, r2.value, configuration, move);
    if (n > 0) {
        turn.compose_onto(t);
        t.translate(move);
    }
    return n;
}

int translate_lines_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, transform2& t)
{
    vector2 move;
    const int n = two_line_translation(position_of(*r1.moving), direction_of(*r1.moving), position_of(*r2.moving),
                                       direction_of(*r2.moving), signed_of(r1), signed_of(r2),
                                       position_of(*r1.solved), position_of(*r2.solved), move);
    if (n > 0)
        t.translate(move);
    return n;
}

int place_lines_by_two_distances(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                                 transform2& t)
{
    const engine_settings& set = active_settings();
    const double res = set.res_linear;
    const double tol2 = set.res_angular;
    const vector2 q = direction_of(*r1.moving);
    const vector2 sd = direction_of(*r2.moving);
    // Lines that are not parallel can meet any two signed distances by translation alone, so
    // rotation is left to the parallel case.
    if (std::fabs(q.cross(sd)) > tol2)
        return translate_lines_by_two_distances(r1, r2, t);
    const vector2 m1 = position_of(*r1.moving);
    const vector2 m2 = position_of(*r2.moving);
    const vector2 p1 = position_of(*r1.solved);
    const vector2 p2 = position_of(*r2.solved);
    const double e1 = signed_of(r1);
    double e2 = signed_of(r2);
    // Restates the second distance against the first line: the sign flips if the lines run in
    // opposite directions, then the spacing is added. For equal directions, a spacing of 3 and e2
    // = 2 give 5. From here on a single line has to lie at e1 from P1 and e2 from P2.
    if (q.dot(sd) < 0.0)
        e2 = -e2;
    e2 += (m2 - m1).cross(q);
    const vector2 b = p1 - p2;
    const double c = b.length();
    const double diff = e1 - e2;
    if (c < res) {
        // Coinciding points cannot have two different distances from one line. If the distances
        // agree, the line only shifts along its normal by the current distance less the wanted
        // one.
        if (std::fabs(diff) > res)
            return -1;
        t.translate(q.perpendicular() * ((p1 - m1).cross(q) - e1));
        return 1;
    }
    if (std::fabs(diff) > c + res)
        return -1;
    const vector2 u = b / c;
    // k is the wanted line direction, with (P1 - P2) cross k = diff. For c = 5 and diff = 3, a =
    // 0.8 and bb = -0.6. At the limit |diff| = c the root is replaced by 0 and both solutions
    // merge.
    double a = std::fabs(diff) >= c - res ? 0.0 : std::sqrt((c - diff) * (c + diff)) / c;
    const double bb = -diff / c;
    // The sign of a is the sign of (P1 - P2) along the line, the quantity
    // configuration_of_lines_and_points tests.
    if (configuration > 1)
        a = -a;
    const vector2 k = u * a + u.perpendicular() * bb;
    const double dd = k.dot(q);
    const double ss = k.cross(q);
    // ss and dd are the sine and cosine of the turn from q to k. Near-parallel directions would
    // put the rotation centre below at a huge distance, so the line is shifted onto x0, a point of
    // the wanted line, and given a half turn there if it must run the other way.
    if (std::fabs(ss) <= 0.1 * tol2) {
        const vector2 x0 = ((p1 + p2) - k.perpendicular() * (e1 + e2)) / 2.0;
        t.translate(k.perpendicular() * (x0 - m1).cross(k));
        if (dd < 0.0)
            t.rotate_about(x0, 0.0, -1.0);
    } else {
        // The centre is where the present line crosses the wanted one, so one rotation about it
        // gives both the direction and the position.
        const vector2 centre = m1 + q * (((m1 - (p1 + p2) / 2.0).cross(k) + (e1 + e2) / 2.0) / ss);
        t.rotate_about(centre, ss, dd);
    }
    return 2;
}

int translate_by_distance_and_line(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                                   transform2& t)
{
    const double res = active_settings().res_linear;
    const vector2 a1 = position_of(*r1.moving);
    const vector2 a2 = position_of(*r2.moving);
    const vector2 p1 = position_of(*r1.solved);
    const vector2 o = position_of(*r2.solved);
    const vector2 u = direction_of(*r2.solved);
    const int w = r2.side();
    const double v = r2.value;
    // A side word of 1 keeps the sign of v and 2 reverses it. Any other side word gives -|v|,
    // whatever the sign of v.
    const double e = (v >= 0.0 ? w == 1 : w == 2) ? std::fabs(v) : -std::fabs(v);
    double d1 = r1.value;
    int k = configuration - 1;
    if (d1 < 0.0) {
        d1 = -d1;
        // A negative distance swaps the two solutions: configuration 1 gives k = 1 and 2 gives k =
        // 0.
        k = 2 - configuration;
    }
    // Shifting the line by A1 - A2 turns the condition on A2 into one on A1. A1 then lies on the
    // circle about P1, diff away from P1 across the line and c along it: for d1 = 5 and diff = 3,
    // c is 4, or -4 for configuration 2.
    const vector2 o2 = o + (a1 - a2);
    const double diff = e - (p1 - o2).cross(u);
    if (d1 < std::fabs(diff) - res)
        return -1;
    double c = d1 <= std::fabs(diff) + res ? 0.0 : std::sqrt((d1 + diff) * (d1 - diff));
    if (k > 0)
        c = -c;
    t.translate(p1 + u * c + u.perpendicular() * diff - a1);
    return 2;
}

// The body is not turned even where it may be, so this fails exactly when the translation does.
int place_by_distance_and_line(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                               transform2& t)
{
    return translate_by_distance_and_line(r1, r2, configuration, t);
}

// Moving the lines by T relative to fixed points equals moving the points by -T. Reversing a
// record keeps its side word and value, so the signed distances stay the same.
int translate_point_between_lines(const placement_constraint& r1, const placement_constraint& r2, transform2& t)
{
    transform2 p;
    const int n = translate_lines_by_two_distances(r1.reversed(), r2.reversed(), p);
    if (n > 0)
        t.translate(-p.translation());
    return n;
}

int place_point_between_lines(const placement_constraint& r1, const placement_constraint& r2, int configuration,
                              transform2& t)
{
    transform2 p;
    const int n = place_lines_by_two_distances(r1.reversed(), r2.reversed(), configuration, p);
    if (n > 0) {
        transform2 inverse;
        // With a rotation involved, negating the translation is not enough; the whole rigid motion
        // of the lines is inverted before it is added to t.
        inverse.set_inverse(p);
        inverse.compose_onto(t);
    }
    return n;
}

int configuration_of_two_distances(const placement_constraint& r1, const placement_constraint& r2)
{
    const vector2 v1 = distance_vector(r1);
    const vector2 v2 = distance_vector(r2);
    const vector2 a1 = position_of(*r1.moving);
    const vector2 a2 = position_of(*r2.moving);
    const vector2 p1 = position_of(*r1.solved);
    const vector2 p2 = position_of(*r2.solved);
    // A zero cross product counts as not negative, so degenerate positions fall to the lower code.
    // A negative first product with the midpoint on the non-negative side gives 2; both negative
    // give 4.
    return 1 + negative(v1.cross(v2)) + 2 * negative(((a1 + a2) / 2.0 - p1).cross(p1 - p2));
}

int configuration_of_distance_and_line(const placement_constraint& r1, const placement_constraint& r2)
{
    const vector2 u = direction_of(*r2.solved);
    int by_help = 0;
    const vector2 v = distance_vector(r1, &by_help);
    // Only the sign of the component along the line matters. It corresponds to the sign of c in
    // translate_by_distance_and_line, and zero gives 1.
    const double delta = by_help ? v.dot(u) : unit_vector(v).dot(u);
    return delta >= 0.0 ? 1 : 2;
}

// Needs the line as r1.moving and the points as the solved ends, so callers with a moving point
// must pass reversed records.
int configuration_of_lines_and_points(const placement_constraint& r1, const placement_constraint& r2)
{
    return (position_of(*r1.solved) - position_of(*r2.solved)).dot(direction_of(*r1.moving)) >= 0.0 ? 1 : 2;
}

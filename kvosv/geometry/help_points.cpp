/*
 * Finds the points at which a dimension attaches to its two geometries and checks them against the
 * dimension's configuration code and value. help_point_solve turns the stored end data into a pair
 * of closest_end records, by refining stored locations or by projection when there are none.
 * configuration_match judges such a pair, and its callers use it to move circle ends to the
 * opposite side until the code or value fits. An ellipse or parametric curve is located by its
 * parameter and other types by the point, so the records are read and written through the
 * help_location functions.
 */
#include "geometry/help_points.h"

#include "geometry/configuration_codes.h"
#include "geometry/ellipse.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double one_degree = 0.017453292519943295;

double res_linear()
{
    return active_settings().res_linear;
}

bool is_curve_kind(int type)
{
    return type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC;
}

// The point of g nearest p into h; answers 0 when the search failed.
int set_nearest(const geometry_values& g, closest_end& h, const vector2& p)
{
    // The found point is stored even when the search failed. A parametric curve ignores it, so h
    // must already hold a valid start.
    int failed = 0;
    const vector2 q = nearest_point_on_geometry(p, g.plain, &failed);
    set_help_location_point(g, h, q);
    return failed ? 0 : 1;
}

// The closest pair of project_onto_geometry into h1 (on g1) and h2 (on g2);
// answers 0 when the search failed.
int set_projection(const geometry_values& g1, const geometry_values& g2, closest_end& h1, closest_end& h2)
{
    vector2 p1, p2;
    int failed = 0;
    // g2 goes in before g1, yet p1 is the point on g1 and p2 the point on g2.
    project_onto_geometry(p1, p2, g2.plain, g1.plain, &failed);
    set_help_location_point(g1, h1, p1);
    set_help_location_point(g2, h2, p2);
    return failed ? 0 : 1;
}

double gap(const geometry_values& g1, const closest_end& h1, const geometry_values& g2, const closest_end& h2)
{
    return (help_location_point(g1, h1) - help_location_point(g2, h2)).length();
}

// The centre of a circle-type end, the attachment point of another.
vector2 centre_or_location(const geometry_values& g, const closest_end& h)
{
    return is_circle_type(g.type()) ? g.plain.position : help_location_point(g, h);
}

void set_antipode(const geometry_values& g, closest_end& h)
{
    // Mirrors the point through the centre: centre (3, 0) and point (5, 0) give (1, 0). Doing it
    // twice returns to the start.
    set_help_location_point(g, h, 2.0 * g.plain.position - help_location_point(g, h));
}

int configuration_bits(const vector2& k1, const vector2& k2, const vector2& x1, const vector2& x2, const vector2& u)
{
    const double lin = res_linear();
    // Bits 1 and 2 say that an attachment point lies on the u side of its centre, equality within
    // the tolerance included; bit 4 says that x1 lies beyond x2 by more than the tolerance. With u
    // = (1, 0), k1 = (8, 0), x1 = (10, 0), k2 = (2, 0) and x2 = (0, 0) the terms are 0, 2 and 4,
    // giving 6.
    return ((k1 - x1).dot(u) > -lin ? 1 : 0) + ((k2 - x2).dot(u) > -lin ? 2 : 0) + ((x1 - x2).dot(u) > lin ? 4 : 0);
}

// help_point_solve's cases where one end is refreshed and the pair refined.
int refine_and_match(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end, int code,
                     const closest_end& s1, const closest_end& s2, closest_end& help1, closest_end& help2)
{
    if (!closest_points_of(g1, s1, g2, s2, help1, help2))
        return HELP_POINTS_FAILED;
    return configuration_match(g1, g2, end, code, help1, help2, 0);
}

}  // namespace

dimension_end_data dimension_end_data::exchanged() const
{
    dimension_end_data e = *this;
    e.on[0] = on[1];
    e.on[1] = on[0];
    return e;
}

int is_point_location_type(int type)
{
    return type == ZEM_POINT || type == ZEM_LINE || is_circle_type(type) ? 1 : 0;
}

// Gives a defined start for a search. For a circle this is the centre, not a point on its rim.
closest_end fresh_help_location(const geometry_values& g)
{
    closest_end h;
    h.parameter = 0.0;
    h.point = is_curve_kind(g.type()) ? point_at_parameter(g, 0.0) : g.plain.position;
    return h;
}

vector2 help_location_point(const geometry_values& g, const closest_end& h)
{
    // For a curve kind the point is recomputed from the parameter, so changing h.point alone has
    // no effect there.
    return is_curve_kind(g.type()) ? point_at_parameter(g, h.parameter) : h.point;
}

void set_help_location_point(const geometry_values& g, closest_end& h, const vector2& p)
{
    // An ellipse keeps the angle of p and the ellipse point at that angle, so p itself is lost
    // when it lies off the ellipse. For a parametric curve nothing is written; its location is set
    // by parameter instead.
    if (g.type() == ZEM_ELLIPSE) {
        const ellipse_values e = g.plain.as_ellipse();
        h.parameter = ellipse_angle_of(e, p - e.centre);
        h.point = ellipse_point_at(e, h.parameter);
    } else if (g.type() != ZEM_PARAMETRIC) {
        h.point = p;
    }
}

void set_help_location_parameter(const geometry_values& g, closest_end& h, double t)
{
    if (!is_curve_kind(g.type()))
        return;
    double start = 0.0;
    double end = 0.0;
    // The parameter is held within the curve's limits: with limits 0 and 2, 2.5 becomes 2. An
    // ellipse, or a curve without limits, keeps t as given.
    if (g.type() == ZEM_PARAMETRIC && g.curve && g.curve->limits(start, end)) {
        if (t > end)
            t = end;
        else if (t < start)
            t = start;
    }
    h.parameter = t;
    h.point = point_at_parameter(g, t);
}

int dimension_help_location(const geometry_values& g, const help_end_data& end, closest_end& out)
{
    return refreshed_help_location(g, end, 0, 1, out);
}

int refreshed_help_location(const geometry_values& g, const help_end_data& end, int sign_flags, int first,
                            closest_end& out)
{
    // The answer is 0, but out still receives the position, except on a parametric curve, where it
    // keeps its earlier contents.
    if (!end.has_location) {
        set_help_location_point(g, out, g.plain.position);
        return 0;
    }
    if (is_curve_kind(g.type())) {
        set_help_location_parameter(g, out, end.parameter);
        return 1;
    }
    vector2 p = end.point;
    // Bit 2 belongs to the first end and bit 4 to the second, so flags of 4 mirror only the second
    // end through its geometry's position.
    if (sign_flags & (first ? 2 : 4))
        p = 2.0 * g.plain.position - p;
    int failed = 0;
    // The stored or mirrored point need not lie on g. If the search fails, the unmoved point is
    // used and the answer is still 1.
    const vector2 snapped = nearest_point_on_geometry(p, g.plain, &failed);
    set_help_location_point(g, out, failed ? p : snapped);
    return 1;
}

vector2 dimension_help_point(const geometry_values& g, const help_end_data& end)
{
    closest_end h = fresh_help_location(g);
    dimension_help_location(g, end, h);
    return help_location_point(g, h);
}

namespace {

// The closest point of the parametric curve g towards other, searched from
// the best of evenly spaced samples between the curve's limits (from 0 on a
// curve without limits): 1 with its parameter.
int sampled_closest_parameter(double& t, const geometry_values& g, const geometry_values& other)
{
    if (!g.curve)
        return 0;
    double start = 0.0, end = 0.0;
    double seed = 0.0;
    if (g.curve->limits(start, end)) {
        constexpr int samples = 64;
        // The negative start makes the first sample count, and on equal distances the earlier
        // sample stays. Both limits are sampled, 65 points in all, so limits 0 and 2 give steps of
        // 1/32.
        double best = -1.0;
        for (int i = 0; i <= samples; ++i) {
            const double s = start + (end - start) * i / samples;
            const double d = distance_to_geometry(point_at_parameter(g, s), other.plain);
            if (best < 0.0 || d < best) {
                best = d;
                seed = s;
            }
        }
    }
    closest_end h1 = fresh_help_location(g);
    closest_end h2 = fresh_help_location(other);
    set_help_location_parameter(g, h1, seed);
    closest_end k1 = h1, k2 = h2;
    const int found = closest_points_of(g, h1, other, h2, k1, k2);
    // A failed refinement still hands back the best sample in t, with the answer 0.
    t = found ? k1.parameter : seed;
    return found;
}

}  // namespace

int end_parameter_on_curve(double& t, const geometry_values& g, const dimension_end_data& end,
                           const geometry_values& other)
{
    // A stored parameter is taken as it is, and the other geometry is then not looked at.
    if (end.on[0].has_location) {
        t = end.on[0].parameter;
        return 1;
    }
    if (other.type() == ZEM_PARAMETRIC) {
        double t2 = 0.0;
        return curve_pair_parameters(t, t2, g, other, end);
    }
    if (g.type() == ZEM_PARAMETRIC)
        return sampled_closest_parameter(t, g, other);
    closest_end h1 = fresh_help_location(g);
    closest_end h2 = fresh_help_location(other);
    const int found = g.type() == ZEM_ELLIPSE ? ellipse_closest_points(g.plain.as_ellipse(), other.plain, h1, h2) : 0;
    t = found ? h1.parameter : 0.0;
    return found;
}

int closest_parameters(double& t, const geometry_values& g1, const dimension_end_data* end,
                       const geometry_values& g2)
{
    closest_end h1 = fresh_help_location(g1);
    closest_end h2 = fresh_help_location(g2);
    if (end && end->on[0].has_location) {
        dimension_help_location(g1, end->on[0], h1);
        dimension_help_location(g2, end->on[1], h2);
        closest_end k1 = fresh_help_location(g1);
        closest_end k2 = fresh_help_location(g2);
        const int found = closest_points_of(g1, h1, g2, h2, k1, k2);
        t = found ? k1.parameter : h1.parameter;
        return found;
    }
    const int found = g1.type() == ZEM_ELLIPSE ? ellipse_closest_points(g1.plain.as_ellipse(), g2.plain, h1, h2) : 0;
    // Unlike the branch above, a failure here leaves t as the caller had it.
    if (found)
        t = h1.parameter;
    return found;
}

int curve_pair_parameters(double& t1, double& t2, const geometry_values& g1, const geometry_values& g2,
                          const dimension_end_data& end)
{
    closest_end h1 = fresh_help_location(g1);
    closest_end h2 = fresh_help_location(g2);
    const int b1 = end.on[0].has_location;
    const int b2 = end.on[1].has_location;
    // Without help locations a failed search writes these seeds.
    double seed1 = 0.0;
    double seed2 = 0.0;
    if (b1 && b2) {
        seed1 = end.on[0].parameter;
        seed2 = end.on[1].parameter;
        set_help_location_parameter(g1, h1, seed1);
        set_help_location_parameter(g2, h2, seed2);
    } else if (b1) {
        seed1 = end.on[0].parameter;
        set_help_location_parameter(g1, h1, seed1);
        // With one stored end, the search for the other starts at the point nearest to it. A
        // parametric g2 does not take that point and starts from parameter 0.
        set_nearest(g2, h2, help_location_point(g1, h1));
        seed2 = h2.parameter;
    } else if (b2) {
        seed2 = end.on[1].parameter;
        set_help_location_parameter(g2, h2, seed2);
        set_nearest(g1, h1, help_location_point(g2, h2));
        seed1 = h1.parameter;
    }
    int found = 0;
    // The search overwrites its own starting values, which is why the seeds were saved beforehand.
    // With no stored end only an ellipse as g1 is searched; otherwise both parameters come out as
    // 0.
    if (b1 || b2)
        found = closest_points_of(g1, h1, g2, h2, h1, h2);
    else if (g1.type() == ZEM_ELLIPSE)
        found = ellipse_closest_points(g1.plain.as_ellipse(), g2.plain, h1, h2);
    t1 = found ? h1.parameter : seed1;
    t2 = found ? h2.parameter : seed2;
    return found;
}

int help_point_solve(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end, int code,
                     closest_end& help1, closest_end& help2)
{
    const int h1 = end.on[0].has_location;
    const int h2 = end.on[1].has_location;
    closest_end s1 = fresh_help_location(g1);
    closest_end s2 = fresh_help_location(g2);
    // A stored parameter is usable only on a type that is not located by a point, and only when it
    // was set. A located end that fails this test is rebuilt by refreshed_help_location.
    const int ok1 = h1 && !is_point_location_type(g1.type()) && end.on[0].parameter_set;
    const int ok2 = h2 && !is_point_location_type(g2.type()) && end.on[1].parameter_set;
    if (ok1) {
        set_help_location_parameter(g1, s1, end.on[0].parameter);
        set_help_location_parameter(g1, help1, end.on[0].parameter);
    }
    if (ok2) {
        set_help_location_parameter(g2, s2, end.on[1].parameter);
        set_help_location_parameter(g2, help2, end.on[1].parameter);
    }
    if (ok1) {
        if (ok2)
            return closest_points_of(g1, s1, g2, s2, help1, help2) ? HELP_POINTS_MATCH : HELP_POINTS_FAILED;
        if (h2) {
            refreshed_help_location(g2, end.on[1], end.sign_flags, 0, s2);
            return refine_and_match(g1, g2, end, code, s1, s2, help1, help2);
        }
        // The first end stays at its stored parameter and only the second is searched for; the
        // code is not consulted.
        help1 = s1;
        return set_nearest(g2, help2, help_location_point(g1, help1)) ? HELP_POINTS_MATCH : HELP_POINTS_FAILED;
    }
    if (ok2) {
        if (!h1) {
            help2 = s2;
            return set_nearest(g1, help1, help_location_point(g2, help2)) ? HELP_POINTS_MATCH : HELP_POINTS_FAILED;
        }
        refreshed_help_location(g1, end.on[0], end.sign_flags, 1, s1);
        return refine_and_match(g1, g2, end, code, s1, s2, help1, help2);
    }
    // An unlocated circle starts at its point nearest the located end, because its fresh location
    // would be the centre.
    if (h1 && !h2 && is_circle_type(g2.type())) {
        refreshed_help_location(g1, end.on[0], end.sign_flags, 1, s1);
        set_nearest(g2, s2, help_location_point(g1, s1));
        return closest_points_of(g1, s1, g2, s2, help1, help2) ? HELP_POINTS_MATCH : HELP_POINTS_FAILED;
    }
    if (h2 && !h1 && is_circle_type(g1.type())) {
        refreshed_help_location(g2, end.on[1], end.sign_flags, 0, s2);
        set_nearest(g1, s1, help_location_point(g2, s2));
        return closest_points_of(g1, s1, g2, s2, help1, help2) ? HELP_POINTS_MATCH : HELP_POINTS_FAILED;
    }
    // At least one end is located here; an unlocated one starts from its default place. If the
    // search fails, the caller still receives these starts.
    if (h1 || h2) {
        refreshed_help_location(g1, end.on[0], end.sign_flags, 1, s1);
        refreshed_help_location(g2, end.on[1], end.sign_flags, 0, s2);
        if (closest_points_of(g1, s1, g2, s2, help1, help2))
            return configuration_match(g1, g2, end, code, help1, help2, 0);
        help1 = s1;
        help2 = s2;
        return HELP_POINTS_FAILED;
    }
    return set_projection(g1, g2, help1, help2) ? HELP_POINTS_MATCH : HELP_POINTS_FAILED;
}

int help_points_attach(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                       int code, closest_end& help1, closest_end& help2)
{
    // A reversed or mismatched pair still counts as attached; only a failed search gives 0.
    return help_point_solve(g1, g2, end, code, help1, help2) != HELP_POINTS_FAILED ? 1 : 0;
}

int configuration_match(const geometry_values& g1, const geometry_values& g2, const dimension_end_data&, int code,
                        closest_end& help1, closest_end& help2, int mode)
{
    const int circle1 = is_circle_type(g1.type());
    const int circle2 = is_circle_type(g2.type());
    // The code is about the sides of circles, so a pair without one fits every code.
    if (!circle1 && !circle2)
        return HELP_POINTS_MATCH;
    // Mode 0 compares all three bits and the other modes leave out bit 4, the order of the
    // centres. The bit of an end that is not a circle is dropped too, because its k and x are the
    // same point.
    int mask = mode == 0 ? 7 : 3;
    if (!circle1)
        mask &= ~1;
    if (!circle2)
        mask &= ~2;
    // The flips stay in help1 and help2, even when the answer is a mismatch. Called with modes 1
    // to 4 in turn on two circles, this tries neither end flipped, the first, both, and then the
    // second alone.
    if (mode == 2) {
        if (!circle1)
            return HELP_POINTS_MISMATCH;
        set_antipode(g1, help1);
    } else if (mode == 3) {
        if (!circle2)
            return HELP_POINTS_MISMATCH;
        set_antipode(g2, help2);
    } else if (mode == 4) {
        if (!circle1 || !circle2)
            return HELP_POINTS_MISMATCH;
        set_antipode(g1, help1);
    }
    const vector2 k1 = help_location_point(g1, help1);
    const vector2 k2 = help_location_point(g2, help2);
    const vector2 x1 = centre_or_location(g1, help1);
    const vector2 x2 = centre_or_location(g2, help2);
    const vector2 u = configuration_direction(k1, k2, x1, x2);
    // Codes 10 to 17 carry the bits 0 to 7. For two circles code 16 wants 6 in mode 0, but 6 & 3 =
    // 2 in the other modes.
    const int wanted = (code - 10) & mask;
    if ((configuration_bits(k1, k2, x1, x2, u) & mask) == wanted)
        return HELP_POINTS_MATCH;
    // The pair that gives 6 for u = (1, 0) in configuration_bits gives 1 for (-1, 0), so in mode 0
    // it matches code 16 and is reversed for code 11.
    if ((configuration_bits(k1, k2, x1, x2, -u) & mask) == wanted)
        return HELP_POINTS_REVERSED;
    return HELP_POINTS_MISMATCH;
}

int match_dimension_value(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                          int code, double value, closest_end& help1, closest_end& help2)
{
    const double lin = res_linear();
    closest_end h1 = fresh_help_location(g1);
    closest_end h2 = fresh_help_location(g2);
    const int a = help_point_solve(g1, g2, end, code, h1, h2);
    if (a == HELP_POINTS_FAILED)
        return 0;
    // The gap is a length and never negative, so a reversed pair stands for a negative value: gap
    // 5 reversed realises -5.
    int sign = a == HELP_POINTS_REVERSED ? -1 : 1;
    double d = gap(g1, h1, g2, h2);
    // The caller's ends are written only here and in the touching case below, so an answer of 0
    // leaves them unchanged.
    const auto take = [&](int answer) {
        help1 = h1;
        help2 = h2;
        return answer;
    };
    if (std::fabs(sign * d - value) < lin)
        return take(sign);
    if (!is_circle_type(g1.type()) && !is_circle_type(g2.type())) {
        if (std::fabs(-sign * d - value) < lin)
            return take(-sign);
    } else {
        // The modes must run in this order because each flip builds on the one before, even across
        // a continue. Circles of radius 2 with centres 10 apart have facing points 6 apart;
        // flipping one end makes the gap 10 and flipping both makes it 14.
        for (int mode = 1; mode <= 4; ++mode) {
            const int f = configuration_match(g1, g2, end, code, h1, h2, mode);
            if (f == HELP_POINTS_MISMATCH)
                continue;
            sign = f == HELP_POINTS_REVERSED ? -1 : 1;
            d = gap(g1, h1, g2, h2);
            if (std::fabs(sign * d - value) < lin)
                return take(sign);
        }
    }
    // Touching: the closest pair realises a zero value.
    if (std::fabs(value) < lin && g1.type() != ZEM_PARAMETRIC && g2.type() != ZEM_PARAMETRIC) {
        vector2 q1, q2;
        int failed = 0;
        project_onto_geometry(q1, q2, g2.plain, g1.plain, &failed);
        if (!failed && std::fabs((q1 - q2).length() - value) < lin) {
            set_help_location_point(g1, help1, q1);
            set_help_location_point(g2, help2, q2);
            return 1;
        }
    }
    return 0;
}

int solve_help_configuration(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                             int code, closest_end& help1, closest_end& help2)
{
    const int b = help_point_solve(g1, g2, end, code, help1, help2);
    if (!is_circle_type(g1.type()) && !is_circle_type(g2.type()))
        return b;
    if (b == HELP_POINTS_FAILED || b == HELP_POINTS_MATCH)
        return b;
    // A full round first looks for an exact match, so a reversed pair is accepted only when that
    // round found none.
    for (int mode = 1; mode <= 4; ++mode)
        if (configuration_match(g1, g2, end, code, help1, help2, mode) == HELP_POINTS_MATCH)
            return HELP_POINTS_MATCH;
    // This round continues from the ends as the first one left them. Two rounds flip each circle
    // an even number of times, so after a mismatch the ends are back where they began.
    for (int mode = 0; mode <= 4; ++mode) {
        const int f = configuration_match(g1, g2, end, code, help1, help2, mode);
        if (f == HELP_POINTS_REVERSED || f == HELP_POINTS_MATCH)
            return f;
    }
    return HELP_POINTS_MISMATCH;
}

int refreshed_dimension_help_points(const geometry_values& g1, const geometry_values& g2,
                                    const dimension_end_data& end, int code, int use_value, double value,
                                    closest_end& help1, closest_end& help2)
{
    if (!end.has_help_on_either())
        return 0;
    help1 = fresh_help_location(g1);
    help2 = fresh_help_location(g2);
    // The value is tried first. When it cannot be met, the ends are still placed by the code, and
    // the outcome of that attempt is not passed on.
    if (!use_value || match_dimension_value(g1, g2, end, code, value, help1, help2) == 0)
        solve_help_configuration(g1, g2, end, code, help1, help2);
    // The mask tells which ends have a stored location, not whether a search succeeded: 3 for
    // both, 2 for the second alone.
    return (end.on[0].has_location ? 1 : 0) | (end.on[1].has_location ? 2 : 0);
}

double help_point_distance(int code, const geometry_values& first_g, const geometry_values& second_g, int first,
                           const dimension_end_data& end_in)
{
    const geometry_values& g1 = first ? first_g : second_g;
    const geometry_values& g2 = first ? second_g : first_g;
    // The end data is exchanged together with the geometries, so on[0] still belongs to g1.
    const dimension_end_data end = first ? end_in : end_in.exchanged();
    const engine_settings& s = active_settings();
    if (!end.has_help_on_either()) {
        const int c1 = is_circle_type(g1.type());
        const int c2 = is_circle_type(g2.type());
        // Without stored locations, code 0 measures a circle from its centre: two circles with
        // centres 10 apart give 10 whatever their radii.
        if (code == 0 && (c1 || c2)) {
            if (c1 && c2)
                return (g1.plain.position - g2.plain.position).length();
            return c1 ? distance_to_geometry(g1.plain.position, g2.plain)
                      : distance_to_geometry(g2.plain.position, g1.plain);
        }
        vector2 p1, p2;
        int failed = 0;
        project_onto_geometry(p1, p2, g2.plain, g1.plain, &failed);
        // A failure is told by a negative number, which no distance can be.
        return failed ? -(s.res_linear / s.res_angular) : (p1 - p2).length();
    }
    closest_end h1 = fresh_help_location(g1);
    closest_end h2 = fresh_help_location(g2);
    if (help_point_solve(g1, g2, end, code, h1, h2) == HELP_POINTS_FAILED)
        return -s.res_linear;
    return gap(g1, h1, g2, h2);
}

int dimension_pair_satisfied(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                             int code, int first)
{
    if (end.has_help_on_either()) {
        closest_end h1 = fresh_help_location(first ? g1 : g2);
        closest_end h2 = fresh_help_location(first ? g2 : g1);
        const int m = first ? match_dimension_value(g1, g2, end, code, end.value, h1, h2)
                            : match_dimension_value(g2, g1, end.exchanged(), code, end.value, h1, h2);
        return m != 0 ? 1 : 0;
    }
    // The end data goes in unexchanged because help_point_distance exchanges it itself.
    return std::fabs(help_point_distance(code, g1, g2, first, end) - end.value) < res_linear() ? 1 : 0;
}

int help_points_same_side(const geometry_values& g, const geometry_values& a, const geometry_values& b,
                          const help_end_data& end_a, const help_end_data& end_b)
{
    const auto side_point = [&](const geometry_values& other, const help_end_data& end) {
        if (end.has_location)
            return end.point;
        vector2 on_g, on_other;
        project_onto_geometry(on_g, on_other, other.plain, g.plain, nullptr);
        return on_g;
    };
    const vector2 c = g.plain.position;
    // The two directions from the centre must be less than 90 degrees apart. A right angle, or a
    // point at the centre, gives 0.
    return (side_point(a, end_a) - c).dot(side_point(b, end_b) - c) > 0.0 ? 1 : 0;
}

int help_points_opposed(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end)
{
    if (!end.on[0].has_location || !end.on[1].has_location)
        return 0;
    // Offsets (2, 0) and (-3, 1) from their own positions have the dot product -6 and count as
    // opposed.
    return (end.on[0].point - g1.plain.position).dot(end.on[1].point - g2.plain.position) < 0.0 ? 1 : 0;
}

int help_points_agree(const geometry_values& g, const closest_end& h1, const closest_end& h2)
{
    if (is_circle_type(g.type())) {
        const vector2 c = g.plain.position;
        const double d = unit_vector(help_location_point(g, h1) - c).dot(unit_vector(help_location_point(g, h2) - c));
        // Rounding can push the product just above 1, where acos has no value and the comparison
        // would fail, so that case is accepted first.
        return d > 1.0 || std::acos(d) < one_degree ? 1 : 0;
    }
    if (g.type() == ZEM_LINE)
        return 1;
    if (g.type() == ZEM_ELLIPSE) {
        // Angles wrap round: 0.005 and 6.28 differ by 6.275, but 2 pi less that is about 0.008,
        // below one degree, so they agree.
        const double d = std::fmod(std::fabs(h1.parameter - h2.parameter), two_pi);
        return d < one_degree || two_pi - d < one_degree ? 1 : 0;
    }
    return 0;
}

int triangle_help_points_agree(const geometry_values& g1, const geometry_values& g2, const geometry_values& g3,
                               const dimension_end_data& end12, const dimension_end_data& end23,
                               const dimension_end_data& end13, int code12, int code23, int code13)
{
    closest_end a1 = fresh_help_location(g1), a2 = fresh_help_location(g2);
    closest_end b2 = fresh_help_location(g2), b3 = fresh_help_location(g3);
    closest_end c1 = fresh_help_location(g1), c3 = fresh_help_location(g3);
    // All three dimensions must match outright; a single reversed pair is enough to answer 0.
    if (help_point_solve(g1, g2, end12, code12, a1, a2) != HELP_POINTS_MATCH ||
        help_point_solve(g2, g3, end23, code23, b2, b3) != HELP_POINTS_MATCH ||
        help_point_solve(g1, g3, end13, code13, c1, c3) != HELP_POINTS_MATCH)
        return 0;
    // Each geometry belongs to two of the dimensions, and the points those two put on it must
    // agree by the rule for its type.
    return help_points_agree(g1, a1, c1) && help_points_agree(g2, a2, b2) && help_points_agree(g3, b3, c3) ? 1 : 0;
}

/*
 * Lists candidate attachment pairs between two geometries: places where their distance is locally
 * smallest, largest or stationary, or, in the directed form, their extremes along a vector. The
 * two entry points order the geometries by type, swap the output arrays to match, run the routine
 * for that pair and hand the collected locations to the caller. Simple pairs use closed formulas
 * and ellipse normals a quartic, while parametric curves are sampled with adaptive steps, refined
 * from promising samples and cleared of repeats. max limits the sampled scans only, so the output
 * arrays need room for up to eight pairs from the formulas.
 */
#include "geometry/pair_attachments.h"

#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_curves.h"
#include "geometry/geometry_object_values.h"
#include "geometry/parametric_curve.h"
#include "geometry/polynomial_roots.h"
#include "model/engine_settings.h"
#include "model/help_location.h"
#include "model/node_geometry.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

using location_ptr = std::unique_ptr<help_location>;

// Owns its locations until write passes them on, so pairs dropped on an early return or a failed
// refinement free themselves.
struct pair_list {
    std::vector<std::pair<location_ptr, location_ptr>> pairs;

    int count() const { return static_cast<int>(pairs.size()); }
    void add(location_ptr a, location_ptr b) { pairs.emplace_back(std::move(a), std::move(b)); }
    int write(help_location** first, help_location** second)
    {
        // After release the caller owns the raw pointers and must free them. Both arrays need
        // count() entries, since no limit is checked here.
        const int n = count();
        for (int i = 0; i < n; ++i) {
            first[i] = pairs[i].first.release();
            second[i] = pairs[i].second.release();
        }
        pairs.clear();
        return n;
    }
};

vector2 location_of(help_location& h)
{
    vector2 p;
    return h.location(p);
}

location_ptr point_location(frustum_geometry& g, const vector2& p)
{
    location_ptr h = make_help_location(&g);
    h->set_location(p);
    return h;
}

location_ptr parameter_location(frustum_geometry& g, double t)
{
    location_ptr h = make_help_location(&g);
    h->set_parameter(t);
    return h;
}

// Each pair owns both of its locations, so a location used in two pairs has to be copied, not
// shared.
location_ptr copy_location(frustum_geometry& g, help_location& from)
{
    location_ptr h = make_help_location(&g);
    h->set_from(from);
    return h;
}

// The circle variant counts as a circle; sets, variables and unknown types as -1.
int pair_type(int type)
{
    if (is_circle_type(type))
        return ZEM_CIRCLE;
    if (type >= ZEM_POINT && type <= ZEM_PARAMETRIC)
        return type;
    return -1;
}

struct circle_data {
    vector2 centre;
    double radius;
};

circle_data circle_of(frustum_geometry& g)
{
    return {circle_centre_of(g), g.circle_radius(1)};
}

// An ellipse's working values: centre C and the axis vectors A = a u, B = b w.
struct ellipse_axes {
    vector2 centre;
    vector2 a_axis;
    vector2 b_axis;
    vector2 direction;
    double major;
    double minor;
};

ellipse_axes axes_of(frustum_geometry& g)
{
    const ellipse_values e = read_ellipse_values(g);
    // With this w a point of the ellipse is C + A cos t + B sin t; the formulas below rely on that
    // same sense of rotation.
    const vector2 w = -e.direction.perpendicular();
    return {e.centre, e.direction * e.major, w * e.minor, e.direction, e.major, e.minor};
}

// The angle at which the ellipse is extreme along v.
double extreme_angle(const ellipse_axes& e, const vector2& v)
{
    // The projection A.v cos t + B.v sin t peaks where t has these sine and cosine parts. A = (3,
    // 0), B = (0, 2) and v = (0, 1) give atan2(2, 0) = pi/2; adding pi gives the opposite extreme.
    return std::atan2(e.b_axis.dot(v), e.a_axis.dot(v));
}

// The evaluator of an ellipse or a parametric curve.
struct curve_of {
    // Exactly one of the two pointers is set, and get relies on that. The reference it returns
    // lives only as long as this object.
    explicit curve_of(frustum_geometry& g)
    {
        if (g.type == ZEM_ELLIPSE)
            ellipse = std::make_unique<ellipse_curve_evaluator>(read_ellipse_values(g));
        else
            object = std::make_unique<object_curve_evaluator>(g);
    }
    const curve_evaluator& get() const
    {
        if (ellipse)
            return *ellipse;
        return *object;
    }
    std::unique_ptr<ellipse_curve_evaluator> ellipse;
    std::unique_ptr<object_curve_evaluator> object;
};

// Refines a pair in place; a pair whose refinement fails is dropped.
void add_refined(pair_list& out, frustum_geometry& g1, location_ptr h1, frustum_geometry& g2, location_ptr h2)
{
    // The locations serve as both start and result, so their starting values are gone afterwards.
    if (closest_points_by_type(g1, *h1, g2, *h2, *h1, *h2))
        out.add(std::move(h1), std::move(h2));
}

void point_circle(frustum_geometry& point, frustum_geometry& circle, pair_list& out)
{
    const vector2 p = position_of(point);
    const circle_data c = circle_of(circle);
    const vector2 q = nearest_point_on_geometry(p, circle, nullptr);
    out.add(point_location(point, p), point_location(circle, q));
    // The antipode 2C - q is where the distance is largest. For a circle of radius 2 about (0, 0)
    // and the point (5, 0), q is (2, 0) and the antipode (-2, 0).
    out.add(point_location(point, p), point_location(circle, c.centre * 2.0 - q));
}

void line_circle(frustum_geometry& line, frustum_geometry& circle, pair_list& out)
{
    vector2 p;
    vector2 q;
    // The first output lies on the second geometry passed, here the circle. Both circle points
    // share the foot p, because they lie on one normal of the line.
    project_onto_geometry(q, p, line, circle, nullptr);
    const circle_data c = circle_of(circle);
    out.add(point_location(line, p), point_location(circle, q));
    out.add(point_location(line, p), point_location(circle, c.centre * 2.0 - q));
}

void circle_circle(frustum_geometry& first, frustum_geometry& second, pair_list& out)
{
    vector2 q1;
    vector2 q2;
    project_onto_geometry(q2, q1, first, second, nullptr);
    // The line through both centres meets each circle twice. Combining the near points q with
    // their antipodes f gives four pairs, the near-near pair first.
    const vector2 f1 = circle_of(first).centre * 2.0 - q1;
    const vector2 f2 = circle_of(second).centre * 2.0 - q2;
    out.add(point_location(first, q1), point_location(second, q2));
    out.add(point_location(first, f1), point_location(second, q2));
    out.add(point_location(first, q1), point_location(second, f2));
    out.add(point_location(first, f1), point_location(second, f2));
}

void line_ellipse(frustum_geometry& line, frustum_geometry& ellipse, pair_list& out)
{
    const ellipse_axes e = axes_of(ellipse);
    const vector2 n = direction_of(line).perpendicular();
    // The tangent is parallel to the line where the ellipse is extreme along the line's normal n,
    // so these two angles hold whether or not the line crosses the ellipse.
    const double theta0 = std::atan2(e.b_axis.dot(n), e.a_axis.dot(n));
    for (const double theta : {theta0, theta0 + pi}) {
        location_ptr on_ellipse = parameter_location(ellipse, theta);
        // The foot is taken before on_ellipse is moved into the pair, since the moved pointer
        // could no longer be read.
        const vector2 foot = foot_on_line(location_of(*on_ellipse), line);
        out.add(point_location(line, foot), std::move(on_ellipse));
    }
}

// The tangent-half-angle candidates of the normals from p to the ellipse.
// circle_rule: the rule of a circle's centre (the quartic while |H| exceeds
// res_angular, else the four quarter turns).
std::vector<double> normal_candidates(const ellipse_axes& e, const vector2& p, int circle_rule)
{
    const engine_settings& s = active_settings();
    const vector2 w = -e.direction.perpendicular();
    // The vector from p to the ellipse point at angle t is square to the tangent when g sin t + h
    // cos t + k sin t cos t = 0. Writing sine and cosine through tau = tan(t/2) and dividing by -h
    // gives the quartic solved below.
    const double g = e.major * (p - e.centre).dot(e.direction);
    const double h = e.minor * (e.centre - p).dot(w);
    const double k = e.minor * e.minor - e.major * e.major;
    std::vector<double> taus;
    // The quartic divides by h, so it is used only while p is off the major axis by more than the
    // tolerance.
    const int quartic = circle_rule ? std::fabs(h) > s.res_angular : std::fabs((e.centre - p).dot(w)) > s.res_linear;
    if (quartic) {
        double roots[4];
        const int n = solve_quartic_stable(roots, -2.0 * (g - k) / h, 0.0, -2.0 * (k + g) / h, -1.0);
        taus.assign(roots, roots + n);
    } else if (circle_rule) {
        // tau of 0, 1, 1e16 and -1 stand for the angles 0, pi/2, pi and -pi/2; 1e16 is large
        // enough to act as an infinite tangent.
        taus = {0.0, 1.0, 1e16, -1.0};
    } else {
        taus = {0.0, 1e16};
        // On the major axis the condition splits into sin t = 0, covered by 0 and 1e16, and cos t
        // = -g/k. Radii 2 and 1 with p one unit from the centre give g = 2, k = -3, cos t = 2/3
        // and tau = ±0.447. The tests keep out a near-circular ellipse and an acos argument beyond
        // 1.
        if (std::fabs(k) > s.res_linear && std::fabs(g / k) <= 1.0) {
            const double half = std::tan(std::acos(-g / k) / 2.0);
            taus.push_back(half);
            taus.push_back(-half);
        }
    }
    return taus;
}

void point_ellipse(frustum_geometry& point, frustum_geometry& ellipse, pair_list& out)
{
    const vector2 p = position_of(point);
    // Each candidate is only a start; refinement settles the final parameter, and candidates that
    // fail are left out. Far points are candidates as well as near ones.
    for (const double tau : normal_candidates(axes_of(ellipse), p, 0))
        add_refined(out, point, point_location(point, p), ellipse,
                    parameter_location(ellipse, 2.0 * std::atan2(tau, 1.0)));
}

void circle_ellipse(frustum_geometry& circle, frustum_geometry& ellipse, pair_list& out)
{
    const circle_data c = circle_of(circle);
    // A normal of the ellipse through the circle's centre is also a normal of the circle, so the
    // centre takes the role of the point p.
    for (const double tau : normal_candidates(axes_of(ellipse), c.centre, 1)) {
        const double theta = 2.0 * std::atan2(tau, 1.0);
        location_ptr on_ellipse = parameter_location(ellipse, theta);
        const vector2 q = nearest_point_on_geometry(location_of(*on_ellipse), circle, nullptr);
        add_refined(out, circle, point_location(circle, q), ellipse, parameter_location(ellipse, theta));
        // That normal meets the circle on both sides of its centre, so each of up to four angles
        // yields up to two pairs.
        add_refined(out, circle, point_location(circle, c.centre * 2.0 - q), ellipse,
                    parameter_location(ellipse, theta));
    }
}

// A point, line or circle g against a parametric curve, at most max pairs
// (on g, on the curve).
void curve_scan(frustum_geometry& g, frustum_geometry& curve, int max, pair_list& out)
{
    if (max <= 0)
        return;
    const engine_settings& settings = active_settings();
    const double res = settings.res_linear;
    const object_curve_evaluator evaluator(curve);
    double start = 0.0;
    double end = 0.0;
    const int open = evaluator.limits(start, end);
    // Smallest step of the scan: a thousandth of a bounded curve's range, otherwise the ratio of
    // the two tolerances, since an unbounded range has no length to divide.
    const double s0 = open ? (end - start) * 0.001 : settings.res_angular / settings.res_linear;
    double scan_limit = 10000.0;
    const int is_line = g.type == ZEM_LINE;
    const int is_circle = is_circle_type(g.type);
    const vector2 line_direction = is_line ? direction_of(g) : vector2();
    circle_data c{};
    location_ptr o = make_help_location(&g);
    location_ptr t = make_help_location(&curve);
    if (is_circle) {
        c = circle_of(g);
        // The refinement needs a point on the circle to start from; later rounds start from
        // wherever the last one left it.
        o->set_location(c.centre + vector2(c.radius, 0.0));
    }

    double s = open ? start : 0.0;
    double previous = s;
    double d1 = 0.0;
    double d2 = 0.0;
    int first = 1;
    int last = 0;
    int stop = 0;
    while (!stop) {
        // The last step is cut back so that the end of a bounded curve is itself sampled.
        if (open && !(s < end)) {
            s = end;
            last = 1;
        }
        vector2 q;
        vector2 dq;
        vector2 ddq;
        evaluator.evaluate(s, q, dq, ddq);
        const double step =
            is_line ? curve_step_toward_line(evaluator, s, s0, line_direction) : curve_step(evaluator, s, s0);
        const double d = distance_to_geometry(q, g);
        // True when the previous sample is below or above both neighbours. Distances 5, 3, 4 give
        // (5 - 3)(4 - 3) = 2 and count; 3, 4, 5 give -1 and do not.
        const int extremum = (d2 - d1) * (d - d1) > 0.0;
        d2 = d1;
        d1 = d;
        if (first || extremum || (open && last)) {
            // The turn shows only one sample late, so the refinement starts at the previous
            // parameter, not at s.
            t->set_parameter(previous);
            if (closest_points_by_type(g, *o, curve, *t, *o, *t)) {
                const double r = t->parameter();
                vector2 rq;
                vector2 rd;
                vector2 rdd;
                evaluator.evaluate(r, rq, rd, rdd);
                int duplicate = -1;
                for (int j = 0; j < out.count() && duplicate < 0; ++j) {
                    vector2 jq;
                    vector2 jd;
                    vector2 jdd;
                    evaluator.evaluate(out.pairs[j].second->parameter(), jq, jd, jdd);
                    // Position and derivative must both agree, so a curve that crosses itself
                    // keeps both passes through the crossing point.
                    if ((jq - rq).length() <= res && (jd - rd).length() <= res)
                        duplicate = j;
                }
                if (duplicate < 0) {
                    const vector2 at = location_of(*o);
                    out.add(point_location(g, at), parameter_location(curve, r));
                    if (is_circle) {
                        // A circle adds the antipode as a second pair, and the room is checked
                        // between the two so that max is not exceeded.
                        if (out.count() >= max)
                            stop = 1;
                        else
                            out.add(point_location(g, c.centre * 2.0 - at), parameter_location(curve, r));
                    }
                } else if (!open) {
                    // An unbounded curve that returns to a known pair at another parameter is
                    // taken to repeat. Roots at 1.2 and 7.5 give a period of 6.3. A difference
                    // within one step is the same root found twice and is ignored.
                    const double period = std::fabs(r - out.pairs[duplicate].second->parameter());
                    if (step < period && period < scan_limit) {
                        scan_limit = period;
                        // Once s has passed a full period the whole curve has been seen; before
                        // that, the shortened scan_limit ends the loop.
                        if (s > period)
                            stop = 1;
                    }
                }
            }
        }
        previous = s;
        first = 0;
        if (stop || out.count() >= max || (open && last))
            break;
        s += step;
        if (!open && !(s < scan_limit))
            break;
    }
}

struct curve_range {
    double start = 0.0;
    double end = 0.0;
    double step = 0.0;
    // Set when end is only a first bound, which curve_pair_scan may shorten to a period it
    // discovers.
    int closed = 0;
};

curve_range range_of(frustum_geometry& g, const curve_evaluator& curve)
{
    const engine_settings& settings = active_settings();
    curve_range r;
    if (curve.limits(r.start, r.end)) {
        // Ten times coarser than the base step of curve_scan, because a pair of curves is sampled
        // as a grid and the costs multiply.
        r.step = (r.end - r.start) * 0.01;
    } else if (g.type == ZEM_ELLIPSE) {
        r.end = 2.0 * pi;
        // A tenth of the full turn, so an ellipse starts from ten base steps.
        r.step = 0.6283185307179586;
        r.closed = 1;
    } else {
        r.end = 10000.0;
        r.step = settings.res_angular / settings.res_linear;
        r.closed = 1;
    }
    return r;
}

// Two curves (each an ellipse or a parametric curve), c1 of the lower type.
void curve_pair_scan(frustum_geometry& c1, frustum_geometry& c2, int max, pair_list& out)
{
    if (max <= 0)
        return;
    const double res = active_settings().res_linear;
    const curve_of e1(c1);
    const curve_of e2(c2);
    curve_range r1 = range_of(c1, e1.get());
    curve_range r2 = range_of(c2, e2.get());
    location_ptr t = make_help_location(&c1);
    location_ptr u = make_help_location(&c2);

    double t1 = r1.start;
    int last_row = 0;
    for (int row = 0;; ++row) {
        // r1.end may have been shortened by earlier rows, so this test also ends the scan once one
        // period of the first curve is covered.
        if (!(t1 < r1.end)) {
            t1 = r1.end;
            last_row = 1;
        }
        const double step1 = curve_step(e1.get(), t1, r1.step);
        double t2 = r2.start;
        double previous2 = r2.start;
        double d1 = 0.0;
        double d2 = 0.0;
        int last_sample = 0;
        for (int k = 0; !last_sample; ++k) {
            const double step2 = curve_step(e2.get(), t2, r2.step);
            t->set_parameter(t1);
            if (!(t2 < r2.end)) {
                u->set_parameter(r2.end);
                last_sample = 1;
            } else {
                u->set_parameter(t2);
            }
            const double d = (location_of(*t) - location_of(*u)).length();
            // Negative when the distance turns between rising and falling at the previous sample.
            // It needs three samples of the row, hence k >= 2 below.
            const double p = (d1 - d2) * (d - d1);
            d2 = d1;
            d1 = d;
            // The corners of the grid are tried in any case, since ends of bounded curves need not
            // show a turn.
            const int corner = (row == 0 || last_row) && (k == 0 || last_sample);
            if (corner || (k >= 2 && p < 0.0)) {
                t->set_parameter(t1);
                // The turn lay at the previous sample of the second curve, while t1 stays fixed
                // along the row.
                u->set_parameter(previous2);
                if (closest_points_by_type(c1, *t, c2, *u, *t, *u)) {
                    const vector2 at1 = location_of(*t);
                    const vector2 at2 = location_of(*u);
                    int duplicate = -1;
                    // Repeats are judged by position on both curves, so the same attachment
                    // reached through different parameters is stored once.
                    for (int i = 0; i < out.count() && duplicate < 0; ++i)
                        if ((at1 - location_of(*out.pairs[i].first)).length() < res &&
                            (at2 - location_of(*out.pairs[i].second)).length() < res)
                            duplicate = i;
                    if (duplicate < 0) {
                        out.add(parameter_location(c1, t->parameter()), parameter_location(c2, u->parameter()));
                        if (out.count() >= max)
                            return;
                    } else {
                        // Parameters 0.25 and 1.25 at one point of a closed curve mean a period of
                        // 1, so its range is cut to 1. Differences up to one step only mean that
                        // neighbouring samples led to the same root.
                        const double m1 = std::fabs(t->parameter() - out.pairs[duplicate].first->parameter());
                        if (r1.closed && step1 < m1 && m1 < r1.end)
                            r1.end = m1;
                        const double m2 = std::fabs(u->parameter() - out.pairs[duplicate].second->parameter());
                        if (r2.closed && step2 < m2 && m2 < r2.end)
                            r2.end = m2;
                    }
                }
            }
            previous2 = t2;
            t2 += step2;
        }
        if (last_row)
            return;
        t1 += step1;
    }
}

// The curve scan of the line through x across v against the curve.
void scan_across(const vector2& x, const vector2& v, frustum_geometry& curve, int max, pair_list& out)
{
    // The distance to this line is measured along v, so its turning points on the curve are the
    // extremes along v. The first location of each pair belongs to scan_line, which ends with this
    // call; callers must replace or drop it.
    line_geometry scan_line(x, v.perpendicular());
    curve_scan(scan_line, curve, max, out);
}

}  // namespace

// Picks a step over which the tangent turns by at most about ten degrees, so that sharp bends are
// sampled densely and flat stretches quickly. The answer is s0 when no suitable step is found.
double curve_step(const curve_evaluator& curve, double s, double s0)
{
    const double res = active_settings().res_linear;
    vector2 p;
    vector2 d1;
    vector2 d2;
    curve.evaluate(s, p, d1, d2);
    // With almost no second derivative the curve is straight and evenly run, and a long step loses
    // nothing.
    if (d2.dot(d2) < res * res)
        return 10.0 * s0;
    const double limit = 0.3 * std::fmax(1.0, std::fabs(s));
    const double d1_squared = d1.dot(d1);
    const double m = 2.0 * d1.dot(d2);
    // Ten degrees in radians. When no usable step results, the angle is halved, down to 1.25
    // degrees on the fourth attempt.
    double alpha = 0.17453292519943295;
    for (int attempt = 0; attempt < 4; ++attempt, alpha /= 2.0) {
        const double sine = std::sin(alpha);
        const double w = sine * sine * d1_squared;
        const double cross = d1.cross(d2);
        // Taking the tangent after h as d1 + h d2 and its angle to d1 as alpha gives a h^2 - w m h
        // - w |d1|^2 = 0. A unit circle at unit speed has m = 0 and a = 0.970, so h = tan(10
        // degrees) = 0.176, which is below the limit of 0.3 near s = 0.
        const double a = cross * cross - w * d2.dot(d2);
        if (std::fabs(a) < res * res)
            return s0;
        // A negative value means the linearised tangent does not turn as far as alpha, so a
        // smaller angle is tried.
        const double delta = (w * m) * (w * m) + 4.0 * a * w * d1_squared;
        if (delta < 0.0)
            continue;
        const double root = std::sqrt(delta);
        const double plus = (w * m + root) / (2.0 * a);
        const double minus = (w * m - root) / (2.0 * a);
        // For a above 0 the roots have opposite signs and plus is the positive one. Should neither
        // be positive, the comparison with s0 refuses the step.
        const double h = plus > 0.0 ? plus : minus;
        if (s0 < h && h < limit)
            return h;
    }
    return s0;
}

// Steps toward the parameter where the tangent becomes parallel to the line, because the distance
// to the line turns there. line_direction has to be a unit vector.
double curve_step_toward_line(const curve_evaluator& curve, double s, double s0, const vector2& line_direction)
{
    vector2 p;
    vector2 d1;
    vector2 d2;
    curve.evaluate(s, p, d1, d2);
    const vector2& l = line_direction;
    // Within five degrees of parallel a turning point is near, so the smallest step is used to
    // avoid passing over it. fmin keeps rounding from pushing the asin argument above 1.
    if (std::asin(std::fmin(1.0, std::fabs(l.cross(unit_vector(d1))))) < 0.08726646259971647)
        return s0;
    const double limit = 0.1 * std::fmax(1.0, std::fabs(s));
    // The quadratic is the squared part of d1 + h d2 across the line; its root is where that part
    // vanishes. For l = (1, 0), d1 = (1, 1), d2 = (0, -0.5) it reads 0.25 h^2 - h + 1 = 0, so h =
    // 2.
    const double a = d2.dot(d2) - l.dot(d2) * l.dot(d2);
    const double b = 2.0 * (d1.dot(d2) - l.dot(d1) * l.dot(d2));
    const double c = d1.dot(d1) - l.dot(d1) * l.dot(d1);
    double roots[2];
    const int n = solve_quadratic(roots, a, b, c);
    if (n == 1)
        return s0;
    if (n == 2) {
        const double h = roots[1];
        // A root behind s, too small or too far away falls back to the limit. The h = 2 above is
        // accepted at s = 30, where the limit is 3, but becomes 0.1 at s = 0.
        return (s0 < h && h <= limit) ? h : limit;
    }
    return limit;
}

int pair_attachments(frustum_geometry& first, frustum_geometry& second, help_location** first_locations,
                     help_location** second_locations, int max)
{
    int t1 = pair_type(first.type);
    int t2 = pair_type(second.type);
    if (t1 < 0 || t2 < 0)
        return 0;
    frustum_geometry* g1 = &first;
    frustum_geometry* g2 = &second;
    // The routines expect the lower type first. Swapping the output arrays too keeps each location
    // in the array of the geometry the caller passed it for.
    if (t2 < t1) {
        std::swap(g1, g2);
        std::swap(t1, t2);
        std::swap(first_locations, second_locations);
    }
    pair_list out;
    if (t1 >= ZEM_ELLIPSE) {
        curve_pair_scan(*g1, *g2, max, out);
    } else if (t2 == ZEM_PARAMETRIC) {
        curve_scan(*g1, *g2, max, out);
    } else if (t2 == ZEM_CIRCLE) {
        if (t1 == ZEM_POINT)
            point_circle(*g1, *g2, out);
        else if (t1 == ZEM_LINE)
            line_circle(*g1, *g2, out);
        else
            circle_circle(*g1, *g2, out);
    } else if (t2 == ZEM_ELLIPSE) {
        if (t1 == ZEM_POINT)
            point_ellipse(*g1, *g2, out);
        else if (t1 == ZEM_LINE)
            line_ellipse(*g1, *g2, out);
        else
            circle_ellipse(*g1, *g2, out);
    }
    // Points and lines among themselves match none of the branches, so the list is empty and the
    // answer is 0.
    return out.write(first_locations, second_locations);
}

int pair_attachments_directed(frustum_geometry& first, frustum_geometry& second, help_location** first_locations,
                              help_location** second_locations, const vector2& v, int max)
{
    int t1 = pair_type(first.type);
    int t2 = pair_type(second.type);
    // A line has no extreme along v, so any pair with a line yields nothing; two points fall
    // through to an empty list as well.
    if (t1 < 0 || t2 < 0 || t1 == ZEM_LINE || t2 == ZEM_LINE)
        return 0;
    frustum_geometry* g1 = &first;
    frustum_geometry* g2 = &second;
    if (t2 < t1) {
        std::swap(g1, g2);
        std::swap(t1, t2);
        std::swap(first_locations, second_locations);
    }
    pair_list out;
    if (t1 == ZEM_POINT) {
        const vector2 p = position_of(*g1);
        if (t2 == ZEM_CIRCLE) {
            const circle_data c = circle_of(*g2);
            // v has to be a unit vector for these points to lie on the circle.
            out.add(point_location(*g1, p), point_location(*g2, c.centre + v * c.radius));
            out.add(point_location(*g1, p), point_location(*g2, c.centre - v * c.radius));
        } else if (t2 == ZEM_ELLIPSE) {
            const double theta0 = extreme_angle(axes_of(*g2), v);
            out.add(point_location(*g1, p), parameter_location(*g2, theta0));
            out.add(point_location(*g1, p), parameter_location(*g2, theta0 + pi));
        } else if (t2 == ZEM_PARAMETRIC) {
            scan_across(p, v, *g2, max, out);
            // The scan left locations on its temporary line here; they are replaced by the point
            // itself.
            for (auto& pair : out.pairs)
                pair.first = point_location(*g1, p);
        }
    } else if (t1 == ZEM_CIRCLE) {
        const circle_data c = circle_of(*g1);
        const vector2 plus = c.centre + v * c.radius;
        const vector2 minus = c.centre - v * c.radius;
        if (t2 == ZEM_CIRCLE) {
            const circle_data c2 = circle_of(*g2);
            const vector2 plus2 = c2.centre + v * c2.radius;
            const vector2 minus2 = c2.centre - v * c2.radius;
            out.add(point_location(*g1, plus), point_location(*g2, plus2));
            out.add(point_location(*g1, minus), point_location(*g2, plus2));
            out.add(point_location(*g1, plus), point_location(*g2, minus2));
            out.add(point_location(*g1, minus), point_location(*g2, minus2));
        } else if (t2 == ZEM_ELLIPSE) {
            const double theta0 = extreme_angle(axes_of(*g2), v);
            for (const double theta : {theta0, theta0 + pi}) {
                out.add(point_location(*g1, plus), parameter_location(*g2, theta));
                out.add(point_location(*g1, minus), parameter_location(*g2, theta));
            }
        } else if (t2 == ZEM_PARAMETRIC) {
            // Each curve location is used twice, for both circle extremes, so the scan may fill
            // only half of max.
            scan_across(c.centre, v, *g2, max / 2, out);
            const int n = out.count();
            // n is fixed beforehand because add lengthens the list. Indexing stays valid when the
            // vector moves its elements, which a held reference would not.
            for (int i = 0; i < n; ++i) {
                out.pairs[i].first = point_location(*g1, plus);
                out.add(point_location(*g1, minus), copy_location(*g2, *out.pairs[i].second));
            }
        }
    } else if (t1 == ZEM_ELLIPSE) {
        const double theta0 = extreme_angle(axes_of(*g1), v);
        if (t2 == ZEM_ELLIPSE) {
            const double theta2 = extreme_angle(axes_of(*g2), v);
            // The first ellipse alternates between its extremes while the second changes after two
            // rounds, which covers all four combinations.
            for (int i = 0; i < 4; ++i)
                out.add(parameter_location(*g1, i % 2 ? theta0 + pi : theta0),
                        parameter_location(*g2, i < 2 ? theta2 : theta2 + pi));
        } else if (t2 == ZEM_PARAMETRIC) {
            location_ptr extreme = parameter_location(*g1, theta0);
            // One extreme is enough to place the scan line; the curve locations found are then
            // paired with both extremes of the ellipse.
            scan_across(location_of(*extreme), v, *g2, max / 2, out);
            const int n = out.count();
            for (int i = 0; i < n; ++i) {
                out.pairs[i].first = parameter_location(*g1, theta0);
                out.add(parameter_location(*g1, theta0 + pi), copy_location(*g2, *out.pairs[i].second));
            }
        }
    } else if (t1 == ZEM_PARAMETRIC) {
        // All combinations of the two scans are stored, so each may find at most the root of max:
        // for max = 10 that is 3, giving up to 9 pairs. A negative max counts as 0.
        const int k = static_cast<int>(std::floor(std::sqrt(static_cast<double>(max > 0 ? max : 0))));
        pair_list scan1;
        pair_list scan2;
        // Both lines pass through the origin, since only the places on the curves matter here, and
        // the first locations are dropped with the scans.
        scan_across(vector2(), v, *g1, k, scan1);
        scan_across(vector2(), v, *g2, k, scan2);
        for (auto& a : scan1.pairs)
            for (auto& b : scan2.pairs)
                out.add(copy_location(*g1, *a.second), copy_location(*g2, *b.second));
    }
    return out.write(first_locations, second_locations);
}

/*
 * Finds the contact angle at which a point carried by the moving geometry lies on an ellipse's
 * offset curve while a second carried point keeps its distance from a fixed point, then turns that
 * angle into a translation. The feet of the normals from the fixed point, plus any cusps of the
 * offset curve, cut the ellipse into arcs, and Newton searches one arc at a time. The
 * configuration routine writes the arc of the present contact as a code, which the placement
 * routine decodes against the same cyclic order. Where the code does not fit, the present contact
 * angle selects the arc.
 */
#include "constructive/constructions/ellipse_offset.h"

#include "geometry/geometry_object_values.h"
#include "geometry/ellipse.h"
#include "geometry/polynomial_roots.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2.0 * pi;

double small_tolerance()
{
    return active_settings().small_tolerance;
}

vector2 minor_direction(const ellipse_values& e)
{
    return unit_vector(ellipse_minor_axis(e));
}

// P on the major axis line, closer to the centre than the evolute reaches.
int inside_evolute_on_axis(const vector2& p, const ellipse_values& e)
{
    const double res = active_settings().res_linear;
    const double a = std::max(e.major, e.minor);
    const double b = std::min(e.major, e.minor);
    // For half axes 5 and 3 the evolute reaches 16 / 5 = 3.2 along the major axis. Nearer than
    // that, the two nearest feet are mirror images at equal distance, so which arc comes first is
    // a tie. For a circle the bound is negative and the test fails.
    return std::fabs((e.centre - p).cross(e.direction)) < res && (e.centre - p).length() < (a * a - b * b) / a - res;
}

// |C + e n + d - P|^2 - r^2 on the ellipse angle; the tangency flag follows
// the latest evaluation.
class ellipse_offset_circle_function : public tangency_search_1d {
public:
    ellipse_offset_circle_function(const vector2& p, const vector2& d, double r, double e,
                                   const curve_evaluator& c)
        : inner(p, d, r, e, c)
    {
    }
    int evaluate(double t, double& f, double& df) override
    {
        inner.has_candidate = 0;
        inner.evaluate(t, f, df);
        has_candidate = inner.has_candidate;
        if (has_candidate)
            candidate = t;
        return 1;
    }

    offset_curve_circle_function inner;
};

// Bounds are unwrapped: upper can exceed 2 pi, so that lower stays below upper across the zero
// angle.
struct arc {
    double lower, upper;
};

// The arc of the cyclic list containing theta (theta unwrapped past the first
// angle); index receives the arc's number.
arc arc_containing(const double* order, int n, double& theta, int& index)
{
    // An angle on a boundary (within small) belongs to the arc that starts
    // there.
    const double small = small_tolerance();
    // Needs n of at least 1, since order[0] is read at once. The caller's theta is changed too, so
    // that it can be compared with the unwrapped bounds.
    if (theta < order[0] - small)
        theta += two_pi;
    if (theta > order[0] + two_pi - small)
        theta -= two_pi;
    for (int i = 0; i < n; ++i) {
        const double hi = i + 1 < n ? order[i + 1] : order[0] + two_pi;
        if (theta < hi - small || i + 1 == n) {
            index = i;
            return {order[i], hi};
        }
    }
    index = 0;
    return {order[0], order[0] + two_pi};
}

// Takes i cyclically: -1 gives the last arc, which closes at the first angle plus a full turn.
arc arc_at(const double* order, int n, int i)
{
    i = ((i % n) + n) % n;
    return {order[i], i + 1 < n ? order[i + 1] : order[0] + two_pi};
}

// Newton inside the arc from start, then the foot equation from a tangency
// candidate: 1 with the angle.
int solve_in_arc(ellipse_offset_circle_function& f, const curve_evaluator& c, const vector2& p, const vector2& d,
                 double r, double offset, const arc& bounds, double start, double& theta)
{
    const double res = active_settings().res_linear;
    f.lower_bound = bounds.lower;
    f.upper_bound = bounds.upper;
    f.has_candidate = 0;
    double t = start;
    int ok = newton_1d(t, f, start);
    // Where the circle only touches the offset curve the distance function has a double root, on
    // which Newton converges poorly. The foot equation is solved from the candidate instead.
    if (f.has_candidate) {
        shifted_curve_foot_function foot(p, d, c);
        double u = f.candidate;
        if (newton_1d(u, foot, f.candidate)) {
            vector2 y, d1, d2;
            c.evaluate(u, y, d1, d2);
            if (d1.length() >= small_tolerance()) {
                const vector2 x = y + (d1 / d1.length()).perpendicular() * offset;
                // A foot counts only if the distance holds there within the linear tolerance;
                // otherwise Newton's own result stands.
                if (std::fabs((x + d - p).length() - r) < res) {
                    t = u;
                    ok = 1;
                }
            }
        }
    }
    if (ok)
        theta = t;
    return ok;
}

// One restart from the other half of the arc about pi or 2 pi.
int restart_start(const arc& a, double start, double& out)
{
    const double small = small_tolerance();
    // For an arc from 2 to 4 and a start of 3, which lies below pi, the new start is (pi + 4) / 2,
    // about 3.57. An arc touching neither pi nor 2 pi gets no second attempt.
    if (a.lower < pi - small && a.upper > pi - small && a.upper < two_pi - small) {
        out = start > pi - small ? (pi + a.lower) / 2.0 : (pi + a.upper) / 2.0;
        return 1;
    }
    if (a.upper > two_pi - small) {
        out = start > two_pi - small ? (two_pi + a.upper) / 2.0 : (two_pi + a.lower) / 2.0;
        return 1;
    }
    return 0;
}

int solve_with_restart(ellipse_offset_circle_function& f, const curve_evaluator& c, const vector2& p,
                       const vector2& d, double r, double offset, const arc& bounds, double start, double& theta)
{
    if (solve_in_arc(f, c, p, d, r, offset, bounds, start, theta))
        return 1;
    double again = 0.0;
    return restart_start(bounds, start, again) && solve_in_arc(f, c, p, d, r, offset, bounds, again, theta);
}

// The offset of the ellipse record: the side word and the value's sign.
double ellipse_offset_of(double value, int w)
{
    const double res = active_settings().res_linear;
    double e = value;
    // Side word 1 keeps the value and 2 negates it, whatever its sign: -3 with word 1 gives e = 3,
    // k = 1 and so -3, while word 2 gives k = 0 and so 3.
    int k = w - 1;
    if (value < -res) {
        e = -value;
        k = 2 - w;
    }
    return k > 0 ? -e : e;
}

// The contact angle the ellipse record's dimension holds, else the angle
// nearest the moving position.
double current_contact_angle(const placement_constraint& ellipse, const ellipse_values& e)
{
    const node_geometry_values ev(ellipse.solved);
    const dimension_end_data end = end_data_of(ellipse.dimension, ellipse.solved, ellipse.moving);
    const geometry_values moving(plain_geometry::point(position_of(*ellipse.moving)));
    double theta0 = 0.0;
    if (!end_parameter_on_curve(theta0, ev, end, moving))
        theta0 = ellipse_nearest_angle(position_of(*ellipse.moving), e, nullptr);
    return theta0;
}

}  // namespace

// The result lies between -small and 2 pi - small, so an angle just short of a full turn becomes a
// tiny negative one and sorts beside 0. A non-finite angle becomes 0.
double normalize_ellipse_angle(double theta)
{
    const double small = small_tolerance();
    if (!std::isfinite(theta))
        return 0.0;
    double t = std::fmod(theta, two_pi);
    if (t <= -small)
        t += two_pi;
    if (t > two_pi - small)
        t -= two_pi;
    return t;
}

int ellipse_normal_angles(const vector2& p, const ellipse_values& e, double* angles)
{
    const engine_settings& s = active_settings();
    const double res = s.res_linear;
    const vector2 u = e.direction;
    const vector2 v = minor_direction(e);
    const double a = e.major;
    const double b = e.minor;
    const double alpha = (p - e.centre).dot(u) * a;
    const double beta = (p - e.centre).dot(v) * b;
    const double gamma = b * b - a * a;
    double candidates[4];
    int n = 0;
    // The quartic is divided by beta, which vanishes when p lies on the line through the centre
    // along direction; that case is solved in closed form below.
    if (std::fabs((e.centre - p).cross(u)) > res) {
        // tan(theta / 2) solves the foot condition of the normal through p.
        double roots[4];
        const int k = solve_quartic_stable(roots, 2.0 * (alpha - gamma) / beta, 0.0, 2.0 * (alpha + gamma) / beta, -1.0);
        for (int i = 0; i < k; ++i) {
            double t = 2.0 * std::atan(roots[i]);
            if (t < -s.small_tolerance)
                t += two_pi;
            candidates[n++] = t;
        }
    } else if (std::fabs(gamma) >= res) {
        const double bb = alpha / gamma;
        // On the axis the foot condition splits into sin(t) = 0 and cos(t) = -alpha / gamma. With
        // a = 5, b = 3 and p 1.6 from the centre, alpha = 8 and gamma = -16, so c = pi / 3 and
        // there are four feet; beyond 3.2 only 0 and pi remain.
        if (std::fabs(bb) > 1.0) {
            candidates[n++] = 0.0;
            candidates[n++] = pi;
        } else {
            const double c = std::acos(std::max(-1.0, std::min(1.0, -bb)));
            candidates[n++] = 0.0;
            candidates[n++] = c;
            candidates[n++] = pi;
            candidates[n++] = two_pi - c;
        }
    } else {
        // A circle with p on the axis line has its feet towards p and opposite. At the centre
        // itself each direction is normal, and u is taken.
        const vector2 w = (p - e.centre).length() > 0.0 ? unit_vector(p - e.centre) : u;
        const double c = std::acos(std::max(-1.0, std::min(1.0, w.dot(u))));
        const double t = w.dot(v) < 0.0 ? two_pi - c : c;
        candidates[n++] = t;
        candidates[n++] = t + pi;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        int failed = 0;
        // Each candidate is only a start for the foot solver; one that fails to converge is
        // dropped, so fewer angles than candidates can come back.
        const double t = ellipse_foot_angle(p, candidates[i], e, &failed);
        if (!failed && std::isfinite(t))
            angles[kept++] = normalize_ellipse_angle(t);
    }
    std::stable_sort(angles, angles + kept);
    return kept;
}

int ellipse_critical_angles(const vector2& p, const ellipse_values& e, double offset, int with_cusps, double* order,
                            int& count, int& cusp)
{
    const engine_settings& s = active_settings();
    const double res = s.res_linear;
    double list[8];
    const int normals = ellipse_normal_angles(p, e, list);
    int n = normals;
    const double a = std::max(e.major, e.minor);
    const double b = std::min(e.major, e.minor);
    const double ae = std::fabs(offset);
    // An inward offset has cusps while its size lies between the smallest and largest radii of
    // curvature, b * b / a and a * a / b: 1 and 8 for half axes 4 and 2. The flag is set even when
    // with_cusps is 0.
    cusp = offset < -res && b * b / a - res < ae && ae - a * a / b < -res ? 1 : 0;
    if (cusp && with_cusps && std::fabs(b * b - a * a) > 0.0) {
        // Cusps sit where the radius of curvature equals the offset's size, which gives q = cos(t)
        // squared. For half axes 4 and 2 and size 3.375, q = (9 - 16) / (4 - 16) = 7 / 12.
        // Symmetry supplies the other three angles.
        const double q = (std::pow(a * b * ae, 2.0 / 3.0) - a * a) / (b * b - a * a);
        const double tc = std::acos(std::sqrt(std::max(0.0, std::min(1.0, q))));
        for (double t : {tc, pi - tc, pi + tc, two_pi - tc}) {
            bool listed = false;
            for (int i = 0; i < n; ++i)
                listed = listed || std::fabs(list[i] - t) < s.small_tolerance;
            if (!listed)
                list[n++] = t;
        }
        // Eight angles at most: an insertion sort in place (std::sort's unrolled
        // threshold reads as out of bounds of the list to the compiler).
        for (int i = 1; i < n; ++i) {
            const double t = list[i];
            int j = i;
            for (; j > 0 && list[j - 1] > t; --j)
                list[j] = list[j - 1];
            list[j] = t;
        }
    }
    count = n;
    if (n == 0)
        return 0;
    // The order starts at the angle nearest p and runs upwards, adding 2 pi after the wrap. The
    // configuration codes count arcs from this start, so changing it would change the meaning of
    // stored codes.
    int first = 0;
    for (int i = 1; i < n; ++i)
        if ((ellipse_point_at(e, list[i]) - p).length() < (ellipse_point_at(e, list[first]) - p).length())
            first = i;
    for (int i = 0; i < n; ++i) {
        const int j = (first + i) % n;
        order[i] = list[j] + (j < first ? two_pi : 0.0);
    }
    return normals;
}

// Codes 1 and 2 name the arcs after and before the nearest foot when there are two normals; 5, 7,
// 8 and 6 name the four arcs in order. 9 and 13 say that no arc can be named.
int ellipse_offset_configuration(const vector2& p, const ellipse_values& e, double offset, double theta)
{
    const double small = small_tolerance();
    if (inside_evolute_on_axis(p, e))
        return 9;
    double order[8];
    int count = 0, cusp = 0;
    const int normals = ellipse_critical_angles(p, e, offset, 0, order, count, cusp);
    if (cusp || (normals != 2 && normals != 4))
        return 9;
    double t = normalize_ellipse_angle(theta);
    // A contact on a foot belongs to two arcs alike. The second comparison catches angles on
    // either side of the zero angle, which differ by almost 2 pi.
    for (int i = 0; i < normals; ++i)
        if (std::fabs(normalize_ellipse_angle(order[i]) - t) < small ||
            std::fabs(std::fabs(normalize_ellipse_angle(order[i]) - t) - two_pi) < small)
            return normals == 4 ? 13 : 9;
    int index = 0;
    arc_containing(order, normals, t, index);
    if (normals == 2)
        return index == 0 ? 1 : 2;
    static const int codes[4] = {5, 7, 8, 6};
    return codes[index];
}

int distance_and_ellipse_offset(const vector2& p, const vector2& d, double r, double offset, const ellipse_values& e,
                                int code, double theta0, const vector2& a2, vector2& move, double& theta)
{
    const engine_settings& s = active_settings();
    const double small = s.small_tolerance;
    int flip = 0;
    // A negative distance is solved with its size, and flip selects the arc mirrored about the
    // nearest foot.
    if (r < -s.res_linear) {
        r = -r;
        flip = 1;
    }
    const ellipse_curve_evaluator c(e);
    ellipse_offset_circle_function f(p, d, r, offset, c);
    double order[8];
    int count = 0, cusp = 0;
    const int normals = ellipse_critical_angles(p, e, offset, 1, order, count, cusp);
    if (count == 0)
        return -1;
    const int k = code - 1;
    // A stored code is used only while the number of normals is the one it was written for. Codes
    // 9 and 13 carry bit 8 in k and are refused here, as is 0.
    const int use_code = code > 0 && ((k & 4) ? normals == 4 : normals == 2) && !(k & 8) && !cusp &&
                         !inside_evolute_on_axis(p, e);
    int found = 0;
    if (use_code) {
        // Inverts the table of the configuration routine: code 7 gives k = 6, so bit0 = 0, bit1 =
        // 1 and index 1. Flipped, bit0 = 1 and the index is 2.
        const int bit0 = ((code % 2 == 0) ? 1 : 0) ^ flip;
        const int bit1 = (k & 2) ? 1 : 0;
        int index = bit0;
        if (normals == 4)
            index = bit0 ? (bit1 ? 2 : 3) : (bit1 ? 1 : 0);
        // Without cusps count equals normals, so the arcs are the ones the code was written for.
        const arc bounds = arc_at(order, normals, index);
        found = solve_with_restart(f, c, p, d, r, offset, bounds, (bounds.lower + bounds.upper) / 2.0, theta);
    } else {
        double t0 = normalize_ellipse_angle(theta0);
        int index = 0;
        const arc bounds = arc_containing(order, count, t0, index);
        int remembered = 0;
        // At a critical angle the derivative can vanish, leaving Newton no step to take, so the
        // search starts from the middle of the arc.
        if (std::fabs(t0 - bounds.lower) < small) {
            t0 = (bounds.lower + bounds.upper) / 2.0;
            remembered = 1;
        }
        found = solve_with_restart(f, c, p, d, r, offset, bounds, t0, theta);
        if (!found && remembered) {
            // The contact sat on the critical angle: the arc before it.
            const arc before = arc_at(order, count, index - 1);
            found = solve_with_restart(f, c, p, d, r, offset, before, (before.lower + before.upper) / 2.0, theta);
        }
    }
    if (!found)
        return -1;
    vector2 x, d1, d2;
    c.evaluate(theta, x, d1, d2);
    if (d1.length() < small)
        return -1;
    // The carried point a2 must end on the offset curve, at the contact point moved along the unit
    // normal; the signed offset chooses the side.
    move = x + (d1 / d1.length()).perpendicular() * offset - a2;
    theta = normalize_ellipse_angle(theta);
    return 1;
}

int place_by_distance_and_ellipse_offset(const placement_constraint& point, const placement_constraint& ellipse,
                                         int configuration, transform2& t)
{
    const ellipse_values e = read_ellipse_values(*ellipse.solved);
    const double theta0 = current_contact_angle(ellipse, e);
    const vector2 a1 = position_of(*point.moving);
    const vector2 a2 = position_of(*ellipse.moving);
    vector2 move;
    double theta = 0.0;
    if (distance_and_ellipse_offset(position_of(*point.solved), a1 - a2, point.value,
                                    ellipse_offset_of(ellipse.value, ellipse.side()), e, configuration, theta0, a2,
                                    move, theta) < 0)
        return -1;
    // On failure neither t nor the dimension is touched. On success the contact angle is stored
    // with the ellipse's end of the dimension.
    t.translate(move);
    if (ellipse.dimension)
        ellipse.dimension->set_help_parameter(ellipse.solved, theta);
    return 1;
}

// Only the present contact decides the code; the distance value of the point constraint plays no
// part.
int configuration_of_distance_and_ellipse(const placement_constraint& point, const placement_constraint& ellipse)
{
    const ellipse_values e = read_ellipse_values(*ellipse.solved);
    const double theta0 = current_contact_angle(ellipse, e);
    return ellipse_offset_configuration(position_of(*point.solved), e,
                                        ellipse_offset_of(ellipse.value, ellipse.side()), theta0);
}

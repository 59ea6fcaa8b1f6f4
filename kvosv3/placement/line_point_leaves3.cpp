// The line placer's leaves against points (P, P P, P P P), and a circle made
// to pass through one or two points by moving its axis.

#include "placement/line_placement.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "placement/kit_tolerances3.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The engine's internal coincidence kind.
constexpr int internal_coincidence_kind = 10;

// A zero or negative branch code reads as bit 0; a positive one gives its lowest bit, so 3 gives 1
// and 2 gives 0.
int flag_of(int branch) { return branch > 0 ? branch & 1 : 0; }

}  // namespace

int is_coincidence_kind(int d_type)
{
    return d_type == ZEM3_CONCENTRIC || d_type == ZEM3_COINCIDENT || d_type == internal_coincidence_kind ? 1 : 0;
}

int is_coincident_or_concentric(int d_type)
{
    return d_type == ZEM3_CONCENTRIC || d_type == ZEM3_COINCIDENT ? 1 : 0;
}

// Only a side of 2 or more turns the sign: with side 2 a value of 5 becomes -5, while sides 0 and
// 1 leave it alone.
double signed_value(double value, int side) { return side >= 2 ? -value : value; }

int line_solve_p(line3& w, const vector3& p0, double x0)
{
    w.move_to_distance_from(p0, x0);
    return 0;
}

// Sine of the angle between the two points as seen along the line: 1 when they stand at right
// angles about it, 0 when the line and both points share a plane, whether on the same side or on
// opposite sides.
double line_radial_spread(const line3& w, const vector3& p0, const vector3& p1)
{
    const double lin = res_linear3();
    const plane3 across(w.point, w.direction);
    vector3 f0, f1;
    across.project_point(f0, p0);
    across.project_point(f1, p1);
    const vector3 v0 = w.point - f0;
    const vector3 v1 = w.point - f1;
    const double l0 = v0.length();
    const double l1 = v1.length();
    // A point on the line has no radial direction, and dividing by its length would blow up, so
    // the spread counts as 0.
    if (!(l0 > lin) || !(l1 > lin))
        return 0.0;
    return cross3((1.0 / l0) * v0, (1.0 / l1) * v1).length();
}

// The answers are sines and cosines between 0 and 1, except 2.0 when both points lie on the line,
// which stands above that range. With one coincidence only the tilt of the line to the join
// counts.
double line_measure_pp(const line3& w, const vector3& p0, const vector3& p1, int c0, int c1)
{
    const vector3 join = p0 - p1;
    const double s = join.length();
    if (s < res_linear3())
        return 0.0;
    if (c0 && c1)
        return 2.0;
    const double q = std::fabs(dot3(w.direction, join) / s);
    if (c0 || c1)
        return q;
    return std::max(q, line_radial_spread(w, p0, p1));
}

// With a coincidence the bit is 1 when the line runs against the join, taken from the coincident
// point to the other one. With two distances it is the sign of a triple product, and values near
// zero read as 0.
int line_check_pp(const line3& w, const vector3& p0, const vector3& p1, int k0, int k1)
{
    const double lin = res_linear3();
    if (is_coincident_or_concentric(k0))
        return dot3(w.direction, p1 - p0) < -lin ? 1 : 0;
    if (is_coincident_or_concentric(k1))
        return dot3(w.direction, p0 - p1) < -lin ? 1 : 0;
    return dot3(cross3(p0 - w.point, p1 - w.point), w.direction) < -lin ? 1 : 0;
}

// Finds the angle whose sine is |x| over the length of P0P1. Answers -1 when P1 is too near P0 for
// that distance, 0 when there is a single answer and 1 when the flag chose between two; angle is
// left as it was when the points coincide.
int angle_for_distance(double& angle, const vector3& p0, const vector3& p1, double x, int flag)
{
    const double lin = res_linear3();
    const double e = (p1 - p0).length();
    const double g = std::fabs(x);
    if (e < lin)
        return g <= lin ? 0 : -1;
    if (e < g - lin)
        return -1;
    // Within tolerance of the full length the line stands square to the join. Taking this apart
    // also keeps the ratio given to asin below 1.
    if (e < g + lin) {
        angle = kvo_half_pi;
        return 0;
    }
    // For a length of 10 and x = 5 this gives 30 degrees, or 210 with the flag; the size of the
    // sine, and so the distance, is the same.
    angle = std::asin(g / e) + (flag ? kvo_pi : 0.0);
    return 1;
}

// The points are taken by value because the second pass may exchange them. Answers 0 when placed,
// 3 when the distances cannot fit the points, and 1 when no position is found with the direction
// used.
int line_solve_pp(line3& w, vector3 p0, vector3 p1, double x0, double x1, int k0, int k1, int branch)
{
    const double lin = res_linear3();
    const int e = flag_of(branch);
    for (int pass = 0; pass < 2; ++pass) {
        const double a = x0;
        const double b = x1;
        vector3 join = p1 - p0;
        const double s = join.length();
        // The distances of two points from one line differ by no more than the points' own
        // separation: 10 and 2 cannot be met by points 5 apart.
        if (s + lin < std::fabs(a - b))
            return 3;
        if (s < lin)
            return std::fabs(a - b) < lin ? line_solve_p(w, p0, a) : 3;
        unit_vector3 u;
        u.set_normalised(join);
        if (is_coincident_or_concentric(k0)) {
            // Through P0: the angle with the join puts P1 at distance b.
            double theta = std::acos(std::clamp(dot3(w.direction, u), -1.0, 1.0));
            if (angle_for_distance(theta, p0, p1, b, e) == -1)
                return 3;
            return line_solve_ap(w, u, p0, theta, 0.0);
        }
        // Exchanging the points together with their distances and kinds lets the branch above
        // serve a coincidence at P1 as well; the second pass then ends there.
        if (is_coincident_or_concentric(k1) && pass == 0) {
            std::swap(p0, p1);
            std::swap(x0, x1);
            std::swap(k0, k1);
            continue;
        }

        // Two distances: the direction turns only when its present angle I with
        // the join cannot carry both (|sin I| s must lie between |a - b| and a + b).
        const double c = std::clamp(dot3(w.direction, u), -1.0, 1.0);
        const double angle = std::acos(c);
        const double sigma = std::sin(angle);
        double g = 0.0;
        if (std::fabs(sigma) * s > a + b)
            g = 1.0;
        else if (std::fabs(sigma) * s < std::fabs(a - b))
            g = -1.0;
        const unit_vector3 before = w.direction;
        if (g != 0.0) {
            // For s = 10, a = 3, b = 2 and a present angle of 80 degrees, 9.8 exceeds 5, so phi is
            // asin(0.5) = 30 degrees and 30 is chosen over 150 as the nearer. The clamp matters
            // when |a - b| exceeds s by less than the tolerance.
            const double phi = std::fabs(std::asin(std::clamp((a + g * b) / s, -1.0, 1.0)));
            const double candidates[4] = {kvo_pi - phi, phi, -phi, phi - kvo_pi};
            double chosen = candidates[0];
            for (double candidate : candidates)
                if (std::fabs(candidate - angle) < std::fabs(chosen - angle))
                    chosen = candidate;
            // The turning plane holds the join and the present direction; a
            // direction along the join (either way) turns towards P0.
            unit_vector3 across;
            if (std::fabs(sigma) >= res_angular3())
                across.set_normalised((1.0 / sigma) * (w.direction - c * u));
            else
                w.radial_direction(across, p0);
            unit_vector3 turned;
            turned.set_normalised(std::cos(chosen) * u + std::sin(chosen) * across);
            w.direction.set(turned.x, turned.y, turned.z);
        }
        // The direction is settled by now, so only the position moves, with e picking the side. On
        // failure the direction from before the turn is put back.
        if (w.move_to_distances_from(p0, p1, a, b, e) != -1)
            return 0;
        w.direction.assign(before);
        return 1;
    }
    return 1;
}

int circle_solve_p(circle3& c, const vector3& p0)
{
    line3 axis(c.point, c.direction);
    line_solve_p(axis, p0, c.radius);
    // Sliding the centre to P0's foot on the axis brings P0 into the circle's plane; being one
    // radius from the axis, it then lies on the circle.
    axis.project_point(c.point, p0);
    return 0;
}

double circle_measure_pp(const circle3& c, const vector3& p0, const vector3& p1)
{
    if (p0.coincides(p1))
        return 2.0;
    return line_measure_pp(line3(c.point, c.direction), p0, p1, 0, 0);
}

int circle_check_pp(const circle3& c, const vector3& p0, const vector3& p1)
{
    if (p0.coincides(p1))
        return 0;
    return line_check_pp(line3(c.point, c.direction), p0, p1, ZEM3_DISTANCE, ZEM3_DISTANCE);
}

int circle_solve_pp(circle3& c, const vector3& p0, const vector3& p1, double x0, double x1, int branch)
{
    if (p0.coincides(p1))
        return std::fabs(x0 - x1) >= res_linear3() ? 3 : circle_solve_p(c, p0);
    unit_vector3 u;
    u.set_normalised(p1 - p0);
    line3 axis(c.point, c.direction);
    // Both points can share the circle's plane only if the axis is square to their join, so this
    // comes before the axis is moved to one radius from each.
    axis.direction.set_at_angle_to(u, kvo_half_pi);
    const int result = line_solve_pp(axis, p0, p1, c.radius, c.radius, ZEM3_DISTANCE, ZEM3_DISTANCE, branch);
    axis.project_point(c.point, p0);
    c.direction.set(axis.direction.x, axis.direction.y, axis.direction.z);
    return result;
}

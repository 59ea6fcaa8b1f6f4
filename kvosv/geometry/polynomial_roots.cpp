/*
 * Finds real roots in closed form, the higher degrees resting on the lower ones: a quadratic with
 * a negligible leading coefficient goes to the linear solver, and a quartic is split into two
 * quadratic factors with the help of a root of a cubic. Nothing is kept between calls.
 */
#include "geometry/polynomial_roots.h"

#include "model/engine_settings.h"

#include <cmath>

namespace {

constexpr double two_pi = 6.283185307179586;

}  // namespace

int solve_linear(double* out, double a, double b)
{
    // Negated so that a NaN coefficient also gives no root.
    if (!(std::fabs(a) >= active_settings().small_tolerance))
        return 0;
    out[0] = -(b / a);
    return 1;
}

int solve_quadratic(double* out, double a, double b, double c)
{
    const double eps = active_settings().small_tolerance;
    if (std::fabs(a) < eps)
        return solve_linear(out, b, c);
    double disc = b * b - 4.0 * a * c;
    if (std::fabs(disc) < eps) {
        out[0] = -0.5 * b / a;
        return 1;
    }
    if (!(disc > 0.0))
        return 0;
    double s = std::sqrt(disc);
    double r1 = (s - b) * 0.5 / a;
    double r2 = (-b - s) * 0.5 / a;
    // A negative a swaps the two values, so the order is set here.
    out[0] = std::fmin(r1, r2);
    out[1] = std::fmax(r1, r2);
    return 2;
}

int solve_cubic(double* out, double a, double b, double c)
{
    double q = (a * a - 3.0 * b) / 9.0;
    double r = (27.0 * c - a * (9.0 * b - 2.0 * a * a)) * (1.0 / 54.0);
    double a3 = a * (1.0 / 3.0);
    double r2 = r * r;
    // pow rounds Q^3 once; q * q * q rounds twice, which moves the roots of
    // exactly solvable equations (such as the resolvent of x^4 - 5x^2 + 4) by ulps.
    double q3 = std::pow(q, 3.0);
    if (r2 < q3) {
        double t = r / std::sqrt(q3);
        if (t > 1.0)
            t = 1.0;
        if (t < -1.0)
            t = -1.0;
        double theta = std::acos(t);
        // Since g is negative and theta lies in [0, pi], the first cosine, at least 0.5, gives the
        // smallest root.
        double g = -2.0 * std::sqrt(q);
        out[0] = g * std::cos(theta / 3.0) - a3;
        out[1] = g * std::cos((theta + two_pi) / 3.0) - a3;
        out[2] = g * std::cos((theta - two_pi) / 3.0) - a3;
        return 3;
    }
    // One real root; also reached with NaN coefficients, which then give a NaN root.
    double sign = r < 0.0 ? -1.0 : 1.0;
    double big_a = -sign * std::cbrt(std::fabs(r) + std::sqrt(r2 - q3));
    double big_b = big_a == 0.0 ? 0.0 : q / big_a;
    out[0] = big_a + big_b - a3;
    return 1;
}

int solve_quartic(double* out, double a, double b, double c, double d)
{
    double y_roots[3];
    int ny = solve_cubic(y_roots, -b, a * c - 4.0 * d, 4.0 * b * d - c * c - a * a * d);
    double y = 0.0;
    double big_p = 0.0;
    double big_q = 0.0;
    bool found = false;
    // For x^4 - 5x^2 + 4 the resolvent root y = -5 makes P = 0 and Q = 2.25, and the factors are
    // x^2 - 1 and x^2 - 4.
    for (int i = 0; i < ny && !found; ++i) {
        y = y_roots[i];
        big_p = a * a / 4.0 - b + y;
        big_q = y * y / 4.0 - d;
        found = big_p >= 0.0 && big_q >= 0.0;
    }
    if (!found)
        return 0;
    double p = std::sqrt(big_p);
    double q = std::sqrt(big_q);
    // 2 p q has to equal a y / 2 - c, which fixes the sign of q against p.
    if (a * y / 2.0 - c < 0.0)
        q = -q;
    const double factors[2][2] = {{a / 2.0 + p, y / 2.0 + q}, {a / 2.0 - p, y / 2.0 - q}};
    int n = 0;
    for (const auto& f : factors) {
        double fb = f[0];
        double fc = f[1];
        double disc = fb * fb - 4.0 * fc;
        if (!(disc > 0.0))
            continue;
        double s = std::sqrt(disc);
        // Adding terms of like sign avoids cancellation; the other root follows from the product
        // of the two, fc.
        double r = fb > 0.0 ? -(fb + s) / 2.0 : (s - fb) / 2.0;
        out[n++] = r;
        out[n++] = r == 0.0 ? 0.0 : fc / r;
    }
    return n;
}

int solve_quartic_stable(double* out, double a, double b, double c, double d)
{
    if (!(std::fabs(d) > 1.0))
        return solve_quartic(out, a, b, c, d);
    // In z = 1 / x the coefficients appear in reverse order, divided by d.
    int n = solve_quartic(out, c / d, b / d, a / d, 1.0 / d);
    for (int i = 0; i < n; ++i)
        out[i] = 1.0 / out[i];
    return n;
}

#pragma once
// Independent references for the geometry tests: dense sampling of a function
// of an angle over the full turn, refined by golden-section search; and the
// test ellipses.

#include "geometry/plain_geometry.h"

#include <cmath>
#include <functional>

namespace geometry_reference {

// An ellipse about c whose major axis lies at the given angle.
inline ellipse_values ellipse_at(const vector2& c, double angle, double a, double b)
{
    ellipse_values e;
    e.centre = c;
    e.direction = {std::cos(angle), std::sin(angle)};
    e.major = a;
    e.minor = b;
    return e;
}

constexpr double pi = 3.14159265358979323846;

struct minimum {
    double angle;
    double value;
};

inline minimum golden_refine(const std::function<double(double)>& f, double lo, double hi)
{
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = hi - g * (hi - lo);
    double x2 = lo + g * (hi - lo);
    double f1 = f(x1);
    double f2 = f(x2);
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = f(x2);
        }
    }
    const double x = 0.5 * (lo + hi);
    return {x, f(x)};
}

// The smallest value of f over [0, 2 pi): the best of `samples` equally spaced
// angles, refined between its neighbours.
inline minimum minimise_on_turn(const std::function<double(double)>& f, int samples = 4000)
{
    const double step = 2.0 * pi / samples;
    int best = 0;
    double best_value = f(0.0);
    for (int i = 1; i < samples; ++i) {
        const double v = f(i * step);
        if (v < best_value) {
            best_value = v;
            best = i;
        }
    }
    return golden_refine(f, (best - 1) * step, (best + 1) * step);
}

// The point of e at the angle parameter t (the minor axis a quarter turn
// counter-clockwise from the major).
inline vector2 ellipse_point(const ellipse_values& e, double t)
{
    const vector2 v(-e.direction.y, e.direction.x);
    return e.centre + e.direction * (e.major * std::cos(t)) + v * (e.minor * std::sin(t));
}

// The distance from p to the ellipse, by dense sampling and a golden search.
inline double sampled_ellipse_distance(const ellipse_values& e, const vector2& p)
{
    return minimise_on_turn([&](double t) { return (ellipse_point(e, t) - p).length(); }).value;
}

}  // namespace geometry_reference

#pragma once
// Hyper-dual numbers v + a e1 + b e2 + ab e1 e2 with e1^2 = e2^2 = 0: a
// function evaluated on them carries its exact first derivatives along two
// seeds (a, b) and the mixed second derivative (ab). The rows' curvature is
// taken this way from the very formulas of the rows, so that it is always the
// derivative of the row that is solved.

#include <cmath>

struct hyper_dual {
    double v = 0.0;
    double a = 0.0;
    double b = 0.0;
    double ab = 0.0;

    hyper_dual() = default;
    hyper_dual(double value) : v(value) {}  // NOLINT: constants mix freely
    hyper_dual(double value, double da, double db, double dab) : v(value), a(da), b(db), ab(dab) {}
};

inline hyper_dual operator+(const hyper_dual& x, const hyper_dual& y)
{
    return {x.v + y.v, x.a + y.a, x.b + y.b, x.ab + y.ab};
}
inline hyper_dual operator-(const hyper_dual& x, const hyper_dual& y)
{
    return {x.v - y.v, x.a - y.a, x.b - y.b, x.ab - y.ab};
}
inline hyper_dual operator-(const hyper_dual& x) { return {-x.v, -x.a, -x.b, -x.ab}; }
inline hyper_dual operator*(const hyper_dual& x, const hyper_dual& y)
{
    return {x.v * y.v, x.a * y.v + x.v * y.a, x.b * y.v + x.v * y.b, x.ab * y.v + x.a * y.b + x.b * y.a + x.v * y.ab};
}
// f(x) from f(v), f'(v) and f''(v).
inline hyper_dual chain(const hyper_dual& x, double f, double f1, double f2)
{
    return {f, f1 * x.a, f1 * x.b, f1 * x.ab + f2 * x.a * x.b};
}
inline hyper_dual operator/(const hyper_dual& x, const hyper_dual& y)
{
    const double r = 1.0 / y.v;
    return x * chain(y, r, -r * r, 2.0 * r * r * r);
}
inline hyper_dual sqrt(const hyper_dual& x)
{
    const double s = std::sqrt(x.v);
    return chain(x, s, 0.5 / s, -0.25 / (s * x.v));
}
inline hyper_dual sin(const hyper_dual& x) { return chain(x, std::sin(x.v), std::cos(x.v), -std::sin(x.v)); }
inline hyper_dual cos(const hyper_dual& x) { return chain(x, std::cos(x.v), -std::sin(x.v), -std::cos(x.v)); }
// atan2 with d = (x dy - y dx) / (x^2 + y^2).
inline hyper_dual atan2(const hyper_dual& y, const hyper_dual& x)
{
    const double q = x.v * x.v + y.v * y.v;
    if (q == 0.0)
        return {std::atan2(y.v, x.v), 0.0, 0.0, 0.0};
    const double na = x.v * y.a - y.v * x.a, nb = x.v * y.b - y.v * x.b;
    const double nab = x.b * y.a + x.v * y.ab - y.b * x.a - y.v * x.ab;
    const double qb = 2.0 * (x.v * x.b + y.v * y.b);
    return {std::atan2(y.v, x.v), na / q, nb / q, (nab * q - na * qb) / (q * q)};
}

inline double value_of(double x) { return x; }
inline double value_of(const hyper_dual& x) { return x.v; }

// A 2D vector over a scalar type.
template <class S>
struct vec2 {
    S x = 0.0;
    S y = 0.0;

    vec2 operator+(const vec2& w) const { return {x + w.x, y + w.y}; }
    vec2 operator-(const vec2& w) const { return {x - w.x, y - w.y}; }
    vec2 operator*(const S& f) const { return {x * f, y * f}; }
    S dot(const vec2& w) const { return x * w.x + y * w.y; }
    S cross(const vec2& w) const { return x * w.y - y * w.x; }
    // The quarter turn counter-clockwise.
    vec2 turned() const { return {-y, x}; }
    S length() const
    {
        using std::sqrt;
        return sqrt(x * x + y * y);
    }
    double plain_length() const { return std::hypot(value_of(x), value_of(y)); }
};

#pragma once
// Shared set-up of the geometry-kit and container tests: the current
// resolutions set for the length of a test and restored after it, random
// values from a seeded generator, and an independent axis-angle reference.

#include "model/engine_context3.h"
#include "placement/vector3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

// Sets the current linear and angular resolutions (and the set-transform
// level) for one scope.
class resolution_scope {
public:
    explicit resolution_scope(double linear = 1e-8, double angular = 1e-11, int level = 1)
        : saved_(current_context3())
    {
        current_context3().res_linear = linear;
        current_context3().res_angular = angular;
        current_context3().set_level = level;
    }
    ~resolution_scope() { current_context3() = saved_; }
    resolution_scope(const resolution_scope&) = delete;
    resolution_scope& operator=(const resolution_scope&) = delete;

private:
    engine_context3 saved_;
};

// Public, so that table rows (lambdas given the fixture) can use it.
class kit_test : public ::testing::Test {
public:
    resolution_scope resolutions_;
    std::mt19937_64 random_{20240611};

    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    vector3 random_vector(double extent = 10.0)
    {
        return {uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)};
    }
    unit_vector3 random_direction()
    {
        for (;;) {
            const vector3 v = random_vector(1.0);
            const double l = v.length();
            if (l > 0.1 && l <= 1.0)
                return unit_vector3(v.x / l, v.y / l, v.z / l);
        }
    }
};

namespace kit_reference {

using matrix3 = std::array<std::array<double, 3>, 3>;

// The right-handed rotation by angle about unit axis u (Rodrigues' formula),
// written out independently of the engine.
inline matrix3 right_handed_rotation(const vector3& u, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    return {{{c + k * u.x * u.x, k * u.x * u.y - s * u.z, k * u.x * u.z + s * u.y},
             {k * u.y * u.x + s * u.z, c + k * u.y * u.y, k * u.y * u.z - s * u.x},
             {k * u.z * u.x - s * u.y, k * u.z * u.y + s * u.x, c + k * u.z * u.z}}};
}

inline matrix3 transpose(const matrix3& m)
{
    matrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = m[j][i];
    return t;
}

inline vector3 multiply(const matrix3& m, const vector3& v)
{
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

inline double distance(const vector3& a, const vector3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

inline double dot(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline double length(const vector3& a) { return std::sqrt(dot(a, a)); }

// The angle between two non-zero vectors, from atan2 of the cross and dot
// products (accurate near 0 and pi).
inline double angle_between(const vector3& a, const vector3& b)
{
    const vector3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return std::atan2(length(c), dot(a, b));
}

}  // namespace kit_reference

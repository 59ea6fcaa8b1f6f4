#pragma once
// Independent references for the geometry kit: closest points, intersections
// and distances computed another way than the engine does (normal equations,
// quadratic formulas, coordinates in an explicit plane basis), and Eigen's
// Hyperplane and ParametrizedLine when Eigen was found at configure time.

#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#ifdef KVO_HAVE_EIGEN
#include <Eigen/Geometry>
#define KVO_REQUIRE_EIGEN() (void)0
#else
#define KVO_REQUIRE_EIGEN() GTEST_SKIP() << "Eigen (libeigen3-dev) not found at configure time"
#endif

namespace geometry_reference {

using kit_reference::distance;
using kit_reference::dot;
using kit_reference::length;

inline vector3 cross(const vector3& a, const vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline vector3 unit(const vector3& v)
{
    return (1.0 / length(v)) * v;
}

// Parameters (s, t) minimising |p + s d - (q + t e)|: the 2x2 normal
// equations, solved by Cramer's rule.
inline std::pair<double, double> closest_parameters(const vector3& p, const vector3& d, const vector3& q,
                                                    const vector3& e)
{
    const vector3 w = p - q;
    const double a = dot(d, d), b = dot(d, e), c = dot(e, e), dd = dot(d, w), ee = dot(e, w);
    const double det = a * c - b * b;
    return {(b * ee - c * dd) / det, (a * ee - b * dd) / det};
}

// Distance of two skew lines: |w . (d x e)| / |d x e|.
inline double skew_distance(const vector3& p, const vector3& d, const vector3& q, const vector3& e)
{
    const vector3 n = cross(d, e);
    return std::fabs(dot(p - q, n)) / length(n);
}

// Real roots of a t^2 + b t + c = 0 (a != 0), smaller first; false when none.
inline bool quadratic_roots(double a, double b, double c, double& t1, double& t2)
{
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return false;
    const double s = std::sqrt(disc);
    const double q = -0.5 * (b + (b >= 0 ? s : -s));
    double r1 = q / a, r2 = q != 0 ? c / q : r1;
    if (r1 > r2)
        std::swap(r1, r2);
    t1 = r1;
    t2 = r2;
    return true;
}

// An orthonormal basis (e1, e2) of the plane perpendicular to unit n, built
// from whichever coordinate axis is least aligned with n.
inline void plane_basis(const vector3& n, vector3& e1, vector3& e2)
{
    const vector3 pick = std::fabs(n.x) < 0.6 ? vector3(1, 0, 0) : vector3(0, 1, 0);
    e1 = unit(pick - dot(pick, n) * n);
    e2 = cross(n, e1);
}

// The two meeting points of coplanar circles (centres c1, c2, radii r1, r2,
// plane normal n), in plane coordinates about c1: false when they miss.
inline bool circle_circle(const vector3& c1, double r1, const vector3& c2, double r2, const vector3& n,
                          vector3& x1, vector3& x2)
{
    const double d = distance(c1, c2);
    const vector3 u = (1.0 / d) * (c2 - c1);
    const vector3 v = cross(n, u);
    const double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    const double h2 = r1 * r1 - a * a;
    if (h2 < 0)
        return false;
    const double h = std::sqrt(h2);
    x1 = c1 + a * u + h * v;
    x2 = c1 + a * u - h * v;
    return true;
}

#ifdef KVO_HAVE_EIGEN
inline Eigen::Vector3d eigen(const vector3& v)
{
    return {v.x, v.y, v.z};
}
inline vector3 ours(const Eigen::Vector3d& v)
{
    return {v.x(), v.y(), v.z()};
}
#endif

}  // namespace geometry_reference

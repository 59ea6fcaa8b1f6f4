/*
 * Evaluates analytic curves at a parameter: a point, optional first and second derivatives, and
 * the parameter range. The base class gets end points by asking the concrete curve for its range
 * and evaluating both ends, so a new curve type has only the three virtual methods to supply. Arcs
 * stay at the height of their centre and cubics at z = 0. Parameters are not clamped to the range,
 * so a value beyond an end continues the curve.
 */
#include "gcCurve_w.h"

#include <cmath>

void gcCurve_w::getEndPts(mgPoint_c& start, mgPoint_c& end) const
{
    double t0 = 0.0, t1 = 0.0;
    getEndParams(t0, t1);
    getParamPnt(t0, start);
    getParamPnt(t1, end);
}

void gcSegment_w::getParamPnt(double t, mgPoint_c& point) const
{
    point = a_ + mgVector_c((b_.x() - a_.x()) * t, (b_.y() - a_.y()) * t, (b_.z() - a_.z()) * t);
}

void gcSegment_w::getParamDerivs(double, mgVector_c* first, mgVector_c* second) const
{
    if (first)
        *first = b_ - a_;
    if (second)
        *second = mgVector_c(0, 0, 0);
}

void gcSegment_w::getEndParams(double& start, double& end) const
{
    start = 0.0;
    end = 1.0;
}

void gcArc_w::getParamPnt(double t, mgPoint_c& point) const
{
    point = mgPoint_c(centre_.x() + radius_ * std::cos(t), centre_.y() + radius_ * std::sin(t), centre_.z());
}

void gcArc_w::getParamDerivs(double t, mgVector_c* first, mgVector_c* second) const
{
    // The parameter is an angle, not a length, so this vector has length radius, not 1.
    if (first)
        *first = mgVector_c(-radius_ * std::sin(t), radius_ * std::cos(t), 0);
    if (second)
        *second = mgVector_c(-radius_ * std::cos(t), -radius_ * std::sin(t), 0);
}

void gcArc_w::getEndParams(double& start, double& end) const
{
    start = t0_;
    end = t1_;
}

namespace {
constexpr double two_pi = 6.283185307179586;
}

gcCircle_w::gcCircle_w(const mgPoint_c& centre, double radius) : gcArc_w(centre, radius, 0.0, two_pi) {}

void gcCircle_w::getParamPnt(double t, mgPoint_c& point) const
{
    // The full period becomes exactly 0, so the end point equals the start bit for bit;
    // sin(two_pi) alone would leave a tiny remainder.
    gcArc_w::getParamPnt(std::fmod(t, two_pi), point);
}

gcCubic_w::gcCubic_w(const double cx[4], const double cy[4], double t0, double t1) : t0_(t0), t1_(t1)
{
    for (int k = 0; k < 4; ++k) {
        cx_[k] = cx[k];
        cy_[k] = cy[k];
    }
}

namespace {
double cubic(const double c[4], double t)
{
    // Horner's scheme: c = {1, 2, 3, 4} at t = 2 gives 11, then 24, then 49.
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}
double cubic_d1(const double c[4], double t)
{
    return (3 * c[3] * t + 2 * c[2]) * t + c[1];
}
double cubic_d2(const double c[4], double t)
{
    return 6 * c[3] * t + 2 * c[2];
}
}  // namespace

void gcCubic_w::getParamPnt(double t, mgPoint_c& point) const
{
    point = mgPoint_c(cubic(cx_, t), cubic(cy_, t), 0);
}

void gcCubic_w::getParamDerivs(double t, mgVector_c* first, mgVector_c* second) const
{
    if (first)
        *first = mgVector_c(cubic_d1(cx_, t), cubic_d1(cy_, t), 0);
    if (second)
        *second = mgVector_c(cubic_d2(cx_, t), cubic_d2(cy_, t), 0);
}

void gcCubic_w::getEndParams(double& start, double& end) const
{
    start = t0_;
    end = t1_;
}

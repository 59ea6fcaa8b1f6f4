/*
 * Measures vectors, compares their directions and normalises them. The direction tests share one
 * sine and cosine computation, which divides by both lengths, so past the null check the result
 * depends on the directions alone.
 */
#include "mgPoint_c.h"

#include <cmath>

double mgVector_c::length() const
{
    return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_);
}

namespace {
// The sine and cosine of the angle between two non-null vectors.
bool angle_of(const mgVector_c& a, const mgVector_c& b, double& sine, double& cosine)
{
    double la = a.length(), lb = b.length();
    // Written as negations so that a length that is not a number is refused too.
    if (!(la > 0.0) || !(lb > 0.0))
        return false;
    sine = a.cross(b).length() / (la * lb);
    cosine = a.dot(b) / (la * lb);
    return true;
}
}  // namespace

bool mgVector_c::isParallelTo(const mgVector_c& v, double tol) const
{
    double s, c;
    // The sine comes from a length and is never negative; it is near 0 for angles near 0 and near
    // pi, so both senses pass.
    return !isNull() && !v.isNull() && angle_of(*this, v, s, c) && s <= tol;
}

bool mgVector_c::isSameDirection(const mgVector_c& v, double tol) const
{
    double s, c;
    // The cosine tells the senses apart: (1, 0, 0) and (-2, 0, 0) have sine 0 and cosine -1, so
    // they are parallel but not in the same direction.
    return isParallelTo(v, tol) && angle_of(*this, v, s, c) && c > 0.0;
}

bool mgVector_c::isOppositeDirection(const mgVector_c& v, double tol) const
{
    double s, c;
    return isParallelTo(v, tol) && angle_of(*this, v, s, c) && c < 0.0;
}

bool mgVector_c::isPerpendicularTo(const mgVector_c& v, double tol) const
{
    double s, c;
    return !isNull() && !v.isNull() && angle_of(*this, v, s, c) && std::fabs(c) <= tol;
}

mgUnitVector_c::mgUnitVector_c(double x, double y, double z) : mgUnitVector_c(mgVector_c(x, y, z)) {}

mgUnitVector_c::mgUnitVector_c(const mgVector_c& v)
{
    double l = v.length();
    // Below this a direction cannot be told; keep the x axis.
    if (!(l > 1e-300) || !std::isfinite(l))
        return;
    x_ = v.x() / l;
    y_ = v.y() / l;
    z_ = v.z() / l;
}

mgUnitVector_c mgUnitVector_c::operator-() const
{
    // A change of sign keeps the length, so the components are set directly rather than normalised
    // again.
    mgUnitVector_c u;
    u.x_ = -x_;
    u.y_ = -y_;
    u.z_ = -z_;
    return u;
}

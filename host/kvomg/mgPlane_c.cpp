/*
 * Projects points onto infinite lines and planes, tests whether points lie on them and moves both
 * by a transform. The projections need a direction or normal of length 1, which the unit vector
 * type restores after each transform.
 */
#include "mgPlane_c.h"

#include "mgXform_c.h"

#include <cmath>

namespace {
double tolerance(double tol)
{
    // A tolerance of 0 is kept as given; only negative values select the default.
    return tol < 0.0 ? mg_DefaultTolerance : tol;
}
}  // namespace

mgPoint_c mgLine_c::pointPerp(const mgPoint_c& p) const
{
    mgVector_c d = d_.vector();
    // For a line through the origin along x and p = (3, 4, 0), the dot product is 3 and the foot
    // (3, 0, 0).
    return p_ + d * (p - p_).dot(d);
}

bool mgLine_c::isPointOn(const mgPoint_c& p, double tol) const
{
    return !(distance(p) > tolerance(tol));
}

mgPoint_c mgPlane_c::pointPerp(const mgPoint_c& p) const
{
    return p - n_.vector() * distance(p);
}

bool mgPlane_c::isPointOn(const mgPoint_c& p, double tol) const
{
    // The plane's distance is negative behind the normal, hence the absolute value.
    return !(std::fabs(distance(p)) > tolerance(tol));
}

bool mgPlane_c::isEquivalent(const mgPlane_c& other, double tol) const
{
    // One tolerance serves twice: as a limit on the sine between the normals and as a length for
    // the point.
    return n_.vector().isParallelTo(other.n_.vector(), tolerance(tol)) && isPointOn(other.p_, tol);
}

mgLine_c& mgLine_c::operator*=(const mgXform_c& x)
{
    p_ = x.apply(p_);
    d_ = x.apply(d_);
    return *this;
}

mgPlane_c& mgPlane_c::operator*=(const mgXform_c& x)
{
    p_ = x.apply(p_);
    n_ = x.apply(n_);
    return *this;
}

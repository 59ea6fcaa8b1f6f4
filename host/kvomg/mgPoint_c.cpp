#include "mgPoint_c.h"

#include <cmath>

double mgVector_c::length() const
{
    return std::sqrt(x_ * x_ + y_ * y_ + z_ * z_);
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

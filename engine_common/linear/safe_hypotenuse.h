#ifndef KVO_LINEAR_SAFE_HYPOTENUSE_H
#define KVO_LINEAR_SAFE_HYPOTENUSE_H

// sqrt(a^2 + b^2) without overflow or destructive underflow: M * sqrt(1 + (m / M)^2)
// with M = max(|a|, |b|) and m = min(|a|, |b|); 0 when both are 0. Inline: the plane
// rotations of the singular value sweeps and the band reduction take one each.

#include <cmath>

inline double safe_hypotenuse(double a, double b)
{
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    const double larger = fa > fb ? fa : fb;
    const double smaller = fa > fb ? fb : fa;
    if (larger == 0.0)
        return 0.0;
    const double ratio = smaller / larger;
    return larger * std::sqrt(1.0 + ratio * ratio);
}

#endif

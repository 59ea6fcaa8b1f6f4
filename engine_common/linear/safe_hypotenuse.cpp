/*
 * Scales by the larger magnitude: 3 and 4 give 4 * sqrt(1 + 0.75^2) = 5.
 */
#include "linear/safe_hypotenuse.h"

#include <cmath>

double safe_hypotenuse(double a, double b)
{
    const double fa = std::fabs(a);
    const double fb = std::fabs(b);
    const double larger = fa > fb ? fa : fb;
    const double smaller = fa > fb ? fb : fa;
    // Two zeros would otherwise divide into NaN.
    if (larger == 0.0)
        return 0.0;
    const double ratio = smaller / larger;
    return larger * std::sqrt(1.0 + ratio * ratio);
}

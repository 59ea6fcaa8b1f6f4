#include "model/wrap_periodic.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this many periods the value is first brought near the range with
// fmod; closer in, whole periods are subtracted one at a time, so ordinary
// angles are wrapped by exactly the same subtractions as always.
constexpr double near_periods = 64.0;

}  // namespace

double wrap_periodic(double x, double a, double b, double tol)
{
    if (a == b)
        return x;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    const double period = hi - lo;
    const double floor_bound = lo + tol;
    if (!std::isfinite(x) || !std::isfinite(period) || !std::isfinite(floor_bound))
        return x;
    if (x - hi > near_periods * period)
        x = hi + std::fmod(x - hi, period);
    while (x > hi) {
        const double moved = x - period;
        if (moved == x)
            return x;
        x = moved;
    }
    if (floor_bound - x > near_periods * period)
        x = floor_bound - std::fmod(floor_bound - x, period);
    while (x < floor_bound) {
        const double moved = x + period;
        if (moved == x)
            return x;
        x = moved;
    }
    return x;
}

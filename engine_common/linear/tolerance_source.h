#ifndef KVO_LINEAR_TOLERANCE_SOURCE_H
#define KVO_LINEAR_TOLERANCE_SOURCE_H

// Where the dense solvers get their thresholds from. The 2D engine's settings can
// change between calls, so a threshold is read at the moment of each test rather
// than stored: a source is a reader plus its context, called every time.

#include <limits>

struct tolerance_source {
    double (*read)(const void* context) = nullptr;
    const void* context = nullptr;

    // An unset source answers the double precision epsilon, 2^-52.
    double operator()() const
    {
        return read ? read(context) : std::numeric_limits<double>::epsilon();
    }
};

// A source that reads *value at each test; value must outlive every solver using it.
inline tolerance_source tolerance_at(const double& value)
{
    return {[](const void* context) { return *static_cast<const double*>(context); }, &value};
}

// The fixed threshold 2^-52 (the 3D engine's zero for the dense solvers).
inline tolerance_source epsilon_tolerance()
{
    return {[](const void*) { return std::numeric_limits<double>::epsilon(); }, nullptr};
}

// The two thresholds of the rank test and the pseudo-inverse step: the zero of the
// matrix magnitude and of the decomposition's tests, and the smallest singular value
// (and left-singular-vector component) that counts at all.
struct rank_tolerances {
    tolerance_source small_tolerance;
    tolerance_source second_tolerance;
};

#endif

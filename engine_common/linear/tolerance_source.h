#ifndef KVO_LINEAR_TOLERANCE_SOURCE_H
#define KVO_LINEAR_TOLERANCE_SOURCE_H

// Where the dense solvers get their thresholds from. The 2D engine's settings can
// change between calls, so a threshold is read at the moment of each test rather
// than stored: a source is a reader plus its context, called every time.

#include <limits>

struct tolerance_source {
    double (*read)(const void* context) = nullptr;
    const void* context = nullptr;
    double fixed = std::numeric_limits<double>::epsilon();  // answered when read is unset

    double operator()() const { return read ? read(context) : fixed; }
};

// A source that reads *value at each test; value must outlive every solver using it.
inline tolerance_source tolerance_at(const double& value)
{
    return {[](const void* context) { return *static_cast<const double*>(context); }, &value};
}
tolerance_source tolerance_at(const double&& value) = delete;  // would dangle

// A constant threshold.
inline tolerance_source fixed_tolerance(double value)
{
    tolerance_source source;
    source.fixed = value;
    return source;
}

// The fixed threshold 2^-52 (the 3D engine's zero for the dense solvers).
inline tolerance_source epsilon_tolerance()
{
    return fixed_tolerance(std::numeric_limits<double>::epsilon());
}

// The two thresholds of the rank test and the pseudo-inverse step: the zero of the
// matrix magnitude and of the decomposition's tests, and the smallest singular value
// (and left-singular-vector component) that counts at all.
struct rank_tolerances {
    tolerance_source small_tolerance;
    tolerance_source second_tolerance;
};

#endif

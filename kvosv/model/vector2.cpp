/*
 * Measures and normalises vectors, giving those below the small tolerance a fixed direction,
 * without dividing.
 */
#include "model/vector2.h"

#include "model/engine_settings.h"

#include <cmath>

double vector2::length() const
{
    return std::sqrt(x * x + y * y);
}

vector2 unit_vector(const vector2& v)
{
    double l = v.length();
    if (l < active_settings().small_tolerance)
        return {1.0, 0.0};
    return v / l;
}

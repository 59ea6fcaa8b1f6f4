/*
 * Reports whether a scale counts as 1 under the current angular tolerance.
 */
#include "geometry/uniform_scaling.h"

#include "model/engine_settings.h"

#include <cmath>

int uniform_scaling::is_identity() const
{
    return std::fabs(scale - 1.0) < active_settings().res_angular ? 1 : 0;
}

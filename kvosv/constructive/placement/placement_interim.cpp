// Interim answers until the placements against ellipses and parametric
// curves are built: no value.
#include "constructive/placement/pair_values.h"

int interim_signed_value_curve(double&, const geometry_values&, const geometry_values&, int, int)
{
    return 0;
}

// Interim answers until the constructive solver's per-pair value routines are
// built; they answer "no value".
#include "geometry/measurement.h"

int interim_pair_value_dispatch(double&, const geometry_values&, const geometry_values&, const dimension_end_data&)
{
    return 0;
}

// Interim answers until the constructive solver's per-pair value routines are
// built: a pair of points and lines reads its plain distance (what those
// routines give for plain geometry); curves answer "no value".
#include "geometry/measurement.h"

int interim_pair_value_dispatch(double& value, const geometry_values& g1, const geometry_values& g2,
                                const dimension_end_data&)
{
    auto plain_kind = [](int type) { return type == ZEM_POINT || type == ZEM_LINE; };
    if (!plain_kind(g1.type()) || !plain_kind(g2.type()))
        return 0;
    return measure_pair_value(ZEM_DISTANCE, value, g1, g2);
}

// How many freedoms a constraint removes between two geometries.

#include "interface/zem3_codes.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"

namespace {

// Rows the first kind, columns the second (point, line, circle, plane,
// cylinder, sphere).
const int concentric_freedoms[6][6] = {
    {3, 2, 2, 1, 2, 3}, {2, 2, 2, 1, 2, 2}, {2, 2, 2, 1, 2, 2},
    {1, 1, 1, 1, 1, 1}, {2, 2, 2, 1, 2, 2}, {3, 2, 2, 1, 2, 3},
};
const int coincident_freedoms[6][6] = {
    {3, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 1, 2}, {2, 2, 3, 1, 2, 3},
    {1, 1, 1, 1, 1, 1}, {1, 1, 2, 1, 2, 1}, {1, 2, 3, 1, 2, 3},
};
const int concentric_pair_freedoms[6][6] = {
    {3, 2, 1, 1, 2, 3}, {2, 2, 1, 1, 2, 2}, {1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1}, {2, 2, 1, 1, 2, 2}, {3, 2, 1, 1, 2, 3},
};

}  // namespace

int dimension_cache3::freedoms_removed(const geometry_cache3& g1, const geometry_cache3& g2) const
{
    const int t = type();
    const int k1 = g1.kind(), k2 = g2.kind();
    if (t == ZEM3_ANGLE || t == ZEM3_PERPENDICULAR)
        return 1;
    if (t == ZEM3_PARALLEL)
        return 2;
    if (t == no_value_type3)
        return 0;
    if (k1 == ZEM3_PLANE)
        return (k2 >= 0 && k2 <= ZEM3_SET) || k2 == no_geometry_kind3 ? 1 : 0;
    if (k1 < 0 || k1 > ZEM3_SPHERE || k2 < 0 || k2 > ZEM3_SPHERE)
        return 0;
    switch (t) {
    case ZEM3_CONCENTRIC:
        return concentric_freedoms[k1][k2];
    case ZEM3_COINCIDENT:
        return coincident_freedoms[k1][k2];
    case concentric_pair_type3:
        return concentric_pair_freedoms[k1][k2];
    default:  // distance, radius, tangent, intersect and the tangent pair
        return 1;
    }
}

// Interim answers of the constructive solver, kept together until the
// placements and constructions against ellipses and parametric curves are
// built: no value, no construction.
#include "constructive/constructions/two_constraints.h"
#include "constructive/placement/pair_values.h"

int interim_signed_value_curve(double&, const geometry_values&, const geometry_values&, int, int)
{
    return 0;
}

int interim_construct_with_curve(const placement_constraint&, const placement_constraint&, int, transform2&, int)
{
    return -1;
}

int interim_configuration_with_curve(const placement_constraint&, const placement_constraint&, int)
{
    return -1;
}

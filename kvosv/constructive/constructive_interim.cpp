// Interim answers of the constructive solver, kept together until the
// placements and constructions against ellipses and parametric curves are
// built: no value, no construction.
#include "constructive/constructions/two_constraints.h"

int interim_construct_with_curve(const placement_constraint&, const placement_constraint&, int, transform2&, int)
{
    return -1;
}

int interim_configuration_with_curve(const placement_constraint&, const placement_constraint&, int)
{
    return -1;
}

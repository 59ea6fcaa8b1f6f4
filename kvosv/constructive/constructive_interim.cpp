// Interim answers of the constructive solver, kept together until the
// two-curve and line-to-curve constructions are built: no construction.
#include "constructive/constructions/two_constraints.h"

int interim_construct_with_curve(const placement_constraint&, const placement_constraint&, int, transform2&, int)
{
    return -1;
}

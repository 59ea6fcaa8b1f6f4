/*
 * Stubs that leave their arguments untouched: nothing is shared and no intersection is active.
 */
#include "numeric/subsystem/numeric_subsystem_interim.h"

void interim_share_variables(numeric_subsystem&) {}

int interim_symmetry_intersection_active(d_node*) { return 0; }

#include "numeric/subsystem/numeric_subsystem_interim.h"

int interim_is_drag_edge(d_node*) { return 0; }

void interim_share_variables(numeric_subsystem&) {}

int interim_symmetry_intersection_active(d_node*) { return 0; }

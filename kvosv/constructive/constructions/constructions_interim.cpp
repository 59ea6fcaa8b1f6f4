// Interim answers of the construction dispatch: the symmetric configurations
// and constructions are not built yet, so a symmetry edge case has none.

#include "constructive/constructions/constructions_interim.h"

int interim_symmetry_edge_case(int) { return -1; }

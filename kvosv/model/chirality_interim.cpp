// Interim answer of the chirality requests: the composites that a chirality
// change rebuilds come with the constructive solver; until then none is.

#include "model/chirality.h"

int chirality_record::construction_kind(g_node*) { return 0; }

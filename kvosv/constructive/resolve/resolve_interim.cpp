// Interim answers of the resolve analysis: the symmetric analysis and the
// three-constraint configuration step answer their "nothing found" values
// until they are built.

#include "constructive/resolve/resolve_interim.h"

#include "model/g_node.h"

int interim_analyse_symmetry(g_node*) { return 0; }

int interim_symmetric_resolve_test(g_node*, int, int) { return -1; }

int interim_resolve_by_three(g_node*, incidence_entry*, incidence_entry*, incidence_entry*) { return 0; }

double interim_symmetric_weight(g_node* g, int) { return g->resolve_weight; }

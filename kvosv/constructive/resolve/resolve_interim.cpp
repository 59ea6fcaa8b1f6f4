// Interim answers of the resolve analysis: the symmetric analysis answers its
// "nothing found" values until the symmetric composites are built.

#include "constructive/resolve/resolve_interim.h"

#include "model/g_node.h"

int interim_analyse_symmetry(g_node*) { return 0; }

int interim_symmetric_resolve_test(g_node*, int, int) { return -1; }

double interim_symmetric_weight(g_node* g, int) { return g->resolve_weight; }


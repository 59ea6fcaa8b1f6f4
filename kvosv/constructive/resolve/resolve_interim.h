#pragma once
// Interim answers of the resolve analysis, kept together in
// resolve_interim.cpp until the solvers behind them exist.

class g_node;
class d_node;
class incidence_entry;

// Symmetric analysis of a node (statuses 6 and 7): 0, no mirror partner.
int interim_analyse_symmetry(g_node* g);
// The symmetric resolve tests of statuses 6 and 7: -1, not now.
int interim_symmetric_resolve_test(g_node* g, int status, int flag);
// The symmetric queue weights of statuses 6 and 7: the weight as it is.
double interim_symmetric_weight(g_node* g, int status);

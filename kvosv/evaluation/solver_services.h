#pragma once
// What the analysis asks of the constructive and numerical solvers beside the
// g_node operations: the end-of-pass reductions, the numeric analysis of an
// unresolved node and the resolve order helpers.

class system_core;
class g_node;
class g_node_list;
class node_list;

namespace solver_services {

// Replaces matched patterns of unresolved nodes by composite nodes; answers 1
// when it changed anything.
int reduce_to_composites(g_node_list& unresolved, g_node_list& geometry, g_node_list& solved, int& next_number);
// Merges clusters; answers 1 when anything merged. Cuts at separation pairs
// are made unless pair_cuts is 0 (a test switch).
int merge_clusters(node_list& internal_d_nodes, node_list& internal_r_nodes, g_node_list& unresolved,
                   g_node_list& geometry, g_node_list& solved, g_node_list& left_over, int pair_cuts = 1);
// The numeric subsystem built from g: 0 leave to other solvers, 1 a numeric
// cluster was made (or nodes were sent back for another pass), 2 dependent
// rows (an overdefined cluster was made), -1 aborted.
int analyse_numerically(system_core& core, g_node* g, int option, int mode, int analyse_unsolved,
                        int analyse_overdefined, int pass);
// Sets g's resolve weight for the resolve heap.
void compute_resolve_weight(g_node* g);

}  // namespace solver_services

// The resolve class of the placement check of three constraints (-5, -3, 0 or 1).
int resolve_class(g_node* g);
// g has an incidence entry that is not hidden, in either list.
int has_active_constraints(g_node* g);

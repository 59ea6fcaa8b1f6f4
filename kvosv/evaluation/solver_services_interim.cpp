// Interim answers of the constructive solver services that the analysis
// calls: no composites and no merges. They go when the solvers are built.

#include "evaluation/solver_services.h"

namespace solver_services {

int reduce_to_composites(g_node_list&, g_node_list&, g_node_list&, int&) { return 0; }

int merge_clusters(node_list&, node_list&, g_node_list&, g_node_list&, g_node_list&, g_node_list&) { return 0; }

}  // namespace solver_services

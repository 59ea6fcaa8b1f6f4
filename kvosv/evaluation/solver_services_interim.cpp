// Interim answer of the constructive solver services that the analysis
// calls: no cluster merges. It goes when the merge is built.

#include "evaluation/solver_services.h"

namespace solver_services {

int merge_clusters(node_list&, node_list&, g_node_list&, g_node_list&, g_node_list&, g_node_list&) { return 0; }

}  // namespace solver_services

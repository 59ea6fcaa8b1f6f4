// Interim: steps of the analysis run that are not built yet. Each entry
// answers "nothing done".

#include "analysis/analysis_services3.h"
#include "analysis/evaluation_pass3.h"
#include "analysis/merge_pass3.h"
#include "analysis/propagation3.h"

#include "model/g_node.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

// Steps of the analysis run that are not built yet leave the graph as it is:
// no set replicas removed.
void evaluation_pass::remove_set_replicas() {}








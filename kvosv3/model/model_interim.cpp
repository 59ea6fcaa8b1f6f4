// Interim: no public call loads a system's values yet, so the current values
// are one process-wide block holding the defaults (1e-8, 1e-11, level 1) that
// tests overwrite. The rigid-set solving of single geometry nodes belongs to
// the analysis, which is not built yet: such a node cannot be placed.
// Variable nodes are not built yet: a bound variable reads as unknown.

#include "model/engine_context3.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"

engine_context3& current_context3()
{
    static engine_context3 context;
    return context;
}

int g_node::classify(int) { return -1; }
int g_node::solve(node_list_holder3*, node_list_holder3*, int, int*) { return 0; }

std::int32_t variable_public_status3(void*) { return 0; }

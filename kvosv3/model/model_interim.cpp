// Interim: no public call loads a system's values yet, so the current values
// are one process-wide block holding the defaults (1e-8, 1e-11, level 1) that
// tests overwrite; and no pair table exists, so no two classes are paired.
// The rigid-set solving of single geometry nodes belongs to the analysis,
// which is not built yet: such a node cannot be placed.

#include "model/engine_context3.h"
#include "model/g_node.h"

engine_context3& current_context3()
{
    static engine_context3 context;
    return context;
}

int current_classes_paired3(int, int) { return 0; }
int current_classes_linked3(int, int) { return 0; }

int g_node::classify(int) { return -1; }
int g_node::solve(node_list_holder3*, node_list_holder3*, int, int*) { return 0; }

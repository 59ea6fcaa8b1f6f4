/*
 * Routes a node's classification, its solving from neighbours and its evaluation through one
 * shared hook table: a hook that is set gets the call, and an empty slot falls back to the node's
 * own method.
 */
#include "analysis/analysis_services3.h"

#include "model/node_base3.h"

rigid_solving_hooks3& rigid_solving_hooks()
{
    static rigid_solving_hooks3 hooks;
    return hooks;
}

int placement_class3(node_base3* node, int flag)
{
    const rigid_solving_hooks3& h = rigid_solving_hooks();
    return h.classify ? h.classify(node, flag) : node->classify(flag);
}

int place_from_neighbours3(node_base3* node, node_list_holder3* placed, node_list_holder3* geometry, int* freedoms)
{
    const rigid_solving_hooks3& h = rigid_solving_hooks();
    // The fallback passes 0 as solve's third argument, which a hook never sees.
    return h.solve ? h.solve(node, placed, geometry, freedoms) : node->solve(placed, geometry, 0, freedoms);
}

int evaluate_node3(node_base3* node, int seed, int option)
{
    const rigid_solving_hooks3& h = rigid_solving_hooks();
    return h.evaluate ? h.evaluate(node, seed, option) : node->evaluate(seed, option);
}

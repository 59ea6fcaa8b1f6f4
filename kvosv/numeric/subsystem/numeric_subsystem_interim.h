#pragma once
// Interim answers of the numeric subsystem, kept together until the graph
// model supplies the real operations: the gathering filter, the local chain
// collection, the distance-group and circle-end tests and the drag-edge query.

class d_node;
class g_node;
class incidence_entry;
class numeric_subsystem;
class pointer_stack;

// Walks from seed: free geometry into members (expanded), fixed, frozen or
// non-free nodes at the rim into boundary, every constraint met once into
// constraints, or into rings for ZEM_EQUAL_DISTANCE ring members whose ring
// successor does not have both end geometries inside composites. The walk's
// mark is cleared and released before it returns.
void interim_collect_part(g_node* seed, int expand, pointer_stack& members, pointer_stack& constraints,
                          pointer_stack& boundary, pointer_stack& rings);
// The chain that takes the seed's freedoms: always fails for now (0).
int interim_collect_dof_chain(g_node* seed, class node_collection& out, int selector);
// Whether every member constraint of a distance group is a constraint entry: 1.
int interim_members_all_in(g_node* group, const numeric_subsystem& s);
// The circle-end test of an incidence entry: fails (0) for every entry.
int interim_circle_end_test(incidence_entry* e);
// The drag-edge query: no d_node is a drag edge yet (0).
int interim_is_drag_edge(d_node* d);

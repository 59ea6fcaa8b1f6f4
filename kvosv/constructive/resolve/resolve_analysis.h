#pragma once
// Resolving a node from its placed neighbours: the freedom analysis behind
// g_node::analyse_freedoms, the resolve answer behind g_node::resolve_node,
// the queue weight, the distance levels and the re-queueing of neighbours.
//
// A node's resolve status lives in g_node::solve_state and the relation that
// makes its rigid set (0-3, 4 none) in g_node::solve_state_data.
//
// Resolve statuses: 0 not now; 1 direction proxy (line) or equal-radius proxy
// (circle); 2 concentric proxy; 3 ellipse equal-radius proxy; 4 construct; 5
// rigid set; 6 and 7 with mirror partners; 14 and 15 local numeric solve; 16
// a parametric that drives a dependence.

#include <vector>

class g_node;
class g_node_list;
class incidence_entry;
class pointer_stack;
class d_node;

// The analysis with an entry stack (null for none) and the strictness flag
// (nonzero allows status 2); the node to use goes to out when given.
int analyse_node_freedoms(g_node* g, g_node** out, pointer_stack* entries, int strictness);

// The base resolve answer (-1 to 3).
int resolve_base_node(g_node* g, g_node** out, int flag);

// Pushes the entries the weight considers for the status.
void collect_resolve_constraints(g_node* g, pointer_stack& entries, int status);
// Stores g's queue weight in resolve_weight.
void compute_node_resolve_weight(g_node* g);
// 1 when the node answers 0 with its resolve status other than 2.
int ready_to_place(g_node* g);
// Moves g (its composite or its rigid-set anchor) into queue when it is
// resolvable now and not placed yet; answers the node moved, else null.
g_node* requeue_resolvable(g_node* g, g_node_list* queue);

// Degenerate pair test: entries of the stack, mode 4 (own constraints) or 5
// (rigid set with a selector).
int pair_is_degenerate(g_node* g, pointer_stack& entries, int mode, int selector);
// The rigid-set search with a selector: the anchor found, or null; the
// set-wide variable-driven count goes to variables when the set was collected.
g_node* find_rigid_set_anchor(g_node* g, int selector, pointer_stack* entries, int pretest_passed, int* variables);
// g has constraints leading out of its rigid set (for the selector) to nodes
// of another label class.
int rigid_set_has_open_links(g_node* g, int selector);
// A free circle (type 2 or 6) with three freedoms whose radius is not bound.
int is_free_circle_with_3_freedoms(g_node* g);

// A parallel between two members of a chain of symmetries that the chain
// implies: the two are images of one another through two links whose axes
// are parallel or perpendicular (the parallel the symmetry rules add there).
int is_implied_chain_parallel(incidence_entry* e);
// Moves the entries of such parallels out of others (read as the chain's
// exits) into inner, one entry a constraint (inner may be null).
void split_chain_links(pointer_stack& others, std::vector<incidence_entry*>* inner);

// Direction constraints: ZEM_ANGLE, ZEM_PARALLEL, ZEM_PERPENDICULAR.
int is_directional(const d_node* d);
// The constraint has an attached variable or drives one.
int has_variable(const d_node* d);

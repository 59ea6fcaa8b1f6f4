#pragma once
// Whether an internal constraint the placement rules add is needed: 0 keep it
// as an equation, 1 implied by the graph (suspend its ends), 2 satisfied by
// geometry known to hold (set its ends aside).

class d_node;
class g_node;
class pointer_stack3;

// With `numeric` 0 the numerical placement strategy is left out: it holds the
// far end of d where it stands, which tells nothing when d is that end's one
// tie to the end that may move.
int choose_constraint_strategy(d_node* d, int numeric = 1);
// The parallel (or coincidence) chain between d's ends, not through d; with
// `other`, from d's second end against the pinned node the first walk met.
int strategy_chain_test(int parallel, d_node* d, g_node* other);
int strategy_test_logical(d_node* d);
int strategy_test_valued(d_node* d);
// Only a distance inside one set, and only a grouped angle or perpendicular.
int strategy_distance_chain(d_node* d);
int strategy_angle_loop(d_node* d);
int distance_chain_walk(d_node* d);
int angle_loop_walk(d_node* d);

// 0 when the elements' clusters meet in no common partner (or hold a node of
// status 1); else 1, or with the pinning code asked 2 when the common
// partner cluster holds a pinned node.
int elements_share_partner(int congruence, pointer_stack3* positional, pointer_stack3* angular, int pinning_code);
// The pairs (x, y) and (x2, y2) agree in distance (unless angles only) and
// angle.
int pair_measures_match(g_node* x, g_node* y, g_node* x2, g_node* y2, int angles_only);

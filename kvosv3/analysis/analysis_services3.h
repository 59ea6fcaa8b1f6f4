#pragma once
// What the graph model and the placement code call of the analysis,
// evaluation and numeric solving: the pass objects and free functions. The
// g_node operations of the rigid-set solving are declared with the g_node.

#include "model/node_list3.h"
#include "analysis/walk_equation_system.h"
#include "model/pointer_stack3.h"

#include <cstdint>

class g_node;
class d_node;
class set_g_node3;
class geometry_cache3;
class node_list_holder3;
class incidence_entry3;
struct core_counters3;

// Saves the current set transform of a record and sets it to the identity;
// restore() puts the saved transform back.
class transform_guard3 {
public:
    explicit transform_guard3(geometry_cache3& record);
    void restore();

private:
    geometry_cache3* record_;
    double saved_[16];
};

// The degree-of-freedom count of a system: total freedoms, removed freedoms
// and the balance word (-999: not counted).
class dof_count3 {
public:
    dof_count3() = default;
    pointer_stack3 first;
    pointer_stack3 second;
    std::int32_t total = 0;
    std::int32_t removed = 0;
    std::int32_t balance = -999;
    // Set when the analysis found a contradiction: the balance word stays
    // -999 through the solving.
    std::int32_t contradiction = 0;
};

// The drag set of the last drag evaluation, owned by the system core.
class drag_set3 {
public:
    virtual ~drag_set3() = default;
};

// Moves into the list the unsettled nodes to be placed with g; answers the
// carried node for a caller's next call in the high word.
std::uint64_t collect_nodes_to_place(g_node* g, g_node* carried, node_list_holder3* list, int flag);

// The ordered analysis passes of one evaluation over a system.
class evaluation_pass {
public:
    explicit evaluation_pass(core_counters3* core) : core_(core) {}
    void run(int option);
    core_counters3* core() const { return core_; }

private:
    core_counters3* core_;
};

int merge_clusters3(node_list_holder3* constraints, node_list_holder3* radii, node_list_holder3* unplaced,
                    node_list_holder3* geometry, node_list_holder3* placed);
int collect_cluster3(set_g_node3* set, pointer_stack3& nodes, pointer_stack3& second);
int cluster_rank_check(pointer_stack3& nodes, double* value);
int find_linking_node(g_node* g, pointer_stack3* a, pointer_stack3* b, g_node** out, int walk, d_node** parallel_like);
g_node* find_reachable_node(g_node* s, int pin);
// The node a placement starts from: chosen among the visited nodes when a
// stack of them is given, else among those a positional (walk 1) or angular
// (walk 0) walk from g visits; *out_start receives start.
g_node* find_node_to_place(g_node* g, int start, int walk, pointer_stack3* visited, int* out_start);
// A coincidence group of more than one node solved as one before its members
// settle (option 1 positional, 0 angular); 1 when it was solved.
int solve_coincidence_group3(node_list_holder3* queue, g_node* g, int option);
// Splits a node's direction: a replica takes over its angular constraints
// outside a common active set, tied to it by an internal parallel.
g_node* split_direction3(g_node* g);
// Classification accepts a measure above -0.5 (or, with the numeric
// fallback, strictly between -1.5 and -0.5).
int measure_accepted3(double m);
int placement_rule_applies(g_node* g);
int place_numerically(d_node* d);
void mark_contradiction(g_node* a, g_node* b, int mode);


// The node the analysis pairs with g (a walk over the graph from it, or the
// given node's own search); the index of the pairing in *out_index.
g_node* find_walk_node(g_node* g, int index, int flag, g_node* given, int* out_index);

// How one rigid set was attached to a merged set: the references among the
// constraints between them and the geometries that move together. A type-0
// record names its set (as owner when it is a plain set) and moves nothing.
class group_fit3 : public node_link3 {
public:
    // Type 0, linked first into the fit list.
    group_fit3(set_g_node3* set, node_list3* list);
    ~group_fit3() override;
    group_fit3(const group_fit3&) = delete;
    group_fit3& operator=(const group_fit3&) = delete;
    // 1 when the motion was fitted and applied (always for type 0), 0 when the
    // fit is impossible or the type lies outside 0-3.
    int evaluate();
    // The set the record names: its owner (null for a merged set, which does
    // not outlive its absorption).
    set_g_node3* named_set() const { return owner; }

    int type = 0;
    incidence_entry3* references[3] = {nullptr, nullptr, nullptr};
    d_node* parallel_siblings[3] = {nullptr, nullptr, nullptr};
    int member_count = 0;
    g_node** members = nullptr;
    set_g_node3* owner = nullptr;
};

// 1 unless a or b is a plane.
int neither_is_plane(const g_node& a, const g_node& b);
// 1 when both are directed and k is parallel, coincident between one kind, or
// distance between two planes.
int joins_same_kind(const g_node& a, const g_node& b, int k);

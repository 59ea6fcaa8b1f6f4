#pragma once
// What the graph model and the placement code call of the analysis,
// evaluation and numeric solving: the pass objects and free functions. The
// g_node operations of the rigid-set solving are declared with the g_node.

#include "model/node_list3.h"
#include "analysis/dof_count3.h"
#include "analysis/walk_equation_system.h"
#include "model/pointer_stack3.h"

#include "placement/carriers3.h"

#include <cstdint>
#include <vector>

class g_node;
class d_node;
class set_g_node3;
class geometry_cache3;
class node_list_holder3;
class incidence_entry3;
class node_base3;
class rigid_transform3;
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

class ray_drag_set;
class group_drag_set;

// The drag set of the last drag evaluation, owned by the system core: the
// dragged nodes of one drag request and what the core asks of them.
class drag_set {
public:
    virtual ~drag_set() = default;
    virtual int is_ray() const = 0;
    virtual ray_drag_set* as_ray_drag_set() { return nullptr; }
    virtual group_drag_set* as_group_drag_set() { return nullptr; }
    // 1 for a ray drag, the number of dragged nodes for a group drag.
    virtual int count() const = 0;
    virtual g_node* item(int index) const = 0;
    // 0 in minimum-move mode; else 1 when the node was placed before the
    // drag's reference node.
    virtual int accepts(const g_node* g) const = 0;
    virtual void finish() = 0;
    // Moves the next group of nodes to place for a ray drag into the list;
    // 0 when there is nothing more.
    virtual int collect_next_group(node_list_holder3* list) = 0;
    virtual void mark_distances() = 0;
    virtual void flip_signs() = 0;
    // The dragged node's replacement when it has one, else the dragged node.
    virtual g_node* dragged_node() const = 0;
    // Unless the motion is the identity, every dragged geometry moves by it.
    virtual void apply_transform(const rigid_transform3& motion, int flag) = 0;

    int minimum_move = 0;
    // The ray drag's collection state (4: final).
    int collection_state = 0;
};

// A ray drag: a ray node R copying the ray, the drag target D (the dragged
// geometry, or for a plane or a set a new point at the ray's root inside its
// set) and the drag constraint between them; for a point of a set, the
// steps that try the set's other members through an auxiliary line A.
class ray_drag_set : public drag_set {
public:
    ray_drag_set(int minimum_move, const line3& ray, g_node* g);
    // The dragged geometry's flag cleared; the nodes and the constraint the
    // set made went with the evaluation.
    ~ray_drag_set() override;
    ray_drag_set(const ray_drag_set&) = delete;
    ray_drag_set& operator=(const ray_drag_set&) = delete;
    int is_ray() const override { return 1; }
    ray_drag_set* as_ray_drag_set() override { return this; }
    int count() const override { return 1; }
    // The auxiliary line when one is active, else the ray node.
    g_node* item(int index) const override;
    int accepts(const g_node* g) const override;
    // The point the drag made for a plane or a set stays where the step took
    // it (the application moves its own geometry by the reported motion).
    void finish() override;
    // The ray drag step by its state (0 to 4); 1 when it changed the drag
    // and put nodes into the list.
    int collect_next_group(node_list_holder3* list) override;
    void mark_distances() override;
    void flip_signs() override;
    g_node* dragged_node() const override;
    void apply_transform(const rigid_transform3& motion, int flag) override;
    // The same mode and geometry: the ray is not compared.
    int matches(int minimum_move, const line3& ray, const g_node* g) const;
    // One step: the ray node onto the new ray, the target translated onto it
    // (the member the auxiliary line serves when there is one).
    void move_onto_ray(const line3& ray);
    // Whether that member (or the target) is left neither fixed, well nor
    // under defined.
    int node_blocked() const;

private:
    void replace_constraint(int kind, g_node* a, g_node* b);
    int make_auxiliary(g_node* member, node_list_holder3* list);

    line3 ray_;
    g_node* node_;
    node_list_holder3* geometry_ = nullptr;
    node_list_holder3* constraints_ = nullptr;
    g_node* ray_node_ = nullptr;
    g_node* target_ = nullptr;
    g_node* auxiliary_ = nullptr;
    g_node* member_ = nullptr;
    d_node* constraint_ = nullptr;
};

class group_drag_set : public drag_set {
public:
    group_drag_set(int minimum_move, int n, g_node** nodes);
    // Clears the dragged flag of the application's nodes it set.
    ~group_drag_set() override;
    group_drag_set(const group_drag_set&) = delete;
    group_drag_set& operator=(const group_drag_set&) = delete;
    static group_drag_set* group_drag_set_from_list(int minimum_move, int n, node_list_holder3* list, int count,
                                                    g_node** nodes);
    int is_ray() const override { return 0; }
    group_drag_set* as_group_drag_set() override { return this; }
    int count() const override { return static_cast<int>(nodes_.size()); }
    g_node* item(int index) const override;
    int accepts(const g_node* g) const override;
    // Every dragged node's radius node takes the node's status code.
    void finish() override;
    int collect_next_group(node_list_holder3*) override { return 0; }
    void mark_distances() override;
    void flip_signs() override;
    g_node* dragged_node() const override;
    void apply_transform(const rigid_transform3& motion, int flag) override;
    int matches(int minimum_move, int n, g_node* const* nodes) const;
    // As node_blocked of a ray drag, over every dragged node.
    int any_blocked() const;

    // The nodes the application asked to drag (for an axial rotation not the
    // items); the request test compares with them.
    std::vector<g_node*> request;

private:
    std::vector<g_node*> nodes_;
    std::vector<g_node*> flagged_;
};

// What the placement loop and the solve pass ask of a node. By default the
// node's own operations; a test may put its own in (to drive the evaluation
// before the analysis places anything). Null members use the node's own.
struct rigid_solving_hooks3 {
    int (*classify)(node_base3* node, int flag) = nullptr;
    int (*solve)(node_base3* node, node_list_holder3* placed, node_list_holder3* geometry, int* freedoms) = nullptr;
    int (*evaluate)(node_base3* node, int seed, int option) = nullptr;
};
rigid_solving_hooks3& rigid_solving_hooks();
int placement_class3(node_base3* node, int flag);
int place_from_neighbours3(node_base3* node, node_list_holder3* placed, node_list_holder3* geometry, int* freedoms);
int evaluate_node3(node_base3* node, int seed, int option);

// Moves into the list the unsettled nodes to be placed with g; answers the
// carried node for a caller's next call in the high word.
std::uint64_t collect_nodes_to_place(g_node* g, g_node* carried, node_list_holder3* list, int flag);


// The cluster merge of the resolve loop: the kinds of merge pass over the
// work list; the composites kept stand in the third list and put the nodes
// of their pieces on the queue list. Answers the total of their freedom
// counts (0 when nothing was kept).
int merge_clusters3(node_list_holder3* constraints, node_list_holder3* work, node_list_holder3* queue,
                    node_list_holder3* third);
int collect_cluster3(set_g_node3* set, pointer_stack3& nodes, pointer_stack3& second);
// The internal node that solves a collected cluster numerically, linked into
// the list; null when none can be made.
g_node* new_numeric_cluster_node3(pointer_stack3& nodes, pointer_stack3& second, node_list_holder3* list);
int cluster_rank_check(pointer_stack3& nodes, double* value);
// Whether the cluster system of the entries has independent equations as many
// as its variables (its ties fix all the cluster's freedoms).
int cluster_fixes_all3(pointer_stack3& nodes);
// Of the sets that qualify as clusters and pass the rank check, the one with
// the largest conditioning; a set within the angular resolution of the best so
// far takes its place only when it was created earlier. Null when none does.
set_g_node3* choose_cluster_set3(const std::vector<set_g_node3*>& sets);
int find_linking_node(g_node* g, pointer_stack3* a, pointer_stack3* b, g_node** out, int walk, d_node** parallel_like);
g_node* find_reachable_node(g_node* s, int pin);
// The node a placement starts from: chosen among the visited nodes when a
// stack of them is given, else among those a positional (walk 1) or angular
// (walk 0) walk from g visits; *out_start receives start.
g_node* find_node_to_place(g_node* g, int start, int walk, pointer_stack3* visited, int* out_start);
// Classification accepts a measure above -0.5 (or, with the numeric
// fallback, strictly between -1.5 and -0.5).
int measure_accepted3(double m);
int placement_rule_applies(g_node* g);
int place_numerically(d_node* d);
void mark_contradiction(g_node* a, g_node* b, int mode);



// How one rigid set was attached to a merged set: the references among the
// constraints between them and the geometries that move together. A type-0
// record names its set (as owner when it is a plain set) and moves nothing.
class group_fit3 : public node_link3 {
public:
    // Type 0, linked first into the fit list.
    group_fit3(set_g_node3* set, node_list3* list);
    // Type n (1 to 3; any other count makes a record that fits nothing) over
    // the references, each the entry on the merged-set side of its
    // constraint: the moving set's members (and the set itself when it is a
    // plain set) move with the fit.
    group_fit3(int n, incidence_entry3* const* references, set_g_node3* moving, node_list3* list);
    ~group_fit3() override;
    group_fit3(const group_fit3&) = delete;
    group_fit3& operator=(const group_fit3&) = delete;
    // 1 when the motion was fitted and applied (always for type 0), 0 when the
    // fit is impossible or the type lies outside 0-3.
    int evaluate();
    // The set the record names: its owner (null for a merged set, which does
    // not outlive its absorption).
    set_g_node3* named_set() const { return owner; }
    // 1 when the entry is one of the record's references.
    int uses_reference(const incidence_entry3* e) const;
    // Every member's set transform back to the identity; and then the record
    // destroyed.
    void reset();
    void reset_and_delete();
    // The owner of every record of the fit list joins the members.
    void add_members(node_list3& fits);

    int type = 0;
    incidence_entry3* references[3] = {nullptr, nullptr, nullptr};
    d_node* parallel_siblings[3] = {nullptr, nullptr, nullptr};
    int member_count = 0;
    g_node** members = nullptr;
    set_g_node3* owner = nullptr;

private:
    // Whether the moving side of reference j is to be turned against its
    // partner, and the sign of its offset along its own direction.
    int anti_aligned(int j) const;
    int offset_sign(int j, int anti) const;
};

// 1 unless a or b is a plane.
int neither_is_plane(const g_node& a, const g_node& b);
// 1 when both are directed and k is parallel, coincident between one kind, or
// distance between two planes.
int joins_same_kind(const g_node& a, const g_node& b, int k);

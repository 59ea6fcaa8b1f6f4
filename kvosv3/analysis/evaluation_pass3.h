#pragma once
// The analysis run of one evaluation: a short-lived object made from the
// system core's lists, run once, and discarded. It reshapes the constraint
// graph for the solving stage (internal constraints, engine-made planes,
// labels and rigid classes, suspended and parked constraints, the pair table,
// direction senses, the freedom count) and reports nothing itself.

#include "model/node_base3.h"

#include <cstdint>
#include <unordered_map>

class d_node;
class dof_count3;
class g_node;
class incidence_entry3;
class node_list_holder3;
class node_mark3;
class pointer_stack3;
class system_core3;
struct propagation_context;

class evaluation_pass {
public:
    // The core's geometry, constraint, temporary and radius lists and its
    // freedom count; the pass owns none of them.
    explicit evaluation_pass(system_core3* core);
    evaluation_pass(node_list_holder3* geometry, node_list_holder3* constraints, node_list_holder3* temporary,
                    node_list_holder3* radii, dof_count3* count);
    evaluation_pass(const evaluation_pass&) = delete;
    evaluation_pass& operator=(const evaluation_pass&) = delete;

    // Every step in its fixed order; never fails, never stops early.
    void run();

    // The steps the run is made of (in the order it calls them).
    void settle_self_constraints();
    void move_passive_members(node_list3& from, node_list3& to);
    void derive_set_members();
    void sort_set_members();
    void add_set_internals();
    void relate_determined_geometry();
    void add_point_planes();
    void merge_concentric_tangent();
    void add_implied_directions();
    int number_connection_labels();
    void number_radius_labels();
    void rehome_connection_classes();
    int number_rigid_classes();
    void build_pair_table(int class_count);
    void place_over_determined();
    void drop_redundant_tangents();
    void rehome_rigid_classes();
    void number_axis_labels();
    void add_identity_parallels();
    void collect_spare_planes(pointer_stack3& spare);
    void settle_undetermined();
    void move_circle_constraints();
    void rebind_constraints();
    void remove_set_replicas();
    void delete_spare_planes(pointer_stack3& spare);
    void release_set_members();

    node_list_holder3* geometry() const { return geometry_; }
    node_list_holder3* constraints() const { return constraints_; }
    node_list_holder3* temporary() const { return temporary_; }
    // The passive set members while the run works.
    node_list_holder3& side_list() { return side_; }

private:
    node_list_holder3* geometry_;
    node_list_holder3* constraints_;
    node_list_holder3* temporary_;
    node_list_holder3* radii_;
    dof_count3* count_;
    node_list_holder3 side_;
};

// The pipeline steps other parts of the analysis supply.
void build_set_tree(node_list_holder3* geometry, node_list_holder3* constraints);
void propagate_until_stable(propagation_context& context);
void align_classes_across_sets(propagation_context& context);
// Intersects made redundant: between two lines of one rigid class (the lines
// merged or joined concentric instead) or through a shared axis partner.
void drop_redundant_intersections(node_list_holder3& constraints);

// Suspends, among the logical constraints of the list that are attached, every
// one that repeats an earlier one in the order of its ends (numbered by the
// geometry list) and its kind; angular_only restricts it to angular ones.
void remove_duplicate_constraints(node_list3& constraints, node_list3& geometry, int angular_only);
// The priority of a constraint kind among duplicates (lower stays).
int duplicate_priority(int d_type);

// Makes one node stand for both a and b when they are not one connection
// group: the keeper (b when determined, else a) takes the other's label and
// outside constraints, with an internal concentric between them and their
// rigid classes joined; with hand-over the perpendiculars follow the anchors.
void merge_coincident_nodes(g_node* a, g_node* b, int hand_over, node_list_holder3* owner);
// Suspends the tangents of a circle or cylinder that reach geometry the
// earlier ones already reached (mark held by the caller around all of them).
void remove_redundant_tangents(g_node* k, node_mark3& mark);

// The axis labels of one labelling step (they live only during it).
using axis_labels3 = std::unordered_map<const g_node*, std::int32_t>;

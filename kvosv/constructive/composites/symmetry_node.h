#pragma once
// A ZEM_SYMMETRIC constraint in the graph: an internal node with no geometry
// of its own, joined to the two members by member edges and to the axis line
// by an axis edge. Across a member edge a member sees its mirror partner. The
// node keeps which parts of the symmetry still act: 3 both, 2 only the angle
// part, 1 only the intersection part, 0 none (all edges hidden).

#include "model/d_node.h"
#include "model/g_node.h"

class symmetry_edge;

class symmetry_node : public g_node {
public:
    symmetry_node(d_node* source_, g_node_list* list);

    void set_edges(symmetry_edge* first, symmetry_edge* second, symmetry_edge* axis_);
    g_node* axis() const;
    g_node* first_member() const;
    g_node* second_member() const;
    // The other member for a member; null for anything else.
    g_node* partner(const g_node* member) const;
    // Placed: status 7, into the placed list, numbered from counter.
    void commit(g_node_list* placed, int* counter);
    // Every edge takes the status and hides its entries; part state 0.
    void hide_all(int code);
    // The part operations answer the part state after the change.
    int prune_intersection_part();
    int prune_angle_part();
    int angle_part_active() const { return part_state == 3 || part_state == 2; }
    int intersection_part_active() const { return part_state == 3 || part_state == 1; }
    // All three edges active and shown at both ends.
    int edges_active() const;

    int geometry_is_fixed() override { return 1; }
    // Resolvable once at most two of its three geometries are left unplaced.
    int analyse_freedoms(g_node** out, int flags) override;
    int resolve_node(g_node** out, int flag) override;
    int form_composites(g_node_list* solved, g_node_list* geometry_nodes, node_list* internal_d_nodes,
                        int* next_number) override;
    int solve_cluster(int mark, int not_minimum_move, int flag) override;

    d_node* source;
    symmetry_edge* first_edge = nullptr;
    symmetry_edge* second_edge = nullptr;
    symmetry_edge* axis_edge = nullptr;
    int part_state = 3;

private:
    void lower_edge_equations(int by);
};

// A member edge (16) from a member, or the axis edge (17) from the axis, to
// the symmetry node (the second end). Its queries answer for the node.
class symmetry_edge : public d_node {
public:
    symmetry_edge(int d_type_, g_node* end, ::symmetry_node* owner_, node_list* list);

    void reset() override;
    void set_status_and_hide(int code) override;
    int measure(double* out) override;
    int measured_d_type() override { return d_type; }
    g_node* axis_node() override { return owner()->axis(); }
    g_node* mirror_partner(g_node* member) override { return owner()->partner(member); }
    g_node* first_member() override { return owner()->first_member(); }
    g_node* second_member() override { return owner()->second_member(); }
    g_node* symmetry_node() override { return owner(); }
    dimension_end* symmetry_end_object() override;
    int angle_part_active() override { return owner()->angle_part_active(); }
    int intersection_part_active() override { return owner()->intersection_part_active(); }
    // Only the angle part left: the edge acts as a direction constraint.
    int is_directional() const override { return owner()->part_state == 2; }
    int prune_intersection_part() override { return owner()->prune_intersection_part(); }
    int prune_angle_part() override { return owner()->prune_angle_part(); }
    int rigid_class() override;

    ::symmetry_node* owner() const;
};

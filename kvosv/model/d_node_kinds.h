#pragma once
// The d_node kinds: equal distance with its distance members, symmetric,
// midpoint, copy, help-line distance with its attachments, and ring members.
// The expansions that make and use them fill in their remaining behaviour.

#include "interface/zem_codes.h"
#include "model/d_node.h"

class distance_group_node;

// ZEM_EQUAL_DISTANCE: the d_node's ends are the first pair.
class equal_distance_d_node : public d_node {
public:
    equal_distance_d_node(g_node* first, g_node* second, g_node* third_, g_node* fourth_, node_list* list,
                          void* application);

    void restore_ends() override;
    // Its own status and the group's g status translated.
    int merge_reported_status(int code) override;
    int merges_other_statuses() const override { return 1; }
    g_node* third_node() override { return third; }
    g_node* fourth_node() override { return fourth; }
    int rigid_class() override;

    g_node* third;
    g_node* fourth;
    distance_group_node* group = nullptr;
};

// One distance of an equal-distance group.
class distance_member_d_node : public d_node {
public:
    distance_member_d_node(g_node* first, g_node* second, distance_group_node* group, node_list* list);
    ~distance_member_d_node() override;

    // A retired member's entry in the group is hidden; the group's last
    // active member goes with it; a revived one shows the last hidden one.
    void set_status_and_hide(int code) override;
    void retire() override;
    void revive() override;
    void requeue_value_holder(g_node_list* queue) override;
    void set_status_and_retire(int code) override;
    void requeue_if_unbound(g_node_list* queue) override;
    // No offset: the numeric terms add the group's common distance.
    int numeric_target(int* type, double* value) override;
    void hide_notice() override;
    void show_notice() override;
    incidence_entry* group_entry() override { return member_entry; }
    int group_number() override;
    distance_group_node* distance_group_link() override;
    int rigid_class() override { return 2; }

    incidence_entry* member_entry;

private:
    notice_count counted;
};

class symmetric_d_node : public d_node {
public:
    symmetric_d_node(internal_dimension* internal, g_node* first, g_node* second, g_node* axis_, node_list* list,
                     void* application);

    void restore_ends() override;
    // An expanded node takes its expansion with it.
    void erase() override;
    g_node* axis_node() override { return axis; }
    g_node* symmetry_node() override { return symmetry; }
    int rigid_class() override;
    // The expansion: at the first activation after a reset, a symmetry node
    // with its three edges and, for circles and ellipses, the equal-radius
    // constraints; the node itself hides its entries (status 11).
    int activate() override;
    // Its own status, the symmetry node's and the equal-radius constraints'.
    int merge_reported_status(int code) override;
    int merges_other_statuses() const override { return 1; }

    g_node* symmetry = nullptr;
    d_node* equal_radius_1 = nullptr;
    d_node* equal_radius_2 = nullptr;
};

class midpoint_d_node : public d_node {
public:
    midpoint_d_node(internal_dimension* internal, g_node* first, g_node* second, g_node* midpoint_, node_list* list,
                    void* application);

    void restore_ends() override;
    // Its own status and its symmetry's.
    int merge_reported_status(int code) override;
    int merges_other_statuses() const override { return 1; }
    g_node* midpoint_node() override { return midpoint; }
    int rigid_class() override;

    g_node* midpoint;
    g_node* help_line = nullptr;
    d_node* on_line = nullptr;
    d_node* mirror = nullptr;
};

class copy_d_node : public d_node {
public:
    copy_d_node(d_node* source_, g_node* first, g_node* second, node_list* list);

    int merge_reported_status(int code) override { return source->merge_reported_status(code); }
    int merges_other_statuses() const override { return 1; }
    d_node* source_node() override { return source; }

    d_node* source;
};

class help_attachment_d_node;

// A distance between two help lines standing in for an application distance.
class help_distance_d_node : public d_node {
public:
    help_distance_d_node(g_node* first_line, g_node* second_line, d_node* replaced_, node_list* list);

    void erase() override;
    // Solved by the solver when the replaced dimension is bound to a variable.
    void reset() override;
    dimension_end* end() override { return replaced->end_object; }
    int is_help_distance() override { return 1; }
    // Pushes the help places found on the help lines into the replaced
    // dimension: through an attachment's help location, else the point of the
    // end geometry closest to its help line.
    int update_help_locations() override;
    // Reports through the replaced dimension; a failure also marks its ends.
    int merge_reported_status(int code) override;
    int merges_other_statuses() const override { return 1; }

    d_node* replaced;
    help_attachment_d_node* first_attachment = nullptr;
    help_attachment_d_node* second_attachment = nullptr;
};

class help_attachment_d_node : public d_node {
public:
    // A coincidence with a point; a tangency otherwise, carrying the replaced
    // dimension's help location on the geometry when it has one.
    help_attachment_d_node(g_node* help_line, g_node* geometry, help_distance_d_node* distance, node_list* list);

    int help_parameter_update(help_location** out) override;
};

// A member of a ring of alternative constraints, one of which acts.
class ring_d_node : public d_node {
public:
    ring_d_node(int d_type_, g_node* first, g_node* second, node_list* list);

    int is_ring_member() override { return 1; }
    // Walks on from the ends of every other node of the ring, come from this
    // node's own entries.
    std::unique_ptr<walk_step> begin_walk_ends(traversal_filter* filter, std::uint32_t bits) override;
    // One node of the ring acts: when a retire leaves one, it is the ring's
    // and takes status 10 with its entries hidden.
    void retire() override;
    void revive() override;
    void requeue_value_holder(g_node_list* queue) override;
    // Measured on the acting node: this one when active, else the next.
    int numeric_target(int* type, double* value) override;
    void expected_offset(vector2& out, int flag) override;
    d_node* ring_next() override { return next; }
    int is_active_in_ring() override { return active; }
    int owner_is_touched() override;
    dimension_end* measuring_end_object() override;
    int concentric_circle_test(g_node* g) override;
    int is_duplicated() override;
    void hide_notice() override;
    void show_notice() override;
    // Between two lines held perpendicular: whether another path of
    // direction constraints joins the next node's ends.
    int alternative_path_test() override;
    void link_into_ring(ring_d_node* other);
    // Undoes the cut the ring stands for: from this node round to own (the
    // node its merged node keeps) and the one after it, each end of that
    // next node that differs from own's goes back into the set own's end
    // belongs to; then both nodes are erased.
    void dissolve(ring_d_node* own);
    // The acting node (this one when active, else the next) when it acts;
    // null when it does not.
    ring_d_node* acting();
    // How many nodes of the ring act, and the last one found.
    int active_count(ring_d_node** last = nullptr);

    ring_d_node* next;
    int active = 1;
    g_node* owner = nullptr;

private:
    notice_count counted;
};

// The internal distance between a dragged geometry and its drag partner,
// recognised by the constructions and the numeric solver; its maker gives
// the dimension (a distance of value 0 for the staged dragging).
class drag_edge : public d_node {
public:
    drag_edge(internal_dimension* dimension, g_node* first, g_node* second, node_list* list)
        : d_node(dimension, first, second, list, ZEM_DISTANCE)
    {
    }
    int is_drag_edge() override { return 1; }
};

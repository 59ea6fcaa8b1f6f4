#pragma once
// A constraint between two geometries (a dimension or a logical constraint),
// with one incidence entry at each end. Beside the ZEM_d_type codes 0-15 the
// engine uses 16 symmetry member edge, 17 symmetry axis edge, 18 two points
// keeping an offset, 19 equal major radius, 20 equal minor radius.

#include "model/constraint_node.h"
#include "model/vector2.h"

#include <cstdint>

class distance_group_node;
class help_location;
class internal_dimension;

class d_node : public constraint_node {
public:
    // Flag bits.
    static constexpr int same_kind_flag = 1;   // ZEM_COINCIDENT between geometries of one type
    static constexpr int protected_flag = 2;   // made by a reduction or construction step

    // Links into list with an entry at g1 (first) and at g2 (its partner).
    d_node(internal_dimension* internal, g_node* g1, g_node* g2, node_list* list, int d_type_,
           void* application = nullptr);
    ~d_node() override;
    // How many d_nodes made as ZEM_DEPENDENCE constraints live in this
    // process (of any system; no other type ever turns into one).
    static long live_dependences();
    // How many d_nodes of a kind that answers hide_notice and show_notice
    // (the kinds that revive as well) live in this process (of any system):
    // with none, a notice or revive walk changes nothing.
    static long live_notice_kinds();

    void erase() override;
    void reset() override;
    void restore_ends() override;
    void mark_dependent() override;
    void set_status_and_hide(int code) override;
    void retire() override;
    void requeue_value_holder(g_node_list* queue) override;
    void requeue_ends(g_node_list* queue) override;
    d_node* as_d_node() override { return this; }
    std::unique_ptr<walk_step> begin_walk_ends(traversal_filter* filter, std::uint32_t bits) override;
    int measure_through_root(double* out) override;
    void set_status_and_retire(int code) override;
    void requeue_if_unbound(g_node_list* queue) override;
    // The end outside the numeric subsystem: its entry is hidden, or the end
    // goes back to the queue when it is free and not yet placed.
    void hide_outside(numeric_subsystem* s) override;
    void requeue_inside(numeric_subsystem* s, g_node_list* queue) override;
    void* numeric_record() override;
    int value_determined() override;
    int is_scale_invariant() override;
    void note_change(int level) override;
    int matches_pending_on_two(dimension_end* end, g_node* a, g_node* b) override;

    // Operations 35 to 75.
    virtual int measured_d_type();
    virtual int numeric_target(int* type, double* value);
    virtual void expected_offset(vector2& out, int flag);
    virtual void update_equation_count();
    virtual int is_ring_member() { return 0; }
    virtual d_node* source_node() { return this; }
    virtual d_node* ring_next() { return nullptr; }
    virtual int is_active_in_ring() { return 0; }
    virtual int owner_is_touched() { return 0; }
    virtual int is_help_distance() { return 0; }
    virtual dimension_end* measuring_end_object() { return end_object; }
    virtual g_node* axis_node() { return nullptr; }
    virtual g_node* mirror_partner(g_node*) { return nullptr; }
    virtual g_node* first_member() { return nullptr; }
    virtual g_node* second_member() { return nullptr; }
    virtual g_node* symmetry_node() { return nullptr; }
    virtual dimension_end* symmetry_end_object() { return end_object; }
    // The parts of the symmetry an edge belongs to (0 for every other
    // d_node); the prune operations answer the symmetry's part state after
    // the change (0 and nothing done for every other d_node).
    virtual int angle_part_active() { return 0; }
    virtual int intersection_part_active() { return 0; }
    virtual int prune_intersection_part() { return 0; }
    virtual int prune_angle_part() { return 0; }
    // A symmetry member edge reduced to its angle part acts as a direction
    // constraint; 0 for every other d_node.
    virtual int is_directional() const { return 0; }
    virtual void* mirror_directions() { return nullptr; }
    virtual int mirror_offsets() { return 0; }
    virtual g_node* midpoint_node() { return nullptr; }
    virtual g_node* third_node() { return nullptr; }
    virtual g_node* fourth_node() { return nullptr; }
    virtual int current_configuration() { return configuration; }
    virtual int update_help_locations();
    virtual int is_angular() { return d_type == 1 || d_type == 4 || d_type == 5; }
    virtual int concentric_circle_test(g_node* g);
    virtual int activate();
    // Records the constraint's configuration as drawn (its side words) from
    // its first incidence entry through the one-constraint configuration.
    void construct() override;
    virtual int is_duplicated();
    virtual void mark_redundant(g_node_list* queue);
    virtual int is_bridged_ring_member();
    // An attachment with one help location refreshes it and hands it out.
    virtual int help_parameter_update(help_location**) { return 0; }
    virtual int same_set_both_ends();
    virtual void symmetry_notice() {}
    virtual void symmetry_query() {}
    virtual int alternative_path_test() { return 0; }
    virtual void hide_notice() {}
    virtual void show_notice() {}
    virtual incidence_entry* group_entry() { return nullptr; }
    virtual int group_number() { return 0; }
    // The equal-distance group a member distance belongs to (its common
    // distance is the member's value); none for every other d_node.
    virtual distance_group_node* distance_group_link() { return nullptr; }
    virtual int skip_check() { return 0; }
    // 1 for the drag edge the staged dragging places between a dragged
    // geometry and its partner; 0 for every other d_node.
    virtual int is_drag_edge() { return 0; }
    // Told when a composite takes the constraint out of the analysis and
    // when it gives it back.
    virtual void suspend_hook() {}
    virtual void resume_hook() {}
    virtual int rigid_class();

    // The node that owns the first entry (the first end) and the second end.
    g_node* first_g_node() const;
    // The nodes holding the two entries (a set member itself, where
    // first_g_node and second_g_node answer its set): what a measure reads.
    g_node* first_end_node() const;
    g_node* second_end_node() const;
    g_node* second_g_node() const;
    // The end across from node.
    g_node* other_g_node(const g_node* node) const;
    // Both ends are members of one set.
    int joins_set_members() const;
    int is_rigid_link() const { return (flags & same_kind_flag) != 0; }
    int is_protected() const { return (flags & protected_flag) != 0; }
    void hide_ends();
    void show_ends();
    void update_same_type_flag();
    // Traversal predicates by selector (0 outside the tables).
    int accepts(int selector);
    int test_by_kind(int selector);
    int test_labels(int selector);
    // Measured as a distance between two lines.
    int both_ends_lines();
    // 0 when an end is an ellipse, a curve or a set; else a rigid link or ZEM_CONCENTRIC.
    int both_ends_simple();
    // In a list other than its system's d_node list.
    int is_not_main();
    // Between two lines: the first ZEM_PARALLEL of the first end, other than
    // this node, whose far end is the second end.
    d_node* find_parallel_twin();
    // A distance between two lines makes them parallel: adds that ZEM_PARALLEL
    // to list when there is none (and, unless force, the labels differ).
    int add_implied_parallel(node_list* list, int force);
    // For ZEM_DEPENDENCE: the dependent geometry (first end) and the one it
    // depends on (second end); else null.
    g_node* dependence_target() const;
    g_node* dependence_source() const;
    // Follows replacing to the last node of the chain.
    d_node* root();

    // Measurement, satisfaction and configuration.
    int check_satisfied(int, int) override;
    int measure(double* out) override;
    // The value compared by check_satisfied (made positive when the sign is reversed).
    int measure_value(double* out, int with_target);
    // The dimension's value: a bound variable's, else the end object's.
    double value();
    // 0 unless a distance between non-lines that the end directs (1-3).
    int directed_kind(vector2* direction, g_node** line);
    int update_configuration();
    int update_attachment_class();
    int pair_class();
    int measure_kind();
    int has_coded_configuration();
    void flip_end(g_node* g);
    int circle_end_status_test(g_node* g);
    int is_direction_constraint();
    int logical_class();
    int same_end_pair(d_node* other);
    int is_active_satisfied();
    int overdefined_equations();
    // Status 10 and 11 settle from the constraints and nodes around them.
    void settle_status();
    int help_point(g_node* n, vector2& out);
    double help_parameter(g_node* n);
    void push_help_locations();
    void swap_help_locations();
    // Takes an application dimension in place of the engine-made end object.
    d_node* adopt(void* application, g_node* a, g_node* b, node_list* list);
    // Whether the node carried the mark bit; the bit is flipped.
    int toggle_mark(std::uint32_t bit);
    // Whether the dimension says more than its ends' classes already do.
    int is_nontrivial();
    // Whether a line end runs along direction (angular dimensions always do).
    int line_parallel_to(const vector2& direction);
    // Scalar equations the constraint imposes.
    int freedom_count() const { return equation_count; }

    // The number of the last finished evaluation, an incremental pass, that
    // found this distance holding between two nodes that kept their
    // solutions (0 none). First, beside the statuses the same test reads.
    std::uint64_t held_between_kept = 0;
    int configuration = 0;
    // The flag bits and the equation count sit in the base record's first
    // line (constraint_node::flags and equation_count).
    g_node* first_node;
    g_node* second_node;
    d_node* replacing = nullptr;
    int attachment_class = 0;
    // The symmetry axis of the symmetric kind.
    g_node* axis = nullptr;

protected:
    // Counts, while it lives, a d_node of a kind that answers the hide and
    // show notices (a member of the kind holds one).
    struct notice_count {
        notice_count();
        ~notice_count();
        notice_count(const notice_count&) = delete;
        notice_count& operator=(const notice_count&) = delete;
    };

private:
    bool made_as_dependence = false;
    // Whether a path of constraints accepting selector joins the ends (this
    // node left out); lowest then takes the lowest status on it.
    int path_status(int selector, int& lowest);
};

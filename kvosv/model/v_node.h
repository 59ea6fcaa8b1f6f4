#pragma once
// A variable: a g_node of kind 7 whose geometry is a variable_geometry; free
// (the application's) or bound to the value of one dimension.

#include "model/g_node.h"
#include "model/incidence.h"
#include "model/radius_group.h"

class e_node;
class equation_term;
class node_collection;
class numeric_subsystem;
class variable_geometry;

class v_node : public g_node {
public:
    // A free variable of the application in list.
    v_node(void* variable, g_node_list* list);
    // A variable bound to constraint's value.
    v_node(void* variable, g_node_list* list, constraint_node* constraint);

    void destroy() override;
    void mark_not_changed() override;
    void mark_not_consistent() override;
    void spread_not_consistent() override;
    int has_direction() override { return is_angular(); }
    void classify_definition(int mode) override;
    void assign_distance_level(int level, g_node* reference, int flag) override;
    int compare_order(g_node* other) override;
    int analyse_freedoms(g_node** out, int flags) override;
    int form_composites(g_node_list* solved, g_node_list* queue, node_list* internal_d_nodes,
                        int* next_number) override;
    int resolve_node(g_node** out, int flag) override;
    int solve_cluster(int mark, int not_minimum_move, int check) override;
    void mark_under_defined() override;
    void reset_for_evaluation() override;
    void count_statistics() override;
    std::unique_ptr<walk_step> begin_walk(traversal_filter* filter, incidence_entry* come_from,
                                          std::uint32_t bits) override;
    int output_results() override;
    void report_status() override;
    void update_transform() override;
    void move_geometry(const transform2&) override {}
    void reset_geometry_transform() override;
    void apply_freedom_step(const double* step, int mode) override;
    void add_to_bounding_box(bounding_box& box) override;
    void refresh_value() override;
    int is_variable_node() override { return 1; }
    int mark_solved() override;
    void finish() override;
    int note_change(int level) override;

    variable_geometry* variable_object() const;
    double value() const;
    void set_value(double v);
    void initialise_value();
    constraint_node* bound_constraint() const;
    // A new term in e (null when e refuses the variable).
    equation_term* add_term(e_node* e, double* coefficient);
    equation_term* add_term_value(e_node* e, double coefficient);
    // The variable's term in e, or null.
    equation_term* term_in(e_node* e) const;
    int has_inequality() const;
    int is_bounded_pair() const;
    int flood_solver_flag();
    // Adds the variable to the collection's nodes (unless held) and the
    // e_node of every active term to its constraints.
    void collect_into(node_collection& out);
    int is_angular() const;
    int active_term_count() const;

    std::unique_ptr<incidence_list> terms;
    incidence_entry* binding = nullptr;
    double tolerance = 0.0;
};

// 1 for a d_node of an angle, parallel or perpendicular constraint.
int is_angular_constraint(constraint_node* c);

// The one distance that several equal-distance constraints declare equal
// (kind 7, no application geometry).
class distance_group_node : public g_node {
public:
    distance_group_node(g_node_list* list, int number);

    void destroy() override;
    int geometry_is_fixed() override { return 1; }
    int mark_solved() override
    {
        status = 7;
        return 0;
    }
    int is_distance_group() override { return 1; }
    // Entered through a member's entry: the filter's group question decides
    // whether the walk goes on, then over the accepted member entries to both
    // ends of each member distance.
    std::unique_ptr<walk_step> begin_walk(traversal_filter* filter, incidence_entry* come_from,
                                          std::uint32_t bits) override;
    // The group's one freedom is its common distance.
    void apply_freedom_step(const double* step, int) override
    {
        if (step)
            distance += step[0];
    }
    // The common distance starts at the mean of the members' measures.
    void start_from_members();
    // Every member's value holder takes the member's value times factor.
    void scale_values(double factor);
    // Every member distance of the group is a constraint entry of s.
    int members_all_in(const numeric_subsystem& s) const;
    // The resolve step: the group waits while a member entry is active,
    // then is placed (numbered from counter) and tells its constraints.
    int placement_freedoms(int& count) override;
    int resolve_node(g_node** out, int flag) override;
    int form_composites(g_node_list* solved, g_node_list* geometry_nodes, node_list* internal_d_nodes,
                        int* next_number) override;
    int solve_cluster(int mark, int not_minimum_move, int flag) override;
    void mark_under_defined() override;
    // The members of other join this group (hidden ones stay hidden); the
    // equal distances that name other name this group; other is destroyed.
    void absorb(distance_group_node* other);
    // The common distance now: the first member's measure while the group
    // is unplaced (status 1 or 3), else the last member's.
    int value(double* out);
    // One active member left: it goes too (entries hidden) and its ends are
    // requeued; none left: the group joins the queue.
    void release_if_single(g_node_list* queue);
    // Null while the group is unplaced or a member is active; else the last
    // member entry, null when its d_node's two entries differ in hiding.
    incidence_entry* last_member_if_all_hidden();
    // The member's entry in the group is hidden.
    void retire_member(d_node* member);
    // The common distance as the geometry placed so far gives it: the
    // measure of the first member other than `except` whose two ends are
    // placed or fixed. 0 when no such member is there.
    int placed_member_distance(d_node* except, double* out);

    std::unique_ptr<incidence_list> group_members;
    int group_number;
    double distance = 0.0;
    // The common distance was taken from the released member when the group
    // was solved.
    int held = 0;
};

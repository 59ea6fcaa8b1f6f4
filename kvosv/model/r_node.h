#pragma once
// A dimension on one geometry (radius-like), entered in its second incidence list.

#include "model/constraint_node.h"

class internal_dimension;
class radius_group_node;

class r_node : public constraint_node {
public:
    // The end object is always a plain dimension end.
    r_node(node_list* list, g_node* g, int d_type_, void* record = nullptr, internal_dimension* internal = nullptr);
    ~r_node() override;

    void erase() override;
    void reset() override;
    void restore_ends() override;
    void mark_dependent() override;
    // Hides the entry and stores 7 whatever the code.
    void set_status_and_hide(int code) override;
    r_node* as_r_node() override { return this; }
    // Requeues the bound v_node (no status test).
    void requeue_value_holder(g_node_list* queue) override;
    // Measured minus target, on the subsystem's representative of the node
    // when a numeric subsystem is given.
    double residual(void* subsystem) override;
    void requeue_ends(g_node_list* queue) override;
    std::unique_ptr<walk_step> begin_walk_ends(traversal_filter* filter, std::uint32_t bits) override;
    int measure(double* out) override;
    void set_status_and_retire(int code) override;
    void requeue_if_unbound(g_node_list* queue) override;
    int value_determined() override;
    int check_satisfied(int, int) override;
    int is_scale_invariant() override { return variable_link ? 1 : 0; }
    void note_change(int level) override;
    int matches_pending_on_one(dimension_end* end, g_node* g) override;

    // Operations 35 to 48.
    virtual void set_solved_and_hide_end();
    virtual void set_solved_and_hide_variable();
    virtual int member_test();
    virtual int target(int* type, double* value);
    virtual int is_radius_member() { return 0; }
    virtual int is_last_member() { return 0; }
    virtual void release(g_node_list* queue);
    virtual int is_unbound(int) { return variable_link ? 0 : 1; }
    virtual void release_member(g_node_list*) {}
    virtual radius_group_node* radius_group() { return nullptr; }
    virtual void mark_members() {}
    virtual void clear_member_marks() {}
    virtual int set_holder_value(double v);
    virtual int counts(int) { return 1; }
    // The value the constraint holds its geometry to (the dimension end's).
    virtual double value();

    g_node* g_node_of() const;
    // In its system's r_node list.
    int is_main();
    void show_end();
    // Takes an application dimension in place of the engine-made end object.
    r_node* adopt(void* application, node_list* list);

    // Freedoms the constraint takes (for the argument of free_count).
    int freedom_count(int = 0) const { return 1; }

    // The node the dimension is on.
    g_node* node;
    // Set by the radius member kind: the link of a circle to its radius group.
    int radius_member = 0;
};

// The link of a circle to the radius group it belongs to (ZEM_RADIUS).
class radius_member_r_node : public r_node {
public:
    radius_member_r_node(node_list* list, g_node* circle, radius_group_node* group);
    ~radius_member_r_node() override;

    int check_satisfied(int, int) override { return 1; }
    void set_status_and_retire(int code) override;
    void set_solved_and_hide_end() override;
    void set_solved_and_hide_variable() override;
    int member_test() override;
    int target(int* type, double* value) override;
    int is_radius_member() override { return 1; }
    int is_last_member() override;
    void requeue_value_holder(g_node_list* queue) override;
    void release(g_node_list* queue) override;
    void release_member(g_node_list* queue) override;
    radius_group_node* radius_group() override;
    void mark_members() override;
    void clear_member_marks() override;
    int set_holder_value(double) override { return 0; }
    int counts(int flag) override { return flag && member_test() ? 1 : 0; }

    // Its entry in the group's member list.
    incidence_entry* member_entry;
    // 0 none, 1 or 2 as the member marking sets it.
    int mark = 0;
    // Whether something other than the group holds the group circle's radius.
    int group_holds_radius();
};

#pragma once
// The node of one application variable bound to the value of a constraint:
// the value per set-transform level (a base read at level 0 and the change of
// each level), its placement when the constraint is solved, and its reports.
// The internal point node ties one geometry node and one constraint into the
// status machinery of the evaluation.

#include "model/node_base3.h"

class d_node;
class g_node;
class v_node;
class pointer_stack3;

// The records that bind a variable to constraints, active ones first.
class variable_link_holder3 : public node_list3 {
public:
    explicit variable_link_holder3(v_node* o) : owner(o) {}
    int active_count = 0;
    v_node* owner;
};

// One binding: the constraint's variable word points back at the record.
// Made active and counted; destruction clears the constraint's word.
class variable_link3 : public node_link3 {
public:
    variable_link3(variable_link_holder3* holder, d_node* d);
    void remove_and_delete() override;
    void activate();
    variable_link_holder3* holder() const { return static_cast<variable_link_holder3*>(list3()); }

    d_node* constraint;
    int active = 1;
};

class v_node : public node_base3 {
public:
    // In the holder's list, bound to d (whose internal dimension is made),
    // with the value read from the application.
    v_node(void* application_variable, node_list_holder3* holder, d_node* d);

    void remove_and_delete() override;
    void reset_for_evaluation() override;
    void reset_reported() override;
    v_node* as_v_node() override { return this; }
    void classify_placement() override;
    int classify(int) override { return 4; }
    int solve(node_list_holder3* list, node_list_holder3* queue, int mode, int* freedoms) override;
    int evaluate(int seed, int option) override;
    void spread_not_changed(int) override { lower_status(6); }
    void mark_not_consistent() override { lower_status(5); }
    void report() override;
    int invert() override;

    // The constraint's value at level 0 becomes the base; then stored.
    void read_value();
    // At level 1 or 2 the level's change becomes x - base; the constraint's
    // internal dimension takes x.
    void store_value(double x);
    // The base, or base + the change of the current level.
    double value() const;
    void report_value() const;
    void report_status(int old_status, int new_status) const;
    void negate_change();
    void reset_current_level();
    void reset_both_levels();
    // The change of level 1 or 2 (0.0 for any other).
    double change(int level) const { return level == 1 || level == 2 ? change_[level - 1] : 0.0; }
    d_node* constraint() const;

    void* variable;
    double base = 0.0;
    variable_link_holder3 links{this};
    variable_link3* own_link = nullptr;

private:
    double* current_change();
    double change_[2] = {0.0, 0.0};
};

// The variable nodes of a list, in order.
class v_node_iterator3 : public picking_iterator3<v_node> {
public:
    explicit v_node_iterator3(const node_list3& list) : picking_iterator3(list, &pick) {}

private:
    static v_node* pick(node_base3* n) { return n->kind() == 7 ? n->as_v_node() : nullptr; }
};

class point_node3 : public node_base3 {
public:
    point_node3(node_list_holder3* holder, g_node* g, d_node* d);
    int is_engine_node() const override { return 1; }
    void classify_placement() override;
    int classify(int) override { return 0; }
    int solve(node_list_holder3* list, node_list_holder3*, int, int*) override;
    int evaluate(int seed, int option) override;
    void spread_not_changed(int argument) override;
    void mark_not_consistent() override;
    void report() override {}
    int invert() override { return 0; }
    // From the node before this one onwards: the g_nodes of the geometry's
    // rigid class (without a constraint) or connection label (with one); ends
    // after the geometry itself or back at the start of the list.
    void collect_related(pointer_stack3& out);

    g_node* geometry;
    d_node* constraint;
};

#pragma once
// An equation or inequality between variables. Its terms sit in the v_nodes'
// term lists; the node keeps them on a stack (index 0: the term added last).

#include "model/constraint_node.h"
#include "interface/zem_codes.h"
#include "model/equation_term.h"
#include "model/pointer_stack.h"

#include <memory>

class e_node : public constraint_node {
public:
    // An equation of the application's.
    e_node(node_list* list, void* application);
    // A linear equation with a constant value.
    e_node(node_list* list, double constant);
    // Both.
    e_node(node_list* list, double constant, void* application);
    ~e_node() override;

    void erase() override;
    void reset() override;
    int unbind_variable(incidence_entry* entry) override;
    void set_status_and_hide(int code) override;
    e_node* as_e_node() override { return this; }
    double residual(void*) override;
    std::unique_ptr<walk_step> begin_walk_ends(traversal_filter* filter, std::uint32_t bits) override;
    int accepts_variable(v_node* v) override;
    void set_status_and_retire(int code) override { status = code; }
    void hide_outside(numeric_subsystem*) override;
    void requeue_inside(numeric_subsystem*, g_node_list* queue) override;
    int check_satisfied(int, int) override;
    int is_scale_invariant() override;
    void note_change(int level) override;

    virtual int is_angle_equation();
    virtual int last_term_active();
    virtual int is_linear() { return equation->equation_type == ZEM_LINEAR_EQUATION ? 1 : 0; }
    virtual int is_inequality() { return 0; }
    virtual int is_at_bound() { return 0; }
    virtual int take_variable_tolerance() { return 0; }

    double residual() { return residual(nullptr); }
    // The value of t's variable that satisfies the equation with the others
    // held; 0 when it cannot be found.
    int solve_for(equation_term* t, double& x);
    void push_term(equation_term* t) { terms.push(t); }
    int term_count() const { return terms.count(); }
    // depth 0 is the term added last; null out of range.
    equation_term* term(int depth) const;
    void show_terms();
    void report_status();
    double first_variable_value() const;
    // Hides every term; the variables go into list, solved, and the node to 7.
    void retire_all(g_node_list* list);


    pointer_stack terms;
    std::unique_ptr<node_equation> equation;

protected:
    // The folded sum of an angle equation.
    double folded_residual();
};

class inequality_e_node : public e_node {
public:
    inequality_e_node(node_list* list, void* application);

    void reset() override;
    double residual(void*) override;
    using e_node::residual;
    int accepts_variable(v_node*) override { return terms.count() == 0 ? 1 : 0; }
    int check_satisfied(int, int) override;
    int is_scale_invariant() override { return 0; }
    int is_angle_equation() override;
    int is_linear() override { return 0; }
    int is_inequality() override { return 1; }
    int is_at_bound() override;
    int take_variable_tolerance() override;

    double minimum() const;
    double maximum() const;
    // 1 above the maximum, -1 below the minimum, else 0.
    double bound_side(double x) const;

    int bounds = 0;
    double tolerance;

private:
    void read_bounds();
};

// The period an angle equation folds its sum into.
constexpr double angle_period = 6.283185307179586;

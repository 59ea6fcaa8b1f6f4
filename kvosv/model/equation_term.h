#pragma once
// The equation side of a variable: the node_equation an e_node holds (its
// constant, type and application equation), the coefficient record of one
// term, and equation_term, the entry in a variable's term list that points
// back to its e_node (or, for a binding, to the bound dimension).

#include "model/incidence.h"

class e_node;
class v_node;
class variable_geometry;

class node_equation {
public:
    static constexpr int has_constant = 1;
    static constexpr int has_application_equation = 2;

    // flags as above; the type is asked once, of an application equation
    // without a constant value (a constant value always makes it linear).
    node_equation(int flags_, double constant_, void* application);

    double constant_value() const;
    double residual() const;
    // 1 when the bound exists, with it in out.
    int minimum(double& out) const;
    int maximum(double& out) const;
    void report_status(int previous, int next) const;

    double constant;
    int flags;
    double offset = 0.0;
    int equation_type = 0;
    void* application_equation;
};

struct coefficient_record {
    double coefficient = 0.0;
    void* application_coefficient = nullptr;

    double value(const node_equation& equation, variable_geometry* variable) const;
    // 1 when the application gave a derivative.
    int derivative(const node_equation& equation, variable_geometry* variable, double& out) const;
};

class equation_term : public incidence_entry {
public:
    // A binding entry: no coefficient.
    equation_term(constraint_node* constraint, incidence_list* list);
    // A term whose coefficient the application holds.
    equation_term(void* application_coefficient, e_node* e, incidence_list* list);
    // A term with a constant coefficient.
    equation_term(double coefficient, e_node* e, incidence_list* list);
    ~equation_term() override;

    void remove_and_delete() override;

    v_node* variable() const;
    e_node* equation_node() const;
    double coefficient() const;
    double derivative(double x) const;
    double central_derivative(double x) const;
    double second_derivative(const equation_term* other, double x, double y) const;
    static double step(double x);

    // Owned; null for a binding.
    coefficient_record* record = nullptr;

private:
    // 1 with the application's derivative in out.
    int application_derivative(double& out) const;
    // The residual of the term's e_node with the variable at x.
    double residual_at(double x) const;
};

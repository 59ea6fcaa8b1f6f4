#pragma once
// An equation or inequality between variables. Its terms sit in the
// variables' term lists; the e_node keeps them in the order they were added.

#include "model/constraint_node.h"
#include "model/incidence.h"
#include "model/pointer_stack.h"

#include <memory>

struct coefficient_record {
    double coefficient = 0.0;
    void* application_coefficient = nullptr;
};

// A variable's term in an equation, or a variable's binding to the constraint
// whose value it stands for (then without coefficient).
class equation_term : public incidence_entry {
public:
    equation_term(incidence_list* variable_terms, constraint_node* constraint_,
                  std::unique_ptr<coefficient_record> coefficient_ = nullptr)
        : incidence_entry(variable_terms, constraint_), coefficient(std::move(coefficient_))
    {
    }

    std::unique_ptr<coefficient_record> coefficient;
};

class node_equation {
public:
    static constexpr int has_constant = 1;
    static constexpr int has_application_equation = 2;

    double constant = 0.0;
    int flags = 0;
    double offset = 0.0;
    int equation_type = 0;
    void* application_equation = nullptr;
};

class e_node : public constraint_node {
public:
    e_node(node_list* list, std::unique_ptr<node_equation> equation_);

    e_node* as_e_node() override { return this; }

    // Index 0 is the term added last.
    pointer_stack terms;
    std::unique_ptr<node_equation> equation;
};

class inequality_e_node : public e_node {
public:
    static constexpr int has_minimum = 1;
    static constexpr int has_maximum = 2;

    inequality_e_node(node_list* list, std::unique_ptr<node_equation> equation_);

    int bounds = 0;
    double tolerance;
};

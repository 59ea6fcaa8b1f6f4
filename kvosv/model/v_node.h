#pragma once
// A variable: a g_node of kind 7 whose geometry is a variable_geometry; free
// (the application's) or bound to the value of one dimension.

#include "model/g_node.h"
#include "model/incidence.h"

class v_node : public g_node {
public:
    // A free variable of the application in list.
    v_node(void* variable, g_node_list* list);
    // A variable bound to constraint's value.
    v_node(void* variable, g_node_list* list, constraint_node* constraint);

    int is_variable_node() override { return 1; }
    void destroy() override;

    constraint_node* bound_constraint() const;

    std::unique_ptr<incidence_list> terms;
    incidence_entry* binding = nullptr;
    double tolerance = 0.0;
};

// The circles of one common radius (kind 9).
class radius_group_node : public g_node {
public:
    radius_group_node(g_node_list* list, g_node* circle_);

    int geometry_is_fixed() override { return 1; }

    std::unique_ptr<incidence_list> group_members;
    g_node* circle;
};

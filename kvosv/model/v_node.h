#pragma once
// A variable: a g_node of kind 7 whose geometry is a variable_geometry; free
// (the application's) or bound to the value of one dimension.

#include "model/g_node.h"
#include "model/incidence.h"

class d_node;

class v_node : public g_node {
public:
    // A free variable of the application in list.
    v_node(void* variable, g_node_list* list);
    // A variable bound to constraint's value.
    v_node(void* variable, g_node_list* list, constraint_node* constraint);

    int is_variable_node() override { return 1; }
    void destroy() override;
    void mark_not_changed() override;
    void mark_not_consistent() override;
    int compare_order(g_node* other) override;
    void move_geometry(const transform2&) override {}
    int mark_solved() override;
    void mark_under_defined() override;
    void count_statistics() override;

    double value() const;
    void set_value(double v);

    constraint_node* bound_constraint() const;

    std::unique_ptr<incidence_list> terms;
    incidence_entry* binding = nullptr;
    double tolerance = 0.0;
};

// The circles of one common radius (kind 9).
class radius_group_node : public g_node {
public:
    radius_group_node(g_node_list* list, g_node* circle_);

    void destroy() override;
    int geometry_is_fixed() override { return 1; }
    void mark_under_defined() override;
    int member_count() const { return group_members->count(); }

    std::unique_ptr<incidence_list> group_members;
    g_node* circle;
};

// A pending chirality change of a constraint, in the system's chirality list.
class chirality_record : public node_link {
public:
    chirality_record(d_node* constraint_, g_node* node_, node_list* chirality_list)
        : node_link(chirality_list, nullptr), constraint(constraint_), node(node_)
    {
    }

    d_node* constraint;
    g_node* node;
};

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

    std::unique_ptr<incidence_list> group_members;
    int group_number;
};

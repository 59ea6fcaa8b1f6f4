#pragma once
// The radius a circle hands to its replicas. A help point node (kind 9, no
// geometry of its own) refers to the circle whose radius it stands for; a
// help r_node on a replica is a radius constraint without an application
// dimension whose target is that circle's radius as it stands when the
// target is read, so that a replica placed after its source takes the
// radius the source was given, whatever held it (a radius dimension or the
// source's own constraints).

#include "model/g_node.h"
#include "model/r_node.h"

class help_point_node : public g_node {
public:
    // Status 1, in no list: the help r_node that holds it owns it.
    explicit help_point_node(g_node* circle_);

    int geometry_is_fixed() override { return 1; }
    // The circle's radius now (0 without a circle geometry).
    double radius() const;

    g_node* circle;
};

// The help point node of a circle: null for a circle variant (its radius no
// freedom to hand over) or a node that is no circle.
help_point_node* make_help_point(g_node* circle);

class help_r_node : public r_node {
public:
    // A radius constraint on circle (in list) whose target the help point
    // gives; it owns the help point. Reset at once.
    help_r_node(node_list* list, g_node* circle, help_point_node* help_point_);
    ~help_r_node() override;

    double value() override;
    int target(int* type, double* value) override;

    help_point_node* help_point;
};

#pragma once
// What the equation terms ask of their e_nodes: the angular query and the
// bounds of an inequality.

#include "model/e_node.h"

// An angle equation (a linear one over an angular variable, or an inequality
// whose variable is angular): its rows are angle-scaled.
inline int is_angular_equation(e_node* e) { return e && e->is_angle_equation() ? 1 : 0; }

// The minimum (maximum) of an inequality into out; 0 when it has none.
inline int inequality_minimum(e_node* e, double& out)
{
    auto* q = dynamic_cast<inequality_e_node*>(e);
    if (!q || !(q->bounds & 1))
        return 0;
    out = q->minimum();
    return 1;
}

inline int inequality_maximum(e_node* e, double& out)
{
    auto* q = dynamic_cast<inequality_e_node*>(e);
    if (!q || !(q->bounds & 2))
        return 0;
    out = q->maximum();
    return 1;
}

// The inequality's own test: within its bounds widened by its tolerance.
inline int inequality_satisfied(e_node* e)
{
    auto* q = dynamic_cast<inequality_e_node*>(e);
    return q ? q->check_satisfied(0, 0) : 1;
}

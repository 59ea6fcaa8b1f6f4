#pragma once
// The internal radius constraint of one round geometry: it holds the radius
// the evaluation must keep.

#include "model/constraint_node3.h"

class r_node3 : public constraint_node3 {
public:
    // The geometry's radius node becomes this node.
    r_node3(internal_dimension3* internal, g_node* g, node_list_holder3* owner);

    void remove_and_delete() override;
    r_node3* as_r_node() override { return this; }
    void restore_ends() override;
    int set_aside_ends() override;
    int lies_inside_rigid_body() const override;
    int ends_set_aside() const override;
    int is_satisfied() override { return holds(); }
    int status_is_consistent() override;
    internal_dimension3* internal_dimension() override;
    double current_value() override;
    void queue_ends(node_list_holder3* queue) override;

    // 1 and the held value, or 0.0 and 0 without an internal dimension.
    int value(double& out) const;
    // 0 within 1% of res_l of the held radius, 1 within res_l, 2 beyond.
    int check() const;
    int holds() const { return check() != 2 ? 1 : 0; }

    g_node* geometry;
};

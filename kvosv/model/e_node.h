#pragma once
// An equation or inequality between variables; its terms sit in the v_nodes' lists.

#include "model/constraint_node.h"

class e_node : public constraint_node {
public:
    e_node(node_list* list, void* record_, double value_ = 0.0);

    e_node* as_e_node() override { return this; }

    void* record;
    double value;
};

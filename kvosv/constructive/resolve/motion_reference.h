#pragma once
// Records the solver keeps for other parts of the engine: how a rigid group
// moved (at most two reference nodes with their placements, fitted again
// later), and the nodes, boundary nodes and constraints a freedom walk
// collects, each at most once.

#include "model/pointer_stack.h"
#include "model/transform2.h"

class g_node;
class constraint_node;

class motion_reference {
public:
    motion_reference() = default;
    motion_reference(const motion_reference&) = delete;
    motion_reference& operator=(const motion_reference&) = delete;

    // All fields of other.
    void copy(const motion_reference& other);
    // Records node as the first or second reference (its transform, when
    // given, copied with unit scales); a node that does not differ from the
    // first is skipped.
    void add(g_node* node, const transform2* t = nullptr);
    // The recorded transforms taken from transforms[i] where nodes[i] is a
    // recorded node.
    void take_transforms(int count, g_node* const* nodes, const transform2* transforms);
    // Writes into t the transform carrying the nodes' current geometry onto
    // their recorded placements (flag: fit with rotation); nothing without a
    // first node.
    void apply(transform2& t, int flag) const;
    int is_complete() const { return first_set && complete ? 1 : 0; }

    g_node* first_node = nullptr;
    g_node* second_node = nullptr;
    int first_set = 0;
    int complete = 0;
    transform2 first_transform;
    transform2 second_transform;
};

class node_collection {
public:
    // 1 added, 0 already held.
    int add_boundary_node(g_node* node) { return boundary_nodes.push_unique(node); }
    int add_constraint(constraint_node* c) { return constraints.push_unique(c); }

    pointer_stack nodes;
    pointer_stack boundary_nodes;
    pointer_stack constraints;
};

#pragma once
// A constraint between two geometries (a dimension or a logical constraint),
// with one incidence entry at each end.

#include "model/constraint_node.h"

class d_node : public constraint_node {
public:
    // Flag bits.
    static constexpr int same_kind_flag = 1;   // a rigid link: ZEM_COINCIDENT between geometries of one type
    static constexpr int protected_flag = 2;

    // Links into list with an entry at g1 (first) and at g2 (its partner).
    d_node(node_list* list, g_node* g1, g_node* g2, int d_type_, void* record = nullptr);
    ~d_node() override;

    void erase() override;
    void reset() override;
    d_node* as_d_node() override { return this; }
    void traverse_ends(traversal_filter* filter, std::uint32_t bits) override;

    // The node that owns the first entry (the first end).
    g_node* first_g_node() const;
    g_node* second_g_node() const;
    // The end across from node.
    g_node* other_g_node(const g_node* node) const;
    // Both ends are members of one set.
    int joins_set_members() const;
    int is_rigid_link() const { return (flags & same_kind_flag) != 0; }
    int is_protected() const { return (flags & protected_flag) != 0; }
    // Degrees of freedom the constraint removes.
    int freedom_count() const { return 1; }

    int flags = 0;
    // ZEM_SYMMETRIC: the axis node.
    g_node* axis = nullptr;
};

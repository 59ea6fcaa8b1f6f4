#pragma once
// A dimension on one geometry (radius-like), entered in its second incidence list.

#include "model/constraint_node.h"

class r_node : public constraint_node {
public:
    r_node(node_list* list, g_node* g, int d_type_, void* record = nullptr);
    ~r_node() override;

    void erase() override;
    r_node* as_r_node() override { return this; }
    void traverse_ends(traversal_filter* filter, std::uint32_t bits) override;

    g_node* g_node_of() const;

    // Freedoms the constraint takes (for the argument of free_count).
    int freedom_count(int = 0) const { return 1; }

    // The node the dimension is on.
    g_node* node;
    // Set by the radius member kind: the link of a circle to its radius group.
    int radius_member = 0;
};

class radius_group_node;

// The link of a circle to the radius group it belongs to (ZEM_RADIUS).
class radius_member_r_node : public r_node {
public:
    radius_member_r_node(node_list* list, g_node* circle, radius_group_node* group);
    ~radius_member_r_node() override;

    // Its entry in the group's member list.
    incidence_entry* member_entry;
    // 0 none, 1 or 2 as the member marking sets it.
    int mark = 0;
};

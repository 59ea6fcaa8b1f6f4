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

    // Set by the radius member kind: the link of a circle to its radius group.
    int radius_member = 0;
    // Freedoms the constraint takes (for the argument of free_count).
    int freedom_count(int = 0) const { return 1; }
};

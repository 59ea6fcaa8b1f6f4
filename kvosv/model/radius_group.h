#pragma once
// The circles of one common radius (kind 9): a group node whose member
// entries point at the radius members of its circles.

#include "model/g_node.h"

#include <memory>

class r_node;

class radius_group_node : public g_node {
public:
    radius_group_node(g_node_list* list, g_node* circle_);

    void destroy() override;
    int geometry_is_fixed() override { return 1; }
    int form_composites(g_node_list* solved, g_node_list* queue, node_list* internal_d_nodes,
                        int* next_number) override;
    int resolve_node(g_node** out, int flag) override;
    int solve_cluster(int, int, int) override
    {
        mark_under_defined();
        return 1;
    }
    void mark_under_defined() override
    {
        if (status == 7)
            status = 9;
    }

    // Entries, active and hidden.
    int group_member_count() const;
    // With two members the whole group goes (and both members with it).
    void drop_member(r_node* member);

    std::unique_ptr<incidence_list> group_members;
    g_node* circle;
};

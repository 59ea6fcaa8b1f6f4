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
    // The group's radius: of the first member's circle while the group is
    // unsolved (status 1), else of the last member's. Answers 1.
    int radius(double& out) const;
    // Every member's circle takes radius r.
    void set_radius(double r);
    // Whether the member still ties its circle to the group.
    int member_test(r_node* member) const;
    // Whether something other than the group holds the group circle's radius.
    int is_radius_held() const;
    // One active member: its circle is queued again; none: the group itself
    // is, and the member's own entry is hidden.
    void release_single(g_node_list* queue, r_node* member);
    void release_if_unbound(g_node_list* queue);

    std::unique_ptr<incidence_list> group_members;
    g_node* circle;
};

#pragma once
// A group of geometries joined by one rigid relation, placed as a whole: the
// composite is configured and constructed like a single node from the
// constraints that leave the group (its exits) and moves every member by the
// one transform found.

#include "model/g_node.h"

#include <vector>

class constraint_node;
class g_node_list;
class incidence_entry;
class pointer_stack;

class rigid_set_node : public g_node {
public:
    // The exits are read from the analysis stack, top first; selector is the
    // relation that joined the group (0-3).
    rigid_set_node(pointer_stack& exits_, g_node_list* list, int selector_);

    // Configures the set and takes over its members: 1 committed, 0 refused
    // (set kind 0, or no configuration).
    int prepare(g_node_list* main);

    int geometry_is_fixed() override { return 1; }
    int composite_kind() override { return 5; }
    // The configuration comes from the exits' recorded sides: a chirality
    // change on an exit chooses it again.
    int construction_kind() override { return 3; }
    void mark_not_consistent() override;
    void spread_not_changed(int clear, g_node* other) override;
    void spread_not_consistent() override;
    int start_construction() override;
    int solve_cluster(int mark, int direction, int moved_request) override;
    // The group moves by one trial perturbation; its nodes take none of
    // their own.
    int perturb(double step, double scale, int mode) override;
    void mark_under_defined() override;
    void revive_constraints() override;
    int owns_constraint(constraint_node* c) override;
    // The set itself, then every node of its group.
    std::unique_ptr<walk_step> begin_walk(traversal_filter* filter, incidence_entry* come_from,
                                          std::uint32_t bits) override;
    void suspend_constraints() override;
    void resume_constraints() override;
    void suspend_links() override;
    void resume_links() override;

    // 0 not placeable, 1 a plain rigid set, 2 one whose circle member keeps a
    // free radius.
    int set_kind = 1;
    int concentric = 0;
    g_node* circle_member = nullptr;
    int selector;
    std::vector<incidence_entry*> exits;
    // The nodes the set places: those at its end of the exits, then the rest
    // of the group the selector's relation joins.
    std::vector<g_node*> group;

private:
    void collect_group();
    void show_exits(int hooks);
    void hide_exits(int hooks);
};

/*
 * Two sets of answers to the same walk hooks. The first lets the walk through variables, their
 * uses, owners and group members without condition; the second is narrower, refusing linked nodes
 * and members outright and choosing variable links by their hidden flag.
 */
#pragma once
// The filters of the two status spreads: not changed (status 6) and not
// consistent (status 5). Each takes a fresh mark.

#include "model/traversal_filter.h"

class not_changed_filter : public traversal_filter {
public:
    explicit not_changed_filter(int clear_) : clear(clear_) {}

    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    int visit_constraint(e_node* e) override;
    int follow_variable(incidence_entry*) override { return 1; }
    int follow_variable_use(incidence_entry*) override { return 1; }
    int follow_owner(g_node*) override { return 1; }
    int follow_linked(g_node* node) override;
    int follow_owner_composite(g_node* node) override;
    int follow_second_edge(constraint_node* c) override;
    int visit_group(incidence_entry* entry) override;
    int follow_group_member(incidence_entry*) override { return 1; }

    // Nonzero makes visit also zero the underdefined value of each node it is called on; 0 leaves
    // those values as they were.
    int clear;
};

class not_consistent_filter : public traversal_filter {
public:
    int visit(g_node* node) override;
    int follow_entry(incidence_entry* entry) override;
    void notice_second_entry(constraint_node* c) override;
    int visit_constraint(e_node* e) override;
    int follow_variable(incidence_entry* link) override;
    int follow_variable_use(incidence_entry* link) override;
    int follow_linked(g_node*) override { return 0; }
    int follow_member(g_node*) override { return 0; }
    g_node* continue_from_edge(incidence_entry* entry) override;
    int follow_owner_composite(g_node* node) override;
};

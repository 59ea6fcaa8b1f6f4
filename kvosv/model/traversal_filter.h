#pragma once
// The visitor a graph walk asks at every step whether to go on; it also does
// the walk's work. It holds one mark bit: taken when the filter is made, or
// the maker's. The maker clears the region and releases the bit after the walk.

#include "model/node_mark.h"

#include <vector>

class g_node;
class constraint_node;
class incidence_entry;
class e_node;
class node_link;

class traversal_filter {
public:
    // Takes a fresh mark.
    traversal_filter() = default;
    // Walks with the caller's mark.
    explicit traversal_filter(const node_mark& caller) : mark(caller) {}
    virtual ~traversal_filter() = default;

    virtual int visit(g_node*) { return 1; }
    virtual int follow_entry(incidence_entry*) { return 1; }
    virtual void notice_second_entry(constraint_node*) {}
    virtual int visit_constraint(e_node*) { return 1; }
    virtual int follow_variable(incidence_entry*) { return 0; }
    virtual int follow_variable_use(incidence_entry*) { return 0; }
    virtual int follow_owner(g_node*) { return 0; }
    virtual int follow_linked(g_node*) { return 1; }
    virtual int follow_member(g_node*) { return 1; }
    virtual g_node* continue_from_edge(incidence_entry*) { return nullptr; }
    virtual int follow_base(g_node*) { return 0; }
    virtual int follow_owner_composite(g_node*) { return 0; }
    virtual int follow_second_edge(constraint_node*) { return 0; }
    virtual int visit_group(incidence_entry*) { return 0; }
    virtual int follow_group_member(incidence_entry*) { return 0; }

    node_mark mark;
    // When set, each node and constraint the walk marks is noted here as it
    // is marked, so that the marks can go from the notes alone (a clearing
    // walk goes over the whole region again).
    std::vector<node_link*>* noted = nullptr;
};

#pragma once
// A filter of the g_node traversal: it decides at every step whether the walk
// enters a node and follows a link, and owns the mark bit with which the walk
// marks what it entered. The kinds that act on what they reach are built
// with the operations that use them.

#include "model/node_mark3.h"

class g_node;
class d_node;
class set_g_node3;
class incidence_entry3;

class traversal_filter3 {
public:
    traversal_filter3() = default;
    virtual ~traversal_filter3() = default;
    traversal_filter3(const traversal_filter3&) = delete;
    traversal_filter3& operator=(const traversal_filter3&) = delete;

    virtual int accept_node(g_node*) { return 1; }
    virtual int accept_entry(incidence_entry3*) { return 1; }
    virtual void note_constraint(d_node*) {}
    virtual int accept_set(set_g_node3*) { return 0; }
    virtual int accept_represented(g_node*) { return 1; }
    virtual int accept_proxy(g_node*) { return 1; }
    virtual g_node* group_partner(incidence_entry3*) { return nullptr; }
    virtual int accept_replicated(g_node*) { return 0; }
    virtual int accept_replacement(g_node*) { return 0; }

    std::uint32_t bit() const { return mark.bit(); }
    node_mark3 mark;
};

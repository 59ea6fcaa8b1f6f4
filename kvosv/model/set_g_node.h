#pragma once
// Rigid sets and the copies the constructive solver makes of nodes and sets.

#include "model/g_node.h"
#include "model/g_node_list.h"

// A rigid set (kind 5) whose members sit in its own member list.
class set_g_node : public g_node {
public:
    set_g_node(void* record, g_node_list* list);
    // For set_copy_node, which initialises the g_node part itself.
    set_g_node();
    // Members still in the list go with the set.
    ~set_g_node() override;

    void destroy() override;
    int is_fixed_geometry() override { return has_fixed_member; }
    int propagate_status(int code) override;
    void classify_definition(int mode) override;
    void mark_under_defined() override;
    void prepare_members() override;
    ::member_list* member_list() override { return &members; }
    void move_geometry(const transform2& t) override;
    void reset_geometry_transform() override;

    ::member_list members{this};
    int has_fixed_member = 0;
};

// What a copy adds to the node it is: the node it copies and a touched flag.
template <class Base>
class copy_part : public Base {
public:
    g_node* source_node() override { return source; }
    void set_touched() override { touched = 1; }
    void clear_touched() override { touched = 0; }
    int is_touched() override { return touched; }
    int geometry_is_fixed() override { return 1; }
    g_node* representative() override { return source ? source->representative() : this; }
    void set_source(g_node* node) override { source = node; }

    g_node* source = nullptr;
    int touched = 0;
};

// A fixed stand-in of another node.
class copy_node : public copy_part<g_node> {
public:
    copy_node(g_node* source_, g_node_list* list);
};

// A copy of a set, with its own member list of copies.
class set_copy_node : public copy_part<set_g_node> {
public:
    set_copy_node(g_node* source_, g_node_list* list);

    void destroy() override;
};

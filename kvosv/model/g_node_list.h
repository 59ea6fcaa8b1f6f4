#pragma once
// List heads of g_nodes. A g_node finds its owner by asking its list's head
// is_system_list and is_member_list.

#include "containers/node_link.h"

class system_core;
class g_node;

class g_node_list : public node_list {
public:
    explicit g_node_list(system_core* owner = nullptr) : owner_(owner) {}
    virtual ~g_node_list() = default;
    virtual int is_system_list() const { return 1; }
    virtual int is_member_list() const { return 0; }
    system_core* owner_core() const { return owner_; }
    // Clears one label on every node (not in member lists): 2 concentric, 4 or 5
    // parallel, 8 identical, 12 equal radius.
    void clear_label(int code);

private:
    system_core* owner_;
};

class member_list : public g_node_list {
public:
    explicit member_list(g_node* owner) : owner_node_(owner) {}
    int is_system_list() const override { return 0; }
    int is_member_list() const override { return 1; }
    g_node* owner_node() const { return owner_node_; }

private:
    g_node* owner_node_;
};

// A temporary list held by a pass.
class work_list : public g_node_list {
public:
    work_list() = default;
    int is_system_list() const override { return 0; }
    int is_member_list() const override { return 0; }
};

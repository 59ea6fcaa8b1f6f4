#pragma once
// The g_nodes the engine makes for itself: a replica that stands for a node
// inside a set analysis, an internal node without geometry, a member node
// holding a group of incidence entries, and the proxy that stands for a node
// of a cluster. Each is an engine node.

#include "model/g_node.h"

class pointer_stack3;

class replica_g_node3 : public g_node {
public:
    // Shares the source's geometry and becomes its replacement; a connection
    // label of its own, the source's rigid class and direction class; a
    // suspended member of the source's set.
    replica_g_node3(g_node* source, node_list_holder3* holder);
    void remove_and_delete() override;
    void merge_reported(std::int32_t code) override;
    node_base3* represented_node() override { return source->represented_node(); }
    int is_engine_node() const override { return 1; }
    int is_fixed() const override { return 0; }
    g_node* owner_lookup() override { return source; }
    int visit(traversal_filter3* filter, incidence_entry3* arrived, std::uint32_t bit) override;

    g_node* source;

    // The last connection label given; replicas and cluster proxies take the
    // next one.
    static std::int32_t counter;
};

class internal_g_node3 : public g_node {
public:
    explicit internal_g_node3(node_list_holder3* holder);
    int is_engine_node() const override { return 1; }
    void perturb(double, int, int) override {}
    int skip_evaluation() const override { return 1; }
};

class member_g_node3 : public internal_g_node3 {
public:
    // The stack's entries from the top down.
    member_g_node3(pointer_stack3& entries, node_list_holder3* holder);
    ~member_g_node3() override;
    void reset_reported() override;
    int solve(node_list_holder3* solved, node_list_holder3* queue, int mode, int* counter) override;
    int evaluate(int seed, int option) override;

    incidence_entry3** entries = nullptr;

private:
    void detach_all();
};

class proxy_g_node3 : public g_node {
public:
    // Stands for n (sharing its geometry); the option node makes n its own
    // cluster node when n has no owner.
    proxy_g_node3(g_node* n, node_list_holder3* holder, g_node* option);
    void merge_reported(std::int32_t code) override;
    node_base3* represented_node() override { return stood_for_->represented_node(); }
    int is_engine_node() const override { return 1; }
    int is_fixed() const override { return 0; }
    g_node* owner_lookup() override { return cluster; }
    g_node* stood_for() override { return stood_for_; }
    void* stored_word() override { return stored_; }
    void store_word(void* w) override { stored_ = w; }
    void set_stood_for(g_node* n) override
    {
        cluster_motions3::touch(geometry);
        stood_for_ = n;
    }
    void set_flag() override { flag_ = 1; }
    void clear_flag() override
    {
        cluster_motions3::touch(geometry);
        flag_ = 0;
    }
    int read_flag() const override { return flag_; }
    // Merges this proxy's coincidence component into the other node's.
    void merge_with(g_node* other, g_node* unused) override;

    g_node* cluster = nullptr;

private:
    g_node* stood_for_;
    int flag_ = 0;
    void* stored_ = nullptr;
};

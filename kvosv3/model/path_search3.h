#pragma once
// Joins inferred through a shared geometry: when two geometries a and b are
// both joined to a third X, an internal constraint between a and b lets the
// placement put one against the other without going through X. A search
// decides whether the join is needed, already there, implied elsewhere or
// suspended (and then resumed), and otherwise makes it and queues its ends.

#include "model/pointer_stack3.h"

#include <cstdint>

class d_node;
class g_node;
class incidence_entry3;
class node_list_holder3;

class path_search3 {
public:
    // From two entries at X's cluster (the X ends of the two source joins): a
    // and b are their far nodes; the sources are the application constraints
    // among the two.
    path_search3(incidence_entry3* e1, incidence_entry3* e2, g_node* middle, node_list_holder3* owner,
                 node_list_holder3* queue);
    // From two nodes, for the implied test.
    path_search3(g_node* a, g_node* b, int kind);
    virtual ~path_search3() = default;
    path_search3(const path_search3&) = delete;
    path_search3& operator=(const path_search3&) = delete;

    virtual int applies() { return 1; }
    virtual int needs_join() { return 1; }
    virtual int already_joined();
    virtual int implied_elsewhere() { return 0; }
    virtual int find_suspended_join();
    virtual int make_join();
    virtual int is_implied();

    // The entries leaving each cluster and the pinned node of each (the side
    // with a pinned node becomes b).
    void prepare();
    // The whole inference for one pair.
    void run();
    void resume_found();

    node_list_holder3* queue = nullptr;
    pointer_stack3 entries_a;
    pointer_stack3 entries_b;
    node_list_holder3* owner_list = nullptr;
    g_node* a = nullptr;
    g_node* b = nullptr;
    g_node* middle = nullptr;
    g_node* pinned_a = nullptr;
    g_node* pinned_b = nullptr;
    pointer_stack3* side_a = nullptr;
    pointer_stack3* side_b = nullptr;
    std::int32_t kind = 6;
    d_node* result = nullptr;
    pointer_stack3 sources;

protected:
    int active_join_of_kind(int k);
    // The active join of the search kind, or with a circle at either side an
    // active tangent.
    int joined_or_tangent();
    int shared_point_rule();
};

// A point against a surface (or, for a distance source, a distance to a plane).
class point_surface_search3 : public path_search3 {
public:
    point_surface_search3(incidence_entry3* e1, incidence_entry3* e2, g_node* middle, node_list_holder3* owner,
                          node_list_holder3* queue);
    int needs_join() override;
    int implied_elsewhere() override;
    int find_suspended_join() override;
    int make_join() override;
    int is_implied() override;

    std::int32_t is_distance = 0;
};

// Two axes lying in one plane: an intersect join.
class coplanar_axes_search3 : public path_search3 {
public:
    using path_search3::path_search3;
    int applies() override;
    int needs_join() override;
    int already_joined() override;
    int implied_elsewhere() override;
};

// Two axial geometries through one point: an intersect join (kind 9 over
// point-like joins).
class shared_point_search3 : public path_search3 {
public:
    using path_search3::path_search3;
    int needs_join() override;
    int already_joined() override;
    int implied_elsewhere() override { return shared_point_rule(); }
};

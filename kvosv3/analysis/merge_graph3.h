#pragma once
// The records of a merge pass's decomposition: one vertex per group of
// geometry nodes identical by construction, one edge per constraint (or set
// membership, or virtual edge made by the path search), and the split
// components (bonds, polygons, triconnected components and blocks).

#include "graph/low_points.h"

#include <deque>
#include <list>
#include <vector>

class g_node;
class incidence_entry3;
class set_g_node3;
struct merge_edge3;
struct merge_candidate3;

struct merge_vertex3 : low_point_vertex {
    explicit merge_vertex3(g_node* g, int n) : low_point_vertex(n), node(g) {}

    merge_vertex3* lowest() const { return static_cast<merge_vertex3*>(low1); }
    merge_vertex3* second_lowest() const { return static_cast<merge_vertex3*>(low2); }
    // The source of the tree arc, or the vertex itself at the root.
    merge_vertex3* parent();
    // Whether x lies in this vertex's subtree (by the second numbering).
    bool holds(const merge_vertex3* x) const
    {
        return x && x->number >= number && x->number < number + descendants;
    }

    g_node* node;
    merge_vertex3* high = nullptr;
    // The fronds into the vertex still in the graph, in the order the second
    // pass met them (virtual fronds of split-off pieces go in front).
    std::list<merge_edge3*> highs;
    merge_vertex3* first_child = nullptr;
    bool first_child_settled = false;
    merge_vertex3* last_low_child = nullptr;
    merge_edge3* tree_arc = nullptr;
    int degree = 0;
    int descendants = 1;
    int out_count = 0;
    // The edges leaving the vertex (each edge is stored once, at its source).
    std::vector<merge_edge3*> adjacency;
};

struct merge_edge3 {
    // The constraint ends it stands for (null for set, ground and virtual edges).
    incidence_entry3* entry = nullptr;
    incidence_entry3* second_entry = nullptr;
    incidence_entry3* third_entry = nullptr;
    int start = 0;
    set_g_node3* set = nullptr;
    g_node* source_member = nullptr;
    g_node* target_member = nullptr;
    merge_vertex3* source = nullptr;
    merge_vertex3* target = nullptr;
    merge_edge3* twin = nullptr;
    merge_candidate3* component = nullptr;
    merge_edge3* copy = nullptr;
    bool in_highs = false;
    std::list<merge_edge3*>::iterator high_at;

    bool is_tree_arc() const { return source->number < target->number; }
    bool is_virtual() const { return twin != nullptr; }
    bool joins(const merge_vertex3* a, const merge_vertex3* b) const
    {
        return (source == a && target == b) || (source == b && target == a);
    }
    // The newest copy along the copy links.
    merge_edge3* newest();
};

struct merge_candidate3 {
    enum kind_code { bond = 0, polygon = 1, triconnected = 2 };
    enum attachment_code { block = 0, split = 1, root_block = 2 };
    merge_candidate3(int t, int a) : type(t), attachment(a) {}

    // Bottom first; the top (last) edge of a split component is the virtual
    // edge whose twin lies in its parent.
    std::deque<merge_edge3*> edges;
    int type;
    int attachment;
    merge_edge3* attachment_edge = nullptr;
    // The place in the pass's component list; merged_away once merged.
    int slot = 0;
    bool merged_away = false;

    int count() const { return static_cast<int>(edges.size()); }
    merge_edge3* first_edge() const { return edges.empty() ? nullptr : edges.back(); }
};

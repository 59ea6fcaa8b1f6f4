#pragma once
// The triconnected components of a biconnected multigraph (SPQR-style, linear
// time, the path search with the published correction): the graph is cut at
// its separation pairs into bonds (three or more edges between one pair of
// vertices), polygons (simple cycles) and triconnected simple graphs, joined
// by virtual edges; adjacent bonds and adjacent polygons are merged, so the
// components are unique. The cluster merge cuts the waiting graph of a
// resolving pass the same way, after cutting it into blocks at its
// articulation vertices. Every walk runs on explicit stacks, so a graph
// of any size is taken without deep recursion.

#include <utility>
#include <vector>

struct split_component {
    enum kind_code { bond = 0, polygon = 1, triconnected = 2 };
    int kind = bond;
    std::vector<int> edges;  // real edges are 0..m-1, virtual ones above
};

class triconnected_components {
public:
    // Vertices 0..n-1, edges as pairs of vertices (no loops). Answers 1 with
    // the components filled, 0 when the graph is not biconnected (or has
    // fewer than two vertices or an edge out of range).
    int decompose(int n, const std::vector<std::pair<int, int>>& edges);

    std::vector<split_component> components;
    // The ends of every edge, real and virtual.
    std::vector<std::pair<int, int>> ends;
    int real_edges = 0;
};

// The blocks of a connected multigraph (its biconnected parts, a bridge
// being a block of one edge) and its articulation vertices, which the
// cluster merge cuts first; the search runs on an explicit stack.
class graph_blocks {
public:
    // Answers 1 with blocks (edge indices) and articulation vertices filled,
    // 0 when the graph is not connected, has a loop or an edge out of range,
    // or has fewer than two vertices.
    int decompose(int n, const std::vector<std::pair<int, int>>& edges);

    std::vector<std::vector<int>> blocks;
    std::vector<int> articulation;
};

// The blocks and the triconnected components of multigraphs. The
// triconnected components of biconnected multigraphs are checked against
// what characterises them: every real edge in one component and every
// virtual edge in two, bonds of one vertex pair, polygons that are simple
// cycles, triconnected components that are simple and stay connected when
// any two of their vertices go (brute force), no two bonds and no two
// polygons sharing a virtual edge, and the components joined as a tree.

#include "constructive/composites/triconnected_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using edge_list = std::vector<std::pair<int, int>>;

// Connected after removing the vertices in gone (edges given by their ends).
int connected_without(int n, const edge_list& edges, const std::set<int>& gone)
{
    std::vector<int> parent(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        parent[static_cast<std::size_t>(i)] = i;
    auto find = [&](int x) {
        while (parent[static_cast<std::size_t>(x)] != x)
            x = parent[static_cast<std::size_t>(x)];
        return x;
    };
    // Joining two vertices that already share a root sets the root to itself, so parallel edges do
    // no harm.
    for (const auto& [u, v] : edges)
        if (!gone.count(u) && !gone.count(v))
            parent[static_cast<std::size_t>(find(u))] = find(v);
    // One root is left per connected part. The path 0-1-2 without vertex 1 leaves roots 0 and 2,
    // hence not connected. A vertex without edges is a part of its own, and with no vertices left
    // the answer is 1.
    int roots = 0;
    for (int i = 0; i < n; ++i)
        if (!gone.count(i) && find(i) == i)
            ++roots;
    return roots <= 1;
}

// The definition taken literally: connected, and still connected after any single vertex goes.
// Slow, but independent of the code under test.
int biconnected(int n, const edge_list& edges)
{
    if (!connected_without(n, edges, {}))
        return 0;
    for (int v = 0; v < n; ++v)
        if (!connected_without(n, edges, {v}))
            return 0;
    return 1;
}

// m edges between random distinct vertices of 0..n-1 (repeats allowed).
edge_list random_edges(std::mt19937& rng, int n, int m)
{
    edge_list edges;
    std::uniform_int_distribution<int> vertex(0, n - 1);
    // Loops are drawn again, not kept, so the result has exactly m edges. n must be at least 2;
    // with one vertex no draw would ever be accepted.
    while (static_cast<int>(edges.size()) < m) {
        const int u = vertex(rng), v = vertex(rng);
        if (u != v)
            edges.emplace_back(u, v);
    }
    return edges;
}

// The checks of the header comment; an empty answer when all hold.
std::string check(int n, const edge_list& edges, const triconnected_components& t)
{
    // Edge numbers below m are the input edges in their given order; the entries of t.ends from m
    // on are virtual edges.
    const int m = static_cast<int>(edges.size());
    std::vector<int> held(t.ends.size(), 0);
    std::map<int, std::vector<int>> holders;
    for (std::size_t i = 0; i < t.components.size(); ++i)
        for (int e : t.components[i].edges) {
            // Has to come before the number is used as an index into held.
            if (e < 0 || e >= static_cast<int>(t.ends.size()))
                return "edge out of range";
            ++held[static_cast<std::size_t>(e)];
            holders[e].push_back(static_cast<int>(i));
        }
    int virtual_count = 0;
    for (int e = 0; e < static_cast<int>(t.ends.size()); ++e) {
        // A virtual edge may be listed in ends and held by no component, but once it is used it
        // must be held exactly twice. Held once or three times, it is compared with 2 and
        // reported.
        const int want = e < m ? 1 : (held[static_cast<std::size_t>(e)] ? 2 : 0);
        if (held[static_cast<std::size_t>(e)] != want)
            return "edge " + std::to_string(e) + " held " + std::to_string(held[static_cast<std::size_t>(e)]);
        if (e >= m && want)
            ++virtual_count;
        // The ends are compared without direction: an input edge (2, 0) may come back as (0, 2).
        if (e < m && std::minmax(t.ends[static_cast<std::size_t>(e)].first, t.ends[static_cast<std::size_t>(e)].second) !=
                         std::minmax(edges[static_cast<std::size_t>(e)].first, edges[static_cast<std::size_t>(e)].second))
            return "real edge ends changed";
    }
    // A tree has one node more than it has links, and the virtual edges are the links. A square
    // with a diagonal gives one bond and two triangles, three components over two virtual edges.
    if (static_cast<int>(t.components.size()) != virtual_count + 1)
        return "components do not form a tree";
    for (const split_component& c : t.components) {
        edge_list ce;
        std::set<int> vertices;
        for (int e : c.edges) {
            ce.push_back(t.ends[static_cast<std::size_t>(e)]);
            vertices.insert(ce.back().first);
            vertices.insert(ce.back().second);
        }
        // The exception is a graph that is itself one bond, such as two parallel edges, where
        // nothing can be split off.
        if (c.edges.size() < 3 && !(t.components.size() == 1 && c.kind == split_component::bond))
            return "a component of fewer than three edges";
        std::map<int, int> index;
        // C++17 evaluates the right side first, so the size is taken before v is inserted and the
        // numbers run from 0: vertices 4, 7, 9 become 0, 1, 2.
        for (int v : vertices)
            index[v] = static_cast<int>(index.size());
        // connected_without expects vertices 0..k-1. With the original numbers, every vertex
        // outside the component would count as a part of its own.
        edge_list local;
        for (const auto& [u, v] : ce)
            local.emplace_back(index[u], index[v]);
        const int k = static_cast<int>(vertices.size());
        if (c.kind == split_component::bond) {
            if (k != 2)
                return "a bond over more than two vertices";
        } else if (c.kind == split_component::polygon) {
            // Degree 2 everywhere still allows several separate cycles, so the component must also
            // be connected to be a single one.
            std::vector<int> degree(static_cast<std::size_t>(k), 0);
            for (const auto& [u, v] : local) {
                ++degree[static_cast<std::size_t>(u)];
                ++degree[static_cast<std::size_t>(v)];
            }
            for (int d : degree)
                if (d != 2)
                    return "a polygon that is no cycle";
            // k < 3 rules out a doubled edge, whose two vertices also have degree 2 and are
            // connected.
            if (!connected_without(k, local, {}) || k < 3)
                return "a polygon that is no cycle";
        } else {
            // insert reports false for a pair that is already present, and minmax makes (u, v) and
            // (v, u) the same pair.
            std::set<std::pair<int, int>> simple;
            for (const auto& [u, v] : local)
                if (!simple.insert(std::minmax(u, v)).second)
                    return "a triconnected component with parallel edges";
            if (k < 4)
                return "a triconnected component of fewer than four vertices";
            // Tries every pair. In the cycle 0-1-2-3, taking out 0 and 2 leaves 1 and 3 without an
            // edge between them, which would be reported.
            for (int a = 0; a < k; ++a)
                for (int b = a + 1; b < k; ++b)
                    if (!connected_without(k, local, {a, b}))
                        return "a triconnected component with a separation pair";
        }
    }
    // Neighbours of the same kind have to be merged: a cycle of six must come back as one polygon,
    // not as two that share a virtual chord. Two triconnected components may meet.
    for (const auto& [e, h] : holders)
        if (e >= m && h.size() == 2) {
            const int ka = t.components[static_cast<std::size_t>(h[0])].kind;
            const int kb = t.components[static_cast<std::size_t>(h[1])].kind;
            if (ka == kb && ka != split_component::triconnected)
                return "two bonds or two polygons share a virtual edge";
        }
    (void)n;
    return "";
}

struct named_graph {
    const char* what;
    int n;
    edge_list edges;
    int bonds, polygons, triconnected;
};

TEST(triconnected_components, known_graphs)
{
    // The counts follow from the splits. For two K4 sharing 0-1, that edge goes into a bond with
    // one virtual edge towards each K4. For the doubled edge of the cycle, both copies and one
    // virtual edge make the bond, and the polygon keeps three real edges and one virtual.
    const named_graph graphs[] = {
        {"a triangle", 3, {{0, 1}, {1, 2}, {2, 0}}, 0, 1, 0},
        {"a cycle of six", 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}}, 0, 1, 0},
        {"three parallel edges", 2, {{0, 1}, {0, 1}, {1, 0}}, 1, 0, 0},
        {"K4", 4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}, 0, 0, 1},
        {"a square with a diagonal", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}, 1, 2, 0},
        {"two K4 sharing an edge", 6,
         {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {0, 4}, {0, 5}, {1, 4}, {1, 5}, {4, 5}},
         1, 0, 2},
        {"K3,3", 6, {{0, 3}, {0, 4}, {0, 5}, {1, 3}, {1, 4}, {1, 5}, {2, 3}, {2, 4}, {2, 5}}, 0, 0, 1},
        {"a cycle with a doubled edge", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 2}}, 1, 1, 0},
    };
    for (const named_graph& g : graphs) {
        SCOPED_TRACE(g.what);
        triconnected_components t;
        ASSERT_EQ(t.decompose(g.n, g.edges), 1);
        EXPECT_EQ(check(g.n, g.edges, t), "");
        // Indexed by kind, where 0 is a bond, 1 a polygon and 2 a triconnected component; the long
        // chain test below relies on the same numbering.
        int counts[3] = {0, 0, 0};
        for (const split_component& c : t.components)
            ++counts[c.kind];
        EXPECT_EQ(counts[0], g.bonds);
        EXPECT_EQ(counts[1], g.polygons);
        EXPECT_EQ(counts[2], g.triconnected);
    }
}

TEST(triconnected_components, graphs_that_are_not_biconnected_are_refused)
{
    // Each graph breaks one condition: a cut vertex (1 in the path, 2 between the triangles), two
    // parts, a loop on an otherwise good triangle, vertex 3 where only 0..2 exist, and a lone
    // vertex. The three counts are not read here.
    const named_graph graphs[] = {
        {"a path", 3, {{0, 1}, {1, 2}}, 0, 0, 0},
        {"two triangles at one vertex", 5, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 4}, {4, 2}}, 0, 0, 0},
        {"two parts", 4, {{0, 1}, {2, 3}}, 0, 0, 0},
        {"a loop", 3, {{0, 1}, {1, 2}, {2, 0}, {1, 1}}, 0, 0, 0},
        {"an edge out of range", 3, {{0, 1}, {1, 2}, {2, 3}}, 0, 0, 0},
        {"one vertex", 1, {}, 0, 0, 0},
    };
    for (const named_graph& g : graphs) {
        SCOPED_TRACE(g.what);
        triconnected_components t;
        EXPECT_EQ(t.decompose(g.n, g.edges), 0);
    }
}

// Random multigraphs of (lowest, highest) vertices; those that are
// biconnected are decomposed and checked.
void check_random_graphs(unsigned seed, int lowest, int highest, int wanted)
{
    std::mt19937 rng(seed);
    int tried = 0;
    // Many draws are not biconnected, so up to eight rounds are allowed for each graph wanted:
    // 12,000 rounds for 1,500 graphs.
    for (int round = 0; round < 8 * wanted && tried < wanted; ++round) {
        const int n = std::uniform_int_distribution<int>(lowest, highest)(rng);
        // Fewer than n edges cannot make three or more vertices biconnected, so the range starts
        // at n, where only a cycle qualifies.
        const int m = std::uniform_int_distribution<int>(n, 2 * n + 3)(rng);
        const edge_list edges = random_edges(rng, n, m);
        if (!biconnected(n, edges))
            continue;
        ++tried;
        SCOPED_TRACE("round " + std::to_string(round));
        triconnected_components t;
        ASSERT_EQ(t.decompose(n, edges), 1);
        const std::string problem = check(n, edges, t);
        ASSERT_EQ(problem, "");
    }
    // Keeps the test from passing on too few graphs: for 1,500 wanted, more than 500 must have
    // been checked. The margin is useful because the standard leaves the distribution's algorithm
    // to each library, so the same seed can give other graphs.
    EXPECT_GT(tried, wanted / 3);
}

TEST(triconnected_components, random_small_biconnected_multigraphs) { check_random_graphs(424242u, 3, 9, 1500); }

TEST(triconnected_components, random_larger_biconnected_multigraphs) { check_random_graphs(777u, 10, 40, 300); }

// A chain of 2,000 K4s, each sharing an edge with the next, the last edge
// doubled: about 10,000 edges decomposed without deep recursion into the K4s
// and a bond at each shared edge.
TEST(triconnected_components, a_long_chain_of_rigid_blocks)
{
    const int blocks = 2000;
    // This edge completes the first K4. Each later block finds its a-b edge already present as the
    // c-d edge of the block before.
    edge_list edges{{0, 1}};
    int n = 2;
    int a = 0, b = 1;
    for (int i = 0; i < blocks; ++i) {
        const int c = n++, d = n++;
        // Five edges join the new c and d to a, b and each other, which together with a-b makes a
        // K4. In total there are 4,002 vertices and 10,002 edges.
        for (auto e : {std::pair{a, c}, {a, d}, {b, c}, {b, d}, {c, d}})
            edges.push_back(e);
        a = c;
        b = d;
    }
    // Without this second copy the last c-d edge would be shared by nothing and the chain would
    // have only 1,999 bonds.
    edges.emplace_back(a, b);
    triconnected_components t;
    ASSERT_EQ(t.decompose(n, edges), 1);
    EXPECT_EQ(check(n, edges, t), "");
    int counts[3] = {0, 0, 0};
    for (const split_component& c : t.components)
        ++counts[c.kind];
    EXPECT_EQ(counts[2], blocks);
    // 1,999 bonds where neighbouring blocks meet, and one for the doubled last edge.
    EXPECT_EQ(counts[0], blocks);
    EXPECT_EQ(counts[1], 0);
}

// Blocks and articulation vertices of random connected multigraphs against
// brute force: the articulation vertices are those whose removal disconnects
// the graph, every block is biconnected or one bridge, the blocks partition
// the edges and form a tree with the articulation vertices.
TEST(graph_blocks, random_connected_multigraphs)
{
    std::mt19937 rng(99u);
    int tried = 0;
    for (int round = 0; round < 6000 && tried < 1500; ++round) {
        const int n = std::uniform_int_distribution<int>(2, 10)(rng);
        // Starts at n - 1, the edge count of a tree and the least that connects n vertices, so
        // graphs with bridges occur too.
        const int m = std::uniform_int_distribution<int>(n - 1, 2 * n)(rng);
        const edge_list edges = random_edges(rng, n, m);
        if (!connected_without(n, edges, {}))
            continue;
        ++tried;
        SCOPED_TRACE("round " + std::to_string(round));
        graph_blocks g;
        ASSERT_EQ(g.decompose(n, edges), 1);
        // Collected in ascending order and compared as a whole, so articulation has to list its
        // vertices in ascending order as well.
        std::vector<int> cuts;
        for (int v = 0; v < n; ++v)
            if (!connected_without(n, edges, {v}))
                cuts.push_back(v);
        EXPECT_EQ(g.articulation, cuts);
        std::vector<int> held(edges.size(), 0);
        std::vector<int> blocks_at(static_cast<std::size_t>(n), 0);
        for (const std::vector<int>& block : g.blocks) {
            edge_list part;
            std::set<int> vertices;
            for (int e : block) {
                ++held[static_cast<std::size_t>(e)];
                part.push_back(edges[static_cast<std::size_t>(e)]);
                vertices.insert(part.back().first);
                vertices.insert(part.back().second);
            }
            // Counts for each vertex the blocks it lies in; more than one is what a cut vertex
            // shows.
            for (int v : vertices)
                ++blocks_at[static_cast<std::size_t>(v)];
            std::map<int, int> index;
            for (int v : vertices)
                index[v] = static_cast<int>(index.size());
            edge_list local;
            for (const auto& [u, v] : part)
                local.emplace_back(index[u], index[v]);
            // A block over two vertices is a bridge or a bundle of parallel edges and has no third
            // vertex to separate.
            if (vertices.size() > 2) {
                EXPECT_EQ(biconnected(static_cast<int>(vertices.size()), local), 1);
            }
        }
        for (int h : held)
            EXPECT_EQ(h, 1);
        // A vertex in c blocks ties them together with c - 1 links, and a tree of blocks has one
        // block more than links. Two triangles meeting at one vertex give one link and two blocks.
        int links = 0;
        for (int c : blocks_at)
            links += c > 0 ? c - 1 : 0;
        EXPECT_EQ(static_cast<int>(g.blocks.size()), links + 1);
    }
    EXPECT_GT(tried, 500);
    graph_blocks g;
    // Two separate edges and a loop are refused here; cut vertices, unlike in
    // triconnected_components, are allowed.
    EXPECT_EQ(g.decompose(4, {{0, 1}, {2, 3}}), 0);
    EXPECT_EQ(g.decompose(3, {{0, 1}, {1, 1}}), 0);
}

// A path of 20,000 vertices: every inner vertex cuts, every edge is a block.
TEST(graph_blocks, a_long_path)
{
    // Long enough that a search recursing once per vertex would nest 20,000 calls deep.
    const int n = 20000;
    edge_list edges;
    for (int i = 0; i + 1 < n; ++i)
        edges.emplace_back(i, i + 1);
    graph_blocks g;
    ASSERT_EQ(g.decompose(n, edges), 1);
    // The n - 1 edges are each a bridge and so a block; the two end vertices do not cut, which
    // leaves n - 2.
    EXPECT_EQ(static_cast<int>(g.blocks.size()), n - 1);
    EXPECT_EQ(static_cast<int>(g.articulation.size()), n - 2);
}

}  // namespace

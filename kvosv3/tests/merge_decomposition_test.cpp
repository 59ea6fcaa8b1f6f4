// The decomposition of a merge pass: the multigraph of a piece of the
// constraint graph, its blocks and split components, checked on small graphs
// and against a brute-force oracle of articulation vertices and separation
// pairs on generated multigraphs; the merges of components whose separation
// gains nothing.

#include "graph_fixture.h"

#include "analysis/merge_graph3.h"
#include "analysis/merge_pass3.h"
#include "model/node_mark3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Each test joins points or lines through the inherited graph helpers, hands the graph to a merge
// pass and inspects the components it returns. The order of calls is the same throughout: build
// the graph, construct the pass, decompose, optionally merge, check, and then reset before the
// nodes are deleted. The constraint and geometry containers belong to the fixture, so a test that
// builds several graphs in turn must empty them between graphs.
class MergeDecomposition3 : public graph_test {
public:
    int count_of(const merge_pass3& pass, int type, int attachment)
    {
        int n = 0;
        for (const auto& c : pass.components())
            n += c->type == type && c->attachment == attachment ? 1 : 0;
        return n;
    }
    // Counts constraints only. A bond split off from a larger block also holds a virtual edge
    // standing for the rest of the block, so two parallel constraints there make three edges but
    // two real ones.
    static int real_edges(const merge_candidate3& c)
    {
        int n = 0;
        for (const merge_edge3* e : c.edges)
            n += e->is_virtual() ? 0 : 1;
        return n;
    }
};

TEST_F(MergeDecomposition3, SmallGraphs)
{
    // One mark bit serves all the scopes below, so each pass must have taken it off its nodes
    // before the next scope uses it.
    node_mark3 mark;
    {
        SCOPED_TRACE("one constraint between two nodes: one bond, the root block");
        g_node* a = point({0, 0, 0});
        g_node* b = point({1, 0, 0});
        join(a, b, ZEM3_DISTANCE, 1.0);
        merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        pass.decompose_graph(a, mark.bit());
        ASSERT_EQ(pass.components().size(), 1u);
        const merge_candidate3& c = *pass.components()[0];
        EXPECT_EQ(c.count(), 1);
        EXPECT_EQ(c.type, merge_candidate3::bond);
        EXPECT_EQ(c.attachment, merge_candidate3::root_block);
        EXPECT_EQ(pass.ground_vertex(0), nullptr);  // no fixed node: no ground vertices
        EXPECT_EQ(pass.vertex_count(), 2);
        // The reset writes to the nodes, clearing their mark and their link to a vertex, so it has
        // to come while the nodes still exist, before the geometries are deleted.
        pass.reset();
        EXPECT_EQ(a->has_mark(mark.bit()), 0);
        EXPECT_EQ(a->analysis_link, nullptr);
        constraints.delete_all();
        geometries.delete_all();
    }
    {
        SCOPED_TRACE("parallel constraints between two nodes of a triangle: one bond split off");
        g_node* a = point({0, 0, 0});
        g_node* b = point({1, 0, 0});
        g_node* c = point({0, 1, 0});
        join(a, b, ZEM3_DISTANCE, 1.0);
        join(a, b, ZEM3_DISTANCE, 1.0);
        join(b, c, ZEM3_DISTANCE, 1.4);
        join(c, a, ZEM3_DISTANCE, 1.0);
        merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        pass.decompose_graph(a, mark.bit());
        // Splitting may leave neighbouring components of the same type. Merging them first makes
        // the component counts below independent of how the splits happened to fall.
        pass.merge_same_type();
        int bonds_of_two = 0;
        for (const auto& k : pass.components())
            bonds_of_two += k->type == merge_candidate3::bond && real_edges(*k) == 2 ? 1 : 0;
        EXPECT_EQ(bonds_of_two, 1);
        // The bond holds the two a-b constraints and a virtual edge. The other component is the
        // triangle b-c, c-a, closed by the twin of that virtual edge.
        EXPECT_EQ(pass.components().size(), 2u);
        pass.merge_unseparated();  // two distances: no simple bond, a separable pair
        EXPECT_EQ(pass.components().size(), 2u);
        pass.reset();
        constraints.delete_all();
        geometries.delete_all();
    }
    {
        SCOPED_TRACE("an angle and a distance between two lines: a simple bond, merged back");
        g_node* a = line({0, 0, 0}, {1, 0, 0});
        g_node* b = line({0, 1, 0}, {1, 0, 0});
        g_node* c = line({0, 0, 1}, {0, 1, 0});
        join(a, b, ZEM3_DISTANCE, 1.0);
        join(a, b, ZEM3_ANGLE, 0.0);
        join(b, c, ZEM3_DISTANCE, 1.0);
        join(c, a, ZEM3_DISTANCE, 1.0);
        merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        pass.decompose_graph(a, mark.bit());
        pass.merge_same_type();
        ASSERT_EQ(pass.components().size(), 2u);
        const merge_candidate3* bond = nullptr;
        for (const auto& k : pass.components())
            if (k->type == merge_candidate3::bond)
                bond = k.get();
        // An assertion rather than an expectation, because the pointer goes on to the pass in the
        // next line.
        ASSERT_NE(bond, nullptr);
        EXPECT_EQ(pass.simple_bond(bond), 1);
        pass.merge_unseparated();
        // The bond's two constraints return to the polygon they were split from, which leaves the
        // whole graph as one component.
        EXPECT_EQ(pass.components().size(), 1u);
        pass.reset();
        constraints.delete_all();
        geometries.delete_all();
    }
    {
        SCOPED_TRACE("two nodes of one kind made coincident share one vertex and no edge");
        g_node* a = point({0, 0, 0});
        g_node* b = point({0, 0, 0});
        g_node* c = point({1, 0, 0});
        join(a, b, ZEM3_COINCIDENT);
        join(b, c, ZEM3_DISTANCE, 1.0);
        join(a, c, ZEM3_DISTANCE, 1.0);
        merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        pass.decompose_graph(c, mark.bit());
        // Three nodes give two vertices: a and b share one and c has the other. The constraints
        // b-c and a-c therefore become parallel edges, which is why a bond is expected and not a
        // triangle.
        EXPECT_EQ(pass.vertex_count(), 2);
        EXPECT_EQ(a->analysis_link, b->analysis_link);
        ASSERT_EQ(pass.components().size(), 1u);
        EXPECT_EQ(pass.components()[0]->type, merge_candidate3::bond);  // the two distances
        EXPECT_EQ(pass.components()[0]->count(), 2);
        pass.reset();
        // b is checked, though the piece was started from c, because a shared vertex must be
        // unlinked from every node that it stands for.
        EXPECT_EQ(b->analysis_link, nullptr);
        constraints.delete_all();
        geometries.delete_all();
    }
    {
        SCOPED_TRACE("a piece started from a fixed node hangs on two ground vertices");
        g_node* a = point({0, 0, 0});
        g_node* b = point({1, 0, 0});
        g_node* c = point({0, 1, 0});
        join(a, b, ZEM3_DISTANCE, 1.0);
        join(b, c, ZEM3_DISTANCE, 1.4);
        join(c, a, ZEM3_DISTANCE, 1.0);
        a->toggle_fixed();
        merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        pass.decompose_graph(a, mark.bit());
        ASSERT_NE(pass.ground_vertex(0), nullptr);
        EXPECT_EQ(pass.ground_vertex(0)->number, 1);
        EXPECT_EQ(pass.ground_vertex(1)->number, 2);
        // Three vertices for a, b and c, plus the two ground vertices, which hold the numbers 1
        // and 2.
        EXPECT_EQ(pass.vertex_count(), 5);
        EXPECT_NE(pass.root_component(), nullptr);
        pass.reset();
        constraints.delete_all();
        geometries.delete_all();
    }
}

TEST_F(MergeDecomposition3, ARunDecomposesEachPieceOnceFixedPiecesFirst)
{
    node_mark3 mark;
    g_node* a = point({0, 0, 0});
    g_node* b = point({1, 0, 0});
    g_node* c = point({5, 0, 0});
    g_node* d = point({6, 0, 0});
    g_node* e = point({7, 0, 0});
    join(a, b, ZEM3_DISTANCE, 1.0);
    join(c, d, ZEM3_DISTANCE, 1.0);
    join(d, e, ZEM3_DISTANCE, 1.0);
    e->toggle_fixed();
    g_node* box = add(internal_node_kind3, {0, 0, 0});  // an internal node is never a start
    (void)box;
    merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
    pass.run();
    // One for a-b and one for c-d-e. A count of three would mean that a piece was decomposed twice
    // or that the internal node was taken as a start.
    EXPECT_EQ(pass.decompositions(), 2);
    // The whole mark word is compared with zero, not just the run's own bit, so any other bit left
    // behind on a node fails as well.
    for (g_node* g : {a, b, c, d, e})
        EXPECT_EQ(g->marks, 0u);
    EXPECT_EQ(node_mark3::word(), mark.bit());  // the busy bit and the run's mark are given back
}

TEST_F(MergeDecomposition3, AChainOfManyPartsNeedsNoDeepRecursion)
{
    node_mark3 mark;
    std::vector<g_node*> chain{point({0, 0, 0})};
    // A depth-first search along this ring goes down through all 20000 nodes before it can turn
    // back, so one call frame per node would nest just as deep.
    const int n = 20000;
    for (int i = 1; i < n; ++i) {
        chain.push_back(point({double(i), 0, 0}));
        join(chain[chain.size() - 2], chain.back(), ZEM3_DISTANCE, 1.0);
    }
    // A ring closes the chain; a second ring hangs on its far end.
    join(chain.back(), chain.front(), ZEM3_DISTANCE, 1.0);
    merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
    pass.decompose_graph(chain[n / 2], mark.bit());
    pass.merge_same_type();
    ASSERT_EQ(pass.components().size(), 1u);  // one polygon: the ring
    // The 19999 joins of the chain and the one that closes it. No virtual edge is left, since a
    // single component has no neighbour to be separated from.
    EXPECT_EQ(pass.components()[0]->count(), n);
    EXPECT_EQ(pass.components()[0]->type, merge_candidate3::polygon);
    pass.reset();
    // A run looks for fixed geometry over the ring once, not once per node
    // (that took some 10^8 steps), and decomposes it once.
    for (g_node* g : chain)
        g->clear_mark(mark.bit());
    // A second bit, distinct from the first, which stays taken until the end of the test.
    node_mark3 run_mark;
    merge_pass3 run(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, run_mark.bit());
    const auto started = std::chrono::steady_clock::now();
    run.run();
    EXPECT_EQ(run.decompositions(), 1);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 20.0);
}

// A multigraph on n points: each edge one distance constraint.
struct multigraph {
    int n;
    // Ends are vertex indices from 0 to n - 1. A repeated pair is meaningful: each occurrence
    // becomes a constraint of its own.
    std::vector<std::pair<int, int>> edges;
};

// Connected components of the graph without the removed vertices.
int pieces_without(const multigraph& g, const std::set<int>& removed)
{
    // Union-find: every vertex starts as the root of its own set, and an edge joins the sets of
    // its two ends.
    std::vector<int> root(static_cast<std::size_t>(g.n));
    for (int i = 0; i < g.n; ++i)
        root[static_cast<std::size_t>(i)] = i;
    auto find = [&](int x) {
        // Path halving: each visited vertex is pointed at its grandparent. With links 0 to 1 to 2
        // to 3, a search from 0 sets root[0] to 2, steps to 2 and then reaches 3.
        while (root[static_cast<std::size_t>(x)] != x)
            x = root[static_cast<std::size_t>(x)] = root[static_cast<std::size_t>(root[static_cast<std::size_t>(x)])];
        return x;
    };
    // An edge with a removed end joins nothing. On the path 0-1-2, removing 1 drops both edges and
    // leaves two pieces, while removing 0 leaves one.
    for (auto [a, b] : g.edges)
        if (!removed.count(a) && !removed.count(b))
            root[static_cast<std::size_t>(find(a))] = find(b);
    std::set<int> roots;
    // Removed vertices are still their own roots in the array, so they must be skipped here or
    // each would count as a piece.
    for (int i = 0; i < g.n; ++i)
        if (!removed.count(i))
            roots.insert(find(i));
    return static_cast<int>(roots.size());
}

multigraph random_graph(std::mt19937& random, int n, int extra)
{
    multigraph g{n, {}};
    // A random spanning tree keeps it connected; the extra edges may repeat.
    for (int i = 1; i < n; ++i)
        g.edges.push_back({std::uniform_int_distribution<int>(0, i - 1)(random), i});
    for (int k = 0; k < extra; ++k) {
        const int a = std::uniform_int_distribution<int>(0, n - 1)(random);
        // Draws from one value fewer and steps over a, so no edge is a loop and the other vertices
        // stay equally likely. With n = 5 and a = 2, the draws 0, 1, 2, 3 give 0, 1, 3, 4. This
        // needs n of at least 2.
        int b = std::uniform_int_distribution<int>(0, n - 2)(random);
        if (b >= a)
            ++b;
        g.edges.push_back({a, b});
    }
    return g;
}

TEST_F(MergeDecomposition3, BlocksAndSeparationPairsAgreeWithABruteForceOracle)
{
    // A fixed seed repeats the same graphs on every run with one standard library. The
    // distributions are not specified bit for bit, so another library may generate different ones.
    std::mt19937 random(68);
    node_mark3 mark;
    int biconnected_graphs = 0, pairs_seen = 0, articulations_seen = 0;
    for (int round = 0; round < 1500; ++round) {
        const int n = std::uniform_int_distribution<int>(3, 10)(random);
        // No extra edges leaves a tree, where each inner vertex is an articulation. Many extra
        // edges tend to give biconnected graphs, so the range feeds both comparisons.
        const multigraph g = random_graph(random, n, std::uniform_int_distribution<int>(0, 2 * n)(random));
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " vertices, " << g.edges.size()
                                        << " edges");
        std::vector<g_node*> nodes;
        for (int i = 0; i < n; ++i)
            nodes.push_back(point({double(i), double(i * i % 7), 0}));
        for (auto [a, b] : g.edges)
            join(nodes[static_cast<std::size_t>(a)], nodes[static_cast<std::size_t>(b)], ZEM3_DISTANCE, 1.0);
        // Translates the nodes found in the components back to the oracle's vertex numbers.
        std::map<const g_node*, int> index;
        for (int i = 0; i < n; ++i)
            index[nodes[static_cast<std::size_t>(i)]] = i;

        // The oracle.
        const int whole = pieces_without(g, {});
        std::set<int> articulation;
        for (int v = 0; v < n; ++v)
            if (pieces_without(g, {v}) > whole)
                articulation.insert(v);
        // Pairs are stored with the smaller index first, and the pairs read from the components
        // must follow the same order for the sets to compare equal.
        std::set<std::pair<int, int>> separating;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (pieces_without(g, {a, b}) > whole)
                    separating.insert({a, b});

        merge_pass3 pass(&constraints, &geometries, nullptr, nullptr, nullptr, nullptr, mark.bit());
        // The start is random because the blocks and pairs found must not depend on where the
        // search begins.
        pass.decompose_graph(nodes[static_cast<std::size_t>(std::uniform_int_distribution<int>(0, n - 1)(random))],
                           mark.bit());
        // The polygon rule below relies on this. A hexagon has nine separating pairs, but left as
        // four triangles it would show just the three at its virtual edges.
        pass.merge_same_type();

        // Every block hangs on an articulation vertex, and every articulation
        // vertex holds a block.
        std::set<int> attachments;
        int root_blocks = 0;
        for (const auto& c : pass.components()) {
            if (c->attachment == merge_candidate3::root_block)
                ++root_blocks;
            if (c->attachment != merge_candidate3::block)
                continue;
            // The last edge of a block touches the vertex it hangs on: the source of a tree arc,
            // or the target of an edge that runs back up. On the path 0-1-2 started from 0, the
            // block 1-2 ends in a tree arc with source 1.
            const merge_edge3* top = c->edges.back();
            const merge_vertex3* at = top->is_tree_arc() ? top->source : top->target;
            attachments.insert(index[at->node]);
        }
        EXPECT_EQ(root_blocks, 1);
        // The root block hangs on nothing and is left out, yet no articulation is missed: of the
        // blocks meeting at such a vertex, at most one lies towards the root and the others hang
        // on it.
        EXPECT_EQ(attachments, articulation);
        articulations_seen += static_cast<int>(articulation.size());

        // Pairs are compared for biconnected graphs only. Otherwise the oracle would also report
        // pairs that separate merely because one of their vertices is an articulation.
        if (articulation.empty()) {
            ++biconnected_graphs;
            // Separation pairs from the components: the pair of a virtual
            // edge between two components that are no bonds, the pair of a
            // bond holding two virtual edges, and two vertices of a polygon
            // that no edge of it joins.
            std::set<std::pair<int, int>> found;
            auto add = [&](const merge_vertex3* a, const merge_vertex3* b) {
                int x = index[a->node], y = index[b->node];
                if (x > y)
                    std::swap(x, y);
                if (x != y)
                    found.insert({x, y});
            };
            for (const auto& c : pass.components()) {
                int virtuals = 0;
                for (const merge_edge3* e : c->edges) {
                    if (!e->is_virtual())
                        continue;
                    ++virtuals;
                    // Bonds are excluded on both sides because a bond has no vertices beyond the
                    // pair. In a triangle with one doubled side, the virtual edge leads to a bond,
                    // and removing its ends leaves a single piece.
                    if (c->type != merge_candidate3::bond && e->twin->component &&
                        e->twin->component->type != merge_candidate3::bond)
                        add(e->source, e->target);
                }
                // Two virtual edges mean two sides with further vertices. In the square 0-1-2-3
                // with the chord 0-2, the bond holds the chord and two virtual edges, and removing
                // 0 and 2 parts 1 from 3. All edges of a bond share their ends, so the first one
                // gives the pair.
                if (c->type == merge_candidate3::bond && virtuals >= 2)
                    add(c->edges[0]->source, c->edges[0]->target);
                if (c->type == merge_candidate3::polygon) {
                    std::set<const merge_vertex3*> corners;
                    for (const merge_edge3* e : c->edges) {
                        corners.insert(e->source);
                        corners.insert(e->target);
                    }
                    for (const merge_vertex3* a : corners)
                        for (const merge_vertex3* b : corners) {
                            bool adjacent = false;
                            // Virtual edges count as joining too, since their pairs are already
                            // judged by the two rules above. A plain square yields its two
                            // diagonals here.
                            for (const merge_edge3* e : c->edges)
                                adjacent = adjacent || e->joins(a, b);
                            // The loops visit each pair in both orders and each corner with
                            // itself. Comparing the pointers keeps one order and drops the equal
                            // case; the order by index is restored when the pair is added.
                            if (a < b && !adjacent)
                                add(a, b);
                        }
                }
            }
            // The lambda is called at once, but the streamed part is evaluated only when the
            // expectation fails, so passing rounds do not build the text. In it "~" marks a
            // virtual edge and "-" a constraint.
            EXPECT_EQ(found, separating) << [&] {
                // The graph and the components, to reproduce a mismatch.
                testing::Message m;
                for (auto [a, b] : g.edges)
                    m << a << "-" << b << " ";
                for (const auto& c : pass.components()) {
                    m << "\n type " << c->type << " attachment " << c->attachment << ":";
                    for (const merge_edge3* e : c->edges)
                        m << " " << index[e->source->node] << (e->is_virtual() ? "~" : "-") << index[e->target->node];
                }
                return m;
            }();
            pairs_seen += static_cast<int>(separating.size());
        }
        // The nodes of this round are about to be deleted, so the pass lets go of them first; the
        // next round builds its graph in the same containers.
        pass.reset();
        constraints.delete_all();
        geometries.delete_all();
        records.clear();
        dimensions.clear();
    }
    // The generated graphs exercise both oracles.
    EXPECT_GT(biconnected_graphs, 50);
    // Two empty sets compare equal, so without these lower bounds the test could pass while
    // checking nothing.
    EXPECT_GT(pairs_seen, 50);
    EXPECT_GT(articulations_seen, 50);
}

}  // namespace

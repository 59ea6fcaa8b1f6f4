// Graph walks and their visitors, the parallel chain search, the search for a
// fixed coincident node, and the node factories; long chains included, their
// visiting order compared with a recursive walk written in the test.

#include "graph_fixture.h"

#include "analysis/analysis_services3.h"
#include "model/graph_walk3.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Records the nodes a walk visits, refusing some.
class recording_visitor : public walk_visitor3 {
public:
    std::vector<g_node*> visited;
    g_node* refuse = nullptr;
    int visit(g_node* n) override
    {
        if (n == refuse)
            return 0;
        visited.push_back(n);
        return 1;
    }
    int accepts(incidence_entry3*) override { return 1; }
};

class GraphWalk3 : public graph_test {
protected:
    // The order of the Part's recursive step, written out recursively here.
    static void recursive_order(g_node* n, incidence_entry3* arrived, std::vector<g_node*>& seen)
    {
        if (std::find(seen.begin(), seen.end(), n) != seen.end())
            return;
        seen.push_back(n);
        int i = 0;
        for (incidence_entry3_iterator it(n->incidence()); it.current() && i < n->degree; it.next(), ++i) {
            if (it.current() == arrived)
                continue;
            recursive_order(it.current()->partner->current(), it.current()->partner, seen);
        }
    }
    std::vector<g_node*> chain(int n, int kind, int type)
    {
        std::vector<g_node*> nodes;
        for (int i = 0; i < n; ++i) {
            nodes.push_back(kind == ZEM3_POINT ? point({0, 0, 0}) : line({0, double(i), 0}, {1, 0, 0}));
            if (i)
                join(nodes[i - 1], nodes[i], type);
        }
        return nodes;
    }
};

TEST_F(GraphWalk3, TrianglesAndChainsOfParallels)
{
    g_node* a = line({0, 0, 0}, {1, 0, 0});
    g_node* b = line({0, 1, 0}, {1, 0, 0});
    g_node* c = line({0, 2, 0}, {1, 0, 0});
    join(a, b, ZEM3_PARALLEL);
    join(b, c, ZEM3_PARALLEL);
    {
        node_mark3 mark;
        graph_walk3 walk(mark);
        recording_visitor v;
        EXPECT_EQ(walk.run_with(a, &v), 1);
        EXPECT_EQ(v.visited.size(), 3u);
        walk.run(a);
    }
    join(c, a, ZEM3_PARALLEL);
    node_mark3 mark;
    graph_walk3 walk(mark);
    recording_visitor v;
    EXPECT_EQ(walk.run_with(a, &v), 0);
    walk.run(a);
    for (g_node* n : {a, b, c})
        EXPECT_EQ(n->marks, 0u);
}

TEST_F(GraphWalk3, AVisitorThatRefusesTheStartVisitsNothing)
{
    std::vector<g_node*> nodes = chain(5, ZEM3_POINT, ZEM3_COINCIDENT);
    node_mark3 mark;
    graph_walk3 walk(mark);
    recording_visitor v;
    v.refuse = nodes[0];
    walk.run_with(nodes[0], &v);
    walk.run(nodes[0]);
    EXPECT_TRUE(v.visited.empty());
    for (g_node* n : nodes)
        EXPECT_EQ(n->marks, 0u);
}

TEST_F(GraphWalk3, LongChainsWalkInTheRecursiveOrderWithoutRecursion)
{
    // A short branching graph: the explicit stack meets nodes as recursion would.
    std::vector<g_node*> nodes;
    for (int i = 0; i < 12; ++i)
        nodes.push_back(point({double(i), 0, 0}));
    const int edges[][2] = {{0, 1}, {0, 2}, {1, 3}, {3, 4}, {2, 5}, {5, 6}, {6, 1}, {4, 7}, {7, 8}, {8, 2}, {9, 10}, {0, 11}, {11, 9}};
    for (auto& e : edges)
        join(nodes[e[0]], nodes[e[1]], ZEM3_COINCIDENT);
    std::vector<g_node*> expected;
    recursive_order(nodes[0], nullptr, expected);
    {
        node_mark3 mark;
        graph_walk3 walk(mark);
        recording_visitor v;
        walk.run_with(nodes[0], &v);
        walk.run(nodes[0]);
        EXPECT_EQ(v.visited, expected);
    }
    // Ten thousand nodes in a chain.
    std::vector<g_node*> long_chain = chain(10000, ZEM3_POINT, ZEM3_COINCIDENT);
    node_mark3 mark;
    graph_walk3 walk(mark);
    recording_visitor v;
    EXPECT_EQ(walk.run_with(long_chain[0], &v), 1);
    walk.run(long_chain[0]);
    ASSERT_EQ(v.visited.size(), 10000u);
    EXPECT_EQ(v.visited.back(), long_chain.back());
    EXPECT_EQ(long_chain[5000]->marks, 0u);
}

TEST_F(GraphWalk3, ParallelChainSearch)
{
    std::vector<g_node*> lines = chain(10000, ZEM3_LINE, ZEM3_PARALLEL);
    EXPECT_EQ(parallel_chain_search(lines.front(), lines.back()), 1);
    g_node* apart = line({0, 0, 9}, {1, 0, 0});
    EXPECT_EQ(parallel_chain_search(lines.front(), apart), 0);
    // Both ends reach fixed nodes: linked through the fixed geometry.
    g_node* a = line({0, 0, 1}, {1, 0, 0});
    g_node* b = line({0, 0, 2}, {1, 0, 0});
    g_node* fa = line({0, 0, 3}, {1, 0, 0});
    g_node* fb = line({0, 0, 4}, {1, 0, 0});
    join(a, fa, ZEM3_PARALLEL);
    join(b, fb, ZEM3_PARALLEL);
    EXPECT_EQ(parallel_chain_search(a, b), 0);
    fa->toggle_fixed();
    fb->toggle_fixed();
    EXPECT_EQ(parallel_chain_search(a, b), 1);
    EXPECT_EQ(parallel_chain_search(fa, fb), 1);
    EXPECT_EQ(g_node::parallel_linked(a, b), 0);  // no rigid class given yet
}

TEST_F(GraphWalk3, FixedCoincidentNodes)
{
    std::vector<g_node*> points = chain(10000, ZEM3_POINT, ZEM3_COINCIDENT);
    EXPECT_EQ(points.front()->find_fixed_coincident(), nullptr);
    points.back()->toggle_fixed();
    EXPECT_EQ(points.front()->find_fixed_coincident(), points.back());
    EXPECT_EQ(points.back()->find_fixed_coincident(), points.back());
    for (g_node* n : {points.front(), points[5000]})
        EXPECT_EQ(n->marks, 0u);
    // A point on a line joins two kinds: the search does not cross it.
    g_node* p = point({});
    g_node* l = line({}, {1, 0, 0});
    join(p, l, ZEM3_COINCIDENT);
    l->toggle_fixed();
    EXPECT_EQ(p->find_fixed_coincident(), nullptr);
}

TEST_F(GraphWalk3, FactoriesMakeResetInternalConstraints)
{
    g_node* x = line({0, 0, 0}, {1, 0, 0});
    const double off = 89.9 * 3.14159265358979323846 / 180.0;
    g_node* tilted = line({0, 0, 0}, {std::cos(off), std::sin(off), 0});
    g_node* y = line({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(x->add_perpendicular(tilted, &constraints), 0);
    EXPECT_EQ(constraints.count(), 0);
    EXPECT_EQ(x->add_perpendicular(y, &constraints), 1);
    auto* d = static_cast<d_node*>(constraints.first3());
    EXPECT_EQ(d->kind(), ZEM3_PERPENDICULAR);
    EXPECT_EQ(d->status(), 2);  // reset
    EXPECT_EQ(d->freedoms, 1);
    EXPECT_EQ(d->solved, 1);
    EXPECT_EQ(d->is_internal(), 1);
    g_node* up = plane({0, 0, 0}, {0, 0, 1});
    g_node* down = plane({0, 0, 5}, {0, 0, -1});
    g_node* p = point({});
    EXPECT_EQ(alignment_for(*up, *down, ZEM3_PARALLEL), ZEM3_ALIGNMENT_ANTI_ALIGN);
    EXPECT_EQ(alignment_for(*up, *up, ZEM3_PARALLEL), ZEM3_ALIGNMENT_ALIGN);
    EXPECT_EQ(alignment_for(*p, *x, ZEM3_PARALLEL), ZEM3_ALIGNMENT_NOT_SPECIFIED);
    EXPECT_EQ(joins_same_kind(*p, *p, ZEM3_COINCIDENT), 0);
    EXPECT_EQ(joins_same_kind(*p, *p, ZEM3_PARALLEL), 0);
    EXPECT_EQ(joins_same_kind(*up, *down, ZEM3_DISTANCE), 1);
    EXPECT_EQ(joins_same_kind(*x, *up, ZEM3_COINCIDENT), 0);
    EXPECT_EQ(neither_is_plane(*x, *p), 1);
    EXPECT_EQ(neither_is_plane(*x, *up), 0);
    up->add_parallel(down, &constraints);
    auto* par = static_cast<d_node*>(constraints.last3());
    EXPECT_EQ(par->kind(), ZEM3_PARALLEL);
    EXPECT_EQ(par->dimension()->alignment(), ZEM3_ALIGNMENT_ANTI_ALIGN);
    // Coincidence read off the geometry: points at one place are coincident,
    // a line and a cylinder on its axis concentric, apart nothing.
    g_node* q = point({});
    EXPECT_EQ(p->add_coincidence(q, &constraints), 1);
    EXPECT_EQ(static_cast<d_node*>(constraints.last3())->kind(), ZEM3_COINCIDENT);
    g_node* cyl = add(ZEM3_CYLINDER, {5, 0, 0}, {1, 0, 0}, 2.0);
    EXPECT_EQ(x->add_coincidence(cyl, &constraints), 1);
    EXPECT_EQ(static_cast<d_node*>(constraints.last3())->kind(), ZEM3_CONCENTRIC);
    EXPECT_EQ(p->add_coincidence(point({1, 0, 0}), &constraints), 0);
    EXPECT_EQ(up->add_coincident_or_concentric(down, &constraints), 1);
    EXPECT_EQ(static_cast<d_node*>(constraints.last3())->kind(), ZEM3_COINCIDENT);
    d_node* grouped = d_node_factory3::make_grouped(x, y, &constraints, ZEM3_PERPENDICULAR);
    EXPECT_EQ(grouped->is_grouped(), 1);
    EXPECT_EQ(grouped->next_in_group(), grouped);
    EXPECT_EQ(grouped->status(), 2);
    // A join with an application origin stands for it as a multi node.
    d_node* origin = join(x, y, ZEM3_ANGLE, 1.0);
    d_node* multi = x->make_join(y, ZEM3_ANGLE, &constraints, origin);
    ASSERT_NE(multi->as_multi(), nullptr);
    EXPECT_EQ(multi->as_multi()->member_count, 1);
    multi->merge_status(ZEM3_D_OVER_DEFINED);  // internal: nothing of its own
    EXPECT_EQ(multi->public_status(), ZEM3_D_UNKNOWN);
    EXPECT_EQ(origin->public_status(), ZEM3_D_OVER_DEFINED);
    EXPECT_EQ(x->status(), 2);  // the application origin lowered its own ends
}

TEST_F(GraphWalk3, CollectingVisitors)
{
    // Two points coincident, the first on a line by a distance, the line
    // parallel to another.
    g_node* a = point({});
    g_node* b = point({});
    g_node* l1 = line({}, {1, 0, 0});
    g_node* l2 = line({0, 1, 0}, {1, 0, 0});
    join(a, b, ZEM3_COINCIDENT);
    d_node* dist = join(b, l1, ZEM3_DISTANCE, 1.0);
    join(l1, l2, ZEM3_PARALLEL);
    d_node* angle = join(l2, line({}, {0, 1, 0}), ZEM3_ANGLE, 1.0);
    angle->reset();
    pointer_stack3 nodes, free_entries, suspended;
    {
        node_mark3 mark;
        graph_walk3 walk(mark);
        collect_free_d_nodes3 collector(a, &nodes, &free_entries, &suspended, nullptr, 0);
        walk.run_with(a, &collector);
        walk.run(a);
        EXPECT_EQ(nodes.count(), 2);  // the cluster of one kind at one place
        ASSERT_EQ(free_entries.count(), 1);
        void* e = nullptr;
        free_entries.get(&e, 0);
        EXPECT_EQ(static_cast<incidence_entry3*>(e)->constraint, dist);
    }
    nodes.free();
    free_entries.free();
    node_mark3 mark;
    graph_walk3 walk(mark);
    // The distance on l1 counts as positional unless l1 carries the
    // reference's label; the reference l2 carries none in common.
    sum_freedoms3 sum(l2, &nodes, &free_entries, &suspended, 0, 0, 0);
    walk.run_with(l1, &sum);
    walk.run(l1);
    EXPECT_EQ(nodes.count(), 2);  // the parallel class of l1
    EXPECT_EQ(sum.total, 1);      // the angle
    EXPECT_EQ(sum.positional, 1);
    nodes.free();
    free_entries.free();
    node_mark3 own_mark;
    graph_walk3 own_walk(own_mark);
    sum_freedoms3 own(l1, &nodes, &free_entries, &suspended, 1, 0, 0);
    own_walk.run_with(l1, &own);
    own_walk.run(l1);
    EXPECT_EQ(own.positional, 0);
    nodes.free();
    {
        node_mark3 m2;
        graph_walk3 w2(m2);
        collect_parallel_class3 parallels(&nodes);
        w2.run_with(l2, &parallels);
        w2.run(l2);
        EXPECT_EQ(nodes.count(), 2);
    }
}

TEST_F(GraphWalk3, RepeatedConstraints)
{
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    for (g_node* g : {a, b})
        g->geometry.set_label(0, 1);
    d_node* d1 = join(a, b, ZEM3_DISTANCE, 1.0);
    d_node* d2 = join(a, b, ZEM3_DISTANCE, 1.0);
    d_node* d3 = join(a, b, ZEM3_DISTANCE, 2.0);
    d_node* c = join(a, b, ZEM3_COINCIDENT);
    for (d_node* d : {d1, d2, d3, c})
        d->reset();
    // Both pairs must lie in one set for a distance to repeat another.
    EXPECT_EQ(d_node::is_consistent_with(d1->first_end, d2->first_end), 0);
    EXPECT_EQ(d_node::is_consistent_with(d1->first_end, d1->first_end), 0);
    EXPECT_EQ(d_node::is_consistent_with(c->first_end, d1->first_end), 0);  // axis-like against not
    d_node* c2 = join(a, b, ZEM3_COINCIDENT);
    c2->reset();
    EXPECT_EQ(d_node::is_consistent_with(c->first_end, c2->first_end), 1);
    (void)d3;
}

}  // namespace

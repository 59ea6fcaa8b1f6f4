// Where the cluster merge cuts the geometry a resolving pass left unplaced:
// the waiting graph with its ground vertices, single cuts at articulation
// nodes, pair cuts at separation pairs with their pair constraint, the
// refusals that fold a piece back into its neighbour, and large graphs.

#include "cluster_merge_fixture.h"

#include "constructive/composites/cluster_cuts.h"
#include "constructive/composites/symmetry_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

std::vector<const cluster_piece*> cuts_at(const std::vector<cluster_decomposition>& d, g_node* a, g_node* b)
{
    std::vector<const cluster_piece*> out;
    for (const cluster_decomposition& x : d)
        for (const cluster_piece& p : x.pieces)
            if ((p.first == a && p.second == b) || (p.first == b && p.second == a))
                out.push_back(&p);
    return out;
}

int count_class(const std::vector<cluster_decomposition>& d, int piece_class, int accepted)
{
    int n = 0;
    for (const cluster_decomposition& x : d)
        for (const cluster_piece& p : x.pieces)
            n += p.piece_class == piece_class && p.accepted == accepted;
    return n;
}

TEST(cluster_cuts, pair_of_lines_gets_its_pair_constraint_by_direction_class)
{
    struct row {
        const char* what;
        int label_l, label_m;
        int mode;
        int accepted;
        int code;
    };
    const row rows[] = {
        {"perpendicular classes", 3, -3, 0, 1, ZEM_PERPENDICULAR},
        {"other classes", 3, 4, 0, 1, ZEM_ANGLE},
        {"one parallel class", 3, 3, 0, 0, -1},
        {"later pass: lines are not cut", 3, -3, 1, 0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        two_clusters_on_lines t;
        t.wait();
        t.l->parallel_label = r.label_l;
        t.m->parallel_label = r.label_m;
        t.l->identical_label = 1;
        t.m->identical_label = 2;
        std::vector<cluster_decomposition> d;
        t.plan(r.mode, d);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].grounded, 0);
        EXPECT_EQ(d[0].vertex_count, 6);
        EXPECT_EQ(d[0].arc_count, 10);
        // Two clusters sharing one virtual pair: one cut against the root.
        const auto cuts = cuts_at(d, t.l, t.m);
        ASSERT_EQ(cuts.size(), 1u);
        for (const cluster_piece* p : cuts) {
            EXPECT_EQ(p->piece_class, cluster_piece::pair_cut);
            EXPECT_EQ(p->accepted, r.accepted);
            EXPECT_EQ(p->pair_code, r.code);
            if (r.accepted) {
                EXPECT_EQ(p->first_mergeable, 1);
                EXPECT_EQ(p->second_mergeable, 1);
            }
        }
        // Every constraint sits in exactly one piece that stands (a folded
        // piece hands its own to its neighbour).
        std::size_t held = 0;
        for (const cluster_piece& p : d[0].pieces)
            if (p.accepted || p.piece_class == cluster_piece::root)
                held += p.entries.size();
        EXPECT_EQ(held, 10u);
    }
}

TEST(cluster_cuts, nothing_is_examined_without_free_geometry)
{
    cut_sketch t;
    g_node* p = t.fixed_point(0, 0);
    g_node* q = t.fixed_point(1, 0);
    t.s.distance(p, q, 1.0);
    t.wait({p, q});
    std::vector<cluster_decomposition> d;
    EXPECT_EQ(t.plan(0, d), 0);
    EXPECT_TRUE(d.empty());
}

TEST(cluster_cuts, cluster_hinged_on_one_node_is_cut_there_only_when_it_may_be_merged)
{
    struct row {
        const char* what;
        int hinge_is_line;
        int mode;
        int drag_count;
        int accepted;
    };
    const row rows[] = {
        {"point hinge", 0, 0, 0, 1},
        {"point hinge, later pass", 0, 1, 0, 1},
        {"point hinge dragged twice", 0, 0, 2, 0},
        {"line hinge", 1, 0, 0, 1},
        {"line hinge, later pass", 1, 1, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        hinged_triangle t(r.hinge_is_line);
        if (r.drag_count) {
            t.h->ensure_drag_data(0);
            t.h->set_drag_count(r.drag_count);
        }
        std::vector<cluster_decomposition> d;
        t.plan(r.mode, d);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d[0].start, t.f0);
        EXPECT_EQ(d[0].grounded, 1);
        // Ground pair, f0, f1, the hinge, q, r.
        EXPECT_EQ(d[0].vertex_count, 7);
        int singles = 0;
        for (const cluster_piece& p : d[0].pieces)
            if (p.piece_class == cluster_piece::single_cut) {
                ++singles;
                EXPECT_EQ(p.first, t.h);
                EXPECT_EQ(p.accepted, r.accepted);
                EXPECT_EQ(p.entries.size(), r.accepted ? 3u : 0u);
            }
        EXPECT_EQ(singles, 1);
        // The part on the ground is never cut: f0 and f1 hang on both
        // ground vertices.
        EXPECT_EQ(count_class(d, cluster_piece::root, 0), 1);
    }
}

// The ground vertices make the fixed geometry one body: a cluster on one
// fixed node is cut at that node.
TEST(cluster_cuts, cluster_on_one_fixed_node_is_cut_at_the_ground)
{
    cut_sketch t;
    g_node* f0 = t.fixed_point(0, 0);
    g_node* f1 = t.fixed_point(4, 0);
    g_node* q = t.s.add_point(1, 2);
    g_node* r = t.s.add_point(-1, 2);
    t.s.distance(q, f0, 2.0);
    t.s.distance(r, f0, 2.0);
    t.s.distance(q, r, 2.0);
    t.wait({f0, f1});
    std::vector<cluster_decomposition> d;
    EXPECT_EQ(t.plan(0, d), 1);
    ASSERT_FALSE(d.empty());
    // f1 waits on its own: a decomposition of its own.
    ASSERT_EQ(d.size(), 2u);
    const cluster_piece* single = nullptr;
    for (const cluster_decomposition& x : d)
        for (const cluster_piece& p : x.pieces)
            if (p.piece_class == cluster_piece::single_cut)
                single = &p;
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->first, f0);
    EXPECT_EQ(single->accepted, 1);
}

// Long chains: triangles sharing one corner each (a single cut at every
// shared corner) and a triangulated strip (a pair cut at every inner edge),
// 5,000 nodes each, without deep recursion.
TEST(cluster_cuts, five_thousand_node_chains)
{
    {
        corner_chain t(5000);
        std::vector<cluster_decomposition> d;
        EXPECT_EQ(t.plan(0, d), 2499);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(count_class(d, cluster_piece::single_cut, 1), 2499);
    }
    {
        triangle_strip t(5000);
        std::vector<cluster_decomposition> d;
        t.plan(0, d);
        ASSERT_EQ(d.size(), 1u);
        // 4,998 triangles and 4,997 inner edges (bonds): every piece but the
        // root one is a pair cut, and two points always may be paired.
        EXPECT_EQ(d[0].pieces.size(), 4998u + 4997u);
        EXPECT_EQ(count_class(d, cluster_piece::pair_cut, 1), 4998 + 4997 - 1);
    }
}

// Each constraint the waiting graph follows is one arc, whichever of its
// ends the walk reaches first: at the members of a set (read with the set),
// and with one end's entry in the far node's second list, which the walk does
// not read (the constraint is followed from its other end only).
TEST(cluster_cuts, each_constraint_is_one_arc_however_its_ends_are_held)
{
    struct row {
        const char* what;
        int use_set;
        int second_list;
        int vertices, arcs;
    };
    const row rows[] = {
        {"points", 0, 0, 4, 5},
        {"set members", 1, 0, 3, 5},
        {"an end in a second list", 0, 1, 4, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        cut_sketch t;
        g_node* a = t.s.add_point(0, 0);
        g_node* b = t.s.add_point(2, 0);
        g_node* m1 = t.s.add_point(1, 2);
        g_node* m2 = t.s.add_point(2, 2);
        if (r.use_set) {
            g_node* set = t.s.add_set();
            t.s.add_to_set(m1, set);
            t.s.add_to_set(m2, set);
        }
        t.s.distance(a, b, 2.0);
        d_node* am = t.s.distance(a, m1, 2.2);
        t.s.distance(b, m1, 2.2);
        t.s.distance(a, m2, 2.8);
        t.s.distance(b, m2, 2.0);
        t.wait();
        if (r.second_list) {
            // At a, where the walk starts.
            incidence_entry* at_a = am->first_entry->node() == a ? am->first_entry : am->first_entry->partner;
            ASSERT_EQ(at_a->node(), a);
            at_a->move_to_second_list(a);
            ASSERT_EQ(at_a->node(), a);
        }
        std::vector<cluster_decomposition> d;
        t.plan(0, d);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].vertex_count, r.vertices);
        EXPECT_EQ(d[0].arc_count, r.arcs);
        std::map<constraint_node*, int> held;
        for (const cluster_piece& p : d[0].pieces)
            for (incidence_entry* e : p.entries)
                ++held[e->constraint];
        for (const auto& [c, count] : held)
            EXPECT_EQ(count, 1);
    }
}

// Random connected graphs of free points and distances against brute force:
// every single cut is at a vertex whose removal disconnects the graph, every
// pair cut at two vertices whose removal does (or at two vertices joined by
// more than one constraint), every articulation vertex is
// the node of some single cut, and every constraint lies in exactly one
// piece.
TEST(cluster_cuts, random_graphs_are_cut_at_their_articulation_nodes_and_separation_pairs)
{
    std::mt19937 random(20240611u);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        const int n = 4 + static_cast<int>(random() % 9);
        cut_sketch t;
        std::vector<g_node*> p;
        std::vector<std::pair<int, int>> edges;
        for (int i = 0; i < n; ++i)
            p.push_back(t.s.add_point(static_cast<double>(random() % 1000), static_cast<double>(random() % 1000)));
        for (int i = 1; i < n; ++i)
            edges.emplace_back(static_cast<int>(random() % static_cast<unsigned>(i)), i);
        const int extra = static_cast<int>(random() % static_cast<unsigned>(n + 2));
        for (int k = 0; k < extra; ++k) {
            const int a = static_cast<int>(random() % static_cast<unsigned>(n));
            const int b = static_cast<int>(random() % static_cast<unsigned>(n));
            if (a != b)
                edges.emplace_back(a, b);
        }
        std::map<constraint_node*, int> seen;
        for (const auto& [a, b] : edges)
            seen[t.s.distance(p[static_cast<std::size_t>(a)], p[static_cast<std::size_t>(b)], 1.0)] = 0;
        t.wait();
        std::vector<cluster_decomposition> d;
        t.plan(0, d);
        ASSERT_EQ(d.size(), 1u);
        std::map<g_node*, int> index;
        for (int i = 0; i < n; ++i)
            index[p[static_cast<std::size_t>(i)]] = i;
        // Whether the graph without the removed vertices is disconnected.
        auto disconnects = [&](int r1, int r2) {
            std::vector<int> mark(static_cast<std::size_t>(n), 0);
            int start = 0;
            while (start == r1 || start == r2)
                ++start;
            std::vector<int> stack{start};
            mark[static_cast<std::size_t>(start)] = 1;
            int reached = 1;
            while (!stack.empty()) {
                const int v = stack.back();
                stack.pop_back();
                for (const auto& [a, b] : edges)
                    for (const auto& [x, y] : {std::make_pair(a, b), std::make_pair(b, a)})
                        if (x == v && y != r1 && y != r2 && !mark[static_cast<std::size_t>(y)]) {
                            mark[static_cast<std::size_t>(y)] = 1;
                            ++reached;
                            stack.push_back(y);
                        }
            }
            return reached < n - (r1 >= 0) - (r2 >= 0 && r2 != r1);
        };
        std::set<int> single_nodes;
        for (const cluster_piece& piece : d[0].pieces) {
            for (incidence_entry* e : piece.entries)
                ++seen[e->constraint];
            if (piece.piece_class == cluster_piece::single_cut) {
                const int v = index.at(piece.first);
                single_nodes.insert(v);
                EXPECT_TRUE(disconnects(v, -1)) << v;
            } else if (piece.piece_class == cluster_piece::pair_cut) {
                const int u = index.at(piece.first), w = index.at(piece.second);
                EXPECT_NE(u, w);
                // A separation pair, or two nodes joined by more than one
                // constraint (their bond is cut off as a piece of its own).
                const auto joining = std::count_if(edges.begin(), edges.end(), [&](const std::pair<int, int>& e) {
                    return (e.first == u && e.second == w) || (e.first == w && e.second == u);
                });
                EXPECT_TRUE(disconnects(u, w) || joining >= 2) << u << " " << w;
            }
        }
        for (int v = 0; v < n; ++v) {
            if (disconnects(v, -1)) {
                EXPECT_TRUE(single_nodes.count(v)) << "articulation vertex " << v << " not cut";
            }
        }
        for (const auto& [c, count] : seen)
            EXPECT_EQ(count, 1);
        EXPECT_EQ(d[0].vertex_count, n);
        EXPECT_EQ(d[0].arc_count, static_cast<int>(edges.size()));
    }
}

}  // namespace

// The piece each cut is made against, on random connected graphs of free
// points and distances (every cut stands there, so no piece is folded): a
// single cut's neighbour is the first piece after it that holds a
// constraint at its node, a pair cut's a later piece, and only the root
// piece, made last, has none.
TEST(cluster_cuts, each_cut_is_made_against_a_later_piece_at_its_nodes)
{
    std::mt19937 random(20261228u);
    int single_cuts = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const int n = 5 + static_cast<int>(random() % 20);
        cut_sketch t;
        std::vector<g_node*> p;
        for (int i = 0; i < n; ++i)
            p.push_back(t.s.add_point(static_cast<double>(random() % 1000), static_cast<double>(random() % 1000)));
        // A tree with a few chords: many blocks, some of them cycles.
        for (int i = 1; i < n; ++i)
            t.s.distance(p[random() % static_cast<unsigned>(i)], p[static_cast<std::size_t>(i)], 1.0);
        for (int k = static_cast<int>(random() % static_cast<unsigned>(n / 2 + 1)); k > 0; --k) {
            const std::size_t a = random() % static_cast<unsigned>(n), b = random() % static_cast<unsigned>(n);
            if (a != b)
                t.s.distance(p[a], p[b], 1.0);
        }
        t.wait();
        std::vector<cluster_decomposition> d;
        t.plan(0, d);
        ASSERT_EQ(d.size(), 1u);
        const std::vector<cluster_piece>& pieces = d[0].pieces;
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.back().piece_class, cluster_piece::root);
        EXPECT_EQ(pieces.back().neighbour, -1);
        auto holds_node = [&](const cluster_piece& q, g_node* g) {
            return std::any_of(q.entries.begin(), q.entries.end(),
                               [&](incidence_entry* e) { return e->node() == g || e->partner->node() == g; });
        };
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
            const cluster_piece& q = pieces[k];
            ASSERT_NE(q.piece_class, cluster_piece::root);
            EXPECT_EQ(q.accepted, 1);
            EXPECT_GT(q.neighbour, static_cast<int>(k));
            if (q.piece_class != cluster_piece::single_cut)
                continue;
            ++single_cuts;
            int first = -1;
            for (std::size_t j = k + 1; j < pieces.size() && first < 0; ++j)
                if (holds_node(pieces[j], q.first))
                    first = static_cast<int>(j);
            EXPECT_EQ(q.neighbour, first);
        }
    }
    EXPECT_GT(single_cuts, 200);
}

namespace {

void expect_same_plans(const std::vector<cluster_decomposition>& a, const std::vector<cluster_decomposition>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].start, b[k].start);
        EXPECT_EQ(a[k].grounded, b[k].grounded);
        EXPECT_EQ(a[k].vertex_count, b[k].vertex_count);
        EXPECT_EQ(a[k].arc_count, b[k].arc_count);
        ASSERT_EQ(a[k].pieces.size(), b[k].pieces.size());
        for (std::size_t i = 0; i < a[k].pieces.size(); ++i) {
            const cluster_piece& p = a[k].pieces[i];
            const cluster_piece& q = b[k].pieces[i];
            EXPECT_EQ(p.piece_class, q.piece_class);
            EXPECT_EQ(p.type, q.type);
            EXPECT_EQ(p.first, q.first);
            EXPECT_EQ(p.second, q.second);
            EXPECT_EQ(p.first_mergeable, q.first_mergeable);
            EXPECT_EQ(p.second_mergeable, q.second_mergeable);
            EXPECT_EQ(p.pair_code, q.pair_code);
            EXPECT_EQ(p.accepted, q.accepted);
            EXPECT_EQ(p.neighbour, q.neighbour);
            EXPECT_EQ(p.entries, q.entries);
        }
    }
}

}  // namespace

// The plans one pass keeps are decided again by a pass of the other mode
// only where the graphs of both modes are the same: then they give what
// that pass gives planning anew (lines cut in the first mode only, single
// cuts, pair cuts, two parts). A symmetry left with its angle part alone
// is directional, no arc in the second mode: plans that met it are not
// usable, and the second pass plans anew.
TEST(cluster_cuts, kept_plans_decide_as_a_new_pass_of_the_other_mode)
{
    struct row {
        const char* what;
        int sketch;  // 0 clusters on lines, 1 hinged triangle, 2 strip, 3 strip and hinged triangle
        int symmetry_state;  // of a symmetry between two strip points (0 none)
        int usable;
    };
    const row rows[] = {
        {"two clusters on lines", 0, 0, 1},
        {"triangle hinged on a point", 1, 0, 1},
        {"strip of twelve", 2, 0, 1},
        {"strip and hinged triangle", 3, 0, 1},
        {"strip with a whole symmetry", 2, 3, 1},
        {"strip with a symmetry of directions", 2, 2, 0},
    };
    auto check = [](cut_sketch& t, const row& r) {
        std::vector<g_node*> strip;
        std::vector<g_node*> fixed_waiting;
        if (r.sketch >= 2) {
            for (int i = 0; i < 12; ++i)
                strip.push_back(t.s.add_point(0.5 * i, i % 2));
            for (std::size_t i = 1; i < strip.size(); ++i) {
                t.s.distance(strip[i], strip[i - 1], 1.0);
                if (i >= 2)
                    t.s.distance(strip[i], strip[i - 2], 1.0);
            }
        }
        if (r.sketch == 1 || r.sketch == 3) {
            // Hinged at h on the fixed f0 and f1; f0 waits too.
            g_node* f0 = t.fixed_point(20, 0);
            g_node* f1 = t.fixed_point(24, 0);
            g_node* h = t.s.add_point(22, 2);
            g_node* q = t.s.add_point(23, 4);
            g_node* u = t.s.add_point(21, 4);
            t.s.distance(h, f0, std::sqrt(8.0));
            t.s.distance(h, f1, std::sqrt(8.0));
            t.s.distance(q, h, std::sqrt(5.0));
            t.s.distance(u, h, std::sqrt(5.0));
            t.s.distance(q, u, 2.0);
            fixed_waiting.push_back(f0);
        }
        if (r.symmetry_state) {
            g_node* axis = t.s.add_line(0, 5, 1, 0);
            t.s.distance(axis, strip[0], 5.0);
            t.s.distance(axis, strip[5], 5.0);
            auto* source = new symmetric_d_node(nullptr, strip[2], strip[9], axis, &t.core().d_node_list, nullptr);
            source->reset();
            static_cast<symmetry_node*>(source->symmetry)->part_state = r.symmetry_state;
        }
        t.wait(fixed_waiting);
        for (int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            kept_cluster_plans kept;
            std::vector<cluster_decomposition> first, again, anew;
            plan_cluster_cuts(t.core().work_lists[2], mode, first, &kept);
            EXPECT_EQ(kept.usable, r.usable);
            EXPECT_EQ(kept.mode, mode);
            EXPECT_EQ(kept.parts.size(), first.size());
            const int accepted = plan_cluster_cuts(t.core().work_lists[2], 1 - mode, again, &kept);
            // Used up, or the new pass's own plans kept in their place.
            EXPECT_EQ(kept.parts.empty(), r.usable == 1);
            EXPECT_EQ(kept.mode, r.usable ? -1 : 1 - mode);
            EXPECT_EQ(t.plan(1 - mode, anew), accepted);
            expect_same_plans(again, anew);
            EXPECT_EQ(t.mark_word(), 0u);
            if (r.symmetry_state == 2) {
                // The symmetry's edges are arcs in the first mode only.
                ASSERT_EQ(first.size(), 1u);
                ASSERT_EQ(anew.size(), 1u);
                EXPECT_NE(first[0].arc_count, anew[0].arc_count);
            }
        }
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.sketch == 0) {
            two_clusters_on_lines t;
            check(t, r);
        } else {
            cut_sketch t;
            check(t, r);
        }
    }
}

// A node is a vertex of the waiting graph by itself unless a concentric
// constraint or a rigid link joins it to another node: the vertex of two
// concentric circles holds both.
TEST(cluster_cuts, a_node_is_a_vertex_by_itself_unless_joined_in_a_group)
{
    cut_sketch t;
    g_node* p = t.s.add_point(0, 0);
    g_node* q = t.s.add_point(1, 0);
    g_node* c1 = t.s.add_circle(0, 3, 1);
    g_node* c2 = t.s.add_circle(0, 3, 2);
    g_node* c3 = t.s.add_circle(4, 0, 1);
    t.s.distance(p, q, 1.0);
    t.s.distance(q, c3, 3.0);
    t.s.distance(p, c1, 3.0);
    t.s.constrain(ZEM_CONCENTRIC, c1, c2);
    t.wait();
    const struct {
        const char* what;
        g_node* node;
        int alone;
    } rows[] = {
        {"point with distances", p, 1}, {"circle with a distance", c3, 1}, {"circle concentric, with a distance", c1, 0},
        {"circle concentric", c2, 0},   {"no node", nullptr, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(is_vertex_by_itself(r.node), r.alone);
    }
}

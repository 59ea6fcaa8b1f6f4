// The cuts of a merge pass: a block hanging on an articulation node and a
// piece hanging on a separation pair cut off onto proxies with a composite
// standing for each; the relations handed back; composites kept or undone
// with the graph left as it was.

#include "merge_fixture.h"

#include "analysis/analysis_services3.h"
#include "analysis/merge_graph3.h"
#include "analysis/merge_pass3.h"
#include "model/composite_nodes3.h"
#include "model/engine_nodes3.h"
#include "model/incidence_entry3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

class MergeCuts3 : public graph_test {
public:
    ~MergeCuts3() override
    {
        constraints.delete_all();
        third.delete_all();
        queue.delete_all();
    }

    // Points joined by distances at their current separations.
    void rigid(const std::vector<g_node*>& nodes)
    {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            for (std::size_t j = i + 1; j < nodes.size(); ++j)
                tie(nodes[i], nodes[j], ZEM3_DISTANCE, 1.0);
    }
    static int count(const node_list3& list)
    {
        int n = 0;
        list.for_each([&](node_link*) { ++n; });
        return n;
    }
    // Each entry of every constraint: the node it hangs on and its state.
    std::map<const incidence_entry3*, std::pair<g_node*, int>> entry_states() const
    {
        std::map<const incidence_entry3*, std::pair<g_node*, int>> out;
        constraints.for_each([&](node_link* l) {
            auto* c = static_cast<constraint_node3*>(static_cast<node_link3*>(l));
            if (d_node* d = c->as_d_node())
                for (incidence_entry3* e : {d->first_end, d->second_end()})
                    out[e] = {e->current(), e->state};
        });
        return out;
    }

    // The node and constraint counts and every entry's node and state.
    struct snapshot {
        int nodes;
        int ties;
        std::map<const incidence_entry3*, std::pair<g_node*, int>> entries;
    };
    snapshot take_snapshot() const { return {count(geometries), count(constraints), entry_states()}; }
    void expect_as_before(const snapshot& before) const
    {
        EXPECT_EQ(count(geometries), before.nodes);
        EXPECT_EQ(count(constraints), before.ties);
        EXPECT_EQ(entry_states(), before.entries);
    }

    // Every node and constraint of a row gone, for the next row.
    void clear_graph()
    {
        constraints.delete_all();
        third.delete_all();
        queue.delete_all();
        geometries.delete_all();
    }

    node_list_holder3 queue{&counters};
    node_list_holder3 third{&counters};
    pointer_stack3 created, result;
};

// Two triangles of points sharing one point: the second hangs on it.
TEST_F(MergeCuts3, ABlockIsCutAtItsArticulationNodeOrUndone)
{
    struct row {
        const char* name;
        bool circle;
    };
    for (const row r : {row{"a point joint", false}, row{"a circle joint is never cut", true}}) {
        SCOPED_TRACE(r.name);
        g_node* a = point({0, 0, 0});
        g_node* b = point({2, 0, 0});
        g_node* j = r.circle ? add(ZEM3_CIRCLE, {1, 2, 0}) : point({1, 2, 0});
        g_node* c = point({0, 4, 0});
        g_node* d = point({2, 4, 0});
        rigid({a, b, j});
        rigid({j, c, d});
        const snapshot before = take_snapshot();
        node_mark3 mark;
        merge_pass3_a pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
        pass.run();
        EXPECT_EQ(pass.composites_made(), r.circle ? 0 : 1);
        EXPECT_EQ(created.count(), 0);
        if (result.count() == 1) {
            // Kept: the second triangle's two joins at the joint hang on its
            // proxy, the first triangle's stay; the composite places the proxy.
            void* top = nullptr;
            result.pop(&top);
            auto* k = dynamic_cast<composite_node3::with_node*>(static_cast<composite_node3*>(top));
            ASSERT_NE(k, nullptr);
            g_node* p = j->proxy(0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(k->node, p);
            EXPECT_EQ(p->stood_for(), j);
            EXPECT_EQ(k->kept, 1);
            EXPECT_EQ(k->extra_word, 3);
            EXPECT_EQ(count(third), 1);
            EXPECT_EQ(count(geometries), before.nodes + 1);
            EXPECT_EQ(count(constraints), before.ties);
            int on_proxy = 0, on_joint = 0;
            for (const auto& x : entry_states()) {
                on_proxy += x.second.first == p ? 1 : 0;
                on_joint += x.second.first == j ? 1 : 0;
            }
            EXPECT_EQ(on_proxy, 2);
            EXPECT_EQ(on_joint, 2);
        } else {
            // Undone: every node, constraint and entry as before.
            expect_as_before(before);
            EXPECT_EQ(count(third), 0);
        }
        EXPECT_EQ(pass.composites_made(), pass.composites_undone() + (count(third)));
        constraints.delete_all();
        third.delete_all();
        geometries.delete_all();
    }
}

// Two rigid groups sharing two points: one hangs on the pair.
TEST_F(MergeCuts3, APieceOnASeparationPair)
{
    g_node* a = point({0, 0, 0});
    g_node* b = point({3, 0, 0});
    g_node* c = point({1, 2, 0});
    g_node* d = point({1, 1, 2});
    g_node* e = point({1, -2, 0});
    g_node* f = point({2, -1, -2});
    for (auto* x : {c, d}) {
        tie(a, x, ZEM3_DISTANCE, 1.0);
        tie(b, x, ZEM3_DISTANCE, 1.0);
    }
    tie(c, d, ZEM3_DISTANCE, 1.0);
    for (auto* x : {e, f}) {
        tie(a, x, ZEM3_DISTANCE, 1.0);
        tie(b, x, ZEM3_DISTANCE, 1.0);
    }
    tie(e, f, ZEM3_DISTANCE, 1.0);
    const snapshot before = take_snapshot();
    node_mark3 mark;
    merge_pass3_a pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
    pass.run();
    EXPECT_EQ(pass.composites_made(), 1);
    ASSERT_EQ(result.count(), 1);
    void* top = nullptr;
    result.pop(&top);
    auto* k = dynamic_cast<composite_node3::with_three*>(static_cast<composite_node3*>(top));
    ASSERT_NE(k, nullptr);
    g_node* pa = a->proxy(0);
    g_node* pb = b->proxy(0);
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    // The two points' relation (a distance) is handed back between them and
    // between their proxies, the two linked; the proxy side is the joint.
    d_node* joint = k->first_joint;
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->is_grouped());
    EXPECT_EQ(joint->kind(), ZEM3_DISTANCE);
    EXPECT_TRUE((joint->first_current() == pa && joint->second_current() == pb) ||
                (joint->first_current() == pb && joint->second_current() == pa));
    d_node* back = joint->next_in_group();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, joint);
    EXPECT_TRUE((back->first_current() == a && back->second_current() == b) ||
                (back->first_current() == b && back->second_current() == a));
    EXPECT_EQ(k->second_joint, nullptr);
    EXPECT_EQ(k->first_proxy == pa || k->first_proxy == pb, true);
    EXPECT_EQ(k->first_present + k->second_present, 2);
    // Freedoms: two proxy points less the handed-back distance.
    EXPECT_EQ(k->extra_word, 5);
    EXPECT_EQ(count(geometries), before.nodes + 2);
    EXPECT_EQ(count(constraints), before.ties + 2);
    // One group's four joins to the pair moved to the proxies.
    int on_proxies = 0;
    for (const auto& x : entry_states())
        if ((x.second.first == pa || x.second.first == pb) && !x.first->constraint->is_grouped())
            ++on_proxies;
    EXPECT_EQ(on_proxies, 4);
}

// Two rigid groups of points sharing two directed geometries x and y; each
// group ties both points to both and the points to each other.
// What a piece hung on two directed geometries hands back, by pass and pair.
TEST_F(MergeCuts3, WhatAPieceOnTwoDirectedGeometriesHandsBack)
{
    struct row {
        const char* name;
        char pass;
        bool plane;        // y a plane (else a line)
        int classes[2];    // rigid class numbers of x and y
        bool kept;
        int primary;       // -1: no grouped pair
        int orientation;   // -1: none
    };
    const row rows[] = {
        {"two lines of two classes: nothing to place, undone", 'a', false, {1, 2}, false, -1, -1},
        {"two lines of one class: the parallel orientation is not handed back", 'd', false, {1, 1}, true,
         ZEM3_DISTANCE, -1},
        {"a line and a plane, position only: the angle is not handed back", 'b', true, {1, 2}, true, -1, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_node* x = line({0, 0, 0}, {1, 0, 0});
        g_node* y = r.plane ? plane({0, 0, 5}, {0.6, 0, 0.8}) : line({0, 3, 0}, {0.6, 0.8, 0});
        x->geometry.set_label(1, r.classes[0]);
        y->geometry.set_label(1, r.classes[1]);
        g_node* c = point({1, 1, 1});
        g_node* d = point({2, -1, 1});
        g_node* e = point({1, 2, -2});
        g_node* f = point({-2, 1, -1});
        for (auto group : {std::pair<g_node*, g_node*>{c, d}, std::pair<g_node*, g_node*>{e, f}}) {
            for (g_node* q : {group.first, group.second}) {
                tie(x, q, ZEM3_DISTANCE, 1.0);
                tie(y, q, ZEM3_DISTANCE, 1.0);
            }
            tie(group.first, group.second, ZEM3_DISTANCE, 1.0);
        }
        const snapshot before = take_snapshot();
        node_mark3 mark;
        std::unique_ptr<merge_pass3> pass;
        if (r.pass == 'b')
            pass = std::make_unique<merge_pass3_b>(&constraints, &geometries, &queue, &third, &created, &result,
                                                   mark.bit());
        else if (r.pass == 'd')
            pass = std::make_unique<merge_pass3_d>(&constraints, &geometries, &queue, &third, &created, &result,
                                                   mark.bit());
        else
            pass = std::make_unique<merge_pass3_a>(&constraints, &geometries, &queue, &third, &created, &result,
                                                   mark.bit());
        pass->run();
        EXPECT_GE(pass->composites_made(), 1);
        if (!r.kept) {
            EXPECT_EQ(result.count(), 0);
            EXPECT_EQ(pass->composites_undone(), pass->composites_made());
            expect_as_before(before);
            EXPECT_EQ(x->proxy(0), nullptr);
            EXPECT_EQ(y->proxy(0), nullptr);
            EXPECT_EQ(count(third), 0);
        } else {
            ASSERT_EQ(result.count(), 1);
            void* top = nullptr;
            result.pop(&top);
            auto* k = dynamic_cast<composite_node3::with_three*>(static_cast<composite_node3*>(top));
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->first_joint ? k->first_joint->kind() : -1, r.primary);
            EXPECT_EQ(k->second_joint ? k->second_joint->kind() : -1, r.orientation);
            int grouped = 0;
            constraints.for_each([&](node_link* l) {
                auto* cn = static_cast<constraint_node3*>(static_cast<node_link3*>(l));
                if (d_node* dn = cn->as_d_node())
                    grouped += dn->is_grouped() ? 1 : 0;
            });
            EXPECT_EQ(grouped, (r.primary >= 0 ? 2 : 0) + (r.orientation >= 0 ? 2 : 0));
            EXPECT_NE(x->proxy(0), nullptr);
            EXPECT_NE(y->proxy(0), nullptr);
        }
        constraints.delete_all();
        third.delete_all();
        geometries.delete_all();
        while (result.pop(nullptr)) {
        }
    }
}

// The label pass over points hanging on a body (a line of label 1 and a
// plane of its class): the two pieces between one point and the body are cut
// off (a distance to the body handed back, the relation to the body's plane
// as third joint); neither leaves anything to place, so both are undone and
// the graph is as it was.
TEST_F(MergeCuts3, TheLabelPassCutsThePiecesOnTheBodyAndUndoesThem)
{
    const label_body body = make_label_body(*this, true);
    const snapshot before = take_snapshot();
    node_mark3 mark;
    merge_pass3_e pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
    pass.run();
    EXPECT_EQ(pass.composites_made(), 2);
    EXPECT_EQ(pass.composites_undone(), 2);
    EXPECT_EQ(result.count(), 0);
    expect_as_before(before);
    for (g_node* g : {body.s, body.a, body.b, body.c, body.line, body.plane})
        EXPECT_EQ(g->proxy(0), nullptr);
}

// The class pass over points hanging on a body of two lines of one rigid
// class: what hangs between one point and the body is cut off (proxies tied
// to their directions) and, leaving nothing to place, undone with the graph
// as it was.
TEST_F(MergeCuts3, TheClassPassCutsThePiecesOnTheBodyAndUndoesThem)
{
    g_node* l1 = line({0, 0, 0}, {1, 0, 0});
    g_node* l2 = line({0, 0, 4}, {1, 0, 0});
    l1->geometry.set_label(1, 1);
    l2->geometry.set_label(1, 1);
    g_node* s = point({0, 2, 0});
    g_node* a = point({1, 2, 0});
    g_node* b = point({2, 2, 1});
    g_node* c = point({2, 1, 2});
    tie(s, l1, ZEM3_DISTANCE, 2.0);
    tie(s, a, ZEM3_DISTANCE, 1.0);
    tie(a, b, ZEM3_DISTANCE, 1.0);
    tie(b, c, ZEM3_DISTANCE, 1.0);
    tie(c, l1, ZEM3_DISTANCE, 1.0);
    tie(b, l2, ZEM3_DISTANCE, 1.0);
    const snapshot before = take_snapshot();
    node_mark3 mark;
    merge_pass3_c pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
    EXPECT_EQ(pass.is_reference_node(l1), 0);  // no class taken yet
    pass.run();
    EXPECT_GE(pass.decompositions(), 1);
    EXPECT_EQ(pass.composites_made(), 2);
    EXPECT_EQ(pass.composites_undone(), 2);
    EXPECT_EQ(result.count(), 0);
    expect_as_before(before);
    for (g_node* g : {s, a, b, c, l1, l2})
        EXPECT_EQ(g->proxy(0), nullptr);
}

// A point a and a plane b already joined by a coincidence X (suspended) hold
// two pieces: a line m through a lying in b, and a point n at distances from
// both. The piece of m is cut at (a, b): the coincidence handed back between
// the proxies is suspended (m's two incidences already put a proxy on b's)
// and X is attached again.
TEST_F(MergeCuts3, ARelationThePieceAlreadyHoldsIsSuspendedAndThePairsConstraintAttached)
{
    g_node* a = point({0, 0, 0});
    g_node* b = plane({0, 0, 0}, {0, 0, 1});
    g_node* m = line({0, 0, 0}, {1, 0, 0});
    g_node* n = point({1, 2, 3});
    d_node* x = tie(a, b, ZEM3_COINCIDENT);
    tie(a, m, ZEM3_COINCIDENT);
    tie(m, b, ZEM3_COINCIDENT);
    tie(a, n, ZEM3_DISTANCE, 1.0);
    tie(n, b, ZEM3_DISTANCE, 3.0);
    x->suspend_ends();
    ASSERT_EQ(x->first_end->state, entry_suspended);
    node_mark3 mark;
    merge_pass3_a pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
    pass.run();
    ASSERT_GE(result.count(), 1);
    bool found = false;
    void* top = nullptr;
    while (result.pop(&top)) {
        auto* k = dynamic_cast<composite_node3::with_three*>(static_cast<composite_node3*>(top));
        if (!k || !k->first_joint || k->held != x || !k->first_present)
            continue;
        // The composite of m's piece: m's incidence hangs on its proxy of a.
        bool of_m = false;
        k->first_proxy->incidence().for_each([&](node_link* l) {
            of_m = of_m || d_node::far_end(static_cast<incidence_entry3*>(l)) == m;
        });
        if (!of_m)
            continue;
        found = true;
        EXPECT_EQ(k->first_joint->kind(), ZEM3_COINCIDENT);
        EXPECT_EQ(k->first_joint->ends_suspended(), 1);
        d_node* back = k->first_joint->next_in_group();
        EXPECT_EQ(back->ends_suspended(), 0);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(x->first_end->state, entry_attached);
    EXPECT_EQ(x->second_end()->state, entry_attached);
}

// A rigid triangle of points a, b, c tied by a distance to a fixed point f
// that lies in the placed list, outside the work list. The piece is
// decomposed from f, with its ground: the tie hangs on f as a block of its
// own, cut at f (its end on f moves to f's proxy, the one on c stays), and
// the triangle hangs on c (its two ties at c move to c's proxy). Started from
// the triangle, the tie and f were cut off at c as a piece on c's proxy. No
// node of the placed list keeps a mark of the run (a later walk under the
// same bit stopped at it).
TEST_F(MergeCuts3, APieceTiedToPlacedFixedGeometryIsDecomposedFromIt)
{
    struct row {
        const char* name;
        int kind;
    };
    for (const row r : {row{"the full pass", 0}, row{"the position-only pass", 1}}) {
        SCOPED_TRACE(r.name);
        g_node* a = point({0, 0, 0});
        g_node* b = point({2, 0, 0});
        g_node* c = point({1, 2, 0});
        g_node* f = point({1, 4, 0});
        rigid({a, b, c});
        d_node* cf = tie(c, f, ZEM3_DISTANCE, 2.0);
        f->toggle_fixed();
        f->move(&third, nullptr);
        node_mark3 mark;
        std::unique_ptr<merge_pass3> pass;
        if (r.kind == 0)
            pass = std::make_unique<merge_pass3_a>(&constraints, &geometries, &queue, &third, &created, &result,
                                                   mark.bit());
        else
            pass = std::make_unique<merge_pass3_b>(&constraints, &geometries, &queue, &third, &created, &result,
                                                   mark.bit());
        pass->run();
        EXPECT_EQ(pass->composites_made(), 2);
        EXPECT_EQ(result.count(), 2);
        std::vector<g_node*> stood;
        void* top = nullptr;
        while (result.pop(&top)) {
            auto* k = dynamic_cast<composite_node3::with_node*>(static_cast<composite_node3*>(top));
            ASSERT_NE(k, nullptr);
            stood.push_back(k->node->stood_for());
        }
        EXPECT_EQ(std::count(stood.begin(), stood.end(), f), 1);
        EXPECT_EQ(std::count(stood.begin(), stood.end(), c), 1);
        ASSERT_NE(f->proxy(0), nullptr);
        ASSERT_NE(c->proxy(0), nullptr);
        EXPECT_EQ(cf->first_current(), c);
        EXPECT_EQ(cf->second_current(), f->proxy(0));
        int on_c_proxy = 0;
        for (const auto& x : entry_states())
            on_c_proxy += x.second.first == c->proxy(0) ? 1 : 0;
        EXPECT_EQ(on_c_proxy, 2);
        third.for_each([&](node_link* l) { EXPECT_EQ(l->marks, 0u); });
        clear_graph();
    }
}

// The label pass's body: a line L of label 1 and rigid class 1, a plane Q of
// its class and a cylinder C of label 1 (coaxial with L, joined to it by no
// identity). S is tied to L and to A, A to B, B to C by a concentric (B on the
// body's axis) and to a point D, D to L and to Q. D's piece and the
// concentric hang between B and the body; the concentric is the pair's own
// constraint and joins them along the axis, so no distance is handed back
// (the composite has no first joint): only B's relation to Q, and the
// composite is kept. Only with L fixed: a free L leaves C to stand for the
// label, and B, on C's axis, joins the body, so nothing is cut.
TEST_F(MergeCuts3, TheLabelPassKeepsAPieceOnAPointOnTheBodysAxis)
{
    struct row {
        const char* name;
        bool fixed;
    };
    for (const row r : {row{"a fixed line", true}, row{"a free line", false}}) {
        SCOPED_TRACE(r.name);
        g_node* l = line({0, 0, 0}, {1, 0, 0});
        g_node* q = plane({0, 0, 3}, {0, 0, 1});
        g_node* c = add(ZEM3_CYLINDER, {5, 0, 0}, {1, 0, 0}, 1.0);
        for (g_node* g : {l, c})
            g->geometry.set_label(0, 1);
        for (g_node* g : {l, q, c})
            g->geometry.set_label(1, 1);
        if (r.fixed)
            l->toggle_fixed();
        g_node* s = point({0, 2, 0});
        g_node* a = point({1, 2, 0});
        g_node* b = point({5, 1, 0});
        g_node* d = point({2, 1, 2});
        tie(s, l, ZEM3_DISTANCE, 2.0);
        tie(s, a, ZEM3_DISTANCE, 1.0);
        tie(a, b, ZEM3_DISTANCE, 1.0);
        d_node* on_axis = tie(b, c, ZEM3_CONCENTRIC);
        tie(b, d, ZEM3_DISTANCE, 1.0);
        tie(d, l, ZEM3_DISTANCE, 1.0);
        tie(d, q, ZEM3_DISTANCE, 1.0);
        const snapshot before = take_snapshot();
        node_mark3 mark;
        merge_pass3_e pass(&constraints, &geometries, &queue, &third, &created, &result, mark.bit());
        pass.run();
        EXPECT_EQ(pass.composites_undone(), 0);
        if (!r.fixed) {
            EXPECT_EQ(pass.composites_made(), 0);
            expect_as_before(before);
        } else {
            EXPECT_EQ(pass.composites_made(), 2);
            ASSERT_EQ(result.count(), 2);
            void* top = nullptr;
            while (result.pop(&top)) {
                auto* k = dynamic_cast<composite_node3::with_three*>(static_cast<composite_node3*>(top));
                ASSERT_NE(k, nullptr);
                EXPECT_EQ(k->kept, 1);
                EXPECT_EQ(k->needs_placement(), 1);
                EXPECT_EQ(k->kind_word, 4);
                EXPECT_EQ(k->reference, l);
                EXPECT_EQ(k->count_word, 0);
                EXPECT_EQ(k->extra_word, 2);
                EXPECT_EQ(k->first_joint, nullptr);
                EXPECT_EQ(k->second_joint, nullptr);
                EXPECT_EQ(k->held, on_axis);
                EXPECT_EQ(k->first_present, 0);
                ASSERT_EQ(k->second_present, 1);
                EXPECT_EQ(k->second_proxy->stood_for(), b);
                // B's relation to the plane, between the proxy and Q, linked
                // to its twin on the other side of the cut.
                d_node* j = k->third_joint;
                ASSERT_NE(j, nullptr);
                EXPECT_TRUE(j->is_grouped());
                EXPECT_EQ(j->first_current(), k->second_proxy);
                EXPECT_EQ(j->second_current(), q);
                d_node* twin = j->next_in_group();
                ASSERT_NE(twin, j);
                EXPECT_EQ(twin->kind(), j->kind());
                EXPECT_EQ(twin->second_current(), q);
                EXPECT_NE(twin->first_current(), k->second_proxy);
            }
        }
        clear_graph();
    }
}

// The cluster merge over the triangle tied to the fixed point f: with only f
// in the work list (the triangle placed) every node of it is determined, so
// it answers 0 and builds no pass (the pieces f reaches stay uncut, no proxy
// is numbered); with the triangle in the work list and f placed it keeps the
// two cuts, answers their freedoms and puts the pieces' nodes on the queue.
TEST_F(MergeCuts3, TheClusterMergeRunsOnlyOverAWorkListWithSomethingOpen)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "the triangle to place" : "only f to place");
        g_node* a = point({0, 0, 0});
        g_node* b = point({2, 0, 0});
        g_node* c = point({1, 2, 0});
        g_node* f = point({1, 4, 0});
        rigid({a, b, c});
        tie(c, f, ZEM3_DISTANCE, 2.0);
        f->toggle_fixed();
        for (g_node* g : {a, b, c, f})
            if ((g == f) == open)
                g->move(&third, nullptr);
        const snapshot before = take_snapshot();
        const std::int32_t numbered = replica_g_node3::counter;
        const int removed = merge_clusters3(&constraints, &geometries, &queue, &third);
        if (!open) {
            EXPECT_EQ(removed, 0);
            EXPECT_EQ(replica_g_node3::counter, numbered);
            expect_as_before(before);
            EXPECT_EQ(count(queue), 0);
        } else {
            EXPECT_EQ(removed, 6);
            EXPECT_GT(replica_g_node3::counter, numbered);
            EXPECT_NE(c->proxy(0), nullptr);
            EXPECT_NE(f->proxy(0), nullptr);
            EXPECT_GT(count(queue), 0);
        }
        clear_graph();
    }
}

}  // namespace

// The inferences the analysis propagates through the graph: cycles of
// perpendiculars, and the class joins that gather perpendiculars on one node.

#include "propagation_fixture.h"

#include "analysis/evaluation_pass3.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

namespace {

class Propagation3 : public propagation_test {};

using edges = std::initializer_list<std::pair<g_node*, g_node*>>;

// Four lines A, r, C, q in a cycle of perpendiculars A-r, r-C, C-q, q-A.
struct quad_case {
    const char* name;
    vector3 a, r, c, q;  // directions
    std::function<void(row_graph&, g_node* a, g_node* r, g_node* c, g_node* q)> extra;
    int code;
    bool centres_joined;
    bool neighbours_joined;
};

TEST_F(Propagation3, PerpendicularCyclesMakeOneOppositePairParallel)
{
    const vector3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const quad_case cases[] = {
        {"an angle between the neighbours joins the centres", x, y, x, z,
         [](row_graph& t, g_node*, g_node* r, g_node*, g_node* q) { t.tie(r, q, ZEM3_ANGLE, 1.0); }, 2, true,
         false},
        {"an angle between the centres joins the neighbours", x, y, x, z,
         [](row_graph& t, g_node* a, g_node*, g_node* c, g_node*) { t.tie(a, c, ZEM3_ANGLE, 1.0); }, 2, false,
         true},
        {"both pairs known apart: nothing", x, y, x, z,
         [](row_graph& t, g_node* a, g_node* r, g_node* c, g_node* q) {
             t.tie(a, c, ZEM3_ANGLE, 1.0);
             t.tie(r, q, ZEM3_PERPENDICULAR);
         },
         0, false, false},
        {"determined centres that are not parallel join the neighbours", x, y, z, y,
         [](row_graph& t, g_node* a, g_node*, g_node* c, g_node*) {
             t.determined(a);
             t.determined(c);
         },
         2, false, true},
        {"nothing known: the centres are parallel now", x, y, x, z, nullptr, 2, true, false},
        {"nothing known: the neighbours are parallel now", x, y, z, y, nullptr, 2, false, true},
        {"two corners of one class make no quad", x, y, x, z,
         [](row_graph&, g_node* a, g_node*, g_node* c, g_node*) { g_node::join_rigid_classes(a, c, 0); }, 0,
         true, false},
    };
    for (const quad_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, k.a);
        g_node* r = t.directed(ZEM3_LINE, {1, 0, 0}, k.r);
        g_node* c = t.directed(ZEM3_LINE, {2, 0, 0}, k.c);
        g_node* q = t.directed(ZEM3_LINE, {3, 0, 0}, k.q);
        for (auto [u, v] : edges{{a, r}, {r, c}, {c, q}, {q, a}})
            t.tie(u, v, ZEM3_PERPENDICULAR);
        if (k.extra)
            k.extra(t, a, r, c, q);
        EXPECT_EQ(join_perpendicular_quads(t.context), k.code);
        EXPECT_EQ(a->same_rigid_class(*c) != 0, k.centres_joined);
        EXPECT_EQ(r->same_rigid_class(*q) != 0, k.neighbours_joined);
        EXPECT_FALSE(a->same_rigid_class(*r));
        if (k.code == 2 && k.centres_joined) {
            // The internal parallel ties the pair, and the four perpendiculars
            // of the joined directions gather on A.
            d_node* p = a->find_join_to(c, 1, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->kind(), ZEM3_PARALLEL);
            EXPECT_EQ(perpendiculars_on(a), 4);
            EXPECT_EQ(perpendiculars_on(c), 0);
        }
        // A second run finds no quad left to join.
        EXPECT_EQ(join_perpendicular_quads(t.context), 0);
    }
}

TEST_F(Propagation3, QuadWalkerFindsEachCycleOnce)
{
    // Two cycles sharing the edge A-r: A-r-C-q and A-r-D-q.
    g_node* a = directed(ZEM3_PLANE, {0, 0, 0}, {1, 0, 0});
    g_node* r = directed(ZEM3_LINE, {0, 0, 0}, {0, 1, 0});
    g_node* c = directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
    g_node* d = directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
    g_node* q = directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
    g_node* point = add(ZEM3_POINT, {0, 0, 0});
    for (auto [u, v] : edges{{a, r}, {r, c}, {c, q}, {q, a}, {r, d}, {d, q}})
        tie(u, v, ZEM3_PERPENDICULAR);
    tie(point, a, ZEM3_COINCIDENT);
    perpendicular_quad_walker w;
    ASSERT_EQ(w.run(geometries), 3);  // A-r-C-q, A-r-D-q, r-C-q-D
    for (int i = 0; i < w.count(); ++i) {
        SCOPED_TRACE(i);
        // Corner entries run around the cycle; the first corner has the
        // lowest class number.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(d_node::far_end(w.entry(i, k)), w.corner(i, (k + 1) % 4));
        EXPECT_LT(w.corner(i, 0)->geometry.class_number(), w.corner(i, 1)->geometry.class_number());
        EXPECT_LT(w.corner(i, 0)->geometry.class_number(), w.corner(i, 3)->geometry.class_number());
    }
}

// Geometry that lies on two carriers of one direction merges the carriers;
// two lines through the same two points merge when the points are held apart,
// and force the points together when the lines are held apart.
struct carrier_case {
    const char* name;
    std::function<std::pair<g_node*, g_node*>(row_graph&)> build;
    bool merged;
};

TEST_F(Propagation3, SharedCarriersAndIncidenceQuadsMerge)
{
    auto labelled = [](g_node* g, int l) {
        g->geometry.set_label(0, l);
        return g;
    };
    const carrier_case cases[] = {
        {"a point on two parallel lines",
         [&](row_graph& t) {
             rigid_class3* c = t.registry.make_class();
             g_node* l1 = labelled(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c), 1);
             g_node* l2 = labelled(t.directed(ZEM3_LINE, {0, 1, 0}, {1, 0, 0}, c), 2);
             g_node* p = labelled(t.point({0, 0, 0}), 3);
             t.tie(p, l1, ZEM3_COINCIDENT);
             t.tie(p, l2, ZEM3_COINCIDENT);
             return std::pair{l1, l2};
         },
         true},
        {"a point on two lines that are not parallel",
         [&](row_graph& t) {
             g_node* l1 = labelled(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}), 1);
             g_node* l2 = labelled(t.directed(ZEM3_LINE, {0, 0, 0}, {0, 1, 0}), 2);
             g_node* p = labelled(t.point({0, 0, 0}), 3);
             t.tie(p, l1, ZEM3_COINCIDENT);
             t.tie(p, l2, ZEM3_COINCIDENT);
             return std::pair{l1, l2};
         },
         false},
        {"two lines through two points held apart by a distance",
         [&](row_graph& t) {
             g_node* l1 = labelled(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}), 1);
             g_node* l2 = labelled(t.directed(ZEM3_LINE, {0, 0.1, 0}, {1, 0, 0}), 2);
             g_node* p1 = labelled(t.point({0, 0, 0}), 3);
             g_node* p2 = labelled(t.point({4, 0, 0}), 4);
             for (g_node* l : {l1, l2})
                 for (g_node* p : {p1, p2})
                     t.tie(p, l, ZEM3_COINCIDENT);
             t.tie(p1, p2, ZEM3_DISTANCE, 4.0);
             return std::pair{l1, l2};
         },
         true},
        {"two lines through two points held apart by a perpendicular: the points",
         [&](row_graph& t) {
             g_node* l1 = labelled(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}), 1);
             g_node* l2 = labelled(t.directed(ZEM3_LINE, {0, 0, 0}, {0, 1, 0}), 2);
             g_node* p1 = labelled(t.point({0, 0, 0}), 3);
             g_node* p2 = labelled(t.point({0.1, 0, 0}), 4);
             for (g_node* l : {l1, l2})
                 for (g_node* p : {p1, p2})
                     t.tie(p, l, ZEM3_COINCIDENT);
             t.tie(l1, l2, ZEM3_PERPENDICULAR);
             return std::pair{p1, p2};
         },
         true},
    };
    for (const carrier_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        auto [a, b] = k.build(t);
        propagate_until_stable(t.context);
        EXPECT_EQ(a->same_label(*b) == 1, k.merged);
    }
}

}  // namespace

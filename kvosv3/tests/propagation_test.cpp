// The inferences the analysis propagates through the graph: cycles of
// perpendiculars, and the class joins that gather perpendiculars on one node.

#include "propagation_fixture.h"

#include "analysis/evaluation_pass3.h"
#include "model/dimension_cache3.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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


// Two rigid sets holding the same two parallel lines (one connection label
// per line across the sets), each with a plane perpendicular to the lines.
// Set A: lines along z through (0,0,0) and (2,0,0), plane normal (1,1,0).
// Set B stands elsewhere, turned by a quarter about z unless a row says
// otherwise.
struct set_pair_case {
    const char* name;
    vector3 line_direction_b;  // both lines of B
    vector3 second_line_b;     // where B's second line passes
    vector3 second_line_a;
    vector3 normal_b;
    int alignment_first, alignment_second;  // of the identity joins
    int tuples;
    int joined;  // 0 not joined, else the alignment of the parallel made
};

TEST_F(Propagation3, SetsHoldingTheSameTwoLinesAlignTheirDirections)
{
    const double h = std::sqrt(0.5);
    const vector3 z{0, 0, 1}, down{0, 0, -1};
    const vector3 a2{2, 0, 0}, b2{10, 2, 0};
    const int al = ZEM3_ALIGNMENT_ALIGN, anti = ZEM3_ALIGNMENT_ANTI_ALIGN, none = ZEM3_ALIGNMENT_NOT_SPECIFIED;
    const set_pair_case cases[] = {
        {"the same orientation: aligned", z, b2, a2, {-h, h, 0}, al, al, 1, al},
        {"the plane's normal reversed: anti-aligned", z, b2, a2, {h, -h, 0}, al, al, 1, anti},
        {"the mirror image: nothing", z, b2, a2, {h, h, 0}, al, al, 1, 0},
        {"lines closer than the linear resolution: nothing", z, {10, 0, 0}, {0, 0, 0}, {-h, h, 0}, al, al, 1, 0},
        {"identity joins without an alignment: nothing", z, b2, a2, {-h, h, 0}, none, none, 1, 0},
        {"B turned over, its lines anti-aligned: aligned", down, b2, a2, {-h, h, 0}, anti, anti, 1, al},
        {"B turned over, the first pair taken aligned: nothing", down, b2, a2, {-h, h, 0}, al, anti, 1, 0},
    };
    for (const set_pair_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        set_g_node3* sa = t.set();
        set_g_node3* sb = t.set();
        g_node* l1 = t.member(sa, ZEM3_LINE, {0, 0, 0}, z);
        g_node* l2 = t.member(sa, ZEM3_LINE, k.second_line_a, z);
        g_node* q1 = t.member(sa, ZEM3_PLANE, {0, 0, 0}, {h, h, 0});
        g_node* l1b = t.member(sb, ZEM3_LINE, {10, 0, 0}, k.line_direction_b);
        g_node* l2b = t.member(sb, ZEM3_LINE, k.second_line_b, k.line_direction_b);
        g_node* q2 = t.member(sb, ZEM3_PLANE, {10, 0, 0}, k.normal_b);
        t.aligned(l1, l1b, ZEM3_COINCIDENT, k.alignment_first);
        t.aligned(l2, l2b, ZEM3_COINCIDENT, k.alignment_second);
        t.tie(q1, t.point({5, 5, 5}), ZEM3_DISTANCE, 1.0);
        t.tie(q2, t.point({6, 6, 6}), ZEM3_DISTANCE, 1.0);
        for (set_g_node3* s : {sa, sb}) {
            s->repartition();
            s->build_groups_and_classes();
        }
        const std::pair<g_node*, int> labels[] = {{l1, 1}, {l1b, 1}, {l2, 2}, {l2b, 2}, {q1, 3}, {q2, 4}};
        for (auto [g, l] : labels)
            g->geometry.set_label(0, l);
        parallel_line_pair_walker walker;
        ASSERT_EQ(walker.run(t.geometries), k.tuples);
        if (k.tuples == 1) {
            const std::array<g_node*, 6> expected{l1, q1, l2, l1b, q2, l2b};
            EXPECT_EQ(walker.tuple(0), expected);
        }
        align_classes_across_sets(t.context);
        EXPECT_EQ(q1->same_rigid_class(*q2) != 0, k.joined != 0);
        EXPECT_FALSE(q1->same_rigid_class(*l1));
        if (k.joined) {
            d_node* p = q1->find_join_to(q2, 1, 0);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->kind(), ZEM3_PARALLEL);
            ASSERT_NE(p->dimension(), nullptr);
            EXPECT_EQ(p->dimension()->alignment(), k.joined);
        }
        for (set_g_node3* s : {sa, sb})
            s->release_members();
    }
}

// Paths of identity joins and parallels: every anti-aligned join on the path
// turns the answer over; a join without an alignment ends the path.
TEST_F(Propagation3, AlignmentPaths)
{
    g_node* a = directed(ZEM3_LINE, {0, 0, 0}, {0, 0, 1});
    g_node* b = directed(ZEM3_LINE, {1, 0, 0}, {0, 0, -1});
    g_node* c = directed(ZEM3_LINE, {2, 0, 0}, {0, 0, -1});
    g_node* d = directed(ZEM3_LINE, {3, 0, 0}, {0, 0, 1});
    g_node* e = directed(ZEM3_LINE, {4, 0, 0}, {0, 0, 1});
    aligned(a, b, ZEM3_PARALLEL, ZEM3_ALIGNMENT_ANTI_ALIGN);
    aligned(b, c, ZEM3_COINCIDENT, ZEM3_ALIGNMENT_ALIGN);
    aligned(c, d, ZEM3_PARALLEL, ZEM3_ALIGNMENT_ANTI_ALIGN);
    aligned(d, e, ZEM3_PARALLEL, ZEM3_ALIGNMENT_NOT_SPECIFIED);
    tie(a, e, ZEM3_PERPENDICULAR);
    EXPECT_EQ(alignment_path(a, b), ZEM3_ALIGNMENT_ANTI_ALIGN);
    EXPECT_EQ(alignment_path(a, c), ZEM3_ALIGNMENT_ANTI_ALIGN);
    EXPECT_EQ(alignment_path(a, d), ZEM3_ALIGNMENT_ALIGN);
    EXPECT_EQ(alignment_path(d, a), ZEM3_ALIGNMENT_ALIGN);
    EXPECT_EQ(alignment_path(a, e), 0);
    EXPECT_EQ(alignment_path(a, a), 0);
}


// Quads of two lines and two neighbours (points or planes) where neither
// pair is known apart: the pair the closed form places better is merged, and
// nothing when no corner can be placed (every measure below -0.5: the line
// placer takes no plane first, the plane placer no two lines).
struct measure_case {
    const char* name;
    int neighbour_kind;
    vector3 r_point, r_normal, q_point, q_normal;        // the neighbours
    vector3 a_point, a_direction, c_point, c_direction;  // the lines
    int code;
    bool centres_merged, neighbours_merged;
};

TEST_F(Propagation3, IncidenceQuadsWithNothingKnownMergeByMeasure)
{
    const vector3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    const measure_case cases[] = {
        {"two lines through two points apart: the lines merge", ZEM3_POINT, o, z, {0, 4, 0}, z, o, y, {0, 5, 0}, y, 2,
         true, false},
        {"two crossing lines through two points at one place: the points merge", ZEM3_POINT, o, z, o, z, o, x, o, y,
         1, false, true},
        {"two lines in two planes: every measure below -0.5, nothing", ZEM3_PLANE, o, z, o, x, o, y, {0, 5, 0}, y, 0,
         false, false},
        {"two skew lines in two parallel planes: nothing", ZEM3_PLANE, o, z, {0, 0, 1}, z, o, x, {0, 0, 1}, y, 0,
         false, false},
    };
    int label = 0;
    for (const measure_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        g_node* r = k.neighbour_kind == ZEM3_POINT ? t.point(k.r_point) : t.directed(ZEM3_PLANE, k.r_point, k.r_normal);
        g_node* q = k.neighbour_kind == ZEM3_POINT ? t.point(k.q_point) : t.directed(ZEM3_PLANE, k.q_point, k.q_normal);
        g_node* a = t.directed(ZEM3_LINE, k.a_point, k.a_direction);
        g_node* c = t.directed(ZEM3_LINE, k.c_point, k.c_direction);
        for (g_node* g : {r, q, a, c})
            g->geometry.set_label(0, ++label);
        for (auto [u, v] : edges{{a, r}, {r, c}, {c, q}, {q, a}})
            t.tie(u, v, ZEM3_COINCIDENT);
        incidence_quad_walker walker;
        ASSERT_EQ(walker.run(t.geometries), 1);
        EXPECT_EQ(merge_incidence_quads(t.context), k.code);
        EXPECT_EQ(a->same_label(*c) == 1, k.centres_merged);
        EXPECT_EQ(r->same_label(*q) == 1, k.neighbours_merged);
    }
}

}  // namespace

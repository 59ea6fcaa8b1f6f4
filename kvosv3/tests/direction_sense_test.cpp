// Direction senses: which sense each directed geometry takes against the
// others of its component, and contradictions between certain relations.

#include "propagation_fixture.h"

#include "analysis/direction_sense3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class DirectionSense3 : public propagation_test {};

set_g_node3* new_set(row_graph& t)
{
    t.records.emplace_back(ZEM3_SET);
    return new set_g_node3(&t.records.back(), &t.geometries, 0);
}

struct sense_case {
    const char* name;
    // Builds the graph; answers the two geometries compared.
    std::function<std::pair<g_node*, g_node*>(row_graph&)> build;
    int relative;  // +1 same sense, -1 opposite
    int contradictions;
};

constexpr double tiny = 1e-13;  // within the angular resolution of 0

TEST_F(DirectionSense3, SensesFromClassesSetsAndConstraints)
{
    const sense_case cases[] = {
        {"an unspecified parallel between lines pointing the same way",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {1, 0.001, 0});
             t.tie(a, b, ZEM3_PARALLEL);
             return std::pair{a, b};
         },
         1, 0},
        {"an unspecified parallel with a dot product within the resolution of 0",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {tiny, 1, 0});
             t.tie(a, b, ZEM3_PARALLEL);
             return std::pair{a, b};
         },
         -1, 0},
        {"two determined lines of one class pointing against each other",
         [](row_graph& t) {
             rigid_class3* c = t.registry.make_class();
             g_node* a = t.determined(t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c));
             g_node* b = t.determined(t.directed(ZEM3_LINE, {0, 1, 0}, {-1, 0, 0}, c));
             return std::pair{a, b};
         },
         -1, 0},
        {"planes at a distance with equal half spaces",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
             g_node* b = t.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, 1});
             d_node* d = t.tie(a, b, ZEM3_DISTANCE, 2.0);
             t.dimensions.back().half_space[&t.records[0]] = ZEM3_HALF_SPACE_POSITIVE;
             t.dimensions.back().half_space[&t.records[1]] = ZEM3_HALF_SPACE_POSITIVE;
             (void)d;
             return std::pair{a, b};
         },
         -1, 0},
        {"planes at a distance with different half spaces",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
             g_node* b = t.directed(ZEM3_PLANE, {0, 0, 2}, {0, 0, -1});
             t.tie(a, b, ZEM3_DISTANCE, 2.0);
             t.dimensions.back().half_space[&t.records[0]] = ZEM3_HALF_SPACE_POSITIVE;
             t.dimensions.back().half_space[&t.records[1]] = ZEM3_HALF_SPACE_NEGATIVE;
             return std::pair{a, b};
         },
         1, 0},
        {"an aligned parallel between set members pointing against each other",
         [](row_graph& t) {
             t.records.emplace_back(ZEM3_SET);
             auto* s = new set_g_node3(&t.records.back(), &t.geometries, 0);
             rigid_class3* c = t.registry.make_class();
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, c);
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {-1, 0, 0}, c);
             s->join_set(a);
             s->join_set(b);
             t.dimensions.emplace_back(ZEM3_PARALLEL, 0.0, ZEM3_ALIGNMENT_ALIGN);
             new d_node(nullptr, a, b, &t.constraints, &t.dimensions.back());
             return std::pair{a, b};
         },
         -1, 1},
    };
    for (const sense_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        auto [a, b] = k.build(t);
        EXPECT_EQ(resolve_direction_sense(t.geometries, t.registry, &t.constraints, nullptr), k.contradictions);
        const int la = a->geometry.label(4), lb = b->geometry.label(4);
        EXPECT_TRUE(la == 1 || la == -1);
        EXPECT_TRUE(lb == 1 || lb == -1);
        EXPECT_EQ(la * lb, k.relative);
        EXPECT_EQ(a->same_direction_class(*b), k.relative == 1 ? 1 : 0);
        EXPECT_EQ(a->status() == 1, k.contradictions > 0);
        EXPECT_EQ(b->status() == 1, k.contradictions > 0);
    }
}

// Sets S1 .. S3 with members of classes p, q, r. An aligned parallel between
// the p members of S1 and S2 relates them; the equal angle between p and r in
// both sets then fixes the relative sense of their r members.
struct equation_case {
    const char* name;
    bool third_set;   // S3 holds p and q: S1's cell carries a (p, q) equation S2's lacks
    bool paired;      // the pair table marks p and r paired: no equations between them
    bool one_set_only;  // r only in S1: fewer than two pairs
    int relative;     // sense of R1 against R2 (0: not related)
};

TEST_F(DirectionSense3, AngleEquationsRelateSensesAcrossSets)
{
    const equation_case cases[] = {
        {"two sets", false, false, false, -1},
        {"an unmatched equation ahead of the match", true, false, false, -1},
        {"paired classes make no equations", false, true, false, 0},
        {"fewer than two pairs make no equations", false, false, true, 0},
    };
    for (const equation_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        auto set = [&] {
            t.records.emplace_back(ZEM3_SET);
            return new set_g_node3(&t.records.back(), &t.geometries, 0);
        };
        rigid_class3* p = t.registry.make_class();
        rigid_class3* q = t.registry.make_class();
        rigid_class3* r = t.registry.make_class();
        pair_table table(3);
        if (k.paired)
            table.mark_paired(1, 3);
        current_context3().pairs = &table;
        const vector3 u{std::cos(0.5), std::sin(0.5), 0};
        set_g_node3* s1 = set();
        set_g_node3* s2 = set();
        g_node* a1 = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, p);
        g_node* q1 = t.directed(ZEM3_LINE, {0, 0, 1}, {0, 0, 1}, q);
        g_node* r1 = t.directed(ZEM3_LINE, {0, 0, 2}, u, r);
        g_node* a2 = t.directed(ZEM3_LINE, {1, 0, 0}, {1, 0, 0}, p);
        g_node* r2 = t.directed(ZEM3_LINE, {1, 0, 2}, {-u.x, -u.y, -u.z}, r);
        for (g_node* g : {a1, q1, r1})
            s1->join_set(g);
        s2->join_set(a2);
        if (!k.one_set_only)
            s2->join_set(r2);
        if (k.third_set) {
            set_g_node3* s3 = set();
            s3->join_set(t.directed(ZEM3_LINE, {2, 0, 0}, {1, 0, 0}, p));
            s3->join_set(t.directed(ZEM3_LINE, {2, 0, 1}, {0, 0, 1}, q));
        }
        t.dimensions.emplace_back(ZEM3_PARALLEL, 0.0, ZEM3_ALIGNMENT_ALIGN);
        new d_node(nullptr, a1, a2, &t.constraints, &t.dimensions.back());
        EXPECT_EQ(resolve_direction_sense(t.geometries, t.registry, &t.constraints, nullptr), 0);
        EXPECT_EQ(a1->geometry.label(4), a2->geometry.label(4));
        if (k.relative != 0)
            EXPECT_EQ(r1->geometry.label(4) * r2->geometry.label(4), k.relative);
        else
            // Unrelated: each is the root of its own component.
            EXPECT_EQ(r1->geometry.label(4) * r2->geometry.label(4), 1);
        current_context3().pairs = nullptr;
    }
}


// Two sets each holding members of three rigid classes not all perpendicular:
// each set's triple is related to the base triple at once; the third class's
// members point against each other, and their senses say so.
TEST_F(DirectionSense3, TrianglesOfThreeClassesAcrossSets)
{
    struct row {
        const char* name;
        bool paired;       // all three class pairs paired: equations instead
        bool related_p;    // p members related by an aligned parallel first
        int relative_r;    // sense of r1 against r2 (0: not related)
    };
    const row rows[] = {
        {"related at once", false, false, -1},
        {"equations once two pairs are related", true, true, -1},
        {"equations with one pair related give nothing", true, false, 0},
    };
    for (const row& k : rows) {
        SCOPED_TRACE(k.name);
        row_graph t;
        auto set = [&] { return new_set(t); };
        rigid_class3* p = t.registry.make_class();
        rigid_class3* q = t.registry.make_class();
        rigid_class3* r = t.registry.make_class();
        pair_table table(3);
        if (k.paired) {
            table.mark_paired(1, 2);
            table.mark_paired(1, 3);
            table.mark_paired(2, 3);
        }
        current_context3().pairs = &table;
        const double h = std::sqrt(0.5);
        set_g_node3* s1 = set();
        set_g_node3* s2 = set();
        g_node* p1 = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, p);
        g_node* q1 = t.directed(ZEM3_LINE, {0, 0, 1}, {h, h, 0}, q);
        g_node* r1 = t.directed(ZEM3_LINE, {0, 0, 2}, {h, 0, h}, r);
        g_node* p2 = t.directed(ZEM3_LINE, {1, 0, 0}, {1, 0, 0}, p);
        g_node* q2 = t.directed(ZEM3_LINE, {1, 0, 1}, {h, h, 0}, q);
        g_node* r2 = t.directed(ZEM3_LINE, {1, 0, 2}, {-h, 0, -h}, r);
        for (g_node* g : {p1, q1, r1})
            s1->join_set(g);
        for (g_node* g : {p2, q2, r2})
            s2->join_set(g);
        if (k.related_p) {
            t.dimensions.emplace_back(ZEM3_PARALLEL, 0.0, ZEM3_ALIGNMENT_ALIGN);
            new d_node(nullptr, p1, p2, &t.constraints, &t.dimensions.back());
            t.dimensions.emplace_back(ZEM3_PARALLEL, 0.0, ZEM3_ALIGNMENT_ALIGN);
            new d_node(nullptr, q1, q2, &t.constraints, &t.dimensions.back());
        }
        EXPECT_EQ(resolve_direction_sense(t.geometries, t.registry, &t.constraints, nullptr), 0);
        if (k.relative_r != 0) {
            EXPECT_EQ(r1->geometry.label(4) * r2->geometry.label(4), k.relative_r);
            EXPECT_EQ(p1->geometry.label(4), p2->geometry.label(4));
        } else {
            // Unrelated: each is the root of its own component.
            EXPECT_EQ(r1->geometry.label(4) * r2->geometry.label(4), 1);
        }
        current_context3().pairs = nullptr;
    }
}

// Two sets each hold two points of the same two connection labels and a line
// of one rigid class: the order of the points along each line relates the
// lines' senses, ahead of an aligned parallel between them.
TEST_F(DirectionSense3, OrderAlongParallelDirectionsOfTwoSets)
{
    struct row {
        const char* name;
        vector3 second_direction;
        bool aligned_parallel;
        int relative;
        int contradictions;
    };
    const row rows[] = {
        {"same order, aligned parallel agrees", {0, 0, 1}, true, 1, 0},
        {"reversed order", {0, 0, -1}, false, -1, 0},
        {"reversed order against an aligned parallel", {0, 0, -1}, true, -1, 1},
    };
    for (const row& k : rows) {
        SCOPED_TRACE(k.name);
        row_graph t;
        auto set = [&] { return new_set(t); };
        rigid_class3* c = t.registry.make_class();
        set_g_node3* s1 = set();
        set_g_node3* s2 = set();
        g_node* x = t.directed(ZEM3_LINE, {0, 0, 0}, {0, 0, 1}, c);
        g_node* y = t.directed(ZEM3_LINE, {3, 0, 0}, k.second_direction, c);
        g_node* u = t.point({0, 1, 0});
        g_node* v = t.point({0, 1, 5});
        g_node* w1 = t.point({3, 1, 0});
        g_node* w2 = t.point({3, 1, 5});
        u->geometry.set_label(0, 1);
        w1->geometry.set_label(0, 1);
        v->geometry.set_label(0, 2);
        w2->geometry.set_label(0, 2);
        for (g_node* g : {x, u, v})
            s1->join_set(g);
        for (g_node* g : {y, w1, w2})
            s2->join_set(g);
        if (k.aligned_parallel) {
            t.dimensions.emplace_back(ZEM3_PARALLEL, 0.0, ZEM3_ALIGNMENT_ALIGN);
            new d_node(nullptr, x, y, &t.constraints, &t.dimensions.back());
        }
        EXPECT_EQ(resolve_direction_sense(t.geometries, t.registry, &t.constraints, nullptr), k.contradictions);
        EXPECT_EQ(x->geometry.label(4) * y->geometry.label(4), k.relative);
        EXPECT_EQ(x->status() == 1, k.contradictions > 0);
    }
}

// Two lines of one set through the same two points of that set (and of two
// rigid classes nothing else relates): the paths between them over the two
// points relate their senses.
TEST_F(DirectionSense3, PathsThroughTwoPointsRelateTwoLines)
{
    struct row {
        const char* name;
        vector3 second_direction;
        int relative;
    };
    const row rows[] = {
        {"pointing the same way", {1, 0, 0}, 1},
        {"pointing against each other", {-1, 0, 0}, -1},
    };
    for (const row& k : rows) {
        SCOPED_TRACE(k.name);
        row_graph t;
        set_g_node3* s = new_set(t);
        g_node* m1 = t.point({0, 0, 0});
        g_node* m2 = t.point({5, 0, 0});
        g_node* c = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
        g_node* e = t.directed(ZEM3_LINE, {1, 0, 0}, k.second_direction);
        int label = 0;
        for (g_node* g : {m1, m2, c, e}) {
            g->geometry.set_label(0, ++label);
            s->join_set(g);
        }
        for (g_node* l : {c, e})
            for (g_node* p : {m1, m2})
                t.tie(p, l, ZEM3_COINCIDENT);
        EXPECT_EQ(resolve_direction_sense(t.geometries, t.registry, &t.constraints, nullptr), 0);
        EXPECT_EQ(c->geometry.label(4) * e->geometry.label(4), k.relative);
    }
}

}  // namespace

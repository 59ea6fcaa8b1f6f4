// Constraints implied along one direction: chains of separations that close
// a cycle, or that reach determined geometry in agreement.

#include "propagation_fixture.h"

#include "analysis/direction_chain3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds small constraint graphs by hand and checks whether direction_chain_redundant answers 1 or
// 0 for one constraint in each. A case's builder fills a fresh row_graph and returns the d_node to
// ask about, usually the last one tied; two helpers lay out the parallel planes and the lines. The
// pair table reaches the code through a captured pointer and current_context3().pairs, so the loop
// sets the pointer before building and clears the context after checking.
class DirectionChain3 : public propagation_test {};

struct chain_case {
    const char* name;
    // Builds the graph; answers the constraint asked about.
    std::function<d_node*(row_graph&)> build;
    // Expected result: 1 when the other constraints already imply the one returned by build, 0
    // otherwise.
    int answer;
};

// Parallel planes of one rigid class at the heights given, members of one
// set that stay passive (their constraints are walked one by one).
std::vector<g_node*> planes_in_one_set(row_graph& t, std::initializer_list<double> heights)
{
    t.records.emplace_back(ZEM3_SET);
    auto* s = new set_g_node3(&t.records.back(), &t.geometries, 0);
    rigid_class3* c = t.registry.make_class();
    std::vector<g_node*> out;
    for (double h : heights) {
        // All normals are along z, so the distance between two planes is the difference of their
        // heights: 0, 1 and 3 give 1, 2 and 3.
        g_node* g = t.directed(ZEM3_PLANE, {0, 0, h}, {0, 0, 1}, c);
        s->join_set(g);
        // The flag sits on the membership, so the geometry joins the set first.
        g->membership->suspended = 1;
        out.push_back(g);
    }
    return out;
}

// Two parallel lines along x at y = 0 and y = 1 and a plane at y = 3, passive
// members of one set, with distances l1-l2, l2-Z and Z-l1; an active plane
// member of the given normal (in Z's rigid class when along y), the lines'
// class paired with it. Answers the distance l1-l2.
d_node* lines_across_a_member(row_graph& t, vector3 member_normal, pair_table& table)
{
    t.records.emplace_back(ZEM3_SET);
    auto* s = new set_g_node3(&t.records.back(), &t.geometries, 0);
    rigid_class3* lines = t.registry.make_class();
    rigid_class3* across = t.registry.make_class();
    const bool along_y = member_normal.y != 0.0;
    g_node* m = t.directed(ZEM3_PLANE, {0, 0, 0}, member_normal, along_y ? across : nullptr);
    g_node* l1 = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0}, lines);
    g_node* l2 = t.directed(ZEM3_LINE, {0, 1, 0}, {1, 0, 0}, lines);
    g_node* z = t.directed(ZEM3_PLANE, {0, 3, 0}, {0, 1, 0}, across);
    for (g_node* g : {m, l1, l2, z})
        s->join_set(g);
    // m is left out on purpose: it stays the one active member.
    for (g_node* g : {l1, l2, z})
        g->membership->suspended = 1;
    s->build_groups_and_classes();
    // With the normal along y, m and z share a class, so both calls name the same pair.
    table.mark_paired(l1->geometry.class_number(), m->geometry.class_number());
    table.mark_paired(l1->geometry.class_number(), z->geometry.class_number());
    // The context keeps a bare pointer, so the caller's table must outlive its use there.
    current_context3().pairs = &table;
    // Along y the lengths close: 1 from l1 to l2 plus 2 from l2 to z equals the 3 from z back to
    // l1.
    t.tie(l2, z, ZEM3_DISTANCE, 2.0);
    t.tie(z, l1, ZEM3_DISTANCE, 3.0);
    return t.tie(l1, l2, ZEM3_DISTANCE, 1.0);
}

TEST_F(DirectionChain3, ConstraintsImpliedAlongOneDirection)
{
    // Captured by reference and dereferenced only when a builder runs, so null is harmless while
    // the table of cases is made.
    pair_table* pairs = nullptr;
    const chain_case cases[] = {
        {"a distance between two lines of one set, measured across the set's member between them, closes a "
         "cycle",
         [&](row_graph& t) { return lines_across_a_member(t, {0, 1, 0}, *pairs); }, 1},
        {"a distance between two lines of one set with no member between them",
         [&](row_graph& t) { return lines_across_a_member(t, {0, 0, 1}, *pairs); }, 0},
        {"the third of three distances between parallel planes closes a cycle",
         [](row_graph& t) {
             auto p = planes_in_one_set(t, {0.0, 1.0, 3.0});
             t.tie(p[0], p[1], ZEM3_DISTANCE, 1.0);
             t.tie(p[1], p[2], ZEM3_DISTANCE, 2.0);
             return t.tie(p[2], p[0], ZEM3_DISTANCE, 3.0);
         },
         1},
        {"a single distance between two planes",
         [](row_graph& t) {
             auto p = planes_in_one_set(t, {0.0, 1.0, 3.0});
             t.tie(p[0], p[1], ZEM3_DISTANCE, 1.0);
             // Nothing ties p[2] to p[1], so no second path leads from p[2] to p[0].
             return t.tie(p[2], p[0], ZEM3_DISTANCE, 3.0);
         },
         0},
        {"two chains from the near end reach determined planes that agree",
         [](row_graph& t) {
             auto p = planes_in_one_set(t, {0.0, 1.0, 3.0});
             t.determined(p[0]);
             t.determined(p[1]);
             t.tie(p[2], p[1], ZEM3_DISTANCE, 2.0);
             // Both routes put p[2] at height 3: 1 + 2 from p[1] and 0 + 3 from p[0].
             return t.tie(p[2], p[0], ZEM3_DISTANCE, 3.0);
         },
         1},
        {"both ends determined",
         [](row_graph& t) {
             auto p = planes_in_one_set(t, {0.0, 1.0, 3.0});
             // The distances match the closed cycle above; only the determined ends turn the
             // answer to 0.
             t.determined(p[0]);
             t.determined(p[2]);
             t.tie(p[0], p[1], ZEM3_DISTANCE, 1.0);
             t.tie(p[1], p[2], ZEM3_DISTANCE, 2.0);
             return t.tie(p[2], p[0], ZEM3_DISTANCE, 3.0);
         },
         0},
        {"an angle",
         [](row_graph& t) {
             auto p = planes_in_one_set(t, {0.0, 1.0});
             g_node* l = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
             return t.tie(p[0], l, ZEM3_ANGLE, 0.5);
         },
         0},
        {"a parallel",
         [](row_graph& t) {
             auto p = planes_in_one_set(t, {0.0, 1.0, 3.0});
             t.tie(p[0], p[1], ZEM3_DISTANCE, 1.0);
             t.tie(p[1], p[2], ZEM3_DISTANCE, 2.0);
             // The same two distances lead from p[0] to p[2], but a parallel is not answered as
             // redundant by them.
             return t.tie(p[2], p[0], ZEM3_PARALLEL);
         },
         0},
        {"a distance between lines of different sets",
         [](row_graph& t) {
             g_node* a = t.directed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
             g_node* b = t.directed(ZEM3_LINE, {0, 1, 0}, {1, 0, 0});
             for (g_node* g : {a, b}) {
                 t.records.emplace_back(ZEM3_SET);
                 (new set_g_node3(&t.records.back(), &t.geometries, 0))->join_set(g);
             }
             return t.tie(a, b, ZEM3_DISTANCE, 1.0);
         },
         0},
    };
    for (const chain_case& k : cases) {
        SCOPED_TRACE(k.name);
        row_graph t;
        pair_table table(8);
        pairs = &table;
        d_node* d = k.build(t);
        EXPECT_EQ(direction_chain_redundant(d), k.answer);
        // The shared mark word must be back to 0, or marks would leak into the next case.
        EXPECT_EQ(node_mark3::word(), 0u);
        // The table dies with this iteration, so the context must not keep its address. The checks
        // above are EXPECT, which lets a failing case still get here.
        current_context3().pairs = nullptr;
    }
}

}  // namespace

// Equal distances through the SOLV exports: the pairs' distances are one
// common distance of a group.

#include "sketch_builder.h"

#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(equal_distance_solve, a_point_equally_far_from_two_fixed_points_and_at_a_distance_from_a_third)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(6, 0);
    g_node* d = s.add_point(3, 10);
    g_node* c = s.add_point(3.1, 3.9);
    s.fix(a);
    s.fix(b);
    s.fix(d);
    d_node* equal = s.equal_distance(a, c, b, c);
    ASSERT_NE(equal, nullptr);
    d_node* dc = s.distance(d, c, 6);
    s.evaluate();
    const point& pc = s.record<point>(3);
    EXPECT_NEAR(pc.x, 3, 1e-8);
    EXPECT_NEAR(pc.y, 4, 1e-8);
    EXPECT_NEAR(std::hypot(pc.x, pc.y), std::hypot(pc.x - 6, pc.y), 1e-8);
    EXPECT_EQ(s.status(c), G_WELL_DEFINED);
    EXPECT_EQ(s.status(equal), D_SOLVED);
    EXPECT_EQ(s.status(dc), D_SOLVED);
}

struct held_member_case {
    const char* name;
    int held_first;     // the equal distance names the held pair first
    double held;        // |q r|, r on the line y = 0
    int third_member;   // a second equal distance joins w-g (g on y = 5) to q-r
    double fx, gx;      // where f (on y = 2, from v = (1, 2)) and g (from w = (5, 5)) end
};

// The common distance of a group is held by one member whose ends other
// constraints place (|q r| by a dimension, r on the line y = 0); the other
// members place their free ends with it: f on the line y = 2 at |q r| from
// the fixed v, and with a third member g on y = 5 at |q r| from w. Every
// member ends at the held distance, not at its drawn one.
TEST(equal_distance_solve, a_member_placed_after_its_group_takes_the_distance_the_held_member_gives)
{
    const held_member_case cases[] = {
        {"held pair named second", 0, 1.0, 0, 2.0, 0.0},
        {"held pair named first", 1, 1.0, 0, 2.0, 0.0},
        {"a longer held distance", 0, 1.5, 0, 2.5, 0.0},
        {"three members", 0, 1.0, 1, 2.0, 6.0},
    };
    for (const held_member_case& c : cases) {
        SCOPED_TRACE(c.name);
        sketch_builder s;
        g_node* n = s.add_line(0, 0, 1, 0);
        g_node* b = s.add_line(0, 2, 1, 0);
        g_node* q = s.add_point(0, 0);
        g_node* v = s.add_point(1, 2);
        g_node* top = s.add_line(0, 5, 1, 0);
        g_node* w = s.add_point(5, 5);
        for (g_node* g : {n, b, q, v, top, w})
            s.fix(g);
        g_node* r = s.add_point(1.1, 0.05);
        g_node* f = s.add_point(2.2, 2.1);
        g_node* g = s.add_point(6.3, 5.2);
        std::vector<d_node*> made = {s.constrain(ZEM_COINCIDENT, r, n), s.constrain(ZEM_COINCIDENT, f, b),
                                     s.distance(q, r, c.held)};
        made.push_back(c.held_first ? s.equal_distance(q, r, v, f) : s.equal_distance(v, f, q, r));
        if (c.third_member) {
            made.push_back(s.constrain(ZEM_COINCIDENT, g, top));
            made.push_back(s.equal_distance(w, g, q, r));
        }
        s.evaluate();
        const point& pr = s.record<point>(6);
        const point& pf = s.record<point>(7);
        EXPECT_NEAR(pr.x, c.held, 1e-8);
        EXPECT_NEAR(pr.y, 0.0, 1e-8);
        EXPECT_NEAR(pf.x, c.fx, 1e-8);
        EXPECT_NEAR(pf.y, 2.0, 1e-8);
        if (c.third_member) {
            const point& pg = s.record<point>(8);
            EXPECT_NEAR(pg.x, c.gx, 1e-8);
            EXPECT_NEAR(pg.y, 5.0, 1e-8);
            EXPECT_EQ(s.status(g), G_WELL_DEFINED);
        }
        for (d_node* d : made)
            EXPECT_EQ(s.status(d), D_SOLVED);
        EXPECT_EQ(s.status(r), G_WELL_DEFINED);
        EXPECT_EQ(s.status(f), G_WELL_DEFINED);
    }
}

}  // namespace

#include "constructive_resolve_fixture.h"

#include <vector>

namespace {

class equal_distance_groups : public resolve_test::resolve_sketch {
protected:
    d_node* equal(g_node* a, g_node* b, g_node* c, g_node* d)
    {
        return SOLVadd_d4(system_, record(ZEM_EQUAL_DISTANCE, 0.0), a, b, c, d);
    }
    // The distance groups of the geometry list after the expansion.
    std::vector<distance_group_node*> expand()
    {
        analyse();
        system_context_guard guard(state());
        EXPECT_EQ(core().visit_equal_distance_d_nodes(), 1);
        std::vector<distance_group_node*> groups;
        core().geometry_list.for_each([&](node_link* n) {
            auto* g = static_cast<g_node*>(n);
            if (g->is_distance_group())
                groups.push_back(static_cast<distance_group_node*>(g));
        });
        return groups;
    }
    static int members(distance_group_node* g)
    {
        int n = 0;
        for_each_entry(g->group_members.get(), [&](incidence_entry*) { ++n; });
        return n;
    }
};

TEST_F(equal_distance_groups, two_equal_distances_sharing_a_pair_make_one_group_of_three)
{
    g_node* p[6];
    for (int i = 0; i < 6; ++i)
        p[i] = point_at(i, i * i);
    d_node* first = equal(p[0], p[1], p[2], p[3]);
    d_node* second = equal(p[0], p[1], p[4], p[5]);
    const auto groups = expand();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(members(groups[0]), 3);
    EXPECT_EQ(static_cast<equal_distance_d_node*>(first)->group, groups[0]);
    EXPECT_EQ(static_cast<equal_distance_d_node*>(second)->group, groups[0]);
    EXPECT_EQ(first->status, 11);
    EXPECT_TRUE(first->first_entry->hidden);
}

TEST_F(equal_distance_groups, a_third_linking_the_other_pairs_merges_into_the_group_of_its_first_pair)
{
    g_node* p[8];
    for (int i = 0; i < 8; ++i)
        p[i] = point_at(i, i * i);
    d_node* first = equal(p[0], p[1], p[2], p[3]);
    d_node* second = equal(p[4], p[5], p[6], p[7]);
    d_node* third = equal(p[2], p[3], p[6], p[7]);
    const auto groups = expand();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(members(groups[0]), 4);
    EXPECT_EQ(groups[0]->group_number, 1);
    for (d_node* d : {first, second, third})
        EXPECT_EQ(static_cast<equal_distance_d_node*>(d)->group, groups[0]);
}

}  // namespace

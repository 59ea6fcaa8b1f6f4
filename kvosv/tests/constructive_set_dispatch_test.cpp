// The set dispatchers of the construction dispatch: which operation a set
// kind reaches for one, two and three constraints of a member.

#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// A member point at distances 5 and sqrt(65) from fixed A and B: set kinds 1
// and 2 reach the plain operations, every other kind none.
TEST(constructive_set_dispatch, kinds_one_and_two_reach_the_plain_operations)
{
    point_at_two_distances f(3.2, 3.9);
    g_node* p = f.p;
    system_context_guard guard(f.s.system->core()->state_record());
    incidence_entry* ea = entry_at(f.da, p);
    incidence_entry* eb = entry_at(f.db, p);
    const int state = resolve_by_two(ea, eb, 0);
    transform2 plain_one, plain_two;
    ASSERT_NE(construct_from_one(ea, 0, 0, 0, plain_one), -1);
    ASSERT_NE(construct_from_two(ea, eb, state, 0, 0, plain_two), -1);
    for (int kind : {0, 1, 2, 3}) {
        const int has_case = kind == 1 || kind == 2;
        EXPECT_EQ(resolve_one_dispatch(kind, ea, 0, nullptr), has_case ? resolve_by_one(ea) : -1) << kind;
        // A flagged pair of set kind 2 is the flagged two-constraint case.
        EXPECT_EQ(resolve_two_dispatch(kind, ea, eb, 1, nullptr), has_case ? resolve_by_two(ea, eb, 1) : -1) << kind;
        transform2 one, two;
        const int a1 = construct_one_dispatch(kind, ea, 0, 0, 0, nullptr, one);
        const int a2 = construct_two_dispatch(kind, ea, eb, state, 0, kind == 2 ? 1 : 0, nullptr, two);
        if (!has_case) {
            EXPECT_EQ(a1, -1) << kind;
            EXPECT_EQ(a2, -1) << kind;
            EXPECT_EQ(resolve_three_dispatch(kind, ea, eb, ea, p), -1) << kind;
            continue;
        }
        ASSERT_NE(a1, -1) << kind;
        ASSERT_NE(a2, -1) << kind;
        vector2 m1{3.2, 3.9}, e1{3.2, 3.9}, m2{3.2, 3.9}, e2{3.2, 3.9};
        one.apply_to_point(m1);
        plain_one.apply_to_point(e1);
        two.apply_to_point(m2);
        plain_two.apply_to_point(e2);
        EXPECT_NEAR(m1.x, e1.x, 1e-12) << kind;
        EXPECT_NEAR(m1.y, e1.y, 1e-12) << kind;
        EXPECT_NEAR(m2.x, e2.x, 1e-9) << kind;
        EXPECT_NEAR(m2.y, e2.y, 1e-9) << kind;
    }
    // Three constraints only for a set with a free-radius circle.
    transform2 t;
    EXPECT_EQ(construct_three_dispatch(1, ea, eb, ea, 0, 0, p, t), -1);
    EXPECT_EQ(resolve_three_dispatch(1, ea, eb, ea, p), -1);
}

// A member circle of a set of kind 2 with an equal radius to a fixed circle
// of radius 2 and a rim distance 1 to a fixed point Q, in both orders: it
// takes radius 2 and its centre goes 3 from Q towards where it was drawn.
TEST(constructive_set_dispatch, equal_radius_scales_the_member_and_the_other_constraint_places_it)
{
    for (int order = 0; order < 2; ++order) {
        sketch_builder s;
        g_node* k = s.add_circle(-5, -5, 2.0);
        g_node* q = s.add_point(0, 0);
        g_node* c = s.add_circle(3.0, 4.0, 1.0);
        s.fix(k);
        s.fix(q);
        d_node* tie = s.constrain_kept(ZEM_EQUAL_RADIUS, c, k);
        d_node* rim = s.constrain_kept(ZEM_DISTANCE, c, q, 1.0);
        system_context_guard guard(s.system->core()->state_record());
        incidence_entry* e[2] = {entry_at(tie, c), entry_at(rim, c)};
        if (order)
            std::swap(e[0], e[1]);
        EXPECT_EQ(resolve_two_dispatch(2, e[0], e[1], 0, c), resolve_by_one(entry_at(rim, c))) << order;
        transform2 t;
        ASSERT_NE(construct_two_dispatch(2, e[0], e[1], 0, 0, 0, c, t), -1) << order;
        vector2 m{3.0, 4.0};
        t.apply_to_point(m);
        EXPECT_NEAR(t.scale1, 2.0, 1e-12) << order;
        EXPECT_NEAR(m.x, 0.6 * 3.0, 1e-9) << order;
        EXPECT_NEAR(m.y, 0.8 * 3.0, 1e-9) << order;
    }
}

// Set kind 2 without the flag and without an equal radius: the free-radius
// operations on the circle, for two and for three constraints.
TEST(constructive_set_dispatch, free_radius_member_takes_the_radius_operations)
{
    sketch_builder s;
    g_node* a = s.add_point(-2, 0);
    g_node* b = s.add_point(2, 0);
    g_node* top = s.add_point(0, 2);
    g_node* c = s.add_circle(0.2, 0.3, 1.5);
    for (g_node* g : {a, b, top})
        s.fix(g);
    d_node* da = s.constrain_kept(ZEM_DISTANCE, c, a, 0.0);
    d_node* db = s.constrain_kept(ZEM_DISTANCE, c, b, 0.0);
    d_node* dt = s.constrain_kept(ZEM_DISTANCE, c, top, 0.0);
    system_context_guard guard(s.system->core()->state_record());
    incidence_entry* ea = entry_at(da, c);
    incidence_entry* eb = entry_at(db, c);
    incidence_entry* et = entry_at(dt, c);
    const int two_state = resolve_two_dispatch(2, ea, eb, 0, c);
    EXPECT_EQ(two_state, resolve_by_two_radius(c, ea, eb));
    transform2 via_set, plain;
    ASSERT_NE(construct_two_dispatch(2, ea, eb, two_state, 0, 0, c, via_set), -1);
    ASSERT_NE(construct_from_two_radius(c, ea, eb, two_state, 0, plain), -1);
    EXPECT_NEAR(via_set.tx, plain.tx, 1e-12);
    EXPECT_NEAR(via_set.ty, plain.ty, 1e-12);
    EXPECT_NEAR(via_set.scale1, plain.scale1, 1e-12);
    const int three_state = resolve_three_dispatch(2, ea, eb, et, c);
    ASSERT_GE(three_state, 0);
    transform2 t;
    ASSERT_NE(construct_three_dispatch(2, ea, eb, et, three_state, 0, c, t), -1);
    // The circle through (-2, 0), (2, 0) and (0, 2): centre (0, 0), radius 2.
    vector2 m{0.2, 0.3};
    t.apply_to_point(m);
    EXPECT_NEAR(m.x, 0.0, 1e-9);
    EXPECT_NEAR(m.y, 0.0, 1e-9);
    EXPECT_NEAR(1.5 * t.scale1, 2.0, 1e-9);
}

}  // namespace

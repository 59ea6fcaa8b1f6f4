// Whether a constraint the placement rules add is needed: chains of parallels
// and coincidences, constraints already standing elsewhere in the graph,
// common partners of a set's elements, and the guards of the walks that only
// some constraints reach.

#include "graph_fixture.h"

#include "model/engine_context3.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/strategy_chooser3.h"

#include <gtest/gtest.h>

namespace {

class StrategyChooser3 : public graph_test {
public:
    g_node* pinned(g_node* g)
    {
        g->toggle_fixed();
        return g;
    }
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
};

TEST_F(StrategyChooser3, ChainsOfParallelsAndCoincidences)
{
    {
        SCOPED_TRACE("a parallel between nodes already chained by parallels");
        g_node* a = line({0, 0, 0}, {1, 0, 0});
        g_node* b = line({0, 1, 0}, {1, 0, 0});
        g_node* c = line({0, 2, 0}, {1, 0, 0});
        tie(a, b, ZEM3_PARALLEL);
        tie(b, c, ZEM3_PARALLEL);
        EXPECT_EQ(choose_constraint_strategy(tie(a, c, ZEM3_PARALLEL)), 1);
        EXPECT_EQ(choose_constraint_strategy(tie(a, line({0, 3, 0}, {1, 0, 0}), ZEM3_PARALLEL)), 0);
    }
    {
        SCOPED_TRACE("each end chained to a pinned node of one rigid class, directions parallel");
        g_node* a = line({0, 0, 0}, {1, 0, 0});
        g_node* c = line({0, 2, 0}, {1, 0, 0});
        g_node* p = pinned(line({5, 0, 0}, {1, 0, 0}));
        g_node* q = pinned(line({5, 5, 0}, {-1, 0, 0}));
        p->geometry.set_label(1, 7);
        q->geometry.set_label(1, 7);
        tie(a, p, ZEM3_PARALLEL);
        tie(c, q, ZEM3_PARALLEL);
        d_node* ac = tie(a, c, ZEM3_PARALLEL);
        EXPECT_EQ(choose_constraint_strategy(ac), 2);
        // Another rigid class: nothing is known.
        q->geometry.set_label(1, 8);
        EXPECT_EQ(choose_constraint_strategy(ac), 0);
    }
    {
        SCOPED_TRACE("a coincidence closing a chain of coincidences");
        g_node* a = point({0, 0, 0});
        g_node* b = point({0, 0, 0});
        g_node* c = point({0, 0, 0});
        tie(a, b, ZEM3_COINCIDENT);
        tie(b, c, ZEM3_COINCIDENT);
        EXPECT_EQ(choose_constraint_strategy(tie(c, a, ZEM3_COINCIDENT)), 1);
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(StrategyChooser3, ALogicalConstraintStandingOnAParallelOfItsEnd)
{
    g_node* a = line({0, 0, 0}, {1, 0, 0});
    g_node* a2 = line({0, 1, 0}, {1, 0, 0});
    g_node* b = line({0, 0, 0}, {0, 1, 0});
    // One rigid class through the parallel.
    a->geometry.set_label(1, 3);
    a2->geometry.set_label(1, 3);
    tie(a, a2, ZEM3_PARALLEL);
    tie(a2, b, ZEM3_PERPENDICULAR);
    EXPECT_EQ(strategy_test_logical(tie(a, b, ZEM3_PERPENDICULAR)), 1);
    EXPECT_EQ(strategy_test_logical(tie(a, line({0, 0, 0}, {0, 0, 1}), ZEM3_PERPENDICULAR)), 0);
    EXPECT_EQ(node_mark3::word(), 0u);
}

// The set rules hand a fixed set's ties to proxies of its elements: a proxy
// standing on a pinned node is that pinned node to the logical test, so a
// right angle between two planes each parallel to such a proxy of two pinned
// planes at a right angle is held by them (2); proxies of free planes fix
// nothing (0).
TEST_F(StrategyChooser3, AProxyStandingOnAPinnedNodeCountsAsIt)
{
    struct row {
        const char* name;
        bool pinned_behind;
        int answer;
    };
    for (const row& r : {row{"proxies of pinned planes", true, 2}, row{"proxies of free planes", false, 0}}) {
        SCOPED_TRACE(r.name);
        g_node* floor = plane({0, 0, 0}, {0, 0, 1});
        g_node* wall = plane({0, 0, 0}, {0, 1, 0});
        if (r.pinned_behind) {
            pinned(floor);
            pinned(wall);
        }
        g_node* on_floor = floor->add_proxy_node(&geometries, nullptr);
        g_node* on_wall = wall->add_proxy_node(&geometries, nullptr);
        g_node* bottom = plane({1, 1, 2}, {0, 0, -1});
        g_node* back = plane({1, 3, 1}, {0, -1, 0});
        tie(bottom, on_floor, ZEM3_PARALLEL);
        tie(back, on_wall, ZEM3_PARALLEL);
        EXPECT_EQ(strategy_test_logical(tie(bottom, back, ZEM3_PERPENDICULAR)), r.answer);
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(StrategyChooser3, WalksOnlySomeConstraintsReach)
{
    // An angle that is not grouped never reaches the angle loop; a distance
    // between members of different sets never reaches the distance chain.
    g_node* a = line({0, 0, 0}, {1, 0, 0});
    g_node* b = line({0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(strategy_angle_loop(tie(a, b, ZEM3_ANGLE, 1.0)), 0);
    set_g_node3* s = set();
    set_g_node3* t = set();
    g_node* p = point({0, 0, 0});
    g_node* q = point({1, 0, 0});
    s->join_set(p);
    t->join_set(q);
    EXPECT_EQ(strategy_distance_chain(tie(p, q, ZEM3_DISTANCE, 1.0)), 0);
}

TEST_F(StrategyChooser3, ADistanceRepeatedAlongAChainOfAxisJoins)
{
    struct row {
        double second;
        int implied;
    };
    for (row r : {row{2.0, 1}, {2.5, 0}}) {
        set_g_node3* s = set();
        g_node* a = point({0, 2, 0});
        g_node* l = line({0, 0, 0}, {1, 0, 0});
        g_node* l2 = line({3, 0, 0}, {1, 0, 0});
        for (g_node* g : {a, l, l2})
            s->join_set(g);
        l->geometry.set_label(1, 6);
        l2->geometry.set_label(1, 6);
        g_node* b = point({3, 0, 0});
        d_node* d = tie(a, l, ZEM3_DISTANCE, 2.0);
        tie(l, b, ZEM3_COINCIDENT);
        tie(b, l2, ZEM3_CONCENTRIC);
        tie(l2, a, ZEM3_DISTANCE, r.second);
        EXPECT_EQ(strategy_distance_chain(d), r.implied) << r.second;
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(StrategyChooser3, AGroupedAngleClosingALoopOfParallelsAndSetMembers)
{
    struct row {
        vector3 c_direction;
        int implied;
    };
    for (row r : {row{{0, 1, 0}, 1}, {{1, 1, 0}, 0}}) {
        SCOPED_TRACE(r.implied);
        set_g_node3* s = set();
        set_g_node3* t = set();
        g_node* a = line({0, 0, 0}, {1, 0, 0});
        g_node* p = line({0, 0, 0}, {0, 0, 1});
        g_node* b = line({0, 0, 0}, {0, 1, 0});
        g_node* c = line({0, 0, 0}, r.c_direction);
        g_node* d = line({0, 0, 0}, {1, 0, 0});
        g_node* q = line({0, 0, 0}, {0, 0, 1});
        for (g_node* g : {a, p})
            s->join_set(g);
        for (g_node* g : {c, d, q})
            t->join_set(g);
        // Rigid classes: a and d (x), b and c (y), p and q (the pivot, paired
        // with both).
        class_registry3 system;
        rigid_class3* classes[3] = {system.make_class(), system.make_class(), system.make_class()};
        for (auto [g, i] : {std::pair{a, 0}, {d, 0}, {b, 1}, {c, 1}, {p, 2}, {q, 2}})
            new class_member3(classes[i], g);
        pair_table pairs(3);
        pairs.mark_paired(1, 3);
        pairs.mark_paired(2, 3);
        current_context3().pairs = &pairs;
        for (auto [owner, g] : {std::pair{s, a}, {s, p}, {t, c}, {t, d}, {t, q}})
            new class_member3(owner->classes.make_class(), g);
        d_node* angle = d_node_factory3::make_grouped(a, b, &constraints, ZEM3_ANGLE);
        tie(b, c, ZEM3_PARALLEL);
        tie(d, a, ZEM3_PARALLEL);
        EXPECT_EQ(strategy_angle_loop(angle), r.implied);
        // Without a pivot class the loop can do nothing.
        current_context3().pairs = nullptr;
        EXPECT_EQ(strategy_angle_loop(angle), 0);
        s->classes.clear();
        t->classes.clear();
    }
}

TEST_F(StrategyChooser3, CommonPartnersAndMatchingMeasures)
{
    struct row {
        vector3 b_image;
        int congruent;
    };
    for (row r : {row{{3, 0, 0}, 1}, {{3.5, 0, 0}, 0}}) {
        set_g_node3* s = set();
        g_node* a = point({10, 0, 0});
        g_node* b = point({13, 0, 0});
        g_node* ai = point({0, 0, 0});
        g_node* bi = point(r.b_image);
        s->join_set(ai);
        s->join_set(bi);
        tie(a, ai, ZEM3_COINCIDENT);
        tie(b, bi, ZEM3_COINCIDENT);
        pointer_stack3 elements;
        elements.push(a);
        elements.push(b);
        EXPECT_EQ(elements_share_partner(0, &elements, nullptr, 0), 1);
        EXPECT_EQ(elements_share_partner(1, &elements, nullptr, 0), r.congruent);
        EXPECT_EQ(elements_share_partner(1, &elements, nullptr, 1), r.congruent);
    }
    // No common set: no partner.
    pointer_stack3 loose;
    loose.push(point({0, 0, 0}));
    loose.push(point({1, 0, 0}));
    EXPECT_EQ(elements_share_partner(0, &loose, nullptr, 0), 0);

    // Angles: a right angle against another matches, against a non-right one not.
    g_node* x = line({0, 0, 0}, {1, 0, 0});
    g_node* y = line({0, 0, 0}, {0, 1, 0});
    g_node* u = line({0, 0, 0}, {0, 0, 1});
    g_node* v = line({0, 0, 0}, {1, 0, 0});
    g_node* w = line({0, 0, 0}, {1, 1, 0});
    EXPECT_EQ(pair_measures_match(x, y, u, v, 1), 1);
    EXPECT_EQ(pair_measures_match(x, y, v, w, 1), 0);
    EXPECT_EQ(pair_measures_match(x, w, y, w, 1), 1);
    EXPECT_EQ(node_mark3::word(), 0u);
}

}  // namespace

// The case solvers of the set rules on hand-built graphs: a set with nothing
// to place, the one-element rule with its proxy and composite, the pair rule's
// joints, and the driver's lists and freedom counter.

#include "set_rules_fixture.h"

#include "model/composite_nodes3.h"
#include "model/engine_context3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RuleSolvers3 : public set_rules_test {
public:
    RuleSolvers3() { current_context3().constraint_list = &constraints; }
    ~RuleSolvers3() override
    {
        current_context3().constraint_list = nullptr;
        for (node_list_holder3* l : {&first, &second})
            for (node_link3* n : l->snapshot())
                static_cast<node_base3*>(n)->move(&geometries, nullptr);
    }
    template <class T>
    std::vector<T*> of_kind(node_list3& list)
    {
        std::vector<T*> out;
        for (node_link3* n : list.snapshot())
            if (auto* t = dynamic_cast<T*>(static_cast<node_base3*>(n)))
                out.push_back(t);
        return out;
    }
    node_list_holder3 first{&counters}, second{&counters};
};

TEST_F(RuleSolvers3, ASetWithNothingToPlaceSettles)
{
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "free");
        set_g_node3* s = set();
        if (fixed)
            s->toggle_fixed();
        int counter = 0;
        EXPECT_EQ(s->solve_by_rule(&first, &second, &constraints, &counter), 1);
        EXPECT_EQ(s->status(), 7);
        EXPECT_EQ(s->list3(), &first);
        // A free set whose application leaves it every freedom keeps six.
        EXPECT_EQ(counter, fixed ? 0 : 6);
        // Settled: handled again without work.
        EXPECT_EQ(s->solve_by_rule(&first, &second, &constraints, &counter), 1);
        EXPECT_EQ(counter, fixed ? 0 : 6);
    }
}

TEST_F(RuleSolvers3, OneElementStandsBehindAProxyAndAComposite)
{
    set_g_node3* s = set();
    g_node* member = in(s, point({1, 2, 3}));
    g_node* inside = in(s, point({1, 2, 4}));
    g_node* world = grounded(point({0, 0, 0}));
    d_node* mate = tie(member, world, ZEM3_COINCIDENT);
    d_node* internal = tie(member, inside, ZEM3_DISTANCE, 1.0);
    ASSERT_EQ(s->classify(0), 1);
    EXPECT_EQ(s->case_code, 'F');
    int counter = 0;
    ASSERT_EQ(s->solve(&first, &second, 0, &counter), 1);
    EXPECT_EQ(s->list3(), &second);
    g_node* proxy = member->proxy(0);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->stood_for(), member);
    // A free set: the proxy takes the ties inside the set and becomes the
    // active member; the element keeps its tie to the world.
    EXPECT_EQ(internal->first_current(), proxy);
    EXPECT_EQ(mate->first_current(), member);
    EXPECT_TRUE(proxy->is_active_member());
    EXPECT_FALSE(member->is_active_member());
    const std::vector<composite_node3::with_node*> made = of_kind<composite_node3::with_node>(first);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->node, proxy);
    EXPECT_EQ(made[0]->set, s);
    EXPECT_EQ(made[0]->kind_word, 0);
    // The proxy's three freedoms, less nothing: the counter loses them.
    EXPECT_EQ(counter, -3);
    // The element to place was handed on.
    EXPECT_EQ(member->list3(), &second);
}

}  // namespace

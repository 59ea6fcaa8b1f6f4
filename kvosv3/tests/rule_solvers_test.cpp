// The case solvers of the set rules on hand-built graphs: a set with nothing
// to place, the one-element rule with its proxy and composite, the pair rule's
// joints in both modes, the take-back of the pair and axis solvers, and the
// driver's lists and freedom counter.

#include "set_rules_fixture.h"

#include "model/composite_nodes3.h"
#include "model/engine_context3.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// What a take-back must leave as it found it: the nodes and constraints in
// every list, each node's incidence entries (the state of each constraint's
// entry; entries moved back come first among the attached ones, so their
// order is not compared) with its degree and labels, and each member's
// membership state.
struct graph_snapshot {
    struct node_state {
        std::map<const d_node*, int> entries;
        int degree = 0;
        int label = 0;
        int suspended = -1;
        bool operator==(const node_state& o) const
        {
            return entries == o.entries && degree == o.degree && label == o.label && suspended == o.suspended;
        }
    };
    std::map<const g_node*, node_state> nodes;
    int constraints = 0;
    bool operator==(const graph_snapshot& o) const { return nodes == o.nodes && constraints == o.constraints; }
};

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
    graph_snapshot snapshot()
    {
        graph_snapshot out;
        for (node_list_holder3* l : {&geometries, &first, &second})
            for (node_link3* n : l->snapshot()) {
                g_node* g = static_cast<node_base3*>(n)->as_g_node();
                if (!g)
                    continue;
                graph_snapshot::node_state& st = out.nodes[g];
                node_link3* f = g->incidence().first3();
                for (node_link3* e = f; e; e = e->next3() == f ? nullptr : e->next3()) {
                    auto* entry = static_cast<incidence_entry3*>(e);
                    st.entries[entry->constraint] = entry->state;
                }
                st.degree = g->degree;
                st.label = g->geometry.label(0);
                st.suspended = g->membership ? g->membership->suspended : -1;
            }
        out.constraints = static_cast<int>(constraints.snapshot().size());
        return out;
    }
    // Four distances to grounded points: more than a point's freedoms, so no
    // placement case takes it.
    void crowd(g_node* p)
    {
        const vector3 at[4] = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {0, 0, 5}};
        for (const vector3& q : at)
            tie(p, grounded(point(q)), ZEM3_DISTANCE, 2.0);
    }
    int solve_letter(int letter, set_g_node3* s, std::vector<g_node*> positional, g_node* reference)
    {
        elements e;
        for (auto it = positional.rbegin(); it != positional.rend(); ++it)
            e.positional.push(*it);
        int a = static_cast<int>(positional.size()), b = 0;
        e.e.positional_count = &a;
        e.e.angular_count = &b;
        e.e.reference = reference;
        int freedoms = 0;
        return solve_set_by_letter(letter, s, e.e, &first, &second, &constraints, &freedoms);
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

// A solver whose composite would not help takes back every proxy, joint and
// membership change it made.
TEST_F(RuleSolvers3, ASolverThatTakesItsWorkBackLeavesTheGraphAsItWas)
{
    struct row {
        const char* name;
        int letter;
        int proxies;
        std::function<std::vector<g_node*>(RuleSolvers3&, set_g_node3*, g_node*&)> build;
    };
    const row rows[] = {
        {"pair, positions only, with a single element", rule_pair_position3, 1,
         [](RuleSolvers3& t, set_g_node3* s, g_node*&) {
             g_node* m = t.in(s, t.point({1, 1, 1}));
             t.tie(m, t.grounded(t.point({0, 0, 0})), ZEM3_COINCIDENT);
             return std::vector<g_node*>{m};
         }},
        {"pair, positions only, joined but neither element placeable", rule_pair_position3, 2,
         [](RuleSolvers3& t, set_g_node3* s, g_node*&) {
             g_node* m1 = t.in(s, t.point({1, 1, 1}));
             g_node* m2 = t.in(s, t.point({2, 1, 1}));
             t.tie(m1, m2, ZEM3_DISTANCE, 1.0);
             t.crowd(m1);
             t.crowd(m2);
             return std::vector<g_node*>{m1, m2};
         }},
        {"axis reference: a point on the reference line, not placeable", rule_axis_reference3, 1,
         [](RuleSolvers3& t, set_g_node3* s, g_node*& reference) {
             reference = t.in(s, t.line({0, 0, 0}, {1, 0, 0}));
             g_node* u = t.in(s, t.point({2, 0, 0}));
             t.tie(reference, t.grounded(t.line({0, 0, 0}, {1, 0, 0})), ZEM3_COINCIDENT);
             t.crowd(u);
             return std::vector<g_node*>{reference, u};
         }},
        {"axis line: a point off the axis, not placeable", rule_axis_line3, 1,
         [](RuleSolvers3& t, set_g_node3* s, g_node*& reference) {
             reference = t.in(s, t.line({0, 0, 0}, {0, 0, 1}));
             g_node* u = t.in(s, t.point({3, 0, 0}));
             t.tie(reference, t.grounded(t.line({0, 0, 0}, {0, 0, 1})), ZEM3_COINCIDENT);
             t.crowd(u);
             return std::vector<g_node*>{reference, u};
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = set();
        g_node* reference = nullptr;
        const std::vector<g_node*> positional = r.build(*this, s, reference);
        const graph_snapshot before = snapshot();
        const int created = counters.creation_counter;
        ASSERT_EQ(solve_letter(r.letter, s, positional, reference), 0);
        // The proxies it made (and took back again).
        EXPECT_EQ(counters.creation_counter - created, r.proxies);
        EXPECT_TRUE(snapshot() == before);
        for (g_node* m : positional) {
            EXPECT_EQ(m->proxy(0), nullptr);
            EXPECT_TRUE(m->is_active_member());
        }
        EXPECT_TRUE(of_kind<composite_node3>(first).empty());
        EXPECT_EQ(node_mark3::word(), 0u);
        constraints.delete_all();
        geometries.delete_all();
    }
}

// With positions only (mode 1) a pair whose kind is angular gets no joint:
// its directions stay as they are. The full pair rule joins the same pair.
TEST_F(RuleSolvers3, APairJoinedByAnAngleGetsNoJointWithPositionsOnly)
{
    struct row {
        const char* name;
        int kind;  // the pair's classification
        std::function<std::vector<g_node*>(RuleSolvers3&, set_g_node3*)> build;
    };
    const row rows[] = {
        {"a line along a plane's normal: parallel", ZEM3_PARALLEL,
         [](RuleSolvers3& t, set_g_node3* s) {
             return std::vector<g_node*>{t.in(s, t.line({0, 0, 1}, {0, 0, 1})), t.in(s, t.plane({0, 0, 0}, {0, 0, 1}))};
         }},
        {"two perpendicular planes", ZEM3_PERPENDICULAR,
         [](RuleSolvers3& t, set_g_node3* s) {
             return std::vector<g_node*>{t.in(s, t.plane({0, 0, 0}, {0, 0, 1})), t.in(s, t.plane({0, 0, 0}, {1, 0, 0}))};
         }},
        {"a line at an angle to a plane", ZEM3_ANGLE,
         [](RuleSolvers3& t, set_g_node3* s) {
             return std::vector<g_node*>{t.in(s, t.line({0, 0, 1}, {0, 0.6, 0.8})),
                                         t.in(s, t.plane({0, 0, 0}, {0, 0, 1}))};
         }},
    };
    for (const row& r : rows)
        for (const int letter : {rule_pair_position3, rule_pair3}) {
            SCOPED_TRACE(std::string(r.name) + (letter == rule_pair3 ? ", full pair rule" : ", positions only"));
            set_g_node3* s = set();
            const std::vector<g_node*> pair = r.build(*this, s);
            ASSERT_EQ(solve_letter(letter, s, pair, nullptr), 1);
            const std::vector<composite_node3::with_three*> made = of_kind<composite_node3::with_three>(first);
            ASSERT_EQ(made.size(), 1u);
            EXPECT_EQ(made[0]->kind_word, letter == rule_pair3 ? 0 : 1);
            // Grouped joints between the two elements (or their proxies).
            int joints = 0;
            for (node_link3* n : constraints.snapshot()) {
                d_node* d = static_cast<constraint_node3*>(n)->as_d_node();
                if (d && d->is_grouped() && d->kind() == r.kind)
                    ++joints;
            }
            if (letter == rule_pair_position3) {
                EXPECT_EQ(made[0]->first_joint, nullptr);
                EXPECT_EQ(made[0]->second_joint, nullptr);
                EXPECT_EQ(joints, 0);
            } else {
                ASSERT_NE(made[0]->first_joint, nullptr);
                EXPECT_EQ(made[0]->first_joint->kind(), r.kind);
                EXPECT_EQ(joints, 2);  // the elements' and the proxies'
            }
            EXPECT_EQ(node_mark3::word(), 0u);
            for (node_list_holder3* l : {&first, &second})
                for (node_link3* n : l->snapshot())
                    static_cast<node_base3*>(n)->move(&geometries, nullptr);
            constraints.delete_all();
            geometries.delete_all();
        }
}

}  // namespace

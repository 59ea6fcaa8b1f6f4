// Incidence entries: the four states, the order of a node's list (attached,
// then suspended, then detached; set-aside entries in the second list) and the
// degree, under random sequences of state changes and moves.

#include "graph_fixture.h"

#include "model/incidence_entry3.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Drives constraint ends through their states and from node to node, and checks that the nodes'
// lists and counts follow. expect_invariants walks both lists of one node and compares them with
// the stored degree and first_suspended pointer. The random test runs it on all its nodes after
// each step; the other two tests follow one constraint between two points through a fixed script,
// where later expectations rest on earlier calls. A failed ASSERT leaves only its lambda or the
// helper, so the random test asks HasFatalFailure to stop.
class Incidence3 : public graph_test {
protected:
    // The list invariants of one node.
    static void expect_invariants(g_node* n)
    {
        int attached = 0;
        int phase = 0;  // 0 attached, 1 suspended, 2 detached
        bool first_suspended_seen = false;
        n->incidence().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            ASSERT_NE(e->state, entry_set_aside);
            ASSERT_EQ(e->current(), n);
            const int p = e->state;
            // State values must not fall along the list: 0, 0, 1, 2 passes, while 0, 2, 1 fails at
            // the last entry because 1 is below the phase already reached.
            ASSERT_GE(p, phase) << "out of order";
            if (p == entry_suspended && !first_suspended_seen) {
                ASSERT_EQ(n->first_suspended, e);
                first_suspended_seen = true;
            }
            phase = p;
            attached += p == entry_attached;
        });
        // Only attached entries count: a node with two attached, one suspended and one detached
        // entry must have degree 2.
        ASSERT_EQ(attached, n->degree);
        if (!first_suspended_seen) {
            ASSERT_EQ(n->first_suspended, nullptr);
        }
        n->second_holder().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            ASSERT_EQ(e->state, entry_set_aside);
            ASSERT_EQ(e->current(), n);
        });
    }
};

TEST_F(Incidence3, NoOpTransitionsChangeNothing)
{
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    d_node* d = join(a, b, ZEM3_DISTANCE, 1.0);
    incidence_entry3* e = d->first_end;
    e->attach();  // attached already
    e->restore();  // not set aside
    EXPECT_EQ(a->degree, 1);
    e->detach();
    e->suspend();  // only from attached
    EXPECT_EQ(e->state, entry_detached);
    EXPECT_EQ(a->first_suspended, nullptr);
    e->detach();
    EXPECT_EQ(e->state, entry_detached);
    e->set_aside();
    e->set_aside();
    EXPECT_EQ(e->state, entry_set_aside);
    EXPECT_EQ(a->second_holder().count(), 1);
    // The entry was detached when it was set aside, yet restore brings it back attached and
    // counted, not in its former state.
    e->restore();
    EXPECT_EQ(e->state, entry_attached);
    EXPECT_EQ(a->degree, 1);
    EXPECT_TRUE(a->second_holder().empty());
}

TEST_F(Incidence3, RandomStateChangesKeepTheListsInOrder)
{
    std::mt19937 random(1234);
    std::vector<g_node*> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(point({double(i), 0, 0}));
    std::vector<d_node*> ds;
    for (int i = 0; i < 30; ++i) {
        g_node* a = nodes[std::uniform_int_distribution<size_t>(0, 5)(random)];
        g_node* b = nodes[std::uniform_int_distribution<size_t>(0, 5)(random)];
        if (a != b)
            ds.push_back(join(a, b, ZEM3_DISTANCE, 1.0));
    }
    std::vector<incidence_entry3*> entries;
    for (d_node* d : ds) {
        entries.push_back(d->first_end);
        entries.push_back(d->second_end());
    }
    for (int step = 0; step < 5000; ++step) {
        incidence_entry3* e = entries[std::uniform_int_distribution<size_t>(0, entries.size() - 1)(random)];
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
            e->suspend();
            break;
        case 1:
            e->attach();
            break;
        case 2:
            e->detach();
            break;
        case 3:
            e->set_aside();
            break;
        case 4:
            e->restore();
            break;
        default:
            // The target may be the node the entry is already on, or its partner's node, so both
            // ends of a constraint can meet on one node.
            e->move_to(nodes[std::uniform_int_distribution<size_t>(0, 5)(random)]);
            break;
        }
        for (g_node* n : nodes)
            expect_invariants(n);
        if (HasFatalFailure())
            FAIL() << "step " << step;
    }
    for (d_node* d : ds)
        d->rebind_ends();
    for (d_node* d : ds)
        EXPECT_EQ(d->first_end->current(), d->first_own());
}

TEST_F(Incidence3, EndManagementOfAConstraint)
{
    g_node* a = point({});
    g_node* b = point({1, 0, 0});
    d_node* d = join(a, b, ZEM3_DISTANCE, 1.0);
    EXPECT_EQ(d->status(), 10);
    EXPECT_EQ(d->public_status(), ZEM3_D_UNKNOWN);
    EXPECT_EQ(d->freedoms, -1);
    EXPECT_EQ(counters.change_counter, -1);
    d->reset();
    EXPECT_EQ(d->status(), 2);
    EXPECT_EQ(d->freedoms, 1);
    EXPECT_EQ(d->suspend_ends(), 1);
    EXPECT_EQ(d->ends_suspended(), 1);
    EXPECT_EQ(d->suspend_ends(), 0);
    // Status 7 is written by hand so that the 2 read after resume_ends must come from that call
    // and cannot be left over from reset.
    d->set_status(7);
    d->resume_ends();
    EXPECT_EQ(d->status(), 2);
    EXPECT_EQ(a->degree, 1);
    d->set_aside_ends();
    EXPECT_EQ(d->suspend_ends(), 0);  // set aside: nothing
    EXPECT_EQ(d->ends_set_aside(), 1);
    d->restore_ends();
    EXPECT_EQ(b->degree, 1);
    d->retire();
    EXPECT_EQ(d->status(), 7);
    EXPECT_EQ(d->ends_not_detached(), 0);
    d->attach_ends();
    EXPECT_EQ(d->ends_not_detached(), 1);
    g_node* c = point({2, 0, 0});
    // A move changes the end's current node and both degrees but not the node it belongs to, which
    // is what lets rebind_ends find the way back.
    d->first_end->move_to(c);
    EXPECT_EQ(c->degree, 1);
    EXPECT_EQ(a->degree, 0);
    EXPECT_EQ(d->first_current(), c);
    EXPECT_EQ(d->first_own(), a);
    d->rebind_ends();
    EXPECT_EQ(a->degree, 1);
    EXPECT_EQ(c->degree, 0);
}

}  // namespace

// The nodes the engine makes for itself (replicas, internal and member nodes,
// proxies and their merge) and the cluster walks over coincident and
// parallel nodes.

#include "graph_fixture.h"

#include "model/cluster_walks3.h"
#include "model/engine_nodes3.h"
#include "model/pointer_stack3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// set() makes a set node over a new ZEM3_SET record; the test that asks for it must end it with
// destroy().
class EngineNodes3 : public graph_test {
public:
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    int constraint_count() { return static_cast<int>(constraints.snapshot().size()); }
    void TearDown() override
    {
        graph_test::TearDown();
        // One test points the context at the fixture's own constraint list. The pointer is dropped
        // here so that the context does not keep it after the fixture is gone.
        current_context3().constraint_list = nullptr;
    }
};

TEST_F(EngineNodes3, ReplicasStandInsideTheSetOfTheirSource)
{
    class_registry3 registry;
    set_g_node3* s = set();
    g_node* member = line({0, 0, 0}, {1, 0, 0});
    s->join_set(member);
    new class_member3(registry.make_class(), member);
    // The label, the analysis word and the drag flag get distinctive values before the replicas
    // are made, so that finding them on both shows they were carried over.
    member->geometry.set_label(4, -7);
    member->analysis_words[1] = 11;
    member->dragged = 1;
    // A new replica advances the counter and takes the result as its label 0: from 40 the first
    // gets 41 and the second 42.
    replica_g_node3::counter = 40;
    auto* first = new replica_g_node3(member, &geometries);
    auto* second = new replica_g_node3(member, &geometries);
    EXPECT_EQ(member->replacement, second);
    for (replica_g_node3* r : {first, second}) {
        EXPECT_EQ(r->owning_set(), s);
        EXPECT_EQ(r->is_active_member(), 0);
        EXPECT_EQ(r->geometry.class_number(), member->geometry.class_number());
        EXPECT_EQ(r->geometry.label(4), -7);
        EXPECT_EQ(r->analysis_words[1], 11);
        EXPECT_EQ(r->dragged, 1);
        EXPECT_EQ(r->is_engine_node(), 1);
        EXPECT_EQ(r->is_fixed(), 0);
        EXPECT_EQ(r->owner_lookup(), member);
        EXPECT_EQ(r->represented_node(), member);
    }
    EXPECT_EQ(first->geometry.label(0), 41);
    EXPECT_EQ(second->geometry.label(0), 42);
    // A replica's reports reach its source.
    second->merge_reported(ZEM3_G_WELL_DEFINED);
    EXPECT_EQ(member->reported(), ZEM3_G_WELL_DEFINED);
    // The source names the replica made last. Once that one is destroyed the source has no
    // replacement: it does not fall back to the first, which still exists here.
    second->destroy();
    EXPECT_EQ(member->replacement, nullptr);
    first->destroy();
    s->destroy();
}

TEST_F(EngineNodes3, AMemberNodeAttachesItsEntriesOnlyWhileEvaluated)
{
    g_node* a = point({0, 0, 0});
    g_node* b = point({1, 0, 0});
    g_node* c = point({2, 0, 0});
    d_node* ab = join(a, b, ZEM3_DISTANCE, 1.0);
    d_node* bc = join(b, c, ZEM3_DISTANCE, 1.0);
    pointer_stack3 held;
    // The entries follow the stack from its top: the end pushed last is entries[0], the one pushed
    // first entries[1], and a null ends them.
    held.push(ab->first_end);
    held.push(bc->second_end());
    auto* m = new member_g_node3(held, &geometries);
    EXPECT_EQ(m->entries[0], bc->second_end());
    EXPECT_EQ(m->entries[1], ab->first_end);
    EXPECT_EQ(m->entries[2], nullptr);
    EXPECT_EQ(m->skip_evaluation(), 1);
    // The reset detaches both held ends and evaluate() attaches them again. After solve() the node
    // is in the list it was given and the first end is detached once more.
    m->reset_reported();
    EXPECT_EQ(ab->first_end->state, entry_detached);
    EXPECT_EQ(bc->second_end()->state, entry_detached);
    const vector3 before = a->geometry.position();
    EXPECT_EQ(m->evaluate(1, 1), 1);
    EXPECT_EQ(ab->first_end->state, entry_attached);
    EXPECT_EQ(bc->second_end()->state, entry_attached);
    EXPECT_EQ(a->geometry.position().x, before.x);  // nothing placed
    node_list_holder3 solved(&counters);
    EXPECT_EQ(m->solve(&solved, nullptr, 0, nullptr), 1);
    EXPECT_EQ(m->list3(), &solved);
    EXPECT_EQ(ab->first_end->state, entry_detached);
    m->destroy();
}

TEST_F(EngineNodes3, MergingAProxyChangesNothingForItselfOrAnotherTop)
{
    g_node* n = line({0, 0, 0}, {1, 0, 0});
    g_node* other = line({0, 1, 0}, {1, 0, 0});
    auto* p = new proxy_g_node3(n, &geometries, nullptr);
    n->add_proxy(p);
    g_node* q = point({5, 5, 5});
    // The distance hangs on the proxy, so p has degree 1 and n has 0; the degrees show below
    // whether a merge moved it.
    join(p, q, ZEM3_DISTANCE, 2.0);
    EXPECT_EQ(p->stood_for(), n);
    EXPECT_EQ(p->represented_node(), n);
    EXPECT_EQ(p->geometry.label(0), n->geometry.label(0));
    p->merge_with(p, nullptr);
    p->merge_with(other, nullptr);
    EXPECT_EQ(n->proxy(0), p);
    EXPECT_EQ(p->degree, 1);
    EXPECT_EQ(n->degree, 0);
    // With the node it stands for it proceeds: the distance moves to n and
    // the proxy goes.
    p->merge_with(n, nullptr);
    // The merge used the proxy up, so p must not be touched from here on.
    EXPECT_EQ(n->proxy(0), nullptr);
    EXPECT_EQ(n->degree, 1);
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(EngineNodes3, ParallelCyclesAndTheParallelsThatTieAComponent)
{
    current_context3().constraint_list = &constraints;
    // Three coincident lines (same-kind coincidences) with no parallel.
    g_node* a = line({0, 0, 0}, {1, 0, 0});
    g_node* b = line({0, 0, 0}, {1, 0, 0});
    g_node* c = line({0, 0, 0}, {1, 0, 0});
    join(a, b, ZEM3_COINCIDENT);
    join(b, c, ZEM3_COINCIDENT);
    const int before = constraint_count();
    // Tying three lines takes two parallels, one fewer than the lines. Both are added with solved
    // at 1, and a second call finds nothing left to join.
    EXPECT_EQ(g_node::link_component_parallel(a, &constraints), 2);
    EXPECT_EQ(constraint_count(), before + 2);
    int solved_parallels = 0;
    for (node_link3* l : constraints.snapshot()) {
        auto* d = static_cast<constraint_node3*>(l)->as_d_node();
        solved_parallels += d && d->kind() == ZEM3_PARALLEL && d->solved == 1 ? 1 : 0;
    }
    EXPECT_EQ(solved_parallels, 2);
    EXPECT_EQ(node_mark3::word(), 0u);
    EXPECT_EQ(g_node::link_component_parallel(a, &constraints), 0);  // joined already
    EXPECT_EQ(node_mark3::word(), 0u);

    // A triangle of parallels closes a cycle; a chain does not.
    g_node* x = line({0, 0, 0}, {0, 1, 0});
    g_node* y = line({1, 0, 0}, {0, 1, 0});
    g_node* z = line({2, 0, 0}, {0, 1, 0});
    join(x, y, ZEM3_PARALLEL);
    join(y, z, ZEM3_PARALLEL);
    struct row {
        const char* name;
        bool close;
        int cycle;
    };
    // The rows share one graph and must stay in this order: the triangle row adds z-x to the chain
    // x-y-z, and nothing takes it off again.
    for (const row& r : {row{"a chain", false, 0}, row{"a triangle", true, 1}}) {
        SCOPED_TRACE(r.name);
        if (r.close)
            join(z, x, ZEM3_PARALLEL);
        node_mark3 mark;
        // The search runs with 0 as its second argument; the call with 1 after it takes the marks
        // off the lines before the bit is given up at the end of the row.
        EXPECT_EQ(x->parallel_cycle(mark.bit(), 0, nullptr), r.cycle);
        x->parallel_cycle(mark.bit(), 1, nullptr);
        for (g_node* g : {x, y, z})
            EXPECT_EQ(g->has_mark(mark.bit()), 0);
    }

    // A long chain of coincident lines is walked without recursion.
    std::vector<g_node*> chain{line({0, 0, 0}, {0, 0, 1})};
    // One line plus 20000 more gives the 20001 entries expected below. The new line is pushed
    // before the join, so its predecessor sits at size() - 2.
    for (int i = 0; i < 20000; ++i) {
        chain.push_back(line({0, 0, 0}, {0, 0, 1}));
        join(chain[chain.size() - 2], chain.back(), ZEM3_COINCIDENT);
    }
    node_mark3 mark;
    pointer_stack3 component;
    chain[0]->mark_and_spread_active(mark.bit(), &component);
    EXPECT_EQ(component.count(), 20001);
    // A second walk with the same bit and no stack takes the marks off again.
    chain[0]->mark_and_spread_active(mark.bit(), nullptr);
    EXPECT_EQ(chain.back()->has_mark(mark.bit()), 0);
}

TEST_F(EngineNodes3, ClassPairs)
{
    class_registry3 registry;
    g_node* a = line({0, 0, 0}, {1, 0, 0});
    g_node* b = line({0, 1, 0}, {0, 1, 0});
    g_node* c = line({0, 2, 0}, {1, 0, 0});
    // Lines a and c share a class and b has its own, so a pair starting from a matches c, and b
    // only once b is its second node.
    rigid_class3* first = registry.make_class();
    new class_member3(first, a);
    new class_member3(first, c);
    new class_member3(registry.make_class(), b);
    a->geometry.set_label(4, 3);
    class_pair3 pair{a, nullptr};
    pair.accept(b);  // without a second node: unchanged
    EXPECT_EQ(pair.first, a);
    EXPECT_EQ(pair.matches(c), 1);
    EXPECT_EQ(pair.matches(b), 0);
    EXPECT_EQ(pair.signed_class(), 3);
    pair.second = b;
    EXPECT_EQ(pair.matches_either(b), 1);
    EXPECT_EQ(pair.matches_either(c), 1);
    // With a second node present, accept() settles the pair on the node given: b becomes first and
    // second is emptied.
    pair.accept(b);
    EXPECT_EQ(pair.first, b);
    EXPECT_EQ(pair.second, nullptr);
    pair.clear();
    EXPECT_EQ(pair.first, nullptr);
}

}  // namespace

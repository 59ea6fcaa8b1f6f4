// Rigid classes, the class registry and the pair table.

#include "graph_fixture.h"

#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"

#include <gtest/gtest.h>

namespace {

// Checks how rigid classes, their registry and the pair table keep the relations between numbered
// classes when classes merge, run empty or are destroyed. The table tests use a pair_table alone;
// the graph tests attach lines to classes and let g_node::join_rigid_classes work on the table and
// constraint list set in the current context. The destructor resets those two context pointers
// because the table is a local of the test body and is gone by then.
class RigidClasses3 : public graph_test {
protected:
    ~RigidClasses3() override
    {
        current_context3().pairs = nullptr;
        current_context3().constraint_list = nullptr;
    }
};

TEST(PairTable3, LayoutAndRelations)
{
    pair_table t(3);
    // A table for n classes holds a triangle of n(n+1)/2 words, here 3*4/2 = 6. The indices below
    // fit hi(hi-1)/2 + lo-1, so (1, 2) and (2, 1) share word 1 and (3, 3) takes word 5.
    EXPECT_EQ(t.word_count(), 6);
    EXPECT_EQ(pair_table::index(1, 1), 0);
    EXPECT_EQ(pair_table::index(1, 2), 1);
    EXPECT_EQ(pair_table::index(2, 1), 1);
    EXPECT_EQ(pair_table::index(2, 2), 2);
    EXPECT_EQ(pair_table::index(3, 3), 5);
    // Class 0 is paired with itself without a mark, while class 3 needs one.
    EXPECT_EQ(t.is_paired(0, 0), 1);
    EXPECT_EQ(t.is_paired(0, 3), 0);
    EXPECT_EQ(t.is_paired(3, 3), 0);
    t.mark_paired(3, 3);
    EXPECT_EQ(t.is_paired(3, 3), 1);
    t.mark_paired(1, 2);
    EXPECT_EQ(t.is_paired(2, 1), 1);
    EXPECT_EQ(t.is_linked(1, 2), 0);
    t.mark_linked(2, 3);
    EXPECT_EQ(t.is_linked(3, 2), 1);
    // No d_node lives at these addresses. They are just two distinct values, so the table must not
    // follow the pointers it stores.
    auto* first = reinterpret_cast<d_node*>(0x10);
    auto* second = reinterpret_cast<d_node*>(0x20);
    t.add_pair(1, 3, first);
    t.add_pair(1, 3, second);
    // A second add_pair for the same two classes does not replace the first constraint.
    EXPECT_EQ(t.pair_constraint(3, 1), first);
    EXPECT_EQ(t.pair_constraint(1, 2), nullptr);
    EXPECT_EQ(t.pair_constraint(0, 1), nullptr);
    // Merging copies a's relations to b and b's to a.
    t.merge_classes(1, 2);
    EXPECT_EQ(t.is_paired(2, 2), 1);  // (i=2, a=1) was paired
    EXPECT_EQ(t.is_paired(1, 1), 1);  // (i=1, b=2) was paired
    EXPECT_EQ(t.pair_constraint(3, 2), first);
    EXPECT_EQ(t.is_linked(1, 3), 1);
    // Class numbers beyond the table: no relation, never written.
    t.mark_paired(4, 1);
    t.add_pair(7, 1, second);
    EXPECT_EQ(t.is_paired(4, 1), 0);
    EXPECT_EQ(t.is_linked(1, 9), 0);
    EXPECT_EQ(t.pair_constraint(7, 1), nullptr);
    t.merge_classes(1, 99);
    EXPECT_EQ(t.is_paired(-1, 2), 0);
    pair_table empty(0);
    EXPECT_EQ(empty.is_paired(1, 1), 0);
    EXPECT_EQ(empty.is_paired(0, 0), 1);
}

TEST(PairTable3, ItemsGrowToTheLimitAndStop)
{
    pair_table t(200);
    auto* d = reinterpret_cast<d_node*>(0x40);
    int recorded = 0;
    for (int a = 1; a <= 200; ++a)
        for (int b = a; b <= 200; ++b) {
            t.add_pair(a, b, d);
            // The value is read back right after its add, so a pair refused at the limit counts 0.
            // The loops offer 200*201/2 = 20100 pairs.
            recorded += t.pair_constraint(a, b) != nullptr;
        }
    EXPECT_EQ(recorded, pair_table::max_items - 1);  // slot 0 means none
}

TEST_F(RigidClasses3, ClassesJoinAndEmptyOnesGo)
{
    class_registry3 registry;
    std::vector<rigid_class3*> classes;
    for (int i = 0; i < 5; ++i)
        classes.push_back(registry.make_class());
    EXPECT_EQ(classes[4]->number, 5);
    EXPECT_EQ(static_cast<rigid_class3*>(registry.classes.last3()), classes[4]);
    g_node* a = line({}, {1, 0, 0});
    g_node* b = line({0, 1, 0}, {1, 0, 0});
    g_node* c = line({0, 2, 0}, {1, 0, 0});
    new class_member3(classes[4], a);
    new class_member3(classes[4], c);
    new class_member3(classes[1], b);
    EXPECT_EQ(a->geometry.class_number(), 5);
    EXPECT_EQ(a->geometry.direction().class_word, 5);
    EXPECT_EQ(b->geometry.class_number(), 2);
    pair_table table(5);
    table.mark_paired(5, 3);
    current_context3().pairs = &table;
    current_context3().constraint_list = &constraints;
    // Class 2 survives although class 5 has more members, so it is a and c that change their
    // number.
    d_node* tie = g_node::join_rigid_classes(a, b, ZEM3_ALIGNMENT_ALIGN);
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->kind(), ZEM3_PARALLEL);
    EXPECT_EQ(tie->list3(), &constraints);
    for (g_node* g : {a, b, c})
        EXPECT_EQ(g->geometry.class_number(), 2);
    EXPECT_TRUE(classes[4]->members.empty());
    EXPECT_EQ(table.is_paired(2, 3), 1);  // the relation of 5 moved to 2
    registry.drop_empty();
    // Classes 1, 3 and 4 had no members and 5 lost its two in the join, so one class of five
    // stays.
    EXPECT_EQ(registry.classes.count(), 1);
    EXPECT_EQ(static_cast<rigid_class3*>(registry.classes.first3())->number, 2);
    // A set class link leaves the rigid class label alone.
    test_geometry set_record{ZEM3_SET};
    auto* set = new set_g_node3(&set_record, &geometries, 0);
    // Members of a registry built for a set hang on set_class_link, apart from class_link, so a
    // can be in both classes at once.
    class_registry3 set_registry(set);
    rigid_class3* set_class = set_registry.make_class();
    auto* link = new class_member3(set_class, a);
    EXPECT_EQ(a->set_class_link, link);
    link->destroy();
    EXPECT_EQ(a->set_class_link, nullptr);
    EXPECT_EQ(a->geometry.class_number(), 2);
    EXPECT_EQ(a->classes_paired(*b), table.is_paired(2, 2));
    registry.clear();
    EXPECT_EQ(a->class_link, nullptr);
    EXPECT_EQ(a->geometry.class_number(), 0);
}

TEST_F(RigidClasses3, PairRecordsGoWithTheirClasses)
{
    class_registry3 registry;
    rigid_class3* x = registry.make_class();
    rigid_class3* y = registry.make_class();
    new rigid_class_pair3(x, y);
    EXPECT_EQ(registry.pairs.count(), 1);
    EXPECT_EQ(x->pair_ends.count(), 1);
    x->absorb(y);  // the pair joining the two goes
    EXPECT_EQ(registry.pairs.count(), 0);
    EXPECT_TRUE(y->pair_ends.empty());
    rigid_class3* z = registry.make_class();
    new rigid_class_pair3(x, z);
    // Destroying one end also takes the record off the other, so x keeps no entry for the dead z.
    z->destroy();
    EXPECT_EQ(registry.pairs.count(), 0);
    EXPECT_TRUE(x->pair_ends.empty());
}

}  // namespace

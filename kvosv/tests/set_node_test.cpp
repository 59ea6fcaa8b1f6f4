// Sets and copies: members, listing, ownership and the copy's proxy geometry.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/d_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/set_g_node.h"
#include "model/system_core.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A set record: the host builds these itself.
class set_record : public geometry {
public:
    int type() const override { return ZEM_SET; }
};

TEST(set_nodes, members_are_listed_after_the_top_level_geometry)
{
    dimension_system* system = SOLVnewdimsys();
    set_record s;
    point p(1, 1), q(2, 2);
    g_node* set = SOLVadd_g(system, &s);
    g_node* a = SOLVadd_g(system, &p);
    ASSERT_TRUE(set && a);
    ASSERT_NE(set->member_list(), nullptr);
    EXPECT_EQ(set->freedoms, 3);
    {
        system_context_guard guard(system->core()->state_record());
        auto* member = new g_node(&q, set->member_list(), ZEM_POINT);
        EXPECT_EQ(member->owner_node(), set);
        EXPECT_EQ(member->top_node(), set);
        EXPECT_EQ(member->system(), system->core());
        g_node* listed[4] = {};
        EXPECT_EQ(SOLVlistG(system, listed, 4), 3);
        EXPECT_EQ(listed[2], member);
        member->fixing = FIXING_FIXED;
        set->prepare_members();
        EXPECT_EQ(set->is_fixed_geometry(), 1);
        copy_node copy(a, nullptr);
        EXPECT_EQ(copy.source_node(), a);
        EXPECT_EQ(copy.representative(), a);
        EXPECT_EQ(copy.geometry_is_fixed(), 1);
        ASSERT_NE(copy.frustum(), nullptr);
        EXPECT_EQ(copy.frustum()->underlying_geometry(), a->frustum());
        vector2 at;
        copy.frustum()->point_position(at, 1);
        EXPECT_EQ(at.x, 1);
    }
    SOLVdeletedimsys(system);  // the member goes with its set
}

TEST(set_nodes, list_walkers_descend_into_members_and_sort_by_key)
{
    dimension_system system;
    system_core* core = system.core();
    system_context_guard guard(core->state_record());
    set_record s;
    point p(0, 0), q(1, 1), r(2, 2);
    g_node* set = core->add_g(&s);     // key 1
    g_node* a = core->add_g(&p);       // key 2
    auto* member = new g_node(&q, set->member_list(), ZEM_POINT);  // key 3
    g_node* b = core->add_g(&r);       // key 4
    // New nodes go to the front: b, a, set.
    core->geometry_list.sort_by_key();
    std::vector<g_node*> order;
    core->geometry_list.for_each_recursive([&](g_node* g) { order.push_back(g); });
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], set);
    EXPECT_EQ(order[3], member);  // right after its set
    core->geometry_list.set_moved_index(3);
    EXPECT_EQ(member->moved_index, 3);
    member->parallel_label = member->identical_label = 4;
    core->geometry_list.clear_class_labels();
    EXPECT_EQ(member->parallel_label, 0);
    EXPECT_EQ(member->identical_label, 4);
    core->geometry_list.clear_all_labels();
    EXPECT_EQ(member->identical_label, 0);

    auto* d = new d_node(nullptr, a, b, &core->d_node_list, ZEM_DISTANCE);
    d->status = 2;
    EXPECT_EQ(constraint_list::overdefining_count(core->d_node_list), 1);
    d->flags |= d_node::protected_flag;
    EXPECT_EQ(constraint_list::overdefining_count(core->d_node_list), 0);
    constraint_list::keep_status(core->d_node_list);
    d->status = 7;
    constraint_list::restore_kept_status(core->d_node_list);
    EXPECT_EQ(d->status, 2);
    constraint_list::hide_all_ends(core->d_node_list);
    EXPECT_EQ(a->incidence->active_count, 0);
}

}  // namespace

// Sets and copies: members, listing, ownership and the copy's proxy geometry.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/node_geometry.h"
#include "model/set_g_node.h"
#include "model/system_core.h"

#include <gtest/gtest.h>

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

}  // namespace

// The system core's model operations that are not about equations: pointer
// changes, set moves, transform queries and radius groups.

#include "tests/test_d_node.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/bounding_box.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/radius_group.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

namespace {

// A member as the radius member constraint makes one: it owns its entry in
// the group and takes it out when erased.
class member_r_node : public r_node {
public:
    // The base is built first, so the entry made after it can be given this node and put in the
    // group's member list.
    member_r_node(node_list* list, g_node* circle, radius_group_node* group)
        : r_node(list, circle, ZEM_RADIUS), member_entry(new radius_member_entry(group->group_members.get(), this))
    {
    }
    void erase() override
    {
        // The entry is reached through this object, so it is taken out before the base erase runs.
        member_entry->remove_and_delete();
        r_node::erase();
    }
    radius_member_entry* member_entry;
};

class model_operations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a new system. The core is a pointer obtained from that system and is not
        // released on its own.
        system = SOLVnewdimsys();
        core = system->core();
    }
    void TearDown() override { SOLVdeletedimsys(system); }
    dimension_system* system = nullptr;
    system_core* core = nullptr;
};

TEST_F(model_operations, pointer_changes_keep_the_analysis)
{
    point a(0, 0), b(1, 1), other(5, 5);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 1.0);
    dimension* second = SOLVnewDimension(ZEM_DISTANCE, 2.0);
    d_node* d = make_test_d_node(&core->d_node_list, p, q, ZEM_DISTANCE, record);
    double x = 1.0, y = 2.0;
    v_node* v = system->add_v(&x);
    e_node* e = SOLVadd_e(system, 1.0);
    // The state is set by hand, so the check at the end shows that none of the four pointer
    // changes altered it.
    core->analysis_state = 2;
    system->change_g_pointer(p, &other);
    system->change_d_pointer(d, second);
    system->change_v_pointer(v, &y);
    system->change_e_pointer(e, &other);
    EXPECT_EQ(p->geometry->as_app()->application, &other);
    EXPECT_EQ(d->end_object->application_dimension, second);
    EXPECT_EQ(v->geometry->as_app()->application, &y);
    EXPECT_EQ(e->equation->application_equation, &other);
    EXPECT_EQ(core->analysis_state, 2);
    system->change_d_pointer(nullptr, second);  // nothing to change
    SOLVdeleteDim(record);
    SOLVdeleteDim(second);
}

TEST_F(model_operations, only_geometry_moves_into_sets)
{
    point a(0, 0), b(1, 1);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    double x = 0.0;
    v_node* v = system->add_v(&x);
    // The call answers 0 when it refuses a move and 1 when it makes one.
    EXPECT_EQ(system->move_to_set(p, q), 0);  // q is no set
    EXPECT_EQ(system->move_to_set(v, q), 0);
    // A null set brings the member to the front of the geometry list.
    EXPECT_EQ(system->move_to_set(p, nullptr), 1);
    EXPECT_EQ(core->geometry_list.first(), p);
}

TEST_F(model_operations, transforms_read_before_any_evaluation_are_the_identity)
{
    point a(3, 4);
    g_node* p = SOLVadd_g(system, &a);
    // The nines make sure that every entry, the bottom row included, has to be written by the
    // call.
    double m[3][3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    double s1 = 0, s2 = 0;
    engine_settings* s = core->settings();
    s->node_transform_mode = 0;
    s->saved_transform_mode = 0;
    EXPECT_EQ(system->enquire_transform(p, m, &s1, &s2), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(m[i][j], i == j ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(s1, 1.0);
    EXPECT_DOUBLE_EQ(s2, 1.0);
    EXPECT_EQ(s->node_transform_mode, 0);
    // After an evaluation the saved mode's transform is read and the mode put back.
    s->saved_transform_mode = 1;
    // Saved mode 1 reads the first transform, and a translation ends up in the third column: (2,
    // -1) gives m[0][2] = 2 and m[1][2] = -1. The current mode is 0 before the call and must be 0
    // again after it.
    p->frustum()->first_transform.set_translation(vector2(2, -1));
    // Both scale outputs may be null, and only the lowest bit of the answer is checked.
    EXPECT_EQ(system->enquire_transform(p, m, nullptr, nullptr) & 1, 1);
    EXPECT_DOUBLE_EQ(m[0][2], 2.0);
    EXPECT_DOUBLE_EQ(m[1][2], -1.0);
    EXPECT_EQ(s->node_transform_mode, 0);
    EXPECT_EQ(s->saved_transform_mode, 1);
}

TEST_F(model_operations, a_radius_group_of_two_goes_with_one_member)
{
    circle c1(0, 0, 1), c2(4, 0, 1), c3(8, 0, 1);
    g_node* k1 = SOLVadd_g(system, &c1);
    g_node* k2 = SOLVadd_g(system, &c2);
    g_node* k3 = SOLVadd_g(system, &c3);
    auto* pair = new radius_group_node(&core->geometry_list, k1);
    // Plain members leave their entries behind: the group removes them itself.
    r_node* m1 = new r_node(&core->r_node_list, k1, ZEM_RADIUS);
    r_node* m2 = new r_node(&core->r_node_list, k2, ZEM_RADIUS);
    // The new entry registers itself in the group's list, so its pointer is not kept here.
    new radius_member_entry(pair->group_members.get(), m1);
    new radius_member_entry(pair->group_members.get(), m2);
    EXPECT_EQ(pair->group_member_count(), 2);
    EXPECT_EQ(pair->member_test(m1), 1);
    // Neither member carries a dimension, so nothing holds the radius yet.
    EXPECT_EQ(pair->is_radius_held(), 0);
    double r = 0.0;
    // A radius set on the group reaches the members' circles: k2 was drawn with radius 1 and now
    // reads 2.5.
    pair->set_radius(2.5);
    EXPECT_DOUBLE_EQ(k2->frustum()->circle_radius(1), 2.5);
    EXPECT_EQ(pair->radius(r), 1);
    EXPECT_DOUBLE_EQ(r, 2.5);
    // Dropping one of two would leave a group of one, so both r-nodes leave the list. Neither
    // pair, m1 nor m2 may be used after this call.
    pair->drop_member(m1);  // the whole group and both members go
    EXPECT_EQ(core->r_node_list.count(), 0);
    // No active incidence is left on k1, which the next group uses again.
    EXPECT_EQ(k1->second_incidence->active_count, 0);

    auto* three = new radius_group_node(&core->geometry_list, k1);
    r_node* n[3];
    g_node* circles[3] = {k1, k2, k3};
    // These members take out their own entries when erased, which the drop of a single member
    // below relies on.
    for (int i = 0; i < 3; ++i)
        n[i] = new member_r_node(&core->r_node_list, circles[i], three);
    dimension* radius = SOLVnewDimension(ZEM_RADIUS, 1.0);
    // This node has a dimension but no entry in the group, so the list holds four r-nodes while
    // the group still counts three members.
    new r_node(&core->r_node_list, k1, ZEM_RADIUS, radius);
    EXPECT_EQ(three->is_radius_held(), 1);  // an application radius holds it
    // Three members become two, which is still a group, so it stays. The list goes from four nodes
    // to three: two members and the node with the dimension.
    three->drop_member(n[2]);  // only that member
    EXPECT_EQ(core->r_node_list.count(), 3);
    EXPECT_EQ(three->group_member_count(), 2);
    g_node* out = nullptr;
    // The group resolves to itself, with -1 as the answer.
    EXPECT_EQ(three->resolve_node(&out, 0), -1);
    EXPECT_EQ(out, three);
    SOLVdeleteDim(radius);
}

TEST_F(model_operations, a_variable_extends_the_box_at_its_value_pair)
{
    double x = 3.0;
    v_node* v = system->add_v(&x);
    bounding_box box;
    v->add_to_bounding_box(box);
    EXPECT_EQ(box.count, 1);
    EXPECT_DOUBLE_EQ(box.size(), 0.0);
    // The box already took in the first variable at 3, so reusing x only decides where the second
    // one extends it. One point has size 0, and a second at another value makes the size positive.
    x = -1.0;
    v_node* w = system->add_v(&x);
    w->add_to_bounding_box(box);
    EXPECT_EQ(box.has_several_points(), 1);
    EXPECT_GT(box.size(), 0.0);
}

}  // namespace

// The internal structure of rigid sets: what members fix of the body, the
// common-axis test, position groups, direction classes with their relations
// and the internal joins among members, radius nodes, and the set structure
// the analysis run builds for a problem made through the am classes.

#include "graph_fixture.h"
#include "pipeline_fixture.h"

#include "interface/amConstraint.h"
#include "model/pointer_stack3.h"
#include "model/r_node3.h"
#include "model/rigid_classes3.h"
#include "model/set_structure3.h"

#include <vector>

namespace {

// These tests call the set's structure methods directly, so the helpers do the evaluation reset by
// hand, on a set as it is made and on a member before it joins.
class SetStructure3 : public graph_test {
public:
    // The default leaves the set's freedoms to its members, which the tables below depend on;
    // ZEM3_DOF_ALL makes dof_status answer 6 regardless of them.
    set_g_node3* set(int dof = ZEM3_DOF_GEOMETRIES_ONLY)
    {
        records.emplace_back(ZEM3_SET, vector3{}, vector3{0, 0, 1}, 1.0, dof);
        auto* s = new set_g_node3(&records.back(), &geometries, 0);
        s->reset_for_evaluation();
        return s;
    }
    g_node* member(set_g_node3* s, int kind, vector3 p, vector3 d = {0, 0, 1})
    {
        g_node* g = add(kind, p, d);
        g->reset_for_evaluation();
        s->join_set(g);
        return g;
    }
    // Only for lists that hold constraint nodes, since the casts are unchecked.
    static int internal_of_kind(const node_list3& list, int kind)
    {
        int n = 0;
        list.for_each([&](node_link* l) {
            d_node* d = static_cast<constraint_node3*>(static_cast<node_link3*>(l))->as_d_node();
            // The whole && chain is the condition of the ?:, so an entry that is no d_node adds 0
            // before its kind is asked for.
            n += d && d->is_internal() && d->kind() == kind ? 1 : 0;
        });
        return n;
    }
};

// One node of a table row. A point needs a direction here as well, but it adds nothing to the
// expected codes: one point gives 3, its position alone.
struct shape {
    int kind;
    vector3 p, d;
};

// The code counts the freedoms of the body that the members take away, from 0 to 6. Members that
// repeat what another already fixes add nothing, so the codes of single members can't simply be
// summed.
TEST_F(SetStructure3, WhatTheMembersFixOfTheBody)
{
    struct row {
        const char* name;
        std::vector<shape> members;
        int code;
    };
    // A line takes 4, leaving the slide along it and the spin about it. A point on the line stops
    // the slide (5); a point beside it stops the spin too (6). A second parallel plane adds
    // nothing to the first one's 3. The normals z, y and (0,1,1) are all perpendicular to x, so
    // the slide along x stays free and three planes give 5.
    const row rows[] = {
        {"nothing", {}, 0},
        {"one point", {{ZEM3_POINT, {1, 2, 3}, {0, 0, 1}}}, 3},
        {"one line", {{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}}, 4},
        {"one circle", {{ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}}}, 5},
        {"a point and a line through it", {{ZEM3_POINT, {2, 0, 0}, {0, 0, 1}}, {ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}}, 5},
        {"a point and a line beside it", {{ZEM3_POINT, {0, 2, 0}, {0, 0, 1}}, {ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}}, 6},
        {"two parallel planes", {{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}}, {ZEM3_PLANE, {0, 0, 5}, {0, 0, 1}}}, 3},
        {"two planes at an angle", {{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}}, {ZEM3_PLANE, {0, 0, 0}, {1, 0, 0}}}, 5},
        {"three planes, normals not coplanar",
         {{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}}, {ZEM3_PLANE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_PLANE, {0, 0, 0}, {0, 1, 0}}},
         6},
        {"three planes about one axis",
         {{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}}, {ZEM3_PLANE, {0, 0, 0}, {0, 1, 0}}, {ZEM3_PLANE, {0, 0, 0}, {0, 1, 1}}},
         5},
        {"two points", {{ZEM3_POINT, {0, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {0, 0, 4}, {0, 0, 1}}}, 5},
        {"a line and a plane along it", {{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_PLANE, {0, 0, 3}, {0, 0, 1}}}, 5},
        {"two parallel lines apart", {{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_LINE, {0, 3, 0}, {1, 0, 0}}}, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = set();
        for (const shape& m : r.members)
            member(s, m.kind, m.p, m.d);
        // With 0 every member counts. For a set that leaves its freedoms to its members,
        // dof_status must agree with that count.
        EXPECT_EQ(s->fixed_freedoms(0), r.code);
        EXPECT_EQ(s->dof_status(), r.code);
    }
    // A set whose application says all six freedoms: 6 whatever its members.
    set_g_node3* all = set(ZEM3_DOF_ALL);
    // By its members alone this set would give 3, so the 6 can only come from the set's own
    // setting.
    member(all, ZEM3_POINT, {0, 0, 0});
    EXPECT_EQ(all->dof_status(), 6);
    // Only the fixed members when asked.
    set_g_node3* s = set();
    member(s, ZEM3_POINT, {0, 0, 0});
    g_node* l = member(s, ZEM3_LINE, {0, 5, 0}, {1, 0, 0});
    // The point lies 5 off the line, so together they fix everything. No member is fixed yet,
    // hence 0 on the next line; once the line is, it counts its own 4 and the point is still left
    // out.
    EXPECT_EQ(s->fixed_freedoms(0), 6);
    EXPECT_EQ(s->fixed_freedoms(1), 0);
    l->negate_freedoms();
    EXPECT_EQ(s->fixed_freedoms(1), 4);
}

// In these rows 2 means the nodes agree on one axis, 3 that they do not, and 0 that there is
// nothing to judge by.
TEST_F(SetStructure3, WhetherNodesLieAboutOneAxis)
{
    struct row {
        const char* name;
        std::vector<shape> nodes;
        // Expected codes for a second argument of 1 and of 0. With 0 only directions matter:
        // points say nothing and the offset between parallel lines is ignored.
        int with_points, without;
    };
    // Two lines along x, 2 apart, show the difference: their directions agree (2), but their
    // positions allow no single axis (3). Two distinct points define an axis by themselves, and a
    // third point off it breaks it.
    const row rows[] = {
        {"two parallel distinct lines", {{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_LINE, {0, 2, 0}, {1, 0, 0}}}, 3, 2},
        {"a plane and a line along its normal",
         {{ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}}, {ZEM3_LINE, {3, 0, 0}, {0, 0, 1}}}, 2, 2},
        {"two distinct points", {{ZEM3_POINT, {0, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {1, 0, 0}, {0, 0, 1}}}, 2, 0},
        {"three points not on one line",
         {{ZEM3_POINT, {0, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {1, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {0, 1, 0}, {0, 0, 1}}},
         3, 0},
        {"three points on one line",
         {{ZEM3_POINT, {0, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {1, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {3, 0, 0}, {0, 0, 1}}},
         2, 0},
        {"two lines at an angle", {{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_LINE, {0, 0, 0}, {0, 1, 0}}}, 3, 3},
        {"a line and two points on it",
         {{ZEM3_LINE, {0, 0, 0}, {1, 0, 0}}, {ZEM3_POINT, {1, 0, 0}, {0, 0, 1}}, {ZEM3_POINT, {4, 0, 0}, {0, 0, 1}}},
         2, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        pointer_stack3 stack;
        for (const shape& n : r.nodes)
            stack.push(add(n.kind, n.p, n.d));
        // Both calls use the same stack, so the first must leave its nodes in place for the
        // second.
        EXPECT_EQ(common_axis_code(stack, 1), r.with_points);
        EXPECT_EQ(common_axis_code(stack, 0), r.without);
    }
}

// The steps build on each other: the ties make the members active, repartition follows, then
// groups and classes are built, and the internal joins come last.
TEST_F(SetStructure3, GroupsClassesAndTheJoinsAmongMembers)
{
    set_g_node3* s = set();
    g_node* p1 = member(s, ZEM3_POINT, {1, 0, 0});
    g_node* p2 = member(s, ZEM3_POINT, {1, 0, 0});
    g_node* l1 = member(s, ZEM3_LINE, {1, 0, 0}, {1, 0, 0});
    g_node* l2 = member(s, ZEM3_LINE, {0, 0, 5}, {0, 1, 0});
    // Members count for the set's structure while they are active.
    for (g_node* g : {p1, p2, l1, l2})
        tie(g, point({9, 9, 9}), ZEM3_DISTANCE, 1.0);
    s->repartition();
    s->build_groups_and_classes();
    // Two points at one place share a group; a line there does not.
    ASSERT_NE(p1->position_group_link, nullptr);
    EXPECT_EQ(static_cast<position_link3*>(p1->position_group_link)->group(),
              static_cast<position_link3*>(p2->position_group_link)->group());
    EXPECT_NE(static_cast<position_link3*>(l1->position_group_link)->group(),
              static_cast<position_link3*>(p1->position_group_link)->group());
    // The groups are p1 with p2, l1, and l2. Although l1 passes through the points' place, it
    // keeps a group of its own.
    EXPECT_EQ(s->position_group_count, 3);
    // Two perpendicular lines: two classes joined by one relation.
    ASSERT_NE(l1->set_class_link, nullptr);
    ASSERT_NE(l2->set_class_link, nullptr);
    EXPECT_NE(static_cast<class_member3*>(l1->set_class_link)->rigid_class(),
              static_cast<class_member3*>(l2->set_class_link)->rigid_class());
    int relations = 0;
    s->classes.pairs.for_each([&](node_link*) { ++relations; });
    EXPECT_EQ(relations, 1);
    node_list_holder3 own(&counters);
    // The result tells that joins were added, not how many: three are counted below, and the
    // pinned set returns 0.
    EXPECT_EQ(s->add_internal_joins(&constraints, &own), 1);
    EXPECT_EQ(internal_of_kind(constraints, ZEM3_PERPENDICULAR), 1);
    // p1, p2 and l1 all pass through (1,0,0), and two joins are enough to link three members; l2
    // runs at z = 5 and misses that place. Either kind is accepted, so only the sum is checked.
    EXPECT_EQ(internal_of_kind(constraints, ZEM3_CONCENTRIC) + internal_of_kind(constraints, ZEM3_COINCIDENT), 2);
    constraints.for_each([&](node_link* l) {
        d_node* d = static_cast<constraint_node3*>(static_cast<node_link3*>(l))->as_d_node();
        if (d && d->is_internal() && d->kind() == ZEM3_PERPENDICULAR) {
            // Both lines belong to one rigid body, so their right angle already holds and the join
            // must not be left as work to solve.
            EXPECT_EQ(d->solved, 1);
        }
    });
    // A pinned set adds none.
    set_g_node3* pinned = set();
    member(pinned, ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
    pinned->toggle_fixed();
    EXPECT_EQ(pinned->add_internal_joins(&constraints, &own), 0);
    // Members that are round get a radius node each, once.
    set_g_node3* round = set();
    g_node* c = member(round, ZEM3_CYLINDER, {0, 0, 0});
    tie(c, point({5, 5, 5}), ZEM3_DISTANCE, 1.0);
    round->repartition();
    node_list_holder3 radii(&counters);
    EXPECT_EQ(round->add_radius_nodes(&radii), 1);
    ASSERT_NE(c->radius_node, nullptr);
    r_node3* first = c->radius_node;
    // A second call must keep the node the cylinder already has, hence the comparison of pointers.
    round->add_radius_nodes(&radii);
    EXPECT_EQ(c->radius_node, first);
    radii.delete_all();
}

TEST_F(SetStructure3, MemberSearches)
{
    set_g_node3* s = set();
    g_node* l = member(s, ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
    g_node* q = member(s, ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
    tie(l, point({1, 1, 1}), ZEM3_DISTANCE, 1.0);
    tie(q, point({2, 2, 2}), ZEM3_DISTANCE, 1.0);
    s->repartition();
    s->build_groups_and_classes();
    // The result is 0 where the set has a class along the direction and 1 where it has none. The
    // sense does not matter: -x finds the class of l, which points along +x, while no member has
    // direction y.
    EXPECT_EQ(s->has_direction_class_along(unit_vector3(-1, 0, 0)), 0);
    EXPECT_EQ(s->has_direction_class_along(unit_vector3(0, 1, 0)), 1);
    // Two points apart along the plane's normal are ordered along it; two
    // apart along no class direction are between no member.
    g_node* low = point({4, 4, 0});
    g_node* high = point({4, 4, 6});
    g_node* aside = point({4, 9, 0});
    // The direction from one point to the other picks the member: (0,0,6) runs along the normal of
    // q, (0,5,0) along no member's direction, and (5,0,0) along l.
    EXPECT_EQ(s->find_member_between(low, high), q);
    EXPECT_EQ(s->find_member_between(low, aside), nullptr);
    EXPECT_EQ(s->find_member_between(low, point({9, 4, 0})), l);
    // Through same-kind joins, then through parallels only.
    g_node* outside = line({0, 3, 0}, {1, 0, 0});
    // The three lines lie 3 apart although they are tied as coincident: the searches follow the
    // joins, not the positions.
    g_node* far = line({0, 6, 0}, {1, 0, 0});
    d_node* k = tie(far, outside, ZEM3_COINCIDENT);
    tie(outside, l, ZEM3_COINCIDENT);
    EXPECT_EQ(far->reach_set_member(s, nullptr), l);
    // The second argument is a join the search may not use. Without k there is no way out of far,
    // so nothing is reached.
    EXPECT_EQ(far->reach_set_member(s, k), nullptr);
    // Both ties on the way are coincidences, which this search does not follow.
    EXPECT_EQ(far->reach_parallel_member(s, nullptr), nullptr);
    // A node that is itself a member of the set is its own answer.
    EXPECT_EQ(l->reach_set_member(s, nullptr), l);
}

class SetStructureInTheRun3 : public pipeline_test {};

TEST_F(SetStructureInTheRun3, TheRunJoinsPerpendicularMembersAndLeavesNoTemporaryJoins)
{
    amCLine l1(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0)), l2(mgPoint_c(0, 0, 5), mgUnitVector_c(0, 1, 0));
    amCPoint p(mgPoint_c(9, 9, 9)), r(mgPoint_c(-9, 9, 9));
    amCSet body(&sys);
    put(body, l1);
    put(body, l2);
    part(p);
    part(r);
    // Each line gets a distance to a point outside the body, because members count for the set's
    // structure only while they are active.
    amDistanceDim d1(3.0, &l1, &p, &sys), d2(4.0, &l2, &r, &sys);
    analyse();
    EXPECT_TRUE(core().analysis.empty());
    int perpendicular = 0;
    for (d_node* d : internal_between(node(l1), node(l2)))
        perpendicular += d->kind() == ZEM3_PERPENDICULAR ? 1 : 0;
    // Exactly one: the run must neither miss the right angle between the lines nor state it twice.
    EXPECT_EQ(perpendicular, 1);
}

TEST_F(SetStructureInTheRun3, DerivedMembersEachTakeALabelOfTheirOwn)
{
    // A point beside a line, offset along the plane's normal: the set derives
    // the plane through the point and the line.
    amCPoint s(mgPoint_c(0, 0, 5));
    // The line runs along x and the point lies 5 above it in z, so the plane through both spans x
    // and z and its normal is along y. That differs from the normal of q, which is z.
    amCLine t(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0));
    amCPlane q(mgPoint_c(0, 0, -3), mgUnitVector_c(0, 0, 1));
    amCPoint a(mgPoint_c(9, 9, 9)), b(mgPoint_c(-9, 9, 9)), c(mgPoint_c(9, -9, 9));
    amCSet body(&sys);
    put(body, s);
    put(body, t);
    put(body, q);
    part(a);
    part(b);
    part(c);
    amDistanceDim d1(1.0, &s, &a, &sys), d2(2.0, &t, &b, &sys), d3(3.0, &q, &c, &sys);
    analyse();
    set_g_node3* set = node(body)->as_set();
    ASSERT_NE(set, nullptr);
    std::vector<g_node*> own;
    set->own_nodes.for_each([&](node_link* l) {
        own.push_back(static_cast<node_base3*>(static_cast<node_link3*>(l))->as_g_node());
    });
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->kind(), ZEM3_PLANE);
    // Tested as parallel rather than equal, since the normal of the derived plane may point either
    // way along y.
    EXPECT_TRUE(own[0]->geometry.direction().is_parallel(unit_vector3(0, 1, 0)));
    // The derived plane has no am object behind it, so its label must be nonzero and differ from
    // those of all six geometries made above, members and outside points alike.
    const std::int32_t label = own[0]->geometry.label(0);
    EXPECT_NE(label, 0);
    for (amCGeometry* g : {static_cast<amCGeometry*>(&s), static_cast<amCGeometry*>(&t),
                           static_cast<amCGeometry*>(&q), static_cast<amCGeometry*>(&a),
                           static_cast<amCGeometry*>(&b), static_cast<amCGeometry*>(&c)})
        EXPECT_NE(node(*g)->geometry.label(0), label);
    EXPECT_NE(own[0]->geometry.class_number(), 0);
    EXPECT_TRUE(core().analysis.empty());
}

}  // namespace

// Rigid groups: geometries joined by a rigid relation are placed as one rigid
// set node from the constraints that leave the group, and every node of the
// group moves by the one transform found.

#include "constructive/composites/rigid_set_node.h"
#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/chirality.h"
#include "model/d_node_kinds.h"
#include "model/g_node_list.h"
#include "model/internal_dimension.h"
#include "model/pointer_stack.h"
#include "model/system_state.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The rigid set node the last evaluation made, if any.
rigid_set_node* find_rigid_set_node(sketch_builder& s)
{
    rigid_set_node* found = nullptr;
    s.system->core()->work_lists[1].for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (g->composite_kind() == 5 && !g->composite)
            found = static_cast<rigid_set_node*>(g);
    });
    return found;
}

// Points P, Q (and R when asked) drawn at one place and joined by
// ZEM_COINCIDENT; P at 5 from fixed A (0, 0), Q at 7 from fixed B (10, 0).
struct coincident_group {
    sketch_builder s;
    g_node* a;
    g_node* b;
    std::vector<g_node*> points;
    std::vector<d_node*> links;
    d_node* da;
    d_node* db;
    coincident_group(double x, double y, int count)
    {
        a = s.add_point(0, 0);
        b = s.add_point(10, 0);
        for (int i = 0; i < count; ++i)
            points.push_back(s.add_point(x, y));
        s.fix(a);
        s.fix(b);
        for (int i = 1; i < count; ++i)
            links.push_back(s.constrain(ZEM_COINCIDENT, points[0], points[i]));
        da = s.distance(a, points[0], 5.0);
        db = s.distance(b, points[1], 7.0);
    }
    point& record(int i) { return s.record<point>(2 + i); }
};

struct group_case {
    const char* name;
    double drawn_y;
    int points;
};

class rigid_group : public testing::TestWithParam<group_case> {};

// Both circles about A and B meet at x = 3.8, y = +-sqrt(25 - 3.8^2): the
// group ends at the one on its drawn side, every point of it at one place.
TEST_P(rigid_group, solves_as_one_set_on_its_drawn_side)
{
    const group_case& c = GetParam();
    coincident_group g(4.0, c.drawn_y, c.points);
    g.s.evaluate();
    ASSERT_NE(find_rigid_set_node(g.s), nullptr) << "the group is placed by a rigid set node";
    const double y = std::copysign(std::sqrt(25.0 - 3.8 * 3.8), c.drawn_y);
    for (int i = 0; i < c.points; ++i) {
        EXPECT_NEAR(g.record(i).x, 3.8, 1e-8) << i;
        EXPECT_NEAR(g.record(i).y, y, 1e-8) << i;
        EXPECT_EQ(g.s.status(g.points[i]), G_WELL_DEFINED) << i;
    }
    EXPECT_NEAR(std::hypot(g.record(0).x, g.record(0).y), 5.0, 1e-8);
    EXPECT_NEAR(std::hypot(g.record(1).x - 10.0, g.record(1).y), 7.0, 1e-8);
    for (d_node* d : g.links)
        EXPECT_EQ(g.s.status(d), D_SOLVED);
    EXPECT_EQ(g.s.status(g.da), D_SOLVED);
    EXPECT_EQ(g.s.status(g.db), D_SOLVED);
    EXPECT_EQ(g.s.system->core()->state_record()->mark_word, 0u);
}

INSTANTIATE_TEST_SUITE_P(sketches, rigid_group,
                         testing::Values(group_case{"above", 3.5, 2}, group_case{"below", -3.5, 2},
                                         group_case{"three_points", 3.0, 3}),
                         [](const testing::TestParamInfo<group_case>& i) { return i.param.name; });

// When the two circles about A and B do not meet (|AB| = 13 > 5 + 7) the
// group has no place: it stays where drawn and reads not consistent, with
// and without numerical solving.
TEST(rigid_groups, a_group_with_no_place_stays_and_reads_not_consistent)
{
    for (int numeric : {0, 1}) {
        sketch_builder s;
        g_node* a = s.add_point(0, 0);
        g_node* b = s.add_point(13, 0);
        g_node* p = s.add_point(4, 3.5);
        g_node* q = s.add_point(4, 3.5);
        s.fix(a);
        s.fix(b);
        SOLVuseNumericalSolving(s.system, numeric);
        d_node* c = s.constrain(ZEM_COINCIDENT, p, q);
        d_node* da = s.distance(a, p, 5.0);
        d_node* db = s.distance(b, q, 7.0);
        s.evaluate();
        for (int i : {2, 3}) {
            EXPECT_EQ(s.record<point>(i).x, 4.0) << numeric;
            EXPECT_EQ(s.record<point>(i).y, 3.5) << numeric;
        }
        for (g_node* g : {p, q})
            EXPECT_EQ(s.status(g), G_NOT_CONSISTENT) << numeric;
        for (d_node* d : {c, da, db})
            EXPECT_EQ(s.status(d), D_NOT_CONSISTENT) << numeric;
        EXPECT_EQ(s.system->core()->state_record()->mark_word, 0u);
    }
}

// A group ends where one point under both constraints ends, also after the
// side of one distance is flipped (the chirality change goes to the set).
TEST(rigid_groups, a_flip_on_a_member_moves_the_group_as_it_moves_a_single_point)
{
    auto build = [](sketch_builder& s, int group, d_node*& flipped) {
        g_node* k = s.add_circle(0, 0, 1);
        g_node* b = s.add_point(8, 0);
        g_node* p = s.add_point(4, 3);
        g_node* q = group ? s.add_point(4, 3) : p;
        s.fix(k);
        s.fix(b);
        if (group)
            s.constrain(ZEM_COINCIDENT, p, q);
        flipped = s.distance(k, p, 4);
        s.distance(b, q, 7);
        return p;
    };
    sketch_builder single;
    sketch_builder grouped;
    d_node* flipped_single = nullptr;
    d_node* flipped_group = nullptr;
    build(single, 0, flipped_single);
    build(grouped, 1, flipped_group);
    for (sketch_builder* s : {&single, &grouped})
        s->evaluate();
    ASSERT_NE(find_rigid_set_node(grouped), nullptr);
    EXPECT_NEAR(std::hypot(grouped.record<point>(2).x, grouped.record<point>(2).y), 5.0, 1e-8);
    for (sketch_builder* s : {&single, &grouped}) {
        EXPECT_EQ(SOLVflip(s->system, s == &single ? flipped_single : flipped_group, nullptr),
                  ZEM_CHIRALITY_CHANGE);
        s->re_evaluate();
    }
    const point& p = grouped.record<point>(2);
    EXPECT_NEAR(std::hypot(p.x, p.y), 3.0, 1e-8) << "the point is now inside the rim";
    EXPECT_NEAR(std::hypot(p.x - 8.0, p.y), 7.0, 1e-8);
    EXPECT_NEAR(p.x, single.record<point>(2).x, 1e-12);
    EXPECT_NEAR(p.y, single.record<point>(2).y, 1e-12);
    EXPECT_NEAR(grouped.record<point>(3).x, p.x, 1e-12);
    EXPECT_NEAR(grouped.record<point>(3).y, p.y, 1e-12);
    EXPECT_EQ(grouped.status(flipped_group), D_SOLVED);
}

// The flip finds the composite through the member's owning composite and
// chooses its configuration again.
TEST(rigid_groups, a_flip_chooses_the_configuration_of_the_rigid_set_node_again)
{
    sketch_builder s;
    g_node* k = s.add_circle(0, 0, 1);
    g_node* b = s.add_point(8, 0);
    g_node* p = s.add_point(4, 3);
    g_node* q = s.add_point(4, 3);
    s.fix(k);
    s.fix(b);
    s.constrain(ZEM_COINCIDENT, p, q);
    d_node* dk = s.distance(k, p, 4);
    s.distance(b, q, 7);
    s.evaluate();
    rigid_set_node* set = find_rigid_set_node(s);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->construction_kind(), 3);
    EXPECT_EQ(p->composite, set);
    system_context_guard guard(s.system->core()->state_record());
    set->construction_state = 99;
    // A flip at the circle's end changes the side of its rim: the change
    // goes to the set the member belongs to.
    node_list requests;
    chirality_record flip(dk, k, &requests);
    ASSERT_EQ(flip.applies(), 1);
    const int answer = flip.apply();
    flip.unlink();
    EXPECT_GE(answer, 0);
    EXPECT_EQ(set->construction_state, answer);
}

// Refused sets: a plain rigid set with three exits, and a set whose two free
// circles with rim exits lie in different identical classes. Nothing of the
// group changes.
TEST(rigid_groups, sets_that_cannot_be_placed_whole_are_refused)
{
    {
        sketch_builder s;
        g_node* a = s.add_point(0, 0);
        g_node* b = s.add_point(10, 0);
        g_node* c = s.add_point(5, 9);
        g_node* p = s.add_point(4, 3);
        g_node* q = s.add_point(4, 3);
        for (g_node* f : {a, b, c})
            s.fix(f);
        s.constrain_kept(ZEM_COINCIDENT, p, q);
        d_node* exits[3] = {s.constrain_kept(ZEM_DISTANCE, p, a, 5.0), s.constrain_kept(ZEM_DISTANCE, q, b, 7.0),
                            s.constrain_kept(ZEM_DISTANCE, q, c, 6.0)};
        system_core* core = s.system->core();
        system_context_guard guard(core->state_record());
        pointer_stack stack;
        stack.push(entry_at(exits[2], q));
        stack.push(entry_at(exits[1], q));
        stack.push(entry_at(exits[0], p));
        rigid_set_node set(stack, nullptr, 1);
        EXPECT_EQ(set.set_kind, 0);
        EXPECT_EQ(set.prepare(&core->geometry_list), 0);
        int counter = 1;
        EXPECT_EQ(p->make_rigid_set_node(&core->work_lists[1], &core->geometry_list, stack, &counter), 0);
        EXPECT_EQ(counter, 1);
        EXPECT_TRUE(core->work_lists[1].empty());
        for (d_node* d : exits) {
            EXPECT_FALSE(d->first_entry->hidden);
            EXPECT_FALSE(d->first_entry->partner->hidden);
        }
        EXPECT_EQ(p->composite, nullptr);
        EXPECT_EQ(core->state_record()->mark_word, 0u);
    }
    {
        sketch_builder s;
        g_node* a = s.add_point(0, 0);
        g_node* b = s.add_point(10, 0);
        g_node* c1 = s.add_circle(4, 3, 1);
        g_node* c2 = s.add_circle(4, 3, 2);
        s.fix(a);
        s.fix(b);
        s.constrain_kept(ZEM_CONCENTRIC, c1, c2);
        d_node* e1 = s.constrain_kept(ZEM_DISTANCE, c1, a, 4.0);
        d_node* e2 = s.constrain_kept(ZEM_DISTANCE, c2, b, 5.0);
        system_core* core = s.system->core();
        system_context_guard guard(core->state_record());
        // The labelling gives the concentric circles one concentric class and
        // their radii two identical classes.
        c1->concentric_label = c2->concentric_label = 1;
        a->concentric_label = 2;
        b->concentric_label = 3;
        c1->identical_label = 1;
        c2->identical_label = 2;
        pointer_stack stack;
        stack.push(entry_at(e2, c2));
        stack.push(entry_at(e1, c1));
        rigid_set_node mixed(stack, nullptr, 0);
        EXPECT_EQ(mixed.set_kind, 0);
        EXPECT_EQ(mixed.prepare(&core->geometry_list), 0);
        c2->identical_label = 1;
        rigid_set_node one_class(stack, nullptr, 0);
        EXPECT_EQ(one_class.set_kind, 2) << "one identical class keeps the free radius";
        EXPECT_EQ(one_class.circle_member, c1);
        EXPECT_EQ(core->state_record()->mark_word, 0u);
    }
}

// Solving the set where it already lies leaves the moved flag unset; a set
// that the solve moves gets it.
TEST(rigid_groups, the_moved_flag_follows_the_transform)
{
    coincident_group g(4.0, 3.5, 2);
    g.s.evaluate();
    rigid_set_node* set = find_rigid_set_node(g.s);
    ASSERT_NE(set, nullptr);
    system_core* core = g.s.system->core();
    // First where the evaluation left the group (on the solution), then
    // drawn off it again.
    for (int moved : {0, 1}) {
        if (moved)
            for (int i = 0; i < 2; ++i)
                g.record(i) = point(4.0, 3.5);
        system_context_guard guard(core->state_record());
        for (g_node* m : set->group) {
            m->refresh_geometry();
            m->reset_geometry_transform();
        }
        set->status = 7;
        set->moved = 0;
        EXPECT_EQ(set->solve_cluster(0, 1, 1), 1);
        EXPECT_EQ(set->moved, moved);
        EXPECT_EQ(set->status, 9);
    }
}

// A drag edge and a distance between the same two geometries reach the
// distance-with-drag construction in either order: the point lands at the
// distance, as near the drag target as it allows, as with a concentric
// constraint in the drag edge's place.
TEST(rigid_groups, a_drag_edge_with_a_distance_reaches_the_drag_construction)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* target = s.add_point(5, 1);
    g_node* p = s.add_point(1, 2);
    s.fix(a);
    s.fix(target);
    d_node* dist = s.constrain_kept(ZEM_DISTANCE, p, a, 3.0);
    system_core* core = s.system->core();
    system_context_guard guard(core->state_record());
    auto* edge = new drag_edge(new internal_dimension(ZEM_DISTANCE, 0.0), p, target, &core->internal_d_node_list);
    edge->activate();
    const vector2 expected = unit_vector(vector2{5, 1}) * 3.0;
    for (int order : {0, 1}) {
        incidence_entry* e0 = order ? entry_at(edge, p) : entry_at(dist, p);
        incidence_entry* e1 = order ? entry_at(dist, p) : entry_at(edge, p);
        transform2 t;
        EXPECT_EQ(construct_from_two(e0, e1, 0, 0, 0, t), 2) << order;
        vector2 at{1, 2};
        t.apply_to_point(at);
        EXPECT_NEAR(at.x, expected.x, 1e-12) << order;
        EXPECT_NEAR(at.y, expected.y, 1e-12) << order;
    }
    transform2 t;
    EXPECT_EQ(construct_from_two(entry_at(edge, p), entry_at(edge, p), 0, 0, 0, t), -1)
        << "two drag edges have no construction";
}

}  // namespace

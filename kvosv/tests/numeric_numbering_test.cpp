// The numberings of a numeric subsystem: entries, holds, aliases, terms and
// variable indexes.

#include "interface/records.h"
#include "interface/solv.h"
#include "constructive/composites/composite_nodes.h"
#include "constructive/composites/symmetry_node.h"
#include "model/d_node_kinds.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/set_g_node.h"
#include "model/r_node.h"
#include "model/transform2.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_entries_fixture.h"
#include "tests/test_d_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace {

class numbering : public numbered_part_fixture {
protected:
    // A point fixed where it is drawn.
    g_node* fixed_point_at(double x, double y)
    {
        g_node* g = point_at(x, y);
        g->fixing = FIXING_FIXED;
        return g;
    }
    // Geometry standing for g (the represented-node query answers g).
    identical_proxy_node* proxy_of(g_node* g) { return new identical_proxy_node(g, &core()->geometry_list); }
};

TEST_F(numbering, without_boundary_the_first_point_is_held_in_mode_0)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    d_node* d = link(p, q, ZEM_DISTANCE);
    gather({p, q}, {d});
    numeric_subsystem& s = subsystem();
    EXPECT_EQ(s.number_for_analysis(0), 1);
    EXPECT_EQ(s.members[0].freedom_state(0), freedom_held);
    EXPECT_LT(s.members[0].variable_slot(0), 0);
    EXPECT_EQ(s.members[1].variable_slot(0), 0);
    EXPECT_EQ(s.members[1].variable_slot(1), 1);
    EXPECT_EQ(s.variable_count, 2);
    EXPECT_EQ(s.row_count, 1);
    EXPECT_EQ(s.base_rows, 1);
    EXPECT_EQ(s.no_variable_count, 2);
    EXPECT_EQ(s.matrix_size, 2);
    EXPECT_EQ(d->numeric_link, &s.constraints[0]);

    // Mode 1 holds nothing: all four freedoms are variables.
    drop_terms();
    EXPECT_EQ(s.number_for_analysis(1), 1);
    EXPECT_EQ(s.variable_count, 4);
    EXPECT_EQ(s.no_variable_count, 0);
}

TEST_F(numbering, a_line_with_only_angular_constraints_gets_no_position_variable)
{
    g_node* a = line_at(0, 0, 1, 0);
    g_node* b = line_at(0, 1, 1, 1);
    d_node* d = link(a, b, ZEM_ANGLE);
    gather({a, b}, {d});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    // The first line's turn is held, the second turns freely.
    EXPECT_EQ(s.members[0].freedom_state(1), freedom_held);
    EXPECT_EQ(s.members[1].freedom_state(0), freedom_unneeded);
    EXPECT_LT(s.members[1].variable_slot(0), 0);
    EXPECT_EQ(s.members[1].variable_slot(1), 0);
    EXPECT_EQ(s.variable_count, 1);
    EXPECT_DOUBLE_EQ(s.members[1].variables->scale, settings().angle_scale);
}

TEST_F(numbering, a_single_ellipse_with_a_major_radius_holds_its_minor_radius_on_the_first_attempt)
{
    g_node* e = node(std::make_unique<ellipse>(0.0, 0.0, 1.0, 0.0, 4.0, 2.0));
    auto* r = new r_node(&core()->r_node_list, e, ZEM_MAJOR_RADIUS);
    r->reset();
    gather({e}, {r});
    numeric_subsystem& s = subsystem();
    EXPECT_EQ(s.number_for_solving(0), 1);
    EXPECT_EQ(s.members[0].freedom_state(0), freedom_held);
    EXPECT_EQ(s.members[0].freedom_state(2), freedom_held);
    EXPECT_EQ(s.members[0].freedom_state(4), freedom_held);
    EXPECT_EQ(s.members[0].variable_slot(3), 0);
    EXPECT_DOUBLE_EQ(s.members[0].variables->scale, 4.0 * 0.3183098861837907);
    drop_terms();
    EXPECT_EQ(s.number_for_solving(1), 0);
    EXPECT_NE(s.members[0].freedom_state(4), freedom_held);
    EXPECT_EQ(s.members[0].freedom_state(2), freedom_held);
}

TEST_F(numbering, a_second_parallel_between_the_same_entries_is_an_alias)
{
    g_node* a = line_at(0, 0, 1, 0);
    g_node* b = line_at(0, 1, 1, 0);
    g_node* a2 = line_at(0, 0, 1, 0);
    g_node* b2 = line_at(0, 1, 1, 0);
    d_node* d1 = link(a, b, ZEM_PARALLEL);
    d_node* d2 = link(a2, b2, ZEM_PARALLEL);
    d_node* d3 = link(a2, b2, ZEM_PERPENDICULAR);
    gather({a, b, a2, b2}, {d1, d2, d3});
    numeric_subsystem& s = subsystem();
    s.set_up_entries();
    // The second pair stands for the first.
    s.members[2].alias = 1;
    s.members[3].alias = 2;
    s.detect_aliases();
    EXPECT_EQ(s.constraints[0].alias, 0);
    EXPECT_EQ(s.constraints[1].alias, 1);
    EXPECT_EQ(s.constraints[2].alias, 0);
}

TEST_F(numbering, the_gauge_row_is_in_the_analysis_base_rows_only)
{
    // Two points that only coincide: nothing fixes the scale and no radius
    // can be held, so a gauge row is added.
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    d_node* d = link(p, q, ZEM_COINCIDENT);
    gather({p, q}, {d});
    numeric_subsystem& s = subsystem();
    s.set_up_entries();
    ASSERT_EQ(s.hold_scale(), 0);
    drop_terms();
    s.number_for_analysis(1);
    EXPECT_EQ(s.row_count, 3);
    EXPECT_EQ(s.base_rows, 3);
    drop_terms();
    s.number_for_solving(1);
    EXPECT_EQ(s.row_count, 3);
    EXPECT_EQ(s.base_rows, 2);
}

TEST_F(numbering, a_circle_radius_is_held_when_nothing_else_fixes_the_scale)
{
    g_node* c = node(std::make_unique<circle>(0.0, 0.0, 2.0));
    g_node* e = node(std::make_unique<circle>(1.0, 0.0, 3.0));
    d_node* d = link(c, e, ZEM_CONCENTRIC);
    gather({c, e}, {d});
    numeric_subsystem& s = subsystem();
    s.set_up_entries();
    EXPECT_EQ(s.hold_scale(), 1);
    EXPECT_EQ(s.members[0].freedom_state(2), freedom_held);
}

TEST_F(numbering, a_perpendicular_labelled_line_is_turned_and_shares_the_rotation)
{
    g_node* a = line_at(0, 0, 1, 0);
    g_node* b = line_at(0, 1, 1, 1);
    a->parallel_label = 4;
    b->parallel_label = -4;
    d_node* d = link(a, b, ZEM_PERPENDICULAR);
    gather({a, b}, {d});
    numeric_subsystem& s = subsystem();
    s.number_for_analysis(0);
    EXPECT_EQ(s.moved, 1);
    EXPECT_EQ(s.members[1].variable_slot(1), s.members[0].variable_slot(1));
    vector2 da, db;
    a->frustum()->line_direction(da, 1);
    b->frustum()->line_direction(db, 1);
    EXPECT_NEAR(da.dot(db), 0.0, 1e-12);
}

TEST_F(numbering, identical_points_share_only_when_close)
{
    g_node* p = point_at(0, 0);
    g_node* far = point_at(3, 4);
    g_node* near = point_at(1e-5, 0);
    p->identical_label = far->identical_label = near->identical_label = 7;
    p->concentric_label = far->concentric_label = near->concentric_label = 7;
    d_node* to_far = link(p, far, ZEM_COINCIDENT);
    d_node* to_near = link(p, near, ZEM_COINCIDENT);
    ASSERT_TRUE(to_far->is_rigid_link());
    current_system::settings->reset_size_tolerance();  // closeness bound about 3e-3
    numeric_subsystem& s = subsystem();
    gather({p, far}, {to_far});
    s.number_for_solving(1);
    EXPECT_NE(s.members[1].variable_slot(0), s.members[0].variable_slot(0));
    drop_terms();
    for (numeric_geometry_entry& e : s.members)
        e.node->numeric_entry = nullptr;
    gather({p, near}, {to_near});
    s.number_for_solving(1);
    EXPECT_EQ(s.members[1].variable_slot(0), s.members[0].variable_slot(0));
    EXPECT_EQ(s.members[1].variable_slot(1), s.members[0].variable_slot(1));
    vector2 at;
    near->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 0.0, 1e-12);

    // A trial move of the sharer is undone by the realignment.
    near->frustum()->active_transform()->tx += 0.25;
    near->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 0.25, 1e-12);
    s.realign_shared();
    near->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 0.0, 1e-12);
    EXPECT_NEAR(at.y, 0.0, 1e-12);
}

// Members share by their labels wherever they lie in the list: a point with the
// identical point four places on, a line with the perpendicular-labelled line three
// places on; the points between, each with labels of its own, keep their own codes.
TEST_F(numbering, members_far_apart_in_the_list_share_by_their_labels)
{
    g_node* p = point_at(0, 0);
    g_node* a = line_at(0, 0, 1, 0);
    g_node* q = point_at(2, 0);
    g_node* u = point_at(2, 1);
    g_node* b = line_at(0, 1, 1, 1);
    g_node* r = point_at(1e-5, 0);
    p->identical_label = r->identical_label = 7;
    p->concentric_label = r->concentric_label = 7;
    q->identical_label = q->concentric_label = 8;
    u->identical_label = u->concentric_label = 9;
    a->parallel_label = 4;
    b->parallel_label = -4;
    d_node* same = link(p, r, ZEM_COINCIDENT);
    d_node* turn = link(a, b, ZEM_PERPENDICULAR);
    d_node* pq = link(p, q, ZEM_DISTANCE);
    d_node* qu = link(q, u, ZEM_DISTANCE);
    gather({p, a, q, u, b, r}, {same, turn, pq, qu});
    numeric_subsystem& s = subsystem();
    s.number_for_analysis(0);
    EXPECT_EQ(s.members[5].variable_slot(0), s.members[0].variable_slot(0));
    EXPECT_EQ(s.members[5].variable_slot(1), s.members[0].variable_slot(1));
    EXPECT_EQ(s.members[4].variable_slot(1), s.members[1].variable_slot(1));
    for (int m : {2, 3})
        for (int j = 0; j < 2; ++j)
            for (int other = 0; other < 6; ++other) {
                if (other == m)
                    continue;
                for (int k = 0; k < s.members[other].freedom_count(); ++k)
                    EXPECT_NE(s.members[m].variable_slot(j), s.members[other].variable_slot(k))
                        << m << " " << j << " " << other << " " << k;
            }
}

// A freedom is needed when any entry of the node's identical label needs it, wherever
// it lies in the list: solving, a point with no constraint of its own, far from its
// identical point (so not shared), gets variables through the other's distance; an
// unlabelled point with none stays without in both numberings, and neither leaves an
// index of the members behind.
TEST_F(numbering, a_freedom_is_needed_through_an_identical_member_far_on_in_the_list)
{
    g_node* p = point_at(0, 0);
    g_node* lone = point_at(5, 5);
    g_node* a = point_at(7, 0);
    g_node* b = point_at(7, 2);
    g_node* r = point_at(3, 4);
    g_node* q = point_at(6, 0);
    p->identical_label = r->identical_label = 7;
    d_node* ab = link(a, b, ZEM_DISTANCE);
    d_node* rq = link(r, q, ZEM_DISTANCE);
    current_system::settings->reset_size_tolerance();
    gather({a, b, lone, p, r, q}, {ab, rq});  // a held where nothing else holds the part
    numeric_subsystem& s = subsystem();
    for (int mode : {0, 1}) {
        if (mode == 1) {
            drop_terms();
            s.number_for_solving(1);
        } else {
            s.number_for_analysis(1);
        }
        for (int j = 0; j < 2; ++j) {
            if (mode == 1) {
                EXPECT_GE(s.members[3].variable_slot(j), 0) << j;
                EXPECT_NE(s.members[3].variable_slot(j), s.members[4].variable_slot(j)) << j;
            }
            EXPECT_LT(s.members[2].variable_slot(j), 0) << mode << " " << j;
            EXPECT_EQ(s.members[2].freedom_state(j), freedom_unneeded) << mode << " " << j;
        }
        EXPECT_FALSE(s.identical_index.built);
        EXPECT_TRUE(s.identical_index.by_node.empty() && s.identical_index.by_label.empty());
    }
}

// The analysis runs with the drag-as-equation flag set and the Newton solve
// clears it: two identical points beyond the closeness bound share while
// analysing and keep their own variables while solving.
TEST_F(numbering, far_identical_points_share_while_analysing_and_not_while_solving)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    g_node* other = point_at(9, 1);
    p->identical_label = q->identical_label = 5;
    p->concentric_label = q->concentric_label = 5;
    d_node* same = link(p, q, ZEM_COINCIDENT);
    d_node* d = link(q, other, ZEM_DISTANCE);
    current_system::settings->reset_size_tolerance();
    numeric_subsystem& s = subsystem();

    gather({p, q, other}, {same, d});
    s.drag_as_equation = 1;
    s.number_for_analysis(0);  // mode 0: the shared codes are copied
    EXPECT_EQ(s.members[1].variable_slot(0), s.members[0].variable_slot(0));
    EXPECT_EQ(s.members[1].variable_slot(1), s.members[0].variable_slot(1));
    vector2 at;
    q->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 0.0, 1e-12);  // moved onto its source
    EXPECT_NEAR(at.y, 0.0, 1e-12);
    q->frustum()->active_transform()->set_identity();
    drop_terms();
    for (numeric_geometry_entry& e : s.members)
        e.node->numeric_entry = nullptr;

    gather({p, q, other}, {same, d});
    s.drag_as_equation = 0;
    s.number_for_solving(1);
    EXPECT_NE(s.members[1].variable_slot(0), s.members[0].variable_slot(0));
    EXPECT_NE(s.members[1].variable_slot(1), s.members[0].variable_slot(1));
    q->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 3.0, 1e-12);
    EXPECT_EQ(s.members[0].closeness, 2);  // the group's verdict, kept in its first entry

    // Without a rigid path between them the labels alone share nothing.
    drop_terms();
    for (numeric_geometry_entry& e : s.members)
        e.node->numeric_entry = nullptr;
    gather({p, q, other}, {d});
    same->hide_ends();
    s.drag_as_equation = 1;
    s.number_for_analysis(0);
    EXPECT_NE(s.members[1].variable_slot(0), s.members[0].variable_slot(0));
    same->show_ends();
}

TEST_F(numbering, a_rotation_shared_by_a_line_and_an_ellipse_takes_the_larger_scale)
{
    g_node* first = line_at(0, 0, 1, 0);  // its turn is held
    g_node* l = line_at(0, 1, 0, 1);
    g_node* e = node(std::make_unique<ellipse>(0.0, 0.0, 1.0, 0.0, 6.0, 2.0));
    l->parallel_label = e->parallel_label = 3;
    d_node* d1 = link(first, l, ZEM_ANGLE);
    d_node* d2 = link(l, e, ZEM_PARALLEL);
    gather({first, l, e}, {d1, d2});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    const int v = s.members[1].variable_slot(1);
    ASSERT_GE(v, 0);
    EXPECT_EQ(s.members[2].variable_slot(2), v);
    EXPECT_EQ(s.members[2].opposite_rotation, 1);  // counter-clockwise line, clockwise ellipse
    const double larger = std::max(settings().angle_scale, 6.0 * 0.3183098861837907);
    EXPECT_DOUBLE_EQ(s.members[1].variables->scale, larger);
    EXPECT_DOUBLE_EQ(s.members[2].variables->scale, larger);
}

// The direction path passes from a working copy to the node it copies: the
// sense through the copy's constraint is the sense between the two lines.
TEST_F(numbering, a_direction_path_goes_on_from_a_copy_to_the_node_it_copies)
{
    g_node* a = line_at(0, 0, 1, 0);
    g_node* b = line_at(0, 1, 1, 1);
    auto* copy = new copy_node(a, &core()->geometry_list);
    g_node* plain = line_at(0, 0, 1, 0);
    EXPECT_EQ(copy->source_node(), a);
    EXPECT_EQ(a->source_node(), nullptr);
    d_node* d = link(copy, b, ZEM_PERPENDICULAR);
    d->configuration = 3;
    a->parallel_label = 6;
    copy->parallel_label = 6;
    b->parallel_label = -6;
    // The same perpendicular joining a itself.
    g_node* a2 = line_at(0, 0, 1, 0);
    g_node* b2 = line_at(0, 1, 1, 1);
    a2->parallel_label = 7;
    b2->parallel_label = -7;
    d_node* direct = link(a2, b2, ZEM_PERPENDICULAR);
    direct->configuration = 3;
    gather({a, b}, {d});
    numeric_subsystem& s = subsystem();
    const int expected = s.direction_sense(a2, b2);
    EXPECT_EQ(expected, 3);
    EXPECT_EQ(s.direction_sense(a, b), expected);
    EXPECT_EQ(s.direction_sense(plain, b), 0) << "no path to a line nothing copies";
    release();
    d->erase();
    copy->destroy();
}

// A perpendicular constraint with a recorded configuration gives the turn
// its sense: the two senses turn the later line opposite ways, both
// perpendicular to the first and sharing its rotation.
TEST_F(numbering, a_direction_path_of_known_sense_decides_the_turn)
{
    vector2 turned[2];
    for (const int code : {1, 3}) {
        SCOPED_TRACE(code);
        g_node* a = line_at(0, 0, 1, 0);
        g_node* b = line_at(0, 1, 1, 1);
        a->parallel_label = 6;
        b->parallel_label = -6;
        d_node* d = link(a, b, ZEM_PERPENDICULAR);
        d->configuration = code;
        gather({a, b}, {d});
        numeric_subsystem& s = subsystem();
        EXPECT_EQ(s.direction_sense(b, a), code == 1 ? 3 : 1);
        s.number_for_analysis(0);
        EXPECT_EQ(s.members[1].variable_slot(1), s.members[0].variable_slot(1));
        b->frustum()->line_direction(turned[code == 1 ? 0 : 1], 1);
        EXPECT_NEAR(turned[code == 1 ? 0 : 1].x, 0.0, 1e-12);
        drop_terms();
        for (numeric_geometry_entry& e : s.members)
            e.node->numeric_entry = nullptr;
    }
    EXPECT_NEAR(turned[0].y, -turned[1].y, 1e-12);
    EXPECT_NEAR(std::fabs(turned[0].y), 1.0, 1e-12);
}

// A rigid set whose oriented member is parallel-labelled to a line shares
// the line's rotation: the set is turned so that its member runs along it.
TEST_F(numbering, a_set_turns_onto_a_line_by_its_parallel_member)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* set = node(std::make_unique<set_record>());
    g_node* member = line_at(2.0, 3.0, 0.6, 0.8);
    core()->move_to_set(member, set);
    member->fixing = FIXING_FIXED;
    g_node* p = point_at(5, 5);
    l->parallel_label = member->parallel_label = 9;
    d_node* along = link(l, member, ZEM_PARALLEL);
    d_node* fix = link(p, member, ZEM_DISTANCE);  // gives the member active constraints
    gather({l, set}, {along, fix});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    const int turn = numeric_subsystem::rotation_freedom(ZEM_SET);
    EXPECT_EQ(s.members[1].variable_slot(turn), s.members[0].variable_slot(1));
    vector2 d;
    member->frustum()->line_direction(d, 1);
    EXPECT_NEAR(std::fabs(d.x), 1.0, 1e-12);  // turned parallel to the line
    EXPECT_NEAR(d.y, 0.0, 1e-12);
    EXPECT_EQ(s.moved, 1);

    // A trial turn of the set is undone through its member.
    transform2 trial;
    trial.rotate(0.3);
    set->move_geometry(trial);
    member->frustum()->line_direction(d, 1);
    EXPECT_GT(std::fabs(d.y), 0.1);
    s.realign_shared();
    member->frustum()->line_direction(d, 1);
    EXPECT_NEAR(d.y, 0.0, 1e-12);
}

// Circles of one equal-radius label joined by the equal-radius constraint
// share the radius variable, and the later circle takes the earlier one's
// radius (a move that only scales).
TEST_F(numbering, equal_radius_circles_share_the_radius_and_are_scaled_onto_it)
{
    g_node* a = node(std::make_unique<circle>(0.0, 0.0, 2.0));
    g_node* b = node(std::make_unique<circle>(5.0, 1.0, 3.5));
    a->equal_radius_label = b->equal_radius_label = 4;
    d_node* same = link(a, b, ZEM_EQUAL_RADIUS);
    gather({a, b}, {same});
    numeric_subsystem& s = subsystem();
    s.number_for_solving(1);
    EXPECT_EQ(s.members[1].variable_slot(2), s.members[0].variable_slot(2));
    EXPECT_NE(s.members[1].variable_slot(0), s.members[0].variable_slot(0));
    EXPECT_NEAR(b->frustum()->circle_radius(1), 2.0, 1e-12);
    EXPECT_EQ(s.moved, 1);
}

// A member that stands for another entry's node is moved onto it.
TEST_F(numbering, aliased_members_are_moved_home)
{
    g_node* p = point_at(1, 2);
    g_node* q = point_at(4, -3);
    gather({p, q}, {});
    numeric_subsystem& s = subsystem();
    s.set_up_entries();
    s.members[1].alias = 1;  // member 0 stands for the same node
    s.move_aliases_home();
    vector2 at;
    q->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 1.0, 1e-12);
    EXPECT_NEAR(at.y, 2.0, 1e-12);
    EXPECT_EQ(s.moved, 1);
}

// A proxy stands for its source node: it takes the variables of the source's
// entry (the boundary's or an earlier member's) and is moved onto it.
TEST_F(numbering, geometry_standing_for_one_node_aliases_the_first_entry_for_it)
{
    g_node* fixed = fixed_point_at(4, 1);
    g_node* p = point_at(1, 2);
    g_node* other = point_at(7, 7);
    auto* onto_boundary = proxy_of(fixed);
    auto* onto_member = proxy_of(p);
    transform2 off;
    off.set_translation(vector2(0.5, -0.25));
    onto_boundary->move_geometry(off);
    onto_member->move_geometry(off);
    gather({p, onto_boundary, other, onto_member}, {});
    numeric_subsystem& s = subsystem();
    s.boundary.assign(1, numeric_geometry_entry());
    s.boundary[0].node = fixed;
    s.set_up_entries();
    s.detect_aliases();

    EXPECT_EQ(s.members[0].alias, 0);
    EXPECT_EQ(s.members[2].alias, 0);
    EXPECT_EQ(s.members[1].alias, ~0);
    EXPECT_EQ(s.members[3].alias, 1);
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(s.members[1].variable_slot(j), ~0);
        EXPECT_EQ(s.members[3].variable_slot(j), 0);
        EXPECT_EQ(s.members[2].variable_slot(j), 2) << "a node of its own keeps its codes";
    }
    vector2 at;
    onto_boundary->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 4.0, 1e-12);
    EXPECT_NEAR(at.y, 1.0, 1e-12);
    onto_member->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 1.0, 1e-12);
    EXPECT_NEAR(at.y, 2.0, 1e-12);
    p->frustum()->point_position(at, 1);
    EXPECT_NEAR(at.x, 1.0, 1e-12) << "the source stays";
    EXPECT_EQ(s.moved, 1);

    release();
    onto_boundary->destroy();
    onto_member->destroy();
}

// With two boundary entries standing for one node a member standing for it takes the
// first; members standing for one node take the first of them for home, proxy or not,
// however the groups interleave in the list.
TEST_F(numbering, interleaved_members_standing_for_one_node_take_the_first_as_home)
{
    g_node* fixed = fixed_point_at(4, 1);
    g_node* p = point_at(1, 2);
    g_node* q = point_at(7, 7);
    auto* fixed_copy = proxy_of(fixed);
    auto* onto_fixed = proxy_of(fixed);
    auto* q_first = proxy_of(q);
    auto* p_second = proxy_of(p);
    auto* p_third = proxy_of(p);
    gather({q_first, p, p_second, onto_fixed, q, p_third}, {});
    numeric_subsystem& s = subsystem();
    s.boundary.assign(2, numeric_geometry_entry());
    s.boundary[0].node = fixed_copy;
    s.boundary[1].node = fixed;
    s.set_up_entries();
    s.detect_aliases();

    const int alias[] = {0, 0, 2, ~0, 1, 2};
    const int slot[] = {0, 1, 1, ~0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s.members[i].alias, alias[i]) << i;
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(s.members[i].variable_slot(j), slot[i]) << i << " " << j;
    }

    release();
    for (g_node* g : std::initializer_list<g_node*>{fixed_copy, onto_fixed, q_first, p_second, p_third})
        g->destroy();
}

// Two identical points and a variable: a plain variable needs a scale (the
// gauge row), one bound to an angle does not.
TEST_F(numbering, a_variable_bound_to_an_angle_needs_no_scale)
{
    g_node* l1 = line_at(0, 0, 1, 0);
    g_node* l2 = line_at(0, 0, 0, 1);
    dimension* record = SOLVnewDimension(ZEM_ANGLE, 1.0);
    d_node* angle = make_test_d_node(&core()->d_node_list, l1, l2, ZEM_ANGLE, record);
    double holder = 0.0, x = 2.0;
    v_node* angular = SOLVadd_v(&system_, &holder, angle);
    v_node* plain = system_.add_v(&x);
    ASSERT_TRUE(angular->is_angular());
    g_node* p = point_at(0, 0);
    g_node* q = point_at(0, 0);
    p->identical_label = q->identical_label = 2;
    d_node* same = link(p, q, ZEM_COINCIDENT);
    for (v_node* v : {angular, plain}) {
        SCOPED_TRACE(v == angular ? "angular" : "plain");
        gather({p, q, v}, {same});
        numeric_subsystem& s = subsystem();
        s.set_up_entries();
        EXPECT_EQ(s.hold_scale(), v == angular ? 1 : 0);
        for (numeric_geometry_entry& e : s.members) {
            e.node->numeric_entry = nullptr;
            e.release();
        }
        for (numeric_constraint_entry& c : s.constraints)
            c.constraint->numeric_link = nullptr;
    }
    SOLVdeleteDim(record);
}

}  // namespace

namespace {

// Before numbering, a point joined to a symmetry axis by a coincidence is
// moved onto the axis (the axis rule), and a later line member of a symmetry
// is moved onto the mirror image of the earlier one (the mirror rule).
TEST_F(numbering, a_point_on_a_symmetry_axis_is_put_on_it_and_a_later_member_is_mirrored)
{
    g_node* axis = line_at(0, 1, 1, 0);
    g_node* a = line_at(0, 3, 0.8, 0.6);
    g_node* b = line_at(2, -2, 0.6, 0.8);
    g_node* n = point_at(3, 1.7);
    auto* source = new symmetric_d_node(nullptr, a, b, axis, &core()->d_node_list, nullptr);
    source->reset();
    auto* s_node = static_cast<symmetry_node*>(source->symmetry);
    ASSERT_NE(s_node, nullptr);
    d_node* on = link(n, axis, ZEM_COINCIDENT);
    // A free point of its own takes the position hold of the part.
    g_node* held = point_at(-4, 5);
    gather({held, axis, a, b, n}, {on, s_node->first_edge, s_node->second_edge, s_node->axis_edge});
    numeric_subsystem& s = subsystem();
    s.number_for_analysis(0);
    vector2 p;
    n->frustum()->position(p, 1);
    EXPECT_NEAR(p.x, 3.0, 1e-12);
    EXPECT_NEAR(p.y, 1.0, 1e-12);
    // b: the image of a about y = 1, a line through (0, -1) along (0.8, -0.6).
    vector2 at, u;
    b->frustum()->line_point(at, 1);
    b->frustum()->line_direction(u, 1);
    EXPECT_NEAR(std::fabs(u.cross(vector2(0.8, -0.6))), 0.0, 1e-12);
    EXPECT_NEAR(u.cross(at - vector2(0.0, -1.0)), 0.0, 1e-12);
    EXPECT_EQ(s.moved, 1);
}

}  // namespace

// Constraint nodes: the reported-status merge, incidence entries hidden,
// shown and moved, chains of hidden links, and whether d_nodes and r_nodes
// hold in the current geometry.

#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/constraint_ordinals.h"
#include "model/dimension_end_geometry.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_state.h"
#include "model/system_core.h"
#include "model/v_node.h"
#include "model/traversal_filter.h"
#include "interface/dimension_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const double pi = 3.141592653589793;

TEST(constraint_status, merge_follows_the_precedence_table)
{
    // Lower rank wins: over defined, non-algebraic, not consistent, not changed, solved, unknown.
    const int rank[6] = {6, 1, 2, 3, 4, 5};
    for (int held = 0; held < 6; ++held)
        for (int code = 0; code < 6; ++code) {
            constraint_node c(nullptr);
            c.reported_status = held;
            int expected = rank[held] < rank[code] ? held : code;
            EXPECT_EQ(c.merge_reported_status(code), expected) << held << " " << code;
            EXPECT_EQ(c.reported_status, expected);
        }
    EXPECT_EQ(winning_d_status(D_SOLVED, D_OVER_DEFINED), D_OVER_DEFINED);
    EXPECT_EQ(winning_d_status(D_OVER_DEFINED, D_SOLVED), D_OVER_DEFINED);
    EXPECT_EQ(winning_d_status(D_UNKNOWN, D_NOT_CHANGED), D_NOT_CHANGED);
}

TEST(constraint_status, lower_status_only_lowers_and_codes_map_to_reports)
{
    constraint_node c(nullptr);
    c.status = 3;
    c.lower_status(5);
    EXPECT_EQ(c.status, 3);
    c.status = 7;
    c.lower_status(5);
    EXPECT_EQ(c.status, 5);
    const int reported[13] = {D_NON_ALGEBRAIC, D_OVER_DEFINED, D_OVER_DEFINED, D_OVER_DEFINED, D_NOT_CHANGED,
                              D_NOT_CONSISTENT, D_NOT_CHANGED, D_SOLVED, D_SOLVED, D_SOLVED,
                              D_UNKNOWN, D_UNKNOWN, D_UNKNOWN};
    for (int s = 0; s < 13; ++s) {
        c.status = s;
        EXPECT_EQ(c.external_status(), reported[s]) << s;
    }
    // prepare settles 3, 5 and 6 as solved.
    for (int s : {3, 5, 6}) {
        c.status = s;
        c.prepare();
        EXPECT_EQ(c.status, 7);
    }
}

// A small sketch owned by one system; the nodes go with it.
class sketch : public ::testing::Test {
protected:
    void SetUp() override { system_ = SOLVnewdimsys(); }
    void TearDown() override
    {
        for (d_node* d : made_)
            d->erase();
        SOLVdeletedimsys(system_);
        for (dimension* r : records_)
            SOLVdeleteDim(r);
    }
    template <class record_type, class... args>
    g_node* add(args... a)
    {
        geometries_.push_back(std::make_unique<record_type>(a...));
        return SOLVadd_g(system_, geometries_.back().get());
    }
    dimension* record(int type, double value)
    {
        records_.push_back(SOLVnewDimension(static_cast<ZEM_d_type>(type), value));
        return records_.back();
    }
    // A d_node outside the system's lists, erased at the end.
    d_node* constrain(int type, double value, g_node* a, g_node* b)
    {
        made_.push_back(new d_node(nullptr, a, b, &own_, type, record(type, value)));
        made_.back()->reset();
        return made_.back();
    }

    dimension_system* system_ = nullptr;
    std::vector<std::unique_ptr<geometry>> geometries_;
    std::vector<dimension*> records_;
    std::vector<d_node*> made_;
    node_list own_;
};

TEST_F(sketch, hiding_twice_counts_once_and_showing_an_active_entry_does_nothing)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(1.0, 0.0);
    g_node* c = add<point>(2.0, 0.0);
    d_node* ab = constrain(ZEM_DISTANCE, 1.0, a, b);
    constrain(ZEM_DISTANCE, 2.0, a, c);
    ASSERT_EQ(a->incidence->active_count, 2);
    incidence_entry* e = ab->first_entry;
    EXPECT_EQ(e->unhide(), nullptr);
    e->hide();
    e->hide();
    EXPECT_EQ(a->incidence->active_count, 1);
    EXPECT_EQ(a->incidence->last(), e);
    EXPECT_EQ(e->unhide(), e);
    EXPECT_EQ(a->incidence->active_count, 2);
    EXPECT_EQ(a->incidence->first(), e);

    // A hidden entry moves to the back of its new list; no count changes.
    e->hide();
    e->move_to(c);
    EXPECT_EQ(a->incidence->active_count, 1);
    EXPECT_EQ(c->incidence->active_count, 1);
    EXPECT_EQ(c->incidence->last(), e);
    EXPECT_EQ(e->hidden, 1);
    // restore_ends brings it back to the node it was made on.
    ab->restore_ends();
    EXPECT_EQ(e->owner_list(), a->incidence.get());
    EXPECT_EQ(a->incidence->active_count, 1);
    // An active entry carries its count along.
    e->unhide();
    e->move_to(c);
    EXPECT_EQ(a->incidence->active_count, 1);
    EXPECT_EQ(c->incidence->active_count, 2);
    ab->restore_ends();
}

TEST_F(sketch, a_chain_ends_at_a_fixed_point)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(1.0, 0.0);
    SOLVfix(system_, b);
    d_node* ab = constrain(ZEM_DISTANCE, 1.0, a, b);
    EXPECT_EQ(ab->first_entry->chain_end(), ab->first_entry->partner);
}

TEST_F(sketch, d_nodes_hold_or_fail_in_the_current_geometry)
{
    const double ten = 10.0 * pi / 180.0;
    g_node* p0 = add<point>(0.0, 0.0);
    g_node* p1 = add<point>(3.0, 4.0);
    g_node* p2 = add<point>(3.0, 4.0);
    g_node* x_axis = add<line>(0.0, 0.0, 1.0, 0.0);
    g_node* parallel = add<line>(0.0, 2.0, -1.0, 0.0);
    g_node* tilted = add<line>(0.0, 0.0, std::cos(ten), std::sin(ten));
    g_node* upright = add<line>(5.0, 0.0, 0.0, 1.0);
    g_node* c1 = add<circle>(1.0, 1.0, 2.0);
    g_node* c2 = add<circle>(1.0, 1.0, 2.0);
    g_node* c3 = add<circle>(4.0, 1.0, 3.0);
    struct {
        const char* what;
        int type;
        double value;
        g_node* a;
        g_node* b;
        int holds;
    } cases[] = {
        {"distance -5 between points 5 apart", ZEM_DISTANCE, -5.0, p0, p1, 1},
        {"distance 5 between points 5 apart", ZEM_DISTANCE, 5.0, p0, p1, 1},
        {"distance 4 between points 5 apart", ZEM_DISTANCE, 4.0, p0, p1, 0},
        {"angle of 10 degrees", ZEM_ANGLE, ten, x_axis, tilted, 1},
        {"angle of 10 degrees plus a turn", ZEM_ANGLE, ten + 2.0 * pi, x_axis, tilted, 1},
        {"angle of 11 degrees", ZEM_ANGLE, 11.0 * pi / 180.0, x_axis, tilted, 0},
        {"parallel lines", ZEM_PARALLEL, 0.0, x_axis, parallel, 1},
        {"parallel crossing lines", ZEM_PARALLEL, 0.0, x_axis, upright, 0},
        {"perpendicular lines", ZEM_PERPENDICULAR, 0.0, x_axis, upright, 1},
        {"perpendicular parallel lines", ZEM_PERPENDICULAR, 0.0, x_axis, parallel, 0},
        {"concentric circles", ZEM_CONCENTRIC, 0.0, c1, c2, 1},
        {"concentric apart", ZEM_CONCENTRIC, 0.0, c1, c3, 0},
        {"coincident points", ZEM_COINCIDENT, 0.0, p1, p2, 1},
        {"coincident apart", ZEM_COINCIDENT, 0.0, p0, p1, 0},
        {"equal radius", ZEM_EQUAL_RADIUS, 0.0, c1, c2, 1},
        {"unequal radius", ZEM_EQUAL_RADIUS, 0.0, c1, c3, 0},
        {"dependence", ZEM_DEPENDENCE, 0.0, p0, p1, 1},
        {"identical", ZEM_IDENTICAL, 0.0, p1, p2, 0},
    };
    for (const auto& c : cases) {
        d_node* d = constrain(c.type, c.value, c.a, c.b);
        EXPECT_EQ(d->check_satisfied(0, 0), c.holds) << c.what;
    }
}

// Two points that keep an offset: none for a plain constraint, so only
// coincident points satisfy it; a ring member keeps the offset its ends show.
TEST_F(sketch, two_points_keep_their_expected_offset)
{
    g_node* a = add<point>(1.0, 2.0);
    g_node* b = add<point>(4.0, 6.0);
    node_list* list = &system_->core()->internal_d_node_list;
    auto* plain = new d_node(nullptr, a, b, list, 18);
    auto* member = new ring_d_node(18, a, b, list);
    vector2 offset;
    plain->expected_offset(offset, 1);
    EXPECT_EQ(offset.length(), 0.0);
    member->expected_offset(offset, 1);
    EXPECT_DOUBLE_EQ(offset.x, -3.0);
    EXPECT_DOUBLE_EQ(offset.y, -4.0);
    EXPECT_EQ(plain->check_satisfied(0, 0), 0);
    EXPECT_EQ(member->check_satisfied(0, 0), 1);
}

// A ring of alternative constraints acts through one node: it measures,
// keeps offsets and shows entries for the acting node, and when a retire
// leaves one acting that one takes status 10 with its entries hidden.
TEST_F(sketch, a_ring_acts_through_one_node_and_its_last_takes_status_10)
{
    g_node* a = add<point>(1.0, 2.0);
    g_node* b = add<point>(4.0, 6.0);
    g_node* c = add<point>(-2.0, 2.0);
    node_list* list = &system_->core()->internal_d_node_list;
    auto* first = new ring_d_node(ZEM_DISTANCE, a, b, list);
    auto* second = new ring_d_node(ZEM_DISTANCE, a, c, list);
    first->link_into_ring(second);
    EXPECT_EQ(first->ring_next(), second);
    EXPECT_EQ(second->ring_next(), first);
    EXPECT_EQ(first->active_count(), 2);
    // Each acting node measures its own ends.
    int type = -1;
    double value = 0.0;
    ASSERT_EQ(first->numeric_target(&type, &value), 1);
    EXPECT_EQ(type, ZEM_DISTANCE);
    EXPECT_DOUBLE_EQ(value, 5.0);
    ASSERT_EQ(second->numeric_target(&type, &value), 1);
    EXPECT_DOUBLE_EQ(value, 3.0);
    vector2 offset;
    second->expected_offset(offset, 1);
    EXPECT_DOUBLE_EQ(offset.x, 3.0);
    second->expected_offset(offset, 0);
    EXPECT_DOUBLE_EQ(offset.x, -3.0);
    EXPECT_EQ(first->concentric_circle_test(add<circle>(0.0, 0.0, 1.0)), 1);
    EXPECT_EQ(first->concentric_circle_test(a), 0);

    // The first retires: the second is the one left and is set aside.
    first->retire();
    EXPECT_EQ(first->is_active_in_ring(), 0);
    EXPECT_EQ(second->status, 10);
    EXPECT_TRUE(second->first_entry->hidden);
    EXPECT_TRUE(second->first_entry->partner->hidden);
    // The retired node measures and offsets through the next, the acting one.
    ASSERT_EQ(first->numeric_target(&type, &value), 1);
    EXPECT_DOUBLE_EQ(value, 3.0);
    first->expected_offset(offset, 1);
    EXPECT_DOUBLE_EQ(offset.x, 3.0);
    EXPECT_EQ(first->measuring_end_object(), second->end_object);
    // Reviving through the retired node shows the acting node's entries.
    first->revive();
    EXPECT_FALSE(second->first_entry->hidden);
    EXPECT_FALSE(second->first_entry->partner->hidden);
    first->hide_notice();
    EXPECT_TRUE(second->first_entry->hidden);
    first->show_notice();
    EXPECT_FALSE(second->first_entry->hidden);
    // With none acting there is nothing to measure.
    second->active = 0;
    EXPECT_EQ(first->numeric_target(&type, &value), 0);
    EXPECT_EQ(first->measuring_end_object(), first->end_object);
}

// A walk through a ring member's ends goes on from the ends of the ring's
// other members.
TEST_F(sketch, a_walk_through_a_ring_member_goes_on_from_the_other_members_ends)
{
    std::vector<g_node*> p;
    for (int i = 0; i < 6; ++i)
        p.push_back(add<point>(i, 0.0));
    node_list* list = &system_->core()->internal_d_node_list;
    auto* first = new ring_d_node(ZEM_DISTANCE, p[0], p[1], list);
    auto* second = new ring_d_node(ZEM_DISTANCE, p[2], p[3], list);
    auto* third = new ring_d_node(ZEM_DISTANCE, p[4], p[5], list);
    first->link_into_ring(third);
    first->link_into_ring(second);
    struct visits : traversal_filter {
        int visit(g_node* g) override
        {
            seen.push_back(g);
            return 0;
        }
        std::vector<g_node*> seen;
    };
    system_context_guard guard(system_->core()->state_record());
    visits v;
    first->traverse_ends(&v, 0);
    first->end_traversal(&v);
    EXPECT_EQ(v.seen, (std::vector<g_node*>{p[2], p[3], p[4], p[5]}));
    EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
    // Alone, a ring member has no other ends to walk.
    auto* alone = new ring_d_node(ZEM_DISTANCE, p[0], p[5], list);
    visits none;
    alone->traverse_ends(&none, 0);
    alone->end_traversal(&none);
    EXPECT_TRUE(none.seen.empty());
}

// A perpendicular ring member between two lines has an alternative path when
// both lines are fixed, or when direction constraints join the next member's
// ends without passing through its own lines.
TEST_F(sketch, a_perpendicular_ring_member_looks_for_another_path_between_the_next_members_lines)
{
    g_node* l1 = add<line>(0.0, 0.0, 1.0, 0.0);
    g_node* l2 = add<line>(0.0, 0.0, 0.0, 1.0);
    g_node* l3 = add<line>(0.0, 5.0, 1.0, 0.0);
    g_node* l4 = add<line>(5.0, 0.0, 0.0, 1.0);
    node_list* list = &system_->core()->internal_d_node_list;
    auto* first = new ring_d_node(ZEM_PERPENDICULAR, l1, l2, list);
    auto* second = new ring_d_node(ZEM_PERPENDICULAR, l3, l4, list);
    first->link_into_ring(second);
    system_context_guard guard(system_->core()->state_record());
    // Only through l1 and l2, which the test closes: no path.
    constrain(ZEM_PARALLEL, 0.0, l3, l1);
    constrain(ZEM_PARALLEL, 0.0, l2, l4);
    EXPECT_EQ(first->alternative_path_test(), 0);
    EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
    // A direction constraint of their own joins them.
    constrain(ZEM_PERPENDICULAR, 0.0, l3, l4);
    EXPECT_EQ(first->alternative_path_test(), 1);
    EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
    // Not between lines held perpendicular: none.
    auto* distance = new ring_d_node(ZEM_DISTANCE, l1, l2, list);
    EXPECT_EQ(distance->alternative_path_test(), 0);
    // Two fixed lines always have one.
    auto* fixed_pair = new ring_d_node(ZEM_PERPENDICULAR, l1, l2, list);
    l1->fixing = FIXING_FIXED;
    l2->fixing = FIXING_FIXED;
    EXPECT_EQ(fixed_pair->alternative_path_test(), 1);
}

// A copy reports through the node it copies: its own reported status stays
// D_UNKNOWN and its source receives the merged codes.
TEST_F(sketch, a_copy_reports_through_its_source)
{
    g_node* a = add<point>(1.0, 2.0);
    g_node* b = add<point>(4.0, 6.0);
    node_list* list = &system_->core()->internal_d_node_list;
    auto* source = new d_node(nullptr, a, b, list, ZEM_DISTANCE);
    auto* copy = new copy_d_node(source, a, b, list);
    EXPECT_EQ(copy->d_type, ZEM_DISTANCE);
    EXPECT_EQ(copy->source_node(), source);
    EXPECT_EQ(source->reported_status, D_UNKNOWN);
    for (int code : {D_SOLVED, D_NOT_CONSISTENT}) {
        copy->merge_reported_status(code);
        EXPECT_EQ(copy->reported_status, D_UNKNOWN);
    }
    EXPECT_EQ(source->reported_status, D_NOT_CONSISTENT);
}

TEST_F(sketch, a_concentric_between_points_becomes_a_coincidence_on_reset)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(0.0, 0.0);
    d_node* d = constrain(ZEM_CONCENTRIC, 0.0, a, b);
    EXPECT_EQ(d->d_type, ZEM_COINCIDENT);
    EXPECT_EQ(d->is_rigid_link(), 1);
    EXPECT_EQ(d->check_satisfied(0, 0), 1);
    EXPECT_EQ(d->equation_count, 2);
}

TEST_F(sketch, protected_nodes_keep_their_status_while_their_entries_are_active)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(1.0, 0.0);
    d_node* d = constrain(ZEM_DISTANCE, 1.0, a, b);
    d->flags |= d_node::protected_flag;
    d->status = 7;
    d->set_status_and_hide(3);
    EXPECT_EQ(d->status, 7);
    EXPECT_EQ(d->first_entry->hidden, 0);
    d->first_entry->hide();
    d->set_status_and_hide(3);
    EXPECT_EQ(d->status, 3);
    d->set_status_and_hide(7);
    EXPECT_EQ(d->status, 3);
    // Unprotected: stores the code and hides both ends.
    d->flags = 0;
    d->show_ends();
    d->set_status_and_hide(10);
    EXPECT_EQ(d->status, 10);
    EXPECT_EQ(d->first_entry->hidden + d->first_entry->partner->hidden, 2);
}

TEST_F(sketch, set_aside_constraints_settle_from_their_ends)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(1.0, 0.0);
    d_node* d = constrain(ZEM_DISTANCE, 1.0, a, b);
    a->status = 9;
    b->status = 8;
    d->status = 10;
    d->settle_status();
    EXPECT_EQ(d->status, 7);
    d->status = 11;
    a->status = 5;
    d->settle_status();
    EXPECT_EQ(d->status, 5);
    // Only statuses 10 and 11 settle.
    d->status = 3;
    a->status = 1;
    d->settle_status();
    EXPECT_EQ(d->status, 3);
}

TEST_F(sketch, a_set_aside_parallel_settles_from_the_path_between_its_ends)
{
    g_node* l1 = add<line>(0.0, 0.0, 1.0, 0.0);
    g_node* l2 = add<line>(0.0, 1.0, 1.0, 0.0);
    g_node* l3 = add<line>(0.0, 2.0, 1.0, 0.0);
    g_node* l4 = add<line>(0.0, 3.0, 1.0, 0.0);
    d_node* p12 = constrain(ZEM_PARALLEL, 0.0, l1, l2);
    d_node* p23 = constrain(ZEM_PARALLEL, 0.0, l2, l3);
    d_node* p13 = constrain(ZEM_PARALLEL, 0.0, l1, l3);
    d_node* p14 = constrain(ZEM_PARALLEL, 0.0, l1, l4);
    system_context_guard guard(system_->core()->state_record());
    p12->status = 4;
    p23->status = 2;
    p13->set_status_and_hide(10);
    l1->status = l3->status = 9;
    // The path l1-l2-l3: its lowest status.
    p13->settle_status();
    EXPECT_EQ(p13->status, 2);
    // No path to l4 but the node itself: the ends decide (9 becomes 7).
    l4->status = 9;
    p14->set_status_and_hide(10);
    p14->settle_status();
    EXPECT_EQ(p14->status, 7);
    // The walk gave back its mark.
    EXPECT_EQ(system_->core()->state_record()->mark_word, 0u);
}

TEST_F(sketch, flipping_an_end_flips_its_side_flag)
{
    g_node* a = add<circle>(0.0, 0.0, 1.0);
    g_node* b = add<circle>(5.0, 0.0, 1.0);
    d_node* d = constrain(ZEM_DISTANCE, 3.0, a, b);
    d->flip_end(a);
    EXPECT_EQ(d->end_object->sign_flags & dimension_end::first_side_flipped, dimension_end::first_side_flipped);
    d->flip_end(b);
    EXPECT_EQ(d->end_object->sign_flags & dimension_end::second_side_flipped, dimension_end::second_side_flipped);
    d->flip_end(a);
    EXPECT_EQ(d->end_object->sign_flags & dimension_end::first_side_flipped, 0);
}

TEST_F(sketch, radius_nodes_take_magnitudes_and_sit_in_the_second_list)
{
    g_node* c = add<circle>(0.0, 0.0, 10.0);
    node_list radii;
    auto* r = new r_node(&radii, c, ZEM_RADIUS, record(ZEM_RADIUS, -10.0));
    r->reset();
    EXPECT_EQ(r->check_satisfied(0, 0), 1);
    EXPECT_EQ(c->incidence->active_count, 0);
    EXPECT_EQ(c->incidence->first(), nullptr);
    ASSERT_TRUE(c->second_incidence);
    EXPECT_EQ(c->second_incidence->first(), r->first_entry);
    double m = 0.0;
    EXPECT_EQ(r->measure(&m), 1);
    EXPECT_DOUBLE_EQ(m, 10.0);
    r->set_status_and_hide(3);
    EXPECT_EQ(r->status, 7);
    EXPECT_EQ(r->first_entry->hidden, 1);
    r->reset();
    EXPECT_EQ(r->first_entry->hidden, 0);
    auto* wrong = new r_node(&radii, c, ZEM_RADIUS, record(ZEM_RADIUS, 9.0));
    EXPECT_EQ(wrong->check_satisfied(0, 0), 0);
    wrong->erase();
    r->erase();
    EXPECT_EQ(c->second_incidence->first(), nullptr);
    EXPECT_EQ(c->second_incidence->active_count, 0);
}

// An r_node's residual is the measured radius minus its target; releasing it
// hides its entry and sends its geometry back to the queue unless it is
// already placed (7); the constraints that hold a value requeue what they
// hold.
TEST_F(sketch, radius_nodes_release_and_requeue_their_geometry)
{
    system_core& core = *system_->core();
    system_context_guard guard(core.state_record());
    g_node_list& queue = core.work_lists[2];
    g_node* c = add<circle>(0.0, 0.0, 10.0);
    node_list radii;
    auto* r = new r_node(&radii, c, ZEM_RADIUS, record(ZEM_RADIUS, 7.0));
    r->reset();
    EXPECT_DOUBLE_EQ(r->residual(nullptr), 3.0);
    r->status = 7;
    r->release(&queue);
    EXPECT_EQ(r->first_entry->hidden, 0);
    EXPECT_EQ(c->list(), &core.geometry_list);
    r->status = 1;
    r->release(&queue);
    EXPECT_EQ(r->first_entry->hidden, 1);
    EXPECT_EQ(c->list(), &queue);
    c->node_link::move_to_list(&core.geometry_list, nullptr);
    r->requeue_ends(&queue);
    EXPECT_EQ(c->list(), &queue);
    c->node_link::move_to_list(&core.geometry_list, nullptr);
    r->erase();

    g_node* p = add<point>(0.0, 0.0);
    g_node* q = add<point>(3.0, 4.0);
    d_node* d = constrain(ZEM_DISTANCE, 5.0, p, q);
    double holder = 5.0;
    v_node* v = SOLVadd_v(system_, &holder, d);
    ASSERT_NE(v, nullptr);
    v->status = 7;
    d->requeue_value_holder(&queue);
    EXPECT_EQ(v->list(), &core.geometry_list);
    v->status = 1;
    d->requeue_value_holder(&queue);
    EXPECT_EQ(v->list(), &queue);
    d->requeue_ends(&queue);
    EXPECT_EQ(p->list(), &queue);
    EXPECT_EQ(q->list(), &queue);
    for (g_node* g : {p, q, static_cast<g_node*>(v)})
        g->node_link::move_to_list(&core.geometry_list, nullptr);
}

TEST_F(sketch, end_objects_carry_help_locations_where_the_record_gives_points)
{
    circle a(0.0, 0.0, 1.0), b(5.0, 0.0, 1.0);
    g_node* ga = SOLVadd_g(system_, &a);
    g_node* gb = SOLVadd_g(system_, &b);
    struct {
        int first_valid, second_valid, count;
        bool on_first, on_second;
    } cases[] = {{0, 0, 0, false, false}, {1, 0, 1, true, false}, {0, 1, 1, false, true}, {1, 1, 2, true, true}};
    for (const auto& c : cases) {
        dimension* r = record(ZEM_DISTANCE, 3.0);
        r->first_geometry = &a;
        r->second_geometry = &b;
        r->first_help_valid = c.first_valid;
        r->second_help_valid = c.second_valid;
        std::unique_ptr<dimension_end> end(make_dimension_end(r, nullptr, ZEM_DISTANCE, ga, gb));
        EXPECT_EQ(end->help_location_count(), c.count);
        EXPECT_EQ(end->has_help_location_on(ga->geometry.get()) != 0, c.on_first);
        EXPECT_EQ(end->has_help_location_on(gb->geometry.get()) != 0, c.on_second);
    }
    // An engine-made dimension without help points, and none at all: plain ends.
    internal_dimension* internal = new internal_dimension(ZEM_DISTANCE, 2.0);
    std::unique_ptr<dimension_end> engine(make_dimension_end(nullptr, internal, ZEM_DISTANCE, ga, gb));
    EXPECT_EQ(engine->help_location_count(), 0);
    EXPECT_DOUBLE_EQ(engine->value(), 2.0);
    engine->drop_value_holder();
    std::unique_ptr<dimension_end> bare(make_dimension_end(nullptr, nullptr, ZEM_PARALLEL, ga, gb));
    EXPECT_EQ(bare->help_location_count(), 0);
    // With both records the engine's decides: without help points of its own
    // the ends get none, whatever the application's record says.
    dimension* both = record(ZEM_DISTANCE, 3.0);
    both->first_geometry = &a;
    both->second_geometry = &b;
    both->first_help_valid = both->second_help_valid = 1;
    internal_dimension* plain = new internal_dimension(ZEM_DISTANCE, 3.0);
    std::unique_ptr<dimension_end> with_both(make_dimension_end(both, plain, ZEM_DISTANCE, ga, gb));
    EXPECT_EQ(with_both->help_location_count(), 0);
    with_both->drop_value_holder();
}

// A constraint keeps its end's number of help locations beside the end
// pointer (the walks over every constraint step into the end only when it
// has some): the number follows every end the constraint takes, and the
// ends with help locations are counted while they live.
TEST_F(sketch, a_constraint_keeps_its_ends_help_location_count_beside_it)
{
    const long before = constraint_end::live_with_help_places();
    long with_places = 0;
    circle a(0.0, 0.0, 1.0), b(5.0, 0.0, 1.0);
    g_node* ga = SOLVadd_g(system_, &a);
    g_node* gb = SOLVadd_g(system_, &b);
    g_node* p = add<point>(1.0, 2.0);
    g_node* q = add<point>(4.0, 2.0);
    struct {
        g_node *first, *second;
        int first_valid, second_valid, count;
    } cases[] = {{ga, gb, 0, 0, 0}, {ga, gb, 1, 0, 1}, {ga, gb, 0, 1, 1}, {ga, gb, 1, 1, 2}, {p, q, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        dimension* r = record(ZEM_DISTANCE, 3.0);
        r->first_geometry = c.first == ga ? static_cast<geometry*>(&a) : nullptr;
        r->second_geometry = c.second == gb ? static_cast<geometry*>(&b) : nullptr;
        r->first_help_valid = c.first_valid;
        r->second_help_valid = c.second_valid;
        d_node* d = SOLVadd_d(system_, r, c.first, c.second);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->end_object.get(), nullptr);
        EXPECT_EQ(d->end_object->help_location_count(), c.count);
        EXPECT_EQ(d->end_object.help_places(), c.count);
        with_places += c.count > 0 ? 1 : 0;
        EXPECT_EQ(constraint_end::live_with_help_places(), before + with_places);
    }
    dimension* r = record(ZEM_DISTANCE, 3.0);
    r->first_geometry = &a;
    r->second_geometry = &b;
    r->first_help_valid = r->second_help_valid = 1;
    std::unique_ptr<dimension_end> two(make_dimension_end(r, nullptr, ZEM_DISTANCE, ga, gb));
    std::unique_ptr<dimension_end> none(make_dimension_end(nullptr, nullptr, ZEM_PARALLEL, ga, gb));
    {
        constraint_end end;
        EXPECT_EQ(end.get(), nullptr);
        EXPECT_EQ(end.help_places(), 0);
        end = two.get();
        EXPECT_EQ(end.get(), two.get());
        EXPECT_EQ(end.help_places(), 2);
        EXPECT_EQ(constraint_end::live_with_help_places(), before + with_places + 1);
        end = none.get();
        EXPECT_EQ(end.help_places(), 0);
        EXPECT_EQ(constraint_end::live_with_help_places(), before + with_places);
        end = two.get();
        EXPECT_EQ(constraint_end::live_with_help_places(), before + with_places + 1);
    }
    // Gone with its end pointer still set: no longer counted.
    EXPECT_EQ(constraint_end::live_with_help_places(), before + with_places);
    SOLVdeletedimsys(system_);
    system_ = SOLVnewdimsys();
    EXPECT_EQ(constraint_end::live_with_help_places(), before);
}

TEST_F(sketch, help_points_through_the_interface)
{
    circle a(0.0, 0.0, 1.0), b(5.0, 0.0, 1.0);
    g_node* ga = SOLVadd_g(system_, &a);
    g_node* gb = SOLVadd_g(system_, &b);
    dimension* r = record(ZEM_DISTANCE, 3.0);
    r->first_geometry = &a;
    r->second_geometry = &b;
    r->first_help_valid = 1;
    r->first_help_point[0] = 0.0;
    r->first_help_point[1] = 1.0;
    d_node* d = SOLVadd_d(system_, r, ga, gb);
    ASSERT_NE(d, nullptr);
    double out[2] = {-7.0, -7.0};
    // The record's help point on the first circle.
    SOLVgetHelpPoint(system_, ga, d, out);
    EXPECT_DOUBLE_EQ(out[0], 0.0);
    EXPECT_DOUBLE_EQ(out[1], 1.0);
    // None on the second: the point of that circle nearest the first.
    SOLVgetHelpPoint(system_, gb, d, out);
    EXPECT_NEAR(out[0], 4.0, 1e-12);
    EXPECT_NEAR(out[1], 0.0, 1e-12);
    // A geometry that is not an end leaves out as it was; so does no dimension.
    g_node* other = add<point>(9.0, 9.0);
    out[0] = out[1] = -7.0;
    SOLVgetHelpPoint(system_, other, d, out);
    SOLVgetHelpPoint(system_, ga, nullptr, out);
    EXPECT_EQ(out[0], -7.0);
    EXPECT_EQ(out[1], -7.0);
    EXPECT_EQ(system_->help_parameter(ga, nullptr), 0.0);
    EXPECT_EQ(system_->help_parameter(ga, d), 0.0);  // a point location has no parameter
}

TEST_F(sketch, classes_marks_and_directions_of_d_nodes)
{
    g_node* l1 = add<line>(0.0, 0.0, 1.0, 0.0);
    g_node* l2 = add<line>(0.0, 3.0, 1.0, 0.0);
    g_node* p = add<point>(1.0, 1.0);
    g_node* q = add<point>(2.0, 1.0);
    g_node* c = add<circle>(0.0, 0.0, 1.0);
    d_node* lines = constrain(ZEM_DISTANCE, 3.0, l1, l2);
    d_node* points = constrain(ZEM_DISTANCE, 1.0, p, q);
    d_node* centre = constrain(ZEM_CONCENTRIC, 0.0, p, c);
    d_node* parallel = constrain(ZEM_PARALLEL, 0.0, l1, l2);
    d_node* same = constrain(ZEM_COINCIDENT, 0.0, p, q);
    EXPECT_EQ(lines->logical_class(), 0);
    EXPECT_EQ(points->logical_class(), 7);
    EXPECT_EQ(centre->logical_class(), 1);
    EXPECT_EQ(parallel->logical_class(), 3);
    EXPECT_EQ(same->logical_class(), 2);
    EXPECT_EQ(lines->same_end_pair(parallel), 1);
    EXPECT_EQ(points->same_end_pair(same), 1);
    EXPECT_EQ(points->same_end_pair(lines), 0);

    EXPECT_EQ(points->toggle_mark(4), 0);
    EXPECT_EQ(points->toggle_mark(4), 1);
    EXPECT_EQ(points->marks & 4u, 0u);

    EXPECT_EQ(lines->line_parallel_to(vector2(-1.0, 0.0)), 1);
    EXPECT_EQ(lines->line_parallel_to(vector2(0.0, 1.0)), 0);
    EXPECT_EQ(points->line_parallel_to(vector2(1.0, 0.0)), 0);
    EXPECT_EQ(parallel->line_parallel_to(vector2(0.0, 1.0)), 1);

    // A distance between unlabelled points says something; a logical one is scale invariant.
    EXPECT_EQ(points->is_nontrivial(), 1);
    EXPECT_EQ(parallel->is_nontrivial(), 0);
    // Parallel lines take a direction quadrant as their configuration.
    EXPECT_GE(parallel->configuration, 1);
    EXPECT_LE(parallel->configuration, 4);
    EXPECT_EQ(parallel->is_direction_constraint(), 1);
    EXPECT_EQ(points->is_direction_constraint(), 0);
}

TEST_F(sketch, pending_nodes_match_and_adopt_an_application_record)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(4.0, 0.0);
    node_list internal;
    auto* pending = new d_node(new internal_dimension(ZEM_DISTANCE, 4.0), a, b, &internal, ZEM_DISTANCE);
    pending->reset();
    dimension* r = record(ZEM_DISTANCE, 4.0);
    dimension_end probe(r, nullptr, ZEM_DISTANCE);
    EXPECT_EQ(pending->matches_pending_on_two(&probe, a, b), 1);
    EXPECT_EQ(pending->matches_pending_on_two(&probe, b, a), 0);
    r->value = 5.0;
    EXPECT_EQ(pending->matches_pending_on_two(&probe, a, b), 0);
    r->value = 4.0;
    made_.push_back(pending->adopt(r, a, b, &own_));
    EXPECT_EQ(pending->list(), &own_);
    EXPECT_EQ(pending->end_object->application_dimension, r);
    EXPECT_EQ(pending->end_object->value_holder, nullptr);
    EXPECT_EQ(pending->check_satisfied(0, 0), 1);
}

TEST_F(sketch, duplicates_are_found_through_identical_classes)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(0.0, 0.0);
    g_node* x = add<point>(0.0, 0.0);
    g_node* c1 = add<circle>(0.0, 0.0, 1.0);
    g_node* c2 = add<circle>(0.0, 0.0, 1.0);
    d_node* ab = constrain(ZEM_DISTANCE, 0.0, a, b);
    d_node* circles = constrain(ZEM_DISTANCE, 0.0, c1, c2);
    EXPECT_EQ(ab->is_duplicated(), 0);
    a->identical_label = b->identical_label = 1;
    c1->identical_label = c2->identical_label = 2;
    EXPECT_EQ(ab->is_duplicated(), 1);
    EXPECT_EQ(circles->is_duplicated(), 0);  // a circle end is never a duplicate by its class alone
    // Through a coincidence from one end to a node of the other end's class.
    b->identical_label = 3;
    EXPECT_EQ(ab->is_duplicated(), 0);
    x->identical_label = 3;
    constrain(ZEM_COINCIDENT, 0.0, a, x);
    EXPECT_EQ(ab->is_duplicated(), 1);
}

TEST_F(sketch, every_list_is_numbered_and_cleared)
{
    g_node* a = add<point>(0.0, 0.0);
    g_node* b = add<point>(1.0, 0.0);
    g_node* c = add<circle>(0.0, 0.0, 2.0);
    d_node* first = SOLVadd_d(system_, record(ZEM_DISTANCE, 1.0), a, b);
    d_node* second = SOLVadd_d(system_, record(ZEM_DISTANCE, 2.0), a, c);
    r_node* radius = SOLVadd_r(system_, record(ZEM_RADIUS, 2.0), c);
    ASSERT_TRUE(first && second && radius);
    number_all(a);
    EXPECT_EQ(second->ordinal, 1);  // newest first
    EXPECT_EQ(first->ordinal, 2);
    EXPECT_EQ(radius->ordinal, 1);
    EXPECT_EQ(radius->first_entry->ordinal, 1);
    EXPECT_EQ(c->ordinal, 1);
    EXPECT_EQ(a->incidence->first()->ordinal, 1);
    EXPECT_EQ(a->incidence->last()->ordinal, 2);
    clear_all_ordinals(system_->core());
    EXPECT_EQ(first->ordinal, 0);
    EXPECT_EQ(radius->first_entry->ordinal, 0);
    EXPECT_EQ(a->incidence->last()->ordinal, 0);
    EXPECT_EQ(c->ordinal, 0);
}

// Only the kinds of d_node that answer the hide and show notices are
// counted, each while it lives; with one about, a list's notice walk reaches
// it: a ring's acting node hides its entries, a plain distance keeps its own.
TEST_F(sketch, the_nodes_that_hear_notices_are_counted_and_the_notice_walk_reaches_them)
{
    g_node* a = add<point>(1.0, 2.0);
    g_node* b = add<point>(4.0, 6.0);
    g_node* c = add<point>(-2.0, 2.0);
    system_core& core = *system_->core();
    const long before = d_node::live_notice_kinds();
    d_node* plain = SOLVadd_d(system_, record(ZEM_DISTANCE, 5.0), a, b);
    ASSERT_TRUE(plain);
    EXPECT_EQ(d_node::live_notice_kinds(), before);
    auto* member = new ring_d_node(ZEM_DISTANCE, a, c, &core.internal_d_node_list);
    EXPECT_EQ(d_node::live_notice_kinds(), before + 1);
    ASSERT_EQ(a->list(), &core.geometry_list);
    core.geometry_list.notify_hide();
    EXPECT_TRUE(member->first_entry->hidden);
    EXPECT_TRUE(member->first_entry->partner->hidden);
    EXPECT_FALSE(plain->first_entry->hidden);
    EXPECT_FALSE(plain->first_entry->partner->hidden);
    member->erase();
    EXPECT_EQ(d_node::live_notice_kinds(), before);
}

}  // namespace

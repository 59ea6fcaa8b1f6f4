// g_node operations that report to the application, order nodes and attach
// internal geometry; the reports are counted through the callback table.

#include "geometry/geometry_reports.h"
#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct report {
    const char* what;
    int a, b;
};
std::vector<report> reports;
// What the geometry callbacks answer.
int geometry_answer = ZEM_DONE;

void count_g_status(int a, int b, void*) { reports.push_back({"g_status", a, b}); }
void count_underdefined(int a, int b, void*) { reports.push_back({"underdefined", a, b}); }
int count_transform(zem_matrix, void*)
{
    reports.push_back({"transform", 0, 0});
    return geometry_answer;
}
int count_set_radius(double r, void*)
{
    reports.push_back({"set_radius", static_cast<int>(r), 0});
    return geometry_answer;
}

class operations : public ::testing::Test {
protected:
    void SetUp() override
    {
        reports.clear();
        zem_callbacks().g_status = count_g_status;
        zem_callbacks().new_underdefined_status = count_underdefined;
        zem_callbacks().transform = count_transform;
        zem_callbacks().set_radius = count_set_radius;
        guard_ = std::make_unique<system_context_guard>(system_.core()->state_record());
    }
    void TearDown() override
    {
        EXPECT_EQ(system_.core()->state_record()->mark_word, 0u);
        guard_.reset();
        reset_zem_callbacks();
    }
    system_core* core() { return system_.core(); }

    dimension_system system_;
    std::unique_ptr<system_context_guard> guard_;
};

TEST_F(operations, report_status_after_reset_of_a_fixed_point)
{
    point p(0, 0);
    g_node* n = core()->add_g(&p);
    n->toggle_fixed();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].a, G_UNKNOWN);
    EXPECT_EQ(reports[0].b, G_FIXED);
    reports.clear();
    n->reset_for_evaluation();
    n->report_status();
    EXPECT_TRUE(reports.empty());
    n->toggle_fixed();
    EXPECT_EQ(n->fixing, FIXING_FREE);
    EXPECT_EQ(n->status, 12);
}

// A node in the placed-node list stays there; a queued node moves on (a
// queued node that a solve takes over joins the placed nodes).
TEST_F(operations, move_to_list_keeps_placed_nodes_only)
{
    point p(0, 0);
    g_node* n = core()->add_g(&p);
    g_node_list& queue = core()->work_lists[0];
    g_node_list& placed = core()->work_lists[1];
    n->move_to_list(&queue);
    ASSERT_EQ(n->list(), &queue);
    n->move_to_list(&placed);
    EXPECT_EQ(n->list(), &placed);
    n->move_to_list(&core()->work_lists[2]);
    EXPECT_EQ(n->list(), &placed);
    n->node_link::move_to_list(&core()->geometry_list, nullptr);
    EXPECT_EQ(n->list(), &core()->geometry_list);
}

TEST_F(operations, underdefined_reported_only_when_it_changes)
{
    point p(0, 0);
    g_node* n = core()->add_g(&p);
    n->underdefined = 16;
    n->previous_underdefined = 16;
    n->toggle_fixed();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_STREQ(reports[1].what, "underdefined");
    EXPECT_EQ(reports[1].a, 16);
    EXPECT_EQ(reports[1].b, 0);
}

TEST_F(operations, geometry_that_answers_fixed_only_flips_the_word)
{
    auto* fixed = new point_geometry(vector2(1, 1));
    g_node n(fixed, &core()->geometry_list, ZEM_POINT, 1);
    n.toggle_fixed();
    EXPECT_EQ(n.fixing, FIXING_FIXED);
    n.toggle_fixed();
    EXPECT_EQ(n.fixing, FIXING_FREE);
    EXPECT_TRUE(reports.empty());
    n.unlink();
}

TEST_F(operations, output_results_sends_the_motion_and_the_radius)
{
    circle c(0, 0, 2);
    g_node* n = core()->add_g(&c);
    // A geometry the application took (or had nothing to take) answers 1.
    EXPECT_EQ(n->output_results(), 1);
    EXPECT_TRUE(reports.empty());  // no motion, no scale
    n->frustum()->first_transform.set_translation({1, 0});
    n->frustum()->set_circle_radius(5);
    EXPECT_EQ(n->output_results(), 1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_STREQ(reports[0].what, "transform");
    EXPECT_STREQ(reports[1].what, "set_radius");
    EXPECT_EQ(reports[1].a, 5);
    // A refused change answers 0: the record does not hold the solved geometry.
    geometry_answer = ZEM_NOT_DONE;
    EXPECT_EQ(n->output_results(), 0);
    geometry_answer = ZEM_DONE;
}

TEST_F(operations, note_change_keeps_a_fixed_points_status_but_resets_its_transform)
{
    point p(0, 0), q(1, 0);
    g_node* a = core()->add_g(&p);
    g_node* b = core()->add_g(&q);
    auto* d = new d_node(nullptr, a, b, &core()->d_node_list, ZEM_DISTANCE);
    a->toggle_fixed();
    reports.clear();
    a->frustum()->first_transform.set_translation({3, 0});
    d->change_level = 2;
    EXPECT_EQ(a->note_change(CHANGED_UNTIL_EVALUATE), 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(a->reported_status, G_FIXED);
    EXPECT_TRUE(a->frustum()->first_transform.is_identity());
    EXPECT_EQ(d->change_level, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(a->change_level, CHANGED_UNTIL_EVALUATE);
}

TEST_F(operations, compare_order_between_kinds)
{
    point p(0, 0), q(1, 0);
    g_node* a = core()->add_g(&p);
    g_node* b = core()->add_g(&q);
    v_node v(nullptr, &core()->geometry_list);
    g_node group(nullptr, &core()->geometry_list, geometry_type_none);
    EXPECT_EQ(v.compare_order(a), 1);
    EXPECT_EQ(a->compare_order(&v), -1);
    EXPECT_EQ(group.compare_order(a), -1);
    EXPECT_EQ(a->compare_order(&group), 1);
    EXPECT_EQ(a->compare_order(b), -b->compare_order(a));
    v.unlink();
    group.unlink();
}

TEST_F(operations, compare_order_of_geometries_is_by_their_values)
{
    // The same two places made in either order compare alike.
    point p(0, 0), q(1, 0), r(1, 0), t(0, 0);
    g_node* a = core()->add_g(&p);
    g_node* b = core()->add_g(&q);
    g_node* c = core()->add_g(&r);
    g_node* d = core()->add_g(&t);
    EXPECT_EQ(a->compare_order(b), d->compare_order(c));
    EXPECT_EQ(a->compare_order(b), compare_geometries(a->geometry.get(), b->geometry.get()));
}

// A node answers its kind and its accessor object without reading the
// geometry object: the answers follow every write of the object's type code
// and every object the node takes, and a copy of the object, written, leaves
// the node's kind alone.
TEST_F(operations, kind_and_accessor_follow_the_geometry_and_its_type_code)
{
    circle c(0, 0, 2);
    g_node* n = core()->add_g(&c);
    EXPECT_EQ(n->kind(), ZEM_CIRCLE);
    EXPECT_EQ(n->frustum(), n->geometry->as_frustum());
    n->frustum()->type = geometry_type_circle_variant;
    EXPECT_EQ(n->kind(), geometry_type_circle_variant);
    frustum_geometry copy(*n->frustum());
    EXPECT_EQ(copy.type, geometry_type_circle_variant);
    copy.type = ZEM_LINE;
    EXPECT_EQ(n->kind(), geometry_type_circle_variant);
    EXPECT_EQ(n->geometry->type, geometry_type_circle_variant);

    struct step {
        node_geometry* geometry;  // what the node takes (null: none)
        int kind;
        bool accessor;  // whether the node has an accessor object
    };
    const step steps[] = {
        {new point_geometry(vector2(1, 2)), ZEM_POINT, true},
        {new node_geometry(geometry_type_internal), geometry_type_internal, false},
        {nullptr, geometry_type_none, false},
        {new circle_geometry(&c), ZEM_CIRCLE, true},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.kind);
        n->geometry.reset(s.geometry);
        EXPECT_EQ(n->kind(), s.kind);
        EXPECT_EQ(n->frustum() != nullptr, s.accessor);
        EXPECT_EQ(n->is_not_geometry(), s.kind == geometry_type_internal || s.kind == geometry_type_none);
        if (s.geometry) {
            s.geometry->type = geometry_type_variable;
            EXPECT_EQ(n->kind(), geometry_type_variable);
            s.geometry->type = s.kind;
        }
    }
    n->geometry = std::make_unique<line_geometry>(vector2(0, 0), vector2(1, 0));
    EXPECT_EQ(n->kind(), ZEM_LINE);
    n->geometry = std::make_unique<circle_geometry>(&c);
    EXPECT_EQ(n->kind(), ZEM_CIRCLE);
}

// A node answers whether its geometry is fixed without reading the object:
// the answer follows every write of an application-backed object's fixed
// word (set_fixed) and every object the node takes (a bare object and none read fixed),
// and a copy of the object, written, leaves the node's answer alone.
TEST_F(operations, whether_the_geometry_is_fixed_follows_the_object_it_takes)
{
    point p(1, 2);
    g_node* n = core()->add_g(&p);
    ASSERT_NE(n->frustum(), nullptr);
    EXPECT_EQ(n->geometry_is_fixed(), n->geometry->is_fixed());
    n->frustum()->set_fixed(1);
    EXPECT_EQ(n->geometry_is_fixed(), 1);
    n->frustum()->set_fixed(0);
    EXPECT_EQ(n->geometry_is_fixed(), 0);
    frustum_geometry copy(*n->frustum());
    copy.set_fixed(1);
    EXPECT_EQ(n->geometry_is_fixed(), 0);
    copy.copy_from(*n->frustum());
    EXPECT_EQ(copy.is_fixed(), 0);

    struct step {
        node_geometry* geometry;  // what the node takes (null: none)
        int fixed;                // the object's fixed word when it has one
        int answer;
    };
    auto made_fixed = [](frustum_geometry* g, int fixed) {
        g->set_fixed(fixed);
        return g;
    };
    const step steps[] = {
        {made_fixed(new point_geometry(vector2(1, 2)), 0), 0, 0},
        {made_fixed(new point_geometry(vector2(1, 2)), 1), 1, 1},
        {new node_geometry(geometry_type_internal), -1, 1},
        {nullptr, -1, 1},
        {made_fixed(new line_geometry(vector2(0, 0), vector2(1, 0)), 0), 0, 0},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.answer);
        n->geometry.reset(s.geometry);
        EXPECT_EQ(n->geometry_is_fixed(), s.answer);
        if (app_geometry* a = s.geometry ? s.geometry->as_app() : nullptr) {
            a->set_fixed(1 - s.fixed);
            EXPECT_EQ(n->geometry_is_fixed(), 1 - s.fixed);
            a->set_fixed(s.fixed);
            EXPECT_EQ(n->geometry_is_fixed(), s.fixed);
        }
    }
}

// A node's incidence list lives inside the node and answers as an owning
// pointer: null until started, its entries deleted and null again at reset.
TEST_F(operations, a_nodes_incidence_list_is_there_from_start_to_reset)
{
    point p(0, 0);
    g_node* g = core()->add_g(&p);
    ASSERT_TRUE(g->incidence);
    EXPECT_EQ(g->incidence->owner, g);
    EXPECT_EQ(g->incidence->active_count, 0);

    node_incidence list;
    EXPECT_FALSE(list);
    EXPECT_EQ(list.get(), nullptr);
    list.start(g);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->owner, g);
    // Entries link into the list, which owns them.
    new incidence_entry(list.get(), nullptr);
    (new incidence_entry(list.get(), nullptr))->hide();
    EXPECT_EQ(list->active_count, 1);
    EXPECT_EQ(list->count(), 2);
    list.reset();
    EXPECT_FALSE(list);
    EXPECT_EQ(list.get(), nullptr);
    EXPECT_TRUE((*g->incidence).empty());
}

TEST_F(operations, centre_points_and_radius_groups)
{
    circle c(2, 3, 1);
    g_node* n = core()->add_g(&c);
    n->concentric_label = 7;
    g_node* centre = n->make_centre_point(&core()->internal_d_node_list);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->kind(), ZEM_POINT);
    EXPECT_EQ(centre->concentric_label, 7);
    EXPECT_GT(centre->identical_label, 0);
    EXPECT_EQ(centre->sort_key(), 2);
    vector2 at;
    centre->frustum()->point_position(at, 0);
    EXPECT_EQ(at.x, 2);
    EXPECT_EQ(at.y, 3);
    EXPECT_NE(n->find_constraint_to(centre, ZEM_DISTANCE), nullptr);
    EXPECT_EQ(n->find_constraint_of_type(ZEM_CONCENTRIC, ZEM_POINT), n->find_constraint_to(centre, -1));

    radius_group_node* group = n->make_radius_group(&core()->geometry_list, &core()->internal_r_node_list);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->group_member_count(), 1);
    EXPECT_EQ(n->make_radius_group(&core()->geometry_list, &core()->internal_r_node_list), group);
    EXPECT_NE(n->radius_group_link(), nullptr);
    EXPECT_EQ(n->free_freedoms(), 2);
    EXPECT_EQ(n->has_free_radius(), 0);
    group->destroy();  // erases its member link
    EXPECT_EQ(n->radius_group_link(), nullptr);
    EXPECT_EQ(n->free_freedoms(), 3);
    EXPECT_EQ(n->has_free_radius(), 1);
}

TEST_F(operations, radius_members_ask_their_group)
{
    circle c1(0, 0, 2), c2(5, 0, 1);
    g_node* k1 = core()->add_g(&c1);
    g_node* k2 = core()->add_g(&c2);
    radius_group_node* group = k1->make_radius_group(&core()->geometry_list, &core()->internal_r_node_list);
    ASSERT_NE(group, nullptr);
    auto* first = static_cast<radius_member_r_node*>(k1->radius_group_link());
    ASSERT_NE(first, nullptr);
    // A lone member does not tie its circle; the target is the group's radius.
    EXPECT_EQ(first->member_test(), 0);
    int type = -1;
    double value = 0.0;
    EXPECT_EQ(first->target(&type, &value), 1);
    EXPECT_EQ(type, ZEM_RADIUS);
    EXPECT_DOUBLE_EQ(value, 2.0);
    auto* second = new radius_member_r_node(&core()->internal_r_node_list, k2, group);
    second->reset();
    EXPECT_EQ(first->member_test(), 1);
    EXPECT_EQ(first->group_holds_radius(), 0);
    group->destroy();
}

// A radius member released hides its link and sends the group back to the
// queue; once one member is left, releasing it requeues that member's circle.
TEST_F(operations, radius_members_release_into_the_queue)
{
    circle c1(0, 0, 2), c2(5, 0, 1);
    g_node* k1 = core()->add_g(&c1);
    g_node* k2 = core()->add_g(&c2);
    g_node_list& queue = core()->work_lists[2];
    radius_group_node* group = k1->make_radius_group(&core()->geometry_list, &core()->internal_r_node_list);
    ASSERT_NE(group, nullptr);
    auto* first = static_cast<radius_member_r_node*>(k1->radius_group_link());
    auto* second = new radius_member_r_node(&core()->internal_r_node_list, k2, group);
    second->reset();
    ASSERT_EQ(group->group_members->active_count, 2);
    second->release_member(&queue);
    EXPECT_EQ(second->member_entry->hidden, 1);
    EXPECT_EQ(group->list(), &queue);
    EXPECT_EQ(group->group_members->active_count, 1);
    // One member left: the group releases the circle it still ties.
    first->release(&queue);
    EXPECT_EQ(k1->list(), &queue);
    EXPECT_EQ(k2->list(), &core()->geometry_list);
    for (g_node* g : {k1, static_cast<g_node*>(group)})
        g->node_link::move_to_list(&core()->geometry_list, nullptr);
    group->destroy();
}

TEST_F(operations, destroy_erases_the_attached_constraints)
{
    point p(0, 0), q(1, 0);
    g_node* a = core()->add_g(&p);
    g_node* b = core()->add_g(&q);
    new d_node(nullptr, a, b, &core()->d_node_list, ZEM_DISTANCE);
    a->add_r(&core()->r_node_list, ZEM_RADIUS);
    EXPECT_EQ(b->incidence->active_count, 1);
    core()->erase_g(a);
    EXPECT_EQ(b->incidence->active_count, 0);
    EXPECT_TRUE(core()->d_node_list.empty());
    EXPECT_TRUE(core()->r_node_list.empty());
}

TEST_F(operations, equal_value_equation_binds_two_variables)
{
    circle c1(0, 0, 1), c2(3, 0, 2);
    g_node* a = core()->add_g(&c1);
    g_node* b = core()->add_g(&c2);
    e_node* e = a->add_equal_value_equation(b, ZEM_RADIUS, &core()->geometry_list, &core()->internal_r_node_list,
                                            &core()->internal_e_node_list);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->terms.count(), 2);
    EXPECT_EQ(e->status, 1);
    EXPECT_EQ(core()->internal_r_node_list.count(), 2);
    EXPECT_EQ(a->second_list_freedoms(), 1);
    r_node* r = a->second_incidence->first_entry()->constraint->as_r_node();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->variable(), nullptr);
    EXPECT_EQ(r->variable()->bound_constraint(), r);
}

}  // namespace

namespace {

// The rigid kind: a point always; a circle unless it is free with all three
// freedoms left (a radius dimension or fixing makes it rigid; an equal-radius
// constraint to another circle does not); lines and other kinds never.
TEST_F(operations, rigid_kind_of_points_circles_and_lines)
{
    point p(0, 0);
    circle free_circle(0, 0, 1), sized(3, 0, 1), fixed(6, 0, 1), equal(9, 0, 1);
    line l(0, 0, 1, 0);
    g_node* np = core()->add_g(&p);
    g_node* nf = core()->add_g(&free_circle);
    g_node* ns = core()->add_g(&sized);
    g_node* nx = core()->add_g(&fixed);
    g_node* ne = core()->add_g(&equal);
    g_node* nl = core()->add_g(&l);
    dimension radius{};
    radius.d_type = ZEM_RADIUS;
    radius.value = 1.0;
    ASSERT_NE(core()->add_r(&radius, ns), nullptr);
    core()->fix(nx);
    dimension same{};
    same.d_type = ZEM_EQUAL_RADIUS;
    ASSERT_NE(core()->add_d(&same, ne, nf), nullptr);
    for (g_node* g : {np, nf, ns, nx, ne, nl})
        g->reset_for_evaluation();
    EXPECT_EQ(np->is_rigid_kind(), 1);
    EXPECT_EQ(nf->is_rigid_kind(), 0);
    EXPECT_EQ(ns->is_rigid_kind(), 1);
    EXPECT_EQ(nx->is_rigid_kind(), 1);
    EXPECT_EQ(ne->is_rigid_kind(), 0);
    EXPECT_EQ(nl->is_rigid_kind(), 0);
}

// A pattern d_node is a ring member between the two nodes, reset (active
// ends) in the given list.
TEST_F(operations, a_pattern_d_node_is_a_reset_ring_member)
{
    point a(0, 0), b(1, 1);
    g_node* p = core()->add_g(&a);
    g_node* q = core()->add_g(&b);
    d_node* d = p->add_pattern_d_node(ZEM_DISTANCE, q, &core()->internal_d_node_list);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->is_ring_member(), 1);
    EXPECT_EQ(d->list(), &core()->internal_d_node_list);
    EXPECT_EQ(d->first_g_node(), p);
    EXPECT_EQ(d->second_g_node(), q);
    EXPECT_EQ(d->status, 1);
    EXPECT_EQ(d->first_entry->hidden, 0);
    EXPECT_EQ(d->ring_next(), d);
    EXPECT_EQ(p->add_pattern_d_node(ZEM_DISTANCE, nullptr, &core()->internal_d_node_list), nullptr);
    d->erase();
}

}  // namespace

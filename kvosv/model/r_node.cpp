/*
 * Implements constraints that hold a radius-like value on a single geometry, and the variant that
 * ties a circle to a radius group. residual() compares the value read from the geometry with
 * target(), which the plain kind answers from its end object and the variant from its group.
 * Hiding an entry takes the constraint out of active walks, and the requeue methods hand affected
 * nodes back to a queue. Status 7 marks a constraint as settled.
 */
#include "model/r_node.h"

#include "constructive/resolve/resolve_analysis.h"
#include "geometry/measurement.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/radius_group.h"
#include "model/system_core.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <cmath>

r_node::r_node(node_list* list, g_node* g, int d_type_, void* record, internal_dimension* internal)
    : constraint_node(list, d_type_), node(g)
{
    end_object = new dimension_end(record, internal, d_type_);
    // The entry is built into second_incidence, so that list must exist first.
    g->ensure_second_incidence();
    first_entry = new r_node_entry(g->second_incidence.get(), this);
}

r_node::~r_node()
{
    if (first_entry)
        first_entry->remove_and_delete();
}

// The entry and the value holder go with the node.
void r_node::erase() { constraint_node::erase(); }

void r_node::reset()
{
    if (first_entry)
        first_entry->unhide();
    constraint_node::reset();
}

// Brings the entry back when it has been moved to another list; node, not the entry's current
// list, decides where it belongs.
void r_node::restore_ends()
{
    if (!first_entry || !node)
        return;
    node->ensure_second_incidence();
    if (first_entry->owner_list() != node->second_incidence.get())
        first_entry->move_to_list(node->second_incidence.get());
}

void r_node::mark_dependent()
{
    set_status_and_hide(10);
    status = 7;
}

void r_node::set_status_and_hide(int)
{
    if (first_entry)
        first_entry->hide();
    status = 7;
}

g_node* r_node::g_node_of() const { return first_entry ? first_entry->node() : nullptr; }

namespace {

// The one geometry the dimension is on.
class r_node_end_walk : public walk_step {
public:
    explicit r_node_end_walk(g_node* g) : g_(g) {}
    int next(walk_descent& out) override
    {
        if (!g_)
            return 0;
        // Yields the node once: g_ is nulled, so the second call returns 0 and the walk ends.
        out.node = g_;
        g_ = nullptr;
        return 1;
    }

private:
    g_node* g_;
};

}  // namespace

std::unique_ptr<walk_step> r_node::begin_walk_ends(traversal_filter*, std::uint32_t)
{
    g_node* g = g_node_of();
    if (!g)
        return nullptr;
    return std::make_unique<r_node_end_walk>(g);
}

int r_node::measure(double* out)
{
    g_node* g = g_node_of();
    if (!g || !out)
        return 0;
    node_geometry_values v(g->geometry.get());
    double r = 0.0;
    radius_value_by_d_type(d_type, r, v);
    *out = r;
    return 1;
}

// Unlike set_status_and_hide(), keeps the given code and leaves the entry active.
void r_node::set_status_and_retire(int code) { status = code; }

void r_node::requeue_if_unbound(g_node_list* queue)
{
    if (!variable_link)
        requeue_value_holder(queue);
}

int r_node::value_determined()
{
    if (!variable_link)
        return 1;
    g_node* g = g_node_of();
    if (!g)
        return 1;
    // With a variable bound, the value is undetermined when the geometry is loose, has no owner
    // node and is not a circle variant; a loose geometry with an owner still gives 1.
    bool loose = g->is_not_geometry() || !g->is_fixed();
    if (loose && !g->owner_node() && g->kind() != geometry_type_circle_variant)
        return 0;
    return 1;
}

int r_node::check_satisfied(int, int)
{
    if (is_radius_member())
        return 1;
    // The sign of the held value is ignored: with res_linear 0.001, a value of -5 is met by a
    // measured 5.0005 but not by 5.002.
    double v = std::fabs(value());
    double m = 0.0;
    if (!measure(&m))
        return 0;
    return std::fabs(v - m) < active_settings().res_linear ? 1 : 0;
}

void r_node::note_change(int level) { note_change_of_value(level); }

int r_node::matches_pending_on_one(dimension_end* end, g_node* g)
{
    if (g != node || !end || !end_object)
        return 0;
    return end_object->matches(*end);
}

void r_node::set_solved_and_hide_end()
{
    status = 7;
    if (first_entry)
        first_entry->hide();
}

// Hides the variable link and leaves the geometry's entry active, the reverse of
// set_solved_and_hide_end().
void r_node::set_solved_and_hide_variable()
{
    status = 7;
    if (variable_link)
        variable_link->hide();
}

int r_node::member_test() { return first_entry && !first_entry->hidden ? 1 : 0; }

int r_node::target(int* type, double* value)
{
    if (type)
        *type = end_object ? end_object->d_type : d_type;
    if (value)
        *value = this->value();
    return 1;
}

double r_node::value() { return end_object ? end_object->value() : 0.0; }

void r_node::release(g_node_list* queue)
{
    if (status == 7)
        return;
    // g_node_of() is called after this, so it relies on a hidden entry still knowing its node.
    if (first_entry)
        first_entry->hide();
    if (g_node* g = g_node_of())
        requeue_resolvable(g->top_node(), queue);
}

void r_node::requeue_value_holder(g_node_list* queue)
{
    if (v_node* v = variable())
        requeue_resolvable(v, queue);
}

void r_node::requeue_ends(g_node_list* queue)
{
    if (g_node* g = g_node_of())
        requeue_resolvable(g->top_node(), queue);
}

double r_node::residual(void* subsystem)
{
    g_node* g = g_node_of();
    if (!g)
        return 0.0;
    if (subsystem)
        if (g_node* r = static_cast<numeric_subsystem*>(subsystem)->representative(g))
            g = r;
    node_geometry_values v(g->geometry.get());
    double measured = 0.0;
    radius_value_by_d_type(d_type, measured, v);
    double target_value = 0.0;
    // target() is virtual, so this serves group members too: a circle measured 7 against a group
    // radius of 5 gives 2.
    target(nullptr, &target_value);
    return measured - target_value;
}

int r_node::set_holder_value(double v)
{
    if (variable_link || !end_object || !end_object->value_holder)
        return 0;
    end_object->set_holder_value(v);
    return 1;
}

int r_node::is_main()
{
    system_core* core = node ? node->system() : nullptr;
    return core && list() == &core->r_node_list ? 1 : 0;
}

void r_node::show_end()
{
    if (first_entry)
        first_entry->unhide();
}

r_node* r_node::adopt(void* application, node_list* list)
{
    // The node owns its end object. The value holder is dropped while the end still exists, and
    // pointers to the old end are dead afterwards.
    if (end_object) {
        end_object->drop_value_holder();
        delete end_object;
    }
    end_object = new dimension_end(application, nullptr, d_type);
    end_object->clear_cache();
    if (list)
        node_link::move_to_list(list, nullptr);
    return this;
}

// Joins two lists: the base constructor enters the circle's second incidence list, member_entry
// the group's member list. Circle and group must both be non-null, since they are dereferenced.
radius_member_r_node::radius_member_r_node(node_list* list, g_node* circle, radius_group_node* group)
    : r_node(list, circle, ZEM_RADIUS), member_entry(new radius_member_entry(group->group_members.get(), this))
{
    radius_member = 1;
}

radius_member_r_node::~radius_member_r_node()
{
    if (member_entry)
        member_entry->remove_and_delete();
}

void radius_member_r_node::set_status_and_retire(int code)
{
    member_entry->hide();
    status = code;
}

void radius_member_r_node::set_solved_and_hide_end()
{
    member_entry->hide();
    r_node::set_solved_and_hide_end();
}

void radius_member_r_node::set_solved_and_hide_variable()
{
    member_entry->hide();
    r_node::set_solved_and_hide_variable();
}

int radius_member_r_node::member_test()
{
    // A mark set by mark_members() overrides the live state: 1 answers 1, 2 answers 0, and 0 asks
    // the group.
    if (mark)
        return mark == 1 ? 1 : 0;
    radius_group_node* group = radius_group();
    return group ? group->member_test(this) : 0;
}

int radius_member_r_node::target(int* type, double* value)
{
    if (type)
        *type = ZEM_RADIUS;
    if (value) {
        double r = 0.0;
        if (radius_group_node* group = radius_group())
            group->radius(r);
        *value = r;
    }
    return 1;
}

int radius_member_r_node::is_last_member()
{
    incidence_list* l = member_entry->owner_list();
    // The first entry's prev is the last one, so a lone member counts as last too.
    return l && l->first() && l->first()->prev() == member_entry ? 1 : 0;
}

void radius_member_r_node::release_member(g_node_list* queue)
{
    member_entry->hide();
    if (radius_group_node* group = radius_group())
        requeue_resolvable(group, queue);
}

void radius_member_r_node::release(g_node_list* queue)
{
    if (radius_group_node* group = radius_group())
        group->release_if_unbound(queue);
}

void radius_member_r_node::requeue_value_holder(g_node_list* queue)
{
    if (radius_group_node* group = radius_group())
        group->release_single(queue, this);
}

int radius_member_r_node::group_holds_radius()
{
    radius_group_node* group = radius_group();
    return group ? group->is_radius_held() : 0;
}

radius_group_node* radius_member_r_node::radius_group()
{
    incidence_list* l = member_entry->owner_list();
    // The cast holds because the group passes itself as owner when it creates the list.
    return l ? static_cast<radius_group_node*>(l->owner) : nullptr;
}

void radius_member_r_node::mark_members()
{
    incidence_list* members = member_entry->owner_list();
    int count = 0;
    radius_member_r_node* last = nullptr;
    for_each_active_entry(members, [&](incidence_entry* e) {
        auto* s = static_cast<radius_member_r_node*>(e->constraint);
        g_node* circle = s->node;
        // An active entry of the circle whose circle_end_test() is 0 sets fails; a member without
        // a circle gets mark 2.
        int fails = 0;
        if (circle)
            for_each_active_entry(circle->incidence.get(), [&](incidence_entry* c) {
                if (!c->circle_end_test())
                    fails = 1;
            });
        if (fails) {
            s->mark = 1;
            if (!group_holds_radius()) {
                ++count;
                last = s;
            }
        } else {
            s->mark = 2;
        }
    });
    // A lone failing member of a group whose radius nothing else holds is marked 2 as well: marks
    // 1, 2, 2 become 2, 2, 2, while 1, 1, 2 stays. When the radius is held, count stays 0 and the
    // 1 remains.
    if (count == 1 && last)
        last->mark = 2;
}

void radius_member_r_node::clear_member_marks()
{
    // Run this before hiding members: the walk skips hidden entries, and their marks would stay.
    for_each_active_entry(member_entry->owner_list(),
                          [](incidence_entry* e) { static_cast<radius_member_r_node*>(e->constraint)->mark = 0; });
}

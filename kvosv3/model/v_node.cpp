/*
 * Keeps the value of one constraint as a base plus a separate change for set levels 1 and 2, so
 * that two solutions can stand side by side and be compared. A link joins node and constraint in
 * both directions, and most operations reach the constraint through it. Reading sets the base,
 * solving retires the constraint, evaluating stores its resulting value at the current level, and
 * classifying and reporting work from the changes. Point nodes, in the second half, take their
 * outcome from a geometry node instead.
 */
#include "model/v_node.h"

#include "interface/frustum3.h"
#include "interface/system_context3.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/pointer_stack3.h"
#include "model/system_core3.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>

variable_link3::variable_link3(variable_link_holder3* holder, d_node* d) : node_link3(holder, nullptr), constraint(d)
{
    ++holder->active_count;
    if (constraint)
        constraint->variable = this;
}

void variable_link3::remove_and_delete()
{
    variable_link_holder3* h = holder();
    // Cleared only while it still points here, since a later link to the same constraint would
    // have replaced it.
    if (constraint && constraint->variable == this)
        constraint->variable = nullptr;
    // The constructor and activate each add one to the count, so an inactive link has nothing to
    // give back.
    if (active && h)
        --h->active_count;
    if (h && h->owner && h->owner->own_link == this)
        h->owner->own_link = nullptr;
    node_link3::remove_and_delete();
}

void variable_link3::activate()
{
    if (active)
        return;
    active = 1;
    ++holder()->active_count;
    relink();
}

// d must not be null, though the link alone would accept it. The link is made first because
// read_value finds the constraint through own_link.
v_node::v_node(void* application_variable, node_list_holder3* holder, d_node* d)
    : node_base3(holder), variable(application_variable)
{
    set_kind(7);
    own_link = new variable_link3(&links, d);
    d->internal_dimension();
    read_value();
}

d_node* v_node::constraint() const
{
    return own_link ? own_link->constraint : nullptr;
}

void v_node::remove_and_delete()
{
    // Released first: once the links are deleted the constraint can no longer be reached from
    // here.
    if (d_node* d = constraint())
        d->release_internal_dimension();
    links.delete_all();
    own_link = nullptr;
    node_base3::remove_and_delete();
}

void v_node::reset_for_evaluation()
{
    if (own_link)
        own_link->activate();
    // Reading clears the change of the current level at most. The other level would keep a change
    // measured from the old base, so both are reset afterwards.
    read_value();
    reset_both_levels();
    placed = 0;
    node_base3::reset_for_evaluation();
}

void v_node::reset_reported()
{
    node_base3::reset_reported();
    reset_current_level();
}

void v_node::read_value()
{
    d_node* d = constraint();
    if (!d)
        return;
    // The inner block ends the level guard before store_value runs, so the value is read at level
    // 0 but stored at the caller's level. With the base already set to x, the change stored there
    // is 0.
    double x = 0.0;
    {
        set_level_guard3 level;
        current_context3().set_level = 0;
        x = d->current_value();
    }
    base = x;
    store_value(x);
}

double* v_node::current_change()
{
    const int level = current_context3().set_level;
    return level == 1 || level == 2 ? &change_[level - 1] : nullptr;
}

// With base 10, storing 12.5 at level 2 sets that level's change to 2.5 and leaves level 1 alone.
// Outside levels 1 and 2 no change is kept, but the internal dimension still receives x.
void v_node::store_value(double x)
{
    if (double* c = current_change())
        *c = x - base;
    // The variable's value is what the constraint holds: its internal
    // dimension (an application dimension's own value stays the host's).
    if (d_node* d = constraint())
        if (dimension_cache3* dim = d->dimension())
            if (internal_dimension3* internal = dim->internal())
                internal->set_value(x);
}

double v_node::value() const
{
    return base + change(current_context3().set_level);
}

void v_node::report_value() const
{
    const int level = current_context3().set_level;
    if (level != 1 && level != 2)
        return;
    // A change within the linear resolution is not reported; a larger one is sent as the full
    // value, not as the difference.
    if (std::fabs(change(level)) > res_linear3())
        frustum3::variable_new_value(value(), variable);
}

void v_node::report_status(int old_status, int new_status) const
{
    if (old_status != new_status)
        frustum3::v_status(old_status, new_status, variable);
}

void v_node::negate_change()
{
    if (double* c = current_change())
        *c = -*c;
}

void v_node::reset_current_level()
{
    if (double* c = current_change())
        *c = 0.0;
}

void v_node::reset_both_levels()
{
    change_[0] = change_[1] = 0.0;
}

void v_node::classify_placement()
{
    set_level_guard3 level;
    engine_context3& context = current_context3();
    context.set_level = 1;
    const double first = value();
    context.set_level = 2;
    const double second = value();
    // Levels that agree within the resolution give 8, otherwise 9: 10.0 against 10.3 gives 9 at
    // any resolution up to 0.3. The guard gives the caller its level back.
    set_status(std::fabs(first - second) >= res_linear3() ? 9 : 8);
}

// The variable counts as solved without any computation: its constraint is retired and the ends
// are queued, so that solving can go on from them. The value follows in evaluate.
int v_node::solve(node_list_holder3* list, node_list_holder3* queue, int, int*)
{
    set_status(7);
    if (d_node* d = constraint()) {
        d->retire();
        if (queue)
            d->queue_ends(queue);
    }
    if (list)
        move(list, nullptr);
    return 1;
}

int v_node::evaluate(int, int)
{
    if (is_settled()) {
        if (d_node* d = constraint())
            store_value(d->current_value());
        set_status(9);
    }
    return 1;
}

void v_node::report()
{
    if (is_engine_node())
        return;
    if (reported() != previous_reported())
        report_status(previous_reported(), reported());
    report_value();
}

int v_node::invert()
{
    if (is_engine_node())
        return 0;
    const int level = current_context3().set_level;
    // The base must be taken before the sign changes, as value() reads the change. Base 10 with
    // change 2.5 becomes 12.5 with -2.5, so the value is 10 again, and a second call restores the
    // first state.
    base = value();
    negate_change();
    return level;
}

point_node3::point_node3(node_list_holder3* holder, g_node* g, d_node* d)
    : node_base3(holder), geometry(g), constraint(d)
{
}

void point_node3::classify_placement()
{
    set_status(geometry->status());
}

int point_node3::solve(node_list_holder3* list, node_list_holder3*, int, int*)
{
    if (list)
        move(list, nullptr);
    return 1;
}

int point_node3::evaluate(int, int)
{
    // Status 5 or 6 of the geometry becomes a failure code, and this node's own status is left
    // unchanged.
    if (geometry->status() == 5)
        return -1;
    if (geometry->status() == 6)
        return -2;
    set_status(9);
    return 1;
}

// Walks the ring from the previous node and stops at the geometry, so related nodes beyond it are
// not collected. With a constraint, related means the same label, otherwise the same class number.
// The geometry itself is pushed too, which is why the callers skip it.
void point_node3::collect_related(pointer_stack3& out)
{
    node_list3* list = list3();
    if (!list)
        return;
    node_link3* start = prev3();
    node_link3* n = start;
    do {
        g_node* g = static_cast<node_base3*>(n)->as_g_node();
        if (g) {
            const bool related = constraint ? g->geometry.label(0) == geometry->geometry.label(0)
                                            : g->geometry.class_number() == geometry->geometry.class_number();
            if (related)
                out.push(g);
            if (g == geometry)
                return;
        }
        n = n->next3();
    } while (n != start);
}

// The related nodes are gathered before the first is spread from, so the walk over the ring is
// over when those calls run.
void point_node3::spread_not_changed(int argument)
{
    pointer_stack3 related;
    collect_related(related);
    void* p = nullptr;
    while (related.pop(&p))
        if (p != geometry)
            static_cast<g_node*>(p)->spread_not_changed(argument);
    lower_status(6);
}

void point_node3::mark_not_consistent()
{
    pointer_stack3 related;
    collect_related(related);
    void* p = nullptr;
    while (related.pop(&p))
        if (p != geometry)
            static_cast<g_node*>(p)->mark_not_consistent();
    lower_status(5);
}

// The system core's use of variable nodes.
v_node* variable_node_of3(d_node* d)
{
    // A missing constraint, link or holder gives null.
    auto* link = d ? static_cast<variable_link3*>(d->variable) : nullptr;
    return link && link->holder() ? link->holder()->owner : nullptr;
}

v_node* new_variable_node3(system_core3& core, void* application_variable, d_node* d)
{
    // The new node joins the core's geometry list; d must not be null.
    return new v_node(application_variable, &core.geometry, d);
}

void destroy_variable_node3(v_node* v)
{
    v->destroy();
}

int variable_node_status3(const v_node* v)
{
    return v->reported();
}

double variable_node_value3(const v_node* v)
{
    return v->value();
}

std::int32_t variable_public_status3(void* variable_link)
{
    v_node* v = variable_link ? static_cast<variable_link3*>(variable_link)->holder()->owner : nullptr;
    return v ? v->public_status() : 0;
}

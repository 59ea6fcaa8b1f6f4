/*
 * Answers, link by link, whether a walk over the constraint graph goes on, and lowers statuses
 * along the way. The visit methods mark what has been reached, while the follow methods choose the
 * next step, some of them marking a constraint or an owning composite as they decide. A refusal
 * can therefore still leave a mark behind.
 */
#include "model/spread_filters.h"

#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/incidence.h"

int not_changed_filter::visit(g_node* node)
{
    node->mark_not_changed();
    if (clear)
        node->underdefined = 0;
    // Geometry that is not free, or is fixed, is marked but answers 0, so the change does not
    // spread on from it.
    return node->fixing == FIXING_FREE && !node->is_fixed_geometry();
}

int not_changed_filter::follow_entry(incidence_entry* entry)
{
    constraint_node* c = entry->constraint;
    d_node* d = c->as_d_node();
    // With both ends hidden, the constraint is passed only if it is a d_node with a group entry or
    // the composite of either end owns it; otherwise 0 comes back before its status is touched.
    if (entry->hidden && entry->partner && entry->partner->hidden && !(d && d->group_entry())) {
        g_node* ends[2] = {entry->node(), entry->partner->node()};
        int owned = 0;
        for (g_node* n : ends)
            if (n && n->composite && n->composite->owns_constraint(c))
                owned = 1;
        if (!owned)
            return 0;
    }
    c->lower_status(6);
    return 1;
}

int not_changed_filter::visit_constraint(e_node* e)
{
    e->lower_status(6);
    return 1;
}

int not_changed_filter::follow_linked(g_node* node) { return node->is_touched(); }

int not_changed_filter::follow_owner_composite(g_node* node)
{
    g_node* owner = node->composite;
    int k = owner->composite_kind();
    if (k == 1 || k == 2 || k == 5 || k == 6 || k == 7 || (k == 3 && owner->status > 6))
        owner->mark_not_changed();
    return 0;
}

// A d_node answers itself as its source, so no d_node is followed.
int not_changed_filter::follow_second_edge(constraint_node* c) { return c->as_d_node() ? 0 : 1; }

int not_changed_filter::visit_group(incidence_entry* entry)
{
    if (g_node* group = entry->node())
        group->lower_status(6);
    return 1;
}

int not_consistent_filter::visit(g_node* node)
{
    if (node->is_variable_node())
        node->mark_not_consistent();
    return 1;
}

int not_consistent_filter::follow_entry(incidence_entry* entry)
{
    d_node* d = entry->constraint->as_d_node();
    if (!entry->hidden) {
        entry->constraint->lower_status(5);
        return 1;
    }
    // A hidden constraint keeps its status here and is crossed only as an active member of a ring.
    return d && d->is_ring_member() && d->is_active_in_ring();
}

void not_consistent_filter::notice_second_entry(constraint_node* c) { c->lower_status(5); }

int not_consistent_filter::visit_constraint(e_node* e)
{
    e->lower_status(5);
    return 1;
}

int not_consistent_filter::follow_variable(incidence_entry* link) { return link->hidden; }

int not_consistent_filter::follow_variable_use(incidence_entry* link) { return !link->hidden; }

g_node* not_consistent_filter::continue_from_edge(incidence_entry* entry)
{
    d_node* d = entry->constraint->as_d_node();
    if (!d || d->is_active_in_ring())
        return nullptr;
    // Only one step is taken round the ring: an inactive member hands over to its direct
    // successor, and only if that one is active.
    d_node* next = d->ring_next();
    if (next && next->is_active_in_ring())
        return next->first_g_node();
    return nullptr;
}

int not_consistent_filter::follow_owner_composite(g_node* node)
{
    g_node* owner = node->composite;
    if (owner->composite_kind() != 5)
        return 0;
    owner->mark_not_consistent();
    return 1;
}

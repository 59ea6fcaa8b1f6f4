// What follows an analysis: the members and constraints change state, move to
// the caller's lists, or are handed to the cluster node that owns the
// subsystem from now on.

#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>

void numeric_subsystem::move_members_to(g_node_list* list)
{
    // Every member goes, whichever list holds it (a placed boundary node too).
    auto move = [list](g_node* g) {
        // The qualified name calls the version in node_link directly, without virtual dispatch.
        // When no list is given, linked nodes are taken out of their list and stay in none.
        if (list)
            g->node_link::move_to_list(list, nullptr);
        else if (g->is_linked())
            g->unlink();
    };
    for (numeric_geometry_entry& e : members)
        if (e.node)
            move(e.node);
    for (numeric_geometry_entry& e : boundary)
        if (e.node && e.node->fixing == FIXING_FREE && !e.node->is_fixed())
            move(e.node);
}

void numeric_subsystem::set_node_states(g_node* node, int state)
{
    if (!node)
        return;
    node->set_status(state);
    node->propagate_status(state);
    for_each_entry(node->second_incidence.get(), [state](incidence_entry* e) {
        if (e->constraint && e->constraint->as_r_node())
            e->constraint->set_status(state);
    });
}

void numeric_subsystem::set_member_states(int state, g_node_list* list)
{
    for (numeric_geometry_entry& e : members)
        set_node_states(e.node, state);
    // Constraint states stop at 7: a state of 9 gives the members 9 and the constraints 7. A null
    // list here leaves the members where they are, whereas move_members_to would unlink them.
    for (numeric_constraint_entry& c : constraints)
        if (c.constraint)
            c.constraint->set_status(std::min(state, 7));
    if (list)
        move_members_to(list);
}

void numeric_subsystem::release_members(g_node_list* pending, g_node_list* solved)
{
    for (numeric_geometry_entry& e : members)
        if (e.node) {
            set_node_states(e.node, 0);
            if (pending)
                e.node->move_to_list(pending);
        }
    // The two loops stay apart so that each constraint is retired at state 0 before the first one
    // is queued again.
    for (numeric_constraint_entry& c : constraints)
        if (c.constraint)
            c.constraint->set_status_and_retire(0);
    for (numeric_constraint_entry& c : constraints)
        if (c.constraint)
            c.constraint->requeue_if_unbound(solved);
}

void numeric_subsystem::move_and_mark_dependent(g_node_list* list)
{
    move_members_to(list);
    // Works from the row_marks of the last analysis. Passing 0 skips the spreading by label,
    // because classify_dependent has already written the constraints it reached into the flags.
    mark_dependent(0);
}

void numeric_subsystem::transfer_to_cluster(g_node_list* member_list, g_node_list* solved)
{
    // Joining the cluster: the node is placed by the cluster's solve, not by a
    // construction of its own.
    for (numeric_geometry_entry& e : members) {
        g_node* g = e.node;
        if (!g)
            continue;
        g->construction_state = -1;
        set_node_states(g, 7);
        if (member_list)
            g->move_to_list(member_list);
    }
    for (numeric_constraint_entry& c : constraints) {
        if (!c.constraint)
            continue;
        if (d_node* d = c.constraint->as_d_node(); d && d->is_drag_edge())
            variant = 1;
        // Retiring and hiding finish for the whole list before the requeueing starts; the rings go
        // through the same two stages afterwards.
        c.constraint->set_status_and_retire(7);
        c.constraint->hide_outside(this);
    }
    for (numeric_constraint_entry& c : constraints) {
        if (!c.constraint)
            continue;
        c.constraint->requeue_if_unbound(solved);
        c.constraint->requeue_inside(this, solved);
    }
    for (d_node* d : rings) {
        d->set_status_and_retire(7);
        d->hide_outside(this);
    }
    for (d_node* d : rings)
        d->requeue_inside(this, solved);
    // first() is read anew each round because remove_and_delete takes the term off the list.
    while (node_link* t = active_terms.first())
        t->remove_and_delete();
    // The new order swaps nodes between entries and reads the centre, so the measuring comes
    // first.
    measure_members();
    order_members();
}

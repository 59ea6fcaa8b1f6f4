/*
 * Moves a constraint's entry between its four states while keeping three things in step: the state
 * word, the degree of the node that holds it, and its place in that node's lists. A change first
 * undoes the bookkeeping of the old state, which is the degree for an attached entry and the
 * suspended section for a suspended one, and then sets up the new one. The state changes touch the
 * cluster motions of both ends before moving anything, since the ends are read from the lists as
 * they stand.
 */
#include "model/incidence_entry3.h"

#include "model/g_node.h"

namespace {

// A change of an entry changes what walks from either end find: a cluster
// holding an end can no longer be carried unwalked.
void touch_ends(incidence_entry3* e)
{
    if (g_node* g = e->current())
        cluster_motions3::touch(g->geometry);
    if (e->partner)
        if (g_node* g = e->partner->current())
            cluster_motions3::touch(g->geometry);
}

}  // namespace

incidence_entry3::incidence_entry3(d_node* d, g_node* g)
    : node_link3(&g->incidence(), nullptr), constraint(d), own_g_node(g)
{
    // The state starts as attached and the link goes in first, so the degree must count the entry
    // at once.
    ++g->degree;
    cluster_motions3::touch(g->geometry);
}

void incidence_entry3::remove_and_delete()
{
    cluster_motions3::structure_changed();
    // This has to run while the entry is still linked, because current() finds the node through
    // the holding list.
    if (state == entry_attached)
        --current()->degree;
    else if (state == entry_suspended)
        current()->leave_suspended(this);
    node_link3::remove_and_delete();
}

void incidence_entry3::suspend()
{
    touch_ends(this);
    if (state != entry_attached)
        return;
    g_node* g = current();
    --g->degree;
    state = entry_suspended;
    g->place_in_suspended(this);
}

void incidence_entry3::attach()
{
    touch_ends(this);
    // A set-aside entry is left alone here: it sits in the second list, and restore() brings it
    // back.
    if (state == entry_suspended)
        current()->leave_suspended(this);
    else if (state != entry_detached)
        return;
    relink();
    state = entry_attached;
    ++current()->degree;
}

void incidence_entry3::detach()
{
    touch_ends(this);
    if (state == entry_attached) {
        --current()->degree;
    } else if (state == entry_suspended) {
        current()->leave_suspended(this);
    } else {
        return;
    }
    // Detached entries come after the attached and suspended ones, which lets an iterator stop at
    // the first entry that is not attached.
    rotate_to_end();
    state = entry_detached;
}

void incidence_entry3::set_aside()
{
    touch_ends(this);
    if (state == entry_set_aside)
        return;
    g_node* g = current();
    if (state == entry_attached)
        --g->degree;
    else if (state == entry_suspended)
        g->leave_suspended(this);
    state = entry_set_aside;
    // The second list has the same owner, so current() still names this node and restore() can
    // find its way back.
    move(&g->second_holder(), nullptr);
}

void incidence_entry3::restore()
{
    touch_ends(this);
    if (state != entry_set_aside)
        return;
    g_node* g = current();
    ++g->degree;
    state = entry_attached;
    move(&g->incidence(), nullptr);
}

void incidence_entry3::move_to(g_node* n)
{
    touch_ends(this);
    cluster_motions3::touch(n->geometry);
    // Taken before the move, after which current() would answer n and the wrong degree would drop.
    g_node* old = current();
    switch (state) {
    case entry_attached:
        --old->degree;
        move(&n->incidence(), nullptr);
        ++n->degree;
        break;
    case entry_suspended:
        old->leave_suspended(this);
        move(&n->incidence(), nullptr);
        n->place_in_suspended(this);
        break;
    case entry_detached:
        move(&n->incidence(), nullptr);
        rotate_to_end();
        break;
    default:
        // Set aside: kept in the new node's second list, so that the rings and
        // the holder the entry names always agree.
        move(&n->second_holder(), nullptr);
        break;
    }
}

g_node* incidence_entry3::g_node_of() const
{
    return current()->top();
}

set_g_node3* incidence_entry3::owning_set() const
{
    return current()->owning_set();
}

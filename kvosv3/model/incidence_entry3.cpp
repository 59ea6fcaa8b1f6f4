#include "model/incidence_entry3.h"

#include "model/g_node.h"

incidence_entry3::incidence_entry3(d_node* d, g_node* g)
    : node_link3(&g->incidence(), nullptr), constraint(d), own_g_node(g)
{
    ++g->degree;
}

void incidence_entry3::remove_and_delete()
{
    if (state == entry_attached)
        --current()->degree;
    else if (state == entry_suspended)
        current()->leave_suspended(this);
    node_link3::remove_and_delete();
}

void incidence_entry3::suspend()
{
    if (state != entry_attached)
        return;
    g_node* g = current();
    --g->degree;
    state = entry_suspended;
    g->place_in_suspended(this);
}

void incidence_entry3::attach()
{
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
    if (state == entry_attached) {
        --current()->degree;
    } else if (state == entry_suspended) {
        current()->leave_suspended(this);
    } else {
        return;
    }
    rotate_to_end();
    state = entry_detached;
}

void incidence_entry3::set_aside()
{
    if (state == entry_set_aside)
        return;
    g_node* g = current();
    if (state == entry_attached)
        --g->degree;
    else if (state == entry_suspended)
        g->leave_suspended(this);
    state = entry_set_aside;
    move(&g->second_holder(), nullptr);
}

void incidence_entry3::restore()
{
    if (state != entry_set_aside)
        return;
    g_node* g = current();
    ++g->degree;
    state = entry_attached;
    move(&g->incidence(), nullptr);
}

void incidence_entry3::move_to(g_node* n)
{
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

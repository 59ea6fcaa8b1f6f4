/*
 * Keeps the links between nodes and their constraints, and the count of active links that serves
 * as a node's degree. Active entries stay ahead of hidden ones, so walking active_count entries
 * from the front meets just the active ones. Hiding, showing, moving and deleting an entry
 * therefore have to adjust both its position and the count. The partner link leads from one end of
 * a constraint to the other.
 */
#include "model/incidence.h"

#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"

#include <vector>

incidence_list::~incidence_list()
{
    while (incidence_entry* e = first_entry())
        e->remove_and_delete();
}

incidence_entry* incidence_list::first_entry() const { return static_cast<incidence_entry*>(first()); }

incidence_entry::incidence_entry(incidence_list* list, constraint_node* constraint_)
    : node_link(list, nullptr), constraint(constraint_)
{
    ++list->active_count;
}

void incidence_entry::remove_and_delete()
{
    // The count is adjusted first, because the base call unlinks and deletes the entry, after
    // which owner_list() can't be asked. A hidden entry was already taken off the count.
    if (!hidden)
        --owner_list()->active_count;
    node_link::remove_and_delete();
}

void incidence_entry::hide()
{
    if (hidden)
        return;
    move_to_back();
    hidden = 1;
    --owner_list()->active_count;
}

incidence_entry* incidence_entry::unhide()
{
    if (hidden != 1)
        return nullptr;
    move_to_front();
    hidden = 0;
    ++owner_list()->active_count;
    return this;
}

void incidence_entry::move_to_list(incidence_list* target)
{
    if (target == owner_list())
        return;
    // A hidden entry counts in neither list, so both counts stay as they are; going to the back
    // keeps it behind the target's active entries.
    if (hidden) {
        node_link::move_to_list(target, nullptr);
        move_to_back();
        return;
    }
    // Must precede the move, since owner_list() answers the target afterwards.
    --owner_list()->active_count;
    node_link::move_to_list(target, nullptr);
    ++target->active_count;
}

g_node* incidence_entry::other_node() const
{
    if (!partner)
        return nullptr;
    // Applies just to the constraint's first entry; without a mirror partner the ordinary far node
    // is used.
    if (constraint && constraint->d_type == 16 && constraint->first_entry == this)
        if (d_node* d = constraint->as_d_node())
            if (g_node* mirror = d->mirror_partner(node()))
                return mirror;
    return partner->node();
}

g_node* incidence_entry::node() const
{
    g_node* owner = owner_list()->owner;
    if (!owner)
        return nullptr;
    // The owner's top node, read here without calls (every step from an
    // entry to its node takes it): a member answers the node owning its
    // member list, as g_node::owner_node does.
    auto* head = static_cast<const g_node_list*>(owner->list());
    if (head && head->is_member_list())
        if (g_node* up = static_cast<const ::member_list*>(head)->owner_node())
            return up;
    return owner;
}

incidence_entry* incidence_entry::chain_end()
{
    // Suppose the partner lies on B, and B's one active entry has a hidden partner on C: the walk
    // goes on from that entry on C. It stops at a node with another active count, at a fixed
    // geometry, or where the next partner is missing or not hidden. Without a partner the result
    // is null.
    incidence_entry* e = partner;
    std::vector<incidence_entry*> reached;
    while (e) {
        g_node* n = e->node();
        if (!n || n->incidence->active_count != 1)
            break;
        incidence_entry* first = n->incidence->first_entry();
        incidence_entry* next = first ? first->partner : nullptr;
        if (!next || !next->hidden || (!n->is_not_geometry() && n->fixing == FIXING_FIXED))
            break;
        // A ring of hidden links ends where it closes.
        for (incidence_entry* r : reached)
            if (r == next)
                return e;
        reached.push_back(e);
        e = next;
    }
    return e;
}

void incidence_entry::move_to(g_node* g)
{
    if (!g)
        return;
    move_to_list(g->incidence.get());
    // Comes after the move, so the configuration is computed with the entry already at g.
    if (d_node* d = constraint ? constraint->as_d_node() : nullptr)
        d->update_configuration();
}

void incidence_entry::move_to_second_list(g_node* g)
{
    if (!g)
        return;
    g->ensure_second_incidence();
    move_to_list(g->second_incidence.get());
}

int incidence_entry::circle_end_test()
{
    g_node* n = node();
    d_node* d = constraint ? constraint->as_d_node() : nullptr;
    // Anything but a node of kind 2 with a d_node passes without a test.
    if (!n || n->kind() != 2 || !d)
        return 1;
    return d->concentric_circle_test(n);
}

int incidence_entry::touches_circle(g_node* g)
{
    if (!g || (g->kind() != 2 && g->kind() != 6))
        return 0;
    g_node* n = node();
    if (n && n->acts_as_point())
        return 1;
    d_node* d = constraint ? constraint->as_d_node() : nullptr;
    return d && n ? d->concentric_circle_test(n) : 0;
}

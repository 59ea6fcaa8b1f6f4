/*
 * Manages a set of circles that share one radius, as a node that can be queued and settled like a
 * geometry. The member list holds the circles' link constraints, and its number of active entries
 * steers the solving: while some are left the group waits, and at none form_composites() settles
 * it. Removing a member goes through its constraint's erase().
 */
#include "model/radius_group.h"

#include "model/constraint_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"

radius_group_node::radius_group_node(g_node_list* list, g_node* circle_)
    : g_node(nullptr, list, geometry_type_none), circle(circle_)
{
    group_members = std::make_unique<incidence_list>(this);
    status = 1;
}

void radius_group_node::destroy()
{
    // A member's erase takes its entry out of the group; one that does not
    // leaves it to be removed here, so the loop always ends.
    while (incidence_entry* e = group_members->first_entry()) {
        int before = group_member_count();
        e->constraint->erase();
        // erase() may have freed e, so the first entry is fetched again.
        if (group_member_count() == before)
            group_members->first_entry()->remove_and_delete();
    }
    // From here group_members is null, and methods such as form_composites() dereference it.
    group_members.reset();
    g_node::destroy();
}

int radius_group_node::form_composites(g_node_list* solved, g_node_list* queue, node_list*, int* next_number)
{
    if (group_members->active_count > 0)
        return 0;
    move_to_list(solved);
    if (next_number)
        node_id = (*next_number)++;
    // Set before notifying, so constraints reached by the call find the group solved.
    status = 7;
    notify_constraints(queue);
    return 1;
}

int radius_group_node::resolve_node(g_node** out, int)
{
    if (out)
        *out = this;
    return group_members->active_count > 0 ? -1 : 3;
}

int radius_group_node::group_member_count() const
{
    int n = 0;
    for_each_entry(group_members.get(), [&](incidence_entry*) { ++n; });
    return n;
}

void radius_group_node::drop_member(r_node* member)
{
    // A group of one would tie its circle to nothing, so at two members the argument is not even
    // looked at.
    if (group_member_count() == 2)
        destroy();
    else if (member)
        member->erase();
}

namespace {

// The entry of member in the group, or null.
incidence_entry* entry_of(const incidence_list* list, const r_node* member)
{
    incidence_entry* found = nullptr;
    for_each_entry(list, [&](incidence_entry* e) {
        if (e->constraint == member)
            found = e;
    });
    return found;
}

g_node* circle_of(incidence_entry* e)
{
    r_node* r = e && e->constraint ? e->constraint->as_r_node() : nullptr;
    return r ? r->g_node_of() : nullptr;
}

}  // namespace

int radius_group_node::radius(double& out) const
{
    incidence_entry* chosen = nullptr;
    // With status 1 the first entry is kept; otherwise each pass overwrites chosen, so entries A,
    // B, C give A or C. Hidden members count too.
    for_each_entry(group_members.get(), [&](incidence_entry* e) {
        if (!chosen || status != 1)
            chosen = e;
    });
    g_node* c = circle_of(chosen);
    frustum_geometry* f = c ? c->frustum() : nullptr;
    out = f ? f->circle_radius(1) : 0.0;
    return 1;
}

void radius_group_node::set_radius(double r)
{
    for_each_entry(group_members.get(), [&](incidence_entry* e) {
        if (g_node* c = circle_of(e))
            if (frustum_geometry* f = c->frustum())
                f->set_circle_radius(r);
    });
}

int radius_group_node::member_test(r_node* member) const
{
    incidence_entry* e = entry_of(group_members.get(), member);
    if (!e)
        return 0;
    // The sole active member has no active partner left, so it answers 0; with three active it
    // would answer 1. A hidden member answers by its entry on the circle instead.
    if (!e->hidden)
        return group_members->active_count == 1 ? 0 : 1;
    return member->first_entry && !member->first_entry->hidden ? 1 : 0;
}

int radius_group_node::is_radius_held() const
{
    if (!circle || !circle->second_incidence)
        return 0;
    if (circle->is_fixed())
        return 1;
    int held = 0;
    for_each_active_entry(circle->second_incidence.get(), [&](incidence_entry* e) {
        // A radius member of this group does not hold the radius by itself.
        r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr;
        if (!r || !entry_of(group_members.get(), r))
            held = 1;
    });
    return held;
}

void radius_group_node::release_single(g_node_list* queue, r_node* member)
{
    int active = group_members->active_count;
    // With two or more active members nothing is queued.
    if (active == 1) {
        if (g_node* c = circle_of(group_members->first_entry()))
            c->move_to_list(queue);
    } else if (active == 0) {
        move_to_list(queue);
        if (member && member->first_entry)
            member->first_entry->hide();
    }
}

void radius_group_node::release_if_unbound(g_node_list* queue)
{
    // A solved group queues nothing, and neither does one without active members, unlike
    // release_single().
    if (status == 7 || group_members->active_count != 1)
        return;
    if (g_node* c = circle_of(group_members->first_entry()))
        c->move_to_list(queue);
}

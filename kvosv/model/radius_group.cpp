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
        if (group_member_count() == before)
            group_members->first_entry()->remove_and_delete();
    }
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
    if (group_member_count() == 2)
        destroy();
    else if (member)
        member->erase();
}

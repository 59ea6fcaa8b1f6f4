#include "model/set_g_node3.h"

set_membership3::set_membership3(set_g_node3* set, g_node* m) : node_link3(&set->members, nullptr), member(m)
{
    ++set->members.active_count;
    home = set->as_merged_set() ? nullptr : set;
    member->membership = this;
}

void set_membership3::remove_and_delete()
{
    if (member && member->membership == this)
        member->membership = nullptr;
    if (active)
        --static_cast<set_member_holder3*>(list3())->active_count;
    node_link3::remove_and_delete();
}

void set_membership3::activate()
{
    auto* holder = static_cast<set_member_holder3*>(list3());
    relink();
    if (!active)
        ++holder->active_count;
    active = 1;
}

void set_membership3::deactivate()
{
    auto* holder = static_cast<set_member_holder3*>(list3());
    rotate_to_end();
    if (active)
        --holder->active_count;
    active = 0;
}

void set_membership3::move_to(set_g_node3* set)
{
    auto* from = static_cast<set_member_holder3*>(list3());
    if (active)
        --from->active_count;
    move(&set->members, nullptr);
    if (active)
        ++set->members.active_count;
    else
        rotate_to_end();
}

set_g_node3::set_g_node3(void* geometry, node_list_holder3* holder, int internal)
    : g_node(geometry, holder, internal)
{
}

void set_g_node3::remove_and_delete()
{
    while (auto* record = static_cast<set_membership3*>(members.first3()))
        record->destroy();
    g_node::remove_and_delete();
}

int set_g_node3::join_set(g_node* member)
{
    if (member->membership) {
        if (member->membership->current_set() == this)
            return 0;
        member->membership->current_set()->remove_member(member);
    }
    new set_membership3(this, member);
    return 1;
}

int set_g_node3::remove_member(g_node* member)
{
    set_membership3* record = member->membership;
    if (!record || record->current_set() != this)
        return 0;
    record->destroy();
    return 1;
}

int set_g_node3::has_member(const g_node* member) const
{
    return member->membership && member->membership->current_set() == this ? 1 : 0;
}

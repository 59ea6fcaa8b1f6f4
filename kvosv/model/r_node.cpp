#include "model/r_node.h"

#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/v_node.h"

#include "interface/zem_codes.h"

r_node::r_node(node_list* list, g_node* g, int d_type_, void* record) : constraint_node(list, d_type_), node(g)
{
    if (record)
        end_object = new dimension_end(record, nullptr, d_type_);
    g->ensure_second_incidence();
    first_entry = new r_node_entry(g->second_incidence.get(), this);
}

r_node::~r_node()
{
    if (first_entry)
        first_entry->remove_and_delete();
}

void r_node::erase() { constraint_node::erase(); }

g_node* r_node::g_node_of() const { return first_entry ? first_entry->node() : nullptr; }

void r_node::traverse_ends(traversal_filter* filter, std::uint32_t bits)
{
    if (g_node* g = g_node_of())
        g->traverse(filter, nullptr, bits);
}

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

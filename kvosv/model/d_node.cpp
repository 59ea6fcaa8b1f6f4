#include "model/d_node.h"

#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/traversal_filter.h"

d_node::d_node(node_list* list, g_node* g1, g_node* g2, int d_type_, void* record) : constraint_node(list, d_type_)
{
    if (record)
        end_object = new dimension_end(record);
    auto* first = new d_node_entry(g1->incidence.get(), this);
    auto* second = new d_node_entry(g2->incidence.get(), this);
    first->partner = second;
    second->partner = first;
    first_entry = first;
    if (d_type_ == ZEM_COINCIDENT && g1->geometry->type == g2->geometry->type)
        flags |= same_kind_flag;
}

d_node::~d_node()
{
    if (first_entry) {
        incidence_entry* second = first_entry->partner;
        first_entry->remove_and_delete();
        if (second)
            second->remove_and_delete();
    }
}

// The entries go with the node (its destructor).
void d_node::erase() { constraint_node::erase(); }

void d_node::reset()
{
    if (first_entry) {
        first_entry->unhide();
        if (first_entry->partner)
            first_entry->partner->unhide();
    }
    constraint_node::reset();
}

g_node* d_node::first_g_node() const { return first_entry ? first_entry->node() : nullptr; }

g_node* d_node::second_g_node() const
{
    return first_entry && first_entry->partner ? first_entry->partner->node() : nullptr;
}

g_node* d_node::other_g_node(const g_node* node) const
{
    g_node* a = first_g_node();
    return a == node ? second_g_node() : a;
}

int d_node::joins_set_members() const
{
    if (!first_entry || !first_entry->partner)
        return 0;
    g_node* a = first_entry->owner_list()->owner;
    g_node* b = first_entry->partner->owner_list()->owner;
    g_node* owner = a ? a->owner_node() : nullptr;
    return owner && b && owner == b->owner_node() ? 1 : 0;
}

void d_node::traverse_ends(traversal_filter* filter, std::uint32_t bits)
{
    if (!first_entry)
        return;
    if (g_node* a = first_entry->node())
        a->traverse(filter, first_entry, bits);
    if (first_entry->partner)
        if (g_node* b = first_entry->partner->node())
            b->traverse(filter, first_entry->partner, bits);
}

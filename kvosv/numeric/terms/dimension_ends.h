#pragma once
// The geometry a term measures at each end of a dimension.

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"

// End i (0 first, 1 second) of d: the node its incidence entry sits on, or,
// when that is a rigid set, the member geometry the dimension was made on
// (its derivatives reach the set's freedoms through the set chain).
inline g_node* end_geometry(d_node* d, int i)
{
    if (!d)
        return nullptr;
    g_node* at = i == 0 ? d->first_g_node() : d->second_g_node();
    g_node* own = i == 0 ? d->first_node : d->second_node;
    if (at && own && at != own && at->kind() == ZEM_SET && own->top_node() == at)
        return own;
    return at;
}

// The geometry an incidence entry sits on: a set's member itself, where the
// entry's node query answers the set.
inline g_node* entry_geometry(const incidence_entry* e)
{
    return e && e->owner_list() ? e->owner_list()->owner : nullptr;
}

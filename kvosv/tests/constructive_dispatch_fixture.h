#pragma once
// Shared by the construction dispatch tests.

#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"

// The entry of d at node g.
inline incidence_entry* entry_at(d_node* d, g_node* g)
{
    incidence_entry* e = d->first_entry;
    return e->node() == g ? e : e->partner;
}

#pragma once
// Small questions about the members of a set and their constraints, shared
// by the set's classification and its decompositions.

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"

namespace set_members {

inline d_node* d_at(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

// Calls f(entry, d_node) for the unprotected active constraints of g.
template <class F>
void for_unprotected(g_node* g, F f)
{
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_at(e);
        if (d && !d->is_protected())
            f(e, d);
    });
}

inline int has_unprotected(g_node* g)
{
    int found = 0;
    for_unprotected(g, [&](incidence_entry*, d_node*) { found = 1; });
    return found;
}

inline int active_count(const incidence_list* list) { return list ? list->active_count : 0; }

inline int is_free(g_node* g) { return g->effective_fixing() == FIXING_FREE; }

inline int is_line(g_node* g) { return g->kind() == ZEM_LINE; }

// A ring d_node between members of sets.
inline int is_set_ring(d_node* d) { return d->is_ring_member() && d->joins_set_members(); }

}  // namespace set_members

#pragma once
// Small reading helpers shared by the resolve analysis files.

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"

#include <cstdint>

namespace resolve_detail {

inline d_node* d_of(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }
// The node holding the entry itself (not its top node).
inline g_node* own_node(incidence_entry* e) { return e->owner_list() ? e->owner_list()->owner : nullptr; }
inline g_node* far_node(incidence_entry* e) { return e->other_node(); }
inline int is_circle(const g_node* g) { return g->kind() == ZEM_CIRCLE || g->kind() == geometry_type_circle_variant; }
inline int is_marked(const g_node* g, std::uint32_t bit) { return (g->marks & bit) != 0; }
inline int is_concentric_like(const d_node* d) { return d->d_type == ZEM_CONCENTRIC || d->d_type == 18; }
inline incidence_entry* entry_at(const pointer_stack& s, int depth)
{
    incidence_entry* e = nullptr;
    s.get(e, depth);
    return e;
}
inline void clear_marks(pointer_stack& nodes, std::uint32_t bit)
{
    for (int i = 0; i < nodes.count(); ++i) {
        g_node* g = nullptr;
        nodes.get(g, i);
        g->marks &= ~bit;
    }
}
// The node answers a nonzero analysis (no out-pointer, no stack, strictness 1).
inline int answers_nonzero(g_node* n) { return n && n->analyse_freedoms(nullptr, 1) != 0; }
// Active radius dimensions of the second list.
int radius_dimensions(g_node* g);

}  // namespace resolve_detail

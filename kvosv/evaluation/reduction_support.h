#pragma once
// Small helpers shared by the reduction rules of the prune loop.

#include "evaluation/evaluation_lists.h"
#include "geometry/tangency_sides.h"
#include "model/d_node.h"
#include "model/engine_settings.h"
#include "model/entry_buffer.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"

#include <vector>

namespace reduction {

// Calls f(d) for every d_node of list in order; f may unlink d.
template <class F>
void for_each_d(const node_list& list, F f)
{
    evaluation::for_each_as<constraint_node>(list, [&](constraint_node* c) {
        if (d_node* d = c->as_d_node())
            f(d);
    });
}

// The d_nodes of list in order: a rule may add to the list while it walks them.
inline std::vector<d_node*> d_nodes_of(const node_list& list)
{
    std::vector<d_node*> out;
    for_each_d(list, [&](d_node* d) { out.push_back(d); });
    return out;
}

inline d_node* entry_d(const incidence_entry* e) { return e ? e->constraint->as_d_node() : nullptr; }

// An entry that is there and not hidden.
inline int is_active(const incidence_entry* e) { return e && !e->hidden; }
// The two carry one identical label (null never is).
inline int identical_nodes(const g_node* a, const g_node* b) { return a && b && a->same_identical_label(b); }

inline int first_end_active(const d_node* d) { return d->first_entry && !d->first_entry->hidden; }

// A real geometry (kinds below 7: points, lines, circles, ellipses, curves,
// sets, circle variants) that the host fixed.
inline int is_fixed_real(const g_node* g) { return g->kind() < 7 && g->fixing == FIXING_FIXED; }
inline int is_set(const g_node* g) { return g->kind() == 5; }
// Lines, circles, ellipses and circle variants.
inline int is_plane_curve(const g_node* g)
{
    const int k = g->kind();
    return k == 1 || k == 2 || k == 3 || k == geometry_type_circle_variant;
}
inline int is_circle_kind(const g_node* g) { return g->kind() == 2 || g->kind() == geometry_type_circle_variant; }

// The nodes of list in order (top-level only), and a set's members.
inline std::vector<g_node*> nodes_of(const node_list& list)
{
    std::vector<g_node*> out;
    evaluation::for_each_as<g_node>(list, [&](g_node* g) { out.push_back(g); });
    return out;
}
inline std::vector<g_node*> members_of(g_node* g)
{
    std::vector<g_node*> out;
    if (::member_list* m = g->member_list())
        out = nodes_of(*m);
    return out;
}

// A snapshot of the node's incidence entries that belong to d_nodes with a
// far end (the active ones, or every one), so that a rule may hide entries
// or add constraints while it walks them.
inline entry_buffer d_entries(const g_node* g, int all)
{
    entry_buffer out;
    auto take = [&](incidence_entry* e) {
        if (e->constraint->as_d_node() && e->partner && e->partner->node())
            out.push_back(e);
    };
    if (all)
        for_each_entry(g->incidence.get(), take);
    else
        for_each_active_entry(g->incidence.get(), take);
    return out;
}

// The entries a collection pushed, in the order they are popped (the most
// recently pushed first).
inline std::vector<incidence_entry*> popped(pointer_stack& stack)
{
    std::vector<incidence_entry*> out;
    incidence_entry* e = nullptr;
    while (stack.pop(e))
        out.push_back(e);
    return out;
}

// g's active entries of d_type to other rigid classes (through rigid links),
// and all its entries to other rigid classes, in stack order.
inline std::vector<incidence_entry*> stack_edges(g_node* g, int d_type)
{
    pointer_stack stack;
    g->collect_edges_of_type(d_type, stack);
    return popped(stack);
}
// g's active entries of d_type to other rigid classes, in list order (the
// stack's bottom first).
inline std::vector<incidence_entry*> list_edges(g_node* g, int d_type)
{
    pointer_stack stack;
    g->collect_edges_of_type(d_type, stack);
    std::vector<incidence_entry*> out;
    incidence_entry* e = nullptr;
    for (int i = stack.count() - 1; i >= 0; --i)
        if (stack.get(e, i))
            out.push_back(e);
    return out;
}
inline std::vector<incidence_entry*> stack_foreign_edges(g_node* g)
{
    pointer_stack stack;
    g->collect_foreign_edges(stack);
    return popped(stack);
}

// Whether g has an active constraint of d_type to a node identical to other.
inline int has_edge_to(g_node* g, int d_type, const g_node* other)
{
    for (incidence_entry* e : stack_edges(g, d_type))
        if (identical_nodes(e->other_node(), other))
            return 1;
    return 0;
}

// Where the node's geometry lies now (its transform applied); the origin
// for a node without geometry.
inline vector2 position_of(g_node* g)
{
    vector2 p;
    if (frustum_geometry* f = g->frustum())
        f->position(p, 1);
    return p;
}

// The direction of the node's line as it lies now; (1, 0) for a node
// without geometry.
inline vector2 line_direction_of(g_node* g)
{
    vector2 d(1.0, 0.0);
    if (frustum_geometry* f = g->frustum())
        f->line_direction(d, 1);
    return d;
}

// Deletes every constraint of list.
inline void delete_constraints(node_list& list)
{
    while (node_link* n = list.first())
        n->remove_and_delete();
}

// A relation the engine records itself: a d_node of d_type from a to b in
// list, protected from every rule that sets constraints aside.
d_node* add_protected_relation(g_node* a, g_node* b, int d_type, node_list& list);

// The tangency of e's constraint seen from e's node: both geometries as
// they lie now, the end object, whether e is the first entry, the side word.
tangency_descriptor describe_tangency(incidence_entry* e);

}  // namespace reduction

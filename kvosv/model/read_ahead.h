#pragma once
// Hints to the memory system for long walks over nodes: while one node is
// visited, the records of the nodes a few places on are asked for, each stage
// reading only words an earlier stage brought in. Nothing is changed.

#include "model/constraint_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"

#include <cstddef>
#include <vector>

namespace read_ahead {

// How far the walk's step reaches from the node.
enum class reach {
    node,         // the node's own fields
    geometry,     // and its geometry object and incidence list
    constraints,  // and its active entries, their constraints and partner entries
    values,       // and the constraints' dimension ends, application records and far ends
};

inline void lines(const void* p, std::size_t bytes)
{
    if (!p)
        return;
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(c + at);
}

// Before the step on order[i].
inline void before_step(const std::vector<g_node*>& order, std::size_t i, reach r)
{
    const std::size_t n = order.size();
    if (i + 16 < n)
        lines(order[i + 16], sizeof(g_node));
    if (r == reach::node)
        return;
    if (i + 12 < n) {
        g_node* g = order[i + 12];
        lines(g->geometry.get(), 128);
        lines(g->incidence.get(), sizeof(incidence_list));
    }
    if (r == reach::geometry)
        return;
    if (i + 9 < n)
        if (incidence_list* l = order[i + 9]->incidence.get())
            lines(l->first(), sizeof(incidence_entry));
    if (i + 7 < n)
        for_each_active_entry(order[i + 7]->incidence.get(), [](incidence_entry* e) {
            lines(e->constraint, 128);
            lines(e->partner, sizeof(incidence_entry));
        });
    if (r == reach::constraints)
        return;
    // The far ends: the partner entry's list, its node, the node's geometry.
    if (i + 5 < n)
        for_each_active_entry(order[i + 5]->incidence.get(), [](incidence_entry* e) {
            lines(e->constraint->end_object, sizeof(dimension_end));
            if (e->partner)
                lines(e->partner->owner_list(), sizeof(incidence_list));
        });
    if (i + 3 < n)
        for_each_active_entry(order[i + 3]->incidence.get(), [](incidence_entry* e) {
            if (dimension_end* d = e->constraint->end_object)
                lines(d->application_dimension, 64);
            if (e->partner)
                if (incidence_list* l = e->partner->owner_list())
                    lines(l->owner, sizeof(g_node));
        });
    // Entries shown by the solves just before (a partner placed) are read
    // here for the first time.
    if (i + 1 < n)
        for_each_active_entry(order[i + 1]->incidence.get(), [](incidence_entry* e) {
            if (dimension_end* d = e->constraint->end_object)
                lines(d->application_dimension, 64);
            if (e->partner)
                if (incidence_list* l = e->partner->owner_list())
                    if (l->owner)
                        lines(l->owner->geometry.get(), 128);
        });
}

}  // namespace read_ahead

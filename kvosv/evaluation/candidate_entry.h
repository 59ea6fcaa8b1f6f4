#pragma once
// One queued candidate of autodimensioning or autoconstrain: its weight from
// the application (0 for autoconstrain), the engine-made dimension and its
// geometries (the second null for a radius), and its place in creation order.

#include "geometry/geometry_reports.h"
#include "model/g_node.h"
#include "model/internal_dimension.h"

#include <utility>

struct candidate_entry {
    candidate_entry() = default;
    candidate_entry(const candidate_entry&) = delete;
    candidate_entry& operator=(const candidate_entry&) = delete;
    ~candidate_entry() { delete candidate; }

    double weight = 0.0;
    internal_dimension* candidate = nullptr;
    g_node* g1 = nullptr;
    g_node* g2 = nullptr;
    long serial = 0;
};

// How a candidate heap frees an entry it still holds.
inline void dispose_candidate(void* e) { delete static_cast<candidate_entry*>(e); }

// g_node::compare_order, with the nodes' creation order where only the
// addresses of the application's records would decide, so runs repeat.
inline int candidate_geometry_order(g_node* a, g_node* b)
{
    if (a == b)
        return 0;
    if (a->is_not_geometry() || b->is_not_geometry() || a->is_variable_node() || b->is_variable_node())
        return a->compare_order(b);
    if (const int t = compare_geometry_values(a->geometry.get(), b->geometry.get()))
        return t;
    const int ka = a->sort_key();
    const int kb = b->sort_key();
    return ka == kb ? 0 : ka < kb ? 1 : -1;
}

// Puts each candidate's two geometries in order (swapped when the order of
// the first against the second answers -1) into ox and oy, and answers the
// order of the first geometries that are not identical by label (the
// firsts, else the seconds), or 0.
inline int compare_candidate_geometries(const candidate_entry& x, const candidate_entry& y, g_node* ox[2],
                                        g_node* oy[2])
{
    ox[0] = x.g1;
    ox[1] = x.g2;
    oy[0] = y.g1;
    oy[1] = y.g2;
    if (ox[1] && candidate_geometry_order(ox[0], ox[1]) == -1)
        std::swap(ox[0], ox[1]);
    if (oy[1] && candidate_geometry_order(oy[0], oy[1]) == -1)
        std::swap(oy[0], oy[1]);
    auto differ = [](g_node* a, g_node* b) { return a != b && !(a && b && a->same_identical_label(b)); };
    if (differ(ox[0], oy[0]))
        return candidate_geometry_order(ox[0], oy[0]);
    if (ox[1] && oy[1] && differ(ox[1], oy[1]))
        return candidate_geometry_order(ox[1], oy[1]);
    return 0;
}

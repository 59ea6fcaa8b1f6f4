#pragma once
// Geometry fixed by a node's determined neighbours: the point, line or plane
// they derive (with the neighbours that fix it), the check of constraints
// against it, and the node's excess of removed freedoms.

#include "placement/derived_geometry3.h"

#include <vector>

class d_node;
class g_node;
class geometry_cache3;

// Up to three neighbours that fix a derived geometry, in order.
struct derived_sources3 {
    int count = 0;
    g_node* nodes[3] = {nullptr, nullptr, nullptr};
    bool has(const g_node* g) const
    {
        for (int i = 0; i < count; ++i)
            if (nodes[i] == g)
                return true;
        return false;
    }
};

// The freedoms removed by x's constraints to determined nodes (2 more for a
// parallel to a free node when x's rigid class holds a determined one) less
// x's freedoms, never below 0; the parallel found in *parallel.
int excess_freedoms(g_node* x, d_node** parallel);
// 1 when every constraint (against the node at the same index) holds on the
// record within the resolutions.
int check_against_derived(const geometry_cache3& record, const std::vector<g_node*>& ends,
                          const std::vector<d_node*>& constraints);
// The derived geometry the neighbours (the other ends of the constraints)
// fix; 1 when found.
int find_point_sources(const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints,
                       derived_point& out, derived_sources3& sources);
int find_line_sources(const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints, g_node* extra,
                      derived_line& out, derived_sources3& sources);
int find_plane_sources(const std::vector<g_node*>& ends, const std::vector<d_node*>& constraints,
                       derived_plane& out, derived_sources3& sources);
class node_list_holder3;
// An internal perpendicular (line-like against a plane) or parallel between x
// and the source, in the owner list; the freedoms it removes (0: none made).
int add_direction_join(g_node* x, g_node* source, node_list_holder3* owner);

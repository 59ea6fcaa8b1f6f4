// Internal help geometry the resolving pass makes before solving: the help
// line of a midpoint, about which the midpoint's two geometries are
// symmetric and on which the midpoint lies.

#include "geometry/geometry_object_closest.h"
#include "interface/zem_codes.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"

#include <vector>

namespace {

int first_end_active(const d_node* d) { return d->first_entry && !d->first_entry->hidden; }

// Expands one midpoint: a help line through the midpoint node, perpendicular
// to the segment between the closest points of the two geometries to it; the
// midpoint on the line and the two geometries symmetric about it.
void expand_midpoint(midpoint_d_node* m, system_core& core)
{
    g_node* e1 = m->first_g_node();
    g_node* e2 = m->second_g_node();
    g_node* n = m->midpoint;
    frustum_geometry* g1 = e1 ? e1->frustum() : nullptr;
    frustum_geometry* g2 = e2 ? e2->frustum() : nullptr;
    frustum_geometry* gn = n ? n->frustum() : nullptr;
    if (!g1 || !g2 || !gn)
        return;
    vector2 q1, q2, unused;
    int failed = 0;
    project_onto_geometry(q1, unused, *gn, *g1, &failed);
    project_onto_geometry(q2, unused, *gn, *g2, &failed);
    vector2 p;
    gn->position(p, 1);
    const vector2 span = q1 - q2;
    // Coincident closest points give no direction: any line through the
    // midpoint serves, the symmetry then holds the two together.
    const vector2 u = span.length() > 0.0 ? unit_vector(span).perpendicular() : vector2(1.0, 0.0);
    auto* line = new g_node(new line_geometry(p, u), &core.geometry_list, ZEM_LINE, 1);
    line->reset_for_evaluation();
    line->level = n->level;
    m->help_line = line;
    m->on_line = line->add_d(n, ZEM_COINCIDENT, &core.internal_d_node_list, nullptr, 0);
    m->mirror = e1->add_d(e2, ZEM_SYMMETRIC, &core.internal_d_node_list, line, 1);
    m->hide_ends();
    m->status = 11;
}

}  // namespace

int system_core::expand_midpoints()
{
    int expanded = 0;
    std::vector<midpoint_d_node*> found;
    d_node_list.for_each([&](node_link* l) {
        d_node* d = static_cast<constraint_node*>(l)->as_d_node();
        if (d && d->d_type == ZEM_MIDPOINT && first_end_active(d))
            found.push_back(static_cast<midpoint_d_node*>(d));
    });
    for (midpoint_d_node* m : found) {
        expand_midpoint(m, *this);
        expanded = 1;
    }
    return expanded;
}

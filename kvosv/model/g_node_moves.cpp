// The g_node operations that move or measure its geometry: the perturbation
// off special positions, one numerical freedom step, the model extent.

#include "constructive/composites/composite_nodes.h"
#include "geometry/geometry_object_moves.h"
#include "geometry/geometry_reports.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/numeric_subsystem.h"

int g_node::perturb(double step, double scale, int)
{
    frustum_geometry* g = frustum();
    if (is_not_geometry() || is_fixed() || is_frozen() || !g)
        return 0;
    // A rigid set node perturbs its group as a whole.
    if (composite && composite->composite_kind() == 5)
        return 0;
    // So does a numeric cluster that keeps its shape, and one held by its
    // boundary leaves its members unmoved; the member still counts as
    // perturbed, so the steps of the nodes after it stay as they are.
    if (composite && composite->composite_kind() == 3 &&
        static_cast<numeric_cluster_node*>(composite)->perturbs_members())
        return 1;
    perturb_geometry(*g, step, scale);
    return 1;
}

// The numeric entry is the numerical solver's entry of the node; its
// variables record holds the freedoms' centre and angle scale.
void g_node::apply_freedom_step(const double* step, int mode)
{
    auto* entry = static_cast<numeric_geometry_entry*>(numeric_entry);
    geometry_variables* variables = entry ? entry->variables : nullptr;
    frustum_geometry* g = frustum();
    if (!variables || !g || is_not_geometry())
        return;
    freedom_record record;
    record.geometry = g;
    record.centre = variables->centre;
    record.angle_scale = variables->scale;
    ::apply_freedom_step(record, step, mode);
    variables->centre = record.centre;
}

void g_node::add_to_bounding_box(bounding_box& box)
{
    if (!is_not_geometry())
        add_geometry_to_box(geometry.get(), box);
}

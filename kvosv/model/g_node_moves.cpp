// The g_node operations that move or measure its geometry: the perturbation
// off special positions, one numerical freedom step, the model extent.

#include "geometry/geometry_object_moves.h"
#include "geometry/geometry_reports.h"
#include "model/g_node.h"
#include "model/node_geometry.h"

int g_node::perturb(double step, double scale, int)
{
    frustum_geometry* g = frustum();
    if (is_not_geometry() || is_fixed() || is_frozen() || !g)
        return 0;
    perturb_geometry(*g, step, scale);
    return 1;
}

// The numeric entry is the numerical solver's freedom record of the node.
void g_node::apply_freedom_step(const double* step, int mode)
{
    auto* record = static_cast<freedom_record*>(numeric_entry);
    if (record && !is_not_geometry())
        ::apply_freedom_step(*record, step, mode);
}

void g_node::add_to_bounding_box(bounding_box& box)
{
    if (!is_not_geometry())
        add_geometry_to_box(geometry.get(), box);
}

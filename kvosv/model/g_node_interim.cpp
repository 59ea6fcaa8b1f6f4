// Interim bodies of the g_node operations that the drag stage, the
// constructive solver (least stand-ins for resolving and placing), the geometry moves and the geometry ordering supply.
// Each answers its "nothing done" value until its real body arrives.

#include "evaluation/solver_services.h"
#include "geometry/geometry_moves.h"
#include "geometry/geometry_predicates.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

#include <cmath>

int g_node::apply_drag() { return 0; }
void g_node::assign_distance_level(int, g_node*, int) {}
int g_node::analyse_freedoms(g_node**, int) { return 0; }
// Until the constructive solver resolves nodes from their neighbours, only a
// node without active constraints is resolved (at once, into the solved list
// as solved); every other node is left to the end of the resolving pass.
int g_node::form_composites(g_node_list* solved, g_node_list*, node_list*, int*)
{
    if (has_active_constraints(this) || !solved)
        return 0;
    node_link::move_to_list(solved, solved->first());
    mark_solved();
    return 1;
}
int g_node::resolve_node(g_node** out, int)
{
    if (out)
        *out = nullptr;
    return has_active_constraints(this) ? -1 : 3;
}
void g_node::close_constraints(int) {}
int g_node::start_construction() { return 0; }
// Placing a resolved node without constraints leaves its free freedoms open.
int g_node::solve_cluster(int, int, int)
{
    if (!is_fixed() && !is_frozen())
        mark_under_defined();
    return 1;
}
// A free geometry node moves by the perturbation of its step; radii keep
// their values until the node-level geometry moves exist.
int g_node::perturb(double step, double scale, int)
{
    if (is_not_geometry() || is_fixed() || is_frozen() || !frustum())
        return 0;
    transform2 t;
    make_perturbation(step, scale, t, nullptr, nullptr);
    move_geometry(t);
    return 1;
}
void g_node::apply_freedom_step(const double*, int) {}
// The extent of the geometry as the accessors see it; curves, sets and
// variables add nothing until their node-level values exist.
void g_node::add_to_bounding_box(bounding_box& box)
{
    frustum_geometry* g = frustum();
    if (!g || is_not_geometry())
        return;
    vector2 p, d;
    switch (g->type) {
    case 0:
        g->point_position(p, 1);
        add_geometry_extent(plain_geometry::point(p), box);
        break;
    case 1:
        g->line_point(p, 1);
        g->line_direction(d, 1);
        add_geometry_extent(plain_geometry::line(p, d), box);
        break;
    case 2:
    case geometry_type_circle_variant:
        g->circle_center(p, 1);
        add_geometry_extent(plain_geometry::circle(p, g->circle_radius(1), g->type), box);
        break;
    case 3:
        g->ellipse_center(p, 1);
        g->ellipse_direction(d, 1);
        add_geometry_extent(
            plain_geometry::ellipse({p, d, g->ellipse_major_radius(1), g->ellipse_minor_radius(1)}), box);
        break;
    default:
        break;
    }
}

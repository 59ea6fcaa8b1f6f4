// Interim bodies of the g_node operations that the drag stage, the
// geometry moves and the geometry ordering supply.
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
// Creation order until the geometry comparison exists: 1 or -1, never 0.
int g_node::interim_compare_geometries(g_node* other)
{
    int a = sort_key();
    int b = other->sort_key();
    if (a != b)
        return a < b ? -1 : 1;
    return this < other ? -1 : 1;
}

// Interim home of the moved-freedom mask until the geometry moves exist: the
// freedoms in which the geometry seen through its second node transform
// differs from the geometry seen through its first. 16 position, 8 direction
// (24 for lines, curves and sets), 1 circle radius, 2 and 4 ellipse radii.
int g_node::interim_moved_freedom_mask()
{
    frustum_geometry* g = frustum();
    if (!g || is_not_geometry())
        return 0;
    engine_settings* settings = current_system::settings;
    if (!settings)
        return 0;
    const double lin = settings->res_linear;
    const double ang = settings->res_angular;
    const int saved = settings->node_transform_mode;
    struct reading {
        vector2 p, d;
        double r1 = 0.0, r2 = 0.0, angle = 0.0;
        vector2 translation;
    } seen[2];
    const int type = g->type;
    for (int i = 0; i < 2; ++i) {
        settings->node_transform_mode = i == 0 ? 2 : 1;
        reading& r = seen[i];
        switch (type) {
        case 0:
            g->point_position(r.p, 1);
            break;
        case 1:
            g->line_point(r.p, 1);
            g->line_direction(r.d, 1);
            break;
        case 2:
        case geometry_type_circle_variant:
            g->circle_center(r.p, 1);
            r.r1 = g->circle_radius(1);
            break;
        case 3:
            g->ellipse_center(r.p, 1);
            g->ellipse_direction(r.d, 1);
            r.r1 = g->ellipse_major_radius(1);
            r.r2 = g->ellipse_minor_radius(1);
            break;
        default:
            if (transform2* t = g->active_transform()) {
                r.angle = t->angle();
                r.translation = t->translation();
            }
        }
    }
    settings->node_transform_mode = saved;
    const reading& a = seen[0];
    const reading& b = seen[1];
    switch (type) {
    case 0:
        return (a.p - b.p).length() > lin ? 16 : 0;
    case 1:
        if (std::fabs(a.d.cross(b.d)) > ang)
            return 24;
        return std::fabs(a.p.cross(a.d) - b.p.cross(b.d)) > lin ? 16 : 0;
    case 2:
    case geometry_type_circle_variant:
        return ((a.p - b.p).length() > lin ? 16 : 0) + (std::fabs(a.r1 - b.r1) > lin ? 1 : 0);
    case 3:
        return ((a.p - b.p).length() > lin ? 16 : 0) + (std::fabs(a.d.cross(b.d)) > ang ? 8 : 0) +
               (std::fabs(a.r1 - b.r1) > lin ? 2 : 0) + (std::fabs(a.r2 - b.r2) > lin ? 4 : 0);
    case 4:
    case 5:
        if (std::fabs(a.angle - b.angle) > ang)
            return 24;
        return (a.translation - b.translation).length() > lin ? 16 : 0;
    default:
        return 0;
    }
}

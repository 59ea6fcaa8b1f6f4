/*
 * Applies a transform to plain geometry values, and works the radii backwards: the setters find
 * the scale under which the held radius is seen as the requested one.
 */
#include "geometry/placed_geometry.h"

#include "geometry/geometry_predicates.h"

namespace {

// Overwrites the scale instead of multiplying it, so an earlier scale does not add up: held 4 and
// r 10 give 2.5.
void set_scale(double& scale, double r, double held)
{
    if (r > 0.0 && held > 0.0)
        scale = r / held;
}

}  // namespace

plain_geometry transform_geometry(const plain_geometry& g, const transform2& t)
{
    plain_geometry out = g;
    t.apply_to_point(out.position);
    if (is_direction_type(g.type)) {
        t.apply_to_direction(out.direction);
        out.direction = unit_vector(out.direction);
    }
    if (is_circle_type(g.type) || g.type == ZEM_ELLIPSE)
        out.radius = g.radius * t.scale1;
    if (g.type == ZEM_ELLIPSE)
        out.minor_radius = g.minor_radius * t.scale2;
    return out;
}

void placed_geometry::set_circle_radius(double r)
{
    set_scale(active.scale1, r, held.radius);
}

void placed_geometry::set_major_radius(double r)
{
    set_scale(active.scale1, r, held.radius);
}

void placed_geometry::set_minor_radius(double r)
{
    set_scale(active.scale2, r, held.minor_radius);
}

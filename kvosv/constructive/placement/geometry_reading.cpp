/*
 * Reads geometry objects into plain values through one routine, whose apply flag chooses between
 * the values held (0) and those seen through the active transform (1).
 */
#include "constructive/placement/geometry_reading.h"

#include "geometry/geometry_predicates.h"

namespace {

plain_geometry read_values(frustum_geometry& g, int apply)
{
    vector2 p;
    g.position(p, apply);
    switch (g.type) {
    case ZEM_POINT:
        return plain_geometry::point(p);
    case ZEM_LINE: {
        vector2 d;
        g.line_direction(d, apply);
        return plain_geometry::line(p, d);
    }
    // The type is passed along so that both circle kinds stay distinguishable in the result.
    case ZEM_CIRCLE:
    case circle_variant_type:
        return plain_geometry::circle(p, g.circle_radius(apply), g.type);
    case ZEM_ELLIPSE: {
        ellipse_values e;
        e.centre = p;
        g.ellipse_direction(e.direction, apply);
        e.major = g.ellipse_major_radius(apply);
        e.minor = g.ellipse_minor_radius(apply);
        return plain_geometry::ellipse(e);
    }
    default: {
        plain_geometry out = plain_geometry::other(g.type, p);
        // Types without a direction keep whatever plain_geometry::other set.
        if (is_direction_type(g.type))
            g.direction(out.direction, apply);
        return out;
    }
    }
}

}  // namespace

placed_geometry placed_of(frustum_geometry& g)
{
    // Values and transform are kept apart, so the values must be read with apply 0; otherwise the
    // transform would count twice.
    const transform2* t = g.applied_transform(1);
    return placed_geometry(read_values(g, 0), t ? *t : transform2());
}

plain_geometry seen_of(frustum_geometry& g)
{
    return read_values(g, 1);
}

vector2 position_of(frustum_geometry& g)
{
    vector2 p;
    g.position(p, 1);
    return p;
}

vector2 direction_of(frustum_geometry& g)
{
    vector2 d;
    g.direction(d, 1);
    return d;
}

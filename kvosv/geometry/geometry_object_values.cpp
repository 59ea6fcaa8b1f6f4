/*
 * Turns geometry objects into plain value structs by asking their accessors, so later computations
 * need no object. The reading functions branch on the geometry type and fill the fields that type
 * has; the rest keep their defaults. One pair of readers differs in where the transform goes:
 * placed_of keeps untransformed values beside a copy of the transform, while seen_of has it
 * applied already. The last two functions carry a closest-pair end out of a help location and
 * back.
 */
#include "geometry/geometry_object_values.h"

#include "geometry/geometry_predicates.h"
#include "model/help_location.h"
#include "model/node_geometry.h"

namespace {

// The asked parts, with the active transform (apply 1) or without it (0).
plain_geometry read_geometry(frustum_geometry& g, int parts, int apply)
{
    plain_geometry out;
    out.type = g.type;
    const int position = parts & READ_POSITION;
    const int direction = parts & READ_DIRECTION;
    const int radii = parts & READ_RADII;
    switch (g.type) {
    case ZEM_POINT:
        if (position)
            g.point_position(out.position, apply);
        break;
    case ZEM_LINE:
        if (position)
            g.line_point(out.position, apply);
        if (direction)
            g.line_direction(out.direction, apply);
        break;
    case ZEM_CIRCLE:
    case circle_variant_type:
        if (position)
            g.circle_center(out.position, apply);
        if (radii)
            out.radius = g.circle_radius(apply);
        break;
    case ZEM_ELLIPSE:
        if (position)
            g.ellipse_center(out.position, apply);
        if (direction)
            g.ellipse_direction(out.direction, apply);
        if (radii) {
            out.radius = g.ellipse_major_radius(apply);
            out.minor_radius = g.ellipse_minor_radius(apply);
        }
        break;
    default:
        // This flag outranks the other parts for the types handled here: with READ_ANALYTIC (7 | 8
        // = 15) a parametric curve leaves with its type alone, while READ_ALL reads position and
        // direction.
        if (parts & READ_NO_OTHER_POSITION)
            break;
        if (position)
            g.position(out.position, apply);
        // A parametric curve turns with its own direction: an angle to it is
        // measured from that direction, not from the x axis.
        if (direction && g.type == ZEM_PARAMETRIC)
            g.direction(out.direction, apply);
        break;
    }
    return out;
}

// Every part, directions made unit; other types with their direction where
// they have one.
plain_geometry read_values(frustum_geometry& g, int apply)
{
    plain_geometry out = read_geometry(g, READ_ALL, apply);
    switch (g.type) {
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case circle_variant_type:
        break;
    case ZEM_LINE:
    case ZEM_ELLIPSE:
        // The sine and cosine tests on directions compare with an angular tolerance, which holds
        // only for unit vectors.
        out.direction = unit_vector(out.direction);
        break;
    default:
        // Of the direction types only a parametric curve gets here; its direction stays as the
        // accessor gives it.
        if (is_direction_type(g.type))
            g.direction(out.direction, apply);
        break;
    }
    return out;
}

}  // namespace

plain_geometry read_plain_geometry(frustum_geometry& g, int parts) { return read_geometry(g, parts, 1); }

placed_geometry placed_of(frustum_geometry& g)
{
    const transform2* t = g.applied_transform(1);
    // The values are read with apply 0 because the transform travels beside them; reading them
    // with 1 would count the motion twice.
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

ellipse_values read_ellipse_values(frustum_geometry& g, int with_centre)
{
    ellipse_values e;
    if (with_centre)
        g.ellipse_center(e.centre, 1);
    g.ellipse_direction(e.direction, 1);
    e.major = g.ellipse_major_radius(1);
    e.minor = g.ellipse_minor_radius(1);
    return e;
}

std::uintptr_t application_key(node_geometry* g)
{
    app_geometry* a = g ? g->as_app() : nullptr;
    // The key is an address, good for equality and for breaking ties, but its order says nothing
    // about the geometry.
    return a ? reinterpret_cast<std::uintptr_t>(a->application) : 0;
}

transform2 active_placement(frustum_geometry& g)
{
    const transform2* t = g.active_transform();
    return t ? *t : transform2();
}

closest_end read_closest_end(help_location& h)
{
    closest_end end;
    // Only one of the two fields is filled; the other keeps its default.
    if (h.is_point_location())
        h.location(end.point);
    else
        end.parameter = h.parameter();
    return end;
}

void write_closest_end(help_location& h, const closest_end& end, int type)
{
    // The type decides, not the kind of h, so end.parameter must be filled for these two types and
    // end.point for the others.
    if (type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC)
        h.set_parameter(end.parameter);
    else
        h.set_location(end.point);
}

#include "geometry/geometry_object_closest.h"

#include "geometry/geometry_object_values.h"
#include "geometry/geometry_object_curves.h"
#include "model/help_location.h"
#include "model/node_geometry.h"

namespace {

int has_closest_points(int type)
{
    return type == ZEM_POINT || type == ZEM_LINE || type == ZEM_ELLIPSE || is_circle_type(type);
}

}  // namespace

vector2 foot_on_line(const vector2& p, frustum_geometry& line)
{
    const plain_geometry l = read_plain_geometry(line, READ_ANALYTIC);
    return foot_on_line(p, l.position, l.direction);
}

vector2 nearest_on_circle(const vector2& p, frustum_geometry& circle)
{
    const plain_geometry c = read_plain_geometry(circle, READ_ANALYTIC);
    return nearest_on_circle(p, c.position, c.radius);
}

double distance_to_geometry(const vector2& p, frustum_geometry& g)
{
    return distance_to_geometry(p, read_plain_geometry(g, READ_ANALYTIC));
}

vector2 nearest_point_on_geometry(const vector2& p, frustum_geometry& g, int* failed)
{
    return nearest_point_on_geometry(p, read_plain_geometry(g, READ_ANALYTIC), failed);
}

void project_onto_geometry(vector2& on_b, vector2& on_a, frustum_geometry& a, frustum_geometry& b, int* failed)
{
    const plain_geometry pa = read_plain_geometry(a, READ_ALL);
    project_onto_geometry(on_b, on_a, pa, read_plain_geometry(b, READ_ALL), failed);
}

vector2 circle_centre_of(frustum_geometry& circle)
{
    vector2 c;
    circle.circle_center(c, 1);
    return c;
}

int closest_points_by_type(frustum_geometry& g1, help_location& hint1, frustum_geometry& g2, help_location& hint2,
                           help_location& help1, help_location& help2)
{
    // A curve end goes to the curve search, with the curve first as the
    // exchanged calls of the dispatch on the first type would put it.
    if (g1.type == ZEM_PARAMETRIC)
        return curve_refine_closest(g1, hint1, g2, hint2, help1, help2);
    if (!has_closest_points(g1.type))
        return 0;
    if (g2.type == ZEM_PARAMETRIC)
        return curve_refine_closest(g2, hint2, g1, hint1, help2, help1);
    if (!has_closest_points(g2.type))
        return 0;
    // Both hints are read before either output is written: a hint may be the
    // output it refines.
    const closest_end start1 = read_closest_end(hint1);
    const closest_end start2 = read_closest_end(hint2);
    const plain_geometry p1 = read_plain_geometry(g1, READ_ALL);
    const plain_geometry p2 = read_plain_geometry(g2, READ_ALL);
    closest_end end1 = start1;
    closest_end end2 = start2;
    const int found = closest_points_by_type(p1, start1, p2, start2, end1, end2);
    // The pair search of two ellipses leaves its starts in the outputs when it
    // fails, and they are written as well.
    if (found || (g1.type == ZEM_ELLIPSE && g2.type == ZEM_ELLIPSE)) {
        write_closest_end(help1, end1, g1.type);
        write_closest_end(help2, end2, g2.type);
    }
    return found;
}

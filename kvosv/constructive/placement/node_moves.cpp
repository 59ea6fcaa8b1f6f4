/*
 * Lets callers pass geometry objects to the value-level moves: each object is read as held values
 * plus its transform, and the resulting move goes into t, not into the object. The remaining
 * functions measure directions and positions with the active transform applied.
 */
#include "constructive/placement/node_moves.h"

#include "geometry/geometry_object_values.h"
#include "geometry/measurement.h"
#include "geometry/placement_moves.h"

void align_parallel(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    // The placed_geometry arguments select the value-level overload of the same name, so this does
    // not call itself.
    align_parallel(placed_of(g), placed_of(target), t);
}

void align_parallel_with_sense(frustum_geometry& g, frustum_geometry& target, int code, transform2& t)
{
    align_parallel_with_sense(placed_of(g), placed_of(target), code, t);
}

void align_perpendicular(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    align_perpendicular(placed_of(g), placed_of(target), t);
}

void align_perpendicular_with_sense(frustum_geometry& g, frustum_geometry& target, int code, int end_flag,
                                    transform2& t)
{
    align_perpendicular_with_sense(placed_of(g), placed_of(target), code, end_flag, t);
}

void translate_onto(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    translate_onto(placed_of(g), placed_of(target), t);
}

void scale_radius(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    scale_radius(placed_of(g), placed_of(target), t);
}

void scale_major_radius(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    scale_major_radius(placed_of(g), placed_of(target), t);
}

void scale_minor_radius(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    scale_minor_radius(placed_of(g), placed_of(target), t);
}

void make_identical(frustum_geometry& g, frustum_geometry& target, transform2& t)
{
    make_identical(placed_of(g), placed_of(target), t);
}

double positive_angle(double y, double x)
{
    return angle_0_2pi(y, x);
}

int angle_between_directions(frustum_geometry& first, frustum_geometry& second, double& out)
{
    vector2 d1, d2;
    first.direction(d1, 1);
    second.direction(d2, 1);
    // The angle runs from the first direction to the second: (1, 0) and (0, -1) have cross -1 and
    // dot 0, giving 3 pi/2 rather than -pi/2.
    out = positive_angle(d1.cross(d2), d1.dot(d2));
    return 1;
}

int side_of_line(frustum_geometry& p, frustum_geometry& q, frustum_geometry& line, dimension_end& end)
{
    vector2 a, b, d;
    p.position(a, 1);
    q.position(b, 1);
    line.direction(d, 1);
    // Measured along the line's direction, not across it; equal projections count as side 1.
    end.sense = (a - b).dot(d) >= 0.0 ? 1 : 2;
    return 1;
}

double signed_side_distance(frustum_geometry& p, frustum_geometry& q, frustum_geometry& line,
                            const dimension_end& end)
{
    vector2 a, b, d;
    p.position(a, 1);
    q.position(b, 1);
    line.direction(d, 1);
    // With the sense from side_of_line the result starts non-negative and turns negative once p
    // passes q: a projection of -3 records 2 and reads 3, and a later one of 1 reads -1.
    const double s = end.sense == 2 ? -1.0 : 1.0;
    return ((a - b) * s).dot(d);
}

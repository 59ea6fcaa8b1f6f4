/*
 * Answers yes-or-no questions about geometry objects, and mirrors points and directions in a line,
 * by reading the needed parts into plain values for the value-level function of the same name.
 * Where types are tested, that happens before those parts are read. Leading operands are read into
 * locals before the last one is read inside the call; this fixes the order of reads, since C++
 * leaves the order of argument evaluation open.
 */
#include "geometry/geometry_object_predicates.h"

#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_values.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

namespace {

// The types the value tests describe.
int is_analytic_type(int type)
{
    return type == ZEM_POINT || type == ZEM_LINE || type == ZEM_ELLIPSE || is_circle_type(type);
}

// Different types compare only as two circle types.
int types_comparable(const frustum_geometry& g1, const frustum_geometry& g2)
{
    // Circle types are all analytic, so when this holds and g1 is analytic, g2 is too; callers
    // therefore test only g1 for that.
    return g1.type == g2.type || (is_circle_type(g1.type) && is_circle_type(g2.type));
}

plain_geometry axis_of(frustum_geometry& axis, int parts)
{
    return read_plain_geometry(axis, parts | READ_NO_OTHER_POSITION);
}

}  // namespace

int is_perpendicular_to_vector(const vector2& v, frustum_geometry& g)
{
    return is_perpendicular_to_vector(v, direction_of(g));
}

int are_parallel(frustum_geometry& g1, frustum_geometry& g2, double, double angular)
{
    // Only the angular tolerance counts, since directions carry no position; the linear one is
    // ignored.
    const vector2 d1 = direction_of(g1);
    return are_parallel(d1, direction_of(g2), angular);
}

int are_perpendicular(frustum_geometry& g1, frustum_geometry& g2, double, double angular)
{
    const vector2 d1 = direction_of(g1);
    return are_perpendicular(d1, direction_of(g2), angular);
}

int intersect_lines(frustum_geometry& g1, frustum_geometry& g2, vector2& out)
{
    const vector2 d1 = direction_of(g1);
    const vector2 d2 = direction_of(g2);
    const vector2 p1 = position_of(g1);
    return intersect_lines(p1, d1, position_of(g2), d2, out);
}

int positions_coincide(frustum_geometry& g1, frustum_geometry& g2, double linear, double)
{
    const vector2 p1 = position_of(g1);
    return positions_coincide(p1, position_of(g2), linear);
}

int radii_equal(frustum_geometry& g1, frustum_geometry& g2, double tolerance)
{
    // Decided on g1 alone: a first geometry without radii gives 0 before either object is read.
    if (!is_circle_type(g1.type) && g1.type != ZEM_ELLIPSE)
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_RADII);
    return radii_equal(p1, read_plain_geometry(g2, READ_RADII | READ_NO_OTHER_POSITION), tolerance);
}

int major_radii_equal(frustum_geometry& g1, frustum_geometry& g2, double tolerance)
{
    if (g1.type != ZEM_ELLIPSE)
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_RADII);
    return major_radii_equal(p1, read_plain_geometry(g2, READ_RADII | READ_NO_OTHER_POSITION), tolerance);
}

int minor_radii_equal(frustum_geometry& g1, frustum_geometry& g2, double tolerance)
{
    if (g1.type != ZEM_ELLIPSE)
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_RADII);
    return minor_radii_equal(p1, read_plain_geometry(g2, READ_RADII | READ_NO_OTHER_POSITION), tolerance);
}

int geometries_identical(frustum_geometry& g1, frustum_geometry& g2, double linear, double angular)
{
    // A curve matches only another curve with the same application key and the same rigid
    // placement; linear and angular play no part. Placement is compared last, so curves with
    // different keys never reach it.
    if (g1.type == ZEM_PARAMETRIC)
        return g2.type == ZEM_PARAMETRIC && application_key(&g1) == application_key(&g2) &&
                       same_rigid_placement(g1, g2)
                   ? 1
                   : 0;
    if (!types_comparable(g1, g2) || !is_analytic_type(g1.type))
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_ALL);
    return geometries_identical(p1, read_plain_geometry(g2, READ_ALL), linear, angular);
}

int same_rigid_placement(frustum_geometry& g1, frustum_geometry& g2)
{
    // Compares transforms, not shapes: different geometries can share a placement, so a caller
    // needs its own test of the shape, as the key is for curves.
    return same_rigid_placement(active_placement(g1), active_placement(g2));
}

int geometry_on_geometry(frustum_geometry& g1, frustum_geometry& g2, double* distance, double linear,
                         double angular)
{
    // Equal types turn the question into one of identity, and distance is then left unwritten.
    if (g1.type == g2.type)
        return geometries_identical(g1, g2, linear, angular);
    // The smaller type code must be ZEM_POINT: a line with a circle answers 0, and so does a
    // circle with its variant, without writing distance.
    if ((g1.type < g2.type ? g1.type : g2.type) != ZEM_POINT)
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_ANALYTIC);
    return geometry_on_geometry(p1, read_plain_geometry(g2, READ_ANALYTIC), distance, linear, angular);
}

int geometries_touch(frustum_geometry& g1, frustum_geometry& g2, double tolerance)
{
    const plain_geometry p1 = read_plain_geometry(g1, READ_ALL);
    return geometries_touch(p1, read_plain_geometry(g2, READ_ALL), tolerance);
}

int kinds_coincide(frustum_geometry& g1, frustum_geometry& g2)
{
    const int kind = g1.kind();
    if (kind != g2.kind())
        return 0;
    if (kind == 3) {
        const engine_settings& s = active_settings();
        return geometries_identical(g1, g2, s.res_linear, s.res_angular);
    }
    // Kind 0 compares positions and kind 1 directions; a remaining kind gives parts 0 and the
    // answer 0 even though both kinds agree.
    const int parts = kind == 0 ? READ_POSITION : kind == 1 ? READ_DIRECTION : 0;
    if (!parts)
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, parts);
    return kinds_coincide(p1, read_plain_geometry(g2, parts));
}

int is_midpoint_of(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& m, double tolerance)
{
    if (g1.type != g2.type || (g1.type != ZEM_POINT && g1.type != ZEM_LINE))
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_ALL);
    const plain_geometry p2 = read_plain_geometry(g2, READ_ALL);
    // Only the position of m counts, whatever its type, so it is wrapped as a point.
    return is_midpoint_of(p1, p2, plain_geometry::point(position_of(m)), tolerance);
}

int distances_equal(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                    double linear, double angular)
{
    const plain_geometry p1 = read_plain_geometry(g1, READ_ALL);
    const plain_geometry p2 = read_plain_geometry(g2, READ_ALL);
    const plain_geometry p3 = read_plain_geometry(g3, READ_ALL);
    return distances_equal(p1, p2, p3, read_plain_geometry(g4, READ_ALL), linear, angular);
}

int are_symmetric(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& axis, double linear,
                  double angular)
{
    if (!types_comparable(g1, g2) || !is_analytic_type(g1.type))
        return 0;
    const plain_geometry p1 = read_plain_geometry(g1, READ_ALL);
    const plain_geometry p2 = read_plain_geometry(g2, READ_ALL);
    return are_symmetric(p1, p2, axis_of(axis, READ_POSITION | READ_DIRECTION), linear, angular);
}

int symmetric_offsets(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& axis, double linear,
                      double angular)
{
    if (!is_analytic_type(g1.type))
        return 0;
    // The type of g1 picks the parts for both, so the value test gets the same fields from each
    // side.
    const int parts = g1.type == ZEM_LINE ? READ_POSITION | READ_DIRECTION : READ_POSITION;
    const plain_geometry p1 = read_plain_geometry(g1, parts);
    const plain_geometry p2 = read_plain_geometry(g2, parts);
    return symmetric_offsets(p1, p2, axis_of(axis, READ_POSITION | READ_DIRECTION), linear, angular);
}

int symmetric_directions(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& axis, double tolerance)
{
    // Unlike symmetric_offsets, a type outside the value tests answers 1 here, so it does not fail
    // the direction condition.
    if (!is_analytic_type(g1.type))
        return 1;
    const int parts = g1.type == ZEM_LINE || g1.type == ZEM_ELLIPSE ? READ_DIRECTION : READ_POSITION;
    const plain_geometry p1 = read_plain_geometry(g1, parts);
    const plain_geometry p2 = read_plain_geometry(g2, parts);
    return symmetric_directions(p1, p2, axis_of(axis, READ_DIRECTION), tolerance);
}

vector2 mirror_point_in_line(const vector2& p, frustum_geometry& line)
{
    const plain_geometry l = axis_of(line, READ_POSITION | READ_DIRECTION);
    return mirror_point_in_line(p, l.position, l.direction);
}

vector2 mirror_direction_in_line(const vector2& v, frustum_geometry& line)
{
    // Mirroring a direction does not depend on where the axis lies, so its position is not read.
    return mirror_direction_in_line(v, axis_of(line, READ_DIRECTION).direction);
}

int runs_against_mirror_image(frustum_geometry& a, frustum_geometry& b, frustum_geometry& axis)
{
    if (a.type != b.type || (a.type != ZEM_LINE && a.type != ZEM_ELLIPSE))
        return 0;
    vector2 u, v;
    a.direction(u, 1);
    b.direction(v, 1);
    // With the axis along x, u = (1, 2) mirrors to (1, -2); against v = (-1, 2) the dot product is
    // -1 - 4 = -5, so the answer is 1. A product of exactly 0 counts as not opposed.
    return mirror_direction_in_line(u, axis).dot(v) < 0.0 ? 1 : 0;
}

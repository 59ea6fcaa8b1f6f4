/*
 * Measures the signed distance or separation between two geometries from their plain values,
 * without changing either. The dispatcher builds a key from the two kinds and forwards to the
 * point and line functions here or to the curve measurement. The answer tells whether out holds a
 * proper value of the constraint.
 */
#include "constructive/placement/pair_values.h"

#include "constructive/constructions/curve_placements.h"
#include "geometry/geometry_predicates.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

double side_sign(int side)
{
    return side == 2 ? -1.0 : 1.0;
}

}  // namespace

int value_point_point(const plain_geometry& first, const plain_geometry& second, double& out)
{
    out = (second.position - first.position).length();
    return 1;
}

int value_point_line(const plain_geometry& point, const plain_geometry& line, int side, double& out)
{
    // The point (0, 2) against the x axis along (1, 0) gives -2, and side 2 turns that into +2.
    out = ((point.position - line.position) * side_sign(side)).cross(line.direction);
    return 1;
}

int value_line_point(const plain_geometry& line, const plain_geometry& point, int side, double& out)
{
    return value_point_line(point, line, side, out);
}

int value_line_line(const plain_geometry& first, const plain_geometry& second, int side, int end_flag, double& out)
{
    // Reordering by constraint end makes the sign independent of which geometry is moving.
    const plain_geometry& a = end_flag ? first : second;
    const plain_geometry& b = end_flag ? second : first;
    if (std::fabs(a.direction.cross(b.direction)) <= active_settings().res_angular) {
        out = ((b.position - a.position) * side_sign(side)).cross(a.direction);
        return 1;
    }
    out = (b.position - a.position).length();
    return 0;
}

int pair_value_dispatch(double& out, const geometry_values& first, const geometry_values& second, int side,
                        int end_flag)
{
    // The factor 8 keeps the two orders apart: line then point is 1 + 0 = 1, point then line is 0
    // + 8 = 8. The curve keys contain kind 3 at least once, for example 25 = 1 + 8 * 3.
    switch (type_kind(first.type()) + 8 * type_kind(second.type())) {
    case 0:
        return value_point_point(first.plain, second.plain, out);
    case 1:
        return value_line_point(first.plain, second.plain, side, out);
    case 8:
        return value_point_line(first.plain, second.plain, side, out);
    case 9:
        return value_line_line(first.plain, second.plain, side, end_flag, out);
    case 3:
    case 11:
    case 24:
    case 25:
    case 27:
        return signed_value_curve(out, first, second, side, end_flag);
    default:
        return 0;
    }
}

/*
 * Decides relations between geometries held as plain values: parallel, identical, touching,
 * symmetric, ordered. The small tests compare cross products, dot products or lengths with a
 * tolerance, and the larger ones are built from them, so unit directions are a precondition nearly
 * throughout. Symmetry works by mirroring one geometry in the axis and comparing the result with
 * the other, or by comparing offsets from the axis. Some tests take their tolerance from the
 * active settings instead of an argument, so the same values can answer differently when the
 * settings change. The last functions derive extents, sample parameters and reporting rules from a
 * type and its values.
 */
#include "geometry/geometry_predicates.h"

#include "geometry/closest_points.h"
#include "geometry/ellipse.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

int as_int(bool b)
{
    return b ? 1 : 0;
}

bool both_circle_types(const plain_geometry& g1, const plain_geometry& g2)
{
    return is_circle_type(g1.type) && is_circle_type(g2.type);
}

// Distance of a pair for the equal-distance test; negative when two lines are
// not parallel (the pair has no distance).
double pair_distance(const plain_geometry& g1, const plain_geometry& g2, double angular)
{
    if (g1.type == ZEM_LINE && g2.type == ZEM_LINE) {
        if (!are_parallel(g1.direction, g2.direction, angular))
            return -1.0;
        // Parallel lines are equally far apart everywhere, so the point held for g1 is enough:
        // lines along y = 0 and y = 3 give 3.
        return distance_to_geometry(g1.position, g2);
    }
    vector2 on1;
    vector2 on2;
    // The geometries go in as g2, g1, but only the length between the two points is used, so it
    // does not matter which point lies on which.
    project_onto_geometry(on1, on2, g2, g1, nullptr);
    return (on1 - on2).length();
}

// 1 or -1 when the two values differ by more than the slack, else 0.
int compare_with_slack(double v1, double v2, double slack)
{
    if (v1 > v2 + slack)
        return 1;
    if (v1 < v2 - slack)
        return -1;
    return 0;
}

}  // namespace

int is_direction_type(int type)
{
    return as_int(type == ZEM_LINE || type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC);
}

int has_curve_shape(int type)
{
    return as_int(is_circle_type(type) || type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC);
}

int type_freedoms(int type)
{
    // The type number is the index, so the entries must stay in type order and variable_type must
    // not exceed 7. Numbers outside the range answer 0 instead of reading past the table.
    static const int freedoms[] = {2, 2, 3, 5, 3, 3, 2, 1};
    return type >= 0 && type <= variable_type ? freedoms[type] : 0;
}

int type_position_freedoms(int type)
{
    static const int freedoms[] = {2, 2, 2, 3, 3, 3, 2, 1};
    return type >= 0 && type <= variable_type ? freedoms[type] : 0;
}

int type_kind(int type)
{
    if (is_circle_type(type))
        return 0;
    if (type == ZEM_PARAMETRIC)
        return 3;
    // A point comes through here with its own number, and shares group 0 with the circles because
    // that number is 0.
    return type;
}

int is_perpendicular_to_vector(const vector2& v, const vector2& direction)
{
    // The deviation scales with the length of v: a direction 0.001 radians off perpendicular gives
    // about 0.001 for a unit v but 0.01 for one of length 10.
    return as_int(std::fabs(v.dot(direction)) < active_settings().res_angular);
}

int are_parallel(const vector2& d1, const vector2& d2, double angular)
{
    // For unit vectors this is the sine of the angle between them, so opposite directions count as
    // parallel too.
    return as_int(std::fabs(d1.cross(d2)) < angular);
}

int are_perpendicular(const vector2& d1, const vector2& d2, double angular)
{
    return as_int(std::fabs(d1.dot(d2)) < angular);
}

int intersect_lines(const vector2& p1, const vector2& d1, const vector2& p2, const vector2& d2, vector2& out)
{
    const double c = d1.cross(d2);
    // Written as a negation so that a NaN cross product is also refused, before the division
    // below.
    if (!(std::fabs(c) > active_settings().res_angular))
        return 0;
    // Solves for the step along d1 that reaches the second line. With p1 (0, 0), d1 (1, 0), p2 (3,
    // -2) and d2 (0, 1), c is 1 and the step is 3 / 1, giving (3, 0).
    out = p1 + ((p2 - p1).cross(d2) / c) * d1;
    return 1;
}

int positions_coincide(const vector2& p1, const vector2& p2, double linear)
{
    // The comparison is strict, so with a tolerance of 0 even equal points do not coincide.
    return as_int((p1 - p2).length() < linear);
}

int radii_equal(const plain_geometry& g1, const plain_geometry& g2, double tolerance)
{
    if (is_circle_type(g1.type))
        return as_int(std::fabs(g1.radius - g2.radius) < tolerance);
    if (g1.type == ZEM_ELLIPSE)
        return as_int(std::fabs(g1.radius - g2.radius) < tolerance &&
                      std::fabs(g1.minor_radius - g2.minor_radius) < tolerance);
    return 0;
}

int major_radii_equal(const plain_geometry& g1, const plain_geometry& g2, double tolerance)
{
    return as_int(g1.type == ZEM_ELLIPSE && std::fabs(g1.radius - g2.radius) < tolerance);
}

int minor_radii_equal(const plain_geometry& g1, const plain_geometry& g2, double tolerance)
{
    return as_int(g1.type == ZEM_ELLIPSE && std::fabs(g1.minor_radius - g2.minor_radius) < tolerance);
}

int geometries_identical(const plain_geometry& g1, const plain_geometry& g2, double linear, double angular)
{
    if (g1.type != g2.type && !both_circle_types(g1, g2))
        return 0;
    switch (g1.type) {
    case ZEM_POINT:
        return positions_coincide(g1.position, g2.position, linear);
    case ZEM_LINE:
        // The held points may lie anywhere along the lines: (0, 0) and (7, 0), both with direction
        // (1, 0), describe the same line, and so does direction (-1, 0).
        return as_int(are_parallel(g1.direction, g2.direction, angular) &&
                      distance_to_geometry(g1.position, g2) < linear);
    case ZEM_CIRCLE:
    case circle_variant_type:
        return as_int(positions_coincide(g1.position, g2.position, linear) && radii_equal(g1, g2, linear));
    case ZEM_ELLIPSE:
        return as_int(positions_coincide(g1.position, g2.position, linear) && radii_equal(g1, g2, linear) &&
                      are_parallel(g1.direction, g2.direction, angular));
    default:
        return 0;
    }
}

int same_rigid_placement(const transform2& t1, const transform2& t2)
{
    transform2 inverse;
    inverse.set_inverse(t1);
    // Equal placements cancel: if both move by (5, 0), undoing t1 after t2 leaves no motion.
    transform2 relative = t2;
    inverse.compose_onto(relative);
    return relative.is_rigid_identity();
}

int geometry_on_geometry(const plain_geometry& g1, const plain_geometry& g2, double* distance, double linear,
                         double angular)
{
    // On this path distance is left unwritten, so a caller must not read it after passing two
    // geometries of one type.
    if (g1.type == g2.type)
        return geometries_identical(g1, g2, linear, angular);
    // Sorting by type number lets the point come as either argument; this relies on ZEM_POINT
    // being the lowest number.
    const plain_geometry& lower = g1.type < g2.type ? g1 : g2;
    const plain_geometry& higher = g1.type < g2.type ? g2 : g1;
    if (lower.type != ZEM_POINT)
        return 0;
    const double d = distance_to_geometry(lower.position, higher);
    // Written before the tolerance test, so the distance is available even when the answer is 0.
    if (distance)
        *distance = d;
    return as_int(d < linear);
}

int geometries_touch(const plain_geometry& g1, const plain_geometry& g2, double tolerance)
{
    vector2 on1;
    vector2 on2;
    project_onto_geometry(on1, on2, g2, g1, nullptr);
    return as_int((on1 - on2).length() < tolerance);
}

int kinds_coincide(const plain_geometry& g1, const plain_geometry& g2)
{
    const int kind = type_kind(g1.type);
    if (kind != type_kind(g2.type))
        return 0;
    const engine_settings& s = active_settings();
    switch (kind) {
    case 0:
        // Radii are not compared, so a point coincides with a circle of any size centred on it.
        return positions_coincide(g1.position, g2.position, s.res_linear);
    case 1:
        // Direction alone decides: parallel lines coincide here however far apart they are.
        return are_parallel(g1.direction, g2.direction, s.res_angular);
    case 3:
        // An ellipse and a parametric curve share this kind, but the call answers 0 unless both
        // are ellipses.
        return geometries_identical(g1, g2, s.res_linear, s.res_angular);
    default:
        return 0;
    }
}

int is_midpoint_of(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& m, double tolerance)
{
    if (g1.type != g2.type)
        return 0;
    const vector2 pm = m.position;
    // Equal distance is enough; m need not lie between the points. For (-1, 0) and (1, 0), m at
    // (0, 5) also passes.
    if (g1.type == ZEM_POINT)
        return as_int(std::fabs((g1.position - pm).length() - (g2.position - pm).length()) < tolerance);
    if (g1.type == ZEM_LINE)
        return as_int(std::fabs(distance_to_geometry(pm, g1) - distance_to_geometry(pm, g2)) < tolerance);
    return 0;
}

int distances_equal(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& g3,
                    const plain_geometry& g4, double linear, double angular)
{
    const double first = pair_distance(g1, g2, angular);
    const double second = pair_distance(g3, g4, angular);
    // Without this check two pairs of non-parallel lines would both hold -1 and count as equally
    // distant.
    if (first < 0.0 || second < 0.0)
        return 0;
    return as_int(std::fabs(first - second) < linear);
}

vector2 mirror_point_in_line(const vector2& p, const vector2& a, const vector2& d)
{
    const vector2 n = d.perpendicular();
    // The dot product is the signed distance from p to the line, and p moves twice that far. With
    // a (0, 0) and d (1, 0), the point (2, 3) becomes (2, -3). The sign of n cancels because n
    // appears twice, but d must be unit.
    return p + 2.0 * (a - p).dot(n) * n;
}

vector2 mirror_direction_in_line(const vector2& v, const vector2& d)
{
    const vector2 n = d.perpendicular();
    // Keeps the part along the axis and flips the part across it: with d (1, 0), (0.6, 0.8)
    // becomes (0.6, -0.8).
    return v.dot(d) * d - v.dot(n) * n;
}

plain_geometry mirror_line_in_line(const plain_geometry& line, const plain_geometry& axis)
{
    return plain_geometry::line(mirror_point_in_line(line.position, axis.position, axis.direction),
                                mirror_direction_in_line(line.direction, axis.direction));
}

int are_symmetric(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& axis, double linear,
                  double angular)
{
    if (g1.type != g2.type && !both_circle_types(g1, g2))
        return 0;
    const vector2 a = axis.position;
    const vector2 d = axis.direction;
    switch (g1.type) {
    case ZEM_POINT:
        // Across the axis, this gap is twice the distance from the pair's midpoint to the axis.
        // With the x axis, (0, 1) and (0, -1.01) leave a gap of 0.01 while their midpoint is 0.005
        // off.
        return as_int((mirror_point_in_line(g1.position, a, d) - g2.position).length() < 2.0 * linear);
    case ZEM_LINE:
        // Mirroring g2 instead of g1 asks the same question, since a reflection undoes itself. The
        // two lines may run in opposite directions.
        return geometries_identical(g1, mirror_line_in_line(g2, axis), linear, angular);
    case ZEM_CIRCLE:
    case circle_variant_type:
        return as_int((mirror_point_in_line(g1.position, a, d) - g2.position).length() < 2.0 * linear &&
                      radii_equal(g1, g2, linear));
    case ZEM_ELLIPSE:
        return as_int(symmetric_offsets(g1, g2, axis, linear, angular) &&
                      symmetric_directions(g1, g2, axis, angular) && radii_equal(g1, g2, linear));
    default:
        return 0;
    }
}

int symmetric_offsets(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& axis, double linear,
                      double angular)
{
    const vector2 a = axis.position;
    const vector2 d = axis.direction;
    switch (g1.type) {
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case circle_variant_type:
        // Signed offsets from the axis cancel when the points lie equally far on opposite sides,
        // such as 3 and -3. A shift along the axis goes unnoticed here; symmetric_directions
        // catches it.
        return as_int(std::fabs((g1.position - a).cross(d) + (g2.position - a).cross(d)) < linear);
    case ZEM_LINE: {
        vector2 crossing;
        if (intersect_lines(g1.position, g1.direction, g2.position, g2.direction, crossing))
            return as_int(distance_to_geometry(crossing, axis) < 2.0 * linear);
        if (are_parallel(g1.direction, d, active_settings().res_angular))
            return as_int(std::fabs((g1.position - a).cross(d) + (g2.position - a).cross(d)) < 2.0 * linear);
        // Lines parallel to each other but not to the axis can be mirror images only when
        // perpendicular to it, and such a line is its own image, so the two must be the same line.
        return geometries_identical(g1, g2, linear, angular);
    }
    case ZEM_ELLIPSE:
        return as_int((mirror_point_in_line(g1.position, a, d) - g2.position).length() < 2.0 * linear);
    default:
        return 0;
    }
}

int symmetric_directions(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& axis,
                         double tolerance)
{
    const vector2 d = axis.direction;
    switch (g1.type) {
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case circle_variant_type:
        // The join of two mirrored points is perpendicular to the axis: (2, 3) and (2, -3) give
        // (0, 1), whose dot product with (1, 0) is 0.
        return as_int(std::fabs(unit_vector(g1.position - g2.position).dot(d)) < tolerance);
    case ZEM_LINE:
    case ZEM_ELLIPSE:
        // The factor 0.5 halves the sine, so the directions may differ by about twice the
        // tolerance: with 0.01, an angle of 0.015 gives 0.0075 and passes.
        return as_int(std::fabs((0.5 * mirror_direction_in_line(g1.direction, d)).cross(g2.direction)) < tolerance);
    default:
        // Nothing is compared for the remaining types, so this 1 is no proof of symmetry;
        // symmetric_offsets answers 0 for the same types.
        return 1;
    }
}

int compare_geometries(const plain_geometry& g1, std::uintptr_t application1, const plain_geometry& g2,
                       std::uintptr_t application2)
{
    // The lower address gives 1; equal keys give -1 whichever way round the arguments are.
    const int pointer_order = application1 < application2 ? 1 : -1;
    if (g1.type != g2.type) {
        const int k1 = type_kind(g1.type);
        const int k2 = type_kind(g2.type);
        if (k1 != k2)
            return k1 < k2 ? 1 : -1;
        return g1.type == ZEM_POINT ? 1 : -1;
    }
    // No coordinates are compared for these types; the application pointer alone orders them.
    if (g1.type >= ZEM_PARAMETRIC || g1.type < 0)
        return pointer_order;
    const engine_settings& s = active_settings();
    // The first value that differs by more than the slack decides, so x outranks y, and both
    // outrank radii and direction. Here the larger value gives 1, whereas among kinds the lower
    // one does.
    int order = compare_with_slack(g1.position.x, g2.position.x, s.res_linear);
    if (!order)
        order = compare_with_slack(g1.position.y, g2.position.y, s.res_linear);
    if (!order && (g1.type == ZEM_CIRCLE || g1.type == ZEM_ELLIPSE))
        order = compare_with_slack(g1.radius, g2.radius, s.res_linear);
    if (!order && g1.type == ZEM_ELLIPSE)
        order = compare_with_slack(g1.minor_radius, g2.minor_radius, s.res_linear);
    if (!order && (g1.type == ZEM_LINE || g1.type == ZEM_ELLIPSE))
        order = compare_with_slack(std::fabs(g1.direction.x), std::fabs(g2.direction.x), s.res_angular);
    return order ? order : pointer_order;
}

void add_geometry_extent(const plain_geometry& g, bounding_box& box)
{
    switch (g.type) {
    case ZEM_POINT:
    case ZEM_LINE:
    case variable_type:
        box.add_point(g.position);
        return;
    case ZEM_CIRCLE:
    case circle_variant_type:
    case ZEM_ELLIPSE: {
        // The larger ellipse radius is used on both axes, so the box holds the ellipse at any
        // rotation without reading its direction. Centre (1, 2) with radii 5 and 3 adds (6, 7) and
        // (-4, -3).
        const double r = g.type == ZEM_ELLIPSE ? std::fmax(g.radius, g.minor_radius) : g.radius;
        box.add_point(g.position + vector2(r, r));
        box.add_point(g.position - vector2(r, r));
        return;
    }
    default:
        return;
    }
}

int curve_sample_parameters(double start, double end, double* out)
{
    if (!std::isfinite(start) || !std::isfinite(end) || start > end)
        return 0;
    const double step = (end - start) * 0.25;
    // Catches an empty range, where adding the step would not advance t.
    if (!(step > 0.0)) {
        out[0] = start;
        return 1;
    }
    // Repeated addition, as the extent was always sampled; the cap keeps a
    // step below the rounding of t from sampling forever.
    int n = 0;
    // The range 0 to 1 gives 0, 0.25, 0.5, 0.75 and 1, so out needs room for five values. If
    // rounding carries the last sum past end, that sample is dropped.
    for (double t = start; t <= end && n < 5; t += step)
        out[n++] = t;
    return n;
}

int geometry_result_reports(int type, const transform2& placement)
{
    int reports = 0;
    if (!placement.has_no_motion())
        reports |= REPORT_TRANSFORM;
    // The bits are independent: an ellipse that has not moved, with scale1 1 and scale2 2, reports
    // only its minor radius. For a circle scale2 plays no part.
    if (!placement.is_scale1_identity() && (is_circle_type(type) || type == ZEM_ELLIPSE))
        reports |= REPORT_RADIUS;
    if (type == ZEM_ELLIPSE && !placement.is_scale2_identity())
        reports |= REPORT_MINOR_RADIUS;
    return reports;
}

int help_points_possible(int d_type, int type1, int type2)
{
    const int a = has_curve_shape(type1);
    const int b = has_curve_shape(type2);
    if (!a && !b)
        return 0;
    if (d_type == ZEM_DISTANCE || d_type == ZEM_TANGENT)
        return 1;
    // Coincidence needs exactly one curved end: circle and line answer 1, two circles answer 0.
    // For distance and tangency above, one curved end is enough and two are allowed.
    return as_int(d_type == ZEM_COINCIDENT && !(a && b));
}

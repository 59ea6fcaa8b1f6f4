/*
 * Classifies how two geometries of a distance dimension lie and converts between the dimension's
 * value, the centre distance and the radii under that class. configuration_code derives the code
 * from the geometry and the help points, and the other functions turn a code into three signs to
 * evaluate or rearrange one relation, v = s3 * distance + s1 * r1 - s2 * r2. A geometry that is
 * not a circle takes part with radius zero. The rearranged forms rely on the signs being 1 or -1.
 */
#include "geometry/configuration_codes.h"

#include "model/engine_settings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

double res_linear()
{
    return active_settings().res_linear;
}

int is_curve_kind(int type)
{
    return type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC ? 1 : 0;
}

double circle_radius_or_zero(const geometry_values& g)
{
    return is_circle_type(g.type()) ? g.plain.radius : 0.0;
}

}  // namespace

// Touching circles show why the centres are needed: radius 5 about (0, 0) and radius 3 about (8,
// 0) meet at (5, 0), so k1 - k2 vanishes and x1 - x2 gives (-1, 0).
vector2 configuration_direction(const vector2& k1, const vector2& k2, const vector2& x1, const vector2& x2)
{
    const double size = active_settings().size_tolerance;
    if ((k1 - k2).length() >= size)
        return unit_vector(k1 - k2);
    if ((x1 - x2).length() >= size)
        return unit_vector(x1 - x2);
    return unit_vector(k1 - x1);
}

int configuration_code(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end)
{
    const int c1 = is_circle_type(g1.type());
    const int c2 = is_circle_type(g2.type());
    if (!c1 && !c2) {
        if (!is_curve_kind(g1.type()) && !is_curve_kind(g2.type()))
            return 0;
        return end.on[0].has_location || end.on[1].has_location ? 14 : 0;
    }
    vector2 x1 = g1.plain.position;
    vector2 x2 = g2.plain.position;
    closest_end h1 = fresh_help_location(g1);
    closest_end h2 = fresh_help_location(g2);
    int has1 = dimension_help_location(g1, end.on[0], h1);
    int has2 = dimension_help_location(g2, end.on[1], h2);
    if (has1)
        x1 = help_location_point(g1, h1);
    if (has2)
        x2 = help_location_point(g2, h2);
    const double r1 = c1 ? g1.plain.radius : 0.0;
    const double r2 = c2 ? g2.plain.radius : 0.0;
    // Must follow the help point assignments above: a circle is measured from its centre even when
    // it has a help point.
    if (c1)
        x1 = g1.plain.position;
    if (c2)
        x2 = g2.plain.position;

    // An end without a help point is seeded from the other end, so the refinement below starts
    // with both ends on related places.
    if (has1 && !has2) {
        set_help_location_point(g2, h2, nearest_point_on_geometry(x1, g2.plain, nullptr));
    } else if (has2 && !has1) {
        set_help_location_point(g1, h1, nearest_point_on_geometry(x2, g1.plain, nullptr));
    } else if (!has1 && !has2) {
        vector2 p1, p2;
        project_onto_geometry(p1, p2, g2.plain, g1.plain, nullptr);
        set_help_location_point(g1, h1, p1);
        set_help_location_point(g2, h2, p2);
    }
    closest_points_of(g1, h1, g2, h2, h1, h2);
    const vector2 k1 = help_location_point(g1, h1);
    const vector2 k2 = help_location_point(g2, h2);
    // Away from circles the attachment point is the reference, so d runs from it to the other
    // circle's centre.
    if (!c1)
        x1 = k1;
    if (!c2)
        x2 = k2;

    const double d = (x1 - x2).length();
    const double lin = res_linear();
    // For a tangency only a help point on a circle selects the coded form; one on another geometry
    // is ignored.
    if (end.d_type == ZEM_TANGENT) {
        has1 = has1 && c1;
        has2 = has2 && c2;
    }
    if (!has1 && !has2) {
        // For radii 5 and 3, d 8 gives 1, d 6 gives 2, d 4 gives 3 and d 1 gives 5. Subtracting
        // the tolerance puts circles that just touch with the crossing side of each limit or
        // beyond it, and equal radii take the even codes.
        if (d > r1 + r2 - lin)
            return 1;
        if (d > r1 && d > r2)
            return 2;
        if (d > std::fabs(r1 - r2) - lin)
            return r1 > r2 ? 3 : 4;
        return r1 > r2 ? 5 : 6;
    }
    const vector2 u = configuration_direction(k1, k2, x1, x2);
    // The tolerances differ on purpose of ties: a non-circle has k equal to x and so sets its bit,
    // while coinciding centres leave b3 clear. Radius 5 about (0, 0) and radius 3 about (10, 0),
    // attached at (5, 0) and (7, 0), give u (-1, 0), bits 0, 1, 1 and code 16.
    const int b1 = (k1 - x1).dot(u) > -lin ? 1 : 0;
    const int b2 = (k2 - x2).dot(u) > -lin ? 1 : 0;
    const int b3 = (x1 - x2).dot(u) > lin ? 1 : 0;
    return 10 + b1 + 2 * b2 + 4 * b3;
}

int dimension_target_value(int& d_type, double& value, int code, const geometry_values& g1,
                           const geometry_values& g2, const dimension_end_data& end)
{
    value = 0.0;
    d_type = end.d_type;
    switch (d_type) {
    case ZEM_CONCENTRIC:
    case ZEM_EQUAL_RADIUS:
    case ZEM_INTERNAL_OFFSET_POINTS:
        return 1;
    case ZEM_PARALLEL:
        // Code 1 gives 0 and code 2 gives pi.
        value = ((code - 1) & 1) ? pi : 0.0;
        return 1;
    case ZEM_PERPENDICULAR:
        // Codes 1 and 2 give a positive right angle, 3 and 4 a negative one.
        value = (code - 1) / 2 != 0 ? -pi / 2.0 : pi / 2.0;
        return 1;
    default:
        break;
    }
    const double v = (end.sign_flags & 1) ? -end.value : end.value;
    value = v;
    if (code == 0 || d_type == ZEM_ANGLE || (g1.type() < 2 && g2.type() < 2))
        return 1;
    const double r1 = circle_radius_or_zero(g1);
    const double r2 = circle_radius_or_zero(g2);
    int s1, s2, s3;
    configuration_signs(code, s1, s2, s3);
    // The relation solved for the centre distance: v 2, radii 5 and 3 and signs -1, 1, 1 give 10.
    value = s3 * (v - s1 * r1 + s2 * r2);
    if (!is_plain_configuration(code))
        return 1;
    // The value must be the smallest gap possible at this distance. For x 10 and radii 5 and 3 the
    // candidates are 12, 18, 8 and 2, so v 2 passes and v 8 does not. The value stays written
    // either way.
    const double x = std::fabs(value);
    const double m = std::min(std::min(std::fabs(x + r1 - r2), std::fabs(x + r1 + r2)),
                              std::min(std::fabs(x - r1 + r2), std::fabs(x - r1 - r2)));
    return std::fabs(m - v) > res_linear() ? 0 : 1;
}

// Depends on the measured distance and this circle's own radius; first tells which side of the
// dimension the circle is on.
double configured_circle_distance(const geometry_values& circle, const geometry_values& g, int code, int first)
{
    const vector2 c = circle.plain.position;
    const vector2 to = is_circle_type(g.type()) ? g.plain.position : nearest_point_on_geometry(c, g.plain, nullptr);
    const double d = (to - c).length();
    const double r = circle.plain.radius;
    int s1, s2, s3;
    configuration_signs(code, s1, s2, s3);
    return first ? -s1 * (s3 * d + s1 * r) : -s2 * (s2 * r - s3 * d);
}

// Here g is the geometry opposite the one first refers to. When the dimension holds, the result
// equals configured_circle_distance for that other side: distance 10, v 2, radii 5 and 3 and signs
// -1, 1, 1 give 5 from both for first, and 7 for second.
double configured_radius_offset(const geometry_values& g, double value, int first, int code)
{
    const double r = circle_radius_or_zero(g);
    int s1, s2, s3;
    configuration_signs(code, s1, s2, s3);
    return first ? -s1 * (value + s2 * r) : -s2 * (s1 * r - value);
}

// Solves the relation for one radius, with a as the distance, b as the other radius and c as the
// value.
double configured_two_radius_offset(int code, int first, double a, double b, double c)
{
    int s1, s2, s3;
    configuration_signs(code, s1, s2, s3);
    return first ? -s1 * (s3 * a - c - s2 * b) : s2 * (s3 * a - c + s1 * b);
}

// The relation itself, with a as the distance and b as the radius on the side the circle is not
// on.
double configured_value_with_radius(const geometry_values& circle, int code, int first, double a, double b)
{
    const double r = circle.plain.radius;
    int s1, s2, s3;
    configuration_signs(code, s1, s2, s3);
    return first ? s3 * a + s1 * r - s2 * b : s3 * a + s1 * b - s2 * r;
}

int coded_configuration_consistent(const geometry_values& g1, const geometry_values& g2, int code,
                                   const dimension_end_data& end)
{
    if (is_plain_configuration(code))
        return 1;
    // These compare type numbers, not sizes, so that each pair is tested in one order.
    const int larger = std::max(g1.type(), g2.type());
    const int smaller = std::min(g1.type(), g2.type());
    if (larger == ZEM_CIRCLE && (smaller == ZEM_POINT || smaller == ZEM_LINE)) {
        int s1, s2, s3;
        configuration_signs(code, s1, s2, s3);
        // Decided by the signs alone: both conditions reduce the relation to s3 * (distance - r),
        // the gap to the circle's near side.
        return g1.type() != ZEM_CIRCLE ? (s2 == s3 ? 1 : 0) : (s1 == -s3 ? 1 : 0);
    }
    if (larger == ZEM_CIRCLE || larger == ZEM_ELLIPSE) {
        closest_end h1 = fresh_help_location(g1);
        closest_end h2 = fresh_help_location(g2);
        dimension_help_location(g1, end.on[0], h1);
        dimension_help_location(g2, end.on[1], h2);
        vector2 p1, p2;
        int failed = 0;
        // The pair found without help points is compared with the one the help points lead to; the
        // code fits only if both ends agree within tolerance.
        project_onto_geometry(p1, p2, g2.plain, g1.plain, &failed);
        if (failed || !closest_points_of(g1, h1, g2, h2, h1, h2))
            return 0;
        const double lin = res_linear();
        return (p1 - help_location_point(g1, h1)).length() < lin && (p2 - help_location_point(g2, h2)).length() < lin
                   ? 1
                   : 0;
    }
    return 0;
}

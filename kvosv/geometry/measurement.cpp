/*
 * Tells which dimension types fit which geometry types and reads the current value of a dimension
 * from plain geometry values. Two of the applicability tests share one table and settle for
 * themselves the rows it leaves open. Values come by two routes: closed formulas on positions and
 * directions, or attachment points placed by the help-point solve, whose separation is then taken.
 * Directed distances compare the extremes of both geometries along a direction instead. The
 * point-to-line and parallel tests rely on unit directions, and nothing is kept between calls.
 */
#include "geometry/measurement.h"

#include "constructive/placement/pair_values.h"

#include "geometry/ellipse.h"
#include "geometry/geometry_predicates.h"
#include "model/engine_settings.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double pi = 3.141592653589793;

// Type codes start at 0, so a negative code such as no_geometry marks a missing geometry.
bool given(int type)
{
    return type >= 0;
}

bool both_circles(int t1, int t2)
{
    return is_circle_type(t1) && is_circle_type(t2);
}

bool concentric_type(int t)
{
    return t == ZEM_POINT || is_circle_type(t) || t == ZEM_ELLIPSE;
}

// a is the smaller type code and b the larger. Two lines fail because neither is a curve, and a
// pair with a point fails whatever the other geometry is.
bool tangent_pair(int a, int b)
{
    return (is_circle_type(b) || b == ZEM_ELLIPSE || b == ZEM_PARAMETRIC) && a != ZEM_POINT;
}

// The rows both tables share (and the types beyond the tables); -1 where
// they differ. Both geometries are given and neither is a set.
int shared_row(int d_type, int t1, int t2)
{
    if (d_type < 0)
        return 0;
    if (d_type > ZEM_INTERNAL_EQUAL_MINOR_RADIUS)
        return 1;
    // Sorting the codes lets a row test an unordered pair once; rows that treat t1 and t2 alike
    // need no sorting.
    const int a = std::min(t1, t2);
    const int b = std::max(t1, t2);
    switch (d_type) {
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        return is_direction_type(t1) && is_direction_type(t2) ? 1 : 0;
    case ZEM_TANGENT:
        return tangent_pair(a, b) ? 1 : 0;
    case ZEM_EQUAL_RADIUS:
        return both_circles(t1, t2) ? 1 : 0;
    case ZEM_DEPENDENCE:
        // Two parametric curves fail here, because the smaller code has to lie below
        // ZEM_PARAMETRIC.
        return b == ZEM_PARAMETRIC && a < ZEM_PARAMETRIC ? 1 : 0;
    case ZEM_INTERNAL_EQUAL_MAJOR_RADIUS:
    case ZEM_INTERNAL_EQUAL_MINOR_RADIUS:
        return t1 == ZEM_ELLIPSE && t2 == ZEM_ELLIPSE ? 1 : 0;
    case ZEM_SYMMETRIC:
    case ZEM_EQUAL_DISTANCE:
    case ZEM_MIDPOINT:
    case ZEM_INTERNAL_SYMMETRY_MEMBER:
    case ZEM_INTERNAL_SYMMETRY_AXIS:
    case ZEM_INTERNAL_OFFSET_POINTS:
        return 0;
    default:
        // Neither yes nor no: the callers return a shared answer only when it is 0 or more and
        // otherwise go on to their own rows.
        return -1;
    }
}

double res_angular()
{
    return active_settings().res_angular;
}

int kind_of(const geometry_values& g)
{
    return type_kind(g.type());
}

// The vector from the attachment on g1 to the one on g2. project_onto_geometry writes first the
// point on its second geometry, so g2 is passed ahead of g1 to get p1 on g1.
vector2 project_gap(const geometry_values& g1, const geometry_values& g2, int* failed)
{
    vector2 p1, p2;
    project_onto_geometry(p1, p2, g2.plain, g1.plain, failed);
    return p2 - p1;
}

// The extremes of g along u (one or two), with the end's help data on g.
int extents_along(const geometry_values& g, const help_end_data& end, const vector2& u, vector2 out[2])
{
    switch (g.type()) {
    case ZEM_POINT:
        out[0] = g.plain.position;
        return 1;
    case ZEM_CIRCLE:
    case circle_variant_type: {
        const vector2 c = g.plain.position;
        // u has to be a unit vector, or these points leave the circle. Centre (0, 0), radius 2 and
        // u = (1, 0) give (2, 0) and (-2, 0).
        const vector2 plus = c + g.plain.radius * u;
        const vector2 minus = c - g.plain.radius * u;
        closest_end h = fresh_help_location(g);
        if (dimension_help_location(g, end, h)) {
            // A help location settles the side, so one extreme is reported instead of two; at
            // equal distances minus is taken.
            out[0] = (plus - h.point).length() < (minus - h.point).length() ? plus : minus;
            return 1;
        }
        out[0] = plus;
        out[1] = minus;
        return 2;
    }
    case ZEM_ELLIPSE: {
        const ellipse_values e = g.plain.as_ellipse();
        closest_end h = fresh_help_location(g);
        if (dimension_help_location(g, end, h)) {
            // The distance from this line through the origin is the size of the projection on u,
            // so refining from the help location h looks for the extreme near it.
            const plain_geometry across = plain_geometry::line({0.0, 0.0}, u.perpendicular());
            closest_end on_e = h;
            closest_end on_line;
            if (!ellipse_refine_closest(e, h, across, on_line, on_e, on_line))
                return 0;
            out[0] = ellipse_point_at(e, on_e.parameter);
            return 1;
        }
        // A point at angle t projects on u as (major.u) cos t + (minor.u) sin t, which peaks at
        // this atan2; half a turn away lies the opposite extreme.
        const double theta = std::atan2(ellipse_minor_axis(e).dot(u), ellipse_major_axis(e).dot(u));
        out[0] = ellipse_point_at(e, theta);
        out[1] = ellipse_point_at(e, theta - pi);
        return 2;
    }
    case ZEM_PARAMETRIC: {
        if (!g.curve)
            return 0;
        closest_end h = fresh_help_location(g);
        // The answer is not needed: without a help location h is still filled and serves as the
        // start. Only the one extreme reached from that start is reported.
        dimension_help_location(g, end, h);
        const geometry_values across = plain_geometry::line({0.0, 0.0}, u.perpendicular());
        closest_end on_c = h;
        closest_end on_line;
        if (!curve_refine_closest(*g.curve, h, across, on_line, on_c, on_line))
            return 0;
        out[0] = on_c.point;
        return 1;
    }
    default:
        return 0;
    }
}

// The pair of extremes whose projections on u differ least; the earlier pair
// on ties. Answers 0 when an extent cannot be formed.
int nearest_extremes(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                     const vector2& u, vector2& on_g1, vector2& on_g2, double& gap)
{
    vector2 e1[2], e2[2];
    const int n1 = extents_along(g1, end.on[0], u, e1);
    if (n1 == 0)
        return 0;
    const int n2 = extents_along(g2, end.on[1], u, e2);
    if (n2 == 0)
        return 0;
    // gap holds nothing usable before the first pair, so first guards the comparison. Unit circles
    // at (0, 0) and (5, 0) with u = (1, 0) project to 1, -1 and 6, 4; the gaps 5, 3, 7, 5 select
    // (1, 0) and (4, 0).
    bool first = true;
    for (int i = 0; i < n1; ++i) {
        for (int j = 0; j < n2; ++j) {
            const double d = std::fabs(e1[i].dot(u) - e2[j].dot(u));
            if (first || d < gap) {
                first = false;
                gap = d;
                on_g1 = e1[i];
                on_g2 = e2[j];
            }
        }
    }
    return 1;
}

}  // namespace

int d_type_applies(int d_type, int t1, int t2)
{
    if (t1 == ZEM_SET || t2 == ZEM_SET || !given(t1))
        return 0;
    switch (d_type) {
    // Radius types measure a single geometry, so a second one rules them out. They are settled
    // before the test for a missing t2, which would refuse them.
    case ZEM_RADIUS:
        return !given(t2) && t1 == ZEM_CIRCLE ? 1 : 0;
    case ZEM_MAJOR_RADIUS:
    case ZEM_MINOR_RADIUS:
        return !given(t2) && t1 == ZEM_ELLIPSE ? 1 : 0;
    default:
        break;
    }
    if (!given(t2))
        return 0;
    const int shared = shared_row(d_type, t1, t2);
    if (shared >= 0)
        return shared;
    switch (d_type) {
    case ZEM_DISTANCE:
        return 1;
    case ZEM_ANGLE:
        return is_direction_type(t1) && is_direction_type(t2) ? 1 : 0;
    case ZEM_CONCENTRIC:
        return concentric_type(t1) && concentric_type(t2) ? 1 : 0;
    case ZEM_COINCIDENT:
        // Unequal types can coincide when one is a point or when both are circles by either code;
        // a line and a circle cannot.
        return t1 == t2 || std::min(t1, t2) == ZEM_POINT || both_circles(t1, t2) ? 1 : 0;
    default:
        return 0;
    }
}

// Narrower than d_type_applies: both geometries must be given, and there are no rows for radii,
// distances or angles.
int autoconstrain_type_applies(int d_type, int t1, int t2)
{
    if (t1 == ZEM_SET || t2 == ZEM_SET || !given(t1) || !given(t2))
        return 0;
    const int shared = shared_row(d_type, t1, t2);
    if (shared >= 0)
        return shared;
    switch (d_type) {
    case ZEM_CONCENTRIC:
        return concentric_type(t1) && concentric_type(t2) && !(t1 == ZEM_POINT && t2 == ZEM_POINT) ? 1 : 0;
    case ZEM_COINCIDENT:
        // Exactly one of the two must be a point; pairs of equal type are matched by ZEM_IDENTICAL
        // below instead.
        return std::min(t1, t2) == ZEM_POINT && std::max(t1, t2) != ZEM_POINT ? 1 : 0;
    case ZEM_IDENTICAL:
        return (t1 == t2 && t1 != ZEM_PARAMETRIC) || both_circles(t1, t2) ? 1 : 0;
    default:
        return 0;
    }
}

// The third geometry has its own role, a line for ZEM_SYMMETRIC and a point for ZEM_MIDPOINT,
// while the first two must be alike. Swapping t3 with another therefore changes the answer.
int d3_type_applies(int d_type, int t1, int t2, int t3)
{
    if (d_type == ZEM_SYMMETRIC) {
        if (t3 != ZEM_LINE)
            return 0;
        if (both_circles(t1, t2))
            return 1;
        return t1 == t2 && (t1 == ZEM_POINT || t1 == ZEM_LINE || t1 == ZEM_ELLIPSE) ? 1 : 0;
    }
    if (d_type == ZEM_MIDPOINT)
        return t3 == ZEM_POINT && t1 == t2 && (t1 == ZEM_POINT || t1 == ZEM_LINE) ? 1 : 0;
    return 0;
}

int d4_type_applies(int d_type, const identified_type& g1, const identified_type& g2, const identified_type& g3,
                    const identified_type& g4)
{
    if (d_type != ZEM_EQUAL_DISTANCE)
        return 0;
    // The same pair on both sides, in either order, would compare a distance with itself. Sharing
    // one geometry is allowed. Two null identities compare equal, so identities must be filled in
    // for distinct pairs to pass.
    if ((g3.identity == g1.identity && g4.identity == g2.identity) ||
        (g3.identity == g2.identity && g4.identity == g1.identity))
        return 0;
    for (const identified_type* g : {&g1, &g2, &g3, &g4})
        if (g->type != ZEM_POINT && g->type != ZEM_LINE)
            return 0;
    return 1;
}

int d_type_equation_count(int d_type, int type1, int type2)
{
    switch (d_type) {
    case ZEM_CONCENTRIC:
    case ZEM_INTERNAL_OFFSET_POINTS:
        return 2;
    case ZEM_INTERNAL_SYMMETRY_MEMBER:
    case ZEM_INTERNAL_SYMMETRY_AXIS:
        return type1 == ZEM_ELLIPSE ? 3 : 2;
    default:
        break;
    }
    // Two geometries of one type other than lines must agree in all their freedoms, so the count
    // comes from type_freedoms. A point on a line counts 1.
    if (d_type == ZEM_COINCIDENT || d_type > ZEM_INTERNAL_EQUAL_MINOR_RADIUS)
        return type1 == type2 && type1 != ZEM_LINE ? type_freedoms(type1) : 1;
    return 1;
}

// An ellipse keeps its major radius in the field a circle uses for its radius, hence the shared
// row. value is left untouched when the answer is 0.
int radius_value_by_d_type(int d_type, double& value, const geometry_values& g)
{
    switch (d_type) {
    case ZEM_RADIUS:
    case ZEM_MAJOR_RADIUS:
        value = g.plain.radius;
        return 1;
    case ZEM_MINOR_RADIUS:
        value = g.plain.minor_radius;
        return 1;
    default:
        return 0;
    }
}

int position_difference(vector2& v, const geometry_values& g1, const geometry_values& g2)
{
    // For other kinds v keeps what the caller put there although the answer is still 1, so a
    // caller has to preset v or check the kinds.
    if (kind_of(g1) == 0 && kind_of(g2) == 0)
        v = g2.plain.position - g1.plain.position;
    return 1;
}

// Parallel and perpendicular are angles with fixed targets, and coincident and tangent are
// distances, so each pair is measured as its general type.
int measured_d_type(int d_type)
{
    switch (d_type) {
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        return ZEM_ANGLE;
    case ZEM_COINCIDENT:
    case ZEM_TANGENT:
        return ZEM_DISTANCE;
    default:
        return d_type;
    }
}

double angle_0_2pi(double y, double x)
{
    // atan2 answers in [-pi, pi], so negative angles are moved up by a full turn: y = -1, x = 0
    // gives -pi/2 and becomes 3 pi/2.
    const double a = std::atan2(y, x);
    return a < 0.0 ? a + two_pi : a;
}

// The order of the arguments matters: from (1, 0) to (0, -1) the angle is 3 pi/2, and the other
// way round it is pi/2.
double measure_angle(const geometry_values& g1, const geometry_values& g2)
{
    const vector2 d1 = g1.plain.direction;
    const vector2 d2 = g2.plain.direction;
    return angle_0_2pi(d1.cross(d2), d1.dot(d2));
}

int direction_quadrant(const geometry_values& g1, const geometry_values& g2)
{
    const vector2 d1 = g1.plain.direction;
    const vector2 d2 = g2.plain.direction;
    // The numbers do not run in turning order: as the angle from d1 to d2 grows from 0 to a full
    // turn, the answers are 1, 2, 4, 3.
    return 1 + (d1.dot(d2) < 0.0 ? 1 : 0) + (d1.cross(d2) < 0.0 ? 2 : 0);
}

int direction_relation(const geometry_values& g1, const geometry_values& g2)
{
    const vector2 d1 = g1.plain.direction;
    const vector2 d2 = g2.plain.direction;
    const double c = d1.cross(d2);
    const double d = d1.dot(d2);
    // For unit directions the cross product is the sine of the angle between them and the dot
    // product its cosine, so each lies near 0 exactly when the other decides the sense.
    if (std::fabs(c) < res_angular())
        return d >= 0.0 ? 1 : 2;
    if (std::fabs(d) < res_angular())
        return c >= 0.0 ? -1 : -2;
    return 0;
}

int measure_pair_value(int d_type, double& value, const geometry_values& g1, const geometry_values& g2)
{
    const int k1 = kind_of(g1);
    const int k2 = kind_of(g2);
    const plain_geometry& a = g1.plain;
    const plain_geometry& b = g2.plain;
    // The kinds are tested before d_type, so these pairs get a distance whatever d_type asks for.
    if (k1 == 0 && k2 == 0) {
        value = (a.position - b.position).length();
        return 1;
    }
    if (k1 == 0 && k2 == 1) {
        // Distance to the infinite line: (3, 4) against a line through (0, 0) along (1, 0) gives
        // |3 * 0 - 4 * 1| = 4.
        value = std::fabs((a.position - b.position).cross(b.direction));
        return 1;
    }
    if (k1 == 1 && k2 == 0) {
        value = std::fabs((b.position - a.position).cross(a.direction));
        return 1;
    }
    if (a.type == ZEM_SET || b.type == ZEM_SET)
        return 0;
    if (d_type == ZEM_ANGLE) {
        value = angle_0_2pi(a.direction.cross(b.direction), a.direction.dot(b.direction));
        return 1;
    }
    if (a.type == ZEM_PARAMETRIC || b.type == ZEM_PARAMETRIC) {
        value = (a.position - b.position).length();
        return 1;
    }
    if (k1 == 1 && k2 == 1) {
        // Lines that cross have no single distance. Below this limit they count as parallel, and
        // the offset of one position from the other line stands for the whole pair.
        if (std::fabs(a.direction.cross(b.direction)) > res_angular()) {
            value = 0.0;
            return 0;
        }
        value = std::fabs((a.position - b.position).cross(a.direction));
        return 1;
    }
    if (d_type != ZEM_DISTANCE)
        return 0;
    int failed = 0;
    const vector2 gap = project_gap(g1, g2, &failed);
    if (failed)
        return 0;
    value = gap.length();
    return 1;
}

double measure_value_by_d_type(const geometry_values& g1, const geometry_values& g2, int d_type,
                               const vector2* direction)
{
    const plain_geometry& a = g1.plain;
    const plain_geometry& b = g2.plain;
    switch (d_type) {
    case ZEM_ANGLE:
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        return angle_0_2pi(a.direction.cross(b.direction), a.direction.dot(b.direction));
    case ZEM_CONCENTRIC:
        return (a.position - b.position).length();
    case ZEM_COINCIDENT:
        // Signed: equal centres with radii 3 and 2 give 1, and with the radii exchanged -1. Other
        // coincident pairs fall through to the gap.
        if (a.type == b.type && is_circle_type(a.type))
            return (a.position - b.position).length() + a.radius - b.radius;
        [[fallthrough]];
    case ZEM_DISTANCE:
    case ZEM_TANGENT: {
        const vector2 gap = project_gap(g1, g2, nullptr);
        // With a direction only the part of the gap along it counts, which requires a unit vector.
        return direction ? std::fabs(gap.dot(*direction)) : gap.length();
    }
    case ZEM_EQUAL_RADIUS:
    case ZEM_INTERNAL_EQUAL_MAJOR_RADIUS:
        return a.radius - b.radius;
    case ZEM_INTERNAL_EQUAL_MINOR_RADIUS:
        return a.minor_radius - b.minor_radius;
    default:
        return 0.0;
    }
}

int measured_by_pair_value(int code, const dimension_end_data& end, const geometry_values& g1,
                           const geometry_values& g2)
{
    // Two lines take the per-pair value even when a code or help points are present.
    return (code == 0 && end.help_location_count == 0) || (g1.type() == ZEM_LINE && g2.type() == ZEM_LINE) ? 1 : 0;
}

int measure_dimension_value(double& value, const geometry_values& g1, const geometry_values& g2,
                            const dimension_end_data& end, int code, int has_target, double target)
{
    if (measured_by_pair_value(code, end, g1, g2))
        return pair_value_dispatch(value, g1, g2, end.side, 1);
    closest_end h1 = fresh_help_location(g1);
    closest_end h2 = fresh_help_location(g2);
    // When attachment points with the wanted distance exist, the target itself is returned, so no
    // rounding from measuring them again enters the value.
    if (has_target && match_dimension_value(g1, g2, end, code, target, h1, h2) != 0) {
        value = target;
        return 1;
    }
    int r = 0;
    if (end.d_type == ZEM_TANGENT || end.d_type == ZEM_COINCIDENT) {
        r = help_point_solve(g1, g2, end, code, h1, h2);
        if (r == HELP_POINTS_MISMATCH && g1.type() == ZEM_PARAMETRIC && g2.type() == ZEM_PARAMETRIC) {
            vector2 p1, p2;
            project_onto_geometry(p1, p2, g2.plain, g1.plain, nullptr);
            set_help_location_point(g1, h1, p1);
            set_help_location_point(g2, h2, p2);
            r = help_point_solve(g1, g2, end, code, h1, h2);
        }
    } else {
        r = solve_help_configuration(g1, g2, end, code, h1, h2);
    }
    if (r == HELP_POINTS_FAILED)
        return 0;
    // A mismatch still yields a distance; only a failed solve answers 0 and leaves value
    // unwritten. Points 3 apart give 3, or -3 when the code is realised in reverse.
    const double d = (help_location_point(g2, h2) - help_location_point(g1, h1)).length();
    value = r == HELP_POINTS_REVERSED ? -d : d;
    return 1;
}

int measure_directed_distance(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                              const vector2& direction, double& value)
{
    vector2 on1, on2;
    double gap = 0.0;
    // The direction is normalised here, so its length does not scale the gap; value is written
    // only on success.
    if (!nearest_extremes(g1, g2, end, unit_vector(direction), on1, on2, gap))
        return 0;
    value = gap;
    return 1;
}

// Unlike measure_directed_distance this uses direction as it comes, so the caller has to pass a
// unit vector. The two points are written only when the answer is 1.
int directed_separation(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                        const vector2& direction, vector2& on_g1, vector2& on_g2)
{
    double gap = 0.0;
    return nearest_extremes(g1, g2, end, direction, on_g1, on_g2, gap);
}

/*
 * Composes the turn and shift that lay one geometry on another, and reports which freedoms of a
 * geometry differ between two of its placements. fit_transform reads the geometries into plain
 * values and picks a routine by the type of the first. The point-like and line routines turn
 * before they shift, about a centre chosen so that the shift can still be measured afterwards.
 * Tolerances for the answers come from the active settings.
 */
#include "geometry/rigid_fit.h"

#include "geometry/closest_points.h"
#include "geometry/geometry_predicates.h"
#include "geometry/placement_moves.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// The rotation about p turning the direction x onto the direction y.
void turn_onto(transform2& t, const vector2& p, const vector2& x, const vector2& y)
{
    // Cross and dot are the sine and cosine times both lengths; fit_point_like passes plain
    // differences of points here, which are not unit vectors.
    t.rotate_about(p, y.cross(x), y.dot(x));
}

// b - a as a turn in (-pi, pi]: angles either side of the half turn differ
// by little, not by nearly a full turn.
double turn_between(double a, double b)
{
    constexpr double pi = 3.14159265358979323846;
    // From 3 to -3 the raw difference is -6, and adding 2 pi leaves a turn of about 0.283. One
    // correction is enough while the angles are less than a turn and a half apart.
    double d = b - a;
    if (d > pi)
        d -= 2.0 * pi;
    else if (d <= -pi)
        d += 2.0 * pi;
    return d;
}

vector2 mapped_point(const transform2& t, vector2 p)
{
    return t.apply_to_point(p);
}

vector2 mapped_direction(const transform2& t, vector2 d)
{
    return t.apply_to_direction(d);
}

// g1 and g3 meet where the line through l1 along d1 crosses the one through
// l3 along d3 (c13 = cross(d1, d3), not near 0).
vector2 crossing(const vector2& l1, const vector2& d1, const vector2& l3, const vector2& d3, double c13)
{
    // The factor of d1 is the t that solves (l1 + d1 t - l3) x d3 = 0. With l1 = (0, 0), d1 = (1,
    // 0), l3 = (3, -2) and d3 = (0, 1) it is 3, so the lines meet at (3, 0).
    return l1 + d1 * ((l3 - l1).cross(d3) / c13);
}

int fit_point_like(transform2& t, const plain_geometry& a1, const plain_geometry& a2, const plain_geometry* a3,
                   const plain_geometry* a4, int rotate)
{
    const engine_settings& s = active_settings();
    const vector2 p1 = a1.position;
    const vector2 p2 = a2.position;
    if (!a3) {
        t.translate(p2 - p1);
        return 1;
    }
    if (type_kind(a3->type) == 0) {
        // Turning about p1 leaves p1 where it is, so the shift p2 - p1 below holds with or without
        // the turn.
        if (rotate)
            turn_onto(t, p1, p1 - a3->position, p2 - a4->position);
        t.translate(p2 - p1);
        return (mapped_point(t, a3->position) - a4->position).length() < s.res_linear ? 1 : 0;
    }
    if (rotate)
        turn_onto(t, p1, a3->direction, a4->direction);
    t.translate(p2 - p1);
    return distance_to_geometry(mapped_point(t, a3->position), *a4) < s.res_linear ? 1 : 0;
}

int fit_line(transform2& t, const plain_geometry& a1, const plain_geometry& a2, const plain_geometry* a3,
             const plain_geometry* a4, int rotate)
{
    const engine_settings& s = active_settings();
    const vector2 d1 = a1.direction;
    const vector2 l1 = a1.position;
    const vector2 d2 = a2.direction;
    const vector2 l2 = a2.position;
    const vector2 m2 = d2.perpendicular();
    if (!a3) {
        if (rotate)
            turn_onto(t, l1, d1, d2);
        t.translate(m2 * (l2 - l1).dot(m2));
        return 1;
    }
    if (a3->type == ZEM_LINE) {
        const vector2 d3 = a3->direction;
        const vector2 l3 = a3->position;
        const vector2 d4 = a4->direction;
        const vector2 l4 = a4->position;
        const double c13 = d1.cross(d3);
        const double c24 = d2.cross(d4);
        if (std::fabs(c13) > s.small_tolerance && std::fabs(c24) > s.small_tolerance) {
            const vector2 x1 = crossing(l1, d1, l3, d3, c13);
            const vector2 x2 = crossing(l2, d2, l4, d4, c24);
            if (rotate)
                turn_onto(t, x1, d1, d2);
            t.translate(x2 - x1);
        } else {
            const double c12 = d1.cross(d2);
            if (rotate && std::fabs(c12) > s.small_tolerance)
                turn_onto(t, crossing(l1, d1, l2, d2, c12), d1, d2);
            else
                t.translate(m2 * (l2 - l1).cross(d2));
        }
        const vector2 td3 = mapped_direction(t, d3);
        // The cross product of the directions is near 0 for a reversed line too, so its sense does
        // not matter.
        return std::fabs(td3.cross(d4)) < s.res_angular &&
                       std::fabs((mapped_point(t, l3) - l4).cross(td3)) < s.res_linear
                   ? 1
                   : 0;
    }
    const vector2 p3 = a3->position;
    const vector2 p4 = a4->position;
    if (rotate)
        turn_onto(t, p3, d1, d2);
    const vector2 l1_moved = mapped_point(t, l1);
    t.translate(m2 * (l2 - l1_moved).cross(d2) + d2 * (p4 - p3).dot(d2));
    return (mapped_point(t, p3) - p4).length() < s.res_linear ? 1 : 0;
}

int fit_curve(transform2& t, const placed_geometry& g1, const placed_geometry& g2, int rotate)
{
    const engine_settings& s = active_settings();
    const plain_geometry a1 = g1.seen();
    const plain_geometry a2 = g2.seen();
    int result = 1;
    if (rotate)
        align_parallel_with_sense(g1, g2, 1, t);
    else
        result = are_parallel(a1.direction, a2.direction, s.res_angular);
    translate_onto(g1, g2, t);
    if (a1.type == ZEM_ELLIPSE && !radii_equal(a1, a2, s.res_linear))
        return 0;
    return result;
}

int fit_set(transform2& t, const placed_geometry& g1, const placed_geometry& g2, int rotate)
{
    const double diff = turn_between(g1.active.angle(), g2.active.angle());
    if (!rotate && std::fabs(diff) > active_settings().res_angular)
        return 0;
    t.rotate(diff);
    // The turn can move the translation of g1 as well, so the gap left to g2 is measured on a copy
    // that already carries t.
    placed_geometry proxy = g1;
    t.compose_onto(proxy.active);
    t.translate(g2.active.translation() - proxy.active.translation());
    return 1;
}

}  // namespace

int fit_transform(transform2& t, const placed_geometry& g1, const placed_geometry& g2, const placed_geometry* g3,
                  const placed_geometry* g4, int rotate)
{
    // A second pair needs both geometries; without the fourth it is not used.
    if (!g4)
        g3 = nullptr;
    const plain_geometry a1 = g1.seen();
    const plain_geometry a2 = g2.seen();
    plain_geometry a3;
    plain_geometry a4;
    if (g3) {
        a3 = g3->seen();
        a4 = g4->seen();
    }
    const plain_geometry* p3 = g3 ? &a3 : nullptr;
    const plain_geometry* p4 = g3 ? &a4 : nullptr;
    // Only the type of g1 is looked at, so g2 has to be of a matching type. Curves and sets are
    // fitted without the second pair.
    switch (a1.type) {
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case circle_variant_type:
        return fit_point_like(t, a1, a2, p3, p4, rotate);
    case ZEM_LINE:
        return fit_line(t, a1, a2, p3, p4, rotate);
    case ZEM_ELLIPSE:
    case ZEM_PARAMETRIC:
        return fit_curve(t, g1, g2, rotate);
    case ZEM_SET:
        return fit_set(t, g1, g2, rotate);
    default:
        return 1;
    }
}

int moved_freedom_mask(const placed_geometry& through_second, const placed_geometry& through_first)
{
    const engine_settings& s = active_settings();
    const double lin = s.res_linear;
    const double ang = s.res_angular;
    const plain_geometry g2 = through_second.seen();
    const plain_geometry g1 = through_first.seen();
    const auto moved = [](double a, double b, double tolerance) { return std::fabs(a - b) > tolerance; };
    switch (g1.type) {
    case ZEM_POINT:
        return (g2.position - g1.position).length() > lin ? MOVED_POSITION : 0;
    case ZEM_LINE:
        if (std::fabs(g2.direction.cross(g1.direction)) > ang)
            return MOVED_POSITION + MOVED_DIRECTION;
        // The signed offset of the line from the origin.
        return moved(g2.position.cross(g2.direction), g1.position.cross(g1.direction), lin) ? MOVED_POSITION : 0;
    case ZEM_CIRCLE:
    case circle_variant_type:
        return ((g2.position - g1.position).length() > lin ? MOVED_POSITION : 0) +
               (moved(g2.radius, g1.radius, lin) ? MOVED_RADIUS : 0);
    case ZEM_ELLIPSE:
        return ((g2.position - g1.position).length() > lin ? MOVED_POSITION : 0) +
               (std::fabs(g2.direction.cross(g1.direction)) > ang ? MOVED_DIRECTION : 0) +
               (moved(g2.radius, g1.radius, lin) ? MOVED_MAJOR_RADIUS : 0) +
               (moved(g2.minor_radius, g1.minor_radius, lin) ? MOVED_MINOR_RADIUS : 0);
    case ZEM_PARAMETRIC:
    case ZEM_SET: {
        const transform2& t2 = through_second.active;
        const transform2& t1 = through_first.active;
        // The plain values of these types do not show a turn, so the transforms themselves are
        // compared.
        if (std::fabs(turn_between(t1.angle(), t2.angle())) > ang)
            return MOVED_POSITION + MOVED_DIRECTION;
        return (t2.translation() - t1.translation()).length() > lin ? MOVED_POSITION : 0;
    }
    default:
        return 0;
    }
}

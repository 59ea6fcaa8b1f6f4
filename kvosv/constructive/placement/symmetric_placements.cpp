// The two-constraint placements with a symmetry edge.

#include "constructive/placement/symmetric_placements.h"

#include "constructive/constructions/two_constraints.h"
#include "constructive/placement/mirror_placements.h"
#include "constructive/placement/one_constraint.h"
#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/geometry_object_values.h"
#include "geometry/placement_moves.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

namespace {

// Both settings tolerances go in, so the callers here agree on when a line counts as parallel to
// the axis.
int parallel_lines(frustum_geometry& a, frustum_geometry& b)
{
    const engine_settings& s = active_settings();
    return are_parallel(a, b, s.res_linear, s.res_angular);
}

vector2 line_point_of(frustum_geometry& g)
{
    vector2 p;
    g.line_point(p, 1);
    return p;
}

// A proxy of g carrying the move r after its own transforms.
void carry(geometry_proxy& proxy, frustum_geometry& g, const transform2& r)
{
    // The move is applied to the proxy's transform, so g itself stays where it is while later
    // steps measure the moved shape.
    proxy.assign(g);
    if (transform2* held = proxy.active_transform())
        r.compose_onto(*held);
}

void translate_onto(transform2& t, const vector2& by)
{
    // Building the translation separately and composing it makes it act after all that t already
    // holds.
    transform2 move;
    move.translate(by);
    move.compose_onto(t);
}

// The axis point a member of s passes through: where its partner crosses
// the axis, or (parallel) the axis point at the mirrored offset.
vector2 member_axis_point(const placement_constraint& s)
{
    frustum_geometry& axis = *s.partner;
    const vector2 l = line_point_of(axis);
    const vector2 u = direction_of(axis);
    // Mirror images cross the axis at the same point, so the value is used as it stands in the
    // general case. A parallel partner at signed distance 2 has its image at -2, hence the minus
    // sign.
    if (s.moving->kind() == 1 && parallel_lines(*s.moving, axis))
        return l - u.perpendicular() * s.value;
    return l + u * s.value;
}

}  // namespace

int place_member_line_at_angle(const placement_constraint& s, const placement_constraint& a, transform2& t)
{
    if (!s.moving || !s.partner || !a.moving)
        return -1;
    frustum_geometry& axis = *s.partner;
    const vector2 m = line_point_of(*a.moving);
    transform2 r;
    // The turn goes into a fresh r about the line point m. m therefore stays on the turned line
    // and can still be used below to measure its offset from the axis.
    place_at_angle(a, r, &m);
    geometry_proxy turned;
    // The proxy is made before r reaches t. If t were the active transform of s.moving, the other
    // order would count the turn twice.
    carry(turned, *s.moving, r);
    r.compose_onto(t);
    const vector2 l = line_point_of(axis);
    const vector2 u = direction_of(axis);
    if (parallel_lines(turned, axis)) {
        // The shift is the wanted offset minus the present one: with value 2 and m at offset 3 it
        // is -2 - 3 = -5, which leaves the line at -2.
        translate_onto(t, u.perpendicular() * (-s.value - (m - l).cross(u)));
        return 2;
    }
    const vector2 x = l + u * s.value;
    // Moving the nearest point of the turned line onto x is the shortest translation that brings
    // the line through x.
    translate_onto(t, x - nearest_point_on_geometry(x, turned, nullptr));
    return 2;
}

int place_mirror_line_then_distance(const placement_constraint& s, const placement_constraint& c, transform2& t)
{
    if (!s.moving || !s.partner || !c.moving || !c.solved)
        return -1;
    transform2 r;
    place_mirror_line(s, *s.partner, r);
    geometry_proxy moved;
    carry(moved, *c.moving, r);
    r.compose_onto(t);
    // The copied record points at the mirrored proxy, so the remaining distance is measured from
    // the mirrored place and not from the original one.
    placement_constraint from_point = c;
    from_point.moving = &moved;
    place_line_from_point(from_point, t);
    return 2;
}

int place_member_at_distance(const placement_constraint& s, const placement_constraint& c, int configuration,
                             transform2& t)
{
    if (!s.moving || !s.partner || !c.moving || !c.solved)
        return -1;
    // The axis point becomes a temporary geometry on the stack, and the record through refers to
    // it for the length of the call.
    point_geometry at(member_axis_point(s));
    placement_constraint through;
    through.moving = c.moving;
    through.solved = &at;
    through.moving_at_first_end = 1;
    return construct_two_constraints(c, through, configuration, t, 0);
}

int record_member_distance(const placement_constraint& s, const placement_constraint& c)
{
    if (!s.moving || !s.partner || !c.moving || !c.solved)
        return -1;
    vector2 x;
    // Here the crossing is taken from the member as drawn, while the placement derives it from the
    // value. The records must go in the same order, c then through, for the configuration code to
    // mean the same solution.
    if (!intersect_lines(*s.moving, *s.partner, x))
        x = line_point_of(*s.partner);
    point_geometry at(x);
    placement_constraint through;
    through.moving = c.moving;
    through.solved = &at;
    through.moving_at_first_end = 1;
    return measure_configuration(c, through, 0);
}

int place_double_member(const placement_constraint& s1, const placement_constraint& s2, transform2& t)
{
    if (!s1.moving || !s2.moving || !s1.partner || !s2.partner || !s2.solved)
        return -1;
    const engine_settings& settings = active_settings();
    // The second mirror move is computed from s2.moving and then applied to what s1 moves, which
    // is valid only when the two coincide.
    if (!geometries_identical(*s1.moving, *s2.moving, settings.res_linear, settings.res_angular))
        return -1;
    transform2 r1;
    place_mirror_line(s1, *s1.partner, r1);
    geometry_proxy moved;
    carry(moved, *s2.moving, r1);
    transform2 r2;
    // r2 is measured on the geometry after r1, so r1 has to be composed first below.
    mirror_transform(placed_of(moved), placed_of(*s2.solved), seen_of(*s2.partner), s2.side(), r2);
    r1.compose_onto(t);
    r2.compose_onto(t);
    return 2;
}

int place_axis_at_angle(const placement_constraint& x, const placement_constraint& a, transform2& t)
{
    if (!x.moving || !x.solved || !x.partner || !a.moving)
        return -1;
    const vector2 pivot = line_point_of(*a.moving);
    transform2 r;
    place_at_angle(a, r, &pivot);
    geometry_proxy turned;
    carry(turned, *x.moving, r);
    frustum_geometry& p = *x.solved;
    frustum_geometry& q = *x.partner;
    vector2 y;
    // The empty branch has its work done by the condition: intersect_lines fills y with the
    // crossing of the two members.
    if (p.kind() != 1) {
        y = (position_of(p) + position_of(q)) * 0.5;
    } else if (!parallel_lines(p, q) && intersect_lines(p, q, y)) {
    } else {
        if (!parallel_lines(turned, p))
            return -1;
        y = (line_point_of(p) + line_point_of(q)) * 0.5;
    }
    // t is first touched after the parallel test, so a -1 leaves it unchanged.
    r.compose_onto(t);
    translate_onto(t, y - nearest_point_on_geometry(y, turned, nullptr));
    return 2;
}

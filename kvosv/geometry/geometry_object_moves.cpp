/*
 * Carries moves computed on plain values over to geometry objects. Most functions take one path:
 * the target or axis is read first, move_object copies the asked parts of g and its transform into
 * a placed_geometry, the value-level move of the same name changes that copy, and the transform
 * alone is stored back. Held values of an object are therefore not altered here. The two fits at
 * the end move no object; they only read their inputs.
 */
#include "geometry/geometry_object_moves.h"

#include "geometry/geometry_moves.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/rigid_fit.h"
#include "model/node_geometry.h"

namespace {

// A move on the held values of g, written back into g's active transform.
template <class move_function>
void move_object(frustum_geometry& g, int parts, move_function move)
{
    // Tested before any accessor runs: with no transform to write to, the move is not run at all,
    // so state it captures by reference also stays as it was.
    if (!g.active_transform())
        return;
    placed_geometry p = read_placed_geometry(g, parts);
    move(p);
    write_active_transform(g, p);
}

// The parts each type needs for a move that reads the whole geometry.
constexpr int whole = MOVE_READ_ALL;

}  // namespace

placed_geometry read_placed_geometry(frustum_geometry& g, int parts)
{
    placed_geometry p;
    p.held.type = g.type;
    p.active = active_placement(g);
    // The 0 asks for the held value without the transform, which travels separately in p.active;
    // reading the transformed value here would make the transform count twice.
    if (parts & MOVE_READ_POSITION)
        g.position(p.held.position, 0);
    if ((parts & MOVE_READ_DIRECTION) && is_direction_type(g.type))
        g.direction(p.held.direction, 0);
    if (is_circle_type(g.type)) {
        if (parts & MOVE_READ_RADIUS)
            p.held.radius = g.circle_radius(0);
    } else if (g.type == ZEM_ELLIPSE) {
        if (parts & MOVE_READ_RADIUS)
            p.held.radius = g.ellipse_major_radius(0);
        if (parts & MOVE_READ_MINOR)
            p.held.minor_radius = g.ellipse_minor_radius(0);
    }
    return p;
}

void write_active_transform(frustum_geometry& g, const placed_geometry& p)
{
    if (transform2* active = g.active_transform())
        *active = p.active;
}

void compose_into_node_transform(const transform2& t, frustum_geometry& g)
{
    // No held value enters a composition, so the transform is changed in place without reading g.
    if (transform2* active = g.active_transform())
        t.compose_onto(*active);
}

void scale_node_by(const uniform_scaling& s, frustum_geometry& g)
{
    const int type = g.type;
    if (type != ZEM_POINT && type != ZEM_LINE && type != ZEM_CIRCLE && type != ZEM_ELLIPSE)
        return;
    // The position is enough even for circles and ellipses, since their size changes through a
    // scale factor and not from the held radius.
    move_object(g, MOVE_READ_POSITION, [&](placed_geometry& p) { scale_node_by(s, p); });
}

void map_node_by(const skew_scaling& m, frustum_geometry& g)
{
    if (g.type != ZEM_POINT && g.type != ZEM_LINE)
        return;
    const int parts = g.type == ZEM_LINE ? MOVE_READ_POSITION | MOVE_READ_DIRECTION : MOVE_READ_POSITION;
    move_object(g, parts, [&](placed_geometry& p) { map_node_by(m, p); });
}

void apply_freedom_step(freedom_record& record, const double* v, int n)
{
    if (!record.geometry)
        return;
    frustum_geometry& g = *record.geometry;
    // Radii are read only when the step is long enough to change them: a circle with n = 3 reads
    // its radius, with n = 2 nothing; an ellipse with n = 4 reads the major radius, with n = 5
    // both. These limits must agree with the freedoms the value-level step uses, or it would work
    // on default radii.
    int parts = 0;
    switch (g.type) {
    case ZEM_LINE:
        parts = MOVE_READ_DIRECTION;
        break;
    case ZEM_CIRCLE:
        parts = n > 2 ? MOVE_READ_RADIUS : 0;
        break;
    case ZEM_ELLIPSE:
        parts = (n >= 4 ? MOVE_READ_RADIUS : 0) | (n >= 5 ? MOVE_READ_MINOR : 0);
        break;
    default:
        break;
    }
    // The centre goes in by reference, so the step updates the record itself; without an active
    // transform neither g nor the centre changes.
    move_object(g, parts,
                [&](placed_geometry& p) { apply_freedom_step(p, record.centre, record.angle_scale, v, n); });
}

void align_node_parallel(frustum_geometry& g, frustum_geometry& other)
{
    // The target is a snapshot taken before g moves, so the move works against fixed values. The
    // moves below that take a second geometry do the same.
    const placed_geometry target = read_placed_geometry(other, whole);
    move_object(g, whole, [&](placed_geometry& p) { align_node_parallel(p, target); });
}

void align_node_parallel_with_sense(frustum_geometry& g, frustum_geometry& other, int flags)
{
    const placed_geometry target = read_placed_geometry(other, whole);
    move_object(g, whole, [&](placed_geometry& p) { align_node_parallel_with_sense(p, target, flags); });
}

void align_node_perpendicular(frustum_geometry& g, frustum_geometry& other)
{
    const placed_geometry target = read_placed_geometry(other, whole);
    move_object(g, whole, [&](placed_geometry& p) { align_node_perpendicular(p, target); });
}

void align_node_perpendicular_with_sense(frustum_geometry& g, frustum_geometry& other, int code, int flag)
{
    const placed_geometry target = read_placed_geometry(other, whole);
    move_object(g, whole, [&](placed_geometry& p) { align_node_perpendicular_with_sense(p, target, code, flag); });
}

void make_node_identical(frustum_geometry& g, frustum_geometry& other)
{
    const placed_geometry target = read_placed_geometry(other, whole);
    move_object(g, whole, [&](placed_geometry& p) { make_node_identical(p, target); });
}

void translate_node_onto(frustum_geometry& g, frustum_geometry& other)
{
    // Only positions enter a translation, so directions and radii are not asked for.
    const placed_geometry target = read_placed_geometry(other, MOVE_READ_POSITION);
    move_object(g, MOVE_READ_POSITION, [&](placed_geometry& p) { translate_node_onto(p, target); });
}

void scale_node_radius_to(frustum_geometry& g, frustum_geometry& other)
{
    const placed_geometry target = read_placed_geometry(other, MOVE_READ_RADIUS);
    move_object(g, MOVE_READ_RADIUS, [&](placed_geometry& p) { scale_node_radius_to(p, target); });
}

void scale_node_major_radius_to(frustum_geometry& g, frustum_geometry& other)
{
    const placed_geometry target = read_placed_geometry(other, MOVE_READ_RADIUS);
    move_object(g, MOVE_READ_RADIUS, [&](placed_geometry& p) { scale_node_major_radius_to(p, target); });
}

void scale_node_minor_radius_to(frustum_geometry& g, frustum_geometry& other)
{
    const placed_geometry target = read_placed_geometry(other, MOVE_READ_MINOR);
    move_object(g, MOVE_READ_MINOR, [&](placed_geometry& p) { scale_node_minor_radius_to(p, target); });
}

void mirror_node(frustum_geometry& g, frustum_geometry& reference, frustum_geometry& axis, int sense)
{
    // The partner keeps its held values and transform apart, while the axis is read as seen,
    // because the value-level move takes it as a plain geometry that has no transform beside it.
    const placed_geometry partner = read_placed_geometry(reference, whole);
    const plain_geometry line = read_plain_geometry(axis, READ_POSITION | READ_DIRECTION);
    move_object(g, whole, [&](placed_geometry& p) { mirror_node(p, partner, line, sense); });
}

void reflect_node_in_line(frustum_geometry& g, frustum_geometry& axis)
{
    const plain_geometry line = read_plain_geometry(axis, READ_POSITION | READ_DIRECTION);
    move_object(g, whole, [&](placed_geometry& p) { reflect_node_in_line(p, line); });
}

void move_node_onto(frustum_geometry& g, frustum_geometry& target, int flags)
{
    if (g.type == ZEM_PARAMETRIC)
        return;
    const placed_geometry goal = read_placed_geometry(target, whole);
    move_object(g, whole, [&](placed_geometry& p) { move_node_onto(p, goal, flags); });
}

void perturb_geometry(frustum_geometry& g, double step, double scale)
{
    // Only types whose radii also grow need held values; for the others, the circle variant among
    // them, changing the transform is enough and nothing is read.
    const int parts = g.type == ZEM_CIRCLE ? MOVE_READ_RADIUS
                      : g.type == ZEM_ELLIPSE ? MOVE_READ_RADIUS | MOVE_READ_MINOR
                                              : 0;
    move_object(g, parts, [&](placed_geometry& p) { perturb_geometry(p, step, scale); });
}

int fit_transform(transform2& t, frustum_geometry& g1, frustum_geometry& g2, frustum_geometry* g3,
                  frustum_geometry* g4, int rotate)
{
    const placed_geometry p1 = read_placed_geometry(g1, whole);
    const placed_geometry p2 = read_placed_geometry(g2, whole);
    // One null among g3 and g4 counts as both null: the fit then gets the first pair alone.
    if (!g3 || !g4)
        return fit_transform(t, p1, p2, nullptr, nullptr, rotate);
    const placed_geometry p3 = read_placed_geometry(*g3, whole);
    const placed_geometry p4 = read_placed_geometry(*g4, whole);
    return fit_transform(t, p1, p2, &p3, &p4, rotate);
}

int fit_skew_scaling(skew_scaling& m, frustum_geometry* g1, frustum_geometry* g2, double a, int sense1,
                     frustum_geometry* g3, frustum_geometry* g4, double b, int sense2, frustum_geometry* g5,
                     frustum_geometry* g6, double phi, int type, int line_mode)
{
    frustum_geometry* objects[6] = {g1, g2, g3, g4, g5, g6};
    plain_geometry values[6];
    const plain_geometry* given[6] = {};
    // Slots keep their places: with g3 null, given[2] stays null and g4 still lands in given[3].
    // The values array holds what given points at and must last until fit returns.
    for (int i = 0; i < 6; ++i)
        if (objects[i]) {
            values[i] = read_plain_geometry(*objects[i], READ_POSITION | READ_DIRECTION);
            given[i] = &values[i];
        }
    return m.fit(given[0], given[1], a, sense1, given[2], given[3], b, sense2, given[4], given[5], phi, type,
                 line_mode);
}

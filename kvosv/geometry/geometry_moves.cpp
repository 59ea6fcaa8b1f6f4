/*
 * Changes where a geometry appears by editing its active transform and, for circles and ellipses,
 * its radii. Alignments and similar moves are worked out in a separate transform from a snapshot
 * and composed in at the end, while scalings, freedom steps and moves onto a target mostly edit
 * the active transform directly. Steps that follow such an edit read seen() again when they need
 * the placement it produced, so their order matters. Types that a function does not handle are
 * left unchanged.
 */
#include "geometry/geometry_moves.h"

#include "geometry/closest_points.h"
#include "geometry/placement_moves.h"
#include "geometry/rigid_fit.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// The perturbation's constants.
constexpr double rotation_divisor = 21959.04834;
constexpr double rotation_factor = 1.192837465;
constexpr double x_translation_factor = 1.23456789;
constexpr double y_translation_factor = 1.87654321;
constexpr double first_radius_factor = 1.92837465;
constexpr double second_radius_factor = 1.564378219;

// rotate_about takes the sine before the cosine; the angle is in radians.
void rotate_by(transform2& t, const vector2& centre, double angle)
{
    t.rotate_about(centre, std::sin(angle), std::cos(angle));
}

// A placement move made in a fresh accumulator from a snapshot of g, then
// composed into g's active transform, so that the move never reads the
// geometry it is changing.
template <class move_function>
void move_through_active(placed_geometry& g, move_function move)
{
    // g stays untouched until the compose, so the move reads the old placement even when its other
    // geometry is g itself.
    const placed_geometry before = g;
    transform2 t;
    move(before, t);
    t.compose_onto(g.active);
}

}  // namespace

void compose_into_node_transform(const transform2& t, placed_geometry& g)
{
    t.compose_onto(g.active);
}

void scale_node_by(const uniform_scaling& s, placed_geometry& g)
{
    // Types other than these four return before anything changes, circle_variant_type among them.
    const int type = g.held.type;
    if (type != ZEM_POINT && type != ZEM_LINE && type != ZEM_CIRCLE && type != ZEM_ELLIPSE)
        return;
    const vector2 p = g.seen().position;
    // Moves the seen position to its image: if s maps (3, 1) to (6, 2), the translation is (3, 1).
    // Uniform scaling keeps directions, so a line needs nothing more.
    g.active.translate(s.apply(p) - p);
    if (type == ZEM_CIRCLE || type == ZEM_ELLIPSE)
        g.active.scale1 *= s.scale;
    if (type == ZEM_ELLIPSE)
        g.active.scale2 *= s.scale;
}

void map_node_by(const skew_scaling& m, placed_geometry& g)
{
    const plain_geometry seen = g.seen();
    if (seen.type == ZEM_POINT) {
        g.active.translate(m.apply(seen.position) - seen.position);
        return;
    }
    if (seen.type != ZEM_LINE)
        return;
    const vector2 p1 = seen.position;
    const vector2 d = seen.direction;
    const vector2 q1 = m.apply(p1);
    // The image of the direction is found from two mapped points, since the mapping may also shift
    // points. The result is brought back to unit length.
    const vector2 u = unit_vector(m.apply(p1 + d) - q1);
    // The products of the old and new unit directions supply the sine and cosine directly, without
    // computing an angle. Turning about p1 leaves p1 in place, so the translation to q1 that
    // follows is exact.
    g.active.rotate_about(p1, u.cross(d), u.dot(d));
    g.active.translate(q1 - p1);
}

void apply_freedom_step(placed_geometry& g, vector2& centre, double angle_scale, const double* v, int n)
{
    // Freedoms missing from v count as zero, so a short vector moves the geometry only by what it
    // holds.
    const vector2 step(n > 0 ? v[0] : 0.0, n > 1 ? v[1] : 0.0);
    switch (g.held.type) {
    case ZEM_POINT:
    case circle_variant_type:
        g.active.translate(step);
        break;
    case ZEM_LINE:
        // A line's first freedom shifts it along its normal. The direction is read before the
        // turn, so the shift follows the old normal. The second freedom turns the line about
        // centre, which is not moved here.
        g.active.translate(-step.x * g.seen().direction.perpendicular());
        rotate_by(g.active, centre, -(step.y / angle_scale));
        break;
    case ZEM_CIRCLE:
        g.active.translate(step);
        if (n > 2)
            g.set_circle_radius(g.seen().radius + v[2]);
        break;
    case ZEM_ELLIPSE: {
        g.active.translate(step);
        // The centre moves along with the ellipse, so the turn is about the shifted centre and the
        // caller's centre stays current.
        centre += step;
        // Dividing by angle_scale turns the freedom into radians: v[2] = 0.5 with angle_scale = 10
        // turns by 0.05. angle_scale must not be zero.
        if (n >= 3)
            rotate_by(g.active, centre, v[2] / angle_scale);
        // Both old radii come from this one snapshot, so setting the major radius cannot affect
        // the value that v[4] is added to.
        const plain_geometry seen = g.seen();
        if (n >= 4)
            g.set_major_radius(seen.radius + v[3]);
        // The minor radius is the fifth freedom: read only when it is used.
        if (n >= 5)
            g.set_minor_radius(seen.minor_radius + v[4]);
        break;
    }
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        // Turning about the old centre and then shifting gives the same placement as the ellipse's
        // order, shifting first and turning about the shifted centre.
        if (n >= 3)
            rotate_by(g.active, centre, v[2] / angle_scale);
        g.active.translate(step);
        centre += step;
        break;
    default:
        break;
    }
}

void align_node_parallel(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { align_parallel(b, other, t); });
}

void align_node_parallel_with_sense(placed_geometry& g, const placed_geometry& other, int flags)
{
    move_through_active(g,
                        [&](const placed_geometry& b, transform2& t) { align_parallel_with_sense(b, other, flags, t); });
}

void align_node_perpendicular(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { align_perpendicular(b, other, t); });
}

void align_node_perpendicular_with_sense(placed_geometry& g, const placed_geometry& other, int code, int flag)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) {
        align_perpendicular_with_sense(b, other, code, flag, t);
    });
}

void make_node_identical(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { make_identical(b, other, t); });
}

void translate_node_onto(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { translate_onto(b, other, t); });
}

void scale_node_radius_to(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { scale_radius(b, other, t); });
}

void scale_node_major_radius_to(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { scale_major_radius(b, other, t); });
}

void scale_node_minor_radius_to(placed_geometry& g, const placed_geometry& other)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) { scale_minor_radius(b, other, t); });
}

void mirror_node(placed_geometry& g, const placed_geometry& reference, const plain_geometry& axis, int sense)
{
    move_through_active(g, [&](const placed_geometry& b, transform2& t) {
        mirror_transform(b, reference, axis, sense, t);
    });
}

void reflect_node_in_line(placed_geometry& g, const plain_geometry& axis)
{
    // The geometry is its own reference: a copy of it is passed as the second argument, so g is
    // mirrored from where it stands.
    const placed_geometry proxy = g;
    transform2 t;
    mirror_transform(g, proxy, axis, 1, t);
    compose_into_node_transform(t, g);
}

void move_node_onto(placed_geometry& g, const placed_geometry& target, int flags)
{
    // Only the type of g is tested below, so target must hold the values that the branch for g
    // reads, such as a radius for a circle.
    const plain_geometry goal = target.seen();
    switch (g.held.type) {
    case ZEM_POINT:
    case circle_variant_type:
        g.active.translate(goal.position - g.seen().position);
        break;
    case ZEM_LINE: {
        align_node_parallel_with_sense(g, target, flags);
        // Read after the alignment, which may have moved the position. The line then shifts to the
        // goal's point nearest to it, rather than to the goal's own position.
        const vector2 lp = g.seen().position;
        g.active.translate(nearest_point_on_geometry(lp, goal, nullptr) - lp);
        break;
    }
    case ZEM_CIRCLE:
        g.active.translate(goal.position - g.seen().position);
        g.set_circle_radius(goal.radius);
        break;
    case ZEM_ELLIPSE:
        align_node_parallel_with_sense(g, target, flags);
        // Aligned first and translated second, so the translation starts from the position the
        // alignment left and the centres coincide at the end.
        g.active.translate(goal.position - g.seen().position);
        g.set_major_radius(goal.radius);
        g.set_minor_radius(goal.minor_radius);
        break;
    case ZEM_SET: {
        transform2 t;
        fit_transform(t, g, target, nullptr, nullptr, 1);
        compose_into_node_transform(t, g);
        break;
    }
    default:
        break;
    }
}

void make_perturbation(double step, double scale, transform2& t, double* first_increment, double* second_increment)
{
    const engine_settings& s = active_settings();
    t.set_identity();
    // Together with the 3.0 - e below, this makes the direction of the shift vary with step: step
    // 0 gives about (1.23 d, 3.75 d), step 1 (2.47 d, 1.88 d) and step 2 (3.70 d, 0), all times
    // scale.
    const double e = step + 1.0;
    const double d = std::sqrt(s.res_linear * s.size_tolerance / s.small_tolerance);
    // The angle keeps the form it has always been computed in: the tolerance
    // cancels, but the rounding is part of the result.
    t.rotate(scale * (s.res_linear / (s.res_linear * rotation_divisor) * e * rotation_factor));
    t.translate(vector2(scale * (d * e * x_translation_factor), scale * (d * (3.0 - e) * y_translation_factor)));
    // The increments are not part of the transform; the caller has to add them to the radii
    // itself.
    if (first_increment)
        *first_increment = d * scale * e * first_radius_factor;
    if (second_increment)
        *second_increment = d * scale * e * second_radius_factor;
}

void perturb_geometry(placed_geometry& g, double step, double scale)
{
    transform2 t;
    double first = 0.0;
    double second = 0.0;
    make_perturbation(step, scale, t, &first, &second);
    compose_into_node_transform(t, g);
    // Read after the compose, so the increments are added to the radii as they now appear. The
    // major and minor radius grow by different amounts, so the shape changes a little as well as
    // the size. Other types are only turned and shifted.
    const plain_geometry seen = g.seen();
    if (seen.type == ZEM_CIRCLE) {
        g.set_circle_radius(seen.radius + first);
    } else if (seen.type == ZEM_ELLIPSE) {
        g.set_major_radius(seen.radius + first);
        g.set_minor_radius(seen.minor_radius + second);
    }
}

// Resolve weights of constraint pairs from the constraint normals.

#include "constructive/placement/pair_weights.h"

#include "constructive/constructions/circle_constructions.h"
#include "geometry/geometry_object_values.h"
#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

#include <cmath>

namespace {

// A null geometry gets kind -1, so callers can compare kinds without testing the pointer first.
int kind_of(const frustum_geometry* g) { return g ? g->kind() : -1; }

// The unit normal of the curve y at the parameter closest to x.
vector2 curve_normal(const placement_constraint& r)
{
    // The closest-parameter search wants the two geometries in constraint-end order for the
    // dimension data, whichever of them is moving. Any failure below returns the zero vector,
    // which constraint_normal reports as 0.
    node_geometry_values curve(r.solved);
    node_geometry_values other(r.moving);
    node_geometry* first = r.moving_at_first_end ? static_cast<node_geometry*>(r.moving) : r.solved;
    node_geometry* second = r.moving_at_first_end ? static_cast<node_geometry*>(r.solved) : r.moving;
    dimension_end_data end = end_data_of(r.dimension, first, second);
    double t = 0.0;
    if (!closest_parameters(t, curve, &end, other))
        return {};
    const geometry_values& values = curve.values();
    vector2 point, d1, d2;
    if (values.curve) {
        curve_frame_at(*values.curve, t, point, d1, d2);
    } else if (values.type() == ZEM_ELLIPSE) {
        ellipse_curve_evaluator e(values.plain.as_ellipse());
        curve_frame_at(e, t, point, d1, d2);
    } else {
        return {};
    }
    // A first derivative shorter than the linear tolerance gives no usable tangent, and dividing
    // by it would blow up the normal.
    const double length = d1.length();
    if (length < active_settings().res_linear)
        return {};
    return d1.perpendicular() / length;
}

}  // namespace

int constraint_normal(const placement_constraint& r, vector2& out)
{
    out = vector2();
    if (!r.moving || !r.solved)
        return 0;
    const int x = kind_of(r.moving);
    const int y = kind_of(r.solved);
    // A moving line is fixed along its own normal whatever the solved geometry is, so y plays no
    // part here.
    if (x == 1) {
        out = direction_of(*r.moving).perpendicular();
    } else if (x == 0) {
        if (y == 0) {
            vector2 d = position_of(*r.moving) - position_of(*r.solved);
            const double length = d.length();
            // Nearly coincident points leave out at zero, since their direction would be noise.
            if (length >= active_settings().res_linear)
                out = d / length;
        } else if (y == 1) {
            out = direction_of(*r.solved).perpendicular();
        } else if (y == 3) {
            out = curve_normal(r);
        }
    }
    return out.x != 0.0 || out.y != 0.0;
}

double pair_weight(const placement_constraint& r1, const placement_constraint& r2)
{
    if (!r1.moving || !r1.solved || !r2.solved)
        return 0.0;
    const int x = kind_of(r1.moving);
    const int a = kind_of(r1.solved);
    const int b = kind_of(r2.solved);
    if (x == 0) {
        vector2 n1, n2;
        constraint_normal(r1, n1);
        constraint_normal(r2, n2);
        // For unit normals this is the sine of the angle between them: (1, 0) and (0.6, 0.8) weigh
        // 0.8. A constraint without a normal contributes the zero vector and makes the weight 0.
        return std::fabs(n1.cross(n2));
    }
    if (x == 1) {
        if (a == 0 && b == 0) {
            vector2 d = position_of(*r1.solved) - position_of(*r2.solved);
            const double length = d.length();
            if (length < active_settings().res_linear)
                return 0.0;
            // A line held by two points is fixed well when they are spread along it. With the line
            // along (1, 0) and points (0, 0) and (3, 4), the weight is 3 / 5 = 0.6; points one
            // above the other across the line weigh 0.
            return std::fabs((d / length).dot(direction_of(*r1.moving)));
        }
        // 2.0 lies above the 0 to 1 range of the sine and cosine weights, so such a pair outranks
        // those when weights are compared by size.
        return a == 5 || b == 5 ? 0.0 : 2.0;
    }
    return 0.0;
}

double pair_weight_dispatch(const placement_constraint& r1, const placement_constraint& r2)
{
    // The key is 4 times the first kind plus the second, so 1 is point then line and 4 is line
    // then point. Key 4 swaps the records because the point-line weight takes the point's record
    // first.
    switch (4 * kind_of(r1.solved) + kind_of(r2.solved)) {
    case 0:
        return pair_weight_two_points(r1, r2);
    case 1:
        return pair_weight_point_line(r1, r2);
    case 4:
        return pair_weight_point_line(r2, r1);
    case 5:
        return pair_weight_two_lines(r1, r2);
    case 3:
    case 7:
    case 12:
    case 13:
    case 15:
        return pair_weight(r1, r2);
    default:
        return 0.0;
    }
}

double triple_weight(frustum_geometry*, frustum_geometry* y1, int flag1, frustum_geometry* y2, int flag2,
                     frustum_geometry* y3, int flag3)
{
    // Every case of the key (lines last) weighs a triple 0.0.
    const int key = kind_of(y3) + 2 * kind_of(y2) + 4 * kind_of(y1) + 8 * flag1 + 16 * flag2 + 32 * flag3;
    (void)key;
    return 0.0;
}

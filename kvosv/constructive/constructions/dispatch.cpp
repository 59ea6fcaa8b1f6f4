// Choosing and running the construction of a plain geometry node.

#include "constructive/constructions/dispatch.h"

#include "constructive/constructions/circle_constructions.h"
#include "constructive/constructions/two_constraints.h"
#include "constructive/placement/one_constraint.h"
#include "geometry/measurement.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

d_node* d_node_of(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

int measured_type_of(incidence_entry* e)
{
    d_node* d = d_node_of(e);
    return d ? d->measured_d_type() : -1;
}

int code_of(incidence_entry* e) { return measured_type_code(measured_type_of(e)); }

// Geometry dispatch kind: 0 point and circles, 1 line, 3 curves.
int kind_of(frustum_geometry* g)
{
    if (!g)
        return -1;
    switch (g->kind()) {
    case 0:
    case 2:
    case geometry_type_circle_variant:
        return 0;
    case 1:
        return 1;
    default:
        return 3;
    }
}

// The value the construction must reach. Parallel and perpendicular keep the
// sense the sketch shows: the nearest multiple of pi (of pi/2 off pi).
int constraint_value(incidence_entry* e, double& out)
{
    d_node* d = d_node_of(e);
    if (!d)
        return 0;
    if (d->d_type == ZEM_PARALLEL || d->d_type == ZEM_PERPENDICULAR) {
        double now = 0.0;
        if (!d->measure(&now))
            return 0;
        const double base = d->d_type == ZEM_PERPENDICULAR ? pi / 2 : 0.0;
        out = base + pi * std::round((now - base) / pi);
        return 1;
    }
    // The value to reach under the constraint's configuration code: for
    // circles the centre distance.
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    int type = d->measured_d_type();
    if (!a || !b)
        return 0;
    dimension_target_value(type, out, d->end_object, d->configuration, a->geometry.get(), b->geometry.get());
    return 1;
}

int has_one_equation(incidence_entry* e)
{
    d_node* d = d_node_of(e);
    return d && d->freedom_count() == 1;
}

}  // namespace

int measured_type_code(int t)
{
    switch (t) {
    case ZEM_DISTANCE:
        return 0;
    case ZEM_ANGLE:
        return 1;
    case ZEM_INTERNAL_SYMMETRY_MEMBER:
        return 2;
    case ZEM_INTERNAL_SYMMETRY_AXIS:
        return 3;
    case ZEM_CONCENTRIC:
        return 4;
    default:
        return -1;
    }
}

placement_constraint record_of_entry(incidence_entry* entry)
{
    placement_constraint r;
    d_node* d = d_node_of(entry);
    g_node* near = entry ? entry->node() : nullptr;
    g_node* far = entry ? entry->other_node() : nullptr;
    r.moving = near ? near->frustum() : nullptr;
    r.solved = far ? far->frustum() : nullptr;
    if (d) {
        r.dimension = d->end_object;
        r.moving_at_first_end = d->first_g_node() == near ? 1 : 0;
        r.configuration = d->configuration;
    }
    return r;
}

int interim_ellipse_or_circle_case(g_node*) { return -1; }

// Configuration phase.

int construct_for_constraint(incidence_entry* entry, int)
{
    d_node* d = d_node_of(entry);
    if (!d)
        return -1;
    const int t = d->d_type;
    if (t == ZEM_RADIUS || (t >= ZEM_IDENTICAL && t <= ZEM_DEPENDENCE) || t == ZEM_INTERNAL_SYMMETRY_AXIS || t == 19 ||
        t == 20)
        return 0;
    if (d->freedom_count() == 1 || t == ZEM_INTERNAL_SYMMETRY_MEMBER)
        return resolve_by_one(entry);
    g_node* near = entry->node();
    const int kind = kind_of(near ? near->frustum() : nullptr);
    if (kind == 0)
        return 0;
    if (near && near->kind() == 3) {
        // The three-equation case reads the constraint's axis node, which
        // may be missing: the node then waits.
        if (d->freedom_count() == 3 && !d->axis_node())
            return -1;
        return interim_ellipse_or_circle_case(near);
    }
    return -1;
}

int resolve_by_one(incidence_entry* entry)
{
    d_node* d = d_node_of(entry);
    if (!d)
        return -1;
    if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS)
        return 0;
    if (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER)
        return -1;  // symmetry edges come with the symmetry nodes
    placement_constraint r = record_of_entry(entry);
    if (!r.moving || !r.solved)
        return -1;
    const int key = kind_of(r.solved) + 4 * kind_of(r.moving);
    switch (key) {
    case 0:
        return 0;
    case 1:
        return r.dimension ? record_point_line_side(r) : -1;
    case 4:
        return r.dimension ? record_line_point_side(r) : -1;
    case 5:
        if (d->is_direction_constraint())
            return 0;
        if (r.dimension)
            record_line_line_side(r);
        return -1;
    default:
        // Curve cases wait for the curve recorders.
        return interim_ellipse_or_circle_case(entry->node());
    }
}

int resolve_by_two(incidence_entry* e0, incidence_entry* e1, int translation_only)
{
    const int c0 = code_of(e0);
    const int c1 = code_of(e1);
    if (c0 < 0 || c1 < 0)
        return -1;
    const int key = 8 * c0 + c1;
    switch (key) {
    case 0:
        return measure_configuration(record_of_entry(e0), record_of_entry(e1), translation_only);
    case 1:
    case 8:
        return 0;
    default:
        return -1;
    }
}

int resolve_pair_for_node(incidence_entry* e0, incidence_entry* e1, int flag)
{
    g_node* n = e0->node();
    if (!n)
        return -1;
    if (n->kind() == 3)
        return interim_ellipse_or_circle_case(n);
    if (flag || !n->has_free_radius() || (e0->circle_end_test() && e1->circle_end_test()))
        return resolve_by_two(e0, e1, 0);
    return interim_ellipse_or_circle_case(n);
}

int resolve_triple_for_node(incidence_entry* e0, incidence_entry*, incidence_entry*)
{
    return interim_ellipse_or_circle_case(e0->node());
}

// Construction phase.

int construct_from_one(incidence_entry* entry, int, int, int, transform2& t)
{
    d_node* d = d_node_of(entry);
    if (!d || !has_one_equation(entry))
        return -1;
    placement_constraint r = record_of_entry(entry);
    if (!r.moving || !r.solved || !constraint_value(entry, r.value))
        return -1;
    const int key = kind_of(r.solved) + 4 * kind_of(r.moving);
    switch (key) {
    case 0:
        return place_point_from_point(r, t);
    case 1:
        return place_point_from_line(r, t);
    case 4:
        return place_line_from_point(r, t);
    case 5:
        return place_at_angle(r, t);
    default:
        return interim_ellipse_or_circle_case(entry->node());
    }
}

int construct_from_two(incidence_entry* e0, incidence_entry* e1, int state, int, int flag, transform2& t)
{
    const int c0 = code_of(e0);
    const int c1 = code_of(e1);
    if (c0 < 0 || c1 < 0)
        return -1;
    placement_constraint r0 = record_of_entry(e0);
    placement_constraint r1 = record_of_entry(e1);
    if (!r0.moving || !r0.solved || !r1.moving || !r1.solved)
        return -1;
    if (!constraint_value(e0, r0.value) || !constraint_value(e1, r1.value))
        return -1;
    r0.configuration = 0;
    r1.configuration = 0;
    switch (8 * c0 + c1) {
    case 0:
        return construct_two_constraints(r0, r1, state, t, flag);
    case 1:
        return construct_circle_case(r0, r1, t);
    case 8:
        return construct_circle_case(r1, r0, t);
    case 4:
        return construct_distance_with_drag(r0, r1, state, t);
    case 32:
        return construct_distance_with_drag(r1, r0, state, t);
    default:
        // Symmetry edges come with the symmetry nodes.
        return -1;
    }
}

int place_from_one(incidence_entry* entry, int direction)
{
    g_node* n = entry->node();
    d_node* d = d_node_of(entry);
    if (!n || !d)
        return -1;
    if (!has_one_equation(entry) && d->d_type != ZEM_INTERNAL_SYMMETRY_MEMBER &&
        d->d_type != ZEM_INTERNAL_SYMMETRY_AXIS) {
        // Constraints of several equations write straight into the
        // geometry's active transform.
        placement_constraint r = record_of_entry(entry);
        r.moving_at_first_end = 1;
        r.configuration = 0;
        frustum_geometry* g = n->frustum();
        transform2* active = g ? g->active_transform() : nullptr;
        if (!active || !r.solved)
            return -1;
        const int equations = d->freedom_count();
        switch (n->kind()) {
        case 0:
        case 2:
        case geometry_type_circle_variant:
            if (equations == 2) {
                vector2 offset;
                d->expected_offset(offset, d->first_g_node() == n ? 1 : 0);
                return place_at_offset(r, offset, *active);
            }
            if (equations == 3)
                return make_circle_identical_in_place(r);
            return -1;
        case 3:
            if (equations == 3 && !d->axis_node())
                return -1;
            return interim_ellipse_or_circle_case(n);
        default:
            return -1;
        }
    }
    transform2 t;
    const int answer = construct_from_one(entry, n->construction_state, direction, 0, t);
    if (answer != -1)
        n->move_geometry(t);
    return answer;
}

int place_from_two(incidence_entry* e0, incidence_entry* e1, int direction, int flag)
{
    g_node* n = e0->node();
    if (!n)
        return -1;
    if (n->kind() == 3)
        return interim_ellipse_or_circle_case(n);
    if (!(flag || !n->has_free_radius() || (e0->circle_end_test() && e1->circle_end_test())))
        return interim_ellipse_or_circle_case(n);
    transform2 t;
    const int answer = construct_from_two(e0, e1, n->construction_state, direction, 0, t);
    if (answer != -1)
        n->move_geometry(t);
    return answer;
}

int place_from_three(incidence_entry* e0, incidence_entry*, incidence_entry*, int)
{
    return interim_ellipse_or_circle_case(e0->node());
}

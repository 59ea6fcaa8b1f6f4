// Choosing and running the construction of a plain geometry node.

#include "constructive/constructions/dispatch.h"

#include "constructive/constructions/circle_constructions.h"
#include "constructive/constructions/curve_placements.h"
#include "constructive/constructions/two_constraints.h"
#include "constructive/placement/concentric_ellipse.h"
#include "constructive/placement/mirror_placements.h"
#include "constructive/placement/symmetric_placements.h"
#include "constructive/composites/mirror_composite.h"
#include "constructive/placement/three_circle_solvers.h"
#include "constructive/placement/node_moves.h"
#include "constructive/placement/one_constraint.h"
#include "constructive/resolve/resolve_analysis.h"
#include "geometry/geometry_object_values.h"
#include "geometry/placement_moves.h"
#include "geometry/help_points.h"
#include "geometry/measurement.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/v_node.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

d_node* d_node_of(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

// The far node whose geometry a construction reads: the member the entry
// ends on when the far node is a set (a set's own geometry is no curve the
// constraint touches), else the far node itself.
g_node* far_geometry_node(incidence_entry* e)
{
    g_node* far = e ? e->other_node() : nullptr;
    if (far && far->kind() == ZEM_SET && e->partner && e->partner->owner_list())
        if (g_node* m = e->partner->owner_list()->owner; m && m != far && m->top_node() == far)
            return m;
    return far;
}

// The near node whose geometry a construction reads, likewise: the member the
// entry hangs on when the entry's node is a set.
g_node* near_geometry_node(incidence_entry* e)
{
    g_node* near = e ? e->node() : nullptr;
    if (near && near->kind() == ZEM_SET && e->owner_list())
        if (g_node* m = e->owner_list()->owner; m && m != near && m->top_node() == near)
            return m;
    return near;
}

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
// sense the sketch shows: the nearest multiple of pi (of pi/2 off pi). With
// moving given, it stands for the geometry at e's own end.
int constraint_value(incidence_entry* e, double& out, node_geometry* moving = nullptr)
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
        // A line held parallel to its own copy keeps the copy's sense: the
        // copy has turned with its set, and the line turns with it, however
        // far (its distances keep their sides in the set's frame).
        g_node* a = d->first_end_node();
        g_node* b = d->second_end_node();
        if (d->d_type == ZEM_PARALLEL && a && b && (a->source_node() == b || b->source_node() == a))
            out = 2 * pi * std::round(now / (2 * pi));
        return 1;
    }
    // The value to reach under the constraint's configuration code: for
    // circles the centre distance.
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    int type = d->measured_d_type();
    if (!a || !b)
        return 0;
    node_geometry* ga = moving && a == e->node() ? moving : a->geometry.get();
    node_geometry* gb = moving && b == e->node() && a != b ? moving : b->geometry.get();
    dimension_target_value(type, out, d->end_object, d->configuration, ga, gb);
    return 1;
}

int has_one_equation(incidence_entry* e)
{
    d_node* d = d_node_of(e);
    return d && d->freedom_count() == 1;
}

// The geometry of the constraint's axis node, or null.
frustum_geometry* axis_geometry_of(d_node* d)
{
    g_node* axis = d ? d->axis_node() : nullptr;
    return axis ? axis->frustum() : nullptr;
}

// A free circle (three freedoms, no radius dimension) whose two constraints
// take exactly its freedoms between them: a concentric constraint with one
// rim relation.
int pair_fills_free_circle(g_node* n, incidence_entry* e0, incidence_entry* e1)
{
    d_node* d0 = d_node_of(e0);
    d_node* d1 = d_node_of(e1);
    return n->has_free_radius() && d0 && d1 && d0->freedom_count() + d1->freedom_count() == n->freedoms;
}

// The active node transform of e's far geometry with unit scales (the
// identity without one).
transform2 far_motion(incidence_entry* e)
{
    g_node* far = e ? far_geometry_node(e) : nullptr;
    transform2 m = far && far->frustum() ? active_placement(*far->frustum()) : transform2();
    m.scale1 = m.scale2 = 1.0;
    return m;
}

// Composes the pre-motion m onto t and into the proxy.
void pre_move(geometry_proxy& proxy, const transform2& m, transform2& t)
{
    if (transform2* held = proxy.active_transform())
        m.compose_onto(*held);
    m.compose_onto(t);
}

// The geometry a frame composite moves (null without a frame or geometry).
frustum_geometry* frame_geometry_of(mirror_composite* frame)
{
    node_geometry* g = frame ? frame->frame_geometry() : nullptr;
    return g ? g->as_frustum() : nullptr;
}

// The far geometries of up to three records seen in a frame composite's
// frame: reflected copies, and the side words the frame flipped while it
// adjusted values, flipped back when the view ends (on every return).
class frame_view {
public:
    explicit frame_view(mirror_composite* frame) : frame_(frame), geometry_(frame_geometry_of(frame)) {}
    ~frame_view()
    {
        for (dimension_end* end : flipped_)
            if (end)
                end->sense = 3 - end->sense;
    }
    frame_view(const frame_view&) = delete;
    frame_view& operator=(const frame_view&) = delete;

    // A frame composite without a frame geometry cannot place anything.
    int usable() const { return !frame_ || geometry_; }
    // Record i of entry e: with a frame it moves the frame geometry and sees
    // a reflected copy of its far geometry; with_value also adjusts r.value.
    void reflect(int i, incidence_entry* e, placement_constraint& r, int with_value)
    {
        if (!frame_ || !r.solved)
            return;
        proxies_[i].assign(*r.solved);
        if (with_value) {
            if (frame_->member_into_frame_with_value(e, proxies_[i], r.value))
                flipped_[i] = r.dimension;
        } else {
            frame_->member_into_frame(e, proxies_[i]);
        }
        r.solved = &proxies_[i];
        r.moving = geometry_;
    }
    mirror_composite* frame() const { return frame_; }
    frustum_geometry* geometry() const { return geometry_; }

private:
    mirror_composite* frame_;
    frustum_geometry* geometry_;
    geometry_proxy proxies_[3];
    dimension_end* flipped_[3] = {nullptr, nullptr, nullptr};
};

// A two-constraint case key (8 x code + code) that has no construction.
int no_pair_case(int) { return -1; }

// A symmetry member or axis edge.
int is_symmetry_edge_entry(incidence_entry* e)
{
    const int c = code_of(e);
    return c == 2 || c == 3;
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

int constraint_target_value(incidence_entry* entry, double& out) { return constraint_value(entry, out); }

placement_constraint record_of_entry(incidence_entry* entry)
{
    placement_constraint r;
    d_node* d = d_node_of(entry);
    g_node* near = entry ? entry->node() : nullptr;
    g_node* far = entry ? far_geometry_node(entry) : nullptr;
    g_node* seen = entry ? near_geometry_node(entry) : nullptr;
    r.moving = seen ? seen->frustum() : nullptr;
    r.solved = far ? far->frustum() : nullptr;
    if (d) {
        // A ring's value is what its acting node measures (the copies held
        // by a set, once the other side's node has retired): its end object
        // carries it for the constructions.
        if (d->is_ring_member() && d->end_object) {
            d->end_object->ensure_value_holder();
            d->end_object->set_holder_value(d->value());
        }
        // A member of an equal-distance group has the group's common
        // distance, which a member placed before gives (its drawn length
        // stands only while none is placed).
        double common = 0.0;
        if (distance_group_node* group = d->distance_group_link())
            if (d->end_object && group->placed_member_distance(d, &common)) {
                d->end_object->ensure_value_holder();
                d->end_object->set_holder_value(common);
            }
        r.dimension = d->end_object;
        r.moving_at_first_end = d->first_g_node() == near ? 1 : 0;
        r.configuration = d->configuration;
    }
    return r;
}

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
        const int equations = d->freedom_count();
        if (equations == 2)
            return 0;
        placement_constraint r = record_of_entry(entry);
        r.moving_at_first_end = 1;
        r.configuration = 0;
        if (!r.solved || !r.dimension)
            return -1;
        if (equations == 3) {
            // The mirror sense about the constraint's axis, which may be
            // missing: the node then waits.
            frustum_geometry* axis = axis_geometry_of(d);
            return axis ? record_mirror_sense(r, *axis) : -1;
        }
        if (equations == 5)
            return record_direction_quadrant(r);
        return -1;
    }
    return -1;
}

void d_node::construct()
{
    if (first_entry)
        construct_for_constraint(first_entry, 0);
}

int resolve_by_one(incidence_entry* entry, mirror_composite* frame)
{
    d_node* d = d_node_of(entry);
    if (!d)
        return -1;
    if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS)
        return 0;
    if (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER) {
        // Points and circles record nothing; lines and ellipses whether they
        // run along the mirror image of the partner's direction.
        placement_constraint r = record_of_entry(entry);
        frustum_geometry* axis = axis_geometry_of(d);
        if (!r.moving || !r.solved || !axis)
            return -1;
        const int k = kind_of(r.moving);
        return k == 1 || k == 3 ? record_mirror_sense(r, *axis) : 0;
    }
    if (frame)
        return 0;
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
        if (is_directional(d))
            return 0;
        if (r.dimension)
            record_line_line_side(r);
        return -1;
    case 3:
        return r.dimension ? record_point_curve_side(r) : -1;
    case 12:
        return r.dimension ? record_curve_point_side(r) : -1;
    case 7:
    case 13:
        if (is_directional(d))
            return 0;
        return r.dimension ? record_line_curve_side(r) : -1;
    case 15:
        if (is_directional(d))
            return 0;
        return r.dimension ? record_curve_curve_side(r) : -1;
    default:
        return -1;
    }
}

namespace {
int measured_pair(incidence_entry* e0, incidence_entry* e1, placement_constraint& r0, placement_constraint& r1);
}  // namespace

int resolve_by_two(incidence_entry* e0, incidence_entry* e1, int translation_only, mirror_composite* frame)
{
    const int c0 = code_of(e0);
    const int c1 = code_of(e1);
    if (c0 < 0 || c1 < 0)
        return -1;
    const int key = 8 * c0 + c1;
    switch (key) {
    case 0: {
        frame_view view(frame);
        if (!view.usable())
            return -1;
        placement_constraint r0 = record_of_entry(e0);
        placement_constraint r1 = record_of_entry(e1);
        view.reflect(0, e0, r0, 0);
        view.reflect(1, e1, r1, 0);
        return r0.solved && r1.solved && r0.moving ? measure_configuration(r0, r1, translation_only) : -1;
    }
    case 1:
    case 8:
        return 0;
    case 2:
    case 16: {
        // A member line with a distance: the direction variant records
        // nothing; the position variant the side of the member's axis point.
        incidence_entry* member = key == 2 ? e1 : e0;
        incidence_entry* distance = key == 2 ? e0 : e1;
        if (is_directional(d_node_of(member)))
            return 0;
        placement_constraint rs;
        placement_constraint rc;
        if (measured_pair(member, distance, rs, rc) < 0)
            return -1;
        frame_view view(frame);
        if (!view.usable())
            return -1;
        view.reflect(1, distance, rc, 0);
        return record_member_distance(rs, rc);
    }
    case 10:
        return is_directional(d_node_of(e1)) ? -1 : 0;
    case 17:
    case 25:
        return is_directional(d_node_of(e0)) ? -1 : 0;
    case 11:
        return is_directional(d_node_of(e1)) ? -1 : 0;
    case 18:
        return is_directional(d_node_of(e0)) == is_directional(d_node_of(e1)) ? -1 : 0;
    default:
        return -1;
    }
}

int ellipse_pair_supported(incidence_entry* e0, incidence_entry* e1)
{
    const int c0 = code_of(e0);
    const int c1 = code_of(e1);
    if (c0 < 0 || c1 < 0)
        return -1;
    switch (8 * c0 + c1) {
    case 1:
    case 8:
    case 4:
    case 32:
    case 12:
    case 33:
        return 0;
    case 10:
        return is_directional(d_node_of(e1)) ? -1 : 0;
    case 17:
        return is_directional(d_node_of(e0)) ? -1 : 0;
    case 20:
        return is_directional(d_node_of(e0)) ? 0 : -1;
    case 34:
        return is_directional(d_node_of(e1)) ? 0 : -1;
    default:
        return no_pair_case(8 * c0 + c1);
    }
}

int resolve_pair_for_node(incidence_entry* e0, incidence_entry* e1, int flag)
{
    g_node* n = e0->node();
    if (!n)
        return -1;
    if (n->kind() == 3)
        return ellipse_pair_supported(e0, e1);
    if (pair_fills_free_circle(n, e0, e1))
        return 0;
    if (flag || !n->has_free_radius() || (e0->circle_end_test() && e1->circle_end_test()))
        return resolve_by_two(e0, e1, 0);
    return resolve_by_two_radius(n, e0, e1);
}

namespace {

int is_centre_relation(g_node* node, incidence_entry* e);

// Key kind(far1) + 4 kind(far0), 16 and 32 for centre relations e0 and e1;
// -1 without both far geometries.
int two_radius_key(g_node* circle, incidence_entry* e0, incidence_entry* e1, int centre_bits = 1)
{
    g_node* f0 = far_geometry_node(e0);
    g_node* f1 = far_geometry_node(e1);
    if (!f0 || !f1)
        return -1;
    const int k0 = kind_of(f0->frustum());
    const int k1 = kind_of(f1->frustum());
    if (k0 < 0 || k1 < 0)
        return -1;
    if (!centre_bits)
        return k1 + 4 * k0;
    return k1 + 4 * k0 + (is_centre_relation(circle, e0) ? 16 : 0) + (is_centre_relation(circle, e1) ? 32 : 0);
}

// The centre of the circle placed by the centre record (its moving geometry
// the circle), then a proxy of the circle so placed scaled by the rim record
// to its radius; both composed onto t. The sum of the two counts, or -1.
int place_centre_then_radius(const placement_constraint& centre, const placement_constraint& rim, transform2& t)
{
    transform2 local;
    const int placed = kind_of(centre.solved) == 1 ? place_point_from_line(centre, local)
                                                   : place_point_from_point(centre, local);
    if (placed < 0)
        return -1;
    geometry_proxy proxy(*centre.moving);
    if (transform2* held = proxy.active_transform())
        local.compose_onto(*held);
    local.compose_onto(t);
    placement_constraint moved = rim;
    moved.moving = &proxy;
    const int scaled = place_circle_at_distance(proxy, moved, t);
    return scaled < 0 ? -1 : placed + scaled;
}

// The check after a free circle's construction: proxies of the entries'
// this-end geometries moved by t; a circle among them with a radius below
// res_linear fails, and every rim relation must hold on its moved proxy.
int construction_holds(g_node* node, incidence_entry* const* entries, int count, const transform2& t,
                       frustum_geometry* frame_geometry = nullptr)
{
    const double res = active_settings().res_linear;
    for (int i = 0; i < count; ++i) {
        incidence_entry* e = entries[i];
        d_node* d = d_node_of(e);
        g_node* near = e->node();
        g_node* far = far_geometry_node(e);
        if (!d || !near || !far || !near->frustum() || !far->frustum())
            return 0;
        geometry_proxy proxy(*near->frustum());
        if (transform2* held = proxy.active_transform())
            t.compose_onto(*held);
        if (kind_of(&proxy) == 0 && proxy.kind() != 0 && proxy.circle_radius(1) < res)
            return 0;
        const int rim = frame_geometry ? near->frustum() == frame_geometry : !is_centre_relation(node, e);
        if (!rim || !d->end_object)
            continue;
        const node_geometry_values moved(&proxy);
        const node_geometry_values solved(far->frustum());
        const int first = d->first_g_node() == near ? 1 : 0;
        const dimension_end_data end = end_data_of(d->end_object, &proxy, far->frustum());
        if (!dimension_pair_satisfied(moved, solved, end, d->configuration, first))
            return 0;
    }
    return 1;
}

// A curve among the far geometries, or two centre relations: the pair is
// treated as a plain two-constraint case.
int is_plain_two_radius_key(int key)
{
    const int kinds = key & 15;
    return (key & 48) == 48 || (kinds & 3) == 3 || (kinds & 12) == 12;
}

}  // namespace

int resolve_by_two_radius(g_node* circle, incidence_entry* e0, incidence_entry* e1, mirror_composite* frame)
{
    const int key = two_radius_key(circle, e0, e1, !frame);
    if (key < 0)
        return -1;
    if (is_plain_two_radius_key(key))
        return resolve_by_two(e0, e1, 0, frame);
    frame_view view(frame);
    placement_constraint r0 = record_of_entry(e0);
    placement_constraint r1 = record_of_entry(e1);
    r0.moving = r1.moving = circle->frustum();
    view.reflect(0, e0, r0, 0);
    view.reflect(1, e1, r1, 0);
    if (!view.usable() || !r0.moving || !r0.solved || !r1.solved)
        return -1;
    switch (key) {
    case 0:
        return configuration_of_circle_two_points(r0, r1);
    case 1:
        return configuration_of_circle_point_line(r0, r1);
    case 4:
        return configuration_of_circle_point_line(r1, r0);
    case 5:
    case 16:
    case 17:
    case 32:
    case 36:
        return 0;
    case 20:
    case 21:
        return r0.dimension ? record_point_line_side(r0) : -1;
    case 33:
    case 37:
        return r1.dimension ? record_point_line_side(r1) : -1;
    default:
        return -1;
    }
}

int construct_from_two_radius(g_node* circle, incidence_entry* e0, incidence_entry* e1, int state, int direction,
                              transform2& t, mirror_composite* frame)
{
    const int key = two_radius_key(circle, e0, e1, !frame);
    if (key < 0)
        return -1;
    incidence_entry* const entries[2] = {e0, e1};
    frame_view view(frame);
    if (!view.usable())
        return -1;
    if (is_plain_two_radius_key(key)) {
        t = transform2();
        const int answer = construct_from_two(e0, e1, state, direction, 0, t, frame);
        return answer == -1 || !construction_holds(circle, entries, 2, t, view.geometry()) ? -1 : answer;
    }
    placement_constraint u0 = record_of_entry(e0);
    placement_constraint u1 = record_of_entry(e1);
    if (!circle->frustum() || !u0.solved || !u1.solved || !u0.dimension || !u1.dimension)
        return -1;
    geometry_proxy moving(frame ? *view.geometry() : *circle->frustum());
    if (direction) {
        transform2 m;
        m.set_average(far_motion(e0), far_motion(e1));
        m.scale1 = m.scale2 = 1.0;
        pre_move(moving, m, t);
    }
    double measured0 = 0.0;
    double measured1 = 0.0;
    if (!constraint_value(e0, measured0) || !constraint_value(e1, measured1))
        return -1;
    // In a frame the far geometries are reflected and the measured values
    // adjusted to it.
    u0.value = measured0;
    u1.value = measured1;
    view.reflect(0, e0, u0, 1);
    view.reflect(1, e1, u1, 1);
    measured0 = u0.value;
    measured1 = u1.value;
    u0.moving = u1.moving = &moving;
    u0.value = u0.dimension->value();
    u1.value = u1.dimension->value();
    int answer = -1;
    switch (key) {
    case 0:
        answer = circle_by_two_points(u0, u1, state, (measured0 < 0.0) != (measured1 < 0.0), t);
        break;
    case 1:
        answer = circle_by_point_and_line(u0, u1, state, measured0 < 0.0, t);
        break;
    case 4:
        answer = circle_by_point_and_line(u1, u0, state, measured1 < 0.0, t);
        break;
    case 5:
        answer = circle_between_two_lines(u0, u1, state, t);
        break;
    default:
        if ((key >= 16 && key <= 30) || (key >= 32 && key <= 46)) {
            // One centre relation: the centre is placed by it, then the
            // radius makes the rim relation hold.
            const int first = key < 32;
            placement_constraint centre = first ? u0 : u1;
            centre.value = first ? measured0 : measured1;
            answer = place_centre_then_radius(centre, first ? u1 : u0, t);
        }
        break;
    }
    return answer == -1 || !construction_holds(circle, entries, 2, t, view.geometry()) ? -1 : answer;
}

int three_circle_case_of(int key, int& solver, int order[3])
{
    struct row {
        int key, solver, o0, o1, o2;
    };
    static const row rows[] = {
        {0, circle_ppp, 0, 1, 2},          {1, circle_ppl, 0, 1, 2},          {2, circle_ppl, 0, 2, 1},
        {4, circle_ppl, 1, 2, 0},          {3, circle_pll, 0, 1, 2},          {5, circle_pll, 1, 0, 2},
        {6, circle_pll, 2, 0, 1},          {7, circle_lll, 0, 1, 2},          {8, circle_pp_centre_p, 1, 2, 0},
        {16, circle_pp_centre_p, 0, 2, 1}, {32, circle_pp_centre_p, 0, 1, 2}, {9, circle_pl_centre_p, 1, 2, 0},
        {10, circle_pl_centre_p, 2, 1, 0}, {17, circle_pl_centre_p, 0, 2, 1}, {20, circle_pl_centre_p, 2, 0, 1},
        {34, circle_pl_centre_p, 0, 1, 2}, {36, circle_pl_centre_p, 1, 0, 2}, {11, circle_ll_centre_p, 1, 2, 0},
        {21, circle_ll_centre_p, 0, 2, 1}, {38, circle_ll_centre_p, 0, 1, 2}, {12, circle_pp_centre_l, 1, 2, 0},
        {18, circle_pp_centre_l, 0, 2, 1}, {33, circle_pp_centre_l, 0, 1, 2}, {13, circle_pl_centre_l, 1, 2, 0},
        {14, circle_pl_centre_l, 2, 1, 0}, {19, circle_pl_centre_l, 0, 2, 1}, {22, circle_pl_centre_l, 2, 0, 1},
        {35, circle_pl_centre_l, 0, 1, 2}, {37, circle_pl_centre_l, 1, 0, 2}, {15, circle_ll_centre_l, 1, 2, 0},
        {23, circle_ll_centre_l, 0, 2, 1}, {39, circle_ll_centre_l, 0, 1, 2},
    };
    for (const row& r : rows) {
        if (r.key == key) {
            solver = r.solver;
            order[0] = r.o0;
            order[1] = r.o1;
            order[2] = r.o2;
            return 1;
        }
    }
    return 0;
}

int ellipse_three_order(int key, int order[3])
{
    const int c0 = key / 64;
    const int c1 = key / 8 % 8;
    const int c2 = key % 8;
    const int codes[3] = {c0, c1, c2};
    int found[5] = {-1, -1, -1, -1, -1};
    if (key < 0 || key >= 512)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (codes[i] > 4 || found[codes[i]] >= 0)
            return 0;
        found[codes[i]] = i;
    }
    if (found[4] < 0 || found[0] < 0 || found[1] < 0)
        return 0;
    order[0] = found[4];
    order[1] = found[0];
    order[2] = found[1];
    return 1;
}

namespace {

using three_circle_recorder = int (*)(const placement_constraint&, const placement_constraint&,
                                      const placement_constraint&);
using three_circle_solve = int (*)(const placement_constraint&, const placement_constraint&,
                                   const placement_constraint&, int, transform2&);
// By three_circle_solver.
const three_circle_recorder three_circle_recorders[] = {
    record_circle_ppp,          record_circle_ppl,          record_circle_pll,          nullptr,
    record_circle_pp_centre_p,  record_circle_pl_centre_p,  record_circle_ll_centre_p,  record_circle_pp_centre_l,
    record_circle_pl_centre_l,  nullptr,
};
const three_circle_solve three_circle_solvers[] = {
    solve_circle_ppp,         solve_circle_ppl,         solve_circle_pll,         solve_circle_lll,
    solve_circle_pp_centre_p, solve_circle_pl_centre_p, solve_circle_ll_centre_p, solve_circle_pp_centre_l,
    solve_circle_pl_centre_l, solve_circle_ll_centre_l,
};

// The records of three entries, all moving node's geometry; 0 when a
// geometry is missing.
int three_circle_records(g_node* node, incidence_entry* const entries[3], placement_constraint r[3])
{
    for (int i = 0; i < 3; ++i) {
        r[i] = record_of_entry(entries[i]);
        r[i].moving = node->frustum();
        if (!r[i].moving || !r[i].solved)
            return 0;
    }
    return 1;
}

// A relation of node through another node (its end of the constraint is not
// node's own rim) or through its centre.
int is_centre_relation(g_node* node, incidence_entry* e)
{
    g_node* near = e->node();
    const int own = near == node || (near && near->same_identical_label(node));
    return !own || e->circle_end_test();
}

}  // namespace

int three_circle_key(g_node* node, incidence_entry* const entries[3], int* centre, int centre_bits)
{
    int kinds[3];
    for (int i = 0; i < 3; ++i) {
        g_node* far = entries[i] ? far_geometry_node(entries[i]) : nullptr;
        kinds[i] = kind_of(far ? far->frustum() : nullptr);
        if (kinds[i] != 0 && kinds[i] != 1)
            return -1;
    }
    int key = kinds[2] + 4 * kinds[0] + 2 * kinds[1];
    for (int i = 0; i < 3; ++i) {
        const int c = centre_bits && is_centre_relation(node, entries[i]);
        if (centre)
            centre[i] = c;
        key += c ? 8 << i : 0;
    }
    return key;
}

int resolve_by_three(g_node* node, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2,
                     mirror_composite* frame)
{
    incidence_entry* const entries[3] = {e0, e1, e2};
    const int key = three_circle_key(node, entries, nullptr, !frame);
    if (key < 0 || key > 55)
        return -1;
    int solver = 0;
    int order[3];
    if (!three_circle_case_of(key, solver, order)) {
        // Two centre relations: the pair of them configures alone.
        if (key >= 24 && key <= 31)
            return resolve_by_two(e0, e1, 0);
        if (key >= 40 && key <= 47)
            return resolve_by_two(e0, e2, 0);
        if (key >= 48)
            return resolve_by_two(e1, e2, 0);
        return -1;
    }
    placement_constraint r[3];
    frame_view view(frame);
    if (!view.usable() || !three_circle_records(node, entries, r))
        return -1;
    for (int i = 0; i < 3; ++i)
        view.reflect(i, entries[i], r[i], 0);
    // The side of each line the circle's centre lies on, as drawn.
    for (placement_constraint& k : r) {
        if (k.dimension && kind_of(k.solved) == 1)
            record_point_line_side(k);
    }
    const placement_constraint& a = r[order[0]];
    const placement_constraint& b = r[order[1]];
    const placement_constraint& c = r[order[2]];
    // Three lines, or two lines and a centre line: nothing to record.
    const three_circle_recorder record = three_circle_recorders[solver];
    return record ? record(a, b, c) : 0;
}

int resolve_triple_for_node(incidence_entry* e0, incidence_entry* e1, incidence_entry* e2)
{
    g_node* n = e0->node();
    if (!n)
        return -1;
    if (n->kind() == 3) {
        int order[3];
        return ellipse_three_order(64 * code_of(e0) + 8 * code_of(e1) + code_of(e2), order) ? 0 : -1;
    }
    if (n->has_free_radius())
        return resolve_by_three(n, e0, e1, e2);
    return -1;
}

void average_reference_motion(transform2& t, incidence_entry* e0, incidence_entry* e1)
{
    transform2 copies[2] = {far_motion(e0), far_motion(e1)};
    int directional[2];
    incidence_entry* const entries[2] = {e0, e1};
    for (int i = 0; i < 2; ++i) {
        d_node* d = d_node_of(entries[i]);
        g_node* far = entries[i] ? far_geometry_node(entries[i]) : nullptr;
        directional[i] = d && is_directional(d);
        if (!directional[i] && far && far->kind() == 3) {
            // A far ellipse carries its references only by translation.
            const vector2 shift = copies[i].translation();
            copies[i] = transform2();
            copies[i].set_translation(shift);
        }
    }
    t.set_identity();
    if (!directional[0] && !directional[1])
        t.set_average(copies[0], copies[1]);
    else if (!directional[0])
        t = copies[0];
    else if (!directional[1])
        t = copies[1];
    t.scale1 = t.scale2 = 1.0;
}

// Construction phase.

namespace {

// The one-constraint construction; with carried set the moving geometry
// first takes what t already holds (a radius scale of a set member).
// A member placed as the mirror image of its solved partner about the
// symmetry's axis.
int construct_mirror_member(incidence_entry* entry, d_node* d, transform2& t)
{
    placement_constraint r = record_of_entry(entry);
    frustum_geometry* axis = axis_geometry_of(d);
    if (!r.moving || !r.solved || !axis)
        return -1;
    switch (kind_of(r.moving)) {
    case 0:
        return place_mirror_point(r, *axis, t);
    case 1:
        return place_mirror_line(r, *axis, t);
    default:
        return r.moving->kind() == ZEM_ELLIPSE ? place_mirror_ellipse(r, *axis, t) : -1;
    }
}

// The axis placed between the two solved members of its symmetry.
int construct_mirror_axis(incidence_entry* entry, d_node* d, transform2& t)
{
    g_node* axis = entry->node();
    g_node* p = d->first_member();
    g_node* q = d->second_member();
    frustum_geometry* ga = axis ? axis->frustum() : nullptr;
    frustum_geometry* gp = p ? p->frustum() : nullptr;
    frustum_geometry* gq = q ? q->frustum() : nullptr;
    if (!ga || !gp || !gq || ga->kind() != ZEM_LINE)
        return -1;
    place_axis_between(placed_of(*ga), placed_of(*gp), placed_of(*gq), t);
    return 2;
}

int construct_one(incidence_entry* entry, int direction, int flag, transform2& t, int carried,
                  mirror_composite* frame = nullptr)
{
    d_node* d = d_node_of(entry);
    if (d && d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER && !frame)
        return construct_mirror_member(entry, d, t);
    if (d && d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS && !frame)
        return construct_mirror_axis(entry, d, t);
    if (!d || !has_one_equation(entry))
        return -1;
    placement_constraint r = record_of_entry(entry);
    if (!r.moving || !r.solved)
        return -1;
    geometry_proxy proxy(*r.moving);
    r.moving = &proxy;
    if (carried)
        if (transform2* held = proxy.active_transform())
            t.compose_onto(*held);
    if (!constraint_value(entry, r.value, &proxy))
        return -1;
    frame_view view(frame);
    if (!view.usable())
        return -1;
    if (frame)
        view.reflect(0, entry, r, 1);
    else if (direction && !flag && d->measured_d_type() != ZEM_ANGLE)
        pre_move(proxy, far_motion(entry), t);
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
    case 3:
        return place_point_at_curve_distance(r, t);
    case 7:
        if (d->measured_d_type() == ZEM_ANGLE)
            return -1;  // a line at an angle to a curve has no construction
        return flag ? translate_line_to_curve(r, t) : place_line_to_curve(r, t);
    case 12:
        return place_curve_at_point_distance(r, t);
    case 13:
        return d->measured_d_type() == ZEM_ANGLE ? place_curve_at_angle(r, t) : place_curve_to_line(r, t, flag);
    case 15:
        return d->measured_d_type() == ZEM_ANGLE ? place_curve_at_angle(r, t) : place_curve_to_curve(r, t, flag);
    default:
        return -1;
    }
}

}  // namespace

int construct_from_one(incidence_entry* entry, int, int direction, int flag, transform2& t, mirror_composite* frame)
{
    return construct_one(entry, direction, flag, t, 0, frame);
}

namespace {

int is_drag_edge_entry(incidence_entry* e)
{
    d_node* d = d_node_of(e);
    return d && d->is_drag_edge();
}

// The measured records of two entries (configuration 0) and their key
// 8 code(c0) + code(c1); -1 when a code, a geometry or a value is missing.
// A symmetry edge's record: a member edge sees its partner member with the
// axis as partner and measures the edge's value; an axis edge moves the axis
// with the first member solved and the second as partner. 0 when a geometry
// is missing.
int symmetric_record(incidence_entry* e, placement_constraint& r)
{
    d_node* d = d_node_of(e);
    if (!d)
        return 1;
    if (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER) {
        r.partner = axis_geometry_of(d);
        double v = 0.0;
        d->measure(&v);
        r.value = v;
        return r.partner != nullptr;
    }
    if (d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) {
        g_node* p = d->first_member();
        g_node* q = d->second_member();
        r.solved = p ? p->frustum() : nullptr;
        r.partner = q ? q->frustum() : nullptr;
        return r.solved && r.partner;
    }
    return 1;
}

int measured_pair(incidence_entry* e0, incidence_entry* e1, placement_constraint& r0, placement_constraint& r1)
{
    const int c0 = code_of(e0);
    const int c1 = code_of(e1);
    if (c0 < 0 || c1 < 0)
        return -1;
    r0 = record_of_entry(e0);
    r1 = record_of_entry(e1);
    if (!r0.moving || !r0.solved || !r1.moving || !r1.solved)
        return -1;
    if (!constraint_value(e0, r0.value) || !constraint_value(e1, r1.value))
        return -1;
    if (!symmetric_record(e0, r0) || !symmetric_record(e1, r1))
        return -1;
    r0.configuration = 0;
    r1.configuration = 0;
    return 8 * c0 + c1;
}

}  // namespace

int construct_from_two(incidence_entry* e0, incidence_entry* e1, int state, int direction, int flag, transform2& t,
                       mirror_composite* frame, double* values)
{
    placement_constraint r0;
    placement_constraint r1;
    int key = measured_pair(e0, e1, r0, r1);
    if (key < 0)
        return -1;
    if (values) {
        values[0] = r0.value;
        values[1] = r1.value;
    }
    // A drag edge is a distance the construction pulls towards its target.
    key += 32 * is_drag_edge_entry(e0) + 4 * is_drag_edge_entry(e1);
    geometry_proxy p0(*r0.moving);
    geometry_proxy p1(*r1.moving);
    r0.moving = &p0;
    r1.moving = &p1;
    // Symmetry edges place against their members and axis: no pre-motion.
    if (is_symmetry_edge_entry(e0) || is_symmetry_edge_entry(e1))
        direction = 0;
    frame_view view(frame);
    if (!view.usable())
        return -1;
    if (frame) {
        view.reflect(0, e0, r0, 1);
        view.reflect(1, e1, r1, 1);
    } else if (direction && !flag) {
        transform2 m;
        average_reference_motion(m, e0, e1);
        pre_move(p0, m, t);
        if (transform2* held = p1.active_transform())
            m.compose_onto(*held);
    }
    switch (key) {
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
    case 2:
        return is_directional(d_node_of(e1)) ? place_mirror_line_then_distance(r1, r0, t)
                                             : place_member_at_distance(r1, r0, state, t);
    case 16:
        return is_directional(d_node_of(e0)) ? place_mirror_line_then_distance(r0, r1, t)
                                             : place_member_at_distance(r0, r1, state, t);
    case 10:
        return place_member_line_at_angle(r1, r0, t);
    case 17:
        return place_member_line_at_angle(r0, r1, t);
    case 11:
        return place_axis_at_angle(r1, r0, t);
    case 25:
        return place_axis_at_angle(r0, r1, t);
    case 18:
        return is_directional(d_node_of(e0)) ? place_double_member(r0, r1, t) : place_double_member(r1, r0, t);
    default:
        return no_pair_case(key);
    }
}

namespace {

// A distance to a line of the ellipse's own parallel or perpendicular
// direction class: the axis form of the concentric scaling serves it.
int distance_along_ellipse_axis(incidence_entry* distance)
{
    g_node* e = distance->node();
    g_node* far = far_geometry_node(distance);
    return e && far && far->kind() == ZEM_LINE && (e->same_parallel_label(far) || e->perpendicular_labels(far));
}

// Concentric with the partner, then scaled until the distance holds.
int concentric_and_distance(incidence_entry* distance, const placement_constraint& q, const placement_constraint& c,
                            transform2& t)
{
    return distance_along_ellipse_axis(distance) ? place_concentric_ellipse_on_axis_line(q, c, t)
                                                 : place_concentric_ellipse_scaled(q, c, t);
}

// Turned by the angle (about its centre), then moved onto the concentric
// partner.
int angle_and_concentric(const placement_constraint& a, const placement_constraint& q, transform2& t)
{
    const int answer = place_curve_at_angle(a, t);
    if (answer < 0)
        return -1;
    geometry_proxy proxy(*q.moving);
    if (transform2* held = proxy.active_transform())
        t.compose_onto(*held);
    placement_constraint moved = q;
    moved.moving = &proxy;
    return place_at_offset(moved, vector2(), t) < 0 ? -1 : answer;
}

// Turned by the angle, then its centre moved onto the mirror image of its
// partner's about the axis.
int angle_and_member(const placement_constraint& a, const placement_constraint& s, transform2& t)
{
    const int answer = place_curve_at_angle(a, t);
    if (answer < 0 || !s.partner)
        return -1;
    geometry_proxy proxy(*s.moving);
    if (transform2* held = proxy.active_transform())
        t.compose_onto(*held);
    mirror_translation(placed_of(proxy), placed_of(*s.solved), seen_of(*s.partner), t);
    return answer;
}

// Turned onto the mirror image of its partner's direction, then moved onto
// the concentric partner.
int member_turn_and_concentric(const placement_constraint& s, const placement_constraint& q, transform2& t)
{
    if (!s.partner)
        return -1;
    mirror_rotation(placed_of(*s.moving), placed_of(*s.solved), seen_of(*s.partner), s.side(), t);
    geometry_proxy proxy(*q.moving);
    if (transform2* held = proxy.active_transform())
        t.compose_onto(*held);
    placement_constraint moved = q;
    moved.moving = &proxy;
    return place_at_offset(moved, vector2(), t) < 0 ? -1 : 2;
}

}  // namespace

int construct_two_on_ellipse(incidence_entry* e0, incidence_entry* e1, transform2& t)
{
    placement_constraint r0;
    placement_constraint r1;
    const int key = measured_pair(e0, e1, r0, r1);
    switch (key) {
    case 1:
        return construct_circle_case(r0, r1, t);
    case 8:
        return construct_circle_case(r1, r0, t);
    case 4:
        return concentric_and_distance(e0, r1, r0, t);
    case 32:
        return concentric_and_distance(e1, r0, r1, t);
    case 12:
        return angle_and_concentric(r0, r1, t);
    case 33:
        return angle_and_concentric(r1, r0, t);
    case 10:
        return angle_and_member(r0, r1, t);
    case 17:
        return angle_and_member(r1, r0, t);
    case 20:
        return member_turn_and_concentric(r0, r1, t);
    case 34:
        return member_turn_and_concentric(r1, r0, t);
    default:
        return no_pair_case(key);
    }
}

namespace {

// Whether the first constraint the walks from a and b both meet (not through
// the ellipse e) is a coincidence.
int common_item_is_coincidence(g_node* e, g_node* a, g_node* b)
{
    if (!a || !b)
        return 0;
    constraint_node* c = a->find_common_reachable(b, 1, e).constraint;
    return c && c->d_type == ZEM_COINCIDENT;
}

// Whether the axis form of the concentric scaling at an angle serves the
// ellipse e: concentric with fc, at a distance from fd, at an angle to fa.
int ellipse_axis_alignment(g_node* e, g_node* fc, g_node* fd, g_node* fa)
{
    if (fd->is_rigid_kind() &&
        !(fa->kind() == ZEM_LINE && (e->same_parallel_label(fa) || e->perpendicular_labels(fa))))
        return 0;
    switch (fd->kind()) {
    case ZEM_POINT:
        return common_item_is_coincidence(e, fa, fc) && common_item_is_coincidence(e, fa, fd);
    case ZEM_LINE:
        return e->perpendicular_labels(fd);
    case ZEM_CIRCLE:
    case geometry_type_circle_variant:
        return common_item_is_coincidence(e, fa, fc) &&
               common_item_is_coincidence(e, fd->find_point_through_identical(), fa);
    default:
        return 0;
    }
}

}  // namespace

int construct_three_on_ellipse(g_node* node, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2,
                               transform2& t)
{
    incidence_entry* const entries[3] = {e0, e1, e2};
    int order[3];
    if (!node || !ellipse_three_order(64 * code_of(e0) + 8 * code_of(e1) + code_of(e2), order))
        return -1;
    placement_constraint r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = record_of_entry(entries[i]);
        r[i].moving = node->frustum();
        r[i].configuration = 0;
        if (!r[i].moving || !r[i].solved || !constraint_value(entries[i], r[i].value))
            return -1;
    }
    const placement_constraint& q = r[order[0]];
    const placement_constraint& c = r[order[1]];
    const placement_constraint& a = r[order[2]];
    g_node* fc = far_geometry_node(entries[order[0]]);
    g_node* fd = far_geometry_node(entries[order[1]]);
    g_node* fa = far_geometry_node(entries[order[2]]);
    return ellipse_axis_alignment(node, fc, fd, fa) ? place_concentric_ellipse_on_axis_at_angle(q, c, a, t)
                                                   : place_concentric_ellipse_scaled_at_angle(q, c, a, t);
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
            if (equations == 2)
                return place_at_offset(r, vector2(), *active);
            if (equations == 5)
                return make_ellipse_identical_in_place(r);
            if (equations == 3) {
                frustum_geometry* axis = axis_geometry_of(d);
                return axis ? place_mirror_ellipse(r, *axis, *active) : -1;
            }
            return -1;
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

namespace {

// A free circle under a concentric constraint and one rim relation: centred on
// the concentric partner with the radius that makes the rim relation hold,
// composed into the circle's geometry and checked; 3 or -1.
int place_concentric_free_circle(g_node* n, incidence_entry* e0, incidence_entry* e1, int direction)
{
    frustum_geometry* g = n->frustum();
    if (!g)
        return -1;
    if (direction) {
        transform2 average;
        average.set_average(far_motion(e0), far_motion(e1));
        average.scale1 = average.scale2 = 1.0;
        n->move_geometry(average);
    }
    for (int k = 0; k < 2; ++k) {
        incidence_entry* concentric = k ? e0 : e1;
        incidence_entry* rim = k ? e1 : e0;
        d_node* d = d_node_of(concentric);
        g_node* far = far_geometry_node(concentric);
        if (!d || d->d_type != ZEM_CONCENTRIC || rim->circle_end_test() || !far || !far->frustum())
            continue;
        placement_constraint r = record_of_entry(rim);
        if (!r.moving || !r.solved || !r.dimension)
            return -1;
        r.value = r.dimension->value();
        return place_circle_and_verify(*far->frustum(), r);
    }
    return -1;
}

}  // namespace

namespace {

// A point placed by two distances to two points ends on the meeting point of
// the two circles about its partners that the construction came to, computed
// from the partners alone, and its active transform is made anew from the
// partners' motion (the turn the construction's pre-motion gives it) and the
// translation that takes the application's point there. Its transform then
// depends on its partners and on nothing of where it started, so the two
// solves of an evaluation, which start from different places, agree to the
// bit along a chain of such points however long; composed onto the start,
// their rounding differed, grew along the chain and made the far points of a
// well-defined chain read under defined.
void settle_on_two_distances(g_node* n, incidence_entry* e0, incidence_entry* e1, int direction,
                             const double values[2])
{
    frustum_geometry* g = n->frustum();
    transform2* t = g ? g->active_transform() : nullptr;
    vector2 held;
    if (n->kind() != ZEM_POINT || !t || !g->held_point(held))
        return;
    vector2 p[2];
    double d[2];
    incidence_entry* const entries[2] = {e0, e1};
    for (int i = 0; i < 2; ++i) {
        d_node* c = d_node_of(entries[i]);
        g_node* far = far_geometry_node(entries[i]);
        vector2 far_held;
        if (!c || c->d_type != ZEM_DISTANCE || entries[i]->node() != n || !far || far->kind() != ZEM_POINT ||
            !far->frustum() || !far->frustum()->held_point(far_held))
            return;
        far->frustum()->point_position(p[i], 1);
        d[i] = std::fabs(values[i]);
    }
    // The construction's two meeting points (two_distance_translation with
    // both ends of the moving point at one place); none near a tangency.
    const double res = active_settings().res_linear;
    const vector2 l = p[0] - p[1];
    const double m = l.length();
    if (m < res || d[0] + d[1] < m + res || std::fabs(d[0] - d[1]) > m - res)
        return;
    const double mm = (d[0] * d[0] - d[1] * d[1]) / (m * m);
    const vector2 f = p[0] * ((1.0 - mm) / 2.0) + p[1] * ((1.0 + mm) / 2.0);
    const double prod = (m + d[0] - d[1]) * (m + d[1] - d[0]) * (d[0] + d[1] + m) * (d[0] + d[1] - m);
    const double h = std::sqrt(prod / (4.0 * m * m * m * m));
    const vector2 a = f + l.perpendicular() * h;
    const vector2 b = f - l.perpendicular() * h;
    vector2 now;
    g->point_position(now, 1);
    const vector2& target = (a - now).length() <= (b - now).length() ? a : b;
    if (!((target - now).length() <= res))
        return;
    transform2 placed;
    if (direction)
        average_reference_motion(placed, e0, e1);
    placed.scale1 = t->scale1;
    placed.scale2 = t->scale2;
    placed.tx = target.x - (placed.cos * held.x + placed.sin * held.y);
    placed.ty = target.y - (-placed.sin * held.x + placed.cos * held.y);
    *t = placed;
}

}  // namespace

int place_from_two(incidence_entry* e0, incidence_entry* e1, int direction, int flag)
{
    g_node* n = e0->node();
    if (!n)
        return -1;
    transform2 t;
    if (n->kind() == 3) {
        const int answer = construct_two_on_ellipse(e0, e1, t);
        if (answer != -1)
            n->move_geometry(t);
        return answer;
    }
    if (pair_fills_free_circle(n, e0, e1))
        return place_concentric_free_circle(n, e0, e1, direction);
    double values[2] = {0.0, 0.0};
    const int plain = flag || !n->has_free_radius() || (e0->circle_end_test() && e1->circle_end_test());
    const int answer = plain ? construct_from_two(e0, e1, n->construction_state, direction, 0, t, nullptr, values)
                             : construct_from_two_radius(n, e0, e1, n->construction_state, direction, t);
    if (answer != -1) {
        n->move_geometry(t);
        if (plain)
            settle_on_two_distances(n, e0, e1, direction, values);
    }
    return answer;
}

namespace {

// Two centre relations among three (keys 24-31 e0 and e1, 40-47 e0 and e2,
// 48-55 e1 and e2): the pair places the circle, then the radius makes the
// remaining rim relation hold. -1 for any other key.
int construct_from_two_centres(g_node* node, incidence_entry* const entries[3], int key, int state, int direction,
                               transform2& t)
{
    int a, b, rim;
    if (key >= 24 && key <= 31) {
        a = 0, b = 1, rim = 2;
    } else if (key >= 40 && key <= 47) {
        a = 0, b = 2, rim = 1;
    } else if (key >= 48 && key <= 55) {
        a = 1, b = 2, rim = 0;
    } else {
        return -1;
    }
    const int placed = construct_from_two(entries[a], entries[b], state, direction, 0, t);
    if (placed == -1 || !node->frustum())
        return -1;
    placement_constraint r = record_of_entry(entries[rim]);
    if (!r.solved || !r.dimension)
        return -1;
    geometry_proxy proxy(*node->frustum());
    if (transform2* held = proxy.active_transform())
        t.compose_onto(*held);
    r.moving = &proxy;
    r.value = r.dimension->value();
    const int scaled = place_circle_at_distance(proxy, r, t);
    return scaled < 0 ? -1 : placed + scaled;
}

}  // namespace

int construct_from_three(g_node* node, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int state,
                         int direction, transform2& t, mirror_composite* frame)
{
    incidence_entry* const entries[3] = {e0, e1, e2};
    int centre[3] = {0, 0, 0};
    const int key = three_circle_key(node, entries, centre, !frame);
    if (key < 0 || key > 55)
        return -1;
    int solver = 0;
    int order[3];
    if (!three_circle_case_of(key, solver, order)) {
        const int answer = construct_from_two_centres(node, entries, key, state, direction, t);
        return answer == -1 || !construction_holds(node, entries, 3, t) ? -1 : answer;
    }
    placement_constraint r[3];
    frame_view view(frame);
    if (!view.usable() || !three_circle_records(node, entries, r))
        return -1;
    for (int i = 0; i < 3; ++i) {
        if (centre[i]) {
            if (!constraint_value(entries[i], r[i].value))
                return -1;
        } else if (r[i].dimension) {
            // A rim relation of the circle itself reaches the dimension's own
            // value.
            r[i].value = r[i].dimension->value();
        }
        view.reflect(i, entries[i], r[i], 1);
    }
    const placement_constraint& a = r[order[0]];
    const placement_constraint& b = r[order[1]];
    const placement_constraint& c = r[order[2]];
    const int answer = three_circle_solvers[solver](a, b, c, state, t);
    return answer == -1 || !construction_holds(node, entries, 3, t, view.geometry()) ? -1 : answer;
}

int place_from_three(incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int direction)
{
    g_node* n = e0->node();
    if (!n)
        return -1;
    const int kind = n->kind();
    if (kind != 2 && kind != 3 && kind != geometry_type_circle_variant)
        return -1;
    transform2 t;
    const int answer = kind == 3 ? construct_three_on_ellipse(n, e0, e1, e2, t)
                                 : construct_from_three(n, e0, e1, e2, n->construction_state, direction, t);
    if (answer != -1)
        n->move_geometry(t);
    return answer;
}

// Set dispatchers.

namespace {

int is_equal_radius(incidence_entry* e)
{
    d_node* d = d_node_of(e);
    return d && d->d_type == ZEM_EQUAL_RADIUS;
}

}  // namespace

int resolve_one_dispatch(int set_kind, incidence_entry* entry, int, g_node*)
{
    return set_kind == 1 || set_kind == 2 ? resolve_by_one(entry) : -1;
}

int construct_one_dispatch(int set_kind, incidence_entry* entry, int state, int direction, int flag, g_node*,
                           transform2& t)
{
    return set_kind == 1 || set_kind == 2 ? construct_from_one(entry, state, direction, flag, t) : -1;
}

int resolve_two_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, int flag, g_node* circle)
{
    if (set_kind == 1 || (set_kind == 2 && flag))
        return resolve_by_two(e0, e1, set_kind == 1 ? flag : 1);
    if (set_kind != 2)
        return -1;
    if (is_equal_radius(e0))
        return resolve_by_one(e1);
    if (is_equal_radius(e1))
        return resolve_by_one(e0);
    return circle ? resolve_by_two_radius(circle, e0, e1) : -1;
}

int construct_two_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, int state, int direction, int flag,
                           g_node* circle, transform2& t)
{
    if (set_kind == 1 || (set_kind == 2 && flag))
        return construct_from_two(e0, e1, state, direction, set_kind == 1 ? flag : 1, t);
    if (set_kind != 2)
        return -1;
    for (int k = 0; k < 2; ++k) {
        incidence_entry* tie = k ? e1 : e0;
        if (!is_equal_radius(tie))
            continue;
        // The member circle takes its far circle's radius; the other
        // constraint then places it alone.
        g_node* near = tie->node();
        g_node* far = far_geometry_node(tie);
        if (!near || !far || !near->frustum() || !far->frustum())
            return -1;
        scale_radius(*near->frustum(), *far->frustum(), t);
        return construct_one(k ? e0 : e1, direction, 0, t, 1);
    }
    return circle ? construct_from_two_radius(circle, e0, e1, state, direction, t) : -1;
}

int resolve_three_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, g_node* circle)
{
    return set_kind == 2 && circle ? resolve_by_three(circle, e0, e1, e2) : -1;
}

int construct_three_dispatch(int set_kind, incidence_entry* e0, incidence_entry* e1, incidence_entry* e2, int state,
                             int direction, g_node* circle, transform2& t)
{
    return set_kind == 2 && circle ? construct_from_three(circle, e0, e1, e2, state, direction, t) : -1;
}

// Frame variants.

namespace {

// The entry of the two or three left when the first equal-radius entry is
// dropped, or -1 when none is one.
int equal_radius_index(incidence_entry* const* entries, int count)
{
    for (int i = 0; i < count; ++i)
        if (is_equal_radius(entries[i]))
            return i;
    return -1;
}

// Ties the members' radii to the far node of the equal-radius entry.
void tie_frame_radii(mirror_composite* frame, incidence_entry* tie)
{
    if (g_node* far = far_geometry_node(tie))
        frame->tie_radii(far);
}

}  // namespace

int resolve_one_in_frame(mirror_composite* frame, incidence_entry* entry) { return resolve_by_one(entry, frame); }

int construct_one_in_frame(mirror_composite* frame, incidence_entry* entry, int state, transform2& t)
{
    return construct_from_one(entry, state, 0, 0, t, frame);
}

int resolve_two_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1,
                         int radius_free)
{
    if (!radius_free)
        return resolve_by_two(e0, e1, 0, frame);
    incidence_entry* const entries[2] = {e0, e1};
    const int tie = equal_radius_index(entries, 2);
    if (tie >= 0)
        return resolve_by_one(entries[1 - tie], frame);
    return resolve_by_two_radius(node, e0, e1, frame);
}

int construct_two_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1, int state,
                           transform2& t, int radius_free)
{
    if (!radius_free)
        return construct_from_two(e0, e1, state, 0, 0, t, frame);
    incidence_entry* const entries[2] = {e0, e1};
    const int tie = equal_radius_index(entries, 2);
    if (tie < 0)
        return construct_from_two_radius(node, e0, e1, state, 0, t, frame);
    tie_frame_radii(frame, entries[tie]);
    const int answer = construct_from_one(entries[1 - tie], state, 0, 0, t, frame);
    return answer == -1 ? -1 : answer + 1;
}

int resolve_three_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1,
                           incidence_entry* e2)
{
    incidence_entry* const entries[3] = {e0, e1, e2};
    const int tie = equal_radius_index(entries, 3);
    if (tie < 0)
        return resolve_by_three(node, e0, e1, e2, frame);
    const int a = tie == 0 ? 1 : 0;
    const int b = tie == 2 ? 1 : 2;
    return resolve_by_two(entries[a], entries[b], 0, frame);
}

int construct_three_in_frame(mirror_composite* frame, g_node* node, incidence_entry* e0, incidence_entry* e1,
                             incidence_entry* e2, int state, transform2& t)
{
    incidence_entry* const entries[3] = {e0, e1, e2};
    const int tie = equal_radius_index(entries, 3);
    if (tie < 0)
        return construct_from_three(node, e0, e1, e2, state, 0, t, frame);
    tie_frame_radii(frame, entries[tie]);
    const int a = tie == 0 ? 1 : 0;
    const int b = tie == 2 ? 1 : 2;
    const int answer = construct_from_two(entries[a], entries[b], state, 0, 0, t, frame);
    return answer == -1 ? -1 : answer + 1;
}

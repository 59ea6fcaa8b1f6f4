// The residual rows and Jacobian rows of the terms whose ends are points,
// circles and lines, the radius rows, the collinear distance and the gauge.
// The curve dimension rows: the curve measure on ellipse and parametric-curve
// ends and the contact rows of both curve ends.

#include "configuration/configuration_signs.h"
#include "geometry/configuration_codes.h"
#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_curves.h"
#include "geometry/geometry_object_values.h"
#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/e_node.h"
#include "model/equation_term.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/help_location.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/curve_end_parameters.h"
#include "numeric/terms/dimension_ends.h"
#include "numeric/terms/equation_queries.h"
#include "numeric/terms/row_derivatives.h"
#include "numeric/terms/second_derivatives.h"

#include <cmath>
#include <optional>

namespace {

constexpr double two_pi = 6.283185307179586;

double second_tolerance() { return active_settings().res_angular; }
double angle_factor() { return active_settings().angle_scale; }

// The side (1 or 2) the dimension recorded when it was placed; 0 when none
// was, and both side signs stay +1.
int recorded_side(d_node* d) { return d && d->end_object ? d->end_object->sense : 0; }

// Geometry the engine made itself (no host geometry behind it).
bool is_internal_geometry(g_node* g)
{
    frustum_geometry* f = g->frustum();
    return !f || !f->application;
}

plain_geometry values_of(g_node* g) { return values_of_node(g); }

// Point-like ends: points, circles and circle variants.
bool point_like(int type) { return type == ZEM_POINT || is_circle_type(type); }

// The first free variable of g's entry, or -1.
int first_free_variable(numeric_subsystem* s, g_node* g)
{
    numeric_geometry_entry* e = s && g ? s->entry_of(g) : nullptr;
    if (!e || e->freedom_count() == 0 || e->freedom_state(0) != freedom_free)
        return -1;
    return e->variable_slot(0);
}

// The record g's derivatives are written into: its own, else its entry's.
geometry_variables* record_of(numeric_subsystem* s, g_node* g)
{
    numeric_geometry_entry* e = s && g ? s->entry_of(g) : nullptr;
    if (!e || !e->variables)
        return nullptr;
    geometry_variables* own = s->variables_of(g);
    return own ? own : e->variables;
}

// The values of g with the centre, scale and sense of its record.
freedom_frame frame_of(numeric_subsystem* s, g_node* g, const plain_geometry& v)
{
    freedom_frame f;
    f.geometry = v;
    if (geometry_variables* own = record_of(s, g)) {
        f.centre = own->centre;
        f.scale = own->scale;
        f.reversed = own->reversed;
    }
    return f;
}

// Scatters the derivatives written in g's record into row; a member of a
// rigid set goes through the set's freedoms.
void scatter_written(numeric_subsystem* s, num_matrix& j, num_vector& steps, int row, g_node* g,
                     const plain_geometry& v, geometry_variables& own)
{
    numeric_geometry_entry* e = s->entry_of(g);
    g_node* holder = e->node;
    if (holder && holder != g && holder->kind() == ZEM_SET) {
        geometry_variables& set = *e->variables;
        double chained[3];
        set_chain(v.type, v.position, v.direction, own.centre, own.scale, own.centre_only, own.partials,
                  set.centre, set.scale, chained);
        set.reset();
        for (int i = 0; i < 3; ++i)
            set.partials[i] = chained[i];
        scatter_row(j, steps, row, *e, set, ZEM_SET, second_tolerance());
        return;
    }
    scatter_row(j, steps, row, *e, own, v.type, second_tolerance());
}

// Writes the derivatives of g by its freedoms into its record and scatters
// them into row. angular: the turn freedom's step scale becomes scale x 2 pi.
void scatter_end(numeric_subsystem* s, num_matrix& j, num_vector& steps, int row, g_node* g,
                 const plain_geometry& v, const geometry_gradient& gradient, bool angular)
{
    geometry_variables* own = record_of(s, g);
    if (!own)
        return;
    write_partials(*own, frame_of(s, g, v), gradient);
    const int turn = numeric_subsystem::rotation_freedom(v.type);
    if (angular && turn >= 0)
        own->step_scales[turn] = own->scale * two_pi;
    scatter_written(s, j, steps, row, g, v, *own);
}

// The driving variable of c and the equal-distance group of a member
// distance: -1 each.
void driving_columns(numeric_subsystem* s, num_matrix& j, int row, constraint_node* c)
{
    if (!c)
        return;
    if (v_node* v = c->variable())
        add_driving_column(j, row, first_free_variable(s, v));
    if (d_node* d = c->as_d_node())
        if (distance_group_node* group = d->distance_group_link())
            add_driving_column(j, row, first_free_variable(s, group));
}

// The row of a two-ended dimension with its gradients (0 first end, 1 second).
struct dimension_row {
    row_value row;
    bool angular = false;
    // Distance rows take the circle radius columns of the configuration signs.
    bool radius_columns = false;
};

bool curve_kind(int type) { return type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC; }
// Lines and curves: the ends an angle is measured between.
bool turning(int type) { return type == ZEM_LINE || curve_kind(type); }

// The rows of a dimension with a curve end that are not curve measures: the
// centres of concentric geometry, a coincidence of two curves by position,
// turn and radii (the turn angle-scaled and brought into [-pi, pi]) and the
// equal-radius codes of ellipses.
dimension_row curve_pair_row(int d_type, const plain_geometry& g1, const plain_geometry& g2, int i)
{
    dimension_row out;
    const bool both = curve_kind(g1.type) && curve_kind(g2.type);
    const bool ellipses = g1.type == ZEM_ELLIPSE && g2.type == ZEM_ELLIPSE;
    if (d_type == ZEM_CONCENTRIC || (both && d_type == ZEM_COINCIDENT && i < 2)) {
        if (i < 2)
            out.row = position_difference_row(g1, g2, i);
    } else if (both && d_type == ZEM_COINCIDENT && i == 2) {
        out.row = angle_row(g1, g2, 0.0, angle_factor());
        out.angular = true;
    } else if (ellipses && ((d_type == ZEM_COINCIDENT && i == 3) || d_type == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS)) {
        out.row = radius_difference_row(g1, g2, 0);
    } else if (ellipses && ((d_type == ZEM_COINCIDENT && i == 4) || d_type == ZEM_INTERNAL_EQUAL_MINOR_RADIUS)) {
        out.row = radius_difference_row(g1, g2, 1);
    }
    return out;
}

// d's target value, its measured type into type; a member distance measures
// against its group's common distance.
double target_of(d_node* d, int& type)
{
    double target = 0.0;
    d->numeric_target(&type, &target);
    if (distance_group_node* group = d->distance_group_link())
        target += group->distance;
    return target;
}

dimension_row measure_row(d_node* d, const plain_geometry& g1, const plain_geometry& g2, int i)
{
    dimension_row out;
    int type = d->d_type;
    const double target = target_of(d, type);
    const double u = dimension_side_sign(d);
    switch (dimension_row_form_of(d, g1.type, g2.type)) {
    case dimension_row_form::angle:
        out.row = angle_row(g1, g2, target, angle_factor());
        out.angular = true;
        break;
    case dimension_row_form::curve:
        return curve_pair_row(d->d_type, g1, g2, i);
    case dimension_row_form::position:
        out.row = position_difference_row(g1, g2, i);
        break;
    case dimension_row_form::radius:
        out.row = radius_difference_row(g1, g2, 0);
        break;
    case dimension_row_form::point_distance:
        out.row = point_distance_row(g1, g2);
        out.row.value -= target;
        out.radius_columns = true;
        break;
    case dimension_row_form::point_line:
        out.row = point_line_row(g1, g2, u);
        out.row.value -= target;
        out.radius_columns = true;
        break;
    case dimension_row_form::line_point:
        out.row = point_line_row(g2, g1, u);
        out.row.value -= target;
        std::swap(out.row.gradient[0], out.row.gradient[1]);
        out.radius_columns = true;
        break;
    case dimension_row_form::line_line:
        out.row = line_line_distance_row(g1, g2, u);
        out.row.value -= target;
        break;
    case dimension_row_form::none:
        break;
    }
    return out;
}

// d(target)/d(radius) of each end of a distance under code: the target is
// s2 (value - s0 r1 + s1 r2) for every code but 0 (configuration_signs).
void target_radius_rates(int code, double out[2])
{
    int s0 = 0, s1 = 0, s2 = 1;
    configuration_signs(code, s0, s1, s2);
    out[0] = code == 0 ? 0.0 : -s2 * s0;
    out[1] = code == 0 ? 0.0 : s2 * s1;
}

// Circle radius columns of a distance: minus the target's rates by the
// radii; a circle attached at its centre gets none.
void add_radius_columns(d_node* d, const plain_geometry& g1, const plain_geometry& g2, row_value& r)
{
    double rates[2];
    target_radius_rates(d->configuration, rates);
    incidence_entry* first = d->first_entry;
    incidence_entry* second = first ? first->partner : nullptr;
    if (g1.type == ZEM_CIRCLE && !(first && first->circle_end_test()))
        r.gradient[0].radius = -rates[0];
    if (g2.type == ZEM_CIRCLE && !(second && second->circle_end_test()))
        r.gradient[1].radius = -rates[1];
}

// The evaluators of the two ends of a curve dimension.
struct end_curves {
    node_curve curve[2];

    explicit end_curves(g_node* const ends[2]) : curve{node_curve(ends[0]), node_curve(ends[1])} {}
    const curve_evaluator* at(int i) const { return curve[i].get(); }
};

// The help data of d's end object as seen from geometry on towards other.
dimension_end_data end_data_for(d_node* d, g_node* on, g_node* other)
{
    frustum_geometry* a = on ? on->frustum() : nullptr;
    frustum_geometry* b = other ? other->frustum() : nullptr;
    return end_data_of(d ? d->end_object.get() : nullptr, a, b, d ? d->d_type : 0);
}

double curve_target(d_node* d)
{
    int type = d->d_type;
    return target_of(d, type);
}

// Whether a dimension_term row between v1 and v2 is the curve measure at the
// closest parameters: P-K and K-P but a concentric, L-K and K-L but the
// angular types, K-K distances and tangencies.
bool curve_measured(int d_type, const plain_geometry& v1, const plain_geometry& v2)
{
    return curve_measured_row(d_type, v1.type, v2.type);
}

// Row 0 of a curve dimension at (t1, t2) less its target, with the radius
// columns of its circle ends. With a coded configuration (when coded is set)
// the measure is replaced end by end by configured_value_with_radius and the
// target by the dimension's value; the columns follow the radii through the
// measure and the target alike. A circle attached at its centre gets no
// radius column.
curve_measure_value curve_dimension_row(numeric_subsystem* s, d_node* d, g_node* const ends[2],
                                        const plain_geometry v[2], const end_curves& curves, double t1, double t2,
                                        bool coded)
{
    const double u = recorded_side(d) == 2 ? -1.0 : 1.0, v_sign = recorded_side(d) == 1 ? -1.0 : 1.0;
    curve_measure_value m = curve_measure_row(frame_of(s, ends[0], v[0]), t1, frame_of(s, ends[1], v[1]), t2, u,
                                              v_sign, curves.at(0), curves.at(1));
    const int code = d->configuration;
    double target = curve_target(d);
    int s0 = 0, s1 = 0, s2 = 1;
    configuration_signs(code, s0, s1, s2);
    // The rates of the running value and target by the radius of each end.
    double value_rate[2] = {0.0, 0.0}, target_rate[2];
    target_radius_rates(code, target_rate);
    if (coded && is_coded_configuration(code)) {
        for (int e = 0; e < 2; ++e) {
            if (v[e].type != ZEM_CIRCLE)
                continue;
            m.value = configured_value_with_radius(geometry_values(v[e]), code, e == 0 ? 1 : 0, m.value, target);
            for (int k = 0; k < 2; ++k) {
                for (double& p : m.partials[k])
                    p *= s2;
                m.parameter[k] *= s2;
                value_rate[k] = s2 * value_rate[k] + (e == 0 ? -s1 : s0) * target_rate[k] +
                                (k == e ? (e == 0 ? s0 : -s1) : 0.0);
                target_rate[k] = 0.0;
            }
            target = d->end_object ? d->end_object->value() : target;
        }
    }
    incidence_entry* entries[2] = {d->first_entry, d->first_entry ? d->first_entry->partner : nullptr};
    for (int e = 0; e < 2; ++e)
        if (v[e].type == ZEM_CIRCLE && !(entries[e] && entries[e]->circle_end_test()))
            m.partials[e][2] += value_rate[e] - target_rate[e];
    m.value -= target;
    return m;
}

// The curve measure of a dimension_term row at the closest parameters of the
// curve ends, searched from the dimension's end data.
curve_measure_value closest_curve_measure(numeric_subsystem* s, d_node* d, g_node* const ends[2],
                                          const plain_geometry v[2], const end_curves& curves)
{
    double t[2] = {0.0, 0.0};
    searched_curve_parameters(d, ends, v, t);
    return curve_dimension_row(s, d, ends, v, curves, t[0], t[1], false);
}

// The columns of the contact row of curve end c with the other end o:
// curve_contact_derivatives into both records, scattered, with both
// parameter columns.
void contact_columns(numeric_subsystem* s, num_matrix& j, num_vector& steps, int row, g_node* const ends[2],
                     const plain_geometry v[2], const end_curves& curves, const curve_parameter parameters[2], int c,
                     int tangent)
{
    const int o = 1 - c;
    geometry_variables* records[2] = {record_of(s, ends[0]), record_of(s, ends[1])};
    geometry_variables scratch_c(nullptr), scratch_o(nullptr);
    geometry_variables& rc = records[c] ? *records[c] : scratch_c;
    geometry_variables& ro = records[o] ? *records[o] : scratch_o;
    curve_contact_derivatives(geometry_values(v[c], curves.at(c)), rc, geometry_values(v[o], curves.at(o)), ro,
                              parameters[c].value, parameters[o].value, tangent);
    // The parameter rates are read before the scatter: a set member's record
    // is its set's, which the set chain resets.
    const double rate_c = rc.parameter_derivative, step_c = rc.parameter_step_scale;
    const double rate_o = ro.parameter_derivative, step_o = ro.parameter_step_scale;
    if (records[c])
        scatter_written(s, j, steps, row, ends[c], v[c], rc);
    if (records[o])
        scatter_written(s, j, steps, row, ends[o], v[o], ro);
    add_parameter_column(j, steps, row, parameters[c].variable, parameters[c].fixed, rate_c, step_c);
    add_parameter_column(j, steps, row, parameters[o].variable, parameters[o].fixed, rate_o, step_o);
}

// Writes one geometry's freedom partials and its curve parameter derivative
// into its record and scatters them into row (the parameter column is the
// caller's).
void write_record(numeric_subsystem* s, num_matrix& j, num_vector& steps, int row, g_node* g,
                  const plain_geometry& v, const double partials[5], double parameter, double parameter_step)
{
    geometry_variables* own = record_of(s, g);
    if (!own)
        return;
    own->reset();
    for (int i = 0; i < 5; ++i)
        own->partials[i] = partials[i];
    own->centre_only = point_like(v.type) ? 1 : 0;
    own->parameter_derivative = parameter;
    own->parameter_step_scale = parameter_step;
    scatter_written(s, j, steps, row, g, v, *own);
}

// Writes a curve measure's derivatives into the records of both ends and
// scatters them into row (the parameter columns are the caller's).
void write_curve_measure(numeric_subsystem* s, num_matrix& j, num_vector& steps, int row, g_node* const ends[2],
                         const plain_geometry v[2], const curve_measure_value& m)
{
    for (int e = 0; e < 2; ++e)
        write_record(s, j, steps, row, ends[e], v[e], m.partials[e], m.parameter[e], m.parameter_step_scale[e]);
}

}  // namespace

plain_geometry values_of_node(g_node* g)
{
    frustum_geometry* f = g ? g->frustum() : nullptr;
    if (!f)
        return plain_geometry::other(geometry_type_none, {});
    plain_geometry v = read_plain_geometry(*f);
    // A parametric curve turns with its own direction.
    if (v.type == ZEM_PARAMETRIC)
        f->direction(v.direction, 1);
    return v;
}

bool curve_measured_row(int d_type, int type1, int type2)
{
    const bool k1 = curve_kind(type1), k2 = curve_kind(type2);
    if (!k1 && !k2)
        return false;
    if (k1 && k2)
        return d_type == ZEM_DISTANCE || d_type == ZEM_TANGENT;
    const int other = k1 ? type2 : type1;
    if (point_like(other))
        return d_type != ZEM_CONCENTRIC;
    if (other == ZEM_LINE)
        return d_type != ZEM_ANGLE && d_type != ZEM_PARALLEL && d_type != ZEM_PERPENDICULAR;
    return false;
}

void searched_curve_parameters(d_node* d, g_node* const ends[2], const plain_geometry v[2], double t[2])
{
    const end_curves curves(ends);
    const geometry_values g[2] = {geometry_values(v[0], curves.at(0)), geometry_values(v[1], curves.at(1))};
    t[0] = t[1] = 0.0;
    const bool k1 = curve_kind(v[0].type), k2 = curve_kind(v[1].type);
    if (k1 && k2) {
        curve_pair_parameters(t[0], t[1], g[0], g[1], end_data_for(d, ends[0], ends[1]));
    } else if (k1 || k2) {
        const int k = k1 ? 0 : 1;
        const dimension_end_data seed = end_data_for(d, ends[k], ends[1 - k]);
        closest_parameters(t[k], g[k], &seed, g[1 - k]);
    }
}

dimension_row_form dimension_row_form_of(d_node* d, int type1, int type2)
{
    if (!d)
        return dimension_row_form::none;
    // The measured type, as the target query answers it (without asking the
    // host for the value).
    const int type = d->measured_d_type();
    const int dt = d->d_type;
    if (type == ZEM_ANGLE)
        return turning(type1) && turning(type2) ? dimension_row_form::angle : dimension_row_form::none;
    if (curve_kind(type1) || curve_kind(type2))
        return dimension_row_form::curve;
    if (point_like(type1) && point_like(type2)) {
        if (dt == ZEM_CONCENTRIC || (dt == ZEM_COINCIDENT && type1 == type2))
            return dimension_row_form::position;
        if (dt == ZEM_EQUAL_RADIUS)
            return dimension_row_form::radius;
        return dimension_row_form::point_distance;
    }
    if (point_like(type1) && type2 == ZEM_LINE)
        return dimension_row_form::point_line;
    if (type1 == ZEM_LINE && point_like(type2))
        return dimension_row_form::line_point;
    if (type1 == ZEM_LINE && type2 == ZEM_LINE)
        return dimension_row_form::line_line;
    return dimension_row_form::none;
}

double dimension_side_sign(d_node* d) { return recorded_side(d) == 2 ? -1.0 : 1.0; }

bool dimension_term::is_objective() const
{
    d_node* d = dimension();
    numeric_subsystem* s = subsystem();
    return d && s && d->is_drag_edge() && list() == &s->objective_list;
}

void dimension_term::residuals(num_vector& r)
{
    d_node* d = dimension();
    if (!d)
        return;
    const plain_geometry g1 = values_of(end_geometry(d, 0)), g2 = values_of(end_geometry(d, 1));
    if (is_objective()) {
        r.at(first_row) = drag_row(g1, g2).value;
        return;
    }
    if (curve_measured(d->d_type, g1, g2)) {
        g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
        const plain_geometry v[2] = {g1, g2};
        const end_curves curves(ends);
        r.at(first_row) = closest_curve_measure(subsystem(), d, ends, v, curves).value;
        return;
    }
    for (int i = 0; i < row_count; ++i)
        r.at(first_row + i) = measure_row(d, g1, g2, i).row.value;
}

void dimension_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    d_node* d = dimension();
    if (!d)
        return;
    numeric_subsystem* s = subsystem();
    g_node* a = end_geometry(d, 0);
    g_node* b = end_geometry(d, 1);
    const plain_geometry g1 = values_of(a), g2 = values_of(b);
    if (is_objective()) {
        const row_value m = drag_row(g1, g2);
        scatter_end(s, j, steps, first_row, a, g1, m.gradient[0], false);
        scatter_end(s, j, steps, first_row, b, g2, m.gradient[1], false);
        return;
    }
    if (curve_measured(d->d_type, g1, g2)) {
        if (!s)
            return;
        g_node* ends[2] = {a, b};
        const plain_geometry v[2] = {g1, g2};
        const end_curves curves(ends);
        write_curve_measure(s, j, steps, first_row, ends, v, closest_curve_measure(s, d, ends, v, curves));
        driving_columns(s, j, first_row, d);
        return;
    }
    for (int i = 0; i < row_count; ++i) {
        dimension_row m = measure_row(d, g1, g2, i);
        if (m.radius_columns)
            add_radius_columns(d, g1, g2, m.row);
        scatter_end(s, j, steps, first_row + i, a, g1, m.row.gradient[0], m.angular);
        scatter_end(s, j, steps, first_row + i, b, g2, m.row.gradient[1], m.angular);
        driving_columns(s, j, first_row + i, d);
    }
}

namespace {

// The contact row of a curve dimension: (end 1 at t1, end 2 at t2, 0) for
// the first curve, (end 2, end 1, tangent when three rows) for the second.
struct contact_row {
    int curve_end;
    int tangent;
};

// The contact rows of t in order: the first curve end's when its parameter
// is a variable, then the second's. Answers their count.
int contact_rows(const curve_dimension_term& t, contact_row out[2])
{
    int n = 0;
    if (t.parameters[0].variable >= 0 && !t.parameters[0].fixed)
        out[n++] = {0, 0};
    if (t.parameters[1].variable >= 0 && !t.parameters[1].fixed)
        out[n++] = {1, t.row_count == 3 ? 1 : 0};
    return n;
}

}  // namespace

void curve_dimension_term::residuals(num_vector& r)
{
    d_node* d = dimension();
    if (!d)
        return;
    numeric_subsystem* s = subsystem();
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    const plain_geometry v[2] = {values_of(ends[0]), values_of(ends[1])};
    const end_curves curves(ends);
    for (int i = 0; i < row_count; ++i)
        r.at(first_row + i) = 0.0;
    r.at(first_row) =
        curve_dimension_row(s, d, ends, v, curves, parameters[0].value, parameters[1].value, true).value;
    contact_row rows[2];
    const int n = contact_rows(*this, rows);
    for (int k = 0; k < n && 1 + k < row_count; ++k) {
        const int c = rows[k].curve_end, o = 1 - c;
        r.at(first_row + 1 + k) =
            curve_contact_residual(geometry_values(v[c], curves.at(c)), geometry_values(v[o], curves.at(o)),
                                   parameters[c].value, parameters[o].value, rows[k].tangent);
    }
}

void curve_dimension_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    d_node* d = dimension();
    numeric_subsystem* s = subsystem();
    if (!d || !s)
        return;
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    const plain_geometry v[2] = {values_of(ends[0]), values_of(ends[1])};
    const end_curves curves(ends);
    const curve_measure_value m =
        curve_dimension_row(s, d, ends, v, curves, parameters[0].value, parameters[1].value, true);
    write_curve_measure(s, j, steps, first_row, ends, v, m);
    for (int e = 0; e < 2; ++e) {
        add_parameter_column(j, steps, first_row, parameters[e].variable, parameters[e].fixed, m.parameter[e],
                             m.parameter_step_scale[e]);
    }
    driving_columns(s, j, first_row, d);
    contact_row rows[2];
    const int n = contact_rows(*this, rows);
    for (int k = 0; k < n && 1 + k < row_count; ++k) {
        contact_columns(s, j, steps, first_row + 1 + k, ends, v, curves, parameters, rows[k].curve_end,
                        rows[k].tangent);
    }
}

namespace {

// The foot row (p - c(t)) . unit(T(t)) of a point p on a curve and its
// parameter derivative (p - c) . (C - (u . C) u) / |T| - |T|.
struct foot_row {
    double value = 0.0;
    double derivative = 0.0;
};

foot_row foot_row_at(const curve_evaluator& curve, double t, const vector2& p)
{
    vector2 c, first, second;
    curve.evaluate(t, c, first, second);
    double n = first.length();
    if (n <= active_settings().small_tolerance)
        n = 1.0;
    const vector2 unit = first * (1.0 / n);
    foot_row out;
    out.value = (p - c).dot(unit);
    out.derivative = (p - c).dot(second - unit * unit.dot(second)) / n - n;
    return out;
}

// The evaluator of a curve end: the parametric end's object evaluator, an
// ellipse by its values.
struct curve_end_evaluator {
    std::optional<object_curve_evaluator> object;
    std::optional<ellipse_curve_evaluator> by_values;

    curve_end_evaluator(g_node* g, const plain_geometry& v)
    {
        if (g && g->kind() == ZEM_PARAMETRIC && g->frustum())
            object.emplace(*g->frustum());
        else if (v.type == ZEM_ELLIPSE)
            by_values.emplace(v.as_ellipse());
    }
    const curve_evaluator* get() const
    {
        return object ? static_cast<const curve_evaluator*>(&*object)
                      : by_values ? static_cast<const curve_evaluator*>(&*by_values) : nullptr;
    }
};

}  // namespace

namespace {

// The member points of a contact: the known ones, else the two ends of the
// rigid constraint the contact entry belongs to.
void contact_points(const set_curve_tangent_term& t, g_node* out[2])
{
    out[0] = t.member_point1 ? t.member_point1 : entry_geometry(t.contact);
    out[1] = t.member_point2 ? t.member_point2 : entry_geometry(t.contact ? t.contact->partner : nullptr);
}

// The rows a set tangency has while only member points are known: row 0 the
// curve measure, then for each curve (rows 1 and 2) a pinning row when its
// member point is known, else its contact row when its parameter is a
// variable (the second curve's with the tangent flag).
bool pinned(const set_curve_tangent_term& t, int curve) { return curve == 0 ? t.member_point1 : t.member_point2; }

bool contact_variable(const curve_parameter& p) { return p.variable >= 0 && !p.fixed; }

}  // namespace

void set_curve_tangent_term::residuals(num_vector& r)
{
    d_node* d = dimension();
    if (!d || (!contact && !member_point1 && !member_point2)) {
        curve_dimension_term::residuals(r);
        return;
    }
    numeric_subsystem* s = subsystem();
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    const plain_geometry v[2] = {values_of(ends[0]), values_of(ends[1])};
    const end_curves curves(ends);
    for (int i = 0; i < row_count; ++i)
        r.at(first_row + i) = 0.0;
    if (!contact) {
        r.at(first_row) =
            curve_dimension_row(s, d, ends, v, curves, parameters[0].value, parameters[1].value, true).value;
        for (int c = 0; c < 2 && 1 + c < row_count; ++c)
            if (!pinned(*this, c) && contact_variable(parameters[c]))
                r.at(first_row + 1 + c) = curve_contact_residual(geometry_values(v[c], curves.at(c)),
                                                                 geometry_values(v[1 - c], curves.at(1 - c)),
                                                                 parameters[c].value, parameters[1 - c].value, c);
        return;
    }
    g_node* points[2];
    contact_points(*this, points);
    for (int i = 0; i < 2; ++i) {
        const curve_end_evaluator e(ends[i], v[i]);
        r.at(first_row + i) = e.get() && points[i]
                                  ? foot_row_at(*e.get(), parameters[i].value, values_of(points[i]).position).value
                                  : 0.0;
    }
    if (row_count > 2)
        r.at(first_row + 2) = curve_contact_residual(geometry_values(v[1], curves.at(1)),
                                                     geometry_values(v[0], curves.at(0)), parameters[1].value,
                                                     parameters[0].value, 1);
}

void set_curve_tangent_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    d_node* d = dimension();
    numeric_subsystem* s = subsystem();
    if (!d || !s || (!contact && !member_point1 && !member_point2)) {
        curve_dimension_term::add_jacobian_rows(j, steps);
        return;
    }
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    const plain_geometry v[2] = {values_of(ends[0]), values_of(ends[1])};
    const end_curves curves(ends);
    if (!contact) {
        const curve_measure_value m =
            curve_dimension_row(s, d, ends, v, curves, parameters[0].value, parameters[1].value, true);
        write_curve_measure(s, j, steps, first_row, ends, v, m);
        for (int e = 0; e < 2; ++e)
            add_parameter_column(j, steps, first_row, parameters[e].variable, parameters[e].fixed, m.parameter[e],
                                 m.parameter_step_scale[e]);
        driving_columns(s, j, first_row, d);
        for (int c = 0; c < 2 && 1 + c < row_count; ++c) {
            if (pinned(*this, c))
                add_parameter_column(j, steps, first_row + 1 + c, parameters[c].variable, parameters[c].fixed, 1.0,
                                     100.0);
            else if (contact_variable(parameters[c]))
                contact_columns(s, j, steps, first_row + 1 + c, ends, v, curves, parameters, c, c);
        }
        return;
    }
    g_node* points[2];
    contact_points(*this, points);
    // The point and its curve move together: only the parameter moves the
    // foot row.
    for (int i = 0; i < 2; ++i) {
        const curve_end_evaluator e(ends[i], v[i]);
        if (!e.get() || !points[i])
            continue;
        const foot_row f = foot_row_at(*e.get(), parameters[i].value, values_of(points[i]).position);
        geometry_variables* own = record_of(s, ends[i]);
        add_parameter_column(j, steps, first_row + i, parameters[i].variable, parameters[i].fixed, f.derivative,
                             own ? own->parameter_step_scale : 100.0);
    }
    if (row_count > 2)
        contact_columns(s, j, steps, first_row + 2, ends, v, curves, parameters, 1, 1);
}

void r_node_term::residuals(num_vector& r)
{
    if (r_node* n = constraint ? constraint->as_r_node() : nullptr)
        r.at(first_row) = n->residual(subsystem());
}

void r_node_term::add_jacobian_rows(num_matrix& j, num_vector&)
{
    r_node* n = constraint ? constraint->as_r_node() : nullptr;
    numeric_subsystem* s = subsystem();
    if (!n || !s)
        return;
    g_node* g = n->g_node_of();
    numeric_geometry_entry* e = s->entry_of(g);
    const int freedom = n->d_type == ZEM_MAJOR_RADIUS ? 3 : n->d_type == ZEM_MINOR_RADIUS ? 4 : 2;
    if (e && freedom < e->freedom_count() && e->freedom_state(freedom) == freedom_free)
        j.at(first_row, e->variable_slot(freedom)) += 1.0;
    driving_columns(s, j, first_row, n);
}

void collinear_distance_term::residuals(num_vector& r)
{
    int type = 0;
    const double target = distance ? target_of(distance, type) : 0.0;
    const double u = recorded_side(distance) == 2 ? -1.0 : 1.0;
    r.at(first_row) =
        collinear_distance_row(values_of(first_point), values_of(second_point), values_of(line), u, target).value;
}

void collinear_distance_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    numeric_subsystem* s = subsystem();
    const plain_geometry p1 = values_of(first_point), p2 = values_of(second_point), l = values_of(line);
    const row_value row = collinear_distance_row(p1, p2, l, recorded_side(distance) == 2 ? -1.0 : 1.0, 0.0);
    scatter_end(s, j, steps, first_row, first_point, p1, row.gradient[0], false);
    scatter_end(s, j, steps, first_row, second_point, p2, row.gradient[1], false);
    scatter_end(s, j, steps, first_row, line, l, row.gradient[2], false);
    driving_columns(s, j, first_row, distance);
}

namespace {

struct symmetry_values {
    g_node* nodes[3] = {nullptr, nullptr, nullptr};
    plain_geometry values[3];
    vector2 centre;
    int side = 0;
    bool usable = false;
};

// The members and axis of the term's symmetry, the subsystem's centre (the
// rows meet the axis at its point nearest the centre) and the symmetric
// term's side code.
symmetry_values symmetry_values_of(const symmetry_term& t)
{
    symmetry_values v;
    d_node* d = t.edges[0];
    if (!d)
        return v;
    v.nodes[0] = d->first_member();
    v.nodes[1] = d->second_member();
    v.nodes[2] = d->axis_node();
    for (int i = 0; i < 3; ++i) {
        if (!v.nodes[i] || !v.nodes[i]->frustum())
            return v;
        v.values[i] = values_of(v.nodes[i]);
    }
    numeric_subsystem* s = t.subsystem();
    v.centre = s ? s->centre : vector2();
    v.side = t.side;
    v.usable = true;
    return v;
}

}  // namespace

void symmetry_term::residuals(num_vector& r)
{
    const symmetry_values v = symmetry_values_of(*this);
    for (int i = 0; i < row_count; ++i) {
        const int c = row_case(i);
        r.at(first_row + i) =
            v.usable && c >= 0 ? symmetry_row_about(c, v.values[0], v.values[1], v.values[2], v.centre, v.side, angle_factor()).value
                               : 0.0;
    }
}

void symmetry_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    const symmetry_values v = symmetry_values_of(*this);
    numeric_subsystem* s = subsystem();
    if (!v.usable || !s)
        return;
    for (int i = 0; i < row_count; ++i) {
        const int c = row_case(i);
        if (c < 0)
            continue;
        const row_value row = symmetry_row_about(c, v.values[0], v.values[1], v.values[2], v.centre, v.side, angle_factor());
        const bool angular = symmetry_case_is_angular(c) != 0;
        for (int k = 0; k < 3; ++k)
            if (s->entry_of(v.nodes[k]))
                scatter_end(s, j, steps, first_row + i, v.nodes[k], v.values[k], row.gradient[k], angular);
    }
}

void gauge_term::residuals(num_vector& r) { r.at(first_row) = 0.0; }

void gauge_term::add_jacobian_rows(num_matrix& j, num_vector&)
{
    numeric_subsystem* s = subsystem();
    if (!s)
        return;
    int found[2] = {-1, -1};
    int n = 0;
    for (numeric_geometry_entry& e : s->members) {
        if (n == 2)
            break;
        if (!e.node || is_internal_geometry(e.node))
            continue;
        for (int i = 0; i < e.freedom_count(); ++i)
            if (e.freedom_state(i) == freedom_free) {
                found[n++] = e.variable_slot(i);
                break;
            }
    }
    if (n == 2)
        for (int v : found)
            j.at(first_row, v) += 1.0;
}

namespace {

// The variable column and scale of an equation term's variable.
int term_column(numeric_subsystem* s, equation_term* t, double& scale)
{
    v_node* v = t ? t->variable() : nullptr;
    scale = 1.0;
    if (!v)
        return -1;
    if (geometry_variables* g = s ? s->variables_of(v) : nullptr)
        scale = g->scale != 0.0 ? g->scale : 1.0;
    return first_free_variable(s, v);
}

}  // namespace

void linear_equation_term::residuals(num_vector& r)
{
    e_node* e = equation();
    if (!e)
        return;
    r.at(first_row) = e->residual() * (is_angular_equation(e) ? angle_factor() : 1.0);
}

void linear_equation_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    e_node* e = equation();
    numeric_subsystem* s = subsystem();
    if (!e)
        return;
    const double k = is_angular_equation(e) ? angle_factor() : 1.0;
    for (int i = 0; i < e->term_count(); ++i) {
        equation_term* t = e->term(i);
        double scale = 1.0;
        const int column = term_column(s, t, scale);
        if (column < 0)
            continue;
        j.at(first_row, column) += t->coefficient() / scale * k;
        // An angle moves at most an eighth of a turn per step, whatever the
        // other rows allow.
        if (t->variable()->is_angular())
            steps.at(column) = scale * 0.39269908169872414;
    }
}

void nonlinear_equation_term::add_jacobian_rows(num_matrix& j, num_vector&)
{
    e_node* e = equation();
    numeric_subsystem* s = subsystem();
    if (!e)
        return;
    for (int i = 0; i < e->term_count(); ++i) {
        equation_term* t = e->term(i);
        double scale = 1.0;
        const int column = term_column(s, t, scale);
        if (column >= 0)
            j.at(first_row, column) += t->derivative(t->variable()->value()) / scale;
    }
}

void nonlinear_equation_term::add_second_derivatives(num_matrix& h, num_vector&, int row)
{
    e_node* e = equation();
    numeric_subsystem* s = subsystem();
    if (!e || row != 0)
        return;
    const int n = e->term_count();
    for (int p = 0; p < n; ++p) {
        equation_term* tp = e->term(p);
        double sp = 1.0;
        const int cp = term_column(s, tp, sp);
        if (cp < 0 || cp >= h.rows())
            continue;
        for (int q = p; q < n; ++q) {
            equation_term* tq = e->term(q);
            double sq = 1.0;
            const int cq = term_column(s, tq, sq);
            if (cq < 0 || cq >= h.rows())
                continue;
            const double v =
                tp->second_derivative(tq, tp->variable()->value(), tq->variable()->value()) / (sq * sp);
            write_curvature(h, cp, cq, v);
        }
    }
}

int inequality_term::bound_side()
{
    e_node* e = equation();
    equation_term* t = e ? e->term(0) : nullptr;
    if (!t || !t->variable())
        return 0;
    const double x = t->variable()->value();
    double bound = 0.0;
    if (inequality_maximum(e, bound) && x > bound)
        return 1;
    if (inequality_minimum(e, bound) && x < bound)
        return -1;
    return 0;
}

void inequality_term::residuals(num_vector& r)
{
    if (row_count < 1)
        return;
    e_node* e = equation();
    equation_term* t = e ? e->term(0) : nullptr;
    if (!t || !t->variable())
        return;
    const double x = t->variable()->value();
    double bound = 0.0, violation = 0.0;
    if (inequality_maximum(e, bound) && x > bound)
        violation = x - bound;
    else if (inequality_minimum(e, bound) && x < bound)
        violation = bound - x;
    r.at(first_row) = violation * (is_angular_equation(e) ? angle_factor() : 1.0);
}

void inequality_term::add_jacobian_rows(num_matrix& j, num_vector&)
{
    if (row_count < 1)
        return;
    e_node* e = equation();
    double scale = 1.0;
    const int column = term_column(subsystem(), e ? e->term(0) : nullptr, scale);
    if (column < 0)
        return;
    // The violation's rate by the variable's freedom (value x scale), angle-
    // scaled as the row is: +1 above the maximum, -1 below the minimum.
    const double k = is_angular_equation(e) ? angle_factor() : 1.0;
    double& entry = j.at(first_row, column);
    entry += bound_side() * k / scale;
    if (std::fabs(entry) < second_tolerance())
        entry += 1.0;
}

namespace {

// The parameter of curve b in a chain term: the borrowed record's, else the
// closest point of b to a (seeded from the A-B coincidence's help data).
double chain_parameter(const curve_parameter* borrowed, g_node* b, const plain_geometry& vb,
                       const curve_evaluator* cb, g_node* a, const plain_geometry& va, d_node* ab)
{
    if (borrowed)
        return borrowed->value;
    double t = 0.0;
    const dimension_end_data seed = end_data_for(ab, b, a);
    closest_parameters(t, geometry_values(vb, cb), &seed, geometry_values(va));
    return t;
}

// A borrowed record's column in row; none for a missing or fixed record.
void borrowed_column(num_matrix& j, num_vector& steps, int row, const curve_parameter* p, double derivative,
                     double step_scale)
{
    if (p)
        add_parameter_column(j, steps, row, p->variable, p->fixed, derivative, step_scale);
}

}  // namespace

double searched_chain_parameter(g_node* curve, g_node* towards, d_node* link)
{
    const node_curve c(curve);
    return chain_parameter(nullptr, curve, values_of(curve), c.get(), towards, values_of(towards), link);
}

void curve_tangent_at_point_term::residuals(num_vector& r)
{
    numeric_subsystem* s = subsystem();
    on_b = find_parameter(b);
    const plain_geometry va = values_of(a), vb = values_of(b), vc = values_of(c);
    const node_curve cb(b);
    const double t = chain_parameter(on_b, b, vb, cb.get(), a, va, ab);
    r.at(first_row) =
        curve_tangent_at_point_row(frame_of(s, a, va), frame_of(s, b, vb), t, frame_of(s, c, vc), angle_factor(),
                                   cb.get())
            .value;
}

void curve_tangent_at_point_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    numeric_subsystem* s = subsystem();
    if (!s)
        return;
    on_b = find_parameter(b);
    const plain_geometry va = values_of(a), vb = values_of(b), vc = values_of(c);
    const node_curve cb(b);
    const double t = chain_parameter(on_b, b, vb, cb.get(), a, va, ab);
    const curve_chain_value m = curve_tangent_at_point_row(frame_of(s, a, va), frame_of(s, b, vb), t,
                                                           frame_of(s, c, vc), angle_factor(), cb.get());
    g_node* nodes[3] = {a, b, c};
    const plain_geometry v[3] = {va, vb, vc};
    for (int e = 0; e < 3; ++e)
        write_record(s, j, steps, first_row, nodes[e], v[e], m.partials[e], e == 1 ? m.parameter[0] : 0.0,
                     e == 1 ? m.parameter_step_scale[0] : 100.0);
    borrowed_column(j, steps, first_row, on_b, m.parameter[0], m.parameter_step_scale[0]);
}

void curves_tangent_at_point_term::residuals(num_vector& r)
{
    numeric_subsystem* s = subsystem();
    const plain_geometry va = values_of(a), vb = values_of(b), vc = values_of(c);
    const node_curve cb(b), cc(c);
    double t1 = 0.0, t2 = 0.0;
    borrowed_parameters(vb, cb.get(), vc, cc.get(), t1, t2);
    for (int i = 0; i < 2 && i < row_count; ++i)
        r.at(first_row + i) = curves_tangent_at_point_row(frame_of(s, a, va), frame_of(s, b, vb), t1,
                                                          frame_of(s, c, vc), t2, i, cb.get(), cc.get())
                                  .value;
}

void curves_tangent_at_point_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    numeric_subsystem* s = subsystem();
    if (!s)
        return;
    const plain_geometry va = values_of(a), vb = values_of(b), vc = values_of(c);
    const node_curve cb(b), cc(c);
    double t1 = 0.0, t2 = 0.0;
    const int columns = borrowed_parameters(vb, cb.get(), vc, cc.get(), t1, t2);
    g_node* nodes[3] = {a, b, c};
    const plain_geometry v[3] = {va, vb, vc};
    for (int i = 0; i < 2 && i < row_count; ++i) {
        const curve_chain_value m = curves_tangent_at_point_row(frame_of(s, a, va), frame_of(s, b, vb), t1,
                                                                frame_of(s, c, vc), t2, i, cb.get(), cc.get());
        for (int e = 0; e < 3; ++e)
            write_record(s, j, steps, first_row + i, nodes[e], v[e], m.partials[e],
                         e == 0 ? 0.0 : m.parameter[e - 1], e == 0 ? 100.0 : m.parameter_step_scale[e - 1]);
        if (columns) {
            borrowed_column(j, steps, first_row + i, on_b, m.parameter[0], m.parameter_step_scale[0]);
            borrowed_column(j, steps, first_row + i, on_c, m.parameter[1], m.parameter_step_scale[1]);
        }
    }
}

int curves_tangent_at_point_term::borrowed_parameters(const plain_geometry& vb, const curve_evaluator* cb,
                                                      const plain_geometry& vc, const curve_evaluator* cc,
                                                      double& t1, double& t2)
{
    numeric_subsystem* s = subsystem();
    if (s && s->drag_as_equation) {
        curve_pair_parameters(t1, t2, geometry_values(vb, cb), geometry_values(vc, cc), end_data_for(bc, b, c));
        return 0;
    }
    on_b = find_parameter(b);
    on_c = find_parameter(c);
    const plain_geometry va = values_of(a);
    t1 = chain_parameter(on_b, b, vb, cb, a, va, ab);
    t2 = chain_parameter(on_c, c, vc, cc, a, va, ac);
    return 1;
}

int initial_curve_parameter(d_node* d, int end, double& t)
{
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    g_node* g = ends[end != 0 ? 1 : 0];
    g_node* other = ends[end != 0 ? 0 : 1];
    if (!g || !other || !curve_kind(g->kind()))
        return 0;
    const node_curve on(g), towards(other);
    return end_parameter_on_curve(t, geometry_values(values_of(g), on.get()), end_data_for(d, g, other),
                                  geometry_values(values_of(other), towards.get()));
}

int point_parameter_on_curve(g_node* point, const curve_parameter& on, double& t)
{
    frustum_geometry* curve = on.curve;
    frustum_geometry* p = point ? point->frustum() : nullptr;
    if (!curve || !p)
        return 0;
    const engine_settings& settings = active_settings();
    vector2 at;
    curve->parametric_evaluator(on.value, &at, nullptr, nullptr, 1);
    if ((position_of(*p) - at).length() > 0.005 * settings.res_linear / settings.res_angular)
        return 0;
    std::unique_ptr<help_location> on_curve = make_help_location(curve), on_point = make_help_location(p);
    if (!on_curve || !on_point)
        return 0;
    on_curve->set_parameter(on.value);
    const int found = closest_points_by_type(*curve, *on_curve, *p, *on_point, *on_curve, *on_point);
    t = on_curve->parameter();
    return found;
}

int sets_touch(d_node* tangency, g_node* point1, g_node* point2)
{
    g_node* ends[2] = {end_geometry(tangency, 0), end_geometry(tangency, 1)};
    if (!ends[0] || !ends[1] || !point1 || !point2 || !point1->frustum() || !point2->frustum())
        return 0;
    const plain_geometry v[2] = {values_of(ends[0]), values_of(ends[1])};
    const end_curves curves(ends);
    double t[2] = {0.0, 0.0};
    curve_pair_parameters(t[0], t[1], geometry_values(v[0], curves.at(0)), geometry_values(v[1], curves.at(1)),
                          end_data_for(tangency, ends[0], ends[1]));
    g_node* points[2] = {point1, point2};
    for (int i = 0; i < 2; ++i) {
        const curve_end_evaluator e(ends[i], v[i]);
        if (!e.get())
            return 0;
        vector2 c, first, second;
        e.get()->evaluate(t[i], c, first, second);
        // Model units: how near the sets must already be.
        if (!((position_of(*points[i]->frustum()) - c).length() < 5.0))
            return 0;
    }
    return 1;
}

void push_help_parameter(d_node* d, int end, double t)
{
    g_node* g = end_geometry(d, end);
    if (d && d->end_object && g && g->frustum())
        d->end_object->set_help_parameter(g->frustum(), t);
}

namespace {

// The tangent-at-point row of A, B and C with a curve among B and C (line and
// curve, curve and line or circle, two curves), at the closest parameters of
// the curves towards A; false for other pairs.
bool curved_tangent_row(numeric_subsystem* s, const tangent_at_point_term& t, curve_chain_value& out)
{
    const plain_geometry va = values_of(t.a), vb = values_of(t.b), vc = values_of(t.c);
    const bool kb = curve_kind(vb.type), kc = curve_kind(vc.type);
    if (!(kb || (kc && vb.type == ZEM_LINE)))
        return false;
    const node_curve cb(t.b), cc(t.c);
    const double k = angle_factor();
    const double tb = kb ? chain_parameter(nullptr, t.b, vb, cb.get(), t.a, va, t.ab) : 0.0;
    const double tc = kc ? chain_parameter(nullptr, t.c, vc, cc.get(), t.a, va, t.ac) : 0.0;
    const freedom_frame fa = frame_of(s, t.a, va), fb = frame_of(s, t.b, vb), fc = frame_of(s, t.c, vc);
    if (kb && kc) {
        out = curves_tangent_direction_row(fb, tb, fc, tc, k, cb.get(), cc.get());
    } else if (kb) {
        out = curve_tangent_at_point_row(fa, fb, tb, fc, k, cb.get());
    } else {
        out = curve_tangent_at_point_row(fa, fc, tc, fb, k, cc.get());
        for (int i = 0; i < 5; ++i)
            std::swap(out.partials[1][i], out.partials[2][i]);
    }
    return true;
}

}  // namespace

void tangent_at_point_term::residuals(num_vector& r)
{
    curve_chain_value curved;
    r.at(first_row) = curved_tangent_row(subsystem(), *this, curved)
                          ? curved.value
                          : tangent_at_point_row(values_of(a), values_of(b), values_of(c), angle_factor()).value;
}

void tangent_at_point_term::add_jacobian_rows(num_matrix& j, num_vector& steps)
{
    numeric_subsystem* s = subsystem();
    const plain_geometry va = values_of(a), vb = values_of(b), vc = values_of(c);
    curve_chain_value curved;
    if (curved_tangent_row(s, *this, curved)) {
        // The curve parameters are searched afresh and get no column.
        g_node* nodes[3] = {a, b, c};
        const plain_geometry v[3] = {va, vb, vc};
        if (s)
            for (int e = 0; e < 3; ++e)
                write_record(s, j, steps, first_row, nodes[e], v[e], curved.partials[e], 0.0, 100.0);
        return;
    }
    const row_value row = tangent_at_point_row(va, vb, vc, angle_factor());
    scatter_end(s, j, steps, first_row, a, va, row.gradient[0], true);
    scatter_end(s, j, steps, first_row, b, vb, row.gradient[1], true);
    scatter_end(s, j, steps, first_row, c, vc, row.gradient[2], true);
}

// Second derivatives of term rows for the drag driver's optimality system.
//
// A row's curvature is taken from the row's own formula: every geometry of
// the term is moved through its freedoms exactly as a solver step moves it (a
// point translated, a line offset along its normal and turned about its
// record centre, a curve turned about its centre and then translated, a set
// member carried by its set's freedoms), the row is evaluated on hyper-dual
// numbers seeded on two variables, and the mixed part is the entry of the
// Hessian. So the blocks of one geometry, of two geometries and of the set
// members all come out of one evaluation, and the curvature always belongs to
// the row that is solved. A row read at a curve point searched afresh at each
// evaluation gets the curvature of its Jacobian row, which holds the
// parameter still while the search moves it.

#include "numeric/terms/second_derivatives.h"

#include "configuration/configuration_signs.h"
#include "geometry/geometry_object_curves.h"
#include "geometry/geometry_object_values.h"
#include "geometry/plain_geometry.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/dimension_ends.h"
#include "numeric/terms/hyper_dual.h"
#include "numeric/terms/row_derivatives.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

double small_tolerance() { return active_settings().small_tolerance; }
double second_tolerance() { return active_settings().res_angular; }
double angle_factor() { return active_settings().angle_scale; }
// The largest rate along a searched parameter at which the search counts as
// having found a stationary point of the measure.
constexpr double stationary_rate = 1e-6;

double component(const vector2& v, int k) { return k == 0 ? v.x : v.y; }

bool curve_kind(int k) { return k == ZEM_ELLIPSE || k == ZEM_PARAMETRIC; }

// How the variables of a term's geometry move it.
struct geometry_chart {
    plain_geometry values;
    // 0 nothing moves it, 1 its own freedoms (kind by its type), 2 the
    // freedoms x, y, turn of the rigid set that holds it, 3 a curve
    // parameter (its value in values.radius).
    int mode = 0;
    int count = 0;
    int columns[5] = {-1, -1, -1, -1, -1};
    vector2 centre;
    double scale = 1.0;
    int reversed = 0;
    int opposite = 0;
    // The record whose reset step scales bound the columns.
    geometry_variables* record = nullptr;
};

geometry_chart chart_of(numeric_subsystem* s, g_node* g)
{
    geometry_chart c;
    c.values = values_of_node(g);
    numeric_geometry_entry* e = s && g ? s->entry_of(g) : nullptr;
    if (!e || !e->variables)
        return c;
    const bool in_set = e->node && e->node != g && e->node->kind() == ZEM_SET;
    geometry_variables* own = s->variables_of(g);
    geometry_variables* frame = in_set ? e->variables : own ? own : e->variables;
    c.mode = in_set ? 2 : 1;
    c.centre = frame->centre;
    c.scale = frame->scale != 0.0 ? frame->scale : 1.0;
    c.reversed = in_set ? 0 : frame->reversed;
    c.opposite = e->opposite_rotation;
    c.record = e->variables;
    c.count = std::min(e->freedom_count(), 5);
    for (int k = 0; k < c.count; ++k)
        c.columns[k] = e->freedom_state(k) == freedom_free ? e->variable_slot(k) : -1;
    return c;
}

// A geometry's values over S.
template <class S>
vec2<S> rotated(const vec2<S>& v, const S& co, const S& si);

template <class S>
struct moved_geometry {
    int type = 0;
    vec2<S> p, d;
    S radius = 0.0, minor = 0.0;
    // How the points of a curve or set were carried: turned by (co, si)
    // about `about`, then shifted.
    S co = 1.0, si = 0.0;
    vec2<S> about, shift;

    vec2<S> carried(const vec2<S>& w) const { return about + rotated(w - about, co, si) + shift; }
    vec2<S> carried_direction(const vec2<S>& w) const { return rotated(w, co, si); }
};

template <class S>
vec2<S> lifted(const vector2& v)
{
    return {S(v.x), S(v.y)};
}

// v turned counter-clockwise by the angle with cosine co and sine si.
template <class S>
vec2<S> rotated(const vec2<S>& v, const S& co, const S& si)
{
    return {co * v.x - si * v.y, si * v.x + co * v.y};
}

// The geometry of chart c after the step z of its freedoms.
template <class S>
moved_geometry<S> moved(const geometry_chart& c, const S z[5])
{
    using std::cos;
    using std::sin;
    const plain_geometry& v = c.values;
    moved_geometry<S> m;
    m.type = v.type;
    m.p = lifted<S>(v.position);
    m.d = lifted<S>(v.direction);
    m.radius = S(v.radius);
    m.minor = S(v.minor_radius);
    if (c.mode == 0)
        return m;
    const vec2<S> centre = lifted<S>(c.centre);
    // Clockwise turn about the centre, then the translation (curves and sets).
    auto turn_then_shift = [&](const S& turn, const S& x, const S& y) {
        const S a = -(turn * (1.0 / c.scale));
        m.co = cos(a);
        m.si = sin(a);
        m.about = centre;
        m.shift = vec2<S>{x, y};
        m.p = m.carried(m.p);
        m.d = m.carried_direction(m.d);
    };
    const S turn_sign = c.opposite ? -1.0 : 1.0;
    if (c.mode == 2) {
        turn_then_shift(z[2] * turn_sign, z[0], z[1]);
        return m;
    }
    if (c.mode == 3) {
        m.radius = m.radius + z[0];
        return m;
    }
    switch (v.type) {
    case ZEM_POINT:
    case circle_variant_type:
        m.p = m.p + vec2<S>{z[0], z[1]};
        break;
    case ZEM_CIRCLE:
        m.p = m.p + vec2<S>{z[0], z[1]};
        m.radius = m.radius + z[2];
        break;
    case ZEM_LINE: {
        const S offset = z[0] * (c.reversed ? -1.0 : 1.0);
        const vec2<S> normal = m.d.turned();
        const S a = z[1] * turn_sign * (1.0 / c.scale);
        const S co = cos(a), si = sin(a);
        m.p = centre + rotated(m.p + normal * offset - centre, co, si);
        m.d = rotated(m.d, co, si);
        break;
    }
    case ZEM_ELLIPSE:
        turn_then_shift(z[2] * turn_sign, z[0], z[1]);
        m.radius = m.radius + z[3];
        m.minor = m.minor + z[4];
        break;
    case ZEM_PARAMETRIC:
    case ZEM_SET:
        turn_then_shift(z[2] * turn_sign, z[0], z[1]);
        break;
    default:
        break;
    }
    return m;
}

// unit(w), or w itself when shorter than the small tolerance.
template <class S>
vec2<S> unit_or_self_of(const vec2<S>& w)
{
    const double l = w.plain_length();
    if (l <= small_tolerance())
        return w;
    const S length = w.length();
    return w * (1.0 / length);
}

template <class S>
S angle_between(const vec2<S>& a, const vec2<S>& b)
{
    using std::atan2;
    return atan2(a.cross(b), a.dot(b));
}

using hd_geometry = moved_geometry<hyper_dual>;
using hd_vec = vec2<hyper_dual>;

// The Hessian of one row over the columns of the charts (every column id,
// in the order first met).
struct local_hessian {
    struct column_use {
        int column;
        int chart;
        int freedom;
    };
    std::vector<column_use> uses;
    std::vector<int> columns;
    std::vector<double> entries;

    double& at(std::size_t a, std::size_t b) { return entries[a * columns.size() + b]; }
    int index_of(int column) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == column)
                return static_cast<int>(i);
        return -1;
    }
};

template <class Row>
local_hessian hessian_of(const std::vector<geometry_chart>& charts, Row row)
{
    local_hessian out;
    for (int g = 0; g < static_cast<int>(charts.size()); ++g)
        for (int k = 0; k < charts[g].count; ++k) {
            const int c = charts[g].columns[k];
            if (c < 0)
                continue;
            out.uses.push_back({c, g, k});
            if (out.index_of(c) < 0)
                out.columns.push_back(c);
        }
    const std::size_t n = out.columns.size();
    out.entries.assign(n * n, 0.0);
    std::vector<hd_geometry> geometries(charts.size());
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b) {
            for (std::size_t g = 0; g < charts.size(); ++g) {
                hyper_dual z[5];
                for (const local_hessian::column_use& u : out.uses)
                    if (u.chart == static_cast<int>(g))
                        z[u.freedom] = hyper_dual(0.0, u.column == out.columns[a] ? 1.0 : 0.0,
                                                  u.column == out.columns[b] ? 1.0 : 0.0, 0.0);
                geometries[g] = moved(charts[g], z);
            }
            const double v = row(geometries).ab;
            out.at(a, b) = v;
            out.at(b, a) = v;
        }
    return out;
}

// The first derivative of the row by one column.
template <class Row>
double rate_of(const std::vector<geometry_chart>& charts, Row row, int column)
{
    std::vector<hd_geometry> geometries(charts.size());
    for (std::size_t g = 0; g < charts.size(); ++g) {
        hyper_dual z[5];
        for (int k = 0; k < charts[g].count; ++k)
            if (charts[g].columns[k] == column)
                z[k] = hyper_dual(0.0, 1.0, 0.0, 0.0);
        geometries[g] = moved(charts[g], z);
    }
    return row(geometries).a;
}

// Assigns a local Hessian into h (entries (a, b) and (b, a) once for every
// pair of columns inside h); an entry larger than the second tolerance lowers
// both columns' steps to the reset step scale of their freedoms.
void scatter_hessian(local_hessian& l, const std::vector<geometry_chart>& charts, num_matrix& h, num_vector& steps)
{
    const std::size_t n = l.columns.size();
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a; b < n; ++b) {
            const int ca = l.columns[a], cb = l.columns[b];
            if (ca >= h.rows() || cb >= h.rows())
                continue;
            const double v = l.at(a, b);
            write_curvature(h, ca, cb, v);
            if (std::fabs(v) <= second_tolerance())
                continue;
            for (const local_hessian::column_use& u : l.uses) {
                if ((u.column != ca && u.column != cb) || !charts[u.chart].record || u.column >= steps.count())
                    continue;
                geometry_variables bounds = *charts[u.chart].record;
                bounds.reset();
                const double limit = bounds.step_scales[u.freedom];
                if (limit < steps.at(u.column))
                    steps.at(u.column) = limit;
            }
        }
}

template <class Row>
void row_hessian(const std::vector<geometry_chart>& charts, Row row, num_matrix& h, num_vector& steps)
{
    local_hessian l = hessian_of(charts, row);
    scatter_hessian(l, charts, h, steps);
}

// The curved part of a dimension_term row (constants and the linear radius
// and driving columns have no curvature).
hyper_dual dimension_row_curve(dimension_row_form form, double u, const hd_geometry& g1, const hd_geometry& g2)
{
    switch (form) {
    case dimension_row_form::angle:
        return angle_between(g1.d, g2.d) * angle_factor();
    case dimension_row_form::point_distance: {
        const hd_vec w = g1.p - g2.p;
        return w.plain_length() <= small_tolerance() ? hyper_dual(0.0) : w.length();
    }
    case dimension_row_form::point_line:
        return (g1.p - g2.p).cross(g2.d) * u;
    case dimension_row_form::line_point:
        return (g2.p - g1.p).cross(g1.d) * u;
    case dimension_row_form::line_line:
        return (g2.p - g1.p).cross(g1.d) * u;
    default:
        return 0.0;
    }
}

// The tangency at point a of a line and a circle (either order) or of two
// circles, angle-scaled; 0 for other kinds.
hyper_dual tangent_row_curve(const hd_geometry& a, const hd_geometry& b, const hd_geometry& c)
{
    const bool b_line = b.type == ZEM_LINE, c_line = c.type == ZEM_LINE;
    const bool b_circle = is_circle_type(b.type) != 0, c_circle = is_circle_type(c.type) != 0;
    if ((b_line && c_circle) || (b_circle && c_line)) {
        const hd_geometry& l = b_line ? b : c;
        const hd_geometry& o = b_line ? c : b;
        return unit_or_self_of(a.p - o.p).dot(l.d) * angle_factor();
    }
    if (b_circle && c_circle)
        return unit_or_self_of(a.p - b.p).cross(unit_or_self_of(a.p - c.p)) * angle_factor();
    return 0.0;
}

// Symmetry row of case sc about the axis point nearest centre (see
// symmetry_row_about); the angle offsets of side code 2 are constants.
hyper_dual symmetry_row_curve(int sc, const hd_geometry& m1, const hd_geometry& m2, const hd_geometry& axis,
                              const vector2& centre, int side_code)
{
    const hd_vec& d = axis.d;
    switch (sc) {
    case 0:
        return (m1.p + m2.p - axis.p * 2.0).cross(d);
    case 1:
        return unit_or_self_of(m1.p - m2.p).dot(d) * angle_factor();
    case 2:
    case 4:
        return (angle_between(d, m1.d) + angle_between(d, m2.d)) * angle_factor();
    case 3: {
        const hd_vec from = lifted<hyper_dual>(centre) - axis.p;
        const hd_vec f = axis.p + d * from.dot(d);
        const double w = side_code == 2 ? -1.0 : 1.0;
        return (f - m1.p).cross(m1.d) + (f - m2.p).cross(m2.d) * w;
    }
    default:
        return 0.0;
    }
}

// The chart of a curve parameter: its value, and its column while it is a
// variable.
geometry_chart parameter_chart(const curve_parameter* p)
{
    geometry_chart c;
    c.values.radius = p ? p->value : 0.0;
    if (p && !p->fixed && p->variable >= 0) {
        c.mode = 3;
        c.count = 1;
        c.columns[0] = p->variable;
    }
    return c;
}

// A curve's point and first derivative at t: an ellipse from its values, a
// parametric curve from its evaluator (point and three derivatives at the
// parameter, carried by the curve's step).
struct hd_frame {
    hd_vec point;
    hd_vec first;
};

hyper_dual along(double c, double c1, double c2, const hyper_dual& t)
{
    return {c, c1 * t.a, c1 * t.b, c1 * t.ab + c2 * t.a * t.b};
}

hd_vec along(const vector2& c, const vector2& c1, const vector2& c2, const hyper_dual& t)
{
    return {along(c.x, c1.x, c2.x, t), along(c.y, c1.y, c2.y, t)};
}

hd_frame curve_frame_of(const hd_geometry& g, const hyper_dual& t, const curve_evaluator* curve)
{
    hd_frame f;
    if (g.type == ZEM_ELLIPSE) {
        const hd_vec major = g.d * g.radius, minor = g.d.turned() * g.minor;
        const hyper_dual co = cos(t), si = sin(t);
        f.point = g.p + major * co + minor * si;
        f.first = major * (-si) + minor * co;
        return f;
    }
    if (!curve)
        return f;
    vector2 c0, c1, c2;
    curve->evaluate(t.v, c0, c1, c2);
    // The host gives two derivatives: the third is the central difference of
    // the second.
    const double h = 1e-4 * std::max(1.0, std::fabs(t.v));
    vector2 p, q, ahead, behind;
    curve->evaluate(t.v + h, p, q, ahead);
    curve->evaluate(t.v - h, p, q, behind);
    const vector2 c3 = (ahead - behind) * (0.5 / h);
    f.point = g.carried(along(c0, c1, c2, t));
    f.first = g.carried_direction(along(c1, c2, c3, t));
    return f;
}

bool is_curve(const hd_geometry& g, const curve_evaluator* curve)
{
    return g.type == ZEM_ELLIPSE || (g.type == ZEM_PARAMETRIC && curve);
}

// first / |first|, or first itself when shorter than the small tolerance.
hd_vec unit_tangent(const hd_frame& f)
{
    return f.first.plain_length() < small_tolerance() ? f.first : f.first * (1.0 / f.first.length());
}

// perp(v) = (v.y, -v.x).
hd_vec perp_of(const hd_vec& v) { return {v.y, -v.x}; }

// The curve measure between a (at t1) and b (at t2), as curve_measure_row.
hyper_dual curve_measure_curve(const hd_geometry& a, const hyper_dual& t1, const curve_evaluator* ca,
                               const hd_geometry& b, const hyper_dual& t2, const curve_evaluator* cb, double u,
                               double v)
{
    const bool ka = is_curve(a, ca), kb = is_curve(b, cb);
    if (ka && kb) {
        const hd_frame c1 = curve_frame_of(a, t1, ca), c2 = curve_frame_of(b, t2, cb);
        return (c1.point - c2.point).dot(perp_of(unit_tangent(c1))) * u;
    }
    if (!(ka || kb))
        return 0.0;
    const hd_geometry& curve = ka ? a : b;
    const hd_geometry& other = ka ? b : a;
    const hd_frame c = curve_frame_of(curve, ka ? t1 : t2, ka ? ca : cb);
    if (other.type == ZEM_POINT || is_circle_type(other.type))
        return (other.p - c.point).dot(perp_of(unit_tangent(c))) * u;
    if (other.type == ZEM_LINE)
        return (c.point - other.p).cross(other.d) * v;
    return 0.0;
}

// The contact condition of curve at t with other (at u when a curve), as
// curve_contact_residual.
hyper_dual curve_contact_curve(const hd_geometry& curve, const hyper_dual& t, const curve_evaluator* cc,
                               const hd_geometry& other, const hyper_dual& u, const curve_evaluator* co, int tangent)
{
    const hd_frame c = curve_frame_of(curve, t, cc);
    const hd_vec t1 = unit_tangent(c);
    if (other.type == ZEM_LINE)
        return other.d.cross(t1) * angle_factor();
    if (is_curve(other, co)) {
        const hd_frame o = curve_frame_of(other, u, co);
        return tangent ? t1.cross(unit_tangent(o)) * angle_factor() : (o.point - c.point).dot(t1);
    }
    if (other.type == ZEM_POINT || is_circle_type(other.type))
        return (other.p - c.point).dot(t1);
    return c.first.length();
}

// A curve parameter the row reads at the curve's point closest to a point,
// searched afresh at every evaluation: chart indices of the curve, of the
// point and of the parameter.
struct searched_parameter {
    int curve;
    int point;
    int parameter;
    const curve_evaluator* evaluator;
};

// The curvature of a row read at searched parameters, as its Jacobian row
// (which holds the parameters still) changes: the row's own second
// derivatives plus, symmetrized, its rate along each parameter times the
// parameter's rate by the freedoms, -phi_x / phi_t of the closest-point
// condition phi = (p - c(t)) . c'(t). A parameter the search left at a limit
// of its curve (phi not 0) stays where it is.
template <class Row>
void searched_row_hessian(const std::vector<geometry_chart>& charts, Row row,
                          const std::vector<searched_parameter>& searched, num_matrix& h, num_vector& steps)
{
    local_hessian l = hessian_of(charts, row);
    const std::size_t n = l.columns.size();
    std::vector<hd_geometry> at(charts.size());
    for (std::size_t g = 0; g < charts.size(); ++g) {
        hyper_dual z[5];
        at[g] = moved(charts[g], z);
    }
    std::vector<double> corrected(l.entries);
    for (const searched_parameter& p : searched) {
        const geometry_chart& pc = charts[static_cast<std::size_t>(p.parameter)];
        if (pc.mode != 3)
            continue;
        const int column = pc.columns[0];
        const int k = l.index_of(column);
        const auto phi = [&](const std::vector<hd_geometry>& g) {
            const hd_frame f = curve_frame_of(g[p.curve], g[p.parameter].radius, p.evaluator);
            return (g[p.point].p - f.point).dot(f.first);
        };
        const double phi_t = rate_of(charts, phi, column);
        if (k < 0 || std::fabs(phi(at).v) > stationary_rate || std::fabs(phi_t) <= small_tolerance())
            continue;
        std::vector<double> rate(n, 0.0);
        for (std::size_t a = 0; a < n; ++a)
            if (l.columns[a] != column)
                rate[a] = -rate_of(charts, phi, l.columns[a]) / phi_t;
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = 0; b < n; ++b)
                corrected[a * n + b] += 0.5 * (l.at(a, static_cast<std::size_t>(k)) * rate[b] +
                                               l.at(b, static_cast<std::size_t>(k)) * rate[a]);
    }
    l.entries = corrected;
    scatter_hessian(l, charts, h, steps);
}

// The tangency at point a of a curve (frame f) and other, a line or a
// circle kind: (a - c(t)) . d, or k unit(a - centre) . unit(T(t)); 0 else.
hyper_dual chain_row_curve(const hd_geometry& a, const hd_frame& f, const hd_geometry& other)
{
    if (other.type == ZEM_LINE)
        return (a.p - f.point).dot(other.d);
    if (is_circle_type(other.type))
        return unit_or_self_of(a.p - other.p).dot(unit_tangent(f)) * angle_factor();
    return 0.0;
}

// The parameter chart of a chain's curve: the borrowed record's, else the
// point searched on the curve, held in a column past the part's (recorded in
// searched).
geometry_chart chain_chart(const curve_parameter* borrowed, g_node* curve, g_node* towards, d_node* link, int column,
                           int curve_chart, int parameter_chart_index, const curve_evaluator* evaluator,
                           std::vector<searched_parameter>& searched)
{
    if (borrowed)
        return parameter_chart(borrowed);
    curve_parameter p;
    p.value = searched_chain_parameter(curve, towards, link);
    p.fixed = 0;
    p.variable = column;
    searched.push_back({curve_chart, 0, parameter_chart_index, evaluator});
    return parameter_chart(&p);
}

bool evaluated_curve(g_node* g)
{
    return g && (g->kind() == ZEM_ELLIPSE || (g->kind() == ZEM_PARAMETRIC && node_curve(g).get()));
}

std::vector<geometry_chart> charts_of(numeric_subsystem* s, std::initializer_list<g_node*> nodes)
{
    std::vector<geometry_chart> out;
    for (g_node* g : nodes)
        out.push_back(chart_of(s, g));
    return out;
}

}  // namespace

namespace {

// A weighted pass: the driver adds each row's curvature times its multiplier
// straight into the Lagrangian's Hessian.
struct weighted_pass {
    bool on = false;
    double weight = 0.0;
};
thread_local weighted_pass pass;

}  // namespace

void write_curvature(num_matrix& h, int a, int b, double v)
{
    if (!pass.on) {
        h.at(a, b) = v;
        h.at(b, a) = v;
        return;
    }
    h.at(a, b) += pass.weight * v;
    if (a != b)
        h.at(b, a) += pass.weight * v;
}

void add_weighted_second_derivatives(constraint_term& t, num_matrix& h, num_vector& steps, int row, double weight)
{
    pass = {true, weight};
    t.add_second_derivatives(h, steps, row);
    pass = {};
}

vector2 unit_vector_second_derivative(int i, int j, const vector2& p1, const vector2& p2)
{
    const vector2 d = p1 - p2;
    const double l = d.length();
    if (l < small_tolerance())
        return {};
    const double di = component(d, i), dj = component(d, j);
    double out[2];
    for (int k = 0; k < 2; ++k) {
        const double dk = component(d, k);
        out[k] = (3.0 * di * dj * dk / (l * l) - (i == j ? dk : 0.0) - (i == k ? dj : 0.0) - (j == k ? di : 0.0)) /
                 (l * l * l);
    }
    return {out[0], out[1]};
}

vector2 unit_vector_mixed_second_derivative(int i, int j, const vector2& p1, const vector2& p2)
{
    const vector2 v = unit_vector_second_derivative(i, j, p1, p2);
    return {-v.x, -v.y};
}

void point_distance_second_derivatives(const vector2& p1, const vector2& p2, double sigma, num_matrix& self1,
                                       num_matrix& self2, num_matrix& cross)
{
    const vector2 d = p1 - p2;
    const double l = d.length();
    if (l < small_tolerance())
        return;
    const double u[2] = {d.x / l, d.y / l};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const double v = sigma * ((i == j ? 1.0 : 0.0) - u[i] * u[j]) / l;
            self1.at(i, j) = v;
            self2.at(i, j) = v;
            cross.at(i, j) = -v;
        }
}

void objective_second_derivatives(num_matrix& self1, num_matrix& self2)
{
    for (num_matrix* m : {&self1, &self2}) {
        m->at(0, 0) = 2.0;
        m->at(1, 1) = 2.0;
    }
}

void set_member_map(num_matrix& t, const vector2& member_position, const vector2& set_centre, double set_scale)
{
    const vector2 v = member_position - set_centre;
    const double s = set_scale > 0.0 ? set_scale : 1.0;
    t.at(0, 0) = 1.0;
    t.at(1, 1) = 1.0;
    t.at(0, 2) = v.y / s;
    t.at(1, 2) = -v.x / s;
}

bool dimension_term::has_second_derivatives()
{
    if (is_objective())
        return true;
    d_node* d = dimension();
    if (!d || !subsystem() || (kind() != 1 && kind() != 13))
        return false;
    // A curve measured at its closest point needs the curve's evaluator.
    for (int e = 0; e < 2; ++e) {
        g_node* g = end_geometry(d, e);
        if (g && g->kind() == ZEM_PARAMETRIC && !node_curve(g).get())
            return false;
    }
    return true;
}

void dimension_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row < 0 || row >= row_count || !has_second_derivatives())
        return;
    numeric_subsystem* s = subsystem();
    d_node* d = dimension();
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    std::vector<geometry_chart> charts = charts_of(s, {ends[0], ends[1]});
    if (is_objective()) {
        row_hessian(
            charts,
            [](const std::vector<hd_geometry>& g) {
                const hd_vec w = g[0].p - g[1].p;
                return w.dot(w);
            },
            h, steps);
        return;
    }
    const int t1 = charts[0].values.type, t2 = charts[1].values.type;
    if (curve_measured_row(d->d_type, t1, t2)) {
        // The measure at the closest parameters, which make it stationary
        // along the curves: its curvature is the Schur complement of the
        // parameters' block in the curvature over freedoms and parameters.
        const plain_geometry v[2] = {charts[0].values, charts[1].values};
        double t[2];
        searched_curve_parameters(d, ends, v, t);
        const node_curve curves[2] = {node_curve(ends[0]), node_curve(ends[1])};
        const int sense = d->end_object ? d->end_object->sense : 0;
        const double u = sense == 2 ? -1.0 : 1.0, w = sense == 1 ? -1.0 : 1.0;
        const int past = std::max(h.rows(), s->variable_count) + 1;
        for (int e = 0; e < 2; ++e) {
            curve_parameter p;
            p.value = t[e];
            p.fixed = curve_kind(v[e].type) ? 0 : 1;
            p.variable = past + e;
            charts.push_back(parameter_chart(&p));
        }
        const auto measure = [&](const std::vector<hd_geometry>& g) {
            return curve_measure_curve(g[0], g[2].radius, curves[0].get(), g[1], g[3].radius, curves[1].get(), u, w);
        };
        local_hessian l = hessian_of(charts, measure);
        // A parameter the search left at a limit of its curve, where the
        // measure still changes along it, stays where it is.
        std::vector<int> inner;
        for (int e = 0; e < 2; ++e)
            if (l.index_of(past + e) >= 0 && std::fabs(rate_of(charts, measure, past + e)) <= stationary_rate)
                inner.push_back(l.index_of(past + e));
        double q[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
        for (std::size_t i = 0; i < inner.size(); ++i)
            for (std::size_t j = 0; j < inner.size(); ++j)
                q[i][j] = l.at(inner[i], inner[j]);
        // The inverse of the parameters' block (1 x 1 or 2 x 2).
        double inv[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
        bool regular = false;
        if (inner.size() == 1 && std::fabs(q[0][0]) > small_tolerance()) {
            inv[0][0] = 1.0 / q[0][0];
            regular = true;
        } else if (inner.size() == 2) {
            const double det = q[0][0] * q[1][1] - q[0][1] * q[1][0];
            if (std::fabs(det) > small_tolerance()) {
                inv[0][0] = q[1][1] / det;
                inv[1][1] = q[0][0] / det;
                inv[0][1] = -q[0][1] / det;
                inv[1][0] = -q[1][0] / det;
                regular = true;
            }
        }
        if (regular) {
            const std::size_t n = l.columns.size();
            std::vector<double> corrected(l.entries);
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = 0; b < n; ++b) {
                    double c = 0.0;
                    for (std::size_t i = 0; i < inner.size(); ++i)
                        for (std::size_t j = 0; j < inner.size(); ++j)
                            c += l.at(a, inner[i]) * inv[i][j] * l.at(inner[j], b);
                    corrected[a * n + b] -= c;
                }
            l.entries = corrected;
        }
        scatter_hessian(l, charts, h, steps);
        return;
    }
    const dimension_row_form form = dimension_row_form_of(d, t1, t2);
    if (form == dimension_row_form::curve) {
        // The rows of a curve pair that are not measures: the positions (which
        // the turns about the record centres move), the turn and the radii.
        const int dt = d->d_type;
        const bool both = curve_kind(t1) && curve_kind(t2);
        if (dt == ZEM_CONCENTRIC || (both && dt == ZEM_COINCIDENT && row < 2))
            row_hessian(
                charts,
                [row](const std::vector<hd_geometry>& g) {
                    const hd_vec w = g[0].p - g[1].p;
                    return row == 0 ? w.x : w.y;
                },
                h, steps);
        return;
    }
    // The position and radius rows of point-like pairs are linear.
    if (form == dimension_row_form::none || form == dimension_row_form::position ||
        form == dimension_row_form::radius)
        return;
    const double u = dimension_side_sign(d);
    row_hessian(
        charts, [&](const std::vector<hd_geometry>& g) { return dimension_row_curve(form, u, g[0], g[1]); }, h,
        steps);
}

bool collinear_distance_term::has_second_derivatives() { return subsystem() && first_point && second_point && line; }

void collinear_distance_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row != 0 || !has_second_derivatives())
        return;
    const double u = dimension_side_sign(distance);
    row_hessian(
        charts_of(subsystem(), {first_point, second_point, line}),
        [u](const std::vector<hd_geometry>& g) { return (g[0].p - g[1].p).dot(g[2].d) * u; }, h,
        steps);
}

bool symmetry_term::has_second_derivatives()
{
    d_node* d = edges[0];
    return subsystem() && d && d->first_member() && d->second_member() && d->axis_node();
}

void symmetry_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row < 0 || row >= row_count || !has_second_derivatives())
        return;
    const int sc = row_case(row);
    if (sc < 0)
        return;
    d_node* d = edges[0];
    numeric_subsystem* s = subsystem();
    const vector2 centre = s->centre;
    row_hessian(
        charts_of(s, {d->first_member(), d->second_member(), d->axis_node()}),
        [&](const std::vector<hd_geometry>& g) { return symmetry_row_curve(sc, g[0], g[1], g[2], centre, side); }, h,
        steps);
}

bool tangent_at_point_term::has_second_derivatives()
{
    if (kind() != 7 || !subsystem() || !a || !b || !c)
        return false;
    for (g_node* g : {b, c})
        if (g->kind() == ZEM_PARAMETRIC && !node_curve(g).get())
            return false;
    return true;
}

void tangent_at_point_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row != 0 || !has_second_derivatives())
        return;
    numeric_subsystem* s = subsystem();
    std::vector<geometry_chart> charts = charts_of(s, {a, b, c});
    const int tb = charts[1].values.type, tc = charts[2].values.type;
    const bool kb = curve_kind(tb), kc = curve_kind(tc);
    if (!(kb || (kc && tb == ZEM_LINE))) {
        row_hessian(
            charts, [](const std::vector<hd_geometry>& g) { return tangent_row_curve(g[0], g[1], g[2]); }, h, steps);
        return;
    }
    // The curves are read at their points closest to a.
    const node_curve cb(b), cc(c);
    const int past = std::max(h.rows(), s->variable_count) + 1;
    std::vector<searched_parameter> searched;
    curve_parameter none;
    charts.push_back(kb ? chain_chart(nullptr, b, a, ab, past, 1, 3, cb.get(), searched) : parameter_chart(&none));
    charts.push_back(kc ? chain_chart(nullptr, c, a, ac, past + 1, 2, 4, cc.get(), searched) : parameter_chart(&none));
    searched_row_hessian(
        charts,
        [&](const std::vector<hd_geometry>& g) -> hyper_dual {
            if (kb && kc)
                return unit_tangent(curve_frame_of(g[1], g[3].radius, cb.get()))
                           .cross(unit_tangent(curve_frame_of(g[2], g[4].radius, cc.get()))) *
                       angle_factor();
            const int curve = kb ? 1 : 2, other = kb ? 2 : 1;
            return chain_row_curve(g[0], curve_frame_of(g[curve], g[curve + 2].radius, kb ? cb.get() : cc.get()),
                                   g[other]);
        },
        searched, h, steps);
}



namespace {

// The charts of a curve dimension's ends and of its two parameters.
std::vector<geometry_chart> curve_dimension_charts(curve_dimension_term& t, g_node* const ends[2])
{
    std::vector<geometry_chart> charts = charts_of(t.subsystem(), {ends[0], ends[1]});
    charts.push_back(parameter_chart(&t.parameters[0]));
    charts.push_back(parameter_chart(&t.parameters[1]));
    return charts;
}

// Row 0 of a curve dimension: the curve measure at the parameters.
void curve_measure_curvature(curve_dimension_term& t, num_matrix& h, num_vector& steps)
{
    d_node* d = t.dimension();
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    const node_curve curves[2] = {node_curve(ends[0]), node_curve(ends[1])};
    const std::vector<geometry_chart> charts = curve_dimension_charts(t, ends);
    const int sense = d->end_object ? d->end_object->sense : 0;
    const double u = sense == 2 ? -1.0 : 1.0, v = sense == 1 ? -1.0 : 1.0;
    // A coded configuration takes each circle end's value through its third
    // sign (the rest is linear in the radii).
    double factor = 1.0;
    if (is_coded_configuration(d->configuration)) {
        int s0 = 0, s1 = 0, s2 = 1;
        configuration_signs(d->configuration, s0, s1, s2);
        for (int e = 0; e < 2; ++e)
            if (charts[e].values.type == ZEM_CIRCLE)
                factor *= s2;
    }
    row_hessian(
        charts,
        [&](const std::vector<hd_geometry>& g) {
            return curve_measure_curve(g[0], g[2].radius, curves[0].get(), g[1], g[3].radius, curves[1].get(), u, v) *
                   factor;
        },
        h, steps);
}

// The contact row of curve end c with the other end (the tangency form when
// tangent is set).
void curve_contact_curvature(curve_dimension_term& t, int c, int tangent, num_matrix& h, num_vector& steps)
{
    d_node* d = t.dimension();
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    const node_curve curves[2] = {node_curve(ends[0]), node_curve(ends[1])};
    const int o = 1 - c;
    row_hessian(
        curve_dimension_charts(t, ends),
        [&](const std::vector<hd_geometry>& g) {
            return curve_contact_curve(g[c], g[2 + c].radius, curves[c].get(), g[o], g[2 + o].radius,
                                       curves[o].get(), tangent);
        },
        h, steps);
}

bool curve_ends_evaluated(d_node* d)
{
    for (int e = 0; e < 2; ++e) {
        g_node* g = end_geometry(d, e);
        if (!g || g->kind() == ZEM_SET || (g->kind() == ZEM_PARAMETRIC && !node_curve(g).get()))
            return false;
    }
    return true;
}

}  // namespace

void curve_dimension_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row < 0 || row >= row_count || !has_second_derivatives())
        return;
    if (row == 0) {
        curve_measure_curvature(*this, h, steps);
        return;
    }
    // The contact rows: the first curve end's while its parameter is a
    // variable, then the second's (the tangency form when there are three).
    int order[2], n = 0;
    for (int e = 0; e < 2; ++e)
        if (parameters[e].variable >= 0 && !parameters[e].fixed)
            order[n++] = e;
    if (row - 1 >= n)
        return;
    const int c = order[row - 1];
    curve_contact_curvature(*this, c, c == 1 && row_count == 3 ? 1 : 0, h, steps);
}

bool curve_dimension_term::has_second_derivatives()
{
    return (kind() == 9 || kind() == 12) && dimension() && subsystem() && curve_ends_evaluated(dimension());
}

bool set_curve_tangent_term::has_second_derivatives()
{
    return dimension() && subsystem() && curve_ends_evaluated(dimension());
}

void set_curve_tangent_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row < 0 || row >= row_count || !has_second_derivatives())
        return;
    if (contact) {
        // The foot rows of the contact's member points on their curves (a
        // point moves with its curve's set, so only the parameter curves
        // them), then the tangency of the second curve with the first.
        if (row == 2) {
            curve_contact_curvature(*this, 1, 1, h, steps);
            return;
        }
        g_node* points[2] = {member_point1 ? member_point1 : entry_geometry(contact),
                             member_point2 ? member_point2 : entry_geometry(contact->partner)};
        if (!points[row])
            return;
        d_node* d = dimension();
        g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
        const node_curve curve(ends[row]);
        std::vector<geometry_chart> charts = curve_dimension_charts(*this, ends);
        charts.push_back(chart_of(subsystem(), points[row]));
        const int i = row;
        row_hessian(
            charts,
            [&](const std::vector<hd_geometry>& g) {
                const hd_frame f = curve_frame_of(g[i], g[2 + i].radius, curve.get());
                return (g[4].p - f.point).dot(unit_tangent(f));
            },
            h, steps);
        return;
    }
    if (!member_point1 && !member_point2) {
        curve_dimension_term::add_second_derivatives(h, steps, row);
        return;
    }
    // Member points only: the curve measure, then per curve its contact row
    // unless its member point pins it.
    if (row == 0) {
        curve_measure_curvature(*this, h, steps);
        return;
    }
    const int c = row - 1;
    if (c > 1 || (c == 0 ? member_point1 : member_point2) || parameters[c].variable < 0 || parameters[c].fixed)
        return;
    curve_contact_curvature(*this, c, c, h, steps);
}

bool curve_tangent_at_point_term::has_second_derivatives() { return subsystem() && a && c && evaluated_curve(b); }

void curve_tangent_at_point_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row != 0 || !has_second_derivatives())
        return;
    numeric_subsystem* s = subsystem();
    on_b = find_parameter(b);
    const node_curve cb(b);
    std::vector<geometry_chart> charts = charts_of(s, {a, b, c});
    std::vector<searched_parameter> searched;
    charts.push_back(chain_chart(on_b, b, a, ab, std::max(h.rows(), s->variable_count) + 1, 1, 3, cb.get(), searched));
    searched_row_hessian(
        charts,
        [&](const std::vector<hd_geometry>& g) {
            return chain_row_curve(g[0], curve_frame_of(g[1], g[3].radius, cb.get()), g[2]);
        },
        searched, h, steps);
}

bool curves_tangent_at_point_term::has_second_derivatives()
{
    // With the drag-as-equation flag the pair of closest points is searched
    // (such rows are differenced).
    numeric_subsystem* s = subsystem();
    return s && !s->drag_as_equation && a && evaluated_curve(b) && evaluated_curve(c);
}

void curves_tangent_at_point_term::add_second_derivatives(num_matrix& h, num_vector& steps, int row)
{
    if (row < 0 || row >= row_count || row > 1 || !has_second_derivatives())
        return;
    numeric_subsystem* s = subsystem();
    on_b = find_parameter(b);
    on_c = find_parameter(c);
    const node_curve cb(b), cc(c);
    std::vector<geometry_chart> charts = charts_of(s, {a, b, c});
    std::vector<searched_parameter> searched;
    const int past = std::max(h.rows(), s->variable_count) + 1;
    charts.push_back(chain_chart(on_b, b, a, ab, past, 1, 3, cb.get(), searched));
    charts.push_back(chain_chart(on_c, c, a, ac, past + 1, 2, 4, cc.get(), searched));
    searched_row_hessian(
        charts,
        [&](const std::vector<hd_geometry>& g) {
            const hd_vec w = g[0].p - (curve_frame_of(g[1], g[3].radius, cb.get()).point +
                                       curve_frame_of(g[2], g[4].radius, cc.get()).point) *
                                          0.5;
            return row == 0 ? w.x : w.y;
        },
        searched, h, steps);
}

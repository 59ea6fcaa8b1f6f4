/*
 * Answers a solver's queries about geometry, dimensions, equations and variables, and takes its
 * results back, through untyped handles. A handle is cast back to its record, or for a variable or
 * coefficient to the double itself, so writes land directly in the model. Many readers cast
 * without a check and rely on the caller knowing the kind, while the radius setters test it first.
 * Curve records hold limits and an open flag that the regenerate callback refreshes and later
 * queries read. Status, deduction and automatic-dimension callbacks do nothing, and one shared
 * table holds the callback set.
 */
#include "interface/callbacks.h"

#include "interface/records.h"
#include "interface/zem_codes.h"

#include "gcCurve_w.h"
#include "mgPoint_c.h"

namespace {

// The handle must have been made from a geometry pointer: a cast back from void* adjusts nothing,
// so the step down to the derived record has to start from this base.
geometry* as_geometry(void* g) { return static_cast<geometry*>(g); }
template <class R>
R* as_kind(void* g, int kind)
{
    // A null handle and a record of another kind both give nullptr, so callers need one test; kind
    // must be the code that belongs to R, as the cast relies on it.
    geometry* r = as_geometry(g);
    return r && r->type() == kind ? static_cast<R*>(r) : nullptr;
}
dimension* as_dimension(void* d) { return static_cast<dimension*>(d); }
equation* as_equation(void* e) { return static_cast<equation*>(e); }

// A new radius is taken only in (0, 1000].
bool radius_acceptable(double r) { return r > 0.0 && r <= 1000.0; }

}  // namespace

int ZEM_g_identify(void* g) { return as_geometry(g)->type(); }

void ZEM_point_point(vector2* out, void* g)
{
    point* p = static_cast<point*>(as_geometry(g));
    out->set(p->x, p->y);
}

void ZEM_line_point(vector2* out, void* g)
{
    line* l = static_cast<line*>(as_geometry(g));
    out->set(l->x, l->y);
}

void ZEM_line_direction(vector2* out, void* g)
{
    line* l = static_cast<line*>(as_geometry(g));
    out->set(l->ux, l->uy);
}

void ZEM_circle_center(vector2* out, void* g)
{
    circle* c = static_cast<circle*>(as_geometry(g));
    out->set(c->x, c->y);
}

double ZEM_circle_radius(void* g)
{
    // Another kind of geometry, or null, yields radius 0 here, whereas the centre query needs a
    // real circle.
    circle* c = as_kind<circle>(g, ZEM_CIRCLE);
    return c ? c->radius : 0.0;
}

void ZEM_ellipse_center(vector2* out, void* g)
{
    ellipse* e = static_cast<ellipse*>(as_geometry(g));
    out->set(e->x, e->y);
}

void ZEM_ellipse_direction(vector2* out, void* g)
{
    ellipse* e = static_cast<ellipse*>(as_geometry(g));
    out->set(e->ux, e->uy);
}

double ZEM_ellipse_major_radius(void* g) { return static_cast<ellipse*>(as_geometry(g))->major_radius; }
double ZEM_ellipse_minor_radius(void* g) { return static_cast<ellipse*>(as_geometry(g))->minor_radius; }

void ZEM_parametric_evaluator(vector2* position, vector2* first, vector2* second, void* curve, double t)
{
    const gcCurve_w* c = static_cast<parametric_record*>(as_geometry(curve))->curve;
    mgPoint_c p;
    c->getParamPnt(t, p);
    mgVector_c d1, d2;
    // Derivatives are computed only when asked for, and a null argument tells the curve which one
    // to leave out.
    if (first || second)
        c->getParamDerivs(t, first ? &d1 : nullptr, second ? &d2 : nullptr);
    if (position)
        position->set(p.x(), p.y());
    if (first)
        first->set(d1.x(), d1.y());
    if (second)
        second->set(d2.x(), d2.y());
}

void ZEM_parametric_direction(vector2* out, void* curve)
{
    parametric_record* r = static_cast<parametric_record*>(as_geometry(curve));
    // The direction is the chord between the points a quarter and three quarters along the
    // parameter range: limits 0 and 8 sample at 2 and 6. Inner samples still give a chord when the
    // curve's two ends meet.
    double l1 = r->first_limit, l2 = r->second_limit;
    mgPoint_c p, q;
    r->curve->getParamPnt(0.75 * l1 + 0.25 * l2, p);
    r->curve->getParamPnt(0.25 * l1 + 0.75 * l2, q);
    // A degenerate curve (equal limits or coinciding samples) has no direction
    // of its own; take the x axis rather than divide by zero.
    mgVector_c d = q - p;
    vector2 u = unit_vector(vector2(d.x(), d.y()));
    out->set(u.x, u.y);
}

int ZEM_parametric_limits(double* upper, double* lower, void* curve)
{
    // These are the stored values, not read from the curve here, so a changed curve needs
    // ZEM_parametric_regenerate first. Note that the upper limit is the first argument.
    parametric_record* r = static_cast<parametric_record*>(as_geometry(curve));
    *upper = r->second_limit;
    *lower = r->first_limit;
    return r->open;
}

// Every curve is reported with period 0, a closed one included.
double ZEM_parametric_period(void*) { return 0.0; }

void ZEM_parametric_regenerate(void* curve)
{
    parametric_record* r = as_kind<parametric_record>(curve, ZEM_PARAMETRIC);
    if (!r || !r->curve)
        return;
    r->curve->getEndParams(r->first_limit, r->second_limit);
    mgPoint_c a, b;
    r->curve->getEndPts(a, b);
    // Open is 1 when the end points differ and 0 when the curve closes on itself;
    // ZEM_parametric_limits returns this flag.
    r->open = a != b ? 1 : 0;
}

int ZEM_dimension_type(void* d) { return as_dimension(d)->d_type; }
double ZEM_dimension_value(void* d) { return as_dimension(d)->value; }

int ZEM_dimension_point(vector2* out, void* d, void* g)
{
    dimension* dim = as_dimension(d);
    // The computed ellipse point takes precedence over stored help points; with kind 0, or when g
    // is no ellipse, e is null and the stored ones are tried.
    ellipse* e = dim->ellipse_help_kind != 0 ? as_kind<ellipse>(g, ZEM_ELLIPSE) : nullptr;
    if (e) {
        // Kinds 1 to 4 step through the axis ends counterclockwise, with (ux, uy) a unit vector
        // along the major axis. Centre (0, 0), direction (1, 0) and radii 5 and 3 give (5, 0), (0,
        // 3), (-5, 0) and (0, -3).
        double cx = e->x, cy = e->y, ux = e->ux, uy = e->uy, a = e->major_radius, b = e->minor_radius;
        vector2 p;
        switch (dim->ellipse_help_kind) {
        case 1: p.set(cx + a * ux, cy + a * uy); break;
        case 2: p.set(cx - b * uy, cy + b * ux); break;
        case 3: p.set(cx - a * ux, cy - a * uy); break;
        case 4: p.set(cx + b * uy, cy - b * ux); break;
        default: return ZEM_NOT_DONE;
        }
        // The query also changes the dimension, leaving the computed point in its record.
        dim->first_help_point[0] = p.x;
        dim->first_help_point[1] = p.y;
        *out = p;
        return ZEM_DONE;
    }
    // When both ends are the same geometry, a valid first point wins and the second is reached
    // only if the first is not valid.
    if (g == dim->first_geometry && dim->first_help_valid) {
        out->set(dim->first_help_point[0], dim->first_help_point[1]);
        return ZEM_DONE;
    }
    if (g == dim->second_geometry && dim->second_help_valid) {
        out->set(dim->second_help_point[0], dim->second_help_point[1]);
        return ZEM_DONE;
    }
    return ZEM_NOT_DONE;
}

double ZEM_dimension_parameter(void* d, void*) { return as_dimension(d)->help_parameter; }

int ZEM_directed_distance(void* d, vector2* direction, void**)
{
    // Kind 1 measures along x and kind 2 along y; for other kinds direction is left unwritten, so
    // the return code must be checked.
    int kind = as_dimension(d)->directed_kind;
    if (kind == 1) {
        direction->set(1.0, 0.0);
        return ZEM_FIXED_DIRECTION;
    }
    if (kind == 2) {
        direction->set(0.0, 1.0);
        return ZEM_FIXED_DIRECTION;
    }
    return ZEM_NOT_DIRECTED;
}

int ZEM_equation_type(void* e) { return as_equation(e)->type(); }
// The residual is called untested, so an equation must have one; the derivative may be missing.
double ZEM_equation_residual(void* e) { return as_equation(e)->residual(as_equation(e)); }

int ZEM_equation_derivative_value(void* e, void* variable, void*, double* out)
{
    // The variable is passed on as the address of its value, which is how the derivative function
    // learns what to differentiate by. Without a derivative, out stays unwritten.
    equation* eq = as_equation(e);
    if (!eq->derivative)
        return ZEM_NOT_DONE;
    *out = eq->derivative(eq, static_cast<double*>(variable));
    return ZEM_DONE;
}

double ZEM_equation_constant_value(void*) { return 0.0; }
double ZEM_equation_coefficient_value(void*, void*, void* coefficient)
{
    return coefficient ? *static_cast<double*>(coefficient) : 0.0;
}
// Neither inequality bound writes its double; the caller has only the 0 to go by.
int ZEM_inequality_minimum(double*, void*) { return 0; }
int ZEM_inequality_maximum(double*, void*) { return 0; }
double ZEM_variable_start_value(void* variable)
{
    return variable ? *static_cast<double*>(variable) : 0.0;
}

int ZEM_transform(zem_matrix m, void* g)
{
    as_geometry(g)->transform(m);
    return ZEM_DONE;
}

// The radius setters check the record's kind before writing: a record of
// another kind would have a coordinate or direction overwritten.
int ZEM_set_radius(double r, void* g)
{
    circle* c = as_kind<circle>(g, ZEM_CIRCLE);
    // Zero, negative values, NaN and anything above 1000 are refused and the old radius stays;
    // exactly 1000 is accepted.
    if (!c || !radius_acceptable(r))
        return ZEM_NOT_DONE;
    c->radius = r;
    return ZEM_DONE;
}

namespace {
// The member pointer picks the radius to write, so both setters share one kind and range check;
// the two radii are not compared with each other.
int set_ellipse_radius(double r, void* g, double ellipse::*radius)
{
    ellipse* e = as_kind<ellipse>(g, ZEM_ELLIPSE);
    if (!e || !radius_acceptable(r))
        return ZEM_NOT_DONE;
    e->*radius = r;
    return ZEM_DONE;
}
}  // namespace

int ZEM_set_major_radius(double r, void* g) { return set_ellipse_radius(r, g, &ellipse::major_radius); }
int ZEM_set_minor_radius(double r, void* g) { return set_ellipse_radius(r, g, &ellipse::minor_radius); }

// Writes straight into the model's double, so the variable must not be null.
void ZEM_variable_new_value(double v, void* variable) { *static_cast<double*>(variable) = v; }
// A dimension keeps one parameter whichever geometry is named, and ZEM_dimension_parameter reads
// it back.
void ZEM_dimension_parameter_update(double t, void* d, void*) { as_dimension(d)->help_parameter = t; }
// Solved help points are dropped here, so the dimension's stored ones stay as they were.
void ZEM_dimension_point_update(vector2*, void*, void*) {}
void ZEM_g_status(int, int, void*) {}
void ZEM_v_status(int, int, void*) {}
void ZEM_d_status(int, int, void*) {}
void ZEM_e_status(int, int, void*) {}
void ZEM_new_underdefined_status(int, int, void*) {}
int ZEM_abort() { return 0; }
double ZEM_autodim_weight(int, double, void*, void*, vector2*, vector2*, double, double) { return 0.0; }
double ZEM_autodim_dir_weight(int, double, void*, void*, vector2*, void*, vector2*, vector2*, double, double)
{
    return 0.0;
}
void ZEM_automatic_dimension(int, double, void*, void*, void*, void*, vector2*, vector2*, double, double) {}
void ZEM_automatic_dir_dimension(int, double, void*, void*, void*, void*, vector2*, void*, void*, vector2*,
                                 vector2*, double, double)
{
}
void ZEM_deduced_class(int, int, void**, void**) {}
void ZEM_deduced_constraint(int, void*, void*, void*, void*, void*, void*, vector2*, vector2*, double, double) {}
void ZEM_deduced_constraint4(int, void*, void*, void*, void*, void*, void*, void*, void*) {}

zem_callback_table& zem_callbacks()
{
    // Built on the first call, so it can be used even during static initialisation; all callers
    // share and may modify this one table.
    static zem_callback_table table;
    return table;
}

void reset_zem_callbacks()
{
    // Assigns defaults into the existing table, so references taken earlier stay valid and see the
    // reset.
    zem_callbacks() = zem_callback_table();
}

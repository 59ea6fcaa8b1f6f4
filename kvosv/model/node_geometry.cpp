/*
 * Answers position, direction, radius and parameter queries for geometry objects and moves the
 * answers by the transform of the current mode. The base frustum_geometry asks the application
 * through callbacks, the value-holding kinds override accessors to answer from fields that refresh
 * fills, and a proxy asks its target and then applies its own transform. Radius setters store a
 * scale in the active transform and leave the application's geometry alone. The mode comes from
 * the shared engine settings. An object built on an application pointer needs refresh before its
 * held values mean anything, and a default-built proxy needs assign before use.
 */
#include "model/node_geometry.h"

#include "geometry/geometry_predicates.h"
#include "interface/frustum.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

// Read anew at each call, so a change of mode switches the transform or offset in use for objects
// that already exist.
int transform_mode() { return active_settings().node_transform_mode; }

// A curve point and its derivatives moved by m, unless m does not move.
void map_curve(const transform2* m, vector2* point, vector2* first, vector2* second)
{
    if (!m || m->is_rigid_identity())
        return;
    if (point)
        m->apply_to_point(*point);
    // Derivatives take the direction mapping, not the point mapping. Unlike map_direction, nothing
    // here rescales them to unit length, because their size is part of the answer.
    if (first)
        m->apply_to_direction(*first);
    if (second)
        m->apply_to_direction(*second);
}

}  // namespace

int node_geometry::kind() const
{
    if (type == 2 || type == geometry_type_circle_variant)
        return 0;
    if (type == 4)
        return 3;
    return type;
}

// layer_ makes the downcast possible without RTTI: each derived layer's constructor overwrites the
// value its base set. A variable_geometry stays at 1, so it converts here but gives null from
// as_frustum.
app_geometry* node_geometry::as_app() { return layer_ >= 1 ? static_cast<app_geometry*>(this) : nullptr; }

frustum_geometry* node_geometry::as_frustum()
{
    return layer_ == 2 ? static_cast<frustum_geometry*>(this) : nullptr;
}

int identify_geometry(void* application)
{
    if (!application)
        return geometry_type_none;
    return frustum::g_identify(application);
}

// frustum_geometry

void frustum_geometry::copy_from(const frustum_geometry& other)
{
    // Assigning type and calling set_fixed also refresh the copies kept by this object's owner, if
    // it has one. The link to other's owner is not taken over, so a copy never writes into another
    // node's codes.
    type = other.type;
    application = other.application;
    set_fixed(other.is_fixed());
    first_transform = other.first_transform;
    second_transform = other.second_transform;
}

transform2* frustum_geometry::active_transform()
{
    switch (transform_mode()) {
    case 1:
        return &first_transform;
    case 2:
        return &second_transform;
    default:
        return nullptr;
    }
}

void frustum_geometry::reset_active_transform()
{
    // The transform belonging to the other mode keeps its value.
    if (transform2* t = active_transform())
        t->set_identity();
}

transform2* frustum_geometry::applied_transform(int apply) { return apply ? active_transform() : nullptr; }

void frustum_geometry::set_scale(double r, double current, int second_scale)
{
    transform2* t = active_transform();
    // Written as negated comparisons so that a NaN is refused as well as zero and negatives. The
    // ratio replaces the old scale, so current must be the untransformed radius: with current 2
    // and r 5 the scale becomes 2.5, and a transformed read gives 5 again.
    if (!t || !(r > 0.0) || !(current > 0.0))
        return;
    (second_scale ? t->scale2 : t->scale1) = r / current;
}

void frustum_geometry::point_position(vector2& out, int apply) { asked_point(frustum::point_point, out, apply); }

void frustum_geometry::line_point(vector2& out, int apply) { asked_point(frustum::line_point, out, apply); }

void frustum_geometry::line_direction(vector2& out, int apply)
{
    asked_direction(frustum::line_direction, out, apply);
}

void frustum_geometry::circle_center(vector2& out, int apply)
{
    asked_point(frustum::circle_center, out, apply);
}

double frustum_geometry::circle_radius(int apply) { return asked_radius(frustum::circle_radius, apply, 0); }

void frustum_geometry::set_circle_radius(double r)
{
    // A fixed object is not asked; the 0 makes set_scale return without a change.
    double current = fixed ? 0.0 : frustum::circle_radius(application);
    set_scale(r, current, 0);
}

void frustum_geometry::parametric_evaluator(double t, vector2* point, vector2* first, vector2* second, int apply)
{
    // An ellipse is computed here from its centre, direction and radii; a type 4 curve is
    // evaluated by the application and mapped afterwards. For other types the outputs stay
    // unwritten.
    if (type == 3) {
        ellipse_evaluation(t, point, first, second, apply);
        return;
    }
    if (type != 4)
        return;
    frustum::parametric_evaluator(point, first, second, application, t);
    transform2* m = applied_transform(apply);
    map_curve(m, point, first, second);
}

void frustum_geometry::parametric_direction(vector2& out, int apply)
{
    frustum::parametric_direction(&out, application);
    map_direction(out, apply);
}

int frustum_geometry::parametric_limits(double* upper, double* lower)
{
    // The limits are left untouched on this path, so callers must test the result before using
    // them.
    if (type != 4)
        return 0;
    return frustum::parametric_limits(upper, lower, application);
}

double frustum_geometry::parametric_period()
{
    if (type == 4)
        return frustum::parametric_period(application);
    if (type == 3)
        return ellipse_period;
    return 0.0;
}

void frustum_geometry::ellipse_center(vector2& out, int apply)
{
    asked_point(frustum::ellipse_center, out, apply);
}

void frustum_geometry::ellipse_direction(vector2& out, int apply)
{
    asked_direction(frustum::ellipse_direction, out, apply);
}

double frustum_geometry::ellipse_major_radius(int apply)
{
    return asked_radius(frustum::ellipse_major_radius, apply, 0);
}

double frustum_geometry::ellipse_minor_radius(int apply)
{
    return asked_radius(frustum::ellipse_minor_radius, apply, 1);
}

void frustum_geometry::set_major_radius(double r)
{
    double current = fixed ? 0.0 : frustum::ellipse_major_radius(application);
    set_scale(r, current, 0);
}

void frustum_geometry::set_minor_radius(double r)
{
    double current = fixed ? 0.0 : frustum::ellipse_minor_radius(application);
    set_scale(r, current, 1);
}

void frustum_geometry::curve_position(vector2& out, int apply)
{
    double upper = 0.0;
    double lower = 0.0;
    // Both calls are virtual, so a parametric_geometry supplies its held limits and a proxy goes
    // through its target. An unbounded curve is evaluated at 0.
    double t = parametric_limits(&upper, &lower) ? lower : 0.0;
    parametric_evaluator(t, &out, nullptr, nullptr, apply);
}

void frustum_geometry::position(vector2& out, int apply)
{
    // Switches on the raw type and not on kind(), which would merge points with circles and
    // ellipses with curves. Types without a position, such as a variable, give (0, 0).
    switch (type) {
    case 0:
        point_position(out, apply);
        break;
    case 1:
        line_point(out, apply);
        break;
    case 2:
    case geometry_type_circle_variant:
        circle_center(out, apply);
        break;
    case 3:
        ellipse_center(out, apply);
        break;
    case 4:
        curve_position(out, apply);
        break;
    default:
        out.set(0.0, 0.0);
    }
}

void frustum_geometry::direction(vector2& out, int apply)
{
    switch (type) {
    case 1:
        line_direction(out, apply);
        break;
    case 3:
        ellipse_direction(out, apply);
        break;
    case 4:
        parametric_direction(out, apply);
        break;
    default:
        out.set(0.0, 0.0);
    }
}

void ellipse_evaluation(const vector2& c, const vector2& u, double a, double b, double t, vector2* point,
                        vector2* first, vector2* second)
{
    // v is u turned a quarter turn counterclockwise, the minor axis direction. With c (0, 0), u
    // (1, 0), a 2, b 1 and t 0 the point is (2, 0), the first derivative (0, 1) and the second
    // (-2, 0).
    vector2 v(-u.y, u.x);
    double ct = std::cos(t);
    double st = std::sin(t);
    if (point)
        *point = c + a * ct * u + b * st * v;
    if (first)
        *first = -a * st * u + b * ct * v;
    if (second)
        *second = -a * ct * u - b * st * v;
}

void frustum_geometry::ellipse_evaluation(double t, vector2* point, vector2* first, vector2* second, int apply)
{
    vector2 c;
    vector2 u;
    // The accessors already apply the transform, so the evaluated values must not be mapped again.
    // They are virtual, which lets ellipse_geometry feed in its held values.
    ellipse_center(c, apply);
    ellipse_direction(u, apply);
    ::ellipse_evaluation(c, u, ellipse_major_radius(apply), ellipse_minor_radius(apply), t, point, first, second);
}

void frustum_geometry::map_point(vector2& p, int apply)
{
    if (transform2* t = applied_transform(apply))
        t->apply_to_point(p);
}

void frustum_geometry::map_direction(vector2& d, int apply)
{
    if (transform2* t = applied_transform(apply))
        t->apply_to_direction(d);
    // Runs without a transform too, so a direction from the application is normalised even when
    // apply is 0.
    d = unit_vector(d);
}

double frustum_geometry::map_radius(double r, int apply, int second_scale)
{
    if (transform2* t = applied_transform(apply))
        r *= second_scale ? t->scale2 : t->scale1;
    return r;
}

void frustum_geometry::asked_point(void (*query)(vector2*, void*), vector2& out, int apply)
{
    // For a fixed object out is not written here, so whatever the caller left in it is what gets
    // mapped.
    if (!fixed)
        query(&out, application);
    map_point(out, apply);
}

void frustum_geometry::asked_direction(void (*query)(vector2*, void*), vector2& out, int apply)
{
    if (!fixed)
        query(&out, application);
    map_direction(out, apply);
}

double frustum_geometry::asked_radius(double (*query)(void*), int apply, int second_scale)
{
    return map_radius(fixed ? 0.0 : query(application), apply, second_scale);
}

// geometry_proxy

void geometry_proxy::assign(frustum_geometry& g)
{
    // The proxy starts with g's transforms and from then on changes its own copies.
    copy_from(g);
    // When g is itself a proxy this takes its target, so proxies do not chain. The pointer is not
    // owned: the target must outlive the proxy.
    target = g.underlying_geometry();
    // Must follow copy_from, which has just overwritten the flag with g's own answer.
    set_fixed(1);
}

int geometry_proxy::kind() const { return target->kind(); }




void geometry_proxy::point_position(vector2& out, int apply)
{
    // The target is asked with apply 0 here and in the accessors below; otherwise its own
    // transform would be applied before the proxy's and the geometry would move twice.
    target->point_position(out, 0);
    map_point(out, apply);
}

void geometry_proxy::line_point(vector2& out, int apply)
{
    target->line_point(out, 0);
    map_point(out, apply);
}

void geometry_proxy::line_direction(vector2& out, int apply)
{
    target->line_direction(out, 0);
    map_direction(out, apply);
}

void geometry_proxy::circle_center(vector2& out, int apply)
{
    target->circle_center(out, 0);
    map_point(out, apply);
}

double geometry_proxy::circle_radius(int apply) { return map_radius(target->circle_radius(0), apply, 0); }

// The scale lands in the proxy's transform, measured against the target's unscaled radius: target
// radius 2 and r 3 give scale1 1.5, while the target still reports 2.
void geometry_proxy::set_circle_radius(double r) { set_scale(r, target->circle_radius(0), 0); }

void geometry_proxy::parametric_evaluator(double t, vector2* point, vector2* first, vector2* second, int apply)
{
    transform2* m = applied_transform(apply);
    // A curve is evaluated first and its results mapped; an ellipse has its defining values moved
    // first, since its two radii take separate scales.
    if (type == 4) {
        target->parametric_evaluator(t, point, first, second, 0);
        map_curve(m, point, first, second);
        return;
    }
    // The target's ellipse, moved by this proxy's transform before evaluation.
    vector2 c;
    vector2 u;
    target->ellipse_center(c, 0);
    target->ellipse_direction(u, 0);
    double a = target->ellipse_major_radius(0);
    double b = target->ellipse_minor_radius(0);
    if (m && !m->is_identity()) {
        m->apply_to_point(c);
        m->apply_to_direction(u);
        a *= m->scale1;
        b *= m->scale2;
    }
    ::ellipse_evaluation(c, u, a, b, t, point, first, second);
}

void geometry_proxy::parametric_direction(vector2& out, int apply)
{
    target->parametric_direction(out, 0);
    map_direction(out, apply);
}

// Limits and period belong to the curve's parameter, which the transform does not change, so they
// pass through unmapped.
int geometry_proxy::parametric_limits(double* upper, double* lower) { return target->parametric_limits(upper, lower); }

double geometry_proxy::parametric_period() { return target->parametric_period(); }

void geometry_proxy::ellipse_center(vector2& out, int apply)
{
    target->ellipse_center(out, 0);
    map_point(out, apply);
}

void geometry_proxy::ellipse_direction(vector2& out, int apply)
{
    target->ellipse_direction(out, 0);
    map_direction(out, apply);
}

double geometry_proxy::ellipse_major_radius(int apply)
{
    return map_radius(target->ellipse_major_radius(0), apply, 0);
}

double geometry_proxy::ellipse_minor_radius(int apply)
{
    return map_radius(target->ellipse_minor_radius(0), apply, 1);
}

void geometry_proxy::set_major_radius(double r) { set_scale(r, target->ellipse_major_radius(0), 0); }

void geometry_proxy::set_minor_radius(double r) { set_scale(r, target->ellipse_minor_radius(0), 1); }

// Value-holding kinds

void point_geometry::point_position(vector2& out, int apply)
{
    out = point;
    map_point(out, apply);
}

void point_geometry::refresh()
{
    // The qualified call bypasses the override, which would just copy point onto itself, and
    // reaches the application. Apply is 0 because the held value must stay untransformed;
    // accessors map it at each read.
    if (!fixed)
        frustum_geometry::point_position(point, 0);
}

line_geometry::line_geometry(frustum_geometry& line, frustum_geometry& axis) : frustum_geometry(1, this, 1)
{
    vector2 p, d, a, u;
    // Reading with apply 1 bakes the current positions into the image: later moves of line or axis
    // do not reach it, and being fixed it is skipped by refresh.
    line.line_point(p, 1);
    line.line_direction(d, 1);
    axis.line_point(a, 1);
    axis.line_direction(u, 1);
    point = mirror_point_in_line(p, a, u);
    dir = mirror_direction_in_line(d, u);
}

void line_geometry::line_point(vector2& out, int apply)
{
    out = point;
    map_point(out, apply);
}

void line_geometry::line_direction(vector2& out, int apply)
{
    out = dir;
    map_direction(out, apply);
}

void line_geometry::refresh()
{
    if (fixed)
        return;
    frustum_geometry::line_point(point, 0);
    frustum_geometry::line_direction(dir, 0);
}

void circle_geometry::circle_center(vector2& out, int apply)
{
    out = centre;
    map_point(out, apply);
}

double circle_geometry::circle_radius(int apply) { return map_radius(radius, apply, 0); }

// Measured against the held radius, so unlike the base version this also works on a fixed circle.
void circle_geometry::set_circle_radius(double r) { set_scale(r, radius, 0); }

void circle_geometry::refresh()
{
    if (fixed)
        return;
    frustum_geometry::circle_center(centre, 0);
    radius = frustum_geometry::circle_radius(0);
}

void ellipse_geometry::parametric_evaluator(double t, vector2* point, vector2* first, vector2* second, int apply)
{
    // Goes straight to the shared evaluation, which reads the overrides below, so no callback is
    // made.
    ellipse_evaluation(t, point, first, second, apply);
}

void ellipse_geometry::ellipse_center(vector2& out, int apply)
{
    out = centre;
    map_point(out, apply);
}

void ellipse_geometry::ellipse_direction(vector2& out, int apply)
{
    out = dir;
    map_direction(out, apply);
}

double ellipse_geometry::ellipse_major_radius(int apply) { return map_radius(major, apply, 0); }

double ellipse_geometry::ellipse_minor_radius(int apply) { return map_radius(minor, apply, 1); }

void ellipse_geometry::set_major_radius(double r) { set_scale(r, major, 0); }

void ellipse_geometry::set_minor_radius(double r) { set_scale(r, minor, 1); }

void ellipse_geometry::refresh()
{
    if (fixed)
        return;
    frustum_geometry::ellipse_center(centre, 0);
    // Stored at unit length, as the base accessor normalises even with apply 0.
    frustum_geometry::ellipse_direction(dir, 0);
    major = frustum_geometry::ellipse_major_radius(0);
    minor = frustum_geometry::ellipse_minor_radius(0);
}

void parametric_geometry::parametric_direction(vector2& out, int apply)
{
    out = dir;
    map_direction(out, apply);
}

int parametric_geometry::parametric_limits(double* upper_out, double* lower_out)
{
    // Either pointer may be null. The held limits are written even when the curve is unbounded, so
    // the return value decides whether they count.
    if (upper_out)
        *upper_out = upper;
    if (lower_out)
        *lower_out = lower;
    return bounded;
}

void parametric_geometry::refresh()
{
    if (fixed)
        return;
    // Limits, direction and period are held, but the evaluator is not overridden: evaluating a
    // point still asks the application each time.
    bounded = frustum_geometry::parametric_limits(&upper, &lower);
    frustum_geometry::parametric_direction(dir, 0);
    // The period is asked for only when there are no limits; a bounded curve keeps the value it
    // held before.
    if (!bounded)
        period = frustum_geometry::parametric_period();
}

// variable_geometry

double* variable_geometry::current_offset()
{
    switch (transform_mode()) {
    case 1:
        return &first_offset;
    case 2:
        return &second_offset;
    default:
        return nullptr;
    }
}

void variable_geometry::set_start_value(double v)
{
    // For an application variable the argument is ignored and the application supplies the value.
    // Offsets are kept, so a new start shifts the offset value by the same amount.
    start = is_application_variable ? frustum::variable_start_value(application) : v;
}

double variable_geometry::value(int with_offset) const
{
    int mode = transform_mode();
    if (!with_offset || (mode != 1 && mode != 2))
        return start;
    return start + (mode == 1 ? first_offset : second_offset);
}

void variable_geometry::set_value(double v)
{
    // Start stays as it is and the difference goes into the current mode's offset: start 5 and v 8
    // store 3, so value(1) gives 8 and value(0) still 5. Outside modes 1 and 2 the call has no
    // effect.
    if (double* offset = current_offset())
        *offset = v - start;
}

double variable_geometry::active_offset() const
{
    int mode = transform_mode();
    return mode == 1 ? first_offset : mode == 2 ? second_offset : 0.0;
}

void variable_geometry::clear_offset(int which)
{
    // 1 and 2 name an offset whatever the mode is; any other number means the current mode's
    // offset, if it has one.
    if (which == 1)
        first_offset = 0.0;
    else if (which == 2)
        second_offset = 0.0;
    else if (double* offset = current_offset())
        *offset = 0.0;
}

void variable_geometry::negate_offset()
{
    if (double* offset = current_offset())
        *offset = -*offset;
}

// Sends the value with the current offset included, which outside modes 1 and 2 is the start
// value.
void variable_geometry::report_value() { frustum::variable_new_value(value(1), application); }

void variable_geometry::report_status(int previous, int next)
{
    // The application hears of changes only, so repeating a status makes no callback.
    if (previous != next)
        frustum::v_status(previous, next, application);
}

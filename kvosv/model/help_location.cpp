/*
 * Lets a dimension end ask for its place on a geometry without knowing whether that place is
 * stored as a point or as a parameter. A handle built from a geometry owns the location the
 * factory picks and forwards its calls to it. The saved place is kept as an offset from the
 * current one, so moving the current place also shifts the saved one unless a keep call comes
 * first.
 */
#include "model/help_location.h"

#include "geometry/ellipse_objects.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

#include <cmath>

// For a null geometry or a type the factory doesn't handle, owned_ stays null. The forwarding
// methods dereference it unchecked, so owned() has to be tested first when the geometry's type is
// not known.
help_location::help_location(frustum_geometry* g) : owned_(make_help_location(g)) {}

help_location::~help_location() = default;

vector2& help_location::location(vector2& out) { return owned_->location(out); }
double help_location::parameter() { return owned_->parameter(); }
void help_location::set_from(help_location& other) { owned_->set_from(other); }
void help_location::set_from_location(help_location& other) { owned_->set_from_location(other); }
void help_location::set_location(const vector2& p) { owned_->set_location(p); }
void help_location::set_parameter(double t) { owned_->set_parameter(t); }
int help_location::is_point_location() { return owned_->is_point_location(); }
void help_location::clear_saved() { owned_->clear_saved(); }
void help_location::swap_saved() { owned_->swap_saved(); }
vector2& help_location::saved_location(vector2& out) { return owned_->saved_location(out); }
void help_location::keep_saved_parameter(double x) { owned_->keep_saved_parameter(x); }
void help_location::keep_saved_point(const vector2& p) { owned_->keep_saved_point(p); }
void help_location::keep_saved_location(help_location& other) { owned_->keep_saved_location(other); }

vector2& help_point_location::location(vector2& out)
{
    out = point;
    return out;
}

void help_point_location::set_from(help_location& other)
{
    // Goes through location(), so the source may also be a parameter location, which evaluates its
    // geometry to give the point. saved_offset is left as it is.
    vector2 p;
    point = other.location(p);
}

void help_point_location::swap_saved()
{
    // Exchanges the current and saved places without a temporary: point 10 with offset -3 becomes
    // point 7 with offset 3, and a second call restores both.
    point += saved_offset;
    saved_offset = -saved_offset;
}

vector2& help_point_location::saved_location(vector2& out)
{
    out = point + saved_offset;
    return out;
}

// Call this before moving to p, while point still holds the old place. With point 10 and offset 0,
// keeping for p = 4 gives offset 6, so once point is 4 the saved place is still 10.
void help_point_location::keep_saved_point(const vector2& p) { saved_offset += point - p; }

void help_point_location::keep_saved_location(help_location& other)
{
    vector2 p;
    saved_offset += point - other.location(p);
}

vector2& help_parameter_location::location(vector2& out)
{
    geometry->parametric_evaluator(t_, &out, nullptr, nullptr, 1);
    return out;
}

double help_parameter_location::ellipse_parameter_of(const vector2& p)
{
    vector2 c;
    geometry->ellipse_center(c, 1);
    return ellipse_angle_of(*geometry, p - c);
}

void help_parameter_location::set_location(const vector2& p)
{
    // On a parametric curve a point leaves t_ unchanged; such a curve is moved through
    // set_parameter.
    if (geometry->type == 3)
        t_ = ellipse_parameter_of(p);
}

void help_parameter_location::set_parameter(double t)
{
    // On a parametric curve t is clamped to the limits, so with limits 0 and 1 a t of 1.5 is
    // stored as 1. An ellipse angle, or a curve that reports no limits, keeps t as given.
    t_ = t;
    if (geometry->type != 4)
        return;
    double upper = 0.0;
    double lower = 0.0;
    if (!geometry->parametric_limits(&upper, &lower))
        return;
    if (t > upper)
        t_ = upper;
    if (t < lower)
        t_ = lower;
}

void help_parameter_location::swap_saved()
{
    t_ += saved_offset;
    saved_offset = -saved_offset;
}

vector2& help_parameter_location::saved_location(vector2& out)
{
    geometry->parametric_evaluator(t_ + saved_offset, &out, nullptr, nullptr, 1);
    return out;
}

void help_parameter_location::keep_saved_point(const vector2& p)
{
    // On a parametric curve the offset stays untouched, since p is not turned into a parameter
    // there; keep_saved_parameter does that job.
    if (geometry->type == 3)
        saved_offset += t_ - ellipse_parameter_of(p);
}

std::unique_ptr<help_location> make_help_location(frustum_geometry* g)
{
    if (!g)
        return nullptr;
    switch (g->type) {
    case 0:
    case 1:
    case 2:
    case geometry_type_circle_variant:
        return std::make_unique<help_point_location>();
    case 3:
    case 4:
        return std::make_unique<help_parameter_location>(g, 0.0);
    default:
        return nullptr;
    }
}

// The dimension end's traffic with the application record: the value and its
// sign rules, the measuring direction, reading and pushing help places, the
// status report and the test whether two ends describe the same dimension.

#include "model/dimension_end.h"

#include "geometry/ellipse.h"
#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"
#include "model/help_location.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"

#include <cmath>

namespace {

// The d_types without a value: logical constraints and expansions.
bool has_no_value(int d_type)
{
    // A type missing from this list counts as valued, so value() would go on to ask the value
    // holder or the application record for it.
    switch (d_type) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
        return true;
    default:
        return false;
    }
}

// Null for a null geometry and for one without an application side; fetch, push and matches hand
// the result on as the key under which the application looks up the help place.
void* application_of(node_geometry* g)
{
    app_geometry* a = g ? g->as_app() : nullptr;
    return a ? a->application : nullptr;
}

// f must not be null; fetch_help_locations() tests it before calling.
ellipse_values ellipse_of(frustum_geometry* f)
{
    ellipse_values e;
    f->ellipse_center(e.centre, 1);
    f->ellipse_direction(e.direction, 1);
    e.major = f->ellipse_major_radius(1);
    e.minor = f->ellipse_minor_radius(1);
    return e;
}

}  // namespace

// The type test comes first, then the value holder wins over the application record. The offset is
// added before the magnitude is taken: an application value of -7 with offset 2 reads 5, or -5 for
// an angle, while a holder's -7 reads -5 for either type.
double dimension_end::value()
{
    if (has_no_value(d_type))
        return 0.0;
    if (value_holder)
        return value_holder->value + offset;
    if (!application_dimension)
        return 0.0;
    double v = frustum::dimension_value(application_dimension) + offset;
    return d_type == ZEM_ANGLE ? v : std::fabs(v);
}

void dimension_end::report_status(int previous, int next)
{
    if (application_dimension && previous != next)
        frustum::d_status(previous, next, application_dimension);
}

int dimension_end::directed_distance(vector2* direction, g_node** line)
{
    vector2 d;
    g_node* l = nullptr;
    // The holder is asked first, but an answer of 0 from it is not final: the application record
    // then gets its turn.
    if (value_holder) {
        int r = value_holder->directed_distance(&d, &l);
        if (r) {
            if (direction)
                *direction = d;
            if (line)
                *line = l;
            return r;
        }
    }
    // With no source left, neither output is written, so a caller must test the result before
    // reading them.
    if (!application_dimension)
        return 0;
    void* answered_line = nullptr;
    int r = frustum::directed_distance(application_dimension, &d, &answered_line);
    l = static_cast<g_node*>(answered_line);
    // The application's direction is brought to length 1 so that matches() can read the cross
    // product of two directions as the sine of the angle between them.
    if (r == ZEM_FIXED_DIRECTION) {
        d = unit_vector(d);
    } else if ((r == ZEM_PERPENDICULAR_TO_LINE || r == ZEM_PARALLEL_TO_LINE) && !l) {
        // A direction given relative to a line means nothing without the line, so such an answer
        // from the application counts as undirected.
        return 0;
    }
    if (direction)
        *direction = d;
    if (line)
        *line = l;
    return r;
}

int dimension_end::help_point(node_geometry* g, vector2& out)
{
    // out keeps its old content when the answer is 0.
    if (!has_help_location_on(g))
        return 0;
    help_point_on(out, g);
    return 1;
}

double dimension_end::help_parameter_of(node_geometry* g)
{
    // The starting 0.0 is the result when help_parameter_on() writes nothing, as in the base
    // class.
    double t = 0.0;
    help_parameter_on(g, &t);
    return t;
}

void dimension_end::ensure_value_holder()
{
    // An existing holder keeps its value; a new one starts at 0.0 with this end's type, and from
    // then on value() reads it in place of the application's value.
    if (!value_holder)
        value_holder = new internal_dimension(d_type, 0.0);
}

void dimension_end::set_holder_value(double v)
{
    // Without a holder the value is dropped silently, so ensure_value_holder() has to come first
    // when it must be kept.
    if (value_holder)
        value_holder->value = v;
}

void dimension_end::drop_value_holder()
{
    // The pointer is cleared because value(), directed_distance() and the help location code all
    // test it to choose their source. The destructor does not delete the holder, and a second call
    // here does nothing.
    delete value_holder;
    value_holder = nullptr;
}

void dimension_end::drop_value_holder_if_application()
{
    // An end without an application record keeps its holder, which is then its only source of a
    // value.
    if (application_dimension)
        drop_value_holder();
}

void dimension_end::ellipse_center_of(node_geometry* g, vector2& out)
{
    if (frustum_geometry* f = g ? g->as_frustum() : nullptr)
        f->ellipse_center(out, 1);
}

int dimension_end::matches(dimension_end& other)
{
    // The cheap type test also makes the single tolerance below valid for both values, which are
    // compared with their offsets and sign rules applied.
    if (d_type != other.d_type)
        return 0;
    const engine_settings& s = active_settings();
    double limit = d_type == ZEM_ANGLE ? s.res_angular : s.res_linear;
    if (std::fabs(value() - other.value()) > limit)
        return 0;
    vector2 d1, d2;
    g_node* l1 = nullptr;
    g_node* l2 = nullptr;
    int k1 = directed_distance(&d1, &l1);
    int k2 = other.directed_distance(&d2, &l2);
    if (k1 != k2)
        return 0;
    // Opposite directions match as well: (1, 0) and (-1, 0) have cross product 0.
    if (k1 == ZEM_FIXED_DIRECTION)
        return std::fabs(d1.cross(d2)) <= s.res_angular ? 1 : 0;
    // Lines are compared by identity, so two distinct nodes lying on the same line do not match.
    if (k1 == ZEM_PERPENDICULAR_TO_LINE || k1 == ZEM_PARALLEL_TO_LINE)
        return l1 == l2 ? 1 : 0;
    // For the remaining kinds, including undirected on both ends, equal type and value are enough.
    return 1;
}

// Refills each location from the first source that has it: the value holder, then the application
// record. With neither, the location keeps its content, though its engine_set mark is already
// cleared.
void dimension_end1::fetch_help_locations()
{
    for (int i = count_ - 1; i >= 0; --i) {
        help_location* h = help_locations[i].get();
        node_geometry* g = geometries[i];
        engine_set[i] = 0;
        if (!h || !g)
            continue;
        // The call with a null target serves as a question whether the holder has a place on g;
        // the second call does the copying, after the saved state has been cleared.
        if (value_holder && value_holder->copy_help_location(nullptr, g)) {
            h->clear_saved();
            value_holder->copy_help_location(h, g);
            continue;
        }
        if (!application_dimension)
            continue;
        void* ag = application_of(g);
        if (g->type == ZEM_PARAMETRIC) {
            double t = frustum::dimension_parameter(application_dimension, ag);
            h->clear_saved();
            h->set_parameter(t);
            continue;
        }
        vector2 p;
        frustum::dimension_point(&p, application_dimension, ag);
        frustum_geometry* f = g->as_frustum();
        // The application answers with a point even on an ellipse, so it is taken relative to the
        // centre and turned into a parameter. An ellipse without a frustum geometry falls to the
        // branch below and keeps the plain point.
        if (g->type == ZEM_ELLIPSE && f) {
            ellipse_values e = ellipse_of(f);
            double t = ellipse_angle_of(e, p - e.centre);
            h->clear_saved();
            h->set_parameter(t);
        } else {
            h->clear_saved();
            h->set_location(p);
        }
    }
}

void dimension_end1::push_help_locations()
{
    if (!application_dimension)
        return;
    for (int i = count_ - 1; i >= 0; --i) {
        help_location* h = help_locations[i].get();
        node_geometry* g = geometries[i];
        // A place that the value holder supplies is not written to the application record.
        if (!h || !g || (value_holder && value_holder->copy_help_location(nullptr, g)))
            continue;
        void* ag = application_of(g);
        if (g->type == ZEM_PARAMETRIC) {
            double t = frustum::dimension_parameter(application_dimension, ag);
            // The current application value is read first and an update sent only on a difference.
            // Parameters have no tolerance here, unlike the points below, which must have moved by
            // more than size_tolerance.
            if (std::fabs(t - h->parameter()) > 0.0)
                frustum::dimension_parameter_update(h->parameter(), application_dimension, ag);
            continue;
        }
        vector2 p, q;
        frustum::dimension_point(&p, application_dimension, ag);
        h->location(q);
        if ((p - q).length() > active_settings().size_tolerance)
            frustum::dimension_point_update(&q, application_dimension, ag);
    }
}

// Compares the saved places of this end with the places the other end's application record gives
// now, so swapping the two ends can change the answer. Slots without a location or geometry are
// passed over.
int dimension_end1::matches(dimension_end& other)
{
    if (!dimension_end::matches(other))
        return 0;
    const double res = active_settings().res_linear;
    for (int i = 0; i < count_; ++i) {
        help_location* h = help_locations[i].get();
        node_geometry* g = geometries[i];
        if (!h || !g)
            continue;
        if (!other.application_dimension)
            return 0;
        void* ag = application_of(g);
        vector2 q;
        frustum_geometry* f = g->as_frustum();
        // A parameter is evaluated to a point on the curve, so that both kinds of place are
        // compared as a distance against the linear tolerance.
        if (g->type == ZEM_PARAMETRIC) {
            double t = frustum::dimension_parameter(other.application_dimension, ag);
            if (f)
                f->parametric_evaluator(t, &q, nullptr, nullptr, 1);
        } else if (frustum::dimension_point(&q, other.application_dimension, ag) != 0) {
            return 0;
        }
        vector2 saved;
        h->saved_location(saved);
        if ((q - saved).length() > res)
            return 0;
    }
    return 1;
}

/*
 * Reads node geometries and a dimension end into plain values and runs the geometry computations
 * on them. The measuring and configuration functions share one shape: both geometries are wrapped
 * in node_geometry_values, end_data_of() gathers the end's value, signs and help places, and the
 * plain-value overload does the work. The wrappers are locals that live until that call returns,
 * which the curve pointer inside the values needs. refresh_dimension_help_points() also writes
 * results back into the end, and make_dimension_end() chooses the class of a new end by how many
 * geometries take a help point.
 */
#include "model/dimension_end_geometry.h"

#include "geometry/configuration_codes.h"
#include "geometry/geometry_object_curves.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/geometry_reports.h"
#include "geometry/measurement.h"
#include "model/g_node.h"
#include "model/internal_dimension.h"
#include "model/dimension_end.h"
#include "model/node_geometry.h"

node_geometry_values::node_geometry_values(node_geometry* g)
{
    frustum_geometry* f = g ? g->as_frustum() : nullptr;
    // Without a frustum geometry only the type is carried over, with a default vector; a null g
    // becomes geometry_type_none. The computations therefore still receive a value for a missing
    // second geometry.
    if (!f) {
        values_.plain = plain_geometry::other(g ? g->type : geometry_type_none, vector2());
        return;
    }
    values_.plain = read_plain_geometry(*f);
    // values_.curve is a bare pointer to the evaluator that curve_ owns, so the values must not be
    // used after this object is gone. Copying is deleted for the same reason: a copied pointer
    // would outlive its evaluator.
    if (f->type == ZEM_PARAMETRIC) {
        curve_ = std::make_unique<object_curve_evaluator>(*f);
        values_.curve = curve_.get();
    }
}

node_geometry_values::~node_geometry_values() = default;

// The d_type argument counts only for a null end; otherwise the end's own type replaces it. Entry
// 0 of data.on belongs to g1 and entry 1 to g2, whatever the order of the locations inside the
// end.
dimension_end_data end_data_of(dimension_end* end, node_geometry* g1, node_geometry* g2, int d_type)
{
    dimension_end_data data;
    data.d_type = d_type;
    if (!end)
        return data;
    data.d_type = end->d_type;
    data.value = end->value();
    data.sign_flags = end->sign_flags;
    data.side = end->sense;
    data.help_location_count = end->help_location_count();
    node_geometry* g[2] = {g1, g2};
    for (int i = 0; i < 2; ++i) {
        help_end_data& on = data.on[i];
        // A null geometry is never asked about and counts as having no location; its point and
        // parameter keep their defaults.
        on.has_location = g[i] && end->has_help_location_on(g[i]) ? 1 : 0;
        if (!on.has_location)
            continue;
        end->help_point_on(on.point, g[i]);
        on.parameter_set = end->help_parameter_on(g[i], &on.parameter);
    }
    return data;
}

int configuration_code(node_geometry* g1, node_geometry* g2, dimension_end* end)
{
    node_geometry_values a(g1), b(g2);
    // The arguments are plain values here, so this picks the overload on values and does not call
    // itself.
    return configuration_code(a.values(), b.values(), end_data_of(end, g1, g2));
}

int dimension_target_value(int& d_type, double& value, dimension_end* end, int code, node_geometry* g1,
                           node_geometry* g2)
{
    node_geometry_values a(g1), b(g2);
    // d_type and value are passed through by reference, so what the plain form writes reaches the
    // caller. With a null end, the end data carries type 0, while the caller's d_type still goes
    // along as its own argument.
    return dimension_target_value(d_type, value, code, a.values(), b.values(), end_data_of(end, g1, g2));
}

int coded_configuration_consistent(node_geometry* g1, node_geometry* g2, int code, dimension_end* end)
{
    node_geometry_values a(g1), b(g2);
    return coded_configuration_consistent(a.values(), b.values(), code, end_data_of(end, g1, g2));
}

int measure_dimension_value(double& value, node_geometry* g1, node_geometry* g2, dimension_end* end, int code,
                            int has_target, double target)
{
    node_geometry_values a(g1), b(g2);
    return measure_dimension_value(value, a.values(), b.values(), end_data_of(end, g1, g2), code, has_target,
                                   target);
}

int measure_directed_distance(node_geometry* g1, node_geometry* g2, dimension_end* end,
                              const vector2& direction, double& value)
{
    node_geometry_values a(g1), b(g2);
    return measure_directed_distance(a.values(), b.values(), end_data_of(end, g1, g2), direction, value);
}

int directed_separation(node_geometry* g1, node_geometry* g2, dimension_end* end, const vector2& direction,
                        vector2& on_g1, vector2& on_g2)
{
    node_geometry_values a(g1), b(g2);
    return directed_separation(a.values(), b.values(), end_data_of(end, g1, g2), direction, on_g1, on_g2);
}

int help_points_opposed(node_geometry* g1, node_geometry* g2, dimension_end* end)
{
    node_geometry_values a(g1), b(g2);
    return help_points_opposed(a.values(), b.values(), end_data_of(end, g1, g2));
}

double help_point_distance(int code, node_geometry* g1, node_geometry* g2, int first, dimension_end* end)
{
    node_geometry_values a(g1), b(g2);
    return help_point_distance(code, a.values(), b.values(), first, end_data_of(end, g1, g2));
}

int refresh_dimension_help_points(node_geometry* g1, node_geometry* g2, dimension_end* end, int code, int use_value,
                                  double value)
{
    // Without an end there is nowhere to store a place, so nothing is computed.
    if (!end)
        return 0;
    node_geometry_values a(g1), b(g2);
    closest_end h1, h2;
    int which = refreshed_dimension_help_points(a.values(), b.values(), end_data_of(end, g1, g2), code, use_value,
                                                value, h1, h2);
    node_geometry* g[2] = {g1, g2};
    const closest_end* h[2] = {&h1, &h2};
    for (int i = 0; i < 2; ++i) {
        // Bit i of the mask belongs to g[i]: a mask of 2 skips g1 and stores h2 on g2. A computed
        // place is dropped when the end keeps no location on that geometry.
        if (!(which & (1 << i)) || !end->has_help_location_on(g[i]))
            continue;
        // Ellipses and parametric curves take their place as a parameter, the form in which
        // fetch_help_locations() stores it too; other types take a point.
        int type = g[i]->type;
        if (type == ZEM_ELLIPSE || type == ZEM_PARAMETRIC)
            end->set_help_parameter(g[i], h[i]->parameter);
        else
            end->set_help_point(g[i], h[i]->point);
    }
    return which;
}

// The new end belongs to the caller. It keeps the given application and internal pointers, and its
// destructor does not delete the internal dimension.
dimension_end* make_dimension_end(void* application, internal_dimension* internal, int d_type, g_node* g1,
                                  g_node* g2)
{
    if (!application && !internal)
        return new dimension_end(nullptr, nullptr, d_type);
    node_geometry* n1 = g1 ? g1->geometry.get() : nullptr;
    node_geometry* n2 = g2 ? g2->geometry.get() : nullptr;
    // Bit 1 stands for n1 and bit 2 for n2. A mask of 2 gives an end with a single location on the
    // second geometry, and 0 gives a plain end that still has its value.
    const int mask = ask_dimension_points(application, internal, d_type, n1, n2);
    switch (mask) {
    case 1:
        return new dimension_end1(application, internal, d_type, n1);
    case 2:
        return new dimension_end1(application, internal, d_type, n2);
    case 3:
        return new dimension_end2(application, internal, d_type, n1, n2);
    default:
        return new dimension_end(application, internal, d_type);
    }
}

/*
 * Orders geometry nodes, measures their extent, and passes solved results and status changes to
 * the application. The comparison and extent functions read a node into a plain value record and
 * leave the decision to a function working on such records. The reporting functions look up the
 * node's application pointer first and push nothing when it is null. The node transform mode in
 * the current settings is shared state, which moved_freedom_mask switches and puts back.
 */
#include "geometry/geometry_reports.h"

#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/rigid_fit.h"
#include "interface/frustum.h"
#include "model/bounding_box.h"
#include "model/engine_settings.h"
#include "model/internal_dimension.h"
#include "model/node_geometry.h"

namespace {

void* application_of(node_geometry* g)
{
    app_geometry* a = g ? g->as_app() : nullptr;
    return a ? a->application : nullptr;
}

int type_of(node_geometry* g) { return g ? g->type : geometry_type_none; }

// The values the ordering compares: positions, radii and directions for the
// types 0 to 3 compared with their own type, the type alone otherwise.
plain_geometry ordering_values(node_geometry* g, int other_type)
{
    frustum_geometry* f = g->as_frustum();
    // Both calls of a comparison test the same pair of types, so unlike types give two type-only
    // records: for a point against a line the types decide.
    if (!f || g->type != other_type || g->type < ZEM_POINT || g->type > ZEM_ELLIPSE)
        return plain_geometry::other(g->type, vector2());
    return read_plain_geometry(*f, READ_ALL);
}

void add_curve_samples(frustum_geometry& g, bounding_box& box)
{
    double upper = 0.0;
    double lower = 0.0;
    double start = 0.0;
    double end = ellipse_period;
    // parametric_limits writes the upper limit through its first argument, so the two must not be
    // swapped here.
    if (g.parametric_limits(&upper, &lower)) {
        start = lower;
        end = upper;
    }
    double samples[5];
    const int n = curve_sample_parameters(start, end, samples);
    for (int i = 0; i < n; ++i) {
        vector2 p;
        g.parametric_evaluator(samples[i], &p, nullptr, nullptr, 1);
        box.add_point(p);
    }
}

}  // namespace

// Both nodes must be non-null, since their types are read at once.
int compare_geometries(node_geometry* g1, node_geometry* g2)
{
    const plain_geometry p1 = ordering_values(g1, g2->type);
    const plain_geometry p2 = ordering_values(g2, g1->type);
    return compare_geometries(p1, application_key(g1), p2, application_key(g2));
}

int compare_geometry_values(node_geometry* g1, node_geometry* g2)
{
    const plain_geometry p1 = ordering_values(g1, g2->type);
    const plain_geometry p2 = ordering_values(g2, g1->type);
    // With the keys in both orders the answers agree unless the keys decide.
    const int first = compare_geometries(p1, 0, p2, 1);
    // Where only the keys decide, exchanging them flips the sign, say 1 against -1, and the result
    // is 0.
    return first == compare_geometries(p1, 1, p2, 0) ? first : 0;
}

void add_geometry_to_box(node_geometry* g, bounding_box& box)
{
    if (!g)
        return;
    // If the cast fails nothing is added. A value of 3 widens the box to hold (3, 3).
    if (g->type == geometry_type_variable) {
        if (variable_geometry* v = dynamic_cast<variable_geometry*>(g)) {
            const double value = v->value(1);
            box.add_point(vector2(value, value));
        }
        return;
    }
    frustum_geometry* f = g->as_frustum();
    if (!f)
        return;
    if (f->type == ZEM_PARAMETRIC) {
        add_curve_samples(*f, box);
        return;
    }
    // A line adds its point alone; the circle and ellipse squares need no direction.
    add_geometry_extent(read_plain_geometry(*f, READ_POSITION | READ_RADII | READ_NO_OTHER_POSITION), box);
}

int moved_freedom_mask(node_geometry* g)
{
    frustum_geometry* f = g ? g->as_frustum() : nullptr;
    engine_settings* settings = current_system::settings;
    // Leaves before the mode is touched, so there is nothing to restore on this path.
    if (!f || !settings)
        return 0;
    const int saved = settings->node_transform_mode;
    // The mode is set before each placed_of call because the two reads of the same geometry differ
    // only by it.
    settings->node_transform_mode = 2;
    const placed_geometry through_second = placed_of(*f);
    settings->node_transform_mode = 1;
    const placed_geometry through_first = placed_of(*f);
    settings->node_transform_mode = saved;
    return moved_freedom_mask(through_second, through_first);
}

int report_geometry_result(node_geometry* g)
{
    void* application = application_of(g);
    frustum_geometry* f = g ? g->as_frustum() : nullptr;
    const transform2* t = f ? f->active_transform() : nullptr;
    // Having no application pointer or no active transform counts as success, because there is
    // nothing to push.
    if (!application || !t)
        return 1;
    const int reports = geometry_result_reports(f->type, *t);
    // Refusals are gathered with |=, which does not short-circuit, so the radii are still sent
    // after a refused transform. One refusal is enough for the answer 0.
    int refused = 0;
    if (reports & REPORT_TRANSFORM) {
        double m[3][3];
        t->to_matrix(&m[0][0], nullptr, nullptr);
        refused |= frustum::transform(m, application) != ZEM_DONE;
    }
    if (reports & REPORT_RADIUS) {
        if (f->type == ZEM_ELLIPSE)
            refused |= frustum::set_major_radius(f->ellipse_major_radius(1), application) != ZEM_DONE;
        else
            refused |= frustum::set_radius(f->circle_radius(1), application) != ZEM_DONE;
    }
    if (reports & REPORT_MINOR_RADIUS)
        refused |= frustum::set_minor_radius(f->ellipse_minor_radius(1), application) != ZEM_DONE;
    return refused ? 0 : 1;
}

void report_g_status(int previous, int next, node_geometry* g)
{
    void* application = application_of(g);
    if (previous != next && application)
        frustum::g_status(previous, next, application);
}

void report_underdefined_status(int previous, int next, node_geometry* g)
{
    void* application = application_of(g);
    if (previous != next && application)
        frustum::new_underdefined_status(previous, next, application);
}

void ask_parametric_regenerate(node_geometry* g)
{
    if (void* application = application_of(g))
        frustum::parametric_regenerate(application);
}

ZEM_d_type ask_dimension_type(void* application_dimension)
{
    return static_cast<ZEM_d_type>(frustum::dimension_type(application_dimension));
}

int ask_dimension_points(void* application_dimension, internal_dimension* engine_dimension, int d_type,
                         node_geometry* g1, node_geometry* g2)
{
    int source = DIMENSION_NONE;
    // An engine dimension takes precedence: the application pointer is considered as the source
    // only when engine_dimension is null.
    if (engine_dimension)
        source = engine_dimension->has_help_points() ? DIMENSION_ENGINE_WITH_HELP_POINTS
                                                                          : DIMENSION_ENGINE_WITHOUT_HELP_POINTS;
    else if (application_dimension)
        source = DIMENSION_APPLICATION;
    node_geometry* ends[2] = {g1, g2};
    return dimension_points_mask(source, d_type, type_of(g1), type_of(g2), [&](int end) {
        // The scratch point is not read: only the answer counts.
        vector2 scratch;
        // The callback numbers the ends 1 and 2 while the array starts at 0, hence end - 1.
        return frustum::dimension_point(&scratch, application_dimension, application_of(ends[end - 1]));
    });
}

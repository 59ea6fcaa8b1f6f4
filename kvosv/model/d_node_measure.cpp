// The d_node's measurement: its value and current measure, whether it holds,
// its configuration code and attachment class, help places and the settling
// of statuses that a reduction set aside.

#include "model/d_node.h"
#include "model/d_node_kinds.h"

#include "geometry/closest_points.h"
#include "geometry/configuration_codes.h"
#include "geometry/geometry_predicates.h"
#include "geometry/measurement.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/rigid_class.h"
#include "model/v_node.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// One full turn; check_satisfied takes whole multiples of it out of an angle difference before
// testing against the angular tolerance.
constexpr double two_pi = 6.283185307179586;

node_geometry* geometry_of(g_node* g) { return g ? g->geometry.get() : nullptr; }

// Returned by value because v, which supplies the values, is gone when the function ends.
plain_geometry plain_of(g_node* g)
{
    node_geometry_values v(geometry_of(g));
    return v.values().plain;
}

int is_circle_kind(g_node* g) { return g && (g->kind() == ZEM_CIRCLE || g->kind() == circle_variant_type); }

// The active direction of a point-free geometry (line, ellipse axis).
vector2 direction_of(g_node* g)
{
    // Without frustum geometry the x axis (1, 0) is the answer, so callers cannot tell a missing
    // direction from a horizontal one and have to check the kind first where that matters.
    vector2 d(1.0, 0.0);
    if (frustum_geometry* f = g && g->geometry ? g->geometry->as_frustum() : nullptr)
        f->direction(d, 1);
    return d;
}

vector2 position_of(g_node* g)
{
    vector2 p;
    if (frustum_geometry* f = g && g->geometry ? g->geometry->as_frustum() : nullptr)
        f->position(p, 1);
    return p;
}

}  // namespace

// The offset two points keep: none in the base; a ring member keeps the
// offset its two ends show now.
void d_node::expected_offset(vector2& out, int) { out.set(0.0, 0.0); }

// The offset is first end minus second end of the acting node, or of this node when none acts.
// Ends at (3, 1) and (1, 1) give (2, 0); a zero flag reverses it to (-2, 0).
void ring_d_node::expected_offset(vector2& out, int flag)
{
    ring_d_node* p = acting();
    if (!p)
        p = this;
    out = position_of(p->first_end_node()) - position_of(p->second_end_node());
    if (!flag)
        out = vector2() - out;
}

// When no node of the ring acts, the answer is 0 and neither output is written, so callers must
// initialise them. The measured type comes from this node, while the two geometries come from the
// acting one.
int ring_d_node::numeric_target(int* type, double* value)
{
    ring_d_node* p = acting();
    if (!p)
        return 0;
    const int t = measured_d_type();
    node_geometry_values a(geometry_of(p->first_end_node())), b(geometry_of(p->second_end_node()));
    double v = 0.0;
    const int answer = measure_pair_value(t, v, a.values(), b.values());
    if (type)
        *type = t;
    if (value)
        *value = v;
    return answer;
}

// The sources are tried in a fixed order: the ring's measure, the common distance of a group, a
// bound variable, then the dimension end. A variable whose geometry is not a variable_geometry
// falls through to the dimension end, and with no source at all the value is 0.
double d_node::value()
{
    if (is_ring_member()) {
        int type = 0;
        double target = 0.0;
        // The answer is not needed here: if the ring has no acting node, target keeps its initial
        // 0.0.
        numeric_target(&type, &target);
        return target;
    }
    if (distance_group_node* group = distance_group_link())
        return group->distance;
    if (v_node* v = variable())
        if (auto* vg = dynamic_cast<variable_geometry*>(v->geometry.get()))
            return vg->value(1);
    return end_object ? end_object->value() : 0.0;
}

// Answers 0 for an ordinary distance and for any other constraint. The early returns leave both
// outputs as they were, so a caller that reads them sets them up first. Distances with a line at
// either end are excluded.
int d_node::directed_kind(vector2* direction, g_node** line)
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    if (d_type != ZEM_DISTANCE || !end_object || !a || !b || a->kind() == ZEM_LINE || b->kind() == ZEM_LINE)
        return 0;
    vector2 d;
    g_node* l = nullptr;
    int kind = end_object->directed_distance(&d, &l);
    // These two kinds take their direction from the line, so without a real line the distance is
    // treated as undirected.
    if ((kind == ZEM_PERPENDICULAR_TO_LINE || kind == ZEM_PARALLEL_TO_LINE) && (!l || l->kind() != ZEM_LINE))
        return 0;
    if (direction)
        *direction = d;
    if (line)
        *line = l;
    return kind;
}

// A distance measured along or across a line depends on three geometries, so the line joins the
// two ends in the classification. A fixed direction involves no third geometry and is classed as a
// pair.
int d_node::rigid_class()
{
    if (variable())
        return 2;
    g_node* line = nullptr;
    int kind = directed_kind(nullptr, &line);
    if (kind == ZEM_PERPENDICULAR_TO_LINE || kind == ZEM_PARALLEL_TO_LINE)
        return triple_rigid_class(first_g_node(), second_g_node(), line);
    return pair_rigid_class(first_g_node(), second_g_node());
}

// The measuring direction of a directed kind.
static vector2 measuring_direction(int kind, const vector2& given, g_node* line)
{
    if (kind == ZEM_FIXED_DIRECTION)
        return given;
    // Across the line means its direction turned by a quarter: (1, 0) becomes (0, -1).
    vector2 d = direction_of(line);
    if (kind == ZEM_PERPENDICULAR_TO_LINE)
        return vector2(d.y, -d.x);
    return d;
}

// The plain current measure, without a target: unlike measure_value it handles everything but
// angles as a distance and does not turn relations into residuals. It answers 0 and leaves *out
// alone when an end or out is missing.
int d_node::measure(double* out)
{
    g_node* a = first_end_node();
    g_node* b = second_end_node();
    if (!a || !b || !out)
        return 0;
    node_geometry_values va(geometry_of(a)), vb(geometry_of(b));
    if (measured_d_type() == ZEM_ANGLE) {
        *out = measure_angle(va, vb);
        return 1;
    }
    vector2 given;
    g_node* line = nullptr;
    int kind = directed_kind(&given, &line);
    if (kind)
        return measure_directed_distance(geometry_of(a), geometry_of(b), end_object,
                                         measuring_direction(kind, given, line), *out);
    return measure_dimension_value(*out, geometry_of(a), geometry_of(b), end_object, configuration, 0, 0.0);
}

// For distances and angles *out is the current measure; for relations such as parallel or equal
// radius it is a residual that is 0 when the relation holds. check_satisfied depends on this
// split. with_target hands value() to the measurement of an undirected distance and has no effect
// on the other kinds.
int d_node::measure_value(double* out, int with_target)
{
    g_node* a = first_end_node();
    g_node* b = second_end_node();
    if (!a || !b || !out)
        return 0;
    node_geometry_values va(geometry_of(a)), vb(geometry_of(b));
    const engine_settings& s = active_settings();
    switch (d_type) {
    case ZEM_DISTANCE: {
        vector2 given;
        g_node* line = nullptr;
        int kind = directed_kind(&given, &line);
        int answer;
        if (kind)
            answer = measure_directed_distance(geometry_of(a), geometry_of(b), end_object,
                                               measuring_direction(kind, given, line), *out);
        else
            answer = measure_dimension_value(*out, geometry_of(a), geometry_of(b), measuring_end_object(),
                                             configuration, with_target, with_target ? value() : 0.0);
        // With the reversed_sign flag set the sign of the measure is dropped, so -5 is reported as
        // 5.
        if (answer && end_object && (end_object->sign_flags & dimension_end::reversed_sign))
            *out = std::fabs(*out);
        return answer;
    }
    case ZEM_ANGLE:
        measure_pair_value(ZEM_ANGLE, *out, va, vb);
        return 1;
    case ZEM_CONCENTRIC:
        *out = (position_of(a) - position_of(b)).length();
        return 1;
    // For unit directions the cross product is the sine of the angle between them, and the
    // absolute value makes opposite directions count as parallel: (1, 0) against (0.6, 0.8) gives
    // 0.8, against (-1, 0) gives 0.
    case ZEM_PARALLEL:
        *out = std::fabs(direction_of(a).cross(direction_of(b)));
        return 1;
    case ZEM_PERPENDICULAR:
        *out = std::fabs(direction_of(a).dot(direction_of(b)));
        return 1;
    case ZEM_COINCIDENT:
        // A rigid link is a yes or no question, so it is turned into a number: 0 when the
        // geometries are identical, otherwise twice the linear tolerance, which fails a comparison
        // against a target of 0.
        if (is_rigid_link()) {
            *out = geometries_identical(va.values().plain, vb.values().plain, s.res_linear, s.res_angular)
                       ? 0.0
                       : 2.0 * s.res_linear;
            return 1;
        }
        return measure_dimension_value(*out, geometry_of(a), geometry_of(b), end_object, configuration, 0, 0.0);
    case ZEM_TANGENT:
        return measure_dimension_value(*out, geometry_of(a), geometry_of(b), end_object, configuration, 0, 0.0);
    case ZEM_EQUAL_RADIUS:
        *out = std::fabs(va.values().plain.radius - vb.values().plain.radius);
        return 1;
    case 19:
        *out = std::fabs(va.values().plain.radius - vb.values().plain.radius);
        return 1;
    case 20:
        *out = std::fabs(va.values().plain.minor_radius - vb.values().plain.minor_radius);
        return 1;
    default:
        return 0;
    }
}

// Answers 1 when the constraint holds within the active tolerances. Relations that involve further
// geometries are tested directly by predicates; the rest go through measure_value and are compared
// with value() or with 0. Both parameters are unused.
int d_node::check_satisfied(int, int)
{
    if (skip_check())
        return 1;
    if (d_type == ZEM_DEPENDENCE)
        return 1;
    if (d_type == ZEM_RADIUS || d_type == ZEM_MAJOR_RADIUS || d_type == ZEM_MINOR_RADIUS)
        return 0;
    const engine_settings& s = active_settings();
    const double res = s.res_linear;
    const double ang = s.res_angular;
    g_node* r = first_end_node();
    g_node* q = second_end_node();
    g_node* x = nullptr;
    g_node* y = nullptr;
    // Types 16 and 17 do not compare their own two ends. For 16 the second geometry is the mirror
    // partner of the first and the axis comes from axis_node(); for 17 both geometries are members
    // and the node's first end serves as the axis.
    if (d_type == 16) {
        q = mirror_partner(r);
    } else if (d_type == 17) {
        r = first_member();
        q = second_member();
    }
    if (d_type == ZEM_SYMMETRIC || d_type == 16)
        x = axis_node();
    else if (d_type == 17)
        x = first_g_node();
    else if (d_type == ZEM_MIDPOINT)
        x = midpoint_node();
    else if (d_type == ZEM_EQUAL_DISTANCE) {
        x = third_node();
        y = fourth_node();
    }
    double v = value();
    switch (d_type) {
    case ZEM_SYMMETRIC:
        return r && q && x ? are_symmetric(plain_of(r), plain_of(q), plain_of(x), res, ang) : 0;
    case ZEM_EQUAL_DISTANCE:
        return r && q && x && y ? distances_equal(plain_of(r), plain_of(q), plain_of(x), plain_of(y), res, ang) : 0;
    case ZEM_MIDPOINT:
        return r && q && x ? is_midpoint_of(plain_of(r), plain_of(q), plain_of(x), res) : 0;
    case 16:
    case 17: {
        if (!r || !q || !x)
            return 0;
        // Offsets and directions are tested separately, each when the node mirrors it; a part that
        // is not mirrored counts as holding. The direction test is also skipped for members
        // without a direction and for variable nodes.
        int ok = mirror_offsets() ? symmetric_offsets(plain_of(r), plain_of(q), plain_of(x), res, ang) : 1;
        g_node* m = first_member();
        if (m && m->has_direction() && !m->is_variable_node() && mirror_directions() &&
            !symmetric_directions(plain_of(r), plain_of(q), plain_of(x), ang))
            return 0;
        return ok;
    }
    case 18: {
        vector2 expected;
        // Flag 1 asks for first minus second, the same order as the difference below; the other
        // flag would compare against the opposite vector.
        expected_offset(expected, 1);
        return ((position_of(first_g_node()) - position_of(second_g_node())) - expected).length() < res ? 1 : 0;
    }
    default:
        break;
    }
    double m = 0.0;
    if (!measure_value(&m, 1))
        return 0;
    switch (d_type) {
    case ZEM_DISTANCE: {
        // Between two points the target's sign has no meaning, so a target of -5 is met by a
        // measure of 5. For other pairs the sign is kept, and -5 and 5 differ.
        double t = first_end_node()->kind() == ZEM_POINT && second_end_node()->kind() == ZEM_POINT ? std::fabs(v) : v;
        return std::fabs(m - t) < res ? 1 : 0;
    }
    case ZEM_ANGLE: {
        // Angles a whole number of turns apart are equal. With m = 0.1 and v = 6.3, f is 6.2, k
        // rounds to 1 and about 0.083 remains to be compared with the tolerance.
        double f = std::fabs(m - v);
        double k = std::round(f / two_pi);
        return std::fabs(f - two_pi * k) < ang ? 1 : 0;
    }
    case ZEM_CONCENTRIC:
    case ZEM_EQUAL_RADIUS:
        return m < res ? 1 : 0;
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        return m < ang ? 1 : 0;
    case ZEM_COINCIDENT:
    case ZEM_TANGENT:
        return std::fabs(m - v) < res ? 1 : 0;
    case ZEM_IDENTICAL:
        return 0;
    default:
        return 1;
    }
}

// Recomputes the code from the present geometry. It is cleared first, so a missing end or a
// constraint without a configuration leaves 0 rather than a stale code.
int d_node::update_configuration()
{
    configuration = 0;
    // The geometry the constraint touches: a set member's own, not its set's
    // (measured on the set's frame, a point at a distance from a circle read
    // as inside it).
    g_node* a = first_end_node();
    g_node* b = second_end_node();
    if (!a || !b)
        return 0;
    // Two lines have no side or inside to record; their configuration is the quadrant of their
    // directions, as for the types that accept 3.
    if (accepts(3) || (a->kind() == ZEM_LINE && b->kind() == ZEM_LINE)) {
        node_geometry_values va(geometry_of(a)), vb(geometry_of(b));
        configuration = direction_quadrant(va, vb);
        return configuration;
    }
    // The answer is nonzero for a ring member although its stored configuration stays 0.
    if (int ring = is_ring_member())
        return ring;
    bool plain_coincidence = d_type == ZEM_COINCIDENT && !is_rigid_link();
    if (d_type != ZEM_DISTANCE && d_type != ZEM_TANGENT && !plain_coincidence)
        return 0;
    configuration = configuration_code(geometry_of(a), geometry_of(b), end_object);
    return configuration;
}

int d_node::measure_kind() { return end_object.help_places(); }

// Sorts the pair into classes 1 to 4 by the number of help places and the kinds of the ends; 0
// means that there is nothing to classify. One help place gives 1 or 2, two give 3 or 4. The
// result indexes the table in update_attachment_class, so a new class needs a new table entry.
int d_node::pair_class()
{
    g_node* ga = first_g_node();
    g_node* gb = second_g_node();
    if (!ga || !gb)
        return 0;
    int a = ga->kind(), b = gb->kind();
    // The kinds are put in ascending order so that each pair is tested once, whichever end comes
    // first.
    if (a > b)
        std::swap(a, b);
    switch (measure_kind()) {
    case 1:
        return (a == ZEM_POINT && b == ZEM_CIRCLE) || (a == ZEM_LINE && b == ZEM_CIRCLE) ||
                       (a == ZEM_LINE && b == ZEM_ELLIPSE)
                   ? 1
                   : 2;
    case 2:
        return a == ZEM_CIRCLE && b == ZEM_CIRCLE ? 3 : 4;
    default:
        return 0;
    }
}

int d_node::update_attachment_class()
{
    // Pair classes 2 and 4 share attachment class 3, while pair class 3 (two circles with two help
    // places) becomes 2.
    static const int class_of_pair[5] = {0, 1, 3, 2, 3};
    attachment_class = class_of_pair[pair_class()];
    if (!attachment_class)
        return 0;
    int answer = coded_configuration_consistent(geometry_of(first_g_node()), geometry_of(second_g_node()),
                                                configuration, end_object);
    // A consistent configuration needs no attachment class, so a nonzero class remains just when
    // the coded configuration does not agree with the geometry.
    if (answer)
        attachment_class = 0;
    return answer;
}

int d_node::has_coded_configuration() { return configuration >= 10 && configuration <= 17 ? 1 : 0; }

// Marks one end as flipped and adapts the configuration code to match. The flag is toggled, so
// flipping the same end twice restores it. A g that is neither end leaves the flags alone and
// passes end 0 on to flip_configuration_end.
void d_node::flip_end(g_node* g)
{
    int end = 0;
    // An end is recognised either as the node that first_g_node() gives or as the stored
    // first_node, since the two can differ.
    if (g && (g == first_g_node() || g == first_node))
        end = 1;
    else if (g && (g == second_g_node() || g == second_node))
        end = 2;
    if (end && end_object)
        end_object->sign_flags ^= end == 1 ? dimension_end::first_side_flipped : dimension_end::second_side_flipped;
    configuration = flip_configuration_end(configuration, end);
}

int d_node::circle_end_status_test(g_node* g)
{
    if (d_type == ZEM_CONCENTRIC)
        return 0;
    bool is_end = g && (g == first_g_node() || g == second_g_node() || g == first_node || g == second_node);
    return is_end && is_circle_kind(g) && status > 4 ? 1 : 0;
}

// The kind of the first end decides whether a direction is possible at all; the second end is not
// looked at.
int d_node::is_direction_constraint()
{
    g_node* a = first_g_node();
    if (!a)
        return 0;
    switch (a->kind()) {
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
        return 0;
    default:
        break;
    }
    if (d_type == ZEM_CONCENTRIC || d_type == ZEM_PARALLEL)
        return 1;
    if (d_type == ZEM_COINCIDENT)
        return is_rigid_link();
    return 0;
}

// The numbers for concentric (1), rigid link (2) and parallel or perpendicular (3) are the same as
// the path selectors in settle_status, so the two have to be changed together.
int d_node::logical_class()
{
    // Tested before the type, because a rigid coincidence would otherwise end in the general class
    // 7.
    if (is_rigid_link())
        return 2;
    switch (d_type) {
    case ZEM_CONCENTRIC:
        return 1;
    case ZEM_PARALLEL:
    case ZEM_PERPENDICULAR:
        return 3;
    case ZEM_EQUAL_RADIUS:
        return 4;
    case 19:
        return 5;
    case 20:
        return 6;
    case ZEM_DISTANCE: {
        g_node* a = first_g_node();
        g_node* b = second_g_node();
        return a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE ? 0 : 7;
    }
    default:
        return 7;
    }
}

// The order of the ends does not matter: a node from A to B matches one from B to A.
int d_node::same_end_pair(d_node* other)
{
    if (!other)
        return 0;
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    g_node* c = other->first_g_node();
    g_node* d = other->second_g_node();
    return (a == c && b == d) || (a == d && b == c) ? 1 : 0;
}

int d_node::is_active_satisfied()
{
    if (is_protected())
        return 0;
    return status == 4 || status == 11 ? 1 : 0;
}

// Statuses 1 to 3 contribute the node's equations; any other status, or a protected node,
// contributes 0.
int d_node::overdefined_equations()
{
    return !is_protected() && status >= 1 && status <= 3 ? equation_count : 0;
}

// Looks for a path between the two ends and lowers lowest to the smallest status on it. The caller
// supplies the upper bound: starting at 12, a path with statuses 7 and 4 leaves 4. Without a free
// mark or a path the answer is 0 and lowest is unchanged.
int d_node::path_status(int selector, int& lowest)
{
    g_node* from = first_g_node();
    g_node* to = second_g_node();
    if (!from || !to)
        return 0;
    node_mark mark;
    if (!mark.held())
        return 0;
    pointer_stack path;
    int found = from->find_path_to(to, selector, path, mark.bit(), this);
    // Popping empties the stack while its statuses are read.
    if (found)
        for (d_node* c = nullptr; path.pop(c);)
            if (c->status < lowest)
                lowest = c->status;
    mark.release();
    return found;
}

// Gives a node with status 10 or 11 a status derived from its surroundings. A path of matching
// constraints between the ends is preferred; without one, the lower status of the two ends
// decides. Nodes with another status are left alone.
void d_node::settle_status()
{
    if (status != 10 && status != 11)
        return;
    int b = 12;
    int selector = -1;
    if (d_type == ZEM_CONCENTRIC)
        selector = 1;
    else if (d_type == ZEM_PARALLEL || d_type == ZEM_PERPENDICULAR)
        selector = 3;
    else if (d_type == ZEM_COINCIDENT && is_rigid_link())
        selector = 2;
    if (selector >= 0 && path_status(selector, b)) {
        lower_status(b);
        return;
    }
    for (g_node* e : {first_g_node(), second_g_node()}) {
        if (!e)
            continue;
        // A fixed geometry with status 1 is left out, so that it does not pull the constraint down
        // to 1.
        bool counts = e->is_not_geometry() || !e->is_fixed() || e->status != 1;
        if (e->status < b && counts)
            b = e->status;
    }
    // End statuses 8 and 9 are reported as 7: ends with 9 and 11 give b = 9 and then 7. The path
    // branch above passes its status on without this step.
    if (b == 8 || b == 9)
        b = 7;
    lower_status(b);
}

int d_node::update_help_locations()
{
    if (!end_object.help_places())
        return 0;
    // The target value is handed over for a solved node; in any other state 0.0 goes along with
    // solved = 0.
    int solved = external_status() == D_SOLVED;
    // A directed distance answers with its kind and does not refresh its help points.
    if (int kind = directed_kind(nullptr, nullptr))
        return kind;
    return refresh_dimension_help_points(geometry_of(first_g_node()), geometry_of(second_g_node()), end_object,
                                         configuration, solved, solved ? value() : 0.0);
}

// Gives the value to solve for, unlike the ring's version, which measures the acting node. Both
// outputs are optional and are written even when the answer is 0.
int d_node::numeric_target(int* type, double* target)
{
    int t = measured_d_type();
    double v = 0.0;
    int answer = dimension_target_value(t, v, end_object, configuration, geometry_of(first_end_node()),
                                        geometry_of(second_end_node()));
    if (type)
        *type = measured_d_type();
    if (target)
        *target = v;
    return answer;
}

// Finds the point on n where the dimension attaches. A point supplied by the dimension end takes
// precedence; otherwise n must be one of the ends, and its point closest to the target geometry is
// computed. On failure out is not set from the projection.
int d_node::help_point(g_node* n, vector2& out)
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    if (!n || !a || !b)
        return 0;
    // Both geometries are brought up to date first, because the projection reads their values
    // directly.
    a->refresh_geometry();
    b->refresh_geometry();
    if (end_object && end_object->help_point(geometry_of(n), out))
        return 1;
    if (n != a && n != b)
        return 0;
    g_node* o = n == a ? b : a;
    node_geometry_values vn(geometry_of(n));
    vector2 given;
    g_node* line = nullptr;
    int kind = directed_kind(&given, &line);
    plain_geometry target;
    if (kind == 0) {
        target = node_geometry_values(geometry_of(o)).values().plain;
    } else {
        // For a directed distance the target is the line through the other end's position at right
        // angles to the measuring direction: measuring along (0, -1) gives a line along (1, 0).
        vector2 m = measuring_direction(kind, given, line);
        target = plain_geometry::line(position_of(o), vector2(-m.y, m.x));
    }
    vector2 on_n, on_target;
    int failed = 0;
    project_onto_geometry(on_n, on_target, target, vn.values().plain, &failed);
    if (failed)
        return 0;
    out = on_n;
    return 1;
}

double d_node::help_parameter(g_node* n)
{
    return end_object && n ? end_object->help_parameter_of(geometry_of(n)) : 0.0;
}

void d_node::push_help_locations()
{
    if (end_object)
        end_object->push_help_locations();
}

void d_node::swap_help_locations()
{
    if (end_object)
        end_object->swap_help_locations();
}

// Replaces the dimension end with a new one made for the application object. The old one is
// deleted here, so pointers to it held elsewhere become invalid. A null list leaves the node in
// its present list.
d_node* d_node::adopt(void* application, g_node* a, g_node* b, node_list* list)
{
    dimension_end* fresh = make_dimension_end(application, nullptr, d_type, a, b);
    fresh->clear_cache();
    if (end_object) {
        // The sense is carried over and the value holder dropped while the old end still exists;
        // both have to come before the delete.
        fresh->sense = end_object->sense;
        end_object->drop_value_holder();
        delete end_object;
    }
    end_object = fresh;
    if (list)
        node_link::move_to_list(list, nullptr);
    return this;
}

// Returns the state before the flip: the first call with a clear bit gives 0 and sets it, the next
// gives 1 and clears it.
int d_node::toggle_mark(std::uint32_t bit)
{
    int had = (marks & bit) != 0 ? 1 : 0;
    marks ^= bit;
    return had;
}

int d_node::is_nontrivial()
{
    if (is_scale_invariant() || d_type == 18)
        return 0;
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    if (!a || !b)
        return 0;
    // Label 0 means no label, so two unlabelled ends do not count as identical.
    if (a->identical_label == 0 || a->identical_label != b->identical_label)
        return 1;
    // Between identical circles a dimension can still say something when its help points are
    // opposed.
    return is_circle_kind(a) && help_points_opposed(geometry_of(a), geometry_of(b), end_object) == 1 ? 1 : 0;
}

// When both ends are lines the second is the one tested. Opposite directions count as parallel,
// since the absolute cross product is compared.
int d_node::line_parallel_to(const vector2& direction)
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    g_node* line = b && b->kind() == ZEM_LINE ? b : (a && a->kind() == ZEM_LINE ? a : nullptr);
    if (!line)
        return 0;
    if (is_angular())
        return 1;
    return std::fabs(direction_of(line).cross(direction)) < active_settings().res_angular ? 1 : 0;
}

// Answers 1 when the ends already share an identical label (circles excepted), or when another
// constraint between equivalent geometries makes this one redundant.
int d_node::is_duplicated()
{
    g_node* q = first_g_node();
    g_node* r = second_g_node();
    if (!q || !r)
        return 0;
    if (q->same_identical_label(r) && !is_circle_kind(q))
        return 1;
    const bool lines = q->kind() == ZEM_LINE && r->kind() == ZEM_LINE;
    int found = 0;
    // Searches the constraints at one end for a node other than this whose far end carries the
    // other end's label. A coincidence counts for every pair; between two lines an angular
    // constraint other than parallel counts too.
    auto look = [&](g_node* end, g_node* other) {
        for_each_entry(end->incidence.get(), [&](incidence_entry* e) {
            d_node* c = e->constraint ? e->constraint->as_d_node() : nullptr;
            if (found || !c || c == this || !e->other_node() || !e->other_node()->same_identical_label(other))
                return;
            if (c->d_type == ZEM_COINCIDENT || (lines && c->is_angular() && c->d_type != ZEM_PARALLEL))
                found = 1;
        });
    };
    // Both directions are needed: the first finds constraints from q to geometries labelled like
    // r, the second those from r to geometries labelled like q.
    look(q, r);
    look(r, q);
    return found;
}

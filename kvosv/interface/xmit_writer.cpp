/*
 * Writes a whole constraint system to a text file of tagged records. The write method opens the
 * file, numbers the nodes, fixes the geometry order in a vector and then emits the geometry,
 * d_node, r_node and e_node groups in that sequence. Records refer to each other by tag: a
 * geometry's tag is computed from its index in the vector, while a dimension's tag is kept in its
 * node's ordinal once written. The counters next_tag, next_picking_tag, position, k and column are
 * shared by the methods, so the order of calls shapes the output.
 */
#include "interface/xmit_writer.h"

#include "geometry/closest_points.h"
#include "geometry/geometry_object_values.h"
#include "model/bounding_box.h"
#include "model/chirality.h"
#include "model/constraint_ordinals.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/equation_term.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

// Applied only to the constant of angle equations and to the bounds of angular inequalities.
// Variable values, dimension values and term coefficients go out unconverted.
constexpr double degrees_per_radian = 57.29577951308232;

template <class F>
void for_each_g_node(const node_list& list, F f)
{
    list.for_each([&](node_link* n) { f(static_cast<g_node*>(n)); });
}

int is_set(g_node* g) { return g->kind() == ZEM_SET ? 1 : 0; }

// A null node, or one without frustum geometry, yields a default vector2, so callers need no check
// of their own.
vector2 position_of(g_node* g)
{
    vector2 p;
    if (g)
        if (frustum_geometry* f = g->frustum())
            f->position(p, 1);
    return p;
}

// The plain values of a geometry, read with the active transform applied.
plain_geometry plain_of(g_node* g)
{
    frustum_geometry* f = g ? g->frustum() : nullptr;
    return f ? read_plain_geometry(*f) : plain_geometry::other(geometry_type_none, vector2());
}

// The value of a constraint's end object.
double end_value(constraint_node* c) { return c->end_object ? c->end_object->value() : 0.0; }

int is_parametric(g_node* g) { return g && g->kind() == ZEM_PARAMETRIC ? 1 : 0; }

// The format string must hold exactly one conversion, and it must take a double, since v is the
// only argument passed on.
std::string format(const char* f, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, f, v);
    return buffer;
}

std::string variable_name(int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "v%d", n);
    return buffer;
}

}  // namespace

xmit_writer::~xmit_writer() = default;

void xmit_writer::flush()
{
    lines.check();
}

void xmit_writer::write_plain(const char* text)
{
    lines.text(text);
}

void xmit_writer::write_integer(const char* key, int value)
{
    lines.integer(key, value);
}

void xmit_writer::write_real(const char* key, double value)
{
    lines.real(key, value);
}

void xmit_writer::write_pair(const char* key, double x, double y)
{
    lines.pair(key, x, y);
}

void xmit_writer::write_text(const char* key, const char* text)
{
    lines.keyword_text(key, text);
}

// Leaves the line open after the key, so the first values follow on the same line. Resetting
// column here is what makes the wrap after ten values count from the start of this list.
void xmit_writer::begin_list(const char* key)
{
    std::fprintf(lines.file(), "%s", key);
    flush();
    column = 0;
}

// Shares column with list_real, so mixed lists wrap on the combined count. The TERMS list writes a
// real and an integer per term and therefore breaks after five terms.
void xmit_writer::list_integer(int value)
{
    std::fprintf(lines.file(), " %d", value);
    if (++column == 10) {
        std::fprintf(lines.file(), "\n");
        column = 0;
    }
    flush();
}

void xmit_writer::list_real(double value)
{
    std::fprintf(lines.file(), " %.16g", value);
    if (++column == 10) {
        std::fprintf(lines.file(), "\n");
        column = 0;
    }
    flush();
}

void xmit_writer::write_sample_pair(const vector2& v)
{
    std::fprintf(lines.file(), " %.16g %.16g\n", v.x, v.y);
    flush();
}

// Hands out the next tag and returns it so that later records can point at this one. Tags start at
// 1, which leaves 0 free to mean "no record". An extra call anywhere in a geometry group would
// shift the tags that geometry_reference predicts.
int xmit_writer::write_head(const char* class_name)
{
    std::string key = std::string("CLASS ") + class_name;
    int tag = next_tag++;
    write_integer(key.c_str(), tag);
    return tag;
}

int xmit_writer::open(const char* file_name)
{
    if (!lines.open(file_name))
        return 0;
    // Both counters restart for each file. Geometry references rely on the first record that goes
    // through write_head getting tag 1.
    next_tag = 1;
    next_picking_tag = 1;
    const engine_settings& s = active_settings();
    write_plain("# Kvoria 2D engine debug transmit file");
    char line[200];
    // atoi keeps only the leading digits of the version text, so "12.3" would give 12; the full
    // text follows as sub_version.
    std::snprintf(line, sizeof line, "# ZEM version %d res_linear %25.16e res_size %25.16e sub_version %s",
                  std::atoi(zem_version), s.res_linear, s.res_linear / s.res_angular, zem_version);
    write_plain(line);
    return 1;
}

int xmit_writer::close()
{
    return lines.close();
}

// Computes the tag of a node's display record without looking it up. A geometry group uses two
// tags, the plain geometry first and the display record second, so index i owns 2i+1 and 2i+2: the
// third geometry (i = 2) has tags 5 and 6, and this answers 6. It works for nodes not yet written
// too. A null or unlisted node gives 0.
int xmit_writer::geometry_reference(const g_node* node) const
{
    for (std::size_t i = 0; i < geometries.size(); ++i)
        if (geometries[i] == node)
            return static_cast<int>(2 * i + 2);
    return 0;
}

// Numbers start at 1 in the order the variables were collected, which gives the names v1, v2 and
// so on. A node that is not in the list gives 0.
int xmit_writer::variable_number(const g_node* node) const
{
    for (std::size_t i = 0; i < variables.size(); ++i)
        if (variables[i] == node)
            return static_cast<int>(i + 1);
    return 0;
}

void xmit_writer::write_header(int cache_frustum, int analyse_unsolved, int analyse_overdefined,
                               int solve_non_algebraic)
{
    const engine_settings& s = active_settings();
    write_marker();
    // Written as plain text rather than through write_head, so the display list has the fixed
    // number 0 and uses up no tag.
    write_plain("CLASS DISPLAY_LIST 0");
    write_text("ZEM_VERSION", zem_version);
    write_real("RES_LINEAR", s.res_linear);
    // The size is derived, not stored: with res_linear 1e-8 and res_angular 1e-11 it comes to
    // 1000.
    write_real("RES_SIZE", s.res_linear / s.res_angular);
    write_integer("FCACHEING", cache_frustum);
    write_integer("FANALYSE_UNSOLVED", analyse_unsolved);
    write_integer("FANALYSE_OVERDEFINED", analyse_overdefined);
    write_integer("FSOLVE_NON_ALGEBRAIC", solve_non_algebraic);
    write_marker();
}

int xmit_writer::write(const char* file_name, g_node_list& geometry, node_list& d_node_list, node_list& r_node_list,
                       node_list& e_node_list, int cache_frustum, int analyse_unsolved, int analyse_overdefined,
                       int solve_non_algebraic, int samples)
{
    if (!open(file_name))
        return 0;
    // At least one sample is needed because write_parametric divides the parameter range by this
    // count. The file is already open at this point and has to be closed before leaving.
    if (samples < 1) {
        close();
        return 0;
    }
    write_header(cache_frustum, analyse_unsolved, analyse_overdefined, solve_non_algebraic);
    // Must run before any group is written, since each group copies its node's ordinal into
    // FDEBUG_INT.
    number_all(geometry, d_node_list, r_node_list, e_node_list);

    geometries.clear();
    variables.clear();
    std::vector<g_node*> sets;
    // Builds the order on which all geometry tags depend: plain nodes first, then the members of
    // each set, then the sets. The vector must not change once the first group is written, or
    // references already in the file would point elsewhere.
    for_each_g_node(geometry, [&](g_node* g) {
        if (g->is_variable_node())
            variables.push_back(g);
        // A variable bound to a constraint keeps its number, so expressions and equations can name
        // it, but gets no geometry record. Equation terms refer to its constraint instead.
        if (g->is_variable_node() && static_cast<v_node*>(g)->bound_constraint())
            return;
        if (is_set(g))
            sets.push_back(g);
        else
            geometries.push_back(g);
    });
    for (g_node* s : sets)
        if (::member_list* members = s->member_list())
            for_each_g_node(*members, [&](g_node* m) { geometries.push_back(m); });
    // Sets go last and in reverse: after n other geometries, sets A and B are written as B with
    // tag 2n+2 and A with tag 2n+4.
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        geometries.push_back(*it);
    d_nodes.clear();
    d_node_list.for_each([&](node_link* n) { d_nodes.push_back(static_cast<d_node*>(n)); });
    r_nodes.clear();
    r_node_list.for_each([&](node_link* n) { r_nodes.push_back(static_cast<r_node*>(n)); });

    position = 1;
    k = 0;
    for (g_node* g : geometries)
        write_geometry_group(g, samples);
    for (d_node* d : d_nodes)
        write_d_node_group(d);
    for (r_node* r : r_nodes)
        write_r_node_group(r);
    // Equations must follow the d_node and r_node groups, because term_reference reads the tags
    // those groups leave in the constraints' ordinals.
    e_node_list.for_each([&](node_link* n) { write_e_node_group(static_cast<e_node*>(n)); });

    // By now the constraint ordinals hold file tags instead of the numbers from number_all, so
    // they are cleared only after the last equation has read them.
    clear_all_ordinals(geometry, d_node_list, r_node_list, e_node_list);
    write_end_of_data();
    // The vectors hold bare node pointers, so they are emptied to keep none beyond this call.
    geometries.clear();
    variables.clear();
    d_nodes.clear();
    r_nodes.clear();
    return close();
}

// Writes the plain geometry as one closed record and then a display record that points back to it.
// The display record is left open by the branches and by the helpers they call, so that the shared
// lines at the end can add FDEBUG_INT and the closing marker. A new geometry type must use exactly
// two tags to fit geometry_reference.
void xmit_writer::write_geometry_group(g_node* node, int samples)
{
    int ordinal = node->ordinal;
    // Tested first because a variable node is written from its v_node value, not from frustum
    // geometry.
    if (node->is_variable_node()) {
        node->reset_geometry_transform();
        write_variable(node, position++);
    } else if (frustum_geometry* g = node->frustum()) {
        int type = g->type;
        if (type >= 0 && type <= 6)
            g->reset_active_transform();
        vector2 a, b;
        switch (type) {
        case ZEM_POINT: {
            g->point_position(a, 1);
            int t = write_head("POINT");
            write_pair("FVALUE", a);
            write_marker();
            write_head("VERTEX");
            write_display_attributes(node, position++);
            write_integer("FMY_POINT TAG", t);
            break;
        }
        case ZEM_LINE: {
            g->line_point(a, 1);
            g->line_direction(b, 1);
            int t = write_head("LINE");
            write_pair("FBASE_POINT", a);
            write_pair("FDIRECTION", b);
            write_marker();
            write_head("BOUNDED_LINE");
            write_display_attributes(node, position++);
            write_integer("FMY_LINE TAG", t);
            break;
        }
        case ZEM_CIRCLE:
        case circle_variant_type: {
            g->circle_center(a, 1);
            int t = write_head("CIRCLE");
            write_pair("FCENTRE", a);
            // A circle has no direction of its own, so a constant unit vector along x fills the
            // field.
            write_pair("FDIRECTION", 1.0, 0.0);
            write_real("FRADIUS", g->circle_radius(1));
            write_marker();
            write_head("ARC");
            write_display_attributes(node, position++);
            write_integer("FCIRCLE TAG", t);
            break;
        }
        case ZEM_ELLIPSE: {
            g->ellipse_center(a, 1);
            g->ellipse_direction(b, 1);
            int t = write_head("ELLIPSE");
            write_pair("FCENTRE", a);
            write_pair("FDIRECTION", b);
            write_real("FMAJOR_RADIUS", g->ellipse_major_radius(1));
            write_real("FMINOR_RADIUS", g->ellipse_minor_radius(1));
            write_marker();
            write_head("BOUNDED_ELLIPSE");
            write_display_attributes(node, position++);
            write_integer("FELLIPSE TAG", t);
            break;
        }
        case ZEM_PARAMETRIC:
            write_parametric(samples, node, position++);
            break;
        case ZEM_SET:
            write_set(node, position++);
            break;
        default:
            break;
        }
    } else if (is_set(node)) {
        write_set(node, position++);
    }
    write_integer("FDEBUG_INT", ordinal);
    write_marker();
}

void xmit_writer::write_display_attributes(g_node* node, int position_)
{
    write_integer("POSITION", position_);
    write_integer("VISIBLE", 2);
    write_integer("PICKING_TAG", next_picking_tag++);
    write_integer("FIXED", node->is_fixed() ? 1 : 0);
    // FROZEN appears only when it applies, unlike FIXED, which is written as 0 or 1.
    if (node->is_frozen())
        write_integer("FROZEN", 1);
}

// Samples the curve at evenly spaced parameters, both ends included, giving samples + 1 points.
// With limits 0 to 1 and 4 samples the step is 0.25: the loop writes 0, 0.25, 0.5 and 0.75, and
// the last call writes 1. Without limits the range is one period starting at 0.
void xmit_writer::write_parametric(int samples, g_node* node, int position_)
{
    frustum_geometry* g = node->frustum();
    int t = write_head("DEBUG_PAR_GEOM");
    double upper = 0.0, lower = 0.0;
    int bounded = g->parametric_limits(&upper, &lower);
    write_integer("FIS_PERIODIC", bounded ? 0 : 1);
    double range = 0.0;
    if (bounded) {
        write_real("MAX PARAMETER", upper);
        write_real("MIN PARAMETER", lower);
        range = upper - lower;
    } else {
        double period = g->parametric_period();
        write_real("FPERIOD", period);
        lower = 0.0;
        upper = range = period;
    }
    vector2 d;
    g->parametric_direction(d, 1);
    write_pair("DIRECTION", d);
    write_integer("NO OF POINTS", samples + 1);
    begin_list("SAMPLE POINTS");
    double step = range / samples;
    double s = lower;
    for (int i = 0; i < samples; ++i) {
        write_sample(node, s);
        s += step;
    }
    // Written from upper itself rather than from the running sum, so rounding in the repeated
    // additions cannot move the end point.
    write_sample(node, upper);
    write_marker();
    write_head("DEBUG_PARAMETRIC");
    write_display_attributes(node, position_);
    write_integer("FPARAMETRIC TAG", t);
}

void xmit_writer::write_sample(g_node* node, double t)
{
    vector2 p, first, second;
    node->frustum()->parametric_evaluator(t, &p, &first, &second, 1);
    // Starting at column 9 makes the next value the tenth, so list_real ends the line right after
    // the parameter and each vector pair gets its own line.
    column = 9;
    list_real(t);
    write_sample_pair(p);
    write_sample_pair(first);
    write_sample_pair(second);
    write_plain("");
}

// Averages the members' positions: (0,0) and (4,2) give (2,1). A member without frustum geometry
// still counts in n and adds a default vector2. An empty or absent member list returns early,
// which avoids dividing by zero.
vector2 xmit_writer::set_centroid(g_node* node)
{
    vector2 sum;
    int n = 0;
    if (::member_list* members = node->member_list())
        for_each_g_node(*members, [&](g_node* m) {
            vector2 p = position_of(m);
            sum.x += p.x;
            sum.y += p.y;
            ++n;
        });
    if (n == 0)
        return vector2();
    return vector2(sum.x / n, sum.y / n);
}

void xmit_writer::write_set(g_node* node, int position_)
{
    int t = write_head("SET_GEOM");
    write_pair("POS", set_centroid(node));
    write_pair("DIR", 0.0, 1.0);
    write_marker();
    write_head("SET");
    write_integer("POSITION", position_);
    write_integer("VISIBLE", 2);
    write_integer("FIXED", node->is_fixed() ? 1 : 0);
    write_integer("PICKING_TAG", next_picking_tag++);
    write_integer("FSET_GEOM TAG", t);
    begin_list("MEMBER TAGS");
    // Members stand in the geometries vector, so their tags follow from their index there.
    if (::member_list* members = node->member_list())
        for_each_g_node(*members, [&](g_node* m) { list_integer(geometry_reference(m)); });
    write_plain("");
}

void xmit_writer::write_variable(g_node* node, int position_)
{
    auto* v = static_cast<v_node*>(node);
    int t = write_head("POINT");
    // The point places the variable on the drawing, one row of 6 units per entry: k = 0 gives y =
    // 128, k = 2 gives y = 116. Equations carry on with the same k and so continue below the
    // variables.
    write_pair("FVALUE", 100.0, 128.0 - 6.0 * k);
    write_marker();
    write_head("VARIABLE");
    write_integer("POSITION", position_);
    write_integer("VISIBLE", 2);
    write_integer("PICKING_TAG", next_picking_tag++);
    write_text("FNAME", variable_name(variable_number(v)).c_str());
    write_integer("FPOINT TAG", t);
    write_real("FVALUE", v->value());
    ++k;
}

// Returns 0 and writes nothing when the constraint has no variable; callers take that 0 as the
// sign to leave out the FEXPRESSION TAG.
int xmit_writer::write_expression(constraint_node* c)
{
    v_node* v = c->variable();
    if (!v)
        return 0;
    int x = write_head("EXPRESSION");
    write_text("EXPRESSION", variable_name(variable_number(v)).c_str());
    write_marker();
    return x;
}

// Finds a point for each end, writes the help point, expression and centre records, and only then
// opens the dimension record. Those records come first because each is closed with a marker before
// the next begins, and the dimension needs their tags. The ordinal is saved at the top because
// write_dimension_records overwrites it with a tag.
void xmit_writer::write_d_node_group(d_node* d)
{
    int ordinal = d->ordinal;
    g_node* nodes[2] = {d->first_g_node(), d->second_g_node()};
    vector2 points[2];
    int feet[2] = {0, 0};
    int helps[2] = {0, 0};
    for (int j = 0; j < 2; ++j) {
        g_node* gj = nodes[j];
        g_node* go = nodes[1 - j];
        vector2 help;
        node_geometry* on = gj ? gj->geometry.get() : nullptr;
        if (d->end_object && on && d->end_object->help_point(on, help)) {
            points[j] = help;
            feet[j] = write_head("POINT");
            write_pair("FVALUE", help);
            write_marker();
            helps[j] = write_head("HELP_POINT_DATA");
            write_integer("FPOINT TAG", feet[j]);
            write_integer("PICKING_TAG", next_picking_tag++);
            if (is_parametric(gj)) {
                write_real("FPARAMETER", d->end_object->help_parameter_of(on));
                // One less than the reference is the first record of the group, the sampled
                // DEBUG_PAR_GEOM, rather than the display record.
                write_integer("FPARAMETRIC TAG", geometry_reference(gj) - 1);
            }
            write_marker();
        } else if (d->measured_d_type() == ZEM_ANGLE && is_parametric(gj)) {
            points[j] = position_of(gj);
        } else if (is_parametric(go)) {
            points[j] = is_parametric(gj) ? position_of(gj) : nearest_point_on_geometry(position_of(go), plain_of(gj),
                                                                                      nullptr);
        } else {
            vector2 on_b, on_a;
            project_onto_geometry(on_b, on_a, plain_of(go), plain_of(gj), nullptr);
            points[j] = on_b;
        }
    }
    int valued = is_valued_d_type(d->d_type);
    int x = 0;
    int c = 0;
    if (valued) {
        x = write_expression(d);
        c = write_head("POINT");
        // The centre is halfway between the two end points: (0,0) and (10,4) give (5,2).
        write_pair("FVALUE", (points[0].x + points[1].x) * 0.5, (points[0].y + points[1].y) * 0.5);
        write_marker();
    }
    write_dimension_records(d, position++);
    const char* keys[4] = {"HP_DATA1 TAG", "FOOT1 TAG", "HP_DATA2 TAG", "FOOT2 TAG"};
    int tags[4] = {helps[0], feet[0], helps[1], feet[1]};
    // A zero tag means that end had no help point, and its key is left out.
    for (int i = 0; i < 4; ++i)
        if (tags[i])
            write_integer(keys[i], tags[i]);
    write_integer("FDEBUG_INT", ordinal);
    write_integer("FDEBUG_H_INT1", d->first_entry ? d->first_entry->ordinal : 0);
    write_integer("FDEBUG_H_INT2", d->first_entry && d->first_entry->partner ? d->first_entry->partner->ordinal : 0);
    if (valued) {
        const engine_settings& s = active_settings();
        write_integer("FCENTRE TAG", c);
        write_integer("N_ROOT", 0);
        // The fallback distance is 0.025 of the size res_linear / res_angular. A box with several
        // points replaces it by an eighth of the box size, so 80 gives 10, provided that exceeds
        // res_linear.
        double distance = s.res_linear * 0.025 / s.res_angular;
        if (s.box && s.box->has_several_points() && s.box->size() * 0.125 > s.res_linear)
            distance = s.box->size() * 0.125;
        write_real("DISTANCE", distance);
        write_real("RATIO", 0.5);
        if (d->d_type == ZEM_ANGLE)
            write_integer("FSECTOR", 100);
        write_integer("FANTICLOCKWISE", 1);
        if (x)
            write_integer("FEXPRESSION TAG", x);
        vector2 u;
        g_node* line = nullptr;
        int kind = d->directed_kind(&u, &line);
        // Kind 1 carries its own direction vector, while kinds 2 and 3 point to a line node by
        // tag. Other kinds write no FDIRECTED at all.
        if (kind == 1) {
            write_pair("FDIRECTION", u);
            write_integer("FDIRECTED", 1);
        } else if (kind == 2 || kind == 3) {
            write_integer("FDIR_LINE TAG", geometry_reference(line));
            write_integer("FDIRECTED", kind);
        }
        if (d->d_type == ZEM_ANGLE)
            write_integer("FZEM_ANGLE", 1);
        if (v_node* v = d->variable())
            write_integer("FVAR_DEBUG_INT", v->ordinal);
    }
    write_marker();
}

// Writes the value record, the info record and then the record for the dimension itself, which
// stays open so that write_d_node_group can add its fields and the marker.
void xmit_writer::write_dimension_records(d_node* d, int position_)
{
    int a = write_head("ZEM_IDIMENSION");
    write_integer("TYPE", d->d_type);
    write_real("VALUE", end_value(d));
    write_marker();
    write_head("DIMENSION_INFO");
    write_integer("FZEM_IDIM TAG", a);
    write_marker();
    int valued = is_valued_d_type(d->d_type);
    const char* name = d->d_type == ZEM_SYMMETRIC        ? "SYMMETRY_CONSTRAINT"
                       : d->d_type == ZEM_MIDPOINT       ? "CENTERED_CONSTRAINT"
                       : d->d_type == ZEM_EQUAL_DISTANCE ? "EQUAL_DIST_CONSTRAINT"
                       : valued                          ? "DIMENSION"
                                                         : "CONSTRAINT";
    // From here on the ordinal is the record's tag, which term_reference later writes for
    // variables bound to this constraint.
    d->ordinal = write_head(name);
    write_integer("POSITION", position_);
    write_integer("VISIBLE", valued ? 2 : 0);
    write_integer("PICKING_TAG", next_picking_tag++);
    write_integer("FEND_1 TAG", geometry_reference(d->first_g_node()));
    write_integer("FEND_2 TAG", geometry_reference(d->second_g_node()));
    write_integer("FDIMENSION TAG", a);
    // The info record was opened directly after the value record, so its tag is a + 1. A record
    // written between the two would break this.
    write_integer("FDIMENSION_INFO TAG", a + 1);
    if (d->d_type == ZEM_SYMMETRIC) {
        write_integer("FMID_G TAG", geometry_reference(d->axis_node()));
    } else if (d->d_type == ZEM_MIDPOINT) {
        write_integer("FMID_G TAG", geometry_reference(d->midpoint_node()));
    } else if (d->d_type == ZEM_EQUAL_DISTANCE) {
        write_integer("FEND3 TAG", geometry_reference(d->third_node()));
        write_integer("FEND4 TAG", geometry_reference(d->fourth_node()));
    }
}

// The one-node counterpart of write_d_node_group: the centre is the node's own position and only
// FEND_1 is written. Here too the ordinal is saved before the record's tag replaces it.
void xmit_writer::write_r_node_group(r_node* r)
{
    int ordinal = r->ordinal;
    g_node* n = r->g_node_of();
    int x = write_expression(r);
    int c = write_head("POINT");
    write_pair("FVALUE", position_of(n));
    write_marker();
    int a = write_head("ZEM_IDIMENSION");
    double value = end_value(r);
    write_integer("TYPE", r->d_type);
    write_real("VALUE", value);
    write_marker();
    write_head("DIMENSION_INFO");
    write_integer("FZEM_IDIM TAG", a);
    write_marker();
    r->ordinal = write_head("DIMENSION");
    write_integer("POSITION", position++);
    write_integer("VISIBLE", 2);
    write_integer("PICKING_TAG", next_picking_tag++);
    write_integer("FEND_1 TAG", geometry_reference(n));
    write_integer("FDIMENSION TAG", a);
    write_integer("FDIMENSION_INFO TAG", a + 1);
    write_integer("FCENTRE TAG", c);
    write_real("RATIO", 0.5);
    // DISTANCE repeats the value, except for the two ellipse radii, which get 0 for the major and
    // half pi for the minor.
    double distance = r->d_type == ZEM_MAJOR_RADIUS   ? 0.0
                      : r->d_type == ZEM_MINOR_RADIUS ? 1.5707963267948966
                                                      : value;
    write_real("DISTANCE", distance);
    if (x)
        write_integer("FEXPRESSION TAG", x);
    write_integer("FDEBUG_INT", ordinal);
    write_integer("FDEBUG_HR_INT", r->first_entry ? r->first_entry->ordinal : 0);
    if (v_node* v = r->variable())
        write_integer("FVAR_DEBUG_INT", v->ordinal);
    write_marker();
}

// A bound variable has no record of its own, so the term points to the dimension or constraint
// record whose tag is in the ordinal. A free variable is found through its geometry tag.
int xmit_writer::term_reference(v_node* v) const
{
    if (constraint_node* c = v->bound_constraint())
        return c->ordinal;
    return geometry_reference(v);
}

// Reads position and k without changing them; write_e_node_group advances both once the equation's
// body is written.
void xmit_writer::equation_head(const char* class_name)
{
    write_head(class_name);
    write_integer("POSITION", position + 1);
    write_integer("VISIBLE", 2);
    write_integer("PICKING_TAG", next_picking_tag++);
    write_pair("FPOSITION", 100.0, 128.0 - 6.0 * k);
}

void xmit_writer::write_e_node_group(e_node* e)
{
    int ordinal = e->ordinal;
    if (e->is_linear())
        write_linear_equation(e);
    else if (e->is_inequality())
        write_inequality(e);
    else
        write_nonlinear_equation(e);
    ++position;
    ++k;
    write_integer("FDEBUG_INT", ordinal);
    write_marker();
}

// Coefficients within res_angular of 1 or -1 are dropped from the text. A plus sign goes between
// terms only where the next piece has no minus of its own. Coefficients 1, -1 and 2.5 on v1, v2
// and v3 with constant -4 give "v1-v2+2.5*v3-4=0". The constant comes back in c0 so that FCONST
// matches the text.
std::string xmit_writer::linear_equation_text(e_node* e, double& c0)
{
    const double r = active_settings().res_angular;
    std::string text;
    for (int i = 0; i < e->term_count(); ++i) {
        equation_term* t = e->term(i);
        double c = t->coefficient();
        int n = variable_number(t->variable());
        std::string piece;
        if (std::fabs(c - 1.0) < r) {
            piece = variable_name(n);
        } else if (std::fabs(c + 1.0) < r) {
            piece = "-" + variable_name(n);
        } else {
            piece = format("%.16g", c) + "*" + variable_name(n);
        }
        if (i > 0 && piece[0] != '-')
            text += "+";
        text += piece;
    }
    c0 = e->equation->constant_value();
    if (e->is_angle_equation())
        c0 *= degrees_per_radian;
    // The + flag in the format always prints a sign, so the constant can be appended without a
    // separator.
    if (!((e->equation->flags & node_equation::has_constant) && std::fabs(c0) <= r))
        text += format("%+.16g", c0);
    text += "=0";
    return text;
}

void xmit_writer::write_linear_equation(e_node* e)
{
    equation_head("EQUATION");
    begin_list("TERMS");
    for (int i = 0; i < e->term_count(); ++i) {
        equation_term* t = e->term(i);
        list_real(t->coefficient());
        list_integer(term_reference(t->variable()));
    }
    write_plain("");
    // The text is built before FCONST is written, because building it is what fills c0, in degrees
    // for an angle equation.
    double c0 = 0.0;
    std::string text = linear_equation_text(e, c0);
    write_real("FCONST", c0);
    write_text("FSTRING", text.c_str());
    write_integer("FGIVEN", e->equation->flags);
}

std::string xmit_writer::inequality_text(e_node* e)
{
    // This cast relies on the is_inequality test made in write_e_node_group; do not call the
    // method for other equations.
    auto* q = static_cast<inequality_e_node*>(e);
    equation_term* t = e->term(0);
    double f = t && t->variable()->is_angular() ? degrees_per_radian : 1.0;
    std::string text;
    // Bit 1 marks a lower bound and bit 2 an upper one, and an absent bound leaves its side out.
    // For v4 with minimum 2 and maximum 5, bounds 3 gives "2<=v4<=5" and bounds 1 gives "2<=v4".
    if (q->bounds & 1)
        text += format("%.16g", q->minimum() * f) + "<=";
    if (t)
        text += variable_name(variable_number(t->variable()));
    if (q->bounds & 2)
        text += "<=" + format("%.16g", q->maximum() * f);
    return text;
}

void xmit_writer::write_inequality(e_node* e)
{
    equation_head("INEQUALITY");
    write_text("FSTRING", inequality_text(e).c_str());
}

// Only the variables that take part are listed, as in "f(v1,v3)=0"; the function itself is not
// described.
std::string xmit_writer::nonlinear_equation_text(e_node* e)
{
    std::string text = "f(";
    for (int i = 0; i < e->term_count(); ++i) {
        if (i > 0)
            text += ",";
        text += variable_name(variable_number(e->term(i)->variable()));
    }
    return text + ")=0";
}

void xmit_writer::write_nonlinear_equation(e_node* e)
{
    equation_head("NL_EQUATION");
    write_text("FSTRING", nonlinear_equation_text(e).c_str());
}

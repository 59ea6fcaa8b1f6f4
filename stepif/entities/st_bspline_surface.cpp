/*
 * Carries B-spline surface records between STEP text and framework surfaces, in both directions.
 * Reading fills a body (degrees, point grid, flags) and, where the record has them, knot lists.
 * Conversion checks these against each other, builds one knot sequence per direction and a
 * weighted net, and joins them in an FH_Bs3Surface. Export enters through make_bspline_record,
 * which picks the simple or the complex record by rationality and copies degrees, points, knots
 * and weights back. Cross-checks between degrees, grid, knots and weights wait for conversion, so
 * a record can be read and written without passing them. Bezier and uniform surfaces are refused
 * at conversion.
 */
#include "entities/st_bspline_surface.h"

#include "entities/st_bspline_common.h"
#include "entities/st_nodechart.h"
#include "entities/st_refusal.h"

#include <algorithm>
#include <string>

// Several names, such as B_SPLINE_SURFACE_WITH_KNOTS, are registered twice: in the entity factory
// for a record of its own and in the component factory for a part of a complex instance. The two
// factories keep the classes apart, so a new class must go into the one that matches its use.
ST_ENTITY_DEFINE(ST_BezierSurfaceNode, st_entity_factory(), "BEZIER_SURFACE", "BZRSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_BezierSurfaceNode)
ST_ENTITY_DEFINE(ST_BsplineSurfNode, st_entity_factory(), "B_SPLINE_SURFACE_WITH_KNOTS", "BSSWK", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_BsplineSurfNode)
ST_ENTITY_DEFINE(ST_RationalBSpineSurfNode, st_entity_factory(), "RATIONAL_B_SPLINE_SURFACE", "RBSS", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_RationalBSpineSurfNode)
ST_ENTITY_DEFINE(ST_BspBaseSurfNode, st_component_factory(), "B_SPLINE_SURFACE", "BSPSR", nullptr)
ST_ENTITY_DEFINE(ST_BspSrfKnots, st_component_factory(), "B_SPLINE_SURFACE_WITH_KNOTS", "BSSWK", nullptr)
ST_ENTITY_DEFINE(ST_QuasiUniSurf, st_component_factory(), "QUASI_UNIFORM_SURFACE", "QSUNSR", nullptr)
ST_ENTITY_DEFINE(ST_BspSrfWts, st_component_factory(), "RATIONAL_B_SPLINE_SURFACE", "RBSS", nullptr)
ST_ENTITY_DEFINE(ST_QuasiUniformSurfaceNode, st_entity_factory(), "QUASI_UNIFORM_SURFACE", "QSUNSR", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_QuasiUniformSurfaceNode)
ST_ENTITY_DEFINE(ST_UniformSurfaceNode, st_entity_factory(), "UNIFORM_SURFACE", "UNFSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_UniformSurfaceNode)

namespace {

// Callers rely on this not returning: columns() would otherwise hand back a negative count, and
// net() would index a weight row of the wrong length.
[[noreturn]] void inconsistent(const ST_RecNode& owner, const std::string& why)
{
    BL_Error::post("ST_INCONS_SPLINE_SURFACE_DATA", st_record_text(owner) + ": " + why);
}

const char* flag(int value)
{
    return value ? ".T." : ".F.";
}

// The debug words of the surface forms and the knot types.
const char* surface_form_debug_word(int form)
{
    static const char* const words[] = {" SURF_OF_LINEAR_EXTRUSION ", " PLANE_SURF ",  " GENERALISED_CONE ",
                                        " TOROIDAL_SURF ",            " CONICAL_SURF ", " SPHERICAL_SURF ",
                                        " UNSPECIFIED_SURF ",         " RULED_SURF ",   " SURF_OF_REVOLUTION ",
                                        " CYLINDRICAL_SURF ",         " QUADRATIC_SURF "};
    // An index outside 0 .. 10 falls back to the unspecified word, so debug output never reads
    // past the table.
    return form >= 0 && form < 11 ? words[form] : words[6];
}

int read_int(ST_StrToken& token)
{
    return static_cast<int>(st_read_integer(token));
}

// The closing text carries the comma that leads to the next attribute, so callers add none. With "
// ( " and ", " the list 4, 4 comes out as " ( 4, 4 ),".
template <class T>
void write_list(BL_OStream& out, const Cltn<T>& list, const char* open, const char* separator)
{
    out << open;
    for (int i = 0; i < list.n_obj(); ++i) {
        out << list[i];
        if (i + 1 < list.n_obj())
            out << separator;
    }
    out << " ),";
}

const char* const incons = "ST_INCONS_SPLINE_SURFACE_DATA";

// The file's (knot, multiplicity) lists as a framework sequence that must
// carry the given number of control points.
FH_KnotSeq sequence(const ST_RecNode& owner, const char* direction, int degree, const Cltn<int>& mults,
                    const Cltn<double>& knots, int points)
{
    // The file counts the end knots once more than the framework does, and st_framework_knots
    // converts between the two. For degree 3, file multiplicities 4, 4 sum to 8 and carry 8 - 3 -
    // 1 = 4 control points; a grid with 5 in that direction is refused.
    FH_KnotSeq seq = st_framework_knots(degree, mults, knots, incons);
    if (!seq.sanity() || seq.n_cp() != points)
        inconsistent(owner, std::string(direction) + " knots of degree " + std::to_string(degree) + " do not carry " +
                                std::to_string(points) + " control points");
    return seq;
}

// The file's lists from a framework sequence (end multiplicities raised by one).
void file_lists(const FH_KnotSeq& seq, Cltn<int>& mults, Cltn<double>& knots)
{
    mults.clear();
    knots.clear();
    st_record_knots(seq, mults, knots);
}

// Takes its parts by value and moves them into the surface. The record's form, closed and
// self-intersect flags are not passed on: only knots and net shape the result. fix_periodicity()
// has to wait until both are in place.
std::unique_ptr<FH_Surface3D> new_surface(FH_KnotSeq u, FH_KnotSeq v, FH_4dCPnet net)
{
    auto surface = std::make_unique<FH_Bs3Surface>(std::move(u), std::move(v), std::move(net), 0, 0);
    surface->fix_periodicity();
    return surface;
}

// The component is marked under the descriptor of C, the same key that make_fh_surface() hands to
// attached(), so an exported instance can be converted back by the same lookup.
template <class C>
C* add_component(ST_RecNode& node)
{
    auto* component = static_cast<C*>(C::create());
    BL_ASSERT(component);
    node.info().mark(FH_Marker(C::descriptor()), component, true);
    return component;
}

// The cast to FH_Bs3Surface is unchecked, so this builder may be installed only for a kind whose
// surfaces are of that class. A rational surface needs the complex record because the simple one
// has no place for weights.
ST_Surface3D* make_bspline_record(ST_NodeChart& chart, const FH_Surface3D& surface)
{
    const auto& bspline = static_cast<const FH_Bs3Surface&>(surface);
    if (bspline.is_rational()) {
        auto* node = static_cast<ST_RationalBSpineSurfNode*>(
            chart.create_node(ST_RationalBSpineSurfNode::descriptor().primary_name()));
        BL_ASSERT(node);
        node->from_fh_surface(chart, bspline);
        return node;
    }
    auto* node =
        static_cast<ST_BsplineSurfNode*>(chart.create_node(ST_BsplineSurfNode::descriptor().primary_name()));
    BL_ASSERT(node);
    node->from_fh_surface(chart, bspline);
    return node;
}

// The initialiser runs for its side effect: it installs the builder during static initialisation,
// before any export can ask for it through the table. Dropping the constant would drop the
// registration.
const st_surface_builder bspline_builder_at_load = st_install_surface_builder(6, &make_bspline_record);

void write_head(BL_OStream& out, ST_NodeChart& chart, ST_RecNode& node)
{
    // The qualified call bypasses virtual dispatch. A plain node.write() would land in the
    // override that called this helper and recurse without end.
    node.ST_RecNode::write(out, chart);
    out << " " << node.name().primary_name() << " (" << st_none_name;
}

}  // namespace

// ---- ST_BspSurfaceBody

void ST_BspSurfaceBody::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The reads follow the attribute order of the record and cannot be rearranged. Degrees are
    // stored as they come; columns() checks their range when a conversion starts.
    u_degree = read_int(token);
    v_degree = read_int(token);
    st_read_ref_grid<ST_PointNode>(token, chart, grid, &st_node_as<ST_PointNode>);
    surface_form = ST_StepParse(token.next()).surface_form();
    u_closed = st_read_logical(token);
    v_closed = st_read_logical(token);
    self_intersect = st_read_logical(token);
}

void ST_BspSurfaceBody::write(BL_OStream& out, const ST_NodeChart& chart, int blank_before_last) const
{
    out << " " << u_degree << ", " << v_degree << ",";
    st_write_ref_grid(out, chart, grid);
    const char* form = st_surface_form_word(surface_form);
    BL_ASSERT(form);
    // The comma after the second closed flag belongs here, while the blank before the last flag is
    // the caller's choice. Nothing follows that flag, so a caller with more attributes, such as
    // knots, writes the next comma itself.
    out << ", " << form << ", " << flag(u_closed) << ", " << flag(v_closed) << ",";
    out << (blank_before_last ? " " : "") << flag(self_intersect);
}

void ST_BspSurfaceBody::debug(BL_OStream& out) const
{
    out << "\t" << u_degree << "\t" << v_degree << "\n";
    for (const Cltn<ST_PointNode*>& row : grid) {
        for (const ST_PointNode* point : row)
            out << "\t" << static_cast<const FH_Object*>(point);
        out << "\n";
    }
    out << surface_form_debug_word(surface_form) << u_closed << " " << v_closed << " " << self_intersect << "\n";
}

// Conversions call this before they compute rows - degree + 1: with degrees held to 1 .. 1000000
// that stays within int. It also settles that the grid is rectangular and fully set, which net()
// needs.
int ST_BspSurfaceBody::columns(const ST_RecNode& owner) const
{
    // Degrees far beyond any control net are refused before any count is
    // made from them.
    for (int degree : {u_degree, v_degree})
        if (degree < 1 || degree > 1000000)
            inconsistent(owner, "degree " + std::to_string(degree));
    std::string why;
    const int n = st_grid_columns(grid, why);
    if (n < 0)
        inconsistent(owner, "control points: " + why);
    return n;
}

FH_4dCPnet ST_BspSurfaceBody::net(const ST_RecNode& owner, const ST_RealGrid* weights) const
{
    // Repeats the grid check, so the loops below may dereference each point without testing it,
    // whoever calls.
    const int n = columns(owner);
    if (weights) {
        if (weights->n_obj() != grid.n_obj())
            inconsistent(owner, "weight rows differ from control point rows in number");
        // Every weight row must have n entries, since the loop below indexes weights and points
        // with the same i and j.
        for (const Cltn<double>& row : *weights)
            if (row.n_obj() != n)
                inconsistent(owner, "a weight row differs in length from the control point rows");
    }
    FH_4dCPnet net;
    for (int i = 0; i < grid.n_obj(); ++i) {
        FH_4dCPvector row;
        for (int j = 0; j < n; ++j) {
            const double w = weights ? (*weights)[i][j] : 1.0;
            // Written as a negated comparison so that NaN is refused too; w <= 0.0 would let it
            // through.
            if (!(w > 0.0))
                inconsistent(owner, "a weight is not positive");
            row.push_back(FH_Pt4(grid[i][j]->coords(), w));
        }
        net.push_back(row);
    }
    return net;
}

void ST_BspSurfaceBody::from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface)
{
    u_degree = surface.u_degree();
    v_degree = surface.v_degree();
    surface_form = 6;
    grid.clear();
    // Framework rows become grid rows one for one, which keeps u as the first index.
    // ST_BspSrfWts::from_fh_surface walks the same net, so weights and points stay paired.
    for (const FH_4dCPvector& net_row : surface.control_plgn(0, 0, 0)) {
        Cltn<ST_PointNode*> row;
        for (const FH_Pt4& p : net_row) {
            row.add(st_new_control_point(chart, p, incons));
        }
        grid.add(row);
    }
    u_closed = surface.u_closed;
    v_closed = surface.v_closed;
    self_intersect = 0;
}

// ---- ST_KnotVec2Specifier

void ST_KnotVec2Specifier::make_quasi_uniform(int p, int q, int m, int n)
{
    // At least the two knots 0 and 1, however few the points.
    st_quasi_uniform_knots(p, std::max(m, 2), u_mults_, u_knots_);
    // The floor of two does not let short grids through. Degree 3 with 3 points asks for 3 - 3 + 1
    // = 1 distinct knot and gets 2, with multiplicities 4, 4; those carry 4 points, and sequence()
    // then refuses the 3.
    st_quasi_uniform_knots(q, std::max(n, 2), v_mults_, v_knots_);
    knot_type_ = 1;
}

void ST_KnotVec2Specifier::read_knots(ST_StrToken& token)
{
    // Both multiplicity lists come before both knot lists. Whether a knot list is as long as its
    // multiplicities is not compared here but left to u_sequence() and v_sequence().
    st_read_multiplicities(token, u_mults_, incons);
    st_read_multiplicities(token, v_mults_, incons);
    st_read_reals(token, u_knots_);
    st_read_reals(token, v_knots_);
    knot_type_ = st_read_knot_type(token);
}

void ST_KnotVec2Specifier::write_knots(BL_OStream& out, const char* separator) const
{
    // The second character of the separator selects the layout: a blank in ", " means the spaced
    // form, the terminating zero of "," the compact one. The separator must therefore hold at
    // least one character.
    if (separator[1] == ' ') {
        write_list(out, u_mults_, " ( ", separator);
        write_list(out, v_mults_, " ( ", separator);
        write_list(out, u_knots_, " ( ", separator);
        write_list(out, v_knots_, " ( ", separator);
    } else {
        // Must keep the same list order as the spaced branch and read_knots(). These list writers
        // add no trailing comma, unlike write_list(), so it is written here.
        for (const Cltn<int>* list : {&u_mults_, &v_mults_}) {
            st_write_int_list(out, *list);
            out << ",";
        }
        for (const Cltn<double>* list : {&u_knots_, &v_knots_}) {
            st_write_real_list(out, *list);
            out << ",";
        }
    }
    st_write_knot_type(out, knot_type_);
}

void ST_KnotVec2Specifier::debug_knots(BL_OStream& out) const
{
    for (const Cltn<int>* list : {&u_mults_, &v_mults_}) {
        for (int m : *list)
            out << "\t" << m;
        out << "\n";
    }
    for (const Cltn<double>* list : {&u_knots_, &v_knots_}) {
        for (double k : *list)
            out << "\t" << k;
        out << "\n";
    }
    out << st_knot_type_debug_word(knot_type_) << "\n";
}

FH_KnotSeq ST_KnotVec2Specifier::u_sequence(const ST_RecNode& owner, int degree, int rows) const
{
    // The u direction must carry one control point per grid row, the v direction one per column: a
    // grid of 4 rows and 6 columns needs 4 from u and 6 from v.
    return sequence(owner, "u", degree, u_mults_, u_knots_, rows);
}

FH_KnotSeq ST_KnotVec2Specifier::v_sequence(const ST_RecNode& owner, int degree, int columns) const
{
    return sequence(owner, "v", degree, v_mults_, v_knots_, columns);
}

void ST_KnotVec2Specifier::from_fh_surface(const FH_Bs3Surface& surface)
{
    knot_type_ = 3;
    // A cubic direction with framework end multiplicities 3, 3 is stored as 4, 4, the form that
    // sequence() expects when the record is converted back.
    file_lists(surface.u_knots(), u_mults_, u_knots_);
    file_lists(surface.v_knots(), v_mults_, v_knots_);
}

// ---- BEZIER_SURFACE

int ST_BezierSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    body.read(token, chart);
    return 1;
}

void ST_BezierSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(out, chart, *this);
    body.write(out, chart, 0);
    out << " ) ;\n";
}

void ST_BezierSurfaceNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    body.debug(out);
}

std::unique_ptr<FH_Surface3D> ST_BezierSurfaceNode::make_fh_surface()
{
    // There is no return statement, so st_refuse_surface() must not come back.
    st_refuse_surface(*this);
}

// ---- B_SPLINE_SURFACE_WITH_KNOTS

int ST_BsplineSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    body.read(token, chart);
    read_knots(token);
    return 1;
}

void ST_BsplineSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(out, chart, *this);
    body.write(out, chart, 1);
    // body.write() ends on the self-intersect flag without a comma, so the separator before the
    // knot lists is added here.
    out << ",";
    write_knots(out, ", ");
    out << " ) ;\n";
}

void ST_BsplineSurfNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    body.debug(out);
    debug_knots(out);
}

std::unique_ptr<FH_Surface3D> ST_BsplineSurfNode::make_fh_surface()
{
    // The grid is checked first because v_sequence() needs its column count, so a bad grid is
    // reported ahead of bad knots.
    const int columns = body.columns(*this);
    FH_KnotSeq u = u_sequence(*this, body.u_degree, body.grid.n_obj());
    FH_KnotSeq v = v_sequence(*this, body.v_degree, columns);
    return new_surface(std::move(u), std::move(v), body.net(*this, nullptr));
}

void ST_BsplineSurfNode::from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface)
{
    body.from_fh_surface(chart, surface);
    // The qualification is required: this class's own two-argument from_fh_surface() hides the
    // inherited one.
    ST_KnotVec2Specifier::from_fh_surface(surface);
}

// ---- RATIONAL_B_SPLINE_SURFACE

int ST_RationalBSpineSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    st_complex_read(*this, token, chart);
    return 1;
}

void ST_RationalBSpineSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    st_complex_write(*this, out, chart);
}

void ST_RationalBSpineSurfNode::link(ST_NodeChart& chart)
{
    st_complex_link(*this, chart);
}

void ST_RationalBSpineSurfNode::debug(BL_OStream& out) const
{
    // Prints only the heading line; the attributes sit in the attached components, which have
    // debug methods of their own.
    out << static_cast<const FH_Object*>(this) << ":\n";
}

std::unique_ptr<FH_Surface3D> ST_RationalBSpineSurfNode::make_fh_surface()
{
    auto* base = static_cast<ST_BspBaseSurfNode*>(attached(ST_BspBaseSurfNode::descriptor()));
    if (!base)
        st_refuse_surface(*this);
    // Held as the common base so that either knot source fits. Converting a null component pointer
    // to this base gives null again, so the test below still works. Explicit knots win when both
    // sources are attached.
    ST_KnotVec2Specifier* knots = static_cast<ST_BspSrfKnots*>(attached(ST_BspSrfKnots::descriptor()));
    const ST_BspSurfaceBody& body = base->body;
    const int columns = body.columns(*this);
    if (!knots) {
        auto* quasi = static_cast<ST_QuasiUniSurf*>(attached(ST_QuasiUniSurf::descriptor()));
        if (!quasi)
            st_refuse_surface(*this);
        // The component holds neither degrees nor points, so its knots are derived from the
        // B_SPLINE_SURFACE component. They are rebuilt on each conversion that uses them and
        // overwrite what an earlier one left.
        quasi->make_quasi_uniform(body.u_degree, body.v_degree, body.grid.n_obj() - body.u_degree + 1,
                                  columns - body.v_degree + 1);
        knots = quasi;
    }
    auto* weights = static_cast<ST_BspSrfWts*>(attached(ST_BspSrfWts::descriptor()));
    // Missing weights are refused, not taken as 1.
    if (!weights)
        st_refuse_surface(*this);
    FH_KnotSeq u = knots->u_sequence(*this, body.u_degree, body.grid.n_obj());
    FH_KnotSeq v = knots->v_sequence(*this, body.v_degree, columns);
    return new_surface(std::move(u), std::move(v), body.net(*this, &weights->weights));
}

void ST_RationalBSpineSurfNode::from_fh_surface(ST_NodeChart& chart, const FH_Bs3Surface& surface)
{
    // These three hold all the data that make_fh_surface() needs to rebuild the surface; leaving
    // one out would make the exported instance unconvertible.
    add_component<ST_BspBaseSurfNode>(*this)->from_fh_surface(chart, surface);
    add_component<ST_BspSrfKnots>(*this)->from_fh_surface(surface);
    add_component<ST_BspSrfWts>(*this)->from_fh_surface(surface);
    // The remaining components are attached without data being filled in here.
    add_component<ST_SurfaceComp>(*this);
    add_component<ST_BoundedSurfaceComp>(*this);
    add_component<ST_RepItemComp>(*this);
    add_component<ST_GeomRepItemComp>(*this);
}

// ---- components

void ST_BspBaseSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_ComplexComponent::read(token, chart);
    body.read(token, chart);
}

void ST_BspBaseSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    // A component writes only its keyword and its own attributes, with no name and no closing
    // semicolon, because it is one part of a larger instance.
    out << " " << descriptor().primary_name() << " (";
    body.write(out, chart, 1);
    out << " ) ";
}

void ST_BspSrfKnots::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_ComplexComponent::read(token, chart);
    read_knots(token);
}

void ST_BspSrfKnots::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " (";
    write_knots(out, ",");
    out << " ) ";
}

void ST_QuasiUniSurf::write(BL_OStream& out, ST_NodeChart&)
{
    // The parentheses stay empty even after a conversion has filled the inherited knot lists,
    // since those are derived values.
    out << " " << descriptor().primary_name() << " ( ) ";
}

void ST_BspSrfWts::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_ComplexComponent::read(token, chart);
    // The shape is not compared with the point grid here, because the points belong to another
    // component; net() does that once both are at hand.
    st_read_real_grid(token, weights);
}

void ST_BspSrfWts::write(BL_OStream& out, ST_NodeChart&)
{
    // Rows 1, 2 and 3, 4 come out as " RATIONAL_B_SPLINE_SURFACE ( ( (1,2), (3,4)) ) ". The outer
    // parentheses enclose the attribute list, the next pair the grid.
    out << " " << descriptor().primary_name() << " ( (";
    for (int i = 0; i < weights.n_obj(); ++i) {
        out << " (";
        const Cltn<double>& row = weights[i];
        for (int j = 0; j < row.n_obj(); ++j) {
            out << row[j];
            if (j + 1 < row.n_obj())
                out << ",";
        }
        out << (i + 1 < weights.n_obj() ? ")," : ")");
    }
    out << ") ) ";
}

void ST_BspSrfWts::debug(BL_OStream& out) const
{
    for (const Cltn<double>& row : weights) {
        for (double w : row)
            out << "\t" << w;
        out << "\n";
    }
}

void ST_BspSrfWts::from_fh_surface(const FH_Bs3Surface& surface)
{
    // Cleared first because rows are appended below; a second export into the same component would
    // otherwise double the grid.
    weights.clear();
    for (const FH_4dCPvector& net_row : surface.control_plgn(0, 0, 0)) {
        Cltn<double> row;
        for (const FH_Pt4& p : net_row)
            row.add(p.w());
        weights.add(row);
    }
}

// ---- QUASI_UNIFORM_SURFACE and UNIFORM_SURFACE

int ST_QuasiUniformSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    body.read(token, chart);
    return 1;
}

void ST_QuasiUniformSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(out, chart, *this);
    body.write(out, chart, 0);
    out << " ) ;\n";
}

void ST_QuasiUniformSurfaceNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    body.debug(out);
    // Reading leaves the knot lists alone, so before the first conversion this prints four empty
    // lines and the word for the default knot type.
    debug_knots(out);
}

std::unique_ptr<FH_Surface3D> ST_QuasiUniformSurfaceNode::make_fh_surface()
{
    const int columns = body.columns(*this);
    const int rows = body.grid.n_obj();
    // With degree 3 and 6 rows, u gets 6 - 3 + 1 = 4 distinct knots 0, 1, 2, 3 with multiplicities
    // 4, 1, 1, 4. Their sum of 10 equals 6 + 3 + 1, so u_sequence() accepts the 6 rows. This must
    // precede both sequence calls, which read the lists it fills.
    make_quasi_uniform(body.u_degree, body.v_degree, rows - body.u_degree + 1, columns - body.v_degree + 1);
    FH_KnotSeq u = u_sequence(*this, body.u_degree, rows);
    FH_KnotSeq v = v_sequence(*this, body.v_degree, columns);
    return new_surface(std::move(u), std::move(v), body.net(*this, nullptr));
}

int ST_UniformSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    body.read(token, chart);
    return 1;
}

void ST_UniformSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    write_head(out, chart, *this);
    // The 0 leaves out the blank before the last flag, as for the other simple records without
    // knot lists.
    body.write(out, chart, 0);
    out << " ) ;\n";
}

void ST_UniformSurfaceNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    body.debug(out);
}

std::unique_ptr<FH_Surface3D> ST_UniformSurfaceNode::make_fh_surface()
{
    // Refused whatever the record holds, so the body is never checked by columns() and serves only
    // writing and debug output.
    st_refuse_surface(*this);
}

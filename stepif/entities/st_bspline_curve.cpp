/*
 * Turns B-spline curve records into framework curves and back, both for plain records and for
 * rational curves assembled from components. A plain node keeps its degree, points and flags in
 * ST_BsplineCurveData; make_fh_curve adds the stored or derived knots, checks everything and calls
 * new_curve. The rational node collects the same values from its attached components when the
 * curve is built, so these must be attached and filled by then. For export, from_fh_curve fills a
 * node or its components from an FH_Bs3Curve. Bezier and uniform curves are passed to
 * st_unsupported_curve instead of being built.
 */
#include "entities/st_bspline_curve.h"

#include "entities/st_nodechart.h"

#include <string>

// Three record names are registered in both factories: in st_entity_factory for a record standing
// alone, in st_component_factory for a part of a combined record. The two registrations create
// different classes, so a class must stay with its factory; new_component looks up only the
// component one.
ST_ENTITY_DEFINE(ST_BezierCurveNode, st_entity_factory(), "BEZIER_CURVE", "BZRCRV", nullptr)
ST_ENTITY_DEFINE(ST_BsplineCurveNode, st_entity_factory(), "B_SPLINE_CURVE_WITH_KNOTS", "BSCWK", nullptr)
ST_ENTITY_DEFINE(ST_QuasiUniformCurveNode, st_entity_factory(), "QUASI_UNIFORM_CURVE", "QSUNCR", nullptr)
ST_ENTITY_DEFINE(ST_UniformCurveNode, st_entity_factory(), "UNIFORM_CURVE", "UNFCRV", nullptr)
ST_ENTITY_DEFINE(ST_RationalBSpineCurveNode, st_entity_factory(), "RATIONAL_B_SPLINE_CURVE", "RBSC", nullptr)
ST_ENTITY_DEFINE(ST_BspBaseCurveNode, st_component_factory(), "B_SPLINE_CURVE", "BSPCR", nullptr)
ST_ENTITY_DEFINE(ST_BspCrvKnots, st_component_factory(), "B_SPLINE_CURVE_WITH_KNOTS", "BSCWK", nullptr)
ST_ENTITY_DEFINE(ST_QuasiUniKnots, st_component_factory(), "QUASI_UNIFORM_CURVE", "QSUNCR", nullptr)
ST_ENTITY_DEFINE(ST_BspCrvWts, st_component_factory(), "RATIONAL_B_SPLINE_CURVE", "RBSC", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_BezierCurveNode)
ST_VIEW_OF(ST_Curve3D, ST_BsplineCurveNode)
ST_VIEW_OF(ST_Curve3D, ST_QuasiUniformCurveNode)
ST_VIEW_OF(ST_Curve3D, ST_UniformCurveNode)
ST_VIEW_OF(ST_Curve3D, ST_RationalBSpineCurveNode)

namespace {
constexpr const char* incons = "ST_INCONS_SPLINE_CURVE_DATA";

const char* flag(int value, bool blank, bool comma)
{
    // Indexed by value, leading blank and trailing comma: flag(1, true, true) is " .T.,", flag(0,
    // false, false) is ".F.". Every non-zero value is written as true.
    static const char* const words[2][2][2] = {{{".F.", ".F.,"}, {" .F.", " .F.,"}},
                                               {{".T.", ".T.,"}, {" .T.", " .T.,"}}};
    return words[value ? 1 : 0][blank ? 1 : 0][comma ? 1 : 0];
}

// The debug texts of the enumerations.
const char* curve_form_debug_word(int form)
{
    static const char* const words[] = {" ELLIPTIC_ARC ", " POLYLINE_FORM ", " PARABOLIC_ARC ",
                                        " CIRCULAR_ARC ", " UNSPECIFIED ",   " HYPERBOLIC_ARC "};
    // Falls back to entry 4, the same code st_write_curve_form falls back to, so the order of the
    // words must match the form codes.
    return form >= 0 && form < 6 ? words[form] : words[4];
}

void debug_knots(BL_OStream& out, const Cltn<int>& multiplicities, const Cltn<double>& knots, int knot_type)
{
    out << "\t";
    st_write_int_list(out, multiplicities);
    st_write_real_list(out, knots);
    out << st_knot_type_debug_word(knot_type) << "\n";
}

std::unique_ptr<FH_Curve3D> new_curve(const FH_KnotSeq& knots, FH_4dCPvector polygon)
{
    auto curve = std::make_unique<FH_Bs3Curve>(knots, std::move(polygon), 0);
    // Needs the knots and control points in place, and is called while the curve is still known as
    // an FH_Bs3Curve; callers get only the FH_Curve3D.
    curve->fix_periodicity();
    return curve;
}

template <class T>
T* new_component(ST_RecNode& node)
{
    // The cast below is right only if the name registered for T creates a T, which the
    // ST_ENTITY_DEFINE lines set up.
    FH_ObjRslv* registration = st_component_factory().lookup(T::descriptor().primary_name());
    BL_ASSERT(registration);
    auto* component = static_cast<T*>(registration->create_object());
    BL_ASSERT(component);
    // Attached under T's descriptor, the same key make_fh_curve passes to attached() to find the
    // component again.
    node.info().mark(FH_Marker(T::descriptor()), component, true);
    return component;
}
}  // namespace

void ST_BsplineCurveData::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The fields are taken in record order, each call consuming the next one, so the calls cannot
    // be reordered. The degree is range-tested as a long before it is narrowed to int.
    const long d = st_read_integer(token);
    if (d < 1 || d > 1000)
        BL_Error::post(incons, "degree " + std::to_string(d));
    degree = static_cast<int>(d);
    st_read_control_points(token, chart, control_points, incons);
    curve_form = ST_StepParse(token.next()).curve_form();
    closed = st_read_logical(token);
    self_intersect = st_read_logical(token);
}

void ST_BsplineCurveData::write_head(BL_OStream& out, const ST_NodeChart& chart) const
{
    out << " " << degree << ",";
    st_write_control_points(out, chart, control_points);
    out << ",";
    st_write_curve_form(out, curve_form);
    // Stops after the closed flag and its comma. The self-intersect flag is left to the callers
    // because what follows it differs: more lists in ST_BsplineCurveNode, the closing parenthesis
    // in the others.
    out << flag(closed, true, true);
}

void ST_BsplineCurveData::from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve)
{
    degree = curve.degree();
    curve_form = 4;
    // Points are appended, so the data must be empty beforehand. Only the Cartesian place is kept
    // here; for a rational curve ST_BspCrvWts stores the weights from the same polygon in the same
    // order.
    for (const FH_Pt4& p : curve.control_plgn())
        control_points.add(st_new_control_point(chart, p, incons));
    self_intersect = 0;
    closed = curve.closed;
}

void ST_BsplineCurveData::debug(BL_OStream& out) const
{
    out << "\t" << degree << " (";
    for (ST_PointNode* p : control_points)
        out << " " << static_cast<const FH_Object*>(p);
    out << " )" << curve_form_debug_word(curve_form) << closed << " " << self_intersect << "\n";
}

std::unique_ptr<FH_Curve3D> ST_BezierCurveNode::make_fh_curve()
{
    // There is no return statement, so this depends on st_unsupported_curve never returning.
    st_unsupported_curve(*this);
}

int ST_BsplineCurveNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    data.read(token, chart);
    st_read_multiplicities(token, multiplicities, incons);
    st_read_reals(token, knots);
    knot_type = st_read_knot_type(token);
    // Possible only now that degree, points, multiplicities and knots are all read: degree 3 with
    // 4 points, for example, needs multiplicities adding up to 8.
    st_check_spline_data(data.degree, data.control_points.n_obj(), multiplicities, knots, incons);
    return 1;
}

void ST_BsplineCurveNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    data.write_head(out, chart);
    // Here the flag carries a comma, since the multiplicities, knots and knot type still follow.
    out << flag(data.self_intersect, true, true);
    st_write_int_list(out, multiplicities);
    out << ",";
    st_write_real_list(out, knots);
    out << ",";
    st_write_knot_type(out, knot_type);
    out << " ) ;\n";
}

void ST_BsplineCurveNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    data.debug(out);
    debug_knots(out, multiplicities, knots, knot_type);
}

std::unique_ptr<FH_Curve3D> ST_BsplineCurveNode::make_fh_curve()
{
    // Lists filled by from_fh_curve have not passed the check in read, so it is made here for
    // either source.
    st_check_spline_data(data.degree, data.control_points.n_obj(), multiplicities, knots, incons);
    // Passing no weights gives every control point weight 1.0.
    return new_curve(st_framework_knots(data.degree, multiplicities, knots, incons),
                     st_control_polygon(data.control_points, nullptr, incons));
}

void ST_BsplineCurveNode::from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve)
{
    data.from_fh_curve(chart, curve);
    // The knots are written out explicitly, so no special knot type is claimed. Weights are not
    // stored in this node; a curve that has them needs ST_RationalBSpineCurveNode to survive the
    // round trip.
    knot_type = 3;
    st_record_knots(curve.knots(), multiplicities, knots);
}

int ST_ImpliedKnotsCurveNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    data.read(token, chart);
    // The record has no knots to compare with, but fewer points would leave too few to derive:
    // degree 3 with 3 points gives 3 - 3 + 1 = 1 distinct knot, not even a start and an end.
    if (data.control_points.n_obj() < data.degree + 1)
        BL_Error::post(incons, std::to_string(data.control_points.n_obj()) + " control points for degree " +
                                   std::to_string(data.degree));
    return 1;
}

void ST_ImpliedKnotsCurveNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    // The keyword comes from name(), not from a fixed class descriptor, so that derived classes
    // can share this method and still write their own record name.
    out << " " << name().primary_name() << " (" << st_none_name;
    data.write_head(out, chart);
    // This is the last field, directly after the comma of write_head, so the record ends like "
    // .F.,.F. ) ;".
    out << flag(data.self_intersect, false, false) << " ) ;\n";
}

void ST_ImpliedKnotsCurveNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    data.debug(out);
}

std::unique_ptr<FH_Curve3D> ST_QuasiUniformCurveNode::make_fh_curve()
{
    Cltn<int> multiplicities;
    Cltn<double> knots;
    const int n = data.control_points.n_obj();
    // The knots are derived afresh on each call. Degree 3 with 6 points has 6 - 3 + 1 = 4 distinct
    // knots with multiplicities 4, 1, 1, 4; their sum 10 passes the check, and the framework gets
    // 3, 1, 1, 3.
    st_quasi_uniform_knots(data.degree, st_quasi_uniform_count(data.degree, n), multiplicities, knots);
    st_check_spline_data(data.degree, n, multiplicities, knots, incons);
    return new_curve(st_framework_knots(data.degree, multiplicities, knots, incons),
                     st_control_polygon(data.control_points, nullptr, incons));
}

std::unique_ptr<FH_Curve3D> ST_UniformCurveNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

std::unique_ptr<FH_Curve3D> ST_RationalBSpineCurveNode::make_fh_curve()
{
    auto* base = static_cast<ST_BspBaseCurveNode*>(attached(ST_BspBaseCurveNode::descriptor()));
    ST_KnotVecSpecifier* source = nullptr;
    // Explicit knots take precedence; quasi-uniform ones are used only when no ST_BspCrvKnots is
    // attached.
    if (auto* explicit_knots = static_cast<ST_BspCrvKnots*>(attached(ST_BspCrvKnots::descriptor()))) {
        source = explicit_knots;
    } else if (auto* quasi = static_cast<ST_QuasiUniKnots*>(attached(ST_QuasiUniKnots::descriptor()))) {
        // Tested before the common test below because the degree and the points are read from the
        // base right away.
        if (!base)
            st_unsupported_curve(*this);
        // The quasi-uniform component has no data of its own in the record. Its degree and knot
        // count must be set before multiplicities() and knots() are called, or they would not fit
        // this curve.
        quasi->degree = base->data.degree;
        quasi->n_distinct = st_quasi_uniform_count(base->data.degree, base->data.control_points.n_obj());
        source = quasi;
    } else {
        st_unsupported_curve(*this);
    }
    auto* weights = static_cast<ST_BspCrvWts*>(attached(ST_BspCrvWts::descriptor()));
    // Also covers a missing base on the explicit-knots path, which has not looked at it yet.
    if (!base || !weights)
        st_unsupported_curve(*this);
    const ST_BsplineCurveData& data = base->data;
    const Cltn<int> multiplicities = source->multiplicities();
    const Cltn<double> knots = source->knots();
    // The first place where knots from one component meet degree and points from another, so only
    // here can the full check be made. The number and sign of the weights are tested in
    // st_control_polygon.
    st_check_spline_data(data.degree, data.control_points.n_obj(), multiplicities, knots, incons);
    return new_curve(st_framework_knots(data.degree, multiplicities, knots, incons),
                     st_control_polygon(data.control_points, &weights->weights, incons));
}

void ST_RationalBSpineCurveNode::from_fh_curve(ST_NodeChart& chart, const FH_Bs3Curve& curve)
{
    // All three data components are filled from the same curve, which keeps the points and weights
    // matched by index. Knots are always stored explicitly, whatever their spacing. The four
    // components after them are attached without being given any data here.
    new_component<ST_BspBaseCurveNode>(*this)->from_fh_curve(chart, curve);
    new_component<ST_BspCrvKnots>(*this)->from_fh_curve(chart, curve);
    new_component<ST_BspCrvWts>(*this)->from_fh_curve(chart, curve);
    new_component<ST_CurveComp>(*this);
    new_component<ST_BoundedCurveComp>(*this);
    new_component<ST_RepItemComp>(*this);
    new_component<ST_GeomRepItemComp>(*this);
}

void ST_BspBaseCurveNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    read_prologue(token);
    data.read(token, chart);
}

void ST_BspBaseCurveNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    out << " " << descriptor().primary_name() << " (";
    data.write_head(out, chart);
    // Ends without a semicolon, because the component is only one part of a larger record.
    out << flag(data.self_intersect, true, false) << " ) ";
}

void ST_BspBaseCurveNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    data.debug(out);
}

void ST_BspCrvKnots::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
    st_read_multiplicities(token, multiplicities_, incons);
    st_read_reals(token, knots_);
    knot_type = st_read_knot_type(token);
    // Only the counts can be compared here; degree and points belong to ST_BspBaseCurveNode, so
    // the sum is checked in ST_RationalBSpineCurveNode::make_fh_curve.
    if (knots_.n_obj() != multiplicities_.n_obj())
        BL_Error::post(incons, std::to_string(knots_.n_obj()) + " knots for " +
                                   std::to_string(multiplicities_.n_obj()) + " multiplicities");
}

void ST_BspCrvKnots::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " (";
    st_write_int_list(out, multiplicities_);
    out << ",";
    st_write_real_list(out, knots_);
    out << ",";
    st_write_knot_type(out, knot_type);
    out << " ) ";
}

void ST_BspCrvKnots::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
    debug_knots(out, multiplicities_, knots_, knot_type);
}

void ST_BspCrvKnots::from_fh_curve(ST_NodeChart&, const FH_Bs3Curve& curve)
{
    knot_type = 3;
    // Appends to the lists, so the component must be fresh, as it is when new_component has just
    // made it.
    st_record_knots(curve.knots(), multiplicities_, knots_);
}

void ST_QuasiUniKnots::write(BL_OStream& out, ST_NodeChart&)
{
    // The parentheses stay empty because the knots follow from the base component's degree and
    // point count.
    out << " " << descriptor().primary_name() << " ( ) ";
}

Cltn<int> ST_QuasiUniKnots::multiplicities() const
{
    Cltn<int> multiplicities;
    Cltn<double> knots;
    // Both lists are always computed together and one is dropped. With degree 2 and 3 distinct
    // knots this returns 3, 1, 3, and knots() returns 0, 1, 2.
    st_quasi_uniform_knots(degree, n_distinct, multiplicities, knots);
    return multiplicities;
}

Cltn<double> ST_QuasiUniKnots::knots() const
{
    Cltn<int> multiplicities;
    Cltn<double> knots;
    st_quasi_uniform_knots(degree, n_distinct, multiplicities, knots);
    return knots;
}

void ST_BspCrvWts::read(ST_StrToken& token, ST_NodeChart&)
{
    read_prologue(token);
    // The number of points is not known to this component, so a mismatch shows up only when the
    // curve is built.
    st_read_reals(token, weights);
}

void ST_BspCrvWts::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " (";
    st_write_real_list(out, weights);
    out << " ) ";
}

void ST_BspCrvWts::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t";
    st_write_real_list(out, weights);
    out << "\n";
}

void ST_BspCrvWts::from_fh_curve(ST_NodeChart&, const FH_Bs3Curve& curve)
{
    // Weight i belongs to control point i, so the polygon must be walked in the same order as in
    // ST_BsplineCurveData::from_fh_curve.
    for (const FH_Pt4& p : curve.control_plgn())
        weights.add(p.w());
}

/*
 * Resolves references to curve records and picks the record class when a framework curve is
 * exported. A complex instance is resolved through the typed rational B-spline node claimed for
 * it, and other records are used as they are. On export, make_st_curve switches on the curve's
 * type, creates the record in the chart by name and lets that record fill itself.
 */
#include "entities/st_curve.h"

#include "entities/st_bspline_curve.h"
#include "entities/st_conic.h"
#include "entities/st_nodechart.h"

#include <cmath>
#include <string>

ST_ENTITY_DEFINE(ST_CurveComp, st_component_factory(), "CURVE", nullptr, nullptr)
ST_ENTITY_DEFINE(ST_BoundedCurveComp, st_component_factory(), "BOUNDED_CURVE", nullptr, nullptr)

BL_Free_Store& ST_Curve3DNode::free_store()
{
    // A local static is built on first use, so the store exists even if another file's initialiser
    // asks for it earlier.
    static BL_Free_Store store("ST_Curve3DNode", sizeof(ST_Curve3DNode));
    return store;
}

namespace {
// Forces the store to be created at load time instead of at the first allocation.
BL_Free_Store& curve_node_store_at_load = ST_Curve3DNode::free_store();
}

void ST_CurveComp::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( ) ";
}

void ST_BoundedCurveComp::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( ) ";
}

ST_Curve3D* st_curve_of(ST_RecNode* node, ST_NodeChart& chart)
{
    if (!node)
        return nullptr;
    ST_RecNode* typed = st_typed_node_of(node, chart, ST_RationalBSpineCurveNode::descriptor());
    ST_Curve3D* view = st_curve_view(typed);
    // The message names the record that was referenced, not the typed node claimed for it.
    if (!view)
        BL_Error::post("BL_MALFORMED_PTR", "#" + std::to_string(node->instance_number()) + " is no curve");
    return view;
}

ST_RecNode* st_curve_record_of(ST_RecNode* node, ST_NodeChart& chart)
{
    // Simple records return without a view check, which lets a PCURVE through; a complex one must
    // yield a curve view or st_curve_of posts an error.
    if (!node || !node->is_complex())
        return node;
    return st_curve_record(st_curve_of(node, chart));
}

bool st_is_curve_record(ST_RecNode* node)
{
    static const char* const without_view[] = {"PCURVE", "DEGENERATE_PCURVE", "EVALUATED_DEGENERATE_PCURVE",
                                               "OUTER_BOUNDARY_CURVE", "OFFSET_CURVE_2D"};
    if (!node)
        return false;
    if (st_curve_view(node))
        return true;
    // Classes without the view can only be recognised by entity name.
    const FH_CatDesc desc = node->name();
    for (const char* name : without_view)
        if (desc.match(name))
            return true;
    return false;
}

void st_unsupported_curve(const ST_RecNode& node)
{
    BL_Error::post("ST_UNSUPPORTED_CURVE_TYPE",
                   std::string(node.name().long_name()) + " #" + std::to_string(node.instance_number()));
}

namespace {
template <class T>
T* new_record(ST_NodeChart& chart)
{
    // The cast relies on T being the class registered under its own primary name.
    auto* node = static_cast<T*>(chart.create_node(T::descriptor().primary_name()));
    BL_ASSERT(node);
    return node;
}
}  // namespace

ST_Curve3D* make_st_curve(ST_NodeChart& chart, const FH_Curve3D& curve)
{
    switch (curve.type()) {
    case FH_LINE_CURVE: {
        auto* line = new_record<ST_LineNode>(chart);
        line->build(chart, static_cast<const FH_Line&>(curve));
        return line;
    }
    case FH_ELLIPSE_CURVE: {
        const auto& ellipse = static_cast<const FH_Ellipse&>(curve);
        // Within the tolerance the ratio is dropped and the major length becomes the radius; a
        // ratio of 0.5 goes on to the ellipse.
        if (std::fabs(ellipse.ratio() - 1.0) <= FH_Prop::real_fuzz()) {
            auto* circle = new_record<ST_CircleNode>(chart);
            circle->from_fh_ellipse(chart, ellipse);
            return circle;
        }
        auto* node = new_record<ST_EllipseNode>(chart);
        node->from_fh_ellipse(chart, ellipse);
        return node;
    }
    case FH_BSPLINE_CURVE: {
        const auto& bspline = static_cast<const FH_Bs3Curve&>(curve);
        // Checked before new_record, so a bad spline leaves no half-filled record in the chart.
        BL_ASSERT(bspline.sanity());
        if (bspline.is_rational()) {
            auto* node = new_record<ST_RationalBSpineCurveNode>(chart);
            node->from_fh_curve(chart, bspline);
            return node;
        }
        auto* node = new_record<ST_BsplineCurveNode>(chart);
        node->from_fh_curve(chart, bspline);
        return node;
    }
    default:
        // A further exportable curve type needs its own case above.
        BL_Error::assertion("st_curve", __LINE__, "framework curve type without STEP record");
    }
}

/*
 * Reads and writes back the records for curves built from other curves, plus the polyline, without
 * turning them into framework curves. The composite classes and the outer boundary curve share one
 * data struct that handles the segment list and flag, while their own read and write deal with
 * what precedes it. References to other curves go through st_curve_record_of, so that they point
 * at the typed node of a complex instance. Each make_fh_curve here only posts the
 * unsupported-curve error.
 */
#include "entities/st_composite_curve.h"

#include "entities/st_nodechart.h"
#include "entities/st_point.h"

ST_ENTITY_DEFINE(ST_CompositeCurveNode, st_entity_factory(), "COMPOSITE_CURVE", "CMPCRV", nullptr)
ST_ENTITY_DEFINE(ST_CompositeCurveOnSurfaceNode, st_entity_factory(), "COMPOSITE_CURVE_ON_SURFACE", "CCOS", nullptr)
ST_ENTITY_DEFINE(ST_BoundaryCurveNode, st_entity_factory(), "BOUNDARY_CURVE", "BNDCRV", nullptr)
ST_ENTITY_DEFINE(ST_OuterBoundaryCurveNode, st_entity_factory(), "OUTER_BOUNDARY_CURVE", "OTBNCR", nullptr)
ST_ENTITY_DEFINE(ST_CompositeCurveSegmentNode, st_entity_factory(), "COMPOSITE_CURVE_SEGMENT", "CMCRSG", nullptr)
ST_ENTITY_DEFINE(ST_CurveReplicaNode, st_entity_factory(), "CURVE_REPLICA", "CRVRPL", nullptr)
ST_ENTITY_DEFINE(ST_PolylineNode, st_entity_factory(), "POLYLINE", "PLYLN", nullptr)
ST_VIEW_OF(ST_Curve3D, ST_CompositeCurveNode)
ST_VIEW_OF(ST_Curve3D, ST_CompositeCurveOnSurfaceNode)
ST_VIEW_OF(ST_Curve3D, ST_BoundaryCurveNode)
ST_VIEW_OF(ST_Curve3D, ST_CompositeCurveSegmentNode)
ST_VIEW_OF(ST_Curve3D, ST_CurveReplicaNode)
ST_VIEW_OF(ST_Curve3D, ST_PolylineNode)

void ST_CompositeCurveData::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The name must already be consumed by ST_RecNode::read; the list and the flag then follow in
    // file order.
    st_read_ref_list(token, chart, segments);
    self_intersect = st_read_logical(token);
}

void ST_CompositeCurveData::write(BL_OStream& out, const ST_NodeChart& chart) const
{
    // The name goes out as the fixed st_none_name, whatever name was read.
    out << " (" << st_none_name;
    st_write_ref_list(out, chart, segments);
    // Any nonzero flag is written as .T., only 0 as .F.
    out << "," << (self_intersect ? ".T." : ".F.") << " ) ;\n";
}

void ST_CompositeCurveData::debug(BL_OStream& out) const
{
    out << "\t(";
    for (ST_RecNode* segment : segments)
        out << " " << static_cast<const FH_Object*>(segment);
    out << " ) " << self_intersect << "\n";
}

int ST_CompositeCurveBase::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    data.read(token, chart);
    return 1;
}

void ST_CompositeCurveBase::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    // This base has no descriptor of its own, so the virtual name() supplies the entity name of
    // the concrete class, which lets the derived classes share this write.
    out << " " << name().primary_name();
    data.write(out, chart);
}

std::unique_ptr<FH_Curve3D> ST_CompositeCurveBase::make_fh_curve()
{
    // No return is needed, since st_unsupported_curve is declared noreturn.
    st_unsupported_curve(*this);
}

int ST_OuterBoundaryCurveNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // Repeats the sequence of ST_CompositeCurveBase::read because this class derives from
    // ST_RecNode alone, without the curve view.
    ST_RecNode::read(token, chart);
    data.read(token, chart);
    return 1;
}

void ST_OuterBoundaryCurveNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name();
    data.write(out, chart);
}

int ST_CompositeCurveSegmentNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // A segment has no name attribute, so ST_RecNode::read is not called and the separators are
    // set here before the first token is taken.
    token.set_ws(st_ws::list);
    transition = ST_StepParse(token.next()).transition();
    same_sense = st_read_logical(token);
    // Storing the typed node instead of the placeholder keeps the reference valid once the complex
    // instance is expanded.
    parent_curve = st_curve_record_of(st_read_ref(token, chart), chart);
    return 1;
}

void ST_CompositeCurveSegmentNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    // A transition value without a word yields null here and is written as value 3, .CONTINUOUS.
    const char* word = st_transition_word(transition);
    out << " " << descriptor().primary_name() << " ( " << (word ? word : st_transition_word(3)) << ","
        << (same_sense ? " .T." : " .F.") << ",";
    st_write_ref(out, chart, parent_curve);
    out << " ) ;\n";
}

void ST_CompositeCurveSegmentNode::debug(BL_OStream& out) const
{
    std::string word = st_transition_word(transition) ? st_transition_word(transition) : "?";
    // Strips the enclosing dots: .CONTINUOUS. has 12 characters, and substr(1, 10) leaves
    // CONTINUOUS. The fallback "?" is too short and stays as it is.
    if (word.size() > 2 && word.front() == '.' && word.back() == '.')
        word = word.substr(1, word.size() - 2);
    out << static_cast<const FH_Object*>(this) << ":\n\t" << word.c_str() << " " << same_sense << " "
        << static_cast<const FH_Object*>(parent_curve) << "\n";
}

std::unique_ptr<FH_Curve3D> ST_CompositeCurveSegmentNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

int ST_CurveReplicaNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    parent_curve = st_curve_record_of(st_read_ref(token, chart), chart);
    // The operator is not a curve, so its record is kept exactly as referenced.
    transformation = st_read_ref(token, chart);
    return 1;
}

void ST_CurveReplicaNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, parent_curve);
    out << ",";
    st_write_ref(out, chart, transformation);
    out << " ) ;\n";
}

void ST_CurveReplicaNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(parent_curve) << " "
        << static_cast<const FH_Object*>(transformation) << "\n";
}

std::unique_ptr<FH_Curve3D> ST_CurveReplicaNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

int ST_PolylineNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // Points are held as plain records in file order; their class is not checked here.
    st_read_ref_list(token, chart, points);
    return 1;
}

void ST_PolylineNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref_list(out, chart, points);
    out << " ) ;\n";
}

void ST_PolylineNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << points.n_obj() << " points\n";
}

std::unique_ptr<FH_Curve3D> ST_PolylineNode::make_fh_curve()
{
    st_unsupported_curve(*this);
}

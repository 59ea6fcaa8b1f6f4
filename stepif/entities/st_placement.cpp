/*
 * Converts axis placement records between their file text, the pointers held in the nodes, and
 * transforms. Reading resolves the references first; link then fills in a single missing direction
 * of a 3D placement with one the node owns. to_transf does not depend on link having run, as it
 * supplies its own defaults and builds a frame from whatever is present. from_transf goes the
 * other way through set_axes, which creates new records in the chart.
 */
#include "entities/st_placement.h"

#include "entities/st_nodechart.h"

#include <cmath>

ST_ENTITY_DEFINE(ST_Axis1PlacementNode, st_entity_factory(), "AXIS1_PLACEMENT", "AX1PLC", nullptr)
ST_ENTITY_DEFINE(ST_Axis2Placement2DNode, st_entity_factory(), "AXIS2_PLACEMENT_2D", "A2PL2D", nullptr)
ST_ENTITY_DEFINE(ST_Axis2Placement3DNode, st_entity_factory(), "AXIS2_PLACEMENT_3D", "A2PL3D", nullptr)

namespace {

// The chart creates nodes by keyword and the result is cast without a check, so the keyword must
// stay the one ST_DirectionNode registers. The ratios are stored as given, not normalised.
ST_DirectionNode* new_direction(ST_NodeChart& chart, const FH_Pt3& ratios)
{
    auto* node = static_cast<ST_DirectionNode*>(chart.create_node(ST_DirectionNode::descriptor().primary_name()));
    BL_ASSERT(node);
    node->ratios() = ratios;
    return node;
}

// The caller has already written the keyword and the opening parenthesis. The name text ends in
// its own comma, so a comma goes only before the second and later references.
void write_refs(BL_OStream& out, ST_NodeChart& chart, std::initializer_list<const ST_RecNode*> refs)
{
    out << " 'NONE',";
    bool first = true;
    for (const ST_RecNode* ref : refs) {
        if (!first)
            out << ",";
        first = false;
        st_write_ref(out, chart, ref);
    }
    out << " ) ;\n";
}

void debug_refs(BL_OStream& out, const FH_Object* self, std::initializer_list<const FH_Object*> refs)
{
    out << self << ":\n\t";
    for (const FH_Object* ref : refs)
        out << ref << " ";
    out << "\n";
}

}  // namespace

int ST_Axis1PlacementNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    location = st_node_as<ST_PointNode>(st_read_ref(token, chart));
    // The token is taken as text first, so that a null axis can be told from a reference before
    // anything is resolved.
    BL_String text = token.next();
    if (ST_StepParse(text).is_null())
        axis = new_direction(chart, FH_Pt3(0.0, 0.0, 1.0));
    else
        axis = st_node_as<ST_DirectionNode>(chart.resolve_ref(text));
    return 1;
}

void ST_Axis1PlacementNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_refs(out, chart, {location, axis});
}

void ST_Axis1PlacementNode::debug(BL_OStream& out) const
{
    debug_refs(out, this, {location, axis});
}

int ST_Axis2Placement2DNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    location = st_node_as<ST_PointNode>(st_read_ref(token, chart));
    ref_direction = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    return 1;
}

void ST_Axis2Placement2DNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_refs(out, chart, {location, ref_direction});
}

void ST_Axis2Placement2DNode::debug(BL_OStream& out) const
{
    debug_refs(out, this, {location, ref_direction});
}

int ST_Axis2Placement3DNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    location = st_node_as<ST_PointNode>(st_read_ref(token, chart));
    axis = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    ref_direction = st_node_as<ST_DirectionNode>(st_read_ref(token, chart));
    return 1;
}

void ST_Axis2Placement3DNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (";
    write_refs(out, chart, {location, axis, ref_direction});
}

void ST_Axis2Placement3DNode::debug(BL_OStream& out) const
{
    debug_refs(out, this, {location, axis, ref_direction});
}

void ST_Axis2Placement3DNode::link(ST_NodeChart&)
{
    if (!axis && !ref_direction)
        return;
    // At most one of the two blocks runs: the return above rules out both directions missing, so
    // each block can use the other direction without a test. A second call finds both set and
    // makes nothing.
    if (!ref_direction) {
        made_ref_.reset(new ST_DirectionNode);
        BL_ASSERT(made_ref_);
        made_ref_->ratios() = axis->ratios().orthogonal();
        ref_direction = made_ref_.get();
    }
    if (!axis) {
        made_axis_.reset(new ST_DirectionNode);
        BL_ASSERT(made_axis_);
        FH_Pt3 ref = ref_direction->ratios();
        ref.normalize();
        const FH_Pt3 z(0.0, 0.0, 1.0);
        // The dot product of two unit vectors is near 1 or -1 when they are parallel, here within
        // about 0.08 degrees. A ref_direction (0, 0, -5) normalises to (0, 0, -1) and gives 1
        // after fabs, so z cannot serve as axis; (1, 0, 0) gives 0 and z is taken. Only the local
        // copy is normalised, not the record's ratios.
        made_axis_->ratios() = std::fabs(ref % z) > 1.0 - 1e-6 ? ref.orthogonal() : z;
        axis = made_axis_.get();
    }
}

FH_Transf& ST_Axis2Placement3DNode::to_transf(FH_Transf& out) const
{
    FH_Pt3 a = axis ? axis->ratios() : FH_Pt3(0.0, 0.0, 1.0);
    // One infinite or NaN component makes the sum non-finite, so a single test covers all three.
    if (a.normalize() == 0.0 || !std::isfinite(a.x() + a.y() + a.z()))
        a = FH_Pt3(0.0, 0.0, 1.0);
    FH_Pt3 r = ref_direction ? ref_direction->ratios() : a.orthogonal();
    // Removes the part of r along the axis. With a = (0, 0, 1) and r = (3, 0, 4) the dot product
    // is 4, which leaves (3, 0, 0), normalised to (1, 0, 0).
    r = r - a * (r % a);
    const double length = r.normalize();
    // A ref_direction along the axis leaves almost nothing after the projection, and its direction
    // would be rounding noise.
    if (length < 1e-12 || !std::isfinite(length))
        r = a.orthogonal();
    // The order axis times reference gives a right-handed frame: (0, 0, 1) x (1, 0, 0) = (0, 1,
    // 0).
    const FH_Pt3 y = a * r;
    const FH_Pt3 t = location ? location->coords() : FH_Pt3();
    out = FH_Transf(FH_Matrix3(r, y, a), t, 1.0, 0, 0, 0);
    return out;
}

void ST_Axis2Placement3DNode::from_transf(ST_NodeChart& chart, const FH_Transf& transf)
{
    // The values lie row by row, so m[0] to m[2] are x and m[6] to m[8] are z. The y row is not
    // stored, because to_transf derives it from the other two.
    const double* m = transf.matrix().values();
    set_axes(chart, transf.translation(), FH_Pt3(m[6], m[7], m[8]), FH_Pt3(m[0], m[1], m[2]));
}

void ST_Axis2Placement3DNode::set_axes(ST_NodeChart& chart, const FH_Pt3& loc, const FH_Pt3& ax,
                                       const FH_Pt3& ref)
{
    location = static_cast<ST_PointNode*>(chart.create_node(ST_PointNode::descriptor().primary_name()));
    BL_ASSERT(location);
    location->coords() = loc;
    axis = new_direction(chart, ax);
    ref_direction = new_direction(chart, ref);
}

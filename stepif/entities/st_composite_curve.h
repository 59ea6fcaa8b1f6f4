#pragma once
// Curves built from other curves: COMPOSITE_CURVE, COMPOSITE_CURVE_ON_SURFACE,
// BOUNDARY_CURVE and OUTER_BOUNDARY_CURVE with their COMPOSITE_CURVE_SEGMENTs,
// CURVE_REPLICA, and POLYLINE. They are read and written back; none of them
// converts to a framework curve.

#include "entities/st_curve.h"

// The attributes of the composite family after the name: the segments and
// the self-intersect flag.
struct ST_CompositeCurveData {
    Cltn<ST_RecNode*> segments{Ptr_obj_hndlr()};
    int self_intersect = 0;

    void read(ST_StrToken& token, ST_NodeChart& chart);
    // " ( 'NONE', ( #a, #b ),.F. ) ;" after the entity name.
    void write(BL_OStream& out, const ST_NodeChart& chart) const;
    void debug(BL_OStream& out) const;
};

class ST_CompositeCurveBase : public ST_Curve3DNode {
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override { data.debug(out); }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;

    ST_CompositeCurveData data;
};

class ST_CompositeCurveNode : public ST_CompositeCurveBase {
    ST_ENTITY_CLASS(ST_CompositeCurveNode)
public:
    int curve_kind() const override { return 8; }
};

class ST_CompositeCurveOnSurfaceNode : public ST_CompositeCurveBase {
    ST_ENTITY_CLASS(ST_CompositeCurveOnSurfaceNode)
public:
    int curve_kind() const override { return 10; }
};

class ST_BoundaryCurveNode : public ST_CompositeCurveBase {
    ST_ENTITY_CLASS(ST_BoundaryCurveNode)
public:
    int curve_kind() const override { return 7; }
};

// OUTER_BOUNDARY_CURVE: a boundary curve; it carries no curve view.
class ST_OuterBoundaryCurveNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_OuterBoundaryCurveNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override { data.debug(out); }

    ST_CompositeCurveData data;
};

// COMPOSITE_CURVE_SEGMENT ( .CONTINUOUS., .T., #parent ): no name.
class ST_CompositeCurveSegmentNode : public ST_RecNode, public ST_Curve3D {
    ST_ENTITY_CLASS(ST_CompositeCurveSegmentNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 9; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    ST_RecNode* rec_node() override { return this; }

    // 0 .DISCONTINUOUS., 1 .CONT_SAME_GRADIENT_SAME_CURVATURE.,
    // 2 .CONT_SAME_GRADIENT., 3 .CONTINUOUS.
    int transition = 3;
    int same_sense = 1;
    // The parent curve's record (a complex instance's typed node).
    ST_RecNode* parent_curve = nullptr;
};

class ST_CurveReplicaNode : public ST_RecNode, public ST_Curve3D {
    ST_ENTITY_CLASS(ST_CurveReplicaNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 11; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    ST_RecNode* rec_node() override { return this; }

    ST_RecNode* parent_curve = nullptr;
    // The Cartesian transformation operator record.
    ST_RecNode* transformation = nullptr;
};

class ST_PolylineNode : public ST_Curve3DNode {
    ST_ENTITY_CLASS(ST_PolylineNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // " ( 'NONE', ( #a, #b ) ) ;".
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 17; }
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;

    Cltn<ST_RecNode*> points{Ptr_obj_hndlr()};
};

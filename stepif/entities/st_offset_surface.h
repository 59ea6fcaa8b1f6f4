#pragma once
// Offset and trimmed curves and surfaces, composite surfaces and their
// patches, reparametrised curve segments, replicas and points on curves and
// surfaces: records a file may use that are read and written but never turned
// into framework geometry. Their curve and surface views refuse conversion.

#include "entities/st_curve.h"
#include "entities/st_curve_on_surface.h"
#include "entities/st_point.h"
#include "entities/st_refgrid.h"
#include "entities/st_surface.h"

// OFFSET_CURVE_2D: recognised only; its attributes are kept as read and written
// back (so the records that refer to it keep their reference).
class ST_OffsetCurve2DNode : public ST_RawCurveNode {
    ST_ENTITY_CLASS(ST_OffsetCurve2DNode)
};

// OFFSET_CURVE_3D ( 'NONE', #basis_curve, distance, .F., #ref_direction ) ;
class ST_OffsetCurve3DNode : public ST_Curve3DNode {
    ST_ENTITY_CLASS(ST_OffsetCurve3DNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 13; }
    // Posts ST_UNSUPPORTED_CURVE_TYPE.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;

    ST_RecNode* basis_curve = nullptr;
    double distance = 0.0;
    int self_intersect = 0;
    ST_DirectionNode* ref_direction = nullptr;
};

// OFFSET_SURFACE ( 'NONE', #basis_surface, distance, .F. ) ;
class ST_OffsetSurfaceNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_OffsetSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 10; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Surface3D* basis_surface = nullptr;
    double distance = 0.0;
    int self_intersect = 0;
};

// TRIMMED_CURVE: recognised only; its attributes are kept as read and
// written back, as OFFSET_CURVE_2D's. It carries the curve view, which
// refuses conversion.
class ST_TrimmedCrvNode : public ST_RawCurveNode, public ST_Curve3D {
    ST_ENTITY_CLASS(ST_TrimmedCrvNode)
public:
    int curve_kind() const override { return 22; }
    // Posts ST_UNSUPPORTED_CURVE_TYPE.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;
    ST_RecNode* rec_node() override { return this; }
};

// RECTANGULAR_TRIMMED_SURFACE ( 'NONE', #basis, u1, u2, v1, v2, .T., .T. ) ;
class ST_RectTrimSurfNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_RectTrimSurfNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 12; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE; the basis surface is not converted.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Surface3D* basis_surface = nullptr;
    double u1 = 0.0;
    double u2 = 0.0;
    double v1 = 0.0;
    double v2 = 0.0;
    int usense = 0;
    int vsense = 0;
};

// RECTANGULAR_COMPOSITE_SURFACE ( 'NONE', ( ( #p11, #p12 ), ( #p21, #p22 ) ) ) ;
class ST_RectCompSurfNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_RectCompSurfNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 13; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_RefGrid<ST_RecNode> segments;
};

// SURFACE_PATCH ( #parent, .CONTINUOUS., .CONTINUOUS., .T., .T. ) ; no name is
// written (one given in the file is read over).
class ST_SurfPatchNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_SurfPatchNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 15; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Surface3D* parent_surface = nullptr;
    int u_transition = 0;
    int v_transition = 0;
    int u_sense = 0;
    int v_sense = 0;
};

// REPARAMETRISED_COMPOSITE_CURVE_SEGMENT ( .CONTINUOUS., .T., #parent, length ) ;
class ST_ReParCompCSegNode : public ST_Curve3DNode {
    ST_ENTITY_CLASS(ST_ReParCompCSegNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int curve_kind() const override { return 20; }
    // Posts ST_UNSUPPORTED_CURVE_TYPE.
    std::unique_ptr<FH_Curve3D> make_fh_curve() override;

    int transition = 0;
    int same_sense = 0;
    ST_RecNode* parent_curve = nullptr;
    double param_length = 0.0;
};

// SURFACE_REPLICA ( 'NONE', #parent_surface, #transformation ) ;
class ST_SurfRepNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_SurfRepNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 16; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Surface3D* parent_surface = nullptr;
    ST_RecNode* transformation = nullptr;
};

// POINT_REPLICA: recognised only; its attributes are kept as read and written
// back (so the records that refer to it keep their reference).
class ST_PointReplicaNode : public ST_RawCurveNode {
    ST_ENTITY_CLASS(ST_PointReplicaNode)
};

// POINT_ON_CURVE ( 'NONE',  #basis_curve, parameter ) ;
class ST_PointOnCrvNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_PointOnCrvNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;

    ST_RecNode* basis_curve = nullptr;
    double point_parameter = 0.0;
};

// POINT_ON_SURFACE ( 'NONE',  #basis_surface, u, v ) ;
class ST_PointOnSurfNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_PointOnSurfNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;

    ST_Surface3D* basis_surface = nullptr;
    double point_parameter_u = 0.0;
    double point_parameter_v = 0.0;
};

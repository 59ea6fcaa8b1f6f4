#pragma once
// Swept surfaces: SURFACE_OF_LINEAR_EXTRUSION, SURFACE_OF_REVOLUTION and the
// abstract SWEPT_SURFACE. The swept curve is held as the curve view of the
// record the file names (any curve class).

#include "entities/st_curve.h"
#include "entities/st_placement.h"
#include "entities/st_surface.h"
#include "fh_surface.h"

// SURFACE_OF_LINEAR_EXTRUSION ( 'NONE', #swept_curve, #extrusion_axis ) ;
class ST_SurfaceOfLinearExtrusionNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_SurfaceOfLinearExtrusionNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 14; }
    // FH_ExtrudedSurface(the converted curve, magnitude x orientation). The
    // curve's own refusal (ST_UNSUPPORTED_CURVE_TYPE) propagates;
    // BL_MALFORMED_PTR for a missing curve or vector.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Curve3D* swept_curve = nullptr;
    ST_VectorNode* extrusion_axis = nullptr;
};

// SURFACE_OF_REVOLUTION ( 'NONE', #swept_curve, #axis_position ) ;
class ST_SurfaceOfRevolutionNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_SurfaceOfRevolutionNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 19; }
    // FH_RevolvedSurface(the converted curve, the axis location, the axis
    // ratios as stored); BL_MALFORMED_PTR for a missing curve or axis.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Curve3D* swept_curve = nullptr;
    ST_Axis1PlacementNode* axis_position = nullptr;
};

// SWEPT_SURFACE ( 'NONE', #swept_curve ) ; never converted.
class ST_SweptSurfaceNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_SweptSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 17; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Curve3D* swept_curve = nullptr;
};

#pragma once
// Elementary surfaces (CONICAL_SURFACE, CYLINDRICAL_SURFACE, SPHERICAL_SURFACE,
// TOROIDAL_SURFACE) and CURVE_BOUNDED_SURFACE.

#include "entities/st_surface.h"
#include "fh_surface.h"

// CONICAL_SURFACE ( 'NONE', #position, radius, semi_angle ) ;
class ST_ConicalSurfaceNode : public ST_RecNode, public ST_Surface3D {
    ST_ENTITY_CLASS(ST_ConicalSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 2; }
    // FH_Cone(C, Z, X radius, sin a, cos a, 0, 1.0) with a the semi-angle in
    // the current context's plane-angle unit (degrees without a context). A
    // cone given with radius 0 (apex at the location) is built one unit along
    // the axis, with radius tan a there; the record keeps what it read.
    // BL_MALFORMED_PTR without position; ST_UNSUPPORTED_SURFACE_TYPE for a
    // semi-angle whose cosine is 0.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    ST_RecNode* rec_node() override { return this; }
    // Export: radius |major axis|, semi-angle atan2(sin, cos) in radians, a new
    // placement (centre, axis as held, major axis normalised).
    void from_fh_cone(ST_NodeChart& chart, const FH_Cone& cone);
    void build(ST_NodeChart& chart, const FH_Cone& cone) { from_fh_cone(chart, cone); }

    ST_Axis2Placement3DNode* position = nullptr;
    double radius = 0.0;
    double semi_angle = 0.0;
};

// CYLINDRICAL_SURFACE ( 'NONE', #position, radius ) ;
class ST_CylindricalSurfaceNode : public ST_RecNode, public ST_Surface3D {
    ST_ENTITY_CLASS(ST_CylindricalSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 3; }
    // FH_Cone(C, Z, X radius, 0.0, 1.0, 0, 1.0); BL_MALFORMED_PTR without position.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    ST_RecNode* rec_node() override { return this; }
    void from_fh_cone(ST_NodeChart& chart, const FH_Cone& cone);
    void build(ST_NodeChart& chart, const FH_Cone& cone) { from_fh_cone(chart, cone); }

    ST_Axis2Placement3DNode* position = nullptr;
    double radius = 0.0;
};

// SPHERICAL_SURFACE ( 'NONE', #position, radius ) ;
class ST_SphericalSurfaceNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_SphericalSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 4; }
    // FH_Sphere(centre, radius, ref_direction, axis, 1), directions as stored
    // ((1, 0, 0) and (0, 0, 1) when absent); BL_MALFORMED_PTR without position.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    // Export: the radius and a new placement from centre, axis and reference vector.
    void build(ST_NodeChart& chart, const FH_Sphere& sphere);

    ST_Axis2Placement3DNode* position = nullptr;
    double radius = 0.0;
};

// TOROIDAL_SURFACE ( 'NONE', #position, major_radius, minor_radius ) ;
class ST_ToroidalSurfNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_ToroidalSurfNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 5; }
    // FH_Torus(centre, axis, major, minor, ref_direction, 1), directions as
    // for the sphere; BL_MALFORMED_PTR without position.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    void build(ST_NodeChart& chart, const FH_Torus& torus);

    ST_Axis2Placement3DNode* position = nullptr;
    double major_radius = 0.0;
    double minor_radius = 0.0;
};

// CURVE_BOUNDED_SURFACE ( 'NONE', #basis, ( #b1, ... ),.T. ) ; read and
// written, never converted.
class ST_CurveBoundedSurfaceNode : public ST_SurfaceNode {
    ST_ENTITY_CLASS(ST_CurveBoundedSurfaceNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    // A missing basis surface is written "$".
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 9; }
    // Posts ST_UNSUPPORTED_SURFACE_TYPE.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;

    ST_Surface3D* basis_surface = nullptr;
    Cltn<ST_RecNode*> boundaries{Ptr_obj_hndlr()};
    int implicit_outer = 0;
};

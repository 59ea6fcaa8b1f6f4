#pragma once
// The plane, the abstract surface record, the surface components of complex
// instances, the surface view of a referenced record and the export's choice
// of surface entity.

#include "entities/st_complexent.h"
#include "entities/st_placement.h"

// The abstract surface record: base of the surface classes that have nothing
// else in common. Its own read takes nothing and its write writes only
// "NULL_SURFACE" and a line feed.
class ST_SurfaceNode : public ST_RecNode, public ST_Surface3D {
public:
    static BL_Free_Store& free_store();
    int read(ST_StrToken&, ST_NodeChart&) override { return 1; }
    void write(BL_OStream& out, ST_NodeChart&) override { out << "NULL_SURFACE\n"; }
    void debug(BL_OStream&) const override {}
    ST_RecNode* rec_node() override { return this; }
};

class ST_PlaneNode : public ST_RecNode, public ST_Surface3D {
    ST_ENTITY_CLASS(ST_PlaneNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void debug(BL_OStream& out) const override;
    int surface_kind() const override { return 1; }
    // FH_Plane(location, ref_direction, axis x ref_direction); without a
    // ref_direction, x = orthogonal of the axis. Posts BL_MALFORMED_PTR
    // without a position.
    std::unique_ptr<FH_Surface3D> make_fh_surface() override;
    ST_RecNode* rec_node() override { return this; }
    // Export: a new AXIS2_PLACEMENT_3D at the plane's origin with its normal
    // as axis and its x direction as ref_direction.
    void build(ST_NodeChart& chart, const FH_Plane& plane);

    ST_Axis2Placement3DNode* position = nullptr;
};

class ST_SurfaceComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_SurfaceComp)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

class ST_BoundedSurfaceComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_BoundedSurfaceComp)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

// The surface view of a referenced record: null for null; for a complex
// instance (other than a RATIONAL_B_SPLINE_SURFACE) the view of the
// RATIONAL_B_SPLINE_SURFACE node claimed for it (made once, when that class
// carries a surface view); otherwise the record's own view. A record whose
// class carries none is no surface: BL_MALFORMED_PTR is posted.
ST_Surface3D* surface_of(ST_RecNode* node, ST_NodeChart& chart);
// The record that stands for a referenced surface or curve record: the node
// claimed for a complex instance as the named typed class (when that class
// carries the view View), else the record itself.
template <class View>
ST_RecNode* st_geometry_node_of(ST_RecNode* node, ST_NodeChart& chart, const FH_CatDesc& complex_class)
{
    if (node && node->is_complex() && st_view_table<View>::has(complex_class.long_name()))
        return st_typed_node_of(node, chart, complex_class);
    return node;
}

// The export's surface records: the view of a new record for the framework
// surface. Planes are made here; the other surface families install the
// builder of their framework type. A type without builder is an assertion.
using st_surface_builder = ST_Surface3D* (*)(ST_NodeChart& chart, const FH_Surface3D& surface);
st_surface_builder st_install_surface_builder(int fh_type, st_surface_builder builder);
ST_Surface3D* make_st_surface(ST_NodeChart& chart, const FH_Surface3D& surface);

/*
 * Handles surfaces made by sweeping a curve: extrusions and revolutions are converted to framework
 * surfaces, while the plain swept surface can be read and written but is refused on conversion.
 * Reading resolves the references to pointers, with the curve held as a view, and writing goes
 * from that view back to its record. Conversion follows the pointers, so it needs the referenced
 * records to be filled by then.
 */
#include "entities/st_swept_surface.h"

#include "entities/st_nodechart.h"
#include "entities/st_refusal.h"

#include <string>

ST_ENTITY_DEFINE(ST_SurfaceOfLinearExtrusionNode, st_entity_factory(), "SURFACE_OF_LINEAR_EXTRUSION", "SL", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_SurfaceOfLinearExtrusionNode)
ST_ENTITY_DEFINE(ST_SurfaceOfRevolutionNode, st_entity_factory(), "SURFACE_OF_REVOLUTION", "SROFRV", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_SurfaceOfRevolutionNode)
ST_ENTITY_DEFINE(ST_SweptSurfaceNode, st_entity_factory(), "SWEPT_SURFACE", "SWPSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_SweptSurfaceNode)

namespace {

// The swept curve converted; BL_MALFORMED_PTR when the record has none.
std::unique_ptr<FH_Curve3D> converted_curve(const ST_RecNode& surface, ST_Curve3D* curve)
{
    // The curve is dereferenced right after this, so st_missing_reference must not return.
    if (!curve)
        st_missing_reference(surface, "swept curve");
    return curve->make_fh_curve();
}

}  // namespace

// SURFACE_OF_LINEAR_EXTRUSION

int ST_SurfaceOfLinearExtrusionNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The base read has to come first: it takes the leading part of the record, so that the next
    // value in the token is the curve reference.
    ST_RecNode::read(token, chart);
    swept_curve = st_curve_of(st_read_ref(token, chart), chart);
    extrusion_axis = st_node_as<ST_VectorNode>(st_read_ref(token, chart));
    return 1;
}

void ST_SurfaceOfLinearExtrusionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    // The name is written as the constant st_none_name, not as it was read. No comma is added here
    // before the curve reference, so the constant has to bring its own separator.
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, st_view_record(swept_curve));
    out << ",";
    st_write_ref(out, chart, extrusion_axis);
    out << " ) ;\n";
}

void ST_SurfaceOfLinearExtrusionNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(st_view_record(swept_curve))
        << "\n\t" << static_cast<const FH_Object*>(extrusion_axis) << "\n";
}

std::unique_ptr<FH_Surface3D> ST_SurfaceOfLinearExtrusionNode::make_fh_surface()
{
    // Testing the axis before the curve is converted means that a record lacking both reports the
    // axis, and no curve is built in vain.
    if (!extrusion_axis)
        st_missing_reference(*this, "extrusion axis");
    std::unique_ptr<FH_Curve3D> curve = converted_curve(*this, swept_curve);
    // The converted curve is moved into the surface, which owns it from then on; curve is null
    // afterwards.
    return std::make_unique<FH_ExtrudedSurface>(std::move(curve), extrusion_axis->vector());
}

// SURFACE_OF_REVOLUTION

int ST_SurfaceOfRevolutionNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    swept_curve = st_curve_of(st_read_ref(token, chart), chart);
    // The second reference is an axis placement here, where the extrusion has a vector; a record
    // of the wrong kind must not be cast blindly, hence st_node_as.
    axis_position = st_node_as<ST_Axis1PlacementNode>(st_read_ref(token, chart));
    return 1;
}

void ST_SurfaceOfRevolutionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, st_view_record(swept_curve));
    out << ",";
    st_write_ref(out, chart, axis_position);
    out << " ) ;\n";
}

void ST_SurfaceOfRevolutionNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(st_view_record(swept_curve))
        << "\n\t" << static_cast<const FH_Object*>(axis_position) << "\n";
}

std::unique_ptr<FH_Surface3D> ST_SurfaceOfRevolutionNode::make_fh_surface()
{
    if (!axis_position)
        st_missing_reference(*this, "axis position");
    // A placement that lacks its location falls back to a default-constructed point, and one that
    // lacks its axis to the z direction. Only a missing placement as a whole is an error.
    const FH_Pt3 location = axis_position->location ? axis_position->location->coords() : FH_Pt3();
    const FH_Pt3 axis = axis_position->axis ? axis_position->axis->ratios() : FH_Pt3(0.0, 0.0, 1.0);
    std::unique_ptr<FH_Curve3D> curve = converted_curve(*this, swept_curve);
    return std::make_unique<FH_RevolvedSurface>(std::move(curve), location, axis);
}

// SWEPT_SURFACE

int ST_SweptSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The curve is the one reference this class takes; anything after it in the record is not
    // looked at.
    swept_curve = st_curve_of(st_read_ref(token, chart), chart);
    return 1;
}

void ST_SweptSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, st_view_record(swept_curve));
    out << " ) ;\n";
}

void ST_SweptSurfaceNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(st_view_record(swept_curve))
        << "\n";
}

std::unique_ptr<FH_Surface3D> ST_SweptSurfaceNode::make_fh_surface()
{
    // There is no return statement, so this function depends on st_refuse_surface leaving by an
    // error.
    st_refuse_surface(*this);
}

/*
 * Carries cones, cylinders, spheres, tori and curve-bounded surfaces between STEP records and
 * framework surfaces. On import, read() stores the attributes as the file gives them, and
 * make_fh_surface() later applies defaults, units and normalisation to build the geometry. On
 * export, builders installed at load create a record through the chart and fill it from the
 * framework surface, together with a new placement. Cones and cylinders share one framework class,
 * FH_Cone, and so share their frame and placement helpers. Curve-bounded surfaces are only read
 * and written; converting one is refused.
 */
#include "entities/st_elementary_surface.h"

#include "entities/st_nodechart.h"
#include "entities/st_refusal.h"
#include "entities/st_repcontext.h"

#include <cmath>
#include <string>

// Each class needs both lines: the first defines the entity, the second registers its surface
// view. Without the second, st_surface_view() would give null for the record and references to it
// would not be taken as surfaces.
ST_ENTITY_DEFINE(ST_ConicalSurfaceNode, st_entity_factory(), "CONICAL_SURFACE", "CNCSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_ConicalSurfaceNode)
ST_ENTITY_DEFINE(ST_CylindricalSurfaceNode, st_entity_factory(), "CYLINDRICAL_SURFACE", "CYLSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_CylindricalSurfaceNode)
ST_ENTITY_DEFINE(ST_SphericalSurfaceNode, st_entity_factory(), "SPHERICAL_SURFACE", "SPHSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_SphericalSurfaceNode)
ST_ENTITY_DEFINE(ST_ToroidalSurfNode, st_entity_factory(), "TOROIDAL_SURFACE", "TRDSRF", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_ToroidalSurfNode)
ST_ENTITY_DEFINE(ST_CurveBoundedSurfaceNode, st_entity_factory(), "CURVE_BOUNDED_SURFACE", "CRBNSR", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_CurveBoundedSurfaceNode)

namespace {

// The values of a surface's position as stored: location, axis and
// ref_direction ((0, 0, 1) and (1, 0, 0) when absent).
struct position_values {
    // Keeps its default-constructed value when the placement has no location.
    FH_Pt3 location;
    FH_Pt3 axis{0.0, 0.0, 1.0};
    FH_Pt3 ref{1.0, 0.0, 0.0};
};

position_values values_of(const ST_RecNode& surface, const ST_Axis2Placement3DNode* position)
{
    // This call must not return, since the position is dereferenced below. A missing position is
    // thus accepted by read() and reported only at conversion.
    if (!position)
        st_missing_reference(surface, "position");
    position_values v;
    if (position->location)
        v.location = position->location->coords();
    // Ratios are taken as stored, without normalising. The cone and cylinder normalise them in
    // cone_frame(); the sphere and torus pass them on as they are.
    if (position->axis)
        v.axis = position->axis->ratios();
    if (position->ref_direction)
        v.ref = position->ref_direction->ratios();
    return v;
}

ST_Axis2Placement3DNode* read_position(ST_StrToken& token, ST_NodeChart& chart)
{
    // A reference to another kind of record posts BL_MALFORMED_PTR here, at read time, while a
    // null one passes through.
    return st_node_as<ST_Axis2Placement3DNode>(st_read_ref(token, chart));
}

ST_Axis2Placement3DNode* new_position(ST_NodeChart& chart)
{
    // The cast is unchecked: it holds because the name given to the chart is that of the class
    // cast to.
    auto* position = static_cast<ST_Axis2Placement3DNode*>(
        chart.create_node(ST_Axis2Placement3DNode::descriptor().primary_name()));
    BL_ASSERT(position);
    return position;
}

// The cone's or cylinder's placement: centre, axis as held, major axis normalised.
ST_Axis2Placement3DNode* cone_position(ST_NodeChart& chart, const FH_Cone& cone)
{
    // The major axis carries the radius as its length, and the record stores the radius
    // separately. A major axis (5, 0, 0) gives radius 5 and reference direction (1, 0, 0).
    FH_Pt3 ref = cone.major_axis();
    ref.normalize();
    ST_Axis2Placement3DNode* position = new_position(chart);
    position->set_axes(chart, cone.centre(), cone.axis(), ref);
    return position;
}

// Unit axis Z and unit reference X of a cone or cylinder position.
void cone_frame(const position_values& v, FH_Pt3& z, FH_Pt3& x)
{
    // Both directions must have unit length, because the callers scale x by the radius: a stored
    // reference (0, 2, 0) with radius 3 must give a major axis of length 3, not 6. A zero axis
    // falls back to Z.
    z = v.axis;
    if (z.normalize() == 0.0)
        z = FH_Pt3(0.0, 0.0, 1.0);
    x = v.ref;
    // The fallback is taken from z and not fixed at (1, 0, 0), which could be parallel to the
    // axis.
    if (x.normalize() == 0.0)
        x = z.orthogonal();
}

void debug_line(BL_OStream& out, const FH_Object* self, const FH_Object* position)
{
    out << self << ":\n\t" << position << "\n";
}

// The export's surface records of this family.
ST_Surface3D* make_cone_record(ST_NodeChart& chart, const FH_Surface3D& surface)
{
    const auto& cone = static_cast<const FH_Cone&>(surface);
    // One framework class covers both shapes, so the record class is chosen here. A cylinder
    // record has no place for an angle, which is why the test comes before the record is created.
    if (cone.is_cylinder()) {
        auto* node = static_cast<ST_CylindricalSurfaceNode*>(
            chart.create_node(ST_CylindricalSurfaceNode::descriptor().primary_name()));
        BL_ASSERT(node);
        node->from_fh_cone(chart, cone);
        return node;
    }
    auto* node =
        static_cast<ST_ConicalSurfaceNode*>(chart.create_node(ST_ConicalSurfaceNode::descriptor().primary_name()));
    BL_ASSERT(node);
    node->from_fh_cone(chart, cone);
    return node;
}

ST_Surface3D* make_sphere_record(ST_NodeChart& chart, const FH_Surface3D& surface)
{
    // The record is created by the chart, which numbers and writes it; the builder only fills it.
    auto* node =
        static_cast<ST_SphericalSurfaceNode*>(chart.create_node(ST_SphericalSurfaceNode::descriptor().primary_name()));
    BL_ASSERT(node);
    node->build(chart, static_cast<const FH_Sphere&>(surface));
    return node;
}

ST_Surface3D* make_torus_record(ST_NodeChart& chart, const FH_Surface3D& surface)
{
    auto* node =
        static_cast<ST_ToroidalSurfNode*>(chart.create_node(ST_ToroidalSurfNode::descriptor().primary_name()));
    BL_ASSERT(node);
    node->build(chart, static_cast<const FH_Torus&>(surface));
    return node;
}

// These constants exist so that the installation runs at load. Each builder casts its surface
// without a check, so it must be installed under the number of the type it casts to. The numbers
// are not those of surface_kind(), where the cone is 2 and the sphere 4.
const st_surface_builder sphere_builder_at_load = st_install_surface_builder(2, &make_sphere_record);
const st_surface_builder cone_builder_at_load = st_install_surface_builder(4, &make_cone_record);
const st_surface_builder torus_builder_at_load = st_install_surface_builder(5, &make_torus_record);

}  // namespace

// CONICAL_SURFACE

int ST_ConicalSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    // The token moves forward with each read, so the calls must follow the attribute order of the
    // record; the same holds for the other classes here.
    ST_RecNode::read(token, chart);
    position = read_position(token, chart);
    radius = st_read_real(token);
    // Kept in the file's unit. Conversion to radians waits for make_fh_surface(), so that write()
    // gives back the value read.
    semi_angle = st_read_real(token);
    return 1;
}

void ST_ConicalSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, position);
    out << ", " << radius << ", " << semi_angle << " ) ;\n";
}

void ST_ConicalSurfaceNode::debug(BL_OStream& out) const
{
    debug_line(out, this, position);
    out << "\t" << radius << "\t" << semi_angle << "\n";
}

std::unique_ptr<FH_Surface3D> ST_ConicalSurfaceNode::make_fh_surface()
{
    const position_values v = values_of(*this, position);
    FH_Pt3 z, x;
    cone_frame(v, z, x);
    // The unit comes from the context current at conversion, not at reading, so the caller must
    // have set the right one beforehand.
    ST_UniversalRepContext* context = ST_UniversalRepContext::of(st_current_rep_context());
    // A file without a context gives its angles in degrees.
    const double factor = context ? context->angle_factor() : 0.017453292519943295;
    // In degrees, a semi-angle of 30 becomes about 0.5236, with sine 0.5 and cosine about 0.866.
    const double angle = semi_angle * factor;
    const double s = std::sin(angle), c = std::cos(angle);
    // Tested before the division by the cosine below; at 90 degrees the cone would flatten into a
    // plane and its tangent would have no value.
    if (BL_Func::equal(c, 0.0, FH_Prop::real_fuzz()))
        BL_Error::post("ST_UNSUPPORTED_SURFACE_TYPE",
                       "CONICAL_SURFACE #" + std::to_string(instance_number()) + " with a right semi-angle");
    FH_Pt3 centre = v.location;
    double r = radius;
    // A zero radius would give a major axis of zero length, which holds no direction. The radius
    // grows by tan a per unit along the axis, so moving the centre by unit z describes the same
    // cone: at 45 degrees the radius becomes 1, at 30 degrees about 0.577.
    if (BL_Func::equal(r, 0.0, FH_Prop::pos_fuzz())) {
        // Apex at the location: the section one unit along the axis has
        // radius tan a.
        r = s / c;
        centre = centre + z;
    }
    return std::make_unique<FH_Cone>(centre, z, x * r, s, c, 0, 1.0);
}

void ST_ConicalSurfaceNode::from_fh_cone(ST_NodeChart& chart, const FH_Cone& cone)
{
    radius = cone.radius();
    // The result is in radians, whereas make_fh_surface() applies the current context's factor.
    // The two agree only under a context whose angle unit is the radian.
    semi_angle = BL_Func::atan2(cone.sine_angle(), cone.cosine_angle());
    position = cone_position(chart, cone);
}

// CYLINDRICAL_SURFACE

int ST_CylindricalSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    position = read_position(token, chart);
    radius = st_read_real(token);
    return 1;
}

void ST_CylindricalSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, position);
    out << ", " << radius << " ) ;\n";
}

void ST_CylindricalSurfaceNode::debug(BL_OStream& out) const
{
    debug_line(out, this, position);
    out << "\t" << radius << "\n";
}

std::unique_ptr<FH_Surface3D> ST_CylindricalSurfaceNode::make_fh_surface()
{
    const position_values v = values_of(*this, position);
    FH_Pt3 z, x;
    cone_frame(v, z, x);
    // Sine 0 and cosine 1 make a cone of zero semi-angle, whose radius stays constant along the
    // axis.
    return std::make_unique<FH_Cone>(v.location, z, x * radius, 0.0, 1.0, 0, 1.0);
}

void ST_CylindricalSurfaceNode::from_fh_cone(ST_NodeChart& chart, const FH_Cone& cone)
{
    // The cone's angle is not looked at, so callers must pass a cylinder; make_cone_record() tests
    // for that first.
    radius = cone.radius();
    position = cone_position(chart, cone);
}

// SPHERICAL_SURFACE

int ST_SphericalSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    position = read_position(token, chart);
    radius = st_read_real(token);
    return 1;
}

void ST_SphericalSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, position);
    out << ", " << radius << " ) ;\n";
}

void ST_SphericalSurfaceNode::debug(BL_OStream& out) const
{
    debug_line(out, this, position);
    out << "\t" << radius << "\n";
}

std::unique_ptr<FH_Surface3D> ST_SphericalSurfaceNode::make_fh_surface()
{
    const position_values v = values_of(*this, position);
    // The reference direction comes before the axis here, while FH_Torus takes the axis first.
    // Both have the same type, so the compiler would not notice a swap.
    return std::make_unique<FH_Sphere>(v.location, radius, v.ref, v.axis, 1);
}

void ST_SphericalSurfaceNode::build(ST_NodeChart& chart, const FH_Sphere& sphere)
{
    radius = sphere.radius();
    // A new placement is made for each exported surface, not shared with other records.
    position = new_position(chart);
    position->build(chart, sphere.centre(), sphere.axis(), sphere.ref());
}

// TOROIDAL_SURFACE

int ST_ToroidalSurfNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    position = read_position(token, chart);
    // Major radius first, as in write() and in the FH_Torus call; both are plain doubles, so a
    // changed order would go unnoticed.
    major_radius = st_read_real(token);
    minor_radius = st_read_real(token);
    return 1;
}

void ST_ToroidalSurfNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    st_write_ref(out, chart, position);
    out << ", " << major_radius << ", " << minor_radius << " ) ;\n";
}

void ST_ToroidalSurfNode::debug(BL_OStream& out) const
{
    debug_line(out, this, position);
    out << "\t" << major_radius << "\t" << minor_radius << "\n";
}

std::unique_ptr<FH_Surface3D> ST_ToroidalSurfNode::make_fh_surface()
{
    const position_values v = values_of(*this, position);
    return std::make_unique<FH_Torus>(v.location, v.axis, major_radius, minor_radius, v.ref, 1);
}

void ST_ToroidalSurfNode::build(ST_NodeChart& chart, const FH_Torus& torus)
{
    major_radius = torus.major_radius();
    minor_radius = torus.minor_radius();
    position = new_position(chart);
    // Centre, axis, then reference direction: the order the sphere's placement uses too.
    position->build(chart, torus.centre(), torus.axis(), torus.ref());
}

// CURVE_BOUNDED_SURFACE

int ST_CurveBoundedSurfaceNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    // The basis is held as a surface view, while the boundaries stay plain records, as nothing
    // here needs more of them than their references.
    basis_surface = surface_of(st_read_ref(token, chart), chart);
    st_read_ref_list(token, chart, boundaries);
    implicit_outer = st_read_logical(token);
    return 1;
}

void ST_CurveBoundedSurfaceNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name;
    // The view is turned back into its record, since references are written for records.
    st_write_ref(out, chart, st_view_record(basis_surface));
    out << ",";
    st_write_ref_list(out, chart, boundaries);
    // Any non-zero value is written as .T.
    out << "," << (implicit_outer ? ".T." : ".F.") << " ) ;\n";
}

void ST_CurveBoundedSurfaceNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t"
        << static_cast<const FH_Object*>(st_view_record(basis_surface)) << "\n";
    for (ST_RecNode* boundary : boundaries)
        out << "\t" << static_cast<const FH_Object*>(boundary) << "\n";
    out << "\t" << implicit_outer << "\n";
}

std::unique_ptr<FH_Surface3D> ST_CurveBoundedSurfaceNode::make_fh_surface()
{
    // No return statement follows because this call does not come back. The class still has a
    // surface view, so other records can refer to it, and the refusal comes only when it is
    // converted.
    st_refuse_surface(*this);
}

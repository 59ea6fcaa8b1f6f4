/*
 * Converts planes between their records and framework planes, and picks the record class when a
 * framework surface is exported. Reading fills the placement pointer, make_fh_surface turns it
 * into an FH_Plane, and build goes the other way by creating a placement in the chart. Surfaces
 * other than planes are exported through a table of builders keyed by framework type, which has to
 * be filled before make_st_surface meets such a type.
 */
#include "entities/st_surface.h"

#include "entities/st_nodechart.h"

#include <map>

ST_ENTITY_DEFINE(ST_PlaneNode, st_entity_factory(), "PLANE", "PLANE", nullptr)
ST_VIEW_OF(ST_Surface3D, ST_PlaneNode)
ST_ENTITY_DEFINE(ST_SurfaceComp, st_component_factory(), "SURFACE", nullptr, nullptr)
ST_ENTITY_DEFINE(ST_BoundedSurfaceComp, st_component_factory(), "BOUNDED_SURFACE", nullptr, nullptr)

BL_Free_Store& ST_SurfaceNode::free_store()
{
    static BL_Free_Store store("ST_SurfaceNode", sizeof(ST_SurfaceNode));
    return store;
}

namespace {
// Calling free_store here creates the store while the program loads instead of at the first use.
BL_Free_Store& surface_node_store_at_load = ST_SurfaceNode::free_store();

std::map<int, st_surface_builder>& surface_builders()
{
    // A local static is built on first call, so a builder can be installed from another file's
    // static initialisation whatever the order of the files.
    static std::map<int, st_surface_builder> builders;
    return builders;
}
}  // namespace

int ST_PlaneNode::read(ST_StrToken& token, ST_NodeChart& chart)
{
    ST_RecNode::read(token, chart);
    position = st_node_as<ST_Axis2Placement3DNode>(st_read_ref(token, chart));
    return 1;
}

void ST_PlaneNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    ST_RecNode::write(out, chart);
    out << " " << descriptor().primary_name() << " (" << st_none_name << " ";
    st_write_ref(out, chart, position);
    out << " ) ;\n";
}

void ST_PlaneNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n\t" << static_cast<const FH_Object*>(position) << "\n";
}

std::unique_ptr<FH_Surface3D> ST_PlaneNode::make_fh_surface()
{
    // The lines below dereference position, so they rely on this post not returning.
    if (!position)
        BL_Error::post("BL_MALFORMED_PTR", "PLANE #" + std::to_string(instance_number()) + " without position");
    const FH_Pt3 l = position->location ? position->location->coords() : FH_Pt3();
    // A placement without an axis gets the z direction.
    const FH_Pt3 a = position->axis ? position->axis->ratios() : FH_Pt3(0.0, 0.0, 1.0);
    if (position->ref_direction) {
        const FH_Pt3 r = position->ref_direction->ratios();
        // The second in-plane direction is the cross product axis x ref_direction: (0,0,1) x
        // (1,0,0) gives (0,1,0).
        return std::make_unique<FH_Plane>(l, r, a * r);
    }
    const FH_Pt3 d = a.orthogonal();
    BL_ASSERT(BL_Func::equal(a % d, 0.0, 1e-10));
    const FH_Pt3 e = a * d;
    // Checks that axis, d and e are right-handed. With a = (0,0,1) and d = (1,0,0), e is (0,1,0),
    // d x e is (0,0,1) and the product with a is 1.
    BL_ASSERT(a % (d * e) > 0.0);
    return std::make_unique<FH_Plane>(l, d, e);
}

void ST_PlaneNode::build(ST_NodeChart& chart, const FH_Plane& plane)
{
    position = static_cast<ST_Axis2Placement3DNode*>(
        chart.create_node(ST_Axis2Placement3DNode::descriptor().primary_name()));
    BL_ASSERT(position);
    position->set_axes(chart, plane.origin(), plane.normal(), plane.x_dir());
}

void ST_SurfaceComp::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( ) ";
}

void ST_BoundedSurfaceComp::write(BL_OStream& out, ST_NodeChart&)
{
    out << " " << descriptor().primary_name() << " ( ) ";
}

ST_Surface3D* surface_of(ST_RecNode* node, ST_NodeChart& chart)
{
    if (!node)
        return nullptr;
    static FH_CatDesc rational_surface("RATIONAL_B_SPLINE_SURFACE");
    ST_Surface3D* view = st_surface_view(st_geometry_node_of<ST_Surface3D>(node, chart, rational_surface));
    if (!view)
        BL_Error::post("BL_MALFORMED_PTR", "#" + std::to_string(node->instance_number()) + " is no surface");
    return view;
}

st_surface_builder st_install_surface_builder(int fh_type, st_surface_builder builder)
{
    // Indexing the map inserts a null entry for a type seen for the first time, so the first
    // install returns null. The returned builder lets a caller put the earlier one back.
    st_surface_builder previous = surface_builders()[fh_type];
    surface_builders()[fh_type] = builder;
    return previous;
}

ST_Surface3D* make_st_surface(ST_NodeChart& chart, const FH_Surface3D& surface)
{
    // Type 1 is handled before the table is searched, so a builder installed for type 1 is not
    // called from here.
    if (surface.type() == 1) {
        auto* plane = static_cast<ST_PlaneNode*>(chart.create_node(ST_PlaneNode::descriptor().primary_name()));
        BL_ASSERT(plane);
        plane->build(chart, static_cast<const FH_Plane&>(surface));
        return plane;
    }
    auto it = surface_builders().find(surface.type());
    BL_ASSERT(it != surface_builders().end() && it->second);
    return it->second(chart, surface);
}

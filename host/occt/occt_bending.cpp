// The kernel's operations for bending a flat sheet: the section of a body by
// a cutting sheet, and a flat face wrapped onto a cylinder.

#include "occt_bridge.h"
#include "occt_kernel.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <GProp_GProps.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GCE2d_MakeSegment.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_Circle.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax3.hxx>
#include <gp_Cylinder.hxx>

#include <cmath>
#include <map>

namespace {
gp_Vec vec(const occt_xyz& p)
{
    return gp_Vec(p.x, p.y, p.z);
}

gp_Pnt pnt(const occt_xyz& p)
{
    return gp_Pnt(p.x, p.y, p.z);
}

// The cylinder a face lies on: a cylindrical surface, or a straight
// extrusion of a circle along its axis (what sweeping an arc makes).
bool cylinder_of(const TopoDS_Face& face, gp_Cylinder& cylinder)
{
    // The False leaves out the face's trimming bounds, since only the kind of surface and its
    // geometry are wanted.
    BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() == GeomAbs_Cylinder) {
        cylinder = surface.Cylinder();
        return true;
    }
    if (surface.GetType() != GeomAbs_SurfaceOfExtrusion)
        return false;
    Handle(Geom_SurfaceOfLinearExtrusion) extrusion =
        Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(BRep_Tool::Surface(face));
    // DownCast gives a null handle for any other surface type, so the result is tested before use.
    if (extrusion.IsNull())
        return false;
    Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(extrusion->BasisCurve());
    // A circle swept at a slant does not make a round cylinder, so the sweep must run along the
    // circle's axis; either sense of it passes.
    if (circle.IsNull() || !circle->Axis().Direction().IsParallel(extrusion->Direction(), 1e-9))
        return false;
    cylinder = gp_Cylinder(gp_Ax3(circle->Position()), circle->Radius());
    return true;
}
}  // namespace

// Returns the edges where the two shapes meet. An empty result stands both for shapes that do not
// meet and for a failed operation, so callers cannot tell the two apart.
std::vector<occt_shape> occt_section_edges(const occt_shape& body, const occt_shape& tool)
{
    std::vector<occt_shape> edges;
    try {
        // The False postpones the computation until Build, so the options set in between take
        // effect.
        BRepAlgoAPI_Section section(occt_unwrap(body), occt_unwrap(tool), Standard_False);
        section.ComputePCurveOn1(Standard_True);
        section.Approximation(Standard_True);
        section.SetRunParallel(Standard_False);
        section.Build();
        if (!section.IsDone() || section.HasErrors())
            return edges;
        // The map keeps an edge once even if several parts of the result share it, and its indices
        // start at 1.
        TopTools_IndexedMapOfShape found;
        TopExp::MapShapes(section.Shape(), TopAbs_EDGE, found);
        for (int i = 1; i <= found.Extent(); ++i)
            edges.push_back(occt_wrap(found(i)));
    } catch (const Standard_Failure&) {
        // Drops edges already gathered, so a failure does not give a partial list.
        edges.clear();
    }
    return edges;
}

// Rolls a flat face onto the cylinder under cylinder_face. The flat outline is mapped to the
// cylinder's angle and height, rebuilt there as curves on the surface, and closed into a new face.
// origin must lie on the cylinder; along_u is the direction that gets rolled and along_v the one
// that stays straight, and their lengths do not matter. An empty shape is returned for unsuitable
// input or a failed kernel step.
occt_shape occt_wrap_onto_cylinder(const occt_shape& flat, const occt_xyz& origin, const occt_xyz& along_u,
                                   const occt_xyz& along_v, const occt_shape& cylinder_face)
{
    try {
        const TopoDS_Shape& flat_shape = occt_unwrap(flat);
        const TopoDS_Shape& round_shape = occt_unwrap(cylinder_face);
        if (flat_shape.IsNull() || round_shape.IsNull() || flat_shape.ShapeType() != TopAbs_FACE ||
            round_shape.ShapeType() != TopAbs_FACE)
            return {};
        const TopoDS_Face face = TopoDS::Face(flat_shape);
        gp_Cylinder cylinder;
        if (!cylinder_of(TopoDS::Face(round_shape), cylinder))
            return {};
        const gp_Pnt o = pnt(origin);
        gp_Vec u = vec(along_u), v = vec(along_v);
        // Normalising a vector of no length would raise, so it is refused first.
        if (u.Magnitude() < 1e-12 || v.Magnitude() < 1e-12)
            return {};
        u.Normalize();
        v.Normalize();
        const double radius = cylinder.Radius();
        const gp_Ax1 axis = cylinder.Axis();
        const gp_Vec along_axis(axis.Direction());
        // The generator through the origin is angle 0; the angle grows the way u runs there.
        const gp_Vec to_origin(axis.Location(), o);
        // Taking away the part along the axis leaves the perpendicular from the axis to the
        // origin.
        gp_Vec radial = to_origin - along_axis * to_origin.Dot(along_axis);
        // That perpendicular must be as long as the radius. The tolerance grows with the radius
        // above 1: for a radius of 50 it is 0.00005.
        if (std::fabs(radial.Magnitude() - radius) > 1e-6 * std::max(1.0, radius) || radial.Magnitude() < 1e-12)
            return {};
        radial.Normalize();
        gp_Dir main(along_axis);
        // The cross product is the direction in which the angle grows at the origin. With main
        // along +Z and radial along +X it is +Y; if u runs along -Y, reversing main turns it to -Y
        // as well.
        if (gp_Vec(main).Crossed(radial).Dot(u) < 0.0)
            main.Reverse();
        // Placing the frame level with the origin makes the origin's parameters (0, 0).
        const gp_Pnt foot = axis.Location().Translated(along_axis * to_origin.Dot(along_axis));
        const gp_Ax3 frame(foot, main, gp_Dir(radial));
        Handle(Geom_CylindricalSurface) surface = new Geom_CylindricalSurface(frame, radius);
        // main was chosen to suit u, so v may run against it; the sign keeps heights on the proper
        // side.
        const double v_sign = gp_Vec(main).Dot(v) >= 0.0 ? 1.0 : -1.0;

        // A flat point in the cylinder's parameters: (arc length / radius, along the axis).
        auto map = [&](const gp_Pnt& p) {
            const gp_Vec d(o, p);
            return gp_Pnt2d(d.Dot(u) / radius, v_sign * d.Dot(v));
        };
        std::map<int, TopoDS_Vertex> vertices;  // by the flat vertex's index
        TopTools_IndexedMapOfShape flat_vertices;
        TopExp::MapShapes(face, TopAbs_VERTEX, flat_vertices);
        // Makes the round vertex at the first request and returns the same one afterwards.
        // Neighbouring edges thus share a vertex, which lets them join into a wire; the index
        // lookup ignores orientation, so both uses of a flat vertex match.
        auto vertex_of = [&](const TopoDS_Vertex& flat_vertex) {
            const int i = flat_vertices.FindIndex(flat_vertex);
            auto it = vertices.find(i);
            if (it != vertices.end())
                return it->second;
            const gp_Pnt2d q = map(BRep_Tool::Pnt(flat_vertex));
            TopoDS_Vertex made = BRepBuilderAPI_MakeVertex(surface->Value(q.X(), q.Y())).Vertex();
            vertices.emplace(i, made);
            return made;
        };

        std::vector<TopoDS_Wire> built;
        const TopoDS_Wire outer = BRepTools::OuterWire(face);
        // The outer loop goes first and the holes follow; the explorer meets the outer one again,
        // so it is passed over there.
        std::vector<TopoDS_Wire> wires{outer};
        for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next())
            if (!w.Current().IsSame(outer))
                wires.push_back(TopoDS::Wire(w.Current()));
        for (const TopoDS_Wire& flat_wire : wires) {
            BRepBuilderAPI_MakeWire wire;
            // Visits the edges in connected order, which the wire builder needs to attach each one
            // to those before it.
            for (BRepTools_WireExplorer e(flat_wire, face); e.More(); e.Next()) {
                const TopoDS_Edge& edge = e.Current();
                TopoDS_Vertex v0, v1;
                TopExp::Vertices(edge, v0, v1, Standard_True);  // in the wire's direction
                if (v0.IsNull() || v1.IsNull())
                    return {};
                BRepAdaptor_Curve curve(edge);
                const gp_Pnt2d q0 = map(BRep_Tool::Pnt(v0)), q1 = map(BRep_Tool::Pnt(v1));
                Handle(Geom2d_Curve) image;
                double t0 = 0.0, t1 = 0.0;
                if (curve.GetType() == GeomAbs_Line) {
                    // No segment can be made between two coinciding points, so such an edge is
                    // left out.
                    if (q0.Distance(q1) < 1e-12)
                        continue;
                    // The mapping is linear, so a straight flat edge stays straight in angle and
                    // height, and its image on the cylinder is exact.
                    image = GCE2d_MakeSegment(q0, q1).Value();
                    t0 = image->FirstParameter();
                    t1 = image->LastParameter();
                } else {
                    // Any other curve: interpolated through its image points.
                    const int n = 17;
                    Handle(TColgp_HArray1OfPnt2d) points = new TColgp_HArray1OfPnt2d(1, n);
                    const bool reversed = edge.Orientation() == TopAbs_REVERSED;
                    for (int k = 0; k < n; ++k) {
                        // Runs from 0 to 1 in 16 equal steps, so k = 8 gives 0.5. A reversed edge
                        // runs against its curve, and flipping s keeps the points going from v0 to
                        // v1.
                        double s = static_cast<double>(k) / (n - 1);
                        if (reversed)
                            s = 1.0 - s;
                        const double t = curve.FirstParameter() + s * (curve.LastParameter() - curve.FirstParameter());
                        points->SetValue(k + 1, map(curve.Value(t)));
                    }
                    // The ends are replaced by the images of the vertices, which may differ
                    // slightly from the curve's own ends, so the new curve ends exactly at the
                    // shared vertices.
                    points->SetValue(1, q0);
                    points->SetValue(n, q1);
                    Geom2dAPI_Interpolate interpolate(points, Standard_False, 1e-9);
                    interpolate.Perform();
                    if (!interpolate.IsDone())
                        return {};
                    image = interpolate.Curve();
                    t0 = image->FirstParameter();
                    t1 = image->LastParameter();
                }
                BRepBuilderAPI_MakeEdge made(image, surface, vertex_of(v0), vertex_of(v1), t0, t1);
                if (!made.IsDone())
                    return {};
                wire.Add(made.Edge());
                if (!wire.IsDone())
                    return {};
            }
            // Also reached when all edges of a loop were skipped, in which case there is no wire
            // to take.
            if (!wire.IsDone())
                return {};
            built.push_back(wire.Wire());
        }
        // A wrap that mirrors the outline leaves its loops running against
        // the surface: then the face is made of the loops run backwards.
        auto make_face = [&](bool backwards) {
            BRepBuilderAPI_MakeFace maker;
            // The False keeps the builder from adding the surface's natural bounds; the loops
            // alone limit the face.
            maker.Init(surface, Standard_False, 1e-7);
            for (const TopoDS_Wire& w : built)
                maker.Add(backwards ? TopoDS::Wire(w.Reversed()) : w);
            TopoDS_Face made;
            if (!maker.IsDone())
                return made;
            made = maker.Face();
            // The edges were built from curves in the surface's parameters only; this adds their
            // curves in space.
            BRepLib::BuildCurves3d(made);
            return made;
        };
        if (built.empty())
            return {};
        TopoDS_Face wrapped = make_face(false);
        if (wrapped.IsNull())
            return {};
        GProp_GProps area;
        BRepGProp::SurfaceProperties(wrapped, area);
        // The sign of the area shows the sense of the loops: a counterclockwise outline in u and v
        // turns clockwise when v_sign is -1, and the area comes out negative.
        if (area.Mass() < 0.0)
            wrapped = make_face(true);
        if (wrapped.IsNull())
            return {};
        // Repairs go into the fixer's own result, so the face is taken from fix and not from
        // wrapped.
        ShapeFix_Face fix(wrapped);
        fix.Perform();
        return occt_wrap(fix.Face());
    } catch (const Standard_Failure&) {
        return {};
    }
}

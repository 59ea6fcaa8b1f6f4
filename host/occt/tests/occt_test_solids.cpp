/*
 * Builds a fixed set of small solids with the kernel's own modelling calls and hands them out by
 * list or by name. The list is made on the first request and kept, each solid stored with the
 * number of faces the kernel counts in it, so tests have a reference that does not pass through
 * the adapter. Apart from the list stand a disc put together by hand to get an edge without
 * vertices, and a volume integration that serves as the reference value.
 */
#include "occt_test_solids.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_Interpolate.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Plane.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <stdexcept>

namespace {

int face_count(const TopoDS_Shape& shape)
{
    // The map holds a shape once even when it is reached again with another orientation, so a
    // shared face is not counted twice.
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, TopAbs_FACE, map);
    return map.Extent();
}

TopoDS_Shape box()
{
    return BRepPrimAPI_MakeBox(0.04, 0.03, 0.02).Shape();
}

TopoDS_Shape box_with_hole()
{
    // The tool runs from z = -0.01 to 0.03 and the box from 0 to 0.02, so it sticks out on both
    // sides and the cut has no coincident end faces to resolve.
    const TopoDS_Shape hole =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0.02, 0.015, -0.01), gp_Dir(0, 0, 1)), 0.006, 0.04).Shape();
    return BRepAlgoAPI_Cut(box(), hole).Shape();
}

TopoDS_Shape filleted_box()
{
    const TopoDS_Shape solid = box();
    BRepFilletAPI_MakeFillet fillet(solid);
    // The explorer meets each box edge once for each of its two faces, 24 visits for 12 edges. An
    // edge that already belongs to a fillet is not added again.
    for (TopExp_Explorer it(solid, TopAbs_EDGE); it.More(); it.Next())
        fillet.Add(0.003, TopoDS::Edge(it.Current()));
    return fillet.Shape();
}

Handle(Geom_BSplineCurve) interpolate(std::initializer_list<gp_Pnt> points, bool periodic)
{
    // The kernel's array counts from 1. For a periodic curve the first point is not repeated at
    // the end, as the curve closes itself.
    Handle(TColgp_HArray1OfPnt) array = new TColgp_HArray1OfPnt(1, static_cast<int>(points.size()));
    int i = 1;
    for (const gp_Pnt& p : points)
        array->SetValue(i++, p);
    GeomAPI_Interpolate interpolation(array, periodic, 1e-9);
    interpolation.Perform();
    return interpolation.Curve();
}

TopoDS_Shape bspline_prism()
{
    const Handle(Geom_BSplineCurve) profile =
        interpolate({gp_Pnt(0.0, 0.0, 0.0), gp_Pnt(0.03, -0.005, 0.0), gp_Pnt(0.04, 0.02, 0.0),
                     gp_Pnt(0.015, 0.03, 0.0), gp_Pnt(-0.005, 0.015, 0.0)},
                    true);
    // The closed profile is a single edge, and its points all have z = 0, so the face can find its
    // plane from the wire.
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(profile)));
    return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, 0.015)).Shape();
}

// A ring whose outer side is a B-spline meridian, revolved about z.
TopoDS_Shape revolved()
{
    const gp_Pnt a(0.005, 0, 0), b(0.015, 0, 0), c(0.012, 0, 0.02), d(0.005, 0, 0.02);
    const Handle(Geom_BSplineCurve) side = interpolate({b, gp_Pnt(0.02, 0, 0.008), c}, false);
    BRepBuilderAPI_MakeWire wire;
    // The edges are added in order around the outline, each starting where the last one ended,
    // because the wire builder joins an edge only to what it already holds. The outline stays at x
    // of 0.005 or more, so the revolution leaves a hole around the axis.
    wire.Add(BRepBuilderAPI_MakeEdge(a, b));
    wire.Add(BRepBuilderAPI_MakeEdge(side));
    wire.Add(BRepBuilderAPI_MakeEdge(c, d));
    wire.Add(BRepBuilderAPI_MakeEdge(d, a));
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire.Wire(), Standard_True);
    return BRepPrimAPI_MakeRevol(face, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape();
}

std::vector<occt_test_solid> make_solids()
{
    const std::pair<const char*, TopoDS_Shape> shapes[] = {
        {"box", box()},
        {"box-with-hole", box_with_hole()},
        {"cylinder", BRepPrimAPI_MakeCylinder(0.01, 0.02).Shape()},
        {"cone", BRepPrimAPI_MakeCone(0.012, 0.0, 0.02).Shape()},
        {"sphere", BRepPrimAPI_MakeSphere(0.01).Shape()},
        {"torus", BRepPrimAPI_MakeTorus(0.02, 0.005).Shape()},
        {"filleted-box", filleted_box()},
        {"bspline-prism", bspline_prism()},
        {"revolved", revolved()},
    };
    std::vector<occt_test_solid> solids;
    for (const auto& entry : shapes)
        solids.push_back({entry.first, entry.second, face_count(entry.second)});
    return solids;
}

}  // namespace

const std::vector<occt_test_solid>& occt_test_solids()
{
    // The solids are built once and never changed, so references returned here and by the lookup
    // below stay valid while the program runs.
    static const std::vector<occt_test_solid> solids = make_solids();
    return solids;
}

const occt_test_solid& occt_test_solid_named(const std::string& name)
{
    for (const occt_test_solid& solid : occt_test_solids())
        if (solid.name == name)
            return solid;
    // An unknown name throws, so a misspelt one fails the test that asked for it.
    throw std::invalid_argument("no test solid " + name);
}

TopoDS_Shape occt_test_disc_without_vertices(bool empty_wire, bool inner_circle)
{
    BRep_Builder builder;
    TopoDS_Edge outer;
    builder.MakeEdge(outer, new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0.01), 1e-7);
    // Without vertices nothing else bounds the edge on its circle, so the full turn is set
    // explicitly.
    builder.Range(outer, 0.0, 2 * M_PI);
    TopoDS_Wire outer_wire;
    builder.MakeWire(outer_wire);
    builder.Add(outer_wire, outer);
    TopoDS_Face face;
    builder.MakeFace(face, new Geom_Plane(gp_Pln(gp::XOY())), 1e-7);
    builder.Add(face, outer_wire);
    if (empty_wire) {
        TopoDS_Wire empty;
        builder.MakeWire(empty);
        builder.Add(face, empty);
    }
    if (inner_circle) {
        const TopoDS_Edge inner =
            BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 0.004));
        TopoDS_Wire inner_wire;
        builder.MakeWire(inner_wire);
        // Both circles run counterclockwise about z. Reversing the inner one makes it bound a
        // hole, leaving the ring between radii 0.004 and 0.01.
        builder.Add(inner_wire, inner.Reversed());
        builder.Add(face, inner_wire);
    }
    TopoDS_Shell shell;
    builder.MakeShell(shell);
    builder.Add(shell, face);
    return shell;
}

double occt_volume(const TopoDS_Shape& shape)
{
    GProp_GProps properties;
    // With unit density the mass is the volume. The tolerance is ten times finer than the relative
    // 1e-6 that the build test allows.
    BRepGProp::VolumePropertiesGK(shape, properties, 1e-7);
    return properties.Mass();
}

#include "occt_builders.h"

#include "occt_bridge.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <gp_Circ.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <cmath>
#include <vector>

namespace {

constexpr double mm = 0.001;

}  // namespace

occt_shape occt_demo_block()
{
    const double length = 40 * mm, width = 30 * mm, height = 10 * mm, hole_radius = 5 * mm, round_radius = 5 * mm;
    TopoDS_Shape block = BRepPrimAPI_MakeBox(length, width, height).Shape();
    const TopoDS_Shape hole =
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(length / 2, width / 2, -height), gp_Dir(0, 0, 1)), hole_radius,
                                 3 * height)
            .Shape();
    block = BRepAlgoAPI_Cut(block, hole).Shape();
    // Round the vertical edge along the z axis.
    BRepFilletAPI_MakeFillet round(block);
    for (TopExp_Explorer it(block, TopAbs_EDGE); it.More(); it.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(it.Current());
        double first = 0.0, last = 0.0;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
        if (curve.IsNull())
            continue;
        const gp_Pnt a = curve->Value(first), b = curve->Value(last);
        if (std::hypot(a.X(), a.Y()) < 1e-9 && std::hypot(b.X(), b.Y()) < 1e-9) {
            round.Add(round_radius, edge);
            break;
        }
    }
    return occt_wrap(round.Shape());
}

occt_shape occt_bent_sheet(double a, double b, double w, double t, double r, double angle)
{
    // The profile in the xz plane: the first flange along -x from the bend's
    // first tangent line at x = 0, the bend about the axis through (0, r + t)
    // parallel to y, the second flange along the turned direction; swept by w
    // along y. The flange's inner side (z = t) faces the bend's centre.
    const gp_Pnt centre(0, 0, r + t);
    const gp_Dir axis(0, -1, 0);  // turning +x towards +z
    const double c = std::cos(angle), s = std::sin(angle);
    auto at = [&](double radius, double phi) {
        // The point of the circle of `radius` at angle phi from the bottom.
        return gp_Pnt(radius * std::sin(phi), 0, r + t - radius * std::cos(phi));
    };
    const gp_Pnt o0(-a, 0, 0), o1(0, 0, 0), o2 = at(r + t, angle);
    const gp_Pnt i0(-a, 0, t), i1(0, 0, t), i2 = at(r, angle);
    const gp_Vec along(c, 0, s);  // the second flange's direction
    const gp_Pnt o3 = o2.Translated(along * b), i3 = i2.Translated(along * b);
    gp_Circ outer(gp_Ax2(centre, axis, gp_Dir(0, 0, -1)), r + t), inner(gp_Ax2(centre, axis, gp_Dir(0, 0, -1)), r);
    BRepBuilderAPI_MakeWire wire;
    wire.Add(BRepBuilderAPI_MakeEdge(o0, o1).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(outer, o1, o2).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(o2, o3).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(o3, i3).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(i3, i2).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(inner, i1, i2).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(i1, i0).Edge());
    wire.Add(BRepBuilderAPI_MakeEdge(i0, o0).Edge());
    BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
    BRepPrimAPI_MakePrism prism(face.Face(), gp_Vec(0, w, 0));
    return occt_wrap(prism.Shape());
}

occt_shape occt_sheetmetal_bracket()
{
    const double mm = 0.001;
    return occt_bent_sheet(40 * mm, 30 * mm, 20 * mm, 2 * mm, 3 * mm, M_PI / 2);
}

occt_shape occt_sheetmetal_plate()
{
    const double mm = 0.001;
    return occt_wrap(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 60 * mm, 40 * mm, 2 * mm).Shape());
}

occt_shape occt_sheetmetal_strip()
{
    const double mm = 0.001;
    return occt_wrap(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 80 * mm, 20 * mm, 2 * mm).Shape());
}

occt_shape occt_form_tool()
{
    const double mm = 0.001;
    return occt_wrap(BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -4 * mm), gp_Dir(0, 0, 1)), 5 * mm, 6 * mm).Shape());
}

occt_shape occt_bent_profile(const double* lengths, const double* angles, int bends, double w, double t, double r)
{
    // Both boundaries of the section walked together in the xz plane: side A
    // (the lower one at the start) and side B = A + t n, with d the walking
    // direction and n its left normal. A bend turning left (towards n) has
    // its centre at B + r n; one turning right at A - r n.
    struct xz {
        double x, z;
    };
    auto at = [](xz p) { return gp_Pnt(p.x, 0, p.z); };
    xz a{0, 0}, d{1, 0}, n{0, 1};
    xz b{a.x + t * n.x, a.z + t * n.z};
    std::vector<TopoDS_Edge> sideA, sideB;
    for (int i = 0; i <= bends; ++i) {
        const double L = lengths[i];
        const xz a1{a.x + L * d.x, a.z + L * d.z}, b1{b.x + L * d.x, b.z + L * d.z};
        sideA.push_back(BRepBuilderAPI_MakeEdge(at(a), at(a1)).Edge());
        sideB.push_back(BRepBuilderAPI_MakeEdge(at(b), at(b1)).Edge());
        a = a1;
        b = b1;
        if (i == bends)
            break;
        const double th = angles[i];
        const bool left = th > 0;
        const xz c = left ? xz{b.x + r * n.x, b.z + r * n.z} : xz{a.x - r * n.x, a.z - r * n.z};
        // Turning d by th about the centre: points rotate the same way.
        const double cs = std::cos(th), sn = std::sin(th);
        auto turn = [&](xz p) {
            const double px = p.x - c.x, pz = p.z - c.z;
            return xz{c.x + cs * px - sn * pz, c.z + sn * px + cs * pz};
        };
        const xz a2 = turn(a), b2 = turn(b);
        // A turn to the left is counter-clockwise in (x, z): about -y by the right-hand rule.
        const gp_Dir axis(0, left ? -1 : 1, 0);
        const gp_Pnt centre = at(c);
        const double ra = std::hypot(a.x - c.x, a.z - c.z), rb = std::hypot(b.x - c.x, b.z - c.z);
        sideA.push_back(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(centre, axis, gp_Dir(gp_Vec(centre, at(a)))), ra), at(a),
                                                at(a2))
                            .Edge());
        sideB.push_back(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(centre, axis, gp_Dir(gp_Vec(centre, at(b)))), rb), at(b),
                                                at(b2))
                            .Edge());
        a = a2;
        b = b2;
        d = xz{cs * d.x - sn * d.z, sn * d.x + cs * d.z};
        n = xz{-d.z, d.x};
    }
    BRepBuilderAPI_MakeWire wire;
    for (const TopoDS_Edge& e : sideA)
        wire.Add(e);
    wire.Add(BRepBuilderAPI_MakeEdge(at(a), at(b)).Edge());
    for (auto it = sideB.rbegin(); it != sideB.rend(); ++it)
        wire.Add(*it);
    wire.Add(BRepBuilderAPI_MakeEdge(at(xz{0, t}), at(xz{0, 0})).Edge());
    BRepBuilderAPI_MakeFace face(wire.Wire(), Standard_True);
    BRepPrimAPI_MakePrism prism(face.Face(), gp_Vec(0, w, 0));
    return occt_wrap(prism.Shape());
}

occt_shape occt_sheetmetal_z()
{
    const double mm = 0.001, lengths[] = {40 * mm, 30 * mm, 40 * mm}, angles[] = {M_PI / 2, -M_PI / 2};
    return occt_bent_profile(lengths, angles, 2, 20 * mm, 2 * mm, 3 * mm);
}

occt_shape occt_sheetmetal_u()
{
    const double mm = 0.001, lengths[] = {40 * mm, 30 * mm, 40 * mm}, angles[] = {M_PI / 2, M_PI / 2};
    return occt_bent_profile(lengths, angles, 2, 20 * mm, 2 * mm, 3 * mm);
}

occt_shape occt_sheetmetal_wide_bracket()
{
    const double mm = 0.001;
    TopoDS_Shape shape = occt_unwrap(occt_sheetmetal_bracket());
    for (double y : {-5 * mm, 20 * mm})
        shape = BRepAlgoAPI_Fuse(shape, BRepPrimAPI_MakeBox(gp_Pnt(-40 * mm, y, 0), 40 * mm, 5 * mm, 2 * mm).Shape()).Shape();
    ShapeUpgrade_UnifySameDomain unify(shape, Standard_True, Standard_True, Standard_False);
    unify.Build();
    return occt_wrap(unify.Shape());
}

#include "occt_build.h"

#include "occt_bridge.h"
#include "occt_geometry.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_BSplineCurve.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeFix_Shape.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>

namespace {

// Whether b runs over a's points the other way (within the tolerance, at
// its ends and at a few points between).
bool same_curve_turned_round(const FH_Bs3Curve& a, const FH_Bs3Curve& b, double tolerance)
{
    for (double s : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const FH_Pt3 pa = a.evaluate(a.start() + (a.end() - a.start()) * s);
        const FH_Pt3 pb = b.evaluate(b.end() - (b.end() - b.start()) * s);
        if ((pa - pb).norm() > tolerance)
            return false;
    }
    return true;
}

// The face on its surface with its loops; the kernel wants a forward face's
// loops counter-clockwise about the surface's normal, so a face whose normal
// runs against its surface gets its edges turned round and is then reversed
// (which turns them back as the face is seen).
TopoDS_Face make_face(const occt_face_input& input, double tolerance, std::string& failure)
{
    const Handle(Geom_Surface) surface = input.surface ? occt_geom_surface(*input.surface) : nullptr;
    if (surface.IsNull()) {
        failure = "no surface the kernel has";
        return TopoDS_Face();
    }
    BRep_Builder builder;
    TopoDS_Face face;
    builder.MakeFace(face, surface, tolerance);
    std::vector<std::pair<const FH_Bs3Curve*, TopoDS_Edge>> made;
    for (const std::vector<const FH_Bs3Curve*>& loop : input.loops) {
        TopoDS_Wire wire;
        builder.MakeWire(wire);
        int edges = 0;
        for (const FH_Bs3Curve* curve : loop) {
            if (!curve) {
                failure = "a loop without its curve";
                return TopoDS_Face();
            }
            // The second run of a seam is its first run turned round: one edge, used both ways.
            TopoDS_Edge edge;
            for (const auto& earlier : made)
                if (same_curve_turned_round(*earlier.first, *curve, tolerance))
                    edge = TopoDS::Edge(earlier.second.Reversed());
            if (edge.IsNull()) {
                const Handle(Geom_Curve) kernel = occt_geom_curve(*curve);
                if (kernel.IsNull()) {
                    failure = "a loop curve the kernel cannot take";
                    return TopoDS_Face();
                }
                BRepBuilderAPI_MakeEdge maker(kernel);
                if (!maker.IsDone())
                    continue;  // a curve of no length
                edge = maker.Edge();
                made.emplace_back(curve, edge);
            }
            builder.Add(wire, input.sense ? edge : TopoDS::Edge(edge.Reversed()));
            ++edges;
        }
        if (edges)
            builder.Add(face, wire);
    }
    ShapeFix_Face fix(face);
    fix.SetPrecision(tolerance);
    fix.SetMaxTolerance(100 * tolerance);
    fix.Perform();
    TopoDS_Face fixed = fix.Face();
    if (!input.sense)
        fixed.Reverse();
    return fixed;
}

}  // namespace

occt_built occt_build_body(const std::vector<occt_face_input>& faces, double tolerance)
{
    occt_built built;
    try {
        BRepBuilderAPI_Sewing sewing(tolerance);
        for (const occt_face_input& input : faces) {
            std::string failure;
            const TopoDS_Face face = make_face(input, tolerance, failure);
            if (face.IsNull()) {
                if (built.failure.empty())
                    built.failure = "face " + std::to_string(built.faces_made + 1) + ": " + failure;
                continue;
            }
            sewing.Add(face);
            ++built.faces_made;
        }
        if (!built.faces_made)
            return built;
        sewing.Perform();
        const TopoDS_Shape sewn = sewing.SewedShape();
        TopoDS_Shell shell;
        for (TopExp_Explorer it(sewn, TopAbs_SHELL); it.More(); it.Next()) {
            ++built.shells;
            shell = TopoDS::Shell(it.Current());
        }
        if (built.shells == 0) {
            // One face (a sphere, a torus) sews into itself: its shell is made here.
            BRep_Builder builder;
            builder.MakeShell(shell);
            for (TopExp_Explorer it(sewn, TopAbs_FACE); it.More(); it.Next())
                builder.Add(shell, it.Current());
            shell.Closed(BRep_Tool::IsClosed(shell));
            built.shells = 1;
        }
        if (built.shells != 1) {
            built.body = occt_wrap(sewn);
            return built;
        }
        if (BRep_Tool::IsClosed(shell) && sewing.NbMultipleEdges() == 0) {
            TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(shell).Solid();
            if (BRepLib::OrientClosedSolid(solid)) {
                built.closed = true;
                built.body = occt_wrap(solid);
                return built;
            }
        }
        built.body = occt_wrap(shell);
    } catch (const Standard_Failure& failure) {
        built.failure = failure.GetMessageString() ? failure.GetMessageString() : "kernel failure";
        built.body = occt_shape();
    }
    return built;
}

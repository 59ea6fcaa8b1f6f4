#include "occt_builders.h"

#include "occt_bridge.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>

#include <cmath>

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

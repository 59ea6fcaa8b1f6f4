/*
 * Builds small solids with OpenCASCADE's modelling calls and saves each as a STEP file. Every
 * public function passes a lambda that makes its shape to write_shape, which does the transfer,
 * the writing and the error reporting in one place. The shape is built inside the lambda rather
 * than before the call, so a failure while modelling comes back as text just as a failure while
 * writing does.
 */
#include "occt_step_make.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Elips.hxx>
#include <gp_Pln.hxx>

#include <functional>

namespace {

std::string write_shape(const std::string& path, const std::function<TopoDS_Shape()>& make)
{
    // Takes the stream printers off the process-wide messenger, so OpenCASCADE's own messages stay
    // out of the caller's output.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    try {
        const TopoDS_Shape shape = make();
        STEPControl_Writer writer;
        Interface_Static::SetCVal("write.step.schema", "AP203");
        if (writer.Transfer(shape, STEPControl_AsIs) != IFSelect_RetDone)
            return "OpenCASCADE did not transfer the shape";
        if (writer.Write(path.c_str()) != IFSelect_RetDone)
            return "OpenCASCADE did not write " + path;
    } catch (const Standard_Failure& failure) {
        return failure.GetMessageString() ? failure.GetMessageString() : "OpenCASCADE failure";
    }
    return "";
}

TopoDS_Wire wire_of(const TopoDS_Edge& edge)
{
    return BRepBuilderAPI_MakeWire(edge).Wire();
}

}  // namespace

std::string occt_write_holed_plate(const std::string& path, int columns, int rows)
{
    return write_shape(path, [columns, rows]() {
        const double pitch = 10.0, margin = 10.0;
        // The outermost hole centres lie one margin inside the edge: 3 columns give 20 + 10 * 2 =
        // 40 mm, with centres at 10, 20 and 30.
        const double width = 2 * margin + pitch * (columns - 1), depth = 2 * margin + pitch * (rows - 1);
        BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(width, 0, 0), gp_Pnt(width, depth, 0),
                                           gp_Pnt(0, depth, 0), Standard_True);
        BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), outline.Wire());
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) {
                const gp_Circ hole(gp_Ax2(gp_Pnt(margin + pitch * i, margin + pitch * j, 0), gp::DZ()), 3.0);
                // The circle about +Z runs counterclockwise like the outline; an inner wire must
                // run the other way to bound a hole. Reversed() answers a plain shape, hence the
                // cast back to a wire.
                face.Add(TopoDS::Wire(wire_of(BRepBuilderAPI_MakeEdge(hole).Edge()).Reversed()));
            }
        }
        return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 5)).Shape();
    });
}

std::string occt_write_cylinder(const std::string& path)
{
    return write_shape(path, []() { return BRepPrimAPI_MakeCylinder(10.0, 20.0).Shape(); });
}

std::string occt_write_elliptic_prism(const std::string& path)
{
    return write_shape(path, []() {
        // The major radius comes first and lies along X; gp_Elips throws if it is smaller than the
        // minor one.
        const gp_Elips ellipse(gp::XOY(), 12.0, 5.0);
        const TopoDS_Face face = BRepBuilderAPI_MakeFace(wire_of(BRepBuilderAPI_MakeEdge(ellipse).Edge())).Face();
        return BRepPrimAPI_MakePrism(face, gp_Vec(0, 0, 8)).Shape();
    });
}

/*
 * Reads a STEP file with OpenCASCADE and gathers what that library makes of it: shape counts,
 * volumes and validity, or the error that stopped it. occt_step_check fills the report and
 * occt_report_line turns it into one line of text, while occt_read_file stops after loading and
 * transfers no shape. Both readers silence the library's messages first and turn its exceptions
 * into a failed result.
 */
#include "occt_step_check.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Reader.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Standard_Failure.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Shape.hxx>

#include <cstdio>

namespace {

// The map keeps each distinct shape once, so an edge shared by two faces counts once: a box gives
// 12 edges, where a walk over its faces would meet 24.
int count(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind)
{
    TopTools_IndexedMapOfShape map;
    TopExp::MapShapes(shape, kind, map);
    return map.Extent();
}

// The reader's messages would fill the test logs.
void quiet_messages()
{
    static bool done = false;
    if (done)
        return;
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    done = true;
}

}  // namespace

occt_step_report occt_step_check(const std::string& path, bool precise_volume)
{
    quiet_messages();
    occt_step_report report;
    try {
        STEPControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
            report.error = "not read";
            return report;
        }
        report.roots = reader.TransferRoots();
        const TopoDS_Shape shape = reader.OneShape();
        // Set before the null test, so a file that yields no shape still counts as read, with its
        // counts left at their initial values.
        report.read = true;
        if (shape.IsNull())
            return report;
        report.solids = count(shape, TopAbs_SOLID);
        report.shells = count(shape, TopAbs_SHELL);
        report.faces = count(shape, TopAbs_FACE);
        report.edges = count(shape, TopAbs_EDGE);
        report.vertices = count(shape, TopAbs_VERTEX);
        GProp_GProps properties;
        BRepGProp::VolumeProperties(shape, properties);
        report.volume = properties.Mass();
        // Sums solid by solid, so faces outside any solid add nothing here. The precise_volume
        // flag also picks the integration method for this sum, while report.volume keeps the
        // default one.
        for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next()) {
            GProp_GProps solid;
            if (precise_volume)
                BRepGProp::VolumePropertiesGK(it.Current(), solid, 1e-7);
            else
                BRepGProp::VolumeProperties(it.Current(), solid);
            report.solid_volume += solid.Mass();
        }
        if (precise_volume) {
            GProp_GProps precise;
            BRepGProp::VolumePropertiesGK(shape, precise, 1e-7);
            report.volume_precise = precise.Mass();
        }
        report.valid = BRepCheck_Analyzer(shape).IsValid();
    } catch (const Standard_Failure& failure) {
        // The exception may come after read was set, so it is taken back; counts already gathered
        // stay in the report.
        report.read = false;
        report.error = failure.GetMessageString() ? failure.GetMessageString() : "OpenCASCADE failure";
    }
    return report;
}

// Gives the number of entities in the loaded model. 0 stands for a failed read as well as for an
// empty model.
int occt_read_file(const std::string& path)
{
    quiet_messages();
    try {
        STEPControl_Reader reader;
        if (reader.ReadFile(path.c_str()) != IFSelect_RetDone)
            return 0;
        return reader.Model()->NbEntities();
    } catch (const Standard_Failure&) {
        return 0;
    }
}

std::string occt_report_line(const occt_step_report& report)
{
    if (!report.read)
        return "status=failed error=\"" + report.error + "\"";
    char volume[32];
    // %g keeps six significant digits, so 1234567.8 appears as 1.23457e+06; compare volumes
    // through the report, not through this text.
    std::snprintf(volume, sizeof volume, "%g", report.volume);
    return "solids=" + std::to_string(report.solids) + " shells=" + std::to_string(report.shells) +
           " faces=" + std::to_string(report.faces) + " edges=" + std::to_string(report.edges) +
           " vertices=" + std::to_string(report.vertices) + " volume=" + volume +
           " valid=" + (report.valid ? "yes" : "no");
}

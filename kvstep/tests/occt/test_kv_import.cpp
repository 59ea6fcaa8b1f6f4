// The STEP import end to end: files read through the open callback into the
// import application object, compared with what OpenCASCADE makes of the same
// files, and the add-in's own exports read back.

#include "kv_export_fixture.h"

#include "kv_errorlog.h"
#include "kvstep.h"
#include "occt_bridge.h"
#include "occt_step_check.h"
#include "occt_test_solids.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Writer.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

// Imports the file afresh (the import application object emptied first).
int import(const std::string& path)
{
    KV_DesPartMgr::TheMgr().clear();
    return stepfileopen(path.c_str());
}

const KV_DesPart* only_part()
{
    const auto& made = KV_DesPartMgr::TheMgr().made();
    return made.size() == 1 && !made[0]->is_assembly() ? static_cast<const KV_DesPart*>(made[0].get()) : nullptr;
}

}  // namespace

class ImportedSolid : public ::testing::TestWithParam<occt_test_solid> {};

TEST_P(ImportedSolid, OurExportComesBackAsOneOpenPartOfTheSameSolid)
{
    const occt_test_solid& solid = GetParam();
    kv_set_part(solid.name, {solid.shape});
    const std::string path = "round-trip-" + solid.name + ".stp";
    ASSERT_EQ(stepfilesave(path.c_str()), 1) << kv_last_log();
    ASSERT_EQ(import(path), 1) << kv_last_log();
    const KV_DesPart* part = only_part();
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->saved());
    EXPECT_FALSE(part->closed());
    EXPECT_EQ(part->status, 2);
    EXPECT_EQ(part->models_fixed(), 1);
    ASSERT_TRUE(part->body());
    const occt_measure measure = occt_measure_of(part->body()->shape(), true);
    EXPECT_EQ(measure.solids, 1);
    EXPECT_EQ(measure.faces, solid.faces);
    EXPECT_TRUE(measure.valid);
    const double volume = occt_volume(solid.shape);
    EXPECT_NEAR(measure.volume, volume, volume * 1e-6);
    EXPECT_EQ(static_cast<int>(part->body()->surfaces().size()), solid.faces);
}

INSTANTIATE_TEST_SUITE_P(Solids, ImportedSolid, ::testing::ValuesIn(occt_test_solids()),
                         [](const ::testing::TestParamInfo<occt_test_solid>& info) {
                             return occt_param_name(info.param.name);
                         });

TEST(ImportTrimmedSurfaces, TheBoxIsSixPlanesOfOneCircuitOfFourCurvesWithTheSensesOfTheFile)
{
    kv_set_part("box", {occt_test_solid_named("box").shape});
    ASSERT_EQ(stepfilesave("box-surfaces.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("box-surfaces.stp");
    std::vector<int> file_senses;
    for (long face : file.records("ADVANCED_FACE"))
        file_senses.push_back(file.body.at(face).find(".T. )") != std::string::npos ? 1 : 0);
    ASSERT_EQ(import("box-surfaces.stp"), 1) << kv_last_log();
    const KV_DesPart* part = only_part();
    ASSERT_TRUE(part && part->body());
    const std::vector<KV_SurfaceRecord>& surfaces = part->body()->surfaces();
    ASSERT_EQ(surfaces.size(), 6u);
    std::vector<int> senses;
    for (const KV_SurfaceRecord& surface : surfaces) {
        EXPECT_EQ(surface.surface_type, 1);
        EXPECT_EQ(surface.circuit_curves, std::vector<int>{4});
        EXPECT_EQ(surface.circuit_orientation, std::vector<int>{1});
        senses.push_back(surface.sense);
    }
    EXPECT_EQ(senses, file_senses);
}

namespace {

// Writes a test solid (in metres) by OpenCASCADE's own writer in AP203, its
// lengths given in millimetres and the file's unit named (OpenCASCADE labels
// the lengths it is given with that unit; it does not convert them).
bool write_with_occt(const TopoDS_Shape& shape, const std::string& path, const char* unit)
{
    gp_Trsf to_mm;
    to_mm.SetScale(gp_Pnt(0, 0, 0), 1000.0);
    STEPControl_Writer writer;
    Interface_Static::SetCVal("write.step.schema", "AP203");
    Interface_Static::SetCVal("write.step.unit", unit);
    const TopoDS_Shape in_mm = BRepBuilderAPI_Transform(shape, to_mm, Standard_True).Shape();
    const bool written =
        writer.Transfer(in_mm, STEPControl_AsIs) == IFSelect_RetDone && writer.Write(path.c_str()) == IFSelect_RetDone;
    Interface_Static::SetCVal("write.step.unit", "MM");
    return written;
}

// The imported box of 40 x 30 x 20 file units: its first plane reached the
// framework in metres, each coordinate of its origin 0 or an edge's length.
void expect_box_plane_in_metres(double metres_per_unit)
{
    const KV_DesPart* part = only_part();
    ASSERT_TRUE(part && part->body() && part->body()->first_surface());
    ASSERT_EQ(part->body()->first_surface()->type(), 1);
    const FH_Pt3 origin = static_cast<const FH_Plane&>(*part->body()->first_surface()).origin();
    for (double c : {origin.x(), origin.y(), origin.z()})
        EXPECT_TRUE(c == 0.0 || std::fabs(c - 40 * metres_per_unit) < 1e-12 ||
                    std::fabs(c - 30 * metres_per_unit) < 1e-12 || std::fabs(c - 20 * metres_per_unit) < 1e-12)
            << c;
}

}  // namespace

// Solids written by OpenCASCADE's own writer (AP203, millimetres) come in
// with its faces and volume, their lengths scaled into metres.
TEST(ImportUnits, FilesInMillimetresAreScaledIntoMetres)
{
    for (const occt_test_solid& solid : occt_test_solids()) {
        SCOPED_TRACE(solid.name);
        const std::string path = "occt-" + solid.name + ".stp";
        ASSERT_TRUE(write_with_occt(solid.shape, path, "MM"));
        ASSERT_EQ(import(path), 1) << kv_last_log();
        const kv_import_summary summary = kv_summarize_import();
        EXPECT_EQ(summary.solids, 1);
        EXPECT_EQ(summary.faces, solid.faces);
        EXPECT_TRUE(summary.valid);
        const occt_step_report occt = occt_step_check(path);
        EXPECT_EQ(occt.faces, solid.faces);
        EXPECT_NEAR(summary.volume * 1e9, occt.solid_volume, occt.solid_volume * 1e-4);
    }
    // The box of 40 x 30 x 20 mm: its planes are handed over in metres.
    ASSERT_EQ(import("occt-box.stp"), 1) << kv_last_log();
    expect_box_plane_in_metres(0.001);
}

// The box with inches as the file's unit (40 x 30 x 20 inches): the planes
// are handed over in metres, each length of the file multiplied by 0.0254,
// and the solid is the one OpenCASCADE reads.
TEST(ImportUnits, AFileInInchesIsScaledByTheInch)
{
    ASSERT_TRUE(write_with_occt(occt_test_solid_named("box").shape, "occt-box-inch.stp", "INCH"));
    const kv_step_text file = kv_read_step_text("occt-box-inch.stp");
    ASSERT_NE(file.text.find("'INCH'"), std::string::npos) << "the file is not in inches";
    ASSERT_NE(file.text.find("CARTESIAN_POINT('',(40.,0.,20.))"), std::string::npos) << file.text;
    ASSERT_EQ(import("occt-box-inch.stp"), 1) << kv_last_log();
    expect_box_plane_in_metres(0.0254);
    const kv_import_summary summary = kv_summarize_import();
    EXPECT_EQ(summary.solids, 1);
    EXPECT_EQ(summary.faces, 6);
    const double cubic_inch = 0.0254 * 0.0254 * 0.0254;
    EXPECT_NEAR(summary.volume, 24000 * cubic_inch, 24000 * cubic_inch * 1e-9);
    const occt_step_report occt = occt_step_check("occt-box-inch.stp");
    EXPECT_NEAR(summary.volume * 1e9, occt.solid_volume, occt.solid_volume * 1e-9);
}

TEST(ImportFailures, AFileWithoutSolidsAnUnopenablePathAndACycleAreRefused)
{
    // No solid: the export of a part without a body.
    kv_set_part("empty", {});
    ASSERT_EQ(stepfilesave("no-solid.stp"), 1) << kv_last_log();
    EXPECT_EQ(import("no-solid.stp"), 0);
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    ASSERT_TRUE(log && log->closed());
    EXPECT_EQ(log->ok(), 0);
    EXPECT_EQ(log->mode(), 1);
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].code, "ST_NON_SOLID_DATA");
    EXPECT_EQ(log->entries()[0].number, 28u);
    EXPECT_EQ(log->entries()[0].message, "No solid data in file");
    // A path that cannot be opened logs nothing.
    EXPECT_EQ(import("no-such-file.stp"), 0);
    EXPECT_EQ(KV_ErrorLogHandler::last(), log);
    EXPECT_EQ(stepfileopen(nullptr), 0);
}

// The open callback's path keeps its case and is cut just after ".stp" in
// its file name only (compared without case); without ".stp" it is used whole.
TEST(ImportPath, KeepsItsCaseAndIsCutAfterStpInTheFileNameOnly)
{
    kv_set_part("box", {occt_test_solid_named("box").shape});
    mkdir("Imports.stp.d", 0755);
    const struct {
        const char* given;
        const char* read;
    } cases[] = {
        {"Import-Case.STP", "Import-Case.STP"},
        {"Imports.stp.d/Part.Stp.bak", "Imports.stp.d/Part.Stp"},
        {"Imports.stp.d/Part.step", "Imports.stp.d/Part.step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ASSERT_EQ(stepfilesave(c.read), 1) << kv_last_log();
        ASSERT_EQ(import(c.given), 1) << kv_last_log();
        EXPECT_EQ(KV_ErrorLogHandler::last()->path(), c.read);
        EXPECT_TRUE(only_part());
    }
    // Lower-cased, the first path names no file.
    EXPECT_EQ(import("import-case.stp"), 0);
}

namespace {

std::vector<std::string> shared_step_files()
{
    return {"block-planar.stp",        "flange-analytic.stp",    "flange-bspline.stp",  "key-solid.stp",
            "key-surface-model.stp",   "assembly-9parts.stp",    "assembly-14products.stp",
            "face-composite-bound.stp"};
}

}  // namespace

class ImportedFile : public ::testing::TestWithParam<std::string> {};

// Every real file: the bodies built, placed as the built assemblies place
// them, are valid, their faces add up to OpenCASCADE's, and where
// OpenCASCADE finds solids ours are as many with the same volume.
TEST_P(ImportedFile, BuildsWhatOpenCascadeImports)
{
    const std::string path = std::string(KVO_SHARED_TESTDATA) + "/step/" + GetParam();
    if (!std::ifstream(path))
        GTEST_SKIP() << path << " not found (KVO_SHARED_TESTDATA)";
    ASSERT_EQ(import(path), 1) << kv_last_log();
    // Volumes integrated precisely on both sides: the default integration
    // differs by more than 1e-4 on B-spline faces.
    const kv_import_summary summary = kv_summarize_import(true);
    const occt_step_report occt = occt_step_check(path, true);
    ASSERT_TRUE(occt.read) << occt.error;
    SCOPED_TRACE(occt_report_line(occt));
    EXPECT_TRUE(summary.valid);
    EXPECT_EQ(summary.faces, occt.faces);
    if (occt.solids > 0) {
        EXPECT_EQ(summary.solids, occt.solids);
        EXPECT_NEAR(summary.volume * 1e9, occt.solid_volume, occt.solid_volume * 1e-4);
    } else if (occt.shells == 1 && occt.faces > 1) {
        // A closed surface model: our solid of OpenCASCADE's shell volume.
        EXPECT_EQ(summary.solids, 1);
        EXPECT_NEAR(summary.volume * 1e9, occt.volume_precise, occt.volume_precise * 1e-4);
    } else {
        EXPECT_EQ(summary.solids, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, ImportedFile, ::testing::ValuesIn(shared_step_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

namespace {

// The components an assembly places, by the names they were saved under,
// with the x of each placement (in metres).
std::vector<std::pair<std::string, double>> placed(const KV_DesAssembly& assembly)
{
    std::vector<std::pair<std::string, double>> list;
    for (const KV_DesAssembly::placed& entry : assembly.components())
        list.emplace_back(entry.component->saved_name(), entry.transform.translation().x());
    std::sort(list.begin(), list.end());
    return list;
}

const KV_DesAssembly* only_open_assembly()
{
    const KV_DesAssembly* found = nullptr;
    int count = 0;
    for (const auto& made : KV_DesPartMgr::TheMgr().made())
        if (made->is_assembly() && !made->closed()) {
            found = static_cast<const KV_DesAssembly*>(made.get());
            ++count;
        }
    return count == 1 ? found : nullptr;
}

// Our export of the box with records appended to its data section ($BREP and
// $CTX stand for its brep representation and its context).
std::string box_file_with(const std::string& name, const std::string& records)
{
    kv_set_part("box", {occt_test_solid_named("box").shape});
    const std::string base = "base-" + name;
    EXPECT_EQ(stepfilesave(base.c_str()), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text(base);
    const long representation = file.records("ADVANCED_BREP_SHAPE_REPRESENTATION").at(0);
    const long context = file.references(representation).back();
    std::string extra = records;
    for (const auto& [key, value] : {std::pair<std::string, long>{"$BREP", representation}, {"$CTX", context}})
        for (std::size_t at = extra.find(key); at != std::string::npos; at = extra.find(key))
            extra.replace(at, key.size(), "#" + std::to_string(value));
    std::string text = file.text;
    text.insert(text.rfind("ENDSEC;"), extra);
    std::ofstream(name) << text;
    return name;
}

// A part placed twice in a top assembly by context-dependent shapes, the
// part's shape representation related to its brep: parent or child first.
std::string cdsr_file(const std::string& name, bool child_first)
{
    const auto relation = [child_first](const char* number, const char* transform) {
        return std::string(number) + " =( REPRESENTATION_RELATIONSHIP('',''," +
               (child_first ? "#9007,#9009" : "#9009,#9007") + ") REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(" +
               transform + ") SHAPE_REPRESENTATION_RELATIONSHIP() );\n";
    };
    return box_file_with(name,
                         "#9001 = CARTESIAN_POINT('',(0.,0.,0.));\n#9002 = DIRECTION('',(0.,0.,1.));\n"
                         "#9003 = DIRECTION('',(1.,0.,0.));\n#9004 = AXIS2_PLACEMENT_3D('',#9001,#9002,#9003);\n"
                         "#9005 = CARTESIAN_POINT('',(0.1,0.,0.));\n#9006 = AXIS2_PLACEMENT_3D('',#9005,#9002,#9003);\n"
                         "#9007 = SHAPE_REPRESENTATION('part',(#9004),$CTX);\n"
                         "#9008 = SHAPE_REPRESENTATION_RELATIONSHIP('','',#9007,$BREP);\n"
                         "#9009 = SHAPE_REPRESENTATION('top',(#9004),$CTX);\n"
                         "#9010 = ITEM_DEFINED_TRANSFORMATION('','',#9004,#9004);\n"
                         "#9011 = ITEM_DEFINED_TRANSFORMATION('','',#9004,#9006);\n" +
                             relation("#9012", "#9010") + "#9013 = CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#9012,$);\n" +
                             relation("#9014", "#9011") + "#9015 = CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(#9014,$);\n");
}

}  // namespace

TEST(ImportAssemblies, OurExportedAssemblyComesBackThroughItsMappedItems)
{
    auto assembly = std::make_shared<KV_AccAssembly>();
    assembly->add_component(
        std::make_shared<KV_AccComponent>("block", kv_part_of({occt_test_solid_named("box").shape}), FH_Transf()));
    assembly->add_component(std::make_shared<KV_AccComponent>(
        "pin", kv_part_of({occt_test_solid_named("cylinder").shape}), kv_placement(0, FH_Pt3(0.1, 0, 0))));
    KV_AccPartMgr::TheMgr().set_assembly("pair", assembly);
    ASSERT_EQ(stepfilesave("pair-import.stp"), 1) << kv_last_log();
    ASSERT_EQ(import("pair-import.stp"), 1) << kv_last_log();
    const KV_DesAssembly* top = only_open_assembly();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->saved_name(), "pair");
    EXPECT_EQ(placed(*top), (std::vector<std::pair<std::string, double>>{{"block", 0.0}, {"pin", 0.1}}));
    for (const KV_DesAssembly::placed& entry : top->components()) {
        EXPECT_TRUE(entry.component->saved());
        EXPECT_TRUE(entry.component->closed());
        EXPECT_FALSE(entry.component->is_assembly());
    }
    const kv_import_summary summary = kv_summarize_import(true);
    EXPECT_EQ(summary.solids, 2);
    EXPECT_EQ(summary.open_parts, 0);
    const double volume =
        occt_volume(occt_test_solid_named("box").shape) + occt_volume(occt_test_solid_named("cylinder").shape);
    EXPECT_NEAR(summary.volume, volume, volume * 1e-6);
}

TEST(ImportAssemblies, ContextDependentShapesChildFirstGiveTheStructureOfParentFirst)
{
    std::vector<std::pair<std::string, double>> structures[2];
    for (bool child_first : {false, true}) {
        SCOPED_TRACE(child_first ? "child first" : "parent first");
        const std::string path = cdsr_file(child_first ? "cdsr-child-first.stp" : "cdsr-parent-first.stp", child_first);
        ASSERT_EQ(import(path), 1) << kv_last_log();
        const KV_DesAssembly* top = only_open_assembly();
        ASSERT_TRUE(top);
        EXPECT_EQ(top->saved_name(), "top");
        structures[child_first] = placed(*top);
        const kv_import_summary summary = kv_summarize_import();
        EXPECT_EQ(summary.parts, 1);
        EXPECT_EQ(summary.placed_bodies, 2);
        EXPECT_EQ(summary.solids, 2);
    }
    EXPECT_EQ(structures[0], (std::vector<std::pair<std::string, double>>{{"box", 0.0}, {"box", 0.1}}));
    EXPECT_EQ(structures[1], structures[0]);
}

// Context-dependent shapes (child first) that place a and b in each other,
// under a top that places a, with b placing the part: refused with
// BL_MALFORMED_PTR, not followed forever.
TEST(ImportFailures, ContextDependentShapesInACycleAreRefused)
{
    const auto relation = [](int number, const char* child, const char* parent) {
        const std::string record = "#" + std::to_string(number);
        return record + " =( REPRESENTATION_RELATIONSHIP('',''," + child + "," + parent +
               ") REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION(#9010) SHAPE_REPRESENTATION_RELATIONSHIP() );\n" +
               "#" + std::to_string(number + 1) + " = CONTEXT_DEPENDENT_SHAPE_REPRESENTATION(" + record + ",$);\n";
    };
    const std::string path = box_file_with(
        "cdsr-cycle.stp",
        "#9001 = CARTESIAN_POINT('',(0.,0.,0.));\n#9002 = DIRECTION('',(0.,0.,1.));\n"
        "#9003 = DIRECTION('',(1.,0.,0.));\n#9004 = AXIS2_PLACEMENT_3D('',#9001,#9002,#9003);\n"
        "#9005 = SHAPE_REPRESENTATION('a',(#9004),$CTX);\n#9006 = SHAPE_REPRESENTATION('b',(#9004),$CTX);\n"
        "#9007 = SHAPE_REPRESENTATION('part',(#9004),$CTX);\n#9009 = SHAPE_REPRESENTATION('top',(#9004),$CTX);\n"
        "#9008 = SHAPE_REPRESENTATION_RELATIONSHIP('','',#9007,$BREP);\n"
        "#9011 = SHAPE_REPRESENTATION_RELATIONSHIP('','',#9005,$BREP);\n"
        "#9012 = SHAPE_REPRESENTATION_RELATIONSHIP('','',#9006,$BREP);\n"
        "#9010 = ITEM_DEFINED_TRANSFORMATION('','',#9004,#9004);\n" +
            relation(9020, "#9005", "#9009") + relation(9022, "#9006", "#9005") + relation(9024, "#9005", "#9006") +
            relation(9026, "#9007", "#9006"));
    EXPECT_EQ(import(path), 0);
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    ASSERT_TRUE(log && !log->entries().empty());
    EXPECT_EQ(log->entries()[0].code, "BL_MALFORMED_PTR") << kv_last_log();
    // Named at the representation met again on its own way down: a.
    EXPECT_EQ(log->entries()[0].where, "representations refer to each other in a cycle through #9005");
    EXPECT_EQ(log->ok(), 0);
}

TEST(ImportAssemblies, ASubAssemblyUsedTwiceIsBuiltOnceAndAddedTwice)
{
    const std::string path = std::string(KVO_SHARED_TESTDATA) + "/step/assembly-9parts.stp";
    if (!std::ifstream(path))
        GTEST_SKIP() << path << " not found (KVO_SHARED_TESTDATA)";
    ASSERT_EQ(import(path), 1) << kv_last_log();
    const KV_DesAssembly* top = only_open_assembly();
    ASSERT_TRUE(top);
    std::map<const Kv_DesComponent*, int> uses;
    for (const KV_DesAssembly::placed& entry : top->components())
        ++uses[entry.component];
    int twice = 0;
    for (const auto& [component, count] : uses)
        if (component->is_assembly() && count == 2) {
            ++twice;
            EXPECT_TRUE(component->saved());
            EXPECT_TRUE(component->closed());
        }
    EXPECT_EQ(twice, 1);
    // Each assembly made once.
    int assemblies = 0;
    for (const auto& made : KV_DesPartMgr::TheMgr().made())
        assemblies += made->is_assembly() ? 1 : 0;
    EXPECT_EQ(assemblies, 4);
}

// Representations a and b map each other, and an assembly places a.
TEST(ImportFailures, RepresentationsThatMapEachOtherAreRefusedNotFollowedForever)
{
    const std::string path = box_file_with(
        "cycle.stp", "#9001 = CARTESIAN_POINT('',(0.,0.,0.));\n#9004 = AXIS2_PLACEMENT_3D('',#9001,$,$);\n"
                     "#9101 = ADVANCED_BREP_SHAPE_REPRESENTATION('a',(#9103,#9004),$CTX);\n"
                     "#9102 = ADVANCED_BREP_SHAPE_REPRESENTATION('b',(#9105,#9004),$CTX);\n"
                     "#9104 = REPRESENTATION_MAP(#9004,#9102);\n#9103 = MAPPED_ITEM('',#9104,#9004);\n"
                     "#9106 = REPRESENTATION_MAP(#9004,#9101);\n#9105 = MAPPED_ITEM('',#9106,#9004);\n"
                     // The assembly on top, which places a.
                     "#9107 = ADVANCED_BREP_SHAPE_REPRESENTATION('top',(#9109,#9004),$CTX);\n"
                     "#9108 = REPRESENTATION_MAP(#9004,#9101);\n#9109 = MAPPED_ITEM('',#9108,#9004);\n");
    EXPECT_EQ(import(path), 0);
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    ASSERT_TRUE(log && !log->entries().empty());
    EXPECT_EQ(log->entries()[0].code, "BL_MALFORMED_PTR") << kv_last_log();
}

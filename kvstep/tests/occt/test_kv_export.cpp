// The STEP export end to end: solids OpenCASCADE makes are put into the
// export application object, written through the save callback, and the
// files checked against OpenCASCADE's reader and read back by ours.

#include "kv_export_fixture.h"
#include "kv_test_support.h"

#include "kv_errorlog.h"
#include "kv_stepreport.h"
#include "kvstep.h"
#include "kvif_application.h"
#include "kvo_host_objects.h"
#include "occt_step_check.h"
#include "occt_test_solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path)
{
    // A folder passes as well as a file, since stat answers for both.
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A settings file whose registered user has an apostrophe in the name.
const char* const registered_user =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kvoria\\Security]\n"
    "Name=Pat O'Hara\n"
    "Company=O'Hara & Sons\n";

// The part the tests export when the solid does not matter.
void set_box_part()
{
    // The active document is shared by the whole process, so a test sets its own part instead of
    // relying on what an earlier one left.
    kv_set_part("box", {occt_test_solid_named("box").shape});
}

// Our reader reads the file without error, every record with a class.
void expect_our_reader_reads(const std::string& path)
{
    std::string report;
    EXPECT_EQ(kvstep_read_report(path.c_str(), report), 1) << report;
    // The answer 1 is not enough: a record without a class is left out with a warning while the
    // reading still succeeds, so the report's count is checked too.
    EXPECT_NE(report.find("entities without a class: 0 kinds"), std::string::npos) << report;
}

}  // namespace

class ExportedSolid : public ::testing::TestWithParam<occt_test_solid> {};

// Each solid is checked in two independent ways: OpenCASCADE's reader judges the geometry, and the
// plain text shows which records were written and how many.
TEST_P(ExportedSolid, ReadsInOpenCascadeAsTheSameSolidAndInOursAsOneBrep)
{
    const occt_test_solid& solid = GetParam();
    kv_set_part(solid.name, {solid.shape});
    const std::string path = solid.name + ".stp";
    ASSERT_EQ(stepfilesave(path.c_str()), 1) << kv_last_log();
    const occt_step_report occt = occt_step_check(path, true);
    ASSERT_TRUE(occt.read) << occt.error;
    EXPECT_EQ(occt.solids, 1);
    EXPECT_EQ(occt.faces, solid.faces);
    EXPECT_TRUE(occt.valid);
    // The model is in metres; OpenCASCADE reads millimetres.
    const double volume = occt_volume(solid.shape) * 1e9;
    // The tolerance is one millionth of the volume, so it suits small and large solids alike: 1e-6
    // cubic metres are 1000 cubic millimetres, with 0.001 allowed.
    EXPECT_NEAR(occt.volume_precise, volume, volume * 1e-6) << occt_report_line(occt);

    expect_our_reader_reads(path);
    const kv_step_text file = kv_read_step_text(path);
    // Asserted before the other text checks, because the reading stops at a bad record and the
    // counts and the dangling set would then be incomplete.
    ASSERT_EQ(file.error, "");
    // The message is built only when the check fails, so begin() is not read from an empty set.
    EXPECT_TRUE(file.dangling.empty()) << "#" << *file.dangling.begin();
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 1);
    EXPECT_EQ(file.count("CLOSED_SHELL"), 1);
    EXPECT_EQ(file.count("ADVANCED_FACE"), solid.faces);
    EXPECT_EQ(file.count("ADVANCED_BREP_SHAPE_REPRESENTATION"), 1);
    // One solid makes one product, so the counts of a single administration set must match
    // exactly.
    for (const auto& entry : kv_admin_set())
        EXPECT_EQ(file.count(entry.first), entry.second) << entry.first;
}

INSTANTIATE_TEST_SUITE_P(Solids, ExportedSolid, ::testing::ValuesIn(occt_test_solids()),
                         [](const ::testing::TestParamInfo<occt_test_solid>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and a solid may be called "box-with-hole".
                             return occt_param_name(info.param.name);
                         });

TEST(ExportHeader, NamesTheFileInItsOwnCaseTheRegisteredUserAndTheRevision)
{
    set_box_part();
    mkdir("Header Dir", 0755);
    {
        // The settings count only while this object lives: its destructor restores the variable
        // and removes the file, so the export has to run inside the block.
        settings_file none(nullptr);
        // Takes away an application that an earlier test may have left installed; the revision
        // checked below would otherwise be that one's.
        KvifApplication::Install(nullptr, 0);
        ASSERT_EQ(stepfilesave("Header Dir/Plain.stp"), 1) << kv_last_log();
    }
    kv_step_text file = kv_read_step_text("Header Dir/Plain.stp");
    // The seven texts are the name, the time stamp, the author, the organization, the
    // preprocessor, the originating system and the authorization. An assertion, because the
    // indexing below would run past a shorter list.
    ASSERT_EQ(file.file_name.size(), 7u);
    EXPECT_EQ(file.file_name[0], "Plain.stp");
    // Only the form of the time stamp can be checked, since its value changes from run to run.
    EXPECT_TRUE(std::regex_match(file.file_name[1], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << file.file_name[1];
    EXPECT_EQ(file.file_name[2], "");  // no settings file: no registered user
    EXPECT_EQ(file.file_name[3], "");
    EXPECT_EQ(file.file_name[4], "KvStep 1.0");
    EXPECT_EQ(file.file_name[5], "Kvoria -1");  // no application to ask
    EXPECT_EQ(file.schema, "CONFIG_CONTROL_DESIGN");

    // The application answers its revision; a registered user named with an
    // apostrophe is written with it doubled and read back whole.
    auto* app = new KvoHostApplication;
    // Different from the -1 written without an application, so the header shows that the number
    // came from this object.
    app->revision = 7;
    KvifApplication::Install(app, 0);
    {
        settings_file user(registered_user);
        // On Linux a backslash is an ordinary character of a file name, so the file is created in
        // the current folder under this whole text. The header still has to name only the part
        // after the backslash.
        ASSERT_EQ(stepfilesave("Header Dir\\Revision.STP"), 1) << kv_last_log();
    }
    file = kv_read_step_text("Header Dir\\Revision.STP");
    ASSERT_EQ(file.file_name.size(), 7u);
    EXPECT_EQ(file.file_name[0], "Revision.STP");
    EXPECT_EQ(file.file_name[2], "Pat O'Hara");
    EXPECT_EQ(file.file_name[3], "O'Hara & Sons");
    EXPECT_EQ(file.file_name[5], "Kvoria 7");
    // Looks at the raw text, because file_name already has the doubled apostrophe made one and
    // could not show how it was written.
    EXPECT_NE(file.text.find("'Pat O''Hara'"), std::string::npos);
    EXPECT_NE(std::count(app->calls.begin(), app->calls.end(), "get_Revision"), 0);
    expect_our_reader_reads("Header Dir\\Revision.STP");
    // Uninstalled before the release, so that the framework is not left with a pointer to an
    // object that may be gone.
    KvifApplication::Install(nullptr, 0);
    app->Release();
}

TEST(ExportHeader, ARegisteredNameFillingTheRegistrysBufferIsWrittenWhole)
{
    set_box_part();
    // With its closing NUL this name takes 1024 characters and just fits. The company below has
    // 1024 of its own, needs 1025 with the NUL, and comes back empty instead of cut short.
    const std::string fits(1023, 'n');
    settings_file user(("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kvoria\\Security]\nName=" + fits + "\nCompany=" +
                        std::string(1024, 'c') + "\n")
                           .c_str());
    ASSERT_EQ(stepfilesave("long-user.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("long-user.stp");
    ASSERT_EQ(file.file_name.size(), 7u);
    EXPECT_EQ(file.file_name[2], fits);
    EXPECT_EQ(file.file_name[3], "");  // 1024 characters do not fit with their end
    expect_our_reader_reads("long-user.stp");
}

// Paths as the save callback takes them: case kept, cut only in the file name.
TEST(ExportPath, KeepsItsCaseAndIsCutAfterStpInTheFileNameOnly)
{
    set_box_part();
    // The folder name contains ".stp" itself, so a cut that searched the whole path would end at
    // "Models.stp". The result is not checked, since the folder may be there from an earlier run.
    mkdir("Models.stp.d", 0755);
    const struct {
        const char* given;
        const char* written;
    } cases[] = {
        {"Out.STP", "Out.STP"},
        {"Models.stp.d/Part.Stp.bak", "Models.stp.d/Part.Stp"},
        {"Models.stp.d/Part.step", "Models.stp.d/Part.step"},  // no ".stp": the whole name
    };
    for (const auto& c : cases) {
        // Removes what an earlier run left, so that the file found afterwards was written by this
        // export.
        std::remove(c.written);
        ASSERT_EQ(stepfilesave(c.given), 1) << c.given << ": " << kv_last_log();
        EXPECT_TRUE(exists(c.written)) << c.given;
        // For a path without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the
        // whole name is compared.
        EXPECT_EQ(kv_read_step_text(c.written).file_name.at(0), std::string(c.written).substr(
                                                                     std::string(c.written).find_last_of('/') + 1));
    }
    // These two would appear if the path were put in lower case, or cut inside the folder's name.
    EXPECT_FALSE(exists("out.stp"));
    EXPECT_FALSE(exists("Models.stp"));
}

TEST(ExportBounds, AFaceWithAHoleHasAnOuterAndAnInnerBoundBothForward)
{
    kv_set_part("holed", {occt_test_solid_named("box-with-hole").shape});
    ASSERT_EQ(stepfilesave("holed.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("holed.stp");
    // Six box faces and the wall of the hole make seven faces with one outer bound each; the two
    // faces the hole pierces have one inner bound more.
    EXPECT_EQ(file.count("FACE_OUTER_BOUND"), 7);
    EXPECT_EQ(file.count("FACE_BOUND"), 2);
    for (const char* kind : {"FACE_OUTER_BOUND", "FACE_BOUND"})
        for (long record : file.records(kind))
            EXPECT_NE(file.body.at(record).find(".T."), std::string::npos) << kind << " #" << record;
    // A face with two bounds lists the outer one first.
    int with_hole = 0;
    for (long face : file.records("ADVANCED_FACE")) {
        std::vector<long> bounds;
        // A face also refers to its surface, so the references are filtered by entity, which keeps
        // the bounds in the order the face lists them.
        for (long ref : file.references(face))
            if (file.entity.at(ref) == "FACE_OUTER_BOUND" || file.entity.at(ref) == "FACE_BOUND")
                bounds.push_back(ref);
        if (bounds.size() == 2) {
            ++with_hole;
            EXPECT_EQ(file.entity.at(bounds[0]), "FACE_OUTER_BOUND");
            EXPECT_EQ(file.entity.at(bounds[1]), "FACE_BOUND");
        }
    }
    // Makes sure the order was really checked: without a face of two bounds the loop would pass
    // with nothing compared.
    EXPECT_EQ(with_hole, 2);
}

TEST(ExportEdges, AClosedEdgeWithoutVerticesGetsOneAtItsCurvesStart)
{
    kv_set_part("disc", {occt_test_disc_without_vertices(false, true)});
    ASSERT_EQ(stepfilesave("disc.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("disc.stp");
    EXPECT_TRUE(file.dangling.empty());
    // The inner circle's own vertex and the new one of the outer circle.
    ASSERT_EQ(file.count("VERTEX_POINT"), 2);
    ASSERT_EQ(file.count("EDGE_CURVE"), 2);
    int new_vertices = 0;
    for (long edge : file.records("EDGE_CURVE")) {
        const std::vector<long> refs = file.references(edge);
        // An EDGE_CURVE refers to its start vertex, its end vertex and its curve, in that order.
        ASSERT_EQ(refs.size(), 3u);
        EXPECT_EQ(refs[0], refs[1]) << "a closed edge starts and ends at one vertex";
        // A VERTEX_POINT refers to its point, whose coordinates tell the two vertices apart.
        const long point = file.references(refs[0]).at(0);
        ASSERT_EQ(file.entity.at(point), "CARTESIAN_POINT");
        // The outer circle starts at x = 0.01, where its new vertex has to lie. The comparison is
        // by text and depends on the writer's spacing and number format.
        if (file.body.at(point).find("( 0.01, 0., 0. )") != std::string::npos)
            ++new_vertices;
    }
    // Exactly one edge may match: none would mean a vertex in the wrong place, two that the inner
    // circle lost its own.
    EXPECT_EQ(new_vertices, 1);
    expect_our_reader_reads("disc.stp");
}

TEST(ExportBounds, AnEmptyWireLosesItsLoopAndBoundAndTheOthersKeepTheirOrder)
{
    // The first argument adds the empty wire; the export of the same disc above passes false for
    // it.
    kv_set_part("disc", {occt_test_disc_without_vertices(true, true)});
    ASSERT_EQ(stepfilesave("disc-empty-wire.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("disc-empty-wire.stp");
    EXPECT_TRUE(file.dangling.empty());
    // The wire without edges leaves no loop behind, so two remain, and each must hold one oriented
    // edge.
    EXPECT_EQ(file.count("EDGE_LOOP"), 2);
    for (long loop : file.records("EDGE_LOOP"))
        EXPECT_EQ(file.references(loop).size(), 1u) << "#" << loop;
    const long face = file.records("ADVANCED_FACE").at(0);
    const std::vector<long> bounds = file.references(face);
    ASSERT_GE(bounds.size(), 3u);  // two bounds, then the surface
    EXPECT_EQ(file.entity.at(bounds[0]), "FACE_OUTER_BOUND");
    EXPECT_EQ(file.entity.at(bounds[1]), "FACE_BOUND");
    // The inner bound's loop runs over the circle of radius 0.004.
    const long loop = file.references(bounds[1]).at(0);
    // Follows the references from the bound to its loop, the oriented edge, the edge curve and its
    // third reference, the curve. The small radius proves that the inner bound kept its own loop
    // after the empty one was dropped, which the entity names alone would not show.
    const long oriented = file.references(loop).at(0);
    const long edge = file.references(oriented).at(0);
    const long circle = file.references(edge).at(2);
    EXPECT_EQ(file.entity.at(circle), "CIRCLE");
    EXPECT_NE(file.body.at(circle).find("0.004"), std::string::npos) << file.body.at(circle);
    expect_our_reader_reads("disc-empty-wire.stp");
}

namespace {

// The location of each MAPPED_ITEM's target placement, as written.
std::vector<std::string> mapping_locations(const kv_step_text& file)
{
    std::vector<std::string> locations;
    for (long item : file.records("MAPPED_ITEM")) {
        const std::vector<long> refs = file.references(item);  // map, target
        // The second reference of a MAPPED_ITEM is its target placement, and the first reference
        // of that is the location point. If one is missing, at() throws and the test fails.
        const long point = file.references(refs.at(1)).at(0);
        locations.push_back(file.body.at(point));
    }
    // Sorted so that the expected lists do not depend on the order in which the mapped items are
    // written.
    std::sort(locations.begin(), locations.end());
    return locations;
}

// The part is held by pointer and not copied, so two components made from one pointer stand for
// the same part.
std::shared_ptr<KV_AccComponent> component(const char* name, std::shared_ptr<KV_AccPart> part, const FH_Transf& at)
{
    return std::make_shared<KV_AccComponent>(BL_String(name), std::move(part), at);
}

}  // namespace

TEST(ExportAssembly, TwoComponentsOnTwoBodiesAreTwoMappedItemsOfThreeProducts)
{
    const TopoDS_Shape& box = occt_test_solid_named("box").shape;
    const TopoDS_Shape& cylinder = occt_test_solid_named("cylinder").shape;
    auto assembly = std::make_shared<KV_AccAssembly>();
    assembly->add_component(component("block", kv_part_of({box}), kv_placement(0, FH_Pt3(0, 0, 0))));
    // The turn by 90 degrees does not show in the location compared below, which holds only the
    // move.
    assembly->add_component(component("pin", kv_part_of({cylinder}), kv_placement(90, FH_Pt3(0.1, 0, 0))));
    KV_AccPartMgr::TheMgr().set_assembly("pair", assembly);
    ASSERT_EQ(stepfilesave("pair.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("pair.stp");
    EXPECT_TRUE(file.dangling.empty());
    // One product for each of the two bodies and one for the assembly; the representations below
    // add up in the same way.
    EXPECT_EQ(file.count("PRODUCT"), 3);
    EXPECT_EQ(file.count("MAPPED_ITEM"), 2);
    EXPECT_EQ(file.count("REPRESENTATION_MAP"), 2);
    EXPECT_EQ(file.count("NEXT_ASSEMBLY_USAGE_OCCURRENCE"), 2);
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 2);
    EXPECT_EQ(file.count("ADVANCED_BREP_SHAPE_REPRESENTATION"), 3);
    EXPECT_EQ(mapping_locations(file),
              (std::vector<std::string>{" ( 'NONE',  ( 0., 0., 0. ) )", " ( 'NONE',  ( 0.1, 0., 0. ) )"}));
    const occt_step_report occt = occt_step_check("pair.stp", true);
    ASSERT_TRUE(occt.read) << occt.error;
    EXPECT_EQ(occt.solids, 2);
    EXPECT_TRUE(occt.valid);
    const double volume = (occt_volume(box) + occt_volume(cylinder)) * 1e9;
    // A mapped item does not change the size of what it places, so the volume must be the plain
    // sum of both solids.
    EXPECT_NEAR(occt.volume_precise, volume, volume * 1e-6) << occt_report_line(occt);
    expect_our_reader_reads("pair.stp");
}

TEST(ExportAssembly, OneBodyUsedTwiceIsWrappedOnceAndMappedTwice)
{
    const TopoDS_Shape& box = occt_test_solid_named("box").shape;
    // The pointer has to be shared here: two calls of kv_part_of would wrap the box in two bodies,
    // and the test would no longer show that one body is written once.
    const auto part = kv_part_of({box});
    auto assembly = std::make_shared<KV_AccAssembly>();
    assembly->add_component(component("left", part, kv_placement(0, FH_Pt3(0, 0, 0))));
    assembly->add_component(component("right", part, kv_placement(0, FH_Pt3(0.05, 0, 0))));
    KV_AccPartMgr::TheMgr().set_assembly("twice", assembly);
    ASSERT_EQ(stepfilesave("twice.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("twice.stp");
    EXPECT_TRUE(file.dangling.empty());
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 1);
    EXPECT_EQ(file.count("ADVANCED_BREP_SHAPE_REPRESENTATION"), 2);
    // One product for the box and one for the assembly, while the mapped items and the usages
    // follow the two components.
    EXPECT_EQ(file.count("PRODUCT"), 2);
    EXPECT_EQ(file.count("MAPPED_ITEM"), 2);
    EXPECT_EQ(file.count("NEXT_ASSEMBLY_USAGE_OCCURRENCE"), 2);
    EXPECT_EQ(mapping_locations(file),
              (std::vector<std::string>{" ( 'NONE',  ( 0., 0., 0. ) )", " ( 'NONE',  ( 0.05, 0., 0. ) )"}));
    const occt_step_report occt = occt_step_check("twice.stp", true);
    ASSERT_TRUE(occt.read) << occt.error;
    // OpenCASCADE places the single solid once for each mapped item, so it finds two where the
    // file holds one, with twice the volume.
    EXPECT_EQ(occt.solids, 2);
    const double volume = 2 * occt_volume(box) * 1e9;
    EXPECT_NEAR(occt.volume_precise, volume, volume * 1e-6) << occt_report_line(occt);
}

TEST(ExportAssembly, ASubAssemblyUsedTwiceIsBuiltOnceAndItsPartsPlacedInIt)
{
    const TopoDS_Shape& box = occt_test_solid_named("box").shape;
    const TopoDS_Shape& sphere = occt_test_solid_named("sphere").shape;
    auto sub = std::make_shared<KV_AccAssembly>();
    sub->add_component(component("block", kv_part_of({box}), FH_Transf()));
    sub->add_component(component("ball", kv_part_of({sphere}), kv_placement(0, FH_Pt3(0, 0, 0.05))));
    auto top = std::make_shared<KV_AccAssembly>();
    // Both components hold the same sub-assembly, which is what allows it to be written once.
    top->add_component(std::make_shared<KV_AccComponent>("first", sub, FH_Transf()));
    top->add_component(std::make_shared<KV_AccComponent>("second", sub, kv_placement(45, FH_Pt3(0.2, 0, 0))));
    KV_AccPartMgr::TheMgr().set_assembly("nested", top);
    ASSERT_EQ(stepfilesave("nested.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("nested.stp");
    EXPECT_TRUE(file.dangling.empty());
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 2);
    // Two body representations, the sub-assembly's once, the top's.
    EXPECT_EQ(file.count("ADVANCED_BREP_SHAPE_REPRESENTATION"), 4);
    // The box, the ball, the sub-assembly and the top make four products.
    EXPECT_EQ(file.count("PRODUCT"), 4);
    // Two items place the parts in the sub-assembly and two place the sub-assembly in the top. If
    // it were written again for its second use, there would be six.
    EXPECT_EQ(file.count("MAPPED_ITEM"), 4);
    EXPECT_EQ(file.count("NEXT_ASSEMBLY_USAGE_OCCURRENCE"), 4);
    const occt_step_report occt = occt_step_check("nested.stp", true);
    ASSERT_TRUE(occt.read) << occt.error;
    // The two solids of the file appear once in each of the two placed sub-assemblies: 2 x 2 = 4.
    EXPECT_EQ(occt.solids, 4);
    const double volume = 2 * (occt_volume(box) + occt_volume(sphere)) * 1e9;
    EXPECT_NEAR(occt.volume_precise, volume, volume * 1e-6) << occt_report_line(occt);
    expect_our_reader_reads("nested.stp");
}

TEST(ExportFailures, AnUnopenablePathWritesNothingAndAnswersZero)
{
    set_box_part();
    // A transfer that gets as far as opening its file makes a new log, so an unchanged pointer
    // shows that the export ended before that.
    const KV_ErrorLogHandler* before = KV_ErrorLogHandler::last();
    EXPECT_EQ(stepfilesave("no-such-folder/x.stp"), 0);
    EXPECT_FALSE(exists("no-such-folder/x.stp"));
    EXPECT_EQ(KV_ErrorLogHandler::last(), before) << "nothing is logged";
    EXPECT_EQ(stepfilesave(nullptr), 0);
}

TEST(ExportFailures, AFaceWithoutSurfaceEndsTheExportAndClosesTheLogWithFailure)
{
    const auto bodies = kv_set_part("broken", {occt_test_solid_named("cylinder").shape});
    // Set after the part became the active document; it still takes effect because the part holds
    // this same body.
    bodies[0]->face_without_surface = 0;
    EXPECT_EQ(stepfilesave("broken.stp"), 0);
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    // Asserted, because the lines below use the pointer.
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->closed());
    EXPECT_EQ(log->ok(), 0);
    EXPECT_EQ(log->name(), "STEP");
    EXPECT_EQ(log->path(), "broken.stp");
    // The failure must be logged once and not again by each caller it passes on its way out; the
    // assertion also guards the indexing below.
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].code, "BL_ASSERTION_FAILURE");
    EXPECT_EQ(log->entries()[0].number, 1u);
    EXPECT_EQ(log->entries()[0].message, "Assertion Failure");
    EXPECT_EQ(log->assertions().size(), 1u);
    // The next export of a sound part succeeds.
    set_box_part();
    // Shows that the failed export leaves nothing behind in the shared objects that would spoil a
    // later one.
    EXPECT_EQ(stepfilesave("after-broken.stp"), 1) << kv_last_log();
}

TEST(ExportFailures, TwoExportsInOneProcessGiveTwoWholeFiles)
{
    set_box_part();
    ASSERT_EQ(stepfilesave("first.stp"), 1) << kv_last_log();
    kv_set_part("cylinder", {occt_test_solid_named("cylinder").shape});
    ASSERT_EQ(stepfilesave("second.stp"), 1) << kv_last_log();
    for (const char* path : {"first.stp", "second.stp"}) {
        const kv_step_text file = kv_read_step_text(path);
        EXPECT_TRUE(file.dangling.empty()) << path;
        // The representation's placement is a record of its own file.
        const long representation = file.records("ADVANCED_BREP_SHAPE_REPRESENTATION").at(0);
        // A representation refers to its items and, last, to its context; with one solid that
        // makes at least the solid, the placement and the context. The placement is therefore the
        // last but one.
        const std::vector<long> refs = file.references(representation);
        ASSERT_GE(refs.size(), 3u);
        // A placement kept from the first export would carry a number that means another record in
        // the second file, or none, in which case at() throws.
        EXPECT_EQ(file.entity.at(refs[refs.size() - 2]), "AXIS2_PLACEMENT_3D") << path;
        // Called without the second argument, as only the solid count and the validity are
        // compared here and no precise volume.
        const occt_step_report occt = occt_step_check(path);
        EXPECT_EQ(occt.solids, 1) << path;
        EXPECT_TRUE(occt.valid) << path;
    }
}

TEST(ExportFailures, APartWithoutABodyKeepsItsAdministrationDataWithAMissingReference)
{
    kv_set_part("empty", {});
    ASSERT_EQ(stepfilesave("empty.stp"), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("empty.stp");
    // The missing representation must not leave a number behind that the file does not define.
    EXPECT_TRUE(file.dangling.empty());
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 0);
    EXPECT_EQ(file.count("ADVANCED_BREP_SHAPE_REPRESENTATION"), 0);
    for (const auto& entry : kv_admin_set())
        EXPECT_EQ(file.count(entry.first), entry.second) << entry.first;
    const long shape_definition = file.records("SHAPE_DEFINITION_REPRESENTATION").at(0);
    // In a Part 21 file a $ stands for a value that is not given. Here it takes the place of the
    // reference to the representation, which a part without a body does not have.
    EXPECT_NE(file.body.at(shape_definition).find(", $ )"), std::string::npos) << file.body.at(shape_definition);
    expect_our_reader_reads("empty.stp");
}

// Form tools pressed into the plate OpenCASCADE makes (60 x 40 x 2 mm on
// z = 0 to 2): the tool part's faces to pierce, the formed shells, the
// regeneration's order of kernel calls and statuses, and instances without a
// tool body.
#include "gcAttrib_w.h"
#include "gcBody_w.h"
#include "gcTopology_w.h"
#include "moFaceVizProps_c.h"
#include "moFormTool_c.h"
#include "moPartDoc_c.h"
#include "moPart_c.h"
#include "moSurfaceId_c.h"
#include "occt_builders.h"
#include "sm_messages.h"
#include "ut_strings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double mm = 0.001;
constexpr double mm3 = 1e-9;
const double pi = std::acos(-1.0);

struct body_deleter {
    void operator()(gcBody_w* b) const
    {
        if (b)
            b->destroy(0);
    }
};
using body_ptr = std::unique_ptr<gcBody_w, body_deleter>;

// A cylinder of radius r about the vertical through (x, y), from z0 to z1 (mm).
gcBody_w* cylinder(double x, double y, double r, double z0, double z1)
{
    return gcBody_w::createCylindricalSolid(mgPoint_c(x * mm, y * mm, z0 * mm), mgVector_c(0, 0, 1), r * mm,
                                            (z1 - z0) * mm);
}

// The tool's face of the given kind: 0 the side, +1 the top, -1 the bottom.
gcFace_w* tool_face(const gcBody_w& body, int which)
{
    for (gcFace_w* f = body.getFirstFace(); f; f = f->getNextInBody()) {
        mgPoint_c p;
        mgUnitVector_c n;
        f->getPointOnSurf(p, n);
        if (which == 0 ? f->isCylindrical() : f->isPlanar() && n.z() * which > 0.5)
            return f;
    }
    return nullptr;
}

// Number (from 1, in body order) of a face of the tool.
int number_of(const gcBody_w& body, const gcFace_w* face)
{
    int n = 0;
    for (gcFace_w* f = body.getFirstFace(); f; f = f->getNextInBody()) {
        ++n;
        if (f == face)
            return n;
    }
    return 0;
}

// Faces of `body` that carry this instance's surface id `number`.
std::vector<gcFace_w*> faces_with_id(const gcBody_w& body, const moFeature_c* instance, int number)
{
    std::vector<gcFace_w*> found;
    for (gcFace_w* f = body.getFirstFace(); f; f = f->getNextInBody()) {
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        if (id && id->feature() == instance && id->origin() == moSurfaceId_c::sketchEntity && id->index() == number)
            found.push_back(f);
    }
    return found;
}

std::vector<std::string> kernel_calls(const std::vector<std::string>& names)
{
    std::vector<std::string> calls;
    for (const std::string& call : gc_CallLog())
        for (const std::string& name : names)
            if (call.compare(0, name.size(), name) == 0 && (call.size() == name.size() || call[name.size()] == '('))
                calls.push_back(call);
    return calls;
}

// A sheet part made of the plate, and a tool part made of the bundled tool
// (radius 5 mm about the z axis, z from -4 to 2 mm), both regenerated.
class FormTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        plate = new moImported_c(&sheetPart, occt_sheetmetal_plate());
        sheetPart.addFeature(plate);
        toolPart.addFeature(new moImported_c(&toolPart, occt_form_tool()));
        utStatus_c status;
        ASSERT_NE(toolPart.regenerateBody(status), nullptr);
        ASSERT_TRUE(status.isOk());
    }
    void TearDown() override { gc_ClearCallLog(); }

    // An instance pressing a copy of `tool` at (x, y, 0), filed after the plate.
    moFormToolInstance_c* press(const gcBody_w* tool, double x, double y, double t = 2)
    {
        auto* instance = new moFormToolInstance_c(&sheetPart, tool->copy(1, 0), mgPoint_c(x * mm, y * mm, 0), t * mm);
        sheetPart.addFeature(instance);
        return instance;
    }

    moPart_c sheetPart, toolPart;
    moImported_c* plate = nullptr;
};

// ---------------------------------------------------------------- faces to pierce

TEST_F(FormTools, OnlyFacesOfVisualValue255AreMarkedToPierce)
{
    struct row {
        const char* name;
        bool props;           // the tool part has visual properties
        unsigned top, bottom; // their values (0: none given)
        int side_track, top_track, bottom_track;
    };
    const row rows[] = {
        {"no_properties", false, 0, 0, 0, 0, 0},
        {"bottom_255", true, 0, 255, 0, 0, 17},
        {"top_254_bottom_255", true, 254, 255, 0, 0, 17},
        {"both_255", true, 255, 255, 0, 17, 17},
        {"none_255", true, 256, 1, 0, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        moPart_c part;
        part.addFeature(new moImported_c(&part, occt_form_tool()));
        utStatus_c status;
        gcBody_w* body = part.regenerateBody(status);
        ASSERT_NE(body, nullptr);
        if (r.props) {
            auto props = std::make_unique<moFaceVizProps_c>();
            if (r.top)
                props->setFaceProp(tool_face(*body, 1), {r.top, 0x808080});
            if (r.bottom)
                props->setFaceProp(tool_face(*body, -1), {r.bottom, 0x808080});
            part.setFaceVizProps(std::move(props));
        }
        auto* tool = new moFormTool_c(plate, &part);  // the plate's to delete
        EXPECT_EQ(tool->getBody(), body);
        tool->markFacesToPierce();
        EXPECT_EQ(tool_face(*body, 0)->getTrackingId(), r.side_track);
        EXPECT_EQ(tool_face(*body, 1)->getTrackingId(), r.top_track);
        EXPECT_EQ(tool_face(*body, -1)->getTrackingId(), r.bottom_track);
        plate->removeFeature(tool);
        delete tool;
    }
    // Without a part or a body there is nothing to mark.
    moFormTool_c unbound;
    EXPECT_EQ(unbound.getBody(), nullptr);
    unbound.markFacesToPierce();
    moPart_c empty;
    empty.setFaceVizProps(std::make_unique<moFaceVizProps_c>());
    auto* bodiless = new moFormTool_c(plate, &empty);
    bodiless->markFacesToPierce();
    EXPECT_EQ(bodiless->getBody(), nullptr);
}

TEST_F(FormTools, AFormToolIsASubFeatureOfItsParentAndRegeneratesToTheBodyItGets)
{
    auto* tool = new moFormTool_c(plate, &toolPart);
    EXPECT_EQ(tool->getOwner(), plate);
    EXPECT_EQ(tool->getModelOwner(), &sheetPart);
    ASSERT_EQ(plate->getFeatureCount(), 1);
    EXPECT_EQ(plate->getFeatureAt(0), tool);
    EXPECT_EQ(tool->getBody(), toolPart.getBody());
    EXPECT_EQ(tool->needsUpdate(1), 1);
    utStatus_c status;
    gcBody_w* body = toolPart.getBody();
    EXPECT_EQ(tool->iRegenGeom(body, 0, &status, 0), body);
    EXPECT_EQ(tool->needsUpdate(1), 0);
    EXPECT_EQ(status, utStatus_c());
    CString name;
    tool->getTypeName(name);
    EXPECT_STREQ(name, "Form Tool");
}

// ---------------------------------------------------------------- pressing

// The tool pressed at (30, 20): the plate less the tool's volume, united with
// a cup of wall t outside the tool below the plate (outer radius 5 + t, down
// to z = -4 - t), open where it meets the plate's hole; with the bottom marked
// to pierce, a tube open at both ends: a hole through the formed sheet.
TEST_F(FormTools, TheToolIsPressedIntoThePlateAsACupOfTheSheetsThickness)
{
    struct row {
        const char* name;
        bool pierce_bottom;
        double t;  // mm
    };
    const row rows[] = {{"cup_t2", false, 2}, {"cup_t1", false, 1}, {"pierced_t2", true, 2}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        moPart_c part;
        auto* sheet = new moImported_c(&part, occt_sheetmetal_plate());
        part.addFeature(sheet);
        gcBody_w* toolBody = toolPart.getBody();
        auto props = std::make_unique<moFaceVizProps_c>();
        if (r.pierce_bottom)
            props->setFaceProp(tool_face(*toolBody, -1), {255, 0});
        toolPart.setFaceVizProps(std::move(props));
        auto* tool = new moFormTool_c(sheet, &toolPart);
        tool->markFacesToPierce();
        auto* instance = new moFormToolInstance_c(&part, tool->getBody()->copy(1, 0), mgPoint_c(30 * mm, 20 * mm, 0),
                                                  r.t * mm);
        part.addFeature(instance);
        utStatus_c status;
        gcBody_w* formed = part.regenerateBody(status);
        ASSERT_NE(formed, nullptr);
        EXPECT_EQ(instance->getLastStatus(), utStatus_c());
        EXPECT_EQ(formed->check(), 0);
        const double R = 5 + r.t;
        const double cup = r.pierce_bottom ? (R * R - 25) * 4 : R * R * (4 + r.t) - 25 * 4;
        EXPECT_NEAR(formed->volume() / mm3, 4800 - 25 * 2 * pi + cup * pi, 1e-6);
        mgPoint_c lo, hi;
        formed->getBBox(lo, hi);
        EXPECT_NEAR(lo.z() / mm, r.pierce_bottom ? -4 : -4 - r.t, 1e-6);

        // The cup's inner faces carry the ids the tool's faces were given.
        const int side = number_of(*toolBody, tool_face(*toolBody, 0));
        const int bottom = number_of(*toolBody, tool_face(*toolBody, -1));
        std::vector<gcFace_w*> walls = faces_with_id(*formed, instance, side);
        ASSERT_FALSE(walls.empty());
        for (gcFace_w* f : walls) {
            ASSERT_TRUE(f->isCylindrical());
            EXPECT_NEAR(static_cast<const gcCylinder_w*>(f->getSurface())->radius() / mm, 5, 1e-9);
        }
        std::vector<gcFace_w*> floors = faces_with_id(*formed, instance, bottom);
        if (r.pierce_bottom) {
            for (gcFace_w* f : floors) {  // at most the tube's end, facing down
                mgPoint_c p;
                mgUnitVector_c n;
                f->getPointOnSurf(p, n);
                EXPECT_LT(n.z(), -0.5);
            }
        } else {
            ASSERT_EQ(floors.size(), 1u);
            mgPoint_c p;
            mgUnitVector_c n;
            floors[0]->getPointOnSurf(p, n);
            EXPECT_NEAR(p.z() / mm, -4, 1e-9);
            EXPECT_GT(n.z(), 0.5);  // facing up into the cup
        }
    }
}

// The ids are this instance's, numbered from 1 in body order; ids the tool
// carried before are gone.
TEST_F(FormTools, ToolFacesGetTheInstancesIdsNumberedFromOne)
{
    moFormToolInstance_c* instance = press(toolPart.getBody(), 30, 20);
    gcBody_w* stored = instance->getToolBody();
    ASSERT_NE(moFace::getSurfaceId(stored->getFirstFace()), nullptr);  // the tool part's imported id
    instance->assignToolFaceIds();
    int n = 0;
    for (gcFace_w* f = stored->getFirstFace(); f; f = f->getNextInBody()) {
        std::vector<gcAttrib_w*> ids;
        gcAttrib_w::getAllFromEntity(f, &gcFaceIdAttrib_w::faceId_ad, ids);
        EXPECT_EQ(ids.size(), 1u);
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->feature(), instance);
        EXPECT_EQ(id->origin(), moSurfaceId_c::sketchEntity);
        EXPECT_EQ(id->index(), ++n);
    }
    EXPECT_EQ(n, 3);
}

// A tool of several pieces outside the sheet: the cylinder pressed through the
// plate and a box that touches no sheet. The box's piece has no face from the
// sheet or to pierce: 20051 when it is reached, the shells made before it kept,
// no further piece shelled.
TEST_F(FormTools, APieceWithoutAFaceToOpenStopsTheShelling)
{
    body_ptr sheet(gcBody_w::fromShape(occt_sheetmetal_plate()));
    body_ptr tool(cylinder(0, 0, 5, -4, 2));
    body_ptr lone(gcBody_w::fromShape(occt_box({-20 * mm, -3 * mm, -20 * mm}, {6 * mm, 0, 0}, {0, 6 * mm, 0},
                                               {0, 0, 6 * mm})));
    body_ptr second(cylinder(20, 0, 5, -4, 2));
    std::vector<gcBody_w*> others{lone.release(), second.release()};
    int count = 0;
    ASSERT_EQ(tool->uniteMany(others, 0, count), 0);
    ASSERT_EQ(count, 3);
    moFormToolInstance_c* instance = press(tool.get(), 20, 20);
    instance->placeTool();
    gc_ClearCallLog();
    gc_SetCallLog(true);
    utStatus_c status;
    std::vector<gcBody_w*> shells;
    instance->makeFormedShells(&status, sheet.get(), shells);
    gc_SetCallLog(false);
    EXPECT_EQ(status.getMessageId(), 20051);
    EXPECT_EQ(status.getSeverity(), 2);
    const size_t shelled = kernel_calls({"shellBody"}).size();
    EXPECT_EQ(shells.size(), shelled);
    EXPECT_EQ(shells.size(), 1u);
    EXPECT_EQ(kernel_calls({"subtractBool"}).size(), 1u);
    for (gcBody_w* s : shells) {
        EXPECT_EQ(s->check(), 0);
        s->destroy(0);
    }
}

// ---------------------------------------------------------------- regeneration

// The tool placed, a copy of it subtracted from a copy of the body, the formed
// shells made and united with it, in that order; the flag word's bit
// 0x10000000 goes to the shelling. Neither the incoming body nor the stored
// tool is changed.
TEST_F(FormTools, RegenerationPlacesCutsShellsAndUnitesInThatOrder)
{
    struct row {
        const char* name;
        unsigned flags;
        const char* shell_call;
    };
    const row rows[] = {{"plain", 0, "shellBody(0.002,0)"},
                        {"thicken_option", moFeature_c::flagThickenOption, "shellBody(0.002,268435456)"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        body_ptr sheet(gcBody_w::fromShape(occt_sheetmetal_plate()));
        moFormToolInstance_c instance(&sheetPart, toolPart.getBody()->copy(1, 0), mgPoint_c(30 * mm, 20 * mm, 0), 2 * mm);
        instance.setFlags(r.flags);
        gc_ClearCallLog();
        gc_SetCallLog(true);
        utStatus_c status;
        body_ptr formed(instance.iRegenGeom(sheet.get(), 0, &status, 0));
        gc_SetCallLog(false);
        ASSERT_NE(formed.get(), sheet.get());
        EXPECT_EQ(status, utStatus_c());
        const std::vector<std::string> expected{"applyXform", "subtract", "subtractBool(1)", r.shell_call, "unite(1)"};
        EXPECT_EQ(kernel_calls({"applyXform", "subtract", "subtractBool", "shellBody", "unite"}), expected);
        EXPECT_NEAR(sheet->volume() / mm3, 4800, 1e-6);
        mgPoint_c lo, hi;
        instance.getToolBody()->getBBox(lo, hi);
        EXPECT_NEAR((lo.x() + hi.x()) / 2 / mm, 0, 1e-6);
        EXPECT_NEAR(lo.z() / mm, -4, 1e-6);
        instance.getPlacedTool()->getBBox(lo, hi);
        EXPECT_NEAR((lo.x() + hi.x()) / 2 / mm, 30, 1e-6);
        EXPECT_NEAR((lo.y() + hi.y()) / 2 / mm, 20, 1e-6);
    }
}

// Every rebuild presses the tool at the same place: the stored tool is never moved.
TEST_F(FormTools, RegeneratingTwiceGivesTheSameBody)
{
    press(toolPart.getBody(), 30, 20);
    struct shape {
        int faces;
        double volume;
        mgPoint_c lo, hi;
    };
    shape seen[2];
    for (shape& s : seen) {
        utStatus_c status;
        gcBody_w* body = sheetPart.regenerateBody(status);
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(status.isOk());
        s.faces = body->faceCount();
        s.volume = body->volume();
        body->getBBox(s.lo, s.hi);
    }
    EXPECT_EQ(seen[0].faces, seen[1].faces);
    EXPECT_NEAR(seen[0].volume / mm3, seen[1].volume / mm3, 1e-9);
    EXPECT_NEAR(seen[0].volume / mm3, 4800 - 50 * pi + 194 * pi, 1e-6);
    EXPECT_NEAR(seen[0].lo.z(), seen[1].lo.z(), 1e-12);
    EXPECT_NEAR(seen[1].lo.z() / mm, -6, 1e-6);
    EXPECT_NEAR(seen[1].hi.x() / mm, 60, 1e-6);
}

// A shelling that fails (the kernel's test seam) gives 20051 with severity 2,
// and the status keeps it past a union that succeeds; the regeneration still
// answers the sheet with the tool's volume cut out, united with the shells
// made before the failure. The tool here reaches through the plate: a piece
// below it and one above, each shelled into a cup of 194 pi mm3.
TEST_F(FormTools, AShellingFailureSurvivesTheUnion)
{
    struct row {
        const char* name;
        double top;     // the tool's top (mm)
        int fail_nth;   // the shelling made to fail
        int cups;       // cups in the formed body
        bool united;    // the union ran
    };
    const row rows[] = {{"only_piece_fails", 2, 1, 0, false},
                        {"second_piece_fails", 6, 2, 1, true},
                        {"first_of_two_fails", 6, 1, 0, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        body_ptr tool(cylinder(0, 0, 5, -4, r.top));
        body_ptr sheet(gcBody_w::fromShape(occt_sheetmetal_plate()));
        moFormToolInstance_c instance(&sheetPart, tool->copy(1, 0), mgPoint_c(30 * mm, 20 * mm, 0), 2 * mm);
        gc_ClearCallLog();
        gc_SetCallLog(true);
        gc_FailNthCall("shellBody", r.fail_nth);
        utStatus_c status;
        body_ptr formed(instance.iRegenGeom(sheet.get(), 0, &status, 0));
        gc_SetCallLog(false);
        gc_ClearCallLog();
        EXPECT_EQ(status, utStatus_c(20051, 2));
        ASSERT_NE(formed, nullptr);
        EXPECT_EQ(formed->check(), 0);
        EXPECT_NEAR(formed->volume() / mm3, 4800 - 50 * pi + r.cups * 194 * pi, 1e-6);
    }
}

// An instance without a tool body (made by default, or loaded: documents
// store none) answers the body it gets with error 20060 and is destroyed
// without touching a body.
TEST_F(FormTools, AnInstanceWithoutAToolBodyAnswersTheIncomingBodyWithAnError)
{
    EXPECT_STRNE(ut_String(20060), "");
    {
        SCOPED_TRACE("default_made");
        moPart_c part;
        part.addFeature(new moImported_c(&part, occt_sheetmetal_plate()));
        auto* instance = new moFormToolInstance_c;
        EXPECT_EQ(instance->getToolBody(), nullptr);
        part.addFeature(instance);
        utStatus_c status;
        gcBody_w* body = part.regenerateBody(status);
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->volume() / mm3, 4800, 1e-6);
        EXPECT_EQ(instance->getLastStatus(), utStatus_c(20060, 2));
        EXPECT_FALSE(status.isOk());
        std::vector<gcBody_w*> shells;
        utStatus_c shelled;
        instance->makeFormedShells(&shelled, body, shells);
        EXPECT_EQ(shelled, utStatus_c(20060, 2));
        EXPECT_TRUE(shells.empty());
    }
    {
        SCOPED_TRACE("loaded");
        {
            moModel_c model;
            model.addFeature(new moFormToolInstance_c(&model, toolPart.getBody()->copy(1, 0),
                                                      mgPoint_c(30 * mm, 20 * mm, 0), 2 * mm));
            moPartDoc_c::store("instance.kvp", model, 0);
        }
        moPart_c loaded;
        moPartDoc_c::load("instance.kvp", loaded);
        ASSERT_EQ(loaded.getFeatureCount(), 1);
        auto* instance = dynamic_cast<moFormToolInstance_c*>(loaded.getFeatureAt(0));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->getToolBody(), nullptr);
        body_ptr sheet(gcBody_w::fromShape(occt_sheetmetal_plate()));
        utStatus_c status;
        EXPECT_EQ(instance->iRegenGeom(sheet.get(), 0, &status, 0), sheet.get());
        EXPECT_EQ(status, utStatus_c(20060, 2));
        EXPECT_NEAR(sheet->volume() / mm3, 4800, 1e-6);
    }
}
}  // namespace

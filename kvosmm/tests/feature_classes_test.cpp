/*
 * Exercises the sheet-metal feature classes in memory, without documents: their class records,
 * default state, names, dependencies, dimensions and bend bookkeeping. Apart from the two
 * class-record tests, the tests run on the sheet_metal_part fixture, whose sheet-metal feature,
 * flatten, sketch and process bends sit in one model. Bends are added through entity_bend and
 * line_bend, and the tests follow how a change to one feature reaches its group, its sketch, the
 * fixed-face records or the shared thickness parameter.
 */
#include "sheet_metal_fixture.h"

#include "moDisplayDim_c.h"
#include "moExtrusion_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moFormTool_c.h"
#include "moObsolete_c.h"
#include "ut_strings.h"

#include <memory>

namespace {
// Every class record: name, schema, base, and whether the class is made by class.
TEST(FeatureClassRecords, NamesSchemasBasesAndFactories)
{
    struct row {
        const char* name;
        const char* base;
        // 0xFFFF is the schema MFC gives to classes that are only dynamic and cannot be
        // serialized. 0x80000001 is schema 1 combined with VERSIONABLE_SCHEMA, which lets a class
        // read records of other schemas itself.
        UINT schema;
        bool created;
    } rows[] = {
        {"moSheetMetalCommon_c", "moBodyFeature_c", 0xFFFF, false},
        {"moSheetMetalBendGroup_c", "moSheetMetalCommon_c", 0xFFFF, false},
        {"moSheetMetal_c", "moSheetMetalCommon_c", 0x80000001, true},
        {"moFlattenBends_c", "moSheetMetalBendGroup_c", 0x80000001, true},
        {"moProcessBends_c", "moSheetMetalBendGroup_c", 0x80000001, true},
        {"moOneBend_c", "moSheetMetalCommon_c", 0x80000001, true},
        {"moFormTool_c", "moBodyFeature_c", 0x80000001, true},
        {"moFormToolInstance_c", "moBodyFeature_c", 0x80000001, true},
        {"moFixedFaceInFlat_c", "CObject", 0x80000001, true},
        {"moBend_c", "CObject", 0x80000001, true},
        {"moUnBendData_c", "CObject", 0x80000001, true},
        {"moUnbend_c", "CObject", 0x80000001, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The lookup goes by name, as it does when an archive meets a class, so a class that is
        // not registered fails here before its fields are compared.
        CRuntimeClass* rc = CRuntimeClass::FromName(r.name);
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(rc->m_wSchema, r.schema);
        ASSERT_NE(rc->m_pBaseClass, nullptr);
        EXPECT_STREQ(rc->m_pBaseClass->m_lpszClassName, r.base);
        // CreateObject gives null for a class without a factory, which is what the two common base
        // classes are expected to do.
        std::unique_ptr<CObject> made(rc->CreateObject());
        EXPECT_EQ(made != nullptr, r.created);
        if (made) {
            // A class that lacks its own runtime declaration would report its base here, and would
            // then be stored under the base's name.
            EXPECT_EQ(made->GetRuntimeClass(), rc);
        }
    }
}

// Objects made by class, as a loader makes them, are in their default state.
TEST(FeatureClassRecords, ObjectsMadeByClassStartAsTheLoaderExpects)
{
    // No model and no constructor arguments are involved, so what is seen below is what a loader
    // finds before it reads the first field.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(moSheetMetal_c)->CreateObject());
    auto* sm = static_cast<moSheetMetal_c*>(made.get());
    // -1.0 marks a thickness that was never measured, as opposed to one of zero.
    EXPECT_EQ(sm->getStoredThickness(), -1.0);
    EXPECT_EQ(sm->getThicknessDim(), nullptr);
    EXPECT_EQ(sm->getFixedFaceRecord(), nullptr);
    EXPECT_EQ(sm->getCompatibility1(), 1);
    EXPECT_EQ(sm->getCommonBendData().getUseParentRadius(), -1);
    std::unique_ptr<CObject> bend(RUNTIME_CLASS(moOneBend_c)->CreateObject());
    auto* b = static_cast<moOneBend_c*>(bend.get());
    // -1 stands for not set in sense, id and fixed side, since 0 is a real value for them.
    EXPECT_EQ(b->getBendSense(), -1);
    EXPECT_EQ(b->getBendId(), -1);
    EXPECT_EQ(b->getFixedSide(), -1);
    EXPECT_EQ(b->getReserved(), -1.0);
    EXPECT_EQ(b->getAngleDim(), nullptr);
    std::unique_ptr<CObject> pb(RUNTIME_CLASS(moProcessBends_c)->CreateObject());
    EXPECT_EQ(static_cast<moProcessBends_c*>(pb.get())->getNextBendId(), -1);
    EXPECT_EQ(static_cast<moProcessBends_c*>(pb.get())->getFlatten(), nullptr);
}

using FeatureSlots = sheet_metal_part;

TEST_F(FeatureSlots, TypeNamesByClassAndBendType)
{
    moOneBend_c* edge = entity_bend(fb, false);
    moOneBend_c* face = entity_bend(fb, true);
    moOneBend_c* line = line_bend(pb, 5.0);
    // The two tools live on the stack and are never added to the model, which would otherwise
    // delete them as well.
    moFormTool_c tool;
    moFormToolInstance_c instance;
    struct row {
        const moFeature_c* feature;
        UINT id;
    } rows[] = {{sm, 20011}, {fb, 20003}, {pb, 20004}, {edge, 20020}, {face, 20021}, {line, 20022}, {&tool, 20050}, {&instance, 20052}};
    for (const row& r : rows) {
        CString name;
        r.feature->getTypeName(name);
        EXPECT_EQ(name, ut_String(r.id)) << r.id;
        // Equality alone would pass if the string table had no entry and both sides were empty, so
        // the text must also exist.
        EXPECT_FALSE(name.IsEmpty());
    }
    // The type follows from what the bend was made from: an edge, a face, or a line in the sketch.
    EXPECT_EQ(edge->getType(), moOneBend_c::edgeBend);
    EXPECT_EQ(face->getType(), moOneBend_c::faceBend);
    EXPECT_EQ(line->getType(), moOneBend_c::lineBend);
}

TEST_F(FeatureSlots, DependentAndParentFeatures)
{
    suObArray dependents;
    fb->addDependentFeatures(dependents);
    // The second call with the same array must not add the sketch again, because callers collect
    // the dependents of several features into one array.
    fb->addDependentFeatures(dependents);
    ASSERT_EQ(dependents.GetSize(), 1);
    EXPECT_EQ(dependents[0], sketch);
    suObArray none;
    pb->addDependentFeatures(none);  // no profile feature follows it
    EXPECT_EQ(none.GetSize(), 0);
    sm->addDependentFeatures(none);
    EXPECT_EQ(none.GetSize(), 0);

    moOneBend_c* bend = line_bend(pb, 3.0);
    struct row {
        moFeature_c* feature;
        std::vector<CObject*> parents;
    } rows[] = {{sm, {}}, {fb, {sm}}, {pb, {sm, fb}}, {bend, {pb}}};
    // The order of the parents counts too: process bends names the sheet-metal feature first and
    // then the flatten, and the vectors are compared element by element.
    for (const row& r : rows) {
        suObList list;
        r.feature->addParentFeatures(list);
        r.feature->addParentFeatures(list);  // no duplicates
        std::vector<CObject*> got;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            got.push_back(list.GetNext(pos));
        EXPECT_EQ(got, r.parents);
    }
    EXPECT_EQ(fb->isSketchOkAfterEdit(), 0);
    EXPECT_EQ(pb->isSketchOkAfterEdit(), 0);
    EXPECT_EQ(sm->showAxisOfCylinderFace(nullptr), 0);
    EXPECT_EQ(bend->showAxisOfCylinderFace(nullptr), 0);
    EXPECT_EQ(sm->forceBodyToDumpTessellation(), 0);
    EXPECT_EQ(fb->forceBodyToDumpTessellation(), 0);
    fb->setTessellationFlag(1);
    EXPECT_EQ(fb->forceBodyToDumpTessellation(), 1);
}

// Copies the list into a vector in list order, so that the tests can compare both the choice and
// the sequence of dimensions.
std::vector<CObject*> ddims(moFeature_c* f)
{
    suObList list;
    f->getDDims(list);
    std::vector<CObject*> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

TEST_F(FeatureSlots, EditableDimensionsByKind)
{
    moOneBend_c* edge = entity_bend(fb, false);
    moOneBend_c* face = entity_bend(fb, true);
    moOneBend_c* line = line_bend(pb, 2.0);
    // A bend found on an edge shows no dimension of its own, one found on a face shows its radius,
    // and one drawn as a line shows its angle.
    EXPECT_EQ(ddims(edge), std::vector<CObject*>{});
    EXPECT_EQ(ddims(face), std::vector<CObject*>{face->getCommonBendData().getRadiusDim()});
    EXPECT_EQ(ddims(line), std::vector<CObject*>{line->getAngleDim()});
    // A sketch-line bend with a radius of its own: the radius first, then the angle.
    line->getCommonBendData().setUseParentRadius(0);
    EXPECT_EQ(ddims(line), (std::vector<CObject*>{line->getCommonBendData().getRadiusDim(), line->getAngleDim()}));
    EXPECT_EQ(ddims(fb), std::vector<CObject*>{});
    moDisplayDim_c* radius = sm->getCommonBendData().getRadiusDim();
    EXPECT_EQ(ddims(sm), std::vector<CObject*>{radius});
    // Creates the thickness dimension, which from then on comes before the radius.
    sm->setThickness(2.0);
    EXPECT_EQ(ddims(sm), (std::vector<CObject*>{sm->getThicknessDim(), radius}));
}

TEST_F(FeatureSlots, DimensionMinimums)
{
    moOneBend_c* bend = line_bend(pb, 1.0);
    sm->setThickness(2.0);
    sm->setAutoReliefRatio(0.5);
    // 7.0 is a marker value: if it is still there after the call, the method did not write a
    // minimum. It is set again before later calls, so an earlier 0.0 cannot pass for a new answer.
    double min = 7.0;
    // The thickness has no minimum, so the answer is 0 and the output stays untouched.
    EXPECT_EQ(sm->getDimMin(sm->getThicknessDim(), min), 0);
    EXPECT_EQ(min, 7.0);
    EXPECT_EQ(sm->getDimMin(sm->getReliefRatioDim(), min), 1);
    EXPECT_EQ(min, 0.0);
    min = 7.0;
    EXPECT_EQ(bend->getDimMin(bend->getAngleDim(), min), 1);
    EXPECT_EQ(min, 0.0);
    min = 7.0;
    EXPECT_EQ(bend->getDimMin(bend->getOrderDim(), min), 1);
    EXPECT_EQ(min, 0.0);
}

using SheetMetalFeature = sheet_metal_part;

TEST_F(SheetMetalFeature, ThicknessIsZeroUntilMeasuredAndBoundToTheSharedParameter)
{
    EXPECT_EQ(sm->getThickness(), 0.0);
    EXPECT_EQ(sm->getThicknessDim(), nullptr);
    // Creates the dimension but records no measure. getThickness goes on answering 0.0 while the
    // stored thickness is -1.0, even though the dimension already holds 1.5.
    sm->setThickness(1.5);
    moDisplayDim_c* dim = sm->getThicknessDim();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(sm->getStoredThickness(), -1.0);
    EXPECT_EQ(sm->getThickness(), 0.0);  // still not measured
    EXPECT_EQ(dim->getDimClass(), RUNTIME_CLASS(ParallelPlaneDistanceDim_c));
    EXPECT_EQ(dim->getNumber(), 2);
    EXPECT_EQ(dim->getFeatureOwner(), sm);
    // Starts at -1 so that the 0 below must have been written by get: the parameter existed
    // already, and neither a new one nor the default 0.0 was used.
    int created = -1;
    moParameter_c* shared =
        model.getSharedParams()->get(RUNTIME_CLASS(moLengthParameter_c), ut_String(11862), 0.0, &created);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(dim->getParameter(), shared);
    EXPECT_EQ(shared->getValue(), 1.5);
    // The measure makes the dimension count but does not overwrite it, so the stored value is 2.0
    // while the thickness in use is 1.5.
    sm->setMeasuredThickness(2.0);
    EXPECT_EQ(sm->getStoredThickness(), 2.0);
    EXPECT_EQ(sm->getThickness(), 1.5);  // the dimension existed: it keeps its value
    sm->setThickness(2.5);
    EXPECT_EQ(sm->getThicknessDim(), dim);
    EXPECT_EQ(sm->getThickness(), 2.5);

    // A sheet-metal feature whose dimension does not exist yet takes the measure.
    moBendAllowData_c data(1, 0.45, 0.0, nullptr, nullptr);
    // Belongs to the model but is not in its history, so it is destroyed at the end of the test
    // and not by the model.
    moSheetMetal_c other(&model, nullptr, 1.0, &data);
    other.setMeasuredThickness(3.0);
    EXPECT_EQ(other.getThickness(), 3.0);
}

TEST_F(SheetMetalFeature, ReliefRatioMakesOneDimensionAndKeepsTheLastValue)
{
    // With no ratio dimension yet, the answer is 0.0; the first set creates the dimension and
    // later ones change its value, so references to it stay valid.
    EXPECT_EQ(sm->getAutoReliefRatio(), 0.0);
    sm->setAutoReliefRatio(0.5);
    moDisplayDim_c* dim = sm->getReliefRatioDim();
    sm->setAutoReliefRatio(1.2);
    EXPECT_EQ(sm->getReliefRatioDim(), dim);
    EXPECT_EQ(sm->getAutoReliefRatio(), 1.2);
    EXPECT_EQ(dim->getNumber(), 3);
    EXPECT_EQ(dim->getDimClass(), RUNTIME_CLASS(moScalerDim_c));
}

// Records which parameter it was offered and returns a fixed answer, so a test can play both an
// extrusion that links and one that declines.
class linking_extrusion_c : public moExtrusion_c {
public:
    linking_extrusion_c(moModel_c* model, int answer) : moExtrusion_c(model, 4.0), m_answer(answer) {}
    int linkParameter(moParameter_c* param) override
    {
        linked = param;
        return m_answer;
    }
    moParameter_c* linked = nullptr;

private:
    int m_answer;
};

TEST_F(SheetMetalFeature, LinkThicknessToExistingDims)
{
    EXPECT_EQ(sm->linkThicknessToExistingDims(), 0);  // no thickness dimension, no extrusion
    sm->setThickness(2.0);
    EXPECT_EQ(sm->linkThicknessToExistingDims(), 0);  // no extrusion
    auto* e1 = new linking_extrusion_c(&model, 1);
    auto* e2 = new linking_extrusion_c(&model, 1);
    model.addFeature(e1);
    model.addFeature(e2);
    // The answer is 1 when every extrusion accepts the link. One that returns 0 turns the whole
    // answer to 0, as the third one does below.
    EXPECT_EQ(sm->linkThicknessToExistingDims(), 1);
    EXPECT_EQ(e1->linked, sm->getThicknessDim()->getParameter());
    EXPECT_EQ(e2->linked, sm->getThicknessDim()->getParameter());
    model.addFeature(new linking_extrusion_c(&model, 0));
    EXPECT_EQ(sm->linkThicknessToExistingDims(), 0);
    // The host's own extrusion links its depth to the thickness.
    auto* plain = new moExtrusion_c(&model, 9.0);
    model.addFeature(plain);
    // The result is not checked here, because the declining extrusion is still in the model and
    // would keep it at 0. What counts is that the depth went from 9.0 to 2.0.
    sm->linkThicknessToExistingDims();
    EXPECT_EQ(plain->getDepthDim()->getValue(), 2.0);
}

TEST_F(SheetMetalFeature, RegenerationMarksFormToolsUpToDateAndKeepsTheBody)
{
    auto* tool = new moFormTool_c;
    sm->addNewFeature(tool, nullptr, 1);
    EXPECT_EQ(tool->needsUpdate(1), 1);
    char token;
    // The address serves as an identity only and there is no real body behind it, so regeneration
    // must hand it back without looking inside.
    gcBody_w* body = reinterpret_cast<gcBody_w*>(&token);
    utStatus_c status;
    EXPECT_EQ(sm->iRegenGeom(body, 0, &status, 0), body);
    // The form tool hangs below the sheet-metal feature and is marked up to date by that feature's
    // regeneration.
    EXPECT_EQ(tool->needsUpdate(1), 0);
    EXPECT_EQ(status, utStatus_c());
}

TEST_F(SheetMetalFeature, FixedFaceIsACopyOfTheGivenReference)
{
    moCompFace_c face(nullptr, nullptr);
    moBendAllowData_c data(1, 0.45, 0.0, nullptr, nullptr);
    moSheetMetal_c withFace(&model, &face, 1.0, &data);
    moFixedFaceInFlat_c* record = withFace.getFixedFaceRecord();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->getFaceRef(), nullptr);
    // The pointers must differ, because the caller's face is a local object that ends with the
    // test while the record lives on in the feature.
    EXPECT_NE(record->getFaceRef(), &face);
    EXPECT_EQ(record->getBend(), nullptr);
    EXPECT_EQ(record->getSide(), -1);
    // Starting from 1 shows that getMarker really writes the zeros.
    double x = 1, y = 1;
    record->getMarker(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    // An edge reference is no face: the record keeps none.
    moCompEdge_c edge(nullptr, nullptr);
    moFixedFaceInFlat_c fromEdge(&edge);
    EXPECT_EQ(fromEdge.getFaceRef(), nullptr);
}

using BendGroups = sheet_metal_part;

TEST_F(BendGroups, RemoveBendTakesOnlyItsOwnBends)
{
    moOneBend_c* mine = line_bend(pb, 1.0);
    moOneBend_c* theirs = entity_bend(fb, false);
    // The number of sketch lines is taken after the line bend has added its own, as the reference
    // for both the refused and the successful removal.
    const int lines = static_cast<int>(sketch->getSketch()->getLinArr().size());
    EXPECT_EQ(pb->removeBend(nullptr), 0);
    // A bend of another group is refused with 0, and neither its state nor its group changes.
    EXPECT_EQ(pb->removeBend(theirs), 0);
    EXPECT_EQ(theirs->getState(), moFeature_c::stateNormal);
    EXPECT_EQ(fb->getBendCount(), 1);
    EXPECT_EQ(static_cast<int>(sketch->getSketch()->getLinArr().size()), lines);

    // Clears the flatten's update flag first, so that finding it set later can only come from the
    // removal.
    fb->setNeedsUpdate(0, 1);
    ASSERT_EQ(pb->removeBend(mine), 1);
    EXPECT_EQ(mine->getState(), moFeature_c::stateDeleted);
    EXPECT_EQ(pb->getBendCount(), 0);
    EXPECT_EQ(mine->getSketchLine(), nullptr);
    // Removing a drawn bend also takes its line out of the sketch; left there, the line would have
    // no bend to belong to.
    EXPECT_EQ(static_cast<int>(sketch->getSketch()->getLinArr().size()), lines - 1);
    EXPECT_EQ(fb->needsUpdate(1), 1);  // the process-bends feature marks its flatten
    EXPECT_EQ(pb->hasFeatures(RUNTIME_CLASS(moOneBend_c)), 0);
}

TEST_F(BendGroups, RemovingTheFixedBendClearsTheFixedFaceRecords)
{
    moOneBend_c* found = entity_bend(fb, false);
    moOneBend_c* drawn = line_bend(pb, 1.0);
    // The record passes to the feature with setFixedFaceRecord; the raw pointer is kept to see
    // that the same record is emptied and not replaced.
    auto* smRecord = new moFixedFaceInFlat_c(found, 0);
    sm->setFixedFaceRecord(smRecord);
    auto* pbRecord = new moFixedFaceInFlat_c(drawn, 1);
    pb->setFixedFaceRecord(pbRecord);
    EXPECT_EQ(fb->removeBend(found), 1);
    EXPECT_EQ(smRecord->getBend(), nullptr);
    // Without its bend the side means nothing, so it returns to -1 as in a record made from a
    // face.
    EXPECT_EQ(smRecord->getSide(), -1);
    EXPECT_EQ(pb->removeBend(drawn), 1);
    EXPECT_EQ(pbRecord->getBend(), nullptr);
}

TEST_F(BendGroups, AutoReliefIsInUseWhenABendHasAReliefFlag)
{
    EXPECT_EQ(fb->isUsingAutoRelief(), 0);
    moOneBend_c* a = entity_bend(fb, false);
    moOneBend_c* b = entity_bend(fb, false);
    EXPECT_EQ(fb->isUsingAutoRelief(), 0);
    b->setRelief(1, 1);
    // Index 2 asks for the relief as a whole: it answers 1 although just flag 1 is set, and 0 for
    // the bend with no flag.
    EXPECT_EQ(b->getRelief(2), 1);
    EXPECT_EQ(a->getRelief(2), 0);
    EXPECT_EQ(fb->isUsingAutoRelief(), 1);
}

// A whole history with every class, torn down by its model (the sanitizers
// watch for leaks and double frees).
TEST_F(BendGroups, TearingDownAHistoryOfEveryClassIsClean)
{
    sm->setThickness(2.0);
    sm->setAutoReliefRatio(0.5);
    // The fixed-face record refers to a bend that the flatten owns, so teardown must free each of
    // them once, whatever the order.
    sm->setFixedFaceRecord(new moFixedFaceInFlat_c(entity_bend(fb, true), 0));
    entity_bend(fb, false);
    pb->setFixedFaceRecord(new moFixedFaceInFlat_c(line_bend(pb, 4.0), 1));
    moOneBend_c* gone = line_bend(pb, 6.0);
    // A removed bend has left the array but still has to be freed with the history, which is the
    // case that a teardown going by the array alone would leak.
    pb->removeBend(gone);
    sm->addNewFeature(new moFormTool_c, nullptr, 1);
    model.addFeature(new moFormToolInstance_c);
    model.addFeature(new moExtrusion_c(&model, 1.0));
    // There is nothing to compare here; the check happens when the fixture destroys the model
    // after the test body.
    SUCCEED();
}
}  // namespace

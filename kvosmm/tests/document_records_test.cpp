/*
 * Checks how a part document is stored and loaded, field by field, across document versions and on
 * damaged input. A rich_part goes through store and load, and the expect_same helpers compare both
 * models; documents of older versions are put together record by record with old_document_writer.
 * Failing loads run inside catch_raised, which turns an exception into a value whose kind, cause
 * and message can be compared. The tests share fixed file names in the working directory, so each
 * one writes its file before loading it, and tests run in parallel there would disturb each other.
 */
#include "bend_table_fixture.h"
#include "document_fixture.h"

#include "moBendAllowData_c.h"
#include "moExtrusion_c.h"
#include "moFormTool_c.h"
#include "moObsolete_c.h"
#include "sgSketch.h"
#include "ut_strings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
// The cast is unchecked, so the caller must know the history order or confirm the class with
// IsKindOf before it relies on the result.
template <class T>
T* nth(moConcept_c& c, int i)
{
    return static_cast<T*>(c.getFeatureAt(i));
}

// A part of every class that stores: SM (kind-0 allowance with its table
// loaded, measured thickness bound to the shared thickness, automatic relief,
// fixed face on a flatten bend with its marker), FB with two edge bends and a
// deleted one, the bend sketch, PB with a sketch-line bend and its fixed face,
// then a form tool and an extrusion.
struct rich_part {
    // The features below are raw pointers into this model's history, so they are valid only while
    // the rich_part lives.
    moModel_c model;
    moSheetMetal_c* sm;
    moFlattenBends_c* fb;
    moProfileFeature_c* sketch;
    moProcessBends_c* pb;
    moProfileFeature_c* pbSketch;
    // By the end of the constructor gone, kept and line2 are all deleted, but in two ways:
    // removeBend took gone out of its group's array, while deleteFeature left kept and line2 in
    // theirs.
    moOneBend_c *e1, *e2, *gone, *kept, *line, *line2;

    rich_part()
    {
        // The table file has to be on disk before the allowance data that names it is asked for a
        // value further down.
        write_text("rich.btl", bend_table_text(sample_grid()));
        CString table("rich.btl");
        moBendAllowData_c data(0, 0.4, 0.7, &table, nullptr);
        auto* face = new moCompFace_c(nullptr, nullptr);
        // The id 17 is arbitrary but distinct, so the loaded fixed face can be recognised by it.
        face->setEntityId(17);
        sm = new moSheetMetal_c(&model, face, 2.5, &data);
        // The feature keeps its own copy of the face reference, so this one still belongs to the
        // constructor and is freed here.
        delete face;
        model.addFeature(sm);
        // No thickness dimension exists yet, so the measure also creates one with the value 1.5.
        // Had setThickness come first, the dimension would have kept its earlier value.
        sm->setMeasuredThickness(1.5);
        sm->setAutoRelief(1);
        sm->setAutoReliefRatio(0.6);
        utStatus_c status;
        // Called for its side effect: the lookup loads the table into the allowance data, so that
        // the stored record carries the axes and values. The returned allowance is not used.
        sm->getCommonBendData().getAllowanceData()->getTableAllowance(1.5, 1.0, 1.0, status);
        // The radius -1.0 leaves the group on its parent's radius; after loading, its first bend
        // answers 2.5, the radius given to the sheet-metal feature.
        fb = new moFlattenBends_c(&model, sm, -1.0, nullptr);
        model.addFeature(fb);
        e1 = add_edge_bend(fb, 1.2, 2);
        e2 = add_edge_bend(fb, 0.8, 0);
        // The second bend gets a relief flag and a bend sense that differ from the first one's, so
        // a mix-up of bends or of the two flags shows in the comparison.
        e2->setRelief(0, 1);
        e2->setBendSense(0);
        gone = add_edge_bend(fb, 0.5, 1);
        sketch = new moProfileFeature_c(&model, mgPoint_c(1, 2, 0), mgVector_c(0, 0, 1), mgVector_c(1, 1, 0));
        model.addFeature(sketch);
        sketch->setSketchEditable(0);
        pb = new moProcessBends_c(&model, fb, sm);
        model.addFeature(pb);
        line = new moOneBend_c(pb, nullptr, 0);
        pb->addBend(line);
        // Draws the bend line into the sketch that follows the flatten, from (5, 0) to (5, 9). The
        // sketch must already be in the model, and the loaded bend has to find this same line
        // again.
        line->updateSketchLine(sketch, mgPoint_c(5, 0, 0), mgPoint_c(5, 9, 0));
        line->setAngle(2.0);
        line->setOrder(3, 1);
        line->setRelief(1, 1);
        line2 = new moOneBend_c(pb, nullptr, 1);
        pb->addBend(line2);
        pbSketch = new moProfileFeature_c(&model, mgPoint_c(), mgVector_c(0, 0, 1), mgVector_c(1, 0, 0));
        model.addFeature(pbSketch);
        // The record exists because the sheet-metal feature was constructed with a face; here it
        // is tied to the first edge bend, side 1.
        sm->getFixedFaceRecord()->setBend(e1, 1);
        sm->getFixedFaceRecord()->setMarker(3.25, -4.5);
        // The process-bends fixed face names a bend that is deleted (still in the array).
        auto* pbFixed = new moFixedFaceInFlat_c(line2, 0);
        pbFixed->setMarker(7, 8);
        pb->setFixedFaceRecord(pbFixed);
        pb->setStoredWord(5);
        // Marks the bend deleted but leaves it in the array, so the process-bends feature still
        // counts two bends until it is stored.
        pb->deleteFeature(line2, 0);
        fb->removeBend(gone);
        // A deleted bend the flatten's array still holds.
        kept = add_edge_bend(fb, 0.3, 0);
        fb->deleteFeature(kept, 0);
        model.addFeature(new moExtrusion_c(&model, 4.0));
        // The form tool is filed under the sheet-metal feature, not in the model's own list, which
        // therefore ends with six features.
        sm->addNewFeature(new moFormTool_c, nullptr, 1);
    }
    // Adds an edge bend to the group. The edge's entity id is 100 plus the group's next bend id,
    // read before the bend joins, so a next id of 2 gives edge 102 and the edges stay
    // distinguishable after loading. The edge reference is handed to the bend and not deleted
    // here, unlike the face in the constructor.
    moOneBend_c* add_edge_bend(moFlattenBends_c* group, double angle, int order)
    {
        auto* edge = new moCompEdge_c(nullptr, nullptr);
        edge->setEntityId(100 + group->getNextBendId());
        auto* b = new moOneBend_c(group, edge);
        group->addBend(b);
        b->setAngle(angle);
        b->setOrder(order, 1);
        return b;
    }
};

// Compares two dimensions by value and checks that the second belongs to owner. The owner is
// passed in because the two dimensions live in different models, so their owner pointers can never
// be equal. Values are compared exactly, since a stored double must come back bit for bit.
void expect_same_dim(const moDisplayDim_c* a, const moDisplayDim_c* b, const moFeature_c* owner)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    // The assertion above has settled that both are null or neither is, so testing one is enough;
    // two absent dimensions count as equal.
    if (!a)
        return;
    EXPECT_EQ(a->GetRuntimeClass(), b->GetRuntimeClass());
    EXPECT_EQ(a->getDimClass(), b->getDimClass());
    EXPECT_EQ(a->getValue(), b->getValue());
    EXPECT_EQ(a->getNumber(), b->getNumber());
    EXPECT_EQ(b->getFeatureOwner(), owner);
}

// Two absent allowances pass, which is the case of a feature that holds no data of its own. An
// ASSERT in this helper ends the helper only, and the calling test runs on.
void expect_same_allowance(const moBendAllowData_c* a, const moBendAllowData_c* b, const moFeature_c* owner)
{
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a)
        return;
    EXPECT_EQ(a->getKind(), b->getKind());
    EXPECT_EQ(a->getFlags(), b->getFlags());
    CString na, nb;
    a->getTableName(na);
    b->getTableName(nb);
    EXPECT_EQ(na, nb);
    expect_same_dim(a->getKfactorDim(), b->getKfactorDim(), owner);
    expect_same_dim(a->getAllowanceDim(), b->getAllowanceDim(), owner);
    EXPECT_EQ(a->hasTable(), b->hasTable());
    EXPECT_EQ(a->getThicknessAxis(), b->getThicknessAxis());
    EXPECT_EQ(a->getRadiusAxis(), b->getRadiusAxis());
    EXPECT_EQ(a->getAngleAxis(), b->getAngleAxis());
    // A difference in hasTable was already reported above; the values are walked only when both
    // sides have a table to read.
    if (a->hasTable() && b->hasTable()) {
        // The loops follow the argument order of tableValue: thickness, then angle, then radius.
        // With 2 thicknesses, 3 angles and 4 radii that makes 24 comparisons.
        for (size_t t = 0; t < a->getThicknessAxis().size(); ++t)
            for (size_t g = 0; g < a->getAngleAxis().size(); ++g)
                for (size_t r = 0; r < a->getRadiusAxis().size(); ++r)
                    EXPECT_EQ(a->tableValue(int(t), int(g), int(r)), b->tableValue(int(t), int(g), int(r)));
    }
}

// Compares what all sheet-metal features share. Owners are checked against b, the loaded feature,
// so a dimension still pointing at another feature fails here.
void expect_same_common(const moSheetMetalCommon_c* a, const moSheetMetalCommon_c* b)
{
    const moCommonBendData_c &x = a->getCommonBendData(), &y = b->getCommonBendData();
    EXPECT_EQ(x.getUseParentRadius(), y.getUseParentRadius());
    EXPECT_EQ(x.getUseParentAllowance(), y.getUseParentAllowance());
    expect_same_dim(x.getRadiusDim(), y.getRadiusDim(), b);
    // Takes the data the feature holds itself, not an allowance it would get from its parent, so
    // inheriting where the stored feature had its own data is a failure.
    expect_same_allowance(x.getOwnAllowanceData(), y.getOwnAllowanceData(), b);
    // The compatibility words are checked against 1 instead of against a, because the loader sets
    // them from the document's version: VersionGates shows 1 from version 758 and 0 below it.
    EXPECT_EQ(b->getCompatibility1(), 1);
    EXPECT_EQ(b->getCompatibility2(), 1);
    EXPECT_EQ(a->name(), b->name());
    EXPECT_EQ(a->getState(), b->getState());
}

void expect_same_bend(const moOneBend_c* a, const moOneBend_c* b)
{
    expect_same_common(a, b);
    EXPECT_EQ(a->getType(), b->getType());
    expect_same_dim(a->getAngleDim(), b->getAngleDim(), b);
    expect_same_dim(a->getOrderDim(), b->getOrderDim(), b);
    EXPECT_EQ(a->getBendSense(), b->getBendSense());
    EXPECT_EQ(a->getBendId(), b->getBendId());
    EXPECT_EQ(a->getFixedSide(), b->getFixedSide());
    EXPECT_EQ(a->getRelief(0), b->getRelief(0));
    EXPECT_EQ(a->getRelief(1), b->getRelief(1));
    EXPECT_EQ(a->getReserved(), b->getReserved());
    EXPECT_EQ(a->getSketchLineId(), b->getSketchLineId());
    // A sketch-line bend is built with a null edge, so there the sketch line id compared above
    // takes the place of the entity id.
    if (a->getEdgeRef()) {
        EXPECT_EQ(a->getEdgeRef()->getEntityId(), b->getEdgeRef()->getEntityId());
    }
}

// Reads one object after `skip` bytes, with no loader context; what the read
// made is freed whatever happens.
void read_one_object(const char* path, UINT skip)
{
    CFile file;
    file.Open(path, CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    // The bytes are read through the archive and thrown away, which moves its position to the
    // start of the object.
    std::vector<char> header(skip);
    ar.Read(header.data(), skip);
    try {
        // Passing null asks for an object of any class, so the class check that the history makes
        // does not get in the way of the record's own answer.
        ar.ReadObject(nullptr);
    } catch (...) {
        // Even a read that fails halfway has entered its objects in the archive's list. With no
        // model to own them, they must be deleted here before the exception goes on.
        for (const CArchive::loaded_object& o : ar.GetLoadedObjects())
            delete o.object;
        // Rethrows the same exception, so that catch_raised in the caller still sees its kind and
        // cause.
        throw;
    }
    for (const CArchive::loaded_object& o : ar.GetLoadedObjects())
        delete o.object;
}

TEST(DocumentRecords, APartOfEveryClassLoadsWithEqualFields)
{
    rich_part part;
    // Three are e1, e2 and kept; gone had already left the array through removeBend. The two of
    // the process-bends feature are line and line2.
    ASSERT_EQ(part.fb->getBendCount(), 3);
    ASSERT_EQ(part.pb->getBendCount(), 2);
    // Storing also changes the model in memory, so the bend counts above have to be taken before
    // this call and the ones below after it.
    moPartDoc_c::store("rich.kvp", part.model, 0);
    ASSERT_EQ(moPartDoc_c::readVersion("rich.kvp"), 0);
    // Written, the deleted bends leave the arrays in memory too; the fixed face
    // on a deleted bend was written with none.
    EXPECT_EQ(part.fb->getBendCount(), 2);
    EXPECT_EQ(part.pb->getBendCount(), 1);
    EXPECT_EQ(part.pb->getFixedFaceRecord()->getBend(), nullptr);
    moModel_c loaded;
    moPartDoc_c::load("rich.kvp", loaded);
    // Top-level features only, in history order: sheet metal, flatten, bend sketch, process bends,
    // its sketch, extrusion. Bends and the form tool hang below their own parents.
    ASSERT_EQ(loaded.getFeatureCount(), 6);
    auto* sm = nth<moSheetMetal_c>(loaded, 0);
    auto* fb = nth<moFlattenBends_c>(loaded, 1);
    auto* sketch = nth<moProfileFeature_c>(loaded, 2);
    auto* pb = nth<moProcessBends_c>(loaded, 3);
    // These checks make good the unchecked casts of nth; being assertions, they stop the test
    // before a pointer of another class is used.
    ASSERT_TRUE(sm->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)));
    ASSERT_TRUE(fb->IsKindOf(RUNTIME_CLASS(moFlattenBends_c)));
    ASSERT_TRUE(sketch->IsKindOf(RUNTIME_CLASS(moProfileFeature_c)));
    ASSERT_TRUE(pb->IsKindOf(RUNTIME_CLASS(moProcessBends_c)));
    auto* pbSketch = nth<moProfileFeature_c>(loaded, 4);
    EXPECT_TRUE(loaded.getFeatureAt(5)->IsKindOf(RUNTIME_CLASS(moExtrusion_c)));
    // The sketch after the process-bends feature keeps its sketch editable, not its plane.
    EXPECT_EQ(pbSketch->isSketchEditable(), 1);
    EXPECT_EQ(pbSketch->isSketchPlaneEditable(), 0);

    // The sheet-metal feature.
    expect_same_common(part.sm, sm);
    EXPECT_EQ(sm->getStoredThickness(), 1.5);
    expect_same_dim(part.sm->getThicknessDim(), sm->getThicknessDim(), sm);
    // Sharing is a link and not a number, so it is checked apart from the value: the loaded
    // dimension must again be bound to the shared parameter with the name of string 11862.
    EXPECT_TRUE(sm->getThicknessDim()->getModelDimH()->isShared());
    EXPECT_EQ(sm->getThicknessDim()->getParameter()->getName(), ut_String(11862));
    EXPECT_EQ(sm->getAutoRelief(), 1);
    expect_same_dim(part.sm->getReliefRatioDim(), sm->getReliefRatioDim(), sm);
    EXPECT_EQ(sm->getModelOwner(), &loaded);
    ASSERT_EQ(sm->getFeatureCount(), 1);
    EXPECT_TRUE(sm->getFeatureAt(0)->IsKindOf(RUNTIME_CLASS(moFormTool_c)));
    ASSERT_NE(sm->getFixedFaceRecord(), nullptr);
    double x, y;
    sm->getFixedFaceRecord()->getMarker(x, y);
    EXPECT_EQ(x, 3.25);
    EXPECT_EQ(y, -4.5);
    EXPECT_EQ(sm->getFixedFaceRecord()->getSide(), 1);
    EXPECT_EQ(sm->getFixedFaceRecord()->getFaceRef()->getEntityId(), 17);
    // The loaded table answers without its file.
    ASSERT_EQ(std::remove("rich.btl"), 0);
    utStatus_c status;
    // The method takes the angle in radians, hence 60 * deg, while the reference function takes 60
    // degrees. The result is interpolated, so a tolerance of 1e-9 replaces exact equality.
    EXPECT_NEAR(sm->getCommonBendData().getAllowanceData()->getBendAllowance(1.5, 60 * deg, 1.0, status),
                reference_trilinear(sample_grid(), 1.5, 60, 1.0), 1e-9);
    EXPECT_EQ(status, utStatus_c());

    // The flatten: its bends, the deleted one written and dropped again.
    expect_same_common(part.fb, fb);
    EXPECT_EQ(fb->getCommonBendData().getParent(), sm);
    // The array and the sub-features are counted separately: four bends were added, so four
    // sub-features come back, with gone at index 2 and kept at 3 marked deleted, but just e1 and
    // e2 are in the array.
    ASSERT_EQ(fb->getBendCount(), 2);
    EXPECT_EQ(fb->getFeatureCount(), 4);
    EXPECT_EQ(nth<moOneBend_c>(*fb, 2)->getState(), moFeature_c::stateDeleted);
    EXPECT_EQ(nth<moOneBend_c>(*fb, 3)->getState(), moFeature_c::stateDeleted);
    expect_same_bend(part.e1, fb->getBend(0));
    expect_same_bend(part.e2, fb->getBend(1));
    // Compares pointers: the record must refer to the very bend object of the loaded group, not to
    // a second copy read for the record.
    EXPECT_EQ(sm->getFixedFaceRecord()->getBend(), fb->getBend(0));
    // Four bends were added and two of them deleted; the expected 4 shows that deleting bends does
    // not bring the next id back down.
    EXPECT_EQ(fb->getNextBendId(), 4);
    EXPECT_EQ(fb->getBend(0)->getCommonBendData().getBendRadius(), 2.5);

    // The bend sketch: both ways non-editable after the flatten's pass two.
    EXPECT_EQ(sketch->isSketchEditable(), 0);
    EXPECT_EQ(sketch->isSketchPlaneEditable(), 0);
    EXPECT_EQ(sketch->getSketch()->getLinArr(), part.sketch->getSketch()->getLinArr());

    // The process-bends feature finds its flatten and keeps its line bend.
    expect_same_common(part.pb, pb);
    // The link must lead to the flatten inside the loaded model, hence the pointer comparison.
    EXPECT_EQ(pb->getFlatten(), fb);
    EXPECT_EQ(pb->getStoredWord(), 5);
    ASSERT_EQ(pb->getBendCount(), 1);
    moOneBend_c* line = pb->getBend(0);
    expect_same_bend(part.line, line);
    ASSERT_NE(line->getSketchLine(), nullptr);
    // The line has to be found inside the loaded bend sketch itself, since a detached copy with
    // equal end points would no longer follow the sketch.
    EXPECT_EQ(line->getSketchLine()->getSketch(), sketch->getSketch());
    EXPECT_TRUE(line->getSketchLine()->isValid());
    EXPECT_EQ(line->getSketchLine()->getEndPt(), part.line->getSketchLine()->getEndPt());
    // The record outlives its bend: bend null and side -1, although it was made with side 0, while
    // the marker (7, 8) is kept.
    ASSERT_NE(pb->getFixedFaceRecord(), nullptr);
    EXPECT_EQ(pb->getFixedFaceRecord()->getBend(), nullptr);
    EXPECT_EQ(pb->getFixedFaceRecord()->getSide(), -1);
    pb->getFixedFaceRecord()->getMarker(x, y);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);
}

// One record of each version gate, written in that version's field order.
struct gate_doc {
    int V;
    // Not zero, so that the reset to 0 in documents before 628 can be told from a value that was
    // read.
    int order = 3;
    // Entity id of the fixed face as documents before 622 hold it. With 0 there is no face and the
    // loader makes no fixed-face record.
    int old_face = 0;
    // A value of -1.0 stands for a thickness that was never measured; the refusal test relies on
    // that.
    double thickness = 2.0;
};

// Writes a document of four features in the layout of version g.V: sheet metal, flatten with one
// bend, a sketch, process bends. The loader reads by position, so each field must be written
// exactly when that version has it, or everything after it shifts.
void write_gate_doc(const char* path, const gate_doc& g)
{
    old_document_writer w(path, g.V);
    // Tokens give the records an identity before they are written, so that one record can refer to
    // another, as both groups do to the sheet-metal feature.
    CObject *sm = w.token(), *fb = w.token(), *pb = w.token(), *b1 = w.token();
    *w.ar << DWORD(4);
    old_document_writer::allowance data;
    // Kind 2 with a K-factor of 0.33 and an allowance of 0.000005, so small that the loader is
    // expected to turn it into 0.
    data.kind = 2;
    data.k = 0.33;
    data.value = 0.000005;
    // The record's bend stays null: a bend written first inside it would bring
    // its whole group along (the round trip covers a fixed bend).
    old_document_writer::fixed_face fixed{nullptr, 1, 9, 1.5, 2.5};
    // Both forms of the fixed face are passed and the version decides which one counts: the record
    // from 622, the plain face id before. Both use id 9 in the rows that expect a face, so one
    // check covers them.
    w.sheet_metal(sm, data, 2.0, g.thickness, 1, 0.75, &fixed, g.old_face);
    old_document_writer::bend edge{b1};
    edge.angle = 1.25;
    edge.order = static_cast<DWORD>(g.order);
    edge.sense = 0;
    // Side and relief differ from their defaults of -1 and 0, so a version that does not store
    // them is recognised by the default coming back.
    edge.fixed_side = 1;
    edge.relief0 = 1;
    w.group(RUNTIME_CLASS(moFlattenBends_c), fb, "FB", sm, {edge});
    // A real sketch feature without a model, written between the groups so that it follows the
    // flatten in the history and process bends gets index 3.
    moProfileFeature_c profile(nullptr, mgPoint_c(), mgVector_c(0, 0, 1), mgVector_c(1, 0, 0));
    w.object(&profile);
    w.group(RUNTIME_CLASS(moProcessBends_c), pb, "PB", sm, {});
    // The tail of the process-bends record grows with the version: 604 gets neither field, 605 to
    // 621 the null object, 622 and later the null object and the word.
    if (g.V >= 605)
        w.object(nullptr);
    if (g.V >= 622)
        *w.ar << 0;
}

// Loads one document per row and checks which fields were read and which took a default. The rows
// stand in pairs on both sides of a gate, such as 758 and 757 for the compatibility words or 594
// and 593 for the automatic relief, so a gate moved by one version fails.
TEST(DocumentRecords, VersionGates)
{
    struct row {
        // The braces fill version, order and old face in that order; {621, 3, 9} is version 621
        // with order 3 and face 9, and the thickness stays 2.0.
        gate_doc doc;
        int compat;          // both compatibility words
        int autoRelief;      // read from 594
        bool reliefDim;      // from 594
        int fixedSide;       // from 479 (else -1)
        int relief0;         // from 599
        int order;           // orders of documents before 628 load as 0
        int pbWord;          // stored word: 1 before 605, else what was stored (0)
        bool faceRecord;     // the old face (before 622) or the record (from 622)
    } rows[] = {
        {{822}, 1, 1, true, 1, 1, 3, 0, true},   {{758}, 1, 1, true, 1, 1, 3, 0, true},
        {{757}, 0, 1, true, 1, 1, 3, 0, true},   {{628}, 0, 1, true, 1, 1, 3, 0, true},
        {{627}, 0, 1, true, 1, 1, 0, 0, true},   {{622}, 0, 1, true, 1, 1, 0, 0, true},
        {{621, 3, 9}, 0, 1, true, 1, 1, 0, 0, true}, {{621, 3, 0}, 0, 1, true, 1, 1, 0, 0, false},
        {{605, 3, 9}, 0, 1, true, 1, 1, 0, 0, true}, {{604, 3, 9}, 0, 1, true, 1, 1, 0, 1, true},
        {{599, 3, 9}, 0, 1, true, 1, 1, 0, 1, true}, {{598, 3, 9}, 0, 1, true, 1, 0, 0, 1, true},
        {{594, 3, 9}, 0, 1, true, 1, 0, 0, 1, true}, {{593, 3, 9}, 0, 0, false, 1, 0, 0, 1, true},
        {{580, 3, 9}, 0, 0, false, 1, 0, 0, 1, true}, {{579, 3, 9}, 0, 0, false, 1, 0, 0, 1, true},
        {{482, 3, 9}, 0, 0, false, 1, 0, 0, 1, true}, {{481, 3, 9}, 0, 0, false, 1, 0, 0, 1, true},
        {{479, 3, 9}, 0, 0, false, 1, 0, 0, 1, true}, {{478, 3, 9}, 0, 0, false, -1, 0, 0, 1, true},
        {{474, 3, 9}, 0, 0, false, -1, 0, 0, 1, true}, {{473, 3, 9}, 0, 0, false, -1, 0, 0, 1, true},
        {{471, 3, 9}, 0, 0, false, -1, 0, 0, 1, true}, {{470, 3, 9}, 0, 0, false, -1, 0, 0, 1, true},
        {{469, 3, 9}, 0, 0, false, -1, 0, 0, 1, true}, {{447, 3, 9}, 0, 0, false, -1, 0, 0, 1, true},
    };
    for (const row& r : rows) {
        const int V = r.doc.V;
        SCOPED_TRACE(testing::Message() << "version " << V << " old face " << r.doc.old_face);
        write_gate_doc("gate.kvp", r.doc);
        moModel_c model;
        // The exception is caught so that the assertion below can print its cause and message
        // along with the version of the row.
        raised failure = catch_raised([&] { moPartDoc_c::load("gate.kvp", model); });
        ASSERT_EQ(failure.kind, raised::nothing) << failure.cause << " " << failure.message;
        ASSERT_EQ(model.getFeatureCount(), 4);
        auto* sm = nth<moSheetMetal_c>(model, 0);
        auto* fb = nth<moFlattenBends_c>(model, 1);
        auto* pb = nth<moProcessBends_c>(model, 3);
        ASSERT_EQ(fb->getBendCount(), 1);
        moOneBend_c* bend = fb->getBend(0);
        // The sheet-metal feature, both groups and the bend each read the words for themselves, so
        // all four are checked.
        for (moSheetMetalCommon_c* f : std::vector<moSheetMetalCommon_c*>{sm, fb, pb, bend}) {
            EXPECT_EQ(f->getCompatibility1(), r.compat);
            EXPECT_EQ(f->getCompatibility2(), r.compat);
        }
        EXPECT_EQ(sm->getAutoRelief(), r.autoRelief);
        EXPECT_EQ(sm->getReliefRatioDim() != nullptr, r.reliefDim);
        EXPECT_EQ(bend->getFixedSide(), r.fixedSide);
        EXPECT_EQ(bend->getRelief(0), r.relief0);
        EXPECT_EQ(bend->getOrder(), r.order);
        EXPECT_EQ(pb->getStoredWord(), r.pbWord);
        // The written record names just the sheet-metal feature as parent, yet the loaded feature
        // has to end up linked to the flatten before it.
        EXPECT_EQ(pb->getFlatten(), fb);
        EXPECT_EQ(sm->getFixedFaceRecord() != nullptr, r.faceRecord);
        if (sm->getFixedFaceRecord()) {
            // From 622 the record (with its bend and marker); before, a record made from the old face.
            EXPECT_EQ(sm->getFixedFaceRecord()->getFaceRef()->getEntityId(), 9);
            // The old face id carries neither side nor marker, so before 622 the record starts
            // with side -1 and marker 0, whereas the newer record brings 1 and 1.5.
            EXPECT_EQ(sm->getFixedFaceRecord()->getSide(), V >= 622 ? 1 : -1);
            double x, y;
            sm->getFixedFaceRecord()->getMarker(x, y);
            EXPECT_EQ(x, V >= 622 ? 1.5 : 0.0);
        }
        // Every version holds the values as dimensions after pass two, with
        // their numbers; old raw values became dimensions of the feature.
        const moCommonBendData_c& data = sm->getCommonBendData();
        ASSERT_NE(data.getRadiusDim(), nullptr);
        EXPECT_EQ(data.getRadiusDim()->getValue(), 2.0);
        // Numbers are fixed per role: radius 1, K-factor 2, allowance 3, bend angle 4, order 5.
        // They are not unique within a feature, since the thickness below also has number 2.
        EXPECT_EQ(data.getRadiusDim()->getNumber(), 1);
        EXPECT_EQ(data.getRadiusDim()->getFeatureOwner(), sm);
        const moBendAllowData_c* allowance = data.getOwnAllowanceData();
        ASSERT_NE(allowance, nullptr);
        EXPECT_EQ(allowance->getKind(), 2);
        EXPECT_EQ(allowance->getKfactor(), 0.33);
        EXPECT_EQ(allowance->getKfactorDim()->getNumber(), 2);
        EXPECT_EQ(allowance->getAllowance(), 0.0);  // 0.000005 is no allowance
        EXPECT_EQ(allowance->getAllowanceDim()->getNumber(), 3);
        EXPECT_EQ(allowance->getAllowanceDim()->getFeatureOwner(), sm);
        EXPECT_EQ(allowance->getKfactorDim()->getModel(), &model);
        EXPECT_DOUBLE_EQ(bend->getAngle(), 1.25);
        EXPECT_EQ(bend->getAngleDim()->getNumber(), 4);
        EXPECT_EQ(bend->getOrderDim()->getNumber(), 5);
        EXPECT_EQ(bend->getAngleDim()->getFeatureOwner(), bend);
        EXPECT_EQ(bend->getBendSense(), 0);
        // Thickness: a dimension from 580; before, made in pass two from the stored value, unbound.
        ASSERT_NE(sm->getThicknessDim(), nullptr);
        EXPECT_EQ(sm->getThicknessDim()->getValue(), 2.0);
        EXPECT_EQ(sm->getThicknessDim()->getNumber(), 2);
        // In these documents the thickness is not bound to the shared parameter, unlike in the
        // round trip, where the binding itself was stored.
        EXPECT_FALSE(sm->getThicknessDim()->getModelDimH()->isShared());
        EXPECT_EQ(sm->getThickness(), 2.0);
    }
}

TEST(DocumentRecords, RefusalsAndTheFileExceptionOfPassTwo)
{
    struct row {
        const char* what;
        int V;
        double thickness;
        raised::kind_e kind;
        int cause;
        UINT message;
        // Compared only for save_load errors, where 1 means loading and 0 storing; -1 fills the
        // rows that do not use it.
        int loading;
    } rows[] = {
        {"below 447", 446, 2.0, raised::save_load, 0, 20010, 1},
        {"thickness never measured before 580", 579, -1.0, raised::file, CFileException::genericException, 0, -1},
        {"measured before 580", 579, 2.5, raised::nothing, 0, 0, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gate_doc g{r.V};
        g.old_face = 9;
        g.thickness = r.thickness;
        write_gate_doc("refused.kvp", g);
        moModel_c model;
        raised got = catch_raised([&] { moPartDoc_c::load("refused.kvp", model); });
        EXPECT_EQ(got.kind, r.kind);
        // Each kind of exception fills its own fields, so message and loading are compared for one
        // kind, cause and OS error for the other.
        if (r.kind == raised::save_load) {
            EXPECT_EQ(got.message, r.message);
            EXPECT_EQ(got.loading, r.loading);
        }
        if (r.kind == raised::file) {
            EXPECT_EQ(got.cause, r.cause);
            EXPECT_EQ(got.os_error, -1);
        }
        if (r.kind != raised::nothing) {
            // Holds for the failure in pass two as well, when the features have already been read:
            // the load has to take them out again.
            EXPECT_EQ(model.getFeatureCount(), 0);  // refused: nothing stays
        } else {
            EXPECT_EQ(nth<moSheetMetal_c>(model, 0)->getThicknessDim()->getValue(), 2.5);
        }
    }
}

// Checks the refusal when storing, when loading as part of a history, and when reading the record
// alone. The last two differ because the history rejects the class before the record gets to
// speak.
TEST(DocumentRecords, ObsoleteClassesAreRefusedBothWays)
{
    const CRuntimeClass* obsolete[] = {RUNTIME_CLASS(moBend_c), RUNTIME_CLASS(moUnBendData_c), RUNTIME_CLASS(moUnbend_c)};
    for (const CRuntimeClass* cls : obsolete) {
        SCOPED_TRACE(cls->m_lpszClassName);
        // The object never enters a model, so the unique_ptr owns it, also after the failed write.
        std::unique_ptr<CObject> object(cls->CreateObject());
        raised stored = catch_raised([&] {
            CFile file;
            file.Open("obsolete.bin", CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar.WriteObject(object.get());
        });
        EXPECT_EQ(stored.kind, raised::save_load);
        EXPECT_EQ(stored.message, 20010u);
        EXPECT_EQ(stored.loading, 0);
        {
            // The inner block ends the writer's life and so finishes the file before it is loaded.
            old_document_writer w("obsolete.kvp", 822);
            *w.ar << DWORD(1);
            // Writes just the beginning of the record and no fields, so the refusal has to come
            // before any field is read.
            w.begin(cls, w.token());
        }
        moModel_c model;
        raised loaded = catch_raised([&] { moPartDoc_c::load("obsolete.kvp", model); });
        // The history asks for features: an obsolete record is no feature.
        EXPECT_EQ(loaded.kind, raised::archive);
        EXPECT_EQ(loaded.cause, CArchiveException::badClass);
        // Read as any object, its own record refuses.
        raised any = catch_raised([&] { read_one_object("obsolete.kvp", 8 + 4 + 4 + 4); });
        EXPECT_EQ(any.kind, raised::save_load);
        EXPECT_EQ(any.message, 20010u);
        EXPECT_EQ(any.loading, 1);
    }
}

// Without a loader context, a record that checks the version raises the
// file exception with the generic cause and OS error -1, storing or loading.
TEST(DocumentRecords, WithoutALoaderContextVersionChecksRaiseTheFileException)
{
    rich_part part;
    // These two check the version while being stored, so the write itself fails; process bends is
    // handled apart because it fails only when read.
    for (moFeature_c* f : std::vector<moFeature_c*>{part.sm, part.fb}) {
        raised stored = catch_raised([&] {
            CFile file;
            file.Open("no_context.bin", CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar.WriteObject(f);
        });
        EXPECT_EQ(stored.kind, raised::file);
        EXPECT_EQ(stored.cause, CFileException::genericException);
        EXPECT_EQ(stored.os_error, -1);
    }
    // A process-bends record checks no version when stored, but does when loaded.
    {
        // The block closes the archive before the file, in reverse order of declaration, so the
        // whole record is on disk when it is read below.
        CFile file;
        file.Open("no_context.bin", CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        moProcessBends_c lonely(nullptr, nullptr, nullptr);
        ar.WriteObject(&lonely);
    }
    // Nothing is skipped: the file was written by a bare archive and starts with the object.
    raised loaded = catch_raised([&] { read_one_object("no_context.bin", 0); });
    EXPECT_EQ(loaded.kind, raised::file);
    EXPECT_EQ(loaded.cause, CFileException::genericException);
    EXPECT_EQ(loaded.os_error, -1);
}

// A bend belongs to a group by being its sub-feature, and being listed in the array is not enough.
// Pass two drops such an entry without refusing the document.
TEST(DocumentRecords, BendsWithoutOwnerLeaveTheArrayInPassTwo)
{
    // A flatten whose array names a bend that no group files as a sub-feature.
    {
        old_document_writer w("unowned.kvp", 822);
        CObject *sm = w.token(), *fb = w.token(), *b = w.token();
        *w.ar << DWORD(2);
        old_document_writer::allowance data;
        w.sheet_metal(sm, data, 1.0, 2.0, 0, 0, nullptr);
        // The group is written piece by piece instead of through w.group, so that its array can
        // name a bend that is not among its sub-features.
        w.begin(RUNTIME_CLASS(moFlattenBends_c), fb);
        w.common("FB", -1.0, sm, nullptr);
        *w.ar << DWORD(1);
        old_document_writer::bend loose{b};
        w.bend_record(loose, fb);
        *w.ar << 1;
    }
    moModel_c model;
    raised got = catch_raised([&] { moPartDoc_c::load("unowned.kvp", model); });
    ASSERT_EQ(got.kind, raised::nothing);
    EXPECT_EQ(nth<moFlattenBends_c>(model, 1)->getBendCount(), 0);
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// vector, which the size check in the caller would catch.
std::vector<unsigned char> file_bytes(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const char* name, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A document cut short at every byte is refused, nothing stays in the model
// and nothing leaks (the sanitizers watch).
TEST(DocumentRecords, ADocumentCutShortAnywhereIsRefusedCleanly)
{
    // One document with every storing class is enough, since the cuts fall inside each of its
    // records in turn.
    rich_part part;
    moPartDoc_c::store("whole.kvp", part.model, 0);
    const std::vector<unsigned char> whole = file_bytes("whole.kvp");
    // Guards the loop below: a nearly empty file would let the test pass with hardly a cut tried.
    ASSERT_GT(whole.size(), 500u);
    // Runs from an empty file up to one byte short of the whole; the full length is left out
    // because it loads.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        write_file("cut.kvp", std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        moModel_c model;
        raised got = catch_raised([&] { moPartDoc_c::load("cut.kvp", model); });
        ASSERT_NE(got.kind, raised::nothing) << "cut at " << cut;
        // The kind other stands for an exception outside the expected ones, so a cut must end in
        // one of the error kinds that the loader is known to raise.
        ASSERT_NE(got.kind, raised::other) << "cut at " << cut;
        EXPECT_EQ(model.getFeatureCount(), 0);
    }
}

// Axis counts that no bend-table file gives, or whose table the rest of the
// document cannot hold, refuse the record (20010) before the table is made.
TEST(DocumentRecords, AbsurdAxisCountsAreRefusedWithoutALargeAllocation)
{
    struct row {
        const char* what;
        std::vector<double> thicknesses, radii, angles;
        // How many values are really written, independent of the axes. In the first row 3 x 2000 x
        // 2000 = 12,000,000 values are announced and 4 follow. In the last 2 x 2 x 1 = 4 agrees,
        // so the equal thicknesses alone must cause the refusal.
        int table_values;
    } rows[] = {
        {"table longer than the file", {1, 2, 3}, std::vector<double>(2000, 0.0), std::vector<double>(2000, 0.0), 4},
        {"axis longer than a table file", std::vector<double>(10001, 0.0), {1, 2}, {1}, 0},
        {"equal thicknesses", {1, 1}, {1, 2}, {1}, 4},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        // Strictly ascending axes where the case is not about them.
        for (std::vector<double>* axis : {&r.thicknesses, &r.radii, &r.angles})
            if (axis->size() > 3)
                for (size_t i = 0; i < axis->size(); ++i)
                    (*axis)[i] = static_cast<double>(i);
        {
            old_document_writer w("absurd.kvp", 822);
            *w.ar << DWORD(1);
            old_document_writer::allowance data;
            data.kind = 0;
            data.thicknesses = r.thicknesses;
            data.radii = r.radii;
            data.angles = r.angles;
            data.table.assign(static_cast<size_t>(r.table_values), 1.0);
            w.sheet_metal(w.token(), data, 1.0, 2.0, 0, 0, nullptr);
        }
        moModel_c model;
        raised got = catch_raised([&] { moPartDoc_c::load("absurd.kvp", model); });
        EXPECT_EQ(got.kind, raised::save_load);
        EXPECT_EQ(got.message, 20010u);
        EXPECT_EQ(got.loading, 1);
        EXPECT_EQ(model.getFeatureCount(), 0);
    }
}
}  // namespace

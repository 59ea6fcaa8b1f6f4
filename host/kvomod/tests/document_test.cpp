/*
 * Stores a small model in a part file, loads it into a second model and compares the two, then
 * checks which file exception a failed load throws. The first model stays alive throughout, since
 * its sketch and transforms are what the loaded ones are compared with.
 */
#include "moDisplayDim_c.h"
#include "moExtrusion_c.h"
#include "moModel_c.h"
#include "moPartDoc_c.h"
#include "moProfileFeature_c.h"

#include <gtest/gtest.h>

namespace {
// The host's own features in a part document: a sketch with points and lines,
// an extrusion whose depth is bound to a shared parameter, and a sub-feature.
TEST(PartDocument, HostFeaturesRoundTrip)
{
    moModel_c model;
    auto* profile = new moProfileFeature_c(&model, mgPoint_c(1, 0, 0), mgVector_c(0, 1, 0), mgVector_c(1, 0, 0));
    profile->setName("Sketch1");
    model.addFeature(profile);
    sgSketch* s = profile->getSketch();
    int a = s->addNewPoint(mgPoint_c(0, 0, 0), sgPointMarker, 0);
    int b = s->addNewPoint(mgPoint_c(4, 3, 0), sgPointNormal, 0);
    s->setPermanent(s->addLine(a, b, 1), true);
    // A sketch starts out editable, so the 0 read after loading must have come from the file.
    profile->setSketchEditable(0);
    auto* extrusion = new moExtrusion_c(&model, 5.0);
    extrusion->setFlags(moFeature_c::flagThickenOption);
    model.addFeature(extrusion);
    moParameter_c* depth = model.getSharedParams()->get(RUNTIME_CLASS(moLengthParameter_c), "Depth", 2.5, nullptr);
    extrusion->linkParameter(depth);
    auto* sub = new moExtrusion_c(&model, 1.0);
    extrusion->addNewFeature(sub, nullptr, 1);
    // Deleting only marks the extrusion, so it is still stored, and the loaded model counts two
    // features.
    model.deleteFeature(extrusion, 0);

    moPartDoc_c::store("host.kvp", model, 640);
    EXPECT_EQ(moPartDoc_c::readVersion("host.kvp"), 640);
    moModel_c loaded;
    moPartDoc_c::load("host.kvp", loaded);
    ASSERT_EQ(loaded.getFeatureCount(), 2);
    auto* p = static_cast<moProfileFeature_c*>(loaded.getFeatureAt(0));
    ASSERT_TRUE(p->IsKindOf(RUNTIME_CLASS(moProfileFeature_c)));
    EXPECT_EQ(p->name(), "Sketch1");
    EXPECT_EQ(p->getModelOwner(), &loaded);
    EXPECT_EQ(p->isSketchEditable(), 0);
    EXPECT_EQ(p->getSketch()->getOwner(), p);
    // The id lists match after loading, which is why the id a, given out by the first sketch, can
    // be used on the loaded one below.
    EXPECT_EQ(p->getSketch()->getPntArr(), s->getPntArr());
    ASSERT_EQ(p->getSketch()->getLinArr().size(), 1u);
    EXPECT_TRUE(p->getSketch()->isPermanent(p->getSketch()->getLinArr()[0]));
    EXPECT_EQ(p->getSketch()->getPointType(a), sgPointMarker);
    // Sending one point through both transforms compares the sketch planes without looking at how
    // they are stored.
    mgPoint_c q = p->getModelToSketchXform().apply(mgPoint_c(3, 7, -2));
    mgPoint_c r = profile->getModelToSketchXform().apply(mgPoint_c(3, 7, -2));
    EXPECT_EQ(q, r);
    auto* e = static_cast<moExtrusion_c*>(loaded.getFeatureAt(1));
    EXPECT_EQ(e->getState(), moFeature_c::stateDeleted);
    EXPECT_EQ(e->getFlags(), moFeature_c::flagThickenOption);
    // The depth was built as 5.0; 2.5 is the value of the linked parameter.
    EXPECT_EQ(e->getDepthDim()->getValue(), 2.5);
    EXPECT_TRUE(e->getDepthDim()->getModelDimH()->isShared());
    // If the parameter had not been loaded, this call would make a new one at 0.0 and the
    // addresses would differ.
    EXPECT_EQ(e->getDepthDim()->getParameter(),
              loaded.getSharedParams()->get(RUNTIME_CLASS(moLengthParameter_c), "Depth", 0.0, nullptr));
    EXPECT_EQ(e->getDepthDim()->getFeatureOwner(), e);
    ASSERT_EQ(e->getFeatureCount(), 1);
    EXPECT_EQ(static_cast<moFeature_c*>(e->getFeatureAt(0))->getOwner(), e);
}

TEST(PartDocument, NotADocumentOrNoFileIsAFileException)
{
    {
        // The inner scope closes the file before the load below opens it.
        CFile file;
        file.Open("not-a-part.kvp", CFile::modeCreate | CFile::modeWrite);
        file.Write("NOTAPART and more bytes", 23);
    }
    struct row {
        const char* path;
        int cause;
    } rows[] = {{"not-a-part.kvp", CFileException::invalidFile}, {"missing.kvp", CFileException::fileNotFound}};
    for (const row& r : rows) {
        moModel_c model;
        // Stays -1 if nothing is thrown, which matches neither row.
        int cause = -1;
        try {
            moPartDoc_c::load(r.path, model);
        } catch (CFileException* e) {
            cause = e->m_cause;
            // MFC exceptions caught by pointer are released with Delete, not with delete.
            e->Delete();
        }
        EXPECT_EQ(cause, r.cause) << r.path;
        EXPECT_EQ(model.getFeatureCount(), 0);
    }
}
}  // namespace

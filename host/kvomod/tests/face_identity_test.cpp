/*
 * Checks that faces keep their identity when a part's body is built again. Most tests start from a
 * bracket brought in by an imported-body feature: they read the surface ids on its faces, make
 * references to a face and an edge, regenerate, and ask the references for their entities in the
 * new body. Others look references up in the middle of a regeneration, filter a feature's id list
 * by what a body carries, and move a sketch through the data of its plane.
 */
#include "gcBody_w.h"
#include "moCompBEntRef_c.h"
#include "moPart_c.h"
#include "moPartDoc_c.h"
#include "moProfileFeature_c.h"
#include "moSurfaceId_c.h"
#include "occt_builders.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// A part made from the bundled bracket through the imported-body feature.
struct bracket_part {
    // Declared before the feature pointer because members are built in this order and the
    // feature's constructor is given the part's address.
    moPart_c part;
    moImported_c* imported;
    bracket_part() : imported(new moImported_c(&part, occt_sheetmetal_bracket()))
    {
        // The feature must be filed before the part regenerates, or the body would be made without
        // it.
        part.addFeature(imported);
        utStatus_c status;
        part.regenerateBody(status);
    }
};

TEST(FaceIdentity, EveryImportedFaceCarriesAnIdOfItsFeature)
{
    bracket_part b;
    gcBody_w* body = b.part.getBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->faceCount(), 10);
    // Collects the index of each face; ten different values for ten faces show that no two share
    // one.
    std::set<int> indices;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->origin(), moSurfaceId_c::imported);
        EXPECT_EQ(moFace::featureOwner(f), b.imported);
        indices.insert(id->index());
        suObList owners;
        EXPECT_EQ(moFace::getFeatureOwners(f, owners, 1), 1);
    }
    EXPECT_EQ(indices.size(), 10u);
    gcFace_w* first = body->getFirstFace();
    EXPECT_EQ(moFace::areSurfIdsSame(first, first), 1);
    EXPECT_EQ(moFace::areSurfIdsSame(first, first->getNextInBody()), 0);
    // A face id made from another keeps both features.
    moSurfaceId_c::ptr modified = moSurfaceId_c::makeBendModifiedSurfaceId(b.imported,
                                                                           moFace::getSurfaceId(first), 0);
    // The new id holds the face's own id as its base, yet does not equal it, so a modified face
    // can be told from the one it came from.
    EXPECT_TRUE(modified->base()->equals(*moFace::getSurfaceId(first)));
    EXPECT_FALSE(modified->equals(*moFace::getSurfaceId(first)));
}

// References find their face and edge again in the body the next regeneration makes.
TEST(FaceIdentity, ReferencesResolveInTheRegeneratedBody)
{
    bracket_part b;
    gcBody_w* body = b.part.getBody();
    gcFace_w* cylinder = nullptr;
    for (gcFace_w* f = body->getFirstFace(); f && !cylinder; f = f->getNextInBody())
        if (f->isCylindrical())
            cylinder = f;
    ASSERT_NE(cylinder, nullptr);
    moCompFace_c faceRef(cylinder, b.part.getSelfComponent());
    gcEntityList_c coedges;
    cylinder->getCoEdges(coedges);
    auto* coedge = static_cast<gcCoEdge_w*>(coedges[0]);
    moCompEdge_c edgeRef(coedge, b.part.getSelfComponent());
    EXPECT_EQ(faceRef.getFace(1), cylinder);
    EXPECT_EQ(edgeRef.getCoEdge(), coedge);
    // Read now because the face pointer must not be used after the regeneration; the index is what
    // the two bodies can be compared by.
    const int index = moFace::getSurfaceId(cylinder)->index();
    // The old body goes with the regeneration: its entities are not touched again.
    utStatus_c status;
    gcBody_w* again = b.part.regenerateBody(status);
    ASSERT_NE(again, nullptr);
    gcFace_w* found = faceRef.getFace(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getBody(), again);
    EXPECT_TRUE(found->isCylindrical());
    EXPECT_EQ(moFace::getSurfaceId(found)->index(), index);
    gcCoEdge_w* foundEdge = edgeRef.getCoEdge();
    ASSERT_NE(foundEdge, nullptr);
    // The coedge comes back on the cylinder's side of the edge, not on that of the neighbouring
    // face.
    EXPECT_EQ(foundEdge->face(), found);
    // The copy belongs to the caller, and resolves on its own to the same face.
    std::unique_ptr<moCompBEntRef_c> copy(faceRef.copy());
    EXPECT_EQ(static_cast<moCompFace_c*>(copy.get())->getFace(1), found);
    // A reference without a part answers the face it was made from while it exists.
    moCompFace_c loose(found, nullptr);
    EXPECT_EQ(loose.getFace(1), found);
}

// A feature after the imported body that looks its references up while the
// part regenerates: they resolve in the body it is handed.
class looking_feature : public moBodyFeature_c {
public:
    looking_feature(moModel_c* model, moCompFace_c* ref) : moBodyFeature_c(model), m_ref(ref) {}
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c*, int) override
    {
        // Records what can be seen from inside the regeneration, for the test to compare
        // afterwards. The body is returned unchanged, so the part's final body is the one handed
        // in.
        handed = body;
        found = m_ref->getFace(1);
        working = getModelOwner()->getWorkingBody();
        return body;
    }
    moCompFace_c* m_ref;
    gcBody_w* handed = nullptr;
    gcBody_w* working = nullptr;
    gcFace_w* found = nullptr;
};

TEST(FaceIdentity, ReferencesResolveInTheBodyBeingRegenerated)
{
    bracket_part b;
    // Made from the body of the first regeneration, so finding a face in the handed body takes a
    // fresh lookup.
    moCompFace_c ref(b.part.getBody()->getFirstFace(), b.part.getSelfComponent());
    auto* looking = new looking_feature(&b.part, &ref);
    b.part.addFeature(looking);
    // The working body is set only while the part regenerates: null here, the handed body inside
    // the feature, and null again at the end.
    EXPECT_EQ(b.part.getWorkingBody(), nullptr);
    utStatus_c status;
    gcBody_w* body = b.part.regenerateBody(status);
    ASSERT_NE(looking->handed, nullptr);
    EXPECT_EQ(looking->working, looking->handed);
    ASSERT_NE(looking->found, nullptr);
    EXPECT_EQ(looking->found->getBody(), looking->handed);
    EXPECT_EQ(body, looking->handed);
    EXPECT_EQ(b.part.getWorkingBody(), nullptr);
}

// The feature's id list: ids added once; posting keeps those its body's faces carry.
TEST(FaceIdentity, IdListsArePostedOnABody)
{
    bracket_part b;
    gcBody_w* body = b.part.getBody();
    gcFace_w* first = body->getFirstFace();
    moSurfaceId_c::ptr own = moSurfaceId_c::makeUnBendSurfId(b.imported, 6, 4);
    moSurfaceId_c::ptr absent = moSurfaceId_c::makeUnBendSurfId(b.imported, 6, 5);
    moFace::assignId(first, own);
    // Four entries leave two: the third is a separate object equal to the first, so ids are
    // compared by content, and the null is skipped.
    mo_addToFeatIdList(b.imported, {own, absent, moSurfaceId_c::makeUnBendSurfId(b.imported, 6, 4), nullptr});
    ASSERT_EQ(b.imported->getFeatIdList().size(), 2u);
    EXPECT_TRUE(b.imported->getPostedFaceIds().empty());
    // Only own was assigned to a face of this body; absent is on none, so one id is posted.
    b.imported->iPostFaceIds(body);
    ASSERT_EQ(b.imported->getPostedFaceIds().size(), 1u);
    EXPECT_TRUE(b.imported->getPostedFaceIds()[0]->equals(*own));
    // A null feature is ignored, while posting on a null body empties both the id list and the
    // posted list.
    mo_addToFeatIdList(nullptr, {own});
    b.imported->iPostFaceIds(nullptr);
    EXPECT_TRUE(b.imported->getFeatIdList().empty());
    EXPECT_TRUE(b.imported->getPostedFaceIds().empty());
}

// A sketch placed anew on a plane through absolute plane data.
TEST(FaceIdentity, AbsolutePlaneDataMovesASketch)
{
    moPart_c part;
    auto* plane = new moRefPlane_c(nullptr, nullptr);
    plane->setData(new moFixedRefPlnData_c(mgPoint_c(0, 0, 1), mgUnitVector_c(0, 0, 1), plane));
    auto* sketch = new moProfileFeature_c(nullptr, nullptr, plane, nullptr, 0);
    part.addFeature(sketch);
    sketch->setSketchXforms();
    // The data starts from the plane's present position, and asking again gives the same object,
    // so a change made through it reaches the plane.
    moAbsoluteRefPlnData_c* data = plane->getAbsoluteData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(plane->getAbsoluteData(), data);
    EXPECT_TRUE(data->point().isEqual(mgPoint_c(0, 0, 1)));
    data->reset(mgPoint_c(0, 0, 2), mgUnitVector_c(1, 0, 0));
    // The transforms are computed again after the reset, so that they follow the plane's new
    // position.
    sketch->setSketchXforms();
    EXPECT_TRUE(sketch->getSketchToModelXform().apply(mgPoint_c(0, 0, 0)).isEqual(mgPoint_c(0, 0, 2)));
    // The image of the sketch's z unit point, less that of its origin, gives the sketch normal in
    // the model: (1, 0, 0) after the reset.
    const mgPoint_c up = sketch->getSketchToModelXform().apply(mgPoint_c(0, 0, 1));
    EXPECT_TRUE((up - mgPoint_c(0, 0, 2)).isSameDirection(mgVector_c(1, 0, 0)));
    EXPECT_TRUE(plane->getNormal().vector().isSameDirection(mgVector_c(1, 0, 0)));
}
}  // namespace

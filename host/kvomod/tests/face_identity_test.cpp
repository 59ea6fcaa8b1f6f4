#include "gcBody_w.h"
#include "moCompBEntRef_c.h"
#include "moPart_c.h"
#include "moPartDoc_c.h"
#include "moSurfaceId_c.h"
#include "occt_builders.h"

#include <gtest/gtest.h>

#include <set>

namespace {
// A part made from the bundled bracket through the imported-body feature.
struct bracket_part {
    moPart_c part;
    moImported_c* imported;
    bracket_part() : imported(new moImported_c(&part, occt_sheetmetal_bracket()))
    {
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
    EXPECT_EQ(foundEdge->face(), found);
    std::unique_ptr<moCompBEntRef_c> copy(faceRef.copy());
    EXPECT_EQ(static_cast<moCompFace_c*>(copy.get())->getFace(1), found);
    // A reference without a part answers the face it was made from while it exists.
    moCompFace_c loose(found, nullptr);
    EXPECT_EQ(loose.getFace(1), found);
}
}  // namespace

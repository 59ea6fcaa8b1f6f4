// The kernel pieces the flat layout relies on: a sweep's face codes, a unite
// that keeps the pieces' faces apart, mending that keeps handles and
// attributes, and a region's sheet laid into the fixed face's plane.
#include "kernel_fixture.h"

#include "smgRegion_c.h"

#include <set>

TEST(KernelFlatLayout, SweptFacesCarryTheirSheetEdgesCodes)
{
    body_ptr p = plate();
    gcFace_w* top = planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    gcEntityList_c faces;
    faces.add(top);
    body_ptr sheet(gcSheet_w::makeFromFaces(faces, 1, 1));
    ASSERT_TRUE(sheet);
    gcEntityList_c edges;
    sheet->getEdges(edges);
    ASSERT_EQ(edges.count(), 4);
    // Three edges coded, one not: its side face answers its own handle.
    const int codes[3] = {gcZoneStartEnd, gcZoneFarEnd, gcZoneMovingSide};
    for (int i = 0; i < 3; ++i)
        gcAttrib_w::create(edges[i], &gcFaceIdAttrib_w::edgeId_ad, codes[i]);
    gcEntityList_c sides, caps;
    body_ptr prism(gc_GenericSweep(sheet.get(), mgVector_c(0, 0, -2 * mm), &sides, &caps, nullptr));
    ASSERT_TRUE(prism);
    ASSERT_EQ(sides.count(), 4);
    ASSERT_EQ(caps.count(), 2);
    std::multiset<int> got;
    for (gcEnt_w* f : sides.items())
        got.insert(static_cast<gcFace_w*>(f)->getId());
    int uncoded = 0;
    for (int id : got)
        uncoded += id == gcZoneStartEnd || id == gcZoneFarEnd || id == gcZoneMovingSide ? 0 : 1;
    EXPECT_EQ(uncoded, 1);
    EXPECT_EQ(got.count(gcZoneStartEnd), 1u);
    EXPECT_EQ(got.count(gcZoneFarEnd), 1u);
    EXPECT_EQ(got.count(gcZoneMovingSide), 1u);
    for (gcEnt_w* c : caps.items())
        EXPECT_EQ(static_cast<gcFace_w*>(c)->getId(), sheet->getFirstFace()->getNodeId());
}

TEST(KernelFlatLayout, UnitingKeepsThePiecesFacesApartAndMendingKeepsHandles)
{
    // Two boxes side by side: the union is one solid of 10 faces (the top,
    // bottom, front and back of each box stay apart), each keeping its handle.
    body_ptr first = box(mgPoint_c(), 10 * mm, 10 * mm, 10 * mm);
    body_ptr second = box(mgPoint_c(10 * mm, 0, 0), 10 * mm, 10 * mm, 10 * mm);
    gcFace_w* topOfSecond = planar_face(*second, mgVector_c(0, 0, 1), mgPoint_c(15 * mm, 5 * mm, 10 * mm));
    ASSERT_NE(topOfSecond, nullptr);
    gcAttrib_w::create(topOfSecond, &gcFaceIdAttrib_w::faceId_ad, 77);
    std::vector<gcBody_w*> rest{second.release()};
    int count = 0;
    ASSERT_EQ(first->uniteMany(rest, 0, count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(first->faceCount(), 10);
    EXPECT_NEAR(first->volume(), 2000 * mm3, 1e-15);
    auto marked = [&] {
        std::vector<gcAttrib_w*> list;
        gcAttrib_w::getAllFromBody(first.get(), &gcFaceIdAttrib_w::faceId_ad, list);
        return list.size() == 1 && list[0]->getValue() == 77;
    };
    EXPECT_TRUE(marked());
    // Mending changes nothing here: every face keeps its handle and attributes.
    std::set<int> handles;
    for (gcFace_w* f = first->getFirstFace(); f; f = f->getNextInBody())
        handles.insert(f->getNodeId());
    ASSERT_EQ(first->mend(0), 0);
    std::set<int> after;
    for (gcFace_w* f = first->getFirstFace(); f; f = f->getNextInBody())
        after.insert(f->getNodeId());
    EXPECT_EQ(after, handles);
    EXPECT_TRUE(marked());
}

// A region of the plate's two faces: its sheet lies in the plane of the
// first face, or T below the plane of the face given first (the offset word).
TEST(KernelFlatLayout, ARegionsSheetAndItsOffsetWord)
{
    body_ptr p = plate();
    gcFace_w* top = planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    gcFace_w* bottom = planar_face(*p, mgVector_c(0, 0, -1), mgPoint_c(0, 0, 0));
    ASSERT_TRUE(top && bottom);
    for (int offset : {0, 1}) {
        SCOPED_TRACE(offset);
        smgRegion_c region(offset ? bottom : top, offset ? top : bottom);
        EXPECT_EQ(region.holds(bottom, top), 1);
        gcBody_w* sheet = nullptr;
        ASSERT_EQ(region.makeSheetToThicken(mgUnitVector_c(mgVector_c(0, 0, 1)), 2 * mm, {}, &sheet), 1);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(region.getOffsetWord(), offset);
        EXPECT_NEAR(region.getTopPoint().z(), 2 * mm, 1e-12);
        mgPoint_c lo, hi;
        sheet->getBBox(lo, hi);
        EXPECT_NEAR(hi.z(), offset ? 0.0 : 2 * mm, 1e-9);
        // Swept down by T from the laid-out plane: the plate again, its faces
        // taking the surface ids of the faces they stand for.
        if (offset)
            sheet->applyXform(mg_TranslateXform(mgVector_c(0, 0, 2 * mm)));
        gcBody_w* slab = region.sweepRegion(mgVector_c(0, 0, -2 * mm));
        ASSERT_NE(slab, nullptr);
        EXPECT_NEAR(slab->volume(), 4800 * mm3, 1e-14);
        slab->destroy(0);
        // A face that does not land parallel to the plane makes no sheet.
        EXPECT_EQ(region.makeSheetToThicken(mgUnitVector_c(mgVector_c(1, 0, 0)), 2 * mm, {}, &sheet), 0);
        EXPECT_EQ(sheet, nullptr);
    }
}

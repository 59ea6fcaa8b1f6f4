// The surface ids of unbent bend zones: the older and the newer face-id
// assigner on bodies made here (boxes whose faces carry the kernel's zone
// codes), and the bend-end hook the flatten installs.
#include "bent_part_fixture.h"

#include "faceIdAssigner.h"
#include "gcAttrib_w.h"
#include "moSurfaceId_c.h"
#include "occt_kernel.h"
#include "smgRegion_c.h"

#include <memory>
#include <vector>

namespace {
const mgVector_c up(0, 0, 1);

// A box 1 x 1 x 1 mm at `corner`; its faces by outward normal.
struct zone_box {
    explicit zone_box(const mgPoint_c& corner)
        : body(gcBody_w::fromShape(occt_box({corner.x(), corner.y(), corner.z()}, {mm, 0, 0}, {0, mm, 0}, {0, 0, mm})))
    {
    }
    ~zone_box() { body->destroy(0); }
    gcFace_w* face(const mgVector_c& n) const
    {
        for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
            mgPoint_c p(0, 0, 0);
            mgUnitVector_c m;
            f->getPointOnSurf(p, m);
            if (m.vector().isSameDirection(n, 1e-9))
                return f;
        }
        return nullptr;
    }
    gcFace_w* coded(const mgVector_c& n, int code) const
    {
        gcFace_w* f = face(n);
        gcAttrib_w::create(f, &gcFaceIdAttrib_w::kernelFaceId_ad, code);
        return f;
    }
    gcBody_w* body;
};

gcEntityList_c list_of(std::initializer_list<gcFace_w*> faces)
{
    gcEntityList_c l;
    for (gcFace_w* f : faces)
        l.add(f);
    return l;
}

// A record (no bend feature) whose moving region has the offset word set or not.
struct zone_record {
    explicit zone_record(int offset) : plate(mgPoint_c(0, 0, 0))
    {
        gcFace_w *top = plate.face(up), *bottom = plate.face(-1.0 * up);
        region.reset(new smgRegion_c(offset ? bottom : top, offset ? top : bottom));
        gcBody_w* sheet = nullptr;
        EXPECT_EQ(region->makeSheetToThicken(mgUnitVector_c(up), mm, {}, &sheet), 1);
        EXPECT_EQ(region->getOffsetWord(), offset);
        record.setMovingRegionLink(new smgRegionLink_c(region.get()));
        record.setBendLineStart(mgPoint_c(0, 0, 0));
        record.setBendLineEnd(mgPoint_c(1, 0, 0));
    }
    zone_box plate;
    std::unique_ptr<smgRegion_c> region;
    gcBendData_c record{gcBendData_c::lineBend};
};

moSurfaceId_c::ptr id_of(gcEnt_w* face)
{
    return moFace::getSurfaceId(static_cast<gcFace_w*>(face));
}

// Offset word 0: big face 1 goes first (list 0, group 0); set: big face 0.
TEST(ZoneIds, TheOffsetWordPicksTheFirstBigFace)
{
    for (int offset : {0, 1}) {
        SCOPED_TRACE(offset);
        zone_record z(offset);
        zone_box b(mgPoint_c(5 * mm, 0, 0));
        const gcEntityList_c big = list_of({b.face(up), b.face(-1.0 * up)});
        unbendIdAssigner older(&z.record);
        bendEndIdAssigner newer(&z.record);
        ASSERT_EQ(older.collectFaces(b.body, big, gcEntityList_c()), 1);
        ASSERT_EQ(newer.collectFaces(b.body, big, gcEntityList_c()), 1);
        EXPECT_EQ(older.getList(0)[0], big[offset ? 0 : 1]);
        EXPECT_EQ(older.getList(1)[0], big[offset ? 1 : 0]);
        ASSERT_EQ(newer.getListCount(0), 1);
        EXPECT_EQ(newer.getList(0, 0)[0], big[offset ? 0 : 1]);
        EXPECT_EQ(newer.getListCount(2) + newer.getListCount(3), 0);  // no side faces: no end lists
        // A big-face list of another size is refused.
        EXPECT_EQ(older.collectFaces(b.body, list_of({b.face(up)}), gcEntityList_c()), 0);
        EXPECT_EQ(newer.collectFaces(b.body, list_of({b.face(up)}), gcEntityList_c()), 0);
    }
}

// The newer assigner splits the side faces by code: the two-slot face goes
// in front of the single face already there.
TEST(ZoneIds, TheNewerAssignerSplitsTheEndFaces)
{
    zone_record z(0);
    zone_box b(mgPoint_c(5 * mm, 0, 0));
    gcFace_w* f1001 = b.coded(mgVector_c(-1, 0, 0), 1001);
    gcFace_w* f2001 = b.coded(mgVector_c(1, 0, 0), 2001);
    gcFace_w* f1002 = b.coded(mgVector_c(0, -1, 0), 1002);
    gcFace_w* f2002 = b.coded(mgVector_c(0, 1, 0), 2002);
    bendEndIdAssigner newer(&z.record);
    ASSERT_EQ(newer.collectFaces(b.body, list_of({b.face(up), b.face(-1.0 * up)}),
                                 list_of({f1001, f2001, f1002, f2002})),
              1);
    ASSERT_EQ(newer.getListCount(2), 1);
    ASSERT_EQ(newer.getListCount(3), 1);
    const gcEntityList_c& near = newer.getList(2, 0);
    const gcEntityList_c& far = newer.getList(3, 0);
    const bool aNear = near[0] == f1001;
    const gcEntityList_c& A = aNear ? near : far;
    const gcEntityList_c& B = aNear ? far : near;
    ASSERT_EQ(A.count(), 2);
    ASSERT_EQ(B.count(), 2);
    EXPECT_EQ(A[0], f1001);
    EXPECT_EQ(A[1], f1002);
    EXPECT_EQ(B[0], f2002);
    EXPECT_EQ(B[1], f2001);
}

// The older assigner with four side faces, the two end faces at equal
// distance from the reference point: the 1000-range face goes to list 2.
TEST(ZoneIds, TheOlderAssignerAtEqualDistance)
{
    zone_record z(0);
    zone_box b(mgPoint_c(-0.5 * mm, 2 * mm, 0));  // x from -0.5 to 0.5 mm: both x faces 0.5 mm off the axis
    gcFace_w* f1001 = b.coded(mgVector_c(-1, 0, 0), 1001);
    gcFace_w* f2001 = b.coded(mgVector_c(1, 0, 0), 2001);
    gcFace_w* s0 = b.coded(mgVector_c(0, -1, 0), 0);
    gcFace_w* s1 = b.coded(mgVector_c(0, 1, 0), 1);
    unbendIdAssigner older(&z.record);
    ASSERT_EQ(older.collectFaces(b.body, list_of({b.face(up), b.face(-1.0 * up)}), list_of({s0, f2001, f1001, s1})),
              1);
    ASSERT_EQ(older.getList(2).count(), 1);
    ASSERT_EQ(older.getList(3).count(), 1);
    EXPECT_EQ(older.getList(2)[0], f1001);
    EXPECT_EQ(older.getList(3)[0], f2001);
    EXPECT_EQ(older.getList(4).count(), 0);
    // The ids: unbend ids of kinds 0 to 3 (bend sense 1).
    ASSERT_EQ(older.assignIds(), 1);
    const int kinds[4] = {0, 1, 2, 3};
    for (int l = 0; l < 4; ++l) {
        moSurfaceId_c::ptr id = id_of(older.getList(l)[0]);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->origin(), moSurfaceId_c::unbend);
        EXPECT_EQ(id->kind(), kinds[l]);
        EXPECT_EQ(id->index(), 0);
    }
}

// Three zone bodies along the bend line: the end lists of group 3 get the
// end ids 4, 6 and, for the last along the line, 2; group 2's get 1, 3, 5;
// the big faces unbend ids by their place along the line.
TEST(ZoneIds, EndIdsAlongTheBendLine)
{
    zone_record z(0);
    std::vector<std::unique_ptr<zone_box>> boxes;
    bendEndIdAssigner newer(&z.record);
    // Made out of order along the line: the assigner sorts them.
    for (double x : {20.0, 10.0, 30.0}) {
        boxes.emplace_back(new zone_box(mgPoint_c(x * mm, 1 * mm, 0)));
        zone_box& b = *boxes.back();
        ASSERT_EQ(newer.collectFaces(b.body, list_of({b.face(up), b.face(-1.0 * up)}),
                                     list_of({b.coded(mgVector_c(0, -1, 0), 1001), b.coded(mgVector_c(0, 1, 0), 2001)})),
                  1);
    }
    ASSERT_EQ(newer.getListCount(2), 3);
    ASSERT_EQ(newer.getListCount(3), 3);
    ASSERT_EQ(newer.assignIds(), 1);
    // boxes[1] is first along the line, then boxes[0], then boxes[2].
    const int order[3] = {1, 0, 2};
    const int nearKinds[3] = {1, 3, 5}, farKinds[3] = {4, 6, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const zone_box& b = *boxes[static_cast<size_t>(order[i])];
        moSurfaceId_c::ptr nearId = id_of(b.face(mgVector_c(0, -1, 0))), farId = id_of(b.face(mgVector_c(0, 1, 0)));
        ASSERT_NE(nearId, nullptr);
        ASSERT_NE(farId, nullptr);
        EXPECT_EQ(nearId->origin(), moSurfaceId_c::bendEnd);
        EXPECT_EQ(nearId->kind(), nearKinds[i]);
        EXPECT_EQ(farId->origin(), moSurfaceId_c::bendEnd);
        EXPECT_EQ(farId->kind(), farKinds[i]);
        EXPECT_EQ(farId->index(), 0);
        moSurfaceId_c::ptr top = id_of(b.face(-1.0 * up)), bottom = id_of(b.face(up));
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(top->origin(), moSurfaceId_c::unbend);
        EXPECT_EQ(top->kind(), 0);  // group 0 with bend sense 1
        EXPECT_EQ(top->index(), i);
        EXPECT_EQ(bottom->kind(), 1);
        EXPECT_EQ(bottom->index(), i);
        // The kernel's marks are gone from the bodies.
        std::vector<gcAttrib_w*> left;
        EXPECT_EQ(gcAttrib_w::getAllFromBody(b.body, &gcFaceIdAttrib_w::edgeId_ad, left), 0);
    }
}

// The hook the flatten installs numbers the two faces of a bend end with the
// bend's unbend ids of kind 6: 5 and 6 for a relieved end, else 10005 and 10006.
TEST(ZoneIds, TheBendEndHook)
{
    bent_part p(occt_sheetmetal_bracket());
    p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
    utStatus_c status;
    ASSERT_NE(p.part.regenerateBody(status), nullptr);
    ASSERT_NE(gcBendEnd_c::pAssignEndIds, nullptr);
    ASSERT_EQ(p.fb->getBendDataCount(), 1);
    for (int flags : {1, 0}) {
        SCOPED_TRACE(flags);
        zone_box b(mgPoint_c(0, 0, 0));
        gcEntityList_c faces = list_of({b.face(up), b.face(-1.0 * up)});
        gcBendEnd_c end(p.record(0), flags);
        EXPECT_EQ(gcBendEnd_c::pAssignEndIds(&end, &faces), 1);
        for (int i = 0; i < 2; ++i) {
            moSurfaceId_c::ptr id = id_of(faces[i]);
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(id->origin(), moSurfaceId_c::unbend);
            EXPECT_EQ(id->feature(), p.bend(0));
            EXPECT_EQ(id->kind(), 6);
            EXPECT_EQ(id->index(), (flags ? 5 : 10005) + i);
        }
    }
}
}  // namespace

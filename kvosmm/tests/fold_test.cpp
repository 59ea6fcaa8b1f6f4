// Folding one bend of a flat strip: the region arithmetic, the folded
// body's shape and volume, sharp bends, the faults refused, and the zone's
// face numbering.

#include "fold_fixture.h"
#include "foldOneBend.h"
#include "moOneBend_c.h"
#include "moSurfaceId_c.h"

#include <algorithm>

using namespace fold_fixture;

namespace {
struct fold_result {
    utStatus_c status;
    body_ptr folded, moving;
    std::vector<body_ptr> scratch;
    mgXform_c X;
};

fold_result fold(gcBody_w* body, gcBendData_c* record, double T, double BA, bendFaceLists& lists)
{
    fold_result r;
    gcBody_w* folded = nullptr;
    gcBody_w* moving = nullptr;
    std::vector<gcBody_w*> scratch;
    foldOneBend(r.status, body, record, T, BA, lists, folded, moving, scratch, 0, r.X);
    r.folded.reset(folded);
    r.moving.reset(moving);
    for (gcBody_w* b : scratch)
        r.scratch.emplace_back(b);
    return r;
}

double radius_of(const gcEnt_w* face)
{
    const auto* f = static_cast<const gcFace_w*>(face);
    const auto* c = f && f->isCylindrical() ? static_cast<const gcCylinder_w*>(f->getSurface()) : nullptr;
    return c ? c->radius() : -1.0;
}

int cylinders_of(const gcBody_w& body, std::vector<double>& radii)
{
    for (gcFace_w* f = body.getFirstFace(); f; f = f->getNextInBody())
        if (f->isCylindrical())
            radii.push_back(radius_of(f));
    std::sort(radii.begin(), radii.end());
    return static_cast<int>(radii.size());
}

// The flat strip's faces given imported surface ids, as the features before
// the fold leave them.
void give_ids(gcBody_w* body)
{
    int i = 0;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody())
        moFace::assignId(f, moSurfaceId_c::makeImportedSurfId(nullptr, i++));
}
}  // namespace

TEST(FoldOneBend, TheDemoStripFoldsKeepingItsVolume)
{
    // 90 degrees, radius 3, K 0.5: the neutral layer is the middle, so the
    // folded strip keeps the flat one's 3200 mm3.
    const double T = 2 * mm, R = 3 * mm, A = pi / 2, BA = A * (R + 0.5 * T), w = 20 * mm;
    body_ptr flat = strip(80 * mm, w, T);
    auto record = middle_bend(80 * mm, w, T, A, R);
    bendFaceLists lists(1, record.get());
    fold_result r = fold(flat.get(), record.get(), T, BA, lists);
    ASSERT_TRUE(r.status.isOk()) << r.status.getMessageId();
    ASSERT_TRUE(r.folded);
    EXPECT_EQ(r.folded->check(), 0);
    EXPECT_NEAR(r.folded->volume() / mm3, 3200, 1e-3);
    EXPECT_NEAR(flat->volume() / mm3, 3200, 1e-9);
    EXPECT_EQ(flat->faceCount(), 6);

    // Fixed flange to x = 40 - BA / 2, the bend about the axis 3 mm above
    // its end, the moving flange rising at x = 39.86 .. 41.86 to z = 5 + 36.86.
    const double flange = 40 * mm - BA / 2;
    mgPoint_c lo, hi;
    ASSERT_TRUE(r.folded->getBBox(lo, hi));
    EXPECT_NEAR(lo.x(), 0, 1e-6);
    EXPECT_NEAR(hi.x(), flange + R + T, 1e-6);
    EXPECT_NEAR(lo.z(), 0, 1e-6);
    EXPECT_NEAR(hi.z(), T + R + flange, 1e-6);
    EXPECT_NEAR(hi.y() - lo.y(), w, 1e-6);

    // The zone's cylinders, as faces of the folded body: inner radius R, outer R + T.
    ASSERT_EQ(lists.lists[0].count(), 1);
    ASSERT_EQ(lists.lists[3].count(), 1);
    ASSERT_TRUE(lists.lists[0][0] && lists.lists[3][0]);
    EXPECT_EQ(lists.lists[0][0]->getBody(), r.folded.get());
    EXPECT_NEAR(radius_of(lists.lists[0][0]), R, 1e-9);
    EXPECT_NEAR(radius_of(lists.lists[3][0]), R + T, 1e-9);
    std::vector<double> radii;
    EXPECT_EQ(cylinders_of(*r.folded, radii), 2);

    // The moving copy is the moving flange before it moved.
    ASSERT_TRUE(r.moving);
    EXPECT_NEAR(r.moving->volume() / mm3, flange * w * T / mm3, 1e-6);
    mgPoint_c mlo, mhi;
    r.moving->getBBox(mlo, mhi);
    EXPECT_NEAR(mlo.x(), 40 * mm + BA / 2, 1e-9);
    EXPECT_TRUE(lists.cross.count() == 0);
}

TEST(FoldOneBend, RegionArithmeticOfARightAngleBend)
{
    // A = pi / 2, R = 1, T = 1, BA = 2.4 (mm): Rn = 2.4 / (pi / 2), t = Rn - R.
    const double T = 1 * mm, R = 1 * mm, A = pi / 2, BA = 2.4 * mm, w = 10 * mm, L = 30 * mm;
    body_ptr flat = strip(L, w, T);
    auto record = middle_bend(L, w, T, A, R);
    mgPoint_c p[6];
    ASSERT_TRUE(record->computeBendRegionLines(p[0], p[1], p[2], p[3], p[4], p[5], BA, 0, 1));
    const mgVector_c l(1, 0, 0), n(0, 0, 1), h(0, 1, 0);
    EXPECT_NEAR((p[0] - BA * 1.0 * l - p[2]).length(), 0, 1e-15);  // p0 - BA l lies on the fixed line
    EXPECT_TRUE((p[5] - p[4]).isSameDirection(n.cross(l)));
    EXPECT_NEAR(p[4].x(), L / 2, 1e-15);

    bendFaceLists lists(1, record.get());
    fold_result r = fold(flat.get(), record.get(), T, BA, lists);
    ASSERT_TRUE(r.status.isOk()) << r.status.getMessageId();
    const double Rn = BA / A;
    EXPECT_NEAR(Rn / mm, 1.5279, 1e-4);
    EXPECT_NEAR((Rn - R) / mm, 0.5279, 1e-4);
    // X turns by -pi/2 about h and takes p0 to p0 - 2.4 l + 1 l + 1 n.
    const mgPoint_c q = r.X.apply(p[0]);
    EXPECT_NEAR((q - (p[0] - l * (2.4 * mm) + l * (1 * mm) + n * (1 * mm))).length(), 0, 1e-12);
    EXPECT_NEAR((r.X.apply(l) - mg_RotateXform(-A, h).apply(l)).length(), 0, 1e-12);
    EXPECT_NEAR(r.X.apply(l).z(), 1, 1e-12);
    // The region solid spans radii 1 to 2; the volume: flat less the flat
    // zone plus the bent one.
    EXPECT_NEAR(radius_of(lists.lists[0][0]), 1 * mm, 1e-9);
    EXPECT_NEAR(radius_of(lists.lists[3][0]), 2 * mm, 1e-9);
    EXPECT_EQ(r.folded->check(), 0);
    const double expected = L * w * T - BA * T * w + A * T * (R + T / 2) * w;
    EXPECT_NEAR(r.folded->volume() / mm3, expected / mm3, 1e-6);
}

TEST(FoldOneBend, TheZoneFacesAreNumberedFromTheLists)
{
    const double T = 1 * mm, R = 1 * mm, A = pi / 2, BA = 2.4 * mm, w = 10 * mm, L = 30 * mm;
    moOneBend_c bend;
    for (bool everyFaceHasAnId : {true, false}) {
        SCOPED_TRACE(everyFaceHasAnId ? "every other face has an id" : "a face is left over");
        body_ptr flat = strip(L, w, T);
        give_ids(flat.get());
        if (!everyFaceHasAnId)
            gcAttrib_w::destroyAllOnEntity(flat->getFirstFace(), &gcFaceIdAttrib_w::faceId_ad);
        auto record = middle_bend(L, w, T, A, R);
        record->setUnBendData(&bend);
        bendFaceLists lists(1, record.get());
        fold_result r = fold(flat.get(), record.get(), T, BA, lists);
        ASSERT_TRUE(r.status.isOk()) << r.status.getMessageId();
        bend.iAssignFaceIds(r.folded.get(), &lists);
        EXPECT_EQ(lists.done, everyFaceHasAnId ? 1 : 0);
        // Lists 0 and 3 are numbered either way: kinds 0 and 1 (bend sense 1), index 0.
        for (int k : {0, 3}) {
            moSurfaceId_c::ptr id = moFace::getSurfaceId(static_cast<gcFace_w*>(lists.lists[k][0]));
            ASSERT_TRUE(id);
            EXPECT_EQ(id->origin(), moSurfaceId_c::unbend);
            EXPECT_EQ(id->kind(), k == 0 ? 0 : 1);
            EXPECT_EQ(id->index(), 0);
            EXPECT_EQ(id->feature(), &bend);
        }
    }
}

TEST(FoldOneBend, ASharpBendLosesItsSmallInnerCylinderOrNotchesItsNeighbours)
{
    // R = 0, BA = 1, A = pi / 2: Rn = 2 / pi, the region solid from Rn / 4 to T.
    const double T = 1 * mm, A = pi / 2, BA = 1 * mm, w = 10 * mm, L = 30 * mm;
    const double Rn = BA / A, ri = Rn / 4;
    EXPECT_NEAR(Rn / mm, 0.6366, 1e-4);
    EXPECT_NEAR(ri / mm, 0.1592, 1e-4);
    for (bool deleteFails : {false, true}) {
        SCOPED_TRACE(deleteFails ? "the cylinder cannot be deleted" : "the cylinder is deleted");
        body_ptr flat = strip(L, w, T);
        auto record = middle_bend(L, w, T, A, 0.0);
        bendFaceLists lists(1, record.get());
        gc_ClearCallLog();
        gc_SetCallLog(true);
        if (deleteFails)
            gc_FailNthCall("deleteFaces", 3);  // the two separations first, then the inner cylinder
        fold_result r = fold(flat.get(), record.get(), T, BA, lists);
        gc_SetCallLog(false);
        const std::vector<std::string> log = gc_CallLog();
        gc_ClearCallLog();
        ASSERT_TRUE(r.status.isOk()) << r.status.getMessageId();
        EXPECT_EQ(r.folded->check(), 0);
        // The region solid's radii do not differ by T: list 0 has a null entry.
        ASSERT_EQ(lists.lists[0].count(), 1);
        EXPECT_EQ(lists.lists[0][0], nullptr);
        EXPECT_NEAR(radius_of(lists.lists[3][0]), T, 1e-9);
        const bool notched =
            std::any_of(log.begin(), log.end(), [](const std::string& s) { return s.rfind("createCylindricalSolid", 0) == 0; });
        std::vector<double> radii;
        cylinders_of(*r.folded, radii);
        if (deleteFails) {
            EXPECT_TRUE(notched);
            EXPECT_EQ(lists.cross.count() % 3, 0);
            EXPECT_EQ(lists.cross.count(), 3);
            EXPECT_NE(std::find_if(radii.begin(), radii.end(), [&](double r) { return std::fabs(r - ri) < 1e-9; }),
                      radii.end());
        } else {
            EXPECT_FALSE(notched);
            EXPECT_EQ(lists.cross.count(), 0);
            EXPECT_EQ(radii.size(), 1u);
        }
    }
}

TEST(FoldOneBend, RefusedAndFailedFoldsLeaveTheBodyAsItWas)
{
    const double T = 1 * mm, R = 1 * mm, A = pi / 2, BA = 2.4 * mm, w = 10 * mm, L = 30 * mm;
    struct {
        const char* what;
        double angle;
        bool normal;
        const char* fail;  // a kernel call made to fail
        int message;
    } cases[] = {
        {"an angle of 0 (the neutral radius BA / 0)", 0.0, true, nullptr, 20002},
        {"no pre-bend normal", A, false, nullptr, 20002},
        {"the imprint of a cut fails", A, true, "gc_imprintTheCut", 20018},
        {"the wrap onto the cylinder fails", A, true, "gc_mapTopologyFromPlaneToCylinder", 20001},
        {"the thicken fails", A, true, "makeThicken", 20001},
        {"the union fails", A, true, "gc_uniteThreeBodies", 20001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        body_ptr flat = strip(L, w, T);
        auto record = middle_bend(L, w, T, c.angle, R, -1.0, c.normal);
        bendFaceLists lists(1, record.get());
        gc_ClearCallLog();
        gc_SetCallLog(true);
        if (c.fail)
            gc_FailNthCall(c.fail, 1);
        fold_result r = fold(flat.get(), record.get(), T, BA, lists);
        gc_SetCallLog(false);
        const std::vector<std::string> log = gc_CallLog();
        gc_ClearCallLog();
        EXPECT_FALSE(r.status.isOk());
        EXPECT_EQ(r.status.getMessageId(), c.message);
        EXPECT_EQ(r.status.getSeverity(), utStatus_c::error);
        EXPECT_FALSE(r.folded);
        if (!c.fail) {
            EXPECT_TRUE(log.empty()) << log.front();  // refused before any geometry
        }
        EXPECT_EQ(flat->faceCount(), 6);
        EXPECT_NEAR(flat->volume(), L * w * T, 1e-18);
    }
}

TEST(FoldOneBend, TheAxisEdgeCoversFeetBehindTheRootAndFarAway)
{
    // A face reaching from 50 mm behind the line's root to 100 mm ahead.
    body_ptr slab = strip(150 * mm, 10 * mm, 1 * mm);
    slab->applyXform(mg_TranslateXform(mgVector_c(-50 * mm, 0, 0)));
    gcEntityList_c faces;
    faces.add(slab->getFirstFace());
    for (gcFace_w* f = slab->getFirstFace(); f; f = f->getNextInBody()) {
        mgPoint_c lo, hi;
        f->getBBox(lo, hi);
        if (hi.z() - lo.z() < 1e-12 && lo.z() > 0.5 * mm) {  // the top face
            faces.clear();
            faces.add(f);
        }
    }
    const mgLine_c line(mgPoint_c(0, 0, 0), mgVector_c(1, 0, 0));
    const mgPoint_c box[2] = {mgPoint_c(0, 0, 0), mgPoint_c(1 * mm, 0, 0)};
    std::unique_ptr<gcEdge_w, void (*)(gcEdge_w*)> edge(axisEdgeAcrossFaces(faces, line, box),
                                                        [](gcEdge_w* e) { if (e) e->destroy(); });
    ASSERT_TRUE(edge);
    mgPoint_c s, e;
    ASSERT_TRUE(edge->getEndPts(s, e));
    EXPECT_NEAR(std::min(s.x(), e.x()), -50 * mm, 1e-12);
    EXPECT_NEAR(std::max(s.x(), e.x()), 100 * mm, 1e-12);
    EXPECT_NEAR(s.y(), 0, 1e-15);
}

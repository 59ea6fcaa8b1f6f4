// The bend-region splitter on a flat strip: both zone boundaries cut through
// the metal, the pieces beyond each boundary with their cap faces, the
// zone's top faces at the neutral layer, and the cuts it refuses.

#include "bendRegionSplitter.h"
#include "fold_fixture.h"

#include <algorithm>

using namespace fold_fixture;

namespace {
struct zone {
    body_ptr body;
    std::unique_ptr<gcBendData_c> record;
    mgPoint_c p[6];
    zone(double L, double w, double T, double BA, double at = -1.0)
        : body(strip(L, w, T)), record(middle_bend(L, w, T, pi / 2, 1 * mm, at))
    {
        record->computeBendRegionLines(p[0], p[1], p[2], p[3], p[4], p[5], BA, 0, 1);
    }
};

double volume_of(const std::vector<gcBodyCap_c*>& caps)
{
    double v = 0;
    for (const gcBodyCap_c* c : caps)
        v += c->getBody()->volume();
    return v;
}

void free_caps(std::vector<gcBodyCap_c*>& caps)
{
    for (gcBodyCap_c* c : caps)
        delete c;
    caps.clear();
}

int count_of(const std::vector<std::string>& log, const std::string& call)
{
    return static_cast<int>(std::count(log.begin(), log.end(), call));
}
}  // namespace

TEST(BendRegionSplitter, BothSidesAndTheZoneMakeUpTheStrip)
{
    const double L = 80 * mm, w = 20 * mm, T = 2 * mm, BA = 6 * mm;
    zone z(L, w, T, BA);
    gc_ClearCallLog();
    gc_SetCallLog(true);
    bendRegionSplitter splitter(z.body.get(), z.p, z.record.get(), z.record->getPreBendNormal(), T);
    utStatus_c status;
    ASSERT_TRUE(splitter.cutBothSides(status).isOk()) << status.getMessageId();
    gc_SetCallLog(false);
    // The cutting sheets are 1.1 T across: 2.2 mm for 2 mm metal.
    EXPECT_EQ(count_of(gc_CallLog(), "gc_makeCutSheet(0.0022)"), 2);
    gc_ClearCallLog();
    // Each boundary's loop runs round the metal: top, side, bottom, side.
    EXPECT_EQ(splitter.sideEdgeIds(0).size(), 4u);
    EXPECT_EQ(splitter.sideEdgeIds(1).size(), 4u);

    std::vector<gcBodyCap_c*> moving, fixed;
    ASSERT_TRUE(splitter.separateSide(status, z.body.get(), 0, 0, moving).isOk()) << status.getMessageId();
    ASSERT_TRUE(splitter.separateSide(status, z.body.get(), 1, 0, fixed).isOk()) << status.getMessageId();
    ASSERT_EQ(moving.size(), 1u);
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_NEAR((volume_of(moving) + volume_of(fixed) + BA * T * w) / mm3, L * w * T / mm3, 1e-6);
    EXPECT_NEAR(volume_of(moving) / mm3, (L / 2 - BA / 2) * w * T / mm3, 1e-6);
    for (const auto* side : {&moving, &fixed}) {
        const gcBodyCap_c* cap = side->front();
        EXPECT_EQ(cap->getBody()->check(), 0);
        // The cap face: the piece's face in the boundary plane, T by w.
        ASSERT_EQ(cap->getFaceList().count(), 1);
        auto* face = static_cast<gcFace_w*>(cap->getFaceList()[0]);
        EXPECT_EQ(face->getBody(), cap->getBody());
        EXPECT_NEAR(face->getArea(-1) / (mm * mm), T * w / (mm * mm), 1e-9);
        mgPoint_c lo, hi;
        face->getBBox(lo, hi);
        EXPECT_NEAR(lo.x(), side == &moving ? z.p[0].x() : z.p[2].x(), 1e-6);
    }
    free_caps(moving);
    free_caps(fixed);

    // The zone's top face moved down to the neutral layer.
    gcEntityList_c strips;
    std::vector<gcBody_w*> scratch;
    ASSERT_TRUE(splitter.neutralStripFaces(status, 0.5 * mm, strips, scratch).isOk());
    ASSERT_EQ(strips.count(), 1);
    ASSERT_EQ(scratch.size(), 1u);
    mgPoint_c lo, hi;
    static_cast<gcFace_w*>(strips[0])->getBBox(lo, hi);
    EXPECT_NEAR(lo.z(), T - 0.5 * mm, 1e-6);
    EXPECT_NEAR(hi.x() - lo.x(), BA, 1e-6);
    EXPECT_EQ(z.body->faceCount(), 14);  // the strip's body cut but whole
    for (gcBody_w* b : scratch)
        b->destroy(0);
}

TEST(BendRegionSplitter, ALineThatCrossesNoFaceIsRefusedBeforeAnyImprint)
{
    const double L = 80 * mm, w = 20 * mm, T = 2 * mm;
    zone z(L, w, T, 6 * mm, 120 * mm);  // the bend line beyond the strip's end
    gc_ClearCallLog();
    gc_SetCallLog(true);
    bendRegionSplitter splitter(z.body.get(), z.p, z.record.get(), z.record->getPreBendNormal(), T);
    utStatus_c status;
    splitter.cutBothSides(status);
    gc_SetCallLog(false);
    const std::vector<std::string> log = gc_CallLog();
    gc_ClearCallLog();
    EXPECT_EQ(status.getMessageId(), 20018);
    EXPECT_EQ(status.getSeverity(), utStatus_c::error);
    for (const std::string& call : log)
        EXPECT_TRUE(call.rfind("gc_makeCutSheet", 0) != 0 && call.rfind("imprint", 0) != 0 &&
                    call.rfind("gc_imprintTheCut", 0) != 0)
            << call;
    EXPECT_EQ(z.body->faceCount(), 6);
}

TEST(BendRegionSplitter, ACutChainThatDoesNotCloseIsMergedAwayWithItsCoedge)
{
    const double L = 80 * mm, w = 20 * mm, T = 2 * mm;
    zone z(L, w, T, 6 * mm);
    bendRegionSplitter splitter(z.body.get(), z.p, z.record.get(), z.record->getPreBendNormal(), T);
    utStatus_c status;
    gcEntityList_c cut;
    // One boundary cut alone (its loop of four coedges), then a stray line on
    // the top face that closes nothing.
    for (gcFace_w* f = z.body->getFirstFace(); f; f = f->getNextInBody())
        f->setTrackingId(bendRegionSplitter::zoneTag);
    ASSERT_TRUE(splitter.cutSide(status, 0, cut).isOk()) << status.getMessageId();
    ASSERT_EQ(cut.count(), 4);
    std::vector<gcEdge_w*> line{gcEdge_w::make(mgPoint_c(10 * mm, 0, T), mgPoint_c(10 * mm, w, T))};
    gcEntityList_c stray;
    ASSERT_EQ(z.body->imprintCurves(1, line, mgVector_c(0, 0, -1), stray), 0);
    line.front()->destroy();
    const int faces = z.body->faceCount();
    cut.add(static_cast<gcEdge_w*>(stray[0])->coEdge());
    gcEntityList_c top;
    for (gcFace_w* f = z.body->getFirstFace(); f; f = f->getNextInBody()) {
        mgPoint_c lo, hi;
        f->getBBox(lo, hi);
        if (lo.z() > T - 1e-9)
            top.add(f);
    }
    bendRegionSplitter::keepClosedCutChains(cut, top);
    EXPECT_EQ(cut.count(), 4);
    EXPECT_EQ(z.body->faceCount(), faces - 1);
    EXPECT_EQ(z.body->check(), 0);
}

// The flatten's bend search on bodies OpenCASCADE made: the bracket's bend
// found, matched to a bend feature and measured; the Z part's and the U
// channel's bends ordered outward from the fixed face by the four rules; the
// refusals; bend features whose edge is gone, candidates taken over or
// marked; and the bend tracking with automatic reliefs.
#include "bent_part_fixture.h"

#include "gcAttrib_w.h"
#include "gcBendFinder.h"
#include "moDisplayDim_c.h"
#include "moSurfaceId_c.h"
#include "occt_bridge.h"
#include "ut_strings.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {
const mgVector_c up(0, 0, 1), down(0, 0, -1), left(-1, 0, 0), right(1, 0, 0);

std::string text(UINT id)
{
    return static_cast<const char*>(ut_String(id));
}

std::string message(const moFeature_c* f)
{
    return static_cast<const char*>(f->getUpdateErrorMsg());
}

// The bracket with flange 1's inner face fixed: one bend, found, measured,
// matched to a new bend feature; a second search links the same feature.
TEST(FindBends, TheBracketsBendWithTheInnerFaceFixed)
{
    bent_part p(occt_sheetmetal_bracket());
    gcFace_w* inner = p.plane_face(up, mgPoint_c(0, 0, 2 * mm));
    ASSERT_NE(inner, nullptr);
    p.make_sheet_metal(inner);
    EXPECT_EQ(p.find(), utStatus_c());
    ASSERT_EQ(p.fb->getBendDataCount(), 1);
    gcBendData_c* r = p.record(0);
    EXPECT_EQ(r->getType(), gcBendData_c::cylindricalBend);
    EXPECT_NEAR(r->getAngle(), M_PI / 2, 1e-9);
    EXPECT_NEAR(r->getRadius(), 3 * mm, 1e-12);
    EXPECT_EQ(r->getSense(), 1);
    EXPECT_EQ(r->getBendRegionFace(0), inner);
    ASSERT_EQ(p.fb->getBendCount(), 1);
    moOneBend_c* bend = p.bend(0);
    EXPECT_EQ(r->getUnBendData(), bend);
    EXPECT_EQ(bend->getType(), moOneBend_c::edgeBend);
    // The feature refers to the record's side-1 coedge as the finder gave it
    // (the ordering swapped the sides when the fixed face was on side 1).
    ASSERT_NE(bend->getEdgeRef(), nullptr);
    const bool swapped = p.fb->getOrderLog() == std::vector<int>{3};
    EXPECT_TRUE(swapped || p.fb->getOrderLog() == std::vector<int>{1});
    EXPECT_EQ(bend->getEdgeRef()->getCoEdge(), r->getBendCoedge(swapped ? 0 : 1));
    EXPECT_NEAR(bend->getAngle(), 0.0, 1e-12);
    bend->takeBendData(r);
    EXPECT_NEAR(bend->getAngle(), M_PI / 2, 1e-9);
    EXPECT_EQ(bend->getBendSense(), 1);
    // The thickness across the sheet, the flat normal and the next sketch on the fixed face.
    EXPECT_NEAR(p.sm->getStoredThickness(), 2 * mm, 1e-12);
    EXPECT_NEAR(p.sm->getThickness(), 2 * mm, 1e-12);
    mgUnitVector_c n;
    p.fb->getFlatNormal(n);
    EXPECT_TRUE(n.vector().isSameDirection(up, 1e-12));
    const mgXform_c& toModel = p.sketch->getSketchToModelXform();
    EXPECT_NEAR(toModel.apply(mgPoint_c(0, 0, 0)).z(), 2 * mm, 1e-12);
    EXPECT_NEAR(toModel.apply(mgPoint_c(0.01, 0.02, 0)).z(), 2 * mm, 1e-12);
    EXPECT_TRUE((toModel.apply(mgPoint_c(0, 0, 1)) - toModel.apply(mgPoint_c(0, 0, 0))).isSameDirection(up, 1e-12));
    // Again: the same feature, linked through its edge.
    EXPECT_EQ(p.find(), utStatus_c());
    ASSERT_EQ(p.fb->getBendCount(), 1);
    EXPECT_EQ(p.bend(0), bend);
    ASSERT_EQ(p.fb->getBendDataCount(), 1);
    EXPECT_EQ(p.record(0)->getUnBendData(), bend);
    EXPECT_TRUE(message(bend).empty());
}

TEST(FindBends, TheBracketsBendWithTheOuterFaceFixed)
{
    bent_part p(occt_sheetmetal_bracket());
    gcFace_w* outer = p.plane_face(down, mgPoint_c(0, 0, 0));
    p.make_sheet_metal(outer);
    EXPECT_EQ(p.find(), utStatus_c());
    ASSERT_EQ(p.fb->getBendDataCount(), 1);
    gcBendData_c* r = p.record(0);
    EXPECT_EQ(r->getBendRegionOtherFace(0), outer);
    EXPECT_EQ(r->getSense(), 0);
    const std::vector<int> log = p.fb->getOrderLog();
    EXPECT_TRUE(log == std::vector<int>{2} || log == std::vector<int>{4});
    p.bend(0)->takeBendData(r);
    EXPECT_EQ(p.bend(0)->getBendSense(), 0);
    mgUnitVector_c n;
    p.fb->getFlatNormal(n);
    EXPECT_TRUE(n.vector().isSameDirection(down, 1e-12));
}

// The ordering's table: the finder's sides set by the test hook (side 0 on
// the first flange's side of each bend, then swapped as the row says), the
// face test that took the first bend, the rule that took the second, and the
// senses; after the ordering every bend has side 0 towards the fixed face.
struct order_row {
    const char* name;
    bool u;         // the U channel, else the Z part
    bool inner;     // flange 1's inner face fixed, else its outer face
    bool swap[2];   // the finder's sides swapped for bend 1 and bend 2
    int log[2];     // first bend's face test, second bend's rule
    int sense[2];
};

const order_row* current_row = nullptr;

// The bend nearer the first flange has its axis lower (z below 20 mm).
bool is_first(const gcBendData_c* r)
{
    return r->getAxisOrigin().z() < 20 * mm;
}

void set_sides(gcBendFinder& finder)
{
    for (gcBendData_c* r : finder.getBends()) {
        mgPlane_c plane;
        static_cast<const gcPlane_w*>(r->getBendRegionFace(0)->getSurface())->getPlane(plane);
        // Side 0 of bend 1 is on the first flange (normal along z); of bend 2 on the middle one (along x).
        const bool alongZ = plane.getNormal().vector().isParallelTo(up, 1e-9);
        if (alongZ != is_first(r))
            r->swapFixedAndMoving();
        if (current_row->swap[is_first(r) ? 0 : 1])
            r->swapFixedAndMoving();
    }
}

TEST(FindBends, TheZPartAndTheUChannelAreOrderedFromTheFixedFace)
{
    const order_row rows[] = {
        {"Z, inner", false, true, {false, false}, {1, 2}, {1, 0}},
        {"Z, inner, bend 1 swapped", false, true, {true, false}, {3, 2}, {1, 0}},
        {"Z, inner, bend 2 swapped", false, true, {false, true}, {1, 4}, {1, 0}},
        {"Z, inner, both swapped", false, true, {true, true}, {3, 4}, {1, 0}},
        {"Z, outer", false, false, {false, false}, {2, 1}, {0, 1}},
        {"Z, outer, bend 1 swapped", false, false, {true, false}, {4, 1}, {0, 1}},
        {"Z, outer, bend 2 swapped", false, false, {false, true}, {2, 3}, {0, 1}},
        {"U, inner", true, true, {false, false}, {1, 1}, {1, 1}},
        {"U, inner, bend 2 swapped", true, true, {false, true}, {1, 3}, {1, 1}},
        {"U, outer", true, false, {false, false}, {2, 2}, {0, 0}},
        {"U, outer, both swapped", true, false, {true, true}, {4, 4}, {0, 0}},
    };
    for (const order_row& row : rows) {
        SCOPED_TRACE(row.name);
        bent_part p(row.u ? occt_sheetmetal_u() : occt_sheetmetal_z());
        gcFace_w* fixed = row.inner ? p.plane_face(up, mgPoint_c(0, 0, 2 * mm)) : p.plane_face(down, mgPoint_c());
        ASSERT_NE(fixed, nullptr);
        p.make_sheet_metal(fixed);
        current_row = &row;
        gcBendFinder::setTestHook(set_sides);
        const utStatus_c status = p.find();
        gcBendFinder::setTestHook(nullptr);
        EXPECT_EQ(status, utStatus_c());
        ASSERT_EQ(p.fb->getBendDataCount(), 2);
        EXPECT_EQ(p.fb->getOrderLog(), (std::vector<int>{row.log[0], row.log[1]}));
        gcBendData_c* first = p.record(0);
        gcBendData_c* second = p.record(1);
        EXPECT_TRUE(is_first(first));
        EXPECT_EQ(first->getSense(), row.sense[0]);
        EXPECT_EQ(second->getSense(), row.sense[1]);
        // Side 0 towards the fixed face: bend 1's side 0 holds it, bend 2's
        // side 0 lies on the flange bend 1 moves.
        EXPECT_TRUE(first->getBendRegionFace(0) == fixed || first->getBendRegionOtherFace(0) == fixed);
        gcEntityList_c moved, fixedSide;
        first->getAllBendRegionFaces(1, moved);
        first->getAllBendRegionOtherFaces(1, moved);
        second->getAllBendRegionFaces(0, fixedSide);
        second->getAllBendRegionOtherFaces(0, fixedSide);
        EXPECT_EQ(fixedSide.count(), 2);
        EXPECT_TRUE(moved.isIntersect(fixedSide));
        // Two bend features, one per record.
        EXPECT_EQ(p.fb->getBendCount(), 2);
        EXPECT_NE(first->getUnBendData(), second->getUnBendData());
    }
    current_row = nullptr;
}

// A sheet whose first flange carries a groove across it, so that the face
// beyond the groove touches no bend.
occt_shape grooved_bracket()
{
    TopoDS_Shape groove = BRepPrimAPI_MakeBox(gp_Pnt(-30 * mm, -1 * mm, 1.5 * mm), 2 * mm, 22 * mm, 1 * mm).Shape();
    return occt_wrap(BRepAlgoAPI_Cut(occt_unwrap(occt_sheetmetal_bracket()), groove).Shape());
}

// The refusals and the warning, as a table: the status, and no record.
TEST(FindBends, RefusalsAndNoBends)
{
    struct row {
        const char* name;
        occt_shape (*shape)();
        int face;  // 0 none, 1 a cylinder, 2 the bracket's end face, 3 the plate's top, 4 beyond the groove
        utStatus_c status;
    };
    const row rows[] = {
        {"no fixed face", occt_sheetmetal_bracket, 0, utStatus_c(20000, 2)},
        {"a cylindrical fixed face", occt_sheetmetal_bracket, 1, utStatus_c(20014, 2)},
        {"nothing across the sheet", occt_sheetmetal_bracket, 2, utStatus_c(20035, 2)},
        {"a plate without bends", occt_sheetmetal_plate, 3, utStatus_c(20012, 1)},
        {"a fixed face that touches no bend", grooved_bracket, 4, utStatus_c(20002, 2)},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.name);
        bent_part p(x.shape());
        gcFace_w* faces[] = {nullptr, p.cylinder_face(), p.plane_face(left, mgPoint_c(-40 * mm, 0, 0)),
                             p.plane_face(up, mgPoint_c(0, 0, 2 * mm)), p.plane_face(up, mgPoint_c(-35 * mm, 10 * mm, 2 * mm))};
        if (x.face) {
            ASSERT_NE(faces[x.face], nullptr);
        }
        p.make_sheet_metal(faces[x.face]);
        EXPECT_EQ(p.find(), x.status);
        EXPECT_EQ(p.fb->getBendDataCount(), 0);
        if (x.face == 3 || x.face == 4) {
            EXPECT_NEAR(p.sm->getStoredThickness(), 2 * mm, 1e-12);
        }
        if (x.face == 4) {
            // The bend was found and got its feature before the ordering failed.
            EXPECT_EQ(p.fb->getBendCount(), 1);
        }
    }
}

// A flatten that logs the bends it removes.
class logging_flatten : public moFlattenBends_c {
public:
    using moFlattenBends_c::moFlattenBends_c;
    int removeBend(moOneBend_c* bend) override
    {
        removed.push_back(bend);
        return moFlattenBends_c::removeBend(bend);
    }
    std::vector<moOneBend_c*> removed;
};

// Bend features whose edge or face is gone (an entity of another part's
// body) leave the group, highest index first, before the finder runs.
TEST(FindBends, BendsWhoseEntityIsGoneAreRemovedFirst)
{
    bent_part other(occt_sheetmetal_bracket());
    gcEntityList_c coedges;
    other.body()->getFirstFace()->getCoEdges(coedges);
    auto* foreignCoedge = static_cast<gcCoEdge_w*>(coedges[0]);

    bent_part p(occt_sheetmetal_bracket());
    logging_flatten* fb = p.make_sheet_metal<logging_flatten>(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
    ASSERT_EQ(p.find(), utStatus_c());
    ASSERT_EQ(fb->getBendCount(), 1);
    moOneBend_c* kept = p.bend(0);
    auto* goneEdge = new moOneBend_c(fb, new moCompEdge_c(foreignCoedge, p.part.getSelfComponent()));
    fb->addBend(goneEdge);
    auto* goneFace = new moOneBend_c(fb, new moCompFace_c(other.cylinder_face(), p.part.getSelfComponent()));
    fb->addBend(goneFace);
    ASSERT_EQ(fb->getBendCount(), 3);
    EXPECT_EQ(p.find(), utStatus_c());
    EXPECT_EQ(fb->removed, (std::vector<moOneBend_c*>{goneFace, goneEdge}));
    ASSERT_EQ(fb->getBendCount(), 1);
    EXPECT_EQ(p.bend(0), kept);
    EXPECT_EQ(goneEdge->getState(), moFeature_c::stateDeleted);
    EXPECT_EQ(p.record(0)->getUnBendData(), kept);
}

// Bend features on edges that are no bend edges: one on an edge of the bend
// (candidate 20033) takes the bend over without message; one on an edge of no
// bend (code 0) shows 20040 and the bend gets a feature of its own.
TEST(FindBends, RejectedCandidates)
{
    bent_part p(occt_sheetmetal_bracket());
    p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
    gcFace_w* outer2 = p.plane_face(right, mgPoint_c(5 * mm, 0, 10 * mm));
    gcFace_w* outerCylinder = nullptr;
    for (gcFace_w* f = p.body()->getFirstFace(); f; f = f->getNextInBody())
        if (f->isCylindrical() && static_cast<const gcCylinder_w*>(f->getSurface())->radius() > 4 * mm)
            outerCylinder = f;
    ASSERT_TRUE(outer2 && outerCylinder);
    gcEdge_w* outerTangent = outer2->commonEdge(outerCylinder);
    gcFace_w* end = p.plane_face(left, mgPoint_c(-40 * mm, 0, 0));
    gcEntityList_c endEdges;
    end->getEdges(endEdges);
    auto* onBend = new moOneBend_c(p.fb, new moCompEdge_c(outerTangent->getCoEdgeOnFace(outer2), p.part.getSelfComponent()));
    p.fb->addBend(onBend);
    auto* onNothing = new moOneBend_c(
        p.fb, new moCompEdge_c(static_cast<gcEdge_w*>(endEdges[0])->getCoEdgeOnFace(end), p.part.getSelfComponent()));
    p.fb->addBend(onNothing);
    EXPECT_EQ(p.find(), utStatus_c());
    ASSERT_EQ(p.fb->getBendDataCount(), 1);
    gcBendData_c* r = p.record(0);
    EXPECT_EQ(r->getUnBendData(), onBend);
    EXPECT_TRUE(message(onBend).empty());
    const bool swapped = p.fb->getOrderLog() == std::vector<int>{3};
    EXPECT_EQ(onBend->getEdgeRef()->getCoEdge(), r->getBendCoedge(swapped ? 0 : 1));
    EXPECT_EQ(message(onNothing), text(20040));
    EXPECT_EQ(p.fb->getBendCount(), 2);
}

int hook_code = 0;
void set_candidate_codes(gcBendFinder& finder)
{
    for (smCandidateBend_s& c : finder.getCandidates())
        c.code = hook_code;
}

// Other codes (set through the test hook) put their own message on the bend
// feature; codes below 1 put 20040's; 20033 without an additional bend to take over too.
TEST(FindBends, CandidateCodesBecomeMessages)
{
    const int codes[] = {20017, 20013, 20035, 0, -4, 20033};
    for (int code : codes) {
        SCOPED_TRACE(code);
        bent_part p(occt_sheetmetal_bracket());
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
        ASSERT_EQ(p.find(), utStatus_c());
        // The bend is named by the feature the first search made: no additional bend.
        gcFace_w* end = p.plane_face(left, mgPoint_c(-40 * mm, 0, 0));
        gcEntityList_c endEdges;
        end->getEdges(endEdges);
        auto* marked = new moOneBend_c(
            p.fb, new moCompEdge_c(static_cast<gcEdge_w*>(endEdges[0])->getCoEdgeOnFace(end), p.part.getSelfComponent()));
        p.fb->addBend(marked);
        hook_code = code;
        gcBendFinder::setTestHook(set_candidate_codes);
        const utStatus_c status = p.find();
        gcBendFinder::setTestHook(nullptr);
        EXPECT_EQ(status, utStatus_c());
        EXPECT_EQ(message(marked), code < 1 ? text(20040) : text(static_cast<UINT>(code)));
        EXPECT_EQ(p.fb->getBendCount(), 2);
    }
}

// Every face of the body with an unbend id of kind 6 (a relief face): index -> count.
std::multiset<int> relief_ids(const gcBody_w* body, const moFeature_c* owner)
{
    std::multiset<int> out;
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        moSurfaceId_c::ptr id = moFace::getSurfaceId(f);
        if (id && id->origin() == moSurfaceId_c::unbend && id->kind() == 6) {
            EXPECT_EQ(id->feature(), owner);
            out.insert(id->index());
        }
    }
    return out;
}

int attributes_of(gcBody_w* body, const gcAttribDef_c* def)
{
    std::vector<gcAttrib_w*> list;
    return gcAttrib_w::getAllFromBody(body, def, list);
}

// Reliefs on the bracket whose first flange is wider than its bend: both
// bend ends need one.
TEST(TrackBends, AutomaticReliefs)
{
    struct row {
        const char* name;
        int autoRelief;
        double ratio;  // negative: no ratio set
        const char* message;
        int flags;
        double removed;  // mm3
    };
    const row rows[] = {
        {"automatic relief off", 0, 0.5, "20017", 0, 0.0},
        {"ratio 0", 1, 0.0, "20013", 0, 0.0},
        {"no ratio", 1, -1.0, "20013", 0, 0.0},
        {"ratio 0.5", 1, 0.5, "", 1, 2 * 2.0},
        {"ratio 1", 1, 1.0, "", 1, 2 * 8.0},
    };
    for (const row& x : rows) {
        SCOPED_TRACE(x.name);
        bent_part p(occt_sheetmetal_wide_bracket());
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
        p.sm->setAutoRelief(x.autoRelief);
        if (x.ratio >= 0)
            p.sm->setAutoReliefRatio(x.ratio);
        ASSERT_EQ(p.find(), utStatus_c());
        ASSERT_EQ(p.fb->getBendDataCount(), 1);
        moOneBend_c* bend = p.bend(0);
        EXPECT_EQ(p.record(0)->needsRelief(-1), 1);
        const double before = p.body()->volume();
        EXPECT_EQ(p.fb->trackBends(nullptr, p.body()), utStatus_c());
        EXPECT_EQ(message(bend), *x.message ? text(static_cast<UINT>(std::stoi(x.message))) : "");
        EXPECT_EQ(bend->getRelief(0), x.flags);
        EXPECT_EQ(bend->getRelief(1), x.flags);
        EXPECT_EQ(p.body()->check(), 0);
        EXPECT_NEAR((before - p.body()->volume()) / 1e-9, x.removed, 1e-6);
        // Each relief face has its id: the bend's, kind 6, its number (100 x end + j).
        const std::multiset<int> ids = relief_ids(p.body(), bend);
        EXPECT_EQ(ids.size(), p.fb->getFeatIdList().size());
        if (x.flags) {
            EXPECT_GE(ids.count(0), 1u);
            EXPECT_GE(ids.count(100), 1u);
            for (int id : ids) {
                EXPECT_TRUE(id < 100 || (id >= 100 && id < 200)) << id;
                EXPECT_EQ(ids.count(id), 1u) << id;
            }
        } else {
            EXPECT_TRUE(ids.empty());
        }
        // The kernel's marks are gone; the record is valid on the cut body.
        EXPECT_EQ(attributes_of(p.body(), &gcFaceIdAttrib_w::fromEdgeId_ad), 0);
        EXPECT_EQ(attributes_of(p.body(), &gcPointerAttrib_w::trackFace_ad), 0);
        EXPECT_EQ(attributes_of(p.body(), &gcPointerAttrib_w::trackFace2_ad), 0);
        EXPECT_TRUE(p.record(0)->isValid());
        EXPECT_EQ(p.record(0)->needsRelief(-1), x.flags ? 0 : 1);
    }
}

// A slot through the bend zone and the second flange (not the first): the
// bend in two pieces, each stopping inside the first flange at the slot; the
// adjacent piece's relief ids are offset by 200000.
TEST(TrackBends, AdjacentBendsReliefIdsAreOffset)
{
    TopoDS_Shape slot = BRepPrimAPI_MakeBox(gp_Pnt(0, 8 * mm, -1 * mm), 10 * mm, 4 * mm, 50 * mm).Shape();
    bent_part p(occt_wrap(BRepAlgoAPI_Cut(occt_unwrap(occt_sheetmetal_bracket()), slot).Shape()));
    ASSERT_EQ(p.body()->check(), 0);
    p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
    p.sm->setAutoRelief(1);
    p.sm->setAutoReliefRatio(0.5);
    ASSERT_EQ(p.find(), utStatus_c());
    ASSERT_EQ(p.fb->getBendDataCount(), 1);
    ASSERT_EQ(p.record(0)->getNumAdjBends(), 1);
    moOneBend_c* bend = p.bend(0);
    const double before = p.body()->volume();
    EXPECT_EQ(p.fb->trackBends(nullptr, p.body()), utStatus_c());
    EXPECT_TRUE(message(bend).empty());
    EXPECT_EQ(p.body()->check(), 0);
    EXPECT_NEAR((before - p.body()->volume()) / 1e-9, 2 * 2.0, 1e-6);
    const std::multiset<int> ids = relief_ids(p.body(), bend);
    int own = 0, adjacent = 0;
    for (int id : ids) {
        if (id >= 200000 && id < 200200)
            ++adjacent;
        else if (id < 200)
            ++own;
        else
            ADD_FAILURE() << id;
    }
    EXPECT_GE(own, 1);
    EXPECT_GE(adjacent, 1);
    EXPECT_EQ(own + adjacent, static_cast<int>(ids.size()));
}

// Without a bend that needs relief nothing is cut and the status is OK.
TEST(TrackBends, NoReliefNeeded)
{
    for (auto shape : {occt_sheetmetal_bracket, occt_sheetmetal_z, occt_sheetmetal_u}) {
        bent_part p(shape());
        p.make_sheet_metal(p.plane_face(up, mgPoint_c(0, 0, 2 * mm)));
        p.sm->setAutoRelief(1);
        p.sm->setAutoReliefRatio(0.5);
        ASSERT_EQ(p.find(), utStatus_c());
        const double before = p.body()->volume();
        EXPECT_EQ(p.fb->trackBends(nullptr, p.body()), utStatus_c());
        EXPECT_EQ(p.body()->volume(), before);
        for (int i = 0; i < p.fb->getBendCount(); ++i) {
            EXPECT_EQ(p.bend(i)->getRelief(2), 0);
            EXPECT_TRUE(message(p.bend(i)).empty());
        }
        EXPECT_TRUE(p.fb->getFeatIdList().empty());
    }
}
}  // namespace

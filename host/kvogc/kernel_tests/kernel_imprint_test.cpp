#include "kernel_fixture.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>

namespace {
std::vector<gcEdge_w*> segments(const std::vector<std::pair<mgPoint_c, mgPoint_c>>& ends)
{
    std::vector<gcEdge_w*> out;
    for (const auto& e : ends)
        out.push_back(gcEdge_w::make(e.first, e.second));
    return out;
}

void destroy(std::vector<gcEdge_w*>& edges)
{
    for (gcEdge_w* e : edges)
        e->destroy();
}

// The plate with its top face (tracking id 4) imprinted by a line across it
// at x = 20 mm; the new edges go to `made`.
body_ptr plate_cut_across(gcFace_w*& top, gcEntityList_c& made)
{
    body_ptr p = plate();
    top = planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    top->setTrackingId(4);
    std::vector<gcEdge_w*> line = segments({{mgPoint_c(20 * mm, 0, 2 * mm), mgPoint_c(20 * mm, 40 * mm, 2 * mm)}});
    EXPECT_EQ(p->imprintCurves(1, line, mgVector_c(0, 0, -1), made), 0);
    destroy(line);
    return p;
}

TEST(KernelImprint, ALineAcrossAFaceSplitsItInTwo)
{
    gcFace_w* top = nullptr;
    gcEntityList_c made;
    body_ptr p = plate_cut_across(top, made);
    EXPECT_EQ(p->faceCount(), 7);
    ASSERT_EQ(made.count(), 1);
    auto* edge = static_cast<gcEdge_w*>(made[0]);
    EXPECT_NEAR(edge->length(), 40 * mm, 1e-12);
    gcEntityList_c sides;
    EXPECT_EQ(edge->getFaces(sides), 2);
    double area = 0;
    for (gcEnt_w* f : sides.items()) {
        // Both pieces carry the face's tracking id; the first piece kept its handle.
        EXPECT_EQ(static_cast<gcFace_w*>(f)->getTrackingId(), 4);
        area += static_cast<gcFace_w*>(f)->getArea(-1);
    }
    EXPECT_NEAR(area, 2400 * mm * mm, 1e-12);
    EXPECT_TRUE(top->isValid());
    EXPECT_TRUE(sides.isIn(top));
    EXPECT_NEAR(p->volume(), 4800 * mm3, 1e-15);
    EXPECT_EQ(p->check(), 0);
}

TEST(KernelImprint, DeletingFacesMendsOrCapsTheRests)
{
    // A blind hole's faces removed with mend option 1: the plain block again.
    TopoDS_Shape block = BRepPrimAPI_MakeBox(40 * mm, 30 * mm, 10 * mm).Shape();
    TopoDS_Shape drill = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20 * mm, 15 * mm, 4 * mm), gp_Dir(0, 0, 1)), 5 * mm,
                                                  10 * mm)
                             .Shape();
    body_ptr holed(gcBody_w::fromShape(occt_wrap(BRepAlgoAPI_Cut(block, drill).Shape())));
    EXPECT_EQ(holed->faceCount(), 8);
    gcEntityList_c hole;
    for (gcFace_w* f = holed->getFirstFace(); f; f = f->getNextInBody())
        if (f->isCylindrical() || planar_face(*holed, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 4 * mm)) == f)
            hole.add(f);
    ASSERT_EQ(hole.count(), 2);
    int error = -1;
    ASSERT_EQ(holed->deleteFaces(hole, 1, error, nullptr), 0);
    EXPECT_EQ(error, 0);
    EXPECT_NEAR(holed->volume() / mm3, 12000, 1e-6);
    EXPECT_EQ(holed->faceCount(), 6);
    EXPECT_FALSE(hole[0]->isValid());

    // A slab with two lines around it at x = 20 and 35 mm; the faces between
    // removed with option 2 give two pieces capped at the lines.
    body_ptr slab = box(mgPoint_c(), 60 * mm, 40 * mm, 2 * mm);
    std::vector<std::pair<mgPoint_c, mgPoint_c>> around;
    for (double x : {20 * mm, 35 * mm}) {
        around.push_back({mgPoint_c(x, 0, 2 * mm), mgPoint_c(x, 40 * mm, 2 * mm)});
        around.push_back({mgPoint_c(x, 0, 0), mgPoint_c(x, 40 * mm, 0)});
        around.push_back({mgPoint_c(x, 0, 0), mgPoint_c(x, 0, 2 * mm)});
        around.push_back({mgPoint_c(x, 40 * mm, 0), mgPoint_c(x, 40 * mm, 2 * mm)});
    }
    std::vector<gcEdge_w*> lines = segments(around);
    gcEntityList_c made;
    ASSERT_EQ(slab->imprintCurves(1, lines, mgVector_c(0, 0, -1), made), 0);
    destroy(lines);
    EXPECT_EQ(made.count(), 8);
    EXPECT_EQ(slab->faceCount(), 14);
    gcEntityList_c zone;
    for (gcFace_w* f = slab->getFirstFace(); f; f = f->getNextInBody()) {
        mgPoint_c p;
        mgUnitVector_c n;
        f->getPointOnSurf(p, n);
        if (f->isPlanar() && p.x() > 20 * mm && p.x() < 35 * mm)
            zone.add(f);
    }
    ASSERT_EQ(zone.count(), 4);
    slab->getFirstFace()->setTrackingId(9);
    std::vector<gcBody_w*> pieces;
    ASSERT_EQ(slab->deleteFaces(zone, 2, error, &pieces), 0);
    ASSERT_EQ(pieces.size(), 2u);
    double volume = 0;
    int tracked = 0;
    for (gcBody_w* piece : pieces) {
        EXPECT_EQ(piece->check(), 0);
        volume += piece->volume();
        tracked += piece->getFaceFromTrackingId(9) != nullptr;
        piece->destroy(0);
    }
    EXPECT_NEAR(volume / mm3, 60 * 40 * 2 - 15 * 40 * 2, 1e-6);
    EXPECT_EQ(tracked, 1);  // the kept faces keep their attributes
}

TEST(KernelSeams, CallsAreLoggedAndOneCanBeMadeToFail)
{
    gc_ClearCallLog();
    gc_SetCallLog(true);
    body_ptr p = plate();
    gcEntityList_c none;
    gc_FailNthCall("shellBody", 1);
    EXPECT_NE(p->shellBody(none, 0.5 * mm, 1, 1, 0x10000000u), 0);
    EXPECT_EQ(p->check(), 0);
    gc_SetCallLog(false);
    ASSERT_EQ(gc_CallLog().size(), 2u);
    EXPECT_EQ(gc_CallLog()[0], "shellBody(0.0005,268435456)");
    EXPECT_EQ(gc_CallLog()[1], "check");
    gc_ClearCallLog();
    EXPECT_NEAR(p->volume() / mm3, 4800, 1e-6);  // the failed call left the body
}
}  // namespace

// An imprinted line merged away: the top face is whole again (its first piece
// keeps its handle and attributes); an edge between faces of different
// surfaces stays.
TEST(KernelImprint, MergingAnImprintedEdgeAway)
{
    gcFace_w* top = nullptr;
    gcEntityList_c made;
    body_ptr p = plate_cut_across(top, made);
    ASSERT_EQ(p->faceCount(), 7);
    ASSERT_EQ(made.count(), 1);
    auto* cut = static_cast<gcEdge_w*>(made[0]);
    gcEntityList_c edgesBefore;
    const int nEdges = p->getEdges(edgesBefore);
    EXPECT_EQ(cut->merge(nullptr), 1);
    EXPECT_FALSE(cut->isValid());
    EXPECT_EQ(p->faceCount(), 6);
    gcEntityList_c edgesAfter;
    // The cut and the two pieces each side edge was split into merge back: 3 fewer.
    EXPECT_EQ(p->getEdges(edgesAfter), nEdges - 3);
    EXPECT_TRUE(top->isValid());
    EXPECT_EQ(top->getTrackingId(), 4);
    EXPECT_NEAR(top->getArea(-1), 2400 * mm * mm, 1e-12);
    EXPECT_NEAR(p->volume(), 4800 * mm3, 1e-15);
    EXPECT_EQ(p->check(), 0);
    // A plate edge (between the top and a side) stays; a free edge has no body.
    gcEntityList_c topEdges;
    top->getEdges(topEdges);
    ASSERT_GT(topEdges.count(), 0);
    EXPECT_EQ(static_cast<gcEdge_w*>(topEdges[0])->merge(nullptr), 0);
    EXPECT_EQ(p->faceCount(), 6);
    gcEdge_w* free = gcEdge_w::make(mgPoint_c(), mgPoint_c(1 * mm, 0, 0));
    EXPECT_EQ(free->merge(nullptr), 0);
    free->destroy();
}

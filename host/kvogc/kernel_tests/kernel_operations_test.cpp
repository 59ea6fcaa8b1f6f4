#include "kernel_fixture.h"

namespace {
// Solids the operations make: valid, of the volumes the test computes.
TEST(KernelOperations, SolidsOfTheRightVolumes)
{
    const double a = 40 * mm, b = 30 * mm, c = 10 * mm;
    body_ptr block = box(mgPoint_c(), a, b, c);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->faceCount(), 6);
    EXPECT_NEAR(block->volume(), a * b * c, 1e-15);
    EXPECT_EQ(block->check(), 0);

    // A cylindrical hole through the block.
    const double r = 5 * mm;
    body_ptr hole(gcBody_w::createCylindricalSolid(mgPoint_c(a / 2, b / 2, -1 * mm), mgVector_c(0, 0, 1), r, c + 2 * mm));
    ASSERT_TRUE(hole);
    EXPECT_NEAR(hole->volume(), M_PI * r * r * (c + 2 * mm), 1e-15);
    gcFace_w* top = planar_face(*block, mgVector_c(0, 0, 1), mgPoint_c(0, 0, c));
    top->setTrackingId(3);
    gcEntityList_c outline;
    ASSERT_EQ(top->getCoEdges(outline), 4);
    gcEntityList_c loops;
    top->getLoops(loops);
    ASSERT_EQ(block->subtract(hole.get()), 0);
    // The top's outline lives on, coedge by coedge; its loop is made anew.
    gcEntityList_c after;
    EXPECT_EQ(top->getCoEdges(after), 5);
    for (gcEnt_w* c : outline.items()) {
        EXPECT_TRUE(c->isValid());
        EXPECT_TRUE(after.isIn(c));
    }
    EXPECT_FALSE(loops[0]->isValid());
    EXPECT_NEAR(block->volume(), a * b * c - M_PI * r * r * c, 1e-12 * a * b * c);
    EXPECT_EQ(block->faceCount(), 7);
    EXPECT_EQ(block->getFaceFromTrackingId(3), top);  // the top kept its handle and its id
    EXPECT_TRUE(top->isValid());
    EXPECT_EQ(block->check(), 0);

    // An open box: a block shelled outward with its top open.
    body_ptr cup = box(mgPoint_c(), a, b, c);
    const double t = 1 * mm;
    gcEntityList_c open;
    open.add(planar_face(*cup, mgVector_c(0, 0, 1), mgPoint_c(0, 0, c)));
    ASSERT_EQ(cup->shellBody(open, t, 1, 1, 0), 0);
    const double outside = (a + 2 * t) * (b + 2 * t) * (c + t);
    EXPECT_NEAR(cup->volume(), outside - a * b * c, 1e-9 * outside);
    EXPECT_EQ(cup->check(), 0);
}

TEST(KernelOperations, ThickeningAndSweepingSheets)
{
    // A planar sheet: the plate's top face made a sheet, thickened 1 mm along
    // its normal and 0.5 mm against it.
    body_ptr p = plate();
    gcFace_w* top = planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    top->setTrackingId(21);
    gcEntityList_c faces;
    faces.add(top);
    body_ptr sheet(gcSheet_w::makeFromFaces(faces, 1, 1));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->faceCount(), 1);
    EXPECT_NE(sheet->getFaceFromTrackingId(21), nullptr);
    const double d[2] = {1 * mm, 0.5 * mm};
    int status = -1;
    body_ptr slab(gcBody_w::makeThicken(sheet.get(), d, 2, 1, 1, 0, status));
    ASSERT_TRUE(slab);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(slab->volume(), 60 * mm * 40 * mm * 1.5 * mm, 1e-14);
    mgPoint_c lo, hi;
    slab->getBBox(lo, hi);
    EXPECT_NEAR(lo.z(), 1.5 * mm, 1e-9);
    EXPECT_NEAR(hi.z(), 3 * mm, 1e-9);
    EXPECT_EQ(slab->check(), 0);

    // A cylindrical sheet (the bracket's inner bend face) thickened to radii R to R + T.
    body_ptr b = bracket();
    gcFace_w* inner = face_where(*b, [](gcFace_w* f) {
        return f->isCylindrical() && static_cast<const gcCylinder_w*>(f->getSurface())->radius() < 4 * mm;
    });
    gcEntityList_c bend;
    bend.add(inner);
    body_ptr arc(gcSheet_w::makeFromFaces(bend, 1, 1));
    // The inner face's normal points to the axis: thickening against it grows outward.
    const double out[2] = {0.0, 2 * mm};
    body_ptr zone(gcBody_w::makeThicken(arc.get(), out, 2, 1, 1, 0, status));
    ASSERT_TRUE(zone);
    EXPECT_NEAR(zone->volume() / mm3, M_PI / 4 * (25 - 9) * 20, 1e-6);

    // A planar sheet swept by v: a prism of area |v . n|.
    const mgVector_c v(3 * mm, 0, 4 * mm);
    gcEntityList_c sides, caps;
    body_ptr prism(gc_GenericSweep(sheet.get(), v, &sides, &caps, nullptr));
    ASSERT_TRUE(prism);
    EXPECT_NEAR(prism->volume(), 60 * mm * 40 * mm * 4 * mm, 1e-14);
    EXPECT_EQ(sides.count(), 4);
    EXPECT_EQ(caps.count(), 2);
    EXPECT_EQ(prism->check(), 0);
    EXPECT_EQ(static_cast<gcFace_w*>(caps[0])->getTrackingId(), 21);  // the sheet's own face starts the sweep
    EXPECT_EQ(static_cast<gcFace_w*>(sides[0])->getTrackingId(), 0);

    // An open wire swept into a sheet.
    gcEdge_w* e = gcEdge_w::make(mgPoint_c(), mgPoint_c(10 * mm, 0, 0));
    body_ptr strip(gc_SweepOpenWire({e}, mgVector_c(0, 5 * mm, 0), nullptr, 0));
    e->destroy();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->faceCount(), 1);
    EXPECT_NEAR(strip->getFirstFace()->getArea(-1), 50 * mm * mm, 1e-15);
}

TEST(KernelOperations, UnitingCountsTheBodiesLeft)
{
    struct row {
        double gap;  // between the second box and the first
        int bodies;
    } rows[] = {{5 * mm, 2}, {0.0, 1}, {-2 * mm, 1}};
    for (const row& r : rows) {
        body_ptr first = box(mgPoint_c(), 10 * mm, 10 * mm, 10 * mm);
        first->getFirstFace()->setTrackingId(8);
        std::vector<gcBody_w*> rest{box(mgPoint_c(10 * mm + r.gap, 0, 0), 10 * mm, 10 * mm, 10 * mm).release()};
        int count = -1;
        ASSERT_EQ(first->uniteMany(rest, 0, count), 0);
        EXPECT_TRUE(rest.empty());
        EXPECT_EQ(count, r.bodies) << r.gap;
        EXPECT_NEAR(first->volume(), (r.gap >= 0 ? 2000 : 1800) * mm3, 1e-15);
        EXPECT_NE(first->getFaceFromTrackingId(8), nullptr);
    }
    // The helper's forms: subtract and unite into new bodies, arguments left alone.
    body_ptr a = box(mgPoint_c(), 10 * mm, 10 * mm, 10 * mm);
    body_ptr b = box(mgPoint_c(5 * mm, 5 * mm, 5 * mm), 10 * mm, 10 * mm, 10 * mm);
    gcBody_w* tools[] = {b.get()};
    std::vector<gcBody_w*> out;
    int n = 0;
    ASSERT_EQ(gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::subtractType, a.get(), 1, tools, n, out), 0);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(out[0]->volume(), 875 * mm3, 1e-15);
    EXPECT_NEAR(a->volume(), 1000 * mm3, 1e-15);
    out[0]->destroy(0);
    out.clear();
    ASSERT_EQ(gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::uniteType, a.get(), 1, tools, n, out), 0);
    EXPECT_NEAR(out[0]->volume(), 1875 * mm3, 1e-14);
    out[0]->destroy(0);
}

TEST(KernelOperations, SelfIntersectionAndValidity)
{
    body_ptr b = bracket();
    EXPECT_EQ(b->isSelfIntersecting(), 0);
    EXPECT_EQ(b->check(), 0);
    // Folded through itself: the second flange turned by 200 degrees cuts the first.
    body_ptr folded(gcBody_w::fromShape(occt_bent_sheet(40 * mm, 30 * mm, 20 * mm, 2 * mm, 3 * mm, 200 * M_PI / 180)));
    EXPECT_EQ(folded->isSelfIntersecting(), 1);
}
}  // namespace

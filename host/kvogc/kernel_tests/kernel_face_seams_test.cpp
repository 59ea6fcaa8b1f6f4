// Seams inside one surface erased, and the faces that meet a face tangentially.

#include "kernel_fixture.h"

TEST(KernelFaceSeams, AnImprintedSeamInsideOnePlaneIsErased)
{
    body_ptr p = plate();
    std::vector<gcEdge_w*> line{gcEdge_w::make(mgPoint_c(20 * mm, 0, 2 * mm), mgPoint_c(20 * mm, 40 * mm, 2 * mm))};
    gcEntityList_c made;
    ASSERT_EQ(p->imprintCurves(1, line, mgVector_c(0, 0, -1), made), 0);
    line.front()->destroy();
    ASSERT_EQ(p->faceCount(), 7);
    gcFace_w* top = planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    ASSERT_TRUE(top);
    const int handle = top->getNodeId();
    EXPECT_EQ(top->eraseSeams(), 1);
    EXPECT_EQ(p->faceCount(), 6);
    EXPECT_TRUE(top->isValid());
    EXPECT_EQ(top->getNodeId(), handle);
    EXPECT_NEAR(top->getArea(-1), 60 * mm * 40 * mm, 1e-12);
    // Nothing is left to erase, and a face whose neighbours lie on other surfaces keeps its edges.
    EXPECT_EQ(top->eraseSeams(), 0);
    EXPECT_EQ(p->faceCount(), 6);
    EXPECT_EQ(p->check(), 0);
}

TEST(KernelFaceSeams, TheBendsCylindersMeetTheirFlangesTangentially)
{
    body_ptr b = bracket();
    int cylinders = 0;
    for (gcFace_w* f = b->getFirstFace(); f; f = f->getNextInBody()) {
        gcEntityList_c tangent;
        const int n = f->getTangeInciFaces(tangent, 1);
        EXPECT_EQ(n, tangent.count());
        if (f->isCylindrical()) {
            ++cylinders;
            // Each cylinder runs into a flange face on either side.
            EXPECT_EQ(n, 2);
            for (gcEnt_w* t : tangent.items())
                EXPECT_TRUE(static_cast<gcFace_w*>(t)->isPlanar());
        } else if (f->isPlanar()) {
            // A flange's inner or outer face meets one cylinder; the ends and sides meet none.
            EXPECT_LE(n, 1);
        }
    }
    EXPECT_EQ(cylinders, 2);
    body_ptr block = box(mgPoint_c(0, 0, 0), 10 * mm, 10 * mm, 10 * mm);
    gcEntityList_c none;
    EXPECT_EQ(block->getFirstFace()->getTangeInciFaces(none, 1), 0);
}

// A coedge followed into a copy of its body and through an operation.
#include "kernel_fixture.h"

#include "coedgeTracker_c.h"

TEST(KernelCoedgeTracker, FollowsACoedgeIntoCopiesAndThroughOperations)
{
    body_ptr p = plate();
    gcFace_w* top = planar_face(*p, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    ASSERT_NE(top, nullptr);
    gcEntityList_c coedges;
    ASSERT_GT(top->getCoEdges(coedges), 0);
    auto* c = static_cast<gcCoEdge_w*>(coedges[0]);
    const coedgeTracker_c tracker(c);
    EXPECT_EQ(tracker.getNewCoedge(p.get()), c);

    // A copy (coedges are made anew): the coedge of the same edge and face handles.
    body_ptr copy(p->copy(0, 0));
    gcCoEdge_w* inCopy = tracker.getNewCoedge(copy.get());
    ASSERT_NE(inCopy, nullptr);
    EXPECT_NE(inCopy, c);
    EXPECT_EQ(inCopy->edge()->getNodeId(), c->edge()->getNodeId());
    EXPECT_EQ(inCopy->face()->getNodeId(), top->getNodeId());
    mgPoint_c a, b, a2, b2;
    c->getEndPts(a, b);
    inCopy->getEndPts(a2, b2);
    EXPECT_TRUE(a.isEqual(a2, 1e-12) && b.isEqual(b2, 1e-12));

    // Another body knows none of its handles.
    body_ptr other = plate();
    EXPECT_EQ(tracker.getNewCoedge(other.get()), nullptr);
    EXPECT_EQ(tracker.getNewCoedge(nullptr), nullptr);
    EXPECT_EQ(coedgeTracker_c(nullptr).getNewCoedge(p.get()), nullptr);

    // Through a cut that leaves the top face and the edge alone (a hole in
    // the middle of the plate): found on the cut body.
    body_ptr hole(gcBody_w::createCylindricalSolid(mgPoint_c(30 * mm, 20 * mm, -1 * mm), mgVector_c(0, 0, 1),
                                                   5 * mm, 4 * mm));
    ASSERT_TRUE(hole);
    ASSERT_EQ(p->subtract(hole.get()), 0);
    gcCoEdge_w* after = tracker.getNewCoedge(p.get());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->edge(), c->edge());
    EXPECT_TRUE(after->face()->isValid());
}

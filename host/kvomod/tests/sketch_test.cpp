/*
 * Tests the sketch, its point and line handles, and the transforms between a profile feature's
 * plane and the model. Points and lines are known by integer ids; a handle pairs a sketch with an
 * id and looks the entity up, so edits through it change the sketch itself.
 */
#include "moModel_c.h"
#include "moProfileFeature_c.h"

#include <gtest/gtest.h>

namespace {
void expect_near(const mgPoint_c& a, const mgPoint_c& b)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-12);
    EXPECT_NEAR(a.y(), b.y(), 1e-12);
    EXPECT_NEAR(a.z(), b.z(), 1e-12);
}

TEST(Sketch, PointsAndLinesWithIdsAndHandles)
{
    sgSketch s;
    // The tolerance decides between reuse and a new point: 5e-9 away from p1 is within 1e-8 and
    // gives p1 back, 2e-8 is not.
    int p0 = s.addOrFindPointNew(mgPoint_c(0, 0, 0), 1e-8, nullptr);
    int p1 = s.addOrFindPointNew(mgPoint_c(4, 0, 0), 1e-8, nullptr);
    EXPECT_EQ(s.addOrFindPointNew(mgPoint_c(4, 5e-9, 0), 1e-8, nullptr), p1);
    int p2 = s.addOrFindPointNew(mgPoint_c(4, 2e-8, 0), 1e-8, nullptr);
    EXPECT_NE(p2, p1);
    int marker = s.addNewPoint(mgPoint_c(1, 1, 3), sgPointMarker, 0);
    EXPECT_EQ(s.getPointType(marker), sgPointMarker);
    int l = s.addLine(p0, p1, 1);
    ASSERT_GT(l, 0);
    // Both ends must be ids of points: 999 is unknown and l is a line, so each call answers -1 and
    // adds nothing.
    EXPECT_EQ(s.addLine(p0, 999, 1), -1);
    EXPECT_EQ(s.addLine(p0, l, 1), -1);
    EXPECT_EQ(s.getLinArr(), std::vector<int>{l});
    EXPECT_EQ(s.getPntArr(), (std::vector<int>{p0, p1, p2, marker}));

    sgLineHandle line(&s, l);
    EXPECT_TRUE(line.isValid());
    EXPECT_TRUE(line.isNotPermanent());
    line.makeSelfPermanent();
    EXPECT_FALSE(line.isNotPermanent());
    EXPECT_FALSE(line.isExternal());
    expect_near(line.getEndPt(), mgPoint_c(4, 0, 0));
    line.resetStartPtCoord(mgPoint_c(-1, 2, 7));  // sketch points stay in z = 0
    line.resetEndPtCoord(mgPoint_c(3, 3, 0));
    expect_near(line.getStartPt(), mgPoint_c(-1, 2, 0));
    // The line's end is the point p1 itself, so moving the end moved the point.
    expect_near(sgPointHandle(&s, p1).center(), mgPoint_c(3, 3, 0));
    EXPECT_FALSE(sgLineHandle(&s, p0).isValid());  // a point id is no line
    EXPECT_TRUE(sgPointHandle(&s, marker).isValid());
    EXPECT_EQ(sgPointHandle(&s, marker).getType(), sgPointMarker);

    // Deleting a point deletes the lines on it; the handle outlives its line.
    sgPointHandle(&s, p0).doDelete();
    EXPECT_FALSE(line.isValid());
    EXPECT_TRUE(line.isDeleted());
    EXPECT_TRUE(s.getLinArr().empty());
    EXPECT_EQ(s.deleteEntity(l), 0);
    line.doDelete();  // harmless
}

TEST(ProfileFeature, MapsModelPointsIntoItsPlaneAndBack)
{
    moModel_c model;
    // The plane z = 5 seen from below, x axis along model y.
    moProfileFeature_c profile(&model, mgPoint_c(1, 2, 5), mgVector_c(0, 0, -1), mgVector_c(0, 3, 0));
    const mgXform_c& toSketch = profile.getModelToSketchXform();
    expect_near(toSketch.apply(mgPoint_c(1, 2, 5)), mgPoint_c(0, 0, 0));
    expect_near(toSketch.apply(mgPoint_c(1, 4, 5)), mgPoint_c(2, 0, 0));
    // y = normal x x = (0,0,-1) x (0,1,0) = (1,0,0).
    expect_near(toSketch.apply(mgPoint_c(4, 2, 5)), mgPoint_c(0, 3, 0));
    // The normal points down, so a model point 3 below the plane has z = +3 in the sketch.
    expect_near(toSketch.apply(mgPoint_c(1, 2, 2)), mgPoint_c(0, 0, 3));
    mgPoint_c p(-3, 8, 5);
    expect_near(profile.getSketchToModelXform().apply(toSketch.apply(p)), p);
    EXPECT_EQ(profile.isSketchEditable(), 1);
    profile.setSketchEditable(0);
    profile.setSketchPlaneEditable(0);
    EXPECT_EQ(profile.isSketchEditable(), 0);
    EXPECT_EQ(profile.isSketchPlaneEditable(), 0);
    // An x direction along the normal still gives a proper frame.
    moProfileFeature_c upright(&model, mgPoint_c(), mgVector_c(0, 0, 1), mgVector_c(0, 0, 1));
    // A determinant of 1 rules out a mirrored or collapsed frame.
    EXPECT_NEAR(upright.getSketchToModelXform().matrix().determinant(), 1.0, 1e-12);
}
}  // namespace

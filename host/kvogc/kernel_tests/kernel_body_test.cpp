/*
 * Checks the body wrapper's queries on two solids of known size, the bracket and the plate. The
 * first test walks the face list and compares surfaces, point classification, neighbours, edges
 * and coedges with dimensions worked out by hand. The second tags faces and edges, copies the
 * body, and looks the same entities up in the copy by handle, tracking id and attribute. Lengths
 * are in metres, so figures are scaled by mm or mm3. The body_ptr owns its body, while the face
 * and edge pointers taken from it are plain references into it.
 */
#include "kernel_fixture.h"

#include <set>

namespace {
// The bundled bracket: 10 faces, the cylinders of the bend about the axis
// through (0, 0, 5) mm along y with radii 3 and 5, the flat faces' normals.
TEST(KernelBody, TheBracketsFacesAndTheirGeometry)
{
    body_ptr b = bracket();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->faceCount(), 10);
    // The first flange gives 40 x 20 x 2 = 1600 and a quarter ring of radii 3 and 5 over 20 mm
    // gives 4 * pi * 20 = 251.33, which leaves 1200 for the other flange.
    EXPECT_NEAR(b->volume() / mm3, 3051.33, 0.01);
    EXPECT_EQ(b->check(), 0);
    int planes = 0, cylinders = 0;
    std::set<double> radii;
    for (gcFace_w* f = b->getFirstFace(); f; f = f->getNextInBody()) {
        EXPECT_TRUE(f->isValid());
        if (f->isPlanar())
            ++planes;
        if (f->isCylindrical()) {
            ++cylinders;
            auto* c = static_cast<const gcCylinder_w*>(f->getSurface());
            // Rounded to a thousandth of a millimetre because the set is later compared exactly:
            // 2.9999999996 becomes 3000 / 1000 = 3.0.
            radii.insert(std::round(c->radius() / mm * 1000) / 1000);
            EXPECT_TRUE(c->axis().vector().isParallelTo(mgVector_c(0, 1, 0), 1e-9));
            EXPECT_NEAR(mgLine_c(c->origin(), c->axis()).distance(mgPoint_c(0, 0, 5 * mm)), 0.0, 1e-12);
            // The outer cylinder's normal points away from the axis, the inner one's towards it.
            mgPoint_c p;
            mgUnitVector_c n;
            ASSERT_TRUE(f->getPointOnSurf(p, n));
            // The vector from the foot of the perpendicular on the axis to p is radial, so the
            // sign of its dot product with n tells outward from inward. The 4 mm limit merely
            // separates radius 3 from radius 5.
            mgVector_c away = p - mgLine_c(c->origin(), c->axis()).pointPerp(p);
            EXPECT_EQ(n.vector().dot(away) > 0, c->radius() > 4 * mm);
            EXPECT_EQ(c->oppositeSense(), c->radius() > 4 * mm ? 0 : 1);
        }
    }
    EXPECT_EQ(planes, 8);
    EXPECT_EQ(cylinders, 2);
    EXPECT_EQ(radii, (std::set<double>{3.0, 5.0}));
    // The first flange's inner face (z = 2 mm, normal +z), 40 x 20 mm.
    gcFace_w* inner = planar_face(*b, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    ASSERT_NE(inner, nullptr);
    EXPECT_NEAR(inner->getArea(-1) / (mm * mm), 800.0, 1e-6);
    // The face spans x from -40 to 0 and y from 0 to 20. The answers are 1 inside, 2 on an edge (y
    // = 0), 3 at a corner (-40, 0), and 0 beyond the boundary or 0.1 mm off the plane.
    EXPECT_EQ(inner->isPointOn(mgPoint_c(-20 * mm, 10 * mm, 2 * mm), -1), 1);
    EXPECT_EQ(inner->isPointOn(mgPoint_c(-20 * mm, 0, 2 * mm), -1), 2);
    EXPECT_EQ(inner->isPointOn(mgPoint_c(-40 * mm, 0, 2 * mm), -1), 3);
    EXPECT_EQ(inner->isPointOn(mgPoint_c(-50 * mm, 10 * mm, 2 * mm), -1), 0);
    EXPECT_EQ(inner->isPointOn(mgPoint_c(-20 * mm, 10 * mm, 2.1 * mm), -1), 0);
    // The plane has no boundary, so a point far outside the face still counts.
    EXPECT_EQ(inner->isPointOnPlane(mgPoint_c(-90 * mm, 50 * mm, 2 * mm), 1e-9), 1);
    EXPECT_TRUE(inner->normal(mgPoint_c(-20 * mm, 10 * mm, 2 * mm)).vector().isSameDirection(mgVector_c(0, 0, 1)));
    // It borders the inner cylinder, the end face and the two sides.
    gcEntityList_c neighbours;
    EXPECT_EQ(inner->getNeighbors(0, neighbours, nullptr, 1), 4);
    gcFace_w* innerCylinder = face_where(*b, [](gcFace_w* f) {
        return f->isCylindrical() && static_cast<const gcCylinder_w*>(f->getSurface())->radius() < 4 * mm;
    });
    ASSERT_NE(innerCylinder, nullptr);
    EXPECT_TRUE(neighbours.isIn(innerCylinder));
    gcEdge_w* tangent = inner->commonEdge(innerCylinder);
    ASSERT_NE(tangent, nullptr);
    EXPECT_TRUE(tangent->isLinear());
    mgPoint_c s, e;
    tangent->getEndPts(s, e);
    // The inner cylinder's lowest line lies at x = 0, z = 5 - 3 = 2, where the flat face runs into
    // it.
    EXPECT_NEAR(s.x(), 0.0, 1e-12);
    EXPECT_NEAR(s.z(), 2 * mm, 1e-12);
    EXPECT_NEAR(tangent->length(), 20 * mm, 1e-12);
    EXPECT_EQ(tangent->getOtherFace(inner), innerCylinder);
    // Coedges: the loop of the inner face runs its four edges; partners lie on the neighbours.
    gcEntityList_c loops, coedges;
    EXPECT_EQ(inner->getLoops(loops), 1);
    EXPECT_TRUE(static_cast<gcLoop_w*>(loops[0])->isOuter());
    EXPECT_EQ(inner->getCoEdges(coedges), 4);
    for (gcEnt_w* c : coedges.items()) {
        auto* coedge = static_cast<gcCoEdge_w*>(c);
        EXPECT_EQ(coedge->face(), inner);
        ASSERT_NE(coedge->partner(), nullptr);
        EXPECT_NE(coedge->partner()->face(), inner);
        EXPECT_TRUE(neighbours.isIn(coedge->partner()->face()));
        mgPoint_c a, z;
        EXPECT_EQ(coedge->getEndPts(a, z), 2);
        mgPoint_c pa, pz;
        coedge->partner()->getEndPts(pa, pz);
        EXPECT_TRUE(a.isEqual(pz, 1e-12));  // the partner runs the edge the other way
    }
    gcEntityList_c verts;
    EXPECT_EQ(inner->getVerts(verts), 4);
}

TEST(KernelBody, CopiesKeepHandlesAndAttributesAndMovesKeepThem)
{
    body_ptr b = plate();
    gcFace_w* top = planar_face(*b, mgVector_c(0, 0, 1), mgPoint_c(0, 0, 2 * mm));
    ASSERT_NE(top, nullptr);
    top->setTrackingId(17);
    gcEdge_w* edge = top->commonEdge(planar_face(*b, mgVector_c(-1, 0, 0), mgPoint_c()));
    ASSERT_NE(edge, nullptr);
    edge->setTrackingId(5);
    gcAttrib_w::create(top, &gcFaceIdAttrib_w::fromEdgeId_ad, 99);
    body_ptr c(b->copy(1, 0));
    gcFace_w* copied = c->getFaceFromTrackingId(17);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, top);
    // A handle survives copying, so it identifies an entity only together with its body.
    EXPECT_EQ(copied->getNodeId(), top->getNodeId());
    EXPECT_EQ(c->getEntFromId(top->getNodeId(), gcEnt_w::faceType), copied);
    EXPECT_EQ(c->getEntFromId(edge->getNodeId(), gcEnt_w::edgeType), c->getEdgeFromTrackingId(5));
    // The type must match too: an edge's handle asked for as a face finds nothing.
    EXPECT_EQ(c->getEntFromId(edge->getNodeId(), gcEnt_w::faceType), nullptr);
    std::vector<gcAttrib_w*> list;
    EXPECT_EQ(gcAttrib_w::getAllFromBody(c.get(), &gcFaceIdAttrib_w::fromEdgeId_ad, list), 1);
    EXPECT_EQ(gcPointerAttrib_w::getPointer(list[0]), 99);
    EXPECT_EQ(list[0]->entity(), copied);
    // The copy is independent: its attributes go, the original's stay.
    gcAttrib_w::destroyAllOnBody(c.get(), &gcFaceIdAttrib_w::fromEdgeId_ad);
    // The pointers gathered from the copy refer to attributes just destroyed, so they are dropped
    // before the list is reused.
    list.clear();
    EXPECT_EQ(gcAttrib_w::getAllFromBody(b.get(), &gcFaceIdAttrib_w::fromEdgeId_ad, list), 1);
    // Moved, the same entities answer at their new places.
    c->applyXform(mg_TranslateXform(mgVector_c(0, 0, 10 * mm)));
    EXPECT_EQ(c->getFaceFromTrackingId(17), copied);
    mgPoint_c lo, hi;
    c->getBBox(lo, hi);
    EXPECT_NEAR(lo.z(), 10 * mm, 1e-9);
    EXPECT_NEAR(copied->getArea(-1) / (mm * mm), 2400.0, 1e-6);
    top->removeTrackingId();
    EXPECT_EQ(b->getFaceFromTrackingId(17), nullptr);
}
}  // namespace

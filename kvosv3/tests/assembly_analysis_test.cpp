// What the analysis of an evaluation finds in assemblies built through the am
// classes: contradictions against the labels, mates that imply or exclude
// each other, and directions aligned across parts.

#include "pipeline_fixture.h"

#include "interface/amConstraint.h"
#include "placement/vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const mgUnitVector_c x_axis(1, 0, 0), z_axis(0, 0, 1);
constexpr int sentinel = -12345;

class AssemblyAnalysis3 : public pipeline_test {};

vector3 as_vector(const mgPoint_c& p) { return {p.x(), p.y(), p.z()}; }

// A distance between two points of two parts joined by a coincidence: of
// value 0 it agrees with their one connection group; any other value
// contradicts it: the analysis marks both points (over defined) and the
// balance is not counted (the public member answers incomplete; amDimSys
// drops the code and leaves the second counter as it was).
TEST_F(AssemblyAnalysis3, ADistanceInsideOneConnectionGroup)
{
    struct row {
        const char* name;
        double value;
        bool contradiction;
    };
    const row rows[] = {{"value 0", 0.0, false}, {"value 3", 3.0, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys local;
        sys = local;
        parts.clear();
        amCPoint p(mgPoint_c(0, 0, 0)), q(mgPoint_c(0, 0, 0));
        part(p);
        part(q);
        amCoincident same(&p, &q, &sys);
        amDistanceDim apart(r.value, &p, &q, &sys);
        // The analysis alone: status 1 marks the contradiction.
        analyse();
        EXPECT_EQ(node(p)->status() == 1, r.contradiction);
        EXPECT_EQ(node(q)->status() == 1, r.contradiction);
        EXPECT_EQ(core().dof->contradiction != 0, r.contradiction);
        sys.evaluate();
        if (r.contradiction) {
            EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_OVER_DEFINED);
            EXPECT_EQ(sys.getGeomStatus(&q), ZEM3_G_OVER_DEFINED);
        }
        int a = sentinel, b = sentinel, c = sentinel;
        const int code = sys.zemSystem()->ZEM3_constraint_balance(&a, &b, &c);
        if (r.contradiction) {
            EXPECT_EQ(code, ZEM3_CONSBAL_INCOMPLETE);
            EXPECT_EQ(b, sentinel);
            int b2 = sentinel;
            sys.constraint_balance(nullptr, &b2, nullptr);
            EXPECT_EQ(b2, sentinel);
        }
    }
}

// A perpendicular between two lines a parallel ties into one direction: both
// lines read over defined.
TEST_F(AssemblyAnalysis3, APerpendicularBetweenLinesTiedParallel)
{
    amCLine l1(mgPoint_c(0, 0, 0), x_axis), l2(mgPoint_c(0, 3, 0), x_axis);
    part(l1);
    part(l2);
    amParallel tied(&l1, &l2, &sys);
    amPerpendicular across(&l1, &l2, &sys);
    sys.evaluate();
    EXPECT_EQ(sys.getGeomStatus(&l1), ZEM3_G_OVER_DEFINED);
    EXPECT_EQ(sys.getGeomStatus(&l2), ZEM3_G_OVER_DEFINED);
}

// A part's plane mated to a world plane by a coincidence and by an angle of
// 0.5 between the same planes: the evaluation runs through; the two cannot
// both be solved, and whatever reads solved holds on the moved plane.
TEST_F(AssemblyAnalysis3, ACoincidenceAndAnAngleBetweenTheSamePlanes)
{
    amCPlane world(mgPoint_c(0, 0, 0), z_axis);
    world.addToZem(&sys);
    const mgPoint_c root(1, 2, 3);
    const mgUnitVector_c normal(0, 0.6, 0.8);
    amCPlane face(root, normal);
    parts.push_back(std::make_unique<amCSet>(&sys));
    amCSet& plate = *parts.back();
    put(plate, face);
    amCoincident on(&face, &world, &sys);
    amAngleDim tilted(0.5, &face, &world, nullptr, &sys);
    sys.evaluate();
    const int on_status = sys.getConstrStatus(&on);
    const int tilted_status = sys.getConstrStatus(&tilted);
    EXPECT_FALSE(on_status == ZEM3_D_SOLVED && tilted_status == ZEM3_D_SOLVED);
    const mgXform_c& m = plate.xform();
    const vector3 p = as_vector(m.apply(root));
    const vector3 tip = as_vector(m.apply(mgPoint_c(root.x() + normal.x(), root.y() + normal.y(),
                                                    root.z() + normal.z())));
    const vector3 n = tip - p;
    if (on_status == ZEM3_D_SOLVED) {
        EXPECT_NEAR(p.z, 0.0, 1e-8);
        EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-8);
    }
    if (tilted_status == ZEM3_D_SOLVED) {
        const double c = std::fabs(n.z);
        EXPECT_NEAR(std::acos(std::fmin(1.0, c)), 0.5, 1e-8);
    }
}


// Two parts each holding two parallel lines and a plane across them, the
// lines mated line on line (aligned): the parts can only slide along the
// lines, so planes that stand alike to the lines share one direction class
// after the analysis; a mirror-image plane, or mates without an alignment,
// leave the two classes apart.
struct line_pair_row {
    const char* name;
    mgUnitVector_c normal_b;  // the second part's plane
    ZEM3_alignment alignment;  // of both mates
    bool joined;
};

TEST_F(AssemblyAnalysis3, PartsHoldingTheSameTwoLinesAlignTheirPlanes)
{
    const double h = std::sqrt(0.5);
    const line_pair_row rows[] = {
        {"standing alike", mgUnitVector_c(-h, h, 0), ZEM3_ALIGNMENT_ALIGN, true},
        {"the mirror image", mgUnitVector_c(h, h, 0), ZEM3_ALIGNMENT_ALIGN, false},
        {"mates without an alignment", mgUnitVector_c(-h, h, 0), ZEM3_ALIGNMENT_NOT_SPECIFIED, false},
    };
    for (const line_pair_row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys local;
        sys = local;
        // Part B stands turned by a quarter about z.
        amCLine a1(mgPoint_c(0, 0, 0), z_axis), a2(mgPoint_c(2, 0, 0), z_axis);
        amCLine b1(mgPoint_c(10, 0, 0), z_axis), b2(mgPoint_c(10, 2, 0), z_axis);
        amCPlane qa(mgPoint_c(0, 0, 0), mgUnitVector_c(h, h, 0)), qb(mgPoint_c(10, 0, 0), r.normal_b);
        amCSet pa(&sys), pb(&sys);
        for (amCGeometry* g : {static_cast<amCGeometry*>(&a1), static_cast<amCGeometry*>(&a2),
                               static_cast<amCGeometry*>(&qa)})
            put(pa, *g);
        for (amCGeometry* g : {static_cast<amCGeometry*>(&b1), static_cast<amCGeometry*>(&b2),
                               static_cast<amCGeometry*>(&qb)})
            put(pb, *g);
        amCoincident first(&a1, &b1, &sys), second(&a2, &b2, &sys);
        first.setAlignment(r.alignment);
        second.setAlignment(r.alignment);
        // Each plane held by a distance to a world point (it takes part in
        // its set's direction classes).
        amCPoint w1(mgPoint_c(5, 5, 5)), w2(mgPoint_c(-5, 5, 5));
        w1.addToZem(&sys);
        w2.addToZem(&sys);
        amDistanceDim d1(3.0, &w1, &qa, &sys), d2(4.0, &w2, &qb, &sys);
        analyse();
        EXPECT_NE(node(pa), node(pb));
        EXPECT_EQ(node(qa)->same_rigid_class(*node(qb)) != 0, r.joined);
        EXPECT_FALSE(node(qa)->same_rigid_class(*node(a1)));
    }
}

}  // namespace

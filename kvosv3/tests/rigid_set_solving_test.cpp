// Parts (rigid sets) placed through the am classes by the set rules: a part
// mated to the world by one point coincidence, a part point held by three
// distances, a part line through a point at a distance from another, plane
// and axis mates, a plate with a pin in a hole; the motions the parts
// receive, the geometry after the solve, the statuses, the journal.

#include "journal_reader.h"

#include "interface/amConstraint.h"
#include "interface/amDimSys.h"
#include "interface/amGeometry.h"
#include "interface/callbacks3.h"
#include "interface/dimension_system3.h"
#include "model/g_node.h"
#include "model/node_mark3.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

class RigidSetSolving3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
    void TearDown() override { EXPECT_EQ(node_mark3::word(), 0u); }
};

mgPoint_c moved(const amCSet& part, const mgPoint_c& p) { return part.xform().apply(p); }

double gap(const mgPoint_c& a, const mgPoint_c& b)
{
    return std::sqrt((a.x() - b.x()) * (a.x() - b.x()) + (a.y() - b.y()) * (a.y() - b.y()) +
                     (a.z() - b.z()) * (a.z() - b.z()));
}

// The part's motion turns no direction: it maps every point by one shift.
void expect_translation(const amCSet& part, double dx, double dy, double dz)
{
    const mgPoint_c probes[] = {mgPoint_c(0, 0, 0), mgPoint_c(1, 0, 0), mgPoint_c(0, 2, 3), mgPoint_c(-4, 1, 7)};
    for (const mgPoint_c& p : probes) {
        const mgPoint_c q = moved(part, p);
        EXPECT_NEAR(q.x() - p.x(), dx, 1e-8);
        EXPECT_NEAR(q.y() - p.y(), dy, 1e-8);
        EXPECT_NEAR(q.z() - p.z(), dz, 1e-8);
    }
}

std::string pointer_text(const void* p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// The journal's records of a callback naming the pointer.
int callbacks_naming(const std::vector<std::string>& records, const std::string& callback, const void* p)
{
    int n = 0;
    for (const std::string& r : records)
        if (r.find(" " + callback + " ") != std::string::npos && r.find(pointer_text(p)) != std::string::npos)
            ++n;
    return n;
}

TEST_F(RigidSetSolving3, APartMatedToTheWorldByOnePointCoincidence)
{
    fresh_folder here;
    amDimSys sys;
    ASSERT_EQ(sys.journal(), 1);
    amCPoint a(mgPoint_c(2, -1, 3));
    a.addToZem(&sys);
    amCSet part(&sys);
    const mgPoint_c start(1, 0.5, 0);
    amCPoint b(start);
    b.addToZem(&sys);
    part.add(&b);
    amCoincident mate(&a, &b, &sys);
    sys.evaluate();
    EXPECT_EQ(sys.journal(), 0);

    // The part's motion carries B from where it started onto A; the engine's
    // report moved B's own point there as well.
    EXPECT_LT(gap(moved(part, start), *a.point()), 1e-8);
    EXPECT_LT(gap(*b.point(), *a.point()), 1e-8);
    expect_translation(part, 1, -1.5, 3);
    EXPECT_EQ(sys.getGeomStatus(&a), ZEM3_G_FIXED);
    EXPECT_EQ(sys.getConstrStatus(&mate), ZEM3_D_SOLVED);
    // Its turns about A stay free.
    EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_UNDER_DEFINED);

    const std::vector<std::string> records = journal_records();
    EXPECT_GE(callbacks_naming(records, "ZEM3_transform", static_cast<const amCGeometry*>(&part)), 1);
    EXPECT_EQ(callbacks_naming(records, "ZEM3_transform", static_cast<const amCGeometry*>(&a)), 0);
}

TEST_F(RigidSetSolving3, APartPointHeldByThreeDistances)
{
    amDimSys sys;
    const mgPoint_c world[3] = {mgPoint_c(0, 0, 0), mgPoint_c(4, 0, 0), mgPoint_c(0, 4, 0)};
    // The distances of the solution (1, 1.5, 2.5) from the three points.
    const mgPoint_c solution(1, 1.5, 2.5);
    amCSet part(&sys);
    const mgPoint_c start(0.5, 2, 1);
    amCPoint b(start);
    b.addToZem(&sys);
    part.add(&b);
    amCPoint w0(world[0]), w1(world[1]), w2(world[2]);
    amCPoint* w[3] = {&w0, &w1, &w2};
    amDistanceDim* d[3];
    for (int i = 0; i < 3; ++i) {
        w[i]->addToZem(&sys);
        d[i] = new amDistanceDim(gap(solution, world[i]), w[i], &b, &sys);
    }
    sys.evaluate();
    const mgPoint_c at = moved(part, start);
    EXPECT_LT(gap(at, *b.point()), 1e-8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(gap(at, world[i]), gap(solution, world[i]), 1e-8) << i;
        EXPECT_EQ(sys.getConstrStatus(d[i]), ZEM3_D_SOLVED) << i;
    }
    expect_translation(part, at.x() - 0.5, at.y() - 2, at.z() - 1);
    for (amDistanceDim* x : d)
        delete x;
}

// A line through one world point keeping a distance of 5 from another.
TEST_F(RigidSetSolving3, APartLineThroughAPointAndAtADistanceFromAnother)
{
    amDimSys sys;
    amCPoint through(mgPoint_c(1, 1, 0)), apart(mgPoint_c(4, -2, 3));
    through.addToZem(&sys);
    apart.addToZem(&sys);
    amCSet part(&sys);
    amCLine guide(mgPoint_c(0, 0, 2), mgUnitVector_c(0.6, 0, 0.8));
    guide.addToZem(&sys);
    part.add(&guide);
    amCoincident on(&through, &guide, &sys);
    amDistanceDim away(5.0, &apart, &guide, &sys);
    sys.evaluate();
    const mgLine_c& l = *guide.line();
    EXPECT_LT(l.distance(*through.point()), 1e-8);
    EXPECT_NEAR(l.distance(*apart.point()), 5.0, 1e-8);
    EXPECT_EQ(sys.getConstrStatus(&on), ZEM3_D_SOLVED);
    EXPECT_EQ(sys.getConstrStatus(&away), ZEM3_D_SOLVED);
    EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_UNDER_DEFINED);
}

double normals_angle(const mgUnitVector_c& a, const mgUnitVector_c& b)
{
    const double c = std::fabs(a.vector().dot(b.vector()));
    return std::acos(std::min(1.0, c));
}

TEST_F(RigidSetSolving3, PlaneAndAxisMates)
{
    {
        SCOPED_TRACE("a part plane on a world plane");
        amDimSys sys;
        amCPlane floor(mgPoint_c(0, 0, 1), mgUnitVector_c(0, 0, 1));
        floor.addToZem(&sys);
        amCSet part(&sys);
        amCPlane face(mgPoint_c(3, 1, 4), mgUnitVector_c(0, 0.6, 0.8));
        face.addToZem(&sys);
        part.add(&face);
        amCoincident mate(&floor, &face, &sys);
        sys.evaluate();
        EXPECT_LT(normals_angle(face.plane()->normal(), floor.plane()->normal()), 1e-8);
        EXPECT_LT(std::fabs(floor.plane()->distance(face.plane()->rootPoint())), 1e-8);
        EXPECT_EQ(sys.getConstrStatus(&mate), ZEM3_D_SOLVED);
    }
    {
        SCOPED_TRACE("a part cylinder concentric to a world cylinder");
        amDimSys sys;
        amCCylinder hole(mgPoint_c(1, 2, 0), mgUnitVector_c(0, 0, 1), 2.0);
        hole.addToZem(&sys);
        amCSet part(&sys);
        amCCylinder pin(mgPoint_c(5, 0, 1), mgUnitVector_c(0.6, 0.8, 0), 2.0);
        pin.addToZem(&sys);
        part.add(&pin);
        amConcentric mate(&hole, &pin, &sys);
        sys.evaluate();
        const mgCylinder_c &h = *hole.cylinder(), &p = *pin.cylinder();
        EXPECT_LT(normals_angle(h.axis(), p.axis()), 1e-8);
        EXPECT_LT(mgLine_c(h.rootPoint(), h.axis()).distance(p.rootPoint()), 1e-8);
        EXPECT_EQ(sys.getConstrStatus(&mate), ZEM3_D_SOLVED);
    }
    {
        SCOPED_TRACE("a part line on a world line");
        amDimSys sys;
        amCLine rail(mgPoint_c(0, 1, 0), mgUnitVector_c(1, 0, 0));
        rail.addToZem(&sys);
        amCSet part(&sys);
        amCLine slider(mgPoint_c(2, 3, 4), mgUnitVector_c(0, 0.8, 0.6));
        slider.addToZem(&sys);
        part.add(&slider);
        amCoincident mate(&rail, &slider, &sys);
        sys.evaluate();
        EXPECT_LT(normals_angle(rail.line()->direction(), slider.line()->direction()), 1e-8);
        EXPECT_LT(rail.line()->distance(slider.line()->rootPoint()), 1e-8);
        EXPECT_EQ(sys.getConstrStatus(&mate), ZEM3_D_SOLVED);
    }
}

// A plate on a base plane with a pin in a hole: seated and inserted, both
// mates solved, only the turn about the pin's axis left free.
TEST_F(RigidSetSolving3, APlateOnABaseWithAPinInAHole)
{
    amDimSys sys;
    amCPlane base(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1));
    amCCylinder hole(mgPoint_c(2, 3, 0), mgUnitVector_c(0, 0, 1), 1.0);
    base.addToZem(&sys);
    hole.addToZem(&sys);
    amCSet plate(&sys);
    amCPlane bottom(mgPoint_c(1, 1, 2), mgUnitVector_c(0.6, 0, 0.8));
    amCCylinder pin(mgPoint_c(1, 1, 2), mgUnitVector_c(0.6, 0, 0.8), 1.0);
    bottom.addToZem(&sys);
    pin.addToZem(&sys);
    plate.add(&bottom);
    plate.add(&pin);
    amCoincident seated(&base, &bottom, &sys);
    amConcentric inserted(&hole, &pin, &sys);
    sys.evaluate();
    EXPECT_LT(normals_angle(base.plane()->normal(), bottom.plane()->normal()), 1e-8);
    EXPECT_LT(std::fabs(base.plane()->distance(bottom.plane()->rootPoint())), 1e-8);
    const mgCylinder_c &h = *hole.cylinder(), &p = *pin.cylinder();
    EXPECT_LT(normals_angle(h.axis(), p.axis()), 1e-8);
    EXPECT_LT(mgLine_c(h.rootPoint(), h.axis()).distance(p.rootPoint()), 1e-8);
    EXPECT_EQ(sys.getConstrStatus(&seated), ZEM3_D_SOLVED);
    EXPECT_EQ(sys.getConstrStatus(&inserted), ZEM3_D_SOLVED);
    // The turn about the pin's axis stays free: the plate is under defined,
    // and what is left free of it turns (underdefined value 8), not only
    // slides.
    EXPECT_EQ(sys.getGeomStatus(&plate), ZEM3_G_UNDER_DEFINED);
    EXPECT_EQ(sys.zemSystem()->ZEM3_underdefined_status_g(plate.zemGeometry()), 8);
    // The perturbed placement differs from the real one by a turn about the
    // hole's axis alone: every point of the plate keeps its height and its
    // distance from the axis, and some point moves.
    const geometry_cache3& placed = plate.zemGeometry()->geometry;
    double moved_most = 0.0;
    for (const vector3& probe : {vector3(0, 0, 0), vector3(1, 0, 0), vector3(0, 2, 3), vector3(-4, 1, 7)}) {
        vector3 first = probe, second = probe;
        placed.set_transforms[0].apply_to_point(first);
        placed.set_transforms[1].apply_to_point(second);
        EXPECT_NEAR(first.z, second.z, 1e-9);
        EXPECT_NEAR(std::hypot(first.x - 2, first.y - 3), std::hypot(second.x - 2, second.y - 3), 1e-9);
        moved_most = std::max(moved_most, (first - second).length());
    }
    EXPECT_GT(moved_most, 1e-6);
}

}  // namespace

namespace {

// A part with three points coincident to three grounded points is fully
// defined: from any start it is carried onto them (all three mates solved,
// the part well defined), also when the start is a half turn or the pose
// itself.
TEST_F(RigidSetSolving3, APartOnThreeGroundedPoints)
{
    struct row {
        const char* name;
        mgXform_c start;
    };
    const row rows[] = {
        {"in place", mgXform_c()},
        {"shifted", mg_TranslateXform(mgVector_c(1, 2, 3))},
        {"turned", mg_RotateAtPoint(mgPoint_c(1, 1, 1), 0.3, mgVector_c(0.2, 0.5, 1))},
        {"turned and shifted",
         mg_RotateAtPoint(mgPoint_c(1, 1, 1), 2.3, mgVector_c(0.2, -0.5, 1)) * mg_TranslateXform(mgVector_c(1, 2, 3))},
        {"a half turn", mg_RotateAtPoint(mgPoint_c(0, 0, 0), M_PI, mgVector_c(0, 0, 1))},
    };
    const mgPoint_c target[3] = {mgPoint_c(0, 0, 0), mgPoint_c(4, 0, 0), mgPoint_c(0, 3, 0)};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys sys;
        amCPoint w0(target[0]), w1(target[1]), w2(target[2]);
        amCPoint* world[3] = {&w0, &w1, &w2};
        amCSet part(&sys);
        amCPoint p0(r.start.apply(target[0])), p1(r.start.apply(target[1])), p2(r.start.apply(target[2]));
        amCPoint* member[3] = {&p0, &p1, &p2};
        const mgPoint_c built[3] = {*p0.point(), *p1.point(), *p2.point()};
        for (int i = 0; i < 3; ++i) {
            world[i]->addToZem(&sys);
            member[i]->addToZem(&sys);
            part.add(member[i]);
        }
        amCoincident c0(&w0, &p0, &sys), c1(&w1, &p1, &sys), c2(&w2, &p2, &sys);
        amConstraint* mates[3] = {&c0, &c1, &c2};
        sys.evaluate();
        EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_WELL_DEFINED);
        for (int i = 0; i < 3; ++i) {
            EXPECT_LT(gap(moved(part, built[i]), target[i]), 1e-8) << i;
            EXPECT_LT(gap(*member[i]->point(), target[i]), 1e-8) << i;
            EXPECT_EQ(sys.getConstrStatus(mates[i]), ZEM3_D_SOLVED) << i;
            EXPECT_EQ(sys.getGeomStatus(world[i]), ZEM3_G_FIXED) << i;
        }
    }
}

}  // namespace

namespace {

// A part whose plane and a point on it are mated to a world plane and a point
// on that: the point lands on the point and the plane on the plane from any
// start, both mates solved, and the part keeps its turn about the plane's
// normal through the point (a drag by such a turn succeeds and holds).
TEST_F(RigidSetSolving3, APartPlaneAndPointOnAWorldPlaneAndPoint)
{
    struct row {
        const char* name;
        mgPoint_c at;
        mgUnitVector_c normal;
    };
    const row rows[] = {
        {"tilted", mgPoint_c(3, 1, 4), mgUnitVector_c(0, 1, 1)},
        {"upside down", mgPoint_c(-2, 5, 1), mgUnitVector_c(0.2, -0.1, -1)},
        {"already in place", mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys sys;
        amCPlane floor(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1));
        amCPoint pin(mgPoint_c(0, 0, 0));
        floor.addToZem(&sys);
        pin.addToZem(&sys);
        amCSet part(&sys);
        amCPlane face(r.at, r.normal);
        amCPoint corner(r.at);
        face.addToZem(&sys);
        corner.addToZem(&sys);
        part.add(&face);
        part.add(&corner);
        amCoincident planes(&floor, &face, &sys), points(&pin, &corner, &sys);
        sys.evaluate();
        auto holds = [&] {
            EXPECT_LT(gap(*corner.point(), *pin.point()), 1e-8);
            EXPECT_LT(normals_angle(face.plane()->normal(), floor.plane()->normal()), 1e-11);
            EXPECT_LT(std::fabs(floor.plane()->distance(face.plane()->rootPoint())), 1e-8);
            EXPECT_EQ(sys.getConstrStatus(&planes), ZEM3_D_SOLVED);
            EXPECT_EQ(sys.getConstrStatus(&points), ZEM3_D_SOLVED);
        };
        holds();
        EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_UNDER_DEFINED);
        EXPECT_EQ(sys.getGeomStatus(&floor), ZEM3_G_FIXED);
        // A quarter turn about the floor's normal through the pin carries
        // the part round with it.
        const mgPoint_c probe(5, -2, 3);
        const mgPoint_c before = moved(part, probe);
        double turn[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        g_node* moving[1] = {part.zemGeometry()};
        ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
        sys.transform_and_evaluate(1, moving, turn, ZEM3_MAXIMUM_MOVE_MODE, &result, nullptr);
        EXPECT_EQ(result, ZEM3_DRAG_SUCCEEDED);
        holds();
        EXPECT_LT(gap(moved(part, probe), mgPoint_c(-before.y(), before.x(), before.z())), 1e-8);
    }
}

}  // namespace

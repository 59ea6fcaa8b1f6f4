// The exported am classes and the callbacks the engine asks them through:
// geometry kinds and their moves, constraints and what reaches the engine,
// sets and their members, fixing, aliases and every teardown order.

#include "interface/amDimSys.h"
#include "interface/amTrace.h"
#include "interface/am_layer3.h"
#include "interface/callbacks3.h"
#include "interface/dimension_system3.h"
#include "interface/system_context3.h"
#include "model/constraint_node3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

const mgUnitVector_c x_axis(1, 0, 0), y_axis(0, 1, 0), z_axis(0, 0, 1);

std::vector<std::string>& traced()
{
    static std::vector<std::string> lines;
    return lines;
}

class AmClasses3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
    void TearDown() override
    {
        set_am_trace_sink3(nullptr);
        EXPECT_EQ(system_context_guard3::top(), nullptr);
    }
    static int constraint_count(amDimSys& s) { return s.zemSystem()->ZEM3_list_d_nodes(nullptr, 0); }
    static int geometry_count(amDimSys& s) { return s.zemSystem()->ZEM3_list_g_nodes(nullptr, 0); }
    static void point_of(double out[3], amCGeometry& g, decltype(&ZEM3_point_point) f) { f(out, &g); }
};

TEST_F(AmClasses3, GeometryKindsTheirPointsAndDirections)
{
    amDimSys sys;
    amCPoint p(mgPoint_c(1, 2, 3));
    amCLine l(mgPoint_c(4, 5, 6), y_axis);
    amCPlane q(mgPoint_c(0, 0, 7), z_axis);
    amCCylinder c(mgPoint_c(1, 1, 1), x_axis, 2.5);
    amCSet s(&sys);
    struct row {
        const char* name;
        amCGeometry* g;
        ZEM3_g_type kind;
        int directed;
        mgPoint_c any;
    };
    const row rows[] = {
        {"point", &p, ZEM3_POINT, 0, {0, 0, 0}},  {"line", &l, ZEM3_LINE, 1, {0, 0, 0}},
        {"plane", &q, ZEM3_PLANE, 1, {0, 0, 7}},  {"cylinder", &c, ZEM3_CYLINDER, 1, {0, 0, 0}},
        {"set", &s, ZEM3_SET, 0, {0, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.g->zemIdentity(), r.kind);
        EXPECT_EQ(ZEM3_g_identify(r.g), r.kind);
        EXPECT_EQ(r.g->anyPointOn(), r.any);
        mgUnitVector_c d(0, 0, -1);
        EXPECT_EQ(r.g->hasDirection(&d), r.directed);
        if (!r.directed) {
            EXPECT_EQ(d, mgUnitVector_c(0, 0, -1));  // left alone
        }
        EXPECT_EQ(r.g->zemGeometry() != nullptr, r.kind == ZEM3_SET);  // only a set is in at once
    }
    double out[3];
    ZEM3_point_point(out, &p);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{1, 2, 3}));
    ZEM3_line_point(out, &l);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{4, 5, 6}));
    ZEM3_line_direction(out, &l);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0, 1, 0}));
    // A plane answers the line callbacks with its root point and normal.
    ZEM3_line_point(out, &q);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0, 0, 7}));
    ZEM3_line_direction(out, &q);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0, 0, 1}));
    ZEM3_plane_point(out, &q);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0, 0, 7}));
    ZEM3_plane_normal(out, &q);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0, 0, 1}));
    ZEM3_cylinder_center(out, &c);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{1, 1, 1}));
    ZEM3_cylinder_axis(out, &c);
    EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(ZEM3_cylinder_radius(&c), 2.5);
    // Kinds the wrapper never makes, and a callback of the wrong class, write zeros.
    for (auto f : {ZEM3_circle_center, ZEM3_circle_axis, ZEM3_sphere_center, ZEM3_point_point, ZEM3_plane_point,
                   ZEM3_cylinder_axis}) {
        out[0] = out[1] = out[2] = 9;
        f(out, f == ZEM3_point_point ? static_cast<void*>(&l) : static_cast<void*>(&p));
        EXPECT_EQ((std::vector<double>(out, out + 3)), (std::vector<double>{0, 0, 0}));
    }
    EXPECT_EQ(ZEM3_circle_radius(&p), 0.0);
    EXPECT_EQ(ZEM3_sphere_radius(&p), 0.0);
    EXPECT_EQ(ZEM3_cylinder_radius(&p), 0.0);
    EXPECT_EQ(ZEM3_dof_of_set(&s), ZEM3_DOF_ALL);
}

TEST_F(AmClasses3, TheEngineMovesGeometryByItsMatrix)
{
    // A quarter turn about z and a shift (1, 2, 3), rows of R then t.
    const double m[16] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    amCPoint p(mgPoint_c(2, 0, 5));
    EXPECT_EQ(ZEM3_transform(m, &p), ZEM3_DONE);
    EXPECT_NEAR(p.point()->x(), 1, 1e-15);
    EXPECT_NEAR(p.point()->y(), 4, 1e-15);
    EXPECT_NEAR(p.point()->z(), 8, 1e-15);
    amCLine l(mgPoint_c(1, 0, 0), x_axis);
    ZEM3_transform(m, &l);
    EXPECT_NEAR(l.line()->rootPoint().y(), 3, 1e-15);
    EXPECT_NEAR(l.line()->direction().y(), 1, 1e-15);
    amCPlane q(mgPoint_c(0, 0, 0), x_axis);
    ZEM3_transform(m, &q);
    EXPECT_NEAR(q.plane()->normal().y(), 1, 1e-15);
    amCCylinder c(mgPoint_c(0, 0, 0), x_axis, 1.5);
    ZEM3_transform(m, &c);
    EXPECT_NEAR(c.cylinder()->axis().y(), 1, 1e-15);
    EXPECT_EQ(c.cylinder()->radius(), 1.5);
    // Translations move the root points.
    p.translate(mgVector_c(-1, -4, -8));
    EXPECT_NEAR(p.point()->x(), 0, 1e-15);
    l.translate(mgVector_c(0, -3, 0));
    EXPECT_NEAR(l.line()->rootPoint().y(), 0, 1e-15);

    // A set composes the motions: after M1 then M2 its transform maps p to M2(M1(p)).
    amDimSys sys;
    amCSet s(&sys);
    const double m2[16] = {1, 0, 0, 10, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};  // a turn about x, a shift
    ZEM3_transform(m, &s);
    ZEM3_transform(m2, &s);
    const mgPoint_c start(3, -1, 2);
    const mgPoint_c after_m1(1 + 1, 2 + 3, 3 + 2);  // R1 (3, -1, 2) + t1
    const mgPoint_c expected(after_m1.x() + 10, -after_m1.z(), after_m1.y());
    const mgPoint_c got = s.xform().apply(start);
    EXPECT_NEAR(got.x(), expected.x(), 1e-14);
    EXPECT_NEAR(got.y(), expected.y(), 1e-14);
    EXPECT_NEAR(got.z(), expected.z(), 1e-14);
    s.translate(mgVector_c(0, 0, 1));
    EXPECT_NEAR(s.xform().apply(start).z(), expected.z() + 1, 1e-14);
    s.reset();
    EXPECT_TRUE(s.xform().isIdentity());
    EXPECT_EQ(ZEM3_transform(nullptr, &s), ZEM3_NOT_DONE);
    // No radius is ever applied.
    amCCylinder cyl(mgPoint_c(0, 0, 0), z_axis, 1.0);
    for (double r : {0.0, -1.0, 1000.0, 1000.5, 5.0})
        EXPECT_EQ(ZEM3_set_radius(r, &cyl), ZEM3_NOT_DONE) << r;
    EXPECT_EQ(cyl.cylinder()->radius(), 1.0);
}

TEST_F(AmClasses3, WhatAConstraintTellsTheEngine)
{
    amDimSys sys;
    amCLine l1(mgPoint_c(0, 0, 0), x_axis), l2(mgPoint_c(0, 1, 0), y_axis);
    amCPlane q1(mgPoint_c(0, 0, 0), z_axis), q2(mgPoint_c(0, 0, 5), x_axis);
    amCPoint p(mgPoint_c(1, 1, 1));
    for (amCGeometry* g : std::vector<amCGeometry*>{&l1, &l2, &q1, &q2, &p})
        g->addToZem(&sys);
    struct type_row {
        const char* name;
        std::unique_ptr<amConstraint> c;
        int type;
    };
    std::vector<type_row> types;
    types.push_back({"parallel line-plane", std::make_unique<amParallel>(&l1, &q1, &sys), ZEM3_PERPENDICULAR});
    types.push_back({"parallel plane-line", std::make_unique<amParallel>(&q1, &l1, &sys), ZEM3_PERPENDICULAR});
    types.push_back(
        {"perpendicular line-plane", std::make_unique<amPerpendicular>(&l1, &q1, &sys), ZEM3_PARALLEL});
    types.push_back({"parallel two planes", std::make_unique<amParallel>(&q1, &q2, &sys), ZEM3_PARALLEL});
    types.push_back({"perpendicular two lines", std::make_unique<amPerpendicular>(&l1, &l2, &sys),
                     ZEM3_PERPENDICULAR});
    types.push_back({"coincident", std::make_unique<amCoincident>(&p, &q1, &sys), ZEM3_COINCIDENT});
    types.push_back({"concentric", std::make_unique<amConcentric>(&l1, &l2, &sys), ZEM3_CONCENTRIC});
    types.push_back({"tangent", std::make_unique<amTangent>(&p, &q2, &sys), ZEM3_TANGENT});
    types.push_back({"intersect", std::make_unique<amIntersect>(&l1, &l2, &sys), ZEM3_INTERSECT});
    for (type_row& r : types) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ZEM3_dimension_type(r.c.get()), r.type);
        ASSERT_NE(r.c->zemDim(), nullptr);
        EXPECT_EQ(r.c->zemDim()->kind(), r.type);
        EXPECT_EQ(ZEM3_dimension_value(r.c.get()), 0.0);  // logical constraints have no value
    }
    struct value_row {
        const char* name;
        amCGeometry* a;
        amCGeometry* b;
        double value;
    };
    const value_row angles[] = {
        {"line-plane", &l1, &q1, 1.0707963267949},
        {"plane-line", &q1, &l1, 1.0707963267949},
        {"two planes", &q1, &q2, 2.6415926535898},
        {"two lines", &l1, &l2, 0.5},
    };
    for (const value_row& r : angles) {
        SCOPED_TRACE(r.name);
        amAngleDim a(0.5, r.a, r.b, nullptr, &sys);
        EXPECT_EQ(ZEM3_dimension_value(&a), r.value);
        EXPECT_EQ(ZEM3_dimension_type(&a), ZEM3_ANGLE);
        EXPECT_EQ(ZEM3_angle_axis(&a), nullptr);
    }
    amAngleDim with_axis(2.0, &l1, &l2, &l2, &sys);
    EXPECT_EQ(ZEM3_angle_axis(&with_axis), l2.zemGeometry());
    EXPECT_EQ(ZEM3_dimension_value(&with_axis), 2.0);  // a large angle, unchanged
    amDistanceDim d(3.25, &p, &q2, &sys);
    EXPECT_EQ(ZEM3_dimension_value(&d), 3.25);
    d.setValue(4.0);
    EXPECT_EQ(ZEM3_dimension_value(&d), 4.0);
    EXPECT_EQ(ZEM3_dimension_point(nullptr, &d, &p), ZEM3_NOT_APPROPRIATE);
    amRadiusDim radius(2.0, &l1, &sys);
    EXPECT_EQ(radius.zemDim(), nullptr);
    EXPECT_EQ(radius.geom(1), nullptr);
    EXPECT_EQ(ZEM3_dimension_value(&radius), 2.0);

    // Alignment and half spaces.
    d.setAlignment(ZEM3_ALIGNMENT_ANTI_ALIGN);
    EXPECT_EQ(ZEM3_dimension_align(&d), ZEM3_ALIGNMENT_ANTI_ALIGN);
    const std::pair<int, ZEM3_half_space> spaces[] = {{2, ZEM3_HALF_SPACE_NOT_SPECIFIED},
                                                      {0, ZEM3_HALF_SPACE_NEGATIVE},
                                                      {1, ZEM3_HALF_SPACE_POSITIVE},
                                                      {-5, ZEM3_HALF_SPACE_POSITIVE}};
    for (const auto& s : spaces) {
        d.setHalfSpace(s.first);
        EXPECT_EQ(d.getHalfSpace(), s.second) << s.first;
    }
    EXPECT_EQ(ZEM3_dimension_half_space(&d, &p), ZEM3_HALF_SPACE_POSITIVE);
    EXPECT_EQ(ZEM3_dimension_half_space(&d, &q2), ZEM3_HALF_SPACE_POSITIVE);  // first is no plane
    amDistanceDim from_plane(1.0, &q2, &p, &sys);
    from_plane.setHalfSpace(0);
    EXPECT_EQ(ZEM3_dimension_half_space(&from_plane, &q2), ZEM3_HALF_SPACE_NEGATIVE);
    EXPECT_EQ(ZEM3_dimension_half_space(&from_plane, &p), ZEM3_HALF_SPACE_NOT_SPECIFIED);
    EXPECT_EQ(ZEM3_dimension_half_space(&from_plane, &l1), ZEM3_HALF_SPACE_NOT_SPECIFIED);
    EXPECT_EQ(d.geom(0), &p);
    EXPECT_EQ(d.geom(1), &q2);
    EXPECT_EQ(d.geom(2), nullptr);
    EXPECT_EQ(sys.getConstrStatus(&d), sys.zemSystem()->ZEM3_status_d(d.zemDim()));
}

TEST_F(AmClasses3, ImpossibleAndIncompleteConstraintsHaveNoNode)
{
    amDimSys sys;
    amCPoint p(mgPoint_c(0, 0, 0)), outside(mgPoint_c(1, 0, 0));
    p.addToZem(&sys);
    amCSet set(&sys);
    {
        amDistanceDim self(1.0, &p, &p, &sys);
        amCoincident with_set(&p, &set, &sys);
        amDistanceDim no_second(1.0, &p, nullptr, &sys);
        amParallel not_added(&p, &outside, &sys);
        amParallel no_system(&p, &p, nullptr);
        for (amConstraint* c : std::vector<amConstraint*>{&self, &with_set, &no_second, &not_added, &no_system})
            EXPECT_EQ(c->zemDim(), nullptr);
        EXPECT_EQ(constraint_count(sys), 0);
    }
    EXPECT_EQ(constraint_count(sys), 0);
}

TEST_F(AmClasses3, DeletingAnyConstraintErasesItsNode)
{
    amDimSys sys;
    amCPoint p(mgPoint_c(0, 0, 0)), q(mgPoint_c(1, 0, 0));
    p.addToZem(&sys);
    q.addToZem(&sys);
    std::vector<amConstraint*> made = {new amDistanceDim(1.0, &p, &q, &sys), new amCoincident(&p, &q, &sys),
                                       new amTangent(&p, &q, &sys), new amIntersect(&p, &q, &sys)};
    EXPECT_EQ(constraint_count(sys), 4);
    int left = 4;
    for (amConstraint* c : made) {
        c->destroy();
        EXPECT_EQ(constraint_count(sys), --left);
    }
}

TEST_F(AmClasses3, SetsListTheirMembersOnce)
{
    amDimSys sys;
    amCSet a(&sys), b(&sys);
    amCPoint p(mgPoint_c(0, 0, 0)), q(mgPoint_c(1, 0, 0));
    p.addToZem(&sys);
    q.addToZem(&sys);
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_FIXED);  // grounded in the default set
    EXPECT_EQ(a.add(&p), 1);
    EXPECT_EQ(a.add(&p), 1);  // already there: listed once
    EXPECT_EQ(a.getGeomList().GetCount(), 1);
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_UNKNOWN);
    EXPECT_EQ(a.add(&q), 1);
    EXPECT_EQ(a.getGeomList().GetCount(), 2);
    EXPECT_EQ(a.getGeomList().GetHead(), &q);  // added in front
    // q moves on into b: a's list still names it, but removing it there takes
    // nothing out of b.
    EXPECT_EQ(b.add(&q), 1);
    EXPECT_EQ(a.remove(&q), 0);
    EXPECT_EQ(a.getGeomList().GetCount(), 1);
    EXPECT_EQ(q.zemGeometry()->owning_set(), b.zemGeometry());
    EXPECT_EQ(b.remove(&p), 0);  // not b's member
    EXPECT_EQ(b.remove(&q), 1);
    EXPECT_EQ(b.getGeomList().GetCount(), 0);
    EXPECT_EQ(sys.getGeomStatus(&q), ZEM3_G_FIXED);
    EXPECT_EQ(a.remove(nullptr), 0);
    EXPECT_EQ(a.add(nullptr), 0);
    // A set cannot be put into a set.
    EXPECT_EQ(a.add(&b), 0);
    EXPECT_EQ(a.getGeomList().GetCount(), 1);
}

TEST_F(AmClasses3, FixingToggles)
{
    amDimSys sys;
    amCSet set(&sys);
    amCPoint p(mgPoint_c(0, 0, 0));
    p.addToZem(&sys);
    set.add(&p);
    ASSERT_EQ(sys.getGeomStatus(&p), ZEM3_G_UNKNOWN);
    {
        amFixed fixed(&p, &sys);
        EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_FIXED);
        EXPECT_EQ(fixed.zemDim(), nullptr);
        EXPECT_EQ(fixed.geom(0), &p);
    }
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_UNKNOWN);
    // An explicit fix and an amFixed cancel each other.
    p.fix();
    {
        amFixed fixed(&p, &sys);
        EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_UNKNOWN);
    }
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_FIXED);
    p.fix();
    set.fix();
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_FIXED);
    EXPECT_EQ(sys.getGeomStatus(&set), ZEM3_G_FIXED);
    set.fix();
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_UNKNOWN);
}

TEST_F(AmClasses3, CopiesAliasAndAreFreedAndErasedOnce)
{
    amDimSys sys;
    auto* p = new amCPoint(mgPoint_c(1, 2, 3));
    p->addToZem(&sys);
    auto* alias = new amCPoint(*p);
    EXPECT_EQ(alias->point(), p->point());
    EXPECT_EQ(alias->zemGeometry(), p->zemGeometry());
    auto* q = new amCPoint(mgPoint_c(0, 0, 0));
    q->addToZem(&sys);
    auto* d = new amDistanceDim(1.0, p, q, &sys);
    auto* d_alias = new amDistanceDim(*d);
    EXPECT_EQ(d_alias->zemDim(), d->zemDim());
    EXPECT_EQ(geometry_count(sys), 2);
    // The object the engine knows goes: its node (and the constraint) go with it.
    p->destroy();
    EXPECT_EQ(geometry_count(sys), 1);
    EXPECT_EQ(constraint_count(sys), 0);
    EXPECT_EQ(alias->point()->x(), 1.0);  // the value lives on with the alias
    delete d;
    delete d_alias;
    delete alias;
    // Assignment aliases too; the old value goes with its last alias.
    amCPoint r(mgPoint_c(5, 5, 5)), t(mgPoint_c(6, 6, 6));
    r = t;
    EXPECT_EQ(r.point(), t.point());
    amCPoint& same = r;
    r = same;  // assigning an alias of itself changes nothing
    EXPECT_EQ(r.point(), t.point());
    amCSet s1(&sys);
    amCSet s2(s1);
    EXPECT_EQ(&s1.xform(), &s2.xform());
    s2 = s1;
    amDimSys sys_alias(sys);
    EXPECT_EQ(sys_alias.zemSystem(), sys.zemSystem());
    amDimSys other;
    other = sys_alias;
    EXPECT_EQ(other.zemSystem(), sys.zemSystem());
    delete q;
}

TEST_F(AmClasses3, EveryTeardownOrderIsClean)
{
    for (int order = 0; order < 4; ++order) {
        SCOPED_TRACE(order);
        auto* sys = new amDimSys;
        auto* set = new amCSet(sys);
        auto* p = new amCPoint(mgPoint_c(0, 0, 0));
        auto* l = new amCLine(mgPoint_c(0, 0, 0), x_axis);
        auto* q = new amCPlane(mgPoint_c(0, 0, 1), z_axis);
        for (amCGeometry* g : std::vector<amCGeometry*>{p, l, q})
            g->addToZem(sys);
        set->add(p);
        set->add(l);
        std::vector<amConstraint*> constraints = {new amCoincident(p, q, sys), new amParallel(l, q, sys),
                                                  new amDistanceDim(1.0, l, q, sys),
                                                  new amAngleDim(0.2, l, q, l, sys), new amFixed(q, sys)};
        std::vector<amCGeometry*> geometries = {p, l, q, set};
        auto drop_constraints = [&] {
            for (amConstraint* c : constraints)
                c->destroy();
        };
        auto drop_geometries = [&] {
            for (amCGeometry* g : geometries)
                g->destroy();
        };
        switch (order) {
        case 0:  // constraints, geometries, system
            drop_constraints();
            drop_geometries();
            delete sys;
            break;
        case 1:  // geometries first
            drop_geometries();
            drop_constraints();
            delete sys;
            break;
        case 2:  // the system first
            delete sys;
            drop_constraints();
            drop_geometries();
            break;
        default:  // the system between
            drop_constraints();
            delete sys;
            drop_geometries();
            break;
        }
    }
}

TEST_F(AmClasses3, TracesGoToTheSinkWithPointersAsPercentP)
{
    set_am_trace_sink3([](const char* line) { traced().push_back(line); });
    traced().clear();
    amCPoint p(mgPoint_c(1, 2, 3));
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ZEM3_transform(identity, &p);
    char expected[64];
    std::snprintf(expected, sizeof expected, " ZEM tranforming geom: %p\n", static_cast<void*>(&p));
    ASSERT_FALSE(traced().empty());
    EXPECT_EQ(traced().front(), expected);
    std::snprintf(expected, sizeof expected, "amCPoint: %p: 1.000000, 2.000000, 3.000000",
                  static_cast<void*>(&p));
    EXPECT_EQ(traced()[2], expected);
    EXPECT_EQ(traced()[3], "translating by: 0.000000 0.000000 0.000000\n");
    EXPECT_EQ(traced().back(), expected);  // the dump after the move
    traced().clear();
    amDimSys sys;
    sys.evaluate();
    EXPECT_EQ(traced(), (std::vector<std::string>{"+++++++++++++++Evaluating+++++++++++++++++\n",
                                                  "----------Done Evaluating-----------------\n"}));
    set_am_trace_sink3(nullptr);
    traced().clear();
    amTrace("discarded %d", 1);
    EXPECT_TRUE(traced().empty());
}

TEST_F(AmClasses3, TheSystemsMembers)
{
    amDimSys sys(1e-6, 100);
    double r = 0, size = 0;
    sys.zemSystem()->ZEM3_get_resolution(&r, &size);
    EXPECT_EQ(r, 1e-6);
    amDimSys fallback(1e-30, 100);
    fallback.zemSystem()->ZEM3_get_resolution(&r, &size);
    EXPECT_EQ(r, 1e-8);
    sys.evaluate();
    // Nothing to place: the evaluation keeps its (empty) result.
    EXPECT_EQ(sys.re_evaluate(1), 1);
    sys.reset();
    sys.undo_evaluation();
    int a = -1, b = -1, c = -1;
    sys.constraint_balance(&a, &b, &c);
    EXPECT_EQ(sys.getGeomStatus(nullptr), ZEM3_G_UNKNOWN);
    EXPECT_EQ(sys.getConstrStatus(nullptr), ZEM3_D_UNKNOWN);
    amCPoint p(mgPoint_c(0, 0, 0));
    p.addToZem(&sys);
    g_node* nodes[1] = {p.zemGeometry()};
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ZEM3_dragging_result result = ZEM3_DRAG_SUCCEEDED;
    EXPECT_EQ(sys.transform_and_evaluate(1, nodes, m, ZEM3_MINIMUM_MOVE_MODE, &result, nullptr), 0);
    double from[3] = {0, 0, 0}, to[3] = {1, 0, 0};
    EXPECT_EQ(sys.transform_and_evaluate(p.zemGeometry(), from, to, ZEM3_MINIMUM_MOVE_MODE, &result), 0);
    p.removeFromZem();
    EXPECT_EQ(p.zemGeometry(), nullptr);
    EXPECT_EQ(geometry_count(sys), 0);
    EXPECT_EQ(sys.debug_xmit(nullptr), 0);
}

// Where a part's points start: turned about the vertical and shifted.
struct part_start {
    const char* name;
    double turn;
    mgVector_c shift;
};

// A part tied to the world by six point-on-plane mates (three of its points on
// a base plane, two on a side plane, one on an end plane), the points a little
// off their planes (turned and shifted); the world's planes loose (outside
// every part) or a part held by amFixed.
class six_mate_part {
public:
    explicit six_mate_part(bool held, double turn = 0.05, const mgVector_c& shift = mgVector_c(0.3, 0.2, 0.1))
    {
        for (amCPlane* q : {&base, &side, &end})
            q->addToZem(&sys);
        if (held) {
            world = std::make_unique<amCSet>(&sys);
            for (amCPlane* q : {&base, &side, &end})
                world->add(q);
            hold = std::make_unique<amFixed>(world.get(), &sys);
        }
        const double c = std::cos(turn), s = std::sin(turn);
        const double at[6][3] = {{1, 1, 0}, {4, 1, 0}, {2, 3, 0}, {1, 0, 1}, {3, 0, 1}, {0, 1, 1}};
        amCPlane* on[6] = {&base, &base, &base, &side, &side, &end};
        for (int i = 0; i < 6; ++i) {
            const double x = at[i][0], y = at[i][1], z = at[i][2];
            built.emplace_back(shift.x() + c * x - s * y, shift.y() + s * x + c * y, shift.z() + z);
            points.push_back(std::make_unique<amCPoint>(built.back()));
            points.back()->addToZem(&sys);
            part.add(points.back().get());
            planes.push_back(on[i]);
        }
        for (int i = 0; i < 6; ++i)
            mates.push_back(std::make_unique<amCoincident>(points[i].get(), planes[i], &sys));
    }
    // How far the i-th point, moved with its part, lies off its plane (every
    // plane is built through the origin).
    double gap(int i) const
    {
        const mgPoint_c p = part.xform().apply(built[i]);
        return std::fabs((p - mgPoint_c(0, 0, 0)).dot(normal_of(planes[i]).vector()));
    }
    mgUnitVector_c normal_of(const amCPlane* q) const { return q == &base ? z_axis : q == &side ? y_axis : x_axis; }

    // Declared first: the am objects below go before the system.
    amDimSys sys;
    amCPlane base{mgPoint_c(0, 0, 0), z_axis}, side{mgPoint_c(0, 0, 0), y_axis}, end{mgPoint_c(0, 0, 0), x_axis};
    std::unique_ptr<amCSet> world;
    std::unique_ptr<amFixed> hold;
    amCSet part{&sys};
    std::vector<mgPoint_c> built;
    std::vector<std::unique_ptr<amCPoint>> points;
    std::vector<amCPlane*> planes;
    std::vector<std::unique_ptr<amCoincident>> mates;
};

// With loose world planes the set rules make a world plane a proxy once and do
// not come back for it round after round until the tries run out.
TEST_F(AmClasses3, SixMatesOnLooseWorldPlanesEndTheRuleRounds)
{
    six_mate_part row(false);
    const int before = replica_g_node3::counter;
    row.sys.evaluate();
    // 145 proxy numbers when a suspended tie stayed behind on the base plane.
    EXPECT_LT(replica_g_node3::counter - before, 64);
    for (amCPlane* q : {&row.base, &row.side, &row.end})
        EXPECT_EQ(row.sys.getGeomStatus(q), ZEM3_G_FIXED);
}

// What the evaluation of the six mates gives, loose world or held: the world
// stays fixed where it is, the part is placed (the numeric cluster solve takes
// all six mates at once) and reads well defined, every mate solved and holding.
TEST_F(AmClasses3, SixMatesOnTheWorldReportNoMateSolvedThatDoesNotHold)
{
    const part_start starts[] = {
        {"a little off", 0.05, mgVector_c(0.3, 0.2, 0.1)},
        {"turned and shifted", 0.4, mgVector_c(-1.0, 2.0, 0.5)},
        {"in place", 0.0, mgVector_c(0, 0, 0)},
    };
    for (const part_start& from : starts)
    for (bool held : {false, true}) {
        SCOPED_TRACE(std::string(from.name) + (held ? ", held world" : ", loose world"));
        six_mate_part row(held, from.turn, from.shift);
        row.sys.evaluate();
        for (amCPlane* q : {&row.base, &row.side, &row.end}) {
            EXPECT_EQ(row.sys.getGeomStatus(q), ZEM3_G_FIXED);
            EXPECT_LT((q->plane()->rootPoint() - mgPoint_c(0, 0, 0)).length(), 1e-12);
            EXPECT_NEAR(q->plane()->normal().vector().dot(row.normal_of(q).vector()), 1.0, 1e-12);
        }
        if (held) {
            EXPECT_LT(row.world->xform().translation().length(), 1e-12);
        }
        for (int i = 0; i < 6; ++i) {
            if (row.sys.getConstrStatus(row.mates[i].get()) == ZEM3_D_SOLVED) {
                EXPECT_LT(row.gap(i), 1e-8) << i;
            }
        }
        EXPECT_EQ(row.sys.getGeomStatus(&row.part), ZEM3_G_WELL_DEFINED);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(row.sys.getConstrStatus(row.mates[i].get()), ZEM3_D_SOLVED) << i;
            EXPECT_LT(row.gap(i), 1e-8) << i;
            EXPECT_EQ(row.sys.getGeomStatus(row.points[i].get()), ZEM3_G_WELL_DEFINED) << i;
        }
    }
}

// Three points of a part on a world base plane and a fourth at a world point
// (the part keeps its turn about the point): loose world or held, every mate
// is solved and holds, the world stays where it is, and the part reads under
// defined (it read over defined when the lines it derives between its points
// kept its placing rule from finishing).
TEST_F(AmClasses3, ThreePointsOnABasePlaneAndOneAtAWorldPointAllHold)
{
    const part_start starts[] = {
        {"a little off", 0.05, mgVector_c(0.3, 0.2, 0.1)},
        {"turned and shifted", 0.4, mgVector_c(-1.0, 2.0, 0.5)},
    };
    for (const part_start& from : starts)
    for (bool held : {false, true}) {
        SCOPED_TRACE(std::string(from.name) + (held ? ", held world" : ", loose world"));
        amDimSys sys;
        amCPlane base(mgPoint_c(0, 0, 0), z_axis);
        amCPoint pin(mgPoint_c(2, 2, 0));
        base.addToZem(&sys);
        pin.addToZem(&sys);
        std::unique_ptr<amCSet> world;
        std::unique_ptr<amFixed> hold;
        if (held) {
            world = std::make_unique<amCSet>(&sys);
            world->add(&base);
            world->add(&pin);
            hold = std::make_unique<amFixed>(world.get(), &sys);
        }
        const double c = std::cos(from.turn), s = std::sin(from.turn);
        const double at[4][2] = {{1, 1}, {4, 1}, {2, 3}, {2, 2}};
        amCSet part(&sys);
        std::vector<mgPoint_c> built;
        std::vector<std::unique_ptr<amCPoint>> points;
        for (const auto& xy : at) {
            built.emplace_back(from.shift.x() + c * xy[0] - s * xy[1], from.shift.y() + s * xy[0] + c * xy[1],
                               from.shift.z());
            points.push_back(std::make_unique<amCPoint>(built.back()));
            points.back()->addToZem(&sys);
            part.add(points.back().get());
        }
        std::vector<std::unique_ptr<amConstraint>> mates;
        for (int i = 0; i < 3; ++i)
            mates.push_back(std::make_unique<amCoincident>(points[static_cast<std::size_t>(i)].get(), &base, &sys));
        mates.push_back(std::make_unique<amCoincident>(points[3].get(), &pin, &sys));
        sys.evaluate();
        for (std::size_t i = 0; i < mates.size(); ++i)
            EXPECT_EQ(sys.getConstrStatus(mates[i].get()), ZEM3_D_SOLVED) << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(std::fabs(part.xform().apply(built[static_cast<std::size_t>(i)]).z()), 1e-8) << i;
        EXPECT_LT((part.xform().apply(built[3]) - mgPoint_c(2, 2, 0)).length(), 1e-8);
        EXPECT_EQ(sys.getGeomStatus(&base), ZEM3_G_FIXED);
        EXPECT_EQ(sys.getGeomStatus(&pin), ZEM3_G_FIXED);
        EXPECT_LT((*pin.point() - mgPoint_c(2, 2, 0)).length(), 1e-12);
        // The part keeps its turn about the point: it reads under defined and
        // turned, its points on the plane move with the turn, the one at the
        // world point does not.
        EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_UNDER_DEFINED);
        EXPECT_EQ(sys.zemSystem()->ZEM3_underdefined_status_g(part.zemGeometry()), 8);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(sys.getGeomStatus(points[static_cast<std::size_t>(i)].get()), ZEM3_G_UNDER_DEFINED) << i;
        EXPECT_EQ(sys.getGeomStatus(points[3].get()), ZEM3_G_WELL_DEFINED);
        for (auto& m : mates)
            m.reset();
    }
}

}  // namespace

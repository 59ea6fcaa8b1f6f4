// The evaluation drivers through the am classes and the engine interface:
// the constraint balance, the kept result behind re-evaluation and undo, the
// reports, abandoned evaluations, the drags; the placement queue's order and
// the perturbation factors; variable nodes over the test application.

#include "evaluation_fixture.h"
#include "system_fixture.h"

#include "interface/amDimSys.h"
#include "interface/dimension_system3.h"
#include "model/composite_nodes3.h"
#include "model/constraint_node3.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"
#include "model/v_node.h"
#include "placement/derived_geometry3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int sentinel = -12345;

rigid_transform3 a_motion()
{
    rigid_transform3 m;
    m.set_rotation_about(vector3(1, 0, 0), vector3(0.6, 0.0, 0.8), std::sin(0.7), std::cos(0.7));
    m.translate(vector3(1.0, -2.0, 0.5));
    return m;
}

// Whether the part's accumulated motion equals m (checked on three points).
bool xform_is(const amCSet& part, const rigid_transform3& m)
{
    const vector3 probes[] = {{0, 0, 0}, {1, 0, 0}, {0, 2, 3}};
    for (const vector3& p : probes) {
        const mgPoint_c got = part.xform().apply(mgPoint_c(p.x, p.y, p.z));
        vector3 want = p;
        m.apply_to_point(want);
        if (std::fabs(got.x() - want.x) > 1e-12 || std::fabs(got.y() - want.y) > 1e-12 ||
            std::fabs(got.z() - want.z) > 1e-12)
            return false;
    }
    return true;
}

// Geometry nodes and constraint nodes in a core's lists (internal ones too).
int geometry_nodes(system_core3& core)
{
    int n = 0;
    for (node_list3* list : {static_cast<node_list3*>(&core.geometry), static_cast<node_list3*>(&core.placed),
                             static_cast<node_list3*>(&core.unplaced)}) {
        geometry_iterator3 it(*list);
        for (g_node* g = it.first(); g; g = it.next())
            ++n;
    }
    return n;
}

// The nodes the set rules made for a placement (proxies and the composite
// standing for them); they stay until the next reset.
int rule_made_nodes(system_core3& core)
{
    int n = 0;
    for (node_list3* list : {static_cast<node_list3*>(&core.geometry), static_cast<node_list3*>(&core.placed),
                             static_cast<node_list3*>(&core.unplaced)}) {
        geometry_iterator3 it(*list);
        for (g_node* g = it.first(); g; g = it.next())
            n += g->stood_for() || dynamic_cast<composite_node3*>(g) ? 1 : 0;
    }
    return n;
}

int set_members(const amCSet& part)
{
    int n = 0;
    for (node_link3* l : part.zemGeometry()->as_set()->members.snapshot())
        n += static_cast<set_membership3*>(l)->member->stood_for() ? 0 : 1;
    return n;
}

int constraint_nodes(system_core3& core)
{
    return static_cast<int>(core.constraints.snapshot().size());
}

// A world point and a part holding a point.
struct point_part {
    point_part()
    {
        p.addToZem(&sys);
        part.add(&p);
        world.addToZem(&sys);
    }
    amDimSys sys;
    amCSet part{&sys};
    amCPoint p{mgPoint_c(1, 0, 0)};
    amCPoint world{mgPoint_c(0, 0, 0)};
};

class EvaluationDrivers3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
    void TearDown() override
    {
        EXPECT_EQ(system_context_guard3::top(), nullptr);
        EXPECT_EQ(node_mark3::word(), 0u);
    }
    static system_core3& core(amDimSys& s) { return *s.zemSystem()->state()->values.core; }
};

TEST_F(EvaluationDrivers3, ConstraintBalanceOfEmptyAndUnplacedSystems)
{
    struct row {
        const char* name;
        std::function<void(amDimSys&, std::deque<amCPoint>&, std::deque<amCSet>&)> build;
        int code;
        int a, b, c;
    };
    const row rows[] = {
        {"a new system", [](amDimSys&, std::deque<amCPoint>&, std::deque<amCSet>&) {}, ZEM3_CONSBAL_COMPLETED, 0, 0, 0},
        {"a free point",
         [](amDimSys& s, std::deque<amCPoint>& points, std::deque<amCSet>&) {
             points.emplace_back(mgPoint_c(1, 2, 3));
             points.back().addToZem(&s);
         },
         // Grounded: no freedom of its own, placed where it stands; the held
         // default set pins the three freedoms its one point pins, so no
         // rigid-body freedom is left.
         ZEM3_CONSBAL_COMPLETED, 0, 0, 0},
        {"a part with a point on a world point",
         [](amDimSys& s, std::deque<amCPoint>& points, std::deque<amCSet>& parts) {
             parts.emplace_back(&s);
             points.emplace_back(mgPoint_c(0, 0, 0));
             points.emplace_back(mgPoint_c(1, 0, 0));
             points[0].addToZem(&s);
             points[1].addToZem(&s);
             parts.back().add(&points[1]);
         },
         // Not mated: the part keeps its six freedoms (none taken); the
         // profile of the grounded point.
         ZEM3_CONSBAL_COMPLETED, 6, 0, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        amDimSys sys;
        std::deque<amCPoint> points;
        std::deque<amCSet> parts;
        r.build(sys, points, parts);
        int a = sentinel, b = sentinel, c = sentinel;
        EXPECT_EQ(sys.zemSystem()->ZEM3_constraint_balance(&a, &b, &c), r.code);
        EXPECT_EQ(a, r.a);
        EXPECT_EQ(b, r.b);
        EXPECT_EQ(c, r.c);
        int a2 = sentinel, b2 = sentinel, c2 = sentinel;
        sys.constraint_balance(&a2, &b2, &c2);
        EXPECT_EQ(a2, r.a);
        EXPECT_EQ(b2, r.b);
        EXPECT_EQ(c2, r.c);
        // Null counters are skipped, not written through.
        EXPECT_EQ(sys.zemSystem()->ZEM3_constraint_balance(nullptr, nullptr, nullptr), r.code);
        sys.constraint_balance(nullptr, &b2, nullptr);
    }
}

TEST_F(EvaluationDrivers3, TheUnplacedGeometryIsReportedAndNothingMoves)
{
    point_part assembly;
    amDimSys& sys = assembly.sys;
    amCSet& part = assembly.part;
    amCPoint& p = assembly.p;
    amCPoint& world = assembly.world;
    // The part's point on two world points apart: no placement holds both.
    amCPoint other(mgPoint_c(0, 5, 0));
    other.addToZem(&sys);
    amCoincident mate(&p, &world, &sys);
    amCoincident second(&p, &other, &sys);
    sys.evaluate();
    EXPECT_TRUE(xform_is(part, rigid_transform3()));
    EXPECT_EQ(sys.getGeomStatus(&world), ZEM3_G_FIXED);
    // Left unplaced: the solve could not raise its status.
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_OVER_DEFINED);
    EXPECT_EQ(sys.getConstrStatus(&mate), ZEM3_D_OVER_DEFINED);
    EXPECT_EQ(sys.getConstrStatus(&second), ZEM3_D_OVER_DEFINED);
}

// Parts counted through the public call: a part with one point and no mates
// has all six freedoms; asking again gives the same numbers; a second part
// counts again.
TEST_F(EvaluationDrivers3, TheBalanceCountsPartsAndCountsAgainAfterAnEdit)
{
    amDimSys sys;
    std::deque<amCPoint> points;
    std::deque<amCSet> parts;
    auto part_with_point = [&](double x) {
        parts.emplace_back(&sys);
        points.emplace_back(mgPoint_c(x, 0, 0));
        points.back().addToZem(&sys);
        parts.back().add(&points.back());
    };
    part_with_point(1);
    int a = sentinel, b = sentinel, c = sentinel;
    sys.constraint_balance(&a, &b, &c);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(c, 6);
    int a2 = sentinel, b2 = sentinel, c2 = sentinel;
    sys.constraint_balance(&a2, &b2, &c2);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    part_with_point(5);
    sys.constraint_balance(&a, &b, &c);
    EXPECT_EQ(a, 12);
}

// A contradiction the analysis found keeps the count invalid through the
// solving, though everything was placed.
// A placement that answers success but hands its node back for another try
// (into the list of nodes to place) never settles it: the placement loop
// stops after a bounded number of tries (every node and constraint a few
// times over, in each of the few runs of the loop), the call returns, what
// was handed back is left unplaced and the balance is not counted (it was
// counted as complete, the node left in the list of nodes to place). Also
// when one node only behaves so.
TEST_F(EvaluationDrivers3, APlacementThatHandsItsNodeBackEndsTheLoop)
{
    for (bool every_node : {true, false}) {
        SCOPED_TRACE(every_node);
        point_part assembly;
        amCoincident mate(&assembly.p, &assembly.world, &assembly.sys);
        placing_stand_in stand_in;
        static int tries;
        static bool all;
        static node_base3* handed_back;
        tries = 0;
        all = every_node;
        handed_back = assembly.part.zemGeometry();
        rigid_solving_hooks().solve = [](node_base3* n, node_list_holder3* placed, node_list_holder3* geometry,
                                         int*) {
            if (all || n == handed_back) {
                ++tries;
                n->move(geometry, nullptr);
            } else {
                n->set_status(7);
                n->move(placed, nullptr);
            }
            return 1;
        };
        assembly.sys.evaluate();
        system_core3& c = core(assembly.sys);
        // The loop's bound: every entry of the core's four lists.
        const int nodes = static_cast<int>(c.geometry.snapshot().size() + c.unplaced.snapshot().size() +
                                           c.placed.snapshot().size() + c.constraints.snapshot().size());
        EXPECT_GT(tries, 1);
        EXPECT_LE(tries, 3 * (17 + 8 * nodes));
        EXPECT_TRUE(c.geometry.snapshot().empty());
        EXPECT_EQ(assembly.part.zemGeometry()->list3(), &c.unplaced);
        int a = sentinel, b = sentinel, cc = sentinel;
        EXPECT_EQ(assembly.sys.zemSystem()->ZEM3_constraint_balance(&a, &b, &cc), ZEM3_CONSBAL_INCOMPLETE);
    }
}

TEST_F(EvaluationDrivers3, AContradictionKeepsTheBalanceIncomplete)
{
    for (int contradiction : {0, 1}) {
        SCOPED_TRACE(contradiction);
        point_part assembly;
        placing_stand_in stand_in;
        stand_in.chosen = assembly.part.zemGeometry();
        stand_in.motion = a_motion();
        // The flag goes up while the nodes are classified, after the analysis
        // (which clears it when it counts).
        static dof_count3* flagged;
        flagged = contradiction ? core(assembly.sys).dof.get() : nullptr;
        rigid_solving_hooks().classify = [](node_base3*, int) {
            if (flagged)
                flagged->contradiction = 1;
            return 4;
        };
        assembly.sys.evaluate();
        EXPECT_GT(stand_in.solved, 0);
        int a = sentinel, b = sentinel, c = sentinel;
        EXPECT_EQ(assembly.sys.zemSystem()->ZEM3_constraint_balance(&a, &b, &c),
                  contradiction ? ZEM3_CONSBAL_INCOMPLETE : ZEM3_CONSBAL_COMPLETED);
        EXPECT_EQ(b == sentinel, contradiction == 1);
    }
}

TEST_F(EvaluationDrivers3, KeptResultUndoAndTheStatusesOfAPlacedPart)
{
    point_part assembly;
    amDimSys& sys = assembly.sys;
    amCSet& part = assembly.part;
    amCPoint& p = assembly.p;
    amCPoint& world = assembly.world;
    placing_stand_in stand_in;
    stand_in.chosen = part.zemGeometry();
    stand_in.motion = a_motion();

    sys.evaluate();
    EXPECT_GT(stand_in.solved, 0);
    EXPECT_TRUE(xform_is(part, stand_in.motion));
    EXPECT_EQ(sys.getGeomStatus(&part), ZEM3_G_WELL_DEFINED);  // the same at both levels
    EXPECT_EQ(sys.getGeomStatus(&p), ZEM3_G_WELL_DEFINED);     // it moves with its part
    EXPECT_EQ(sys.getGeomStatus(&world), ZEM3_G_FIXED);
    int a = sentinel, b = sentinel, c = sentinel;
    EXPECT_EQ(sys.zemSystem()->ZEM3_constraint_balance(&a, &b, &c), ZEM3_CONSBAL_COMPLETED);
    EXPECT_NE(b, sentinel);

    // The kept result is reused: the motions go back and come again.
    EXPECT_EQ(sys.re_evaluate(0), 1);
    EXPECT_TRUE(xform_is(part, stand_in.motion));
    EXPECT_EQ(sys.re_evaluate(0), 1);
    EXPECT_TRUE(xform_is(part, stand_in.motion));

    // Undo reports the inverse motion, a second undo the motion again.
    sys.undo_evaluation();
    EXPECT_TRUE(xform_is(part, rigid_transform3()));
    sys.undo_evaluation();
    EXPECT_TRUE(xform_is(part, stand_in.motion));

    // After a graph change the analysis starts afresh and the answer is 0,
    // though the solve succeeds (the part receives the motion once more).
    amCPoint q(mgPoint_c(5, 5, 5));
    q.addToZem(&sys);
    EXPECT_EQ(sys.re_evaluate(0), 0);
    rigid_transform3 twice = stand_in.motion;
    stand_in.motion.compose_onto(twice);
    EXPECT_TRUE(xform_is(part, twice));
}

TEST_F(EvaluationDrivers3, AnEvaluationWhoseMarkRequestIsRefusedReportsNothing)
{
    test_application app;
    std::deque<test_geometry> records;
    records.emplace_back(ZEM3_SET);
    records.emplace_back(ZEM3_POINT, vector3(1, 0, 0));
    ZEM3_dimension_system sys;
    sys.ZEM3_new_dimension_system2(nullptr, 1e-8, 1000.0);
    g_node* set = sys.ZEM3_add_g(&records[0]);
    g_node* p = sys.ZEM3_add_g(&records[1]);
    ASSERT_EQ(sys.ZEM3_move_to_set(p, set), 1);
    placing_stand_in stand_in;
    stand_in.chosen = set;
    stand_in.motion = a_motion();

    std::deque<node_mark3> held;
    bool hold = true;
    app.on_call = [&](const std::string& name) {
        if (name != "g_identify" || !hold)
            return;
        hold = false;
        while (held.emplace_back().held()) {
        }
    };
    app.reports.clear();
    EXPECT_EQ(sys.ZEM3_re_evaluate(1), 0);
    EXPECT_FALSE(hold);
    EXPECT_EQ(held.size(), 33u);  // 32 bits, then the refusal
    for (const test_report& r : app.reports)
        EXPECT_NE(r.name, "transform") << "an abandoned evaluation moved " << r.object;
    EXPECT_EQ(sys.ZEM3_status_g(set), ZEM3_G_UNKNOWN);
    held.clear();
    EXPECT_EQ(node_mark3::word(), 0u);

    // With the marks free the same evaluation reports its motion.
    app.on_call = nullptr;
    sys.ZEM3_reset();
    EXPECT_EQ(sys.ZEM3_re_evaluate(1), 0);  // fresh: answers 0
    int moves = 0;
    for (const test_report& r : app.reports)
        moves += r.name == "transform" && r.object == &records[0] ? 1 : 0;
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(sys.ZEM3_status_g(set), ZEM3_G_WELL_DEFINED);
    sys.ZEM3_delete_dimension_system();
}

TEST_F(EvaluationDrivers3, DragsOfGroundedGeometryAndBadArgumentsFail)
{
    amDimSys sys;
    amCPoint world(mgPoint_c(0, 0, 0));
    world.addToZem(&sys);
    amCSet part(&sys);
    amCPoint p(mgPoint_c(1, 0, 0));
    p.addToZem(&sys);
    part.add(&p);
    double point[3] = {0, 0, 1}, direction[3] = {0, 0, 1};
    double m[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    g_node* nodes[1] = {part.zemGeometry()};
    struct row {
        const char* name;
        std::function<int(ZEM3_dragging_result*)> drag;
    };
    const row rows[] = {
        {"a ray drag of world geometry",
         [&](ZEM3_dragging_result* r) {
             return sys.transform_and_evaluate(world.zemGeometry(), point, direction, ZEM3_MAXIMUM_MOVE_MODE, r);
         }},
        {"a group drag of world geometry",
         [&](ZEM3_dragging_result* r) {
             g_node* grounded[1] = {world.zemGeometry()};
             return sys.transform_and_evaluate(1, grounded, m, ZEM3_MINIMUM_MOVE_MODE, r, nullptr);
         }},
        {"a negative count",
         [&](ZEM3_dragging_result* r) {
             return sys.transform_and_evaluate(-1, nodes, m, ZEM3_MAXIMUM_MOVE_MODE, r, nullptr);
         }},
        {"no node array",
         [&](ZEM3_dragging_result* r) {
             return sys.transform_and_evaluate(1, nullptr, m, ZEM3_MAXIMUM_MOVE_MODE, r, nullptr);
         }},
        {"no matrix",
         [&](ZEM3_dragging_result* r) {
             return sys.transform_and_evaluate(1, nodes, nullptr, ZEM3_MAXIMUM_MOVE_MODE, r, nullptr);
         }},
        {"no ray point",
         [&](ZEM3_dragging_result* r) {
             return sys.transform_and_evaluate(p.zemGeometry(), nullptr, direction, ZEM3_MAXIMUM_MOVE_MODE, r);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ZEM3_dragging_result result = ZEM3_DRAG_SUCCEEDED;
        EXPECT_EQ(r.drag(&result), 0);
        EXPECT_EQ(result, ZEM3_DRAG_FAILED);
        EXPECT_EQ(r.drag(nullptr), 0);
    }
    EXPECT_TRUE(xform_is(part, rigid_transform3()));
}

TEST_F(EvaluationDrivers3, AnAxialRotationAddsInternalLinesThatTheResetRemoves)
{
    amDimSys sys;
    amCSet part(&sys);
    amCPlane face(mgPoint_c(0, 0, 1), mgUnitVector_c(0, 0, 1));
    face.addToZem(&sys);
    part.add(&face);
    amCLine pin(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1));
    pin.addToZem(&sys);
    system_core3& c = core(sys);
    const int lines_before = geometry_nodes(c);
    const int constraints_before = constraint_nodes(c);
    const int members_before = set_members(part);

    g_node* nodes[2] = {part.zemGeometry(), pin.zemGeometry()};
    const double turn[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ZEM3_dragging_result result = ZEM3_DRAG_SUCCEEDED;
    sys.zemSystem()->ZEM3_transform_and_evaluate(2, nodes, const_cast<double(*)[4]>(turn), ZEM3_MAXIMUM_MOVE_MODE,
                                                 &result, ZEM3_DT_AXIAL_ROTATION);
    // The rotation's own structure (the set rules' proxies and composite for
    // the placement left out).
    EXPECT_EQ(geometry_nodes(c) - rule_made_nodes(c), lines_before + 3);
    EXPECT_EQ(constraint_nodes(c), constraints_before + 3);
    EXPECT_EQ(set_members(part), members_before + 1);
    int internal_lines = 0, drag_parallels = 0, perpendiculars = 0;
    for (node_list3* list : {static_cast<node_list3*>(&c.geometry), static_cast<node_list3*>(&c.placed),
                             static_cast<node_list3*>(&c.unplaced)}) {
        geometry_iterator3 it(*list);
        for (g_node* g = it.first(); g; g = it.next())
            internal_lines += g->has_internal_geometry() && g->kind() == ZEM3_LINE && !g->stood_for() ? 1 : 0;
    }
    for (node_link3* n : c.constraints.snapshot()) {
        d_node* d = static_cast<constraint_node3*>(n)->as_d_node();
        drag_parallels += d && d->is_drag() && d->kind() == ZEM3_PARALLEL ? 1 : 0;
        perpendiculars += d && d->is_internal() && d->kind() == ZEM3_PERPENDICULAR ? 1 : 0;
    }
    EXPECT_EQ(internal_lines, 3);
    EXPECT_EQ(drag_parallels, 1);
    EXPECT_EQ(perpendiculars, 2);

    sys.reset();
    EXPECT_EQ(geometry_nodes(c), lines_before);
    EXPECT_EQ(constraint_nodes(c), constraints_before);
    EXPECT_EQ(static_cast<int>(part.zemGeometry()->as_set()->members.snapshot().size()), members_before);
    EXPECT_EQ(rule_made_nodes(c), 0);
}

TEST_F(EvaluationDrivers3, PlacementQueueOrder)
{
    test_application app;
    std::deque<test_geometry> records;
    ZEM3_dimension_system sys;
    sys.ZEM3_new_dimension_system2(nullptr, 1e-8, 1000.0);
    auto add = [&](int kind) {
        records.emplace_back(kind, vector3(0, 0, 0));
        return sys.ZEM3_add_g(&records.back());
    };
    g_node* p1 = add(ZEM3_POINT);
    g_node* p2 = add(ZEM3_POINT);
    g_node* s = add(ZEM3_SET);
    const double ang = current_context3().res_angular;
    struct row {
        const char* name;
        g_node* x;
        double kx;
        g_node* y;
        double ky;
        int minimum_move;
        int depth_x, depth_y;
        int x_first;
    };
    const row rows[] = {
        {"a set before a point", s, 0.0, p1, 5.0, 0, -1, -1, 1},
        {"the larger key first", p2, 2.0, p1, 1.0, 0, -1, -1, 1},
        {"keys one resolution apart count", p2, 1.0 + ang, p1, 1.0, 0, -1, -1, 1},
        {"keys closer than the resolution: the smaller creation number", p2, 1.0 + 0.5 * ang, p1, 1.0, 0, -1, -1, 0},
        {"equal keys: the smaller creation number", p1, 3.0, p2, 3.0, 0, -1, -1, 1},
        {"minimum move: the smaller key first", p2, 1.0, p1, 2.0, 1, -1, -1, 1},
        {"minimum move: the smaller depth first", p2, 5.0, p1, 1.0, 1, 1, 2, 1},
        {"minimum move: a depth before none", p2, 5.0, p1, 1.0, 1, 3, -1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        system_core3::minimum_move = r.minimum_move;
        r.x->drag_depth = r.depth_x;
        r.y->drag_depth = r.depth_y;
        const placement_entry3 x{r.x, r.kx}, y{r.y, r.ky};
        EXPECT_EQ(placement_order3(x, y) < 0, r.x_first == 1);
        EXPECT_EQ(placement_order3(y, x) < 0, r.x_first == 0);
        r.x->drag_depth = r.y->drag_depth = -1;
    }
    system_core3::minimum_move = 0;

    // Closing the placement of a drag: dragged geometry first, sets lose
    // their precedence.
    system_core3::closing_placement = 1;
    p2->dragged = 1;
    EXPECT_LT(placement_order3({p2, 0.0}, {p1, 9.0}), 0);
    p2->dragged = 0;
    EXPECT_GT(placement_order3({s, 0.0}, {p1, 9.0}), 0);
    system_core3::closing_placement = 0;

    const double factors[] = {1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0, 1.1, 1.2};
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(perturbation_factor3(i), factors[i], 1e-15) << i;
    sys.ZEM3_delete_dimension_system();
}

class VariableNodes3 : public system_test {};

TEST_F(VariableNodes3, ValuesPerLevelReportsAndClassification)
{
    ZEM3_dimension_system& sys = make_system();
    g_node* a = sys.ZEM3_add_g(geometry(ZEM3_POINT, {0, 0, 0}));
    g_node* b = sys.ZEM3_add_g(geometry(ZEM3_POINT, {0, 0, 0}));
    d_node* d = sys.ZEM3_add_d(dimension(ZEM3_DISTANCE, 0.0), a, b);
    int variable = 0;
    v_node* v = sys.ZEM3_add_vd(&variable, d);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(sys.ZEM3_add_vd(&variable, d), v);  // one per constraint
    EXPECT_EQ(v->kind(), 7);
    EXPECT_EQ(v->base, 0.0);
    const double lin = current_context3().res_linear;
    set_level_guard3 level;

    struct row {
        const char* name;
        double x;
        int reports;
    };
    const row rows[] = {{"unchanged", 0.0, 0}, {"within the resolution", 0.5 * lin, 0}, {"beyond it", 2.0 * lin, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        current_context3().set_level = 1;
        v->store_value(r.x);
        EXPECT_EQ(v->value(), r.x);
        app.reports.clear();
        v->report_value();
        EXPECT_EQ(reports_of("variable_new_value", &variable), r.reports);
    }

    // The two levels apart by exactly the resolution are a changed value.
    const double second[] = {0.0, lin};
    for (double x2 : second) {
        current_context3().set_level = 1;
        v->store_value(0.0);
        current_context3().set_level = 2;
        v->store_value(x2);
        v->classify_placement();
        EXPECT_EQ(current_context3().set_level, 2);  // restored
        EXPECT_EQ(v->status(), x2 == 0.0 ? 8 : 9);
    }

    // Inverting makes the current level answer the old base.
    current_context3().set_level = 1;
    v->store_value(3.0);
    EXPECT_EQ(v->invert(), 1);
    EXPECT_EQ(v->base, 3.0);
    EXPECT_EQ(v->value(), 0.0);

    // Status reports go out only for a change.
    app.reports.clear();
    v->report_status(ZEM3_G_UNKNOWN, ZEM3_G_UNKNOWN);
    v->report_status(ZEM3_G_UNKNOWN, ZEM3_G_WELL_DEFINED);
    EXPECT_EQ(reports_of("v_status", &variable), 1);

    // Erasing the constraint unbinds the variable; erasing it then is safe.
    sys.ZEM3_erase_d(d);
    EXPECT_EQ(v->constraint(), nullptr);
    sys.ZEM3_erase_v(v);
    EXPECT_EQ(sys.ZEM3_status_v(v), ZEM3_G_UNKNOWN);
}

TEST_F(VariableNodes3, ARadiusNodeComesBackOnlyToAFreeWord)
{
    ZEM3_dimension_system& sys = make_system();
    system_core3& c = core(sys);
    g_node* g = sys.ZEM3_add_g(geometry(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0));
    auto* first = new r_node3(new internal_dimension3(ZEM3_RADIUS, 2.0, 0, 0), g, &c.radii);
    first->set_aside_ends();
    EXPECT_EQ(g->suspended_radius_node, first);
    auto* second = new r_node3(new internal_dimension3(ZEM3_RADIUS, 2.0, 0, 0), g, &c.radii);
    EXPECT_EQ(g->radius_node, second);
    first->restore_ends();  // the word is taken: it stays aside
    EXPECT_EQ(g->radius_node, second);
    EXPECT_EQ(g->suspended_radius_node, first);
    second->destroy();
    first->restore_ends();
    EXPECT_EQ(g->radius_node, first);
    EXPECT_EQ(g->suspended_radius_node, nullptr);
}

}  // namespace

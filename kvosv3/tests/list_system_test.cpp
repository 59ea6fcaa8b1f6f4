// The equation system of one geometry node and its constraints: variables and
// rows by kind, what it refuses, the rank test, the solve and its failure, and
// the node placement's numeric fallback through it.

#include "graph_fixture.h"

#include "analysis/analysis_services3.h"
#include "analysis/walk_equation_system.h"
#include "line_fixture.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"
#include "placement/strategy_chooser3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace line_reference;

class ListSystem3 : public graph_test {
public:
    g_node* fixed(int kind, vector3 p, vector3 d = {0, 0, 1}, double r = 1.0)
    {
        g_node* g = add(kind, p, d, r);
        g->toggle_fixed();
        return g;
    }
    g_node* moving(int kind, vector3 p, vector3 d = {0, 0, 1}, double r = 1.0)
    {
        records.emplace_back(kind, p, d, r);
        return new engine_g_node(&records.back(), &geometries);
    }
    // The node's attached entries in list order.
    static void entries_of(g_node* g, pointer_stack3& out)
    {
        int n = 0;
        for (incidence_entry3_iterator it(g->incidence()); it.current() && n < g->degree; it.next(), ++n)
            out.push(it.current());
    }
};

TEST_F(ListSystem3, VariablesAndRowsByKind)
{
    {  // a point at a distance from a fixed point: 3 variables, 1 equation
        g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
        g_node* p = moving(ZEM3_POINT, {1, 1, 1});
        join(p, a, ZEM3_DISTANCE, 4.0)->reset();
        pointer_stack3 entries;
        entries_of(p, entries);
        list_equation_system system(p, &entries, nullptr);
        double conditioning = -1.0;
        EXPECT_EQ(system.check(&conditioning), 1);
        EXPECT_GT(conditioning, 0.0);
        EXPECT_EQ(system.variable_count(), 3);
        EXPECT_EQ(system.equation_count(), 1);
        ASSERT_EQ(system.solve(), 1);
        EXPECT_NEAR(length(p->geometry.position()), 4.0, 1e-8);
    }
    {  // a sphere concentric with a fixed cylinder: its foot's parameter, 3 rows
        g_node* c = fixed(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}, 2.0);
        g_node* s = moving(ZEM3_SPHERE, {0.5, 0.2, 3}, {0, 0, 1}, 1.0);
        join(s, c, ZEM3_CONCENTRIC)->reset();
        pointer_stack3 entries;
        entries_of(s, entries);
        list_equation_system system(s, &entries, nullptr);
        EXPECT_EQ(system.check(nullptr), 1);
        EXPECT_EQ(system.own_parameter_count(), 1);
        EXPECT_EQ(system.equation_count(), 3);
        EXPECT_EQ(system.variable_count(), 4);
        double conditioning = 0.0;
        ASSERT_EQ(system.check(&conditioning), 1);
        ASSERT_EQ(system.solve(), 1);
        const vector3 q = s->geometry.position();
        EXPECT_NEAR(std::hypot(q.x, q.y), 0.0, 1e-8);
    }
    {  // a line: six variables and the two extra rows
        g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
        g_node* l = moving(ZEM3_LINE, {3, 0, 0}, {0, 0, 1});
        join(l, a, ZEM3_DISTANCE, 2.0)->reset();
        pointer_stack3 entries;
        entries_of(l, entries);
        list_equation_system system(l, &entries, nullptr);
        EXPECT_EQ(system.check(nullptr), 1);
        EXPECT_EQ(system.variable_count(), 6);
        EXPECT_EQ(system.extra_row_count(), 2);
        EXPECT_EQ(system.equation_count(), 3);
        double conditioning = 0.0;
        ASSERT_EQ(system.check(&conditioning), 1);
        ASSERT_EQ(system.solve(), 1);
        EXPECT_NEAR(point_distance(l->geometry.position(), l->geometry.direction(), {0, 0, 0}), 2.0, 1e-8);
        EXPECT_NEAR(length(l->geometry.direction()), 1.0, 1e-12);
    }
}

TEST_F(ListSystem3, AnglesHoldAfterTheSolve)
{
    // A line perpendicular to a fixed line (the node keeps no value for a right
    // angle: its target is the cosine of one) and at an angle to another.
    g_node* z = fixed(ZEM3_LINE, {0, 0, 0}, {0, 0, 1});
    g_node* x = fixed(ZEM3_LINE, {0, 5, 0}, {1, 0, 0});
    g_node* a = fixed(ZEM3_POINT, {1, 1, 1});
    g_node* l = moving(ZEM3_LINE, {3, 0, 0}, unit({0.3, 0.5, 0.8}));
    join(l, z, ZEM3_PERPENDICULAR)->reset();
    join(l, x, ZEM3_ANGLE, 1.0)->reset();
    join(l, a, ZEM3_DISTANCE, 2.0)->reset();
    pointer_stack3 entries;
    entries_of(l, entries);
    list_equation_system system(l, &entries, nullptr);
    double conditioning = 0.0;
    ASSERT_EQ(system.check(&conditioning), 1);
    ASSERT_EQ(system.solve(), 1);
    const vector3 d = l->geometry.direction();
    EXPECT_NEAR(dot(d, {0, 0, 1}), 0.0, 1e-9);
    EXPECT_NEAR(angle(d, {1, 0, 0}), 1.0, 1e-9);
    EXPECT_NEAR(point_distance(l->geometry.position(), d, {1, 1, 1}), 2.0, 1e-8);
}

TEST_F(ListSystem3, KindsWithoutResidualsAreRefused)
{
    struct row {
        const char* name;
        int partner_kind;
        int d_type;
    };
    const row table[] = {
        {"a circle partner", ZEM3_CIRCLE, ZEM3_DISTANCE},
        {"a radius", ZEM3_POINT, ZEM3_RADIUS},
        {"a tangent", ZEM3_PLANE, ZEM3_TANGENT},
        {"an intersect", ZEM3_LINE, ZEM3_INTERSECT},
    };
    for (const row& t : table) {
        g_node* f = fixed(t.partner_kind, {0, 0, 0});
        g_node* p = moving(ZEM3_POINT, {1, 1, 1});
        join(p, f, t.d_type, 1.0)->reset();
        pointer_stack3 entries;
        entries_of(p, entries);
        list_equation_system system(p, &entries, nullptr);
        double conditioning = -1.0;
        EXPECT_EQ(system.check(nullptr), 0) << t.name;
        EXPECT_EQ(system.check(&conditioning), 0) << t.name;
        EXPECT_EQ(conditioning, 0.0) << t.name;
        EXPECT_EQ(system.solve(), 0) << t.name;
        EXPECT_EQ(p->geometry.set_transforms[0].is_identity(), 1) << t.name;
    }
}

TEST_F(ListSystem3, RankDeficientAndFailingSystems)
{
    {  // twice the same distance: accepted, conditioning 0
        g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
        g_node* p = moving(ZEM3_POINT, {1, 1, 1});
        join(p, a, ZEM3_DISTANCE, 2.0)->reset();
        join(p, a, ZEM3_DISTANCE, 2.0)->reset();
        pointer_stack3 entries;
        entries_of(p, entries);
        list_equation_system system(p, &entries, nullptr);
        double conditioning = -1.0;
        EXPECT_EQ(system.check(&conditioning), 1);
        EXPECT_EQ(conditioning, 0.0);
    }
    {  // distances no point meets: the solve fails and the point stays
        g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
        g_node* b = fixed(ZEM3_POINT, {10, 0, 0});
        g_node* p = moving(ZEM3_POINT, {1, 2, 0.5});
        join(p, a, ZEM3_DISTANCE, 1.0)->reset();
        join(p, b, ZEM3_DISTANCE, 1.0)->reset();
        pointer_stack3 entries;
        entries_of(p, entries);
        list_equation_system system(p, &entries, nullptr);
        double conditioning = 0.0;
        ASSERT_EQ(system.check(&conditioning), 1);
        EXPECT_EQ(system.solve(), 0);
        EXPECT_NEAR(distance(p->geometry.position(), {1, 2, 0.5}), 0.0, 1e-12);
    }
}

TEST_F(ListSystem3, NodePlacementFallsBackToTheNumericSolve)
{
    // A point at distances from two skew lines has no closed form: the node
    // placement solves it numerically and the nodes take status 9.
    g_node* l1 = fixed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
    g_node* l2 = fixed(ZEM3_LINE, {0, 0, 3}, {0, 1, 0});
    g_node* p = moving(ZEM3_POINT, {0.5, 0.5, 1.0});
    join(p, l1, ZEM3_DISTANCE, 2.0)->reset();
    join(p, l2, ZEM3_DISTANCE, 1.5)->reset();
    p->set_status(7);
    EXPECT_EQ(p->evaluate(0, 0), 1);
    EXPECT_EQ(p->status(), 9);
    const vector3 q = p->geometry.position();
    EXPECT_NEAR(point_distance({0, 0, 0}, {1, 0, 0}, q), 2.0, 1e-8);
    EXPECT_NEAR(point_distance({0, 0, 3}, {0, 1, 0}, q), 1.5, 1e-8);
}

// The numeric strategy of the constraint chooser answers whether the end
// that may move can be placed by its constraints, and leaves the graph as it
// found it: the end keeps its place and status (a placed mark would keep the
// placement loop from placing it later), its constraints their statuses.
TEST_F(ListSystem3, TheNumericStrategyAnswersAndLeavesTheEndThatMayMoveAlone)
{
    g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
    g_node* b = fixed(ZEM3_POINT, {5, 0, 0});
    g_node* p = moving(ZEM3_POINT, {2, 3, 0});
    d_node* first = join(a, p, ZEM3_DISTANCE, 3.0);
    first->reset();
    d_node* second = join(p, b, ZEM3_DISTANCE, 4.0);
    second->reset();
    const std::int32_t status = p->status();
    const std::int32_t statuses[2] = {first->status(), second->status()};
    EXPECT_EQ(place_numerically(first), 1);
    const vector3 q = p->geometry.position();
    EXPECT_LT(distance(q, {2, 3, 0}), 1e-12);
    EXPECT_EQ(p->status(), status);
    EXPECT_EQ(first->status(), statuses[0]);
    EXPECT_EQ(second->status(), statuses[1]);
    // The answer is the solve's: the same constraints placed by the node's
    // own numeric placement hold there.
    pointer_stack3 entries;
    int n = 0;
    for (incidence_entry3_iterator it(p->incidence()); it.current() && n < p->degree; it.next(), ++n)
        entries.push(it.current());
    EXPECT_EQ(p->place_numerically(entries, 0), 1);
    const vector3 placed = p->geometry.position();
    EXPECT_NEAR(length(placed), 3.0, 1e-8);
    EXPECT_NEAR(distance(placed, {5, 0, 0}), 4.0, 1e-8);
    // Distances that cannot hold together: the answer is 0, the end unmoved.
    g_node* c = fixed(ZEM3_POINT, {0, 10, 0});
    g_node* r = moving(ZEM3_POINT, {1, 4, 0});
    d_node* near = join(a, r, ZEM3_DISTANCE, 1.0);
    near->reset();
    join(r, c, ZEM3_DISTANCE, 1.0)->reset();
    const std::int32_t r_status = r->status();
    EXPECT_EQ(place_numerically(near), 0);
    EXPECT_LT(distance(r->geometry.position(), {1, 4, 0}), 1e-12);
    EXPECT_EQ(r->status(), r_status);
    // Both ends pinned, or no constraint: nothing to place.
    d_node* between = join(a, b, ZEM3_DISTANCE, 5.0);
    between->reset();
    EXPECT_EQ(place_numerically(between), 0);
    EXPECT_EQ(place_numerically(nullptr), 0);
}

// The numeric strategy holds every partner where it stands, so it answers
// only from partners that are pinned or placed: a partner still to be placed
// (a member of a part not yet solved) makes it answer 0. The far end of the
// constraint asked about is the exception (the other element of a joint, held
// where it stands). The node is never moved, whatever the answer.
TEST_F(ListSystem3, TheNumericStrategyWaitsForPartnersStillToBePlaced)
{
    struct row {
        const char* name;
        int partner_status;  // 10: not placed yet; 7 and 9: placed
        int answer;
    };
    for (const row& r : {row{"partner not placed", 10, 0}, row{"partner placed", 7, 1}, row{"partner solved", 9, 1}}) {
        SCOPED_TRACE(r.name);
        g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
        g_node* other = moving(ZEM3_POINT, {5, 0, 0});
        other->set_status(r.partner_status);
        g_node* p = moving(ZEM3_POINT, {2, 3, 0});
        const int before = p->status();
        d_node* first = join(a, p, ZEM3_DISTANCE, 3.0);
        first->reset();
        d_node* second = join(p, other, ZEM3_DISTANCE, 4.0);
        second->reset();
        EXPECT_EQ(place_numerically(first), r.answer);
        // Asked about the constraint to that partner, the test holds it where
        // it stands: the fixed partner and it place the node.
        EXPECT_EQ(place_numerically(second), 1);
        // The test only answers: whatever it answers, the end keeps its
        // place and status and the partner its status.
        const vector3 q = p->geometry.position();
        EXPECT_NEAR(distance(q, {2, 3, 0}), 0.0, 1e-15);
        EXPECT_EQ(p->status(), before);
        EXPECT_EQ(other->status(), r.partner_status);
    }
}

// A rule's joint between two elements of a part, its far element not placed
// yet: held where it stands, that element tells nothing unless the trial
// leaves the near one no freedom. A point on a fixed wall with the joint alone
// could go anywhere on a circle of the wall: the strategy answers 0 and the
// chooser keeps the joint as an equation; with a distance to a fixed point as
// well the point is placed and the answer is 1. A plain constraint in the
// first place still answers 1 (the test above). The node never moves.
TEST_F(ListSystem3, AJointToAnElementNotYetPlacedNeedsTheNearElementFixed)
{
    struct row {
        const char* name;
        bool anchored;  // also 2 from a fixed point
        int answer;
    };
    for (const row& r : {row{"on a wall only", false, 0}, row{"on a wall, 2 from a fixed point", true, 1}}) {
        SCOPED_TRACE(r.name);
        g_node* wall = fixed(ZEM3_PLANE, {0, 3, 0}, {0, 1, 0});
        g_node* other = moving(ZEM3_POINT, {0, 0, 1});
        g_node* p = moving(ZEM3_POINT, {0.1, 3.0, 1.4});
        const int before = p->status();
        join(p, wall, ZEM3_COINCIDENT)->reset();
        if (r.anchored)
            join(p, fixed(ZEM3_POINT, {2, 3, 1.4}), ZEM3_DISTANCE, 2.0)->reset();
        d_node* joint = d_node_factory3::make_grouped(p, other, &constraints, ZEM3_DISTANCE);
        joint->set_solved(1, 0);
        EXPECT_EQ(place_numerically(joint), r.answer);
        if (!r.answer) {
            EXPECT_EQ(choose_constraint_strategy(joint), 0);
        }
        EXPECT_NEAR(distance(p->geometry.position(), {0.1, 3.0, 1.4}), 0.0, 1e-15);
        EXPECT_EQ(p->status(), before);
        EXPECT_EQ(other->status(), 10);
    }
}

// The system gives a face's coincidence with a fixed wall of its rigid class
// (and its parallel) no row: a trial that meets a joint to an element not yet placed by moving
// the face off the wall placed nothing, and the strategy answers 0 (the
// chooser keeps the joint: it is what places the element from the face).
// With the face on its wall and the element where the joint holds, the
// trial moves nothing and the answer stays 1. The face never moves.
TEST_F(ListSystem3, ATrialThatMovesANodeOffItsCoincidenceAnswersNothing)
{
    struct row {
        const char* name;
        double face_at, element_at;  // offsets from the wall
        int answer;
    };
    for (const row& r : {row{"face off its wall", 0.3, 1.7, 0}, row{"face on its wall, joint held", 0.0, 1.0, 1}}) {
        SCOPED_TRACE(r.name);
        g_node* wall = fixed(ZEM3_PLANE, {0, 0, 0}, {0, 1, 0});
        g_node* face = moving(ZEM3_PLANE, {2, r.face_at, 1}, {0, 1, 0});
        g_node* element = moving(ZEM3_POINT, {1, r.element_at, 1});
        // One rigid class: the trial takes the wall's direction for the face.
        wall->geometry.set_label(1, 3);
        face->geometry.set_label(1, 3);
        const int before = face->status();
        join(face, wall, ZEM3_COINCIDENT)->reset();
        join(face, wall, ZEM3_PARALLEL)->reset();
        d_node* joint = d_node_factory3::make_grouped(face, element, &constraints, ZEM3_DISTANCE);
        joint->set_solved(1, 0);
        EXPECT_EQ(place_numerically(joint), r.answer);
        EXPECT_EQ(choose_constraint_strategy(joint), r.answer);
        EXPECT_NEAR(face->geometry.position().y, r.face_at, 1e-15);
        EXPECT_EQ(face->status(), before);
        EXPECT_EQ(element->status(), 10);
    }
}

// The chooser leaves the numerical strategy out when asked to (a rule's joint
// that is the only tie of its far element): the joint the strategy would
// suspend, holding its far end where it stands, stays an equation.
TEST_F(ListSystem3, TheChooserCanLeaveTheNumericStrategyOut)
{
    g_node* a = fixed(ZEM3_POINT, {0, 0, 0});
    g_node* other = moving(ZEM3_POINT, {5, 0, 0});
    g_node* p = moving(ZEM3_POINT, {2, 3, 0});
    join(a, p, ZEM3_DISTANCE, 3.0)->reset();
    d_node* joint = join(p, other, ZEM3_DISTANCE, 4.0);
    joint->reset();
    ASSERT_EQ(place_numerically(joint), 1);
    EXPECT_EQ(choose_constraint_strategy(joint), 1);
    EXPECT_EQ(choose_constraint_strategy(joint, 0), 0);
}

}  // namespace

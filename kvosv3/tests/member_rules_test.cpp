// The placement rules of a set's active members: the member cases, the chain
// walks they depend on, the constraint checks against a partner, and the
// member's solve.

#include "set_rules_fixture.h"

#include "math/constants.h"
#include "model/node_factories3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/member_rules3.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Pins down how a member of a set is given a case code and what solving it then does. A test
// builds a set, puts nodes in it and ties them; classify stores the code in case_code, and solve
// reads it, so classify has to run first. Code 0 means no case and leaves the member unsolved,
// while a member solved with code 35 ends in status 7. The constraint check against a partner is
// tested on its own, without any set.
class MemberRules3 : public set_rules_test {};

TEST_F(MemberRules3, MemberCases)
{
    // Each row's build makes a fresh set in the shared fixture and returns the member to classify;
    // code is the expected case, 0 for none.
    struct row {
        const char* name;
        std::function<g_node*(MemberRules3&)> build;
        int code;
    };
    const std::vector<row> rows = {
        {"a line whose constraints all lie inside its free set", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             g_node* l = t.in(s, t.line({0, 0, 0}, {1, 0, 0}));
             t.tie(l, t.in(s, t.point({1, 0, 0})), ZEM3_COINCIDENT);
             return l;
         }, 35},
        {"one grouped constraint among them", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             g_node* l = t.in(s, t.line({0, 0, 0}, {1, 0, 0}));
             t.tie(l, t.in(s, t.point({1, 0, 0})), ZEM3_COINCIDENT);
             // The second point also lies on the line, so the geometry agrees with both
             // coincidences; the grouped constraint alone turns the 35 of the row above into 0.
             d_node_factory3::make_grouped(l, t.in(s, t.point({2, 0, 0})), &t.constraints, ZEM3_COINCIDENT);
             return l;
         }, 0},
        {"a point of a free set without constraints follows its chain", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             return t.in(s, t.point({0, 0, 0}));
         }, 34},
        {"a coincidence chain crossing a positional constraint within one label", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             g_node* m = t.in(s, t.point({0, 0, 0}));
             g_node* q = t.point({0, 0, 0});
             g_node* r = t.point({1, 0, 0});
             q->geometry.set_label(0, 9);
             r->geometry.set_label(0, 9);
             t.tie(m, q, ZEM3_COINCIDENT);
             // The distance is met, as q and r stand 1 apart, so the refusal does not come from a
             // violated value: the chain from m reaches a positional constraint whose two ends
             // share label 9.
             t.tie(q, r, ZEM3_DISTANCE, 1.0);
             return m;
         }, 0},
        {"a chain to a plane of the set through the member's point", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             g_node* m = t.in(s, t.point({0, 0, 0}));
             g_node* n = t.in(s, t.plane({0, 0, 0}, {0, 0, 1}));
             g_node* q = t.point({0, 0, 0});
             t.tie(m, q, ZEM3_COINCIDENT);
             t.tie(q, n, ZEM3_COINCIDENT);
             return m;
         }, 34},
        {"the same with the plane apart", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             g_node* m = t.in(s, t.point({0, 0, 0}));
             // The plane lies at z = 1 and the member's point at z = 0, so the coincidences along
             // the chain cannot both hold as the nodes stand, and the 34 of the row above becomes
             // 0.
             g_node* n = t.in(s, t.plane({0, 0, 1}, {0, 0, 1}));
             g_node* q = t.point({0, 0, 0});
             t.tie(m, q, ZEM3_COINCIDENT);
             t.tie(q, n, ZEM3_COINCIDENT);
             return m;
         }, 0},
        {"a chain ending in a distance (not a logical join)", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             g_node* m = t.in(s, t.point({0, 0, 0}));
             g_node* n = t.in(s, t.point({4, 0, 0}));
             g_node* q = t.point({0, 0, 0});
             t.tie(m, q, ZEM3_COINCIDENT);
             // The points are exactly 4 apart, yet the code is still 0: the kind of the last
             // constraint decides here, not whether its value is met.
             t.tie(q, n, ZEM3_DISTANCE, 4.0);
             return m;
         }, 0},
        {"a member of a pinned set with a constraint leaving the set", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             s->toggle_fixed();
             g_node* m = t.in(s, t.point({0, 0, 0}));
             t.tie(m, t.point({1, 0, 0}), ZEM3_DISTANCE, 1.0);
             return m;
         }, 0},
        {"a member of a pinned set without constraints", [](MemberRules3& t) {
             set_g_node3* s = t.set();
             // Fixing the set is the only difference from the unconstrained point above, and it
             // changes the code from 34 to 35.
             s->toggle_fixed();
             return t.in(s, t.point({0, 0, 0}));
         }, 35},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_node* m = r.build(*this);
        EXPECT_EQ(m->set_rule_case(), r.code);
        // A value classify does not assign in these rows, so the check below can tell an untouched
        // key from a written one.
        m->placement_key = -1.0;
        EXPECT_EQ(m->classify(0), r.code ? 0 : -1);
        EXPECT_EQ(m->case_code, r.code);
        EXPECT_EQ(m->placement_key, r.code ? 2.0 : -1.0);
        if (r.code) {
            m->placement_key = -1.0;
            // With argument 1 the case is still found, but the placement key is left alone; only
            // the call with 0 wrote 2.0 to it.
            EXPECT_EQ(m->classify(1), 0);
            EXPECT_EQ(m->placement_key, -1.0);
        }
    }
    // A member in status 1 gets no case.
    set_g_node3* s = set();
    g_node* m = in(s, point({0, 0, 0}));
    // In status 0 terms this is the unconstrained point that gets 34 in the table, so the status
    // alone accounts for the missing case.
    m->set_status(1);
    EXPECT_EQ(m->classify(0), -1);
    EXPECT_EQ(m->case_code, 0);
    // The chain walks must give back their mark bits; a bit left set would show in this word.
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(MemberRules3, ConstraintsHoldBetweenMemberAndPartner)
{
    g_node* x = line({0, 0, 0}, {1, 0, 0});
    g_node* y = line({0, 0, 0}, {0, 1, 0});
    // Runs opposite to x at a distance of 5, so the parallel check below also covers reversed
    // directions.
    g_node* z = line({0, 5, 0}, {-1, 0, 0});
    EXPECT_EQ(member_constraint_holds(x, y, join(x, y, ZEM3_PERPENDICULAR)), 1);
    EXPECT_EQ(member_constraint_holds(x, z, join(x, z, ZEM3_PERPENDICULAR)), 0);
    EXPECT_EQ(member_constraint_holds(x, z, join(x, z, ZEM3_PARALLEL)), 1);
    EXPECT_EQ(member_constraint_holds(x, y, join(x, y, ZEM3_PARALLEL)), 0);
    // The lines do stand at a right angle, and the perpendicular join between them holds, but an
    // angle join is still answered with 0.
    EXPECT_EQ(member_constraint_holds(x, y, join(x, y, ZEM3_ANGLE, kvo_half_pi)), 0);
    EXPECT_EQ(member_constraint_holds(x, z, join(x, z, ZEM3_DISTANCE, 5.0)), 1);
    EXPECT_EQ(member_constraint_holds(x, z, join(x, z, ZEM3_DISTANCE, 5.5)), 0);
    // Joins without a value hold where the geometries meet.
    g_node* p = point({3, 0, 0});
    EXPECT_EQ(member_constraint_holds(p, x, join(p, x, ZEM3_COINCIDENT)), 1);
    EXPECT_EQ(member_constraint_holds(p, z, join(p, z, ZEM3_COINCIDENT)), 0);
}

TEST_F(MemberRules3, AFollowingMemberSettlesAndQueuesItsSet)
{
    set_g_node3* s = set();
    g_node* l = in(s, line({0, 0, 0}, {1, 0, 0}));
    g_node* p = in(s, point({1, 0, 0}));
    tie(l, p, ZEM3_COINCIDENT);
    ASSERT_EQ(l->classify(0), 0);
    ASSERT_EQ(l->case_code, 35);
    node_list_holder3 solved{&counters}, queue{&counters};
    int counter = -5;
    EXPECT_EQ(l->solve(&solved, &queue, 0, &counter), 1);
    EXPECT_EQ(l->status(), 7);
    // Solving the member puts its set on the queue, so the set is handled after it.
    EXPECT_EQ(s->list3(), &queue);
    // A member without a case is not solved.
    g_node* q = in(s, point({3, 0, 0}));
    // Clearing the code by hand stands in for a classify that found no case; solve must then
    // answer 0.
    q->case_code = 0;
    EXPECT_EQ(q->solve(&solved, &queue, 0, &counter), 0);
    // Both holders are locals that end before the fixture's lists, so their nodes are moved back
    // to geometries first. Each move takes the first node off, which ends the loop.
    for (node_list_holder3* h : {&solved, &queue})
        while (h->first3())
            static_cast<g_node*>(h->first3())->move_to_list(&geometries, nullptr);
}

// A member tied only by parallels its set holds (a link's bore beside its
// other bore and its face, all along one axis) follows its set: it settles
// however many such parallels it has, and nothing is handed back.
TEST_F(MemberRules3, AMemberHeldOnlyByItsSetsParallelsSettles)
{
    // One partner ties the bore to the other bore only; two add the face, whose normal runs along
    // the same axis.
    for (int partners : {1, 2}) {
        SCOPED_TRACE(partners);
        set_g_node3* s = set();
        g_node* bore = in(s, add(ZEM3_CYLINDER, {0, 0, 0}, {0, 0, 1}));
        g_node* other = in(s, add(ZEM3_CYLINDER, {5, 0, 0}, {0, 0, 1}));
        g_node* face = in(s, plane({2.5, 0, 1}, {0, 0, 1}));
        class_registry3 registry;
        rigid_class3* axis = registry.make_class();
        // Sharing one rigid class is what lets the set itself hold these directions parallel.
        for (g_node* g : {bore, other, face})
            new class_member3(axis, g);
        tie(bore, other, ZEM3_PARALLEL);
        if (partners == 2)
            tie(bore, face, ZEM3_PARALLEL);
        ASSERT_EQ(bore->classify(0), 0);
        ASSERT_EQ(bore->case_code, 35);
        node_list_holder3 solved{&counters}, queue{&counters};
        int counter = 0;
        EXPECT_EQ(bore->solve(&solved, &queue, 0, &counter), 1);
        EXPECT_EQ(bore->status(), 7);
        // The bore itself must land on the solved list, not on the queue.
        EXPECT_EQ(bore->list3(), &solved);
        for (node_list_holder3* h : {&solved, &queue})
            while (h->first3())
                static_cast<g_node*>(h->first3())->move_to_list(&geometries, nullptr);
    }
}

}  // namespace

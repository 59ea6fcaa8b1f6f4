// The classification of rigid sets by the placement rules: the letter for how
// the set's members are tied outside it, the resolve weight, the element
// stacks and their duplicates, the verification walk; the choice of three
// elements of many; the set's own evaluation and the placement of a member.

#include "set_rules_fixture.h"

#include "math/constants.h"
#include "model/node_factories3.h"
#include "model/rigid_classes3.h"
#include "placement/rigid_fits3.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

namespace {

using kit_reference::distance;

class RuleClassification3 : public set_rules_test {
public:
    // A free point grounded outside every set.
    g_node* fixed_point(vector3 p) { return grounded(point(p)); }
    // Members of one rigid class (a class of a registry of the test's own).
    void same_class(std::initializer_list<g_node*> nodes)
    {
        rigid_class3* c = registry.make_class();
        for (g_node* g : nodes)
            new class_member3(c, g);
    }
    class_registry3 registry;
};

struct classify_row {
    std::string name;
    std::function<set_g_node3*(RuleClassification3&)> build;
    int answer;  // classify's answer
    int code;    // the case code it stores
};

TEST_F(RuleClassification3, LettersAndAnswers)
{
    const std::vector<classify_row> rows = {
        {"no member", [](RuleClassification3& t) { return t.set(); }, 0, '#'},
        {"every active member in status 7",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             g_node* m = t.in(s, t.point({0, 0, 0}));
             t.tie(m, t.fixed_point({1, 0, 0}), ZEM3_DISTANCE, 1.0);
             m->set_status(7);
             return s;
         },
         0, '#'},
        {"members tied only to each other",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             t.tie(t.in(s, t.point({0, 0, 0})), t.in(s, t.point({1, 0, 0})), ZEM3_DISTANCE, 1.0);
             return s;
         },
         -1, 0},
        {"an active circle member",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             g_node* c = t.in(s, t.add(ZEM3_CIRCLE, {0, 0, 0}, {0, 0, 1}, 2.0));
             g_node* p = t.in(s, t.point({0, 0, 0}));
             t.tie(p, t.fixed_point({0, 0, 0}), ZEM3_COINCIDENT);
             t.tie(c, p, ZEM3_CONCENTRIC);
             return s;
         },
         -1, 0},
        {"a set in status 1",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             t.tie(t.in(s, t.point({0, 0, 0})), t.fixed_point({0, 0, 0}), ZEM3_COINCIDENT);
             s->set_status(1);
             return s;
         },
         -1, 0},
        {"one point coincident with the world: F",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             t.tie(t.in(s, t.point({1, 2, 3})), t.fixed_point({0, 0, 0}), ZEM3_COINCIDENT);
             return s;
         },
         1, 'F'},
        {"a plane held at an angle only: F over its angular element",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             t.tie(t.in(s, t.plane({0, 0, 0}, {0, 0, 1})), t.grounded(t.plane({0, 0, 0}, {1, 0, 0})), ZEM3_ANGLE,
                   1.0);
             return s;
         },
         1, 'F'},
        {"two points at distances from the world: G",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             t.tie(t.in(s, t.point({0, 0, 0})), t.fixed_point({0, 0, 5}), ZEM3_DISTANCE, 5.0);
             t.tie(t.in(s, t.point({1, 0, 0})), t.fixed_point({1, 0, 5}), ZEM3_DISTANCE, 5.0);
             return s;
         },
         1, 'G'},
        {"a plane coincident with a world plane and a point coincident with a world point: G",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             t.tie(t.in(s, t.plane({0, 0, 1}, {0, 0, 1})), t.grounded(t.plane({0, 0, 0}, {0, 0, 1})),
                   ZEM3_COINCIDENT);
             t.tie(t.in(s, t.point({1, 1, 1})), t.fixed_point({0, 0, 0}), ZEM3_COINCIDENT);
             return s;
         },
         1, 'G'},
        {"three points that pin the set: H",
         [](RuleClassification3& t) {
             set_g_node3* s = t.set();
             const vector3 at[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
             for (const vector3& p : at)
                 t.tie(t.in(s, t.point(p)), t.fixed_point(p + vector3{0, 0, 1}), ZEM3_COINCIDENT);
             return s;
         },
         1, 'H'},
    };
    for (const classify_row& r : rows) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = r.build(*this);
        s->placement_key = -7.0;
        EXPECT_EQ(s->classify(0), r.answer);
        EXPECT_EQ(s->case_code, r.code);
        if (r.answer == 1)
            EXPECT_DOUBLE_EQ(s->placement_key, 2.0 + 1.0 / r.code);
        else
            EXPECT_EQ(s->placement_key, -7.0);
        EXPECT_EQ(node_mark3::word(), 0u);
    }
}

TEST_F(RuleClassification3, ResolveWeights)
{
    set_g_node3* s = set();
    tie(in(s, point({1, 2, 3})), fixed_point({0, 0, 0}), ZEM3_COINCIDENT);
    ASSERT_EQ(s->classify(0), 1);
    EXPECT_DOUBLE_EQ(s->placement_key, 2.0 + 1.0 / 70);
    EXPECT_EQ(s->classify(1), 1);
    EXPECT_EQ(s->placement_key, 0.0);
    EXPECT_EQ(s->case_code, 'F');
    EXPECT_EQ(is_mode1_case('F'), 0);
    for (int letter : {'I', 'J', 'K', 'M'})
        EXPECT_EQ(is_mode1_case(letter), 1);
    for (int letter : {int('G'), int('H'), int('N'), int('#'), 0})
        EXPECT_EQ(is_mode1_case(letter), 0);
}

// A line, a point on it and a plane along it above it (held by a free plane,
// so the elements share no partner and are not reduced): the three fix no
// frame,
// no count rule applies, the line is no reference with one element off it;
// the axis line rule, decided by the second pass.
TEST_F(RuleClassification3, TheAxisLineRule)
{
    set_g_node3* s = set();
    g_node* axis = in(s, line({0, 0, 0}, {1, 0, 0}));
    g_node* on = in(s, point({3, 0, 0}));
    g_node* across = in(s, plane({0, 0, 5}, {0, 0, 1}));
    tie(axis, grounded(line({0, 0, 0}, {1, 0, 0})), ZEM3_COINCIDENT);
    tie(on, fixed_point({3, 0, 0}), ZEM3_COINCIDENT);
    tie(across, plane({0, 0, 6}, {0, 0, 1}), ZEM3_DISTANCE, 1.0);
    elements x;
    EXPECT_EQ(s->rule_case(x.e), 'N');
    EXPECT_EQ(rule_first_pass3, 0);
    EXPECT_EQ(x.e.reference, axis);
    EXPECT_EQ(x.of(x.positional).size(), 3u);
    EXPECT_EQ(s->classify(0), 1);
    EXPECT_EQ(s->case_code, 'N');
    EXPECT_DOUBLE_EQ(s->placement_key, 2.0 + 1.0 / 78);
}

TEST_F(RuleClassification3, ElementsAndTheirDuplicates)
{
    {
        SCOPED_TRACE("two members of one connection label are one element");
        set_g_node3* s = set();
        g_node* a = in(s, point({0, 0, 0}));
        g_node* b = in(s, point({0, 0, 0}));
        a->geometry.set_label(0, 3);
        b->geometry.set_label(0, 3);
        tie(a, fixed_point({0, 0, 1}), ZEM3_DISTANCE, 1.0);
        tie(b, fixed_point({0, 1, 0}), ZEM3_DISTANCE, 1.0);
        elements x;
        EXPECT_EQ(s->rule_case(x.e), 'F');
        ASSERT_EQ(x.of(x.positional).size(), 1u);
        ASSERT_EQ(x.of(x.redundant_positional).size(), 1u);
        EXPECT_EQ(x.of(x.redundant_positional)[0], x.of(x.positional)[0] == a ? b : a);
    }
    {
        SCOPED_TRACE("an angular member of the class of a later positional one is redundant");
        set_g_node3* s = set();
        g_node* turned = in(s, plane({0, 0, 0}, {0, 0, 1}));
        g_node* held = in(s, plane({0, 0, 1}, {0, 0, 1}));
        same_class({turned, held});
        tie(turned, grounded(plane({0, 0, 0}, {1, 0, 0})), ZEM3_PERPENDICULAR);
        tie(held, grounded(plane({0, 0, 5}, {0, 0, 1})), ZEM3_DISTANCE, 4.0);
        elements x;
        EXPECT_EQ(s->rule_case(x.e), 'F');
        EXPECT_EQ(x.of(x.positional), std::vector<g_node*>{held});
        EXPECT_TRUE(x.of(x.angular).empty());
        EXPECT_EQ(x.of(x.redundant_angular), std::vector<g_node*>{turned});
    }
    // A block off the floor, on a wall and with a point off the side wall:
    // the plane the set derives across its two direction classes is tied to
    // the side wall by the engine's own parallel. Its direction is what the
    // three positional elements give: it is no element of its own, and the
    // three are the triple. Tied by the application's parallel it counts.
    for (const bool engine_made : {true, false}) {
        SCOPED_TRACE(engine_made ? "a derived plane the engine ties beside three positional elements is redundant"
                                 : "a derived plane the application ties is an element");
        set_g_node3* s = set();
        g_node* bottom = in(s, plane({4, 1, 2}, {0, 0, -1}));
        g_node* face = in(s, plane({4, 0, 3}, {0, -1, 0}));
        g_node* corner = in(s, point({3, 1, 3}));
        g_node* side = grounded(plane({0, 0, 0}, {1, 0, 0}));
        tie(bottom, grounded(plane({0, 0, 0}, {0, 0, 1})), ZEM3_DISTANCE, 2.0);
        tie(face, grounded(plane({0, 0, 0}, {0, 1, 0})), ZEM3_COINCIDENT);
        tie(corner, side, ZEM3_DISTANCE, 3.0);
        s->build_direction_classes();
        s->derive_from_perpendicular_classes();
        ASSERT_EQ(s->own_nodes.count(), 1);
        g_node* derived = static_cast<g_node*>(s->own_nodes.first());
        if (engine_made)
            d_node_factory3::make(derived, side, ZEM3_PARALLEL, &constraints, 0, nullptr);
        else
            tie(derived, side, ZEM3_PARALLEL);
        elements x;
        const int letter = s->rule_case(x.e);
        if (engine_made) {
            EXPECT_EQ(letter, 'H');
            EXPECT_EQ(x.of(x.positional).size(), 3u);
            EXPECT_TRUE(x.of(x.angular).empty());
            EXPECT_EQ(x.of(x.redundant_angular), std::vector<g_node*>{derived});
        } else {
            EXPECT_EQ(x.of(x.angular), std::vector<g_node*>{derived});
        }
    }
    {
        SCOPED_TRACE("tie kinds");
        set_g_node3* s = set();
        g_node* free_member = in(s, point({0, 0, 0}));
        g_node* turned = in(s, line({0, 0, 0}, {1, 0, 0}));
        g_node* placed = in(s, point({1, 0, 0}));
        tie(free_member, placed, ZEM3_DISTANCE, 1.0);
        tie(turned, grounded(line({0, 0, 0}, {0, 1, 0})), ZEM3_PERPENDICULAR);
        tie(placed, fixed_point({1, 0, 1}), ZEM3_DISTANCE, 1.0);
        d_node* grouped = nullptr;
        EXPECT_EQ(member_tie_kind(free_member, &grouped), 0);
        EXPECT_EQ(member_tie_kind(turned, &grouped), 1);
        EXPECT_EQ(member_tie_kind(placed, &grouped), 2);
        EXPECT_EQ(grouped, nullptr);
    }
}

// A part between the world and a part not placed yet (a plate with the table
// below and a plate above): its face tied only to the part above is no rule
// element while another face is tied to the world, as the part above is
// placed from it. Once the part above is placed, when it is tied to the world
// itself or through a further part not placed yet (a chain of links whose far
// end is on the world: nothing is placed from the other), or when nothing
// else ties the part, that face counts. A further part tied back only to this
// part leads nowhere known: the face still waits.
TEST_F(RuleClassification3, MembersTiedOnlyToPartsPlacedLaterWait)
{
    enum further_part { none, on_the_world, back_to_this_part };
    struct row {
        const char* name;
        bool world_tie;     // the lower face tied to the world
        int above_status;   // the part above: 10 not placed, 7 placed
        bool above_on_world;
        further_part beyond;  // a part not placed tied to the part above
        std::size_t elements, redundant;
        bool upper_is_element;  // else the lower face (members in list order)
    };
    for (const row& r : {row{"part above not placed", true, 10, false, none, 1, 0, false},
                         row{"part above placed", true, 7, false, none, 1, 1, true},
                         row{"part above on the world too", true, 10, true, none, 1, 1, true},
                         row{"part above on the world through a further part", true, 10, false, on_the_world, 1, 1,
                             true},
                         row{"a further part tied back to this one only", true, 10, false, back_to_this_part, 1, 0,
                             false},
                         row{"tied to the part above only", false, 10, false, none, 1, 0, true}}) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = set();
        g_node* lower = in(s, plane({0, 0, 0}, {0, 0, -1}));
        g_node* upper = in(s, plane({0, 0, 1}, {0, 0, 1}));
        same_class({lower, upper});
        set_g_node3* above = set();
        g_node* face = in(above, plane({0, 0, 1}, {0, 0, -1}));
        above->set_status(r.above_status);
        if (r.above_on_world)
            tie(in(above, point({0, 0, 2})), fixed_point({0, 0, 3}), ZEM3_DISTANCE, 1.0);
        if (r.beyond != none) {
            set_g_node3* further = set();
            tie(in(above, point({0, 0, 2})), in(further, point({0, 0, 3})), ZEM3_DISTANCE, 1.0);
            if (r.beyond == on_the_world)
                tie(in(further, point({0, 0, 4})), fixed_point({0, 0, 5}), ZEM3_DISTANCE, 1.0);
            else
                tie(in(further, point({1, 0, 4})), in(s, point({1, 0, 0.5})), ZEM3_DISTANCE, 3.5);
        }
        if (r.world_tie)
            tie(lower, grounded(plane({0, 0, 0}, {0, 0, 1})), ZEM3_COINCIDENT);
        tie(upper, face, ZEM3_COINCIDENT);
        const bool waits = r.above_status == 10 && !r.above_on_world && r.beyond != on_the_world;
        EXPECT_EQ(tied_only_to_parts_placed_later(upper), waits ? 1 : 0);
        EXPECT_EQ(tied_only_to_parts_placed_later(lower), 0);
        elements x;
        EXPECT_EQ(s->rule_case(x.e), 'F');
        ASSERT_EQ(x.of(x.positional).size(), r.elements);
        EXPECT_EQ(x.of(x.redundant_positional).size(), r.redundant);
        EXPECT_EQ(x.of(x.positional)[0], r.upper_is_element ? upper : lower);
    }
}

// How far the walk to known geometry looks: a chain of further parts not
// placed yet whose last is on the world counts up to seven further parts
// beyond the part above (eight parts walked); with eight further parts the
// face waits as though the chain led nowhere known.
TEST_F(RuleClassification3, TheWalkToKnownGeometryLooksAtEightParts)
{
    for (int further : {1, 7, 8, 12}) {
        SCOPED_TRACE(further);
        set_g_node3* s = set();
        g_node* lower = in(s, plane({0, 0, 0}, {0, 0, -1}));
        g_node* upper = in(s, plane({0, 0, 1}, {0, 0, 1}));
        same_class({lower, upper});
        tie(lower, grounded(plane({0, 0, 0}, {0, 0, 1})), ZEM3_COINCIDENT);
        set_g_node3* above = set();
        tie(upper, in(above, plane({0, 0, 1}, {0, 0, -1})), ZEM3_COINCIDENT);
        set_g_node3* last = above;
        for (int i = 1; i <= further; ++i) {
            set_g_node3* next = set();
            tie(in(last, point({0, 0, 1.0 + i})), in(next, point({0, 0, 2.0 + i})), ZEM3_DISTANCE, 1.0);
            last = next;
        }
        tie(in(last, point({1, 0, 2.0 + further})), fixed_point({1, 0, 3.0 + further}), ZEM3_DISTANCE, 1.0);
        EXPECT_EQ(tied_only_to_parts_placed_later(upper), further <= 7 ? 0 : 1);
    }
}

// A part in the middle of a stack closed onto the world (a plate on the plate
// below and under the plate above, which the world holds too): once the part
// below is placed, the face on the part above repeats the face on the placed
// part (parallel planes of one rigid class) and waits, so the part is placed
// from the part below and the part above from it. Until the part below is
// placed, when the part above is placed too, or when the face on the part
// above repeats nothing (a point), that face counts.
TEST_F(RuleClassification3, MembersRepeatingOneOnAPlacedPartWait)
{
    struct row {
        const char* name;
        int below_status;  // the part below: 10 not placed, 7 placed
        int above_status;
        bool upper_is_plane;  // else a point on the part above's face
        int waits;
        std::size_t elements, redundant;
    };
    for (const row& r : {row{"part below placed", 7, 10, true, 1, 1, 0},
                         row{"part below not placed", 10, 10, true, 0, 1, 1},
                         row{"both placed", 7, 7, true, 0, 1, 1},
                         row{"a point on the part above", 7, 10, false, 0, 2, 0}}) {
        SCOPED_TRACE(r.name);
        set_g_node3* s = set();
        g_node* lower = in(s, plane({0, 0, 0}, {0, 0, -1}));
        g_node* upper = r.upper_is_plane ? in(s, plane({0, 0, 1}, {0, 0, 1})) : in(s, point({1, 0, 1}));
        if (r.upper_is_plane)
            same_class({lower, upper});
        set_g_node3* below = set();
        g_node* below_face = in(below, plane({0, 0, 0}, {0, 0, 1}));
        tie(in(below, point({0, 0, -1})), fixed_point({0, 0, -2}), ZEM3_DISTANCE, 1.0);
        below->set_status(r.below_status);
        set_g_node3* above = set();
        g_node* above_face = in(above, plane({0, 0, 1}, {0, 0, -1}));
        tie(in(above, point({0, 0, 2})), fixed_point({0, 0, 3}), ZEM3_DISTANCE, 1.0);
        above->set_status(r.above_status);
        tie(lower, below_face, ZEM3_COINCIDENT);
        tie(upper, above_face, ZEM3_COINCIDENT);
        EXPECT_EQ(repeats_a_member_on_a_placed_part(upper), r.waits);
        EXPECT_EQ(repeats_a_member_on_a_placed_part(lower), 0);
        elements x;
        s->rule_case(x.e);
        const std::vector<g_node*> taken = x.of(x.positional);
        ASSERT_EQ(taken.size(), r.elements);
        EXPECT_EQ(x.of(x.redundant_positional).size(), r.redundant);
        const bool upper_taken = std::find(taken.begin(), taken.end(), upper) != taken.end() ||
                                 !x.of(x.redundant_positional).empty();
        EXPECT_EQ(upper_taken, r.waits == 0);
    }
}

// A set fixed in place whose members reach fixed geometry outside it gets no
// rule (every rule would move it); reaching only free geometry it does.
TEST_F(RuleClassification3, TheVerificationWalkOfAPinnedSet)
{
    set_g_node3* s = set();
    g_node* m = in(s, point({0, 0, 0}));
    g_node* free_point = point({0, 0, 2});
    g_node* beyond = point({0, 0, 4});
    tie(m, free_point, ZEM3_DISTANCE, 2.0);
    d_node* last = tie(free_point, beyond, ZEM3_DISTANCE, 2.0);
    EXPECT_EQ(s->reaches_fixed_node(0, nullptr), 0);  // not pinned: no walk
    s->toggle_fixed();
    EXPECT_EQ(s->reaches_fixed_node(0, nullptr), 0);
    EXPECT_EQ(s->classify(0), 1);
    EXPECT_EQ(s->case_code, 'F');
    beyond->toggle_fixed();
    EXPECT_EQ(s->reaches_fixed_node(0, nullptr), 1);
    EXPECT_EQ(s->classify(0), -1);
    EXPECT_EQ(s->case_code, 0);
    EXPECT_EQ(node_mark3::word(), 0u);
    // Angular constraints stop the walk when asked.
    last->remove_and_delete();
    tie(free_point, beyond, ZEM3_ANGLE, 0.0);
    EXPECT_EQ(s->reaches_fixed_node(0, nullptr), 1);
    EXPECT_EQ(s->reaches_fixed_node(1, nullptr), 0);
    for (node_link3* n : geometries.snapshot())
        EXPECT_EQ(n->marks, 0u);
}

// Of four points one on the line of two others, a triple that fixes the set
// is chosen; four points in general position, or on one line, give none.
TEST_F(RuleClassification3, ThreeOfManyElements)
{
    auto four = [&](const vector3 (&at)[4], elements& x) {
        set_g_node3* s = set();
        for (const vector3& p : at) {
            g_node* m = in(s, point(p));
            tie(m, fixed_point(p), ZEM3_COINCIDENT);
            x.positional.push(m);
        }
    };
    {
        const vector3 at[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
        elements x;
        four(at, x);
        const std::vector<g_node*> before = x.of(x.positional);
        // Without counts: the first triple's code, nothing moved.
        EXPECT_NE(pick_three_elements(&x.positional, &x.angular, nullptr, nullptr), -1);
        EXPECT_EQ(x.of(x.positional), before);
        int a = -1, b = -1;
        EXPECT_NE(pick_three_elements(&x.positional, &x.angular, &a, &b), -1);
        EXPECT_EQ(a, 3);
        EXPECT_EQ(b, 0);
        const std::vector<g_node*> top = x.of(x.positional);
        ASSERT_EQ(top.size(), 4u);
        EXPECT_EQ(three_elements_fix_frame(top[0]->geometry, top[1]->geometry, top[2]->geometry), 1);
    }
    const vector3 general[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const vector3 collinear[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (const auto* at : {&general, &collinear}) {
        elements x;
        four(*at, x);
        int a = -1, b = -1;
        EXPECT_EQ(pick_three_elements(&x.positional, &x.angular, nullptr, nullptr), -1);
        EXPECT_EQ(pick_three_elements(&x.positional, &x.angular, &a, &b), -1);
    }
}

TEST_F(RuleClassification3, TheSetsEvaluationAndAMembersPlacement)
{
    set_g_node3* s = set();
    EXPECT_EQ(s->evaluate(0, 0), 1);
    EXPECT_EQ(s->status(), 10);
    s->set_status(7);
    EXPECT_EQ(s->evaluate(0, 0), 1);
    EXPECT_EQ(s->status(), 9);

    g_node* m = in(s, point({0, 0, 0}));
    g_node* target = fixed_point({1, 2, 3});
    d_node* d = tie(m, target, ZEM3_COINCIDENT);
    rigid_transform3 motion;
    motion.set_translation({1, 2, 3});
    s->geometry.transform(motion);
    m->set_status(7);
    EXPECT_EQ(s->place_member(m, 0, 0), 1);
    EXPECT_LT(distance(m->geometry.position(), vector3{1, 2, 3}), 1e-12);
    // A constraint that fails on the placed member answers -2; a solved one
    // or one in status 1 is not checked.
    target->geometry.transform(motion);
    m->set_status(5);
    EXPECT_EQ(s->place_member(m, 0, 0), -2);
    d->set_status(1);
    EXPECT_EQ(s->place_member(m, 0, 0), 1);
    d->set_status(10);
    d->solved = 1;
    EXPECT_EQ(s->place_member(m, 0, 0), 1);
}

}  // namespace

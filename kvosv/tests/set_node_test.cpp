// Sets and copies: members, listing, ownership and the copy's proxy
// geometry; how a set classifies its members for the resolving pass, its
// placement freedoms and perturbation, and the copies the solver makes
// (circle variants, labels and drag state carried over, merging).

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/d_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/set_g_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {


// Builds small sketches, calls the model's node methods on them directly and compares the answers;
// no test here evaluates a system. Nodes come from the SOLV exports, from sketch_builder over them
// or from the core itself, and a system_context_guard on the core's state record is in place
// before nodes are prepared, copied, merged or destroyed. Tests that change what is fixed mostly
// call prepare_members before they question the set. One shared fixture supplies a two-point set
// to the classification, freedom, perturbation and set copy tests, and two case tables drive the
// parameterised ones. Several tests end by checking that the state record's mark word is zero
// again.
TEST(set_nodes, members_are_listed_after_the_top_level_geometry)
{
    dimension_system* system = SOLVnewdimsys();
    set_record s;
    point p(1, 1), q(2, 2);
    g_node* set = SOLVadd_g(system, &s);
    g_node* a = SOLVadd_g(system, &p);
    ASSERT_TRUE(set && a);
    ASSERT_NE(set->member_list(), nullptr);
    EXPECT_EQ(set->freedoms, 3);
    {
        // The inner block ends the guard and destroys the stack copy before SOLVdeletedimsys
        // deletes the core and the node they refer to.
        system_context_guard guard(system->core()->state_record());
        auto* member = new g_node(&q, set->member_list(), ZEM_POINT);
        EXPECT_EQ(member->owner_node(), set);
        EXPECT_EQ(member->top_node(), set);
        EXPECT_EQ(member->system(), system->core());
        // An entry on the member answers the set as its node, one on a
        // top-level node that node; so do their partners as far nodes.
        auto* at_member = new incidence_entry(member->incidence.get(), nullptr);
        auto* at_a = new incidence_entry(a->incidence.get(), nullptr);
        // The two entries are paired by hand, and in both directions, because other_node() is
        // asked from each side below.
        at_member->partner = at_a;
        at_a->partner = at_member;
        EXPECT_EQ(at_member->node(), set);
        EXPECT_EQ(at_a->node(), a);
        EXPECT_EQ(at_a->other_node(), set);
        EXPECT_EQ(at_member->other_node(), a);
        g_node* listed[4] = {};
        // The array has room for four and the answer is three: the two top-level nodes take slots
        // 0 and 1, and the member follows in slot 2 although the set holding it was added first.
        EXPECT_EQ(SOLVlistG(system, listed, 4), 3);
        EXPECT_EQ(listed[2], member);
        // One fixed member is enough for the set to read as fixed geometry. The field is written
        // directly, so prepare_members runs before the question is put.
        member->fixing = FIXING_FIXED;
        set->prepare_members();
        EXPECT_EQ(set->is_fixed_geometry(), 1);
        copy_node copy(a, nullptr);
        EXPECT_EQ(copy.source_node(), a);
        EXPECT_EQ(copy.representative(), a);
        // The copy reads as fixed although its source a was never fixed. Its frustum is a proxy
        // over the source's own, so the position read through it is a's drawn x of 1.
        EXPECT_EQ(copy.geometry_is_fixed(), 1);
        ASSERT_NE(copy.frustum(), nullptr);
        EXPECT_EQ(copy.frustum()->underlying_geometry(), a->frustum());
        vector2 at;
        copy.frustum()->point_position(at, 1);
        EXPECT_EQ(at.x, 1);
    }
    SOLVdeletedimsys(system);  // the member goes with its set
}

TEST(set_nodes, list_walkers_descend_into_members_and_sort_by_key)
{
    dimension_system system;
    system_core* core = system.core();
    system_context_guard guard(core->state_record());
    set_record s;
    point p(0, 0), q(1, 1), r(2, 2);
    // Keys follow the order of creation, which is why the member is made between a and b: its key
    // 3 lies between theirs and would show up a sort that mixed the two levels.
    g_node* set = core->add_g(&s);     // key 1
    g_node* a = core->add_g(&p);       // key 2
    auto* member = new g_node(&q, set->member_list(), ZEM_POINT);  // key 3
    g_node* b = core->add_g(&r);       // key 4
    // New nodes go to the front: b, a, set.
    core->geometry_list.sort_by_key();
    std::vector<g_node*> order;
    core->geometry_list.for_each_recursive([&](g_node* g) { order.push_back(g); });
    ASSERT_EQ(order.size(), 4u);
    // The sort is by falling key within one list: 4, 2, 1 at the top level. Key 3 does not come
    // between b and a, because the member stays in its set's list and the walker reaches it
    // through the set.
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], set);
    EXPECT_EQ(order[3], member);  // right after its set
    core->geometry_list.set_moved_index(3);
    EXPECT_EQ(member->moved_index, 3);
    // Both labels start at 4 so that the two clearing calls can be told apart: the first zeroes
    // the parallel label and leaves the identical one, which goes only with the second.
    member->parallel_label = member->identical_label = 4;
    core->geometry_list.clear_class_labels();
    EXPECT_EQ(member->parallel_label, 0);
    EXPECT_EQ(member->identical_label, 4);
    core->geometry_list.clear_all_labels();
    EXPECT_EQ(member->identical_label, 0);

    auto* d = new d_node(nullptr, a, b, &core->d_node_list, ZEM_DISTANCE);
    // Status 2 is counted as overdefining until the protected flag is set, which takes the count
    // from 1 to 0 with the status unchanged.
    d->status = 2;
    EXPECT_EQ(constraint_list::overdefining_count(core->d_node_list), 1);
    d->flags |= d_node::protected_flag;
    EXPECT_EQ(constraint_list::overdefining_count(core->d_node_list), 0);
    constraint_list::keep_status(core->d_node_list);
    // The 7 stands in for a later status change; restoring must bring back the 2 that was kept,
    // not the current value.
    d->status = 7;
    constraint_list::restore_kept_status(core->d_node_list);
    EXPECT_EQ(d->status, 2);
    constraint_list::hide_all_ends(core->d_node_list);
    EXPECT_EQ(a->incidence->active_count, 0);
}

// A set with two points, F drawn at (0, 0) and M at (2, 0), a fixed point X
// outside it at (5, 5) and a fixed line L outside it; each case fixes F or
// not and adds the constraints it names before the set is classified.
struct set_sketch {
    sketch_builder s;
    g_node* set;
    g_node* f;
    g_node* m;
    g_node* x;
    g_node* l;
    // Both points are created at the top level and then moved into the set. They stay free here,
    // so a test that wants a fixed member must set its fixing itself.
    set_sketch()
    {
        set = s.add_set();
        f = s.add_point(0, 0);
        m = s.add_point(2, 0);
        x = s.add_point(5, 5);
        l = s.add_line(0, 5, 1, 0);
        s.add_to_set(f, set);
        s.add_to_set(m, set);
        s.fix(x);
        s.fix(l);
    }
};

struct classification_case {
    const char* name;
    int fix_f;
    int fix_set;
    // A plain function pointer suffices because the lambdas in the table capture nothing. The
    // expected code is returned rather than stored, since one case can only know it by asking the
    // finished sketch.
    int (*constrain)(set_sketch&);  // adds the case's constraints; answers the expected code
};

class set_classification : public testing::TestWithParam<classification_case> {};

TEST_P(set_classification, answers_the_code_of_its_member_configuration)
{
    const classification_case& c = GetParam();
    set_sketch k;
    // Fixing comes before the constraints are added, because the case function may work out its
    // expected code from the member as it then stands.
    if (c.fix_f)
        k.f->fixing = FIXING_FIXED;
    if (c.fix_set)
        k.s.fix(k.set);
    const int expected = c.constrain(k);
    system_context_guard guard(k.s.system->core()->state_record());
    k.set->prepare_members();
    g_node* out = nullptr;
    EXPECT_EQ(k.set->analyse_freedoms(&out, 1), expected);
    // The set is handed back as the node whatever the code, including 0.
    EXPECT_EQ(out, k.set);
    g_node* resolved = nullptr;
    // resolve_node turns the code into a result: 0 gives -1, while 4 or 8 gives 0. The code itself
    // is kept in solve_state either way.
    EXPECT_EQ(k.set->resolve_node(&resolved, 0), expected == 0 ? -1 : 0);
    EXPECT_EQ(k.set->solve_state, expected);
    EXPECT_EQ(k.s.system->core()->state_record()->mark_word, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    sets, set_classification,
    testing::Values(
        // Nothing constrained, one fixed member: one group whose representative is not free.
        classification_case{"fixed_member_alone", 1, 0, [](set_sketch&) { return 4; }},
        // Nothing constrained and nothing fixed: no group at all.
        classification_case{"free_members_alone", 0, 0, [](set_sketch&) { return 4; }},
        // One distance on the fixed member takes freedoms: 8 when the point
        // may merge, else the set is not handled now.
        classification_case{"fixed_member_with_a_distance", 1, 0,
                            [](set_sketch& k) {
                                // F at (0, 0) and X at (5, 5) are drawn about 7.07 apart, so the
                                // distance of 3 does not hold as drawn.
                                k.s.distance(k.f, k.x, 3.0);
                                return k.f->can_merge(0) ? 8 : 0;
                            }},
        // A constraint on a member of a set that is not free.
        classification_case{"fixed_set", 0, 1,
                            [](set_sketch& k) {
                                // The constrained member M is itself free; it is the fixed set
                                // that leads to code 0.
                                k.s.distance(k.m, k.x, 3.0);
                                return 0;
                            }},
        // A constraint between two members of the same set.
        classification_case{"inside_the_set", 0, 0,
                            [](set_sketch& k) {
                                k.s.distance(k.f, k.m, 2.0);
                                return 0;
                            }},
        // A one-ended constraint on a member.
        classification_case{"one_ended", 0, 0,
                            [](set_sketch& k) {
                                g_node* c = k.s.add_circle(1, 1, 1);
                                // The circle joins the set before it gets its radius, so the
                                // one-ended constraint is placed on a node that is already a
                                // member.
                                k.s.add_to_set(c, k.set);
                                k.s.radius(c, 1.0);
                                return 0;
                            }}),
    [](const testing::TestParamInfo<classification_case>& i) { return i.param.name; });

TEST(set_nodes, an_empty_set_classifies_whole_and_a_set_of_status_2_waits)
{
    sketch_builder s;
    g_node* set = s.add_set();
    system_context_guard guard(s.system->core()->state_record());
    // A null out pointer is accepted. With no members the answer is 4, the same code as for
    // members without constraints; status 2 then turns it into 0 with nothing else changed.
    EXPECT_EQ(set->analyse_freedoms(nullptr, 1), 4);
    set->status = 2;
    EXPECT_EQ(set->analyse_freedoms(nullptr, 1), 0);
}

TEST(set_nodes, placement_freedoms_count_the_fixed_members)
{
    set_sketch k;
    system_context_guard guard(k.s.system->core()->state_record());
    // The start value of -1 is not a possible count, so a call that failed to write its out
    // argument would be noticed.
    int count = -1;
    k.set->prepare_members();
    // The return value is the freedoms taken by fixed members and count is what remains, the two
    // adding up to 3. Each fixed point takes 2: none gives 0 and 3, one gives 2 and 1, and two
    // would give 4 but are held at 3 and 0.
    EXPECT_EQ(k.set->placement_freedoms(count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(k.set->is_fixed_geometry(), 0) << "all members free";
    k.f->fixing = FIXING_FIXED;
    k.set->prepare_members();
    EXPECT_EQ(k.set->is_fixed_geometry(), 1);
    EXPECT_EQ(k.set->placement_freedoms(count), 2);
    EXPECT_EQ(count, 1);
    k.m->fixing = FIXING_FIXED;
    EXPECT_EQ(k.set->placement_freedoms(count), 3) << "capped at 3";
    EXPECT_EQ(count, 0);
    k.set->fixing = FIXING_FIXED;
    EXPECT_EQ(k.set->placement_freedoms(count), 3);
    EXPECT_EQ(count, 0);
}

TEST(set_nodes, a_free_set_perturbs_every_member_by_one_move)
{
    set_sketch k;
    system_context_guard guard(k.s.system->core()->state_record());
    k.set->prepare_members();
    ASSERT_EQ(k.set->perturb(0.1, 1.0, 0), 1);
    vector2 f, m;
    k.f->frustum()->point_position(f, 1);
    k.m->frustum()->point_position(m, 1);
    // F was drawn at the origin, so its distance from there is the length of its move. M was drawn
    // 2 away from F, and that distance must survive to within 1e-12.
    EXPECT_GT(std::hypot(f.x, f.y), 0.0) << "the member moved";
    EXPECT_NEAR(std::hypot(m.x - f.x, m.y - f.y), 2.0, 1e-12) << "rigidly";
    k.set->reset_geometry_transform();
    k.f->fixing = FIXING_FIXED;
    k.set->prepare_members();
    EXPECT_EQ(k.set->perturb(0.1, 1.0, 0), 0) << "a set with a fixed member stays";
}

TEST(set_nodes, destroying_a_set_leaves_its_members_in_its_list_in_reverse_order)
{
    sketch_builder s;
    g_node* set = s.add_set();
    std::vector<g_node*> points;
    for (int i = 0; i < 3; ++i) {
        points.push_back(s.add_point(i, 0));
        s.add_to_set(points.back(), set);
    }
    system_context_guard guard(s.system->core()->state_record());
    // The order is recorded before the set is destroyed, since its member list cannot be asked for
    // afterwards.
    std::vector<g_node*> before;
    set->member_list()->for_each([&](node_link* n) { before.push_back(static_cast<g_node*>(n)); });
    ASSERT_EQ(before.size(), 3u);
    g_node_list& list = s.system->core()->geometry_list;
    set->destroy();
    std::vector<g_node*> after;
    list.for_each([&](node_link* n) { after.push_back(static_cast<g_node*>(n)); });
    ASSERT_GE(after.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Members arrive at the front of the core's list, last one first: with three of them,
        // after[0] is before[2] and after[2] is before[0]. The pointers are unchanged, so the
        // nodes are handed over and not rebuilt.
        EXPECT_EQ(after[i], before[2 - i]) << i;
        EXPECT_EQ(after[i]->owner_node(), nullptr);
    }
}

struct copy_case {
    const char* name;
    int kind;
    int fixed;
    // Copying can change the source as well as make a new node: a free circle becomes a circle
    // variant itself, while a fixed circle keeps its type. The copy of a circle is a variant in
    // both cases.
    int source_type;  // the source's type after the copy
};

class copies : public testing::TestWithParam<copy_case> {};

TEST_P(copies, make_copy_turns_circles_into_circle_variants)
{
    const copy_case& c = GetParam();
    sketch_builder s;
    g_node* g = c.kind == ZEM_CIRCLE ? s.add_circle(1, 2, 3) : s.add_point(1, 2);
    if (c.fixed)
        s.fix(g);
    system_context_guard guard(s.system->core()->state_record());
    g_node* copy = g->make_copy(&s.system->core()->geometry_list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->source_node(), g);
    // The link runs both ways: the copy names its source, and the source lists the copy among its
    // members.
    ASSERT_EQ(g->member_count(), 1);
    EXPECT_EQ(g->members[0], copy);
    EXPECT_EQ(copy->geometry_is_fixed(), 1);
    const int copy_type = c.kind == ZEM_CIRCLE ? geometry_type_circle_variant : c.kind;
    EXPECT_EQ(copy->kind(), copy_type);
    EXPECT_EQ(copy->freedoms, type_freedoms_of(copy_type));
    EXPECT_EQ(g->kind(), c.source_type);
    EXPECT_EQ(g->freedoms, type_freedoms_of(c.source_type));
    if (c.kind == ZEM_CIRCLE) {
        // The checks above compare with type_freedoms_of itself, so this one pins the actual
        // number for a circle variant.
        EXPECT_EQ(copy->freedoms, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(nodes, copies,
                         testing::Values(copy_case{"free_circle", ZEM_CIRCLE, 0, geometry_type_circle_variant},
                                         copy_case{"fixed_circle", ZEM_CIRCLE, 1, ZEM_CIRCLE},
                                         copy_case{"free_point", ZEM_POINT, 0, ZEM_POINT}),
                         [](const testing::TestParamInfo<copy_case>& i) { return i.param.name; });

TEST(set_nodes, a_copy_carries_its_sources_labels_level_weight_and_drag_state)
{
    sketch_builder s;
    g_node* g = s.add_point(1, 2);
    system_context_guard guard(s.system->core()->state_record());
    // Each label gets a different value, so one copied into the wrong field would fail.
    g->identical_label = 3;
    g->parallel_label = 4;
    g->concentric_label = 5;
    g->equal_radius_label = 6;
    g->fifth_label = 7;
    g->level = 2;
    g->resolve_weight = 1.5;
    // State 4 on the source becomes 3 on the copy, while 2 is carried over as it is. State 0
    // stands for a source without drag data, and its copy must have none either.
    for (int state : {4, 2, 0}) {
        // Without this reset the last round would still find the drag data made for state 2.
        g->drag_data.reset();
        if (state) {
            g->make_drag_data();
            g->set_drag_state(state);
        }
        copy_node copy(g, nullptr);
        EXPECT_EQ(copy.identical_label, 3);
        EXPECT_EQ(copy.parallel_label, 4);
        EXPECT_EQ(copy.concentric_label, 5);
        EXPECT_EQ(copy.equal_radius_label, 6);
        EXPECT_EQ(copy.fifth_label, 7);
        EXPECT_EQ(copy.level, 2);
        EXPECT_EQ(copy.resolve_weight, 1.5);
        EXPECT_EQ(copy.drag_state(), state == 4 ? 3 : state) << state;
        EXPECT_EQ(copy.drag_data != nullptr, state != 0) << state;
    }
}

TEST(set_nodes, a_set_copy_copies_the_constrained_members)
{
    set_sketch k;
    k.s.distance(k.f, k.x, 3.0);
    system_context_guard guard(k.s.system->core()->state_record());
    // M has no constraint and is left out, so the copied set has one member, linked to F in both
    // directions and owned by the new set.
    auto* copy = new set_copy_node(k.set, &k.s.system->core()->geometry_list);
    EXPECT_EQ(copy->source_node(), k.set);
    std::vector<g_node*> members;
    copy->member_list()->for_each([&](node_link* n) { members.push_back(static_cast<g_node*>(n)); });
    ASSERT_EQ(members.size(), 1u) << "only F carries a constraint";
    EXPECT_EQ(members[0]->source_node(), k.f);
    EXPECT_EQ(members[0]->owner_node(), copy);
    EXPECT_EQ(k.f->member_count(), 1);
    EXPECT_EQ(k.f->members[0], members[0]);
    // A single copy answers geometry_is_fixed with 1 even for a free source, but the copied set
    // does not count as fixed on that account.
    EXPECT_EQ(copy->is_fixed_geometry(), 0) << "F is not fixed";
}

TEST(set_nodes, merge_into_hands_a_copy_over_to_another_copy_of_its_source_only)
{
    sketch_builder s;
    g_node* p = s.add_point(1, 2);
    g_node* other = s.add_point(3, 4);
    g_node* x = s.add_point(5, 5);
    s.fix(x);
    system_context_guard guard(s.system->core()->state_record());
    g_node_list& list = s.system->core()->geometry_list;
    g_node* first = p->make_copy(&list);
    g_node* second = p->make_copy(&list);
    g_node* unrelated = other->make_copy(&list);
    // The distance's end at p handed to the first copy, as a decomposition does.
    auto* d = new d_node(nullptr, p, x, &s.system->core()->d_node_list, ZEM_DISTANCE);
    d->first_entry->move_to(first);
    // An end belongs to the node whose incidence list owns its entry, so comparing the owner list
    // shows where the distance is attached.
    auto holds = [&](g_node* g) { return d->first_entry->owner_list() == g->incidence.get(); };
    ASSERT_EQ(p->member_count(), 2);
    // Merging a copy into itself, or into a copy of a different source, must change nothing: the
    // end stays on first and both sources keep their copies.
    first->merge_into(first);
    first->merge_into(unrelated);
    EXPECT_TRUE(holds(first)) << "nothing moved";
    EXPECT_EQ(p->member_count(), 2);
    EXPECT_EQ(other->member_count(), 1);
    // The merge moves the distance's end to second and takes first out of p's members. The pointer
    // first must not be used after this call.
    first->merge_into(second);  // first is gone
    EXPECT_TRUE(holds(second));
    ASSERT_EQ(p->member_count(), 1);
    EXPECT_EQ(p->members[0], second);
    EXPECT_EQ(s.system->core()->state_record()->mark_word, 0u);
}

// Two lines joined by a rigid ZEM_COINCIDENT, with an internal parallel
// between them that the rigid set makes redundant: unless the flag keeps it,
// the parallel goes and the parallel classes of the set are linked again by
// one new internal parallel (from the second line of the set to the first).
TEST(set_nodes, consolidating_a_rigid_set_of_lines_relinks_its_parallel_classes)
{
    for (int keep : {0, 1}) {
        sketch_builder s;
        g_node* l1 = s.add_line(0, 0, 1, 0);
        g_node* l2 = s.add_line(0, 0, 1, 0);
        ASSERT_NE(s.constrain(ZEM_COINCIDENT, l1, l2), nullptr);
        system_core& core = *s.system->core();
        system_context_guard guard(core.state_record());
        // The equal nonzero labels are set by hand to put both lines in one class, as no solving
        // pass runs here to assign them.
        l1->identical_label = l2->identical_label = 5;
        d_node* parallel = l1->add_d(l2, ZEM_PARALLEL, &core.internal_d_node_list, nullptr, 0);
        ASSERT_NE(parallel, nullptr);
        ASSERT_EQ(parallel->first_g_node(), l1);
        l1->consolidate_rigid_set(keep);
        std::vector<d_node*> parallels;
        core.internal_d_node_list.for_each([&](node_link* n) {
            auto* c = static_cast<constraint_node*>(n);
            // The internal list is walked as constraint nodes, and as_d_node answers null for
            // those that are not d_nodes, so it is tested before d_type is read.
            if (d_node* d = c->as_d_node())
                if (d->d_type == ZEM_PARALLEL)
                    parallels.push_back(d);
        });
        // One parallel is expected in both rounds, so the count alone cannot tell the kept one
        // from a new one; the checks below do.
        ASSERT_EQ(parallels.size(), 1u) << keep;
        if (keep) {
            EXPECT_EQ(parallels[0], parallel);
        } else {
            // The replacement is recognised by its reversed ends, l2 to l1 where the original ran
            // l1 to l2. The old pointer is not compared, because that node has been removed in
            // this round.
            EXPECT_EQ(parallels[0]->first_g_node(), l2);
            EXPECT_EQ(parallels[0]->second_g_node(), l1);
        }
        EXPECT_EQ(core.state_record()->mark_word, 0u);
    }
}

}  // namespace

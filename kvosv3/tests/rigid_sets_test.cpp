// Rigid sets: the active and passive partition of members, the iterators,
// the set's placement comparison, perturbation, output and traversal, the
// motion of members with their set, and the merged sets the analysis builds
// and takes apart again.

#include "graph_fixture.h"

#include "analysis/analysis_services3.h"
#include "model/node_mark3.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// These tests drive rigid sets and merged sets directly on a small node graph, with no full solve
// around them. Sets and points go into one shared list. Members join by a membership record, and
// reset_for_evaluation sorts those records into active ones first and passive ones after. A merged
// set takes over records and join ends from its sources and hands them back when it dissolves,
// discarding itself, so its pointer is dead from then on. Join records and unused fit records
// belong to the fixture and go when it is destroyed.
class RigidSets3 : public graph_test {
public:
    // The leave_own_set checks depend on this: a node in the list named here can leave for a local
    // list, while one in another list stays where it is.
    RigidSets3() { counters.first_list = &geometries; }
    ~RigidSets3() override
    {
        // This body runs before the base fixture is torn down, so the join records are unlinked
        // while the sets they are linked into still exist.
        joins.delete_all();
        spare_fits.delete_all();
    }

    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    // A fresh member counts as active whatever its constraints, until reset_for_evaluation
    // partitions the set. Tests that need a passive member therefore have to reset the set first.
    g_node* member(set_g_node3* s, vector3 p = {})
    {
        g_node* g = point(p);
        s->join_set(g);
        return g;
    }
    // Walks the membership records in list order without sorting, because the order itself is
    // under test: active records must precede passive ones.
    static std::vector<g_node*> holder_order(const set_g_node3* s)
    {
        std::vector<g_node*> out;
        for (node_list3_iterator it(s->members); it.current(); it.next())
            out.push_back(static_cast<set_membership3*>(it.current())->member);
        return out;
    }
    // Sorted by address so that the order of the fit records does not matter; expected lists must
    // be sorted the same way. Duplicates are kept on purpose, so a set named twice shows up as two
    // equal entries.
    static std::vector<set_g_node3*> named_sets(const merged_set3* m)
    {
        std::vector<set_g_node3*> out;
        for (node_list3_iterator it(m->group_fits); it.current(); it.next())
            out.push_back(static_cast<group_fit3*>(it.current())->named_set());
        std::sort(out.begin(), out.end());
        return out;
    }
    int sets_in_list() const
    {
        int n = 0;
        set_iterator3 it(geometries);
        for (set_g_node3* s = it.first(); s; s = it.next())
            ++n;
        return n;
    }
    // The axis may have any nonzero length, since it is normalised here. Note that set_rotation
    // takes the sine before the cosine.
    static rigid_transform3 turn(double angle, vector3 axis = {0, 0, 1})
    {
        unit_vector3 u;
        u.set_normalised(axis);
        rigid_transform3 t;
        t.set_rotation(u, std::sin(angle), std::cos(angle));
        return t;
    }
    static rigid_transform3 shift(vector3 v)
    {
        rigid_transform3 t;
        t.set_translation(v);
        return t;
    }
    // b o a (a first).
    static rigid_transform3 then(const rigid_transform3& a, const rigid_transform3& b)
    {
        rigid_transform3 out = a;
        // compose_onto changes its argument, so the work is done on a copy of a. With a a turn
        // about z and b a shift by (0, 3, 0), the origin ends at (0, 3, 0); in the other order the
        // shift itself would be turned.
        b.compose_onto(out);
        return out;
    }
    static void expect_same(const rigid_transform3& a, const rigid_transform3& b)
    {
        double ma[16], mb[16];
        a.get_matrix(ma);
        b.get_matrix(mb);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(ma[i], mb[i], 1e-12) << i;
    }
    // A type-0 record for s, not yet in any merged set's list.
    group_fit3* fit_for(set_g_node3* s) { return new group_fit3(s, &spare_fits); }

    node_list3 joins;
    // Holds a fit record until a merged set absorbs it. A record that is never absorbed stays here
    // and is deleted with the fixture.
    node_list3 spare_fits;
};

TEST_F(RigidSets3, AResetPartitionsTheMembersIntoActiveAndPassive)
{
    set_g_node3* s = set();
    g_node* loose = member(s, {0, 0, 0});
    g_node* fixed = member(s, {1, 0, 0});
    fixed->toggle_fixed();
    g_node* joined = member(s, {2, 0, 0});
    join(joined, point({5, 5, 5}), ZEM3_DISTANCE, 1.0);
    g_node* dragged = member(s, {3, 0, 0});
    dragged->dragged = 1;
    g_node* loose2 = member(s, {4, 0, 0});
    EXPECT_EQ(s->members.active_count, 5);
    // Set by hand to show that a reset clears suspension. Tests that want a suspended member
    // afterwards must suspend it after the reset.
    fixed->membership->suspended = 1;
    const std::vector<g_node*> before = holder_order(s);
    s->reset_for_evaluation();

    EXPECT_EQ(s->members.active_count, 3);
    // The partition is stable: a member stays active if it is fixed, constrained or dragged, and
    // both groups keep the relative order they had before. The two loops build that order from the
    // list read before the reset.
    std::vector<g_node*> expected;
    for (g_node* g : before)
        if (g == fixed || g == joined || g == dragged)
            expected.push_back(g);
    for (g_node* g : before)
        if (g == loose || g == loose2)
            expected.push_back(g);
    EXPECT_EQ(holder_order(s), expected);
    EXPECT_EQ(fixed->membership->suspended, 0);
    for (g_node* g : {loose, loose2}) {
        EXPECT_EQ(g->is_passive_member(), 1);
        EXPECT_EQ(g->is_working_member(), 0);
        // A passive member is left alone by its own placement.
        const std::int32_t status = g->status();
        EXPECT_EQ(g->evaluate(1, 1), 1);
        EXPECT_EQ(g->status(), status);
    }
    for (g_node* g : {fixed, joined, dragged})
        EXPECT_EQ(g->is_working_member(), 1);

    // The iterator: active, not suspended, not settled; it stops at the
    // first passive record.
    auto yielded = [&] {
        std::vector<g_node*> out;
        set_member_iterator3 it(s);
        for (g_node* g = it.first(); g; g = it.next())
            out.push_back(g);
        return out;
    };
    EXPECT_EQ(yielded(), std::vector<g_node*>(expected.begin(), expected.begin() + 3));
    // Status 7 takes joined out of the iteration and suspension takes out dragged, although both
    // records are still in the active part of the list. Only fixed is left to be yielded.
    joined->set_status(7);
    dragged->membership->suspended = 1;
    EXPECT_EQ(yielded(), std::vector<g_node*>{fixed});
    EXPECT_EQ(s->counts_as_fixed(), 1);  // the fixed member has no freedom left
    fixed->set_status(8);
    EXPECT_EQ(s->counts_as_fixed(), 0);

    // In a fixed set a fixed member without constraints is passive.
    s->toggle_fixed();
    // With the drag gone, dragged has no reason to be active, and being fixed no longer counts
    // inside a fixed set. Only the constraint on joined keeps a member active, so the count drops
    // from 3 to 1.
    dragged->dragged = 0;
    s->reset_for_evaluation();
    EXPECT_EQ(fixed->is_passive_member(), 1);
    EXPECT_EQ(dragged->is_passive_member(), 1);
    EXPECT_EQ(joined->is_working_member(), 1);
    EXPECT_EQ(s->members.active_count, 1);
}

TEST_F(RigidSets3, JoiningASecondSetMovesTheRecord)
{
    set_g_node3* a = set();
    set_g_node3* b = set();
    g_node* p = member(a);
    EXPECT_EQ(p->home_set(), a);
    // A node has one membership record, so joining b takes p out of a without a separate removal.
    // Removing p through a afterwards returns 0 and must leave its place in b intact.
    EXPECT_EQ(b->join_set(p), 1);
    EXPECT_EQ(a->has_member(p), 0);
    EXPECT_TRUE(a->members.empty());
    EXPECT_EQ(p->owning_set(), b);
    EXPECT_EQ(p->home_set(), b);
    EXPECT_EQ(p->membership->current_set(), b);
    EXPECT_EQ(a->remove_member(p), 0);
    EXPECT_EQ(b->remove_member(p), 1);
    EXPECT_EQ(p->membership, nullptr);
    EXPECT_EQ(b->members.active_count, 0);
}

TEST_F(RigidSets3, ThePlacementComparisonOfASet)
{
    const rigid_transform3 t1 = then(turn(0.3, {1, 2, 3}), shift({4, -1, 2}));
    struct row {
        const char* name;
        rigid_transform3 first;
        rigid_transform3 second;
        std::int32_t status;
        std::int32_t value;
    };
    // Status tells whether the two placements differ (9) or agree (8), and the value tells whether
    // they differ by a turn (8) or not (0). In the third row both placements share the rotation of
    // t1, so only the status changes; the fifth adds a turn of 0.2 about x, which also raises the
    // value. A translation on top of a turn does not alter the value.
    const row rows[] = {
        {"no motion", rigid_transform3(), rigid_transform3(), 8, 0},
        {"the same placement twice", t1, t1, 8, 0},
        {"a translation between them", t1, then(t1, shift({1, 2, 3})), 9, 0},
        {"a translation from the identity", rigid_transform3(), shift({0, 0, 1e-3}), 9, 0},
        {"a rotation between them", t1, then(t1, turn(0.2, {1, 0, 0})), 9, 8},
        {"a rotation and a translation", rigid_transform3(), then(turn(-1.0), shift({1, 1, 1})), 9, 8},
    };
    set_g_node3* s = set();
    for (int level : {1, 2}) {
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            s->geometry.set_transforms[0] = r.first;
            s->geometry.set_transforms[1] = r.second;
            // The level is shared context state, not an argument. The classification must give the
            // same answers at both levels and leave the level as it found it.
            current_context3().set_level = level;
            s->classify_placement();
            EXPECT_EQ(s->status(), r.status);
            EXPECT_EQ(s->underdefined_value, r.value);
            EXPECT_EQ(current_context3().set_level, level);
        }
    }
}

TEST_F(RigidSets3, PerturbingASetCarriesItsMembers)
{
    set_g_node3* s = set();
    g_node* moved = member(s);
    g_node* ready = member(s, {1, 0, 0});
    ready->set_status(7);
    g_node* suspended = member(s, {2, 0, 0});
    suspended->membership->suspended = 1;
    s->perturb(0.5, 0, 0);
    // The set started at the identity, so its placement after one perturbation is the motion
    // itself, and a member that was carried must hold exactly the same transform.
    const rigid_transform3 motion = s->geometry.set_transforms[0];
    EXPECT_EQ(motion.is_identity(), 0);
    expect_same(moved->geometry.set_transforms[0], motion);
    EXPECT_EQ(ready->geometry.set_transforms[0].is_identity(), 1);
    EXPECT_EQ(suspended->geometry.set_transforms[0].is_identity(), 1);
    // A set ready to be placed moves alone; an absorbed set not at all.
    s->set_status(7);
    s->perturb(0.25, 0, 0);
    expect_same(moved->geometry.set_transforms[0], motion);
    EXPECT_EQ(s->geometry.set_transforms[0].is_identity(), 0);
    s->set_status(10);
    set_g_node3* other = set();
    merged_set3* m = merged_set3::make_subset(other, &geometries);
    // The link is made by hand and m has no record naming s, so it is also cleared by hand before
    // m dissolves; otherwise s would go on pointing at a discarded set.
    s->absorbing = m;
    const rigid_transform3 kept = s->geometry.set_transforms[0];
    s->perturb(0.75, 0, 0);
    expect_same(s->geometry.set_transforms[0], kept);
    s->absorbing = nullptr;
    m->dissolve();
}

TEST_F(RigidSets3, OutputReportsTheSetAndEveryMember)
{
    set_g_node3* s = set();
    g_node* p = member(s);
    g_node* q = member(s, {1, 0, 0});
    s->toggle_fixed();
    s->output_results();
    // Finds the first status report for the node's geometry. An empty result means that nothing
    // was reported, which fails the comparison instead of stopping the test.
    auto reported = [&](g_node* g) {
        for (const test_report& r : app.reports)
            if (r.name == "g_status" && r.object == g->geometry.geometry())
                return r.values;
        return std::vector<double>{};
    };
    // Neither point was fixed itself; both are reported as fixed because their set is.
    EXPECT_EQ(reported(s), (std::vector<double>{ZEM3_G_UNKNOWN, ZEM3_G_FIXED}));
    EXPECT_EQ(reported(p), (std::vector<double>{ZEM3_G_UNKNOWN, ZEM3_G_FIXED}));
    EXPECT_EQ(reported(q), (std::vector<double>{ZEM3_G_UNKNOWN, ZEM3_G_FIXED}));
    EXPECT_EQ(p->reported(), ZEM3_G_FIXED);
}

TEST_F(RigidSets3, TheWalkOfASetGoesOnToItsActiveMembers)
{
    set_g_node3* s = set();
    g_node* active = member(s);
    g_node* passive = member(s, {1, 0, 0});
    g_node* suspended = member(s, {2, 0, 0});
    g_node* beyond = point({3, 0, 0});
    join(active, beyond, ZEM3_DISTANCE, 3.0);
    // Dragging keeps this member active through the reset. It is suspended only afterwards,
    // because the reset would clear the flag, so the walk meets a record that is active and
    // suspended at once.
    suspended->dragged = 1;
    s->reset_for_evaluation();
    suspended->membership->suspended = 1;
    ASSERT_EQ(passive->is_passive_member(), 1);
    node_mark3 mark;
    ASSERT_TRUE(mark.held());
    for (g_node* g : std::vector<g_node*>{s, active, passive, suspended, beyond})
        g->set_mark(mark.bit());
    // The walk starts at the set, enters its active member and crosses that member's distance
    // constraint to reach beyond. It skips the passive and the suspended member, whose marks
    // survive. A second visit returns 0 because the set's own mark is already gone.
    EXPECT_EQ(s->visit_clearing(mark.bit()), 1);
    EXPECT_EQ(s->has_mark(mark.bit()), 0);
    EXPECT_EQ(active->has_mark(mark.bit()), 0);
    EXPECT_EQ(beyond->has_mark(mark.bit()), 0);
    EXPECT_EQ(passive->has_mark(mark.bit()), 1);
    EXPECT_EQ(suspended->has_mark(mark.bit()), 1);
    EXPECT_EQ(s->visit_clearing(mark.bit()), 0);
    // The walk left these two marks in place, so they are cleared by hand before the mark object
    // goes out of scope.
    passive->clear_mark(mark.bit());
    suspended->clear_mark(mark.bit());
}

TEST_F(RigidSets3, MovesWithTheSetAndOutOfItsList)
{
    set_g_node3* s = set();
    g_node* carried = member(s);
    g_node* joined = member(s, {1, 0, 0});
    join(joined, point({4, 0, 0}), ZEM3_DISTANCE, 3.0);
    s->reset_for_evaluation();
    s->set_status(9);
    carried->set_status(9);
    // The reset made carried passive, as it has no constraint. It is activated and suspended here
    // so that the set's motion takes it along, while joined, neither suspended nor placed, stays
    // at the identity.
    carried->membership->activate();
    carried->membership->suspended = 1;
    const rigid_transform3 motion = shift({0, 0, 2});
    EXPECT_EQ(s->apply_set_transform(motion, 1), 1);
    expect_same(s->geometry.set_transforms[0], motion);
    expect_same(carried->geometry.set_transforms[0], motion);
    EXPECT_EQ(joined->geometry.set_transforms[0].is_identity(), 1);
    // Without members only the set moves; a fixed or unsettled set not at all.
    EXPECT_EQ(s->apply_set_transform(motion, 0), 1);
    expect_same(carried->geometry.set_transforms[0], motion);
    // The second motion is added to the first, so the set now stands at z = 2 + 2 = 4 while
    // carried stays at 2.
    expect_same(s->geometry.set_transforms[0], shift({0, 0, 4}));
    s->set_status(2);
    s->apply_set_transform(motion, 0);
    expect_same(s->geometry.set_transforms[0], shift({0, 0, 4}));

    // Leaving for a local list: only from the system's first list, only
    // when unsettled.
    node_list_holder3 local{&counters, &counters};
    EXPECT_EQ(s->leave_own_set(&local), 1);
    EXPECT_EQ(s->list3(), &local);
    joined->set_status(7);
    EXPECT_EQ(joined->leave_own_set(&local), 0);
    EXPECT_EQ(joined->list3(), &geometries);
    // The call returns 1 here although nothing moves: carried is unsettled, but it no longer lies
    // in the first list. The result alone therefore does not show that a node changed lists.
    node_list_holder3 elsewhere{&counters};
    carried->set_status(2);
    carried->move_to_list(&elsewhere, nullptr);
    EXPECT_EQ(carried->leave_own_set(&local), 1);
    EXPECT_EQ(carried->list3(), &elsewhere);
    // The holder is local to this test, so the node goes back to the shared list before the holder
    // is destroyed.
    carried->move_to_list(&geometries, nullptr);

    // Moving the active members out: the passive ones stay, the set goes
    // unless it lies in the list kept.
    s->move_to_list(&geometries, nullptr);
    // The reset undoes the manual activation above: joined is active by its constraint and carried
    // is passive again, which is the split the next checks need.
    s->reset_for_evaluation();
    node_list_holder3 target{&counters};
    // With geometries as the list kept, both the set and joined already lie in it, so target stays
    // empty. The second call keeps local instead, and then both move while the passive carried
    // stays behind.
    EXPECT_EQ(s->move_members_out(&geometries, &target), 1);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(s->move_members_out(&local, &target), 1);
    EXPECT_EQ(joined->list3(), &target);
    EXPECT_EQ(carried->list3(), &geometries);
    EXPECT_EQ(s->list3(), &target);
    // Each move unlinks the first node from target, so the loop ends when the list is empty. The
    // nodes must be out before the local holder goes.
    while (node_link3* n = target.first3())
        n->move(&geometries, nullptr);
}

TEST_F(RigidSets3, MergedSetsAbsorbAndDissolve)
{
    set_g_node3* a = set();
    g_node* a1 = member(a);
    g_node* a2 = member(a, {1, 0, 0});
    join(a1, point({9, 9, 9}), ZEM3_DISTANCE, 1.0);
    a->reset_for_evaluation();
    set_g_node3* b = set();
    g_node* b1 = member(b, {2, 0, 0});
    set_g_node3* c = set();
    g_node* c1 = member(c, {3, 0, 0});
    c->toggle_fixed();

    // The membership records move to m, which becomes the owning set, while the home set stays a.
    // That difference is what lets a dissolution send every member back to the right set.
    merged_set3* m = merged_set3::make_subset(a, &geometries);
    EXPECT_EQ(m->as_merged_set(), m);
    EXPECT_EQ(m->has_internal_geometry(), 1);
    EXPECT_EQ(m->kind(), ZEM3_SET);
    EXPECT_EQ(a->absorbing, m);
    EXPECT_EQ(a1->owning_set(), m);
    EXPECT_EQ(a2->owning_set(), m);
    EXPECT_EQ(a1->home_set(), a);
    EXPECT_TRUE(a->members.empty());
    EXPECT_EQ(named_sets(m), std::vector<set_g_node3*>{a});
    EXPECT_EQ(m->is_fixed(), 0);

    m->absorb(b, fit_for(b));
    m->absorb(c, fit_for(c));
    EXPECT_EQ(b1->owning_set(), m);
    EXPECT_EQ(c1->owning_set(), m);
    EXPECT_EQ(b->absorbing, m);
    EXPECT_EQ(c->absorbing, m);
    EXPECT_EQ(m->is_fixed(), 1);  // it took a fixed set
    std::vector<set_g_node3*> abc{a, b, c};
    std::sort(abc.begin(), abc.end());
    EXPECT_EQ(named_sets(m), abc);
    EXPECT_EQ(m->fit_groups(), 1);

    // A motion given to a member while merged must not survive the dissolution. The shift is there
    // to prove that the placement is reset to the identity.
    a1->geometry.set_transforms[0] = shift({1, 0, 0});
    const int passive_before = a2->is_passive_member();
    m->dissolve();  // the merged set discards itself
    EXPECT_EQ(sets_in_list(), 3);
    EXPECT_EQ(a1->owning_set(), a);
    EXPECT_EQ(a2->owning_set(), a);
    EXPECT_EQ(b1->owning_set(), b);
    EXPECT_EQ(c1->owning_set(), c);
    for (set_g_node3* s : {a, b, c})
        EXPECT_EQ(s->absorbing, nullptr);
    EXPECT_EQ(a1->geometry.set_transforms[0].is_identity(), 1);
    EXPECT_EQ(a1->is_working_member(), 1);
    EXPECT_EQ(a2->is_passive_member(), passive_before);
    // The records have moved between lists twice, and the active counts must have followed them.
    // Their sum over the three sets has to match the members that report themselves as working.
    EXPECT_EQ(a->members.active_count + b->members.active_count + c->members.active_count,
              (a1->is_working_member() + a2->is_working_member() + b1->is_working_member() +
               c1->is_working_member()));
}

TEST_F(RigidSets3, AbsorbingAMergedSetNamesEachSetOnce)
{
    set_g_node3* a = set();
    g_node* a1 = member(a);
    set_g_node3* b = set();
    g_node* b1 = member(b, {1, 0, 0});
    merged_set3* m1 = merged_set3::make_subset(a, &geometries);
    merged_set3* m2 = merged_set3::make_subset(b, &geometries);
    // After this, a is named once by m1 and once by m2, so merging the two has to drop one of the
    // records.
    new group_fit3(a, &m2->group_fits);  // a named twice once they merge
    EXPECT_EQ(sets_in_list(), 4);
    // No fit record is passed, since a merged source brings its own. m2 is destroyed by the call
    // and must not be used again; b1 keeps b, not m2, as its home set.
    m1->absorb(m2, nullptr);
    EXPECT_EQ(sets_in_list(), 3);  // the merged source is destroyed
    std::vector<set_g_node3*> ab{a, b};
    std::sort(ab.begin(), ab.end());
    EXPECT_EQ(named_sets(m1), ab);
    EXPECT_EQ(a->absorbing, m1);
    EXPECT_EQ(b->absorbing, m1);
    EXPECT_EQ(b1->owning_set(), m1);
    EXPECT_EQ(b1->home_set(), b);
    // Merging must leave no mark bit taken, or later walks would have fewer to use.
    EXPECT_EQ(node_mark3::word(), 0u);
    m1->dissolve();
    EXPECT_EQ(a1->owning_set(), a);
    EXPECT_EQ(b1->owning_set(), b);
    EXPECT_EQ(sets_in_list(), 2);
}

TEST_F(RigidSets3, AJoinBetweenTwoSetsLiesInsideOnceBothAreMerged)
{
    set_g_node3* a = set();
    g_node* a1 = member(a);
    set_g_node3* b = set();
    g_node* b1 = member(b, {1, 0, 0});
    d_node* d = join(a1, b1, ZEM3_DISTANCE, 1.0);
    a->reset_for_evaluation();
    b->reset_for_evaluation();
    // One record links both ends: ends[0] sits with a and ends[1] with b. Each set counts its own
    // end as active, because the constraint leads out of it.
    auto* j = new set_join3(&joins, d->first_end, a, d->second_end(), b);
    EXPECT_EQ(a->join_ends.active_count, 1);
    EXPECT_EQ(b->join_ends.active_count, 1);
    EXPECT_EQ(j->ends[0]->partner, j->ends[1]);

    merged_set3* m = merged_set3::make_subset(a, &geometries);
    EXPECT_EQ(j->ends[0]->current_set(), m);
    // Only one end has moved into m so far. Its partner is still in b, so the constraint still
    // leads out of the merged set and the end stays active.
    EXPECT_EQ(j->ends[0]->active, 1);
    EXPECT_EQ(d->ends_set_aside(), 0);
    m->absorb(b, fit_for(b));
    // The constraint now lies inside the merged set.
    EXPECT_EQ(d->ends_set_aside(), 1);
    EXPECT_EQ(d->status(), 7);
    EXPECT_EQ(j->ends[1]->current_set(), m);
    EXPECT_EQ(m->join_ends.active_count, 0);
    EXPECT_EQ(a1->is_passive_member(), 1);
    EXPECT_EQ(b1->is_passive_member(), 1);

    // Dissolving undoes all of this: the constraint returns to status 2, and each join end goes
    // back to its own set and is counted there again.
    m->dissolve();
    EXPECT_EQ(d->ends_set_aside(), 0);
    EXPECT_EQ(d->status(), 2);
    EXPECT_EQ(j->ends[0]->current_set(), a);
    EXPECT_EQ(j->ends[1]->current_set(), b);
    EXPECT_EQ(a->join_ends.active_count, 1);
    EXPECT_EQ(b->join_ends.active_count, 1);
    EXPECT_EQ(a1->owning_set(), a);
    EXPECT_EQ(b1->owning_set(), b);
    joins.delete_all();
    EXPECT_TRUE(a->join_ends.empty());
    EXPECT_TRUE(b->join_ends.empty());
    EXPECT_EQ(a->join_ends.active_count, 0);
}

TEST_F(RigidSets3, MergingAlongJoinsAndTakingMembersBack)
{
    set_g_node3* a = set();
    g_node* a1 = member(a);
    a->toggle_fixed();
    set_g_node3* b = set();
    g_node* b1 = member(b, {1, 0, 0});
    g_node* b2 = member(b, {2, 0, 0});
    d_node* d = join(a1, b1, ZEM3_DISTANCE, 1.0);
    auto* j = new set_join3(&joins, d->first_end, a, d->second_end(), b);
    pointer_stack3 ends;
    ends.push(j->ends[1]);
    // Only the member at the pushed end is taken. b2 stays in b, and since b is not wholly
    // absorbed, m names a alone; b1 still finds its way back to b through its home set.
    merged_set3* m = merged_set3::merge_sets(ends, a, &geometries);
    EXPECT_EQ(b1->owning_set(), m);
    EXPECT_EQ(b2->owning_set(), b);
    EXPECT_EQ(j->ends[1]->current_set(), m);
    EXPECT_EQ(m->is_fixed(), 1);
    EXPECT_EQ(named_sets(m), std::vector<set_g_node3*>{a});
    m->dissolve();
    EXPECT_EQ(b1->owning_set(), b);
    EXPECT_EQ(j->ends[1]->current_set(), b);
    EXPECT_EQ(sets_in_list(), 2);

    // Taking members into another merged set.
    merged_set3* ma = merged_set3::make_subset(a, &geometries);
    merged_set3* mb = merged_set3::make_subset(b, &geometries);
    EXPECT_EQ(j->ends[1]->current_set(), mb);
    pointer_stack3 taken;
    taken.push(j->ends[1]);
    // b1 goes over to ma together with its join end, and what is left of mb dissolves, which sends
    // b2 home. The sets remaining are a, b and ma.
    mb->take_members(ma, taken);  // mb dissolves and is gone
    EXPECT_EQ(sets_in_list(), 3);
    EXPECT_EQ(b1->owning_set(), ma);
    EXPECT_EQ(b1->home_set(), b);
    EXPECT_EQ(b2->owning_set(), b);
    // b2 went home with the dissolution, so b is no longer absorbed.
    EXPECT_EQ(b->absorbing, nullptr);
    EXPECT_EQ(j->ends[1]->current_set(), ma);
    ma->dissolve();
    EXPECT_EQ(b1->owning_set(), b);
    EXPECT_EQ(a1->owning_set(), a);
    EXPECT_EQ(j->ends[0]->current_set(), a);
    EXPECT_EQ(j->ends[1]->current_set(), b);
    EXPECT_EQ(b->absorbing, nullptr);

    // A set whose only member is taken is absorbed by the taking set.
    set_g_node3* e = set();
    g_node* e1 = member(e, {5, 0, 0});
    d_node* d2 = join(a1, e1, ZEM3_DISTANCE, 5.0);
    auto* j2 = new set_join3(&joins, d2->first_end, a, d2->second_end(), e);
    merged_set3* ma2 = merged_set3::make_subset(a, &geometries);
    merged_set3* me = merged_set3::make_subset(e, &geometries);
    pointer_stack3 taken2;
    taken2.push(j2->ends[1]);
    // Taking e1 leaves no member to send home, so unlike b above, e counts as absorbed by the
    // taking set until that set dissolves.
    me->take_members(ma2, taken2);
    EXPECT_EQ(e1->owning_set(), ma2);
    EXPECT_EQ(e->absorbing, ma2);
    ma2->dissolve();
    EXPECT_EQ(e1->owning_set(), e);
    EXPECT_EQ(e->absorbing, nullptr);
    EXPECT_EQ(sets_in_list(), 3);
}

TEST_F(RigidSets3, MergedSetsMoveTheirSourcesAndSuspendedMembersFollowHome)
{
    set_g_node3* a = set();
    g_node* a1 = member(a);
    merged_set3* m = merged_set3::make_subset(a, &geometries);
    const rigid_transform3 home = turn(0.4);
    const rigid_transform3 merged = shift({0, 3, 0});
    a->geometry.set_transforms[0] = home;
    m->geometry.set_transforms[0] = merged;
    a1->membership->suspended = 1;
    // The order matters: the merged motion goes onto a first, and only then does the suspended a1
    // copy a's placement. Done the other way round, a1 would receive the turn without the shift.
    m->follow_home_sets();  // a merged set: onto its sources first
    expect_same(a->geometry.set_transforms[0], then(home, merged));
    expect_same(a1->geometry.set_transforms[0], then(home, merged));
    // A fixed home set is not followed.
    a->toggle_fixed();
    a1->geometry.set_transforms[0] = rigid_transform3();
    // The qualified call runs the plain set's version and leaves out the step onto the sources, so
    // this checks only whether a member follows its fixed home set.
    m->set_g_node3::follow_home_sets();
    EXPECT_EQ(a1->geometry.set_transforms[0].is_identity(), 1);
    a->toggle_fixed();
    m->dissolve();
}

TEST_F(RigidSets3, MarksFromMembersAndReportsToThem)
{
    set_g_node3* s = set();
    g_node* p = member(s);
    g_node* q = member(s, {1, 0, 0});
    struct row {
        const char* name;
        std::int32_t p_status, q_status, q_value;
        std::int32_t status, value;
    };
    const row rows[] = {
        {"both found again", 8, 8, 0, 8, 0},
        {"one moved", 9, 8, 0, 9, 0},
        {"one turned", 8, 8, 8, 8, 8},
        {"moved and turned", 9, 9, 8, 9, 8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The starting status 9 and value 5 differ from what most rows expect, so a result that
        // was never written shows up. Any member with status 9 leaves the set at 9, otherwise it
        // becomes 8; a member's value of 8 is passed on independently, as in the third row.
        s->set_status(9);
        s->underdefined_value = 5;
        p->set_status(r.p_status);
        q->set_status(r.q_status);
        q->underdefined_value = r.q_value;
        s->mark_from_members();
        EXPECT_EQ(s->status(), r.status);
        EXPECT_EQ(s->underdefined_value, r.value);
    }
    // Not placed, or fixed: unchanged.
    s->set_status(7);
    s->mark_from_members();
    EXPECT_EQ(s->status(), 7);
    s->set_status(9);
    s->toggle_fixed();
    s->mark_from_members();
    EXPECT_EQ(s->status(), 9);
    s->toggle_fixed();

    // A fixed merged set tells the members of unfixed home sets.
    set_g_node3* fixed_home = set();
    g_node* f = member(fixed_home, {2, 0, 0});
    fixed_home->toggle_fixed();
    merged_set3* m = merged_set3::make_subset(s, &geometries);
    m->absorb(fixed_home, fit_for(fixed_home));
    ASSERT_EQ(m->is_fixed(), 1);
    for (int flag : {1, 0}) {
        for (g_node* g : {p, q, f})
            g->set_reported(ZEM3_G_UNKNOWN);
        m->report_to_members(flag);
        EXPECT_EQ(p->reported(), flag ? ZEM3_G_UNDER_DEFINED : ZEM3_G_WELL_DEFINED);
        EXPECT_EQ(q->reported(), flag ? ZEM3_G_UNDER_DEFINED : ZEM3_G_WELL_DEFINED);
        EXPECT_EQ(f->reported(), ZEM3_G_UNKNOWN);
    }
    m->dissolve();
}

TEST_F(RigidSets3, TheIteratorsAndTheDestructionOfASet)
{
    set_g_node3* a = set();
    g_node* p = member(a);
    g_node* loose = point({1, 0, 0});
    set_g_node3* b = set();
    g_node* q = member(b, {2, 0, 0});
    std::vector<set_g_node3*> seen;
    set_iterator3 sets(geometries);
    for (set_g_node3* s = sets.first(); s; s = sets.next())
        seen.push_back(s);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(std::count(seen.begin(), seen.end(), a) == 1 && std::count(seen.begin(), seen.end(), b) == 1);
    std::vector<g_node*> geometry;
    geometry_iterator3 g(geometries);
    for (g_node* n = g.first(); n; n = g.next())
        geometry.push_back(n);
    // The three are p, loose and q: this iterator yields points whether or not they belong to a
    // set, and passes over the sets in the same list.
    EXPECT_EQ(geometry.size(), 3u);
    for (g_node* n : geometry)
        EXPECT_EQ(n->as_set(), nullptr);
    (void)loose;

    // Destroying a set: its members leave, its joins and own nodes go.
    d_node* d = join(p, q, ZEM3_DISTANCE, 2.0);
    new set_join3(&joins, d->first_end, a, d->second_end(), b);
    records.emplace_back(ZEM3_POINT);
    new g_node(&records.back(), &a->own_nodes, 0);
    EXPECT_EQ(a->own_nodes.empty(), false);
    // a is gone after this call. The join record goes with it, including the end linked into b,
    // which lives on with an empty list and a count of zero; q keeps its membership.
    a->destroy();
    EXPECT_EQ(p->membership, nullptr);
    EXPECT_TRUE(joins.empty());
    EXPECT_TRUE(b->join_ends.empty());
    EXPECT_EQ(b->join_ends.active_count, 0);
    EXPECT_EQ(q->owning_set(), b);
}

TEST_F(RigidSets3, GroupFitsOfTypeZeroMoveNothing)
{
    set_g_node3* a = set();
    merged_set3* m = merged_set3::make_subset(a, &geometries);
    EXPECT_EQ(m->fit_groups(), 1);
    auto* odd = new group_fit3(a, &m->group_fits);
    // One record whose evaluation returns 0 makes the whole fit return 0, even though the type-0
    // record beside it succeeds.
    odd->type = 4;
    EXPECT_EQ(odd->evaluate(), 0);
    EXPECT_EQ(m->fit_groups(), 0);
    // A merged set is never named: it does not outlive its absorption.
    EXPECT_EQ(fit_for(m)->named_set(), nullptr);
    m->dissolve();
}

}  // namespace

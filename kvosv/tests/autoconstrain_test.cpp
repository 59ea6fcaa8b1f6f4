// Autoconstrain through the dimension system: which nearly satisfied
// constraints become candidates, the order they are tried in, what a host
// that adopts the offered constraints ends with, and that an abort leaves
// nothing behind.

#include "autodimension_fixture.h"
#include "evaluation/reduction_rules.h"
#include "model/node_heap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Largest gap the tests let autoconstrain close. The sketches place near misses at 1e-4 to 3e-4,
// inside it, and misses at a whole unit or more, far outside, so rounding can't tip a case.
constexpr double near = 1e-3;
// The same bound for directions: a line along (1, 2e-4) is about 2e-4 rad off (1, 0) and passes.
constexpr double turn = 1e-3;

// Reads the status left by the last evaluation, so evaluate the sketch before calling it.
int under_defined_count(sketch_builder& s, std::initializer_list<g_node*> nodes)
{
    int n = 0;
    for (g_node* g : nodes)
        n += s.status(g) == G_UNDER_DEFINED;
    return n;
}

// The members of every set, wherever the sets are listed.
int set_members(system_core& c)
{
    // The cast relies on these five lists holding g_nodes. Nodes without a member list add
    // nothing, so comparing the sum before and after a call shows whether a set lost members,
    // wherever the set is listed by then.
    int n = 0;
    for (const g_node_list* l : {&c.geometry_list, &c.work_lists[0], &c.work_lists[1], &c.work_lists[2],
                                 &c.fourth_work_list})
        l->for_each([&](node_link* x) {
            if (::member_list* m = static_cast<g_node*>(x)->member_list())
                n += m->count();
        });
    return n;
}

// Uses EXPECT rather than ASSERT, so one run reports each leftover. An evaluation ends with
// evaluation_state 1, as the abort test checks; 0 here means that result was dropped and the
// sketch needs evaluating again before its statuses are used.
void expect_nothing_left(system_core& c, const std::string& what)
{
    EXPECT_EQ(c.candidate_heap, nullptr) << what;
    EXPECT_EQ(c.candidate_geometry_list, nullptr) << what;
    EXPECT_EQ(c.candidate_lists[0].count(), 0) << what;
    EXPECT_EQ(c.pending_internal_d_node, nullptr) << what;
    EXPECT_EQ(c.evaluation_state, 0) << what;
    EXPECT_EQ(c.analysis_state, 0) << what;
    EXPECT_EQ(c.settings()->node_transform_mode, 0) << what;
}

// The prune sweeps the evaluations run: one each on a sketch the rules leave
// as it is.
int sweeps = 0;
// Hands the arguments and the result straight through, so counting doesn't alter the evaluation.
// The counter is global because the hook is a plain function that can't carry state.
int counting_rule_chain(system_core& core, node_list& a, node_list& b, int prune)
{
    ++sweeps;
    return reduction::default_rule_chain(core, a, b, prune);
}

// The points are 1e-5 apart, well inside the tolerance, so distance alone would make them a
// candidate; both being fixed is what rules them out.
TEST(autoconstrain, nothing_under_defined_gives_no_candidate)
{
    sketch_builder s;
    s.fix(s.add_point(0.0, 0.0));
    s.fix(s.add_point(1e-5, 0.0));
    s.evaluate();
    proposal_host host(s.system);
    system_core& core = *s.system->core();
    const int d_nodes = core.d_node_list.count();
    // Zeroed after the set-up evaluation and before the hook goes in, so just the sweeps run
    // inside autoconstrain count.
    sweeps = 0;
    core.prune_rule_chain = counting_rule_chain;
    s.system->autoconstrain(near, turn, ZEM_IDENTICAL);
    core.prune_rule_chain = nullptr;
    EXPECT_EQ(sweeps, 1) << "evaluated once";
    EXPECT_TRUE(host.offered.empty());
    EXPECT_EQ(core.d_node_list.count(), d_nodes);
    expect_nothing_left(core, "nothing under defined");
}

// type is what autoconstrain is asked for and offered_type what the host must receive. They can
// differ: asking for ZEM_IDENTICAL on two points offers ZEM_COINCIDENT. With offered 0 the
// offered_type is never compared.
struct candidate_row {
    const char* what;
    int type;
    std::function<void(sketch_builder&)> build;
    std::size_t offered;
    int offered_type;
    bool help_point;
};

TEST(autoconstrain, candidates_by_type)
{
    const candidate_row rows[] = {
        {"identical points: a coincidence", ZEM_IDENTICAL, [](sketch_builder& s) {
             s.fix(s.add_point(0.0, 0.0));
             s.add_point(2e-4, 0.0);
         },
         1, ZEM_COINCIDENT, false},
        {"a point close to a circle: with the circle's help place", ZEM_COINCIDENT, [](sketch_builder& s) {
             s.fix(s.add_circle(0.0, 0.0, 2.0));
             // The point is 2.0002 from the centre of a circle of radius 2, a gap of 2e-4.
             s.add_point(2.0 + 2e-4, 0.0);
         },
         1, ZEM_COINCIDENT, true},
        {"two nearly parallel lines of different classes, a third of the first class adds none", ZEM_PARALLEL,
         [](sketch_builder& s) {
             g_node* a = s.add_line(0.0, 0.0, 1.0, 0.0);
             g_node* b = s.add_line(0.0, 2.0, 1.0, 0.0);
             s.fix(a);
             // This puts a and b in one parallel class. The third line is within tolerance of
             // both, yet one offer is expected, since being parallel to either makes it parallel
             // to the other.
             s.constrain(ZEM_PARALLEL, a, b);
             s.add_line(0.0, 5.0, 1.0, 2e-4);
         },
         1, ZEM_PARALLEL, false},
        {"two members of one set: nothing", ZEM_IDENTICAL, [](sketch_builder& s) {
             g_node* set = s.add_set();
             s.add_to_set(s.add_point(0.0, 0.0), set);
             // The same 2e-4 gap as in the next row, where one point lies outside the set and the
             // pair is offered.
             s.add_to_set(s.add_point(2e-4, 0.0), set);
         },
         0, 0, false},
        {"a set member and a point outside", ZEM_IDENTICAL, [](sketch_builder& s) {
             g_node* set = s.add_set();
             s.add_to_set(s.add_point(0.0, 0.0), set);
             s.add_to_set(s.add_point(5.0, 0.0), set);
             s.add_point(2e-4, 0.0);
         },
         1, ZEM_COINCIDENT, false},
        {"far apart: nothing", ZEM_COINCIDENT, [](sketch_builder& s) {
             s.fix(s.add_circle(0.0, 0.0, 2.0));
             s.add_point(3.0, 0.0);
         },
         0, 0, false},
        {"a coincidence the sketch already holds is refused by the check", ZEM_COINCIDENT, [](sketch_builder& s) {
             g_node* l = s.add_line(0.0, 0.0, 1.0, 0.0);
             s.fix(l);
             // The point lies exactly on the line, so its gap of zero qualifies; the existing
             // constraint is what makes a further one redundant.
             s.constrain(ZEM_COINCIDENT, s.add_point(1.0, 0.0), l);
         },
         0, 0, false},
    };
    for (const candidate_row& r : rows) {
        sketch_builder s;
        r.build(s);
        s.evaluate();
        // Created after the evaluation because its constructor installs the global callbacks; what
        // it records then comes from autoconstrain alone.
        proposal_host host(s.system);
        system_core& core = *s.system->core();
        const int d_nodes = core.d_node_list.count();
        const int member_count = set_members(core);
        s.system->autoconstrain(near, turn, ZEM_d_type(r.type));
        ASSERT_EQ(host.offered.size(), r.offered) << r.what;
        for (const proposal_call& c : host.offered)
            EXPECT_EQ(c.type, r.offered_type) << r.what;
        // The host adopts nothing by default, so an unchanged count shows that constraints added
        // for trial were taken out again.
        EXPECT_EQ(core.d_node_list.count(), d_nodes) << r.what;
        expect_nothing_left(core, r.what);
        // Every set holds its members again.
        EXPECT_EQ(set_members(core), member_count) << r.what;
        if (r.help_point && !host.offered.empty()) {
            // Either side may carry the help point, as the order of the two geometries isn't part
            // of the check.
            EXPECT_TRUE(host.offered[0].p1 || host.offered[0].p2) << r.what;
        }
    }
}

// Both pairs have a gap of 2e-4 and one fixed member, while the cross pairs are about 5 apart. The
// pair with the fixed point is created first but expected last, so creation order can't produce
// the expected result.
TEST(autoconstrain, equal_candidates_are_tried_free_geometry_first)
{
    sketch_builder s;
    // Two point-line coincidences: one on a free point, one on a fixed one.
    g_node* fixed_point = s.add_point(0.0, 5.0 + 2e-4);
    g_node* free_line = s.add_line(0.0, 5.0, 1.0, 0.0);
    g_node* free_point = s.add_point(3.0, 2e-4);
    g_node* fixed_line = s.add_line(0.0, 0.0, 1.0, 0.0);
    s.fix(fixed_point);
    s.fix(fixed_line);
    s.evaluate();
    proposal_host host(s.system);
    s.system->autoconstrain(near, turn, ZEM_COINCIDENT);
    ASSERT_EQ(host.offered.size(), 2u);
    EXPECT_EQ(host.offered[0].n1, free_point);
    EXPECT_EQ(host.offered[0].n2, fixed_line);
    EXPECT_EQ(host.offered[1].n1, fixed_point);
    EXPECT_EQ(host.offered[1].n2, free_line);
}

TEST(autoconstrain, adopted_candidates_become_the_hosts_constraints)
{
    for (bool adopt : {true, false}) {
        sketch_builder s;
        g_node* a = s.add_point(0.0, 0.0);
        // About 2.2e-4 from a, as d is 3e-4 from c; the two pairs are some 7 units apart, so
        // exactly two candidates arise.
        g_node* b = s.add_point(2e-4, 1e-4);
        g_node* c = s.add_point(5.0, 5.0);
        g_node* d = s.add_point(5.0, 5.0 + 3e-4);
        s.fix(a);
        s.fix(c);
        s.evaluate();
        const int under_before = under_defined_count(s, {b, d});
        ASSERT_EQ(under_before, 2);
        proposal_host host(s.system);
        host.accept = [&](const proposal_call&) { return adopt; };
        system_core& core = *s.system->core();
        const int d_nodes = core.d_node_list.count();
        s.system->autoconstrain(near, turn, ZEM_IDENTICAL);
        const std::string what = adopt ? "adopts" : "adopts none";
        ASSERT_EQ(host.offered.size(), 2u) << what;
        expect_nothing_left(core, what);
        // Each adoption adds one constraint from inside the callback. Exactly two more means the
        // host's own survive the clean-up and no trial constraint stays beside them.
        EXPECT_EQ(core.d_node_list.count(), d_nodes + (adopt ? 2 : 0)) << what;
        for (void* n : host.adopted)
            EXPECT_NE(n, nullptr) << what;
        // Needed because autoconstrain leaves the evaluation state at 0. With both offers adopted,
        // b and d are tied to fixed points and none stays under defined.
        s.evaluate();
        EXPECT_EQ(under_defined_count(s, {b, d}), adopt ? 0 : 2) << what;
    }
}

// Aborts one poll later on each round, with a fresh sketch, until a run finishes before its abort
// is due. If a full run polls 8 times, round 9 sees 8 < 9 and ends the loop.
TEST(autoconstrain, an_abort_discards_everything_the_call_made)
{
    int completed_at = 0;
    for (int n = 1; n < 300 && !completed_at; ++n) {
        sketch_builder s;
        s.fix(s.add_point(0.0, 0.0));
        s.add_point(2e-4, 0.0);
        s.fix(s.add_circle(9.0, 0.0, 2.0));
        s.add_point(11.0 + 1e-4, 0.0);
        s.evaluate();
        proposal_host host(s.system);
        // Adopting lets an abort also fall after the host has added constraints of its own.
        host.accept = [](const proposal_call&) { return true; };
        system_core& core = *s.system->core();
        host.abort_from = n;
        s.system->autoconstrain(near, turn, ZEM_COINCIDENT);
        const std::string what = "abort from poll " + std::to_string(n);
        if (n == 1) {
            // The first poll comes before anything is done.
            EXPECT_EQ(core.evaluation_state, 1) << what;
            EXPECT_EQ(core.candidate_heap, nullptr) << what;
            continue;
        }
        expect_nothing_left(core, what);
        if (host.polls < n)
            completed_at = n;
        // The host answers 1 from poll n on, so without this reset a poll during the next
        // evaluation would abort it too.
        host.abort_from = 0;
        s.evaluate();
        EXPECT_EQ(core.evaluation_state, 1) << what;
    }
    // Requires at least five polls in a full run, so several stages were interrupted. It also
    // fails if no run completed within the 299 rounds, as completed_at then stays 0.
    EXPECT_GT(completed_at, 5);
}

}  // namespace

// Proposed dimensions: which candidates an evaluated sketch gives (with and
// without masks), how the host's weights and the dimension check drop them,
// how each surviving candidate is tried and offered, what a host that adopts
// proposals ends with, and that an abort leaves nothing behind.

#include "autodimension_fixture.h"
#include "model/node_heap.h"
#include "model/r_node.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace {

// A snapshot of list sizes, taken before and after a call. Equal snapshots show that the nodes
// added for trials are off the lists again, but not that each list still holds the same nodes.
struct sketch_counts {
    int d_nodes, r_nodes, internal_d, internal_r, trial_d, trial_r, geometry;
    bool operator==(const sketch_counts& o) const
    {
        return d_nodes == o.d_nodes && r_nodes == o.r_nodes && internal_d == o.internal_d &&
               internal_r == o.internal_r && trial_d == o.trial_d && trial_r == o.trial_r && geometry == o.geometry;
    }
};

sketch_counts counts(system_core& c)
{
    // The values fill the struct by position, so their order must follow the field order. The last
    // one sums four lists because a geometry sits in different lists at different stages: one that
    // only moves between them leaves the sum unchanged, while a lost or extra one changes it.
    return {c.d_node_list.count(),          c.r_node_list.count(),         c.internal_d_node_list.count(),
            c.internal_r_node_list.count(), c.candidate_lists[0].count(), c.candidate_lists[1].count(),
            c.geometry_list.count() + c.work_lists[1].count() + c.work_lists[2].count() +
                c.fourth_work_list.count()};
}

// What a call leaves behind that only the call itself may hold.
void expect_nothing_left(system_core& c, const std::string& what)
{
    // All checks are non-fatal, so one run reports every leftover, with the text in what naming
    // the case. The tests use this after completed calls and after aborted ones alike, so both
    // ways out of the call must give up the same state.
    EXPECT_EQ(c.candidate_heap, nullptr) << what;
    EXPECT_EQ(c.candidate_geometry_list, nullptr) << what;
    EXPECT_EQ(c.candidate_lists[0].count(), 0) << what;
    EXPECT_EQ(c.candidate_lists[1].count(), 0) << what;
    EXPECT_EQ(c.mask_tables[0], nullptr) << what;
    EXPECT_EQ(c.mask_tables[1], nullptr) << what;
    EXPECT_EQ(c.pending_internal_d_node, nullptr) << what;
    EXPECT_EQ(c.pending_internal_r_node, nullptr) << what;
    EXPECT_EQ(c.settings()->node_transform_mode, 0) << what;
}

// Three points, the first fixed, evaluated: the two others are under defined.
void three_points(sketch_builder& s, double cx = 1.0)
{
    s.fix(s.add_point(0.0, 0.0));
    s.add_point(4.0, 0.0);
    // With cx 0 the three distances are 4, 3 and 5, all different, which the test of the trial
    // order relies on. With the default 1 they are 4, the root of 10 and the root of 18.
    s.add_point(cx, 3.0);
    s.evaluate();
}

// Returns what report_balance prints on standard output. The flush before the capture keeps text
// that is already buffered out of the result, and the one after the report gets the report into
// it. Google Test allows one capture of standard output at a time, so calls must not be nested.
std::string balance_text(dimension_system* system)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    report_balance(system);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Walks one sketch through the evaluation states. States 1 and 2 let the call run, the others make
// it answer that the sketch is not evaluated. A refused call must not reach the host at all, so
// the number of weighed candidates is compared as well as the answer.
TEST(autodimension, needs_a_current_evaluation)
{
    sketch_builder s;
    g_node* a = s.add_point(0.0, 0.0);
    g_node* b = s.add_point(3.0, 4.0);
    s.fix(a);
    proposal_host host(s.system);
    system_core& core = *s.system->core();
    EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_NOT_EVALUATED) << "never evaluated";
    EXPECT_TRUE(host.weighed.empty());

    s.evaluate();
    s.re_evaluate();
    ASSERT_EQ(core.evaluation_state, 2);
    EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED) << "right after re_evaluate";
    // Two points make one pair, hence one distance. The earlier refused call added nothing to this
    // count.
    EXPECT_EQ(host.weighed_of(ZEM_DISTANCE), 1);

    // The state a drag, a move or a trial leaves: nothing is generated.
    for (int state : {0, 3, 4, 5, 6}) {
        // The state is written straight into the core, so the geometry and the graph stay as the
        // last evaluation left them and the state alone decides the answer.
        core.evaluation_state = state;
        const std::size_t before = host.weighed.size();
        EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_NOT_EVALUATED) << "state " << state;
        EXPECT_EQ(host.weighed.size(), before) << "state " << state;
    }
    // The loop ends with state 6; this puts back the value that a finished evaluation leaves.
    core.evaluation_state = 1;

    // After a real drag of the free point.
    s.evaluate();
    // A homogeneous matrix with the translation in its last column: x grows by 0.5 and y stays, so
    // the point goes from (3, 4) to (3.5, 4). Both 3 and 0.5 are exact in binary, which is why the
    // moved x can be compared without a tolerance below.
    double m[3][3] = {{1, 0, 0.5}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(SOLVdrag(s.system, 0, 1, &b, nullptr, m), 1);
    ASSERT_EQ(core.evaluation_state, 3);
    const std::size_t before = host.weighed.size();
    EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_NOT_EVALUATED) << "after a drag";
    EXPECT_EQ(host.weighed.size(), before);
    EXPECT_EQ(s.record<point>(1).x, 3.5) << "the drag moved the free point";
    s.evaluate();
    EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED) << "evaluated again";
}

// Candidates the host is asked to weigh, by sketch (the host rejects all, so
// nothing is tried).
struct candidate_row {
    const char* what;
    std::function<void(sketch_builder&)> build;
    // Distances have a range because a circle and a line give one candidate for each attachment
    // pair, and the test does not pin that number. Angles and radii are compared exactly.
    int distances_min, distances_max, angles, radii;
};

// Each row gets a fresh sketch, since candidates depend on everything in it. The negative weight
// drops each candidate after it is counted, so the counts show what was generated, and the sketch
// must come out with the same list sizes and states as it went in.
TEST(autodimension, candidates_by_sketch)
{
    const candidate_row rows[] = {
        {"two free points", [](sketch_builder& s) {
             s.add_point(0.0, 0.0);
             s.add_point(3.0, 4.0);
         },
         1, 1, 0, 0},
        {"a circle and a line: one per attachment pair", [](sketch_builder& s) {
             s.add_circle(0.0, 0.0, 1.0);
             s.add_line(0.0, 3.0, 1.0, 0.2);
         },
         1, 20, 0, 1},
        {"two parallel lines", [](sketch_builder& s) {
             // The parallel constraint already settles the angle, so no angle is proposed, and it
             // gives the two lines a distance that can be: one candidate.
             g_node* a = s.add_line(0.0, 0.0, 1.0, 0.0);
             g_node* b = s.add_line(0.0, 2.0, 1.0, 0.0);
             s.constrain(ZEM_PARALLEL, a, b);
         },
         1, 1, 0, 0},
        {"two crossing lines", [](sketch_builder& s) {
             // The directions (1, 0) and (1, 1) differ, so the lines meet and have no distance to
             // dimension. The angle between them is the one candidate.
             s.add_line(0.0, 0.0, 1.0, 0.0);
             s.add_line(0.0, 2.0, 1.0, 1.0);
         },
         0, 0, 1, 0},
        {"a point and a fixed point", [](sketch_builder& s) {
             s.fix(s.add_point(0.0, 0.0));
             s.add_point(1.0, 1.0);
         },
         1, 1, 0, 0},
        {"two fixed points", [](sketch_builder& s) {
             s.fix(s.add_point(0.0, 0.0));
             s.fix(s.add_point(1.0, 1.0));
         },
         0, 0, 0, 0},
        {"a set stands for its members, never paired among themselves", [](sketch_builder& s) {
             // Three points would make three pairs. The pair inside the set, at distance 3, is
             // left out, and the outside point is paired with each member: two candidates.
             g_node* set = s.add_set();
             s.add_to_set(s.add_point(0.0, 0.0), set);
             s.add_to_set(s.add_point(3.0, 0.0), set);
             s.add_point(1.0, 4.0);
         },
         2, 2, 0, 0},
        {"a point at a given distance from a fixed point", [](sketch_builder& s) {
             // The given distance of 5 is the one between (0, 0) and (3, 4). The free point can
             // still turn about the fixed one, but the only pair is already dimensioned, so
             // nothing is proposed.
             g_node* a = s.add_point(0.0, 0.0);
             s.fix(a);
             s.distance(a, s.add_point(3.0, 4.0), 5.0);
         },
         0, 0, 0, 0},
    };
    for (const candidate_row& r : rows) {
        sketch_builder s;
        r.build(s);
        s.evaluate();
        proposal_host host(s.system);
        host.weigh = [](const proposal_call&) { return -1.0; };
        system_core& core = *s.system->core();
        // Taken after the evaluation, so that the nodes the evaluation itself adds are not counted
        // as left behind by the call.
        const sketch_counts before = counts(core);
        EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED) << r.what;
        const int distances = host.weighed_of(ZEM_DISTANCE);
        EXPECT_GE(distances, r.distances_min) << r.what;
        EXPECT_LE(distances, r.distances_max) << r.what;
        EXPECT_EQ(host.weighed_of(ZEM_ANGLE), r.angles) << r.what;
        EXPECT_EQ(host.weighed_of(ZEM_RADIUS), r.radii) << r.what;
        EXPECT_TRUE(host.offered.empty()) << r.what;
        EXPECT_TRUE(counts(core) == before) << r.what;
        expect_nothing_left(core, r.what);
        EXPECT_EQ(core.evaluation_state, 1) << r.what;
        EXPECT_EQ(core.analysis_state, 1) << r.what;
    }
}

// The free point (3, 4) is 5 away from both (0, 0) and (6, 0), so the two distances place it
// fully. Unlike the rows above, the host has no part in the dropping here: it is not even asked
// for a weight.
TEST(autodimension, a_point_held_at_its_distance_is_not_a_candidate_again)
{
    sketch_builder s;
    g_node* a = s.add_point(0.0, 0.0);
    g_node* b = s.add_point(3.0, 4.0);
    g_node* c = s.add_point(6.0, 0.0);
    s.fix(a);
    s.fix(c);
    s.distance(a, b, 5.0);
    s.distance(c, b, 5.0);
    s.evaluate();
    ASSERT_EQ(s.status(b), G_WELL_DEFINED);
    proposal_host host(s.system);
    EXPECT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    // Every pair is fixed already: the check drops every candidate.
    EXPECT_TRUE(host.weighed.empty());
    EXPECT_TRUE(host.offered.empty());
}

TEST(autodimension, between_pairs_mask_proposes_only_its_pairs_once)
{
    sketch_builder s;
    g_node* p[3] = {s.add_point(0.0, 0.0), s.add_point(4.0, 0.0), s.add_point(0.0, 3.0)};
    s.evaluate();
    proposal_host host(s.system);
    host.weigh = [](const proposal_call&) { return -1.0; };
    g_node* first[1] = {p[0]};
    g_node* last[1] = {p[1]};
    // The count of 1 is the number of pairs, and the two arrays are read in step, first[i] with
    // last[i]. The other distances in this sketch are 3 and 5, so a value of 4 proves that the
    // right pair was proposed.
    s.system->add_autodimension_mask(ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE, ZEM_ADM_BETWEEN_PAIRS, 1, first,
                                     last, nullptr, nullptr);
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    ASSERT_EQ(host.weighed.size(), 1u);
    EXPECT_DOUBLE_EQ(host.weighed[0].value, 4.0);
    // The mask served one call: the next proposes every pair.
    host.weighed.clear();
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    EXPECT_EQ(host.weighed_of(ZEM_DISTANCE), 3);
}

// Each row adds one mask by kind, with no geometry given, to the same sketch. Two points make one
// distance, two crossing lines one angle, and one circle one radius. The circle has four partners,
// two points and two lines, with two pairs to each, which makes 8 distances.
TEST(autodimension, masks_by_kind)
{
    struct row {
        const char* what;
        int g1, g2, d, m;
        int distances, angles, radii;
    };
    // A mask that adds no record leaves the call unmasked.
    constexpr int unmasked = -1;
    // Two free points, a free circle and two crossing free lines.
    const row rows[] = {
        {"all distances between points", ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE, ZEM_ADM_ALL, 1, 0, 0},
        {"all angles between lines", ZEM_ADG_LINE, ZEM_ADG_LINE, ZEM_ADD_ANGLE, ZEM_ADM_ALL, 0, 1, 0},
        {"angles need oriented kinds", ZEM_ADG_POINT, ZEM_ADG_LINE, ZEM_ADD_ANGLE, ZEM_ADM_ALL, unmasked, 0, 0},
        {"all radii", ZEM_ADG_CIRCLE, ZEM_ADG_CIRCLE, ZEM_ADD_RADIUS, ZEM_ADM_ALL, 0, 0, 1},
        {"radius of a point kind adds nothing", ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_RADIUS, ZEM_ADM_ALL, unmasked, 0,
         0},
        {"distances from a circle: two pairs to each point and line", ZEM_ADG_CIRCLE, ZEM_ADG_ALL, ZEM_ADD_DISTANCE,
         ZEM_ADM_ALL, 8, 0, 0},
        {"symmetric pairs without symmetries", ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE,
         ZEM_ADM_SYMMETRIC_PAIRS, 0, 0, 0},
        {"between pairs with no pairs", ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE, ZEM_ADM_BETWEEN_PAIRS,
         unmasked, 0, 0},
    };
    for (const row& r : rows) {
        sketch_builder s;
        s.add_point(0.0, 0.0);
        s.add_point(4.0, 0.0);
        s.add_circle(9.0, 9.0, 1.0);
        s.add_line(0.0, 5.0, 1.0, 0.0);
        s.add_line(0.0, 7.0, 1.0, 1.0);
        s.evaluate();
        proposal_host host(s.system);
        host.weigh = [](const proposal_call&) { return -1.0; };
        s.system->add_autodimension_mask(ZEM_ad_g_type(r.g1), ZEM_ad_g_type(r.g2), ZEM_ad_d_type(r.d),
                                         ZEM_ad_mask(r.m), 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED) << r.what;
        // Copied out before the list is cleared, because the unmasked rows run a second call and
        // compare it with this one.
        const int got[3] = {host.weighed_of(ZEM_DISTANCE), host.weighed_of(ZEM_ANGLE), host.weighed_of(ZEM_RADIUS)};
        // A mask that adds no record is used up by no call, so the first call must propose just
        // what a second call without masks does. The host rejects everything, so both calls start
        // from the same sketch. The last check, more than two distances, keeps two empty results
        // from passing as equal.
        if (r.distances == unmasked) {
            host.weighed.clear();
            ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED) << r.what;
            EXPECT_EQ(got[0], host.weighed_of(ZEM_DISTANCE)) << r.what;
            EXPECT_EQ(got[1], host.weighed_of(ZEM_ANGLE)) << r.what;
            EXPECT_EQ(got[2], host.weighed_of(ZEM_RADIUS)) << r.what;
            EXPECT_GT(got[0], 2) << r.what;
        } else {
            EXPECT_EQ(got[0], r.distances) << r.what;
            EXPECT_EQ(got[1], r.angles) << r.what;
            EXPECT_EQ(got[2], r.radii) << r.what;
        }
        expect_nothing_left(*s.system->core(), r.what);
    }
}

// The points are 4 apart in x and 3 in y. Measured along the horizontal vector and along its
// quarter turn that gives 4 and 3, while the plain distance of 5 must not appear, since with masks
// only the masked candidates are proposed.
TEST(autodimension, directed_mask_measures_along_the_direction)
{
    sketch_builder s;
    g_node* a = s.add_point(0.0, 0.0);
    s.add_point(4.0, 3.0);
    s.fix(a);
    s.evaluate();
    proposal_host host(s.system);
    host.weigh = [](const proposal_call&) { return -1.0; };
    double horizontal[2] = {1.0, 0.0};
    s.system->add_autodimension_mask(ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DIRECTED_PERPENDICULAR, ZEM_ADM_ALL, 0,
                                     nullptr, nullptr, horizontal, nullptr);
    s.system->add_autodimension_mask(ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DIRECTED_PARALLEL, ZEM_ADM_ALL, 0,
                                     nullptr, nullptr, horizontal, nullptr);
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    // A multiset ignores the order of the candidates but keeps repeats, so a value proposed twice
    // would fail the comparison. The absolute value leaves the sign of a directed distance
    // untested.
    std::multiset<double> values;
    for (const proposal_call& c : host.weighed) {
        EXPECT_EQ(c.directed, 1);
        EXPECT_EQ(c.type, ZEM_FIXED_DIRECTION);
        values.insert(std::fabs(c.value));
    }
    // Along the vector, and along it turned a quarter turn.
    EXPECT_EQ(values, (std::multiset<double>{3.0, 4.0}));
}

TEST(autodimension, a_host_that_never_accepts_sees_each_candidate_once)
{
    sketch_builder s;
    g_node* a = s.add_point(0.0, 0.0);
    g_node* b = s.add_point(4.0, 0.0);
    g_node* c = s.add_point(1.0, 3.0);
    g_node* circle = s.add_circle(8.0, 8.0, 1.5);
    s.fix(a);
    s.distance(a, b, 4.0);
    s.evaluate();
    // Each trial puts a dimension into the sketch and evaluates it, which can change these
    // statuses. They must read the same once the last refused candidate is taken out again.
    const g_node_status before[4] = {s.status(a), s.status(b), s.status(c), s.status(circle)};
    system_core& core = *s.system->core();
    const sketch_counts kept = counts(core);
    proposal_host host(s.system);
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    ASSERT_FALSE(host.offered.empty());
    // The value is part of the key because a circle and another geometry can give two distances
    // with the same type and the same nodes, and those are different candidates.
    std::set<std::pair<std::pair<int, double>, std::pair<void*, void*>>> seen;
    for (const proposal_call& p : host.offered)
        EXPECT_TRUE(seen.insert({{p.type, p.value}, {p.n1, p.n2}}).second) << "offered twice";
    // Weighing comes before the trial and the offer, and a candidate can fall out in between, so
    // there may be fewer offers than weighings.
    EXPECT_LE(host.offered.size(), host.weighed.size());
    const g_node_status after[4] = {s.status(a), s.status(b), s.status(c), s.status(circle)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_TRUE(counts(core) == kept);
    expect_nothing_left(core, "never accepts");
    EXPECT_EQ(core.evaluation_state, 1);
    EXPECT_EQ(core.analysis_state, 1);
    // Evaluated as before: a second call offers the same again.
    const std::size_t first_round = host.offered.size();
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    // The host keeps adding to its list over both calls, so the same offers again double its size.
    EXPECT_EQ(host.offered.size(), 2 * first_round);
}

TEST(autodimension, a_host_that_accepts_every_proposal_ends_fully_dimensioned)
{
    struct row {
        const char* what;
        int fixed;  // how many of the three points the host fixes
        // Three points make three pairs. With two of them fixed, the pair between those two is no
        // candidate, so two distances are left to adopt.
        std::size_t adopted;
        g_node_status free_status;
        // Each free point has two freedoms and each distance removes one. One fixed point: 4
        // freedoms, 3 removed, 1 rigid, and 4 - 1 = 3. Two fixed points: 2 freedoms, 2 removed, 0
        // rigid. Both rows balance.
        int freedoms, removed, rigid;  // the balance once the proposals stop
    };
    // With one fixed point the three distances leave the turn about it: the
    // balance counts that turn as the sketch's own motion (a fixed point pins
    // two of the three placement freedoms, one is left), so freedoms less
    // rigid equals removed and the proposals stop with both points under
    // defined.
    const row rows[] = {
        {"one fixed point", 1, 3, G_UNDER_DEFINED, 4, 3, 1},
        {"two fixed points", 2, 2, G_WELL_DEFINED, 2, 2, 0},
    };
    for (const row& r : rows) {
        sketch_builder s;
        g_node* p[3] = {s.add_point(0.0, 0.0), s.add_point(4.0, 0.0), s.add_point(1.0, 3.0)};
        for (int i = 0; i < r.fixed; ++i)
            s.fix(p[i]);
        s.evaluate();
        ASSERT_EQ(s.status(p[2]), G_UNDER_DEFINED) << r.what;
        proposal_host host(s.system);
        host.accept = [](const proposal_call&) { return true; };
        system_core& core = *s.system->core();
        const int d_nodes = core.d_node_list.count();
        ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED) << r.what;
        EXPECT_EQ(host.adopted.size(), r.adopted) << r.what;
        EXPECT_EQ(host.offered.size(), r.adopted) << r.what;
        for (void* d : host.adopted)
            EXPECT_NE(d, nullptr) << r.what;
        // Adopted distances are the host's own nodes in the ordinary list, so the list must grow
        // by exactly their number and hold no trial node besides.
        EXPECT_EQ(core.d_node_list.count(), d_nodes + static_cast<int>(host.adopted.size())) << r.what;
        expect_nothing_left(core, r.what);
        EXPECT_EQ(core.evaluation_state, 1) << r.what;
        EXPECT_EQ(balance_text(s.system), "Right number of dimensions\n\n") << r.what;
        // Started at -1, which no row expects, so an output that is not written fails the check.
        int n[3] = {-1, -1, -1};
        s.system->constraint_balance(&n[0], &n[1], &n[2]);
        EXPECT_EQ(n[0], r.freedoms) << r.what;
        EXPECT_EQ(n[1], r.removed) << r.what;
        EXPECT_EQ(n[2], r.rigid) << r.what;
        s.evaluate();
        for (int i = r.fixed; i < 3; ++i)
            EXPECT_EQ(s.status(p[i]), r.free_status) << r.what << " point " << i;
        for (void* d : host.adopted)
            EXPECT_EQ(s.status(static_cast<d_node*>(d)), D_SOLVED) << r.what;
    }
}

TEST(autodimension, an_accepted_radius_becomes_the_hosts_r_node)
{
    sketch_builder s;
    g_node* circle = s.add_circle(1.0, 2.0, 1.5);
    s.evaluate();
    proposal_host host(s.system);
    host.accept = [](const proposal_call& c) { return c.type == ZEM_RADIUS; };
    system_core& core = *s.system->core();
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    ASSERT_EQ(host.adopted.size(), 1u);
    // Adopted nodes are kept as untyped pointers. The cast to r_node holds because the host
    // accepts radii only; an adopted distance would be a d_node.
    auto* r = static_cast<r_node*>(host.adopted[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(core.r_node_list.count(), 1);
    EXPECT_EQ(host.offered[0].n1, circle);
    EXPECT_DOUBLE_EQ(host.offered[0].value, 1.5);
    expect_nothing_left(core, "radius");
    s.evaluate();
    EXPECT_EQ(s.status(r), D_SOLVED);
}

TEST(autodimension, the_heaviest_candidate_is_tried_first)
{
    sketch_builder s;
    three_points(s, 0.0);
    proposal_host host(s.system);
    // Weight by value: the longest distance first, then ties by the type
    // priority and the geometries.
    host.weigh = [](const proposal_call& c) { return c.value; };
    // The host refuses each offer, so no adoption makes a later candidate needless, and the order
    // of the offers shows the order of the trials.
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    ASSERT_EQ(host.offered.size(), 3u);
    EXPECT_DOUBLE_EQ(host.offered[0].value, 5.0);
    EXPECT_DOUBLE_EQ(host.offered[1].value, 4.0);
    EXPECT_DOUBLE_EQ(host.offered[2].value, 3.0);
}

TEST(autodimension, an_abort_at_any_poll_leaves_nothing_behind)
{
    int completed_at = 0;
    // Each round builds the same sketch anew and aborts one poll later than the round before,
    // until the call finishes before its abort point is reached. That covers each poll the call
    // makes, without the test knowing how many there are.
    for (int n = 1; n < 400 && !completed_at; ++n) {
        sketch_builder s;
        s.add_circle(8.0, 8.0, 1.5);
        three_points(s);
        proposal_host host(s.system);
        host.accept = [](const proposal_call&) { return true; };
        system_core& core = *s.system->core();
        // The sketch starts without r_nodes, so the d_nodes alone are the starting count. The
        // check below adds both lists because the circle's radius may be among the adopted
        // proposals.
        const int d_nodes = core.d_node_list.count();
        host.abort_from = n;
        const int answer = s.system->autodimension();
        const std::string what = "abort from poll " + std::to_string(n);
        if (answer == ZEM_AUTODIM_COMPLETED) {
            completed_at = n;
            break;
        }
        ASSERT_EQ(answer, ZEM_AUTODIM_ABORTED) << what;
        expect_nothing_left(core, what);
        // The first poll comes before anything is done.
        EXPECT_EQ(core.evaluation_state, n == 1 ? 1 : 0) << what;
        EXPECT_EQ(core.analysis_state, n == 1 ? 1 : 0) << what;
        // What the host adopted before the abort stays the host's.
        EXPECT_EQ(core.d_node_list.count() + core.r_node_list.count(),
                  d_nodes + static_cast<int>(host.adopted.size()))
            << what;
        // Zero switches the abort off. Otherwise it could also stop the evaluation that shows the
        // sketch is still usable.
        host.abort_from = 0;
        s.evaluate();
        EXPECT_EQ(core.evaluation_state, 1) << what;
    }
    // This also fails when the loop runs out at 400 without a completed call, since completed_at
    // is then still 0.
    EXPECT_GT(completed_at, 5) << "the call polls throughout";
}

TEST(autodimension, a_failing_trial_ends_the_proposals_with_what_was_accepted)
{
    sketch_builder s;
    three_points(s);
    proposal_host host(s.system);
    host.accept = [](const proposal_call&) { return true; };
    system_core& core = *s.system->core();
    // After the first adoption every prune sweep changes the graph: the next
    // trial evaluation gives up at the sweep limit.
    host.after_call = [&] {
        // The replacement rule reports a change on each sweep, so pruning cannot settle. It is put
        // in only once something is adopted, so the first trial runs normally. The second fails
        // and its candidate is not offered, yet the call still answers that it completed.
        if (!host.adopted.empty())
            core.prune_rule_chain = [](system_core&, node_list&, node_list&, int) { return 1; };
    };
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    EXPECT_EQ(host.adopted.size(), 1u);
    EXPECT_EQ(host.offered.size(), 1u);
    EXPECT_EQ(core.candidate_lists[0].count(), 0);
    EXPECT_EQ(core.candidate_heap, nullptr);
    // Takes the replacement rule out again; with it, the evaluation below would run into the same
    // sweep limit.
    core.prune_rule_chain = nullptr;
    s.evaluate();
    EXPECT_EQ(s.status(static_cast<d_node*>(host.adopted[0])), D_SOLVED);
}

TEST(autodimension, a_host_asking_for_inference_inside_a_callback_changes_nothing)
{
    sketch_builder s;
    g_node* a = s.add_point(0.0, 0.0);
    g_node* b = s.add_point(4.0, 0.0);
    // a-c as long as a-b: an equal distance a deduction would report.
    s.add_point(0.0, 4.0);
    s.fix(a);
    s.evaluate();
    // Shows that this deduction does find something outside a callback. The zeros inside the
    // callbacks then mean that the request was turned down, not that there was nothing to find.
    ASSERT_EQ(s.system->deduce_constraints2(1e-6, 1e-6, ZEM_EQUAL_DISTANCE, a, b), 1);
    s.evaluate();
    proposal_host host(s.system);
    host.accept = [](const proposal_call&) { return true; };
    // Each deduction must add 0, and so must the nested autodimension when it is refused. If it is
    // not refused it adds 100, which stands out from the small numbers of deductions.
    int answers = 0;
    // While weighing and offering, the host asks for deductions, for
    // autoconstrain and for another autodimension.
    host.after_call = [&] {
        answers += s.system->deduce_constraints0(1e-6, 1e-6, ZEM_COINCIDENT);
        answers += s.system->deduce_constraints1(1e-6, 1e-6, ZEM_IDENTICAL, a);
        answers += s.system->deduce_constraints2(1e-6, 1e-6, ZEM_EQUAL_DISTANCE, a, b);
        answers += s.system->deduce_constraints4(1e-6, 1e-6, ZEM_EQUAL_DISTANCE, a, b, b, a);
        s.system->autoconstrain(1e-3, 1e-3, ZEM_IDENTICAL);
        answers += s.system->autodimension() == ZEM_AUTODIM_NOT_EVALUATED ? 0 : 100;
    };
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    EXPECT_EQ(answers, 0);
    // The same outcome as for three points with one fixed and a host that asks for nothing: all
    // three distances are adopted and the balance is right.
    EXPECT_EQ(host.adopted.size(), 3u);
    expect_nothing_left(*s.system->core(), "inference inside callbacks");
    EXPECT_EQ(balance_text(s.system), "Right number of dimensions\n\n");
}

TEST(autodimension, ties_go_in_creation_order_not_by_record_address)
{
    // Two coinciding free points whose records lie in the opposite order of
    // their creation (the records outlive the system).
    point records[2] = {point(3.0, 4.0), point(3.0, 4.0)};
    sketch_builder s;
    g_node* a = s.add_point(0.0, 0.0);
    s.fix(a);
    // The first point created uses the record at the higher address. Both points lie at (3, 4), so
    // both distances to the origin are 5 and the values cannot decide the order.
    g_node* first = SOLVadd_g(s.system, &records[1]);
    g_node* second = SOLVadd_g(s.system, &records[0]);
    s.evaluate();
    proposal_host host(s.system);
    g_node* from[2] = {a, a};
    // The pairs are given with the later point first, so neither the order in the mask nor the
    // record addresses would produce the expected result; only the order of creation does.
    g_node* to[2] = {second, first};
    s.system->add_autodimension_mask(ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE, ZEM_ADM_BETWEEN_PAIRS, 2, from,
                                     to, nullptr, nullptr);
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    ASSERT_EQ(host.offered.size(), 2u);
    // Picks the end that is not the fixed point, so the test does not depend on which end the
    // proposal names first.
    const auto other = [&](const proposal_call& c) { return c.n1 == a ? c.n2 : c.n1; };
    EXPECT_EQ(other(host.offered[0]), first);
    EXPECT_EQ(other(host.offered[1]), second);
}

TEST(autodimension, masks_naming_an_erased_geometry_are_dropped)
{
    sketch_builder s;
    g_node* p[4] = {s.add_point(0.0, 0.0), s.add_point(4.0, 0.0), s.add_point(0.0, 3.0), s.add_point(9.0, 9.0)};
    proposal_host host(s.system);
    host.weigh = [](const proposal_call&) { return -1.0; };
    // Pairs (0, 1) and (2, 3), geometry 3 among the given, then 3 erased.
    g_node* first[2] = {p[0], p[2]};
    g_node* last[2] = {p[1], p[3]};
    s.system->add_autodimension_mask(ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE, ZEM_ADM_BETWEEN_PAIRS, 2, first,
                                     last, nullptr, nullptr);
    g_node* given[2] = {p[2], p[3]};
    s.system->add_autodimension_mask(ZEM_ADG_POINT, ZEM_ADG_POINT, ZEM_ADD_DISTANCE, ZEM_ADM_INTER_G, 2, given,
                                     nullptr, nullptr, nullptr);
    // Erased after both masks were added and before the evaluation. The first mask keeps its pair
    // (0, 1), while the second is left with point 2 alone and has no pair to propose.
    SOLVeraseG(s.system, p[3]);
    s.evaluate();
    ASSERT_EQ(s.system->autodimension(), ZEM_AUTODIM_COMPLETED);
    // Only the pair without the erased point is left.
    ASSERT_EQ(host.weighed.size(), 1u);
    // The distances among the three remaining points are 4, 3 and 5, so 4 identifies the pair (0,
    // 1).
    EXPECT_DOUBLE_EQ(host.weighed[0].value, 4.0);
}

}  // namespace

// The evaluation driver through the SOLV exports and the system core: the
// constraint balance, evaluation of unconstrained and fixed geometry, aborts,
// re-evaluation, undo and the prune loop's sweep limit. Reports to the
// application are counted through the callback table.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "tests/sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace {

// The test callbacks tally here what the engine reports, because the callback table takes plain
// functions that cannot reach a fixture object. SetUp zeroes these tallies and the abort script,
// and a test zeroes them again before the call it measures, since SOLV calls made while building
// the sketch can add to them.
int g_reports = 0;
int d_reports = 0;
int transforms = 0;
int polls = 0;
// The poll (1-based) from which ZEM_abort answers 1; 0 never.
int abort_from = 0;

void count_g_status(int, int, void*) { ++g_reports; }
void count_d_status(int, int, void*) { ++d_reports; }
// Shares the tally of count_g_status, so a free point that gets both a status and an under-defined
// value counts as 2 in g_reports.
void count_underdefined(int, int, void*) { ++g_reports; }
int count_transform(zem_matrix, void*)
{
    ++transforms;
    return 1;
}
// The poll is counted before it is compared, so abort_from = 1 aborts the very first one. Once
// reached, the answer stays 1 on later polls until the test clears abort_from or zeroes polls.
int scripted_abort()
{
    ++polls;
    return abort_from && polls >= abort_from ? 1 : 0;
}

// Fixture with one empty system per test and the counting callbacks installed before that system
// exists. TearDown deletes the system before the callbacks are reset and before the vectors of
// points and records are destroyed, so the geometry handed to the system outlives it. A test may
// replace system_, but must leave a live one for TearDown.
class evaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports = d_reports = transforms = polls = abort_from = 0;
        zem_callbacks().g_status = count_g_status;
        zem_callbacks().d_status = count_d_status;
        zem_callbacks().new_underdefined_status = count_underdefined;
        zem_callbacks().transform = count_transform;
        zem_callbacks().abort = scripted_abort;
        system_ = SOLVnewdimsys();
    }
    void TearDown() override
    {
        SOLVdeletedimsys(system_);
        reset_zem_callbacks();
    }
    system_core& core() { return *system_->core(); }
    g_node* add_point(double x, double y)
    {
        // The system is given the raw address of the point. Holding each point through a
        // unique_ptr keeps that address valid when the vector grows and moves its elements.
        points_.push_back(std::make_unique<point>(x, y));
        return SOLVadd_g(system_, points_.back().get());
    }
    // A distance between two nodes, made the way the model makes its d_nodes.
    d_node* add_distance(g_node* a, g_node* b)
    {
        // The node is built directly instead of through SOLVadd_d, so the helper has to enter the
        // system's context and reset the core itself before it changes the graph.
        system_context_guard guard(core().state_record());
        core().reset(0);
        auto* d = new d_node(nullptr, a, b, &core().d_node_list, ZEM_DISTANCE);
        d->reset();
        return d;
    }
    // The same with a record of the given value (kept until the test ends).
    d_node* add_distance(g_node* a, g_node* b, double value)
    {
        // Allocated separately for the same reason as the points: the node gets a pointer to the
        // record, which must survive later growth of the vector.
        records_.push_back(std::make_unique<dimension>());
        records_.back()->d_type = ZEM_DISTANCE;
        records_.back()->value = value;
        system_context_guard guard(core().state_record());
        core().reset(0);
        auto* d = new d_node(nullptr, a, b, &core().d_node_list, ZEM_DISTANCE, records_.back().get());
        d->reset();
        return d;
    }
    // report_balance prints its verdict instead of returning it, so the text is taken from
    // captured standard output.
    std::string balance_text()
    {
        testing::internal::CaptureStdout();
        report_balance(system_);
        return testing::internal::GetCapturedStdout();
    }
    std::vector<int> balance()
    {
        // The -99 fill tells a call that returned without writing its outputs apart from one that
        // wrote zeros.
        std::vector<int> n(3, -99);
        SOLVconstraint_balance(system_, &n[0], &n[1], &n[2]);
        return n;
    }

    dimension_system* system_ = nullptr;
    std::vector<std::unique_ptr<point>> points_;
    std::vector<std::unique_ptr<dimension>> records_;
};

// The numbers are the freedoms of the geometry, the freedoms taken by dimensions, and those the
// sketch keeps as a rigid body. The printed verdict is the first minus the other two: two points
// give 4 - 0 - 3 = 1 missing dimension, while a single point gives 2 - 0 - 2 = 0 because it has no
// rotation to keep.
TEST_F(evaluation, balance_of_unconstrained_points)
{
    struct balance_case {
        int points;
        std::vector<int> numbers;
        const char* text;
    };
    const balance_case cases[] = {
        {0, {0, 0, 0}, "Right number of dimensions\n\n"},
        {1, {2, 0, 2}, "Right number of dimensions\n\n"},
        {2, {4, 0, 3}, "Underconstrained by 1 dimensions\n\n"},
        {3, {6, 0, 3}, "Underconstrained by 3 dimensions\n\n"},
    };
    for (const balance_case& c : cases) {
        // Each case starts from an empty system. Points of earlier cases stay in points_ until the
        // test ends, but they do not belong to the new system and do not count.
        SOLVdeletedimsys(system_);
        system_ = SOLVnewdimsys();
        for (int i = 0; i < c.points; ++i)
            add_point(i, 2.0 * i);
        EXPECT_EQ(balance(), c.numbers) << c.points;
        EXPECT_EQ(balance_text(), c.text) << c.points;
    }
}

// Three distances close a triangle: 6 - 3 - 3 = 0. These nodes carry no dimension record, so the
// count comes from the constraints alone and not from their values.
TEST_F(evaluation, balance_with_distances)
{
    g_node* a = add_point(0, 0);
    g_node* b = add_point(3, 0);
    g_node* c = add_point(0, 4);
    d_node* ab = add_distance(a, b);
    {
        system_context_guard guard(core().state_record());
        EXPECT_EQ(ab->rigid_class(), 2);
    }
    add_distance(b, c);
    add_distance(c, a);
    EXPECT_EQ(balance(), (std::vector<int>{6, 3, 3}));
    EXPECT_EQ(balance_text(), "Right number of dimensions\n\n");
    // A second distance between the same two points still takes a freedom: 6 - 4 - 3 = -1. The
    // report prints that difference with its sign.
    add_distance(a, b);
    EXPECT_EQ(balance_text(), "Overconstrained by -1 dimensions\n\n");
}

// The same triangle and surplus distance as in the previous test, but added through SOLVadd_d with
// records made by SOLVnewDimension, so both ways of adding must give one balance.
TEST_F(evaluation, balance_with_application_distances)
{
    g_node* a = add_point(0, 0);
    g_node* b = add_point(3, 0);
    g_node* c = add_point(0, 4);
    std::vector<dimension*> records;
    auto distance = [&](g_node* p, g_node* q, double value) {
        records.push_back(SOLVnewDimension(ZEM_DISTANCE, value));
        return SOLVadd_d(system_, records.back(), p, q);
    };
    ASSERT_NE(distance(a, b, 3.0), nullptr);
    ASSERT_NE(distance(b, c, 5.0), nullptr);
    ASSERT_NE(distance(c, a, 4.0), nullptr);
    EXPECT_EQ(balance(), (std::vector<int>{6, 3, 3}));
    EXPECT_EQ(balance_text(), "Right number of dimensions\n\n");
    // The ends are given in the opposite order to the first distance, and it is still counted as
    // one more constraint.
    ASSERT_NE(distance(b, a, 3.0), nullptr);
    EXPECT_EQ(balance_text(), "Overconstrained by -1 dimensions\n\n");
    // The records are still attached to the system's dimensions, so the system goes first and the
    // records after it. The fresh system is there for TearDown to delete.
    SOLVdeletedimsys(system_);
    system_ = SOLVnewdimsys();
    for (dimension* r : records)
        SOLVdeleteDim(r);
}

TEST_F(evaluation, a_queued_chirality_change_is_applied_by_the_next_evaluation)
{
    g_node* a = add_point(0, 0);
    g_node* b = add_point(3, 0);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 3.0);
    d_node* d = SOLVadd_d(system_, record, a, b);
    ASSERT_NE(d, nullptr);
    SOLVevaluate(system_, 0, 0, nullptr);
    // The sign is read after the first evaluation and before the flip, so the XOR at the end
    // isolates what the flip and the evaluation that applied it changed.
    const int before = d->end_object->sign_flags;
    // The request only queues the change, which is why the list holds one entry until the next
    // evaluation empties it. The answer decides the final check: the reversed_sign bit must differ
    // for ZEM_CHIRALITY_CHANGE and must be unchanged for any other answer.
    const int answer = SOLVflip(system_, d, nullptr);
    EXPECT_EQ(core().chirality_list.count(), 1);
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(core().chirality_list.count(), 0);
    // A change the request said it makes shows in the dimension's sign.
    EXPECT_EQ((d->end_object->sign_flags ^ before) & dimension_end::reversed_sign,
              answer == ZEM_CHIRALITY_CHANGE ? dimension_end::reversed_sign : 0)
        << "status " << d->status;
    SOLVdeletedimsys(system_);
    system_ = SOLVnewdimsys();
    SOLVdeleteDim(record);
}

TEST_F(evaluation, balance_is_kept_until_an_edit)
{
    add_point(0, 0);
    add_point(1, 1);
    std::vector<int> first = balance();
    // polls runs on from SetUp, so the cost of the second call is measured as a difference from
    // this point.
    int after_first = polls;
    EXPECT_EQ(balance(), first);
    // From the cache: the entry poll and the closing poll only.
    EXPECT_EQ(polls - after_first, 2);
    // Adding a point must discard the kept result. A stale one would still show 4 freedoms instead
    // of 6.
    add_point(5, 5);
    EXPECT_EQ(balance(), (std::vector<int>{6, 0, 3}));
}

TEST_F(evaluation, abort_during_balance)
{
    g_node* p = add_point(0, 0);
    g_node* q = add_point(1, 1);
    // At entry: the outputs are not written.
    abort_from = 1;
    EXPECT_EQ(balance(), (std::vector<int>{-99, -99, -99}));
    // During the pruning: three zeros, and the system is not evaluated.
    abort_from = 0;
    // A full evaluation first gives p a known status, so that its fall back to G_UNKNOWN after the
    // aborted balance can be seen.
    SOLVevaluate(system_, 0, 0, nullptr);
    ASSERT_EQ(SOLVstatusG(system_, p), G_UNDER_DEFINED);
    // An edit makes the balance count again.
    SOLVfix(system_, q);
    g_reports = d_reports = 0;
    polls = 0;
    // Two polls pass and the third aborts, which is past the entry check, so the outputs are
    // written this time.
    abort_from = 3;
    EXPECT_EQ(balance(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNKNOWN);
    EXPECT_EQ(core().evaluation_state, 0);
    EXPECT_EQ(core().balance_valid, 0);
    EXPECT_EQ(g_reports, 0);
    EXPECT_EQ(d_reports, 0);
    abort_from = 0;
    // With the abort lifted the count is made anew. The fixed q adds no freedoms, p adds 2, and
    // the 1 left for the whole sketch is the rotation about q.
    EXPECT_EQ(balance(), (std::vector<int>{2, 0, 1}));
}

TEST_F(evaluation, free_point_is_under_defined_and_fixed_point_fixed)
{
    g_node* free_point = add_point(1, 2);
    g_node* fixed_point = add_point(3, 4);
    SOLVfix(system_, fixed_point);
    EXPECT_EQ(SOLVstatusG(system_, free_point), G_UNKNOWN);
    // Fixing sets the status at once, without an evaluation, whereas the free point stays unknown
    // until one has run.
    EXPECT_EQ(SOLVstatusG(system_, fixed_point), G_FIXED);
    // Zeroed after the fix, so the count below belongs to the evaluation alone.
    g_reports = 0;
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(SOLVstatusG(system_, free_point), G_UNDER_DEFINED);
    EXPECT_EQ(SOLVstatusG(system_, fixed_point), G_FIXED);
    // The free point's status and its under-defined value; nothing for the fixed one.
    EXPECT_EQ(g_reports, 2);
    EXPECT_EQ(core().underdefined_status(free_point), 16);
    // Nothing constrains the free point, so the evaluation has no reason to move it and sends no
    // transform.
    EXPECT_EQ(transforms, 0);
    EXPECT_EQ(core().evaluation_state, 1);
    EXPECT_EQ(core().analysis_state, 1);
    // The marks taken by the evaluation's graph walks must all be given back, or later walks would
    // find them in use.
    EXPECT_EQ(core().state_record()->mark_word, 0u);
}

TEST_F(evaluation, aborted_evaluation_leaves_every_status_unknown)
{
    g_node* free_point = add_point(1, 2);
    g_node* a = add_point(0, 0);
    g_node* b = add_point(1, 0);
    SOLVfix(system_, a);
    SOLVfix(system_, b);
    // The value equals the actual distance between the fixed points, so a completed evaluation
    // reports D_NOT_CHANGED, which is easy to tell from the D_UNKNOWN expected after an abort.
    d_node* d = add_distance(a, b, 1.0);
    SOLVevaluate(system_, 0, 0, nullptr);
    ASSERT_EQ(SOLVstatusG(system_, free_point), G_UNDER_DEFINED);
    ASSERT_EQ(d->reported_status, D_NOT_CHANGED);
    // Abort at every stage in turn: each leaves the system unevaluated, every
    // status unknown, and reports nothing.
    for (int at = 1; at < 12; ++at) {
        // A complete evaluation precedes each aborted one, so every round starts from known
        // statuses and a reset that failed to happen would show.
        SOLVevaluate(system_, 0, 0, nullptr);
        ASSERT_EQ(SOLVstatusG(system_, free_point), G_UNDER_DEFINED);
        polls = 0;
        abort_from = at;
        g_reports = d_reports = 0;
        SOLVevaluate(system_, 0, 0, nullptr);
        // Cleared at once, because the complete evaluation at the top of the next round must not
        // be aborted.
        abort_from = 0;
        if (polls < at)
            break;  // the evaluation polled fewer times: no abort came
        EXPECT_EQ(SOLVstatusG(system_, free_point), G_UNKNOWN) << at;
        EXPECT_EQ(core().underdefined_status(free_point), 0) << at;
        // Even a fixed point loses its status here, although fixing alone would have made it
        // G_FIXED before any evaluation.
        EXPECT_EQ(SOLVstatusG(system_, a), G_UNKNOWN) << at;
        EXPECT_EQ(d->reported_status, D_UNKNOWN) << at;
        EXPECT_EQ(d->status, 12) << at;
        EXPECT_EQ(g_reports, 0) << at;
        EXPECT_EQ(d_reports, 0) << at;
        EXPECT_EQ(core().evaluation_state, 0) << at;
        EXPECT_EQ(core().state_record()->mark_word, 0u) << at;
    }
}

TEST_F(evaluation, all_fixed_sketch_retires_its_dimensions)
{
    g_node* a = add_point(0, 0);
    g_node* b = add_point(1, 0);
    g_node* c = add_point(0, 1);
    for (g_node* g : {a, b, c})
        SOLVfix(system_, g);
    // The values match the right triangle with unit legs, whose long side from (1, 0) to (0, 1) is
    // the square root of 2.
    std::vector<d_node*> d = {add_distance(a, b, 1.0), add_distance(b, c, std::sqrt(2.0)), add_distance(c, a, 1.0)};
    // One that does not hold between the fixed points.
    d_node* wrong = add_distance(a, b, 2.0);
    {
        // Called directly so that the internal status and the hidden entry can be checked before
        // an evaluation turns them into a reported status.
        system_context_guard guard(core().state_record());
        core().retire_fixed_constraints();
    }
    for (d_node* n : d) {
        EXPECT_EQ(n->status, 4);
        EXPECT_TRUE(n->first_entry->hidden);
    }
    d_reports = 0;
    SOLVevaluate(system_, 0, 0, nullptr);
    for (d_node* n : d)
        EXPECT_EQ(n->reported_status, D_NOT_CHANGED);
    // The fixed points are 1 apart and cannot move to meet the value 2, so this dimension is
    // reported as inconsistent while the other three are met.
    EXPECT_EQ(wrong->reported_status, D_NOT_CONSISTENT);
    // Retired dimensions take no freedoms from the balance.
    EXPECT_EQ(balance()[1], 0);
}

TEST_F(evaluation, model_size_sets_the_size_tolerance)
{
    // Held by reference, so both checks below read the tolerance that the latest evaluation
    // stored.
    engine_settings& s = *core().settings();
    // Only the origin: the tolerance from the resolution.
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_DOUBLE_EQ(s.size_tolerance, s.small_tolerance * s.res_linear * 0.2 / s.res_angular);
    add_point(100, 0);
    add_point(20, -30);
    SOLVevaluate(system_, 0, 0, nullptr);
    // The 100 comes from the point at (100, 0), the farthest from the origin. The one at (20, -30)
    // is about 36 away and does not raise it.
    EXPECT_DOUBLE_EQ(s.size_tolerance, s.small_tolerance * 100.0 * 5.0);
}

TEST_F(evaluation, empty_system_evaluates_without_reports)
{
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(g_reports + d_reports + transforms, 0);
    EXPECT_EQ(core().evaluation_state, 1);
    EXPECT_EQ(core().analysis_state, 1);
}

// SOLVre_evaluate answers 1 when it could build on the kept analysis and 0 when it had to start
// over or was aborted. The steps below depend on their order, since each sets up the state that
// the next call meets.
TEST_F(evaluation, re_evaluate_keeps_the_analysis_of_the_same_mode)
{
    g_node* p = add_point(1, 1);
    // Never evaluated: from scratch.
    EXPECT_EQ(SOLVre_evaluate(system_, 0), 0);
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNDER_DEFINED);
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(SOLVre_evaluate(system_, 0), 1);
    EXPECT_EQ(core().evaluation_state, 2);
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNDER_DEFINED);
    // The other solve mode resets first.
    EXPECT_EQ(SOLVre_evaluate(system_, 2), 0);
    EXPECT_EQ(core().solve_mode, ZEM_MINIMUM_MOVE_SOLVE);
    // The previous call left an analysis in mode 2, so repeating that mode can now reuse it.
    EXPECT_EQ(SOLVre_evaluate(system_, 2), 1);
    // An abort at the start answers 0 and leaves the system as it was.
    abort_from = polls + 1;
    EXPECT_EQ(SOLVre_evaluate(system_, 2), 0);
    abort_from = 0;
    EXPECT_EQ(core().evaluation_state, 2);
}

// Undo exchanges the current state with the saved one: the first call brings back the unevaluated
// state, and the second brings back the evaluation it had just undone.
TEST_F(evaluation, two_undos_restore_the_state_before_the_first)
{
    g_node* p = add_point(1, 1);
    SOLVevaluate(system_, 0, 0, nullptr);
    ASSERT_EQ(SOLVstatusG(system_, p), G_UNDER_DEFINED);
    const int analysis = core().analysis_state;
    SOLVundoEval(system_);
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNKNOWN);
    EXPECT_NE(core().analysis_state, analysis);
    SOLVundoEval(system_);
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNDER_DEFINED);
    EXPECT_EQ(core().analysis_state, analysis);
}

// The two constraints under test are placed between plain distances, so removing them must relink
// the list around them without losing or reordering its neighbours.
TEST_F(evaluation, erasing_an_axis_or_midpoint_erases_the_constraints_that_use_it)
{
    g_node* a = add_point(0, 0);
    g_node* b = add_point(2, 0);
    g_node* c = add_point(5, 5);
    g_node* axis = add_point(1, 1);
    g_node* middle = add_point(1, 0);
    d_node* first = add_distance(a, c);
    {
        system_context_guard guard(core().state_record());
        new symmetric_d_node(nullptr, a, b, axis, &core().d_node_list, nullptr);
    }
    d_node* second = add_distance(b, c);
    {
        system_context_guard guard(core().state_record());
        new midpoint_d_node(nullptr, a, b, middle, &core().d_node_list, nullptr);
    }
    d_node* third = add_distance(c, a);
    auto order = [&] {
        std::vector<d_node*> out;
        core().d_node_list.for_each([&](node_link* n) { out.push_back(static_cast<d_node*>(n)); });
        return out;
    };
    ASSERT_EQ(order().size(), 5u);
    // The expected order is read from the list itself, so the test does not depend on which end of
    // the list new nodes join.
    std::vector<d_node*> before;
    for (d_node* d : order())
        if (d == first || d == second || d == third)
            before.push_back(d);
    // The axis is neither of the two nodes being related, yet the symmetric constraint cannot
    // exist without it, so the list drops from five to four. Erasing the midpoint then leaves just
    // the three distances.
    SOLVerase(system_, axis);
    EXPECT_EQ(order().size(), 4u);
    SOLVerase(system_, middle);
    EXPECT_EQ(order(), before);
}

TEST_F(evaluation, refused_marks_abandon_the_evaluation)
{
    g_node* p = add_point(1, 1);
    SOLVevaluate(system_, 0, 0, nullptr);
    ASSERT_EQ(SOLVstatusG(system_, p), G_UNDER_DEFINED);
    // Every mark bit held: the walks of the evaluation are refused theirs.
    core().state_record()->mark_word = 0x3fff;
    g_reports = 0;
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNKNOWN);
    EXPECT_EQ(g_reports, 0);
    // The marks were set by hand and no walk owns them, so the test clears them before TearDown
    // deletes the system.
    core().state_record()->mark_word = 0;
}

// Counts calls of the prune rules across balances and evaluations alike, so a test must zero it
// before measuring another rule set.
int cycling_sweeps = 0;
int always_changes(system_core&, node_list&, node_list&, int)
{
    ++cycling_sweeps;
    return 1;
}
// The count rises before the comparison: sweeps 1 to 3 answer true and the fourth answers false.
int changes_three_times(system_core&, node_list&, node_list&, int) { return ++cycling_sweeps <= 3; }

// What the prune loop's rules read of the kinds of geometry it meets.
struct kinds_met {
    // The -1 marks a value never written, so a rule chain that was not called fails the comparison
    // with 0 or 1.
    int lines = -1;
    int circles = -1;
    int ellipses = -1;
};
kinds_met met;
// Stands in for the rule chain to sample prune_meets while the loop is running. It answers 0,
// meaning nothing changed, so it does not keep the loop going.
int reading_kinds(system_core& core, node_list&, node_list&, int)
{
    met.lines = core.prune_meets(ZEM_LINE);
    met.circles = core.prune_meets(ZEM_CIRCLE) || core.prune_meets(geometry_type_circle_variant);
    met.ellipses = core.prune_meets(ZEM_ELLIPSE);
    return 0;
}

TEST(prune_loop, rules_meet_the_kinds_of_the_nodes_members_included_and_every_kind_after_the_loop)
{
    struct kinds_case {
        const char* what;
        std::function<void(sketch_builder&)> build;
        int lines, circles, ellipses;
    };
    const std::vector<kinds_case> cases = {
        {"points and a distance",
         [](sketch_builder& s) { s.constrain(ZEM_DISTANCE, s.add_point(0, 0), s.add_point(1, 0), 1.0); }, 0, 0, 0},
        {"a line through a point",
         [](sketch_builder& s) { s.constrain(ZEM_COINCIDENT, s.add_point(0, 0), s.add_line(0, 0, 1, 0)); }, 1, 0, 0},
        {"a circle inside a set",
         [](sketch_builder& s) {
             // The circle is reached only as a member of the set, so the loop has to look inside
             // sets to find it.
             g_node* set = s.add_set();
             s.add_to_set(s.add_circle(0, 0, 1), set);
             s.add_to_set(s.add_point(2, 0), set);
         },
         0, 1, 0},
        {"an ellipse and a point",
         [](sketch_builder& s) {
             s.add_ellipse(0, 0, 1, 0, 2, 1);
             s.add_point(3, 0);
         },
         0, 0, 1},
    };
    for (const kinds_case& c : cases) {
        SCOPED_TRACE(c.what);
        sketch_builder s;
        c.build(s);
        system_core& core = *s.system->core();
        // Cleared for each case so that the answers of the previous sketch cannot pass for this
        // one's.
        met = kinds_met{};
        core.prune_rule_chain = reading_kinds;
        s.evaluate();
        core.prune_rule_chain = nullptr;
        EXPECT_EQ(met.lines, c.lines);
        EXPECT_EQ(met.circles, c.circles);
        EXPECT_EQ(met.ellipses, c.ellipses);
        // Outside the loop a rule called by itself meets every kind.
        for (int k = -1; k <= 33; ++k)
            EXPECT_TRUE(core.prune_meets(k)) << k;
    }
}

TEST_F(evaluation, prune_loop_stops)
{
    g_node* p = add_point(1, 1);
    add_point(2, 2);
    // A rule set that changes something in every sweep (two rules undoing
    // each other): the loop gives up at its limit and nothing is evaluated.
    core().prune_rule_chain = always_changes;
    // Two free points would normally give 4, 0, 3. Zeros are the answer for a balance that was
    // given up, the same as for one aborted during pruning.
    EXPECT_EQ(balance(), (std::vector<int>{0, 0, 0}));
    // Checked before SOLVevaluate, whose own pruning adds further sweeps to the count.
    EXPECT_EQ(cycling_sweeps, system_core::prune_sweep_limit);
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(SOLVstatusG(system_, p), G_UNKNOWN);
    EXPECT_EQ(core().evaluation_state, 0);
    // A rule set that settles: a sweep after the last change ends the loop.
    cycling_sweeps = 0;
    core().prune_rule_chain = changes_three_times;
    EXPECT_EQ(balance(), (std::vector<int>{4, 0, 3}));
    // Three sweeps that change something and a fourth that changes nothing, which is what tells
    // the loop it has settled.
    EXPECT_EQ(cycling_sweeps, 4);
    core().prune_rule_chain = nullptr;
}

}  // namespace

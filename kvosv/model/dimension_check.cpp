/*
 * Answers whether a new dimension over one to four geometries could still change, by measuring a
 * temporary constraint node in the solved configuration and again in a perturbed one, then
 * comparing the values. The outer entry points meet in check_dimension, which picks a path by how
 * many geometries are given; status and label tests run first and can answer without a trial. The
 * try_trial functions enter at the trial itself. All trials share the core's node transform mode:
 * they measure first in mode 0 or 1, switch to 2 for the perturbed values, and must leave it at 0.
 */
#include "model/dimension_check.h"

#include "geometry/measurement.h"
#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/internal_dimension.h"
#include "model/r_node.h"
#include "model/system_core.h"

#include <cmath>
#include <utility>
#include <vector>
#include <memory>

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr int absent_kind = 9;

// A node the trial can read: fixed by the host, or over, well or under defined.
int passes_end_test(const g_node* g)
{
    if (g->is_fixed())
        return 1;
    const int s = g->status;
    // A status outside both ranges, 5 for example, fails unless the node is fixed, and callers
    // turn that into "not evaluated".
    return (s >= 1 && s <= 3) || (s >= 7 && s <= 9);
}

int is_done(const g_node* g) { return g->status == 8 || g->is_fixed(); }

// Null maps to absent_kind, so the tests below can compare kinds of optional geometries without
// checking the pointer first.
int kind_of(const g_node* g) { return g ? g->kind() : absent_kind; }

int both_lines_apart(const g_node* a, const g_node* b)
{
    return kind_of(a) == ZEM_LINE && kind_of(b) == ZEM_LINE && !a->same_parallel_label(b);
}

// 0 (possible so far) tells the caller to go on to the trial; d_type may
// become ZEM_DISTANCE.
int type_test(system_core& core, int& d_type, g_node* const g[4])
{
    // Evaluation state 6 is let through even when the analysis state is not 1; check_one makes no
    // such exception.
    if (core.analysis_state != 1 && core.evaluation_state != 6)
        return ZEM_CHECK_NOT_EVALUATED;
    int all_done = 1;
    for (int i = 0; i < 4; ++i) {
        if (!g[i])
            continue;
        if (!passes_end_test(g[i]))
            return ZEM_CHECK_NOT_EVALUATED;
        // One node that is not done is enough to go on: statuses 8 and 9 continue, while 8 and 8,
        // or 8 and a fixed node, end as not possible.
        all_done = all_done && is_done(g[i]);
    }
    if (all_done)
        return ZEM_CHECK_NOT_POSSIBLE;
    g_node* g1 = g[0];
    g_node* g2 = g[1];
    const int k1 = kind_of(g1);
    const int k2 = kind_of(g2);
    const int same_parallel = g2 && g1->same_parallel_label(g2);
    if (d_type == ZEM_CONCENTRIC)
        return g2 && g1->same_concentric_label(g2) ? ZEM_CHECK_NOT_POSSIBLE : ZEM_CHECK_UNKNOWN;
    // Two geometries of one kind are settled by their identical label, with no trial. Parallel
    // lines are the exception, because the gap between them can be measured: the type becomes a
    // distance, and the reference carries that to the caller, which builds its trial node with it.
    if (d_type == ZEM_COINCIDENT && k1 == k2) {
        if (!(k1 == ZEM_LINE && same_parallel))
            return g1->same_identical_label(g2) ? ZEM_CHECK_NOT_POSSIBLE : ZEM_CHECK_UNKNOWN;
        d_type = ZEM_DISTANCE;
    }
    // Lines that are not parallel never reach the distance trial. Only a perpendicular label gives
    // a definite answer here.
    if (d_type == ZEM_DISTANCE && k1 == ZEM_LINE && k2 == ZEM_LINE && !same_parallel)
        return g1->perpendicular_labels(g2) ? ZEM_CHECK_NOT_POSSIBLE : ZEM_CHECK_UNKNOWN;
    // A symmetric pair goes on to the trial only when both are lines sharing a parallel label;
    // every other pair ends here as unknown.
    if (d_type == ZEM_SYMMETRIC && !(k1 == ZEM_LINE && same_parallel))
        return ZEM_CHECK_UNKNOWN;
    if (d_type == ZEM_EQUAL_DISTANCE && k1 == ZEM_LINE && k2 == ZEM_LINE && !same_parallel)
        return ZEM_CHECK_UNKNOWN;
    // This tests the second pair of a four-geometry constraint; with three geometries g[3] is null
    // and the test is skipped.
    if (g[2] && g[3] && both_lines_apart(g[2], g[3]))
        return ZEM_CHECK_UNKNOWN;
    if ((d_type == ZEM_PARALLEL && same_parallel) || (d_type == ZEM_PERPENDICULAR && g2 && g1->perpendicular_labels(g2)) ||
        (d_type == ZEM_EQUAL_RADIUS && g2 && g1->same_equal_radius_label(g2)))
        return ZEM_CHECK_NOT_POSSIBLE;
    return ZEM_CHECK_POSSIBLE;
}

// Run once until the next evaluation sets the partial-evaluation word again:
// the second configuration solved afresh from a perturbation.
void trial_re_analysis(system_core& core)
{
    // In evaluation states 5 and 6 a zero word means the perturbed configuration of an earlier
    // trial is reused. In other states each call solves again.
    if ((core.evaluation_state == 5 || core.evaluation_state == 6) && !core.partial_evaluation)
        return;
    core.partial_evaluation = 0;
    // The solve marks the nodes it places; the statuses of the evaluation stay.
    std::vector<std::pair<g_node*, int>> statuses;
    // Statuses are copied before the solve and written back after it, so the checks that follow,
    // and later trials, read what the evaluation found for the nodes in these lists.
    for (g_node_list* l : {&core.geometry_list, &core.work_lists[1], &core.work_lists[2], &core.fourth_work_list})
        l->for_each_recursive([&](g_node* g) { statuses.emplace_back(g, g->status); });
    // The order matters: old marks are cleared before the solve sets new ones, and the solve has
    // to start from the perturbed values.
    core.clear_pass_marks();
    core.perturb(0);
    core.solve_nodes(1, 0);
    for (const auto& s : statuses)
        s.first->status = s.second;
}

// The trial node goes; the record it was made for stays with the caller.
void delete_trial(constraint_node* node, internal_dimension* internal)
{
    // The links are cut before erase. The internal dimension can be a local variable of the
    // caller, as in system_core::check, so the end object must not go on pointing at it.
    node->variable_link = nullptr;
    if (node->end_object && internal && node->end_object->value_holder == internal)
        node->end_object->value_holder = nullptr;
    node->erase();
}

// Measures the radius node in mode 0, then in mode 2, and answers possible only if the two differ
// by more than the linear resolution. The first value goes to measured before the trial runs, so
// the caller has it whatever the answer.
int radius_trial(system_core& core, r_node& r, g_node* g, double* measured = nullptr)
{
    core.set_node_transform_mode(0);
    double before = 0.0;
    r.measure(&before);
    if (measured)
        *measured = before;
    core.set_node_transform_mode(2);
    trial_re_analysis(core);
    int answer = ZEM_CHECK_NOT_POSSIBLE;
    if (g->status > 7) {
        double after = 0.0;
        r.measure(&after);
        // With a res_linear of 0.001, say, 5.0 against 5.0005 stays not possible, while 5.0
        // against 5.2 becomes possible.
        if (std::fabs(before - after) > active_settings().res_linear)
            answer = ZEM_CHECK_POSSIBLE;
    }
    core.set_node_transform_mode(0);
    return answer;
}

int check_one(system_core& core, void* record, internal_dimension* internal, int d_type, g_node* g)
{
    if (core.analysis_state != 1)
        return ZEM_CHECK_NOT_EVALUATED;
    // A geometry the host fixed is determined whatever its status.
    if (g->is_fixed())
        return ZEM_CHECK_NOT_POSSIBLE;
    // Below 8 there is no usable result and exactly 8 is already determined, so only a status
    // above 8 gets as far as a trial.
    if (g->status < 8)
        return ZEM_CHECK_NOT_EVALUATED;
    if (g->status == 8)
        return ZEM_CHECK_NOT_POSSIBLE;
    if (!d_type_applies(d_type, g->kind(), no_geometry))
        return ZEM_CHECK_UNKNOWN;
    // The node exists just for this measurement; each node created for a trial needs a matching
    // delete_trial once the answer is taken.
    auto* r = new r_node(&core.internal_r_node_list, g, d_type, record, internal);
    if (r->first_entry)
        r->first_entry->hide();
    const int answer = radius_trial(core, *r, g);
    delete_trial(r, internal);
    return answer;
}

// Unlike the radius trial, this one can fail to measure, which gives unknown. Each early return
// after the mode was changed puts it back to 0 first; a new exit must do the same.
int distance_trial(system_core& core, d_node& d, g_node* a, g_node* b, double* measured = nullptr)
{
    if (!passes_end_test(a) || !passes_end_test(b))
        return ZEM_CHECK_NOT_EVALUATED;
    core.set_node_transform_mode(core.evaluation_state == 6 ? 1 : 0);
    double before = 0.0;
    if (!d.measure(&before)) {
        core.set_node_transform_mode(0);
        return ZEM_CHECK_UNKNOWN;
    }
    if (measured)
        *measured = before;
    core.set_node_transform_mode(2);
    trial_re_analysis(core);
    if (!passes_end_test(a) || !passes_end_test(b)) {
        core.set_node_transform_mode(0);
        return ZEM_CHECK_NOT_EVALUATED;
    }
    double after = 0.0;
    const int measured_after = d.measure(&after);
    core.set_node_transform_mode(0);
    if (!measured_after)
        return ZEM_CHECK_UNKNOWN;
    // The node's own type picks the resolution, so a coincidence that type_test turned into a
    // distance is compared linearly.
    return compare_trial_values(d.d_type, before, after);
}

// The distance between two geometries in the active configuration.
double distance_between(g_node* a, g_node* b)
{
    node_geometry_values va(a->geometry.get()), vb(b->geometry.get());
    return measure_value_by_d_type(va, vb, ZEM_DISTANCE, nullptr);
}

// The trial of a constraint over three or four geometries: the distances
// between the given pairs, measured in the solved and in the perturbed
// configuration; possible when one of them changed.
int pair_distances_trial(system_core& core, g_node* a, g_node* b,
                         const std::vector<std::pair<g_node*, g_node*>>& pairs)
{
    if (!passes_end_test(a) || !passes_end_test(b))
        return ZEM_CHECK_NOT_EVALUATED;
    core.set_node_transform_mode(core.evaluation_state == 6 ? 1 : 0);
    std::vector<double> before;
    for (const auto& p : pairs)
        before.push_back(distance_between(p.first, p.second));
    core.set_node_transform_mode(2);
    trial_re_analysis(core);
    if (!passes_end_test(a) || !passes_end_test(b)) {
        core.set_node_transform_mode(0);
        return ZEM_CHECK_NOT_EVALUATED;
    }
    // One pair that moved is enough: distances of 10 and 4 that become 10 and 4.5 give possible,
    // provided 0.5 exceeds the linear resolution.
    int changed = 0;
    const double r = active_settings().res_linear;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        changed |= std::fabs(distance_between(pairs[i].first, pairs[i].second) - before[i]) > r;
    core.set_node_transform_mode(0);
    return changed ? ZEM_CHECK_POSSIBLE : ZEM_CHECK_NOT_POSSIBLE;
}

int check_two(system_core& core, void* record, internal_dimension* internal, int d_type, g_node* g1, g_node* g2)
{
    g_node* const g[4] = {g1, g2, nullptr, nullptr};
    // Any nonzero answer is final. On zero, d_type may have been changed, so the applicability
    // test and the node below must use it as it is now.
    if (const int answer = type_test(core, d_type, g))
        return answer;
    if (!d_type_applies(d_type, g1->kind(), g2->kind()))
        return ZEM_CHECK_UNKNOWN;
    auto* d = new d_node(internal, g1, g2, &core.internal_d_node_list, d_type, record);
    d->activate();
    d->hide_ends();
    const int answer = distance_trial(core, *d, g1, g2);
    delete_trial(d, internal);
    return answer;
}

}  // namespace

// Runs the trial without the status and applicability tests of check_one; the caller has to have
// made them. before is left untouched when internal or g is null.
int try_trial_r_node(system_core& core, internal_dimension* internal, g_node* g, double* before)
{
    if (!internal || !g)
        return ZEM_CHECK_NOT_POSSIBLE;
    auto* r = new r_node(&core.internal_r_node_list, g, internal->d_type, nullptr, internal);
    if (r->first_entry)
        r->first_entry->hide();
    const int answer = radius_trial(core, *r, g, before);
    delete_trial(r, internal);
    core.set_node_transform_mode(0);
    return answer;
}

// before is written once the first measurement succeeds, even if the answer is then not possible.
// It stays untouched for null or equal geometries, ends that fail the status test, or a failed
// measurement.
int try_trial_d_node(system_core& core, internal_dimension* internal, g_node* a, g_node* b, double* before)
{
    if (!internal || !a || !b || a == b)
        return ZEM_CHECK_NOT_POSSIBLE;
    auto* d = new d_node(internal, a, b, &core.internal_d_node_list, internal->d_type, nullptr);
    d->activate();
    d->hide_ends();
    const int answer = distance_trial(core, *d, a, b, before);
    delete_trial(d, internal);
    core.set_node_transform_mode(0);
    return answer;
}

// Symmetry compares all three mutual distances, whereas any other type is built as a midpoint and
// compares just the distances from g1 and g2 to g3.
int trial_three_geometry_check(system_core& core, void* record, internal_dimension* internal, int d_type,
                               g_node* g1, g_node* g2, g_node* g3)
{
    d_node* d = nullptr;
    std::vector<std::pair<g_node*, g_node*>> pairs;
    if (d_type == ZEM_SYMMETRIC) {
        d = new symmetric_d_node(internal, g1, g2, g3, &core.internal_d_node_list, record);
        pairs = {{g1, g2}, {g1, g3}, {g2, g3}};
    } else {
        d = new midpoint_d_node(internal, g1, g2, g3, &core.internal_d_node_list, record);
        pairs = {{g1, g3}, {g2, g3}};
    }
    d->hide_ends();
    const int answer = pair_distances_trial(core, g1, g2, pairs);
    delete_trial(d, internal);
    return answer;
}

// Compares the g1 to g2 and g3 to g4 distances, each with its own earlier value. The type argument
// is unused because the node class fixes it.
int trial_four_geometry_check(system_core& core, void* record, internal_dimension* internal, int, g_node* g1,
                              g_node* g2, g_node* g3, g_node* g4)
{
    auto* d = new equal_distance_d_node(g1, g2, g3, g4, &core.internal_d_node_list, record);
    d->hide_ends();
    const int answer = pair_distances_trial(core, g1, g2, {{g1, g2}, {g3, g4}});
    delete_trial(d, internal);
    return answer;
}

// direction is read only when line is null, and must then point to two values. The temporary
// dimension lives until the check returns, which outlasts the trial node.
int check_directed_distance(system_core& core, g_node* g1, g_node* g2, const double* direction, g_node* line)
{
    // The line wins when both are given.
    std::unique_ptr<internal_dimension> directed;
    if (line)
        directed = std::make_unique<internal_directed_dimension>(ZEM_PERPENDICULAR_TO_LINE, line);
    else
        directed = std::make_unique<internal_directed_dimension>(vector2(direction[0], direction[1]));
    return check_dimension(core, nullptr, directed.get(), g1, g2, nullptr, nullptr);
}

int check_dimension(system_core& core, void* record, internal_dimension* internal, g_node* g1, g_node* g2,
                    g_node* g3, g_node* g4)
{
    // With g1 known to be present and different from g2, the first null among the later arguments
    // decides the path; anything after it is ignored.
    if (!g1 || g1 == g2)
        return ZEM_CHECK_NOT_POSSIBLE;
    const int d_type = internal ? internal->d_type : frustum::dimension_type(record);
    int answer = ZEM_CHECK_UNKNOWN;
    if (!g2) {
        answer = check_one(core, record, internal, d_type, g1);
    } else if (!g3) {
        answer = check_two(core, record, internal, d_type, g1, g2);
    } else if (!g4) {
        // The third geometry must be distinct from both others, and only symmetry and midpoint
        // take three.
        if (g3 == g1 || g3 == g2 || (d_type != ZEM_SYMMETRIC && d_type != ZEM_MIDPOINT))
            return ZEM_CHECK_NOT_POSSIBLE;
        int t = d_type;
        g_node* const g[4] = {g1, g2, g3, nullptr};
        if (const int labels = type_test(core, t, g))
            return labels;
        if (!d3_type_applies(t, g1->kind(), g2->kind(), g3->kind()))
            return ZEM_CHECK_UNKNOWN;
        answer = trial_three_geometry_check(core, record, internal, t, g1, g2, g3);
    } else {
        // The pairs may share a geometry, so A to B against A to C is accepted; only a pair made
        // of one geometry twice is refused.
        if (g3 == g4 || d_type != ZEM_EQUAL_DISTANCE)
            return ZEM_CHECK_NOT_POSSIBLE;
        int t = d_type;
        g_node* const g[4] = {g1, g2, g3, g4};
        if (const int labels = type_test(core, t, g))
            return labels;
        if (!d4_type_applies(t, {g1->kind(), g1}, {g2->kind(), g2}, {g3->kind(), g3}, {g4->kind(), g4}))
            return ZEM_CHECK_UNKNOWN;
        answer = trial_four_geometry_check(core, record, internal, t, g1, g2, g3, g4);
    }
    core.set_node_transform_mode(0);
    return answer;
}

// direction and line count only for a distance between two different geometries; for other types
// or with a third geometry they are ignored.
int system_core::check(int d_type, g_node* g1, g_node* g2, g_node* g3, double* direction, g_node* line)
{
    if (d_type == ZEM_DISTANCE && (direction || line) && g1 && g2 && !g3 && g1 != g2)
        return check_directed_distance(*this, g1, g2, direction, line);
    internal_dimension plain(d_type, 0.0);
    return check_dimension(*this, nullptr, &plain, g1, g2, g3, nullptr);
}

int system_core::check_dimension4(void* record, g_node* g1, g_node* g2, g_node* g3, g_node* g4)
{
    // The dimension type is read from the record, so without one there is nothing to check.
    if (!record)
        return ZEM_CHECK_NOT_POSSIBLE;
    return check_dimension(*this, record, nullptr, g1, g2, g3, g4);
}

int compare_trial_values(int d_type, double before, double after)
{
    const engine_settings& s = active_settings();
    const double u = std::fabs(before - after);
    // Angles wrap: 0.1 before and 6.383185 after differ by about a full turn, so the second test
    // treats them as unchanged. A difference equal to the resolution also counts as unchanged.
    if (d_type == ZEM_ANGLE || d_type == ZEM_PARALLEL || d_type == ZEM_PERPENDICULAR)
        return u <= s.res_angular || std::fabs(u - two_pi) <= s.res_angular ? ZEM_CHECK_NOT_POSSIBLE
                                                                            : ZEM_CHECK_POSSIBLE;
    return u <= s.res_linear ? ZEM_CHECK_NOT_POSSIBLE : ZEM_CHECK_POSSIBLE;
}

// The steps of the Newton run: the Jacobian and residual walks, the
// convergence tests, moving the members, the radius bounds and floors, the
// inequality switching and the rank test of the active rows.

#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/v_node.h"
#include "numeric/subsystem/engine_tolerances.h"
#include "numeric/subsystem/newton_terms.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>
#include <vector>

using namespace newton_terms;

namespace {

double res_linear() { return active_settings().res_linear; }
double second_tolerance() { return active_settings().res_angular; }
// The default limit of a variable's step in build_jacobian. With res_linear 1e-8 and res_angular
// 1e-11 it is 1000.
double res_size() { return res_linear() / second_tolerance(); }
// newton_solve sets angle_scale to size / (2 pi) before the run, so this tolerance grows with the
// part: a size of 6.28 gives a scale of about 1.
double loose_angular() { return active_settings().angle_scale * second_tolerance(); }

// A term already on the list is only reordered; a term on another list is relinked from there.
void append_to(term_list& list, constraint_term* t)
{
    if (t->list() == &list)
        t->move_to_back();
    else
        t->move_to_list(&list, list.first());
}

int is_circle_like(int kind) { return kind == ZEM_CIRCLE || kind == geometry_type_circle_variant; }

// The radius freedom a member's step may shorten or freeze and its current
// value; -1 when the member has none.
int radius_in_play(numeric_subsystem& s, int i, double& x, bool freezing)
{
    numeric_geometry_entry& e = s.members[i];
    if (e.alias || !is_geometry_node(e.node))
        return -1;
    // The radius value is read from the representative, while the freedom states are those of the
    // member's own entry.
    g_node* r = s.member_representative(i);
    frustum_geometry* f = r ? r->frustum() : nullptr;
    if (!f)
        return -1;
    const int kind = e.node->kind();
    if (is_circle_like(kind) && e.freedom_count() == 3) {
        if (e.freedom_state(2) != freedom_free)
            return -1;
        x = f->circle_radius(1);
        return 2;
    }
    if (kind != ZEM_ELLIPSE || e.freedom_count() != 5)
        return -1;
    const double major = f->ellipse_major_radius(1), minor = f->ellipse_minor_radius(1);
    // When freezing, the major radius is taken if it is small and still free, otherwise the minor
    // one. The state of the minor radius is not tested here; freeze_small_radii does that.
    if (freezing) {
        const double c = 2.2 * res_linear();
        if (major <= c && e.freedom_state(3) == freedom_free) {
            x = major;
            return 3;
        }
        x = minor;
        return 4;
    }
    // When bounding a step the smaller radius is chosen, the major one on a tie, and only if it is
    // free: the caller reads its entry in the step.
    if (major <= minor && e.freedom_state(3) == freedom_free) {
        x = major;
        return 3;
    }
    if (minor < major && e.freedom_state(4) == freedom_free) {
        x = minor;
        return 4;
    }
    return -1;
}

}  // namespace

void numeric_subsystem::carry_members()
{
    transform2 t;
    int every_moved = 1;
    for (numeric_geometry_entry& b : boundary) {
        frustum_geometry* f = is_geometry_node(b.node) ? b.node->frustum() : nullptr;
        transform2* active = f ? f->active_transform() : nullptr;
        if (!active)
            continue;
        // Each boundary transform is averaged into the running result, which starts as the
        // identity, so the order of the boundary entries can matter.
        transform2 average;
        average.set_average(t, *active);
        t = average;
        // One boundary geometry that stayed in place is enough to leave the members where they
        // are. Entries without an active transform have no say.
        if (active->is_rigid_identity())
            every_moved = 0;
    }
    if (t.is_rigid_identity() || !every_moved)
        return;
    moved = 1;
    for (numeric_geometry_entry& m : members)
        if (is_geometry_node(m.node))
            m.node->move_geometry(t);
}

void numeric_subsystem::set_iteration_tolerances()
{
    // The tight tolerance grows with the part. With a small tolerance of 1e-11, size 100 gives
    // 1e-9; size 10000 gives 1e-7, which is above a res_linear of 1e-8, so both tolerances fall
    // back to the loose pair. The tight test is therefore never wider than the loose one.
    // angle_scale must be set before this call.
    const double v = size_with_origin * active_settings().small_tolerance;
    linear_tolerance = angular_tolerance = v;
    if (v > loose_angular() || v > res_linear()) {
        linear_tolerance = res_linear();
        angular_tolerance = loose_angular();
    }
}

void numeric_subsystem::build_jacobian(num_matrix& j, num_vector& limits)
{
    j.set_zero();
    // The fill must come before the walk, because the terms are handed the limits along with the
    // matrix.
    limits.fill(res_size());
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->first_row != -1)
            t->add_jacobian_rows(j, limits);
    });
    for_each_term(inequality_terms, [&](constraint_term* t) {
        // An inactive inequality is known by row_count -1, not by first_row: update_inequalities
        // sets its first_row to 0, which would pass for a real row.
        if (t->row_count != -1)
            t->add_jacobian_rows(j, limits);
    });
}

double numeric_subsystem::residual_norm(num_vector& r)
{
    // Clearing first makes unused rows count as zero. The two walks skip the same terms as
    // build_jacobian, so r and J keep matching rows. The answer is the sum of squares, with no
    // root taken.
    r.set_zero();
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->first_row != -1)
            t->residuals(r);
    });
    for_each_term(inequality_terms, [&](constraint_term* t) {
        if (t->row_count != -1)
            t->residuals(r);
    });
    return r.squared_norm();
}

// Judges the residuals already in r, so residual_norm must have run since the last move or
// renumbering. With no terms at all the answer is 1.
int numeric_subsystem::converged(const num_vector& r, int loose)
{
    const double linear = loose ? res_linear() : linear_tolerance;
    const double angular = loose ? loose_angular() : angular_tolerance;
    int all = 1;
    for_each_term(active_terms, [&](constraint_term* t) {
        if (all && t->first_row != -1 && !t->is_converged(r, linear, angular))
            all = 0;
    });
    // Inequalities are held to the tight tolerances even in the loose test, and inactive ones are
    // asked as well.
    for_each_term(inequality_terms, [&](constraint_term* t) {
        if (all && !t->is_converged(r, linear_tolerance, angular_tolerance))
            all = 0;
    });
    return all;
}

// Steps add up, and line_search relies on it to go back: for a step of 8 it applies 8, then -4,
// then -2, which leaves net moves of 8, 4 and 2.
void numeric_subsystem::apply_step(const num_vector& step)
{
    moved = 1;
    for (numeric_geometry_entry& e : members) {
        const int n = e.freedom_count();
        if (!n || !e.node)
            continue;
        double increments[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        // A freedom that is not free gets 0 and its code is not used as an index into the step.
        for (int i = 0; i < n && i < 5; ++i)
            increments[i] = e.freedom_state(i) == freedom_free ? step.at(e.codes[i]) : 0.0;
        // The entry counts freedom 0 against the direction of its variable, so a step of 0.2 moves
        // it by -0.2. The rotation below is turned round in the same way.
        if (e.variables && e.variables->reversed)
            increments[0] = -increments[0];
        const int turn = rotation_freedom(e.node->kind());
        if (e.opposite_rotation && turn >= 0 && turn < n)
            increments[turn] = -increments[turn];
        e.node->apply_freedom_step(increments, std::min(n, 5));
    }
    // Terms with parameters of their own take their share of the same step, so geometry and
    // parameters advance together.
    for_each_term(active_terms, [&](constraint_term* t) { t->apply_parameter_step(step); });
}

int numeric_subsystem::after_step_update()
{
    int any = 0;
    // The walk does not stop at the first change, because each term has to do its own update. On 1
    // newton_iterate reads the residuals again.
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->update_after_step())
            any = 1;
    });
    return any;
}

int numeric_subsystem::freeze_small_radii()
{
    // bound_radius_step lets a radius come down to 2.0 times res_linear; the slightly larger 2.2
    // here makes sure that a radius stopped there is caught and frozen.
    const double c = 2.2 * res_linear();
    for (int i = 0; i < member_count(); ++i) {
        double x = 0.0;
        const int j = radius_in_play(*this, i, x, true);
        if (j >= 0 && x < c && members[i].freedom_state(j) == freedom_free)
            members[i].set_freedom_state(j, freedom_frozen);
    }
    // The answer speaks of term parameters only: a radius frozen above does not set it.
    int any = 0;
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->limit_parameters())
            any = 1;
    });
    return any;
}

// Finds the largest share b of the step that keeps radii off zero and terms within their own
// limits, then scales the whole step by it so that its direction stays. Answers 0, with the step
// unscaled, when almost nothing of it may be taken.
int numeric_subsystem::bound_radius_step(num_vector& step)
{
    const double res = res_linear();
    double b = 2.0;
    auto bound = [&](int i, int j, double x) {
        const double s = step.at(members[i].codes[j]);
        // A radius the step leaves alone needs no bound (and must not be
        // divided by).
        if (s == 0.0)
            return;
        // A radius already near the floor may go down to it. In units of res, x = 5 and s = -6
        // give b = (2 - 5) / -6 = 0.5, and the radius ends at 2.
        if (x < 11.0 * res && x + s < 2.0 * res) {
            b = std::min(b, (2.0 * res - x) / s);
        } else if (x + s < 10.0 * res) {
            // A larger radius is stopped short of 10 res, so that it approaches the floor over
            // several steps. In units of res, x = 20 and s = -15 give q = 0.667 and b = 0.533, and
            // the radius ends at 12.
            const double q = (10.0 * res - x) / s;
            if (q < b)
                b = 0.8 * q;
        }
    };
    for (int i = 0; i < member_count(); ++i) {
        double x = 0.0;
        const int j = radius_in_play(*this, i, x, false);
        if (j < 0)
            continue;
        bound(i, j, x);
        // The other radius of an ellipse may cross zero too: the geometry
        // refuses a radius that is not positive, so such a step would be
        // taken without it and the line search could not step back.
        if (j == 3 || j == 4) {
            // The two ellipse radii are freedoms 3 and 4, so 7 - j turns one into the other.
            const int other = 7 - j;
            g_node* r = member_representative(i);
            frustum_geometry* f = r ? r->frustum() : nullptr;
            if (f && members[i].freedom_state(other) == freedom_free)
                bound(i, other, other == 3 ? f->ellipse_major_radius(1) : f->ellipse_minor_radius(1));
        }
    }
    for_each_term(active_terms, [&](constraint_term* t) { b = std::min(b, t->step_limit(step)); });
    // A radius standing on its floor with a step still pointing down gives b = 0. The callers then
    // freeze small radii and build a new step instead of applying this one.
    if (b < second_tolerance())
        return 0;
    // b starts at 2.0, so without a bound the step stays as it is; it is never lengthened.
    if (b < 1.0)
        step.scale(b);
    return 1;
}

// Decides which inequalities hold rows now and stacks those rows behind base_rows, numbering them
// afresh at each call. Answers 2 for too many rows, 3 for oscillation, 1 for a changed set and 0
// otherwise, the earlier ones hiding the later. After a change the old residuals no longer fit the
// rows and must be read again.
int numeric_subsystem::update_inequalities(const num_vector& r, int force)
{
    int added = 0, changed = 0, oscillating = 0;
    for (constraint_term* term : terms_of(inequality_terms)) {
        auto* t = static_cast<inequality_term*>(term);
        v_node* v = nullptr;
        constraint_term* q = t->partner_term(v);
        // A parked partner writes its variable first, because should_be_active is to judge the
        // present geometry and not an old value.
        if (q && q->list() == &variable_terms)
            q->write_variable(v);
        if (!t->should_be_active()) {
            if (t->record_state(0))
                changed = 1;
            if (t->is_oscillating())
                oscillating = 1;
            t->row_count = -1;
            t->first_row = 0;
            if (q && q->list() == &active_terms) {
                // A partner that has not yet converged keeps its rows although the inequality has
                // let go; otherwise it is parked on the variable list. With force set r is not
                // looked at, which lets newton_iterate call this before any residual exists.
                if (!force && !q->is_converged(r, linear_tolerance, angular_tolerance)) {
                    q->first_row = base_rows + added;
                    added += term_rows(q);
                    append_to(active_terms, q);
                } else {
                    append_to(variable_terms, q);
                    q->first_row = -1;
                    changed = 1;
                }
            }
            continue;
        }
        if (t->record_state(1))
            changed = 1;
        if (t->is_oscillating())
            oscillating = 1;
        if (q) {
            if (q->first_row == -1)
                changed = 1;
            // The partner's rows come directly before the inequality's row. With base_rows 4 and a
            // partner of one row, the partner gets row 4, the inequality row 5, and row_count
            // becomes 6.
            q->first_row = base_rows + added;
            if (q->kind() == 5 && q->row_count == -1)
                q->row_count = 1;
            added += term_rows(q);
            append_to(active_terms, q);
        }
        t->row_count = 1;
        t->first_row = base_rows + added;
        added += 1;
    }
    row_count = base_rows + added;
    // Only inequality rows make a part over-determined here: a part whose own
    // rows outnumber its variables is judged by the loose test of its start.
    if (row_count > variable_count && added > 0)
        return 2;
    if (oscillating)
        return 3;
    return changed ? 1 : 0;
}

// Gives rows to the oscillating inequalities that are inactive at the moment, behind the rows in
// use, and tests whether the enlarged set is still independent. newton_iterate puts row_count back
// after a success, and the next update_inequalities numbers the rows again.
int numeric_subsystem::force_oscillating(int relax_allowed)
{
    for (constraint_term* term : terms_of(inequality_terms)) {
        auto* t = static_cast<inequality_term*>(term);
        if (t->row_count != -1 || !t->is_oscillating())
            continue;
        v_node* v = nullptr;
        constraint_term* q = t->partner_term(v);
        if (q && q->list() == &variable_terms) {
            q->write_variable(v);
            q->first_row = row_count;
            append_to(active_terms, q);
            row_count += term_rows(q);
        }
        t->row_count = 1;
        t->first_row = row_count;
        row_count += 1;
    }
    if (rows_dependent(relax_allowed))
        return 1;
    // forced is set only after the rank test has passed, so a dependent set leaves the flags
    // alone. It also reaches oscillating inequalities that already had a row.
    for_each_term(inequality_terms, [](constraint_term* term) {
        auto* t = static_cast<inequality_term*>(term);
        if (t->is_oscillating())
            t->forced = 1;
    });
    return 0;
}

// Answers 1 when the rank is below the row count, so 6 rows of rank 5 are dependent. More rows
// than variables always are, since the rank cannot exceed the columns in use. With no rows the
// answer is 0.
int numeric_subsystem::rows_dependent(int mark)
{
    if (row_count <= 0)
        return 0;
    matrix_size = std::max(row_count, variable_count);
    row_marks.assign(matrix_size, 0);
    // A matrix of its own, so the Jacobian kept for the Newton steps is not overwritten. The
    // limits are needed only for the call.
    num_matrix j(matrix_size, matrix_size);
    num_vector limits(variable_count);
    build_jacobian(j, limits);
    const int k = numerical_rank(j, &row_marks, nullptr, nullptr, engine_rank_tolerances());
    if (mark && k != row_count)
        mark_dependent(1);
    return k != row_count;
}

// Only prepares the retry; the caller goes on with its loop. The order counts: shared freedoms are
// realigned after the disturbance, then the node values are refreshed, and the rotation centres
// are set last, from the final positions.
void numeric_subsystem::perturb_and_retry(double f)
{
    perturb(f);
    realign_shared();
    for (numeric_geometry_entry& m : members)
        if (m.node)
            m.node->refresh_value();
    set_rotation_centres();
}

void numeric_subsystem::commit_terms()
{
    // The parked terms on the variable list are included, so their help locations follow the
    // solution too.
    for (term_list* list : {&active_terms, &variable_terms, &inequality_terms})
        for_each_term(*list, [](constraint_term* t) { t->update_help_locations(); });
}

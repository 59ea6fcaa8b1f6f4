// The drag driver: Newton's method on the Lagrange function of a part that
// holds a drag edge. The drag edge's squared distance is the objective to make
// small, every other row must hold exactly; each step solves the optimality
// (KKT) system for the change of every variable and multiplier together.

#include "linear/least_squares_step.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "model/abort_poll.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "numeric/subsystem/engine_tolerances.h"
#include "numeric/subsystem/newton_terms.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric/terms/second_derivatives.h"

#include <algorithm>
#include <cmath>

using namespace newton_terms;

namespace {

constexpr int iteration_limit = 60;
// The full step and four halvings: the last trial stands at 1/16 of the step.
constexpr int trial_tries = 5;
// Only has to exceed 1: scale_kkt_step shrinks a step and never stretches it.
constexpr double clip_ratio = 1.1;
constexpr double perturbation_scale = 1.0;
// The central-difference step of the rows' curvature, relative to the part.
constexpr double curvature_step = 1e-5;

double res_linear() { return active_settings().res_linear; }
double second_tolerance() { return active_settings().res_angular; }

// The acceptance rule of a trial point: neither the squared residual norm nor
// the squared gradient norm grew; or their sum fell; or the gradient fell
// while the residual stays within what the rows may keep (the linearised
// step of a feasible point leaves a residual of second order).
bool accepted(double rho, double rho0, double gamma, double gamma0, double floor)
{
    // rho and gamma are squared norms. With rho0 = 4 and gamma0 = 9, the trial rho = 5, gamma = 3
    // fails this rule but passes the next, as 8 < 13. A NaN in either measure fails all three
    // comparisons, so such a trial is rejected.
    if (rho <= rho0 && gamma <= gamma0)
        return true;
    if (rho + gamma < rho0 + gamma0)
        return true;
    return gamma < gamma0 && rho <= std::max(rho0, floor);
}

}  // namespace

// Nonzero sends every row through the central difference in lagrangian_hessian, even rows that
// have second derivatives of their own.
int numeric_subsystem::difference_curvature = 0;

// Fills g with the objective's gradient minus J^T lambda and returns its squared length. j must
// already hold the rows at the current point. Without an objective only the multiplier part
// remains.
double numeric_subsystem::lagrangian_gradient(num_vector& g, const num_matrix& j, const num_vector& lambda)
{
    const int n = variable_count, m = row_count;
    g.set_zero();
    constraint_term* objective = objective_term();
    if (objective) {
        // The objective's derivatives go into a one-row matrix of their own, so the term must
        // point at row 0 before it writes.
        objective->first_row = 0;
        num_vector scales(n);
        scales.fill(res_linear() / second_tolerance());
        num_matrix row(1, std::max(n, 1));
        objective->add_jacobian_rows(row, scales);
        for (int i = 0; i < n; ++i)
            g.at(i) = row.at(0, i);
    }
    for (int k = 0; k < m; ++k) {
        const double l = lambda.at(k);
        if (l != 0.0)
            for (int i = 0; i < n; ++i)
                g.at(i) -= j.at(k, i) * l;
    }
    double gamma = 0.0;
    for (int i = 0; i < n; ++i)
        gamma += g.at(i) * g.at(i);
    return gamma;
}

// Builds the objective's second derivatives minus the sum of lambda_k times those of row k, the
// same signs as in lagrangian_gradient. Rows with analytic blocks are added directly; the others
// are only noted in rest and differenced together afterwards.
void numeric_subsystem::lagrangian_hessian(num_matrix& h, num_vector& d, const num_vector& lambda)
{
    const int n = variable_count, m = row_count;
    h.set_zero();
    if (constraint_term* objective = objective_term())
        objective->add_second_derivatives(h, d, 0);
    if (n < 1)
        return;
    // Rows with blocks of their own.
    bool rest = false;
    auto with_blocks = [&](constraint_term* t) {
        if (t->first_row == -1 || t->row_count < 1)
            return;
        if (difference_curvature || !t->has_second_derivatives()) {
            rest = true;
            return;
        }
        for (int i = 0; i < term_rows(t); ++i) {
            const double l = lambda.at(t->first_row + i);
            if (l != 0.0)
                add_weighted_second_derivatives(*t, h, d, i, -l);
        }
    };
    for_each_term(active_terms, with_blocks);
    for_each_term(inequality_terms, with_blocks);
    bool any = false;
    for (int k = 0; k < m; ++k)
        any = any || lambda.at(k) != 0.0;
    // With all multipliers zero the differences would add nothing, so the two Jacobian builds per
    // variable are saved.
    if (!rest || !any)
        return;
    // The rows without blocks (those that reach a curve at a searched
    // parameter): column i of sum lambda_k hess c_k is the central difference
    // of J^T lambda along variable i, J over those rows only.
    auto rest_jacobian = [&](num_matrix& j, num_vector& scratch) {
        j.set_zero();
        auto without_blocks = [&](constraint_term* t) {
            if (t->first_row != -1 && t->row_count >= 1 && (difference_curvature || !t->has_second_derivatives()))
                t->add_jacobian_rows(j, scratch);
        };
        for_each_term(active_terms, without_blocks);
        for_each_term(inequality_terms, without_blocks);
    };
    // The step grows with the part but never falls below 1e-5: a size of 200 gives 0.002.
    const double e = curvature_step * std::max(size_with_origin, 1.0);
    num_matrix jp(std::max(m, 1), n), jm(std::max(m, 1), n);
    num_vector scratch(n), step(n);
    const int was_moved = moved;
    for (int i = 0; i < n; ++i) {
        // The variable goes to +e, then by -2e to -e, then by +e back to its start, so each column
        // is differenced about the same point.
        step.set_zero();
        step.at(i) = e;
        apply_step(step);
        rest_jacobian(jp, scratch);
        step.at(i) = -2.0 * e;
        apply_step(step);
        rest_jacobian(jm, scratch);
        step.at(i) = e;
        apply_step(step);
        for (int c = 0; c < n; ++c) {
            double v = 0.0;
            for (int k = 0; k < m; ++k)
                v += lambda.at(k) * (jp.at(k, c) - jm.at(k, c));
            // The probes lie 2e apart. For a row x*x with multiplier 2 at x = 3 and e = 0.1, v = 2
            // * (6.2 - 5.8) = 0.8, and 0.8 / 0.2 = 4 is subtracted, which is 2 times the second
            // derivative 2.
            h.at(c, i) -= v / (2.0 * e);
        }
    }
    // The probing ended where it began, so it must not count as a move.
    moved = was_moved;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            // Column-wise differences need not agree across the diagonal; averaging restores the
            // symmetry: 3.0 and 3.2 both become 3.1.
            const double v = 0.5 * (h.at(a, b) + h.at(b, a));
            h.at(a, b) = h.at(b, a) = v;
        }
}

// Variables take the first n rows and columns, multipliers the last m. The multiplier block stays
// zero, and -J is written on both sides so that k is symmetric whenever h is.
void numeric_subsystem::assemble_kkt_matrix(const num_matrix& j, const num_matrix& h, num_matrix& k)
{
    const int n = variable_count, m = row_count;
    k.set_zero();
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            k.at(a, b) = h.at(a, b);
    for (int r = 0; r < m; ++r)
        for (int c = 0; c < n; ++c) {
            k.at(c, n + r) = -j.at(r, c);
            k.at(n + r, c) = -j.at(r, c);
        }
}

void numeric_subsystem::assemble_kkt_rhs(const num_vector& g, const num_vector& c, num_vector& l)
{
    const int n = variable_count, m = row_count;
    for (int i = 0; i < n; ++i)
        l.at(i) = g.at(i);
    // Same layout as the matrix: with 3 variables, the residual of row 1 lands in element 4.
    for (int k = 0; k < m; ++k)
        l.at(n + k) = -c.at(k);
}

// Uses only the tail of t. A negative trial step therefore takes multipliers back by the same
// fraction as the variables.
void numeric_subsystem::update_multipliers(const num_vector& t, num_vector& lambda)
{
    const int n = variable_count, m = row_count;
    for (int k = 0; k < m; ++k)
        lambda.at(k) += t.at(n + k);
}

// Shrinks the whole step, multipliers included, by one factor so that its direction is kept.
// Changes of 8 and 4 against limits of 2 and 3 give ratios 0.25 and 0.75, and all of t is scaled
// by 0.25.
void numeric_subsystem::scale_kkt_step(num_vector& t, const num_vector& d)
{
    double r = clip_ratio;
    for (int i = 0; i < variable_count; ++i) {
        const double a = std::fabs(t.at(i));
        if (a > d.at(i))
            r = std::min(r, d.at(i) / a);
    }
    if (r < 1.0)
        t.scale(r);
}

// Fails only when some gradient component and some multiplier change both exceed the tolerance;
// either one being small is enough.
int numeric_subsystem::is_stationary(const num_vector& g, const num_vector& t, int loose)
{
    const double x = loose ? res_linear() : second_tolerance();
    const int n = variable_count, m = row_count;
    bool gradient_large = false, step_large = false;
    for (int i = 0; i < n; ++i)
        gradient_large = gradient_large || std::fabs(g.at(i)) > x;
    for (int k = 0; k < m; ++k)
        step_large = step_large || std::fabs(t.at(n + k)) > x;
    return gradient_large && step_large ? 0 : 1;
}

int numeric_subsystem::constrained_iterate(int, int)
{
    drag_as_equation = 0;
    number_for_solving(0);
    set_iteration_tolerances();
    {
        num_vector none(std::max(row_count, 1));
        update_inequalities(none, 0);
    }
    // The counts are read after the numbering and the inequality update, because every matrix
    // below is sized by them.
    const int n = variable_count;
    const int m = row_count;
    // Without rows there is nothing to hold: the iteration is skipped and the result stays 0.
    const int limit = m == 0 ? -1 : iteration_limit;
    int result = 0;

    if (limit > 0 && n > 0) {
        const int size = n + m;
        num_matrix j(m, n), h(n, n), k(size, size), k_copy(size, size);
        num_vector d(n), c(m), l(size), g(n), lambda(m), t(size);
        // No step exists yet. Ones keep is_stationary from passing on a small multiplier change
        // before the first solve, for tolerances below 1.
        t.fill(1.0);
        // The squared norm when every row is off by res_linear: 4 rows at 0.001 give 4e-6.
        const double floor = m * res_linear() * res_linear();
        double rho0 = residual_norm(c);
        build_jacobian(j, d);
        double gamma0 = lagrangian_gradient(g, j, lambda);
        int failures = 0;
        bool final_check = true;
        // The order matters: the gradient reads the Jacobian built just before it, and both belong
        // to the point whose residuals fill c.
        auto refresh = [&](double& rho, double& gamma) {
            rho = residual_norm(c);
            build_jacobian(j, d);
            gamma = lagrangian_gradient(g, j, lambda);
        };

        for (int v = 0; v < limit; ++v) {
            if (abort_poll(0))
                break;
            if (converged(c, 0) && is_stationary(g, t, 0)) {
                result = 1;
                final_check = false;
                break;
            }
            // When the update reports a change, the base measures are taken again, or the trials
            // would be compared with outdated ones.
            if (after_step_update())
                refresh(rho0, gamma0);
            lagrangian_hessian(h, d, lambda);
            assemble_kkt_matrix(j, h, k);
            assemble_kkt_rhs(g, c, l);
            // The solver receives k's own storage, so the fallback works from this copy.
            k_copy.assign(k);
            bool solved = solve_least_squares_step(size, size, k.data(), l.data(), t.data(),
                                                   engine_small_tolerance()) != 0;
            if (!solved) {
                ++failures;
                // The pseudo-inverse is tried once per run; failures is never reset, so a later
                // failure goes straight to the exit below.
                if (failures == 1) {
                    num_vector x(size);
                    solved = pseudo_inverse_step(k_copy, l, x, engine_rank_tolerances()) != 0;
                    if (solved)
                        t.assign(x);
                }
            }
            if (!solved) {
                // In the first round the start is perturbed and the multipliers begin again from
                // zero. Later the current point is judged by the loose tests and the run ends.
                if (v == 0) {
                    perturb_and_retry(perturbation_scale);
                    lambda.set_zero();
                    refresh(rho0, gamma0);
                    continue;
                }
                result = converged(c, 1) && is_stationary(g, t, 1) ? 1 : 0;
                final_check = false;
                break;
            }
            scale_kkt_step(t, d);
            if (!bound_radius_step(t)) {
                // The step is dropped unapplied; the round still counts towards the limit.
                freeze_small_radii();
                continue;
            }
            double rho = rho0, gamma = gamma0;
            bool taken = false;
            for (int trial = 0; trial < trial_tries; ++trial) {
                apply_step(t);
                update_multipliers(t, lambda);
                refresh(rho, gamma);
                if (accepted(rho, rho0, gamma, gamma0, floor)) {
                    taken = true;
                    break;
                }
                // t is relative to the last trial point, not to the start. After the full step,
                // -0.5 leads back to 0.5 of it, then -0.25 to 0.25, -0.125 to 0.125 and -0.0625 to
                // 0.0625.
                t.scale(trial == 0 ? -0.5 : 0.5);
            }
            if (!taken)
                break;
            rho0 = rho;
            gamma0 = gamma;
            if (freeze_small_radii()) {
                double rho_kept = 0.0, gamma_kept = 0.0;
                // Brings c, j, d and g up to date after the freeze, while rho0 and gamma0 keep the
                // accepted trial's values for the next comparison.
                refresh(rho_kept, gamma_kept);
            }
        }

        // Reached after an abort, a spent limit or a step with no accepted trial. A return of 1
        // from the inequality update calls for new residuals, 2 means failure, and otherwise the
        // loose tests decide.
        if (final_check) {
            const int u = update_inequalities(c, 0);
            if (u == 1)
                residual_norm(c);
            result = u == 2 ? 0 : converged(c, 1) && is_stationary(g, t, 1) ? 1 : 0;
        }
    }

    end_run(*this, result);
    return result;
}

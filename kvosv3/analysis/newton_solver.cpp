/*
 * Drives a system of nonlinear equations to zero with a damped Newton method. Each pass evaluates
 * the scaled Jacobian, solves for a step, shortens it to the system's limits and searches along it
 * for a fraction that lowers the sum of squared residuals. The methods share the solver's arrays:
 * residual_ holds the residuals of the last evaluated point, step_ is in scaled variables, and
 * work_ is scratch that the next helper overwrites. The system owns the variables, so a trial
 * saves, moves and restores its state. A start found singular early is moved at random and tried
 * again.
 */
#include "analysis/equation_system.h"

#include "analysis/dense_linear3.h"
#include "model/engine_context3.h"
#include "model/lcg_random3.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The line search's constants: sufficient decrease, the bounds on a new step
// fraction against the last one, and the number of tries.
constexpr double sufficient_decrease = 1e-4;
constexpr double largest_fraction = 0.5;
constexpr double smallest_fraction = 0.1;
constexpr int line_search_tries = 100;
constexpr double step_floor = std::numeric_limits<double>::epsilon();  // 2^-52

}  // namespace

newton_solver::newton_solver(equation_system& system)
    : system_(system),
      m_(std::max(system.equation_count(), 0)),
      n_(std::max(system.variable_count(), 0)),
      w_(std::max(m_, n_))
{
    // The block is square with side max(m, n), and the product is taken in long. Empty sizes still
    // allocate one element, so the pointers are valid.
    const long block = static_cast<long>(w_) * w_;
    jacobian_block_.reset(new double[block > 0 ? block : 1]());
    jacobian_copy_.reset(new double[block > 0 ? block : 1]());
    jacobian_rows_.reset(new double*[m_ > 0 ? m_ : 1]);
    for (int i = 0; i < m_; ++i)
        jacobian_rows_[i] = jacobian_block_.get() + static_cast<long>(i) * w_;
    residual_.reset(new double[m_ > 0 ? m_ : 1]());
    step_.reset(new double[n_ > 0 ? n_ : 1]());
    work_.reset(new double[w_ > 0 ? w_ : 1]());
    equation_scale_.reset(new double[m_ > 0 ? m_ : 1]);
    variable_scale_.reset(new double[n_ > 0 ? n_ : 1]);
    // Scales start at 1, so an entry the system leaves alone means no scaling.
    std::fill(equation_scale_.get(), equation_scale_.get() + m_, 1.0);
    std::fill(variable_scale_.get(), variable_scale_.get() + n_, 1.0);
    system_.equation_scales(equation_scale_.get());
    system_.variable_scales(variable_scale_.get());
}

// Returns the sum of squares, not its root, and leaves the scaled residuals in residual_ for the
// step, the slope and the convergence test.
double newton_solver::residual_norm()
{
    system_.residuals(residual_.get());
    double sum = 0.0;
    for (int i = 0; i < m_; ++i) {
        residual_[i] *= equation_scale_[i];
        sum += residual_[i] * residual_[i];
    }
    return sum;
}

// Column j is divided by its variable's scale because the step is solved in scaled variables: an
// entry 6 with equation scale 2 and variable scale 4 becomes 3. The copy feeds the pseudo-inverse
// and the rank analysis.
void newton_solver::build_jacobian()
{
    std::fill(jacobian_block_.get(), jacobian_block_.get() + static_cast<long>(w_) * w_, 0.0);
    system_.jacobian(jacobian_rows_.get());
    for (int i = 0; i < m_; ++i) {
        double* row = jacobian_rows_[i];
        for (int j = 0; j < n_; ++j)
            row[j] *= equation_scale_[i] / variable_scale_[j];
    }
    std::copy(jacobian_block_.get(), jacobian_block_.get() + static_cast<long>(w_) * w_,
              jacobian_copy_.get());
}

// Judges the residuals as last evaluated, so residual_ must belong to the current state. The
// negated comparison makes a NaN residual count as not converged.
bool newton_solver::converged()
{
    system_.residual_tolerances(work_.get());
    for (int i = 0; i < m_; ++i)
        if (!(std::fabs(residual_[i]) <= work_[i] * equation_scale_[i]))
            return false;
    return true;
}

// The whole step is divided by its worst ratio to a limit, which keeps its direction: a component
// of 6 with limit 2 gives 3, and all components shrink threefold. An infinite ratio turns finite
// components into zero, and the line search then gives up without a trial.
void newton_solver::limit_step()
{
    for (int j = 0; j < n_; ++j)
        work_[j] = std::max(std::fabs(step_[j] / variable_scale_[j]), 1.0);
    system_.step_limits(work_.get());
    double a = 0.0;
    for (int j = 0; j < n_; ++j) {
        const double limit = work_[j] * variable_scale_[j];
        // A variable that may not move at all stops the whole step.
        const double ratio = limit > 0.0 ? std::fabs(step_[j] / limit)
                                         : (step_[j] != 0.0 ? std::numeric_limits<double>::infinity() : 0.0);
        a = std::max(a, ratio);
    }
    if (a > 1.0)
        for (int j = 0; j < n_; ++j)
            step_[j] /= a;
}

void newton_solver::move_by(double lambda)
{
    for (int j = 0; j < n_; ++j)
        work_[j] = lambda * step_[j] / variable_scale_[j];
    system_.apply_step(work_.get());
}

// Derivative of the sum of squares along the step, 2 s·(Jᵀr). It needs the Jacobian and residuals
// of the step's starting point. For an exact solution of Js = -r it is -2 times the sum of
// squares.
double newton_solver::slope() const
{
    double sum = 0.0;
    for (int j = 0; j < n_; ++j) {
        double gradient = 0.0;
        for (int i = 0; i < m_; ++i)
            gradient += jacobian_rows_[i][j] * residual_[i];
        sum += step_[j] * gradient;
    }
    return 2.0 * sum;
}

// Backtracking along the step with quadratic, then cubic, interpolation of the
// scaled sum of squares; accepts the first fraction with sufficient decrease.
int newton_solver::line_search()
{
    system_.save_state();
    const double f0 = residual_norm();
    const double g = slope();
    double p = 0.0;
    for (int j = 0; j < n_; ++j)
        p = std::max(p, std::fabs(step_[j]));
    // The smallest fraction still moves the largest component by step_floor. A step already that
    // small gets 2, above the first fraction 1, so the loop is skipped.
    const double lambda_min = p > step_floor ? step_floor / p : 2.0;

    double lambda = 1.0;
    double lambda2 = 0.0;
    double f2 = 0.0;
    for (int k = 0; lambda >= lambda_min && k < line_search_tries; ++k) {
        system_.restore_state();
        move_by(lambda);
        const double f = residual_norm();
        if (f < f0 + sufficient_decrease * lambda * g)
            return 1;
        double t;
        if (k == 0) {
            // Minimum of the parabola through f0 with slope g and the full step's value: f0 = 1, g
            // = -2, f = 3 give 2 / 8 = 0.25.
            t = -g / (2.0 * (f - f0 - g));
        } else {
            // Fits a cubic through the start and the last two trials, with a and b its leading
            // coefficients. A zero a leaves a parabola, and a negative d means no stationary
            // point, which ends the search.
            const double rhs1 = f - f0 - lambda * g;
            const double rhs2 = f2 - f0 - lambda2 * g;
            const double a = (rhs1 / (lambda * lambda) - rhs2 / (lambda2 * lambda2)) / (lambda - lambda2);
            const double b =
                (-lambda2 * rhs1 / (lambda * lambda) + lambda * rhs2 / (lambda2 * lambda2)) / (lambda - lambda2);
            if (a == 0.0) {
                if (b == 0.0)
                    break;
                t = -g / (2.0 * b);
            } else {
                const double d = b * b - 3.0 * a * g;
                if (d < 0.0)
                    break;
                t = (std::sqrt(d) - b) / (3.0 * a);
            }
        }
        // The next fraction stays between a tenth and a half of the last one, so a poor fit can
        // neither stall the search nor collapse it. After 1, a fitted 0.8 becomes 0.5 and 0.02
        // becomes 0.1.
        if (t >= largest_fraction * lambda)
            t = largest_fraction * lambda;
        lambda2 = lambda;
        f2 = f;
        lambda = t <= smallest_fraction * lambda ? smallest_fraction * lambda : t;
    }
    system_.restore_state();
    return 0;
}

// Returns 0 when converged, 1 when the line search found no decrease, 2 when no step could be
// computed and 3 when the limit ran out. Convergence is tested only after the loop, and it
// overrides the other results.
int newton_solver::iterate(int limit)
{
    if (m_ == 0) {
        iterations_used_ = 0;
        return 0;
    }
    int result = 3;
    // The first step needs residuals of the start; later passes reuse those of the trial the line
    // search accepted.
    residual_norm();
    int j = 0;
    int failures = 0;
    while (j < limit) {
        build_jacobian();
        // The block's row stride is w, which is n whenever the step can be solved.
        const int solved = n_ >= m_ && solve_least_squares_step3(m_, n_, jacobian_block_.get(),
                                                                  residual_.get(), step_.get());
        if (!solved) {
            ++failures;
            // Failures add up over the whole call, so the pseudo-inverse is tried for the first
            // one only and a second ends the iteration.
            if (failures > 1 ||
                !pseudo_inverse_step3(jacobian_copy_.get(), residual_.get(), m_, n_, step_.get())) {
                result = 2;
                break;
            }
        }
        ++j;
        limit_step();
        if (!line_search()) {
            // The search restored its start; its residuals are those of the last
            // trial point, so read them again before the convergence test.
            residual_norm();
            result = 1;
            break;
        }
    }
    if (converged()) {
        iterations_used_ = j > 0 ? j - 1 : 0;
        return 0;
    }
    iterations_used_ = j;
    return result;
}

// Ranks the scaled Jacobian at the system's current state; the residuals are not evaluated.
rank_analysis::rank_analysis(newton_solver& solver, double tolerance)
    : independent_rows(new int[solver.m_ > 0 ? solver.m_ : 1]())
{
    solver.build_jacobian();
    rank = numerical_rank3(solver.jacobian_copy_.get(), solver.m_, solver.n_, tolerance,
                           independent_rows.get(), &conditioning);
    dependent_count = solver.m_ - rank;
}

// Returns 0 only for sizes that cannot be handled. A rank-deficient system still returns 1 and
// shows up as a conditioning of 0, as does an empty one, so callers must read both.
int equation_system::check(double* conditioning)
{
    if (conditioning)
        *conditioning = 0.0;
    const int m = equation_count();
    const int n = variable_count();
    if (m == 0)
        return 1;
    if (m < 0 || n < m || m > largest_size || n > largest_size)
        return 0;
    if (conditioning) {
        newton_solver solver(*this);
        const rank_analysis analysis(solver, current_context3().res_angular);
        if (analysis.rank == m)
            *conditioning = analysis.conditioning;
    }
    return 1;
}

int equation_system::solve()
{
    if (!check())
        return 0;
    const int n = variable_count();
    if (equation_count() == 0)
        return 1;
    newton_solver solver(*this);
    const int result = solver.iterate(iteration_limit);
    // Only a step failure within the first two counted iterations leads to the random restart;
    // other failures are final.
    if (result != 2 || solver.iterations_used() >= 2)
        return result == 0 ? 1 : 0;

    // The start was singular: move by random amplitudes that grow each pass, up to
    // their caps, until the system is well conditioned. An amplitude that cannot
    // grow (zero, infinite) counts as capped, so the passes always end.
    std::unique_ptr<double[]> amplitude(new double[n]());
    std::unique_ptr<double[]> cap(new double[n]());
    restart_steps(amplitude.get());
    step_limits(cap.get());
    for (;;) {
        bool grew = false;
        for (int j = 0; j < n; ++j) {
            const double before = amplitude[j];
            // With a uniform value of 0.5, an amplitude of 0.2 grows to 1.5 * 0.2 * 10 = 3 before
            // the cap applies. Moves of successive passes add up, since the state is not restored
            // between them.
            amplitude[j] = (lcg_random3::current_uniform() + 1.0) * amplitude[j] * 10.0;
            if (amplitude[j] > cap[j])
                amplitude[j] = cap[j];
            else if (std::fabs(amplitude[j]) > std::fabs(before) && std::isfinite(amplitude[j]))
                grew = true;
        }
        if (!grew)
            return 0;
        apply_step(amplitude.get());
        double conditioning = 0.0;
        check(&conditioning);
        if (conditioning >= current_context3().res_angular)
            return solver.iterate(iteration_limit) == 0 ? 1 : 0;
    }
}

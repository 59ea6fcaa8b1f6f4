/*
 * Estimates the derivative of every residual with respect to every variable by moving one variable
 * at a time. The constructor sizes the tables and runs one column per variable; a column saves the
 * system, evaluates it on both sides of the saved point with shrinking steps, extrapolates, and
 * restores it. Afterwards derivative() and error() just read the tables. All the perturbations
 * share one step vector, so columns cannot overlap.
 */
#include "model/newton_workspace3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Ridders' tableau: each new central difference takes a step shrunk by
// step_shrink; the extrapolation stops once its error grows by error_growth.
constexpr double step_shrink = 1.4;
// Ten rows take the default step of 0.1 down to about 0.0048 and cost at most twenty residual
// evaluations per variable.
constexpr int tableau_size = 10;
constexpr double error_growth = 2.0;

}  // namespace

newton_workspace3::newton_workspace3(equation_system& system, double initial_step)
    : system_(system),
      variables_(std::max(system.variable_count(), 0)),
      equations_(std::max(system.equation_count(), 0)),
      initial_step_(initial_step)
{
    const long size = static_cast<long>(variables_) * equations_;
    derivatives_.reset(new double[size > 0 ? size : 1]());
    errors_.reset(new double[size > 0 ? size : 1]());
    step_.reset(new double[variables_ > 0 ? variables_ : 1]());
    for (int v = 0; v < variables_; ++v)
        ridders_column(v, derivatives_.get() + static_cast<long>(v) * equations_,
                       errors_.get() + static_cast<long>(v) * equations_);
}

double newton_workspace3::derivative(int e, int v) const
{
    // With 3 equations, equation 1 of variable 2 lies at 1 + 2 * 3 = 7.
    return inside(e, v) ? derivatives_[e + static_cast<long>(v) * equations_] : 0.0;
}

double newton_workspace3::error(int e, int v) const
{
    return inside(e, v) ? errors_[e + static_cast<long>(v) * equations_] : 0.0;
}

void newton_workspace3::apply_one_variable_step(int v, double h)
{
    std::fill(step_.get(), step_.get() + variables_, 0.0);
    // A v out of range leaves the vector all zero, and that zero step is still applied.
    if (v >= 0 && v < variables_)
        step_[v] = h;
    system_.apply_step(step_.get());
}

void newton_workspace3::read_residuals(double* values)
{
    std::fill(values, values + equations_, 0.0);
    system_.residuals(values);
}

// Central differences at steps h, h / 1.4, h / 1.4^2, ... form the first column of
// a Neville tableau; each further column removes the next even power of the step
// from the truncation error. The answer for each equation is the entry whose
// difference from its neighbours (the error estimate) is smallest.
void newton_workspace3::ridders_column(int v, double* derivatives, double* errors)
{
    const int m = equations_;
    if (m == 0 || v < 0 || v >= variables_)
        return;
    std::vector<double> plus(m);
    std::vector<double> minus(m);
    std::vector<double> table(static_cast<size_t>(tableau_size) * tableau_size * m);
    auto cell = [&](int i, int j, int e) -> double& {
        return table[(static_cast<size_t>(i) * tableau_size + j) * m + e];
    };
    std::vector<char> done(m, 0);
    for (int e = 0; e < m; ++e) {
        derivatives[e] = 0.0;
        errors[e] = std::numeric_limits<double>::max();
    }

    save();
    double h = initial_step_;
    for (int i = 0; i < tableau_size; ++i) {
        // Both sides must start from the saved point; otherwise the minus step would set out from
        // the plus point.
        restore();
        apply_one_variable_step(v, h);
        read_residuals(plus.data());
        restore();
        apply_one_variable_step(v, -h);
        read_residuals(minus.data());
        bool all_done = true;
        for (int e = 0; e < m; ++e) {
            cell(i, 0, e) = (plus[e] - minus[e]) / (2.0 * h);
            // A finished equation keeps its answer while the remaining ones go on shrinking the
            // step.
            if (done[e])
                continue;
            double factor = step_shrink * step_shrink;
            for (int j = 1; j <= i; ++j) {
                // For a residual x^3 at 0, steps 0.1 and 0.1 / 1.4 give 0.01 and about 0.0051;
                // with factor 1.96 they cancel to the exact derivative 0.
                cell(i, j, e) = (cell(i, j - 1, e) * factor - cell(i - 1, j - 1, e)) / (factor - 1.0);
                factor *= step_shrink * step_shrink;
                const double estimate = std::max(std::fabs(cell(i, j, e) - cell(i, j - 1, e)),
                                                 std::fabs(cell(i, j, e) - cell(i - 1, j - 1, e)));
                // The error starts at the largest double, so the first finite estimate is taken,
                // and a tie goes to the later entry.
                if (estimate <= errors[e]) {
                    errors[e] = estimate;
                    derivatives[e] = cell(i, j, e);
                }
            }
            if (i == 0) {
                // One row has no neighbour to compare with, so the plain difference stands in
                // until an estimate exists.
                derivatives[e] = cell(0, 0, e);
            } else if (std::fabs(cell(i, i, e) - cell(i - 1, i - 1, e)) >= error_growth * errors[e]) {
                // An exact result stops here too: with error 0, a change of 0 passes the test.
                done[e] = 1;
            }
            all_done = all_done && done[e];
        }
        if (all_done)
            break;
        h /= step_shrink;
    }
    restore();
}

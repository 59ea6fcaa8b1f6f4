/*
 * Adapts two callables to the equation_system interface, so that a test can state a numeric
 * problem in a few lines. Residuals and Jacobian are evaluated at the current variables, which
 * apply_step() shifts and save_state() and restore_state() copy to and from a single saved vector.
 * A test changes variables, tolerances and restart amplitudes through the returned references, and
 * scales and limits through the public vectors.
 */
#pragma once
// Equation systems for the numeric solver's tests: the variables are plain
// doubles, the residuals and the Jacobian are functions the test gives, and the
// system counts how often it was moved.

#include "analysis/equation_system.h"

#include <functional>
#include <vector>

class function_system : public equation_system {
public:
    using residual_function = std::function<void(const std::vector<double>& x, double* r)>;
    using jacobian_function = std::function<void(const std::vector<double>& x, double** rows)>;

    // The start values are moved into x_, so saved_ and restart_ must be built from x_ and not
    // from start. This relies on x_ being declared before both.
    function_system(int equations, std::vector<double> start, residual_function f, jacobian_function j)
        : m_(equations), x_(std::move(start)), saved_(x_), f_(std::move(f)), j_(std::move(j)),
          tolerance_(equations, 1e-10), restart_(x_.size(), 0.0)
    {
    }

    void jacobian(double** rows) override { j_(x_, rows); }
    void equation_scales(double* scales) override
    {
        // An empty override writes nothing and leaves the caller's values standing. The loop runs
        // to the override's own length, which must not exceed the equation count.
        for (size_t i = 0; i < equation_scale.size(); ++i)
            scales[i] = equation_scale[i];
    }
    void variable_scales(double* scales) override
    {
        for (size_t j = 0; j < variable_scale.size(); ++j)
            scales[j] = variable_scale[j];
    }
    void step_limits(double* limits) override
    {
        for (size_t j = 0; j < limit.size(); ++j)
            limits[j] = limit[j];
    }
    void residuals(double* r) override { f_(x_, r); }
    void residual_tolerances(double* t) override
    {
        for (int i = 0; i < m_; ++i)
            t[i] = tolerance_[i];
    }
    void save_state() override { saved_ = x_; }
    void apply_step(const double* increments) override
    {
        for (size_t j = 0; j < x_.size(); ++j)
            x_[j] += increments[j];
        // Only applied steps count; restore_state() leaves the counter alone.
        ++moves;
    }
    void restore_state() override { x_ = saved_; }
    int equation_count() const override { return m_; }
    int variable_count() const override { return static_cast<int>(x_.size()); }
    void restart_steps(double* amplitudes) override
    {
        for (size_t j = 0; j < restart_.size(); ++j)
            amplitudes[j] = restart_[j];
    }

    std::vector<double>& x() { return x_; }
    std::vector<double>& tolerances() { return tolerance_; }
    std::vector<double>& restart_amplitudes() { return restart_; }
    std::vector<double> residual_values()
    {
        std::vector<double> r(m_);
        f_(x_, r.data());
        return r;
    }

    // Overrides, used when not empty.
    std::vector<double> equation_scale;
    std::vector<double> variable_scale;
    std::vector<double> limit;
    int moves = 0;

private:
    int m_;
    std::vector<double> x_;
    std::vector<double> saved_;
    residual_function f_;
    jacobian_function j_;
    std::vector<double> tolerance_;
    std::vector<double> restart_;
};

// A linear system J x + c = 0 with a fixed Jacobian (row-major m x n).
inline function_system linear_system(int m, int n, std::vector<double> J, std::vector<double> c,
                                     std::vector<double> start)
{
    // The lambdas hold their own copies of J and c, because the returned system outlives these
    // parameters. With m = 1, n = 2, J = {2, 3} and c = {-5}, x = (1, 1) gives -5 + 2 + 3 = 0.
    auto f = [m, n, J, c](const std::vector<double>& x, double* r) {
        for (int i = 0; i < m; ++i) {
            r[i] = c[i];
            for (int j = 0; j < n; ++j)
                r[i] += J[i * n + j] * x[j];
        }
    };
    auto jac = [m, n, J](const std::vector<double>&, double** rows) {
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                rows[i][j] = J[i * n + j];
    };
    // The variable count comes from the length of start, so start must hold n values.
    return function_system(m, std::move(start), f, jac);
}

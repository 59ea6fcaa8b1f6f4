#pragma once
// Small systems of non-linear equations in a few real variables, and the damped
// Gauss-Newton solver that drives them. A system states its residuals, their
// derivatives and how its variables move; the solver scales both, takes the
// minimum-norm least-squares step of the linearised system (a truncated
// pseudo-inverse step when that is singular), limits it and searches along it.

#include <memory>

class equation_system {
public:
    // The largest system the generic check accepts (equations and variables).
    static constexpr int largest_size = 30;
    static constexpr int iteration_limit = 40;

    virtual ~equation_system() = default;

    // Row i, column j: d residual_i / d variable_j, for every i < m, j < n.
    virtual void jacobian(double** rows) = 0;
    // Prefilled with 1.0; a system may overwrite any entry.
    virtual void equation_scales(double*) {}
    virtual void variable_scales(double*) {}
    // Prefilled by the caller; a system may overwrite an entry with the largest
    // step allowed for that variable, in the variable's units.
    virtual void step_limits(double*) {}
    virtual void residuals(double* values) = 0;
    virtual void residual_tolerances(double* values) = 0;
    virtual void save_state() = 0;
    virtual void apply_step(const double* increments) = 0;
    virtual void restore_state() = 0;
    virtual int equation_count() const = 0;
    virtual int variable_count() const = 0;
    // Start amplitudes of the random restarts, one per variable.
    virtual void restart_steps(double* amplitudes) = 0;

    // 1 when the system is small enough and has no more equations than
    // variables. With conditioning given it also runs the rank test and writes
    // the conditioning value when the equations are independent (else 0).
    int check(double* conditioning = nullptr);
    // Newton iteration from the current state, then random restarts when the
    // start was singular; 1 solved, 0 not. A failure is not undone.
    int solve();
};

class newton_solver {
public:
    explicit newton_solver(equation_system& system);
    newton_solver(const newton_solver&) = delete;
    newton_solver& operator=(const newton_solver&) = delete;

    // At most limit iterations: 0 converged, 1 stalled (no acceptable point along
    // the step), 2 the linear step failed twice or with its fallback, 3 the limit
    // was reached.
    int iterate(int limit);
    int iterations_used() const { return iterations_used_; }
    int equations() const { return m_; }
    int variables() const { return n_; }

private:
    friend class rank_analysis;

    double residual_norm();
    void build_jacobian();
    bool converged();
    void limit_step();
    void move_by(double lambda);
    double slope() const;
    int line_search();

    equation_system& system_;
    int m_;
    int n_;
    int w_;
    int iterations_used_ = 0;
    std::unique_ptr<double[]> jacobian_block_;  // w x w, row stride w
    std::unique_ptr<double*[]> jacobian_rows_;  // m pointers into the block
    std::unique_ptr<double[]> residual_;        // m, scaled
    std::unique_ptr<double[]> step_;            // n, in scaled variables
    std::unique_ptr<double[]> equation_scale_;
    std::unique_ptr<double[]> variable_scale_;
    std::unique_ptr<double[]> work_;            // w
    std::unique_ptr<double[]> jacobian_copy_;   // w x w, for the fallback step
};

// The rank test of a system at its current state: the scaled Jacobian's
// numerical rank under the given tolerance.
class rank_analysis {
public:
    rank_analysis(newton_solver& solver, double tolerance);
    int dependent_count = 0;
    int rank = 0;
    double conditioning = 0.0;
    std::unique_ptr<int[]> independent_rows;  // one flag per equation
};

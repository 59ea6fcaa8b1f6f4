#pragma once
// Numeric derivatives of an equation system: for every variable the derivative
// of each residual and an estimate of its error, found at construction by
// Ridders' extrapolation of central differences to a zero step. The system is
// left where it was.

#include "analysis/equation_system.h"

#include <memory>

class newton_workspace3 {
public:
    // initial_step is the largest one-variable step of the extrapolation, in the
    // variables' own units.
    explicit newton_workspace3(equation_system& system, double initial_step = default_initial_step);
    newton_workspace3(const newton_workspace3&) = delete;
    newton_workspace3& operator=(const newton_workspace3&) = delete;

    static constexpr double default_initial_step = 0.1;

    int variables() const { return variables_; }
    int equations() const { return equations_; }
    // Derivative of equation e with respect to variable v, and its error estimate
    // (0 outside the system).
    double derivative(int e, int v) const;
    double error(int e, int v) const;

    // Fills the derivatives of every equation with respect to variable v and
    // their error estimates (equations() entries each).
    void ridders_column(int v, double* derivatives, double* errors);

    // The step vector is zeroed, entry v := h, and the system applies it.
    void apply_one_variable_step(int v, double h);
    // values (one per equation) zeroed, then written by the system.
    void read_residuals(double* values);
    void save() { system_.save_state(); }
    void restore() { system_.restore_state(); }

private:
    bool inside(int e, int v) const { return e >= 0 && e < equations_ && v >= 0 && v < variables_; }

    equation_system& system_;
    int variables_;
    int equations_;
    double initial_step_;
    std::unique_ptr<double[]> derivatives_;  // variable-major: e + v * equations
    std::unique_ptr<double[]> errors_;
    std::unique_ptr<double[]> step_;
};

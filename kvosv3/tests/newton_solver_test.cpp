// The equation-system interface and the damped Newton solver: the generic check
// and solve, the iteration's results and counts, the random restarts, and the
// numeric derivatives of the workspace.

#include "analysis/equation_system.h"
#include "model/engine_context3.h"
#include "model/lcg_random3.h"
#include "model/newton_workspace3.h"

#include "equation_fixture.h"
#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

class NewtonSolver3 : public ::testing::Test {
protected:
    resolution_scope resolutions_;
};

TEST_F(NewtonSolver3, SizesTheCheckRefuses)
{
    struct row {
        int equations;
        int variables;
        int check;
    };
    const row table[] = {
        {0, 0, 1}, {0, 5, 1}, {1, 1, 1}, {30, 30, 1}, {3, 2, 0}, {1, 31, 0}, {31, 31, 0},
    };
    for (const row& t : table) {
        function_system system = linear_system(
            t.equations, t.variables, std::vector<double>(static_cast<size_t>(t.equations) * t.variables, 0.0),
            std::vector<double>(t.equations, 1.0), std::vector<double>(t.variables, 0.0));
        double conditioning = -1.0;
        EXPECT_EQ(system.check(), t.check) << t.equations << " x " << t.variables;
        EXPECT_EQ(system.check(&conditioning), t.check);
        EXPECT_EQ(conditioning, 0.0);
        if (!t.check) {
            EXPECT_EQ(system.solve(), 0);
            EXPECT_EQ(system.moves, 0);
        }
    }
}

TEST_F(NewtonSolver3, NoEquationsSolveAtOnce)
{
    function_system system = linear_system(0, 2, {}, {}, {1.0, 2.0});
    double conditioning = -1.0;
    EXPECT_EQ(system.check(&conditioning), 1);
    EXPECT_EQ(conditioning, 0.0);
    EXPECT_EQ(system.solve(), 1);
    newton_solver solver(system);
    EXPECT_EQ(solver.iterate(40), 0);
    EXPECT_EQ(solver.iterations_used(), 0);
    EXPECT_EQ(system.moves, 0);
    EXPECT_EQ(system.x(), (std::vector<double>{1.0, 2.0}));
}

TEST_F(NewtonSolver3, SatisfiedSystemEndsWithoutTryingAStep)
{
    // x0 + x1 = 3 and x0 - x1 = 1, started at the solution.
    function_system system = linear_system(2, 2, {1.0, 1.0, 1.0, -1.0}, {-3.0, -1.0}, {2.0, 1.0});
    newton_solver solver(system);
    EXPECT_EQ(solver.iterate(40), 0);
    EXPECT_EQ(solver.iterations_used(), 0);
    EXPECT_EQ(system.moves, 0);
    EXPECT_EQ(system.x(), (std::vector<double>{2.0, 1.0}));
}

TEST_F(NewtonSolver3, ConditioningOfIndependentAndDependentEquations)
{
    function_system independent = linear_system(2, 3, {1.0, 0.0, 0.0, 0.0, 4.0, 0.0}, {0.0, 0.0}, {0, 0, 0});
    double conditioning = -1.0;
    EXPECT_EQ(independent.check(&conditioning), 1);
    EXPECT_NEAR(conditioning, std::sqrt(1.0 / 4.0), 1e-15);
    function_system dependent = linear_system(2, 3, {1.0, 2.0, 0.0, 2.0, 4.0, 0.0}, {0.0, 1.0}, {0, 0, 0});
    EXPECT_EQ(dependent.check(&conditioning), 1);
    EXPECT_EQ(conditioning, 0.0);
    newton_solver solver(dependent);
    const rank_analysis analysis(solver, 1e-11);
    EXPECT_EQ(analysis.rank, 1);
    EXPECT_EQ(analysis.dependent_count, 1);
    EXPECT_EQ(analysis.independent_rows[0], 0);
    EXPECT_EQ(analysis.independent_rows[1], 0);
}

TEST_F(NewtonSolver3, ResidualExactlyAtItsToleranceConverges)
{
    // r = x - 1 with tolerance 0.5, started at x = 1.5: exactly at the tolerance.
    function_system system = linear_system(1, 1, {1.0}, {-1.0}, {1.5});
    system.tolerances()[0] = 0.5;
    system.equation_scale = {2.0};  // scaled residual and tolerance both double
    system.limit = {0.0};           // the variable may not move: the step is cut to zero
    newton_solver solver(system);
    EXPECT_EQ(solver.iterate(40), 0);
    EXPECT_EQ(solver.iterations_used(), 0);
    EXPECT_EQ(system.x()[0], 1.5);
    system.tolerances()[0] = std::nextafter(0.5, 0.0);
    newton_solver tighter(system);
    EXPECT_EQ(tighter.iterate(40), 1);
    EXPECT_EQ(system.x()[0], 1.5);
}

TEST_F(NewtonSolver3, ZeroJacobianFailsAndStartsRestarts)
{
    // r = x0^2 + x1^2 - 1 at the origin: the Jacobian is zero there.
    auto f = [](const std::vector<double>& x, double* r) { r[0] = x[0] * x[0] + x[1] * x[1] - 1.0; };
    auto j = [](const std::vector<double>& x, double** rows) {
        rows[0][0] = 2.0 * x[0];
        rows[0][1] = 2.0 * x[1];
    };
    {
        function_system system(1, {0.0, 0.0}, f, j);
        newton_solver solver(system);
        EXPECT_EQ(solver.iterate(40), 2);
        EXPECT_EQ(solver.iterations_used(), 0);
        EXPECT_EQ(system.moves, 0);
    }
    {  // restarts move the point off the origin, then the iteration solves
        function_system system(1, {0.0, 0.0}, f, j);
        system.restart_amplitudes() = {1e-3, 1e-3};
        system.limit = {0.5, 0.5};
        EXPECT_EQ(system.solve(), 1);
        EXPECT_GT(system.moves, 0);
        EXPECT_LE(std::fabs(system.residual_values()[0]), 1e-10);
    }
    {  // every amplitude above its cap on the first pass: nothing moves
        function_system system(1, {0.0, 0.0}, f, j);
        system.restart_amplitudes() = {1e-3, 1e-3};
        system.limit = {1e-3, 1e-3};
        EXPECT_EQ(system.solve(), 0);
        EXPECT_EQ(system.moves, 0);
        EXPECT_EQ(system.x(), (std::vector<double>{0.0, 0.0}));
    }
    {  // amplitudes that cannot grow (zero, or capped at infinity from infinity) end
       // the restarts instead of passing for ever
        function_system system(1, {0.0, 0.0}, f, j);
        system.restart_amplitudes() = {0.0, 0.0};
        system.limit = {1.0, 1.0};
        EXPECT_EQ(system.solve(), 0);
        EXPECT_EQ(system.x(), (std::vector<double>{0.0, 0.0}));
    }
}

TEST_F(NewtonSolver3, RestartPassesAddUpUntilTheCaps)
{
    // A system whose Jacobian stays zero: every pass moves, none is well conditioned,
    // and the passes stop once every amplitude reached its cap.
    auto f = [](const std::vector<double>&, double* r) { r[0] = 1.0; };
    auto j = [](const std::vector<double>&, double** rows) { rows[0][0] = 0.0; };
    function_system system(1, {0.0}, f, j);
    system.restart_amplitudes() = {1e-6};
    system.limit = {1.0};
    lcg_random3 generator;
    current_context3().random = &generator;
    EXPECT_EQ(system.solve(), 0);
    current_context3().random = nullptr;
    // Each pass multiplies the amplitude by 10 to 20: from 1e-6 past 1 takes 5 or 6
    // passes, the last of which is capped and does not move.
    EXPECT_GE(system.moves, 4);
    EXPECT_LE(system.moves, 5);
    EXPECT_GT(system.x()[0], 1e-5);
    EXPECT_LT(system.x()[0], 1.0);
}

TEST_F(NewtonSolver3, AFailedLineSearchReadsTheResidualsAgainAtTheRestoredState)
{
    // Equation 0 (tolerance 1) jumps to 0.5 anywhere off the start; equation 1 is off
    // by twice its tolerance at the start and 0 elsewhere. No trial point decreases
    // the sum of squares, so the search restores the start, where equation 1 fails:
    // the iteration must not read the last trial point's residuals as converged.
    const double tolerance = 1e-6;
    auto f = [tolerance](const std::vector<double>& x, double* r) {
        const bool at_start = x[0] == 0.0 && x[1] == 0.0;
        r[0] = at_start ? 0.0 : 0.5;
        r[1] = at_start ? 2.0 * tolerance : 0.0;
    };
    auto j = [](const std::vector<double>&, double** rows) {
        rows[0][0] = 0.0;
        rows[0][1] = 1.0;
        rows[1][0] = 1.0;
        rows[1][1] = 0.0;
    };
    function_system system(2, {0.0, 0.0}, f, j);
    system.tolerances() = {1.0, tolerance};
    newton_solver solver(system);
    EXPECT_EQ(solver.iterate(40), 1);
    EXPECT_EQ(solver.iterations_used(), 1);
    EXPECT_EQ(system.x(), (std::vector<double>{0.0, 0.0}));
}

TEST_F(NewtonSolver3, RandomSolvableSystemsSolve)
{
    // Quadratic systems r_i = sum_j a_ij (x_j - s_j) + b_i (x_i - s_i)^2 with a known
    // solution s, started near it.
    std::mt19937 rng(913);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const int shapes[][2] = {{1, 1}, {2, 2}, {3, 3}, {2, 5}, {6, 6}, {4, 9}, {12, 12}, {30, 30}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        for (int trial = 0; trial < 4; ++trial) {
            std::vector<double> a(static_cast<size_t>(m) * n);
            for (double& e : a)
                e = uniform(rng);
            for (int i = 0; i < m; ++i)
                a[static_cast<size_t>(i) * n + i] += 3.0;  // keep the rows well apart
            std::vector<double> b(m);
            for (double& e : b)
                e = uniform(rng);
            std::vector<double> s(n);
            for (double& e : s)
                e = 5.0 * uniform(rng);
            auto f = [=](const std::vector<double>& x, double* r) {
                for (int i = 0; i < m; ++i) {
                    r[i] = b[i] * (x[i] - s[i]) * (x[i] - s[i]);
                    for (int j = 0; j < n; ++j)
                        r[i] += a[static_cast<size_t>(i) * n + j] * (x[j] - s[j]);
                }
            };
            auto jac = [=](const std::vector<double>& x, double** rows) {
                for (int i = 0; i < m; ++i) {
                    for (int j = 0; j < n; ++j)
                        rows[i][j] = a[static_cast<size_t>(i) * n + j];
                    rows[i][i] += 2.0 * b[i] * (x[i] - s[i]);
                }
            };
            std::vector<double> start(n);
            for (int j = 0; j < n; ++j)
                start[j] = s[j] + 0.3 * uniform(rng);
            function_system system(m, start, f, jac);
            ASSERT_EQ(system.solve(), 1) << m << "x" << n << " trial " << trial;
            for (double r : system.residual_values())
                EXPECT_LE(std::fabs(r), 1e-10) << m << "x" << n;
        }
    }
}

TEST_F(NewtonSolver3, ScalesAndStepLimitsKeepTheStepDirection)
{
    // r = x - 10 with a step limit of 1: the first step is cut to 1, and the
    // iteration walks there in steps of at most 1.
    function_system system = linear_system(1, 1, {1.0}, {-10.0}, {0.0});
    system.limit = {1.0};
    newton_solver solver(system);
    EXPECT_EQ(solver.iterate(5), 3);
    EXPECT_EQ(solver.iterations_used(), 5);
    EXPECT_NEAR(system.x()[0], 5.0, 1e-12);
    EXPECT_EQ(solver.iterate(40), 0);
    EXPECT_NEAR(system.x()[0], 10.0, 1e-10);
    // A variable scale changes the units of the limit, not the answer.
    function_system scaled = linear_system(2, 2, {1.0, 0.0, 0.0, 1.0}, {-1.0, -2.0}, {0.0, 0.0});
    scaled.variable_scale = {1e3, 1.0};
    scaled.equation_scale = {1e3, 1.0};
    EXPECT_EQ(scaled.solve(), 1);
    EXPECT_NEAR(scaled.x()[0], 1.0, 1e-10);
    EXPECT_NEAR(scaled.x()[1], 2.0, 1e-10);
}

TEST_F(NewtonSolver3, WorkspaceDerivativesWithinTheirErrorEstimates)
{
    // r0 = sin(x0) x1, r1 = exp(x0 / 2) + x1^3, r2 = x0 x1 x2.
    auto f = [](const std::vector<double>& x, double* r) {
        r[0] = std::sin(x[0]) * x[1];
        r[1] = std::exp(0.5 * x[0]) + x[1] * x[1] * x[1];
        r[2] = x[0] * x[1] * x[2];
    };
    auto exact = [](const std::vector<double>& x, int e, int v) {
        const double table[3][3] = {
            {std::cos(x[0]) * x[1], std::sin(x[0]), 0.0},
            {0.5 * std::exp(0.5 * x[0]), 3.0 * x[1] * x[1], 0.0},
            {x[1] * x[2], x[0] * x[2], x[0] * x[1]},
        };
        return table[e][v];
    };
    auto j = [](const std::vector<double>&, double**) {};
    const std::vector<double> points[] = {{0.3, -1.2, 2.0}, {1.5, 0.4, -0.7}, {-2.0, 2.5, 0.1}};
    for (const std::vector<double>& x : points) {
        function_system system(3, x, f, j);
        newton_workspace3 workspace(system);
        EXPECT_EQ(system.x(), x);  // left where it was
        ASSERT_EQ(workspace.variables(), 3);
        ASSERT_EQ(workspace.equations(), 3);
        for (int e = 0; e < 3; ++e)
            for (int v = 0; v < 3; ++v) {
                const double d = workspace.derivative(e, v);
                const double error = workspace.error(e, v);
                // Within the estimate, up to the rounding of the residuals themselves.
                EXPECT_LE(std::fabs(d - exact(x, e, v)), error + 1e-12) << e << " " << v;
                EXPECT_LT(error, 1e-9) << e << " " << v;
            }
        EXPECT_EQ(workspace.derivative(3, 0), 0.0);
        EXPECT_EQ(workspace.error(0, -1), 0.0);
    }
}

}  // namespace

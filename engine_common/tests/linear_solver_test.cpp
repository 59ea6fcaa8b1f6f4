/*
 * Checks the solvers for A x = -b: dedicated kinds for one and two unknowns and an LU
 * factorization with row scaling and pivoting for more. A solver is bound to the caller's arrays
 * for matrix, right side and solution; solve then returns 1, or 0 for a singular system. The tests
 * cover the singularity thresholds, reuse of earlier work once the changed flag is cleared, and
 * bitwise agreement of lu_decompose with a plain elimination. Random inputs use fixed seeds, so
 * every run sees the same generator output.
 */
#include "linear/linear_solver.h"

#include "linear_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace linear_reference;

// Fills x before a solve, so that a write by a refused solve shows up in an exact comparison.
const double untouched = 12345.0;

// Solves A x = -b with a fresh solver of the factory's kind for n; x starts untouched.
struct solved {
    // 1 when solved, 0 when the matrix was judged singular.
    int result;
    std::vector<double> x;
};

// Binds and solves in one go. The solver works on these arrays through pointers, so they have to
// stay alive for as long as it uses them. Tests also call this repeatedly on one solver and expect
// the newly bound matrix to be read, even after the changed flag was cleared.
solved solve_with(linear_solver& solver, const std::vector<double>& a, const std::vector<double>& b)
{
    solved s{0, std::vector<double>(b.size(), untouched)};
    solver.bind(a.data(), b.data(), s.x.data());
    s.result = solver.solve();
    return s;
}

// The size is taken from b. tolerance_at follows the variable it is given, here the parameter eps,
// which outlives the solver.
solved solve_created(const std::vector<double>& a, const std::vector<double>& b, double eps)
{
    auto solver = linear_solver::create(static_cast<int>(b.size()), tolerance_at(eps));
    EXPECT_TRUE(solver);
    return solve_with(*solver, a, b);
}

TEST(LinearSolver, FactoryPicksTheKindBySize)
{
    const double eps = 1e-12;
    EXPECT_TRUE(dynamic_cast<linear_solver_1x1*>(linear_solver::create(1, fixed_tolerance(eps)).get()));
    EXPECT_TRUE(dynamic_cast<linear_solver_2x2*>(linear_solver::create(2, fixed_tolerance(eps)).get()));
    auto lu = linear_solver::create(3, tolerance_at(eps));
    EXPECT_TRUE(dynamic_cast<lu_solver*>(lu.get()));
    EXPECT_EQ(lu->size(), 3);
    // A new solver starts out as changed, so its first solve has to read the matrix.
    EXPECT_EQ(lu->changed(), 1);
    EXPECT_FALSE(linear_solver::create(0, tolerance_at(eps)));
    EXPECT_EQ(linear_solver_2x2(tolerance_at(eps)).determinant(), 0.0);
}

// The identity with b = (1, 2, ..., n) gives x = -(1, 2, ..., n) for every kind.
TEST(LinearSolver, IdentitySolvesToMinusB)
{
    // The sizes sit on both sides of each switch: 1, 2 and 3 select different kinds, 10 and 11
    // different storage.
    for (int n : {1, 2, 3, 10, 11}) {
        std::vector<double> a(n * n, 0.0);
        std::vector<double> b(n);
        std::vector<double> expected(n);
        for (int i = 0; i < n; ++i) {
            a[i * n + i] = 1.0;
            b[i] = i + 1;
            expected[i] = -(i + 1);
        }
        const solved s = solve_created(a, b, 1e-12);
        EXPECT_EQ(s.result, 1) << "n = " << n;
        EXPECT_EQ(s.x, expected) << "n = " << n;
        // The factory gives sizes 1 and 2 to the dedicated kinds, so an lu_solver built directly
        // takes those sizes through the factorization too.
        lu_solver lu(n, fixed_tolerance(1e-12));
        const solved t = solve_with(lu, a, b);
        EXPECT_EQ(t.result, 1) << "n = " << n;
        EXPECT_EQ(t.x, expected) << "n = " << n;
    }
}

TEST(LinearSolver, OneByOneAtTheThreshold)
{
    const double eps = 1e-10;
    // The largest double below eps is refused, while eps itself is accepted: the limit belongs to
    // the solvable side.
    const solved below = solve_created({std::nextafter(eps, 0.0)}, {3.0}, eps);
    EXPECT_EQ(below.result, 0);
    EXPECT_EQ(below.x[0], untouched);
    const solved at = solve_created({eps}, {3.0}, eps);
    EXPECT_EQ(at.result, 1);
    EXPECT_EQ(at.x[0], -3.0 / eps);
    // The threshold applies to the magnitude, and the sign carries through: -3 / -eps = 3 / eps.
    const solved negative = solve_created({-eps}, {3.0}, eps);
    EXPECT_EQ(negative.result, 1);
    EXPECT_EQ(negative.x[0], 3.0 / eps);
}

// det = a00 a11 - a01 a10 is exact here; c = 2 is the largest entry.
TEST(LinearSolver, TwoByTwoSingularAtExactlyCTimesThreshold)
{
    // A power of two keeps the determinants free of rounding, so the limit can be hit exactly. In
    // the first case 2 * (0.5 + eps) - 1 * 1 = 2 eps, equal to c eps, and that is singular. Here
    // the limit belongs to the refused side, unlike in the one by one solver.
    const double eps = std::ldexp(1.0, -20);
    struct {
        std::vector<double> a;
        int result;
    } cases[] = {
        {{2, 1, 1, 0.5 + eps}, 0},        // det = 2 eps = c eps
        {{1, 0.5 + eps, 2, 1}, 0},        // det = -2 eps
        {{2, 1, 1, 0.5 + 2 * eps}, 1},    // det = 4 eps > c eps
        {{0, 0, 0, std::nextafter(eps, 0.0)}, 0},  // c below the threshold
    };
    for (const auto& c : cases) {
        linear_solver_2x2 solver(tolerance_at(eps));
        const solved s = solve_with(solver, c.a, {1.0, 1.0});
        EXPECT_EQ(s.result, c.result) << c.a[3];
        if (c.result == 0) {
            EXPECT_EQ(s.x, (std::vector<double>{untouched, untouched}));
            // A refused matrix reports 0, not the small determinant it really has, such as 2 eps
            // in the first case.
            EXPECT_EQ(solver.determinant(), 0.0);
        } else {
            // Check A x = -b directly.
            EXPECT_NEAR(c.a[0] * s.x[0] + c.a[1] * s.x[1], -1.0, 1e-9);
            EXPECT_NEAR(c.a[2] * s.x[0] + c.a[3] * s.x[1], -1.0, 1e-9);
        }
    }
}

TEST(LinearSolver, TwoByTwoSignAndReuse)
{
    const std::vector<double> a = {2, 1, 1, 3};  // det 5
    const std::vector<double> b = {1, 2};
    linear_solver_2x2 solver(fixed_tolerance(1e-12));
    const solved s = solve_with(solver, a, b);
    ASSERT_EQ(s.result, 1);
    // Cramer's rule with the sign of -b: x = (-1/5, -3/5). Check on the first row: 2 * (-0.2) + 1
    // * (-0.6) = -1.
    EXPECT_DOUBLE_EQ(s.x[0], -(3 * 1 - 1 * 2) / 5.0);
    EXPECT_DOUBLE_EQ(s.x[1], -(2 * 2 - 1 * 1) / 5.0);
    EXPECT_EQ(solver.determinant(), 5.0);

    // A cleared changed flag reuses the stored determinant for a new right side...
    const std::vector<double> b2 = {5, 0};
    std::vector<double> x(2, untouched);
    solver.set_right_side(b2.data());
    solver.set_solution(x.data());
    solver.set_changed(0);
    ASSERT_EQ(solver.solve(), 1);
    // With the same matrix and b2 = (5, 0): -(3 * 5 - 1 * 0) / 5 = -3 and -(2 * 0 - 1 * 5) / 5 =
    // 1.
    EXPECT_DOUBLE_EQ(x[0], -3.0);
    EXPECT_DOUBLE_EQ(x[1], 1.0);

    // ...but never a singular one.
    const std::vector<double> singular = {1, 2, 2, 4};
    // The determinant is 1 * 4 - 2 * 2 = 0. The flag was cleared above, so a solver that kept
    // using the stored 5 would wrongly succeed here.
    EXPECT_EQ(solve_with(solver, singular, b).result, 0);
    solver.set_changed(0);
    x.assign(2, untouched);
    EXPECT_EQ(solver.solve(), 0);
    EXPECT_EQ(x, (std::vector<double>{untouched, untouched}));
}

TEST(LinearSolver, ThresholdIsReadAtEachSolve)
{
    double eps = 1e-10;
    linear_solver_1x1 solver(tolerance_at(eps));
    const std::vector<double> a = {1e-6};
    const std::vector<double> b = {1.0};
    EXPECT_EQ(solve_with(solver, a, b).result, 1);
    // Changing the variable alone is enough: 1e-6 passes against 1e-10 and fails against 1e-5,
    // with the same solver.
    eps = 1e-5;
    EXPECT_EQ(solve_with(solver, a, b).result, 0);

    // The 3D engine's fixed threshold, 2^-52.
    EXPECT_EQ(epsilon_tolerance()(), std::ldexp(1.0, -52));
    EXPECT_EQ(tolerance_source{}(), std::ldexp(1.0, -52));
    linear_solver_1x1 fixed(epsilon_tolerance());
    // 2^-52 is about 2.2e-16, which lies between the two matrix entries tried here.
    EXPECT_EQ(solve_with(fixed, {1e-15}, b).result, 1);
    EXPECT_EQ(solve_with(fixed, {1e-16}, b).result, 0);
}

TEST(LuSolver, PivotingKeepsTheSolutionExact)
{
    // Eliminating with 1e-20 as pivot would need the multiplier 1e20, and 1 - 1e20 loses the 1
    // entirely, spoiling x[0]. Swapping the first two rows avoids that.
    const std::vector<double> a = {1e-20, 1, 0, 1, 1, 0, 0, 0, 1};
    lu_solver solver(3, fixed_tolerance(1e-14));
    const solved s = solve_with(solver, a, {-2.0, -3.0, -3.0});
    ASSERT_EQ(s.result, 1);
    EXPECT_DOUBLE_EQ(s.x[0], 1.0);
    EXPECT_DOUBLE_EQ(s.x[1], 2.0);
    EXPECT_DOUBLE_EQ(s.x[2], 3.0);

    // lu_decompose overwrites its matrix with the factors, so it gets a copy.
    std::vector<double> lu = a;
    int pivot[3];
    double scales[3];
    ASSERT_EQ(lu_decompose(lu.data(), pivot, 3, scales, fixed_tolerance(1e-14)), 1);
    EXPECT_EQ(pivot[0], 1);  // the second row becomes the first pivot
    // The last step has no lower row to swap with, but its pivot entry is still filled in.
    EXPECT_EQ(pivot[2], 2);
}

// The factors of sparse matrices (banded normal matrices, a few entries a
// row) are those of the elimination over every row, bit for bit, pivots
// included; so are those of matrices with negative zeros or entries that are
// not finite, where a zero multiplier's row is not left out.
TEST(LuSolver, SparseRowsFactorAsEveryRowEliminated)
{
    // The reference: textbook elimination with no row skipped. Scales and pivot choice come from
    // the same functions lu_decompose is tested with, so the comparison is about the elimination
    // itself. The matrix is taken by value and returned as the factors.
    auto every_row = [](std::vector<double> a, int n, std::vector<int>& pivot) {
        std::vector<double> scales(n);
        lu_row_scales(a.data(), scales.data(), n, fixed_tolerance(1e-14));
        for (int k = 0; k + 1 < n; ++k) {
            const int p = lu_choose_pivot(a.data(), k, scales.data(), n, fixed_tolerance(1e-14));
            // A negative answer means no usable pivot: the elimination stops there, and the pivot
            // entries from k on keep the caller's -1.
            if (p < 0)
                break;
            // Whole rows are swapped, including the multipliers already stored left of column k,
            // and each scale moves with its row.
            if (p != k) {
                for (int j = 0; j < n; ++j)
                    std::swap(a[k * n + j], a[p * n + j]);
                std::swap(scales[k], scales[p]);
            }
            // Records the row exchanged at step k, not a finished permutation.
            pivot[k] = p;
            for (int r = k + 1; r < n; ++r) {
                const double g = a[r * n + k] / a[k * n + k];
                // Runs even when g is 0, because that can still change bits: 0 * inf is not a
                // number, and -0.0 - (-0.0) gives +0.0.
                for (int j = k + 1; j < n; ++j)
                    a[r * n + j] -= g * a[k * n + j];
                // The multiplier takes the place of the entry it eliminates, so L and U share one
                // array.
                a[r * n + k] = g;
            }
        }
        return a;
    };
    // Compares bytes because == would call -0.0 and 0.0 equal and a not-a-number different from
    // itself.
    auto same_bits = [](const std::vector<double>& x, const std::vector<double>& y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](double a, double b) {
                   return std::memcmp(&a, &b, sizeof a) == 0;
               });
    };
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<std::pair<int, std::vector<double>>> cases;
    for (int n : {5, 30, 90}) {
        // Banded, the band drawn sparse, the diagonal strong.
        std::vector<double> a(n * n, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - 4); j <= std::min(n - 1, i + 4); ++j)
                if (i == j || unit(rng) > 0.0)
                    a[i * n + j] = i == j ? 4.0 + unit(rng) : unit(rng);
        cases.emplace_back(n, a);
        // Rows out of order (pivoting moves them), some entries negative zeros.
        std::vector<double> b = a;
        // Swaps neighbouring rows in pairs; with an odd n the last row stays, as row 4 does for n
        // = 5.
        for (int i = 0; i + 1 < n; i += 2)
            for (int j = 0; j < n; ++j)
                std::swap(b[i * n + j], b[(i + 1) * n + j]);
        cases.emplace_back(n, b);
        // Continues from the swapped matrix and turns about half of its zeros negative.
        for (double& x : b)
            if (x == 0.0 && unit(rng) > 0.5)
                x = -0.0;
        cases.emplace_back(n, b);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    cases.emplace_back(3, std::vector<double>{2, inf, 0, 0, 1, 0, 0, 0, 1});
    // Pivot rows that end early: a long band with a short one beside it.
    {
        const int n = 60;
        std::vector<double> a(n * n, 0.0);
        // Every seventh row reaches 20 columns to the right, the others only one: row 7 ends at
        // column 27, row 8 at column 9. Columns past the end of the matrix are clipped.
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + (i % 7 == 0 ? 20 : 1)); ++j)
                a[i * n + j] = i == j ? 3.0 + unit(rng) : unit(rng);
        cases.emplace_back(n, a);
    }
    // A not-a-number in the first pivot row (the row scales pass it by):
    // the rows below it with zero multipliers take it as every row does.
    cases.emplace_back(3, std::vector<double>{2, nan, 0, 0, 1, 0, 0, 0, 1});
    for (const auto& [n, a] : cases) {
        std::vector<double> lu = a;
        // Both start at -1, so steps that neither elimination reaches compare equal.
        std::vector<int> pivot(n, -1), wanted_pivot(n, -1);
        std::vector<double> scales(n);
        lu_decompose(lu.data(), pivot.data(), n, scales.data(), fixed_tolerance(1e-14));
        const std::vector<double> wanted = every_row(a, n, wanted_pivot);
        EXPECT_TRUE(same_bits(lu, wanted)) << n;
        // Leaves out the last entry, which the reference never writes.
        for (int k = 0; k + 1 < n; ++k)
            EXPECT_EQ(pivot[k], wanted_pivot[k]) << n << " " << k;
    }
}

TEST(LuSolver, DegenerateMatricesAreSingular)
{
    const double eps = 1e-12;
    const std::vector<double> zero_row = {1, 2, 3, 0, 0, 0, 4, 5, 7};
    double scales[3];
    EXPECT_EQ(lu_row_scales(zero_row.data(), scales, 3, tolerance_at(eps)), 0);
    // The largest entry of the second row, 1e-13, is below eps, so the row counts as zero.
    const std::vector<double> tiny_row = {1, 2, 3, 1e-13, 0, 0, 4, 5, 7};
    EXPECT_EQ(lu_row_scales(tiny_row.data(), scales, 3, tolerance_at(eps)), 0);
    // With no rows there is nothing to fail on, and the null pointers are not a problem.
    EXPECT_EQ(lu_row_scales(nullptr, nullptr, 0, tolerance_at(eps)), 1);
    // No row is zero here, so the row scales alone do not reveal the dependency. After one
    // elimination step the remaining rows vanish, apart from rounding, and no pivot is left.
    const std::vector<double> multiples = {1, 2, 3, 2, 4, 6, 3, 6, 9};
    const std::vector<double> zero(9, 0.0);
    for (const auto* a : {&zero_row, &multiples, &zero}) {
        lu_solver solver(3, tolerance_at(eps));
        const solved s = solve_with(solver, *a, {1, 1, 1});
        EXPECT_EQ(s.result, 0);
        EXPECT_EQ(solver.singular(), 1);
        EXPECT_EQ(s.x, (std::vector<double>{untouched, untouched, untouched}));
    }
}

TEST(LuSolver, UnboundSolverAnswersSingular)
{
    // Nothing is bound, so solve has to notice the absent arrays and answer 0.
    lu_solver solver(3, fixed_tolerance(1e-12));
    EXPECT_EQ(solver.solve(), 0);
}

TEST(LuSolver, ReusesTheFactorizationWhenChangedIsCleared)
{
    std::mt19937 rng(7);
    const int n = 6;
    const matrix a = well_conditioned(n, rng);
    const std::vector<double> b1 = random_vector(n, rng);
    std::vector<double> b2 = random_vector(n, rng);
    lu_solver solver(n, fixed_tolerance(1e-14));
    ASSERT_EQ(solve_with(solver, a, b1).result, 1);
    std::vector<double> x(n);
    // Only the right side and the solution are replaced; the matrix stays bound and unchanged,
    // which is what makes clearing the flag valid.
    solver.set_right_side(b2.data());
    solver.set_solution(x.data());
    solver.set_changed(0);
    ASSERT_EQ(solver.solve(), 1);
    // Treats x as a matrix of one column and multiplies back, so this check needs no LAPACK.
    const std::vector<double> ax = multiply(a, x, n, n, 1);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(ax[i], -b2[i], 1e-12);
}

// Inline storage up to 10 unknowns, heap storage above; both agree with LAPACK dgesv.
TEST(LuSolver, RandomWellConditionedSystemsAgreeWithLapack)
{
    KVO_REQUIRE_LAPACK();
    std::mt19937 rng(20261221);
    for (int n : {3, 7, 10, 11, 16}) {
        for (int trial = 0; trial < 5; ++trial) {
            const matrix a = well_conditioned(n, rng);
            const std::vector<double> b = random_vector(n, rng);
            lu_solver solver(n, fixed_tolerance(1e-14));
            EXPECT_EQ(solver.uses_heap(), n > lu_solver::inline_size);
            const solved s = solve_with(solver, a, b);
            ASSERT_EQ(s.result, 1) << "n = " << n;
            // The singular values lie in [1, 10], so the condition number is 10 and rounding
            // errors grow little, which leaves 1e-12 ample room.
            EXPECT_LT(relative_difference(s.x, lapack_solve(a, b, n)), 1e-12) << "n = " << n;
        }
    }
}

}  // namespace

#include "linear/least_squares_step.h"

#include "linear_reference.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace linear_reference;

const double untouched = 12345.0;

TEST(LeastSquaresStep, SingleRowOnThreeVariables)
{
    const double j[] = {1, 0, 0};
    const double r[] = {2};
    std::vector<double> x(3, untouched);
    ASSERT_EQ(solve_least_squares_step(1, 3, j, r, x.data(), fixed_tolerance(1e-12)), 1);
    EXPECT_EQ(x, (std::vector<double>{-2, 0, 0}));
}

// Two independent rows on three variables: J x = -r, and x is orthogonal to the null
// space of J, which is spanned by the cross product of the two rows.
TEST(LeastSquaresStep, TwoRowsGiveTheMinimumNormStep)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 10; ++trial) {
        const matrix j = random_vector(6, rng);
        const std::vector<double> r = random_vector(2, rng);
        std::vector<double> x(3, untouched);
        ASSERT_EQ(solve_least_squares_step(2, 3, j.data(), r.data(), x.data(),
                                           fixed_tolerance(1e-14)),
                  1);
        const std::vector<double> jx = multiply(j, x, 2, 3, 1);
        EXPECT_NEAR(jx[0], -r[0], 1e-12);
        EXPECT_NEAR(jx[1], -r[1], 1e-12);
        const double null[] = {j[1] * j[5] - j[2] * j[4], j[2] * j[3] - j[0] * j[5],
                               j[0] * j[4] - j[1] * j[3]};
        EXPECT_NEAR(x[0] * null[0] + x[1] * null[1] + x[2] * null[2], 0.0, 1e-12);
    }
}

// Under-determined rows (normal matrices of size 1, 2 and LU sizes) and the square case
// agree with LAPACK's minimum-norm solution.
TEST(LeastSquaresStep, AgreesWithLapackMinimumNorm)
{
    KVO_REQUIRE_LAPACK();
    std::mt19937 rng(99);
    const int shapes[][2] = {{1, 4}, {2, 5}, {3, 7}, {6, 6}, {10, 14}, {12, 30}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        std::vector<double> s(m);
        for (int k = 0; k < m; ++k)
            s[k] = 1.0 + k;
        const matrix j = with_singular_values(m, n, s, rng);
        const std::vector<double> r = random_vector(m, rng);
        std::vector<double> x(n, untouched);
        ASSERT_EQ(solve_least_squares_step(m, n, j.data(), r.data(), x.data(),
                                           fixed_tolerance(1e-14)),
                  1)
            << m << " x " << n;
        EXPECT_LT(relative_difference(x, lapack_min_norm(j, r, m, n)), 1e-12) << m << " x " << n;
    }
}

// Sparse rows (four entries each, as the distance rows of a numbered part)
// give the step of the normal matrix summed over every column, bit for bit,
// and LAPACK's minimum-norm step; a row with an infinite entry gives what
// the full sums give.
TEST(LeastSquaresStep, SparseRowsGiveTheFullSumsStep)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto full_sums_step = [](int m, int n, const matrix& j, const std::vector<double>& r) {
        std::vector<double> g(m * m), y(m), x(n, 0.0);
        for (int i = 0; i < m; ++i)
            for (int k = 0; k < m; ++k) {
                double sum = 0.0;
                for (int c = 0; c < n; ++c)
                    sum += j[i * n + c] * j[k * n + c];
                g[i * m + k] = sum;
            }
        if (!solve_square_system(m, g.data(), r.data(), y.data(), fixed_tolerance(1e-14)))
            return std::vector<double>();
        for (int c = 0; c < n; ++c)
            for (int k = 0; k < m; ++k)
                x[c] += y[k] * j[k * n + c];
        return x;
    };
    for (const auto& shape : {std::pair<int, int>{3, 8}, {17, 20}, {45, 48}, {97, 100}, {40, 300}}) {
        const int m = shape.first, n = shape.second;
        matrix j(m * n, 0.0);
        for (int i = 0; i < m; ++i) {
            const int a = (i * 2) % (n - 1), b = (a + 2 + i % 3) % (n - 1);
            for (int c : {a, a + 1, b, b + 1})
                j[i * n + c] = unit(rng);
        }
        const std::vector<double> r = random_vector(m, rng);
        std::vector<double> x(n, untouched);
        ASSERT_EQ(solve_least_squares_step(m, n, j.data(), r.data(), x.data(), fixed_tolerance(1e-14)), 1)
            << m << " x " << n;
        EXPECT_EQ(x, full_sums_step(m, n, j, r)) << m << " x " << n;
#if KVO_HAVE_LAPACK
        EXPECT_LT(relative_difference(x, lapack_min_norm(j, r, m, n)), 1e-10) << m << " x " << n;
#endif
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double j[] = {1, 0, 0, 0, inf, 0};
    const double r[] = {1, 1};
    std::vector<double> x(3, untouched);
    const int solved = solve_least_squares_step(2, 3, j, r, x.data(), fixed_tolerance(1e-12));
    const std::vector<double> full = full_sums_step(2, 3, matrix(j, j + 6), {1, 1});
    EXPECT_EQ(solved, full.empty() ? 0 : 1);
}

TEST(LeastSquaresStep, DependentRowsOrBadSizesFail)
{
    const double j[] = {1, 2, 3, 2, 4, 6};  // second row twice the first
    const double r[] = {1, 1};
    std::vector<double> x(3, untouched);
    EXPECT_EQ(solve_least_squares_step(2, 3, j, r, x.data(), fixed_tolerance(1e-12)), 0);
    EXPECT_EQ(solve_least_squares_step(0, 3, j, r, x.data(), fixed_tolerance(1e-12)), 0);
    EXPECT_EQ(solve_least_squares_step(2, 0, j, r, x.data(), fixed_tolerance(1e-12)), 0);
    EXPECT_EQ(x, (std::vector<double>{untouched, untouched, untouched}));
}

}  // namespace

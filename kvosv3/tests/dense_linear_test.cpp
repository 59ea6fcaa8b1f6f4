// The Newton solver's dense linear algebra: the linear step, the numerical rank
// with its row flags, the truncated pseudo-inverse step and the decomposition,
// against matrices of known singular values and LAPACK.

#include "analysis/dense_linear3.h"

#include "linear_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace linear_reference;

// The m x n matrix a (row-major) laid into a w x w block with garbage in the
// padding, as the solver's block may hold.
std::vector<double> block_of(const matrix& a, int m, int n)
{
    const int w = std::max(m, n);
    std::vector<double> block(static_cast<size_t>(w) * w, 7.5);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            block[static_cast<size_t>(i) * w + j] = a[static_cast<size_t>(i) * n + j];
    return block;
}

int rank_of(const matrix& a, int m, int n, double tolerance, std::vector<int>* flags = nullptr,
            double* conditioning = nullptr)
{
    std::vector<double> block = block_of(a, m, n);
    std::vector<int> independent(m, -1);
    const int rank = numerical_rank3(block.data(), m, n, tolerance, independent.data(), conditioning);
    if (flags)
        *flags = independent;
    return rank;
}

TEST(DenseLinear3, ZeroMatrixFailsEveryStep)
{
    const matrix zero(9, 0.0);
    const std::vector<double> r = {1.0, 2.0, 3.0};
    std::vector<double> x(3, 42.0);
    EXPECT_EQ(solve_least_squares_step3(3, 3, zero.data(), r.data(), x.data()), 0);
    EXPECT_EQ(solve_least_squares_step3(2, 3, zero.data(), r.data(), x.data()), 0);
    std::vector<double> block = block_of(zero, 3, 3);
    EXPECT_EQ(pseudo_inverse_step3(block.data(), r.data(), 3, 3, x.data()), 0);
    EXPECT_EQ(x, std::vector<double>(3, 42.0));
    double conditioning = -1.0;
    std::vector<int> flags;
    EXPECT_EQ(rank_of(zero, 3, 3, 1e-11, &flags, &conditioning), 0);
    EXPECT_EQ(flags, std::vector<int>(3, 0));
    EXPECT_EQ(conditioning, 0.0);
}

TEST(DenseLinear3, LinearStepExactAndMinimumNorm)
{
    {  // one equation on three variables
        const matrix J = {1.0, 0.0, 0.0};
        const std::vector<double> r = {2.0};
        std::vector<double> x(3, 9.0);
        ASSERT_EQ(solve_least_squares_step3(1, 3, J.data(), r.data(), x.data()), 1);
        EXPECT_EQ(x, (std::vector<double>{-2.0, 0.0, 0.0}));
    }
    {  // more equations than variables is refused
        const matrix J = {1.0, 2.0};
        const std::vector<double> r = {1.0, 1.0};
        std::vector<double> x(1, 5.0);
        EXPECT_EQ(solve_least_squares_step3(2, 1, J.data(), r.data(), x.data()), 0);
        EXPECT_EQ(x[0], 5.0);
    }
    std::mt19937 rng(77);
    const int shapes[][2] = {{1, 1}, {2, 2}, {3, 3}, {6, 6}, {12, 12}, {30, 30}, {1, 4}, {2, 5}, {7, 19}, {29, 30}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        std::vector<double> s(m);
        for (int k = 0; k < m; ++k)
            s[k] = 1.0 + 4.0 * k / std::max(1, m - 1);
        const matrix J = with_singular_values(m, n, s, rng);
        const std::vector<double> r = random_vector(m, rng);
        std::vector<double> x(n);
        ASSERT_EQ(solve_least_squares_step3(m, n, J.data(), r.data(), x.data()), 1) << m << "x" << n;
        // J x = -r holds, and x lies in the row space of J (minimum norm).
        const std::vector<double> jx = multiply(J, x, m, n, 1);
        for (int i = 0; i < m; ++i)
            EXPECT_NEAR(jx[i], -r[i], 1e-12) << m << "x" << n;
        if (m < n) {
            KVO_REQUIRE_LAPACK();
            const std::vector<double> reference = lapack_min_norm(J, r, m, n);
            EXPECT_LT(relative_difference(x, reference), 1e-12) << m << "x" << n;
        }
    }
}

TEST(DenseLinear3, RankCutsBelowTheToleranceAndAtLargeGaps)
{
    struct row {
        std::vector<double> singular_values;
        double tolerance;
        int rank;
    };
    const row table[] = {
        {{3.0, 1e-3, 0.0}, 1e-11, 1},    // 0 below the tolerance; 3000 gap above 1e-3 < 1
        {{3.0, 0.5, 0.0}, 1e-11, 2},     // gap 6 does not cut
        {{3.0, 2.0, 1.0}, 1e-11, 3},
        {{3000.0, 2.0, 1.0}, 1e-11, 3},  // a large gap above a value not below 1.0 stays
        {{0.9, 1e-4, 1e-6}, 1e-11, 1},   // 9000 above 1e-4: the scan stops there
        {{1.0, 1e-3, 1e-9}, 1e-8, 1},    // 1e-9 below the tolerance, then the 1000 gap cuts
        {{2.0, 1.0}, 3.0, 0},            // tolerance above the largest value
        {{1e-12}, 1e-11, 0},
    };
    std::mt19937 rng(5);
    for (const row& t : table) {
        const int m = static_cast<int>(t.singular_values.size());
        const matrix a = with_singular_values(m, m, t.singular_values, rng);
        double conditioning = -1.0;
        const int rank = rank_of(a, m, m, t.tolerance, nullptr, &conditioning);
        EXPECT_EQ(rank, t.rank) << t.singular_values[0] << " tol " << t.tolerance;
        if (rank > 0)
            EXPECT_NEAR(conditioning, std::sqrt(t.singular_values[rank - 1] / t.singular_values[0]), 1e-9);
        else
            EXPECT_EQ(conditioning, 0.0);
    }
}

TEST(DenseLinear3, ValueEqualToTheToleranceCounts)
{
    // A diagonal matrix decomposes exactly.
    const matrix a = {1.0, 0.0, 0.0, 0.25};
    EXPECT_EQ(rank_of(a, 2, 2, 0.25), 2);
    EXPECT_EQ(rank_of(a, 2, 2, std::nextafter(0.25, 1.0)), 1);
    EXPECT_EQ(rank_of(a, 2, 2, 1.0), 1);
    EXPECT_EQ(rank_of(a, 2, 2, std::nextafter(1.0, 2.0)), 0);
}

TEST(DenseLinear3, RowFlagsNameTheDependentRows)
{
    // Rows 0 and 2 are equal, row 1 independent, on four variables.
    const matrix a = {1.0, 2.0, 0.0, -1.0, 0.0, 1.0, 3.0, 0.5, 1.0, 2.0, 0.0, -1.0};
    std::vector<int> flags;
    double conditioning = -1.0;
    EXPECT_EQ(rank_of(a, 3, 4, 1e-11, &flags, &conditioning), 2);
    EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
    EXPECT_GT(conditioning, 0.0);
    // Full rank square: every row independent.
    const matrix b = {2.0, 1.0, 0.0, 1.0};
    EXPECT_EQ(rank_of(b, 2, 2, 1e-11, &flags), 2);
    EXPECT_EQ(flags, (std::vector<int>{1, 1}));
    // Full row rank on more variables: independent although the padded block is singular.
    const matrix c = {1.0, 0.0, 0.0, 0.0, 1.0, 1.0};
    EXPECT_EQ(rank_of(c, 2, 3, 1e-11, &flags), 2);
    EXPECT_EQ(flags, (std::vector<int>{1, 1}));
}

TEST(DenseLinear3, DecompositionRefusesWideMatricesAndMatchesLapack)
{
    std::vector<double> a(6, 1.0);
    std::vector<double> sigma(3);
    std::vector<double> v(9);
    EXPECT_EQ(svd_decompose3(a.data(), 2, 3, sigma.data(), v.data()), 0);
    EXPECT_EQ(a, std::vector<double>(6, 1.0));

    KVO_REQUIRE_LAPACK();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const int shapes[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 2}, {6, 6}, {10, 7}, {17, 17}, {25, 12}, {30, 30}};
    for (const auto& shape : shapes) {
        for (int trial = 0; trial < 3; ++trial) {
            const int rows = shape[0];
            const int cols = shape[1];
            matrix original(static_cast<size_t>(rows) * cols);
            for (double& e : original)
                e = uniform(rng);
            if (trial == 2)  // a rank-deficient one: last column a copy of the first
                for (int i = 0; i < rows; ++i)
                    original[static_cast<size_t>(i) * cols + cols - 1] = original[static_cast<size_t>(i) * cols];
            matrix u = original;
            std::vector<double> w(cols);
            std::vector<double> vv(static_cast<size_t>(cols) * cols);
            ASSERT_EQ(svd_decompose3(u.data(), rows, cols, w.data(), vv.data()), 1) << rows << "x" << cols;
            std::vector<double> sorted = w;
            std::sort(sorted.begin(), sorted.end(), std::greater<double>());
            const std::vector<double> reference = lapack_singular_values(original, rows, cols);
            for (int k = 0; k < cols; ++k) {
                EXPECT_GE(w[k], 0.0);
                EXPECT_NEAR(sorted[k], reference[k], 1e-12 * reference[0]) << rows << "x" << cols << " k " << k;
            }
            double residual = 0.0;
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < cols; ++j) {
                    double sum = 0.0;
                    for (int k = 0; k < cols; ++k)
                        sum += u[static_cast<size_t>(i) * cols + k] * w[k] * vv[static_cast<size_t>(j) * cols + k];
                    residual = std::max(residual, std::fabs(sum - original[static_cast<size_t>(i) * cols + j]));
                }
            EXPECT_LT(residual, 1e-13 * cols) << rows << "x" << cols;
        }
    }
}

TEST(DenseLinear3, PseudoInverseStepSolvesWithinTheKeptDirections)
{
    {  // a full-rank square system: the exact solution
        const matrix J = {2.0, 1.0, 1.0, 3.0};
        const std::vector<double> r = {1.0, -2.0};
        std::vector<double> block = block_of(J, 2, 2);
        std::vector<double> x(2);
        ASSERT_EQ(pseudo_inverse_step3(block.data(), r.data(), 2, 2, x.data()), 1);
        EXPECT_NEAR(2.0 * x[0] + x[1], -1.0, 1e-14);
        EXPECT_NEAR(x[0] + 3.0 * x[1], 2.0, 1e-14);
    }
    {  // one equation on three variables: minimum norm
        const matrix J = {0.0, 3.0, 4.0};
        const std::vector<double> r = {5.0};
        std::vector<double> block = block_of(J, 1, 3);
        std::vector<double> x(3, 1.0);
        ASSERT_EQ(pseudo_inverse_step3(block.data(), r.data(), 1, 3, x.data()), 1);
        EXPECT_NEAR(x[0], 0.0, 1e-15);
        EXPECT_NEAR(x[1], -0.6, 1e-15);
        EXPECT_NEAR(x[2], -0.8, 1e-15);
    }
    {  // more equations than variables: n entries written
        const matrix column = {1.0, 1.0};
        const std::vector<double> r = {1.0, 3.0};
        std::vector<double> block = block_of(column, 2, 1);
        std::vector<double> x = {9.0, 9.0};
        ASSERT_EQ(pseudo_inverse_step3(block.data(), r.data(), 2, 1, x.data()), 1);
        EXPECT_NEAR(x[0], -2.0, 1e-14);  // least squares of x = -1, x = -3
        EXPECT_EQ(x[1], 9.0);
    }
    KVO_REQUIRE_LAPACK();
    // Rank-deficient systems: a cut singular value is treated as zero, as LAPACK's
    // minimum-norm solver does below its cut.
    std::mt19937 rng(31);
    const int shapes[][2] = {{3, 3}, {4, 6}, {6, 6}, {8, 11}, {20, 20}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        std::vector<double> s(m);
        for (int k = 0; k < m; ++k)
            s[k] = k == m - 1 ? 0.0 : 1.0 + k;
        const matrix J = with_singular_values(m, n, s, rng);
        const std::vector<double> r = random_vector(m, rng);
        std::vector<double> block = block_of(J, m, n);
        std::vector<double> x(n);
        ASSERT_EQ(pseudo_inverse_step3(block.data(), r.data(), m, n, x.data()), 1) << m << "x" << n;
        const std::vector<double> reference = lapack_min_norm(J, r, m, n, 1e-10);
        EXPECT_LT(relative_difference(x, reference), 1e-10) << m << "x" << n;
    }
}

}  // namespace

/*
 * Tests the singular value decomposition by its properties and by comparison instead of stored
 * results. check_decomposition runs svd_decompose on a copy of a matrix, verifies product,
 * orthonormal columns and signs, and hands the sorted values back for comparison with prescribed
 * or LAPACK ones. Later tests demand exact equality between the routes that compute U and w with
 * V, without V, and in two stages, on matrices supplied by for_each_left_case. Calls with
 * unfitting shapes must answer 0 and leave the matrices as they were. Random inputs come from
 * fixed seeds, and a last test takes safe_hypotenuse to extreme magnitudes.
 */
#include "linear/svd.h"

#include "linear/safe_hypotenuse.h"
#include "linear_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace linear_reference;

// Shared by all decomposition calls here, so that the exact comparisons between routes run under
// one tolerance.
const double zero = 1e-14;

// Checks U diag(w) V^T = A, orthonormal columns of U and V, w >= 0; answers w sorted
// in descending order.
std::vector<double> check_decomposition(const matrix& a, int m, int n)
{
    // The decomposition overwrites its first argument with U, so it gets a copy and a stays
    // available for the residual.
    num_matrix u = to_num_matrix(a, m, n);
    num_vector w(n);
    num_matrix v(n, n);
    EXPECT_EQ(svd_decompose(u, w, v, fixed_tolerance(zero)), 1) << m << " x " << n;
    // The largest absolute entry makes the residual bound relative: entries up to 1e8 allow an
    // error of 1e-4, entries near 1 allow 1e-12. An all-zero matrix would fail the strict
    // comparison, because its bound is 0.
    double scale = 0.0;
    for (double x : a)
        scale = std::max(scale, std::fabs(x));
    double residual = 0.0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            // V is read as (j, k) because the product uses its transpose.
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += u.at(i, k) * w.at(k) * v.at(j, k);
            residual = std::max(residual, std::fabs(sum - a[i * n + j]));
        }
    EXPECT_LT(residual, 1e-12 * scale) << m << " x " << n;
    double u_error = 0.0;
    double v_error = 0.0;
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            // Columns of U have m entries and columns of V have n, hence the two separate loops;
            // each dot product should be 1 for p = q and 0 otherwise.
            double uu = 0.0;
            double vv = 0.0;
            for (int i = 0; i < m; ++i)
                uu += u.at(i, p) * u.at(i, q);
            for (int i = 0; i < n; ++i)
                vv += v.at(i, p) * v.at(i, q);
            u_error = std::max(u_error, std::fabs(uu - (p == q ? 1.0 : 0.0)));
            v_error = std::max(v_error, std::fabs(vv - (p == q ? 1.0 : 0.0)));
        }
    EXPECT_LT(u_error, 1e-12) << m << " x " << n;
    EXPECT_LT(v_error, 1e-12) << m << " x " << n;
    // Sorting a copy means that no order is demanded of w itself.
    std::vector<double> sorted(w.data(), w.data() + n);
    for (double s : sorted)
        EXPECT_GE(s, 0.0);
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    return sorted;
}

TEST(Svd, RandomMatricesOfKnownSingularValues)
{
    std::mt19937 rng(1234);
    // Rows by columns, each with at least as many rows as columns, since a wide matrix is refused.
    const int shapes[][2] = {{1, 1}, {3, 3}, {5, 3}, {10, 10}, {12, 7}, {30, 30}, {40, 1}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        std::vector<double> s(n);
        // Exponents fall evenly from 2 to -2: three columns give 100, 1 and 0.01. max(1, n - 1)
        // keeps the divisor nonzero for a single column, whose value is 100.
        for (int k = 0; k < n; ++k)
            s[k] = std::pow(10.0, 2.0 - 4.0 * k / std::max(1, n - 1));  // 100 down to 0.01
        const matrix a = with_singular_values(m, n, s, rng);
        const std::vector<double> sorted = check_decomposition(a, m, n);
        // The bound follows the largest value: 1e-12 * 100 = 1e-10 applies to the smallest value
        // 0.01 as well, which is a relative accuracy of only 1e-8 there.
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(sorted[k], s[k], 1e-12 * s[0]) << m << " x " << n << " k " << k;
    }
}

TEST(Svd, AgreesWithLapackSingularValues)
{
    KVO_REQUIRE_LAPACK();
    std::mt19937 rng(77);
    for (int n : {4, 9, 20}) {
        matrix a = random_vector(n * n, rng);
        const std::vector<double> sorted = check_decomposition(a, n, n);
        const std::vector<double> reference = lapack_singular_values(a, n, n);
        // Values are paired by index, so the reference has to be in descending order too; its
        // first entry then serves as the scale.
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(sorted[k], reference[k], 1e-12 * reference[0]) << n;
    }
}

TEST(Svd, RankDeficientAndStructuredMatrices)
{
    std::mt19937 rng(42);
    {
        // Two of the four values are zero, so two columns of U are not determined by the product,
        // yet check_decomposition still demands that they be orthonormal.
        const matrix a = with_singular_values(6, 4, {5, 2, 0, 0}, rng);
        const std::vector<double> sorted = check_decomposition(a, 6, 4);
        EXPECT_NEAR(sorted[0], 5.0, 1e-12);
        EXPECT_NEAR(sorted[1], 2.0, 1e-12);
        // The values are sorted and nonnegative, so bounding the third bounds the fourth as well.
        EXPECT_LT(sorted[2], 1e-13);
    }
    // A negative diagonal: the values come out positive, V carries the sign.
    const std::vector<double> diagonal = check_decomposition({-3, 0, 0, 0, 2, 0, 0, 0, -1}, 3, 3);
    // Compared without tolerance: a diagonal matrix must come through with no rounding error.
    EXPECT_EQ(diagonal, (std::vector<double>{3, 2, 1}));
    // A zero column and a duplicated row.
    check_decomposition({1, 0, 2, 3, 0, 4, 1, 0, 2, 5, 0, 6}, 4, 3);
    // Entries over sixteen orders of magnitude.
    check_decomposition({1e8, 1, 0, 1, 1e-8, 1, 0, 1, 1e-8}, 3, 3);
    // The single value must not be negative, so the minus sign has to land in U or V.
    check_decomposition({-7}, 1, 1);
}

TEST(Svd, RefusedShapesAreLeftUntouched)
{
    const double values[] = {1, 2, 3, 4, 5, 6};
    num_matrix wide(values, 2, 3, 3);
    num_vector w(3);
    // The nines are sentinels: a routine that cleared or filled its outputs before refusing would
    // replace them.
    w.fill(9);
    num_matrix v(3, 3);
    v.at(1, 1) = 9;
    EXPECT_EQ(svd_decompose(wide, w, v, fixed_tolerance(zero)), 0);
    EXPECT_EQ(std::vector<double>(wide.data(), wide.data() + 6),
              std::vector<double>(values, values + 6));
    EXPECT_EQ(w.at(0), 9.0);
    EXPECT_EQ(v.at(1, 1), 9.0);
    EXPECT_EQ(v.at(0, 0), 0.0);

    num_matrix tall(values, 3, 2, 2);
    // The 3 x 2 matrix itself fits, so each refusal below is due to one output: w with one entry
    // instead of two, then V of 3 x 3 instead of 2 x 2.
    num_vector short_w(1);
    num_matrix v2(2, 2);
    EXPECT_EQ(svd_decompose(tall, short_w, v2, fixed_tolerance(zero)), 0);
    num_vector w2(2);
    num_matrix wrong_v(3, 3);
    EXPECT_EQ(svd_decompose(tall, w2, wrong_v, fixed_tolerance(zero)), 0);
    EXPECT_EQ(std::vector<double>(tall.data(), tall.data() + 6),
              std::vector<double>(values, values + 6));
    num_matrix empty;
    num_vector no_w;
    num_matrix no_v;
    EXPECT_EQ(svd_decompose(empty, no_w, no_v, fixed_tolerance(zero)), 0);
}

// The shapes the left-factor tests run on: random, rank-deficient (the last third of
// the columns zero, as the rank test pads a Jacobian), rows of four entries
// (distances between points of a chain) and a negative diagonal.
void for_each_left_case(std::mt19937& rng, const std::function<void(const matrix&, int, int)>& f)
{
    for (const auto& shape : {std::pair<int, int>{1, 1}, {3, 2}, {7, 7}, {12, 5}, {30, 30}}) {
        f(random_vector(shape.first * shape.second, rng), shape.first, shape.second);
        matrix padded = random_vector(shape.first * shape.second, rng);
        // Integer division sets the number of zeroed columns: 5 / 3 = 1 clears column 4 of the 12
        // x 5 matrix, and 30 / 3 = 10 clears columns 20 to 29. With fewer than three columns
        // nothing is cleared, and padded is just a second random matrix.
        for (int i = 0; i < shape.first; ++i)
            for (int j = shape.second - shape.second / 3; j < shape.second; ++j)
                padded[i * shape.second + j] = 0.0;
        f(padded, shape.first, shape.second);
    }
    const int m = 40, n = 40;
    matrix sparse(m * n, 0.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Row i fills columns i to i + 3. Stopping before m - 3 keeps the last index at 39, and the
    // final three rows stay zero, so this matrix is rank-deficient too.
    for (int i = 0; i < m - 3; ++i)
        for (int k : {i, i + 1, i + 2, i + 3})
            sparse[i * n + k] = unit(rng);
    f(sparse, m, n);
    f({-3, 0, 0, 0, 2, 0, 0, 0, -1}, 3, 3);
}

// Without V the decomposition gives U and w bit for bit as with it; refused
// shapes stay untouched.
TEST(Svd, LeftOnlyGivesTheSameUAndSingularValues)
{
    std::mt19937 rng(17);
    // A failing ASSERT_EQ returns from this lambda only, so the remaining shapes still run.
    auto same_left = [](const matrix& a, int m, int n) {
        num_matrix u = to_num_matrix(a, m, n);
        num_vector w(n);
        num_matrix v(n, n);
        ASSERT_EQ(svd_decompose(u, w, v, fixed_tolerance(zero)), 1) << m << " x " << n;
        num_matrix left = to_num_matrix(a, m, n);
        num_vector left_w(n);
        ASSERT_EQ(svd_decompose_left(left, left_w, fixed_tolerance(zero)), 1) << m << " x " << n;
        // Comparing with == leaves no tolerance, so a changed order of arithmetic in just one of
        // the routes can fail here.
        EXPECT_EQ(std::vector<double>(left.data(), left.data() + m * n),
                  std::vector<double>(u.data(), u.data() + m * n))
            << m << " x " << n;
        EXPECT_EQ(std::vector<double>(left_w.data(), left_w.data() + n), std::vector<double>(w.data(), w.data() + n))
            << m << " x " << n;
    };
    for_each_left_case(rng, same_left);

    const double values[] = {1, 2, 3, 4, 5, 6};
    num_matrix wide(values, 2, 3, 3);
    num_vector w(3);
    w.fill(9);
    EXPECT_EQ(svd_decompose_left(wide, w, fixed_tolerance(zero)), 0);
    EXPECT_EQ(std::vector<double>(wide.data(), wide.data() + 6), std::vector<double>(values, values + 6));
    EXPECT_EQ(w.at(0), 9.0);
    num_matrix tall(values, 3, 2, 2);
    num_vector short_w(1);
    EXPECT_EQ(svd_decompose_left(tall, short_w, fixed_tolerance(zero)), 0);
    EXPECT_EQ(std::vector<double>(tall.data(), tall.data() + 6), std::vector<double>(values, values + 6));
}

// The singular values alone, and U formed afterwards from what they left, give w
// and U bit for bit as the decomposition without V. Refused shapes leave
// everything untouched and the factor empty.
TEST(Svd, ValuesFirstThenTheLeftFactorGiveTheSameUAndSingularValues)
{
    std::mt19937 rng(23);
    auto same_left = [](const matrix& a, int m, int n) {
        num_matrix u = to_num_matrix(a, m, n);
        num_vector w(n);
        ASSERT_EQ(svd_decompose_left(u, w, fixed_tolerance(zero)), 1) << m << " x " << n;
        num_matrix later = to_num_matrix(a, m, n);
        num_vector later_w(n);
        // svd_form_left needs what svd_values leaves in both later and left, so the two are passed
        // on unchanged, and U is compared only after the second call.
        svd_left_factor left;
        ASSERT_EQ(svd_values(later, later_w, fixed_tolerance(zero), left), 1) << m << " x " << n;
        EXPECT_EQ(std::vector<double>(later_w.data(), later_w.data() + n), std::vector<double>(w.data(), w.data() + n))
            << m << " x " << n;
        ASSERT_EQ(svd_form_left(later, left), 1);
        EXPECT_EQ(std::vector<double>(later.data(), later.data() + m * n),
                  std::vector<double>(u.data(), u.data() + m * n))
            << m << " x " << n;
    };
    for_each_left_case(rng, same_left);
    // A larger part whose rows reach back five points.
    const int m = 61, n = 61;
    matrix sparse(m * n, 0.0);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The remainder wraps the far entries round: row 55 gets columns 55, 56, 60 and 0. The near
    // pair needs no wrap, as i ends at 59, and row 60 stays zero.
    for (int i = 0; i < m - 1; ++i)
        for (int k : {i, i + 1, (i + 5) % n, (i + 6) % n})
            sparse[i * n + k] = unit(rng);
    same_left(sparse, m, n);
    same_left(random_vector(m * n, rng), m, n);

    const double values[] = {1, 2, 3, 4, 5, 6};
    num_matrix wide(values, 2, 3, 3);
    num_vector w(3);
    w.fill(9);
    svd_left_factor left;
    // Planted so that the check for an empty diagonal shows that a refused call clears the factor.
    left.diagonal = {1.0};
    EXPECT_EQ(svd_values(wide, w, fixed_tolerance(zero), left), 0);
    EXPECT_EQ(std::vector<double>(wide.data(), wide.data() + 6), std::vector<double>(values, values + 6));
    EXPECT_EQ(w.at(0), 9.0);
    EXPECT_TRUE(left.diagonal.empty());
    // A factor of two columns forms nothing on three.
    num_matrix tall(values, 3, 2, 2);
    num_vector tall_w(2);
    ASSERT_EQ(svd_values(tall, tall_w, fixed_tolerance(zero), left), 1);
    num_matrix other(values, 2, 3, 3);
    EXPECT_EQ(svd_form_left(other, left), 0);
    EXPECT_EQ(std::vector<double>(other.data(), other.data() + 6), std::vector<double>(values, values + 6));
}

TEST(SafeHypotenuse, NoOverflowOrUnderflow)
{
    EXPECT_EQ(safe_hypotenuse(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(safe_hypotenuse(3.0, -4.0), 5.0);
    EXPECT_DOUBLE_EQ(safe_hypotenuse(-4.0, 3.0), 5.0);
    // Squaring directly would give 9e400, beyond the largest double of about 1.8e308, and in the
    // next case 9e-400, which rounds to 0, although both results are representable.
    EXPECT_DOUBLE_EQ(safe_hypotenuse(3e200, 4e200), 5e200);
    EXPECT_DOUBLE_EQ(safe_hypotenuse(3e-200, 4e-200), 5e-200);
    EXPECT_EQ(safe_hypotenuse(0.0, -2.5), 2.5);
    const double big = std::numeric_limits<double>::max();
    // Here 1.0 is far below the spacing of doubles, so the answer must be the maximum itself and
    // not infinity.
    EXPECT_EQ(safe_hypotenuse(big, 1.0), big);
}

}  // namespace

#include "linear/numerical_rank.h"

#include "linear_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace linear_reference;

struct rank_result {
    int rank;
    std::vector<int> flags;
    double condition;
    int gap;
};

rank_result rank_of(const matrix& a, int rows, int cols, double small = 1e-14,
                    double second = 1e-10)
{
    rank_result r{-1, {}, -1.0, 99};
    r.rank = numerical_rank(to_num_matrix(a, rows, cols), &r.flags, &r.condition, &r.gap,
                            {fixed_tolerance(small), fixed_tolerance(second)});
    return r;
}

TEST(NumericalRank, IdentityIsFullRank)
{
    const rank_result r = rank_of({1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 3);
    EXPECT_EQ(r.rank, 3);
    EXPECT_DOUBLE_EQ(r.condition, 1.0);
    EXPECT_EQ(r.flags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(r.gap, 0);
}

TEST(NumericalRank, DuplicatedRowIsFlaggedDependent)
{
    const rank_result r = rank_of({1, 0, 0, 1, 0, 0, 0, 1, 0}, 3, 3);
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 1}));
    EXPECT_DOUBLE_EQ(r.condition, 1.0 / std::sqrt(2.0));
}

// Zero matrices of every shape: rank 0, condition 0, gap 0 and every padded flag 0.
TEST(NumericalRank, ZeroMatrixOfAnyShape)
{
    const int shapes[][2] = {{3, 3}, {2, 4}, {4, 2}, {1, 1}};
    for (const auto& shape : shapes) {
        const int rows = shape[0];
        const int cols = shape[1];
        const rank_result r = rank_of(matrix(rows * cols, 0.0), rows, cols);
        EXPECT_EQ(r.rank, 0);
        EXPECT_EQ(r.condition, 0.0);
        EXPECT_EQ(r.gap, 0);
        EXPECT_EQ(r.flags, std::vector<int>(std::max(rows, cols), 0)) << rows << " x " << cols;
    }
}

TEST(NumericalRank, ValueBetweenTheTwoTolerances)
{
    const rank_result r = rank_of({1e-12}, 1, 1, 1e-14, 1e-10);
    EXPECT_EQ(r.rank, 0);
    EXPECT_EQ(r.flags, (std::vector<int>{0}));
    EXPECT_EQ(r.condition, 0.0);
}

TEST(NumericalRank, ValuesBelowTheSecondToleranceAreCut)
{
    std::mt19937 rng(3);
    const rank_result r = rank_of(with_singular_values(4, 4, {10, 5, 1e-12, 1e-13}, rng), 4, 4);
    EXPECT_EQ(r.rank, 2);
    EXPECT_NEAR(r.condition, 0.5, 1e-12);
    EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 0, 0}));  // a random basis touches every row
}

// Sorted values 3, 0.5, 0.5/600, 0 on four columns: 600 is above the moderate gap 500
// but far below the large gap 50000 times the largest entry, so nothing is cut there.
TEST(NumericalRank, ModerateGapIsReportedNotCut)
{
    std::mt19937 rng(11);
    const rank_result r =
        rank_of(with_singular_values(4, 4, {3.0, 0.5, 0.5 / 600, 0.0}, rng), 4, 4);
    EXPECT_EQ(r.rank, 3);
    EXPECT_EQ(r.gap, -1);
    EXPECT_NEAR(r.condition, 0.5 / 600 / 3.0, 1e-12);
}

// On five columns or more the large gap is 500 times the largest entry: a ratio of 1e4
// below 1.0 cuts.
TEST(NumericalRank, LargeGapCutsOnManyColumns)
{
    std::mt19937 rng(12);
    const matrix a = with_singular_values(5, 5, {2.0, 1.0, 0.5, 1e-5, 1e-6}, rng);
    const rank_result r = rank_of(a, 5, 5);
    EXPECT_EQ(r.rank, 3);
    EXPECT_NEAR(r.condition, 0.25, 1e-12);
}

// A tall Jacobian whose last row is the sum of the first two: the rows of that
// dependency are flagged, the independent one is not.
TEST(NumericalRank, TallJacobianFlagsTheDependentRows)
{
    const rank_result r = rank_of({1, 2, 0, 0, 1, 3, 4, 0, 1, 1, 3, 3}, 4, 3);
    EXPECT_EQ(r.rank, 3);
    EXPECT_EQ(r.flags, (std::vector<int>{0, 0, 1, 0}));
}

// A wide Jacobian of independent rows: its own rows are independent, the padding rows
// are not, and there are flags for every padded row.
TEST(NumericalRank, WideJacobianOfIndependentRows)
{
    std::mt19937 rng(13);
    const rank_result r = rank_of(with_singular_values(2, 4, {2.0, 1.0}, rng), 2, 4);
    EXPECT_EQ(r.rank, 2);
    EXPECT_EQ(r.flags, (std::vector<int>{1, 1, 0, 0}));
}

TEST(NumericalRank, OutputsMayBeAbsent)
{
    const num_matrix j = to_num_matrix({1, 0, 0, 1}, 2, 2);
    EXPECT_EQ(numerical_rank(j, nullptr, nullptr, nullptr,
                             {fixed_tolerance(1e-14), fixed_tolerance(1e-10)}),
              2);
}

// A reading kept past its Jacobian: rank, condition and gap as the rank test
// answers them, and the row flags, formed on the first ask after the Jacobian
// has changed, those of the Jacobian it read (asked again, the same).
TEST(NumericalRank, AReadingFormsTheFlagsOfTheJacobianItRead)
{
    std::mt19937 rng(29);
    const rank_tolerances tolerances{fixed_tolerance(1e-14), fixed_tolerance(1e-10)};
    const struct {
        matrix a;
        int rows;
        int cols;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0, 0, 1, 0}, 3, 3},
        {{1, 2, 0, 0, 1, 3, 4, 0, 1, 1, 3, 3}, 4, 3},
        {with_singular_values(2, 4, {2.0, 1.0}, rng), 2, 4},
        {with_singular_values(6, 6, {3.0, 2.0, 1.0, 0.5, 1e-13, 0.0}, rng), 6, 6},
        {{1, 0, 0, 1}, 2, 2},
        {matrix(6, 0.0), 2, 3},
    };
    for (const auto& c : cases) {
        const rank_result r = rank_of(c.a, c.rows, c.cols);
        num_matrix j = to_num_matrix(c.a, c.rows, c.cols);
        rank_reading reading(j, tolerances);
        EXPECT_EQ(reading.rank(), r.rank);
        EXPECT_EQ(reading.condition(), r.condition);
        EXPECT_EQ(reading.gap(), r.gap);
        j.set_zero();
        EXPECT_EQ(reading.row_flags(), r.flags) << c.rows << " x " << c.cols;
        EXPECT_EQ(reading.row_flags(), r.flags);
    }
}

TEST(NumericalRank, FailedDecompositionGivesRankZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const rank_result r = rank_of({1, nan, 2, 3}, 2, 2);
    EXPECT_EQ(r.rank, 0);
    EXPECT_EQ(r.flags, (std::vector<int>{0, 0}));
}

// --- pseudo-inverse step ---

const rank_tolerances tolerances = {fixed_tolerance(1e-14), fixed_tolerance(1e-10)};
const double untouched = 12345.0;

std::vector<double> values(const num_vector& v)
{
    return std::vector<double>(v.data(), v.data() + v.count());
}

TEST(PseudoInverseStep, RegularAndOverdeterminedSystemsAgreeWithLapack)
{
    KVO_REQUIRE_LAPACK();
    std::mt19937 rng(21);
    const int shapes[][2] = {{3, 3}, {6, 6}, {5, 2}, {12, 7}};
    for (const auto& shape : shapes) {
        const int m = shape[0];
        const int n = shape[1];
        std::vector<double> s(n);
        for (int k = 0; k < n; ++k)
            s[k] = 1.0 + k;
        const matrix j = with_singular_values(m, n, s, rng);
        const std::vector<double> r = random_vector(m, rng);
        num_vector x(m);
        x.fill(untouched);
        ASSERT_EQ(pseudo_inverse_step(to_num_matrix(j, m, n), num_vector(r.data(), m), x,
                                      tolerances),
                  1)
            << m << " x " << n;
        const std::vector<double> step(x.data(), x.data() + n);
        EXPECT_LT(relative_difference(step, lapack_min_norm(j, r, m, n)), 1e-12) << m << " x " << n;
        for (int k = n; k < m; ++k)
            EXPECT_NEAR(x.at(k), 0.0, 1e-12);  // padding columns take no part
    }
}

// A singular square system: the step lies in the retained directions only, which is
// LAPACK's minimum-norm answer with the zero singular value dropped.
TEST(PseudoInverseStep, SingularSquareSystemStepsInTheRemainingDirections)
{
    KVO_REQUIRE_LAPACK();
    std::mt19937 rng(22);
    const matrix j = with_singular_values(4, 4, {3.0, 2.0, 1.0, 0.0}, rng);
    const std::vector<double> r = random_vector(4, rng);
    num_vector x(4);
    ASSERT_EQ(pseudo_inverse_step(to_num_matrix(j, 4, 4), num_vector(r.data(), 4), x, tolerances),
              1);
    EXPECT_LT(relative_difference(values(x), lapack_min_norm(j, r, 4, 4, 1e-10)), 1e-12);
}

TEST(PseudoInverseStep, RefusedShapesLeaveTheStepUntouched)
{
    const matrix wide = {1, 0, 0, 0, 1, 0};
    const double r2[] = {1, 1};
    num_vector x(3);
    x.fill(untouched);
    EXPECT_EQ(pseudo_inverse_step(to_num_matrix(wide, 2, 3), num_vector(r2, 2), x, tolerances), 0);
    EXPECT_EQ(values(x), (std::vector<double>(3, untouched)));

    const matrix square = {2, 0, 0, 3};
    num_vector long_x(3);
    long_x.fill(untouched);
    EXPECT_EQ(pseudo_inverse_step(to_num_matrix(square, 2, 2), num_vector(r2, 2), long_x, tolerances),
              0);
    EXPECT_EQ(values(long_x), (std::vector<double>(3, untouched)));
    num_vector x2(2);
    x2.fill(untouched);
    EXPECT_EQ(pseudo_inverse_step(to_num_matrix(square, 2, 2), num_vector(r2, 1), x2, tolerances), 0);
    EXPECT_EQ(pseudo_inverse_step(to_num_matrix({0, 0, 0, 0}, 2, 2), num_vector(r2, 2), x2,
                                  tolerances),
              0);
    EXPECT_EQ(values(x2), (std::vector<double>(2, untouched)));
    ASSERT_EQ(pseudo_inverse_step(to_num_matrix(square, 2, 2), num_vector(r2, 2), x2, tolerances), 1);
    EXPECT_DOUBLE_EQ(x2.at(0), -0.5);
    EXPECT_DOUBLE_EQ(x2.at(1), -1.0 / 3.0);
}

TEST(PseudoInverseBackSubstitute, ZeroValuesContributeNothing)
{
    const num_matrix identity = to_num_matrix({1, 0, 0, 1}, 2, 2);
    const double w_values[] = {2, 0};
    const double r_values[] = {4, 5};
    num_vector x(2);
    ASSERT_EQ(pseudo_inverse_back_substitute(identity, num_vector(w_values, 2), identity,
                                             num_vector(r_values, 2), x),
              1);
    EXPECT_EQ(values(x), (std::vector<double>{-2, 0}));
    num_vector wrong(3);
    EXPECT_EQ(pseudo_inverse_back_substitute(identity, num_vector(w_values, 2), identity,
                                             num_vector(r_values, 2), wrong),
              0);
    EXPECT_EQ(pseudo_inverse_back_substitute(identity, num_vector(w_values, 1), identity,
                                             num_vector(r_values, 2), x),
              0);
}

}  // namespace

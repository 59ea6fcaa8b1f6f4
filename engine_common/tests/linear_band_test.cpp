#include "linear/band_singular_values.h"

#include "linear/band_lu.h"
#include "linear/least_squares_step.h"
#include "linear/linear_solver.h"
#include "linear/numerical_rank.h"
#include "linear/svd.h"
#include "linear_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace linear_reference;

const double zero = 1e-14;
const double untouched = 12345.0;
const rank_tolerances tolerances{fixed_tolerance(1e-14), fixed_tolerance(1e-10)};

// A sparse matrix hidden in a band: row i holds columns i - lower .. i + upper, each
// with the given chance, and a diagonal that dominates its row. Dependent rows are
// made sums of two rows near them (the band stays narrow) and then nudged by `nudge`
// in one entry, which leaves a singular value of about that size. Rows and columns
// are then shuffled, so that only the ordering can find the band again. Rows beyond
// `rows` are left empty, as the padding of a Jacobian with fewer rows than columns.
struct sparse_case {
    const char* name;
    int n;
    int rows;
    int lower;
    int upper;
    double density;
    std::vector<int> dependent;
    double nudge;
};

matrix hidden_band(const sparse_case& c, std::mt19937& rng)
{
    const int n = c.n;
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::bernoulli_distribution present(c.density);
    matrix band(static_cast<size_t>(n) * n, 0.0);
    auto at = [&](matrix& a, int i, int j) -> double& { return a[static_cast<size_t>(i) * n + j]; };
    for (int i = 0; i < c.rows; ++i) {
        double sum = 0.0;
        for (int j = std::max(0, i - c.lower); j <= std::min(n - 1, i + c.upper); ++j)
            if (j != i && present(rng)) {
                at(band, i, j) = uniform(rng);
                sum += std::fabs(at(band, i, j));
            }
        at(band, i, i) = (1.0 + sum) * (uniform(rng) < 0.0 ? -1.0 : 1.0);
    }
    for (const int r : c.dependent) {
        for (int j = 0; j < n; ++j)
            at(band, r, j) = at(band, r - 1, j) + 0.5 * at(band, r - 2, j);
        at(band, r, r - 1) += c.nudge;
    }
    std::vector<int> row_of(n);
    std::vector<int> col_of(n);
    std::iota(row_of.begin(), row_of.end(), 0);
    std::iota(col_of.begin(), col_of.end(), 0);
    std::shuffle(row_of.begin(), row_of.end(), rng);
    std::shuffle(col_of.begin(), col_of.end(), rng);
    matrix a(band.size(), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            at(a, row_of[i], col_of[j]) = at(band, i, j);
    return a;
}

// The Jacobian of the distances of a strip of triangles (point i joined to i - 1 and
// i - 2) with point 0 held: two columns a point, four entries a distance row. Point 1
// is held in x as well (square, of full rank), or extra joins point 0 to the last
// point instead (square, a dependency through the whole strip, one rotation free).
matrix strip_jacobian(int points, bool extra, std::mt19937& rng)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> x(points);
    std::vector<double> y(points);
    for (int p = 0; p < points; ++p) {
        x[p] = p * 0.5 + 0.1 * uniform(rng);
        y[p] = (p % 2) * 0.8 + 0.1 * uniform(rng);
    }
    const int n = 2 * points;
    matrix a(static_cast<size_t>(n) * n, 0.0);
    int row = 0;
    auto distance = [&](int p, int q) {
        const double dx = x[p] - x[q];
        const double dy = y[p] - y[q];
        double* r = &a[static_cast<size_t>(row++) * n];
        r[2 * p] = 2.0 * dx;
        r[2 * p + 1] = 2.0 * dy;
        r[2 * q] = -2.0 * dx;
        r[2 * q + 1] = -2.0 * dy;
    };
    a[0] = 1.0;
    a[static_cast<size_t>(1) * n + 1] = 1.0;
    row = 2;
    if (!extra)
        a[static_cast<size_t>(row++) * n + 2] = 1.0;
    distance(1, 0);
    for (int p = 2; p < points; ++p) {
        distance(p, p - 1);
        distance(p, p - 2);
    }
    if (extra)
        distance(0, points - 1);
    return a;
}

std::vector<double> sorted_descending(const double* w, int n)
{
    std::vector<double> s(w, w + n);
    std::sort(s.begin(), s.end(), std::greater<double>());
    return s;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t k = 0; k < a.size(); ++k)
        d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

struct jacobian_case {
    std::string name;
    matrix a;
    int n;
    int rank;  // -1: as the dense reading finds it
};

std::vector<jacobian_case> jacobian_cases()
{
    std::mt19937 rng(41);
    const sparse_case sparse[] = {
        {"full rank", 100, 100, 3, 6, 0.5, {}, 0.0},
        {"dependent by one", 160, 160, 5, 10, 0.3, {80}, 0.0},
        {"dependent by two", 160, 160, 8, 12, 0.25, {40, 120}, 0.0},
        {"wide, empty rows", 140, 131, 4, 8, 0.4, {}, 0.0},
        {"nudged below the second tolerance", 120, 120, 4, 8, 0.4, {60}, 3e-11},
        {"nudged across the large gap", 120, 120, 4, 8, 0.4, {60}, 1e-7},
        {"nudged into a moderate gap", 120, 120, 4, 8, 0.4, {60}, 2e-2},
        {"nudged and dependent", 150, 150, 6, 6, 0.5, {50, 100}, 1e-9},
    };
    std::vector<jacobian_case> cases;
    for (const sparse_case& c : sparse) {
        const int rank = c.nudge == 0.0 ? c.rows - static_cast<int>(c.dependent.size()) : -1;
        cases.push_back({c.name, hidden_band(c, rng), c.n, rank});
    }
    cases.push_back({"strip of 80 points", strip_jacobian(80, false, rng), 160, 160});
    cases.push_back({"strip of 80 points closed to a ring", strip_jacobian(80, true, rng), 160, 159});
    return cases;
}

// The band form's singular values are the dense decomposition's and LAPACK's to
// rounding, on shuffled sparse matrices of several sizes, rank deficient ones and
// ones with a singular value near the rank test's thresholds; the ordering finds a
// band close to the one hidden.
TEST(BandSingularValues, AgreeWithTheDenseDecompositionAndLapack)
{
    for (const jacobian_case& c : jacobian_cases()) {
        const int n = c.n;
        const num_matrix a = to_num_matrix(c.a, n, n);
        const band_ordering order = order_into_band(a);
        ASSERT_EQ(static_cast<int>(order.rows.size()), n) << c.name;
        EXPECT_LE((order.lower + order.upper) * 4, n) << c.name;
        std::vector<int> rows = order.rows;
        std::vector<int> cols = order.cols;
        std::sort(rows.begin(), rows.end());
        std::sort(cols.begin(), cols.end());
        for (int k = 0; k < n; ++k)
            ASSERT_TRUE(rows[k] == k && cols[k] == k) << c.name << ": not a permutation";

        num_vector w(n);
        ASSERT_EQ(band_singular_values(a, order, w, fixed_tolerance(zero)), 1) << c.name;
        for (int k = 0; k < n; ++k)
            EXPECT_GE(w.at(k), 0.0) << c.name;
        const std::vector<double> banded = sorted_descending(w.data(), n);

        num_matrix u = to_num_matrix(c.a, n, n);
        num_vector dense_w(n);
        ASSERT_EQ(svd_decompose_left(u, dense_w, fixed_tolerance(zero)), 1) << c.name;
        const std::vector<double> dense = sorted_descending(dense_w.data(), n);
        EXPECT_LE(largest_difference(banded, dense), 1e-12 * dense[0]) << c.name;
#ifdef KVO_HAVE_LAPACK
        EXPECT_LE(largest_difference(banded, lapack_singular_values(c.a, n, n)), 1e-12 * dense[0]) << c.name;
#endif
    }
}

// The rank test reads a sparse Jacobian through its band as it reads it by the dense
// reduction: the same rank, gap and rows read dependent, the condition to rounding.
TEST(BandSingularValues, TheRankTestReadsASparseJacobianAsTheDenseReductionDoes)
{
    for (const jacobian_case& c : jacobian_cases()) {
        const num_matrix j = to_num_matrix(c.a, c.n, c.n);
        rank_reading sparse(j, tolerances);
        rank_reading dense(j, tolerances, rank_method::dense);
        if (c.rank >= 0) {
            EXPECT_EQ(sparse.rank(), c.rank) << c.name;
        }
        EXPECT_EQ(sparse.rank(), dense.rank()) << c.name;
        EXPECT_EQ(sparse.gap(), dense.gap()) << c.name;
        EXPECT_NEAR(sparse.condition(), dense.condition(), 1e-12) << c.name;
        EXPECT_EQ(sparse.row_flags(), dense.row_flags()) << c.name;
    }
}

// A Jacobian with fewer rows than columns reads as its square padding with zero rows
// does, to the bit: rank, gap, condition and the rows read dependent.
TEST(BandSingularValues, AShortJacobianReadsAsItsPaddingWithZeroRows)
{
    int short_cases = 0;
    for (const jacobian_case& c : jacobian_cases()) {
        const int n = c.n;
        matrix held;
        for (int i = 0; i < n; ++i) {
            const auto row = c.a.begin() + static_cast<std::ptrdiff_t>(i) * n;
            if (std::any_of(row, row + n, [](double v) { return v != 0.0; }))
                held.insert(held.end(), row, row + n);
        }
        const int m = static_cast<int>(held.size()) / n;
        if (m == n)
            continue;
        ++short_cases;
        matrix padded = held;
        padded.resize(static_cast<size_t>(n) * n, 0.0);
        rank_reading short_reading(to_num_matrix(held, m, n), tolerances);
        rank_reading square_reading(to_num_matrix(padded, n, n), tolerances);
        EXPECT_EQ(short_reading.rank(), square_reading.rank()) << c.name;
        EXPECT_EQ(short_reading.gap(), square_reading.gap()) << c.name;
        EXPECT_EQ(short_reading.condition(), square_reading.condition()) << c.name;
        EXPECT_EQ(short_reading.row_flags(), square_reading.row_flags()) << c.name;
        EXPECT_LE(short_reading.rank(), m) << c.name;
    }
    EXPECT_GT(short_cases, 0);
}

TEST(BandSingularValues, EmptyRowsAndColumnsGoLastAndBadShapesAreRefused)
{
    // Row 1 and column 2 hold nothing.
    const num_matrix a = to_num_matrix({1, 2, 0, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0, 5, 0, 6}, 4, 4);
    const band_ordering order = order_into_band(a);
    ASSERT_EQ(order.rows.size(), 4u);
    EXPECT_EQ(order.rows.back(), 1);
    EXPECT_EQ(order.cols.back(), 2);
    num_vector w(4);
    ASSERT_EQ(band_singular_values(a, order, w, fixed_tolerance(zero)), 1);
    num_matrix u = to_num_matrix({1, 2, 0, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0, 5, 0, 6}, 4, 4);
    num_vector dense(4);
    ASSERT_EQ(svd_decompose_left(u, dense, fixed_tolerance(zero)), 1);
    EXPECT_LE(largest_difference(sorted_descending(w.data(), 4), sorted_descending(dense.data(), 4)), 1e-14);

    EXPECT_TRUE(order_into_band(num_matrix(3, 3)).rows.empty());
    EXPECT_TRUE(order_into_band(to_num_matrix({1, 2, 3, 4, 5, 6}, 2, 3)).rows.empty());
    num_vector short_w(3);
    EXPECT_EQ(band_singular_values(a, order, short_w, fixed_tolerance(zero)), 0);
    EXPECT_EQ(band_singular_values(a, band_ordering{}, w, fixed_tolerance(zero)), 0);
    band_ordering narrow = order;
    narrow.lower = 0;
    narrow.upper = 0;
    EXPECT_EQ(band_singular_values(a, narrow, w, fixed_tolerance(zero)), 0);
    // The entries' form: the same values, bit for bit; values that do not match the
    // entries are refused.
    std::vector<double> values;
    const row_entries e = entries_of(a.data(), 4, 4, &values);
    num_vector from_entries(4);
    ASSERT_EQ(band_singular_values(e, values, order, from_entries, fixed_tolerance(zero)), 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(from_entries.at(k), w.at(k));
    values.pop_back();
    EXPECT_EQ(band_singular_values(e, values, order, from_entries, fixed_tolerance(zero)), 0);

    // A value that is not a number: no convergence, reported.
    num_matrix bad = to_num_matrix({1, 2, 0, 0, 0, 0, 0, 0, 3, 0, 0, 4, 0, 5, 0, 6}, 4, 4);
    bad.at(3, 3) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(band_singular_values(bad, order_into_band(bad), w, fixed_tolerance(zero)), 0);
}

// The sweeps alone on a bidiagonal matrix give its singular values.
TEST(BandSingularValues, BidiagonalSweepsGiveTheSingularValues)
{
    const int n = 6;
    std::vector<double> d = {3.0, -1.0, 2.0, 0.5, 0.0, 4.0};
    std::vector<double> e = {99.0, 1.0, 0.25, -2.0, 1.5, 0.75};
    matrix b(n * n, 0.0);
    for (int i = 0; i < n; ++i) {
        b[i * n + i] = d[i];
        if (i > 0)
            b[(i - 1) * n + i] = e[i];
    }
    num_matrix u = to_num_matrix(b, n, n);
    num_vector dense(n);
    ASSERT_EQ(svd_decompose_left(u, dense, fixed_tolerance(zero)), 1);
    ASSERT_EQ(svd_bidiagonal_values(d.data(), e.data(), n, fixed_tolerance(zero)), 1);
    EXPECT_LE(largest_difference(sorted_descending(d.data(), n), sorted_descending(dense.data(), n)), 1e-14);
    EXPECT_EQ(svd_bidiagonal_values(d.data(), e.data(), 0, fixed_tolerance(zero)), 0);

    // The threshold is read once for the whole run of sweeps.
    int reads = 0;
    const tolerance_source counted{[](const void* c) {
                                       ++*static_cast<int*>(const_cast<void*>(c));
                                       return zero;
                                   },
                                   &reads};
    std::vector<double> d2 = {3.0, -1.0, 2.0, 0.5, 0.0, 4.0};
    std::vector<double> e2 = {0.0, 1.0, 0.25, -2.0, 1.5, 0.75};
    ASSERT_EQ(svd_bidiagonal_values(d2.data(), e2.data(), n, counted), 1);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(d2, d);
}

// The rows of a that hold an entry (a is n x n): the Jacobian without its padding.
matrix rows_with_entries(const matrix& a, int n, int& m)
{
    matrix kept;
    m = 0;
    for (int i = 0; i < n; ++i) {
        const auto first = a.begin() + static_cast<std::ptrdiff_t>(i) * n;
        if (std::any_of(first, first + n, [](double v) { return v != 0.0; })) {
            kept.insert(kept.end(), first, first + n);
            ++m;
        }
    }
    return kept;
}

struct solved_system {
    int result;
    std::vector<double> x;
};

// A x = -b by the dense LU.
solved_system dense_solve(const matrix& a, const std::vector<double>& b, int n)
{
    solved_system s{0, std::vector<double>(static_cast<size_t>(n), 0.0)};
    lu_solver solver(n, fixed_tolerance(zero));
    solver.bind(a.data(), b.data(), s.x.data());
    s.result = solver.solve();
    return s;
}

// The band LU reads a band matrix regular or singular as the dense LU does and solves
// it as the dense LU does, bit for bit: random bands that need row interchanges (no
// dominant diagonal), a row or a column with no entry, a row negligible against the
// rest, a pivot that the elimination takes to zero, and sparse bands whose rows end
// early, with zeros of either sign.
TEST(BandLu, SolvesAndReadsSingularAsTheDenseLu)
{
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const struct {
        const char* name;
        int n;
        int lower;
        int upper;
        int fault;  // 0 none, 1 empty row, 2 empty column, 3 negligible row, 4 dependent rows,
                    // 5 half the entries off the diagonal 0 (rows end early), 6 those zeros negative
    } cases[] = {
        {"small", 5, 1, 2, 0},         {"wide lower", 60, 9, 2, 0},    {"wide upper", 120, 2, 11, 0},
        {"even", 300, 7, 7, 0},        {"no lower band", 80, 0, 5, 0}, {"diagonal", 40, 0, 0, 0},
        {"empty row", 90, 4, 4, 1},    {"empty column", 90, 4, 4, 2},  {"negligible row", 90, 4, 4, 3},
        {"dependent rows", 90, 1, 1, 4},
        {"rows that end early", 200, 6, 9, 5}, {"negative zeros", 200, 6, 9, 6},
    };
    for (const auto& c : cases) {
        const int n = c.n;
        matrix a(static_cast<size_t>(n) * n, 0.0);
        band_lu band(n, c.lower, c.upper);
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - c.lower); j <= std::min(n - 1, i + c.upper); ++j)
                a[static_cast<size_t>(i) * n + j] = uniform(rng);
        if (c.fault == 1)
            std::fill(a.begin() + 40 * n, a.begin() + 41 * n, 0.0);
        if (c.fault == 2)
            for (int i = 0; i < n; ++i)
                a[static_cast<size_t>(i) * n + 40] = 0.0;
        if (c.fault == 3)
            for (int j = 0; j < n; ++j)
                a[static_cast<size_t>(40) * n + j] *= 1e-15;
        if (c.fault == 4)  // rows 40 and 41 the same multiple of (1, 2) on columns 40 and 41
            for (int i = 40; i <= 41; ++i) {
                std::fill(a.begin() + static_cast<std::ptrdiff_t>(i) * n, a.begin() + static_cast<std::ptrdiff_t>(i + 1) * n, 0.0);
                a[static_cast<size_t>(i) * n + 40] = 0.5 * (i - 38);
                a[static_cast<size_t>(i) * n + 41] = 1.0 * (i - 38);
            }
        if (c.fault >= 5)
            for (int i = 0; i < n; ++i)
                for (int j = std::max(0, i - c.lower); j <= std::min(n - 1, i + c.upper); ++j)
                    if (j != i && uniform(rng) < 0.0)
                        a[static_cast<size_t>(i) * n + j] = c.fault == 6 ? -0.0 : 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - c.lower); j <= std::min(n - 1, i + c.upper); ++j)
                band.at(i, j) = a[static_cast<size_t>(i) * n + j];
        const std::vector<double> b = random_vector(n, rng);
        const solved_system dense = dense_solve(a, b, n);
        const int regular = band.factorize(fixed_tolerance(zero));
        EXPECT_EQ(regular, dense.result) << c.name;
        EXPECT_EQ(regular, c.fault == 0 || c.fault >= 5 ? 1 : 0) << c.name;
        if (!regular)
            continue;
        std::vector<double> x(static_cast<size_t>(n));
        band.solve(b.data(), x.data());
        EXPECT_LT(relative_difference(x, dense.x), 1e-12) << c.name;
        EXPECT_EQ(x, dense.x) << c.name << ": not the dense LU's step bit for bit";
#ifdef KVO_HAVE_LAPACK
        EXPECT_LT(relative_difference(x, lapack_solve(a, b, n)), 1e-12) << c.name;
#endif
    }
}

// Large sparse Jacobians take their least-squares step in band form: the square one
// solved, the wide one's minimum-norm step, as the dense LU of J (or of J J^T) and
// LAPACK give them; one that holds an empty row, or dependent rows, is refused as the
// dense LU refuses it.
TEST(BandLu, LargeSparseJacobiansTakeTheLeastSquaresStepAsDensely)
{
    std::mt19937 rng(53);
    struct step_case {
        std::string name;
        matrix j;
        int m;
        int n;
        bool solvable;
    };
    std::vector<step_case> cases;
    {
        const sparse_case square{"square", 150, 150, 4, 9, 0.4, {}, 0.0};
        cases.push_back({square.name, hidden_band(square, rng), 150, 150, true});
        const sparse_case wide{"wide", 180, 160, 5, 8, 0.4, {}, 0.0};
        int m = 0;
        const matrix kept = rows_with_entries(hidden_band(wide, rng), 180, m);
        cases.push_back({wide.name, kept, m, 180, true});
        const sparse_case dependent{"wide, dependent rows", 180, 160, 5, 8, 0.4, {90}, 0.0};
        const matrix dependent_rows = rows_with_entries(hidden_band(dependent, rng), 180, m);
        cases.push_back({dependent.name, dependent_rows, m, 180, false});
        // The strip with point 1 free in x: a rotation left, one row fewer than columns.
        matrix strip = strip_jacobian(90, true, rng);
        std::fill(strip.end() - 180, strip.end(), 0.0);
        const matrix strip_rows = rows_with_entries(strip, 180, m);
        cases.push_back({"strip of 90 points", strip_rows, m, 180, true});
        matrix gapped = strip_rows;
        std::fill(gapped.begin() + 100 * 180, gapped.begin() + 101 * 180, 0.0);
        cases.push_back({"strip with an empty row", gapped, m, 180, false});
    }
    for (const step_case& c : cases) {
        const int m = c.m;
        const int n = c.n;
        ASSERT_GE(m, 100) << c.name;
        if (m < n) {
            int width = 0;
            const std::vector<int> order = order_rows_into_band(entries_of(c.j.data(), m, n), width);
            ASSERT_EQ(static_cast<int>(order.size()), m) << c.name;
            EXPECT_LE(width * 4, m) << c.name;
        }
        const std::vector<double> r = random_vector(m, rng);
        std::vector<double> x(static_cast<size_t>(n), untouched);
        const int result = solve_least_squares_step(m, n, c.j.data(), r.data(), x.data(), fixed_tolerance(zero));

        // Read from the positions of its entries instead (shuffled, some twice, some on
        // zeros): the same step bit for bit.
        std::vector<long> positions;
        for (long p = 0; p < static_cast<long>(m) * n; ++p)
            if (c.j[static_cast<size_t>(p)] != 0.0 || p % 7 == 0)
                positions.push_back(p);
        const std::vector<long> twice(positions.begin(), positions.begin() + static_cast<long>(positions.size() / 3));
        positions.insert(positions.end(), twice.begin(), twice.end());
        std::mt19937 shuffle_rng(static_cast<unsigned>(m));
        std::shuffle(positions.begin(), positions.end(), shuffle_rng);
        std::vector<double> noted_x(static_cast<size_t>(n), untouched);
        EXPECT_EQ(solve_least_squares_step(m, n, c.j.data(), positions, r.data(), noted_x.data(), fixed_tolerance(zero)),
                  result)
            << c.name;
        EXPECT_EQ(noted_x, x) << c.name;

        // The dense reference: the LU of J, or of J J^T with x = J^T y.
        solved_system dense;
        if (m == n) {
            dense = dense_solve(c.j, r, n);
        } else {
            const matrix g = multiply(c.j, transpose(c.j, m, n), m, n, m);
            const solved_system y = dense_solve(g, r, m);
            dense = {y.result, multiply(y.x, c.j, 1, m, n)};
        }
        EXPECT_EQ(result, dense.result) << c.name;
        EXPECT_EQ(result, c.solvable ? 1 : 0) << c.name;
        if (!result) {
            EXPECT_EQ(x, std::vector<double>(static_cast<size_t>(n), untouched)) << c.name;
            continue;
        }
        EXPECT_LT(relative_difference(x, dense.x), 1e-11) << c.name;
#ifdef KVO_HAVE_LAPACK
        EXPECT_LT(relative_difference(x, lapack_min_norm(c.j, r, m, n)), 1e-11) << c.name;
#endif
    }
}

// The steps of a run keep their band ordering while the Jacobian's entries stay where
// they were, whatever their values, and order again when an entry comes or goes or the
// shape changes, and keep the write notes sorted while they come in the same order:
// every step bit for bit the one made without the kept ordering.
TEST(BandLu, TheStepsOfARunKeepTheirOrderingWhileTheEntriesStay)
{
    std::mt19937 rng(59);
    const sparse_case square_case{"square", 150, 150, 4, 9, 0.4, {}, 0.0};
    const matrix square = hidden_band(square_case, rng);
    int m = 0;
    matrix strip = strip_jacobian(90, true, rng);
    std::fill(strip.end() - 180, strip.end(), 0.0);
    const matrix wide = rows_with_entries(strip, 180, m);
    struct step {
        const char* name;
        matrix j;
        int m;
        int n;
        bool orders_again;
    };
    auto scaled = [&](matrix j) {
        std::uniform_real_distribution<double> factor(0.5, 1.5);
        for (double& v : j)
            v *= factor(rng);
        return j;
    };
    matrix square_less = scaled(square);
    *std::find_if(square_less.begin() + 150 * 70, square_less.end(), [](double v) { return v != 0.0; }) = 0.0;
    const std::vector<step> steps = {
        {"square", square, 150, 150, true},
        {"square, other values", scaled(square), 150, 150, false},
        {"square, one entry less", square_less, 150, 150, true},
        {"square, its values again", scaled(square_less), 150, 150, false},
        {"wide", wide, m, 180, true},
        {"wide, other values", scaled(wide), m, 180, false},
        {"square after the wide", square, 150, 150, true},
    };
    band_step_orders orders;
    // The write notes of a rebuilt Jacobian, in the order of its writing with repeats: the
    // same for every step of one shape (kept sorted once), others after a change of shape.
    auto notes_of = [&](int m, int n) {
        std::vector<long> notes(static_cast<size_t>(m) * n);
        std::iota(notes.begin(), notes.end(), 0L);
        std::mt19937 shuffled(static_cast<unsigned>(m * 1000 + n));
        std::shuffle(notes.begin(), notes.end(), shuffled);
        notes.insert(notes.end(), notes.begin(), notes.begin() + n);
        return notes;
    };
    for (const step& c : steps) {
        const std::vector<long> positions = notes_of(c.m, c.n);
        std::vector<long> every(static_cast<size_t>(c.m) * c.n);
        std::iota(every.begin(), every.end(), 0L);
        const std::vector<double> r = random_vector(c.m, rng);
        std::vector<double> fresh(static_cast<size_t>(c.n), untouched);
        const int result =
            solve_least_squares_step(c.m, c.n, c.j.data(), positions, r.data(), fresh.data(), fixed_tolerance(zero));
        ASSERT_EQ(result, 1) << c.name;
        const band_step_orders before = orders;
        std::vector<double> kept(static_cast<size_t>(c.n), untouched);
        EXPECT_EQ(solve_least_squares_step(c.m, c.n, c.j.data(), positions, r.data(), kept.data(),
                                           fixed_tolerance(zero), &orders),
                  result)
            << c.name;
        EXPECT_EQ(kept, fresh) << c.name;
        const row_entries entries = entries_of(c.j.data(), c.m, c.n);
        EXPECT_EQ(orders.entries.start, entries.start) << c.name;
        EXPECT_EQ(orders.entries.index, entries.index) << c.name;
        EXPECT_EQ(orders.square, c.m == c.n) << c.name;
        EXPECT_EQ(orders.notes, positions) << c.name;
        EXPECT_EQ(orders.sorted_notes, every) << c.name;
        if (!c.orders_again) {
            EXPECT_EQ(orders.order.rows, before.order.rows) << c.name;
            EXPECT_EQ(orders.order.cols, before.order.cols) << c.name;
            EXPECT_EQ(orders.rows, before.rows) << c.name;
        }
    }
}

}  // namespace

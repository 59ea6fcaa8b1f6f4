#include "analysis/dense_linear3.h"

#include "linear/linear_solver.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "linear/svd.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Fixed thresholds of the rank test and the fallback step (they do not follow the
// system's resolutions).
constexpr double negligible_entry = 1e-11;  // a matrix or singular value below it is zero
constexpr double rank_gap = 500.0;          // a gap above a value below 1.0 that cuts
constexpr double few_rows_gap_factor = 100.0;
constexpr int many_rows = 5;
constexpr double never_cut_above = 1.0;
constexpr double dependent_below = 0.9;  // of the smallest kept value, in the row flags
constexpr double truncate_below = 0.99;  // of the cut value, in the fallback step

long at(int i, int j, int stride) { return static_cast<long>(i) * stride + j; }

// Zero rows m .. n-1 (m < n) or columns n .. m-1 (n < m) of the w x w block.
void pad_square(double* A, int m, int n, int w)
{
    for (int i = m; i < w; ++i)
        for (int j = 0; j < w; ++j)
            A[at(i, j, w)] = 0.0;
    for (int i = 0; i < m; ++i)
        for (int j = n; j < w; ++j)
            A[at(i, j, w)] = 0.0;
}

std::vector<double> sorted_descending(const std::vector<double>& sigma)
{
    std::vector<double> s(sigma);
    std::sort(s.begin(), s.end(), std::greater<double>());
    return s;
}

}  // namespace

int solve_least_squares_step3(int m, int n, const double* J, const double* r, double* x)
{
    if (m < 1 || n < m || !J || !r || !x)
        return 0;
    if (m == n) {
        lu_solver solver(m, epsilon_tolerance());
        solver.bind(J, r, x);
        return solver.solve();
    }
    // Minimum norm: x = J^T y with (J J^T) y = -r.
    std::vector<double> g(static_cast<size_t>(m) * m);
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j)
                sum += J[at(i, j, n)] * J[at(k, j, n)];
            g[at(i, k, m)] = sum;
        }
    std::vector<double> y(m);
    lu_solver solver(m, epsilon_tolerance());
    solver.bind(g.data(), r, y.data());
    if (!solver.solve())
        return 0;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i)
            sum += J[at(i, j, n)] * y[i];
        x[j] = sum;
    }
    return 1;
}

int svd_decompose3(double* A, int rows, int cols, double* sigma, double* V)
{
    if (rows < cols)
        return 0;
    return svd_decompose(A, rows, cols, sigma, V, svd_negligibility::absorbed_by_norm,
                         epsilon_tolerance());
}

void pseudo_inverse_back_substitute3(const double* U, const double* sigma, const double* V, int rows,
                                     int cols, const double* r, double* x)
{
    if (rows < 1 || cols < 1)
        return;
    const num_matrix u(U, rows, cols, cols);
    const num_vector w(sigma, cols);
    const num_matrix v(V, cols, cols, cols);
    const num_vector residual(r, rows);
    num_vector step(cols);
    if (pseudo_inverse_back_substitute(u, w, v, residual, step))
        std::copy(step.data(), step.data() + cols, x);
}

int numerical_rank3(double* A, int m, int n, double tolerance, int* independent,
                    double* conditioning)
{
    if (independent)
        std::fill(independent, independent + std::max(m, 0), 0);
    if (conditioning)
        *conditioning = 0.0;
    if (m < 1 || n < 1 || !A)
        return 0;

    // The singular values of the padded square matrix: the first m sorted ones carry
    // the rank of the m rows.
    const int w = std::max(m, n);
    pad_square(A, m, n, w);
    std::vector<double> sigma(w);
    std::vector<double> V(static_cast<size_t>(w) * w);
    if (!svd_decompose3(A, w, w, sigma.data(), V.data()))
        return 0;
    const std::vector<double> s = sorted_descending(sigma);
    if (tolerance > s[0])
        return 0;

    int g = m - 1;
    for (int k = m - 2; k >= 0; --k) {
        if (s[k + 1] < tolerance) {
            g = k;
            continue;
        }
        if (s[k] / s[k + 1] > rank_gap && s[k + 1] < never_cut_above) {
            g = k;
            break;
        }
    }
    const int rank = g + 1;
    const double c = s[rank - 1];
    if (conditioning)
        *conditioning = std::sqrt(c / s[0]);

    // A row is dependent when it has weight in a left singular vector whose value
    // was cut.
    if (independent) {
        for (int j = 0; j < m; ++j) {
            independent[j] = 1;
            if (rank == w)
                continue;
            for (int k = 0; k < w; ++k)
                if (sigma[k] < dependent_below * c && std::fabs(A[at(j, k, w)]) > tolerance) {
                    independent[j] = 0;
                    break;
                }
        }
    }
    return rank;
}

int pseudo_inverse_step3(double* A, const double* r, int m, int n, double* x)
{
    if (m < 1 || n < 1 || !A || !r || !x)
        return 0;
    const int w = std::max(m, n);
    pad_square(A, m, n, w);
    double largest = 0.0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            largest = std::max(largest, std::fabs(A[at(i, j, w)]));
    if (!(largest >= negligible_entry))
        return 0;

    std::vector<double> sigma(w);
    std::vector<double> V(static_cast<size_t>(w) * w);
    if (!svd_decompose3(A, w, w, sigma.data(), V.data()))
        return 0;
    const std::vector<double> s = sorted_descending(sigma);
    if (s[0] < negligible_entry)
        return 0;

    // Scan up from the smallest value: values below the negligible entry are cut,
    // and so is a value below 1.0 with a gap above it beyond the threshold; the
    // scan ends once the value below exceeds 1.0.
    const double threshold =
        m >= many_rows ? rank_gap * largest : rank_gap * few_rows_gap_factor * largest;
    int c = w - 1;
    double below = 0.0;
    for (int i = w - 1; i >= 0; --i) {
        if (below < negligible_entry)
            c = i;
        else if (s[i] / below > threshold && below < never_cut_above)
            c = i;
        if (below > never_cut_above)
            break;
        below = s[i];
    }
    const double keep_from = truncate_below * s[c];
    for (double& value : sigma)
        if (value < keep_from)
            value = 0.0;

    std::vector<double> step(w);
    pseudo_inverse_back_substitute3(A, sigma.data(), V.data(), m, w, r, step.data());
    std::copy(step.begin(), step.begin() + n, x);
    return 1;
}

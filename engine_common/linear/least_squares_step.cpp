#include "linear/least_squares_step.h"

#include "linear/linear_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

int solve_square_system(int n, const double* a, const double* b, double* x,
                        tolerance_source zero)
{
    if (n == 1) {
        linear_solver_1x1 solver(zero);
        solver.bind(a, b, x);
        return solver.solve();
    }
    if (n == 2) {
        linear_solver_2x2 solver(zero);
        solver.bind(a, b, x);
        return solver.solve();
    }
    if (n < 1)
        return 0;
    lu_solver solver(n, zero);
    solver.bind(a, b, x);
    return solver.solve();
}

namespace {

// g = J J^T (m x m). A Jacobian row holds a few entries of its constraint's
// variables: each entry of g is summed over the columns where both rows hold
// an entry, in column order, which is the sum over every column (a skipped
// product is a zero, and a sum that starts at +0 keeps its value when a zero
// is added), and mirrored. The pairs are found through the rows of each
// column, so that rows sharing no column cost nothing. A value that is not
// finite takes every column.
void gram_rows(int m, int n, const double* J, double* g)
{
    std::vector<int> start(static_cast<size_t>(m) + 1, 0);
    std::vector<int> column;
    std::vector<double> value;
    bool finite = true;
    for (int i = 0; i < m && finite; ++i) {
        for (int j = 0; j < n; ++j) {
            const double v = J[static_cast<long>(i) * n + j];
            if (!std::isfinite(v)) {
                finite = false;
                break;
            }
            if (v != 0.0) {
                column.push_back(j);
                value.push_back(v);
            }
        }
        start[static_cast<size_t>(i) + 1] = static_cast<int>(column.size());
    }
    if (!finite) {
        for (int i = 0; i < m; ++i)
            for (int k = 0; k < m; ++k) {
                double sum = 0.0;
                for (int j = 0; j < n; ++j)
                    sum += J[static_cast<long>(i) * n + j] * J[static_cast<long>(k) * n + j];
                g[static_cast<size_t>(i) * m + k] = sum;
            }
        return;
    }
    // The entries of each column, by row.
    std::vector<int> column_start(static_cast<size_t>(n) + 1, 0);
    for (int c : column)
        ++column_start[static_cast<size_t>(c) + 1];
    for (int c = 0; c < n; ++c)
        column_start[static_cast<size_t>(c) + 1] += column_start[static_cast<size_t>(c)];
    std::vector<int> filled(column_start.begin(), column_start.end() - 1);
    std::vector<int> entry_row(column.size());
    std::vector<double> entry_value(column.size());
    for (int i = 0; i < m; ++i)
        for (int a = start[i]; a < start[i + 1]; ++a) {
            const int slot = filled[static_cast<size_t>(column[a])]++;
            entry_row[static_cast<size_t>(slot)] = i;
            entry_value[static_cast<size_t>(slot)] = value[a];
        }
    std::fill(g, g + static_cast<size_t>(m) * m, 0.0);
    std::vector<double> sums(static_cast<size_t>(m), 0.0);
    std::vector<int> touched;
    std::vector<char> is_touched(static_cast<size_t>(m), 0);
    for (int i = 0; i < m; ++i) {
        // Row i's columns in order: every sum takes its products in column order.
        for (int a = start[i]; a < start[i + 1]; ++a) {
            const int c = column[a];
            for (int b = column_start[static_cast<size_t>(c)]; b < column_start[static_cast<size_t>(c) + 1]; ++b) {
                const int k = entry_row[static_cast<size_t>(b)];
                if (k < i)
                    continue;
                if (!is_touched[static_cast<size_t>(k)]) {
                    is_touched[static_cast<size_t>(k)] = 1;
                    touched.push_back(k);
                }
                sums[static_cast<size_t>(k)] += value[a] * entry_value[static_cast<size_t>(b)];
            }
        }
        for (int k : touched) {
            const double sum = sums[static_cast<size_t>(k)];
            g[static_cast<size_t>(i) * m + k] = sum;
            g[static_cast<size_t>(k) * m + i] = sum;
            sums[static_cast<size_t>(k)] = 0.0;
            is_touched[static_cast<size_t>(k)] = 0;
        }
        touched.clear();
    }
}

}  // namespace

int solve_least_squares_step(int m, int n, const double* J, const double* r, double* x,
                             tolerance_source zero)
{
    if (m < 1 || n < 1 || !J || !r || !x)
        return 0;
    if (m == n)
        return solve_square_system(m, J, r, x, zero);

    std::vector<double> g(static_cast<size_t>(m) * m);
    gram_rows(m, n, J, g.data());
    std::vector<double> y(m);
    if (!solve_square_system(m, g.data(), r, y.data(), zero))
        return 0;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int k = 0; k < m; ++k)
            sum += y[k] * J[static_cast<long>(k) * n + j];
        x[j] = sum;
    }
    return 1;
}

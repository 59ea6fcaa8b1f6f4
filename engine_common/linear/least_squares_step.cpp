#include "linear/least_squares_step.h"

#include "linear/band_lu.h"
#include "linear/band_ordering.h"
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

// From this many rows on, a Jacobian whose band (once ordered) is at most this share
// of its rows is solved in band form.
const int band_min_rows = 100;
const int band_width_share = 4;

// The entries of J with their values, in one pass; false (the rest unread) at a value
// that is not finite.
bool sparse_rows(int m, int n, const double* J, row_entries& e, std::vector<double>& value)
{
    e.cols = n;
    e.start.assign(static_cast<size_t>(m) + 1, 0);
    for (int i = 0; i < m; ++i) {
        const double* row = J + static_cast<long>(i) * n;
        for (int j = 0; j < n; ++j) {
            if (row[j] == 0.0)
                continue;
            if (!std::isfinite(row[j]))
                return false;
            e.index.push_back(j);
            value.push_back(row[j]);
        }
        e.start[static_cast<size_t>(i) + 1] = static_cast<int>(e.index.size());
    }
    return true;
}

bool same_entries(const row_entries& a, const row_entries& b)
{
    return a.cols == b.cols && a.start == b.start && a.index == b.index;
}

// The ordering of e kept in orders when they were made for e (or made and kept there).
const band_ordering& square_order(const row_entries& e, band_step_orders* orders, band_ordering& made)
{
    if (!orders) {
        made = order_into_band(e);
        return made;
    }
    if (!orders->square || !same_entries(orders->entries, e)) {
        orders->order = order_into_band(e);
        orders->entries = e;
        orders->square = true;
    }
    return orders->order;
}

// The same for the rows of a wide J.
const std::vector<int>& wide_order(const row_entries& e, band_step_orders* orders, std::vector<int>& made,
                                   int& width)
{
    if (!orders) {
        made = order_rows_into_band(e, width);
        return made;
    }
    if (orders->square || !same_entries(orders->entries, e)) {
        orders->rows = order_rows_into_band(e, orders->width);
        orders->entries = e;
        orders->square = false;
    }
    width = orders->width;
    return orders->rows;
}

// The square J x = -r with J's rows and columns ordered into a band: 1 when solved, 0
// when singular, -1 when the band is too wide to be worth it (nothing written).
int banded_square_step(const row_entries& e, const std::vector<double>& value, const double* r, double* x,
                       const tolerance_source& zero, band_step_orders* orders)
{
    const int n = e.rows();
    band_ordering made;
    const band_ordering& order = square_order(e, orders, made);
    if (order.rows.empty() || (order.lower + order.upper) * band_width_share > n)
        return -1;
    std::vector<int> col_at(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        col_at[static_cast<size_t>(order.cols[k])] = k;
    band_lu a(n, order.lower, order.upper);
    for (int k = 0; k < n; ++k) {
        const int i = order.rows[k];
        for (int t = e.start[i]; t < e.start[i + 1]; ++t)
            a.at(k, col_at[static_cast<size_t>(e.index[t])]) = value[static_cast<size_t>(t)];
    }
    if (!a.factorize(zero))
        return 0;
    std::vector<double> b(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        b[static_cast<size_t>(k)] = r[order.rows[k]];
    a.solve(b.data(), b.data());
    for (int k = 0; k < n; ++k)
        x[order.cols[k]] = b[static_cast<size_t>(k)];
    return 1;
}

// The minimum-norm step x = J^T y, J J^T y = -r, with J's rows ordered so that J J^T
// is a band: as banded_square_step answers.
int banded_normal_step(const row_entries& e, const std::vector<double>& value, const double* r, double* x,
                       const tolerance_source& zero, band_step_orders* orders)
{
    const int m = e.rows();
    const int n = e.cols;
    int width = 0;
    std::vector<int> made;
    const std::vector<int>& order = wide_order(e, orders, made, width);
    if (static_cast<int>(order.size()) != m || width * band_width_share > m)
        return -1;
    std::vector<int> at(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k)
        at[static_cast<size_t>(order[k])] = k;
    // The entries of each column with their band positions, rows rising.
    std::vector<int> column_start(static_cast<size_t>(n) + 1, 0);
    for (const int c : e.index)
        ++column_start[static_cast<size_t>(c) + 1];
    for (int c = 0; c < n; ++c)
        column_start[static_cast<size_t>(c) + 1] += column_start[static_cast<size_t>(c)];
    std::vector<int> entry_at(e.index.size());
    std::vector<double> entry_value(e.index.size());
    std::vector<int> filled(column_start.begin(), column_start.end() - 1);
    for (int i = 0; i < m; ++i)
        for (int t = e.start[i]; t < e.start[i + 1]; ++t) {
            const int slot = filled[static_cast<size_t>(e.index[t])]++;
            entry_at[static_cast<size_t>(slot)] = at[static_cast<size_t>(i)];
            entry_value[static_cast<size_t>(slot)] = value[static_cast<size_t>(t)];
        }

    // Each entry of J J^T summed over the columns both rows hold, in column order.
    band_lu g(m, width, width);
    std::vector<double> sums(static_cast<size_t>(m), 0.0);
    for (int k = 0; k < m; ++k) {
        const int i = order[static_cast<size_t>(k)];
        for (int t = e.start[i]; t < e.start[i + 1]; ++t) {
            const int c = e.index[t];
            const double v = value[static_cast<size_t>(t)];
            for (int b = column_start[static_cast<size_t>(c)]; b < column_start[static_cast<size_t>(c) + 1]; ++b)
                sums[static_cast<size_t>(entry_at[static_cast<size_t>(b)])] += v * entry_value[static_cast<size_t>(b)];
        }
        for (int q = std::max(0, k - width); q <= std::min(m - 1, k + width); ++q) {
            g.at(k, q) = sums[static_cast<size_t>(q)];
            sums[static_cast<size_t>(q)] = 0.0;
        }
    }
    if (!g.factorize(zero))
        return 0;
    std::vector<double> y(static_cast<size_t>(m));
    for (int k = 0; k < m; ++k)
        y[static_cast<size_t>(k)] = r[order[static_cast<size_t>(k)]];
    g.solve(y.data(), y.data());
    // x_j = sum over the rows holding column j, rising, of y J_ij.
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int b = column_start[static_cast<size_t>(j)]; b < column_start[static_cast<size_t>(j) + 1]; ++b)
            sum += y[static_cast<size_t>(entry_at[static_cast<size_t>(b)])] * entry_value[static_cast<size_t>(b)];
        x[j] = sum;
    }
    return 1;
}

// The positions sorted, each once; kept in orders with the notes they came from, which
// a Jacobian rebuilt step after step writes again in the same order.
const std::vector<long>& sorted_positions(const std::vector<long>& positions, band_step_orders* orders,
                                          std::vector<long>& made)
{
    if (orders && orders->notes == positions)
        return orders->sorted_notes;
    std::vector<long>& sorted = orders ? orders->sorted_notes : made;
    sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (orders)
        orders->notes = positions;
    return sorted;
}

// The entries of J from the sorted positions i * n + j that may hold them (each once),
// as sparse_rows reads them: by rows, columns ascending, values other than 0, false at
// a value that is not finite.
bool noted_rows(int m, int n, const double* J, const std::vector<long>& positions, row_entries& e,
                std::vector<double>& value)
{
    e.cols = n;
    e.start.assign(static_cast<size_t>(m) + 1, 0);
    const long end = static_cast<long>(m) * n;
    int row = 0;
    for (const long p : positions) {
        if (p < 0 || p >= end)
            continue;
        const int i = static_cast<int>(p / n);
        for (; row < i; ++row)
            e.start[static_cast<size_t>(row) + 1] = static_cast<int>(e.index.size());
        if (J[p] == 0.0)
            continue;
        if (!std::isfinite(J[p]))
            return false;
        e.index.push_back(static_cast<int>(p % n));
        value.push_back(J[p]);
    }
    for (; row < m; ++row)
        e.start[static_cast<size_t>(row) + 1] = static_cast<int>(e.index.size());
    return true;
}

int least_squares_step(int m, int n, const double* J, const std::vector<long>* positions,
                       const double* r, double* x, const tolerance_source& zero, band_step_orders* orders)
{
    if (m < 1 || n < 1 || !J || !r || !x)
        return 0;
    // More rows than columns leave J J^T singular: that reading stays the dense one.
    if (m >= band_min_rows && m <= n) {
        row_entries e;
        std::vector<double> value;
        std::vector<long> made;
        if (positions ? noted_rows(m, n, J, sorted_positions(*positions, orders, made), e, value)
                      : sparse_rows(m, n, J, e, value)) {
            const int banded = m == n ? banded_square_step(e, value, r, x, zero, orders)
                                      : banded_normal_step(e, value, r, x, zero, orders);
            if (banded >= 0)
                return banded;
        }
    }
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

}  // namespace

int solve_least_squares_step(int m, int n, const double* J, const double* r, double* x,
                             tolerance_source zero)
{
    return least_squares_step(m, n, J, nullptr, r, x, zero, nullptr);
}

int solve_least_squares_step(int m, int n, const double* J, const std::vector<long>& positions,
                             const double* r, double* x, tolerance_source zero, band_step_orders* orders)
{
    return least_squares_step(m, n, J, &positions, r, x, zero, orders);
}

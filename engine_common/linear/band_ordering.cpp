/*
 * Turns the entry lists of a sparse matrix into permutations that pull its entries towards the
 * diagonal. The row lists are first given their column counterpart, the two together yield a graph
 * of columns sharing a row, and a breadth-first numbering of that graph, reversed, gives the
 * column order. For a square matrix the rows are then sorted by where their columns landed, and
 * the band widths are measured on the result. Ordering rows alone runs the same steps on the
 * transpose, so rows play the part of columns. The searches share scratch arrays that must be
 * handed back reset.
 */
#include "linear/band_ordering.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <tuple>

namespace {

// The entries of a matrix by row and by column (compressed lists).
struct entry_pattern {
    // Row i's columns are row_cols[row_start[i] .. row_start[i + 1]), and column j's rows lie
    // likewise in col_rows. An empty row or column shows as two equal neighbouring starts.
    std::vector<int> row_start;
    std::vector<int> row_cols;
    std::vector<int> col_start;
    std::vector<int> col_rows;
};

// The pattern of the matrix e lists, or of its transpose.
entry_pattern pattern_of(const row_entries& e, bool transposed)
{
    const int rows = e.rows();
    entry_pattern p;
    // One side is a plain copy of e's lists; only the other has to be built. The references choose
    // which side is which, so the transpose needs no second routine.
    std::vector<int>& starts = transposed ? p.col_start : p.row_start;
    std::vector<int>& lists = transposed ? p.col_rows : p.row_cols;
    std::vector<int>& other_starts = transposed ? p.row_start : p.col_start;
    std::vector<int>& other_lists = transposed ? p.row_cols : p.col_rows;
    starts = e.start;
    lists = e.index;
    other_starts.assign(static_cast<std::size_t>(e.cols) + 1, 0);
    // Counts go one slot up so that the running sum turns them into starts: with 3 columns and
    // index 0, 2, 2 the counts 0, 1, 0, 2 become the starts 0, 1, 1, 3.
    for (const int j : e.index)
        ++other_starts[static_cast<std::size_t>(j) + 1];
    std::partial_sum(other_starts.begin(), other_starts.end(), other_starts.begin());
    other_lists.resize(e.index.size());
    // A write cursor for each column, kept apart so that the starts survive. Rows are scattered in
    // rising order, so each finished list rises too.
    std::vector<int> next(other_starts.begin(), other_starts.end() - 1);
    for (int i = 0; i < rows; ++i)
        for (int k = e.start[i]; k < e.start[i + 1]; ++k)
            other_lists[static_cast<std::size_t>(next[e.index[k]]++)] = i;
    return p;
}

// The graph of columns that share a row, each column's neighbours in rising order.
struct column_graph {
    std::vector<int> start;
    std::vector<int> next;

    int degree(int c) const { return start[c + 1] - start[c]; }
};

column_graph graph_of(const entry_pattern& p)
{
    const int n = static_cast<int>(p.col_start.size()) - 1;
    column_graph g;
    g.start.assign(static_cast<std::size_t>(n) + 1, 0);
    // seen[d] holds the last column that listed d, so a neighbour met through several shared rows
    // is stored once and no clearing is needed between columns. Degrees therefore count distinct
    // neighbours, without the column itself.
    std::vector<int> seen(static_cast<std::size_t>(n), -1);
    for (int c = 0; c < n; ++c) {
        const std::size_t first = g.next.size();
        for (int k = p.col_start[c]; k < p.col_start[c + 1]; ++k) {
            const int r = p.col_rows[k];
            for (int m = p.row_start[r]; m < p.row_start[r + 1]; ++m) {
                const int d = p.row_cols[m];
                if (d != c && seen[d] != c) {
                    seen[d] = c;
                    g.next.push_back(d);
                }
            }
        }
        std::sort(g.next.begin() + static_cast<std::ptrdiff_t>(first), g.next.end());
        g.start[c + 1] = static_cast<int>(g.next.size());
    }
    return g;
}

// Breadth-first levels from root over the unplaced columns: answers the depth and
// leaves the deepest level's column of least degree (lowest index on ties) in far.
int level_depth(const column_graph& g, int root, const std::vector<char>& placed, std::vector<int>& level,
                std::vector<int>& queue, int& far)
{
    // Expects level to be -1 throughout and root to be unplaced.
    queue.clear();
    queue.push_back(root);
    level[root] = 0;
    for (std::size_t k = 0; k < queue.size(); ++k) {
        const int c = queue[k];
        for (int m = g.start[c]; m < g.start[c + 1]; ++m) {
            const int d = g.next[m];
            if (!placed[d] && level[d] < 0) {
                level[d] = level[c] + 1;
                queue.push_back(d);
            }
        }
    }
    // Breadth-first order never goes back a level, so the last column queued is on the deepest
    // one.
    const int depth = level[queue.back()];
    far = queue.back();
    for (const int c : queue) {
        if (level[c] == depth &&
            (g.degree(c) < g.degree(far) || (g.degree(c) == g.degree(far) && c < far)))
            far = c;
        // Only the visited columns are reset, which leaves level ready for the next search without
        // a pass over the whole array.
        level[c] = -1;
    }
    return depth;
}

// A column near the periphery of root's component: repeated breadth-first searches
// from the deepest level while the depth grows (a pseudo-peripheral start).
int peripheral_column(const column_graph& g, int root, const std::vector<char>& placed, std::vector<int>& level,
                      std::vector<int>& queue)
{
    const int attempts = 8;
    int far = root;
    int depth = level_depth(g, root, placed, level, queue, far);
    // On the path 0-1-2-3-4 from root 2 the depth is 2 and far is 0 (tied with 4); from 0 the
    // depth is 4 and far is 4; from 4 it is again 4, so 0 is returned. A lone column has far equal
    // to root and skips the loop.
    for (int k = 0; k < attempts && far != root; ++k) {
        int further = far;
        const int d = level_depth(g, far, placed, level, queue, further);
        if (d <= depth)
            break;
        root = far;
        depth = d;
        far = further;
    }
    return root;
}

// Reverse Cuthill-McKee order of the columns that hold an entry, then those that hold
// none.
std::vector<int> column_order(const entry_pattern& p, const column_graph& g)
{
    const int n = static_cast<int>(p.col_start.size()) - 1;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    std::vector<char> placed(static_cast<std::size_t>(n), 0);
    std::vector<int> level(static_cast<std::size_t>(n), -1);
    std::vector<int> queue;
    std::vector<int> fresh;
    const auto by_degree = [&](int x, int y) {
        return g.degree(x) < g.degree(y) || (g.degree(x) == g.degree(y) && x < y);
    };
    // One pass for each connected component, since a search cannot leave the one it starts in.
    // Columns with no entry are left for the end.
    for (int c = 0; c < n; ++c) {
        if (placed[c] || p.col_start[c] == p.col_start[c + 1])
            continue;
        const int start = peripheral_column(g, c, placed, level, queue);
        // The tail of order from head on serves as the breadth-first queue, so columns are
        // expanded in the order they are numbered.
        std::size_t head = order.size();
        order.push_back(start);
        placed[start] = 1;
        for (; head < order.size(); ++head) {
            const int q = order[head];
            fresh.clear();
            for (int m = g.start[q]; m < g.start[q + 1]; ++m)
                if (!placed[g.next[m]]) {
                    // Marked when gathered, not when expanded, or a column adjacent to two queued
                    // ones would enter the order twice.
                    placed[g.next[m]] = 1;
                    fresh.push_back(g.next[m]);
                }
            std::sort(fresh.begin(), fresh.end(), by_degree);
            order.insert(order.end(), fresh.begin(), fresh.end());
        }
    }
    // The reversal must come before the empty columns are appended; otherwise they would end up
    // first.
    std::reverse(order.begin(), order.end());
    for (int c = 0; c < n; ++c)
        if (p.col_start[c] == p.col_start[c + 1])
            order.push_back(c);
    return order;
}

}  // namespace

row_entries entries_of(const double* a, int rows, int cols, std::vector<double>* values)
{
    row_entries e;
    e.cols = std::max(cols, 0);
    e.start.assign(static_cast<std::size_t>(std::max(rows, 0)) + 1, 0);
    for (int i = 0; i < rows; ++i) {
        const double* row = a + static_cast<std::size_t>(i) * cols;
        for (int j = 0; j < cols; ++j)
            if (row[j] != 0.0) {
                // A NaN differs from 0 and is kept as an entry, while -0.0 is dropped. values is
                // appended to without being cleared, so it matches e.index only if it arrives
                // empty.
                e.index.push_back(j);
                if (values)
                    values->push_back(row[j]);
            }
        e.start[static_cast<std::size_t>(i) + 1] = static_cast<int>(e.index.size());
    }
    return e;
}

band_ordering order_into_band(const num_matrix& a)
{
    if (a.cols() != a.rows() || a.rows() < 1)
        return {};
    return order_into_band(entries_of(a.data(), a.rows(), a.cols()));
}

band_ordering order_into_band(const row_entries& e)
{
    band_ordering order;
    const int n = e.rows();
    if (n < 1 || e.cols != n || e.index.empty())
        return order;
    const entry_pattern p = pattern_of(e, false);
    order.cols = column_order(p, graph_of(p));
    // The inverse of order.cols: the position at which each original column now stands.
    std::vector<int> col_at(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        col_at[order.cols[k]] = k;

    // Rows after the first column they hold, then the last; rows with no entry last.
    std::vector<std::tuple<int, int, int>> keyed;
    keyed.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (p.row_start[i] == p.row_start[i + 1])
            continue;
        int first = n;
        int last = -1;
        for (int k = p.row_start[i]; k < p.row_start[i + 1]; ++k) {
            first = std::min(first, col_at[p.row_cols[k]]);
            last = std::max(last, col_at[p.row_cols[k]]);
        }
        keyed.emplace_back(first, last, i);
    }
    // Tuples compare by first, then last, then row index, so ties are settled the same way on each
    // run. Rows spanning (0, 2), (0, 1) and (1, 3) come out as rows 1, 0, 2.
    std::sort(keyed.begin(), keyed.end());
    order.rows.reserve(static_cast<std::size_t>(n));
    for (const auto& k : keyed)
        order.rows.push_back(std::get<2>(k));
    for (int i = 0; i < n; ++i)
        if (p.row_start[i] == p.row_start[i + 1])
            order.rows.push_back(i);

    // A row at position 1 with columns at positions 0 and 3 asks for lower 1 and upper 2. Both
    // widths start at 0, so entries on one side of the diagonal never make the other negative.
    for (int k = 0; k < n; ++k) {
        const int i = order.rows[k];
        for (int m = p.row_start[i]; m < p.row_start[i + 1]; ++m) {
            const int q = col_at[p.row_cols[m]];
            order.lower = std::max(order.lower, k - q);
            order.upper = std::max(order.upper, q - k);
        }
    }
    return order;
}

std::vector<int> order_rows_into_band(const row_entries& e, int& width)
{
    width = 0;
    const int m = e.rows();
    if (m < 1)
        return {};
    // The rows of the matrix are the columns of its transpose.
    const entry_pattern p = pattern_of(e, true);
    const column_graph g = graph_of(p);
    std::vector<int> order = column_order(p, g);
    std::vector<int> at(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k)
        at[order[k]] = k;
    // Each pair of neighbours is met from both ends, so the signed difference is positive once and
    // no absolute value is needed.
    for (int r = 0; r < m; ++r)
        for (int k = g.start[r]; k < g.start[r + 1]; ++k)
            width = std::max(width, at[g.next[k]] - at[r]);
    return order;
}

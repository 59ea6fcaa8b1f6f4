#include "linear/band_singular_values.h"

#include "linear/dqds_values.h"
#include "linear/safe_hypotenuse.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Row-major storage of a band: row i keeps columns i - below .. i + above.
struct band_matrix {
    std::vector<double> values;
    int below;
    int width;

    double& operator()(int i, int j) { return values[static_cast<std::size_t>(i) * width + (j - i + below)]; }
};

// The plane rotation that takes (y, x) to (h, 0): c = y / h, s = x / h.
struct rotation {
    double c;
    double s;
    double h;
};

rotation rotation_of(double y, double x)
{
    const double h = safe_hypotenuse(y, x);
    return {y / h, x / h, h};
}

// Rows p and q (p above q) of the band over columns from..to.
void turn_rows(band_matrix& r, int p, int q, int from, int to, const rotation& t)
{
    double* u = &r(p, from);
    double* v = &r(q, from);
    for (int k = 0; k <= to - from; ++k) {
        const double a = u[k];
        const double b = v[k];
        u[k] = t.c * a + t.s * b;
        v[k] = t.c * b - t.s * a;
    }
}

// Columns p and p + 1 of the band over rows from..to. The two entries of a row lie
// side by side (one row down is width - 1 entries on), so each row's pair is turned
// as one; c b + (-s) a is c b - s a to the bit.
void turn_adjacent_cols(band_matrix& r, int p, int from, int to, const rotation& t)
{
    const std::ptrdiff_t down = r.width - 1;
    const double c = t.c;
    const double s = t.s;
    const double minus_s = -t.s;
    double* u = &r(from, p);
    for (int i = from; i <= to; ++i, u += down) {
        const double a = u[0];
        const double b = u[1];
        u[0] = c * a + s * b;
        u[1] = c * b + minus_s * a;
    }
}

// Folds the lower band (width lower) into the upper one by row rotations: afterwards
// row i holds columns i .. i + width only (width = lower + upper).
void fold_lower(band_matrix& r, int n, int lower, int width)
{
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i <= std::min(j + lower, n - 1); ++i) {
            const double x = r(i, j);
            if (x == 0.0)
                continue;
            const rotation t = rotation_of(r(j, j), x);
            r(j, j) = t.h;
            r(i, j) = 0.0;
            turn_rows(r, j, i, j + 1, std::min(j + width, n - 1), t);
        }
}

// Reduces the upper band of the given width to bidiagonal form. Each entry (i, j)
// beyond the superdiagonal is rotated away against (i, j - 1) by a column rotation,
// which puts a bulge below the diagonal at (j, j - 1); a row rotation removes it and
// puts one at (j - 1, j + width), which a column rotation moves to (j + width, j +
// width - 1), and so on until the bulge leaves the matrix.
void chase_to_bidiagonal(band_matrix& r, int n, int width)
{
    for (int i = 0; i + 2 < n; ++i)
        for (int j = std::min(i + width, n - 1); j >= i + 2; --j) {
            const double x = r(i, j);
            if (x == 0.0)
                continue;
            rotation t = rotation_of(r(i, j - 1), x);
            r(i, j - 1) = t.h;
            r(i, j) = 0.0;
            turn_adjacent_cols(r, j - 1, i + 1, j, t);
            for (int k = j;;) {
                const double below = r(k, k - 1);
                if (below == 0.0)
                    break;
                t = rotation_of(r(k - 1, k - 1), below);
                r(k - 1, k - 1) = t.h;
                r(k, k - 1) = 0.0;
                turn_rows(r, k - 1, k, k, std::min(k + width, n - 1), t);
                const int q = k + width;
                if (q > n - 1)
                    break;
                const double beyond = r(k - 1, q);
                if (beyond == 0.0)
                    break;
                t = rotation_of(r(k - 1, q - 1), beyond);
                r(k - 1, q - 1) = t.h;
                r(k - 1, q) = 0.0;
                turn_adjacent_cols(r, q - 1, k, q, t);
                k = q;
            }
        }
}

}  // namespace

int band_singular_values(const num_matrix& a, const band_ordering& order, num_vector& w,
                         const tolerance_source& zero)
{
    if (a.rows() < 1 || a.cols() != a.rows())
        return 0;
    std::vector<double> values;
    const row_entries e = entries_of(a.data(), a.rows(), a.cols(), &values);
    return band_singular_values(e, values, order, w, zero);
}

int band_singular_values(const row_entries& e, const std::vector<double>& values, const band_ordering& order,
                         num_vector& w, const tolerance_source& zero)
{
    const int n = e.rows();
    if (n < 1 || e.cols != n || values.size() != e.index.size() || w.count() != n ||
        static_cast<int>(order.rows.size()) != n || static_cast<int>(order.cols.size()) != n ||
        order.lower < 0 || order.upper < 0)
        return 0;
    const int lower = order.lower;
    const int width = lower + order.upper;
    // Room for the bulges: one below the diagonal and one beyond the folded band.
    band_matrix r{{}, std::max(lower, 1), 0};
    r.width = r.below + width + 2;
    r.values.assign(static_cast<std::size_t>(n) * r.width, 0.0);
    std::vector<int> col_at(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        col_at[order.cols[k]] = k;
    for (int k = 0; k < n; ++k) {
        const int i = order.rows[k];
        for (int t = e.start[i]; t < e.start[i + 1]; ++t) {
            const int q = col_at[e.index[t]];
            if (q < k - lower || q > k + order.upper)
                return 0;
            r(k, q) = values[t];
        }
    }

    fold_lower(r, n, lower, width);
    // The triangle's band is often narrower than the two widths together (it is that
    // of J^T J): the chase runs over the entries it holds.
    int reach = 1;
    for (int i = 0; i < n; ++i)
        for (int j = std::min(i + width, n - 1); j > i + reach; --j)
            if (r(i, j) != 0.0) {
                reach = j - i;
                break;
            }
    chase_to_bidiagonal(r, n, reach);

    double* const diagonal = w.data();
    std::vector<double> super(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        diagonal[i] = r(i, i);
        if (i > 0)
            super[i] = r(i - 1, i);
    }
    return dqds_singular_values(diagonal, super.data(), n, zero);
}

#include "linear/svd.h"

#include "linear/safe_hypotenuse.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Row-major view of a matrix for the index-heavy loops below.
struct matrix_view {
    double* values;
    int cols;
    double& operator()(int i, int j) const { return values[static_cast<long>(i) * cols + j]; }
};

// Applies the plane rotation (c, s) to columns p and q of a matrix with `rows` rows.
void rotate_columns(const matrix_view& a, int rows, int p, int q, double c, double s)
{
    for (int j = 0; j < rows; ++j) {
        const double y = a(j, p);
        const double z = a(j, q);
        a(j, p) = y * c + z * s;
        a(j, q) = z * c - y * s;
    }
}

// Applies the plane rotation (c, s) to rows p and q of a matrix with `cols` columns:
// rotate_columns on the transpose, the same arithmetic on contiguous storage.
void rotate_rows(const matrix_view& a, int cols, int p, int q, double c, double s)
{
    double* const rp = &a(p, 0);
    double* const rq = &a(q, 0);
    for (int j = 0; j < cols; ++j) {
        const double y = rp[j];
        const double z = rq[j];
        rp[j] = y * c + z * s;
        rq[j] = z * c - y * s;
    }
}

// Writes the transpose of the rows x cols matrix `from` into `to` (cols x rows).
void transpose_into(const matrix_view& from, int rows, int cols, const matrix_view& to)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            to(j, i) = from(i, j);
}

// dots[j] = sum over rows k = from..m-1 of a(k, i) * a(k, j), for columns j = l..n-1.
// Runs row by row over contiguous storage; each column's sum still adds its terms in
// the same order (k upwards) as a column-by-column loop, so the sums are the same.
void column_dots(const matrix_view& a, int i, int from, int m, int l, int n, std::vector<double>& dots)
{
    std::fill(dots.begin() + l, dots.begin() + n, 0.0);
    for (int k = from; k < m; ++k) {
        const double u = a(k, i);
        const double* const row = &a(k, 0);
        for (int j = l; j < n; ++j)
            dots[j] += u * row[j];
    }
}

// a(k, j) += dots[j] * a(k, i) for rows k = i..m-1 and columns j = l..n-1 (l > i).
void add_column_multiples(const matrix_view& a, int i, int m, int l, int n, const std::vector<double>& dots)
{
    for (int k = i; k < m; ++k) {
        const double u = a(k, i);
        double* const row = &a(k, 0);
        for (int j = l; j < n; ++j)
            row[j] += dots[j] * u;
    }
}

// Householder reduction of A to bidiagonal form: diagonal into w, superdiagonal into e
// (e[i] couples w[i - 1] and w[i]; e[0] = 0). Answers max_i(|w_i| + |e_i|).
double bidiagonalise(const matrix_view& a, int m, int n, double* w, double* e)
{
    std::vector<double> dots(static_cast<std::size_t>(n), 0.0);
    double g = 0.0;
    double scale = 0.0;
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        e[i] = scale * g;
        g = 0.0;
        scale = 0.0;
        double s = 0.0;
        for (int k = i; k < m; ++k)
            scale += std::fabs(a(k, i));
        if (scale != 0.0) {
            for (int k = i; k < m; ++k) {
                a(k, i) /= scale;
                s += a(k, i) * a(k, i);
            }
            const double f = a(i, i);
            g = -std::copysign(std::sqrt(s), f);
            const double h = f * g - s;
            a(i, i) = f - g;
            column_dots(a, i, i, m, l, n, dots);
            for (int j = l; j < n; ++j)
                dots[j] /= h;
            add_column_multiples(a, i, m, l, n, dots);
            for (int k = i; k < m; ++k)
                a(k, i) *= scale;
        }
        w[i] = scale * g;

        g = 0.0;
        scale = 0.0;
        s = 0.0;
        if (i != n - 1) {
            for (int k = l; k < n; ++k)
                scale += std::fabs(a(i, k));
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    a(i, k) /= scale;
                    s += a(i, k) * a(i, k);
                }
                const double f = a(i, l);
                g = -std::copysign(std::sqrt(s), f);
                const double h = f * g - s;
                a(i, l) = f - g;
                // e[l..] is free until iteration l writes e[l]: use it for the row vector.
                for (int k = l; k < n; ++k)
                    e[k] = a(i, k) / h;
                for (int j = l; j < m; ++j) {
                    double dot = 0.0;
                    for (int k = l; k < n; ++k)
                        dot += a(j, k) * a(i, k);
                    for (int k = l; k < n; ++k)
                        a(j, k) += dot * e[k];
                }
                for (int k = l; k < n; ++k)
                    a(i, k) *= scale;
            }
        }
        norm = std::max(norm, std::fabs(w[i]) + std::fabs(e[i]));
    }
    return norm;
}

// Builds V from the row transformations stored in A's upper part.
void accumulate_right(const matrix_view& a, const matrix_view& v, int n, const double* e)
{
    double g = 0.0;
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            if (g != 0.0) {
                // Two divisions keep a tiny a(i, l) * g from underflowing.
                for (int j = l; j < n; ++j)
                    v(j, i) = (a(i, j) / a(i, l)) / g;
                for (int j = l; j < n; ++j) {
                    double dot = 0.0;
                    for (int k = l; k < n; ++k)
                        dot += a(i, k) * v(k, j);
                    for (int k = l; k < n; ++k)
                        v(k, j) += dot * v(k, i);
                }
            }
            for (int j = l; j < n; ++j) {
                v(i, j) = 0.0;
                v(j, i) = 0.0;
            }
        }
        v(i, i) = 1.0;
        g = e[i];
        l = i;
    }
}

// Turns A into U from the column transformations stored in its lower part.
void accumulate_left(const matrix_view& a, int m, int n, const double* w)
{
    std::vector<double> dots(static_cast<std::size_t>(n), 0.0);
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        double g = w[i];
        for (int j = l; j < n; ++j)
            a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            column_dots(a, i, l, m, l, n, dots);
            for (int j = l; j < n; ++j)
                dots[j] = (dots[j] / a(i, i)) * g;
            add_column_multiples(a, i, m, l, n, dots);
            for (int j = i; j < m; ++j)
                a(j, i) *= g;
        } else {
            for (int j = i; j < m; ++j)
                a(j, i) = 0.0;
        }
        a(i, i) += 1.0;
    }
}

// The implicit-shift QR sweeps that take the bidiagonal form (w, e; norm its
// bidiagonal norm) to the singular values. Each rotation of two of U's columns
// goes to turn_left(p, q, c, s), each of two of V's columns to turn_right and
// each sign change of a singular value's V column to negate_right(k), in the
// order the sweeps make them. False when a singular value does not converge.
template <class Negligible, class TurnLeft, class TurnRight, class NegateRight>
bool sweep(double* w, double* e, int n, Negligible negligible, TurnLeft turn_left, TurnRight turn_right,
           NegateRight negate_right)
{
    for (int k = n - 1; k >= 0; --k) {
        for (int pass = 1;; ++pass) {
            int l = k;
            bool cancel = false;
            for (; l >= 1; --l) {
                if (negligible(e[l]))
                    break;
                if (negligible(w[l - 1])) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // w[l - 1] is negligible: rotate e[l] away against the rows below.
                const int above = l - 1;
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] = c * e[i];
                    if (negligible(f))
                        break;
                    const double g = w[i];
                    const double h = safe_hypotenuse(f, g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    turn_left(above, i, c, s);
                }
            }

            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    negate_right(k);
                }
                break;
            }
            if (pass >= 30)
                return false;

            // Shift from the trailing 2 x 2 block, then one implicit QR sweep over l..k.
            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = safe_hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + std::copysign(g, f))) - h)) / x;
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j < k; ++j) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = safe_hypotenuse(f, h);
                e[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                } else {
                    c = 1.0;
                    s = 0.0;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                turn_right(j, i, c, s);
                z = safe_hypotenuse(f, h);
                w[j] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                turn_left(j, i, c, s);
            }
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    return true;
}

// Whether a bidiagonal value counts as zero. Relative: against the zero threshold,
// read at each test. Absorbed: the value is below the rounding unit of the bidiagonal
// norm. Either way an exact zero is negligible, so the sweeps never divide by one.
struct negligibility {
    svd_negligibility test;
    double norm;
    const tolerance_source& zero;

    bool operator()(double value) const
    {
        if (test == svd_negligibility::relative)
            return value == 0.0 || std::fabs(value) / norm < zero();
        return std::fabs(value) + norm == norm;
    }
};

// Turns the bidiagonalised A (m x n, w the bidiagonal's diagonal) into U and applies
// the sweeps' rotations of U's columns, given by apply(ut) on U's transpose, whose
// columns are contiguous rows; U is written back at the end.
template <class Apply>
void form_left(const matrix_view& a, int m, int n, const double* w, Apply apply)
{
    accumulate_left(a, m, n, w);
    std::vector<double> transposed(static_cast<std::size_t>(m) * n);
    const matrix_view ut{transposed.data(), m};
    transpose_into(a, m, n, ut);
    apply(ut);
    transpose_into(ut, n, m, a);
}

int decompose(double* a_values, int m, int n, double* w, double* v_values, svd_negligibility test,
              const tolerance_source& zero);

}  // namespace

int svd_decompose(num_matrix& a_matrix, num_vector& w_vector, num_matrix& v_matrix,
                  const tolerance_source& zero)
{
    const int n = a_matrix.cols();
    if (w_vector.count() != n || v_matrix.rows() != n || v_matrix.cols() != n)
        return 0;
    return svd_decompose(a_matrix.data(), a_matrix.rows(), n, w_vector.data(), v_matrix.data(),
                         svd_negligibility::relative, zero);
}

int svd_decompose(double* a_values, int m, int n, double* w, double* v_values,
                  svd_negligibility test, const tolerance_source& zero)
{
    if (!v_values)
        return 0;
    return decompose(a_values, m, n, w, v_values, test, zero);
}

int svd_decompose_left(num_matrix& a_matrix, num_vector& w_vector, const tolerance_source& zero)
{
    const int n = a_matrix.cols();
    if (w_vector.count() != n)
        return 0;
    return decompose(a_matrix.data(), a_matrix.rows(), n, w_vector.data(), nullptr, svd_negligibility::relative,
                     zero);
}

int svd_values(num_matrix& a_matrix, num_vector& w_vector, const tolerance_source& zero, svd_left_factor& left)
{
    const int m = a_matrix.rows();
    const int n = a_matrix.cols();
    left.diagonal.clear();
    left.turns.clear();
    if (n < 1 || m < n || w_vector.count() != n)
        return 0;
    const matrix_view a{a_matrix.data(), n};
    double* const w = w_vector.data();
    std::vector<double> e(n, 0.0);
    const double norm = bidiagonalise(a, m, n, w, e.data());
    left.diagonal.assign(w, w + n);
    std::vector<svd_left_factor::turn>& turns = left.turns;
    turns.reserve(static_cast<std::size_t>(n) * 4);
    return sweep(
        w, e.data(), n, negligibility{svd_negligibility::relative, norm, zero},
        [&](int p, int q, double c, double s) { turns.push_back({p, q, c, s}); }, [](int, int, double, double) {},
        [](int) {});
}

int svd_bidiagonal_values(double* w, double* e, int n, const tolerance_source& zero)
{
    if (n < 1 || !w || !e)
        return 0;
    e[0] = 0.0;
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
        norm = std::max(norm, std::fabs(w[i]) + std::fabs(e[i]));
    // Nothing the sweeps call can change the threshold: it is read once, not at each
    // of the tests (a few for each rotation).
    const tolerance_source threshold = fixed_tolerance(zero());
    return sweep(
        w, e, n, negligibility{svd_negligibility::relative, norm, threshold}, [](int, int, double, double) {},
        [](int, int, double, double) {}, [](int) {});
}

int svd_form_left(num_matrix& a_matrix, const svd_left_factor& left)
{
    const int m = a_matrix.rows();
    const int n = a_matrix.cols();
    if (n < 1 || m < n || static_cast<int>(left.diagonal.size()) != n)
        return 0;
    form_left(matrix_view{a_matrix.data(), n}, m, n, left.diagonal.data(), [&](const matrix_view& ut) {
        for (const svd_left_factor::turn& t : left.turns)
            rotate_rows(ut, m, t.p, t.q, t.c, t.s);
    });
    return 1;
}

namespace {

// The decomposition; without v_values V is not formed (U and w do not depend
// on it: its rotations only follow theirs).
int decompose(double* a_values, int m, int n, double* w, double* v_values, svd_negligibility test,
              const tolerance_source& zero)
{
    if (n < 1 || m < n || !a_values || !w)
        return 0;

    const matrix_view a{a_values, n};
    const matrix_view v{v_values, n};
    const bool with_v = v_values != nullptr;
    std::vector<double> e(n, 0.0);

    const double norm = bidiagonalise(a, m, n, w, e.data());
    if (with_v)
        accumulate_right(a, v, n, e.data());
    bool converged = false;
    form_left(a, m, n, w, [&](const matrix_view& ut) {
        converged = sweep(
            w, e.data(), n, negligibility{test, norm, zero},
            [&](int p, int q, double c, double s) { rotate_rows(ut, m, p, q, c, s); },
            [&](int p, int q, double c, double s) {
                if (with_v)
                    rotate_columns(v, n, p, q, c, s);
            },
            [&](int k) {
                if (with_v)
                    for (int j = 0; j < n; ++j)
                        v(j, k) = -v(j, k);
            });
    });
    return converged ? 1 : 0;
}

}  // namespace

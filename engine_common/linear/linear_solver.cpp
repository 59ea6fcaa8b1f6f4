/*
 * Solves dense systems A x = -b, by closed formulas for one or two unknowns and by LU elimination
 * for more. In lu_solver the matrix is copied and decomposed in place: multipliers end up below
 * the diagonal, the upper factor on and above it, and the row exchanges in pivot. A solve then
 * runs b forward through the multipliers into x and backward through the upper factor, where the
 * minus sign enters. The tests for a singular matrix come before the first write to x.
 */
#include "linear/linear_solver.h"

#include <cmath>
#include <new>
#include <utility>

// The lu_solver constructor allocates its arrays for larger n, so the try block covers that
// failure as well as that of the solver object itself.
std::unique_ptr<linear_solver> linear_solver::create(int n, tolerance_source zero)
{
    try {
        if (n == 1)
            return std::make_unique<linear_solver_1x1>(zero);
        if (n == 2)
            return std::make_unique<linear_solver_2x2>(zero);
        if (n > 2)
            return std::make_unique<lu_solver>(n, zero);
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

int linear_solver_1x1::solve()
{
    // Written as a negated >= so that a NaN coefficient is refused too.
    if (!bound() || !(std::fabs(a_[0]) >= zero()))
        return 0;
    x_[0] = -b_[0] / a_[0];
    return 1;
}

int linear_solver_2x2::solve()
{
    if (!bound())
        return 0;
    // For A = (2, 1; 1, 3) and b = (3, 5) the determinant is 5 and x = (-0.8, -1.4).
    if (changed_) {
        determinant_ = a_[0] * a_[3] - a_[1] * a_[2];
        const double c = std::fmax(std::fmax(std::fabs(a_[0]), std::fabs(a_[1])),
                                   std::fmax(std::fabs(a_[2]), std::fabs(a_[3])));
        const double eps = zero();
        if (c < eps || std::fabs(determinant_) <= c * eps) {
            // The stored 0 makes later calls with a cleared changed flag answer singular as well.
            determinant_ = 0.0;
            return 0;
        }
    } else if (determinant_ == 0.0) {
        // Reusing a singular (or never computed) determinant would divide by zero.
        return 0;
    }
    // Both values are read before x is written, so x may share b's storage.
    const double b0 = b_[0];
    const double b1 = b_[1];
    x_[0] = -(a_[3] * b0 - a_[1] * b1) / determinant_;
    x_[1] = -(a_[0] * b1 - a_[2] * b0) / determinant_;
    return 1;
}

lu_solver::lu_solver(int n, tolerance_source zero)
    : linear_solver(n, zero), lu_(inline_lu_), pivot_(inline_pivot_), scales_(inline_scales_)
{
    if (n > inline_size) {
        heap_lu_.reset(new double[static_cast<long>(n) * n]);
        heap_pivot_.reset(new int[n]);
        heap_scales_.reset(new double[n]);
        lu_ = heap_lu_.get();
        pivot_ = heap_pivot_.get();
        scales_ = heap_scales_.get();
    }
}

void lu_solver::factorize()
{
    // Set even when the decomposition fails: singular_ then keeps the answer, and solve() does not
    // try the same matrix again once the changed flag is cleared.
    factorized_ = true;
    if (!a_ || n_ < 1) {
        singular_ = 1;
        return;
    }
    const long count = static_cast<long>(n_) * n_;
    for (long k = 0; k < count; ++k)
        lu_[k] = a_[k];
    singular_ = lu_decompose(lu_, pivot_, n_, scales_, zero_source()) ? 0 : 1;
}

int lu_solver::solve()
{
    if (!bound() || n_ < 1)
        return 0;
    // The second test covers a caller who clears the changed flag before the first solve, when the
    // work matrix holds nothing yet.
    if (changed_ || !factorized_)
        factorize();
    if (singular_)
        return 0;
    lu_forward_substitute(x_, lu_, pivot_, b_, n_);
    // x now holds y with L y = P b. U x = -y is solved from the last row up, since row i needs the
    // unknowns after it; a last row with u = 4 and y = 8 gives -2.
    for (int i = n_ - 1; i >= 0; --i) {
        const double* u = lu_ + static_cast<long>(i) * n_;
        double sum = -x_[i];
        for (int k = i + 1; k < n_; ++k)
            sum -= u[k] * x_[k];
        x_[i] = sum / u[i];
    }
    return 1;
}

int lu_row_scales(const double* a, double* scales, int n, const tolerance_source& zero)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j)
            s = std::fmax(s, std::fabs(a[static_cast<long>(i) * n + j]));
        scales[i] = s;
        largest = std::fmax(largest, s);
    }
    if (n <= 0)
        return 1;
    return lu_scales_usable(scales, n, largest, zero);
}

int lu_scales_usable(const double* scales, int n, double largest, const tolerance_source& zero)
{
    if (largest < zero())
        return 0;
    // The <= refuses a row of zeros even at threshold 0, which keeps zero scales out of the
    // division in lu_choose_pivot. With a largest scale of 1000 and a threshold of 1e-6, a row
    // needs a scale above 0.001.
    for (int i = 0; i < n; ++i)
        if (scales[i] <= largest * zero())
            return 0;
    return 1;
}

int lu_choose_pivot(const double* a, int k, const double* scales, int n,
                    const tolerance_source& zero)
{
    int best = -1;
    double best_ratio = -1.0;
    for (int r = k; r < n; ++r) {
        // Dividing by the row scale compares entries relative to their own rows: 10 in a row of
        // scale 1000 rates 0.01 and loses to 1 in a row of scale 2, which rates 0.5.
        const double ratio = std::fabs(a[static_cast<long>(r) * n + k]) / scales[r];
        if (ratio > best_ratio) {
            best_ratio = ratio;
            best = r;
        }
    }
    if (best < 0)
        return -1;
    return lu_pivot_usable(a[static_cast<long>(best) * n + k], scales[best], zero()) ? best : -1;
}

int lu_decompose(double* lu, int* pivot, int n, double* scales, const tolerance_source& zero)
{
    if (!lu_row_scales(lu, scales, n, zero))
        return 0;
    if (n <= 0)
        return 1;
    // A row whose multiplier is zero is left as it stands: taking zero
    // products of a finite pivot row away changes no entry of a matrix
    // without negative zeros (no elimination step makes one). A sparse
    // matrix (the normal matrix of a numbered part's rows) so costs its
    // profile, not n^3.
    bool no_negative_zero = true;
    // +0 stays +0 whichever zero is subtracted, but -0 minus -0 gives +0, so one stored -0 turns
    // the shortcuts off for the whole run.
    for (long i = 0; i < static_cast<long>(n) * n && no_negative_zero; ++i)
        no_negative_zero = !(lu[i] == 0.0 && std::signbit(lu[i]));
    for (int k = 0; k + 1 < n; ++k) {
        const int p = lu_choose_pivot(lu, k, scales, n, zero);
        if (p < 0)
            return 0;
        double* row_k = lu + static_cast<long>(k) * n;
        if (p != k) {
            double* row_p = lu + static_cast<long>(p) * n;
            // The multipliers left of column k move with their row, so the lower factor ends in
            // the final row order that lu_forward_substitute expects.
            for (int j = 0; j < n; ++j)
                std::swap(row_k[j], row_p[j]);
            std::swap(scales[k], scales[p]);
        }
        pivot[k] = p;
        // Zero times an infinity is NaN, so a zero multiplier may be skipped only when the pivot
        // row is finite.
        bool skip_zero_rows = no_negative_zero;
        for (int j = k + 1; j < n && skip_zero_rows; ++j)
            skip_zero_rows = std::isfinite(row_k[j]);
        // Past the pivot row's last nonzero a finite multiple takes zeros
        // away, which changes nothing either.
        int end = n;
        // With k = 1, n = 6 and a pivot row (., 2, 0, 5, 0, 0), end stops at 4 and only columns 2
        // and 3 are updated.
        if (skip_zero_rows)
            while (end > k + 1 && row_k[end - 1] == 0.0)
                --end;
        for (int r = k + 1; r < n; ++r) {
            double* row_r = lu + static_cast<long>(r) * n;
            const double g = row_r[k] / row_k[k];
            row_r[k] = g;
            if (g == 0.0 && skip_zero_rows)
                continue;
            const int last = skip_zero_rows && std::isfinite(g) ? end : n;
            for (int j = k + 1; j < last; ++j)
                row_r[j] -= g * row_k[j];
        }
    }
    // The last row has no exchange, but the forward substitution reads pivot for every row. Its
    // diagonal entry is tested here because the loop stops one column earlier.
    pivot[n - 1] = n - 1;
    return lu_pivot_usable(lu[static_cast<long>(n) * n - 1], scales[n - 1], zero()) ? 1 : 0;
}

void lu_forward_substitute(double* x, const double* lu, const int* pivot, const double* b, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = b[i];
    for (int i = 0; i < n; ++i) {
        // pivot[i] is never below i, so the exchange touches only entries not yet reduced and can
        // be done row by row.
        if (pivot[i] != i)
            std::swap(x[i], x[pivot[i]]);
        const double* l = lu + static_cast<long>(i) * n;
        double sum = x[i];
        for (int k = 0; k < i; ++k)
            sum -= l[k] * x[k];
        x[i] = sum;
    }
}

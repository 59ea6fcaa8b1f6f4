#include "linear/band_lu.h"

#include "linear/linear_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

band_lu::band_lu(int n, int lower, int upper)
    : n_(std::max(n, 0)),
      lower_(std::max(lower, 0)),
      upper_(std::max(upper, 0)),
      width_(2 * lower_ + upper_ + 1),
      values_(static_cast<std::size_t>(n_) * width_, 0.0),
      multipliers_(static_cast<std::size_t>(n_) * std::max(lower_, 1), 0.0),
      pivot_(static_cast<std::size_t>(n_), 0)
{
}

int band_lu::factorize(const tolerance_source& zero)
{
    const int n = n_;
    if (n < 1)
        return 1;
    // Row scales as lu_row_scales reads them: every entry of a row lies in its band.
    std::vector<double> scales(static_cast<std::size_t>(n));
    double largest = 0.0;
    bool no_negative_zero = true;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        // The larger of two magnitudes, a value that is not a number left out: fmax's.
        for (int j = std::max(0, i - lower_); j <= std::min(n - 1, i + upper_); ++j) {
            const double v = at(i, j);
            const double a = std::fabs(v);
            if (a > s)
                s = a;
            if (v == 0.0 && std::signbit(v))
                no_negative_zero = false;
        }
        scales[i] = s;
        if (s > largest)
            largest = s;
    }
    if (!lu_scales_usable(scales.data(), n, largest, zero))
        return 0;

    // As in lu_decompose: past the pivot row's last entry other than 0 a finite multiple
    // takes zeros away, which changes no entry of a matrix without negative zeros (no
    // elimination step makes one). A row interchange seldom widens a row, so most rows
    // end well before the band's reach.
    const int reach = lower_ + upper_;  // a pivot row's extent past its diagonal
    for (int k = 0; k + 1 < n; ++k) {
        const int last_row = std::min(n - 1, k + lower_);
        // The rows below last_row hold nothing in column k: their ratio of 0 is never
        // above the first one's, so the pivot is the one lu_choose_pivot takes.
        int p = -1;
        double best_ratio = -1.0;
        for (int r = k; r <= last_row; ++r) {
            const double ratio = std::fabs(at(r, k)) / scales[r];
            if (ratio > best_ratio) {
                best_ratio = ratio;
                p = r;
            }
        }
        if (p < 0 || !lu_pivot_usable(at(p, k), scales[p], zero()))
            return 0;
        const int last_col = std::min(n - 1, k + reach);
        if (p != k) {
            for (int j = k; j <= last_col; ++j)
                std::swap(at(k, j), at(p, j));
            std::swap(scales[k], scales[p]);
        }
        pivot_[k] = p;
        const double pivot = at(k, k);
        const double* const row_k = &at(k, k);
        int end = last_col - k;
        if (no_negative_zero)
            while (end > 0 && row_k[end] == 0.0)
                --end;
        double* const m = &multipliers_[static_cast<std::size_t>(k) * std::max(lower_, 1)];
        for (int r = k + 1; r <= last_row; ++r) {
            const double g = at(r, k) / pivot;
            m[r - k - 1] = g;
            at(r, k) = 0.0;
            if (g == 0.0)
                continue;
            double* const row_r = &at(r, k);
            const int stop = std::isfinite(g) ? end : last_col - k;
            for (int j = 1; j <= stop; ++j)
                row_r[j] -= g * row_k[j];
        }
    }
    pivot_[n - 1] = n - 1;
    return lu_pivot_usable(at(n - 1, n - 1), scales[n - 1], zero()) ? 1 : 0;
}

void band_lu::solve(const double* b, double* x) const
{
    const int n = n_;
    if (x != b)
        std::copy(b, b + n, x);
    const int stride = std::max(lower_, 1);
    for (int k = 0; k + 1 < n; ++k) {
        if (pivot_[k] != k)
            std::swap(x[k], x[pivot_[k]]);
        const double* const m = &multipliers_[static_cast<std::size_t>(k) * stride];
        const double y = x[k];
        for (int r = k + 1; r <= std::min(n - 1, k + lower_); ++r)
            x[r] -= m[r - k - 1] * y;
    }
    const int reach = lower_ + upper_;
    for (int i = n - 1; i >= 0; --i) {
        double sum = -x[i];
        for (int j = i + 1; j <= std::min(n - 1, i + reach); ++j)
            sum -= value(i, j) * x[j];
        x[i] = sum / value(i, i);
    }
}

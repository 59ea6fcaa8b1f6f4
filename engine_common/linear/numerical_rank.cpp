#include "linear/numerical_rank.h"

#include "linear/band_singular_values.h"
#include "linear/svd.h"

#include <algorithm>
#include <cmath>

namespace {

const double large_gap_factor = 500.0;
const double few_columns_factor = 100.0;
const double moderate_gap_many = 5.0;
const double moderate_gap_few = 500.0;
const int many_columns = 5;
const double never_negligible = 1.0;  // a singular value above this is never cut
const double cut_margin = 0.99;
// From this size on, a Jacobian whose band (once ordered) is at most this share of
// its size is read through the band form.
const int band_min_size = 100;
const int band_width_share = 4;

// Scans the descending singular values s from the smallest up and answers the cut
// index: the last retained value. A value below the second tolerance is cut, and so is
// one that lies more than large_gap below its predecessor while being below 1.0; the
// scan ends at the first value above 1.0. When moderate_gap > 0, a smaller gap of more
// than moderate_gap writes its offset from the cut at that moment into *gap.
int cut_index(const num_vector& s, double large_gap, double moderate_gap, int start,
              const tolerance_source& second, int* gap)
{
    const int n = s.count();
    int cut = start;
    for (int j = n - 1; j >= 0; --j) {
        const double below = j == n - 1 ? 0.0 : s.at(j + 1);
        if (below < second()) {
            cut = j;
        } else {
            const double ratio = s.at(j) / below;
            if (ratio > large_gap && below < never_negligible)
                cut = j;
            else if (moderate_gap > 0.0 && ratio > moderate_gap && below < never_negligible)
                *gap = j - cut;
        }
        if (below > never_negligible)
            break;
    }
    return cut;
}

// Decomposes J padded with zeros into the shape of u (u, w and v sized by the caller)
// and leaves the singular values in descending order in sorted. False when the
// decomposition fails or no singular value reaches the second tolerance.
bool decompose_padded(const num_matrix& j, num_matrix& u, num_vector& w, num_matrix& v,
                      num_vector& sorted, const rank_tolerances& tolerances)
{
    u.add_block(j, 0, 0);
    if (!svd_decompose(u, w, v, tolerances.small_tolerance))
        return false;
    sorted.assign(w);
    sorted.sort_descending();
    return !(sorted.at(0) < tolerances.second_tolerance());
}

}  // namespace

rank_reading::rank_reading(const num_matrix& j, const rank_tolerances& tolerances, rank_method method)
    : tolerances_(tolerances), size_(std::max(j.rows(), j.cols())), w_(size_)
{
    if (size_ < 1)
        return;
    // A large part is read through its entries (a few a row): its largest magnitude,
    // its band and, when the band is narrow, its values, without a dense copy.
    const bool by_entries = method == rank_method::fastest && size_ >= band_min_size;
    double largest = 0.0;
    if (by_entries) {
        entries_ = entries_of(j.data(), j.rows(), j.cols(), &entry_values_);
        entries_.cols = size_;
        entries_.start.resize(static_cast<std::size_t>(size_) + 1, static_cast<int>(entries_.index.size()));
        for (const double v : entry_values_)
            largest = std::fmax(largest, std::fabs(v));
    } else {
        largest = j.max_abs();
    }
    if (!(largest >= tolerances.small_tolerance()))
        return;

    if (!(by_entries && read_band_values()) && !read_dense_values(j))
        return;
    num_vector s(size_);
    s.assign(w_);
    s.sort_descending();
    if (s.at(0) < tolerances.second_tolerance())
        return;

    const bool many = j.cols() >= many_columns;
    const double large_gap = many ? large_gap_factor * largest
                                  : large_gap_factor * few_columns_factor * largest;
    const double moderate_gap = many ? moderate_gap_many : moderate_gap_few;
    int gap_found = 0;
    const int cut = cut_index(s, large_gap, moderate_gap, size_ - 1, tolerances.second_tolerance,
                              &gap_found);
    decomposed_ = true;
    rank_ = cut + 1;
    cut_value_ = s.at(cut);
    gap_ = gap_found;
    condition_ = cut_value_ / s.at(0);
}

// A band narrow enough is read through the band form; U, wanted only where rows read
// dependent, then comes from the dense decomposition (row_flags).
bool rank_reading::read_band_values()
{
    const band_ordering order = order_into_band(entries_);
    const int width = order.lower + order.upper;
    if (order.rows.empty() || width * band_width_share > size_ ||
        !band_singular_values(entries_, entry_values_, order, w_, tolerances_.small_tolerance))
        return false;
    banded_ = true;
    return true;
}

// J padded with zeros into u_, decomposed densely; U stays to be formed (row_flags).
bool rank_reading::read_dense_values(const num_matrix& j)
{
    u_ = std::make_unique<num_matrix>(size_, size_);
    u_->add_block(j, 0, 0);
    return svd_values(*u_, w_, tolerances_.small_tolerance, left_) != 0;
}

const std::vector<int>& rank_reading::row_flags()
{
    if (flags_formed_)
        return flags_;
    flags_formed_ = true;
    flags_.assign(size_, decomposed_ ? 1 : 0);
    if (!decomposed_ || rank_ >= size_)
        return flags_;
    // A dense decomposition that fails after the band form read the values reads as
    // a failed decomposition does: every flag 0.
    if (banded_) {
        u_ = std::make_unique<num_matrix>(size_, size_);
        for (int i = 0; i < size_; ++i)
            for (int t = entries_.start[i]; t < entries_.start[i + 1]; ++t)
                u_->at(i, entries_.index[t]) = entry_values_[t];
        if (!svd_values(*u_, w_, tolerances_.small_tolerance, left_)) {
            flags_.assign(size_, 0);
            return flags_;
        }
    }
    num_matrix& u = *u_;
    if (!svd_form_left(u, left_))
        return flags_;
    for (int i = 0; i < size_; ++i)
        for (int k = 0; k < size_; ++k)
            if (w_.at(k) < cut_margin * cut_value_ && std::fabs(u.at(i, k)) > tolerances_.second_tolerance()) {
                flags_[i] = 0;
                break;
            }
    return flags_;
}

int numerical_rank(const num_matrix& j, std::vector<int>* row_flags, double* condition,
                   int* gap, const rank_tolerances& tolerances)
{
    rank_reading reading(j, tolerances);
    if (row_flags)
        *row_flags = reading.row_flags();
    if (condition)
        *condition = reading.condition();
    if (gap)
        *gap = reading.gap();
    return reading.rank();
}

int pseudo_inverse_step(const num_matrix& j, const num_vector& r, num_vector& x,
                        const rank_tolerances& tolerances)
{
    const int m = j.rows();
    const int n = std::max(m, j.cols());
    // x must take exactly the padded step, or it would not be written.
    if (r.count() != m || x.count() != n)
        return 0;
    const double largest = j.max_abs();
    if (n < 1 || !(largest >= tolerances.small_tolerance()))
        return 0;

    num_matrix u(m, n);
    num_vector w(n);
    num_matrix v(n, n);
    num_vector s(n);
    if (!decompose_padded(j, u, w, v, s, tolerances))
        return 0;

    const double large_gap =
        m < many_columns ? large_gap_factor * few_columns_factor * largest : large_gap_factor * largest;
    const int cut = cut_index(s, large_gap, 0.0, m - 1, tolerances.second_tolerance, nullptr);
    const double keep_from = cut_margin * s.at(cut);
    for (int k = 0; k < n; ++k)
        if (w.at(k) < keep_from)
            w.at(k) = 0.0;
    return pseudo_inverse_back_substitute(u, w, v, r, x);
}

int pseudo_inverse_back_substitute(const num_matrix& u, const num_vector& w, const num_matrix& v,
                                   const num_vector& r, num_vector& x)
{
    const int k_count = w.count();
    if (u.rows() != r.count() || u.cols() != k_count || v.cols() != k_count ||
        x.count() != v.rows() || k_count < 1)
        return 0;
    num_vector y(k_count);
    for (int k = 0; k < k_count; ++k) {
        if (w.at(k) == 0.0)
            continue;
        double dot = 0.0;
        for (int i = 0; i < u.rows(); ++i)
            dot += u.at(i, k) * r.at(i);
        y.at(k) = -dot / w.at(k);
    }
    for (int i = 0; i < v.rows(); ++i) {
        double sum = 0.0;
        for (int k = 0; k < k_count; ++k)
            sum += v.at(i, k) * y.at(k);
        x.at(i) = sum;
    }
    return 1;
}

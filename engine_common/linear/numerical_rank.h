#ifndef KVO_LINEAR_NUMERICAL_RANK_H
#define KVO_LINEAR_NUMERICAL_RANK_H

// Numerical rank of a Jacobian with the rows that take part in a dependency, and the
// truncated-SVD least-squares step, both built on svd_decompose. The small tolerance
// is the zero of the matrix magnitude and of the decomposition; the second tolerance
// is the smallest singular value (and left-singular-vector component) that counts.

#include "linear/band_ordering.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/svd.h"
#include "linear/tolerance_source.h"

#include <memory>
#include <vector>

// J is padded with zeros to N x N, N = max(rows, cols). Every output may be null.
// row_flags receives N entries (1: the row is independent); callers read the first
// rows of them. condition receives the cut singular value over the largest, gap the
// (non-positive) offset of the last moderate gap from the cut. Returns the rank; 0,
// with every flag 0, condition 0 and gap 0, when J is negligible, the decomposition
// fails or no singular value reaches the second tolerance.
int numerical_rank(const num_matrix& j, std::vector<int>* row_flags, double* condition,
                   int* gap, const rank_tolerances& tolerances);

// The rank test of one J kept with its decomposition: rank, condition and gap are
// those numerical_rank answers and writes; row_flags() the flags it writes, formed at
// the first call only (forming the left singular vectors is most of the work, and a
// caller wants the flags only when the rank falls short).
// How the singular values are found: `fastest` reads a large Jacobian whose band,
// once ordered, is narrow through the band form (band_singular_values.h), `dense`
// always by the dense reduction, the form the band is checked against.
enum class rank_method { fastest, dense };

class rank_reading {
public:
    rank_reading(const num_matrix& j, const rank_tolerances& tolerances,
                 rank_method method = rank_method::fastest);

    int rank() const { return rank_; }
    double condition() const { return condition_; }
    int gap() const { return gap_; }
    const std::vector<int>& row_flags();

private:
    bool read_band_values();
    bool read_dense_values(const num_matrix& j);

    rank_tolerances tolerances_;
    int size_ = 0;
    int rank_ = 0;
    double condition_ = 0.0;
    int gap_ = 0;
    double cut_value_ = 0.0;
    bool decomposed_ = false;
    bool flags_formed_ = false;
    bool banded_ = false;
    row_entries entries_;
    std::vector<double> entry_values_;
    std::unique_ptr<num_matrix> u_;
    num_vector w_;
    svd_left_factor left_;
    std::vector<int> flags_;
};

// x = -V diag(1/w) U^T r over the retained singular directions: the minimum-norm
// least-squares answer to J x = -r there. Exists only for rows >= cols; r must have
// rows entries and x exactly max(rows, cols). 1 when x was written, 0 otherwise (x
// untouched).
int pseudo_inverse_step(const num_matrix& j, const num_vector& r, num_vector& x,
                        const rank_tolerances& tolerances);

// x = V y with y_k = -(U^T r)_k / w_k, and y_k = 0 where w_k = 0. Needs U rows == r
// count, U cols == w count == V cols and x count == V rows; 1 when x was written.
int pseudo_inverse_back_substitute(const num_matrix& u, const num_vector& w, const num_matrix& v,
                                   const num_vector& r, num_vector& x);

#endif

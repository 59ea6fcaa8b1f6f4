#ifndef KVO_LINEAR_BAND_LU_H
#define KVO_LINEAR_BAND_LU_H

// LU with scaled partial pivoting of a square band matrix, in work and storage
// linear in its size for a fixed band: a pivot is sought only among the rows that hold
// the column, and a row interchange widens the upper band by at most the lower band.
// The row scales, the pivot rule and the singularity tests are lu_decompose's, so a
// band matrix reads regular or singular as it would densely.

#include "linear/tolerance_source.h"

#include <vector>

class band_lu {
public:
    // An n x n zero matrix whose entries lie at most lower below and upper above the
    // diagonal.
    band_lu(int n, int lower, int upper);

    int size() const { return n_; }
    // Entry (i, j), for j - i from -lower to upper (more after factorize); the room
    // beyond the upper band, where interchanged rows reach, stays 0 until then.
    double& at(int i, int j) { return values_[static_cast<std::size_t>(i) * width_ + (j - i + lower_)]; }

    // Decomposes in place; 1 when the matrix is regular, 0 when a row or a pivot is
    // negligible (as lu_decompose answers).
    int factorize(const tolerance_source& zero);
    // x solving A x = -b with the factors of a regular matrix (b and x of size n; x
    // may be b).
    void solve(const double* b, double* x) const;

private:
    double value(int i, int j) const { return values_[static_cast<std::size_t>(i) * width_ + (j - i + lower_)]; }

    int n_;
    int lower_;
    int upper_;
    int width_;
    std::vector<double> values_;
    std::vector<double> multipliers_;
    std::vector<int> pivot_;
};

#endif

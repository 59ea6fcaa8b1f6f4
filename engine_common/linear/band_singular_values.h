#ifndef KVO_LINEAR_BAND_SINGULAR_VALUES_H
#define KVO_LINEAR_BAND_SINGULAR_VALUES_H

// Singular values of a large sparse matrix through a band form. Permuting rows and
// columns is orthogonal and leaves the singular values as they are, so the matrix is
// first ordered to bring its entries near the diagonal (band_ordering.h); the band
// is then reduced to bidiagonal form by plane rotations (a QR pass folding the lower
// band into the upper one, then each entry beyond the superdiagonal rotated away and
// the bulge it makes chased off the end), and the bidiagonal's values are read by dqds
// (dqds_values.h). Work and storage are n^2 b and n b for a band of width b, against
// n^3 and n^2 for the dense Householder reduction.

#include "linear/band_ordering.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/tolerance_source.h"

#include <vector>

// The singular values of the square matrix a, ordered by order (order_into_band's for
// a), into w (a's size), unsorted and non-negative, with the relative negligibility
// test of svd_values against the bidiagonal form's norm (an entry under it counts as
// zero, a diagonal one gives the value 0). Returns 0 when the shapes do
// not fit or a singular value does not converge (w then holds partial work), 1
// otherwise. a is not changed.
int band_singular_values(const num_matrix& a, const band_ordering& order, num_vector& w,
                         const tolerance_source& zero);

// The same for the square matrix whose entries e lists, values[k] the value of entry
// e.index[k] (entries_of's lists), without a pass over a dense array.
int band_singular_values(const row_entries& e, const std::vector<double>& values, const band_ordering& order,
                         num_vector& w, const tolerance_source& zero);

#endif

#ifndef KVO_LINEAR_SVD_H
#define KVO_LINEAR_SVD_H

// Singular value decomposition A = U diag(w) V^T by Householder bidiagonalisation and
// implicit-shift QR sweeps (Golub-Reinsch). A is m x n with m >= n and is overwritten
// by U (m x n, orthonormal columns); w (n entries) receives the singular values,
// unsorted and non-negative; V (n x n) the right singular vectors.
//
// Negligibility is relative: a superdiagonal or diagonal value counts as zero when
// |value| / max_i(|w_i| + |e_i|) is below the zero threshold (or the value is exactly 0).
// Each singular value gets at most 30 passes.
//
// Returns 0 and touches nothing when m < n, n < 1, or w and V are not n and n x n;
// returns 0 when a singular value does not converge (A, w and V then hold partial work);
// 1 otherwise.

#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/tolerance_source.h"

int svd_decompose(num_matrix& a, num_vector& w, num_matrix& v, const tolerance_source& zero);

#endif

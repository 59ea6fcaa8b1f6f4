#ifndef KVO_LINEAR_DQDS_VALUES_H
#define KVO_LINEAR_DQDS_VALUES_H

// Singular values of a bidiagonal matrix by the differential quotient-difference
// algorithm with shifts (dqds): the squares of the entries are iterated as the qd
// factors of B^T B, each transform a shifted LR step whose every operation keeps high
// relative accuracy (no subtraction of computed quantities but the shift), so every
// singular value, however small, comes out to a few units of its last bit. One
// division a step where the implicit-shift QR sweeps take two square roots and four
// divisions: the fast road for the values alone, where no singular vector is wanted.

#include "linear/tolerance_source.h"

// The singular values of the n x n upper bidiagonal matrix with diagonal w and
// superdiagonal e (e[i] couples w[i - 1] and w[i]; e[0] is not read) into w,
// unsorted and non-negative; e is overwritten. An entry below the zero threshold times
// the bidiagonal norm max_i(|w_i| + |e_i|) counts as zero, as in svd_bidiagonal_values
// (a zero diagonal entry gives a singular value 0). 0 when n < 1, an entry is not
// finite or the iteration does not converge, 1 otherwise.
int dqds_singular_values(double* w, double* e, int n, const tolerance_source& zero);

#endif

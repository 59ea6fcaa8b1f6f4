#ifndef KVO_LINEAR_SVD_H
#define KVO_LINEAR_SVD_H

// Singular value decomposition A = U diag(w) V^T by Householder bidiagonalisation and
// implicit-shift QR sweeps (Golub-Reinsch). A is m x n with m >= n and is overwritten
// by U (m x n, orthonormal columns); w (n entries) receives the singular values,
// unsorted and non-negative; V (n x n) the right singular vectors.
//
// Negligibility is chosen by the caller. Relative (the num_matrix form): a superdiagonal
// or diagonal value counts as zero when |value| / max_i(|w_i| + |e_i|) is below the zero
// threshold (or the value is exactly 0). Absorbed by the norm: when adding |value| to
// that norm leaves the norm unchanged in floating point (no threshold is read).
// Each singular value gets at most 30 passes.
//
// Returns 0 and touches nothing when m < n, n < 1, or w and V are not n and n x n;
// returns 0 when a singular value does not converge (A, w and V then hold partial work);
// 1 otherwise.

#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/tolerance_source.h"

#include <vector>

int svd_decompose(num_matrix& a, num_vector& w, num_matrix& v, const tolerance_source& zero);

// The same with the relative test, forming U and w only: their values are those
// svd_decompose gives (V is not formed). Returns 0 and touches nothing when m < n,
// n < 1 or w is not n.
int svd_decompose_left(num_matrix& a, num_vector& w, const tolerance_source& zero);

// What forming U after svd_values takes: the diagonal of the bidiagonal form and the
// rotations of U's columns (p, q by c, s) in the order the sweeps made them.
struct svd_left_factor {
    struct turn {
        int p;
        int q;
        double c;
        double s;
    };
    std::vector<double> diagonal;
    std::vector<turn> turns;
};

// The singular values alone (the relative test): w receives those svd_decompose_left
// gives, A is overwritten by its bidiagonalisation and left receives the rest of what
// U takes, so that svd_form_left can form it only when it is wanted (most of the work
// of the decomposition). Returns as svd_decompose_left; left is empty after a refusal.
int svd_values(num_matrix& a, num_vector& w, const tolerance_source& zero, svd_left_factor& left);

// Turns A, as svd_values left it, into the U that svd_decompose_left gives, bit for
// bit. 0 (A untouched) when left does not fit A's shape.
int svd_form_left(num_matrix& a, const svd_left_factor& left);

// The singular values of an n x n upper bidiagonal matrix (diagonal w, superdiagonal
// e with e[i] coupling w[i - 1] and w[i]; e[0] is not read) by the sweeps svd_values
// runs, with the relative test against its bidiagonal norm max_i(|w_i| + |e_i|): w
// receives them, unsorted and non-negative, e is overwritten. The threshold is read
// once. 0 when n < 1 or a singular value does not converge.
int svd_bidiagonal_values(double* w, double* e, int n, const tolerance_source& zero);

enum class svd_negligibility { relative, absorbed_by_norm };

// The same on plain row-major arrays: a is m x n (row stride n), w has n entries and v
// is n x n (row stride n). zero is read only by the relative test.
int svd_decompose(double* a, int m, int n, double* w, double* v, svd_negligibility test,
                  const tolerance_source& zero);

#endif

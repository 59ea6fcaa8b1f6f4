#pragma once
// The dense linear algebra of the Newton solver, on plain row-major arrays of
// doubles. The solver's Jacobian block is w x w with row stride w, w = max(m, n),
// its first m rows holding the m x n matrix; the rank test and the fallback step
// pad that block to a square matrix in place and overwrite it with the left
// factor, so callers hand over a block they no longer need. Every operation
// answers 1 on success and 0 on failure and allocates its own temporaries.

// J x = -r: exactly when m = n, with minimum norm (x = J^T y, J J^T y = -r) when
// m < n. J is m x n with row stride n. 0 when the system is singular, the sizes
// are not positive or m > n (x is then not written).
int solve_least_squares_step3(int m, int n, const double* J, const double* r, double* x);

// The numerical rank of the m x n matrix held in the w x w block A. independent
// (m flags, may be null) tells the rows found independent; conditioning (may be
// null) receives sqrt(smallest kept singular value / largest). Values below the
// tolerance are cut, and so is everything below a gap of more than 500 above a
// value under 1.0. Rank 0 with every flag 0 when the decomposition fails or the
// tolerance exceeds the largest singular value.
int numerical_rank3(double* A, int m, int n, double tolerance, int* independent,
                    double* conditioning);

// A truncated pseudo-inverse solution of J x = -r for the m x n matrix held in
// the w x w block A; x receives n entries. 0 when the matrix is negligible or the
// decomposition fails (x is then not written).
int pseudo_inverse_step3(double* A, const double* r, int m, int n, double* x);

// A = U diag(sigma) V^T with U written over A (rows x cols, row stride cols),
// sigma (cols values, unsorted, >= 0) and V (cols x cols). A bidiagonal value is
// negligible when adding it to the norm of the bidiagonal matrix changes nothing.
// 0 when rows < cols or a singular value does not converge within 30 sweeps.
int svd_decompose3(double* A, int rows, int cols, double* sigma, double* V);

// x = -V diag(1/sigma) U^T r over the first `rows` rows of U (row stride cols);
// r has rows entries, x receives cols entries; a zero singular value contributes
// nothing.
void pseudo_inverse_back_substitute3(const double* U, const double* sigma, const double* V, int rows,
                                     int cols, const double* r, double* x);

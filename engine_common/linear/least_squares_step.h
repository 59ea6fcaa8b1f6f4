#ifndef KVO_LINEAR_LEAST_SQUARES_STEP_H
#define KVO_LINEAR_LEAST_SQUARES_STEP_H

// One correction step x with J x = -r for an m x n row-major Jacobian J: solved
// directly when m = n, and as the minimum-norm solution x = J^T y, (J J^T) y = -r,
// when m < n. Meant for m <= n; over-determined systems belong to the rank test and
// the pseudo-inverse step. 1 when x holds the step, 0 when the system is singular
// (x untouched) or the sizes are not positive.

#include "linear/tolerance_source.h"

#include <vector>

int solve_least_squares_step(int m, int n, const double* J, const double* r, double* x,
                             tolerance_source zero);

// The same step for a J whose elements other than 0 all sit at the given positions
// i * n + j (in any order, possibly repeated): they are read from there, without a pass
// over J. Bit for bit the step above.
int solve_least_squares_step(int m, int n, const double* J, const std::vector<long>& positions,
                             const double* r, double* x, tolerance_source zero);

// Solves the n x n system A x = -b with the solver the size calls for (1x1, 2x2 or LU),
// built on the stack.
int solve_square_system(int n, const double* a, const double* b, double* x,
                        tolerance_source zero);

#endif

#ifndef KVO_LINEAR_LEAST_SQUARES_STEP_H
#define KVO_LINEAR_LEAST_SQUARES_STEP_H

// One correction step x with J x = -r for an m x n row-major Jacobian J: solved
// directly when m = n, and as the minimum-norm solution x = J^T y, (J J^T) y = -r,
// when m < n. Meant for m <= n; over-determined systems belong to the rank test and
// the pseudo-inverse step. 1 when x holds the step, 0 when the system is singular
// (x untouched) or the sizes are not positive.

#include "linear/band_ordering.h"
#include "linear/tolerance_source.h"

#include <vector>

int solve_least_squares_step(int m, int n, const double* J, const double* r, double* x,
                             tolerance_source zero);

// The orderings into a band that the steps of a Newton run made last, with the entries
// they were made for: a Jacobian rebuilt step after step keeps its entries where they
// were while its values change, and ordering them is most of a band step's work on a
// few entries a row.
struct band_step_orders {
    row_entries entries;
    bool square = false;
    band_ordering order;       // of a square J
    std::vector<int> rows;     // of a wide J (J J^T a band of half width `width`)
    int width = 0;
    std::vector<long> notes;         // the positions of the last step's entries, as given
    std::vector<long> sorted_notes;  // the same sorted, each once
};

// The same step for a J whose elements other than 0 all sit at the given positions
// i * n + j (in any order, possibly repeated): they are read from there, without a pass
// over J. Bit for bit the step above. With orders, the band ordering is taken from there
// when J's entries are those it was made for, and kept there when it is made again.
int solve_least_squares_step(int m, int n, const double* J, const std::vector<long>& positions,
                             const double* r, double* x, tolerance_source zero,
                             band_step_orders* orders = nullptr);

// Solves the n x n system A x = -b with the solver the size calls for (1x1, 2x2 or LU),
// built on the stack.
int solve_square_system(int n, const double* a, const double* b, double* x,
                        tolerance_source zero);

#endif

#ifndef KVO_LINEAR_BAND_ORDERING_H
#define KVO_LINEAR_BAND_ORDERING_H

// Orderings that bring the entries of a sparse matrix near the diagonal: reverse
// Cuthill-McKee (breadth first from a column near the periphery of the graph of
// columns that share a row, neighbours by rising degree, the whole order reversed).
// A Jacobian of constraints that each join a few nearby variables so becomes a band
// a few constraints wide, whatever order its part numbered them in.

#include "linear/num_matrix.h"

#include <vector>

// Where each row and column of a square matrix goes in its band form: position k holds
// row rows[k] and column cols[k]; rows and columns with no entry go last. lower and
// upper are the band's widths below and above the diagonal once ordered.
struct band_ordering {
    std::vector<int> rows;
    std::vector<int> cols;
    int lower = 0;
    int upper = 0;
};

// The entries of a matrix by row: row i holds the columns index[start[i] ..
// start[i + 1]), rising; start has one more element than the matrix has rows.
struct row_entries {
    int cols = 0;
    std::vector<int> start;
    std::vector<int> index;

    int rows() const { return start.empty() ? 0 : static_cast<int>(start.size()) - 1; }
};

// The entries (the values other than 0) of the rows x cols row-major array a; with
// values, their values too, in the order of e.index.
row_entries entries_of(const double* a, int rows, int cols, std::vector<double>* values = nullptr);

// The ordering of the square matrix a (columns by reverse Cuthill-McKee, rows after the
// first column they hold, then the last); empty (no rows) for a matrix that is not
// square or has no entry.
band_ordering order_into_band(const num_matrix& a);

// The same for the square matrix whose entries e lists.
band_ordering order_into_band(const row_entries& e);

// The rows of the matrix whose entries e lists in the reverse Cuthill-McKee order of
// the graph of rows that share a column, rows with no entry last: the order that makes
// j j^T a band. width receives that band's half width (the largest distance in the
// order between two rows that share a column).
std::vector<int> order_rows_into_band(const row_entries& e, int& width);

#endif

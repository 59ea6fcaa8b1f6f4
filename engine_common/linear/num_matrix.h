#ifndef KVO_LINEAR_NUM_MATRIX_H
#define KVO_LINEAR_NUM_MATRIX_H

// Dense row-major matrix of the numerical solver: element (i, j) at i * cols + j in
// one owned array. As with num_vector, unsuitable operand sizes make an operation do
// nothing: in-place ones answer false, ones that build a new object answer an empty one.

#include "linear/num_vector.h"

#include <memory>
#include <vector>

class num_matrix {
public:
    num_matrix() = default;
    num_matrix(int rows, int cols);  // all zeros; a non-positive size gives 0 x 0
    // Element (i, j) = source[i * stride + j]; zeros for a null source.
    num_matrix(const double* source, int rows, int cols, int stride);
    num_matrix(const num_matrix& other);
    num_matrix(num_matrix&& other) noexcept;
    num_matrix& operator=(const num_matrix&) = delete;  // assign() takes its place
    num_matrix& operator=(num_matrix&&) = delete;
    ~num_matrix() = default;

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    double* data()
    {
        drop_write_notes();
        return values_.get();
    }
    const double* data() const { return values_.get(); }

    // Element (i, j); outside the matrix the value is 0.0 and a write goes to a scratch slot.
    double& at(int i, int j);
    double at(int i, int j) const;

    // Element-wise copy when both shapes are equal and non-empty.
    bool assign(const num_matrix& other);

    num_matrix plus(const num_matrix& other) const;     // equal shapes
    num_matrix minus(const num_matrix& other) const;    // equal shapes
    num_matrix times(const num_matrix& other) const;    // cols == other.rows
    num_vector times_vector(const num_vector& v) const;  // v.count == cols
    num_matrix scaled(double factor) const;
    num_matrix transposed() const;

    bool add(const num_matrix& other);       // equal shapes
    bool subtract(const num_matrix& other);  // equal shapes
    void scale(double factor);
    void divide(double divisor);
    // Adds other with its (0, 0) element at (row, col), only when it fits entirely.
    bool add_block(const num_matrix& other, int row, int col);
    // this(i, j) = other(i, j) over this shape, only when other is at least as large.
    bool copy_from_larger(const num_matrix& other);
    bool set_identity();  // square matrices only
    void set_zero();
    double max_abs() const;  // 0.0 for an empty matrix

    // A rows x cols matrix of zeros with write notes, for a sparse matrix built again and
    // again: at() notes the position i * cols + j of each element it gives for writing, so
    // that every element other than 0 is at a noted position (in any order, possibly
    // repeated). set_zero() then clears only the noted elements and the notes; any other
    // change (and the writable data()) ends the notes. A copy has none.
    static num_matrix with_write_notes(int rows, int cols);
    bool keeps_write_notes() const { return noting_; }
    const std::vector<long>& write_notes() const { return notes_; }

private:
    double* row(int i) { return values_.get() + static_cast<long>(i) * cols_; }
    const double* row(int i) const { return values_.get() + static_cast<long>(i) * cols_; }
    long size() const { return static_cast<long>(rows_) * cols_; }
    bool same_shape(const num_matrix& other) const
    {
        return rows_ == other.rows_ && cols_ == other.cols_;
    }

    void drop_write_notes()
    {
        if (noting_) {
            noting_ = false;
            notes_.clear();
        }
    }

    std::unique_ptr<double[]> values_;
    int rows_ = 0;
    int cols_ = 0;
    double scratch_ = 0.0;
    std::vector<long> notes_;
    bool noting_ = false;
};

#endif

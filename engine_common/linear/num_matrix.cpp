/*
 * Keeps a dense row-major matrix in one heap block and provides element access, arithmetic and
 * block copies on it. Shapes that do not fit are answered with false or an empty result, not an
 * exception. A matrix made by with_write_notes records the flat position of each element reached
 * through the writable at(), which lets set_zero clear those positions alone. Operations that
 * write elements directly bypass that record, so they call drop_write_notes first.
 */
#include "linear/num_matrix.h"

#include <cmath>
#include <utility>

num_matrix::num_matrix(int rows, int cols)
{
    if (rows <= 0 || cols <= 0)
        return;
    rows_ = rows;
    cols_ = cols;
    // The trailing () fills the block with zeros, which times() relies on when it accumulates into
    // a new result.
    values_.reset(new double[size()]());
}

num_matrix::num_matrix(const double* source, int rows, int cols, int stride)
    : num_matrix(rows, cols)
{
    if (!source)
        return;
    // stride is the distance between row starts in source and may exceed cols: with stride 5, row
    // 2 starts at source[10].
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < cols_; ++j)
            row(i)[j] = source[static_cast<long>(i) * stride + j];
}

// Only the shape and values are copied; the notes and the noting state of the source are not.
num_matrix::num_matrix(const num_matrix& other)
    : num_matrix(other.data(), other.rows_, other.cols_, other.cols_)
{
}

num_matrix::num_matrix(num_matrix&& other) noexcept
    : values_(std::move(other.values_)), rows_(other.rows_), cols_(other.cols_),
      notes_(std::move(other.notes_)), noting_(other.noting_)
{
    // With its block gone, the source must report no elements, or its loops over size() would run
    // through a null pointer.
    other.rows_ = 0;
    other.cols_ = 0;
    other.notes_.clear();
    other.noting_ = false;
}

double& num_matrix::at(int i, int j)
{
    if (i >= 0 && i < rows_ && j >= 0 && j < cols_) {
        // The position is noted on access, whether or not a write follows, and repeats are kept;
        // at(2, 1) with 4 columns notes 9. A reference kept across set_zero() writes without a new
        // note, so fetch it again.
        if (noting_)
            notes_.push_back(static_cast<long>(i) * cols_ + j);
        return row(i)[j];
    }
    // An index out of range gets a spare element, reset each time so that an earlier stray write
    // is not read back.
    scratch_ = 0.0;
    return scratch_;
}

double num_matrix::at(int i, int j) const
{
    return i >= 0 && i < rows_ && j >= 0 && j < cols_ ? row(i)[j] : 0.0;
}

bool num_matrix::assign(const num_matrix& other)
{
    // The notes are dropped even when the shapes differ and nothing is copied.
    drop_write_notes();
    if (size() <= 0 || !same_shape(other))
        return false;
    for (long k = 0; k < size(); ++k)
        values_[k] = other.values_[k];
    return true;
}

num_matrix num_matrix::plus(const num_matrix& other) const
{
    if (!same_shape(other))
        return num_matrix();
    num_matrix result(*this);
    result.add(other);
    return result;
}

num_matrix num_matrix::minus(const num_matrix& other) const
{
    if (!same_shape(other))
        return num_matrix();
    num_matrix result(*this);
    result.subtract(other);
    return result;
}

num_matrix num_matrix::times(const num_matrix& other) const
{
    if (cols_ != other.rows_)
        return num_matrix();
    num_matrix result(rows_, other.cols_);
    // The k loop sits outside the j loop so that both result and other are walked along their
    // rows, contiguous in memory.
    for (int i = 0; i < result.rows_; ++i)
        for (int k = 0; k < cols_; ++k) {
            const double a = row(i)[k];
            for (int j = 0; j < result.cols_; ++j)
                result.row(i)[j] += a * other.row(k)[j];
        }
    return result;
}

num_vector num_matrix::times_vector(const num_vector& v) const
{
    if (v.count() != cols_)
        return num_vector();
    num_vector result(rows_);
    for (int i = 0; i < rows_; ++i) {
        double sum = 0.0;
        for (int j = 0; j < cols_; ++j)
            sum += row(i)[j] * v.data()[j];
        result.data()[i] = sum;
    }
    return result;
}

num_matrix num_matrix::scaled(double factor) const
{
    num_matrix result(*this);
    result.scale(factor);
    return result;
}

num_matrix num_matrix::transposed() const
{
    num_matrix result(cols_, rows_);
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < cols_; ++j)
            result.row(j)[i] = row(i)[j];
    return result;
}

bool num_matrix::add(const num_matrix& other)
{
    drop_write_notes();
    if (!same_shape(other))
        return false;
    for (long k = 0; k < size(); ++k)
        values_[k] += other.values_[k];
    return true;
}

bool num_matrix::subtract(const num_matrix& other)
{
    drop_write_notes();
    if (!same_shape(other))
        return false;
    for (long k = 0; k < size(); ++k)
        values_[k] -= other.values_[k];
    return true;
}

void num_matrix::scale(double factor)
{
    drop_write_notes();
    for (long k = 0; k < size(); ++k)
        values_[k] *= factor;
}

void num_matrix::divide(double divisor)
{
    drop_write_notes();
    // Dividing each element rounds once; multiplying by a precomputed reciprocal would round
    // twice.
    for (long k = 0; k < size(); ++k)
        values_[k] /= divisor;
}

bool num_matrix::add_block(const num_matrix& other, int row_at, int col_at)
{
    drop_write_notes();
    // The whole block must fit, or nothing is added: a 2 x 2 block at (1, 2) just fits a 3 x 4
    // matrix, as 1 + 2 = 3 and 2 + 2 = 4.
    if (row_at < 0 || col_at < 0 || row_at + other.rows_ > rows_ || col_at + other.cols_ > cols_)
        return false;
    for (int i = 0; i < other.rows_; ++i)
        for (int j = 0; j < other.cols_; ++j)
            row(row_at + i)[col_at + j] += other.row(i)[j];
    return true;
}

// Takes the top left corner of other, as large as this matrix.
bool num_matrix::copy_from_larger(const num_matrix& other)
{
    drop_write_notes();
    if (other.rows_ < rows_ || other.cols_ < cols_)
        return false;
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < cols_; ++j)
            row(i)[j] = other.row(i)[j];
    return true;
}

bool num_matrix::set_identity()
{
    drop_write_notes();
    if (rows_ != cols_)
        return false;
    set_zero();
    for (int i = 0; i < rows_; ++i)
        row(i)[i] = 1.0;
    return true;
}

void num_matrix::set_zero()
{
    // Correct only while every element other than 0 has its position in notes_. The cost then
    // follows the number of accesses, not the matrix size, and a repeated position is just cleared
    // again.
    if (noting_) {
        for (const long k : notes_)
            values_[k] = 0.0;
        notes_.clear();
        return;
    }
    for (long k = 0; k < size(); ++k)
        values_[k] = 0.0;
}

num_matrix num_matrix::with_write_notes(int rows, int cols)
{
    num_matrix a(rows, cols);
    // Noting can start here because a new matrix is all zeros, so an empty list already accounts
    // for every element.
    a.noting_ = a.size() > 0;
    return a;
}

double num_matrix::max_abs() const
{
    double largest = 0.0;
    // fmax passes over a NaN operand, so NaN elements do not show in the result; an empty matrix
    // gives 0.
    for (long k = 0; k < size(); ++k)
        largest = std::fmax(largest, std::fabs(values_[k]));
    return largest;
}

/*
 * Implements an array of doubles whose length is fixed at construction, except that being moved
 * from empties it. The plus, minus and scaled methods copy this vector and run the matching
 * in-place method on the copy, so each formula exists once. An empty vector holds a null array,
 * which the count-bounded loops never touch.
 */
#include "linear/num_vector.h"

#include <utility>

num_vector::num_vector(int count)
    : values_(count > 0 ? new double[count]() : nullptr), count_(count > 0 ? count : 0)
{
}

num_vector::num_vector(const double* source, int count) : num_vector(count)
{
    // The delegated constructor has already clamped the count and zeroed the array, so a null
    // source leaves zeros.
    if (source)
        for (int i = 0; i < count_; ++i)
            values_[i] = source[i];
}

num_vector::num_vector(const num_vector& other) : num_vector(other.data(), other.count_) {}

num_vector::num_vector(num_vector&& other) noexcept
    : values_(std::move(other.values_)), count_(other.count_)
{
    // The moved array leaves other with a null pointer; a stale count would send its loops through
    // it.
    other.count_ = 0;
}

double& num_vector::at(int i)
{
    if (i >= 0 && i < count_)
        return values_[i];
    // Cleared on each stray access so that an earlier stray write is not read back.
    scratch_ = 0.0;
    return scratch_;
}

double num_vector::at(int i) const
{
    return i >= 0 && i < count_ ? values_[i] : 0.0;
}

bool num_vector::assign(const num_vector& other)
{
    if (count_ <= 0 || other.count_ != count_)
        return false;
    for (int i = 0; i < count_; ++i)
        values_[i] = other.values_[i];
    return true;
}

num_vector num_vector::plus(const num_vector& other) const
{
    // Tested here because the result of add() is ignored below: a short operand would otherwise
    // yield an unchanged copy.
    if (other.count_ < count_)
        return num_vector();
    num_vector result(*this);
    result.add(other);
    return result;
}

num_vector num_vector::minus(const num_vector& other) const
{
    if (other.count_ < count_)
        return num_vector();
    num_vector result(*this);
    result.subtract(other);
    return result;
}

num_vector num_vector::scaled(double factor) const
{
    num_vector result(*this);
    result.scale(factor);
    return result;
}

num_vector num_vector::concat(const num_vector& other) const
{
    // With counts 2 and 3, other's first element lands at index 2 of 5.
    num_vector result(count_ + other.count_);
    for (int i = 0; i < count_; ++i)
        result.values_[i] = values_[i];
    for (int i = 0; i < other.count_; ++i)
        result.values_[count_ + i] = other.values_[i];
    return result;
}

bool num_vector::add(const num_vector& other)
{
    if (other.count_ < count_)
        return false;
    for (int i = 0; i < count_; ++i)
        values_[i] += other.values_[i];
    return true;
}

bool num_vector::subtract(const num_vector& other)
{
    if (other.count_ < count_)
        return false;
    for (int i = 0; i < count_; ++i)
        values_[i] -= other.values_[i];
    return true;
}

void num_vector::scale(double factor)
{
    for (int i = 0; i < count_; ++i)
        values_[i] *= factor;
}

void num_vector::divide(double divisor)
{
    for (int i = 0; i < count_; ++i)
        values_[i] /= divisor;
}

void num_vector::set_zero()
{
    fill(0.0);
}

void num_vector::fill(double value)
{
    for (int i = 0; i < count_; ++i)
        values_[i] = value;
}

void num_vector::sort_descending()
{
    // {1, 3, 2} becomes {3, 1, 2}, then {3, 2, 1}; the last element needs no pass.
    for (int i = 0; i + 1 < count_; ++i) {
        int largest = i;
        for (int j = i + 1; j < count_; ++j)
            if (values_[j] > values_[largest])
                largest = j;
        std::swap(values_[i], values_[largest]);
    }
}

double num_vector::squared_norm() const
{
    double sum = 0.0;
    for (int i = 0; i < count_; ++i)
        sum += values_[i] * values_[i];
    return sum;
}

#ifndef KVO_LINEAR_NUM_VECTOR_H
#define KVO_LINEAR_NUM_VECTOR_H

// Dense vector of the numerical solver: one owned array of doubles, no sharing.
// Operations on operands of unsuitable size do nothing: the in-place ones answer
// false, the ones that build a new vector answer an empty one.

#include <memory>

class num_vector {
public:
    num_vector() = default;
    explicit num_vector(int count);          // count zeros (a negative count gives none)
    num_vector(const double* source, int count);  // copies count doubles (zeros for a null source)
    num_vector(const num_vector& other);
    num_vector(num_vector&& other) noexcept;
    num_vector& operator=(const num_vector&) = delete;  // assign() takes its place
    num_vector& operator=(num_vector&&) = delete;
    ~num_vector() = default;

    int count() const { return count_; }
    double* data() { return values_.get(); }
    const double* data() const { return values_.get(); }

    // Element i; outside the vector the value is 0.0 and a write goes to a scratch slot.
    double& at(int i);
    double at(int i) const;

    // Copies every element when both counts are equal and positive.
    bool assign(const num_vector& other);

    // this + other and this - other over this count; other must be at least as long.
    num_vector plus(const num_vector& other) const;
    num_vector minus(const num_vector& other) const;
    num_vector scaled(double factor) const;
    num_vector concat(const num_vector& other) const;

    // this += other and this -= other over this count; other must be at least as long.
    bool add(const num_vector& other);
    bool subtract(const num_vector& other);
    void scale(double factor);
    void divide(double divisor);
    void set_zero();
    void fill(double value);

    // Selection sort: the first of equal largest remaining elements moves forward.
    void sort_descending();
    double squared_norm() const;

private:
    std::unique_ptr<double[]> values_;
    int count_ = 0;
    double scratch_ = 0.0;
};

#endif

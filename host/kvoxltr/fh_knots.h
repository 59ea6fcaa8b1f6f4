#pragma once
// The framework's knot sequence of a B-spline: the degree and the distinct
// knots with their multiplicities. The first and the last multiplicity are
// one lower than in a full knot vector (a clamped cubic's ends count 3, not
// 4), so they may be 0 for an unclamped vector; inner multiplicities are at
// least 1.

#include "kvoxltr_api.h"

#include <vector>

class KVOXLTR_API FH_KnotSeq {
public:
    explicit FH_KnotSeq(int degree = 0) : degree_(degree) {}

    int degree() const { return degree_; }
    // Appends a distinct knot after the others.
    void add(double knot, int multiplicity);
    void clear() { breaks_.clear(); }
    // Number of distinct knots.
    int n_brk() const { return static_cast<int>(breaks_.size()); }
    double brk(int i) const;
    int mult(int i) const;
    // The sum of the multiplicities as held.
    int mult_sum() const;
    // The number of control points a curve of this sequence has: the full
    // vector's length minus degree minus 1; 0 without knots.
    int n_cp() const;
    // The full knot vector (end multiplicities raised by one), n_cp() + degree + 1 values.
    std::vector<double> knot_vector() const;
    // 1 when the sequence can carry a curve: degree at least 1, at least two
    // strictly increasing knots, end multiplicities 0 .. degree, inner ones
    // 1 .. degree + 1, and at least degree + 1 control points.
    int sanity() const;
    bool operator==(const FH_KnotSeq& other) const;
    bool operator!=(const FH_KnotSeq& other) const { return !(*this == other); }

private:
    struct Break {
        double knot;
        int multiplicity;
    };
    int degree_;
    std::vector<Break> breaks_;
};

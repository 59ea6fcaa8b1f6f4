#ifndef KVO_LINEAR_LINEAR_SOLVER_H
#define KVO_LINEAR_LINEAR_SOLVER_H

// Dense solvers of A x = -b. The right side handed in is a residual and the answer
// is the correction that cancels it, so callers never negate. A is n x n, row-major
// (element (i, j) at i * n + j); the solver never owns A, b or x, which the caller
// keeps alive while solve() runs. Every magnitude test compares with the zero
// threshold, read from its source at the moment of the test.
//
// Calling order: bind A, b and x (which marks the matrix changed), then solve().
// A solver reuses its factorization for a new b only when the caller clears the
// changed flag itself.

#include "linear/tolerance_source.h"

#include <cmath>
#include <memory>

class linear_solver {
public:
    // A 1x1 solver for n = 1, a 2x2 one for n = 2, an lu_solver otherwise; no solver
    // when n < 1 or memory runs out.
    static std::unique_ptr<linear_solver> create(int n, tolerance_source zero);

    linear_solver(const linear_solver&) = delete;
    linear_solver& operator=(const linear_solver&) = delete;
    virtual ~linear_solver() = default;

    // 1 when x was written, 0 when the matrix counts as singular (x untouched).
    virtual int solve() = 0;

    int size() const { return n_; }
    void bind(const double* a, const double* b, double* x)
    {
        a_ = a;
        b_ = b;
        x_ = x;
        changed_ = 1;
    }
    void set_matrix(const double* a)
    {
        a_ = a;
        changed_ = 1;
    }
    void set_right_side(const double* b) { b_ = b; }
    void set_solution(double* x) { x_ = x; }
    int changed() const { return changed_; }
    void set_changed(int changed) { changed_ = changed; }

protected:
    linear_solver(int n, tolerance_source zero) : n_(n), zero_(zero) {}
    double zero() const { return zero_(); }
    const tolerance_source& zero_source() const { return zero_; }
    bool bound() const { return a_ && b_ && x_; }

    int n_;
    const double* a_ = nullptr;
    const double* b_ = nullptr;
    double* x_ = nullptr;
    int changed_ = 1;  // 1: A was set or changed since the last factorization

private:
    tolerance_source zero_;
};

class linear_solver_1x1 final : public linear_solver {
public:
    explicit linear_solver_1x1(tolerance_source zero) : linear_solver(1, zero) {}
    int solve() override;
};

// Cramer's rule; singular when the largest entry c is below the threshold or
// |det| <= c * threshold.
class linear_solver_2x2 final : public linear_solver {
public:
    explicit linear_solver_2x2(tolerance_source zero) : linear_solver(2, zero) {}
    int solve() override;
    double determinant() const { return determinant_; }

private:
    double determinant_ = 0.0;  // 0 also after a singular system
};

// LU with scaled partial pivoting. Up to 10 unknowns it works in its inline storage
// and allocates nothing, so it can live on the stack; above that it owns heap arrays.
class lu_solver final : public linear_solver {
public:
    static constexpr int inline_size = 10;

    lu_solver(int n, tolerance_source zero);
    lu_solver(lu_solver&&) = delete;  // the work pointers aim into the object itself
    ~lu_solver() override = default;

    int solve() override;
    // Copies A into the work matrix and decomposes it; leaves the changed flag alone.
    void factorize();
    int singular() const { return singular_; }
    bool uses_heap() const { return static_cast<bool>(heap_lu_); }

private:
    int singular_ = 0;
    bool factorized_ = false;
    double* lu_;
    double inline_lu_[inline_size * inline_size];
    int* pivot_;
    int inline_pivot_[inline_size];
    double* scales_;
    double inline_scales_[inline_size];
    std::unique_ptr<double[]> heap_lu_;
    std::unique_ptr<int[]> heap_pivot_;
    std::unique_ptr<double[]> heap_scales_;
};

// The parts of the LU solve, on plain row-major arrays of size n.
// Row scales: the largest |entry| of each row; 0 when the whole matrix is below the
// threshold or a row is negligible against it (s_i <= S * threshold). n <= 0 passes.
int lu_row_scales(const double* a, double* scales, int n, const tolerance_source& zero);
// Whether row scales whose largest is `largest` pass the test above.
int lu_scales_usable(const double* scales, int n, double largest, const tolerance_source& zero);
// Whether a pivot of row scale s may be divided by: s not below the threshold eps and
// |pivot| above s * eps.
inline bool lu_pivot_usable(double pivot, double s, double eps)
{
    return s >= eps && std::fabs(pivot) > s * eps;
}
// The row among k .. n-1 with the largest |a_rk| / s_r (the first on ties), or -1 when
// that row's scale is below the threshold or |a_rk| is not above s_r * threshold.
int lu_choose_pivot(const double* a, int k, const double* scales, int n,
                    const tolerance_source& zero);
// In-place Doolittle decomposition with row interchanges; 1 when the matrix is regular.
int lu_decompose(double* lu, int* pivot, int n, double* scales, const tolerance_source& zero);
// x = b, then the permuted forward substitution with the unit lower factor, in x.
void lu_forward_substitute(double* x, const double* lu, const int* pivot, const double* b, int n);

#endif

#ifndef KVO_TESTS_LINEAR_REFERENCE_H
#define KVO_TESTS_LINEAR_REFERENCE_H

// Test-side references for the dense linear algebra: LAPACK drivers (column-major,
// called on transposed copies) and matrices of known singular values built as
// A = U diag(s) V^T from random orthogonal factors.

#include "linear/num_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#ifdef KVO_HAVE_LAPACK
#define KVO_REQUIRE_LAPACK() (void)0
#else
#define KVO_REQUIRE_LAPACK() GTEST_SKIP() << "LAPACK (liblapack-dev) not found at configure time"
#endif

namespace linear_reference {

using matrix = std::vector<double>;  // row-major

inline matrix transpose(const matrix& a, int rows, int cols)
{
    matrix t(a.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            t[static_cast<size_t>(j) * rows + i] = a[static_cast<size_t>(i) * cols + j];
    return t;
}

inline matrix multiply(const matrix& a, const matrix& b, int rows, int inner, int cols)
{
    matrix c(static_cast<size_t>(rows) * cols, 0.0);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < inner; ++k)
            for (int j = 0; j < cols; ++j)
                c[static_cast<size_t>(i) * cols + j] +=
                    a[static_cast<size_t>(i) * inner + k] * b[static_cast<size_t>(k) * cols + j];
    return c;
}

inline double norm(const std::vector<double>& v)
{
    double s = 0.0;
    for (double x : v)
        s += x * x;
    return std::sqrt(s);
}

inline double relative_difference(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> d(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return norm(d) / norm(b);
}

// Random n x n orthogonal matrix: a product of n Householder reflections.
inline matrix random_orthogonal(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    matrix q(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        q[static_cast<size_t>(i) * n + i] = 1.0;
    for (int r = 0; r < n; ++r) {
        std::vector<double> v(n);
        for (double& x : v)
            x = uniform(rng);
        const double vv = norm(v) * norm(v);
        for (int i = 0; i < n; ++i) {  // q = q (I - 2 v v^T / v^T v)
            double dot = 0.0;
            for (int k = 0; k < n; ++k)
                dot += q[static_cast<size_t>(i) * n + k] * v[k];
            for (int k = 0; k < n; ++k)
                q[static_cast<size_t>(i) * n + k] -= 2.0 * dot * v[k] / vv;
        }
    }
    return q;
}

// rows x cols matrix U diag(s) V^T with s of min(rows, cols) entries.
inline matrix with_singular_values(int rows, int cols, const std::vector<double>& s,
                                   std::mt19937& rng)
{
    const matrix u = random_orthogonal(rows, rng);
    const matrix v = random_orthogonal(cols, rng);
    matrix a(static_cast<size_t>(rows) * cols, 0.0);
    for (size_t k = 0; k < s.size(); ++k)
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j)
                a[static_cast<size_t>(i) * cols + j] +=
                    u[static_cast<size_t>(i) * rows + k] * s[k] * v[static_cast<size_t>(j) * cols + k];
    return a;
}

inline std::vector<double> random_vector(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = uniform(rng);
    return v;
}

// Well conditioned: singular values spread over [1, 10].
inline matrix well_conditioned(int n, std::mt19937& rng)
{
    std::vector<double> s(n);
    for (int k = 0; k < n; ++k)
        s[k] = n == 1 ? 1.0 : 1.0 + 9.0 * k / (n - 1);
    return with_singular_values(n, n, s, rng);
}

inline num_matrix to_num_matrix(const matrix& a, int rows, int cols)
{
    return num_matrix(a.data(), rows, cols, cols);
}

#ifdef KVO_HAVE_LAPACK
extern "C" {
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgelsd_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, double* s, const double* rcond, int* rank, double* work,
             const int* lwork, int* iwork, int* info);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info, size_t jobu_len, size_t jobvt_len);
void dlasq1_(const int* n, double* d, double* e, double* work, int* info);
}

// Solution of A x = -b (A row-major n x n).
inline std::vector<double> lapack_solve(const matrix& a, const std::vector<double>& b, int n)
{
    matrix ac = transpose(a, n, n);
    std::vector<double> x(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        x[i] = -b[i];
    std::vector<int> pivots(n);
    const int one = 1;
    int info = 0;
    dgesv_(&n, &one, ac.data(), &n, pivots.data(), x.data(), &n, &info);
    EXPECT_EQ(info, 0);
    return x;
}

// Minimum-norm least-squares solution of J x = -r (J row-major m x n); singular values
// below rcond times the largest are treated as zero.
inline std::vector<double> lapack_min_norm(const matrix& j, const std::vector<double>& r, int m,
                                           int n, double rcond = -1.0)
{
    matrix jc = transpose(j, m, n);
    const int ldb = m > n ? m : n;
    std::vector<double> b(ldb, 0.0);
    for (int i = 0; i < m; ++i)
        b[i] = -r[i];
    std::vector<double> s(m < n ? m : n);
    const int one = 1;
    int rank = 0;
    int info = 0;
    int lwork = -1;
    double work_size = 0.0;
    int iwork_size = 0;
    dgelsd_(&m, &n, &one, jc.data(), &m, b.data(), &ldb, s.data(), &rcond, &rank, &work_size,
            &lwork, &iwork_size, &info);
    lwork = static_cast<int>(work_size);
    std::vector<double> work(lwork);
    std::vector<int> iwork(iwork_size > 1 ? iwork_size : 1);
    dgelsd_(&m, &n, &one, jc.data(), &m, b.data(), &ldb, s.data(), &rcond, &rank, work.data(),
            &lwork, iwork.data(), &info);
    EXPECT_EQ(info, 0);
    b.resize(n);
    return b;
}

// Singular values in descending order.
inline std::vector<double> lapack_singular_values(const matrix& a, int m, int n)
{
    matrix ac = transpose(a, m, n);
    std::vector<double> s(m < n ? m : n);
    const int one = 1;
    int info = 0;
    int lwork = -1;
    double work_size = 0.0;
    double dummy = 0.0;
    dgesvd_("N", "N", &m, &n, ac.data(), &m, s.data(), &dummy, &one, &dummy, &one, &work_size,
            &lwork, &info, 1, 1);
    lwork = static_cast<int>(work_size);
    std::vector<double> work(lwork);
    dgesvd_("N", "N", &m, &n, ac.data(), &m, s.data(), &dummy, &one, &dummy, &one, work.data(),
            &lwork, &info, 1, 1);
    EXPECT_EQ(info, 0);
    return s;
}
// Singular values in descending order of the upper bidiagonal matrix with diagonal d and
// superdiagonal e (e[i] couples d[i] and d[i + 1]; n - 1 entries), to high relative
// accuracy.
inline std::vector<double> lapack_bidiagonal_values(std::vector<double> d, std::vector<double> e)
{
    const int n = static_cast<int>(d.size());
    e.resize(d.size(), 0.0);
    std::vector<double> work(4 * d.size() + 4);
    int info = 0;
    dlasq1_(&n, d.data(), e.data(), work.data(), &info);
    EXPECT_EQ(info, 0);
    return d;
}
#else
// Never reached: every caller skips first without LAPACK.
inline std::vector<double> lapack_solve(const matrix&, const std::vector<double>& b, int)
{
    return b;
}
inline std::vector<double> lapack_min_norm(const matrix&, const std::vector<double>&, int, int n,
                                           double = -1.0)
{
    return std::vector<double>(n);
}
inline std::vector<double> lapack_singular_values(const matrix&, int m, int n)
{
    return std::vector<double>(m < n ? m : n);
}
inline std::vector<double> lapack_bidiagonal_values(std::vector<double> d, std::vector<double>)
{
    return d;
}
#endif

}  // namespace linear_reference

#endif

#include "linear/dqds_values.h"

#include "linear/safe_hypotenuse.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

const double eps = std::numeric_limits<double>::epsilon();
// The bottom eigenvalue sigma + q_n of a block leaves it once its coupling e_{n-1} is
// below this share of it, and the bottom pair once the coupling above it is below this
// share of sigma. Dropping a coupling e moves an eigenvalue by about q e / gap (q the
// entry above): the share is small enough for a gap as narrow as 10^-6 of the entry
// and still a fraction of a rounding.
const double coupling_share = (100.0 * eps) * (100.0 * eps);
// A bidiagonal entry below this share of the norm counts as zero here: its square
// would leave the double range.
const double square_floor = 0x1p-480;
// The first trial shift after an eigenvalue leaves lies this share under the upper
// bound; each accepted shift squares it (down to the last), a refused one starts over.
const double first_margin = 0.25;
const double last_margin = 0x1p-50;
// Transforms allowed for each eigenvalue before the iteration gives up.
const int transforms_per_value = 30;

// Whether an entry of the bidiagonal counts as zero: the relative test of the sweeps.
struct negligibility {
    double norm;
    double threshold;

    bool operator()(double x) const { return x == 0.0 || x / norm < threshold || x / norm < square_floor; }
};

// Row i of the bidiagonal (w, e: e[k] couples w[k - 1] and w[k]) holds f = e[i + 1]
// once w[i] is zero: rotating row i against rows i + 1, i + 2, .. moves f on to the
// right until it is negligible or leaves the matrix. Rotations from the left keep the
// singular values; magnitudes are kept (turning a row's sign keeps them too).
void clear_row(double* w, double* e, int n, int i, const negligibility& negligible)
{
    double f = e[i + 1];
    e[i + 1] = 0.0;
    for (int j = i + 1; j < n; ++j) {
        const double h = safe_hypotenuse(f, w[j]);
        const double c = w[j] / h;
        const double s = f / h;
        w[j] = h;
        if (j + 1 == n)
            break;
        f = s * e[j + 1];
        e[j + 1] *= c;
        if (negligible(f))
            break;
    }
}

// Column i holds f = e[i] once w[i] is zero: rotating column i against columns
// i - 1, i - 2, .. moves f up until it is negligible or leaves the matrix.
void clear_column(double* w, double* e, int i, const negligibility& negligible)
{
    double f = e[i];
    e[i] = 0.0;
    for (int j = i - 1; j >= 0; --j) {
        const double h = safe_hypotenuse(f, w[j]);
        const double c = w[j] / h;
        const double s = f / h;
        w[j] = h;
        if (j == 0)
            break;
        f = s * e[j];
        e[j] *= c;
        if (negligible(f))
            break;
    }
}

// The two eigenvalues of the qd pair (q0, e0, q1): trace q0 + e0 + q1, determinant
// q0 q1; the smaller from the determinant, so that it keeps its relative accuracy.
void pair_values(double q0, double e0, double q1, double& larger, double& smaller)
{
    const double d = q0 - q1 + e0;
    larger = 0.5 * (q0 + e0 + q1 + std::sqrt(d * d + 4.0 * q1 * e0));
    smaller = larger > 0.0 ? (q0 / larger) * q1 : 0.0;
}

// One differential qd transform with shift tau of q[0..m-1], e[0..m-2] (e[k] couples
// q[k] and q[k + 1]) into qn, en: the factors of the reversed product less tau. False
// (qn, en partial) when a pivot goes negative, that is when tau passes the smallest
// eigenvalue. dmin receives the smallest pivot, which is never under the new smallest
// eigenvalue. With bounded set, lower receives 1 / trace of the new matrix's inverse,
// which is never over it (one Newton step on the characteristic polynomial from 0).
// emin receives the smallest of en (0 when one underflowed: the block splits there).
template <bool bounded>
bool transform(const double* q, const double* e, int m, double tau, double* qn, double* en, double& dmin,
               double& lower, double& emin)
{
    double d = q[0] - tau;
    if (!(d >= 0.0))
        return false;
    dmin = d;
    double smallest = std::numeric_limits<double>::infinity();
    double chain = 1.0;  // the sum over i <= k of the products of en[j] / qn[j], j = i .. k - 1
    double trace = 0.0;
    for (int k = 0; k + 1 < m; ++k) {
        const double s = d + e[k];
        const double t = q[k + 1] / s;
        qn[k] = s;
        en[k] = e[k] * t;
        smallest = std::min(smallest, en[k]);
        d = d * t - tau;
        if (!(d >= 0.0))
            return false;
        dmin = std::min(dmin, d);
        if (bounded) {
            trace += chain / s;
            chain = 1.0 + (en[k] / s) * chain;
        }
    }
    qn[m - 1] = d;
    emin = smallest;
    if (bounded)
        lower = d > 0.0 ? 1.0 / (trace + chain / d) : 0.0;
    return true;
}

bool block_values(std::vector<double>& q, std::vector<double>& e, int m, double sigma, double* out);

// The bottom of the block leaves while it can: one eigenvalue at a time, or two
// when the coupling above the bottom pair is negligible. m shrinks; true when the
// whole block has left.
bool take_bottom(const std::vector<double>& q, const std::vector<double>& e, int& m, double sigma, double* out)
{
    for (;;) {
        if (m == 1) {
            out[0] = std::sqrt(sigma + q[0]);
            return true;
        }
        const double above = q[m - 2];
        const double bottom = q[m - 1];
        const double coupling = e[m - 2];
        if (coupling <= coupling_share * (sigma + bottom)) {
            out[m - 1] = std::sqrt(sigma + bottom);
            --m;
            continue;
        }
        if (m == 2 || e[m - 3] <= coupling_share * sigma) {
            double larger = 0.0;
            double smaller = 0.0;
            pair_values(above, coupling, bottom, larger, smaller);
            out[m - 2] = std::sqrt(sigma + larger);
            out[m - 1] = std::sqrt(sigma + smaller);
            m -= 2;
            if (m == 0)
                return true;
            continue;
        }
        return false;
    }
}

// The eigenvalues of the positive qd block q, e (m entries) plus sigma, as square
// roots into out. Shifts: a trial just under the upper bound the last transform left
// (its smallest pivot), closer each time it is accepted; when refused, the lower
// bound, which is never refused but in rounding (then no shift). False when the
// eigenvalues do not converge.
bool block_values(std::vector<double>& q, std::vector<double>& e, int m, double sigma, double* out)
{
    std::vector<double> qn(q.size());
    std::vector<double> en(e.size());
    int budget = transforms_per_value * m;
    double lower = 0.0;
    double upper = q[m - 1];
    double margin = first_margin;
    // Whether a coupling of the block may be 0: at the start, after a split (the part
    // above may hold another) and after a transform whose smallest coupling is.
    bool may_split = true;
    for (;;) {
        const int before = m;
        if (take_bottom(q, e, m, sigma, out))
            return true;
        if (m != before) {
            upper = q[m - 1];
            margin = first_margin;
        }
        // A coupling that underflowed splits the block: the part below goes on its own.
        bool split = false;
        for (int k = m - 2; may_split && k >= 0; --k)
            if (e[k] == 0.0) {
                std::vector<double> below_q(q.begin() + k + 1, q.begin() + m);
                std::vector<double> below_e(e.begin() + k + 1, e.begin() + m);
                if (!block_values(below_q, below_e, m - k - 1, sigma, out + k + 1))
                    return false;
                m = k + 1;
                upper = q[m - 1];
                margin = first_margin;
                split = true;
                break;
            }
        may_split = split;
        if (m < 3)
            continue;
        if (--budget < 0)
            return false;
        double dmin = 0.0;
        double emin = 0.0;
        double shift = upper * (1.0 - margin);
        if (shift > lower && transform<false>(q.data(), e.data(), m, shift, qn.data(), en.data(), dmin, lower, emin)) {
            lower = 0.0;
            margin = std::max(margin * margin, last_margin);
        } else {
            shift = lower;
            if (!transform<true>(q.data(), e.data(), m, shift, qn.data(), en.data(), dmin, lower, emin)) {
                shift = 0.0;
                if (!transform<true>(q.data(), e.data(), m, 0.0, qn.data(), en.data(), dmin, lower, emin))
                    return false;
            }
            margin = first_margin;
        }
        sigma += shift;
        q.swap(qn);
        e.swap(en);
        upper = dmin;
        may_split = emin == 0.0;
    }
}

}  // namespace

int dqds_singular_values(double* w, double* e, int n, const tolerance_source& zero)
{
    if (n < 1 || !w || !e)
        return 0;
    e[0] = 0.0;
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(w[i]) || !std::isfinite(e[i]))
            return 0;
        w[i] = std::fabs(w[i]);
        e[i] = std::fabs(e[i]);
        norm = std::max(norm, w[i] + e[i]);
    }
    if (norm == 0.0)
        return 1;
    const negligibility negligible{norm, zero()};
    for (int i = 1; i < n; ++i)
        if (negligible(e[i]))
            e[i] = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!negligible(w[i]))
            continue;
        w[i] = 0.0;
        if (i + 1 < n && e[i + 1] != 0.0)
            clear_row(w, e, n, i, negligible);
        if (i > 0 && e[i] != 0.0)
            clear_column(w, e, i, negligible);
    }

    std::vector<double> q;
    std::vector<double> coupling;
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && e[end] != 0.0)
            ++end;
        const int m = end - start;
        if (m > 1) {
            // The squares of the block scaled by the power of two of its largest entry.
            double largest = 0.0;
            for (int k = start; k < end; ++k)
                largest = std::max({largest, w[k], k > start ? e[k] : 0.0});
            const int exponent = std::ilogb(largest);
            q.resize(static_cast<std::size_t>(m));
            coupling.assign(static_cast<std::size_t>(m), 0.0);
            for (int k = 0; k < m; ++k) {
                const double x = std::scalbn(w[start + k], -exponent);
                q[k] = x * x;
                if (k + 1 < m) {
                    const double y = std::scalbn(e[start + k + 1], -exponent);
                    coupling[k] = y * y;
                }
            }
            if (!block_values(q, coupling, m, 0.0, w + start))
                return 0;
            for (int k = start; k < end; ++k)
                w[k] = std::scalbn(w[k], exponent);
        }
        start = end;
    }
    return 1;
}

/*
 * Stores a B-spline's knots as distinct values with reduced end multiplicities, and derives the
 * full vector and control point count from them. Knots are appended unchecked, in the caller's
 * order; sanity is the separate test that the sequence can carry a curve.
 */
#include "fh_knots.h"

#include "bl_error.h"

void FH_KnotSeq::add(double knot, int multiplicity)
{
    breaks_.push_back({knot, multiplicity});
}

double FH_KnotSeq::brk(int i) const
{
    BL_ASSERT(i >= 0 && i < n_brk());
    return breaks_[static_cast<std::size_t>(i)].knot;
}

int FH_KnotSeq::mult(int i) const
{
    BL_ASSERT(i >= 0 && i < n_brk());
    return breaks_[static_cast<std::size_t>(i)].multiplicity;
}

int FH_KnotSeq::mult_sum() const
{
    int sum = 0;
    for (const Break& b : breaks_)
        sum += b.multiplicity;
    return sum;
}

int FH_KnotSeq::n_cp() const
{
    if (breaks_.empty())
        return 0;
    // Restores the one knot missing at each end; a single break is both ends but is raised once,
    // as in knot_vector. A cubic with end multiplicities 3 and 3 gives 6 + 2 = 8, so 8 - 3 - 1 = 4
    // control points.
    const int full = mult_sum() + (breaks_.size() == 1 ? 1 : 2);
    return full - degree_ - 1 < 0 ? 0 : full - degree_ - 1;
}

std::vector<double> FH_KnotSeq::knot_vector() const
{
    std::vector<double> vector;
    const int last = n_brk() - 1;
    for (int i = 0; i <= last; ++i) {
        int count = breaks_[static_cast<std::size_t>(i)].multiplicity;
        if (i == 0)
            ++count;
        // Without the last > 0 test a lone knot would be raised twice and disagree with n_cp.
        if (i == last && last > 0)
            ++count;
        for (int k = 0; k < count; ++k)
            vector.push_back(breaks_[static_cast<std::size_t>(i)].knot);
    }
    return vector;
}

int FH_KnotSeq::sanity() const
{
    if (degree_ < 1 || n_brk() < 2)
        return 0;
    const int last = n_brk() - 1;
    for (int i = 0; i <= last; ++i) {
        const Break& b = breaks_[static_cast<std::size_t>(i)];
        const bool end = i == 0 || i == last;
        if (end ? (b.multiplicity < 0 || b.multiplicity > degree_)
                : (b.multiplicity < 1 || b.multiplicity > degree_ + 1))
            return 0;
        // Written as a negated "greater" so that a NaN knot fails too, as do equal or falling
        // knots.
        if (i > 0 && !(b.knot > breaks_[static_cast<std::size_t>(i - 1)].knot))
            return 0;
    }
    return n_cp() >= degree_ + 1 ? 1 : 0;
}

bool FH_KnotSeq::operator==(const FH_KnotSeq& other) const
{
    if (degree_ != other.degree_ || n_brk() != other.n_brk())
        return false;
    for (int i = 0; i < n_brk(); ++i)
        if (brk(i) != other.brk(i) || mult(i) != other.mult(i))
            return false;
    return true;
}

/*
 * Evaluates B-spline curves and conics and checks that a B-spline's data fit together. Control
 * points are stored already multiplied by their weights, so B-spline evaluation blends all four
 * coordinates and divides by the weight only at the end. The conics compute points directly from
 * their centre or vertex and axis vectors.
 */
#include "fh_curve.h"

#include <algorithm>
#include <cmath>

FH_Pt4 FH_Pt4::homogeneous(double x, double y, double z, double w)
{
    FH_Pt4 p;
    p.x_ = x;
    p.y_ = y;
    p.z_ = z;
    p.w_ = w;
    return p;
}

FH_Pt3 FH_Pt4::point() const
{
    BL_ASSERT(w_ != 0.0);
    return {x_ / w_, y_ / w_, z_ / w_};
}

FH_Bs3Curve::FH_Bs3Curve(FH_KnotSeq knots, FH_4dCPvector control_points, int closed_flag)
    : closed(closed_flag), knots_(std::move(knots)), control_points_(std::move(control_points))
{
}

FH_CatDesc FH_Bs3Curve::name() const
{
    return FH_CatDesc("FH_Bs3Curve");
}

int FH_Bs3Curve::sanity() const
{
    if (!knots_.sanity() || knots_.n_cp() != n_cp())
        return 0;
    // Written as !(w > 0) so that a NaN weight is rejected as well.
    for (const FH_Pt4& p : control_points_)
        if (!(p.w() > 0.0) || !std::isfinite(p.w()) || !std::isfinite(p.x()) || !std::isfinite(p.y()) ||
            !std::isfinite(p.z()))
            return 0;
    return 1;
}

int FH_Bs3Curve::is_rational() const
{
    // Compares each weight with the first, within a relative tolerance; equal weights other than 1
    // still count as not rational.
    for (const FH_Pt4& p : control_points_)
        if (std::fabs(p.w() - control_points_.front().w()) > FH_Prop::real_fuzz() * std::fabs(p.w()))
            return 1;
    return 0;
}

void FH_Bs3Curve::fix_periodicity()
{
    // Zero end weights are turned away here because point() would assert on them.
    if (control_points_.size() < 2 || control_points_.front().w() == 0.0 || control_points_.back().w() == 0.0)
        return;
    if ((control_points_.front().point() - control_points_.back().point()).norm() <= FH_Prop::pos_fuzz())
        closed = 1;
}

double FH_Bs3Curve::start() const
{
    const std::vector<double> u = knots_.knot_vector();
    BL_ASSERT(static_cast<int>(u.size()) > degree());
    // With degree 2, 5 control points and knots 0 0 0 1 2 3 3 3, the range runs from u[2] = 0 to
    // u[5] = 3.
    return u[static_cast<std::size_t>(degree())];
}

double FH_Bs3Curve::end() const
{
    const std::vector<double> u = knots_.knot_vector();
    BL_ASSERT(static_cast<int>(u.size()) > n_cp());
    return u[static_cast<std::size_t>(n_cp())];
}

FH_Pt3 FH_Bs3Curve::evaluate(double t) const
{
    BL_ASSERT(sanity());
    const std::vector<double> u = knots_.knot_vector();
    const int p = degree();
    const int n = n_cp();
    t = std::min(std::max(t, start()), end());
    // The span k with u[k] <= t < u[k + 1], the last non-empty span at the end.
    int k = p;
    // With those knots, t = 1.5 stops at k = 3. For t = 3 the bound k + 1 < n stops at k = 4, the
    // span from 2 to 3.
    while (k + 1 < n && u[static_cast<std::size_t>(k + 1)] <= t)
        ++k;
    struct H {
        double x, y, z, w;
    };
    std::vector<H> d;
    for (int j = 0; j <= p; ++j) {
        const FH_Pt4& c = control_points_[static_cast<std::size_t>(k - p + j)];
        d.push_back({c.x(), c.y(), c.z(), c.w()});
    }
    // De Boor's algorithm: each round blends neighbouring points, and the last one ends up in
    // d[p]. Running j downwards keeps d[j - 1] at its value from the previous round until it has
    // been used.
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j) {
            const double lo = u[static_cast<std::size_t>(k - p + j)];
            const double hi = u[static_cast<std::size_t>(k + 1 + j - r)];
            // Coinciding knots give an empty interval; the factor 0 avoids dividing by zero.
            const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
            H& e = d[static_cast<std::size_t>(j)];
            const H& f = d[static_cast<std::size_t>(j - 1)];
            e = {(1 - a) * f.x + a * e.x, (1 - a) * f.y + a * e.y, (1 - a) * f.z + a * e.z, (1 - a) * f.w + a * e.w};
        }
    const H& r = d[static_cast<std::size_t>(p)];
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

FH_CatDesc FH_Ellipse::name() const
{
    return FH_CatDesc("FH_Ellipse");
}

FH_Pt3 FH_Ellipse::minor_axis() const
{
    FH_Pt3 n = normal_;
    n.normalize();
    // The normal is made unit length in a copy, so the result's length depends only on the major
    // axis and the ratio.
    return (n * major_axis_) * ratio_;
}

FH_Pt3 FH_Ellipse::evaluate(double t) const
{
    return centre_ + major_axis_ * std::cos(t) + minor_axis() * std::sin(t);
}

FH_CatDesc FH_Hyperbola::name() const
{
    return FH_CatDesc("FH_Hyperbola");
}

FH_Pt3 FH_Hyperbola::evaluate(double t) const
{
    // As cosh t is at least 1, this traces only the branch on the major axis vector's side; t = 0
    // gives its vertex.
    return centre_ + major_axis_ * std::cosh(t) + minor_axis_ * std::sinh(t);
}

FH_CatDesc FH_Parabola::name() const
{
    return FH_CatDesc("FH_Parabola");
}

FH_Pt3 FH_Parabola::evaluate(double t) const
{
    FH_Pt3 x = ref_;
    FH_Pt3 y = third_;
    x.normalize();
    y.normalize();
    // With focal distance 2, t = 3 lies 18 along x and 12 along y from the vertex.
    return location_ + (x * (t * t) + y * (2.0 * t)) * focal_;
}

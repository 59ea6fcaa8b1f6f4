/*
 * Computes points on analytic, swept and B-spline surfaces from a parameter pair (u, v). The
 * sphere, cone and torus build an FH_SurfaceFrame from their stored vectors at each evaluation,
 * turn u into a radial direction and use v for the position in the plane of that direction and the
 * axis. The swept surfaces get a curve point at u through fh_curve_point and move it by v in
 * point_over. The B-spline surface blends the homogeneous control points chosen by basis() and
 * divides by the weight at the end. In this vector arithmetic, * between two vectors is the cross
 * product and % the dot product.
 */
#include "fh_surface.h"

#include "bl_error.h"

#include <algorithm>
#include <cmath>

FH_SurfaceFrame::FH_SurfaceFrame(const FH_Pt3& axis, const FH_Pt3& ref)
{
    // The order matters: x is made perpendicular to the unit z, and y is the cross product of the
    // two. With axis (0,0,2) and ref (3,0,4), z is (0,0,1), ref % z is 4, the remainder (3,0,0)
    // gives x = (1,0,0), and y is (0,1,0).
    z = axis;
    if (z.normalize() == 0.0)
        z = FH_Pt3(0.0, 0.0, 1.0);
    x = ref - z * (ref % z);
    // A reference parallel to the axis, or a zero one, leaves next to nothing after the
    // projection, and scaling that up would give a direction made of rounding noise.
    if (x.normalize() <= FH_Prop::real_fuzz())
        x = z.orthogonal();
    y = z * x;
}

FH_Pt3 FH_SurfaceFrame::radial(double u) const
{
    return x * std::cos(u) + y * std::sin(u);
}

FH_CatDesc FH_Sphere::name() const
{
    return FH_CatDesc("FH_Sphere");
}

FH_Pt3 FH_Sphere::evaluate(double u, double v) const
{
    // v acts as a latitude: 0 lies on the equator, and at plus or minus a quarter turn the radial
    // part vanishes, so every u gives the same pole.
    const FH_SurfaceFrame f(axis_, ref_);
    return centre_ + f.radial(u) * (radius_ * std::cos(v)) + f.z * (radius_ * std::sin(v));
}

FH_CatDesc FH_Cone::name() const
{
    return FH_CatDesc("FH_Cone");
}

int FH_Cone::is_cylinder() const
{
    return BL_Func::equal(sine_, 0.0, FH_Prop::real_fuzz());
}

FH_Pt3 FH_Cone::evaluate(double u, double v) const
{
    BL_ASSERT(!BL_Func::equal(cosine_, 0.0, FH_Prop::real_fuzz()));
    const FH_SurfaceFrame f(axis_, major_);
    // v is the height along the axis, not the distance along the slanted side, so the radius
    // changes by the tangent of the half angle per unit of v. With radius 2, sine 0.6, cosine 0.8
    // and v = 4 the radius is 2 + 3 = 5.
    return centre_ + f.radial(u) * (radius() + v * sine_ / cosine_) + f.z * v;
}

FH_CatDesc FH_Torus::name() const
{
    return FH_CatDesc("FH_Torus");
}

FH_Pt3 FH_Torus::evaluate(double u, double v) const
{
    const FH_SurfaceFrame f(axis_, ref_);
    return centre_ + f.radial(u) * (major_ + minor_ * std::cos(v)) + f.z * (minor_ * std::sin(v));
}

FH_Pt3 fh_curve_point(const FH_Curve3D& curve, double t)
{
    // The casts are unchecked, so each type() value must belong to exactly the class named in its
    // case. A new curve type needs its own case here before the swept surfaces can evaluate it.
    switch (curve.type()) {
    case FH_LINE_CURVE:
        return static_cast<const FH_Line&>(curve).evaluate(t);
    case FH_ELLIPSE_CURVE:
        return static_cast<const FH_Ellipse&>(curve).evaluate(t);
    case FH_BSPLINE_CURVE:
        return static_cast<const FH_Bs3Curve&>(curve).evaluate(t);
    case FH_HYPERBOLA_CURVE:
        return static_cast<const FH_Hyperbola&>(curve).evaluate(t);
    case FH_PARABOLA_CURVE:
        return static_cast<const FH_Parabola&>(curve).evaluate(t);
    default:
        BL_ASSERT(!"curve type without evaluation");
        return FH_Pt3();
    }
}

FH_Pt3 FH_ExtrudedSurface::evaluate(double u, double v) const
{
    BL_ASSERT(curve_);
    return point_over(fh_curve_point(*curve_, u), v);
}

FH_Pt3 FH_RevolvedSurface::evaluate(double u, double v) const
{
    BL_ASSERT(curve_);
    return point_over(fh_curve_point(*curve_, u), v);
}

FH_CatDesc FH_ExtrudedSurface::name() const
{
    return FH_CatDesc("FH_ExtrudedSurface");
}

FH_CatDesc FH_RevolvedSurface::name() const
{
    return FH_CatDesc("FH_RevolvedSurface");
}

FH_Pt3 FH_RevolvedSurface::point_over(const FH_Pt3& curve_point, double v) const
{
    FH_Pt3 k = axis_;
    // The condition also normalises k, and the formula below holds only for a unit axis.
    BL_ASSERT(k.normalize() > 0.0);
    // Rodrigues' rotation of the offset from the axis point.
    const FH_Pt3 p = curve_point - point_;
    const double c = std::cos(v), s = std::sin(v);
    // For k = (0,0,1), p = (1,0,0) and a quarter turn, the cosine term and the k % p term vanish
    // and k * p leaves the offset (0,1,0).
    return point_ + p * c + (k * p) * s + k * ((k % p) * (1.0 - c));
}

namespace {

// The non-zero basis functions of degree p at t over the full knot vector
// (n control points): N[0 .. p] belong to the control points span - p .. span.
int basis(const std::vector<double>& knots, int p, int n, double t, std::vector<double>& N)
{
    // The valid range runs from knots[p] to knots[n]; a parameter outside it gives the value at
    // the nearer end.
    t = std::min(std::max(t, knots[static_cast<std::size_t>(p)]), knots[static_cast<std::size_t>(n)]);
    int span = p;
    // Using >= steps over repeated knots, and the bound n - 1 keeps the upper end of the range in
    // the last span instead of running past it.
    while (span < n - 1 && t >= knots[static_cast<std::size_t>(span + 1)])
        ++span;
    N.assign(static_cast<std::size_t>(p + 1), 0.0);
    std::vector<double> left(static_cast<std::size_t>(p + 1)), right(static_cast<std::size_t>(p + 1));
    N[0] = 1.0;
    // Each pass raises the degree by one, in place; saved carries the share that moves to the next
    // function. For p = 1, knots 0 0 1 1 and t = 0.25, span is 1, left[1] is 0.25, right[1] is
    // 0.75, and N becomes 0.75, 0.25.
    for (int j = 1; j <= p; ++j) {
        left[static_cast<std::size_t>(j)] = t - knots[static_cast<std::size_t>(span + 1 - j)];
        right[static_cast<std::size_t>(j)] = knots[static_cast<std::size_t>(span + j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
            // Coinciding knots make the denominator zero; such a term counts as 0 by convention.
            const double temp = denominator == 0.0 ? 0.0 : N[static_cast<std::size_t>(r)] / denominator;
            N[static_cast<std::size_t>(r)] = saved + right[static_cast<std::size_t>(r + 1)] * temp;
            saved = left[static_cast<std::size_t>(j - r)] * temp;
        }
        N[static_cast<std::size_t>(j)] = saved;
    }
    return span;
}

bool finite_positive(const FH_Pt4& p)
{
    return p.w() > 0.0 && std::isfinite(p.w()) && std::isfinite(p.x()) && std::isfinite(p.y()) &&
           std::isfinite(p.z());
}

bool same_point(const FH_Pt4& a, const FH_Pt4& b)
{
    // Compares the points in space, so two control points with different weights can still
    // coincide.
    return (a.point() - b.point()).norm() <= FH_Prop::pos_fuzz();
}

}  // namespace

FH_Bs3Surface::FH_Bs3Surface(FH_KnotSeq u_knots, FH_KnotSeq v_knots, FH_4dCPnet net, int u_closed_flag,
                             int v_closed_flag)
    : u_closed(u_closed_flag), v_closed(v_closed_flag), u_knots_(std::move(u_knots)), v_knots_(std::move(v_knots)),
      net_(std::move(net))
{
}

FH_CatDesc FH_Bs3Surface::name() const
{
    return FH_CatDesc("FH_Bs3Surface");
}

int FH_Bs3Surface::sanity() const
{
    if (!u_knots_.sanity() || !v_knots_.sanity() || n_u_cp() != u_knots_.n_cp())
        return 0;
    for (const FH_4dCPvector& row : net_) {
        // n_v_cp() looks at the first row only; this check makes its answer hold for the other
        // rows too.
        if (static_cast<int>(row.size()) != v_knots_.n_cp())
            return 0;
        for (const FH_Pt4& p : row)
            if (!finite_positive(p))
                return 0;
    }
    return 1;
}

int FH_Bs3Surface::is_rational() const
{
    if (net_.empty() || net_.front().empty())
        return 0;
    const double w = net_.front().front().w();
    for (const FH_4dCPvector& row : net_)
        for (const FH_Pt4& p : row)
            if (std::fabs(p.w() - w) > FH_Prop::real_fuzz() * std::fabs(p.w()))
                return 1;
    return 0;
}

void FH_Bs3Surface::fix_periodicity()
{
    if (net_.size() < 2 || net_.front().size() < 2)
        return;
    for (const FH_4dCPvector& row : net_)
        for (const FH_Pt4& p : row)
            if (p.w() == 0.0 || row.size() != net_.front().size())
                return;
    bool rows_meet = true, columns_meet = true;
    for (std::size_t j = 0; j < net_.front().size(); ++j)
        rows_meet = rows_meet && same_point(net_.front()[j], net_.back()[j]);
    for (const FH_4dCPvector& row : net_)
        columns_meet = columns_meet && same_point(row.front(), row.back());
    // A flag is only raised here, not cleared: one given to the constructor stays set even if the
    // ends do not meet.
    if (rows_meet)
        u_closed = 1;
    if (columns_meet)
        v_closed = 1;
}

FH_Pt3 FH_Bs3Surface::evaluate(double u, double v) const
{
    BL_ASSERT(sanity());
    const int p = u_degree(), q = v_degree();
    std::vector<double> Nu, Nv;
    const int su = basis(u_knots_.knot_vector(), p, n_u_cp(), u, Nu);
    const int sv = basis(v_knots_.knot_vector(), q, n_v_cp(), v, Nv);
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    for (int i = 0; i <= p; ++i)
        for (int j = 0; j <= q; ++j) {
            // basis() numbers its results from 0, so su - p and sv - q shift them to the first
            // control point that has influence.
            const FH_Pt4& c = net_[static_cast<std::size_t>(su - p + i)][static_cast<std::size_t>(sv - q + j)];
            const double b = Nu[static_cast<std::size_t>(i)] * Nv[static_cast<std::size_t>(j)];
            x += b * c.x();
            y += b * c.y();
            z += b * c.z();
            w += b * c.w();
        }
    // The sums are still multiplied by the weight. Sane weights are positive and the basis
    // functions are non-negative with sum 1, so w cannot vanish.
    return FH_Pt3(x / w, y / w, z / w);
}

// B-splines made from the framework's curves: the form in which the import
// hands loop edges to the model, whatever the file's curve kind.

#include "fh_curve.h"
#include "fh_surface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
// A conic arc is cut into pieces of at most this angle (a quarter turn), and
// a hyperbola's into pieces of at most this parameter length, so that the
// middle weights stay well away from zero.
constexpr double largest_arc = pi / 2;
constexpr double largest_hyperbola_piece = 1.0;
// Samples per knot span before a B-spline's nearest point is refined.
constexpr int samples_per_span = 16;

FH_Pt4 homogeneous(const FH_Pt3& p, double w)
{
    return FH_Pt4(p, w);
}

// A piecewise rational quadratic over parameter breaks t0 < t1 < ... with
// C0 joins: the pieces' end points and middle points with their weights.
FH_Bs3Curve quadratic_pieces(const std::vector<double>& breaks, const std::vector<FH_Pt3>& ends,
                             const std::vector<FH_Pt3>& middles, const std::vector<double>& weights)
{
    FH_KnotSeq knots(2);
    FH_4dCPvector points;
    for (std::size_t i = 0; i < breaks.size(); ++i) {
        knots.add(breaks[i], 2);  // ends: 3 in a full knot vector; joins: 2 (C0)
        points.push_back(homogeneous(ends[i], 1.0));
        if (i + 1 < breaks.size())
            points.push_back(homogeneous(middles[i], weights[i]));
    }
    return FH_Bs3Curve(knots, points, 0);
}

// An arc of an ellipse, or of a hyperbola (cosh and sinh for cos and sin),
// from a to b: each piece's middle control point is where the end tangents
// meet, with the weight cos (cosh) of half the piece.
FH_Bs3Curve conic_arc(const FH_Pt3& centre, const FH_Pt3& x, const FH_Pt3& y, double a, double b, bool hyperbolic)
{
    const double span = b - a;
    if (span < 0) {
        // Breaks must increase: the arc is made forwards and turned round.
        FH_Bs3Curve forwards = conic_arc(centre, x, y, b, a, hyperbolic);
        forwards.reverse();
        return forwards;
    }
    const double piece = hyperbolic ? largest_hyperbola_piece : largest_arc;
    const int count = std::max(1, static_cast<int>(std::ceil(std::fabs(span) / piece - 1e-9)));
    const double step = span / count;
    auto at = [&](double t) {
        return hyperbolic ? centre + x * std::cosh(t) + y * std::sinh(t) : centre + x * std::cos(t) + y * std::sin(t);
    };
    std::vector<double> breaks;
    std::vector<FH_Pt3> ends, middles;
    std::vector<double> weights;
    for (int i = 0; i <= count; ++i) {
        const double t = a + step * i;
        breaks.push_back(t);
        ends.push_back(at(t));
        if (i == count)
            break;
        const double m = t + step / 2;
        const double w = hyperbolic ? std::cosh(step / 2) : std::cos(step / 2);
        const FH_Pt3 direction =
            hyperbolic ? x * std::cosh(m) + y * std::sinh(m) : x * std::cos(m) + y * std::sin(m);
        middles.push_back(centre + direction * (1.0 / w));
        weights.push_back(w);
    }
    if (span == 0.0) {
        // A point: one piece over a unit parameter interval.
        breaks.back() = a + 1.0;
        middles.back() = ends.front();
        weights.back() = 1.0;
    }
    return quadratic_pieces(breaks, ends, middles, weights);
}

struct homogeneous_polygon {
    int degree;
    std::vector<double> u;       // full knot vector
    std::vector<FH_Pt4> points;  // homogeneous control points
};

homogeneous_polygon polygon_of(const FH_Bs3Curve& curve)
{
    return {curve.degree(), curve.knots().knot_vector(), curve.control_plgn()};
}

// Inserts the knot t once (Boehm's algorithm on homogeneous points).
void insert_knot(homogeneous_polygon& c, double t)
{
    const int p = c.degree;
    const int n = static_cast<int>(c.points.size());
    int k = p;
    while (k + 1 < n && c.u[static_cast<std::size_t>(k + 1)] <= t)
        ++k;
    std::vector<FH_Pt4> points;
    for (int i = 0; i <= n; ++i) {
        if (i <= k - p) {
            points.push_back(c.points[static_cast<std::size_t>(i)]);
        } else if (i > k) {
            points.push_back(c.points[static_cast<std::size_t>(i - 1)]);
        } else {
            const double lo = c.u[static_cast<std::size_t>(i)], hi = c.u[static_cast<std::size_t>(i + p)];
            const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
            const FH_Pt4& q = c.points[static_cast<std::size_t>(i)];
            const FH_Pt4& r = c.points[static_cast<std::size_t>(i - 1)];
            points.push_back(FH_Pt4::homogeneous(a * q.x() + (1 - a) * r.x(), a * q.y() + (1 - a) * r.y(),
                                                 a * q.z() + (1 - a) * r.z(), a * q.w() + (1 - a) * r.w()));
        }
    }
    c.points = points;
    c.u.insert(std::upper_bound(c.u.begin(), c.u.end(), t), t);
}

int multiplicity(const homogeneous_polygon& c, double t)
{
    return static_cast<int>(std::count(c.u.begin(), c.u.end(), t));
}

// The B-spline's piece over [a, b] within its range, clamped at both ends.
FH_Bs3Curve bspline_piece(const FH_Bs3Curve& curve, double a, double b)
{
    homogeneous_polygon c = polygon_of(curve);
    const int p = c.degree;
    while (multiplicity(c, a) < p)
        insert_knot(c, a);
    while (multiplicity(c, b) < p)
        insert_knot(c, b);
    const auto first_a = std::lower_bound(c.u.begin(), c.u.end(), a) - c.u.begin();
    const auto first_b = std::lower_bound(c.u.begin(), c.u.end(), b) - c.u.begin();
    // With p equal knots at a (starting at index f), only the basis function
    // of control point f + m - p - 1 is nonzero there; at b, that of g - 1.
    const long start = static_cast<long>(first_a) + multiplicity(c, a) - p - 1;
    const long end = static_cast<long>(first_b) - 1;
    FH_KnotSeq knots(p);
    knots.add(a, p);
    for (std::size_t i = static_cast<std::size_t>(first_a); i < c.u.size(); ++i) {
        const double knot = c.u[i];
        if (knot <= a || (i > 0 && c.u[i - 1] == knot))
            continue;
        if (knot >= b)
            break;
        knots.add(knot, multiplicity(c, knot));
    }
    knots.add(b, p);
    FH_4dCPvector points(c.points.begin() + start, c.points.begin() + end + 1);
    FH_Bs3Curve piece(knots, points, 0);
    BL_ASSERT(piece.sanity());
    return piece;
}

// The first B-spline followed by the second, joined where the first ends and
// the second starts (their common point), continuous there.
FH_Bs3Curve joined(const FH_Bs3Curve& first, const FH_Bs3Curve& second)
{
    const int p = first.degree();
    BL_ASSERT(second.degree() == p);
    const double shift = first.end() - second.start();
    // The second's weights are scaled so that the common point has one weight.
    const double scale = first.control_plgn().back().w() / second.control_plgn().front().w();
    FH_KnotSeq knots(p);
    const FH_KnotSeq& a = first.knots();
    const FH_KnotSeq& b = second.knots();
    for (int i = 0; i + 1 < a.n_brk(); ++i)
        knots.add(a.brk(i), a.mult(i));
    knots.add(first.end(), p);
    for (int i = 1; i < b.n_brk(); ++i)
        knots.add(b.brk(i) + shift, b.mult(i));
    FH_4dCPvector points = first.control_plgn();
    for (std::size_t i = 1; i < second.control_plgn().size(); ++i) {
        const FH_Pt4& q = second.control_plgn()[i];
        points.push_back(FH_Pt4::homogeneous(q.x() * scale, q.y() * scale, q.z() * scale, q.w() * scale));
    }
    FH_Bs3Curve curve(knots, points, 0);
    BL_ASSERT(curve.sanity());
    return curve;
}

// Its ends are one point (also for a periodic curve written with knots beyond
// its ends, whose first and last control points differ).
bool is_closed(const FH_Bs3Curve& curve)
{
    return (curve.evaluate(curve.start()) - curve.evaluate(curve.end())).norm() <= FH_Prop::pos_fuzz();
}

// Unit vectors of the parabola's axis and vertex tangent.
void parabola_frame(const FH_Parabola& parabola, FH_Pt3& x, FH_Pt3& y)
{
    x = parabola.ref();
    y = parabola.third();
    x.normalize();
    y.normalize();
}

}  // namespace

double fh_curve_parameter(const FH_Curve3D& curve, const FH_Pt3& p)
{
    switch (curve.type()) {
    case FH_LINE_CURVE: {
        const auto& line = static_cast<const FH_Line&>(curve);
        const double length2 = line.vector() % line.vector();
        return length2 > 0.0 ? ((p - line.point()) % line.vector()) / length2 : 0.0;
    }
    case FH_ELLIPSE_CURVE: {
        const auto& ellipse = static_cast<const FH_Ellipse&>(curve);
        const FH_Pt3 d = p - ellipse.centre();
        const FH_Pt3 x = ellipse.major_axis(), y = ellipse.minor_axis();
        return std::atan2((d % y) / (y % y), (d % x) / (x % x));
    }
    case FH_HYPERBOLA_CURVE: {
        const auto& hyperbola = static_cast<const FH_Hyperbola&>(curve);
        const FH_Pt3 y = hyperbola.minor_axis();
        return std::asinh(((p - hyperbola.centre()) % y) / (y % y));
    }
    case FH_PARABOLA_CURVE: {
        const auto& parabola = static_cast<const FH_Parabola&>(curve);
        FH_Pt3 x, y;
        parabola_frame(parabola, x, y);
        return ((p - parabola.location()) % y) / (2.0 * parabola.focal());
    }
    case FH_BSPLINE_CURVE: {
        // The distance is sampled along each knot span; the best sample's
        // neighbourhood is then narrowed by golden sections (the distance is
        // unimodal there once the samples are dense enough).
        const auto& bspline = static_cast<const FH_Bs3Curve&>(curve);
        const FH_KnotSeq& knots = bspline.knots();
        std::vector<double> samples;
        for (int i = 0; i + 1 < knots.n_brk(); ++i)
            for (int k = 0; k < samples_per_span; ++k)
                samples.push_back(knots.brk(i) + (knots.brk(i + 1) - knots.brk(i)) * k / samples_per_span);
        samples.push_back(bspline.end());
        auto distance = [&](double t) { return (bspline.evaluate(t) - p).norm(); };
        std::size_t best = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
            if (distance(samples[i]) < distance(samples[best]))
                best = i;
        double lo = samples[best > 0 ? best - 1 : 0], hi = samples[std::min(best + 1, samples.size() - 1)];
        const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
        for (int step = 0; step < 100 && hi - lo > 1e-15 * (1.0 + std::fabs(hi)); ++step) {
            const double m1 = hi - ratio * (hi - lo), m2 = lo + ratio * (hi - lo);
            if (distance(m1) <= distance(m2))
                hi = m2;
            else
                lo = m1;
        }
        return (lo + hi) / 2;
    }
    default:
        BL_ASSERT(!"curve type without parameters");
        return 0.0;
    }
}

FH_Bs3Curve FH_Bs3Curve::create(const FH_Curve3D& curve, const FH_Domain& domain)
{
    const double a = domain.low(), b = domain.high();
    switch (curve.type()) {
    case FH_LINE_CURVE: {
        const auto& line = static_cast<const FH_Line&>(curve);
        if (b < a) {
            FH_Bs3Curve forwards = create(curve, FH_Domain(b, a));
            forwards.reverse();
            return forwards;
        }
        FH_KnotSeq knots(1);
        knots.add(a, 1);
        knots.add(b > a ? b : a + 1.0, 1);
        return FH_Bs3Curve(knots, {homogeneous(line.evaluate(a), 1.0), homogeneous(line.evaluate(b), 1.0)}, 0);
    }
    case FH_ELLIPSE_CURVE: {
        const auto& ellipse = static_cast<const FH_Ellipse&>(curve);
        return conic_arc(ellipse.centre(), ellipse.major_axis(), ellipse.minor_axis(), a, b, false);
    }
    case FH_HYPERBOLA_CURVE: {
        const auto& hyperbola = static_cast<const FH_Hyperbola&>(curve);
        return conic_arc(hyperbola.centre(), hyperbola.major_axis(), hyperbola.minor_axis(), a, b, true);
    }
    case FH_PARABOLA_CURVE: {
        // A parabola is a polynomial quadratic: one piece, its middle point
        // where the end tangents meet.
        const auto& parabola = static_cast<const FH_Parabola&>(curve);
        if (b < a) {
            FH_Bs3Curve forwards = create(curve, FH_Domain(b, a));
            forwards.reverse();
            return forwards;
        }
        FH_Pt3 x, y;
        parabola_frame(parabola, x, y);
        const FH_Pt3 tangent = (x * (2.0 * a) + y * 2.0) * parabola.focal();
        return quadratic_pieces({a, b > a ? b : a + 1.0}, {parabola.evaluate(a), parabola.evaluate(b)},
                                {parabola.evaluate(a) + tangent * ((b - a) / 2)}, {1.0});
    }
    case FH_BSPLINE_CURVE: {
        const auto& bspline = static_cast<const FH_Bs3Curve&>(curve);
        BL_ASSERT(bspline.sanity());
        const double lo = std::max(std::min(a, b), bspline.start()), hi = std::min(std::max(a, b), bspline.end());
        FH_Bs3Curve piece = hi > lo ? bspline_piece(bspline, lo, hi) : bspline;
        if (b < a)
            piece.reverse();
        return piece;
    }
    default:
        BL_ASSERT(!"curve type without B-spline form");
        return FH_Bs3Curve(FH_KnotSeq(1), {}, 0);
    }
}

FH_Bs3Curve FH_Bs3Curve::create(const FH_Curve3D& curve, const FH_Pt3& start, const FH_Pt3& end)
{
    const bool same_point = (start - end).norm() <= FH_Prop::pos_fuzz();
    switch (curve.type()) {
    case FH_LINE_CURVE: {
        // The segment between the two points themselves.
        FH_KnotSeq knots(1);
        knots.add(0.0, 1);
        knots.add(1.0, 1);
        return FH_Bs3Curve(knots, {homogeneous(start, 1.0), homogeneous(end, 1.0)}, 0);
    }
    case FH_ELLIPSE_CURVE: {
        const double a = fh_curve_parameter(curve, start);
        double b = fh_curve_parameter(curve, end);
        if (same_point)
            b = a + 2 * pi;
        else if (b <= a)
            b += 2 * pi;
        return create(curve, FH_Domain(a, b));
    }
    case FH_BSPLINE_CURVE: {
        const auto& bspline = static_cast<const FH_Bs3Curve&>(curve);
        BL_ASSERT(bspline.sanity());
        double a = fh_curve_parameter(curve, start), b = fh_curve_parameter(curve, end);
        if (!is_closed(bspline))
            return create(curve, FH_Domain(a, b));
        // A closed curve: its ends are one point, the run may cross it.
        const double first = bspline.start(), last = bspline.end();
        const double near_end = 1e-12 * (1.0 + std::fabs(last - first));
        if (same_point || std::fabs(b - a) <= near_end) {
            if (a - first <= near_end || last - a <= near_end)
                return create(curve, FH_Domain(first, last));
            return joined(bspline_piece(bspline, a, last), bspline_piece(bspline, first, a));
        }
        if (b - first <= near_end && a > first)
            b = last;  // ends at the seam
        if (last - a <= near_end && b < last)
            a = first;  // starts at the seam
        if (b > a)
            return create(curve, FH_Domain(a, b));
        return joined(bspline_piece(bspline, a, last), bspline_piece(bspline, first, b));
    }
    default:
        return create(curve, FH_Domain(fh_curve_parameter(curve, start), fh_curve_parameter(curve, end)));
    }
}

void FH_Bs3Curve::reverse()
{
    std::reverse(control_points_.begin(), control_points_.end());
    const double first = knots_.brk(0), last = knots_.brk(knots_.n_brk() - 1);
    FH_KnotSeq turned(knots_.degree());
    for (int i = knots_.n_brk() - 1; i >= 0; --i)
        turned.add(first + last - knots_.brk(i), knots_.mult(i));
    knots_ = turned;
}

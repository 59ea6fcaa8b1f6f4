// Knot sequences in the framework's convention, B-spline evaluation against
// the basis-function definition, and the conics against their closed forms.

#include "fh_curve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares each coordinate by itself, so a failure names the axis that is off.
void expect_near(const FH_Pt3& a, const FH_Pt3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

// Cox-de Boor recursion for N(i, p) over the full knot vector u, with the
// last span closed at the right end.
double basis(const std::vector<double>& u, int i, int p, double t, double t_end)
{
    if (p == 0) {
        const double lo = u[static_cast<std::size_t>(i)], hi = u[static_cast<std::size_t>(i + 1)];
        // At the right end the half-open test below would give 0 for every span. Only the
        // non-empty span that ends there counts; lo < hi leaves out the zero-length spans of the
        // repeated end knots, so the functions still sum to 1.
        if (t == t_end)
            return (lo < hi && hi == t_end) ? 1.0 : 0.0;
        return lo <= t && t < hi ? 1.0 : 0.0;
    }
    double value = 0.0;
    const double a0 = u[static_cast<std::size_t>(i)], a1 = u[static_cast<std::size_t>(i + p)];
    const double b0 = u[static_cast<std::size_t>(i + 1)], b1 = u[static_cast<std::size_t>(i + p + 1)];
    // Repeated knots make the denominator zero. The term is then left out, which is the usual
    // reading of 0/0 as 0 in this recursion.
    if (a1 > a0)
        value += (t - a0) / (a1 - a0) * basis(u, i, p - 1, t, t_end);
    if (b1 > b0)
        value += (b1 - t) / (b1 - b0) * basis(u, i + 1, p - 1, t, t_end);
    return value;
}

// Reference value for evaluate: sums every control point times its basis function, without the
// shortcuts of de Boor's scheme. The stored x, y and z already include the weight, so the sums are
// divided by w once at the end.
FH_Pt3 direct(const FH_Bs3Curve& c, double t)
{
    const std::vector<double> u = c.knots().knot_vector();
    double x = 0, y = 0, z = 0, w = 0;
    for (int i = 0; i < c.n_cp(); ++i) {
        const double b = basis(u, i, c.degree(), t, c.end());
        const FH_Pt4& q = c.control_plgn()[static_cast<std::size_t>(i)];
        x += b * q.x();
        y += b * q.y();
        z += b * q.z();
        w += b * q.w();
    }
    return {x / w, y / w, z / w};
}

// Each pair is a break value and its multiplicity in the framework's count, where the two ends are
// one lower than in the full vector.
FH_KnotSeq seq(int degree, std::initializer_list<std::pair<double, int>> breaks)
{
    FH_KnotSeq k(degree);
    for (const auto& b : breaks)
        k.add(b.first, b.second);
    return k;
}

}  // namespace

TEST(FH_KnotSeq, EndMultiplicitiesAreOneLowerThanTheFullVector)
{
    const FH_KnotSeq k = seq(3, {{0.0, 3}, {0.5, 1}, {1.0, 3}});
    EXPECT_EQ(k.n_brk(), 3);
    // The sum is 3 + 1 + 3 = 7, and the number of control points follows as 7 - 3 + 1 = 5.
    EXPECT_EQ(k.mult_sum(), 7);
    EXPECT_EQ(k.n_cp(), 5);  // full vector 4 + 1 + 4 = 9 = 5 + 3 + 1
    EXPECT_EQ(k.knot_vector(), (std::vector<double>{0, 0, 0, 0, 0.5, 1, 1, 1, 1}));
    EXPECT_EQ(k.sanity(), 1);
    // An unclamped vector: ends 0 in the framework's count.
    const FH_KnotSeq uniform = seq(2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}});
    // Each end gains one knot, so a count of 0 still puts 0 and 4 into the vector once. The sum 3
    // gives 3 - 2 + 1 = 2 points.
    EXPECT_EQ(uniform.knot_vector(), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(uniform.n_cp(), 2);
    EXPECT_EQ(uniform.sanity(), 0);  // fewer points than degree + 1
}

TEST(FH_KnotSeq, SanityTable)
{
    struct Case {
        FH_KnotSeq knots;
        int sane;
    } cases[] = {
        {seq(1, {{0, 1}, {1, 1}}), 1},
        {seq(0, {{0, 1}, {1, 1}}), 0},                   // degree 0
        {seq(2, {{0, 2}}), 0},                           // one knot
        {seq(2, {{0, 2}, {0, 2}}), 0},                   // not increasing
        {seq(2, {{1, 2}, {0, 2}}), 0},                   // decreasing
        {seq(2, {{0, 3}, {1, 2}}), 0},                   // end above degree
        {seq(2, {{0, 2}, {0.5, 0}, {1, 2}}), 0},         // inner 0
        {seq(2, {{0, -1}, {1, 2}}), 0},                  // negative
        {seq(3, {{0, 3}, {0.5, 4}, {1, 3}}), 1},         // inner degree + 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.knots.sanity(), c.sane);
}

TEST(FH_Bs3Curve, DeBoorAgreesWithTheBasisFunctions)
{
    // A cubic with an inner double knot, weights not all 1.
    FH_4dCPvector cps = {FH_Pt4({0, 0, 0}, 1.0), FH_Pt4({1, 2, 0}, 0.5), FH_Pt4({3, 3, 1}, 2.0),
                         FH_Pt4({4, 0, 2}, 1.0), FH_Pt4({6, -1, 0}, 1.5), FH_Pt4({7, 1, 1}, 1.0)};
    // The multiplicities give 3 + 2 + 3 - 3 + 1 = 6, matching the six control points.
    FH_Bs3Curve curve(seq(3, {{0.0, 3}, {1.0, 2}, {2.5, 3}}), cps, 0);
    ASSERT_EQ(curve.sanity(), 1);
    EXPECT_EQ(curve.is_rational(), 1);
    EXPECT_EQ(curve.start(), 0.0);
    EXPECT_EQ(curve.end(), 2.5);
    // The samples take in both ends, the double knot at 1.0 and the inside of both spans.
    for (double t : {0.0, 0.3, 1.0, 1.7, 2.5})
        expect_near(curve.evaluate(t), direct(curve, t), 1e-12);
    // With full multiplicity at the ends the curve starts and stops exactly on its outer control
    // points, whatever their weights.
    expect_near(curve.evaluate(0.0), FH_Pt3(0, 0, 0));
    expect_near(curve.evaluate(2.5), FH_Pt3(7, 1, 1));
}

TEST(FH_Bs3Curve, BezierSegmentAndRationalQuarterCircle)
{
    // One cubic segment is the Bernstein form.
    FH_Bs3Curve cubic(seq(3, {{0, 3}, {1, 3}}),
                      {FH_Pt4({0, 0, 0}, 1), FH_Pt4({1, 1, 0}, 1), FH_Pt4({2, 1, 0}, 1), FH_Pt4({3, 0, 0}, 1)}, 0);
    EXPECT_EQ(cubic.is_rational(), 0);
    // At t = 0.25 the Bernstein sum comes to (0.75, 0.5625, 0).
    const double t = 0.25, s = 1 - t;
    expect_near(cubic.evaluate(t), FH_Pt3(0, 0, 0) * (s * s * s) + FH_Pt3(1, 1, 0) * (3 * s * s * t) +
                                       FH_Pt3(2, 1, 0) * (3 * s * t * t) + FH_Pt3(3, 0, 0) * (t * t * t));
    // Quadratic with the middle weight sqrt(2)/2: a quarter of the unit circle.
    const double w = std::sqrt(0.5);
    FH_Bs3Curve arc(seq(2, {{0, 2}, {1, 2}}), {FH_Pt4({1, 0, 0}, 1), FH_Pt4({1, 1, 0}, w), FH_Pt4({0, 1, 0}, 1)}, 0);
    // A constant distance from the origin shows that the arc is truly circular, which a polynomial
    // quadratic could not be.
    for (double u : {0.1, 0.5, 0.9})
        EXPECT_NEAR(arc.evaluate(u).norm(), 1.0, 1e-12);
    // At the middle, x = (0.25 + 0.5w) / (0.5 + 0.5w) = 0.6036 / 0.8536 = 0.7071, which is w
    // again, and y is the same by symmetry.
    expect_near(arc.evaluate(0.5), FH_Pt3(w, w, 0));
}

TEST(FH_Bs3Curve, SanityAndPeriodicity)
{
    FH_4dCPvector loop = {FH_Pt4({0, 0, 0}, 1), FH_Pt4({1, 0, 0}, 1), FH_Pt4({1, 1, 0}, 1), FH_Pt4({0, 0, 0}, 1)};
    FH_Bs3Curve closed(seq(2, {{0, 2}, {1, 1}, {2, 2}}), loop, 0);
    EXPECT_EQ(closed.sanity(), 1);
    EXPECT_EQ(closed.closed, 0);
    // Meeting end points alone do not set the flag; it stays 0 until this call compares them.
    closed.fix_periodicity();
    EXPECT_EQ(closed.closed, 1);
    FH_Bs3Curve short_one(seq(2, {{0, 2}, {1, 2}}), loop, 0);  // 3 points expected, 4 given
    EXPECT_EQ(short_one.sanity(), 0);
    // A point of weight 0 has no finite position, so sanity has to refuse the curve even though
    // its point count is right.
    loop[1] = FH_Pt4::homogeneous(1, 0, 0, 0);
    FH_Bs3Curve zero_weight(seq(2, {{0, 2}, {1, 1}, {2, 2}}), loop, 0);
    EXPECT_EQ(zero_weight.sanity(), 0);
    // The homogeneous form takes coordinates that already carry the weight: (2, 2, 0) over 2 is
    // (1, 1, 0).
    EXPECT_EQ(FH_Pt4::homogeneous(2, 2, 0, 2).point(), FH_Pt3(1, 1, 0));
}

TEST(FH_Conics, ClosedForms)
{
    const FH_Ellipse e(FH_Pt3(1, 2, 3), FH_Pt3(0, 0, 5), FH_Pt3(0, 20, 0), 0.5);
    // The minor axis is the unit normal crossed with the major axis, times the ratio: (0, 0, 1) x
    // (0, 20, 0) = (-20, 0, 0), halved to (-10, 0, 0). The normal's length of 5 must not enter.
    expect_near(e.minor_axis(), FH_Pt3(-10, 0, 0));
    for (double t : {0.0, 0.7, 2.0}) {
        const FH_Pt3 p = e.evaluate(t);
        // ((p - c) . y / 20)^2 + ((p - c) . x / 10)^2 = 1
        const FH_Pt3 d = p - FH_Pt3(1, 2, 3);
        EXPECT_NEAR(d.y() * d.y() / 400 + d.x() * d.x() / 100, 1.0, 1e-12);
        EXPECT_NEAR(d.z(), 0.0, 1e-12);
    }
    const FH_Hyperbola h(FH_Pt3(), FH_Pt3(0, 0, 1), FH_Pt3(2, 0, 0), FH_Pt3(0, 3, 0));
    for (double t : {-1.0, 0.0, 0.5}) {
        const FH_Pt3 p = h.evaluate(t);
        // The lengths 2 and 3 of the two axis vectors are the semi-axes, hence the divisors 4 and
        // 9.
        EXPECT_NEAR(p.x() * p.x() / 4 - p.y() * p.y() / 9, 1.0, 1e-12);
    }
    // Both direction vectors have length 2 while the focal length is given apart as 0.25. If their
    // length scaled the point, the relation below would fail.
    const FH_Parabola par(FH_Pt3(0, 0, 1), FH_Pt3(2, 0, 0), FH_Pt3(0, 2, 0), 0.25);
    for (double t : {-2.0, 0.0, 1.5}) {
        const FH_Pt3 p = par.evaluate(t);
        // x = y^2 / (4 f) in the parabola's own frame
        EXPECT_NEAR(p.x(), p.y() * p.y() / (4 * 0.25), 1e-12);
        EXPECT_EQ(p.z(), 1.0);
    }
}

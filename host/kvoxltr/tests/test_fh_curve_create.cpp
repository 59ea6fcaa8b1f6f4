// B-splines made from the framework's curves over a parameter interval or
// between two points: they run over the curve itself, from end to end, in
// the right direction, also across the seam of a closed curve.

#include "fh_curve.h"
#include "fh_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double pi = 3.14159265358979323846;

double distance(const FH_Pt3& a, const FH_Pt3& b)
{
    return (a - b).norm();
}

// The length of a B-spline, summed over a fine polygon.
double length_of(const FH_Bs3Curve& curve)
{
    double length = 0.0;
    FH_Pt3 previous = curve.evaluate(curve.start());
    for (int i = 1; i <= 2000; ++i) {
        const FH_Pt3 p = curve.evaluate(curve.start() + (curve.end() - curve.start()) * i / 2000.0);
        length += distance(p, previous);
        previous = p;
    }
    return length;
}

// Every point of the B-spline lies on the curve, and its points run along the
// curve's own parameter in the direction given (+1 or -1).
void expect_on_curve(const FH_Bs3Curve& made, const FH_Curve3D& curve, int direction, bool unwrap_angle)
{
    ASSERT_EQ(made.sanity(), 1);
    double previous = 0.0;
    for (int i = 0; i <= 50; ++i) {
        const double s = made.start() + (made.end() - made.start()) * i / 50.0;
        const FH_Pt3 p = made.evaluate(s);
        double t = fh_curve_parameter(curve, p);
        EXPECT_LT(distance(fh_curve_point(curve, t), p), 1e-10) << "at " << s;
        if (i > 0) {
            double step = t - previous;
            if (unwrap_angle)
                step = std::remainder(step, 2 * pi);
            EXPECT_GT(step * direction, -1e-12) << "at " << s;
        }
        previous = t;
    }
}

FH_Bs3Curve cubic(bool rational)
{
    FH_KnotSeq knots(3);
    knots.add(0.0, 3);
    knots.add(0.3, 1);
    knots.add(0.7, 2);
    knots.add(1.0, 3);
    return FH_Bs3Curve(knots,
                       {FH_Pt4(FH_Pt3(0, 0, 0), 1), FH_Pt4(FH_Pt3(1, 2, 0), rational ? 0.5 : 1),
                        FH_Pt4(FH_Pt3(2, -1, 1), rational ? 2.0 : 1), FH_Pt4(FH_Pt3(3, 1, 0), 1),
                        FH_Pt4(FH_Pt3(4, 3, 1), rational ? 0.7 : 1), FH_Pt4(FH_Pt3(5, 0, 2), 1),
                        FH_Pt4(FH_Pt3(6, 1, 0), 1)},
                       0);
}

// A closed cubic: a smooth loop whose first and last control points meet.
FH_Bs3Curve closed_loop()
{
    FH_KnotSeq knots(3);
    knots.add(0.0, 3);
    knots.add(1.0, 1);
    knots.add(2.0, 1);
    knots.add(3.0, 3);
    return FH_Bs3Curve(knots,
                       {FH_Pt4(FH_Pt3(0, 0, 0), 1), FH_Pt4(FH_Pt3(2, 0, 0), 1), FH_Pt4(FH_Pt3(3, 2, 0), 1),
                        FH_Pt4(FH_Pt3(1, 3, 1), 1), FH_Pt4(FH_Pt3(-1, 2, 0), 1), FH_Pt4(FH_Pt3(0, 0, 0), 1)},
                       0);
}

const FH_Line line(FH_Pt3(1, 2, 3), FH_Pt3(0.5, -1, 2));
const FH_Ellipse circle(FH_Pt3(1, 0, 0), FH_Pt3(0, 0, 2), FH_Pt3(0, 3, 0), 1.0);
const FH_Ellipse ellipse(FH_Pt3(0, 1, -1), FH_Pt3(1, 1, 0), FH_Pt3(0, 0, 4), 0.25);
const FH_Hyperbola hyperbola(FH_Pt3(0, 0, 0), FH_Pt3(0, 0, 1), FH_Pt3(2, 0, 0), FH_Pt3(0, 1, 0));
const FH_Parabola parabola(FH_Pt3(1, 1, 0), FH_Pt3(3, 0, 0), FH_Pt3(0, 0, 0.5), 0.4);
const FH_Bs3Curve polynomial = cubic(false);
const FH_Bs3Curve rational = cubic(true);

struct domain_case {
    const char* name;
    const FH_Curve3D& curve;
    double a, b;
    bool angle;
};

}  // namespace

TEST(Bs3CurveCreate, OverADomainTheBsplineIsTheCurveFromEndToEnd)
{
    const domain_case cases[] = {
        {"line", line, -1.0, 2.5, false},
        {"line backwards", line, 2.0, -1.0, false},
        {"quarter circle", circle, 0.0, pi / 2, true},
        {"circle across its seam", circle, 2.5, 2 * pi + 1.0, true},
        {"whole circle", circle, 0.0, 2 * pi, true},
        {"ellipse backwards", ellipse, 1.0, -2.0, true},
        {"hyperbola", hyperbola, -1.5, 2.0, false},
        {"parabola", parabola, -2.0, 1.0, false},
        {"parabola backwards", parabola, 1.0, -2.0, false},
        {"polynomial piece", polynomial, 0.2, 0.85, false},
        {"rational piece", rational, 0.3, 0.7, false},
        {"rational whole", rational, 0.0, 1.0, false},
        {"rational piece backwards", rational, 0.9, 0.1, false},
    };
    for (const domain_case& c : cases) {
        SCOPED_TRACE(c.name);
        const FH_Bs3Curve made = FH_Bs3Curve::create(c.curve, FH_Domain(c.a, c.b));
        EXPECT_LT(distance(made.evaluate(made.start()), fh_curve_point(c.curve, c.a)), 1e-12);
        EXPECT_LT(distance(made.evaluate(made.end()), fh_curve_point(c.curve, c.b)), 1e-12);
        expect_on_curve(made, c.curve, c.b >= c.a ? 1 : -1, c.angle);
    }
    // Conics become rational quadratics with pieces of at most a quarter turn.
    const FH_Bs3Curve whole = FH_Bs3Curve::create(circle, FH_Domain(0.0, 2 * pi));
    EXPECT_EQ(whole.degree(), 2);
    EXPECT_EQ(whole.n_cp(), 9);
    EXPECT_EQ(whole.is_rational(), 1);
    EXPECT_NEAR(length_of(whole), 2 * pi * 3, 1e-4);
    EXPECT_EQ(FH_Bs3Curve::create(line, FH_Domain(0, 1)).degree(), 1);
}

TEST(Bs3CurveCreate, BetweenTwoPointsTheRunFollowsTheCurveAndCrossesTheSeamsOfClosedOnes)
{
    // The circle of radius 3 about (1, 0, 0) at angles 3 and -3: the short
    // way across the seam at pi, in the curve's direction.
    const FH_Pt3 at3 = circle.evaluate(3.0), at_minus3 = circle.evaluate(-3.0);
    const FH_Bs3Curve short_arc = FH_Bs3Curve::create(circle, at3, at_minus3);
    EXPECT_NEAR(length_of(short_arc), 3 * (2 * pi - 6.0), 1e-6);  // polygon lengths: within about 1e-5
    EXPECT_LT(distance(short_arc.evaluate(short_arc.start()), at3), 1e-12);
    EXPECT_LT(distance(short_arc.evaluate(short_arc.end()), at_minus3), 1e-12);
    const FH_Bs3Curve long_arc = FH_Bs3Curve::create(circle, at_minus3, at3);
    EXPECT_NEAR(length_of(long_arc), 3 * 6.0, 1e-4);
    // One point twice: all the way round.
    const FH_Bs3Curve round = FH_Bs3Curve::create(circle, at3, at3);
    EXPECT_NEAR(length_of(round), 3 * 2 * pi, 1e-5);
    EXPECT_LT(distance(round.evaluate(round.end()), at3), 1e-12);

    // A line's run is the segment between the points, whichever way.
    const FH_Bs3Curve segment = FH_Bs3Curve::create(line, FH_Pt3(2, 0, 7), FH_Pt3(1, 2, 3));
    EXPECT_EQ(segment.evaluate(segment.start()), FH_Pt3(2, 0, 7));
    EXPECT_EQ(segment.evaluate(segment.end()), FH_Pt3(1, 2, 3));

    // An open B-spline: a run against the curve is its piece turned round.
    const FH_Pt3 p1 = rational.evaluate(0.8), p2 = rational.evaluate(0.25);
    const FH_Bs3Curve back = FH_Bs3Curve::create(rational, p1, p2);
    EXPECT_LT(distance(back.evaluate(back.start()), p1), 1e-9);
    EXPECT_LT(distance(back.evaluate(back.end()), p2), 1e-9);
    expect_on_curve(back, rational, -1, false);

    // A closed B-spline: across its seam, and all the way round from a point
    // that is not its seam.
    const FH_Bs3Curve loop = closed_loop();
    const FH_Pt3 q1 = loop.evaluate(2.5), q2 = loop.evaluate(0.5);
    const FH_Bs3Curve across = FH_Bs3Curve::create(loop, q1, q2);
    EXPECT_LT(distance(across.evaluate(across.start()), q1), 1e-9);
    EXPECT_LT(distance(across.evaluate(across.end()), q2), 1e-9);
    EXPECT_LT(distance(across.evaluate((across.start() + across.end()) / 2), loop.evaluate(3.0)), 0.5)
        << "the run goes through the seam";
    EXPECT_NEAR(length_of(across), length_of(FH_Bs3Curve::create(loop, FH_Domain(2.5, 3.0))) +
                                       length_of(FH_Bs3Curve::create(loop, FH_Domain(0.0, 0.5))),
                1e-6);
    const FH_Bs3Curve all_round = FH_Bs3Curve::create(loop, q2, q2);
    for (double s : {0.5, 1.0, 2.2, 3.0})
        EXPECT_LT(distance(all_round.evaluate(s), loop.evaluate(s)), 1e-12) << s;
    for (double s : {3.0, 3.2, 3.5})
        EXPECT_LT(distance(all_round.evaluate(s), loop.evaluate(s - 3.0)), 1e-12) << s;
    EXPECT_LT(distance(all_round.evaluate(all_round.start()), q2), 1e-9);
    const FH_Bs3Curve from_seam = FH_Bs3Curve::create(loop, loop.evaluate(0.0), loop.evaluate(0.0));
    EXPECT_EQ(from_seam.n_cp(), loop.n_cp());
}

// A closed cubic as other systems write periodic curves: uniform knots
// beyond its ends and its first control points repeated at the end.
TEST(Bs3CurveCreate, APeriodicCurveWrittenWithKnotsBeyondItsEndsIsClosedAcrossItsSeam)
{
    FH_KnotSeq knots(3);
    knots.add(0.0, 0);
    for (int k = 1; k <= 10; ++k)
        knots.add(k, 1);
    knots.add(11.0, 0);
    const FH_Pt3 p[] = {{0, 0, 0}, {4, -1, 0}, {6, 3, 1}, {2, 6, 0}, {-2, 3, 0}};
    FH_4dCPvector points;
    for (int i = 0; i < 8; ++i)
        points.emplace_back(p[i % 5], 1.0);
    const FH_Bs3Curve periodic(knots, points, 0);
    ASSERT_EQ(periodic.sanity(), 1);
    EXPECT_EQ(periodic.start(), 3.0);
    EXPECT_EQ(periodic.end(), 8.0);
    EXPECT_LT(distance(periodic.evaluate(3.0), periodic.evaluate(8.0)), 1e-12);
    const FH_Pt3 q1 = periodic.evaluate(7.5), q2 = periodic.evaluate(3.5);
    const FH_Bs3Curve across = FH_Bs3Curve::create(periodic, q1, q2);
    EXPECT_LT(distance(across.evaluate(across.start()), q1), 1e-9);
    EXPECT_LT(distance(across.evaluate(across.end()), q2), 1e-9);
    EXPECT_NEAR(length_of(across), length_of(FH_Bs3Curve::create(periodic, FH_Domain(7.5, 8.0))) +
                                       length_of(FH_Bs3Curve::create(periodic, FH_Domain(3.0, 3.5))),
                1e-5);
    // All the way round from a point off the seam, and its own range cut clamped.
    const FH_Bs3Curve round = FH_Bs3Curve::create(periodic, q2, q2);
    EXPECT_NEAR(length_of(round), length_of(periodic), 1e-4);
    const FH_Bs3Curve clamped = FH_Bs3Curve::create(periodic, FH_Domain(3.0, 8.0));
    EXPECT_EQ(clamped.knots().mult(0), 3);
    for (double t : {3.0, 4.2, 6.6, 8.0})
        EXPECT_LT(distance(clamped.evaluate(t), periodic.evaluate(t)), 1e-12) << t;
}

TEST(Bs3CurveCreate, ReverseTurnsTheCurveRoundOverTheSameRange)
{
    FH_Bs3Curve turned = rational;
    turned.reverse();
    EXPECT_EQ(turned.start(), rational.start());
    EXPECT_EQ(turned.end(), rational.end());
    for (double s : {0.0, 0.1, 0.35, 0.7, 1.0})
        EXPECT_LT(distance(turned.evaluate(s), rational.evaluate(1.0 - s)), 1e-12) << s;
    turned.reverse();
    ASSERT_EQ(turned.knots().n_brk(), rational.knots().n_brk());
    for (int i = 0; i < turned.knots().n_brk(); ++i) {
        EXPECT_NEAR(turned.knots().brk(i), rational.knots().brk(i), 1e-15);
        EXPECT_EQ(turned.knots().mult(i), rational.knots().mult(i));
    }
}

TEST(Bs3CurveCreate, NearestParametersOfConicsAndSplines)
{
    EXPECT_NEAR(fh_curve_parameter(line, line.evaluate(1.75)), 1.75, 1e-14);
    EXPECT_NEAR(fh_curve_parameter(ellipse, ellipse.evaluate(-2.5)), -2.5, 1e-14);
    EXPECT_NEAR(fh_curve_parameter(hyperbola, hyperbola.evaluate(1.2)), 1.2, 1e-14);
    EXPECT_NEAR(fh_curve_parameter(parabola, parabola.evaluate(-0.6)), -0.6, 1e-14);
    for (double t : {0.0, 0.123, 0.5, 0.7, 0.999, 1.0})
        EXPECT_NEAR(fh_curve_parameter(rational, rational.evaluate(t)), t, 1e-9) << t;
    // A point off the curve: its foot.
    EXPECT_NEAR(fh_curve_parameter(line, line.evaluate(0.5) + FH_Pt3(2, 1, 0)), 0.5, 1e-14);
}

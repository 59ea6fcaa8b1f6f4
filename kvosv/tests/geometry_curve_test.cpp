// Parametric curve computations against closed forms, finite differences and
// dense sampling written here.
#include "geometry/ellipse.h"
#include "geometry/parametric_curve.h"
#include "geometry_reference.h"
#include "model/engine_settings.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include "gcCurve_w.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using geometry_reference::pi;

// Settings of a current system whose angle scale the numerical solver set.
class scaled_settings {
public:
    // The old pointer goes into saved_ in the initializer list, before the body replaces it. The
    // global pointer then refers to a member of this object, so the guard has to stay alive until
    // the last computation that should see the scale.
    explicit scaled_settings(double angle_scale) : settings_(1e-8, 1e3), saved_(current_system::settings)
    {
        settings_.angle_scale = angle_scale;
        current_system::settings = &settings_;
    }
    // Runs on an early return from a failed ASSERT_ as well, so a test's angle scale does not
    // carry over into the next test. Nested guards unwind in reverse order, each restoring what it
    // found.
    ~scaled_settings() { current_system::settings = saved_; }

private:
    engine_settings settings_;
    engine_settings* saved_;
};

// A curve given by lambdas, which also records the parameters it is asked at.
class lambda_curve : public curve_evaluator {
public:
    using function = std::function<vector2(double)>;
    // With bounded left at 0, start and end have no effect, because limits() then returns before
    // handing them out. The lambdas accept parameters outside the limits too; nothing here clamps.
    lambda_curve(function p, function d1, function d2, int bounded = 0, double start = 0.0, double end = 0.0)
        : p_(std::move(p)), d1_(std::move(d1)), d2_(std::move(d2)), bounded_(bounded), start_(start), end_(end)
    {
    }
    void evaluate(double t, vector2& point, vector2& first, vector2& second) const override
    {
        // Recorded before the lambdas run, so the order of the list is the order of the calls, one
        // entry per evaluation.
        asked.push_back(t);
        point = p_(t);
        first = d1_(t);
        second = d2_(t);
    }
    // Returns 0 for an unbounded curve and leaves both arguments as the caller had them, so they
    // may be read only after a return of 1.
    int limits(double& start, double& end) const override
    {
        if (!bounded_)
            return 0;
        start = start_;
        end = end_;
        return 1;
    }
    // Mutable because evaluate() is const in the interface yet has to log its calls. The list is
    // not cleared between uses, so a test that counts evaluations needs a fresh curve.
    mutable std::vector<double> asked;

private:
    function p_, d1_, d2_;
    int bounded_;
    double start_, end_;
};

// y = t^3 / 3 - t, x = t: a wave with both curvatures.
lambda_curve wave(int bounded = 0, double start = 0.0, double end = 0.0)
{
    // C' has the constant x component 1, so its length is at least 1 and the unit tangent exists
    // at every t. C'' = (0, 2t) changes sign at t = 0, which gives the two curvatures.
    return lambda_curve([](double t) { return vector2(t, t * t * t / 3.0 - t); },
                        [](double t) { return vector2(1.0, t * t - 1.0); }, [](double t) { return vector2(0.0, 2.0 * t); },
                        bounded, start, end);
}

// Normalises C' directly, without curve_frame_at, so that it can serve as the independent
// reference for it. C' must not be zero at t, since the length is the divisor.
vector2 unit_tangent_at(const curve_evaluator& c, double t)
{
    vector2 p, d1, d2;
    c.evaluate(t, p, d1, d2);
    return d1 / d1.length();
}

vector2 point_of(const curve_evaluator& c, double t)
{
    vector2 p, d1, d2;
    c.evaluate(t, p, d1, d2);
    return p;
}

// The parameter of the curve point nearest q over [lo, hi], by sampling and
// golden-section refinement.
double nearest_by_sampling(const curve_evaluator& c, const vector2& q, double lo, double hi)
{
    // The grid only has to land in the right valley; the refinement supplies the accuracy. For a
    // window 1.6 wide the grid step is 8e-5, far coarser than the 1e-6 the caller asks for.
    const int n = 20000;
    double best = lo;
    double best_d = 1e300;
    for (int i = 0; i <= n; ++i) {
        const double t = lo + (hi - lo) * i / n;
        const double d = (point_of(c, t) - q).length();
        // The strict comparison keeps the first of several equal minima, so the lower parameter
        // wins a tie.
        if (d < best_d) {
            best_d = d;
            best = t;
        }
    }
    const double h = (hi - lo) / n;
    // The bracket is one grid step to each side of the best sample and is not cut off at lo or hi.
    // If the best sample is an end of the window, the curve is evaluated up to one step outside
    // it, so it must be defined there.
    return geometry_reference::golden_refine([&](double t) { return (point_of(c, t) - q).length(); }, best - h,
                                             best + h)
        .angle;
}

// Compares each component separately. A tolerance of 0.0 demands equal values, which the tests use
// where a point must be handed through or recomputed identically.
void expect_near(const vector2& a, const vector2& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

}  // namespace

// Checks the unit tangent u and its first and second derivatives by the parameter. The reference
// for du comes from differences of unit_tangent_at, while the one for ddu comes from differences
// of du itself, so the du check has to hold for the ddu check to mean anything.
TEST(GeometryCurve, FrameAgainstDifferences)
{
    lambda_curve c = wave();
    for (double t : {-1.7, -0.3, 0.4, 2.2}) {
        SCOPED_TRACE(t);
        vector2 p, d1, d2, u, du, ddu;
        curve_frame_at(c, t, p, d1, d2, &u, &du, &ddu);
        expect_near(u, unit_tangent_at(c, t), 1e-15);
        // The error of a central difference falls with h squared, about 1e-10 here, while rounding
        // adds roughly 1e-16 / h = 1e-11. Both stay well below the 1e-8 allowed for du.
        const double h = 1e-5;
        const vector2 fd = (unit_tangent_at(c, t + h) - unit_tangent_at(c, t - h)) / (2 * h);
        expect_near(du, fd, 1e-8);
        // Returns du at s, the fifth output after the point, C', C'' and u; the other outputs are
        // discarded.
        auto rate = [&](double s) {
            vector2 a, b, e, f, g;
            curve_frame_at(c, s, a, b, e, &f, &g);
            return g;
        };
        const vector2 fd2 = (rate(t + h) - rate(t - h)) / (2 * h);
        expect_near(ddu, fd2, 1e-4);
    }
}

TEST(GeometryCurve, ZeroFirstDerivativeKeepsTheZeroTangent)
{
    // Coefficients run from the constant term up, so this is x = t^3, y = 2 t^3. At t = 0 both C'
    // and C'' vanish, and normalising C' would divide zero by zero.
    const double cx[4] = {0, 0, 0, 1};
    const double cy[4] = {0, 0, 0, 2};
    gcCubic_w cubic(cx, cy, -1.0, 1.0);
    gc_curve_evaluator c(cubic, transform2(), 1);
    vector2 p, d1, d2, u, du;
    curve_frame_at(c, 0.0, p, d1, d2, &u, &du);
    // Exact zeros are expected, not a NaN or a direction guessed from nearby points. The contact
    // residuals below rest on this: a zero tangent makes them exactly 0 for a point and for a
    // line.
    EXPECT_EQ(u.x, 0.0);
    EXPECT_EQ(u.y, 0.0);
    const geometry_values g(plain_geometry::other(ZEM_PARAMETRIC, {}), &c);
    EXPECT_EQ(curve_contact_residual(g, plain_geometry::point({3, 4}), 0.0, 0.0, 0), 0.0);
    EXPECT_EQ(curve_contact_residual(g, plain_geometry::line({3, 4}, {1, 1}), 0.0, 0.0, 0), 0.0);
}

TEST(GeometryCurve, ThirdDerivativeSteps)
{
    // The expected step is the root of the angular resolution, multiplied by t once |t| exceeds 1.
    // It therefore takes the sign of t for large parameters, as -2h at t = -2, but is +h at t =
    // -0.5. At t = 1 both rules give h.
    const double h = std::sqrt(active_settings().res_angular);
    struct row {
        double t;
        double step;
    } rows[] = {{-2.0, -2.0 * h}, {3.0, 3.0 * h}, {0.5, h}, {-0.5, h}, {1.0, h}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.t);
        // Built anew for each row so that asked starts out empty and holds just the evaluations of
        // this one call.
        lambda_curve c([](double t) { return vector2(t, std::pow(t, 4)); },
                       [](double t) { return vector2(1, 4 * std::pow(t, 3)); },
                       [](double t) { return vector2(0, 12 * t * t); });
        const vector2 third = curve_third_derivative(c, r.t);
        // Must be an ASSERT, since the next lines index the list. Two evaluations mean a one-sided
        // difference of C'': with C'' = 12 t^2 and step s it yields 24 t + 12 s, so the tolerance
        // on the result has to cover 12 s.
        ASSERT_EQ(c.asked.size(), 2u);
        EXPECT_EQ(c.asked[0], r.t);
        // The step is recovered by subtracting t from a rounded sum, so the error allowed grows
        // with |t|.
        EXPECT_NEAR(c.asked[1] - r.t, r.step, 1e-15 * std::max(1.0, std::fabs(r.t)));
        EXPECT_NEAR(third.y, 24 * r.t, 1e-3 * std::max(1.0, std::fabs(r.t)));
    }
}

TEST(GeometryCurve, SearchBoundsFollowTheLimits)
{
    lambda_curve bounded = wave(1, -1.5, 2.5);
    // The constructor takes its search range from the curve's limits().
    curve_foot_function f({0, 0}, bounded);
    EXPECT_EQ(f.bounded, 1);
    EXPECT_EQ(f.lower_bound, -1.5);
    EXPECT_EQ(f.upper_bound, 2.5);
    gcCircle_w circle({0, 0, 0}, 1.0);
    // The last argument 0 makes limits() report no bounds, as for a closed curve. The search range
    // then falls back to plus and minus 1e10 with the bounded flag at 0.
    gc_curve_evaluator closed(circle, transform2(), 0);
    curve_direction_function g({0, 0}, {1, 0}, closed);
    EXPECT_EQ(g.bounded, 0);
    EXPECT_EQ(g.upper_bound, 1e10);
    EXPECT_EQ(g.lower_bound, -1e10);
    curve_pair_function p(bounded, closed);
    EXPECT_EQ(p.x_bounded, 1);
    EXPECT_EQ(p.x_lower, -1.5);
    EXPECT_EQ(p.x_upper, 2.5);
    EXPECT_EQ(p.y_bounded, 0);
    ellipse_values e = geometry_reference::ellipse_at({0, 0}, 0.0, 2.0, 1.0);
    curve_ellipse_function q(bounded, e);
    EXPECT_EQ(q.x_bounded, 1);
    // The ellipse side reports itself bounded although its range reaches 1e10, unlike an unlimited
    // curve, whose flag is 0. The flag alone therefore does not tell whether the range is narrow.
    EXPECT_EQ(q.y_bounded, 1);
    EXPECT_EQ(q.y_upper, 1e10);
}

TEST(GeometryCurve, FunctionDerivativesAgainstDifferences)
{
    lambda_curve c = wave();
    ellipse_values e = geometry_reference::ellipse_at({0.5, 3}, 0.4, 2.0, 0.7);
    curve_ellipse_function fe(c, e);
    // An ellipse about (2, 3) with half axes 1 and 2, so the pair test has two curves of different
    // shape and a mix-up of the two sides would show.
    lambda_curve c2([](double t) { return vector2(2 + std::cos(t), 3 + 2 * std::sin(t)); },
                    [](double t) { return vector2(-std::sin(t), 2 * std::cos(t)); },
                    [](double t) { return vector2(-std::cos(t), -2 * std::sin(t)); });
    curve_pair_function fp(c, c2);
    for (root_function_2d* f : {static_cast<root_function_2d*>(&fe), static_cast<root_function_2d*>(&fp)}) {
        const double x = 0.7, y = 1.3, h = 1e-6;
        double f1, f2, j[4], g1, g2, k[4], m1, m2;
        // The Jacobian arrives row by row: j[0] and j[1] are the derivatives of f1 by x and y,
        // j[2] and j[3] those of f2. The checks below pair the indices accordingly, so j[2] goes
        // with the change of f2 along x.
        f->evaluate(x, y, f1, f2, j[0], j[1], j[2], j[3]);
        f->evaluate(x + h, y, g1, g2, k[0], k[1], k[2], k[3]);
        f->evaluate(x - h, y, m1, m2, k[0], k[1], k[2], k[3]);
        EXPECT_NEAR(j[0], (g1 - m1) / (2 * h), 1e-7);
        EXPECT_NEAR(j[2], (g2 - m2) / (2 * h), 1e-7);
        f->evaluate(x, y + h, g1, g2, k[0], k[1], k[2], k[3]);
        f->evaluate(x, y - h, m1, m2, k[0], k[1], k[2], k[3]);
        EXPECT_NEAR(j[1], (g1 - m1) / (2 * h), 1e-7);
        EXPECT_NEAR(j[3], (g2 - m2) / (2 * h), 1e-7);
    }
    curve_foot_function ff({0.3, 2.0}, c);
    curve_direction_function fd({0, 0}, unit_vector({1, 2}), c);
    // The one-dimensional functions get the same central difference check; dummy swallows the
    // derivatives at the shifted parameters.
    for (root_function_1d* f : {static_cast<root_function_1d*>(&ff), static_cast<root_function_1d*>(&fd)}) {
        const double x = -0.6, h = 1e-6;
        double v, dv, a, b, dummy;
        f->evaluate(x, v, dv);
        f->evaluate(x + h, a, dummy);
        f->evaluate(x - h, b, dummy);
        EXPECT_NEAR(dv, (a - b) / (2 * h), 1e-7);
    }
}

TEST(GeometryCurve, NearestParameterMatchesSampling)
{
    lambda_curve c = wave(1, -2.0, 2.0);
    struct row {
        vector2 q;
        double start;
    } rows[] = {{{0.5, 1.0}, 0.3}, {{-1.0, 2.0}, -1.0}, {{1.5, -1.5}, 1.2}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.start);
        vector2 p;
        // The odd initial values make it visible that t was written and that status was left
        // alone.
        double t = 99;
        int status = -1;
        ASSERT_EQ(curve_nearest_parameter(r.q, r.start, c, p, &t, &status), 1);
        EXPECT_EQ(status, -1);  // written only on failure
        // The search is local: it converges to the foot near its start. Sampling is therefore
        // limited to 0.8 on either side of the start and does not cover the whole curve.
        EXPECT_NEAR(t, nearest_by_sampling(c, r.q, r.start - 0.8, r.start + 0.8), 1e-6);
        // The returned point must be exactly the curve point at the returned t, not one from an
        // earlier iteration.
        expect_near(p, point_of(c, t), 0.0);
    }
}

TEST(GeometryCurve, FailedSearchesAnswerTheirStarts)
{
    // A straight curve has no parameter where its tangent turns.
    lambda_curve straight([](double t) { return vector2(t, 0.0); }, [](double) { return vector2(1, 0); },
                          [](double) { return vector2(0, 0); });
    vector2 p;
    double t = 0;
    // The tangent (1, 0) crossed with (0, 1) is constant, so there is neither a root nor a slope
    // to follow. On failure the caller gets the query point back as the point and the start as the
    // parameter, so the return value must be checked before using either.
    EXPECT_EQ(curve_tangent_parameter({5, 5}, {0, 1}, 0.25, straight, p, &t), 0);
    expect_near(p, {5, 5}, 0.0);
    EXPECT_EQ(t, 0.25);
    // The foot from a point is found on a straight line, but not past a bound.
    lambda_curve short_segment([](double s) { return vector2(s, 0.0); }, [](double) { return vector2(1, 0); },
                               [](double) { return vector2(0, 0); }, 1, 0.0, 1.0);
    int status = 0;
    // The foot of (3, 1) lies at s = 3, beyond the upper bound 1. The answer is a failure with the
    // inputs returned, not the end point of the segment at s = 1.
    EXPECT_EQ(curve_nearest_parameter({3, 1}, 0.5, short_segment, p, &t, &status), 0);
    expect_near(p, {3, 1}, 0.0);
    EXPECT_EQ(t, 0.5);
    // Only the range of failure codes is checked, which relies on the order of the enumerators;
    // which code comes back is left open.
    EXPECT_GE(status, NEWTON_LOWER_BOUND_AGAIN);
    EXPECT_LE(status, NEWTON_NOT_EVALUATED);
}

TEST(GeometryCurve, TangentParameterClosedForm)
{
    lambda_curve c = wave();
    // C'(t) = (1, t^2 - 1) parallel to (1, 3) at t = 2.
    vector2 p;
    double t = 0;
    // The condition t^2 - 1 = 3 also holds at t = -2. The start 1.8 is what selects the positive
    // root.
    ASSERT_EQ(curve_tangent_parameter({0, 0}, unit_vector({1, 3}), 1.8, c, p, &t), 1);
    EXPECT_NEAR(t, 2.0, 1e-10);
    expect_near(p, {2.0, 8.0 / 3.0 - 2.0}, 1e-9);
}

TEST(GeometryCurve, EllipseAndPairSolves)
{
    // The circle of radius 1 about (5, 0) and the ellipse a = 2, b = 1 at the
    // origin come closest at (4, 0) and (2, 0).
    gcCircle_w circle({5, 0, 0}, 1.0);
    gc_curve_evaluator c(circle, transform2(), 0);
    ellipse_values e = geometry_reference::ellipse_at({0, 0}, 0.0, 2.0, 1.0);
    double t = 0, a = 0;
    // The starts are off by 0.2 and 0.15 from the solution, the circle's angle pi and the
    // ellipse's angle 0, so the solver has to iterate.
    ASSERT_EQ(curve_ellipse_solve(c, e, pi - 0.2, 0.15, t, a), 1);
    // Neither side has narrow limits, so a solution may come out on another turn. The remainder by
    // 2 pi accepts each equivalent angle.
    EXPECT_NEAR(std::remainder(t - pi, 2 * pi), 0.0, 1e-8);
    EXPECT_NEAR(std::remainder(a, 2 * pi), 0.0, 1e-8);
    // Two circles: the pair on the line of centres.
    gcCircle_w other({0, 3, 0}, 0.5);
    gc_curve_evaluator d(other, transform2(), 0);
    double t1 = 0, t2 = 0;
    ASSERT_EQ(curve_pair_solve(c, d, 2.5, -0.5, t1, t2), 1);
    // The direction from (5, 0) to (0, 3), about 2.60. The first circle's point lies that way from
    // its centre and the second one's the opposite way, at about -0.54, which the starts 2.5 and
    // -0.5 are close to.
    const double towards = std::atan2(3.0, -5.0);
    EXPECT_NEAR(std::remainder(t1 - towards, 2 * pi), 0.0, 1e-8);
    EXPECT_NEAR(std::remainder(t2 - towards + pi, 2 * pi), 0.0, 1e-8);
    // Parallel straight curves have no isolated pair: the starts come back.
    lambda_curve s1([](double s) { return vector2(s, 0.0); }, [](double) { return vector2(1, 0); },
                    [](double) { return vector2(0, 0); });
    lambda_curve s2([](double s) { return vector2(s, 1.0); }, [](double) { return vector2(1, 0); },
                    [](double) { return vector2(0, 0); });
    // Every s1 = s2 satisfies the conditions here, so the Jacobian is singular and no single
    // solution can be picked.
    EXPECT_EQ(curve_pair_solve(s1, s2, 0.3, 0.7, t1, t2), 0);
    EXPECT_EQ(t1, 0.3);
    EXPECT_EQ(t2, 0.7);
}

TEST(GeometryCurve, RefineClosestByOtherType)
{
    gcCircle_w circle({0, 0, 0}, 2.0);
    gc_curve_evaluator c(circle, transform2(), 0);
    closest_end start;
    start.parameter = 0.3;
    closest_end out, other_out;

    // Point: the foot of the normal.
    ASSERT_EQ(curve_refine_closest(c, start, plain_geometry::point({3, 3}), {}, out, other_out), 1);
    EXPECT_NEAR(out.parameter, pi / 4, 1e-9);
    expect_near(other_out.point, {3, 3}, 0.0);

    // Line: the tangent point, and the foot on the line.
    ASSERT_EQ(curve_refine_closest(c, {{}, 1.3}, plain_geometry::line({0, 5}, {1, 0}), {}, out, other_out), 1);
    EXPECT_NEAR(out.parameter, pi / 2, 1e-9);
    expect_near(other_out.point, {0, 5}, 1e-9);

    // Circle: of the two candidates the one nearer the other start point.
    closest_end hint;
    hint.point = {5, 0};
    // The hint decides, not the distance to the curve: (5, 0) is returned although (3, 0) is
    // nearer to the curve point (2, 0). With the hint at (-3, 0) the distances are 8 and 6, and
    // (3, 0) wins.
    ASSERT_EQ(curve_refine_closest(c, {{}, 0.2}, plain_geometry::circle({4, 0}, 1.0), hint, out, other_out), 1);
    EXPECT_NEAR(out.parameter, 0.0, 1e-9);
    expect_near(other_out.point, {5, 0}, 1e-12);
    hint.point = {-3, 0};
    ASSERT_EQ(curve_refine_closest(c, {{}, 0.2}, plain_geometry::circle({4, 0}, 1.0), hint, out, other_out), 1);
    expect_near(other_out.point, {3, 0}, 1e-12);

    // A circle centred on the curve takes the curve's normal; on a tie the
    // candidate c + r n wins (n = perpendicular(C') at t = 0 is (1, 0)).
    hint.point = {2, 0};
    // The curve point coincides with the circle's centre, so the two give no direction between
    // them. Both candidates, (2.5, 0) and (1.5, 0), lie 0.5 from the hint.
    ASSERT_EQ(curve_refine_closest(c, {{}, 0.0}, plain_geometry::circle({2, 0}, 0.5), hint, out, other_out), 1);
    expect_near(other_out.point, {2.5, 0}, 1e-12);

    // Ellipse and curve: both results from the pair solves.
    ellipse_values e = geometry_reference::ellipse_at({6, 0}, 0.0, 2.0, 1.0);
    // Here the other end's start parameter matters, not its point: pi - 0.1 is the start angle on
    // the ellipse, whose nearest point (4, 0) lies at angle pi.
    ASSERT_EQ(curve_refine_closest(c, {{}, 0.1}, plain_geometry::ellipse(e), {{}, pi - 0.1}, out, other_out), 1);
    expect_near(out.point, {2, 0}, 1e-8);
    expect_near(other_out.point, {4, 0}, 1e-8);

    // A set has no pair.
    EXPECT_EQ(curve_refine_closest(c, start, plain_geometry::other(ZEM_SET, {}), {}, out, other_out), 0);
}

TEST(GeometryCurve, ClosestPointsOfHandsCurvesOn)
{
    gcCircle_w circle({0, 0, 0}, 2.0);
    gc_curve_evaluator c(circle, transform2(), 0);
    const geometry_values curve(plain_geometry::other(ZEM_PARAMETRIC, {}), &c);
    closest_end out1, out2;
    // The curve is the second argument, and the results keep the order of the arguments: out1
    // belongs to the point and out2 to the curve.
    ASSERT_EQ(closest_points_of(plain_geometry::point({0, 4}), {}, curve, {{}, 1.0}, out1, out2), 1);
    expect_near(out1.point, {0, 4}, 0.0);
    expect_near(out2.point, {0, 2}, 1e-9);
    EXPECT_EQ(closest_points_of(plain_geometry::other(ZEM_SET, {}), {}, curve, {}, out1, out2), 0);
    // The first geometry is of the parametric type but has no evaluator attached, and the call
    // answers 0, as it does for a set.
    EXPECT_EQ(closest_points_of(plain_geometry::other(ZEM_PARAMETRIC, {}), {}, curve, {}, out1, out2), 0);
}

namespace {

// A curve moved by the freedoms the coefficients describe: x, y translation
// and a clockwise turn by w about the offset u (as perpendicular() turns).
class moved_curve : public curve_evaluator {
public:
    // Keeps a reference to the base curve, which must outlive this object. The offset u is given
    // in the unmoved position.
    moved_curve(const curve_evaluator& c, double x, double y, double w, const vector2& u)
        : c_(c), x_(x), y_(y), w_(w), u_(u)
    {
    }
    void evaluate(double t, vector2& point, vector2& first, vector2& second) const override
    {
        c_.evaluate(t, point, first, second);
        // The turn about u comes first and the translation after it, so x and y are not rotated.
        // The derivatives below are only turned, since neither the offset nor the translation
        // depends on t.
        point = turn(point - u_) + u_ + vector2(x_, y_);
        first = turn(first);
        second = turn(second);
    }
    int limits(double& s, double& e) const override { return c_.limits(s, e); }

private:
    // For small w this adds w * (v.y, -v.x), so (1, 0) moves towards negative y. Reversing the
    // sign would flip the expected turn coefficient.
    vector2 turn(const vector2& v) const
    {
        const double co = std::cos(w_), si = std::sin(w_);
        return {co * v.x + si * v.y, -si * v.x + co * v.y};
    }
    const curve_evaluator& c_;
    double x_, y_, w_;
    vector2 u_;
};

}  // namespace

TEST(GeometryCurve, ContactDerivativesAgainstDifferences)
{
    scaled_settings scale(3.0);
    lambda_curve base = wave();
    lambda_curve other_base([](double t) { return vector2(2 + std::cos(t), 3 + 2 * std::sin(t)); },
                            [](double t) { return vector2(-std::sin(t), 2 * std::cos(t)); },
                            [](double t) { return vector2(-std::cos(t), -2 * std::sin(t)); });
    // Each pivot has to be the same in the moved curve and in the centre of the variables, or the
    // turn coefficients would refer to different motions.
    const vector2 u1(0.5, -0.25), u2(1.0, 2.0);
    const double t = 0.6, s = 2.1, h = 1e-6;
    const plain_geometry curve_plain = plain_geometry::other(ZEM_PARAMETRIC, {});

    for (int tangent = 0; tangent <= 1; ++tangent) {
        SCOPED_TRACE(tangent);
        // Each array holds the x shift, the y shift, the turn and the parameter change of one
        // side. At all zeros this is the residual of the unmoved pair.
        auto residual = [&](const double c[4], const double o[4]) {
            moved_curve mc(base, c[0], c[1], c[2], u1);
            moved_curve mo(other_base, o[0], o[1], o[2], u2);
            return curve_contact_residual({curve_plain, &mc}, {curve_plain, &mo}, t + c[3], s + o[3], tangent);
        };
        geometry_variables cv(nullptr), ov(nullptr);
        cv.centre = u1;
        // The two scales differ so that using the wrong side's scale shows up.
        cv.scale = 2.0;
        ov.centre = u2;
        ov.scale = 4.0;
        curve_contact_derivatives({curve_plain, &base}, cv, {curve_plain, &other_base}, ov, t, s, tangent);
        // Index 3 is the parameter.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            double plus[4] = {0, 0, 0, 0}, minus[4] = {0, 0, 0, 0}, zero[4] = {0, 0, 0, 0};
            plus[i] = h;
            minus[i] = -h;
            const double dc = (residual(plus, zero) - residual(minus, zero)) / (2 * h);
            const double dor = (residual(zero, plus) - residual(zero, minus)) / (2 * h);
            // The turn coefficient is stored divided by the variable's scale, so it is multiplied
            // back before the comparison. Translations are unscaled, and the parameter has its own
            // field instead of an entry in partials.
            const double want_c = i == 3 ? cv.parameter_derivative : cv.partials[i] * (i == 2 ? cv.scale : 1.0);
            const double want_o = i == 3 ? ov.parameter_derivative : ov.partials[i] * (i == 2 ? ov.scale : 1.0);
            // In the tangent case both the residual and the coefficients carry the angle scale.
            EXPECT_NEAR(want_c, dc, 1e-6);
            EXPECT_NEAR(want_o, dor, 1e-6);
        }
        // The value is half of |C'| / |C''|, at t = 0.6 about 0.5 * 1.187 / 1.2 = 0.495. It
        // depends on the curve alone, so it is the same for both tangent flags.
        EXPECT_NEAR(cv.parameter_step_scale, 0.5 * std::hypot(1.0, t * t - 1) / (2 * t), 1e-12);
    }
}

TEST(GeometryCurve, EllipseContactRadiusCoefficients)
{
    // The curve side an ellipse, against a point; radius coefficients by
    // differences of the residual in a and b.
    const ellipse_values e = geometry_reference::ellipse_at({1, 1}, 0.3, 3.0, 1.5);
    const vector2 q(4.0, 3.0);
    const double t = 0.8, h = 1e-6;
    auto residual = [&](double da, double db) {
        ellipse_values m = e;
        m.major += da;
        m.minor += db;
        return curve_contact_residual(plain_geometry::ellipse(m), plain_geometry::point(q), t, 0.0, 0);
    };
    geometry_variables cv(nullptr), ov(nullptr);
    curve_contact_derivatives(plain_geometry::ellipse(e), cv, plain_geometry::point(q), ov, t, 0.0, 0);
    // For an ellipse, entries 3 and 4 belong to the major and minor radius. They are lengths and
    // are compared without a scale.
    EXPECT_NEAR(cv.partials[3], (residual(h, 0) - residual(-h, 0)) / (2 * h), 1e-7);
    EXPECT_NEAR(cv.partials[4], (residual(0, h) - residual(0, -h)) / (2 * h), 1e-7);
    // The residual changes with the point's x at the rate of the unit tangent's x component, as a
    // projection onto the tangent does.
    EXPECT_NEAR(ov.partials[0], unit_vector(ellipse_tangent_at(e, t)).x, 1e-15);
}

TEST(GeometryCurve, LineContactAndSetContact)
{
    scaled_settings scale(2.0);
    lambda_curve c = wave();
    const plain_geometry curve_plain = plain_geometry::other(ZEM_PARAMETRIC, {});
    const vector2 d = unit_vector({1, 0.5});
    const double t = 0.4;
    const vector2 tt = unit_tangent_at(c, t);
    // Against a line the residual is the angle scale times the cross product of the two unit
    // directions. It vanishes when they are parallel, and the line's position plays no part.
    EXPECT_NEAR(curve_contact_residual({curve_plain, &c}, plain_geometry::line({0, 0}, d), t, 0, 0),
                2.0 * d.cross(tt), 1e-15);
    geometry_variables cv(nullptr), lv(nullptr);
    cv.scale = 4.0;
    lv.scale = 8.0;
    curve_contact_derivatives({curve_plain, &c}, cv, plain_geometry::line({0, 0}, d), lv, t, 0, 0);
    // Turning the tangent clockwise changes d x T by -d.T. The factor 2 is the angle scale and the
    // divisor the variable's own scale.
    EXPECT_NEAR(cv.partials[2], 2.0 * -d.dot(tt) / 4.0, 1e-15);
    // The line's turn is entry 1, not 2 as for the curve. Entry 0 is zero because the residual
    // does not depend on where the line lies.
    EXPECT_NEAR(lv.partials[1], 2.0 * -d.dot(tt) / 8.0, 1e-15);
    EXPECT_EQ(lv.partials[0], 0.0);

    // A set: the residual is |C'| and nothing is written.
    vector2 p, d1, d2;
    c.evaluate(t, p, d1, d2);
    EXPECT_DOUBLE_EQ(curve_contact_residual({curve_plain, &c}, plain_geometry::other(ZEM_SET, {}), t, 0, 1),
                     d1.length());
    geometry_variables sv(nullptr);
    // Leftover values are planted here to show that the call resets them: the coefficients and
    // parameter derivatives become 0 and the step scale becomes 100.
    cv.partials[0] = 7.0;
    sv.parameter_step_scale = 0.25;
    curve_contact_derivatives({curve_plain, &c}, cv, plain_geometry::other(ZEM_SET, {}), sv, t, 0, 0);
    for (double f : cv.partials)
        EXPECT_EQ(f, 0.0);
    for (double f : sv.partials)
        EXPECT_EQ(f, 0.0);
    EXPECT_EQ(cv.parameter_derivative, 0.0);
    EXPECT_EQ(sv.parameter_derivative, 0.0);
    EXPECT_EQ(sv.parameter_step_scale, 100.0);
}

TEST(GeometryCurve, EllipseContactsByRadiusDifferences)
{
    // Two ellipses, with and without the tangent flag: both sides' radius
    // coefficients against differences of the residual.
    scaled_settings scale(1.5);
    const ellipse_values e1 = geometry_reference::ellipse_at({1, 1}, 0.3, 3.0, 1.5);
    const ellipse_values e2 = geometry_reference::ellipse_at({6, 2}, -0.7, 2.0, 0.5);
    const double t = 0.8, u = 2.6, h = 1e-6;
    for (int tangent = 0; tangent <= 1; ++tangent) {
        SCOPED_TRACE(tangent);
        // Each argument changes one radius of one ellipse, and both copies start afresh from e1
        // and e2, so the changes do not add up over calls.
        auto residual = [&](double da1, double db1, double da2, double db2) {
            ellipse_values m1 = e1, m2 = e2;
            m1.major += da1;
            m1.minor += db1;
            m2.major += da2;
            m2.minor += db2;
            return curve_contact_residual(plain_geometry::ellipse(m1), plain_geometry::ellipse(m2), t, u, tangent);
        };
        geometry_variables cv(nullptr), ov(nullptr);
        curve_contact_derivatives(plain_geometry::ellipse(e1), cv, plain_geometry::ellipse(e2), ov, t, u, tangent);
        EXPECT_NEAR(cv.partials[3], (residual(h, 0, 0, 0) - residual(-h, 0, 0, 0)) / (2 * h), 1e-7);
        EXPECT_NEAR(cv.partials[4], (residual(0, h, 0, 0) - residual(0, -h, 0, 0)) / (2 * h), 1e-7);
        EXPECT_NEAR(ov.partials[3], (residual(0, 0, h, 0) - residual(0, 0, -h, 0)) / (2 * h), 1e-7);
        EXPECT_NEAR(ov.partials[4], (residual(0, 0, 0, h) - residual(0, 0, 0, -h)) / (2 * h), 1e-7);
        // The parameter derivative is checked for the first ellipse only, by shifting t with u
        // held fixed.
        const double dt = (curve_contact_residual(plain_geometry::ellipse(e1), plain_geometry::ellipse(e2), t + h, u,
                                                  tangent) -
                           curve_contact_residual(plain_geometry::ellipse(e1), plain_geometry::ellipse(e2), t - h, u,
                                                  tangent)) /
                          (2 * h);
        EXPECT_NEAR(cv.parameter_derivative, dt, 1e-7);
    }
}

TEST(GeometryCurve, EvaluatorsOfKernelCurvesAndEllipses)
{
    // A placed kernel curve: the transform moves points and turns derivatives.
    const double cx[4] = {1, 2, 0, 1};
    const double cy[4] = {0, 1, -1, 0};
    gcCubic_w cubic(cx, cy, 0.0, 2.0);
    transform2 placement;
    placement.rotate(0.4);
    placement.translate({3, -1});
    gc_curve_evaluator placed(cubic, placement, 1);
    double s = 9, e = 9;
    ASSERT_EQ(placed.limits(s, e), 1);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(e, 2.0);
    vector2 p, d1, d2;
    placed.evaluate(1.5, p, d1, d2);
    vector2 raw(1 + 2 * 1.5 + 1.5 * 1.5 * 1.5, 1.5 - 1.5 * 1.5);
    placement.apply_to_point(raw);
    EXPECT_NEAR(p.x, raw.x, 1e-14);
    EXPECT_NEAR(p.y, raw.y, 1e-14);
    vector2 raw_d1(2 + 3 * 1.5 * 1.5, 1 - 2 * 1.5);
    // A derivative is a direction, so it takes the rotation without the shift by (3, -1).
    placement.apply_to_direction(raw_d1);
    EXPECT_NEAR(d1.x, raw_d1.x, 1e-14);
    EXPECT_NEAR(d1.y, raw_d1.y, 1e-14);
    // The flag decides, not the kernel curve: the same cubic with its range 0 to 2 reports no
    // limits when built with 0.
    EXPECT_EQ(gc_curve_evaluator(cubic, placement, 0).limits(s, e), 0);

    // An ellipse by its angle: derivatives against differences.
    ellipse_curve_evaluator ellipse(geometry_reference::ellipse_at({1, 2}, 0.6, 3, 1));
    const double t = 1.1, h = 1e-6;
    vector2 a, b, c, q0, q1, q2;
    ellipse.evaluate(t, q0, q1, q2);
    ellipse.evaluate(t + h, a, b, c);
    vector2 a2, b2, c2;
    ellipse.evaluate(t - h, a2, b2, c2);
    // C' is checked against differences of the points, and C'' against differences of C', in one
    // component each.
    EXPECT_NEAR(q1.x, (a.x - a2.x) / (2 * h), 1e-8);
    EXPECT_NEAR(q2.y, (b.y - b2.y) / (2 * h), 1e-8);
    EXPECT_EQ(ellipse.limits(s, e), 0);
}

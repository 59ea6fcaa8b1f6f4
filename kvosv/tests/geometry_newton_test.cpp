/*
 * Checks the damped Newton searches in one and two variables through function objects that record
 * each point they are asked for. A test supplies values and derivatives as lambdas, runs the
 * search from a start, then compares the answer, the solution variables and, in one dimension, the
 * status. The recorded points show how many evaluations were spent and where the trials went.
 * Limits on their number follow from at most 40 steps, each with up to 20 trials in one dimension
 * or 10 in two, after one evaluation at the start.
 */
#include "geometry/root_finders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A one-variable function object from two lambdas, recording every point it
// is evaluated at.
class test_function_1d : public root_function_1d {
public:
    std::function<double(double)> f;
    std::function<double(double)> df;
    double converge_below = 1e-15;
    // An absolute value is not below -1, so the function accepts nothing unless a test raises this
    // limit.
    double accept_below = -1.0;  // never
    int can_evaluate = 1;
    std::vector<double> points;

    int evaluate(double x, double& fx, double& dfx) override
    {
        // Recorded before anything else, so the size of the list is the number of calls.
        points.push_back(x);
        if (!can_evaluate)
            return 0;
        fx = f(x);
        dfx = df(x);
        return 1;
    }
    // A NaN compares false, so it counts neither as converged nor as acceptable.
    int converged(double fx, double) override { return std::fabs(fx) < converge_below ? 1 : 0; }
    int acceptable(double fx, double) override { return std::fabs(fx) < accept_below ? 1 : 0; }
};

TEST(geometry_newton, converging_start_answers_status_1_after_one_evaluation)
{
    test_function_1d fn;
    fn.f = [](double x) { return x * x - 2.0; };
    fn.df = [](double x) { return 2.0 * x; };
    fn.converge_below = 1e-12;
    // The solution is returned through x, and the start is the third argument. Setting x to 0
    // shows that the search wrote the start into it.
    double x = 0.0;
    EXPECT_EQ(newton_1d(x, fn, std::sqrt(2.0)), 1);
    EXPECT_EQ(fn.status, NEWTON_CONVERGED);
    EXPECT_EQ(fn.points.size(), 1u);
    EXPECT_EQ(x, std::sqrt(2.0));
}

TEST(geometry_newton, finds_a_root_from_a_distant_start)
{
    test_function_1d fn;
    fn.f = [](double x) { return std::cos(x) - x; };
    fn.df = [](double x) { return -std::sin(x) - 1.0; };
    double x = 0.0;
    // The first step from 3 leads to about -0.497, on the far side of the root, and the search has
    // to come back from there.
    EXPECT_EQ(newton_1d(x, fn, 3.0), 1);
    EXPECT_EQ(fn.status, NEWTON_CONVERGED);
    EXPECT_NEAR(x, 0.7390851332151607, 1e-14);
}

TEST(geometry_newton, base_function_cannot_be_evaluated)
{
    root_function_1d base;
    double x = 42.0;
    EXPECT_EQ(newton_1d(x, base, 1.0), 0);
    EXPECT_EQ(base.status, NEWTON_NOT_EVALUATED);
    // When the start cannot be evaluated, x keeps the caller's value.
    EXPECT_EQ(x, 42.0);
    // The base class judges by the value alone: the derivative 5.0 does not matter, and the limit
    // lies between 1e-16 and 2e-15.
    EXPECT_EQ(base.converged(1e-16, 5.0), 1);
    EXPECT_EQ(base.converged(2e-15, 0.0), 0);
    EXPECT_EQ(base.acceptable(0.0, 0.0), 0);
    EXPECT_EQ(base.lower_bound, -1e10);
    EXPECT_EQ(base.upper_bound, 1e10);
    EXPECT_EQ(base.bounded, 1);
}

TEST(geometry_newton, no_root_fails_unless_the_start_is_acceptable)
{
    for (double start : {0.0, 1.0, -3.0, 100.0}) {
        test_function_1d fn;
        fn.f = [](double x) { return x * x + 1.0; };
        fn.df = [](double x) { return 2.0 * x; };
        double x = 0.0;
        EXPECT_EQ(newton_1d(x, fn, start), 0) << start;
        // Which failure is reported depends on the start, so a range is checked; this relies on
        // the numeric order of the status constants.
        EXPECT_GE(fn.status, NEWTON_LOWER_BOUND_AGAIN) << start;
        EXPECT_LE(fn.status, NEWTON_NO_REDUCTION) << start;
        EXPECT_LE(fn.points.size(), 1u + 40u * 20u);

        // The copy takes the recorded points along with the lambdas, so they are cleared before
        // the second run.
        test_function_1d lenient = fn;
        lenient.points.clear();
        // The value at the start is start^2 + 1, half a unit under this limit, so the failed
        // search falls back to the start as its answer.
        lenient.accept_below = start * start + 1.5;  // the start passes
        EXPECT_EQ(newton_1d(x, lenient, start), 1);
        EXPECT_EQ(lenient.status, NEWTON_START_ACCEPTED);
        EXPECT_EQ(x, start);
    }
}

TEST(geometry_newton, zero_derivative_steps_towards_the_upper_bound_and_halves)
{
    test_function_1d fn;
    fn.f = [](double x) { return x * x + 1.0; };
    fn.df = [](double x) { return 2.0 * x; };
    double x = 0.0;
    EXPECT_EQ(newton_1d(x, fn, 0.0), 0);
    EXPECT_EQ(fn.status, NEWTON_NO_REDUCTION);
    // One evaluation at the start and 20 trials. The last trial is 1e10 / 2^19, about 19073, where
    // the function is still far above its value 1 at the start, so no trial is accepted.
    ASSERT_EQ(fn.points.size(), 21u);
    EXPECT_EQ(fn.points[1], 1e10);
    // Halving a double in this range is exact, so equality is the right comparison.
    for (int i = 2; i <= 20; ++i)
        EXPECT_EQ(fn.points[i], fn.points[i - 1] / 2.0);
    EXPECT_EQ(x, 0.0);
}

TEST(geometry_newton, second_target_beyond_a_bound_fails)
{
    // exp has no root; each Newton target lies one below the point.
    test_function_1d low;
    low.f = [](double x) { return std::exp(x); };
    low.df = [](double x) { return std::exp(x); };
    low.lower_bound = -5.0;
    double x = 0.0;
    // The targets are -1, -2 and so on until x stands on the bound -5 and the next target, -6,
    // lies beyond it. The search fails, yet x holds the bound.
    EXPECT_EQ(newton_1d(x, low, 0.0), 0);
    EXPECT_EQ(low.status, NEWTON_LOWER_BOUND_AGAIN);
    EXPECT_EQ(x, -5.0);

    test_function_1d high;
    high.f = [](double x) { return std::exp(-x); };
    high.df = [](double x) { return -std::exp(-x); };
    high.upper_bound = 5.0;
    // The mirrored case, with targets one above the point. x still holds -5 from the first search,
    // so finding 5 shows that it was written again.
    EXPECT_EQ(newton_1d(x, high, 0.0), 0);
    EXPECT_EQ(high.status, NEWTON_UPPER_BOUND_AGAIN);
    EXPECT_EQ(x, 5.0);
}

TEST(geometry_newton, forty_steps_then_the_last_value_is_judged_by_acceptable)
{
    test_function_1d fn;
    fn.f = [](double x) { return std::exp(x); };
    fn.df = [](double x) { return std::exp(x); };
    // With the default limit the search would converge at about -35, where exp(x) drops below
    // 1e-15. The tiny limit lets all 40 steps run.
    fn.converge_below = 1e-300;
    double x = 0.0;
    EXPECT_EQ(newton_1d(x, fn, 0.0), 0);
    EXPECT_EQ(fn.status, NEWTON_STEPS_EXHAUSTED);
    EXPECT_NEAR(x, -40.0, 1e-9);

    fn.points.clear();
    // exp(-40) is about 4e-18 and passes this limit, while the value 1 at the start does not, so
    // only the last point can be accepted.
    fn.accept_below = 1e-10;
    EXPECT_EQ(newton_1d(x, fn, 0.0), 1);
    EXPECT_EQ(fn.status, NEWTON_LAST_ACCEPTED);
    EXPECT_NEAR(x, -40.0, 1e-9);
}

TEST(geometry_newton, non_finite_values_end_with_a_failure)
{
    test_function_1d fn;
    fn.f = [](double) { return NAN; };
    fn.df = [](double) { return NAN; };
    double x = 0.0;
    EXPECT_EQ(newton_1d(x, fn, 1.0), 0);
    // No trial can improve on NaN, so the search ends within its first step: one evaluation and at
    // most 20 trials.
    EXPECT_LE(fn.points.size(), 21u);

    test_function_1d huge;
    huge.f = [](double x) { return x * x + 1.0; };
    huge.df = [](double x) { return 2.0 * x; };
    // The square of 1e300 overflows to infinity, so the value is not finite although the start is.
    EXPECT_EQ(newton_1d(x, huge, 1e300), 0);
    EXPECT_EQ(newton_1d(x, huge, INFINITY), 0);
    // Both runs add to the same list, hence twice the limit for one search.
    EXPECT_LE(huge.points.size(), 2u * (1u + 40u * 20u));
}

class test_function_2d : public root_function_2d {
public:
    // Values and Jacobian rows of a point.
    std::function<void(double, double, double*)> f;
    double accept_below = -1.0;
    std::vector<std::pair<double, double>> points;

    int evaluate(double x, double y, double& f1, double& f2, double& a, double& b, double& c, double& d) override
    {
        points.emplace_back(x, y);
        // The layout is f1, f2, then the Jacobian by rows: df1/dx, df1/dy, df2/dx, df2/dy. Each
        // lambda below must fill all six entries in this order.
        double v[6];
        f(x, y, v);
        f1 = v[0];
        f2 = v[1];
        a = v[2];
        b = v[3];
        c = v[4];
        d = v[5];
        return 1;
    }
    int acceptable(double f1, double f2) override
    {
        return std::fabs(f1) < accept_below && std::fabs(f2) < accept_below ? 1 : 0;
    }
};

TEST(geometry_newton, two_dimensional_search_converges)
{
    test_function_2d fn;
    fn.f = [](double x, double y, double* v) {
        v[0] = x * x + y * y - 4.0;
        v[1] = x - y;
        v[2] = 2.0 * x;
        v[3] = 2.0 * y;
        v[4] = 1.0;
        v[5] = -1.0;
    };
    double x = 0.0;
    double y = 0.0;
    // The first step goes from (1, 2) to (1.5, 1.5), already on the line x = y, and the search
    // then closes in on the positive root.
    EXPECT_EQ(newton_2d(x, y, fn, 1.0, 2.0), 1);
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(y, std::sqrt(2.0), 1e-15);
}

TEST(geometry_newton, singular_jacobian_makes_no_step)
{
    test_function_2d fn;
    fn.f = [](double x, double y, double* v) {
        v[0] = x + y - 1.0;
        v[1] = 2.0 * x + 2.0 * y - 3.0;
        v[2] = 1.0;
        v[3] = 1.0;
        v[4] = 2.0;
        v[5] = 2.0;
    };
    double x = 7.0;
    double y = 8.0;
    // The determinant is 1 * 2 - 1 * 2 = 0, so no step can be computed; x and y keep 7 and 8.
    EXPECT_EQ(newton_2d(x, y, fn, 0.5, 0.25), 0);
    EXPECT_EQ(fn.points.size(), 1u);
    EXPECT_EQ(x, 7.0);
    EXPECT_EQ(y, 8.0);

    fn.points.clear();
    // The values at the start are -0.25 and -1.5, both within 10, so the start itself becomes the
    // answer.
    fn.accept_below = 10.0;
    EXPECT_EQ(newton_2d(x, y, fn, 0.5, 0.25), 1);
    EXPECT_EQ(fn.points.size(), 1u);
    EXPECT_EQ(x, 0.5);
    EXPECT_EQ(y, 0.25);
}

TEST(geometry_newton, zero_x_step_stops_halving_after_one_rejection)
{
    // f1 = y^2 + 1 has no root and f2 = x is already 0: every step has dx = 0,
    // so a rejected trial starts the next step at once.
    test_function_2d fn;
    fn.f = [](double x, double y, double* v) {
        v[0] = y * y + 1.0;
        v[1] = x;
        v[2] = 0.0;
        v[3] = 2.0 * y;
        v[4] = 1.0;
        v[5] = 0.0;
    };
    double x = 5.0;
    double y = 5.0;
    EXPECT_EQ(newton_2d(x, y, fn, 0.0, 0.1), 0);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(y, 5.0);
    // One evaluation at the start and one for each of the 40 steps; repeated halving would exceed
    // this.
    EXPECT_LE(fn.points.size(), 41u);
    for (auto& p : fn.points)
        EXPECT_EQ(p.first, 0.0);
}

TEST(geometry_newton, two_dimensional_bounds_clamp_every_time)
{
    test_function_2d fn;
    fn.x_upper = 10.0;
    fn.f = [](double x, double y, double* v) {
        v[0] = x - 20.0;
        v[1] = y;
        v[2] = 1.0;
        v[3] = 0.0;
        v[4] = 0.0;
        v[5] = 1.0;
    };
    double x = 0.0;
    double y = 0.0;
    EXPECT_EQ(newton_2d(x, y, fn, 0.0, 3.0), 0);
    for (auto& p : fn.points)
        EXPECT_LE(p.first, 10.0);
    // The full step from (0, 3) leads to (20, 0). Only x is cut back to 10, while y still takes
    // its whole step to 0.
    EXPECT_EQ(fn.points[1].first, 10.0);
    EXPECT_EQ(fn.points[1].second, 0.0);
    EXPECT_LE(fn.points.size(), 1u + 40u * 10u);

    root_function_2d base;
    EXPECT_EQ(newton_2d(x, y, base, 1.0, 1.0), 0);
    EXPECT_EQ(base.step_floor_x(), 1e-14);
    EXPECT_EQ(base.step_floor_y(), 1e-14);
    EXPECT_EQ(base.converged(1e-16, -1e-16), 1);
    // Both values have to be small: 1e-14 in the second is too large even though the first passes.
    EXPECT_EQ(base.converged(1e-16, 1e-14), 0);
}

TEST(geometry_newton, two_dimensional_non_finite_values_fail)
{
    test_function_2d fn;
    fn.f = [](double, double, double* v) {
        for (int i = 0; i < 6; ++i)
            v[i] = NAN;
    };
    double x = 1.0;
    double y = 2.0;
    EXPECT_EQ(newton_2d(x, y, fn, 0.0, 0.0), 0);
    // NaN in the Jacobian gives no usable step, so the search stops after the start and leaves x
    // alone.
    EXPECT_EQ(fn.points.size(), 1u);
    EXPECT_EQ(x, 1.0);
}

}  // namespace

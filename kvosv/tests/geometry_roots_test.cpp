#include "geometry/polynomial_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Coefficients, highest power first, of the monic polynomial with the given
// roots, times the factor x^2 + p x + q for each given pair.
std::vector<double> monic_from_roots(const std::vector<double>& roots,
                                     const std::vector<std::pair<double, double>>& quadratics = {})
{
    std::vector<double> c{1.0};
    auto multiply = [&c](const std::vector<double>& f) {
        std::vector<double> r(c.size() + f.size() - 1, 0.0);
        for (size_t i = 0; i < c.size(); ++i)
            for (size_t j = 0; j < f.size(); ++j)
                r[i + j] += c[i] * f[j];
        c = r;
    };
    for (double x : roots)
        multiply({1.0, -x});
    for (auto [p, q] : quadratics)
        multiply({1.0, p, q});
    return c;
}

// |p(x)| relative to the size of its terms.
double relative_residual(const std::vector<double>& c, double x)
{
    double value = 0.0;
    double scale = 0.0;
    for (size_t i = 0; i < c.size(); ++i) {
        double term = c[i] * std::pow(x, static_cast<double>(c.size() - 1 - i));
        value += term;
        scale += std::fabs(term);
    }
    return scale == 0.0 ? 0.0 : std::fabs(value) / scale;
}

void expect_same_set(std::vector<double> got, std::vector<double> want, double tol)
{
    ASSERT_EQ(got.size(), want.size());
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << "root " << i;
}

TEST(geometry_roots, linear)
{
    double x[1] = {99.0};
    EXPECT_EQ(solve_linear(x, 2.0, -3.0), 1);
    EXPECT_EQ(x[0], 1.5);
    EXPECT_EQ(solve_linear(x, 1e-16, 1.0), 0);
    EXPECT_EQ(solve_linear(x, NAN, 1.0), 0);
}

struct quadratic_case {
    double a, b, c;
    std::vector<double> roots;  // in the order written
};

TEST(geometry_roots, quadratic_table)
{
    const quadratic_case cases[] = {
        {1.0, -2.0, 1.0, {1.0}},           // double root once
        {1e-16, 2.0, -4.0, {2.0}},         // negligible leading coefficient: the linear equation
        {-1.0, 0.0, 1.0, {-1.0, 1.0}},     // smaller first whatever the sign of a
        {1.0, 0.0, -1.0, {-1.0, 1.0}},
        {2.0, -6.0, 4.0, {1.0, 2.0}},
        {-3.0, 3.0, 18.0, {-2.0, 3.0}},
        {1.0, 0.0, 1.0, {}},               // no real root
        {1e-17, 1e-17, 5.0, {}},           // neither quadratic nor linear
        {1.0, 2.0, 1.0 + 1e-16, {-1.0}},   // discriminant below the small tolerance
    };
    for (const auto& k : cases) {
        double x[2] = {0.0, 0.0};
        int n = solve_quadratic(x, k.a, k.b, k.c);
        ASSERT_EQ(n, static_cast<int>(k.roots.size())) << k.a << " " << k.b << " " << k.c;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i], k.roots[i], 1e-12) << k.a << " " << k.b << " " << k.c;
            EXPECT_LT(std::fabs(k.a * x[i] * x[i] + k.b * x[i] + k.c), 1e-10);
        }
    }
}

TEST(geometry_roots, cubic_orders)
{
    double x[3];
    ASSERT_EQ(solve_cubic(x, -6.0, 11.0, -6.0), 3);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 3.0, 1e-12);
    EXPECT_NEAR(x[2], 2.0, 1e-12);

    ASSERT_EQ(solve_cubic(x, 0.0, 0.0, -8.0), 1);
    EXPECT_NEAR(x[0], 2.0, 1e-14);
    ASSERT_EQ(solve_cubic(x, 0.0, 0.0, 0.0), 1);  // triple root at 0
    EXPECT_EQ(x[0], 0.0);

    // (x - 1)^2 (x - 3): on the border of the two cases; whichever is taken,
    // every root written is a root.
    int n = solve_cubic(x, -5.0, 7.0, -3.0);
    ASSERT_TRUE(n == 1 || n == 3);
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(std::fabs(x[i] - 1.0) < 1e-6 || std::fabs(x[i] - 3.0) < 1e-6) << x[i];
}

TEST(geometry_roots, cubic_from_chosen_roots)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pick(-50.0, 50.0);
    for (int k = 0; k < 200; ++k) {
        std::vector<double> r{pick(random), pick(random), pick(random)};
        std::sort(r.begin(), r.end());
        if (r[1] - r[0] < 0.5 || r[2] - r[1] < 0.5)
            continue;
        auto c = monic_from_roots(r);
        double x[3];
        ASSERT_EQ(solve_cubic(x, c[1], c[2], c[3]), 3);
        // Smallest, largest, middle.
        EXPECT_NEAR(x[0], r[0], 1e-9 * 50);
        EXPECT_NEAR(x[1], r[2], 1e-9 * 50);
        EXPECT_NEAR(x[2], r[1], 1e-9 * 50);
    }
    for (int k = 0; k < 200; ++k) {
        double root = pick(random);
        double p = pick(random) * 0.2;
        double q = p * p / 4.0 + 1.0 + std::fabs(pick(random));  // complex pair
        auto c = monic_from_roots({root}, {{p, q}});
        double x[3];
        ASSERT_EQ(solve_cubic(x, c[1], c[2], c[3]), 1);
        EXPECT_NEAR(x[0], root, 1e-8 * std::max(1.0, std::fabs(root)));
        EXPECT_LT(relative_residual(c, x[0]), 1e-12);
    }
}

TEST(geometry_roots, quartic_reciprocal_order)
{
    // (x^2 - 1)(x^2 - 4): |d| = 4 goes through the reciprocal equation.
    double x[4];
    ASSERT_EQ(solve_quartic_stable(x, 0.0, -5.0, 0.0, 4.0), 4);
    // The order hangs on the resolvent root -1.25 coming out exactly, which
    // makes a^2/4 - b + y exactly 0: a root a few ulps off would make the first
    // factor's B positive, write -2 before 2 and cost half the digits.
    const double want[4] = {2.0, -2.0, 1.0, -1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(x[i], want[i], 1e-14) << i;
}

TEST(geometry_roots, quartic_without_real_roots)
{
    double x[4];
    EXPECT_EQ(solve_quartic(x, 0.0, 2.0, 0.0, 1.0), 0);     // (x^2 + 1)^2
    EXPECT_EQ(solve_quartic(x, -2.0, 2.0, -2.0, 1.0), 0);   // (x - 1)^2 (x^2 + 1): the double root is dropped
    EXPECT_EQ(solve_quartic_stable(x, 0.0, 2.0, 0.0, 1.0), 0);
    auto c = monic_from_roots({}, {{1.0, 3.0}, {-2.0, 5.0}});
    EXPECT_EQ(solve_quartic_stable(x, c[1], c[2], c[3], c[4]), 0);
}

TEST(geometry_roots, quartic_from_chosen_roots)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> pick(-10.0, 10.0);
    int four = 0;
    for (int k = 0; k < 300; ++k) {
        std::vector<double> r{pick(random), pick(random), pick(random), pick(random)};
        std::sort(r.begin(), r.end());
        bool separated = true;
        for (int i = 0; i < 3; ++i)
            separated = separated && r[i + 1] - r[i] > 0.3;
        if (!separated)
            continue;
        ++four;
        auto c = monic_from_roots(r);
        double x[4];
        ASSERT_EQ(solve_quartic_stable(x, c[1], c[2], c[3], c[4]), 4);
        expect_same_set({x, x + 4}, r, 1e-7);
        for (double v : x)
            EXPECT_LT(relative_residual(c, v), 1e-9);
    }
    EXPECT_GT(four, 50);
    for (int k = 0; k < 300; ++k) {
        std::vector<double> r{pick(random), pick(random)};
        if (std::fabs(r[0] - r[1]) < 0.3)
            continue;
        double p = pick(random);
        double q = p * p / 4.0 + 0.5 + std::fabs(pick(random));
        auto c = monic_from_roots(r, {{p, q}});
        double x[4];
        ASSERT_EQ(solve_quartic_stable(x, c[1], c[2], c[3], c[4]), 2);
        expect_same_set({x, x + 2}, r, 1e-7);
    }
}

TEST(geometry_roots, quartic_large_roots_keep_precision)
{
    const std::vector<double> r{1000.0, -2000.0, 0.5, 3.0};
    auto c = monic_from_roots(r);
    double x[4];
    ASSERT_EQ(solve_quartic_stable(x, c[1], c[2], c[3], c[4]), 4);
    expect_same_set({x, x + 4}, r, 1e-10);
}

TEST(geometry_roots, non_finite_coefficients_answer_no_usable_root)
{
    double x[4] = {0, 0, 0, 0};
    EXPECT_EQ(solve_quadratic(x, NAN, 1.0, 1.0), 0);
    EXPECT_EQ(solve_quadratic(x, 1.0, NAN, 1.0), 0);
    EXPECT_EQ(solve_quadratic(x, INFINITY, 1.0, 1.0), 0);
    // Straight-line code: a NaN coefficient gives at most NaN roots, never a hang.
    int n = solve_quartic_stable(x, NAN, 1.0, 1.0, 1.0);
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE(std::isfinite(x[i]));
    n = solve_cubic(x, NAN, 0.0, 0.0);
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(std::isnan(x[0]));
}

}  // namespace

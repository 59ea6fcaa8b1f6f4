#include "linear/dqds_values.h"

#include "linear/svd.h"
#include "linear_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace linear_reference;

// An upper bidiagonal matrix: diagonal d, superdiagonal e (e[i] couples d[i - 1] and
// d[i]; e[0] is not read), read with the zero threshold `zero`.
struct bidiagonal_case {
    std::string name;
    std::vector<double> d;
    std::vector<double> e;
    double zero;
    int zeros;  // singular values that must come out exactly 0
};

std::vector<double> descending(std::vector<double> v)
{
    std::sort(v.begin(), v.end(), std::greater<double>());
    return v;
}

double bidiagonal_norm(const bidiagonal_case& c)
{
    double norm = 0.0;
    for (size_t i = 0; i < c.d.size(); ++i)
        norm = std::max(norm, std::fabs(c.d[i]) + (i > 0 ? std::fabs(c.e[i]) : 0.0));
    return norm;
}

std::vector<bidiagonal_case> bidiagonal_cases()
{
    std::mt19937 rng(61);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<bidiagonal_case> cases;
    auto random_case = [&](const std::string& name, int n, double zero) {
        bidiagonal_case c{name, std::vector<double>(n), std::vector<double>(n), zero, 0};
        for (int i = 0; i < n; ++i) {
            c.d[i] = uniform(rng);
            c.e[i] = i > 0 ? uniform(rng) : 99.0;
        }
        return c;
    };
    cases.push_back(random_case("random 40", 40, 1e-14));
    cases.push_back(random_case("random 400", 400, 1e-14));

    // Entries falling by ten every three rows down to 1e-20, and falling by ten every
    // two rows then rising again: values over twenty decades, each to its own last bits.
    auto graded_case = [&](const std::string& name, int n, const std::function<double(int)>& decades) {
        bidiagonal_case c{name, std::vector<double>(n), std::vector<double>(n), 1e-300, 0};
        for (int i = 0; i < n; ++i) {
            const double scale = std::pow(10.0, -decades(i));
            c.d[i] = scale * (1.0 + 0.5 * uniform(rng));
            c.e[i] = i > 0 ? scale * uniform(rng) : 0.0;
        }
        return c;
    };
    cases.push_back(graded_case("graded 60", 60, [](int i) { return i / 3.0; }));
    cases.push_back(graded_case("graded down and up 61", 61, [](int i) { return std::min(i, 60 - i) / 2.0; }));

    // Zero diagonal entries, the couplings beside them rotated away: at the top, inside
    // and at the bottom (one value 0: the rotations away from the first fill the others),
    // and two at the bottom with the coupling between them negligible (two values 0).
    using entries = std::vector<std::pair<int, double>>;
    auto altered = [&](const std::string& name, const entries& d, const entries& e, int value_zeros) {
        bidiagonal_case c = random_case(name, 12, 1e-14);
        for (const auto& [i, v] : d)
            c.d[i] = v;
        for (const auto& [i, v] : e)
            c.e[i] = v;
        c.zeros = value_zeros;
        return c;
    };
    cases.push_back(altered("three zero diagonal entries", {{0, 0.0}, {5, 0.0}, {11, 0.0}}, {}, 1));
    cases.push_back(altered("two zero diagonal entries at the bottom", {{10, 0.0}, {11, 0.0}}, {{11, 0.0}}, 2));
    cases.push_back(altered("a diagonal entry under the threshold", {{6, 1e-17}}, {}, 1));
    cases.push_back(altered("a negligible coupling splits the matrix", {}, {{4, 1e-18}}, 0));
    // A nearly singular matrix: its smallest value about 1e-12.
    cases.push_back(altered("nearly singular", {{7, 1e-12}}, {}, 0));

    // Close values: a cluster near 1 and the equal-entry matrix (values 2 cos(k pi / (2n + 1))).
    bidiagonal_case cluster{"cluster near 1", std::vector<double>(30, 1.0), std::vector<double>(30, 1e-9), 1e-14, 0};
    for (int i = 0; i < 30; ++i)
        cluster.d[i] += 1e-10 * uniform(rng);
    cases.push_back(cluster);
    cases.push_back({"equal entries 50", std::vector<double>(50, 1.0), std::vector<double>(50, 1.0), 1e-14, 0});

    cases.push_back({"1 x 1", {-2.5}, {7.0}, 1e-14, 0});
    cases.push_back({"2 x 2", {3.0, -0.5}, {0.0, 2.0}, 1e-14, 0});
    cases.push_back({"all zeros", std::vector<double>(5, 0.0), std::vector<double>(5, 0.0), 1e-14, 5});
    return cases;
}

// dqds gives the values the implicit-shift sweeps give, to rounding of the norm, and
// LAPACK's dqds values to a few units of each value's last bit (graded matrices
// included, where the sweeps lose the small values' relative accuracy), with what
// falls under the threshold (zero or negligible entries) to the threshold: exact
// zeros there.
TEST(DqdsValues, AgreeWithTheSweepsAndWithLapackToHighRelativeAccuracy)
{
    for (const bidiagonal_case& c : bidiagonal_cases()) {
        const int n = static_cast<int>(c.d.size());
        const double norm = bidiagonal_norm(c);
        std::vector<double> w = c.d;
        std::vector<double> e = c.e;
        ASSERT_EQ(dqds_singular_values(w.data(), e.data(), n, fixed_tolerance(c.zero)), 1) << c.name;
        for (double x : w)
            EXPECT_GE(x, 0.0) << c.name;
        const std::vector<double> values = descending(w);
        EXPECT_EQ(std::count(values.begin(), values.end(), 0.0), c.zeros) << c.name;

        // The sweeps' own error grows with the size; with the graded matrices' threshold
        // of 1e-300 they do not converge in their 30 passes a value.
        std::vector<double> sw = c.d;
        std::vector<double> se = c.e;
        const int swept_ok = svd_bidiagonal_values(sw.data(), se.data(), n, fixed_tolerance(c.zero));
        EXPECT_TRUE(swept_ok == 1 || c.zero < 1e-200) << c.name;
        const std::vector<double> swept = descending(sw);
        for (int k = 0; swept_ok && k < n; ++k)
            EXPECT_LE(std::fabs(values[k] - swept[k]), 1e-13 * norm) << c.name << ", value " << k;

#ifdef KVO_HAVE_LAPACK
        const std::vector<double> lapack =
            lapack_bidiagonal_values(c.d, std::vector<double>(c.e.begin() + 1, c.e.end()));
        for (int k = 0; k < n; ++k)
            EXPECT_LE(std::fabs(values[k] - lapack[k]), 2e-14 * lapack[k] + c.zero * norm) << c.name << ", value " << k;
#endif
    }
}

// Refusals, and the threshold read once.
TEST(DqdsValues, RefusesWhatIsNoMatrixAndReadsTheThresholdOnce)
{
    std::vector<double> d = {3.0, -1.0, 2.0, 0.5};
    std::vector<double> e = {0.0, 1.0, 0.25, -2.0};
    EXPECT_EQ(dqds_singular_values(d.data(), e.data(), 0, fixed_tolerance(1e-14)), 0);
    EXPECT_EQ(dqds_singular_values(nullptr, e.data(), 4, fixed_tolerance(1e-14)), 0);
    std::vector<double> bad_d = d;
    bad_d[2] = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> bad_e = e;
    EXPECT_EQ(dqds_singular_values(bad_d.data(), bad_e.data(), 4, fixed_tolerance(1e-14)), 0);
    bad_d = d;
    bad_e[3] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(dqds_singular_values(bad_d.data(), bad_e.data(), 4, fixed_tolerance(1e-14)), 0);

    int reads = 0;
    const tolerance_source counted{[](const void* c) {
                                       ++*static_cast<int*>(const_cast<void*>(c));
                                       return 1e-14;
                                   },
                                   &reads};
    EXPECT_EQ(dqds_singular_values(d.data(), e.data(), 4, counted), 1);
    EXPECT_EQ(reads, 1);
}

}  // namespace

// Dense LU solve and singular value decomposition on random well-conditioned systems;
// the rank test and the least-squares step on the sparse Jacobian of a long strip, in
// band form and (the rank test, up to 800 variables) densely.

#include "linear/least_squares_step.h"
#include "linear/linear_solver.h"
#include "linear/num_matrix.h"
#include "linear/numerical_rank.h"
#include "linear/svd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Diagonally dominant, so well conditioned for every size.
std::vector<double> random_system(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> a(static_cast<size_t>(n) * n);
    for (double& x : a)
        x = uniform(rng);
    for (int i = 0; i < n; ++i)
        a[static_cast<size_t>(i) * n + i] += n;
    return a;
}

void lu_solve(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(1);
    const std::vector<double> a = random_system(n, rng);
    std::vector<double> b(n, 1.0);
    std::vector<double> x(n);
    for (auto _ : state) {
        lu_solver solver(n, epsilon_tolerance());
        solver.bind(a.data(), b.data(), x.data());
        benchmark::DoNotOptimize(solver.solve());
        benchmark::ClobberMemory();
    }
}

void svd(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 rng(2);
    const std::vector<double> a = random_system(n, rng);
    for (auto _ : state) {
        num_matrix u(a.data(), n, n, n);
        num_vector w(n);
        num_matrix v(n, n);
        benchmark::DoNotOptimize(svd_decompose(u, w, v, fixed_tolerance(1e-14)));
        benchmark::ClobberMemory();
    }
}

// The distances of a strip of triangles over `points` points (point i to i - 1 and
// i - 2, lengths near 1), with point 0 held and, when held is set, point 1 held in x:
// 2 points - 1 rows, or 2 points rows (square, full rank), on 2 points columns, the rows
// in a shuffled order as a part may number them.
std::vector<double> strip_rows(int points, bool held, std::mt19937& rng)
{
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    const int n = 2 * points;
    std::vector<std::vector<double>> rows;
    auto row = [&]() -> std::vector<double>& { return rows.emplace_back(static_cast<size_t>(n), 0.0); };
    row()[0] = 1.0;
    row()[1] = 1.0;
    if (held)
        row()[2] = 1.0;
    for (int p = 1; p < points; ++p)
        for (int q = std::max(0, p - 2); q < p; ++q) {
            const double dx = (p - q) * 0.5 + jitter(rng);
            const double dy = (p % 2 == q % 2 ? 0.0 : 0.8) + jitter(rng);
            std::vector<double>& r = row();
            r[2 * p] = dx;
            r[2 * p + 1] = dy;
            r[2 * q] = -dx;
            r[2 * q + 1] = -dy;
        }
    std::shuffle(rows.begin(), rows.end(), rng);
    std::vector<double> j;
    for (const std::vector<double>& r : rows)
        j.insert(j.end(), r.begin(), r.end());
    return j;
}

// range(0) points, range(1) 1 for the dense reduction.
void strip_rank_test(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    std::mt19937 rng(3);
    const std::vector<double> rows = strip_rows(points, true, rng);
    const num_matrix j(rows.data(), 2 * points, 2 * points, 2 * points);
    const rank_method method = state.range(1) ? rank_method::dense : rank_method::fastest;
    for (auto _ : state) {
        rank_reading reading(j, {fixed_tolerance(1e-14), fixed_tolerance(1e-10)}, method);
        benchmark::DoNotOptimize(reading.rank());
    }
}

// The minimum-norm step of the strip with one rotation free (one row fewer than columns).
void strip_least_squares_step(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    std::mt19937 rng(4);
    const std::vector<double> j = strip_rows(points, false, rng);
    const int m = 2 * points - 1;
    const int n = 2 * points;
    const std::vector<double> r(static_cast<size_t>(m), 1e-3);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto _ : state) {
        benchmark::DoNotOptimize(solve_least_squares_step(m, n, j.data(), r.data(), x.data(), fixed_tolerance(1e-14)));
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(lu_solve)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(svd)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(strip_rank_test)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({400, 0})
    ->Args({400, 1})
    ->Args({1600, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(strip_least_squares_step)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

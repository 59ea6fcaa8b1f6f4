// Dense LU solve and singular value decomposition on random well-conditioned systems.

#include "linear/linear_solver.h"
#include "linear/num_matrix.h"
#include "linear/svd.h"

#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK(lu_solve)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(svd)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

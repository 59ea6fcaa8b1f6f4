// The 2D solver on point-distance sketches that grow: triangulated strips
// (every point placed in closed form from its two predecessors) and Henneberg
// sketches (type I steps and edge splits, partners among the last 8 points),
// built through the SOLV functions with journalling off. Cases: building the
// sketch, evaluating it, re-evaluating after one distance changes; and the
// dense numeric path (the resolving pass places nothing, one numeric
// subsystem solves the whole sketch) on the same sketches beside it.
// Each case checks its solve once outside the timing and stops with an error
// when the solve is wrong.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/system_core.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

enum family { strip, henneberg, henneberg_type1 };

point_sketch make(family f, int n)
{
    switch (f) {
    case strip:
        // Triangles of side 0.1, so that 10,000 points stay inside the default
        // model size.
        return triangulated_strip(n, 0.1);
    case henneberg:
        return henneberg_sketch(n, 11, 0.2);
    default:
        return henneberg_sketch(n, 11, 0.0);
    }
}

struct built_sketch {
    std::unique_ptr<sketch_builder> s = std::make_unique<sketch_builder>();
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    std::vector<dimension*> records;
};

built_sketch build(const point_sketch& f, int dense)
{
    built_sketch b;
    SOLVuseNumericalSolving(b.s->system, 1);
    if (dense)
        b.s->system->core()->place_nothing = 1;
    for (const family_point& p : f.drawn)
        b.points.push_back(b.s->add_point(p.x, p.y));
    b.s->fix(b.points[0]);
    b.s->fix(b.points[1]);
    for (const point_sketch::link& l : f.links) {
        dimension* r = SOLVnewDimension(ZEM_DISTANCE, l.value);
        b.records.push_back(r);
        b.distances.push_back(SOLVadd_d(b.s->system, r, b.points[l.a], b.points[l.b]));
    }
    return b;
}

void drop(built_sketch& b)
{
    b.s.reset();
    for (dimension* r : b.records)
        SOLVdeleteDim(r);
    b.records.clear();
}

// Empty when the solve is right: every distance within 1e-8 and D_SOLVED,
// every free point G_WELL_DEFINED.
std::string check(built_sketch& b, const point_sketch& f)
{
    for (std::size_t k = 0; k < f.links.size(); ++k) {
        const point& p = b.s->record<point>(f.links[k].a);
        const point& q = b.s->record<point>(f.links[k].b);
        const double error = std::fabs(std::hypot(p.x - q.x, p.y - q.y) - b.records[k]->value);
        if (!(error < 1e-8))
            return "distance " + std::to_string(k) + " off by " + std::to_string(error);
        if (SOLVstatusD(b.s->system, b.distances[k]) != D_SOLVED)
            return "distance " + std::to_string(k) + " not solved";
    }
    for (std::size_t i = 2; i < b.points.size(); ++i)
        if (SOLVstatusG(b.s->system, b.points[i]) != G_WELL_DEFINED)
            return "point " + std::to_string(i) + " not well defined";
    return {};
}

void per_constraint(benchmark::State& state, const point_sketch& f)
{
    state.counters["per_constraint"] = benchmark::Counter(
        static_cast<double>(f.links.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetComplexityN(static_cast<benchmark::IterationCount>(f.links.size()));
}

void build_case(benchmark::State& state, family fam)
{
    const point_sketch f = make(fam, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        built_sketch b = build(f, 0);
        state.PauseTiming();
        drop(b);
        state.ResumeTiming();
    }
    per_constraint(state, f);
}

void evaluate_case(benchmark::State& state, family fam, int dense)
{
    const point_sketch f = make(fam, static_cast<int>(state.range(0)));
    {
        built_sketch b = build(f, dense);
        b.s->evaluate();
        const std::string wrong = check(b, f);
        drop(b);
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
    }
    // Beside the dense path, the constructive one on the same sketch.
    double constructive = 0.0;
    if (dense) {
        built_sketch b = build(f, 0);
        const auto start = std::chrono::steady_clock::now();
        b.s->evaluate();
        constructive = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drop(b);
    }
    double timed = 0.0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        built_sketch b = build(f, dense);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        b.s->evaluate();
        timed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        state.PauseTiming();
        drop(b);
        state.ResumeTiming();
    }
    per_constraint(state, f);
    if (dense && runs && constructive > 0.0) {
        const double links = static_cast<double>(f.links.size());
        state.counters["constructive_ns_per_constraint"] = constructive * 1e9 / links;
        state.counters["dense_ns_per_constraint"] = timed / runs * 1e9 / links;
        state.counters["dense_over_constructive"] = timed / runs / constructive;
    }
}

// One distance changed by a little (the sketch stays constructible), marked
// changed until the next re-evaluation, and re-evaluated.
void re_evaluate_case(benchmark::State& state, family fam)
{
    const point_sketch f = make(fam, static_cast<int>(state.range(0)));
    built_sketch b = build(f, 0);
    b.s->evaluate();
    if (const std::string wrong = check(b, f); !wrong.empty()) {
        drop(b);
        state.SkipWithError(wrong.c_str());
        return;
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, f.links.size() - 1);
    int sign = 1;
    for (auto _ : state) {
        const std::size_t k = pick(random);
        b.records[k]->value *= 1.0 + sign * 1e-4;
        sign = -sign;
        SOLVchanged(b.s->system, b.distances[k], CHANGED_UNTIL_RE_EVALUATE);
        SOLVre_evaluate(b.s->system, 0);
    }
    drop(b);
    per_constraint(state, f);
}

void strip_build(benchmark::State& s) { build_case(s, strip); }
void strip_evaluate(benchmark::State& s) { evaluate_case(s, strip, 0); }
void strip_re_evaluate(benchmark::State& s) { re_evaluate_case(s, strip); }
void strip_dense(benchmark::State& s) { evaluate_case(s, strip, 1); }
void henneberg_build(benchmark::State& s) { build_case(s, henneberg); }
void henneberg_evaluate(benchmark::State& s) { evaluate_case(s, henneberg, 0); }
void henneberg_re_evaluate(benchmark::State& s) { re_evaluate_case(s, henneberg); }
void henneberg_dense(benchmark::State& s) { evaluate_case(s, henneberg, 1); }
void type1_evaluate(benchmark::State& s) { evaluate_case(s, henneberg_type1, 0); }
void type1_dense(benchmark::State& s) { evaluate_case(s, henneberg_type1, 1); }

}  // namespace

BENCHMARK(strip_build)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_evaluate)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_re_evaluate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_dense)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(type1_evaluate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(type1_dense)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(henneberg_build)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(henneberg_evaluate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(henneberg_re_evaluate)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(henneberg_dense)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

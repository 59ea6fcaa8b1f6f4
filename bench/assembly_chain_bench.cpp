// The 3D assembly solver on a chain of N links (each link on the one before by
// a face coincidence and a concentric pin, the first on a pin of the world)
// beside the outside solver libslvs on the same chain, N = 10, 100, 200 (and
// 1000 when asked).
// Ours is driven through the am classes as a host drives it: `evaluate` from
// a perturbed start, and `re_evaluate` right after an evaluation. The outside
// solver holds each link as four points at six distances (two on its bore's
// axis at its faces, one on its pin's axis, one off them); a link's bore sits
// on the pin before it as one coincidence (bore bottom on pin top) and two
// distances that keep the bore's top on the pin's axis. Outside the timed
// loops each run counts the mates that hold (by the cases' own checker) and
// the free freedoms both solvers report (N: one turn a link). At N = 1000 the
// outside solver refuses the system (too many unknowns) and prints its result
// code there; ours runs at every size (--chain_1000 and KVO_BENCH_CHAIN_1000,
// which once asked for its 1000-link runs, are still accepted).

#include "tests/assembly_fixture.h"
#include "tests/peer/assembly_peer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace assembly3;

// Every link displaced by a small random motion (up to 0.05 rad and 0.1).
std::vector<pose> perturbed(const assembly& as) { return random_start(as, 3, 0.05, 0.1); }

// Mates of the chain that hold on the placement, as a fraction.
double holding(const assembly& as, const placement& at)
{
    int n = 0;
    for (const mate& m : as.mates) {
        const residual r = measure(m, at);
        n += r.position < 1e-8 && r.angle < 1e-11 ? 1 : 0;
    }
    return as.mates.empty() ? 1.0 : static_cast<double>(n) / static_cast<double>(as.mates.size());
}

void ours_evaluate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const assembly as = link_chain(n);
    double held = 0;
    int free = -1;
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<built_assembly>(as, perturbed(as));
        state.ResumeTiming();
        b->sys.evaluate();
        state.PauseTiming();
        held = holding(as, b->solved());
        free = balance_free(b->sys);
        b.reset();
        state.ResumeTiming();
    }
    state.counters["mates_holding"] = held;
    state.counters["balance_free"] = free;
}

void ours_re_evaluate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const assembly as = link_chain(n);
    built_assembly b(as, perturbed(as));
    b.sys.evaluate();
    int kept = 0;
    for (auto _ : state)
        kept = b.sys.re_evaluate(0);
    state.counters["kept_result"] = kept;
    state.counters["mates_holding"] = holding(as, b.solved());
}

#ifdef KVO_HAVE_SLVS
// The chain as points for the outside solver; the start moves each link's
// points by the same motion as ours.
struct peer_chain {
    std::vector<Slvs_Param> params;
    std::vector<Slvs_Entity> entities;
    std::vector<Slvs_Constraint> constraints;
    std::vector<v3> solution;  // per link: bore bottom, bore top, pin top, off point
    Slvs_hParam next_param = 1;
    Slvs_hEntity next_entity = 1;
    Slvs_hConstraint next_constraint = 1;

    Slvs_hEntity point(Slvs_hGroup g, v3 p)
    {
        const Slvs_hParam h = next_param;
        for (double v : {p.x, p.y, p.z})
            params.push_back(Slvs_MakeParam(next_param++, g, v));
        entities.push_back(Slvs_MakePoint3d(next_entity, g, h, h + 1, h + 2));
        return next_entity++;
    }
    void add(int type, double value, Slvs_hEntity a, Slvs_hEntity b, Slvs_hEntity line = 0)
    {
        constraints.push_back(Slvs_MakeConstraint(next_constraint++, 2, type, SLVS_FREE_IN_3D, value, a, b, line, 0));
    }

    peer_chain(int n, const std::vector<pose>& start)
    {
        const Slvs_hEntity w0 = point(1, {0, 0, 0}), w1 = point(1, {0, 0, 1});
        const Slvs_hEntity axis = next_entity++;
        entities.push_back(Slvs_MakeLineSegment(axis, 1, SLVS_FREE_IN_3D, w0, w1));
        std::vector<Slvs_hEntity> before;
        for (int i = 1; i <= n; ++i) {
            const double x = 5.0 * (i - 1), z = i - 1.0;
            const v3 at[4] = {{x, 0, z}, {x, 0, z + 1}, {x + 5, 0, z + 1}, {x + 2.5, 1.5, z + 0.5}};
            std::vector<Slvs_hEntity> p;
            for (const v3& q : at) {
                solution.push_back(q);
                p.push_back(point(2, start[i].apply(q)));
            }
            for (int a = 0; a < 4; ++a)
                for (int b = a + 1; b < 4; ++b)
                    add(SLVS_C_PT_PT_DISTANCE, norm(at[a] - at[b]), p[a], p[b]);
            if (i == 1) {
                add(SLVS_C_POINTS_COINCIDENT, 0, p[0], w0);
                add(SLVS_C_PT_ON_LINE, 0, p[1], 0, axis);
            } else {
                const std::size_t k = solution.size() - 8;  // the link before
                add(SLVS_C_POINTS_COINCIDENT, 0, p[0], before[2]);
                add(SLVS_C_PT_PT_DISTANCE, norm(at[1] - solution[k + 1]), p[1], before[1]);
                add(SLVS_C_PT_PT_DISTANCE, norm(at[1] - solution[k + 3]), p[1], before[3]);
            }
            before = p;
        }
    }

    int solve(int* dof) { return run_slvs(params, entities, constraints, 2, dof); }

    // Mates that hold on the solved points: each bore bottom on the pin top
    // before it, each bore top on that pin's axis (the first on the world's).
    double holding(int n) const
    {
        auto at = [&](int link, int k) {
            const Slvs_Entity& e = entities[2 + 1 + 4 * (link - 1) + k];
            return v3{params[e.param[0] - 1].val, params[e.param[1] - 1].val, params[e.param[2] - 1].val};
        };
        int good = 0;
        for (int i = 1; i <= n; ++i) {
            const v3 pin = i == 1 ? v3{0, 0, 0} : at(i - 1, 2);
            // The pins are parallel to the link's own bore.
            const v3 dir = i == 1 ? v3{0, 0, 1} : unit(at(i - 1, 1) - at(i - 1, 0));
            const v3 top = at(i, 1) - pin;
            const double off_axis = norm(top - dot(top, dir) * dir);
            good += norm(at(i, 0) - pin) < 1e-8 && off_axis < 1e-8 ? 1 : 0;
        }
        return static_cast<double>(good) / n;
    }
};

void peer_solve(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<pose> start = perturbed(link_chain(n));
    int result = -1, dof = -1;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<peer_chain>(n, start);
        state.ResumeTiming();
        result = chain->solve(&dof);
        state.PauseTiming();
        held = result == SLVS_RESULT_OKAY ? chain->holding(n) : 0.0;
        chain.reset();
        state.ResumeTiming();
    }
    state.counters["result"] = result;
    state.counters["dof"] = dof;
    state.counters["mates_holding"] = held;
}
#endif

void register_all()
{
#ifdef KVO_HAVE_SLVS
    for (int n : {10, 100, 200, 1000})
        benchmark::RegisterBenchmark("peer_solve", peer_solve)->Arg(n)->Unit(benchmark::kMillisecond);
#endif
    for (int n : {10, 100, 200, 1000})
        benchmark::RegisterBenchmark("ours_evaluate", ours_evaluate)->Arg(n)->Unit(benchmark::kMillisecond);
    for (int n : {10, 100, 200, 1000})
        benchmark::RegisterBenchmark("ours_re_evaluate", ours_re_evaluate)->Arg(n)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    // The old flag goes before Google Benchmark reads the rest.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || std::string(argv[i]) != "--chain_1000")
            args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    register_all();
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

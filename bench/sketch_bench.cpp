// The 2D solver on point-distance sketches that grow: triangulated strips
// (every point placed in closed form from its two predecessors) and Henneberg
// sketches (type I steps and edge splits, partners among the last 8 points),
// built through the SOLV functions with journalling off. Cases: building the
// sketch, evaluating it, re-evaluating after one distance changes; and the
// dense numeric path (the resolving pass places nothing, one numeric
// subsystem solves the whole sketch) on the same sketches beside it; and
// drags of under-defined sketches, each drag checked; and edge-split
// sketches with circles, solved by the merge and by the numeric path alone,
// the two compared.
// Each case checks its solve once outside the timing and stops with an error
// when the solve is wrong; the dense path must also end where the constructive
// path does. After the run a table gives, for every family, case and size,
// the time per iteration and the ns per constraint, the dense path's ns per
// constraint and its ratio to the constructive path's, and the growth of the
// ns per constraint from one size to the next.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/system_core.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "tests/henneberg_circle_sketch.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

enum family { strip, henneberg, henneberg_type1 };

const char* family_name(family f)
{
    switch (f) {
    case strip:
        return "strip";
    case henneberg:
        return "henneberg";
    default:
        return "type1";
    }
}

point_sketch scaled(point_sketch s, double f)
{
    s.scale(f);
    return s;
}

// Triangles of side 0.1, so that 10,000 points stay inside the default model
// size; the Henneberg sketches, whose steps are 0.65 long on average, scaled by
// 0.1 for the same reason.
point_sketch make(family f, int n)
{
    switch (f) {
    case strip:
        return triangulated_strip(n, 0.1);
    case henneberg:
        return scaled(henneberg_sketch(n, 11, 0.2), 0.1);
    default:
        return scaled(henneberg_sketch(n, 11, 0.0), 0.1);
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

// Where the points of a solved sketch are.
std::vector<family_point> positions(built_sketch& b)
{
    std::vector<family_point> out;
    for (std::size_t i = 0; i < b.points.size(); ++i) {
        const point& p = b.s->record<point>(i);
        out.push_back({p.x, p.y});
    }
    return out;
}

// Empty when every point is within 1e-6 of where the other solve put it.
std::string same_positions(const std::vector<family_point>& got, const std::vector<family_point>& wanted)
{
    for (std::size_t i = 0; i < got.size() && i < wanted.size(); ++i)
        if (!(std::hypot(got[i].x - wanted[i].x, got[i].y - wanted[i].y) <= 1e-6))
            return "the dense path leaves point " + std::to_string(i) + " away from the constructive path's place";
    return {};
}

// Minor page faults of the process so far.
long minor_faults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Stops the case with the error, and says so on the error stream as well:
// the library reports nothing for a case whose only run stops while it fits
// the growth (one size of a family run alone).
void stop_wrong(benchmark::State& state, const char* family, const std::string& wrong)
{
    std::fprintf(stderr, "sketch_bench: %s at N = %lld: %s\n", family, static_cast<long long>(state.range(0)),
                 wrong.c_str());
    state.SkipWithError(wrong.c_str());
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
    // Beside the dense path, the constructive one on the same sketch: its
    // time and where it puts the points.
    double constructive = 0.0;
    std::vector<family_point> constructive_positions;
    if (dense) {
        built_sketch b = build(f, 0);
        const auto start = std::chrono::steady_clock::now();
        b.s->evaluate();
        constructive = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        constructive_positions = positions(b);
        drop(b);
    }
    {
        built_sketch b = build(f, dense);
        b.s->evaluate();
        std::string wrong = check(b, f);
        if (wrong.empty() && dense)
            wrong = same_positions(positions(b), constructive_positions);
        drop(b);
        if (!wrong.empty()) {
            stop_wrong(state, family_name(fam), wrong);
            return;
        }
    }
    double timed = 0.0;
    long faults = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        built_sketch b = build(f, dense);
        state.ResumeTiming();
        const long faults_before = minor_faults();
        const auto start = std::chrono::steady_clock::now();
        b.s->evaluate();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timed += t;
        faults += minor_faults() - faults_before;
        ++runs;
        state.PauseTiming();
        drop(b);
        state.ResumeTiming();
    }
    per_constraint(state, f);
    if (runs)
        state.counters["minor_faults"] = static_cast<double>(faults) / runs;
    if (dense && runs && constructive > 0.0) {
        const double links = static_cast<double>(f.links.size());
        state.counters["constructive_ns_per_constraint"] = constructive * 1e9 / links;
        state.counters["dense_ns_per_constraint"] = timed / runs * 1e9 / links;
        state.counters["dense_over_constructive"] = timed / runs / constructive;
    }
}

// One distance changed by a little (the sketch stays constructible), marked
// changed until the next re-evaluation, and re-evaluated.
// The sketch of the case built and evaluated; false (the case skipped with
// the error) when the solve is wrong.
bool evaluated_sketch(benchmark::State& state, family fam, const point_sketch& f, built_sketch& b)
{
    b.s->evaluate();
    if (const std::string wrong = check(b, f); !wrong.empty()) {
        drop(b);
        stop_wrong(state, family_name(fam), wrong);
        return false;
    }
    return true;
}

void re_evaluate_case(benchmark::State& state, family fam)
{
    const point_sketch f = make(fam, static_cast<int>(state.range(0)));
    built_sketch b = build(f, 0);
    if (!evaluated_sketch(state, fam, f, b))
        return;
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

// The incremental pass: one distance (the last one, so that the change reaches
// few points) changed until the next evaluation and re-evaluated on the kept
// analysis with the incremental stage (the unexported re_evaluate with
// logical 0; SOLVre_evaluate always solves every node again).
void incremental_case(benchmark::State& state, family fam)
{
    const point_sketch f = make(fam, static_cast<int>(state.range(0)));
    built_sketch b = build(f, 0);
    if (!evaluated_sketch(state, fam, f, b))
        return;
    const std::size_t k = f.links.size() - 1;
    int sign = 1;
    for (auto _ : state) {
        b.records[k]->value *= 1.0 + sign * 1e-4;
        sign = -sign;
        SOLVchanged(b.s->system, b.distances[k], CHANGED_UNTIL_EVALUATE);
        b.s->system->re_evaluate(0, nullptr, 0, ZEM_STANDARD_SOLVE);
    }
    drop(b);
    per_constraint(state, f);
}

// The figures of every run, for the table printed at the end.
class summary_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0)
                continue;
            auto c = r.counters.find("per_constraint");
            if (c == r.counters.end())
                continue;
            figure& f = figures_[r.run_name.function_name][std::stoi(r.run_name.args)];
            f.seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            f.ns_per_constraint = c->second.value * 1e9;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-24s %6s %14s %14s %12s %11s %8s\n", "case", "N", "per iteration", "ns/constraint",
                    "dense ns/c", "dense/ours", "growth");
        for (const auto& [name, by_n] : figures_) {
            if (is_dense(name))
                continue;
            const auto dense = figures_.find(dense_name(name));
            double previous = 0.0;
            for (const auto& [n, f] : by_n) {
                std::printf("%-24s %6d %11.3f ms %14.0f", name.c_str(), n, f.seconds * 1e3, f.ns_per_constraint);
                if (dense != figures_.end() && dense->second.count(n)) {
                    const double d = dense->second.at(n).ns_per_constraint;
                    std::printf(" %12.0f %11.1f", d, d / f.ns_per_constraint);
                } else {
                    std::printf(" %12s %11s", "", "");
                }
                if (previous > 0.0)
                    std::printf(" %7.2fx", f.ns_per_constraint / previous);
                std::printf("\n");
                previous = f.ns_per_constraint;
            }
        }
        std::fflush(stdout);
    }

private:
    // "strip_dense" beside "strip_evaluate", "type1_dense" beside
    // "type1_evaluate".
    static bool is_dense(const std::string& name) { return name.size() > 6 && name.substr(name.size() - 6) == "_dense"; }
    static std::string dense_name(const std::string& name)
    {
        const std::string evaluate = "_evaluate";
        if (name.size() <= evaluate.size() || name.substr(name.size() - evaluate.size()) != evaluate)
            return {};
        return name.substr(0, name.size() - evaluate.size()) + "_dense";
    }
    struct figure {
        double seconds = 0.0;
        double ns_per_constraint = 0.0;
    };
    std::map<std::string, std::map<int, figure>> figures_;
};

// The edge-split family of other seeds at sizes where their solves once
// went wrong (seed 14 at 5,000 points: 2,452 distances off; seed 140 at
// 600: 10 off, and 4 off read solved on the way to its mend; seed 5976
// at 300: every distance off, every point not changed; seeds 2890 at 300
// and 718 at 600, near a fold of their rows: 209 and 577 points under
// defined, the trial solve of a numeric part on the fixed points ending on a
// second solution nearby; seed 15 at 10,000 and seeds 11 to 15 at 20,000:
// 3,231 and 5,797 to 14,424 points under defined with every distance
// holding, as the perturbed pass and the real pass parted by rounding along
// the chain of cuts): evaluated and checked as the family's own case (no
// per-constraint figure). The dense path on seeds 2890 at 250 and 718 at
// 260 (159 and 237 points under defined the same way) too. And seed 14 at
// 10,000 points with a share of 0.6 edge splits (the third argument, in
// tenths), whose cut-off side an undone cut enlarged was once kept under
// defined: 1,708 points not changed, 14,587 distances not consistent.
void seed_case(benchmark::State& state, int dense, double split = 0.2)
{
    const unsigned seed = static_cast<unsigned>(state.range(0));
    const point_sketch f = scaled(henneberg_sketch(static_cast<int>(state.range(1)), seed, split), 0.1);
    for (auto _ : state) {
        state.PauseTiming();
        built_sketch b = build(f, dense);
        state.ResumeTiming();
        b.s->evaluate();
        state.PauseTiming();
        const std::string wrong = check(b, f);
        drop(b);
        state.ResumeTiming();
        if (!wrong.empty()) {
            const std::string family = std::string(dense ? "dense " : "") + "henneberg seed " + std::to_string(seed);
            std::fprintf(stderr, "sketch_bench: %s at N = %lld: %s\n", family.c_str(),
                         static_cast<long long>(state.range(1)), wrong.c_str());
            state.SkipWithError(wrong.c_str());
            return;
        }
    }
}

void henneberg_seed_evaluate(benchmark::State& state) { seed_case(state, 0); }
void henneberg_seed_dense(benchmark::State& state) { seed_case(state, 1); }
void henneberg_split_evaluate(benchmark::State& state) { seed_case(state, 0, static_cast<double>(state.range(2)) / 10.0); }

// Seed 12 at 10,000 points with the distance at nine tenths of its list left
// out once left a numeric part of 7,749 points whose dense rank test alone
// ran for more than an hour (then, beyond the dense limit, left where it was
// drawn); seed 13 at 2,000 one of 1,658 points. The cluster merge now cuts
// that part, the side that holds the sketch's freedom taking its pair's
// value. Every distance must read solved and hold within 1e-8, and no point
// read unknown, non algebraic, not consistent or not changed.
void henneberg_seed_left_out(benchmark::State& state)
{
    const unsigned seed = static_cast<unsigned>(state.range(0));
    point_sketch f = scaled(henneberg_sketch(static_cast<int>(state.range(1)), seed, 0.2), 0.1);
    f.links.erase(f.links.begin() + static_cast<long>(f.links.size() * 9 / 10));
    for (auto _ : state) {
        state.PauseTiming();
        built_sketch b = build(f, 0);
        state.ResumeTiming();
        b.s->evaluate();
        state.PauseTiming();
        std::string wrong;
        for (std::size_t k = 0; k < f.links.size() && wrong.empty(); ++k) {
            const point& p = b.s->record<point>(f.links[k].a);
            const point& q = b.s->record<point>(f.links[k].b);
            const double error = std::fabs(std::hypot(p.x - q.x, p.y - q.y) - b.records[k]->value);
            const int status = SOLVstatusD(b.s->system, b.distances[k]);
            if (status != D_SOLVED || !(error < 1e-8))
                wrong = "distance " + std::to_string(k) + " reads " + std::to_string(status) + ", off by " +
                        std::to_string(error);
        }
        for (std::size_t i = 2; i < b.points.size() && wrong.empty(); ++i) {
            const int status = SOLVstatusG(b.s->system, b.points[i]);
            if (status != G_WELL_DEFINED && status != G_UNDER_DEFINED)
                wrong = "point " + std::to_string(i) + " reads " + std::to_string(status);
        }
        drop(b);
        state.ResumeTiming();
        if (!wrong.empty()) {
            std::fprintf(stderr, "sketch_bench: henneberg seed %u left out at N = %lld: %s\n", seed,
                         static_cast<long long>(state.range(1)), wrong.c_str());
            state.SkipWithError(wrong.c_str());
            return;
        }
    }
}

// Drags of under-defined sketches, each checked: a strip, type I or
// edge-split sketch with about 8% of its distances left out, lines through
// one or two of its points and circles concentric with a point and through
// another; free points, lines and circles dragged by small translations and
// turns, by both options and solve modes, twice in a row (the second on the
// kept analysis). After each drag every constraint that reads solved holds
// within 1e-8, no status reads unknown, and a drag that answers 1 leaves its
// geometry at its target when it was specific and never reading not changed,
// not consistent or over defined (a drag whose part cannot follow may fail
// and leave the sketch as it was: not checked). A sketch whose evaluation
// already leaves geometry not changed or not consistent (a chain the left-out
// distances leave near a fold) is not dragged. Iterations 1: each run is the
// check, over seeds 1 to 40.
struct drag_sketch {
    struct held {
        d_node* d;
        int kind;  // 0 distance between points, 1 point on line, 2 point on circle, 3 concentric
        int a, b;  // record indices
        double value;
    };
    struct dragged {
        g_node* g;
        int kind;  // 0 point, 1 line, 2 circle
        int index;
    };
    sketch_builder s;
    std::vector<dragged> geometry;
    std::vector<held> constraints;
    int records = 0;

    drag_sketch(family fam, int n, unsigned seed)
    {
        point_sketch f = fam == strip ? triangulated_strip(n, 0.1, 0.005, seed)
                                      : scaled(henneberg_sketch(n, seed, fam == henneberg ? 0.2 : 0.0), 0.1);
        std::mt19937 random(seed * 7919u + 13u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        SOLVuseNumericalSolving(s.system, 1);
        std::vector<g_node*> points;
        for (const family_point& p : f.drawn) {
            points.push_back(s.add_point(p.x, p.y));
            geometry.push_back({points.back(), 0, records++});
        }
        s.fix(points[0]);
        s.fix(points[1]);
        for (const point_sketch::link& l : f.links)
            if (unit(random) >= 0.08)
                if (d_node* d = s.distance_record(points[l.a], points[l.b], l.value))
                    constraints.push_back({d, 0, l.a, l.b, l.value});
        const int extra = std::max(1, n / 25);
        for (int e = 0; e < extra; ++e) {
            const int i = 2 + static_cast<int>(unit(random) * (n - 3));
            const double dx = f.designed[i + 1].x - f.designed[i].x, dy = f.designed[i + 1].y - f.designed[i].y;
            const double length = std::hypot(dx, dy);
            g_node* l = s.add_line(f.drawn[i].x, f.drawn[i].y, dx / length, dy / length);
            const int at = records++;
            geometry.push_back({l, 1, at});
            constrain(ZEM_COINCIDENT, points, i, l, 1, at);
            if (unit(random) < 0.5)
                constrain(ZEM_COINCIDENT, points, i + 1, l, 1, at);
        }
        for (int e = 0; e < extra; ++e) {
            const int c = 2 + static_cast<int>(unit(random) * (n - 2));
            int m = c - 1 - static_cast<int>(unit(random) * 4);
            if (m < 0)
                m = c + 1 < n ? c + 1 : 0;
            const double r = std::hypot(f.designed[c].x - f.designed[m].x, f.designed[c].y - f.designed[m].y);
            g_node* k = s.add_circle(f.drawn[c].x, f.drawn[c].y, r * (1.0 + 0.01 * (unit(random) - 0.5)));
            const int at = records++;
            geometry.push_back({k, 2, at});
            constrain(ZEM_CONCENTRIC, points, c, k, 3, at);
            if (unit(random) < 0.6)
                constrain(ZEM_COINCIDENT, points, m, k, 2, at);
        }
        s.evaluate();
    }
    void constrain(int d_type, const std::vector<g_node*>& points, int p, g_node* g, int kind, int at)
    {
        if (d_node* d = s.constrain(d_type, points[p], g))
            constraints.push_back({d, kind, p, at, 0.0});
    }
    double residual(const held& c)
    {
        const point& p = s.record<point>(c.a);
        if (c.kind == 0) {
            const point& q = s.record<point>(c.b);
            return std::fabs(std::hypot(p.x - q.x, p.y - q.y) - c.value);
        }
        if (c.kind == 1) {
            const line& l = s.record<line>(c.b);
            return std::fabs(((p.x - l.x) * l.uy - (p.y - l.y) * l.ux) / std::hypot(l.ux, l.uy));
        }
        const circle& k = s.record<circle>(c.b);
        const double d = std::hypot(p.x - k.x, p.y - k.y);
        return c.kind == 2 ? std::fabs(d - k.radius) : d;
    }
    // The place and direction of a dragged geometry.
    std::array<double, 4> place(const dragged& g)
    {
        if (g.kind == 0) {
            const point& p = s.record<point>(g.index);
            return {p.x, p.y, 0.0, 0.0};
        }
        if (g.kind == 1) {
            const line& l = s.record<line>(g.index);
            return {l.x, l.y, l.ux, l.uy};
        }
        const circle& k = s.record<circle>(g.index);
        return {k.x, k.y, 0.0, 0.0};
    }
    // Whether the evaluation left any geometry not changed or not consistent.
    bool evaluation_failed()
    {
        for (const dragged& g : geometry)
            if (s.status(g.g) == G_NOT_CHANGED || s.status(g.g) == G_NOT_CONSISTENT)
                return true;
        return false;
    }
    // Empty when every check after the drag holds.
    std::string check_drag(const dragged& g, int specific, int answer, const std::array<double, 4>& want)
    {
        for (const held& c : constraints) {
            const int status = s.status(c.d);
            if (status == D_UNKNOWN)
                return "a constraint reads unknown";
            if (status == D_SOLVED && !(residual(c) < 1e-8))
                return "a solved constraint is off by " + std::to_string(residual(c));
        }
        for (const dragged& x : geometry)
            if (s.status(x.g) == G_UNKNOWN)
                return "a geometry reads unknown";
        if (answer != 1)
            return {};
        const int status = s.status(g.g);
        if (status == G_NOT_CHANGED || status == G_NOT_CONSISTENT || status == G_OVER_DEFINED)
            return "a drag that answered 1 left its geometry reading " + std::to_string(status);
        const std::array<double, 4> got = place(g);
        double off = std::hypot(got[0] - want[0], got[1] - want[1]);
        if (g.kind == 1) {
            const double n = std::hypot(got[2], got[3]);
            off = std::max(std::fabs((got[2] * want[3] - got[3] * want[2]) / n),
                           std::fabs(((got[0] - want[0]) * got[3] - (got[1] - want[1]) * got[2]) / n));
        }
        if (specific && !(off < 1e-8))
            return "a specific drag that answered 1 is " + std::to_string(off) + " from its target";
        return {};
    }
};

void drag_checks(benchmark::State& state)
{
    const auto fam = static_cast<family>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    for (auto _ : state) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            drag_sketch k(fam, n, seed);
            if (k.evaluation_failed())
                continue;
            std::mt19937 random(seed * 104729u + static_cast<unsigned>(n));
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            for (int pair = 0; pair < 6; ++pair) {
                const drag_sketch::dragged g =
                    k.geometry[2 + static_cast<std::size_t>(unit(random) * (k.geometry.size() - 2))];
                const int specific = unit(random) < 0.5;
                const int standard = unit(random) < 0.2;
                const double turn = unit(random) < 0.4 ? 1.0 : 0.0;
                const double dx = (unit(random) - 0.5) * 0.04, dy = (unit(random) - 0.5) * 0.04;
                const double a = turn * (unit(random) - 0.5) * 0.1;
                const std::array<double, 4> at = k.place(g);
                const double c = std::cos(a), s = std::sin(a);
                // A turn about where the geometry is, then a shift.
                double m[3][3] = {{c, s, at[0] - c * at[0] - s * at[1] + dx},
                                  {-s, c, at[1] + s * at[0] - c * at[1] + dy},
                                  {0.0, 0.0, 1.0}};
                for (int twice = 0; twice < 2; ++twice) {
                    const std::array<double, 4> from = k.place(g);
                    const std::array<double, 4> want = {m[0][0] * from[0] + m[0][1] * from[1] + m[0][2],
                                                        m[1][0] * from[0] + m[1][1] * from[1] + m[1][2],
                                                        m[0][0] * from[2] + m[0][1] * from[3],
                                                        m[1][0] * from[2] + m[1][1] * from[3]};
                    g_node* node = g.g;
                    const int answer =
                        SOLVdrag(k.s.system, (specific ? 4 : 0) | (standard ? 16 : 0), 1, &node, nullptr, m);
                    const std::string wrong = k.check_drag(g, specific, answer, want);
                    if (!wrong.empty()) {
                        const std::string where = std::string(family_name(fam)) + " seed " +
                                                  std::to_string(seed) + ", drag " + std::to_string(pair) + "." +
                                                  std::to_string(twice) + ": " + wrong;
                        std::fprintf(stderr, "sketch_bench: drag checks at N = %d: %s\n", n, where.c_str());
                        state.SkipWithError(where.c_str());
                        return;
                    }
                }
            }
        }
    }
}

// Edge-split sketches with circles (tests/henneberg_circle_sketch.h), each
// solved by the merge and by the numeric path alone: the two roads agree.
// Iterations 1: each run is the check, over seeds 1 to 200.
void circle_cut_checks(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (unsigned seed = 1; seed <= 200; ++seed) {
            henneberg_circle_sketch merged(n, seed, 0), numeric(n, seed, 1);
            const std::string wrong = compare_circle_roads(merged, numeric);
            if (!wrong.empty()) {
                const std::string where = "seed " + std::to_string(seed) + ": " + wrong;
                std::fprintf(stderr, "sketch_bench: circle cut checks at N = %d: %s\n", n, where.c_str());
                state.SkipWithError(where.c_str());
                return;
            }
        }
    }
}

void strip_build(benchmark::State& s) { build_case(s, strip); }
void strip_evaluate(benchmark::State& s) { evaluate_case(s, strip, 0); }
void strip_re_evaluate(benchmark::State& s) { re_evaluate_case(s, strip); }
void strip_incremental(benchmark::State& s) { incremental_case(s, strip); }
void strip_dense(benchmark::State& s) { evaluate_case(s, strip, 1); }
void henneberg_build(benchmark::State& s) { build_case(s, henneberg); }
void henneberg_evaluate(benchmark::State& s) { evaluate_case(s, henneberg, 0); }
void henneberg_re_evaluate(benchmark::State& s) { re_evaluate_case(s, henneberg); }
void henneberg_dense(benchmark::State& s) { evaluate_case(s, henneberg, 1); }
void type1_build(benchmark::State& s) { build_case(s, henneberg_type1); }
// Drags of the last point of a dense sketch (one numeric part holds it with
// the drag edge, so the drag driver solves it), 0.01 back and forth, the
// rows' curvature from their blocks or, as the reference, from differences of
// their Jacobian rows (as before the blocks).
void drag_case(benchmark::State& state, family fam, int differenced)
{
    const point_sketch f = make(fam, static_cast<int>(state.range(0)));
    built_sketch b = build(f, 1);
    b.s->evaluate();
    std::string wrong = check(b, f);
    numeric_subsystem::difference_curvature = differenced;
    g_node* dragged = b.points.back();
    double sign = 1.0;
    for (auto _ : state) {
        if (!wrong.empty())
            break;
        double m[3][3] = {{1.0, 0.0, 0.01 * sign}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
        if (SOLVdrag(b.s->system, 0, 1, &dragged, nullptr, m) != 1)
            wrong = "a drag failed";
        sign = -sign;
    }
    numeric_subsystem::difference_curvature = 0;
    // The drags keep every distance.
    for (std::size_t k = 0; wrong.empty() && k < f.links.size(); ++k) {
        const point& p = b.s->record<point>(f.links[k].a);
        const point& q = b.s->record<point>(f.links[k].b);
        if (!(std::fabs(std::hypot(p.x - q.x, p.y - q.y) - b.records[k]->value) < 1e-8))
            wrong = "a drag left distance " + std::to_string(k) + " off";
    }
    drop(b);
    if (!wrong.empty()) {
        stop_wrong(state, family_name(fam), wrong);
        return;
    }
    per_constraint(state, f);
}

void strip_drag(benchmark::State& s) { drag_case(s, strip, 0); }
void strip_drag_differenced(benchmark::State& s) { drag_case(s, strip, 1); }
void type1_evaluate(benchmark::State& s) { evaluate_case(s, henneberg_type1, 0); }
void type1_re_evaluate(benchmark::State& s) { re_evaluate_case(s, henneberg_type1); }
void type1_dense(benchmark::State& s) { evaluate_case(s, henneberg_type1, 1); }

}  // namespace

// The dense path only at 100 points: one dense solve of the 1,000-point strip
// took 143 s (the 1,000-point Henneberg sketch did not converge), and 10,000
// points would make a 20,000 x 20,000 Jacobian.
BENCHMARK(strip_build)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_evaluate)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_re_evaluate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_incremental)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(strip_dense)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(strip_drag)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(strip_drag_differenced)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(type1_build)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(type1_evaluate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(type1_re_evaluate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(type1_dense)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(henneberg_build)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
// With edge splits the resolving pass stops below an unplaced top from 3,704
// points on (seed 11); the cluster merge's pair cuts then place the sketch
// (91 standing cuts at 10,000 points).
BENCHMARK(henneberg_evaluate)->Arg(100)->Arg(1000)->Arg(3000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(henneberg_re_evaluate)->Arg(100)->Arg(1000)->Arg(3000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(henneberg_dense)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(drag_checks)
    ->Args({strip, 50})
    ->Args({henneberg_type1, 50})
    ->Args({henneberg, 50})
    ->Args({henneberg_type1, 150})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(circle_cut_checks)->Arg(12)->Arg(40)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(henneberg_seed_evaluate)
    ->Args({14, 5000})
    ->Args({140, 600})
    ->Args({5976, 300})
    ->Args({2890, 300})
    ->Args({718, 600})
    ->Args({15, 10000})
    ->Args({11, 20000})
    ->Args({12, 20000})
    ->Args({13, 20000})
    ->Args({14, 20000})
    ->Args({15, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(henneberg_split_evaluate)->Args({14, 10000, 6})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(henneberg_seed_left_out)->Args({13, 2000})->Args({12, 10000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(henneberg_seed_dense)->Args({2890, 250})->Args({718, 260})->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

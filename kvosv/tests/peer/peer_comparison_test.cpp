// The 2D solver side by side with an outside solver (libslvs) on seeded
// point-distance sketches: well-defined Henneberg sketches, the same with one
// distance dropped, with one extra distance that holds and one that does not,
// and triangulated strips. Each sketch goes to both solvers in one run; the
// counts of each family are printed for both.

#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "tests/peer/peer_solver.h"
#include "tests/sketch_builder.h"
#include "tests/sketch_families.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct our_result {
    std::vector<int> g;  // statuses of the free points
    std::vector<int> d;  // statuses of the distances
    std::vector<family_point> solved;
    int balance = 0;     // freedoms - removed - rigid
    double worst_solved_error = 0.0;  // over the distances read D_SOLVED
    int holding = 0;                  // distances within 1e-8 at the end
};

our_result solve_with_ours(const point_sketch& f)
{
    our_result out;
    sketch_builder s;
    std::vector<g_node*> g;
    std::vector<d_node*> d;
    s.solve_numerically(f, g, d);
    for (std::size_t i = 2; i < g.size(); ++i)
        out.g.push_back(s.status(g[i]));
    for (std::size_t i = 0; i < g.size(); ++i)
        out.solved.push_back({s.record<point>(i).x, s.record<point>(i).y});
    for (std::size_t k = 0; k < d.size(); ++k) {
        out.d.push_back(s.status(d[k]));
        const family_point& p = out.solved[f.links[k].a];
        const family_point& q = out.solved[f.links[k].b];
        const double error = std::fabs(std::hypot(p.x - q.x, p.y - q.y) - f.links[k].value);
        out.holding += error < 1e-8;
        if (out.d.back() == D_SOLVED)
            out.worst_solved_error = std::max(out.worst_solved_error, error);
    }
    int n[3] = {0, 0, 0};
    SOLVconstraint_balance(s.system, &n[0], &n[1], &n[2]);
    out.balance = n[0] - n[1] - n[2];
    return out;
}

int count(const std::vector<int>& v, int value)
{
    int n = 0;
    for (int x : v)
        n += x == value;
    return n;
}

double farthest_from_designed(const point_sketch& f, const std::vector<family_point>& solved)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < solved.size(); ++i)
        worst = std::max(worst, std::hypot(solved[i].x - f.designed[i].x, solved[i].y - f.designed[i].y));
    return worst;
}

enum family { well_defined, one_dropped, extra_true, extra_false, strip };
const char* family_name(family k)
{
    switch (k) {
    case well_defined: return "well defined";
    case one_dropped: return "one distance dropped";
    case extra_true: return "extra true distance";
    case extra_false: return "extra false distance";
    default: return "strip";
    }
}

point_sketch make_sketch(family k, int n, unsigned seed)
{
    if (k == strip)
        return triangulated_strip(n, 1.0, 0.005, seed);
    point_sketch f = henneberg_sketch(n, seed);
    std::mt19937 random(seed * 31 + 7);
    if (k == one_dropped) {
        f.links.erase(f.links.begin() + std::uniform_int_distribution<int>(0, int(f.links.size()) - 1)(random));
    } else if (k == extra_true || k == extra_false) {
        // Two points not joined yet, the first free.
        std::uniform_int_distribution<int> pick(2, n - 1);
        for (;;) {
            const int a = pick(random), b = std::uniform_int_distribution<int>(0, n - 1)(random);
            bool joined = a == b;
            for (const point_sketch::link& l : f.links)
                joined = joined || (l.a == a && l.b == b) || (l.a == b && l.b == a);
            if (joined)
                continue;
            f.link_points(a, b);
            if (k == extra_false)
                f.links.back().value += 1.0;
            break;
        }
    }
    return f;
}

struct family_counts {
    int sketches = 0;
    int ours_all_solved = 0;  // every free point well defined and every distance solved
    int ours_not_consistent = 0;
    int peer_okay = 0;
    int peer_other = 0;
    int balance_matches = 0;
    int balance_compared = 0;
    int distances = 0, holding = 0;
    int d_status[6] = {0, 0, 0, 0, 0, 0};
    int g_status[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
};

class peer_comparison : public ::testing::TestWithParam<family> {};

TEST_P(peer_comparison, family_against_the_outside_solver)
{
    if (!solve_with_peer(triangulated_strip(3, 1.0), {0, 1}).available)
        GTEST_SKIP() << "built without libslvs (Debian libslvs1-dev): no outside solver to compare with";
    const family k = GetParam();
    const std::vector<int> fixed = {0, 1};
    struct size_seeds {
        int n;
        unsigned seeds;
    };
    const size_seeds sizes[] = {{10, 6}, {50, 4}, {200, 1}};
    family_counts c;
    for (const size_seeds& z : sizes)
        for (unsigned seed = 1; seed <= z.seeds; ++seed) {
            SCOPED_TRACE(std::string(family_name(k)) + " n=" + std::to_string(z.n) + " seed=" + std::to_string(seed));
            const point_sketch f = make_sketch(k, z.n, seed);
            const our_result ours = solve_with_ours(f);
            const peer_result peer = solve_with_peer(f, fixed);
            ++c.sketches;
            const int free_points = z.n - 2;
            const bool all_solved = count(ours.g, G_WELL_DEFINED) == free_points &&
                                    count(ours.d, D_SOLVED) == static_cast<int>(ours.d.size());
            const int not_consistent = count(ours.g, G_NOT_CONSISTENT) + count(ours.d, D_NOT_CONSISTENT);
            c.ours_all_solved += all_solved;
            c.distances += static_cast<int>(ours.d.size());
            c.holding += ours.holding;
            for (int x : ours.d)
                ++c.d_status[x];
            for (int x : ours.g)
                ++c.g_status[x];
            c.ours_not_consistent += not_consistent > 0;
            if (peer.result == SLVS_RESULT_OKAY)
                ++c.peer_okay;
            else
                ++c.peer_other;
            // Whatever we report solved holds.
            EXPECT_LT(ours.worst_solved_error, 1e-8);
            if (k == well_defined || k == strip) {
                EXPECT_TRUE(all_solved);
                // On the drawn side: the designed solution.
                EXPECT_LT(farthest_from_designed(f, ours.solved), 1e-6);
            }
            if (k == extra_true) {
                EXPECT_EQ(not_consistent, 0);
                // The over-defined part (145 points in the 200-point sketch)
                // is solved as a whole and read over defined: every distance
                // holds and nothing of it reads not changed.
                EXPECT_EQ(ours.holding, static_cast<int>(ours.d.size()));
                EXPECT_EQ(count(ours.g, G_NOT_CHANGED) + count(ours.d, D_NOT_CHANGED), 0);
            }
            // The balance: two fixed points leave no rigid motion, so what is
            // left is the outside solver's degrees of freedom where it solved
            // the sketch.
            if (peer.result == SLVS_RESULT_OKAY) {
                ++c.balance_compared;
                c.balance_matches += ours.balance == peer.dof;
                EXPECT_EQ(ours.balance, peer.dof);
            }
        }
    std::printf("%-22s sketches %3d | ours: all solved %3d, not consistent %3d | peer: okay %3d, other %3d | "
                "balance = dof %d of %d\n",
                family_name(k), c.sketches, c.ours_all_solved, c.ours_not_consistent, c.peer_okay, c.peer_other,
                c.balance_matches, c.balance_compared);
    std::printf("%-22s distances holding %d of %d; D solved %d, over defined %d, not consistent %d, not changed %d, "
                "non algebraic %d; G well %d, under %d, over %d, not consistent %d, not changed %d, non algebraic %d\n",
                "", c.holding, c.distances, c.d_status[D_SOLVED], c.d_status[D_OVER_DEFINED],
                c.d_status[D_NOT_CONSISTENT], c.d_status[D_NOT_CHANGED], c.d_status[D_NON_ALGEBRAIC],
                c.g_status[G_WELL_DEFINED], c.g_status[G_UNDER_DEFINED], c.g_status[G_OVER_DEFINED],
                c.g_status[G_NOT_CONSISTENT], c.g_status[G_NOT_CHANGED], c.g_status[G_NON_ALGEBRAIC]);
}

INSTANTIATE_TEST_SUITE_P(families, peer_comparison,
                         ::testing::Values(well_defined, one_dropped, extra_true, extra_false, strip),
                         [](const ::testing::TestParamInfo<family>& info) {
                             std::string name = family_name(info.param);
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

}  // namespace

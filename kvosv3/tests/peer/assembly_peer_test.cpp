// The typical assemblies solved by our engine (through the am classes) and by
// an outside solver (libslvs) from one description in one run: both
// solutions measured by the cases' own checker, the outside solver's free
// freedoms against the cases' count, the poses of fully defined parts
// compared (up to the mirror branch where the mates admit two).

#include "assembly_peer.h"

#include "tests/assembly_fixture.h"

#include "interface/callbacks3.h"

#include <gtest/gtest.h>

namespace {

using namespace assembly3;

constexpr double linear_tolerance = 1e-8;
constexpr double angular_tolerance = 1e-11;
// The outside solver stops its iteration at about 1e-9 in its directions.
constexpr double peer_angular_tolerance = 1e-8;

class AssemblyPeer3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
};

// How far apart two placements of one part are: the largest distance
// between the same point and the largest angle between the same direction.
residual apart(const std::vector<feature>& a, const std::vector<feature>& b)
{
    residual r;
    for (std::size_t f = 0; f < a.size(); ++f) {
        r.position = std::max(r.position, norm(a[f].at - b[f].at));
        r.angle = std::max(r.angle, line_angle(a[f].dir, b[f].dir));
    }
    return r;
}

TEST_F(AssemblyPeer3, TypicalAssembliesAgainstTheOutsideSolver)
{
    for (const case_row& row : typical_cases()) {
        SCOPED_TRACE(row.as.name);
        for (std::uint64_t seed : {0u, 21u}) {
            SCOPED_TRACE(seed);
            const std::vector<pose> start = seed ? random_start(row.as, seed) : fixed_start(row.as);
            const peer_result peer = solve_with_peer(row.as, start);
            if (!peer.available)
                GTEST_SKIP() << "built without libslvs (Debian libslvs1-dev): no outside solver to compare with";
            // Each case is stated to it without redundancy and within its
            // limit of unknowns: it must solve, to every mate holding.
            ASSERT_EQ(peer.result, peer_solved);
            EXPECT_EQ(peer.dof, row.as.free());
            for (const mate& m : row.as.mates) {
                const residual r = measure(m, peer.solved);
                EXPECT_LT(r.position, linear_tolerance) << m.name;
                EXPECT_LT(r.angle, peer_angular_tolerance) << m.name;
            }

            built_assembly ours(row.as, start);
            ours.sys.evaluate();
            // What the balance leaves free is the outside solver's count;
            // where a case does not solve yet its balance may stay uncounted.
            const int free = balance_free(ours.sys);
            if (!row.solves) {
                EXPECT_TRUE(free == -1 || free == peer.dof) << free;
                continue;
            }
            EXPECT_EQ(free, peer.dof);
            const placement at = ours.solved();
            for (const mate& m : row.as.mates) {
                const residual r = measure(m, at);
                EXPECT_LT(r.position, linear_tolerance) << m.name;
                EXPECT_LT(r.angle, angular_tolerance) << m.name;
            }
            for (std::size_t i = 1; i < row.as.parts.size(); ++i) {
                const part& p = row.as.parts[i];
                if (p.free)
                    continue;
                const residual d = apart(at[i], peer.solved[i]);
                EXPECT_TRUE((d.position < linear_tolerance && d.angle < peer_angular_tolerance) || p.mirror)
                    << p.name << " " << d.position << " " << d.angle;
            }
        }
    }
}

}  // namespace

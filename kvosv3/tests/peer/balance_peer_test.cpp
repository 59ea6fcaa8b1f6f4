// The constraint balance of the small assemblies against an outside solver
// (libslvs) in one run: for each, what our balance leaves free (its first
// counter less its second) is the outside solver's count of free freedoms
// for the same description, solved from the same start.

#include "assembly_peer.h"

#include "tests/assembly_fixture.h"
#include "tests/balance_cases.h"

#include "interface/callbacks3.h"
#include "interface/dimension_system3.h"

#include <gtest/gtest.h>

namespace {

using namespace assembly3;

class BalancePeer3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
};

TEST_F(BalancePeer3, WhatTheBalanceLeavesFreeIsTheOutsideSolversCount)
{
    const int unset = -12345;
    for (const balance_row& row : balance_rows()) {
        // From the fixed start and from a random one, both solvers alike.
        for (const std::vector<pose>& start : {fixed_start(row.as), random_start(row.as, 21)}) {
            const peer_result peer = solve_with_peer(row.as, start);
            if (!peer.available)
                GTEST_SKIP() << "built without libslvs (Debian libslvs1-dev)";
            ASSERT_EQ(peer.result, peer_solved) << row.as.name;
            built_assembly ours(row.as, start);
            int a = unset, t = unset, c = unset;
            ASSERT_EQ(ours.sys.zemSystem()->ZEM3_constraint_balance(&a, &t, &c), ZEM3_CONSBAL_COMPLETED)
                << row.as.name;
            EXPECT_EQ(a - t, peer.dof) << row.as.name;
        }
    }
}

}  // namespace

// The constraint balance of small assemblies built through the am classes:
// after an evaluation every geometry is placed (the world's too, whatever its
// set's rule made of its mated elements), the balance is counted, and its
// three counters are the assembly's: first less second is what the mates
// leave free. The outside solver's count of the same rows is in
// peer/balance_peer_test.cpp.

#include "tests/assembly_fixture.h"
#include "tests/balance_cases.h"

#include "interface/callbacks3.h"
#include "interface/dimension_system3.h"

#include <gtest/gtest.h>

namespace {

using namespace assembly3;

constexpr int unset = -12345;

class AssemblyBalance3 : public ::testing::Test {
protected:
    void SetUp() override { reset_zem3_callbacks(); }
};

TEST_F(AssemblyBalance3, SmallAssembliesCountWhatTheirMatesLeaveFree)
{
    for (const balance_row& row : balance_rows()) {
        SCOPED_TRACE(row.as.name);
        for (std::uint64_t seed : {0u, 5u, 21u}) {
            SCOPED_TRACE(seed);
            const std::vector<pose> start = seed ? random_start(row.as, seed) : fixed_start(row.as);
            built_assembly b(row.as, start);
            b.sys.evaluate();
            int a = unset, t = unset, c = unset;
            EXPECT_EQ(b.sys.zemSystem()->ZEM3_constraint_balance(&a, &t, &c), ZEM3_CONSBAL_COMPLETED);
            EXPECT_EQ(a, row.total);
            EXPECT_EQ(t, row.taken);
            EXPECT_EQ(c, row.rigid_body);
            EXPECT_EQ(a - t, row.as.free());
            // The same through the am class, and again without an edit.
            int a2 = unset, t2 = unset, c2 = unset;
            b.sys.constraint_balance(&a2, &t2, &c2);
            EXPECT_EQ(a2, a);
            EXPECT_EQ(t2, t);
            EXPECT_EQ(c2, c);
            // The balance came from a placement of every mate.
            for (std::size_t m = 0; m < row.as.mates.size(); ++m)
                EXPECT_EQ(b.mate_status(m), ZEM3_D_SOLVED) << row.as.mates[m].name;
        }
    }
}

// Asked before any evaluation, the balance evaluates first and counts the
// same.
TEST_F(AssemblyBalance3, TheBalanceOfAnAssemblyNotYetEvaluated)
{
    for (const balance_row& row : balance_rows()) {
        SCOPED_TRACE(row.as.name);
        built_assembly b(row.as, fixed_start(row.as));
        int a = unset, t = unset, c = unset;
        EXPECT_EQ(b.sys.zemSystem()->ZEM3_constraint_balance(&a, &t, &c), ZEM3_CONSBAL_COMPLETED);
        EXPECT_EQ(a - t, row.as.free());
    }
}

// Geometry the placement must leave unplaced (a part's point on two world
// points apart) leaves the balance uncounted: the second counter keeps what
// the caller put in it.
TEST_F(AssemblyBalance3, AnOverDefinedMateLeavesTheBalanceUncounted)
{
    assembly as = point_on_point();
    as.parts[0].features.push_back(point_at({0, 5, 0}));
    as.mates.push_back({"point on the second point", mate_kind::coincident, 0, 1, 1, 0});
    built_assembly b(as, fixed_start(as));
    b.sys.evaluate();
    int a = unset, t = unset, c = unset;
    EXPECT_EQ(b.sys.zemSystem()->ZEM3_constraint_balance(&a, &t, &c), ZEM3_CONSBAL_INCOMPLETE);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(t, unset);
    EXPECT_EQ(balance_free(b.sys), -1);
}

}  // namespace

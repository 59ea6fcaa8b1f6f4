/*
 * Checks the bend allowance that moBendAllowData_c computes from a K-factor or answers from its
 * stored value, and the same less the setback 2 R tan(A/2). The K-factor test runs once per listed
 * bend; the others cover the stored value, the limits of its setter, and what constructed, copied
 * and default-made objects hold. No lookup reads a table file here.
 */
#include "moBendAllowData_c.h"
#include "moDisplayDim_c.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
struct bend_case {
    double T, A, R, K;
};

void PrintTo(const bend_case& c, std::ostream* os)
{
    *os << "T=" << c.T << " A=" << c.A << " R=" << c.R << " K=" << c.K;
}

class KfactorRule : public ::testing::TestWithParam<bend_case> {};

// The textbook bend allowance: the neutral line's arc A (R + K T).
TEST_P(KfactorRule, IsTheNeutralLineArcAndLessTheSetback)
{
    const bend_case& c = GetParam();
    // The stored allowance of 7.0 must not show in the answer: for T=2, A=pi/2, R=3, K=0.45 the
    // rule gives 1.5708 * 3.9, about 6.126, and 0.126 after the setback of 6.
    moBendAllowData_c data(moBendAllowData_c::kFactor, c.K, 7.0, nullptr, nullptr);
    utStatus_c status;
    const double expected = c.A * (c.R + c.K * c.T);
    EXPECT_NEAR(data.getBendAllowance(c.T, c.A, c.R, status), expected, 1e-12);
    EXPECT_NEAR(data.getAllowanceLessSetback(c.T, c.A, c.R, status), expected - 2 * c.R * std::tan(c.A / 2), 1e-12);
    EXPECT_EQ(status, utStatus_c());
}

// The cases reach the ends of the rule: R=0 has no setback, K=0 leaves A R alone, and K=1 counts
// the full thickness. Angles stay below pi, where tan(A/2) has no finite value.
INSTANTIATE_TEST_SUITE_P(Bends, KfactorRule,
                         ::testing::Values(bend_case{2.0, 1.5707963267948966, 3.0, 0.45},
                                           bend_case{1.0, 0.5235987755982988, 0.5, 0.33},
                                           bend_case{0.8, 2.356194490192345, 0.0, 0.5},
                                           bend_case{3.0, 0.1, 10.0, 0.0},
                                           bend_case{1.5, 3.0, 2.0, 1.0}));

// Kind 2, and any kind outside 0-2, answer the stored allowance for any bend.
TEST(AllowanceValue, AnswersTheStoredAllowanceWhateverTheBend)
{
    for (int kind : {2, 3, -1, 100}) {
        moBendAllowData_c data(kind, 0.45, 1.25, nullptr, nullptr);
        for (const bend_case& c : {bend_case{1, 0.5, 2, 0}, bend_case{4, 3.0, 0.1, 0}, bend_case{0.2, 1e-3, 50, 0}}) {
            utStatus_c status;
            EXPECT_EQ(data.getBendAllowance(c.T, c.A, c.R, status), 1.25) << "kind " << kind;
            // Only the setback follows the bend: A=0.5 and R=2 take off about 1.021 and leave
            // about 0.229.
            EXPECT_DOUBLE_EQ(data.getAllowanceLessSetback(c.T, c.A, c.R, status), 1.25 - 2 * c.R * std::tan(c.A / 2));
            EXPECT_EQ(status, utStatus_c());
        }
    }
}

TEST(AllowanceValue, SetAllowanceTakesTinyValuesAndNotANumberAsNone)
{
    moBendAllowData_c data(2, 0.45, 0.000009, nullptr, nullptr);
    EXPECT_EQ(data.getAllowance(), 0.000009);  // the constructor keeps it
    // The limit 0.00001 is itself kept. Anything smaller reads back as 0, negatives included,
    // while infinity passes through.
    struct row {
        double set, read;
    } rows[] = {{0.000009, 0.0},  {0.00001, 0.00001}, {-3.0, 0.0}, {2.5, 2.5},
                {std::numeric_limits<double>::quiet_NaN(), 0.0}, {std::numeric_limits<double>::infinity(), HUGE_VAL}};
    for (const row& r : rows) {
        data.setAllowance(r.set);
        EXPECT_EQ(data.getAllowance(), r.read) << r.set;
    }
}

TEST(AllowanceData, ConstructorsMakeTheDimensionsAndCopyWhatTheySay)
{
    CString name("steel.btl");
    moBendAllowData_c data(0, 0.4, 0.7, &name, nullptr);
    EXPECT_EQ(data.getKind(), 0);
    EXPECT_EQ(data.getFlags(), 1);
    CString out;
    EXPECT_EQ(data.getTableName(out), 1);
    EXPECT_EQ(out, "steel.btl");
    ASSERT_NE(data.getKfactorDim(), nullptr);
    EXPECT_EQ(data.getKfactorDim()->getDimClass(), RUNTIME_CLASS(moScalerDim_c));
    EXPECT_EQ(data.getKfactorDim()->getNumber(), -1);
    EXPECT_TRUE(data.getAllowanceDim()->IsKindOf(RUNTIME_CLASS(moDisplayDistanceDim_c)));
    EXPECT_EQ(data.getAllowanceDim()->getDimClass(), RUNTIME_CLASS(moScalerDim_c));
    data.setKfactor(0.3);
    EXPECT_EQ(data.getKfactor(), 0.3);

    // Copied after the K-factor went from 0.4 to 0.3, so the copy must take the current value, in
    // a dimension of its own.
    moBendAllowData_c copy(data, nullptr);
    EXPECT_EQ(copy.getKind(), 0);
    EXPECT_EQ(copy.getKfactor(), 0.3);
    EXPECT_EQ(copy.getAllowance(), 0.7);
    EXPECT_NE(copy.getKfactorDim(), data.getKfactorDim());
    copy.getTableName(out);
    EXPECT_EQ(out, "steel.btl");

    moBendAllowData_c loaded;
    EXPECT_EQ(loaded.getKind(), 1);
    EXPECT_EQ(loaded.getKfactorDim(), nullptr);
    // The string still holds the copy's table name here, so the next check shows that a missing
    // name empties it.
    EXPECT_EQ(loaded.getTableName(out), 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(loaded.getKfactor(), 0.0);
    loaded.setKfactor(0.5);  // a dimension is made when the loader left none
    loaded.setAllowance(1.0);
    EXPECT_EQ(loaded.getKfactor(), 0.5);
    EXPECT_EQ(loaded.getAllowance(), 1.0);
}
}  // namespace

/*
 * Runs the merge of two statuses over pairs of severities, then checks setting, copying and
 * resetting one. Each row holds both inputs, the expected merged status and the expected answer.
 * Statuses compare by id and severity, so their texts play no part in these checks.
 */
#include "utStatus_c.h"

#include <gtest/gtest.h>

namespace {
struct merge_case {
    utStatus_c self, other;
    utStatus_c merged;
    int answer;
};

// Lets gtest describe a failing row by its ids and severities.
void PrintTo(const merge_case& c, std::ostream* os)
{
    *os << "(" << c.self.getMessageId() << "," << c.self.getSeverity() << ") with ("
        << c.other.getMessageId() << "," << c.other.getSeverity() << ")";
}

class StatusMerge : public ::testing::TestWithParam<merge_case> {};

// OK, warning and error against each other: the worse severity wins with its
// id, equal severities keep this status, and a warning is OK.
TEST_P(StatusMerge, KeepsTheWorseAndAnswersWhetherItIsNotAnError)
{
    merge_case c = GetParam();
    utStatus_c s = c.self;
    EXPECT_EQ(s.isOk(c.other), c.answer);
    EXPECT_EQ(s, c.merged);
    // The merge has changed s, so the query without an argument must now give the same answer.
    EXPECT_EQ(s.isOk(), c.answer);
}

// Pairs of equal severity carry different ids, which shows who wins a tie: warn merged with warn2
// keeps 20006.
const utStatus_c ok0, ok7(7, 0), warn(20006, 1), warn2(20054, 1), err(20016, 2), err2(20005, 2);

INSTANTIATE_TEST_SUITE_P(Severities, StatusMerge,
                         ::testing::Values(merge_case{ok0, ok0, ok0, 1}, merge_case{ok0, ok7, ok0, 1},
                                           merge_case{ok0, warn, warn, 1}, merge_case{ok0, err, err, 0},
                                           merge_case{warn, ok0, warn, 1}, merge_case{warn, warn2, warn, 1},
                                           merge_case{warn, err, err, 0}, merge_case{err, ok0, err, 0},
                                           merge_case{err, warn, err, 0}, merge_case{err, err2, err, 0}));

TEST(Status, StartsOkAndIsSetAndCopied)
{
    utStatus_c s;
    EXPECT_EQ(s.getSeverity(), 0);
    EXPECT_EQ(s.getMessageId(), 0);
    s.set(20005, 2);
    utStatus_c copy;
    copy = s;
    EXPECT_EQ(copy.getMessageId(), 20005);
    EXPECT_EQ(copy.getSeverity(), 2);
    EXPECT_FALSE(copy.isOk());
    copy.setOk();
    EXPECT_EQ(copy, utStatus_c());
}
}  // namespace

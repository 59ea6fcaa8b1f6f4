#include "suDynArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Filling an array of doubles past its first capacity moves it (a fresh block
// every time it grows); every value stays, in order.
TEST(DynamicArray, KeepsItsValuesWhenAddingMovesIt)
{
    void* array = suDynArrayAlloc(8, 16, 1, 8);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(amDynamicArrayCount(array), 0);
    std::vector<double> expected;
    int moves = 0;
    for (int i = 0; i < 100; ++i) {
        double v = 0.5 * i - 3.25;
        void* before = array;
        array = amDynamicArrayAdd(array, &v);
        ASSERT_NE(array, nullptr);
        moves += array != before;
        expected.push_back(v);
        ASSERT_EQ(amDynamicArrayCount(array), i + 1);
    }
    EXPECT_EQ(moves, (100 - 16 + 7) / 8);
    const double* values = static_cast<const double*>(array);
    EXPECT_EQ(std::vector<double>(values, values + 100), expected);
    amDynamicArrayFree(array);
}

TEST(DynamicArray, NullAndDegenerateArrays)
{
    double v = 1.0;
    EXPECT_EQ(amDynamicArrayCount(nullptr), 0);
    EXPECT_EQ(amDynamicArrayAdd(nullptr, &v), nullptr);
    amDynamicArrayFree(nullptr);
    EXPECT_EQ(suDynArrayAlloc(0, 4, 1, 4), nullptr);
    EXPECT_EQ(suDynArrayAlloc(8, -1, 1, 4), nullptr);
    // No room and no growth step given: it still grows one at a time.
    void* a = suDynArrayAlloc(8, 0, 1, 0);
    for (int i = 0; i < 3; ++i)
        a = amDynamicArrayAdd(a, &v);
    EXPECT_EQ(amDynamicArrayCount(a), 3);
    amDynamicArrayFree(a);
}
}  // namespace

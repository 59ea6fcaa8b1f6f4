/*
 * Checks that the collections add an object once, report where it is and remove it completely.
 */
#include "suArrays.h"

#include <gtest/gtest.h>

namespace {
class item_c : public CObject {};

TEST(SuCollections, UniqueAddsMembershipAndRemoval)
{
    item_c a, b;
    suObArray array;
    EXPECT_EQ(array.addUnique(&a), 0);
    EXPECT_EQ(array.addUnique(&b), 1);
    EXPECT_EQ(array.addUnique(&a), 0);
    EXPECT_EQ(array.GetSize(), 2);
    // Plain Add lets the duplicate in, so the array is a, b, a and remove has to take out indexes
    // 2 and 0.
    array.Add(&a);
    EXPECT_EQ(array.remove(&a), 1);
    EXPECT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0], &b);
    EXPECT_EQ(array.remove(&a), 0);

    suObList list;
    EXPECT_EQ(list.addUnique(&a), 1);
    EXPECT_EQ(list.addUnique(&a), 0);
    EXPECT_EQ(list.addUnique(&b), 1);
    EXPECT_EQ(list.GetCount(), 2);

    int x = 0, y = 0;
    suPtrArray ptrs;
    ptrs.Add(&x);
    EXPECT_EQ(ptrs.isIn(&x), 1);
    EXPECT_EQ(ptrs.isIn(&y), 0);
}
}  // namespace

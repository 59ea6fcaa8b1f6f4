/*
 * Checks the order, counts and refusals of the pointer arrays and lists. The elements are
 * addresses of local objects, so the containers must not delete what they hold, and comparing
 * pointers is enough to show the order. Lists are walked by a POSITION that each step moves on and
 * that turns null past the last element. An index outside an array, or an end read from an empty
 * list, is expected to raise std::out_of_range.
 */
#include "afx.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {
class item_c : public CObject {};

std::vector<CObject*> contents(const CObList& list)
{
    // GetNext returns the element at pos and then moves pos on, so the loop has no step of its
    // own; an empty list starts with a null position and gives an empty vector.
    std::vector<CObject*> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos));
    return out;
}

TEST(CObArray, AddsInsertsRemovesAndRefusesIndicesOutside)
{
    item_c a, b, c, d;
    CObArray array;
    EXPECT_EQ(array.Add(&a), 0);
    EXPECT_EQ(array.Add(&c), 1);
    array.InsertAt(1, &b);
    // Index 3 equals the size here, so this insertion appends; index 2 with one element left is
    // refused further down.
    array.InsertAt(3, &d);
    ASSERT_EQ(array.GetSize(), 4);
    EXPECT_EQ(array[0], &a);
    EXPECT_EQ(array[1], &b);
    EXPECT_EQ(array[3], &d);
    // Takes out b and c, so d moves from index 3 to index 1.
    array.RemoveAt(1, 2);
    ASSERT_EQ(array.GetSize(), 2);
    EXPECT_EQ(array[1], &d);
    array.RemoveAt(1, 5);  // a count past the end stops at the end
    EXPECT_EQ(array.GetSize(), 1);
    EXPECT_THROW(array.GetAt(1), std::out_of_range);
    EXPECT_THROW(array.GetAt(-1), std::out_of_range);
    EXPECT_THROW(array.InsertAt(2, &a), std::out_of_range);
    EXPECT_THROW(array.RemoveAt(1), std::out_of_range);
    // Growing from one element to three fills the new slots with null.
    array.SetSize(3);
    EXPECT_EQ(array[2], nullptr);
    array.RemoveAll();
    EXPECT_TRUE(array.IsEmpty());
}

TEST(CPtrArray, HoldsPlainPointers)
{
    int x = 0, y = 0;
    CPtrArray array;
    array.Add(&x);
    array.Add(&y);
    array[0] = &y;
    EXPECT_EQ(array.GetAt(0), &y);
    EXPECT_EQ(array.GetCount(), 2);
}

TEST(CObList, WalksBothWaysFindsAndRemoves)
{
    item_c a, b, c;
    CObList list;
    list.AddTail(&b);
    list.AddHead(&a);
    POSITION pc = list.AddTail(&c);
    EXPECT_EQ(contents(list), (std::vector<CObject*>{&a, &b, &c}));
    EXPECT_EQ(list.Find(&c), pc);
    // A search with a start position begins after it, so a is not found from its own place.
    EXPECT_EQ(list.Find(&a, list.Find(&a)), nullptr);
    std::vector<CObject*> backwards;
    for (POSITION pos = list.GetTailPosition(); pos;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<CObject*>{&c, &b, &a}));
    list.RemoveAt(list.Find(&b));
    EXPECT_EQ(contents(list), (std::vector<CObject*>{&a, &c}));
    list.RemoveAt(list.GetHeadPosition());
    list.RemoveAt(list.GetTailPosition());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.GetHead(), std::out_of_range);
    // Adding to an emptied list must set both ends again, not just the tail.
    list.AddTail(&a);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetTail(), &a);
}

// The set member list of the assembly wrapper: members added in front, found
// from the start, removed by position.
TEST(CPtrList, AddsInFrontFindsFromTheStartAndRemovesByPosition)
{
    int a = 0, b = 0, c = 0;
    // The 10 is the block size, not a count: the list starts empty and holds three after three
    // additions.
    CPtrList list(10);
    EXPECT_EQ(list.GetBlockSize(), 10);
    EXPECT_EQ(CPtrList().GetBlockSize(), 10);
    list.AddHead(&a);
    list.AddHead(&b);
    list.AddHead(&c);
    std::vector<void*> order;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        order.push_back(list.GetNext(pos));
    EXPECT_EQ(order, (std::vector<void*>{&c, &b, &a}));
    EXPECT_EQ(list.GetCount(), 3);
    POSITION pb = list.Find(&b);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(list.GetAt(pb), &b);
    EXPECT_EQ(list.Find(&b, pb), nullptr);
    int d = 0;
    EXPECT_EQ(list.Find(&d), nullptr);
    list.RemoveAt(pb);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Find(&b), nullptr);
    EXPECT_EQ(list.GetHead(), &c);
    EXPECT_EQ(list.GetTail(), &a);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.GetTail(), std::out_of_range);
}
}  // namespace

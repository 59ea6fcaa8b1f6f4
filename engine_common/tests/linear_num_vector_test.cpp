/*
 * Pins down num_vector on small literal vectors: construction, assignment, arithmetic, element
 * access, sorting and the squared norm. Operands come from make, and values copies a vector's
 * elements out, so one comparison checks both the count and the contents. Comparisons are exact,
 * which works because the inputs and results are small numbers that a double holds exactly.
 */
#include "linear/num_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> values(const num_vector& v)
{
    // With a count of 0 both pointers are equal, so the copy is empty.
    return std::vector<double>(v.data(), v.data() + v.count());
}

num_vector make(std::vector<double> v)
{
    return num_vector(v.data(), static_cast<int>(v.size()));
}

TEST(NumVector, ConstructionZeroesCopiesAndDeepCopies)
{
    EXPECT_EQ(values(num_vector(3)), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(num_vector(-2).count(), 0);
    // A null source still gives the requested count, filled with zeros.
    EXPECT_EQ(values(num_vector(nullptr, 2)), (std::vector<double>{0, 0}));
    num_vector a = make({1, 2, 3});
    num_vector b(a);
    // Were the buffer shared between copies, the 9 would show up in a as well.
    b.at(0) = 9;
    EXPECT_EQ(values(a), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(values(b), (std::vector<double>{9, 2, 3}));
}

TEST(NumVector, AssignNeedsEqualPositiveCounts)
{
    num_vector three = make({1, 2, 3});
    num_vector four = make({4, 5, 6, 7});
    EXPECT_FALSE(three.assign(four));
    EXPECT_EQ(values(three), (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(four.assign(three));
    EXPECT_EQ(values(four), (std::vector<double>{4, 5, 6, 7}));
    num_vector empty;
    num_vector other;
    // These counts are equal, yet the call is refused: two empty vectors have nothing to assign.
    EXPECT_FALSE(empty.assign(other));
    num_vector target(3);
    EXPECT_TRUE(target.assign(three));
    EXPECT_EQ(values(target), (std::vector<double>{1, 2, 3}));
}

TEST(NumVector, ArithmeticOverThisCount)
{
    const num_vector a = make({1, 2, 3});
    const num_vector b = make({10, 20, 30, 40});  // longer: only its first three count
    EXPECT_EQ(values(a.plus(b)), (std::vector<double>{11, 22, 33}));
    EXPECT_EQ(values(a.minus(b)), (std::vector<double>{-9, -18, -27}));
    EXPECT_EQ(values(a.scaled(-2)), (std::vector<double>{-2, -4, -6}));
    EXPECT_EQ(values(a.concat(b)), (std::vector<double>{1, 2, 3, 10, 20, 30, 40}));
    num_vector c(a);
    EXPECT_TRUE(c.add(b));
    EXPECT_EQ(values(c), (std::vector<double>{11, 22, 33}));
    // c holds a + b here, so taking a away leaves the first three of b: 11 - 1 = 10.
    EXPECT_TRUE(c.subtract(a));
    EXPECT_EQ(values(c), (std::vector<double>{10, 20, 30}));
    c.scale(0.5);
    EXPECT_EQ(values(c), (std::vector<double>{5, 10, 15}));
    c.divide(5);
    EXPECT_EQ(values(c), (std::vector<double>{1, 2, 3}));
    c.fill(7);
    EXPECT_EQ(values(c), (std::vector<double>{7, 7, 7}));
    c.set_zero();
    EXPECT_EQ(values(c), (std::vector<double>{0, 0, 0}));
}

TEST(NumVector, ShorterOperandDoesNothing)
{
    const num_vector a = make({1, 2, 3});
    const num_vector shorter = make({1, 1});
    // The forms that return a vector signal refusal with an empty one, the in-place forms with
    // false.
    EXPECT_EQ(a.plus(shorter).count(), 0);
    EXPECT_EQ(a.minus(shorter).count(), 0);
    num_vector c(a);
    EXPECT_FALSE(c.add(shorter));
    EXPECT_FALSE(c.subtract(shorter));
    EXPECT_EQ(values(c), (std::vector<double>{1, 2, 3}));
}

TEST(NumVector, ElementAccessOutsideTouchesNothing)
{
    num_vector v = make({1, 2});
    EXPECT_EQ(v.at(2), 0.0);
    v.at(-1) = 5;
    // The 6 must not survive anywhere: the next read of index 2 has to give 0 again.
    v.at(2) = 6;
    EXPECT_EQ(v.at(2), 0.0);
    EXPECT_EQ(values(v), (std::vector<double>{1, 2}));
    const num_vector& cv = v;
    EXPECT_EQ(cv.at(1), 2.0);
    EXPECT_EQ(cv.at(7), 0.0);
}

TEST(NumVector, SortDescendingAndSquaredNorm)
{
    num_vector v = make({1, 3, 2, 3});
    v.sort_descending();
    // Equal elements are both kept.
    EXPECT_EQ(values(v), (std::vector<double>{3, 3, 2, 1}));
    // 9 + 16 = 25, with no root taken.
    EXPECT_EQ(make({3, 4}).squared_norm(), 25.0);
    EXPECT_EQ(num_vector().squared_norm(), 0.0);
}

}  // namespace

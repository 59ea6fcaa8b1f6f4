#include "linear/num_matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<double> values(const num_matrix& m)
{
    return std::vector<double>(m.data(), m.data() + m.rows() * m.cols());
}

num_matrix make(int rows, int cols, std::vector<double> v)
{
    return num_matrix(v.data(), rows, cols, cols);
}

TEST(NumMatrix, ConstructionFromStridedArrayAndDeepCopy)
{
    const double source[] = {1, 2, 3, 99, 4, 5, 6, 99};
    num_matrix m(source, 2, 3, 4);
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    num_matrix copy(m);
    copy.at(0, 0) = 7;
    EXPECT_EQ(m.at(0, 0), 1.0);
    EXPECT_EQ(values(num_matrix(2, 2)), (std::vector<double>{0, 0, 0, 0}));
    num_matrix bad(-1, 3);
    EXPECT_EQ(bad.rows(), 0);
    EXPECT_EQ(bad.cols(), 0);
}

TEST(NumMatrix, ProductsTransposeAndScaling)
{
    const num_matrix a = make(2, 3, {1, 2, 3, 4, 5, 6});
    const num_matrix b = make(3, 2, {7, 8, 9, 10, 11, 12});
    const num_matrix ab = a.times(b);
    EXPECT_EQ(ab.rows(), 2);
    EXPECT_EQ(ab.cols(), 2);
    EXPECT_EQ(values(ab), (std::vector<double>{58, 64, 139, 154}));
    const double v[] = {1, 0, -1};
    const num_vector av = a.times_vector(num_vector(v, 3));
    EXPECT_EQ(std::vector<double>(av.data(), av.data() + 2), (std::vector<double>{-2, -2}));
    const num_matrix t = a.transposed();
    ASSERT_EQ(t.rows(), 3);
    ASSERT_EQ(t.cols(), 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t.at(j, i), a.at(i, j));
    EXPECT_EQ(values(a.scaled(2)), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(values(a.plus(a)), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(values(a.minus(a)), (std::vector<double>{0, 0, 0, 0, 0, 0}));
    num_matrix c(a);
    c.scale(3);
    c.divide(1.5);
    EXPECT_EQ(values(c), values(a.scaled(2)));
}

TEST(NumMatrix, MismatchedShapesDoNothing)
{
    const num_matrix a = make(2, 3, {1, 2, 3, 4, 5, 6});
    const num_matrix square = make(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(a.plus(square).rows(), 0);
    EXPECT_EQ(a.minus(square).rows(), 0);
    EXPECT_EQ(a.times(a).rows(), 0);  // 3 columns against 2 rows
    EXPECT_EQ(a.times_vector(num_vector(2)).count(), 0);
    EXPECT_EQ(a.times_vector(num_vector(4)).count(), 0);
    num_matrix c(a);
    EXPECT_FALSE(c.add(square));
    EXPECT_FALSE(c.subtract(square));
    EXPECT_FALSE(c.assign(square));
    EXPECT_FALSE(c.set_identity());
    EXPECT_EQ(values(c), values(a));
    num_matrix empty;
    EXPECT_FALSE(empty.assign(num_matrix()));
}

TEST(NumMatrix, AddBlockOnlyWhenItFits)
{
    num_matrix m(2, 2);
    const num_matrix block = make(2, 2, {1, 1, 1, 1});
    EXPECT_FALSE(m.add_block(block, 1, 1));
    EXPECT_FALSE(m.add_block(block, -1, 0));
    EXPECT_EQ(values(m), (std::vector<double>{0, 0, 0, 0}));
    num_matrix big(3, 4);
    EXPECT_TRUE(big.add_block(block, 1, 2));
    EXPECT_TRUE(big.add_block(block, 1, 2));
    EXPECT_EQ(values(big), (std::vector<double>{0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 2, 2}));
}

TEST(NumMatrix, CopyFromLargerTakesTheUpperLeftCorner)
{
    std::vector<double> v(16);
    for (int k = 0; k < 16; ++k)
        v[k] = k;
    const num_matrix larger = make(4, 4, v);
    num_matrix m(2, 3);
    EXPECT_TRUE(m.copy_from_larger(larger));
    EXPECT_EQ(values(m), (std::vector<double>{0, 1, 2, 4, 5, 6}));
    num_matrix too_big(5, 1);
    EXPECT_FALSE(too_big.copy_from_larger(larger));
    EXPECT_EQ(values(too_big), (std::vector<double>{0, 0, 0, 0, 0}));
}

TEST(NumMatrix, IdentityZeroAndMaxAbs)
{
    num_matrix m = make(3, 3, {1, -8, 2, 3, 4, 5, 6, 7, -1});
    EXPECT_EQ(m.max_abs(), 8.0);
    EXPECT_EQ(num_matrix().max_abs(), 0.0);
    EXPECT_TRUE(m.set_identity());
    EXPECT_EQ(values(m), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    m.set_zero();
    EXPECT_EQ(m.max_abs(), 0.0);
}

TEST(NumMatrix, ElementAccessOutsideTouchesNothing)
{
    num_matrix m = make(2, 2, {1, 2, 3, 4});
    m.at(2, 0) = 9;
    m.at(0, 2) = 9;
    m.at(-1, -1) = 9;
    EXPECT_EQ(m.at(0, 2), 0.0);
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 3, 4}));
    const num_matrix& cm = m;
    EXPECT_EQ(cm.at(1, 1), 4.0);
    EXPECT_EQ(cm.at(5, 5), 0.0);
}

}  // namespace

/*
 * Pins down the arithmetic, shape rules and write notes of num_matrix with small integer matrices
 * whose results can be compared exactly. Inputs are built from row-major lists and results are
 * flattened back to such lists, so one comparison covers each element and its position. Operations
 * given shapes that do not fit return false or an empty result, and the tests then check that the
 * target kept its contents. The last two tests follow the write notes: element writes add to them,
 * set_zero empties them, and bulk changes end them.
 */
#include "linear/num_matrix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<double> values(const num_matrix& m)
{
    return std::vector<double>(m.data(), m.data() + m.rows() * m.cols());
}

// The stride passed is cols, so v must hold rows * cols elements without padding. v dies on
// return, so the matrix has to own its copy.
num_matrix make(int rows, int cols, std::vector<double> v)
{
    return num_matrix(v.data(), rows, cols, cols);
}

TEST(NumMatrix, ConstructionFromStridedArrayAndDeepCopy)
{
    // The stride of 4 exceeds the 3 columns, so each 99 is padding that must be skipped: element
    // (1, 0) comes from source[4].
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
    // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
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
    // One check after all four refusals: none may leave a partial result behind.
    EXPECT_EQ(values(c), values(a));
    num_matrix empty;
    // Equal shapes are not enough here: assigning empty to empty also reports false.
    EXPECT_FALSE(empty.assign(num_matrix()));
}

TEST(NumMatrix, AddBlockOnlyWhenItFits)
{
    num_matrix m(2, 2);
    const num_matrix block = make(2, 2, {1, 1, 1, 1});
    // At (1, 1) only one element of the block would overlap m; nothing is clipped, so m stays
    // zero.
    EXPECT_FALSE(m.add_block(block, 1, 1));
    EXPECT_FALSE(m.add_block(block, -1, 0));
    EXPECT_EQ(values(m), (std::vector<double>{0, 0, 0, 0}));
    num_matrix big(3, 4);
    EXPECT_TRUE(big.add_block(block, 1, 2));
    EXPECT_TRUE(big.add_block(block, 1, 2));
    // The block is added twice, giving 2s, and its corner (1, 2) lands at index 1 * 4 + 2 = 6.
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
    // As a flat index, (0, 2) would hit element (1, 0), so the column needs its own bound check.
    m.at(0, 2) = 9;
    m.at(-1, -1) = 9;
    EXPECT_EQ(m.at(0, 2), 0.0);
    EXPECT_EQ(values(m), (std::vector<double>{1, 2, 3, 4}));
    const num_matrix& cm = m;
    EXPECT_EQ(cm.at(1, 1), 4.0);
    EXPECT_EQ(cm.at(5, 5), 0.0);
}

bool all_zero(const num_matrix& a)
{
    for (int i = 0; i < a.rows(); ++i)
        for (int j = 0; j < a.cols(); ++j)
            if (a.at(i, j) != 0.0)
                return false;
    return true;
}

TEST(NumMatrix, WriteNotesNameEveryWrittenElementAndSetZeroClearsThem)
{
    num_matrix a = num_matrix::with_write_notes(3, 4);
    EXPECT_TRUE(a.keeps_write_notes());
    EXPECT_TRUE(all_zero(a));
    EXPECT_FALSE(num_matrix::with_write_notes(0, 4).keeps_write_notes());
    for (int pass = 0; pass < 2; ++pass) {
        a.at(1, 2) += 2.0;
        a.at(1, 2) += 1.0;
        a.at(2, 3) = -1.0;
        a.at(5, 5) = 9.0;  // outside: nothing written, nothing noted
        // A note is row * 4 + column, so (1, 2) gives 6 and (2, 3) gives 11. Notes keep write
        // order and repeat for repeated writes.
        EXPECT_EQ(a.write_notes(), (std::vector<long>{6, 6, 11})) << pass;
        EXPECT_EQ(static_cast<const num_matrix&>(a).at(1, 2), 3.0);
        a.set_zero();
        EXPECT_TRUE(all_zero(a)) << pass;
        EXPECT_TRUE(a.write_notes().empty()) << pass;
        EXPECT_TRUE(a.keeps_write_notes()) << pass;
    }
    a.at(0, 1) = 4.0;
    num_matrix moved(std::move(a));
    EXPECT_TRUE(moved.keeps_write_notes());
    EXPECT_EQ(moved.write_notes(), (std::vector<long>{1}));
    // Moving hands the notes over, so the source no longer keeps any.
    EXPECT_FALSE(a.keeps_write_notes());
}

TEST(NumMatrix, ChangesOtherThanElementWritesEndTheNotes)
{
    // Square and the same size as the targets below, so no change is refused for its shape.
    const num_matrix other(3, 3);
    const std::vector<std::pair<std::string, std::function<void(num_matrix&)>>> changes = {
        {"scale", [](num_matrix& a) { a.scale(2.0); }},
        {"divide", [](num_matrix& a) { a.divide(2.0); }},
        {"assign", [&](num_matrix& a) { a.assign(other); }},
        {"add", [&](num_matrix& a) { a.add(other); }},
        {"subtract", [&](num_matrix& a) { a.subtract(other); }},
        {"add_block", [&](num_matrix& a) { a.add_block(other, 0, 0); }},
        {"copy_from_larger", [&](num_matrix& a) { a.copy_from_larger(other); }},
        {"set_identity", [](num_matrix& a) { a.set_identity(); }},
        {"data", [](num_matrix& a) { a.data()[8] = 7.0; }},
    };
    for (const auto& [name, change] : changes) {
        num_matrix a = num_matrix::with_write_notes(3, 3);
        a.at(0, 1) = 4.0;
        change(a);
        EXPECT_FALSE(a.keeps_write_notes()) << name;
        EXPECT_TRUE(a.write_notes().empty()) << name;
        // Without notes, set_zero must clear the whole matrix: the write through data() to index 8
        // was never noted.
        a.set_zero();
        EXPECT_TRUE(all_zero(a)) << name;
    }
    // Unlike a move, a copy starts without notes.
    const num_matrix copied_from = num_matrix::with_write_notes(2, 2);
    EXPECT_FALSE(num_matrix(copied_from).keeps_write_notes());
}

}  // namespace

/*
 * Checks the mapping between configuration codes and sign triples in both directions against a
 * hand-written table. Codes 1 to 8 and 10 to 17 each carry all eight triples of +1 and -1 once, so
 * a triple alone names two codes and the way back also needs the family. The remaining tests build
 * on that table: signs to code, flipping one or all signs, and the value formula that the signs
 * drive.
 */
#include "configuration/configuration_signs.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// In the rows 10 to 17 the code is 10 + (s1 > 0) + 2 (s2 > 0) + 4 (s3 > 0): signs 1, -1, 1 give 10
// + 1 + 0 + 4 = 15. The rows 1 to 8 follow no such sum.
struct signs_row {
    int code;
    int s1, s2, s3;
};

// The sign table written out by hand.
const signs_row sign_table[] = {
    {1, -1, 1, 1},   {2, 1, -1, -1},  {3, -1, -1, 1},  {4, 1, 1, 1},    {5, 1, 1, -1},   {6, -1, -1, -1},
    {7, -1, 1, -1},  {8, 1, -1, 1},   {10, -1, -1, -1}, {11, 1, -1, -1}, {12, -1, 1, -1}, {13, 1, 1, -1},
    {14, -1, -1, 1}, {15, 1, -1, 1},  {16, -1, 1, 1},  {17, 1, 1, 1},
};

std::array<int, 3> signs_of(int code)
{
    std::array<int, 3> s{};
    configuration_signs(code, s[0], s[1], s[2]);
    return s;
}

}  // namespace

TEST(ConfigurationSigns, TableCodes)
{
    for (const signs_row& row : sign_table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(signs_of(row.code), (std::array<int, 3>{row.s1, row.s2, row.s3}));
    }
}

TEST(ConfigurationSigns, CodesOutsideTheTableGiveTheDefault)
{
    // 9 is the gap between the two families, 0 and 18 lie just past the ends.
    for (int code : {0, 9, 18, -1, -10, 100, 1 << 30}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(signs_of(code), (std::array<int, 3>{0, 0, 1}));
    }
}

// The value model with each code's signs reproduces the meaning of the plain codes.
TEST(ConfigurationSigns, ValueModelOfThePlainCodes)
{
    using model = std::function<double(double, double, double)>;
    const model meaning[8] = {
        [](double d, double a, double b) { return d - a - b; },   [](double d, double a, double b) { return -d + a + b; },
        [](double d, double a, double b) { return d - a + b; },   [](double d, double a, double b) { return d + a - b; },
        [](double d, double a, double b) { return -d + a - b; },  [](double d, double a, double b) { return -d - a + b; },
        [](double d, double a, double b) { return -d - a - b; },  [](double d, double a, double b) { return d + a + b; },
    };
    const double d = 7.25, r1 = 2.5, r2 = 0.75;
    for (int code = 1; code <= 8; ++code) {
        SCOPED_TRACE(code);
        const auto s = signs_of(code);
        // s2 enters with a minus. Code 1 has signs -1, 1, 1, so v = 7.25 - 2.5 - 0.75 = 4.
        const double v = s[2] * d + s[0] * r1 - s[1] * r2;
        EXPECT_DOUBLE_EQ(v, meaning[code - 1](d, r1, r2));
        // Solving back for d multiplies by s3 instead of dividing, which holds because s3 is +1 or
        // -1.
        EXPECT_DOUBLE_EQ(s[2] * (v - s[0] * r1 + s[1] * r2), d);
    }
}

TEST(ConfigurationSigns, CodeFromSigns)
{
    EXPECT_EQ(code_from_signs(0, -1, 1, 1), 1);
    EXPECT_EQ(code_from_signs(1, -1, 1, 1), 16);
    // Only positivity counts: zero signs read as negative.
    EXPECT_EQ(code_from_signs(0, 0, 0, 0), 6);
    // Any non-zero first argument picks the family from 10 up, not just 1.
    EXPECT_EQ(code_from_signs(7, 0, 0, 0), 10);
    for (const signs_row& row : sign_table) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(code_from_signs(is_coded_configuration(row.code), row.s1, row.s2, row.s3), row.code);
    }
}

TEST(ConfigurationSigns, FlipConfigurationEnd)
{
    EXPECT_EQ(flip_configuration_end(1, 0), 2);
    // Code 12 is -1, 1, -1; turning the third sign gives -1, 1, 1, which is 16 and not the plain
    // code 1.
    EXPECT_EQ(flip_configuration_end(12, 3), 16);
    for (const signs_row& row : sign_table) {
        for (int end = 0; end <= 3; ++end) {
            SCOPED_TRACE(testing::Message() << "code " << row.code << " end " << end);
            const int flipped = flip_configuration_end(row.code, end);
            EXPECT_EQ(is_coded_configuration(flipped), is_coded_configuration(row.code));
            std::array<int, 3> expected{row.s1, row.s2, row.s3};
            for (int i = 0; i < 3; ++i)
                if (end == 0 || end == i + 1)
                    expected[i] = -expected[i];
            EXPECT_EQ(signs_of(flipped), expected);
            // Flipping the same end twice must return the starting code.
            EXPECT_EQ(flip_configuration_end(flipped, end), row.code);
        }
    }
}

TEST(ConfigurationSigns, Families)
{
    for (int code = -3; code <= 20; ++code) {
        SCOPED_TRACE(code);
        // 0 counts as plain although it has no row in the table and gets the default signs.
        EXPECT_EQ(is_plain_configuration(code), code >= 0 && code <= 8 ? 1 : 0);
        EXPECT_EQ(is_coded_configuration(code), code >= 10 && code <= 17 ? 1 : 0);
    }
}

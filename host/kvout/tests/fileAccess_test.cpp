/*
 * Checks the line reader against files the tests write themselves into the working directory, and
 * the string table through its three functions. The reader's layouts are a table of cases: each
 * case's bytes go to a file, are read to the end, and are read again after a rewind. The remaining
 * tests cover names that cannot be opened, reopening on the same object, and ids the table lacks.
 */
#include "fileAccess.h"
#include "ut_strings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {
void write_bytes(const char* name, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // reader opens it. Binary mode keeps the line ends exactly as the case gives them.
    std::ofstream(name, std::ios::binary) << bytes;
}

std::vector<std::string> read_all(fileAccess& f)
{
    std::vector<std::string> lines;
    CString line;
    while (f.ReadLine(line))
        lines.push_back(line.str());
    // The call that ended the loop must also have emptied the line, not left the last text in it.
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

// The name serves as file name and as test-name suffix, so it must be unique and hold only
// letters, digits and underscores.
struct line_case {
    const char* name;
    std::string bytes;
    UINT flags;
    std::vector<std::string> lines;
};

// GoogleTest finds this by argument type and prints the case's name instead of its bytes, which
// run to 100000 characters in one case.
void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }

class FileAccessLines : public ::testing::TestWithParam<line_case> {};

TEST_P(FileAccessLines, ReadsEveryLineWithoutItsEndAndAgainAfterSeekToBegin)
{
    const line_case& c = GetParam();
    std::string file = std::string(c.name) + ".txt";
    write_bytes(file.c_str(), c.bytes);
    fileAccess f;
    ASSERT_NE(f.SafeOpen(file.c_str(), c.flags), 0);
    EXPECT_EQ(read_all(f), c.lines);
    // The first pass stopped at the end of the file, so this also checks that reading works again
    // after an end was met.
    f.SeekToBegin();
    EXPECT_EQ(read_all(f), c.lines);
}

// In "lf" the two adjacent "\n" give the empty third line, while the final "\n" adds no fifth.
// "crlf" and "crlf_binary" hold the same bytes and differ only in the flag, which decides whether
// the "\r" stays.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FileAccessLines,
    ::testing::Values(
        line_case{"lf", "a\nbb\n\nccc\n", fileAccess::typeText, {"a", "bb", "", "ccc"}},
        line_case{"crlf", "a\r\nbb\r\n", fileAccess::typeText, {"a", "bb"}},
        line_case{"crlf_binary", "a\r\nbb\r\n", 0, {"a\r", "bb\r"}},
        line_case{"no_final_end", "x\ty\nlast", fileAccess::typeText, {"x\ty", "last"}},
        line_case{"empty", "", fileAccess::typeText, {}},
        line_case{"long", std::string(100000, 'z') + "\n", fileAccess::typeText, {std::string(100000, 'z')}}),
    [](const ::testing::TestParamInfo<line_case>& info) { return std::string(info.param.name); });

TEST(FileAccess, RefusesWhatCannotBeReadAsAFile)
{
    fileAccess f;
    EXPECT_EQ(f.SafeOpen("no-such-file.btl", fileAccess::typeText), 0);
    // The current folder exists, so this is refused for not being a regular file.
    EXPECT_EQ(f.SafeOpen(".", fileAccess::typeText), 0);
    EXPECT_EQ(f.SafeOpen("", fileAccess::typeText), 0);
    EXPECT_EQ(f.SafeOpen(nullptr, fileAccess::typeText), 0);
    // Starts with text so that the check for an empty line proves ReadLine cleared it even with no
    // file open.
    CString line("left over");
    EXPECT_FALSE(f.ReadLine(line));
    EXPECT_TRUE(line.IsEmpty());
    f.SeekToBegin();  // harmless on a closed file
    EXPECT_FALSE(f.IsOpen());
}

TEST(FileAccess, OpeningAnotherFileClosesTheFirst)
{
    write_bytes("first.txt", "one\n");
    write_bytes("second.txt", "two\n");
    fileAccess f;
    ASSERT_NE(f.SafeOpen("first.txt", fileAccess::typeText), 0);
    ASSERT_NE(f.SafeOpen("second.txt", fileAccess::typeText), 0);
    EXPECT_EQ(read_all(f), std::vector<std::string>{"two"});
    f.Close();
    EXPECT_FALSE(f.IsOpen());
}

TEST(StringTable, AnswersTheHostTextsAndTakesTextsOfModules)
{
    CString text;
    EXPECT_TRUE(ut_LoadString(11460, text));
    EXPECT_EQ(text, "Thickness");
    EXPECT_EQ(ut_String(11461), "Radius");
    EXPECT_EQ(ut_String(11462), "Angle");
    EXPECT_FALSE(ut_String(20005).IsEmpty());
    text = "stale";
    EXPECT_FALSE(ut_LoadString(99999, text));
    EXPECT_TRUE(text.IsEmpty());
    ut_SetString(99999, "added");
    EXPECT_EQ(ut_String(99999), "added");
    // A null text is stored as an empty one; the entry itself stays in the table.
    ut_SetString(99999, nullptr);
    EXPECT_EQ(ut_String(99999), "");
}
}  // namespace

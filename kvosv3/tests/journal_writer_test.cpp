// The journal's writer: records, nesting, item forms and line breaking, on a
// stream over a temporary file.

#include "test_application.h"

#include "interface/journal3.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// getline drops each newline, so text that ends in one yields no empty last line, and empty text
// yields no lines at all.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text with backslash-newline continuations joined.
std::string joined(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash directly before a newline counts as a continuation. One that escapes a
        // quote or another backslash is copied, so escaped strings survive the joining.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Steps onto the newline; the loop's own increment then passes it, so both characters
            // are dropped.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

TEST(JournalWriter3, RecordsWriteTheirLineBeforeAndAfter)
{
    journal_capture journal;
    // The call counter runs on through the process, so the expected numbers are taken relative to
    // it: the outer record gets n and the nested one n + 1.
    const int n = journal_record3::call_counter() + 1;
    // Only the address matters: it serves as the handle before the arrow and again as the outer
    // call's result.
    int system = 0;
    {
        journal_record3 outer("ZEM3_add_g", &system);
        outer.pointer(nullptr);
        outer.end_record();
        {
            journal_record3 inner("ZEM3_g_identify");
            inner.pointer(nullptr);
            inner.end_record();
            // The items are given a second time because the line after the call repeats them
            // before its results. Both lines keep the same call number.
            inner.pointer(nullptr);
            inner.results_follow();
            inner.code(zem3_code_table::g_type, ZEM3_PLANE);
            inner.end_record();
        }
        // The outer record is finished only after the inner one has gone out of scope, so its
        // second line is back at no indentation while the inner lines have four blanks.
        outer.pointer(nullptr);
        outer.results_follow();
        outer.pointer(&system);
        outer.end_record();
    }
    const std::string s = journal_pointer(&system);
    const std::string a = std::to_string(n), b = std::to_string(n + 1);
    EXPECT_EQ(journal.text(), a + " " + s + " -> ZEM3_add_g ( NULL )\n" + "    " + b + " ZEM3_g_identify ( NULL )\n" +
                                  "    " + b + " ZEM3_g_identify ( NULL ) : ZEM3_PLANE\n" + a + " " + s +
                                  " -> ZEM3_add_g ( NULL ) : " + s + "\n");
    EXPECT_EQ(journal.stream()->depth, 0);
}

TEST(JournalWriter3, ItemForms)
{
    journal_capture journal;
    {
        journal_record3 r("forms");
        const int three = 3, bad = 9;
        const double half = 0.5;
        const double v[3] = {0, 0, 1};
        double identity[16] = {};
        identity[0] = identity[5] = identity[10] = identity[15] = 1;
        void* pointers[2] = {nullptr, nullptr};
        r.boolean(0);
        r.boolean(1);
        r.boolean(7);
        // A code outside its table is written as ERROR-> and the number, here ERROR-> 9, whereas
        // the boolean 7 above is written as a plain 7.
        r.code(zem3_code_table::d_type, 9);
        r.int_reference(&three);
        r.double_reference(&half);
        r.code_reference(zem3_code_table::half_space, &bad);
        r.code_reference(zem3_code_table::g_node_status, nullptr);
        r.code(zem3_code_table::dof, 6);
        r.code(zem3_code_table::dof, 1);
        r.vector(v);
        r.pointer_array(pointers, 2);
        r.pointer_array(nullptr, 0);
        // A null array with a count of 0 is a plain NULL; with a count of 2 it is marked as an
        // error, so the two calls together give NULL ERROR-> NULL.
        r.pointer_array(nullptr, 2);
        r.double_array(v, 3);
        r.matrix(identity);
        // The quote, question mark, apostrophe and backslash each gain a backslash in the record.
        r.string("a\"b?'\\c");
        r.string(nullptr);
        r.real(1e-8);
        r.real(999.9999999999999);
        r.end_record();
    }
    // The record is far longer than one line, so it is joined before comparing. Only the tail is
    // compared, as the call number in front varies.
    const std::string text = joined(journal.text());
    const std::string expected_tail =
        "forms ( FALSE TRUE 7 ERROR-> 9 &3 &0.5 &ERROR-> 9 NULL ZEM3_DOF_ALL ERROR-> 1 &( 0 0 1 ) [ NULL NULL ] "
        "NULL ERROR-> NULL [ 0 0 1 ] [ [ 1 0 0 0 ] [ 0 1 0 0 ] [ 0 0 1 0 ] [ 0 0 0 1 ] ] \"a\\\"b\\?\\'\\\\c\" "
        "NULL 1e-08 999.9999999999999 )\n";
    // Keeps the subtraction below from wrapping around when the text is too short.
    ASSERT_GE(text.size(), expected_tail.size());
    EXPECT_EQ(text.substr(text.size() - expected_tail.size()), expected_tail) << text;
}

TEST(JournalWriter3, LongRecordsBreakAtBlanksWithinTheBufferAndNeverPastSeventyNine)
{
    std::mt19937 random(17);
    for (int trial = 0; trial < 100; ++trial) {
        journal_capture journal;
        std::string expected;
        {
            journal_record3 r("ZEM3_debug_xmit");
            const int items = std::uniform_int_distribution<int>(1, 30)(random);
            std::vector<std::string> words;
            for (int i = 0; i < items; ++i) {
                // Every third trial allows words of up to 120 characters, too long for one line,
                // so breaks inside a word occur as well as breaks at blanks.
                const int length = std::uniform_int_distribution<int>(1, trial % 3 == 0 ? 120 : 20)(random);
                std::string w;
                for (int k = 0; k < length; ++k)
                    w += char('a' + std::uniform_int_distribution<int>(0, 25)(random));
                words.push_back(w);
                r.item(w.c_str());
            }
            r.end_record();
            for (const std::string& w : words)
                expected += " " + w;
        }
        const std::string text = journal.text();
        const std::vector<std::string> lines = lines_of(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            // 79 is the 78 characters a line can hold plus the backslash that marks the break.
            EXPECT_LE(lines[i].size(), 79u) << lines[i];
            if (i + 1 < lines.size()) {
                EXPECT_EQ(lines[i].back(), '\\');
            }
        }
        const std::string whole = joined(text);
        // The words are lowercase letters only, so every backslash comes from a break. Finding the
        // whole item list after joining shows that breaking neither loses nor adds a character.
        EXPECT_NE(whole.find(expected + " )\n"), std::string::npos);
    }
    // A token without blanks longer than 78 characters breaks after its 78th.
    journal_capture journal;
    {
        journal_record3 r("x");
        r.glue();
        const std::string token(200, 'q');
        r.item(token.c_str());
        r.end_record();
    }
    const std::vector<std::string> lines = lines_of(journal.text());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 79u);
    EXPECT_EQ(lines[0].back(), '\\');
}

TEST(JournalWriter3, AStringWithANewlineKeepsItBehindABackslash)
{
    journal_capture journal;
    {
        journal_record3 r("s");
        r.string("a\nb");
        r.end_record();
    }
    // Checked on the raw text: a newline in a string looks just like a line break, so joined()
    // would remove it.
    EXPECT_NE(journal.text().find(" \"a\\\nb\" )\n"), std::string::npos) << journal.text();
}

TEST(JournalWriter3, RecordsWithoutAStreamWriteNothing)
{
    // The case depends on no stream being current, which is why it makes no journal_capture.
    ASSERT_EQ(current_context3().journal, nullptr);
    const int before = journal_record3::call_counter();
    journal_record3 r("quiet");
    r.item("x");
    r.end_record();
    EXPECT_FALSE(r.active());
    // An inactive record uses up no call number, so the numbering in a journal has no gaps from
    // calls made while nothing was written.
    EXPECT_EQ(journal_record3::call_counter(), before);
}

}  // namespace

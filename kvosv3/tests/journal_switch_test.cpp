// Switching a system's journal on and off: the records of the switch, the
// shared file of every journalling system and a file that cannot be opened.
// Each case runs in a fresh working directory (the file name is fixed).

#include "journal_reader.h"
#include "system_fixture.h"

#include "interface/journal3.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class JournalSwitch3 : public system_test {
protected:
    void TearDown() override
    {
        system_test::TearDown();
        EXPECT_EQ(journalling_count3(), 0);
    }
    static std::vector<std::string> journal_lines() { return journal_records(); }

    // The line without its call number and handle: from the call name on.
    static std::string call_of(const std::string& line)
    {
        const auto at = line.find("ZEM3_");
        return at == std::string::npos ? line : line.substr(at);
    }

    fresh_folder folder_;
};

TEST_F(JournalSwitch3, OnWritesTheSystemsCreationAndOffItsDeletion)
{
    ZEM3_dimension_system& s = make_system(nullptr, 1e-8, 1000);
    EXPECT_EQ(s.ZEM3_journal(), 1);
    EXPECT_EQ(journalling_count3(), 1);
    EXPECT_NE(s.state()->values.journal, nullptr);
    g_node* g = s.ZEM3_add_g(geometry(ZEM3_POINT));
    EXPECT_EQ(s.ZEM3_journal(), 0);
    EXPECT_EQ(s.state()->values.journal, nullptr);
    EXPECT_EQ(journalling_count3(), 0);
    s.ZEM3_add_g(geometry(ZEM3_POINT));  // not journalled

    const std::vector<std::string> lines = journal_lines();
    std::vector<std::string> calls;
    for (const std::string& l : lines)
        calls.push_back(call_of(l));
    const std::string gp = journal_pointer(g);
    const std::string rp = journal_pointer(&records.front());
    const std::vector<std::string> expected = {
        "ZEM3_new_dimension_system0 ( NULL 1e-08 999.9999999999999 )",
        "ZEM3_new_dimension_system0 ( NULL 1e-08 999.9999999999999 )",
        "ZEM3_journal ( )",
        "ZEM3_journal ( ) : TRUE",
        "ZEM3_add_g ( " + rp + " )",
        // The callbacks of the call, one level deeper.
    };
    ASSERT_GE(calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(calls[i], expected[i]) << i;
    const std::vector<std::string> tail = {
        "ZEM3_add_g ( " + rp + " ) : " + gp,
        "ZEM3_journal ( )",
        "ZEM3_journal ( ) : FALSE",
        "ZEM3_delete_dimension_system0 ( )",
        "ZEM3_delete_dimension_system0 ( )",
    };
    ASSERT_GE(calls.size(), tail.size());
    for (size_t i = 0; i < tail.size(); ++i)
        EXPECT_EQ(calls[calls.size() - tail.size() + i], tail[i]) << i;
    // The interface lines carry the handle; callback lines are indented.
    const std::string sp = journal_pointer(&s);
    EXPECT_NE(lines[4].find(sp + " -> ZEM3_add_g"), std::string::npos) << lines[4];
    EXPECT_EQ(lines[5].rfind("    ", 0), 0u) << lines[5];
}

TEST_F(JournalSwitch3, TheApplicationPointerAndTheFallbackSizeAppearInTheRecord)
{
    int application = 0;
    ZEM3_dimension_system& s = make_system(&application, 1e-20, 1000);
    ASSERT_EQ(s.ZEM3_journal(), 1);
    const std::vector<std::string> lines = journal_lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(call_of(lines[0]),
              "ZEM3_new_dimension_system0 ( " + journal_pointer(&application) + " 1e-08 1000 )");
    EXPECT_EQ(s.ZEM3_journal(), 0);
}

TEST_F(JournalSwitch3, SystemsShareTheFileUntilTheLastStops)
{
    ZEM3_dimension_system& a = make_system();
    ASSERT_EQ(a.ZEM3_journal(), 1);
    // Made while the system called last journals: the creation is journalled.
    ZEM3_dimension_system& b = make_system(nullptr, 1e-6, 100);
    EXPECT_EQ(b.state()->values.journal, nullptr);
    ASSERT_EQ(b.ZEM3_journal(), 1);
    EXPECT_EQ(journalling_count3(), 2);
    EXPECT_EQ(a.state()->values.journal, b.state()->values.journal);
    a.ZEM3_set_resolution(1e-7, 10);
    EXPECT_EQ(a.ZEM3_journal(), 0);
    EXPECT_EQ(journalling_count3(), 1);
    b.ZEM3_set_resolution(1e-5, 10);
    // Deleting a journalling system switches it off and closes the file.
    systems.back()->ZEM3_delete_dimension_system();
    EXPECT_EQ(journalling_count3(), 0);
    std::vector<std::string> calls;
    for (const std::string& l : journal_lines())
        calls.push_back(call_of(l));
    auto count = [&](const std::string& text) {
        int n = 0;
        for (const std::string& c : calls)
            n += c == text ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count("ZEM3_new_dimension_system2 ( NULL 1e-06 100 )"), 2);
    EXPECT_EQ(count("ZEM3_new_dimension_system0 ( NULL 1e-06 100 )"), 2);
    EXPECT_EQ(count("ZEM3_set_resolution ( 1e-07 10 )"), 2);
    EXPECT_EQ(count("ZEM3_set_resolution ( 1e-05 10 )"), 2);
    EXPECT_EQ(count("ZEM3_delete_dimension_system ( )"), 2);
    // Switching on again appends to the same file.
    const size_t before = calls.size();
    ASSERT_EQ(a.ZEM3_journal(), 1);
    EXPECT_EQ(a.ZEM3_journal(), 0);
    EXPECT_EQ(journal_lines().size(), before + 8);  // two lines each: creation, on, off, deletion
}

TEST_F(JournalSwitch3, AFileThatCannotBeOpenedLeavesJournallingOff)
{
    fs::create_directory("zem3.jou");  // fopen fails on a directory, whoever runs the test
    ZEM3_dimension_system& s = make_system();
    EXPECT_EQ(s.ZEM3_journal(), 0);
    EXPECT_EQ(s.state()->values.journal, nullptr);
    EXPECT_EQ(journalling_count3(), 0);
    EXPECT_TRUE(fs::is_directory("zem3.jou"));
}

}  // namespace

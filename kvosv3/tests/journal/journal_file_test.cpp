// The journal "zem3.jou" as a host makes it through the am classes: its
// header, the records of the switch and of every call with the callbacks
// between them, the item forms, the line breaking, appending, and files that
// cannot be written. The opened-before flag and the call counter belong to the
// process (ctest runs each case as a process of its own); each case works in
// a fresh folder.

#include "../journal_reader.h"
#include "../test_application.h"

#include "interface/amDimSys.h"
#include "interface/dimension_system3.h"
#include "interface/journal3.h"
#include "interface/system_context3.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string pointer_text(const void* p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%%%p", p);
    return text;
}

class JournalFile3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_zem3_callbacks();
        fresh_ = journal_record3::call_counter() == 0;
        folder_ = std::make_unique<fresh_folder>();
    }
    void TearDown() override
    {
        EXPECT_EQ(system_context_guard3::top(), nullptr);
        folder_.reset();
    }

    static std::vector<std::string> physical_lines() { return journal_physical_lines(); }
    static std::vector<std::string> records() { return journal_records(); }
    static int header_lines()
    {
        int n = 0;
        for (const std::string& l : physical_lines())
            n += l.rfind("# ", 0) == 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<fresh_folder> folder_;
    bool fresh_ = false;
};

TEST_F(JournalFile3, TheSwitchAndACallAsTheHostMakesThem)
{
    const int base = journal_record3::call_counter();
    amDimSys sys;
    ASSERT_EQ(sys.journal(), 1);
    const std::vector<std::string> head = physical_lines();
    if (fresh_) {
        ASSERT_GE(head.size(), 2u);
        EXPECT_EQ(head[0].rfind("# ", 0), 0u);
        EXPECT_EQ(head[1], "# 3D ZEM-P3 version 175j");
    }
    const std::string s = pointer_text(sys.zemSystem());
    const std::string one = std::to_string(base + 1), two = std::to_string(base + 2);
    std::vector<std::string> r = records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], one + " " + s + " -> ZEM3_new_dimension_system0 ( NULL 1e-08 999.9999999999999 )");
    EXPECT_EQ(r[1], r[0]);
    EXPECT_EQ(r[2], two + " " + s + " -> ZEM3_journal ( )");
    EXPECT_EQ(r[3], two + " " + s + " -> ZEM3_journal ( ) : TRUE");

    amCPoint p(mgPoint_c(1, 2, 3));
    p.addToZem(&sys);
    r = records();
    const std::string three = std::to_string(base + 3);
    const std::string pp = pointer_text(&p);
    ASSERT_GE(r.size(), 7u);
    EXPECT_EQ(r[4], three + " " + s + " -> ZEM3_add_g ( " + pp + " )");
    const std::string after = three + " " + s + " -> ZEM3_add_g ( " + pp + " ) : " + pointer_text(p.zemGeometry());
    EXPECT_EQ(r.back(), after);
    EXPECT_EQ(r[5], "    " + std::to_string(base + 4) + " ZEM3_g_identify ( " + pp + " )");
    EXPECT_EQ(r[6], "    " + std::to_string(base + 4) + " ZEM3_g_identify ( " + pp + " ) : ZEM3_POINT");
    for (size_t i = 5; i + 1 < r.size(); ++i)
        EXPECT_EQ(r[i].rfind("    ", 0), 0u) << r[i];

    // Off: the FALSE line and the deletion records; the file is closed.
    EXPECT_EQ(sys.journal(), 0);
    EXPECT_EQ(journalling_count3(), 0);
    r = records();
    ASSERT_GE(r.size(), 4u);
    const std::string n = std::to_string(journal_record3::call_counter() - 1);
    const std::string m = std::to_string(journal_record3::call_counter());
    EXPECT_EQ(r[r.size() - 4], n + " " + s + " -> ZEM3_journal ( )");
    EXPECT_EQ(r[r.size() - 3], n + " " + s + " -> ZEM3_journal ( ) : FALSE");
    EXPECT_EQ(r[r.size() - 2], m + " " + s + " -> ZEM3_delete_dimension_system0 ( )");
    EXPECT_EQ(r[r.size() - 1], r[r.size() - 2]);
    const size_t before = physical_lines().size();
    p.fix();
    EXPECT_EQ(physical_lines().size(), before);

    // On again: appended, no second header.
    ASSERT_EQ(sys.journal(), 1);
    EXPECT_EQ(header_lines(), fresh_ ? 2 : 0);
    EXPECT_GT(physical_lines().size(), before);
    EXPECT_EQ(sys.journal(), 0);
}

TEST_F(JournalFile3, ItemFormsNullAndCodesOutsideTheirTable)
{
    amDimSys sys;
    ASSERT_EQ(sys.journal(), 1);
    {
        // Outside any call the current journal is the system's called last.
        journal_record3 record("ZEM3_items", sys.zemSystem());
        record.pointer(nullptr);
        record.code(zem3_code_table::d_type, 9);
        record.code(zem3_code_table::g_type, ZEM3_SET);
        const int three = 3;
        record.int_reference(&three);
        record.int_reference(nullptr);
        record.string("a\"b");
        record.end_record();
    }
    const std::vector<std::string> r = records();
    ASSERT_FALSE(r.empty());
    const std::string tail = "ZEM3_items ( NULL ERROR-> 9 ZEM3_SET &3 NULL \"a\\\"b\" )";
    EXPECT_EQ(r.back().substr(r.back().size() - tail.size()), tail) << r.back();
    EXPECT_EQ(sys.journal(), 0);
}

// The grammar of a record: indentation, call number, the handle of an
// interface call, the call name, the items, the results.
const std::regex record_grammar(R"(^( {4})*\d+( %\S+ ->)? ZEM3_\w+ \((.*) \)( :.*)?$)");

TEST_F(JournalFile3, LongRecordsBreakWithBackslashesAndParseAgain)
{
    amDimSys sys;
    ASSERT_EQ(sys.journal(), 1);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> length(1, 120), letter('a', 'z'), blank(0, 9);
    std::vector<std::string> written;
    for (int i = 0; i < 60; ++i) {
        std::string text;
        const int n = length(random);
        for (int k = 0; k < n; ++k)
            text += blank(random) == 0 ? ' ' : char(letter(random));
        written.push_back(text);
        journal_record3 record("ZEM3_text");
        record.string(text.c_str());
        record.end_record();
        record.string(text.c_str());
        record.results_follow();
        record.integer(i);
        record.end_record();
    }
    {
        // A token without blanks longer than 78 characters breaks after its 78th.
        journal_record3 record("ZEM3_token");
        record.string(std::string(100, 'x').c_str());
        record.end_record();
    }
    const std::vector<std::string> lines = physical_lines();
    bool broken_token = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        EXPECT_LE(l.size(), 79u) << l;
        if (l.empty() || l.back() != '\\')
            continue;
        // A broken line holds the buffer up to and including the break.
        const std::string held = l.substr(0, l.size() - 1);
        EXPECT_GE(held.size(), 41u);
        EXPECT_LE(held.size(), 78u);
        if (held.size() < 78) {
            EXPECT_EQ(held.back(), ' ') << l;
            // No blank between the break and index 77 in what followed.
            ASSERT_LT(i + 1, lines.size());
            const std::string next = lines[i + 1];
            const std::string rest = next.substr(0, 78 - held.size());
            EXPECT_EQ(rest.find(' '), std::string::npos) << l << " | " << next;
        }
        if (held.find(std::string(60, 'x')) != std::string::npos && held.size() == 78)
            broken_token = true;
    }
    EXPECT_TRUE(broken_token);
    // Every record parses, and each call number has its two lines.
    std::map<int, int> lines_of;
    int texts = 0;
    for (const std::string& r : records()) {
        EXPECT_TRUE(std::regex_match(r, record_grammar)) << r;
        const auto number_at = r.find_first_not_of(' ');
        lines_of[std::stoi(r.substr(number_at))]++;
        if (r.find("ZEM3_text") != std::string::npos && r.find(" ) : ") != std::string::npos) {
            const std::string& text = written[static_cast<size_t>(texts)];
            EXPECT_NE(r.find("\"" + text + "\""), std::string::npos) << r;
            ++texts;
        }
    }
    EXPECT_EQ(texts, 60);
    for (const auto& n : lines_of)
        EXPECT_TRUE(n.second == 2 || n.second == 1) << n.first;  // the token record has one line
    EXPECT_EQ(sys.journal(), 0);
}

TEST_F(JournalFile3, AStringWithANewlineWritesABackslashAndTheNewline)
{
    amDimSys sys;
    ASSERT_EQ(sys.journal(), 1);
    {
        journal_record3 record("ZEM3_text");
        record.string("one\ntwo");
        record.end_record();
    }
    std::ifstream in("zem3.jou");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"one\\\ntwo\" )\n"), std::string::npos);
    EXPECT_EQ(sys.journal(), 0);
}

TEST_F(JournalFile3, ALineAndPlaneParallelReachesTheEngineAsPerpendicular)
{
    amDimSys sys;
    amCLine l(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0));
    amCPlane q(mgPoint_c(0, 0, 1), mgUnitVector_c(0, 0, 1));
    amCPlane q2(mgPoint_c(0, 0, 2), mgUnitVector_c(0, 0, 1));
    l.addToZem(&sys);
    q.addToZem(&sys);
    q2.addToZem(&sys);
    ASSERT_EQ(sys.journal(), 1);
    amParallel line_plane(&l, &q, &sys);
    amPerpendicular planes(&q, &q2, &sys);
    const std::string lp = pointer_text(&line_plane), pq = pointer_text(&planes);
    int swapped = 0, kept = 0;
    for (const std::string& r : records()) {
        if (r.find("ZEM3_dimension_type ( " + lp + " ) : ZEM3_PERPENDICULAR") != std::string::npos)
            ++swapped;
        if (r.find("ZEM3_dimension_type ( " + pq + " ) : ZEM3_PERPENDICULAR") != std::string::npos)
            ++kept;
        EXPECT_EQ(r.find("ZEM3_dimension_type ( " + lp + " ) : ZEM3_PARALLEL"), std::string::npos) << r;
    }
    EXPECT_GE(swapped, 1);
    EXPECT_GE(kept, 1);
    EXPECT_EQ(sys.journal(), 0);
}

TEST_F(JournalFile3, AFullDeviceTurnsJournallingOff)
{
    if (std::FILE* probe = std::fopen("/dev/full", "w"))
        std::fclose(probe);
    else
        GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", "zem3.jou");
    amDimSys sys;
    EXPECT_EQ(sys.journal(), 0);
    EXPECT_EQ(journalling_count3(), 0);
    EXPECT_EQ(sys.zemSystem()->state()->values.journal, nullptr);
    amCPoint p(mgPoint_c(0, 0, 0));
    p.addToZem(&sys);  // nothing to write to
    EXPECT_NE(p.zemGeometry(), nullptr);
}

TEST_F(JournalFile3, AWriteThatFailsLaterTurnsEverySystemOff)
{
    amDimSys a, b;
    ASSERT_EQ(a.journal(), 1);
    ASSERT_EQ(b.journal(), 1);
    ASSERT_EQ(journalling_count3(), 2);
    // The file may grow a little more, then writes fail (the signal ignored).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(fs::file_size("zem3.jou") + 300);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::vector<std::unique_ptr<amCPoint>> points;
    for (int i = 0; i < 40 && journalling_count3() > 0; ++i) {
        points.push_back(std::make_unique<amCPoint>(mgPoint_c(i, 0, 0)));
        points.back()->addToZem(&a);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(journalling_count3(), 0);
    // Both systems read as off: switching on answers 1 (it was off).
    b.zemSystem()->ZEM3_status_g(nullptr);
    EXPECT_EQ(b.zemSystem()->state()->values.journal, nullptr);
    EXPECT_EQ(a.journal(), 1);
    EXPECT_EQ(b.journal(), 1);
    EXPECT_EQ(journalling_count3(), 2);
    EXPECT_EQ(a.journal(), 0);
    EXPECT_EQ(b.journal(), 0);
}

TEST_F(JournalFile3, SwitchingTheLastSystemOffInsideACallbackLetsTheCallFinishItsRecords)
{
    test_application app;
    ZEM3_dimension_system s;
    s.ZEM3_new_dimension_system2(nullptr, 1e-8, 1000);
    ASSERT_EQ(s.ZEM3_journal(), 1);
    int switched = 0;
    app.on_call = [&](const std::string& name) {
        if (name == "g_identify" && !switched) {
            ++switched;
            EXPECT_EQ(s.ZEM3_journal(), 0);  // nested: the outer records are still open
        }
    };
    test_geometry point(ZEM3_POINT);
    g_node* g = s.ZEM3_add_g(&point);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(journalling_count3(), 0);
    const std::vector<std::string> r = records();
    ASSERT_FALSE(r.empty());
    // The outer call wrote its line after the call into the stream it began on.
    const std::string after = "ZEM3_add_g ( " + pointer_text(&point) + " ) : " + pointer_text(g);
    EXPECT_NE(r.back().find(after), std::string::npos) << r.back();
    app.on_call = nullptr;
    // Switching one system off and deleting the last other journalling system
    // inside a callback of the first one's call.
    ZEM3_dimension_system t;
    t.ZEM3_new_dimension_system2(nullptr, 1e-8, 1000);
    ASSERT_EQ(t.ZEM3_journal(), 1);
    auto* other = new ZEM3_dimension_system;
    other->ZEM3_new_dimension_system2(nullptr, 1e-8, 1000);
    ASSERT_EQ(other->ZEM3_journal(), 1);
    ASSERT_EQ(journalling_count3(), 2);
    app.on_call = [&](const std::string& name) {
        if (name == "g_identify" && other) {
            EXPECT_EQ(t.ZEM3_journal(), 0);
            delete other;  // its deletion switches the last journalling system off
            other = nullptr;
        }
    };
    test_geometry line(ZEM3_LINE);
    g_node* lg = t.ZEM3_add_g(&line);
    ASSERT_NE(lg, nullptr);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(journalling_count3(), 0);
    const std::string line_after = "ZEM3_add_g ( " + pointer_text(&line) + " ) : " + pointer_text(lg);
    EXPECT_NE(records().back().find(line_after), std::string::npos) << records().back();
    app.on_call = nullptr;
}

}  // namespace

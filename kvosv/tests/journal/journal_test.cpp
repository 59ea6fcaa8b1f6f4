// The journal file "zem.jou", read back line by line.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/journal_stream.h"
#include "interface/solv.h"
#include "model/abort_poll.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each case in a fresh directory: the file name is fixed.
class journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        char name[] = "journal-XXXXXX";
        // mkdtemp fills in the X characters in place, so after the call name holds the folder
        // actually made. A failure here is fatal and keeps the test body from running.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = home_ / name;
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        // Some cases replace entries of the process-wide callback table. Resetting here, not in
        // the test, also covers a case that an assertion ended early.
        reset_zem_callbacks();
        // The folder is left before it is removed; dir_ is absolute and stays valid after the
        // change.
        fs::current_path(home_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Gives physical lines, folded parts separately. Tests call it while the journal is still
    // open, so they depend on every finished line having reached the file by the time the call
    // returns. A file that does not exist reads as empty.
    static std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::ifstream in("zem.jou");
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }

    // Logical lines: a physical line ending in a backslash continues, after a
    // blank, on the next one.
    static std::vector<std::string> logical_lines()
    {
        std::vector<std::string> out;
        std::string pending;
        bool continuing = false;
        for (const std::string& l : lines()) {
            std::string part = l;
            bool more = !part.empty() && part.back() == '\\';
            if (more)
                part.pop_back();
            // The continuing flag decides, not whether pending is empty, so a first part that is
            // empty is still joined with its blank. "ab\" followed by "cd" becomes "ab cd". A last
            // line ending in a backslash is never completed and is left out.
            pending = continuing ? pending + " " + part : part;
            continuing = more;
            if (!more) {
                out.push_back(pending);
                pending.clear();
            }
        }
        return out;
    }

    // Writes a pointer as the journal does, a percent sign and then the address. With the GNU C
    // library a null pointer becomes %(nil), the text the creation line shows for a missing
    // application.
    static std::string ptr(const void* p)
    {
        char b[40];
        std::snprintf(b, sizeof b, "%%%p", p);
        return b;
    }

    // The call number at the start of a call or return line (after the indent).
    static int number_of(const std::string& line)
    {
        // The line must hold something other than blanks. atoi stops at the blank after the number
        // and gives 0 for a line that starts with other text.
        return std::atoi(line.c_str() + line.find_first_not_of(' '));
    }

    fs::path home_, dir_;
};

TEST_F(journal, header_and_creation_line_once_however_often_toggled)
{
    dimension_system* system = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(system), 1);
    EXPECT_EQ(SOLVjournal(system), 0);  // off
    EXPECT_EQ(SOLVjournal(system), 1);  // on again
    std::vector<std::string> l = lines();
    // Two header lines, the creation line and a call and return line for each of three toggles: 3
    // + 3 * 2 = 9. Even the call that switches off gets its return line.
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0][0], '#');
    char header[128];
    // The size printed is res_linear / res_angular, as computed.
    std::snprintf(header, sizeof header, "# ZEM version 331r res_linear %25.16e res_size %25.16e", 1e-8,
                  1e-8 / (1e-8 / 1000.0));
    EXPECT_EQ(l[1], header);
    // The system was made before the journal was on; its creation line is written when journalling
    // first starts, not when it is constructed.
    EXPECT_EQ(l[2], "dimension_system( 1e-08 1000 %(nil)) : " + ptr(system));
    const std::string sys = ptr(system);
    const std::regex call("^([0-9]+) " + sys + " -> journal\\( \\)$");
    // A call without arguments has one blank between the parentheses, its return line two. That
    // lets the patterns tell them apart without the answer.
    const std::regex back_true("^([0-9]+) " + sys + " -> journal\\(  \\) : TRUE$");
    const std::regex back_false("^([0-9]+) " + sys + " -> journal\\(  \\) : FALSE$");
    EXPECT_TRUE(std::regex_match(l[3], call)) << l[3];
    EXPECT_TRUE(std::regex_match(l[4], back_true)) << l[4];
    EXPECT_TRUE(std::regex_match(l[5], call)) << l[5];
    EXPECT_TRUE(std::regex_match(l[6], back_false)) << l[6];
    EXPECT_TRUE(std::regex_match(l[7], call)) << l[7];
    EXPECT_TRUE(std::regex_match(l[8], back_true)) << l[8];
    // A call and its return line share one number, and the next call takes the following one.
    EXPECT_EQ(number_of(l[3]), number_of(l[4]));
    EXPECT_EQ(number_of(l[5]) , number_of(l[3]) + 1);
    SOLVdeletedimsys(system);
    l = lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[9], std::to_string(number_of(l[9])) + " " + sys + " -> delete_dimension_system( )");
    // Deleting has no answer to print, so its return line is the same text as its call line.
    EXPECT_EQ(l[10], l[9]);
}

TEST_F(journal, creation_line_shows_an_explicit_resolution_and_application)
{
    int application = 0;
    // Built directly, to give the resolution, size and application pointer that SOLVnewdimsys
    // leaves at their defaults; all three must reappear in the creation line.
    auto* system = new dimension_system(1e-6, 100, &application);
    ASSERT_EQ(system->journal(), 1);
    std::vector<std::string> l = lines();
    ASSERT_GE(l.size(), 3u);
    char header[128];
    std::snprintf(header, sizeof header, "# ZEM version 331r res_linear %25.16e res_size %25.16e", 1e-6,
                  1e-6 / (1e-6 / 100.0));
    EXPECT_EQ(l[1], header);
    EXPECT_EQ(l[2], "dimension_system( 1e-06 100 " + ptr(&application) + ") : " + ptr(system));
    SOLVdeletedimsys(system);
}

TEST_F(journal, add_g_call_callback_and_return_lines)
{
    dimension_system* system = SOLVnewdimsys();
    point* p = SOLVnewPoint(mgPoint_c(1, 2, 0));
    ASSERT_EQ(SOLVjournal(system), 1);
    g_node* node = SOLVadd_g(system, p);
    EXPECT_NE(node, nullptr);
    std::vector<std::string> l = lines();
    // The type is asked, then the new node reads the point it holds.
    ASSERT_EQ(l.size(), 9u);
    const std::string sys = ptr(system), rec = ptr(p);
    int n = number_of(l[5]);
    EXPECT_EQ(l[5], std::to_string(n) + " " + sys + " -> add_g( " + rec + " )");
    // Callbacks are indented by six blanks and draw from the same counter as calls, n + 1 and n +
    // 2. Each takes one line with its answer, while the return line repeats n.
    EXPECT_EQ(l[6], "      " + std::to_string(n + 1) + " ZEM_g_identify( " + rec + " ) : ZEM_POINT");
    // rfind from position 0 is a test for the beginning of the line only; the arguments after it
    // are not compared.
    EXPECT_EQ(l[7].rfind("      " + std::to_string(n + 2) + " ZEM_point_point( ", 0), 0u) << l[7];
    EXPECT_EQ(l[8], std::to_string(n) + " " + sys + " -> add_g( " + rec + " ) : " + ptr(node));
    SOLVdeletedimsys(system);
    // The record belongs to the test, not to the system, and is freed only after the system whose
    // node refers to it.
    SOLVdeleteGeom(p);
}

// The callback is a plain function pointer and cannot capture anything, so the system and the
// inner record reach it through these variables.
dimension_system* nested_system = nullptr;
void* nested_record = nullptr;
int nested_identify(void* g)
{
    // Only the outer record starts the nested call. When the nested add_g asks for the inner
    // record's type, this test fails and the recursion stops at one level.
    if (g != nested_record) {
        abort_poll(0);  // a callback inside a callback is journalled too
        SOLVadd_g(nested_system, nested_record);
    }
    return ZEM_g_identify(g);
}

TEST_F(journal, call_from_inside_a_callback_is_indented_one_level_more)
{
    dimension_system* system = SOLVnewdimsys();
    point outer(0, 0);
    circle inner(1, 1, 2);
    nested_system = system;
    nested_record = &inner;
    zem_callbacks().g_identify = nested_identify;
    ASSERT_EQ(SOLVjournal(system), 1);
    g_node* node = SOLVadd_g(system, &outer);
    std::vector<std::string> l = lines();
    // Each add_g asks the type and then reads the geometry (circle: centre and radius).
    ASSERT_EQ(l.size(), 15u);
    const std::string sys = ptr(system);
    int n = number_of(l[5]);
    // Numbers are taken when a call or callback begins, but a callback's line is written when it
    // has its answer. So the outer identify, n + 1, appears after n + 2 to n + 6, which ran inside
    // it. The indent grows from 0 for the outer call to 12 for the inner one; its callbacks stand
    // at 18, and so does the abort poll made directly in the callback.
    const std::string expected[] = {
        std::to_string(n) + " " + sys + " -> add_g( " + ptr(&outer) + " )",
        std::string(18, ' ') + std::to_string(n + 2) + " ZEM_abort(  ) : 0",
        std::string(12, ' ') + std::to_string(n + 3) + " " + sys + " -> add_g( " + ptr(&inner) + " )",
        std::string(18, ' ') + std::to_string(n + 4) + " ZEM_g_identify( " + ptr(&inner) + " ) : ZEM_CIRCLE",
        std::string(18, ' ') + std::to_string(n + 5) + " ZEM_circle_center( ",
        std::string(18, ' ') + std::to_string(n + 6) + " ZEM_circle_radius( ",
        std::string(12, ' ') + std::to_string(n + 3) + " " + sys + " -> add_g( " + ptr(&inner) + " ) : %",
        "      " + std::to_string(n + 1) + " ZEM_g_identify( " + ptr(&outer) + " ) : ZEM_POINT",
        "      " + std::to_string(n + 7) + " ZEM_point_point( ",
        std::to_string(n) + " " + sys + " -> add_g( " + ptr(&outer) + " ) : " + ptr(node),
    };
    // Each line is compared as a beginning, because some entries stop where an address follows
    // that the test does not know.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(l[5 + i].rfind(expected[i], 0), 0u) << i << ": " << l[5 + i];
    SOLVdeletedimsys(system);
}

TEST_F(journal, folding_at_eighty_columns)
{
    dimension_system* system = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(system), 1);
    journal_stream* js = journal_stream::current();
    // One character below the limit: it must stay whole although it has no blank at all.
    const std::string at79(79, 'a');
    // 80 characters with a blank at index 78. The fold replaces that blank by the backslash,
    // leaving 78 characters on the first line and the one behind the blank on the next.
    std::string with_blank(80, 'b');
    with_blank[78] = ' ';
    // Also 80 characters, but its blanks are at index 0 and 79. Neither serves as a fold point, so
    // the line is written at full length; a line is not broken inside a word.
    std::string no_blank(80, 'c');
    no_blank[0] = ' ';  // position 0 is never a fold point
    no_blank[79] = ' ';
    // 10 words of 6 characters and 20 of 7, each with its blank, make 200 characters, so the text
    // must fold more than once.
    std::string long_text;
    for (int i = 0; i < 30; ++i)
        long_text += "word" + std::to_string(i) + " ";
    const size_t before = lines().size();
    // write_line adds no number or indent, so the results can be compared exactly.
    js->write_line(at79);
    js->write_line(with_blank);
    js->write_line(no_blank);
    js->write_line(long_text);
    std::vector<std::string> l = lines();
    // One line, two, one, and at least one piece of the long text: five in all.
    ASSERT_GE(l.size(), before + 5);
    EXPECT_EQ(l[before], at79);
    EXPECT_EQ(l[before + 1], std::string(78, 'b') + "\\");
    EXPECT_EQ(l[before + 2], "b");
    EXPECT_EQ(l[before + 3], no_blank);
    // The long text was written last, so everything from here on is a piece of it; each piece but
    // the final one must announce its continuation.
    for (size_t i = before + 4; i < l.size(); ++i) {
        EXPECT_LT(l[i].size(), 81u);
        if (i + 1 < l.size()) {
            EXPECT_EQ(l[i].back(), '\\');
        }
    }
    std::vector<std::string> logical = logical_lines();
    // Joining the pieces has to give back the text character by character, its trailing blank
    // included.
    EXPECT_EQ(logical.back(), long_text);
    SOLVdeletedimsys(system);
}

TEST_F(journal, second_system_appends_without_a_new_header)
{
    dimension_system* a = SOLVnewdimsys();
    dimension_system* b = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(a), 1);
    // Leaves entries of the first system in the file before the second one starts journalling.
    SOLVreset(a);
    ASSERT_EQ(SOLVjournal(b), 1);
    SOLVreset(b);
    int headers = 0, creations = 0;
    for (const std::string& l : lines()) {
        headers += l.rfind("# ZEM version", 0) == 0;
        creations += l.rfind("dimension_system(", 0) == 0;
    }
    // The header belongs to the file and appears once; the creation line belongs to a system, so
    // there are two.
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(creations, 2);
    EXPECT_EQ(lines().back(), std::to_string(number_of(lines().back())) + " " + ptr(b) + " -> reset( FALSE )");
    SOLVdeletedimsys(a);
    SOLVdeletedimsys(b);
}

TEST_F(journal, after_the_last_system_a_new_file_with_a_header)
{
    dimension_system* a = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(a), 1);
    SOLVreset(a);
    SOLVdeletedimsys(a);
    const size_t first_length = lines().size();
    // The first file must be longer than the second will be. Otherwise the count of 5 below could
    // not tell a file written afresh from one appended to.
    EXPECT_GT(first_length, 6u);
    dimension_system* b = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(b), 1);
    std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 5u);  // written afresh: header, creation line, journal call
    EXPECT_EQ(l[1].rfind("# ZEM version 331r", 0), 0u);
    EXPECT_EQ(l[2], "dimension_system( 1e-08 1000 %(nil)) : " + ptr(b));
    // The counter restarts together with the file once the last system is gone; as long as one
    // system lives, numbers go on rising.
    EXPECT_EQ(number_of(l[3]), 1);  // a new stream counts from the start
    SOLVdeletedimsys(b);
}

TEST_F(journal, counter_advances_with_journalling_off)
{
    dimension_system* system = SOLVnewdimsys();
    point p(0, 0);
    ASSERT_EQ(SOLVjournal(system), 1);
    SOLVreset(system);
    ASSERT_EQ(SOLVjournal(system), 0);
    SOLVreset(system);              // one call
    SOLVadd_g(system, &p);          // one call and two callbacks (type, point)
    ASSERT_EQ(SOLVjournal(system), 1);
    SOLVreset(system);
    std::vector<std::string> l = lines();
    const std::string sys = ptr(system);
    std::vector<int> resets;
    for (const std::string& line : l)
        if (line.find(" -> reset( FALSE )") != std::string::npos)
            resets.push_back(number_of(line));
    // The reset made while journalling was off would raise this to 6 if it were written.
    ASSERT_EQ(resets.size(), 4u);  // call and return of two journalled resets
    // Between them: journal off (1), reset (1), add_g (1) with its callbacks (2),
    // journal on (1).
    EXPECT_EQ(resets[2], resets[0] + 7);
    for (const std::string& line : l)
        EXPECT_EQ(line.find("add_g"), std::string::npos);
    SOLVdeletedimsys(system);
}

// The return line of each drag says whether it went on from the analysis the
// last one left: a second drag of the same point reads TRUE, a drag of
// another point FALSE.
TEST_F(journal, a_drag_that_reuses_the_analysis_returns_true)
{
    dimension_system* system = SOLVnewdimsys();
    point p(1, 2), q(3, 4);
    g_node* nodes[2] = {SOLVadd_g(system, &p), SOLVadd_g(system, &q)};
    SOLVevaluate(system, 0, 0, nullptr);
    ASSERT_EQ(SOLVjournal(system), 1);
    double m[3][3] = {{1, 0, 0.5}, {0, 1, 0}, {0, 0, 1}};
    // The same node twice, then the other one.
    for (int i : {0, 0, 1})
        EXPECT_EQ(SOLVdrag(system, 0, 1, &nodes[i], nullptr, m), 1);
    std::vector<std::string> returns;
    // Needs logical lines: the printed matrix makes the call long enough to fold, and the name and
    // the answer may stand on different physical lines. The " ) : " selects return lines.
    for (const std::string& line : logical_lines())
        if (line.find("transform_and_evaluate(") != std::string::npos && line.find(" ) : ") != std::string::npos)
            returns.push_back(line.substr(line.rfind(" : ") + 3));
    // The first drag reads FALSE although an evaluation came before it: only an analysis left by a
    // drag of the same point is taken up again.
    EXPECT_EQ(returns, (std::vector<std::string>{"FALSE", "TRUE", "FALSE"}));
    SOLVdeletedimsys(system);
}

TEST_F(journal, evaluation_and_drag_lines_show_the_decoded_flags)
{
    dimension_system* system = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(system), 1);
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SOLVevaluate(system, 0, 0, nullptr);
    SOLVevaluate(system, 2, 0, nullptr);
    SOLVre_evaluate(system, 2);
    SOLVdrag(system, 0, 0, nullptr, nullptr, m);
    SOLVdrag(system, 20, 0, nullptr, nullptr, m);
    // A matrix array is passed with a count of 0, so the journal must print an empty list and not
    // the matrix behind the pointer.
    double (*per_node[1])[3] = {m};
    SOLVmove_evaluate(system, 16, 0, nullptr, per_node, nullptr, nullptr);
    // The evaluations poll ZEM_abort; the call lines are what this test reads.
    std::vector<std::string> l;
    // The number of abort polls depends on the evaluation. With them removed each call occupies
    // exactly two lines, so the six calls fill the indices 5 to 16.
    for (const std::string& line : logical_lines())
        if (line.find("ZEM_abort(") == std::string::npos)
            l.push_back(line);
    // Cuts off the number and the system's address, which differ from run to run.
    auto tail = [&](const std::string& line) { return line.substr(line.find(" -> ") + 4); };
    const std::string identity = "[ [ 1 0 0 ] [ 0 1 0 ] [ 0 0 1 ] ]";
    ASSERT_GE(l.size(), 17u);
    EXPECT_EQ(tail(l[5]), "evaluate( 0 NULL ZEM_STANDARD_SOLVE )");
    EXPECT_EQ(tail(l[7]), "evaluate( 0 NULL ZEM_MINIMUM_MOVE_SOLVE )");
    // Right after an evaluation in the same mode the analysis is kept.
    EXPECT_EQ(tail(l[10]), "re_evaluate( 0 NULL TRUE ZEM_MINIMUM_MOVE_SOLVE ) : TRUE");
    // 31 characters of name and first arguments plus 32 of the matrix make the 63 compared.
    EXPECT_EQ(tail(l[11]).substr(0, 63),
              "transform_and_evaluate( 0 NULL " + identity.substr(0, 32));
    EXPECT_NE(l[11].find("ZEM_DRAG_POSSIBLE"), std::string::npos);
    EXPECT_NE(l[11].find("ZEM_MINIMUM_MOVE_SOLVE"), std::string::npos);
    // A drag of no nodes fails. The result is an output argument, so the return line shows its
    // final value behind an ampersand.
    EXPECT_EQ(tail(l[12]), "transform_and_evaluate( 0 NULL " + identity +
                               " NULL ZEM_DRAG_POSSIBLE &ZEM_DRAG_FAILED ZEM_MINIMUM_MOVE_SOLVE ) : FALSE");
    // The option value 20 shows both a specific drag and the standard solve, where 0 gave a
    // possible drag and the minimum move.
    EXPECT_NE(l[13].find("ZEM_DRAG_SPECIFIC"), std::string::npos);
    EXPECT_NE(l[13].find("ZEM_STANDARD_SOLVE"), std::string::npos);
    EXPECT_EQ(tail(l[15]), "move_and_evaluate( 0 NULL [  ] NULL NULL ZEM_STANDARD_SOLVE )");
    SOLVdeletedimsys(system);
}

TEST_F(journal, argument_formatter)
{
    dimension_system* system = SOLVnewdimsys();
    // The stream exists as soon as there is a system; the formatter is used here without switching
    // the journal on.
    journal_stream* js = journal_stream::current();
    vector2 v(0.5, -2);
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double (*two[2])[3] = {m, m};
    void* items[2] = {&v, nullptr};
    double values[3] = {1.5, 2, 0.125};
    ZEM_drag_trans kinds[2] = {ZEM_DT_RADIUS, ZEM_DT_TRANSLATION};
    int count = 7, flag = 1;
    double d = 0.1;
    ZEM_drag_res result = ZEM_DRAG_SUCCEEDED;
    void* inner = &count;
    const char* text = "name";
    struct format_case {
        const char* signature;
        std::initializer_list<jarg> args;
        std::string expected;
    };
    const std::string identity = "[ [ 1 0 0 ] [ 0 1 0 ] [ 0 0 1 ] ]";
    // Each signature word takes the next argument, and an array word takes two, the pointer and
    // its count. A null pointer prints as NULL by itself but as an address inside an array. A
    // g_status outside the known codes, 17, prints nothing and leaves the blank before it.
    const format_case cases[] = {
        {"vec", {static_cast<vector2*>(nullptr)}, "NULL"},
        {"vec", {&v}, "&(0.5, -2)"},
        {"void*[]", {items, 0}, "[ ]"},
        {"void*[]", {items, 2}, "[ " + ptr(&v) + " " + ptr(nullptr) + " ]"},
        {"void*", {static_cast<void*>(nullptr)}, "NULL"},
        {"void** int* dbl* logical*", {&inner, &count, &d, &flag}, "&" + ptr(&count) + " &7 &0.1 &TRUE"},
        {"int dbl logical", {-3, 0.25, 0}, "-3 0.25 FALSE"},
        {"matrix", {m}, identity},
        {"matrix[]", {two, 2}, "[ " + identity + " " + identity + "  ]"},
        {"dbl[]", {values, 3}, "[ 1.5 2 0.125 ]"},
        {"drag_trans[]", {kinds, 2}, "[ ZEM_DT_RADIUS ZEM_DT_TRANSLATION ]"},
        {"drag_res*", {&result}, "&ZEM_DRAG_SUCCEEDED"},
        {"d_type d_status g_status", {ZEM_TANGENT, D_SOLVED, 17}, "ZEM_TANGENT D_SOLVED "},
        {"option solve_mode drag_opt longevity", {ZEM_OP_CACHE_FRUSTUM_ON, 1, 2, 0},
         "ZEM_OP_CACHE_FRUSTUM_ON ZEM_STANDARD_SOLVE ZEM_DRAG_GENERAL CHANGED_UNTIL_RE_EVALUATE"},
        {"dir_type ad_g_type ad_d_type ad_mask", {1, 5, 8, 5},
         "ZEM_FIXED_DIRECTION ZEM_ADG_ALL ZEM_ADD_ALL ZEM_ADM_BETWEEN_PAIRS"},
        {"char* bogus int", {text, 4}, "name 4"},  // an unknown word takes no argument
        {"  int   int ", {1, 2}, "1 2"},
    };
    for (const format_case& c : cases) {
        // Every case starts with an empty scratch area, so no result depends on the rows before
        // it.
        js->reset_scratch();
        EXPECT_EQ(js->format_arguments(c.signature, c.args), c.expected) << c.signature;
    }
    js->reset_scratch();
    SOLVdeletedimsys(system);
}

TEST_F(journal, unopenable_file_answers_zero_and_the_engine_goes_on)
{
    fs::create_directory("zem.jou");  // fopen fails on a directory, whoever runs the test
    dimension_system* system = SOLVnewdimsys();
    EXPECT_EQ(SOLVjournal(system), 0);
    SOLVreset(system);
    EXPECT_EQ(SOLVstatusG(system, nullptr), G_UNKNOWN);
    // A failed opening leaves journalling off, so the second call tries again and fails again
    // instead of toggling to off.
    EXPECT_EQ(SOLVjournal(system), 0);
    SOLVdeletedimsys(system);
    EXPECT_TRUE(fs::is_directory("zem.jou"));
}

TEST_F(journal, failed_write_switches_journalling_off)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to make writes fail";
    // Writing to this device fails for want of space while opening it succeeds, so the failure can
    // only come from the header. Cleaning up removes the link, not the device.
    fs::create_symlink("/dev/full", "zem.jou");
    dimension_system* system = SOLVnewdimsys();
    EXPECT_EQ(SOLVjournal(system), 0);  // opened, but the header could not be written
    // The engine must keep working after the failed write, including the deletion, which would
    // otherwise write its own lines.
    SOLVreset(system);
    SOLVdeletedimsys(system);
}

}  // namespace

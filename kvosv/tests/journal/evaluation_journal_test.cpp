// What an evaluation and the constraint balance write to "zem.jou": the
// status reports of a free and a fixed point, none for an aborted
// evaluation, the kept analysis of a re-evaluation and the cached balance.

#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

int polls = 0;
int abort_from = 0;
int scripted_abort()
{
    ++polls;
    return abort_from && polls >= abort_from ? 1 : 0;
}

// The physical lines of the journal.
std::vector<std::string> journal_lines()
{
    std::vector<std::string> out;
    std::ifstream in("zem.jou");
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The lines from the first one containing `call` up to and including the next
// one containing it (the call and its return line).
std::vector<std::string> call_block(const std::vector<std::string>& lines, const std::string& call, int which = 0)
{
    std::vector<std::string> out;
    int seen = 0;
    bool inside = false;
    for (const std::string& l : lines) {
        bool is_call = l.find("-> " + call + "(") != std::string::npos;
        if (!inside && is_call && seen++ == which) {
            inside = true;
            out.push_back(l);
            continue;
        }
        if (inside) {
            out.push_back(l);
            if (is_call)
                break;
        }
    }
    return out;
}

int count_with(const std::vector<std::string>& lines, const std::string& text)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.find(text) != std::string::npos;
    return n;
}

class evaluation_journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        polls = abort_from = 0;
        zem_callbacks().abort = scripted_abort;
        system_ = SOLVnewdimsys();
        ASSERT_EQ(SOLVjournal(system_), 1);
        free_ = SOLVadd_g(system_, &free_record_);
        fixed_ = SOLVadd_g(system_, &fixed_record_);
        SOLVfix(system_, fixed_);
    }
    void TearDown() override
    {
        SOLVdeletedimsys(system_);
        reset_zem_callbacks();
    }

    point free_record_{1, 2};
    point fixed_record_{3, 4};
    dimension_system* system_ = nullptr;
    g_node* free_ = nullptr;
    g_node* fixed_ = nullptr;
};

TEST_F(evaluation_journal, free_point_reports_under_defined_and_fixed_point_nothing)
{
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(SOLVstatusG(system_, free_), G_UNDER_DEFINED);
    EXPECT_EQ(SOLVstatusG(system_, fixed_), G_FIXED);
    std::vector<std::string> block = call_block(journal_lines(), "evaluate");
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(count_with(block, "ZEM_g_status( G_UNKNOWN G_UNDER_DEFINED"), 1);
    EXPECT_EQ(count_with(block, "ZEM_new_underdefined_status( 0 16"), 1);
    EXPECT_EQ(count_with(block, "ZEM_g_status("), 1);
    EXPECT_EQ(count_with(block, "ZEM_transform("), 0);
    EXPECT_GE(count_with(block, "ZEM_abort(  ) : 0"), 1);
}

TEST_F(evaluation_journal, aborted_evaluation_writes_no_reports)
{
    SOLVevaluate(system_, 0, 0, nullptr);
    ASSERT_EQ(SOLVstatusG(system_, free_), G_UNDER_DEFINED);
    // An abort after the analysis began.
    polls = 0;
    abort_from = 3;
    SOLVevaluate(system_, 0, 0, nullptr);
    abort_from = 0;
    EXPECT_EQ(SOLVstatusG(system_, free_), G_UNKNOWN);
    EXPECT_EQ(SOLVstatusG(system_, fixed_), G_UNKNOWN);
    std::vector<std::string> lines = journal_lines();
    std::vector<std::string> block = call_block(lines, "evaluate", 2);
    ASSERT_GE(block.size(), 2u);
    EXPECT_EQ(count_with(block, "ZEM_abort(  ) : 1"), 1);
    for (const char* report : {"ZEM_g_status(", "ZEM_d_status(", "ZEM_transform(", "ZEM_new_underdefined_status("})
        EXPECT_EQ(count_with(block, report), 0) << report;
}

TEST_F(evaluation_journal, re_evaluate_after_evaluate_keeps_the_analysis)
{
    EXPECT_EQ(SOLVre_evaluate(system_, 0), 0);
    SOLVevaluate(system_, 0, 0, nullptr);
    EXPECT_EQ(SOLVre_evaluate(system_, 0), 1);
    std::vector<std::string> lines = journal_lines();
    EXPECT_NE(call_block(lines, "re_evaluate", 0).back().find(": FALSE"), std::string::npos);
    std::vector<std::string> kept = call_block(lines, "re_evaluate", 2);
    ASSERT_FALSE(kept.empty());
    EXPECT_NE(kept.back().find(": TRUE"), std::string::npos);
    // Nothing changed: the kept results report nothing new.
    EXPECT_EQ(count_with(kept, "ZEM_g_status("), 0);
}

TEST_F(evaluation_journal, a_second_drag_of_the_same_geometry_reads_true)
{
    point other_record{-1, 0};
    g_node* other = SOLVadd_g(system_, &other_record);
    SOLVevaluate(system_, 0, 0, nullptr);
    double m[3][3] = {{1, 0, 0.5}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(SOLVdrag(system_, 0, 1, &free_, nullptr, m), 1);
    EXPECT_EQ(SOLVdrag(system_, 0, 1, &free_, nullptr, m), 1);
    EXPECT_EQ(SOLVdrag(system_, 0, 1, &other, nullptr, m), 1);
    // The return lines of the three calls end their solve-mode argument with
    // the logical answer.
    std::vector<std::string> answers;
    for (const std::string& l : journal_lines())
        if (l.find("ZEM_MINIMUM_MOVE_SOLVE ) : ") != std::string::npos)
            answers.push_back(l.substr(l.find(") : ") + 2));
    EXPECT_EQ(answers, (std::vector<std::string>{": FALSE", ": TRUE", ": FALSE"}));
    EXPECT_DOUBLE_EQ(free_record_.x, 2.0);
    EXPECT_DOUBLE_EQ(other_record.x, -0.5);
    SOLVeraseG(system_, other);
}

TEST_F(evaluation_journal, second_balance_comes_from_the_cache)
{
    int a = 0, b = 0, c = 0;
    SOLVconstraint_balance(system_, &a, &b, &c);
    SOLVconstraint_balance(system_, &a, &b, &c);
    std::vector<std::string> lines = journal_lines();
    std::vector<std::string> second = call_block(lines, "constraint_balance", 2);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(count_with(second, "ZEM_abort(  ) : 0"), 2);
    // The free point's two freedoms; the fixed point leaves one placement
    // freedom of the whole, the rotation about it.
    EXPECT_NE(second.back().find("&2 &0 &1"), std::string::npos) << second.back();
}

}  // namespace

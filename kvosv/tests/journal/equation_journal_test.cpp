// Variables and equations through the SOLV exports with the journal on: the
// callbacks an equation asks, the calls and answers printed, and the
// transmit call.

#include "tests/test_d_node.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/system_core.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class test_equation : public equation {
public:
    explicit test_equation(int type_) : equation(nullptr, nullptr), kind(type_) {}
    int type() const override { return kind; }
    int kind;
};

// Each test process works in a folder of its own: zem.jou is this case's.
std::vector<std::string> matching(const std::string& word)
{
    std::vector<std::string> out;
    std::ifstream in("zem.jou");
    for (std::string l; std::getline(in, l);)
        if (l.find(word) != std::string::npos)
            out.push_back(l);
    return out;
}

TEST(equation_journal, equations_ask_their_type_and_terms_are_journalled)
{
    dimension_system* system = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(system), 1);
    test_equation record(ZEM_LINEAR_EQUATION);
    e_node* e = SOLVadd_e(system, &record);
    ASSERT_NE(e, nullptr);
    // Once by add_e, once more when the equation takes its type.
    EXPECT_EQ(matching("ZEM_equation_type(").size(), 2u);
    double x = 2.0;
    v_node* v = system->add_v(&x);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(matching("ZEM_variable_start_value(").size(), 1u);
    double c = 3.0;
    EXPECT_EQ(SOLVadd_v_to_e(system, &c, e, v), 1);
    EXPECT_EQ(SOLVadd_v_to_e(system, &c, e, v), 0);
    // Each call line folds after 80 columns; its answer closes the return line.
    std::vector<std::string> answers = matching(") : ");
    std::vector<std::string> added;
    for (const std::string& l : answers)
        if (l.find("%0x") == 0 && (l.find(": TRUE") != std::string::npos || l.find(": FALSE") != std::string::npos))
            added.push_back(l.substr(l.rfind(':')));
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], ": TRUE");
    EXPECT_EQ(added[1], ": FALSE");
    EXPECT_EQ(SOLVxmit(system), 1);
    EXPECT_FALSE(matching("debug_xmit").empty());
    SOLVdeletedimsys(system);
    std::ifstream xmt("zemdebug.xmt");
    EXPECT_TRUE(xmt.good());
}

TEST(equation_journal, a_flip_before_any_evaluation_is_journalled_as_unknown)
{
    dimension_system* system = SOLVnewdimsys();
    ASSERT_EQ(SOLVjournal(system), 1);
    point a(0, 0), b(1, 0);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 1.0);
    d_node* d = make_test_d_node(&system->core()->d_node_list, p, q, ZEM_DISTANCE, record);
    EXPECT_EQ(SOLVflip(system, d, nullptr), ZEM_CHIRALITY_UNKNOWN);
    EXPECT_EQ(system->core()->chirality_list.count(), 1);
    std::vector<std::string> flips = matching("change_chirality(");
    ASSERT_EQ(flips.size(), 2u);
    // The return line folds at 80 columns: the answer stands on the next line.
    EXPECT_EQ(matching("ZEM_CHIRALITY_UNKNOWN").size(), 1u);
    SOLVdeletedimsys(system);
    SOLVdeleteDim(record);
}

}  // namespace

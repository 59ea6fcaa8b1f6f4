/*
 * Calls the exported SOLV functions directly on systems that hold no geometry, checking flag
 * decoding, entry handling of null arguments and the results an empty system gives. No state
 * passes between tests: one that needs a system makes it with SOLVnewdimsys and hands it to
 * SOLVdeletedimsys before it ends. Where an entry returns nothing, the tests look at the mode it
 * leaves in the core, at output variables preset to a marker value, or simply at the call
 * returning. Printed output is read back through captured_report.
 */
#include "interface/dimension_system.h"
#include "interface/solv.h"
#include "interface/solv_flags.h"
#include "model/system_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(solv, new_and_delete_system)
{
    // The ASSERT checks end the test on a null, because the settings checks dereference both
    // pointers. EXPECT_DOUBLE_EQ compares to within a few units in the last place, so tolerances
    // as small as 1e-8 and 1e-11 are still told apart; an absolute margin of 1e-8 would accept
    // zero.
    dimension_system* system = SOLVnewdimsys();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->core(), nullptr);
    EXPECT_DOUBLE_EQ(system->core()->settings()->res_linear, 1e-8);
    EXPECT_DOUBLE_EQ(system->core()->settings()->res_angular, 1e-11);
    SOLVdeletedimsys(system);
    SOLVdeletedimsys(nullptr);  // nothing happens
}

// One flag word with the result expected from each of the three decoders. In the table, bit 2
// decides the evaluate mode, bit 4 the drag option and bit 16 the drag mode, each independently of
// the others.
struct flag_case {
    int flags;
    ZEM_solve_mode evaluate_mode;
    ZEM_drag_opt option;
    ZEM_solve_mode drag_mode;
};

TEST(solv, flag_decoding)
{
    // Example: 20 is 16 + 4, so the drag is specific and its mode standard, while the evaluate
    // mode stays standard because bit 2 is clear. The row ~0 sets every bit and so turns all three
    // results at once.
    const flag_case cases[] = {
        {0, ZEM_STANDARD_SOLVE, ZEM_DRAG_POSSIBLE, ZEM_MINIMUM_MOVE_SOLVE},
        {2, ZEM_MINIMUM_MOVE_SOLVE, ZEM_DRAG_POSSIBLE, ZEM_MINIMUM_MOVE_SOLVE},
        {4, ZEM_STANDARD_SOLVE, ZEM_DRAG_SPECIFIC, ZEM_MINIMUM_MOVE_SOLVE},
        {16, ZEM_STANDARD_SOLVE, ZEM_DRAG_POSSIBLE, ZEM_STANDARD_SOLVE},
        {20, ZEM_STANDARD_SOLVE, ZEM_DRAG_SPECIFIC, ZEM_STANDARD_SOLVE},
        {1 | 8 | 32, ZEM_STANDARD_SOLVE, ZEM_DRAG_POSSIBLE, ZEM_MINIMUM_MOVE_SOLVE},  // other bits ignored
        {~0, ZEM_MINIMUM_MOVE_SOLVE, ZEM_DRAG_SPECIFIC, ZEM_STANDARD_SOLVE},
    };
    // The flag word is streamed into each check so that a failure names its row.
    for (const flag_case& c : cases) {
        EXPECT_EQ(evaluate_solve_mode(c.flags), c.evaluate_mode) << c.flags;
        EXPECT_EQ(drag_option(c.flags), c.option) << c.flags;
        EXPECT_EQ(drag_solve_mode(c.flags), c.drag_mode) << c.flags;
    }
}

// The calls are ordered so that each expected mode differs from the one before it; an entry that
// left solve_mode untouched would therefore fail. The reference to the core is used only while the
// system lives.
TEST(solv, evaluation_entries_pass_the_decoded_mode)
{
    dimension_system* system = SOLVnewdimsys();
    system_core& core = *system->core();
    SOLVevaluate(system, 2, 0, nullptr);
    EXPECT_EQ(core.solve_mode, ZEM_MINIMUM_MOVE_SOLVE);
    SOLVevaluate(system, 0, 0, nullptr);
    EXPECT_EQ(core.solve_mode, ZEM_STANDARD_SOLVE);
    SOLVre_evaluate(system, 2);
    EXPECT_EQ(core.solve_mode, ZEM_MINIMUM_MOVE_SOLVE);
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SOLVdrag(system, 16, 0, nullptr, nullptr, m);
    EXPECT_EQ(core.solve_mode, ZEM_STANDARD_SOLVE);
    SOLVdrag(system, 4, 0, nullptr, nullptr, m);
    EXPECT_EQ(core.solve_mode, ZEM_MINIMUM_MOVE_SOLVE);
    // An array of pointers to matrices, one per node, selects another SOLVdrag overload than the
    // single matrix m does.
    double (*per_node[1])[3] = {m};
    SOLVdrag(system, 16, 0, nullptr, nullptr, per_node);
    EXPECT_EQ(core.solve_mode, ZEM_STANDARD_SOLVE);
    // Flags 0 give minimum move here, as drag_solve_mode does, whereas SOLVevaluate with 0 gives
    // the standard mode.
    SOLVmove_evaluate(system, 0, 0, nullptr, per_node, nullptr, nullptr);
    EXPECT_EQ(core.solve_mode, ZEM_MINIMUM_MOVE_SOLVE);
    SOLVdeletedimsys(system);
}

// With a node count of 0 there is nothing to drag, and the result is 0.
TEST(solv, drag_that_does_not_run_reports_failure)
{
    dimension_system* system = SOLVnewdimsys();
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(SOLVdrag(system, 0, 0, nullptr, nullptr, m), 0);
    SOLVdeletedimsys(system);
}

TEST(solv, null_system_and_handles_do_nothing)
{
    dimension_system* none = nullptr;
    point rec(0, 0);
    double value = 0;
    // The 7 is a marker: it is still in a after the balance call on a null system, so that call
    // wrote nothing there.
    int a = 7, b = 7, c = 7;
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double (*per_node[1])[3] = {m};
    // A real array whose four entries are null, so a call can pass a valid list holding null
    // handles.
    g_node* nodes[4] = {};

    EXPECT_EQ(SOLVadd_g(none, &rec), nullptr);
    EXPECT_EQ(SOLVjournal(none), 0);
    EXPECT_EQ(SOLVxmit(none), 0);
    EXPECT_EQ(SOLVisEvalOk(none, 10), 0);
    EXPECT_EQ(SOLVstatusG(none, nullptr), G_UNKNOWN);
    EXPECT_EQ(SOLVstatusD(none, nullptr), D_UNKNOWN);
    EXPECT_EQ(SOLVvalue(none, nullptr), 0.0);
    EXPECT_EQ(SOLVlistG(none, nodes, 4), 0);
    EXPECT_EQ(SOLVdrag(none, 0, 1, nodes, nullptr, m), 0);
    EXPECT_EQ(SOLVdrag(none, 0, 1, nodes, nullptr, per_node), 0);
    EXPECT_EQ(SOLVflip(none, nullptr, nullptr), ZEM_CHIRALITY_UNKNOWN);
    SOLVconstraint_balance(none, &a, &b, &c);
    EXPECT_EQ(a, 7);
    // These calls return nothing to compare; the test passes them by getting through without a
    // crash.
    SOLVevaluate(none, 0, 0, nullptr);
    SOLVre_evaluate(none, 0);
    SOLVmove_evaluate(none, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SOLVfix(none, nullptr);
    SOLVeraseG(none, nullptr);
    SOLVreset(none);
    SOLVundoEval(none);
    SOLVuseNumericalSolving(none, 1);
    report_balance(none);

    // From here the system is real and the handles, records or arrays are null instead.
    dimension_system* system = SOLVnewdimsys();
    EXPECT_EQ(SOLVadd_g(system, nullptr), nullptr);
    EXPECT_EQ(SOLVadd_d(system, &rec, nullptr, nullptr), nullptr);
    EXPECT_EQ(SOLVadd_d3(system, &rec, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(SOLVadd_d4(system, &rec, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(SOLVadd_r(system, &rec, nullptr), nullptr);
    // A bare nullptr would fit both overloads; the casts choose the d_node and the r_node one in
    // turn.
    EXPECT_EQ(SOLVadd_v(system, &value, static_cast<d_node*>(nullptr)), nullptr);
    EXPECT_EQ(SOLVadd_v(system, &value, static_cast<r_node*>(nullptr)), nullptr);
    EXPECT_EQ(SOLVadd_e(system, static_cast<void*>(nullptr)), nullptr);
    EXPECT_EQ(SOLVadd_v_to_e(system, &value, nullptr, nullptr), 0);
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.0, nullptr, nullptr), 0);
    EXPECT_EQ(SOLVlistG(system, nullptr, 4), 0);
    EXPECT_EQ(SOLVlistD(system, nullptr, 4), 0);
    EXPECT_EQ(SOLVlistR(system, nullptr, 4), 0);
    EXPECT_EQ(SOLVdrag(system, 0, 2, nullptr, nullptr, m), 0);
    EXPECT_EQ(SOLVdrag(system, 0, 2, nodes, nullptr, static_cast<double(*)[3]>(nullptr)), 0);
    // A count of 3 with a null list: the count alone must not lead to the list being read.
    SOLVevaluate(system, 0, 3, nullptr);
    SOLVconstraint_balance(system, nullptr, &b, &c);
    SOLVaddToSet(system, nullptr, nullptr);
    SOLVerase(system, nullptr);
    SOLVeraseD(system, nullptr);
    SOLVeraseR(system, nullptr);
    SOLVeraseV(system, nullptr);
    SOLVeraseE(system, nullptr);
    SOLVchanged(system, static_cast<d_node*>(nullptr), CHANGED_UNTIL_EVALUATE);
    SOLVchanged(system, static_cast<e_node*>(nullptr), CHANGED_UNTIL_EVALUATE);
    SOLVfix(system, nullptr);
    SOLVgetHelpPoint(system, nullptr, nullptr, nullptr);
    EXPECT_EQ(SOLVstatusG(system, nullptr), G_UNKNOWN);
    EXPECT_EQ(SOLVstatusR(system, nullptr), D_UNKNOWN);
    EXPECT_EQ(SOLVstatusE(system, nullptr), D_UNKNOWN);
    SOLVdeletedimsys(system);

    // These functions take no system. The 5 in out shows that a null source leaves the caller's
    // array as it was.
    double out[2] = {5, 5};
    SOLVpoint_point(out, nullptr);
    SOLVline_dir(nullptr, &rec);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(SOLVcircle_radius(nullptr), 0.0);
    EXPECT_EQ(SOLVellipseMajorRadius(nullptr), 0.0);
    EXPECT_EQ(SOLVtypeG(nullptr), -1);
    EXPECT_EQ(int(SOLVtypeD(nullptr)), -1);
}

// The second argument decides the answer on an empty system: 0 and -3 give 0, while 5 gives 1.
TEST(solv, is_eval_ok)
{
    dimension_system* system = SOLVnewdimsys();
    EXPECT_EQ(SOLVisEvalOk(system, 0), 0);
    EXPECT_EQ(SOLVisEvalOk(system, -3), 0);
    EXPECT_EQ(SOLVisEvalOk(system, 5), 1);
    SOLVdeletedimsys(system);
}

// Returns what report_balance prints for the system. Capturing has to start before the call, and
// the flush moves text still held in the stdio buffer to the redirected output before it is
// collected.
std::string captured_report(dimension_system* system)
{
    testing::internal::CaptureStdout();
    report_balance(system);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(solv, report_balance_of_an_empty_system)
{
    dimension_system* system = SOLVnewdimsys();
    EXPECT_EQ(captured_report(system), "Right number of dimensions\n\n");
    // Starting from 1, untouched outputs would give 1 - 1 - 1 = -1 and fail, so the check needs
    // values really written with a equal to b + c.
    int a = 1, b = 1, c = 1;
    SOLVconstraint_balance(system, &a, &b, &c);
    EXPECT_EQ(a - b - c, 0);
    SOLVdeletedimsys(system);
}

TEST(solv, comment_only_flushes)
{
    // Passes when both calls return, for a writable text and for null.
    char text[] = "a comment";
    SOLVcomment(text);
    SOLVcomment(nullptr);
}

}  // namespace

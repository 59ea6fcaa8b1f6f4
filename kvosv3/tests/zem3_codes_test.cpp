// The public code tables: every member prints its name, every value outside a
// table prints nothing (the journal then writes ERROR-> and the number).

#include "interface/journal3.h"
#include "interface/zem3_codes.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the lookup that turns a public code into its printed name, first directly and then
// through a journal record. A static table lists, for each code table, the members with their
// expected names; one test walks it and also probes values that are not listed, for which the
// lookup must return null. The other test follows both kinds of value into the journal text. A new
// code has to be added to the list here, or the probe of unlisted values will fail on it if it
// lies in the probed range.
struct code_table_case {
    const char* name;
    zem3_code_table table;
    std::vector<std::pair<int, const char*>> members;
};

const std::vector<code_table_case>& code_tables()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Values need not be contiguous: dof has only 0 and 6.
    static const std::vector<code_table_case> cases = {
        {"d_type",
         zem3_code_table::d_type,
         {{0, "ZEM3_DISTANCE"},
          {1, "ZEM3_ANGLE"},
          {2, "ZEM3_CONCENTRIC"},
          {3, "ZEM3_RADIUS"},
          {4, "ZEM3_PARALLEL"},
          {5, "ZEM3_PERPENDICULAR"},
          {6, "ZEM3_COINCIDENT"},
          {7, "ZEM3_TANGENT"},
          {8, "ZEM3_INTERSECT"}}},
        {"g_type",
         zem3_code_table::g_type,
         {{0, "ZEM3_POINT"},
          {1, "ZEM3_LINE"},
          {2, "ZEM3_CIRCLE"},
          {3, "ZEM3_PLANE"},
          {4, "ZEM3_CYLINDER"},
          {5, "ZEM3_SPHERE"},
          {6, "ZEM3_SET"}}},
        {"alignment",
         zem3_code_table::alignment,
         {{0, "ZEM3_ALIGNMENT_NOT_SPECIFIED"}, {1, "ZEM3_ALIGNMENT_ALIGN"}, {2, "ZEM3_ALIGNMENT_ANTI_ALIGN"}}},
        {"half_space",
         zem3_code_table::half_space,
         {{0, "ZEM3_HALF_SPACE_NOT_SPECIFIED"}, {1, "ZEM3_HALF_SPACE_POSITIVE"}, {2, "ZEM3_HALF_SPACE_NEGATIVE"}}},
        {"g_node_status",
         zem3_code_table::g_node_status,
         {{0, "ZEM3_G_UNKNOWN"},
          {1, "ZEM3_G_FIXED"},
          {2, "ZEM3_G_OVER_DEFINED"},
          {3, "ZEM3_G_NOT_CONSISTENT"},
          {4, "ZEM3_G_NOT_CHANGED"},
          {5, "ZEM3_G_WELL_DEFINED"},
          {6, "ZEM3_G_UNDER_DEFINED"}}},
        {"d_node_status",
         zem3_code_table::d_node_status,
         {{0, "ZEM3_D_UNKNOWN"},
          {1, "ZEM3_D_OVER_DEFINED"},
          {2, "ZEM3_D_NOT_CONSISTENT"},
          {3, "ZEM3_D_NOT_CHANGED"},
          {4, "ZEM3_D_SOLVED"}}},
        {"solving_mode", zem3_code_table::solving_mode, {{0, "ZEM3_MINIMUM_MOVE_MODE"}, {1, "ZEM3_MAXIMUM_MOVE_MODE"}}},
        {"dragging_result", zem3_code_table::dragging_result, {{0, "ZEM3_DRAG_SUCCEEDED"}, {1, "ZEM3_DRAG_FAILED"}}},
        {"consbal_result",
         zem3_code_table::consbal_result,
         {{0, "ZEM3_CONSBAL_COMPLETED"}, {1, "ZEM3_CONSBAL_INCOMPLETE"}}},
        {"done_result", zem3_code_table::done_result, {{0, "ZEM3_DONE"}, {1, "ZEM3_NOT_DONE"}}},
        {"help_point",
         zem3_code_table::help_point,
         {{0, "ZEM3_HELP_POINT"}, {1, "ZEM3_NO_HELP_POINT"}, {2, "ZEM3_NOT_APPROPRIATE"}}},
        {"dof", zem3_code_table::dof, {{0, "ZEM3_DOF_GEOMETRIES_ONLY"}, {6, "ZEM3_DOF_ALL"}}},
        {"drag_type",
         zem3_code_table::drag_type,
         {{0, "ZEM3_DT_TRANSLATION"}, {1, "ZEM3_DT_AXIAL_ROTATION"}, {2, "ZEM3_DT_GENERAL"}}},
    };
    return cases;
}

TEST(ZemCodes3, EveryTablePrintsItsMembersAndNothingOutside)
{
    for (const code_table_case& c : code_tables()) {
        SCOPED_TRACE(c.name);
        for (const auto& m : c.members)
            EXPECT_STREQ(zem3_code_name(c.table, m.first), m.second);
        // The range reaches past both ends of every table, the largest member being 8 in d_type,
        // and also covers gaps such as 1 to 5 in dof.
        for (int v = -2; v <= 10; ++v) {
            bool member = false;
            for (const auto& m : c.members)
                member = member || m.first == v;
            if (!member) {
                EXPECT_EQ(zem3_code_name(c.table, v), nullptr) << v;
            }
        }
        // A lookup that dropped the high bits would take this value for 0 and return the first
        // member's name.
        EXPECT_EQ(zem3_code_name(c.table, 1 << 30), nullptr);
    }
}

TEST(ZemCodes3, TheJournalWritesAnOutsideValueAsErrorAndTheNumber)
{
    journal_capture journal;
    {
        // The inner scope ends the record's life before the captured text is read.
        journal_record3 r("codes");
        // 1 falls in the gap of dof and 7 is one past the last g_node_status, with a valid member
        // between them to show that an error does not disturb the codes after it.
        r.code(zem3_code_table::dof, 1);
        r.code(zem3_code_table::dof, ZEM3_DOF_ALL);
        r.code(zem3_code_table::g_node_status, 7);
        r.end_record();
    }
    const std::string text = journal.text();
    // Only the bracketed part is matched, so whatever the journal writes around it does not
    // matter.
    EXPECT_NE(text.find("( ERROR-> 1 ZEM3_DOF_ALL ERROR-> 7 )"), std::string::npos) << text;
}

}  // namespace

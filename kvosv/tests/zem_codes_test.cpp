/*
 * Checks functions that turn integer codes into the names of their enumerators. A table pairs each
 * printer with its expected names in order of value, and one loop runs through it, testing the
 * values inside the range and a few outside. Since the loop works with plain numbers, a separate
 * test ties some enumerators to their values. The printer that takes a pointer has its own test,
 * because it must also handle null and adds a prefix.
 */
#include "interface/zem_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The position of a name in members is the code passed to print, so the order of the strings is
// part of the check: a name inserted in the middle shifts the ones after it.
struct printer_case {
    const char* name;
    const char* (*print)(int);
    std::vector<const char*> members;  // index = value
};

const std::vector<printer_case>& printer_cases()
{
    // Built on the first call and then shared, so the returned reference stays valid for the rest
    // of the program. A new printer is covered by adding a row here.
    static const std::vector<printer_case> cases = {
        {"d_type", print_d_type,
         {"ZEM_DISTANCE", "ZEM_ANGLE", "ZEM_CONCENTRIC", "ZEM_RADIUS", "ZEM_PARALLEL", "ZEM_PERPENDICULAR",
          "ZEM_COINCIDENT", "ZEM_TANGENT", "ZEM_IDENTICAL", "ZEM_SYMMETRIC", "ZEM_MAJOR_RADIUS",
          "ZEM_MINOR_RADIUS", "ZEM_EQUAL_RADIUS", "ZEM_EQUAL_DISTANCE", "ZEM_MIDPOINT", "ZEM_DEPENDENCE"}},
        {"g_type", print_g_type,
         {"ZEM_POINT", "ZEM_LINE", "ZEM_CIRCLE", "ZEM_ELLIPSE", "ZEM_PARAMETRIC", "ZEM_SET"}},
        {"e_type", print_e_type, {"ZEM_LINEAR_EQUATION", "ZEM_NON_LINEAR_EQUATION", "ZEM_INEQUALITY"}},
        {"g_status", print_g_status,
         {"G_UNKNOWN", "G_FIXED", "G_FROZEN", "G_OVER_DEFINED", "G_NON_ALGEBRAIC", "G_NOT_CONSISTENT",
          "G_NOT_CHANGED", "G_WELL_DEFINED", "G_UNDER_DEFINED"}},
        {"d_status", print_d_status,
         {"D_UNKNOWN", "D_OVER_DEFINED", "D_NON_ALGEBRAIC", "D_NOT_CONSISTENT", "D_NOT_CHANGED", "D_SOLVED"}},
        {"longevity", print_longevity, {"CHANGED_UNTIL_RE_EVALUATE", "CHANGED_UNTIL_EVALUATE"}},
        {"chirality", print_chirality,
         {"ZEM_CHIRALITY_UNKNOWN", "ZEM_CHIRALITY_NO_CHANGE", "ZEM_CHIRALITY_CHANGE"}},
        {"check", print_check_status,
         {"ZEM_CHECK_POSSIBLE", "ZEM_CHECK_UNKNOWN", "ZEM_CHECK_NOT_POSSIBLE", "ZEM_CHECK_NOT_EVALUATED"}},
        {"solve_mode", print_solve_mode,
         {"ZEM_MINIMUM_MOVE_SOLVE", "ZEM_STANDARD_SOLVE", "ZEM_RELAXATION_SOLVE"}},
        {"drag_opt", print_drag_opt, {"ZEM_DRAG_POSSIBLE", "ZEM_DRAG_SPECIFIC", "ZEM_DRAG_GENERAL"}},
        {"drag_res", print_drag_res, {"ZEM_DRAG_SUCCEEDED", "ZEM_DRAG_FAILED"}},
        {"drag_trans", print_drag_trans,
         {"ZEM_DT_GENERAL", "ZEM_DT_TRANSLATION", "ZEM_DT_RADIUS", "ZEM_DT_MAJOR_RADIUS",
          "ZEM_DT_MINOR_RADIUS"}},
        {"dir_type", print_dir_type,
         {"ZEM_NOT_DIRECTED", "ZEM_FIXED_DIRECTION", "ZEM_PERPENDICULAR_TO_LINE", "ZEM_PARALLEL_TO_LINE"}},
        {"autodim", print_autodim_status,
         {"ZEM_AUTODIM_NOT_EVALUATED", "ZEM_AUTODIM_ABORTED", "ZEM_AUTODIM_COMPLETED"}},
        {"ad_g_type", print_ad_g_type,
         {"ZEM_ADG_POINT", "ZEM_ADG_LINE", "ZEM_ADG_CIRCLE", "ZEM_ADG_ELLIPSE", "ZEM_ADG_PARAMETRIC",
          "ZEM_ADG_ALL"}},
        {"ad_d_type", print_ad_d_type,
         {"ZEM_ADD_DISTANCE", "ZEM_ADD_ANGLE", "ZEM_ADD_RADIUS", "ZEM_ADD_MAJOR_RADIUS", "ZEM_ADD_MINOR_RADIUS",
          "ZEM_ADD_RADII", "ZEM_ADD_DIRECTED_PARALLEL", "ZEM_ADD_DIRECTED_PERPENDICULAR", "ZEM_ADD_ALL"}},
        {"ad_mask", print_ad_mask,
         {"ZEM_ADM_ALL", "ZEM_ADM_SYMMETRIC_PAIRS", "ZEM_ADM_FROM_G", "ZEM_ADM_INTER_G",
          "ZEM_ADM_FROM_SYMMETRY_AXES", "ZEM_ADM_BETWEEN_PAIRS"}},
        {"option", print_option,
         {"ZEM_OP_CACHE_FRUSTUM_OFF", "ZEM_OP_CACHE_FRUSTUM_ON", "ZEM_OP_ANALYSE_UNSOLVED_OFF",
          "ZEM_OP_ANALYSE_UNSOLVED_ON", "ZEM_OP_ANALYSE_OVERDEFINED_OFF", "ZEM_OP_ANALYSE_OVERDEFINED_ON",
          "ZEM_OP_SOLVE_NON_ALGEBRAIC_OFF", "ZEM_OP_SOLVE_NON_ALGEBRAIC_ON"}},
        {"done", print_done_status, {"ZEM_DONE", "ZEM_NOT_DONE"}},
        {"logical", print_logical, {"FALSE", "TRUE"}},
    };
    return cases;
}

TEST(zem_codes, every_printer_prints_each_member_and_empty_outside)
{
    for (const printer_case& c : printer_cases()) {
        // Adds the row's name to a failure message; without it, a wrong string would not show
        // which printer failed.
        SCOPED_TRACE(c.name);
        for (size_t v = 0; v < c.members.size(); ++v)
            EXPECT_STREQ(c.print(static_cast<int>(v)), c.members[v]);
        // The first value after the last name catches a printer that knows more codes than the
        // table lists. For the logical printer this is 2, so a number other than 0 and 1 does not
        // count as TRUE.
        EXPECT_STREQ(c.print(static_cast<int>(c.members.size())), "");
        // Below the range and far above it the answer must be an empty string, not a null pointer,
        // which EXPECT_STREQ would treat as different. A printer that indexed an array without
        // checking both ends would fail here.
        EXPECT_STREQ(c.print(-1), "");
        EXPECT_STREQ(c.print(1 << 30), "");
    }
}

TEST(zem_codes, engine_made_d_types_print_empty)
{
    // The named types end at ZEM_DEPENDENCE, 15. The loop above tries only 16 next to them, so 17
    // to 20 are covered here.
    for (int v = 16; v <= 20; ++v)
        EXPECT_STREQ(print_d_type(v), "") << v;
}

TEST(zem_codes, values_follow_the_interface_not_the_names_order)
{
    EXPECT_EQ(ZEM_MINIMUM_MOVE_SOLVE, 0);
    EXPECT_EQ(ZEM_STANDARD_SOLVE, 1);
    EXPECT_EQ(CHANGED_UNTIL_RE_EVALUATE, 0);
    EXPECT_EQ(CHANGED_UNTIL_EVALUATE, 1);
    // The last enumerator of a type also fixes the length of its list: 15 goes with sixteen names
    // in the table, G_UNDER_DEFINED at 8 with nine, and D_SOLVED at 5 with six.
    EXPECT_EQ(ZEM_DEPENDENCE, 15);
    EXPECT_EQ(G_UNDER_DEFINED, 8);
    EXPECT_EQ(D_SOLVED, 5);
}

TEST(zem_codes, drag_result_pointer_printer)
{
    // The 7 is outside the drag results, so its name is empty and only the "&" prefix remains. A
    // null pointer gives "NULL" without the prefix and must be tested before the value is read.
    int ok = ZEM_DRAG_SUCCEEDED, failed = ZEM_DRAG_FAILED, odd = 7;
    EXPECT_STREQ(print_drag_res_pointer(nullptr), "NULL");
    EXPECT_STREQ(print_drag_res_pointer(&ok), "&ZEM_DRAG_SUCCEEDED");
    EXPECT_STREQ(print_drag_res_pointer(&failed), "&ZEM_DRAG_FAILED");
    EXPECT_STREQ(print_drag_res_pointer(&odd), "&");
}

}  // namespace

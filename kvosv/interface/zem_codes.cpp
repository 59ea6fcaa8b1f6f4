/*
 * Turns integer codes into the member names shown in the journal. Each name table lists its
 * strings in the numeric order of one enum in the header, so the position of a string is its code.
 * The one-line printers pass their table and the value to one bounds-checked lookup, which answers
 * an empty string for a value outside the table. The drag result pointer has its own printer,
 * because it must also tell a null pointer from a bad value. Nothing here holds changing state,
 * and the results point to string literals, so callers neither free nor modify them.
 */
#include "interface/zem_codes.h"

#include <cstddef>

namespace {

// N is deduced from the array passed in, so the limit follows the table when a name is added. A
// table of three gives its last name for 2 and "" for 3; the answer is never null.
template <std::size_t N>
const char* pick(const char* const (&names)[N], int value)
{
    // The negative test comes before the cast, so the unsigned comparison only ever sees values of
    // zero or more.
    if (value < 0 || static_cast<std::size_t>(value) >= N)
        return "";
    return names[value];
}

// The order must stay that of ZEM_d_type: a name inserted in the middle would shift the ones after
// it. The table stops at 15, so print_d_type(17) gives "" for an internal type.
const char* const d_type_names[] = {"ZEM_DISTANCE",      "ZEM_ANGLE",          "ZEM_CONCENTRIC",
                                    "ZEM_RADIUS",        "ZEM_PARALLEL",       "ZEM_PERPENDICULAR",
                                    "ZEM_COINCIDENT",    "ZEM_TANGENT",        "ZEM_IDENTICAL",
                                    "ZEM_SYMMETRIC",     "ZEM_MAJOR_RADIUS",   "ZEM_MINOR_RADIUS",
                                    "ZEM_EQUAL_RADIUS",  "ZEM_EQUAL_DISTANCE", "ZEM_MIDPOINT",
                                    "ZEM_DEPENDENCE"};
const char* const g_type_names[] = {"ZEM_POINT",   "ZEM_LINE",       "ZEM_CIRCLE",
                                    "ZEM_ELLIPSE", "ZEM_PARAMETRIC", "ZEM_SET"};
const char* const e_type_names[] = {"ZEM_LINEAR_EQUATION", "ZEM_NON_LINEAR_EQUATION", "ZEM_INEQUALITY"};
// Nine names for codes 0 to 8. The d statuses below have a different order, so a status printed
// through the wrong table yields a plausible but wrong name.
const char* const g_status_names[] = {"G_UNKNOWN",        "G_FIXED",         "G_FROZEN",
                                      "G_OVER_DEFINED",   "G_NON_ALGEBRAIC", "G_NOT_CONSISTENT",
                                      "G_NOT_CHANGED",    "G_WELL_DEFINED",  "G_UNDER_DEFINED"};
const char* const d_status_names[] = {"D_UNKNOWN",        "D_OVER_DEFINED", "D_NON_ALGEBRAIC",
                                      "D_NOT_CONSISTENT", "D_NOT_CHANGED",  "D_SOLVED"};
const char* const longevity_names[] = {"CHANGED_UNTIL_RE_EVALUATE", "CHANGED_UNTIL_EVALUATE"};
const char* const chirality_names[] = {"ZEM_CHIRALITY_UNKNOWN", "ZEM_CHIRALITY_NO_CHANGE",
                                       "ZEM_CHIRALITY_CHANGE"};
const char* const check_names[] = {"ZEM_CHECK_POSSIBLE", "ZEM_CHECK_UNKNOWN", "ZEM_CHECK_NOT_POSSIBLE",
                                   "ZEM_CHECK_NOT_EVALUATED"};
const char* const solve_mode_names[] = {"ZEM_MINIMUM_MOVE_SOLVE", "ZEM_STANDARD_SOLVE",
                                        "ZEM_RELAXATION_SOLVE"};
const char* const drag_opt_names[] = {"ZEM_DRAG_POSSIBLE", "ZEM_DRAG_SPECIFIC", "ZEM_DRAG_GENERAL"};
const char* const drag_res_names[] = {"ZEM_DRAG_SUCCEEDED", "ZEM_DRAG_FAILED"};
// A separate table with the "&" already in the strings lets the pointer printer return a literal
// instead of building text in a buffer.
const char* const drag_res_ref_names[] = {"&ZEM_DRAG_SUCCEEDED", "&ZEM_DRAG_FAILED"};
const char* const drag_trans_names[] = {"ZEM_DT_GENERAL", "ZEM_DT_TRANSLATION", "ZEM_DT_RADIUS",
                                        "ZEM_DT_MAJOR_RADIUS", "ZEM_DT_MINOR_RADIUS"};
const char* const dir_type_names[] = {"ZEM_NOT_DIRECTED", "ZEM_FIXED_DIRECTION", "ZEM_PERPENDICULAR_TO_LINE",
                                      "ZEM_PARALLEL_TO_LINE"};
const char* const autodim_names[] = {"ZEM_AUTODIM_NOT_EVALUATED", "ZEM_AUTODIM_ABORTED",
                                     "ZEM_AUTODIM_COMPLETED"};
const char* const ad_g_type_names[] = {"ZEM_ADG_POINT",   "ZEM_ADG_LINE",       "ZEM_ADG_CIRCLE",
                                       "ZEM_ADG_ELLIPSE", "ZEM_ADG_PARAMETRIC", "ZEM_ADG_ALL"};
const char* const ad_d_type_names[] = {"ZEM_ADD_DISTANCE",          "ZEM_ADD_ANGLE",
                                       "ZEM_ADD_RADIUS",            "ZEM_ADD_MAJOR_RADIUS",
                                       "ZEM_ADD_MINOR_RADIUS",      "ZEM_ADD_RADII",
                                       "ZEM_ADD_DIRECTED_PARALLEL", "ZEM_ADD_DIRECTED_PERPENDICULAR",
                                       "ZEM_ADD_ALL"};
const char* const ad_mask_names[] = {"ZEM_ADM_ALL",    "ZEM_ADM_SYMMETRIC_PAIRS",    "ZEM_ADM_FROM_G",
                                     "ZEM_ADM_INTER_G", "ZEM_ADM_FROM_SYMMETRY_AXES", "ZEM_ADM_BETWEEN_PAIRS"};
// Off and on alternate, so an even value is the off form and the next odd value the on form: 4 and
// 5 print the two ZEM_OP_ANALYSE_OVERDEFINED names.
const char* const option_names[] = {"ZEM_OP_CACHE_FRUSTUM_OFF",       "ZEM_OP_CACHE_FRUSTUM_ON",
                                    "ZEM_OP_ANALYSE_UNSOLVED_OFF",    "ZEM_OP_ANALYSE_UNSOLVED_ON",
                                    "ZEM_OP_ANALYSE_OVERDEFINED_OFF", "ZEM_OP_ANALYSE_OVERDEFINED_ON",
                                    "ZEM_OP_SOLVE_NON_ALGEBRAIC_OFF", "ZEM_OP_SOLVE_NON_ALGEBRAIC_ON"};
const char* const done_names[] = {"ZEM_DONE", "ZEM_NOT_DONE"};
// These strings drop the ZEM_ prefix of the enum members, unlike the other tables of codes.
const char* const logical_names[] = {"FALSE", "TRUE"};

}  // namespace

const char* print_d_type(int value) { return pick(d_type_names, value); }
const char* print_g_type(int value) { return pick(g_type_names, value); }
const char* print_e_type(int value) { return pick(e_type_names, value); }
const char* print_g_status(int value) { return pick(g_status_names, value); }
const char* print_d_status(int value) { return pick(d_status_names, value); }
const char* print_longevity(int value) { return pick(longevity_names, value); }
const char* print_chirality(int value) { return pick(chirality_names, value); }
const char* print_check_status(int value) { return pick(check_names, value); }
const char* print_solve_mode(int value) { return pick(solve_mode_names, value); }
const char* print_drag_opt(int value) { return pick(drag_opt_names, value); }
const char* print_drag_res(int value) { return pick(drag_res_names, value); }
const char* print_drag_trans(int value) { return pick(drag_trans_names, value); }
const char* print_dir_type(int value) { return pick(dir_type_names, value); }
const char* print_autodim_status(int value) { return pick(autodim_names, value); }
const char* print_ad_g_type(int value) { return pick(ad_g_type_names, value); }
const char* print_ad_d_type(int value) { return pick(ad_d_type_names, value); }
const char* print_ad_mask(int value) { return pick(ad_mask_names, value); }
const char* print_option(int value) { return pick(option_names, value); }
const char* print_done_status(int value) { return pick(done_names, value); }
// Only 0 and 1 have names, so another nonzero int, such as 2, prints as "" and not as "TRUE".
const char* print_logical(int value) { return pick(logical_names, value); }

const char* print_drag_res_pointer(const int* result)
{
    if (!result)
        return "NULL";
    // The limit is written out here instead of coming from the table size, so a further drag
    // result needs both this test and the table extended.
    if (*result < 0 || *result > 1)
        return "&";
    return drag_res_ref_names[*result];
}

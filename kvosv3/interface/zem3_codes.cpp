/*
 * Turns integer codes of the interface into their printed names. zem3_code_name picks the array
 * that belongs to a table, and name_in takes the string at the code's position, so the order of
 * the strings is the numbering itself. A code without a name gives null, which callers have to
 * expect. The results are string literals and are not to be freed.
 */
#include "interface/zem3_codes.h"

#include <cstddef>

namespace {

// N is deduced from the array, so a string added at the end widens the accepted range by itself.
// With the three alignments, 2 gives "ZEM3_ALIGNMENT_ANTI_ALIGN", while 3 and -1 give null.
template <std::size_t N>
const char* name_in(const char* const (&names)[N], int value)
{
    return value >= 0 && value < int(N) ? names[value] : nullptr;
}

// Inserting a name in the middle would shift the ones after it: ZEM3_RADIUS is code 3 only because
// three strings precede it.
const char* const d_types[] = {"ZEM3_DISTANCE",     "ZEM3_ANGLE",      "ZEM3_CONCENTRIC",
                               "ZEM3_RADIUS",       "ZEM3_PARALLEL",   "ZEM3_PERPENDICULAR",
                               "ZEM3_COINCIDENT",   "ZEM3_TANGENT",    "ZEM3_INTERSECT"};
const char* const g_types[] = {"ZEM3_POINT", "ZEM3_LINE",     "ZEM3_CIRCLE", "ZEM3_PLANE",
                               "ZEM3_CYLINDER", "ZEM3_SPHERE", "ZEM3_SET"};
const char* const alignments[] = {"ZEM3_ALIGNMENT_NOT_SPECIFIED", "ZEM3_ALIGNMENT_ALIGN",
                                  "ZEM3_ALIGNMENT_ANTI_ALIGN"};
const char* const half_spaces[] = {"ZEM3_HALF_SPACE_NOT_SPECIFIED", "ZEM3_HALF_SPACE_POSITIVE",
                                   "ZEM3_HALF_SPACE_NEGATIVE"};
const char* const g_statuses[] = {"ZEM3_G_UNKNOWN",        "ZEM3_G_FIXED",       "ZEM3_G_OVER_DEFINED",
                                  "ZEM3_G_NOT_CONSISTENT", "ZEM3_G_NOT_CHANGED", "ZEM3_G_WELL_DEFINED",
                                  "ZEM3_G_UNDER_DEFINED"};
const char* const d_statuses[] = {"ZEM3_D_UNKNOWN", "ZEM3_D_OVER_DEFINED", "ZEM3_D_NOT_CONSISTENT",
                                  "ZEM3_D_NOT_CHANGED", "ZEM3_D_SOLVED"};
const char* const solving_modes[] = {"ZEM3_MINIMUM_MOVE_MODE", "ZEM3_MAXIMUM_MOVE_MODE"};
const char* const dragging_results[] = {"ZEM3_DRAG_SUCCEEDED", "ZEM3_DRAG_FAILED"};
const char* const consbal_results[] = {"ZEM3_CONSBAL_COMPLETED", "ZEM3_CONSBAL_INCOMPLETE"};
const char* const done_results[] = {"ZEM3_DONE", "ZEM3_NOT_DONE"};
const char* const help_points[] = {"ZEM3_HELP_POINT", "ZEM3_NO_HELP_POINT", "ZEM3_NOT_APPROPRIATE"};
const char* const drag_types[] = {"ZEM3_DT_TRANSLATION", "ZEM3_DT_AXIAL_ROTATION", "ZEM3_DT_GENERAL"};

}  // namespace

const char* zem3_code_name(zem3_code_table table, int value)
{
    switch (table) {
    case zem3_code_table::d_type:
        return name_in(d_types, value);
    case zem3_code_table::g_type:
        return name_in(g_types, value);
    case zem3_code_table::alignment:
        return name_in(alignments, value);
    case zem3_code_table::half_space:
        return name_in(half_spaces, value);
    case zem3_code_table::g_node_status:
        return name_in(g_statuses, value);
    case zem3_code_table::d_node_status:
        return name_in(d_statuses, value);
    case zem3_code_table::solving_mode:
        return name_in(solving_modes, value);
    case zem3_code_table::dragging_result:
        return name_in(dragging_results, value);
    case zem3_code_table::consbal_result:
        return name_in(consbal_results, value);
    case zem3_code_table::done_result:
        return name_in(done_results, value);
    case zem3_code_table::help_point:
        return name_in(help_points, value);
    case zem3_code_table::dof:
        // The two codes are 0 and 6, too far apart for an array by position; 1 to 5 give null like
        // other unknown values.
        return value == 0 ? "ZEM3_DOF_GEOMETRIES_ONLY" : value == 6 ? "ZEM3_DOF_ALL" : nullptr;
    case zem3_code_table::drag_type:
        return name_in(drag_types, value);
    }
    // Reached when table holds a value that matches no case.
    return nullptr;
}

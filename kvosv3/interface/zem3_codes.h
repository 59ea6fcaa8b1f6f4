/*
 * Fixes the numbers of the engine's public codes, which zem3_code_name turns into text from a
 * plain int and a zem3_code_table entry; the table has to be given because the enums reuse the
 * same small numbers.
 */
#pragma once
// The 3D engine's public codes, and the names the journal prints for them.

enum ZEM3_d_type {
    ZEM3_DISTANCE = 0,
    ZEM3_ANGLE = 1,
    ZEM3_CONCENTRIC = 2,
    ZEM3_RADIUS = 3,
    ZEM3_PARALLEL = 4,
    ZEM3_PERPENDICULAR = 5,
    ZEM3_COINCIDENT = 6,
    ZEM3_TANGENT = 7,
    ZEM3_INTERSECT = 8
};

enum ZEM3_g_type {
    ZEM3_POINT = 0,
    ZEM3_LINE = 1,
    ZEM3_CIRCLE = 2,
    ZEM3_PLANE = 3,
    ZEM3_CYLINDER = 4,
    ZEM3_SPHERE = 5,
    ZEM3_SET = 6
};

enum ZEM3_alignment { ZEM3_ALIGNMENT_NOT_SPECIFIED = 0, ZEM3_ALIGNMENT_ALIGN = 1, ZEM3_ALIGNMENT_ANTI_ALIGN = 2 };

enum ZEM3_half_space {
    ZEM3_HALF_SPACE_NOT_SPECIFIED = 0,
    ZEM3_HALF_SPACE_POSITIVE = 1,
    ZEM3_HALF_SPACE_NEGATIVE = 2
};

enum ZEM3_g_node_status {
    ZEM3_G_UNKNOWN = 0,
    ZEM3_G_FIXED = 1,
    ZEM3_G_OVER_DEFINED = 2,
    ZEM3_G_NOT_CONSISTENT = 3,
    ZEM3_G_NOT_CHANGED = 4,
    ZEM3_G_WELL_DEFINED = 5,
    ZEM3_G_UNDER_DEFINED = 6
};

// Names shared with ZEM3_g_node_status have other numbers here: not consistent is 2, there 3, so a
// status must not be cast from one enum to the other.
enum ZEM3_d_node_status {
    ZEM3_D_UNKNOWN = 0,
    ZEM3_D_OVER_DEFINED = 1,
    ZEM3_D_NOT_CONSISTENT = 2,
    ZEM3_D_NOT_CHANGED = 3,
    ZEM3_D_SOLVED = 4
};

enum ZEM3_solving_mode { ZEM3_MINIMUM_MOVE_MODE = 0, ZEM3_MAXIMUM_MOVE_MODE = 1 };

// Success is 0, so a plain truth test on the result is true for a failed drag.
enum ZEM3_dragging_result { ZEM3_DRAG_SUCCEEDED = 0, ZEM3_DRAG_FAILED = 1 };

enum ZEM3_consbal_result { ZEM3_CONSBAL_COMPLETED = 0, ZEM3_CONSBAL_INCOMPLETE = 1 };

enum ZEM3_done_result { ZEM3_DONE = 0, ZEM3_NOT_DONE = 1 };

enum ZEM3_help_point_result { ZEM3_HELP_POINT = 0, ZEM3_NO_HELP_POINT = 1, ZEM3_NOT_APPROPRIATE = 2 };

// The values jump from 0 to 6, so the number cannot serve as an index into an array of two names.
enum ZEM3_dof_result { ZEM3_DOF_GEOMETRIES_ONLY = 0, ZEM3_DOF_ALL = 6 };

enum ZEM3_drag_type { ZEM3_DT_TRANSLATION = 0, ZEM3_DT_AXIAL_ROTATION = 1, ZEM3_DT_GENERAL = 2 };

// The code tables the journal prints by name.
enum class zem3_code_table {
    d_type,
    g_type,
    alignment,
    half_space,
    g_node_status,
    d_node_status,
    solving_mode,
    dragging_result,
    consbal_result,
    done_result,
    help_point,
    dof,
    drag_type
};

// The name of value in table, or null when the value lies outside it.
const char* zem3_code_name(zem3_code_table table, int value);

/*
 * Fixes the numeric values of the codes, which are passed as plain ints, so the numbers themselves
 * are the contract between the two sides. The printers look names up by position, which ties each
 * printed enum to a table in the same order, starting at 0 without gaps. A new member therefore
 * goes at the end, together with its name in the table. Since the printers take an int, the
 * compiler does not notice a code handed to the wrong one.
 */
#pragma once
// The public codes that the 2D engine and its host exchange as plain ints, and
// the printers that turn them into the member names the journal shows.

#include "interface/kvosv_api.h"

enum ZEM_d_type : int {
    ZEM_DISTANCE = 0,
    ZEM_ANGLE = 1,
    ZEM_CONCENTRIC = 2,
    ZEM_RADIUS = 3,
    ZEM_PARALLEL = 4,
    ZEM_PERPENDICULAR = 5,
    ZEM_COINCIDENT = 6,
    ZEM_TANGENT = 7,
    ZEM_IDENTICAL = 8,
    ZEM_SYMMETRIC = 9,
    ZEM_MAJOR_RADIUS = 10,
    ZEM_MINOR_RADIUS = 11,
    ZEM_EQUAL_RADIUS = 12,
    ZEM_EQUAL_DISTANCE = 13,
    ZEM_MIDPOINT = 14,
    ZEM_DEPENDENCE = 15
};

// Types 16 to 20 are made only by the engine for itself and print as "".
enum : int {
    // These continue the numbering of ZEM_d_type, because a constraint keeps either sort in the
    // same d_type field. A new public type numbered 16 would collide with them.
    ZEM_INTERNAL_SYMMETRY_MEMBER = 16,
    ZEM_INTERNAL_SYMMETRY_AXIS = 17,
    ZEM_INTERNAL_OFFSET_POINTS = 18,
    ZEM_INTERNAL_EQUAL_MAJOR_RADIUS = 19,
    ZEM_INTERNAL_EQUAL_MINOR_RADIUS = 20
};

enum ZEM_g_type : int { ZEM_POINT = 0, ZEM_LINE = 1, ZEM_CIRCLE = 2, ZEM_ELLIPSE = 3, ZEM_PARAMETRIC = 4, ZEM_SET = 5 };

enum ZEM_e_type : int { ZEM_LINEAR_EQUATION = 0, ZEM_NON_LINEAR_EQUATION = 1, ZEM_INEQUALITY = 2 };

// The same condition has different numbers for geometries and dimensions: over-defined is 3 here
// but 1 in d_node_status, so a status cannot be copied from one to the other.
enum g_node_status : int {
    G_UNKNOWN = 0,
    G_FIXED = 1,
    G_FROZEN = 2,
    G_OVER_DEFINED = 3,
    G_NON_ALGEBRAIC = 4,
    G_NOT_CONSISTENT = 5,
    G_NOT_CHANGED = 6,
    G_WELL_DEFINED = 7,
    G_UNDER_DEFINED = 8
};

// These are the reported statuses, not the internal ones a constraint keeps in its status field.
// external_status_of translates between them: internal 5 becomes D_NOT_CONSISTENT, which is 3. The
// numbers are not a ranking either, since D_UNKNOWN is 0 yet loses to the other members in
// winning_d_status.
enum d_node_status : int {
    D_UNKNOWN = 0,
    D_OVER_DEFINED = 1,
    D_NON_ALGEBRAIC = 2,
    D_NOT_CONSISTENT = 3,
    D_NOT_CHANGED = 4,
    D_SOLVED = 5
};

enum ZEM_changed_longevity : int { CHANGED_UNTIL_RE_EVALUATE = 0, CHANGED_UNTIL_EVALUATE = 1 };

enum ZEM_chirality_status : int { ZEM_CHIRALITY_UNKNOWN = 0, ZEM_CHIRALITY_NO_CHANGE = 1, ZEM_CHIRALITY_CHANGE = 2 };

enum ZEM_check_status : int {
    ZEM_CHECK_POSSIBLE = 0,
    ZEM_CHECK_UNKNOWN = 1,
    ZEM_CHECK_NOT_POSSIBLE = 2,
    ZEM_CHECK_NOT_EVALUATED = 3
};

enum ZEM_solve_mode : int { ZEM_MINIMUM_MOVE_SOLVE = 0, ZEM_STANDARD_SOLVE = 1, ZEM_RELAXATION_SOLVE = 2 };

enum ZEM_drag_opt : int { ZEM_DRAG_POSSIBLE = 0, ZEM_DRAG_SPECIFIC = 1, ZEM_DRAG_GENERAL = 2 };

// Success is 0, so testing the result as a truth value reads it the wrong way round.
enum ZEM_drag_res : int { ZEM_DRAG_SUCCEEDED = 0, ZEM_DRAG_FAILED = 1 };

enum ZEM_drag_trans : int {
    ZEM_DT_GENERAL = 0,
    ZEM_DT_TRANSLATION = 1,
    ZEM_DT_RADIUS = 2,
    ZEM_DT_MAJOR_RADIUS = 3,
    ZEM_DT_MINOR_RADIUS = 4
};

enum ZEM_dir_type : int {
    ZEM_NOT_DIRECTED = 0,
    ZEM_FIXED_DIRECTION = 1,
    ZEM_PERPENDICULAR_TO_LINE = 2,
    ZEM_PARALLEL_TO_LINE = 3
};

enum ZEM_autodim_status : int { ZEM_AUTODIM_NOT_EVALUATED = 0, ZEM_AUTODIM_ABORTED = 1, ZEM_AUTODIM_COMPLETED = 2 };

enum ZEM_ad_g_type : int {
    ZEM_ADG_POINT = 0,
    ZEM_ADG_LINE = 1,
    ZEM_ADG_CIRCLE = 2,
    ZEM_ADG_ELLIPSE = 3,
    ZEM_ADG_PARAMETRIC = 4,
    ZEM_ADG_ALL = 5
};

enum ZEM_ad_d_type : int {
    ZEM_ADD_DISTANCE = 0,
    ZEM_ADD_ANGLE = 1,
    ZEM_ADD_RADIUS = 2,
    ZEM_ADD_MAJOR_RADIUS = 3,
    ZEM_ADD_MINOR_RADIUS = 4,
    ZEM_ADD_RADII = 5,
    ZEM_ADD_DIRECTED_PARALLEL = 6,
    ZEM_ADD_DIRECTED_PERPENDICULAR = 7,
    ZEM_ADD_ALL = 8
};

// The values are consecutive and not single bits, so they cannot be combined: 1 | 2 gives 3, which
// is ZEM_ADM_INTER_G. Here the "all" member is 0, while in the two enums above it is the last one.
enum ZEM_ad_mask : int {
    ZEM_ADM_ALL = 0,
    ZEM_ADM_SYMMETRIC_PAIRS = 1,
    ZEM_ADM_FROM_G = 2,
    ZEM_ADM_INTER_G = 3,
    ZEM_ADM_FROM_SYMMETRY_AXES = 4,
    ZEM_ADM_BETWEEN_PAIRS = 5
};

enum ZEM_option : int {
    ZEM_OP_CACHE_FRUSTUM_OFF = 0,
    ZEM_OP_CACHE_FRUSTUM_ON = 1,
    ZEM_OP_ANALYSE_UNSOLVED_OFF = 2,
    ZEM_OP_ANALYSE_UNSOLVED_ON = 3,
    ZEM_OP_ANALYSE_OVERDEFINED_OFF = 4,
    ZEM_OP_ANALYSE_OVERDEFINED_ON = 5,
    ZEM_OP_SOLVE_NON_ALGEBRAIC_OFF = 6,
    ZEM_OP_SOLVE_NON_ALGEBRAIC_ON = 7
};

// Done is 0, the reverse of ZEM_logical, so the two are not interchangeable.
enum ZEM_done_status : int { ZEM_DONE = 0, ZEM_NOT_DONE = 1 };

enum ZEM_logical : int { ZEM_FALSE = 0, ZEM_TRUE = 1 };

// Printers: the member name of a value, "" for any value not listed.
const char* print_d_type(int value);
const char* print_g_type(int value);
const char* print_e_type(int value);
const char* print_g_status(int value);
const char* print_d_status(int value);
const char* print_longevity(int value);
const char* print_chirality(int value);
const char* print_check_status(int value);
const char* print_solve_mode(int value);
const char* print_drag_opt(int value);
const char* print_drag_res(int value);
const char* print_drag_trans(int value);
const char* print_dir_type(int value);
const char* print_autodim_status(int value);
const char* print_ad_g_type(int value);
const char* print_ad_d_type(int value);
const char* print_ad_mask(int value);
const char* print_option(int value);
const char* print_done_status(int value);
// "FALSE" / "TRUE", without a prefix.
const char* print_logical(int value);
// "NULL" for a null pointer, else "&" and the member name ("&" alone for an
// unlisted value).
const char* print_drag_res_pointer(const int* result);

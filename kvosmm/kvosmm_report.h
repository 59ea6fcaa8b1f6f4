#pragma once
// Diagnostic entries of the sheet-metal library for the demo host: the bend
// allowance in force for one bend under given allowance settings, a bend
// made on a line of a bend sketch as the fold makes one, the flatten's
// bend search with its bend tracking on a body, and the fold of one line
// bend of a flat body.

#include "kvosmm_api.h"

#include <vector>

class gcBody_w;
class mgPoint_c;
class moFlattenBends_c;
class moOneBend_c;
class moProfileFeature_c;
class moSheetMetalBendGroup_c;

struct kvosmm_allowance_query {
    double thickness = 0.0;
    double angle = 0.0;  // radians
    double radius = 0.0;
    int kind = 1;  // 0 bend table, 1 K-factor, 2 allowance value
    double kfactor = 0.0;
    double allowance = 0.0;
    const char* table = nullptr;  // the bend-table file of kind 0
};

struct kvosmm_allowance_answer {
    double allowance = 0.0;
    double lessSetback = 0.0;
    int messageId = 0;
    int severity = 0;
};

KVOSMM_API void kvosmm_bend_allowance(const kvosmm_allowance_query& query, kvosmm_allowance_answer& answer);

// A bend of `group` on a new line of `sketch` between two model points, with
// the given fixed side, angle (radians) and order (0: none), and its kernel
// bend record appended to the flatten's list (a process-bends group's
// flatten). Null without a group.
KVOSMM_API moOneBend_c* kvosmm_add_line_bend(moSheetMetalBendGroup_c* group, moProfileFeature_c* sketch,
                                             const mgPoint_c& start, const mgPoint_c& end, int fixedSide,
                                             double angle, int order);

struct kvosmm_found_bend {
    double angle = 0.0;  // radians
    double radius = 0.0;
    int sense = 0;
    int relief[2] = {0, 0};
};

struct kvosmm_bend_search {
    double thickness = 0.0;  // the root feature's stored thickness afterwards
    int searchId = 0, searchSeverity = 0;
    int trackId = 0, trackSeverity = 0;  // the tracking runs after a search that did not fail
    std::vector<kvosmm_found_bend> bends;  // in bend order, as their features took the records
};

// Runs the flatten's bend search on `body` (the body of the flatten's part)
// and, when it did not fail, the bend tracking; each bend feature then takes
// its record's data.
KVOSMM_API void kvosmm_find_bends(moFlattenBends_c* flatten, gcBody_w* body, kvosmm_bend_search& answer);

struct kvosmm_fold_query {
    gcBody_w* flat = nullptr;  // left as it is
    double start[3] = {0, 0, 0}, end[3] = {0, 0, 0};  // the bend line, on the inner side's face
    double normal[3] = {0, 0, 1};         // the pre-bend normal: towards the bend's inner side
    double fixedToMoving[3] = {1, 0, 0};  // across the line, from the fixed side to the moving one
    double thickness = 0.0, angle = 0.0, radius = 0.0, allowance = 0.0;  // angle in radians
};

struct kvosmm_fold_answer {
    gcBody_w* folded = nullptr;  // the caller destroys it (destroy(0))
    int messageId = 0;
    int severity = 0;
};

// Folds a flat body at one line bend, as the process-bends regeneration
// folds each of its bends.
KVOSMM_API void kvosmm_fold_line(const kvosmm_fold_query& query, kvosmm_fold_answer& answer);

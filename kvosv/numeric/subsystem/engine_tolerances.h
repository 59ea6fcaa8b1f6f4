#pragma once
// Thresholds of the dense solvers read from the current system's settings at
// each test, so that a solver made once follows the settings of the call.

#include "linear/tolerance_source.h"

// The small tolerance (the zero of the dense solves).
tolerance_source engine_small_tolerance();
// The second tolerance (the smallest singular value that counts).
tolerance_source engine_second_tolerance();
// Both, for the rank test and the pseudo-inverse step.
rank_tolerances engine_rank_tolerances();

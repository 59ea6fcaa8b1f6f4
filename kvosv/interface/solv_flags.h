/*
 * Each helper tests one bit and ignores the rest, so flags 0 means a standard evaluation but a
 * minimum-move drag.
 */
#pragma once
// Decoding of the SOLV flag words.

#include "interface/zem_codes.h"

inline ZEM_solve_mode evaluate_solve_mode(int flags)
{
    return (flags & 2) ? ZEM_MINIMUM_MOVE_SOLVE : ZEM_STANDARD_SOLVE;
}

inline ZEM_drag_opt drag_option(int flags)
{
    return (flags & 4) ? ZEM_DRAG_SPECIFIC : ZEM_DRAG_POSSIBLE;
}

// Flags 20 (16 + 4) give a standard-mode, specific drag.
inline ZEM_solve_mode drag_solve_mode(int flags)
{
    return (flags & 16) ? ZEM_STANDARD_SOLVE : ZEM_MINIMUM_MOVE_SOLVE;
}

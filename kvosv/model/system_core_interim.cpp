// Interim answers of the system core: the methods whose model operations
// (midpoint and equal-distance nodes, dragging and moving) are not built yet.
// Each answers its "nothing done" value: null nodes, 0 results, unknown
// statuses, a not-evaluated check. Evaluation entries store the solve mode they
// were given, as the evaluation does first; add_g asks the record its type, as
// adding a geometry does first. A method moves out of this file when
// its real implementation arrives.

#include "model/system_core.h"

#include "model/dimension_check.h"



int system_core::transform_and_evaluate(int, g_node**, double (*)[3], double*, int, ZEM_drag_res*, int mode)
{
    solve_mode = mode;
    return 0;
}

int system_core::transform_and_evaluate2(int, g_node**, double (**)[3], double*, int, ZEM_drag_res*, int mode)
{
    solve_mode = mode;
    return 0;
}

int system_core::transform_and_evaluate3(int, g_node**, double (**)[3], double*, const ZEM_drag_trans*, int, ZEM_drag_res*,
                                         int mode)
{
    solve_mode = mode;
    return 0;
}

void system_core::move_and_evaluate(int, g_node**, double (**)[3], double*, double*, int mode)
{
    solve_mode = mode;
}

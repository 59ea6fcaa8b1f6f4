// Interim answers of the system core: the methods whose model operations
// (dimension nodes and their help points, evaluation, autodimensioning,
// deduction) are not built yet. Each answers its "nothing done" value: null nodes, 0 results, unknown
// statuses, a not-evaluated check. Evaluation entries store the solve mode they
// were given, as the evaluation does first; add_g asks the record its type, as
// adding a geometry does first. A method moves out of this file when
// its real implementation arrives.

#include "model/system_core.h"


d_node* system_core::add_d3(void*, g_node*, g_node*, g_node*) { return nullptr; }
d_node* system_core::add_d4(void*, g_node*, g_node*, g_node*, g_node*) { return nullptr; }
void system_core::help_point(g_node*, d_node*, double*) {}
double system_core::help_parameter(g_node*, d_node*) { return 0.0; }

int system_core::check(int, g_node*, g_node*, g_node*, double*, g_node*) { return ZEM_CHECK_NOT_EVALUATED; }
int system_core::check_dimension4(void*, g_node*, g_node*, g_node*, g_node*) { return ZEM_CHECK_NOT_EVALUATED; }

void system_core::evaluate(int, g_node**, int mode)
{
    solve_mode = mode;
}

int system_core::re_evaluate(int, g_node**, int, int mode)
{
    solve_mode = mode;
    return 0;
}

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

void system_core::reset(int)
{
    reset_system(0, 0, 1);
}

void system_core::undo_evaluation() {}

void system_core::constraint_balance(int* a, int* b, int* c)
{
    // With no nodes there is nothing to balance.
    *a = *b = *c = 0;
}

int system_core::autodimension() { return ZEM_AUTODIM_NOT_EVALUATED; }
void system_core::add_autodimension_mask(int, int, int, int, int, g_node**, g_node**, double*, g_node*) {}
int system_core::deduce_constraints0(double, double, int) { return 0; }
int system_core::deduce_constraints1(double, double, int, g_node*) { return 0; }
int system_core::deduce_constraints2(double, double, int, g_node*, g_node*) { return 0; }
int system_core::deduce_constraints3(double, double, int, g_node*, g_node*, g_node*) { return 0; }
int system_core::deduce_constraints4(double, double, int, g_node*, g_node*, g_node*, g_node*) { return 0; }


// The symmetric, midpoint and equal-distance kinds that refer to a node
// beyond their ends come with those kinds.
void system_core::erase_attached_d_nodes(g_node*) {}

// Until the evaluation exists a reset clears the evaluation words and, when
// asked, drops the queued chirality requests.
void system_core::reset_system(int chirality, int, int)
{
    if (chirality)
        delete_all(chirality_list);
    evaluation_state = 0;
    analysis_state = 0;
    balance_valid = 0;
}

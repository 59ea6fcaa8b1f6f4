// Interim answers of the system core: the methods whose model operations
// (nodes, evaluation, autodimensioning, deduction, transmit file) are not built
// yet. Each answers its "nothing done" value: null nodes, 0 results, unknown
// statuses, a not-evaluated check. Evaluation entries store the solve mode they
// were given, as the evaluation does first; add_g asks the record its type, as
// adding a geometry does first. A method moves out of this file when
// its real implementation arrives.

#include "model/system_core.h"


d_node* system_core::add_d(void*, g_node*, g_node*) { return nullptr; }
d_node* system_core::add_d3(void*, g_node*, g_node*, g_node*) { return nullptr; }
d_node* system_core::add_d4(void*, g_node*, g_node*, g_node*, g_node*) { return nullptr; }
r_node* system_core::add_r(void*, g_node*) { return nullptr; }
v_node* system_core::add_v(void*) { return nullptr; }
v_node* system_core::add_vd(void*, d_node*) { return nullptr; }
v_node* system_core::add_vr(void*, r_node*) { return nullptr; }
e_node* system_core::add_e(void*) { return nullptr; }
e_node* system_core::add_e_value(double) { return nullptr; }
e_node* system_core::add_e_pointer(void*, double) { return nullptr; }
int system_core::add_v_to_e(double*, e_node*, v_node*) { return 0; }
int system_core::add_v_to_e_value(double, e_node*, v_node*) { return 0; }
int system_core::move_to_set(g_node*, g_node*) { return 0; }

void system_core::erase_d(d_node*) {}
void system_core::erase_r(r_node*) {}
void system_core::erase_e(e_node*) {}
void system_core::changed_d(d_node*, int) {}
void system_core::changed_r(r_node*, int) {}
void system_core::changed_e(e_node*, int) {}
void system_core::change_g_pointer(g_node*, void*) {}
void system_core::change_d_pointer(d_node*, void*) {}
void system_core::change_r_pointer(r_node*, void*) {}
void system_core::change_v_pointer(v_node*, void*) {}
void system_core::change_e_pointer(e_node*, void*) {}
int system_core::change_chirality(d_node*, g_node*) { return ZEM_CHIRALITY_UNKNOWN; }

int system_core::status_d(d_node*) { return D_UNKNOWN; }
int system_core::status_r(r_node*) { return D_UNKNOWN; }
int system_core::status_e(e_node*) { return D_UNKNOWN; }

int system_core::enquire_transform(g_node*, double (*m)[3], double* scale1, double* scale2)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
    if (scale1)
        *scale1 = 1.0;
    if (scale2)
        *scale2 = 1.0;
    return 0;
}

double system_core::value(v_node*) { return 0.0; }
void system_core::help_point(g_node*, d_node*, double*) {}
double system_core::help_parameter(g_node*, d_node*) { return 0.0; }

int system_core::list_d_nodes(d_node**, int, v_node**, int)
{
    reset(0);
    return 0;
}
int system_core::list_r_nodes(r_node**, int, v_node**, int)
{
    reset(0);
    return 0;
}
int system_core::list_e_nodes(e_node**, int)
{
    reset(0);
    return 0;
}
int system_core::list_v_nodes(v_node**, int)
{
    reset(0);
    return 0;
}

int system_core::check(int, g_node*, g_node*, g_node*, double*, g_node*) { return ZEM_CHECK_NOT_EVALUATED; }
int system_core::check_dimension4(void*, g_node*, g_node*, g_node*, g_node*) { return ZEM_CHECK_NOT_EVALUATED; }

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

int system_core::autodimension() { return ZEM_AUTODIM_NOT_EVALUATED; }
void system_core::add_autodimension_mask(int, int, int, int, int, g_node**, g_node**, double*, g_node*) {}
int system_core::deduce_constraints0(double, double, int) { return 0; }
int system_core::deduce_constraints1(double, double, int, g_node*) { return 0; }
int system_core::deduce_constraints2(double, double, int, g_node*, g_node*) { return 0; }
int system_core::deduce_constraints3(double, double, int, g_node*, g_node*, g_node*) { return 0; }
int system_core::deduce_constraints4(double, double, int, g_node*, g_node*, g_node*, g_node*) { return 0; }

int system_core::debug_xmit(const char*, int) { return 0; }


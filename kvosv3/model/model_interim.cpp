// Interim: variable nodes are not built yet: a bound variable reads as
// unknown and no variable node is made. The evaluation drivers are not built yet: they evaluate
// nothing, report nothing, and a drag fails.

#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/system_core3.h"


std::int32_t variable_public_status3(void*) { return 0; }

v_node* variable_node_of3(d_node*) { return nullptr; }
v_node* new_variable_node3(system_core3&, void*, d_node*) { return nullptr; }
void destroy_variable_node3(v_node*) {}
int variable_node_status3(const v_node*) { return ZEM3_G_UNKNOWN; }
double variable_node_value3(const v_node*) { return 0.0; }

void system_core3::evaluate() {}
int system_core3::re_evaluate(int) { return 0; }
int system_core3::transform_and_evaluate_ray(g_node*, const double*, const double*, ZEM3_solving_mode,
                                             ZEM3_dragging_result* result)
{
    if (result)
        *result = ZEM3_DRAG_FAILED;
    return 0;
}
int system_core3::transform_and_evaluate(int, g_node**, const double*, ZEM3_solving_mode,
                                         ZEM3_dragging_result* result, int)
{
    if (result)
        *result = ZEM3_DRAG_FAILED;
    return 0;
}
void system_core3::reset() {}
void system_core3::undo_evaluation() {}
int system_core3::constraint_balance(int* a, int* b, int* c)
{
    for (int* out : {a, b, c})
        if (out)
            *out = 0;
    return ZEM3_CONSBAL_INCOMPLETE;
}

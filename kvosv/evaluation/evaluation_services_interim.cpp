// Interim bodies of the services the evaluation driver calls around its
// stages: saved values and the incremental stage (nothing kept), drag and move stages (nothing to do).

#include "model/system_core.h"

void system_core::settle_saved_values(int) {}
void system_core::drop_saved_values() { saved_values_state = 0; }
int system_core::re_evaluate_stage() { return 1; }
void system_core::apply_drag_options(int) {}
void system_core::transform_dragged_geometries() {}
void system_core::notify_dragged_geometries() {}

// Interim bodies of the reduction rules and of the passes over fixed and
// dragged geometry: every rule answers 0 (nothing changed) and every pass does
// nothing until the rule sets are built. The chain order is real and stays.

#include "evaluation/reduction_rules.h"

namespace reduction {

void hide_tangency_cycles(system_core&, g_node_list*, int) {}

}  // namespace reduction

// Interim body of the g_node operation that the drag stage supplies: it
// answers "nothing done" until the drag stage exists.

#include "model/g_node.h"

int g_node::apply_drag() { return 0; }

// Interim answers of the numeric solving stage, kept together until the
// analysis outcomes and the drag driver are built: nothing is marked
// dependent, and a part that holds a drag edge is not solved (0) and its
// members are restored.

#include "model/g_node.h"
#include "numeric/subsystem/numeric_subsystem.h"

void numeric_subsystem::mark_dependent(int) {}

int numeric_subsystem::constrained_iterate(int, int)
{
    for (numeric_geometry_entry& e : members)
        if (e.node)
            e.node->reset_geometry_transform();
    return 0;
}

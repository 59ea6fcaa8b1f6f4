// Interim answer of the numeric solving stage, kept until the drag driver is
// built: a part that holds a drag edge is not solved (0) and its members are
// restored.

#include "model/g_node.h"
#include "numeric/subsystem/numeric_subsystem.h"

int numeric_subsystem::constrained_iterate(int, int)
{
    for (numeric_geometry_entry& e : members)
        if (e.node)
            e.node->reset_geometry_transform();
    return 0;
}

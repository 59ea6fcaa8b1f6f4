// Interim bodies of the g_node operations that the drag stage and the
// constructive solver (least stand-ins for placing) supply.
// Each answers its "nothing done" value until its real body arrives.

#include "evaluation/solver_services.h"
#include "geometry/geometry_moves.h"
#include "geometry/geometry_predicates.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"

#include <cmath>

int g_node::apply_drag() { return 0; }
// Until composite formation and the construction dispatch exist, only a node
// without active constraints is placed (into the solved list as solved);
// every other node is left to the end of the resolving pass.
int g_node::form_composites(g_node_list* solved, g_node_list*, node_list*, int*)
{
    if (has_active_constraints(this) || !solved)
        return 0;
    node_link::move_to_list(solved, solved->first());
    mark_solved();
    return 1;
}
void g_node::close_constraints(int) {}
int g_node::start_construction() { return 0; }
// Placing a resolved node without constraints leaves its free freedoms open.
int g_node::solve_cluster(int, int, int)
{
    if (!is_fixed() && !is_frozen())
        mark_under_defined();
    return 1;
}

#pragma once

#include "constructive/resolve/motion_reference.h"
// Interim answers of the numeric subsystem, kept together until the graph
// model supplies the real operations: the gathering filter, the local chain
// collection, the circle-end test and the drag-edge query.

class d_node;
class g_node;
class incidence_entry;
class numeric_subsystem;
class pointer_stack;

// The member walk from seed, as the model's subsystem collect filter will do
// it: placed nodes (status 7 or 0) are passed through, fixed or non-free
// geometry goes to boundary unexpanded, value-determined variables to
// boundary expanded, owned nodes are passed through, other nodes are members
// (with the active constraints of their second list); each constraint met is
// pushed once (a ring member whose successor is not bridged onto rings),
// protected constraints and hidden entries are not followed. expand is the
// filter's flag (linked, member and second edges, ring continuation). The
// walk's mark is cleared and released before it returns.
void interim_collect_part(g_node* seed, int expand, pointer_stack& members, pointer_stack& constraints,
                          pointer_stack& boundary, pointer_stack& rings);
// The drag-edge query: no d_node is a drag edge yet (0).
int interim_is_drag_edge(d_node* d);
// The mirror and axis sharing rules: nothing is shared or moved until the
// symmetry edges and mirror moves exist.
void interim_share_variables(numeric_subsystem& s);
// The intersection part of a symmetry edge's node: not active (0).
int interim_symmetry_intersection_active(d_node* edge);

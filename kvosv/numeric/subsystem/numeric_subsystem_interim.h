#pragma once
// Interim answers of the numeric subsystem, kept together until the drag
// edges and the symmetry edges exist.

class d_node;
class numeric_subsystem;

// The drag-edge query: no d_node is a drag edge yet (0).
int interim_is_drag_edge(d_node* d);
// The mirror and axis sharing rules: nothing is shared or moved until the
// symmetry edges and mirror moves exist.
void interim_share_variables(numeric_subsystem& s);
// The intersection part of a symmetry edge's node: not active (0).
int interim_symmetry_intersection_active(d_node* edge);

#pragma once
// Interim answers of the numeric subsystem, kept together until the symmetry
// edges exist.

class d_node;
class numeric_subsystem;

// The mirror and axis sharing rules: nothing is shared or moved until the
// symmetry edges and mirror moves exist.
void interim_share_variables(numeric_subsystem& s);
// The intersection part of a symmetry edge's node: not active (0).
int interim_symmetry_intersection_active(d_node* edge);

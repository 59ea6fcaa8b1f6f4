// Interim bodies of the d_node operations that the measurement, the
// configuration codes supply: each answers "nothing".

#include "model/d_node.h"

void d_node::expected_offset(vector2& out, int) { out.set(0.0, 0.0); }

// The path search between the ends comes with the graph queries: until then
// the walk finds no path and the status settles from the end nodes.
int d_node::interim_path_status(int, int&) { return 0; }

#include "model/r_node.h"

int radius_member_r_node::interim_group_member_test() { return 0; }
double radius_member_r_node::interim_group_radius() { return 0.0; }
int radius_member_r_node::interim_group_holds_radius() { return 0; }

// Interim bodies of the d_node and r_node operations whose real forms come
// with the solvers that use them: each answers "nothing".

#include "model/d_node.h"

void d_node::expected_offset(vector2& out, int) { out.set(0.0, 0.0); }

#include "model/r_node.h"

int radius_member_r_node::interim_group_member_test() { return 0; }
double radius_member_r_node::interim_group_radius() { return 0.0; }
int radius_member_r_node::interim_group_holds_radius() { return 0; }

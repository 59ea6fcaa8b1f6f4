// Interim: the closed-form placers of circles, planes, cylinders and
// spheres, the line cases that begin with an angle and are not A, A P, A L or
// A Q, and the rule placement of set members, are not built yet: they answer
// "case not handled" (measure -2.0, check -2, solve 5, no pair case) and a
// member cannot be placed.

#include "model/set_g_node3.h"
#include "placement/line_placement.h"
#include "placement/placement_set.h"

double line_angular_measure(const line_case3&) { return -2.0; }
int line_angular_check(const line_case3&) { return -2; }
int line_angular_solve(line_case3&) { return 5; }
double circle_placement_measure(placement_set&) { return -2.0; }
int circle_placement_check(placement_set&) { return -2; }
int circle_placement_solve(placement_set&) { return 5; }
double plane_placement_measure(placement_set&) { return -2.0; }
int plane_placement_check(placement_set&) { return -2; }
int plane_placement_solve(placement_set&) { return 5; }
double cylinder_placement_measure(placement_set&) { return -2.0; }
int cylinder_placement_check(placement_set&) { return -2; }
int cylinder_placement_solve(placement_set&) { return 5; }
double sphere_placement_measure(placement_set&) { return -2.0; }
int sphere_placement_check(placement_set&) { return -2; }
int sphere_placement_solve(placement_set&) { return 5; }
int circle_pair_placement(geometry_cache3*, geometry_cache3*) { return 0; }

int set_g_node3::place_member(g_node*, int, int) { return -1; }

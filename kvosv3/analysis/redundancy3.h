#pragma once
// The passes that find constraints contradicting what the labelling found:
// the geometry that carries a contradiction gets status 1 (over defined) and
// the freedom count is marked not counted; and the passes that find
// constraints the solving may leave out.

#include <vector>

class d_node;
class dof_count3;
class g_node;
class node_list3;

// The constraints of a list that are not set aside (null list: none).
std::vector<d_node*> live_constraints(node_list3* constraints);

// Flags the contradiction of one constraint against the labels (a distance
// apart inside one connection group, an angle inside one rigid class, a plane
// incidence within either); 1 when it was flagged.
int constraint_contradicts_labels(d_node* k);
// Every constraint of the list that is not set aside, then the direction
// classes of every set of the geometry list that share a rigid class. A
// contradiction of a constraint sets the balance word to -999 and the
// contradiction flag of the count (when one is given); answers 1 then.
int flag_contradictions(node_list3& constraints, node_list3& geometries, dof_count3* count);

class node_mark3;

// Constraints between determined geometry. Sweep 0: a constraint (not an
// angle) whose two ends are determined and that holds for the current
// geometry gets the mark, its ends suspended and status 4. Sweep 1: the
// marked constraints are parked (status 4, mark cleared), then the angles met
// between determined members of one set are parked.
void set_aside_determined(node_list3& constraints, node_list3& geometries, node_mark3& mark, int sweep);
// An angle inside one set whose classes' determined representatives already
// make its angle (up to a multiple of pi) is parked with status 4.
void park_met_angles(node_list3& constraints, node_list3& geometries);
// A point-on-surface join that the point's and the surface's joins to one
// axis already imply (a point on a line that lies in a plane).
int is_implied_incidence(d_node* k);
// Suspends every implied point-on-surface join that is active.
void drop_implied_incidences(node_list3& constraints);

// 1 when a joins (over its positional walk) an axis-like join to a point or a
// plane whose connection group b reaches by an axis-like join as well.
int share_axis_partner(g_node* a, g_node* b);

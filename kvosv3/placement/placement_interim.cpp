// Interim: the rule placement of a set's members through the set's own
// rules is not built yet: such a member cannot be placed.

#include "model/set_g_node3.h"
#include "placement/strategy_chooser3.h"

int set_g_node3::place_member(g_node*, int, int) { return -1; }
// The distance-chain and angle-loop walks are not built yet: neither finds a
// constraint implied.
int distance_chain_walk(d_node*) { return 0; }
int angle_loop_walk(d_node*) { return 0; }

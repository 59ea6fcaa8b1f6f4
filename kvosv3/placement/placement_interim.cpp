// Interim: the rule placement of set members is not built yet: a member cannot
// be placed, its set answers no case, and its classification finds none.

#include "model/set_g_node3.h"
#include "placement/strategy_chooser3.h"

int set_g_node3::place_member(g_node*, int, int) { return -1; }
int set_g_node3::solve_member(g_node*, node_list_holder3*, node_list_holder3*, int, int*) { return 0; }
int g_node::set_rule_case() { return 0; }
int g_node::classify_for_set(int)
{
    case_code = 0;
    return -1;
}
// The distance-chain and angle-loop walks are not built yet: neither finds a
// constraint implied.
int distance_chain_walk(d_node*) { return 0; }
int angle_loop_walk(d_node*) { return 0; }

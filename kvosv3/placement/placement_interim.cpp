// Interim: the rule placement of set members is not built yet: a member cannot
// be placed.

#include "model/set_g_node3.h"

int set_g_node3::place_member(g_node*, int, int) { return -1; }

// Interim: the rule placement of a set's members through the set's own
// rules is not built yet: such a member cannot be placed.

#include "model/set_g_node3.h"

int set_g_node3::place_member(g_node*, int, int) { return -1; }

#pragma once
// Whole-system list walks over the ordinals the transmit writer prints: the
// g_node list, every g_node's two incidence lists, the member lists of set
// nodes (with their members' lists), and the d_node, r_node and e_node lists.

class g_node;
class system_core;

// Each takes a g_node of the system and finds the system through it.
void clear_all_ordinals(g_node* any);
void number_all(g_node* any);
// The same on the system itself.
void clear_all_ordinals(system_core* core);
void number_all(system_core* core);

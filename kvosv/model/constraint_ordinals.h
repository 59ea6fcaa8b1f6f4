#pragma once
// Whole-system list walks over the ordinals the transmit writer prints: the
// g_node list, every g_node's two incidence lists, the member lists of set
// nodes (with their members' lists), and the d_node, r_node and e_node lists.

class g_node;
class node_list;
class system_core;

// Each takes a g_node of the system and finds the system through it.
void clear_all_ordinals(g_node* any);
void number_all(g_node* any);
// The same on the system itself.
void clear_all_ordinals(system_core* core);
void number_all(system_core* core);
// The same on the given lists: geometry (with incidence and member lists),
// then the d_node, r_node and e_node lists.
void clear_all_ordinals(node_list& geometry, node_list& d, node_list& r, node_list& e);
void number_all(node_list& geometry, node_list& d, node_list& r, node_list& e);

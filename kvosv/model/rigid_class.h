#pragma once
// The rigid class of a few nodes' fixing states (0 fixed, 1 frozen, 2 free)
// that the dimension kinds report to the constructive solver.

class g_node;

// 2 when any state is 2, else 1 when any is 1, else 0.
int fixing_class(int a, int b);
int fixing_class(int a, int b, int c);
int fixing_class(int a, int b, int c, int d);

int pair_rigid_class(g_node* a, g_node* b);
int triple_rigid_class(g_node* a, g_node* b, g_node* c);
int quad_rigid_class(g_node* a, g_node* b, g_node* c, g_node* d);

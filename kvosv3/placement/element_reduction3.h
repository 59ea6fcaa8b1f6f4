#pragma once
// Choosing at most three of a set's rule elements (member nodes on two
// stacks, positional and angular, index 0 the top) that fix the set best.

#include <vector>

class g_node;
class pointer_stack3;

// The nodes of an element stack from the top (none for a missing stack).
std::vector<g_node*> nodes_from_top(const pointer_stack3* s);

// Takes the candidate pair when forced or when there is no best pair yet;
// otherwise rejects a value below best less the linear resolution, and within
// the linear resolution of best a pair with a node ordered before the earlier
// node of the best pair. 1 when taken.
int keep_best_pair(double& best, g_node*& first, g_node*& second, double value, g_node* a, g_node* b, int force);
// The same for one node.
int keep_best_single(double& best, g_node*& node, double value, g_node* candidate, int force);
// The chosen elements (by axis elements, else other positional elements, else
// an angular pair) moved to the tops of their stacks, in order; *a and *b the
// numbers chosen from each.
void reduce_elements(int* a, pointer_stack3* positional, int* b, pointer_stack3* angular);
// elements_share_partner over two or three positional elements (z may be
// null).
int pair_shares_partner(int congruence, g_node* x, g_node* y, g_node* z);
// The fit code of three elements that fix the set (a pair of positional
// elements and a third, positional or the one angular element), or -1.
// Without counts (a or b null) the first triple found answers; with them the
// best pair's triple is moved to the tops of the stacks and *a, *b are the
// numbers chosen from each.
int pick_three_elements(pointer_stack3* positional, pointer_stack3* angular, int* a, int* b);

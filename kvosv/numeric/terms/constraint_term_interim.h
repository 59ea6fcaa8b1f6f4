#pragma once
// Interim answers of the constraint terms, kept together until the pattern
// searches, the dimension ends and the equation callbacks supply the real ones. Each answers the "nothing found" value.

class constraint_node;
class d_node;
class e_node;
class g_node;
class numeric_subsystem;
class v_node;

// The collinear-line search: no line (none).
g_node* interim_collinear_line(numeric_subsystem& s, d_node* d);
// The tangent-at-point chain search from point a: nothing found (0).
int interim_tangent_chain(numeric_subsystem& s, g_node* a, d_node* from, g_node*& b, g_node*& c, d_node*& ab,
                          d_node*& ac, d_node*& bc);

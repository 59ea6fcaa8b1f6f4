#pragma once
// What the transmit file reads of a dimension that the dimension ends and
// the d_node kinds answer once they exist. Each answers its "none" value.

#include "model/vector2.h"

class d_node;
class constraint_node;
class g_node;
class frustum_geometry;

// 1 with the help point of d's end on g.
int interim_help_point(d_node* d, frustum_geometry* g, vector2& out);
// The d_type the measurement uses.
int interim_measured_d_type(d_node* d);
// 1 horizontal/vertical with direction u, 2 or 3 along the line node, else 0.
int interim_directed_kind(d_node* d, vector2& u, g_node*& line);
// The value of the constraint's end object.
double interim_end_value(constraint_node* c);
// ZEM_MIDPOINT's midpoint, ZEM_EQUAL_DISTANCE's third and fourth node.
g_node* interim_kind_node(d_node* d, int which);

#pragma once
// Where a dimension meets its curve ends before the first solve step.

class d_node;

// The parameter of end (0 first, 1 second) of d on its curve: the help
// parameter of the dimension when it has one, else the closest point towards
// the other end. 0 when the end is not an ellipse or parametric curve or
// nothing was found.
int initial_curve_parameter(d_node* d, int end, double& t);

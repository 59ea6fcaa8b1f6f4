#pragma once
// Where a dimension meets its curve ends before the first solve step.

class d_node;
class g_node;
struct curve_parameter;

// The parameter of end (0 first, 1 second) of d on its curve: the help
// parameter of the dimension when it has one, else the closest point towards
// the other end. 0 when the end is not an ellipse or parametric curve or
// nothing was found.
int initial_curve_parameter(d_node* d, int end, double& t);

// The parameter of point on the curve of a record, started at the record's
// value: 0 when the point lies farther than 0.005 res_size from the curve
// there or the closest-point search fails.
int point_parameter_on_curve(g_node* point, const curve_parameter& on, double& t);

// Whether two rigid sets already touch through member points: the closest
// pair of the tangency's two curves lies within 5 model units of point1 on
// the first curve and of point2 on the second.
int sets_touch(d_node* tangency, g_node* point1, g_node* point2);

// Moves the dimension's help location on the geometry of end (0, 1) to the
// parameter t; nothing when it has none there.
void push_help_parameter(d_node* d, int end, double t);

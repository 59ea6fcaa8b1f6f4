#pragma once
// Where geometry objects come nearest: a point against a line, circle or
// ellipse, the closest pair of two geometries, and the pair written into help
// locations. Each reads the geometry through its accessors with the active
// node transform and answers with the computation of the same name on plain
// values; pairs with a parametric curve go to the curve search.

#include "geometry/closest_points.h"
#include "model/vector2.h"

class frustum_geometry;
class help_location;

vector2 foot_on_line(const vector2& p, frustum_geometry& line);
// c + (r, 0) for a point within res_linear of the centre.
vector2 nearest_on_circle(const vector2& p, frustum_geometry& circle);
// 0 for parametric curves and sets.
double distance_to_geometry(const vector2& p, frustum_geometry& g);
// p itself for parametric curves and sets; failed (when given) is 1 only when
// an ellipse search did not succeed.
vector2 nearest_point_on_geometry(const vector2& p, frustum_geometry& g, int* failed);
// The pair at which b and a come closest: on_b on b, on_a on a. A pair with an
// end that has no closest points answers the two positions.
void project_onto_geometry(vector2& on_b, vector2& on_a, frustum_geometry& a, frustum_geometry& b, int* failed);
vector2 circle_centre_of(frustum_geometry& circle);
// The closest pair written into help1 (on g1) and help2 (on g2), the current
// locations of hint1 and hint2 choosing between candidates. A hint may be the
// output it refines. Answers 1 when both outputs were written.
int closest_points_by_type(frustum_geometry& g1, help_location& hint1, frustum_geometry& g2, help_location& hint2,
                           help_location& help1, help_location& help2);

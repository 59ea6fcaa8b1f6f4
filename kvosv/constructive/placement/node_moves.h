#pragma once
// The placement moves on geometry objects: each reads the moving and the
// target geometry through their accessors with the active transform applied
// and composes its move after what the accumulator t already holds (see
// geometry/placement_moves.h, which does the work on the values). t may be
// the moving geometry's own active transform. Also the angle and side
// measures that share their conventions.

#include "model/dimension_end.h"
#include "model/node_geometry.h"
#include "model/transform2.h"

void align_parallel(frustum_geometry& g, frustum_geometry& target, transform2& t);
// The target direction negated exactly when the configuration code is even.
void align_parallel_with_sense(frustum_geometry& g, frustum_geometry& target, int code, transform2& t);
void align_perpendicular(frustum_geometry& g, frustum_geometry& target, transform2& t);
// The target direction negated exactly when (end_flag == 0) differs from
// (((code - 1) & 2) != 0).
void align_perpendicular_with_sense(frustum_geometry& g, frustum_geometry& target, int code, int end_flag,
                                    transform2& t);
void translate_onto(frustum_geometry& g, frustum_geometry& target, transform2& t);
// Leave t unchanged when g's radius is below the small tolerance.
void scale_radius(frustum_geometry& g, frustum_geometry& target, transform2& t);
void scale_major_radius(frustum_geometry& g, frustum_geometry& target, transform2& t);
void scale_minor_radius(frustum_geometry& g, frustum_geometry& target, transform2& t);
void make_identical(frustum_geometry& g, frustum_geometry& target, transform2& t);

// atan2(y, x) brought into [0, 2 pi).
double positive_angle(double y, double x);
// The counter-clockwise angle from first's direction to second's, in
// [0, 2 pi); always 1.
int angle_between_directions(frustum_geometry& first, frustum_geometry& second, double& out);
// Stores side 1 in the end's side word when dot(P - Q, L's direction) >= 0,
// else 2; always 1.
int side_of_line(frustum_geometry& p, frustum_geometry& q, frustum_geometry& line, dimension_end& end);
// dot(s (P - Q), L's direction), s = -1 when the side word is 2, else 1.
double signed_side_distance(frustum_geometry& p, frustum_geometry& q, frustum_geometry& line,
                            const dimension_end& end);

#pragma once
// The signed values of the point and line kinds: a dimension measured in the
// configuration (side word) recorded when it was analysed. "First" is the
// moving geometry, "second" the reference; end_flag is 1 when the first is
// the constraint's first end. Signed distance of X from a line (p, d):
// cross(X - p, d). A side word of 2 negates; 0 and 1 keep the sign.

#include "geometry/parametric_curve.h"
#include "geometry/plain_geometry.h"

// Distance between the positions; 1.
int value_point_point(const plain_geometry& first, const plain_geometry& second, double& out);
// Signed distance of the point from the line; 1.
int value_point_line(const plain_geometry& point, const plain_geometry& line, int side, double& out);
int value_line_point(const plain_geometry& line, const plain_geometry& point, int side, double& out);
// Parallel lines (|cross| <= second tolerance): the signed distance of the
// second end's line point from the first end's line, answering 1; else the
// distance between the line points, answering 0.
int value_line_line(const plain_geometry& first, const plain_geometry& second, int side, int end_flag, double& out);

// By key kind(first) + 8 kind(second): 0 point-point, 1 line-point, 8
// point-line, 9 line-line; the curve keys 3, 11, 24, 25, 27 through the curve
// values; any other key answers 0 and leaves out unchanged.
int pair_value_dispatch(double& out, const geometry_values& first, const geometry_values& second, int side,
                        int end_flag);

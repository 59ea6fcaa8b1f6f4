#pragma once
// The yes/no tests on geometry objects (1 true, 0 false): each reads the parts
// of the geometry it needs through the accessors with the active node
// transform, and answers with the test of the same name on plain values.
// Tolerances come as (linear, angular) unless a test names one value.

#include "geometry/geometry_predicates.h"
#include "model/vector2.h"

class frustum_geometry;

// |dot(v, direction(g))| < the current res_angular.
int is_perpendicular_to_vector(const vector2& v, frustum_geometry& g);
int are_parallel(frustum_geometry& g1, frustum_geometry& g2, double linear, double angular);
int are_perpendicular(frustum_geometry& g1, frustum_geometry& g2, double linear, double angular);
// The crossing of two lines; 0 with out untouched for parallel lines.
int intersect_lines(frustum_geometry& g1, frustum_geometry& g2, vector2& out);
int positions_coincide(frustum_geometry& g1, frustum_geometry& g2, double linear, double angular);
// By the type of g1; g2's radii are read by its own type.
int radii_equal(frustum_geometry& g1, frustum_geometry& g2, double tolerance);
int major_radii_equal(frustum_geometry& g1, frustum_geometry& g2, double tolerance);
int minor_radii_equal(frustum_geometry& g1, frustum_geometry& g2, double tolerance);

// The same geometry; two parametric curves when they carry the same
// application curve placed alike.
int geometries_identical(frustum_geometry& g1, frustum_geometry& g2, double linear, double angular);
// The active transforms of the two place a curve alike (scales ignored).
int same_rigid_placement(frustum_geometry& g1, frustum_geometry& g2);
int geometry_on_geometry(frustum_geometry& g1, frustum_geometry& g2, double* distance, double linear,
                         double angular);
int geometries_touch(frustum_geometry& g1, frustum_geometry& g2, double tolerance);
// With the current res_linear and res_angular.
int kinds_coincide(frustum_geometry& g1, frustum_geometry& g2);
int is_midpoint_of(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& m, double tolerance);
int distances_equal(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                    double linear, double angular);

// Symmetry about an axis line.
int are_symmetric(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& axis, double linear,
                  double angular);
int symmetric_offsets(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& axis, double linear,
                      double angular);
int symmetric_directions(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& axis, double tolerance);
vector2 mirror_point_in_line(const vector2& p, frustum_geometry& line);
vector2 mirror_direction_in_line(const vector2& v, frustum_geometry& line);
// 1 when line (or ellipse) b runs against the mirror image of line (or
// ellipse) a in the axis line: its direction the other way; 0 for other kinds.
int runs_against_mirror_image(frustum_geometry& a, frustum_geometry& b, frustum_geometry& axis);

#pragma once
// The moves that solving applies to a geometry: each changes only the active
// node transform (and through the radius setters its scales), never the held
// values. Callers hold a node-transform mode of 1 or 2.

#include "geometry/placed_geometry.h"
#include "geometry/skew_scaling.h"
#include "geometry/uniform_scaling.h"
#include "model/transform2.h"

// The active transform becomes t applied after it.
void compose_into_node_transform(const transform2& t, placed_geometry& g);
// Points and lines follow their position; circles also multiply scale1 by the
// factor, ellipses scale1 and scale2; other types (the circle variant
// included) are left alone.
void scale_node_by(const uniform_scaling& s, placed_geometry& g);
// Points move to their image; a line is turned onto the image of its point
// and direction and moved onto the image of its point; other types nothing.
void map_node_by(const skew_scaling& m, placed_geometry& g);
// One numerical step of the geometry's freedoms v[0 .. n-1]; centre and
// angle_scale are the numerical solver's freedom record of the geometry (the
// centre about which its rotation freedom turns, moved with ellipses,
// parametric curves and sets). A line takes its offset along the normal and
// its angle with the opposite sign.
void apply_freedom_step(placed_geometry& g, vector2& centre, double angle_scale, const double* v, int n);

// The placement moves applied to g's own active transform (see
// placement_moves.h). Each move is made in a fresh accumulator from g as it
// stands and then composed into the active transform.
void align_node_parallel(placed_geometry& g, const placed_geometry& other);
void align_node_parallel_with_sense(placed_geometry& g, const placed_geometry& other, int flags);
void align_node_perpendicular(placed_geometry& g, const placed_geometry& other);
void align_node_perpendicular_with_sense(placed_geometry& g, const placed_geometry& other, int code, int flag);
void make_node_identical(placed_geometry& g, const placed_geometry& other);
void translate_node_onto(placed_geometry& g, const placed_geometry& other);
void scale_node_radius_to(placed_geometry& g, const placed_geometry& other);
void scale_node_major_radius_to(placed_geometry& g, const placed_geometry& other);
void scale_node_minor_radius_to(placed_geometry& g, const placed_geometry& other);
void mirror_node(placed_geometry& g, const placed_geometry& reference, const plain_geometry& axis, int sense);
// g becomes its own mirror image in the axis line.
void reflect_node_in_line(placed_geometry& g, const plain_geometry& axis);
// Makes g equal to a target of the same type (flags: the sense rule of
// align_parallel_with_sense for lines and ellipses); parametric curves and
// other types are left alone.
void move_node_onto(placed_geometry& g, const placed_geometry& target, int flags);

// The small move that takes free geometry off special positions: t is set to
// a rotation by scale * (step + 1) * 1.192837465 / 21959.04834 followed by a
// translation of scale * D * ((step + 1) * 1.23456789, (2 - step) *
// 1.87654321), D = sqrt(res_linear * size tolerance / small tolerance) of the
// current settings. The radius increments (each written when given) are
// D * scale * (step + 1) times 1.92837465 and 1.564378219.
void make_perturbation(double step, double scale, transform2& t, double* first_increment,
                       double* second_increment);
// Moves g by make_perturbation; a circle (not a circle variant) also grows
// by the first increment, an ellipse's radii by both.
void perturb_geometry(placed_geometry& g, double step, double scale);

#pragma once
// Second-derivative blocks of residual rows for the drag driver's optimality
// system: small dense blocks over the freedoms of one geometry (self) or of
// two (cross), as the first derivatives number them (row_derivatives.h).

#include "model/vector2.h"

class constraint_term;
class num_matrix;
class num_vector;

// Writes a second derivative v at (a, b) and (b, a) of h: assigned, or, while
// a weighted pass runs, added times its weight.
void write_curvature(num_matrix& h, int a, int b, double v);
// Adds weight times the second derivatives of row `row` of t into h: only the
// entries the row's blocks touch change.
void add_weighted_second_derivatives(constraint_term& t, num_matrix& h, num_vector& steps, int row, double weight);

// The second partial derivative of u = (p1 - p2) / |p1 - p2| by coordinate
// i and coordinate j of p1 (0 x, 1 y); zero when |p1 - p2| is below the small
// tolerance. The mixed one (coordinate j of p2) is its negation.
vector2 unit_vector_second_derivative(int i, int j, const vector2& p1, const vector2& p2);
vector2 unit_vector_mixed_second_derivative(int i, int j, const vector2& p1, const vector2& p2);

// The row sigma |p1 - p2| between two point-like positions: both self blocks
// sigma (I - u u^T) / |d| on the positions, the cross block its negation;
// nothing when the points are closer than the small tolerance.
void point_distance_second_derivatives(const vector2& p1, const vector2& p2, double sigma, num_matrix& self1,
                                       num_matrix& self2, num_matrix& cross);

// The drag objective |p1 - p2|^2: 2.0 at (0, 0) and (1, 1) of both self blocks.
void objective_second_derivatives(num_matrix& self1, num_matrix& self2);

// The derivative of a point-like member's position (rows 0, 1) by its rigid
// set's freedoms (columns 0 x, 1 y, 2 turn): one to one on the translation,
// perp(p - c) / s on the turn, perp(v) = (v.y, -v.x).
void set_member_map(num_matrix& t, const vector2& member_position, const vector2& set_centre, double set_scale);

#pragma once
// The closed-form placement of a plane: its normal set by the direction
// leaves of the line placer, its offset and tilts by the constructions below,
// which the line cases use too. W is the working plane (point and unit
// normal), changed in place; values are signed distances, negated for sides of
// 2 or more (for plane distances: above 1).

#include "placement/carriers3.h"
#include "placement/placement_set.h"

// The plane placer's entry order: each entry's other_kind becomes its class
// (3 an angular constraint, a circle or a plane; 1 a line or cylinder; 0 a
// point or sphere) and the entry sifts forward: angular entries first, then
// class 3, 1, 0; otherwise stable.
void order_plane_entries(placement_set& set);
void sift_plane_entry(placement_set& set, int i);

int place_plane_at_point_distance(plane3& w, const vector3& a, double value, int side);
int place_plane_at_line_distance(plane3& w, const line3& l, double value, int side);
int place_plane_at_plane_distance(plane3& w, const plane3& x, double value, int side);
// The cosine of the tilt that puts P0 and P1 at signed distances d0 and d1:
// 1 with c, 0 when the points coincide and so do the distances, -1 when no
// tilt can.
int tilt_cosine_for_distances(double& c, const vector3& p0, const vector3& p1, double d0, double d1);
// Turns the normal about l's direction and shifts the plane so that l lies at
// value_l and a at value_a (bit picks the mirror tilt): 0, 3 when the
// distances cannot be met, 4 when the normal is not perpendicular to l.
int place_plane_by_line_and_point(plane3& w, const line3& l, const vector3& a, double value_l, double value_a,
                                  int side_l, int side_a, int bit);
int place_plane_by_two_lines(plane3& w, const line3& l1, const line3& l2, double value1, double value2, int kind1,
                             int kind2, int side1, int side2, int bit);
double plane_line_point_measure(const plane3& w, const line3& l, const vector3& a);
int plane_line_point_side(const plane3& w, const line3& l, const vector3& a);
double plane_two_lines_measure(const plane3& w, const line3& l1, const line3& l2, int kind1, int kind2);
int plane_two_lines_side(const plane3& w, const line3& l1, const line3& l2, int kind1, int kind2);
// The axis of a half turn of the placed geometry's direction: the entries'
// directions most nearly perpendicular to it. 1 with the axis, 0 without.
int half_turn_axis(const placement_set& set, unit_vector3& out);
// Moves the set's geometry by the motion that carries the old axis (point and
// direction) onto the new one, turning about half_turn_axis when the direction
// reversed.
void move_onto_solved_axis(placement_set& set, const vector3& old_point, const unit_vector3& old_direction,
                           const vector3& new_point, const unit_vector3& new_direction);

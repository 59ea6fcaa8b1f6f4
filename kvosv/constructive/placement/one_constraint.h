#pragma once
// Placing a point or a line fixed by one constraint to a placed geometry,
// recording which of the two mirror-image solutions the sketch shows, and
// measuring the constraint in that configuration. The placements compose
// their move after what t already holds; the geometries are read with their
// active transforms applied.

#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

// Placements: (record, accumulator) -> count.
// Translation putting the moving position at distance value from the
// reference position; 1.
int place_point_from_point(const placement_constraint& r, transform2& t);
// Translation along the line normal to signed distance signed_value(); 1.
int place_point_from_line(const placement_constraint& r, transform2& t);
// Translation along the moving line's normal so that the reference position
// lies at signed distance signed_value() from it; 1.
int place_line_from_point(const placement_constraint& r, transform2& t);
// Rotation leaving the counter-clockwise angle from the constraint's first end
// to its second equal to the value; about pivot when given; 1.
int place_at_angle(const placement_constraint& r, transform2& t, const vector2* pivot = nullptr);
// Translation of a parallel line to the signed distance; -1 when the lines
// are not parallel, else 1.
int place_line_from_line(const placement_constraint& r, transform2& t);
// Translation putting the moving position at reference position + offset; 2.
int place_at_offset(const placement_constraint& r, const vector2& offset, transform2& t);

// Side recorders: write the side word of r.dimension (which they require).
int record_point_line_side(const placement_constraint& r);
int record_line_point_side(const placement_constraint& r);
int record_line_line_side(const placement_constraint& r);
int record_direction_quadrant(const placement_constraint& r);
int record_nothing(const placement_constraint& r);

// Signed values: moving is the first geometry, solved the second.
int value_point_point(const placement_constraint& r, double& out);
int value_point_line(const placement_constraint& r, double& out);
int value_line_point(const placement_constraint& r, double& out);
int value_line_line(const placement_constraint& r, double& out);
int pair_value_dispatch(const placement_constraint& r, double& out);

// In-place placements for rigid sets: the moving geometry itself moves
// through its active transform and takes the reference's radii.
int make_circle_identical_in_place(const placement_constraint& r);
int make_ellipse_identical_in_place(const placement_constraint& r);

// The value a symmetry member edge reports: a line member crossing the axis,
// where along the axis it crosses; a line member parallel to it, or a point
// or circle member, its signed distance from the axis; 0 otherwise.
double symmetry_member_value(frustum_geometry& member, frustum_geometry& axis);

#pragma once
// Two-constraint cases that are not a rigid placement: an angle with a
// distance (turn, then place by the distance), a distance with a drag edge
// (as near the drag target as the distance allows), and circles whose radius
// is free under one or two distance-like constraints (centre and radius both
// found; the new radius is returned as the transform's scale1 factor, new
// radius / current radius). Counts as for the rigid cases; -1 for no
// placement.

#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

// The current configured distance of the moving circle to the solved
// geometry, and the value offset by the solved geometry's radius, both under
// the record's configuration signs.
double configured_distance_of(const placement_constraint& r);
double rim_offset_of(const placement_constraint& r);

// r the distance record, a the angle record: the count of the distance
// placement + 1, or -1.
int construct_circle_case(const placement_constraint& r, const placement_constraint& a, transform2& t);
// A line at signed distance from a point and at the angle's value to the
// angle record's solved direction, turning about the point; 2.
int place_line_at_angle_and_distance(const placement_constraint& r, const placement_constraint& a, transform2& t);
// a the angle record, r the distance record of a moving line to a solved
// curve: turned about the curve's closest point, then translated onto the
// distance; the sum of the two counts, or -1.
int place_line_at_angle_to_curve(const placement_constraint& a, const placement_constraint& r, transform2& t);
int configuration_of_angle_and_distance(const placement_constraint& r, const placement_constraint& a);
// g the drag record (its moving geometry pulled towards its solved one): 2 or -1.
int construct_distance_with_drag(const placement_constraint& r, const placement_constraint& g, int, transform2& t);

// The circle r.moving centred on the target's position with the radius that
// makes r hold; 3 or -1.
int place_circle_at_distance(frustum_geometry& target, const placement_constraint& r, transform2& t);
// The same composed into the circle's active transform, -1 when the
// constraint then does not hold.
int place_circle_and_verify(frustum_geometry& target, const placement_constraint& r);
// values_differ: the two constraint values have opposite signs. The records'
// values are replaced by the rim distances the rigid case then reaches.
int circle_by_two_points(placement_constraint& r1, placement_constraint& r2, int configuration, int values_differ,
                         transform2& t);
// negative_value: the point record's value is negative.
int circle_by_point_and_line(const placement_constraint& rp, const placement_constraint& rl, int configuration,
                             int negative_value, transform2& t);
int circle_between_two_lines(const placement_constraint& r1, const placement_constraint& r2, int, transform2& t);

int configuration_of_circle_two_points(const placement_constraint& r1, const placement_constraint& r2);
int configuration_of_circle_point_line(const placement_constraint& rp, const placement_constraint& rl);

double pair_weight_two_points(const placement_constraint& r1, const placement_constraint& r2);
double pair_weight_point_line(const placement_constraint& r1, const placement_constraint& r2);
double pair_weight_two_lines(const placement_constraint& r1, const placement_constraint& r2);

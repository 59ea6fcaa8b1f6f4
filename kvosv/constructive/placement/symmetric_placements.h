#pragma once
// Two constraints on one geometry where one of them is a symmetry edge: a
// member line at an angle or a distance besides its member edge, a geometry
// that is a member of two symmetries, and an axis line at an angle. A member
// edge's record has the partner member as solved geometry, the axis as
// partner and the edge's measured value (where the partner crosses the axis,
// or its signed distance from a parallel axis); an axis edge's record moves
// the axis, with one member solved and the other as partner. Each composes
// its move onto t.

#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

// Member line s turned by the angle a (about a's line point), then moved to
// cross the axis where its partner does (parallel to the axis: to the other
// side of it at the partner's distance); 2.
int place_member_line_at_angle(const placement_constraint& s, const placement_constraint& a, transform2& t);
// Member line s made the image of its partner, then moved along its normal
// until the distance c to a point holds; 2.
int place_mirror_line_then_distance(const placement_constraint& s, const placement_constraint& c, transform2& t);
// Member s through the axis point its partner determines, with the distance
// c held: the two-constraint construction of c and that point (configuration
// as recorded by record_member_distance); its answer.
int place_member_at_distance(const placement_constraint& s, const placement_constraint& c, int configuration,
                             transform2& t);
int record_member_distance(const placement_constraint& s, const placement_constraint& c);
// A geometry that is a member of two symmetries: the image of s1's partner,
// then of s2's; -1 (nothing composed) unless both records move identical
// geometries; 2.
int place_double_member(const placement_constraint& s1, const placement_constraint& s2, transform2& t);
// Axis x turned by the angle a, then through the midpoint of its members
// (lines: their crossing, or the midpoint of their line points when they are
// parallel and the turned axis is parallel to them, else -1); 2 or -1.
int place_axis_at_angle(const placement_constraint& x, const placement_constraint& a, transform2& t);

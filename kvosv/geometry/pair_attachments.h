#pragma once
// Candidate attachment pairs between two geometries: the places where a
// dimension between them could attach (nearest and farthest points, tangency
// points, extreme points of a curve), as pairs of help locations, one on each
// geometry. Closed forms serve points, lines, circles and ellipses; wherever a
// parametric curve takes part, an adaptive scan of its parameter finds local
// extrema of the distance and refines each by the closest-pair search.
//
// Pair i is (first_locations[i], second_locations[i]); each location is made
// for its own geometry and belongs to the caller. The arrays hold at least the
// larger of max and 8 entries. A pair with a set or a variable geometry gives
// no pairs.

#include "model/vector2.h"

class curve_evaluator;
class frustum_geometry;
class help_location;

// Pairs for a distance between the two geometries; the closed forms ignore max.
int pair_attachments(frustum_geometry& first, frustum_geometry& second, help_location** first_locations,
                     help_location** second_locations, int max);
// Pairs for a dimension measured along v: the points extreme along v.
int pair_attachments_directed(frustum_geometry& first, frustum_geometry& second, help_location** first_locations,
                              help_location** second_locations, const vector2& v, int max);

// The parameter step from s that turns the curve's tangent by at most 10
// degrees, within [s0, 0.3 max(1, |s|)); 10 s0 on a straight stretch.
double curve_step(const curve_evaluator& curve, double s, double s0);
// The step from s toward the next place where the curve runs parallel to the
// line direction, at most 0.1 max(1, |s|).
double curve_step_toward_line(const curve_evaluator& curve, double s, double s0, const vector2& line_direction);

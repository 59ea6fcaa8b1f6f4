#pragma once
// What the circle placer's steps share: where the entries that touch the
// circle cross the plane it is coincident with.

#include "placement/line_placement.h"
#include "placement/placement_set.h"

class derived_point;
class geometry_cache3;

// The crossing of another circle with the plane record nearest the placed
// circle: 1 with the point, 0 when the plane and the circle share a rigid
// class or they do not cross in one or two points.
int circle_crossing_point(vector3& out, const geometry_cache3& placed, const geometry_cache3& plane_record,
                          const geometry_cache3& other);
// For each tangent entry of the set whose line or circle crosses the plane,
// the crossing is written into the internal point record j (its object in
// points[j]) and flags[j] is set.
void circle_plane_crossings(placement_set& set, const geometry_cache3& plane_record, int flags[4],
                            derived_point points[4], geometry_cache3 records[4]);

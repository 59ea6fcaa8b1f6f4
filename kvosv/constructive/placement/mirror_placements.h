#pragma once
// Placing a geometry as the mirror image of its partner about an axis line,
// and recording whether it runs along or against the mirrored direction. The
// mirror sense is the record's side word: 2 against the mirror image of the
// partner's direction, anything else along it.

#include "constructive/constructions/placement_constraint.h"
#include "model/transform2.h"

// Moving point or circle, solved partner: translated so that its position is
// the mirror image of the partner's; composed onto t. 2.
int place_mirror_point(const placement_constraint& r, frustum_geometry& axis, transform2& t);
// Moving line, solved partner: turned about its line point onto the mirrored
// direction (with the sense), then translated onto the mirror image of the
// partner's line; composed onto t. 2.
int place_mirror_line(const placement_constraint& r, frustum_geometry& axis, transform2& t);
// Moving ellipse, solved partner: turned about its centre onto the mirrored
// direction (with the sense), then its centre translated onto the mirror
// image of the partner's; composed onto t. 3.
int place_mirror_ellipse(const placement_constraint& r, frustum_geometry& axis, transform2& t);
// Moving line or ellipse, solved partner: side word 1 when the mirror image
// of the partner's direction runs along the moving direction (dot >= 0),
// else 2. Requires the record's dimension end; 0.
int record_mirror_sense(const placement_constraint& r, frustum_geometry& axis);

// x brought into [0, 2 pi) (values in range unchanged); infinities and NaN
// answer NaN.
double normalize_angle(double x);

// The routines with which a mirror pair composite places its two members
// under constraints that join them. o: the constraint between the members
// (moving: the member placed, solved: the other), m: a second constraint of a
// member (moving: that member, solved: its placed partner), axis: the
// symmetry's axis line, side: the symmetric constraint's side word. Each
// composes its move into the placed member's active transform and then makes
// the other member its mirror image; -1 composes nothing.
// Point members at a distance: the member on its side of the axis at half
// the distance; 1.
int place_symmetric_distance(const placement_constraint& o, frustum_geometry& axis, int side);
// Line members at an angle: the member at half the angle to the axis
// (configuration 1 or 2 from record_symmetric_angle_sense); 1.
int place_symmetric_angle(const placement_constraint& o, frustum_geometry& axis, int side, int configuration);
// Point members at a distance, one also under m: 2, or -1.
int place_symmetric_distance_with_constraint(const placement_constraint& o, const placement_constraint& m,
                                             frustum_geometry& axis, int side, int configuration);
// Line members at an angle, one also at a distance from a point: 2, or -1.
int place_symmetric_angle_with_distance(const placement_constraint& o, const placement_constraint& m,
                                        frustum_geometry& axis, int side, int configuration);
// Line members under another constraint o and a constraint m: 2, or -1.
int place_symmetric_line_distance(const placement_constraint& o, const placement_constraint& m,
                                  frustum_geometry& axis, int side, int configuration);
// Their recorders (o's dimension end takes the recorded side).
int record_symmetric_distance_side(const placement_constraint& o, frustum_geometry& axis);
int record_symmetric_angle_sense(const placement_constraint& o, frustum_geometry& axis, int side);
int record_symmetric_distance_with_constraint(const placement_constraint& o, const placement_constraint& m,
                                              frustum_geometry& axis);
int record_symmetric_angle_with_distance(const placement_constraint& o, const placement_constraint& m,
                                         frustum_geometry& axis, int side);
int record_symmetric_line_side(const placement_constraint& o, const placement_constraint& m, frustum_geometry& axis);

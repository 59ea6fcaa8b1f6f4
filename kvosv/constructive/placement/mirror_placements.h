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

#pragma once
// Reading a geometry object into the plain values the value-level geometry
// works on: the values held (accessors without the transform) with the active
// node transform beside them, or the values seen (with the transform applied).

#include "geometry/placed_geometry.h"
#include "geometry/plain_geometry.h"
#include "model/node_geometry.h"

// The held values and a copy of the active node transform (the identity when
// the mode has none).
placed_geometry placed_of(frustum_geometry& g);
// What the accessors answer with the active transform applied.
plain_geometry seen_of(frustum_geometry& g);
// The position and the direction with the active transform applied.
vector2 position_of(frustum_geometry& g);
vector2 direction_of(frustum_geometry& g);

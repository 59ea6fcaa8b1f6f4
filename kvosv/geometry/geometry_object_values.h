#pragma once
// Reading geometry objects into the plain values the analytic computations
// take, and moving closest-pair ends between help locations and values. Every
// read goes through the object's accessors with the active node transform
// applied, and only the parts a computation asks for are read, so an object
// that asks the application on every call makes no needless callbacks.

#include "geometry/closest_points.h"
#include "geometry/placed_geometry.h"
#include "geometry/plain_geometry.h"
#include "model/transform2.h"
#include "model/vector2.h"

#include <cstdint>

class frustum_geometry;
class help_location;
class node_geometry;

// The parts of a geometry a computation reads.
enum geometry_parts {
    READ_POSITION = 1,   // point, line point, centre; the position of other types
    READ_DIRECTION = 2,  // line direction, ellipse major direction, parametric curve direction
    READ_RADII = 4,      // circle radius, ellipse major and minor radius
    READ_ALL = 7,
    // Other types (parametric curve, set, variable) come back with their type
    // only, without asking their position or direction.
    READ_NO_OTHER_POSITION = 8,
    READ_ANALYTIC = READ_ALL | READ_NO_OTHER_POSITION
};

// The asked parts of g; parts g's type does not have stay at their defaults.
plain_geometry read_plain_geometry(frustum_geometry& g, int parts = READ_ALL);
// The held values (the accessors without the transform, directions made unit;
// other types with their position and, where they have one, direction) and a
// copy of the active node transform (the identity when the mode has none).
placed_geometry placed_of(frustum_geometry& g);
// The same values with the active transform applied.
plain_geometry seen_of(frustum_geometry& g);
// The position and the direction with the active transform applied.
vector2 position_of(frustum_geometry& g);
vector2 direction_of(frustum_geometry& g);
// An ellipse's centre (when asked), unit major direction and radii.
ellipse_values read_ellipse_values(frustum_geometry& g, int with_centre = 1);
// The application pointer (0 for a geometry without one).
std::uintptr_t application_key(node_geometry* g);
// The active node transform, or the identity when the mode has none.
transform2 active_placement(frustum_geometry& g);

// A help location as a closest-pair end: the point of a point location, the
// parameter of a parameter location.
closest_end read_closest_end(help_location& h);
// Writes an end computed on a geometry of the given type: ellipses and
// parametric curves by parameter, the others by point.
void write_closest_end(help_location& h, const closest_end& end, int type);

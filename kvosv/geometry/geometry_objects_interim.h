#pragma once
// Interim answers of the geometry-object computations whose real searches are
// not built yet. Each answers its "no result" value and writes nothing.

class frustum_geometry;
class help_location;
class internal_dimension;

// The closest pair between a parametric curve and another geometry, refined
// from start locations: 0 (no pair) until the curve search on geometry
// objects exists.
int interim_curve_refine_closest(frustum_geometry& curve, help_location& curve_start, frustum_geometry& other,
                                 help_location& other_start, help_location& on_curve, help_location& on_other);
// Whether an engine-made dimension carries help points on its ends: 0 (the
// plain kind's answer) until the engine-made dimension records exist.
int interim_internal_dimension_help_points(internal_dimension* dimension);

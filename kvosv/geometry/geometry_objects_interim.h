#pragma once
// Interim answers of the geometry-object computations whose real searches are
// not built yet. Each answers its "no result" value and writes nothing.

class internal_dimension;

// Whether an engine-made dimension carries help points on its ends: 0 (the
// plain kind's answer) until the engine-made dimension records exist.
int interim_internal_dimension_help_points(internal_dimension* dimension);

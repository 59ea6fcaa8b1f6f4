// Interim answers, kept together: each is replaced by its real computation
// when that exists, and this file shrinks.

#include "geometry/geometry_objects_interim.h"

int interim_internal_dimension_help_points(internal_dimension*) { return 0; }

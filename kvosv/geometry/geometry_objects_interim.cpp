// Interim answers, kept together: each is replaced by its real computation
// when that exists, and this file shrinks.

#include "geometry/geometry_objects_interim.h"

int interim_curve_refine_closest(frustum_geometry&, help_location&, frustum_geometry&, help_location&,
                                 help_location&, help_location&)
{
    return 0;
}

int interim_internal_dimension_help_points(internal_dimension*) { return 0; }

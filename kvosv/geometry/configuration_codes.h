#pragma once
// Configuration codes of distance dimensions on plain values: the code of two
// geometries as they lie, the value a solver must reach under a code, the
// radius and distance combinations of the value model, and whether a
// help-point code still fits the geometry. The signs and code arithmetic are
// shared with the 3D engine (configuration/configuration_signs.h).

#include "configuration/configuration_signs.h"
#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "model/vector2.h"

// unit(k1 - k2); unit(x1 - x2) when the attachment points coincide within the
// size tolerance, and unit(k1 - x1) when the centres do too.
vector2 configuration_direction(const vector2& k1, const vector2& k2, const vector2& x1, const vector2& x2);

int configuration_code(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end);

// Writes the end's d_type and the value to reach; answers 0 when a plain code
// is not the nearest configuration of the value.
int dimension_target_value(int& d_type, double& value, int code, const geometry_values& g1,
                           const geometry_values& g2, const dimension_end_data& end);

double configured_circle_distance(const geometry_values& circle, const geometry_values& g, int code, int first);
double configured_radius_offset(const geometry_values& g, double value, int first, int code);
double configured_two_radius_offset(int code, int first, double a, double b, double c);
double configured_value_with_radius(const geometry_values& circle, int code, int first, double a, double b);

int coded_configuration_consistent(const geometry_values& g1, const geometry_values& g2, int code,
                                   const dimension_end_data& end);

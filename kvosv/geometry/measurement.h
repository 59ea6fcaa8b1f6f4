#pragma once
// Current values of dimensions on plain values: distances, angles and radii
// by d_type and geometry pair, directed distances, direction classes, and
// which d_types may be placed on which geometry types.

#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "model/vector2.h"

// Stands for a missing geometry in the applicability tests.
constexpr int no_geometry = -1;

// Applicability by type codes (no_geometry for a missing second geometry).
int d_type_applies(int d_type, int type1, int type2);
int autoconstrain_type_applies(int d_type, int type1, int type2);
int d3_type_applies(int d_type, int type1, int type2, int type3);
// A geometry of a four-geometry test: its type and what identifies it.
struct identified_type {
    int type = no_geometry;
    const void* identity = nullptr;
};
int d4_type_applies(int d_type, const identified_type& g1, const identified_type& g2, const identified_type& g3,
                    const identified_type& g4);
int d_type_equation_count(int d_type, int type1, int type2);

// Simple values.
int radius_value_by_d_type(int d_type, double& value, const geometry_values& g);
// v = position(g2) - position(g1) when both are point-like; always 1.
int position_difference(vector2& v, const geometry_values& g1, const geometry_values& g2);
int measured_d_type(int d_type);
// atan2(y, x) in [0, 2 pi).
double angle_0_2pi(double y, double x);
// From g1's direction to g2's, in [0, 2 pi).
double measure_angle(const geometry_values& g1, const geometry_values& g2);

// 1 + [dot < 0] + 2 [cross < 0] of the two directions.
int direction_quadrant(const geometry_values& g1, const geometry_values& g2);
// 1 parallel, 2 antiparallel, -1 / -2 perpendicular by the sign of the cross
// product, 0 otherwise (to res_angular).
int direction_relation(const geometry_values& g1, const geometry_values& g2);

// The current distance or angle between two geometries; 0 when there is none
// (crossing lines give 0 and write 0).
int measure_pair_value(int d_type, double& value, const geometry_values& g1, const geometry_values& g2);
// The current value for a dimension check; direction may be null.
double measure_value_by_d_type(const geometry_values& g1, const geometry_values& g2, int d_type,
                               const vector2* direction);
// Whether a dimension's current value is the constructive solver's per-pair
// value: no code and no help points on the end, or two lines.
int measured_by_pair_value(int code, const dimension_end_data& end, const geometry_values& g1,
                           const geometry_values& g2);
// The current value of a dimension through its help points and code (the
// per-pair value when measured_by_pair_value holds).
int measure_dimension_value(double& value, const geometry_values& g1, const geometry_values& g2,
                            const dimension_end_data& end, int code, int has_target, double target);

// Directed distances: the smallest gap along the direction between the
// extremes of the two geometries; 0 when an extent cannot be formed.
int measure_directed_distance(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                              const vector2& direction, double& value);
int directed_separation(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                        const vector2& direction, vector2& on_g1, vector2& on_g2);

#pragma once
// The configuration-code, help-point and measurement computations on geometry
// objects and dimension ends: each reads the geometries through their
// accessors (with the active node transform) and the end's help data into
// plain values, calls the value form, and stores new help places back.

#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"

#include <memory>

class dimension_end;
class node_geometry;

// A geometry object read into plain values; a parametric curve keeps an
// evaluator that asks the object for its points.
class node_geometry_values {
public:
    explicit node_geometry_values(node_geometry* g);
    ~node_geometry_values();
    node_geometry_values(const node_geometry_values&) = delete;
    node_geometry_values& operator=(const node_geometry_values&) = delete;

    const geometry_values& values() const { return values_; }
    operator const geometry_values&() const { return values_; }  // NOLINT: read as plain values

private:
    geometry_values values_;
    std::unique_ptr<curve_evaluator> curve_;
};

// The end's help data on g1 and g2 (in that order); a null end gives an end
// of type d_type with no help data.
dimension_end_data end_data_of(dimension_end* end, node_geometry* g1, node_geometry* g2, int d_type = 0);

int configuration_code(node_geometry* g1, node_geometry* g2, dimension_end* end);
int dimension_target_value(int& d_type, double& value, dimension_end* end, int code, node_geometry* g1,
                           node_geometry* g2);
int coded_configuration_consistent(node_geometry* g1, node_geometry* g2, int code, dimension_end* end);
int measure_dimension_value(double& value, node_geometry* g1, node_geometry* g2, dimension_end* end, int code,
                            int has_target, double target);
int measure_directed_distance(node_geometry* g1, node_geometry* g2, dimension_end* end,
                              const vector2& direction, double& value);
int help_points_opposed(node_geometry* g1, node_geometry* g2, dimension_end* end);
// The extreme points of the two geometries along the direction, through the end.
int directed_separation(node_geometry* g1, node_geometry* g2, dimension_end* end, const vector2& direction,
                        vector2& on_g1, vector2& on_g2);
double help_point_distance(int code, node_geometry* g1, node_geometry* g2, int first, dimension_end* end);
// New help places after a solve, stored into the end (which pushes them to
// the application later); answers which were stored (bit 1 on g1, 2 on g2).
int refresh_dimension_help_points(node_geometry* g1, node_geometry* g2, dimension_end* end, int code, int use_value,
                                  double value);

class g_node;
class internal_dimension;

// The end object of a new two-geometry constraint: a plain end without a
// dimension, else one with help locations on the ends that take help points
// (g2 may be null for a one-geometry constraint).
dimension_end* make_dimension_end(void* application, internal_dimension* internal, int d_type, g_node* g1,
                                  g_node* g2);

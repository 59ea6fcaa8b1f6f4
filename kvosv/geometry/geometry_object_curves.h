#pragma once
// The curve searches on geometry objects: a parametric curve is read through
// its own evaluator (the active transform applied, through the application's
// callbacks), so the value-level curve routines work on it.

#include "geometry/parametric_curve.h"

class frustum_geometry;
class help_location;

// A parametric geometry object as a curve evaluator; its limits are the
// object's parametric limits, none for a closed curve.
class object_curve_evaluator : public curve_evaluator {
public:
    explicit object_curve_evaluator(frustum_geometry& curve) : curve_(&curve) {}
    void evaluate(double t, vector2& point, vector2& first, vector2& second) const override;
    int limits(double& start, double& end) const override;

private:
    frustum_geometry* curve_;
};

// The closest pair between a parametric curve and another geometry, refined
// from start locations (either may be the output it refines); the pair is
// written to on_curve and on_other only when one is found. Answers 1 when found.
int curve_refine_closest(frustum_geometry& curve, help_location& curve_start, frustum_geometry& other,
                         help_location& other_start, help_location& on_curve, help_location& on_other);

#pragma once
// Resolve weights of constraint pairs: how well two constraints fix the
// geometry they act on. Two distances meeting at a right angle fix a point
// well (1), two along one line badly (0).

#include "constructive/constructions/placement_constraint.h"
#include "model/vector2.h"

// The direction along which the record's constraint fixes its moving
// geometry; zero when it fixes nothing measurable. Answers 1 when nonzero.
int constraint_normal(const placement_constraint& record, vector2& out);
// Two records on the same moving geometry.
double pair_weight(const placement_constraint& r1, const placement_constraint& r2);
// By the kinds of the two solved geometries: point and line pairs to the
// circle weights, curve partners to pair_weight, others 0.0.
double pair_weight_dispatch(const placement_constraint& r1, const placement_constraint& r2);
// Three constraints: always 0.0 (kinds 0 point-like, 1 line; the flags as
// the caller passes them).
double triple_weight(frustum_geometry* x, frustum_geometry* y1, int flag1, frustum_geometry* y2, int flag2,
                     frustum_geometry* y3, int flag3);

#pragma once
// Computations on parametric curves, known only through an evaluator that
// answers C(t), C'(t) and C''(t) and the curve's limits. An ellipse answers
// the same evaluator with its angle as the parameter, so every routine taking
// a curve also works on an ellipse. Built here: the local frame, the function
// objects of the Newton searches, the nearest / tangent / pair searches, the
// refinement of a closest pair, and the contact residual with its derivative
// coefficients for the numerical solver.

#include "geometry/closest_points.h"
#include "geometry/plain_geometry.h"
#include "geometry/root_finders.h"
#include "model/transform2.h"
#include "model/vector2.h"

class gcCurve_w;

class curve_evaluator {
public:
    virtual ~curve_evaluator() = default;
    // The point and the first and second derivatives at t.
    virtual void evaluate(double t, vector2& point, vector2& first, vector2& second) const = 0;
    // 1 with the start and end parameters when the curve has limits; 0 for a
    // closed curve (the outputs are then untouched).
    virtual int limits(double& start, double& end) const = 0;
};

// An application curve through the kernel's handle, placed by a transform
// (its scales do not act on curves).
class gc_curve_evaluator : public curve_evaluator {
public:
    // bounded: whether the curve's parameter range [start, end] limits it.
    gc_curve_evaluator(const gcCurve_w& curve, const transform2& placement, int bounded, double start, double end);
    // The limits the handle reports (getEndParams); bounded as given.
    gc_curve_evaluator(const gcCurve_w& curve, const transform2& placement, int bounded);
    void evaluate(double t, vector2& point, vector2& first, vector2& second) const override;
    int limits(double& start, double& end) const override;

private:
    const gcCurve_w& curve_;
    transform2 placement_;
    int bounded_;
    double start_;
    double end_;
};

// An ellipse by its angle; no limits.
class ellipse_curve_evaluator : public curve_evaluator {
public:
    explicit ellipse_curve_evaluator(const ellipse_values& e) : ellipse_(e) {}
    void evaluate(double t, vector2& point, vector2& first, vector2& second) const override;
    int limits(double& start, double& end) const override;

private:
    ellipse_values ellipse_;
};

// A geometry as plain values, with the curve of a parametric curve (type 4).
// A parametric geometry without a curve is treated as having no shape.
struct geometry_values {
    plain_geometry plain;
    const curve_evaluator* curve = nullptr;

    geometry_values() = default;
    geometry_values(const plain_geometry& g) : plain(g) {}  // NOLINT: plain values convert
    geometry_values(const plain_geometry& g, const curve_evaluator* c) : plain(g), curve(c) {}
    int type() const { return plain.type; }
};

// The local frame at t. N = |C'| (1 when below the small tolerance), unit
// tangent T = C'/N, its derivative dT = (C'' - (T.C'')T)/N and, when asked,
// the second derivative of the unit tangent (which needs C''' by a difference).
void curve_frame_at(const curve_evaluator& curve, double t, vector2& point, vector2& first, vector2& second,
                    vector2* unit_tangent = nullptr, vector2* tangent_rate = nullptr,
                    vector2* tangent_rate2 = nullptr);
// C'''(t) by a forward difference of C'' with step sqrt(res_angular), scaled by
// t when |t| > 1 (a negative t steps backwards).
vector2 curve_third_derivative(const curve_evaluator& curve, double t);

// f = (Q - C(t)) . T(t): zero at the foot of a normal from Q.
class curve_foot_function : public root_function_1d {
public:
    curve_foot_function(const vector2& q, const curve_evaluator& curve);
    int evaluate(double t, double& f, double& df) override;
    int converged(double f, double df) override;   // |f| < size tolerance
    int acceptable(double f, double df) override;  // |f| < res_linear

    vector2 point;
    const curve_evaluator& curve;
};

// f = cross(d, T(t)): zero where the tangent is parallel to d.
class curve_direction_function : public root_function_1d {
public:
    curve_direction_function(const vector2& line_point, const vector2& d, const curve_evaluator& curve);
    int evaluate(double t, double& f, double& df) override;
    int converged(double f, double df) override;   // |f| < small tolerance
    int acceptable(double f, double df) override;  // |f| < res_angular

    vector2 line_point;
    vector2 direction;
    const curve_evaluator& curve;
};

// x = t on the curve, y = angle on the ellipse: f1 = (E - C) . T1,
// f2 = cross(unit T2, T1).
class curve_ellipse_function : public root_function_2d {
public:
    curve_ellipse_function(const curve_evaluator& curve, const ellipse_values& e);
    int evaluate(double t, double angle, double& f1, double& f2, double& df1_dt, double& df1_da, double& df2_dt,
                 double& df2_da) override;
    // |f1| < size tolerance and |f2| < small tolerance.
    int converged(double f1, double f2) override;
    // |f1| < res_linear and |f2| < res_angular.
    int acceptable(double f1, double f2) override;

    const curve_evaluator& curve;
    ellipse_values ellipse;
    vector2 major_axis;
    vector2 minor_axis;
    double axis_difference;  // a^2 - b^2
};

// x = t1, y = t2: f1 = (C1 - C2) . T1, f2 = cross(T1, T2).
class curve_pair_function : public root_function_2d {
public:
    curve_pair_function(const curve_evaluator& first, const curve_evaluator& second);
    int evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1, double& df1_dt2, double& df2_dt1,
                 double& df2_dt2) override;
    int converged(double f1, double f2) override;
    int acceptable(double f1, double f2) override;

    const curve_evaluator& first;
    const curve_evaluator& second;
};

// The foot of a normal from q searched from start: 1 with C(t) and t; else 0
// with q, the start, and (when given) the search's newton_status.
int curve_nearest_parameter(const vector2& q, double start, const curve_evaluator& curve, vector2& point,
                            double* t, int* status = nullptr);
// The tangent parallel to d from start: 1 with C(t) and t; else 0 with the
// line point and the start.
int curve_tangent_parameter(const vector2& line_point, const vector2& d, double start,
                            const curve_evaluator& curve, vector2& point, double* t);
// On failure both outputs get the starts (answer 0).
int curve_ellipse_solve(const curve_evaluator& curve, const ellipse_values& e, double t_start, double angle_start,
                        double& t, double& angle);
int curve_pair_solve(const curve_evaluator& first, const curve_evaluator& second, double t1_start,
                     double t2_start, double& t1, double& t2);

// The point at a parameter of an ellipse or parametric curve; the position of
// other geometry.
vector2 point_at_parameter(const geometry_values& g, double t);

// Refines a closest pair from start ends (the curve's by its parameter). The
// line and circle cases leave the results untouched when their search fails.
int curve_refine_closest(const curve_evaluator& curve, const closest_end& start, const geometry_values& other,
                         const closest_end& other_start, closest_end& on_curve, closest_end& on_other);

// closest_points_by_type with parametric curves: a curve end goes to
// curve_refine_closest (exchanging the two geometries as the dispatch on the
// first geometry's type does); everything else to closest_points_by_type.
int closest_points_of(const geometry_values& g1, const closest_end& hint1, const geometry_values& g2,
                      const closest_end& hint2, closest_end& out1, closest_end& out2);

// The residual of a contact between a curve (or ellipse) at t and another
// geometry at its parameter u: tangency (cross products, scaled by the angle
// scale) against lines and, with the tangent flag, against ellipses and
// curves; otherwise the offset of the other's point along the tangent; |C'(t)|
// against a set, a variable or nothing.
double curve_contact_residual(const geometry_values& curve, const geometry_values& other, double t, double u,
                              int tangent);

struct geometry_variables;

// The derivatives of curve_contact_residual by the freedoms of both geometries
// and their parameters, written into the numeric solver's records of the two
// geometries: read are each record's centre (the point its rotation freedom
// turns about) and scale (rotation coefficients are divided by it); written
// the five partials (x, y, rotation, major, minor; a line: offset, rotation),
// the parameter derivative and the parameter step scale. The coefficient part
// of both records is reset first (partials and parameter derivative 0, step
// scale 100); a set, variable or missing other geometry gets no coefficient.
void curve_contact_derivatives(const geometry_values& curve, geometry_variables& curve_variables,
                               const geometry_values& other, geometry_variables& other_variables, double t, double u,
                               int tangent);

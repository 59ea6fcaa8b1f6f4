#pragma once
// One constraint between a curve (an ellipse or a parametric curve) and a
// point-like geometry, a line or another curve: the side of the curve the
// other geometry lies on, the signed value of the constraint on that side, and
// the placement of a point at a signed distance from a curve. Offsets are
// along the curve normal n = perp(T), T the unit tangent, perp(v) = (v.y,
// -v.x); a side word of 2 negates the value, 0 and 1 keep it.

#include "constructive/constructions/placement_constraint.h"
#include "geometry/help_points.h"
#include "geometry/parametric_curve.h"
#include "model/transform2.h"

// The curve of an ellipse or a parametric geometry as an evaluator (null for
// any other geometry, or a parametric geometry without a curve).
class curve_of {
public:
    explicit curve_of(const geometry_values& g);
    curve_of(const curve_of&) = delete;
    curve_of& operator=(const curve_of&) = delete;
    const curve_evaluator* get() const { return curve_; }

private:
    ellipse_curve_evaluator ellipse_;
    const curve_evaluator* curve_;
};

// The parameter on curve nearest other: searched from the end's help
// locations when end has them (end's data in the order curve, other), else
// from the nearest of a set of samples of the curve. Answers 1 when a closest
// pair was found; else t holds the best start and the answer is 0.
int curve_parameter_towards(double& t, const geometry_values& curve, const geometry_values& other,
                            const dimension_end_data* end = nullptr);

// Signed values on values; 1 when a closest parameter was found, else 0 with
// the value at the best start. parameter (when given) receives the curve's
// parameter (for two curves, the first end's curve).
int value_point_curve(const geometry_values& point, const geometry_values& curve, int side, double& out,
                      double* parameter = nullptr);
int value_curve_point(const geometry_values& curve, const geometry_values& point, int side, double& out,
                      double* parameter = nullptr);
int value_line_curve(const geometry_values& line, const geometry_values& curve, int side, double& out,
                     double* parameter = nullptr);
int value_curve_line(const geometry_values& curve, const geometry_values& line, int side, double& out,
                     double* parameter = nullptr);
// end_flag 1: first is at the constraint's first end.
int value_curve_curve(const geometry_values& first, const geometry_values& second, int side, int end_flag,
                      double& out);
// By key kind(first) + 8 kind(second): 24 point-curve, 3 curve-point, 25
// line-curve, 11 curve-line, 27 curve-curve; 0 (out untouched) otherwise.
int signed_value_curve(double& out, const geometry_values& first, const geometry_values& second, int side,
                       int end_flag);

// The side word the sketch shows: 1 when the point-like geometry lies on the
// positive side of the curve's normal (or the line on the curve's side as the
// line test reads it), else 2.
int point_curve_side(const geometry_values& point, const geometry_values& curve);
int line_curve_side(const geometry_values& line, const geometry_values& curve);

// Moves a point-like position to signed distance e along the curve normal:
// up to 40 passes of projecting onto the curve and stepping to the offset,
// stopping after one pass when coded, else when the offset holds within
// res_linear. Answers 1 with the whole move and the final parameter, -1 when
// no closest parameter is found, the derivative vanishes or the passes do not
// settle.
int point_at_curve_offset(const vector2& point, const geometry_values& curve, double e, int coded, vector2& move,
                          double& parameter, const dimension_end_data* end = nullptr);

// Records on geometry objects: moving point-like, solved curve (the
// dimension end's help location on the curve follows the placement).
int place_point_at_curve_distance(const placement_constraint& r, transform2& t);
// Moving curve, solved point-like: the curve translates so that the point lies
// at the signed distance from it.
int place_curve_at_point_distance(const placement_constraint& r, transform2& t);
// Moving line, solved curve: translated so that cross(Y - m, q) = -e at the
// curve's closest point Y.
int translate_line_to_curve(const placement_constraint& r, transform2& t);
// As translate_line_to_curve when a closest parameter exists; else the line is
// first turned onto the curve's tangent at the best parameter.
int place_line_to_curve(const placement_constraint& r, transform2& t);
// Side recorders: write the dimension end's side word (they require one).
int record_point_curve_side(const placement_constraint& r);
int record_curve_point_side(const placement_constraint& r);
int record_line_curve_side(const placement_constraint& r);

// Moving curve, solved line: turned about its closest point so that its
// normal there lines up with the line's, then translated onto the offset line
// (translation_only: -1 when a turn or a missing closest parameter would be
// needed); 1 or -1.
int place_curve_to_line(const placement_constraint& r, transform2& t, int translation_only);
// Moving curve 1, solved curve 2: turned so that the normals at the closest
// pair line up, then translated to the offset; 1 or -1.
int place_curve_to_curve(const placement_constraint& r, transform2& t, int translation_only);
// The angle placement of a curve; an ellipse turns about its centre.
int place_curve_at_angle(const placement_constraint& r, transform2& t);
// Two curves: side 1 when the first end's curve lies on the positive side of
// its own normal from the other's closest point.
int record_curve_curve_side(const placement_constraint& r);

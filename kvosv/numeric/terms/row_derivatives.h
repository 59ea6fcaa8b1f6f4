#pragma once
// Residual rows of the numeric solver on plain geometry values, with their
// first derivatives, and the scatter of a geometry's derivatives into the
// Jacobian. A row function answers the residual and the gradient of it with
// respect to each geometry's position, direction and radii; freedom_partials
// turns such a gradient into the derivatives by the geometry's freedoms:
//
//   point, circle variant   0 x, 1 y
//   line                    0 offset along the left normal (-d.y, d.x),
//                           1 counter-clockwise turn about the record centre
//   circle                  0 x, 1 y, 2 radius
//   ellipse                 0 x, 1 y, 2 clockwise turn about the record centre,
//                           3 major radius, 4 minor radius
//   parametric curve, set   0 x, 1 y, 2 clockwise turn about the record centre
//   variable                0 its value
//
// A turn freedom is the angle times the record's scale, so its derivative is
// divided by the scale.

#include "geometry/plain_geometry.h"
#include "model/vector2.h"

class curve_evaluator;
class num_matrix;
class num_vector;
class numeric_geometry_entry;
struct geometry_variables;

// The derivative of a residual by a geometry's values: position (point, line
// point, centre), direction (line direction, ellipse major axis), radius
// (circle or major radius) and minor radius.
struct geometry_gradient {
    vector2 position;
    vector2 direction;
    double radius = 0.0;
    double minor = 0.0;

    void scale(double f);
};

// One residual row and the gradients of up to three geometries.
struct row_value {
    double value = 0.0;
    geometry_gradient gradient[3];

    void scale(double f);
};

// The values the freedoms of one geometry act on: the geometry, the centre
// its turn freedom turns about, its scale and the reversed flag (the line
// runs opposite to the line whose variables it shares).
struct freedom_frame {
    plain_geometry geometry;
    vector2 centre;
    double scale = 1.0;
    int reversed = 0;
};

// Angle of b measured from a, in [0, 2 pi).
double positive_angle(const vector2& a, const vector2& b);
// An angle brought into [-pi, pi].
double bring_angle(double e);
// v / |v| when |v| exceeds the small tolerance, else v.
vector2 unit_or_self(const vector2& v);
// The targets of the orientation constraints by configuration code: parallel
// pi for an even code, 0 for an odd one.
double parallel_target(int code);

// Row values. U and V are the side signs of the dimension (+1 or -1).
// |p1 - p2|.
row_value point_distance_row(const plain_geometry& a, const plain_geometry& b);
// Coordinate i (0 x, 1 y) of p1 - p2.
row_value position_difference_row(const plain_geometry& a, const plain_geometry& b, int i);
// radius(a) - radius(b); minor radii when minor is set.
row_value radius_difference_row(const plain_geometry& a, const plain_geometry& b, int minor);
// U cross(p - q, d), point-like a and line b.
row_value point_line_row(const plain_geometry& point, const plain_geometry& line, double u);
// U cross(q2 - q1, d1).
row_value line_line_distance_row(const plain_geometry& a, const plain_geometry& b, double u);
// k (angle(dir a, dir b) - target brought into [-pi, pi]).
row_value angle_row(const plain_geometry& a, const plain_geometry& b, double target, double k);
// |p1 - p2| squared (the drag objective).
row_value drag_row(const plain_geometry& a, const plain_geometry& b);
// U ((p1 - p2) . d) - target, two points and a line (gradients 0, 1, 2).
row_value collinear_distance_row(const plain_geometry& p1, const plain_geometry& p2, const plain_geometry& line,
                                 double u, double target);
// Tangent at point A of a line B and circle C (either order), or of two
// circles: k (unit(A - centre) . d) and k cross(unit(A - cB), unit(A - cC)).
// Gradients 0 A, 1 B, 2 C; other pairs answer 0.
row_value tangent_at_point_row(const plain_geometry& a, const plain_geometry& b, const plain_geometry& c, double k);
// Symmetry rows of two members about an axis line (gradients 0, 1 members,
// 2 axis): case 0 midpoint on the axis, 1 joining segment perpendicular
// (times k), 2 mirrored line directions (times k; side code 2 takes the
// opposite sense), 3 mirrored lines meeting the axis at f together, 4 mirrored
// curve directions. Other cases answer 0.
row_value symmetry_row(int symmetry_case, const plain_geometry& m1, const plain_geometry& m2,
                       const plain_geometry& axis, const vector2& f, int side_code, double k);
// The same rows with f the axis point nearest centre, so that f follows the
// axis: case 3 takes the axis derivatives through f as well.
row_value symmetry_row_about(int symmetry_case, const plain_geometry& m1, const plain_geometry& m2,
                             const plain_geometry& axis, const vector2& centre, int side_code, double k);
// Whether a symmetry case is angular: 1, 2 and 4.
int symmetry_case_is_angular(int symmetry_case);
// The symmetry case of a row from the first member's dispatch kind (0
// point-like, 1 line, 3 curve), the symmetry's part state (1 intersection
// part, 2 angle part, 3 both) and the row; -1 for other kinds (residual 0).
int symmetry_row_case(int dispatch_kind, int part_state, int row);

// The derivatives by the freedoms of f's geometry (kind by its type) of a row
// with gradient g, turn freedoms divided by the scale, a reversed line's
// offset negated. Unused entries are 0.
void freedom_partials(const freedom_frame& f, const geometry_gradient& g, double out[5]);
// The same into the record's partials (reset first); marks centre_only when
// only the position gradient is set.
void write_partials(geometry_variables& v, const freedom_frame& f, const geometry_gradient& g);

// A member's derivatives m[0..4] as derivatives by its set's freedoms x, y and
// turn; kind is the member's type, position and direction its values, scale
// its scale, centre_only its flag; set_centre and set_scale the set record's.
void set_chain(int kind, const vector2& position, const vector2& direction, const vector2& member_centre,
               double scale, int centre_only, const double m[5], const vector2& set_centre, double set_scale,
               double out[3]);

// Adds the record's derivatives to row of J over the entry's variables: only
// freedoms in state 0 get a column; the turn freedom is negated when the
// entry turns opposite (kind: the geometry type); a derivative larger than second_tolerance lowers the
// column's step to the record's step scale.
void scatter_row(num_matrix& jacobian, num_vector& steps, int row, numeric_geometry_entry& entry,
                 const geometry_variables& v, int kind, double second_tolerance);
// J[row][variable] -= 1 (a driving variable or a linked group's first freedom);
// nothing for a negative variable.
void add_driving_column(num_matrix& jacobian, int row, int variable);
// J[row][variable] += derivative, step[variable] lowered to step_scale; nothing
// for a fixed parameter.
void add_parameter_column(num_matrix& jacobian, num_vector& steps, int row, int variable, int fixed,
                          double derivative, double step_scale);

// Row 0 of a curve dimension with ellipse ends, by the derivatives of each
// end's freedoms (freedom_partials' order) and of each curve parameter.
struct curve_measure_value {
    double value = 0.0;
    double partials[2][5] = {{0.0, 0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0}};
    double parameter[2] = {0.0, 0.0};
    // A curve end's parameter step scale 0.5 |T(t)| / |C(t)| (each length 1
    // below the small tolerance); 100 for other ends.
    double parameter_step_scale[2] = {100.0, 100.0};
};
// The curve measure between the ends of frames a (at t1) and b (at t2), c(t)
// the curve point, n(t) its unit tangent and perp(v) = (v.y, -v.x): point-like a and curve b
// U (p - c2) . perp(n2); line a and curve b V cross(c2 - q1, d1); curve a and
// point-like or line b the same with the ends exchanged; two curves
// U (c1 - c2) . perp(n1); anything else 0. A curve is an ellipse or a
// parametric curve with its evaluator (ca for a, cb for b; an ellipse without
// one is evaluated from its values).
curve_measure_value curve_measure_row(const freedom_frame& a, double t1, const freedom_frame& b, double t2, double u,
                                      double v, const curve_evaluator* ca = nullptr,
                                      const curve_evaluator* cb = nullptr);

// The rows of the tangent-at-point terms on curves: partials by the freedoms
// of A (0), B (1) and C (2) in freedom_partials' order, and by the curve
// parameters of B (0) and C (1) with their step scales.
struct curve_chain_value {
    double value = 0.0;
    double partials[3][5] = {{0.0, 0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0, 0.0}};
    double parameter[2] = {0.0, 0.0};
    double parameter_step_scale[2] = {100.0, 100.0};
};
// Point a on curve b (at t) where b touches c: c a line (pos(a) - c_b(t)) . d_c;
// c a circle or circle variant k (unit(pos(a) - centre_c) . unit(T_b(t)));
// anything else 0. cb evaluates a parametric b (an ellipse by its values).
curve_chain_value curve_tangent_at_point_row(const freedom_frame& a, const freedom_frame& b, double t,
                                             const freedom_frame& c, double k, const curve_evaluator* cb = nullptr);
// Coordinate i (0 x, 1 y) of pos(a) - (c_b(t1) + c_c(t2)) / 2, curves b and c.
curve_chain_value curves_tangent_at_point_row(const freedom_frame& a, const freedom_frame& b, double t1,
                                              const freedom_frame& c, double t2, int i,
                                              const curve_evaluator* cb = nullptr,
                                              const curve_evaluator* cc = nullptr);
// k cross(unit(T_b(t1)), unit(T_c(t2))) of two curves b and c tangent at a
// point (A, index 0, gets no partials).
curve_chain_value curves_tangent_direction_row(const freedom_frame& b, double t1, const freedom_frame& c, double t2,
                                               double k, const curve_evaluator* cb = nullptr,
                                               const curve_evaluator* cc = nullptr);

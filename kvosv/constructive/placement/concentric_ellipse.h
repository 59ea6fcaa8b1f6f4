#pragma once
// An ellipse made concentric with a placed geometry and then scaled about its
// centre until a distance to a point or a line holds, optionally turned first
// by an angle constraint. The placements compose their moves after what t
// already holds and answer a count or -1; the scaling steps work on a moving
// ellipse that already shows the moves made so far (a proxy) and multiply
// the radius scales of t.
//
// Sides: a point lies outside the ellipse for side word 1, inside for 2; a
// line's contact lies at signed offset -value along perp(u) (u the line
// direction) for side word 1 and +value for 2. With no side word recorded
// the side the geometry lies on now is kept.

#include "constructive/constructions/placement_constraint.h"
#include "geometry/ellipse.h"
#include "geometry/root_finders.h"
#include "model/transform2.h"

// The contact parameter t and the uniform scale k that put the point at
// signed normal distance -d from the scaled ellipse (d > 0: inside).
class ellipse_scale_function : public root_function_2d {
public:
    ellipse_scale_function(const vector2& point, const ellipse_values& ellipse, double d);
    int evaluate(double t, double k, double& f1, double& f2, double& df1_dt, double& df1_dk, double& df2_dt,
                 double& df2_dk) override;
    // Both residuals below the size tolerance.
    int converged(double f1, double f2) override;
    // Both residuals below res_linear.
    int acceptable(double f1, double f2) override;

private:
    vector2 point_;
    ellipse_values ellipse_;
    double d_;
};

// Value forms: the ellipse as it shows now, the contact parameter t, the
// signed target (already read from the side word), the radius scales to
// multiply. Each answers 1, or -1 leaving the scales unchanged.
int scale_ellipse_values_to_point(const ellipse_values& e, const vector2& p, double d, double t, double& scale1,
                                  double& scale2, double& contact);
int scale_ellipse_values_to_line(const ellipse_values& e, const vector2& line_point, const vector2& line_direction,
                                 double offset, double t, double& scale1, double& scale2);
// The axis end nearest the contact parameter t (the quarter turn q) moves
// onto the line at signed offset -v along perp(u): the end is the ellipse's
// own point at q pi/2, so negative q and both minor ends read alike. contact
// receives q pi/2.
int scale_ellipse_axis_values_to_line(const ellipse_values& e, const vector2& line_point,
                                      const vector2& line_direction, double v, double t, double& scale1,
                                      double& scale2, double& contact);
int scale_ellipse_axis_values_to_point(const ellipse_values& e, const vector2& p, double v, double t,
                                       double& scale1, double& scale2, double& contact);

// Scaling steps on a distance record c (moving: the ellipse with the moves
// so far; solved: the point or line); the dimension's help location on the
// ellipse moves to the contact.
int scale_ellipse_to_point(const placement_constraint& c, transform2& t);
int scale_ellipse_to_line(const placement_constraint& c, transform2& t);
int scale_ellipse_axis_to_line(const placement_constraint& c, transform2& t);
int scale_ellipse_axis_to_point(const placement_constraint& c, transform2& t);

// q: the concentric record (moving the ellipse, solved the centre's
// partner); c: the distance record; a: the angle record.
int place_concentric_ellipse_scaled(const placement_constraint& q, const placement_constraint& c, transform2& t);
int place_concentric_ellipse_on_axis_line(const placement_constraint& q, const placement_constraint& c,
                                          transform2& t);
int place_concentric_ellipse_scaled_at_angle(const placement_constraint& q, const placement_constraint& c,
                                             const placement_constraint& a, transform2& t);
int place_concentric_ellipse_on_axis_at_angle(const placement_constraint& q, const placement_constraint& c,
                                              const placement_constraint& a, transform2& t);

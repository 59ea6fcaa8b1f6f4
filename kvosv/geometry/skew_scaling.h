#pragma once
// A linear map of the plane that scales a point's components along two unit
// axes by their own factors and turns the image of the second axis to a given
// angle from the first; and its fit from two distances (and an angle) that a
// composite is to hold after the move.

#include "geometry/plain_geometry.h"
#include "model/vector2.h"

struct skew_scaling {
    vector2 axis_1{1.0, 0.0};  // d1, unit
    vector2 axis_2{0.0, 1.0};  // d2, unit, never parallel to d1 once fitted
    double scale_1 = 1.0;      // along d1; negative for a reflection
    double scale_2 = 1.0;      // along d2
    double cos_angle = 0.0;    // the angle from d1 that d2's image makes
    double sin_angle = 1.0;
    int identity = 0;          // 1 when the fitted map is the identity within res_angular

    // With D = cross(d1, d2) and d2' = c d1 - s perpendicular(d1):
    // [s1 cross(p, d2) d1 - s2 cross(p, d1) d2'] / D.
    vector2 apply(const vector2& p) const;

    // The first distance (type 64: the angle) a between g1 and g2, the second
    // b between g3 and g4, the angle phi between the lines g5 and g6. sense1
    // and sense2 are the sense words of the two dimension ends (0 without an
    // end); a sense word of 2 on a distance that involves a line flips it.
    // type: bits 0-1 and 2-3 the kinds of the two distances (0 point-point,
    // 1 point-line, 2 line-line), plus 16 for the angle mode; also 48 (axes
    // from g5, g6, unit factors) and 64 (one angle). line_mode nonzero fits a
    // point-line distance by area, else by axis.
    // Answers 1 fitted, 0 when no such map meets the constraints, -1 when the
    // configuration is degenerate or not handled (a geometry the type needs
    // missing included). Below 1 the factors must not be used; an unlisted
    // type leaves the record untouched.
    int fit(const plain_geometry* g1, const plain_geometry* g2, double a, int sense1, const plain_geometry* g3,
            const plain_geometry* g4, double b, int sense2, const plain_geometry* g5, const plain_geometry* g6,
            double phi, int type, int line_mode);

    // The sub-fits, on the axes, c and s already set.
    int fit_point_distances(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& g3,
                            const plain_geometry& g4, double a, double b, int f1, int f2, int angle_mode);
    // (p1, p2): point-point pair with value a, flag fa; (x, y): a point-line
    // pair with value b, flag fb.
    int fit_point_and_line_distance(const plain_geometry& p1, const plain_geometry& p2, double a, int fa,
                                    const plain_geometry& x, const plain_geometry& y, double b, int fb,
                                    int line_mode);
    int fit_line_distances(const plain_geometry& g1, const plain_geometry& g2, double a, int f1,
                           const plain_geometry& g3, const plain_geometry& g4, double b, int f2);
    // The lines g1 and g2 are to make the angle a; s2 held at 1, no factor
    // above 1 kept.
    int fit_angle(const plain_geometry& g1, const plain_geometry& g2, double a);
};

// The sibling of the fit that never fits: always 0.
int skew_scaling_fit_none(const plain_geometry* g1, const plain_geometry* g2, double a, int sense1,
                          const plain_geometry* g3, const plain_geometry* g4, double b, int sense2,
                          const plain_geometry* g5, const plain_geometry* g6, double phi, int type, int line_mode);

// a s1^2 + b s2^2 + c s1 s2 = 1.
struct scale_equation {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

// Two equations with weights w1, w2 (a coefficient counts when |w x
// coefficient| >= res_angular). Answers 1 with s1, s2 written, 0 when no
// positive pair solves them, -1 when they are singular.
int solve_scale_pair(const scale_equation& e1, double w1, const scale_equation& e2, double w2, double& s1,
                     double& s2);
// The linear equation A s1 + B s2 = 1 with the quadratic q, weight w (a linear
// coefficient counts when |w x coefficient| >= res_linear).
int solve_scale_pair_linear(double linear_a, double linear_b, const scale_equation& q, double w, double& s1,
                            double& s2);
// a x^2 + b x + c = 0 with the current res_angular: 2 (r1 the larger), 1 (a
// below the tolerance: r1 = -c/b), 0 no real root, -1 a and b both below it.
int solve_quadratic_descending(double a, double b, double c, double& r1, double& r2);
// Of two factors the one nearer 1 as a ratio (a tie takes y).
double closer_to_one(double x, double y);
// atan2(y, x) in [0, 2 pi).
double full_turn_angle(double y, double x);

#pragma once
// Ellipse arithmetic and searches on plain values. With centre C, unit major
// direction u, w = u turned a quarter turn counter-clockwise, axis vectors
// A = a u and B = b w: E(t) = C + A cos t + B sin t, T(t) = -A sin t + B cos t.

#include "geometry/closest_points.h"
#include "geometry/plain_geometry.h"
#include "geometry/root_finders.h"
#include "model/vector2.h"

vector2 ellipse_major_axis(const ellipse_values& e);
vector2 ellipse_minor_axis(const ellipse_values& e);
void ellipse_axes(const ellipse_values& e, vector2& major_axis, vector2& minor_axis);
vector2 ellipse_point_at(const ellipse_values& e, double angle);
vector2 ellipse_tangent_at(const ellipse_values& e, double angle);
// The angle of v (relative to the centre) in [0, 2 pi); 0 when |v| < res_linear.
double ellipse_angle_of(const ellipse_values& e, const vector2& v);
// First derivatives by the radii at an angle: of the point (always written)
// and of the unit tangent (each written when asked).
void ellipse_angle_frame(const ellipse_values& e, double angle, vector2& de_da, vector2* dt_da, vector2& de_db,
                         vector2* dt_db);
// Second derivatives of the unit tangent by the radii, and when asked by a
// radius and the angle; all (0, 0) when |T| is below the small tolerance.
void ellipse_angle_frame2(const ellipse_values& e, double angle, vector2& d_aa, vector2& d_bb, vector2& d_ab,
                          vector2* d_at, vector2* d_bt);

// f(t) = (E(t) - Q) . unit T(t): zero where E(t) - Q is normal to the ellipse.
class ellipse_foot_function : public root_function_1d {
public:
    ellipse_foot_function(const ellipse_values& e, const vector2& q);
    int evaluate(double angle, double& f, double& df) override;
    // |f| < size tolerance.
    int converged(double f, double df) override;
    // |f| < res_linear.
    int acceptable(double f, double df) override;

    ellipse_values ellipse;
    vector2 centre_offset;  // C - Q
    vector2 major_axis;
    vector2 minor_axis;
    double axis_difference;  // a^2 - b^2
};

// f1 = unit T1 x unit T2, f2 = (E1 - E2) . unit T2: parallel tangents with the
// join normal to the second ellipse.
class ellipse_pair_function : public root_function_2d {
public:
    ellipse_pair_function(const ellipse_values& first, const ellipse_values& second);
    int evaluate(double t1, double t2, double& f1, double& f2, double& df1_dt1, double& df1_dt2,
                 double& df2_dt1, double& df2_dt2) override;
    // |f1| < small tolerance and |f2| < size tolerance.
    int converged(double f1, double f2) override;
    // |f1| < res_angular and |f2| < res_linear.
    int acceptable(double f1, double f2) override;

    ellipse_values first;
    ellipse_values second;
    vector2 major_axis1;
    vector2 minor_axis1;
    vector2 major_axis2;
    vector2 minor_axis2;
    double axis_difference1;
    double axis_difference2;
};

// The foot of a normal from q, searched from start; on failure the start, with
// failed (when given) set to 1.
double ellipse_foot_angle(const vector2& q, double start, const ellipse_values& e, int* failed);
// The foot search started at the angle of q about the centre.
double ellipse_nearest_angle(const vector2& q, const ellipse_values& e, int* failed);
double ellipse_point_distance(const vector2& q, const ellipse_values& e);
// Positive when q lies outside.
double ellipse_signed_distance(const vector2& q, const ellipse_values& e);
vector2 ellipse_nearest_point(const vector2& q, const ellipse_values& e, int* failed = nullptr);
// The foot search from a better start for points inside, off the major axis
// line: the nearer crossing of the chord through q along the shorter axis.
double ellipse_closest_angle(const vector2& q, const ellipse_values& e, int* failed);
int try_ellipse_closest_angle(const vector2& q, const ellipse_values& e, double& angle);
// The nearer crossing of the line through q with direction f; start unchanged
// when the line misses the ellipse.
double ellipse_chord_angle(const vector2& q, const vector2& f, const ellipse_values& e, double start);
// The angle whose tangent is parallel to the line, on the side nearer the line.
double ellipse_line_angle(const ellipse_values& e, const vector2& line_point, const vector2& line_direction);
// Grid search for start angles of the pair search; answers 0 (and starts at 0)
// when no grid pair qualifies.
int ellipse_pair_start(const ellipse_values& e1, const ellipse_values& e2, double& t1, double& t2);
// Answers 0 with the starts in the outputs when the search fails.
int ellipse_pair_solve(const ellipse_values& e1, const ellipse_values& e2, double t1_start, double t2_start,
                       double& t1, double& t2);
// Closest pair of the ellipse and another geometry (point, line, circle,
// ellipse); answers 0 without writing when a search fails or for another type.
int ellipse_closest_points(const ellipse_values& e, const plain_geometry& other, closest_end& on_ellipse,
                           closest_end& on_other);
// The pair of ellipse_closest_points; when it fails, the ellipse point at angle
// 0 and the other geometry's position, with failed (when given) set to 1.
void ellipse_project(vector2& on_ellipse, vector2& on_other, const plain_geometry& other, const ellipse_values& e,
                     int* failed);
// Refines a closest pair from start ends (the ellipse's by its angle).
int ellipse_refine_closest(const ellipse_values& e, const closest_end& start_on_ellipse, const plain_geometry& other,
                           const closest_end& start_on_other, closest_end& on_ellipse, closest_end& on_other);

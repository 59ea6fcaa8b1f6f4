#pragma once
// The ellipse computations on an ellipse geometry object: each reads the
// centre, major direction and radii through the accessors with the active
// node transform and answers with the computation of the same name on
// ellipse_values. The closest-pair entries read and write help locations (the
// ellipse's by parameter).

#include "geometry/ellipse.h"
#include "model/vector2.h"

class frustum_geometry;
class help_location;

vector2 ellipse_major_axis(frustum_geometry& e);
vector2 ellipse_minor_axis(frustum_geometry& e);
void ellipse_axes(frustum_geometry& e, vector2& major_axis, vector2& minor_axis);
vector2 ellipse_point_at(frustum_geometry& e, double angle);
vector2 ellipse_tangent_at(frustum_geometry& e, double angle);
// v relative to the centre; the angle in [0, 2 pi).
double ellipse_angle_of(frustum_geometry& e, const vector2& v);
void ellipse_angle_frame(frustum_geometry& e, double angle, vector2& de_da, vector2* dt_da, vector2& de_db,
                         vector2* dt_db);
void ellipse_angle_frame2(frustum_geometry& e, double angle, vector2& d_aa, vector2& d_bb, vector2& d_ab,
                          vector2* d_at, vector2* d_bt);

double ellipse_foot_angle(const vector2& q, double start, frustum_geometry& e, int* failed);
double ellipse_nearest_angle(const vector2& q, frustum_geometry& e, int* failed);
double ellipse_point_distance(const vector2& q, frustum_geometry& e);
double ellipse_signed_distance(const vector2& q, frustum_geometry& e);
vector2 ellipse_nearest_point(const vector2& q, frustum_geometry& e, int* failed = nullptr);
double ellipse_closest_angle(const vector2& q, frustum_geometry& e, int* failed);
int try_ellipse_closest_angle(const vector2& q, frustum_geometry& e, double& angle);
double ellipse_chord_angle(const vector2& q, const vector2& f, frustum_geometry& e, double start);
double ellipse_line_angle(frustum_geometry& e, const vector2& line_point, const vector2& line_direction);
int ellipse_pair_start(frustum_geometry& e1, frustum_geometry& e2, double& t1, double& t2);
int ellipse_pair_solve(frustum_geometry& e1, frustum_geometry& e2, double t1_start, double t2_start, double& t1,
                       double& t2);

// Writes the closest pair of the ellipse and a point, line, circle or ellipse
// into the two locations; 0 without writing when a search fails or for
// another type.
int ellipse_closest_points(frustum_geometry& e, frustum_geometry& other, help_location& on_ellipse,
                           help_location& on_other);
// The closest pair as points; when no pair is found, the ellipse point at
// angle 0 and the other's position, with failed (when given) set to 1.
void ellipse_project(vector2& on_ellipse, vector2& on_other, frustum_geometry& other, frustum_geometry& e,
                     int* failed);
// Refines a closest pair from start locations into result locations (a start
// may be its own result); a parametric curve goes to the curve search.
int ellipse_refine_closest(frustum_geometry& e, help_location& start_on_ellipse, frustum_geometry& other,
                           help_location& start_on_other, help_location& on_ellipse, help_location& on_other);

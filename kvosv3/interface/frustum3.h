#pragma once
// The engine's call sites of the application callbacks. Each clears the
// callback's out parameters, writes the journal line before the call when the
// current system journals, calls through the callback table, and writes the
// line after it with the answer. With journalling off the callbacks are called
// exactly the same way.

namespace frustum3 {

int g_identify(void* g);
void point_point(double out[3], void* g);
void line_point(double out[3], void* g);
void line_direction(double out[3], void* g);
void plane_point(double out[3], void* g);
void plane_normal(double out[3], void* g);
void cylinder_center(double out[3], void* g);
void cylinder_axis(double out[3], void* g);
double cylinder_radius(void* g);
void circle_center(double out[3], void* g);
void circle_axis(double out[3], void* g);
double circle_radius(void* g);
void sphere_center(double out[3], void* g);
double sphere_radius(void* g);
int transform(const double m[16], void* g);
int set_radius(double r, void* g);
int dof_of_set(void* g);
void g_status(int old_status, int new_status, void* g);
void new_underdefined_status(int old_value, int new_value, void* g);

int dimension_type(void* d);
double dimension_value(void* d);
int dimension_align(void* d);
int dimension_half_space(void* d, void* g);
int dimension_point(double point[3], void* d, void* g);
void* angle_axis(void* d);
void d_status(int old_status, int new_status, void* d);

int variable_new_value(double value, void* v);
void v_status(int old_status, int new_status, void* v);

}  // namespace frustum3

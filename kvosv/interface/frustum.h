/*
 * Gives the engine one typed function for each application callback, so engine code need not touch
 * the callback table or the journal. Some functions fetch geometry, dimension and equation data;
 * others hand back solved values, status changes and proposed dimensions or constraints.
 * Application records travel as void* and codes as int, so mixing up two records or two codes
 * still compiles. Where a function has both an int answer and output pointers, look at the answer
 * before using the outputs.
 */
#pragma once
// The engine's call sites of the frustum callbacks. Each counts the call on the
// journal stream and, when the current public call is journalled, goes through
// the callback's journal wrapper, which writes one line with the callback's
// name, its arguments and its answer. The answer comes from the callback table
// either way.

#include "interface/callbacks.h"

namespace frustum {

int g_identify(void* g);
void point_point(vector2* out, void* g);
void line_point(vector2* out, void* g);
void line_direction(vector2* out, void* g);
void circle_center(vector2* out, void* g);
double circle_radius(void* g);
void ellipse_center(vector2* out, void* g);
void ellipse_direction(vector2* out, void* g);
double ellipse_major_radius(void* g);
double ellipse_minor_radius(void* g);
void parametric_evaluator(vector2* position, vector2* first, vector2* second, void* curve, double t);
void parametric_direction(vector2* out, void* curve);
// The upper limit is the first output and the lower the second. Use them only when the answer is
// nonzero.
int parametric_limits(double* upper, double* lower, void* curve);
double parametric_period(void* curve);
void parametric_regenerate(void* curve);
int dimension_type(void* d);
double dimension_value(void* d);
// The point is meaningful unless the answer is ZEM_NOT_DONE.
int dimension_point(vector2* out, void* d, void* g);
double dimension_parameter(void* d, void* g);
// ZEM_NOT_DIRECTED sets neither output and ZEM_FIXED_DIRECTION goes with direction; other answers
// go with line, which must not be null then in the sense that a pointer is expected behind it.
int directed_distance(void* d, vector2* direction, void** line);
int equation_type(void* e);
double equation_residual(void* e);
// The output counts only when the answer is ZEM_DONE.
int equation_derivative_value(void* e, void* variable, void* second, double* out);
double equation_constant_value(void* e);
double equation_coefficient_value(void* e, void* variable, void* coefficient);
// A zero answer from either bound query leaves out without a usable value.
int inequality_minimum(double* out, void* e);
int inequality_maximum(double* out, void* e);
double variable_start_value(void* variable);
int transform(zem_matrix m, void* g);
int set_radius(double r, void* g);
int set_major_radius(double r, void* g);
int set_minor_radius(double r, void* g);
void variable_new_value(double v, void* variable);
void dimension_parameter_update(double t, void* d, void* g);
void dimension_point_update(vector2* p, void* d, void* g);
// Status changes pass the old code first and the new one second.
void g_status(int previous, int next, void* g);
void v_status(int previous, int next, void* v);
void d_status(int previous, int next, void* d);
void e_status(int previous, int next, void* e);
void new_underdefined_status(int previous, int next, void* g);
int abort();
double autodim_weight(int d_type, double value, void* g1, void* g2, vector2* p1, vector2* p2, double t1, double t2);
double autodim_dir_weight(int dir_type, double value, void* g1, void* g2, vector2* direction, void* line,
                          vector2* p1, vector2* p2, double t1, double t2);
void automatic_dimension(int d_type, double value, void* g1, void* g2, void* n1, void* n2, vector2* p1,
                         vector2* p2, double t1, double t2);
void automatic_dir_dimension(int dir_type, double value, void* g1, void* g2, void* n1, void* n2,
                             vector2* direction, void* line, void* line_node, vector2* p1, vector2* p2, double t1,
                             double t2);
// Both arrays hold count entries; the one number covers the two of them.
void deduced_class(int d_type, int count, void** nodes, void** records);
void deduced_constraint(int d_type, void* n1, void* n2, void* n3, void* g1, void* g2, void* g3, vector2* p1,
                        vector2* p2, double t1, double t2);
void deduced_constraint4(int d_type, void* n1, void* n2, void* n3, void* n4, void* g1, void* g2, void* g3,
                         void* g4);

}  // namespace frustum

/*
 * Fixes the contract between the engine and its host as plain functions plus a struct of function
 * pointers with one entry for each of them. Records, variables and nodes cross the boundary as
 * void*, so the compiler can't tell one kind from another and the argument order has to be kept by
 * hand. The first groups read geometry, dimensions, equations and variables; the later ones
 * include those that carry new values, status changes and found constraints the other way. A table
 * built from the struct is complete at once, because its entries take their defaults here.
 */
#pragma once
// The frustum callbacks: the engine reads the host's records and reports its
// results only through these functions. kvosv answers them itself from the
// records of records.h. The engine calls them through one internal table whose
// defaults are these functions, so that a test can put its own entries in.

#include "model/vector2.h"

using zem_matrix = const double (*)[3];

int ZEM_g_identify(void* g);
// Vector results come back through out, which the caller supplies, while scalars such as a radius
// are returned directly. The void return leaves no way to report failure.
void ZEM_point_point(vector2* out, void* g);
void ZEM_line_point(vector2* out, void* g);
void ZEM_line_direction(vector2* out, void* g);
void ZEM_circle_center(vector2* out, void* g);
double ZEM_circle_radius(void* g);
void ZEM_ellipse_center(vector2* out, void* g);
void ZEM_ellipse_direction(vector2* out, void* g);
double ZEM_ellipse_major_radius(void* g);
double ZEM_ellipse_minor_radius(void* g);
// The three outputs are adjacent and of the same type, so swapped arguments still compile. The
// parameter t comes last, after the curve it applies to.
void ZEM_parametric_evaluator(vector2* position, vector2* first, vector2* second, void* curve, double t);
void ZEM_parametric_direction(vector2* out, void* curve);
// Note that upper comes before lower. Both are double*, so a caller that passes them the other way
// round still compiles, and a range of 0 to 1 is read as 1 to 0.
int ZEM_parametric_limits(double* upper, double* lower, void* curve);
double ZEM_parametric_period(void* curve);
void ZEM_parametric_regenerate(void* curve);

int ZEM_dimension_type(void* d);
double ZEM_dimension_value(void* d);
int ZEM_dimension_point(vector2* out, void* d, void* g);
double ZEM_dimension_parameter(void* d, void* g);
int ZEM_directed_distance(void* d, vector2* direction, void** line);

int ZEM_equation_type(void* e);
double ZEM_equation_residual(void* e);
// Here out is the last parameter, whereas the two inequality functions below take it first.
int ZEM_equation_derivative_value(void* e, void* variable, void* second, double* out);
double ZEM_equation_constant_value(void* e);
double ZEM_equation_coefficient_value(void* e, void* variable, void* coefficient);
int ZEM_inequality_minimum(double* out, void* e);
int ZEM_inequality_maximum(double* out, void* e);
double ZEM_variable_start_value(void* variable);

// The matrix type fixes the row length at three but not the number of rows, and its const keeps an
// implementation from writing to the matrix through m.
int ZEM_transform(zem_matrix m, void* g);
// In the setters the new value precedes the record it belongs to, so the record stays the last
// parameter, as in the readers above.
int ZEM_set_radius(double r, void* g);
int ZEM_set_major_radius(double r, void* g);
int ZEM_set_minor_radius(double r, void* g);
void ZEM_variable_new_value(double v, void* variable);
void ZEM_dimension_parameter_update(double t, void* d, void* g);
void ZEM_dimension_point_update(vector2* p, void* d, void* g);
// In all five status functions previous comes before next. Both are plain int, so a swap compiles
// and reports the change backwards.
void ZEM_g_status(int previous, int next, void* g);
void ZEM_v_status(int previous, int next, void* v);
void ZEM_d_status(int previous, int next, void* d);
void ZEM_e_status(int previous, int next, void* e);
void ZEM_new_underdefined_status(int previous, int next, void* g);
// With no argument to say which system is asking, an implementation has to find what it needs in
// state of its own.
int ZEM_abort();
double ZEM_autodim_weight(int d_type, double value, void* g1, void* g2, vector2* p1, vector2* p2, double t1,
                          double t2);
double ZEM_autodim_dir_weight(int dir_type, double value, void* g1, void* g2, vector2* direction, void* line,
                              vector2* p1, vector2* p2, double t1, double t2);
void ZEM_automatic_dimension(int d_type, double value, void* g1, void* g2, void* n1, void* n2, vector2* p1,
                             vector2* p2, double t1, double t2);
void ZEM_automatic_dir_dimension(int dir_type, double value, void* g1, void* g2, void* n1, void* n2,
                                 vector2* direction, void* line, void* line_node, vector2* p1, vector2* p2,
                                 double t1, double t2);
void ZEM_deduced_class(int d_type, int count, void** nodes, void** records);
// The n arguments come before the g arguments here, while ZEM_automatic_dimension takes g1 and g2
// before n1 and n2. As they are void* in both, a call adapted from one to the other compiles even
// with the two groups swapped.
void ZEM_deduced_constraint(int d_type, void* n1, void* n2, void* n3, void* g1, void* g2, void* g3, vector2* p1,
                            vector2* p2, double t1, double t2);
void ZEM_deduced_constraint4(int d_type, void* n1, void* n2, void* n3, void* n4, void* g1, void* g2, void* g3,
                             void* g4);

// The table the engine calls through. Not exported.
struct zem_callback_table {
    // Taking the type with decltype ties each entry to its declaration: when a parameter list
    // changes, a replacement with the old list no longer compiles. It also means that these
    // functions can't be overloaded, since the address of an overloaded name is ambiguous here.
    decltype(&ZEM_g_identify) g_identify = ZEM_g_identify;
    decltype(&ZEM_point_point) point_point = ZEM_point_point;
    decltype(&ZEM_line_point) line_point = ZEM_line_point;
    decltype(&ZEM_line_direction) line_direction = ZEM_line_direction;
    decltype(&ZEM_circle_center) circle_center = ZEM_circle_center;
    decltype(&ZEM_circle_radius) circle_radius = ZEM_circle_radius;
    decltype(&ZEM_ellipse_center) ellipse_center = ZEM_ellipse_center;
    decltype(&ZEM_ellipse_direction) ellipse_direction = ZEM_ellipse_direction;
    decltype(&ZEM_ellipse_major_radius) ellipse_major_radius = ZEM_ellipse_major_radius;
    decltype(&ZEM_ellipse_minor_radius) ellipse_minor_radius = ZEM_ellipse_minor_radius;
    decltype(&ZEM_parametric_evaluator) parametric_evaluator = ZEM_parametric_evaluator;
    decltype(&ZEM_parametric_direction) parametric_direction = ZEM_parametric_direction;
    decltype(&ZEM_parametric_limits) parametric_limits = ZEM_parametric_limits;
    decltype(&ZEM_parametric_period) parametric_period = ZEM_parametric_period;
    decltype(&ZEM_parametric_regenerate) parametric_regenerate = ZEM_parametric_regenerate;
    decltype(&ZEM_dimension_type) dimension_type = ZEM_dimension_type;
    decltype(&ZEM_dimension_value) dimension_value = ZEM_dimension_value;
    decltype(&ZEM_dimension_point) dimension_point = ZEM_dimension_point;
    decltype(&ZEM_dimension_parameter) dimension_parameter = ZEM_dimension_parameter;
    decltype(&ZEM_directed_distance) directed_distance = ZEM_directed_distance;
    decltype(&ZEM_equation_type) equation_type = ZEM_equation_type;
    decltype(&ZEM_equation_residual) equation_residual = ZEM_equation_residual;
    decltype(&ZEM_equation_derivative_value) equation_derivative_value = ZEM_equation_derivative_value;
    decltype(&ZEM_equation_constant_value) equation_constant_value = ZEM_equation_constant_value;
    decltype(&ZEM_equation_coefficient_value) equation_coefficient_value = ZEM_equation_coefficient_value;
    decltype(&ZEM_inequality_minimum) inequality_minimum = ZEM_inequality_minimum;
    decltype(&ZEM_inequality_maximum) inequality_maximum = ZEM_inequality_maximum;
    decltype(&ZEM_variable_start_value) variable_start_value = ZEM_variable_start_value;
    decltype(&ZEM_transform) transform = ZEM_transform;
    decltype(&ZEM_set_radius) set_radius = ZEM_set_radius;
    decltype(&ZEM_set_major_radius) set_major_radius = ZEM_set_major_radius;
    decltype(&ZEM_set_minor_radius) set_minor_radius = ZEM_set_minor_radius;
    decltype(&ZEM_variable_new_value) variable_new_value = ZEM_variable_new_value;
    decltype(&ZEM_dimension_parameter_update) dimension_parameter_update = ZEM_dimension_parameter_update;
    decltype(&ZEM_dimension_point_update) dimension_point_update = ZEM_dimension_point_update;
    decltype(&ZEM_g_status) g_status = ZEM_g_status;
    decltype(&ZEM_v_status) v_status = ZEM_v_status;
    decltype(&ZEM_d_status) d_status = ZEM_d_status;
    decltype(&ZEM_e_status) e_status = ZEM_e_status;
    decltype(&ZEM_new_underdefined_status) new_underdefined_status = ZEM_new_underdefined_status;
    decltype(&ZEM_abort) abort = ZEM_abort;
    decltype(&ZEM_autodim_weight) autodim_weight = ZEM_autodim_weight;
    decltype(&ZEM_autodim_dir_weight) autodim_dir_weight = ZEM_autodim_dir_weight;
    decltype(&ZEM_automatic_dimension) automatic_dimension = ZEM_automatic_dimension;
    decltype(&ZEM_automatic_dir_dimension) automatic_dir_dimension = ZEM_automatic_dir_dimension;
    decltype(&ZEM_deduced_class) deduced_class = ZEM_deduced_class;
    decltype(&ZEM_deduced_constraint) deduced_constraint = ZEM_deduced_constraint;
    decltype(&ZEM_deduced_constraint4) deduced_constraint4 = ZEM_deduced_constraint4;
};

// The process-wide table; a test replaces entries and restores the defaults
// with reset_zem_callbacks().
zem_callback_table& zem_callbacks();
// A replaced entry stays in force for the whole process until this runs. Entries have to be set
// through the reference that zem_callbacks() returns; changing a copy of the table has no effect
// on the shared one.
void reset_zem_callbacks();

#pragma once
// The application callbacks: the engine reads the host's geometry and
// dimensions and reports its results only through these functions, which the
// am classes answer. The engine calls them through one internal table whose
// defaults are these functions, so that a test can put its own application in
// (one with circles and spheres, which the am classes never make).

int ZEM3_g_identify(void* g);
void ZEM3_point_point(double out[3], void* g);
void ZEM3_line_point(double out[3], void* g);
void ZEM3_line_direction(double out[3], void* g);
void ZEM3_plane_point(double out[3], void* g);
void ZEM3_plane_normal(double out[3], void* g);
void ZEM3_cylinder_center(double out[3], void* g);
void ZEM3_cylinder_axis(double out[3], void* g);
double ZEM3_cylinder_radius(void* g);
void ZEM3_circle_center(double out[3], void* g);
void ZEM3_circle_axis(double out[3], void* g);
double ZEM3_circle_radius(void* g);
void ZEM3_sphere_center(double out[3], void* g);
double ZEM3_sphere_radius(void* g);
int ZEM3_transform(const double m[16], void* g);
int ZEM3_set_radius(double r, void* g);
int ZEM3_dof_of_set(void* g);
void ZEM3_g_status(int old_status, int new_status, void* g);
void ZEM3_new_underdefined_status(int old_value, int new_value, void* g);

int ZEM3_dimension_type(void* d);
double ZEM3_dimension_value(void* d);
int ZEM3_dimension_align(void* d);
int ZEM3_dimension_half_space(void* d, void* g);
int ZEM3_dimension_point(double point[3], void* d, void* g);
void ZEM3_dimension_point_update(double point[3], void* d, void* g);
void* ZEM3_angle_axis(void* d);
void ZEM3_d_status(int old_status, int new_status, void* d);

int ZEM3_variable_new_value(double value, void* v);
void ZEM3_v_status(int old_status, int new_status, void* v);

// The table the engine calls through. Not exported.
struct zem3_callback_table {
    decltype(&ZEM3_g_identify) g_identify = ZEM3_g_identify;
    decltype(&ZEM3_point_point) point_point = ZEM3_point_point;
    decltype(&ZEM3_line_point) line_point = ZEM3_line_point;
    decltype(&ZEM3_line_direction) line_direction = ZEM3_line_direction;
    decltype(&ZEM3_plane_point) plane_point = ZEM3_plane_point;
    decltype(&ZEM3_plane_normal) plane_normal = ZEM3_plane_normal;
    decltype(&ZEM3_cylinder_center) cylinder_center = ZEM3_cylinder_center;
    decltype(&ZEM3_cylinder_axis) cylinder_axis = ZEM3_cylinder_axis;
    decltype(&ZEM3_cylinder_radius) cylinder_radius = ZEM3_cylinder_radius;
    decltype(&ZEM3_circle_center) circle_center = ZEM3_circle_center;
    decltype(&ZEM3_circle_axis) circle_axis = ZEM3_circle_axis;
    decltype(&ZEM3_circle_radius) circle_radius = ZEM3_circle_radius;
    decltype(&ZEM3_sphere_center) sphere_center = ZEM3_sphere_center;
    decltype(&ZEM3_sphere_radius) sphere_radius = ZEM3_sphere_radius;
    decltype(&ZEM3_transform) transform = ZEM3_transform;
    decltype(&ZEM3_set_radius) set_radius = ZEM3_set_radius;
    decltype(&ZEM3_dof_of_set) dof_of_set = ZEM3_dof_of_set;
    decltype(&ZEM3_g_status) g_status = ZEM3_g_status;
    decltype(&ZEM3_new_underdefined_status) new_underdefined_status = ZEM3_new_underdefined_status;
    decltype(&ZEM3_dimension_type) dimension_type = ZEM3_dimension_type;
    decltype(&ZEM3_dimension_value) dimension_value = ZEM3_dimension_value;
    decltype(&ZEM3_dimension_align) dimension_align = ZEM3_dimension_align;
    decltype(&ZEM3_dimension_half_space) dimension_half_space = ZEM3_dimension_half_space;
    decltype(&ZEM3_dimension_point) dimension_point = ZEM3_dimension_point;
    decltype(&ZEM3_dimension_point_update) dimension_point_update = ZEM3_dimension_point_update;
    decltype(&ZEM3_angle_axis) angle_axis = ZEM3_angle_axis;
    decltype(&ZEM3_d_status) d_status = ZEM3_d_status;
    decltype(&ZEM3_variable_new_value) variable_new_value = ZEM3_variable_new_value;
    decltype(&ZEM3_v_status) v_status = ZEM3_v_status;
};

zem3_callback_table& zem3_callbacks();
// Back to the defaults.
void reset_zem3_callbacks();

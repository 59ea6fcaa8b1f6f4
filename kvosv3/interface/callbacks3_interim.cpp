// Interim: the application callbacks answer neutral values until the am
// classes that answer them exist: no geometry kind and no constraint type (so
// the engine reads "no geometry" and "no value"), nothing written into out
// parameters, zero radii and values, no help point, no axis, and reports that
// change nothing. The debug transmit file is not written yet: the call
// answers 0 (not written).

#include "interface/callbacks3.h"
#include "interface/transmit3.h"

#include "interface/zem3_codes.h"

int ZEM3_g_identify(void*) { return -1; }
void ZEM3_point_point(double*, void*) {}
void ZEM3_line_point(double*, void*) {}
void ZEM3_line_direction(double*, void*) {}
void ZEM3_plane_point(double*, void*) {}
void ZEM3_plane_normal(double*, void*) {}
void ZEM3_cylinder_center(double*, void*) {}
void ZEM3_cylinder_axis(double*, void*) {}
double ZEM3_cylinder_radius(void*) { return 0.0; }
void ZEM3_circle_center(double*, void*) {}
void ZEM3_circle_axis(double*, void*) {}
double ZEM3_circle_radius(void*) { return 0.0; }
void ZEM3_sphere_center(double*, void*) {}
double ZEM3_sphere_radius(void*) { return 0.0; }
int ZEM3_transform(const double*, void*) { return ZEM3_NOT_DONE; }
int ZEM3_set_radius(double, void*) { return ZEM3_NOT_DONE; }
int ZEM3_dof_of_set(void*) { return ZEM3_DOF_ALL; }
void ZEM3_g_status(int, int, void*) {}
void ZEM3_new_underdefined_status(int, int, void*) {}
int ZEM3_dimension_type(void*) { return -1; }
double ZEM3_dimension_value(void*) { return 0.0; }
int ZEM3_dimension_align(void*) { return ZEM3_ALIGNMENT_NOT_SPECIFIED; }
int ZEM3_dimension_half_space(void*, void*) { return ZEM3_HALF_SPACE_NOT_SPECIFIED; }
int ZEM3_dimension_point(double*, void*, void*) { return ZEM3_NOT_APPROPRIATE; }
void ZEM3_dimension_point_update(double*, void*, void*) {}
void* ZEM3_angle_axis(void*) { return nullptr; }
void ZEM3_d_status(int, int, void*) {}
int ZEM3_variable_new_value(double, void*) { return ZEM3_NOT_DONE; }
void ZEM3_v_status(int, int, void*) {}

int write_transmit_file3(system_core3&, const char*) { return 0; }

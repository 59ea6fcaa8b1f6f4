#pragma once
// The ordering and extent of geometry objects, and the reports and queries
// through which the engine talks to the application about them. Every
// callback goes through the frustum call sites (counted, and journalled when
// the current call is).

#include "interface/zem_codes.h"

struct bounding_box;
class internal_dimension;
class node_geometry;

// 1 or -1, never 0: types, then positions, radii and directions with the
// current resolution as slack, then the application pointers.
int compare_geometries(node_geometry* g1, node_geometry* g2);
// The same order without the application pointers: 0 where only they would
// decide (coinciding values, parametric curves).
int compare_geometry_values(node_geometry* g1, node_geometry* g2);
// Adds the extent of g: points, line points, circle and ellipse squares, the
// samples of a parametric curve (over 0 to 2 pi without limits), a variable as
// the point (v, v); nothing for a set.
void add_geometry_to_box(node_geometry* g, bounding_box& box);

// The freedoms in which g seen through its second node transform differs from
// g seen through its first (the mask of rigid_fit.h). The node-transform mode
// of the current settings is 2, then 1, while it reads, and restored after.
int moved_freedom_mask(node_geometry* g);

// Pushes a solved geometry to the application: its placement when it moved,
// then the radii its scales changed. 1, or 0 when the application refused a
// change (a radius outside what it accepts): the record then does not hold
// the solved geometry, and the caller is to treat the result as not applied.
int report_geometry_result(node_geometry* g);
// ZEM_g_status / ZEM_new_underdefined_status when the values differ and g has
// an application pointer.
void report_g_status(int previous, int next, node_geometry* g);
void report_underdefined_status(int previous, int next, node_geometry* g);
// ZEM_parametric_regenerate for g's curve; nothing without an application curve.
void ask_parametric_regenerate(node_geometry* g);
ZEM_d_type ask_dimension_type(void* application_dimension);
// Which ends of a dimension get a help point (bit 1 on g1, 2 on g2). The
// application is asked (ZEM_dimension_point) only for a curve-shaped,
// non-parametric end of an application dimension.
int ask_dimension_points(void* application_dimension, internal_dimension* engine_dimension, int d_type,
                         node_geometry* g1, node_geometry* g2);

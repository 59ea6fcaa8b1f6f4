#pragma once
// The geometry moves on geometry objects: each reads the object into its held
// values (the accessors without the transform) beside a copy of its active
// node transform, makes the move on those values (geometry_moves.h,
// rigid_fit.h, skew_scaling.h) and writes the active transform back. Only the
// parts a move needs of the object's type are read, so an object that asks
// the application on every call makes no needless callbacks. Callers hold a
// node-transform mode of 1 or 2; without an active transform nothing moves.

#include "geometry/placed_geometry.h"
#include "geometry/skew_scaling.h"
#include "geometry/uniform_scaling.h"
#include "model/transform2.h"
#include "model/vector2.h"

class frustum_geometry;

// The numerical solver's freedom record of one geometry, its leading fields
// in order: the geometry, the centre its rotation freedom turns about, the
// angle scale its rotation steps are divided by. The solver's full record
// starts with these (derives from this one), and a g_node's numeric entry
// points at it.
struct freedom_record {
    frustum_geometry* geometry = nullptr;
    vector2 centre;
    double angle_scale = 1.0;
};

// The parts of a geometry object a move reads.
enum moved_parts {
    MOVE_READ_POSITION = 1,   // point, line point, centre, the position of other types
    MOVE_READ_DIRECTION = 2,  // line, ellipse and parametric curve direction
    MOVE_READ_RADIUS = 4,     // circle radius, ellipse major radius
    MOVE_READ_MINOR = 8,      // ellipse minor radius
    MOVE_READ_ALL = 15
};

// The asked parts held by g (parts its type lacks stay at their defaults) and
// its active transform (the identity when the mode has none).
placed_geometry read_placed_geometry(frustum_geometry& g, int parts = MOVE_READ_ALL);
// Writes p's active transform into g's; nothing when the mode has none.
void write_active_transform(frustum_geometry& g, const placed_geometry& p);

void compose_into_node_transform(const transform2& t, frustum_geometry& g);
void scale_node_by(const uniform_scaling& s, frustum_geometry& g);
void map_node_by(const skew_scaling& m, frustum_geometry& g);
// One numerical step v[0 .. n-1] of the record's geometry; moves the
// record's centre with ellipses, parametric curves and sets.
void apply_freedom_step(freedom_record& record, const double* v, int n);

void align_node_parallel(frustum_geometry& g, frustum_geometry& other);
void align_node_parallel_with_sense(frustum_geometry& g, frustum_geometry& other, int flags);
void align_node_perpendicular(frustum_geometry& g, frustum_geometry& other);
void align_node_perpendicular_with_sense(frustum_geometry& g, frustum_geometry& other, int code, int flag);
void make_node_identical(frustum_geometry& g, frustum_geometry& other);
void translate_node_onto(frustum_geometry& g, frustum_geometry& other);
void scale_node_radius_to(frustum_geometry& g, frustum_geometry& other);
void scale_node_major_radius_to(frustum_geometry& g, frustum_geometry& other);
void scale_node_minor_radius_to(frustum_geometry& g, frustum_geometry& other);
// axis: a line geometry, read as seen.
void mirror_node(frustum_geometry& g, frustum_geometry& reference, frustum_geometry& axis, int sense);
void reflect_node_in_line(frustum_geometry& g, frustum_geometry& axis);
void move_node_onto(frustum_geometry& g, frustum_geometry& target, int flags);
void perturb_geometry(frustum_geometry& g, double step, double scale);

// fit_transform on geometry objects (g3 and g4 both given or both null).
int fit_transform(transform2& t, frustum_geometry& g1, frustum_geometry& g2, frustum_geometry* g3,
                  frustum_geometry* g4, int rotate);
// skew_scaling::fit on geometry objects, read as seen; null geometries stay
// null.
int fit_skew_scaling(skew_scaling& m, frustum_geometry* g1, frustum_geometry* g2, double a, int sense1,
                     frustum_geometry* g3, frustum_geometry* g4, double b, int sense2, frustum_geometry* g5,
                     frustum_geometry* g6, double phi, int type, int line_mode);

/*
 * Runs the ellipse computations on geometry objects by first reading each object into plain values
 * and then calling the overload of the same name. Computations that do not depend on the centre
 * read the shape alone; the others read the placed ellipse. The closest-pair functions also turn
 * help locations into plain ends and back, writing results only after the plain computation has
 * finished. A parametric partner in a refinement is passed on to the curve search instead.
 */
#include "geometry/ellipse_objects.h"

#include "geometry/geometry_object_values.h"
#include "geometry/geometry_object_curves.h"
#include "model/help_location.h"
#include "model/node_geometry.h"

namespace {

// The shape alone: the computations relative to the centre do not read it.
ellipse_values shape_of(frustum_geometry& e) { return read_ellipse_values(e, 0); }

// Reads the centre as well, for computations that compare the ellipse with outside points or
// geometry.
ellipse_values placed(frustum_geometry& e) { return read_ellipse_values(e, 1); }

}  // namespace

vector2 ellipse_major_axis(frustum_geometry& e) { return ellipse_major_axis(shape_of(e)); }

vector2 ellipse_minor_axis(frustum_geometry& e) { return ellipse_minor_axis(shape_of(e)); }

void ellipse_axes(frustum_geometry& e, vector2& major_axis, vector2& minor_axis)
{
    ellipse_axes(shape_of(e), major_axis, minor_axis);
}

// Needs the placed ellipse because the result is a position; the tangent below is a direction and
// makes do with the shape.
vector2 ellipse_point_at(frustum_geometry& e, double angle) { return ellipse_point_at(placed(e), angle); }

vector2 ellipse_tangent_at(frustum_geometry& e, double angle) { return ellipse_tangent_at(shape_of(e), angle); }

// v is already relative to the centre, so the centre need not be read. A caller with a point must
// subtract the centre first.
double ellipse_angle_of(frustum_geometry& e, const vector2& v) { return ellipse_angle_of(shape_of(e), v); }

void ellipse_angle_frame(frustum_geometry& e, double angle, vector2& de_da, vector2* dt_da, vector2& de_db,
                         vector2* dt_db)
{
    ellipse_angle_frame(shape_of(e), angle, de_da, dt_da, de_db, dt_db);
}

void ellipse_angle_frame2(frustum_geometry& e, double angle, vector2& d_aa, vector2& d_bb, vector2& d_ab,
                          vector2* d_at, vector2* d_bt)
{
    ellipse_angle_frame2(shape_of(e), angle, d_aa, d_bb, d_ab, d_at, d_bt);
}

double ellipse_foot_angle(const vector2& q, double start, frustum_geometry& e, int* failed)
{
    return ellipse_foot_angle(q, start, placed(e), failed);
}

double ellipse_nearest_angle(const vector2& q, frustum_geometry& e, int* failed)
{
    return ellipse_nearest_angle(q, placed(e), failed);
}

double ellipse_point_distance(const vector2& q, frustum_geometry& e) { return ellipse_point_distance(q, placed(e)); }

double ellipse_signed_distance(const vector2& q, frustum_geometry& e)
{
    return ellipse_signed_distance(q, placed(e));
}

vector2 ellipse_nearest_point(const vector2& q, frustum_geometry& e, int* failed)
{
    return ellipse_nearest_point(q, placed(e), failed);
}

double ellipse_closest_angle(const vector2& q, frustum_geometry& e, int* failed)
{
    return ellipse_closest_angle(q, placed(e), failed);
}

int try_ellipse_closest_angle(const vector2& q, frustum_geometry& e, double& angle)
{
    return try_ellipse_closest_angle(q, placed(e), angle);
}

double ellipse_chord_angle(const vector2& q, const vector2& f, frustum_geometry& e, double start)
{
    return ellipse_chord_angle(q, f, placed(e), start);
}

double ellipse_line_angle(frustum_geometry& e, const vector2& line_point, const vector2& line_direction)
{
    return ellipse_line_angle(placed(e), line_point, line_direction);
}

int ellipse_pair_start(frustum_geometry& e1, frustum_geometry& e2, double& t1, double& t2)
{
    // Read into a local first, which fixes the order: C++ does not specify in which order two
    // reads inside one argument list would run.
    const ellipse_values first = placed(e1);
    return ellipse_pair_start(first, placed(e2), t1, t2);
}

int ellipse_pair_solve(frustum_geometry& e1, frustum_geometry& e2, double t1_start, double t2_start, double& t1,
                       double& t2)
{
    const ellipse_values first = placed(e1);
    return ellipse_pair_solve(first, placed(e2), t1_start, t2_start, t1, t2);
}

int ellipse_closest_points(frustum_geometry& e, frustum_geometry& other, help_location& on_ellipse,
                           help_location& on_other)
{
    const ellipse_values values = placed(e);
    const plain_geometry o = read_plain_geometry(other, READ_ANALYTIC);
    closest_end end_e;
    closest_end end_o;
    // The ends are locals, so on failure neither help location has been touched.
    if (!ellipse_closest_points(values, o, end_e, end_o))
        return 0;
    write_closest_end(on_ellipse, end_e, ZEM_ELLIPSE);
    // The end is written under the type of the other object. For an ellipse it carries both an
    // angle and a point; for a point, line or circle the computation sets just the point.
    write_closest_end(on_other, end_o, other.type);
    return 1;
}

void ellipse_project(vector2& on_ellipse, vector2& on_other, frustum_geometry& other, frustum_geometry& e,
                     int* failed)
{
    // The position of other serves as the fallback point when no pair is found, so it is needed
    // even for a type the closest-pair computation does not handle.
    const plain_geometry o = read_plain_geometry(other, READ_ALL);
    ellipse_project(on_ellipse, on_other, o, placed(e), failed);
}

int ellipse_refine_closest(frustum_geometry& e, help_location& start_on_ellipse, frustum_geometry& other,
                           help_location& start_on_other, help_location& on_ellipse, help_location& on_other)
{
    // The curve search takes the curve first, so starts and results are both handed over in
    // swapped order.
    if (other.type == ZEM_PARAMETRIC)
        return curve_refine_closest(other, start_on_other, e, start_on_ellipse, on_other, on_ellipse);
    // Both starts are read before any result is written, so a location can be start and result at
    // once.
    const closest_end start_e = read_closest_end(start_on_ellipse);
    const closest_end start_o = read_closest_end(start_on_other);
    const ellipse_values values = placed(e);
    const plain_geometry o = read_plain_geometry(other, READ_ANALYTIC);
    // Beginning from the starts keeps what the refinement leaves alone, such as the parameter of
    // the other end for a point, line or circle.
    closest_end end_e = start_e;
    closest_end end_o = start_o;
    const int found = ellipse_refine_closest(values, start_e, o, start_o, end_e, end_o);
    // The pair search of two ellipses leaves its starts in the outputs when it
    // fails, and they are written as well.
    if (found || other.type == ZEM_ELLIPSE) {
        write_closest_end(on_ellipse, end_e, ZEM_ELLIPSE);
        write_closest_end(on_other, end_o, other.type);
    }
    // Still 0 after a failed ellipse pair, although both locations were written; the answer, not
    // the locations, tells whether the search succeeded.
    return found;
}

#pragma once
// Yes/no tests on geometry read into plain values (1 true, 0 false), the
// mirror formulas, the ordering of two geometries, extents, and the rules that
// decide which results are reported to the application. Tolerances are passed
// in (linear, angular) unless a test names a value of the current settings.

#include "geometry/plain_geometry.h"
#include "model/bounding_box.h"
#include "model/transform2.h"
#include "model/vector2.h"

#include <cstdint>

// Type tables.
int is_direction_type(int type);
int has_curve_shape(int type);
int type_freedoms(int type);
int type_position_freedoms(int type);
// The shape group: 0 point-like (point, circles), 1 line, 3 curves, else the type.
int type_kind(int type);

// |dot(v, direction)| < the current res_angular; v is not normalised.
int is_perpendicular_to_vector(const vector2& v, const vector2& direction);
int are_parallel(const vector2& d1, const vector2& d2, double angular);
int are_perpendicular(const vector2& d1, const vector2& d2, double angular);
// Writes the crossing of the two lines and answers 1; 0 (out untouched) when
// |cross(d1, d2)| is not above the current res_angular.
int intersect_lines(const vector2& p1, const vector2& d1, const vector2& p2, const vector2& d2, vector2& out);
int positions_coincide(const vector2& p1, const vector2& p2, double linear);
// By the type of g1 only: circle radii, or both ellipse radii; 0 for other types.
int radii_equal(const plain_geometry& g1, const plain_geometry& g2, double tolerance);
int major_radii_equal(const plain_geometry& g1, const plain_geometry& g2, double tolerance);
int minor_radii_equal(const plain_geometry& g1, const plain_geometry& g2, double tolerance);

// Points, lines, circles and ellipses; different types only when both are
// circle types. A parametric curve is identical to another only when both
// carry the same curve and same_rigid_placement holds, which these values do
// not describe: 0 here.
int geometries_identical(const plain_geometry& g1, const plain_geometry& g2, double linear, double angular);
// T2 followed by the inverse of T1 is a rigid identity (scales ignored).
int same_rigid_placement(const transform2& t1, const transform2& t2);
// Incidence; writes the point's distance to distance when given (different
// types only, the lower type a point).
int geometry_on_geometry(const plain_geometry& g1, const plain_geometry& g2, double* distance, double linear,
                         double angular);
int geometries_touch(const plain_geometry& g1, const plain_geometry& g2, double tolerance);
// With the current res_linear and res_angular.
int kinds_coincide(const plain_geometry& g1, const plain_geometry& g2);
// m equidistant from two points or from two lines.
int is_midpoint_of(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& m, double tolerance);
int distances_equal(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& g3,
                    const plain_geometry& g4, double linear, double angular);

// Mirror images in the line through a with unit direction d.
vector2 mirror_point_in_line(const vector2& p, const vector2& a, const vector2& d);
vector2 mirror_direction_in_line(const vector2& v, const vector2& d);
// The mirror image of a line in the axis (a fixed line of the same values).
plain_geometry mirror_line_in_line(const plain_geometry& line, const plain_geometry& axis);
int are_symmetric(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& axis, double linear,
                  double angular);
int symmetric_offsets(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& axis, double linear,
                      double angular);
int symmetric_directions(const plain_geometry& g1, const plain_geometry& g2, const plain_geometry& axis,
                         double tolerance);

// 1 or -1, never 0; the application pointers (as unsigned integers) decide
// between geometries that agree on every compared value.
int compare_geometries(const plain_geometry& g1, std::uintptr_t application1, const plain_geometry& g2,
                       std::uintptr_t application2);

// The extent of a point (also a variable placed at (v, v)), line point,
// circle or ellipse; a parametric curve adds its samples
// (curve_sample_parameters), a set nothing.
void add_geometry_extent(const plain_geometry& g, bounding_box& box);
// The parameters at which a curve's extent is sampled: start, start + step,
// ... while not beyond end, step a quarter of the range; at most five. None
// when start > end or a limit is not finite; one when the range is empty.
int curve_sample_parameters(double start, double end, double* out);

// Which results a solved geometry reports, in this order.
enum geometry_report {
    REPORT_TRANSFORM = 1,     // the placement is not a rigid identity
    REPORT_RADIUS = 2,        // circle radius or ellipse major radius (scale1 not 1)
    REPORT_MINOR_RADIUS = 4   // ellipse minor radius (scale2 not 1)
};
int geometry_result_reports(int type, const transform2& placement);

// Where a dimension is made from.
enum dimension_source {
    DIMENSION_NONE = 0,
    DIMENSION_APPLICATION = 1,
    DIMENSION_ENGINE_WITH_HELP_POINTS = 2,   // an engine-made dimension whose help-point query answers 1
    DIMENSION_ENGINE_WITHOUT_HELP_POINTS = 3
};
// d_types that have help points on curve-shaped ends (distance, coincidence
// between a curve and a non-curve, tangency); 0 when none can.
int help_points_possible(int d_type, int type1, int type2);
// The ends of a dimension that get a help point: bit 1 for g1, 2 for g2.
// ask_application(end) is called (end 1 or 2) for an application dimension's
// curve-shaped, non-parametric end and answers ZEM_dimension_point's value.
template <class ask_function>
int dimension_points_mask(int source, int d_type, int type1, int type2, ask_function ask_application)
{
    if (source == DIMENSION_NONE || source == DIMENSION_ENGINE_WITHOUT_HELP_POINTS)
        return 0;
    if (!help_points_possible(d_type, type1, type2))
        return 0;
    int mask = 0;
    const int types[2] = {type1, type2};
    for (int end = 1; end <= 2; ++end) {
        const int type = types[end - 1];
        if (!has_curve_shape(type))
            continue;
        if (type == ZEM_PARAMETRIC || source != DIMENSION_APPLICATION || ask_application(end) == 0)
            mask |= end;
    }
    return mask;
}

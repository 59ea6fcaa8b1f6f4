#pragma once
// Dimension help points on plain values: where a dimension attaches to its
// geometries, solved so that the attachment honours its help points, its
// configuration code and its value.
//
// A help location is held as a closest_end: point geometry (point, line,
// circle types) by its point, an ellipse or parametric curve by its parameter
// (the point then follows the parameter). A dimension end's help data is read
// by the caller into dimension_end_data, its help data on the two geometries
// of the call in the order of the call.

#include "geometry/closest_points.h"
#include "geometry/parametric_curve.h"
#include "interface/zem_codes.h"
#include "model/vector2.h"

// What a dimension end says of its help data on one geometry.
struct help_end_data {
    int has_location = 0;    // the end has a help location on the geometry
    vector2 point;           // its help point, mapped by the geometry's active transform where that applies
    double parameter = 0.0;  // its help parameter (ellipse, parametric curve)
    int parameter_set = 0;   // the end's answer when asked for the help parameter
};

struct dimension_end_data {
    int d_type = ZEM_DISTANCE;
    double value = 0.0;  // the end's current value
    // Bit value 1: applied with the sign reversed; 2: the first end's side is
    // flipped; 4: the second end's side is flipped.
    int sign_flags = 0;
    int side = 0;                 // the side word recorded when the dimension was analysed
    int help_location_count = 0;  // 0: the end has no help points at all
    help_end_data on[2];          // on the call's first and second geometry

    // The same end seen with the two geometries exchanged (the flags name the
    // dimension's ends and stay).
    dimension_end_data exchanged() const;
    int has_help_on_either() const { return on[0].has_location || on[1].has_location; }
};

// Help locations on values.
int is_point_location_type(int type);
// A new help location for g: its position, parameter 0.
closest_end fresh_help_location(const geometry_values& g);
vector2 help_location_point(const geometry_values& g, const closest_end& h);
// A point location takes p; an ellipse location the angle of p about the
// centre; a parametric-curve location is left as it is.
void set_help_location_point(const geometry_values& g, closest_end& h, const vector2& p);
// A parameter location takes t (a bounded curve's clamped to its limits); a
// point location is left as it is.
void set_help_location_parameter(const geometry_values& g, closest_end& h, double t);

// The end's help location on g (snapped onto g) and 1; without one the
// position of g and 0.
int dimension_help_location(const geometry_values& g, const help_end_data& end, closest_end& out);
// The same, a point location whose side flag is set (bit value 2 for the
// first end, 4 for the second) taking the opposite side of the circle first.
int refreshed_help_location(const geometry_values& g, const help_end_data& end, int sign_flags, int first,
                            closest_end& out);
vector2 dimension_help_point(const geometry_values& g, const help_end_data& end);

// Curve parameters of an end.
int end_parameter_on_curve(double& t, const geometry_values& g, const dimension_end_data& end,
                           const geometry_values& other);
// end may be null.
int closest_parameters(double& t, const geometry_values& g1, const dimension_end_data* end,
                       const geometry_values& g2);
int curve_pair_parameters(double& t1, double& t2, const geometry_values& g1, const geometry_values& g2,
                          const dimension_end_data& end);

// Results of the help-point solve and of configuration_match.
enum help_point_result {
    HELP_POINTS_FAILED = 0,
    HELP_POINTS_MISMATCH = 1,   // the help points do not realise the code
    HELP_POINTS_REVERSED = 2,   // they realise it with the direction reversed
    HELP_POINTS_MATCH = 3       // both attachment points set / the code realised
};

int help_point_solve(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end, int code,
                     closest_end& help1, closest_end& help2);
int help_points_attach(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                       int code, closest_end& help1, closest_end& help2);
// mode 0 compares; modes 1-4 compare with the centre-line bit masked out, 2-4
// first moving attachment points to their antipodes (the moves persist, so
// modes 1, 2, 3, 4 in turn try none, first, both, second flipped).
int configuration_match(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                        int code, closest_end& help1, closest_end& help2, int mode);
// -1 or 1: attachment points whose signed distance is value; 0 when none.
int match_dimension_value(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                          int code, double value, closest_end& help1, closest_end& help2);
int solve_help_configuration(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                             int code, closest_end& help1, closest_end& help2);
// New help locations for an end after a solve: answers which of them to store
// into the end (bit value 1 on g1, 2 on g2; 0 when the end has none on either).
int refreshed_dimension_help_points(const geometry_values& g1, const geometry_values& g2,
                                    const dimension_end_data& end, int code, int use_value, double value,
                                    closest_end& help1, closest_end& help2);
// The distance the dimension sees (g1 and g2 exchanged when first is 0);
// negative when the measurement failed: -(res_linear / res_angular) when the
// closest pair was not found, -res_linear when the help-point solve failed.
double help_point_distance(int code, const geometry_values& g1, const geometry_values& g2, int first,
                           const dimension_end_data& end);
int dimension_pair_satisfied(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end,
                             int code, int first);
// Help data of end_a and end_b on the circle g.
int help_points_same_side(const geometry_values& g, const geometry_values& a, const geometry_values& b,
                          const help_end_data& end_a, const help_end_data& end_b);
int help_points_opposed(const geometry_values& g1, const geometry_values& g2, const dimension_end_data& end);
int help_points_agree(const geometry_values& g, const closest_end& h1, const closest_end& h2);
int triangle_help_points_agree(const geometry_values& g1, const geometry_values& g2, const geometry_values& g3,
                               const dimension_end_data& end12, const dimension_end_data& end23,
                               const dimension_end_data& end13, int code12, int code23, int code13);

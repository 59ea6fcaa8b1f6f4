#pragma once
// What the B-spline curve and surface records share: control points that must
// all name CARTESIAN_POINT records, knot lists and their check against degree
// and point count, the knot-type word, quasi-uniform knots, and the move of
// knots and homogeneous points between records and the framework's values
// (end multiplicities one lower in the framework).
//
// Every check takes the code it posts (ST_INCONS_SPLINE_CURVE_DATA or
// ST_INCONS_SPLINE_SURFACE_DATA), so curves and surfaces share it.

#include "entities/st_point.h"
#include "fh_curve.h"

// The knot source of a B-spline record or component: explicit lists or
// lists implied by the knot type.
class ST_KnotVecSpecifier {
public:
    virtual ~ST_KnotVecSpecifier() = default;
    virtual Cltn<int> multiplicities() const = 0;
    virtual Cltn<double> knots() const = 0;
};

// The next parenthesised list of references, each a CARTESIAN_POINT record;
// an unset entry ("$" or "*") posts the code.
void st_read_control_points(ST_StrToken& token, ST_NodeChart& chart, Cltn<ST_PointNode*>& points,
                            const char* code);
// " ( #a, #b )" (no trailing comma).
void st_write_control_points(BL_OStream& out, const ST_NodeChart& chart, const Cltn<ST_PointNode*>& points);

// The knot type: ".UNIFORM_KNOTS." 0, ".QUASI_UNIFORM_KNOTS." 1,
// ".PIECEWISE_BEZIER_KNOTS." 2, any other non-empty word 3 (".UNSPECIFIED."
// among them); an empty token posts BL_PARSE_ERROR.
int st_read_knot_type(ST_StrToken& token);
// " .UNIFORM_KNOTS." and so on; any other code " .UNSPECIFIED.".
void st_write_knot_type(BL_OStream& out, int knot_type);
// The knot type in debug texts: " UNIFORM_KNOTS " ... " UNSPECIFIED_KNOTS ".
const char* st_knot_type_debug_word(int knot_type);
// The curve form as " .UNSPECIFIED.," (with its comma).
void st_write_curve_form(BL_OStream& out, int form);

// The next list of multiplicities (each at least 1, else the code) and the
// next list of knots.
void st_read_multiplicities(ST_StrToken& token, Cltn<int>& multiplicities, const char* code);
void st_read_reals(ST_StrToken& token, Cltn<double>& values);
// " (a,b )" (values separated by "," without blank, no trailing comma).
void st_write_int_list(BL_OStream& out, const Cltn<int>& values);
void st_write_real_list(BL_OStream& out, const Cltn<double>& values);

// Posts the code unless degree >= 1, there are at least degree + 1 points,
// knots and multiplicities are as many and the multiplicities add up to
// points + degree + 1.
void st_check_spline_data(int degree, int n_points, const Cltn<int>& multiplicities, const Cltn<double>& knots,
                          const char* code);

// The quasi-uniform knots of a curve of the degree with the number of
// distinct knots, in record terms: multiplicities degree + 1, 1, ..., 1,
// degree + 1 and knots 0, 1, ..., n - 1. The lists are emptied first.
void st_quasi_uniform_knots(int degree, int n_distinct, Cltn<int>& multiplicities, Cltn<double>& knots);
// The number of distinct quasi-uniform knots over n points: n - degree + 1.
inline int st_quasi_uniform_count(int degree, int n_points) { return n_points - degree + 1; }

// Record knots to the framework's sequence (first and last multiplicity
// lowered by one); knots and multiplicities of different number post the code.
FH_KnotSeq st_framework_knots(int degree, const Cltn<int>& multiplicities, const Cltn<double>& knots,
                              const char* code);
// The framework's sequence to record knots (first and last multiplicity raised).
void st_record_knots(const FH_KnotSeq& sequence, Cltn<int>& multiplicities, Cltn<double>& knots);

// Homogeneous points from point records with the weights (null: all 1.0);
// points and weights of different number, a missing point or a weight that
// is not positive post the code.
FH_4dCPvector st_control_polygon(const Cltn<ST_PointNode*>& points, const Cltn<double>* weights, const char* code);
// Export: a new CARTESIAN_POINT at the homogeneous point's Cartesian place;
// a zero weight posts the code.
ST_PointNode* st_new_control_point(ST_NodeChart& chart, const FH_Pt4& point, const char* code);

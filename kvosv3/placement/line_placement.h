#pragma once
// The closed-form placement of a line (and of the axis of a cylinder or a
// circle): the entries are sorted into plane-like directions (A angular, Q
// otherwise), lines (L) and points (P), and the pattern of letters picks one
// leaf construction. Leaves work on a working line W, changed in place by the
// solves; the line placer then moves the record by one rigid motion.
//
// Leaves answer the placer's codes: measures a quality in [0, 1] or 2.0, -1.0,
// -2.0, -3.0; checks a branch code >= 0 or -1, -2, -3; solves 0 placed, 1 no
// closed form, 2 parallel and apart, 3 no meeting, 4 direction conflict, 5 not
// handled, 6 unsupported kind.

#include "placement/carriers3.h"
#include "placement/placement_set.h"

// The line placer's entry order: each entry's other_kind becomes its class (3
// an angular constraint or a plane, 1 a line, circle or cylinder, 0 a point or
// sphere) and the entry sifts forward: class 3, then 1, then 0; within a class
// drag entries first, then angular before non-angular; otherwise stable.
void order_line_entries(placement_set& set);
void sift_line_entry(placement_set& set, int i);

// Whether every entry value of the set is a finite number: a set with one
// that is not places nothing (measure -3.0, check -3, solve 5).
bool entry_values_finite(const placement_set& set);
// Whether a solved line (point and direction) is made of finite numbers.
bool line_finite(const line3& w);

// Coincident, concentric and the engine's kind 10.
int is_coincidence_kind(int d_type);
// Coincident and concentric only.
int is_coincident_or_concentric(int d_type);
// Entry i's value as a signed distance: negated when the side is 2 or more.
double signed_value(double value, int side);

// Line against points.
int line_solve_p(line3& w, const vector3& p0, double x0);
// The sine of the angle between the radial directions of p0 and p1 seen from
// the line's axis; 0.0 when either lies on it.
double line_radial_spread(const line3& w, const vector3& p0, const vector3& p1);
double line_measure_pp(const line3& w, const vector3& p0, const vector3& p1, int c0, int c1);
int line_check_pp(const line3& w, const vector3& p0, const vector3& p1, int k0, int k1);
int line_solve_pp(line3& w, vector3 p0, vector3 p1, double x0, double x1, int k0, int k1, int branch);
// The angle between a line through p0 and the join p0 p1 that puts p1 at
// distance |x| from it: 0 (angle unchanged or pi/2), 1 with the angle, -1
// when p1 is too close.
int angle_for_distance(double& angle, const vector3& p0, const vector3& p1, double x, int flag);
int circle_solve_p(circle3& c, const vector3& p0);
double circle_measure_pp(const circle3& c, const vector3& p0, const vector3& p1);
int circle_check_pp(const circle3& c, const vector3& p0, const vector3& p1);
int circle_solve_pp(circle3& c, const vector3& p0, const vector3& p1, double x0, double x1, int branch);

// Line against lines (L0, L1, L2; values signed by their sides as the leaves say).
int line_solve_l(line3& w, const line3& l0, double x0, int s0, const unit_vector3* along);
double line_measure_lp(const line3& w, const line3& l0, const vector3& p1);
int line_check_lp(const line3& w, const line3& l0, const vector3& p1);
int line_solve_lp_keep_direction(line3& w, const line3& l0, const vector3& p1, double x0, double x1, int drag,
                                 int s0, int bit);
int line_solve_lp(line3& w, const line3& l0, const vector3& p1, double x0, double x1, int drag, int s0, int branch);
double line_pair_measure(const line3& w, const line3& la, const line3& lb);
double line_measure_ll(const line3& w, const line3& l0, const line3& l1);
int line_check_ll_same_class(const line3& w, const line3& l0, const line3& l1);
int line_check_ll(const line3& w, const line3& l0, const line3& l1);
int line_solve_ll_general(line3& w, const line3& l0, const line3& l1, double x0, double x1, int drag, int s0,
                          int s1, int bit);
int line_solve_ll(line3& w, const line3& l0, const line3& l1, double x0, double x1, int drag, int s0, int s1,
                  int branch);
plane3 common_normal_plane(const line3& w, const line3& l, const vector3& q);
double line_measure_llp(const line3& w, const line3& l0, const line3& l1, const vector3& p2);
int line_check_llp(const line3& w, const line3& l0, const line3& l1, const vector3& p2, int k0, int k1);
int line_solve_llp(line3& w, const line3& l0, const line3& l1, const vector3& p2, double x0, double x1, double x2,
                   int k0, int k1, int s0, int s1, int branch);
double line_measure_lll(const line3& w, const line3& l0, const line3& l1, const line3& l2, int k0, int k1, int k2);
int line_check_lll(const line3& w, const line3& l0, const line3& l1, const line3& l2, int k0, int k1, int k2);
int line_solve_lll(line3& w, const line3& l0, const line3& l1, const line3& l2, double x0, double x1, double x2,
                   int k0, int k1, int k2, int branch);

// One angular constraint: d turned to the angle theta from a0 (keeping its
// class word), then the point and line constructions.
int line_solve_a(unit_vector3& d, const unit_vector3& a0, double theta);
int line_solve_ap(line3& w, const unit_vector3& a0, const vector3& p1, double theta, double x1);
int line_solve_al(line3& w, const unit_vector3& a0, const line3& l1, double theta, double x1, int s1,
                  const unit_vector3* along);
double line_measure_app(const line3& w, const vector3& p1, const vector3& p2);
int line_check_app(const line3& w, const unit_vector3& a0, const vector3& p1, const vector3& p2, int k1, int k2);
int line_solve_app(line3& w, const unit_vector3& a0, vector3 p1, vector3 p2, double theta, double x1, double x2,
                   int k1, int k2, int branch);
double line_measure_alp(const line3& w, const unit_vector3& a0, const line3& l1, const vector3& p2, int k2);
int line_check_alp(const line3& w, const unit_vector3& a0, const line3& l1, const vector3& p2, int k2);
int line_solve_alp(line3& w, const unit_vector3& a0, const line3& l1, const vector3& p2, double theta, double x1,
                   double x2, int k2, int drag, int s1, int branch);
double line_measure_all(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2);
int line_check_all(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2);
int line_solve_all(line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, double theta, double x1,
                   double x2, int drag, int s1, int s2, int branch);
double line_measure_allp(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3,
                         int k1, int k2);
int line_check_allp(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3,
                    int k1, int k2);
int line_solve_allp(line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3, int k1,
                    int k2, double theta, double x1, double x2, double x3, int s1, int s2, int branch);
double line_measure_alll(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const line3& l3);
int line_check_alll(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const line3& l3);
int line_solve_alll(line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const line3& l3, double theta,
                    double x1, double x2, double x3, int s1, int s2, int s3, int branch);

// Two angular constraints: the direction at angles t0 from a0 and t1 from a1
// (flag picks the mirror one), then the point, line and plane constructions.
double line_measure_aa(const unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1);
int line_check_aa(const unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1);
int line_solve_aa(unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1, double t0, double t1, int flag);
int line_solve_aap(line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2, double t0,
                   double t1, double x2, int flag);
double line_measure_aapp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2,
                         const vector3& p3);
int line_check_aapp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2,
                    const vector3& p3);
int line_solve_aapp(line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2, const vector3& p3,
                    double t0, double t1, double x2, double x3, int branch);
int line_solve_aal(line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2, double t0, double t1,
                   double x2, int s2, const unit_vector3* along, int flag);
double line_measure_aalp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                         const vector3& p3);
int line_check_aalp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                    const vector3& p3);
int line_solve_aalp(line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2, const vector3& p3,
                    double t0, double t1, double x2, double x3, int drag, int s2, int branch);
double line_measure_aall(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                         const line3& l3);
int line_check_aall(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                    const line3& l3);
int line_solve_aall(line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2, const line3& l3,
                    double t0, double t1, double x2, double x3, int drag, int s2, int s3, int branch);
int line_solve_aaq(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, double t0,
                   double t1, double x2, int s2, int flag);
double line_measure_aaqp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                         const vector3& p3);
int line_check_aaqp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                    const vector3& p3);
int line_solve_aaqp(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, const vector3& p3,
                    double t0, double t1, double x2, double x3, int s2, int branch);
double line_measure_aaql(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                         const line3& l3);
int line_check_aaql(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                    const line3& l3);
int line_solve_aaql(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, const line3& l3,
                    double t0, double t1, double x2, double x3, int s2, int s3, int branch);
int line_solve_aaqq(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, const plane3& q3,
                    double t0, double t1, double x2, double x3, int s2, int s3, int flag);

// The plane operations the angular and line cases share: q a plane, x its
// distance (negated for sides above 1), y a distance from a point or line.
int line_to_plane_distance(line3& w, const plane3& q, double x, int s);
int line_into_two_planes(line3& w, const plane3& qa, const plane3& qb, double xa, double xb, int sa, int sb);
int line_in_plane_at_point_distance(line3& w, const plane3& q, const vector3& p, double x, double y, int s, int bit);
int line_in_plane_at_line_distance(line3& w, const plane3& q, const line3& l, double x, double y, int s, int t,
                                   int bit);
double plane_pair_measure(const plane3& qa, const plane3& qb);
double line_plane_point_measure(const line3& w, const plane3& q, const vector3& p);
double line_plane_line_measure(const line3& w, const plane3& q, const line3& l);
int line_plane_point_branch(const line3& w, const plane3& q, const vector3& p);

// An angle and a plane.
int line_solve_aq(line3& w, const unit_vector3& a0, const plane3& q1, double theta, double x1, int s1);
double line_measure_aqp(const line3& w, const plane3& q1, const vector3& p2, int k1, int k2);
int line_check_aqp(const line3& w, const unit_vector3& a0, const plane3& q1, const vector3& p2);
int line_solve_aqp(line3& w, const unit_vector3& a0, const plane3& q1, const vector3& p2, double theta, double x1,
                   double x2, int s1, int bit);
int line_solve_aqq(line3& w, const unit_vector3& a0, const plane3& q1, const plane3& q2, double theta, double x1,
                   double x2, int s1, int s2);
int line_solve_aql(line3& w, const unit_vector3& a0, const plane3& q1, const line3& l2, double theta, double x1,
                   double x2, int s1, int s2, int drag, int branch);
double line_measure_aqpp(const line3& w, const plane3& q1, const vector3& p2, const vector3& p3);
int line_check_aqpp(const line3& w, const plane3& q1, const vector3& p2, const vector3& p3);
int line_solve_aqpp(line3& w, const unit_vector3& a0, const plane3& q1, const vector3& p2, const vector3& p3,
                    double theta, double x1, double x2, double x3, int s1, int branch);
double line_measure_aqlp(const line3& w, const plane3& q1, const line3& l2, const vector3& p3);
int line_check_aqlp(const line3& w, const plane3& q1, const line3& l2, const vector3& p3);
int line_solve_aqlp(line3& w, const unit_vector3& a0, const plane3& q1, const line3& l2, const vector3& p3,
                    double theta, double x1, double x2, double x3, int s1, int branch);
double line_measure_aqll(const line3& w, const plane3& q1, const line3& l2, const line3& l3, int k2, int k3);
int line_check_aqll(const line3& w, const plane3& q1, const line3& l2, const line3& l3, int k2, int k3);
int line_solve_aqll(line3& w, const unit_vector3& a0, const plane3& q1, const line3& l2, const line3& l3,
                    double theta, double x1, double x2, double x3, int k2, int k3, int s1, int s2, int s3, int branch);

// The cases of the tree that begin with an angular entry other than A, A P,
// A L and A Q (placement/line_angle_cases3.cpp).
struct line_case3;
double line_angular_measure(const line_case3& c);
int line_angular_check(const line_case3& c);
int line_angular_solve(line_case3& c);

// The sorted entries with their letters, the working line and the pattern
// code of the case tree.
struct line_case3 {
    placement_set* set = nullptr;
    line3 w;
    char letters[placement_set::max_entries + 1] = {};
    int count = 0;

    vector3 point(int i) const { return set->point_of(i); }
    line3 line(int i) const { return set->line_of(i); }
    plane3 plane(int i) const { return set->plane_of(i); }
    unit_vector3 direction(int i) const { return set->plane_of(i).direction; }
    double value(int i) const { return set->value(i); }
    int kind(int i) const { return set->constraint_kind(i); }
    int side(int i) const { return set->side(i); }
    int drag(int i) const { return set->is_drag(i); }
    const unit_vector3* along(int i) const { return set->direction(i); }
    int branch() const { return set->branch_code(); }
    bool is(const char* pattern) const;
};

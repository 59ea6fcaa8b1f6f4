#pragma once
// What the point placer's measure, check and solve share: the order of the
// entries (planes, then line-likes, then point-likes), the circle plane Q of
// a point coincident with a circle, and the branch leaves the solve reads
// back.

#include "placement/carriers3.h"
#include "placement/placement_set.h"

// The unit gradient of one constraint on the point: state 0 a gradient, 1 the
// point lies on the constraint's line (normal is the line's direction), 2 no
// direction (the point sits on the centre it keeps a distance from).
struct constraint_gradient3 {
    unit_vector3 normal;
    int state = 0;

    static constraint_gradient3 from_point(const vector3& p, const vector3& a);
    static constraint_gradient3 from_line(const vector3& p, const line3& l);
    static constraint_gradient3 from_plane(const plane3& x);
    static constraint_gradient3 along_line(const line3& l);
    static int same_class(const constraint_gradient3& g, const constraint_gradient3& h);
};

double gradient_measure2(const constraint_gradient3& g, const constraint_gradient3& h);
double gradient_measure3(const constraint_gradient3& g, const constraint_gradient3& h, const constraint_gradient3& k);

void order_point_entries(placement_set& set);
// The plane of the first circle the point is coincident with; false when none.
bool circle_plane_of_set(plane3& out, const placement_set& set);
int puts_on_axis(int d_type, int kind);
// The sorted entry kinds as letters (P point-like, L line-like, X plane, ?
// anything else), at most four.
void point_pattern(const placement_set& set, char out[5]);

// The orientation bit of P about the line c0 c1 seen along w.
int orientation_bit(const vector3& c0, const vector3& w, const vector3& p, const vector3& c1);
// The normal of the plane through P, A0 and A1 (with the fallbacks of the
// two-point leaves).
unit_vector3 two_point_normal(const vector3& p, const vector3& a0, const vector3& a1);
int two_points_branch(const vector3& p, const vector3& a0, const vector3& a1);
int side_along_line(const vector3& p, const line3& l, const vector3& a, int drag);
int two_lines_branch(const vector3& p, const line3& l0, const line3& l1, int drag);

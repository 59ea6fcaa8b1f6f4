#pragma once
// The carrier records of the geometry kit: a line or a plane as a point with a
// unit direction (a plane's direction is its normal), a circle as its plane
// with a radius, a cylinder as its axis line with a radius, a sphere as a
// centre with a radius. Measurements, incidence tests, the sign tests that pick
// one of two mirror solutions, and the intersections the closed-form placer
// assembles its solutions from. Lengths are compared with the current linear
// resolution, directions with the current angular resolution.
//
// Constructions with two solutions take the one on the side of the value the
// output already holds, or obey a branch flag: present and non-zero the plus
// solution, present and zero the minus one.

#include "placement/vector3.h"

class geometry_cache3;
struct plane3;
struct circle3;
struct cylinder3;
struct sphere3;

// A geometry's carrier by kind (the ZEM3_ geometry kinds 0 point, 1 line,
// 2 circle, 3 plane, 4 cylinder, 5 sphere; anything else carries nothing), the
// form in which the incidence tests by kind take a geometry.
struct carrier3 {
    int kind = -1;
    vector3 point;
    unit_vector3 direction;
    double radius = 0.0;

    // The record's carrier at the current level.
    static carrier3 of(const geometry_cache3& g);
};

struct line3 {
    vector3 point;
    unit_vector3 direction;

    line3() = default;
    line3(const vector3& p, const unit_vector3& d) : point(p), direction(d) {}

    line3& set(const vector3& p, const unit_vector3& d)
    {
        point = p;
        direction.assign(d);
        return *this;
    }
    line3& assign(const line3& other) { return set(other.point, other.direction); }
    // The record's position and direction (with its class word); the offset
    // form adds the offset to the point and reverses the direction first when
    // reverse is non-zero.
    line3& set_from_g_node(const geometry_cache3& g);
    line3& set_from_g_node_offset(const geometry_cache3& g, int reverse, const vector3& offset);
    line3& translate(const vector3& v)
    {
        point = point + v;
        return *this;
    }

    // The foot of v on the line.
    vector3& project_point(vector3& out, const vector3& v) const;
    double distance_to_point(const vector3& v) const;
    // The direction from the line towards v (a perpendicular of the line when v
    // lies on it).
    unit_vector3& radial_direction(unit_vector3& out, const vector3& v) const;
    // The closest points on this line (out1) and on l (out2): 1, or 0 for
    // parallel lines with out1 = this point and out2 its foot on l.
    int closest_points(vector3& out1, vector3& out2, const line3& l) const;
    double distance_to_line(const line3& l) const;

    int passes_through(const vector3& v) const;
    int coincides(const line3& l) const;
    int lies_in_plane(const plane3& p) const;
    int lies_on_cylinder(const cylinder3& c) const;
    int is_incident_with(const carrier3& g) const;
    int is_incident_with(const geometry_cache3& g) const;

    // The signed separation from l along unit(d x d_l), or along the given
    // direction (may be null); a radial direction of l when d and d_l are
    // parallel.
    double signed_separation(const line3& l, const vector3* along) const;
    // Moves of the line with its direction kept (placement/line_moves3.cpp).
    // Each answers a small code, -1 when there is no such line (the line may
    // then have been moved towards the nearest admissible place).
    //
    // Distance |a| from v on the side it lies now: 1, or 2 when a is below
    // res_l (the line passes through v).
    int move_to_distance_from(const vector3& v, double a);
    // Distances |a| from u and |b| from v (side picks the mirror solution): 2,
    // or move_to_distance_from's answer when u and v are one point seen along d.
    int move_to_distances_from(const vector3& u, const vector3& v, double a, double b, int side);
    // Separation a from l, measured along the given direction (may be null):
    // 1, or 2 when parallel lines are made to coincide.
    int move_to_separation(const line3& l, double a, const unit_vector3* along);
    // Separations a from l1 and b from l2; choice (may be null) picks between
    // two solutions: 2, 1 when the lines are coplanar and the second holds.
    int move_to_separations(const line3& l1, const line3& l2, double a, double b, const int* choice);
    // Separation a from l and distance b from v (side picks the mirror one): 2.
    int move_to_separation_and_distance(const line3& l, const vector3& v, double a, double b, int side);
    // Moves the line (direction kept) to separation a from l (negated when
    // negate is set) with its point at offset b from the plane p: 2, or -1
    // when there is no such line.
    int move_to_separation_and_offset(const line3& l, const plane3& p, double a, double b, int negate);
    // The tangent of the circle (in its plane) nearest the line's direction,
    // on the far side of the centre when negate is set: 3.
    int set_tangent_to_circle(const circle3& c, int negate);
    // A common tangent of two circles of one plane (c1's axis); bits 0 and 1 of
    // the code negate the radii, bit 2 takes the other tangent: 4, or
    // set_tangent_to_circle's answer for concentric circles of one radius.
    int set_common_tangent(const circle3& c1, const circle3& c2, int code);
    // Which side of the lines a and b this line passes, as far as the used
    // ones tell: 1 or 0.
    int sign_against_pair(const line3& a, int use_a, const line3& b, int use_b) const;

    // (p - v) . (d x (d x d_l)) < -res_l.
    int side_negative(const line3& l, const vector3& v) const;
    // (c1 - c2) . (n_p x d) < -res_l, c1 and c2 the closest points with l.
    int pair_side_negative(const line3& l, const plane3& p) const;
    // d_l . ((q - p_l) x d) > -res_a, q the foot of l's point on this line.
    int skew_sense(const line3& l) const;

    // The meeting point of two lines: 0 when they meet (the midpoint of the
    // closest points), 1 when they coincide, -1 when they miss.
    int intersect_line(vector3& out, const line3& l) const;
};

struct plane3 {
    vector3 point;
    unit_vector3 direction;  // the unit normal

    plane3() = default;
    plane3(const vector3& p, const unit_vector3& n) : point(p), direction(n) {}

    plane3& set(const vector3& p, const unit_vector3& n)
    {
        point = p;
        direction.assign(n);
        return *this;
    }
    plane3& set_from_g_node(const geometry_cache3& g);
    plane3& set_from_g_node_offset(const geometry_cache3& g, int reverse, const vector3& offset);

    vector3& project_point(vector3& out, const vector3& v) const;
    double distance_to_point(const vector3& v) const;
    // The distance to a line parallel to the plane; 0.0 when it is not parallel.
    double distance_to_parallel_line(const line3& l) const;
    double distance_to_parallel_plane(const plane3& q) const;

    int contains_point(const vector3& v) const;
    // r (a plane, or the plane of a circle) has its direction along q's normal
    // and its point on q.
    static int coincides(const plane3& r, const plane3& q);
    int is_incident_with(const carrier3& g) const;
    int is_incident_with(const geometry_cache3& g) const;

    // n . ((q1 - p) x (q2 - p)) < -res_l.
    int orientation_negative(const vector3& q1, const vector3& q2) const;
    // With c this point and n this direction (a plane or a circle): whether
    // turning from c - q2 towards q1 about n is positive beyond res_l.
    int turn_positive(const vector3& q1, const vector3& q2) const;

    // Where l meets the plane: 0 with the point, 1 when l lies in the plane, -1
    // when it is parallel apart (out untouched in both).
    int intersect_line(vector3& out, const line3& l) const;
    // The line of two planes: 1 with the line, 2 for the same plane, -1 for
    // parallel planes apart (out untouched in both).
    int intersect_plane(line3& out, const plane3& q) const;
    // Moves the plane along its normal so that v lies at signed distance a on
    // the normal's side.
    plane3& move_to_offset_from(const vector3& v, double a);
};

struct circle3 : plane3 {
    double radius = 0.0;

    circle3() = default;
    circle3(const vector3& centre, const unit_vector3& axis, double r) : plane3(centre, axis), radius(r) {}

    // Centre and axis as the plane of the record, its radius.
    circle3& set_from_g_node(const geometry_cache3& g);
    // The axis record (centre and axis) with the radius.
    circle3& set(const line3& axis, double r)
    {
        plane3::set(axis.point, axis.direction);
        radius = r;
        return *this;
    }

    // The circle point nearest v: 1, or 0 when v lies on the axis (then the
    // point towards set_perpendicular of the axis).
    int nearest_point(vector3& out, const vector3& v) const;
    double distance_to_point(const vector3& v) const;
    int closest_points_to_line(vector3& out_circle, vector3& out_line, const line3& l) const;
    double distance_to_line(const line3& l) const;
    int lies_on_cylinder(const cylinder3& c) const;
    int lies_on_sphere(const sphere3& s) const;

    // Intersections; x is in/out (its old value picks the side).
    int intersect_coplanar_line(vector3& x, const line3& l) const;
    int intersect_coplanar_line2(vector3& x1, vector3& x2, const line3& l) const;
    int intersect_line(vector3& x, const line3& l) const;
    int intersect_plane(vector3& x, const plane3& q) const;
    int intersect_plane2(vector3& x1, vector3& x2, const plane3& q) const;
    int intersect_circle(vector3& x, const circle3& b) const;
    // Two circles in one plane: 0 with a point (the touching point when they
    // touch), 1 for the same circle, -1 when they do not meet. A choice flag
    // (may be null) picks the side instead of x's old value.
    int intersect_coplanar_circle(vector3& x, const circle3& b, const int* choice) const;
};

struct sphere3 {
    vector3 centre;
    double radius = 0.0;

    sphere3() = default;
    sphere3(const vector3& c, double r) : centre(c), radius(r) {}
    sphere3& set_from_g_node(const geometry_cache3& g);

    // p in/out: -1 (p the sphere point nearest the line), 0 with the point.
    int intersect_line(vector3& p, const line3& l, const int* branch) const;
    // -1 apart, 0 touching (radius 0), 1 a circle.
    int intersect_plane(circle3& out, const plane3& p) const;
    // -1 apart or nested, 1 a circle (or, for equal concentric spheres, out
    // untouched).
    int intersect_sphere(circle3& out, const sphere3& other) const;

    int contains(const vector3& p) const;
    int contains(const line3&) const { return 0; }
    int contains(const plane3&) const { return 0; }
    int contains(const circle3& c) const;
    int equals(const sphere3& other) const;
};

struct cylinder3 : line3 {
    double radius = 0.0;

    cylinder3() = default;
    cylinder3(const vector3& p, const unit_vector3& axis, double r) : line3(p, axis), radius(r) {}
    cylinder3& set_from_g_node(const geometry_cache3& g);
    cylinder3& set_from_g_node_offset(const geometry_cache3& g, int reverse, const vector3& offset);

    // p in/out: -1, 0 a point, 1 when the line lies on the cylinder.
    int intersect_line(vector3& p, const line3& l, const int* branch) const;
    vector3& nearest_point(vector3& out, const vector3& p) const;
    // For a sphere centred on the axis: the circle where they meet.
    int circle_with_sphere(circle3& out, const sphere3& s, const int* branch) const;
    // A point on both the cylinder and the sphere: -1, 0 (touching), 1.
    int point_with_sphere(vector3& p, const sphere3& s, const int* branch) const;

    int contains(const vector3& p) const;
    int contains(const line3& l) const { return l.lies_on_cylinder(*this); }
    int contains(const plane3&) const { return 0; }
    int contains(const circle3& c) const { return c.lies_on_cylinder(*this); }
    int equals(const cylinder3& other) const;
};

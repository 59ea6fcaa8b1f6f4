// Pair geometry of records: coincidence by kind, direction relations, sides,
// the total order, current constraint values, separations and the 2D
// projections.

#include "model/geometry_cache3.h"

#include "interface/zem3_codes.h"
#include "placement/carriers3.h"
#include "placement/kit_tolerances3.h"
#include "placement/planar_frame.h"

#include <cmath>

namespace {

// With by_class set, a record is compared by its axis_class() instead of its own kind. Each record
// of a pair chooses this for itself, so the two can be reduced differently.
int reduced_kind(const geometry_cache3& g, int by_class)
{
    return by_class ? g.axis_class() : g.kind();
}

// Distance of q from the axis line of g (its position and direction).
double axis_distance(const geometry_cache3& g, const vector3& q)
{
    return line3(g.position(), g.direction()).distance_to_point(q);
}

double plane_distance(const geometry_cache3& g, const vector3& q)
{
    return plane3(g.position(), g.direction()).distance_to_point(q);
}

// For unit directions this is the sine of the angle between them. Opposed directions give 0 just
// as equal ones do, so the parallel tests built on it ignore the sense of a direction.
double cross_length(const geometry_cache3& a, const geometry_cache3& b)
{
    return cross3(a.direction(), b.direction()).length();
}

// Two conditions hold together: the distance to the centre equals the radius, and the vector to
// the centre is square to the axis. The second compares against l * ang because the dot product
// grows with l, which makes it a test on the angle. At l = 0 the strict comparison fails, so a
// point at the centre is never on the circle.
int point_on_circle(const vector3& p, const geometry_cache3& circle)
{
    const double lin = res_linear3(), ang = res_angular3();
    const vector3 v = circle.position() - p;
    const double l = v.length();
    return std::fabs(l - circle.radius()) < lin && std::fabs(dot3(v, circle.direction())) < l * ang ? 1 : 0;
}

int circle_on_sphere(const geometry_cache3& circle, const geometry_cache3& sphere)
{
    return circle3(circle.position(), circle.direction(), circle.radius())
        .lies_on_sphere(sphere3(sphere.position(), sphere.radius()));
}

}  // namespace

// The outer switch takes this record's kind and the inner one the other's. Most pairs are
// therefore written twice with the roles exchanged, and a change to point against cylinder, say,
// has to be repeated in cylinder against point. A pair with no case, such as line against sphere,
// falls through to 0. Lengths are compared with the linear tolerance and directions with the
// angular one, both strictly.
int geometry_cache3::coincides_with(int by_class, const geometry_cache3& other, int other_by_class) const
{
    const double lin = res_linear3(), ang = res_angular3();
    const int a = reduced_kind(*this, by_class), b = reduced_kind(other, other_by_class);
    // Kinds outside the point to sphere range have no coincidence test and are turned away before
    // their positions are read.
    if (a < 0 || a > ZEM3_SPHERE || b < 0 || b > ZEM3_SPHERE)
        return 0;
    const vector3 p = position(), q = other.position();
    switch (a) {
    case ZEM3_POINT:
        switch (b) {
        case ZEM3_POINT:
            return p.distance_to(q) < lin;
        case ZEM3_LINE:
            return axis_distance(other, p) < lin;
        case ZEM3_CIRCLE:
            return point_on_circle(p, other);
        case ZEM3_PLANE:
            return plane_distance(other, p) < lin;
        case ZEM3_CYLINDER:
            // The point has to be on the surface, not inside it: for radius 3, a point 3 from the
            // axis passes and a point on the axis misses by 3.
            return std::fabs(axis_distance(other, p) - other.radius()) < lin;
        case ZEM3_SPHERE:
            return std::fabs(p.distance_to(q) - other.radius()) < lin;
        }
        return 0;
    case ZEM3_LINE:
        switch (b) {
        case ZEM3_POINT:
            return axis_distance(*this, q) < lin;
        case ZEM3_LINE:
            // Once the directions are parallel, one point of this line near the other is enough to
            // make them the same line.
            return cross_length(*this, other) < ang && axis_distance(other, p) < lin;
        case ZEM3_PLANE:
            // A plane's direction is its normal, so a line lies in the plane when the dot product
            // is near 0 and one of its points is on the plane. Against another plane or a circle
            // the cross product is the one that must vanish.
            return std::fabs(dot3(direction(), other.direction())) < ang && plane_distance(other, p) < lin;
        case ZEM3_CYLINDER:
            return cross_length(*this, other) < ang && std::fabs(axis_distance(other, p) - other.radius()) < lin;
        }
        return 0;
    case ZEM3_CIRCLE:
        switch (b) {
        case ZEM3_POINT:
            return point_on_circle(q, *this);
        case ZEM3_CIRCLE:
            return std::fabs(radius() - other.radius()) < lin && cross_length(*this, other) < ang &&
                   p.distance_to(q) < lin;
        case ZEM3_PLANE:
            return cross_length(*this, other) < ang && plane_distance(other, p) < lin;
        case ZEM3_CYLINDER:
            // A circle lies on a cylinder as one of its cross sections: equal radius, parallel
            // axes and a centre on the cylinder's axis. Where the centre sits along that axis does
            // not matter.
            return std::fabs(radius() - other.radius()) < lin && cross_length(*this, other) < ang &&
                   axis_distance(other, p) < lin;
        case ZEM3_SPHERE:
            return circle_on_sphere(*this, other);
        }
        return 0;
    case ZEM3_PLANE:
        switch (b) {
        case ZEM3_POINT:
            return plane_distance(*this, q) < lin;
        case ZEM3_LINE:
            return std::fabs(dot3(direction(), other.direction())) < ang && plane_distance(*this, q) < lin;
        case ZEM3_CIRCLE:
            return cross_length(*this, other) < ang && plane_distance(*this, q) < lin;
        case ZEM3_PLANE:
            return cross_length(*this, other) < ang && plane_distance(*this, q) < lin;
        }
        return 0;
    case ZEM3_CYLINDER:
        switch (b) {
        case ZEM3_POINT:
            return std::fabs(axis_distance(*this, q) - radius()) < lin;
        case ZEM3_LINE:
            return cross_length(*this, other) < ang && std::fabs(axis_distance(*this, q) - radius()) < lin;
        case ZEM3_CIRCLE:
            return std::fabs(radius() - other.radius()) < lin && cross_length(*this, other) < ang &&
                   axis_distance(*this, q) < lin;
        case ZEM3_CYLINDER:
            return std::fabs(radius() - other.radius()) < lin && cross_length(*this, other) < ang &&
                   axis_distance(*this, q) < lin;
        }
        return 0;
    case ZEM3_SPHERE:
        switch (b) {
        case ZEM3_POINT:
            return std::fabs(p.distance_to(q) - radius()) < lin;
        case ZEM3_CIRCLE:
            return circle_on_sphere(other, *this);
        case ZEM3_SPHERE:
            return std::fabs(radius() - other.radius()) < lin && p.distance_to(q) < lin;
        }
        return 0;
    }
    return 0;
}

double geometry_cache3::direction_dot(const geometry_cache3& other) const
{
    return dot3(direction(), other.direction());
}

double geometry_cache3::direction_cross_length(const geometry_cache3& other) const
{
    return cross_length(*this, other);
}

// The dot product must be below the negative tolerance, so directions that are square to each
// other within the tolerance count as not opposed.
int geometry_cache3::direction_opposed(const geometry_cache3& other) const
{
    return direction_dot(other) < -res_angular3() ? 1 : 0;
}

// The signed height of the other's position over the plane through this position, square to this
// direction. A height of -5 gives 1, while +5 or anything within the tolerance gives 0, so a
// position on the plane is not on the negative side.
int geometry_cache3::other_on_negative_side(const geometry_cache3& other) const
{
    return dot3(other.position() - position(), direction()) < -res_linear3() ? 1 : 0;
}

// The same test with the roles exchanged: here the other record supplies the plane and its
// direction.
int geometry_cache3::on_negative_side_of(const geometry_cache3& other) const
{
    return dot3(position() - other.position(), other.direction()) < -res_linear3() ? 1 : 0;
}

namespace {

// Ranks for order(): a lower rank goes first. Unlisted kinds share the last rank and are then told
// apart by position alone.
int order_value(int kind)
{
    switch (kind) {
    case ZEM3_POINT:
        return 1;
    case ZEM3_CIRCLE:
        return 2;
    case ZEM3_SPHERE:
        return 3;
    case ZEM3_CYLINDER:
        return 4;
    case ZEM3_LINE:
        return 5;
    case ZEM3_PLANE:
        return 6;
    case ZEM3_SET:
        return 7;
    case variable_kind3:
        return 8;
    default:
        return 9;
    }
}

// Values closer than the band count as equal, so rounding noise in one component passes the
// decision on to the next.
int compare_beyond(double a, double b, double band)
{
    if (a > b + band)
        return 1;
    if (a < b - band)
        return -1;
    return 0;
}

}  // namespace

// Compares kind, then direction, then position, and the first difference decides. The result is 1
// when this record goes first: a point (rank 1) against a plane (rank 6) gives 1, and the reverse
// gives -1. Within one kind the larger component gives 1. Radii are not compared, so 0 does not
// mean that two circles have the same size.
int geometry_cache3::order(const geometry_cache3& other) const
{
    const int va = order_value(kind()), vb = order_value(other.kind());
    if (va != vb)
        return va < vb ? 1 : -1;
    if (kind() == ZEM3_LINE || kind() == ZEM3_CIRCLE || kind() == ZEM3_PLANE || kind() == ZEM3_CYLINDER) {
        const double ang = res_angular3();
        const unit_vector3 d = direction(), e = other.direction();
        // Absolute components make a direction and its reverse tie, so the order does not depend
        // on which way an axis or normal happens to point.
        const double da[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
        const double db[3] = {std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)};
        for (int i = 0; i < 3; ++i)
            if (const int c = compare_beyond(da[i], db[i], ang))
                return c;
    }
    const double lin = res_linear3();
    const vector3 p = position(), q = other.position();
    const double pa[3] = {p.x, p.y, p.z}, pb[3] = {q.x, q.y, q.z};
    for (int i = 0; i < 3; ++i)
        if (const int c = compare_beyond(pa[i], pb[i], lin))
            return c;
    return 0;
}

namespace {

// The measure's reduction of a kind against the other record: spheres to
// points; a circle against a plane to its centre when its axis is along the
// normal, else to its axis; circles and cylinders to lines.
int measured_class(const geometry_cache3& g, const geometry_cache3& other)
{
    switch (g.kind()) {
    case ZEM3_SPHERE:
        return ZEM3_POINT;
    case ZEM3_CIRCLE:
        if (other.kind() == ZEM3_PLANE)
            return g.directions_parallel(other) ? ZEM3_POINT : ZEM3_LINE;
        return ZEM3_LINE;
    case ZEM3_CYLINDER:
        return ZEM3_LINE;
    default:
        return g.kind();
    }
}

}  // namespace

// The current value of a constraint between the two records: an angle in radians for the three
// direction types, a distance for every other type. Distances run between the reduced forms, so
// radii are not subtracted: two spheres of radius 1 with centres 5 apart measure 5, not 3.
double geometry_cache3::measure(int d_type, const geometry_cache3& other) const
{
    if (d_type == ZEM3_ANGLE || d_type == ZEM3_PARALLEL || d_type == ZEM3_PERPENDICULAR) {
        const unit_vector3 d1 = direction(), d2 = other.direction();
        // The arc tangent of sine and cosine covers 0 to pi and stays accurate near both ends,
        // where an arc cosine loses digits. Perpendicular directions give pi/2 and opposed ones
        // pi, so a satisfied perpendicular constraint does not read as 0.
        return std::atan2(cross3(d1, d2).length(), dot3(d1, d2));
    }
    // Each record is reduced with the other in view, because a circle's reduction depends on
    // whether it faces a plane.
    const int a = measured_class(*this, other), b = measured_class(other, *this);
    const vector3 p = position(), q = other.position();
    const line3 la(p, direction()), lb(q, other.direction());
    const plane3 pa(p, direction()), pb(q, other.direction());
    if (a == ZEM3_POINT && b == ZEM3_POINT)
        return p.distance_to(q);
    if (a == ZEM3_POINT && b == ZEM3_LINE)
        return lb.distance_to_point(p);
    if (a == ZEM3_LINE && b == ZEM3_POINT)
        return la.distance_to_point(q);
    if (a == ZEM3_POINT && b == ZEM3_PLANE)
        return pb.distance_to_point(p);
    if (a == ZEM3_PLANE && b == ZEM3_POINT)
        return pa.distance_to_point(q);
    if (a == ZEM3_LINE && b == ZEM3_LINE)
        return la.distance_to_line(lb);
    if (a == ZEM3_LINE && b == ZEM3_PLANE)
        return pb.distance_to_parallel_line(la);
    if (a == ZEM3_PLANE && b == ZEM3_LINE)
        return pa.distance_to_parallel_line(lb);
    if (a == ZEM3_PLANE && b == ZEM3_PLANE)
        return pa.distance_to_parallel_plane(pb);
    // Reached by combinations with a kind that has no distance here, such as a set.
    return 0.0;
}

// Picks a point x for this record and y for the other, then measures from x to y along the
// reference direction. The result is signed, unlike a plain distance: with this point at height 0
// and a plane at height 5, a reference pointing up gives 5 and one pointing down gives -5.
double geometry_cache3::separation_along(const geometry_cache3& other, const geometry_cache3& reference) const
{
    const int a = measured_class(*this, other), b = measured_class(other, *this);
    const vector3 p = position(), q = other.position();
    const line3 la(p, direction()), lb(q, other.direction());
    const plane3 pa(p, direction()), pb(q, other.direction());
    // The two positions stand for point against point and for any pair not listed below. The
    // branches replace only the end that is free to slide on its line or plane.
    vector3 x = p, y = q;
    if (a == ZEM3_POINT && b == ZEM3_LINE)
        lb.project_point(y, p);
    else if (a == ZEM3_LINE && b == ZEM3_POINT)
        la.project_point(x, q);
    else if (a == ZEM3_LINE && b == ZEM3_LINE)
        la.closest_points(x, y, lb);
    else if (a == ZEM3_POINT && b == ZEM3_PLANE)
        pb.project_point(y, p);
    else if (a == ZEM3_PLANE && b == ZEM3_POINT)
        pa.project_point(x, q);
    else if (a == ZEM3_LINE && b == ZEM3_PLANE)
        pb.project_point(y, p);
    else if (a == ZEM3_PLANE && b == ZEM3_LINE)
        pa.project_point(x, q);
    else if (a == ZEM3_PLANE && b == ZEM3_PLANE)
        pb.project_point(y, p);
    return dot3(y - x, reference.direction());
}

// The vector from this record to the other, with any sliding along an axis taken out. Class 0 is
// used through its position alone and class 1 as an axis line; a pair with any other class gives
// the zero vector.
vector3& geometry_cache3::separation_to(vector3& out, const geometry_cache3& other) const
{
    const int a = axis_class(), b = other.axis_class();
    const vector3 p = position(), q = other.position();
    if (a == 0 && b == 0) {
        out = q - p;
    } else if (a == 1 && b == 1) {
        const vector3 v = q - p;
        const unit_vector3 e = other.direction();
        // Removes the part of v along the other's axis, which gives the offset between parallel
        // axes: v = (3, 4, 7) with e along z leaves (3, 4, 0). Only the other's direction is used,
        // so the two axes are expected to be parallel.
        out = v - dot3(v, e) * e;
    } else if (a == 0 && b == 1) {
        vector3 foot;
        line3(q, other.direction()).project_point(foot, p);
        out = foot - p;
    } else if (a == 1 && b == 0) {
        vector3 foot;
        line3(p, direction()).project_point(foot, q);
        out = q - foot;
    } else {
        out.set(0.0, 0.0, 0.0);
    }
    return out;
}

namespace {

// The nearest point of a circle image (centre c2, radius r) to q; along the
// perpendicular of the axis image a2 when q lies on the centre, and the centre
// itself when the axis image is as short (the axis along the frame normal).
vector2d nearest_on_circle_image(const vector2d& q, const vector2d& c2, const vector2d& a2, double r)
{
    const double lin = res_linear3();
    vector2d v(q.x - c2.x, q.y - c2.y);
    if (v.length() < lin) {
        v = vector2d(a2.y, -a2.x);
        if (v.length() < lin)
            return c2;
    }
    // Here v is at least the tolerance long, so the division is defined. A q inside the circle is
    // pushed out to the rim as well: with the centre at the origin and r = 2, both (6, 0) and (1,
    // 0) give (2, 0).
    const double l = v.length();
    return {c2.x + r * v.x / l, c2.y + r * v.y / l};
}

}  // namespace

vector2d& geometry_cache3::nearest_point_in_plane(vector2d& out, const vector2d& q, const planar_frame& frame) const
{
    switch (kind()) {
    case ZEM3_POINT:
        out = frame.to_plane(position());
        break;
    case ZEM3_LINE: {
        const vector2d d2 = frame.to_plane(direction()), p2 = frame.to_plane(position());
        // u is the line image's direction turned by a quarter, and s the signed distance of q from
        // the image along u. With d2 = (1, 0), p2 = (0, 2) and q = (5, 7), u is (0, -1), s is -5
        // and the foot is (5, 2). d2 is not scaled to unit length, so the line is expected to run
        // parallel to the frame plane.
        const vector2d u(d2.y, -d2.x);
        const double s = u.x * (q.x - p2.x) + u.y * (q.y - p2.y);
        out = vector2d(q.x - s * u.x, q.y - s * u.y);
        break;
    }
    case ZEM3_CIRCLE:
    case ZEM3_CYLINDER:
        out = nearest_on_circle_image(q, frame.to_plane(position()), frame.to_plane(direction()), radius());
        break;
    case ZEM3_PLANE:
        // A plane is taken to cover the whole frame plane, so q is already on it.
        out = q;
        break;
    default:
        out = vector2d(0.0, 0.0);
        break;
    }
    return out;
}

// Finds the pair by projecting twice: a start point onto one image, then that result onto the
// other image. The outputs are coordinates in a frame built here from the normal, so a caller that
// maps them back needs a frame set from the same normal.
void geometry_cache3::closest_points_in_plane(vector2d& out_this, vector2d& out_other, const geometry_cache3& other,
                                              const unit_vector3& normal) const
{
    planar_frame frame;
    frame.set(normal);
    switch (kind()) {
    case ZEM3_POINT:
        out_this = frame.to_plane(position());
        other.nearest_point_in_plane(out_other, out_this, frame);
        return;
    case ZEM3_LINE:
    case ZEM3_PLANE: {
        const vector2d start = frame.to_plane(other.position());
        nearest_point_in_plane(out_this, start, frame);
        other.nearest_point_in_plane(out_other, out_this, frame);
        return;
    }
    case ZEM3_CIRCLE:
    case ZEM3_CYLINDER:
        // Of two circles of one kind, the larger is projected first. Take radius 5 at the origin
        // and radius 2 at (1, 0): starting with the larger gives (5, 0) and then (3, 0), a gap of
        // 2. Starting with the smaller would give (-1, 0) and then (-5, 0), a gap of 4 on the far
        // side.
        if (other.kind() == kind() && other.radius() <= radius()) {
            nearest_point_in_plane(out_this, frame.to_plane(other.position()), frame);
            other.nearest_point_in_plane(out_other, out_this, frame);
        } else {
            other.nearest_point_in_plane(out_other, frame.to_plane(position()), frame);
            nearest_point_in_plane(out_this, out_other, frame);
        }
        return;
    default:
        // Only out_this is written for the remaining kinds; out_other keeps what the caller put
        // there.
        out_this = vector2d(0.0, 0.0);
        return;
    }
}

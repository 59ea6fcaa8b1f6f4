// Measurements, incidence and sign tests of the carrier records.

#include "placement/carriers3.h"

#include "placement/kit_tolerances3.h"

#include <cmath>

vector3& line3::project_point(vector3& out, const vector3& v) const
{
    out = point + dot3(v - point, direction) * direction;
    return out;
}

double line3::distance_to_point(const vector3& v) const
{
    // For a unit direction the length of the cross product is the distance: for the z axis and v =
    // (3,4,7) the product is (4,-3,0), length 5.
    return cross3(v - point, direction).length();
}

unit_vector3& line3::radial_direction(unit_vector3& out, const vector3& v) const
{
    // The double cross product is v - point with its part along the line removed. Its length is
    // the distance from the line, hence the linear resolution in the test below.
    const vector3 w = cross3(direction, cross3(v - point, direction));
    if (w.length() < res_linear3())
        return out.set_perpendicular(direction);
    return out.set_normalised(w);
}

namespace {

// Parameters along two non-parallel lines of their closest points: with
// delta = p - p_l and m = (d x d_l) / |d x d_l|^2, the connecting vector
// delta + t1 d - t2 d_l is then perpendicular to both directions.
void closest_parameters(const line3& a, const line3& b, const vector3& n, double& t1, double& t2)
{
    const vector3 delta = a.point - b.point;
    // n must not be near zero; both callers handle parallel lines first. For the x axis and a line
    // along y through (3,5,2), t1 = 3 and t2 = -5, giving the closest points (3,0,0) and (3,0,2).
    const vector3 m = (1.0 / dot3(n, n)) * n;
    t1 = dot3(cross3(b.direction, delta), m);
    t2 = dot3(cross3(a.direction, delta), m);
}

}  // namespace

int line3::closest_points(vector3& out1, vector3& out2, const line3& l) const
{
    const vector3 n = cross3(direction, l.direction);
    if (n.length() < res_angular3()) {
        out1 = point;
        l.project_point(out2, point);
        return 0;
    }
    double t1 = 0.0, t2 = 0.0;
    closest_parameters(*this, l, n, t1, t2);
    out1 = point + t1 * direction;
    out2 = l.point + t2 * l.direction;
    return 1;
}

double line3::distance_to_line(const line3& l) const
{
    const vector3 n = cross3(direction, l.direction);
    if (n.length() < res_angular3())
        return distance_to_point(l.point);
    double t1 = 0.0, t2 = 0.0;
    closest_parameters(*this, l, n, t1, t2);
    return (point - l.point + t1 * direction - t2 * l.direction).length();
}

int line3::passes_through(const vector3& v) const
{
    return v.on_line(*this);
}

int line3::coincides(const line3& l) const
{
    return direction.is_parallel(l.direction) && l.passes_through(point) ? 1 : 0;
}

int line3::lies_in_plane(const plane3& p) const
{
    return direction.is_perpendicular(p.direction) && point.on_plane(p) ? 1 : 0;
}

int line3::lies_on_cylinder(const cylinder3& c) const
{
    return direction.is_parallel(c.direction) && point.on_cylinder(c) ? 1 : 0;
}

int line3::is_incident_with(const carrier3& g) const
{
    switch (g.kind) {
    case 0:
        return passes_through(g.point);
    case 1:
        return coincides(line3(g.point, g.direction));
    case 3:
        return lies_in_plane(plane3(g.point, g.direction));
    case 4:
        return lies_on_cylinder(cylinder3(g.point, g.direction, g.radius));
    default:  // circles, spheres and what carries nothing
        return 0;
    }
}

int line3::side_negative(const line3& l, const vector3& v) const
{
    // This is minus the part of l's direction across this line. With direction +z, l along +x and
    // point - v = (2,0,0), across is (-1,0,0) and the product -2, so the answer is 1; for parallel
    // lines across vanishes and the answer is 0.
    const vector3 across = cross3(direction, cross3(direction, l.direction));
    return dot3(point - v, across) < -res_linear3() ? 1 : 0;
}

int line3::pair_side_negative(const line3& l, const plane3& p) const
{
    vector3 c1, c2;
    // The return code can be ignored: for parallel lines both points are still filled in, with
    // this line's point and its foot on l.
    closest_points(c1, c2, l);
    return dot3(c1 - c2, cross3(p.direction, direction)) < -res_linear3() ? 1 : 0;
}

int line3::skew_sense(const line3& l) const
{
    vector3 q;
    project_point(q, l.point);
    // The bound lies below zero, so lines that meet or are parallel, whose product is zero, answer
    // 1, unlike the two tests above, which answer 0 for a zero product.
    return dot3(l.direction, cross3(q - l.point, direction)) > -res_angular3() ? 1 : 0;
}

vector3& plane3::project_point(vector3& out, const vector3& v) const
{
    out = v + dot3(point - v, direction) * direction;
    return out;
}

double plane3::distance_to_point(const vector3& v) const
{
    return std::fabs(dot3(direction, v - point));
}

double plane3::distance_to_parallel_line(const line3& l) const
{
    if (std::fabs(dot3(direction, l.direction)) > res_angular3())
        return 0.0;
    return distance_to_point(l.point);
}

double plane3::distance_to_parallel_plane(const plane3& q) const
{
    if (cross3(direction, q.direction).length() > res_angular3())
        return 0.0;
    return distance_to_point(q.point);
}

int plane3::contains_point(const vector3& v) const
{
    return v.on_plane(*this);
}

int plane3::coincides(const plane3& r, const plane3& q)
{
    return r.direction.is_parallel(q.direction) && r.point.on_plane(q) ? 1 : 0;
}

int plane3::is_incident_with(const carrier3& g) const
{
    switch (g.kind) {
    case 0:
        return contains_point(g.point);
    case 1:
        return line3(g.point, g.direction).lies_in_plane(*this);
    case 2:  // the circle lies in this plane
        return coincides(plane3(g.point, g.direction), *this);
    case 3:
        return coincides(*this, plane3(g.point, g.direction));
    default:  // cylinders, spheres and what carries nothing
        return 0;
    }
}

int plane3::orientation_negative(const vector3& q1, const vector3& q2) const
{
    // The product is twice the signed area of the triangle seen along the normal. With normal +z,
    // this point at the origin, q1 = (1,0,0) and q2 = (0,1,0) it is 1, answer 0; exchanging q1 and
    // q2 gives -1, answer 1.
    return dot3(direction, cross3(q1 - point, q2 - point)) < -res_linear3() ? 1 : 0;
}

int plane3::turn_positive(const vector3& q1, const vector3& q2) const
{
    const double r = res_linear3();
    const vector3 to_c = point - q2;
    if (to_c.length() < r)
        return 0;
    vector3 w = q1 - point;
    if (w.length() < r)
        w = q1 - q2;
    unit_vector3 u;
    // Dividing out the length of to_c makes the product a distance for points in the plane, that
    // of q1 from the line through q2 and this point, so it can be compared with the linear
    // resolution.
    u.set_normalised(to_c);
    return dot3(direction, cross3(w, u)) > r ? 1 : 0;
}


int circle3::nearest_point(vector3& out, const vector3& v) const
{
    vector3 projected;
    project_point(projected, v);
    const vector3 w = projected - point;
    const double l = w.length();
    if (l >= res_linear3()) {
        // For radius 2 about the z axis at the origin and v = (3,4,9), w is (3,4,0) with length 5
        // and the result is (1.2,1.6,0).
        out = point + (radius / l) * w;
        return 1;
    }
    unit_vector3 e;
    e.set_perpendicular(direction);
    out = point + radius * e;
    return 0;
}

double circle3::distance_to_point(const vector3& v) const
{
    vector3 nearest;
    nearest_point(nearest, v);
    return nearest.distance_to(v);
}

int circle3::closest_points_to_line(vector3& out_circle, vector3& out_line, const line3& l) const
{
    vector3 x;
    // The qualified call is needed because circle3 has an intersect_line of its own, which hides
    // the plane's.
    if (plane3::intersect_line(x, l) == 0) {
        const int answer = nearest_point(out_circle, x);
        l.project_point(out_line, out_circle);
        return answer;
    }
    l.project_point(out_line, point);
    return nearest_point(out_circle, out_line);
}

double circle3::distance_to_line(const line3& l) const
{
    vector3 on_circle, on_line;
    closest_points_to_line(on_circle, on_line, l);
    return on_circle.distance_to(on_line);
}

int circle3::lies_on_cylinder(const cylinder3& c) const
{
    return direction.is_parallel(c.direction) && std::fabs(radius - c.radius) < res_linear3() &&
                   point.on_line(c)
               ? 1
               : 0;
}

int circle3::lies_on_sphere(const sphere3& s) const
{
    unit_vector3 e;
    e.set_perpendicular(direction);
    const vector3 f = cross3(e, direction);
    // Four points a quarter turn apart. A circle is fixed by three of its points, so finding these
    // on the sphere places the whole circle on it.
    const vector3 probes[4] = {point + radius * e, point - radius * e, point + radius * f,
                               point - radius * f};
    // Written as a negated less-than, the test also rejects a distance that is not a number.
    for (const vector3& q : probes)
        if (!(std::fabs(q.distance_to(s.centre) - s.radius) < res_linear3()))
            return 0;
    return 1;
}

int vector3::on_line(const line3& l) const
{
    return l.distance_to_point(*this) < res_linear3() ? 1 : 0;
}

int vector3::on_plane(const plane3& p) const
{
    return p.distance_to_point(*this) < res_linear3() ? 1 : 0;
}

int vector3::on_cylinder(const cylinder3& c) const
{
    return std::fabs(c.distance_to_point(*this) - c.radius) < res_linear3() ? 1 : 0;
}

int vector3::on_sphere(const sphere3& s) const
{
    return std::fabs(distance_to(s.centre) - s.radius) < res_linear3() ? 1 : 0;
}

vector3& vector3::move_to_distance_from_line(const line3& l, double a)
{
    vector3 f;
    l.project_point(f, *this);
    const vector3 off = *this - f;
    unit_vector3 u;
    // A point already on l has no side of its own, so a perpendicular is chosen. A negative a puts
    // the point on the opposite side of the line.
    if (off.length() >= res_linear3())
        u.set_normalised(off);
    else
        u.set_perpendicular(l.direction);
    return assign(f + a * u);
}

vector3& vector3::move_to_plane_offset(const plane3& p, double a)
{
    vector3 f;
    p.project_point(f, *this);
    // The offset is signed: a = -2 ends on the side the normal points away from.
    return assign(f + a * p.direction);
}

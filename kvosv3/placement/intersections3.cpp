// Intersections of planes, lines and circles, and a point placed on a sphere
// and a plane.

#include "placement/carriers3.h"

#include "placement/kit_tolerances3.h"

#include <cmath>

int plane3::intersect_line(vector3& out, const line3& l) const
{
    const double g = dot3(direction, l.direction);
    if (std::fabs(g) < res_angular3())
        return distance_to_point(l.point) < res_linear3() ? 1 : -1;
    out = l.point - (dot3(direction, l.point - point) / g) * l.direction;
    return 0;
}

int plane3::intersect_plane(line3& out, const plane3& q) const
{
    // X = ((p + q) + K (n x L) + N (m x L)) / 2 lies on both planes: n . X = n . p
    // and m . X = m . q, with L = n x m.
    const vector3& n = direction;
    const vector3& m = q.direction;
    const vector3 l = cross3(n, m);
    const double ll = dot3(l, l);
    if (std::sqrt(ll) < res_angular3())
        return distance_to_point(q.point) < res_linear3() ? 2 : -1;
    const vector3 pq = point - q.point;
    const double k = dot3(m, pq) / ll;
    const double nn = dot3(n, pq) / ll;
    out.point = 0.5 * ((point + q.point) + k * cross3(n, l) + nn * cross3(m, l));
    unit_vector3 d;
    d.set_normalised(l);
    out.direction.assign_keep_flag(d);
    return 1;
}

int line3::intersect_line(vector3& out, const line3& l) const
{
    const vector3 n = cross3(direction, l.direction);
    if (n.length() < res_angular3()) {
        out = 0.5 * (point + l.point);
        return distance_to_point(l.point) < res_linear3() ? 1 : -1;
    }
    vector3 c1, c2;
    closest_points(c1, c2, l);
    out = 0.5 * (c1 + c2);
    return c1.distance_to(c2) < res_linear3() ? 0 : -1;
}

plane3& plane3::move_to_offset_from(const vector3& v, double a)
{
    vector3 f;
    project_point(f, v);
    point = v - a * direction + (point - f);
    return *this;
}

namespace {

// A line in a circle's plane: -1 when it misses (near = the circle point
// nearest the line), 0 when it touches, 1 when it cuts the circle at
// f +- h d_l; f is the foot of the centre on the line.
int coplanar_chord(const circle3& c, const line3& l, vector3& f, double& h, vector3& near)
{
    const double lin = res_linear3();
    l.project_point(f, c.point);
    const double a = c.point.distance_to(f);
    if (a > c.radius + lin) {
        near = c.point + (c.radius / a) * (f - c.point);
        return -1;
    }
    if (a > c.radius - lin)
        return 0;
    h = std::sqrt(c.radius * c.radius - a * a);
    return 1;
}

}  // namespace

int circle3::intersect_coplanar_line(vector3& x, const line3& l) const
{
    vector3 f;
    double h = 0.0;
    const int met = coplanar_chord(*this, l, f, h, x);
    if (met == 0)
        x = f;
    if (met == 1)
        x = dot3(l.direction, x - f) > res_linear3() ? f + h * l.direction : f - h * l.direction;
    return met == -1 ? -1 : 0;
}

int circle3::intersect_coplanar_line2(vector3& x1, vector3& x2, const line3& l) const
{
    vector3 f;
    double h = 0.0;
    const int met = coplanar_chord(*this, l, f, h, x1);
    if (met == 0)
        x1 = x2 = f;
    if (met == 1) {
        x1 = f + h * l.direction;
        x2 = f - h * l.direction;
    }
    return met;
}

int circle3::intersect_line(vector3& x, const line3& l) const
{
    const int met = plane3::intersect_line(x, l);
    if (met == -1)
        return -1;
    if (met == 1)
        return intersect_coplanar_line(x, l);
    return std::fabs(radius - x.distance_to(point)) <= res_linear3() ? 0 : -1;
}

int circle3::intersect_plane(vector3& x, const plane3& q) const
{
    line3 meet;
    const int met = plane3::intersect_plane(meet, q);
    if (met != 1)
        return met;
    return intersect_line(x, meet);
}

int circle3::intersect_plane2(vector3& x1, vector3& x2, const plane3& q) const
{
    line3 meet;
    const int met = plane3::intersect_plane(meet, q);
    if (met != 1)
        return met;
    return intersect_coplanar_line2(x1, x2, meet);
}

int circle3::intersect_circle(vector3& x, const circle3& b) const
{
    const int met = intersect_plane(x, b);
    if (met == -1)
        return -1;
    if (met == 2)
        return intersect_coplanar_circle(x, b, nullptr);
    return b.distance_to_point(x) < res_linear3() ? 0 : -1;
}

int circle3::intersect_coplanar_circle(vector3& x, const circle3& b, const int* choice) const
{
    // M, the foot of the common chord on the line of centres, divides it by
    // the power of the point; the half chord is twice the area of the triangle
    // of the centres and a meeting point over the distance of the centres
    // (Heron).
    const double lin = res_linear3();
    const vector3 delta = point - b.point;
    const double dist = delta.length();
    if (dist < lin)
        return std::fabs(radius - b.radius) < lin ? 1 : -1;
    const double s = radius + b.radius;
    const double d = radius - b.radius;
    if (dist > s + lin || dist < std::fabs(d) - lin)
        return -1;
    const double dd = dist * dist;
    const double c = (dd - s * d) / (2.0 * dd);
    const vector3 m = c * point + (1.0 - c) * b.point;
    if (dist > s - lin || dist < std::fabs(d) + lin) {
        x = m;
        return 0;
    }
    double k = std::sqrt((dist + d) * (s - dist) * (radius + dist + b.radius) * (dist + b.radius - radius) /
                         4.0 / dd) /
               dist;
    const vector3 v = cross3(direction, delta);
    if (choice) {
        if (*choice)
            k = -k;
    } else {
        unit_vector3 side;
        side.set_normalised(x - m);
        if (dot3(side, v) < -lin)
            k = -k;
    }
    x = m + k * v;
    return 0;
}

int vector3::place_on_sphere_and_plane(const plane3& p, double a, const vector3& s, double r)
{
    const double lin = res_linear3();
    const plane3 shifted(p.point + a * p.direction, p.direction);
    vector3 f;
    shifted.project_point(f, s);
    const double e = s.distance_to(f);
    if (e > std::fabs(r) + lin)
        return -1;
    if (std::fabs(r) - lin >= e) {
        unit_vector3 w;
        line3(f, p.direction).radial_direction(w, *this);
        assign(f + std::sqrt(r * r - e * e) * w);
        return 2;
    }
    assign(f);
    return 3;
}

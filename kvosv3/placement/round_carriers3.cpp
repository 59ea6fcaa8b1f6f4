// Spheres and cylinders: their intersections with lines, planes and spheres.

#include "placement/carriers3.h"

#include "placement/kit_tolerances3.h"

#include <cmath>

namespace {

// The branch rule: a flag given picks plus (non-zero) or minus (zero);
// without one the solution on the in point's side of the foot along d.
bool take_plus(const int* branch, const vector3& in, const vector3& foot, const vector3& d)
{
    if (branch)
        return *branch != 0;
    // The test is strict, so an in point level with the foot, or within tolerance of it, falls to
    // the minus solution.
    return dot3(in - foot, d) > res_linear3();
}

}  // namespace

// Answers 0 for a touch or a crossing and -1 for a miss; on a miss p still receives the point of
// the sphere nearest the line. The incoming p matters when branch is null, as it then chooses
// between the two crossings.
int sphere3::intersect_line(vector3& p, const line3& l, const int* branch) const
{
    const double lin = res_linear3();
    vector3 f;
    l.project_point(f, centre);
    const double e = centre.distance_to(f);
    if (e > radius + lin) {
        p = centre - (radius / e) * (centre - f);
        return -1;
    }
    // Within tolerance of tangency the foot itself is the answer, which also keeps the square root
    // below from seeing a negative argument.
    if (e > radius - lin) {
        p = f;
        return 0;
    }
    const double h = std::sqrt(radius * radius - e * e);
    p = take_plus(branch, p, f, l.direction) ? f + h * l.direction : f - h * l.direction;
    return 0;
}

int sphere3::intersect_plane(circle3& out, const plane3& p) const
{
    const double lin = res_linear3();
    // Direction and centre are written before the distance is tested, so out is changed even when
    // the answer is -1.
    out.direction.assign_keep_flag(p.direction);
    p.project_point(out.point, centre);
    const double c = centre.distance_to(out.point);
    if (c > lin + radius)
        return -1;
    if (c > radius - lin) {
        out.radius = 0.0;
        return 0;
    }
    // The factored form loses less precision than a difference of squares when c is close to the
    // radius. Radius 5 and c 3 give sqrt(2 * 8) = 4.
    out.radius = std::sqrt((radius - c) * (radius + c));
    return 1;
}

int sphere3::intersect_sphere(circle3& out, const sphere3& other) const
{
    const double lin = res_linear3();
    const vector3 w = centre - other.centre;
    const double e = w.length();
    // Concentric spheres have no line of centres to work with: equal radii answer 1 with out
    // untouched, different radii answer -1.
    if (e < lin)
        return std::fabs(radius - other.radius) >= lin ? -1 : 1;
    unit_vector3 a;
    a.set_normalised(w);
    // Any plane through both centres cuts the spheres in great circles, so the problem becomes two
    // coplanar circles. Their crossings mirror each other across the line of centres, so either
    // one yields the same circle. Radii 5 and 5 with centres 6 apart give a centre 3 along and
    // radius 4.
    unit_vector3 q;
    q.set_perpendicular(a);
    const circle3 k1(centre, q, radius);
    const circle3 k2(other.centre, q, other.radius);
    vector3 x = centre;
    const int minus = 0;
    const int met = k1.intersect_coplanar_circle(x, k2, &minus);
    if (met != 0)
        return met;
    line3(centre, a).project_point(out.point, x);
    out.direction.assign(a);
    out.radius = out.point.distance_to(x);
    return 1;
}

int sphere3::contains(const vector3& p) const
{
    return p.on_sphere(*this);
}

int sphere3::contains(const circle3& c) const
{
    return c.lies_on_sphere(*this);
}

int sphere3::equals(const sphere3& other) const
{
    const double lin = res_linear3();
    return std::fabs(radius - other.radius) < lin && centre.distance_to(other.centre) < lin ? 1 : 0;
}

int cylinder3::intersect_line(vector3& p, const line3& l, const int* branch) const
{
    const double lin = res_linear3();
    vector3 g, h;
    // With no pair of closest points to start from, the incoming p picks the place along the line.
    // The answer is 1 when the line runs on the surface there, else -1 with p on the cylinder.
    if (!closest_points(g, h, l)) {
        vector3 m;
        l.project_point(m, p);
        nearest_point(p, m);
        return m.distance_to(p) <= lin ? 1 : -1;
    }
    const double c = g.distance_to(h);
    if (c > lin + radius) {
        p = g - (radius / c) * (g - h);
        return -1;
    }
    if (c > radius - lin) {
        p = h;
        return 0;
    }
    // Along the line the squared distance from the axis grows by
    // |d_a x d_l|^2 per unit parameter squared.
    const double k = std::sqrt(radius * radius - c * c) / cross3(direction, l.direction).length();
    // With radius 5, c = 3 and the line at 30 degrees to the axis, k is 4 / 0.5 = 8.
    p = take_plus(branch, p, h, l.direction) ? h + k * l.direction : h - k * l.direction;
    return 0;
}

vector3& cylinder3::nearest_point(vector3& out, const vector3& p) const
{
    vector3 f;
    project_point(f, p);
    const vector3 v = p - f;
    const double l = v.length();
    unit_vector3 u;
    if (l >= res_linear3())
        u.set(v.x / l, v.y / l, v.z / l);
    else
        u.set_perpendicular(direction);
    // out is written last, so a caller may pass one vector as both arguments, as point_with_sphere
    // does. A point on the axis gets an arbitrary radial direction.
    out = f + radius * u;
    return out;
}

// The sphere's centre is taken to lie on the axis and is not tested here. A null branch takes the
// circle on the plus side of the axis direction.
int cylinder3::circle_with_sphere(circle3& out, const sphere3& s, const int* branch) const
{
    const double lin = res_linear3();
    const double b = s.radius;
    if (b < radius - lin)
        return -1;
    out.direction.assign(direction);
    out.radius = radius;
    out.point = s.centre;
    if (b <= radius + lin)
        return 1;
    const double h = std::sqrt(b * b - radius * radius);
    out.point = branch && *branch == 0 ? s.centre - h * direction : s.centre + h * direction;
    return 1;
}

int cylinder3::point_with_sphere(vector3& p, const sphere3& s, const int* branch) const
{
    const double lin = res_linear3();
    const double b = s.radius;
    vector3 f;
    project_point(f, s.centre);
    const vector3 off = s.centre - f;
    const double a = off.length();
    const double reach = radius + b;
    if (a > reach + lin)
        return -1;
    if (a > reach - lin) {  // touching from outside
        p = a >= lin ? f + (radius / a) * off : f;
        return 0;
    }
    // Only a sphere no larger than the cylinder can sit inside it. With radii 5 and 2, a below 3
    // means no contact and a near 3 means a touch.
    if (radius > b - lin) {
        if (a < radius - b - lin)  // inside the cylinder without contact
            return -1;
        if (a < radius - b + lin) {  // touching from inside
            if (a >= lin) {
                p = f + (radius / a) * off;
                return 0;
            }
            // Along a whole circle at the centre's height.
            unit_vector3 u;
            if (passes_through(p)) {
                u.set_perpendicular(direction);
            } else {
                // Removing the axial part keeps the answer at the height of the sphere's centre
                // while staying on the side p was on.
                const vector3 radial = (p - f) - dot3(p - f, direction) * direction;
                u.set_normalised(radial);
            }
            p = f + radius * u;
            return 1;
        }
    }
    nearest_point(p, p);
    // The ruling keeps the projected start point, because a failed sphere intersection overwrites
    // p and the plane intersection below must set it afresh.
    const line3 ruling(p, direction);
    if (s.intersect_line(p, ruling, branch) != -1)
        return 1;
    // The cross-section through the sphere's centre.
    const circle3 k1(f, direction, radius);
    const circle3 k2(s.centre, direction, b);
    if (plane3(s.centre, direction).intersect_line(p, ruling) == -1)
        return -1;
    return k1.intersect_coplanar_circle(p, k2, nullptr) == -1 ? -1 : 1;
}

int cylinder3::contains(const vector3& p) const
{
    return p.on_cylinder(*this);
}

int cylinder3::equals(const cylinder3& other) const
{
    return std::fabs(radius - other.radius) < res_linear3() && coincides(other) ? 1 : 0;
}

// Moves of a line with its direction kept, and the tangent lines of circles.

#include "placement/carriers3.h"

#include "placement/kit_tolerances3.h"
#include "placement/placement_set.h"

#include <cmath>

int line3::move_to_distance_from(const vector3& v, double a)
{
    // The foot of v goes to v, then the line steps back by a towards where
    // the foot was: v keeps its side.
    vector3 f;
    project_point(f, v);
    unit_vector3 u;
    if ((f - v).length() >= res_linear3()) {
        u.set_normalised(f - v);
    } else {
        u.set_perpendicular(direction);
        u.set(-u.x, -u.y, -u.z);
    }
    point = point + (v - f) + a * u;
    return std::fabs(a) >= res_linear3() ? 1 : 2;
}

int line3::move_to_distances_from(const vector3& u, const vector3& v, double a, double b, int side)
{
    // Seen along d the two points are the centres of circles of radii a and b;
    // the line passes through one of their meeting points (Heron's half chord).
    const double lin = res_linear3();
    const plane3 across(point, direction);
    vector3 u1, v1;
    across.project_point(u1, u);
    across.project_point(v1, v);
    a = std::fabs(a);
    b = std::fabs(b);
    const vector3 w = u1 - v1;
    const double e = w.length();
    if (e < lin) {
        if (std::fabs(a - b) < lin)
            return move_to_distance_from(u1, a);
        return -1;
    }
    if (a + b < e - lin || std::fabs(a - b) > e + lin)
        return -1;
    const double e2 = e * e;
    const double lambda = (e2 - a * a + b * b) / (2.0 * e2);
    const double mu = (e2 + a * a - b * b) / (2.0 * e2);
    double factor = 0.0;
    if (!(e + lin > a + b || e - lin < std::fabs(a - b)))
        factor = std::sqrt((a + b - e) * (e + a - b) * (a + e + b) * (e + b - a) / (4.0 * e2 * e2));
    if (side)
        factor = -factor;
    point = lambda * u1 + mu * v1 + factor * cross3(w, direction);
    return 2;
}

int line3::move_to_separation(const line3& l, double a, const unit_vector3* along)
{
    const vector3 c = cross3(direction, l.direction);
    const double cl = c.length();
    unit_vector3 u;
    if (cl >= res_angular3()) {
        if (along)
            u.set_normalised(*along);
        else
            u.set_normalised(c);
    } else {
        if (std::fabs(a) < res_linear3()) {
            l.project_point(point, vector3(point));
            return 2;
        }
        l.radial_direction(u, point);
        if (along && dot3(u, *along) < -res_angular3())
            u.set(-u.x, -u.y, -u.z);
    }
    point = point + (a - dot3(u, point - l.point)) * u;
    return 1;
}

namespace {

// Where the line l crosses the plane through p perpendicular to d (l parallel
// to d): the foot of p on l.
vector3 crossing_of_parallel(const line3& l, const vector3& p)
{
    vector3 f;
    l.project_point(f, p);
    return f;
}

// Through a meeting point of two circles across the line (for one circle
// given twice: at its radius from its centre): 2, or -1 when they miss.
int move_onto_two_circles(line3& w, const circle3& first, const circle3& second, const int* choice)
{
    vector3 x = w.point;
    const int met = first.intersect_coplanar_circle(x, second, choice);
    if (met == -1)
        return -1;
    if (met == 1)
        return w.move_to_distance_from(first.point, first.radius);
    w.point = x;
    return 2;
}

}  // namespace

int line3::move_to_separations(const line3& l1, const line3& l2, double a, double b, const int* choice)
{
    const double ang = res_angular3();
    const double lin = res_linear3();
    const vector3 c1 = cross3(direction, l1.direction);
    const vector3 c2 = cross3(direction, l2.direction);
    const bool parallel1 = c1.length() < ang;
    const bool parallel2 = c2.length() < ang;
    if (!parallel1 && !parallel2) {
        // Moving along d1 changes only the separation from l2 and moving along
        // d2 only that from l1 (each is perpendicular to its own common normal).
        unit_vector3 u1, u2;
        u1.set_normalised(c1);
        u2.set_normalised(c2);
        const double k12 = dot3(l1.direction, u2);
        if (std::fabs(k12) >= ang) {
            const double t2 = (a - dot3(point - l1.point, u1)) / dot3(l2.direction, u1);
            const double t1 = (b - dot3(point - l2.point, u2)) / k12;
            const vector3 delta = t1 * l1.direction + t2 * l2.direction;
            point = point + delta - dot3(delta, direction) * direction;
            return 2;
        }
        move_to_separation(l1, a, nullptr);
        return std::fabs(signed_separation(l2, nullptr) - b) > lin ? -1 : 1;
    }
    if (parallel1 != parallel2) {
        // The parallel one keeps the line on a circle about it; the other's
        // separation is a plane.
        const line3& round = parallel1 ? l1 : l2;
        const line3& flat = parallel1 ? l2 : l1;
        const double r = parallel1 ? a : b;
        const double s = parallel1 ? b : a;
        if (std::fabs(r) < lin)
            return -1;
        const circle3 around(crossing_of_parallel(round, point), direction, std::fabs(r));
        unit_vector3 n;
        n.set_normalised(parallel1 ? c2 : c1);
        const plane3 level(flat.point + s * n, n);
        vector3 x1 = point, x2 = point;
        const int met = around.intersect_plane2(x1, x2, level);
        if (met == -1) {
            point = x1;
            return -1;
        }
        point = met == 0 || (choice && *choice == 0) ? x1 : x2;
        return 2;
    }
    if (std::fabs(a) < lin || std::fabs(b) < lin)
        return -1;
    const circle3 first(crossing_of_parallel(l1, point), direction, std::fabs(a));
    const circle3 second(crossing_of_parallel(l2, point), direction, std::fabs(b));
    return move_onto_two_circles(*this, first, second, choice);
}

int line3::move_to_separation_and_distance(const line3& l, const vector3& v, double a, double b, int side)
{
    const double lin = res_linear3();
    const vector3 c = cross3(direction, l.direction);
    const double cl = c.length();
    if (cl >= res_angular3()) {
        // Along the common normal u the separation fixes the offset H from v;
        // the distance from v leaves J across, within the plane normal to d.
        const vector3 u = (1.0 / cl) * c;
        const double h = dot3(l.point - v, u) + a;
        if (b >= std::fabs(h) - lin) {
            double j = b > std::fabs(h) + lin ? std::sqrt(b * b - h * h) : 0.0;
            if (side)
                j = -j;
            point = v + dot3(point - v, direction) * direction + h * u + j * cross3(direction, u);
            return 2;
        }
        point = h > a ? v + b * u : v - b * u;
        return -1;
    }
    const double db = l.distance_to_point(v);
    if (std::fabs(a) >= lin && std::fabs(b) >= lin) {
        const plane3 across(point, direction);
        vector3 fv;
        across.project_point(fv, v);
        const circle3 first(crossing_of_parallel(l, point), direction, std::fabs(a));
        const circle3 second(fv, direction, std::fabs(b));
        return move_onto_two_circles(*this, first, second, nullptr);
    }
    if (std::fabs(b) < lin) {
        if (std::fabs(db - std::fabs(a)) >= lin)
            return -1;
        line3(v, direction).project_point(point, vector3(point));
        return 2;
    }
    if (std::fabs(db - std::fabs(b)) >= lin)
        return -1;
    l.project_point(point, vector3(point));
    return 2;
}

int line3::move_to_separation_and_offset(const line3& l, const plane3& p, double a, double b, int negate)
{
    // Two linear conditions on the point: the separation along the common
    // normal u of the two lines, and the offset along the plane's normal;
    // moving along n and along l's direction solves both at once.
    const double ang = res_angular3();
    if (negate)
        a = -a;
    const vector3& n = p.direction;
    const vector3& e = l.direction;
    const vector3 c = cross3(direction, e);
    const double cl = c.length();
    if (cl >= ang) {
        const double g = dot3(n, e);
        if (std::fabs(g) < ang)
            return -1;
        if (g > -ang)
            a = -a;
        const vector3 u = (1.0 / cl) * c;
        const double nu = dot3(n, u);
        if (std::fabs(nu) >= ang) {
            const double t1 = (a + dot3(l.point - point, u)) / nu;
            const double t2 = (dot3(p.point - point, n) + b - t1) / g;
            point = point + t1 * n + t2 * e;
        } else {
            point = point + (a - dot3(point - l.point, u)) * u;
        }
        return 2;
    }
    vector3 foot;
    l.project_point(foot, point);
    point = foot + a * cross3(n, direction);
    const circle3 around(foot, direction, std::fabs(a));
    const plane3 offset_plane(p.point + b * n, p.direction);
    return around.intersect_plane(point, offset_plane) == -1 ? -1 : 2;
}

int line3::set_tangent_to_circle(const circle3& c, int negate)
{
    const double r = negate ? -c.radius : c.radius;
    const vector3 mc = cross3(c.direction, direction);
    unit_vector3 u;
    if (mc.length() < res_angular3())
        u.set_perpendicular(c.direction);
    else
        u.set_normalised(mc);
    const vector3 t = c.point + r * u;
    unit_vector3 d;
    d.set_normalised(cross3(u, c.direction));
    direction.assign_keep_flag(d);
    line3(t, direction).project_point(point, vector3(point));
    return 3;
}

int line3::set_common_tangent(const circle3& c1, const circle3& c2, int code)
{
    // With w the join of the centres, a direction g w^ - (o / l)(w^ x m) keeps
    // the centres o = r1 - r2 apart across it: the radii signed by the bits.
    const double lin = res_linear3();
    int rest = code;
    int first = 0, second = 0, other = 0;
    rest = unpack_branch_code(&rest, &first, 1);
    rest = unpack_branch_code(&rest, &second, 1);
    unpack_branch_code(&rest, &other, 1);
    const double r1 = first > 0 ? -c1.radius : c1.radius;
    const double r2 = second > 0 ? -c2.radius : c2.radius;
    const vector3 w = c1.point - c2.point;
    const double l = w.length();
    const double o = r1 - r2;
    if (l < lin) {
        if (std::fabs(o) <= lin)
            return set_tangent_to_circle(c1, first > 0);
        return -1;
    }
    if (std::fabs(o) > l + lin)
        return -1;
    double g = std::fabs(o) >= l - lin ? 0.0 : std::sqrt((l + o) * (l - o)) / l;
    if (other > 0)
        g = -g;
    const vector3 wn = (1.0 / l) * w;
    unit_vector3 d;
    d.set_normalised(g * wn - (o / l) * cross3(wn, c1.direction));
    direction.assign_keep_flag(d);
    const vector3 touch = c1.point - r1 * cross3(direction, c1.direction);
    line3(touch, direction).project_point(point, vector3(point));
    return 4;
}

int line3::sign_against_pair(const line3& a, int use_a, const line3& b, int use_b) const
{
    const double lin = res_linear3();
    if (use_a && use_b)
        return dot3(direction, cross3(point - a.point, point - b.point)) > lin ? 1 : 0;
    vector3 ca, cb;
    if ((use_a || use_b) && a.closest_points(ca, cb, b)) {
        const double ab = dot3(a.direction, b.direction);
        if (use_a)
            return dot3(point - ca, b.direction - ab * a.direction) > lin ? 1 : 0;
        return dot3(point - cb, a.direction - ab * b.direction) > lin ? 1 : 0;
    }
    return 0;
}

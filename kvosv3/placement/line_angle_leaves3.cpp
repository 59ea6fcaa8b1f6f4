// The line placer's leaves that begin with angular constraints: the direction
// turned to an angle from one reference or to angles from two, then the point,
// line and plane constructions; and the plane operations those cases share.

#include "placement/line_placement.h"

#include "placement/kit_tolerances3.h"

#include <cmath>

int line_solve_a(unit_vector3& d, const unit_vector3& a0, double theta)
{
    d.set_at_angle_to(a0, theta);
    return 0;
}

int line_solve_ap(line3& w, const unit_vector3& a0, const vector3& p1, double theta, double x1)
{
    line_solve_a(w.direction, a0, theta);
    return line_solve_p(w, p1, x1);
}

int line_solve_al(line3& w, const unit_vector3& a0, const line3& l1, double theta, double x1, int s1,
                  const unit_vector3* along)
{
    line_solve_a(w.direction, a0, theta);
    return line_solve_l(w, l1, x1, s1, along);
}

double line_measure_aa(const unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1)
{
    // The sine between the two references as seen across d: the two cones of
    // directions cut each other at that angle.
    if (unit_vector3::same_class(a0, a1))
        return -3.0;
    const double ang = res_angular3();
    const vector3 u0 = dot3(d, a0) * d - a0;
    const vector3 u1 = dot3(d, a1) * d - a1;
    const double l0 = u0.length();
    const double l1 = u1.length();
    if (l0 < ang || l1 < ang)
        return 0.0;
    return cross3(u1, u0).length() / (l0 * l1);
}

int line_check_aa(const unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1)
{
    if (unit_vector3::same_class(a0, a1))
        return -2;
    int bit = 0;
    triple_product_negative(&bit, d, a0, a1);
    return bit;
}

int line_solve_aa(unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1, double t0, double t1, int flag)
{
    if (d.set_at_angles_to(a0, a1, t0, t1, flag) != -1)
        return 0;
    return unit_vector3::classes_paired(d, a0) && unit_vector3::classes_paired(d, a1) ? 4 : 3;
}

int line_solve_aap(line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2, double t0,
                   double t1, double x2, int flag)
{
    const int turned = line_solve_aa(w.direction, a0, a1, t0, t1, flag);
    if (turned != 0)
        return turned;
    return line_solve_p(w, p2, x2);
}

int line_to_plane_distance(line3& w, const plane3& q, double x, int s)
{
    if (!w.direction.is_perpendicular(q.direction))
        return 4;
    vector3 f;
    q.project_point(f, w.point);
    w.point = f + signed_value(x, s) * q.direction;
    return 0;
}

int line_into_two_planes(line3& w, const plane3& qa, const plane3& qb, double xa, double xb, int sa, int sb)
{
    if (!w.direction.is_perpendicular(qa.direction) || !w.direction.is_perpendicular(qb.direction))
        return 4;
    const plane3 a(qa.point + (sa > 1 ? -xa : xa) * qa.direction, qa.direction);
    const plane3 b(qb.point + (sb > 1 ? -xb : xb) * qb.direction, qb.direction);
    line3 meet;
    switch (a.intersect_plane(meet, b)) {
    case 1:
        meet.project_point(w.point, vector3(w.point));
        return 0;
    case -1:
        return 2;
    default:
        line_to_plane_distance(w, qa, xa, sa);
        return 0;
    }
}

int line_in_plane_at_point_distance(line3& w, const plane3& q, const vector3& p, double x, double y, int s, int bit)
{
    // In the shifted plane the line keeps y from P when it touches the circle
    // about P's foot whose radius makes up the rest of y.
    if (!w.direction.is_perpendicular(q.direction))
        return 4;
    const double lin = res_linear3();
    const plane3 shifted(q.point + (s > 1 ? -x : x) * q.direction, q.direction);
    vector3 t;
    shifted.project_point(t, p);
    const double d = (p - t).length();
    if (d > y + lin)
        return 3;
    const double r = y - lin >= d ? std::sqrt((y + d) * (y - d)) : 0.0;
    w.set_tangent_to_circle(circle3(t, shifted.direction, r), bit);
    return 0;
}

int line_plane_point_branch(const line3& w, const plane3& q, const vector3& p)
{
    return w.skew_sense(line3(p, q.direction));
}

int line_solve_aq(line3& w, const unit_vector3& a0, const plane3& q1, double theta, double x1, int s1)
{
    line_solve_a(w.direction, a0, theta);
    return line_to_plane_distance(w, q1, x1, s1);
}

int line_check_aqp(const line3& w, const unit_vector3&, const plane3& q1, const vector3& p2)
{
    return line_plane_point_branch(w, q1, p2);
}

int line_solve_aqp(line3& w, const unit_vector3& a0, const plane3& q1, const vector3& p2, double theta, double x1,
                   double x2, int s1, int bit)
{
    line_solve_a(w.direction, a0, theta);
    return line_in_plane_at_point_distance(w, q1, p2, x1, x2, s1, bit);
}

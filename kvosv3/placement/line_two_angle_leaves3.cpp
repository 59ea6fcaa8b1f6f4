// The line placer's leaves with two angular constraints: the two angles fix
// the direction (up to a mirror choice), the other entries then place the line
// with it; and the plane operations these cases and the angle-and-plane cases
// share.

#include "placement/line_placement.h"

#include "placement/kit_tolerances3.h"

#include <cmath>

namespace {

// Turns a line to make two given angles with two reference directions, then moves it to meet the
// remaining distances to points, lines or planes. Measures rate how well a case is determined,
// with negative values as codes; checks read the present branch and pack it; solves take it apart
// again, bit 0 choosing the mirror of the direction and bit 1 the side of the later step. The
// direction has to be settled first, because the distance steps work with it as found. Zero from a
// solve means success, and a negative branch code reads as all bits 0.
int bit_of_code(int code, int i) { return code >= 0 ? (code >> i) & 1 : 0; }

// Two qualities combined: below the threshold the first factor (a negative
// code, or a poor quality) is answered; otherwise the product or the second's
// code.
double combine_below(double q, double t, double threshold)
{
    if (q < threshold)
        return q;
    // With a threshold of 0.5, 0.8 and 0.9 give 0.72, 0.8 and -2 give -2, and 0.3 is answered as
    // it is whatever the second quality.
    return t >= threshold ? t * q : t;
}

}  // namespace

double line_measure_aa(const unit_vector3& d, const unit_vector3& a0, const unit_vector3& a1)
{
    // The sine between the two references as seen across d: the two cones of
    // directions cut each other at that angle.
    if (unit_vector3::same_class(a0, a1))
        return -3.0;
    const double ang = res_angular3();
    // Each reference loses its part along d, leaving what is seen across d. Both come out
    // reversed, which does not change the sine: with d along z and references along x and y the
    // answer is 1.
    const vector3 u0 = dot3(d, a0) * d - a0;
    const vector3 u1 = dot3(d, a1) * d - a1;
    const double l0 = u0.length();
    const double l1 = u1.length();
    // A reference that runs along d leaves no direction across it, so the quality is 0 and the
    // division below is avoided.
    if (l0 < ang || l1 < ang)
        return 0.0;
    return cross3(u1, u0).length() / (l0 * l1);
}

// The mirror bit comes from the triple product of the direction and both references; references of
// one class have no such side and give -2.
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
    // When the angles cannot be set, 4 reports a direction already paired by class with both
    // references, and 3 any other failure. Some callers pass this code on, others replace it by
    // one of their own.
    return unit_vector3::classes_paired(d, a0) && unit_vector3::classes_paired(d, a1) ? 4 : 3;
}

int line_solve_aap(line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2, double t0,
                   double t1, double x2, int flag)
{
    // Turning comes before moving: a turn made afterwards would change the distance just set. A
    // failed turn leaves the position untouched.
    const int turned = line_solve_aa(w.direction, a0, a1, t0, t1, flag);
    if (turned != 0)
        return turned;
    return line_solve_p(w, p2, x2);
}

int line_to_plane_distance(line3& w, const plane3& q, double x, int s)
{
    // Only a line parallel to the plane has one distance from it, so any other direction is
    // refused with 4.
    if (!w.direction.is_perpendicular(q.direction))
        return 4;
    vector3 f;
    q.project_point(f, w.point);
    // The foot on the plane is moved out along the normal: for the plane z = 0 with its normal
    // along z, x = 5 and side 2 put the point at z = -5.
    w.point = f + signed_value(x, s) * q.direction;
    return 0;
}

// Each plane is shifted by its signed distance, and the line has to lie in both. Being square to
// both normals it already runs along their meeting line, so only its point is changed.
int line_into_two_planes(line3& w, const plane3& qa, const plane3& qb, double xa, double xb, int sa, int sb)
{
    if (!w.direction.is_perpendicular(qa.direction) || !w.direction.is_perpendicular(qb.direction))
        return 4;
    const plane3 a(qa.point + (sa > 1 ? -xa : xa) * qa.direction, qa.direction);
    const plane3 b(qb.point + (sb > 1 ? -xb : xb) * qb.direction, qb.direction);
    line3 meet;
    switch (a.intersect_plane(meet, b)) {
    case 1:
        // The point goes to its nearest place on the meeting line. It is passed as a copy because
        // the same point receives the result.
        meet.project_point(w.point, vector3(w.point));
        return 0;
    case -1:
        return 2;
    default:
        // When the shifted planes give no single meeting line but are not refused either, the
        // first plane alone sets the position.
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
    // P is already further from the shifted plane than y, so no line in that plane can come near
    // enough.
    if (d > y + lin)
        return 3;
    // With y = 5 and d = 3 the radius is sqrt(8 * 2) = 4. When d is within tolerance of y the
    // radius is 0, which also keeps a negative number out of the root, and the line goes through
    // P's foot.
    const double r = y - lin >= d ? std::sqrt((y + d) * (y - d)) : 0.0;
    w.set_tangent_to_circle(circle3(t, shifted.direction, r), bit);
    return 0;
}

// The side is read against the line through P along the plane's normal; its answer becomes the
// tangent bit for the solve.
int line_plane_point_branch(const line3& w, const plane3& q, const vector3& p)
{
    return w.skew_sense(line3(p, q.direction));
}


int line_in_plane_at_line_distance(line3& w, const plane3& q, const line3& l, double x, double y, int s, int t,
                                   int bit)
{
    if (!w.direction.is_perpendicular(q.direction))
        return 4;
    // A line parallel to l is equally far from each of its points, so one point of l can stand for
    // it. Here bit picks the side and t is not used; in the crossing case below it is the reverse.
    if (w.direction.is_parallel(l.direction))
        return line_in_plane_at_point_distance(w, q, l.point, x, y, s, bit);
    // The plane through the line's foot at y along the common normal of d and
    // l's direction meets the shifted plane in the line wanted.
    unit_vector3 m;
    m.set_normal_of(w.direction, l.direction);
    const plane3 shifted(q.point + (s > 1 ? -x : x) * q.direction, q.direction);
    // The distance between crossing lines is measured along their common normal, so every line
    // with direction d in this plane is y away from l.
    const plane3 across(l.point + (t > 1 ? -y : y) * m, m);
    line3 meet;
    switch (shifted.intersect_plane(meet, across)) {
    case -1:
        return 2;
    case 1:
        meet.project_point(w.point, vector3(w.point));
        return 0;
    default:
        // No single meeting line exists here, so it is enough to bring the point into the shifted
        // plane by the shortest way.
        shifted.project_point(w.point, vector3(w.point));
        return 0;
    }
}

// Sine of the angle between the normals: 1 for planes at right angles, falling towards 0 as they
// near parallel; normals of one class give the code -3.
double plane_pair_measure(const plane3& qa, const plane3& qb)
{
    if (unit_vector3::same_class(qa.direction, qb.direction))
        return -3.0;
    return cross3(qa.direction, qb.direction).length();
}

double line_plane_point_measure(const line3& w, const plane3& q, const vector3& p)
{
    vector3 f;
    w.project_point(f, p);
    const vector3 v = p - f;
    const double lv = v.length();
    // With P on the line there is no direction from line to point to compare with the normal, and
    // the case counts as fully determined.
    if (lv < res_linear3())
        return 1.0;
    // Sliding the line within the plane changes its distance from P only through the part of v
    // that lies in the plane. A v at 30 degrees to the normal gives 0.5; one along the normal
    // gives 0.
    return cross3(v, q.direction).length() / lv;
}

double line_plane_line_measure(const line3& w, const plane3& q, const line3& l)
{
    if (unit_vector3::same_class(w.direction, l.direction) || w.direction.is_parallel(l.direction))
        return line_plane_point_measure(w, q, l.point);
    if (unit_vector3::classes_paired(q.direction, l.direction))
        return -2.0;
    // When l lies along the plane, its direction is square to the normal and this is 0: the
    // shifted plane and the plane at y from l are then parallel and fix no line.
    return std::fabs(dot3(l.direction, q.direction));
}

double line_measure_aapp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2,
                         const vector3& p3)
{
    // The weaker of the two qualities decides. The spread is not negative, so a negative code from
    // the angles comes through.
    return std::fmin(line_measure_aa(w.direction, a0, a1), line_radial_spread(w, p2, p3));
}

int line_check_aapp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2,
                    const vector3& p3)
{
    const int bit0 = line_check_aa(w.direction, a0, a1);
    // The same triple product test as for two distances from points, here with the direction
    // already fixed by the angles.
    const int bit1 = dot3(cross3(p2 - w.point, p3 - w.point), w.direction) < -res_linear3() ? 1 : 0;
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_aapp(line3& w, const unit_vector3& a0, const unit_vector3& a1, const vector3& p2, const vector3& p3,
                    double t0, double t1, double x2, double x3, int branch)
{
    const int turned = line_solve_aa(w.direction, a0, a1, t0, t1, bit_of_code(branch, 0));
    if (turned != 0)
        return turned;
    // Both distances are met by moving alone, since the angles have used up the direction; bit 1
    // picks which of the two positions is taken.
    return w.move_to_distances_from(p2, p3, x2, x3, bit_of_code(branch, 1)) == -1 ? 3 : 0;
}

int line_solve_aal(line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2, double t0, double t1,
                   double x2, int s2, const unit_vector3* along, int flag)
{
    const int turned = line_solve_aa(w.direction, a0, a1, t0, t1, flag);
    if (turned != 0)
        return turned;
    return line_solve_l(w, l2, x2, s2, along);
}

double line_measure_aalp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                         const vector3& p3)
{
    const double q = line_measure_aa(w.direction, a0, a1);
    const double t = line_measure_lp(w, l2, p3);
    const double r = t * q;
    if (r < -0.5)
        return r;
    return t >= -0.5 ? t * r : t;
}

int line_check_aalp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                    const vector3& p3)
{
    const int bit0 = line_check_aa(w.direction, a0, a1);
    const int lp = line_check_lp(w, l2, p3);
    // A valid branch is cut to its lowest bit, so 3 becomes 1, while a negative code is handed to
    // the packing as it stands.
    const int bit1 = lp >= 0 ? lp & 1 : lp;
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_aalp(line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2, const vector3& p3,
                    double t0, double t1, double x2, double x3, int drag, int s2, int branch)
{
    // A failed turn gives 3 here whatever its own code, so the caller cannot tell its causes
    // apart.
    if (line_solve_aa(w.direction, a0, a1, t0, t1, bit_of_code(branch, 0)) != 0)
        return 3;
    return line_solve_lp_keep_direction(w, l2, p3, x2, x3, drag, s2, bit_of_code(branch, 1));
}

double line_measure_aall(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                         const line3& l3)
{
    // A direction quality below 0.5 is answered alone; only from there up does the pair of lines
    // count, as a factor or as a code.
    return combine_below(line_measure_aa(w.direction, a0, a1), line_pair_measure(w, l2, l3), 0.5);
}

int line_check_aall(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2,
                    const line3& l3)
{
    const int bit0 = line_check_aa(w.direction, a0, a1);
    const int bit1 = line_check_ll_same_class(w, l2, l3);
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_aall(line3& w, const unit_vector3& a0, const unit_vector3& a1, const line3& l2, const line3& l3,
                    double t0, double t1, double x2, double x3, int drag, int s2, int s3, int branch)
{
    if (line_solve_aa(w.direction, a0, a1, t0, t1, bit_of_code(branch, 0)) != 0)
        return 3;
    return line_solve_ll_general(w, l2, l3, x2, x3, drag, s2, s3, bit_of_code(branch, 1));
}

int line_solve_aaq(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, double t0,
                   double t1, double x2, int s2, int flag)
{
    const int turned = line_solve_aa(w.direction, a0, a1, t0, t1, flag);
    if (turned != 0)
        return turned;
    // One plane leaves the line free to slide within the shifted plane, so there is no second
    // branch bit to read.
    return line_to_plane_distance(w, q2, x2, s2);
}

double line_measure_aaqp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                         const vector3& p3)
{
    return combine_below(line_measure_aa(w.direction, a0, a1), line_plane_point_measure(w, q2, p3), 0.5);
}

int line_check_aaqp(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                    const vector3& p3)
{
    const int bit0 = line_check_aa(w.direction, a0, a1);
    const int bit1 = line_plane_point_branch(w, q2, p3);
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_aaqp(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, const vector3& p3,
                    double t0, double t1, double x2, double x3, int s2, int branch)
{
    if (line_solve_aa(w.direction, a0, a1, t0, t1, bit_of_code(branch, 0)) != 0)
        return 3;
    // The plane step answers 4 if the direction just found is not parallel to the plane, and 3 if
    // P is out of reach.
    return line_in_plane_at_point_distance(w, q2, p3, x2, x3, s2, bit_of_code(branch, 1));
}

double line_measure_aaql(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                         const line3& l3)
{
    const double q = line_measure_aa(w.direction, a0, a1);
    // Only codes stop here, not poor qualities: 0.3 and 0.5 multiply to 0.15, where a threshold of
    // 0.5 would have answered 0.3.
    if (q < -0.5)
        return q;
    const double t = line_plane_line_measure(w, q2, l3);
    return t >= -0.5 ? t * q : t;
}

int line_check_aaql(const line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2,
                    const line3& l3)
{
    const int bit0 = line_check_aa(w.direction, a0, a1);
    // The point of l3 stands for the whole line. The solve makes use of this bit only when the
    // placed line is parallel to l3.
    const int bit1 = line_plane_point_branch(w, q2, l3.point);
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_aaql(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, const line3& l3,
                    double t0, double t1, double x2, double x3, int s2, int s3, int branch)
{
    if (line_solve_aa(w.direction, a0, a1, t0, t1, bit_of_code(branch, 0)) != 0)
        return 3;
    return line_in_plane_at_line_distance(w, q2, l3, x2, x3, s2, s3, bit_of_code(branch, 1));
}

int line_solve_aaqq(line3& w, const unit_vector3& a0, const unit_vector3& a1, const plane3& q2, const plane3& q3,
                    double t0, double t1, double x2, double x3, int s2, int s3, int flag)
{
    // The flag is used directly, not as a packed code: after the mirror of the direction, the
    // sides s2 and s3 settle the rest. A failed turn is answered with 4, like a direction that
    // does not fit the planes.
    if (line_solve_aa(w.direction, a0, a1, t0, t1, flag) != 0)
        return 4;
    return line_into_two_planes(w, q2, q3, x2, x3, s2, s3);
}

// The line placer's leaves with an angle and then a plane: the angle fixes a
// cone of directions, the plane's constraint makes the line parallel to it at
// a distance, and the remaining entries choose the line within the shifted
// plane.

#include "placement/line_placement.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "placement/kit_tolerances3.h"

#include <cmath>

namespace {

// Places a line by an angle, a plane and further points, lines or a second plane. The plane entry
// is met by shifting the plane along its normal, and the line is then sought within the shifted
// plane. With two more points or lines this can become a common tangent of two circles: a point
// gives a circle about its foot, a crossing line one about its crossing. The check for two points
// defines the three tangent bits, and the variants with lines reuse them or fall back on the
// angle, line and point leaf.
int bit_of_code(int code, int i) { return code >= 0 ? (code >> i) & 1 : 0; }

plane3 shifted_plane(const plane3& q, double x, int s)
{
    // The side carries the sign: x = 4 moves the plane by 4 along its normal for side 1 and by -4
    // for side 2. The normal itself is kept, so side tests against it stay comparable.
    return plane3(q.point + (s > 1 ? -x : x) * q.direction, q.direction);
}

// Where l crosses q: the single point, else the foot of l's point on q.
vector3 crossing_or_foot(const plane3& q, const line3& l)
{
    vector3 x;
    if (q.intersect_line(x, l) == 0)
        return x;
    q.project_point(x, l.point);
    return x;
}

// The radius of the circle about a point's foot in a plane d away from the
// point, on whose tangents the line keeps x from the point: 0 at the boundary.
double circle_radius_for(double x, double d)
{
    // A line in the plane at r from the foot is sqrt(r * r + d * d) from the point, so r is the
    // root of x * x - d * d: x = 5 and d = 3 give 4. Returning 0 at and beyond the boundary keeps
    // a negative number out of the root.
    return d > std::fabs(x) - res_linear3() ? 0.0 : std::sqrt((x + d) * (x - d));
}

// The line, direction kept, tangent within the shifted plane to the circles
// about the feet of p2 and p3 whose radii keep x2 and x3 from the points: 0,
// or 3 when a point is too far from the plane or no tangent exists.
int tangent_to_point_circles(line3& w, const plane3& shifted, const vector3& p2, const vector3& p3, double x2,
                             double x3, int code)
{
    const double lin = res_linear3();
    vector3 t2, t3;
    shifted.project_point(t2, p2);
    shifted.project_point(t3, p3);
    const double d2 = (p2 - t2).length();
    const double d3 = (p3 - t3).length();
    if (d2 > std::fabs(x2) + lin || d3 > std::fabs(x3) + lin)
        return 3;
    const circle3 c2(t2, shifted.direction, circle_radius_for(x2, d2));
    const circle3 c3(t3, shifted.direction, circle_radius_for(x3, d3));
    return w.set_common_tangent(c2, c3, code) == -1 ? 3 : 0;
}

// Lines of the plane's own rigid class.
bool both_in_plane_class(const plane3& q1, const line3& l2, const line3& l3)
{
    return unit_vector3::same_class(l2.direction, q1.direction) && unit_vector3::same_class(l3.direction, q1.direction);
}

}  // namespace

int line_solve_aq(line3& w, const unit_vector3& a0, const plane3& q1, double theta, double x1, int s1)
{
    line_solve_a(w.direction, a0, theta);
    return line_to_plane_distance(w, q1, x1, s1);
}

double line_measure_aqp(const line3& w, const plane3& q1, const vector3& p2, int k1, int k2)
{
    if (!is_coincident_or_concentric(k2)) {
        vector3 f;
        w.project_point(f, p2);
        const vector3 v = p2 - f;
        const double lv = v.length();
        // The sine of the angle between P2's offset from the line and the plane's normal. It drops
        // to 0 when that offset follows the normal, where a small shift within the plane hardly
        // alters the distance; a point on the line has no offset direction and counts as 1.
        return lv >= res_linear3() ? cross3(v, q1.direction).length() / lv : 1.0;
    }
    return is_coincident_or_concentric(k1) ? 1.0 : -3.0;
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

int line_solve_aqq(line3& w, const unit_vector3& a0, const plane3& q1, const plane3& q2, double theta, double x1,
                   double x2, int s1, int s2)
{
    line_solve_a(w.direction, a0, theta);
    return line_into_two_planes(w, q1, q2, x1, x2, s1, s2);
}

int line_solve_aql(line3& w, const unit_vector3& a0, const plane3& q1, const line3& l2, double theta, double x1,
                   double x2, int s1, int s2, int drag, int branch)
{
    // The branch has to be read before the next line turns the direction, since the retry parallel
    // to L2 needs the choice the line stood in at the start.
    const int c = line_check_aa(w.direction, a0, l2.direction);
    line_solve_a(w.direction, a0, theta);
    const int r = line_in_plane_at_line_distance(w, q1, l2, x1, x2, s1, s2, branch);
    if (r == 0)
        return 0;
    // A drag keeps at least the plane distance.
    auto fallback = [&](int code) { return drag ? line_to_plane_distance(w, q1, x1, s1) : code; };
    if (c < 0)
        return fallback(r);
    // Parallel to L2 as well, where the angle allows.
    if (line_solve_aa(w.direction, a0, l2.direction, theta, 0.0, c) != 0)
        return fallback(3);
    const int r2 = line_in_plane_at_line_distance(w, q1, l2, x1, x2, s1, s2, branch);
    return r2 != 0 ? fallback(r2) : 0;
}

double line_measure_aqpp(const line3& w, const plane3& q1, const vector3& p2, const vector3& p3)
{
    const vector3 join = p2 - p3;
    const double l = join.length();
    if (l < res_linear3())
        return 0.0;
    // The inner product lies in the plane and is square to the join. With the join along x and the
    // normal along z it runs along y, so W along x gives 1 and W along y gives 0, the position
    // where two tangents merge.
    return cross3(cross3((1.0 / l) * join, q1.direction), w.direction).length();
}

int line_check_aqpp(const line3& w, const plane3& q1, const vector3& p2, const vector3& p3)
{
    const double lin = res_linear3();
    // Bits 0 and 1 tell on which side of W each point lies, seen against the plane's normal, and
    // bit 2 is set when W runs from P2 towards P3. With P2 at the origin, P3 at (5, 0, 0) and W
    // along x, the last product is -5, which adds 4.
    const int bit0 = dot3(cross3(p2 - w.point, w.direction), q1.direction) < -lin ? 1 : 0;
    const int bit1 = dot3(cross3(p3 - w.point, w.direction), q1.direction) < -lin ? 1 : 0;
    const int bit2 = dot3(p2 - p3, w.direction) < -lin ? 1 : 0;
    return bit0 + 2 * bit1 + 4 * bit2;
}

int line_solve_aqpp(line3& w, const unit_vector3& a0, const plane3& q1, const vector3& p2, const vector3& p3,
                    double theta, double x1, double x2, double x3, int s1, int branch)
{
    line_solve_a(w.direction, a0, theta);
    // A direction tilted against the plane cannot keep one distance from it, so such an angle is
    // refused with 4 before the line is placed.
    if (!w.direction.is_perpendicular(q1.direction))
        return 4;
    return tangent_to_point_circles(w, shifted_plane(q1, x1, s1), p2, p3, x2, x3, branch >= 0 ? branch & 7 : 0);
}

double line_measure_aqlp(const line3& w, const plane3& q1, const line3& l2, const vector3& p3)
{
    if (unit_vector3::classes_paired(q1.direction, l2.direction))
        return -3.0;
    return line_measure_aqpp(w, q1, crossing_or_foot(q1, l2), p3);
}

int line_check_aqlp(const line3& w, const plane3& q1, const line3& l2, const vector3& p3)
{
    if (unit_vector3::classes_paired(q1.direction, l2.direction))
        return -2;
    const int bits = line_check_aqpp(w, q1, crossing_or_foot(q1, l2), p3);
    // The solver reads this bit when L2 runs parallel to the plane and the line takes L2's
    // direction or its reverse. It sits above three tangent bits, so the code goes up to 15.
    const int bit3 = dot3(w.direction, l2.direction) <= -res_angular3() ? 1 : 0;
    return bits + 8 * bit3;
}

int line_solve_aqlp(line3& w, const unit_vector3& a0, const plane3& q1, const line3& l2, const vector3& p3,
                    double theta, double x1, double x2, double x3, int s1, int branch)
{
    const double lin = res_linear3();
    line_solve_a(w.direction, a0, theta);
    if (!w.direction.is_perpendicular(q1.direction))
        return 4;
    const int low = branch >= 0 ? branch & 7 : 0;
    const plane3 shifted = shifted_plane(q1, x1, s1);
    if (q1.direction.is_perpendicular(l2.direction)) {
        // L2 runs parallel to the plane: at exactly x2 from the shifted plane it
        // is a point there, nearer the line takes its direction.
        vector3 f;
        shifted.project_point(f, l2.point);
        const double r = (f - l2.point).length();
        if (r > x2 + lin)
            return 3;
        // At the limit the line can touch the distance x2 only by passing through f, hence the
        // radius 0 below. If it ran parallel to L2 the contact would not be a single point, and
        // the case ends in 2.
        if (r > x2 - lin) {
            if (w.direction.is_parallel(l2.direction))
                return 2;
            return tangent_to_point_circles(w, shifted, f, p3, 0.0, x3, low);
        }
        const unit_vector3& e = l2.direction;
        const double sense = bit_of_code(branch, 3) ? -1.0 : 1.0;
        w.direction.set(sense * e.x, sense * e.y, sense * e.z);
        // Direction and distance from P3 leave nothing free, so x2 can only be tested afterwards.
        const int placed = line_in_plane_at_point_distance(w, q1, p3, x1, x3, s1, 0);
        if (placed != 0)
            return placed;
        return std::fabs(w.distance_to_line(l2) - x2) > lin ? 3 : 0;
    }
    vector3 t;
    shifted.project_point(t, p3);
    const double d3 = (p3 - t).length();
    if (d3 > x3 + lin)
        return 3;
    vector3 crossing;
    if (shifted.intersect_line(crossing, l2) != 0)
        return 3;
    // A tangent to this circle stays x2 from the crossing point, which equals the distance from L2
    // itself when L2 is square to the plane. For a slanting L2 the true distance can be smaller,
    // hence the test at the end.
    const circle3 around_line(crossing, shifted.direction, x2);
    const circle3 around_point(t, shifted.direction, circle_radius_for(x3, d3));
    if (w.set_common_tangent(around_line, around_point, low) == -1)
        return 1;
    return std::fabs(w.distance_to_line(l2) - x2) > lin ? 1 : 0;
}

double line_measure_aqll(const line3& w, const plane3& q1, const line3& l2, const line3& l3, int k2, int k3)
{
    if (unit_vector3::classes_paired(q1.direction, l2.direction) ||
        unit_vector3::classes_paired(q1.direction, l3.direction))
        return -2.0;
    const bool c = both_in_plane_class(q1, l2, l3);
    const bool meet2 = k2 == ZEM3_INTERSECT;
    const bool meet3 = k3 == ZEM3_INTERSECT;
    if (!c && !meet2 && !meet3)
        return -1.0;
    vector3 x2, x3;
    if (q1.intersect_line(x2, l2) != 0 || q1.intersect_line(x3, l3) != 0)
        return 0.0;
    if (!c && !meet2)
        return meet3 ? line_measure_alp(w, q1.direction, l2, x3, ZEM3_COINCIDENT) : -2.0;
    if (!c && !meet3)
        return line_measure_alp(w, q1.direction, l3, x2, ZEM3_COINCIDENT);
    return line_measure_aqpp(w, q1, x2, x3);
}

int line_check_aqll(const line3& w, const plane3& q1, const line3& l2, const line3& l3, int k2, int k3)
{
    const vector3 x2 = crossing_or_foot(q1, l2);
    const vector3 x3 = crossing_or_foot(q1, l3);
    const bool meet2 = k2 == ZEM3_INTERSECT;
    const bool meet3 = k3 == ZEM3_INTERSECT;
    // The choice of layout here must match the solver's, since the tangent code and the angle,
    // line and point code give the same bits different meanings.
    if (both_in_plane_class(q1, l2, l3) || (meet2 && meet3))
        return line_check_aqpp(w, q1, x2, x3);
    if (meet2)
        return line_check_alp(w, q1.direction, l3, x2, ZEM3_COINCIDENT);
    if (meet3)
        return line_check_alp(w, q1.direction, l2, x3, ZEM3_COINCIDENT);
    return -3;
}

int line_solve_aqll(line3& w, const unit_vector3& a0, const plane3& q1, const line3& l2, const line3& l3,
                    double theta, double x1, double x2, double x3, int k2, int k3, int s1, int s2, int s3, int branch)
{
    const double lin = res_linear3();
    line_solve_a(w.direction, a0, theta);
    if (!w.direction.is_perpendicular(q1.direction))
        return 4;
    const bool c = both_in_plane_class(q1, l2, l3);
    const bool meet2 = k2 == ZEM3_INTERSECT;
    const bool meet3 = k3 == ZEM3_INTERSECT;
    if (!c && !meet2 && !meet3)
        return 1;
    const plane3 shifted = shifted_plane(q1, x1, s1);
    if (c || (meet2 && meet3)) {
        vector3 y2, y3;
        if (shifted.intersect_line(y2, l2) != 0 || shifted.intersect_line(y3, l3) != 0)
            return 1;
        if (w.set_common_tangent(circle3(y2, shifted.direction, x2), circle3(y3, shifted.direction, x3), branch) == -1)
            return 1;
        // The circles settle the distances from the crossing points, not from lines that slant
        // through the plane, so both are measured again before success is reported.
        if (std::fabs(w.distance_to_line(l2) - x2) > lin || std::fabs(w.distance_to_line(l3) - x3) > lin)
            return 1;
        return 0;
    }
    // The met line is met where it crosses the shifted plane; the other keeps
    // its distance.
    const line3& met = meet2 ? l2 : l3;
    const line3& kept = meet2 ? l3 : l2;
    const double xm = meet2 ? x2 : x3;
    const double xd = meet2 ? x3 : x2;
    const int sd = meet2 ? s3 : s2;
    vector3 x;
    if (shifted.intersect_line(x, met) != 0)
        return 3;
    // X lies in the shifted plane and a right angle with its normal keeps the line there, so x1
    // holds without being passed on. The branch goes through whole, because the check returns the
    // code of this same leaf when just one line is met.
    return line_solve_alp(w, q1.direction, kept, x, kvo_half_pi, xd, xm, ZEM3_COINCIDENT, 0, sd, branch);
}

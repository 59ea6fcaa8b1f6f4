// The line placer's leaves with one angular constraint: the direction turned to
// the angle from one reference, then the point and line constructions; where
// two lines of one class are involved the case becomes one of two directions
// and a plane.

#include "placement/line_placement.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "placement/kit_tolerances3.h"
#include "placement/plane_placement.h"

#include <cmath>
#include <utility>

// Places a line that makes a given angle with one reference direction and also keeps distances
// from points and lines. The simpler solvers turn the direction to the angle first and then shift
// the line. Where two lines belong to one rigid class, a plane parallel to both is placed at the
// wanted distances, and the line is solved inside it by the leaves for two directions and a plane.
// The check functions derive branch bits from the line as it stands; the solvers decode those
// bits, change the line in place and return 0 on success.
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


namespace {

// A negative code reads as 0 in every bit, which selects the default branch. Code 6 gives 0, 1 and
// 1 for bits 0, 1 and 2.
int bit_of_code(int code, int i) { return code >= 0 ? (code >> i) & 1 : 0; }

unit_vector3 unit(const vector3& v)
{
    unit_vector3 u;
    u.set_normalised(v);
    return u;
}

// The normal of the plane through the point that holds the line when it must
// pass through the point: across d and L1, or across L1 towards the point.
unit_vector3 through_point_normal(const line3& w, const line3& l1, const vector3& p2)
{
    const vector3 c = cross3(w.direction, l1.direction);
    if (c.length() >= res_angular3())
        return unit(c);
    unit_vector3 m;
    l1.radial_direction(m, p2);
    return unit(cross3(m, l1.direction));
}

unit_vector3 radial_normal(const line3& l1, const vector3& q)
{
    unit_vector3 m;
    l1.radial_direction(m, q);
    unit_vector3 s;
    s.set_normal_of(m, l1.direction);
    return s;
}

// The plane through W's point across d and L1's direction.
plane3 plane_along(const line3& w, const line3& l1)
{
    // Parallel directions have no common normal, so the callers rule out a W of L1's class
    // beforehand. The resulting plane holds W and runs parallel to L1.
    unit_vector3 n;
    n.set_normal_of(w.direction, l1.direction);
    return plane3(w.point, n);
}

// Sides are 1 and 2, and 3 - s swaps them. L1's side is swapped by the caller, so L2's is swapped
// too when the lines run the same way, while opposed lines cancel the swap: s2 = 1 gives 2 for the
// same sense and 1 for the opposite.
int side_seen_from(const line3& l1, const line3& l2, int s2) { return dot3(l1.direction, l2.direction) > 0.0 ? 3 - s2 : s2; }

// The plane through W's point along two parallel lines of one class, placed at
// x1 from L1 and x2 from L2's point: 0, 4 when the lines are not parallel, or
// the placement's failure.
int place_plane_along_pair(plane3& m, const line3& w, const line3& l1, const line3& l2, double x1, double x2, int s1,
                           int s2, int bit)
{
    if (!l1.direction.is_parallel(l2.direction))
        return 4;
    m = plane_along(w, l1);
    m.direction.set_at_angle_to(l1.direction, kvo_half_pi);
    // L2 is parallel to the plane here, so the distance of its point is the distance of the whole
    // line, and a line-and-point placement is enough. That is why lines that are not parallel are
    // turned away first.
    return place_plane_by_line_and_point(m, l1, l2.point, x1, x2, 3 - s1, side_seen_from(l1, l2, s2), bit);
}

// The offset from L1 to L2 is judged across L1, so L2's point may lie anywhere along its line.
// With L1 along z through the origin, L2's point at (2, 0, 0) and the normal (0, 1, 0), the
// product is -2 and the bit is 1; with the normal reversed it is 0.
int across_pair_bit(const line3& l1, const line3& l2, const plane3& m)
{
    return dot3(cross3(l2.point - l1.point, l1.direction), m.direction) < -res_linear3() ? 1 : 0;
}

}  // namespace

double line_measure_app(const line3& w, const vector3& p1, const vector3& p2) { return line_radial_spread(w, p1, p2); }

int line_check_app(const line3& w, const unit_vector3& a0, const vector3& p1, const vector3& p2, int k1, int k2)
{
    const double lin = res_linear3();
    if (is_coincident_or_concentric(k1) || is_coincident_or_concentric(k2)) {
        // The join runs from the point on the line to the other one, as in the solver, where a
        // swap makes the point on the line P1. Two negative products give code 3.
        const vector3 join = is_coincident_or_concentric(k1) ? p2 - p1 : p1 - p2;
        const int bit0 = dot3(cross3(join, w.direction), a0) < -lin ? 1 : 0;
        const int bit1 = dot3(join, w.direction) < -lin ? 1 : 0;
        return bit0 + 2 * bit1;
    }
    return line_check_pp(w, p1, p2, ZEM3_DISTANCE, ZEM3_DISTANCE);
}

int line_solve_app(line3& w, const unit_vector3& a0, vector3 p1, vector3 p2, double theta, double x1, double x2,
                   int k1, int k2, int branch)
{
    const double lin = res_linear3();
    if (is_coincident_or_concentric(k1) && is_coincident_or_concentric(k2))
        return 4;
    // Points that coincide ask for one distance, so x1 and x2 must agree: 5 and 5 go on as a
    // single point, 5 and 8 give 3. This test also ensures a join of usable length further down.
    if ((p2 - p1).length() < lin) {
        line_solve_a(w.direction, a0, theta);
        return std::fabs(x2 - x1) < lin ? line_solve_p(w, p1, x1) : 3;
    }
    // After this swap a point on the line, if there is one, is P1. The arguments are copies, so
    // the caller's points stay as they are.
    if (!is_coincident_or_concentric(k1) && is_coincident_or_concentric(k2)) {
        std::swap(p1, p2);
        std::swap(x1, x2);
        std::swap(k1, k2);
    }
    if (!is_coincident_or_concentric(k1)) {
        line_solve_a(w.direction, a0, theta);
        return w.move_to_distances_from(p1, p2, x1, x2, bit_of_code(branch, 0)) == -1 ? 3 : 0;
    }
    // Through P1 at x2 from P2: the angle with the join, then both angles.
    double phi = 0.0;
    // A line through P1 passes x2 from P2 when the sine of its angle with the join is x2 over the
    // join's length: with 5 and 10 that is 30 or 150 degrees, and bit 1 tells which.
    if (angle_for_distance(phi, p1, p2, x2, bit_of_code(branch, 1)) == -1)
        return 3;
    return line_solve_aap(w, a0, unit(p2 - p1), p1, theta, phi, 0.0, bit_of_code(branch, 0));
}

double line_measure_alp(const line3& w, const unit_vector3& a0, const line3& l1, const vector3& p2, int k2)
{
    if (unit_vector3::same_class(w.direction, a0) || !is_coincident_or_concentric(k2))
        return line_measure_lp(w, l1, p2);
    const unit_vector3 n = through_point_normal(w, l1, p2);
    return line_measure_aa(w.direction, a0, n) * plane_line_point_measure(plane3(p2, n), l1, p2);
}

int line_check_alp(const line3& w, const unit_vector3& a0, const line3& l1, const vector3& p2, int k2)
{
    if (unit_vector3::same_class(w.direction, a0)) {
        const int lp = line_check_lp(w, l1, p2);
        return lp >= 0 ? lp & 1 : lp;
    }
    if (is_coincident_or_concentric(k2)) {
        const unit_vector3 n = through_point_normal(w, l1, p2);
        const int bit0 = line_check_aa(w.direction, a0, n);
        const int bit1 = dot3(cross3(p2 - l1.point, l1.direction), n) < -res_linear3() ? 1 : 0;
        return pack_branch_codes(&bit1, &bit0, 1);
    }
    const int bit0 = line_check_aa(w.direction, a0, radial_normal(l1, p2));
    const int lp = line_check_lp(w, l1, p2);
    // The solver takes bit 0 as the direction choice and the next two bits as the line-and-point
    // code, so 5 stands for 1 and 2.
    return pack_branch_codes(&lp, &bit0, 1);
}

int line_solve_alp(line3& w, const unit_vector3& a0, const line3& l1, const vector3& p2, double theta, double x1,
                   double x2, int k2, int drag, int s1, int branch)
{
    const int bit0 = bit_of_code(branch, 0);
    if (unit_vector3::same_class(w.direction, a0)) {
        line_solve_a(w.direction, a0, theta);
        // Within one class W can only run parallel to the reference: an angle of 0 passes, a right
        // angle returns 4.
        if (!w.direction.is_parallel(a0))
            return 4;
        return line_solve_lp_keep_direction(w, l1, p2, x1, x2, drag, s1, bit0);
    }
    if (is_coincident_or_concentric(k2)) {
        // Through P2: the line lies in a plane through P2 parallel to L1 at x1.
        plane3 holder(p2, through_point_normal(w, l1, p2));
        holder.direction.set_at_angle_to(l1.direction, kvo_half_pi);
        const int placed = place_plane_by_line_and_point(holder, l1, p2, x1, x2, 3 - s1, 1, bit_of_code(branch, 1));
        if (placed != 0)
            return placed;
        // A line inside the holder that is not parallel to L1 is as far from L1 as the holder
        // itself, so x1 is already met. What remains is the angle with a0, a right angle with the
        // holder's normal and the distance from P2.
        return line_solve_aap(w, a0, holder.direction, p2, theta, kvo_half_pi, x2, bit0);
    }
    line_solve_a(w.direction, a0, theta);
    const int lp_code = branch >= 0 ? (branch >> 1) & 3 : 0;
    const int placed = line_solve_lp(w, l1, p2, x1, x2, drag, s1, lp_code);
    if (placed != 0)
        return placed;
    // The line-and-point step may have turned the direction, so the angle is tested again by
    // comparing cosines; if it still holds, nothing more is changed.
    if (std::fabs(dot3(w.direction, a0) - std::cos(theta)) < res_angular3())
        return 0;
    return line_solve_aa(w.direction, a0, radial_normal(l1, w.point), theta, kvo_half_pi, bit0);
}

double line_measure_all(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2)
{
    if (unit_vector3::same_class(l1.direction, l2.direction) && !unit_vector3::same_class(w.direction, l1.direction)) {
        const plane3 m = plane_along(w, l1);
        return plane_line_point_measure(m, l1, l2.point) * line_measure_aa(w.direction, a0, m.direction);
    }
    return line_pair_measure(w, l1, l2);
}

int line_check_all(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2)
{
    if (!unit_vector3::same_class(l1.direction, l2.direction) || unit_vector3::same_class(w.direction, l1.direction))
        return line_check_ll_same_class(w, l1, l2);
    const plane3 m = plane_along(w, l1);
    const int bit0 = line_check_aa(w.direction, a0, m.direction);
    const int bit1 = across_pair_bit(l1, l2, m);
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_all(line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, double theta, double x1,
                   double x2, int drag, int s1, int s2, int branch)
{
    if (!unit_vector3::same_class(l1.direction, l2.direction) || unit_vector3::same_class(w.direction, l1.direction)) {
        line_solve_a(w.direction, a0, theta);
        return line_solve_ll_general(w, l1, l2, x1, x2, drag, s1, s2, bit_of_code(branch, 0));
    }
    plane3 m;
    const int placed = place_plane_along_pair(m, w, l1, l2, x1, x2, s1, s2, bit_of_code(branch, 1));
    if (placed != 0)
        return placed;
    // The line is put into the plane at distance 0 and square to its normal, so it takes over the
    // plane's distances x1 and x2 from the two lines; the angle with a0 is then all that is left
    // to meet.
    return line_solve_aaq(w, a0, m.direction, m, theta, kvo_half_pi, 0.0, 2, bit_of_code(branch, 0));
}

namespace {

// The foot on l of the common perpendicular of W and l.
vector3 foot_of_common_perpendicular(const line3& w, const line3& l)
{
    vector3 on_w, on_l;
    w.closest_points(on_w, on_l, l);
    return on_l;
}

// Which of the two lines carries the angle's class and the point.
struct mixed_roles {
    const line3* a = nullptr;
    const line3* b = nullptr;
    int ka = 0, kb = 0;
    double xa = 0.0, xb = 0.0;
    int sa = 0, sb = 0;
};

// La must be of the angle's class and hold P3, which lets the callers measure along it from P3. L1
// is tried first and wins if both lines qualify; on false r is left as it was. Callers that read
// just the lines and kinds pass zeros for distances and sides.
bool mixed_roles_for(mixed_roles& r, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3,
                     int k1, int k2, double x1, double x2, int s1, int s2)
{
    if (unit_vector3::same_class(a0, l1.direction) && l1.passes_through(p3)) {
        r = {&l1, &l2, k1, k2, x1, x2, s1, s2};
        return true;
    }
    if (unit_vector3::same_class(a0, l2.direction) && l2.passes_through(p3)) {
        r = {&l2, &l1, k2, k1, x2, x1, s2, s1};
        return true;
    }
    return false;
}

}  // namespace

double line_measure_allp(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3,
                         int k1, int k2)
{
    if (unit_vector3::same_class(w.direction, l1.direction) || unit_vector3::same_class(w.direction, l2.direction))
        return -3.0;
    if (unit_vector3::same_class(l1.direction, l2.direction)) {
        const plane3 m = plane_along(w, l1);
        return plane_line_point_measure(m, l1, l2.point) * line_measure_aaqp(w, a0, m.direction, m, p3);
    }
    mixed_roles r;
    if (!mixed_roles_for(r, a0, l1, l2, p3, k1, k2, 0.0, 0.0, 0, 0))
        return -1.0;
    if (r.ka != ZEM3_INTERSECT)
        return r.kb == ZEM3_INTERSECT ? line_measure_lp(w, *r.a, p3) : -1.0;
    return line_measure_alp(w, r.a->direction, *r.b, foot_of_common_perpendicular(w, *r.a), ZEM3_COINCIDENT);
}

int line_check_allp(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3,
                    int k1, int k2)
{
    const double lin = res_linear3();
    if (unit_vector3::same_class(w.direction, l1.direction) || unit_vector3::same_class(w.direction, l2.direction))
        return -2;
    if (unit_vector3::same_class(l1.direction, l2.direction)) {
        const plane3 m = plane_along(w, l1);
        const int bit2 = across_pair_bit(l1, l2, m);
        const int low = line_check_aaqp(w, a0, m.direction, m, p3);
        return pack_branch_codes(&bit2, &low, 2);
    }
    mixed_roles r;
    if (!mixed_roles_for(r, a0, l1, l2, p3, k1, k2, 0.0, 0.0, 0, 0))
        return -3;
    if (r.ka == ZEM3_INTERSECT) {
        const vector3 x = foot_of_common_perpendicular(w, *r.a);
        const int bit0 = dot3(x - p3, r.a->direction) < -lin ? 1 : 0;
        const int rest = line_check_alp(w, r.a->direction, *r.b, x, ZEM3_COINCIDENT);
        return pack_branch_codes(&rest, &bit0, 1);
    }
    if (r.kb != ZEM3_INTERSECT)
        return -3;
    vector3 yw, ya, zw, zb;
    w.closest_points(yw, ya, *r.a);
    w.closest_points(zw, zb, *r.b);
    const unit_vector3& da = r.a->direction;
    // This is the part of W's direction square to La, reversed. In the solver's formula d = c * da
    // - s * u it equals s * u, so a direction nearly along La leaves no usable e and sets bit 0
    // outright.
    const vector3 e = dot3(da, w.direction) * da - w.direction;
    const double le = e.length();
    const int bit0 = le < res_angular3() || dot3(zw - yw, e) < le * lin ? 1 : 0;
    const int lp = line_check_lp(w, *r.a, p3);
    const int bit1 = lp >= 0 ? lp & 1 : lp;
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_allp(line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const vector3& p3, int k1,
                    int k2, double theta, double x1, double x2, double x3, int s1, int s2, int branch)
{
    const double lin = res_linear3();
    if (unit_vector3::same_class(w.direction, l1.direction) || unit_vector3::same_class(w.direction, l2.direction))
        return 5;
    if (unit_vector3::same_class(l1.direction, l2.direction)) {
        plane3 m;
        const int placed = place_plane_along_pair(m, w, l1, l2, x1, x2, s1, s2, bit_of_code(branch, 2));
        if (placed != 0)
            return placed;
        return line_solve_aaqp(w, a0, m.direction, m, p3, theta, kvo_half_pi, 0.0, x3, 2,
                               branch >= 0 ? branch & 3 : 0);
    }
    mixed_roles r;
    if (!mixed_roles_for(r, a0, l1, l2, p3, k1, k2, x1, x2, s1, s2))
        return 1;
    const unit_vector3& da = r.a->direction;
    const double c = std::cos(theta);
    const double s = std::fabs(std::sin(theta));
    if (r.ka == ZEM3_INTERSECT) {
        // The line meets La at the point of La that keeps x3 from P3 at this angle.
        if (s < res_angular3())
            return 2;
        // A line crossing La at the angle theta passes x3 from P3 when the crossing is x3 / s from
        // P3 along La: x3 = 5 and 30 degrees give s = 0.5 and m = 10. The test above keeps s away
        // from zero, where the quotient would grow without bound.
        double m = x3 / s;
        if (bit_of_code(branch, 0))
            m = -m;
        const vector3 x = p3 + m * da;
        return line_solve_alp(w, da, *r.b, x, theta, r.xb, 0.0, ZEM3_COINCIDENT, 0, r.sb,
                              branch >= 0 ? (branch >> 1) & 7 : 0);
    }
    if (r.kb != ZEM3_INTERSECT)
        return 1;
    // The line meets Lb: its direction turns about da on the cone of the angle,
    // its point about La at distance a, until it crosses Lb.
    line_solve_a(w.direction, da, theta);
    const int kept = line_solve_lp_keep_direction(w, *r.a, p3, r.xa, x3, 0, r.sa, bit_of_code(branch, 1));
    if (kept != 0)
        return kept;
    // P3 lies on La, so turning W about La from here alters neither its distance from La nor that
    // from P3; only the crossing with Lb is still to be met.
    const vector3 y = foot_of_common_perpendicular(w, *r.a);
    const vector3& q = r.b->point;
    const unit_vector3& db = r.b->direction;
    const vector3 n = cross3(da, db);
    const vector3 v = y - q;
    const double a = signed_value(r.xa, r.sa);
    // With u a unit vector square to da, d = c * da - s * u and the point y + a * cross3(da, u),
    // the condition that W crosses Lb reduces to dot3(t, u) = k. g is the part of t square to da
    // after a quarter turn, so it has that part's length.
    const vector3 t = a * c * cross3(da, n) - s * cross3(v, db);
    const vector3 g = cross3(t, da);
    const double k = dot3(da, db) * a * s + dot3(n, v) * c;
    const double gg = dot3(g, g);
    // No u exists when k exceeds the length of g, and a g of no length leaves u undetermined; both
    // give 3. An excess within the tolerance goes on as the touching case, with root 0.
    if (gg < lin * lin || gg - k * k < -lin * lin)
        return 3;
    double root = gg - k * k < lin * lin ? 0.0 : std::sqrt(gg - k * k);
    if (bit_of_code(branch, 0))
        root = -root;
    // The two terms are square to each other, which makes u a unit vector: with gg = 25 and k = 3
    // the root is 4, the terms have lengths 15 and 20, and their sum of length 25 is divided by
    // 25.
    const vector3 u = (1.0 / gg) * (k * cross3(da, g) + root * g);
    const unit_vector3 d = unit(c * da - s * u);
    w.direction.set(d.x, d.y, d.z);
    w.point = y + a * cross3(da, u);
    return 0;
}

double line_measure_alll(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const line3& l3)
{
    const auto same = [](const line3& a, const line3& b) { return unit_vector3::same_class(a.direction, b.direction); };
    const line3 own(w.point, w.direction);
    if (same(own, l1) || same(own, l2) || same(own, l3) || (same(l1, l2) && same(l2, l3)))
        return -3.0;
    if (!same(l1, l2) && !same(l2, l3) && !same(l1, l3))
        return -1.0;
    const line3* a = &l1;
    const line3* b = &l2;
    const line3* c = &l3;
    if (same(l2, l3))
        std::swap(a, c);
    if (!same(*a, *b))
        return -1.0;
    const plane3 m = plane_along(w, *a);
    return plane_line_point_measure(m, *a, b->point) * line_measure_aaql(w, a0, m.direction, m, *c);
}

int line_check_alll(const line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const line3& l3)
{
    const auto same = [](const line3& a, const line3& b) { return unit_vector3::same_class(a.direction, b.direction); };
    if (same(w, l1) || same(w, l2) || same(w, l3) || (same(l1, l2) && same(l2, l3)))
        return -2;
    // Reversing the order puts the pair of one class first, so this recurses once at most. The
    // solver reverses in the same way, which keeps the meaning of the bits equal.
    if (same(l2, l3) && !same(l1, l2))
        return line_check_alll(w, a0, l3, l2, l1);
    if (!same(l1, l2))
        return -3;
    const plane3 m = plane_along(w, l1);
    const int bit2 = across_pair_bit(l1, l2, m);
    const int low = line_check_aaql(w, a0, m.direction, m, l3);
    return pack_branch_codes(&bit2, &low, 2);
}

int line_solve_alll(line3& w, const unit_vector3& a0, const line3& l1, const line3& l2, const line3& l3, double theta,
                    double x1, double x2, double x3, int s1, int s2, int s3, int branch)
{
    const auto same = [](const line3& a, const line3& b) { return unit_vector3::same_class(a.direction, b.direction); };
    if (same(w, l1) || same(w, l2) || same(w, l3))
        return 5;
    if (same(l2, l3)) {
        if (same(l1, l2))
            return 5;
        // Values and sides are reversed along with their lines, while the branch stays as it is
        // because the check reverses the lines too.
        if (l2.direction.is_parallel(l3.direction))
            return line_solve_alll(w, a0, l3, l2, l1, theta, x3, x2, x1, s3, s2, s1, branch);
        return 4;
    }
    if (!same(l1, l2))
        return 1;
    plane3 m;
    const int placed = place_plane_along_pair(m, w, l1, l2, x1, x2, s1, s2, bit_of_code(branch, 2));
    if (placed != 0)
        return placed;
    return line_solve_aaql(w, a0, m.direction, m, l3, theta, kvo_half_pi, 0.0, x3, 2, s3,
                           branch >= 0 ? branch & 3 : 0);
}

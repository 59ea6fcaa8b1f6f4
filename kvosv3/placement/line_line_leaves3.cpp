// The line placer's leaves whose first entry is a line (L, L P, L L, L L P,
// L L L). They keep the placed line's direction where the values allow and
// turn it only where they must; two lines of one rigid class reduce the case
// to points in the plane normal to them.

#include "placement/line_placement.h"

#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "placement/kit_tolerances3.h"
#include "placement/plane_placement.h"
#include "placement/point_placement.h"

#include <cmath>
#include <initializer_list>

namespace {

// Directions within this sine of a line's are taken as that line's when two
// lines of one class fix the placed direction.
constexpr double snap_sine = 0.001;

// A negative code has no branch and reads as zero in all its bits; code 6 gives 0, 1, 1 for bits
// 0, 1 and 2.
int bit_of_code(int code, int i) { return code >= 0 ? (code >> i) & 1 : 0; }

int same_class(const unit_vector3& a, const unit_vector3& b) { return unit_vector3::same_class(a, b); }

unit_vector3 unit(const vector3& v)
{
    unit_vector3 u;
    u.set_normalised(v);
    return u;
}

vector3 foot_on(const line3& l, const vector3& v)
{
    vector3 f;
    l.project_point(f, v);
    return f;
}

vector3 foot_on(const plane3& p, const vector3& v)
{
    vector3 f;
    p.project_point(f, v);
    return f;
}

// The point at distance a from x0 and b from x1 within the plane of normal n
// through them (the feet of two parallel lines and of the placed line): bit
// picks the mirror point as the point placement of two distances does, whose
// plane normal is used whenever it is the plane's own.
int place_point_in_plane_from_two_points(vector3& p, const vector3& x0, const vector3& x1, double a, double b,
                                         int bit, const unit_vector3& n)
{
    unit_vector3 w = two_point_normal(p, x0, x1);
    if (!w.is_parallel(n))
        w.assign(n);
    // Only the sizes of a and b count here, since both serve as radii. The two circles share the
    // normal w so that they can be met as coplanar ones.
    const circle3 c0(x0, w, std::fabs(a)), c1(x1, w, std::fabs(b));
    vector3 x = p;
    const int met = c0.intersect_coplanar_circle(x, c1, &bit);
    if (met == -1)
        return 3;
    // One circle given twice has no single meeting point, so p is only brought to distance a from
    // x0.
    if (met == 1) {
        p.move_to_distance_from(x0, a);
        return 0;
    }
    p = x;
    return 0;
}

}  // namespace

// The direction is untouched. The point shifts along the common normal by the missing amount, so
// an offset of 2 that should be 5 moves it by 3; parallel lines use the radial direction from l0
// instead.
int line_solve_l(line3& w, const line3& l0, double x0, int s0, const unit_vector3* along)
{
    w.move_to_separation(l0, signed_value(x0, s0), along);
    return 0;
}

plane3 common_normal_plane(const line3& w, const line3& l, const vector3& q)
{
    unit_vector3 n;
    // Lines of one class are expected to run parallel, where a cross product gives no normal, so
    // it is taken from w's point towards its foot on l. That needs the two lines to be apart.
    if (same_class(w.direction, l.direction))
        n.set_normalised(foot_on(l, w.point) - w.point);
    else
        n.set_normal_of(w.direction, l.direction);
    return plane3(q, n);
}

// Gives 1 when the line runs along the join of P1 and its foot on L0, and falls to 0 when the
// common normal lies along that join or the line is parallel to L0.
double line_measure_lp(const line3& w, const line3& l0, const vector3& p1)
{
    const vector3 f = foot_on(l0, p1);
    if ((f - p1).length() < res_linear3())
        return 0.0;
    return cross3(cross3(w.direction, l0.direction), unit(f - p1)).length();
}

int line_check_lp(const line3& w, const line3& l0, const vector3& p1)
{
    const int bit0 = w.side_negative(l0, p1);
    int bit1 = 0;
    const vector3 c = cross3(w.direction, l0.direction);
    const double cl = c.length();
    // Parallel lines have no common normal to count a side from, so bit 1 stays clear for them.
    if (cl > res_angular3())
        bit1 = dot3(cross3(p1 - l0.point, l0.direction), (1.0 / cl) * c) < -res_linear3() ? 1 : 0;
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_lp_keep_direction(line3& w, const line3& l0, const vector3& p1, double x0, double x1, int drag,
                                 int s0, int bit)
{
    // Only the point moves. For crossing lines, a separation plane 3 from P1 with x1 = 5 leaves 4
    // to go across, and bit picks +4 or -4; with x1 = 2 the plane is out of reach and the move
    // returns -1.
    if (w.move_to_separation_and_distance(l0, p1, signed_value(x0, s0), x1, bit) != -1)
        return 0;
    // A drag keeps at least the distance from the point.
    return drag ? line_solve_p(w, p1, x1) : 3;
}

int line_solve_lp(line3& w, const line3& l0, const vector3& p1, double x0, double x1, int drag, int s0, int branch)
{
    const double lin = res_linear3();
    int bit0 = 0;
    // The low bit picks the side while the direction is kept, the next one the side of the plane
    // used once the direction has to turn. This is the order in which line_check_lp packs them.
    const int bit1 = unpack_branch_code(&branch, &bit0, 1) > 0 ? 1 : 0;
    bit0 = bit0 > 0 ? 1 : 0;
    // The drag flag is passed as 0 so that a miss is reported here and the turning below gets its
    // chance, instead of the line settling at once for the distance from P1.
    if (line_solve_lp_keep_direction(w, l0, p1, x0, x1, 0, s0, bit0) == 0)
        return 0;
    // A drag entry keeps the best place found so far.
    const int failed = drag ? 0 : 1;

    // The direction must change: the line is laid into a plane through P1's
    // foot that lies parallel to L0 at x0 and at x1 from P1.
    const vector3 f = foot_on(l0, p1);
    const double e = (f - p1).length();
    // A line x1 from P1 can be at most e + x1 from L0. With e = 2 and x1 = 1 a separation of 4 is
    // out of reach, whatever the direction.
    if (e + lin < x0 - x1)
        return failed * 3;
    unit_vector3 n;
    const vector3 c = cross3(w.direction, l0.direction);
    // The plane's normal starts from the present common normal. When the line is parallel to L0
    // there is none, and the plane holding both L0 and P1 is the start; with P1 on L0 that plane
    // is not fixed either.
    if (c.length() >= res_angular3())
        n.set_normalised(c);
    else if (e < lin)
        return failed * 3;
    else
        n.set_normalised((1.0 / e) * cross3(f - p1, l0.direction));
    plane3 aside(p1, n);
    if (place_plane_by_line_and_point(aside, l0, p1, x0, x1, 3 - s0, 1, bit1) != 0)
        return failed * 1;
    // The foot is the plane's nearest point to P1, so a line through it within the plane has the
    // plane's distance from P1. The direction is then turned square to the normal to lie in the
    // plane.
    aside.project_point(w.point, p1);
    w.direction.set_at_angle_to(aside.direction, kvo_half_pi);
    // The plane's distance from L0 is the line's separation only while the two directions cross. A
    // line that has become parallel to L0 may lie farther off within the plane.
    if (w.direction.is_parallel(l0.direction))
        return failed * 2;
    return 0;
}

double line_pair_measure(const line3& w, const line3& la, const line3& lb)
{
    const double lin = res_linear3();
    const unit_vector3& d = w.direction;
    // With all three in one class this is the sine of the angle at the placed line between the two
    // feet. Offsets (3, 0) and (0, 4) give 12 / 12 = 1; a line in the plane of the other two gives
    // 0, where the two circles only touch.
    if (same_class(la.direction, lb.direction)) {
        if (!same_class(d, la.direction))
            return -2.0;
        const vector3 wa = w.point - foot_on(la, w.point);
        const vector3 wb = w.point - foot_on(lb, w.point);
        const double na = wa.length();
        const double nb = wb.length();
        if (na < lin || nb < lin)
            return 1.0;
        return cross3(wa, wb).length() / (na * nb);
    }
    const vector3 h = cross3(la.direction, lb.direction);
    const double t = h.length();
    if (t < res_angular3())
        return 0.0;
    // The line sharing the placed direction allows a circle about it, the other one a plane normal
    // to h. The sine between radius and h drops to 0 where that plane touches the circle; la is
    // tried before lb.
    for (const line3* own : {&la, &lb}) {
        if (!same_class(d, own->direction))
            continue;
        const vector3 v = w.point - foot_on(*own, w.point);
        const double nv = v.length();
        if (nv < lin)
            return 1.0;
        return cross3(v, h).length() / (nv * t);
    }
    // With three different directions the value vanishes when they are coplanar, since both common
    // normals then coincide and the two separations can no longer be set independently.
    return std::fabs(dot3(d, h));
}

double line_measure_ll(const line3& w, const line3& l0, const line3& l1)
{
    // The placed line is of another class than the pair, so what counts is the angle between its
    // common normal with L0 and the join of the pair. Coinciding lines have no join and give 0.
    if (same_class(l0.direction, l1.direction) && !same_class(w.direction, l0.direction)) {
        unit_vector3 n;
        n.set_normal_of(w.direction, l0.direction);
        const vector3 f = foot_on(l0, l1.point);
        if ((f - l1.point).length() < res_linear3())
            return 0.0;
        return cross3(n, unit(f - l1.point)).length();
    }
    return line_pair_measure(w, l0, l1);
}

int line_check_ll_same_class(const line3& w, const line3& l0, const line3& l1)
{
    const int own0 = same_class(w.direction, l0.direction);
    const int own1 = same_class(w.direction, l1.direction);
    // When neither line shares the placed direction, the separations fix a single place and there
    // is no branch to record.
    if (!own0 && !own1)
        return 0;
    return w.sign_against_pair(l0, own0, l1, own1);
}

int line_check_ll(const line3& w, const line3& l0, const line3& l1)
{
    const double lin = res_linear3();
    const unit_vector3& d = w.direction;
    // The four-bit code below is needed only where the direction itself may change; the other
    // cases keep it and use bit 0 alone.
    if (!same_class(l0.direction, l1.direction) || same_class(d, l0.direction))
        return line_check_ll_same_class(w, l0, l1);

    unit_vector3 n;
    n.set_normal_of(d, l0.direction);
    const int bit3 = dot3(cross3(l1.point - l0.point, l0.direction), n) < -lin ? 1 : 0;
    const line3* reference = &l0;
    int bit1 = 0;
    if (d.is_parallel(l0.direction)) {
        bit1 = dot3(d, l0.direction) < lin ? 1 : 0;
    } else if (d.is_parallel(l1.direction)) {
        reference = &l1;
        bit1 = dot3(d, l1.direction) < lin ? 1 : 0;
    } else {
        // The line closer in direction becomes the reference, but L1 replaces L0 only when it is
        // closer by more than the angular tolerance, so a near tie stays with L0.
        if (cross3(d, l0.direction).length() - cross3(d, l1.direction).length() > res_angular3())
            reference = &l1;
        bit1 = dot3(d, reference->direction) < lin ? 1 : 0;
    }
    const int bit0 = reference == &l1 ? 1 : 0;
    const plane3 across(reference->point, reference->direction);
    const int bit2 = two_points_branch(foot_on(across, w.point), foot_on(across, l0.point), foot_on(across, l1.point));
    // Bit 0 names the reference line, bit 1 an opposed direction, bit 2 the mirror point and bit 3
    // the side of the plane. L1 as reference, opposed, with bit 3 set gives 1 + 2 + 8 = 11.
    // line_solve_ll reads the same layout.
    return bit0 + 2 * bit1 + 4 * bit2 + 8 * bit3;
}

int line_solve_ll_general(line3& w, const line3& l0, const line3& l1, double x0, double x1, int drag, int s0,
                          int s1, int bit)
{
    const unit_vector3& d = w.direction;
    const int own0 = same_class(d, l0.direction);
    const int own1 = same_class(d, l1.direction);
    // A shared class alone is not enough: the lines must also be parallel as they stand, because
    // the direction is not turned here. A line of the same class takes its value as a radius,
    // without a sign; a crossing one takes a signed separation.
    if (own0 && own1) {
        if (!d.is_parallel(l0.direction) || !d.is_parallel(l1.direction))
            return 4;
        return w.move_to_separations(l0, l1, x0, x1, &bit) == -1 ? 3 : 0;
    }
    const double sa = signed_value(x0, s0);
    const double sb = signed_value(x1, s1);
    if (own0) {
        if (!d.is_parallel(l0.direction))
            return 4;
        return w.move_to_separations(l0, l1, x0, sb, &bit) == -1 ? 2 : 0;
    }
    if (own1) {
        if (!d.is_parallel(l1.direction))
            return 4;
        if (w.move_to_separations(l0, l1, sa, x1, &bit) != -1)
            return 0;
        if (!drag)
            return 2;
        // A drag keeps the line on the cylinder of radius x1 about L1, where L0
        // meets it.
        vector3 x = l0.point;
        cylinder3(l1.point, l1.direction, x1).intersect_line(x, l0, nullptr);
        w.point = x;
        return 0;
    }
    // Two crossing lines give two linear conditions with one solution, so no choice is passed.
    return w.move_to_separations(l0, l1, sa, sb, nullptr) == -1 ? 2 : 0;
}

int line_solve_ll(line3& w, const line3& l0, const line3& l1, double x0, double x1, int drag, int s0, int s1,
                  int branch)
{
    const double lin = res_linear3();
    unit_vector3& d = w.direction;
    if (!same_class(l0.direction, l1.direction) || same_class(d, l0.direction))
        return line_solve_ll_general(w, l0, l1, x0, x1, drag, s0, s1, bit_of_code(branch, 0));

    if (!l0.direction.is_parallel(l1.direction))
        return 4;
    // Within the snap the line takes L0's own sense as well as its direction. Where it should run
    // the other way, bit 1 reverses it below.
    if (sine_between(d, l0.direction) < snap_sine)
        d.set(l0.direction.x, l0.direction.y, l0.direction.z);
    if (d.is_parallel(l0.direction)) {
        // Seen along the lines they are points: the placed line's foot goes to
        // distances x0 and x1 from theirs.
        const plane3 across(l0.point, l0.direction);
        vector3 xw = foot_on(across, w.point);
        const int placed = place_point_in_plane_from_two_points(xw, foot_on(across, l0.point),
                                                                foot_on(across, l1.point), x0, x1,
                                                                bit_of_code(branch, 2), l0.direction);
        if (placed != 0)
            return placed;
        const unit_vector3& reference = bit_of_code(branch, 0) ? l1.direction : l0.direction;
        // The line is reversed only when bit 1 asks for an opposed direction and it still runs
        // with the reference. A clear bit leaves the sense alone.
        if (bit_of_code(branch, 1) && dot3(d, reference) > lin)
            d.set(-d.x, -d.y, -d.z);
        line_solve_p(w, xw, 0.0);
        return placed;
    }

    // The line lies in a plane parallel to both lines at x0 and x1 from them.
    plane3 m(w.point, unit_vector3());
    m.direction.set_normal_of(d, l0.direction);
    // The normal is made square to L0 again, since the plane has to stay parallel to both lines
    // for its distances from them to mean anything.
    m.direction.set_at_angle_to(l0.direction, kvo_half_pi);
    // L1 enters the plane placement only as a point, so its direction has to be allowed for here:
    // its side code is swapped like L0's when the lines run the same way and kept when they are
    // opposed.
    const int s1_seen = dot3(l0.direction, l1.direction) > 0.0 ? 3 - s1 : s1;
    const int placed = place_plane_by_line_and_point(m, l0, l1.point, x0, x1, 3 - s0, s1_seen, bit_of_code(branch, 3));
    if (placed != 0)
        return placed;
    const int result = line_solve_aq(w, m.direction, m, kvo_half_pi, 0.0, 2);
    // Lying in the plane is not enough if the line ends parallel to the pair. With the plane 3
    // from L0 and the line shifted 4 sideways, the distance is 5 and not 3, so both values are
    // measured again.
    if (std::fabs(x0 - w.distance_to_line(l0)) > lin || std::fabs(x1 - w.distance_to_line(l1)) > lin)
        return 2;
    return result;
}

double line_measure_llp(const line3& w, const line3& l0, const line3& l1, const vector3& p2)
{
    const plane3 a = common_normal_plane(w, l0, p2);
    const plane3 b = common_normal_plane(w, l1, p2);
    const double qa = plane_line_point_measure(a, l0, p2);
    const double qb = plane_line_point_measure(b, l1, p2);
    // Being a product, the measure is small as soon as the two planes are nearly parallel or
    // either plane is badly fixed by its own line and P2.
    return cross3(a.direction, b.direction).length() * qa * qb;
}

namespace {

// The join of two parallel lines of one class, across them.
unit_vector3 across_join(const line3& l0, const line3& l1)
{
    vector3 u = unit(l0.point - l1.point);
    // The two stored points may lie at different places along the lines, so the part along them is
    // taken out. For lines along x, a join (3, 4, 0) becomes (0.6, 0.8, 0), then (0, 0.8, 0), and
    // finally (0, 1, 0).
    if (!unit(u).is_perpendicular(l0.direction))
        u = u - dot3(u, l1.direction) * l1.direction;
    return unit(u);
}

}  // namespace

int line_check_llp(const line3& w, const line3& l0, const line3& l1, const vector3& p2, int k0, int k1)
{
    if (same_class(l0.direction, l1.direction)) {
        const plane3 q = common_normal_plane(w, l0, w.point);
        const int c0 = plane_two_lines_side(q, l0, l1, k0, k1);
        const int c1 = line_check_aqp(w, q.direction, q, p2);
        const int c2 = line_check_lp(w, l0, p2);
        const int c3 = line_check_ll(w, l0, l1);
        const unit_vector3 u = across_join(l0, l1);
        const int c4 = line_check_aqp(w, u, plane3(w.point, u), p2);
        // The parts sit at bit 0 (c0), bit 1 (c1), bits 2 to 3 (c2), bits 4 to 7 (c3) and bit 8
        // (c4), and line_solve_llp takes them apart at the same places. Values 1, 0, 2, 5, 1 pack
        // to 1 + 8 + 80 + 256 = 345.
        int code = pack_branch_codes(&c1, &c0, 1);
        code = pack_branch_codes(&c2, &code, 2);
        code = pack_branch_codes(&c3, &code, 4);
        return pack_branch_codes(&c4, &code, 8);
    }
    const int bit0 = plane_line_point_side(common_normal_plane(w, l0, p2), l0, p2);
    const int bit1 = plane_line_point_side(common_normal_plane(w, l1, p2), l1, p2);
    return pack_branch_codes(&bit1, &bit0, 1);
}

int line_solve_llp(line3& w, const line3& l0, const line3& l1, const vector3& p2, double x0, double x1, double x2,
                   int k0, int k1, int s0, int s1, int branch)
{
    const double lin = res_linear3();
    const double a = x0, b = x1, c = x2;
    const int t = 3 - s1;
    // The placed line passes within c of P2, so it cannot be farther from a line than P2 is plus
    // c. With P2 at 2 from L0 and c = 1, a distance of 4 is refused before anything moves.
    if (l0.distance_to_point(p2) + c - lin < a || l1.distance_to_point(p2) + c - lin < b)
        return 3;

    if (same_class(l0.direction, l1.direction)) {
        if (!l0.direction.is_parallel(l1.direction))
            return 4;
        const int c0 = bit_of_code(branch, 0);
        const int c1 = bit_of_code(branch, 1);
        const int c2 = branch >= 0 ? (branch >> 2) & 3 : 0;
        const int c3 = branch >= 0 ? (branch >> 4) & 15 : 0;
        const int c4 = bit_of_code(branch, 8);
        const double gap = l0.distance_to_line(l1);
        // The distances from two parallel lines differ by at most their gap: with gap 2 and a = 1,
        // b = 4 cannot be met.
        if (b > a + gap + lin || a > b + gap + lin)
            return 3;
        // Coinciding lines ask for the same distance twice, so the values must agree, and what is
        // left is the case of one line and a point.
        if (l0.coincides(l1))
            return std::fabs(a - b) > lin ? 3 : line_solve_lp(w, l0, p2, a, c, 0, s0, c2);
        const unit_vector3 u = across_join(l0, l1);
        // A direction not square to the join can be laid into a plane parallel to both lines, at a
        // and b from them. A square one crosses the lines with the join as common normal, and is
        // handled by comparing the gap with a + b.
        if (std::fabs(dot3(w.direction, u)) >= lin) {
            plane3 h = common_normal_plane(w, l0, w.point);
            const int placed = place_plane_by_two_lines(h, l0, l1, a, b, k0, k1, 3 - s0, t, c0);
            if (placed != 0)
                return placed;
            const int result = line_solve_aqp(w, h.direction, h, p2, kvo_half_pi, 0.0, c, t, c1);
            return w.direction.is_parallel(l0.direction) ? 2 : result;
        }
        if (gap > a + b + lin)
            return 2;
        // The line fits exactly between the two: u points from L1 to L0, so with gap 5, a = 3 and
        // b = 2 the plane lies 2 from L1 and 3 from L0. Only the distance from P2 is then left to
        // set.
        if (gap >= a + b - lin && !w.direction.is_parallel(l0.direction))
            return line_solve_aqp(w, u, plane3(l1.point + b * u, u), p2, kvo_half_pi, 0.0, c, t, c4);
        const int result = line_solve_ll(w, l0, l1, a, b, 0, s0, s1, c3);
        if (result != 0)
            return result;
        // The two lines have already fixed the place, so the distance from P2 is only tested and
        // not adjusted.
        return std::fabs(c - w.distance_to_point(p2)) < lin ? 0 : 2;
    }

    // The line lies in two planes through P2's foot: one at x0 from L0 and
    // one at x1 from L1, each keeping x2 from P2.
    const int e0 = bit_of_code(branch, 0);
    const int e1 = bit_of_code(branch, 1);
    plane3 pa = common_normal_plane(w, l0, p2);
    int placed = place_plane_by_line_and_point(pa, l0, p2, a, c, 3 - s0, 1, e0);
    if (placed != 0)
        return placed;
    plane3 pb = common_normal_plane(w, l1, p2);
    placed = place_plane_by_line_and_point(pb, l1, p2, b, c, t, 1, e1);
    if (placed != 0)
        return placed;
    // Parallel planes share a line only if they are one plane. The line then keeps a freedom to
    // turn within it, and the distance c from P2 settles the rest.
    if (pa.direction.is_parallel(pb.direction)) {
        if (std::fabs(dot3(pb.point - pa.point, pa.direction)) <= lin)
            return line_solve_ap(w, pa.direction, p2, kvo_half_pi, c);
        return 2;
    }
    unit_vector3 d = unit(cross3(pa.direction, pb.direction));
    // The cross product has an arbitrary sense, so it is reversed when it opposes the line's
    // present direction.
    if (dot3(w.direction, d) <= -res_angular3())
        d.set(-d.x, -d.y, -d.z);
    w.direction.set(d.x, d.y, d.z);
    placed = line_into_two_planes(w, pa, pb, 0.0, 0.0, 0, 0);
    if (placed != 0)
        return placed;
    // Each plane is c from P2, yet their common line is usually farther: two square planes at 1
    // from P2 meet at about 1.414. It is accepted only when its own distance comes out as c.
    if (std::fabs(w.distance_to_point(p2) - c) > lin)
        return 3;
    if (std::fabs(a - w.distance_to_line(l0)) > lin || std::fabs(b - w.distance_to_line(l1)) > lin)
        return 2;
    return 0;
}

namespace {

// The roles of the three lines: the placed line meets q and r and keeps a
// distance from s, and F is the plane through W's point whose normal bisects q
// and r across s.
struct lll_frame {
    const line3* q = nullptr;
    const line3* r = nullptr;
    const line3* s = nullptr;
    int s_index = 0;
    plane3 f;
    // Stays false when fewer than two lines are met, or when the bisector has no part left across
    // s; the other fields are then not to be used.
    bool valid = false;
};

lll_frame line_lll_frame(const line3& w, const line3* lines[3], const int kinds[3])
{
    lll_frame frame;
    const bool meet[3] = {kinds[0] == ZEM3_INTERSECT, kinds[1] == ZEM3_INTERSECT, kinds[2] == ZEM3_INTERSECT};
    int q = -1, r = -1, s = -1;
    // When all three are met, the two closest in direction become q and r, and the third takes the
    // role of s. Sines of 0.9 (0, 1), 0.3 (1, 2) and 0.5 (0, 2) give q = 2, r = 1, s = 0.
    if (meet[0] && meet[1] && meet[2]) {
        const double t01 = cross3(lines[0]->direction, lines[1]->direction).length();
        const double t12 = cross3(lines[1]->direction, lines[2]->direction).length();
        const double t02 = cross3(lines[0]->direction, lines[2]->direction).length();
        q = 0, r = 1, s = 2;
        double smallest = t01;
        if (t12 < smallest) {
            q = 2, r = 1, s = 0;
            smallest = t12;
        }
        if (t02 < smallest)
            q = 0, r = 2, s = 1;
    } else if (meet[0] && meet[1]) {
        q = 0, r = 1, s = 2;
    } else if (meet[1] && meet[2]) {
        q = 2, r = 1, s = 0;
    } else if (meet[0] && meet[2]) {
        // The line that is not met keeps the distance, as in the other cases.
        q = 0, r = 2, s = 1;
    } else {
        return frame;
    }
    frame.q = lines[q];
    frame.r = lines[r];
    frame.s = lines[s];
    frame.s_index = s;
    const unit_vector3& dq = frame.q->direction;
    const unit_vector3& dr = frame.r->direction;
    const unit_vector3& ds = frame.s->direction;
    // Opposed directions would nearly cancel in a sum, so their difference is taken. Removing the
    // part along s next makes the plane parallel to s, so that it has one distance from the whole
    // of that line.
    vector3 bisector = dot3(dq, dr) < -res_angular3() ? dq - dr : dq + dr;
    bisector = bisector - dot3(bisector, ds) * ds;
    if (bisector.length() < res_angular3())
        return frame;
    frame.f = plane3(w.point, unit(bisector));
    frame.valid = true;
    return frame;
}

// Where the frame plane meets q and r; false when either is missing.
bool frame_crossings(const lll_frame& frame, vector3& xq, vector3& xr)
{
    return frame.f.intersect_line(xq, *frame.q) == 0 && frame.f.intersect_line(xr, *frame.r) == 0;
}

}  // namespace

double line_measure_lll(const line3& w, const line3& l0, const line3& l1, const line3& l2, int k0, int k1, int k2)
{
    const line3* lines[3] = {&l0, &l1, &l2};
    const int kinds[3] = {k0, k1, k2};
    const lll_frame frame = line_lll_frame(w, lines, kinds);
    vector3 xq, xr;
    // Without a frame or a crossing there is nothing to measure and -2 is returned. Otherwise the
    // value is the cosine between the line and the join of the crossings, 1 when it already runs
    // through both.
    if (!frame.valid || !frame_crossings(frame, xq, xr))
        return -2.0;
    if ((xq - xr).length() < res_linear3())
        return 0.0;
    return std::fabs(dot3(w.direction, unit(xq - xr)));
}

int line_check_lll(const line3& w, const line3& l0, const line3& l1, const line3& l2, int k0, int k1, int k2)
{
    const double lin = res_linear3();
    const line3* lines[3] = {&l0, &l1, &l2};
    const int kinds[3] = {k0, k1, k2};
    const lll_frame frame = line_lll_frame(w, lines, kinds);
    vector3 xq, xr;
    // The negative result reads as all bits clear in bit_of_code, so line_solve_lll would take it
    // as the plain branch.
    if (!frame.valid || !frame_crossings(frame, xq, xr))
        return -3;
    const int bit0 = dot3(w.point - frame.s->point, frame.f.direction) < -lin ? 1 : 0;
    const int bit1 = dot3(xq - xr, w.direction) < -lin ? 1 : 0;
    return bit0 + 2 * bit1;
}

int line_solve_lll(line3& w, const line3& l0, const line3& l1, const line3& l2, double x0, double x1, double x2,
                   int k0, int k1, int k2, int branch)
{
    const line3* lines[3] = {&l0, &l1, &l2};
    const int kinds[3] = {k0, k1, k2};
    const double values[3] = {x0, x1, x2};
    lll_frame frame = line_lll_frame(w, lines, kinds);
    if (!frame.valid)
        return 1;
    // Only the value belonging to s is used; q and r are met, so theirs are not read. Bit 0 puts
    // the plane on the other side of s.
    double m = values[frame.s_index];
    if (bit_of_code(branch, 0))
        m = -m;
    // The frame took its point from the placed line, but its normal comes from the three lines
    // alone. Moving the plane to m from s therefore makes the result independent of where the line
    // started.
    frame.f.point = frame.s->point + m * frame.f.direction;
    vector3 xq, xr;
    if (!frame_crossings(frame, xq, xr))
        return 2;
    if ((xq - xr).length() < res_linear3())
        return 0;
    unit_vector3 d = unit(xq - xr);
    if (bit_of_code(branch, 1))
        d.set(-d.x, -d.y, -d.z);
    w.direction.set(d.x, d.y, d.z);
    // The line runs through both crossings, and its point becomes the foot of the old one, so it
    // does not jump along the line. The old point is passed as a copy because the same variable
    // receives the result.
    line3(0.5 * (xq + xr), w.direction).project_point(w.point, vector3(w.point));
    return 0;
}

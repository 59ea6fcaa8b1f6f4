// Closed-form placement of a point: the case tree over the sorted entry kinds
// and its leaves. Where a construction has mirror solutions the root is picked
// by the bits of the branch code an earlier check recorded (bit i is
// (code >> i) & 1), so that checking the result gives the same code again.

#include "placement/point_placement.h"

#include "interface/zem3_codes.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_transform3.h"

#include <cmath>
#include <string_view>
#include <utility>

namespace {

// A negative code counts as no recorded branch and reads as 0 for each bit. Otherwise code 2
// (binary 10) gives 0 for bit 0 and 1 for bit 1.
int bit_at(int code, int i)
{
    return code < 0 ? 0 : (code >> i) & 1;
}

// The plane moved by the signed distance: the value, negated for a side code
// above 1.
plane3 offset_plane(const plane3& x, double value, int side)
{
    // Only the offset changes sign, not the direction: value 3 with side 2 moves the plane by -3
    // along its unchanged direction.
    const double d = side > 1 ? -value : value;
    return plane3(x.point + d * x.direction, x.direction);
}

bool lines_parallel(const line3& a, const line3& b)
{
    return a.direction.is_parallel(b.direction) != 0;
}

// Works on the classes of the directions, not on measured angles. Callers that branch on it
// therefore test the real geometry afterwards, and several return 4 when the two disagree.
bool same_class(const unit_vector3& a, const unit_vector3& b)
{
    return unit_vector3::same_class(a, b) != 0;
}

int from_point(vector3& p, const vector3& a, double v)
{
    p.move_to_distance_from(a, v);
    return 0;
}

// Reduces the two spheres to two circles in one common plane, so that a single bit settles which
// of the mirrored crossings is taken.
int from_two_points(vector3& p, const vector3& a0, const vector3& a1, double v0, double v1, int code)
{
    const unit_vector3 w = two_point_normal(p, a0, a1);
    const circle3 c0(a0, w, std::fabs(v0)), c1(a1, w, std::fabs(v1));
    vector3 x = p;
    const int choice = bit_at(code, 0);
    const int met = c0.intersect_coplanar_circle(x, c1, &choice);
    if (met == -1)
        return 3;
    // Result 1 gives no usable crossing, so only the first distance is applied, starting from the
    // current point.
    if (met == 1)
        return from_point(p, a0, v0);
    p = x;
    return 0;
}

// Takes no branch code: a plane and a sphere normally leave a whole circle of solutions, so there
// is no mirrored pair to choose from.
int from_plane_and_point(vector3& p, const plane3& x, const vector3& a, double vx, double va, int sx)
{
    const double d = sx > 1 ? -vx : vx;
    return p.place_on_sphere_and_plane(x, d, a, va) == -1 ? 3 : 0;
}

int from_plane_and_two_points(vector3& p, const plane3& x, const vector3& a1, const vector3& a2, double vx,
                              double v1, double v2, int sx, int code)
{
    const plane3 xo = offset_plane(x, vx, sx);
    circle3 k1, k2;
    // Both circles get the direction of the offset plane, as the coplanar intersection below needs
    // them in the same plane.
    k1.direction = xo.direction;
    k2.direction = xo.direction;
    if (sphere3(a1, std::fabs(v1)).intersect_plane(k1, xo) == -1 ||
        sphere3(a2, std::fabs(v2)).intersect_plane(k2, xo) == -1)
        return 3;
    const int choice = bit_at(code, 0);
    vector3 q = p;
    if (k1.intersect_coplanar_circle(q, k2, &choice) == -1)
        return 3;
    p = q;
    return 0;
}

// Solves the first two distances, then turns their circle of solutions into a plane problem with
// the third. Bit 0 belongs to the first step and bit 1 to the second, each handed down as a code
// of its own.
int from_three_points(vector3& p, const vector3& a0, const vector3& a1, const vector3& a2, double v0, double v1,
                      double v2, int code)
{
    if (from_two_points(p, a0, a1, v0, v1, bit_at(code, 0)) == 3)
        return 3;
    unit_vector3 u;
    u.set_normalised(a1 - a0);
    // f is the centre and r the radius of that circle. With a0 = (0,0,0), a1 = (6,0,0) and v0 = v1
    // = 5, f is (3,0,0) and r is 4.
    vector3 f;
    line3(a0, u).project_point(f, p);
    const double r = p.distance_to(f);
    // The circle of solutions of the first two lies in the plane (F, u): the
    // third sphere meets it there.
    return from_plane_and_two_points(p, plane3(f, u), f, a2, 0.0, r, v2, 2, bit_at(code, 1));
}

int from_plane(vector3& p, const plane3& x, double v, int s)
{
    p.move_to_plane_offset(x, s > 1 ? -v : v);
    return 0;
}

int from_line(vector3& p, const line3& l, double v)
{
    p.move_to_distance_from_line(l, v);
    return 0;
}

int from_two_planes(vector3& p, const plane3& x0, const plane3& x1, double v0, double v1, int s0, int s1)
{
    const plane3 a = offset_plane(x0, v0, s0), b = offset_plane(x1, v1, s1);
    line3 m;
    switch (a.intersect_plane(m, b)) {
    case 1:
        // The copy keeps the input apart from p, which the call is writing. Projecting the old
        // position keeps the point where it was along the free direction.
        m.project_point(p, vector3(p));
        return 0;
    case 2:
        // Both offset planes coincide here, so one projection meets both conditions.
        a.project_point(p, vector3(p));
        return 0;
    default:
        return 2;
    }
}

// Splits on whether the line crosses the plane or runs along it. Only the second case has the
// mirrored pair that the code chooses between.
int from_plane_and_line(vector3& p, const plane3& x, const line3& l, double vx, double vl, int sx, int drag, int code)
{
    const double lin = res_linear3(), ang = res_angular3();
    const plane3 xo = offset_plane(x, vx, sx);
    if (std::fabs(dot3(x.direction, l.direction)) >= ang) {
        unit_vector3 u;
        l.radial_direction(u, p);
        // A shift of vl at right angles to the line keeps each point of the shifted line at
        // distance vl from l, so its crossing with the plane meets both conditions.
        const line3 shifted(l.point + vl * u, l.direction);
        vector3 q;
        if (xo.intersect_line(q, shifted) != 0)
            return 2;
        p = q;
        return 0;
    }
    vector3 f, g;
    l.project_point(f, p);
    xo.project_point(g, f);
    // The line runs along the plane here, so b is the same wherever it is measured. It is the
    // smallest distance from l that a point of the plane can have.
    const double b = g.distance_to(f);
    if (b > std::fabs(vl) + lin) {
        if (!drag)
            return 3;
        // A dragged entry may stay unmet: the point goes onto the plane and the line distance is
        // given up.
        xo.project_point(p, vector3(p));
        return 0;
    }
    // Right triangle in the section across the line: vl = 5 and b = 3 give h = 4. When b is within
    // tolerance of the distance or slightly above it, h is 0, which also keeps the root from a
    // negative argument.
    double h = std::fabs(vl) - lin >= b ? std::sqrt(vl * vl - b * b) : 0.0;
    if (code)
        h = -h;
    p = g + h * cross3(l.direction, x.direction);
    return 0;
}

// Parallel lines reduce to two circles in a cross-section. Other lines are solved only if at least
// one value is practically zero, so that the point lies on one line and a cylinder about the other
// cuts it; drag lifts that condition.
int from_two_lines(vector3& p, const line3& l0, const line3& l1, double v0, double v1, int t0, int t1, int drag,
                   int code)
{
    const double lin = res_linear3();
    if (same_class(l0.direction, l1.direction)) {
        if (!lines_parallel(l0, l1))
            return 4;
        // Both feet come from the same p and the lines are parallel, so they lie in one plane
        // across the lines. The solution stays in that plane and p keeps its position along them.
        vector3 f0, f1;
        l0.project_point(f0, p);
        l1.project_point(f1, p);
        const circle3 c0(f0, l0.direction, std::fabs(v0)), c1(f1, l0.direction, std::fabs(v1));
        vector3 x = p;
        const int choice = bit_at(code, 0);
        const int met = c0.intersect_coplanar_circle(x, c1, &choice);
        if (met == -1)
            return 3;
        if (met == 1)
            return from_line(p, l0, v0);
        p = x;
        return 0;
    }
    const bool small0 = std::fabs(v0) < lin, small1 = std::fabs(v1) < lin;
    if (!drag) {
        if (small0 && small1) {
            vector3 x;
            const int met = l0.intersect_line(x, l1);
            if (met == -1)
                return puts_on_axis(t0, ZEM3_LINE) && puts_on_axis(t1, ZEM3_LINE) ? 4 : 3;
            if (met == 1)
                return from_line(p, l0, v0);
            p = x;
            return 0;
        }
        if (!small0 && !small1)
            return 1;
        // v1 is practically zero here, so the point lies on l1 and the cylinder about l0 fixes
        // where. The opposite case falls through to the code below, which uses bit 1 instead of
        // bit 0.
        if (!small0) {
            const int choice = bit_at(code, 0);
            const int met = cylinder3(l0.point, l0.direction, std::fabs(v0)).intersect_line(p, l1, &choice);
            if (met == -1)
                return 3;
            return met == 1 ? from_line(p, l1, v1) : 0;
        }
    }
    // Reached with v0 practically zero, or with drag whatever the size of v0. In both cases the
    // point is sought on l0 itself, at distance v1 from l1.
    const int choice = bit_at(code, 1);
    vector3 q = p;
    const int met = cylinder3(l1.point, l1.direction, std::fabs(v1)).intersect_line(q, l0, &choice);
    if (met == -1) {
        if (drag)
            return from_line(p, l1, v1);
        return 3;
    }
    if (met == 1)
        return from_line(p, l0, v0);
    p = q;
    return 0;
}

// Needs two parallel lines in the last two places. The recursive calls rotate the lines together
// with their values until that holds, and pass drag as 0 because the flag described the line that
// was first before.
int from_three_lines(vector3& p, const line3& l0, const line3& l1, const line3& l2, double v0, double v1, double v2,
                     int drag, int code)
{
    if (lines_parallel(l0, l1) && lines_parallel(l1, l2))
        return 2;
    if (same_class(l0.direction, l2.direction))
        return from_three_lines(p, l1, l2, l0, v1, v2, v0, 0, code);
    if (same_class(l0.direction, l1.direction))
        return from_three_lines(p, l2, l0, l1, v2, v0, v1, 0, code);
    if (!lines_parallel(l1, l2))
        return 1;
    if (from_two_lines(p, l1, l2, v1, v2, 0, 0, 0, code & 3) != 0)
        return 3;
    // Moving along this line changes neither distance to the parallel pair, so the third line only
    // has to fix the position on it.
    const line3 k(p, l1.direction);
    if (drag) {
        // For a dragged l0 the value v0 is not used: the point goes to the place on k nearest to
        // l0.
        vector3 ck, c0;
        if (!k.closest_points(ck, c0, l0))
            return 3;
        p = ck;
        return 0;
    }
    const int choice = bit_at(code, 2);
    return cylinder3(l0.point, l0.direction, std::fabs(v0)).intersect_line(p, k, &choice) == -1 ? 3 : 0;
}

int from_line_and_point(vector3& p, const line3& l, const vector3& a, double vl, double va, int drag, int code)
{
    const double lin = res_linear3();
    // With va practically zero the point can only be a itself, so all that remains is to check
    // that a has the right distance from the line.
    if (std::fabs(va) < lin) {
        if (std::fabs(l.distance_to_point(a) - vl) >= lin)
            return 3;
        p = a;
        return 0;
    }
    const int choice = bit_at(code, 0);
    if (!drag && std::fabs(vl) >= lin) {
        const cylinder3 c(l.point, l.direction, std::fabs(vl));
        return c.point_with_sphere(p, sphere3(a, va), &choice) == -1 ? 3 : 0;
    }
    // The point lies on the line here. With the x axis as l, a = (0,3,0) and va = 5, the roots are
    // x = 4 and x = -4, and bit 0 picks one. A miss still counts as solved when dragging.
    if (sphere3(a, std::fabs(va)).intersect_line(p, l, &choice) == -1)
        return drag ? 0 : 3;
    return 0;
}

int from_two_lines_and_point(vector3& p, const line3& l0, const line3& l1, const vector3& a, double v0, double v1,
                             double va, int t0, int t1, int drag, int code)
{
    const double lin = res_linear3();
    if (lines_parallel(l0, l1)) {
        // The shift moves bit 1 of the code to bit 0 for the two-line step, leaving the original
        // bit 0 for the sphere below. Code 2 thus reaches the inner call as 1.
        const int r = from_two_lines(p, l0, l1, v0, v1, t0, t1, 0, code >> 1);
        if (r != 0)
            return r;
        const int choice = bit_at(code, 0);
        return sphere3(a, std::fabs(va)).intersect_line(p, line3(p, l0.direction), &choice) == -1 ? 3 : 0;
    }
    if (drag) {
        // With a on the axis of l1, cylinder and sphere share that axis and meet in circles across
        // it. The point is then the place on the chosen circle nearest to l0, and v0 is not used.
        if (l1.distance_to_point(a) >= lin)
            return 3;
        circle3 c;
        const int choice = bit_at(code, 1);
        if (cylinder3(l1.point, l1.direction, std::fabs(v1)).circle_with_sphere(c, sphere3(a, va), &choice) == -1)
            return 3;
        vector3 on_line;
        c.closest_points_to_line(p, on_line, l0);
        return 0;
    }
    if (l0.distance_to_point(a) >= lin || l1.distance_to_point(a) >= lin)
        return 1;
    // Each cylinder is coaxial with the sphere and cuts it in two mirrored circles: va = 5 and v0
    // = 3 put them 4 away from a on either side. Bits 2 and 1 pick the circles.
    circle3 across0, across1;
    const int choice0 = bit_at(code, 2), choice1 = bit_at(code, 1);
    if (cylinder3(l0.point, l0.direction, std::fabs(v0)).circle_with_sphere(across0, sphere3(a, va), &choice0) == -1 ||
        cylinder3(l1.point, l1.direction, std::fabs(v1)).circle_with_sphere(across1, sphere3(a, va), &choice1) == -1)
        return 3;
    line3 m;
    switch (plane3(across0.point, across0.direction).intersect_plane(m, plane3(across1.point, across1.direction))) {
    case 1: {
        // A point on the sphere and in the plane of a circle lies on that circle. Meeting m with
        // the sphere therefore satisfies both line distances at once, and bit 0 picks the end.
        const int choice = bit_at(code, 0);
        return sphere3(a, std::fabs(va)).intersect_line(p, m, &choice) == -1 ? 3 : 0;
    }
    case 2:
        across0.nearest_point(p, vector3(p));
        return 0;
    default:
        return 3;
    }
}

int from_three_planes(vector3& p, const plane3& x0, const plane3& x1, const plane3& x2, double v0, double v1,
                      double v2, int s0, int s1, int s2)
{
    const plane3 a = offset_plane(x0, v0, s0), b = offset_plane(x1, v1, s1), c = offset_plane(x2, v2, s2);
    line3 m;
    const int ab = a.intersect_plane(m, b);
    if (ab == -1)
        return 2;
    // The first two planes give a line, which the third either cuts in one point or contains. If
    // it contains the line, the old position is projected onto it.
    if (ab == 1) {
        vector3 q;
        switch (c.intersect_line(q, m)) {
        case 0:
            p = q;
            return 0;
        case 1:
            m.project_point(p, vector3(p));
            return 0;
        default:
            return 2;
        }
    }
    // The first two planes coincide here, so the first adds nothing and only the second and third
    // are left to intersect.
    line3 n;
    switch (b.intersect_plane(n, c)) {
    case 1:
        n.project_point(p, vector3(p));
        return 0;
    case 2:
        c.project_point(p, vector3(p));
        return 0;
    default:
        return 2;
    }
}

int from_two_planes_and_line(vector3& p, const plane3& x0, const plane3& x1, const line3& l, double v0, double v1,
                             double vl, int s0, int s1, int drag, int code)
{
    const plane3 a = offset_plane(x0, v0, s0), b = offset_plane(x1, v1, s1);
    line3 m;
    switch (a.intersect_plane(m, b)) {
    case 2:
        // The second plane repeats the first and is dropped. x0 goes in unshifted with its own
        // value and side, because the callee applies the offset itself.
        return from_plane_and_line(p, x0, l, v0, vl, s0, drag, 0);
    case 1:
        break;
    default:
        return 2;
    }
    if (drag) {
        // The point stays on the planes' common line, as near to l as it can get; vl is not used.
        vector3 cm, cl;
        m.closest_points(cm, cl, l);
        p = cm;
        return 0;
    }
    const int choice = bit_at(code, 0);
    return cylinder3(l.point, l.direction, std::fabs(vl)).intersect_line(p, m, &choice) == -1 ? 3 : 0;
}

int from_two_planes_and_point(vector3& p, const plane3& x0, const plane3& x1, const vector3& a, double v0, double v1,
                              double va, int s0, int s1, int code)
{
    const plane3 pa = offset_plane(x0, v0, s0), pb = offset_plane(x1, v1, s1);
    line3 m;
    switch (pa.intersect_plane(m, pb)) {
    case 2:
        return from_plane_and_point(p, x0, a, v0, va, s0);
    case 1: {
        const int choice = bit_at(code, 0);
        return sphere3(a, std::fabs(va)).intersect_line(p, m, &choice) == -1 ? 3 : 0;
    }
    default:
        return 2;
    }
}

// The lines are taken by value because they may be swapped below. The general route finds a line m
// in the plane that keeps the distance to a line running along it, then cuts m with the cylinder
// about the other.
int from_plane_and_two_lines(vector3& p, const plane3& x, line3 l0, line3 l1, double vx, double v0, double v1, int t0,
                             int t1, int sx, int drag, int code)
{
    const plane3 xo = offset_plane(x, vx, sx);
    if (same_class(l0.direction, l1.direction)) {
        if (!lines_parallel(l0, l1))
            return 4;
        const int r = from_two_lines(p, l0, l1, v0, v1, t0, t1, drag, code);
        if (r != 0)
            return r;
        vector3 q;
        // Sliding along the common direction keeps both line distances, so the plane only fixes
        // the position along it. In case 1 that line already lies in the plane and p stays as
        // solved.
        switch (xo.intersect_line(q, line3(p, l0.direction))) {
        case 0:
            p = q;
            return 0;
        case 1:
            return 0;
        default:
            return 2;
        }
    }
    if (!unit_vector3::classes_paired(x.direction, l0.direction)) {
        if (drag && same_class(x.direction, l1.direction)) {
            // l1 stands across the plane here, so distance v1 from it is a circle about the
            // piercing point. The dragged l0 only draws the point to the nearest place on that
            // circle.
            vector3 pierce;
            if (xo.intersect_line(pierce, l1) != 0)
                return 3;
            const circle3 c(pierce, x.direction, std::fabs(v1));
            vector3 on_line;
            c.closest_points_to_line(p, on_line, l0);
            return 0;
        }
        if (!unit_vector3::classes_paired(x.direction, l1.direction))
            return drag ? 4 : 1;
        // Puts the line that runs along the plane first, with its value. From here bit 0 goes with
        // that line and bit 1 with the other, whichever entry each came from.
        std::swap(l0, l1);
        std::swap(v0, v1);
    }
    if (!l0.direction.is_perpendicular(x.direction))
        return 4;
    // With l0 running 3 above the plane and v0 = 5, m ends up in the plane 4 to one side of l0,
    // and bit 0 picks the side.
    line3 m(p, l0.direction);
    if (m.move_to_separation_and_offset(l0, xo, v0, 0.0, bit_at(code, 0)) == -1)
        return 3;
    if (drag) {
        vector3 cm, c1;
        if (!m.closest_points(cm, c1, l1))
            return 3;
        p = cm;
        return 0;
    }
    const int choice = bit_at(code, 1);
    return cylinder3(l1.point, l1.direction, std::fabs(v1)).intersect_line(p, m, &choice) == -1 ? 3 : 0;
}

// Three layouts have a closed form: the line along the plane, the line across it, and a line
// through a. Otherwise the result is 1, except with drag, which needs only the plane and the
// sphere.
int from_plane_line_and_point(vector3& p, const plane3& x, const line3& l, const vector3& a, double vx, double vl,
                              double va, int sx, int drag, int code)
{
    const plane3 xo = offset_plane(x, vx, sx);
    if (drag) {
        circle3 c;
        c.direction = xo.direction;
        if (sphere3(a, std::fabs(va)).intersect_plane(c, xo) == -1)
            return 3;
        vector3 on_line;
        c.closest_points_to_line(p, on_line, l);
        return 0;
    }
    if (unit_vector3::classes_paired(x.direction, l.direction)) {
        if (!l.direction.is_perpendicular(x.direction))
            return 4;
        line3 m(p, l.direction);
        if (m.move_to_separation_and_offset(l, xo, vl, 0.0, bit_at(code, 0)) == -1)
            return 3;
        const int choice = bit_at(code, 1);
        return sphere3(a, std::fabs(va)).intersect_line(p, m, &choice) == -1 ? 3 : 0;
    }
    if (same_class(x.direction, l.direction)) {
        if (!l.direction.is_parallel(x.direction))
            return 4;
        vector3 pierce;
        if (xo.intersect_line(pierce, l) != 0)
            return 3;
        const circle3 around_line(pierce, xo.direction, std::fabs(vl));
        circle3 cut;
        cut.direction = xo.direction;
        if (sphere3(a, std::fabs(va)).intersect_plane(cut, xo) == -1)
            return 3;
        // The sphere's circle first, so that the root follows the side the
        // check reads about the point.
        const int choice = bit_at(code, 0);
        vector3 q = p;
        if (cut.intersect_coplanar_circle(q, around_line, &choice) == -1)
            return 3;
        p = q;
        return 0;
    }
    // Cylinder and sphere are coaxial only if a lies on the line; without that they do not meet in
    // plain circles.
    if (!a.on_line(l))
        return 1;
    circle3 c;
    const int choice = bit_at(code, 0);
    if (cylinder3(l.point, l.direction, std::fabs(vl)).circle_with_sphere(c, sphere3(a, std::fabs(va)), &choice) == -1)
        return 3;
    vector3 x1, x2;
    const int met = c.intersect_plane2(x1, x2, xo);
    if (met == -1 || met == 2)
        return 3;
    // x2 is read only for result 1, so bit 1 matters only there; otherwise x1 is the answer.
    p = met == 1 && bit_at(code, 1) ? x2 : x1;
    return 0;
}

int from_line_and_two_points(vector3& p, const line3& l, const vector3& a1, const vector3& a2, double vl, double v1,
                             double v2, int drag, int code)
{
    const double lin = res_linear3();
    // Must come before the direction from a1 to a2 is normalised below, since points this close
    // give no usable axis.
    if ((a2 - a1).length() < lin)
        return from_line_and_point(p, l, a1, vl, v1, drag, bit_at(code, 0));
    const int b0 = bit_at(code, 0), b1 = bit_at(code, 1);
    circle3 c;
    if (sphere3(a1, std::fabs(v1)).intersect_sphere(c, sphere3(a2, std::fabs(v2))) == -1)
        return 3;
    if (drag) {
        vector3 on_line;
        c.closest_points_to_line(p, on_line, l);
        return 0;
    }
    unit_vector3 u;
    u.set_normalised(a2 - a1);
    const line3 axis(a1, u);
    // The line is at right angles to the plane of c here, so distance vl from it is a circle in
    // that plane and two coplanar circles remain.
    if (l.direction.is_parallel(u)) {
        vector3 pierce;
        if (c.plane3::intersect_line(pierce, l) != 0)
            return 3;
        const circle3 around(pierce, c.direction, std::fabs(vl));
        vector3 q = p;
        const int met = around.intersect_coplanar_circle(q, c, &b1);
        if (met == -1)
            return 3;
        if (met == 1) {
            c.nearest_point(p, vector3(p));
            return 0;
        }
        p = q;
        return 0;
    }
    vector3 cl, ca;
    l.closest_points(cl, ca, axis);
    if (cl.distance_to(ca) > lin)
        return 1;
    const vector3 m = 0.5 * (cl + ca);
    // With m on the axis of c, a point of c is at squared distance |m - c.point|² + radius² from
    // m, and that must equal h² + vl². Distances 3, radius 4 and vl = 3 give q = 16, so h = 4.
    const double q = (m - c.point).length() * (m - c.point).length() + c.radius * c.radius - vl * vl;
    // An error of lin in a positive vl changes its square by about 2 * vl * lin. A q below zero by
    // no more than that is treated as touching, with h = 0.
    if (q < -2.0 * vl * lin)
        return 3;
    double h = q < 2.0 * vl * lin ? 0.0 : std::sqrt(q);
    if (b0)
        h = -h;
    const vector3 t = m + h * l.direction;
    const vector3 o = 0.5 * (a1 + a2);
    // w is normal to the plane holding the line and the two points, and the remaining solutions
    // mirror each other across that plane. Bit 1 acts only through the side on which start is
    // placed.
    const vector3 w = cross3(o - l.point, l.direction);
    vector3 start = b1 ? m - w : m + w;
    if (c.intersect_plane(start, plane3(t, l.direction)) == -1)
        return 3;
    p = start;
    return 0;
}

}  // namespace

// Returns 0 when solved and 3 when the distances cannot be met together. 2 stands for planes or
// lines that leave no single answer, 1 for layouts without a closed form here, and 5 or 6 for
// entries refused by their kind or pattern.
int point_placement_solve(placement_set& set)
{
    if (set.count <= 0)
        return 0;
    // Must run before the kinds are read: the pattern and the indices used in the case tree both
    // rely on the sorted order.
    order_point_entries(set);
    for (int i = 0; i < set.count && i < 4; ++i) {
        const int k = set.other_kind(i);
        if (k == variable_kind3 || k > no_geometry_kind3 || k < 0)
            return 6;
        if (k == ZEM3_SET || k == no_geometry_kind3)
            return 5;
    }
    // Room for four letters and the terminator.
    char pat[5];
    point_pattern(set, pat);
    // When present, q acts as a further plane with offset 0, so the side passed along with it has
    // no effect. Only the branches that test has_q take it into account.
    plane3 q;
    const bool has_q = circle_plane_of_set(q, set);
    // The constructions start from the current position, which settles whatever the entries leave
    // free.
    vector3 p = set.geometry->position();
    const vector3 p_old = p;
    const int code = set.branch_code();
    auto A = [&](int i) { return set.point_of(i); };
    auto L = [&](int i) { return set.line_of(i); };
    auto X = [&](int i) { return set.plane_of(i); };
    auto v = [&](int i) { return set.value(i); };
    auto s = [&](int i) { return set.side(i); };
    auto t = [&](int i) { return set.constraint_kind(i); };
    auto drag = [&](int i) { return set.is_drag(i); };
    const std::string_view pattern(pat);
    int result;
    if (pattern == "P")
        result = from_point(p, A(0), v(0));
    else if (pattern == "PP")
        result = from_two_points(p, A(0), A(1), v(0), v(1), code);
    else if (pattern == "PPP")
        result = from_three_points(p, A(0), A(1), A(2), v(0), v(1), v(2), code);
    else if (pattern == "L")
        result = has_q ? from_plane_and_line(p, q, L(0), 0.0, v(0), s(0), drag(0), code) : from_line(p, L(0), v(0));
    else if (pattern == "LP")
        result = has_q ? from_plane_line_and_point(p, q, L(0), A(1), 0.0, v(0), v(1), 2, drag(0), code)
                       : from_line_and_point(p, L(0), A(1), v(0), v(1), drag(0), code);
    else if (pattern == "LPP")
        result = has_q ? 5 : from_line_and_two_points(p, L(0), A(1), A(2), v(0), v(1), v(2), drag(0), code);
    else if (pattern == "LPPP")
        result = 1;
    else if (pattern == "LL")
        result = has_q ? from_plane_and_two_lines(p, q, L(0), L(1), 0.0, v(0), v(1), t(0), t(1), 2, drag(0), code)
                       : from_two_lines(p, L(0), L(1), v(0), v(1), t(0), t(1), drag(0), code);
    else if (pattern == "LLP")
        result = from_two_lines_and_point(p, L(0), L(1), A(2), v(0), v(1), v(2), t(0), t(1), drag(0), code);
    else if (pattern == "LLL")
        result = from_three_lines(p, L(0), L(1), L(2), v(0), v(1), v(2), drag(0), code);
    else if (pattern == "X")
        result = from_plane(p, X(0), v(0), s(0));
    else if (pattern == "XP")
        result = from_plane_and_point(p, X(0), A(1), v(0), v(1), s(0));
    else if (pattern == "XPP")
        result = from_plane_and_two_points(p, X(0), A(1), A(2), v(0), v(1), v(2), s(0), code);
    else if (pattern == "XL")
        result = has_q ? from_two_planes_and_line(p, q, X(0), L(1), 0.0, v(0), v(1), 2, s(0), drag(1), code)
                       : from_plane_and_line(p, X(0), L(1), v(0), v(1), s(0), drag(1), code);
    else if (pattern == "XLP")
        result = from_plane_line_and_point(p, X(0), L(1), A(2), v(0), v(1), v(2), s(0), drag(1), code);
    else if (pattern == "XLL")
        result = from_plane_and_two_lines(p, X(0), L(1), L(2), v(0), v(1), v(2), t(1), t(2), s(0), drag(1), code);
    else if (pattern == "XLX")
        result = 6;
    else if (pattern == "XX")
        result = from_two_planes(p, X(0), X(1), v(0), v(1), s(0), s(1));
    else if (pattern == "XXP")
        result = from_two_planes_and_point(p, X(0), X(1), A(2), v(0), v(1), v(2), s(0), s(1), code);
    else if (pattern == "XXL")
        result = from_two_planes_and_line(p, X(0), X(1), L(2), v(0), v(1), v(2), s(0), s(1), drag(2), code);
    else if (pattern == "XXX")
        result = from_three_planes(p, X(0), X(1), X(2), v(0), v(1), v(2), s(0), s(1), s(2));
    else
        result = 5;
    // Other results may leave p half solved, so it is dropped and the geometry stays put. The
    // paths that return 4 do so before writing p, so the translation is then zero.
    if (result == 0 || result == 4) {
        rigid_transform3 move;
        move.translate_between(p_old, p);
        set.geometry->transform(move);
    }
    return result;
}

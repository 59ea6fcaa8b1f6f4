// Whether two or three elements (points, line-like and plane geometry by
// their axis class) pin a rigid frame, and the case code of a triple.

#include "placement/rigid_fits3.h"

#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"

#include <algorithm>
#include <cmath>

namespace {

// The kind holds the axis class (0 point, 1 line, 3 plane, -1 none); only the member that matches
// it is filled, so read the others for no other kind.
struct element3 {
    int kind = -1;
    vector3 point;
    line3 line;
    plane3 plane;
};

element3 element_of(const geometry_cache3& g)
{
    element3 e;
    const int k = g.axis_class();
    if (k != 0 && k != 1 && k != 3)
        return e;
    e.kind = k;
    if (k == 0)
        e.point = g.position();
    else if (k == 1)
        e.line.set_from_g_node(g);
    else
        e.plane.set_from_g_node(g);
    return e;
}

// The elements sorted point, line, plane (one kind keeps its order); false
// when any has no fit kind.
template <int N>
bool sorted_elements(element3 (&e)[N], const geometry_cache3* const (&g)[N])
{
    // On false the array is left partly filled and unsorted, so callers must return before they
    // read it.
    for (int i = 0; i < N; ++i) {
        e[i] = element_of(*g[i]);
        if (e[i].kind < 0)
            return false;
    }
    // Ascending kinds give each mix a single code: a line, a point and a plane in whatever order
    // become 13, never 103 or 130.
    std::stable_sort(e, e + N, [](const element3& a, const element3& b) { return a.kind < b.kind; });
    return true;
}

double lin()
{
    return res_linear3();
}

double ang()
{
    return res_angular3();
}

double cross_length(const vector3& a, const vector3& b)
{
    return cross3(a, b).length();
}

// The length of the cross product of unit directions is the sine of their angle, so lines running
// in opposite senses count as parallel too.
bool lines_parallel(const line3& a, const line3& b)
{
    return cross_length(a.direction, b.direction) < ang();
}

// The plane's direction is its normal, so a dot product near zero means the line runs along the
// plane.
bool parallel_to_plane(const line3& l, const plane3& p)
{
    return std::fabs(dot3(l.direction, p.direction)) < ang();
}

bool perpendicular_to_plane(const line3& l, const plane3& p)
{
    return cross_length(l.direction, p.direction) < ang();
}

bool on_line(const vector3& p, const line3& l)
{
    return l.distance_to_point(p) < lin();
}

int code(const element3& a, const element3& b, const element3& c)
{
    return a.kind * 100 + b.kind * 10 + c.kind;
}

// Twice the area over a side is the height on that side, so each side and each height must exceed
// the linear resolution. Sides 3, 4, 5 give twice the area 12 and a height of 2.4 on the longest;
// collinear points give 0 and fail.
int three_points_fix_frame(const vector3& p1, const vector3& p2, const vector3& p3)
{
    const double twice_area = cross_length(p1 - p2, p2 - p3);
    for (double d : {(p1 - p2).length(), (p2 - p3).length(), (p3 - p1).length()})
        if (!(d > lin() && d < twice_area / lin()))
            return 0;
    return 1;
}

int two_points_and_plane_fix_frame(const vector3& p1, const vector3& p2, const plane3& q)
{
    const double d = (p1 - p2).length();
    if (d <= lin())
        return 0;
    // The cross product is d times the sine of the angle to the normal, hence the tolerance scaled
    // by d. It fails when the points lie one above the other along the normal.
    return cross_length(p1 - p2, q.direction) > d * ang() ? 1 : 0;
}

// From lb towards la: the common perpendicular, or the offset of parallel lines.
unit_vector3 offset_direction(const line3& la, const line3& lb)
{
    const vector3 v = la.point - lb.point;
    const vector3 r = cross3(la.direction, lb.direction);
    unit_vector3 out;
    const double rr = r.length();
    // Projecting v on r keeps the sense from lb to la whichever way the lines run, since reversing
    // a line flips both r and the dot product. Near-parallel lines would divide by almost zero, so
    // they take the other branch.
    if (rr > ang())
        return out.set_normalised((dot3(v, r) / (rr * rr)) * r);
    return out.set_normalised(v - dot3(v, la.direction) * la.direction);
}

int point_line_plane_code(const vector3& p, const line3& l, const plane3& q)
{
    int r = 0;
    if (parallel_to_plane(l, q)) {
        r = 1;
        const double a = l.distance_to_point(p);
        const double b = q.distance_to_point(l.point);
        const double c = q.distance_to_point(p);
        // This holds when the point's distance from the line is all along the plane's normal: a =
        // 2, b = 5, c = 3 gives 0. The triple is then refused unless the line lies in the plane,
        // where its foot f and the projection g coincide.
        if (std::fabs(std::fabs(b - c) - a) < lin()) {
            vector3 f, g;
            l.project_point(f, p);
            q.project_point(g, f);
            if (!(f - g).is_zero())
                return -1;
        }
    }
    // A line along the plane gives 1 with the point on it and 0 with the point off it; any other
    // line gives 0 when it holds the point or is normal to the plane, else -1.
    if (on_line(p, l) || perpendicular_to_plane(l, q))
        return r;
    return r - 1;
}

int three_lines_code(const line3& l1, const line3& l2, const line3& l3)
{
    const bool a = lines_parallel(l1, l2), b = lines_parallel(l2, l3), c = lines_parallel(l1, l3);
    const int held = (a ? 1 : 0) + (b ? 1 : 0) + (c ? 1 : 0);
    // Two parallel pairs mean that all three lines share one direction.
    if (held >= 2)
        return -1;
    if (held == 1) {
        unit_vector3 o1, o2;
        if (a) {
            o1 = offset_direction(l1, l2);
            o2 = offset_direction(l2, l3);
        } else if (b) {
            o1 = offset_direction(l2, l3);
            o2 = offset_direction(l3, l1);
        } else {
            o1 = offset_direction(l3, l1);
            o2 = offset_direction(l1, l2);
        }
        // With two lines along z set apart in x, a third along y has its common perpendicular
        // along x too and gives -1; a third along x, passing at another y, gives 1.
        return o1.is_parallel(o2) ? -1 : 1;
    }
    // With no parallel pair, the three directions must not lie in one plane.
    return std::fabs(dot3(l1.direction, cross3(l2.direction, l3.direction))) < ang() ? -1 : 0;
}

int two_lines_and_plane_code(const line3& l1, const line3& l2, const plane3& q)
{
    if (lines_parallel(l1, l2))
        return perpendicular_to_plane(l1, q) ? 2 : -1;
    int e = 0;
    if (parallel_to_plane(l1, q))
        e = perpendicular_to_plane(l2, q) ? 2 : 1;
    if (parallel_to_plane(l2, q)) {
        e += 1;
        if (perpendicular_to_plane(l1, q))
            e += 1;
    }
    // Both lines along the plane, or one along it and the other normal to it, make e 2 and the
    // code 1; one along it and the other oblique gives 0; neither along it gives -1.
    return e > 0 ? e - 1 : -1;
}

// Exactly one plane must run along the line; the code is then 1 if the line is normal to the other
// plane, else 0.
int line_and_two_planes_code(const line3& l, const plane3& q1, const plane3& q2)
{
    const bool p1 = parallel_to_plane(l, q1), p2 = parallel_to_plane(l, q2);
    if (p1 && p2)
        return -1;
    if (p1)
        return perpendicular_to_plane(l, q2) ? 1 : 0;
    if (p2)
        return perpendicular_to_plane(l, q1) ? 1 : 0;
    return -1;
}

double triple_product(const vector3& a, const vector3& b, const vector3& c)
{
    return dot3(a, cross3(b, c));
}

}  // namespace

int two_elements_fix_frame(const geometry_cache3& g1, const geometry_cache3& g2)
{
    element3 e[2];
    if (!sorted_elements<2>(e, {&g1, &g2}))
        return 0;
    switch (e[0].kind * 4 + e[1].kind) {
    case 1:
        return e[1].line.distance_to_point(e[0].point) > lin() ? 1 : 0;
    case 5:
        return cross_length(e[0].line.direction, e[1].line.direction) > ang() ? 1 : 0;
    case 7: {
        const line3& l = e[0].line;
        const plane3& q = e[1].plane;
        // The line must be oblique, neither along the plane nor normal to it.
        return std::fabs(dot3(l.direction, q.direction)) > ang() && cross_length(l.direction, q.direction) > ang()
                   ? 1
                   : 0;
    }
    default:
        return 0;
    }
}

int three_elements_fix_frame(const geometry_cache3& g1, const geometry_cache3& g2, const geometry_cache3& g3)
{
    element3 e[3];
    if (!sorted_elements<3>(e, {&g1, &g2, &g3}))
        return 0;
    const element3 &a = e[0], &b = e[1], &c = e[2];
    switch (code(a, b, c)) {
    case 0:
        return three_points_fix_frame(a.point, b.point, c.point);
    case 1:
        // One point off the line is enough here, while triple_fit_code refuses this mix when both
        // points are off it.
        return c.line.distance_to_point(a.point) >= lin() || c.line.distance_to_point(b.point) >= lin() ? 1 : 0;
    case 3:
        return two_points_and_plane_fix_frame(a.point, b.point, c.plane);
    case 11:
    case 33:
        return 1;
    case 13:
        // A line normal to the plane leaves the turn about itself open, so the point must then lie
        // off the line.
        if (cross_length(b.line.direction, c.plane.direction) > ang())
            return 1;
        return b.line.distance_to_point(a.point) > lin() ? 1 : 0;
    case 111:
        // The first and third lines need no test: if both pairs here are parallel, so are they.
        return cross_length(a.line.direction, b.line.direction) > ang() ||
                       cross_length(b.line.direction, c.line.direction) > ang()
                   ? 1
                   : 0;
    case 113:
        return cross_length(a.line.direction, b.line.direction) > ang() ||
                       std::fabs(dot3(c.plane.direction, b.line.direction)) > ang()
                   ? 1
                   : 0;
    case 133:
        return std::fabs(dot3(b.plane.direction, a.line.direction)) > ang() ||
                       std::fabs(dot3(c.plane.direction, a.line.direction)) > ang()
                   ? 1
                   : 0;
    case 333:
        return std::fabs(triple_product(a.plane.direction, b.plane.direction, c.plane.direction)) > ang() ? 1 : 0;
    default:
        return 0;
    }
}

// A result of -1 refuses the triple; 0 is also the code of accepted triples, so it does not single
// out unsupported geometry.
int triple_fit_code(const geometry_cache3& g1, const geometry_cache3& g2, const geometry_cache3& g3)
{
    element3 e[3];
    // A set or internal geometry among them: no case (0).
    if (!sorted_elements<3>(e, {&g1, &g2, &g3}))
        return 0;
    const element3 &a = e[0], &b = e[1], &c = e[2];
    switch (code(a, b, c)) {
    case 0:
        return three_points_fix_frame(a.point, b.point, c.point) ? 0 : -1;
    case 1:
        return c.line.distance_to_point(a.point) >= lin() && c.line.distance_to_point(b.point) >= lin() ? -1 : 0;
    case 3:
        return two_points_and_plane_fix_frame(a.point, b.point, c.plane) ? 0 : -1;
    case 11:
        // Crossed lines give 1 with the point on both, 0 on one and -1 on neither. Parallel lines
        // give 1 with the point on one and 0 on neither.
        return (lines_parallel(b.line, c.line) ? 1 : 0) + (on_line(a.point, b.line) ? 1 : 0) -
               (c.line.distance_to_point(a.point) >= lin() ? 1 : 0);
    case 13:
        return point_line_plane_code(a.point, b.line, c.plane);
    case 33:
        return b.plane.direction.is_parallel(c.plane.direction) ? -1 : 0;
    case 111:
        return three_lines_code(a.line, b.line, c.line);
    case 113:
        return two_lines_and_plane_code(a.line, b.line, c.plane);
    case 133:
        return line_and_two_planes_code(a.line, b.plane, c.plane);
    case 333:
        return std::fabs(triple_product(a.plane.direction, b.plane.direction, c.plane.direction)) > ang() ? 0 : -1;
    default:
        return 0;
    }
}

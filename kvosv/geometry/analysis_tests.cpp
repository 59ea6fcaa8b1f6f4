/*
 * Yes-or-no tests that compare one group of placed geometries with a counterpart group, some of
 * them relative to a direction d. Small local helpers read positions, directions, radii and feet,
 * the single tests work on these, and the pattern tests choose and combine single tests by
 * geometry type. Most decisions rest on the sign of a product of two dot or cross products, so
 * whether a zero passes depends on the comparison used. Arguments largely come in pairs, with the
 * type often read from the first of a pair only, so both members must be alike. Nothing is kept
 * between calls.
 */
#include "geometry/analysis_tests.h"

#include "geometry/ellipse_objects.h"
#include "geometry/geometry_object_closest.h"
#include "geometry/geometry_object_predicates.h"
#include "geometry/polynomial_roots.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"
#include "model/vector2.h"

#include <algorithm>
#include <cmath>

namespace {

double linear() { return active_settings().res_linear; }
double angular() { return active_settings().res_angular; }

// Circle variants count as circles.
int type_of(frustum_geometry& g) { return g.type == geometry_type_circle_variant ? ZEM_CIRCLE : g.type; }
// Unlike type_of, this does not fold circle variants; it is the raw kind.
int kind_of(frustum_geometry& g) { return g.kind(); }
int is_circle(frustum_geometry& g) { return type_of(g) == ZEM_CIRCLE; }

vector2 pos(frustum_geometry& g)
{
    vector2 p;
    g.position(p, 1);
    return p;
}
vector2 lp(frustum_geometry& g)
{
    vector2 p;
    g.line_point(p, 1);
    return p;
}
// Tests that compare a dot or cross product with a length count on this being a unit vector.
vector2 dir(frustum_geometry& g)
{
    vector2 d;
    g.line_direction(d, 1);
    return d;
}
vector2 centre(frustum_geometry& g) { return circle_centre_of(g); }
double radius(frustum_geometry& g) { return g.circle_radius(1); }
vector2 foot(const vector2& p, frustum_geometry& g) { return nearest_point_on_geometry(p, g, nullptr); }
double dist(const vector2& p, frustum_geometry& g) { return distance_to_geometry(p, g); }
// A zero vector stays zero instead of being divided by its length, so later products become 0 and
// fall below the tolerances.
vector2 unit(const vector2& v)
{
    const double n = v.length();
    return n > 0.0 ? v / n : vector2(0.0, 0.0);
}
vector2 mirror(const vector2& v, frustum_geometry& axis) { return mirror_direction_in_line(v, axis); }

// Where the second geometry comes closest to the first, on the first.
vector2 attach(const dimension_view& w)
{
    vector2 on_first, on_second;
    // The geometry to land on goes last, while the point on it comes back first.
    project_onto_geometry(on_first, on_second, *w.second, *w.first, nullptr);
    return on_first;
}

// Strict: 2 and 3 agree, 2 and -3 do not, and a zero on either side counts as disagreement.
int sign_of_side(double a, double b) { return a * b > 0.0; }

}  // namespace

// The type of g3 picks the test and that of g1 the case within it; g2 is read as if it had the
// type of g1.
int third_geometry_side_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4)
{
    const int t1 = type_of(g1);
    switch (type_of(g3)) {
    case ZEM_POINT:
        return t1 == ZEM_LINE || t1 == ZEM_CIRCLE || t1 == ZEM_ELLIPSE;
    case ZEM_LINE:
        if (t1 == ZEM_POINT)
            return 1;
        if (t1 == ZEM_CIRCLE) {
            const vector2 c1 = centre(g1), c2 = centre(g2);
            // The vectors from centre to foot agree when both centres lie on one side of g3. For
            // the line y = 0, centres (0,2) and (5,3) give 6 and pass; a centre on the line gives
            // 0 and fails.
            return (foot(c1, g3) - c1).dot(foot(c2, g3) - c2) > 0.0;
        }
        return 0;
    case ZEM_CIRCLE: {
        if (t1 != ZEM_LINE)
            return 0;
        const vector2 c = centre(g3);
        vector2 x;
        if (intersect_lines(g1, g2, x)) {
            // The line through x along g4's direction.
            const vector2 d = dir(g4);
            const double to_l = std::fabs(d.cross(c - x));
            // Passes when the centre is nearer to the line through x than to at least one of g1
            // and g2. With the axes as g1 and g2, d = (0.6,0.8) and c = (4,3), to_l is 1.4 against
            // 3 and 4.
            return to_l < dist(c, g1) || to_l < dist(c, g2);
        }
        // Without an intersection the centre must lie between the lines, where its feet point
        // opposite ways: y = 0 and y = 4 with the centre at y = 1 give -3.
        return (foot(c, g1) - c).dot(foot(c, g2) - c) < 0.0;
    }
    case ZEM_ELLIPSE:
        return t1 == ZEM_POINT || t1 == ZEM_LINE;
    default:
        return 0;
    }
}

int circle_line_side_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4)
{
    if (!is_circle(g3))
        return 0;
    const vector2 c = centre(g3);
    const double r = radius(g3);
    const int t1 = type_of(g1);
    if (t1 == ZEM_CIRCLE || t1 == ZEM_ELLIPSE) {
        // Distance minus radius is negative inside g3. With r = 5, distances 3 and 8 give -2 * 3,
        // so one is inside and one outside, and the test fails; a position on the circle passes.
        if (((pos(g1) - c).length() - r) * ((pos(g2) - c).length() - r) < 0.0)
            return 0;
    } else if (t1 == ZEM_LINE) {
        return 0;
    }
    switch (type_of(g4)) {
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case ZEM_ELLIPSE:
        return 1;
    case ZEM_LINE: {
        const vector2 p = lp(g4), d = dir(g4);
        const double s0 = (c - p).cross(d);
        const double s1 = (pos(g1) - p).cross(d);
        const double s2 = (pos(g2) - p).cross(d);
        // The centre of g3 sets the reference side of g4, and both other positions must share it.
        // A position on the line gives 0 and fails.
        return s1 * s0 > 0.0 && s2 * s0 > 0.0;
    }
    default:
        return 0;
    }
}

int conic_side_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                    frustum_geometry& g5)
{
    // Only the sign is used. For a circle it is negative inside and positive outside; the type
    // check below runs before the first call because radius needs a circle.
    auto side = [&](frustum_geometry& g) {
        if (type_of(g5) == ZEM_ELLIPSE)
            return ellipse_signed_distance(pos(g), g5);
        return (pos(g) - centre(g5)).length() - radius(g5);
    };
    if (type_of(g5) != ZEM_ELLIPSE && !is_circle(g5))
        return 0;
    if (type_of(g5) == ZEM_ELLIPSE) {
        // Points are checked before lines, so with an ellipse a point in g1 and a line in g3 still
        // pass.
        if (type_of(g1) == ZEM_POINT || type_of(g3) == ZEM_POINT)
            return 1;
        if (type_of(g1) == ZEM_LINE || type_of(g3) == ZEM_LINE)
            return 0;
    }
    // The first pair may touch the conic, since a zero product goes through, but the second pair
    // must lie strictly on one side.
    if (side(g1) * side(g2) < 0.0)
        return 0;
    return side(g3) * side(g4) > 0.0;
}

int centres_along_direction_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                                 frustum_geometry& g4, frustum_geometry& d)
{
    const vector2 u = dir(d);
    // Both offsets must point the same way along d, and a zero offset passes. Reversing d flips
    // both factors and leaves the result alone.
    return ((centre(g1) - pos(g3)).dot(u)) * ((centre(g2) - pos(g4)).dot(u)) >= 0.0;
}

int line_side_mirror_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                          frustum_geometry& d)
{
    // Reversing g3 or g4 flips s together with c1 or c2, so s * c1 * c2 does not depend on which
    // way a line happens to run, unless the dot product is exactly zero.
    const double s = dir(g3).dot(mirror(dir(g4), d)) >= 0.0 ? 1.0 : -1.0;
    const double c1 = (pos(g1) - lp(g3)).cross(dir(g3));
    const double c2 = (pos(g2) - lp(g4)).cross(dir(g4));
    if (s * c1 * c2 <= 0.0)
        return 0;
    const double a = (foot(pos(g1), g3) - pos(g1)).dot(dir(d));
    const double h = (foot(pos(g2), g4) - pos(g2)).dot(dir(d));
    // Offsets along d decide only when both exceed the linear tolerance; otherwise rounding noise
    // around zero could choose the sign. Offsets 3 and -2 fail if the tolerance is below 2.
    return !(std::fabs(a) > linear() && std::fabs(h) > linear() && a * h < 0.0);
}

int inside_outside_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4)
{
    // Anything but circles passes, so callers can join this test to others with && without
    // checking types first.
    if (!is_circle(g1) || !is_circle(g3))
        return 1;
    const double d1 = (pos(g3) - pos(g1)).length();
    const double d2 = (pos(g4) - pos(g2)).length();
    // A position exactly on the circle counts as outside. Radius 5 at distance 3 is inside and
    // radius 2 at distance 4 is outside, so that pair fails.
    return (d1 >= radius(g1)) == (d2 >= radius(g2));
}

int triangle_orientation_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                              frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6)
{
    const double o1 = unit(pos(g1) - pos(g3)).cross(unit(pos(g5) - pos(g3)));
    const double o2 = unit(pos(g2) - pos(g4)).cross(unit(pos(g6) - pos(g4)));
    // Unit vectors make o1 and o2 sines, hence the angular tolerance. The turns must be opposite,
    // as in a mirror image: 1 and -1 pass, 1 and 1 fail. Nearly straight or coincident points
    // leave the turn undecided and pass.
    return !(std::fabs(o1) > angular() && std::fabs(o2) > angular() && o1 * o2 > 0.0);
}

int offsets_along_line_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                            frustum_geometry&, frustum_geometry&, frustum_geometry& d)
{
    const vector2 u = dir(d);
    const vector2 e1 = pos(g3) - pos(g1), e2 = pos(g4) - pos(g2);
    const double a1 = e1.dot(u), a2 = e2.dot(u);
    if (std::fabs(a1) > linear() && std::fabs(a2) > linear() && a1 * a2 < 0.0)
        return 0;
    const double c1 = e1.cross(u), c2 = e2.cross(u);
    // Offsets must agree along d but oppose across it. For d = (1,0), (3,2) and (3,-2) give c1 =
    // -2 and c2 = 2 and pass, while (3,2) twice gives 4 and fails.
    if (std::fabs(c1) > linear() && std::fabs(c2) > linear() && c1 * c2 > 0.0)
        return 0;
    return 1;
}

int circle_pair_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                             frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& d)
{
    if (type_of(g1) != ZEM_POINT && !line_side_mirror_test(g1, g2, g5, g6, d))
        return 0;
    if (type_of(g3) != ZEM_POINT && !line_side_mirror_test(g3, g4, g5, g6, d))
        return 0;
    // From here to the circle check, the offsets follow the same rule as in
    // offsets_along_line_test.
    const vector2 u = dir(d);
    const vector2 e1 = pos(g3) - pos(g1), e2 = pos(g4) - pos(g2);
    const double a1 = e1.dot(u), a2 = e2.dot(u);
    if (std::fabs(a1) > linear() && std::fabs(a2) > linear() && a1 * a2 < 0.0)
        return 0;
    const double c1 = e1.cross(u), c2 = e2.cross(u);
    if (std::fabs(c1) > linear() && std::fabs(c2) > linear() && c1 * c2 > 0.0)
        return 0;
    if (is_circle(g1)) {
        auto roots = [&](frustum_geometry& circle, frustum_geometry& through, frustum_geometry& along, double* out) {
            const vector2 q = pos(through), v = dir(along), m = pos(circle) - q;
            const double r = radius(circle);
            // The roots are signed distances from q to the circle, measured against v; the leading
            // 1 needs v to be a unit vector. With r = 5 and the centre 3 ahead of q, t * t + 6t -
            // 16 = 0 gives 2 and -8.
            return solve_quadratic(out, 1.0, 2.0 * v.dot(m), m.dot(m) - r * r);
        };
        double first[2], second[2];
        if (roots(g1, g3, g5, first) == 2 && roots(g2, g4, g6, second) == 2) {
            const int near1 = std::fabs(first[1]) < std::fabs(first[0]);
            const int near2 = std::fabs(second[1]) < std::fabs(second[0]);
            const int s = dir(g5).dot(mirror(dir(g6), d)) >= 0.0 ? 1 : -1;
            // Reversing a line negates its roots, so the nearer one should have the same index
            // when s is 1 and the other index when s is -1. This counts on solve_quadratic
            // ordering its roots the same way in both calls.
            if ((s == 1 && near1 != near2) || (s == -1 && near1 == near2))
                return 0;
        }
    }
    return 1;
}

int line_pair_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                           frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& d)
{
    const int p1 = type_of(g1) == ZEM_POINT, p5 = type_of(g5) == ZEM_POINT;
    // Two points have no side to compare, so nothing is left to test.
    if (p1 && p5)
        return 1;
    if (!p1 && !line_side_mirror_test(g1, g2, g3, g4, d))
        return 0;
    if (!p5 && !line_side_mirror_test(g5, g6, g3, g4, d))
        return 0;
    const vector2 j1 = pos(g1) - pos(g5), j2 = pos(g2) - pos(g6);
    // Each cross product tells on which side of the join the foot on the line falls. The two must
    // not have the same sign; a zero passes.
    if (!p1 && (foot(pos(g1), g3) - pos(g1)).cross(j1) * (foot(pos(g2), g4) - pos(g2)).cross(j2) > 0.0)
        return 0;
    if (!p5 && (foot(pos(g5), g3) - pos(g5)).cross(j1) * (foot(pos(g6), g4) - pos(g6)).cross(j2) > 0.0)
        return 0;
    return 1;
}

int parallel_lines_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                                frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6,
                                frustum_geometry& d)
{
    const double s = dir(g3).dot(mirror(dir(g4), d)) >= 0.0 ? 1.0 : -1.0;
    if (type_of(g1) != ZEM_POINT && !line_side_mirror_test(g1, g2, g3, g4, d))
        return 0;
    // Here s evens out the line directions as in line_side_mirror_test, but a positive product
    // fails and a zero passes.
    return !((lp(g5) - lp(g3)).cross(dir(g3)) * (lp(g6) - lp(g4)).cross(dir(g4)) * s > 0.0);
}

int triple_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                        frustum_geometry& g5, frustum_geometry& g6, int a, frustum_geometry& d, int c, int flag,
                        int tangency)
{
    // The key packs the type and two kinds as base-4 digits: 36 is type 2 with kinds 1 and 0.
    // Kinds must stay within 0 to 3, or different combinations would share a key.
    const int key = 16 * type_of(g1) + 4 * kind_of(g3) + kind_of(g5);
    switch (key) {
    case 0:
        return tangency || triangle_orientation_test(g3, g4, g1, g2, g5, g6);
    case 1:
        return tangency || circle_pair_pattern_test(g3, g4, g1, g2, g5, g6, d);
    case 3:
    case 15:
        return triangle_orientation_test(g3, g4, g1, g2, g5, g6);
    case 4:
        // Key 1 with the g3 and g5 pairs exchanged, so that the pair of kind 1 again goes last. A
        // nonzero tangency passes both keys untested.
        return tangency || circle_pair_pattern_test(g5, g6, g1, g2, g3, g4, d);
    case 5:
        return 1;
    case 7:
        return circle_pair_pattern_test(g5, g6, g1, g2, g3, g4, d);
    case 12:
        return triangle_orientation_test(g5, g6, g1, g2, g3, g4);
    case 13:
        return circle_pair_pattern_test(g3, g4, g1, g2, g5, g6, d);
    case 16:
    case 19:
    case 28:
    case 31:
        return line_pair_pattern_test(g3, g4, g1, g2, g5, g6, d);
    case 17:
    case 29:
        return parallel_lines_pattern_test(g3, g4, g1, g2, g5, g6, d);
    case 20:
    case 23:
        return parallel_lines_pattern_test(g5, g6, g1, g2, g3, g4, d);
    case 32: {
        // An a of 2 leaves only the g5 pair to test, and a c of 2 only the g3 pair; a wins if both
        // are 2.
        if (a == 2)
            return centres_along_direction_test(g1, g2, g5, g6, d) && inside_outside_test(g1, g2, g5, g6);
        if (c == 2)
            return centres_along_direction_test(g1, g2, g3, g4, d) && inside_outside_test(g1, g2, g3, g4);
        const int both = inside_outside_test(g1, g2, g3, g4) && inside_outside_test(g1, g2, g5, g6);
        // A turn at g1 means something only if the g3 and g5 positions are apart, and likewise
        // their counterparts. Otherwise, or when flag is set, the offsets from g3 to g1 are
        // compared instead.
        if (!flag && (pos(g5) - pos(g3)).length() >= linear() && (pos(g6) - pos(g4)).length() >= linear())
            return both && triangle_orientation_test(g3, g4, g1, g2, g5, g6);
        return both && offsets_along_line_test(g3, g4, g1, g2, g5, g6, d);
    }
    case 33:
        return a == 2 ? line_side_mirror_test(g1, g2, g5, g6, d) : circle_pair_pattern_test(g3, g4, g1, g2, g5, g6, d);
    case 35:
        if (a == 2 || c != 2)
            return 0;
        return centres_along_direction_test(g1, g2, g3, g4, d) && inside_outside_test(g1, g2, g3, g4);
    case 36:
        // Mirrors key 33: the pairs are exchanged, so c takes the part that a has there.
        return c == 2 ? line_side_mirror_test(g1, g2, g3, g4, d) : circle_pair_pattern_test(g5, g6, g1, g2, g3, g4, d);
    case 37:
        return !flag && line_side_mirror_test(g1, g2, g3, g4, d) && line_side_mirror_test(g1, g2, g5, g6, d);
    case 39:
        return line_side_mirror_test(g1, g2, g3, g4, d);
    default:
        return 0;
    }
}

int triple_pattern_test2(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                         frustum_geometry& g5, frustum_geometry& g6, frustum_geometry& g7, frustum_geometry& g8,
                         frustum_geometry& d)
{
    if (!is_circle(g1))
        return 0;
    frustum_geometry* pairs[3][2] = {{&g3, &g4}, {&g5, &g6}, {&g7, &g8}};
    // Every pair must pass. The kind of its first member selects the centre tests for 0 or the
    // line test for 1, and another kind fails the whole pattern.
    for (auto& p : pairs) {
        const int k = kind_of(*p[0]);
        if (k == 0) {
            if (!centres_along_direction_test(g1, g2, *p[0], *p[1], d) || !inside_outside_test(g1, g2, *p[0], *p[1]))
                return 0;
        } else if (k == 1) {
            if (!line_side_mirror_test(g1, g2, *p[0], *p[1], d))
                return 0;
        } else {
            return 0;
        }
    }
    return 1;
}

int point_or_circle_pattern_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                                 frustum_geometry& g4, frustum_geometry& d)
{
    if (type_of(g3) == ZEM_POINT)
        return 1;
    if (is_circle(g3))
        return line_side_mirror_test(g3, g4, g1, g2, d);
    return 0;
}

int contact_side_test(frustum_geometry& g1, frustum_geometry& g2)
{
    vector2 on_first, on_second;
    project_onto_geometry(on_first, on_second, g2, g1, nullptr);
    // Positive when both centres lie on the same side of the contact point, as when one circle
    // touches another from within. On one line, centres 0 and 3 with contact 5 give 10 and pass; 0
    // and 8 give -15 and fail.
    return (on_first - centre(g1)).dot(on_first - centre(g2)) > 0.0;
}

int attachment_alignment_test(const dimension_view& w1, const dimension_view& w2, const dimension_view& w3)
{
    const vector2 c1 = centre(*w1.first);
    const vector2 u = unit(attach(w3) - c1);
    // Each attachment direction must be within about 45 degrees of that of w3, whichever way it
    // points. An attachment at its centre gives a zero vector and fails.
    return std::fabs(u.dot(unit(attach(w1) - c1))) >= 0.707 &&
           std::fabs(u.dot(unit(attach(w2) - centre(*w2.first)))) >= 0.707;
}

int same_side_of_join_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4)
{
    const vector2 p1 = pos(g1), p2 = pos(g2), p3 = pos(g3), p4 = pos(g4);
    // Tells whether p2 and p4 lie on one side of the line through p1 and p3. With p1 (0,0) and p3
    // (4,0), p2 (1,2) gives 8 and p4 (2,-1) gives -4, so the test fails.
    return sign_of_side((p2 - p1).cross(p2 - p3), (p4 - p1).cross(p4 - p3));
}

int small_offset_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, frustum_geometry& g4,
                      frustum_geometry& g5)
{
    const vector2 a = pos(g3), b = pos(g4), c = pos(g5);
    const double m = std::min({(a - b).length(), (b - c).length(), (a - c).length()});
    // The shift plus the radius change must stay below the shortest distance among the three
    // points: for sides 3, 4 and 5, 1 + 1.5 passes. If two of the points coincide, m is 0 and
    // nothing passes.
    return (pos(g1) - pos(g2)).length() + std::fabs(radius(g1) - radius(g2)) < m;
}

int attachment_offset_test(const dimension_view& w1, const dimension_view& w2)
{
    // Nearly perpendicular lines are refused before the offsets are compared.
    if (std::fabs(dir(*w1.second).dot(dir(*w2.second))) < angular())
        return 0;
    return (centre(*w1.first) - attach(w1)).dot(centre(*w2.first) - attach(w2)) > 0.0;
}

int intersection_between_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3,
                              frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6)
{
    vector2 x;
    if (!intersect_lines(g1, g4, x))
        return 0;
    // A negative product puts x between the two positions when all three are in line. The g5 and
    // g6 pair is tried only if this one fails.
    if ((pos(g3) - x).dot(pos(g2) - x) < 0.0)
        return 1;
    return (pos(g5) - x).dot(pos(g6) - x) < 0.0;
}

int lines_cross_axis_test(frustum_geometry& g1, frustum_geometry&, frustum_geometry& g3, frustum_geometry& g4)
{
    const vector2 d = dir(g1);
    const vector2 n(-d.y, d.x);
    vector2 q = dir(g3), r = dir(g4);
    if (std::fabs(q.cross(r)) < angular())
        return 0;
    // Both directions are turned to the n side, so it does not matter which way each line runs.
    if (q.dot(n) < 0.0)
        q = q * -1.0;
    if (r.dot(n) < 0.0)
        r = r * -1.0;
    const double cq = q.cross(n), cr = r.cross(n);
    // The lines must lean opposite ways from the normal, each by more than the tolerance. For d =
    // (1,0), (0.6,0.8) and (-0.6,0.8) give 0.6 and -0.6 and pass.
    return std::fabs(cq) >= angular() && std::fabs(cr) >= angular() && cq * cr < 0.0;
}

int same_middle_order_test(frustum_geometry& g1, frustum_geometry& g2, frustum_geometry& g3, double u1x, double u1y,
                           frustum_geometry& g4, frustum_geometry& g5, frustum_geometry& g6, double u2x,
                           double u2y)
{
    const vector2 u1(u1x, u1y), u2(u2x, u2y);
    const double a1 = pos(g1).dot(u1), a2 = pos(g2).dot(u1), a3 = pos(g3).dot(u1);
    const double b1 = pos(g4).dot(u2), b2 = pos(g5).dot(u2), b3 = pos(g6).dot(u2);
    // Each product asks of one point whether it is the middle one in both triples. Orders 0,1,5
    // and 0,2,3 give 8, 30 and 60 and pass; 0,1,5 and 2,0,3 start with -24 and fail. The last
    // comparison is strict, so the third point may not coincide with another along its direction.
    return (a3 - a2) * (a1 - a2) * (b3 - b2) * (b1 - b2) >= 0.0 && (a3 - a1) * (a2 - a1) * (b3 - b1) * (b2 - b1) >= 0.0 &&
           (a1 - a3) * (a2 - a3) * (b1 - b3) * (b2 - b3) > 0.0;
}

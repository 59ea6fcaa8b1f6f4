// Closed-form placement of a point: the order of the entries, the measure
// from the gradients of the constraints, and the check with its branch bits.

#include "placement/point_placement.h"

#include "interface/zem3_codes.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <string_view>
#include <utility>

// Rates and classifies the placement of a point under up to three or so constraints. The measure
// and the check start alike: they sort the caller's set in place, look for a circle plane, spell
// the entries as letters and dispatch on that pattern, so entry indices mean the sorted order. The
// measure turns entries into gradients at the current position and returns how independent they
// are, with negative values for refused sets. The check stores the freedoms and returns bits that
// tell which of the mirror solutions the point is nearest to now, built by small leaves for pairs
// and triples of constraints.
constraint_gradient3 constraint_gradient3::from_point(const vector3& p, const vector3& a)
{
    constraint_gradient3 g;
    const vector3 v = p - a;
    if (v.length() > res_linear3()) {
        g.normal.set_normalised(v);
        g.state = 0;
    } else {
        g.state = 2;
    }
    return g;
}

// The gradient points from the foot on the line to p. On the line itself there is no such radial
// direction, so the line's own direction is stored and state 1 tells the measures to read it
// differently.
constraint_gradient3 constraint_gradient3::from_line(const vector3& p, const line3& l)
{
    constraint_gradient3 g;
    vector3 f;
    l.project_point(f, p);
    const vector3 v = p - f;
    if (v.length() > res_linear3()) {
        g.normal.set_normalised(v);
        g.state = 0;
    } else {
        g.normal.assign_keep_flag(l.direction);
        g.state = 1;
    }
    return g;
}

// A plane's gradient is the same wherever the point is, so no position is needed and state keeps
// its initial 0.
constraint_gradient3 constraint_gradient3::from_plane(const plane3& x)
{
    constraint_gradient3 g;
    g.normal.assign_keep_flag(x.direction);
    return g;
}

// Unlike from_line, this stores the line's direction with state 0, so the measures treat it as an
// ordinary gradient.
constraint_gradient3 constraint_gradient3::along_line(const line3& l)
{
    constraint_gradient3 g;
    g.normal.assign_keep_flag(l.direction);
    return g;
}

int constraint_gradient3::same_class(const constraint_gradient3& g, const constraint_gradient3& h)
{
    // With state 1 the normal is a line direction and with state 2 it is unset, so comparing
    // classes has a meaning for two true gradients alone.
    return g.state == 0 && h.state == 0 && unit_vector3::same_class(g.normal, h.normal) ? 1 : 0;
}

double gradient_measure2(const constraint_gradient3& g, const constraint_gradient3& h)
{
    if (constraint_gradient3::same_class(g, h))
        return -3.0;
    if (g.state == 2 || h.state == 2)
        return 0.0;
    // One side holds a line direction, the other a gradient. The value is their cosine: 1 when the
    // gradient runs along the line, 0 when it is square to the line and so cannot fix the place on
    // it.
    if ((g.state == 1) != (h.state == 1))
        return std::fabs(dot3(g.normal, h.normal));
    // The sine of the angle between the two: (1, 0, 0) and (0.6, 0.8, 0) give 0.8, and parallel
    // gradients give 0.
    return cross3(g.normal, h.normal).length();
}

double gradient_measure3(const constraint_gradient3& g, const constraint_gradient3& h, const constraint_gradient3& k)
{
    using cg = constraint_gradient3;
    if (cg::same_class(g, h) || cg::same_class(h, k) || cg::same_class(k, g))
        return -3.0;
    if (g.state || h.state || k.state) {
        if (g.state == 2 || h.state == 2 || k.state == 2)
            return 0.0;
        const cg* d;
        const cg* a;
        const cg* b;
        // The first constraint with state 1 becomes d and the other two keep their order. If a
        // second one has state 1 as well, its line direction enters as a or b.
        if (g.state == 1) {
            d = &g, a = &h, b = &k;
        } else if (h.state == 1) {
            d = &h, a = &g, b = &k;
        } else {
            d = &k, a = &g, b = &h;
        }
        if (unit_vector3::classes_paired(d->normal, a->normal) && unit_vector3::classes_paired(d->normal, b->normal))
            return -3.0;
        // The cross product of a and b is the direction along which both constraints stay met; the
        // value drops to 0 when d's line runs that way. With a = x and b = y that direction is z,
        // so d = z gives 0 and d = x gives 1.
        return cross3(cross3(a->normal, b->normal), d->normal).length();
    }
    // The volume spanned by the three unit gradients: 1 when they are mutually perpendicular, 0
    // when they lie in one plane.
    return std::fabs(dot3(k.normal, cross3(g.normal, h.normal)));
}

namespace {

int entry_class(const placement_set& set, int i)
{
    const geometry_cache3* o = set.other(i);
    // An entry without a geometry sorts as class 0.
    return o ? o->axis_class() : 0;
}

// Entry i goes before entry i - 1.
bool goes_before(const placement_set& set, int i)
{
    const int ci = entry_class(set, i), cp = entry_class(set, i - 1);
    if (ci != cp)
        return kind_class_order(cp, ci) == -1;
    const int di = set.is_drag(i), dp = set.is_drag(i - 1);
    // Drags come first within a class, which is why the rules below test is_drag on the first line
    // of a pattern alone.
    if (di != dp)
        return di && !dp;
    const int ai = d_type_is_angular(set.constraint_kind(i)), ap = d_type_is_angular(set.constraint_kind(i - 1));
    // Equal entries answer false, so they are not swapped and the insertion sort stays stable.
    return compare_d_type_rank(ai, ap) == 1;
}

}  // namespace

void order_point_entries(placement_set& set)
{
    // Each entry moves forward past its neighbours until one no longer has to follow it. Kinds are
    // not rewritten, because puts_on_axis and group_of still have to tell a circle or cylinder
    // from a line.
    for (int start = 0; start < set.count; ++start)
        for (int i = start; i > 0 && goes_before(set, i); --i)
            set.swap_entries(i, i - 1);
}

bool circle_plane_of_set(plane3& out, const placement_set& set)
{
    for (int i = 0; i < set.count; ++i) {
        // The circle also stays in the pattern as an L for its axis, so one such entry gives two
        // conditions: lying in this plane and keeping a distance from the axis. Without a match,
        // out is not written.
        if (set.other_kind(i) == ZEM3_CIRCLE && set.constraint_kind(i) == ZEM3_COINCIDENT) {
            out = set.plane_of(i);
            return true;
        }
    }
    return false;
}

int puts_on_axis(int d_type, int kind)
{
    if (d_type == ZEM3_CONCENTRIC || d_type == concentric_pair_type3)
        return 1;
    // A point coincident with a circle, cylinder or sphere is not counted here, since it lies at a
    // radius from the axis or centre and not on it.
    return (kind == ZEM3_POINT || kind == ZEM3_LINE || kind == ZEM3_PLANE) && d_type == ZEM3_COINCIDENT ? 1 : 0;
}

namespace {

enum entry_group { group_point, group_line, group_plane, group_other };

// Spheres are handled by their centre, circles and cylinders by their axis, so they share the
// rules of points and lines.
entry_group group_of(int other_kind)
{
    switch (other_kind) {
    case ZEM3_POINT:
    case ZEM3_SPHERE:
        return group_point;
    case ZEM3_LINE:
    case ZEM3_CIRCLE:
    case ZEM3_CYLINDER:
        return group_line;
    case ZEM3_PLANE:
        return group_plane;
    default:
        return group_other;
    }
}

}  // namespace

void point_pattern(const placement_set& set, char out[5])
{
    int n = 0;
    // Stopping at four letters fits out[5] with its terminator. A pattern of three letters or
    // fewer therefore stands for exactly that many entries, while a four-letter one may stand for
    // more.
    for (int i = 0; i < set.count && n < 4; ++i) {
        // Indexed by entry_group, so the letters have to stay in the order of that enum.
        static const char letters[] = {'P', 'L', 'X', '?'};
        out[n++] = letters[group_of(set.other_kind(i))];
    }
    out[n] = 0;
}

namespace {

bool is(const char* pattern, const char* want)
{
    return std::string_view(pattern) == want;
}

using cg = constraint_gradient3;

double two_lines_rule(const placement_set& set, const vector3& p, const line3& l0, const line3& l1)
{
    const int k0 = set.other_kind(0), k1 = set.other_kind(1), t0 = set.constraint_kind(0), t1 = set.constraint_kind(1);
    const bool on0 = puts_on_axis(t0, k0), on1 = puts_on_axis(t1, k1);
    // A point held on one axis has no freedom left to adjust its distance from an axis parallel to
    // it.
    if (unit_vector3::same_class(l0.direction, l1.direction) && (on0 || on1))
        return -3.0;
    // With both entries on-axis the point belongs where the lines meet, so the sine between the
    // directions counts and the present position does not.
    if (on0 && on1)
        return set.is_drag(0) ? -3.0 : cross3(l0.direction, l1.direction).length();
    if (on0)
        return gradient_measure2(cg::along_line(l0), cg::from_line(p, l1));
    return gradient_measure2(cg::from_line(p, l0), on1 ? cg::along_line(l1) : cg::from_line(p, l1));
}

double plane_two_lines_rule(const vector3& p, const plane3& x, const line3& l0, const line3& l1, int k0, int k1,
                            int t0, int t1, int drag)
{
    if (unit_vector3::same_class(l0.direction, l1.direction)) {
        if (unit_vector3::classes_paired(x.direction, l0.direction))
            return -3.0;
        // A point held on one of two parallel axes is refused, except when the other entry is a
        // coincident circle; the next test is the same with the lines exchanged.
        if (puts_on_axis(t0, k0) && !(t1 == ZEM3_COINCIDENT && k1 == ZEM3_CIRCLE))
            return -3.0;
        if (puts_on_axis(t1, k1) && !(t0 == ZEM3_COINCIDENT && k0 == ZEM3_CIRCLE))
            return -3.0;
    }
    if (drag && !unit_vector3::classes_paired(x.direction, l1.direction) &&
        !unit_vector3::same_class(x.direction, l1.direction))
        return -3.0;
    return gradient_measure3(cg::from_plane(x), cg::from_line(p, l0), cg::from_line(p, l1));
}

double two_planes_line_rule(const vector3& p, const plane3& x0, const plane3& x1, const line3& l)
{
    // Planes of one class have no line of intersection for the point to move on.
    if (unit_vector3::same_class(x0.direction, x1.direction))
        return -3.0;
    if (unit_vector3::classes_paired(x0.direction, l.direction) && unit_vector3::classes_paired(x1.direction, l.direction))
        return -3.0;
    return gradient_measure3(cg::from_plane(x0), cg::from_plane(x1), cg::from_line(p, l));
}

}  // namespace

double point_placement_measure(placement_set& set)
{
    if (set.count <= 0)
        return 2.0;
    // The patterns below are spelled in sorted order, planes before lines before points; an
    // unsorted "PL" would fall through to -2.0.
    order_point_entries(set);
    plane3 q;
    const bool has_q = circle_plane_of_set(q, set);
    char pat[5];
    point_pattern(set, pat);
    // The geometry is read without a test, so a set with entries has to carry one.
    const vector3 p = set.geometry->position();
    auto A = [&](int i) { return set.point_of(i); };
    auto L = [&](int i) { return set.line_of(i); };
    auto X = [&](int i) { return set.plane_of(i); };
    auto same = [](const unit_vector3& a, const unit_vector3& b) { return unit_vector3::same_class(a, b); };
    if (is(pat, "P"))
        return 2.0;
    if (is(pat, "PP"))
        return gradient_measure2(cg::from_point(p, A(0)), cg::from_point(p, A(1)));
    if (is(pat, "PPP"))
        return gradient_measure3(cg::from_point(p, A(0)), cg::from_point(p, A(1)), cg::from_point(p, A(2)));
    if (is(pat, "L")) {
        if (!has_q)
            return 2.0;
        // The on-axis test of the Part reads entry 1, which is out of range
        // (kind 6 against other kind 0), so it always holds.
        if (unit_vector3::classes_paired(q.direction, L(0).direction))
            return -3.0;
        return gradient_measure2(cg::from_plane(q), cg::from_line(p, L(0)));
    }
    if (is(pat, "LP")) {
        // Two entries, three gradients: the circle contributes its plane as well as the distance
        // from its axis.
        if (has_q)
            return gradient_measure3(cg::from_plane(q), cg::from_line(p, L(0)), cg::from_point(p, A(1)));
        return gradient_measure2(cg::from_line(p, L(0)), cg::from_point(p, A(1)));
    }
    if (is(pat, "LPP"))
        return has_q ? -2.0
                     : gradient_measure3(cg::from_line(p, L(0)), cg::from_point(p, A(1)), cg::from_point(p, A(2)));
    if (is(pat, "LPPP"))
        return -1.0;
    if (is(pat, "LL")) {
        if (has_q)
            return plane_two_lines_rule(p, q, L(0), L(1), set.other_kind(0), set.other_kind(1),
                                        set.constraint_kind(0), set.constraint_kind(1), set.is_drag(0));
        return two_lines_rule(set, p, L(0), L(1));
    }
    if (is(pat, "LLP"))
        return gradient_measure3(cg::from_line(p, L(0)), cg::from_line(p, L(1)), cg::from_point(p, A(2)));
    if (is(pat, "LLL")) {
        const line3 l0 = L(0), l1 = L(1), l2 = L(2);
        // Three parallel lines leave the position along them undetermined, whatever the distances
        // are.
        if (same(l0.direction, l1.direction) && same(l1.direction, l2.direction))
            return -3.0;
        if (set.is_drag(0) && !same(l1.direction, l2.direction))
            return -3.0;
        return gradient_measure3(cg::from_line(p, l0), cg::from_line(p, l1), cg::from_line(p, l2));
    }
    if (is(pat, "X"))
        return 2.0;
    if (is(pat, "XP"))
        return gradient_measure2(cg::from_plane(X(0)), cg::from_point(p, A(1)));
    if (is(pat, "XPP"))
        return gradient_measure3(cg::from_plane(X(0)), cg::from_point(p, A(1)), cg::from_point(p, A(2)));
    if (is(pat, "XL")) {
        // The circle's plane takes the place of a second plane, so this runs under the same rule
        // as XXL.
        if (has_q)
            return two_planes_line_rule(p, q, X(0), L(1));
        if (puts_on_axis(set.constraint_kind(1), set.other_kind(1)) &&
            unit_vector3::classes_paired(X(0).direction, L(1).direction))
            return -3.0;
        return gradient_measure2(cg::from_plane(X(0)), cg::from_line(p, L(1)));
    }
    if (is(pat, "XLP"))
        return gradient_measure3(cg::from_plane(X(0)), cg::from_line(p, L(1)), cg::from_point(p, A(2)));
    if (is(pat, "XLL"))
        return plane_two_lines_rule(p, X(0), L(1), L(2), set.other_kind(1), set.other_kind(2), set.constraint_kind(1),
                                    set.constraint_kind(2), set.is_drag(1));
    if (is(pat, "XX"))
        return same(X(0).direction, X(1).direction) ? -3.0 : gradient_measure2(cg::from_plane(X(0)), cg::from_plane(X(1)));
    if (is(pat, "XXP"))
        return same(X(0).direction, X(1).direction)
                   ? -3.0
                   : gradient_measure3(cg::from_plane(X(0)), cg::from_plane(X(1)), cg::from_point(p, A(2)));
    if (is(pat, "XXL"))
        return two_planes_line_rule(p, X(0), X(1), L(2));
    if (is(pat, "XXX")) {
        const plane3 x0 = X(0), x1 = X(1), x2 = X(2);
        if (same(x0.direction, x1.direction) || same(x1.direction, x2.direction) || same(x0.direction, x2.direction))
            return -3.0;
        return gradient_measure3(cg::from_plane(x0), cg::from_plane(x1), cg::from_plane(x2));
    }
    // Reached by patterns with an unknown kind and by four-letter ones other than LPPP.
    return -2.0;
}

int orientation_bit(const vector3& c0, const vector3& w, const vector3& p, const vector3& c1)
{
    // The callers here pass w as a unit vector. They have to build it and order the two points in
    // the same way each time, since exchanging p and c1 or reversing w changes the sense of the
    // turn.
    return plane3(c0, unit_vector3(w.x, w.y, w.z)).turn_positive(p, c1);
}

unit_vector3 two_point_normal(const vector3& p, const vector3& a0, const vector3& a1)
{
    const double lin = res_linear3(), ang = res_angular3();
    const vector3 v0 = p - a0, v1 = p - a1;
    const vector3 c = cross3(v0, v1);
    unit_vector3 w;
    // The last test asks that the sine of the angle at p be at least the angular resolution. With
    // v0 = (3, 0, 0) and v1 = (0, 4, 0) the cross product has length 12 against 12 * ang, so it is
    // used; when p is in line with both points, a perpendicular of one arm replaces it.
    if (v0.length() >= lin && v1.length() >= lin && c.length() >= v0.length() * v1.length() * ang)
        w.set_normalised(c);
    else if (v0.length() >= lin)
        w.set_perpendicular(v0);
    else if (v1.length() > lin)
        w.set_perpendicular(v1);
    else
        w = unit_vector3(0, 0, 1);
    return w;
}

int two_points_branch(const vector3& p, const vector3& a0, const vector3& a1)
{
    return orientation_bit(a0, two_point_normal(p, a0, a1), p, a1);
}

namespace {

int bit(bool b)
{
    return b ? 1 : 0;
}

int line_side_in_plane(const vector3& p, const plane3& x, const line3& l)
{
    // Example with the normal along z and the line along x through the origin: p = (0, 2, 0) gives
    // -2 and so 1, p = (0, -2, 0) gives 2 and so 0. A point on the line reads 0.
    return bit(dot3(x.direction, cross3(p - l.point, l.direction)) < -res_linear3());
}

bool same_class_lines(const line3& a, const line3& b)
{
    return unit_vector3::same_class(a.direction, b.direction) != 0;
}

}  // namespace

int side_along_line(const vector3& p, const line3& l, const vector3& a, int drag)
{
    if (drag)
        return 0;
    vector3 f;
    l.project_point(f, a);
    // The band lies on the other side than in most leaves here: a point level with the foot of a
    // reads 1. With the foot at x = 3 on a line along x, p at x = 5 gives 1 and p at x = 1 gives
    // 0.
    return bit(dot3(p - f, l.direction) >= -res_linear3());
}

int two_lines_branch(const vector3& p, const line3& l0, const line3& l1, int drag)
{
    const double lin = res_linear3();
    // For parallel lines the choice is the side of the plane through both, read from the turn
    // between the feet of p as seen along the lines.
    if (same_class_lines(l0, l1)) {
        if (drag)
            return -2;
        vector3 f0, f1;
        l0.project_point(f0, p);
        l1.project_point(f1, p);
        return orientation_bit(f0, l0.direction, p, f1);
    }
    if (drag)
        return 0;
    vector3 c0, c1;
    if (!l0.closest_points(c0, c1, l1))
        return 0;
    // Measured from the closest points of the two lines, one bit along each; a point within the
    // resolution of them reads 0. Past c0 but not past c1 gives 2.
    const int b0 = bit(dot3(p - c0, l0.direction) > lin);
    const int b1 = bit(dot3(p - c1, l1.direction) > lin);
    return (b0 << 1) | b1;
}

namespace {

int three_lines_branch(const vector3& p, const line3& l0, const line3& l1, const line3& l2, int drag)
{
    const bool s01 = same_class_lines(l0, l1), s12 = same_class_lines(l1, l2), s02 = same_class_lines(l0, l2);
    if (s01 && s12)
        return -2;
    // The last two lines are the parallel pair. They fix a line parallel to themselves, and l0
    // then leaves two places on it, told apart by s.
    if (s12) {
        const int c = two_lines_branch(p, l1, l2, 0);
        int s = 0;
        if (!drag) {
            const line3 m(p, l1.direction);
            vector3 cm, c0;
            if (m.closest_points(cm, c0, l0))
                s = bit(dot3(p - cm, l1.direction) > 0.0);
        }
        // c is a single orientation bit here and s goes to bit 2, so s = 1 with c = 1 gives 5 and
        // bit 1 stays 0.
        return c < 0 ? c : (s << 2) | c;
    }
    if (drag)
        return -2;
    // The arguments are rotated so that the parallel pair comes last. The nested call then takes
    // the s12 branch, so the recursion ends after one step.
    if (s02)
        return three_lines_branch(p, l1, l2, l0, 0);
    if (s01)
        return three_lines_branch(p, l2, l0, l1, 0);
    // No two of the lines are parallel, and no branch code is formed for that.
    return -3;
}

int two_lines_point_branch(const vector3& p, const line3& l0, const line3& l1, const vector3& a, int drag)
{
    const double lin = res_linear3();
    int inner, s = 0;
    if (drag || !same_class_lines(l0, l1)) {
        // Lines that are not parallel give one bit along each, relative to the foot of a. The drag
        // flag is passed as 0 on purpose, as side_along_line would otherwise answer 0 without
        // looking.
        inner = (side_along_line(p, l0, a, 0) << 1) | side_along_line(p, l1, a, 0);
        vector3 c0, c1;
        // Tells on which side of the midpoint between the lines p lies, along their common
        // perpendicular; s stays 0 when there are no closest points.
        if (l0.closest_points(c0, c1, l1))
            s = bit(dot3(p - 0.5 * (c0 + c1), cross3(l0.direction, l1.direction)) > lin);
    } else {
        inner = two_lines_branch(p, l0, l1, 0);
        // Parallel lines leave p free to slide along them, and the distance to a then has one
        // solution before a and one past it.
        s = bit(dot3(p - a, l0.direction) > lin);
    }
    // s takes bit 0 and moves the inner bits up: inner = 2 with s = 1 gives 5. A negative inner
    // code is passed on unshifted, so that it stays a refusal.
    return inner < 0 ? inner : (inner << 1) | s;
}

int two_planes_line_branch(const vector3& p, const plane3& x0, const plane3& x1, const line3& l, int drag)
{
    if (drag)
        return 0;
    line3 m;
    if (x0.intersect_plane(m, x1) != 1)
        return 0;
    vector3 cm, cl;
    if (!m.closest_points(cm, cl, l))
        return 0;
    // The point can move along m, the meeting line of the planes, and its distance from l is met
    // on either side of the place where m comes closest to l.
    return bit(dot3(p - cm, m.direction) > res_linear3());
}

int two_planes_point_branch(const vector3& p, const plane3& x0, const plane3& x1, const vector3& a)
{
    line3 m;
    if (x0.intersect_plane(m, x1) != 1)
        return 0;
    vector3 f;
    m.project_point(f, a);
    return bit(dot3(p - f, m.direction) > res_linear3());
}

// The lines are taken by value because they may be exchanged below without touching the caller's.
int plane_two_lines_branch(const vector3& p, const plane3& x, line3 l0, line3 l1, int drag)
{
    const double lin = res_linear3();
    if (same_class_lines(l0, l1))
        return drag ? 0 : two_lines_branch(p, l0, l1, 0);
    // The code after this needs l0 to be the line that is worked along within the plane. If l0
    // does not qualify, l1 must have the paired class and takes its place, otherwise the answer is
    // negative.
    const bool keep = (!drag && unit_vector3::classes_paired(x.direction, l0.direction)) ||
                      (drag && unit_vector3::same_class(x.direction, l1.direction));
    if (!keep) {
        if (!unit_vector3::classes_paired(x.direction, l1.direction))
            return drag ? -2 : -3;
        std::swap(l0, l1);
    }
    vector3 f;
    l0.project_point(f, p);
    // Which side of l0 the point is on within the plane, by the same sign rule as
    // line_side_in_plane but measured from the foot of p.
    const int bk = bit(dot3(p - f, cross3(x.direction, l0.direction)) < -lin);
    int bm = 0;
    if (!drag) {
        // Having its distance from l0, the point can still slide parallel to it; bm tells whether
        // it is past the place closest to l1.
        const line3 k(p, l0.direction);
        vector3 c, c1;
        if (k.closest_points(c, c1, l1))
            bm = bit(dot3(p - c, l0.direction) > lin);
    }
    return (bm << 1) | bk;
}

int plane_line_point_branch(const vector3& p, const plane3& x, const line3& l, const vector3& a, int drag)
{
    const double lin = res_linear3();
    if (drag)
        return 0;
    // Here bk gives the side of the line within the plane and ba the position along the line
    // relative to a.
    if (unit_vector3::classes_paired(x.direction, l.direction)) {
        vector3 f;
        l.project_point(f, p);
        const int bk = bit(dot3(p - f, cross3(x.direction, l.direction)) < -lin);
        const int ba = bit(dot3(p - a, l.direction) > lin);
        return (ba << 1) | bk;
    }
    // Seen along the plane's normal the line is a single point, so the task is two circles in the
    // plane, around a and around the foot f; their two meeting points differ in the turn from p to
    // f about a.
    if (unit_vector3::same_class(x.direction, l.direction)) {
        vector3 f;
        l.project_point(f, a);
        return orientation_bit(a, x.direction, p, f);
    }
    return (bit(dot3(p - a, cross3(x.direction, l.direction)) > 0.0) << 1) | side_along_line(p, l, a, 0);
}

int line_two_points_branch(const vector3& p, const line3& l, const vector3& a1, const vector3& a2, int drag)
{
    const double lin = res_linear3();
    if (drag)
        return 0;
    // Coinciding points have no join to normalise, so they count as the one-point case.
    if ((a2 - a1).length() < lin)
        return side_along_line(p, l, a1, 0);
    unit_vector3 u;
    u.set_normalised(a2 - a1);
    int b1 = 0;
    vector3 c0, c1;
    if (l.closest_points(c0, c1, line3(a1, u)))
        b1 = bit(dot3(p - 0.5 * (c0 + c1), l.direction) < -lin);
    // The midpoint of the two points stands for both in b0, which tells on which side p lies of
    // the plane through l and that midpoint.
    const vector3 o = 0.5 * (a1 + a2);
    const int b0 = bit(dot3(p - l.point, cross3(o - l.point, l.direction)) < -lin);
    return (b0 << 1) | b1;
}

int three_points_branch(const vector3& p, const vector3& a0, const vector3& a1, const vector3& a2)
{
    const int c = two_points_branch(p, a0, a1);
    unit_vector3 u;
    u.set_normalised(a1 - a0);
    // Fixed distances from a0 and a1 leave a circle around their join. From its centre, the foot f
    // of p, d tells to which side of a2 the point is turned.
    vector3 f;
    line3(a0, u).project_point(f, p);
    const int d = orientation_bit(f, u, p, a2);
    return (d << 1) | c;
}

// The freedoms a set leaves the point.
int point_freedoms(const placement_set& set)
{
    // One freedom goes per entry and the loop takes the extra ones: a point concentric with a line
    // keeps 3 - 1 - 1 = 1, the slide along it.
    int f = 3 - set.count;
    bool seen_line = false;
    const int own_kind = set.geometry ? set.geometry->kind() : ZEM3_POINT;
    for (int i = 0; i < set.count; ++i) {
        const int t = set.constraint_kind(i), k = set.other_kind(i);
        if (t != ZEM3_CONCENTRIC && t != ZEM3_COINCIDENT && t != concentric_pair_type3)
            continue;
        switch (group_of(k)) {
        case group_point:
            // A point coincident with another kind, such as a sphere, lies on its surface and
            // loses just the one freedom already counted; otherwise the point is pinned.
            if (!(t == ZEM3_COINCIDENT && k != own_kind))
                f = 0;
            break;
        case group_line:
            // Touching a cylinder's surface costs one freedom, not two, so nothing more is taken.
            if (k == ZEM3_CYLINDER && t == ZEM3_COINCIDENT)
                break;
            if (!seen_line) {
                seen_line = true;
                --f;
            } else {
                // Two such lines pin the point. The check sorts before this count, so lines
                // precede points and no later step lowers the 0 again.
                f = 0;
            }
            break;
        default:
            break;
        }
    }
    return f;
}

}  // namespace

int point_placement_check(placement_set& set)
{
    if (set.count <= 0) {
        set.freedoms = 3;
        return 0;
    }
    order_point_entries(set);
    plane3 q;
    const bool has_q = circle_plane_of_set(q, set);
    set.freedoms = point_freedoms(set);
    char pat[5];
    point_pattern(set, pat);
    const vector3 p = set.geometry->position();
    auto A = [&](int i) { return set.point_of(i); };
    auto L = [&](int i) { return set.line_of(i); };
    auto X = [&](int i) { return set.plane_of(i); };
    if (is(pat, "P"))
        return 0;
    if (is(pat, "PP"))
        return two_points_branch(p, A(0), A(1));
    if (is(pat, "PPP"))
        return three_points_branch(p, A(0), A(1), A(2));
    if (is(pat, "L"))
        return has_q ? line_side_in_plane(p, q, L(0)) : 0;
    if (is(pat, "LP"))
        return has_q ? plane_line_point_branch(p, q, L(0), A(1), set.is_drag(0))
                     : side_along_line(p, L(0), A(1), set.is_drag(0));
    if (is(pat, "LPP"))
        return has_q ? -1 : line_two_points_branch(p, L(0), A(1), A(2), set.is_drag(0));
    if (is(pat, "LPPP"))
        return -3;
    if (is(pat, "LL"))
        return has_q ? plane_two_lines_branch(p, q, L(0), L(1), set.is_drag(0))
                     : two_lines_branch(p, L(0), L(1), set.is_drag(0));
    if (is(pat, "LLP"))
        return two_lines_point_branch(p, L(0), L(1), A(2), set.is_drag(0));
    if (is(pat, "LLL"))
        return three_lines_branch(p, L(0), L(1), L(2), set.is_drag(0));
    // These patterns give one solution or a continuous family of them, so there is no mirror
    // choice to record.
    if (is(pat, "X") || is(pat, "XP") || is(pat, "XX") || is(pat, "XXX"))
        return 0;
    if (is(pat, "XPP"))
        return orientation_bit(A(1), X(0).direction, p, A(2));
    // Where the two planes meet, the solve takes the line of the offset
    // planes; its closest point to the line is where the two roots split.
    auto XO = [&](int i) {
        const plane3 x = X(i);
        // With value 5 and side 2 the plane moves 5 against its normal.
        const double d = set.side(i) > 1 ? -set.value(i) : set.value(i);
        return plane3(x.point + d * x.direction, x.direction);
    };
    // The circle plane q is used as it is because the point lies in it. Without q the raw X(0)
    // will do, since line_side_in_plane reads nothing but the normal.
    if (is(pat, "XL"))
        return has_q ? two_planes_line_branch(p, q, XO(0), L(1), set.is_drag(1)) : line_side_in_plane(p, X(0), L(1));
    if (is(pat, "XLP"))
        return plane_line_point_branch(p, X(0), L(1), A(2), set.is_drag(1));
    if (is(pat, "XLL"))
        return plane_two_lines_branch(p, X(0), L(1), L(2), set.is_drag(1));
    // The raw planes serve here: offsets shift the meeting line sideways, which does not change
    // where the foot of A(2) falls along it. For a line entry, as below, the closest point does
    // depend on the offsets.
    if (is(pat, "XXP"))
        return two_planes_point_branch(p, X(0), X(1), A(2));
    if (is(pat, "XXL"))
        return two_planes_line_branch(p, XO(0), XO(1), L(2), set.is_drag(2));
    return -1;
}

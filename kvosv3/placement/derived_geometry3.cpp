// Builds of derived points, lines and planes, and their factories.

#include "placement/derived_geometry3.h"

#include "interface/zem3_codes.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <new>

// Stores the sources with mode 1 through setup, which runs the build of the concrete type and
// hands its quality back. The records are kept by pointer, so they must still exist whenever build
// runs again.
double derived_geometry::build_from(const geometry_cache3* s0, const geometry_cache3* s1, const geometry_cache3* s2)
{
    return setup(s0, s1, s2, 1);
}

// Hands the object's own source2 back to setup; on a fresh object that is null, so no rule that
// needs a third source can match.
double derived_geometry::build_from2(const geometry_cache3* s0, const geometry_cache3* s1)
{
    return setup(s0, s1, source2, 1);
}

// The fields must be set before build runs, because build takes no arguments and finds its input
// in them.
double derived_geometry::setup(const geometry_cache3* s0, const geometry_cache3* s1, const geometry_cache3* s2,
                               int m)
{
    source0 = s0;
    source1 = s1;
    source2 = s2;
    mode = m;
    return build();
}

namespace {

// A null source simply fails the test, so the builds can try their rules without checking for null
// first.
bool is_kind(const geometry_cache3* g, int kind)
{
    return g && g->kind() == kind;
}

bool axis_like(const geometry_cache3* g)
{
    return g && g->axis_class() == 1;
}

line3 as_line(const geometry_cache3* g)
{
    return line3(g->position(), g->direction());
}

plane3 as_plane(const geometry_cache3* g)
{
    return plane3(g->position(), g->direction());
}

void store(line3& result, const vector3& p, const unit_vector3& d)
{
    result.point = p;
    result.direction.assign_keep_flag(d);
}

}  // namespace

// Tries the rules from top to bottom, and the first whose sources match decides. The point may
// already be written when the quality comes out as 0, so a caller has to look at the quality
// before using the result.
double derived_point::build()
{
    const geometry_cache3* s0 = source0;
    const geometry_cache3* s1 = source1;
    if (is_kind(s0, ZEM3_POINT) || is_kind(s0, ZEM3_CIRCLE)) {
        value.point = s0->position();
        return 1.0;
    }
    if (axis_like(s0) && axis_like(s1)) {
        vector3 c1, c2;
        const line3 l0 = as_line(s0), l1 = as_line(s1);
        l0.closest_points(c1, c2, l1);
        value.point = c1;
        // For unit directions this is the sine of the angle between the axes: 1 when
        // perpendicular, 0.5 at 30 degrees, 0 when parallel.
        return cross3(l0.direction, l1.direction).length();
    }
    if (axis_like(s0) && is_kind(s1, ZEM3_PLANE)) {
        // Puts the plane first so that the next rule serves both orders. The members are swapped
        // too, so source0 is the plane once the build is over.
        source0 = s1;
        source1 = s0;
        s0 = source0;
        s1 = source1;
    }
    if (is_kind(s0, ZEM3_PLANE) && axis_like(s1)) {
        const plane3 p = as_plane(s0);
        const line3 l = as_line(s1);
        vector3 x = l.point;
        // A nonzero answer means x can't be relied on, so the line's own point takes its place.
        if (p.intersect_line(x, l) != 0)
            x = l.point;
        value.point = x;
        // The cosine between normal and line: 1 when the line stands upright on the plane, 0 when
        // it runs parallel to it.
        return std::fabs(dot3(p.direction, l.direction));
    }
    if (is_kind(s0, ZEM3_PLANE) && is_kind(s1, ZEM3_PLANE) && is_kind(source2, ZEM3_PLANE)) {
        const plane3 p0 = as_plane(s0), p1 = as_plane(s1), p2 = as_plane(source2);
        line3 meet;
        if (p0.intersect_plane(meet, p1) != 1)
            return 0.0;
        vector3 x = meet.point;
        if (p2.intersect_line(x, meet) != 0)
            x = meet.point;
        value.point = x;
        // The triple product of the normals: 1 for three mutually perpendicular planes, 0 when the
        // normals lie in one plane and the planes share no single point.
        return std::fabs(dot3(p0.direction, cross3(p1.direction, p2.direction)));
    }
    return 0.0;
}

double derived_line::build()
{
    const geometry_cache3* s0 = source0;
    const geometry_cache3* s1 = source1;
    const double lin = res_linear3();
    if (axis_like(s0) && !s1) {
        store(value, s0->position(), s0->direction());
        return 1.0;
    }
    if (is_kind(s0, ZEM3_POINT) && is_kind(s1, ZEM3_POINT)) {
        const vector3 p0 = s0->position(), p1 = s1->position();
        unit_vector3 d;
        // The direction runs from the second point to the first: (3,0,0) and (1,0,0) give +x.
        d.set_normalised(p0 - p1);
        store(value, p0, d);
        // Points closer than the linear resolution fail here, after the store, so value then holds
        // a line that must not be used.
        return (p0 - p1).length() >= lin ? 1.0 : 0.0;
    }
    if (axis_like(s0) && axis_like(s1)) {
        const vector3 p0 = s0->position(), p1 = s1->position();
        const unit_vector3 d0 = s0->direction(), d1 = s1->direction();
        unit_vector3 d;
        if (s0->directions_parallel(*s1)) {
            if (s0->coincides_with(1, *s1, 1))
                return 0.0;
            // The double cross product keeps the part of p0 - p1 perpendicular to d0. With d0 =
            // (0,0,1) and p0 - p1 = (2,0,5) it gives (2,0,0), so the line runs straight across
            // from one axis towards the other.
            d.set_normalised(cross3(cross3(d0, p0 - p1), d0));
            store(value, p0, d);
            return 1.0;
        }
        d.set_normalised(cross3(d0, d1));
        // The point is the foot of p1 on the first axis: p0 = (4,0,0), d0 = (1,0,0) and p1 =
        // (1,2,0) give (1,0,0).
        store(value, p0 - dot3(p0 - p1, d0) * d0, d);
        return 1.0;
    }
    // Two points were handled above, so the other source only lends its direction; for a plane
    // that is the normal.
    if (is_kind(s0, ZEM3_POINT) && s1) {
        store(value, s0->position(), s1->direction());
        return 1.0;
    }
    if (is_kind(s1, ZEM3_POINT) && s0) {
        store(value, s1->position(), s0->direction());
        return 1.0;
    }
    if (is_kind(s0, ZEM3_PLANE) && is_kind(s1, ZEM3_PLANE)) {
        if (s0->directions_parallel(*s1))
            return 0.0;
        const plane3 p0 = as_plane(s0), p1 = as_plane(s1);
        line3 meet;
        if (p0.intersect_plane(meet, p1) != 1)
            return 0.0;
        store(value, meet.point, meet.direction);
        return cross3(p0.direction, p1.direction).length();
    }
    return 0.0;
}

double derived_plane::build()
{
    const geometry_cache3* s0 = source0;
    const geometry_cache3* s1 = source1;
    const geometry_cache3* s2 = source2;
    const double lin = res_linear3(), ang = res_angular3();
    unit_vector3 n;
    if (is_kind(s0, ZEM3_POINT) && is_kind(s1, ZEM3_POINT) && is_kind(s2, ZEM3_POINT)) {
        const vector3 p1 = s1->position();
        const vector3 a = s0->position() - p1, b = s2->position() - p1;
        // Two equal outer points pass this test, but then a equals b and the cross product below
        // is zero.
        if (a.length() < lin || b.length() < lin)
            return 0.0;
        const vector3 c = cross3(a, b);
        if (c.length() < ang)
            return 0.0;
        n.set_normalised(c);
        store(value, s0->position(), n);
        return 1.0;
    }
    // Must come before the point and axis rule, which would match the same sources and ignore s2.
    if (is_kind(s0, ZEM3_POINT) && axis_like(s1) && axis_like(s2)) {
        const vector3 c = cross3(s1->direction(), s2->direction());
        if (c.length() < ang)
            return 0.0;
        n.set_normalised(c);
        store(value, s0->position(), n);
        return c.length();
    }
    if ((is_kind(s0, ZEM3_POINT) && axis_like(s1)) || (axis_like(s0) && is_kind(s1, ZEM3_POINT))) {
        const geometry_cache3* line = axis_like(s0) ? s0 : s1;
        const geometry_cache3* point = axis_like(s0) ? s1 : s0;
        const vector3 q = line->position();
        const vector3 c = cross3(q - point->position(), line->direction());
        // The length of c is the distance of the point from the axis, so a point on the axis fixes
        // no plane and fails.
        if (c.length() < ang)
            return 0.0;
        n.set_normalised(c);
        store(value, q, n);
        return 1.0;
    }
    if (axis_like(s0) && axis_like(s1)) {
        const vector3 p0 = s0->position(), p1 = s1->position();
        const unit_vector3 d0 = s0->direction(), d1 = s1->direction();
        const vector3 mid = 0.5 * (p0 + p1);
        if (d0.is_parallel(d1)) {
            const vector3 delta = p0 - p1;
            // Removes the part of delta along the axes, leaving the perpendicular offset; its
            // length is the gap between the axes.
            const vector3 s = delta - dot3(delta, d1) * d1;
            if (s.length() < lin)
                return 0.0;
            unit_vector3 across;
            across.set_normalised(s);
            // Mode 2 takes the offset as normal, giving the plane halfway between the axes, which
            // is why it is placed at mid. Otherwise the normal is perpendicular to the offset and
            // the axes, so the plane contains both.
            if (mode == 2)
                n = across;
            else
                n.set_normalised(cross3(across, d1));
            store(value, mode == 1 ? p0 : mid, n);
            return 1.0;
        }
        n.set_normalised(cross3(d0, d1));
        // With this normal the midpoint puts the plane halfway between skew axes; axes that meet
        // both lie in it.
        store(value, mid, n);
        return 1.0;
    }
    // Two axes have already returned, so at least one source is a plane here.
    if ((axis_like(s0) || is_kind(s0, ZEM3_PLANE)) && (axis_like(s1) || is_kind(s1, ZEM3_PLANE))) {
        const vector3 c = cross3(s0->direction(), s1->direction());
        if (c.length() < ang)
            return 0.0;
        n.set_normalised(c);
        store(value, 0.5 * (s0->position() + s1->position()), n);
        return c.length();
    }
    // The fallback for a single source; a source1 that matched no rule above is ignored.
    if (is_kind(s0, ZEM3_CIRCLE) || is_kind(s0, ZEM3_PLANE)) {
        store(value, s0->position(), s0->direction());
        return 1.0;
    }
    // No rule matches: no plane (never a success with a result left over).
    return 0.0;
}

namespace {

// Builds on the stack and copies to the heap only on success, so a failed build leaves nothing to
// free.
template <class Derived>
derived_geometry* built(const geometry_cache3* a, const geometry_cache3* b, const geometry_cache3* c, int mode,
                        bool two_sources)
{
    Derived trial;
    const double quality = two_sources ? trial.build_from2(a, b) : trial.setup(a, b, c, mode);
    // Written as a negated comparison so that a NaN quality is refused as well.
    if (!(quality >= res_angular3()))
        return nullptr;
    return new (std::nothrow) Derived(trial);
}

}  // namespace

// No build runs, so null only means that memory ran out. The sources stay null, and a later build
// would answer 0 and leave the point alone.
derived_geometry* new_derived_point_at(double x, double y, double z)
{
    auto* p = new (std::nothrow) derived_point;
    if (p)
        p->value.point.set(x, y, z);
    return p;
}

derived_geometry* new_derived_line(const line3& line)
{
    auto* l = new (std::nothrow) derived_line;
    if (l)
        l->value.set(line.point, line.direction);
    return l;
}

derived_geometry* new_derived_line2(const geometry_cache3* a, const geometry_cache3* b)
{
    return built<derived_line>(a, b, nullptr, 1, true);
}

derived_geometry* new_derived_plane1(const geometry_cache3* a, const geometry_cache3* b)
{
    return built<derived_plane>(a, b, nullptr, 1, false);
}

// Mode 2 matters for parallel axes only; other sources give the same plane as new_derived_plane1.
derived_geometry* new_derived_plane2(const geometry_cache3* a, const geometry_cache3* b)
{
    return built<derived_plane>(a, b, nullptr, 2, false);
}

derived_geometry* new_derived_plane3(const geometry_cache3* a, const geometry_cache3* b, const geometry_cache3* c)
{
    return built<derived_plane>(a, b, c, 1, false);
}

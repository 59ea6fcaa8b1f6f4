/*
 * Finds the nearest points between two geometries by picking a closed formula for each pair of
 * types, with ellipses handed to their own routines. Lines and circles are built from two steps,
 * the perpendicular foot and the radial point. project_onto_geometry works from the geometry
 * alone, while closest_points_by_type also takes hints that settle which side of a circle is
 * meant. Either one may call itself with the two geometries exchanged, and the outputs must then
 * be exchanged with them. The current linear tolerance decides when a case counts as degenerate.
 */
#include "geometry/closest_points.h"

#include "geometry/ellipse.h"
#include "model/engine_settings.h"

#include <cmath>

namespace {

double res_linear()
{
    return active_settings().res_linear;
}

int sign_of(double v)
{
    return v < 0.0 ? -1 : (v > 0.0 ? 1 : 0);
}

// Of a circle point and its antipode, the one nearer the hint; a tie keeps the point.
vector2 nearer_to_hint(const vector2& point, const vector2& centre, const vector2& hint)
{
    vector2 antipode = 2.0 * centre - point;
    return (antipode - hint).length() < (point - hint).length() ? antipode : point;
}

// Leaves the end's parameter as it was, since only an ellipse end has a use for it.
void set_point(closest_end& end, const vector2& p)
{
    end.point = p;
}

}  // namespace

vector2 foot_on_line(const vector2& p, const vector2& a, const vector2& d)
{
    vector2 n = d.perpendicular();
    // Removes the part of p - a that lies across the line. For p (2, 7), a (0, 3) and d (1, 0)
    // that part is (0, 4), which leaves (2, 3). The normal enters twice, so its sign does not
    // matter, but a d that is not of unit length would scale the step.
    return p - (p - a).dot(n) * n;
}

vector2 nearest_on_circle(const vector2& p, const vector2& c, double r)
{
    vector2 v = p - c;
    double l = v.length();
    // At the centre no direction is defined, so a fixed one avoids dividing by a length near zero.
    vector2 u = l < res_linear() ? vector2(1.0, 0.0) : v / l;
    return c + r * u;
}

double distance_to_geometry(const vector2& p, const plain_geometry& g)
{
    switch (g.type) {
    case ZEM_POINT:
        return (p - g.position).length();
    case ZEM_LINE:
        return std::fabs((p - g.position).cross(g.direction));
    case ZEM_CIRCLE:
    case circle_variant_type:
        // Measured to the curve, not the disc: a point 1 away from the centre of a circle of
        // radius 5 is at distance 4.
        return std::fabs((p - g.position).length() - g.radius);
    case ZEM_ELLIPSE:
        return ellipse_point_distance(p, g.as_ellipse());
    default:
        return 0.0;
    }
}

vector2 nearest_point_on_geometry(const vector2& p, const plain_geometry& g, int* failed)
{
    if (failed)
        *failed = 0;
    switch (g.type) {
    case ZEM_POINT:
        return g.position;
    case ZEM_LINE:
        return foot_on_line(p, g.position, g.direction);
    case ZEM_CIRCLE:
    case circle_variant_type:
        return nearest_on_circle(p, g.position, g.radius);
    case ZEM_ELLIPSE:
        return ellipse_nearest_point(p, g.as_ellipse(), failed);
    default:
        return p;
    }
}

// The cases are chosen by b's type. A pair written for the other order is passed on with
// geometries and outputs both exchanged; this happens at most once, because the new b is then a
// type that handles the new a directly.
void project_onto_geometry(vector2& on_b, vector2& on_a, const plain_geometry& a, const plain_geometry& b,
                           int* failed)
{
    if (failed)
        *failed = 0;
    const double lin = res_linear();
    switch (b.type) {
    case ZEM_POINT:
        on_b = b.position;
        on_a = nearest_point_on_geometry(b.position, a, failed);
        return;
    case ZEM_LINE:
        if (a.type == ZEM_POINT || a.type == ZEM_LINE) {
            on_a = a.position;
            on_b = foot_on_line(a.position, b.position, b.direction);
        } else {
            project_onto_geometry(on_a, on_b, b, a, failed);
        }
        return;
    case ZEM_CIRCLE:
    case circle_variant_type: {
        const vector2 cb = b.position;
        const double rb = b.radius;
        if (a.type == ZEM_POINT) {
            on_a = a.position;
            on_b = nearest_on_circle(a.position, cb, rb);
        } else if (a.type == ZEM_LINE) {
            // Even where the line cuts the circle, the pair lies on the normal through the centre
            // and not at a crossing: centre (0, 0), radius 5 and the line y = 3 give (0, 3) and
            // (0, 5).
            vector2 f = foot_on_line(cb, a.position, a.direction);
            on_a = f;
            // With the line through the centre, f gives no direction, so the line's normal
            // supplies it.
            on_b = (f - cb).length() < lin ? cb + rb * a.direction.perpendicular() : nearest_on_circle(f, cb, rb);
        } else if (is_circle_type(a.type)) {
            const vector2 ca = a.position;
            const double ra = a.radius;
            // A centre lying on the other circle is a poor start: the point found there would be
            // that centre itself, and the next radial step would have no direction. Where each
            // centre lies on the other circle, the centres themselves are the pair.
            const bool ca_on_b = distance_to_geometry(ca, b) < lin;
            if (ca_on_b && distance_to_geometry(cb, a) < lin) {
                on_b = ca;
                on_a = cb;
            } else if (!ca_on_b && rb >= ra) {
                // Starting from the smaller circle's centre matters for nested circles. With b of
                // radius 5 about (0, 0) and a of radius 2 about (1, 0) it gives (5, 0) and (3, 0),
                // a gap of 2; starting from b's centre would give (-1, 0) and (-5, 0), a gap of 4.
                on_b = nearest_on_circle(ca, cb, rb);
                on_a = nearest_on_circle(on_b, ca, ra);
            } else {
                on_a = nearest_on_circle(cb, ca, ra);
                on_b = nearest_on_circle(on_a, cb, rb);
            }
        } else {
            project_onto_geometry(on_a, on_b, b, a, failed);
        }
        return;
    }
    case ZEM_ELLIPSE:
        ellipse_project(on_b, on_a, a, b.as_ellipse(), failed);
        return;
    default:
        on_b = b.position;
        on_a = a.position;
        return;
    }
}

int closest_points_by_type(const plain_geometry& g1, const closest_end& hint1, const plain_geometry& g2,
                           const closest_end& hint2, closest_end& out1, closest_end& out2)
{
    const double lin = res_linear();
    switch (g1.type) {
    case ZEM_POINT:
        if (g2.type != ZEM_POINT)
            return closest_points_by_type(g2, hint2, g1, hint1, out2, out1);
        set_point(out1, g1.position);
        set_point(out2, g2.position);
        return 1;
    case ZEM_LINE:
        if (g2.type == ZEM_POINT) {
            set_point(out2, g2.position);
            set_point(out1, foot_on_line(g2.position, g1.position, g1.direction));
            return 1;
        }
        if (g2.type == ZEM_LINE) {
            vector2 on1;
            vector2 on2;
            project_onto_geometry(on1, on2, g2, g1, nullptr);
            set_point(out1, on1);
            set_point(out2, on2);
            return 1;
        }
        return closest_points_by_type(g2, hint2, g1, hint1, out2, out1);
    case ZEM_CIRCLE:
    case circle_variant_type: {
        const vector2 c = g1.position;
        const double r = g1.radius;
        // The hint points are copied before an output is written, so in this case a caller may
        // pass the same objects as hints and outputs.
        const vector2 h1 = hint1.point;
        vector2 u;
        if (g2.type == ZEM_POINT) {
            set_point(out2, g2.position);
            u = nearest_on_circle(g2.position, c, r);
        } else if (g2.type == ZEM_LINE) {
            if (distance_to_geometry(c, g2) > lin) {
                vector2 f = foot_on_line(c, g2.position, g2.direction);
                set_point(out2, f);
                u = nearest_on_circle(f, c, r);
            } else {
                set_point(out2, c);
                // Both normals are equally good here; the hint picks one of them below.
                u = c + r * g2.direction.perpendicular();
            }
        } else if (is_circle_type(g2.type)) {
            const vector2 c2 = g2.position;
            const double r2 = g2.radius;
            const vector2 h2 = hint2.point;
            vector2 o;
            if ((c2 - c).length() >= lin) {
                // The first output lies on the last geometry passed, so u is on g1 and o on g2.
                project_onto_geometry(u, o, g2, g1, nullptr);
            } else {
                // Concentric: both ends on the direction of the larger circle's hint,
                // each on its own hint's side. A hint at the centre counts as the
                // positive side, so that both ends stay on their circles.
                const vector2 ref = r > r2 ? h1 : h2;
                // For radii 5 and 3 about (0, 0) with hints (6, 0) and (-2, 1), ref is (6, 0), t
                // is 1 and s is -1, so the ends are (5, 0) and (-3, 0).
                const int t = sign_of((ref - c).dot(h1 - c));
                const int s = sign_of((ref - c2).dot(h2 - c2));
                u = c + ((t == 0 ? 1 : t) * r) * unit_vector(ref - c);
                o = c2 + ((s == 0 ? 1 : s) * r2) * unit_vector(ref - c2);
            }
            set_point(out2, nearer_to_hint(o, c2, h2));
        } else {
            return closest_points_by_type(g2, hint2, g1, hint1, out2, out1);
        }
        // The hint outranks nearness: for radius 5 about (0, 0) and the line y = 3, u is (0, 5),
        // but a hint at (0, -6) turns it into (0, -5).
        set_point(out1, nearer_to_hint(u, c, h1));
        return 1;
    }
    case ZEM_ELLIPSE:
        return ellipse_refine_closest(g1.as_ellipse(), hint1, g2, hint2, out1, out2);
    default:
        return 0;
    }
}

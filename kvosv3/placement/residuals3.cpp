// Residuals and first derivatives of the constraints between two geometries,
// and the case code of two round geometries.

#include "placement/residuals3.h"

#include "interface/zem3_codes.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/carriers3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <utility>

namespace {

// The ordered pair: the higher axis class first.
struct ordered_pair {
    const geometry_cache3* first;
    const geometry_cache3* second;
    double s1, s2;
    bool exchanged;
};

// Swaps the geometries together with their scales when the first has the lower axis class, so the
// branches below need only the cases c1 >= c2. A point given with a line comes back as line, point
// with exchanged set; equal classes keep the caller's order. A null scale counts as 1.
ordered_pair order_pair(const geometry_cache3& g1, const geometry_cache3& g2, const double* s1, const double* s2)
{
    ordered_pair p{&g1, &g2, s1 ? *s1 : 1.0, s2 ? *s2 : 1.0, false};
    if (g1.axis_class() < g2.axis_class()) {
        std::swap(p.first, p.second);
        std::swap(p.s1, p.s2);
        p.exchanged = true;
    }
    return p;
}

// A point held on a line by three equations (point and foot parameter).
bool point_on_line(int d_type, const ordered_pair& p)
{
    if (d_type == ZEM3_CONCENTRIC)
        return true;
    // A coincident point on a cylinder is the exception: it is measured by its single distance
    // from the axis, because forcing it onto the axis with three equations would be a different
    // constraint.
    return d_type == ZEM3_COINCIDENT && !(p.first->kind() == ZEM3_CYLINDER && p.second->kind() == ZEM3_POINT);
}

bool lines_parallel(const ordered_pair& p, const vector3& u1, const vector3& u2)
{
    // Equal nonzero class numbers settle the question without measuring; zero stands for no such
    // knowledge.
    const int w1 = p.first->class_number(), w2 = p.second->class_number();
    if (w1 != 0 && w1 == w2)
        return true;
    // The cross product of the scaled directions grows with both scales, so for positive scales
    // the angular resolution is multiplied by the same product to remain a test of the angle
    // alone.
    return cross3(u1, u2).length() < p.s1 * p.s2 * res_angular3();
}

void put(double* row, int at, const vector3& v, double factor = 1.0)
{
    // A null row means the caller does not want that component, so it is skipped rather than
    // written.
    if (!row)
        return;
    row[at] = factor * v.x;
    row[at + 1] = factor * v.y;
    row[at + 2] = factor * v.z;
}

void put1(double* row, int at, double v)
{
    if (row)
        row[at] = v;
}

}  // namespace

void constraint_residual(int d_type, vector3& out, const geometry_cache3& g1, const geometry_cache3& g2,
                         const double* s1, const double* s2, const double* t)
{
    const ordered_pair p = order_pair(g1, g2, s1, s2);
    const int c1 = p.first->axis_class(), c2 = p.second->axis_class();
    const vector3 p1 = p.first->position(), p2 = p.second->position();
    const unit_vector3 d1 = p.first->direction(), d2 = p.second->direction();
    const vector3 u1 = p.s1 * d1, u2 = p.s2 * d2;
    const vector3 delta = p1 - p2;
    out.set(0.0, 0.0, 0.0);
    if (d_type_is_angular(d_type)) {
        // For scales of 1 this is the cosine of the angle between the directions; otherwise it
        // carries the factor s1 * s2.
        out.x = dot3(u1, u2);
    } else if (c1 == 0 && c2 == 0) {
        out.x = delta.length();
    } else if (c1 == 1 && c2 == 0) {
        // The vector form p1 + t * u1 - p2 vanishes when the point is at parameter t of the line.
        // The scalar form is the distance from the axis times the scale, and says nothing about
        // where along the line the point sits.
        if (point_on_line(d_type, p))
            out = delta + (t ? *t : 0.0) * u1;
        else
            out.x = cross3(u1, delta).length();
    } else if (c1 == 1 && c2 == 1) {
        if (lines_parallel(p, u1, u2)) {
            out.x = cross3(delta, u1).length();
        } else {
            // The scales cancel here, since n stands in both numerator and denominator. In the
            // parallel case above there is no common normal to divide by, and the distance is
            // taken across u1 instead.
            const vector3 n = cross3(u1, u2);
            out.x = std::fabs(dot3(n, delta)) / n.length();
        }
    } else if (c1 == ZEM3_PLANE && (c2 == 0 || c2 == 1)) {
        // This is u . p2 - w with u = s1 * d1 and w = d1 . p1. The offset w is a variable of its
        // own and is not scaled, which is why the derivative by w is a plain -1.
        out.x = p.s1 * dot3(d1, p2) - dot3(d1, p1);
    } else if (c1 == ZEM3_PLANE && c2 == ZEM3_PLANE) {
        out.x = dot3(d1, p2 - p1);
    }
}

void constraint_derivatives(int d_type, derivative_rows3& rows1, derivative_rows3& rows2, parameter_column3& column,
                            const geometry_cache3& g1, const geometry_cache3& g2, const double* s1,
                            const double* s2, const double* t)
{
    const ordered_pair p = order_pair(g1, g2, s1, s2);
    // The rows are exchanged along with the geometries, so that rows1 still receives the
    // derivatives of g1 whichever way the pair was ordered.
    derivative_rows3& first = p.exchanged ? rows2 : rows1;
    derivative_rows3& second = p.exchanged ? rows1 : rows2;
    const int c1 = p.first->axis_class(), c2 = p.second->axis_class();
    const vector3 p1 = p.first->position(), p2 = p.second->position();
    const unit_vector3 d1 = p.first->direction(), d2 = p.second->direction();
    const vector3 u1 = p.s1 * d1, u2 = p.s2 * d2;
    const vector3 delta = p1 - p2;
    const double lin = res_linear3();
    if (d_type_is_angular(d_type)) {
        // Each factor of the dot product has the other one as its derivative.
        put(first.row[0], 0, u2);
        put(second.row[0], 0, u1);
    } else if (c1 == 0 && c2 == 0) {
        unit_vector3 e;
        e.set_normalised(delta);
        put(first.row[0], 0, e);
        put(second.row[0], 0, e, -1.0);
    } else if (c1 == 1 && c2 == 0) {
        if (point_on_line(d_type, p)) {
            const double tt = t ? *t : 0.0;
            const double u[3] = {u1.x, u1.y, u1.z};
            for (int k = 0; k < 3; ++k) {
                // Component k of p1 + t * u1 - p2 depends only on the k-th coordinates. For k = 1
                // the line's row gets t at entry 1 and 1 at entry 4, the point's row gets -1 at
                // entry 1, and the parameter column gets u1.y.
                put1(first.row[k], k, tt);
                put1(first.row[k], 3 + k, 1.0);
                put1(second.row[k], k, -1.0);
                if (column.entry[k])
                    *column.entry[k] = u[k];
            }
        } else {
            const vector3 c = cross3(u1, delta);
            const double dd = c.length();
            // The length has no derivative where it is zero, and the rows below divide by it.
            // Returning leaves the caller's cleared rows as they are.
            if (dd < lin)
                return;
            // With c = u1 x delta, a change du of the direction alters the length by du . (delta x
            // c) / |c|, and a change of position by its product with u1 x (delta x u1) / |c|. The
            // point enters delta negatively, hence its opposite sign.
            const vector3 along_delta = cross3(delta, c);
            const vector3 along_u = cross3(u1, cross3(delta, u1));
            put(first.row[0], 0, along_delta, 1.0 / dd);
            put(first.row[0], 3, along_u, 1.0 / dd);
            put(second.row[0], 0, along_u, -1.0 / dd);
        }
    } else if (c1 == 1 && c2 == 1) {
        if (lines_parallel(p, u1, u2)) {
            const double f = cross3(delta, u1).length();
            if (f < lin)
                return;
            const vector3 c = cross3(u1, cross3(delta, u1));
            // Only the positions get derivatives for parallel lines; the direction entries stay
            // cleared.
            put(first.row[0], 3, c, 1.0 / f);
            put(second.row[0], 3, c, -1.0 / f);
        } else {
            // d|n . delta| / |n| with n = u1 x u2: the sign sigma, and the part
            // of delta off the common normal over |n| for the directions.
            const vector3 n = cross3(u1, u2);
            const double l = n.length();
            const vector3 nh = (1.0 / l) * n;
            const double e = dot3(nh, delta);
            // As above, the absolute value has a kink at zero distance, so lines that meet leave
            // their rows cleared.
            if (std::fabs(e) < lin)
                return;
            const double sigma = e >= 0.0 ? 1.0 : -1.0;
            const vector3 m = (sigma / l) * (delta - e * nh);
            const vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
            for (int k = 0; k < 3; ++k) {
                put1(first.row[0], k, dot3(m, cross3(axes[k], u2)));
                put1(second.row[0], k, -dot3(m, cross3(axes[k], u1)));
            }
            put(first.row[0], 3, nh, sigma);
            put(second.row[0], 3, nh, -sigma);
        }
    } else if (c1 == ZEM3_PLANE && c2 == 0) {
        // The derivative of u . p2 - w by u is the point p2 itself, by w it is -1, and by the
        // point it is u.
        put(first.row[0], 0, p2);
        put1(first.row[0], 3, -1.0);
        put(second.row[0], 0, u1);
    } else if (c1 == ZEM3_PLANE && c2 == 1) {
        put(first.row[0], 0, p2);
        put1(first.row[0], 3, -1.0);
        put(second.row[0], 3, u1);
    } else if (c1 == ZEM3_PLANE && c2 == ZEM3_PLANE) {
        put1(first.row[0], 3, -1.0);
        // The residual is d1 . p2 - w1, while the second plane's variable is w2 = d2 . p2. With
        // equal normals d1 . p2 is w2, with opposite normals it is -w2, so the sign follows the
        // dot product.
        put1(second.row[0], 3, dot3(u1, u2) > 0.0 ? 1.0 : -1.0);
    }
}

void point_line_parameter(double& out, const geometry_cache3& g1, const geometry_cache3& g2)
{
    const ordered_pair p = order_pair(g1, g2, nullptr, nullptr);
    // Gives the foot of the point measured along the unit direction, that is, for a scale of 1.
    // Other pairs leave out untouched, so the caller's value stands.
    if (p.first->axis_class() == 1 && p.second->axis_class() == 0)
        out = dot3(p.first->direction(), p.second->position() - p.first->position());
}

int point_line_parameter_step(double& t, double step, const geometry_cache3& g1, const geometry_cache3& g2)
{
    const ordered_pair p = order_pair(g1, g2, nullptr, nullptr);
    // Only a line with a point owns a parameter to advance; t is unchanged for other pairs, and
    // the result is 0 either way.
    if (p.first->axis_class() == 1 && p.second->axis_class() == 0)
        t += step;
    return 0;
}

namespace {

bool has_radius(int kind)
{
    return kind == ZEM3_CIRCLE || kind == ZEM3_CYLINDER || kind == ZEM3_SPHERE;
}

// Carrier class of a kind for the case code: 0 point or sphere, 1 an axis,
// 3 a plane, -1 nothing.
int carrier_class(int kind)
{
    switch (kind) {
    case ZEM3_POINT:
    case ZEM3_SPHERE:
        return 0;
    case ZEM3_LINE:
    case ZEM3_CIRCLE:
    case ZEM3_CYLINDER:
        return 1;
    case ZEM3_PLANE:
        return 3;
    default:
        return -1;
    }
}

// Carrier points c1 on g1 and c2 on g2; false when the pair has none.
bool carrier_points(const geometry_cache3& g1, const geometry_cache3& g2, vector3& c1, vector3& c2)
{
    const int a = carrier_class(g1.kind()), b = carrier_class(g2.kind());
    if (a < 0 || b < 0)
        return false;
    const vector3 p1 = g1.position(), p2 = g2.position();
    const line3 l1(p1, g1.direction()), l2(p2, g2.direction());
    const plane3 q1(p1, g1.direction()), q2(p2, g2.direction());
    c1 = p1;
    c2 = p2;
    // Where one side is an axis or plane and the other has a fixed point, that point is projected
    // onto the carrier. Two points keep their positions, and an axis against a plane uses the axis
    // position.
    if (a == 0 && b == 1)
        l2.project_point(c2, p1);
    else if (a == 0 && b == 3)
        q2.project_point(c2, p1);
    else if (a == 1 && b == 0)
        l1.project_point(c1, p2);
    else if (a == 1 && b == 3)
        q2.project_point(c2, p1);
    else if (a == 3 && b == 1)
        q1.project_point(c1, p2);
    else if (a == 3 && b == 0)
        q1.project_point(c1, p2);
    else if (a == 1 && b == 1)
        l1.closest_points(c1, c2, l2);
    else if (a == 3 && b == 3)
        return false;
    return true;
}

}  // namespace

int dimension_cache3::round_pair_case(const geometry_cache3& g1, const geometry_cache3& g2)
{
    // The numbering describes how radii and dimension points lie to each other, so a pair without
    // any radius has case 0.
    const bool round1 = has_radius(g1.kind()), round2 = has_radius(g2.kind());
    if (!round1 && !round2)
        return 0;
    const double lin = res_linear3();
    double r1 = 0.0, r2 = 0.0;
    vector3 h1, h2;
    bool usable = true;
    auto ask = [&](const geometry_cache3& g, double& r, vector3& h) {
        // The radius is stored before the point is asked for, because the fallback on radii below
        // needs it even when no point is given. The lambda returns false only for the one refusal
        // that ends in case 0.
        r = g.radius();
        const int answer = dimension_point(h, g);
        if (answer == ZEM3_HELP_POINT)
            return true;
        usable = false;
        return !(answer == ZEM3_NOT_APPROPRIATE && g.kind() == ZEM3_CIRCLE && type() == ZEM3_DISTANCE);
    };
    if (round1 && !ask(g1, r1, h1))
        return 0;
    if (round2 && !ask(g2, r2, h2))
        return 0;
    vector3 c1, c2;
    if (!carrier_points(g1, g2, c1, c2))
        return 0;
    if (!usable) {
        // Without usable dimension points the case comes from centre distance and radii alone. For
        // r1 = 5 and r2 = 2 a distance of 8 gives 1, 6 gives 2, 4 gives 3 and 1 gives 5. Equal
        // radii fall to 4 or 6, and a side without a radius counts as 0.
        const double dist = c1.distance_to(c2);
        if (dist > r1 + r2 - lin)
            return 1;
        if (dist > r1 && dist > r2)
            return 2;
        if (dist > std::fabs(r1 - r2) - lin)
            return r2 < r1 ? 3 : 4;
        return r1 > r2 ? 5 : 6;
    }
    if (!round1)
        h1 = c1;
    if (!round2)
        h2 = c2;
    unit_vector3 o;
    o.set_normalised(h1 - h2);
    // Bits record on which side of its carrier point each dimension point lies along o, which runs
    // from h2 to h1. With c1 = 10, h1 = 8, h2 = 1, c2 = 0 on one axis the bits are 0, 1, 1 and the
    // case is 10 + 2 + 4 = 16. A point level with its carrier counts as 1, but level carriers give
    // 0 in b2.
    const int b0 = dot3(o, h1 - c1) > -lin ? 1 : 0;
    const int b1 = dot3(o, h2 - c2) > -lin ? 1 : 0;
    const int b2 = dot3(o, c1 - c2) > lin ? 1 : 0;
    return 10 + b0 + 2 * b1 + 4 * b2;
}

/*
 * Builds, inverts, averages, composes and tests plane placements made of a cosine and sine pair, a
 * translation and two radius scales. Tolerances are read from active_settings during the call, so
 * the same numbers can be judged differently under other settings. Rotating an existing placement
 * builds a separate rotation and joins the two through compose_onto.
 */
#include "model/transform2.h"

#include "model/engine_settings.h"

#include <cmath>

transform2::transform2(const double* m)
{
    from_matrix(m, nullptr, nullptr);
}

void transform2::from_matrix(const double* m, const double* s1, const double* s2)
{
    const double small = active_settings().small_tolerance;
    cos = m[0];
    sin = m[1];
    tx = m[2];
    ty = m[5];
    double l = std::sqrt(cos * cos + sin * sin);
    // A length near 0 cannot be divided by, and one near 1 is left exactly as given. The pair (0,
    // 2) becomes (0, 1).
    if (l > small && std::fabs(l - 1.0) > small) {
        cos /= l;
        sin /= l;
    }
    if (s1)
        scale1 = *s1;
    if (s2)
        scale2 = *s2;
}

int transform2::to_matrix(double* m, double* s1, double* s2) const
{
    m[0] = cos;
    m[1] = sin;
    m[2] = tx;
    m[3] = -sin;
    m[4] = cos;
    m[5] = ty;
    m[6] = 0.0;
    m[7] = 0.0;
    m[8] = 1.0;
    int mask = is_rigid_identity() ? 0 : 1;
    // A turned placement with scale1 of 2 answers 1 + 2 = 3 when s1 is given, and 1 when it is
    // not.
    if (s1) {
        *s1 = scale1;
        if (!is_scale1_identity())
            mask += 2;
    }
    if (s2) {
        *s2 = scale2;
        if (!is_scale2_identity())
            mask += 4;
    }
    return mask;
}

void transform2::set_inverse(const transform2& t)
{
    const double small = active_settings().small_tolerance;
    cos = t.cos;
    sin = -t.sin;
    // t is still read after cos and sin are written, so inverting in place would mix old and new
    // values. For cosine 0, sine 1 and translation (3, 0) this gives (0, -3), which takes (3, 0)
    // back to the origin.
    tx = -t.cos * t.tx + t.sin * t.ty;
    ty = -t.sin * t.tx - t.cos * t.ty;
    // A scale not above the tolerance is not inverted; the value already held here stays.
    if (t.scale1 > small)
        scale1 = 1.0 / t.scale1;
    if (t.scale2 > small)
        scale2 = 1.0 / t.scale2;
}

void transform2::set_translation(const vector2& v)
{
    cos = 1.0;
    sin = 0.0;
    tx = v.x;
    ty = v.y;
    scale1 = scale2 = 1.0;
}

void transform2::set_rotation_about(const vector2& c, double s, double k)
{
    double l = std::sqrt(k * k + s * s);
    if (l < active_settings().res_linear) {
        set_identity();
        return;
    }
    cos = k / l;
    sin = s / l;
    // The translation is chosen so that c maps to itself. For c = (1, 0), s = 1 and k = 0 it is
    // (1, 1), and (1, 0) goes to (0 + 1, -1 + 1).
    tx = c.x * (1.0 - cos) - sin * c.y;
    ty = c.y * (1.0 - cos) + sin * c.x;
    scale1 = scale2 = 1.0;
}

void transform2::set_average(const transform2& a, const transform2& b)
{
    // A placement without motion does not halve the other one: the other is taken whole, scales
    // included.
    if (a.is_rigid_identity()) {
        *this = b;
        return;
    }
    if (b.is_rigid_identity()) {
        *this = a;
        return;
    }
    double c = (a.cos + b.cos) * 0.5;
    double s = (a.sin + b.sin) * 0.5;
    double l = std::sqrt(c * c + s * s);
    if (l > active_settings().res_linear) {
        cos = c / l;
        sin = s / l;
    } else {
        // Opposite rotations cancel and leave no mean direction, so a quarter turn from a is used,
        // equally far from both. Pairs (0, 1) and (0, -1) give (1, 0).
        cos = a.sin;
        sin = -a.cos;
    }
    tx = (a.tx + b.tx) * 0.5;
    ty = (a.ty + b.ty) * 0.5;
    scale1 = scale2 = 1.0;
}

void transform2::rotate_about(const vector2& c, double s, double k)
{
    transform2 r;
    r.set_rotation_about(c, s, k);
    r.compose_onto(*this);
}

void transform2::rotate(double a)
{
    rotate_about(vector2(0.0, 0.0), std::sin(a), std::cos(a));
}

vector2& transform2::apply_to_point(vector2& p) const
{
    double x = cos * p.x + sin * p.y + tx;
    double y = -sin * p.x + cos * p.y + ty;
    p.set(x, y);
    return p;
}

vector2& transform2::apply_to_direction(vector2& d) const
{
    double x = cos * d.x + sin * d.y;
    double y = -sin * d.x + cos * d.y;
    d.set(x, y);
    return d;
}

transform2& transform2::compose_onto(transform2& b) const
{
    // The results go into locals because all the old fields of b are needed first. Two quarter
    // turns give cosine 0 * 0 - 1 * 1 = -1 and sine 0, a half turn.
    double c = cos * b.cos - sin * b.sin;
    double s = sin * b.cos + cos * b.sin;
    double x = cos * b.tx + sin * b.ty + tx;
    double y = -sin * b.tx + cos * b.ty + ty;
    b.cos = c;
    b.sin = s;
    b.tx = x;
    b.ty = y;
    b.scale1 *= scale1;
    b.scale2 *= scale2;
    return b;
}

int transform2::is_rigid_identity() const
{
    const engine_settings& s = active_settings();
    return std::fabs(sin) < s.small_tolerance && std::fabs(cos - 1.0) < s.small_tolerance &&
                   tx * tx + ty * ty < s.size_tolerance * s.size_tolerance
               ? 1
               : 0;
}

int transform2::is_scale1_identity() const
{
    return std::fabs(scale1 - 1.0) < active_settings().small_tolerance ? 1 : 0;
}

int transform2::is_scale2_identity() const
{
    return std::fabs(scale2 - 1.0) < active_settings().small_tolerance ? 1 : 0;
}

int transform2::is_identity() const
{
    return is_scale1_identity() && is_scale2_identity() && is_rigid_identity() ? 1 : 0;
}

int transform2::is_translation(vector2& out) const
{
    out.set(tx, ty);
    return std::fabs(sin) < active_settings().small_tolerance ? 1 : 0;
}

double transform2::angle() const
{
    const double small = active_settings().small_tolerance;
    if (std::fabs(sin) < small && std::fabs(cos) < small)
        return 0.0;
    return std::atan2(sin, cos);
}

/*
 * Carries placement work between space and a plane, and holds the plane motions used there. A
 * planar_frame turns vectors into two coordinates by dotting them with two axes square to its
 * normal, and maps them back. An xform2d keeps a rotation and a translation in row order, with
 * rows (c, s, tx) and (-s, c, ty), and the methods that build, combine or apply motions depend on
 * that sign layout. The rigid_transform3 methods at the end convert such a motion to and from one
 * in space.
 */
#include "placement/planar_frame.h"

#include "placement/kit_tolerances3.h"
#include "placement/rigid_transform3.h"

#include <cmath>

double vector2d::length() const
{
    return std::sqrt(x * x + y * y);
}

// Only an exact zero vector falls back to (1, 0); a very short one is still scaled to unit length.
vector2d vector2d::normalised() const
{
    const double l = length();
    if (l == 0.0)
        return {1.0, 0.0};
    return {x / l, y / l};
}

int vector2d::is_unit() const
{
    return std::fabs(length() - 1.0) < res_linear3() ? 1 : 0;
}

int vector2d::is_zero() const
{
    const double r = res_linear3();
    return x * x + y * y < r * r ? 1 : 0;
}

int vector2d::coincides(const vector2d& other) const
{
    return vector2d(x - other.x, y - other.y).is_zero();
}

// The order matters: the first axis is derived from the stored normal, and the second from the
// normal and the first axis.
void planar_frame::set(const unit_vector3& normal)
{
    normal_.assign_keep_flag(normal);
    axis1_.set_perpendicular(normal_);
    axis2_.set_normal_of(normal_, axis1_);
}

vector2d planar_frame::to_plane(const vector3& v) const
{
    return {dot3(axis1_, v), dot3(axis2_, v)};
}

// The result lies in the plane through the origin, because to_plane drops the height along the
// normal. line_through keeps that lost height open by returning the whole line along the normal.
vector3 planar_frame::to_space(const vector2d& p) const
{
    return p.x * axis1_ + p.y * axis2_;
}

line3 planar_frame::line_through(const vector2d& p) const
{
    return line3(to_space(p), normal_);
}

void xform2d::set_identity()
{
    set_rotation(0.0, 1.0);
}

void xform2d::set_translation(double tx, double ty)
{
    set_identity();
    m[2] = tx;
    m[5] = ty;
}

// A positive s takes (1, 0) towards negative y: with s = 1 and c = 0 it becomes (0, -1). The
// translation is cleared too, so callers set it afterwards.
void xform2d::set_rotation(double s, double c)
{
    m[0] = c, m[1] = s, m[2] = 0.0;
    m[3] = -s, m[4] = c, m[5] = 0.0;
    m[6] = 0.0, m[7] = 0.0, m[8] = 1.0;
}

void xform2d::set_rotation_about(double px, double py, double s, double c)
{
    const double h = std::sqrt(s * s + c * c);
    if (h < res_linear3()) {
        set_identity();
        return;
    }
    const double sn = s / h, cn = c / h;
    set_rotation(sn, cn);
    // This translation keeps (px, py) fixed. For the point (1, 0) with sn = 1 and cn = 0 it is (1,
    // 1), and the rotated point (0, -1) comes back to (1, 0).
    m[2] = px * (1.0 - cn) - sn * py;
    m[5] = py * (1.0 - cn) + sn * px;
}

void xform2d::set_midway(const xform2d& a, const xform2d& b)
{
    const double ca = a.m[0], sa = a.m[1];
    double c = (ca + b.m[0]) / 2.0;
    double s = (sa + b.m[1]) / 2.0;
    const double h = std::sqrt(c * c + s * s);
    // The scaled mean of two unit pairs points along the half angle: no turn and a quarter turn
    // average to (0.5, 0.5), which scales to 45 degrees.
    if (h > res_angular3()) {
        c /= h;
        s /= h;
    } else {
        // Opposite rotations: the first one's angle less a quarter turn.
        s = -ca;
        c = sa;
    }
    // Computed before set_rotation, which clears m[2] and m[5], so the result may be written over
    // a or b.
    const double tx = (a.m[2] + b.m[2]) / 2.0, ty = (a.m[5] + b.m[5]) / 2.0;
    set_rotation(s, c);
    m[2] = tx;
    m[5] = ty;
}

// The inverse turns by the negated sine and then undoes the shift in the turned axes. The inputs
// are read first, so a motion can invert itself in place.
void xform2d::set_inverse(const xform2d& other)
{
    const double c = other.m[0], s = other.m[1], tx = other.m[2], ty = other.m[5];
    set_rotation(-s, c);
    m[2] = -(c * tx - s * ty);
    m[5] = -(s * tx + c * ty);
}

void xform2d::translate(double dx, double dy)
{
    m[2] += dx;
    m[5] += dy;
}

// The turn is applied after the motion already held. A pair too short to give an angle leaves the
// motion unchanged.
void xform2d::rotate_about(double px, double py, double s, double c)
{
    const double h = std::sqrt(s * s + c * c);
    if (h < res_linear3())
        return;
    xform2d f;
    f.set_rotation_about(px, py, s / h, c / h);
    f.compose_onto(*this);
}

// Replaces other with the motion that does other first and this one second. A shift of (1, 0)
// followed by a turn with s = 1, c = 0 ends with the translation (0, -1).
xform2d& xform2d::compose_onto(xform2d& other) const
{
    // The old values are saved because the second row still needs the first row of other after it
    // has been overwritten.
    const double o[6] = {other.m[0], other.m[1], other.m[2], other.m[3], other.m[4], other.m[5]};
    for (int row = 0; row < 2; ++row) {
        const double a = m[3 * row], b = m[3 * row + 1];
        other.m[3 * row] = a * o[0] + b * o[3];
        other.m[3 * row + 1] = a * o[1] + b * o[4];
        other.m[3 * row + 2] = a * o[2] + b * o[5] + m[3 * row + 2];
    }
    return other;
}

vector2d& xform2d::apply_to_point(vector2d& p) const
{
    apply_to_direction(p);
    p.x += m[2];
    p.y += m[5];
    return p;
}

vector2d& xform2d::apply_to_direction(vector2d& v) const
{
    const double x = m[0] * v.x + m[1] * v.y;
    const double y = m[3] * v.x + m[4] * v.y;
    v.x = x;
    v.y = y;
    return v;
}

void xform2d::get(double& out_s, double& out_c, vector2d& out_t) const
{
    out_s = m[1];
    out_c = m[0];
    out_t = {m[2], m[5]};
}

int xform2d::is_identity() const
{
    const double r = res_linear3();
    return std::fabs(m[1]) < res_angular3() && m[2] * m[2] + m[5] * m[5] < r * r ? 1 : 0;
}

void rigid_transform3::set_from_xform2d(const planar_frame& frame, const xform2d& xf)
{
    double s = 0.0, c = 1.0;
    vector2d t;
    xf.get(s, c, t);
    set_rotation(frame.normal(), s, c);
    translate(frame.to_space(t));
}

void rigid_transform3::get_xform2d(const planar_frame& frame, xform2d& xf) const
{
    // The motion is taken to turn about the normal; only the sense of its axis
    // is looked at.
    vector3 t;
    unit_vector3 axis;
    double s = 0.0, c = 1.0;
    axis_angle(t, axis, s, c);
    // The axis may come back against the frame normal. The same turn about the normal then has the
    // opposite sine and the same cosine, so only s changes sign.
    if (dot3(axis, frame.normal()) < 0.0)
        s = -s;
    xf.set_rotation(s, c);
    // Any shift along the normal is dropped here.
    const vector2d in_plane = frame.to_plane(t);
    xf.translate(in_plane.x, in_plane.y);
}

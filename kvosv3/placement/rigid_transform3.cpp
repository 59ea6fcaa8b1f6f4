#include "placement/rigid_transform3.h"

#include "math/constants.h"
#include "placement/carriers3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>

void rigid_transform3::set_identity()
{
    r00 = 1.0, r01 = 0.0, tx = 0.0;
    r10 = 0.0, r11 = 1.0, ty = 0.0;
    r20 = 0.0, r21 = 0.0, tz = 0.0;
}

void rigid_transform3::set_translation(const vector3& v)
{
    set_identity();
    tx = v.x, ty = v.y, tz = v.z;
}

void rigid_transform3::assign_rotation(const rigid_transform3& other)
{
    r00 = other.r00, r01 = other.r01;
    r10 = other.r10, r11 = other.r11;
    r20 = other.r20, r21 = other.r21;
}

void rigid_transform3::assign_translation(const rigid_transform3& other)
{
    tx = other.tx, ty = other.ty, tz = other.tz;
}

void rigid_transform3::set_from_matrix(const double m[16])
{
    r00 = m[0], r01 = m[1], tx = m[3];
    r10 = m[4], r11 = m[5], ty = m[7];
    r20 = m[8], r21 = m[9], tz = m[11];
}

double* rigid_transform3::get_matrix(double m[16]) const
{
    vector3 c;
    third_column(c);
    m[0] = r00, m[1] = r01, m[2] = c.x, m[3] = tx;
    m[4] = r10, m[5] = r11, m[6] = c.y, m[7] = ty;
    m[8] = r20, m[9] = r21, m[10] = c.z, m[11] = tz;
    m[12] = 0.0, m[13] = 0.0, m[14] = 0.0, m[15] = 1.0;
    return m;
}

void rigid_transform3::set_rotation(const vector3& u, double s, double c)
{
    const double k = 1.0 - c;
    r00 = c + k * u.x * u.x;
    r01 = k * u.x * u.y + s * u.z;
    r10 = k * u.x * u.y - s * u.z;
    r11 = c + k * u.y * u.y;
    r20 = k * u.x * u.z + s * u.y;
    r21 = k * u.y * u.z - s * u.x;
    tx = ty = tz = 0.0;
}

void rigid_transform3::set_rotation_about(const vector3& p, const vector3& u, double s, double c)
{
    set_rotation(u, s, c);
    vector3 image = p;
    apply_to_direction(image);
    tx = p.x - image.x, ty = p.y - image.y, tz = p.z - image.z;
}

namespace {

// The turn that carries unit a onto unit b: answers 0 when there is none to
// make (a and b agree), else 1 with the turning axis and the pair (s, c) of the
// angle between them, the axis b x a so that the transposed sense turns a
// towards b.
int turn_between(const unit_vector3& a, const unit_vector3& b, const unit_vector3* axis,
                 unit_vector3& turn_axis, double& s, double& c)
{
    vector3 n;
    n.set_cross(b, a);
    s = n.length();
    c = dot3(a, b);
    if (no_turn_fraction3 * res_angular3() > std::fabs(s)) {
        if (c > 0.0)
            return 0;
        if (axis)
            turn_axis.assign(*axis);
        else
            turn_axis.set_perpendicular(a);
        return 1;
    }
    turn_axis.set_normalised(n);
    return 1;
}

}  // namespace

void rigid_transform3::set_direction_onto(const vector3& p, const unit_vector3& a,
                                          const unit_vector3& b, const unit_vector3* axis)
{
    unit_vector3 turn_axis;
    double s = 0.0, c = 1.0;
    if (!turn_between(a, b, axis, turn_axis, s, c)) {
        set_identity();
        return;
    }
    set_rotation_about(p, turn_axis, s, c);
}

void rigid_transform3::set_inverse(const rigid_transform3& other_motion)
{
    const rigid_transform3 other = other_motion;
    vector3 c;
    other.third_column(c);
    // R^T: the stored columns are the first two rows of R.
    r00 = other.r00, r01 = other.r10;
    r10 = other.r01, r11 = other.r11;
    r20 = c.x, r21 = c.y;
    vector3 t(-other.tx, -other.ty, -other.tz);
    tx = ty = tz = 0.0;
    apply_to_direction(t);
    tx = t.x, ty = t.y, tz = t.z;
}

void rigid_transform3::set_midway(const rigid_transform3& a, const rigid_transform3& b)
{
    // With D = B^-1 A the turn from b's rotation to a's, half of D's angle about
    // D's axis after B; exactly midway when the two rotations share an axis.
    rigid_transform3 ra, rb, b_inverse;
    ra.assign_rotation(a);
    rb.assign_rotation(b);
    b_inverse.set_inverse(rb);
    rigid_transform3 d = ra;
    b_inverse.compose_onto(d);
    vector3 ignored;
    unit_vector3 axis;
    double s = 0.0, c = 1.0;
    d.axis_angle(ignored, axis, s, c);
    const double theta = angle_of(s, c);
    rigid_transform3 h;
    h.set_rotation(axis, std::sin(theta / 2.0), std::cos(theta / 2.0));
    h.compose_onto(rb);
    assign_rotation(rb);
    tx = (a.tx + b.tx) / 2.0, ty = (a.ty + b.ty) / 2.0, tz = (a.tz + b.tz) / 2.0;
}

void rigid_transform3::translate(const vector3& v)
{
    tx += v.x, ty += v.y, tz += v.z;
}

void rigid_transform3::translate_between(const vector3& from, const vector3& to)
{
    translate(to - from);
}

void rigid_transform3::rotate_about(const vector3& p, const vector3& u, double s, double c)
{
    const double bound = no_turn_fraction3 * res_angular3();
    if (std::fabs(s) < bound && c > 0.0)
        return;
    // A pair this short names no angle; dividing by its length would give a
    // motion of NaNs.
    const double h = std::sqrt(s * s + c * c);
    if (!(h >= bound))
        return;
    rigid_transform3 f;
    f.set_rotation_about(p, u, s / h, c / h);
    f.compose_onto(*this);
}

void rigid_transform3::rotate_direction_onto(const vector3& p, const unit_vector3& a,
                                             const unit_vector3& b, const unit_vector3* axis)
{
    unit_vector3 turn_axis;
    double s = 0.0, c = 1.0;
    if (turn_between(a, b, axis, turn_axis, s, c))
        rotate_about(p, turn_axis, s, c);
}

void rigid_transform3::move_line_onto(const vector3& line_point, const unit_vector3& a,
                                      const vector3& q, const unit_vector3& b,
                                      const unit_vector3* axis)
{
    translate_between(line_point, q);
    rotate_direction_onto(q, a, b, axis);
}

void rigid_transform3::move_line_onto(const line3& line, const unit_vector3& a, const vector3& q,
                                      const unit_vector3& b, const unit_vector3* axis)
{
    move_line_onto(line.point, a, q, b, axis);
}

rigid_transform3& rigid_transform3::compose_onto(rigid_transform3& other) const
{
    vector3 col0(other.r00, other.r10, other.r20);
    vector3 col1(other.r01, other.r11, other.r21);
    vector3 t(other.tx, other.ty, other.tz);
    apply_to_direction(col0);
    apply_to_direction(col1);
    apply_to_point(t);
    other.r00 = col0.x, other.r10 = col0.y, other.r20 = col0.z;
    other.r01 = col1.x, other.r11 = col1.y, other.r21 = col1.z;
    other.tx = t.x, other.ty = t.y, other.tz = t.z;
    return other;
}

vector3& rigid_transform3::apply_to_point(vector3& p) const
{
    apply_to_direction(p);
    p.x += tx, p.y += ty, p.z += tz;
    return p;
}

vector3& rigid_transform3::apply_to_direction(vector3& v) const
{
    vector3 c;
    third_column(c);
    return v.set(r00 * v.x + r01 * v.y + c.x * v.z, r10 * v.x + r11 * v.y + c.y * v.z,
                 r20 * v.x + r21 * v.y + c.z * v.z);
}

unit_vector3& rigid_transform3::rotate_direction(unit_vector3& d) const
{
    vector3 v = d;
    apply_to_direction(v);
    return d.set_normalised_with_flag(v, d.class_word);
}

vector3& rigid_transform3::third_column(vector3& out) const
{
    return out.set(r10 * r21 - r20 * r11, r20 * r01 - r00 * r21, r00 * r11 - r10 * r01);
}

int rigid_transform3::rotation_is_identity() const
{
    // For an orthonormal matrix these five entries decide R = I.
    const double e = identity_fraction3 * res_angular3();
    return std::fabs(r10) <= e && std::fabs(r20) <= e && std::fabs(r21) <= e && r00 >= -e &&
                   r11 >= -e
               ? 1
               : 0;
}

int rigid_transform3::is_identity() const
{
    const double r = identity_fraction3 * res_linear3();
    return rotation_is_identity() && tx * tx + ty * ty + tz * tz <= r * r ? 1 : 0;
}

int rigid_transform3::is_translation(vector3* out) const
{
    if (!rotation_is_identity())
        return 0;
    if (out)
        out->set(tx, ty, tz);
    return 1;
}

int rigid_transform3::changes_direction(const unit_vector3& d) const
{
    unit_vector3 turned = d;
    rotate_direction(turned);
    return turned.equals(d) ? 0 : 1;
}

namespace {

// Cosine and sine of the rotation angle from the trace.
void trace_angle(const rigid_transform3& m, double r22, double& s, double& c)
{
    c = (m.r00 + m.r11 + r22 - 1.0) / 2.0;
    s = c * c > 1.0 ? 0.0 : std::sqrt(1.0 - c * c);
}

}  // namespace

unit_vector3 rigid_transform3::half_turn_axis() const
{
    // R = 2 u u^T - I: the diagonal gives |u|, the off-diagonal entries the
    // signs relative to a non-negative z component (relative to a non-negative
    // y component when z vanishes).
    const double r = res_angular3();
    vector3 c;
    third_column(c);
    auto component = [r](double diagonal) {
        const double h = (diagonal + 1.0) / 2.0;
        return h > r ? std::sqrt(h) : 0.0;
    };
    double ux = component(r00), uy = component(r11);
    const double uz = component(c.z);
    const double r02 = c.x, r12 = c.y;
    if (uz > 0.0) {
        if (r02 < -r)
            ux = -ux;
        if (r12 < -r)
            uy = -uy;
    } else if (r01 < -r) {
        ux = -ux;
    }
    unit_vector3 axis;
    axis.set_normalised(vector3(ux, uy, uz));
    return axis;
}

int rigid_transform3::is_half_turn(unit_vector3* out_axis) const
{
    // Decided by the skew part alone: |w| / 2 is the sine of the angle. The
    // sine from the trace, sqrt(1 - c^2), is far too coarse near c = -1 (an
    // error of 1e-16 in c gives 1e-8), so it would refuse computed half turns.
    const double r = res_angular3();
    vector3 col;
    third_column(col);
    double s = 0.0, c = 1.0;
    trace_angle(*this, col.z, s, c);
    if (!(c < 0.0))
        return 0;
    const vector3 w(col.y - r21, r20 - col.x, r01 - r10);
    if (w.length() / 2.0 >= r)
        return 0;
    if (out_axis)
        out_axis->assign(half_turn_axis());
    return 1;
}

vector3& rigid_transform3::axis_angle(vector3& out_t, unit_vector3& out_axis, double& out_s,
                                      double& out_c) const
{
    // The transposed sense puts 2 s u in (r12 - r21, r20 - r02, r01 - r10).
    const double r = res_angular3();
    vector3 col;
    third_column(col);
    double s = 0.0, c = 1.0;
    trace_angle(*this, col.z, s, c);
    bool from_skew = false;
    if (s > r) {
        const vector3 w(col.y - r21, r20 - col.x, r01 - r10);
        s = w.length() / 2.0;
        out_axis.set_normalised(w);
        from_skew = true;
    }
    if (!from_skew || s < r) {
        if (c > 0.0)
            out_axis.assign(unit_vector3(0.0, 0.0, 1.0));
        else
            out_axis.assign(half_turn_axis());
        s = 0.0;
    }
    out_s = s;
    out_c = c;
    return out_t.set(tx, ty, tz);
}

double angle_of(double s, double c)
{
    const double r = res_angular3();
    double angle;
    if (1.0 - s < r)
        angle = kvo_half_pi;
    else if (s + 1.0 < r)
        angle = -kvo_half_pi;
    else
        angle = std::asin(s);
    if (c < 0.0)
        angle = kvo_pi - angle;
    return angle;
}

int bit_of(int i)
{
    static const int table[9] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    return i >= 0 && i <= 8 ? table[i] : 0;
}

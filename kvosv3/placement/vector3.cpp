/*
 * Carries out the tolerant arithmetic on points and directions: products, lengths, coincidence and
 * parallelism tests, and the turning of a direction to meet one or two given angles. Tolerances
 * are read through res_linear3 and res_angular3 at each call, so an answer depends on the
 * resolution in force at that moment. Computed directions pass through one normalising routine,
 * which leaves them of unit length. The angle solvers build on the perpendicular chooser, which
 * supplies a repeatable direction where the geometry leaves the choice open.
 */
#include "placement/vector3.h"

#include "model/engine_context3.h"
#include "placement/kit_tolerances3.h"

#include <algorithm>
#include <cmath>

// The operands are read into temporaries before the result is written, so this may itself be a or
// b.
vector3& vector3::set_cross(const vector3& a, const vector3& b)
{
    const vector3 mid = 0.5 * (a + b);
    return cross3(*this, mid, b - a);
}

double vector3::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

double vector3::distance_to(const vector3& q) const
{
    return (*this - q).length();
}

int vector3::is_zero() const
{
    const double r = res_linear3();
    // Comparing squares spares the root; a length of exactly r does not count as zero.
    return x * x + y * y + z * z < r * r ? 1 : 0;
}

int vector3::coincides(const vector3& q) const
{
    return distance_to(q) < res_linear3() ? 1 : 0;
}

vector3& vector3::perpendicular_part(vector3& out, const vector3& q, const vector3& d) const
{
    // d must be of unit length: the result scales with the square of its length.
    return cross3(out, d, cross3(q - *this, d));
}

vector3& vector3::move_to_distance_from(const vector3& c, double a)
{
    vector3 u = *this - c;
    const double l = u.length();
    if (l >= res_linear3())
        u = (1.0 / l) * u;
    else
        u.set(1.0, 0.0, 0.0);
    // A negative a lands on the far side of c.
    return assign(c + a * u);
}

unit_vector3& unit_vector3::set_normalised_with_flag(const vector3& v, std::int32_t word)
{
    // No tolerance: a short non-zero vector is scaled up; only exact zero falls
    // back to the z axis.
    const double s = v.x * v.x + (v.y * v.y + v.z * v.z);
    if (s == 0.0) {
        vector3::set(0.0, 0.0, 1.0);
    } else {
        const double l = std::sqrt(s);
        vector3::set(v.x / l, v.y / l, v.z / l);
    }
    class_word = word;
    return *this;
}

int unit_vector3::is_parallel(const unit_vector3& b) const
{
    const double r = res_angular3();
    const double d = dot3(*this, b);
    // Near 1 the dot product is a coarse measure, falling only by half the angle squared, so this
    // is just a quick rejection. With r = 0.01, directions 0.05 apart give d = 0.99875 and pass
    // here; the difference below, about 0.05 long, then rejects them.
    if (-(1.0 - r) < d && d < 1.0 - r)
        return 0;
    const vector3 v = d > 0.0 ? *this - b : *this + b;
    return dot3(v, v) < r * r ? 1 : 0;
}

int unit_vector3::equals(const unit_vector3& b) const
{
    const double r = res_angular3();
    const vector3 v = *this - b;
    return dot3(v, v) < r * r ? 1 : 0;
}

int unit_vector3::is_perpendicular(const unit_vector3& b) const
{
    return std::fabs(dot3(*this, b)) < res_angular3() ? 1 : 0;
}

namespace {

// Two fixed directions in general position; a perpendicular is taken against
// the first unless v lies along it, so the choice depends on v's direction
// alone and repeats from call to call.
const unit_vector3& reference_one()
{
    static const unit_vector3 r = [] {
        unit_vector3 u;
        u.set_normalised(vector3(1.1198765432198765, 0.22298765432198767, 0.33339876543219876));
        return u;
    }();
    return r;
}

const unit_vector3& reference_two()
{
    static const unit_vector3 r = [] {
        unit_vector3 u;
        u.set_normalised(vector3(0.11987654321987655, -1.2229876543219877, -0.33339876543219876));
        return u;
    }();
    return r;
}

}  // namespace

unit_vector3& unit_vector3::set_perpendicular(const vector3& v)
{
    const double r = res_angular3();
    const vector3 c = cross3(v, reference_one());
    // Scaling by v's own squared length makes this a test of angle, whatever the length of v.
    if (dot3(c, c) > r * r * dot3(v, v))
        return set_normalised(c);
    return set_normalised(cross3(v, reference_two()));
}

unit_vector3& unit_vector3::set_normal_of(const unit_vector3& a, const unit_vector3& b)
{
    const double r = res_angular3();
    const vector3 v = cross3(a + b, b - a);
    // The product of sum and difference is twice a x b, hence the 4 on its square. Opposite
    // directions take this branch as well as equal ones.
    if (dot3(v, v) / 4.0 < r * r)
        return set_perpendicular(a);
    return set_normalised(v);
}

int unit_vector3::set_at_angle_to(const unit_vector3& o, double angle)
{
    // The new direction lies in the plane of o and the old direction, on the old
    // direction's side of o.
    const double r = res_angular3();
    // This is the old direction less its component along o.
    const vector3 w = cross3(o, cross3(*this, o));
    const double lw = w.length();
    unit_vector3 side;
    if (lw >= r)
        side.set_normalised(w);
    else
        side.set_perpendicular(o);
    // The absolute value keeps the result on the old side even for a negative angle.
    const double s = std::fabs(std::sin(angle));
    unit_vector3 turned;
    turned.set_normalised(std::cos(angle) * o + s * side);
    assign_keep_flag(turned);
    // With a sine near zero the result is o or its opposite, so no cone is left to choose from.
    return s >= r ? 1 : 2;
}

int unit_vector3::set_at_angles_to(const unit_vector3& u1, const unit_vector3& u2, double a,
                                   double b, int side)
{
    // Written as p + g n with n = u1 x u2: the in-plane part p meets both
    // cosines, and the unit length fixes g up to its sign.
    const double r = res_angular3();
    const vector3 n = cross3(u1, u2);
    const double nn = dot3(n, n);
    if (std::sqrt(nn) >= r) {
        const double gb = std::cos(b) / nn;
        const double ga = std::cos(a) / nn;
        const vector3 n_u1 = cross3(n, u1);
        const vector3 u2_n = cross3(u2, n);
        // Since n_u1 is perpendicular to u1 and u2_n to u2, each term sets one cosine without
        // disturbing the other. For u1 = x, u2 = y and both angles 60 degrees, p = (0.5, 0.5, 0),
        // pp = 0.5 and g = 0.707.
        const vector3 p = gb * n_u1 + ga * u2_n;
        const double pp = gb * gb * dot3(n_u1, n_u1) + ga * ga * dot3(u2_n, u2_n) +
                          2.0 * ga * gb * dot3(n_u1, u2_n);
        const double g2 = (1.0 - pp) / nn;
        // Here p alone is longer than 1, so no unit vector fits: with perpendicular axes and both
        // angles 30 degrees, pp = 1.5 and g2 = -0.5. Values within r of zero count as the flat
        // case, where both mirror solutions merge.
        if (g2 < -r)
            return -1;
        double g = g2 >= r ? std::sqrt(g2) : 0.0;
        if (side)
            g = -g;
        unit_vector3 found;
        found.set_normalised(p + g * n);
        assign_keep_flag(found);
        return 2;
    }
    const double d = dot3(u1, u2);
    const double ca = std::cos(a);
    const double cb = std::cos(b);
    // With parallel axes the second angle adds nothing and must agree with the first: equal
    // cosines for equal axes, opposite cosines for opposed ones.
    const bool consistent = d <= -r ? std::fabs(ca + cb) < r : std::fabs(ca - cb) < r;
    if (!consistent)
        return -1;
    return set_at_angle_to(u1, a);
}

int unit_vector3::classes_paired(const unit_vector3& a, const unit_vector3& b)
{
    // Word 0 means no class, so a computed direction pairs with nothing.
    if (a.class_word == 0 || b.class_word == 0)
        return 0;
    return current_classes_paired3(a.class_word, b.class_word);
}

void triple_product_negative(int* out, const vector3& p, const vector3& a, const vector3& b)
{
    *out = dot3(p, cross3(a, b)) < -res_angular3() ? 1 : 0;
}

double sine_between(const unit_vector3& a, const unit_vector3& b)
{
    return std::clamp(cross3(a, b).length(), 0.0, 1.0);
}

double cosine_between(const unit_vector3& a, const unit_vector3& b)
{
    // Rounding can carry the product of two unit vectors just past 1, which an arccosine would not
    // accept.
    return std::clamp(dot3(a, b), -1.0, 1.0);
}

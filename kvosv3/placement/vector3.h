#pragma once
// The value types every 3D computation rests on: vector3, a point or free
// vector, and unit_vector3, a direction that remembers the rigid class of the
// geometry it was read from (class word 0: computed, of no class). Tests on
// lengths use the current linear resolution, tests on directions the current
// angular resolution.

#include <cstdint>

struct line3;
struct plane3;
struct cylinder3;
struct sphere3;

struct vector3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    vector3() = default;
    vector3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

    vector3& set(double x_, double y_, double z_)
    {
        x = x_;
        y = y_;
        z = z_;
        return *this;
    }
    vector3& assign(const vector3& v) { return set(v.x, v.y, v.z); }
    // a x b in the midpoint form ((a + b) / 2) x (b - a), which rounds better
    // for nearly equal a and b.
    vector3& set_cross(const vector3& a, const vector3& b);
    vector3& set_sum(const vector3& a, const vector3& b) { return set(a.x + b.x, a.y + b.y, a.z + b.z); }
    vector3& set_difference(const vector3& a, const vector3& b)
    {
        return set(a.x - b.x, a.y - b.y, a.z - b.z);
    }

    double length() const;
    double distance_to(const vector3& q) const;
    // 1 when shorter than the linear resolution.
    int is_zero() const;
    // 1 when q lies closer than the linear resolution.
    int coincides(const vector3& q) const;
    // With this a point of an axis of unit direction d: the part of q - this
    // perpendicular to d, d x ((q - this) x d).
    vector3& perpendicular_part(vector3& out, const vector3& q, const vector3& d) const;
    // Puts this at distance a from c, along the way it lies from c (along x when
    // it lies on c).
    vector3& move_to_distance_from(const vector3& c, double a);

    // Incidence with the carriers (placement/carriers3.h), within res_l.
    int on_line(const line3& l) const;
    int on_plane(const plane3& p) const;
    int on_cylinder(const cylinder3& c) const;
    int on_sphere(const sphere3& s) const;
    // Puts this at distance a from l, on the side it lies (towards a
    // perpendicular of l when it lies on l).
    vector3& move_to_distance_from_line(const line3& l, double a);
    // Puts this at signed offset a from p along p's normal, above its foot.
    vector3& move_to_plane_offset(const plane3& p, double a);
    // Puts this on the circle where the sphere (centre s, radius r) meets p
    // shifted by a along its normal, at the circle point nearest where it was:
    // 2 on the circle, 3 where they touch, -1 when they do not meet (unchanged).
    int place_on_sphere_and_plane(const plane3& p, double a, const vector3& s, double r);
};

inline vector3 operator+(const vector3& a, const vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector3 operator-(const vector3& a, const vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vector3 operator*(double s, const vector3& a) { return {s * a.x, s * a.y, s * a.z}; }

inline double dot3(const vector3& a, const vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vector3& cross3(vector3& out, const vector3& a, const vector3& b)
{
    return out.set(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline vector3 cross3(const vector3& a, const vector3& b)
{
    vector3 out;
    return cross3(out, a, b);
}

struct unit_vector3 : vector3 {
    std::int32_t class_word = 0;

    unit_vector3() : vector3(0.0, 0.0, 1.0) {}
    unit_vector3(double x_, double y_, double z_, std::int32_t class_word_ = 0)
        : vector3(x_, y_, z_), class_word(class_word_)
    {
    }

    unit_vector3& assign(const unit_vector3& u)
    {
        vector3::assign(u);
        class_word = u.class_word;
        return *this;
    }
    // Takes u's direction; keeps its own class word when non-zero, else u's.
    unit_vector3& assign_keep_flag(const unit_vector3& u)
    {
        vector3::assign(u);
        if (class_word == 0)
            class_word = u.class_word;
        return *this;
    }
    // v / |v| with class word 0; a zero vector gives (0, 0, 1).
    unit_vector3& set_normalised(const vector3& v) { return set_normalised_with_flag(v, 0); }
    unit_vector3& set_normalised_with_flag(const vector3& v, std::int32_t word);

    // 1 when parallel or opposite within the angular resolution.
    int is_parallel(const unit_vector3& b) const;
    int equals(const unit_vector3& b) const;
    int is_perpendicular(const unit_vector3& b) const;

    // A unit direction perpendicular to v, the same on every call for one
    // direction of v; class word 0.
    unit_vector3& set_perpendicular(const vector3& v);
    // unit(a x b); a perpendicular of a when a and b are parallel.
    unit_vector3& set_normal_of(const unit_vector3& a, const unit_vector3& b);
    // Turns this direction in its plane with o to make the angle with o: answers
    // 1 (one of a cone of directions, on the old side) or 2 (the angle fixes it).
    int set_at_angle_to(const unit_vector3& o, double angle);
    // A direction at angle a to u1 and b to u2 (side picks the mirror one):
    // 2 when found, 1 or 2 from set_at_angle_to for parallel u1, u2, -1 when no
    // direction exists.
    int set_at_angles_to(const unit_vector3& u1, const unit_vector3& u2, double a, double b,
                         int side);

    static int same_class(const unit_vector3& a, const unit_vector3& b)
    {
        return a.class_word != 0 && a.class_word == b.class_word ? 1 : 0;
    }
    static int classes_paired(const unit_vector3& a, const unit_vector3& b);
};

// *out = 1 when p . (a x b) < -angular resolution, else 0.
void triple_product_negative(int* out, const vector3& p, const vector3& a, const vector3& b);
// |a x b| clamped to [0, 1].
double sine_between(const unit_vector3& a, const unit_vector3& b);
// a . b clamped to [-1, 1].
double cosine_between(const unit_vector3& a, const unit_vector3& b);

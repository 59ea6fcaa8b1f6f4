#pragma once
// A plane's worth of 2D coordinates perpendicular to a direction: the frame
// (axis1, axis2, normal) is right-handed and orthonormal, axis1 the
// deterministic perpendicular of the normal. vector2d is the 2D value, xform2d
// a 2D rigid motion in those coordinates with the same rotation sense as
// rigid_transform3::set_rotation about the normal.

#include "placement/carriers3.h"

struct vector2d {
    double x = 0.0;
    double y = 0.0;

    vector2d() = default;
    vector2d(double x_, double y_) : x(x_), y(y_) {}

    double length() const;
    // (1, 0) when the length is exactly 0.
    vector2d normalised() const;
    int is_unit() const;
    int is_zero() const;
    int coincides(const vector2d& other) const;
};

class planar_frame {
public:
    planar_frame() = default;
    virtual ~planar_frame() = default;

    // The normal takes the direction (keeping its own non-zero class word).
    void set(const unit_vector3& normal);
    vector2d to_plane(const vector3& v) const;
    virtual vector3 to_space(const vector2d& p) const;
    // The line through to_space(p) along the normal.
    line3 line_through(const vector2d& p) const;

    const unit_vector3& normal() const { return normal_; }
    const unit_vector3& axis1() const { return axis1_; }
    const unit_vector3& axis2() const { return axis2_; }

private:
    unit_vector3 normal_{0.0, 0.0, 1.0};
    unit_vector3 axis1_{1.0, 0.0, 0.0};
    unit_vector3 axis2_{0.0, 1.0, 0.0};
};

// Rows (c, s, tx), (-s, c, ty), (0, 0, 1): (x, y) -> (c x + s y + tx, -s x + c y + ty).
class xform2d {
public:
    xform2d() { set_identity(); }

    void set_identity();
    void set_translation(double tx, double ty);
    // The pair as given (not normalised), no translation.
    void set_rotation(double s, double c);
    // The rotation by the normalised pair about (px, py); the identity when the
    // pair is shorter than the linear resolution.
    void set_rotation_about(double px, double py, double s, double c);
    // The rotation halfway between a's and b's, the translation their mean.
    void set_midway(const xform2d& a, const xform2d& b);
    void set_inverse(const xform2d& other);
    void assign(const xform2d& other) { *this = other; }
    void assign_to(xform2d& other) const { other = *this; }
    void translate(double dx, double dy);
    // this := (rotation about (px, py) by the normalised pair) o this; nothing
    // when the pair is shorter than the linear resolution.
    void rotate_about(double px, double py, double s, double c);
    // other := this o other.
    xform2d& compose_onto(xform2d& other) const;
    vector2d& apply_to_point(vector2d& p) const;
    vector2d& apply_to_direction(vector2d& v) const;
    void get(double& out_s, double& out_c, vector2d& out_t) const;
    int is_identity() const;

    double m[9];
};

#pragma once
// A rigid placement with two scale factors: maps (x, y) to
// (cos*x + sin*y + tx, -sin*x + cos*y + ty). The scales act only on radii.

#include "model/vector2.h"

struct transform2 {
    double cos = 1.0;
    double sin = 0.0;
    double tx = 0.0;
    double ty = 0.0;
    double scale1 = 1.0;  // circle radius, ellipse major radius
    double scale2 = 1.0;  // ellipse minor radius

    transform2() = default;
    // Scales 1, then from_matrix(m, null, null).
    explicit transform2(const double* m);

    void set_identity() { *this = transform2(); }
    // m: row-major, at least six doubles; reads m[0], m[1], m[2], m[5]. A
    // rotation pair of a length other than 1 is normalised.
    void from_matrix(const double* m, const double* s1, const double* s2);
    // Writes the 3x3 matrix (and the scales when asked); answers the change
    // mask: 1 not rigid identity, 2 scale1 changed, 4 scale2 changed (2 and 4
    // only when the matching pointer is given).
    int to_matrix(double* m, double* s1, double* s2) const;
    // This becomes the inverse of t (this and t distinct).
    void set_inverse(const transform2& t);
    void set_translation(const vector2& v);
    // Rotation about c by the unnormalised pair sine s, cosine k; identity when
    // the pair is shorter than res_linear.
    void set_rotation_about(const vector2& c, double s, double k);
    void set_average(const transform2& a, const transform2& b);
    void translate(const vector2& v)
    {
        tx += v.x;
        ty += v.y;
    }
    // Composes the rotation after this placement.
    void rotate_about(const vector2& c, double s, double k);
    void rotate(double angle);
    vector2& apply_to_point(vector2& p) const;
    vector2& apply_to_direction(vector2& d) const;
    // Replaces b by this placement applied after b; answers b.
    transform2& compose_onto(transform2& b) const;
    void add_translation_to(transform2& b) const
    {
        b.tx += tx;
        b.ty += ty;
    }
    int is_rigid_identity() const;
    int has_no_motion() const { return is_rigid_identity(); }
    int is_scale1_identity() const;
    int is_scale2_identity() const;
    int is_identity() const;
    // Writes (tx, ty); answers 1 when sin is below the small tolerance (a half
    // turn counts as a translation).
    int is_translation(vector2& out) const;
    double angle() const;
    vector2 translation() const { return {tx, ty}; }
};

#pragma once
// A rigid motion of space, p -> R p + t, stored as nine doubles: the first two
// columns of R with the translation beside them, row by row (r00 r01 tx,
// r10 r11 ty, r20 r21 tz). The third column is column 0 x column 1, computed
// when needed.
//
// Rotation sense: every (axis u, sine s, cosine c) builds the transpose of the
// right-handed axis-angle matrix, so u = z, s = 1, c = 0 maps x to -y.
// (A o B) applies B first, then A.

#include "placement/vector3.h"

struct line3;
class planar_frame;
class xform2d;

class rigid_transform3 {
public:
    rigid_transform3() { set_identity(); }

    void set_identity();
    void set_translation(const vector3& v);
    void assign(const rigid_transform3& other) { *this = other; }
    void assign_rotation(const rigid_transform3& other);
    void assign_translation(const rigid_transform3& other);
    // From a 4x4 row-major matrix whose fourth column is the translation; the
    // third column and the last row are ignored.
    void set_from_matrix(const double m[16]);
    rigid_transform3& assign_matrix(const double m[16])
    {
        set_from_matrix(m);
        return *this;
    }
    // The 4x4 row-major matrix, last row (0, 0, 0, 1).
    double* get_matrix(double m[16]) const;

    void set_rotation(const vector3& u, double s, double c);
    // The rotation about the axis through p.
    void set_rotation_about(const vector3& p, const vector3& u, double s, double c);
    // The turn about the axis through p that carries unit direction a onto b;
    // axis (may be null) is the turning axis when a and b are opposite.
    void set_direction_onto(const vector3& p, const unit_vector3& a, const unit_vector3& b,
                            const unit_vector3* axis);
    void set_inverse(const rigid_transform3& other);
    // Rotation halfway from b's rotation to a's, translation the mean of theirs.
    void set_midway(const rigid_transform3& a, const rigid_transform3& b);

    void translate(const vector3& v);
    void translate_between(const vector3& from, const vector3& to);
    // this := (turn about the axis through p by the normalised pair) o this.
    void rotate_about(const vector3& p, const vector3& u, double s, double c);
    // this := (turn about p carrying a onto b) o this.
    void rotate_direction_onto(const vector3& p, const unit_vector3& a, const unit_vector3& b,
                               const unit_vector3* axis);
    // Carries the point of a line onto q, then turns its direction a onto b
    // about q.
    void move_line_onto(const vector3& line_point, const unit_vector3& a, const vector3& q,
                        const unit_vector3& b, const unit_vector3* axis);
    void move_line_onto(const line3& line, const unit_vector3& a, const vector3& q, const unit_vector3& b,
                        const unit_vector3* axis);
    // other := this o other; answers other.
    rigid_transform3& compose_onto(rigid_transform3& other) const;
    // The turn about the frame normal and the in-plane translation of xf.
    void set_from_xform2d(const planar_frame& frame, const xform2d& xf);
    // The 2D motion of a motion that turns about the frame normal.
    void get_xform2d(const planar_frame& frame, xform2d& xf) const;

    vector3& apply_to_point(vector3& p) const;
    vector3& apply_to_direction(vector3& v) const;
    // d := R d renormalised; d keeps its class word.
    unit_vector3& rotate_direction(unit_vector3& d) const;
    vector3& third_column(vector3& out) const;

    int is_identity() const;
    // 1 when the rotation is the identity, with t in *out (out may be null).
    int is_translation(vector3* out) const;
    int changes_direction(const unit_vector3& d) const;
    // 1 when the rotation is a half turn, with its axis in *out_axis.
    int is_half_turn(unit_vector3* out_axis) const;
    // The axis and (sine, cosine) that set_rotation rebuilds this rotation from,
    // and the translation; answers out_t.
    vector3& axis_angle(vector3& out_t, unit_vector3& out_axis, double& out_s, double& out_c) const;
    // The axis of a half turn, from the diagonal of R = 2 u u^T - I.
    unit_vector3 half_turn_axis() const;

    double r00 = 1.0, r01 = 0.0, tx = 0.0;
    double r10 = 0.0, r11 = 1.0, ty = 0.0;
    double r20 = 0.0, r21 = 0.0, tz = 0.0;

private:
    int rotation_is_identity() const;
};

// The angle of a (sine, cosine) pair, in [-pi/2, 3pi/2].
double angle_of(double s, double c);
// 2^i for 0 <= i <= 8, else 0.
int bit_of(int i);

// rigid_transform3: construction, composition, inverse, decomposition and the
// identity tests, checked against rotation matrices built in the test by
// Rodrigues' formula (the engine's sense is their transpose).

#include "kit_fixture.h"

#include "math/constants.h"
#include "placement/rigid_transform3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kit_reference;

// Checks rigid_transform3 by comparing its rotations with axis-angle matrices built apart from it,
// and its other operations by the points and directions they carry. The helpers read a motion
// through get_matrix as 16 numbers in rows, and engine_sense brings the reference matrix into the
// transform's sense of rotation. Many cases use random motions, while singular ones such as no
// turn, half turns and opposite directions are set up on purpose. Order matters in the composition
// tests: a.compose_onto(b) leaves in b the motion that does b first and then a.
class RigidMotion3 : public kit_test {
protected:
    // The engine's rotation for (axis, angle) as an independent matrix.
    static matrix3 engine_sense(const vector3& u, double angle)
    {
        return transpose(right_handed_rotation(u, angle));
    }
    static void expect_rotation(const rigid_transform3& m, const matrix3& r, double tol)
    {
        // The matrix is stored by rows, so entry (i, j) of the rotation is at 4 * i + j and the
        // shift is at 3, 7 and 11.
        double rows[16];
        m.get_matrix(rows);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(rows[4 * i + j], r[i][j], tol) << i << "," << j;
    }
    static void expect_same(const rigid_transform3& a, const rigid_transform3& b, double tol)
    {
        double ma[16], mb[16];
        a.get_matrix(ma);
        b.get_matrix(mb);
        // A tolerance of 0.0 asks for equal numbers, which some callers use to show that a motion
        // was left untouched.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(ma[k], mb[k], tol) << k;
    }
    rigid_transform3 random_motion()
    {
        rigid_transform3 m;
        const unit_vector3 u = random_direction();
        const double angle = uniform(-3.0, 3.0);
        // The rotation has to come first, because set_rotation starts afresh and would drop a
        // shift made before it.
        m.set_rotation(u, std::sin(angle), std::cos(angle));
        m.translate(random_vector());
        return m;
    }
};

TEST_F(RigidMotion3, RotationSenseIsTheTransposedAxisAngleMatrix)
{
    rigid_transform3 m;
    // The arguments are the sine and the cosine, so 1 and 0 make a quarter turn. In the engine's
    // sense it sends x to -y, where a right-handed turn about z would give +y.
    m.set_rotation(vector3(0, 0, 1), 1.0, 0.0);
    vector3 p(1, 0, 0);
    m.apply_to_point(p);
    EXPECT_NEAR(distance(p, vector3(0, -1, 0)), 0.0, 1e-15);
    vector3 t;
    unit_vector3 axis;
    double s = 0.0, c = 0.0;
    m.axis_angle(t, axis, s, c);
    EXPECT_NEAR(distance(axis, vector3(0, 0, 1)), 0.0, 1e-15);
    EXPECT_NEAR(s, 1.0, 1e-15);
    EXPECT_NEAR(c, 0.0, 1e-15);
    for (int i = 0; i < 100; ++i) {
        const unit_vector3 u = random_direction();
        const double angle = uniform(-3.1, 3.1);
        rigid_transform3 r;
        r.set_rotation(u, std::sin(angle), std::cos(angle));
        expect_rotation(r, engine_sense(u, angle), 1e-14);
        const vector3 q = random_vector();
        rigid_transform3 about;
        about.set_rotation_about(q, u, std::sin(angle), std::cos(angle));
        vector3 fixed = q;
        about.apply_to_point(fixed);
        EXPECT_NEAR(distance(fixed, q), 0.0, 1e-13);
        vector3 other = q + u;  // a point of the axis stays too
        about.apply_to_point(other);
        EXPECT_NEAR(distance(other, q + u), 0.0, 1e-13);
    }
}

TEST_F(RigidMotion3, AxisAngleGivesBackWhatSetRotationRebuilds)
{
    for (int i = 0; i < 300; ++i) {
        const unit_vector3 u = random_direction();
        // A turn by an angle about u equals the turn by minus that angle about -u. Positive angles
        // make u itself the expected answer, and the margin of 0.001 keeps away from no turn and
        // the half turn, where the axis or its sign is not determined.
        const double angle = uniform(0.001, kvo_pi - 0.001);
        rigid_transform3 m;
        m.set_rotation(u, std::sin(angle), std::cos(angle));
        m.translate(random_vector());
        vector3 t;
        unit_vector3 axis;
        double s = 0.0, c = 0.0;
        m.axis_angle(t, axis, s, c);
        EXPECT_NEAR(distance(axis, u), 0.0, 1e-9);
        EXPECT_NEAR(s, std::sin(angle), 1e-12);
        EXPECT_NEAR(c, std::cos(angle), 1e-12);
        EXPECT_EQ(t.x, m.tx);
        rigid_transform3 rebuilt;
        rebuilt.set_rotation(axis, s, c);
        expect_rotation(rebuilt, engine_sense(u, angle), 1e-9);
    }
}

TEST_F(RigidMotion3, AxisAngleOfTheIdentityAndOfHalfTurns)
{
    rigid_transform3 identity;
    vector3 t;
    unit_vector3 axis;
    // The value 9 is neither a sine nor a cosine, so an output left unwritten would be noticed.
    double s = 9.0, c = 9.0;
    identity.axis_angle(t, axis, s, c);
    // The identity has no axis of its own; z with sine 0 and cosine 1 is the fixed answer.
    EXPECT_EQ(axis.z, 1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(identity.is_half_turn(nullptr), 0);

    // Half turns about axes in every octant, about coordinate axes and about
    // axes with one zero component: axis_angle must name an axis of the same
    // half turn (u or -u).
    const vector3 axes[] = {{0, 1, 0},     {1, 0, 0},    {0, 0, 1},   {0, -0.6, 0.8}, {-0.6, 0, 0.8},
                            {0.6, 0, 0.8}, {0.6, -0.8, 0}, {-1, 2, 3}, {1, -2, -3},    {-1, -1, 0.5}};
    for (const vector3& raw : axes) {
        unit_vector3 u;
        u.set_normalised(raw);
        rigid_transform3 half;
        half.set_rotation(u, 0.0, -1.0);
        unit_vector3 found;
        s = 9.0, c = 9.0;
        half.axis_angle(t, found, s, c);
        EXPECT_EQ(s, 0.0);
        EXPECT_NEAR(c, -1.0, 1e-15);
        EXPECT_NEAR(std::fabs(dot(found, u)), 1.0, 1e-12) << raw.x << " " << raw.y << " " << raw.z;
        rigid_transform3 rebuilt;
        rebuilt.set_rotation(found, s, c);
        expect_same(rebuilt, half, 1e-12);
        unit_vector3 half_axis;
        EXPECT_EQ(half.is_half_turn(&half_axis), 1);
        // Here the sign counts too: is_half_turn must choose the same one of u and -u as
        // axis_angle did.
        EXPECT_NEAR(distance(half_axis, found), 0.0, 1e-15);
    }
    rigid_transform3 about_y;
    about_y.set_rotation(vector3(0, 1, 0), 0.0, -1.0);
    about_y.axis_angle(t, axis, s, c);
    EXPECT_NEAR(distance(axis, vector3(0, 1, 0)), 0.0, 1e-15);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(c, -1.0);
    rigid_transform3 quarter;
    quarter.set_rotation(vector3(0, 1, 0), 1.0, 0.0);
    EXPECT_EQ(quarter.is_half_turn(nullptr), 0);
}

TEST_F(RigidMotion3, MatrixRoundTripIsExact)
{
    for (int i = 0; i < 50; ++i) {
        const rigid_transform3 m = random_motion();
        double rows[16];
        m.get_matrix(rows);
        EXPECT_EQ(rows[12], 0.0);
        EXPECT_EQ(rows[15], 1.0);
        rigid_transform3 back;
        back.set_from_matrix(rows);
        // The comparisons are exact because storing and reading back should copy the numbers
        // without arithmetic.
        EXPECT_EQ(back.r00, m.r00);
        EXPECT_EQ(back.r01, m.r01);
        EXPECT_EQ(back.r10, m.r10);
        EXPECT_EQ(back.r11, m.r11);
        EXPECT_EQ(back.r20, m.r20);
        EXPECT_EQ(back.r21, m.r21);
        EXPECT_EQ(back.tx, m.tx);
        EXPECT_EQ(back.ty, m.ty);
        EXPECT_EQ(back.tz, m.tz);
        // The third column comes from the first two.
        vector3 p = random_vector(), q = p;
        m.apply_to_point(p);
        // This takes the third column from the matrix (entries 2, 6 and 10), so the point test
        // compares the column written out by get_matrix with what apply_to_point uses.
        const matrix3 r{{{rows[0], rows[1], rows[2]}, {rows[4], rows[5], rows[6]}, {rows[8], rows[9], rows[10]}}};
        q = kit_reference::multiply(r, q) + vector3(rows[3], rows[7], rows[11]);
        EXPECT_NEAR(distance(p, q), 0.0, 1e-12);
    }
}

TEST_F(RigidMotion3, DirectionOntoTurnsAOntoB)
{
    for (int i = 0; i < 200; ++i) {
        const unit_vector3 a = random_direction();
        unit_vector3 b = random_direction();
        // The remainder of i by 4 picks the case: 0 takes two random directions, 1 opposite ones
        // without an axis, 2 opposite ones with a given axis, and 3 equal ones.
        const unit_vector3* axis = nullptr;
        unit_vector3 given;
        if (i % 4 == 1)
            b = unit_vector3(-a.x, -a.y, -a.z);
        if (i % 4 == 2) {
            b = unit_vector3(-a.x, -a.y, -a.z);
            given.set_perpendicular(random_vector());
            // Taking away the part along a leaves a vector perpendicular to a. That is needed
            // because a half turn sends a to -a just when its axis is perpendicular to a.
            given.set_normalised(given - dot(given, a) * a);
            axis = &given;
        }
        if (i % 4 == 3)
            b = a;
        const vector3 p = random_vector();
        rigid_transform3 m;
        m.set_direction_onto(p, a, b, axis);
        vector3 image = a;
        m.apply_to_direction(image);
        EXPECT_NEAR(distance(image, b), 0.0, 1e-12) << i;
        // The turn is about an axis through p, so p itself must not move.
        vector3 fixed = p;
        m.apply_to_point(fixed);
        EXPECT_NEAR(distance(fixed, p), 0.0, 1e-12);
        if (axis) {  // a half turn about the given axis
            vector3 on_axis = *axis;
            m.apply_to_direction(on_axis);
            EXPECT_NEAR(distance(on_axis, *axis), 0.0, 1e-12);
        }
        if (i % 4 == 3) {
            EXPECT_EQ(m.is_identity(), 1);
        }
        // Composing the same turn onto another motion.
        rigid_transform3 before = random_motion(), composed = before;
        // rotate_direction_onto adds the turn to what the motion already does, so it must match
        // composing the separate turn m after it.
        composed.rotate_direction_onto(p, a, b, axis);
        rigid_transform3 expected = before;
        m.compose_onto(expected);
        expect_same(composed, expected, 1e-11);
    }
    // Opposite without an axis: a half turn about the deterministic perpendicular.
    const unit_vector3 a(0, 0, 1), b(0, 0, -1);
    rigid_transform3 m;
    m.set_direction_onto(vector3(), a, b, nullptr);
    unit_vector3 perpendicular;
    perpendicular.set_perpendicular(a);
    vector3 image = perpendicular;
    m.apply_to_direction(image);
    EXPECT_NEAR(distance(image, perpendicular), 0.0, 1e-15);
}

TEST_F(RigidMotion3, ComposeInverseAndApplication)
{
    rigid_transform3 rotation, translation;
    rotation.set_rotation(random_direction(), std::sin(0.7), std::cos(0.7));
    const vector3 v(1, -2, 3);
    translation.set_translation(v);
    rigid_transform3 composed = rotation;
    translation.compose_onto(composed);  // rotation first, then the translation
    for (int i = 0; i < 20; ++i) {
        vector3 p = random_vector(), expected = p;
        composed.apply_to_point(p);
        rotation.apply_to_point(expected);
        // The rotation comes first, giving R p + v. In the opposite order the result would be R (p
        // + v), which differs by the turn of v.
        EXPECT_NEAR(distance(p, expected + v), 0.0, 1e-13);
    }
    for (int i = 0; i < 50; ++i) {
        const rigid_transform3 m = random_motion();
        rigid_transform3 inverse;
        inverse.set_inverse(m);
        rigid_transform3 both = m;
        inverse.compose_onto(both);
        // This shows that the rotation has cancelled. The shift is tested by the point sent there
        // and back below.
        EXPECT_EQ(both.is_translation(nullptr), 1);
        vector3 p = random_vector(), q = p;
        m.apply_to_point(q);
        inverse.apply_to_point(q);
        EXPECT_NEAR(distance(p, q), 0.0, 1e-12);
        rigid_transform3 self = m;
        // Source and destination are the same object, so set_inverse must not read a field it has
        // already overwritten.
        self.set_inverse(self);
        expect_same(self, inverse, 0.0);
        unit_vector3 d = random_direction();
        // class_word is a label carried with the direction, and turning the direction must not
        // lose it.
        d.class_word = 6;
        m.rotate_direction(d);
        EXPECT_EQ(d.class_word, 6);
        EXPECT_NEAR(length(d), 1.0, 1e-15);
    }
}

TEST_F(RigidMotion3, IdentityAndTranslationTests)
{
    const double res_l = current_context3().res_linear;
    const double res_a = current_context3().res_angular;
    rigid_transform3 m;
    EXPECT_EQ(m.is_identity(), 1);
    // The limit of is_identity lies below the resolution itself: a shift of 0.05 res_l still
    // passes and 0.2 res_l does not.
    m.set_translation(vector3(0.05 * res_l, 0, 0));
    EXPECT_EQ(m.is_identity(), 1);
    m.set_translation(vector3(0, 0.2 * res_l, 0));
    EXPECT_EQ(m.is_identity(), 0);
    vector3 t;
    EXPECT_EQ(m.is_translation(&t), 1);
    EXPECT_EQ(t.y, 0.2 * res_l);
    // For so small an angle the sine stands for the angle and the cosine is 1. The earlier shift
    // of 0.2 res_l was too big for an identity, so this result also shows that set_rotation clears
    // the shift.
    m.set_rotation(vector3(0, 0, 1), 0.05 * res_a, 1.0);
    EXPECT_EQ(m.is_identity(), 1);
    m.set_rotation(vector3(0, 0, 1), 0.5 * res_a, 1.0);
    EXPECT_EQ(m.is_identity(), 0);
    // The sevens show that is_translation leaves its output alone when it answers 0.
    t.set(7, 7, 7);
    EXPECT_EQ(m.is_translation(&t), 0);
    EXPECT_EQ(t.x, 7.0);
    const unit_vector3 z(0, 0, 1), x(1, 0, 0);
    m.set_rotation(vector3(0, 0, 1), std::sin(0.1), std::cos(0.1));
    EXPECT_EQ(m.changes_direction(z), 0);
    EXPECT_EQ(m.changes_direction(x), 1);
}

TEST_F(RigidMotion3, RotateAboutNormalisesThePairAndIgnoresNoTurnAndNoAngle)
{
    const vector3 p(1, 2, 3);
    const unit_vector3 u(0, 1, 0);
    rigid_transform3 m = random_motion(), original = m;
    m.rotate_about(p, u, 0.0, 1.0);
    expect_same(m, original, 0.0);
    m.rotate_about(p, u, 0.0, 0.0);  // names no angle: unchanged, no NaN
    expect_same(m, original, 0.0);
    // The squares of these values underflow to zero, so the pair has no usable length to divide by
    // and counts as no angle, like (0, 0).
    m.rotate_about(p, u, 1e-300, -1e-300);
    expect_same(m, original, 0.0);
    // The sine is 0 here just as for no turn, so the cosine has to tell the two apart.
    m.rotate_about(p, u, 0.0, -1.0);  // a half turn
    rigid_transform3 half;
    half.set_rotation_about(p, u, 0.0, -1.0);
    rigid_transform3 expected = original;
    half.compose_onto(expected);
    expect_same(m, expected, 1e-13);
    rigid_transform3 scaled = original;
    // Both values are 3 times too large. Once normalised they give the turn by 0.4.
    scaled.rotate_about(p, u, 3.0 * std::sin(0.4), 3.0 * std::cos(0.4));
    rigid_transform3 turn;
    turn.set_rotation_about(p, u, std::sin(0.4), std::cos(0.4));
    expected = original;
    turn.compose_onto(expected);
    expect_same(scaled, expected, 1e-13);
}

TEST_F(RigidMotion3, MoveLineOntoCarriesPointAndDirection)
{
    for (int i = 0; i < 50; ++i) {
        const vector3 point = random_vector(), q = random_vector();
        const unit_vector3 a = random_direction(), b = random_direction();
        rigid_transform3 m;
        m.move_line_onto(point, a, q, b, nullptr);
        vector3 moved = point, turned = a;
        m.apply_to_point(moved);
        m.apply_to_direction(turned);
        // The point must land on q itself, not just somewhere on the target line.
        EXPECT_NEAR(distance(moved, q), 0.0, 1e-12);
        EXPECT_NEAR(distance(turned, b), 0.0, 1e-12);
    }
}

TEST_F(RigidMotion3, MidwayBetweenTwoTurnsAboutOneAxis)
{
    for (int i = 0; i < 50; ++i) {
        const unit_vector3 u = random_direction();
        // The angles differ by less than 3, which is below pi, so the short way between the turns
        // passes through their mean: 1.0 and -0.4 give 0.3. Shifts are averaged separately.
        const double alpha = uniform(-1.5, 1.5), beta = uniform(-1.5, 1.5);
        rigid_transform3 a, b;
        a.set_rotation(u, std::sin(alpha), std::cos(alpha));
        b.set_rotation(u, std::sin(beta), std::cos(beta));
        const vector3 ta = random_vector(), tb = random_vector();
        a.translate(ta);
        b.translate(tb);
        rigid_transform3 mid;
        mid.set_midway(a, b);
        expect_rotation(mid, engine_sense(u, (alpha + beta) / 2.0), 1e-9);
        EXPECT_NEAR(distance(vector3(mid.tx, mid.ty, mid.tz), 0.5 * (ta + tb)), 0.0, 1e-12);
    }
    rigid_transform3 same;
    same.set_rotation(vector3(1, 0, 0), std::sin(0.3), std::cos(0.3));
    rigid_transform3 mid;
    // Between equal motions there is no turn and hence no axis to halve about, and the result must
    // still be the motion itself.
    mid.set_midway(same, same);
    expect_same(mid, same, 1e-12);
}

TEST(RigidMotion3Free, AngleOfAndBitOf)
{
    // A plain TEST has no fixture behind it, so it makes its own scope.
    resolution_scope scope;
    EXPECT_EQ(angle_of(0.0, -1.0), kvo_pi);
    EXPECT_EQ(angle_of(1.0, 0.0), kvo_half_pi);
    EXPECT_EQ(angle_of(-1.0, 0.0), -kvo_half_pi);
    EXPECT_EQ(angle_of(0.0, 1.0), 0.0);
    EXPECT_NEAR(angle_of(std::sin(2.5), std::cos(2.5)), 2.5, 1e-14);
    EXPECT_NEAR(angle_of(std::sin(-0.5), std::cos(-0.5)), -0.5, 1e-15);
    // The sine comes first and the result is not folded into -pi to pi: 4.0 comes back as 4.0 and
    // not as 4.0 - 2 pi, about -2.28, while -0.5 stays negative.
    EXPECT_NEAR(angle_of(std::sin(4.0), std::cos(4.0)), 4.0, 1e-14);  // up to 3pi/2
    for (int i = 0; i <= 8; ++i)
        EXPECT_EQ(bit_of(i), 1 << i);
    // Numbers outside 0 to 8 give 0. They must be caught before the shift, since shifting an int
    // by a negative count or by more than its width is undefined in C++.
    EXPECT_EQ(bit_of(-1), 0);
    EXPECT_EQ(bit_of(9), 0);
    EXPECT_EQ(bit_of(1 << 20), 0);
}

}  // namespace

// vector3 and unit_vector3: normalising, the direction tests, the deterministic
// perpendicular and the direction constructions, checked against angles and
// products computed independently.

#include "kit_fixture.h"

#include "math/constants.h"
#include "placement/vector3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace kit_reference;

// Compares the vector and direction operations with formulas from the reference helpers, using
// hand-picked edge cases and random samples from the fixture. Besides coordinates, the tests watch
// two other results: the integer answers that tell how a direction was found or that none exists,
// and the class word, which some operations clear and others keep. Tolerance tests place their
// inputs just inside and just outside the resolution in force, which they read from the current
// context or set for their own scope.
class Vectors3 : public kit_test {};

struct normalise_case {
    vector3 in;
    vector3 out;
};

TEST_F(Vectors3, NormalisingScalesAnyNonZeroVectorAndSendsZeroToZ)
{
    // The rows show that no small length is treated as zero: (3e-9, 4e-9, 0) has length 5e-9 and
    // gives (0.6, 0.8, 0), and 1e-150 still has the square 1e-300. Only a squared length of
    // exactly 0 falls back to z.
    const normalise_case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},
        {{0, 0, 1e-10}, {0, 0, 1}},
        {{3e-9, 4e-9, 0}, {0.6, 0.8, 0}},
        {{0, -2, 0}, {0, -1, 0}},
        {{1e-150, 0, 0}, {1, 0, 0}},
        {{1e-300, 0, 0}, {0, 0, 1}},  // its square underflows to exactly 0
    };
    for (const normalise_case& c : cases) {
        // Starting from x with class word 9 makes sure that a z result and a cleared class word
        // come from the call and are not left over.
        unit_vector3 u(1, 0, 0, 9);
        u.set_normalised(c.in);
        EXPECT_NEAR(u.x, c.out.x, 1e-15);
        EXPECT_NEAR(u.y, c.out.y, 1e-15);
        EXPECT_NEAR(u.z, c.out.z, 1e-15);
        EXPECT_EQ(u.class_word, 0);
        u.set_normalised_with_flag(c.in, 4);
        EXPECT_EQ(u.class_word, 4);
    }
}

TEST_F(Vectors3, ParallelEqualAndPerpendicularTestsUseTheAngularResolution)
{
    const double r = current_context3().res_angular;
    const unit_vector3 z(0, 0, 1);
    // Half the resolution must pass and twice the resolution must fail, which pins the limit
    // without testing the exact boundary, where rounding would decide.
    for (double factor : {0.5, 2.0}) {
        const double t = factor * r;
        const unit_vector3 tilted(std::sin(t), 0, std::cos(t));
        // The same tilted line with its sense reversed: is_parallel ignores the sense, equals does
        // not, so equals answers 0 here for both factors.
        const unit_vector3 opposite_tilted(-std::sin(t), 0, -std::cos(t));
        const int expected = factor < 1.0 ? 1 : 0;
        EXPECT_EQ(z.is_parallel(tilted), expected) << factor;
        EXPECT_EQ(z.is_parallel(opposite_tilted), expected) << factor;
        EXPECT_EQ(z.equals(tilted), expected) << factor;
        EXPECT_EQ(z.equals(opposite_tilted), 0);
        // Tilted by t out of the plane perpendicular to z, so its cosine with z is sin(t), about
        // t.
        const unit_vector3 near_x(std::cos(t), 0, std::sin(t));
        EXPECT_EQ(z.is_perpendicular(near_x), expected) << factor;
    }
    EXPECT_EQ(z.is_parallel(unit_vector3(0, 0, -1)), 1);
    for (int i = 0; i < 50; ++i) {
        const unit_vector3 u = random_direction();
        const unit_vector3 minus(-u.x, -u.y, -u.z);
        EXPECT_EQ(u.is_parallel(minus), 1);
        EXPECT_EQ(u.is_parallel(u), 1);
    }
}

TEST_F(Vectors3, SetPerpendicularIsUnitPerpendicularAndRepeatable)
{
    const vector3 r1(1.1198765432198765, 0.22298765432198767, 0.33339876543219876);
    // The multiples of r1 show that length does not matter. The axis vectors are there because a
    // construction that crosses the input with a fixed axis would get zero when the two coincide.
    std::vector<vector3> inputs = {r1, 3.0 * r1, 1e-6 * r1, {0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 200; ++i)
        inputs.push_back(random_vector());
    for (const vector3& v : inputs) {
        unit_vector3 p;
        p.class_word = 5;
        p.set_perpendicular(v);
        EXPECT_EQ(p.class_word, 0);
        EXPECT_NEAR(length(p), 1.0, 1e-15);
        // Dividing by the length turns the product into a cosine, so the same tolerance is as
        // strict for the 1e-6 multiple as for the long inputs.
        EXPECT_NEAR(dot(p, v) / length(v), 0.0, 1e-14);
        unit_vector3 again, scaled;
        again.set_perpendicular(v);
        scaled.set_perpendicular(7.5 * v);
        // The same input must give identical coordinates, hence the exact comparison; the scaled
        // input gets a tolerance because 7.5 * v is itself rounded.
        EXPECT_EQ(again.x, p.x);
        EXPECT_EQ(again.y, p.y);
        EXPECT_EQ(again.z, p.z);
        EXPECT_NEAR(distance(scaled, p), 0.0, 1e-15);
    }
    unit_vector3 of_zero(1, 0, 0);
    of_zero.set_perpendicular(vector3(0, 0, 0));
    EXPECT_EQ(of_zero.z, 1.0);
}

TEST_F(Vectors3, NormalOfTwoDirections)
{
    for (int i = 0; i < 100; ++i) {
        const unit_vector3 a = random_direction(), b = random_direction();
        unit_vector3 n;
        n.set_normal_of(a, b);
        const vector3 c = cross3(a, b);
        // The sign counts as well: the opposite normal would be at distance 2, so swapping a and b
        // would fail.
        EXPECT_NEAR(distance(n, (1.0 / length(c)) * c), 0.0, 1e-12);
        unit_vector3 same, perpendicular;
        // A direction crossed with itself gives no normal, and the result must then equal
        // set_perpendicular(a) exactly.
        same.set_normal_of(a, a);
        perpendicular.set_perpendicular(a);
        EXPECT_EQ(same.x, perpendicular.x);
        EXPECT_EQ(same.y, perpendicular.y);
        EXPECT_EQ(same.z, perpendicular.z);
    }
}

TEST_F(Vectors3, DirectionAtAnAngleToAReference)
{
    const unit_vector3 o(0, 0, 1);
    unit_vector3 t(1, 1, 1, 7);
    t.set_normalised_with_flag(vector3(1, 1, 1), 7);
    unit_vector3 zero_angle = t;
    // At angle 0 the cone about o shrinks to o itself, the old direction has no say, and the
    // answer is 2; an answer of 1 means the old direction chose the side.
    EXPECT_EQ(zero_angle.set_at_angle_to(o, 0.0), 2);
    EXPECT_NEAR(distance(zero_angle, o), 0.0, 1e-15);
    EXPECT_EQ(zero_angle.class_word, 7);
    unit_vector3 right_angle = t;
    EXPECT_EQ(right_angle.set_at_angle_to(o, kvo_half_pi), 1);
    // Without its part along o, (1, 1, 1) leaves (1, 1, 0), which at unit length is (sqrt(0.5),
    // sqrt(0.5), 0).
    EXPECT_NEAR(distance(right_angle, vector3(std::sqrt(0.5), std::sqrt(0.5), 0)), 0.0, 1e-15);
    for (int i = 0; i < 200; ++i) {
        const unit_vector3 ref = random_direction();
        const unit_vector3 old = random_direction();
        const double theta = uniform(0.0, kvo_pi);
        unit_vector3 turned = old;
        const int answer = turned.set_at_angle_to(ref, theta);
        EXPECT_EQ(answer, std::fabs(std::sin(theta)) >= 1e-11 ? 1 : 2);
        EXPECT_NEAR(angle_between(turned, ref), theta, 1e-12);
        // In the plane of ref and the old direction, on the old direction's side.
        const vector3 normal = cross3(ref, old);
        EXPECT_NEAR(dot(turned, normal) / length(normal), 0.0, 1e-12);
        const vector3 old_part = old - dot(old, ref) * ref;
        const vector3 new_part = turned - dot(turned, ref) * ref;
        // Near 0 and pi the part of the result across ref almost vanishes and rounding could
        // decide the sign of the product.
        if (std::sin(theta) > 1e-6) {
            EXPECT_GT(dot(old_part, new_part), 0.0);
        }
    }
}

// Whether a direction at angles a and b to two directions theta apart exists:
// the spherical triangle inequalities.
bool angles_reachable(double a, double b, double theta)
{
    // For a = 0.5 and b = 0.7, theta must lie between 0.2 and 1.2. The second upper bound matters
    // for wide angles: with a = b = 3 the sum is 6, but the two directions can be at most 2 pi -
    // 6, about 0.28, apart.
    return std::fabs(a - b) <= theta && theta <= std::min(a + b, 2 * kvo_pi - a - b);
}

TEST_F(Vectors3, DirectionAtAnglesToTwoDirections)
{
    int found = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        const unit_vector3 u1 = random_direction(), u2 = random_direction();
        double a, b;
        // Angles measured from an actual direction are certain to be reachable; the odd rounds
        // draw them freely and so supply the refused cases.
        if (i % 2 == 0) {  // from a known direction
            const unit_vector3 t = random_direction();
            a = angle_between(t, u1);
            b = angle_between(t, u2);
        } else {
            a = uniform(0.0, kvo_pi);
            b = uniform(0.0, kvo_pi);
        }
        const double theta = angle_between(u1, u2);
        // Keep away from the boundary where the answer turns on rounding.
        const double margin = std::min({std::fabs(theta - std::fabs(a - b)),
                                        std::fabs(std::min(a + b, 2 * kvo_pi - a - b) - theta)});
        if (margin < 1e-6)
            continue;
        // Both sides must meet both angles; the test does not say which solution belongs to which
        // side.
        for (int side : {0, 1}) {
            unit_vector3 out(0, 0, 1, 3);
            const int answer = out.set_at_angles_to(u1, u2, a, b, side);
            if (angles_reachable(a, b, theta)) {
                ASSERT_EQ(answer, 2);
                EXPECT_NEAR(angle_between(out, u1), a, 1e-7);
                EXPECT_NEAR(angle_between(out, u2), b, 1e-7);
                EXPECT_NEAR(length(out), 1.0, 1e-14);
                EXPECT_EQ(out.class_word, 3);
                ++found;
            } else {
                EXPECT_EQ(answer, -1);
                ++refused;
            }
        }
    }
    // These floors keep the test from passing on nothing, should the margin skip too many samples
    // or one branch hardly ever run.
    EXPECT_GT(found, 200);
    EXPECT_GT(refused, 50);
}

TEST_F(Vectors3, DirectionAtAnglesToParallelDirections)
{
    const unit_vector3 u(0, 0, 1), minus(0, 0, -1);
    unit_vector3 out(1, 0, 0);
    // With equal directions theta is 0, so only equal angles can be met, and 0.5 against 0.7 is
    // refused.
    EXPECT_EQ(out.set_at_angles_to(u, u, 0.5, 0.7, 0), -1);
    EXPECT_EQ(out.set_at_angles_to(u, u, 0.5, 0.5, 0), 1);
    EXPECT_NEAR(angle_between(out, u), 0.5, 1e-15);
    EXPECT_GT(out.x, 0.0);  // the cone member on out's side
    // Opposite directions need angles that add up to pi: 0.5 and pi - 0.5 do, 0.5 and 0.5 in the
    // next call do not.
    EXPECT_EQ(out.set_at_angles_to(u, minus, 0.5, kvo_pi - 0.5, 0), 1);
    EXPECT_EQ(out.set_at_angles_to(u, minus, 0.5, 0.5, 0), -1);
    EXPECT_EQ(out.set_at_angles_to(u, u, 0.0, 0.0, 0), 2);
}

TEST_F(Vectors3, AssignKeepFlagAndClasses)
{
    unit_vector3 seven(1, 0, 0, 7), three(0, 1, 0, 3), zero(0, 0, 1, 0);
    // assign_keep_flag keeps a class word that is not 0, so 7 survives; a target holding 0 takes
    // the 3 of its source. assign copies the word in either case, even a 0.
    unit_vector3 target = seven;
    target.assign_keep_flag(three);
    EXPECT_EQ(target.class_word, 7);
    EXPECT_EQ(target.y, 1.0);
    target = zero;
    target.assign_keep_flag(three);
    EXPECT_EQ(target.class_word, 3);
    target.assign(zero);
    EXPECT_EQ(target.class_word, 0);
    EXPECT_EQ(unit_vector3::same_class(three, unit_vector3(1, 0, 0, 3)), 1);
    // Class 0 means no class, so it does not match even itself, and it pairs with nothing in
    // either order.
    EXPECT_EQ(unit_vector3::same_class(zero, zero), 0);
    EXPECT_EQ(unit_vector3::same_class(three, seven), 0);
    EXPECT_EQ(unit_vector3::classes_paired(zero, three), 0);
    EXPECT_EQ(unit_vector3::classes_paired(three, zero), 0);
}

TEST_F(Vectors3, ProductsDistancesAndMoves)
{
    for (int i = 0; i < 100; ++i) {
        const vector3 a = random_vector(), b = random_vector();
        vector3 c;
        c.set_cross(a, b);
        EXPECT_NEAR(distance(c, cross3(a, b)), 0.0, 1e-12);
        const unit_vector3 d = random_direction();
        vector3 part;
        a.perpendicular_part(part, b, d);
        // The vector from a to b with its part along d taken out; a is the point the offset is
        // measured from.
        const vector3 expected = (b - a) - dot(b - a, d) * d;
        EXPECT_NEAR(distance(part, expected), 0.0, 1e-12);
        vector3 moved = b;
        moved.move_to_distance_from(a, 2.5);
        EXPECT_NEAR(distance(moved, a), 2.5, 1e-12);
        EXPECT_NEAR(angle_between(moved - a, b - a), 0.0, 1e-7);
        const unit_vector3 e = random_direction();
        // The sine is never negative, as the angle between two directions lies between 0 and pi.
        EXPECT_GE(sine_between(d, e), 0.0);
        EXPECT_NEAR(sine_between(d, e), std::sin(angle_between(d, e)), 1e-12);
        EXPECT_NEAR(cosine_between(d, e), std::cos(angle_between(d, e)), 1e-12);
    }
    vector3 on_centre(1, 2, 3);
    // The point is only 1e-9 from the centre, too close to give a direction, so it moves along x:
    // 1 + 2 = 3, and z becomes the centre's 3 + 1e-9.
    on_centre.move_to_distance_from(vector3(1, 2, 3 + 1e-9), 2.0);
    EXPECT_NEAR(distance(on_centre, vector3(3, 2, 3 + 1e-9)), 0.0, 1e-15);
    const unit_vector3 x(1, 0, 0), y(0, 1, 0);
    const unit_vector3 slightly_long(1 + 1e-15, 0, 0);
    // The plain product here exceeds 1, which would put the value outside the domain of an arc
    // cosine.
    EXPECT_LE(cosine_between(x, slightly_long), 1.0);
    // Starting at -1 exposes a call that writes nothing. As x cross y is z, the first product is
    // -1 and counts as negative; the second, -1e-12, is small enough to count as zero.
    int negative = -1;
    triple_product_negative(&negative, vector3(0, 0, -1), x, y);
    EXPECT_EQ(negative, 1);
    triple_product_negative(&negative, vector3(0, 0, -1e-12), x, y);
    EXPECT_EQ(negative, 0);
}

TEST_F(Vectors3, LengthTestsUseTheLinearResolution)
{
    // The linear resolution is 1e-3 while coarse lives, so offsets of 0.0009 count as zero and
    // 0.0011 do not.
    resolution_scope coarse(1e-3, 1e-6);
    EXPECT_EQ(vector3(0.0009, 0, 0).is_zero(), 1);
    EXPECT_EQ(vector3(0.0011, 0, 0).is_zero(), 0);
    EXPECT_EQ(vector3(1, 1, 1).coincides(vector3(1, 1, 1.0009)), 1);
    EXPECT_EQ(vector3(1, 1, 1).coincides(vector3(1, 1, 1.0011)), 0);
}

}  // namespace

/*
 * Checks the small plane-geometry types on hand-computed numbers: vectors, a rotation and
 * translation carrying two separate scales, a point-collecting box, and the default tolerances.
 * The transform tests build a value by rotating, translating or reading a matrix, then inspect its
 * fields or push points through it. A positive angle turns clockwise throughout, so the matrix
 * rows are (cos, sin, tx) and (-sin, cos, ty). No test sets up a solver system, so
 * tolerance-dependent results rest on the default settings checked at the end.
 */
#include "model/bounding_box.h"
#include "model/engine_settings.h"
#include "model/transform2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

TEST(vector2, operations)
{
    vector2 a(3, 4);
    EXPECT_DOUBLE_EQ(a.length(), 5.0);
    EXPECT_DOUBLE_EQ(a.dot({1, 2}), 11.0);
    EXPECT_DOUBLE_EQ(a.cross({1, 2}), 2.0);
    // The perpendicular is a clockwise quarter turn, (x, y) to (y, -x), matching the turning sense
    // of the transforms.
    vector2 p = a.perpendicular();
    EXPECT_EQ(p.x, 4.0);
    EXPECT_EQ(p.y, -3.0);
    vector2 s(2, 2);
    // Scaling moves each coordinate away from the centre: 1 + 3 * (2 - 1) = 4.
    s.scale_about(3, {1, 1});
    EXPECT_EQ(s.x, 4.0);
    EXPECT_EQ(s.y, 4.0);
    vector2 u = unit_vector(a);
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.y, 0.8);
    vector2 z = unit_vector({1e-16, 0});
    EXPECT_EQ(z.x, 1.0);
    EXPECT_EQ(z.y, 0.0);
    vector2 n = -a + 2.0 * a;
    EXPECT_EQ(n.x, 3.0);
    EXPECT_EQ(n.y, 4.0);
}

TEST(transform2, point_and_direction_maps)
{
    transform2 t;
    t.cos = 0.0;
    t.sin = 1.0;
    t.tx = 10.0;
    t.ty = 20.0;
    vector2 p(1, 2);
    t.apply_to_point(p);
    EXPECT_DOUBLE_EQ(p.x, 12.0);  // cos*x + sin*y + tx
    EXPECT_DOUBLE_EQ(p.y, 19.0);  // -sin*x + cos*y + ty
    // A direction takes the rotation without tx and ty, so the same input gives (2, -1) where the
    // point gave (12, 19).
    vector2 d(1, 2);
    t.apply_to_direction(d);
    EXPECT_DOUBLE_EQ(d.x, 2.0);
    EXPECT_DOUBLE_EQ(d.y, -1.0);
}

TEST(transform2, rotate_of_identity_maps_unit_x_clockwise)
{
    for (double theta : {0.3, pi / 2, 2.0, -1.0}) {
        transform2 t;
        t.rotate(theta);
        EXPECT_NEAR(t.cos, std::cos(theta), 1e-15);
        EXPECT_NEAR(t.sin, std::sin(theta), 1e-15);
        EXPECT_NEAR(t.tx, 0.0, 1e-15);
        EXPECT_NEAR(t.ty, 0.0, 1e-15);
        vector2 p(1, 0);
        t.apply_to_point(p);
        EXPECT_NEAR(p.x, std::cos(theta), 1e-15);
        EXPECT_NEAR(p.y, -std::sin(theta), 1e-15);
    }
}

TEST(transform2, rotation_about_a_point_keeps_it_and_degenerates_to_identity)
{
    transform2 t;
    // The sine comes before the cosine. The pair (3, 4) has length 5 and is divided down to 0.6
    // and 0.8.
    t.set_rotation_about({2, 3}, 3.0, 4.0);  // unnormalised pair
    EXPECT_DOUBLE_EQ(t.cos, 0.8);
    EXPECT_DOUBLE_EQ(t.sin, 0.6);
    vector2 c(2, 3);
    t.apply_to_point(c);
    EXPECT_NEAR(c.x, 2.0, 1e-15);
    EXPECT_NEAR(c.y, 3.0, 1e-15);
    // A zero pair has no direction to normalise, and the result is the identity even though t held
    // a rotation before.
    t.set_rotation_about({2, 3}, 0.0, 0.0);
    EXPECT_TRUE(t.is_identity());
}

TEST(transform2, compose_adds_angles_and_inverse_gives_rigid_identity)
{
    transform2 a, b;
    a.rotate(0.4);
    b.rotate(0.7);
    // The argument is the one changed: b becomes the combined transform, 0.4 + 0.7 = 1.1.
    a.compose_onto(b);
    EXPECT_NEAR(b.angle(), 1.1, 1e-15);

    transform2 t;
    t.rotate_about({5, -2}, std::sin(1.3), std::cos(1.3));
    t.translate({7, 11});
    t.scale1 = 2.0;
    t.scale2 = 0.5;
    transform2 inv;
    inv.set_inverse(t);
    // Compose into a copy, since t is needed unchanged for the product in the other order below.
    // The scales multiply back to one: 2 * 0.5 and 0.5 * 2.
    transform2 r = t;
    inv.compose_onto(r);
    EXPECT_TRUE(r.is_rigid_identity());
    EXPECT_DOUBLE_EQ(r.scale1, 1.0);
    EXPECT_DOUBLE_EQ(r.scale2, 1.0);
    EXPECT_TRUE(r.is_identity());
    transform2 r2 = inv;
    t.compose_onto(r2);
    EXPECT_TRUE(r2.is_rigid_identity());
}

TEST(transform2, inverse_leaves_near_zero_scale_alone)
{
    transform2 t;
    // A zero scale has no reciprocal, so the inverse keeps 1 there, while 4 inverts to 0.25.
    t.scale1 = 0.0;
    t.scale2 = 4.0;
    transform2 inv;
    inv.set_inverse(t);
    EXPECT_EQ(inv.scale1, 1.0);
    EXPECT_EQ(inv.scale2, 0.25);
}

TEST(transform2, average)
{
    transform2 id, t;
    t.rotate(0.5);
    t.translate({1, 2});
    t.scale1 = 3.0;
    transform2 avg;
    // Averaging with an identity yields the other transform whole, not half of its rotation.
    avg.set_average(id, t);
    EXPECT_EQ(avg.cos, t.cos);
    EXPECT_EQ(avg.scale1, 3.0);  // copy includes the scales

    transform2 a, b;
    a.rotate(0.5);
    a.translate({2, 0});
    // Half a turn apart, the two directions cancel and leave no mean direction, so a perpendicular
    // to the first is expected. The translations still average: (2 + 0) / 2 and (0 + 4) / 2.
    b.rotate(0.5 + pi);
    b.translate({0, 4});
    avg.set_average(a, b);
    EXPECT_EQ(avg.cos, a.sin);  // a turned a further quarter turn
    EXPECT_EQ(avg.sin, -a.cos);
    EXPECT_DOUBLE_EQ(avg.tx, 1.0);
    EXPECT_DOUBLE_EQ(avg.ty, 2.0);
}

TEST(transform2, to_matrix_change_mask)
{
    double m[9];
    double s1 = 0, s2 = 0;
    transform2 id;
    EXPECT_EQ(id.to_matrix(m, &s1, &s2), 0);
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[8], 1.0);
    EXPECT_EQ(s1, 1.0);

    transform2 scaled;
    scaled.scale2 = 2.0;
    // The result is a bit mask: 1 for motion, 2 for the first scale, 4 for the second. A scale
    // whose output pointer is null is not reported, so this 4 becomes 0 below and the later 7
    // becomes 1.
    EXPECT_EQ(scaled.to_matrix(m, &s1, &s2), 4);
    EXPECT_EQ(s2, 2.0);
    EXPECT_EQ(scaled.to_matrix(m, nullptr, nullptr), 0);

    transform2 all;
    all.rotate(1.0);
    all.scale1 = 3.0;
    all.scale2 = 2.0;
    EXPECT_EQ(all.to_matrix(m, &s1, &s2), 7);
    EXPECT_EQ(all.to_matrix(m, nullptr, nullptr), 1);
    EXPECT_EQ(m[3], -all.sin);
    EXPECT_EQ(m[4], all.cos);
}

TEST(transform2, from_matrix_normalises_only_when_needed)
{
    // The rotation row (1.2, 1.6) has length 2 and is halved; the translation 5, 6 is kept as
    // given.
    const double twice[9] = {2 * 0.6, 2 * 0.8, 5, -1.6, 1.2, 6, 0, 0, 1};
    transform2 t(twice);
    EXPECT_DOUBLE_EQ(t.cos, 0.6);
    EXPECT_DOUBLE_EQ(t.sin, 0.8);
    EXPECT_EQ(t.tx, 5.0);
    EXPECT_EQ(t.ty, 6.0);

    const double c = 0.6000000000000001, s = 0.8;  // length 1 within the small tolerance
    // Only two rows are supplied, so reading a matrix must not touch a third.
    const double unit[6] = {c, s, 0, -s, c, 0};
    transform2 u(unit);
    EXPECT_EQ(u.cos, c);
    EXPECT_EQ(u.sin, s);

    double s1 = 2.5;
    u.from_matrix(unit, &s1, nullptr);
    EXPECT_EQ(u.scale1, 2.5);
    EXPECT_EQ(u.scale2, 1.0);
}

TEST(transform2, translation_tests_and_angle)
{
    transform2 half;
    // A half turn also counts as a translation here, with the offset still handed back.
    half.cos = -1.0;
    half.sin = 0.0;
    half.tx = 3.0;
    vector2 out;
    EXPECT_EQ(half.is_translation(out), 1);
    EXPECT_EQ(out.x, 3.0);
    transform2 degenerate;
    degenerate.cos = 0.0;
    degenerate.sin = 0.0;
    EXPECT_EQ(degenerate.angle(), 0.0);
    transform2 small_move;
    small_move.tx = 1e-14;  // below the default size tolerance of about 4.4e-13
    EXPECT_TRUE(small_move.is_rigid_identity());
    small_move.tx = 1e-12;
    EXPECT_FALSE(small_move.has_no_motion());
}

TEST(bounding_box, size_centre_and_points)
{
    bounding_box b;
    b.add_point({1, 1});
    EXPECT_EQ(b.size(), 0.0);
    EXPECT_EQ(b.has_several_points(), 0);
    // Without clearing, (1, 1) would still be counted and the final count would be 4, not 3.
    b.clear();
    b.add_point({0, 0});
    b.add_point({3, 1});
    EXPECT_EQ(b.size(), 3.0);
    EXPECT_EQ(b.has_several_points(), 1);
    vector2 c = b.center();
    EXPECT_EQ(c.x, 1.5);
    EXPECT_EQ(c.y, 0.5);
    b.add_point({-1, 5});
    EXPECT_EQ(b.count, 3);
    // Size is the larger extent: x spans -1 to 3, which is 4, and y spans 0 to 5.
    EXPECT_EQ(b.size(), 5.0);
}

TEST(engine_settings, default_block_without_a_current_system)
{
    const engine_settings& s = active_settings();
    EXPECT_EQ(s.res_linear, 1e-8);
    EXPECT_DOUBLE_EQ(s.res_angular, 1e-11);
    // This comes to about 4.4e-13, which lies between the 1e-14 and 1e-12 moves tried in the
    // translation test.
    EXPECT_NEAR(s.size_tolerance, 0.2 * 1000 * 2.220446049250313e-15, 1e-25);
}

}  // namespace

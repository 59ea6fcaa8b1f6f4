// The direction-flag pre-motion of the construction dispatch: before it is
// placed, a geometry follows the motion its references have made in this
// solve (their active node transforms).

#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

transform2 motion(double angle, double tx, double ty, double scale = 1.0)
{
    transform2 t;
    t.rotate(angle);
    t.tx = tx;
    t.ty = ty;
    t.scale1 = t.scale2 = scale;
    return t;
}

void set_motion(g_node* g, const transform2& t)
{
    transform2* held = g->frustum()->active_transform();
    ASSERT_NE(held, nullptr);
    *held = t;
}

// A line M under two constraints to references that have moved: which
// reference motions the pre-motion averages.
TEST(constructive_pre_motion, average_reference_motion_by_constraint_and_far_kind)
{
    enum far_kind { point_far, line_far, ellipse_far };
    struct reference {
        far_kind kind;
        int d_type;
        transform2 moved;
    };
    struct row {
        const char* text;
        reference r0, r1;
        transform2 expected;
    };
    const transform2 shift_x = motion(0, 2, 0);
    const transform2 shift_y = motion(0, 0, 2);
    const transform2 turned = motion(pi / 2, 1, 3, 2.0);
    const row rows[] = {
        {"two distances: the average", {point_far, ZEM_DISTANCE, shift_x}, {point_far, ZEM_DISTANCE, shift_y},
         motion(0, 1, 1)},
        {"an angle does not count", {line_far, ZEM_ANGLE, shift_x}, {point_far, ZEM_DISTANCE, turned},
         motion(pi / 2, 1, 3)},
        {"nor in second place", {point_far, ZEM_DISTANCE, turned}, {line_far, ZEM_ANGLE, shift_y},
         motion(pi / 2, 1, 3)},
        {"two angles: no motion", {line_far, ZEM_ANGLE, turned}, {line_far, ZEM_ANGLE, shift_y}, transform2()},
        {"a far ellipse carries only its translation", {ellipse_far, ZEM_DISTANCE, turned},
         {point_far, ZEM_DISTANCE, transform2()}, motion(0, 1, 3)},
        {"one reference unmoved: the other's motion", {point_far, ZEM_DISTANCE, transform2()},
         {point_far, ZEM_DISTANCE, turned}, motion(pi / 2, 1, 3)},
    };
    for (const row& w : rows) {
        sketch_builder s;
        g_node* m = s.add_line(0, 1, 1, 0.2);
        g_node* far[2];
        const reference* refs[2] = {&w.r0, &w.r1};
        for (int i = 0; i < 2; ++i) {
            switch (refs[i]->kind) {
            case point_far:
                far[i] = s.add_point(3.0 * i, 4);
                break;
            case line_far:
                far[i] = s.add_line(0, 0, 1, i);
                break;
            case ellipse_far:
                far[i] = s.add_ellipse(5, 5, 1, 0, 3, 1);
                break;
            }
            s.fix(far[i]);
        }
        d_node* d0 = s.constrain_kept(w.r0.d_type, m, far[0], w.r0.d_type == ZEM_ANGLE ? 0.5 : 1.0);
        d_node* d1 = s.constrain_kept(w.r1.d_type, m, far[1], w.r1.d_type == ZEM_ANGLE ? 0.5 : 1.0);
        system_context_guard guard(s.system->core()->state_record());
        set_motion(far[0], w.r0.moved);
        set_motion(far[1], w.r1.moved);
        transform2 t = motion(1.0, 7, 7, 5.0);  // overwritten
        average_reference_motion(t, entry_at(d0, m), entry_at(d1, m));
        EXPECT_NEAR(t.cos, w.expected.cos, 1e-12) << w.text;
        EXPECT_NEAR(t.sin, w.expected.sin, 1e-12) << w.text;
        EXPECT_NEAR(t.tx, w.expected.tx, 1e-12) << w.text;
        EXPECT_NEAR(t.ty, w.expected.ty, 1e-12) << w.text;
        EXPECT_EQ(t.scale1, 1.0) << w.text;
        EXPECT_EQ(t.scale2, 1.0) << w.text;
    }
}

// A point P at distance 5 from a fixed point A that this solve has turned a
// quarter turn and shifted by (10, 0): with the direction flag P first
// follows A's motion and is then placed along the line from A's image to
// P's image; without it P moves straight towards A's image.
TEST(constructive_pre_motion, one_constraint_follows_its_reference_before_it_is_placed)
{
    for (int direction : {1, 0}) {
        sketch_builder s;
        g_node* a = s.add_point(0, 0);
        g_node* p = s.add_point(5, 1);
        s.fix(a);
        d_node* d = s.constrain_kept(ZEM_DISTANCE, p, a, 5.0);
        system_context_guard guard(s.system->core()->state_record());
        const transform2 moved = motion(pi / 2, 10, 0);
        set_motion(a, moved);
        transform2 t;
        ASSERT_NE(construct_from_one(entry_at(d, p), 0, direction, 0, t), -1) << direction;
        vector2 at{5, 1};
        t.apply_to_point(at);
        const vector2 a_image{10, 0};
        vector2 from{5, 1};
        if (direction)
            moved.apply_to_point(from);
        const vector2 towards = from - a_image;
        const vector2 expected = a_image + towards * (5.0 / towards.length());
        EXPECT_NEAR(at.x, expected.x, 1e-9) << direction;
        EXPECT_NEAR(at.y, expected.y, 1e-9) << direction;
        // The angle constraint and the flag take no pre-motion.
        if (direction) {
            transform2 u;
            ASSERT_NE(construct_from_one(entry_at(d, p), 0, direction, 1, u), -1);
            vector2 plain{5, 1};
            u.apply_to_point(plain);
            const vector2 straight = vector2{5, 1} - a_image;
            EXPECT_NEAR(plain.x, (a_image + straight * (5.0 / straight.length())).x, 1e-9);
        }
    }
}

// Two distances to references moved by one rigid motion: with the direction
// flag the point follows them and lands on the image of its drawn solution.
TEST(constructive_pre_motion, two_constraints_follow_a_common_motion)
{
    point_at_two_distances f(3, 4);
    system_context_guard guard(f.s.system->core()->state_record());
    // The configuration is recorded as drawn, before anything moves.
    const int state = resolve_by_two(entry_at(f.da, f.p), entry_at(f.db, f.p), 0);
    ASSERT_GE(state, 0);
    const transform2 moved = motion(pi / 2, 5, 5);
    set_motion(f.a, moved);
    set_motion(f.b, moved);
    transform2 t;
    ASSERT_NE(construct_from_two(entry_at(f.da, f.p), entry_at(f.db, f.p), state, 1, 0, t), -1);
    vector2 at{3, 4};
    t.apply_to_point(at);
    vector2 image{3, 4};
    moved.apply_to_point(image);
    EXPECT_NEAR(at.x, image.x, 1e-9);
    EXPECT_NEAR(at.y, image.y, 1e-9);
}

}  // namespace

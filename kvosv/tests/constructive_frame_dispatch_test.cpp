// The frame variants of the construction dispatch, with a mirror composite
// whose frame is its first member and whose second member is the first
// mirrored in the x axis: the constraints of the second member place the
// first against the mirror images of their partners.

#include "constructive/composites/mirror_composite.h"
#include "constructive/constructions/dispatch.h"
#include "interface/dimension_system.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "constructive_dispatch_fixture.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// Mirrors point-like partners of the second member in the x axis; the value
// form flips the side word of every constraint it reflects.
class x_axis_frame : public mirror_composite {
public:
    x_axis_frame(g_node* first, g_node* second) : first_(first), second_(second) {}

    void member_into_frame(incidence_entry* e, geometry_proxy& proxy) override
    {
        if (e->node() != second_)
            return;
        vector2 p;
        proxy.position(p, 1);
        if (transform2* held = proxy.active_transform())
            held->translate(vector2(0.0, -2.0 * p.y));
    }
    int member_into_frame_with_value(incidence_entry* e, geometry_proxy& proxy, double&) override
    {
        if (e->node() != second_)
            return 0;
        member_into_frame(e, proxy);
        dimension_end* end = e->constraint->as_d_node()->end_object;
        end->sense = 3 - end->sense;
        return 1;
    }
    node_geometry* frame_geometry() override { return first_->geometry.get(); }
    void tie_radii(g_node* far) override { tied = far; }

    g_node* tied = nullptr;

private:
    g_node* first_;
    g_node* second_;
};

// The first member M drawn at (3, 0.5), its mirror M' at (3, -0.5); M' is
// 5 from A (0, -4) and sqrt(65) from B (10, -4), whose images are (0, 4) and
// (10, 4).
struct mirrored_pair {
    sketch_builder s;
    g_node* m;
    g_node* mirror;
    g_node* a;
    g_node* b;
    d_node* da;
    d_node* db;
    mirrored_pair()
    {
        m = s.add_point(3, 0.5);
        mirror = s.add_point(3, -0.5);
        a = s.add_point(0, -4);
        b = s.add_point(10, -4);
        s.fix(a);
        s.fix(b);
        da = s.constrain_kept(ZEM_DISTANCE, mirror, a, 5.0);
        db = s.constrain_kept(ZEM_DISTANCE, mirror, b, std::sqrt(65.0));
    }
    vector2 moved(const transform2& t)
    {
        vector2 p{3, 0.5};
        return t.apply_to_point(p);
    }
};

TEST(constructive_frame_dispatch, one_constraint_places_the_frame_against_the_mirror_image)
{
    mirrored_pair f;
    system_context_guard guard(f.s.system->core()->state_record());
    x_axis_frame frame(f.m, f.mirror);
    incidence_entry* e = entry_at(f.da, f.mirror);
    const int side = f.da->end_object->sense;
    EXPECT_EQ(resolve_one_in_frame(&frame, e), 0);
    transform2 t;
    ASSERT_NE(construct_one_in_frame(&frame, e, 0, t), -1);
    const vector2 p = f.moved(t);
    EXPECT_NEAR(std::hypot(p.x, p.y - 4.0), 5.0, 1e-9);
    // Straight away from the image (0, 4), along (3, -3.5) as M is drawn.
    EXPECT_NEAR(p.x * 3.5 + (p.y - 4.0) * 3.0, 0.0, 1e-9);
    EXPECT_GT(p.x, 0.0);
    EXPECT_EQ(f.da->end_object->sense, side) << "the flipped side word is flipped back";
}

TEST(constructive_frame_dispatch, two_constraints_place_the_frame_on_its_drawn_side)
{
    mirrored_pair f;
    system_context_guard guard(f.s.system->core()->state_record());
    x_axis_frame frame(f.m, f.mirror);
    incidence_entry* ea = entry_at(f.da, f.mirror);
    incidence_entry* eb = entry_at(f.db, f.mirror);
    const int state = resolve_two_in_frame(&frame, f.m, ea, eb, 0);
    ASSERT_GE(state, 0);
    transform2 t;
    ASSERT_NE(construct_two_in_frame(&frame, f.m, ea, eb, state, t, 0), -1);
    const vector2 p = f.moved(t);
    // (3, 0) and (3, 8) are 5 and sqrt(65) from the images; M is drawn
    // below the line through them.
    EXPECT_NEAR(p.x, 3.0, 1e-9);
    EXPECT_NEAR(p.y, 0.0, 1e-9);
    // Without a frame the same constraints place M' itself against A and B.
    EXPECT_EQ(resolve_by_one(ea, &frame), 0);
    EXPECT_NE(resolve_by_two(ea, eb, 0), -1);
}

// An equal radius among the exits is left out: the construction ties the
// member radii to its far node and the answer is one more than that of the
// remaining constraints.
TEST(constructive_frame_dispatch, equal_radius_is_tied_and_the_rest_placed)
{
    mirrored_pair f;
    g_node* k = f.s.add_circle(9, 9, 2);
    g_node* c = f.s.add_circle(3, 0.5, 1);
    f.s.fix(k);
    d_node* tie = f.s.constrain_kept(ZEM_EQUAL_RADIUS, c, k);
    system_context_guard guard(f.s.system->core()->state_record());
    x_axis_frame frame(f.m, f.mirror);
    incidence_entry* et = entry_at(tie, c);
    incidence_entry* ea = entry_at(f.da, f.mirror);
    incidence_entry* eb = entry_at(f.db, f.mirror);
    transform2 alone;
    const int one = construct_one_in_frame(&frame, ea, 0, alone);
    ASSERT_NE(one, -1);
    transform2 t;
    EXPECT_EQ(resolve_two_in_frame(&frame, c, et, ea, 1), 0);
    EXPECT_EQ(construct_two_in_frame(&frame, c, et, ea, 0, t, 1), one + 1);
    EXPECT_EQ(frame.tied, k);

    // Three: the equal radius in any place is dropped, the other two keep
    // their order.
    for (int place = 0; place < 3; ++place) {
        incidence_entry* e[3] = {ea, eb, et};
        std::swap(e[2], e[place]);
        incidence_entry* rest[2];
        for (int i = 0, n = 0; i < 3; ++i)
            if (e[i] != et)
                rest[n++] = e[i];
        const int state = resolve_two_in_frame(&frame, f.m, rest[0], rest[1], 0);
        EXPECT_EQ(resolve_three_in_frame(&frame, c, e[0], e[1], e[2]), state) << place;
        frame.tied = nullptr;
        transform2 u;
        transform2 pair;
        const int two = construct_two_in_frame(&frame, f.m, rest[0], rest[1], state, pair, 0);
        ASSERT_NE(two, -1) << place;
        EXPECT_EQ(construct_three_in_frame(&frame, c, e[0], e[1], e[2], state, u), two + 1) << place;
        EXPECT_EQ(frame.tied, k) << place;
        const vector2 p = f.moved(u);
        EXPECT_NEAR(p.x, 3.0, 1e-9) << place;
        EXPECT_NEAR(p.y, 0.0, 1e-9) << place;
    }
}

// A free-radius circle member C (drawn at (0.2, 2.3), radius 1.5) whose
// mirror C' touches A (-2, -2), B (2, -2) and, for three constraints, also
// T (0, -4): C goes through the images (-2, 2), (2, 2) and (0, 4) - centre
// (0, 2), radius 2 - and, for the two, through the first two.
TEST(constructive_frame_dispatch, free_radius_circle_through_mirror_images)
{
    sketch_builder s;
    g_node* c = s.add_circle(0.2, 2.3, 1.5);
    g_node* mirror = s.add_circle(0.2, -2.3, 1.5);
    g_node* a = s.add_point(-2, -2);
    g_node* b = s.add_point(2, -2);
    g_node* top = s.add_point(0, -4);
    for (g_node* g : {a, b, top})
        s.fix(g);
    d_node* da = s.constrain_kept(ZEM_DISTANCE, mirror, a, 0.0);
    d_node* db = s.constrain_kept(ZEM_DISTANCE, mirror, b, 0.0);
    d_node* dt = s.constrain_kept(ZEM_DISTANCE, mirror, top, 0.0);
    system_context_guard guard(s.system->core()->state_record());
    x_axis_frame frame(c, mirror);
    incidence_entry* ea = entry_at(da, mirror);
    incidence_entry* eb = entry_at(db, mirror);
    incidence_entry* et = entry_at(dt, mirror);
    const int two = resolve_two_in_frame(&frame, c, ea, eb, 1);
    ASSERT_GE(two, 0);
    transform2 t2;
    ASSERT_NE(construct_two_in_frame(&frame, c, ea, eb, two, t2, 1), -1);
    vector2 m{0.2, 2.3};
    t2.apply_to_point(m);
    const double r = 1.5 * t2.scale1;
    EXPECT_NEAR(std::hypot(m.x + 2, m.y - 2), r, 1e-9);
    EXPECT_NEAR(std::hypot(m.x - 2, m.y - 2), r, 1e-9);
    const int three = resolve_three_in_frame(&frame, c, ea, eb, et);
    ASSERT_GE(three, 0);
    transform2 t3;
    ASSERT_NE(construct_three_in_frame(&frame, c, ea, eb, et, three, t3), -1);
    vector2 k{0.2, 2.3};
    t3.apply_to_point(k);
    EXPECT_NEAR(k.x, 0.0, 1e-9);
    EXPECT_NEAR(k.y, 2.0, 1e-9);
    EXPECT_NEAR(1.5 * t3.scale1, 2.0, 1e-9);
}

// A frame composite without a frame geometry places nothing.
TEST(constructive_frame_dispatch, frame_without_a_geometry_places_nothing)
{
    mirrored_pair f;
    system_context_guard guard(f.s.system->core()->state_record());
    mirror_composite empty;
    transform2 t;
    EXPECT_EQ(construct_one_in_frame(&empty, entry_at(f.da, f.mirror), 0, t), -1);
    EXPECT_EQ(construct_two_in_frame(&empty, f.m, entry_at(f.da, f.mirror), entry_at(f.db, f.mirror), 0, t, 0), -1);
}

}  // namespace

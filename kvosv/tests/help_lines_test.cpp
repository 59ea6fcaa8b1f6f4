// Distances measured along a fixed direction, solved through the help lines
// that stand for them.

#include "sketch_builder.h"

#include <gtest/gtest.h>

namespace {

dimension* directed(sketch_builder& s, int kind, double value, std::vector<std::unique_ptr<dimension>>& keep)
{
    (void)s;
    keep.push_back(std::make_unique<dimension>());
    dimension* d = keep.back().get();
    d->d_type = ZEM_DISTANCE;
    d->value = value;
    d->directed_kind = kind;
    return d;
}

TEST(help_lines, a_point_at_a_horizontal_and_a_vertical_distance_ends_on_its_drawn_sides)
{
    struct side {
        double x, y;
    };
    for (const side drawn : {side{6.5, 3.4}, side{-6.6, 2.7}, side{7.2, -3.3}}) {
        sketch_builder s;
        std::vector<std::unique_ptr<dimension>> keep;
        g_node* a = s.add_point(1, 1);
        g_node* b = s.add_point(1 + drawn.x, 1 + drawn.y);
        s.fix(a);
        d_node* dx = SOLVadd_d(s.system, directed(s, 1, 7, keep), a, b);
        d_node* dy = SOLVadd_d(s.system, directed(s, 2, 3, keep), a, b);
        ASSERT_NE(dx, nullptr);
        ASSERT_NE(dy, nullptr);
        s.evaluate();
        const point& pb = s.record<point>(1);
        EXPECT_NEAR(pb.x, 1 + (drawn.x > 0 ? 7 : -7), 1e-8);
        EXPECT_NEAR(pb.y, 1 + (drawn.y > 0 ? 3 : -3), 1e-8);
        EXPECT_EQ(s.status(b), G_WELL_DEFINED);
        EXPECT_EQ(s.status(dx), D_SOLVED);
        EXPECT_EQ(s.status(dy), D_SOLVED);
    }
}

}  // namespace

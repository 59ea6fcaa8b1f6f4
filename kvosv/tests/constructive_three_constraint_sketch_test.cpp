// Free circles under three constraints solved through SOLVevaluate.

#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A circle without a radius dimension on three fixed partners (rim distance
// 0 to each): the circle through the points and tangent to the lines, on the
// drawn side, well defined.
TEST(constructive_three_constraint_sketch, free_circle_on_three_partners)
{
    struct partner {
        int line;
        double x, y;
    };
    struct row {
        partner partners[3];
        double drawn_x, drawn_y, drawn_radius;
        double x, y, radius;
    };
    const row rows[] = {
        {{{0, 0, 0}, {0, 6, 0}, {0, 0, 8}}, 2.5, 3.5, 4.0, 3.0, 4.0, 5.0},
        {{{0, 0, 2}, {0, 4, 2}, {1, -3, 0}}, 2.2, 1.7, 1.5, 2.0, 2.0, 2.0},
        {{{1, -3, 0}, {0, 0, 2}, {0, 4, 2}}, 2.2, 1.7, 1.5, 2.0, 2.0, 2.0},
    };
    for (const row& w : rows) {
        sketch_builder s;
        g_node* g[3];
        for (int i = 0; i < 3; ++i) {
            const partner& p = w.partners[i];
            g[i] = p.line ? s.add_line(p.x, p.y, 1, 0) : s.add_point(p.x, p.y);
        }
        g_node* k = s.add_circle(w.drawn_x, w.drawn_y, w.drawn_radius);
        d_node* d[3];
        for (int i = 0; i < 3; ++i) {
            s.fix(g[i]);
            d[i] = s.constrain_kept(ZEM_DISTANCE, k, g[i], 0.0);
        }
        s.evaluate();
        const circle& r = s.record<circle>(3);
        EXPECT_NEAR(r.x, w.x, 1e-8);
        EXPECT_NEAR(r.y, w.y, 1e-8);
        EXPECT_NEAR(r.radius, w.radius, 1e-8);
        EXPECT_EQ(s.status(k), G_WELL_DEFINED);
        for (d_node* x : d)
            EXPECT_EQ(s.status(x), D_SOLVED);
    }
}

}  // namespace

// A free line tangent to two fixed circles: two constraints for the line's two
// freedoms, up to four common tangents; the drawn line picks the nearest one.

#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct common_tangent_case {
    const char* what;
    double ax, ay, ar;    // first fixed circle
    double bx, by, br;    // second fixed circle
    double lx, ly, lux, luy;    // the drawn line
    double tx, ty, tux, tuy;    // the tangent it should take (a point, a direction)
};

double centre_distance(const line& l, double cx, double cy)
{
    const double n = std::hypot(l.ux, l.uy);
    return std::fabs((cx - l.x) * l.uy - (cy - l.y) * l.ux) / n;
}

}  // namespace

TEST(common_tangent, a_free_line_tangent_to_two_fixed_circles_takes_the_nearest_common_tangent)
{
    const double s = 1.0 / 3.0, c = std::sqrt(8.0) / 3.0;
    const common_tangent_case cases[] = {
        {"equal radii, outer tangent above", 0, 0, 1, 6, 0, 1, -1, 1.2, 1, 0.03, 0, 1, 1, 0},
        {"equal radii, outer tangent below", 0, 0, 1, 6, 0, 1, 0, -0.8, 1, -0.02, 0, -1, 1, 0},
        {"equal radii, crossing tangent rising", 0, 0, 1, 6, 0, 1, 3, 0.1, c + 0.05, s, 3, 0, c, s},
        {"equal radii, crossing tangent falling", 0, 0, 1, 6, 0, 1, 3, -0.1, c, -s - 0.05, 3, 0, c, -s},
        {"radii 1 and 2, outer tangent above", 0, 0, 1, 6, 0, 2, 0, 1.1, 6, 1.05, -6, 0, std::sqrt(35.0), 1},
        {"radii 1 and 2, outer tangent below", 0, 0, 1, 6, 0, 2, 0, -0.9, 6, -0.95, -6, 0, std::sqrt(35.0), -1},
        {"radii 1 and 2, crossing tangent rising", 0, 0, 1, 6, 0, 2, 2, 0.1, std::sqrt(3.0), 1.1, 2, 0,
         std::sqrt(3.0), 1},
        {"radii 1 and 2, crossing tangent falling", 0, 0, 1, 6, 0, 2, 2, 0.05, std::sqrt(3.0), -0.9, 2, 0,
         std::sqrt(3.0), -1},
    };
    for (const common_tangent_case& k : cases) {
        SCOPED_TRACE(k.what);
        sketch_builder b;
        g_node* a = b.add_circle(k.ax, k.ay, k.ar);
        g_node* q = b.add_circle(k.bx, k.by, k.br);
        g_node* l = b.add_line(k.lx, k.ly, k.lux, k.luy);
        b.fix(a);
        b.fix(q);
        d_node* ta = b.constrain(ZEM_TANGENT, a, l);
        d_node* tb = b.constrain(ZEM_TANGENT, l, q);
        b.evaluate();
        EXPECT_EQ(b.status(ta), D_SOLVED);
        EXPECT_EQ(b.status(tb), D_SOLVED);
        EXPECT_EQ(b.status(l), G_WELL_DEFINED);
        const line& r = b.record<line>(2);
        EXPECT_NEAR(centre_distance(r, k.ax, k.ay), k.ar, 1e-8);
        EXPECT_NEAR(centre_distance(r, k.bx, k.by), k.br, 1e-8);
        const double n = std::hypot(k.tux, k.tuy);
        EXPECT_NEAR(std::fabs(r.ux * k.tuy - r.uy * k.tux) / n, 0.0, 1e-8);
        EXPECT_NEAR(std::fabs((k.tx - r.x) * r.uy - (k.ty - r.y) * r.ux), 0.0, 1e-8);
    }
}

// The tangent line with a second free line joined to it: the two lines move
// as one set only when the constraints between them hold as drawn, so a
// second line drawn off them is placed after the tangent, not carried along.
struct joined_line_case {
    const char* what;
    int join;    // 0 coincident, 1 parallel at distance 2, 2 tangent to the same two circles
    double lx, ly, lux, luy;    // the second line as drawn
};

TEST(common_tangent, a_second_line_joined_to_the_tangent_line_is_placed_after_it)
{
    const joined_line_case cases[] = {
        {"coincident, drawn off", 0, 0, 1.05, 1, 0.01},
        {"coincident, drawn on it", 0, 0, 1, 1, 0},
        {"parallel at distance 2, drawn off", 1, 0, 3.1, 1, 0.02},
        {"tangent to the same two circles, drawn near", 2, 0, 1.05, 1, 0.01},
    };
    for (const joined_line_case& k : cases) {
        SCOPED_TRACE(k.what);
        sketch_builder b;
        g_node* a = b.add_circle(0, 0, 1);
        g_node* q = b.add_circle(5, 0, 1);
        g_node* l1 = b.add_line(k.lx, k.ly, k.lux, k.luy);
        g_node* l2 = b.add_line(3, 1.02, 1, -0.01);
        b.fix(a);
        b.fix(q);
        std::vector<d_node*> all = {b.constrain(ZEM_TANGENT, l2, a), b.constrain(ZEM_TANGENT, l2, q)};
        if (k.join == 0) {
            all.push_back(b.constrain(ZEM_COINCIDENT, l1, l2));
        } else if (k.join == 1) {
            all.push_back(b.constrain(ZEM_PARALLEL, l1, l2));
            all.push_back(b.distance(l1, l2, 2.0));
        } else {
            all.push_back(b.constrain(ZEM_TANGENT, l1, a));
            all.push_back(b.constrain(ZEM_TANGENT, l1, q));
        }
        b.evaluate();
        for (d_node* d : all)
            EXPECT_EQ(b.status(d), D_SOLVED);
        EXPECT_EQ(b.status(l1), G_WELL_DEFINED);
        EXPECT_EQ(b.status(l2), G_WELL_DEFINED);
        const line& r2 = b.record<line>(3);
        EXPECT_NEAR(centre_distance(r2, 0, 0), 1.0, 1e-8);
        EXPECT_NEAR(centre_distance(r2, 5, 0), 1.0, 1e-8);
        EXPECT_NEAR(std::fabs(r2.uy / std::hypot(r2.ux, r2.uy)), 0.0, 1e-8);
        EXPECT_NEAR(r2.y, 1.0, 1e-8);
        const line& r1 = b.record<line>(2);
        EXPECT_NEAR(std::fabs(r1.uy / std::hypot(r1.ux, r1.uy)), 0.0, 1e-8);
        EXPECT_NEAR(r1.y, k.join == 1 ? 3.0 : 1.0, 1e-8);
    }
}

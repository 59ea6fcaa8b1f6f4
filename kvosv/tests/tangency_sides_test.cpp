// Tangency sides over four tangencies: whether one tangency follows from
// three others touching from matching sides, and whether two lines touching
// two circles are the same common tangent.

#include "geometry/tangency_sides.h"

#include "interface/zem_codes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double linear = 1e-8;
const double angular = 1e-11;

plain_geometry line_at(double x, double y, double ux, double uy)
{
    return plain_geometry::line({x, y}, {ux, uy});
}
plain_geometry circle_at(double x, double y, double r) { return plain_geometry::circle({x, y}, r); }

tangency_descriptor touching(const plain_geometry& own, const plain_geometry& far)
{
    tangency_descriptor t;
    t.own = own;
    t.far = far;
    return t;
}

struct sides_case {
    const char* name;
    plain_geometry s, l;  // the touched geometries of the two pairs
    plain_geometry c1, c2, c3, c4;
    int agree;
    int opposite;
};

TEST(tangency_sides, four_tangencies_agree_or_cross_by_the_sides_they_touch_from)
{
    const plain_geometry s = line_at(0, 0, 1, 0);
    const plain_geometry round = circle_at(0, 0, 10);
    const plain_geometry inner = circle_at(0, 0, 9);
    const sides_case cases[] = {
        // Equal circles above one line, their concentric equal circles below
        // a parallel: each tangency follows from the others.
        {"one side each, along parallels", s, line_at(0, 5, 1, 0), circle_at(0, 2, 2), circle_at(6, 2, 2),
         circle_at(0, 2, 3), circle_at(6, 2, 3), 1, 1},
        {"the second parallel running the other way", s, line_at(0, 5, -1, 0), circle_at(0, 2, 2),
         circle_at(6, 2, 2), circle_at(0, 2, 3), circle_at(6, 2, 3), 1, 1},
        {"the first pair across its line", s, line_at(0, 5, 1, 0), circle_at(0, 2, 2), circle_at(6, -2, 2),
         circle_at(0, 2, 3), circle_at(6, -2, 3), 0, 0},
        {"a centre on the line", s, line_at(0, 5, 1, 0), circle_at(0, 2, 2), circle_at(6, 0, 2), circle_at(0, 2, 3),
         circle_at(6, 0, 3), 0, 0},
        {"outside two concentric circles", round, inner, circle_at(12, 0, 2), circle_at(0, 12, 2),
         circle_at(12, 0, 3), circle_at(0, 12, 3), 1, 0},
        {"one inside, one outside", round, inner, circle_at(12, 0, 2), circle_at(0, 8, 2), circle_at(12, 0, 3),
         circle_at(0, 8, 3), 0, 1},
        {"both around the touched circle", round, inner, circle_at(1, 0, 11), circle_at(0, 1, 11),
         circle_at(1, 0, 10), circle_at(0, 1, 10), 1, 0},
        // Radii 2 and 1 touching y = 0 from above, then 1 and 2 touching
        // y = 3 from below: each pair from one side, and the sides cross.
        {"crossed radii between parallels", s, line_at(0, 3, 1, 0), circle_at(0, 2, 2), circle_at(5, 1, 1),
         circle_at(0, 2, 1), circle_at(5, 1, 2), 1, 1},
        {"crossed radii, the second line the other way", s, line_at(0, 3, -1, 0), circle_at(0, 2, 2),
         circle_at(5, 1, 1), circle_at(0, 2, 1), circle_at(5, 1, 2), 1, 1},
        // Radius 2 above y = 0 and 1 below it; radius 1 (same centre as the
        // first) above y = 1 and 2 below it: the sides cross, the pairs do
        // not touch from one side.
        {"crossed radii on both sides of the lines", s, line_at(0, 1, 1, 0), circle_at(0, 2, 2),
         circle_at(5, -1, 1), circle_at(0, 2, 1), circle_at(5, -1, 2), 0, 1},
        {"crossed radii, the second line below the centres", s, line_at(0, 0.5, 1, 0), circle_at(0, 2, 2),
         circle_at(5, 1, 1), circle_at(0, 2, 1), circle_at(5, 1, 2), 1, 0},
        {"a line pair and a circle pair", s, inner, circle_at(0, 2, 2), circle_at(6, 2, 2), circle_at(12, 0, 3),
         circle_at(0, 12, 3), 0, 0},
    };
    for (const sides_case& c : cases) {
        SCOPED_TRACE(c.name);
        const tangency_descriptor t1 = touching(c.c1, c.s), t2 = touching(c.c2, c.s);
        const tangency_descriptor t3 = touching(c.c3, c.l), t4 = touching(c.c4, c.l);
        EXPECT_EQ(tangent_sides_agree(t1, t2, t3, t4, linear), c.agree);
        EXPECT_EQ(tangent_sides_opposite(t1, t2, t3, t4, linear), c.opposite);
    }
    // A point is no touching circle.
    const tangency_descriptor point = touching(plain_geometry::point({0, 2}), s);
    EXPECT_EQ(tangency_side(point, linear), 0);
    EXPECT_EQ(tangent_sides_agree(point, point, point, point, linear), 0);
}

struct lines_case {
    const char* name;
    plain_geometry a, b, l1, l2;
    int consistent;
};

TEST(tangency_sides, two_lines_touching_two_circles_are_one_tangent_only_on_the_same_sides)
{
    // Circles of radius 1 at (0, 0) and (5, 0); their inner tangents cross at
    // (2.5, 0) at an angle whose sine is 0.4.
    const plain_geometry a = circle_at(0, 0, 1), b = circle_at(5, 0, 1);
    const double c = std::sqrt(1.0 - 0.16);
    const lines_case cases[] = {
        {"one outer tangent drawn twice", a, b, line_at(0, 1, 1, 0), line_at(3, 1.001, 1, 0.0001), 1},
        {"one outer tangent, the second drawn the other way", a, b, line_at(0, 1, 1, 0), line_at(2, 1, -1, 0), 1},
        {"the two outer tangents", a, b, line_at(0, 1, 1, 0), line_at(0, -1, 1, 0), 0},
        {"an outer and an inner tangent", a, b, line_at(0, 1, 1, 0), line_at(2.5, 0, c, 0.4), 0},
        {"one inner tangent drawn twice", a, b, line_at(2.5, 0, c, 0.4), line_at(2.5, 0.0001, c, 0.4), 1},
        {"the two inner tangents", a, b, line_at(2.5, 0, c, 0.4), line_at(2.5, 0, c, -0.4), 0},
        {"perpendicular lines", a, b, line_at(0, 1, 1, 0), line_at(6, 0, 0, 1), 0},
        {"circles at one centre", a, circle_at(0, 0, 2), line_at(0, 1, 1, 0), line_at(0, 1, 1, 0), 0},
        {"a centre on a line", a, b, line_at(0, 1, 1, 0), line_at(0, 0, 1, 0), 0},
    };
    for (const lines_case& x : cases) {
        SCOPED_TRACE(x.name);
        EXPECT_EQ(tangent_lines_consistent(touching(x.l1, x.a), touching(x.a, x.l2), touching(x.l2, x.b),
                                           touching(x.b, x.l1), linear, angular),
                  x.consistent);
    }
}

}  // namespace

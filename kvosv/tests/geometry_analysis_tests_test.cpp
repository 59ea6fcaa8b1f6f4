// The yes/no configuration tests of the reduction rules on geometry objects
// of a SOLV system.

#include "geometry/analysis_tests.h"
#include "geometry_objects_fixture.h"

#include <cmath>

namespace {

// The helpers return references that a test keeps while it goes on adding objects, so add_new must
// leave the earlier objects where they are. Arguments of the same type can therefore be passed
// several times or mixed freely between calls.
class analysis_tests : public geometry_objects_test {
protected:
    frustum_geometry& pt(double x, double y) { return add_new<point>(x, y); }
    // (x, y) is a point on the line and (ux, uy) its direction. The crossing tests pass (1, 1), so
    // a direction given here need not have unit length.
    frustum_geometry& ln(double x, double y, double ux, double uy) { return add_new<line>(x, y, ux, uy); }
    frustum_geometry& ci(double x, double y, double r) { return add_new<circle>(x, y, r); }
    frustum_geometry& el(double x, double y) { return add_new<ellipse>(x, y, 1.0, 0.0, 3.0, 1.0); }
};

// The positions are scattered without any relation to each other, so an answer of 1 for the three
// curves cannot come from a lucky layout. The point row is the counterexample that must give 0.
TEST_F(analysis_tests, a_point_third_geometry_takes_any_curve_without_reading_positions)
{
    frustum_geometry& p = pt(100, -40);
    frustum_geometry& q = pt(-7, 3);
    struct side_case {
        const char* what;
        frustum_geometry* g1;
        int expected;
    };
    const side_case cases[] = {
        {"line", &ln(5, 5, 0, 1), 1},
        {"circle", &ci(-3, 8, 2), 1},
        {"ellipse", &el(9, 9), 1},
        {"point", &pt(1, 1), 0},
    };
    for (const side_case& c : cases)
        EXPECT_EQ(third_geometry_side_test(*c.g1, *c.g1, p, q), c.expected) << c.what;
}

TEST_F(analysis_tests, circles_on_one_side_of_a_line_pass_and_centres_on_it_do_not)
{
    frustum_geometry& l = ln(0, 0, 1, 0);
    struct pair_case {
        const char* what;
        double y1, y2;
        int expected;
    };
    // Rows hold the heights of the two centres over the x axis. Equal signs pass, as with 2 and 3
    // or -2 and -1. Opposite signs fail, and so does 0 with 0, because a centre on the line
    // belongs to neither side.
    const pair_case cases[] = {
        {"both above, tangent", 2.0, 3.0, 1},
        {"both below", -2.0, -1.0, 1},
        {"on opposite sides", 2.0, -3.0, 0},
        {"centres exactly on the line", 0.0, 0.0, 0},
    };
    for (const pair_case& c : cases) {
        // The radius exceeds the centre's height by 0.001, so the circle just reaches over the
        // line: height 2 gives 2.001. It also keeps the radius positive in the row where the
        // height is 0.
        frustum_geometry& a = ci(0, c.y1, std::fabs(c.y1) + 1e-3);
        frustum_geometry& b = ci(5, c.y2, std::fabs(c.y2) + 1e-3);
        EXPECT_EQ(third_geometry_side_test(a, b, l, l), c.expected) << c.what;
    }
}

TEST_F(analysis_tests, a_point_with_two_lines_is_a_pattern_at_once)
{
    // key 5: g1 a point, g3 and g5 lines; nothing else is read.
    frustum_geometry& p = pt(0, 0);
    frustum_geometry& l1 = ln(1, 1, 1, 0);
    frustum_geometry& l2 = ln(2, 2, 0, 1);
    EXPECT_EQ(triple_pattern_test(p, p, l1, l1, l2, l2, 0, l1, 0, 0, 0), 1);
    // key 0 (three points) with a tangency: 1 at once as well; without one
    // the orientation of the two triangles decides.
    frustum_geometry& a = pt(0, 0);
    frustum_geometry& b = pt(2, 0);
    frustum_geometry& c = pt(0, 2);
    EXPECT_EQ(triple_pattern_test(a, a, b, b, c, c, 0, l1, 0, 0, 1), 1);
    // Both triangles are a, b, c here, so they turn the same way and the answer is 0. The last
    // argument is the sole difference from the call above.
    EXPECT_EQ(triple_pattern_test(a, a, b, b, c, c, 0, l1, 0, 0, 0), 0);
}

TEST_F(analysis_tests, a_degenerate_triangle_passes_the_orientation_test)
{
    frustum_geometry& a = pt(0, 0);
    frustum_geometry& b = pt(2, 0);
    frustum_geometry& c = pt(0, 2);
    frustum_geometry& on_line = pt(4, 0);
    frustum_geometry& mirrored = pt(0, -2);
    // Same turn in both triangles: 0; opposite turns: 1; a flat one: 1.
    EXPECT_EQ(triangle_orientation_test(b, b, a, a, c, c), 0);
    // The first triangle takes arguments 1, 3 and 5, the second 2, 4 and 6. The turn b, a, c has
    // cross product (-2, 0) x (-2, 2) = -4, with mirrored it is +4, and with on_line (-2, 0) x (2,
    // 0) = 0.
    EXPECT_EQ(triangle_orientation_test(b, b, a, a, c, mirrored), 1);
    EXPECT_EQ(triangle_orientation_test(b, b, a, a, c, on_line), 1);
}

TEST_F(analysis_tests, same_middle_order_fails_only_on_its_strict_condition)
{
    // Projections on x: first triple (0, 1, 0), second (0, 2, 1).
    frustum_geometry& a1 = pt(0, 5);
    frustum_geometry& a2 = pt(1, 5);
    frustum_geometry& a3 = pt(0, 7);
    frustum_geometry& b1 = pt(0, -1);
    frustum_geometry& b2 = pt(2, -1);
    frustum_geometry& b3 = pt(1, -1);
    // The direction (1, 0) follows each triple. a1 and a3 both project to 0, so no element of the
    // first triple lies strictly between the others, while b3 does in the second. The differing y
    // values must not matter.
    EXPECT_EQ(same_middle_order_test(a1, a2, a3, 1, 0, b1, b2, b3, 1, 0), 0);
    // The same middle element in both: (0, 2, 1) and (0, 2, 1).
    frustum_geometry& c3 = pt(1, 9);
    frustum_geometry& c2 = pt(2, 9);
    EXPECT_EQ(same_middle_order_test(a1, c2, c3, 1, 0, b1, b2, b3, 1, 0), 1);
}

TEST_F(analysis_tests, crossing_tests_of_lines)
{
    frustum_geometry& axis = ln(0, 0, 1, 0);
    frustum_geometry& up = ln(0, 0, 1, 1);
    frustum_geometry& down = ln(0, 0, 1, -1);
    frustum_geometry& also_up = ln(3, 0, 1, 1);
    // Two lines leaning to opposite sides of the axis's normal cross it.
    EXPECT_EQ(lines_cross_axis_test(axis, axis, up, down), 1);
    EXPECT_EQ(lines_cross_axis_test(axis, axis, up, also_up), 0);
    // The crossing of two lines between two points.
    frustum_geometry& left = pt(-1, 0);
    frustum_geometry& right = pt(1, 0);
    frustum_geometry& far = pt(5, 5);
    // up and down meet at the origin, which lies between left and right. The second pair is far
    // twice and encloses nothing, so one enclosing pair is enough for 1.
    EXPECT_EQ(intersection_between_test(up, left, right, down, far, far), 1);
    EXPECT_EQ(intersection_between_test(up, far, far, down, far, far), 0);
    // up and also_up are parallel, so there is no crossing to place between the points and the
    // answer must be 0.
    EXPECT_EQ(intersection_between_test(up, left, right, also_up, left, right), 0);
}

TEST_F(analysis_tests, attachment_offsets_of_two_tangents)
{
    frustum_geometry& c = ci(0, 0, 2);
    frustum_geometry& above = ln(0, 2, 1, 0);
    frustum_geometry& above2 = ln(0, 2.5, 1, 0);
    frustum_geometry& below = ln(0, -2, 1, 0);
    frustum_geometry& side = ln(2, 0, 0, 1);
    EXPECT_EQ(attachment_offset_test({&c, &above}, {&c, &above2}), 1);
    // Seen from the circle's centre, above and above2 attach in the same direction, although
    // above2 runs 0.5 clear of the circle. below attaches in the opposite direction and side a
    // quarter turn away, and both give 0.
    EXPECT_EQ(attachment_offset_test({&c, &above}, {&c, &below}), 0);
    EXPECT_EQ(attachment_offset_test({&c, &above}, {&c, &side}), 0);
}

}  // namespace

// The shared-point rule of the prune loop, run on sketches made through
// SOLV: two lines through the same two points, two circles through shared
// points.

#include "reduction_fixture.h"

#include <cmath>

namespace {

using reduction_test::rule_sketch;

enum outcome { NOTHING, ONE_LINE, ONE_POINT };

struct two_lines_case {
    const char* what;
    double angle;       // of the second line, degrees
    int relation;       // d_type between the lines, or -1
    double value;       // its value
    outcome expected;
    // Constraints the rule adds: the identity, and for two lines whose
    // labels differ the parallel it implies.
    int added;
};

TEST(shared_points, two_lines_through_two_points_become_one_line_or_the_points_one_point)
{
    const two_lines_case cases[] = {
        {"parallel labels", 3.0, ZEM_PARALLEL, 0.0, ONE_LINE, 1},
        {"a dimensioned angle", 30.0, ZEM_ANGLE, 0.5, ONE_POINT, 1},
        {"no labels, directions within 45 degrees", 20.0, -1, 0.0, ONE_LINE, 2},
        {"no labels, directions 60 degrees apart", 60.0, -1, 0.0, ONE_POINT, 1},
        {"a distance between the lines", 3.0, ZEM_DISTANCE, 1.0, NOTHING, 0},
    };
    for (const two_lines_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        const double a = c.angle * M_PI / 180.0;
        g_node* l1 = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* l2 = r.add(r.s.add_line(0, 0.1, std::cos(a), std::sin(a)));
        g_node* p = r.add(r.s.add_point(0, 0));
        g_node* q = r.add(r.s.add_point(4, 0.1));
        std::vector<d_node*> incidences = {r.s.constrain(ZEM_COINCIDENT, p, l1), r.s.constrain(ZEM_COINCIDENT, q, l1),
                                           r.s.constrain(ZEM_COINCIDENT, p, l2), r.s.constrain(ZEM_COINCIDENT, q, l2)};
        if (c.relation >= 0)
            r.s.constrain(c.relation, l1, l2, c.value);
        r.label();
        const int lines_before = r.core().geometry_list.count();
        const int d_before = r.core().d_node_list.count();
        const int internal_before = r.core().internal_d_node_list.count();
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::reduce_circle_pattern_in_loop(core); });
        EXPECT_EQ(changed, c.expected != NOTHING);
        EXPECT_EQ(l1->same_identical_label(l2), c.expected == ONE_LINE);
        EXPECT_EQ(p->same_identical_label(q), c.expected == ONE_POINT);
        int implied = 0;
        for (d_node* d : incidences)
            implied += d->status == 10;
        EXPECT_EQ(implied, c.expected == NOTHING ? 0 : 2);
        EXPECT_EQ(r.core().geometry_list.count(), lines_before);
        EXPECT_EQ(r.core().d_node_list.count(), d_before);
        // The temporary angles between fixed lines are gone.
        EXPECT_EQ(r.core().internal_d_node_list.count(), internal_before + c.added);
        reduction_test::clear_list(r, r.core().internal_d_node_list);
    }
}

TEST(shared_points, circles_through_shared_points_become_one_circle_or_the_points_one_point)
{
    for (int three : {1, 0}) {
        SCOPED_TRACE(three ? "three points well apart" : "two points on one side of the centre line");
        rule_sketch r;
        g_node* c = r.add(r.s.add_circle(0, 0, 5));
        g_node* d = r.add(r.s.add_circle(three ? 0.01 : 1.0, 0, 5));
        std::vector<g_node*> points;
        if (three)
            points = {r.add(r.s.add_point(5, 0)), r.add(r.s.add_point(0, 5)), r.add(r.s.add_point(-5, 0))};
        else
            points = {r.add(r.s.add_point(0.5, 4.97)), r.add(r.s.add_point(0.5, 4.98))};
        std::vector<d_node*> incidences;
        for (g_node* p : points) {
            incidences.push_back(r.s.constrain(ZEM_COINCIDENT, p, c));
            incidences.push_back(r.s.constrain(ZEM_COINCIDENT, p, d));
        }
        r.label();
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::reduce_circle_pattern_in_loop(core); });
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(c->same_identical_label(d), three == 1);
        EXPECT_EQ(points[0]->same_identical_label(points[1]), three == 0);
        int implied = 0;
        for (d_node* x : incidences)
            implied += x->status == 10;
        EXPECT_EQ(implied, three ? 3 : 2);
        reduction_test::clear_list(r, r.core().internal_d_node_list);
    }
}

}  // namespace

namespace {

// Two lines tangent to the same two circles (radius 1 at (0, 0) and (5, 0)):
// drawn as the same common tangent they become one line and two of the four
// tangencies are implied; as two different common tangents (the two outer
// ones, an outer and an inner one) nothing happens, whatever the labels say.
struct two_tangents_case {
    const char* what;
    double x2, y2, ux2, uy2;  // the second line
    int parallel;             // a parallel between the lines
    int one_line;
};

TEST(shared_points, two_lines_tangent_to_two_circles_become_one_line_only_as_the_same_common_tangent)
{
    const double c = std::sqrt(1.0 - 0.16);
    const two_tangents_case cases[] = {
        {"the upper outer tangent twice, parallel", 3, 1.02, 1, 0.002, 1, 1},
        {"the upper outer tangent twice, no labels", 3, 1.02, 1, 0.01, 0, 1},
        {"the upper and the lower outer tangent, parallel", 0, -1, 1, 0, 1, 0},
        {"an outer and an inner tangent", 2.5, 0, c, 0.4, 0, 0},
    };
    for (const two_tangents_case& x : cases) {
        SCOPED_TRACE(x.what);
        rule_sketch r;
        g_node* a = r.add(r.s.add_circle(0, 0, 1));
        g_node* b = r.add(r.s.add_circle(5, 0, 1));
        g_node* l1 = r.add(r.s.add_line(0, 1, 1, 0));
        g_node* l2 = r.add(r.s.add_line(x.x2, x.y2, x.ux2, x.uy2));
        std::vector<d_node*> tangencies = {r.s.constrain(ZEM_TANGENT, l1, a), r.s.constrain(ZEM_TANGENT, l1, b),
                                           r.s.constrain(ZEM_TANGENT, l2, a), r.s.constrain(ZEM_TANGENT, l2, b)};
        if (x.parallel)
            r.s.constrain(ZEM_PARALLEL, l1, l2);
        r.label();
        const int d_before = r.core().d_node_list.count();
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::reduce_circle_pattern_in_loop(core); });
        EXPECT_EQ(changed, x.one_line);
        EXPECT_EQ(l1->same_identical_label(l2), x.one_line == 1);
        EXPECT_FALSE(a->same_identical_label(b));
        int implied = 0;
        for (d_node* d : tangencies)
            implied += d->status == 10;
        EXPECT_EQ(implied, x.one_line ? 2 : 0);
        EXPECT_EQ(r.core().d_node_list.count(), d_before);
        reduction_test::clear_list(r, r.core().internal_d_node_list);
    }
}

}  // namespace

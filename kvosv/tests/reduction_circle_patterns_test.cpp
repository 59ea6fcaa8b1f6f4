// The equal-radius circle rules after the prune loop, each run on a sketch
// made through SOLV, and end to end two equal circles on one line.

#include "reduction_fixture.h"

namespace {

using reduction_test::balance_text;
using reduction_test::rule_sketch;

struct circle_pattern_case {
    const char* what;
    int equal_radius;
    // Builds the sketch and answers the constraints of which `implied` must
    // end with status 10.
    std::vector<d_node*> (*build)(rule_sketch& r, int equal_radius);
    int implied;
};

// Two equal circles tangent to the line y = 0, their centres on y = 2.
std::vector<d_node*> tangent_to_one_line(rule_sketch& r, int equal_radius)
{
    sketch_builder& s = r.s;
    g_node* l = s.add_line(0, 0, 1, 0);
    g_node* m = s.add_line(0, 2, 1, 0);
    g_node* c1 = s.add_circle(0, 2, 2);
    g_node* c2 = s.add_circle(5, 2, 2);
    g_node* p1 = s.add_point(0, 2);
    g_node* p2 = s.add_point(5, 2);
    s.constrain(ZEM_PARALLEL, l, m);
    s.constrain(ZEM_CONCENTRIC, p1, c1);
    s.constrain(ZEM_CONCENTRIC, p2, c2);
    s.constrain(ZEM_COINCIDENT, p1, m);
    s.constrain(ZEM_COINCIDENT, p2, m);
    if (equal_radius)
        s.constrain(ZEM_EQUAL_RADIUS, c1, c2);
    return {s.constrain(ZEM_TANGENT, c1, l), s.constrain(ZEM_TANGENT, c2, l)};
}

// Two equal circles, each through the other's centre.
std::vector<d_node*> through_each_others_centre(rule_sketch& r, int equal_radius)
{
    sketch_builder& s = r.s;
    g_node* c1 = s.add_circle(0, 0, 2);
    g_node* c2 = s.add_circle(2, 0, 2);
    g_node* p1 = s.add_point(0, 0);
    g_node* p2 = s.add_point(2, 0);
    s.constrain(ZEM_CONCENTRIC, p1, c1);
    s.constrain(ZEM_CONCENTRIC, p2, c2);
    if (equal_radius)
        s.constrain(ZEM_EQUAL_RADIUS, c1, c2);
    return {s.constrain(ZEM_COINCIDENT, p1, c2), s.constrain(ZEM_COINCIDENT, p2, c1)};
}

// Two equal circles in neighbouring corners of two perpendicular lines,
// tangent to both and to each other.
std::vector<d_node*> in_a_corner(rule_sketch& r, int equal_radius)
{
    sketch_builder& s = r.s;
    g_node* x = s.add_line(0, 0, 1, 0);
    g_node* y = s.add_line(0, 0, 0, 1);
    g_node* c1 = s.add_circle(2, 2, 2);
    g_node* c2 = s.add_circle(-2, 2, 2);
    s.constrain(ZEM_PERPENDICULAR, x, y);
    for (g_node* c : {c1, c2})
        for (g_node* l : {x, y})
            s.constrain(ZEM_TANGENT, c, l);
    if (equal_radius)
        s.constrain(ZEM_EQUAL_RADIUS, c1, c2);
    return {s.constrain(ZEM_TANGENT, c1, c2)};
}

TEST(circle_patterns, an_incidence_that_equal_circles_imply_is_set_aside)
{
    const circle_pattern_case cases[] = {
        {"tangent to one line, centres on a parallel line", 1, tangent_to_one_line, 1},
        {"the same without an equal radius", 0, tangent_to_one_line, 0},
        {"each through the other's centre", 1, through_each_others_centre, 1},
        {"the same without an equal radius", 0, through_each_others_centre, 0},
        {"tangent to each other in neighbouring corners", 1, in_a_corner, 1},
        {"the same without an equal radius", 0, in_a_corner, 0},
    };
    for (const circle_pattern_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        std::vector<d_node*> watched = c.build(r, c.equal_radius);
        r.label();
        r.run([&](system_core& core) { reduction::reduce_circle_patterns(core); });
        int implied = 0;
        for (d_node* d : watched)
            implied += d->status == 10;
        EXPECT_EQ(implied, c.implied);
    }
}

// Equal circles tangent to the fixed line y = 0, their centres on a free
// line parallel to it, the first centre on the fixed point (0, 2), the second
// 5 from it; with or without the second tangency.
struct equal_circles_sketch {
    sketch_builder s;
    std::vector<d_node*> constraints;
    g_node* m;
    g_node* c2;
    explicit equal_circles_sketch(int second_tangency)
    {
        SOLVuseNumericalSolving(s.system, 1);
        g_node* l = s.add_line(0, 0, 1, 0);
        g_node* a = s.add_point(0, 2);
        m = s.add_line(0, 2.3, 1, 0.05);
        g_node* c1 = s.add_circle(0.2, 2.1, 1.8);
        c2 = s.add_circle(5.3, 2.2, 2.1);
        g_node* p1 = s.add_point(0.2, 2.1);
        g_node* p2 = s.add_point(5.3, 2.2);
        s.fix(l);
        s.fix(a);
        constraints = {s.constrain(ZEM_PARALLEL, m, l),     s.constrain(ZEM_CONCENTRIC, p1, c1),
                       s.constrain(ZEM_CONCENTRIC, p2, c2), s.constrain(ZEM_COINCIDENT, p1, m),
                       s.constrain(ZEM_COINCIDENT, p2, m),  s.constrain(ZEM_COINCIDENT, p1, a),
                       s.distance(p1, p2, 5.0),             s.constrain(ZEM_EQUAL_RADIUS, c1, c2),
                       s.constrain(ZEM_TANGENT, c1, l)};
        if (second_tangency)
            constraints.push_back(s.constrain(ZEM_TANGENT, c2, l));
    }
};

TEST(circle_patterns, the_implied_second_tangency_of_two_equal_circles_is_set_aside_end_to_end)
{
    equal_circles_sketch without(0);
    equal_circles_sketch with(1);
    EXPECT_EQ(balance_text(without.s.system), "Right number of dimensions\n\n");
    EXPECT_EQ(balance_text(with.s.system), "Right number of dimensions\n\n");
    without.s.evaluate();
    with.s.evaluate();
    const line& m = with.s.record<line>(2);
    EXPECT_NEAR(m.y + (0.0 - m.x) * m.uy / m.ux, 2.0, 1e-8);
    for (std::size_t i : {3u, 4u}) {
        const circle& w = with.s.record<circle>(i);
        const circle& o = without.s.record<circle>(i);
        EXPECT_NEAR(w.x, o.x, 1e-8) << i;
        EXPECT_NEAR(w.y, o.y, 1e-8) << i;
        EXPECT_NEAR(w.radius, o.radius, 1e-8) << i;
        EXPECT_NEAR(w.radius, 2.0, 1e-8) << i;
    }
    EXPECT_EQ(with.s.status(with.c2), without.s.status(without.c2));
    EXPECT_EQ(with.s.status(with.m), without.s.status(without.m));
    for (d_node* d : with.constraints)
        EXPECT_NE(with.s.status(d), D_OVER_DEFINED);
}

}  // namespace

namespace {

// A band at height y: the lines y and y + 5, concentric circles of radii 2
// and 3 about (0, y + 2) tangent to the first and the second line, and
// concentric circles of radii 1 and 4 about (10, y + 1) likewise. Answers
// its four circles and its tangencies.
struct band {
    std::vector<g_node*> circles;
    std::vector<d_node*> tangencies;
};

band add_band(sketch_builder& s, double y)
{
    band b;
    g_node* r = s.add_line(0, y, 1, 0);
    g_node* p3 = s.add_line(0, y + 5, 1, 0);
    s.constrain(ZEM_PARALLEL, r, p3);
    b.circles = {s.add_circle(0, y + 2, 2), s.add_circle(0, y + 2, 3), s.add_circle(10, y + 1, 1),
                 s.add_circle(10, y + 1, 4)};
    s.constrain(ZEM_CONCENTRIC, b.circles[0], b.circles[1]);
    s.constrain(ZEM_CONCENTRIC, b.circles[2], b.circles[3]);
    b.tangencies = {s.constrain(ZEM_TANGENT, b.circles[0], r), s.constrain(ZEM_TANGENT, b.circles[1], p3),
                    s.constrain(ZEM_TANGENT, b.circles[2], r), s.constrain(ZEM_TANGENT, b.circles[3], p3)};
    return b;
}

// Two bands whose circles are of the same four radius classes relate the
// same radii: the second loses one tangency. With one circle of another
// class, or with no second band, nothing is set aside.
TEST(circle_patterns, a_second_band_of_the_same_radius_classes_loses_one_tangency)
{
    struct row {
        const char* name;
        int classes_alike;  // circles of the second band in the classes of the first
        int expected;
    };
    for (const row& w : {row{"same classes", 4, 1}, row{"one class apart", 3, 0}, row{"one band", -1, 0}}) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        const band first = add_band(r.s, 0);
        std::vector<d_node*> all = first.tangencies;
        if (w.classes_alike >= 0) {
            const band second = add_band(r.s, 20);
            for (int i = 0; i < w.classes_alike; ++i)
                r.s.constrain(ZEM_EQUAL_RADIUS, first.circles[static_cast<std::size_t>(i)],
                              second.circles[static_cast<std::size_t>(i)]);
            all.insert(all.end(), second.tangencies.begin(), second.tangencies.end());
        } else {
            r.s.constrain(ZEM_EQUAL_RADIUS, first.circles[0], r.s.add_circle(40, 40, 2));
        }
        r.label();
        r.run([&](system_core& core) { reduction::reduce_circle_patterns(core); });
        int implied = 0;
        for (d_node* d : all)
            implied += d->status == 10;
        EXPECT_EQ(implied, w.expected);
    }
}

}  // namespace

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

// Builds the case's sketch, runs the rules and checks how many of the
// watched constraints they set aside.
void check_circle_pattern(const circle_pattern_case& c)
{
    SCOPED_TRACE(c.what);
    rule_sketch r;
    std::vector<d_node*> watched = c.build(r, c.equal_radius);
    r.label();
    int answer = -1;
    r.run([&](system_core& core) { answer = reduction::reduce_circle_patterns(core); });
    int implied = 0;
    for (d_node* d : watched)
        implied += d->status == 10;
    EXPECT_EQ(implied, c.implied);
    // Whether any constraint was set aside (without an equal radius: 0).
    EXPECT_EQ(answer, c.implied > 0 ? 1 : 0);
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
    for (const circle_pattern_case& c : cases)
        check_circle_pattern(c);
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

namespace {

// Circles c1 (radius 2 at (0, 2)) and c2 (at (6, y2)) of one class touch the
// line y = 0; circles of another class concentric with them touch the
// parallel y = 5 from below. From one side of each line a tangency follows
// from the other three; with c2 below the first line none does.
std::vector<d_node*> pairs_along_parallels(rule_sketch& r, double y2)
{
    sketch_builder& s = r.s;
    g_node* a = s.add_line(0, 0, 1, 0);
    g_node* b = s.add_line(0, 5, 1, 0);
    s.constrain(ZEM_PARALLEL, a, b);
    g_node* c1 = s.add_circle(0, 2, 2);
    g_node* c2 = s.add_circle(6, y2, 2);
    g_node* m1 = s.add_circle(0, 2, 3);
    g_node* m2 = s.add_circle(6, y2, 3);
    s.constrain(ZEM_CONCENTRIC, c1, m1);
    s.constrain(ZEM_CONCENTRIC, c2, m2);
    s.constrain(ZEM_EQUAL_RADIUS, c1, c2);
    s.constrain(ZEM_EQUAL_RADIUS, m1, m2);
    return {s.constrain(ZEM_TANGENT, c1, a), s.constrain(ZEM_TANGENT, c2, a), s.constrain(ZEM_TANGENT, m1, b),
            s.constrain(ZEM_TANGENT, m2, b)};
}
std::vector<d_node*> pairs_from_one_side(rule_sketch& r, int) { return pairs_along_parallels(r, 2.0); }
std::vector<d_node*> pairs_across_a_line(rule_sketch& r, int) { return pairs_along_parallels(r, -2.0); }

// Circles of radius 2 (c at (0, 2)) and 1 (p at (5, 1)) touch y = 0 from
// above; circles of radius 1 about c's centre and 2 about p's, each in the
// other's class, touch a parallel at height h: from below at h = 3 the
// sides cross and the last tangency follows; at h = 0.5 (from above) not.
std::vector<d_node*> crossed_radii(rule_sketch& r, double h)
{
    sketch_builder& s = r.s;
    g_node* a = s.add_line(0, 0, 1, 0);
    g_node* b = s.add_line(0, h, 1, 0);
    s.constrain(ZEM_PARALLEL, a, b);
    g_node* c = s.add_circle(0, 2, 2);
    g_node* p = s.add_circle(5, 1, 1);
    g_node* m = s.add_circle(0, 2, 1);
    g_node* t = s.add_circle(5, 1, 2);
    s.constrain(ZEM_CONCENTRIC, c, m);
    s.constrain(ZEM_CONCENTRIC, p, t);
    s.constrain(ZEM_EQUAL_RADIUS, c, t);
    s.constrain(ZEM_EQUAL_RADIUS, p, m);
    return {s.constrain(ZEM_TANGENT, c, a), s.constrain(ZEM_TANGENT, p, a), s.constrain(ZEM_TANGENT, m, b),
            s.constrain(ZEM_TANGENT, t, b)};
}
std::vector<d_node*> crossed_between_parallels(rule_sketch& r, int) { return crossed_radii(r, 3.0); }
std::vector<d_node*> crossed_above_both(rule_sketch& r, int) { return crossed_radii(r, 0.5); }

TEST(circle_patterns, a_tangency_that_concentric_pairs_touching_from_matching_sides_imply_is_set_aside)
{
    const circle_pattern_case cases[] = {
        {"equal pairs along parallels, each from one side", 1, pairs_from_one_side, 1},
        {"equal pairs along parallels, one circle across its line", 1, pairs_across_a_line, 0},
        {"crossed radii between parallels", 1, crossed_between_parallels, 1},
        {"crossed radii, both pairs above their lines", 1, crossed_above_both, 0},
    };
    for (const circle_pattern_case& c : cases)
        check_circle_pattern(c);
}

}  // namespace

namespace {

// The band at height 0 and its mirror image about the line y = 12 (lines
// y = 24 and 19, circles about (0, 22) and (10, 23)), each circle of the
// image in its original's class. Joined to their originals by symmetries,
// the image's circles lie in the same clusters: the two bands are not
// compared and nothing is set aside; without the symmetries the image
// loses one tangency.
TEST(circle_patterns, a_band_whose_circles_lie_in_the_clusters_of_another_is_not_compared)
{
    for (int mirrored : {1, 0}) {
        SCOPED_TRACE(mirrored ? "joined by symmetries" : "apart");
        rule_sketch r;
        sketch_builder& s = r.s;
        const band first = add_band(s, 0);
        g_node* axis = s.add_line(0, 12, 1, 0);
        band image;
        g_node* top = s.add_line(0, 24, 1, 0);
        g_node* low = s.add_line(0, 19, 1, 0);
        s.constrain(ZEM_PARALLEL, top, low);
        image.circles = {s.add_circle(0, 22, 2), s.add_circle(0, 22, 3), s.add_circle(10, 23, 1),
                         s.add_circle(10, 23, 4)};
        s.constrain(ZEM_CONCENTRIC, image.circles[0], image.circles[1]);
        s.constrain(ZEM_CONCENTRIC, image.circles[2], image.circles[3]);
        image.tangencies = {s.constrain(ZEM_TANGENT, image.circles[0], top),
                            s.constrain(ZEM_TANGENT, image.circles[1], low),
                            s.constrain(ZEM_TANGENT, image.circles[2], top),
                            s.constrain(ZEM_TANGENT, image.circles[3], low)};
        for (std::size_t i = 0; i < 4; ++i) {
            s.constrain(ZEM_EQUAL_RADIUS, first.circles[i], image.circles[i]);
            if (mirrored) {
                ASSERT_NE(s.symmetric(first.circles[i], image.circles[i], axis), nullptr) << i;
            }
        }
        r.label();
        r.run([&](system_core& core) { reduction::reduce_circle_patterns(core); });
        int implied = 0;
        for (const band* b : {&first, static_cast<const band*>(&image)})
            for (d_node* d : b->tangencies)
                implied += d->status == 10;
        EXPECT_EQ(implied, mirrored ? 0 : 1);
    }
}

}  // namespace

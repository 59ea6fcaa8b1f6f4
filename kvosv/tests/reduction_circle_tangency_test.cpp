// The circle and tangency rules of the prune loop, each run on a sketch made
// through SOLV.

#include "reduction_fixture.h"

#include "model/node_geometry.h"

namespace {

using reduction_test::rule_sketch;

// A tangent stands at right angles to the radius at its touching point. p lies on both c and s, so
// it is where they touch; once n also carries the centre z, n is that radius line. Without z
// nothing ties n to the centre, so the second pass expects no change.
TEST(circle_tangency_rules, the_line_from_a_tangent_point_through_the_centre_is_perpendicular_to_the_tangent)
{
    for (int through_centre : {1, 0}) {
        SCOPED_TRACE(through_centre);
        rule_sketch r;
        g_node* c = r.add(r.s.add_circle(0, 0, 2));
        g_node* s = r.add(r.s.add_line(0, 2, 1, 0));
        // Drawn off square and off centre: (1, 0) times (0.05, 1) gives 0.05, not 0. The right
        // angle therefore has to come from the constraints and not from the coordinates.
        g_node* n = r.add(r.s.add_line(0.1, 0, 0.05, 1));
        g_node* p = r.add(r.s.add_point(0, 2));
        g_node* z = r.add(r.s.add_point(0, 0));
        r.s.constrain(ZEM_TANGENT, c, s);
        r.s.constrain(ZEM_COINCIDENT, p, c);
        r.s.constrain(ZEM_COINCIDENT, p, s);
        d_node* p_on_n = r.s.constrain(ZEM_COINCIDENT, p, n);
        if (through_centre) {
            r.s.constrain(ZEM_CONCENTRIC, z, c);
            r.s.constrain(ZEM_COINCIDENT, z, n);
        }
        r.label();
        // -1 is neither of the expected answers, so a callback that never ran cannot pass for a
        // result of 0.
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::apply_tangent_perpendiculars(core); });
        EXPECT_EQ(changed, through_centre);
        EXPECT_EQ(n->perpendicular_labels(s), through_centre == 1);
        // The perpendicular to s through the centre meets s at the touching point in any case, so
        // with the new right angle the incidence of p on n says nothing more and is set aside.
        EXPECT_EQ(p_on_n->status == 10, through_centre == 1);
    }
}

// The smallest sketch for the rule's empty case: one line with a point on it, no circle and no
// tangency. The answer has to be 0, not merely a sketch left as it was.
TEST(circle_tangency_rules, without_tangents_and_circles_no_perpendicular_is_looked_for)
{
    rule_sketch r;
    g_node* a = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* b = r.add(r.s.add_point(1, 0));
    r.s.constrain(ZEM_COINCIDENT, a, b);
    r.label();
    int changed = -1;
    r.run([&](system_core& core) { changed = reduction::apply_tangent_perpendiculars(core); });
    EXPECT_EQ(changed, 0);
}

// Opposite angles of a parallelogram are equal, and opposite angles of a quadrilateral inscribed
// in a circle add up to 180 degrees, so every corner is 90. One perpendicular is enough, as the
// two parallels carry it to the other corners.
TEST(circle_tangency_rules, a_parallelogram_inscribed_in_a_circle_gets_one_right_angle)
{
    rule_sketch r;
    g_node* c = r.add(r.s.add_circle(0, 0, 5));
    // Corners a (3,4), b (-3,4), d (3,-4), e (-3,-4): ab and de parallel,
    // ad and be parallel.
    g_node* a = r.add(r.s.add_point(3, 4));
    g_node* b = r.add(r.s.add_point(-3, 4));
    g_node* d = r.add(r.s.add_point(3, -4));
    g_node* e = r.add(r.s.add_point(-3, -4));
    g_node* ab = r.add(r.s.add_line(0, 4, 1, 0));
    // de and, below, ad are drawn slightly turned, so neither the parallels nor the right angle
    // can be read off the drawn directions.
    g_node* de = r.add(r.s.add_line(0, -4, 1, 0.02));
    g_node* ad = r.add(r.s.add_line(3, 0, 0.1, 1));
    g_node* be = r.add(r.s.add_line(-3, 0, 0, 1));
    for (g_node* p : {a, b, d, e})
        r.s.constrain(ZEM_COINCIDENT, p, c);
    for (auto on : {std::make_pair(a, ab), std::make_pair(b, ab), std::make_pair(d, de), std::make_pair(e, de),
                    std::make_pair(a, ad), std::make_pair(d, ad), std::make_pair(b, be), std::make_pair(e, be)})
        r.s.constrain(ZEM_COINCIDENT, on.first, on.second);
    r.s.constrain(ZEM_PARALLEL, ab, de);
    r.s.constrain(ZEM_PARALLEL, ad, be);
    r.label();
    // Counted after labelling and just before the rule, so that the difference is what the rule
    // itself added.
    const int before = r.core().internal_d_node_list.count();
    int changed = -1;
    r.run([&](system_core& core) { changed = reduction::apply_tangent_perpendiculars(core); });
    EXPECT_EQ(changed, 1);
    // Exactly one new internal constraint: a second right angle at another corner would only
    // repeat the first.
    EXPECT_EQ(r.core().internal_d_node_list.count(), before + 1);
    EXPECT_TRUE(ab->perpendicular_labels(ad));
    reduction_test::clear_list(r, r.core().internal_d_node_list);
}

// A circle tangent to two parallels has its centre midway between them. p shows which line that
// is: it touches y = 2 and y = -2, and its centre z lies on h, parallel to both. So the centre of
// m belongs on h too, and from there touching one of the lines means touching the other.
TEST(circle_tangency_rules, a_circle_between_two_parallel_tangents_of_another_has_its_centre_on_the_midline)
{
    rule_sketch r;
    g_node* p = r.add(r.s.add_circle(0, 0, 2));
    // The centre is drawn 0.1 above the midline and has no point of its own in the sketch, so the
    // rule has to supply both the point and its place.
    g_node* m = r.add(r.s.add_circle(6, 0.1, 2));
    g_node* d = r.add(r.s.add_line(0, 2, 1, 0));
    g_node* f = r.add(r.s.add_line(0, -2, 1, 0));
    g_node* h = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* z = r.add(r.s.add_point(0, 0));
    r.s.constrain(ZEM_PARALLEL, d, f);
    r.s.constrain(ZEM_PARALLEL, d, h);
    r.s.constrain(ZEM_CONCENTRIC, z, p);
    r.s.constrain(ZEM_COINCIDENT, z, h);
    std::vector<d_node*> tangencies = {r.s.constrain(ZEM_TANGENT, p, d), r.s.constrain(ZEM_TANGENT, p, f),
                                       r.s.constrain(ZEM_TANGENT, m, d), r.s.constrain(ZEM_TANGENT, m, f)};
    r.label();
    int changed = -1;
    r.run([&](system_core& core) { changed = reduction::apply_circle_centre_rules(core); });
    EXPECT_EQ(changed, 1);
    int implied = 0;
    for (d_node* t : tangencies)
        implied += t->status == 10;
    EXPECT_EQ(implied, 1);
    // With exactly one tangency set aside, equal statuses for the two of p mean that neither is
    // the one. It must be a tangency of m; those of p are what makes h the midline.
    EXPECT_EQ(tangencies[0]->status, tangencies[1]->status);
    g_node* centre = nullptr;
    {
        // The guard is held only for the lookup, which here takes place outside r.run.
        system_context_guard guard(r.core().state_record());
        centre = m->find_identical_partner();
    }
    ASSERT_NE(centre, nullptr);
    // The new centre point of m lies on the midline.
    d_node* on_midline = nullptr;
    // Looks through the incidence entries of h for a coincidence whose other end is the centre
    // point found above; other constraints of h, such as its parallel to d, do not match.
    for_each_entry(h->incidence.get(), [&](incidence_entry* x) {
        if (x->other_node() == centre && x->constraint->d_type == ZEM_COINCIDENT)
            on_midline = x->constraint->as_d_node();
    });
    EXPECT_NE(on_midline, nullptr);
    reduction_test::clear_list(r, r.core().internal_d_node_list);
}

// The converse of Thales: a right angle whose corner lies on the circle spans a diameter. The
// corner is w at (3, -4), between the vertical e and the horizontal g, so the chord t from l to c
// has to pass through the centre.
TEST(circle_tangency_rules, a_right_angle_in_a_circle_stands_on_a_diameter)
{
    rule_sketch r;
    g_node* circle = r.add(r.s.add_circle(0, 0, 5));
    g_node* c = r.add(r.s.add_point(3, 4));
    g_node* l = r.add(r.s.add_point(-3, -4));
    g_node* w = r.add(r.s.add_point(3, -4));
    g_node* e = r.add(r.s.add_line(3, 0, 0, 1));
    g_node* g = r.add(r.s.add_line(0, -4, 1, 0));
    // The chord from (-3, -4) to (3, 4) runs along (6, 8), of length 10, which gives the direction
    // (0.6, 0.8) through the origin.
    g_node* t = r.add(r.s.add_line(0, 0, 0.6, 0.8));
    for (g_node* p : {c, l, w})
        r.s.constrain(ZEM_COINCIDENT, p, circle);
    r.s.constrain(ZEM_COINCIDENT, c, e);
    r.s.constrain(ZEM_COINCIDENT, w, e);
    r.s.constrain(ZEM_COINCIDENT, w, g);
    r.s.constrain(ZEM_COINCIDENT, l, g);
    r.s.constrain(ZEM_COINCIDENT, c, t);
    r.s.constrain(ZEM_COINCIDENT, l, t);
    r.s.constrain(ZEM_PERPENDICULAR, e, g);
    r.label();
    int changed = -1;
    r.run([&](system_core& core) { changed = reduction::apply_circle_centre_rules(core); });
    // Only the fact of a change is checked here, not which point or constraint carries it.
    EXPECT_EQ(changed, 1);
    reduction_test::clear_list(r, r.core().internal_d_node_list);
}

}  // namespace

namespace {

// Two tangent circles share a single point, so if both pass through f they touch there and have
// one tangent line at f. When a touches b and b touches c at f, a and c share that tangent line as
// well, and the third tangency follows. If f is not known to be on c, then c may touch the others
// elsewhere and all three tangencies count.
TEST(circle_tangency_rules, three_circles_touching_at_one_point_of_all_three_lose_one_tangency)
{
    // on: the point lies on all three circles (their common touching point),
    // or only on two of them.
    for (int on_all : {1, 0}) {
        SCOPED_TRACE(on_all);
        reduction_test::rule_sketch r;
        g_node* f = r.add(r.s.add_point(0, 0));
        // Centres at 1, 2 and 3 with radii equal to those distances: all three circles pass
        // through the origin and touch from inside, for example a and c with centres 2 apart and
        // radii 3 - 1 = 2.
        g_node* a = r.add(r.s.add_circle(1, 0, 1));
        g_node* b = r.add(r.s.add_circle(2, 0, 2));
        g_node* c = r.add(r.s.add_circle(3, 0, 3));
        std::vector<d_node*> tangencies = {r.s.constrain(ZEM_TANGENT, a, b), r.s.constrain(ZEM_TANGENT, b, c),
                                           r.s.constrain(ZEM_TANGENT, c, a)};
        r.s.constrain(ZEM_COINCIDENT, f, a);
        r.s.constrain(ZEM_COINCIDENT, f, b);
        if (on_all)
            r.s.constrain(ZEM_COINCIDENT, f, c);
        r.label();
        r.run([&](system_core& core) { reduction::hide_mutual_tangencies(core); });
        int hidden = 0;
        for (d_node* t : tangencies)
            hidden += t->status == 10;
        // Any one of the three may be the hidden one, as each follows from the other two; the test
        // fixes the number, not the choice.
        EXPECT_EQ(hidden, on_all);
    }
}

}  // namespace

namespace {

// Tangent circles touch on the line through their centres. f lies on c and a, so it is their
// touching point (2, 0) on that line. If the centre of m is on the line too, m touches c at the
// same point, and f on m follows. Otherwise m could touch c anywhere around it.
TEST(circle_tangency_rules, circles_touching_a_circle_with_their_centres_on_one_line_share_the_touching_point)
{
    for (int centred : {1, 0}) {
        SCOPED_TRACE(centred);
        reduction_test::rule_sketch r;
        g_node* c = r.add(r.s.add_circle(0, 0, 2));
        g_node* a = r.add(r.s.add_circle(3, 0, 1));
        // Both outer circles lie to the right of c and touch it from outside at (2, 0): 3 = 2 + 1
        // for a and 4 = 2 + 2 for m. On the opposite side m would touch at (-2, 0) instead.
        g_node* m = r.add(r.s.add_circle(4, 0, 2));
        g_node* z = r.add(r.s.add_point(0, 0));
        g_node* za = r.add(r.s.add_point(3, 0));
        g_node* zm = r.add(r.s.add_point(4, 0));
        g_node* f = r.add(r.s.add_point(2, 0));
        g_node* line = r.add(r.s.add_line(0, 0, 1, 0));
        r.s.constrain(ZEM_CONCENTRIC, z, c);
        r.s.constrain(ZEM_CONCENTRIC, za, a);
        r.s.constrain(ZEM_CONCENTRIC, zm, m);
        r.s.constrain(ZEM_COINCIDENT, z, line);
        r.s.constrain(ZEM_COINCIDENT, za, line);
        if (centred)
            r.s.constrain(ZEM_COINCIDENT, zm, line);
        r.s.constrain(ZEM_TANGENT, c, a);
        r.s.constrain(ZEM_TANGENT, c, m);
        r.s.constrain(ZEM_COINCIDENT, f, c);
        r.s.constrain(ZEM_COINCIDENT, f, a);
        d_node* on_m = r.s.constrain(ZEM_COINCIDENT, f, m);
        r.label();
        r.run([&](system_core& core) { reduction::hide_circle_polygon_incidences(core); });
        EXPECT_EQ(on_m->status == 10, centred == 1);
    }
}

}  // namespace

namespace {

// Sketches of a free line whose direction and position constraints lead to
// fixed geometry, and the coincidences with fixed points it is given.
struct fixed_point_case {
    const char* what;
    // A plain function pointer: the cases are lambdas without captures, so all that a case needs
    // must be made inside it from r.
    void (*build)(rule_sketch& r);
    int changed;
    // The constraints the rule has to leave in the internal list, by type and the numbers of the
    // two nodes. Nodes are numbered in the order of their r.add calls, so reordering those calls
    // in a case changes the numbers here. Empty means that nothing is added.
    std::vector<reduction_test::relation> expected;
};

g_node* fixed(rule_sketch& r, g_node* g)
{
    // Goes through r.add as well, so fixed geometry takes a node number like any other.
    r.s.fix(g);
    return r.add(g);
}

// The fixed line y = 0 (node 0), the fixed circle of radius 2 about the
// origin (1), a free line drawn near y = 2.3 (2, returned) tangent to the
// circle, and a fixed point at (5, point_y) (3); the direction constraint
// (d_type) between the free line and the fixed line is the caller's.
g_node* line_over_a_fixed_circle(rule_sketch& r, double point_y, int d_type)
{
    g_node* l = fixed(r, r.s.add_line(0, 0, 1, 0));
    g_node* c = fixed(r, r.s.add_circle(0, 0, 2));
    // At x = 5 the drawn line is at 2.3 + 5 * 0.02 = 2.4, while the solved one is at 2. A fixed
    // point at height 2.5 is thus nearer to the drawing than one at height 2, yet only the latter
    // lies where the line lands.
    g_node* m = r.add(r.s.add_line(0, 2.3, 1, 0.02));
    fixed(r, r.s.add_point(5, point_y));
    // An angle carries a value and so has its own call. With the value 0 it sets the same
    // direction as a parallel, which is what makes the last case of the table a real contrast to
    // the first.
    if (d_type == ZEM_ANGLE)
        r.s.angle(m, l, 0.0);
    else
        r.s.constrain(d_type, m, l);
    r.s.constrain(ZEM_TANGENT, m, c);
    return m;
}

// Two things place a free line: a direction taken from a fixed line, and a position taken from a
// tangency or a point. When both come from fixed geometry, the place where the line lands is known
// before the solve, and fixed points found there can be tied to it. Every other case in the table
// removes one of these conditions or adds a set.
TEST(circle_tangency_rules, a_line_placed_by_fixed_geometry_passes_through_the_fixed_points_where_it_lands)
{
    const std::vector<fixed_point_case> cases = {
        {"parallel to a fixed line, tangent to a fixed circle, a fixed point where it lands",
         [](rule_sketch& r) { line_over_a_fixed_circle(r, 2, ZEM_PARALLEL); },
         1,
         {{ZEM_COINCIDENT, 2, 3}}},
        {"the same with the fixed point off where it lands",
         [](rule_sketch& r) { line_over_a_fixed_circle(r, 2.5, ZEM_PARALLEL); },
         0,
         {}},
        {"the fixed point that places the line gets none, a second one on it does",
         [](rule_sketch& r) {
             g_node* l = fixed(r, r.s.add_line(0, 0, 1, 0));
             // The parallel and the point a at (1, 3) place the line at y = 3. It already has its
             // coincidence with a (node 2), so only (7, 3), node 3, is new.
             g_node* m = r.add(r.s.add_line(0, 3.2, 1, 0.03));
             g_node* a = fixed(r, r.s.add_point(1, 3));
             fixed(r, r.s.add_point(7, 3));
             r.s.constrain(ZEM_PARALLEL, m, l);
             r.s.constrain(ZEM_COINCIDENT, a, m);
         },
         1,
         {{ZEM_COINCIDENT, 1, 3}}},
        {"perpendicular to a fixed line through a fixed point: the points below it",
         [](rule_sketch& r) {
             g_node* l = fixed(r, r.s.add_line(0, 0, 1, 0));
             g_node* m = r.add(r.s.add_line(2.2, 1, 0.03, 1));
             g_node* a = fixed(r, r.s.add_point(2, 1));
             // The line lands on x = 2. This point (node 3) lies on it at any height, while the
             // next one at x = 3 (node 4) is one unit off and must not appear in the result.
             fixed(r, r.s.add_point(2, -4));
             fixed(r, r.s.add_point(3, -4));
             r.s.constrain(ZEM_PERPENDICULAR, m, l);
             r.s.constrain(ZEM_COINCIDENT, a, m);
         },
         1,
         {{ZEM_COINCIDENT, 1, 3}}},
        {"no direction from fixed geometry: nothing",
         [](rule_sketch& r) {
             g_node* c = fixed(r, r.s.add_circle(0, 0, 2));
             // A line tangent to the circle can still roll around it. The fixed point (0, 2) lies
             // on the circle near the drawn line, but without a direction the line has no known
             // landing place.
             g_node* m = r.add(r.s.add_line(0, 2.3, 1, 0.02));
             fixed(r, r.s.add_point(0, 2));
             r.s.constrain(ZEM_TANGENT, m, c);
         },
         0,
         {}},
        {"a line in a fixed set: skipped",
         [](rule_sketch& r) {
             // The same geometry as in the first case, where the line does get its coincidence.
             // Only the membership in the set differs, so that alone accounts for the empty
             // result.
             g_node* m = line_over_a_fixed_circle(r, 2, ZEM_PARALLEL);
             g_node* set = r.s.add_set();
             r.s.add_to_set(m, set);
             r.s.add_to_set(r.add(r.s.add_point(-3, 2.2)), set);
             r.s.fix(set);
         },
         0,
         {}},
        {"a line in a set with a fixed point: skipped",
         [](rule_sketch& r) {
             g_node* m = line_over_a_fixed_circle(r, 2, ZEM_PARALLEL);
             g_node* set = r.s.add_set();
             r.s.add_to_set(m, set);
             g_node* anchor = r.add(r.s.add_point(-3, 2.2));
             r.s.add_to_set(anchor, set);
             // Here the set itself is left free and just one other member is fixed; that is
             // already enough for the line to be passed over.
             r.s.fix(anchor);
         },
         0,
         {}},
        {"a valued angle gives no direction: nothing",
         [](rule_sketch& r) { line_over_a_fixed_circle(r, 2, ZEM_ANGLE); },
         0,
         {}},
    };
    for (const fixed_point_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        c.build(r);
        r.label();
        // Where each geometry stands as the solve sees it, before the rule.
        auto placed = [&](g_node* g) {
            vector2 p;
            vector2 d;
            // A line is compared by a point and a direction, other geometry by its position alone;
            // the radius of a circle is not part of the comparison.
            if (g->kind() == ZEM_LINE) {
                g->frustum()->line_point(p, 1);
                g->frustum()->line_direction(d, 1);
            } else {
                g->frustum()->position(p, 1);
            }
            return std::vector<double>{p.x, p.y, d.x, d.y};
        };
        // Taken after labelling and before the rule runs, in the order of r.nodes, so that index i
        // below refers to the same geometry in both readings.
        std::vector<std::vector<double>> before;
        for (g_node* g : r.nodes)
            before.push_back(placed(g));
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::attach_lines_to_fixed_points(core); });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(r.relations(r.core().internal_d_node_list), c.expected);
        // Every trial move of the construction is undone.
        for (std::size_t i = 0; i < r.nodes.size(); ++i)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(placed(r.nodes[i])[k], before[i][k], 1e-12) << i;
    }
}

}  // namespace

namespace {

// A hexagon P0 .. P5 (an affine regular one: a regular hexagon stretched)
// with its six sides and three long diagonals as lines through their two
// corners, opposite sides parallel and each diagonal parallel to the sides it
// does not meet. Any eight of the nine incidences at the corners' last
// side imply the ninth; without one of the diagonals' parallels nothing is
// implied. Answers every incidence, in order.
std::vector<d_node*> hexagon(rule_sketch& r, int all_parallels)
{
    // The corners are those of a regular hexagon with x doubled: (2, 0), (1, 0.866), (-1, 0.866)
    // and their opposites. Stretching keeps parallel lines parallel but makes sides and angles
    // unequal, so the pattern cannot rest on a circle through the corners.
    std::vector<g_node*> p;
    const double pi = 3.141592653589793;
    for (int k = 0; k < 6; ++k)
        p.push_back(r.add(r.s.add_point(2.0 * std::cos(k * pi / 3), std::sin(k * pi / 3))));
    // Entries 0 to 5 are the sides and 6 to 8 the long diagonals. The parallels below refer to
    // lines by these positions, so the order must stay.
    const int ends[9][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {0, 3}, {1, 4}, {2, 5}};
    std::vector<g_node*> lines;
    std::vector<d_node*> incidences;
    for (const auto& e : ends) {
        vector2 a, b;
        p[e[0]]->frustum()->position(a, 1);
        p[e[1]]->frustum()->position(b, 1);
        lines.push_back(r.add(r.s.add_line(a.x, a.y, b.x - a.x, b.y - a.y)));
        // Line i owns the incidences 2i and 2i + 1, which makes 18 in all.
        incidences.push_back(r.s.constrain(ZEM_COINCIDENT, p[e[0]], lines.back()));
        incidences.push_back(r.s.constrain(ZEM_COINCIDENT, p[e[1]], lines.back()));
    }
    // Opposite sides, then the diagonals with the sides they do not meet.
    r.s.constrain(ZEM_PARALLEL, lines[3], lines[0]);
    r.s.constrain(ZEM_PARALLEL, lines[4], lines[1]);
    r.s.constrain(ZEM_PARALLEL, lines[5], lines[2]);
    // Together with the opposite sides this gives three classes of three parallel lines: 0, 3, 8,
    // then 1, 4, 6, then 2, 5, 7. P2P5, for instance, runs along (2, -1.732), twice P3P4.
    r.s.constrain(ZEM_PARALLEL, lines[8], lines[0]);
    r.s.constrain(ZEM_PARALLEL, lines[7], lines[2]);
    if (all_parallels)
        r.s.constrain(ZEM_PARALLEL, lines[6], lines[1]);
    return incidences;
}

TEST(circle_tangency_rules, a_hexagon_with_parallel_opposite_sides_and_diagonals_has_one_incidence_implied)
{
    for (int all_parallels : {1, 0}) {
        SCOPED_TRACE(all_parallels);
        rule_sketch r;
        const std::vector<d_node*> incidences = hexagon(r, all_parallels);
        r.label();
        r.run([&](system_core& core) { reduction::hide_circle_polygon_incidences(core); });
        int implied = 0;
        for (d_node* d : incidences)
            implied += d->status == 10;
        // Any of the 18 incidences may be the one set aside, so they are counted together.
        EXPECT_EQ(implied, all_parallels);
        // Once more: the pattern is gone with the incidence set aside.
        r.run([&](system_core& core) { reduction::hide_circle_polygon_incidences(core); });
        // Recounted from zero. The first incidence keeps its status 10, so an unchanged total
        // shows that the second run took no further one.
        implied = 0;
        for (d_node* d : incidences)
            implied += d->status == 10;
        EXPECT_EQ(implied, all_parallels);
    }
}

// Six points and nine lines have 12 + 18 = 30 freedoms. With all parallels, 18 incidences and 6
// parallels take 24, but one incidence is implied, so 7 remain; without the last parallel, 18 + 5
// = 23 also leave 7. Less the three of a rigid move, both give 4. Counting the implied incidence
// as a real one would report 3.
TEST(circle_tangency_rules, a_hexagon_with_its_implied_incidence_counts_its_freedoms_and_evaluates_in_place)
{
    // Both hexagons keep seven freedoms of shape and place (four beyond a
    // rigid move): with every parallel one incidence is implied, without the
    // last one none is.
    for (int all_parallels : {1, 0}) {
        SCOPED_TRACE(all_parallels);
        rule_sketch r;
        const std::vector<d_node*> incidences = hexagon(r, all_parallels);
        EXPECT_EQ(reduction_test::balance_text(r.s.system), "Underconstrained by 4 dimensions\n\n");
        r.s.evaluate();
        for (d_node* d : incidences) {
            EXPECT_NE(r.s.status(d), D_OVER_DEFINED);
            EXPECT_NE(r.s.status(d), D_NOT_CONSISTENT);
            EXPECT_NE(r.s.status(d), D_NON_ALGEBRAIC);
        }
        const double pi = 3.141592653589793;
        for (int k = 0; k < 6; ++k) {
            // The corners are the first six geometries added by hexagon, so records 0 to 5 are
            // points.
            const point& q = r.s.record<point>(static_cast<std::size_t>(k));
            // The sketch as drawn already satisfies all its constraints, so evaluating it must
            // leave the corners in place even though it has freedoms left.
            EXPECT_NEAR(q.x, 2.0 * std::cos(k * pi / 3), 1e-8) << k;
            EXPECT_NEAR(q.y, std::sin(k * pi / 3), 1e-8) << k;
        }
    }
}

}  // namespace

namespace {

// End to end: the free line parallel to the fixed line and tangent to the
// fixed circle, with and without the fixed point where it lands, counts,
// places and reports as the same sketch without the point.
TEST(circle_tangency_rules, a_line_attached_to_the_fixed_point_where_it_lands_solves_as_without_the_point)
{
    struct outcome {
        std::string balance;
        double y, uy;
        g_node_status line_status;
        std::vector<d_node_status> statuses;
    };
    auto solve = [](int with_point) {
        sketch_builder s;
        g_node* l = s.add_line(0, 0, 1, 0);
        g_node* c = s.add_circle(0, 0, 2);
        g_node* m = s.add_line(0, 2.3, 1, 0.02);
        for (g_node* g : {l, c})
            s.fix(g);
        // Added after the line, so that the line is record 2 with and without the point.
        if (with_point)
            s.fix(s.add_point(5, 2));
        std::vector<d_node*> made = {s.constrain(ZEM_PARALLEL, m, l), s.constrain(ZEM_TANGENT, m, c)};
        outcome o;
        o.balance = reduction_test::balance_text(s.system);
        s.evaluate();
        const line& lm = s.record<line>(2);
        // Measured as an offset from the origin, since the base point stored for a line may lie
        // anywhere along it.
        o.y = reduction_test::line_offset(lm, 0, 0);
        o.uy = lm.uy;
        o.line_status = s.status(m);
        for (d_node* d : made)
            o.statuses.push_back(s.status(d));
        return o;
    };
    const outcome without = solve(0);
    const outcome with = solve(1);
    // The line has two freedoms, and the parallel and the tangency take one each. The coincidence
    // with the fixed point must not be counted as a third.
    EXPECT_EQ(with.balance, "Right number of dimensions\n\n");
    EXPECT_EQ(with.balance, without.balance);
    // The sign of the offset depends on the line's direction, so its size is checked against the
    // radius here and its sign only by comparing the two solves below.
    EXPECT_NEAR(std::fabs(with.y), 2.0, 1e-8);
    EXPECT_NEAR(with.y, without.y, 1e-8);
    EXPECT_NEAR(with.uy, without.uy, 1e-8);
    EXPECT_EQ(with.line_status, G_WELL_DEFINED);
    EXPECT_EQ(with.line_status, without.line_status);
    EXPECT_EQ(with.statuses, without.statuses);
    for (d_node_status d : with.statuses)
        EXPECT_EQ(d, D_SOLVED);
}

}  // namespace

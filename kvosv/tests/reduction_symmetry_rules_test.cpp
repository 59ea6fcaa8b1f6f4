// Symmetry rules of the prune loop through the SOLV exports: constraints that
// the mirror images of other constraints imply are set aside, the balance
// reads right and the geometry ends where it ends without them.

#include "reduction_fixture.h"

#include "evaluation/symmetry_patterns.h"
#include "interface/zem_codes.h"

namespace {

using reduction_test::balance_text;

// A point placed by two distances to fixed points, a line through it and a
// fixed point, and their mirror images about a fixed axis; with implied the
// image point is also put on the image line.
struct mirrored_incidence {
    // Members are built in this order, s first, and the tests read results by that order: f1, f2
    // and axis are records 0 to 2, the points a and b are 3 and 4, the lines l and l2 are 5 and 6.
    // Adding geometry in between shifts the indices used in the test below.
    sketch_builder s;
    g_node* f1 = s.add_point(0, 4);
    g_node* f2 = s.add_point(6, 4);
    g_node* axis = s.add_line(0, 0, 1, 0);
    // Drawn off its solution: the circles of radius 5 about (0, 4) and (6, 4) meet at (3, 8) and
    // (3, 0), and the drawn place is close to the upper one, so a is expected to settle at (3, 8).
    g_node* a = s.add_point(3.2, 7.8);
    g_node* b = s.add_point(2.9, -8.3);
    g_node* l = s.add_line(0, 4, 0.6, 0.8);
    // Not the exact image of l, which would run along (0.6, -0.8). The right direction has to come
    // from solving the symmetry.
    g_node* l2 = s.add_line(0, -4, 0.55, -0.83);
    std::vector<d_node*> constraints;
    d_node* extra = nullptr;
    explicit mirrored_incidence(int implied)
    {
        s.fix(f1);
        s.fix(f2);
        s.fix(axis);
        // Both variants push the same six constraints in the same order, so entry i of one sketch
        // can be compared with entry i of the other. The implied incidence stays out of the vector
        // and is kept in extra.
        constraints.push_back(s.distance(f1, a, 5));
        constraints.push_back(s.distance(f2, a, 5));
        constraints.push_back(s.constrain(ZEM_COINCIDENT, a, l));
        constraints.push_back(s.constrain(ZEM_COINCIDENT, f1, l));
        constraints.push_back(s.symmetric(a, b, axis));
        constraints.push_back(s.symmetric(l, l2, axis));
        // This adds no new condition: a lies on l, and b and l2 are the images of a and l about
        // the same axis, so b lies on l2 already.
        if (implied)
            extra = s.constrain(ZEM_COINCIDENT, b, l2);
    }
};

TEST(symmetry_rules, an_incidence_of_mirror_images_is_set_aside_and_the_sketch_reads_well_defined)
{
    mirrored_incidence once(0);
    mirrored_incidence twice(1);
    // The same text is expected with and without the implied incidence, so the extra constraint
    // must not be counted as one dimension too many.
    EXPECT_EQ(balance_text(once.s.system), "Right number of dimensions\n\n");
    EXPECT_EQ(balance_text(twice.s.system), "Right number of dimensions\n\n");
    once.s.evaluate();
    twice.s.evaluate();
    for (std::size_t i : {3u, 4u}) {
        EXPECT_NEAR(twice.s.record<point>(i).x, once.s.record<point>(i).x, 1e-8) << i;
        EXPECT_NEAR(twice.s.record<point>(i).y, once.s.record<point>(i).y, 1e-8) << i;
    }
    // An absolute check beside the comparisons: a settles at (3, 8), so its image about the x axis
    // is (3, -8). Without it two sketches that went wrong in the same way would still agree.
    EXPECT_NEAR(twice.s.record<point>(4).y, -8, 1e-8);
    for (std::size_t i : {5u, 6u}) {
        // The product ux * uy stays the same when a line's direction is reversed, so a line solved
        // as (-0.6, -0.8) still matches (0.6, 0.8): both give 0.48. Comparing ux and uy one by one
        // would fail on such a reversal.
        EXPECT_NEAR(twice.s.record<line>(i).uy * twice.s.record<line>(i).ux,
            once.s.record<line>(i).uy * once.s.record<line>(i).ux, 1e-8)
            << i;
        EXPECT_NEAR(reduction_test::line_offset(twice.s.record<line>(i), 0, 0),
            reduction_test::line_offset(once.s.record<line>(i), 0, 0), 1e-8)
            << i;
    }
    for (g_node* g : {twice.a, twice.b, twice.l, twice.l2})
        EXPECT_EQ(twice.s.status(g), G_WELL_DEFINED);
    for (std::size_t i = 0; i < once.constraints.size(); ++i)
        EXPECT_EQ(twice.s.status(twice.constraints[i]), once.s.status(once.constraints[i])) << i;
    // The status of the implied incidence is not pinned to one value. It only must not be reported
    // as over-defined or inconsistent, which is what a redundant constraint left in the count
    // could lead to.
    EXPECT_NE(twice.s.status(twice.extra), D_OVER_DEFINED);
    EXPECT_NE(twice.s.status(twice.extra), D_NOT_CONSISTENT);
}

}  // namespace

namespace {

using reduction_test::rule_sketch;

// Lines Q and R mirrored about A, three circles around one centre touching
// Q, R and A, and a second mirrored pair W and E about G touching the first
// two circles, G touching the third.
struct tangent_mirrors {
    rule_sketch r;
    g_node* a = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* q = r.add(r.s.add_line(0, 2, 1, 0));
    g_node* rr = r.add(r.s.add_line(0, -2, 1, 0));
    g_node* c1 = r.add(r.s.add_circle(0, 0, 2));
    g_node* c2 = r.add(r.s.add_circle(0, 0, 2));
    g_node* c3 = r.add(r.s.add_circle(0, 0, 1));
    g_node* g = r.add(r.s.add_line(0, 0, 0, 1));
    g_node* w = r.add(r.s.add_line(2, 0, 0, 1));
    g_node* e = r.add(r.s.add_line(-2, 0, 0, 1));
    // The two axis tangencies, both with c3, are kept apart from the other four because they are
    // the candidates: each may be the one set aside, while those in others must stay.
    d_node* at_a = nullptr;
    d_node* at_g = nullptr;
    std::vector<d_node*> others;
    explicit tangent_mirrors(int concentric)
    {
        r.s.constrain(ZEM_PARALLEL, q, rr);
        r.s.constrain(ZEM_PARALLEL, w, e);
        r.s.constrain(ZEM_CONCENTRIC, c1, c2);
        // Without this c3 has no tie to the centre shared by c1 and c2. It is still drawn around
        // the same point, so the two runs differ by the constraint alone and not by coordinates.
        if (concentric)
            r.s.constrain(ZEM_CONCENTRIC, c1, c3);
        r.s.symmetric(q, rr, a);
        r.s.symmetric(w, e, g);
        // The two lines of a mirrored pair touch different circles, q touches c1 and rr touches
        // c2, and likewise w and e. The two contacts of a pair are therefore related only through
        // the concentric constraint between c1 and c2.
        others = {r.s.constrain(ZEM_TANGENT, q, c1), r.s.constrain(ZEM_TANGENT, rr, c2),
            r.s.constrain(ZEM_TANGENT, c1, w), r.s.constrain(ZEM_TANGENT, e, c2)};
        at_a = r.s.constrain(ZEM_TANGENT, a, c3);
        at_g = r.s.constrain(ZEM_TANGENT, g, c3);
        r.label();
    }
};

TEST(symmetry_implication, a_tangency_of_an_axis_is_implied_only_when_all_the_circles_share_their_centre)
{
    for (int concentric : {1, 0}) {
        SCOPED_TRACE(concentric);
        tangent_mirrors t(concentric);
        node_list set_aside;
        // Taken after the labelling and before the pass, as a list of values, so the comparison at
        // the end notices a derived constraint that was added, dropped or moved by the pass.
        std::vector<reduction_test::relation> derived = t.r.relations(t.r.core().internal_d_node_list);
        t.r.run([&](system_core& core) { reduction::hide_symmetry_implied_constraints(core, set_aside); });
        // One of the two axis tangencies goes (the pair met first keeps
        // its own), and only with every circle around one centre.
        EXPECT_EQ((t.at_a->status == 10) + (t.at_g->status == 10), concentric);
        for (d_node* d : t.others)
            EXPECT_NE(d->status, 10);
        // The derived constraints keep their order.
        EXPECT_EQ(t.r.relations(t.r.core().internal_d_node_list), derived);
    }
}

TEST(symmetry_implication, without_symmetries_the_pass_changes_nothing)
{
    rule_sketch r;
    g_node* p = r.add(r.s.add_point(1, 0));
    g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
    // Drawn exactly on top of l, but no constraint says that the two are one line. The incidences
    // of p on l and on l2 therefore both have to stay, however alike they look in the drawing.
    g_node* l2 = r.add(r.s.add_line(0, 0, 1, 0));
    d_node* c1 = r.s.constrain(ZEM_COINCIDENT, p, l);
    d_node* c2 = r.s.constrain(ZEM_COINCIDENT, p, l2);
    r.label();
    node_list set_aside;
    r.run([&](system_core& core) { reduction::hide_symmetry_implied_constraints(core, set_aside); });
    EXPECT_NE(c1->status, 10);
    EXPECT_NE(c2->status, 10);
}

TEST(symmetry_implication, of_two_incidences_that_are_mirror_images_one_is_set_aside)
{
    // A point on a line and the mirror images of both about an axis, the
    // image point on the image line: without valued constraints every depth
    // is 0 and the geometry order decides which of the two goes.
    rule_sketch r;
    // The drawing satisfies every constraint: (3, 4) is 5 times (0.6, 0.8), so p lies on l, and
    // negating y gives p2 on l2. Each incidence follows from the other through the two symmetries,
    // so one can go but not both.
    g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* p = r.add(r.s.add_point(3, 4));
    g_node* l = r.add(r.s.add_line(0, 0, 0.6, 0.8));
    g_node* p2 = r.add(r.s.add_point(3, -4));
    g_node* l2 = r.add(r.s.add_line(0, 0, 0.6, -0.8));
    d_node* c = r.s.constrain(ZEM_COINCIDENT, p, l);
    d_node* image = r.s.constrain(ZEM_COINCIDENT, p2, l2);
    r.s.symmetric(p, p2, axis);
    r.s.symmetric(l, l2, axis);
    r.label();
    node_list set_aside;
    r.run([&](system_core& core) { reduction::hide_symmetry_implied_constraints(core, set_aside); });
    // The sum is 1 only if exactly one of the two was set aside. Losing both would lose the
    // condition itself, and keeping both would leave a redundant one; which of them goes is left
    // open here.
    EXPECT_EQ((c->status == 10) + (image->status == 10), 1);
}

}  // namespace

namespace {

using reduction_test::relation;
using reduction_test::rule_sketch;

// Whether list holds a d_node of d_type between the nodes of indices a and b
// (either way round).
bool holds(rule_sketch& r, const node_list& list, int d_type, int a, int b)
{
    // The indices count the geometry in the order the sketch made it, from 0. With an axis made
    // first and two lines after it, a pair 1 and 2 means the two lines.
    for (const relation& x : r.relations(list))
        if (x.d_type == d_type && ((x.first == a && x.second == b) || (x.first == b && x.second == a)))
            return true;
    return false;
}

// The status of the axis edge of the symmetry at member g (0 when none).
int axis_edge_status(g_node* g)
{
    // The way leads from g over its member edge to the symmetry node, and from there over that
    // node's own entries to the axis edge. If g belongs to several symmetries the last axis edge
    // met gives the answer, so ask only about a member of a single symmetry.
    int s = 0;
    for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
        // The walk takes for_each_entry and not the active-only walk used by mirrored, because the
        // tests ask for the status of an axis edge after a rule has already dealt with it.
        if (e->constraint->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER)
            if (d_node* d = e->constraint->as_d_node())
                if (g_node* sym = d->symmetry_node())
                    for_each_entry(sym->incidence.get(), [&](incidence_entry* f) {
                        if (f->constraint->d_type == ZEM_INTERNAL_SYMMETRY_AXIS)
                            s = f->constraint->status;
                    });
    });
    return s;
}

TEST(symmetry_rules, a_line_its_own_mirror_image_along_the_axis_is_the_axis)
{
    rule_sketch r;
    g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
    // A line parallel to the axis at height y has its image at -y, so being its own image forces y
    // to 0 and the line onto the axis. The drawn 0.01 is not zero; the result must follow from the
    // constraints.
    g_node* q = r.add(r.s.add_line(0, 0.01, 1, 0));
    g_node* q2 = r.add(r.s.add_line(0, 0.01, 1, 0));
    r.s.constrain(ZEM_COINCIDENT, q, q2);
    // The parallel is needed for the conclusion: a line perpendicular to the axis is its own
    // mirror image too, without being the axis.
    r.s.constrain(ZEM_PARALLEL, q, axis);
    ASSERT_NE(r.s.symmetric(q, q2, axis), nullptr);
    r.label();
    int changed = 0;
    r.run([&](system_core& core) { changed = reduction::merge_self_mirror_images(core); });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(axis_edge_status(q), 11);
    EXPECT_TRUE(holds(r, r.core().internal_d_node_list, ZEM_COINCIDENT, 1, 0));
}

TEST(symmetry_rules, concentric_mirror_circles_are_one_circle_centred_on_the_axis)
{
    rule_sketch r;
    g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* a = r.add(r.s.add_circle(1, 0.1, 2));
    g_node* b = r.add(r.s.add_circle(1, -0.1, 2));
    // Mirror images with one centre: the centre's height y must equal -y, so it lies on the axis,
    // and mirroring keeps the radius, so the two circles are the same. The drawn heights 0.1 and
    // -0.1 are both to become 0.
    r.s.constrain(ZEM_CONCENTRIC, a, b);
    ASSERT_NE(r.s.symmetric(a, b, axis), nullptr);
    r.label();
    // Counted after the labelling, so the growth checked at the end is due to the rule alone.
    const int before = r.core().internal_d_node_list.count();
    int changed = 0;
    r.run([&](system_core& core) { changed = reduction::merge_self_mirror_images(core); });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(axis_edge_status(a), 11);
    EXPECT_TRUE(holds(r, r.core().internal_d_node_list, ZEM_COINCIDENT, 1, 2));
    // The centre point comes with its incidence on the axis.
    int on_axis = 0;
    // The centre point is geometry the rule makes itself, so its index is not written into the
    // test. The loop counts any incidence with the axis, index 0, and expects exactly one.
    for (const relation& x : r.relations(r.core().internal_d_node_list))
        on_axis += x.d_type == ZEM_COINCIDENT && (x.first == 0 || x.second == 0);
    EXPECT_EQ(on_axis, 1);
    EXPECT_GT(r.core().internal_d_node_list.count(), before);
}

TEST(symmetry_rules, a_circle_touching_its_own_image_touches_the_axis_or_is_its_image)
{
    struct row {
        const char* name;
        double y;  // the circle's centre; its image at -y
        double radius;
        int tangent_to_axis;
    };
    // Outside: the centres are 4 apart, the sum of the radii, so the circles meet on the axis and
    // each touches it. Inside: the centres are only 0.2 apart with equal radii, and one circle
    // touching an equal one from within has the same centre, so both are one circle. The drawing
    // chooses between the cases, as the tangency constraint is the same in both.
    for (const row& w : {row {"outside", 2, 2, 1}, row {"inside", 0.1, 2, 0}}) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* a = r.add(r.s.add_circle(1, w.y, w.radius));
        g_node* b = r.add(r.s.add_circle(1, -w.y, w.radius));
        d_node* t = r.s.constrain(ZEM_TANGENT, a, b);
        ASSERT_NE(r.s.symmetric(a, b, axis), nullptr);
        r.label();
        int changed = 0;
        r.run([&](system_core& core) { changed = reduction::identify_common_mirror_images(core); });
        EXPECT_EQ(changed, 1);
        // The tangency is expected to go in both cases, as the relation put in its place, touching
        // the axis or being one circle, already implies it.
        EXPECT_EQ(t->status, 10);
        // One of the two circles (whichever the walk meets first) touches the axis.
        const node_list& derived = r.core().internal_d_node_list;
        EXPECT_EQ(holds(r, derived, ZEM_TANGENT, 0, 1) || holds(r, derived, ZEM_TANGENT, 0, 2), w.tangent_to_axis == 1);
        EXPECT_EQ(holds(r, r.core().internal_d_node_list, ZEM_COINCIDENT, 1, 2), w.tangent_to_axis == 0);
    }
}

TEST(symmetry_rules, a_mirrored_pair_of_parallel_lines_runs_along_the_axis_or_is_one_line_across_it)
{
    struct row {
        const char* name;
        double ux, uy;  // both lines' drawn direction
        int along;
    };
    // A line at angle t to the axis has its image at -t, and the two are parallel only for t = 0
    // or 90 degrees. The drawn direction picks the nearer one: (1, 0.1) is about 6 degrees off the
    // axis, (0.1, 1) about 84.
    for (const row& w : {row {"along", 1, 0.1, 1}, row {"across", 0.1, 1, 0}}) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* p = r.add(r.s.add_line(0, 1, w.ux, w.uy));
        g_node* q = r.add(r.s.add_line(0, -1, w.ux, w.uy));
        r.s.constrain(ZEM_PARALLEL, p, q);
        ASSERT_NE(r.s.symmetric(p, q, axis), nullptr);
        r.label();
        int changed = 0;
        r.run([&](system_core& core) { changed = reduction::apply_mirror_pair_rules(core); });
        EXPECT_EQ(changed, 1);
        const node_list& derived = r.core().internal_d_node_list;
        EXPECT_EQ(holds(r, derived, ZEM_PARALLEL, 1, 0), w.along == 1);
        EXPECT_EQ(holds(r, derived, ZEM_PERPENDICULAR, 1, 0), w.along == 0);
        // Across the axis a line falls onto its own image, so the pair becomes one line. Along the
        // axis the two lie on opposite sides and must stay separate.
        EXPECT_EQ(holds(r, derived, ZEM_COINCIDENT, 1, 2), w.along == 0);
    }
}

TEST(symmetry_rules, one_mirror_image_about_two_axes_makes_the_axes_one_or_perpendicular)
{
    struct row {
        const char* name;
        int kind;       // of the mirrored geometry: 0 point, 1 line, 2 circle, 3 ellipse
        double ux, uy;  // the second axis's direction (the first runs along x)
        int d_type;     // the relation made between the axes, -1 none
    };
    const double c = std::cos(0.3), s = std::sin(0.3);
    // Two distinct points have one perpendicular bisector, so both axes must be the same line; the
    // circle and ellipse rows expect the same. Two crossing lines have two bisectors at right
    // angles, so there the axes are one line or perpendicular. The rows want a decision at 60
    // degrees, and at parallel axes, but none at 45 or 17 degrees, where the drawing is not clear
    // enough.
    for (const row& w : {row {"points", 0, c, s, ZEM_COINCIDENT}, row {"circles", 2, c, s, ZEM_COINCIDENT},
             row {"ellipses", 3, c, s, ZEM_COINCIDENT},
             row {"lines, parallel axes", 1, 1, 0, ZEM_COINCIDENT},
             row {"lines, axes at 60 degrees", 1, 0.5, std::sqrt(3.0) / 2, ZEM_PERPENDICULAR},
             row {"lines, axes at 45 degrees", 1, std::sqrt(0.5), std::sqrt(0.5), -1},
             row {"lines, axes at 17 degrees", 1, c, s, -1}}) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        g_node* f = r.add(r.s.add_line(0, 0, 1, 0));
        // The parallel-axes row draws the second axis half a unit away from the first, so the two
        // do not coincide in the drawing. That they are one line has to follow from the parallel
        // constraint and the shared mirror pair.
        g_node* m = r.add(r.s.add_line(0, w.kind == 1 && w.uy == 0 ? 0.5 : 0, w.ux, w.uy));
        g_node* g = nullptr;
        g_node* g2 = nullptr;
        if (w.kind == 0) {
            g = r.add(r.s.add_point(3, 1));
            g2 = r.add(r.s.add_point(3, -1));
        } else if (w.kind == 2) {
            g = r.add(r.s.add_circle(3, 1, 0.5));
            g2 = r.add(r.s.add_circle(3, -1, 0.5));
            r.s.constrain(ZEM_EQUAL_RADIUS, g, g2);
        } else if (w.kind == 3) {
            g = r.add(r.s.add_ellipse(3, 1, 0.8, 0.6, 1.0, 0.5));
            g2 = r.add(r.s.add_ellipse(3, -1, 0.8, -0.6, 1.0, 0.5));
        } else {
            g = r.add(r.s.add_line(0, 2, 0.3, 1));
            g2 = r.add(r.s.add_line(0, -2, 0.3, -1));
        }
        if (w.kind == 1 && w.uy == 0)
            r.s.constrain(ZEM_PARALLEL, f, m);
        ASSERT_NE(r.s.symmetric(g, g2, f), nullptr);
        ASSERT_NE(r.s.symmetric(g, g2, m), nullptr);
        r.label();
        int changed = 0;
        r.run([&](system_core& core) { changed = reduction::identify_common_mirror_images(core); });
        EXPECT_EQ(changed, w.d_type >= 0);
        const node_list& derived = r.core().internal_d_node_list;
        EXPECT_EQ(holds(r, derived, ZEM_COINCIDENT, 0, 1), w.d_type == ZEM_COINCIDENT);
        EXPECT_EQ(holds(r, derived, ZEM_PERPENDICULAR, 0, 1), w.d_type == ZEM_PERPENDICULAR);
        // Whatever is concluded about the axes, the mirrored geometry itself, indices 2 and 3,
        // must never be merged into one.
        EXPECT_FALSE(holds(r, derived, ZEM_COINCIDENT, 2, 3));
    }
}

// Fixed points mirrored about a free axis place it on their bisector: the
// axis is related to a fixed line of its list that lies along (parallel) or
// across (perpendicular) that place; two axes placed alike are one line.
TEST(symmetry_rules, an_axis_placed_by_fixed_members_takes_the_direction_of_a_fixed_line_along_or_across_it)
{
    struct row {
        const char* name;
        double ux, uy;   // the fixed line elsewhere
        int related;     // the axis and that line already parallel by a constraint
        int d_type;      // the relation added between the axis (2) and the line (3); -1 none
    };
    // The bisector of the fixed points (-1, 2) and (1, 2) is the line x = 0 with direction (0, 1).
    // Measured against it, (0, 1) is along, (1, 0) across and (1, 1) at 45 degrees, which gives no
    // relation. In the last row the parallel exists already, so a second one must not be derived.
    const row rows[] = {
        {"a fixed line along the bisector", 0, 1, 0, ZEM_PARALLEL},
        {"a fixed line across the bisector", 1, 0, 0, ZEM_PERPENDICULAR},
        {"a fixed line at an angle", 1, 1, 0, -1},
        {"already parallel by a constraint", 0, 1, 1, -1},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        g_node* p = r.add(r.s.add_point(-1, 2));
        g_node* q = r.add(r.s.add_point(1, 2));
        // Drawn about 6 degrees off the bisector and shifted by 0.2, so the relation to the fixed
        // line must be judged by where the fixed points put the axis and not by how it is drawn.
        g_node* axis = r.add(r.s.add_line(0.2, 0, 0.1, 1));
        g_node* l = r.add(r.s.add_line(5, 0, w.ux, w.uy));
        for (g_node* g : {p, q, l})
            r.s.fix(g);
        ASSERT_NE(r.s.symmetric(p, q, axis), nullptr);
        if (w.related)
            r.s.constrain(ZEM_PARALLEL, axis, l);
        r.label();
        // Starts at -1 because 0 is the expected answer; a run that never reached the rule would
        // otherwise pass.
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::identify_common_mirror_images(core); });
        EXPECT_EQ(changed, 0) << "the axis relations do not count as a change";
        for (int t : {ZEM_PARALLEL, ZEM_PERPENDICULAR})
            EXPECT_EQ(holds(r, r.core().internal_d_node_list, t, 2, 3), t == w.d_type) << t;
    }
}

TEST(symmetry_rules, two_free_axes_placed_alike_by_fixed_members_are_one_line)
{
    // The first pair puts its axis at x = 0. The second pair has its midpoint at x = (-2 + apart +
    // 2 + apart) / 2 = apart, so at 0 both axes are the line x = 0, and at 1 they are parallel
    // lines one unit apart that must not be merged.
    for (double apart : {0.0, 1.0}) {
        SCOPED_TRACE(apart);
        rule_sketch r;
        g_node* p = r.add(r.s.add_point(-1, 2));
        g_node* q = r.add(r.s.add_point(1, 2));
        g_node* p2 = r.add(r.s.add_point(-2 + apart, 7));
        g_node* q2 = r.add(r.s.add_point(2 + apart, 7));
        g_node* a1 = r.add(r.s.add_line(0.2, 0, 0.1, 1));
        g_node* a2 = r.add(r.s.add_line(-0.3, 5, -0.05, 1));
        for (g_node* g : {p, q, p2, q2})
            r.s.fix(g);
        ASSERT_NE(r.s.symmetric(p, q, a1), nullptr);
        ASSERT_NE(r.s.symmetric(p2, q2, a2), nullptr);
        r.label();
        r.run([&](system_core& core) { reduction::identify_common_mirror_images(core); });
        EXPECT_EQ(holds(r, r.core().internal_d_node_list, ZEM_COINCIDENT, 4, 5), apart == 0.0);
    }
}

// End to end: the free axis between two fixed points with a fixed line
// elsewhere along the bisector counts, places and reports as without the line.
TEST(symmetry_rules, an_axis_between_fixed_points_beside_a_fixed_line_solves_as_without_the_line)
{
    for (int with_line : {0, 1}) {
        SCOPED_TRACE(with_line);
        sketch_builder s;
        g_node* p = s.add_point(-1, 2);
        g_node* q = s.add_point(1, 2);
        g_node* axis = s.add_line(0.2, 0, 0.1, 1);
        for (g_node* g : {p, q})
            s.fix(g);
        // The fixed line is added last, so the axis remains record 2 in both runs.
        if (with_line)
            s.fix(s.add_line(5, 0, 0, 1));
        d_node* mirror = s.symmetric(p, q, axis);
        ASSERT_NE(mirror, nullptr);
        EXPECT_EQ(balance_text(s.system), "Right number of dimensions\n\n");
        s.evaluate();
        const line& la = s.record<line>(2);
        // With ux at 0 the line is vertical, and every point on a vertical line has the same x.
        // The record's x can thus be checked against 0 without knowing which point of the line is
        // stored; y is left unchecked for that reason.
        EXPECT_NEAR(la.ux, 0.0, 1e-8);
        EXPECT_NEAR(la.x, 0.0, 1e-8);
        EXPECT_EQ(s.status(axis), G_WELL_DEFINED);
        EXPECT_EQ(s.status(mirror), D_SOLVED);
    }
}

}  // namespace

namespace {

using reduction_test::rule_sketch;

TEST(symmetry_rules, a_point_member_on_its_own_axis_is_one_point_with_its_partner)
{
    for (int already_one : {0, 1}) {
        SCOPED_TRACE(already_one);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* a = r.add(r.s.add_point(2, 0));
        g_node* b = r.add(r.s.add_point(2, 0.01));
        // A point on the axis is its own mirror image, so its partner b must be the same point,
        // though it is drawn 0.01 away.
        r.s.constrain(ZEM_COINCIDENT, a, axis);
        if (already_one)
            r.s.constrain(ZEM_COINCIDENT, a, b);
        ASSERT_NE(r.s.symmetric(a, b, axis), nullptr);
        r.label();
        node_list set_aside;
        int changed = 0;
        r.run([&](system_core& core) { changed = reduction::identify_coincident_parallels(core, set_aside); });
        // With the coincidence already given there is nothing to add and the answer is 0, yet the
        // axis edge must still read 11: the symmetry is settled in both runs. The answer alone
        // does not tell whether a symmetry was dealt with.
        EXPECT_EQ(changed, already_one ? 0 : 1);
        EXPECT_EQ(axis_edge_status(a), 11);
        EXPECT_EQ(holds(r, r.core().internal_d_node_list, ZEM_COINCIDENT, 1, 2), already_one == 0);
    }
}

TEST(symmetry_rules, lines_through_a_point_and_its_image_across_the_axis_are_one_line)
{
    // member: 0 a point (always one line), 1 a line (never).
    for (int member : {0, 1}) {
        SCOPED_TRACE(member);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* l1 = r.add(r.s.add_line(2, 0, 0, 1));
        g_node* l2 = r.add(r.s.add_line(2.01, 0, 0, 1));
        g_node* a = r.add(member ? r.s.add_line(0, 1, 1, 0.2) : r.s.add_point(2, 1));
        g_node* b = r.add(member ? r.s.add_line(0, -1, 1, -0.2) : r.s.add_point(2, -1));
        // Both lines stand perpendicular to the axis, and so does the connection between a point
        // and its image. With a and b as points, l1 through a and l2 through b are then both the
        // line x = 2.
        r.s.constrain(ZEM_PERPENDICULAR, l1, axis);
        r.s.constrain(ZEM_PERPENDICULAR, l2, axis);
        // For line members the constraint to l1 and l2 is only perpendicular, which fixes a
        // direction and no position. Nothing then holds l1 and l2 together, although they are
        // drawn just 0.01 apart.
        r.s.constrain(member ? ZEM_PERPENDICULAR : ZEM_COINCIDENT, a, l1);
        r.s.constrain(member ? ZEM_PERPENDICULAR : ZEM_COINCIDENT, b, l2);
        ASSERT_NE(r.s.symmetric(a, b, axis), nullptr);
        r.label();
        node_list set_aside;
        int changed = 0;
        r.run([&](system_core& core) { changed = reduction::identify_coincident_parallels(core, set_aside); });
        EXPECT_EQ(changed, member ? 0 : 1);
        EXPECT_EQ(holds(r, r.core().internal_d_node_list, ZEM_COINCIDENT, 1, 2), member == 0);
    }
}

}  // namespace

namespace {

using reduction_test::rule_sketch;

// Whether g has an active member edge whose partner is other.
bool mirrored(g_node* g, g_node* other)
{
    bool found = false;
    for_each_active_entry(g->incidence.get(), [&](incidence_entry* e) {
        if (e->constraint->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER && e->other_node() == other)
            found = true;
    });
    return found;
}

TEST(symmetry_rules, the_rule_set_gives_the_images_of_two_parallel_lines_their_parallel)
{
    for (int symmetric : {1, 0}) {
        SCOPED_TRACE(symmetric);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* p = r.add(r.s.add_line(0, 2, 0.8, 0.6));
        g_node* q = r.add(r.s.add_line(0, 5, 0.8, 0.6));
        g_node* p2 = r.add(r.s.add_line(0, -2, 0.8, -0.6));
        g_node* q2 = r.add(r.s.add_line(0, -5, 0.8, -0.6));
        r.s.constrain(ZEM_PARALLEL, p, q);
        // Without the symmetries the same coordinates remain, p2 and q2 still drawn parallel, and
        // no parallel may be derived from the drawing alone.
        if (symmetric) {
            r.s.symmetric(p, p2, axis);
            r.s.symmetric(q, q2, axis);
        }
        r.label();
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::apply_symmetry_rule_set(core); });
        EXPECT_EQ(changed, symmetric);
        EXPECT_EQ(holds(r, r.core().internal_d_node_list, ZEM_PARALLEL, 3, 4), symmetric == 1);
    }
}

// A line a mirrored about the x axis onto b, and b about a second axis onto
// c: through perpendicular axes, or parallel ones, c runs along a and the
// rule set adds their parallel; through an axis at 60 degrees it does not.
TEST(symmetry_rules, images_through_two_perpendicular_or_parallel_axes_get_a_parallel)
{
    struct row {
        const char* what;
        double ux, uy;  // the second axis through (0, 3)
        int relation;   // to the x axis, or -1
        int parallel;
    };
    // Two reflections in turn rotate a direction by twice the angle between the axes.
    // Perpendicular axes give 180 degrees and parallel ones 0, so c keeps the direction of a up to
    // its sense. At 60 degrees the turn is 120: a at about 20 degrees would lead to c at about
    // 140, which is not parallel.
    const row rows[] = {
        {"perpendicular axes", 0, 1, ZEM_PERPENDICULAR, 1},
        {"parallel axes", 1, 0, ZEM_PARALLEL, 1},
        {"axes at 60 degrees", 0.5, 0.8660254037844386, -1, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        rule_sketch r;
        g_node* x = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* second = r.add(r.s.add_line(0, 3, w.ux, w.uy));
        g_node* a = r.add(r.s.add_line(1, 1, 0.94, 0.34));
        g_node* b = r.add(r.s.add_line(1, -1, 0.94, -0.34));
        // Drawn at about 160 degrees in every row while a is at about 20, so the expected parallel
        // cannot be read off the drawing; only the relation between the axes differs in a way that
        // implies it.
        g_node* c = r.add(r.s.add_line(-1, 1, -0.94, 0.34));
        if (w.relation >= 0)
            r.s.constrain(w.relation, second, x);
        ASSERT_NE(r.s.symmetric(a, b, x), nullptr);
        ASSERT_NE(r.s.symmetric(b, c, second), nullptr);
        r.label();
        r.run([&](system_core& core) { reduction::apply_symmetry_rule_set(core); });
        EXPECT_EQ(holds(r, r.core().internal_d_node_list, ZEM_PARALLEL, 2, 4), w.parallel == 1);
    }
}

TEST(symmetry_rules, circles_around_two_mirrored_centres_with_one_radius_are_mirrored_too)
{
    // The circles s and p2 are mirrored, so their centres are, and b and o share those centres.
    // They are images of each other once their radii are equal as well. Both are drawn with radius
    // 2 in either run, so without the constraint the equal drawing must not be enough.
    for (int equal : {1, 0}) {
        SCOPED_TRACE(equal);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* s = r.add(r.s.add_circle(2, 3, 1));
        g_node* p2 = r.add(r.s.add_circle(2, -3, 1));
        g_node* b = r.add(r.s.add_circle(2, 3, 2));
        g_node* o = r.add(r.s.add_circle(2, -3, 2));
        r.s.constrain(ZEM_CONCENTRIC, s, b);
        r.s.constrain(ZEM_CONCENTRIC, p2, o);
        if (equal)
            r.s.constrain(ZEM_EQUAL_RADIUS, b, o);
        ASSERT_NE(r.s.symmetric(s, p2, axis), nullptr);
        r.label();
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::infer_symmetries_from_contacts(core); });
        EXPECT_EQ(changed, equal);
        EXPECT_EQ(mirrored(b, o), equal == 1);
    }
}

TEST(symmetry_rules, fewer_than_four_lines_through_a_point_and_its_images_make_no_parallelogram)
{
    rule_sketch r;
    g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* o = r.add(r.s.add_point(1, 0));
    g_node* l = r.add(r.s.add_line(1, 0, 0, 1));
    g_node* m = r.add(r.s.add_line(1, 0, 1, 1));
    // The point o has three lines through it, l, m and the axis, one short of the four the rule
    // needs. The sketch has no symmetry either, so the rule must answer 0 and leave the list of
    // made constraints empty.
    r.s.constrain(ZEM_COINCIDENT, o, l);
    r.s.constrain(ZEM_COINCIDENT, o, m);
    r.s.constrain(ZEM_COINCIDENT, o, axis);
    r.label();
    node_list made;
    int changed = -1;
    r.run([&](system_core& core) { changed = reduction::apply_coincidence_parallelograms(core.d_node_list, &made); });
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(made.empty());
}

}  // namespace

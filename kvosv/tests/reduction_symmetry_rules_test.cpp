// Symmetry rules of the prune loop through the SOLV exports: constraints that
// the mirror images of other constraints imply are set aside, the balance
// reads right and the geometry ends where it ends without them.

#include "reduction_fixture.h"

#include "interface/zem_codes.h"

namespace {

using reduction_test::balance_text;

// A point placed by two distances to fixed points, a line through it and a
// fixed point, and their mirror images about a fixed axis; with implied the
// image point is also put on the image line.
struct mirrored_incidence {
    sketch_builder s;
    g_node* f1 = s.add_point(0, 4);
    g_node* f2 = s.add_point(6, 4);
    g_node* axis = s.add_line(0, 0, 1, 0);
    g_node* a = s.add_point(3.2, 7.8);
    g_node* b = s.add_point(2.9, -8.3);
    g_node* l = s.add_line(0, 4, 0.6, 0.8);
    g_node* l2 = s.add_line(0, -4, 0.55, -0.83);
    std::vector<d_node*> constraints;
    d_node* extra = nullptr;
    explicit mirrored_incidence(int implied)
    {
        s.fix(f1);
        s.fix(f2);
        s.fix(axis);
        constraints.push_back(s.distance(f1, a, 5));
        constraints.push_back(s.distance(f2, a, 5));
        constraints.push_back(s.constrain(ZEM_COINCIDENT, a, l));
        constraints.push_back(s.constrain(ZEM_COINCIDENT, f1, l));
        constraints.push_back(s.symmetric(a, b, axis));
        constraints.push_back(s.symmetric(l, l2, axis));
        if (implied)
            extra = s.constrain(ZEM_COINCIDENT, b, l2);
    }
};

TEST(symmetry_rules, an_incidence_of_mirror_images_is_set_aside_and_the_sketch_reads_well_defined)
{
    mirrored_incidence once(0);
    mirrored_incidence twice(1);
    EXPECT_EQ(balance_text(once.s.system), "Right number of dimensions\n\n");
    EXPECT_EQ(balance_text(twice.s.system), "Right number of dimensions\n\n");
    once.s.evaluate();
    twice.s.evaluate();
    for (std::size_t i : {3u, 4u}) {
        EXPECT_NEAR(twice.s.record<point>(i).x, once.s.record<point>(i).x, 1e-8) << i;
        EXPECT_NEAR(twice.s.record<point>(i).y, once.s.record<point>(i).y, 1e-8) << i;
    }
    EXPECT_NEAR(twice.s.record<point>(4).y, -8, 1e-8);
    for (std::size_t i : {5u, 6u}) {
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
    d_node* at_a = nullptr;
    d_node* at_g = nullptr;
    std::vector<d_node*> others;
    explicit tangent_mirrors(int concentric)
    {
        r.s.constrain(ZEM_PARALLEL, q, rr);
        r.s.constrain(ZEM_PARALLEL, w, e);
        r.s.constrain(ZEM_CONCENTRIC, c1, c2);
        if (concentric)
            r.s.constrain(ZEM_CONCENTRIC, c1, c3);
        r.s.symmetric(q, rr, a);
        r.s.symmetric(w, e, g);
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
    EXPECT_EQ((c->status == 10) + (image->status == 10), 1);
}

}  // namespace

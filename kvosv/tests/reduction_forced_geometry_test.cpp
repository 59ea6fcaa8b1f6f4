// Overconstrained to fixed: constraints that the fixed geometry already
// forces are set aside when they hold and left to the solve when they do
// not, run on sketches made through SOLV.

#include "reduction_fixture.h"

#include "model/node_geometry.h"

namespace {

using reduction_test::rule_sketch;

// Runs the step with active transforms, as the prune loop does, and checks
// that every geometry is back where it was drawn.
void run_forcing(rule_sketch& r)
{
    r.label();
    std::vector<vector2> before;
    system_context_guard guard(r.core().state_record());
    r.core().set_node_transform_mode(2);
    for (g_node* g : r.nodes) {
        vector2 p;
        g->frustum()->position(p, 1);
        before.push_back(p);
    }
    reduction::overconstrained_to_fixed(r.core(), 0);
    for (std::size_t i = 0; i < r.nodes.size(); ++i) {
        vector2 p;
        r.nodes[i]->frustum()->position(p, 1);
        EXPECT_NEAR(p.x, before[i].x, 1e-12) << i;
        EXPECT_NEAR(p.y, before[i].y, 1e-12) << i;
    }
    EXPECT_EQ(r.core().state_record()->mark_word, 0u);
    r.core().set_node_transform_mode(0);
}

g_node* fixed(rule_sketch& r, g_node* g)
{
    r.s.fix(g);
    return r.add(g);
}

TEST(forced_geometry, a_second_incidence_with_a_point_on_a_forced_line_is_implied_one_off_it_is_left)
{
    for (double by : {0.0, 0.5}) {
        SCOPED_TRACE(by);
        rule_sketch r;
        g_node* l = fixed(r, r.s.add_line(0, 0, 1, 0));
        g_node* a = fixed(r, r.s.add_point(0, 2));
        g_node* b = fixed(r, r.s.add_point(5, 2 + by));
        g_node* m = r.add(r.s.add_line(1, 2.4, 1, 0.1));
        d_node* parallel = r.s.constrain(ZEM_PARALLEL, m, l);
        d_node* on_a = r.s.constrain(ZEM_COINCIDENT, a, m);
        d_node* on_b = r.s.constrain(ZEM_COINCIDENT, b, m);
        run_forcing(r);
        EXPECT_NE(parallel->status, 10);
        EXPECT_NE(on_a->status, 10);
        EXPECT_EQ(on_b->status == 10, by == 0.0);
    }
}

// Three lines, two crossing at (3, 0) and the third through that crossing or
// beside it, and a free point on all three: the point is placed at the
// crossing and its third incidence is implied when the third line passes
// there; beside it, nothing is hidden. The lines are fixed, or members of a
// set (free or fixed) taken as placed.
TEST(forced_geometry, a_third_line_through_the_crossing_of_two_placed_lines_is_implied_elsewhere_left)
{
    for (const char* how : {"fixed lines", "free set", "fixed set"})
        for (double by : {0.0, 1.0}) {
            SCOPED_TRACE(std::string(how) + (by == 0.0 ? ", through" : ", beside"));
            const std::string lines = how;
            rule_sketch r;
            g_node* set = lines == "fixed lines" ? nullptr : r.s.add_set();
            std::vector<g_node*> l = {r.s.add_line(0, 0, 1, 0), r.s.add_line(3, 0, 0, 1), r.s.add_line(3, by, 1, 1)};
            for (g_node* x : l) {
                r.add(x);
                if (set)
                    r.s.add_to_set(x, set);
                else
                    r.s.fix(x);
            }
            if (lines == "fixed set")
                r.s.fix(set);
            g_node* p = r.add(r.s.add_point(2.8, 0.3));
            std::vector<d_node*> on;
            for (g_node* x : l)
                on.push_back(r.s.constrain(ZEM_COINCIDENT, p, x));
            run_forcing(r);
            int implied = 0;
            for (d_node* d : on)
                implied += d->status == 10;
            EXPECT_EQ(implied, by == 0.0 ? 1 : 0);
        }
}

TEST(forced_geometry, a_circle_forced_by_a_fixed_centre_and_a_fixed_tangent_makes_an_equal_radius_implied)
{
    rule_sketch r;
    g_node* f = fixed(r, r.s.add_circle(0, 0, 1));
    g_node* l = fixed(r, r.s.add_line(0, 3, 1, 0));
    g_node* g = fixed(r, r.s.add_circle(10, 10, 3));
    g_node* c = r.add(r.s.add_circle(0.2, 0.1, 2.5));
    std::vector<d_node*> forcing = {r.s.constrain(ZEM_CONCENTRIC, c, f), r.s.constrain(ZEM_TANGENT, c, l),
                                    r.s.constrain(ZEM_EQUAL_RADIUS, c, g)};
    run_forcing(r);
    EXPECT_NE(forcing[0]->status, 10);
    // The radius comes from one of the two; the other holds and is implied.
    EXPECT_EQ((forcing[1]->status == 10) + (forcing[2]->status == 10), 1);
}

TEST(forced_geometry, without_fixed_geometry_nothing_is_set_aside_and_a_cycle_of_rigid_links_ends)
{
    for (int with_fixed : {0, 1}) {
        SCOPED_TRACE(with_fixed);
        rule_sketch r;
        g_node* p1 = r.add(r.s.add_point(0, 0));
        g_node* p2 = r.add(r.s.add_point(0, 0));
        g_node* p3 = r.add(r.s.add_point(0, 0));
        g_node* a = r.add(r.s.add_point(0, 0));
        if (with_fixed)
            r.s.fix(a);
        r.s.constrain(ZEM_COINCIDENT, p1, p2);
        r.s.constrain(ZEM_COINCIDENT, p2, p3);
        r.s.constrain(ZEM_COINCIDENT, p3, p1);
        r.s.constrain(ZEM_COINCIDENT, a, p1);
        g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
        d_node* on = r.s.constrain(ZEM_COINCIDENT, p2, l);
        run_forcing(r);
        EXPECT_NE(on->status, 10);
    }
}

}  // namespace

namespace {

TEST(forced_geometry, a_line_forced_by_fixed_geometry_through_a_second_fixed_point_reads_well_defined)
{
    sketch_builder s;
    g_node* l = s.add_line(0, 0, 1, 0);
    g_node* a = s.add_point(0, 2);
    g_node* b = s.add_point(5, 2);
    g_node* m = s.add_line(1, 2.4, 1, 0.1);
    for (g_node* g : {l, a, b})
        s.fix(g);
    std::vector<d_node*> constraints = {s.constrain(ZEM_PARALLEL, m, l), s.constrain(ZEM_COINCIDENT, a, m),
                                        s.constrain(ZEM_COINCIDENT, b, m)};
    EXPECT_EQ(reduction_test::balance_text(s.system), "Right number of dimensions\n\n");
    s.evaluate();
    const line& lm = s.record<line>(3);
    EXPECT_NEAR(lm.uy, 0.0, 1e-8);
    EXPECT_NEAR(reduction_test::line_offset(lm, 0.0, 2.0), 0.0, 1e-8);
    EXPECT_EQ(s.status(m), G_WELL_DEFINED);
    for (d_node* d : constraints) {
        EXPECT_NE(s.status(d), D_OVER_DEFINED);
        EXPECT_NE(s.status(d), D_NOT_CONSISTENT);
    }
}

}  // namespace

namespace {

using reduction_test::part_state;

// Symmetries between forced geometry: the part that the other constraints
// already force is taken out when it holds (or the constraint that it
// implies); when it does not, nothing is.
// Each sketch is built with its checked geometry off its forced place by
// `off` (0: on it).
struct mirror_sketch {
    g_node* member;
    g_node* partner;
    g_node* axis;
    d_node* other;  // the constraint beside the symmetry
};

// P and Q are fixed; the axis is free and parallel to a fixed line, which
// lies across PQ or not. The axis is placed between P and Q and the parallel
// is the implied constraint (the symmetry stays whole).
mirror_sketch axis_between_fixed_points(rule_sketch& r, double off)
{
    g_node* p = fixed(r, r.s.add_point(-1, 2));
    g_node* q = fixed(r, r.s.add_point(1, 2));
    g_node* l = fixed(r, r.s.add_line(5, 0, off, 1));
    g_node* a = r.add(r.s.add_line(0.2, 0, 0.1, 1));
    return {p, q, a, r.s.constrain(ZEM_PARALLEL, a, l)};
}

// q is fixed and mirrored about the fixed x axis onto the free line m, which
// is also parallel to a fixed line: along q's mirror direction, or not.
mirror_sketch line_with_forced_direction(rule_sketch& r, double off)
{
    g_node* a = fixed(r, r.s.add_line(0, 0, 1, 0));
    g_node* q = fixed(r, r.s.add_line(0, 2, 1, 0.5));
    g_node* f = fixed(r, r.s.add_line(7, 7, 1, -0.5 + off));
    g_node* m = r.add(r.s.add_line(0.3, -1.8, 1, -0.45));
    return {m, q, a, r.s.constrain(ZEM_PARALLEL, m, f)};
}

// q is fixed and mirrored about the fixed x axis onto the free point m,
// which also lies on a fixed line: through q's image, or elsewhere.
mirror_sketch point_on_fixed_line(rule_sketch& r, double off)
{
    g_node* a = fixed(r, r.s.add_line(0, 0, 1, 0));
    g_node* q = fixed(r, r.s.add_point(2, 3));
    g_node* l = fixed(r, r.s.add_line(2 + off, -3, 1, 1));
    g_node* m = r.add(r.s.add_point(2.2, -2.7));
    return {m, q, a, r.s.constrain(ZEM_COINCIDENT, m, l)};
}

// q is fixed and mirrored about the fixed x axis onto the free ellipse e,
// whose radii come from q and its centre from a fixed ellipse: at q's image,
// or elsewhere. The direction comes from the symmetry.
mirror_sketch ellipse_with_forced_centre(rule_sketch& r, double off)
{
    g_node* a = fixed(r, r.s.add_line(0, 0, 1, 0));
    g_node* q = fixed(r, r.s.add_ellipse(2, 3, 1, 0.5, 3, 1));
    g_node* f = fixed(r, r.s.add_ellipse(2 + off, -3, 0, 1, 2, 1));
    g_node* e = r.add(r.s.add_ellipse(2.2, -2.8, 1, -0.4, 2.5, 1.3));
    return {e, q, a, r.s.constrain(ZEM_CONCENTRIC, e, f)};
}

TEST(forced_geometry, a_symmetry_part_that_forced_geometry_implies_is_pruned_and_a_conflict_is_left)
{
    struct row {
        const char* name;
        mirror_sketch (*build)(rule_sketch&, double);
        int state_on;        // the part state when the sketch holds (3 both, 2 angle, 1 positions)
        int other_implied;   // whether the other constraint is then set aside instead
    };
    const row rows[] = {
        {"axis between fixed points, parallel to a fixed line", axis_between_fixed_points, 3, 1},
        {"line mirrored from a fixed line, direction forced", line_with_forced_direction, 1, 0},
        {"point placed by its mirror image, on a fixed line", point_on_fixed_line, 3, 1},
        {"ellipse mirrored from a fixed ellipse, centre forced", ellipse_with_forced_centre, 2, 0},
    };
    for (const row& w : rows)
        for (double off : {0.0, 0.4}) {
            SCOPED_TRACE(std::string(w.name) + (off == 0.0 ? ", holding" : ", conflicting"));
            rule_sketch r;
            const mirror_sketch m = w.build(r, off);
            ASSERT_NE(r.s.symmetric(m.member, m.partner, m.axis), nullptr);
            run_forcing(r);
            EXPECT_EQ(part_state(m.member, m.partner, m.axis), off == 0.0 ? w.state_on : 3);
            EXPECT_EQ(m.other->status == 10, off == 0.0 && w.other_implied);
        }
}

TEST(forced_geometry, a_point_mirrored_from_a_fixed_point_onto_a_fixed_line_counts_and_solves_as_without_the_line)
{
    for (int with_line : {0, 1}) {
        SCOPED_TRACE(with_line);
        sketch_builder s;
        g_node* a = s.add_line(0, 0, 1, 0);
        g_node* q = s.add_point(2, 3);
        g_node* l = s.add_line(2, -3, 1, 1);
        g_node* m = s.add_point(2.2, -2.7);
        for (g_node* g : {a, q, l})
            s.fix(g);
        d_node* mirror = s.symmetric(m, q, a);
        ASSERT_NE(mirror, nullptr);
        d_node* on = with_line ? s.constrain(ZEM_COINCIDENT, m, l) : nullptr;
        EXPECT_EQ(reduction_test::balance_text(s.system), "Right number of dimensions\n\n");
        s.evaluate();
        const point& pm = s.record<point>(3);
        EXPECT_NEAR(pm.x, 2.0, 1e-8);
        EXPECT_NEAR(pm.y, -3.0, 1e-8);
        EXPECT_EQ(s.status(m), G_WELL_DEFINED);
        for (d_node* d : {mirror, on})
            if (d) {
                EXPECT_NE(s.status(d), D_OVER_DEFINED);
                EXPECT_NE(s.status(d), D_NOT_CONSISTENT);
            }
    }
}

}  // namespace

namespace {

// End to end: the free axis between two fixed points, also parallel to a
// fixed line along their bisector, reads right, lands on the bisector and
// every constraint is solved (it read over defined while the parallel was
// left beside the whole symmetry).
TEST(forced_geometry, an_axis_between_fixed_points_and_parallel_to_a_fixed_line_solves_with_every_constraint)
{
    sketch_builder s;
    g_node* p = s.add_point(-1, 2);
    g_node* q = s.add_point(1, 2);
    g_node* axis = s.add_line(0.2, 0, 0.1, 1);
    g_node* l = s.add_line(5, 0, 0, 1);
    for (g_node* g : {p, q, l})
        s.fix(g);
    std::vector<d_node*> made = {s.symmetric(p, q, axis), s.constrain(ZEM_PARALLEL, axis, l)};
    ASSERT_NE(made[0], nullptr);
    EXPECT_EQ(reduction_test::balance_text(s.system), "Right number of dimensions\n\n");
    s.evaluate();
    const line& la = s.record<line>(2);
    EXPECT_NEAR(la.ux, 0.0, 1e-8);
    EXPECT_NEAR(la.x, 0.0, 1e-8);
    EXPECT_EQ(s.status(axis), G_WELL_DEFINED);
    for (d_node* d : made)
        EXPECT_EQ(s.status(d), D_SOLVED);
}

}  // namespace

namespace {

// A rigid set placed by fixed geometry: a member circle concentric with a
// fixed circle and a member line parallel to a fixed line place it whole, so
// a third member, a point on a fixed line through it, adds nothing: the
// sketch reads and solves as it does without that incidence.
struct placed_set {
    std::vector<g_node*> members;
    std::vector<d_node*> placing;
    d_node* extra = nullptr;
};

placed_set set_placed_by_fixed_geometry(sketch_builder& s, int with_extra, double off)
{
    g_node* f = s.add_circle(0, 0, 1);
    g_node* fl = s.add_line(0, 5, 1, 0);
    g_node* fv = s.add_line(4 + off, 0, 0, 1);
    for (g_node* g : {f, fl, fv})
        s.fix(g);
    g_node* set = s.add_set();
    placed_set out;
    // The set lies turned by atan(0.05) about the fixed centre and shifted
    // by (0.3, -0.2); placed, its point lies at (4, 2).
    const double turn = std::atan(0.05), c = std::cos(turn), sn = std::sin(turn);
    out.members = {s.add_circle(0.3, -0.2, 2), s.add_line(0.3 - 2 * sn, -0.2 + 2 * c, c, sn),
                   s.add_point(0.3 + 4 * c - 2 * sn, -0.2 + 4 * sn + 2 * c)};
    for (g_node* m : out.members)
        s.add_to_set(m, set);
    out.placing = {s.constrain(ZEM_CONCENTRIC, out.members[0], f), s.constrain(ZEM_PARALLEL, out.members[1], fl)};
    if (with_extra)
        out.extra = s.constrain(ZEM_COINCIDENT, out.members[2], fv);
    return out;
}

TEST(forced_geometry, a_set_placed_by_fixed_geometry_makes_an_incidence_it_implies_implied_and_leaves_a_conflict)
{
    for (double off : {0.0, 0.4}) {
        SCOPED_TRACE(off);
        rule_sketch r;
        const placed_set p = set_placed_by_fixed_geometry(r.s, 1, off);
        for (g_node* m : p.members)
            r.add(m);
        run_forcing(r);
        for (d_node* d : p.placing)
            EXPECT_NE(d->status, 10);
        EXPECT_EQ(p.extra->status == 10, off == 0.0);
    }
}

// End to end: the sketch with the implied incidence counts, solves and
// reports as it does without it.
TEST(forced_geometry, a_set_placed_by_fixed_geometry_reads_and_solves_as_without_an_incidence_it_implies)
{
    std::string balance[2];
    std::vector<double> ends[2];
    std::vector<int> statuses[2];
    for (int with_extra : {0, 1}) {
        SCOPED_TRACE(with_extra);
        sketch_builder s;
        const placed_set p = set_placed_by_fixed_geometry(s, with_extra, 0.0);
        balance[with_extra] = reduction_test::balance_text(s.system);
        s.evaluate();
        const point& q = s.record<point>(6);
        const line& l = s.record<line>(5);
        ends[with_extra] = {q.x, q.y, l.x, l.y, l.ux, l.uy};
        for (g_node* m : p.members)
            statuses[with_extra].push_back(s.status(m));
        for (d_node* d : p.placing)
            statuses[with_extra].push_back(s.status(d));
        if (p.extra) {
            EXPECT_NE(s.status(p.extra), D_OVER_DEFINED);
            EXPECT_NE(s.status(p.extra), D_NOT_CONSISTENT);
        }
    }
    EXPECT_EQ(balance[0], "Right number of dimensions\n\n");
    EXPECT_EQ(balance[1], balance[0]);
    EXPECT_EQ(statuses[1], statuses[0]);
    for (std::size_t i = 0; i < ends[0].size(); ++i)
        EXPECT_NEAR(ends[1][i], ends[0][i], 1e-8) << i;
}

}  // namespace

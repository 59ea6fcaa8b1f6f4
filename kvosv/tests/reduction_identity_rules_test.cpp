// The identity, coincidence and duplicate rules of the prune loop, each run
// on a sketch made through SOLV, and end to end a duplicated coincidence.

#include "reduction_fixture.h"

#include "model/abort_poll.h"

namespace {

using reduction_test::balance_text;
using reduction_test::rule_sketch;

// The three runs differ only in which of two identical point-on-line coincidences carries the
// protected flag. Status 11 is what this test counts as set aside, and exactly one of the pair
// must end with it in every run.
TEST(identity_rules, a_duplicated_coincidence_is_set_aside_unless_it_is_protected)
{
    // protect: 0 neither, 1 the first, 2 the second.
    for (int protect : {0, 1, 2}) {
        SCOPED_TRACE(protect);
        rule_sketch r;
        g_node* p = r.add(r.s.add_point(1, 0));
        g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
        d_node* c1 = r.s.constrain(ZEM_COINCIDENT, p, l);
        d_node* c2 = r.s.constrain(ZEM_COINCIDENT, p, l);
        r.label();
        // The flag has to be on the constraint before the rule runs, because the rule decides from
        // it which duplicate may go.
        if (protect)
            (protect == 1 ? c1 : c2)->flags |= d_node::protected_flag;
        r.run([&](system_core& core) { reduction::hide_duplicate_constraints(core, core.geometry_list); });
        // The sum does not say which duplicate went. With protect 0 either one may be hidden, so
        // only the count is fixed; hiding both would lose the incidence altogether.
        const int hidden = (c1->status == 11) + (c2->status == 11);
        EXPECT_EQ(hidden, 1);
        // With protection the choice is no longer free: protect 1 marks c1, so c2 must be the
        // hidden one, and protect 2 the reverse.
        if (protect) {
            EXPECT_EQ((protect == 1 ? c2 : c1)->status, 11);
        }
    }
}

TEST(identity_rules, duplicated_tangencies_with_an_ellipse_are_both_kept)
{
    rule_sketch r;
    g_node* e = r.add(r.s.add_ellipse(0, 0, 1, 0, 3, 1));
    g_node* l = r.add(r.s.add_line(0, 1, 1, 0));
    d_node* t1 = r.s.constrain(ZEM_TANGENT, l, e);
    // The operands are swapped against t1, so the pair is the same while the order differs.
    // Neither order nor repetition may lead the rule to hide a tangency that involves the ellipse.
    d_node* t2 = r.s.constrain(ZEM_TANGENT, e, l);
    r.label();
    r.run([&](system_core& core) { reduction::hide_duplicate_constraints(core, core.geometry_list); });
    EXPECT_NE(t1->status, 11);
    EXPECT_NE(t2->status, 11);
}

TEST(identity_rules, a_tangency_between_identical_circles_is_set_aside)
{
    rule_sketch r;
    g_node* a = r.add(r.s.add_circle(0, 0, 2));
    g_node* b = r.add(r.s.add_circle(0, 0, 2));
    // A coincidence between two circles makes them one.
    r.s.constrain(ZEM_COINCIDENT, a, b);
    // After the coincidence both ends of this tangency carry one identity, so it relates a circle
    // to itself. That is why resolve_self_relations is expected to remove it, although a and b are
    // still two separate nodes.
    d_node* t = r.s.constrain(ZEM_TANGENT, a, b);
    r.label();
    r.run([&](system_core& core) { reduction::resolve_self_relations(core, core.d_node_list); });
    EXPECT_EQ(t->status, 11);
}

TEST(identity_rules, concentric_circles_that_touch_or_share_a_point_become_one)
{
    struct circle_case {
        const char* what;
        int with_point;   // 0: tangent circles; 1: both through one point
        int concentric;
        int expected_changed;
    };
    const circle_case cases[] = {
        {"concentric tangent circles", 0, 1, 1},
        {"tangent circles that are not concentric", 0, 0, 0},
        {"concentric circles through one point", 1, 1, 1},
    };
    for (const circle_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        g_node* a = r.add(r.s.add_circle(0, 0, 2));
        // As drawn, the circles have centres 0.5 apart and radii 2 and 2.5, so they touch from
        // inside at (-2, 0) and are not concentric. Merging them must therefore follow from the
        // constraints and not from equal drawn values.
        g_node* b = r.add(r.s.add_circle(0.5, 0, 2.5));
        // The incidences one of which becomes implied.
        std::vector<d_node*> incidences;
        // The point case collects two incidences and the tangent case one. In both, a merge makes
        // exactly one of them redundant: the second passage through the point, or the tangency of
        // a circle with itself.
        if (c.with_point) {
            g_node* p = r.add(r.s.add_point(2, 0));
            incidences.push_back(r.s.constrain(ZEM_COINCIDENT, p, a));
            incidences.push_back(r.s.constrain(ZEM_COINCIDENT, p, b));
        } else {
            incidences.push_back(r.s.constrain(ZEM_TANGENT, a, b));
        }
        if (c.concentric)
            r.s.constrain(ZEM_CONCENTRIC, a, b);
        r.label();
        // Starting at -1, which no case expects, makes the check fail if the rule never stores an
        // answer; a start of 0 would look like a valid "nothing changed".
        int changed = -1;
        r.run([&](system_core& core) { changed = reduction::identify_tangent_concentric_circles(core); });
        EXPECT_EQ(changed, c.expected_changed);
        EXPECT_EQ(a->same_identical_label(b), c.expected_changed);
        int implied = 0;
        // Status 10 is counted here as implied, as distinct from the 11 that the duplicate and
        // self-relation tests look for. Keep the two apart when changing a rule.
        for (d_node* d : incidences)
            implied += d->status == 10;
        EXPECT_EQ(implied, c.expected_changed);
    }
}

TEST(identity_rules, points_joined_through_centres_become_one)
{
    rule_sketch r;
    g_node* p = r.add(r.s.add_point(0, 0));
    g_node* c = r.add(r.s.add_circle(0.1, 0, 2));
    g_node* q = r.add(r.s.add_point(0.2, 0));
    r.s.constrain(ZEM_CONCENTRIC, p, c);
    r.s.constrain(ZEM_CONCENTRIC, c, q);
    r.label();
    int changed = 0;
    r.run([&](system_core& core) { changed = reduction::identify_common_centres(core); });
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(p->same_identical_label(q));
}

TEST(identity_rules, parallel_lines_through_one_point_or_touching_one_circle_on_one_side_become_one)
{
    struct parallel_case {
        const char* what;
        int tangent;     // 0: through a point; 1: tangent to a circle
        double second_y; // where the second line is drawn
        int expected;
    };
    const parallel_case cases[] = {
        {"two parallel lines through one point", 0, 0.2, 1},
        {"two parallel tangents on one side", 1, 2.2, 1},
        {"two parallel tangents on opposite sides", 1, -2.0, 0},
    };
    for (const parallel_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        // For the tangent cases the first line runs along the top of the radius 2 circle at y = 2.
        // A second line at 2.2 lies on the same side of the centre and merges; one at -2.0 is the
        // opposite tangent and must stay separate even though the parallel holds.
        g_node* l = r.add(r.s.add_line(0, c.tangent ? 2.0 : 0.0, 1, 0));
        // The slightly tilted direction keeps the second line from being drawn exactly parallel,
        // so the rule has to rely on the parallel constraint.
        g_node* q = r.add(r.s.add_line(0, c.second_y, 1, 0.01));
        g_node* n = r.add(c.tangent ? r.s.add_circle(0, 0, 2) : r.s.add_point(1, 0));
        const int t = c.tangent ? ZEM_TANGENT : ZEM_COINCIDENT;
        d_node* first = r.s.constrain(t, l, n);
        d_node* second = r.s.constrain(t, q, n);
        r.s.constrain(ZEM_PARALLEL, l, q);
        r.label();
        int changed = -1;
        // The rule requires this list as an argument. The test does not inspect it and judges the
        // outcome by labels and statuses.
        node_list set_aside;
        r.run([&](system_core& core) { changed = reduction::identify_coincident_parallels(core, set_aside); });
        EXPECT_EQ(changed, c.expected);
        EXPECT_EQ(l->same_identical_label(q), c.expected);
        // Once the lines are one, one of the two relations to n says the same as the other, so
        // exactly one is implied. With opposite tangents both still carry information and the sum
        // must be 0.
        EXPECT_EQ((first->status == 10) + (second->status == 10), c.expected);
    }
}

// The abort callbacks take no arguments, so their counter lives at namespace scope. Both callbacks
// share it, and a test must zero it before its run or it will count polls from an earlier one.
int polls_seen = 0;
// A nonzero answer requests the abort, so this callback stops the work at the very first poll.
int abort_at_once()
{
    ++polls_seen;
    return 1;
}

// The sketch is the one that merges in the parallel test above (lines at y = 0 and 0.2 through (1,
// 0)), so an unchanged result here comes from the abort and not from a sketch the rule would leave
// alone.
TEST(identity_rules, an_abort_stops_the_parallel_scan_with_nothing_changed)
{
    rule_sketch r;
    g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* q = r.add(r.s.add_line(0, 0.2, 1, 0.01));
    g_node* p = r.add(r.s.add_point(1, 0));
    r.s.constrain(ZEM_COINCIDENT, l, p);
    r.s.constrain(ZEM_COINCIDENT, q, p);
    r.s.constrain(ZEM_PARALLEL, l, q);
    r.label();
    polls_seen = 0;
    zem_callbacks().abort = abort_at_once;
    int changed = -1;
    node_list set_aside;
    r.run([&](system_core& core) { changed = reduction::identify_coincident_parallels(core, set_aside); });
    // The callback table is shared beyond this test. Restoring it before the expectations keeps
    // the aborting callback from reaching whatever runs next.
    reset_zem_callbacks();
    EXPECT_EQ(changed, 0);
    // Without this check, a scan that never polled and simply found nothing would pass as a
    // correct abort.
    EXPECT_GT(polls_seen, 0);
    EXPECT_FALSE(l->same_identical_label(q));
}

int abort_from = 0;
// The counter is raised before the comparison, so polls count from 1. With abort_from = 3 the
// answers are 0, 0, 1, 1 and so on: once reached, the request stays on.
int abort_from_poll()
{
    return ++polls_seen >= abort_from;
}

// Two pairs of parallel lines, each pair through its own point: an abort at
// poll k stops the scan that is running (it answers 0) and every later one,
// and the pairs made one line before the abort stay one line; without an
// abort both pairs become one line.
TEST(identity_rules, an_abort_during_the_parallel_scan_keeps_what_was_changed_before_it)
{
    int previous = 0, partial = 0;
    // Moving the abort one poll later in each run sweeps it across the whole scan. The upper bound
    // must leave room for complete runs: if the rule polls more often after a change, 12 may no
    // longer be enough and the check on the last run fails.
    for (int k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        rule_sketch r;
        std::vector<std::pair<g_node*, g_node*>> pairs;
        // The pairs lie 10 apart and share no node, so merging one does not imply merging the
        // other. That is what makes a half-finished result with one merged pair possible.
        for (double y : {0.0, 10.0}) {
            g_node* l = r.add(r.s.add_line(0, y, 1, 0));
            g_node* q = r.add(r.s.add_line(0, y + 0.2, 1, 0.01));
            g_node* p = r.add(r.s.add_point(1, y));
            r.s.constrain(ZEM_COINCIDENT, l, p);
            r.s.constrain(ZEM_COINCIDENT, q, p);
            r.s.constrain(ZEM_PARALLEL, l, q);
            pairs.emplace_back(l, q);
        }
        r.label();
        // A new operation: the latch of an earlier abort is cleared.
        reset_zem_callbacks();
        // The order matters: the latch is cleared while no aborting callback is installed, then
        // the counter is zeroed, and the callback goes in last. Poll 1 is then the first poll made
        // after this setup.
        abort_poll(1);
        polls_seen = 0;
        abort_from = k;
        zem_callbacks().abort = abort_from_poll;
        int changed = -1;
        node_list set_aside;
        r.run([&](system_core& core) { changed = reduction::identify_coincident_parallels(core, set_aside); });
        reset_zem_callbacks();
        abort_poll(1);
        // The callback has answered nonzero exactly when the counter reached k, so the count alone
        // tells whether an abort was requested.
        const int aborted = polls_seen >= k;
        int merged = 0;
        for (const auto& x : pairs)
            merged += x.first->same_identical_label(x.second);
        // A run aborted after both pairs have merged enters neither branch. Its return value is
        // left open and only the merge count is checked.
        if (aborted && merged < 2) {
            // The abort fell in the scan that was merging: it answers 0.
            EXPECT_EQ(changed, 0);
        } else if (!aborted) {
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(merged, 2);
        }
        // A later abort never undoes more.
        EXPECT_GE(merged, previous);
        // Carrying the count to the next k makes the sequence non-decreasing: 0, 1, 1, 2 passes,
        // while 0, 1, 0 fails because a later abort kept less.
        previous = merged;
        // At least one k must stop between the two merges; otherwise the sweep would show only
        // "none" and "both" and would not test that partial work is kept.
        partial |= aborted && merged == 1;
    }
    EXPECT_EQ(previous, 2) << "the last run must finish without an abort";
    EXPECT_TRUE(partial) << "some abort must fall between the two pairs";
}

// The triangle on a fixed point A and fixed line L, B on L, with the
// coincidence of B and L given once or twice.
struct triangle {
    sketch_builder s;
    g_node* a;
    g_node* l;
    g_node* b;
    g_node* c;
    // The tests address these by position: 0 is B on L, 1 to 3 are the distances AB, AC and BC,
    // and 4 exists only when the coincidence is given twice. Adding a constraint in between shifts
    // those indices.
    std::vector<d_node*> constraints;
    explicit triangle(int twice)
    {
        a = s.add_point(0.0, 0.0);
        l = s.add_line(0.0, 0.0, 1.0, 0.0);
        // B is drawn off its solution. With A at the origin, L along the x axis and AB = 10, B
        // belongs at (10, 0) on the drawn side. AC = 6 and BC = 8 then put C at x = (36 + 100 -
        // 64) / 20 = 3.6 and y = 4.8.
        b = s.add_point(9.0, 0.7);
        c = s.add_point(2.0, 3.0);
        s.fix(a);
        s.fix(l);
        constraints.push_back(s.constrain(ZEM_COINCIDENT, b, l));
        constraints.push_back(s.distance(a, b, 10.0));
        constraints.push_back(s.distance(a, c, 6.0));
        constraints.push_back(s.distance(b, c, 8.0));
        if (twice)
            constraints.push_back(s.constrain(ZEM_COINCIDENT, b, l));
    }
};

TEST(identity_rules, a_triangle_with_its_coincidence_given_twice_evaluates_as_with_it_once)
{
    triangle once(0);
    triangle twice(1);
    // The balance is read before evaluation: the repeated coincidence must not be counted as one
    // dimension too many.
    EXPECT_EQ(balance_text(twice.s.system), "Right number of dimensions\n\n");
    once.s.evaluate();
    twice.s.evaluate();
    // Records follow the order of creation, A, L, B, C, so 2 and 3 are B and C, the two points
    // that are not fixed.
    for (std::size_t i : {2u, 3u}) {
        EXPECT_NEAR(twice.s.record<point>(i).x, once.s.record<point>(i).x, 1e-8) << i;
        EXPECT_NEAR(twice.s.record<point>(i).y, once.s.record<point>(i).y, 1e-8) << i;
    }
    EXPECT_EQ(twice.s.status(twice.b), once.s.status(once.b));
    EXPECT_EQ(twice.s.status(twice.c), once.s.status(once.c));
    // Comparing the two sketches alone would also pass if both failed in the same way, so one
    // status is pinned to an absolute value.
    EXPECT_EQ(twice.s.status(twice.b), G_WELL_DEFINED);
    // Index 0 is left out because, of the two equal coincidences, either may be the one set aside,
    // so its status need not match the single one. The pair is checked separately below.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(twice.s.status(twice.constraints[i]), once.s.status(once.constraints[i])) << i;
    for (d_node* d : {twice.constraints[0], twice.constraints[4]}) {
        EXPECT_NE(twice.s.status(d), D_OVER_DEFINED);
        EXPECT_NE(twice.s.status(d), D_NON_ALGEBRAIC);
    }
}

}  // namespace

namespace {

TEST(identity_rules, a_point_that_is_its_own_mirror_image_is_put_on_the_axis)
{
    for (int on_axis : {0, 1}) {
        SCOPED_TRACE(on_axis);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        // Both points are drawn 0.2 off the axis in both runs, so whether they already lie on it
        // can be read only from the coincidence constraint.
        g_node* a = r.add(r.s.add_point(1, 0.2));
        g_node* b = r.add(r.s.add_point(1, 0.2));
        r.s.constrain(ZEM_COINCIDENT, a, b);
        if (on_axis)
            r.s.constrain(ZEM_COINCIDENT, a, axis);
        d_node* sym = r.s.symmetric(a, b, axis);
        ASSERT_NE(sym, nullptr);
        r.label();
        // The baseline is taken after labelling and just before the rule, so that the difference
        // counts only what the rule adds.
        const int before = r.core().internal_d_node_list.count();
        // The rule works on one list per call, so the internal constraints need a pass of their
        // own after the user's constraints.
        r.run([&](system_core& core) {
            reduction::resolve_self_relations(core, core.d_node_list);
            reduction::resolve_self_relations(core, core.internal_d_node_list);
        });
        // The symmetry's edges are set aside; the coincidence with the axis
        // is added only when the point is not on it already.
        int edges = 0;
        for_each_entry(a->incidence.get(), [&](incidence_entry* e) {
            if (e->constraint->d_type == 16)
                edges += e->constraint->status == 11;
        });
        EXPECT_GE(edges, 1);
        EXPECT_EQ(r.core().internal_d_node_list.count(), before + (on_axis ? 0 : 1));
    }
}

TEST(identity_rules, three_parallel_lines_symmetric_in_a_cycle_lose_the_closing_symmetry_a_chain_none)
{
    for (int cycle : {1, 0}) {
        SCOPED_TRACE(cycle ? "cycle" : "chain");
        rule_sketch r;
        g_node* l1 = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* l2 = r.add(r.s.add_line(0, 2, 1, 0));
        g_node* l3 = r.add(r.s.add_line(0, 4, 1, 0));
        g_node* a12 = r.add(r.s.add_line(0, 1, 1, 0));
        g_node* a23 = r.add(r.s.add_line(0, 3, 1, 0));
        // The axis between l1 at y = 0 and l3 at y = 4 belongs at 2, where l2 already lies. The
        // small offset keeps the two from being drawn exactly on top of each other.
        g_node* a13 = r.add(r.s.add_line(0, 2.0001, 1, 0));
        r.s.constrain(ZEM_PARALLEL, l1, l2);
        r.s.constrain(ZEM_PARALLEL, l2, l3);
        std::vector<d_node*> symmetries = {r.s.symmetric(l1, l2, a12), r.s.symmetric(l2, l3, a23)};
        if (cycle)
            symmetries.push_back(r.s.symmetric(l3, l1, a13));
        r.label();
        r.run([&](system_core& core) { reduction::break_parallel_symmetry_cycles(core); });
        int hidden = 0;
        // Walking all three lines meets each symmetry twice, once from each member, so a single
        // broken symmetry gives 2.
        for (g_node* l : {l1, l2, l3})
            for_each_entry(l->incidence.get(), [&](incidence_entry* e) {
                if (e->constraint->d_type == 16)
                    hidden += e->constraint->status == 10;
            });
        // A symmetry set aside shows on both its member edges.
        EXPECT_EQ(hidden, cycle ? 2 : 0);
    }
}

}  // namespace

namespace {

TEST(identity_rules, a_symmetry_given_twice_about_one_axis_is_set_aside_once)
{
    for (int same_axis : {1, 0}) {
        SCOPED_TRACE(same_axis);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        // The second axis is drawn only 0.1 away but is a separate line with no relation to the
        // first. Two symmetries of the same points about different axes are not duplicates,
        // however close the axes look.
        g_node* other_axis = r.add(r.s.add_line(0, 0.1, 1, 0));
        g_node* a = r.add(r.s.add_point(1, 1));
        g_node* b = r.add(r.s.add_point(1, -1));
        ASSERT_NE(r.s.symmetric(a, b, axis), nullptr);
        ASSERT_NE(r.s.symmetric(a, b, same_axis ? axis : other_axis), nullptr);
        r.label();
        r.run([&](system_core& core) { reduction::hide_duplicate_constraints(core, core.geometry_list); });
        int hidden = 0;
        // Only the edges at a are walked, so one hidden symmetry counts once here, unlike in the
        // cycle test, which meets it from both members.
        for_each_entry(a->incidence.get(), [&](incidence_entry* e) {
            if (e->constraint->d_type == 16)
                hidden += e->constraint->status == 11;
        });
        EXPECT_EQ(hidden, same_axis);
    }
}

}  // namespace

namespace {

TEST(identity_rules, a_touching_point_on_the_line_of_centres_is_implied_there)
{
    rule_sketch r;
    g_node* c = r.add(r.s.add_circle(0, 0, 2));
    g_node* d = r.add(r.s.add_circle(4, 0, 2));
    g_node* zc = r.add(r.s.add_point(0, 0));
    g_node* zd = r.add(r.s.add_point(4, 0));
    g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* p = r.add(r.s.add_point(2, 0));
    r.s.constrain(ZEM_CONCENTRIC, zc, c);
    r.s.constrain(ZEM_CONCENTRIC, zd, d);
    r.s.constrain(ZEM_COINCIDENT, zc, l);
    r.s.constrain(ZEM_COINCIDENT, zd, l);
    r.s.constrain(ZEM_TANGENT, c, d);
    r.s.constrain(ZEM_COINCIDENT, p, c);
    r.s.constrain(ZEM_COINCIDENT, p, d);
    // Radii 2 and 2 with centres 4 apart make the circles touch at (2, 0), on the line through
    // both centres. A point on both circles is that contact, so its incidence with l adds nothing.
    d_node* p_on_l = r.s.constrain(ZEM_COINCIDENT, p, l);
    r.label();
    r.run([&](system_core& core) { reduction::hide_tangent_point_incidences(core); });
    EXPECT_EQ(p_on_l->status, 10);
}

TEST(identity_rules, circles_touching_a_line_at_one_point_imply_their_own_tangency)
{
    for (int perpendicular : {1, 0}) {
        SCOPED_TRACE(perpendicular);
        rule_sketch r;
        g_node* s = r.add(r.s.add_line(0, 0, 1, 0));
        // f carries both centres and is drawn slightly tilted, so the right angle with s comes
        // from the constraint alone.
        g_node* f = r.add(r.s.add_line(0, 0, 0.01, 1));
        g_node* c = r.add(r.s.add_circle(0, 2, 2));
        g_node* q = r.add(r.s.add_circle(0, 3, 3));
        g_node* z = r.add(r.s.add_point(0, 2));
        g_node* z2 = r.add(r.s.add_point(0, 3));
        r.s.constrain(ZEM_CONCENTRIC, z, c);
        r.s.constrain(ZEM_CONCENTRIC, z2, q);
        r.s.constrain(ZEM_COINCIDENT, z, f);
        r.s.constrain(ZEM_COINCIDENT, z2, f);
        // With the right angle, both circles touch s at the foot of f, the origin as drawn
        // (centres at heights 2 and 3, radii 2 and 3), and so touch each other. Without it the
        // contacts may differ and the mutual tangency must stay.
        if (perpendicular)
            r.s.constrain(ZEM_PERPENDICULAR, s, f);
        r.s.constrain(ZEM_TANGENT, c, s);
        r.s.constrain(ZEM_TANGENT, q, s);
        d_node* mutual = r.s.constrain(ZEM_TANGENT, c, q);
        r.label();
        r.run([&](system_core& core) { reduction::hide_tangent_point_incidences(core); });
        EXPECT_EQ(mutual->status == 10, perpendicular == 1);
    }
}

}  // namespace

namespace {

TEST(identity_rules, a_circle_touching_a_line_at_a_point_and_another_circle_there_implies_that_tangency)
{
    for (int through : {1, 0}) {
        SCOPED_TRACE(through);
        rule_sketch r;
        g_node* p = r.add(r.s.add_point(0, 0));
        g_node* l = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* c = r.add(r.s.add_circle(0, 1, 1));
        g_node* s = r.add(r.s.add_circle(0, 2, 2));
        r.s.constrain(ZEM_COINCIDENT, p, c);
        r.s.constrain(ZEM_COINCIDENT, p, l);
        r.s.constrain(ZEM_TANGENT, c, l);
        r.s.constrain(ZEM_TANGENT, s, l);
        // Circle c touches l at p because p lies on both. Only when s passes through p as well is
        // its contact with l the same point, which makes c and s tangent there; otherwise s could
        // touch l elsewhere.
        if (through)
            r.s.constrain(ZEM_COINCIDENT, p, s);
        d_node* t = r.s.constrain(ZEM_TANGENT, c, s);
        r.label();
        r.run([&](system_core& core) { reduction::hide_tangent_point_incidences(core); });
        EXPECT_EQ(t->status == 10, through == 1);
    }
}

TEST(identity_rules, a_right_angle_on_a_diameter_implies_the_incidence_at_its_far_end)
{
    for (int right : {1, 0}) {
        SCOPED_TRACE(right);
        rule_sketch r;
        g_node* c = r.add(r.s.add_circle(0, 0, 5));
        g_node* f = r.add(r.s.add_point(0, 0));
        g_node* p = r.add(r.s.add_point(-5, 0));
        g_node* h = r.add(r.s.add_point(5, 0));
        // Since 9 + 16 = 25, u lies on the circle. The chords from p, (8, 4), and from h, (-2, 4),
        // have the product -16 + 16 = 0: the right angle over the diameter from p to h.
        g_node* u = r.add(r.s.add_point(3, 4));
        g_node* p3 = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* o = r.add(r.s.add_line(-5, 0, 0.8, 0.5));
        g_node* w = r.add(r.s.add_line(5, 0, -0.5, 1));
        r.s.constrain(ZEM_CONCENTRIC, f, c);
        for (g_node* x : {f, p, h})
            r.s.constrain(ZEM_COINCIDENT, x, p3);
        for (g_node* x : {p, h, u})
            r.s.constrain(ZEM_COINCIDENT, x, c);
        // This incidence is kept along with far_end because the same argument works from either
        // end of the diameter.
        d_node* p_on_o = r.s.constrain(ZEM_COINCIDENT, p, o);
        r.s.constrain(ZEM_COINCIDENT, u, o);
        r.s.constrain(ZEM_COINCIDENT, u, w);
        if (right)
            r.s.constrain(ZEM_PERPENDICULAR, w, o);
        d_node* far_end = r.s.constrain(ZEM_COINCIDENT, h, w);
        r.label();
        r.run([&](system_core& core) { reduction::hide_tangent_point_incidences(core); });
        // Both ends of the diameter see the right angle: whichever the walk
        // meets first sets aside the incidence at the other.
        EXPECT_EQ((far_end->status == 10) + (p_on_o->status == 10), right);
    }
}

}  // namespace

namespace {

TEST(identity_rules, a_point_at_the_vertex_where_an_ellipse_touches_a_concentric_circle_lies_on_it_already)
{
    // The circle touches the ellipse at its minor vertices; the line through
    // the point runs across the ellipse there (implied) or along it (not).
    for (int across : {1, 0}) {
        SCOPED_TRACE(across);
        rule_sketch r;
        g_node* e = r.add(r.s.add_ellipse(0, 0, 1, 0, 3, 1));
        g_node* c = r.add(r.s.add_circle(0, 0, 1));
        g_node* p = r.add(r.s.add_point(0, 1));
        // Both lines pass through (0, 1). The vertical one is the minor axis and picks out the
        // vertex, while the horizontal one only touches the ellipse there as drawn.
        g_node* m = r.add(across ? r.s.add_line(0, 1, 0, 1) : r.s.add_line(0, 1, 1, 0));
        r.s.constrain(ZEM_CONCENTRIC, c, e);
        r.s.constrain(ZEM_TANGENT, e, c);
        r.s.constrain(ZEM_COINCIDENT, p, e);
        r.s.constrain(ZEM_COINCIDENT, p, m);
        r.s.constrain(across ? ZEM_PERPENDICULAR : ZEM_PARALLEL, m, e);
        // The position is the same in both runs, so the different outcome must come from the
        // relation between m and the ellipse, not from the coordinates of p.
        d_node* on_c = r.s.constrain(ZEM_COINCIDENT, p, c);
        r.label();
        r.run([&](system_core& core) { reduction::hide_tangent_point_incidences(core); });
        EXPECT_EQ(on_c->status == 10, across == 1);
    }
}

}  // namespace

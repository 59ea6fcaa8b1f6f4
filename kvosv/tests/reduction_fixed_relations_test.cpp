// The relations the prune loop records between fixed geometry and inside
// sets: each rule run on a sketch made through SOLV, and end to end a free
// line held by fixed lines.

#include "reduction_fixture.h"

#include <algorithm>

namespace {

using reduction_test::balance_text;
using reduction_test::relation;
using reduction_test::rule_sketch;

// The relations with each pair's lower index first, in order.
std::vector<relation> sorted(std::vector<relation> v)
{
    // Swapping the two ends makes {ZEM_PARALLEL, 2, 0} and {ZEM_PARALLEL, 0, 2} compare equal, so
    // a test does not depend on which end a rule puts first.
    for (relation& r : v)
        if (r.first > r.second)
            std::swap(r.first, r.second);
    // Found and expected lists go through the same ordering by type, then first, then second
    // index, so the order in which a rule records its relations is not checked.
    std::sort(v.begin(), v.end(), [](const relation& a, const relation& b) {
        return std::tie(a.d_type, a.first, a.second) < std::tie(b.d_type, b.first, b.second);
    });
    return v;
}

// Selects which of the three reduction rules a table row runs; each row runs just one, so a
// relation that another rule would add does not show up.
enum pass { IDENTITIES, DIRECTIONS, INCIDENCES };

// A row of the table: the sketch, the rule to run on it and the exact relations it must leave,
// neither more nor fewer.
struct fixed_case {
    const char* what;
    pass which;
    // Builds the sketch (its nodes in r.nodes in the order of the indices).
    void (*build)(rule_sketch& r);
    // Ends are indices into r.nodes, and an empty list demands that the rule records nothing.
    std::vector<relation> expected;
};

// Fixes g and gives it the next index; the returned node lets a call be nested, as in anchor(r,
// fixed(...)).
g_node* fixed(rule_sketch& r, g_node* g)
{
    r.s.fix(g);
    return r.add(g);
}

// A free point joined by a distance, so that g carries a host constraint.
void anchor(rule_sketch& r, g_node* g)
{
    // The helper point is not passed to r.add, so it takes no index and the expected pairs stay 0
    // and 1.
    g_node* p = r.s.add_point(40.0, 40.0);
    r.s.distance(p, g, 5.0);
}

TEST(fixed_relations, each_pass_relates_the_fixed_geometry_it_is_given)
{
    const fixed_case cases[] = {
        // The geometry list holds the node added last first: it is the one
        // the other two are related to.
        {"three fixed lines on each other: two are related to the first only", IDENTITIES,
         [](rule_sketch& r) {
             fixed(r, r.s.add_line(0, 0, 1, 0));
             // This line runs the opposite way along the x axis, and still counts as parallel to
             // and coincident with the others.
             fixed(r, r.s.add_line(3, 0, -1, 0));
             fixed(r, r.s.add_line(-2, 0, 1, 0));
         },
         {{ZEM_PARALLEL, 0, 2}, {ZEM_PARALLEL, 1, 2}, {ZEM_COINCIDENT, 0, 2}, {ZEM_COINCIDENT, 1, 2}}},
        {"two fixed circles on each other", IDENTITIES,
         [](rule_sketch& r) {
             fixed(r, r.s.add_circle(1, 1, 2));
             fixed(r, r.s.add_circle(1, 1, 2));
             // Same centre but radius 3 instead of 2, so it must not be taken as identical to the
             // first two.
             fixed(r, r.s.add_circle(1, 1, 3));
         },
         {{ZEM_COINCIDENT, 0, 1}}},
        {"fixed lines apart are not identical", IDENTITIES,
         [](rule_sketch& r) {
             // The lines are parallel but 1 apart; this pass must not record even the parallel for
             // them.
             fixed(r, r.s.add_line(0, 0, 1, 0));
             fixed(r, r.s.add_line(0, 1, 1, 0));
         },
         {}},
        {"fixed lines at 90 degrees are perpendicular", DIRECTIONS,
         [](rule_sketch& r) {
             fixed(r, r.s.add_line(0, 0, 1, 0));
             fixed(r, r.s.add_line(4, 4, 0, 1));
         },
         {{ZEM_PERPENDICULAR, 0, 1}}},
        {"fixed lines at 30 degrees have no relation", DIRECTIONS,
         [](rule_sketch& r) {
             fixed(r, r.s.add_line(0, 0, 1, 0));
             // Against the direction (1, 0) the dot product is about 0.87 and the cross product
             // 0.5, so the pair is neither perpendicular nor parallel.
             fixed(r, r.s.add_line(4, 4, std::cos(M_PI / 6), std::sin(M_PI / 6)));
         },
         {}},
        {"parallel fixed lines and concentric fixed circles", DIRECTIONS,
         [](rule_sketch& r) {
             fixed(r, r.s.add_line(0, 0, 1, 0));
             fixed(r, r.s.add_line(0, 5, -1, 0));
             fixed(r, r.s.add_circle(2, 2, 1));
             fixed(r, r.s.add_circle(2, 2, 3));
         },
         {{ZEM_CONCENTRIC, 2, 3}, {ZEM_PARALLEL, 0, 1}}},
        {"a fixed point on a fixed circle", INCIDENCES,
         [](rule_sketch& r) {
             // The point is 3 from the centre, equal to the radius. The anchor is on the point
             // alone, which is enough for the pair to be related.
             anchor(r, fixed(r, r.s.add_point(3, 0)));
             fixed(r, r.s.add_circle(0, 0, 3));
         },
         {{ZEM_COINCIDENT, 0, 1}}},
        {"a fixed point off a fixed circle", INCIDENCES,
         [](rule_sketch& r) {
             // At 3.1 from the centre the point misses the circle by 0.1, so the anchor alone must
             // not bring a relation.
             anchor(r, fixed(r, r.s.add_point(3.1, 0)));
             fixed(r, r.s.add_circle(0, 0, 3));
         },
         {}},
        {"fixed geometry without host constraints is not related", INCIDENCES,
         [](rule_sketch& r) {
             // Same positions as the point on the circle above, but with no anchor: the incidence
             // holds and is still not recorded.
             fixed(r, r.s.add_point(3, 0));
             fixed(r, r.s.add_circle(0, 0, 3));
         },
         {}},
        {"a fixed line touching a fixed circle", INCIDENCES,
         [](rule_sketch& r) {
             // The line y = 2 is 2 from the centre (1, 0), which equals the radius, so the two
             // touch.
             anchor(r, fixed(r, r.s.add_line(0, 2, 1, 0)));
             fixed(r, r.s.add_circle(1, 0, 2));
         },
         {{ZEM_TANGENT, 0, 1}}},
    };
    for (const fixed_case& c : cases) {
        SCOPED_TRACE(c.what);
        rule_sketch r;
        c.build(r);
        // Labelling has to follow the build, since it counts and labels the geometry present at
        // that moment, and precede the rule.
        r.label();
        node_list relations;
        r.run([&](system_core& core) {
            if (c.which == IDENTITIES)
                reduction::add_fixed_identities(core, core.geometry_list, relations, 0);
            else if (c.which == DIRECTIONS)
                reduction::add_fixed_directions(core, core.geometry_list, relations, 0);
            else
                reduction::add_fixed_incidences(core, core.geometry_list, relations);
        });
        EXPECT_EQ(sorted(r.relations(relations)), sorted(c.expected));
        EXPECT_TRUE(rule_sketch::all_protected(relations));
        // Each row's relations are deleted inside the system's context while its sketch still
        // exists.
        reduction_test::clear_list(r, relations);
    }
}

TEST(fixed_relations, the_identities_pass_run_twice_leaves_one_set_of_relations)
{
    rule_sketch r;
    fixed(r, r.s.add_line(0, 0, 1, 0));
    fixed(r, r.s.add_line(2, 0, 1, 0));
    r.label();
    node_list relations;
    // The list is not emptied between the runs, so relations added again would make four entries
    // instead of two.
    for (int run = 0; run < 2; ++run)
        r.run([&](system_core& core) { reduction::add_fixed_identities(core, core.geometry_list, relations, 0); });
    EXPECT_EQ(sorted(r.relations(relations)), sorted({{ZEM_PARALLEL, 0, 1}, {ZEM_COINCIDENT, 0, 1}}));
    reduction_test::clear_list(r, relations);
}

TEST(fixed_relations, members_of_a_set_touching_get_a_tangency_even_while_the_set_is_dragged)
{
    for (int dragged : {0, 1}) {
        SCOPED_TRACE(dragged);
        rule_sketch r;
        g_node* set = r.s.add_set();
        g_node* l = r.add(r.s.add_line(0, 2, 1, 0));
        g_node* c = r.add(r.s.add_circle(1, 0, 2));
        // The point (1, 2) is where the line y = 2 touches the circle, so it lies on both members.
        g_node* p = r.add(r.s.add_point(1, 2));
        r.s.add_to_set(l, set);
        r.s.add_to_set(c, set);
        r.s.add_to_set(p, set);
        r.s.fix(set);
        anchor(r, l);
        anchor(r, c);
        anchor(r, p);
        r.label();
        node_list relations;
        r.run([&](system_core& core) {
            // The drag state is set after labelling, just before the rule, so that the rule itself
            // meets a dragged set.
            if (dragged) {
                set->ensure_drag_data(0);
                set->set_drag_state(1);
            }
            reduction::add_fixed_incidences(core, core.geometry_list, relations);
        });
        std::vector<relation> got = sorted(r.relations(relations));
        // Only the tangency is counted, once exactly; relations of the touching point with the
        // line or the circle may also be in the list.
        EXPECT_EQ(std::count(got.begin(), got.end(), relation{ZEM_TANGENT, 0, 1}) +
                      std::count(got.begin(), got.end(), relation{ZEM_TANGENT, 1, 0}),
                  1);
        EXPECT_TRUE(rule_sketch::all_protected(relations));
        reduction_test::clear_list(r, relations);
    }
}

TEST(fixed_relations, a_frozen_member_takes_part_in_no_direction_relation)
{
    for (int frozen : {0, 1}) {
        SCOPED_TRACE(frozen);
        rule_sketch r;
        g_node* set = r.s.add_set();
        g_node* a = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* b = r.add(r.s.add_line(0, 3, 1, 0));
        r.s.add_to_set(a, set);
        r.s.add_to_set(b, set);
        if (frozen) {
            // The guard ends with this block, before label and run each open their own.
            system_context_guard guard(r.core().state_record());
            r.core().freeze(b);
        }
        r.label();
        node_list relations;
        r.run([&](system_core& core) { reduction::add_fixed_directions(core, core.geometry_list, relations, 1); });
        // The two members are parallel, 3 apart. Freezing just one of them is enough to drop the
        // relation of the pair.
        EXPECT_EQ(r.relations(relations).size(), frozen ? 0u : 1u);
        reduction_test::clear_list(r, relations);
    }
}

TEST(fixed_relations, a_free_line_parallel_to_two_fixed_parallel_lines_is_well_defined)
{
    sketch_builder s;
    g_node* l1 = s.add_line(0.0, 0.0, 1.0, 0.0);
    g_node* l2 = s.add_line(0.0, 5.0, 1.0, 0.0);
    g_node* m = s.add_line(0.0, 2.3, 1.0, 0.1);
    s.fix(l1);
    s.fix(l2);
    d_node* p1 = s.constrain(ZEM_PARALLEL, m, l1);
    // Since l1 and l2 are already parallel, this constraint adds nothing to p1; the balance must
    // still read right with both present.
    d_node* p2 = s.constrain(ZEM_PARALLEL, m, l2);
    d_node* d = s.distance(l1, m, 2.0);
    EXPECT_EQ(balance_text(s.system), "Right number of dimensions\n\n");
    s.evaluate();
    const line& lm = s.record<line>(2);
    // The offset is signed: a line at y = 2 gives -2 against l1, hence the absolute value.
    EXPECT_NEAR(std::fabs(reduction_test::line_offset(s.record<line>(0), lm.x, lm.y)), 2.0, 1e-8);
    EXPECT_NEAR(lm.uy, 0.0, 1e-8);
    EXPECT_EQ(s.status(m), G_WELL_DEFINED);
    // The statuses are only kept from being over defined or inconsistent, without requiring that
    // each constraint reads as solved.
    for (d_node* c : {p1, p2, d}) {
        EXPECT_NE(s.status(c), D_OVER_DEFINED);
        EXPECT_NE(s.status(c), D_NOT_CONSISTENT);
    }
}

}  // namespace

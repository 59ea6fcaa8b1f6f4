// Symmetry pruning after the prune loop on sketches made through SOLV: the
// angle and intersection parts that other symmetries imply are taken out,
// and end to end a parallel between the images of two parallel lines.

#include "reduction_fixture.h"

#include "constructive/composites/symmetry_node.h"
#include "interface/zem_codes.h"

namespace {

using reduction_test::balance_text;
using reduction_test::part_state;
using reduction_test::rule_sketch;

TEST(symmetry_pruning, of_two_lines_mirrored_about_two_axes_through_one_point_the_first_keeps_its_intersection)
{
    // o lies on p and on both axes; q passes through it by either symmetry.
    rule_sketch r;
    g_node* o = r.add(r.s.add_point(0, 0));
    g_node* p = r.add(r.s.add_line(0, 0, 1, 0.2));
    g_node* q = r.add(r.s.add_line(0, 0, 0.2, 1));
    g_node* t1 = r.add(r.s.add_line(0, 0, 1, 1));
    g_node* t2 = r.add(r.s.add_line(0, 0, -1, 1));
    for (g_node* l : {p, t1, t2})
        r.s.constrain(ZEM_COINCIDENT, o, l);
    ASSERT_NE(r.s.symmetric(p, q, t1), nullptr);
    ASSERT_NE(r.s.symmetric(p, q, t2), nullptr);
    r.label();
    r.run([&](system_core& core) { reduction::prune_symmetries(core); });
    EXPECT_EQ(part_state(p, q, t1), 3);
    EXPECT_EQ(part_state(p, q, t2), 2);
}

TEST(symmetry_pruning, a_symmetry_of_parallel_lines_prunes_the_angle_parts_of_its_direction_family)
{
    rule_sketch r;
    g_node* a = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* p = r.add(r.s.add_line(0, 1, 1, 0));
    g_node* q = r.add(r.s.add_line(0, -1, 1, 0));
    g_node* b = r.add(r.s.add_line(0, 5, 1, 0));      // parallel to a
    g_node* c = r.add(r.s.add_line(0, 0, 0.6, 0.8));  // oblique to a
    g_node* l1 = r.add(r.s.add_line(0, 6, 1, 0));
    g_node* l2 = r.add(r.s.add_line(0, 4, 1, 0));
    g_node* m1 = r.add(r.s.add_line(0, 7, 1, 0));
    g_node* m2 = r.add(r.s.add_line(0, 7, 1, 0.1));
    r.s.constrain(ZEM_PARALLEL, p, q);
    r.s.constrain(ZEM_PARALLEL, p, l1);
    r.s.constrain(ZEM_PARALLEL, l1, l2);
    r.s.constrain(ZEM_PARALLEL, p, m1);
    r.s.constrain(ZEM_PARALLEL, a, b);
    ASSERT_NE(r.s.symmetric(p, q, a), nullptr);
    ASSERT_NE(r.s.symmetric(l1, l2, b), nullptr);
    ASSERT_NE(r.s.symmetric(m1, m2, c), nullptr);
    r.label();
    r.run([&](system_core& core) { reduction::prune_symmetries(core); });
    EXPECT_EQ(part_state(p, q, a), 1);
    EXPECT_EQ(part_state(l1, l2, b), 1);
    EXPECT_EQ(part_state(m1, m2, c), 3);
}

TEST(symmetry_pruning, points_mirrored_through_coincident_copies_keep_one_symmetry)
{
    for (int symmetric : {1, 0}) {
        SCOPED_TRACE(symmetric);
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* a1 = r.add(r.s.add_point(1, 1));
        g_node* a2 = r.add(r.s.add_point(1, 1));
        g_node* b1 = r.add(r.s.add_point(1, -1));
        g_node* b2 = r.add(r.s.add_point(1, -1));
        r.s.constrain(ZEM_CONCENTRIC, a1, a2);
        r.s.constrain(ZEM_CONCENTRIC, b1, b2);
        if (symmetric) {
            ASSERT_NE(r.s.symmetric(a1, b1, axis), nullptr);
            ASSERT_NE(r.s.symmetric(a2, b2, axis), nullptr);
        }
        r.label();
        r.run([&](system_core& core) { reduction::prune_symmetries(core); });
        if (symmetric) {
            const int s1 = part_state(a1, b1, axis);
            const int s2 = part_state(a2, b2, axis);
            EXPECT_EQ((s1 == 0) + (s2 == 0), 1) << s1 << " " << s2;
            EXPECT_EQ((s1 == 3) + (s2 == 3), 1) << s1 << " " << s2;
        }
    }
}

// Two parallel lines placed by a fixed point, an angle and a distance, and
// their mirror images about a fixed axis; with implied the images are also
// declared parallel.
struct mirrored_parallel_lines {
    sketch_builder s;
    g_node* f1 = s.add_point(0, 3);
    g_node* h = s.add_line(0, 3, 1, 0);
    g_node* axis = s.add_line(0, 0, 1, 0);
    g_node* p = s.add_line(0, 3, 0.86, 0.5);
    g_node* q = s.add_line(0, 6, 0.86, 0.5);
    g_node* p2 = s.add_line(0, -3, 0.86, -0.5);
    g_node* q2 = s.add_line(0, -6, 0.86, -0.5);
    std::vector<d_node*> constraints;
    d_node* extra = nullptr;
    explicit mirrored_parallel_lines(int implied)
    {
        s.fix(f1);
        s.fix(h);
        s.fix(axis);
        constraints = {s.constrain(ZEM_COINCIDENT, f1, p), s.angle(h, p, 0.5), s.constrain(ZEM_PARALLEL, p, q),
            s.distance(p, q, 3), s.symmetric(p, p2, axis), s.symmetric(q, q2, axis)};
        if (implied)
            extra = s.constrain(ZEM_PARALLEL, p2, q2);
    }
};

TEST(symmetry_pruning, a_parallel_between_the_images_of_two_parallel_lines_is_set_aside)
{
    mirrored_parallel_lines once(0);
    mirrored_parallel_lines twice(1);
    EXPECT_EQ(balance_text(once.s.system), "Right number of dimensions\n\n");
    EXPECT_EQ(balance_text(twice.s.system), "Right number of dimensions\n\n");
    once.s.evaluate();
    twice.s.evaluate();
    for (std::size_t i = 3; i < 7; ++i) {
        const line& a = once.s.record<line>(i);
        const line& b = twice.s.record<line>(i);
        EXPECT_NEAR(b.ux * b.uy, a.ux * a.uy, 1e-8) << i;
        EXPECT_NEAR(reduction_test::line_offset(b, 0, 0), reduction_test::line_offset(a, 0, 0), 1e-8) << i;
    }
    for (g_node* g : {twice.p, twice.q, twice.p2, twice.q2})
        EXPECT_EQ(twice.s.status(g), G_WELL_DEFINED);
    for (std::size_t i = 0; i < once.constraints.size(); ++i)
        EXPECT_EQ(twice.s.status(twice.constraints[i]), once.s.status(once.constraints[i])) << i;
    EXPECT_NE(twice.s.status(twice.extra), D_OVER_DEFINED);
    EXPECT_NE(twice.s.status(twice.extra), D_NOT_CONSISTENT);
}

}  // namespace

namespace {

using reduction_test::rule_sketch;

// Three points at (1, 1) made one by concentric constraints, three at
// (1, -1) likewise, and three symmetries about the x axis between them:
// a_i with b_i (the keep scores grow with the order of making), or a_i with
// b_(4-i) (every pair's order numbers add up alike: equal scores). One
// symmetry keeps its positions, the others are set aside whole; with equal
// scores the first one met keeps them, as the search replaces its best only
// by a strictly greater score.
TEST(symmetry_pruning, of_three_symmetries_through_coincident_copies_one_keeps_its_part_the_first_met_at_equal_scores)
{
    for (int equal_scores : {0, 1}) {
        SCOPED_TRACE(equal_scores ? "equal scores" : "growing scores");
        rule_sketch r;
        g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
        std::vector<g_node*> a, b;
        for (int i = 0; i < 3; ++i)
            a.push_back(r.add(r.s.add_point(1, 1)));
        for (int i = 0; i < 3; ++i)
            b.push_back(r.add(r.s.add_point(1, -1)));
        for (int i = 1; i < 3; ++i) {
            r.s.constrain(ZEM_CONCENTRIC, a[0], a[static_cast<std::size_t>(i)]);
            r.s.constrain(ZEM_CONCENTRIC, b[0], b[static_cast<std::size_t>(i)]);
        }
        std::vector<d_node*> mirrors;
        std::vector<std::pair<g_node*, g_node*>> pairs;
        for (std::size_t i = 0; i < 3; ++i) {
            g_node* partner = b[equal_scores ? 2 - i : i];
            pairs.emplace_back(a[i], partner);
            mirrors.push_back(r.s.symmetric(a[i], partner, axis));
            ASSERT_NE(mirrors.back(), nullptr);
        }
        r.label();
        r.run([&](system_core& core) { reduction::prune_symmetries(core); });
        std::vector<int> states;
        for (const auto& p : pairs)
            states.push_back(part_state(p.first, p.second, axis));
        int kept = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(states[i] == 3 || states[i] == 0) << i << ": " << states[i];
            kept += states[i] == 3;
        }
        EXPECT_EQ(kept, 1);
        // Growing scores: the last made scores best. Equal scores: the walk
        // over the copies' region meets the second made first; a later
        // candidate of the same score does not replace it.
        const std::size_t keeper = equal_scores ? 1 : 2;
        EXPECT_EQ(states[keeper], 3);
        // The others are set aside whole: each edge of their symmetry reads 10.
        for (std::size_t i = 0; i < 3; ++i) {
            int edges = 0, aside = 0;
            for (g_node* end : {pairs[i].first, pairs[i].second, axis})
                for_each_entry(end->incidence.get(), [&](incidence_entry* e) {
                    d_node* d = e->constraint->as_d_node();
                    if (d && d->first_entry == e && d->symmetry_node() &&
                        (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER || d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS) &&
                        ((d->d_type == ZEM_INTERNAL_SYMMETRY_AXIS && d->first_member() == pairs[i].first &&
                          d->second_member() == pairs[i].second) ||
                         (d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER && d->axis_node() == axis &&
                          (e->other_node() == pairs[i].first || e->other_node() == pairs[i].second)))) {
                        ++edges;
                        aside += d->status == 10;
                    }
                });
            EXPECT_GT(edges, 0) << i;
            EXPECT_EQ(aside, i == keeper ? 0 : edges) << i;
        }
    }
}

// Without symmetries every step passes over the constraints: nothing is set
// aside and the derived constraints stay as they were.
TEST(symmetry_pruning, without_symmetries_every_step_changes_nothing)
{
    rule_sketch r;
    g_node* p = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* q = r.add(r.s.add_line(0, 2, 1, 0));
    g_node* t = r.add(r.s.add_line(0, 0, 0, 1));
    g_node* o = r.add(r.s.add_point(0, 0));
    g_node* c = r.add(r.s.add_circle(0, 1, 1));
    const std::vector<d_node*> made = {r.s.constrain(ZEM_PARALLEL, p, q), r.s.constrain(ZEM_PERPENDICULAR, p, t),
                                       r.s.constrain(ZEM_COINCIDENT, o, p), r.s.constrain(ZEM_COINCIDENT, o, t),
                                       r.s.constrain(ZEM_TANGENT, c, p), r.s.constrain(ZEM_TANGENT, c, q)};
    r.label();
    const std::vector<reduction_test::relation> derived = r.relations(r.core().internal_d_node_list);
    std::vector<int> before;
    for (d_node* d : made)
        before.push_back(d->status);
    r.run([&](system_core& core) { reduction::prune_symmetries(core); });
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(made[i]->status, before[i]) << i;
    EXPECT_EQ(r.relations(r.core().internal_d_node_list), derived);
}

}  // namespace

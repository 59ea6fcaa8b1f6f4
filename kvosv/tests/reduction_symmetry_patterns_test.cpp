// The searches over symmetry edges that the reduction rules share, run on
// sketches made through SOLV: mirror images of a relation created or set
// aside, chains of symmetries, and the triangle test of symmetry pruning.

#include "reduction_fixture.h"

#include "evaluation/symmetry_patterns.h"
#include "interface/zem_codes.h"
#include "model/label_pair_set.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"

#include <functional>

namespace {

using reduction_test::rule_sketch;

// Runs the mirror-image search for c between its ends under a fresh mark,
// in creating mode into list (or hiding mode without one), and clears every
// mark it set; answers the search's answer.
int propagate(system_core& core, d_node* c, node_list* list)
{
    node_mark mark;
    EXPECT_TRUE(mark.held());
    pointer_stack vp;
    pointer_stack vq;
    pointer_stack found;
    const int changed = reduction::propagate_through_symmetries(
        c, c->d_type, c->first_end_node(), c->second_end_node(), vp, vq, found, mark.bit(), list);
    constraint_node* x = nullptr;
    while (found.pop(x))
        x->marks &= ~mark.bit();
    if (list)
        list->for_each([&](node_link* n) { n->marks &= ~mark.bit(); });
    core.d_node_list.for_each([&](node_link* n) { n->marks &= ~mark.bit(); });
    mark.release();
    return changed;
}

// Two parallel lines p and q and their mirror images about one axis; with
// relation the images carry one of d_type.
struct mirrored_parallels {
    rule_sketch r;
    g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* p = r.add(r.s.add_line(0, 2, 0.8, 0.6));
    g_node* q = r.add(r.s.add_line(0, 5, 0.8, 0.6));
    g_node* p2 = r.add(r.s.add_line(0, -2, 0.8, -0.6));
    g_node* q2 = r.add(r.s.add_line(0, -5, 0.8, -0.6));
    d_node* c = r.s.constrain(ZEM_PARALLEL, p, q);
    d_node* image = nullptr;
    explicit mirrored_parallels(int relation)
    {
        r.s.symmetric(p, p2, axis);
        r.s.symmetric(q, q2, axis);
        if (relation)
            image = r.s.constrain(ZEM_PARALLEL, p2, q2);
        r.label();
    }
};

TEST(symmetry_patterns, the_images_of_two_parallel_lines_get_a_parallel_unless_the_labels_or_a_record_give_it)
{
    struct row {
        const char* name;
        int image_parallel;  // the images already parallel by a constraint
        int recorded;        // the label pair of the images recorded
        int created;
    };
    for (const row& w : {row {"missing", 0, 0, 1}, row {"labels equal", 1, 0, 0}, row {"pair recorded", 0, 1, 0}}) {
        SCOPED_TRACE(w.name);
        mirrored_parallels m(w.image_parallel);
        if (w.recorded)
            m.r.core().state_record()->label_pairs->add(m.p2->parallel_label, m.q2->parallel_label);
        node_list made;
        int changed = 0;
        m.r.run([&](system_core& core) { changed = propagate(core, m.c, &made); });
        EXPECT_EQ(changed, w.created);
        const std::vector<reduction_test::relation> expected =
            w.created ? std::vector<reduction_test::relation> {{ZEM_PARALLEL, 3, 4}}
                      : std::vector<reduction_test::relation> {};
        EXPECT_EQ(m.r.relations(made), expected);
        reduction_test::clear_list(m.r, made);
    }
}

TEST(symmetry_patterns, hiding_mode_sets_aside_the_parallel_of_the_images_and_nothing_else)
{
    mirrored_parallels m(1);
    m.r.run([&](system_core& core) { EXPECT_EQ(propagate(core, m.c, nullptr), 0); });
    EXPECT_EQ(m.image->status, 10);
    EXPECT_NE(m.c->status, 10);
    // Through the exported hiding operation, keeping the image: nothing goes.
    mirrored_parallels kept(1);
    kept.r.run([&](system_core& core) { reduction::hide_mirror_images(core, kept.c, kept.image); });
    EXPECT_NE(kept.image->status, 10);
    pointer_stack keep;
    keep.push(kept.image);
    kept.r.run([&](system_core& core) { reduction::hide_mirror_images_except(core, kept.c, keep); });
    EXPECT_NE(kept.image->status, 10);
    kept.r.run([&](system_core& core) { reduction::hide_mirror_images(core, kept.c); });
    EXPECT_EQ(kept.image->status, 10);
}

TEST(symmetry_patterns, a_point_on_the_axis_is_its_own_image_and_its_coincidence_is_not_set_aside)
{
    rule_sketch r;
    g_node* axis = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* pt = r.add(r.s.add_point(3, 0));
    g_node* l = r.add(r.s.add_line(3, 0, 0.6, 0.8));
    g_node* l2 = r.add(r.s.add_line(3, 0, 0.6, -0.8));
    d_node* on_axis = r.s.constrain(ZEM_COINCIDENT, pt, axis);
    d_node* c = r.s.constrain(ZEM_COINCIDENT, pt, l);
    d_node* image = r.s.constrain(ZEM_COINCIDENT, pt, l2);
    r.s.symmetric(l, l2, axis);
    r.label();
    const int before = on_axis->status;
    r.run([&](system_core& core) { reduction::hide_mirror_images(core, c); });
    EXPECT_EQ(image->status, 10);
    EXPECT_EQ(on_axis->status, before);
    EXPECT_FALSE(on_axis->first_entry->hidden);
}

TEST(symmetry_patterns, a_constraint_without_symmetries_at_its_ends_changes_nothing)
{
    rule_sketch r;
    g_node* a = r.add(r.s.add_point(0, 0));
    g_node* b = r.add(r.s.add_point(3, 0));
    d_node* d1 = r.s.distance(a, b, 3);
    d_node* d2 = r.s.distance(a, b, 3);
    r.label();
    const int s1 = d1->status;
    const int s2 = d2->status;
    r.run([&](system_core& core) { reduction::hide_mirror_images(core, d1); });
    EXPECT_EQ(d1->status, s1);
    EXPECT_EQ(d2->status, s2);
}

TEST(symmetry_patterns, a_chain_of_symmetries_that_maps_a_pair_back_onto_itself_stops)
{
    // P and Q go to P1 and Q1 about one axis and come back about a second:
    // the search meets the pair it started from and ends.
    rule_sketch r;
    g_node* a1 = r.add(r.s.add_line(0, 0, 1, 0));
    g_node* a2 = r.add(r.s.add_line(0, 0.001, 1, 0));
    g_node* p = r.add(r.s.add_point(1, 1));
    g_node* q = r.add(r.s.add_point(4, 2));
    g_node* p1 = r.add(r.s.add_point(1, -1));
    g_node* q1 = r.add(r.s.add_point(4, -2));
    d_node* c = r.s.distance(p, q, 3.2);
    d_node* image = r.s.distance(p1, q1, 3.2);
    for (auto [x, y, axis] : {std::tuple {p, p1, a1}, {q, q1, a1}, {p1, p, a2}, {q1, q, a2}})
        ASSERT_NE(r.s.symmetric(x, y, axis), nullptr);
    r.label();
    r.run([&](system_core& core) { reduction::hide_mirror_images(core, c); });
    EXPECT_EQ(image->status, 10);
    EXPECT_NE(c->status, 10);
}

TEST(symmetry_patterns, the_triangle_test_answers_0_for_parallel_nodes_and_ends_on_lines_mirrored_at_60_degrees)
{
    {
        rule_sketch r;
        g_node* a = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* b = r.add(r.s.add_line(0, 1, 1, 0));
        g_node* c = r.add(r.s.add_line(0, 0, 0, 1));
        r.s.constrain(ZEM_PARALLEL, a, b);
        r.label();
        r.run([&](system_core&) {
            for (int depth : {1, 2, 3})
                EXPECT_EQ(reduction::symmetry_triangle_test(a, b, c, 0, depth), 0);
        });
    }
    // Three lines through the origin at 60 degrees, each the mirror image of
    // another about the third. Asked about a fourth line, the depth-3 search
    // follows the member edges of l0 into the axis l1, whose member edges
    // lead back to l0, still under test: it ends with 0.
    struct row {
        const char* name;
        int full;  // all three symmetries, asked about l0, l1, l2
        int found;
    };
    for (const row& w : {row {"fourth line", 0, 0}, row {"triangle", 1, 1}}) {
        SCOPED_TRACE(w.name);
        rule_sketch r;
        const double s = std::sqrt(3.0) / 2;
        g_node* l0 = r.add(r.s.add_line(0, 0, 1, 0));
        g_node* l1 = r.add(r.s.add_line(0, 0, 0.5, s));
        g_node* l2 = r.add(r.s.add_line(0, 0, -0.5, s));
        g_node* other = r.add(r.s.add_line(1, 0, 0, 1));
        ASSERT_NE(r.s.symmetric(l0, l2, l1), nullptr);
        ASSERT_NE(r.s.symmetric(l1, l2, l0), nullptr);
        if (w.full) {
            ASSERT_NE(r.s.symmetric(l0, l1, l2), nullptr);
        }
        r.label();
        int found = -1;
        r.run([&](system_core&) {
            found = w.full ? reduction::symmetry_triangle_test(l2, l0, l1, 0, 3)
                           : reduction::symmetry_triangle_test(l0, l2, other, 0, 3);
        });
        EXPECT_EQ(found, w.found);
    }
}

}  // namespace

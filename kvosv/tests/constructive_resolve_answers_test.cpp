// Resolve answers and statuses of small sketches built through the SOLV
// exports and taken through the evaluation's reset and labelling: the
// freedom analysis, the resolvability tests by entry count and the
// rigid-set search.

#include "constructive/resolve/resolve_analysis.h"
#include "constructive_resolve_fixture.h"

using resolve_test::resolve_sketch;

namespace {

// Builds small sketches and compares two numbers read off a node: status() gives solve_state after
// a resolve, answer() the value resolve_node returned. Each test adds its geometry and constraints
// first and then calls analyse(), because the reset and the labels cover only what exists at that
// moment. status() and answer() take the context guard themselves, while tests that call the
// rigid-set search or analyse_freedoms directly hold one of their own.
class resolve_answers : public resolve_sketch {
protected:
    // Two coincident points, each with a distance to a fixed point of its own.
    void coincident_pair(g_node*& a, g_node*& b)
    {
        g_node* p1 = fixed(point_at(0.0, 0.0));
        g_node* p2 = fixed(point_at(10.0, 0.0));
        a = point_at(4.0, 3.0);
        b = point_at(4.0, 3.0);
        constrain(ZEM_COINCIDENT, 0.0, a, b);
        // Each point gets one outside distance, so the two distances that hold the pair sit on
        // different members. From (4, 3) the distance to p1 is exactly 5 and to p2 sqrt(36 + 9) =
        // 6.708, so 6.7 is near the drawn position, not equal to it.
        constrain(ZEM_DISTANCE, 5.0, a, p1);
        constrain(ZEM_DISTANCE, 6.7, b, p2);
    }
};

TEST_F(resolve_answers, a_line_with_one_distance_to_a_line_waits_with_an_angle_it_does_not)
{
    g_node* a = line_at(0.0, 0.0, 1.0, 0.0);
    g_node* b = fixed(line_at(0.0, 5.0, 1.0, 0.0));
    constrain(ZEM_DISTANCE, 5.0, a, b);
    analyse();
    // The freedom analysis passes the line with 4 while the resolvability test still holds it back
    // with -1, so the status alone does not tell whether a node may be placed.
    EXPECT_EQ(status(a), 4);
    EXPECT_EQ(answer(a), -1);

    g_node* c = line_at(0.0, 0.0, 1.0, 0.0);
    g_node* d = fixed(line_at(0.0, 5.0, 0.0, 1.0));
    constrain(ZEM_ANGLE, 0.5, c, d);
    // c and d joined the sketch after the first run, so the reset and the labels must be made
    // again before c is asked.
    analyse();
    EXPECT_NE(answer(c), -1);
}

TEST_F(resolve_answers, a_fixed_point_is_placeable_only_without_constraints)
{
    g_node* p = fixed(point_at(1.0, 2.0));
    analyse();
    EXPECT_EQ(status(p), 4);

    g_node* q = point_at(4.0, 6.0);
    constrain(ZEM_DISTANCE, 5.0, p, q);
    analyse();
    EXPECT_EQ(status(p), 0);
    EXPECT_EQ(answer(p), -1);
}

TEST_F(resolve_answers, two_distances_to_coincident_points_wait)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* a = point_at(3.0, 4.0);
    g_node* b = point_at(3.0, 4.0);
    constrain(ZEM_COINCIDENT, 0.0, a, b);
    constrain(ZEM_DISTANCE, 5.0, x, a);
    constrain(ZEM_DISTANCE, 5.0, x, b);
    analyse();
    // The case rests on a and b sharing a label; without it a -1 for x could have another cause.
    // Both distances then describe one circle of radius 5 about (3, 4), which leaves x free to
    // slide.
    ASSERT_TRUE(a->same_identical_label(b));
    EXPECT_EQ(answer(x), -1);
}

TEST_F(resolve_answers, two_distances_to_distinct_points_on_one_curve_do_not_wait)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* e = add<ellipse>(10.0, 0.0, 1.0, 0.0, 4.0, 2.0);
    // The points are the ends of the ellipse's axes: (10 - 4, 0) and (10, 0 + 2). From x they lie
    // 6 and sqrt(104) = 10.198 away.
    g_node* a = fixed(point_at(6.0, 0.0));
    g_node* b = fixed(point_at(10.0, 2.0));
    constrain(ZEM_COINCIDENT, 0.0, a, e);
    constrain(ZEM_COINCIDENT, 0.0, b, e);
    constrain(ZEM_DISTANCE, 6.0, x, a);
    constrain(ZEM_DISTANCE, 10.2, x, b);
    analyse();
    EXPECT_FALSE(a->same_identical_label(b));
    EXPECT_EQ(status(x), 4);
    EXPECT_NE(answer(x), -1);
}

TEST_F(resolve_answers, an_ellipse_with_two_major_radius_dimensions_cannot_be_placed)
{
    g_node* e = add<ellipse>(0.0, 0.0, 1.0, 0.0, 4.0, 2.0);
    radius(ZEM_MAJOR_RADIUS, 4.0, e);
    // Both dimensions ask for the same 4.0, so it is not a conflict of values that makes the
    // answer -1.
    radius(ZEM_MAJOR_RADIUS, 4.0, e);
    analyse();
    EXPECT_EQ(status(e), 0);
    EXPECT_EQ(answer(e), -1);
}

TEST_F(resolve_answers, four_entries_are_judged_by_all_four_far_nodes)
{
    // An ellipse with a centre, a direction and both radii tied to others.
    struct case_ {
        int free_far;  // which far node stays free (-1 none)
        int expected;
    };
    const case_ cases[] = {{-1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    for (const case_& c : cases) {
        SOLVdeletedimsys(system_);
        system_ = SOLVnewdimsys();
        g_node* e = add<ellipse>(0.0, 0.0, 1.0, 0.0, 4.0, 2.0);
        // Every relation already holds as drawn: centre (0, 0), direction (1, 0), major radius 4
        // and minor radius 2. The cases therefore differ only in which far node is left free.
        g_node* far[4] = {point_at(0.0, 0.0), line_at(0.0, -3.0, 1.0, 0.0),
                          add<ellipse>(20.0, 0.0, 1.0, 0.0, 4.0, 1.0), add<ellipse>(-20.0, 0.0, 1.0, 0.0, 3.0, 2.0)};
        internal(ZEM_CONCENTRIC, e, far[0]);
        internal(ZEM_PARALLEL, e, far[1]);
        internal(ZEM_INTERNAL_EQUAL_MAJOR_RADIUS, e, far[2]);
        internal(ZEM_INTERNAL_EQUAL_MINOR_RADIUS, e, far[3]);
        for (int i = 0; i < 4; ++i)
            if (i != c.free_far)
                fixed(far[i]);
        analyse();
        EXPECT_EQ(status(e), 4) << c.free_far;
        EXPECT_EQ(answer(e), c.expected) << c.free_far;
    }
}

TEST_F(resolve_answers, a_coincident_pair_with_outside_distances_is_a_rigid_set)
{
    g_node* a = nullptr;
    g_node* b = nullptr;
    coincident_pair(a, b);
    analyse();
    EXPECT_EQ(status(a), 5);
    EXPECT_EQ(a->solve_state_data, 0);
    EXPECT_EQ(state()->mark_word, 0u);

    system_context_guard guard(state());
    g_node* anchor = nullptr;
    // Started from b instead of a, the search must reach the same verdict, but either member may
    // come back as the anchor, so callers cannot count on a particular one.
    EXPECT_EQ(b->analyse_freedoms(&anchor, 1), 5);
    EXPECT_TRUE(anchor == a || anchor == b);
    EXPECT_EQ(state()->mark_word, 0u);
}

TEST_F(resolve_answers, a_fixed_or_frozen_member_ends_the_rigid_set_search)
{
    for (int fixing : {FIXING_FIXED, FIXING_FROZEN}) {
        SOLVdeletedimsys(system_);
        system_ = SOLVnewdimsys();
        g_node* p1 = fixed(point_at(0.0, 0.0));
        g_node* a = point_at(4.0, 3.0);
        g_node* b = point_at(4.0, 3.0);
        g_node* c = point_at(4.0, 3.0);
        // c is tied to a only through b, so the search has to walk two coincidences before it
        // meets the member that ends it.
        c->fixing = fixing;
        constrain(ZEM_COINCIDENT, 0.0, a, b);
        constrain(ZEM_COINCIDENT, 0.0, b, c);
        constrain(ZEM_DISTANCE, 5.0, a, p1);
        analyse();
        {
            system_context_guard guard(state());
            EXPECT_EQ(find_rigid_set_anchor(a, 0, nullptr, 1, nullptr), nullptr) << fixing;
            EXPECT_EQ(find_rigid_set_anchor(a, 2, nullptr, 1, nullptr), nullptr) << fixing;
        }
        EXPECT_NE(status(a), 5) << fixing;
        EXPECT_EQ(state()->mark_word, 0u) << fixing;
    }
}

TEST_F(resolve_answers, a_search_without_a_mark_bit_finds_nothing)
{
    g_node* a = nullptr;
    g_node* b = nullptr;
    coincident_pair(a, b);
    analyse();
    system_context_guard guard(state());
    const std::uint32_t kept = state()->mark_word;
    state()->mark_word = 0x3fff;  // every bit held
    EXPECT_EQ(find_rigid_set_anchor(a, 0, nullptr, 1, nullptr), nullptr);
    // The same pair gives 5 in the rigid-set test above; here only the lack of a free mark bit
    // changes the result.
    EXPECT_NE(a->analyse_freedoms(nullptr, 1), 5);
    // A search that got no bit must not clear or set one, as the held bits belong to others.
    EXPECT_EQ(state()->mark_word, 0x3fffu);
    state()->mark_word = kept;
}

TEST_F(resolve_answers, the_resolving_pass_routes_every_node_and_leaves_no_mark)
{
    g_node* p1 = fixed(point_at(0.0, 0.0));
    g_node* p2 = fixed(point_at(10.0, 0.0));
    g_node* x = point_at(4.0, 3.0);
    constrain(ZEM_DISTANCE, 5.0, x, p1);
    constrain(ZEM_DISTANCE, 6.7, x, p2);
    SOLVevaluate(system_, 0, 0, nullptr);
    // The field is read directly because status() would run resolve_node again and hide what the
    // evaluation itself left.
    EXPECT_EQ(x->solve_state, 4);
    EXPECT_EQ(state()->mark_word, 0u);
    EXPECT_EQ(state()->refused_marks, 0);
}

}  // namespace

namespace {

class resolve_requeue : public resolve_sketch {};

TEST_F(resolve_requeue, a_placed_node_requeues_its_resolvable_neighbours)
{
    g_node* x = point_at(0.0, 0.0);
    g_node* y = point_at(3.0, 4.0);
    g_node* z = point_at(6.0, 8.0);
    constrain(ZEM_DISTANCE, 5.0, x, y);
    // z is drawn 10 from x although its dimension says 5; the checks here look at lists, not at
    // positions.
    constrain(ZEM_DISTANCE, 5.0, x, z);
    analyse();
    system_context_guard guard(state());
    y->node_link::move_to_list(&core().work_lists[2], nullptr);
    z->node_link::move_to_list(&core().work_lists[1], nullptr);
    x->notify_constraints(&core().geometry_list);
    EXPECT_EQ(y->list(), &core().geometry_list);
    EXPECT_EQ(z->list(), &core().work_lists[1]);  // placed nodes stay
    EXPECT_EQ(requeue_resolvable(y, &core().geometry_list), y);
    EXPECT_EQ(ready_to_place(y), 1);  // the merged clusters ask without the neighbour test
}

}  // namespace

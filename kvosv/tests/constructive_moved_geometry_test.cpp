// Moved-geometry records below the SOLV layer: which moved geometries start
// a region, the numbering and its comparison, and the refusal without a
// free mark bit.

#include "interface/solv_flags.h"
#include "model/incidence.h"
#include "model/node_mark.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Takes the count by walking moved_geometry_list, one for each link visited.
int records(system_core& core)
{
    int n = 0;
    core.moved_geometry_list.for_each([&](node_link*) { ++n; });
    return n;
}

// Each row builds a fresh sketch, so a solve mode or a fixed point set for one row cannot reach
// the next.
TEST(constructive_moved_geometry, regions_by_case)
{
    struct row {
        const char* what;
        int mode;
        int moved;        // how many of (b, c) are handed in
        int fix_moved;    // b is fixed
        int records;
    };
    // The moved count takes a prefix of (b, c): 1 hands in b alone, 2 hands in both. One region
    // leaves two records, one per pass, so two geometries sharing a region still give 2, not 4.
    const row rows[] = {
        {"an empty array", ZEM_STANDARD_SOLVE, 0, 0, 0},
        {"minimum-move mode", ZEM_MINIMUM_MOVE_SOLVE, 1, 0, 0},
        {"one moved point: one region per pass", ZEM_STANDARD_SOLVE, 1, 0, 2},
        {"two moved geometries in one region: only the first starts it", ZEM_STANDARD_SOLVE, 2, 0, 2},
        {"a fixed moved geometry starts no region", ZEM_STANDARD_SOLVE, 1, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        sketch_builder s;
        // Drawn with a-b and b-c already 5 long, so both distances hold before anything is solved.
        g_node* a = s.add_point(0, 0);
        g_node* b = s.add_point(5, 0);
        g_node* c = s.add_point(5, 5);
        s.fix(a);
        if (r.fix_moved)
            s.fix(b);
        s.constrain_kept(ZEM_DISTANCE, a, b, 5.0);
        s.constrain_kept(ZEM_DISTANCE, b, c, 5.0);
        system_core& core = *s.system->core();
        system_context_guard guard(core.state_record());
        // Set before the marking, whose outcome depends on it: the same single point b gives two
        // records in standard mode and none in minimum-move mode.
        core.solve_mode = r.mode;
        g_node* moved[2] = {b, c};
        // The answer is 1 even where no region starts; 0 is kept for a marking that was abandoned.
        EXPECT_EQ(core.mark_moved_geometries(r.moved, moved), 1);
        EXPECT_EQ(records(core), r.records);
        if (r.moved == 0 || r.mode == ZEM_MINIMUM_MOVE_SOLVE) {
            for (g_node* g : {a, b, c})
                EXPECT_EQ(g->moved_index, -1);
        }
        // Settling with nothing solved differently: nothing moves.
        EXPECT_EQ(core.settle_moved_geometries(r.moved, moved, 1), 1);
        // Records 1 and 2 are b and c, in the order they were added. The comparison is exact, so
        // even a rounding error from settling would show.
        EXPECT_EQ(s.record<point>(1).x, 5.0);
        EXPECT_EQ(s.record<point>(2).y, 5.0);
    }
}

TEST(constructive_moved_geometry, numbering_and_its_comparison)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(5, 0);
    g_node* c = s.add_point(5, 5);
    system_core& core = *s.system->core();
    system_context_guard guard(core.state_record());
    g_node* moved[2] = {b, c};
    // The index is the place in the array: b gets 0, c gets 1, and a, which is not handed in,
    // keeps -1.
    core.number_moved_geometries(2, moved);
    EXPECT_EQ(a->moved_index, -1);
    EXPECT_EQ(b->moved_index, 0);
    EXPECT_EQ(c->moved_index, 1);
    EXPECT_EQ(core.same_moved_geometries(2, moved), 1);
    EXPECT_EQ(core.same_moved_geometries(1, moved), 0);  // c carries 1, at the count
    // a is not in the array, yet an index of 2 on it must spoil the match, so comparing only the
    // nodes handed in would not be enough.
    a->moved_index = 2;
    EXPECT_EQ(core.same_moved_geometries(2, moved), 0);
    // A count of zero with a null array clears the numbering, including the 2 written into a by
    // hand.
    core.number_moved_geometries(0, nullptr);
    for (g_node* g : {a, b, c})
        EXPECT_EQ(g->moved_index, -1);
}

TEST(constructive_moved_geometry, no_free_mark_bit_abandons_the_marking)
{
    sketch_builder s;
    g_node* b = s.add_point(5, 0);
    system_core& core = *s.system->core();
    system_context_guard guard(core.state_record());
    // Holding max_marks marks at once uses up the bits, so the marking finds none free.
    std::vector<std::unique_ptr<node_mark>> held;
    for (int i = 0; i < node_mark::max_marks; ++i)
        held.push_back(std::make_unique<node_mark>());
    g_node* moved[1] = {b};
    EXPECT_EQ(core.mark_moved_geometries(1, moved), 0);
    EXPECT_EQ(records(core), 0);
    for (auto& m : held)
        m->release();
}

}  // namespace

namespace {

TEST(constructive_moved_geometry, dependence_queries_and_drag_records)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(1, 0);
    g_node* c = s.add_point(2, 0);
    // The first node given is the target and the second the source, so only a reads as dependent.
    d_node* dep = s.constrain_kept(ZEM_DEPENDENCE, a, b);
    d_node* dist = s.constrain_kept(ZEM_DISTANCE, b, c, 1.0);
    system_context_guard guard(s.system->core()->state_record());
    EXPECT_EQ(dep->dependence_target(), a);
    EXPECT_EQ(dep->dependence_source(), b);
    EXPECT_EQ(dist->dependence_target(), nullptr);
    EXPECT_EQ(dist->dependence_source(), nullptr);
    EXPECT_EQ(a->is_dependent(), 1);
    EXPECT_EQ(b->is_dependent(), 0);
    // Hidden entries count too.
    dep->first_entry->hide();
    EXPECT_EQ(a->is_dependent(), 1);
    EXPECT_EQ(c->is_dependent(), 0);
    EXPECT_EQ(c->drag_data, nullptr);
    // The first call creates the record; its flag reads 1 although 3 was passed.
    EXPECT_EQ(c->ensure_drag_data(3), 1);
    ASSERT_NE(c->drag_data, nullptr);
    EXPECT_EQ(c->drag_data->flag, 1);
    EXPECT_EQ(c->drag_state(), 0);
    // Kept to show that a second call leaves the existing record in place instead of replacing it.
    drag_record* first = c->drag_data.get();
    c->ensure_drag_data(0);
    EXPECT_EQ(c->drag_data.get(), first);
}

}  // namespace

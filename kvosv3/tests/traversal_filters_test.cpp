// The traversal filters, one row each over a small graph: what a walk with
// the filter enters, what it does to what it reaches, and that the clearing
// walk leaves no mark behind.

#include "graph_fixture.h"

#include "model/set_g_node3.h"
#include "model/traversal_filters3.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Runs each traversal filter over small graphs and checks both how far the walk gets and what it
// changes on the way. Every row of the table builds its graph through the fixture, sets the
// statuses, fixed flags or words that matter, and hands a start node and a filter to
// walk_and_clear. It then reads node statuses, positions or the results held in the filter. All
// rows share the fixture's two lists, so the loop empties them after each row, and a row that
// walks several times relies on the previous walk having left no marks.
class TraversalFilters3 : public graph_test {};

// The lambdas capture nothing, so run receives the fixture as an argument and a row reaches the
// lists and builders only through it.
struct filter_case {
    std::string name;
    std::function<void(TraversalFilters3&)> run;
};

// Walks from start with the filter, then clears; every node of the list must
// be unmarked afterwards and the mark word empty.
void walk_and_clear(node_list3& nodes, g_node* start, traversal_filter3& filter)
{
    // The filtered walk must come first: the second call works on the marks this one leaves, and
    // takes the same filter again.
    start->visit(&filter, nullptr, 0);
    start->visit_marked(&filter);
    // The check covers the whole list, not just the nodes the walk reached, so a stray mark
    // outside the expected area fails too.
    nodes.for_each([](node_link* l) { EXPECT_EQ(l->marks, 0u); });
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(TraversalFilters3, EachKindOverASmallGraph)
{
    const filter_case cases[] = {
        {"not_changed from a status-7 node enters nothing beyond it",
         [](TraversalFilters3& t) {
             // The graph is a chain a, b, c at unit spacing, so both distances already hold and
             // any change seen comes from the filter.
             g_node* a = t.point({});
             g_node* b = t.point({1, 0, 0});
             g_node* c = t.point({2, 0, 0});
             t.join(a, b, ZEM3_DISTANCE, 1.0);
             t.join(b, c, ZEM3_DISTANCE, 1.0);
             a->set_status(7);
             b->set_status(9);
             c->set_status(9);
             not_changed_filter3 filter(0);
             walk_and_clear(t.geometries, a, filter);
             EXPECT_EQ(b->status(), 9);
             EXPECT_EQ(c->status(), 9);
             // Only the start's status differs from the first walk, yet now the whole chain drops
             // from 9 to 6, which shows that the 7 at the start is what held the first walk back.
             a->set_status(9);
             not_changed_filter3 again(0);
             walk_and_clear(t.geometries, a, again);
             EXPECT_EQ(a->status(), 6);
             EXPECT_EQ(b->status(), 6);
             EXPECT_EQ(c->status(), 6);
             // The last walk left all three at 6; without raising them again, the check that b
             // keeps its 9 could not tell a short walk from a full one.
             c->set_status(9);
             b->set_status(9);
             a->set_status(9);
             not_changed_filter3 first_layer(1);
             walk_and_clear(t.geometries, a, first_layer);
             EXPECT_EQ(a->status(), 6);
             EXPECT_EQ(b->status(), 9);  // the entries were lowered, not followed
             EXPECT_EQ(static_cast<d_node*>(t.constraints.last3())->status(), 6);
         }},
        {"not_consistent lowers the constraints it notes",
         [](TraversalFilters3& t) {
             g_node* a = t.point({});
             g_node* b = t.point({1, 0, 0});
             d_node* d = t.join(a, b, ZEM3_DISTANCE, 1.0);
             // Reset and with its second end detached, the constraint hangs from a alone and has
             // status 2, so the walk can reach it only from a.
             d->reset();
             d->second_end()->detach();
             not_consistent_filter3 filter;
             walk_and_clear(t.geometries, a, filter);
             EXPECT_EQ(d->status(), 2);  // lower_status(5) does not raise
             // Lowering acts as a minimum: 2 stays 2 against 5 in the walk above, while 7 comes
             // down to 5 here.
             d->set_status(7);
             not_consistent_filter3 again;
             walk_and_clear(t.geometries, a, again);
             EXPECT_EQ(d->status(), 5);
         }},
        {"accept_kind records the first fixed node outside its set and stops",
         [](TraversalFilters3& t) {
             t.records.emplace_back(ZEM3_SET);
             auto* set = new set_g_node3(&t.records.back(), &t.geometries, 0);
             g_node* member = t.point({});
             set->join_set(member);
             g_node* f1 = t.point({1, 0, 0});
             g_node* f2 = t.point({2, 0, 0});
             g_node* beyond = t.point({3, 0, 0});
             t.join(member, f1, ZEM3_DISTANCE, 1.0);
             t.join(f1, f2, ZEM3_DISTANCE, 1.0);
             t.join(f2, beyond, ZEM3_DISTANCE, 1.0);
             // Both f1 and f2 are fixed, so a walk that went on past f1 and overwrote its find
             // would report f2 instead.
             f1->toggle_fixed();
             f2->toggle_fixed();
             accept_kind_filter3 filter(set, 0, nullptr);
             walk_and_clear(t.geometries, member, filter);
             EXPECT_EQ(filter.found, f1);
         }},
        {"accept_along with the identity moves nothing and stays ok",
         [](TraversalFilters3& t) {
             g_node* a = t.point({});
             g_node* b = t.point({1, 0, 0});
             g_node* fixed = t.point({2, 0, 0});
             t.join(a, b, ZEM3_DISTANCE, 1.0);
             t.join(b, fixed, ZEM3_DISTANCE, 1.0);
             fixed->toggle_fixed();
             // The identity leaves the fixed point where it is, so reaching that point is no
             // reason to refuse.
             accept_along_filter3 filter(rigid_transform3(), 0, nullptr, nullptr);
             walk_and_clear(t.geometries, a, filter);
             EXPECT_EQ(filter.ok, 1);
             EXPECT_EQ(a->geometry.set_transforms[0].is_identity(), 1);
             rigid_transform3 shift;
             // A shift of 1 along y clears ok at the fixed point, but the moves already made stay:
             // a and b end at y = 1 and only the fixed point remains at 0.
             shift.set_translation(vector3(0, 1, 0));
             accept_along_filter3 moving(shift, 0, nullptr, nullptr);
             walk_and_clear(t.geometries, a, moving);
             EXPECT_EQ(moving.ok, 0);  // it would move the fixed point
             EXPECT_NEAR(a->geometry.position().y, 1.0, 1e-15);
             EXPECT_NEAR(b->geometry.position().y, 1.0, 1e-15);
             EXPECT_EQ(fixed->geometry.position().y, 0.0);
         }},
        {"accept_moved with minimum 0 behaves as with 1",
         [](TraversalFilters3& t) {
             g_node* dragged = t.point({});
             g_node* near = t.point({1, 0, 0});
             g_node* far = t.point({2, 0, 0});
             t.join(dragged, near, ZEM3_DISTANCE, 1.0);
             t.join(near, far, ZEM3_DISTANCE, 1.0);
             // The words rise 0, 1, 2 along the chain, so the start node differs from its
             // neighbours by its word as well as by being passed as the dragged node.
             dragged->analysis_words[0] = 0;
             near->analysis_words[0] = 1;
             far->analysis_words[0] = 2;
             rigid_transform3 shift;
             shift.set_translation(vector3(0, 0, 1));
             for (int minimum : {0, 1}) {
                 // Both minimums use the same nodes; without the reset the second round would
                 // begin from nodes already shifted to z = 1.
                 for (g_node* g : {dragged, near, far})
                     g->geometry.reset_transform();
                 accept_moved_filter3 filter(shift, 1, dragged, minimum);
                 walk_and_clear(t.geometries, dragged, filter);
                 EXPECT_EQ(dragged->geometry.position().z, 0.0);
                 EXPECT_EQ(near->geometry.position().z, 1.0) << minimum;
                 EXPECT_EQ(far->geometry.position().z, 1.0) << minimum;
             }
         }},
        {"collecting takes the entry of a distance to a fixed line, not of an angle",
         [](TraversalFilters3& t) {
             // Line l and fixed_a are parallel and 1 apart, while fixed_b runs across them; both
             // fixed lines get status 9, so the kind of constraint decides which entry is
             // collected.
             g_node* l = t.line({}, {1, 0, 0});
             g_node* fixed_a = t.line({0, 1, 0}, {1, 0, 0});
             g_node* fixed_b = t.line({0, 2, 0}, {0, 1, 0});
             d_node* distance = t.join(l, fixed_a, ZEM3_DISTANCE, 1.0);
             d_node* angle = t.join(l, fixed_b, ZEM3_ANGLE, 1.0);
             fixed_a->toggle_fixed();
             fixed_b->toggle_fixed();
             fixed_a->set_status(9);
             fixed_b->set_status(9);
             collecting_filter3 filter;
             walk_and_clear(t.geometries, l, filter);
             // A wrong count leaves the row here, before entry 0 is read; the loop still empties
             // the lists afterwards.
             ASSERT_EQ(filter.entries.count(), 1);
             void* e = nullptr;
             filter.entries.get(&e, 0);
             EXPECT_EQ(static_cast<incidence_entry3*>(e), distance->second_end());  // the far entry
             (void)angle;
         }},
        {"motion_probe collects what the motion moves and refuses a moved fixed node",
         [](TraversalFilters3& t) {
             g_node* a = t.point({});
             g_node* b = t.point({1, 0, 0});
             g_node* fixed = t.point({5, 0, 0});
             t.join(a, b, ZEM3_DISTANCE, 1.0);
             t.join(a, fixed, ZEM3_DISTANCE, 5.0);
             fixed->toggle_fixed();
             pointer_stack3 nodes;
             // The turn is about z and a sits at the origin, so it is b at x = 1 and the fixed
             // node at x = 5 that are carried away; the latter brings ok to 0.
             rigid_transform3 turn;
             turn.set_rotation(vector3(0, 0, 1), std::sin(0.5), std::cos(0.5));
             motion_probe_filter3 probe(turn, 0, nullptr, nullptr, 1, &nodes);
             walk_and_clear(t.geometries, a, probe);
             EXPECT_EQ(probe.ok, 0);
             EXPECT_EQ(nodes.count(), 2);
             pointer_stack3 more;
             rigid_transform3 about_origin;  // the identity keeps the fixed point
             motion_probe_filter3 keep(about_origin, 0, nullptr, nullptr, 1, &more);
             walk_and_clear(t.geometries, a, keep);
             EXPECT_EQ(keep.ok, 1);
         }},
    };
    for (const filter_case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        // Constraints go before geometries because their ends are attached to the nodes. Emptying
        // both lists also keeps one row's nodes out of the next row's mark check and out of its
        // lookup of the last constraint.
        constraints.delete_all();
        geometries.delete_all();
    }
}

}  // namespace

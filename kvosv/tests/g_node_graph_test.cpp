// The constraint graph: walks and filters, spreads, equivalence labels and
// graph queries, on small graphs built directly on a system's lists.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/label_pair_set.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Checks the constraint graph's walks on graphs small enough to work out by hand. The fixture
// keeps a context guard on the core's state record from SetUp to TearDown; node() makes geometry
// nodes through the core and link() puts a constraint between two of them on the core's d_node
// list. A test then writes status, fixing or label fields directly, starts a walk at one node and
// reads the result back from the nodes, constraints and stacks. Walks share the mark bits of the
// state record, so a bit that is taken has to be given back before TearDown looks at the word.
class graph : public ::testing::Test {
protected:
    void SetUp() override { guard_ = std::make_unique<system_context_guard>(core()->state_record()); }
    void TearDown() override
    {
        EXPECT_EQ(state()->mark_word, 0u) << "a walk kept a mark";
        guard_.reset();
    }
    system_core* core() { return system_.core(); }
    system_state* state() { return core()->state_record(); }
    g_node* node(geometry& record)
    {
        records_.push_back(&record);
        return core()->add_g(&record);
    }
    // Builds the constraint directly instead of through add_d or add_relation, so a test gets just
    // the edge it asks for, without the implied parallel or the relabelling that add_relation can
    // bring. The reset makes the two ends active.
    d_node* link(g_node* a, g_node* b, int d_type)
    {
        auto* d = new d_node(nullptr, a, b, &core()->d_node_list, d_type);
        d->reset();
        return d;
    }

    // Declared before guard_, which refers to this system's state record. Members are destroyed in
    // reverse order, so the system outlives the guard.
    dimension_system system_;
    std::unique_ptr<system_context_guard> guard_;
    std::vector<geometry*> records_;
};

// Counts visits; refuses to expand when asked to.
class counting_filter : public traversal_filter {
public:
    explicit counting_filter(int expand_) : expand(expand_) {}
    // The return value steers the walk: nonzero lets it go on to the neighbours, 0 stops it at
    // this node. A refused node has still been visited and counts.
    int visit(g_node*) override
    {
        ++visits;
        return expand;
    }
    int expand;
    int visits = 0;
};

TEST_F(graph, traverse_visits_each_node_once_and_releases_its_mark)
{
    point pa(0, 0), pb(1, 0), pc(0, 1);
    g_node* a = node(pa);
    g_node* b = node(pb);
    g_node* c = node(pc);
    link(a, b, ZEM_DISTANCE);
    link(b, c, ZEM_DISTANCE);
    link(c, a, ZEM_DISTANCE);  // c is reached twice
    counting_filter all(1);
    // The triangle offers c from both b and a. The mark set at the first visit keeps the count at
    // 3 instead of 4 or more.
    a->traverse(&all, nullptr, 0);
    EXPECT_EQ(all.visits, 3);
    // traverse leaves its mark on the nodes it reached; end_traversal takes it off again. The OR
    // below is 0 only if none of the three nodes kept a bit.
    a->end_traversal(&all);
    EXPECT_EQ(a->marks | b->marks | c->marks, 0u);

    counting_filter refuse(0);
    a->traverse(&refuse, nullptr, 0);
    EXPECT_EQ(refuse.visits, 1);
    // The refusing node carries the mark itself, while b, which the walk never entered, does not.
    // end_traversal therefore has work to do even after a refusal.
    EXPECT_NE(a->marks & refuse.mark.bit(), 0u);
    EXPECT_EQ(b->marks & refuse.mark.bit(), 0u);
    a->end_traversal(&refuse);
    EXPECT_EQ(a->marks, 0u);
}

TEST_F(graph, not_changed_spread_lowers_nodes_and_constraints)
{
    point pa(0, 0), pb(1, 0), pc(2, 0);
    g_node* a = node(pa);
    g_node* b = node(pb);
    g_node* c = node(pc);
    d_node* ab = link(a, b, ZEM_DISTANCE);
    d_node* bc = link(b, c, ZEM_DISTANCE);
    for (g_node* n : {a, b, c})
        n->status = 7;  // solved
    ab->status = bc->status = 7;
    b->fixing = FIXING_FIXED;  // marked, but the spread does not go on from it
    b->underdefined = 24;
    // The spread takes a, ab and b from 7 to 6 and clears b's underdefined word from 24 to 0.
    // Since b is fixed it ends there, so bc and c keep their 7.
    a->spread_not_changed(1, nullptr);
    EXPECT_EQ(a->status, 6);
    EXPECT_EQ(b->status, 6);
    EXPECT_EQ(b->underdefined, 0);
    EXPECT_EQ(ab->status, 6);
    EXPECT_EQ(c->status, 7);
    EXPECT_EQ(bc->status, 7);
}

TEST_F(graph, not_consistent_spread_of_a_single_entry_marks_the_far_node)
{
    point pa(0, 0), pb(1, 0);
    g_node* a = node(pa);
    g_node* b = node(pb);
    d_node* ab = link(a, b, ZEM_DISTANCE);
    a->status = b->status = ab->status = 7;
    // With one edge the spread covers the whole graph: a, ab and b all go from 7 to 5, where the
    // not-changed spread would leave 6.
    a->spread_not_consistent();
    EXPECT_EQ(a->status, 5);
    EXPECT_EQ(b->status, 5);
    EXPECT_EQ(ab->status, 5);
}

TEST_F(graph, three_pairwise_parallel_lines_set_the_last_aside)
{
    line la(0, 0, 1, 0), lb(0, 1, 1, 0), lc(0, 2, 1, 0);
    g_node* a = node(la);
    g_node* b = node(lb);
    g_node* c = node(lc);
    d_node* ab = link(a, b, ZEM_PARALLEL);
    d_node* bc = link(b, c, ZEM_PARALLEL);
    d_node* ca = link(c, a, ZEM_PARALLEL);
    int perpendicular = 0;
    // Two of the three links are enough to give all the lines label 1. The remaining one joins two
    // lines already in the class, so it is redundant and gets status 10.
    EXPECT_EQ(a->flood_parallel(1, perpendicular, 0, nullptr), 1);
    EXPECT_EQ(a->parallel_label, 1);
    EXPECT_EQ(b->parallel_label, 1);
    EXPECT_EQ(c->parallel_label, 1);
    // Which link closes the triangle depends on the order of the entry lists, so the test counts
    // the links set aside instead of naming one.
    int set_aside = 0;
    for (d_node* d : {ab, bc, ca})
        if (d->status == 10) {
            ++set_aside;
            // Both ends have to be hidden. With one end left active the redundant link would still
            // show from that node.
            EXPECT_TRUE(d->first_entry->hidden && d->first_entry->partner->hidden);
        }
    EXPECT_EQ(set_aside, 1);
    EXPECT_EQ(perpendicular, 0);
}

TEST_F(graph, parallel_and_perpendicular_between_one_pair_conflict)
{
    // Holds the pairs expected, in the order they are recorded. Meeting the parallel first gives
    // (-1, 1) alone; meeting the perpendicular first gives (-1, 1) and then (1, -1).
    struct order {
        bool perpendicular_first;
        std::vector<std::pair<int, int>> pairs;
    } orders[] = {{false, {{-1, 1}}}, {true, {{-1, 1}, {1, -1}}}};
    for (const order& o : orders) {
        line la(0, 0, 1, 0), lb(0, 1, 0, 1);
        g_node* a = node(la);
        g_node* b = node(lb);
        // A new entry goes to the front of a node's list: the later link comes first.
        if (o.perpendicular_first) {
            link(a, b, ZEM_PARALLEL);
            link(a, b, ZEM_PERPENDICULAR);
        } else {
            link(a, b, ZEM_PERPENDICULAR);
            link(a, b, ZEM_PARALLEL);
        }
        // The set belongs to the system and outlives a round. Since add ignores a pair it already
        // holds, a (-1, 1) left from the first round would hide whether the second flood recorded
        // it.
        state()->label_pairs->clear();
        int perpendicular = 0;
        a->flood_parallel(1, perpendicular, 0, nullptr);
        EXPECT_EQ(perpendicular, 1);
        EXPECT_EQ(a->status, 2);
        EXPECT_EQ(b->status, 2);
        const label_pair_set& set = *state()->label_pairs;
        // An assertion that stops the test, because the loop below indexes the set up to the
        // expected size.
        ASSERT_EQ(set.count(), static_cast<int>(o.pairs.size()));
        for (std::size_t i = 0; i < o.pairs.size(); ++i) {
            EXPECT_EQ(set.first(static_cast<int>(i)), o.pairs[i].first);
            EXPECT_EQ(set.second(static_cast<int>(i)), o.pairs[i].second);
        }
        // The lines end with this round, so their nodes go first. erase_g also erases the
        // constraints attached to a node, which leaves the next round an empty graph.
        core()->erase_g(a);
        core()->erase_g(b);
    }
}

TEST_F(graph, label_pair_set_grows_from_ten_and_stops_at_its_cap)
{
    label_pair_set set;
    for (int i = 0; i < 10; ++i)
        set.add(i, -i);
    EXPECT_EQ(set.capacity(), 10);
    set.add(3, -3);  // recorded already
    EXPECT_EQ(set.count(), 10);
    // The eleventh distinct pair is the first that does not fit, and the capacity doubles from 10
    // to 20. The repeated (3, -3) above took no room.
    set.add(10, -10);
    EXPECT_EQ(set.capacity(), 20);
    for (int i = 11; i < 40000; ++i)
        set.add(i, 0);
    EXPECT_EQ(set.count(), label_pair_set::max_capacity);
    EXPECT_EQ(set.capacity(), label_pair_set::max_capacity);
    // Pairs 0 to 32766 make 32767 entries and fill the set to its cap. The add of (32767, 0) and
    // those after it are dropped, and the caller gets no sign of it other than the count.
    EXPECT_TRUE(set.contains(32766, 0));
    EXPECT_FALSE(set.contains(32767, 0));
}

TEST_F(graph, identical_labels_of_variables_and_rigid_links)
{
    point pa(0, 0), pb(0, 0);
    g_node* a = node(pa);
    g_node* b = node(pb);
    d_node* ab = link(a, b, ZEM_COINCIDENT);
    // The label flood below reaches b through this link, so the rest of the test makes sense only
    // if it counts as rigid.
    ASSERT_TRUE(ab->is_rigid_link());
    v_node v(nullptr, &core()->geometry_list);
    // The argument is the next free label and the result is the next free one afterwards. A
    // variable takes no label, so 4 comes back unused and its own label stays -1.
    EXPECT_EQ(v.label_identical(4, 0), 4);
    EXPECT_EQ(v.identical_label, -1);
    // Uses label 1 for a and for b across the rigid link, then answers 2 as the next free label.
    // The call on b finds it labelled and hands 2 back unchanged.
    EXPECT_EQ(a->label_identical(1, 0), 2);
    EXPECT_EQ(b->label_identical(2, 0), 2);  // already in the class
    EXPECT_EQ(b->identical_label, 1);
    EXPECT_TRUE(a->same_identical_label(b));
    // v lives on the stack but is linked into the system's geometry list, so it has to leave that
    // list before its lifetime ends.
    v.unlink();
}

TEST_F(graph, perpendicular_relation_relabels_the_other_class)
{
    line l1(0, 0, 1, 0), l2(0, 1, 1, 0), l3(0, 2, 0, 1), l4(0, 3, 0, 1);
    g_node* a = node(l1);  // class 3
    g_node* b = node(l2);  // class 5
    g_node* c = node(l3);  // class 5
    g_node* d = node(l4);  // class -5
    a->parallel_label = 3;
    b->parallel_label = 5;
    c->parallel_label = 5;
    d->parallel_label = -5;
    // The sign of a label separates the two perpendicular directions of one class. Here a keeps 3
    // and b has to become -3, so 5 turns into -3 and -5 into 3. No constraint touches c or d: the
    // relabelling goes by label value, not along edges.
    a->add_relation(ZEM_PERPENDICULAR, b, &core()->d_node_list);
    EXPECT_EQ(a->parallel_label, 3);
    EXPECT_EQ(b->parallel_label, -3);
    EXPECT_EQ(c->parallel_label, -3);
    EXPECT_EQ(d->parallel_label, 3);
    EXPECT_TRUE(a->perpendicular_labels(b));
}

TEST_F(graph, classify_definition_in_both_modes)
{
    point pa(0, 0);
    g_node* a = node(pa);
    a->underdefined = 5;
    // Mode 1 finds no motion and answers status 8. The 5 written above shows that this outcome
    // leaves the underdefined word alone.
    a->classify_definition(1);
    EXPECT_EQ(a->status, 8);
    EXPECT_EQ(a->underdefined, 5);
    // Only the second transform moves, and mode 2 is the one that looks at it: status 9, with 16
    // for the translation of a point.
    a->frustum()->second_transform.set_translation({1, 0});
    a->classify_definition(2);
    EXPECT_EQ(a->status, 9);
    EXPECT_EQ(a->underdefined, 16);
    EXPECT_EQ(state()->settings->node_transform_mode, 1);  // restored
    a->frustum()->second_transform.set_identity();
    a->classify_definition(2);
    EXPECT_EQ(a->status, 8);
    // A circle whose second transform scales it: the radius freedom, and the
    // mode the caller had is kept.
    circle pc(0, 0, 2);
    g_node* c = node(pc);
    c->frustum()->second_transform.scale1 = 1.5;
    // Starting from 0 separates putting the caller's mode back from simply setting it to 1, which
    // the earlier check could not tell apart.
    state()->settings->node_transform_mode = 0;
    c->classify_definition(2);
    EXPECT_EQ(c->status, 9);
    EXPECT_EQ(c->underdefined, 1);
    EXPECT_EQ(state()->settings->node_transform_mode, 0);
    state()->settings->node_transform_mode = 1;
}

TEST_F(graph, rigid_searches_end_on_a_cycle_of_rigid_links)
{
    point pa(0, 0), pb(0, 0), pc(0, 0), outside(5, 5);
    g_node* a = node(pa);
    g_node* b = node(pb);
    g_node* c = node(pc);
    g_node* o = node(outside);
    link(a, b, ZEM_COINCIDENT);
    link(b, c, ZEM_COINCIDENT);
    link(c, a, ZEM_COINCIDENT);
    link(c, o, ZEM_DISTANCE);
    // Nothing is fixed or frozen yet, so both searches have to exhaust the ring and answer null
    // instead of going round it again.
    EXPECT_EQ(a->find_fixed_through_rigid(), nullptr);
    EXPECT_EQ(a->find_frozen_through_rigid(), nullptr);
    pointer_stack nodes, entries;
    a->collect_rigid(nodes, &entries);
    EXPECT_EQ(nodes.count(), 3);
    // An entry is collected when it leads to a new node. Three nodes need two such steps; the
    // third link closes the ring and adds none.
    EXPECT_EQ(entries.count(), 2);
    pointer_stack edges;
    // The walk starts at a although the distance hangs on c, so the search covers the whole rigid
    // set and not just the start node's own entries.
    a->collect_edges_of_type(ZEM_DISTANCE, edges);
    ASSERT_EQ(edges.count(), 1);  // the outside edge, none of the rigid links
    void* e = nullptr;
    edges.get(e, 0);
    EXPECT_EQ(static_cast<incidence_entry*>(e)->other_node(), o);
    pointer_stack foreign;
    a->collect_foreign_edges(foreign);
    EXPECT_EQ(foreign.count(), 1);
    c->fixing = FIXING_FIXED;
    EXPECT_EQ(a->find_fixed_through_rigid(), c);
    EXPECT_EQ(a->find_placed_through_rigid(), c);
    // o is joined to c by a distance, which is not a rigid link, so the search from o does not
    // reach the fixed c.
    EXPECT_EQ(o->find_fixed_through_rigid(), nullptr);
    // No constraint joins a and o directly. The one between c and o answers, because c is in a's
    // rigid set.
    EXPECT_NE(a->find_joining_constraint(o, 1), nullptr);
    EXPECT_EQ(a->find_point_through_identical(), a);
}

TEST_F(graph, parallel_links_inside_a_rigid_set_of_lines)
{
    line l1(0, 0, 1, 0), l2(0, 0, 0, 1), l3(0, 0, 1, 1);
    g_node* a = node(l1);
    g_node* b = node(l2);
    g_node* c = node(l3);
    link(a, b, ZEM_COINCIDENT);
    link(b, c, ZEM_COINCIDENT);
    int before = core()->internal_d_node_list.count();
    // The records point in three different directions, so the new parallels follow from the
    // coincidences and not from measured directions. The result, 2, matches the growth of the list
    // passed in.
    EXPECT_EQ(a->link_parallel_classes(&core()->internal_d_node_list), 2);
    EXPECT_EQ(core()->internal_d_node_list.count(), before + 2);
}

TEST_F(graph, number_depth_from_a_dragged_node)
{
    point pa(0, 0), pb(1, 0);
    circle cc(5, 5, 1);
    g_node* a = node(pa);
    g_node* b = node(pb);
    g_node* c = node(cc);
    link(a, b, ZEM_DISTANCE);
    link(a, c, ZEM_TANGENT);
    a->drag_data = std::make_unique<drag_record>();
    a->drag_data->state = 1;
    // b and c are both one edge away from a, yet b gets 1 like a itself and c gets 2. The ordinal
    // is therefore not a plain count of edges.
    a->number_depth(3);
    EXPECT_EQ(a->ordinal, 1);
    EXPECT_EQ(b->ordinal, 1);
    EXPECT_EQ(c->ordinal, 2);
}

// A hub with more entries than a walk copies onto its own frame: k points
// joined to it by coincidences (rigid links), each with a distance out, and
// k distances out of the hub itself. Every walk sees every entry once, below,
// at and past the walks' inline room.
TEST_F(graph, walks_over_a_hub_see_every_entry_at_any_degree)
{
    // Holds the records by pointer so that their addresses stay put while the vector grows. It
    // sits outside the loop because nodes of earlier rounds remain in the system.
    std::vector<std::unique_ptr<point>> points;
    // The hub carries 2k entries, k coincidences and k distances, so its degrees are 6, 16, 32, 34
    // and 80.
    for (int k : {3, 8, 16, 17, 40}) {
        SCOPED_TRACE(k);
        auto add = [&](double x) {
            points.push_back(std::make_unique<point>(x, 0));
            return node(*points.back());
        };
        g_node* hub = add(0);
        std::vector<g_node*> joined, outside;
        for (int i = 0; i < k; ++i) {
            joined.push_back(add(0));
            link(hub, joined.back(), ZEM_COINCIDENT);
            outside.push_back(add(i + 1));
            link(joined.back(), outside.back(), ZEM_DISTANCE);
            outside.push_back(add(-i - 1));
            link(hub, outside.back(), ZEM_DISTANCE);
        }
        // Sorting by address makes the comparison independent of the order in which a walk finds
        // the edges, while a missed or doubled entry still shows.
        auto far_nodes = [](const pointer_stack& s) {
            std::vector<g_node*> out;
            for (int i = 0; i < s.count(); ++i) {
                incidence_entry* e = nullptr;
                s.get(e, i);
                out.push_back(e->other_node());
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        std::vector<g_node*> expected = outside;
        std::sort(expected.begin(), expected.end());

        pointer_stack edges, foreign, open;
        hub->collect_edges_of_type(ZEM_DISTANCE, edges);
        EXPECT_EQ(far_nodes(edges), expected);
        // Started from a joined point instead of the hub, the walk has to give the same 2k far
        // nodes.
        joined.back()->collect_foreign_edges(foreign);
        EXPECT_EQ(far_nodes(foreign), expected);
        hub->collect_open_edges(open);
        EXPECT_EQ(far_nodes(open), expected);

        pointer_stack nodes, entries;
        joined.front()->collect_rigid(nodes, &entries);
        // The hub and its k points, reached over k links with no ring among them: for k = 3, four
        // nodes and three entries.
        EXPECT_EQ(nodes.count(), k + 1);
        EXPECT_EQ(entries.count(), k);

        node_mark mark;
        ASSERT_TRUE(mark.held());
        // Marks from one joined point and clears from another, so both walks have to pass through
        // the hub to reach the remaining points.
        joined.back()->set_mark_through_rigid(mark.bit());
        int marked = (hub->marks & mark.bit()) != 0;
        for (g_node* g : joined)
            marked += (g->marks & mark.bit()) != 0;
        for (g_node* g : outside)
            EXPECT_EQ(g->marks & mark.bit(), 0u);
        EXPECT_EQ(marked, k + 1);
        joined.front()->clear_mark_through_rigid(mark.bit());
        for (g_node* g : joined)
            EXPECT_EQ(g->marks & mark.bit(), 0u);
        EXPECT_EQ(hub->marks & mark.bit(), 0u);
        mark.release();

        joined.back()->fixing = FIXING_FIXED;
        EXPECT_EQ(joined.front()->find_fixed_through_rigid(), joined.back());

        // The identical-label flood gives the hub's class one label.
        const int next = hub->label_identical(1, 0);
        // Each round can start again at label 1, because the flood follows links and no link joins
        // the graphs of two rounds.
        EXPECT_EQ(next, 2);
        for (g_node* g : joined)
            EXPECT_TRUE(g->same_identical_label(hub));
        for (g_node* g : outside)
            EXPECT_FALSE(g->same_identical_label(hub));
    }
}

TEST_F(graph, limited_collection_region_exits_and_paths)
{
    point pa(0, 0), pb(1, 0), pc(2, 0), pd(3, 0);
    g_node* a = node(pa);
    g_node* b = node(pb);
    g_node* c = node(pc);
    g_node* d = node(pd);
    link(a, b, ZEM_DISTANCE);
    link(a, c, ZEM_DISTANCE);
    link(b, c, ZEM_COINCIDENT);  // a rigid link: b and c form one region
    link(c, d, ZEM_DISTANCE);
    pointer_stack one;
    // a has two distances that qualify; the limit of 1 ends the collection after the first.
    a->collect_edges_of_types_limited(ZEM_DISTANCE, ZEM_ANGLE, one, 1);
    EXPECT_EQ(one.count(), 1);
    pointer_stack exits;
    b->collect_region_exits(2, exits);  // selector 2: rigid links make the region
    EXPECT_EQ(exits.count(), 3);        // a-b, a-c and c-d leave it
    pointer_stack distance_exits;
    // Asks for coincidences among the exits. The only one, b-c, lies inside the region and does
    // not leave it, so the answer is 0.
    b->collect_region_exits_of_type(2, ZEM_COINCIDENT, distance_exits);
    EXPECT_EQ(distance_exits.count(), 0);
    pointer_stack path;
    node_mark mark;
    // The caller takes one bit and lends its value to the three searches below, then releases it
    // itself.
    ASSERT_TRUE(mark.held());
    EXPECT_EQ(b->find_path_to(c, 2, path, mark.bit()), 1);
    EXPECT_EQ(path.count(), 1);
    pointer_stack none;
    // d hangs on c by a distance, which selector 2 does not cross. The failed search leaves the
    // path stack empty.
    EXPECT_EQ(b->find_path_to(d, 2, none, mark.bit()), 0);
    EXPECT_EQ(none.count(), 0);
    c->fixing = FIXING_FIXED;
    EXPECT_EQ(b->find_fixed_through(2, mark.bit()), c);
    mark.release();
    EXPECT_EQ(a->has_angular_constraint_to(b), 0);
}

TEST_F(graph, parallel_class_marks_report_a_cycle_and_clear)
{
    line l1(0, 0, 1, 0), l2(0, 1, 1, 0), l3(0, 2, 1, 0);
    g_node* a = node(l1);
    g_node* b = node(l2);
    g_node* c = node(l3);
    link(a, b, ZEM_PARALLEL);
    link(b, c, ZEM_PARALLEL);
    node_mark mark;
    ASSERT_TRUE(mark.held());
    // The second argument chooses the direction: 0 puts the bit on the class, 1 takes it off. The
    // result is 1 when the walk meets a cycle and 0 for this open chain.
    EXPECT_EQ(a->mark_parallel_class(mark.bit(), 0), 0);
    EXPECT_NE(c->marks & mark.bit(), 0u);
    EXPECT_EQ(a->mark_parallel_class(mark.bit(), 1), 0);
    EXPECT_EQ(c->marks & mark.bit(), 0u);
    // The closing edge is a perpendicular, so the walk follows both kinds of link and not
    // parallels alone.
    link(c, a, ZEM_PERPENDICULAR);
    EXPECT_EQ(a->mark_parallel_class(mark.bit(), 0), 1);
    // The bit has to come off the nodes before it is released, or the next holder of the same bit
    // would find them marked already.
    a->mark_parallel_class(mark.bit(), 1);
    mark.release();
}

TEST_F(graph, radius_classes_and_curves)
{
    circle c1(0, 0, 2), c2(5, 5, 2), c3(9, 9, 3);
    g_node* a = node(c1);
    g_node* b = node(c2);
    g_node* c = node(c3);
    for (g_node* n : {a, b, c})
        n->fixing = FIXING_FIXED;
    // No equal-radius link exists here. The fixed circles a and b share a class because both radii
    // are 2, while c with radius 3 stays at label 0.
    EXPECT_EQ(a->flood_equal_radius(1, 0), 1);
    EXPECT_EQ(b->flood_equal_radius(3, 0), 0);  // already in a's class
    EXPECT_TRUE(a->same_equal_radius_label(b));
    EXPECT_EQ(c->equal_radius_label, 0);
    int second = 1, perpendicular = 0;
    EXPECT_EQ(a->label_by_kind(5, second, perpendicular, 0, 0), 6);  // concentric class started
    EXPECT_EQ(a->concentric_label, 5);
}

TEST_F(graph, symmetric_constraints_keep_their_axis)
{
    point pa(0, 0), pb(2, 0);
    line axis(1, 0, 0, 1);
    g_node* a = node(pa);
    g_node* b = node(pb);
    g_node* l = node(axis);
    d_node* s = a->add_d(b, ZEM_SYMMETRIC, &core()->d_node_list, l, 0);
    EXPECT_EQ(s->axis_node(), l);
    // Free ends and axis.
    EXPECT_EQ(s->rigid_class(), 2);
    // Erasing one end is enough to erase the constraint, although b and the axis node stay.
    core()->erase_g(a);
    EXPECT_TRUE(core()->d_node_list.empty());
}

TEST_F(graph, a_coincidence_of_two_lines_implies_their_parallel_once)
{
    line l1(0, 0, 1, 0), l2(0, 0, 1, 0);
    g_node* a = node(l1);
    g_node* b = node(l2);
    // Only b has a label, so the check at the end can show that a joined b's class instead of
    // starting one.
    b->parallel_label = 9;
    // The relation asked for is identical, but the constraint made is a coincidence, and for two
    // lines it brings a parallel along, hence two d_nodes.
    d_node* d = a->add_relation(ZEM_IDENTICAL, b, &core()->d_node_list);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->d_type, ZEM_COINCIDENT);
    EXPECT_EQ(core()->d_node_list.count(), 2);  // the coincidence and its parallel
    ASSERT_NE(d->find_parallel_twin(), nullptr);
    EXPECT_EQ(d->add_implied_parallel(&core()->d_node_list, 1), 0);  // a twin exists
    EXPECT_EQ(a->parallel_label, 9);                                  // a's class took b's label
}

}  // namespace

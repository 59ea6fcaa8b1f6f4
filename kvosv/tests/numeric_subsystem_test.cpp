// The numeric subsystem's records and the steps before numbering: gathering,
// pruning, measuring, ordering, the trial perturbation and the lookups, on
// small graphs built directly on a system's lists.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/v_node.h"
#include "geometry/ellipse.h"
#include "geometry/geometry_object_values.h"
#include "geometry/parametric_curve.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

// Checks the stages a numeric subsystem passes through before its unknowns are solved for:
// collecting members, boundary and constraints from a graph, pruning, measuring, ordering,
// perturbing and looking entries up. The gathering tests start from a seed node and let the
// subsystem walk the links, while the later stages get a member list written by hand, so that each
// is checked on known input. Nodes live on the fixture's system, and the subsystem writes its
// angle factor into the settings shared with that system. The last tests cover the entries and
// their variable records, whose centre, scale and step scales the term rows depend on.
class numeric_part : public numeric_graph_fixture {
protected:
    // The perturbation test needs the flag 1 here: the answer has to include the node's active
    // transform, because a moved point is compared with its old position put through the same
    // transform.
    vector2 position(g_node* g)
    {
        vector2 p;
        g->frustum()->position(p, 1);
        return p;
    }
};

// Fills the arrays from stacks the way the gathering does.
class stack_fill : public numeric_subsystem {
public:
    using numeric_subsystem::fill_constraints;
    using numeric_subsystem::fill_entries;
    using numeric_subsystem::numeric_subsystem;
};

// Members of the given nodes, without gathering.
void set_members(numeric_subsystem& s, std::initializer_list<g_node*> nodes)
{
    // Clearing first lets a test measure one subsystem twice, as the line test does when it swaps
    // the pair l1, l2 for l1, l3.
    s.members.clear();
    for (g_node* g : nodes) {
        // The entry is default constructed and gets only its node. A test that needs variables,
        // codes or slots has to call init on the entry itself.
        s.members.emplace_back();
        s.members.back().node = g;
    }
}

TEST_F(numeric_part, gathers_the_free_points_of_a_k33_sketch_with_two_fixed_points)
{
    // Three points against three give nine pairs. The pair a[0]-b[0] is left out because both ends
    // are fixed, which leaves eight distances for the eight freedoms of the four free points.
    g_node* a[3] = {point_at(0, 0), point_at(1.3, 3.1), point_at(-0.7, 5.2)};
    g_node* b[3] = {point_at(6, 0.4), point_at(7.1, 2.9), point_at(5.3, 6.6)};
    a[0]->fixing = FIXING_FIXED;
    b[0]->fixing = FIXING_FIXED;
    std::set<constraint_node*> distances;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i || j)
                distances.insert(link(a[i], b[j], ZEM_DISTANCE));

    // The seed a[1] has direct links only to the b points, so a[2] can be reached only by walking
    // on through them. The walk has to stop at the fixed points, which become boundary entries.
    numeric_subsystem s(a[1], 0);
    s.collect_members();
    ASSERT_EQ(s.member_count(), 4);
    ASSERT_EQ(s.boundary_count(), 2);
    ASSERT_EQ(s.constraint_count(), 8);
    EXPECT_EQ(s.ring_count(), 0);
    std::set<g_node*> members, boundary;
    for (auto& e : s.members)
        members.insert(e.node);
    for (auto& e : s.boundary)
        boundary.insert(e.node);
    EXPECT_EQ(members, (std::set<g_node*>{a[1], a[2], b[1], b[2]}));
    EXPECT_EQ(boundary, (std::set<g_node*>{a[0], b[0]}));
    std::set<constraint_node*> gathered;
    for (auto& e : s.constraints) {
        gathered.insert(e.constraint);
        EXPECT_EQ(e.alias, 0);
        EXPECT_EQ(e.term, nullptr);
    }
    // A set would hide a constraint gathered twice. Together with the count of eight above,
    // equality here means that each distance was taken exactly once.
    EXPECT_EQ(gathered, distances);
    // The second argument decides whether the boundary is searched as well: the fixed a[0] is
    // found with 1 and not with 0.
    EXPECT_TRUE(s.contains_geometry(a[2], 0));
    EXPECT_FALSE(s.contains_geometry(a[0], 0));
    EXPECT_TRUE(s.contains_geometry(a[0], 1));
    EXPECT_TRUE(s.contains_constraint(*distances.begin()));

    // Pruning without the option keeps the ring constraints as they are.
    d_node* r1 = link(a[0], a[1], ZEM_EQUAL_DISTANCE);
    d_node* r2 = link(a[1], a[2], ZEM_EQUAL_DISTANCE);
    // The gathering found no ring constraints in this graph, so the list is filled by hand to give
    // the pruning something it must leave alone.
    s.rings = {r1, r2};
    s.prune_members();
    EXPECT_EQ(s.rings, (std::vector<d_node*>{r1, r2}));
    EXPECT_EQ(s.constraint_count(), 8);
    EXPECT_EQ(s.member_count(), 4);
    // Or-ing the marks tests both nodes at once. The nodes belong to the graph and outlive the
    // subsystem, so a mark left behind would be met by whatever walks the graph next.
    EXPECT_EQ(r1->marks | r2->marks, 0u);
}

// The gathering takes an equal-distance group with its members; pruning keeps
// the group only while every member distance is a constraint entry.
TEST_F(numeric_part, a_distance_group_is_gathered_with_its_members_and_dropped_when_incomplete)
{
    g_node* a = point_at(0, 0);
    a->fixing = FIXING_FIXED;
    g_node* p = point_at(3, 4);
    g_node* q = point_at(6, 0);
    // The group sits on the geometry list because its common distance is an unknown of its own. It
    // is therefore gathered as a member beside p and q, although only the two member distances
    // lead to it.
    auto* group = new distance_group_node(&core()->geometry_list, 1);
    d_node* members[2] = {new distance_member_d_node(a, p, group, &core()->d_node_list),
                          new distance_member_d_node(p, q, group, &core()->d_node_list)};
    for (d_node* m : members)
        m->reset();
    numeric_subsystem s(p, 0);
    s.collect_members();
    std::set<g_node*> gathered;
    for (auto& e : s.members)
        gathered.insert(e.node);
    EXPECT_EQ(gathered, (std::set<g_node*>{p, q, group}));
    ASSERT_TRUE(s.contains_constraint(members[0]));
    ASSERT_TRUE(s.contains_constraint(members[1]));
    // The group compares its own member distances with the subsystem's constraint entries. The
    // same question is asked again after one entry has been erased, so the answer must follow the
    // current list and not a stored result.
    EXPECT_EQ(group->members_all_in(s), 1);
    s.prune_members();
    EXPECT_EQ(s.member_count(), 3);

    // Without the second member's entry the group goes; the others keep their order.
    s.constraints.erase(std::remove_if(s.constraints.begin(), s.constraints.end(),
                                       [&](const numeric_constraint_entry& e) { return e.constraint == members[1]; }),
                        s.constraints.end());
    EXPECT_EQ(group->members_all_in(s), 0);
    // The expected list is taken before the pruning and kept as a vector. A set would accept a
    // removal that fills the gap with the last entry and so changes the order.
    std::vector<g_node*> before;
    for (auto& e : s.members)
        if (e.node != group)
            before.push_back(e.node);
    s.prune_members();
    std::vector<g_node*> after;
    for (auto& e : s.members)
        after.push_back(e.node);
    EXPECT_EQ(after, before);
}

// An equal distance in a ring of equal distances.
class ring_distance : public d_node {
public:
    using d_node::d_node;
    // Answering yes unconditionally lets the test pick the ring through the successor field alone,
    // without building a real ring of equal distances.
    int is_ring_member() override { return 1; }
    d_node* ring_next() override { return successor; }
    // Null until a test sets it. Here r[2] and r[4] keep the null, which does no harm because
    // neither is put into the ring list.
    d_node* successor = nullptr;
};

TEST_F(numeric_part, pruning_with_the_option_adds_ring_constraints_whose_successor_is_not_a_ring_constraint)
{
    g_node* p[4] = {point_at(0, 0), point_at(1, 0), point_at(1, 1), point_at(0, 1)};
    ring_distance* r[5];
    // Five links over four points: the index wraps, so r[4] joins p[0] and p[1] just as r[0] does,
    // but as a separate node.
    for (int i = 0; i < 5; ++i) {
        r[i] = new ring_distance(nullptr, p[i % 4], p[(i + 1) % 4], &core()->d_node_list, ZEM_EQUAL_DISTANCE);
        r[i]->reset();
    }
    r[0]->successor = r[1];  // held: its successor is a ring constraint
    r[1]->successor = r[2];  // r[2] is not: r[1] becomes a constraint entry
    r[3]->successor = r[4];  // likewise
    for (int option : {0, 1}) {
        numeric_subsystem s(p[0], option);
        set_members(s, {p[0], p[1], p[2], p[3]});
        // One blank entry is there beforehand, so the test can tell appending from replacing: the
        // added constraints must appear at indexes 1 and 2.
        s.constraints.assign(1, numeric_constraint_entry());
        s.rings = {r[0], r[1], r[3]};
        s.prune_members();
        // Both option values run over the same five nodes. A mark left by the first round would
        // change what the second one sees.
        for (ring_distance* d : r)
            EXPECT_EQ(d->marks, 0u);
        if (!option) {
            EXPECT_EQ(s.ring_count(), 3);
            EXPECT_EQ(s.constraint_count(), 1);
            continue;
        }
        ASSERT_EQ(s.ring_count(), 1);
        // r[0] stays although its successor r[1] has just moved out of the ring list. The choice
        // is made against the list as it was on entry and is not repeated after the moves.
        EXPECT_EQ(s.rings[0], r[0]);
        ASSERT_EQ(s.constraint_count(), 3);
        // Appended as popped: the last added first, fields zeroed.
        EXPECT_EQ(s.constraints[1].constraint, r[3]);
        EXPECT_EQ(s.constraints[2].constraint, r[1]);
        EXPECT_EQ(s.constraints[2].term, nullptr);
    }
}

TEST_F(numeric_part, entry_zero_is_the_most_recently_pushed)
{
    g_node* p[3] = {point_at(0, 0), point_at(1, 0), point_at(2, 0)};
    d_node* d1 = link(p[0], p[1], ZEM_DISTANCE);
    d_node* d2 = link(p[1], p[2], ZEM_DISTANCE);
    pointer_stack nodes, constraints;
    for (g_node* g : p)
        nodes.push(g);
    constraints.push(d1);
    constraints.push(d2);
    std::vector<numeric_geometry_entry> entries;
    std::vector<numeric_constraint_entry> cs;
    // The stack is emptied from its top, so p[2] comes first. Member codes follow the array index,
    // which means this reversal decides which node answers to code 1.
    stack_fill::fill_entries(entries, nodes);
    stack_fill::fill_constraints(cs, constraints);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].node, p[2]);
    EXPECT_EQ(entries[2].node, p[0]);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(cs[0].constraint, d2);
    EXPECT_EQ(cs[1].constraint, d1);
}

// The local part is the chain that takes the seed's freedoms: a point under
// constraints to other nodes keeps them as boundary; more equations than the
// point has freedoms gather nothing.
TEST_F(numeric_part, a_local_part_is_the_chain_that_takes_the_seeds_freedoms)
{
    struct row {
        int partners;
        int fixed_partners;
        int members, constraints, boundary;
    };
    // A point has two freedoms. Without a partner it is gathered alone, and two distances use both
    // freedoms, so the partners become boundary whether they are fixed or free. Three distances
    // are one equation too many, and even the seed is dropped.
    const row rows[] = {
        {0, 1, 1, 0, 0},
        {2, 1, 1, 2, 2},
        {2, 0, 1, 2, 2},
        {3, 1, 0, 0, 0},
    };
    for (const row& r : rows) {
        g_node* p = point_at(0, 0);
        for (int i = 0; i < r.partners; ++i) {
            g_node* q = point_at(3.0 + i, 1.0);
            if (r.fixed_partners)
                q->fixing = FIXING_FIXED;
            link(p, q, ZEM_DISTANCE);
        }
        local_numeric_subsystem s(p);
        s.collect_members();
        EXPECT_EQ(s.member_count(), r.members) << r.partners;
        EXPECT_EQ(s.constraint_count(), r.constraints) << r.partners;
        EXPECT_EQ(s.boundary_count(), r.boundary) << r.partners;
        // The local subsystem takes no option argument and sets it to 1 itself, so the ring
        // pruning tested above is switched on for it.
        EXPECT_EQ(s.option, 1);
        // The last row gathers nothing, and indexing the empty member list would read out of
        // range.
        if (r.members) {
            EXPECT_EQ(s.members[0].node, p);
        }
    }
}

TEST_F(numeric_part, construction_writes_the_resolution_angle_factor)
{
    // No seed is needed, because the factor is written during construction, before there are
    // members. Measuring later replaces it with one derived from the size, so its value depends on
    // which stage ran last.
    numeric_subsystem s(nullptr, 0);
    EXPECT_DOUBLE_EQ(settings().angle_scale,
                     settings().res_linear * 0.057295779513082325 / settings().res_angular);
}

TEST_F(numeric_part, one_point_measures_the_empty_box_size_at_the_origin)
{
    g_node* p = point_at(3, 4);
    numeric_subsystem s(p, 0);
    set_members(s, {p});
    s.measure_members();
    // A single point spans no box. The size then falls back to a fraction of the resolution size,
    // and the centre stays at the origin instead of moving to (3, 4).
    EXPECT_DOUBLE_EQ(s.size, 0.36 * res_size());
    EXPECT_EQ(s.centre.x, 0.0);
    EXPECT_EQ(s.centre.y, 0.0);
    EXPECT_DOUBLE_EQ(settings().angle_scale, s.size * 0.15915494309189535);
    // With the origin included the box is 3 wide and 4 high, and the larger side is taken, not the
    // diagonal of 5.
    EXPECT_DOUBLE_EQ(s.size_with_origin, 4.0);
}

TEST_F(numeric_part, one_circle_measures_its_diameter_and_centre)
{
    g_node* c = node(std::make_unique<circle>(2.0, -1.0, 1.5));
    numeric_subsystem s(c, 0);
    set_members(s, {c});
    s.measure_members();
    // The circle reaches from 0.5 to 3.5 in x and from -2.5 to 0.5 in y, so the box has side 3 and
    // its middle is the circle's centre.
    EXPECT_NEAR(s.size, 3.0, 1e-12);
    EXPECT_NEAR(s.centre.x, 2.0, 1e-12);
    EXPECT_NEAR(s.centre.y, -1.0, 1e-12);
    EXPECT_DOUBLE_EQ(settings().angle_scale, s.size * 0.15915494309189535);
}

TEST_F(numeric_part, two_parallel_lines_add_their_points_and_no_crossing)
{
    g_node* l1 = node(std::make_unique<line>(0.0, 0.0, 1.0, 0.0));
    g_node* l2 = node(std::make_unique<line>(0.0, 5.0, 1.0, 0.0));
    numeric_subsystem s(l1, 0);
    set_members(s, {l1, l2});
    s.geometry_flag = 1;
    s.measure_members();
    // Only the two line positions (0, 0) and (0, 5) count here, giving a box of height 5 without
    // width. A crossing computed for parallel lines would have no finite place.
    EXPECT_NEAR(s.size, 5.0, 1e-12);
    EXPECT_NEAR(s.centre.x, 0.0, 1e-12);
    EXPECT_NEAR(s.centre.y, 2.5, 1e-12);

    // Crossing lines add their crossing: (4, 0) widens the box.
    g_node* l3 = node(std::make_unique<line>(4.0, 3.0, 0.0, 1.0));
    set_members(s, {l1, l3});
    s.measure_members();
    // The positions (0, 0) and (4, 3) and the crossing (4, 0) span a box 4 wide and 3 high, hence
    // size 4 and centre (2, 1.5).
    EXPECT_NEAR(s.size, 4.0, 1e-12);
    EXPECT_NEAR(s.centre.x, 2.0, 1e-12);
    EXPECT_NEAR(s.centre.y, 1.5, 1e-12);
}

TEST_F(numeric_part, perturbation_cycles_k_and_restoring_brings_members_back)
{
    std::vector<g_node*> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(point_at(1.0 + i, 2.0 - 0.5 * i));
    g_node bare;  // not a geometry: skipped, but the counter advances
    numeric_subsystem s(points[0], 0);
    set_members(s, {points[0], points[1], &bare, points[2], points[3], points[4], points[5], points[6], points[7]});
    s.size = 10.0;
    s.centre = vector2(1.0, 1.0);
    std::vector<vector2> before;
    for (g_node* g : points)
        before.push_back(position(g));
    s.perturb(1.0);
    // Members 0-5 take k = 5..10, member 6 wraps to k = 1.
    const int expected_k[9] = {5, 6, 7, 8, 9, 10, 1, 2, 3};
    // Runs one behind the member index after the bare node. points[2] is member 3 and is checked
    // with k = 8, while k = 7 is used up by the entry that is passed over.
    int point_index = 0;
    for (int i = 0; i < 9; ++i) {
        if (s.members[i].node == &bare)
            continue;
        transform2 t;
        // A call of perturb with 1.0 has to equal a transform of amplitude 0.004 built from the
        // subsystem's size and centre, which is why both were set by hand above.
        perturbation_transform(t, expected_k[i], 0.004, 10.0, vector2(1.0, 1.0));
        vector2 expected = before[point_index];
        t.apply_to_point(expected);
        const vector2 moved = position(points[point_index]);
        EXPECT_DOUBLE_EQ(moved.x, expected.x) << "member " << i;
        EXPECT_DOUBLE_EQ(moved.y, expected.y) << "member " << i;
        // For the first member, k = 5, this gives 1 + 0.92837465 * 1.5 * 0.004, about 1.00557.
        // Each k gives a different scale, so neighbouring members do not move alike.
        EXPECT_DOUBLE_EQ(points[point_index]->frustum()->active_transform()->scale1,
                         1.0 + 0.92837465 * (1.0 + 0.1 * expected_k[i]) * 0.004);
        ++point_index;
    }
    for (g_node* g : points)
        g->reset_geometry_transform();
    for (size_t i = 0; i < points.size(); ++i) {
        // Exact equality is intended. Restoring has to put the untouched transform back, since
        // undoing the step by its inverse would leave rounding errors.
        EXPECT_EQ(position(points[i]).x, before[i].x);
        EXPECT_EQ(position(points[i]).y, before[i].y);
    }
}

TEST_F(numeric_part, perturbation_transform_constants)
{
    transform2 t;
    // Amplitude 0.5 times size 2 is 1, so tx equals its bare constant and ty is 1.87654321 * 1.1,
    // about 2.0642. The scales use the amplitude without the size: scale1 is about 1.4642.
    perturbation_transform(t, 0, 0.5, 2.0, vector2(0, 0));
    // k = 0: no turn, d = 1.
    EXPECT_DOUBLE_EQ(t.tx, 1.23456789 * 0.5 * 2.0);
    EXPECT_DOUBLE_EQ(t.ty, 1.87654321 * 1.1 * 0.5 * 2.0);
    EXPECT_DOUBLE_EQ(t.scale1, 1.0 + 0.92837465 * 0.5);
    EXPECT_DOUBLE_EQ(t.scale2, 1.0 + 0.564378219 * 0.5);
}

TEST_F(numeric_part, ordering_by_boundary_count)
{
    g_node* far_point = point_at(9, 9);
    g_node* far_line = node(std::make_unique<line>(0.0, 0.0, 0.0, 1.0));
    g_node* big = node(std::make_unique<circle>(5.0, 5.0, 3.0));
    g_node* near_point = point_at(0.1, 0.1);
    g_node* level_line = node(std::make_unique<line>(0.0, 1.0, 1.0, 0.0));
    g_node* small = node(std::make_unique<circle>(1.0, 1.0, 0.25));
    g_node* fixed = point_at(20, 20);
    link(small, near_point, ZEM_DISTANCE);  // the radius choice wants a constrained circle
    link(big, near_point, ZEM_DISTANCE);
    // The best candidate of each kind stands after its rival, so a list that was left untouched
    // cannot pass for an ordered one.
    const std::vector<g_node*> start = {far_point, far_line, big, near_point, level_line, small};
    auto order = [&](int boundary) {
        numeric_subsystem s(far_point, 0);
        set_members(s, {far_point, far_line, big, near_point, level_line, small});
        // The same fixed point fills each boundary entry, because only the number of entries
        // matters for the ordering.
        s.boundary.assign(boundary, numeric_geometry_entry());
        for (auto& b : s.boundary)
            b.node = fixed;
        s.centre = vector2(0, 0);
        s.order_members();
        std::vector<g_node*> out;
        for (auto& e : s.members)
            out.push_back(e.node);
        return out;
    };
    // No boundary: the point nearest the centre first, the line closest to
    // the x axis second, the smallest constrained circle third.
    std::vector<g_node*> none = order(0);
    EXPECT_EQ(none[0], near_point);
    // far_line runs through the centre itself and still loses, so the line is chosen by its
    // direction and not by its distance from the centre.
    EXPECT_EQ(none[1], level_line);
    EXPECT_EQ(none[2], small);
    // One boundary entry: only the radius choice.
    std::vector<g_node*> one = order(1);
    EXPECT_EQ(one[0], far_point);
    EXPECT_EQ(one[1], far_line);
    EXPECT_EQ(one[2], small);
    // big ends up where small was. The choice exchanges two entries instead of shifting the ones
    // in between.
    EXPECT_EQ(one[5], big);
    // Two: nothing moves.
    EXPECT_EQ(order(2), start);
}

// The radius choice takes only circles with a constraint on their rim: a
// smaller circle held only at its centre (a concentric constraint) is passed
// over.
TEST_F(numeric_part, the_radius_choice_passes_over_circles_held_at_their_centre)
{
    g_node* p = point_at(9, 9);
    g_node* q = point_at(8, 8);
    g_node* centred = node(std::make_unique<circle>(1.0, 1.0, 0.1));
    g_node* rimmed = node(std::make_unique<circle>(3.0, 3.0, 0.5));
    g_node* anchor = point_at(0.0, 0.0);
    g_node* fixed = point_at(20, 20);
    link(centred, anchor, ZEM_CONCENTRIC);
    link(rimmed, anchor, ZEM_DISTANCE);
    numeric_subsystem s(p, 0);
    set_members(s, {p, q, centred, rimmed});
    // One boundary entry leaves only the radius choice, which fills the third place. p and q hold
    // the first two, so the circles compete for index 2.
    s.boundary.assign(1, numeric_geometry_entry());
    s.boundary[0].node = fixed;
    s.centre = vector2(0, 0);
    s.order_members();
    // centred is smaller, 0.1 against 0.5, and already stands at index 2. Only the kind of its
    // constraint can make it give up the place.
    EXPECT_EQ(s.members[2].node, rimmed);
    EXPECT_EQ(s.members[3].node, centred);
}

TEST_F(numeric_part, entry_codes_and_lookups)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(1, 0);
    numeric_subsystem s(p, 0);
    set_members(s, {p, q});
    s.boundary.assign(1, numeric_geometry_entry());
    s.boundary[0].node = q;
    // Codes are signed and count from one: positive ones index the members, negative ones the
    // boundary, and zero names nothing. A code beyond either list answers null.
    EXPECT_EQ(s.entry_by_code(0), nullptr);
    EXPECT_EQ(s.entry_by_code(1), &s.members[0]);
    EXPECT_EQ(s.entry_by_code(2), &s.members[1]);
    EXPECT_EQ(s.entry_by_code(3), nullptr);
    EXPECT_EQ(s.entry_by_code(-1), &s.boundary[0]);
    EXPECT_EQ(s.entry_by_code(-2), nullptr);
    EXPECT_EQ(s.objective_term(), nullptr);

    s.members[0].init(p, 2, 0);
    // The base 4 leaves a gap after p's variables 0 and 1. The code 5 expected for q can therefore
    // come only from base plus one, not from counting freedoms.
    s.members[1].init(q, 2, 4);
    // The nodes point back into the member array. release_numbering has to clear these pointers,
    // or the nodes would keep addresses of entries that die with the subsystem.
    p->numeric_entry = &s.members[0];
    q->numeric_entry = &s.members[1];
    EXPECT_EQ(s.first_variable_code(p), 1);
    EXPECT_EQ(s.first_variable_code(q), 5);
    EXPECT_EQ(s.variables_of(p), s.members[0].variables);
    // An alias holds a code, not an index: 1 means members[0]. p keeps alias 0 and so represents
    // itself.
    s.members[1].alias = 1;  // q uses p's variables
    EXPECT_EQ(s.representative(q), p);
    EXPECT_EQ(s.member_representative(1), p);
    EXPECT_EQ(s.entry_of(q), &s.members[0]);
    EXPECT_EQ(s.representative(p), p);
    s.release_numbering();
    EXPECT_EQ(p->numeric_entry, nullptr);
    EXPECT_EQ(q->numeric_entry, nullptr);
    EXPECT_EQ(s.members[0].variables, nullptr);
    EXPECT_EQ(s.first_variable_code(p), 0);
}

TEST(numeric_freedoms, table_by_kind)
{
    struct row {
        int kind, count, rotation, radius, minor;
        int position[3];
    };
    // Each row gives the kind, its freedom count, the index of the turn, radius and minor radius
    // freedoms with -1 for none, and which of the first three are positions. Kind 3 uses all five:
    // 0 and 1 for position, 2 for turn, 3 and 4 for the radii.
    const row rows[] = {
        {0, 2, -1, -1, -1, {1, 1, 0}}, {1, 2, 1, -1, -1, {1, 0, 0}}, {2, 3, -1, 2, -1, {1, 1, 0}},
        {3, 5, 2, 3, 4, {1, 1, 0}},    {4, 3, 2, -1, -1, {1, 1, 0}}, {5, 3, 2, -1, -1, {1, 1, 0}},
        {6, 2, -1, -1, -1, {1, 1, 0}}, {7, 1, -1, -1, -1, {0, 0, 0}}, {8, 0, -1, -1, -1, {0, 0, 0}},
        {9, 0, -1, -1, -1, {0, 0, 0}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(numeric_subsystem::freedom_count(r.kind), r.count) << r.kind;
        EXPECT_EQ(numeric_subsystem::rotation_freedom(r.kind), r.rotation) << r.kind;
        EXPECT_EQ(numeric_subsystem::radius_freedom(r.kind), r.radius) << r.kind;
        EXPECT_EQ(numeric_subsystem::minor_radius_freedom(r.kind), r.minor) << r.kind;
        // Zero is answered even for kinds 8 and 9, which have no freedoms, so a caller has to
        // check the count before using the index.
        EXPECT_EQ(numeric_subsystem::position_freedom(r.kind), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(numeric_subsystem::is_position_freedom(r.kind, i), r.position[i]) << r.kind << " " << i;
    }
}

// Out-of-range indexes and entries without freedoms stay inside the arrays.
TEST(numeric_entries, out_of_range_freedoms_never_leave_the_arrays)
{
    struct row {
        int freedoms, base;
    };
    const row rows[] = {{0, 3}, {0, -2}, {1, 0}, {2, 7}, {5, -4}};
    const int indexes[] = {-1000, -1, 0, 1, 2, 4, 5, 6, 1000};
    for (const row& r : rows) {
        numeric_geometry_entry e;
        e.init(nullptr, r.freedoms, r.base);
        EXPECT_EQ(e.freedom_count(), r.freedoms);
        // A base from zero up is stored one higher, since codes count from one, while a negative
        // base is kept: 7 becomes 8 and -4 stays -4.
        EXPECT_EQ(e.first_variable, r.base >= 0 ? r.base + 1 : r.base);
        for (int i : indexes) {
            const bool inside = i >= 0 && i < r.freedoms;
            // The slot is returned by reference, so a bad index still needs something to refer to.
            // With freedoms it falls back to slot 0; without them it is a spare that reads zero
            // again on the next call.
            int& slot = e.variable_slot(i);
            if (r.freedoms == 0) {
                EXPECT_EQ(slot, 0);
                slot = 99;  // forgotten
                EXPECT_EQ(e.variable_slot(i), 0);
            } else {
                EXPECT_EQ(&slot, &e.variable_slot(inside ? i : 0));
                // A fresh entry's slots hold the base without the index added: with two freedoms
                // and base 7, slot 0 and slot 1 both read 7.
                EXPECT_EQ(slot, r.base);
            }
            // A negative base starts the freedoms in state 1 instead of 0. An index outside the
            // range reads 0 whatever the base.
            EXPECT_EQ(e.freedom_state(i), inside ? (r.base < 0 ? 1 : 0) : 0);
            e.set_freedom_state(i, 4);
            EXPECT_EQ(e.freedom_state(i), inside ? 4 : 0);
            if (inside)
                e.set_freedom_state(i, r.base < 0 ? 1 : 0);
        }
        ASSERT_NE(e.variables, nullptr);
        // Without a node the entry still gets a variables record, of kind 9, which the freedom
        // table lists with no freedoms.
        EXPECT_EQ(e.variables->kind(), 9);
        EXPECT_EQ(e.variables->geometry_kind(), 9);
        e.release();
        EXPECT_EQ(e.freedom_count(), 0);
        EXPECT_EQ(e.variable_slot(3), 0);
        EXPECT_EQ(e.freedom_state(0), 0);
    }
}

TEST_F(numeric_part, geometry_variables_start_with_the_step_scales)
{
    g_node* l = node(std::make_unique<line>(0.0, 0.0, 1.0, 0.0));
    geometry_variables v(l->geometry.get());
    EXPECT_EQ(v.kind(), ZEM_LINE);
    EXPECT_EQ(v.scale, 1.0);
    EXPECT_DOUBLE_EQ(v.step_scales[0], res_size());
    EXPECT_DOUBLE_EQ(v.step_scales[1], 0.39269908169872414);
    EXPECT_EQ(v.parameter_step_scale, 100.0);
    v.scale = 2.0;
    v.partials[0] = 5.0;
    // reset clears the partials and derives the step scales again from the record's scale, so a
    // new scale takes effect only after it. The turn is counted as angle times scale, which is why
    // the step doubles.
    EXPECT_EQ(v.reset(), 1);
    EXPECT_EQ(v.partials[0], 0.0);
    EXPECT_DOUBLE_EQ(v.step_scales[1], 2.0 * 0.39269908169872414);
}

TEST_F(numeric_part, curve_contacts_read_and_write_the_geometry_variables)
{
    // An ellipse against a circle's point: the contact routine reads each
    // record's rotation centre and scale and writes its partials, parameter
    // derivative and step scale, leaving the step scales of the freedoms.
    g_node* e = node(std::make_unique<ellipse>(3.0, -2.0, 1.0, 0.0, 4.0, 2.0));
    g_node* c = node(std::make_unique<circle>(9.0, 1.0, 1.5));
    const plain_geometry ep = read_plain_geometry(*e->geometry->as_frustum());
    const plain_geometry cp = read_plain_geometry(*c->geometry->as_frustum());
    ASSERT_EQ(ep.type, ZEM_ELLIPSE);
    const double t = 0.7, u = 2.0;

    geometry_variables at_origin(e->geometry.get()), other_at_origin(c->geometry.get());
    // The reference record turns about the origin with the scale a fresh record has, so any
    // difference from it below is due to the centre and scale of v.
    at_origin.centre = vector2(0.0, 0.0);
    curve_contact_derivatives(ep, at_origin, cp, other_at_origin, t, u, 0);

    geometry_variables v(e->geometry.get()), w(c->geometry.get());
    v.centre = vector2(4.0, 5.0);
    v.scale = 2.5;
    // This value and the 0.5 below are planted as leftovers. Both must be overwritten, as the
    // comparisons with the reference records show.
    v.partials[3] = 9.0;
    w.parameter_step_scale = 0.5;
    const double step = v.step_scales[0];
    curve_contact_derivatives(ep, v, cp, w, t, u, 0);

    const vector2 o = unit_vector(ellipse_tangent_at(ep.as_ellipse(), t)).perpendicular();
    // Moving the rotation centre from the origin to (4, 5) takes centre dot o off the turn
    // partial, and the scale 2.5 divides the result. Multiplying by the scale recovers the
    // reference value.
    EXPECT_NEAR(v.partials[2] * v.scale, at_origin.partials[2] - v.centre.dot(o), 1e-12);
    EXPECT_DOUBLE_EQ(v.partials[3], at_origin.partials[3]);
    EXPECT_DOUBLE_EQ(v.parameter_derivative, at_origin.parameter_derivative);
    EXPECT_GT(std::fabs(v.parameter_derivative), 0.0);
    // 100 is what a fresh record starts with, so a lower value proves that the routine wrote its
    // own.
    EXPECT_LT(v.parameter_step_scale, 100.0);
    EXPECT_DOUBLE_EQ(w.partials[0], other_at_origin.partials[0]);
    EXPECT_NE(w.partials[0], 0.0);
    EXPECT_DOUBLE_EQ(w.parameter_step_scale, other_at_origin.parameter_step_scale);
    EXPECT_EQ(v.step_scales[0], step);
}

TEST_F(numeric_part, rotation_centre_of_an_ellipse_is_its_centre)
{
    g_node* e = node(std::make_unique<ellipse>(3.0, -2.0, 1.0, 0.0, 4.0, 2.0));
    numeric_geometry_entry entry;
    entry.init(e, 5, 0);
    numeric_subsystem s(e, 0);
    // Turning an ellipse about its own centre leaves its position where it is, so the turn freedom
    // does not mix with the x and y shifts.
    s.set_rotation_centre(entry);
    EXPECT_NEAR(entry.variables->centre.x, 3.0, 1e-12);
    EXPECT_NEAR(entry.variables->centre.y, -2.0, 1e-12);
    // The entry is a local one outside the subsystem's lists, so the test releases its variables
    // itself.
    entry.release();
}

}  // namespace

// The symmetry node a ZEM_SYMMETRIC constraint expands into: the internal
// constraints of the expansion, the node's resolvability, its part states,
// and the mirror predicates over its edges.

#include "constructive/composites/mirror_composites.h"
#include "constructive/composites/symmetry_node.h"
#include "constructive/resolve/resolve_analysis.h"
#include "constructive/constructions/circle_constructions.h"
#include "constructive/placement/pair_weights.h"
#include "constructive_resolve_fixture.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using resolve_test::resolve_sketch;

class symmetry_node_test : public resolve_sketch {
protected:
    symmetric_d_node* symmetric(g_node* a, g_node* b, g_node* axis)
    {
        d_node* d = SOLVadd_d3(system_, record(ZEM_SYMMETRIC, 0.0), a, b, axis);
        EXPECT_NE(d, nullptr);
        return static_cast<symmetric_d_node*>(d);
    }
    symmetry_node* node_of(symmetric_d_node* d) { return static_cast<symmetry_node*>(d->symmetry); }
    // The d_types of the internal constraints other than the three edges.
    std::vector<int> extra_internal_types()
    {
        std::vector<int> types;
        core().internal_d_node_list.for_each([&](node_link* n) {
            const int t = static_cast<constraint_node*>(n)->d_type;
            if (t != ZEM_INTERNAL_SYMMETRY_MEMBER && t != ZEM_INTERNAL_SYMMETRY_AXIS)
                types.push_back(t);
        });
        std::sort(types.begin(), types.end());
        return types;
    }
    int edge_count()
    {
        int n = 0;
        core().internal_d_node_list.for_each([&](node_link* l) {
            const int t = static_cast<constraint_node*>(l)->d_type;
            n += t == ZEM_INTERNAL_SYMMETRY_MEMBER || t == ZEM_INTERNAL_SYMMETRY_AXIS;
        });
        return n;
    }
    static int hidden_at_both_ends(const d_node* d)
    {
        return d->first_entry->hidden && d->first_entry->partner->hidden;
    }
    unsigned mark_word() { return state()->mark_word; }
};

struct expansion_case {
    const char* name;
    int kind;
    std::vector<int> internal_types;
};

class symmetric_expansion : public symmetry_node_test, public ::testing::WithParamInterface<expansion_case> {};

TEST_P(symmetric_expansion, adds_the_equal_radius_constraints_of_its_member_type_once)
{
    const expansion_case& c = GetParam();
    auto member = [&](double x, double y) -> g_node* {
        switch (c.kind) {
        case ZEM_CIRCLE:
            return add<circle>(x, y, 1.0);
        case ZEM_ELLIPSE:
            return add<ellipse>(x, y, 1.0, 0.0, 2.0, 1.0);
        default:
            return point_at(x, y);
        }
    };
    g_node* a = member(1, 3);
    g_node* b = member(1, -3);
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    symmetric_d_node* d = symmetric(a, b, axis);
    analyse();
    ASSERT_NE(node_of(d), nullptr);
    EXPECT_EQ(node_of(d)->kind(), geometry_type_internal);
    EXPECT_EQ(edge_count(), 3);
    EXPECT_EQ(extra_internal_types(), c.internal_types);
    EXPECT_EQ(d->status, 11);
    EXPECT_TRUE(d->first_entry->hidden);
    // The members and the axis at the first ends of the edges.
    symmetry_node* s = node_of(d);
    EXPECT_EQ(s->first_member(), a);
    EXPECT_EQ(s->second_member(), b);
    EXPECT_EQ(s->axis(), axis);
    EXPECT_EQ(s->partner(a), b);
    EXPECT_EQ(s->partner(axis), nullptr);
    // A second reset does not expand again.
    {
        system_context_guard guard(state());
        d->reset();
    }
    EXPECT_EQ(node_of(d), s);
    EXPECT_EQ(edge_count(), 3);
    EXPECT_EQ(extra_internal_types(), c.internal_types);
}

INSTANTIATE_TEST_SUITE_P(members, symmetric_expansion,
                         ::testing::Values(expansion_case{"points", ZEM_POINT, {}},
                                           expansion_case{"circles", ZEM_CIRCLE, {ZEM_EQUAL_RADIUS}},
                                           expansion_case{"ellipses", ZEM_ELLIPSE,
                                                          {ZEM_INTERNAL_EQUAL_MAJOR_RADIUS,
                                                           ZEM_INTERNAL_EQUAL_MINOR_RADIUS}}),
                         [](const ::testing::TestParamInfo<expansion_case>& info) { return std::string(info.param.name); });

TEST_F(symmetry_node_test, resolves_once_one_of_its_three_geometries_is_placed)
{
    g_node* a = point_at(1, 3);
    g_node* b = point_at(1, -3);
    g_node* axis = line_at(0, 0, 1, 0);
    symmetric_d_node* d = symmetric(a, b, axis);
    analyse();
    symmetry_node* s = node_of(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(answer(s), -1);
    EXPECT_EQ(s->solve_state, 0);
    // The placed member hides its edge's entry on the symmetry node.
    s->first_edge->first_entry->partner->hide();
    system_context_guard guard(state());
    g_node* out = nullptr;
    EXPECT_EQ(s->analyse_freedoms(&out, 1), 4);
    EXPECT_EQ(out, s);
    EXPECT_EQ(s->resolve_node(&out, 1), 3);
}

struct prune_case {
    const char* name;
    int line_members;
    const char* order;  // 'i' intersection part, 'a' angle part
    int state;          // the part state after the prunes
    int equations;      // of every edge
};

class symmetry_parts : public symmetry_node_test, public ::testing::WithParamInterface<prune_case> {};

TEST_P(symmetry_parts, prunes_by_member_type)
{
    const prune_case& c = GetParam();
    g_node* a = c.line_members ? line_at(0, 2, 1, 0.2) : point_at(1, 3);
    g_node* b = c.line_members ? line_at(0, -2, 1, -0.2) : point_at(1, -3);
    symmetric_d_node* d = symmetric(a, b, line_at(0, 0, 1, 0));
    analyse();
    symmetry_node* s = node_of(d);
    ASSERT_NE(s, nullptr);
    for (const char* p = c.order; *p; ++p) {
        // Through an edge, as the reduction rules ask.
        if (*p == 'i')
            s->second_edge->prune_intersection_part();
        else
            s->axis_edge->prune_angle_part();
    }
    EXPECT_EQ(s->part_state, c.state);
    for (symmetry_edge* e : {s->first_edge, s->second_edge, s->axis_edge}) {
        EXPECT_EQ(e->equation_count, c.equations);
        EXPECT_EQ(hidden_at_both_ends(e), c.state == 0 ? 1 : 0);
        if (c.state == 0) {
            EXPECT_EQ(e->status, 10);
        }
        EXPECT_EQ(e->angle_part_active(), c.state == 3 || c.state == 2);
        EXPECT_EQ(e->intersection_part_active(), c.state == 3 || c.state == 1);
        // A member edge is a direction constraint only when the angle part alone is left.
        EXPECT_EQ(e->is_directional(), c.state == 2 ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    states, symmetry_parts,
    ::testing::Values(prune_case{"point_intersection", 0, "i", 0, 2}, prune_case{"point_angle", 0, "a", 1, 1},
                      prune_case{"line_intersection", 1, "i", 2, 1}, prune_case{"line_angle", 1, "a", 1, 1},
                      prune_case{"line_intersection_then_angle", 1, "ia", 0, 1},
                      prune_case{"line_angle_then_intersection", 1, "ai", 0, 1}),
    [](const ::testing::TestParamInfo<prune_case>& info) { return std::string(info.param.name); });

TEST_F(symmetry_node_test, a_line_is_its_own_mirror_when_perpendicular_to_the_axis)
{
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* across = line_at(2, 0, 0, 1);
    g_node* along = line_at(0, 3, 1, 0);
    constrain(ZEM_PERPENDICULAR, 0, across, axis);
    constrain(ZEM_PARALLEL, 0, along, axis);
    analyse();
    system_context_guard guard(state());
    EXPECT_EQ(across->coincides_with(axis, 0, nullptr), 1);
    EXPECT_EQ(along->coincides_with(axis, 0, nullptr), 0);
    EXPECT_EQ(axis->coincides_with(axis, 0, nullptr), 1);
    EXPECT_EQ(across->mirror_about(axis), across);
    EXPECT_EQ(mark_word(), 0u);
}

TEST_F(symmetry_node_test, a_point_is_its_own_mirror_when_a_coincidence_joins_it_to_the_axis)
{
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* on = point_at(1, 0);
    g_node* linked = point_at(1, 0);
    g_node* off = point_at(2, 1);
    constrain(ZEM_COINCIDENT, 0, on, axis);
    // Through a rigid link (two coincident points) to the point on the axis.
    constrain(ZEM_COINCIDENT, 0, linked, on);
    constrain(ZEM_DISTANCE, 1, off, on);
    analyse();
    system_context_guard guard(state());
    d_node* found = nullptr;
    EXPECT_EQ(on->coincides_with(axis, 0, &found), 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->d_type, ZEM_COINCIDENT);
    EXPECT_EQ(linked->coincides_with(axis, 0, nullptr), 1);
    EXPECT_EQ(off->coincides_with(axis, 0, &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(on->is_mirror_of(on, axis), 1);
    EXPECT_EQ(mark_word(), 0u);
}

TEST_F(symmetry_node_test, member_edges_name_the_mirror_partner)
{
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* a = point_at(1, 3);
    g_node* b = point_at(1, -3);
    g_node* c = point_at(4, -3);
    symmetric(a, b, axis);
    analyse();
    system_context_guard guard(state());
    EXPECT_EQ(a->is_mirror_of(b, axis), 1);
    EXPECT_EQ(b->is_mirror_of(a, axis), 1);
    EXPECT_EQ(a->is_mirror_of(c, axis), 0);
    EXPECT_EQ(a->mirror_about(axis), b);
    EXPECT_EQ(c->mirror_about(axis), nullptr);
    EXPECT_EQ(a->has_mirror_edge(b, axis), 1);
    EXPECT_EQ(c->has_mirror_edge(b, axis), 0);
    EXPECT_EQ(mark_word(), 0u);
}

TEST_F(symmetry_node_test, parallel_labels_map_through_the_axis)
{
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* r = line_at(0, 2, 1, 0.5);
    g_node* s = line_at(0, -2, 1, -0.5);
    g_node* across = line_at(3, 0, 0, 1);
    constrain(ZEM_PERPENDICULAR, 0, across, axis);
    symmetric(r, s, axis);
    analyse();
    system_context_guard guard(state());
    const int own = axis->parallel_label;
    ASSERT_NE(own, 0);
    ASSERT_NE(r->parallel_label, 0);
    ASSERT_NE(s->parallel_label, 0);
    EXPECT_EQ(axis->mirror_parallel_label(own), own);
    EXPECT_EQ(axis->mirror_parallel_label(-own), -own);
    EXPECT_EQ(axis->mirror_parallel_label(r->parallel_label), s->parallel_label);
    EXPECT_EQ(axis->mirror_parallel_label(-r->parallel_label), -s->parallel_label);
    EXPECT_EQ(axis->mirror_parallel_label(s->parallel_label), r->parallel_label);
    EXPECT_EQ(r->mirrored_label(axis), s->parallel_label);
    EXPECT_EQ(mark_word(), 0u);
}

}  // namespace

namespace {

// Statuses 6 and 7 of the symmetric analysis and the status-6 weights.
class symmetric_statuses : public symmetry_node_test {
protected:
    int pair_status(g_node* g)
    {
        system_context_guard guard(state());
        return g->symmetric_pair_status();
    }
    int chain_status(g_node* g)
    {
        system_context_guard guard(state());
        return g->symmetric_chain_status();
    }
    int analysis(g_node* g)
    {
        system_context_guard guard(state());
        return g->analyse_symmetry(nullptr);
    }
    double weight(g_node* g)
    {
        system_context_guard guard(state());
        g->solve_state = 6;
        compute_node_resolve_weight(g);
        return g->resolve_weight;
    }
};

TEST_F(symmetric_statuses, a_pair_each_with_one_distance_to_its_own_fixed_point_is_placed_together)
{
    g_node* f1 = fixed(point_at(0, 5));
    g_node* f2 = fixed(point_at(4, -3));
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* a = point_at(2.2, 4.1);
    g_node* b = point_at(1.7, -3.6);
    symmetric(a, b, axis);
    constrain(ZEM_DISTANCE, 2, f1, a);
    constrain(ZEM_DISTANCE, 2.5, f2, b);
    analyse();
    EXPECT_EQ(pair_status(a), 6);
    EXPECT_EQ(pair_status(b), 6);
    EXPECT_EQ(analysis(a), 6);
    EXPECT_EQ(mark_word(), 0u);
}

TEST_F(symmetric_statuses, a_chain_of_two_symmetries_gets_status_7_and_its_middle_node_no_status_6)
{
    struct chain_case {
        const char* name;
        int extra_distance;  // a second distance from the first member
        int fixed_end;       // the last member fixed
        int expected;
    };
    for (const chain_case c : {chain_case{"two exits", 0, 0, 7}, chain_case{"three equations", 1, 0, 0},
                               chain_case{"reaching fixed geometry", 0, 1, 0}}) {
        SCOPED_TRACE(c.name);
        g_node* f1 = fixed(point_at(0, 5));
        g_node* f2 = fixed(point_at(7, 6));
        g_node* f3 = fixed(point_at(-4, -3));
        g_node* l1 = fixed(line_at(0, 0, 1, 0));
        g_node* l2 = fixed(line_at(0, 0, 0, 1));
        g_node* a = point_at(2.2, 4.1);
        g_node* b = point_at(2.3, -4.0);
        g_node* d = point_at(-2.1, -4.2);
        symmetric(a, b, l1);
        symmetric(b, d, l2);
        constrain(ZEM_DISTANCE, 2, f1, a);
        if (c.extra_distance)
            constrain(ZEM_DISTANCE, 5, f2, a);
        constrain(ZEM_DISTANCE, 2.5, f3, d);
        if (c.fixed_end)
            fixed(d);
        analyse();
        EXPECT_EQ(pair_status(b), 0) << "two member edges";
        EXPECT_EQ(chain_status(a), c.expected);
        EXPECT_EQ(mark_word(), 0u);
        TearDown();
        SetUp();
    }
}

// Two line members in a chain each turned by an angle: two direction
// constraints are no chain of status 7.
TEST_F(symmetric_statuses, a_chain_with_two_direction_constraints_gets_no_status_7)
{
    g_node* r1 = fixed(line_at(0, 9, 1, 0.3));
    g_node* r3 = fixed(line_at(0, -9, 1, -0.2));
    g_node* l1 = fixed(line_at(0, 0, 1, 0));
    g_node* l2 = fixed(line_at(0, 0, 0, 1));
    g_node* a = line_at(0, 3, 1, 0.4);
    g_node* b = line_at(0, -3, 1, -0.4);
    g_node* d = line_at(0, -3, -1, -0.4);
    symmetric(a, b, l1);
    symmetric(b, d, l2);
    constrain(ZEM_ANGLE, 0.3, r1, a);
    constrain(ZEM_ANGLE, 0.2, r3, d);
    analyse();
    EXPECT_EQ(chain_status(a), 0);
    EXPECT_EQ(mark_word(), 0u);
}

// A chain of three line symmetries (x axis, y axis, diagonal) with an angle
// from its first member to a fixed line and a distance from its last to a
// fixed point, and then also a parallel between the first and third member
// (their images through the two perpendicular axes): the parallel is the
// chain's own, so the chain end keeps status 7, and its resolve test and its
// queue weight read the same two exits, the angle and the distance, with the
// parallel as without it.
TEST_F(symmetric_statuses, a_parallel_the_chain_implies_is_no_exit_of_its_resolve_test_or_weight)
{
    g_node* reference = fixed(line_at(0, 9, 1, 0));
    g_node* f = fixed(point_at(-6, -7));
    g_node* x = fixed(line_at(0, 0, 1, 0));
    g_node* y = fixed(line_at(0, 0, 0, 1));
    g_node* diagonal = fixed(line_at(0, 0, 1, 1));
    g_node* m0 = line_at(1, 3, 0.94, 0.34);
    g_node* m1 = line_at(1, -3, 0.94, -0.34);
    g_node* m2 = line_at(-1, -3, -0.94, -0.34);
    g_node* m3 = line_at(-3, -1, -0.34, -0.94);
    symmetric(m0, m1, x);
    symmetric(m1, m2, y);
    symmetric(m2, m3, diagonal);
    constrain(ZEM_ANGLE, 0.4, reference, m0);
    constrain(ZEM_DISTANCE, 3.0, m3, f);
    // The labelling alone (no prune rules here) makes the axes perpendicular
    // only through a constraint of their own.
    constrain(ZEM_PERPENDICULAR, 0.0, x, y);
    auto read = [&](int& status, int& test, double& weight) {
        analyse();
        system_context_guard guard(state());
        status = m3->analyse_symmetry(nullptr);
        test = m3->symmetric_pair_resolve_test();
        m3->solve_state = 7;
        compute_node_resolve_weight(m3);
        weight = m3->resolve_weight;
    };
    int status = 0, test = 0;
    double weight = 0.0;
    read(status, test, weight);
    ASSERT_EQ(status, 7);
    ASSERT_NE(test, -1) << "both exits end on fixed geometry";
    constrain(ZEM_PARALLEL, 0.0, m0, m2);
    int status2 = 0, test2 = 0;
    double weight2 = 0.0;
    read(status2, test2, weight2);
    EXPECT_EQ(status2, 7);
    EXPECT_EQ(test2, test);
    EXPECT_DOUBLE_EQ(weight2, weight);
    EXPECT_EQ(mark_word(), 0u);
}

// The status-6 weight: a free circle under two mirrored distances takes the
// circle pair weight of its partners (the second reflected in the axis); a
// point the normals' weight; three constraints the triple weight.
TEST_F(symmetric_statuses, status_6_weights_come_from_the_pair_and_triple_weights)
{
    g_node* f1 = fixed(point_at(0, 5));
    g_node* f2 = fixed(point_at(4, -3));
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* a = add<circle>(2.2, 4.1, 0.5);
    g_node* b = add<circle>(1.7, -3.6, 0.5);
    symmetric(a, b, axis);
    constrain(ZEM_DISTANCE, 2, f1, a);
    constrain(ZEM_DISTANCE, 2.5, f2, b);
    g_node* p = point_at(0, 3);
    g_node* q = point_at(0.5, -3);
    g_node* g1 = fixed(point_at(0, 7));
    g_node* g2 = fixed(point_at(3, -3));
    symmetric(p, q, axis);
    constrain(ZEM_DISTANCE, 4, g1, p);
    constrain(ZEM_DISTANCE, 3, g2, q);
    analyse();
    // The circle pair weight of a against (0, 5) and the image (4, 3) of
    // (4, -3), not the point normals' weight nor 1.
    {
        system_context_guard guard(state());
        point_geometry image(vector2(4, 3));
        auto description = [&](g_node* far, frustum_geometry* solved) {
            d_node* d = nullptr;
            for_each_active_entry(far->incidence.get(), [&](incidence_entry* e) {
                if (e->constraint->d_type == ZEM_DISTANCE)
                    d = e->constraint->as_d_node();
            });
            placement_constraint r;
            r.moving = a->frustum();
            r.solved = solved;
            r.dimension = d->end();
            r.moving_at_first_end = d->first_g_node() == far ? 0 : 1;
            r.configuration = d->configuration;
            r.value = d->value();
            return r;
        };
        const placement_constraint r1 = description(f1, f1->frustum());
        const placement_constraint r2 = description(f2, &image);
        const double circle_weight = pair_weight_two_points(r1, r2);
        EXPECT_NE(circle_weight, 1.0);
        EXPECT_NE(circle_weight, pair_weight(r1, r2));
        EXPECT_NEAR(weight(a), circle_weight, 1e-12);
    }
    // The point's normals: towards (0, 7) and towards the image (3, 3) of
    // (3, -3), at right angles.
    EXPECT_NEAR(weight(p), 1.0, 1e-12);
    g_node* g3 = fixed(point_at(-3, 3));
    constrain(ZEM_DISTANCE, 3, g3, p);
    analyse();
    EXPECT_EQ(weight(p), 0.0);
    EXPECT_EQ(mark_word(), 0u);
}

}  // namespace

namespace {

// The mirror composites made directly from the analysis's collections.
class mirror_composite_test : public symmetry_node_test {};

// Three exits of a line pair with one direction constraint: the direction
// goes third and the pair is configured from the other two.
TEST_F(mirror_composite_test, three_line_exits_with_a_direction_constraint_place_from_the_other_two)
{
    g_node* axis = fixed(line_at(0, 0, 1, 0));
    g_node* f1 = fixed(point_at(0, 6));
    g_node* f2 = fixed(point_at(5, -6));
    g_node* reference = fixed(line_at(0, 9, 1, 0.2));
    g_node* a = line_at(0, 3, 1, 0.2);
    g_node* b = line_at(0, -3, 1, -0.2);
    symmetric_d_node* sym = symmetric(a, b, axis);
    constrain(ZEM_PARALLEL, 0, a, reference);
    constrain(ZEM_DISTANCE, 2.5, a, f1);
    constrain(ZEM_DISTANCE, 2.5, b, f2);
    analyse();
    system_context_guard guard(state());
    pointer_stack entries;
    d_node* m = nullptr;
    a->collect_symmetry_constraints(entries, &m, 1);
    ASSERT_NE(m, nullptr);
    auto* pair = new mirror_pair_composite(entries, node_of(sym), &core().geometry_list);
    ASSERT_EQ(pair->exits.size(), 3u);
    EXPECT_EQ(pair->line_triple, 1);
    EXPECT_EQ(pair->joined, 0);
    EXPECT_EQ(pair->exits[2]->constraint->d_type, ZEM_PARALLEL);
    EXPECT_EQ(pair->exits[0]->constraint->d_type, ZEM_DISTANCE);
    EXPECT_EQ(pair->exits[1]->constraint->d_type, ZEM_DISTANCE);
    EXPECT_GE(pair->start_construction(), 0);
    pair->destroy();
    EXPECT_EQ(mark_word(), 0u);
}

}  // namespace

namespace {

// A radius chain ties every member's radius to a proxy: when the proxies'
// radii differ and not every proxy is solved, the chain is not placed; once
// every proxy is solved it is.
TEST_F(mirror_composite_test, a_radius_chain_with_differing_unsolved_proxies_fails)
{
    g_node* f1 = fixed(point_at(0, 5));
    g_node* f3 = fixed(point_at(-4, -3));
    g_node* l1 = fixed(line_at(0, 0, 1, 0));
    g_node* l2 = fixed(line_at(0, 0, 0, 1));
    g_node* a = add<circle>(2.2, 4.1, 0.5);
    g_node* b = add<circle>(2.3, -4.0, 0.5);
    g_node* c = add<circle>(-2.1, -4.2, 0.5);
    symmetric(a, b, l1);
    symmetric(b, c, l2);
    constrain(ZEM_DISTANCE, 1.5, f1, a);
    constrain(ZEM_DISTANCE, 2.0, f3, c);
    analyse();
    system_context_guard guard(state());
    ASSERT_EQ(a->symmetric_chain_status(), 7);
    pointer_stack others, members;
    a->collect_chain_entries(&others, &members, nullptr);
    auto* chain = new mirror_chain_radius_composite(others, members, &core().work_lists[0]);
    int counter = 1;
    ASSERT_EQ(chain->commit(&core().geometry_list, &core().internal_d_node_list, &counter), 1);
    ASSERT_GE(chain->proxies.size(), 2u);
    chain->proxies[0]->frustum()->set_circle_radius(1.0);
    chain->proxies[1]->frustum()->set_circle_radius(2.0);
    for (g_node* p : chain->proxies)
        p->status = 7;
    EXPECT_EQ(chain->solve_cluster(0, 0, 0), 0);
    EXPECT_EQ(chain->status, 7) << "not placed";
    // Every proxy solved: the radii are taken and the chain is placed.
    for (g_node* p : chain->proxies)
        p->status = 9;
    EXPECT_EQ(chain->solve_cluster(0, 0, 0), 1);
    EXPECT_EQ(chain->status, 9);
}

}  // namespace

// The resolve loop's operations on single geometry nodes: case codes and the
// placement measure, the choice of the node to place, held-back and duplicate
// constraints, the independence tests, the placement step with its check, and
// the radius passes.

#include "graph_fixture.h"
#include "pipeline_fixture.h"

#include "analysis/analysis_services3.h"
#include "analysis/rigid_solving3.h"
#include "model/engine_nodes3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "model/v_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace kit_reference;

class RigidSolving3 : public graph_test {
public:
    g_node* engine(vector3 p)
    {
        records.emplace_back(ZEM3_POINT, p);
        return new engine_g_node(&records.back(), &geometries);
    }
    g_node* grounded(vector3 p)
    {
        g_node* g = point(p);
        g->toggle_fixed();
        return g;
    }
    g_node* circle(vector3 p, double r)
    {
        g_node* g = add(ZEM3_CIRCLE, p, {0, 0, 1}, r);
        return g;
    }
    // A small resolve loop: classify every unsettled node, solve the best
    // candidate, until none is left or none can be placed; then evaluate the
    // settled nodes (the placement itself).
    int resolve(std::vector<g_node*> nodes)
    {
        node_list_holder3 solved{&counters}, queue{&counters};
        int placed = 0;
        for (;;) {
            g_node* best = nullptr;
            for (g_node* n : nodes)
                if (!n->is_settled() && n->classify(0) == 1 &&
                    (!best || n->placement_key > best->placement_key))
                    best = n;
            if (!best)
                break;
            int counter = 0;
            if (!best->solve(nullptr, nullptr, 0, &counter))
                break;
            last_counter = counter;
            ++placed;
        }
        for (g_node* n : nodes)
            if (n->status() == 7)
                n->evaluate(0, 0);
        return placed;
    }
    int last_counter = -99;

    // p coincident with q, and at consistent distances from three grounded
    // points (centres, radii).
    g_node* identity_group(g_node*& q)
    {
        g_node* p = engine({1, 1, 3});
        q = engine({0, 0, 0});
        tie(p, q, ZEM3_COINCIDENT);
        for (int i = 0; i < 3; ++i)
            tie(p, grounded(centres[i]), ZEM3_DISTANCE, radii[i]);
        return p;
    }
    const vector3 centres[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    const double radii[3] = {3.0, 3.5, 4.0};
};

TEST_F(RigidSolving3, CaseCodesOfNodesWithoutFreedomAndOfRefusedNodes)
{
    g_node* lone = grounded({1, 2, 3});
    EXPECT_EQ(lone->classify(0), 1);
    EXPECT_EQ(lone->case_code, 35);
    EXPECT_EQ(lone->placement_key, 2.0);

    g_node* held = grounded({0, 0, 0});
    g_node* other = grounded({1, 0, 0});
    tie(held, other, ZEM3_DISTANCE, 1.0);
    EXPECT_EQ(held->classify(0), -1);
    EXPECT_EQ(held->case_code, 0);

    g_node* contradicted = point({0, 0, 0});
    tie(contradicted, grounded({0, 0, 1}), ZEM3_COINCIDENT);
    contradicted->set_status(1);
    EXPECT_EQ(contradicted->classify(0), -1);
    EXPECT_EQ(contradicted->case_code, 0);

    // A forced classification stores no measure.
    g_node* fresh = grounded({5, 5, 5});
    fresh->placement_key = -7.0;
    EXPECT_EQ(fresh->classify(1), 1);
    EXPECT_EQ(fresh->placement_key, -7.0);
}

TEST_F(RigidSolving3, SetMembersThatDoNotCountOrAreSuspended)
{
    records.emplace_back(ZEM3_SET);
    auto* s = new set_g_node3(&records.back(), &geometries, 0);
    // A passive member: case 67, settled at once into the solved list.
    g_node* passive = point({0, 0, 0});
    s->join_set(passive);
    passive->membership->deactivate();
    ASSERT_EQ(passive->is_passive_member(), 1);
    EXPECT_EQ(passive->classify(0), 3);
    EXPECT_EQ(passive->case_code, 67);
    node_list_holder3 solved{&counters};
    int counter = -1;
    EXPECT_EQ(passive->solve(&solved, nullptr, 0, &counter), 1);
    EXPECT_EQ(passive->status(), 7);
    EXPECT_EQ(passive->list3(), &solved);
    EXPECT_EQ(counter, 0);
    passive->move_to_list(&geometries, nullptr);

    // A counted but suspended member whose constraints all reach its set
    // measures 2.0.
    g_node* m = engine({1, 1, 1});
    s->join_set(m);
    m->membership->suspended = 1;
    ASSERT_EQ(m->is_active_member(), 0);
    const vector3 c[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    for (const vector3& p : c) {
        g_node* g = grounded(p);
        s->join_set(g);
        tie(m, g, ZEM3_DISTANCE, 3.0);
    }
    EXPECT_EQ(m->classify(0), 1);
    EXPECT_EQ(m->case_code, 34);
    EXPECT_EQ(m->placement_key, 2.0);
}

TEST_F(RigidSolving3, MeasuresAcceptedByClassification)
{
    struct row {
        double measure;
        int accepted;
    };
    for (row r : {row{2.0, 1}, {0.0, 1}, {-0.49, 1}, {-0.5, 0}, {-0.51, 1}, {-1.0, 1}, {-1.49, 1}, {-1.5, 0},
                  {-3.0, 0}})
        EXPECT_EQ(measure_accepted3(r.measure), r.accepted) << r.measure;
}

TEST_F(RigidSolving3, PositionalCasesOfAPoint)
{
    struct row {
        const char* name;
        std::function<g_node*(RigidSolving3&)> build;
        int result;
        int code;
    };
    const std::vector<row> rows = {
        {"coincident with a grounded point: one identity join", [](RigidSolving3& t) {
             g_node* p = t.engine({1, 1, 1});
             t.tie(p, t.grounded({0, 0, 0}), ZEM3_COINCIDENT);
             return p;
         }, 1, 18},
        {"three distances to grounded points", [](RigidSolving3& t) {
             g_node* p = t.engine({1, 1, 1});
             t.tie(p, t.grounded({0, 0, 0}), ZEM3_DISTANCE, 1.0);
             t.tie(p, t.grounded({3, 0, 0}), ZEM3_DISTANCE, 2.5);
             t.tie(p, t.grounded({0, 3, 0}), ZEM3_DISTANCE, 2.5);
             return p;
         }, 1, 34},
        {"one distance: the position is not determined", [](RigidSolving3& t) {
             g_node* p = t.engine({1, 1, 1});
             t.tie(p, t.grounded({0, 0, 0}), ZEM3_DISTANCE, 1.0);
             return p;
         }, 1, 34},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_node* p = r.build(*this);
        EXPECT_EQ(p->classify(0), r.result);
        EXPECT_EQ(p->case_code, r.code);
    }
}

// A plane is placed by its position once its direction is held: parallel to
// a grounded plane and at a distance from it (a plane offset), the position
// case applies; with its direction still free, the direction case comes
// first; with more positional ties than its direction leaves it, no case.
// (The placement of such planes through the am classes: the offset rows of
// the assembly table.)
TEST_F(RigidSolving3, PositionalAndDirectionCasesOfAPlane)
{
    struct row {
        const char* name;
        std::function<g_node*(RigidSolving3&)> build;
        int code;
    };
    auto floor = [](RigidSolving3& t) {
        g_node* f = t.plane({0, 0, 0}, {0, 0, 1});
        f->toggle_fixed();
        return f;
    };
    const std::vector<row> rows = {
        {"parallel to a grounded plane and 2 from it", [&](RigidSolving3& t) {
             g_node* p = t.plane({1, 1, 2.3}, {0.1, 0, 1});
             g_node* f = floor(t);
             t.tie(p, f, ZEM3_PARALLEL);
             t.tie(p, f, ZEM3_DISTANCE, 2.0);
             return p;
         }, 34},
        {"a distance alone: the direction is still free", [&](RigidSolving3& t) {
             g_node* p = t.plane({1, 1, 2.3}, {0.1, 0, 1});
             t.tie(p, floor(t), ZEM3_DISTANCE, 2.0);
             return p;
         }, 35},
        {"on three grounded points", [](RigidSolving3& t) {
             g_node* p = t.plane({0, 0, 0.4}, {0.1, 0.2, 1});
             t.tie(p, t.grounded({0, 0, 0}), ZEM3_COINCIDENT);
             t.tie(p, t.grounded({3, 0, 0}), ZEM3_COINCIDENT);
             t.tie(p, t.grounded({0, 3, 0}), ZEM3_COINCIDENT);
             return p;
         }, 35},
        {"parallel to a grounded plane and at two distances from it", [&](RigidSolving3& t) {
             g_node* p = t.plane({1, 1, 2.3}, {0.1, 0, 1});
             g_node* f = floor(t);
             t.tie(p, f, ZEM3_PARALLEL);
             t.tie(p, f, ZEM3_DISTANCE, 2.0);
             t.tie(p, t.grounded({5, 5, 0}), ZEM3_DISTANCE, 1.0);
             return p;
         }, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_node* p = r.build(*this);
        p->classify(0);
        EXPECT_EQ(p->case_code, r.code);
    }
}

TEST_F(RigidSolving3, APositionCodeSpreadsOverTheIdentityGroup)
{
    g_node* q = nullptr;
    g_node* p = identity_group(q);
    const vector3* c = centres;
    const double* r = radii;
    // p's classification spreads its code and measure over the group; a node
    // of class 1 keeps its own.
    EXPECT_EQ(p->classify(0), 1);
    EXPECT_EQ(p->case_code, 34);
    EXPECT_EQ(q->case_code, 34);
    EXPECT_EQ(q->placement_key, p->placement_key);
    EXPECT_EQ(q->classify(0), 1);
    EXPECT_EQ(q->case_code, 18);  // its one constraint is the identity join
    const double kept = q->placement_key;
    EXPECT_EQ(p->classify(0), 1);
    EXPECT_EQ(q->case_code, 18);
    EXPECT_EQ(q->placement_key, kept);
    // Solving p settles the group; p lands where its three distances hold.
    int counter = -1;
    EXPECT_EQ(p->solve(nullptr, nullptr, 0, &counter), 1);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(p->status(), 7);
    EXPECT_EQ(q->status(), 7);
    p->evaluate(0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(distance(p->geometry.position(), c[i]), r[i], 1e-8);
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(RigidSolving3, TheNodeToPlace)
{
    // Equal scores and an equal order: the node created later.
    g_node* a = point({1, 0, 0});
    g_node* b = point({1, 0, 0});
    EXPECT_EQ(choose_node_to_place({a, b}, 1), b);
    EXPECT_EQ(choose_node_to_place({b, a}, 1), b);
    // A node without freedom is taken at once; a contradicted node wins over
    // the others.
    g_node* g = grounded({2, 0, 0});
    EXPECT_EQ(choose_node_to_place({a, g, b}, 1), g);
    a->set_status(1);
    EXPECT_EQ(choose_node_to_place({b, a}, 1), a);
    // A higher score wins: constraints inside a set count ten, others one;
    // angular ones are left out of a positional choice.
    g_node* c = point({5, 0, 0});
    g_node* d = point({6, 0, 0});
    tie(c, grounded({0, 0, 0}), ZEM3_DISTANCE, 1.0);
    tie(d, grounded({0, 0, 0}), ZEM3_DISTANCE, 1.0);
    tie(d, grounded({0, 1, 0}), ZEM3_DISTANCE, 1.0);
    EXPECT_EQ(placement_score(c, 1), 1);
    EXPECT_EQ(placement_score(d, 1), 2);
    EXPECT_EQ(choose_node_to_place({d, c}, 1), d);
    // The walk form gathers the identity group first.
    g_node* e = point({9, 0, 0});
    g_node* f = point({9, 0, 0});
    tie(e, f, ZEM3_COINCIDENT);
    tie(f, grounded({9, 1, 0}), ZEM3_DISTANCE, 1.0);
    int start = -1;
    EXPECT_EQ(find_node_to_place(e, 4, 1, nullptr, &start), f);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(RigidSolving3, APointOnThreeLinesHoldsBackTheJoinOutsideTheWidestPair)
{
    struct row {
        vector3 d0, d1, d2;
        int held;
    };
    const vector3 x{1, 0, 0}, y{0, 1, 0}, near_x{1, 0.1, 0}, near_y{0.1, 1, 0}, diag{1, 1, 0};
    for (row r : {row{x, y, near_x, 2}, {near_x, x, y, 0}, {x, near_y, y, 1}, {x, y, {1, 0, 1}, 1},
                  {x, x, y, 1}, {x, y, y, 2}, {y, diag, y, 0}}) {
        g_node* p = point({0, 0, 0});
        entry_list3 list;
        for (vector3 d : {r.d0, r.d1, r.d2}) {
            d_node* j = tie(p, line({0, 0, 0}, d), ZEM3_COINCIDENT);
            list.push_back(j->first_end);
        }
        const std::vector<bool> held = held_back_constraints(p, list);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(held[static_cast<std::size_t>(i)], i == r.held) << "row held " << r.held << " at " << i;
    }
}

TEST_F(RigidSolving3, DuplicatesAndIndependence)
{
    g_node* p = point({0, 0, 0});
    g_node* q = point({0, 0, 0});
    g_node* a = grounded({1, 0, 0});
    g_node* b = grounded({1, 0, 0});
    for (g_node* g : {p, q})
        g->geometry.set_label(0, 3);
    for (g_node* g : {a, b})
        g->geometry.set_label(0, 4);
    d_node* on_q = tie(q, a, ZEM3_DISTANCE, 1.0);
    d_node* on_p = tie(p, b, ZEM3_DISTANCE, 1.0);
    // The held duplicate whose own end is the node replaces the used one.
    entry_list3 used{on_q->first_end}, held{on_p->first_end};
    drop_duplicates(p, used, held, 0);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], on_p->first_end);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0], on_q->first_end);

    // Two positional constraints of one own group to one partner group: a
    // point against two copies of a plane is dependent, against two copies of
    // a point (two spheres about one centre) it is not.
    g_node* s = plane({0, 0, 1}, {0, 0, 1});
    g_node* t = plane({0, 0, 1}, {0, 0, 1});
    for (g_node* g : {s, t})
        g->geometry.set_label(0, 5);
    d_node* ds = tie(p, s, ZEM3_DISTANCE, 1.0);
    d_node* dt = tie(p, t, ZEM3_DISTANCE, 1.0);
    EXPECT_EQ(constraints_independent(p, entry_list3{ds->first_end, dt->first_end}, 0), 0);
    EXPECT_EQ(constraints_independent(p, entry_list3{on_p->first_end, on_q->first_end}, 0), 1);
    // Angular against positional is always independent; two angles to one
    // direction class are not.
    g_node* l = line({0, 0, 0}, {1, 0, 0});
    g_node* m = line({0, 0, 0}, {0, 1, 0});
    g_node* n = line({0, 0, 0}, {0, 1, 0});
    m->geometry.set_label(4, 2);
    n->geometry.set_label(4, -2);
    d_node* am = tie(l, m, ZEM3_ANGLE, 1.0);
    d_node* an = tie(l, n, ZEM3_ANGLE, 1.0);
    d_node* pos = tie(l, grounded({0, 0, 0}), ZEM3_COINCIDENT);
    EXPECT_EQ(constraints_independent(l, entry_list3{am->first_end, an->first_end}, 0), 0);
    EXPECT_EQ(constraints_independent(l, entry_list3{am->first_end, pos->first_end}, 0), 1);
    EXPECT_EQ(constraints_independent(l, entry_list3{am->first_end, an->first_end}, 1), 1);
    // Two plane-to-plane distances whose own ends share a direction class.
    g_node* u = plane({0, 0, 0}, {0, 0, 1});
    g_node* v = plane({0, 0, 0}, {0, 0, 1});
    for (g_node* g : {u, v})
        g->geometry.set_label(4, 6);
    d_node* du = tie(u, grounded({0, 0, 0}), ZEM3_DISTANCE, 1.0);
    d_node* dv = tie(u, plane({0, 0, 2}, {0, 0, 1}), ZEM3_DISTANCE, 1.0);
    d_node* dw = tie(v, plane({0, 0, 3}, {0, 0, 1}), ZEM3_DISTANCE, 1.0);
    EXPECT_EQ(direction_pairs_independent(entry_list3{du->first_end, dv->first_end}), 1);
    EXPECT_EQ(direction_pairs_independent(entry_list3{dv->first_end, dw->first_end}), 0);
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(RigidSolving3, PlacementCheckAndSettle)
{
    // Five attached constraints: the check answers -1 and lowers the counter.
    g_node* crowded = engine({1, 1, 1});
    for (int i = 0; i < 5; ++i)
        tie(crowded, grounded({double(i), 0, 0}), ZEM3_DISTANCE, 2.0);
    int result = 0;
    EXPECT_EQ(crowded->placement_check(&result), -1);
    EXPECT_EQ(result, -1);
    int counter = 0;
    EXPECT_EQ(crowded->settle(nullptr, nullptr, 0, &counter, 0, 0), 0);
    EXPECT_EQ(counter, -1);
    EXPECT_NE(crowded->status(), 7);

    // Two distances leave one freedom; settling detaches the partners' entries.
    g_node* p = engine({1, 1, 1});
    g_node* a = grounded({0, 0, 0});
    g_node* b = grounded({3, 0, 0});
    d_node* da = tie(p, a, ZEM3_DISTANCE, 2.0);
    tie(p, b, ZEM3_DISTANCE, 2.0);
    EXPECT_EQ(p->placement_check(&result), 1);
    node_list_holder3 solved{&counters};
    counter = 0;
    EXPECT_EQ(p->settle(&solved, nullptr, 0, &counter, 0, 0), 1);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(p->status(), 7);
    EXPECT_EQ(p->list3(), &solved);
    EXPECT_EQ(da->status(), 7);
    EXPECT_EQ(da->second_end()->state, entry_detached);
    EXPECT_EQ(a->degree, 0);
    EXPECT_EQ(p->degree, 2);
    p->move_to_list(&geometries, nullptr);

    // The skip flag stores -2 and counts nothing.
    g_node* q = engine({0, 0, 0});
    tie(q, grounded({0, 0, 1}), ZEM3_DISTANCE, 1.0);
    counter = 0;
    EXPECT_EQ(q->settle(nullptr, nullptr, 0, &counter, 0, 1), 1);
    EXPECT_EQ(q->branch_code, -2);
    EXPECT_EQ(counter, 0);
}

// Settling with the split option: a node with a parallel, or with two
// angular constraints, hands its angular constraints to a replica that an
// internal parallel ties to it; other nodes are not split.
TEST_F(RigidSolving3, SettlingSplitsTheDirectionOntoAReplica)
{
    struct row {
        const char* name;
        int parallels, angles, split;
        bool replica;
    };
    const row rows[] = {
        {"a parallel", 1, 0, 1, true},
        {"two angles", 0, 2, 1, true},
        {"one angle", 0, 1, 1, false},
        {"a parallel without the split option", 1, 0, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        records.emplace_back(ZEM3_LINE, vector3{0, 0, 0}, vector3{1, 0, 0});
        g_node* l = new engine_g_node(&records.back(), &geometries);
        d_node* through = tie(l, grounded({0, 0, 0}), ZEM3_COINCIDENT);
        std::vector<d_node*> angular;
        for (int i = 0; i < r.parallels; ++i)
            angular.push_back(tie(l, add(ZEM3_LINE, {0, 5, 0}, {1, 0, 0}), ZEM3_PARALLEL));
        for (int i = 0; i < r.angles; ++i)
            angular.push_back(tie(l, add(ZEM3_LINE, {0, 0, 0}, {0, i ? 1.0 : 0.0, i ? 0.0 : 1.0}), ZEM3_ANGLE,
                                  M_PI / 2));
        for (d_node* d : angular)
            d->second_current()->toggle_fixed();
        const std::size_t before = constraints.snapshot().size();
        node_list_holder3 solved{&counters};
        int counter = 0;
        EXPECT_EQ(l->settle(&solved, nullptr, 0, &counter, r.split, 0), 1);
        EXPECT_EQ(l->status(), 7);
        auto* replica = dynamic_cast<replica_g_node3*>(l->replacement);
        ASSERT_EQ(replica != nullptr, r.replica);
        EXPECT_EQ(through->first_current(), l);
        if (r.replica) {
            EXPECT_EQ(replica->source, l);
            EXPECT_EQ(replica->list3(), &geometries);
            for (d_node* d : angular)
                EXPECT_EQ(d->first_current(), replica);
            // The one constraint made is the internal parallel of the two.
            ASSERT_EQ(constraints.snapshot().size(), before + 1);
            d_node* tied = nullptr;
            for (node_link3* n : constraints.snapshot()) {
                auto* d = static_cast<constraint_node3*>(n)->as_d_node();
                if (d && d->first_current() == l && d->second_current() == replica)
                    tied = d;
            }
            ASSERT_NE(tied, nullptr);
            EXPECT_EQ(tied->kind(), ZEM3_PARALLEL);
            EXPECT_TRUE(tied->is_internal());
            // Through a point and parallel to its own replica: no freedom left.
            EXPECT_EQ(counter, 0);
            EXPECT_NE(replica->status(), 7);
        } else {
            EXPECT_EQ(constraints.snapshot().size(), before);
            for (d_node* d : angular)
                EXPECT_EQ(d->first_current(), l);
        }
        l->move_to_list(&geometries, nullptr);
    }
}

// Solving a node of a coincidence group settles the group behind a point node
// of the group's connection label, made before the group's nodes settle.
TEST_F(RigidSolving3, ACoincidenceGroupIsSolvedBehindAPointNode)
{
    g_node* q = nullptr;
    g_node* p = identity_group(q);
    ASSERT_EQ(p->classify(0), 1);
    ASSERT_EQ(p->case_code, 34);
    node_list_holder3 solved{&counters}, queue{&counters};
    int counter = -1;
    EXPECT_EQ(p->solve(&solved, &queue, 0, &counter), 1);
    EXPECT_EQ(counter, 0);
    std::vector<node_base3*> order;
    for (node_link3* n : solved.snapshot())
        order.push_back(static_cast<node_base3*>(n));
    // Newest first: p, q, then the point node made before them.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], p);
    EXPECT_EQ(order[1], q);
    auto* point = dynamic_cast<point_node3*>(order[2]);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->geometry, p);
    ASSERT_NE(point->constraint, nullptr);
    pointer_stack3 related;
    point->collect_related(related);
    EXPECT_EQ(related.count(), 2);
    EXPECT_EQ(point->evaluate(0, 0), 1);
    EXPECT_EQ(point->status(), 9);
    // The three grounded partners are queued, the group's nodes are not.
    EXPECT_EQ(queue.snapshot().size(), 3u);
    point->discard();
    for (node_list3* l : {static_cast<node_list3*>(&solved), static_cast<node_list3*>(&queue)})
        for (node_link3* n : l->snapshot())
            static_cast<node_base3*>(n)->move(&geometries, nullptr);
}

TEST_F(RigidSolving3, EnginePointsPlacedThroughClassifyAndSolve)
{
    {
        SCOPED_TRACE("coincident with a grounded point");
        g_node* p = engine({1, 2, 3});
        g_node* g = grounded({4, 5, 6});
        tie(p, g, ZEM3_COINCIDENT);
        EXPECT_EQ(resolve({p}), 1);
        EXPECT_EQ(p->status(), 9);
        EXPECT_LT(distance(p->geometry.position(), g->geometry.position()), 1e-12);
    }
    {
        SCOPED_TRACE("three distances to three grounded points");
        g_node* p = engine({1, 1, 3});
        const vector3 c[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
        const double r[3] = {3.0, 3.5, 4.0};
        for (int i = 0; i < 3; ++i)
            tie(p, grounded(c[i]), ZEM3_DISTANCE, r[i]);
        EXPECT_EQ(resolve({p}), 1);
        EXPECT_EQ(last_counter, 0);
        EXPECT_EQ(p->status(), 9);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(distance(p->geometry.position(), c[i]), r[i], 1e-8);
    }
    {
        SCOPED_TRACE("two distances leave a freedom");
        g_node* p = engine({1, 1, 3});
        tie(p, grounded({0, 0, 0}), ZEM3_DISTANCE, 3.0);
        tie(p, grounded({4, 0, 0}), ZEM3_DISTANCE, 3.5);
        EXPECT_EQ(resolve({p}), 1);
        EXPECT_EQ(last_counter, 1);
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

TEST_F(RigidSolving3, AProxyTakesTheAngularTiesOutsideSets)
{
    records.emplace_back(ZEM3_SET);
    auto* s = new set_g_node3(&records.back(), &geometries, 0);
    g_node* element = line({0, 0, 0}, {1, 0, 0});
    g_node* inside = line({0, 1, 0}, {0, 1, 0});
    s->join_set(element);
    s->join_set(inside);
    g_node* proxy = line({0, 0, 0}, {1, 0, 0});
    d_node* angle = tie(element, line({0, 0, 0}, {0, 0, 1}), ZEM3_ANGLE, 1.0);
    d_node* parallel = tie(element, line({5, 0, 0}, {1, 0, 0}), ZEM3_PARALLEL);
    d_node* internal = tie(element, inside, ZEM3_PERPENDICULAR);
    d_node* position = tie(element, point({1, 0, 0}), ZEM3_COINCIDENT);
    EXPECT_EQ(element->take_angular_ties(proxy), 2);
    EXPECT_EQ(angle->first_current(), proxy);
    EXPECT_EQ(parallel->first_current(), proxy);
    EXPECT_EQ(internal->first_current(), element);
    EXPECT_EQ(position->first_current(), element);
    EXPECT_EQ(proxy->degree, 2);
    EXPECT_EQ(element->degree, 2);
}

// A proxy made for a node stands for it, shares its geometry and is its
// first proxy; a later one goes in front.
TEST_F(RigidSolving3, ProxiesMadeForANode)
{
    records.emplace_back(ZEM3_SET);
    auto* s = new set_g_node3(&records.back(), &geometries, 0);
    g_node* element = line({1, 2, 3}, {0, 1, 0});
    s->join_set(element);
    node_list_holder3 second{&counters};
    g_node* first = element->add_proxy_node(&second, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<proxy_g_node3*>(first), nullptr);
    EXPECT_EQ(first->stood_for(), element);
    EXPECT_EQ(first->represented_node(), element);
    EXPECT_EQ(first->list3(), &second);
    EXPECT_EQ(first->geometry.geometry(), element->geometry.geometry());
    EXPECT_EQ(element->proxy(0), first);
    EXPECT_EQ(element->proxy(1), nullptr);
    g_node* later = element->add_proxy_node(&second, element);
    EXPECT_EQ(element->proxy(0), later);
    EXPECT_EQ(element->proxy(1), first);
    EXPECT_EQ(element->proxy(2), nullptr);
    second.delete_all();
}

TEST_F(RigidSolving3, RadiusPasses)
{
    // Radial nodes tied by coincidences: free, without radius node or set, are
    // consistent with a reference whose radius differs by at most res_l.
    const double lin = current_context3().res_linear;
    g_node* reference = circle({0, 0, 0}, 2.0);
    g_node* a = circle({0, 0, 0}, 2.0 + 0.5 * lin);
    g_node* b = circle({0, 0, 0}, 2.0);
    tie(a, b, ZEM3_COINCIDENT);
    {
        node_mark3 mark;
        int flag = 0;
        EXPECT_EQ(a->radius_consistent(reference, mark, &flag, 0), 1);
        EXPECT_EQ(flag, 1);
        EXPECT_TRUE(b->has_mark(mark.bit()));
        EXPECT_EQ(a->radius_consistent(nullptr, mark, nullptr, 1), 1);
        EXPECT_FALSE(b->has_mark(mark.bit()));
    }
    // A fixed member of the group makes it inconsistent and clears the flag.
    b->toggle_fixed();
    {
        node_mark3 mark;
        int flag = 1;
        EXPECT_EQ(a->radius_consistent(reference, mark, &flag, 0), 0);
        EXPECT_EQ(flag, 0);
        a->radius_consistent(nullptr, mark, nullptr, 1);
    }
    // Propagation gives every settled node of the group the start's radius.
    a->set_status(7);
    b->set_status(7);
    {
        node_mark3 mark;
        b->propagate_radius(0.0, nullptr, mark, 0);
        EXPECT_NEAR(a->geometry.radius(), 2.0, 1e-15);
        b->propagate_radius(0.0, nullptr, mark, 1);
    }
    EXPECT_EQ(node_mark3::word(), 0u);
}

// Points the engine made for itself, outside every set, tied to grounded
// points and placed by the core's own resolve loop (the analysis, the
// placement loop, the solve pass).
class EnginePointsInTheCore3 : public pipeline_test {
public:
    g_node* engine_point(vector3 p)
    {
        system_context_guard3 guard(sys.zemSystem()->state());
        auto* made = new derived_point;
        made->value = line3(p, unit_vector3(0, 0, 1));
        g_node* g = new g_node(made, &core().geometry, 1);
        g->reset_for_evaluation();
        return g;
    }
    // Grounded: an engine-made point without freedom, outside every set.
    g_node* world(vector3 p)
    {
        g_node* g = engine_point(p);
        system_context_guard3 guard(sys.zemSystem()->state());
        g->toggle_fixed();
        return g;
    }
    d_node* tie(g_node* a, g_node* b, int kind, double value)
    {
        system_context_guard3 guard(sys.zemSystem()->state());
        return new d_node(new internal_dimension3(kind, value, 0, 0), a, b, &core().constraints, nullptr);
    }
    // The analysis and the placement loop, then the real solve pass; the
    // freedoms the placement left (the count the core keeps of them).
    int place_and_solve()
    {
        system_context_guard3 guard(sys.zemSystem()->state());
        system_core3& c = core();
        c.reset_evaluation();
        EXPECT_EQ(c.analyse(), 1);
        const int left = c.dof->removed;
        EXPECT_EQ(c.solve_pass(0), 1);
        return left;
    }
    vector3 at(g_node* g)
    {
        system_context_guard3 guard(sys.zemSystem()->state());
        set_level_guard3 level;
        current_context3().set_level = 1;
        return g->geometry.position();
    }
};

TEST_F(EnginePointsInTheCore3, ArePlacedOnTheGroundedPointsTheyAreTiedTo)
{
    const vector3 c[3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    // The distances of (1, 1.5, 2.5) from the three centres.
    const vector3 solution(1, 1.5, 2.5);
    struct row {
        const char* name;
        int distances;  // 0: one coincidence with the first centre
        int freedoms;   // what the placement leaves
    };
    const row rows[] = {
        {"coincident with a grounded point", 0, 0},
        {"three distances to three grounded points", 3, 0},
        {"two distances leave a freedom", 2, 1},
    };
    for (const row& r : rows)
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (whole ? ", the whole solving stage" : ", the real solve pass"));
            amDimSys fresh;
            sys = fresh;
            g_node* p = engine_point({1, 1, 3});
            if (r.distances == 0)
                tie(p, world(c[0]), ZEM3_COINCIDENT, 0.0);
            for (int i = 0; i < r.distances; ++i)
                tie(p, world(c[i]), ZEM3_DISTANCE, distance(solution, c[i]));
            if (!whole) {
                EXPECT_EQ(place_and_solve(), r.freedoms);
                EXPECT_EQ(p->status(), 9);
            } else {
                // The perturbed placement compared with the real one confirms
                // a point without freedom (8) and leaves the free one placed
                // (9). Engine-made nodes last one evaluation, so the stage
                // runs without the evaluation's reset.
                system_context_guard3 guard(sys.zemSystem()->state());
                core().reset_evaluation();
                EXPECT_EQ(core().analyse(), 1);
                EXPECT_EQ(core().solve(1), 1);
                EXPECT_EQ(p->status(), r.freedoms ? 9 : 8);
            }
            if (r.distances == 0) {
                EXPECT_LT(distance(at(p), c[0]), 1e-8);
            }
            for (int i = 0; i < r.distances; ++i)
                EXPECT_NEAR(distance(at(p), c[i]), distance(solution, c[i]), 1e-8) << i;
            EXPECT_EQ(node_mark3::word(), 0u);
        }
}

}  // namespace

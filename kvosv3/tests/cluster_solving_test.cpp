// A rigid set solved numerically as one body: which sets qualify, what the
// rigid-motion system holds (variables by the orientation the angular
// constraints fix, rows, the structure test), the node that absorbs a set's
// constraints and solves its motion, a failed solve.

#include "graph_fixture.h"

#include "analysis/analysis_services3.h"
#include "analysis/cluster_system3.h"
#include "analysis/rigid_solving3.h"
#include "model/incidence_entry3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "placement/kit_tolerances3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

double length(const vector3& v)
{
    return std::sqrt(dot3(v, v));
}

class ClusterSystems3 : public graph_test {
public:
    set_g_node3* set()
    {
        records.emplace_back(ZEM3_SET);
        return new set_g_node3(&records.back(), &geometries, 0);
    }
    g_node* fixed(int kind, vector3 p, vector3 d = {0, 0, 1})
    {
        g_node* g = add(kind, p, d);
        g->toggle_fixed();
        return g;
    }
    // A member of s at p (or a directed member through p along d).
    g_node* member(set_g_node3* s, int kind, vector3 p, vector3 d = {0, 0, 1})
    {
        g_node* g = add(kind, p, d);
        s->join_set(g);
        return g;
    }
    // The member-side entry of d.
    static incidence_entry3* inner(d_node* d, g_node* m)
    {
        return d->first_end->current() == m ? d->first_end : d->second_end();
    }
    static std::vector<incidence_entry3*> listed(const pointer_stack3& s) { return entries_of(s); }
    // Three member points on a base plane, two on a side plane, one on an end
    // plane (planes and points moved by shift; the third base point at b3);
    // the member-side entries in that order.
    std::vector<incidence_entry3*> six_mates(set_g_node3* s, std::vector<g_node*>* points = nullptr,
                                             vector3 shift = {0, 0, 0}, vector3 b3 = {2, 4, 0.4})
    {
        g_node* base = fixed(ZEM3_PLANE, shift, {0, 0, 1});
        g_node* side = fixed(ZEM3_PLANE, shift, {0, 1, 0});
        g_node* end = fixed(ZEM3_PLANE, shift, {1, 0, 0});
        const vector3 at[6] = {{1, 1, 0.3}, {5, 1.2, 0.1}, b3, {1, 0.2, 1}, {4, 0.4, 1.5}, {0.3, 2, 1}};
        g_node* on[6] = {base, base, base, side, side, end};
        std::vector<incidence_entry3*> out;
        for (int i = 0; i < 6; ++i) {
            g_node* p = member(s, ZEM3_POINT, at[i] + shift);
            if (points)
                points->push_back(p);
            out.push_back(inner(tie(on[i], p, ZEM3_COINCIDENT), p));
        }
        return out;
    }
    // Three member points on a base plane and one on a side plane: tied to two
    // outside groups only.
    set_g_node3* two_group_set()
    {
        set_g_node3* s = set();
        g_node* base = fixed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
        g_node* side = fixed(ZEM3_PLANE, {0, 0, 0}, {0, 1, 0});
        for (vector3 p : {vector3{1, 1, 0.2}, vector3{3, 1, 0.1}, vector3{2, 3, 0.3}})
            tie(base, member(s, ZEM3_POINT, p), ZEM3_COINCIDENT);
        tie(side, member(s, ZEM3_POINT, {1, 0.5, 1}), ZEM3_COINCIDENT);
        return s;
    }
};

TEST_F(ClusterSystems3, WhatQualifiesAndWhatTheSystemHolds)
{
    {  // six point-on-plane mates: three label groups, six rows on six motion parameters
        set_g_node3* s = set();
        std::vector<g_node*> points;
        const std::vector<incidence_entry3*> mates = six_mates(s, &points);
        pointer_stack3 first, second;
        ASSERT_EQ(collect_cluster3(s, first, second), 1);
        EXPECT_EQ(listed(first).size(), 6u);
        EXPECT_EQ(second.count(), 0);
        double conditioning = 0.0;
        EXPECT_EQ(cluster_rank_check(first, &conditioning), 1);
        EXPECT_GT(conditioning, 0.0);
        cluster_equation_system system(mates, 0, nullptr);
        EXPECT_EQ(system.valid(), 1);
        EXPECT_EQ(system.equation_count(), 6);
        EXPECT_EQ(system.variable_count(), 6);
        ASSERT_EQ(system.solve(), 1);
        // One motion moved every member: their distances to each other stayed.
        for (incidence_entry3* e : mates)
            EXPECT_NEAR(e->constraint->first_current()->geometry.measure(ZEM3_DISTANCE,
                                                                         e->constraint->second_current()->geometry),
                        0.0, 1e-8);
        EXPECT_NEAR(length(points[0]->geometry.position() - points[1]->geometry.position()),
                    length(vector3{1, 1, 0.3} - vector3{5, 1.2, 0.1}), 1e-9);
        constraints.delete_all();
        geometries.delete_all();
    }
    {  // tied to two outside groups only: no candidate
        set_g_node3* s = two_group_set();
        pointer_stack3 first, second;
        EXPECT_EQ(collect_cluster3(s, first, second), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
    {  // a member line kept parallel to a fixed one: the turn about it and three shifts
        set_g_node3* s = set();
        g_node* rail = fixed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
        g_node* slide = member(s, ZEM3_LINE, {0, 1, 1}, {1, 0, 0});
        std::vector<incidence_entry3*> entries{inner(tie(rail, slide, ZEM3_PARALLEL), slide)};
        g_node* planes[3] = {fixed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1}), fixed(ZEM3_PLANE, {0, 0, 0}, {0, 1, 0}),
                             fixed(ZEM3_PLANE, {0, 0, 0}, {1, 0, 0})};
        const vector3 at[3] = {{1, 2, 0.2}, {2, 0.3, 1}, {0.2, 2, 2}};
        for (int i = 0; i < 3; ++i) {
            g_node* p = member(s, ZEM3_POINT, at[i]);
            entries.push_back(inner(tie(planes[i], p, ZEM3_COINCIDENT), p));
        }
        const cluster_orientation3 o = analyse_cluster_orientation(entries);
        EXPECT_EQ(o.fixed, 0);
        EXPECT_EQ(o.translation_only, 0);
        EXPECT_EQ(o.axis, slide);
        const std::vector<incidence_entry3*> rows = filter_cluster_entries(entries, o);
        EXPECT_EQ(rows.size(), 3u);
        cluster_equation_system system(rows, o.translation_only, o.axis);
        EXPECT_EQ(system.variable_count(), 4);
        EXPECT_EQ(system.parameter_index(1), -1);
        EXPECT_EQ(system.parameter_index(2), -1);
        EXPECT_EQ(system.equation_count(), 3);
        // Unfiltered, the parallel (two freedoms) rejects the system.
        cluster_equation_system unfiltered(entries, 0, nullptr);
        EXPECT_EQ(unfiltered.valid(), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
    {  // two member lines of two classes each kept parallel to a fixed line: the
       // orientation is fixed already, the candidate is not scored
        set_g_node3* s = set();
        g_node* rail = fixed(ZEM3_LINE, {0, 0, 0}, {1, 0, 0});
        g_node* post = fixed(ZEM3_LINE, {0, 0, 0}, {0, 0, 1});
        g_node* slide = member(s, ZEM3_LINE, {0, 1, 1}, {1, 0, 0});
        g_node* peg = member(s, ZEM3_LINE, {1, 1, 0}, {0, 0, 1});
        slide->geometry.set_label(1, 1);
        peg->geometry.set_label(1, 2);
        pointer_stack3 entries;
        entries.push(inner(tie(rail, slide, ZEM3_PARALLEL), slide));
        entries.push(inner(tie(post, peg, ZEM3_PARALLEL), peg));
        const cluster_orientation3 o = analyse_cluster_orientation(listed(entries));
        EXPECT_EQ(o.fixed, 1);
        EXPECT_EQ(o.translation_only, 1);
        double conditioning = -1.0;
        EXPECT_EQ(cluster_rank_check(entries, &conditioning), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
    {  // a point on a fixed line removes two freedoms: the system is rejected
        set_g_node3* s = set();
        std::vector<incidence_entry3*> entries = six_mates(s);
        g_node* line = fixed(ZEM3_LINE, {0, 0, 0}, {0, 0, 1});
        g_node* p = member(s, ZEM3_POINT, {0.1, 0.1, 3});
        entries.push_back(inner(tie(line, p, ZEM3_COINCIDENT), p));
        cluster_equation_system system(entries, 0, nullptr);
        EXPECT_EQ(system.valid(), 0);
        EXPECT_EQ(system.equation_count(), system.variable_count() + 1);
        EXPECT_EQ(system.check(nullptr), 0);
        constraints.delete_all();
        geometries.delete_all();
    }
}

// The core's choice among candidates: the best conditioned, and of two within
// the angular resolution of each other the one created first, whatever the
// order they are offered in.
TEST_F(ClusterSystems3, TheBestConditionedCandidateWinsAndOfTwoEqualTheFirstCreated)
{
    auto conditioning_of = [](set_g_node3* s) {
        pointer_stack3 first, second;
        double v = -1.0;
        EXPECT_EQ(collect_cluster3(s, first, second), 1);
        EXPECT_EQ(cluster_rank_check(first, &v), 1);
        return v;
    };
    {  // the same cluster twice (each on planes of its own): equal conditioning
        set_g_node3* earlier = set();
        six_mates(earlier);
        set_g_node3* later = set();
        six_mates(later);
        ASSERT_LT(earlier->creation_number(), later->creation_number());
        EXPECT_LT(std::fabs(conditioning_of(earlier) - conditioning_of(later)), res_angular3());
        EXPECT_EQ(choose_cluster_set3({earlier, later}), earlier);
        EXPECT_EQ(choose_cluster_set3({later, earlier}), earlier);
        constraints.delete_all();
        geometries.delete_all();
    }
    {  // three base points nearly in line, made first, lose to a later sound cluster
        set_g_node3* poor = set();
        six_mates(poor, nullptr, {0, 0, 0}, {3, 1.11, 0.2});
        set_g_node3* sound = set();
        six_mates(sound, nullptr, {0, 5, 0});
        EXPECT_GT(conditioning_of(sound), conditioning_of(poor) + res_angular3());
        EXPECT_EQ(choose_cluster_set3({poor, sound}), sound);
        EXPECT_EQ(choose_cluster_set3({sound, poor}), sound);
        constraints.delete_all();
        geometries.delete_all();
    }
    {  // none qualifies (tied to two outside groups only), or none offered
        set_g_node3* s = two_group_set();
        EXPECT_EQ(choose_cluster_set3({s}), nullptr);
        EXPECT_EQ(choose_cluster_set3({}), nullptr);
    }
}

// The node of a chosen set absorbs its outside constraints (solved by the
// motion, their outside ends detached) and later solves the motion and moves
// the whole set onto the mates.
TEST_F(ClusterSystems3, TheClusterNodeAbsorbsThenSolvesAndMovesTheSet)
{
    set_g_node3* s = set();
    std::vector<g_node*> points;
    const std::vector<incidence_entry3*> mates = six_mates(s, &points);
    pointer_stack3 first, second;
    ASSERT_EQ(collect_cluster3(s, first, second), 1);
    node_list_holder3 solved{&counters}, queue{&counters};
    g_node* node = new_numeric_cluster_node3(first, second, &geometries);
    ASSERT_NE(node, nullptr);
    int counter = 0;
    EXPECT_EQ(node->solve(&solved, &queue, 0, &counter), 1);
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(node->list3(), &solved);
    for (incidence_entry3* e : mates) {
        EXPECT_EQ(e->constraint->status(), 7);
        EXPECT_EQ(e->partner->state, entry_detached);
    }
    const vector3 span = points[1]->geometry.position() - points[2]->geometry.position();
    EXPECT_EQ(node->evaluate(0, 0), 1);
    for (incidence_entry3* e : mates)
        EXPECT_NEAR(e->current()->geometry.measure(ZEM3_DISTANCE, e->partner->current()->geometry), 0.0, 1e-8);
    EXPECT_NEAR(length(points[1]->geometry.position() - points[2]->geometry.position()), length(span), 1e-9);
    solved.delete_all();
    queue.delete_all();
}

// A cluster that cannot be solved (a third base point asked onto a plane 5
// above the base, farther than it lies from the line of the other two): the
// solver moves and fails, the node answers -1 and the set is back where it
// started.
TEST_F(ClusterSystems3, AFailedSolveLeavesTheClusterWhereItStarted)
{
    set_g_node3* s = set();
    g_node* base = fixed(ZEM3_PLANE, {0, 0, 0}, {0, 0, 1});
    g_node* lid = fixed(ZEM3_PLANE, {0, 0, 5}, {0, 0, 1});
    g_node* side = fixed(ZEM3_PLANE, {0, 0, 0}, {0, 1, 0});
    g_node* end = fixed(ZEM3_PLANE, {0, 0, 0}, {1, 0, 0});
    const vector3 at[6] = {{1, 1, 0.3}, {5, 1.2, 0.1}, {2, 4, 0.4}, {1, 0.2, 1}, {4, 0.4, 1.5}, {0.3, 2, 1}};
    g_node* on[6] = {base, base, lid, side, side, end};
    std::vector<g_node*> points;
    pointer_stack3 first, second;
    for (int i = 0; i < 6; ++i) {
        g_node* p = member(s, ZEM3_POINT, at[i]);
        points.push_back(p);
        first.push(inner(tie(on[i], p, ZEM3_COINCIDENT), p));
    }
    {
        cluster_equation_system system(listed(first), 0, nullptr);
        EXPECT_EQ(system.valid(), 1);
    }
    auto* node = new numeric_cluster_node3(first, second, &geometries);
    EXPECT_EQ(node->evaluate(0, 0), -1);
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(length(points[i]->geometry.position() - at[i]), 0.0, 1e-12) << i;
}

}  // namespace

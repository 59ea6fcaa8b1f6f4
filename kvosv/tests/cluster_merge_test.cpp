// The cluster merge at the end of a resolving pass: what it cuts, what it
// commits and what it undoes, the marks and node counts it leaves, long
// chains, and sketches solved through SOLV with the merge and with the
// numeric path alone.

#include "cluster_merge_fixture.h"
#include "henneberg_circle_sketch.h"
#include "sketch_families.h"
#include "small_stack.h"

#include "constructive/composites/composite_nodes.h"
#include "constructive/composites/fitted_side_starts.h"

#include "constructive/composites/merged_cluster_nodes.h"
#include "interface/solv.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<merged_cluster_node*> merged_nodes(g_node_list& list)
{
    std::vector<merged_cluster_node*> out;
    list.for_each([&](node_link* n) {
        if (auto* m = dynamic_cast<merged_cluster_node*>(static_cast<g_node*>(n)))
            out.push_back(m);
    });
    return out;
}

// The triangle is cut off at its hinge when the hinge may be merged; the
// cut is committed when one side can then be placed (the hinge from its
// fixed partners, or the cut-off side as a body of its own), and both sides
// of it go back to the main list. (Cuts at articulation nodes only: the
// cuts at separation pairs of these sketches are the pair tests'.)
TEST(cluster_merge, a_hinge_is_cut_and_committed_when_a_side_can_be_placed)
{
    struct row {
        const char* what;
        int kind;
        int fixed_partners;
        std::size_t cuts;
    };
    // On one fixed point the hinge's own side hangs on that point, which is
    // cut as well.
    const row rows[] = {
        {"point hinge placed by two fixed points", ZEM_POINT, 2, 1},
        {"line hinge placed by two fixed points", ZEM_LINE, 2, 1},
        {"point hinge on one fixed point: the side stands alone", ZEM_POINT, 1, 2},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        hinged_triangle t(w.kind, w.fixed_partners, 0);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        EXPECT_EQ(t.merge(0), 1);
        const std::vector<merged_cluster_node*> made = merged_nodes(t.core().work_lists[1]);
        ASSERT_EQ(made.size(), w.cuts);
        merged_single_node* single = nullptr;
        for (merged_cluster_node* m : made) {
            auto* one = dynamic_cast<merged_single_node*>(m);
            ASSERT_NE(one, nullptr);
            ASSERT_NE(one->replica, nullptr);
            EXPECT_EQ(one->mode, 0);
            if (one->replica->source_node() == t.h)
                single = one;
            else
                EXPECT_EQ(one->replica->source_node(), t.f0);
        }
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(single->replica->list(), &t.core().geometry_list);
        EXPECT_EQ(t.h->list(), &t.core().geometry_list);
        // The triangle's side waits on, joined to the replica.
        EXPECT_EQ(t.q->list(), &t.core().work_lists[2]);
        EXPECT_NE(t.q->find_joining_constraint(single->replica, 0), nullptr);
        EXPECT_EQ(t.q->find_joining_constraint(t.h, 0), nullptr);
        // A replica and a merged node a cut, no new constraint.
        EXPECT_EQ(t.all_nodes(), nodes_before + 2 * static_cast<int>(w.cuts));
        EXPECT_EQ(t.all_constraints(), constraints_before);
    }
}

// Hinges that may not be merged are not cut: the node and constraint
// counts, the hinge's constraints and the lists are those before (cuts at
// articulation nodes only).
TEST(cluster_merge, a_hinge_that_may_not_be_merged_is_left_as_it_is)
{
    struct row {
        const char* what;
        int kind;
        int drag_count;
    };
    const row rows[] = {
        {"point hinge dragged twice", ZEM_POINT, 2},
        {"ellipse hinge", ZEM_ELLIPSE, 0},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(w.what);
        hinged_triangle t(w.kind, 2, w.drag_count);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        EXPECT_EQ(t.merge(0), 0);
        EXPECT_TRUE(merged_nodes(t.core().work_lists[1]).empty());
        EXPECT_EQ(t.all_nodes(), nodes_before);
        EXPECT_EQ(t.all_constraints(), constraints_before);
        EXPECT_EQ(t.h->member_count(), 0);
        EXPECT_NE(t.q->find_joining_constraint(t.h, 0), nullptr);
        EXPECT_NE(t.r->find_joining_constraint(t.h, 0), nullptr);
        for (g_node* g : {t.h, t.q, t.r})
            EXPECT_EQ(g->list(), &t.core().work_lists[2]);
    }
}

TEST(cluster_merge, nothing_is_examined_without_free_geometry)
{
    cut_sketch t;
    g_node* p = t.fixed_point(0, 0);
    g_node* q = t.fixed_point(1, 0);
    t.s.distance(p, q, 1.0);
    t.wait({p, q});
    const int nodes_before = t.all_nodes();
    EXPECT_EQ(t.merge(), 0);
    EXPECT_EQ(t.all_nodes(), nodes_before);
    EXPECT_EQ(p->list(), &t.core().work_lists[2]);
}

// The pass over the parallel classes looks at each label that two or more
// lines of one connected part carry, once per label: a label of one line is
// not examined, nor one whose lines lie in two parts; lines without a label
// form no class. Lines hang on free triangles by distances to two corners
// (the class vertex is no cut), and the merge keeps its invariants. A line
// off the waiting list (waits 0) is still in the part its constraints reach.
TEST(cluster_merge, the_parallel_class_pass_examines_each_class_of_two_or_more_lines_once)
{
    struct line_at {
        int label;
        int part;
        int waits = 1;
    };
    struct class_case {
        std::vector<line_at> lines;
        int examined;
    };
    const std::vector<class_case> cases = {
        {{{1, 0}}, 0},
        {{{1, 0}, {2, 0}, {2, 0}}, 1},
        {{{2, 0}, {2, 0}, {3, 0}, {3, 0}, {3, 0}, {1, 0}}, 2},
        {{{-2, 0}, {-2, 0}, {2, 0}}, 1},
        {{{0, 0}, {0, 0}}, 0},
        {{{2, 0}, {2, 1}}, 0},
        {{{2, 0}, {2, 0}, {2, 1}, {2, 1}}, 2},
        {{{2, 0, 0}, {2, 0}}, 1},
        {{{3, 1, 0}, {3, 1, 0}, {1, 0}}, 1},
        {{{3, 0, 0}, {3, 1, 0}}, 0},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        cut_sketch t;
        std::vector<std::vector<g_node*>> corners;
        for (int part = 0; part < 2; ++part) {
            const double x = 10.0 * part;
            corners.push_back({t.s.add_point(x, 0), t.s.add_point(x + 2, 0), t.s.add_point(x + 1, 2)});
            t.s.distance(corners[part][0], corners[part][1], 2.0);
            t.s.distance(corners[part][1], corners[part][2], std::sqrt(5.0));
            t.s.distance(corners[part][2], corners[part][0], std::sqrt(5.0));
        }
        std::vector<g_node*> lines;
        for (const line_at& l : cases[k].lines) {
            const double x = 10.0 * l.part;
            g_node* g = t.s.add_line(x - 1, 5.0 + static_cast<double>(lines.size()), 1, 0.01 * l.label);
            t.s.constrain(ZEM_DISTANCE, g, corners[static_cast<std::size_t>(l.part)][0], 1.0);
            t.s.constrain(ZEM_DISTANCE, g, corners[static_cast<std::size_t>(l.part)][1], 1.5);
            lines.push_back(g);
        }
        t.wait();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i]->parallel_label = cases[k].lines[i].label;
            if (!cases[k].lines[i].waits)
                lines[i]->move_to_list(&t.core().geometry_list);
        }
        std::vector<cluster_decomposition> plans;
        int examined = -1;
        EXPECT_EQ(plan_parallel_class_cuts(t.core().work_lists[2], plans, &examined), 0);
        EXPECT_EQ(examined, cases[k].examined);
        EXPECT_EQ(static_cast<int>(plans.size()), cases[k].examined);
        EXPECT_EQ(t.mark_word(), 0u);
        for (const cluster_decomposition& d : plans)
            for (const cluster_piece& p : d.pieces)
                EXPECT_FALSE(p.accepted && p.first && p.first->kind() == ZEM_LINE);
        // Every merged node left is committed and no mark stays (checked
        // by merge).
        t.merge();
    }
}

// Waiting graphs of 5,000 nodes run through the merge on a 256 KB stack
// (every walk on explicit stacks) in a few seconds under the sanitizers: a
// chain of 2,500 free triangles sharing one corner each, where each cut is
// committed with both its sides requeued or undone without a trace, and a
// triangulated strip, cut only at separation pairs: a cut at every inner
// edge, of which only the one whose commit finds a region it reduces
// stands (two replicas, its merged node and its two pair constraints; the
// same as with the region tests walking whole regions, checked on strips
// of 20 to 200 points), the others undone.
TEST(cluster_merge, five_thousand_node_waiting_graphs_on_a_small_stack)
{
    {
        corner_chain t(5000);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        int answer = -1;
        on_small_stack([&] { answer = t.merge(); });
        const std::vector<merged_cluster_node*> made = merged_nodes(t.core().work_lists[1]);
        EXPECT_FALSE(made.empty());
        EXPECT_EQ(answer, made.empty() ? 0 : 1);
        EXPECT_EQ(t.all_nodes(), nodes_before + 2 * static_cast<int>(made.size()));
        EXPECT_EQ(t.all_constraints(), constraints_before);
        for (merged_cluster_node* m : made) {
            auto* single = dynamic_cast<merged_single_node*>(m);
            ASSERT_NE(single, nullptr);
            EXPECT_EQ(single->replica->list(), &t.core().geometry_list);
            EXPECT_EQ(single->replica->source_node()->list(), &t.core().geometry_list);
        }
    }
    {
        triangle_strip t(5000);
        const int nodes_before = t.all_nodes();
        const int constraints_before = t.all_constraints();
        int answer = -1;
        on_small_stack([&] { answer = t.merge(); });
        EXPECT_EQ(answer, 1);
        const std::vector<merged_cluster_node*> made = merged_nodes(t.core().work_lists[1]);
        ASSERT_EQ(made.size(), 1u);
        auto* pair = dynamic_cast<merged_pair_node*>(made[0]);
        ASSERT_NE(pair, nullptr);
        EXPECT_TRUE(pair->first_replicated && pair->second_replicated);
        EXPECT_EQ(t.all_nodes(), nodes_before + 3);
        EXPECT_EQ(t.all_constraints(), constraints_before + 2);
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

// Sketches that reach the end of a resolving pass with free geometry no
// construction places, solved through SOLV with the merge and with the test
// switch that leaves them to the numeric step: the same geometry and the
// same statuses either way, the merge's cuts at separation pairs standing
// where a side can be placed by itself.
struct frameworks {
    using spot = framework_spot;
    static double apart(spot a, spot b) { return spot_distance(a, b); }

    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<g_node*> lines;

    // A K3,3 on two fixed points; with `second` 1, another K3,3 hangs on its
    // corner b2, held from turning by a line through two of its points kept
    // parallel to a fixed line; with 2 or 3, a triangle hangs on two lines
    // the framework holds (on_two_lines).
    frameworks(int second, int skip, int pair_cuts = 1)
    {
        s.system->core()->skip_pass_end_composites = skip;
        s.system->core()->merge_pair_cuts = pair_cuts;
        SOLVuseNumericalSolving(s.system, 1);
        const spot a[3] = {{0, 0}, {1, 2}, {2, 0.3}};
        const spot b[3] = {{3, 0}, {2.5, 2.5}, {4, 1.5}};
        points = add_k33_framework(s, a, b);
        const std::vector<g_node*> ga(points.begin(), points.begin() + 3), gb(points.begin() + 3, points.end());
        if (second >= 2) {
            on_two_lines(ga, gb, a, b, second == 3);
            return;
        }
        if (!second)
            return;
        const spot c[3] = {b[2], {5, 3}, {6, 1.2}};
        const spot d[3] = {{5.2, 0.2}, {6.5, 3.1}, {7.2, 0.8}};
        std::vector<g_node*> gc{gb[2]}, gd;
        for (int i = 1; i < 3; ++i)
            gc.push_back(s.add_point(c[i].x + 0.01, c[i].y + 0.012));
        for (int i = 0; i < 3; ++i)
            gd.push_back(s.add_point(d[i].x - 0.01, d[i].y + 0.01));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s.distance(gc[i], gd[j], apart(c[i], d[j]));
        const spot u{d[2].x - d[1].x, d[2].y - d[1].y};
        g_node* l = s.add_line(d[1].x, d[1].y + 0.01, u.x, u.y + 0.02);
        g_node* f = s.add_line(0, -5, u.x, u.y);
        s.fix(f);
        s.constrain(ZEM_DISTANCE, gd[1], l, 0.0);
        s.constrain(ZEM_DISTANCE, gd[2], l, 0.0);
        s.constrain(ZEM_PARALLEL, l, f);
        points.insert(points.end(), gc.begin() + 1, gc.end());
        points.insert(points.end(), gd.begin(), gd.end());
    }
    // A line through a1 and a2 and a line through b1, along b1 b2 or (with
    // `perpendicular`) held perpendicular to the first; a triangle of free
    // points, two on the first line and one on the second, hangs on them.
    void on_two_lines(const std::vector<g_node*>& ga, const std::vector<g_node*>& gb, const spot* a, const spot* b,
                      int perpendicular)
    {
        const spot u{a[2].x - a[1].x, a[2].y - a[1].y};
        const spot v = perpendicular ? spot{-u.y, u.x} : spot{b[2].x - b[1].x, b[2].y - b[1].y};
        g_node* l = s.add_line(a[1].x + 0.01, a[1].y, u.x, u.y + 0.02);
        g_node* m = s.add_line(b[1].x, b[1].y - 0.01, v.x + 0.02, v.y);
        s.constrain(ZEM_DISTANCE, ga[1], l, 0.0);
        s.constrain(ZEM_DISTANCE, ga[2], l, 0.0);
        s.constrain(ZEM_DISTANCE, gb[1], m, 0.0);
        if (perpendicular)
            s.constrain(ZEM_PERPENDICULAR, l, m);
        else
            s.constrain(ZEM_DISTANCE, gb[2], m, 0.0);
        const spot t[3] = {{a[1].x + 1.6 * u.x, a[1].y + 1.6 * u.y},
                           {a[1].x + 2.5 * u.x, a[1].y + 2.5 * u.y},
                           {b[1].x + 1.8 * v.x, b[1].y + 1.8 * v.y}};
        std::vector<g_node*> gt;
        for (const spot& p : t)
            gt.push_back(s.add_point(p.x + 0.01, p.y - 0.015));
        s.constrain(ZEM_DISTANCE, gt[0], l, 0.0);
        s.constrain(ZEM_DISTANCE, gt[1], l, 0.0);
        s.constrain(ZEM_DISTANCE, gt[2], m, 0.0);
        for (int i = 0; i < 3; ++i)
            s.distance(gt[i], gt[(i + 1) % 3], apart(t[i], t[(i + 1) % 3]));
        points.insert(points.end(), gt.begin(), gt.end());
        lines = {l, m};
    }
    vector2 at(std::size_t i)
    {
        vector2 p;
        points[i]->frustum()->position(p, 1);
        return p;
    }
};

TEST(cluster_merge, sketches_solve_alike_with_the_merge_and_on_the_numeric_path)
{
    for (int second : {0, 1, 2, 3}) {
        SCOPED_TRACE(second);
        frameworks merged(second, 0), numeric(second, 1);
        merged.s.evaluate();
        numeric.s.evaluate();
        EXPECT_EQ(merged.s.system->core()->state_record()->mark_word, 0u);
        // The cuts at separation pairs that stand: each with one acting pair
        // constraint (the other measures it); the lines held perpendicular
        // are cut at the two lines, with a perpendicular pair.
        int pairs = 0, line_pairs = 0;
        for (merged_cluster_node* m : merged_nodes(merged.s.system->core()->work_lists[1]))
            if (auto* p = dynamic_cast<merged_pair_node*>(m)) {
                ++pairs;
                ASSERT_NE(p->twin(), nullptr);
                EXPECT_EQ(p->pair->active + p->twin()->active, 1);
                if (p->first->kind() == ZEM_LINE && p->second->kind() == ZEM_LINE) {
                    ++line_pairs;
                    EXPECT_EQ(p->pair->d_type, ZEM_PERPENDICULAR);
                }
            }
        EXPECT_EQ(pairs > 0, second > 0);
        EXPECT_EQ(line_pairs, second == 3 ? 1 : 0);
        for (std::size_t i = 0; i < merged.points.size(); ++i) {
            SCOPED_TRACE(i);
            const vector2 p = merged.at(i), q = numeric.at(i);
            EXPECT_NEAR(p.x, q.x, 1e-8);
            EXPECT_NEAR(p.y, q.y, 1e-8);
            EXPECT_EQ(merged.s.status(merged.points[i]), numeric.s.status(numeric.points[i]));
            const g_node_status st = merged.s.status(merged.points[i]);
            EXPECT_TRUE(st == G_WELL_DEFINED || st == G_FIXED) << st;
        }
    }
}

// The framework on two fixed points meets a cut at a separation pair: the
// pair of fixed points, every other point on the cut-off side. Its commit declines (neither side can be placed by itself), so it is
// undone: the evaluation ends where the numeric path ends, with no mark and
// no node or constraint of the cut left behind (the same counts as an
// evaluation that cuts at articulation nodes only).
TEST(cluster_merge, a_declined_pair_cut_is_undone_within_an_evaluation)
{
    frameworks paired(0, 0), plain(0, 0, 0), numeric(0, 1);
    paired.s.evaluate();
    plain.s.evaluate();
    numeric.s.evaluate();
    system_core& c = *paired.s.system->core();
    EXPECT_EQ(c.state_record()->mark_word, 0u);
    EXPECT_EQ(c.internal_d_node_list.count(), plain.s.system->core()->internal_d_node_list.count());
    EXPECT_EQ(c.work_lists[1].count(), plain.s.system->core()->work_lists[1].count());
    EXPECT_EQ(c.geometry_list.count(), plain.s.system->core()->geometry_list.count());
    for (std::size_t i = 0; i < paired.points.size(); ++i) {
        SCOPED_TRACE(i);
        const vector2 p = paired.at(i), q = numeric.at(i);
        EXPECT_NEAR(p.x, q.x, 1e-8);
        EXPECT_NEAR(p.y, q.y, 1e-8);
        const g_node_status st = paired.s.status(paired.points[i]);
        EXPECT_EQ(st, numeric.s.status(numeric.points[i]));
        EXPECT_TRUE(st == G_WELL_DEFINED || st == G_FIXED) << st;
    }
}

// The place in order of the listed node that solves g (g itself, or the
// cluster or set holding it); order.size() when none does.
std::size_t solved_at(const std::vector<g_node*>& order, g_node* g)
{
    for (int depth = 0; g && depth < 64; ++depth) {
        const auto it = std::find(order.begin(), order.end(), g);
        if (it != order.end())
            return static_cast<std::size_t>(it - order.begin());
        g = g->composite ? g->composite : g->owner_node();
    }
    return order.size();
}

// In the solving order of the placed list, each pair node with one acting
// pair constraint comes after the four ends of its ring, and the giving pair
// constraint's ends come before the taking one's (where they are solved by
// different nodes).
void expect_given_before_taken(g_node_list& placed)
{
    const std::vector<g_node*> order = solving_order(placed);
    EXPECT_EQ(order.size(), placed.count());
    for (std::size_t at = 0; at < order.size(); ++at) {
        auto* p = dynamic_cast<merged_pair_node*>(order[at]);
        ring_d_node* t = p && p->pair ? p->twin() : nullptr;
        if (!t || p->pair->active == t->active)
            continue;
        SCOPED_TRACE(at);
        ring_d_node* giving = p->pair->active ? p->pair : t;
        ring_d_node* taking = giving == t ? p->pair : t;
        for (g_node* g : {giving->first_g_node(), giving->second_g_node()}) {
            const std::size_t from = solved_at(order, g);
            EXPECT_LT(from, at);
            for (g_node* h : {taking->first_g_node(), taking->second_g_node()}) {
                const std::size_t to = solved_at(order, h);
                EXPECT_LT(to, at);
                if (to != from) {
                    EXPECT_LT(from, to);
                }
            }
        }
    }
}

// Every distance of the sketch within 1e-8 and solved, every free point
// (all but the two fixed ones) well defined, but for the point at
// under_defined (when not 0), which reads under defined.
void expect_every_distance_solved(sketch_builder& s, const point_sketch& f, const std::vector<g_node*>& points,
                                  const std::vector<d_node*>& distances,
                                  const std::vector<std::size_t>& under_defined = {})
{
    int off = 0, unsolved = 0, loose = 0;
    for (std::size_t k = 0; k < f.links.size(); ++k) {
        vector2 a, b;
        points[static_cast<std::size_t>(f.links[k].a)]->frustum()->position(a, 1);
        points[static_cast<std::size_t>(f.links[k].b)]->frustum()->position(b, 1);
        if (!(std::fabs(std::hypot(a.x - b.x, a.y - b.y) - f.links[k].value) < 1e-8))
            ++off;
        if (SOLVstatusD(s.system, distances[k]) != D_SOLVED)
            ++unsolved;
    }
    for (std::size_t i = 2; i < points.size(); ++i)
        if (s.status(points[i]) != (std::count(under_defined.begin(), under_defined.end(), i) ? G_UNDER_DEFINED
                                                                                                : G_WELL_DEFINED))
            ++loose;
    EXPECT_EQ(off, 0);
    EXPECT_EQ(unsolved, 0);
    EXPECT_EQ(loose, 0);
}

// Of the cuts of a solved sketch only the standing ones are left: two
// replicas, two pair constraints and one merged node each (every node an
// undone cut made is gone).
void expect_only_standing_cuts_left(sketch_builder& s, std::size_t points)
{
    system_core& core = *s.system->core();
    int pairs = 0, numeric_parts = 0, copies = 0, nodes = 0;
    core.work_lists[1].for_each([&](node_link* n) {
        pairs += dynamic_cast<merged_pair_node*>(static_cast<g_node*>(n)) != nullptr;
        numeric_parts += dynamic_cast<numeric_cluster_node*>(static_cast<g_node*>(n)) != nullptr;
    });
    for (g_node_list* l : {&core.geometry_list, &core.work_lists[0], &core.work_lists[1], &core.work_lists[2],
                           &core.fourth_work_list})
        l->for_each([&](node_link* n) {
            ++nodes;
            copies += static_cast<g_node*>(n)->source_node() != nullptr;
        });
    EXPECT_EQ(copies, 2 * pairs);
    EXPECT_EQ(static_cast<int>(core.internal_d_node_list.count()), 2 * pairs);
    EXPECT_EQ(nodes, static_cast<int>(points) + 3 * pairs + numeric_parts);
}

// The Henneberg sketch of n points (seed, edge splits), scaled by 0.1, with
// the link at left_out left out when it is not negative, evaluated with
// numerical solving on; no mark is left.
struct solved_henneberg {
    point_sketch f;
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    solved_henneberg(unsigned seed, int n, double split, long left_out = -1) : f(henneberg_sketch(n, seed, split))
    {
        f.scale(0.1);
        if (left_out >= 0)
            f.links.erase(f.links.begin() + left_out);
        s.solve_numerically(f, points, distances);
        EXPECT_EQ(s.system->core()->state_record()->mark_word, 0u);
    }
};

struct henneberg_case {
    unsigned seed;
    int n;
    int numeric_parts;
    int pairs_at_least;
    // 1: every point within 1e-8 of its designed place as well.
    int at_the_designed_places = 0;
    // The share of edge splits.
    double split = 0.2;
};

// Solves the Henneberg sketch of n points (seed, edge splits) and expects
// it placed through standing pair cuts: each with one acting pair
// constraint (at least pairs_at_least of them), at most numeric_parts
// numeric clusters (none: closed form), no mark left, every distance within
// 1e-8 and solved, every free point well defined, only the standing cuts'
// nodes left.
void expect_placed_through_pair_cuts(const henneberg_case& c)
{
    SCOPED_TRACE(c.seed);
    solved_henneberg h(c.seed, c.n, c.split);
    point_sketch& f = h.f;
    sketch_builder& s = h.s;
    std::vector<g_node*>& points = h.points;
    std::vector<d_node*>& distances = h.distances;
    system_core& core = *s.system->core();
    int pairs = 0, numeric = 0;
    core.work_lists[1].for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        if (auto* p = dynamic_cast<merged_pair_node*>(g)) {
            ++pairs;
            ASSERT_NE(p->twin(), nullptr);
            EXPECT_EQ(p->pair->active + p->twin()->active, 1);
        }
        if (dynamic_cast<numeric_cluster_node*>(g))
            ++numeric;
    });
    EXPECT_GE(pairs, c.pairs_at_least);
    EXPECT_LE(numeric, c.numeric_parts);
    expect_given_before_taken(core.work_lists[1]);
    expect_every_distance_solved(s, f, points, distances);
    expect_only_standing_cuts_left(s, points.size());
    int away = 0;
    for (std::size_t i = 0; c.at_the_designed_places && i < points.size(); ++i) {
        vector2 p;
        points[i]->frustum()->position(p, 1);
        if (!(std::hypot(p.x - f.designed[i].x, p.y - f.designed[i].y) < 1e-8))
            ++away;
    }
    EXPECT_EQ(away, 0);
}

// The same sketch on the numeric road (nothing placed before the numeric
// step) ends the same way: every distance within 1e-8 and solved, every
// free point well defined.
void expect_solved_on_the_numeric_road(const henneberg_case& c)
{
    SCOPED_TRACE(c.seed);
    point_sketch f = henneberg_sketch(c.n, c.seed, c.split);
    f.scale(0.1);
    sketch_builder s;
    s.system->core()->place_nothing = 1;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    s.solve_numerically(f, points, distances);
    expect_every_distance_solved(s, f, points, distances);
}

// Henneberg sketches with edge splits whose last steps leave a part no
// construction places above everything else, so that the resolving pass
// stops and the merge cuts the waiting graph at a separation pair. The cut
// stands and the sketch is placed in closed form, with no numeric cluster:
// the count that orients the cut's ring leaves out the geometry placed as a
// dependent of the cut-off side, and the side that takes the pair's value
// is solved before the merged node but after the side that gives it, and
// before what hangs on both. (These cuts once declined or solved the taking
// side last: the sketches went to one large numeric part, and left points
// away from their distances.)
TEST(cluster_merge, a_separation_pair_cut_below_an_unplaced_top_places_a_henneberg_sketch)
{
    for (const henneberg_case c : {henneberg_case{1, 600, 0, 1}, henneberg_case{12, 600, 0, 1}})
        expect_placed_through_pair_cuts(c);
}

// Sketches whose pair cuts are declined by the requeue test while both pair
// constraints act (each side then holds the pair's value itself, so neither
// cut node can be placed): the commit orients the ring where the counts tell
// which side gives the value, tests again, and the cut stands; one small
// part that no cut splits is left to the numeric solve. (Declined, these
// sketches left 382 of 596 distances, or 7, off or unsolved.)
TEST(cluster_merge, a_pair_cut_declined_with_both_pair_constraints_acting_stands_once_its_ring_is_oriented)
{
    for (const henneberg_case c : {henneberg_case{16, 300, 1, 1}, henneberg_case{26, 300, 1, 1}})
        expect_placed_through_pair_cuts(c);
}

// Sketches whose first pass cuts a pair and whose second pass then finds a
// single cut whose piece holds a replica the first pass made (a pair cut at
// the fixed points, then a single cut at a point of its side through one of
// the replicas). The single cut is not made: its merged node would move the
// replica with its side while the pair node fits it onto its source, and the
// side's distances at the cut point would end off their values, reported
// solved. The sketches solve as on the numeric road: every distance holds
// and is solved, every point well defined.
TEST(cluster_merge, no_single_cut_takes_a_replica_an_earlier_pass_made)
{
    for (const henneberg_case c : {henneberg_case{2360, 50, 0, 1}, henneberg_case{551, 50, 1, 1},
                                   henneberg_case{966, 50, 1, 1}, henneberg_case{937, 80, 1, 1}})
        expect_placed_through_pair_cuts(c);
}

// Sketches with several standing pair cuts where the giving ends of one cut
// lie on the taking side of a cut listed after it: the solving order puts
// each taking side after the ends that give it its value, and each merged
// node after both its sides, whatever order the cuts are listed in. (When
// the later cut's side was moved after its own giving ends, it carried the
// earlier cut's giving ends past that cut's taking side, which then read a
// pair value from unsolved geometry: 1,006 and 1,068 of 1,196 distances
// ended off.)
TEST(cluster_merge, a_taking_side_is_solved_after_the_giving_ends_a_later_cut_carries)
{
    for (const henneberg_case c : {henneberg_case{56, 600, 1, 6}, henneberg_case{267, 600, 2, 8}})
        expect_placed_through_pair_cuts(c);
}

// A sketch with a pair cut whose replicas' sources lie on the side another
// cut's merged node moves (seed 966 at 127 points: cut {5, 7}, then {31, 29}
// with p29 and p31 on the {5, 7} side): the fitting merged node is solved
// after the mover, so its side is fitted onto where the sources end. (Solved
// first, it fitted its side onto the sources before they moved, and six
// distances at 29 and 31 ended up to 1e-3 off.)
TEST(cluster_merge, a_merged_node_whose_sources_another_cut_moves_is_solved_after_it)
{
    expect_placed_through_pair_cuts(henneberg_case{966, 127, 1, 4});
}

// A declined pair cut at a fixed point and a free one is not oriented to
// stand: with it, the side's copy of the fixed point was held by the pair
// alone, and twelve points of the sketch read under defined although every
// distance held. The sketch is solved as without it.
TEST(cluster_merge, a_declined_pair_cut_at_fixed_geometry_is_not_oriented_to_stand)
{
    expect_placed_through_pair_cuts(henneberg_case{574, 80, 1, 0});
}

// Sketches whose pass plans two pair cuts at one fixed point, the inner on
// the outer's side (cuts at the fixed pair {p0, p1} and at {p1, p3}, {p0,
// p3} or {p1, p4} below it). The inner cut is made first and declines at
// commit; with the outer cut made as well, the inner's undo folded its
// replica of the fixed point, which holds distances of the outer side, into
// the fixed point instead of the outer cut's replica: those distances ended
// about 4e-4 off and every point was left where drawn, not changed (in the
// third, 3 distances ended off, reported solved). The outer cut is not made
// and the sketches solve as on the numeric road.
TEST(cluster_merge, no_pair_cut_is_made_at_a_fixed_point_a_cut_on_its_side_was_made_at)
{
    for (const henneberg_case c :
         {henneberg_case{2033, 68, 0, 1}, henneberg_case{1242, 63, 1, 1}, henneberg_case{289, 106, 1, 0}}) {
        expect_placed_through_pair_cuts(c);
        expect_solved_on_the_numeric_road(c);
    }
}

// Sketches with nested pair cuts: in 1387 a second merge call cuts inside
// the side of the first call's cut (its replicas were once solved after its
// merged node, and every point was left where drawn); in 1501 one call makes
// three nested cuts and the outer two decline (every distance once ended
// off). They are placed through their pair cuts with no numeric part, as on
// the numeric road.
TEST(cluster_merge, nested_pair_cuts_of_one_or_two_merge_calls_solve_as_on_the_numeric_road)
{
    for (const henneberg_case c : {henneberg_case{1387, 88, 0, 2}, henneberg_case{1501, 110, 0, 1}}) {
        expect_placed_through_pair_cuts(c);
        expect_solved_on_the_numeric_road(c);
    }
}

// Sketches where a pass leaves a kept piece uncut on the side of a pair cut
// it makes (a piece of only its pair's own distance at {p155, p151} below
// the cut at {p148, p151}, or pieces whose cut would replicate one node): the
// piece's distances at the cut nodes once stayed there and held the cut-off
// side to the rest, so the merged node could not fit it and every point was
// left where drawn, not changed. The cut takes them along, and the sketches
// solve as on the numeric road.
TEST(cluster_merge, a_pair_cut_takes_the_uncut_pieces_on_its_side_along)
{
    const henneberg_case cases[] = {{258, 154, 1, 1}, {435, 161, 0, 1}, {979, 159, 1, 1}, {1016, 189, 0, 1}};
    for (const henneberg_case& c : cases)
        expect_placed_through_pair_cuts(c);
    for (const henneberg_case& c : {cases[0], cases[1]})
        expect_solved_on_the_numeric_road(c);
}

// A sketch whose second merge call finds a pair cut ({p339, p343}) of a
// side that holds the replicas of a standing cut ({p332, p336}, whose value
// the side takes): both merged nodes would move that side, each onto its
// own sources, so the one solved last undid the other's fit. The cut is not
// made, and the side joins the part it hangs on. (Made, the side took both
// pair values while the count read it short of one: its numeric part failed
// and 10 distances ended off; once the count read the taken value, the
// side gave the second value, and 4 distances ended off, read solved.)
TEST(cluster_merge, no_pair_cut_is_made_of_a_side_that_holds_a_standing_cuts_replicas)
{
    expect_placed_through_pair_cuts(henneberg_case{140, 511, 1, 7});
}

// A sketch where pair cuts are oriented while a cut beside them holds their
// sides small (seed 1056 at 400 points: {p133, p130} and {p287, p290} while
// the cut at {p295, p292} is made), and that cut is then declined and
// undone: their sides now reach what lay behind it and are no longer exactly
// rigid with the pair values they take. They are undone as well (and
// {p311, p312}, whose side the first two then no longer bound), and the
// sketch is placed through the cuts that still hold and those the next
// merge call makes again.
TEST(cluster_merge, a_pair_cut_whose_side_an_undone_cut_enlarges_is_undone_too)
{
    expect_placed_through_pair_cuts(henneberg_case{1056, 400, 0, 3});
}

// Sketches whose pass makes two pair cuts at one free point, the inner on
// the outer's side: seed 2189 {p200, p202} inside {p200, p194}, 1915 {p31,
// p33} inside {p31, p26}, 764 (800 points) {p601, p598} inside {p596,
// p598}. The inner cut declines at commit while the outer one stands, and
// its undo folds its replica of the shared point into the outer cut's
// replica, which stands for the point on that side. (Folded into the point
// itself, on the rest's side, the inner side's distances held the outer
// side to the rest: the outer side's count then read the whole part and the
// outer cut was undone as well, and in 764 four more cuts oriented on the
// sides it had bounded.) The outer cuts stand, and the sketches are placed
// at their designed places, where the numeric road puts them too.
TEST(cluster_merge, an_inner_pair_cut_undone_inside_an_outer_cut_at_one_point_folds_into_its_replica)
{
    for (const henneberg_case c : {henneberg_case{2189, 284, 0, 2, 1}, henneberg_case{1915, 346, 0, 2, 1},
                                   henneberg_case{764, 800, 2, 6, 1}})
        expect_placed_through_pair_cuts(c);
}

// A sketch whose first pass cuts {p14, p11} off with p15, p16 and p17, and
// {p23, p14} off with p20-p22, and whose second pass then finds p17 an
// articulation node: its side beyond p17 is p15, p16 and the first cut's
// replicas (p23 joins p17 to the rest, through the second cut's pair at
// p14). A single cut of that side is not made: the pair node would fit it
// onto p14 and p11 and the single node onto p17; and once the first cut was
// undone the side held everything on the fixed points, which the single
// node then moved onto p17. (Made, the evaluation ended with every point
// not changed and every distance off; at every size above 24 the same.)
// The sketch solves in closed form as on the numeric road.
TEST(cluster_merge, no_single_cut_is_made_of_a_side_that_holds_another_cuts_replicas)
{
    for (const henneberg_case c : {henneberg_case{5976, 24, 0, 1}, henneberg_case{5976, 60, 0, 1}}) {
        expect_placed_through_pair_cuts(c);
        expect_solved_on_the_numeric_road(c);
    }
}

// A sketch whose pair node {p184, p182} fits its side onto two sources
// that the cut at {p179, p176} moves with its own side (seed 1016 at 226
// points): the fitter is solved after the mover. Only p183 waited for the
// fitter on the way from the fitter to the mover (it hangs on the fitter's
// taking side, which the fitter does not move, and not on the side it
// moves), which kept the fitter first; p183 no longer waits for it. (Fitted
// first, the side stayed where the sources were before the move: five
// distances at p182 and p184 ended about 3e-4 off, read solved.)
TEST(cluster_merge, a_fitter_goes_after_its_sources_mover_where_only_geometry_off_its_moved_side_waits_for_it)
{
    expect_placed_through_pair_cuts(henneberg_case{1016, 226, 1, 5});
}

// A sketch with a larger share of edge splits (seed 69, 284 points, 0.6)
// with cuts nested at a shared node: {p98, p103} lies on the side of
// {p86, p88}, and {p105, p103} fits its side onto p105 (on the side
// {p98, p103} moves) and p103. The first order had {p98, p103} before
// {p105, p103}, so no arc was taken for them; the arc that was to put
// {p86, p88} before {p98, p103} was taken, the order was made again, and
// {p98, p103} went after {p105, p103} and {p86, p88}. A mover already before
// its fitter now stays before it (where that closes no circle), the arc for
// {p86, p88} would close one and is not taken (the move of {p86, p88}
// carries the two nested sides along), and the sketch solves as on the
// numeric road, every point at its designed place. (Made
// again, the order left {p105, p103}'s side off p105, and the late fit of
// {p98, p103} reached its own sources through the pair constraint of
// {p105, p103}: every distance ended off, every point not changed.)
TEST(cluster_merge, a_mover_already_before_its_fitter_stays_before_it_when_the_order_is_made_again)
{
    expect_placed_through_pair_cuts(henneberg_case{69, 284, 2, 5, 1, 0.6});
}

// An edge-split sketch (69/284 at 0.6) solved, with five standing pair cuts
// whose movers and fitters nest.
namespace {
struct nested_cut_sketch {
    nested_cut_sketch()
    {
        f.scale(0.1);
        s.solve_numerically(f, points, distances);
    }
    system_core& core() { return *s.system->core(); }

    point_sketch f = henneberg_sketch(284, 69, 0.6);
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
};
}  // namespace

// The walks of the solving order, of the moved sides and of the side counts
// meet their nodes through a mark bit while one is free, else through a set
// of their own: with every bit held they read the same on a sketch whose
// movers and fitters nest (69/284 at 0.6, five standing pair cuts), and
// they leave the mark word as they found it.
TEST(cluster_merge, the_solving_order_and_the_side_counts_read_the_same_with_every_mark_bit_held)
{
    nested_cut_sketch n;
    system_core& core = n.core();
    system_context_guard guard(core.state_record());
    g_node_list& placed = core.work_lists[1];
    struct reading {
        std::vector<g_node*> order;
        std::vector<std::vector<g_node*>> sides;
        std::vector<int> holds;
        std::size_t over_defined;
    };
    auto read = [&] {
        reading r{solving_order(placed), {}, {}, over_defined_waiting_parts(placed).size()};
        const placed_order index(placed);
        for (std::size_t at = 0; at < index.nodes.size(); ++at)
            if (auto* p = dynamic_cast<merged_pair_node*>(index.nodes[at])) {
                r.sides.push_back(index.moved_side(at));
                r.holds.push_back(p->orientation_holds());
            }
        return r;
    };
    const reading free_bits = read();
    ASSERT_GE(free_bits.sides.size(), 5u);
    EXPECT_EQ(core.state_record()->mark_word, 0u);
    core.state_record()->mark_word = 0x3fff;
    const reading held = read();
    EXPECT_EQ(core.state_record()->mark_word, 0x3fffu);
    core.state_record()->mark_word = 0;
    EXPECT_EQ(held.order, free_bits.order);
    EXPECT_EQ(held.sides, free_bits.sides);
    EXPECT_EQ(held.holds, free_bits.holds);
    EXPECT_EQ(held.over_defined, free_bits.over_defined);
    placed.for_each([&](node_link* n) { EXPECT_EQ(n->marks, 0u); });
}

// The real pass solves in the order the perturbed pass made of the same
// list (the sides before their merged nodes, as a fresh order reads them)
// and ends bit for bit where a real pass after a new preparation (which drops
// the kept order) ends. The sketch: 69/284 at 0.6, five standing pair cuts.
TEST(cluster_merge, the_real_pass_solves_in_the_order_the_perturbed_pass_made)
{
    auto passes = [&](int fresh) {
        nested_cut_sketch n;
        system_core& core = n.core();
        system_context_guard guard(core.state_record());
        g_node_list& placed = core.work_lists[1];
        EXPECT_EQ(core.pass_order_kept, 0);
        std::vector<double> at;
        if (!(core.set_node_transform_mode(2) >= 0 && core.clear_pass_marks() && core.perturb(0) &&
              core.solve_nodes(1, 0))) {
            ADD_FAILURE() << "perturbed pass";
            return at;
        }
        EXPECT_EQ(core.pass_order_kept, 1);
        EXPECT_EQ(core.pass_order_changes, placed.changes());
        EXPECT_EQ(core.pass_order, solving_order(placed));
        EXPECT_GE(std::count_if(core.pass_order.begin(), core.pass_order.end(),
                                [](g_node* g) { return g->is_merged(); }),
                  5);
        if (fresh) {
            EXPECT_TRUE(core.prepare_solving());
            EXPECT_EQ(core.pass_order_kept, 0);
            EXPECT_TRUE(core.pass_order.empty());
        }
        EXPECT_TRUE(core.set_node_transform_mode(1) >= 0 && core.clear_pass_marks() && core.solve_nodes(0, 0));
        EXPECT_EQ(core.pass_order_kept, 0);
        EXPECT_TRUE(core.pass_order.empty());
        for (g_node* p : n.points) {
            vector2 a;
            p->frustum()->position(a, 1);
            at.insert(at.end(), {a.x, a.y});
        }
        return at;
    };
    const std::vector<double> kept = passes(0);
    ASSERT_EQ(kept.size(), 2 * 284u);
    EXPECT_EQ(kept, passes(1));
}

// The perturbed pass's solving order reads the placed nodes and the moved
// sides its starts were read from, before the perturbation moved anything:
// that order is the one a fresh reading of the perturbed sketch makes, the
// kept sides are the ones a fresh reading walks, and another list is not
// read from them. The sketch: 69/284 at 0.6, five standing pair cuts.
TEST(cluster_merge, the_perturbed_pass_orders_the_list_by_the_sides_its_starts_read)
{
    nested_cut_sketch n;
    system_core& core = n.core();
    system_context_guard guard(core.state_record());
    g_node_list& placed = core.work_lists[1];
    ASSERT_TRUE(core.set_node_transform_mode(2) >= 0 && core.clear_pass_marks() && core.perturb(0));
    ASSERT_TRUE(core.side_starts);
    const placed_order* kept = core.side_starts->order_of(placed);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(core.side_starts->order_of(core.work_lists[2]), nullptr);
    const placed_order fresh(placed);
    ASSERT_EQ(kept->nodes, fresh.nodes);
    int sides = 0;
    for (std::size_t at = 0; at < fresh.nodes.size(); ++at)
        if (fresh.nodes[at]->is_merged()) {
            EXPECT_EQ(kept->moved_side(at), fresh.moved_side(at)) << at;
            EXPECT_EQ(kept->moved_places(at), fresh.moved_places(at)) << at;
            ASSERT_EQ(fresh.moved_places(at).size(), fresh.moved_side(at).size());
            for (std::size_t k = 0; k < fresh.moved_side(at).size(); ++k)
                EXPECT_EQ(fresh.moved_places(at)[k], fresh.listed(fresh.moved_side(at)[k]));
            sides += !fresh.moved_side(at).empty();
        }
    EXPECT_GE(sides, 5);
    const std::vector<g_node*> order = solving_order(placed);
    EXPECT_EQ(solving_order(placed, kept), order);
    EXPECT_TRUE(core.solve_nodes(1, 0));
    EXPECT_EQ(core.pass_order, order);
}

// How many free points of the sketch end the perturbed pass anywhere but
// exactly where they end the real pass (both passes of a trial evaluation,
// read before anything reports them), and how many merged pair nodes placed
// it.
std::pair<int, int> points_the_passes_part(const point_sketch& f)
{
    sketch_builder s;
    SOLVuseNumericalSolving(s.system, 1);
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    s.add_point_sketch(f.drawn, f.links, points, distances);
    system_core& core = *s.system->core();
    system_context_guard guard(core.state_record());
    if (!core.trial_evaluation())
        return {-1, -1};
    auto place = [&](g_node* g, int pass) {
        core.set_node_transform_mode(pass);
        vector2 p;
        g->frustum()->position(p, 1);
        return p;
    };
    int apart = 0;
    for (std::size_t i = 2; i < points.size(); ++i) {
        const vector2 perturbed = place(points[i], 2);
        const vector2 real = place(points[i], 1);
        if (perturbed.x != real.x || perturbed.y != real.y)
            ++apart;
    }
    core.set_node_transform_mode(1);
    int pairs = 0;
    core.work_lists[1].for_each([&](node_link* n) { pairs += dynamic_cast<merged_pair_node*>(static_cast<g_node*>(n)) != nullptr; });
    return {apart, pairs};
}

// The perturbed pass starts the points of a side that a merged pair node
// fits where the real pass starts them, but for what the side's frame does
// not give them: the side is solved and fitted from the same inputs, and
// ends where the real pass ends it to the last bit, numeric parts that keep
// their shape on such sides included. (Started from the perturbed places,
// the fits left the passes apart by rounding, 1e-16 at the first cut side,
// that a long chain of cuts grew past res_linear: at 10,000 and 20,000
// points thousands of points read under defined with every distance
// holding.) A sketch with one distance fewer still reads under defined.
TEST(cluster_merge, the_perturbed_pass_ends_a_fitted_side_exactly_where_the_real_pass_does)
{
    for (const henneberg_case c : {henneberg_case{1, 600, 0, 1}, henneberg_case{12, 600, 0, 1},
                                   henneberg_case{16, 300, 1, 1}}) {
        SCOPED_TRACE(c.seed);
        point_sketch f = henneberg_sketch(c.n, c.seed, 0.2);
        f.scale(0.1);
        const std::pair<int, int> parted = points_the_passes_part(f);
        EXPECT_GE(parted.second, c.pairs_at_least);
        EXPECT_EQ(parted.first, 0);
    }
}

// A point joined by one distance to a point on a side that a merged pair
// node fits turns about it: the perturbed pass, which starts that side
// where the real pass starts it, still moves the point, so it alone reads
// under defined.
TEST(cluster_merge, a_point_hanging_by_one_distance_on_a_fitted_side_reads_under_defined)
{
    point_sketch f = henneberg_sketch(600, 1, 0.2);
    f.scale(0.1);
    // A point of a fitted side that is no replica.
    int on_side = -1;
    {
        sketch_builder s;
        std::vector<g_node*> points;
        std::vector<d_node*> distances;
        s.solve_numerically(f, points, distances);
        const placed_order order(s.system->core()->work_lists[1]);
        for (std::size_t at = 0; at < order.nodes.size() && on_side < 0; ++at)
            if (dynamic_cast<merged_pair_node*>(order.nodes[at]))
                for (g_node* x : order.moved_side(at)) {
                    auto it = std::find(points.begin(), points.end(), x);
                    if (it != points.end() && on_side < 0)
                        on_side = static_cast<int>(it - points.begin());
                }
    }
    ASSERT_GE(on_side, 2);
    const family_point& p = f.designed[on_side];
    f.designed.push_back({p.x + 0.05, p.y + 0.02});
    f.drawn.push_back({p.x + 0.051, p.y + 0.021});
    f.link_points(static_cast<int>(f.designed.size()) - 1, on_side);
    sketch_builder s;
    std::vector<g_node*> points;
    std::vector<d_node*> distances;
    s.solve_numerically(f, points, distances);
    expect_every_distance_solved(s, f, points, distances, {points.size() - 1});
}

// A sketch with a larger share of edge splits (seed 225, 539 points, 0.4)
// whose cut {p377, p380} was made before the geometry that hangs on both its
// sides was placed: p386 and p392, joined to its taking side, are held after
// its merged node, and p389, p393 and what follows were placed from them.
// What was placed from such geometry waits for it: the sketch is placed
// through its seven cuts, every distance holding. (By their places alone,
// p389 to p394 were solved before p386 and p392, from where those were
// drawn: every distance of the sketch ended off, every point not changed,
// while the numeric road solved it.)
TEST(cluster_merge, geometry_placed_from_geometry_held_after_a_merged_node_waits_for_it)
{
    expect_placed_through_pair_cuts(henneberg_case{225, 539, 4, 7, 1, 0.4});
}

// A pair node that has placed its side while its replica and source part
// (one of them moved after the fit): the report marks its ends not
// consistent; with every replica on its source it marks nothing.
TEST(cluster_merge, a_pair_node_whose_replicas_end_off_their_sources_reports_them_not_consistent)
{
    triangle_strip t(6);
    EXPECT_EQ(t.merge(), 1);
    const std::vector<g_node*> order = solving_order(t.core().work_lists[1]);
    merged_pair_node* pair = nullptr;
    for (g_node* g : order)
        if (auto* p = dynamic_cast<merged_pair_node*>(g))
            if (!pair && p->first_replicated && p->second_replicated)
                pair = p;
    ASSERT_NE(pair, nullptr);
    // As solved: the pair node and its ends.
    pair->status = 9;
    for (g_node* g : {pair->first, pair->second, pair->first->source_node(), pair->second->source_node()})
        g->status = 9;
    EXPECT_EQ(pair->replicas_on_sources(), 1);
    EXPECT_EQ(report_parted_replicas(order), 0);
    transform2 shift;
    shift.set_translation(vector2(0.01, 0.0));
    pair->first->move_geometry(shift);
    EXPECT_EQ(pair->replicas_on_sources(), 0);
    EXPECT_EQ(report_parted_replicas(order), 1);
    EXPECT_EQ(pair->first->status, 5);
    EXPECT_EQ(pair->first->source_node()->status, 5);
}

// Small sketches of points and circles (each circle held apart from its
// neighbours by distances between the curves, its radius by a dimension or
// equal to an earlier circle's), on the two fixed points (0, 0) and (1, 0),
// solved by the merge and by the numeric path alone.
struct circle_cut_sketch {
    struct spot {
        double x, y;
        double radius;  // 0 for a point
        int equal_to;   // -1: the radius held by a dimension
    };
    struct link {
        int a, b;
    };
    const char* name;
    std::vector<spot> spots;
    std::vector<link> links;
};

struct circle_cut_result {
    std::vector<double> values;  // x, y, radius of each geometry
    std::vector<int> statuses;   // each geometry's, then each constraint's
    double worst = 0.0;          // the largest residual of a constraint read solved
};

circle_cut_result solve_circle_cut_sketch(const circle_cut_sketch& c, int numeric_path)
{
    sketch_builder s;
    s.system->core()->skip_pass_end_composites = numeric_path;
    SOLVuseNumericalSolving(s.system, 1);
    std::vector<g_node*> g;
    for (std::size_t i = 0; i < c.spots.size(); ++i) {
        const circle_cut_sketch::spot& p = c.spots[i];
        // Drawn a little off, radii too.
        const double dx = i < 2 ? 0.0 : 0.004 * std::cos(3.0 * static_cast<double>(i));
        const double dy = i < 2 ? 0.0 : 0.004 * std::sin(5.0 * static_cast<double>(i));
        g.push_back(p.radius > 0.0 ? s.add_circle(p.x + dx, p.y + dy, p.radius * 1.015)
                                   : s.add_point(p.x + dx, p.y + dy));
    }
    s.fix(g[0]);
    s.fix(g[1]);
    std::vector<d_node*> distances;
    std::vector<r_node*> radii;
    std::vector<d_node*> equal;
    for (std::size_t i = 0; i < c.spots.size(); ++i) {
        const circle_cut_sketch::spot& p = c.spots[i];
        if (p.radius > 0.0 && p.equal_to < 0)
            radii.push_back(s.radius(g[i], p.radius));
        else if (p.radius > 0.0)
            equal.push_back(s.constrain(ZEM_EQUAL_RADIUS, g[static_cast<std::size_t>(p.equal_to)], g[i]));
    }
    auto gap = [&](int a, int b) {
        const circle_cut_sketch::spot& p = c.spots[static_cast<std::size_t>(a)];
        const circle_cut_sketch::spot& q = c.spots[static_cast<std::size_t>(b)];
        return std::hypot(p.x - q.x, p.y - q.y) - p.radius - q.radius;
    };
    for (const circle_cut_sketch::link& l : c.links)
        distances.push_back(s.distance(g[static_cast<std::size_t>(l.a)], g[static_cast<std::size_t>(l.b)], gap(l.a, l.b)));
    s.evaluate();
    circle_cut_result r;
    auto at = [&](std::size_t i, double& x, double& y, double& radius) {
        if (c.spots[i].radius > 0.0) {
            const circle& k = s.record<circle>(i);
            x = k.x, y = k.y, radius = k.radius;
        } else {
            const point& p = s.record<point>(i);
            x = p.x, y = p.y, radius = 0.0;
        }
    };
    for (std::size_t i = 0; i < g.size(); ++i) {
        double x, y, radius;
        at(i, x, y, radius);
        r.values.insert(r.values.end(), {x, y, radius});
        r.statuses.push_back(s.status(g[i]));
    }
    auto solved = [&](int status, double residual) {
        r.statuses.push_back(status);
        if (status == D_SOLVED)
            r.worst = std::max(r.worst, residual);
    };
    for (std::size_t k = 0; k < distances.size(); ++k) {
        const circle_cut_sketch::link& l = c.links[k];
        double ax, ay, ar, bx, by, br;
        at(static_cast<std::size_t>(l.a), ax, ay, ar);
        at(static_cast<std::size_t>(l.b), bx, by, br);
        solved(s.status(distances[k]), std::fabs(std::hypot(ax - bx, ay - by) - ar - br - gap(l.a, l.b)));
    }
    std::size_t dimension = 0, tie = 0;
    for (std::size_t i = 0; i < c.spots.size(); ++i) {
        const circle_cut_sketch::spot& p = c.spots[i];
        if (p.radius <= 0.0)
            continue;
        double x, y, radius;
        at(i, x, y, radius);
        if (p.equal_to < 0) {
            solved(s.status(radii[dimension++]), std::fabs(radius - p.radius));
        } else {
            double ex, ey, er;
            at(static_cast<std::size_t>(p.equal_to), ex, ey, er);
            solved(s.status(equal[tie++]), std::fabs(radius - er));
        }
    }
    return r;
}

// Circles at the nodes a separation pair cut is made at. Their replicas
// take the circles' radii from the circles themselves (read once the rest
// that holds the circle is solved), and the circles keep their radius
// freedom for the rest's radius dimensions and equal radii: the sketches
// solve as on the numeric path, every geometry well defined, every
// constraint solved and holding. (The cut made each circle and its replica
// a circle of fixed radius: the circle's radius dimension read not
// consistent and the cut nodes over defined. And a cut-off side rigid by
// itself, which would give the pair's value and so be solved before the
// rest, read its replica's radius before the rest had solved it: the
// radius dimension read not consistent and the side under defined.)
TEST(cluster_merge, circles_at_a_pair_cut_take_their_radius_into_the_cut_off_side)
{
    const std::vector<circle_cut_sketch::spot> row = {
        {0.0, 0.0, 0.0, -1},         {1.0, 0.0, 0.0, -1},        {1.4512, 0.6747, 0.0568, -1},
        {2.2689, 0.0595, 0.0, -1},   {2.6054, 0.2795, 0.0568, 2}, {2.9318, -0.3522, 0.0, -1}};
    std::vector<circle_cut_sketch::spot> own_radius(row.begin(), row.begin() + 5);
    own_radius[4] = {2.6054, 0.2795, 0.0972, -1};
    const circle_cut_sketch cases[] = {
        {"a point hanging on two circles, one radius equal to the other's", row,
         {{2, 1}, {3, 2}, {3, 0}, {4, 2}, {4, 0}, {4, 3}, {5, 2}, {5, 4}}},
        {"a side rigid by itself on a fixed point and a circle", own_radius,
         {{2, 1}, {3, 2}, {3, 0}, {4, 2}, {4, 0}, {4, 3}}},
    };
    for (const circle_cut_sketch& c : cases) {
        SCOPED_TRACE(c.name);
        const circle_cut_result merged = solve_circle_cut_sketch(c, 0);
        const circle_cut_result numeric = solve_circle_cut_sketch(c, 1);
        EXPECT_EQ(merged.statuses, numeric.statuses);
        for (std::size_t i = 2; i < c.spots.size(); ++i)
            EXPECT_EQ(merged.statuses[i], G_WELL_DEFINED) << "geometry " << i;
        for (std::size_t k = c.spots.size(); k < merged.statuses.size(); ++k)
            EXPECT_EQ(merged.statuses[k], D_SOLVED) << "constraint " << k - c.spots.size();
        EXPECT_LT(merged.worst, 1e-8);
        EXPECT_LT(numeric.worst, 1e-8);
        for (std::size_t v = 0; v < merged.values.size(); ++v)
            EXPECT_NEAR(merged.values[v], numeric.values[v], 1e-8) << "value " << v;
    }
}

// A side hanging on one circle of the rest (the side free to turn about
// the circle), the circle's radius held on the rest: by its own dimension,
// or equal to a circle of the rest; or tied to a circle of the side by an
// equal radius (that circle's dimension holding both, or the hinge's own
// dimension). Both roads agree: every constraint solved and holding, the
// rest well defined, the side under defined.
// Held on the rest, the side is cut off at the circle, and the circle's
// replica takes the circle's radius as the side is solved, so the side is
// solved after what solves the circle. (The side's numeric part was solved
// first: it read the radius where the circle was drawn, and the side's
// distances to the circle, read solved, ended off by the radius's error, up
// to 7e-4.) Tied to the side, the equal radius joins the sides besides the
// circle and is no constraint of the cut-off piece: no cut is made there.
// (The cut made, the replica shared the equal radius label as well as
// taking the radius through its help r_node, the group of equal radii had
// two holders, and the side read over-defined: its radius dimensions not
// consistent, nothing changed.)
TEST(cluster_merge, a_side_hanging_on_one_circle_is_solved_after_the_circle)
{
    struct row {
        unsigned seed;
        int hinge_held;
        int singles;
    };
    for (const row r : {row{21, 0, 1}, row{33, 0, 1}, row{21, 2, 1}, row{33, 2, 1}, row{21, 1, 0}, row{33, 1, 0},
                        row{21, 3, 0}, row{33, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "seed " << r.seed << ", radius held " << r.hinge_held);
        circle_hinged_sketch merged(12, 20, r.seed, r.hinge_held, 0), numeric(12, 20, r.seed, r.hinge_held, 1);
        int singles = 0;
        for (merged_cluster_node* m : merged_nodes(merged.s.system->core()->work_lists[1]))
            singles += dynamic_cast<merged_single_node*>(m) != nullptr;
        EXPECT_EQ(singles, r.singles);
        EXPECT_EQ(compare_circle_roads(merged, numeric), "");
        int unsolved = 0, off = 0, rest = 0, side = 0;
        for (const circle_sketch_record::held& c : merged.constraints) {
            unsolved += merged.status(c) != D_SOLVED;
            off += !(merged.residual(c) < 1e-8);
        }
        for (std::size_t i = 2; i < merged.g.size(); ++i)
            (i < 12 ? rest : side) += merged.s.status(merged.g[i]) == (i < 12 ? G_WELL_DEFINED : G_UNDER_DEFINED);
        EXPECT_EQ(unsolved, 0);
        EXPECT_EQ(off, 0);
        EXPECT_EQ(rest, 10);
        EXPECT_EQ(side, 19);
    }
}

// Henneberg sketches with edge splits and one distance left out, whose part
// that no construction places holds the sketch's freedom near its far end.
// The pair cut nearest that end cuts off a side that is under defined even
// with its pair's value, while the rest is rigid by itself: the side takes
// the value and keeps its freedom, and the cut stands. The sketch is placed
// through its cuts, the numeric parts no larger than the pieces no cut
// splits (8 and 10 members): every distance holds and reads solved, and
// exactly the points the freedom moves (an infinitesimal flex at the
// designed places, computed outside) read under defined. (The cut was
// declined, and every cut whose side then reached the freedom was undone in
// turn: the whole part, 22 and 61 points, went to one numeric part, which
// beyond the dense limit was left where it was drawn, non algebraic: seed
// 12 at 10,000 points, 7,749 of them.)
TEST(cluster_merge, a_cut_off_side_holding_the_sketchs_freedom_takes_its_pair_value_and_stands)
{
    struct left_out_case {
        unsigned seed;
        int n;
        long left_out;
        std::vector<std::size_t> under_defined;
        int numeric_members;
    };
    std::vector<std::size_t> tail;
    for (std::size_t i = 70; i < 100; ++i)
        tail.push_back(i);
    const left_out_case cases[] = {{265, 30, 33, {18, 23, 24, 25, 26, 27, 28, 29}, 8}, {50, 100, 137, tail, 10}};
    for (const left_out_case& c : cases) {
        SCOPED_TRACE(c.seed);
        solved_henneberg h(c.seed, c.n, 0.2, c.left_out);
        system_core& core = *h.s.system->core();
        int taking = 0, numeric_members = 0;
        core.work_lists[1].for_each([&](node_link* n) {
            auto* g = static_cast<g_node*>(n);
            if (auto* p = dynamic_cast<merged_pair_node*>(g))
                taking += p->twin() && !p->pair->active && p->twin()->active;
            if (auto* m = dynamic_cast<numeric_cluster_node*>(g))
                numeric_members = std::max(numeric_members, m->subsystem ? m->subsystem->member_count() : 0);
        });
        EXPECT_GE(taking, 1);
        EXPECT_LE(numeric_members, c.numeric_members);
        expect_given_before_taken(core.work_lists[1]);
        expect_every_distance_solved(h.s, h.f, h.points, h.distances, c.under_defined);
        expect_only_standing_cuts_left(h.s, h.points.size());
    }
}

// A hinged circle sketch, by default with the hinge radius equal to a rest
// circle's.
struct hinged_row {
    int rest_n, side_n;
    unsigned seed;
    int hinge_held = 2;
};

// Both roads agree on the sketch, and on the merge road every constraint is
// solved and holds.
void expect_hinged_roads_agree_all_solved(const hinged_row& r)
{
    circle_hinged_sketch merged(r.rest_n, r.side_n, r.seed, r.hinge_held, 0),
        numeric(r.rest_n, r.side_n, r.seed, r.hinge_held, 1);
    EXPECT_EQ(compare_circle_roads(merged, numeric), "");
    int unsolved = 0, off = 0;
    for (const circle_sketch_record::held& c : merged.constraints) {
        unsolved += merged.status(c) != D_SOLVED;
        off += !(merged.residual(c) < 1e-8);
    }
    EXPECT_EQ(unsolved, 0);
    EXPECT_EQ(off, 0);
}

// A side hanging on one circle of a rest on the fixed points, the circle's
// radius equal to a rest circle's. A pair cut's side, read short of just
// its pair's value, takes it from a rest not rigid by itself; a second cut,
// whose side is under defined even with its value, has its rest inside the
// first side, rigid only with the value that side takes. The second side
// does not take its value and keep its freedoms, and both roads agree:
// every constraint solved and holding. (It did: the merge road read 66 and
// 109 of the constraints not consistent, all solved on the numeric road.)
TEST(cluster_merge, a_side_keeps_no_freedoms_with_a_value_from_a_rest_rigid_only_with_a_value_taken_from_a_loose_side)
{
    for (const hinged_row r : {hinged_row{12, 20, 37}, hinged_row{20, 30, 37}}) {
        SCOPED_TRACE(testing::Message() << r.rest_n << " and " << r.side_n << " points, seed " << r.seed);
        expect_hinged_roads_agree_all_solved(r);
    }
}

// A side hanging on one circle of a rest on the fixed points, the circle's
// radius equal to a rest circle's, with a pair cut whose side reads short of
// just its pair's value while it meets another cut still to be oriented,
// and whose own rest is not rigid by itself. The count leaves that other
// cut's pair constraints out, and the side may be rigid by itself with
// them: its orientation waits for that cut, and both roads agree, every
// constraint solved and holding. (The side was oriented to take the value,
// its numeric part could not take it, and the merge road left 137 and 143
// of the constraints unsolved or off, all solved on the numeric road.)
TEST(cluster_merge, a_side_meeting_a_cut_still_to_be_oriented_waits_before_it_takes_a_value_from_a_rest_not_rigid_by_itself)
{
    for (const hinged_row r : {hinged_row{50, 12, 37}, hinged_row{45, 20, 37}}) {
        SCOPED_TRACE(testing::Message() << r.rest_n << " and " << r.side_n << " points, seed " << r.seed);
        expect_hinged_roads_agree_all_solved(r);
    }
}

// A side hanging on one circle of a rest on the fixed points (the hinge's
// radius held by its own dimension, or equal to a rest circle's), where one
// merge call cuts the side at a pair and, deeper inside that cut-off side,
// at a pair sharing one of its nodes. The inner cut's twin, made at the
// shared node, lies on the outer cut-off side and goes with it to the
// outer replica: left at the node, it joined the outer side to its rest,
// the outer fit moved the rest along, and the inner side took a value
// measured across the outer cut before the outer side was fitted. Both
// roads agree, every constraint solved and holding. (The merge road read
// every constraint of the sketch not consistent or not changed.)
TEST(cluster_merge, an_inner_pair_cuts_twin_at_a_node_it_shares_with_an_outer_cut_goes_to_the_outer_side)
{
    for (const hinged_row r : {hinged_row{4, 37, 225, 0}, hinged_row{4, 37, 225, 2}, hinged_row{4, 90, 213, 0}}) {
        SCOPED_TRACE(testing::Message() << r.rest_n << " and " << r.side_n << " points, seed " << r.seed << ", hinge "
                                        << r.hinge_held);
        expect_hinged_roads_agree_all_solved(r);
    }
}

// A side hanging on one circle of a rest on the fixed points, cut by one
// merge call at the circle (a single cut) and, on that side, at a pair of
// the circle and a point. On the single's side the single's replica stands
// for the circle: the pair cut's twin goes there, and when the pair cut is
// undone its replica folds into it, not into the circle. (Folded into the
// circle, part of the side hung on the rest there and the rest on the
// replica; a later call cut the side at a point of it, fitted each part by
// itself, and the merge road read every constraint solved with distances
// up to 7e-4 off.)
TEST(cluster_merge, a_pair_cut_on_a_single_cuts_side_at_its_node_takes_the_singles_replica_for_the_node)
{
    for (const hinged_row r : {hinged_row{4, 98, 222, 0}, hinged_row{4, 98, 222, 2}}) {
        SCOPED_TRACE(testing::Message() << r.rest_n << " and " << r.side_n << " points, seed " << r.seed << ", hinge "
                                        << r.hinge_held);
        expect_hinged_roads_agree_all_solved(r);
    }
}

// A Henneberg sketch (300 points, 0.6 of the steps edge splits) where a
// later merge call cuts inside the cut-off side of a standing pair cut that
// takes its value: that side's fit comes after the inner cuts placed their
// sides, which hang on the moved side only through their rings, and it
// carries them along from their replicas, so every distance is solved and
// holds and every point is well defined.
TEST(cluster_merge, a_fitted_side_carries_the_cut_off_sides_of_the_pair_cuts_made_inside_it)
{
    expect_placed_through_pair_cuts(henneberg_case{69, 300, 2, 2, 0, 0.6});
}

// A Henneberg sketch of 2,000 points with edge splits (seed 60) with the
// distance at nine tenths of its list left out: its freedom moves the last
// 200 points. A merge call cuts it at a pair of free points whose side holds
// a deeper pair cut sharing one of them; the deeper cut's twin goes with the
// outer side to its replica. Every distance holds and reads solved, and
// exactly the points the freedom moves (an infinitesimal flex at the
// designed places, computed outside) read under defined. (Left at the
// shared point, the twin joined the outer side to its rest: 1,668 points
// read non algebraic, and 84 of the moving points well defined.)
TEST(cluster_merge, the_points_a_freedom_moves_past_an_inner_pair_cut_at_an_outer_cuts_node_read_under_defined)
{
    const long left_out = static_cast<long>(static_cast<double>(henneberg_sketch(2000, 60, 0.2).links.size()) * 0.9);
    solved_henneberg h(60, 2000, 0.2, left_out);
    std::vector<std::size_t> moved;
    for (std::size_t i = 1800; i < 2000; ++i)
        moved.push_back(i);
    expect_every_distance_solved(h.s, h.f, h.points, h.distances, moved);
    expect_only_standing_cuts_left(h.s, h.points.size());
}

// Henneberg sketches with edge splits and one distance left out, where a
// merge call cuts at a pair of points whose cut-off side and rest both count
// short of just the pair's distance: the rest is not rigid, while the side
// fixes the pair's distance itself (one of its distances is redundant with
// the pair's ends held; its freedom leaves that distance alone). The side
// gives the value: every distance holds and reads solved, and exactly the
// points the freedom moves (an infinitesimal flex at the designed places,
// computed outside) read under defined. (Oriented to take the value, the
// side met the distance the rest started with, off the one it fixes: its
// fit failed and most distances were left off, 395 at 200 points and 494
// at 400, with 198 and 250 points read not changed or not consistent or,
// rigid, under defined.)
TEST(cluster_merge, a_cut_off_side_fixing_its_pair_distance_gives_it_to_a_rest_short_of_it_as_well)
{
    struct fixing_case {
        unsigned seed;
        int n;
        double split;
        double left_out_share;
        std::vector<std::pair<std::size_t, std::size_t>> moved_ranges;
    };
    const fixing_case cases[] = {{160, 200, 0.6, 0.3, {{61, 62}, {66, 200}}},
                                 {225, 400, 0.4, 0.6, {{240, 241}, {244, 400}}}};
    for (const fixing_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " points, seed " << c.seed);
        const double links = static_cast<double>(henneberg_sketch(c.n, c.seed, c.split).links.size());
        solved_henneberg h(c.seed, c.n, c.split, static_cast<long>(links * c.left_out_share));
        std::vector<std::size_t> moved;
        for (const auto& r : c.moved_ranges)
            for (std::size_t i = r.first; i < r.second; ++i)
                moved.push_back(i);
        expect_every_distance_solved(h.s, h.f, h.points, h.distances, moved);
        expect_only_standing_cuts_left(h.s, h.points.size());
    }
}

}  // namespace

#pragma once
// Sketches for the cluster merge tests: geometry put on the waiting list as a
// resolving pass leaves it, each node its own label class, and a triangle
// hinged at one node on a part tied to the fixed points.

#include "sketch_builder.h"

#include "constructive/composites/cluster_cuts.h"
#include "constructive/composites/merged_cluster_nodes.h"
#include "evaluation/solver_services.h"
#include "model/g_node_list.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A K3,3 framework on two fixed points, which only the numeric step places:
// the corners a[0..2] and b[0..2] drawn slightly off their places (a[0] and
// b[0] fixed where they are), with the distance of every pair across but
// a[0]-b[0] measured between the places. Answers its points, a's then b's.
struct framework_spot {
    double x, y;
};
inline double spot_distance(framework_spot a, framework_spot b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline std::vector<g_node*> add_k33_framework(sketch_builder& s, const framework_spot* a, const framework_spot* b)
{
    std::vector<g_node*> ga, gb;
    for (int i = 0; i < 3; ++i)
        ga.push_back(s.add_point(a[i].x + (i ? 0.01 : 0), a[i].y - (i ? 0.02 : 0)));
    for (int i = 0; i < 3; ++i)
        gb.push_back(s.add_point(b[i].x - (i ? 0.015 : 0), b[i].y + (i ? 0.01 : 0)));
    s.fix(ga[0]);
    s.fix(gb[0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i || j)
                s.distance(ga[static_cast<std::size_t>(i)], gb[static_cast<std::size_t>(j)], spot_distance(a[i], b[j]));
    ga.insert(ga.end(), gb.begin(), gb.end());
    return ga;
}

struct cut_sketch {
    sketch_builder s;
    std::unique_ptr<system_context_guard> guard;

    system_core& core() { return *s.system->core(); }
    g_node* fixed_point(double x, double y)
    {
        g_node* g = s.add_point(x, y);
        s.fix(g);
        return g;
    }
    // Every free node waits, and the given fixed ones too.
    void wait(std::vector<g_node*> fixed_too = {})
    {
        guard = std::make_unique<system_context_guard>(core().state_record());
        std::vector<g_node*> nodes;
        core().geometry_list.for_each([&](node_link* n) {
            auto* g = static_cast<g_node*>(n);
            if (g->fixing == FIXING_FREE)
                nodes.push_back(g);
        });
        for (g_node* g : fixed_too)
            nodes.push_back(g);
        // Each node its own class, as the labelling leaves unrelated nodes.
        int label = 1;
        for (g_node* g : nodes) {
            g->move_to_list(&core().work_lists[2]);
            g->identical_label = g->concentric_label = label++;
        }
    }
    // Nodes on every list the merge touches, and the system's constraints.
    static int count(node_list& list)
    {
        int n = 0;
        list.for_each([&](node_link*) { ++n; });
        return n;
    }
    int all_nodes()
    {
        system_core& c = core();
        return count(c.geometry_list) + count(c.work_lists[0]) + count(c.work_lists[1]) + count(c.work_lists[2]) +
               count(c.fourth_work_list);
    }
    std::uint32_t mark_word() { return core().state_record()->mark_word; }
    int all_constraints() { return count(core().d_node_list) + count(core().internal_d_node_list); }
    // The merge as the end of a resolving pass calls it; with pair_cuts 0
    // it cuts at articulation nodes only.
    int merge(int pair_cuts = 1)
    {
        system_core& c = core();
        const int answer = solver_services::merge_clusters(c.internal_d_node_list, c.internal_r_node_list, c.work_lists[2],
                                                           c.geometry_list, c.work_lists[1], c.fourth_work_list,
                                                           pair_cuts);
        EXPECT_EQ(c.state_record()->mark_word, 0u);
        // Every merged node left behind was committed: both sides of its
        // cut went back to the main list.
        int left = 0;
        c.work_lists[1].for_each([&](node_link* n) {
            if (auto* single = dynamic_cast<merged_single_node*>(static_cast<g_node*>(n))) {
                ++left;
                EXPECT_EQ(single->replica->list(), &c.geometry_list);
                EXPECT_EQ(single->replica->source_node()->list(), &c.geometry_list);
            } else if (auto* pair = dynamic_cast<merged_pair_node*>(static_cast<g_node*>(n))) {
                ++left;
                for (auto [side, replicated] : {std::pair<g_node*, int>{pair->first, pair->first_replicated},
                                                {pair->second, pair->second_replicated}})
                    if (replicated) {
                        EXPECT_EQ(side->list(), &c.geometry_list);
                    }
            }
        });
        EXPECT_EQ(answer, left ? 1 : 0);
        return answer;
    }
    int plan(int mode, std::vector<cluster_decomposition>& out)
    {
        const int accepted = plan_cluster_cuts(core().work_lists[2], mode, out);
        EXPECT_EQ(core().state_record()->mark_word, 0u);
        return accepted;
    }
};

// A triangle p, q, r hinged at one node on a part tied to the fixed points
// f0 and f1; the fixed points wait too, so the search starts at the ground.
// The hinge is a point, a line or an ellipse, held by distances to one or
// both fixed points.
struct hinged_triangle : cut_sketch {
    g_node *f0, *f1, *h, *q, *r;
    explicit hinged_triangle(int hinge_is_line) : hinged_triangle(hinge_is_line ? ZEM_LINE : ZEM_POINT, 2) {}
    hinged_triangle(int hinge_kind, int fixed_partners, int drag_count = 0)
    {
        f0 = fixed_point(0, 0);
        f1 = fixed_point(4, 0);
        h = hinge_kind == ZEM_LINE      ? s.add_line(2, 2, 1, 0.1)
            : hinge_kind == ZEM_ELLIPSE ? s.add_ellipse(2, 2, 1, 0, 0.5, 0.25)
                                        : s.add_point(2, 2);
        s.constrain(ZEM_DISTANCE, h, f0, 2.0);
        if (fixed_partners == 2)
            s.constrain(ZEM_DISTANCE, h, f1, 2.0);
        q = s.add_point(3, 4);
        r = s.add_point(1, 4);
        s.constrain(ZEM_DISTANCE, q, h, 2.0);
        s.constrain(ZEM_DISTANCE, r, h, 2.0);
        s.distance(q, r, 2.0);
        wait({f0});
        if (drag_count) {
            h->ensure_drag_data(0);
            h->set_drag_count(drag_count);
        }
    }
};

// Free triangles p[i], p[i+1], p[i+2] for even i up to n, each sharing one
// corner with the next: a single cut at every shared corner.
struct corner_chain : cut_sketch {
    std::vector<g_node*> p;
    explicit corner_chain(int n)
    {
        for (int i = 0; i <= n; ++i)
            p.push_back(s.add_point(i, i % 2));
        for (int i = 0; i + 2 <= n; i += 2) {
            s.distance(p[i], p[i + 1], 1.0);
            s.distance(p[i + 1], p[i + 2], 1.0);
            s.distance(p[i], p[i + 2], 2.0);
        }
        wait();
    }
};

// Two rigid clusters of two points each, joined through the lines l and m
// only: {l, m} is a separation pair.
struct two_clusters_on_lines : cut_sketch {
    g_node *l, *m, *a, *b, *c, *d;
    two_clusters_on_lines()
    {
        a = s.add_point(0, 1);
        b = s.add_point(1, 2);
        l = s.add_line(0, 0, 1, 0);
        m = s.add_line(0, 0, 0, 1);
        c = s.add_point(4, 1);
        d = s.add_point(5, 3);
        for (g_node* p : {a, b, c, d}) {
            s.constrain(ZEM_DISTANCE, p, l, 1.0);
            s.constrain(ZEM_DISTANCE, p, m, 1.0);
        }
        s.distance(a, b, 1.5);
        s.distance(c, d, 2.0);
    }
};

// A triangulated strip of n free points, point i at distance 1 from points
// i - 1 and i - 2: a pair cut at every inner edge.
struct triangle_strip : cut_sketch {
    std::vector<g_node*> p;
    explicit triangle_strip(int n)
    {
        for (int i = 0; i < n; ++i)
            p.push_back(s.add_point(0.5 * i, i % 2));
        for (int i = 1; i < n; ++i) {
            s.distance(p[i], p[i - 1], 1.0);
            if (i >= 2)
                s.distance(p[i], p[i - 2], 1.0);
        }
        wait();
    }
};

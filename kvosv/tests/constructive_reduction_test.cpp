// The end-of-pass reduction into scale and triangle composites: regions of
// unplaced geometry handed to reduce_to_composites as a resolving pass leaves
// them, the composites it makes, and their solve once the region is placed.

#include "sketch_builder.h"

#include "constructive/composites/reduction_nodes.h"
#include "evaluation/solver_services.h"
#include "model/g_node_list.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_state.h"
#include "model/v_node.h"
#include "model/traversal_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double degree = M_PI / 180.0;

// A sketch whose free geometry all waits unplaced, as a resolving pass that
// could place none of it leaves it.
struct reduction_sketch {
    sketch_builder s;
    std::unique_ptr<system_context_guard> guard;

    system_core& core() { return *s.system->core(); }
    // Moves every free node into the waiting list.
    void wait_all()
    {
        guard = std::make_unique<system_context_guard>(core().state_record());
        std::vector<g_node*> free;
        core().geometry_list.for_each([&](node_link* n) {
            auto* g = static_cast<g_node*>(n);
            if (g->fixing == FIXING_FREE)
                free.push_back(g);
        });
        for (g_node* g : free)
            g->move_to_list(&core().work_lists[2]);
    }
    // ... and runs the reduction.
    int reduce()
    {
        wait_all();
        return solver_services::reduce_to_composites(core().work_lists[2], core().geometry_list,
                                                     core().work_lists[1], core().next_node_number);
    }
    std::vector<g_node*> composites()
    {
        std::vector<g_node*> out;
        core().work_lists[1].for_each([&](node_link* n) {
            auto* g = static_cast<g_node*>(n);
            if (g->composite_kind() == 1 || g->composite_kind() == 2)
                out.push_back(g);
        });
        return out;
    }
    // The region as the next pass leaves it: every node placed (well defined).
    void place_all(int status = 8)
    {
        for (g_node_list* list : {&core().geometry_list, &core().work_lists[2]})
            list->for_each([&](node_link* n) {
                auto* g = static_cast<g_node*>(n);
                if (g->fixing == FIXING_FREE)
                    g->status = status;
            });
    }
    double measured(d_node* d)
    {
        double v = 0.0;
        EXPECT_EQ(d->measure(&v), 1);
        return v;
    }
    std::uint32_t mark_word() { return core().state_record()->mark_word; }
};

// A triangle of three free lines through three free points, its angles given
// and one side a distance: rigid up to scale.
struct scale_triangle : reduction_sketch {
    g_node *l1, *l2, *l3, *a, *b, *c;
    d_node *ab, *angle12, *angle13;
    explicit scale_triangle(double side)
    {
        l1 = s.add_line(0, 0, 1, 0);
        l2 = s.add_line(10, 0, -0.5, std::sqrt(3.0) / 2);
        l3 = s.add_line(0, 0, 0.5, std::sqrt(3.0) / 2);
        a = s.add_point(0, 0);
        b = s.add_point(10, 0);
        c = s.add_point(5, 5 * std::sqrt(3.0));
        for (auto [p, l] : {std::pair{a, l1}, {a, l3}, {b, l1}, {b, l2}, {c, l2}, {c, l3}})
            s.constrain(ZEM_COINCIDENT, p, l);
        angle12 = s.angle(l1, l2, 120 * degree);
        angle13 = s.angle(l1, l3, 60 * degree);
        ab = s.distance(a, b, side);
    }
};

TEST(reduction, a_region_rigid_up_to_scale_becomes_one_dimension_scale_node)
{
    scale_triangle t(12.0);
    ASSERT_EQ(t.reduce(), 1);
    const std::vector<g_node*> made = t.composites();
    ASSERT_EQ(made.size(), 1u);
    auto* node = dynamic_cast<dimension_scale_node*>(made[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->driver_constraint(), t.ab);
    EXPECT_EQ(node->status, 7);
    EXPECT_EQ(t.ab->status, 7);  // absorbed: out of the analysis
    EXPECT_TRUE(t.ab->first_entry->hidden);
    for (g_node* g : {t.l1, t.l2, t.l3, t.a, t.b, t.c})
        EXPECT_EQ(g->composite, node);
    // The driver's ends went through the requeue (not resolvable yet, so
    // back to the waiting list); the rest waits where it was.
    for (g_node* g : {t.a, t.b, t.c})
        EXPECT_EQ(g->list(), &t.core().work_lists[2]);
    EXPECT_EQ(t.mark_word(), 0u);

    t.place_all();
    const double angles[2] = {t.measured(t.angle12), t.measured(t.angle13)};
    EXPECT_EQ(node->solve_cluster(1, 1, 1), 1);
    EXPECT_EQ(node->status, 9);
    EXPECT_FALSE(t.ab->first_entry->hidden);
    EXPECT_NEAR(t.measured(t.ab), 12.0, 1e-9);
    EXPECT_NEAR(t.measured(t.angle12), angles[0], 1e-12);
    EXPECT_NEAR(t.measured(t.angle13), angles[1], 1e-12);
    EXPECT_EQ(node->moved, 1);
    EXPECT_EQ(t.mark_word(), 0u);
}

// How the solve of a dimension scale node ends by the distance's target.
struct scale_case {
    const char* what;
    double side;
    int answer;
    int moved;
};

TEST(reduction, the_scale_solve_by_target)
{
    const scale_case cases[] = {
        {"a target of 0 fails", 0.0, 0, 0},
        {"a target below res_linear fails", 1e-9, 0, 0},
        {"a scale of exactly 1 moves nothing and succeeds", 10.0, 1, 0},
        {"a scale of 500 holds", 5000.0, 1, 1},
        {"a scale above res_linear / res_angular (1000) fails", 20000.0, 0, 0},
        {"a scale of a tenth holds", 1.0, 1, 1},
    };
    for (const scale_case& c : cases) {
        SCOPED_TRACE(c.what);
        scale_triangle t(c.side);
        ASSERT_EQ(t.reduce(), 1);
        ASSERT_EQ(t.composites().size(), 1u);
        g_node* node = t.composites()[0];
        t.place_all();
        const double before = t.measured(t.ab);
        EXPECT_EQ(node->solve_cluster(1, 1, 1), c.answer);
        EXPECT_EQ(node->moved, c.moved);
        if (c.answer) {
            EXPECT_NEAR(t.measured(t.ab), c.side, 1e-9 * std::max(1.0, c.side));
        } else {
            EXPECT_DOUBLE_EQ(t.measured(t.ab), before);
        }
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

// Regions that the scale test refuses: nothing is made, nothing moves lists.
struct refused_case {
    const char* what;
    std::function<void(scale_triangle&)> change;
};

TEST(reduction, regions_the_scale_test_refuses)
{
    const refused_case cases[] = {
        {"one plain dimension and one unbound radius",
         [](scale_triangle& t) {
             g_node* k = t.s.add_circle(5, 3, 2);
             t.s.constrain(ZEM_TANGENT, k, t.l1);
             t.s.radius(k, 2.5);
         }},
        {"the only dimension joins two nodes of one identical class",
         [](scale_triangle& t) {
             t.a->identical_label = 4;
             t.b->identical_label = 4;
         }},
        {"the region reaches fixed geometry", [](scale_triangle& t) { t.s.fix(t.c); }},
        {"two plain dimensions", [](scale_triangle& t) { t.s.distance(t.b, t.c, 7.0); }},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        scale_triangle t(12.0);
        c.change(t);
        t.reduce();
        for (g_node* g : t.composites())
            EXPECT_EQ(dynamic_cast<dimension_scale_node*>(g), nullptr);
        EXPECT_NE(t.ab->status, 7);
        EXPECT_FALSE(t.ab->first_entry->hidden);
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

// An equilateral triangle whose two free sides are members of one
// equal-distance group: the scale reaches the group through its members and
// scales its common distance with the geometry.
TEST(reduction, a_region_holding_an_equal_distance_group_scales_the_common_distance)
{
    scale_triangle t(12.0);
    auto* group = new distance_group_node(&t.core().geometry_list, 1);
    group->distance = 10.0;
    d_node* members[2] = {new distance_member_d_node(t.a, t.c, group, &t.core().d_node_list),
                          new distance_member_d_node(t.b, t.c, group, &t.core().d_node_list)};
    for (d_node* m : members)
        m->reset();
    ASSERT_EQ(t.reduce(), 1);
    ASSERT_EQ(t.composites().size(), 1u);
    g_node* node = t.composites()[0];
    EXPECT_EQ(static_cast<reduction_node*>(node)->driver_constraint(), t.ab);
    t.place_all();
    EXPECT_EQ(node->solve_cluster(1, 1, 1), 1);
    EXPECT_NEAR(t.measured(t.ab), 12.0, 1e-9);
    EXPECT_NEAR(group->distance, 12.0, 1e-9);
    for (d_node* m : members) {
        EXPECT_NEAR(m->value(), 12.0, 1e-9);
        EXPECT_NEAR(t.measured(m), 12.0, 1e-9);
    }
    EXPECT_EQ(t.mark_word(), 0u);
}

// A circle tangent to three lines of given directions, its radius the only
// value: one radius scale node, solved to the radius.
TEST(reduction, a_region_rigid_up_to_scale_by_its_radius_becomes_one_radius_scale_node)
{
    reduction_sketch t;
    g_node* l1 = t.s.add_line(0, 0, 1, 0);
    g_node* l2 = t.s.add_line(10, 0, -0.5, std::sqrt(3.0) / 2);
    g_node* l3 = t.s.add_line(0, 0, 0.5, std::sqrt(3.0) / 2);
    g_node* k = t.s.add_circle(5, 5 / std::sqrt(3.0), 5 / std::sqrt(3.0));
    for (g_node* l : {l1, l2, l3})
        t.s.constrain(ZEM_TANGENT, k, l);
    t.s.angle(l1, l2, 120 * degree);
    t.s.angle(l1, l3, 60 * degree);
    r_node* r = t.s.radius(k, 4.0);
    ASSERT_EQ(t.reduce(), 1);
    ASSERT_EQ(t.composites().size(), 1u);
    auto* node = dynamic_cast<radius_scale_node*>(t.composites()[0]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->driver_constraint(), r);
    EXPECT_EQ(r->status, 7);
    t.place_all();
    EXPECT_EQ(node->solve_cluster(1, 1, 1), 1);
    EXPECT_NEAR(k->frustum()->circle_radius(1), 4.0, 1e-9);
    EXPECT_EQ(t.mark_word(), 0u);
}

// The triangle classification on the constraints a point-line merge test
// recorded: points p, q, u, v and lines l, m, n, k with the labels each case
// gives them.
struct classification_case {
    const char* what;
    std::function<void(reduction_sketch&, merge_test_filter2&, std::vector<g_node*>&)> fill;
    int code;
    int flag;
};

TEST(reduction, triangle_classification)
{
    auto plain = [](merge_test_filter2& t, d_node* d) { t.others[t.other_count++] = d; };
    auto direction = [](merge_test_filter2& t, d_node* d) { t.directions[t.direction_count++] = d; };
    const classification_case cases[] = {
        {"two point-point distances between the same two points (code 0)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             g[0]->identical_label = 1;
             g[1]->identical_label = 2;
             plain(t, r.s.distance(g[0], g[1], 5.0));
             plain(t, r.s.distance(g[0], g[1], 6.0));
         },
         -1, 0},
        {"two point-point distances of two pairs (code 0)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             plain(t, r.s.distance(g[0], g[1], 5.0));
             plain(t, r.s.distance(g[2], g[3], 6.0));
         },
         0, 0},
        {"two point-line distances to two parallel lines (code 5)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             g[4]->parallel_label = 3;
             g[5]->parallel_label = 3;
             plain(t, r.s.distance(g[0], g[4], 2.0));
             plain(t, r.s.distance(g[1], g[5], 3.0));
         },
         -1, 0},
        {"two point-line distances to two crossing lines (code 5)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             g[4]->parallel_label = 3;
             g[5]->parallel_label = 4;
             plain(t, r.s.distance(g[0], g[4], 2.0));
             plain(t, r.s.distance(g[1], g[5], 3.0));
         },
         5, 0},
        {"two line-line distances along parallel lines (code 10)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             for (int i = 4; i < 8; ++i)
                 g[static_cast<std::size_t>(i)]->parallel_label = 3;
             plain(t, r.s.distance(g[4], g[5], 2.0));
             plain(t, r.s.distance(g[6], g[7], 3.0));
         },
         -1, 0},
        {"one plain constraint gives no pattern",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             plain(t, r.s.distance(g[0], g[1], 5.0));
         },
         -1, 0},
        {"one plain constraint and one direction gives no pattern",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             plain(t, r.s.distance(g[0], g[4], 5.0));
             direction(t, r.s.angle(g[4], g[5], 0.5));
         },
         -1, 0},
        {"a perpendicular and an angle (code 64)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             direction(t, r.s.angle(g[4], g[5], 0.5));
             direction(t, r.s.constrain(ZEM_PERPENDICULAR, g[5], g[6]));
         },
         64, 0},
        {"two angles and no perpendicular (code 64)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             direction(t, r.s.angle(g[4], g[5], 0.5));
             direction(t, r.s.angle(g[5], g[6], 0.7));
         },
         -1, 0},
        {"a perpendicular and an angle between the same classes (code 64)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             g[4]->parallel_label = 3;
             g[6]->parallel_label = 3;
             g[5]->parallel_label = 5;
             g[7]->parallel_label = 5;
             direction(t, r.s.angle(g[4], g[5], 0.5));
             direction(t, r.s.constrain(ZEM_PERPENDICULAR, g[6], g[7]));
         },
         -1, 0},
        {"one direction between parallel lines (code 48)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             g[4]->parallel_label = 3;
             g[5]->parallel_label = 3;
             direction(t, r.s.angle(g[4], g[5], 0.5));
         },
         -1, 0},
        {"one direction between crossing lines (code 48)",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             direction(t, r.s.angle(g[4], g[5], 0.5));
         },
         48, 0},
        {"more than two plain constraints",
         [&](reduction_sketch& r, merge_test_filter2& t, std::vector<g_node*>& g) {
             plain(t, r.s.distance(g[0], g[1], 5.0));
             plain(t, r.s.distance(g[1], g[2], 5.0));
             plain(t, r.s.distance(g[2], g[3], 5.0));
         },
         -1, 0},
    };
    for (const classification_case& c : cases) {
        SCOPED_TRACE(c.what);
        reduction_sketch r;
        std::vector<g_node*> g = {r.s.add_point(0, 0),     r.s.add_point(4, 1),      r.s.add_point(1, 5),
                                  r.s.add_point(6, 6),     r.s.add_line(0, 3, 1, 0), r.s.add_line(3, 0, 0.2, 1),
                                  r.s.add_line(0, 7, 1, 0.1), r.s.add_line(8, 0, 0.3, 1)};
        system_context_guard guard(r.core().state_record());
        node_mark mark;
        merge_test_filter2 test(mark);
        c.fill(r, test, g);
        int flag = -5;
        EXPECT_EQ(classify_triangle(test, flag), c.code);
        if (c.code >= 0) {
            EXPECT_EQ(flag, c.flag);
        }
        mark.release();
    }
}

// Three free lines held by an angle and a perpendicular: the triangle node
// keeps the perpendicular as the direction it solves by.
TEST(reduction, a_perpendicular_and_an_angle_make_a_triangle_node_led_by_the_perpendicular)
{
    for (int perpendicular_first : {0, 1}) {
        SCOPED_TRACE(perpendicular_first);
        reduction_sketch t;
        g_node* l1 = t.s.add_line(0, 0, 1, 0);
        g_node* l2 = t.s.add_line(0, 0, 0.6, 0.8);
        g_node* l3 = t.s.add_line(0, 0, -0.8, 0.6);
        d_node* perpendicular = nullptr;
        d_node* angle = nullptr;
        if (perpendicular_first)
            perpendicular = t.s.constrain(ZEM_PERPENDICULAR, l2, l3);
        angle = t.s.angle(l1, l2, 0.9);
        if (!perpendicular_first)
            perpendicular = t.s.constrain(ZEM_PERPENDICULAR, l2, l3);
        ASSERT_EQ(t.reduce(), 1);
        ASSERT_EQ(t.composites().size(), 1u);
        auto* node = dynamic_cast<triangle_node*>(t.composites()[0]);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->pattern_code, 64);
        EXPECT_EQ(node->first_directional, perpendicular);
        EXPECT_EQ(node->members[0], nullptr);
        EXPECT_EQ(node->members[1], angle);
        EXPECT_EQ(node->members[2], nullptr);
        EXPECT_EQ(angle->status, 7);  // absorbed; the perpendicular stays
        EXPECT_NE(perpendicular->status, 7);
        EXPECT_EQ(t.mark_word(), 0u);

        // Placed as drawn, the node maps the region so that the angle holds
        // and the perpendicular stays.
        t.place_all();
        EXPECT_EQ(node->solve_cluster(1, 1, 1), 1);
        EXPECT_NEAR(std::fabs(t.measured(angle)), 0.9, 1e-9);
        EXPECT_NEAR(std::fabs(t.measured(perpendicular)), M_PI / 2, 1e-9);
        EXPECT_EQ(node->members[0], nullptr);
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

// Points on two crossing lines joined by distances and no direction, a
// region that the scale test's walk crosses as the triangle test's would:
// two distances make a triangle node of two point-point distances, three
// make nothing.
TEST(reduction, a_region_without_directions_by_its_distances)
{
    for (int distances : {2, 3}) {
        SCOPED_TRACE(distances);
        reduction_sketch t;
        g_node* l = t.s.add_line(0, 0, 1, 0);
        g_node* m = t.s.add_line(0, 4, 1, 0.2);
        g_node* a = t.s.add_point(0, 0);
        g_node* b = t.s.add_point(0, 4);
        g_node* c = t.s.add_point(5, 0);
        g_node* d = t.s.add_point(5, 5);
        for (auto [p, line] : {std::pair{a, l}, {c, l}, {b, m}, {d, m}})
            t.s.constrain(ZEM_COINCIDENT, p, line);
        d_node* ab = t.s.distance(a, b, 4.5);
        d_node* cd = t.s.distance(c, d, 5.5);
        if (distances == 3)
            t.s.distance(a, d, 7.0);
        const int made = t.reduce();
        EXPECT_EQ(t.mark_word(), 0u);
        if (distances == 3) {
            EXPECT_EQ(made, 0);
            EXPECT_TRUE(t.composites().empty());
            continue;
        }
        ASSERT_EQ(made, 1);
        ASSERT_EQ(t.composites().size(), 1u);
        auto* node = dynamic_cast<triangle_node*>(t.composites()[0]);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->pattern_code, 0);
        EXPECT_EQ(node->members[0], nullptr);
        EXPECT_TRUE((node->members[1] == ab && node->members[2] == cd) ||
                    (node->members[1] == cd && node->members[2] == ab));
        EXPECT_EQ(ab->status, 7);
        EXPECT_EQ(cd->status, 7);
    }
}

// The end of a resolving pass reduces what waits, unless the test switch
// sends it to the numeric step as it is.
TEST(reduction, the_pass_end_reduces_unless_switched_to_the_numeric_path)
{
    for (int skip : {0, 1}) {
        SCOPED_TRACE(skip);
        scale_triangle t(12.0);
        t.wait_all();
        t.core().skip_pass_end_composites = skip;
        int aborted = 0;
        const int again = t.core().end_resolving_pass(0, &aborted);
        EXPECT_EQ(aborted, 0);
        EXPECT_EQ(t.composites().size(), skip ? 0u : 1u);
        EXPECT_EQ(t.ab->status == 7, skip == 0);
        if (!skip) {
            EXPECT_EQ(again, 1);  // another resolving pass places the region
        }
        EXPECT_EQ(t.mark_word(), 0u);
    }
}

}  // namespace

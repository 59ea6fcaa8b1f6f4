// Tangency cycles: pairs of concentric circles whose tangencies run round a
// loop, each pair's tangency fixing the next; when the loop closes, one
// tangency at a circle follows from the others and is set aside.

#include "reduction_fixture.h"

#include "model/g_node_list.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using reduction_test::balance_text;
using reduction_test::rule_sketch;

struct cycle_case {
    const char* name;
    int corners;    // centres of the concentric pairs, on a regular polygon
    int closed;     // the last corner touches the first
    int pairs;      // corners that carry a second, concentric circle (from the first)
    double shift;   // the whole sketch moved along x
    int expected;   // tangencies set aside
};

// Runs the rule as the prune loop does: geometry sorted into label buckets,
// then moved back.
void run_on_buckets(rule_sketch& r)
{
    int labels = 0;
    for (g_node* g : r.nodes)
        labels = std::max({labels, std::abs(g->parallel_label), std::abs(g->concentric_label)});
    const int n = 2 * labels + 1;
    std::vector<g_node_list> buckets(static_cast<std::size_t>(n));
    r.run([&](system_core& c) {
        while (node_link* x = c.geometry_list.first()) {
            auto* g = static_cast<g_node*>(x);
            int l = g->parallel_label != 0 ? g->parallel_label : g->concentric_label;
            if (l < 0)
                l += n;
            x->move_to_list(&buckets[static_cast<std::size_t>(l)], nullptr);
        }
        reduction::hide_tangency_cycles(c, buckets.data(), n);
        for (g_node_list& b : buckets)
            while (node_link* x = b.first())
                x->move_to_list(&c.geometry_list, nullptr);
    });
}

TEST(tangency_cycles, a_closed_loop_of_tangent_concentric_pairs_sets_one_tangency_aside)
{
    const cycle_case cases[] = {
        {"four pairs round a closed loop", 4, 1, 4, 0.0, 1},
        {"six pairs round a closed loop", 6, 1, 6, 0.0, 1},
        {"three pairs round a closed loop: too short", 3, 1, 3, 0.0, 0},
        {"four pairs in a chain", 4, 0, 4, 0.0, 0},
        {"one concentric pair only", 4, 1, 1, 0.0, 0},
        {"the loop beyond the model size", 4, 1, 4, 2000.0, 0},
    };
    for (const cycle_case& c : cases) {
        SCOPED_TRACE(c.name);
        rule_sketch r;
        const double side = 4.0;
        const double pi = std::acos(-1.0);
        const double radius_of_polygon = side / (2.0 * std::sin(pi / c.corners));
        std::vector<g_node*> a, b;
        for (int i = 0; i < c.corners; ++i) {
            const double x = c.shift + radius_of_polygon * std::cos(2.0 * pi * i / c.corners);
            const double y = radius_of_polygon * std::sin(2.0 * pi * i / c.corners);
            a.push_back(r.add(r.s.add_circle(x, y, side / 2.0)));
            if (i < c.pairs) {
                b.push_back(r.add(r.s.add_circle(x, y, i % 2 ? 3.0 : 1.0)));
                r.s.constrain(ZEM_CONCENTRIC, a.back(), b.back());
            }
        }
        std::vector<d_node*> tangencies;
        const int steps = c.closed ? c.corners : c.corners - 1;
        for (int i = 0; i < steps; ++i) {
            const int j = (i + 1) % c.corners;
            tangencies.push_back(r.s.constrain(ZEM_TANGENT, a[static_cast<std::size_t>(i)],
                                               a[static_cast<std::size_t>(j)]));
            if (i < c.pairs && j < c.pairs)
                tangencies.push_back(r.s.constrain(ZEM_TANGENT, b[static_cast<std::size_t>(i)],
                                                   b[static_cast<std::size_t>(j)]));
        }
        r.label();
        std::vector<int> before;
        for (d_node* t : tangencies)
            before.push_back(t->status);
        run_on_buckets(r);
        int hidden = 0;
        for (std::size_t i = 0; i < tangencies.size(); ++i) {
            hidden += tangencies[i]->status == 10;
            if (tangencies[i]->status != 10) {
                EXPECT_EQ(tangencies[i]->status, before[i]) << i;
            }
        }
        EXPECT_EQ(hidden, c.expected);
        for (g_node* g : r.nodes)
            EXPECT_EQ(g->ordinal, 0);
        for (d_node* t : tangencies)
            EXPECT_EQ(t->ordinal, 0);
    }
}

// The prune loop's grouping by label as it was first written, one list per
// label: the nodes moved to the back of their label's list in list order,
// the rule run on the lists, the lists emptied to the front of the geometry
// list in label order.
void group_on_label_lists(system_core& c, int n)
{
    std::vector<g_node_list> lists(static_cast<std::size_t>(n));
    while (node_link* x = c.geometry_list.first()) {
        auto* g = static_cast<g_node*>(x);
        int l = g->parallel_label != 0 ? g->parallel_label : g->concentric_label;
        if (l < 0)
            l += n;
        if (l < 0 || l >= n)
            l = 0;
        g_node_list& to = lists[static_cast<std::size_t>(l)];
        x->move_to_list(&to, to.first());
    }
    reduction::hide_tangency_cycles(c, lists.data(), n);
    for (g_node_list& b : lists)
        while (node_link* x = b.first())
            x->move_to_list(&c.geometry_list, nullptr);
}

// The loop of concentric pairs of the table above, with corners corners.
void concentric_loop(rule_sketch& r, int corners, int pairs)
{
    const double pi = std::acos(-1.0);
    const double radius_of_polygon = 4.0 / (2.0 * std::sin(pi / corners));
    std::vector<g_node*> a, b;
    for (int i = 0; i < corners; ++i) {
        const double x = radius_of_polygon * std::cos(2.0 * pi * i / corners);
        const double y = radius_of_polygon * std::sin(2.0 * pi * i / corners);
        a.push_back(r.add(r.s.add_circle(x, y, 2.0)));
        if (i < pairs) {
            b.push_back(r.add(r.s.add_circle(x, y, i % 2 ? 3.0 : 1.0)));
            r.s.constrain(ZEM_CONCENTRIC, a.back(), b.back());
        }
    }
    for (int i = 0; i < corners; ++i) {
        const std::size_t j = static_cast<std::size_t>((i + 1) % corners);
        r.s.constrain(ZEM_TANGENT, a[static_cast<std::size_t>(i)], a[j]);
        if (i < pairs && static_cast<int>(j) < pairs)
            r.s.constrain(ZEM_TANGENT, b[static_cast<std::size_t>(i)], b[j]);
    }
}

// The grouping by counting (with lists of its own only when the rule has two
// groups to look at) leaves the geometry list in the order the label lists
// leave it, and sets aside what the rule sets aside on them.
TEST(tangency_cycles, grouping_by_label_keeps_the_order_and_the_rule_of_the_label_lists)
{
    struct grouping_case {
        const char* name;
        std::function<void(rule_sketch&)> make;
        int set_aside;
    };
    const grouping_case cases[] = {
        {"a strip of points",
         [](rule_sketch& r) {
             for (int i = 0; i < 12; ++i) {
                 r.add(r.s.add_point(0.5 * i, (i % 2) * 0.4));
                 if (i >= 1)
                     r.s.distance(r.nodes[static_cast<std::size_t>(i - 1)], r.nodes.back(), 0.6);
                 if (i >= 2)
                     r.s.distance(r.nodes[static_cast<std::size_t>(i - 2)], r.nodes.back(), 1.0);
             }
         },
         0},
        {"parallel and perpendicular lines with points on them",
         [](rule_sketch& r) {
             for (int i = 0; i < 4; ++i) {
                 g_node* l = r.add(r.s.add_line(0.0, i * 1.0, 1.0, 0.0));
                 g_node* m = r.add(r.s.add_line(i * 1.0, 0.0, 0.0, 1.0));
                 g_node* p = r.add(r.s.add_point(i * 1.0, i * 1.0));
                 r.s.constrain(ZEM_COINCIDENT, p, l);
                 r.s.constrain(ZEM_COINCIDENT, p, m);
                 if (i > 0) {
                     r.s.constrain(ZEM_PARALLEL, r.nodes[0], l);
                     r.s.constrain(ZEM_PERPENDICULAR, r.nodes[0], m);
                 }
             }
         },
         0},
        {"one concentric pair in a loop", [](rule_sketch& r) { concentric_loop(r, 4, 1); }, 0},
        {"a closed loop of concentric pairs", [](rule_sketch& r) { concentric_loop(r, 4, 4); }, 1},
        {"a closed loop of six concentric pairs", [](rule_sketch& r) { concentric_loop(r, 6, 6); }, 1},
    };
    for (const grouping_case& c : cases) {
        SCOPED_TRACE(c.name);
        rule_sketch lists, counted;
        c.make(lists);
        c.make(counted);
        lists.label();
        counted.label();
        int labels = 0;
        for (g_node* g : lists.nodes)
            labels = std::max({labels, std::abs(g->parallel_label), std::abs(g->concentric_label)});
        const int n = 2 * labels + 1;
        lists.run([&](system_core& core) { group_on_label_lists(core, n); });
        counted.run([&](system_core& core) { reduction::group_by_direction_labels(core, n); });
        auto order = [](rule_sketch& r) {
            std::vector<int> out;
            r.core().geometry_list.for_each([&](node_link* x) { out.push_back(r.index_of(static_cast<g_node*>(x))); });
            return out;
        };
        auto statuses = [](rule_sketch& r) {
            std::vector<int> out;
            r.core().d_node_list.for_each([&](node_link* x) { out.push_back(static_cast<constraint_node*>(x)->status); });
            return out;
        };
        EXPECT_EQ(order(counted), order(lists));
        EXPECT_EQ(statuses(counted), statuses(lists));
        const std::vector<int> st = statuses(counted);
        EXPECT_EQ(std::count(st.begin(), st.end(), 10), c.set_aside);
        EXPECT_EQ(static_cast<std::size_t>(counted.core().geometry_list.count()), counted.nodes.size());
    }
}

}  // namespace

namespace {

// Four circles round a square, each touching the next, and four circles
// concentric with them touching round the same loop: the last of these
// tangencies follows from the others.
struct square_loop {
    sketch_builder s;
    std::vector<g_node*> circles;  // in the order of adding
    std::vector<d_node*> tangencies;
    explicit square_loop(int closed)
    {
        const double xs[] = {0.0, 4.0, 4.0, 0.0};
        const double ys[] = {0.0, 0.0, 4.0, 4.0};
        const double rs[] = {1.0, 3.2, 0.9, 3.0};
        std::vector<g_node*> outer, inner;
        for (int i = 0; i < 4; ++i) {
            outer.push_back(s.add_circle(xs[i], ys[i], 2.0));
            inner.push_back(s.add_circle(xs[i] + 0.1, ys[i] - 0.1, rs[i]));
            s.constrain(ZEM_CONCENTRIC, outer.back(), inner.back());
            circles.push_back(outer.back());
            circles.push_back(inner.back());
        }
        for (int i = 0; i < 4; ++i) {
            const std::size_t j = static_cast<std::size_t>((i + 1) % 4);
            tangencies.push_back(s.constrain(ZEM_TANGENT, outer[static_cast<std::size_t>(i)], outer[j]));
            if (closed || i < 3)
                tangencies.push_back(s.constrain(ZEM_TANGENT, inner[static_cast<std::size_t>(i)], inner[j]));
        }
    }
};

TEST(tangency_cycles, a_loop_of_tangent_concentric_pairs_counts_and_evaluates_as_without_its_last_tangency)
{
    square_loop closed(1);
    square_loop open(0);
    // Without the rule the closed loop counts one dimension more.
    EXPECT_EQ(balance_text(open.s.system), "Underconstrained by 6 dimensions\n\n");
    EXPECT_EQ(balance_text(closed.s.system), balance_text(open.s.system));
    closed.s.evaluate();
    open.s.evaluate();
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(closed.s.status(closed.circles[i]), open.s.status(open.circles[i])) << i;
        const circle& a = closed.s.record<circle>(i);
        const circle& b = open.s.record<circle>(i);
        EXPECT_NEAR(a.x, b.x, 1e-8) << i;
        EXPECT_NEAR(a.y, b.y, 1e-8) << i;
        EXPECT_NEAR(a.radius, b.radius, 1e-8) << i;
    }
    for (d_node* d : closed.tangencies) {
        EXPECT_NE(closed.s.status(d), D_OVER_DEFINED);
        EXPECT_NE(closed.s.status(d), D_NOT_CONSISTENT);
    }
}

}  // namespace

namespace {

// Loops whose pairs alternate between concentric circles and parallel lines:
// the circles of one pair touch the lines of the next, one circle each line.
// Round a closed loop the distance of the last two lines is the difference
// of the radii of the first pair, so the last tangency follows from the
// others. With the first pair's second circle replaced by its centre point
// (the second lines run through it) the loop does not close at a pair of one
// kind and nothing is set aside.
struct line_loop_case {
    const char* name;
    int closed;        // the last lines touch the first circles (2: only L3 touches C0)
    int centre_point;  // the first pair is a circle and its centre point
    int expected;      // tangencies set aside
};

struct line_loop {
    std::vector<d_node*> contacts;  // in the order of adding
};

// The pairs: (C0, D0) round the origin, radii 2 and 3 (D0 the centre point
// instead); the lines (L1, M1) along x at heights 2 and D0's radius; (C2, D2)
// round (3.5, 3.5), C2 touching L1 and L3, D2 touching M1 and M3; the lines
// (L3, M3) along y at 2 and D0's radius.
line_loop add_line_loop(rule_sketch& r, const line_loop_case& c)
{
    line_loop out;
    const double outer = c.centre_point ? 0.0 : 3.0;
    g_node* c0 = r.add(r.s.add_circle(0, 0, 2));
    g_node* d0 = c.centre_point ? r.add(r.s.add_point(0, 0)) : r.add(r.s.add_circle(0, 0, outer));
    r.s.constrain(ZEM_CONCENTRIC, c0, d0);
    g_node* l1 = r.add(r.s.add_line(0, 2, 1, 0));
    g_node* m1 = r.add(r.s.add_line(0, outer, 1, 0));
    r.s.constrain(ZEM_PARALLEL, l1, m1);
    g_node* c2 = r.add(r.s.add_circle(3.5, 3.5, 1.5));
    g_node* d2 = r.add(r.s.add_circle(3.5, 3.5, 3.5 - outer));
    r.s.constrain(ZEM_CONCENTRIC, c2, d2);
    g_node* l3 = r.add(r.s.add_line(2, 0, 0, 1));
    g_node* m3 = r.add(r.s.add_line(outer, 0, 0, 1));
    r.s.constrain(ZEM_PARALLEL, l3, m3);
    auto touch = [&](g_node* a, g_node* b) {
        out.contacts.push_back(r.s.constrain(b->kind() == ZEM_POINT ? ZEM_COINCIDENT : ZEM_TANGENT, a, b));
    };
    touch(l1, c0);
    touch(m1, d0);
    touch(l1, c2);
    touch(m1, d2);
    touch(l3, c2);
    touch(m3, d2);
    if (c.closed)
        touch(l3, c0);
    if (c.closed == 1)
        touch(m3, d0);
    return out;
}

TEST(tangency_cycles, a_closed_loop_through_pairs_of_parallel_lines_sets_its_last_tangency_aside)
{
    const line_loop_case cases[] = {
        {"circle pairs and line pairs round a closed loop", 1, 0, 1},
        {"circle pairs and line pairs in a chain", 0, 0, 0},
        {"the first pair a circle and its centre point", 1, 1, 0},
    };
    for (const line_loop_case& c : cases) {
        SCOPED_TRACE(c.name);
        rule_sketch r;
        const line_loop loop = add_line_loop(r, c);
        r.label();
        run_on_buckets(r);
        int hidden = 0;
        for (d_node* d : loop.contacts)
            hidden += d->status == 10;
        EXPECT_EQ(hidden, c.expected);
        for (g_node* g : r.nodes)
            EXPECT_EQ(g->ordinal, 0);
        for (d_node* d : loop.contacts)
            EXPECT_EQ(d->ordinal, 0);
    }
}

}  // namespace

namespace {

// End to end: the closed loop through the line pairs counts, places and
// reports as the loop without its last tangency.
TEST(tangency_cycles, a_loop_through_pairs_of_parallel_lines_counts_and_evaluates_as_without_its_last_tangency)
{
    rule_sketch closed, open;
    const line_loop with = add_line_loop(closed, {"closed", 1, 0, 1});
    add_line_loop(open, {"open", 2, 0, 0});
    // Without the rule the closed loop counts one dimension more.
    EXPECT_EQ(balance_text(open.s.system), "Underconstrained by 4 dimensions\n\n");
    EXPECT_EQ(balance_text(closed.s.system), balance_text(open.s.system));
    closed.s.evaluate();
    open.s.evaluate();
    for (std::size_t i = 0; i < closed.nodes.size(); ++i)
        EXPECT_EQ(closed.s.status(closed.nodes[i]), open.s.status(open.nodes[i])) << i;
    for (std::size_t i : {0, 1, 4, 5}) {
        const circle& a = closed.s.record<circle>(i);
        const circle& b = open.s.record<circle>(i);
        EXPECT_NEAR(a.x, b.x, 1e-8) << i;
        EXPECT_NEAR(a.y, b.y, 1e-8) << i;
        EXPECT_NEAR(a.radius, b.radius, 1e-8) << i;
    }
    for (std::size_t i : {2, 3, 6, 7}) {
        const line& a = closed.s.record<line>(i);
        const line& b = open.s.record<line>(i);
        EXPECT_NEAR(reduction_test::line_offset(a, b.x, b.y), 0.0, 1e-8) << i;
        EXPECT_NEAR(a.ux * b.uy - a.uy * b.ux, 0.0, 1e-8) << i;
    }
    for (d_node* d : with.contacts) {
        EXPECT_NE(closed.s.status(d), D_OVER_DEFINED);
        EXPECT_NE(closed.s.status(d), D_NOT_CONSISTENT);
    }
}

}  // namespace

namespace {

// Four concentric pairs round a closed loop, the corners turned by a
// quarter turn at a time: the search starts from the pair whose first
// circle lies furthest left (of two at one x, the lower), and the tangency
// set aside is one at that pair.
TEST(tangency_cycles, the_search_starts_at_the_leftmost_pair_and_sets_aside_a_tangency_there)
{
    const double pi = std::acos(-1.0);
    for (int turn = 0; turn < 8; ++turn) {
        SCOPED_TRACE(turn);
        rule_sketch r;
        const double start = turn * pi / 4.0;
        std::vector<g_node*> a, b;
        std::vector<vector2> at;
        for (int i = 0; i < 4; ++i) {
            const double x = 2.0 * std::sqrt(2.0) * std::cos(start + i * pi / 2.0);
            const double y = 2.0 * std::sqrt(2.0) * std::sin(start + i * pi / 2.0);
            at.push_back({x, y});
            a.push_back(r.add(r.s.add_circle(x, y, 2.0)));
            b.push_back(r.add(r.s.add_circle(x, y, i % 2 ? 3.0 : 1.0)));
            r.s.constrain(ZEM_CONCENTRIC, a.back(), b.back());
        }
        std::vector<std::pair<d_node*, int>> tangencies;  // with the corner it leaves
        for (int i = 0; i < 4; ++i) {
            const std::size_t j = static_cast<std::size_t>((i + 1) % 4);
            tangencies.push_back({r.s.constrain(ZEM_TANGENT, a[static_cast<std::size_t>(i)], a[j]), i});
            tangencies.push_back({r.s.constrain(ZEM_TANGENT, b[static_cast<std::size_t>(i)], b[j]), i});
        }
        // The leftmost corner; of two at one x the lower.
        int first = 0;
        for (int i = 1; i < 4; ++i) {
            const vector2& p = at[static_cast<std::size_t>(i)];
            const vector2& q = at[static_cast<std::size_t>(first)];
            if (p.x < q.x - 1e-6 || (std::fabs(p.x - q.x) <= 1e-6 && p.y < q.y))
                first = i;
        }
        r.label();
        run_on_buckets(r);
        int hidden = 0;
        for (const auto& t : tangencies)
            if (t.first->status == 10) {
                ++hidden;
                // It leaves that corner or arrives there.
                EXPECT_TRUE(t.second == first || (t.second + 1) % 4 == first) << t.second << " " << first;
            }
        EXPECT_EQ(hidden, 1);
    }
}

}  // namespace

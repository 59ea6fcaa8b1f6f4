// Constraint deduction through the dimension system: which classes and
// constraints the geometry already satisfies, as the host receives them
// through the deduction callbacks, the bookkeeping of the classes between
// runs, and a comparison with a brute-force pairwise test on seeded sketches.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/system_core.h"
#include "evaluation/deduction_workspace.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One deduction callback as the host received it.
struct deduced {
    std::string kind;  // "class", "pair" or "four"
    int d_type = -1;
    // Runs parallel to records: entry i of both comes from the same callback argument position, so
    // the recorders must append to the two together.
    std::vector<void*> nodes;
    std::vector<void*> records;
    // Only whether the host was handed a position is kept, not the position itself. The class and
    // four recorders leave both false.
    bool p1 = false, p2 = false;
};

// Shared at namespace level because the callbacks are plain functions with no context argument to
// carry a destination. It outlives each test, so it has to be cleared before every run whose
// reports are counted.
std::vector<deduced> calls;

// Copies the count entries out of both arrays, so a later check does not depend on the arrays
// after the callback returns.
void record_class(int d_type, int count, void** nodes, void** records)
{
    deduced d{"class", d_type, {}, {}, false, false};
    for (int i = 0; i < count; ++i) {
        d.nodes.push_back(nodes[i]);
        d.records.push_back(records[i]);
    }
    calls.push_back(d);
}

// The third node is optional: it is appended with its record only when n3 is not null, so a pair
// holds two entries, or three when there is an axis or midpoint. The two trailing numbers are
// ignored.
void record_pair(int d_type, void* n1, void* n2, void* n3, void* g1, void* g2, void* g3, vector2* p1, vector2* p2,
                 double, double)
{
    deduced d{"pair", d_type, {n1, n2}, {g1, g2}, p1 != nullptr, p2 != nullptr};
    if (n3) {
        d.nodes.push_back(n3);
        d.records.push_back(g3);
    }
    calls.push_back(d);
}

void record_four(int d_type, void* n1, void* n2, void* n3, void* n4, void* g1, void* g2, void* g3, void* g4)
{
    calls.push_back(deduced{"four", d_type, {n1, n2, n3, n4}, {g1, g2, g3, g4}, false, false});
}

class deduction : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        // Bound by reference so that the assignments below reach the table the engine calls
        // through; a copy would leave the recorders uninstalled.
        zem_callback_table& t = zem_callbacks();
        t.deduced_class = record_class;
        t.deduced_constraint = record_pair;
        t.deduced_constraint4 = record_four;
    }
    // Takes the recorders out again, so a later test in the same process does not report into
    // calls.
    void TearDown() override { reset_zem_callbacks(); }

    // The coordinates in the tests are chosen around this value: 1e-9 apart counts as identical,
    // 1.5e-6 apart does not.
    static constexpr double linear = 1e-6;
    static constexpr double angular = 1e-6;
};

// Makes comparisons independent of the order of reporting. Repeated nodes collapse, so the size of
// the original vector has to be checked separately where it matters.
std::set<void*> as_set(const std::vector<void*>& v) { return std::set<void*>(v.begin(), v.end()); }

TEST_F(deduction, identical_points_form_one_class_reported_again_from_the_labels)
{
    sketch_builder s;
    // The third point is 1e-9 off in y, a thousandth of the linear tolerance, so it belongs to the
    // class although its coordinates differ.
    g_node* p[3] = {s.add_point(1.0, 2.0), s.add_point(1.0, 2.0), s.add_point(1.0, 2.0 + 1e-9)};
    s.add_point(5.0, 5.0);
    // Nothing is edited between the two rounds, so the second must give the same class and the
    // same answer from the labels the first one left.
    for (int round = 0; round < 2; ++round) {
        calls.clear();
        EXPECT_EQ(s.system->deduce_constraints0(linear, angular, ZEM_IDENTICAL), 1) << round;
        ASSERT_EQ(calls.size(), 1u) << round;
        EXPECT_EQ(calls[0].kind, "class");
        // The request was for ZEM_IDENTICAL, but the class is reported to the host as
        // ZEM_COINCIDENT.
        EXPECT_EQ(calls[0].d_type, ZEM_COINCIDENT);
        EXPECT_EQ(as_set(calls[0].nodes), (std::set<void*>{p[0], p[1], p[2]})) << round;
    }
    // A model edit makes the classes stale: a fourth point joins.
    g_node* fourth = s.add_point(1.0, 2.0);
    calls.clear();
    EXPECT_EQ(s.system->deduce_constraints0(linear, angular, ZEM_IDENTICAL), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(as_set(calls[0].nodes), (std::set<void*>{p[0], p[1], p[2], fourth}));
    system_core& core = *s.system->core();
    EXPECT_EQ(core.analysis_state, 4);
    EXPECT_EQ(core.evaluation_state, 7);
    // Three identical points, the one at (5, 5) and the fourth: all five must be in the list again
    // after the run, including those that were merged into the class.
    EXPECT_EQ(core.geometry_list.count(), 5);
}

TEST_F(deduction, whole_system_table)
{
    struct row {
        const char* what;
        int d_type;
        // The return value of the run. In every row it equals classes plus pairs, so one class
        // counts as one answer however many members it has.
        int answer;
        int classes, pairs;
    };
    // Three parallel horizontal lines, one vertical line, a circle touching
    // the first two lines, a point at the circle's centre and a point
    // on the vertical line, a second circle of the same radius.
    const row rows[] = {
        {"parallel: one class of three", ZEM_PARALLEL, 1, 1, 0},
        {"perpendicular: the class representative and the vertical", ZEM_PERPENDICULAR, 1, 0, 1},
        {"concentric: circle and centre point", ZEM_CONCENTRIC, 1, 1, 0},
        {"equal radius: the two circles", ZEM_EQUAL_RADIUS, 1, 1, 0},
        {"coincident: the point on the vertical, never two points", ZEM_COINCIDENT, 1, 0, 1},
        {"tangent: the circle between two lines", ZEM_TANGENT, 2, 0, 2},
        {"distance answers nothing", ZEM_DISTANCE, 0, 0, 0},
        {"angle answers nothing", ZEM_ANGLE, 0, 0, 0},
        {"symmetric needs an axis", ZEM_SYMMETRIC, 0, 0, 0},
        {"equal distance needs a pair", ZEM_EQUAL_DISTANCE, 0, 0, 0},
    };
    // Each row builds its own sketch, so labels left by one constraint type cannot influence the
    // answer for the next.
    for (const row& r : rows) {
        sketch_builder s;
        s.add_line(0.0, 0.0, 1.0, 0.0);
        s.add_line(0.0, 3.0, 1.0, 0.0);
        // Points the opposite way to the other two, so the class of three also shows that
        // antiparallel lines count as parallel.
        s.add_line(0.0, -4.0, -1.0, 0.0);
        g_node* v = s.add_line(10.0, 0.0, 0.0, 1.0);
        // Centre height 1.5 with radius 1.5 reaches exactly y = 0 and y = 3. The line at y = -4 is
        // 5.5 away and the vertical 8 away, which leaves the two tangencies the table expects.
        s.add_circle(2.0, 1.5, 1.5);
        s.add_point(2.0, 1.5);
        s.add_point(10.0, 7.0);
        s.add_circle(20.0, 20.0, 1.5);
        calls.clear();
        EXPECT_EQ(s.system->deduce_constraints0(linear, angular, ZEM_d_type(r.d_type)), r.answer) << r.what;
        int classes = 0, pairs = 0;
        for (const deduced& d : calls) {
            classes += d.kind == "class";
            pairs += d.kind == "pair";
            EXPECT_EQ(d.d_type, r.d_type) << r.what;
        }
        EXPECT_EQ(classes, r.classes) << r.what;
        EXPECT_EQ(pairs, r.pairs) << r.what;
        // The perpendicular pairs the vertical with the representative of the
        // parallel class (its label negative, the members' positive).
        if (r.d_type == ZEM_PERPENDICULAR && pairs == 1) {
            EXPECT_EQ(as_set(calls[0].nodes).count(v), 1u) << r.what;
            // The order within a pair is not fixed, so the partner is whichever node is not the
            // vertical.
            auto* other = static_cast<g_node*>(calls[0].nodes[0] == v ? calls[0].nodes[1] : calls[0].nodes[0]);
            EXPECT_EQ(other->kind(), ZEM_LINE) << r.what;
            EXPECT_LT(other->parallel_label, 0) << r.what;
        }
        if (r.d_type == ZEM_COINCIDENT) {
            for (const deduced& d : calls) {
                EXPECT_TRUE(static_cast<g_node*>(d.nodes[0])->kind() != ZEM_POINT ||
                            static_cast<g_node*>(d.nodes[1])->kind() != ZEM_POINT)
                    << r.what;
            }
        }
        if (r.d_type == ZEM_TANGENT) {
            for (const deduced& d : calls)
                EXPECT_TRUE(d.p1 || d.p2) << "the circle's help point";
        }
    }
}

TEST_F(deduction, searches_about_an_axis_a_midpoint_and_a_distance)
{
    sketch_builder s;
    // The axis is x = 0, so a and b mirror each other, m is their midpoint, and a-b is 4 long.
    // Only c-d, from (1, 6) to (5, 6), has that length too. Moving a point can add further matches
    // and change the answers below.
    g_node* axis = s.add_line(0.0, 0.0, 0.0, 1.0);
    g_node* a = s.add_point(-2.0, 1.0);
    g_node* b = s.add_point(2.0, 1.0);
    g_node* m = s.add_point(0.0, 1.0);
    g_node* c = s.add_point(1.0, 6.0);
    g_node* d = s.add_point(5.0, 6.0);
    struct row {
        const char* what;
        // A closure per row lets one table mix the searches that take one, two, three and four
        // geometries. They capture by reference, so the nodes and sys must stay in scope while the
        // rows run.
        std::function<int()> call;
        int answer;
        // The first callback's nodes: the pair in either order, then the
        // axis, midpoint or second pair.
        std::vector<g_node*> first_call;
    };
    dimension_system* sys = s.system;
    // The rows run in order on one unedited sketch. The failing cases are near misses: c at (1, 6)
    // is not the midpoint (0, 1) of a-b, and a-m is 2 long against 4 for c-d.
    const row rows[] = {
        {"symmetric about a point answers 0", [&] { return sys->deduce_constraints1(linear, angular, ZEM_SYMMETRIC, a); },
         0, {}},
        {"symmetric about the axis", [&] { return sys->deduce_constraints1(linear, angular, ZEM_SYMMETRIC, axis); }, 1,
         {a, b, axis}},
        {"midpoint of a pair", [&] { return sys->deduce_constraints1(linear, angular, ZEM_MIDPOINT, m); }, 1,
         {a, b, m}},
        {"midpoint at a line answers 0", [&] { return sys->deduce_constraints1(linear, angular, ZEM_MIDPOINT, axis); },
         0, {}},
        {"equal distance is not a one-geometry search",
         [&] { return sys->deduce_constraints1(linear, angular, ZEM_EQUAL_DISTANCE, a); }, 0, {}},
        {"the mirror image of one geometry",
         [&] { return sys->deduce_constraints2(linear, angular, ZEM_SYMMETRIC, axis, b); }, 1, {b, a, axis}},
        {"pairs at the distance of a-b",
         [&] { return sys->deduce_constraints2(linear, angular, ZEM_EQUAL_DISTANCE, a, b); }, 1, {a, b, c, d}},
        {"one pair alone", [&] { return sys->deduce_constraints2(linear, angular, ZEM_PARALLEL, axis, axis); }, 0, {}},
        {"a tested symmetry", [&] { return sys->deduce_constraints3(linear, angular, ZEM_SYMMETRIC, axis, a, b); }, 1,
         {a, b, axis}},
        {"a tested midpoint", [&] { return sys->deduce_constraints3(linear, angular, ZEM_MIDPOINT, m, a, b); }, 1,
         {a, b, m}},
        {"a failed midpoint", [&] { return sys->deduce_constraints3(linear, angular, ZEM_MIDPOINT, c, a, b); }, 0, {}},
        {"a tested equal distance",
         [&] { return sys->deduce_constraints4(linear, angular, ZEM_EQUAL_DISTANCE, a, b, c, d); }, 1, {a, b, c, d}},
        {"unequal distances",
         [&] { return sys->deduce_constraints4(linear, angular, ZEM_EQUAL_DISTANCE, a, m, c, d); }, 0, {}},
    };
    for (const row& r : rows) {
        calls.clear();
        EXPECT_EQ(r.call(), r.answer) << r.what;
        // Each answer must have arrived as exactly one callback, so a search that counts without
        // reporting, or reports twice, fails here.
        EXPECT_EQ(static_cast<int>(calls.size()), r.answer) << r.what;
        if (!r.first_call.empty() && !calls.empty()) {
            const std::vector<void*>& got = calls[0].nodes;
            ASSERT_EQ(got.size(), r.first_call.size()) << r.what;
            EXPECT_EQ((std::set<void*>{got[0], got[1]}), (std::set<void*>{r.first_call[0], r.first_call[1]}))
                << r.what;
            // Everything after the first pair is compared as a set: one node for an axis or
            // midpoint, two for the second pair, which may come in either order.
            for (std::size_t i = 2; i < got.size(); ++i)
                EXPECT_EQ(as_set({got.begin() + 2, got.end()}),
                          as_set({r.first_call.begin() + 2, r.first_call.end()}))
                    << r.what;
        }
    }
}

TEST_F(deduction, tolerances_sets_and_variables)
{
    sketch_builder s;
    g_node* set = s.add_set();
    g_node* p = s.add_point(0.0, 0.0);
    g_node* q = s.add_point(0.0, 0.0);
    g_node* r = s.add_point(3.0, 0.0);
    // Identical to r only with twice the tolerance.
    g_node* t = s.add_point(3.0 + 1.5 * linear, 0.0);
    // Each expected class has one member inside the set and one outside: p with q, and r with t.
    // The run therefore has to compare across the set's boundary and still give the set its
    // members back.
    s.add_to_set(p, set);
    s.add_to_set(r, set);
    double x = 1.0;
    v_node* v = s.system->add_v(&x);
    ASSERT_NE(v, nullptr);
    system_core& core = *s.system->core();
    // Taken after the set and the variable are added, so an equal count after the run means that
    // neither was left out of the list.
    const int top = core.geometry_list.count();
    ASSERT_EQ(s.system->deduce_constraints0(linear, angular, ZEM_IDENTICAL), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(as_set(calls[0].nodes), (std::set<void*>{p, q}));
    // Every set holds exactly its members again; the variable and the set
    // are back in the geometry list.
    EXPECT_EQ(core.geometry_list.count(), top);
    ASSERT_NE(set->member_list(), nullptr);
    EXPECT_EQ(set->member_list()->count(), 2);
    EXPECT_EQ(p->owner_node(), set);
    EXPECT_EQ(r->owner_node(), set);
    EXPECT_EQ(q->owner_node(), nullptr);
    // Both are working lists of a run and must be empty once it has returned.
    EXPECT_TRUE(core.deduction->duplicates.empty());
    EXPECT_TRUE(core.deduction->set_aside.empty());

    // A tolerance change below the small tolerance keeps the stored ones
    // and the classes.
    calls.clear();
    // The sum is still a different double from linear, since neighbouring doubles near 1e-6 are
    // about 2e-22 apart. The exact comparison below can therefore tell the stored tolerance from
    // the new one.
    EXPECT_EQ(s.system->deduce_constraints0(linear + 1e-17, angular, ZEM_IDENTICAL), 1);
    EXPECT_EQ(core.deduction->linear, linear);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(as_set(calls[0].nodes), (std::set<void*>{p, q}));
    // A larger change rebuilds them: r and t join.
    calls.clear();
    // At 2e-6 the gap of 1.5e-6 between r and t falls within tolerance, so a second class appears
    // beside p and q.
    EXPECT_EQ(s.system->deduce_constraints0(linear * 2.0, angular, ZEM_IDENTICAL), 2);
    EXPECT_EQ(core.deduction->linear, linear * 2.0);
    ASSERT_EQ(calls.size(), 2u);
    // A set of sets, because the order in which the two classes are reported is not fixed.
    EXPECT_EQ((std::set<std::set<void*>>{as_set(calls[0].nodes), as_set(calls[1].nodes)}),
              (std::set<std::set<void*>>{{p, q}, {r, t}}));
    EXPECT_EQ(r->owner_node(), set);
    // Any model edit marks the workspace stale.
    EXPECT_EQ(core.deduction_stale, 0);
    s.add_point(7.0, 7.0);
    EXPECT_EQ(core.deduction_stale, 1);
}

// Points on a grid and lines along the grid through other grid points: a
// point lies on a line or is at least 0.5 from it, so no tolerance edge.
TEST_F(deduction, coincidences_match_a_brute_force_pairwise_test)
{
    // The generator starts from the seed, so a failure can be repeated from the seed printed in
    // its message.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coordinate(0, 6);
        sketch_builder s;
        struct drawn {
            g_node* node;
            double x, y;
            int horizontal;
        };
        std::vector<drawn> points, lines;
        // Repeated positions are drawn again, so no two points are identical and each stands for
        // itself in the pairwise comparison. There are 49 positions for 10 points and 14 lines for
        // 4, so both drawing loops can finish.
        std::set<std::pair<int, int>> used;
        while (points.size() < 10) {
            const int x = coordinate(random), y = coordinate(random);
            if (used.insert({x, y}).second)
                points.push_back({s.add_point(x, y), double(x), double(y), 0});
        }
        std::set<std::pair<int, int>> line_used;
        while (lines.size() < 4) {
            const int horizontal = coordinate(random) % 2;
            const int at = coordinate(random);
            // The key includes the direction, so a horizontal and a vertical line at the same
            // number are both allowed, while the same line twice is not.
            if (!line_used.insert({horizontal, at}).second)
                continue;
            g_node* n = horizontal ? s.add_line(0.0, at, 1.0, 0.0) : s.add_line(at, 0.0, 0.0, 1.0);
            lines.push_back({n, horizontal ? 0.0 : double(at), horizontal ? double(at) : 0.0, horizontal});
        }
        std::set<std::pair<void*, void*>> expected;
        for (const drawn& p : points)
            for (const drawn& l : lines) {
                // Measured across the line: a point at (3, 5) has gap 0 to the horizontal at 5 and
                // is expected, but gap 1 to the vertical at 2 and is not.
                const double gap = l.horizontal ? std::fabs(p.y - l.y) : std::fabs(p.x - l.x);
                if (gap < linear)
                    expected.insert({p.node, l.node});
            }
        calls.clear();
        const int answer = s.system->deduce_constraints0(linear, angular, ZEM_COINCIDENT);
        std::set<std::pair<void*, void*>> reported;
        for (const deduced& d : calls) {
            void* a = d.nodes[0];
            void* b = d.nodes[1];
            // Puts the point first, as in expected, because the engine may report the two ends in
            // either order.
            if (static_cast<g_node*>(a)->kind() != ZEM_POINT)
                std::swap(a, b);
            // Checked on insertion, since the set would otherwise swallow a pair that was reported
            // twice.
            EXPECT_TRUE(reported.insert({a, b}).second) << "seed " << seed << ": reported twice";
        }
        EXPECT_EQ(reported, expected) << "seed " << seed;
        EXPECT_EQ(answer, static_cast<int>(expected.size())) << "seed " << seed;
    }
}

}  // namespace

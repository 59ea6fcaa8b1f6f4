// The end of an evaluation and the work lists it starts from, through the
// SOLV exports: dimensions a reduction set aside settle their status, help
// points follow the solved geometry, inequalities take their variable's
// tolerance, acting equations count in the balance, free-radius circles are
// placed by their pair weights.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/system_core.h"
#include "model/v_node.h"
#include "model/vector2.h"
#include "tests/sketch_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<int> balance_of(dimension_system* s)
{
    std::vector<int> n(3, -99);
    SOLVconstraint_balance(s, &n[0], &n[1], &n[2]);
    return n;
}

// The journal lines of the last evaluate call that report transforms, in
// their order.
std::vector<std::string> transform_lines_of_last_evaluate()
{
    std::vector<std::string> lines, out;
    std::ifstream in("zem.jou");
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    // The call and its return line both name the call.
    std::vector<std::size_t> marks;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("-> evaluate(") != std::string::npos)
            marks.push_back(i);
    if (marks.size() < 2)
        return out;
    for (std::size_t i = marks[marks.size() - 2]; i < marks.back(); ++i)
        if (lines[i].find("ZEM_transform(") != std::string::npos)
            out.push_back(lines[i].substr(lines[i].find("ZEM_transform(")));
    return out;
}

// Two free-radius circles each on two fixed points: K1 at rim distances 1 and
// 3 from points 2 apart (a poor pair, weight near 0), K2 through two points
// (weight 1). In minimum-move mode every node goes through the weighted
// queue, so K2 is placed first whichever circle the host added first.
TEST(evaluation_finish, free_radius_circles_are_placed_by_their_pair_weights)
{
    std::vector<std::string> journals[2];
    for (int k1_first = 0; k1_first < 2; ++k1_first) {
        sketch_builder s;
        ASSERT_EQ(SOLVjournal(s.system), 1);
        g_node* p[4] = {s.add_point(0, 0), s.add_point(2, 0), s.add_point(10, 0), s.add_point(12, 0)};
        for (g_node* q : p)
            s.fix(q);
        g_node* k1 = nullptr;
        g_node* k2 = nullptr;
        if (k1_first) {
            k1 = s.add_circle(-1.9, 0.3, 1.1);
            k2 = s.add_circle(11, 1.2, 1.5);
        } else {
            k2 = s.add_circle(11, 1.2, 1.5);
            k1 = s.add_circle(-1.9, 0.3, 1.1);
        }
        d_node* d[4] = {s.distance(k1, p[0], 1.0), s.distance(k1, p[1], 3.0), s.distance(k2, p[2], 0.0),
                        s.distance(k2, p[3], 0.0)};
        SOLVevaluate(s.system, 2, 0, nullptr);
        EXPECT_LT(k2->sequence, k1->sequence) << "K1 added first: " << k1_first;
        EXPECT_LT(k1->resolve_weight, 0.1);
        EXPECT_DOUBLE_EQ(k2->resolve_weight, 1.0);
        for (d_node* x : d)
            EXPECT_EQ(s.status(x), D_SOLVED);
        EXPECT_EQ(s.status(k1), G_UNDER_DEFINED);
        EXPECT_EQ(s.status(k2), G_UNDER_DEFINED);
        journals[k1_first] = transform_lines_of_last_evaluate();
        EXPECT_EQ(journals[k1_first].size(), 2u);
    }
    // The circles reach the same places and report them alike.
    EXPECT_EQ(journals[0], journals[1]);
}

struct help_update {
    vector2 point;
    void* geometry;
};
std::vector<help_update> help_updates;

// A circle at a distance from a fixed circle, with the host's help points on
// both: once the free circle is placed, the help points sent back to the host
// are the contact points of the solved circles (the closest points on each
// rim along the line of centres), not the ones the host gave.
TEST(evaluation_finish, help_points_follow_the_solved_geometry)
{
    help_updates.clear();
    zem_callbacks().dimension_point_update = [](vector2* p, void*, void* g) { help_updates.push_back({*p, g}); };
    sketch_builder s;
    g_node* k = s.add_circle(0, 0, 5);
    g_node* p = s.add_point(0, -10);
    g_node* q = s.add_circle(9, 1, 2);
    s.fix(k);
    s.fix(p);
    s.radius(q, 2.0);
    dimension kq{};
    kq.d_type = ZEM_DISTANCE;
    kq.value = 2.0;
    kq.first_geometry = &s.record<circle>(0);
    kq.second_geometry = &s.record<circle>(2);
    kq.first_help_point[0] = 5.0;
    kq.first_help_valid = 1;
    kq.second_help_point[0] = 7.0;
    kq.second_help_valid = 1;
    d_node* d = SOLVadd_d(s.system, &kq, k, q);
    s.distance(p, q, 11.0);
    s.evaluate();
    reset_zem_callbacks();
    ASSERT_EQ(s.status(d), D_SOLVED);
    ASSERT_EQ(s.status(q), G_WELL_DEFINED);
    const circle& solved = s.record<circle>(2);
    const vector2 c(solved.x, solved.y);
    const vector2 u = c / c.length();
    EXPECT_NEAR(c.length(), 9.0, 1e-8);
    const vector2 expected[2] = {u * 5.0, c - u * 2.0};
    void* owners[2] = {kq.first_geometry, kq.second_geometry};
    for (int i = 0; i < 2; ++i) {
        const help_update* last = nullptr;
        for (const help_update& h : help_updates)
            if (h.geometry == owners[i])
                last = &h;
        ASSERT_NE(last, nullptr) << i;
        EXPECT_NEAR((last->point - expected[i]).length(), 0.0, 1e-8) << i;
    }
}

class inequality_record : public equation {
public:
    inequality_record() : equation(nullptr, nullptr) {}
    int type() const override { return ZEM_INEQUALITY; }
};

// An equation between variables takes one freedom from the balance; an
// inequality takes none.
TEST(evaluation_finish, an_equation_counts_in_the_balance)
{
    sketch_builder s;
    double x = 1.0, y = 2.0, z = 0.5;
    v_node* v = s.system->add_v(&x);
    v_node* w = s.system->add_v(&y);
    v_node* u = s.system->add_v(&z);
    const std::vector<int> free_variables = balance_of(s.system);
    EXPECT_EQ(free_variables, (std::vector<int>{3, 0, 0}));
    e_node* e = SOLVadd_e(s.system, -3.0);
    ASSERT_EQ(SOLVadd_v_to_e(s.system, 1.0, e, v), 1);
    ASSERT_EQ(SOLVadd_v_to_e(s.system, 1.0, e, w), 1);
    EXPECT_EQ(balance_of(s.system), (std::vector<int>{3, 1, 0}));
    inequality_record record;
    e_node* q = SOLVadd_e(s.system, &record);
    double one = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(s.system, &one, q, u), 1);
    EXPECT_EQ(balance_of(s.system), (std::vector<int>{3, 1, 0}));
    testing::internal::CaptureStdout();
    report_balance(s.system);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Underconstrained by 2 dimensions\n\n");
}

// An inequality takes the tolerance of its variable when the evaluation
// rebuilds its lists (a variable bound to a distance has res_linear, the
// inequality starts at res_angular) and marks itself for the numeric solver.
TEST(evaluation_finish, an_inequality_takes_its_variables_tolerance)
{
    sketch_builder s;
    g_node* a = s.add_point(0, 0);
    g_node* b = s.add_point(3, 0);
    s.fix(a);
    dimension ab{};
    ab.d_type = ZEM_DISTANCE;
    ab.value = 3.0;
    d_node* d = SOLVadd_d(s.system, &ab, a, b);
    double holder = 3.0;
    v_node* w = SOLVadd_v(s.system, &holder, d);
    inequality_record record;
    auto* q = static_cast<inequality_e_node*>(SOLVadd_e(s.system, &record));
    double one = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(s.system, &one, q, w), 1);
    const engine_settings& settings = *s.system->core()->settings();
    EXPECT_DOUBLE_EQ(q->tolerance, settings.res_angular);
    s.evaluate();
    EXPECT_DOUBLE_EQ(w->tolerance, settings.res_linear);
    EXPECT_DOUBLE_EQ(q->tolerance, settings.res_linear);
    EXPECT_EQ(q->solver_flag, 1);
}

// Dimensions a reduction set aside (status 10 or 11) settle when the
// evaluation ends, each from what stands for it: here (the solved graph
// keeps no path of active parallels) from its end geometry, where a solved 8
// or 9 counts as placed (7), a fixed end in status 1 does not count and a
// lower status of a free end is taken. Others keep their status.
TEST(evaluation_finish, set_aside_dimensions_settle_their_status)
{
    sketch_builder s;
    g_node* a = s.add_line(0, 0, 1, 0);
    g_node* b = s.add_line(0, 1, 1, 0.001);
    g_node* c = s.add_line(0, 2, 1, -0.001);
    g_node* p = s.add_point(5, 5);
    g_node* q = s.add_point(8, 9);
    s.fix(a);
    s.fix(p);
    dimension parallels[3]{};
    for (dimension& x : parallels)
        x.d_type = ZEM_PARALLEL;
    dimension far{};
    far.d_type = ZEM_DISTANCE;
    far.value = 5.0;
    d_node* ab = SOLVadd_d(s.system, &parallels[0], a, b);
    d_node* bc = SOLVadd_d(s.system, &parallels[1], b, c);
    d_node* ac = SOLVadd_d(s.system, &parallels[2], a, c);
    d_node* pq = SOLVadd_d(s.system, &far, p, q);
    s.evaluate();
    for (d_node* d : {ab, bc, ac, pq})
        ASSERT_EQ(s.status(d), D_SOLVED);
    system_core& core = *s.system->core();
    system_context_guard guard(core.state_record());
    struct settle_case {
        int set_aside;
        int free_end;
        int expected;
    };
    const settle_case cases[] = {{10, 9, 7}, {11, 8, 7}, {10, 5, 5}, {11, 6, 6}, {3, 9, 3}, {7, 5, 7}};
    for (const settle_case& k : cases) {
        SCOPED_TRACE(k.set_aside * 100 + k.free_end);
        q->status = k.free_end;
        c->status = k.free_end;
        pq->status = k.set_aside;
        ac->status = k.set_aside;
        core.check_radius_relations();
        EXPECT_EQ(pq->status, k.expected);
        EXPECT_EQ(ac->status, k.expected);
    }
}

}  // namespace

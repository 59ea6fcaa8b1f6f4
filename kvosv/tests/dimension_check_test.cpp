// Whether a further dimension could still take a value of its own, asked of
// dimension_system after SOLVevaluate: the label tests, and the trials that
// measure a temporary constraint in the solved and the perturbed solution.

#include "interface/dimension_system.h"
#include "interface/journal_stream.h"
#include "model/dimension_check.h"
#include "model/engine_settings.h"
#include "model/system_core.h"
#include "sketch_builder.h"

#include <gtest/gtest.h>

namespace {

struct node_counts {
    int d, r, internal_d, internal_r;
    bool operator==(const node_counts& o) const
    {
        return d == o.d && r == o.r && internal_d == o.internal_d && internal_r == o.internal_r;
    }
};

node_counts counts_of(dimension_system* s)
{
    system_core* c = s->core();
    return {c->d_node_list.count(), c->r_node_list.count(), c->internal_d_node_list.count(),
            c->internal_r_node_list.count()};
}

int transform_mode(dimension_system* s) { return s->core()->settings()->node_transform_mode; }

// The triangle on a fixed point and line: A fixed, B on the fixed line at 10
// from A, C at 6 from A and (unless left out) 8 from B.
struct triangle {
    sketch_builder s;
    g_node* a;
    g_node* l;
    g_node* b;
    g_node* c;
    explicit triangle(int with_bc)
    {
        a = s.add_point(0.0, 0.0);
        l = s.add_line(0.0, 0.0, 1.0, 0.0);
        b = s.add_point(9.0, 0.7);
        c = s.add_point(2.0, 3.0);
        s.fix(a);
        s.fix(l);
        s.constrain(ZEM_COINCIDENT, b, l);
        s.distance(a, b, 10.0);
        s.distance(a, c, 6.0);
        if (with_bc)
            s.distance(b, c, 8.0);
    }
};

TEST(dimension_check, answers_through_a_solved_sketch)
{
    struct row {
        const char* what;
        int with_bc;
        ZEM_d_type d_type;
        int first, second;  // 0 a, 1 l, 2 b, 3 c
        ZEM_check_status expected;
    };
    const row rows[] = {
        {"B-C of the closed triangle is fixed", 1, ZEM_DISTANCE, 2, 3, ZEM_CHECK_NOT_POSSIBLE},
        {"B-C with C free to turn about A", 0, ZEM_DISTANCE, 2, 3, ZEM_CHECK_POSSIBLE},
        {"A-C is already dimensioned", 0, ZEM_DISTANCE, 0, 3, ZEM_CHECK_NOT_POSSIBLE},
        {"C to the line", 0, ZEM_DISTANCE, 3, 1, ZEM_CHECK_POSSIBLE},
        {"A-B: both ends determined", 0, ZEM_DISTANCE, 0, 2, ZEM_CHECK_NOT_POSSIBLE},
        {"a symmetry of two points", 0, ZEM_SYMMETRIC, 2, 3, ZEM_CHECK_UNKNOWN},
        {"a radius between points does not apply", 0, ZEM_RADIUS, 2, 3, ZEM_CHECK_UNKNOWN},
    };
    for (const row& r : rows) {
        triangle t(r.with_bc);
        g_node* g[] = {t.a, t.l, t.b, t.c};
        t.s.evaluate();
        const node_counts before = counts_of(t.s.system);
        EXPECT_EQ(t.s.system->check(r.d_type, g[r.first], g[r.second], nullptr, nullptr, nullptr), r.expected)
            << r.what;
        EXPECT_TRUE(counts_of(t.s.system) == before) << r.what;
        EXPECT_EQ(transform_mode(t.s.system), 0) << r.what;
        // The sketch's own statuses are untouched by the trial.
        EXPECT_EQ(t.s.status(t.b), G_WELL_DEFINED) << r.what;
    }
}

TEST(dimension_check, answers_before_analysis_and_for_one_geometry_twice)
{
    triangle t(0);
    EXPECT_EQ(t.s.system->check(ZEM_DISTANCE, t.b, t.c, nullptr, nullptr, nullptr), ZEM_CHECK_NOT_EVALUATED);
    EXPECT_EQ(t.s.system->check(ZEM_RADIUS, t.c, nullptr, nullptr, nullptr, nullptr), ZEM_CHECK_NOT_EVALUATED);
    t.s.evaluate();
    // g1 = g2 answers before the record is read: no callback beyond the
    // call's own count, as for the same check without a record.
    dimension record;
    record.d_type = ZEM_DISTANCE;
    int calls = journal_stream::current()->call_counter;
    EXPECT_EQ(t.s.system->check(ZEM_DISTANCE, t.c, t.c, nullptr, nullptr, nullptr), ZEM_CHECK_NOT_POSSIBLE);
    const int own = journal_stream::current()->call_counter - calls;
    calls = journal_stream::current()->call_counter;
    EXPECT_EQ(t.s.system->check_dimension4(&record, t.c, t.c, nullptr, nullptr), ZEM_CHECK_NOT_POSSIBLE);
    EXPECT_EQ(journal_stream::current()->call_counter - calls, own);
    calls = journal_stream::current()->call_counter;
    EXPECT_EQ(t.s.system->check_dimension4(&record, t.a, t.b, nullptr, nullptr), ZEM_CHECK_NOT_POSSIBLE);
    EXPECT_GT(journal_stream::current()->call_counter - calls, own);
    // The record is read when the geometries differ.
    EXPECT_EQ(t.s.system->check_dimension4(&record, t.b, t.c, nullptr, nullptr), ZEM_CHECK_POSSIBLE);
    EXPECT_EQ(t.s.system->check_dimension4(&record, t.a, t.c, nullptr, nullptr), ZEM_CHECK_NOT_POSSIBLE);
    EXPECT_EQ(transform_mode(t.s.system), 0);
}

TEST(dimension_check, labels_decide_between_lines_and_radii_are_tried)
{
    sketch_builder s;
    g_node* fixed_line = s.add_line(0.0, 0.0, 1.0, 0.0);
    g_node* free_line = s.add_line(0.0, 2.0, 1.0, 0.0);
    g_node* crossing = s.add_line(3.0, 0.0, 0.0, 1.0);
    g_node* free_circle = s.add_circle(5.0, 5.0, 1.0);
    g_node* fixed_circle = s.add_circle(-5.0, 5.0, 1.0);
    s.fix(fixed_line);
    s.fix(fixed_circle);
    s.constrain(ZEM_PARALLEL, fixed_line, free_line);
    s.evaluate();
    dimension_system* d = s.system;
    const node_counts before = counts_of(d);
    struct row {
        const char* what;
        ZEM_d_type d_type;
        g_node* g1;
        g_node* g2;
        ZEM_check_status expected;
    };
    const row rows[] = {
        {"parallel within one parallel label", ZEM_PARALLEL, fixed_line, free_line, ZEM_CHECK_NOT_POSSIBLE},
        {"coincident parallel lines: a distance", ZEM_COINCIDENT, fixed_line, free_line, ZEM_CHECK_POSSIBLE},
        {"distance of parallel lines", ZEM_DISTANCE, free_line, fixed_line, ZEM_CHECK_POSSIBLE},
        {"distance of lines of two labels", ZEM_DISTANCE, free_line, crossing, ZEM_CHECK_UNKNOWN},
        {"angle of a free line", ZEM_ANGLE, crossing, fixed_line, ZEM_CHECK_POSSIBLE},
        {"radius of a free circle", ZEM_RADIUS, free_circle, nullptr, ZEM_CHECK_POSSIBLE},
        {"radius of a fixed circle", ZEM_RADIUS, fixed_circle, nullptr, ZEM_CHECK_NOT_POSSIBLE},
        {"radius of a line", ZEM_RADIUS, free_line, nullptr, ZEM_CHECK_UNKNOWN},
        {"concentric circles of two labels", ZEM_CONCENTRIC, free_circle, fixed_circle, ZEM_CHECK_UNKNOWN},
    };
    for (const row& r : rows) {
        EXPECT_EQ(d->check(r.d_type, r.g1, r.g2, nullptr, nullptr, nullptr), r.expected) << r.what;
        EXPECT_TRUE(counts_of(d) == before) << r.what;
        EXPECT_EQ(transform_mode(d), 0) << r.what;
    }
}

}  // namespace

namespace {

// Constraints over three and four geometries and distances along a direction
// are tried like two-geometry ones: the distances they relate, measured in
// the solved and in the perturbed solution.
TEST(dimension_check, three_four_geometry_and_directed_trials)
{
    struct row {
        const char* what;
        ZEM_d_type d_type;
        int g[4];  // 0 a, 1 l, 2 b, 3 c, 4 d (free, unconstrained); -1 none
        int direction;  // 0 none, 1 along x, 2 perpendicular to the line l
        ZEM_check_status expected;
    };
    const row rows[] = {
        {"midpoint of B and C at the free D", ZEM_MIDPOINT, {2, 3, 4, -1}, 0, ZEM_CHECK_POSSIBLE},
        {"midpoint of B and C at A: both distances held", ZEM_MIDPOINT, {2, 3, 0, -1}, 0, ZEM_CHECK_NOT_POSSIBLE},
        {"midpoint at one of its own ends", ZEM_MIDPOINT, {2, 3, 3, -1}, 0, ZEM_CHECK_NOT_POSSIBLE},
        {"a three-geometry distance", ZEM_DISTANCE, {2, 3, 4, -1}, 0, ZEM_CHECK_NOT_POSSIBLE},
        {"equal distances A-B, A-C: both held", ZEM_EQUAL_DISTANCE, {0, 2, 0, 3}, 0, ZEM_CHECK_NOT_POSSIBLE},
        {"equal distances A-C, B-C: B-C turns", ZEM_EQUAL_DISTANCE, {0, 3, 2, 3}, 0, ZEM_CHECK_POSSIBLE},
        {"equal distances with one pair twice", ZEM_EQUAL_DISTANCE, {0, 3, 2, 2}, 0, ZEM_CHECK_NOT_POSSIBLE},
        {"A-C along x while C turns about A", ZEM_DISTANCE, {0, 3, -1, -1}, 1, ZEM_CHECK_POSSIBLE},
        {"A-C across the line", ZEM_DISTANCE, {0, 3, -1, -1}, 2, ZEM_CHECK_POSSIBLE},
        {"A-B along x: both determined", ZEM_DISTANCE, {0, 2, -1, -1}, 1, ZEM_CHECK_NOT_POSSIBLE},
    };
    for (const row& r : rows) {
        triangle t(0);
        g_node* d = t.s.add_point(-4.0, 5.0);
        g_node* all[] = {t.a, t.l, t.b, t.c, d};
        g_node* g[4] = {};
        for (int i = 0; i < 4; ++i)
            g[i] = r.g[i] < 0 ? nullptr : all[r.g[i]];
        t.s.evaluate();
        ASSERT_EQ(t.s.status(t.c), G_UNDER_DEFINED) << r.what;
        const node_counts before = counts_of(t.s.system);
        double along_x[2] = {1.0, 0.0};
        int answer = 0;
        if (g[3]) {
            dimension record;
            record.d_type = r.d_type;
            answer = t.s.system->check_dimension4(&record, g[0], g[1], g[2], g[3]);
        } else {
            answer = t.s.system->check(r.d_type, g[0], g[1], g[2], r.direction == 1 ? along_x : nullptr,
                                       r.direction == 2 ? t.l : nullptr);
        }
        EXPECT_EQ(answer, r.expected) << r.what;
        EXPECT_TRUE(counts_of(t.s.system) == before) << r.what;
        EXPECT_EQ(transform_mode(t.s.system), 0) << r.what;
        EXPECT_EQ(t.s.status(t.c), G_UNDER_DEFINED) << r.what;
    }
}

// The two values a trial measured decide its answer. An angle read once just
// above zero and once just below a full turn is the same angle, so nothing
// could move it; a distance is never read modulo a turn. No solved sketch
// lands its two readings on both sides of zero on purpose, hence the values.
TEST(dimension_check, the_two_measured_values_decide_the_answer)
{
    const double r = active_settings().res_angular;
    const double l = active_settings().res_linear;
    const double turn = 6.283185307179586;
    ASSERT_LT(3.0 * r, l);
    struct row {
        const char* what;
        int d_type;
        double before, after;
        int answer;
    };
    const row rows[] = {
        {"angle near zero, then just below a turn", ZEM_ANGLE, r / 4.0, turn - r / 4.0, ZEM_CHECK_NOT_POSSIBLE},
        {"angle just below a turn, then near zero", ZEM_ANGLE, turn - r / 4.0, r / 4.0, ZEM_CHECK_NOT_POSSIBLE},
        {"angle zero, then just above a turn", ZEM_ANGLE, 0.0, turn + r / 2.0, ZEM_CHECK_NOT_POSSIBLE},
        {"angle a turn apart by more than the resolution", ZEM_ANGLE, 0.0, turn - 3.0 * r, ZEM_CHECK_POSSIBLE},
        {"angle unchanged within the resolution", ZEM_ANGLE, 1.0, 1.0 + r / 2.0, ZEM_CHECK_NOT_POSSIBLE},
        {"angle moved by less than the linear resolution", ZEM_ANGLE, 1.0, 1.0 + 3.0 * r, ZEM_CHECK_POSSIBLE},
        {"angle half a turn apart", ZEM_ANGLE, 0.0, turn / 2.0, ZEM_CHECK_POSSIBLE},
        {"parallel a turn apart", ZEM_PARALLEL, 0.0, turn - r / 2.0, ZEM_CHECK_NOT_POSSIBLE},
        {"perpendicular a turn apart", ZEM_PERPENDICULAR, turn - r / 2.0, 0.0, ZEM_CHECK_NOT_POSSIBLE},
        {"distance a turn apart", ZEM_DISTANCE, 0.0, turn, ZEM_CHECK_POSSIBLE},
        {"distance unchanged within the resolution", ZEM_DISTANCE, 5.0, 5.0 + l / 2.0, ZEM_CHECK_NOT_POSSIBLE},
        {"distance moved beyond the resolution", ZEM_DISTANCE, 5.0, 5.0 + 2.0 * l, ZEM_CHECK_POSSIBLE},
    };
    for (const row& c : rows)
        EXPECT_EQ(compare_trial_values(c.d_type, c.before, c.after), c.answer) << c.what;
}

}  // namespace

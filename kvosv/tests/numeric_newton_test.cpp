// The damped Newton run of a numeric subsystem: the Jacobian and residual
// walks, the convergence tests, the rank test of the active rows, the step
// bounds, the line search, commit and restore, and real solves of small
// point-and-distance parts checked against circle intersections.

#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/transform2.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_newton_fixture.h"
#include "numeric_fixture.h"
#include "test_d_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

// The Jacobian, residual and convergence walks

TEST_F(newton, jacobian_and_residual_of_a_point_at_a_distance)
{
    g_node* a = fixed_point(0, 0);
    g_node* p = point_at(3, 4.5);
    d_node* d = distance(a, p, 5.0);
    numeric_subsystem& s = gather({p}, {a}, {d});
    s.number_for_solving(1);
    ASSERT_EQ(s.variable_count, 2);
    ASSERT_EQ(s.row_count, 1);

    num_matrix j(s.matrix_size, s.matrix_size);
    num_vector limits(s.variable_count);
    limits.fill(-1.0);
    j.at(1, 1) = 7.0;  // cleared first
    s.build_jacobian(j, limits);
    const double l = std::hypot(3.0, 4.5);
    EXPECT_NEAR(j.at(0, 0), 3.0 / l, 1e-12);
    EXPECT_NEAR(j.at(0, 1), 4.5 / l, 1e-12);
    EXPECT_EQ(j.at(1, 0), 0.0);
    EXPECT_EQ(j.at(1, 1), 0.0);
    EXPECT_DOUBLE_EQ(limits.at(0), res_size());
    EXPECT_DOUBLE_EQ(limits.at(1), res_size());

    num_vector r(s.matrix_size);
    r.at(1) = 3.0;  // cleared first
    EXPECT_NEAR(s.residual_norm(r), (l - 5.0) * (l - 5.0), 1e-12);
    EXPECT_NEAR(r.at(0), l - 5.0, 1e-12);
    EXPECT_EQ(r.at(1), 0.0);

    // A term whose first row is -1 takes no part.
    auto* t = static_cast<constraint_term*>(s.active_terms.first());
    t->first_row = -1;
    s.build_jacobian(j, limits);
    EXPECT_EQ(j.at(0, 0), 0.0);
    EXPECT_EQ(s.residual_norm(r), 0.0);
    EXPECT_EQ(s.converged(r, 0), 1);
}

// The group's common distance is a variable of the subsystem: each member row
// measures against it and takes -1 in its column, the rest of every row is
// the plain distance's.
TEST_F(newton, member_rows_of_an_equal_distance_group_against_central_differences)
{
    group_part g = equal_distances();
    numeric_subsystem& s = subsystem();
    for (d_node* m : g.members)
        EXPECT_EQ(m->distance_group_link(), g.group);
    EXPECT_EQ(g.given->distance_group_link(), nullptr);
    EXPECT_EQ(s.requires_numeric(), 1) << "a group link is solved numerically";
    s.number_for_solving(1);
    ASSERT_EQ(s.variable_count, 5);
    ASSERT_EQ(s.row_count, 5);
    numeric_geometry_entry* ge = s.entry_of(g.group);
    ASSERT_NE(ge, nullptr);
    const int column = ge->variable_slot(0);
    ASSERT_GE(column, 0);
    // The common distance starts at the mean of the drawn member distances.
    const vector2 p0(4.6, 3.0), q0(5.3, -3.5), a0(0, 0), b0(10, 0);
    const double mean = (distance_between(a0, p0) + distance_between(b0, p0) + distance_between(a0, q0) +
                         distance_between(b0, q0)) / 4.0;
    EXPECT_NEAR(g.group->distance, mean, 1e-12);
    EXPECT_NEAR(g.members[0]->value(), mean, 1e-12);

    const int n = s.variable_count;
    num_matrix j(s.matrix_size, s.matrix_size);
    num_vector limits(n);
    s.build_jacobian(j, limits);
    num_vector r0(s.matrix_size);
    s.residual_norm(r0);
    int member_rows = 0;
    for (int row = 0; row < s.row_count; ++row)
        if (j.at(row, column) != 0.0) {
            EXPECT_EQ(j.at(row, column), -1.0);
            ++member_rows;
        }
    EXPECT_EQ(member_rows, 4);
    // A member reads the group: its residual is its measure less the common
    // distance.
    constraint_term* second_member = nullptr;
    s.active_terms.for_each([&](node_link* n) {
        auto* t = static_cast<constraint_term*>(n);
        for (int i = 0; i < 4; ++i)
            if (t->constraint == g.members[i]) {
                double measured = 0.0;
                g.members[i]->measure(&measured);
                EXPECT_NEAR(r0.at(t->first_row), measured - mean, 1e-12) << "member " << i;
                EXPECT_EQ(j.at(t->first_row, column), -1.0);
                if (i == 1)
                    second_member = t;
            }
    });

    const double h = 1e-6;
    for (int k = 0; k < n; ++k) {
        num_vector step(n), rp(s.matrix_size), rm(s.matrix_size);
        step.at(k) = h;
        s.apply_step(step);
        s.residual_norm(rp);
        step.at(k) = -2.0 * h;
        s.apply_step(step);
        s.residual_norm(rm);
        step.at(k) = h;
        s.apply_step(step);
        for (int row = 0; row < s.row_count; ++row)
            EXPECT_NEAR(j.at(row, k), (rp.at(row) - rm.at(row)) / (2.0 * h), 1e-7)
                << "row " << row << ", variable " << k;
    }

    // An over-defined member takes the group with it.
    ASSERT_NE(second_member, nullptr);
    second_member->mark_over_defined();
    EXPECT_EQ(g.group->status, 3);
    EXPECT_EQ(g.members[1]->status, 3);
}

// No construction places the two points (each needs the common distance the
// given dimension fixes through a third point): the numeric solver places
// them at once, with the group's distance solved beside them.
TEST_F(newton, an_equal_distance_group_solves_with_its_common_distance)
{
    group_part g = equal_distances();
    numeric_subsystem& s = subsystem();
    ASSERT_EQ(s.newton_solve(1, 0), 1);
    const double h = std::sqrt(36.0 - 25.0);
    const vector2 p = position_of(g.p), q = position_of(g.q);
    EXPECT_NEAR(p.x, 5.0, 1e-8);
    EXPECT_NEAR(p.y, h, 1e-8);
    EXPECT_NEAR(q.x, 5.0, 1e-8);
    EXPECT_NEAR(q.y, -h, 1e-8);
    EXPECT_NEAR(g.group->distance, 6.0, 1e-8);
    for (d_node* m : g.members) {
        double measured = 0.0;
        ASSERT_EQ(m->measure(&measured), 1);
        EXPECT_NEAR(measured, 6.0, 1e-8);
        EXPECT_NEAR(m->value(), 6.0, 1e-8);
    }
}

TEST_F(newton, loose_and_strict_convergence)
{
    g_node* a = fixed_point(0, 0);
    const double off = 0.5 * settings().res_linear;
    g_node* p = point_at(3, 4 + off);
    d_node* d = distance(a, p, 5.0);
    numeric_subsystem& s = gather({p}, {a}, {d});
    s.number_for_solving(1);
    s.set_iteration_tolerances();
    // size 5 (with the origin) x small tolerance is far below res_linear.
    EXPECT_NEAR(s.linear_tolerance, s.size_with_origin * settings().small_tolerance, 1e-30);
    EXPECT_EQ(s.linear_tolerance, s.angular_tolerance);
    num_vector r(s.matrix_size);
    s.residual_norm(r);
    EXPECT_EQ(s.converged(r, 1), 1);
    EXPECT_EQ(s.converged(r, 0), 0);
    r.at(0) = 2.0 * settings().res_linear;
    EXPECT_EQ(s.converged(r, 1), 0);
}

TEST_F(newton, tolerances_never_exceed_the_loose_ones)
{
    numeric_subsystem& s = subsystem();
    s.size_with_origin = 1e12;
    s.set_iteration_tolerances();
    EXPECT_EQ(s.linear_tolerance, settings().res_linear);
    EXPECT_EQ(s.angular_tolerance, settings().angle_scale * settings().res_angular);
}

// The rank test of the active rows

TEST_F(newton, rows_dependent_by_the_rank_of_the_active_rows)
{
    g_node* a = fixed_point(0, 0);
    g_node* b = fixed_point(10, 0);
    g_node* p = point_at(3, 4);
    // Two distances to the same point: one direction twice.
    d_node* d1 = distance(a, p, 5.0);
    d_node* d2 = distance(a, p, 5.0);
    numeric_subsystem& s = gather({p}, {a, b}, {d1, d2});
    s.number_for_solving(1);
    ASSERT_EQ(s.row_count, 2);
    ASSERT_EQ(s.variable_count, 2);
    EXPECT_EQ(s.rows_dependent(0), 1);
    ASSERT_EQ(static_cast<int>(s.row_marks.size()), 2);
    // Both rows take part in the dependency.
    EXPECT_EQ(s.row_marks, (std::vector<int>{0, 0}));
    s.release_numbering();
    for (term_list* list : {&s.active_terms, &s.variable_terms})
        while (node_link* t = list->first())
            t->remove_and_delete();

    // Distances to two points not in line with p: independent.
    d_node* d3 = distance(b, p, std::hypot(7.0, 4.0));
    numeric_subsystem& t = gather({p}, {a, b}, {d1, d3});
    t.number_for_solving(1);
    EXPECT_EQ(t.rows_dependent(0), 0);
    EXPECT_EQ(t.row_marks, (std::vector<int>{1, 1}));

    // No rows: nothing is dependent.
    t.row_count = 0;
    EXPECT_EQ(t.rows_dependent(1), 0);
}

// Real solves

TEST_F(newton, a_point_at_distances_to_two_fixed_points)
{
    const vector2 a0(0, 0), b0(10, 1);
    const double ra = 6.0, rb = 7.0;
    g_node* a = fixed_point(a0.x, a0.y);
    g_node* b = fixed_point(b0.x, b0.y);
    // Drawn near the upper intersection, some way off it.
    const vector2 start(4.0, 6.5);
    g_node* p = point_at(start.x, start.y);
    d_node* da = distance(a, p, ra);
    d_node* db = distance(b, p, rb);
    numeric_subsystem& s = gather({p}, {a, b}, {da, db});
    ASSERT_EQ(s.newton_solve(1, 0), 1);
    EXPECT_EQ(s.moved, 1);
    const vector2 expected = circle_intersection(a0, ra, b0, rb, start);
    const vector2 got = position_of(p);
    EXPECT_NEAR(got.x, expected.x, 1e-8);
    EXPECT_NEAR(got.y, expected.y, 1e-8);
    EXPECT_NEAR(distance_between(got, a0), ra, 1e-8);
    EXPECT_NEAR(distance_between(got, b0), rb, 1e-8);
    // The numbering is released and the terms are gone.
    EXPECT_EQ(p->numeric_entry, nullptr);
    EXPECT_TRUE(s.active_terms.empty());
}

TEST_F(newton, a_chain_of_four_free_points)
{
    // Each point is fixed by two distances to earlier ones; the drawn
    // positions are the solution, the records start perturbed.
    const vector2 a0(0, 0), b0(8, 0);
    const vector2 drawn[4] = {{3, 5}, {9, 6}, {5, 10}, {11, 12}};
    const int first[4] = {-1, -2, 0, 1};   // -1 a, -2 b, else a chain point
    const int second[4] = {-2, 0, 1, 2};
    g_node* a = fixed_point(a0.x, a0.y);
    g_node* b = fixed_point(b0.x, b0.y);
    const vector2 offsets[4] = {{0.21, -0.13}, {-0.17, 0.24}, {0.11, 0.19}, {-0.23, -0.08}};
    g_node* pts[4];
    for (int i = 0; i < 4; ++i)
        pts[i] = point_at(drawn[i].x + offsets[i].x, drawn[i].y + offsets[i].y);
    auto end_node = [&](int k) { return k == -1 ? a : k == -2 ? b : pts[k]; };
    auto end_point = [&](int k) { return k == -1 ? a0 : k == -2 ? b0 : drawn[k]; };
    std::vector<d_node*> ds;
    for (int i = 0; i < 4; ++i) {
        ds.push_back(distance(end_node(first[i]), pts[i], distance_between(end_point(first[i]), drawn[i])));
        ds.push_back(distance(end_node(second[i]), pts[i], distance_between(end_point(second[i]), drawn[i])));
    }
    numeric_subsystem& s = gather({pts[0], pts[1], pts[2], pts[3]}, {a, b},
                                  {ds[0], ds[1], ds[2], ds[3], ds[4], ds[5], ds[6], ds[7]});
    ASSERT_EQ(s.newton_solve(1, 0), 1);
    // The reference: circle intersections in chain order from the solved
    // predecessors, on the side the start lies.
    vector2 solved[4];
    auto solved_point = [&](int k) { return k == -1 ? a0 : k == -2 ? b0 : solved[k]; };
    for (int i = 0; i < 4; ++i) {
        const vector2 p = solved_point(first[i]), q = solved_point(second[i]);
        solved[i] = circle_intersection(p, distance_between(end_point(first[i]), drawn[i]), q,
                                        distance_between(end_point(second[i]), drawn[i]), drawn[i]);
        const vector2 got = position_of(pts[i]);
        EXPECT_NEAR(got.x, solved[i].x, 1e-8) << "point " << i;
        EXPECT_NEAR(got.y, solved[i].y, 1e-8) << "point " << i;
    }
}

TEST_F(newton, a_k33_part_with_no_construction_order)
{
    // A1 and B1 fixed, the eight distances Ai-Bj other than A1-B1 as drawn;
    // the records start a little off the drawing.
    const vector2 drawn_a[3] = {{0, 0}, {1.3, 3.1}, {-0.7, 5.2}};
    const vector2 drawn_b[3] = {{6, 0.4}, {7.1, 2.9}, {5.3, 6.6}};
    const vector2 off[3] = {{0, 0}, {0.12, -0.07}, {-0.05, 0.11}};
    g_node* a[3];
    g_node* b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = i ? point_at(drawn_a[i].x + off[i].x, drawn_a[i].y + off[i].y) : fixed_point(0, 0);
        b[i] = i ? point_at(drawn_b[i].x - off[i].y, drawn_b[i].y + off[i].x) : fixed_point(6, 0.4);
    }
    std::vector<d_node*> ds;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i || j)
                ds.push_back(distance(a[i], b[j], distance_between(drawn_a[i], drawn_b[j])));
    numeric_subsystem& s = gather({a[1], a[2], b[1], b[2]}, {a[0], b[0]},
                                  {ds[0], ds[1], ds[2], ds[3], ds[4], ds[5], ds[6], ds[7]});
    ASSERT_EQ(s.newton_solve(1, 0), 1);
    int k = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i || j) {
                const double expected = distance_between(drawn_a[i], drawn_b[j]);
                EXPECT_NEAR(distance_between(position_of(a[i]), position_of(b[j])), expected, 1e-8) << k;
                ++k;
            }
    // Near the drawing: the same branch.
    for (int i = 1; i < 3; ++i) {
        EXPECT_LT(distance_between(position_of(a[i]), drawn_a[i]), 0.5);
        EXPECT_LT(distance_between(position_of(b[i]), drawn_b[i]), 0.5);
    }
}

// The runs of one part take one Jacobian: cleared where the last run wrote it
// (its write notes) when the size is the same and the notes were kept, a new
// one otherwise; either way all zeros.
TEST_F(newton, the_runs_of_a_part_share_one_jacobian_cleared_where_it_was_written)
{
    g_node* p = point_at(1, 2);
    numeric_subsystem& s = number_by_hand({p}, 0);
    auto all_zero = [](const num_matrix& m) {
        for (int i = 0; i < m.rows(); ++i)
            for (int k = 0; k < m.cols(); ++k)
                if (m.at(i, k) != 0.0)
                    return false;
        return true;
    };
    num_matrix& first = s.newton_jacobian(5);
    ASSERT_EQ(first.rows(), 5);
    ASSERT_EQ(first.cols(), 5);
    EXPECT_TRUE(first.keeps_write_notes());
    first.at(1, 2) = 3.0;
    first.at(4, 4) = -1.0;
    num_matrix& again = s.newton_jacobian(5);
    EXPECT_EQ(&again, &first);
    EXPECT_TRUE(all_zero(again));
    EXPECT_TRUE(again.write_notes().empty());

    again.at(0, 3) = 2.0;
    num_matrix& larger = s.newton_jacobian(6);
    EXPECT_EQ(larger.rows(), 6);
    EXPECT_EQ(larger.cols(), 6);
    EXPECT_TRUE(all_zero(larger));

    // A write past the notes ends them: the next run's matrix is a new one.
    larger.data()[7] = 4.0;
    EXPECT_FALSE(larger.keeps_write_notes());
    num_matrix& fresh = s.newton_jacobian(6);
    EXPECT_TRUE(all_zero(fresh));
    EXPECT_TRUE(fresh.keeps_write_notes());
}

// Outcomes without iterating

TEST_F(newton, no_rows_answers_1_without_iterating_and_commits_the_terms)
{
    g_node* p = point_at(1, 2);
    numeric_subsystem& s = number_by_hand({p}, 0);
    int committed = 0, deleted = 0;
    auto* t = new scripted_term(&s.active_terms, 0, 0);
    t->committed = &committed;
    t->deleted = &deleted;
    int builds = 0;
    t->jacobian = [&](num_matrix&, num_vector&, int) { ++builds; };
    EXPECT_EQ(s.newton_iterate(1, 1), 1);
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(s.moved, 0);
    EXPECT_EQ(p->numeric_entry, nullptr);
    EXPECT_TRUE(active_of(p).is_identity());
}

TEST_F(newton, more_rows_than_variables_pass_only_when_the_start_holds)
{
    struct row_case {
        double third;  // the value of the third distance
        int expected;
    };
    const vector2 start(3, 4);
    for (const row_case& c : {row_case{std::hypot(7.0, 4.0), 1}, row_case{std::hypot(7.0, 4.0) + 0.1, 0}}) {
        SCOPED_TRACE(c.third);
        g_node* a = fixed_point(0, 0);
        g_node* b = fixed_point(10, 0);
        g_node* e = fixed_point(0, 10);
        g_node* p = point_at(start.x, start.y);
        d_node* d1 = distance(a, p, 5.0);
        d_node* d2 = distance(e, p, std::hypot(3.0, 6.0));
        d_node* d3 = distance(b, p, c.third);
        numeric_subsystem& s = gather({p}, {a, b, e}, {d1, d2, d3});
        EXPECT_EQ(s.newton_solve(1, 0), c.expected);
        // Nothing moved: the position is the drawn one either way.
        EXPECT_TRUE(active_of(p).is_identity());
        EXPECT_EQ(s.moved, 0);
        drop();
    }
}

// The line search and the step bounds

// One free point whose scripted row is x - 1 with the slope 0.4 (a step
// 2.5 times too long) and the step limit of x given by the case.
struct search_case {
    double limit;
    double first_try;   // x after the first try
    double second_try;  // x after the second, NAN when the first is taken
};

TEST_F(newton, line_search_and_clipping)
{
    const search_case cases[] = {
        // Within its limits the step is not scaled; the full step raises the
        // residual, half of it lowers it.
        {1e9, 2.5, 1.25},
        {2.6, 2.5, 1.25},
        // A limit below the step shortens it to the limit.
        {1.0, 1.0, NAN},
        {2.4, 2.4, 1.2},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.limit);
        g_node* p = point_at(0, 0);
        numeric_subsystem& s = number_by_hand({p}, 1);
        auto* t = new scripted_term(&s.active_terms, 0, 1);
        std::vector<double> xs;
        t->residual = [&](int) { return position_of(p).x - 1.0; };
        t->record = [&] { xs.push_back(position_of(p).x); };
        t->jacobian = [&](num_matrix& j, num_vector& limits, int row) {
            j.at(row, 0) = 0.4;
            limits.at(0) = std::min(limits.at(0), c.limit);
        };
        EXPECT_EQ(s.newton_iterate(1, 1), 1);
        ASSERT_GE(xs.size(), 2u);
        EXPECT_EQ(xs[0], 0.0);
        EXPECT_NEAR(xs[1], c.first_try, 1e-12);
        if (!std::isnan(c.second_try)) {
            EXPECT_NEAR(xs[2], c.second_try, 1e-12);
        }
        EXPECT_NEAR(position_of(p).x, 1.0, 1e-8);
        EXPECT_NEAR(position_of(p).y, 0.0, 1e-15);
        drop();
    }
}

TEST_F(newton, a_small_radius_lands_on_its_floor)
{
    const double res = settings().res_linear;
    g_node* c = circle_at(0, 0, 5 * res);
    numeric_subsystem& s = number_by_hand({c}, 1);
    // The step would leave 1 x res_linear.
    num_vector step(3);
    step.at(0) = 0.5;
    step.at(2) = -4 * res;
    ASSERT_EQ(s.bound_radius_step(step), 1);
    EXPECT_NEAR(step.at(2), -3 * res, 1e-22);
    EXPECT_NEAR(step.at(0), 0.375, 1e-12);
    s.apply_step(step);
    EXPECT_NEAR(c->frustum()->circle_radius(1), 2 * res, 1e-20);
    // Below 2.2 x res_linear the radius is frozen.
    s.freeze_small_radii();
    EXPECT_EQ(s.members[0].freedom_state(2), freedom_frozen);
}

TEST_F(newton, radius_bounds)
{
    const double res = settings().res_linear;
    struct bound_case {
        double radius;
        double radius_step;
        int answer;
        double scale;  // of the step, when answered 1
    };
    const bound_case cases[] = {
        {5 * res, -4 * res, 1, 0.75},
        // Approaching the upper floor: 80% of the way to 10 x res_linear.
        {20 * res, -15 * res, 1, 0.8 * 10.0 / 15.0},
        // A radius the step leaves alone is not divided by (the step is
        // taken whole even below the floor).
        {5 * res, -0.0, 1, 1.0},
        {res, 0.0, 1, 1.0},
        // Already below the floor and shrinking: refused.
        {res, -0.5 * res, 0, 0.0},
        // Far from the floors: untouched.
        {1.0, -0.5, 1, 1.0},
    };
    for (const bound_case& k : cases) {
        SCOPED_TRACE(k.radius / res);
        SCOPED_TRACE(k.radius_step / res);
        g_node* c = circle_at(0, 0, k.radius);
        numeric_subsystem& s = number_by_hand({c}, 1);
        num_vector step(3);
        step.at(0) = 1.0;
        step.at(2) = k.radius_step;
        EXPECT_EQ(s.bound_radius_step(step), k.answer);
        if (k.answer) {
            EXPECT_NEAR(step.at(0), k.scale, 1e-12);
        }
        drop();
    }
}

// An ellipse whose major radius is the smaller: a step that would take the
// minor radius below zero is shortened as the smaller one's would be (the
// geometry takes no radius that is not positive, so the step would be taken
// without it and stepping back would not return), and stepping back half of
// it returns half of the way.
TEST_F(newton, a_step_keeps_both_radii_of_an_ellipse_positive)
{
    const double res = settings().res_linear;
    g_node* e = ellipse_at(0, 0, 2.0, 3.0);
    numeric_subsystem& s = number_by_hand({e}, 1);
    ASSERT_EQ(s.variable_count, 5);
    num_vector step(5);
    step.at(0) = 1.0;
    step.at(4) = -5.0;
    ASSERT_EQ(s.bound_radius_step(step), 1);
    const double scale = 0.8 * (10.0 * res - 3.0) / -5.0;
    EXPECT_NEAR(step.at(0), scale, 1e-12);
    EXPECT_NEAR(step.at(4), -5.0 * scale, 1e-12);
    s.apply_step(step);
    EXPECT_NEAR(e->frustum()->ellipse_minor_radius(1), 3.0 - 5.0 * scale, 1e-12);
    EXPECT_NEAR(e->frustum()->ellipse_major_radius(1), 2.0, 1e-12);
    step.scale(-0.5);
    s.apply_step(step);
    EXPECT_NEAR(e->frustum()->ellipse_minor_radius(1), 3.0 - 2.5 * scale, 1e-12);
    drop();
}

// Restore after failure

TEST_F(newton, a_failing_run_restores_every_member)
{
    // Circles about a and b too far apart to meet; both free points were
    // moved before the run.
    g_node* a = fixed_point(0, 0);
    g_node* b = fixed_point(20, 0);
    g_node* p = point_at(5, 3);
    g_node* q = point_at(15, 3);
    d_node* d1 = distance(a, p, 2.0);
    d_node* d2 = distance(p, q, 2.0);
    d_node* d3 = distance(q, b, 2.0);
    d_node* d4 = distance(p, b, 14.0);
    transform2 trial;
    trial.translate(vector2(0.5, -0.25));
    p->move_geometry(trial);
    q->move_geometry(trial);
    numeric_subsystem& s = gather({p, q}, {a, b}, {d1, d2, d3, d4});
    EXPECT_EQ(s.newton_solve(1, 0), 0);
    EXPECT_TRUE(active_of(p).is_identity());
    EXPECT_TRUE(active_of(q).is_identity());
    EXPECT_EQ(p->numeric_entry, nullptr);
    EXPECT_TRUE(s.active_terms.empty());
}

// A single curve: the restricted attempt, restore and the retry

TEST_F(newton, a_single_ellipse_is_retried_without_restrictions_from_its_restored_placement)
{
    const double pi = 3.14159265358979323846;
    // An ellipse node that notes its major radius whenever a solve numbering
    // prepares it (once at the start of each attempt).
    struct noting_node : g_node {
        using g_node::g_node;
        void refresh_value() override { majors.push_back(frustum()->ellipse_major_radius(1)); }
        std::vector<double> majors;
    };
    records_.push_back(std::make_unique<ellipse>(0.2, 0.1, 1.0, 0.0, 5.0, 3.0));
    auto* e = new noting_node(records_.back().get(), &core()->geometry_list, ZEM_ELLIPSE);
    e->refresh_geometry();
    // A trial move before the run (a turn of 20 degrees about the centre and
    // larger radii): the first attempt drops it when it fails, the retry
    // starts from it again. The fixed points lie at 2 from the moved ellipse.
    transform2 turn;
    turn.rotate_about(vector2(0.2, 0.1), std::sin(-20 * pi / 180), std::cos(-20 * pi / 180));
    turn.scale1 = 1.2;
    turn.scale2 = 1.1;
    e->move_geometry(turn);
    frustum_geometry* f = e->frustum();
    auto shape = [&](vector2& c, vector2& u, double& major, double& minor) {
        f->ellipse_center(c, 1);
        f->ellipse_direction(u, 1);
        major = f->ellipse_major_radius(1);
        minor = f->ellipse_minor_radius(1);
    };
    vector2 c, u0;
    double major = 0.0, minor = 0.0;
    shape(c, u0, major, minor);
    // Three fixed points outside the ellipse near the end of its major axis,
    // each to be brought to 2 from it.
    // Four fixed points at 2 outside the axis ends of the ellipse turned by a
    // further 45 degrees about its centre: with its turn held the ellipse
    // cannot reach them.
    const double major0 = major;
    const double turn45 = pi / 4;
    const vector2 w(u0.x * std::cos(turn45) - u0.y * std::sin(turn45), u0.x * std::sin(turn45) + u0.y * std::cos(turn45));
    const vector2 wv(-w.y, w.x);
    const vector2 targets[4] = {vector2(c.x + (major + 2.0) * w.x, c.y + (major + 2.0) * w.y),
                                vector2(c.x - (major + 2.0) * w.x, c.y - (major + 2.0) * w.y),
                                vector2(c.x + (minor + 2.0) * wv.x, c.y + (minor + 2.0) * wv.y),
                                vector2(c.x - (minor + 2.0) * wv.x, c.y - (minor + 2.0) * wv.y)};
    g_node* fixed[4];
    d_node* reach[4];
    for (int i = 0; i < 4; ++i) {
        fixed[i] = fixed_point(targets[i].x, targets[i].y);
        reach[i] = distance(fixed[i], e, 2.0);
    }
    numeric_subsystem& s =
        gather({e}, {fixed[0], fixed[1], fixed[2], fixed[3]}, {reach[0], reach[1], reach[2], reach[3]});
    e->majors.clear();
    ASSERT_EQ(s.newton_solve(1, 0), 1);
    vector2 u;
    shape(c, u, major, minor);
    // The distances, by dense sampling of the solved ellipse.
    const vector2 v(-u.y, u.x);
    for (const vector2& b : targets) {
        double nearest = 1e300;
        for (int k = 0; k < 100000; ++k) {
            const double t = 2 * pi * k / 100000;
            const vector2 q(c.x + major * std::cos(t) * u.x + minor * std::sin(t) * v.x,
                            c.y + major * std::cos(t) * u.y + minor * std::sin(t) * v.y);
            nearest = std::min(nearest, distance_between(q, b));
        }
        EXPECT_NEAR(nearest, 2.0, 1e-6);
    }
    // Both attempts started from the moved placement (major radius 6): the
    // failed first one dropped it and the retry had it restored.
    ASSERT_EQ(e->majors.size(), 2u);
    for (double m : e->majors)
        EXPECT_NEAR(m, major0, 1e-12);
    EXPECT_NEAR(major0, 6.0, 1e-12);
}

// Fallbacks

TEST_F(newton, a_singular_first_step_perturbs_and_a_later_one_takes_the_pseudo_inverse_step)
{
    struct fallback_case {
        int pseudo_inverse_allowed;
        int expected;
    };
    for (const fallback_case& c : {fallback_case{1, 1}, fallback_case{0, 0}}) {
        SCOPED_TRACE(c.pseudo_inverse_allowed);
        g_node* p = point_at(3, 0);
        // Two rows that repeat each other: the square solve is singular
        // every time.
        numeric_subsystem& s = number_by_hand({p}, 2);
        s.size = 1.0;
        s.size_with_origin = 1000.0;
        auto* t = new scripted_term(&s.active_terms, 0, 2);
        std::vector<vector2> seen;
        t->residual = [&](int) { return position_of(p).x - 1.0; };
        t->record = [&] { seen.push_back(position_of(p)); };
        t->jacobian = [&](num_matrix& j, num_vector&, int row) {
            j.at(row, 0) = 1.0;
            j.at(row + 1, 0) = 1.0;
        };
        EXPECT_EQ(s.newton_iterate(1, c.pseudo_inverse_allowed), c.expected);
        ASSERT_GE(seen.size(), 2u);
        // The first failure moved the point by the trial perturbation.
        EXPECT_GT(distance_between(seen[0], seen[1]), 1e-3);
        if (c.expected) {
            EXPECT_NEAR(position_of(p).x, 1.0, 1e-12);
        } else {
            EXPECT_TRUE(active_of(p).is_identity());
            EXPECT_EQ(position_of(p).x, 3.0);
        }
        drop();
    }
}

int abort_at_once() { return 1; }

TEST_F(newton, an_abort_still_runs_the_final_loose_test)
{
    const double res = settings().res_linear;
    struct abort_case {
        double start;
        int expected;
    };
    zem_callbacks().abort = abort_at_once;
    for (const abort_case& c : {abort_case{1.0 + 0.5 * res, 1}, abort_case{1.5, 0}}) {
        SCOPED_TRACE(c.start);
        g_node* p = point_at(c.start, 0);
        numeric_subsystem& s = number_by_hand({p}, 1);
        int committed = 0;
        auto* t = new scripted_term(&s.active_terms, 0, 1);
        t->committed = &committed;
        t->residual = [&](int) { return position_of(p).x - 1.0; };
        t->jacobian = [&](num_matrix& j, num_vector&, int row) { j.at(row, 0) = 1.0; };
        EXPECT_EQ(s.newton_iterate(1, 1), c.expected);
        EXPECT_EQ(committed, c.expected);
        EXPECT_EQ(position_of(p).x, c.start);
        drop();
    }
    reset_zem_callbacks();
    abort_poll(1);
}

// The boundary carry, the inequality switch and the pre-move

TEST_F(newton, members_follow_the_boundary_when_all_of_it_moved)
{
    struct carry_case {
        vector2 second_move;
        int carried;
    };
    for (const carry_case& c : {carry_case{{3, 0}, 1}, carry_case{{0, 0}, 0}}) {
        g_node* a = fixed_point(0, 0);
        g_node* b = fixed_point(10, 0);
        g_node* p = point_at(4, 4);
        transform2 ta, tb;
        ta.translate(vector2(1, 2));
        tb.translate(c.second_move);
        a->move_geometry(ta);
        b->move_geometry(tb);
        numeric_subsystem& s = gather({p}, {a, b}, {});
        s.moved = 0;
        s.carry_members();
        EXPECT_EQ(s.moved, c.carried);
        const vector2 got = position_of(p);
        if (c.carried) {
            // Midway between the two moves.
            EXPECT_NEAR(got.x, 6.0, 1e-12);
            EXPECT_NEAR(got.y, 5.0, 1e-12);
        } else {
            EXPECT_EQ(got.x, 4.0);
            EXPECT_EQ(got.y, 4.0);
        }
        drop();
    }
}

TEST_F(newton, the_solve_numbering_starts_a_bound_variable_from_its_measure)
{
    g_node* a = fixed_point(0, 0);
    g_node* p = point_at(3, 4);
    d_node* d = distance(a, p, 5.0);
    double x = 0.0;
    v_node* v = SOLVadd_v(&system_, &x, d);
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->value(), 5.0, 1e-12);
    // p moves in trial; the variable still holds the old length.
    transform2 trial;
    trial.translate(vector2(1, 0));
    p->move_geometry(trial);
    EXPECT_NEAR(v->value(), 5.0, 1e-12);
    numeric_subsystem& s = gather({p, v}, {a}, {d});
    s.number_for_solving(1);
    EXPECT_NEAR(v->value(), std::sqrt(32.0), 1e-12);
    p->reset_geometry_transform();
}

TEST_F(newton, a_forced_inequality_adds_its_row_after_the_base_rows)
{
    g_node* p = point_at(0, 0);
    numeric_subsystem& s = number_by_hand({p}, 1);
    new scripted_term(&s.active_terms, 0, 1);
    auto* q = new inequality_term(&s.inequality_terms, nullptr);
    num_vector r(2);
    // Inactive: nothing changes.
    EXPECT_EQ(s.update_inequalities(r, 0), 0);
    EXPECT_EQ(s.row_count, 1);
    EXPECT_EQ(q->row_count, -1);
    q->forced = 1;
    EXPECT_EQ(s.update_inequalities(r, 0), 1);
    EXPECT_EQ(s.row_count, 2);
    EXPECT_EQ(q->first_row, 1);
    EXPECT_EQ(q->row_count, 1);
    EXPECT_EQ(s.update_inequalities(r, 0), 0);
    // Beyond the variables: the inequality rows over-determine the part.
    s.variable_count = 1;
    EXPECT_EQ(s.update_inequalities(r, 0), 2);
    EXPECT_EQ(s.row_count, 2);
}

TEST_F(newton, the_premove_meets_the_logical_rows_and_renumbers_every_term)
{
    g_node* a = fixed_point(0, 0);
    g_node* q = fixed_point(4, 1);
    g_node* p = point_at(4.3, 0.8);
    d_node* on = link(p, q, ZEM_COINCIDENT);
    d_node* d = distance(a, p, 3.0);
    numeric_subsystem& s = gather({p}, {a, q}, {on, d});
    s.number_for_analysis(0);
    ASSERT_EQ(s.row_count, 3);
    EXPECT_EQ(s.premove_for_rank(), 1);
    // The coincidence holds; the distance was left alone.
    const vector2 got = position_of(p);
    EXPECT_NEAR(got.x, 4.0, 1e-8);
    EXPECT_NEAR(got.y, 1.0, 1e-8);
    auto* coincidence = static_cast<numeric_constraint_entry*>(on->numeric_record())->term;
    auto* length = static_cast<numeric_constraint_entry*>(d->numeric_record())->term;
    EXPECT_EQ(coincidence->first_row, 0);
    EXPECT_EQ(length->first_row, 2);
    EXPECT_EQ(s.row_count, 3);
    EXPECT_EQ(s.base_rows, 3);
    EXPECT_EQ(s.matrix_size, 3);
    // Already in place: nothing to do.
    EXPECT_EQ(s.premove_for_rank(), 0);
}

// An inequality with a scripted row on variable column.
class scripted_inequality : public inequality_term {
public:
    scripted_inequality(term_list* list, int column_) : inequality_term(list, nullptr), column(column_) {}
    void add_jacobian_rows(num_matrix& j, num_vector&) override
    {
        if (row_count > 0)
            j.at(first_row, column) = 1.0;
    }
    int column;
};

TEST_F(newton, forcing_an_oscillating_inequality)
{
    struct force_case {
        int column;     // of the inequality row; the other row is on column 0
        int dependent;
    };
    for (const force_case& c : {force_case{1, 0}, force_case{0, 1}}) {
        SCOPED_TRACE(c.column);
        g_node* p = point_at(0, 0);
        numeric_subsystem& s = number_by_hand({p}, 1);
        auto* t = new scripted_term(&s.active_terms, 0, 1);
        t->jacobian = [](num_matrix& j, num_vector&, int row) { j.at(row, 0) = 1.0; };
        auto* q = new scripted_inequality(&s.inequality_terms, c.column);
        // It was active last time and has switched eleven times in a row.
        q->changes = 11;
        q->last_state = 1;
        num_vector r(2);
        EXPECT_EQ(s.update_inequalities(r, 0), 3);
        EXPECT_EQ(s.force_oscillating(0), c.dependent);
        // The row was appended after the rows there were.
        EXPECT_EQ(q->row_count, 1);
        EXPECT_EQ(q->first_row, 1);
        EXPECT_EQ(s.row_count, 2);
        EXPECT_EQ(q->forced, c.dependent ? 0 : 1);
        drop();
    }
}

TEST_F(newton, a_part_with_a_drag_edge_is_left_to_the_drag_driver)
{
    // The drag edge is the driver's objective, not a row: with no other
    // constraint there is nothing to hold (m = 0), the driver answers 0 at
    // once and the member is restored.
    g_node* target = fixed_point(0, 0);
    g_node* p = point_at(3, 4.5);
    auto* edge = new drag_edge(nullptr, p, target, &core()->d_node_list);
    edge->reset();
    transform2 trial;
    trial.translate(vector2(1, 1));
    p->move_geometry(trial);
    numeric_subsystem& s = gather({p}, {target}, {edge});
    s.variant = 1;
    EXPECT_EQ(s.newton_solve(1, 0), 0);
    EXPECT_TRUE(active_of(p).is_identity());
    // The angle factor follows the part's size all the same.
    EXPECT_DOUBLE_EQ(settings().angle_scale, s.size * 0.15915494309189535);
}

TEST_F(newton, an_inequality_left_active_by_the_first_step_asks_for_relaxation)
{
    struct first_step_case {
        int relax_allowed;
        int expected;
    };
    // Forced, the inequality stays active through the first step; without
    // relaxation the run goes on but cannot succeed.
    for (const first_step_case& c : {first_step_case{1, 2}, first_step_case{0, 0}}) {
        SCOPED_TRACE(c.relax_allowed);
        g_node* p = point_at(0, 0);
        numeric_subsystem& s = number_by_hand({p}, 1);
        auto* t = new scripted_term(&s.active_terms, 0, 1);
        t->residual = [&](int) { return position_of(p).x - 1.0; };
        int builds = 0;
        t->jacobian = [&](num_matrix& j, num_vector&, int row) {
            j.at(row, 0) = 1.0;
            ++builds;
        };
        auto* q = new scripted_inequality(&s.inequality_terms, 1);
        q->forced = 1;
        EXPECT_EQ(s.newton_iterate(c.relax_allowed, 1), c.expected);
        // The first step's twenty passes and the rank test of the rows;
        // without relaxation the iteration runs on after the passes.
        if (c.relax_allowed) {
            EXPECT_EQ(builds, 21);
        } else {
            EXPECT_GT(builds, 20);
        }
        EXPECT_TRUE(active_of(p).is_identity());
        EXPECT_TRUE(s.inequality_terms.empty());
        drop();
    }
}

}  // namespace

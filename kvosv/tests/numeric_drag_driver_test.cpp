// The drag driver of a numeric part: Newton on the optimality system of the
// drag objective with the other rows held exactly. Stationarity is checked
// independently: the objective gradient must lie in the row space of the
// Jacobian (LAPACK's minimum-norm least squares leaves no residual).

#include "interface/callbacks.h"
#include "linear_reference.h"
#include "numeric_newton_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

int polls = 0;
int abort_from = 0;
// The geometry watched at each poll: where it stood when the loop asked.
g_node* watched = nullptr;
std::vector<vector2> seen;
int scripted_abort()
{
    ++polls;
    if (watched) {
        vector2 p;
        watched->frustum()->position(p, 1);
        seen.push_back(p);
    }
    return abort_from && polls >= abort_from ? 1 : 0;
}

class drag_driver : public newton {
protected:
    void SetUp() override
    {
        newton::SetUp();
        polls = abort_from = 0;
        watched = nullptr;
        seen.clear();
        zem_callbacks().abort = scripted_abort;
    }
    void TearDown() override
    {
        zem_callbacks().abort = ZEM_abort;
        newton::TearDown();
    }
    // A free point p held at distance r from a fixed point f (copies when
    // twice) and dragged towards the fixed target t.
    numeric_subsystem& dragged_point(const vector2& start, const vector2& target, double r, int copies = 1)
    {
        f_ = fixed_point(0, 0);
        t_ = fixed_point(target.x, target.y);
        p_ = point_at(start.x, start.y);
        edge_ = new drag_edge(nullptr, p_, t_, &core()->d_node_list);
        edge_->reset();
        d_node* first = distance(f_, p_, r);
        d_node* second = copies > 1 ? distance(f_, p_, r) : nullptr;
        numeric_subsystem& s = second ? gather({p_}, {f_, t_}, {first, second, edge_})
                                      : gather({p_}, {f_, t_}, {first, edge_});
        s.variant = 1;
        return s;
    }
    g_node* f_ = nullptr;
    g_node* t_ = nullptr;
    g_node* p_ = nullptr;
    drag_edge* edge_ = nullptr;
};

TEST_F(drag_driver, the_objective_is_the_squared_distance_to_the_target)
{
    numeric_subsystem& s = dragged_point({5, 0}, {3, 5}, 5.0);
    s.number_for_solving(0);
    ASSERT_NE(s.objective_term(), nullptr);
    EXPECT_EQ(s.row_count, 1) << "the drag edge is not an equation row";
    EXPECT_EQ(s.variable_count, 2);
    num_vector r(1);
    s.objective_term()->first_row = 0;
    s.objective_term()->residuals(r);
    EXPECT_DOUBLE_EQ(r.at(0), 4.0 + 25.0);
    // Its gradient 2 (p - t), its Hessian 2 on both position freedoms.
    num_matrix j(1, 1), none(1, 1);
    num_vector lambda(1), g(2);
    EXPECT_DOUBLE_EQ(s.lagrangian_gradient(g, j, lambda), 16.0 + 100.0);
    EXPECT_DOUBLE_EQ(g.at(0), 4.0);
    EXPECT_DOUBLE_EQ(g.at(1), -10.0);
    num_matrix h(2, 2);
    num_vector d(2);
    s.lagrangian_hessian(h, d, lambda);
    EXPECT_DOUBLE_EQ(h.at(0, 0), 2.0);
    EXPECT_DOUBLE_EQ(h.at(1, 1), 2.0);
    EXPECT_DOUBLE_EQ(h.at(0, 1), 0.0);
    for (term_list* list : {&s.active_terms, &s.variable_terms, &s.inequality_terms})
        while (node_link* t = list->first())
            t->remove_and_delete();
}

// A drag edge held at a circle or an ellipse pulls at its centre: the
// objective is the squared distance from the centre to the target, with the
// gradient 2 (c - t) on the position freedoms, and not the distance from the
// target to the curve.
TEST_F(drag_driver, a_drag_edge_at_a_curve_measures_from_its_centre)
{
    struct curve_case {
        const char* name;
        bool ellipse;
    };
    for (const curve_case& c : {curve_case{"circle", false}, curve_case{"ellipse", true}}) {
        SCOPED_TRACE(c.name);
        g_node* t = fixed_point(4, 6);
        g_node* e = c.ellipse ? ellipse_at(1, 2, 3.0, 1.0) : circle_at(1, 2, 2.0);
        auto* edge = new drag_edge(nullptr, e, t, &core()->d_node_list);
        edge->reset();
        numeric_subsystem& s = gather({e}, {t}, {edge});
        s.variant = 1;
        s.number_for_solving(0);
        constraint_term* objective = s.objective_term();
        ASSERT_NE(objective, nullptr);
        EXPECT_EQ(objective->kind(), 1) << "a dimension term";
        EXPECT_EQ(objective->row_count, 1);
        EXPECT_EQ(s.row_count, 0) << "the drag edge is not an equation row";
        num_vector r(1);
        objective->first_row = 0;
        objective->residuals(r);
        EXPECT_NEAR(r.at(0), 9.0 + 16.0, 1e-12);
        num_matrix j(1, s.variable_count);
        num_vector steps(s.variable_count);
        objective->add_jacobian_rows(j, steps);
        numeric_geometry_entry* entry = s.entry_of(e);
        ASSERT_NE(entry, nullptr);
        EXPECT_NEAR(j.at(0, entry->variable_slot(0)), -6.0, 1e-12);
        EXPECT_NEAR(j.at(0, entry->variable_slot(1)), -8.0, 1e-12);
        drop();
    }
}

TEST_F(drag_driver, the_optimality_system_is_assembled_with_the_rows_held)
{
    numeric_subsystem& s = dragged_point({3, 4}, {6, 8}, 5.0);
    s.number_for_solving(0);
    const int n = s.variable_count, m = s.row_count;
    ASSERT_EQ(n, 2);
    ASSERT_EQ(m, 1);
    num_matrix j(m, n), h(n, n), k(n + m, n + m);
    num_vector d(n), c(m), g(n), lambda(m), l(n + m), t(n + m);
    s.residual_norm(c);
    s.build_jacobian(j, d);
    lambda.at(0) = 0.5;
    s.lagrangian_gradient(g, j, lambda);
    s.lagrangian_hessian(h, d, lambda);
    // The distance row |p| - 5 has Hessian (I - u u^T) / |p| at p = (3, 4).
    const double u[2] = {0.6, 0.8};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            EXPECT_NEAR(h.at(a, b), (a == b ? 2.0 : 0.0) - 0.5 * ((a == b ? 1.0 : 0.0) - u[a] * u[b]) / 5.0, 1e-6)
                << a << b;
    s.assemble_kkt_matrix(j, h, k);
    s.assemble_kkt_rhs(g, c, l);
    for (int a = 0; a < n; ++a) {
        EXPECT_DOUBLE_EQ(k.at(a, n), -j.at(0, a));
        EXPECT_DOUBLE_EQ(k.at(n, a), -j.at(0, a));
        EXPECT_DOUBLE_EQ(l.at(a), g.at(a));
    }
    EXPECT_DOUBLE_EQ(k.at(n, n), 0.0);
    EXPECT_DOUBLE_EQ(l.at(n), -c.at(0));
    t.fill(0.25);
    s.update_multipliers(t, lambda);
    EXPECT_DOUBLE_EQ(lambda.at(0), 0.75);
    // Stationary unless the gradient and a multiplier step are both large.
    num_vector small(n), step(n + m);
    EXPECT_EQ(s.is_stationary(small, t, 1), 1);
    EXPECT_EQ(s.is_stationary(g, step, 1), 1);
    EXPECT_EQ(s.is_stationary(g, t, 1), 0);
    // A step 4 times over a variable's scale shrinks to a quarter, the
    // multipliers included; one within every scale stays as it is.
    num_vector scales(n), over(n + m), within(n + m);
    scales.fill(0.5);
    over.at(0) = 2.0;
    over.at(1) = -0.25;
    over.at(2) = 8.0;
    s.scale_kkt_step(over, scales);
    EXPECT_DOUBLE_EQ(over.at(0), 0.5);
    EXPECT_DOUBLE_EQ(over.at(1), -0.0625);
    EXPECT_DOUBLE_EQ(over.at(2), 2.0);
    within.at(0) = 0.5;
    within.at(2) = 100.0;
    s.scale_kkt_step(within, scales);
    EXPECT_DOUBLE_EQ(within.at(0), 0.5);
    EXPECT_DOUBLE_EQ(within.at(2), 100.0) << "the multipliers alone set no limit";
    for (term_list* list : {&s.active_terms, &s.variable_terms, &s.inequality_terms})
        while (node_link* term = list->first())
            term->remove_and_delete();
}

// The point ends on the target when the circle reaches it, else at the
// circle's point nearest to it.
struct reach_case {
    const char* name;
    vector2 start;
    vector2 target;
    int copies;
    vector2 expected;
};

TEST_F(drag_driver, the_point_ends_on_the_target_or_at_an_optimality_point)
{
    const reach_case cases[] = {
        {"reachable", {5, 0}, {3, 4}, 1, {3, 4}},
        {"beyond_the_circle", {5, 0}, {6, 8}, 1, {3, 4}},
        {"inside_the_circle", {0, 5}, {-1.2, 1.6}, 1, {-3, 4}},
    };
    for (const reach_case& c : cases) {
        SCOPED_TRACE(c.name);
        numeric_subsystem& s = dragged_point(c.start, c.target, 5.0, c.copies);
        EXPECT_EQ(s.newton_solve(1, 0), 1);
        const vector2 p = position_of(p_);
        EXPECT_NEAR(p.x, c.expected.x, 1e-8);
        EXPECT_NEAR(p.y, c.expected.y, 1e-8);
        EXPECT_NEAR(distance_between(p, vector2(0, 0)), 5.0, active_settings().res_linear);
#ifdef KVO_HAVE_LAPACK
        // grad f = J^T y for some y: the minimum-norm solution of J^T y = grad f
        // leaves no residual.
        const double gx = 2.0 * (p.x - c.target.x), gy = 2.0 * (p.y - c.target.y);
        const linear_reference::matrix jt = {p.x / 5.0, p.y / 5.0};
        const std::vector<double> y = linear_reference::lapack_min_norm(jt, {-gx, -gy}, 2, 1);
        EXPECT_NEAR(jt[0] * y[0], gx, 1e-6);
        EXPECT_NEAR(jt[1] * y[0], gy, 1e-6);
#endif
        drop();
    }
}

// Two identical distances make every optimality system of the run singular:
// the first is solved by the pseudo-inverse step, the next one fails and the
// run ends with the loose verdict, here a failure that restores the point.
TEST_F(drag_driver, identical_rows_take_the_pseudo_inverse_step_once)
{
    numeric_subsystem& s = dragged_point({5, 0}, {6, 8}, 5.0, 2);
    EXPECT_EQ(s.newton_solve(1, 0), 0);
    EXPECT_TRUE(active_of(p_).is_identity());
    EXPECT_EQ(polls, 2) << "the pseudo-inverse step, then the failure that ends the run";
}

TEST_F(drag_driver, a_part_without_equation_rows_fails_at_once_and_restores)
{
    g_node* t = fixed_point(2, 2);
    g_node* p = point_at(0, 0);
    transform2 moved;
    moved.translate(vector2(0.5, 0));
    p->move_geometry(moved);
    auto* edge = new drag_edge(nullptr, p, t, &core()->d_node_list);
    edge->reset();
    numeric_subsystem& s = gather({p}, {t}, {edge});
    s.variant = 1;
    EXPECT_EQ(s.constrained_iterate(0, 0), 0);
    EXPECT_TRUE(active_of(p).is_identity());
    EXPECT_EQ(polls, 0) << "the loop does not run";
}

// An abort ends the loop and the loose check decides: a point already at its
// optimum is kept, any other is restored.
TEST_F(drag_driver, an_abort_ends_the_loop_and_the_final_check_decides)
{
    struct abort_case {
        const char* name;
        vector2 start;
        int expected;
    };
    for (const abort_case& c : {abort_case{"at_the_target", {3, 4}, 1}, abort_case{"away", {5, 0}, 0}}) {
        SCOPED_TRACE(c.name);
        numeric_subsystem& s = dragged_point(c.start, {3, 4}, 5.0);
        polls = 0;
        abort_from = 1;
        EXPECT_EQ(s.constrained_iterate(0, 0), c.expected);
        EXPECT_EQ(polls, 1);
        EXPECT_TRUE(active_of(p_).is_identity());
        const vector2 p = position_of(p_);
        EXPECT_NEAR(p.x, c.start.x, 1e-12);
        EXPECT_NEAR(p.y, c.start.y, 1e-12);
        abort_from = 0;
        abort_poll(1);
        drop();
    }
}

// Steps clipped to a small part size leave the point short of its optimum
// when the loop has run its 60 iterations; the loose check then fails the run
// and the point is restored.
TEST_F(drag_driver, a_run_short_of_its_optimum_after_the_iteration_limit_is_restored)
{
    engine_settings& settings = *core()->settings();
    const double angular = settings.res_angular;
    settings.res_angular = settings.res_linear / 0.01;
    numeric_subsystem& s = dragged_point({5, 0}, {-6, 8}, 5.0);
    const int result = s.constrained_iterate(0, 0);
    settings.res_angular = angular;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(polls, 60) << "every iteration ran";
    EXPECT_TRUE(active_of(p_).is_identity());
    const vector2 p = position_of(p_);
    EXPECT_NEAR(p.x, 5.0, 1e-12);
    EXPECT_NEAR(p.y, 0.0, 1e-12);
}

// With a second tolerance far below what double arithmetic resolves the
// strict stationarity test cannot pass however close the run comes: the loop
// runs out its 60 iterations at the optimum and the loose check keeps it.
TEST_F(drag_driver, a_run_within_only_the_loose_tolerances_after_the_iteration_limit_is_kept)
{
    engine_settings& settings = *core()->settings();
    const double angular = settings.res_angular;
    settings.res_angular = 1e-30;
    numeric_subsystem& s = dragged_point({5, 0}, {6, 8}, 5.0);
    const int result = s.constrained_iterate(0, 0);
    settings.res_angular = angular;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(polls, 60) << "every iteration ran";
    const vector2 p = position_of(p_);
    EXPECT_NEAR(p.x, 3.0, 1e-8);
    EXPECT_NEAR(p.y, 4.0, 1e-8);
    EXPECT_FALSE(active_of(p_).is_identity());
}

// Both solves of the first optimality system fail only when it has no entry
// above the small tolerance: here the drag joins two fixed points (the
// objective has no variables in the part) and the one row is a distance
// between two coincident free points (its Jacobian row vanishes). The part is
// perturbed at scale 1.0 and the run goes on; the next system is singular
// too, and the loose verdict fails the run and restores the points.
TEST_F(drag_driver, a_first_system_without_entries_perturbs_the_part_and_goes_on)
{
    g_node* f = fixed_point(0, 0);
    g_node* t = fixed_point(2, 2);
    g_node* p = point_at(1, 1);
    g_node* q = point_at(1, 1);
    auto* edge = new drag_edge(nullptr, f, t, &core()->d_node_list);
    edge->reset();
    d_node* d = distance(p, q, 1.0);
    numeric_subsystem& s = gather({p, q}, {f, t}, {d, edge});
    s.variant = 1;
    watched = p;
    EXPECT_EQ(s.constrained_iterate(0, 0), 0);
    ASSERT_EQ(polls, 2) << "the perturbed part's iteration ran";
    EXPECT_EQ(seen[0].x, 1.0);
    EXPECT_EQ(seen[0].y, 1.0);
    const double moved = distance_between(seen[1], vector2(1, 1));
    EXPECT_GT(moved, 1e-4) << "perturbed at scale 1.0";
    EXPECT_LT(moved, 1.0);
    EXPECT_TRUE(active_of(p).is_identity());
    EXPECT_TRUE(active_of(q).is_identity());
}

// Steps are limited by the step scales alone (the resolution size for
// positions), so a drag from (5, 0) towards (-6, 8) on a circle of radius 5
// takes its first step whole at any resolution size: tangent to the circle,
// to (5, 8), with a multiplier of 22 where the optimum (-3, 4) has -10. The
// Lagrangian there is not convex along the circle and the run fails within
// three iterations; a failed drag leaves the point where it was.
TEST_F(drag_driver, a_drag_more_than_a_quarter_turn_round_fails_alike_at_every_resolution_size_and_restores)
{
    for (const double size : {1e3, 1e5}) {
        SCOPED_TRACE(size);
        engine_settings& settings = *core()->settings();
        const double angular = settings.res_angular;
        settings.res_angular = settings.res_linear / size;
        polls = 0;
        numeric_subsystem& s = dragged_point({5, 0}, {-6, 8}, 5.0);
        const int result = s.constrained_iterate(0, 0);
        settings.res_angular = angular;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(polls, 3);
        EXPECT_TRUE(active_of(p_).is_identity());
        const vector2 p = position_of(p_);
        EXPECT_NEAR(p.x, 5.0, 1e-12);
        EXPECT_NEAR(p.y, 0.0, 1e-12);
        drop();
    }
}

}  // namespace

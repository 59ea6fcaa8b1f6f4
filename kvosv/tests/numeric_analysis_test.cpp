// The analysis of a numeric subsystem and its outcomes: refusals, the rank
// test's verdict, the freedom count of the local kind and the state changes
// that follow an outcome.

#include "constructive/composites/composite_nodes.h"
#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/node_geometry.h"
#include "model/v_node.h"
#include "numeric/subsystem/engine_tolerances.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

int abort_answer = 0;
int scripted_abort() { return abort_answer; }

class analysis : public numeric_graph_fixture {
protected:
    void SetUp() override
    {
        numeric_graph_fixture::SetUp();
        abort_answer = 0;
        zem_callbacks().abort = scripted_abort;
    }
    void TearDown() override
    {
        reset_zem_callbacks();
        abort_poll(1);
        numeric_graph_fixture::TearDown();
    }
    void release() override { part_.reset(); }
    given_part& part(std::initializer_list<g_node*> nodes, std::initializer_list<constraint_node*> cs,
                     std::initializer_list<g_node*> boundary = {})
    {
        part_ = std::make_unique<given_part>(nodes, cs, boundary);
        return *part_;
    }
    g_node* line_at(double x, double y, double ux, double uy) { return node(std::make_unique<line>(x, y, ux, uy)); }
    g_node* fixed_point_at(double x, double y)
    {
        g_node* g = point_at(x, y);
        g->fixing = FIXING_FIXED;
        return g;
    }
    // A distance with its target value.
    d_node* distance(g_node* a, g_node* b, double value)
    {
        dimensions_.push_back(std::make_unique<dimension>());
        dimensions_.back()->d_type = ZEM_DISTANCE;
        dimensions_.back()->value = value;
        auto* d = new d_node(nullptr, a, b, &core()->d_node_list, ZEM_DISTANCE, dimensions_.back().get());
        d->reset();
        return d;
    }
    e_node* inequality()
    {
        struct inequality_record : equation {
            inequality_record() : equation(nullptr, nullptr) {}
            int type() const override { return ZEM_INEQUALITY; }
        };
        equations_.push_back(std::make_unique<inequality_record>());
        return new inequality_e_node(&core()->e_node_list, equations_.back().get());
    }

    std::unique_ptr<given_part> part_;
    std::vector<std::unique_ptr<equation>> equations_;
    std::vector<std::unique_ptr<dimension>> dimensions_;
};

TEST_F(analysis, a_part_without_constraints_leaves)
{
    g_node* p = point_at(1, 2);
    given_part& s = part({p}, {});
    EXPECT_EQ(s.analyse(nullptr, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(s.row_count, 0);
    EXPECT_EQ(s.only_angular_or_rigid(), 1);
    EXPECT_EQ(s.outcome, 0);
    EXPECT_EQ(p->numeric_entry, nullptr) << "the numbering is released";
}

TEST_F(analysis, a_part_with_variables_but_no_constraints_leaves)
{
    // A line's rotation is always a variable; a free variable node is one
    // itself. No rows: only_angular_or_rigid holds vacuously and the part is
    // left.
    double x = 1.5;
    v_node* v = core()->add_v(&x);
    ASSERT_NE(v, nullptr);
    struct {
        const char* what;
        g_node* member;
        int mode;
    } cases[] = {
        {"a line, mode 1", line_at(0, 0, 1, 0), 1},
        {"a variable, mode 0", v, 0},
        {"a variable, mode 1", v, 1},
    };
    for (const auto& c : cases) {
        given_part& s = part({c.member}, {});
        EXPECT_EQ(s.analyse(nullptr, 1, 1, c.mode, nullptr), 0) << c.what;
        EXPECT_GE(s.variable_count, 1) << c.what;
        EXPECT_EQ(s.row_count, 0) << c.what;
        EXPECT_EQ(s.outcome, 0) << c.what;
    }
}

TEST_F(analysis, parts_that_are_no_numeric_case_leave_before_numbering)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    struct {
        const char* what;
        std::initializer_list<g_node*> nodes;
        int dependence;
        int check_all;
    } cases[] = {
        {"no members", {}, 0, 1},
        {"a dependence", {p, q}, 1, 1},
        {"no numeric path needed and no check all", {p, q}, 0, 0},
    };
    for (const auto& c : cases) {
        given_part& s = part(c.nodes, {link(p, q, c.dependence ? ZEM_DEPENDENCE : ZEM_DISTANCE)});
        EXPECT_EQ(s.requires_numeric(), 0) << c.what;
        EXPECT_EQ(s.analyse(nullptr, 1, c.check_all, 0, nullptr), 0) << c.what;
        EXPECT_EQ(s.variable_count, 0) << c.what;
        EXPECT_EQ(s.row_count, 0) << c.what;
    }
}

TEST_F(analysis, an_inequality_with_a_dragged_boundary_node_leaves_before_numbering)
{
    g_node* p = point_at(0, 0);
    g_node* b = fixed_point_at(5, 0);
    b->ensure_drag_data(0);
    b->set_drag_state(1);
    given_part& s = part({p}, {link(p, b, ZEM_DISTANCE), inequality()}, {b});
    EXPECT_EQ(s.analyse(nullptr, 1, 1, 0, nullptr), 0);
    EXPECT_EQ(s.variable_count, 0);
    EXPECT_EQ(s.row_count, 0);
    EXPECT_EQ(s.drag_as_equation, 0) << "left before the drag flag is set";

    b->set_drag_state(0);
    EXPECT_EQ(part({p}, {link(p, b, ZEM_DISTANCE), inequality()}, {b}).must_leave(), 0);
}

TEST_F(analysis, an_abort_during_the_analysis_gives_0)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    given_part& s = part({p, q}, {link(p, q, ZEM_DISTANCE)});
    abort_answer = 1;
    EXPECT_EQ(s.analyse(nullptr, 1, 1, 0, nullptr), 0);
    EXPECT_EQ(s.variable_count, 0) << "nothing was numbered";
}

TEST_F(analysis, a_distance_between_two_free_points_is_well_defined)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    d_node* d = link(p, q, ZEM_DISTANCE);
    given_part& s = part({p, q}, {d});
    double condition = -1.0;
    int near_rank = 0;
    EXPECT_EQ(s.analyse(&condition, 0, 1, 0, &near_rank), 1);
    EXPECT_EQ(s.outcome, 1);
    EXPECT_EQ(s.variable_count, 2);
    EXPECT_EQ(s.row_count, 1);
    EXPECT_EQ(s.no_variable_count, 2);
    ASSERT_GE(s.row_marks.size(), 1u);
    EXPECT_EQ(s.row_marks[0], 1) << "the row is independent: rank 1";
    EXPECT_DOUBLE_EQ(condition, 1.0) << "one singular value: cut over largest";
    EXPECT_EQ(near_rank, 0);
    // The geometry is back where it was and nothing is numbered any more.
    vector2 at;
    q->frustum()->position(at, 1);
    EXPECT_DOUBLE_EQ(at.x, 3.0);
    EXPECT_DOUBLE_EQ(at.y, 4.0);
    EXPECT_EQ(d->numeric_link, nullptr);
}

TEST_F(analysis, a_near_rank_gap_is_reported_and_a_full_rank_is_still_well_defined)
{
    // p nearly on the line through a and b: the two rows are nearly parallel
    // and the rank test reports a moderate gap. The pre-move has no variable
    // to move, so the first rank test stands.
    g_node* a = fixed_point_at(0, 0);
    g_node* b = fixed_point_at(10, 0);
    g_node* p = point_at(5, 0.002);
    given_part& s = part({p}, {distance(p, a, 6.0), distance(p, b, 6.0)}, {a, b});
    int gap = 0;
    double condition = 0.0;
    EXPECT_EQ(s.analyse(&condition, 0, 1, 0, &gap), 1);
    EXPECT_EQ(gap, -1);
    EXPECT_NEAR(condition, 0.0004, 1e-6);
    vector2 at;
    p->frustum()->position(at, 1);
    EXPECT_DOUBLE_EQ(at.y, 0.002);
}

TEST_F(analysis, a_near_rank_gap_runs_the_premove_and_the_rank_is_taken_again)
{
    // p at distance 3 from a and on the fixed line y = 0, starting above a:
    // both rows nearly along the line's normal, so the first rank test sees a
    // moderate gap. The pre-move puts p on the line (the distance is not part
    // of it); there the two rows are orthogonal and the second rank test sees
    // no gap and a condition of 1.
    g_node* a = fixed_point_at(0, 0);
    g_node* l = line_at(-1, 0, 1, 0);
    l->fixing = FIXING_FIXED;
    g_node* p = point_at(0.002, 1);
    d_node* length = distance(p, a, 3.0);
    d_node* on = link(p, l, ZEM_COINCIDENT);
    // The rank test at the start, without the analysis.
    given_part& start = part({p}, {length, on}, {a, l});
    start.number_for_analysis(0);
    ASSERT_EQ(start.row_count, 2);
    ASSERT_EQ(start.variable_count, 2);
    {
        num_matrix j(2, 2);
        num_vector limits(2);
        start.build_jacobian(j, limits);
        int gap = 0;
        double condition = 0.0;
        EXPECT_EQ(numerical_rank(j, nullptr, &condition, &gap, engine_rank_tolerances()), 2);
        EXPECT_EQ(gap, -1);
        EXPECT_LT(condition, 0.01);
    }
    start.release_numbering();

    // A fresh part: the terms of a numbering stay with their subsystem.
    given_part& s = part({p}, {length, on}, {a, l});
    int gap = 0;
    double condition = 0.0;
    EXPECT_EQ(s.analyse(&condition, 0, 1, 0, &gap), 1);
    EXPECT_EQ(gap, 0) << "written by the second rank test";
    EXPECT_NEAR(condition, 1.0, 1e-9) << "taken where the pre-move left p";
    vector2 at;
    p->frustum()->position(at, 1);
    EXPECT_DOUBLE_EQ(at.x, 0.002) << "the pre-move is undone with the analysis";
    EXPECT_DOUBLE_EQ(at.y, 1.0);
}

TEST_F(analysis, rows_dependent_only_where_the_move_off_special_places_lands_are_independent)
{
    // p at two distances from the fixed a and b: on the line through a and b
    // the two rows are parallel. The analysis first moves p off special
    // places (the box's turn and shift for the first member). Drawn where
    // that move lands it on the line, p's rows read dependent only after the
    // move; where p stands they are independent, so the part is well
    // defined, as it is when p is drawn on the line and moved off it. With b
    // on a the rows are dependent at every place and the part is not taken.
    // Every way p is left where it was drawn.
    g_node* a = fixed_point_at(0, 2);
    g_node* b = fixed_point_at(10, 2);
    g_node* on_a = fixed_point_at(0, 2);
    // Two more boundary points fix the box at [0, 10] x [0, 10].
    g_node* low = fixed_point_at(0, 0);
    g_node* high = fixed_point_at(10, 10);
    const vector2 on_line(5, 2);
    auto drawn_for = [&](const vector2& landing) {
        g_node* probe = point_at(landing.x, landing.y);
        given_part& s = part({probe}, {distance(probe, a, 6.0), distance(probe, b, 6.0)}, {a, b, low, high});
        s.measure_members();
        transform2 move, back;
        perturbation_transform(move, 5, 0.004, s.size, s.centre);
        back.set_inverse(move);
        vector2 at = landing;
        return back.apply_to_point(at);
    };
    struct row {
        const char* name;
        vector2 drawn;
        g_node* second;
        int outcome;
    };
    const row rows[] = {
        {"drawn off the line, moved onto it", drawn_for(on_line), b, 1},
        {"drawn on the line, moved off it", on_line, b, 1},
        {"both distances from one place", vector2(5, 6), on_a, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_node* p = point_at(r.drawn.x, r.drawn.y);
        given_part& s =
            part({p}, {distance(p, a, 6.0), distance(p, r.second, 6.0)}, {a, r.second, low, high});
        int gap = 1;
        double condition = 0.0;
        EXPECT_EQ(s.analyse(&condition, 0, 1, 0, &gap), r.outcome);
        vector2 at;
        p->frustum()->position(at, 1);
        EXPECT_DOUBLE_EQ(at.x, r.drawn.x);
        EXPECT_DOUBLE_EQ(at.y, r.drawn.y);
    }
}

TEST_F(analysis, more_rows_than_variables_need_over_definition_allowed)
{
    g_node* a = fixed_point_at(0, 0);
    g_node* b = fixed_point_at(4, 0);
    g_node* c = fixed_point_at(0, 3);
    g_node* p = point_at(1, 1);
    given_part& s = part({p}, {link(p, a, ZEM_DISTANCE), link(p, b, ZEM_DISTANCE), link(p, c, ZEM_DISTANCE)},
                         {a, b, c});
    EXPECT_EQ(s.analyse(nullptr, 0, 1, 1, nullptr), 0);
    EXPECT_EQ(s.row_count, 3);
    EXPECT_EQ(s.variable_count, 2);
}

TEST_F(analysis, only_angular_or_rigid_is_vacuously_true)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* m = line_at(0, 1, 1, 1);
    g_node* p = point_at(0, 0);
    EXPECT_EQ(part({l}, {}).only_angular_or_rigid(), 1);
    EXPECT_EQ(part({l, m}, {link(l, m, ZEM_PARALLEL), link(l, m, ZEM_ANGLE)}).only_angular_or_rigid(), 1);
    EXPECT_EQ(part({l, p}, {link(l, m, ZEM_ANGLE), link(l, p, ZEM_DISTANCE)}).only_angular_or_rigid(), 0);
}

TEST_F(analysis, the_freedom_count_of_a_line_with_one_angle_too_many_is_14)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* m = line_at(0, 5, 1, 1);
    g_node* n = line_at(0, -5, 1, -1);
    g_node* p = fixed_point_at(0, 2);
    m->fixing = n->fixing = FIXING_FIXED;
    // A = 1 - 2, B = 1 - 1: one angle too many.
    EXPECT_EQ(part({l}, {link(l, m, ZEM_ANGLE), link(l, n, ZEM_ANGLE), link(l, p, ZEM_DISTANCE)}).count_freedoms(),
              14);
    // One angle and the distance: nothing is over held.
    EXPECT_EQ(part({l}, {link(l, m, ZEM_ANGLE), link(l, p, ZEM_DISTANCE)}).count_freedoms(), 15);
    // A point with three distances has B = -1 and no angle to spare.
    g_node* q = point_at(1, 1);
    EXPECT_EQ(part({q}, {link(q, p, ZEM_DISTANCE), link(q, m, ZEM_DISTANCE), link(q, n, ZEM_DISTANCE)})
                  .count_freedoms(),
              0);
    EXPECT_EQ(part({}, {}).count_freedoms(), 0);
}

TEST_F(analysis, the_floating_motion_test_counts_the_rigid_motions_the_variables_must_absorb)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    given_part& s = part({p, q}, {link(p, q, ZEM_DISTANCE)});
    s.number_for_analysis(1);
    // Two points of distinct labels: n = 2, T = min(4, 3) = 3, k = 3; four
    // variables and one row: 4 < 1 + 3 is false.
    p->concentric_label = 1;
    q->concentric_label = 2;
    EXPECT_EQ(s.too_few_variables(), 0);
    s.row_count = 2;
    EXPECT_EQ(s.too_few_variables(), 1);
    // One label: a single placement, k = 2 - 1.
    q->concentric_label = 1;
    EXPECT_EQ(s.too_few_variables(), 0);
    s.row_count = 1;
    s.release_numbering();
}

TEST_F(analysis, a_part_with_an_independent_rest_is_over_defined_and_its_cluster_marks_the_dependent_rows)
{
    g_node* a = fixed_point_at(0, 0);
    g_node* p = point_at(3, 4);
    g_node* q = point_at(10, 10);
    d_node* d1 = distance(a, p, 5.0);
    d_node* d2 = distance(a, p, 5.0);
    d_node* free = distance(p, q, 9.0);
    auto* s = new given_part({p, q}, {d1, d2, free}, {a});
    EXPECT_EQ(s->analyse(nullptr, 0, 1, 1, nullptr), 0) << "over definition not allowed";
    EXPECT_EQ(s->analyse(nullptr, 1, 1, 0, nullptr), 0) << "numbering mode 0 does not classify";
    EXPECT_EQ(s->analyse(nullptr, 1, 1, 1, nullptr), 2);
    EXPECT_EQ(s->row_count, 3);
    EXPECT_EQ(p->status, 1) << "the classification leaves state 1";
    g_node_list dependent(core());
    auto* cluster = new overdefined_cluster_node(s, &core()->work_lists[1], &dependent);
    EXPECT_EQ(d1->status, 3);
    EXPECT_EQ(d2->status, 3);
    EXPECT_EQ(p->status, 3);
    EXPECT_EQ(free->status, 6);
    EXPECT_EQ(q->status, 6);
    EXPECT_EQ(q->list(), &dependent);
    p->move_to_list(&core()->geometry_list);
    q->move_to_list(&core()->geometry_list);
    cluster->destroy();
}

TEST_F(analysis, a_part_whose_rows_all_depend_is_left)
{
    g_node* a = fixed_point_at(0, 0);
    g_node* p = point_at(3, 4);
    given_part& s = part({p}, {distance(a, p, 5.0), distance(a, p, 5.0), distance(a, p, 5.0)}, {a});
    EXPECT_EQ(s.analyse(nullptr, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(p->status, 12) << "not classified: the states are as they were";
}

TEST_F(analysis, over_definition_spreads_along_a_parallel_chain_between_over_defined_lines)
{
    g_node* l = line_at(0, 0, 1, 0);
    g_node* n = line_at(0, 1, 1, 0);
    g_node* m = line_at(0, 2, 1, 0);
    g_node* o = line_at(0, 3, 1, 0);
    d_node* ln = link(l, n, ZEM_PARALLEL);
    d_node* nm = link(n, m, ZEM_PARALLEL);
    d_node* mo = link(m, o, ZEM_PARALLEL);
    given_part& s = part({l, n, m, o}, {ln, nm, mo});
    // The chain's constraints belong to the subsystem's numbering.
    for (numeric_constraint_entry& c : s.constraints)
        c.constraint->numeric_link = &c;
    for (g_node* g : {l, n, m, o}) {
        g->parallel_label = 1;
        g->status = 6;
    }
    ln->status = nm->status = mo->status = 6;
    l->status = m->status = 3;
    s.spread_over_definition();
    EXPECT_EQ(ln->status, 3);
    EXPECT_EQ(nm->status, 3);
    EXPECT_EQ(n->status, 3) << "between two over-defined lines";
    EXPECT_EQ(mo->status, 6) << "o leads to no other over-defined line";
    EXPECT_EQ(o->status, 6);
    for (g_node* g : {l, n, m, o})
        EXPECT_EQ(g->marks, 0u);

    // Without a label nothing spreads.
    n->status = ln->status = nm->status = 6;
    for (g_node* g : {l, n, m, o})
        g->parallel_label = 0;
    s.spread_over_definition();
    EXPECT_EQ(n->status, 6);
    for (numeric_constraint_entry& c : s.constraints)
        c.constraint->numeric_link = nullptr;
}

TEST_F(analysis, outcome_operations_move_and_mark_the_members)
{
    g_node* a = fixed_point_at(0, 0);
    g_node* p = point_at(3, 4);
    d_node* d = link(a, p, ZEM_DISTANCE);
    given_part& s = part({p}, {d}, {a});
    g_node_list pending(core());
    s.set_member_states(9, &pending);
    EXPECT_EQ(p->status, 9);
    EXPECT_EQ(d->status, 7) << "a constraint's state is 7 at most";
    EXPECT_EQ(p->list(), &pending);
    EXPECT_NE(a->list(), &pending) << "fixed boundary nodes stay";

    g_node_list solved(core());
    s.release_members(&core()->geometry_list, &solved);
    EXPECT_EQ(p->status, 0);
    EXPECT_EQ(d->status, 0);
    EXPECT_EQ(p->list(), &core()->geometry_list);
}

TEST_F(analysis, a_transfer_to_the_cluster_binds_the_part_to_it)
{
    g_node* a = fixed_point_at(0, 0);
    g_node* p = point_at(3, 4);
    g_node* q = point_at(6, 0);
    d_node* ap = distance(a, p, 5.0);
    d_node* pq = distance(p, q, 5.0);
    d_node* aq = distance(a, q, 6.0);
    given_part& s = part({p, q}, {ap, pq, aq}, {a});
    ASSERT_EQ(s.analyse(nullptr, 0, 1, 0, nullptr), 1);
    g_node_list placed(core());
    s.transfer_to_cluster(&placed, &core()->geometry_list);
    for (g_node* g : {p, q}) {
        EXPECT_EQ(g->status, 7);
        EXPECT_EQ(g->construction_state, -1) << "placed by the cluster, not by a construction";
        EXPECT_EQ(g->list(), &placed);
    }
    for (d_node* d : {ap, pq, aq})
        EXPECT_EQ(d->status, 7);
    EXPECT_TRUE(ap->first_entry->hidden) << "the end outside the part";
    EXPECT_FALSE(pq->first_entry->hidden);
    EXPECT_FALSE(pq->first_entry->partner->hidden);
    EXPECT_TRUE(s.active_terms.empty());
    EXPECT_EQ(a->list(), &core()->geometry_list);
    p->move_to_list(&core()->geometry_list);
    q->move_to_list(&core()->geometry_list);
}

}  // namespace

// The trial perturbation asked by a nonzero near-rank on entry, the numbering's
// moves and the pre-move are all undone: every member's active transform and
// geometry are exactly as before the analysis.
TEST_F(analysis, a_perturbed_analysis_leaves_every_member_exactly_where_it_was)
{
    struct snapshot {
        transform2 active;
        vector2 at;
        double radius = 0.0;
    };
    auto take = [](g_node* g) {
        snapshot s;
        s.active = *g->frustum()->active_transform();
        g->frustum()->position(s.at, 1);
        if (g->kind() == ZEM_CIRCLE)
            s.radius = g->frustum()->circle_radius(1);
        return s;
    };
    g_node* a = fixed_point_at(0, 0);
    g_node* b = fixed_point_at(10, 0);
    g_node* p = point_at(5, 0.002);
    g_node* c = node(std::make_unique<circle>(4.0, 3.0, 1.5));
    g_node* l = line_at(-1, 2, 0.6, 0.8);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        given_part& s = part({p, c, l},
                             {distance(p, a, 6.0), distance(p, b, 6.0), distance(c, a, 2.0), distance(c, p, 1.0),
                              distance(l, b, 3.0)},
                             {a, b});
        const snapshot before[3] = {take(p), take(c), take(l)};
        int near_rank = 1;
        s.analyse(nullptr, 1, 1, mode, &near_rank);
        g_node* members[3] = {p, c, l};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const snapshot after = take(members[i]);
            EXPECT_EQ(after.active.cos, before[i].active.cos);
            EXPECT_EQ(after.active.sin, before[i].active.sin);
            EXPECT_EQ(after.active.tx, before[i].active.tx);
            EXPECT_EQ(after.active.ty, before[i].active.ty);
            EXPECT_EQ(after.active.scale1, before[i].active.scale1);
            EXPECT_EQ(after.active.scale2, before[i].active.scale2);
            EXPECT_EQ(after.at.x, before[i].at.x);
            EXPECT_EQ(after.at.y, before[i].at.y);
            EXPECT_EQ(after.radius, before[i].radius);
        }
    }
}

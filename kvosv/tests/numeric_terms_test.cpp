// The constraint terms of the numeric subsystem: classes, convergence tests,
// the term choice of each numbering, inequality activity and curve parameters.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/zem_codes.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The tests build constraint terms, either directly or through choose_term, and check how many
// rows they take, when they count as converged, which first-step code they report and which nodes
// they mark. Equation records made by equation_of stay owned by the fixture while e_nodes point at
// them. number() fills the subsystem's member entries and points the nodes at them, so it has to
// run before a test edits freedom codes. Tests that link nodes to numbering entries by hand finish
// with release_numbering. Terms made with new are left to the subsystem's lists to delete.
class terms : public numeric_subsystem_fixture {
protected:
    // An application equation record of the given type, kept for the test.
    struct typed_equation : equation {
        explicit typed_equation(int t) : equation(nullptr, nullptr), kind(t) {}
        // Reports whatever type the constructor was given, so one record class can serve as a
        // linear equation, a nonlinear equation or an inequality.
        int type() const override { return kind; }
        int kind;
    };
    // Stores the record before the node is made, so the pointer given to the node already has an
    // owner. An inequality needs its own node class; the other types share e_node.
    e_node* equation_of(int type)
    {
        records_.push_back(std::make_unique<typed_equation>(type));
        void* record = records_.back().get();
        if (type == ZEM_INEQUALITY)
            return new inequality_e_node(&core()->e_node_list, record);
        return new e_node(&core()->e_node_list, record);
    }
    // Holds each record through its own pointer. When the vector grows it moves only those
    // pointers, so record addresses already given to e_nodes stay valid.
    std::vector<std::unique_ptr<typed_equation>> records_;
    // Gives the nodes member entries with base codes 0, 10, 20, ...
    void number(std::initializer_list<g_node*> nodes)
    {
        numeric_subsystem& s = subsystem();
        // The vector gets its full size before any entry's address is taken, because growth would
        // leave numeric_entry pointers dangling. A second call replaces the entries, so nodes
        // numbered by an earlier call must not be used with their old pointers.
        s.members.assign(nodes.size(), numeric_geometry_entry());
        int i = 0;
        for (g_node* g : nodes) {
            // Entries follow the order of the argument list. After number({l1, l2, c1, c2}),
            // members[2] belongs to c1 with base code 20 and members[3] to c2 with base code 30.
            s.members[i].init(g, numeric_subsystem::freedom_count(g->kind()), 10 * i);
            g->numeric_entry = &s.members[i];
            ++i;
        }
    }
};

// Limits [0, 1] for a curve parameter.
class unit_range_curve : public frustum_geometry {
public:
    unit_range_curve() : frustum_geometry(ZEM_PARAMETRIC) {}
    // The upper limit goes through the first pointer and the lower through the second. Exchanging
    // them would turn the range into [1, 0] and upset the step fractions expected in the curve
    // parameter test.
    int parametric_limits(double* upper, double* lower) override
    {
        *upper = 1.0;
        *lower = 0.0;
        return 1;
    }
};

TEST_F(terms, kinds_follow_the_class_table)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(1, 0);
    g_node* c = node(std::make_unique<circle>(0.0, 0.0, 1.0));
    d_node* d = link(p, q, ZEM_DISTANCE);
    auto* r = new r_node(&core()->r_node_list, c, ZEM_RADIUS);
    d_node* edge = link(p, q, ZEM_INTERNAL_SYMMETRY_MEMBER);
    term_list* l = active();
    // Position in this list is the expected kind, so the order of the entries is itself part of
    // the check. A term inserted in the middle would shift the kinds and the row counts of those
    // behind it.
    std::vector<constraint_term*> made = {
        new constraint_term(l, 0, 1, nullptr),
        new dimension_term(l, 0, d),
        new r_node_term(l, 0, r),
        new linear_equation_term(l, 0, equation_of(ZEM_LINEAR_EQUATION)),
        new nonlinear_equation_term(l, 0, equation_of(ZEM_NON_LINEAR_EQUATION)),
        new inequality_term(l, equation_of(ZEM_INEQUALITY)),
        new symmetry_term(l, 0, edge, 0),
        new tangent_at_point_term(l, 0, p, nullptr, nullptr, nullptr, nullptr, nullptr),
        new collinear_distance_term(l, 0, p, q, nullptr, d),
        new curve_dimension_term(l, 0, d),
        new curve_tangent_at_point_term(l, 0, p, nullptr, nullptr, nullptr, nullptr, nullptr),
        new curves_tangent_at_point_term(l, 0, p, nullptr, nullptr, nullptr, nullptr, nullptr),
        new set_curve_tangent_term(l, 0, d),
        new set_tangent_term(l, 0, d),
        new gauge_term(l, 0),
    };
    // A symmetry takes its edge's equation count.
    const int rows[15] = {1, 1, 1, 1, 1, -1, edge->equation_count, 1, 1, 1, 1, 2, 3, 1, 1};
    // k serves as list position, expected kind and index into rows. At k = 5 the inequality
    // expects -1, the row count it has while inactive, and at k = 12 the set curve tangent expects
    // 3.
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(made[k]->kind(), k);
        EXPECT_EQ(made[k]->row_count, rows[k]) << k;
        EXPECT_EQ(made[k]->subsystem(), &subsystem());
    }
    // Terms link at the front: the list runs from the newest.
    EXPECT_EQ(l->first(), made.back());
    EXPECT_EQ(l->count(), 15);
    // The defaults.
    num_vector step(4);
    // A result of 2.0 means that the term does not restrict the step; a term whose curve parameter
    // would leave its range returns a smaller fraction instead.
    EXPECT_EQ(made[1]->step_limit(step), 2.0);
    EXPECT_EQ(made[1]->number_parameters(3), 0);
    EXPECT_EQ(made[1]->limit_parameters(), 0);
    EXPECT_EQ(made[0]->first_step_code(), 0);
    // Index 14 is the gauge term and index 6 the symmetry term.
    EXPECT_TRUE(made[14]->excluded_from_variable_pass());
    EXPECT_FALSE(made[6]->excluded_from_variable_pass());
    EXPECT_EQ(made[1]->parameter_of(d, p), nullptr);
    // The subsystem deletes every term of its lists.
}

TEST_F(terms, a_dimension_without_equation_rows_is_converged_at_once)
{
    d_node* d = link(point_at(0, 0), point_at(1, 0), ZEM_DISTANCE);
    // Cleared before the term is constructed, so that the term starts without rows. The residual
    // of 1.0 then passes a tolerance of 1e-8 because there is no row to compare.
    d->equation_count = 0;
    // The term sits on the stack but joins a list whose terms the subsystem deletes, so it has to
    // leave that list when it is destroyed.
    dimension_term t(active(), 0, d);
    num_vector r(3);
    r.at(0) = 1.0;
    EXPECT_TRUE(t.is_converged(r, 1e-8, 1e-8));
    t.row_count = 1;
    EXPECT_FALSE(t.is_converged(r, 1e-8, 1e-8));
    r.at(0) = 1e-8;  // on the tolerance passes
    // The angular tolerance is 0.0 here, so the residual of 1e-8 can pass only against the linear
    // one, which is what a distance uses.
    EXPECT_TRUE(t.is_converged(r, 1e-8, 0.0));
    t.first_row = 2;  // rows outside the vector read 0
    EXPECT_TRUE(t.is_converged(r, 0.0, 0.0));
    // The vector has three entries, so row 2 above was its last one and row 5 lies beyond the end.
    // Both tolerances are zero, so only a value of exactly 0 converges.
    t.first_row = 5;
    EXPECT_TRUE(t.is_converged(r, 0.0, 0.0));
}

TEST_F(terms, convergence_tolerances_by_class)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(1, 0);
    d_node* angle = link(p, q, ZEM_ANGLE);
    dimension_term angular(active(), 0, angle);
    auto* r = new r_node(&core()->r_node_list, node(std::make_unique<circle>(0.0, 0.0, 1.0)), ZEM_RADIUS);
    r_node_term radius(active(), 0, r);
    num_vector v(1);
    // The residual equals the tolerance in the deciding checks, which separates the two
    // comparisons: 0.5 against 0.5 passes for the angle but fails for the radius, which needs 0.6.
    v.at(0) = 0.5;
    EXPECT_TRUE(angular.is_converged(v, 0.1, 0.5));   // angular: <= angular tolerance
    EXPECT_FALSE(angular.is_converged(v, 0.5, 0.1));
    EXPECT_FALSE(radius.is_converged(v, 0.5, 1.0));   // r_node: strictly below linear
    EXPECT_TRUE(radius.is_converged(v, 0.6, 0.0));
}

TEST_F(terms, term_choice_per_numbering)
{
    g_node* l1 = node(std::make_unique<line>(0.0, 0.0, 1.0, 0.0));
    g_node* l2 = node(std::make_unique<line>(0.0, 1.0, 1.0, 0.0));
    g_node* c1 = node(std::make_unique<circle>(0.0, 0.0, 1.0));
    g_node* c2 = node(std::make_unique<circle>(5.0, 0.0, 2.0));
    d_node* parallel = link(l1, l2, ZEM_PARALLEL);
    d_node* equal = link(c1, c2, ZEM_EQUAL_RADIUS);
    // Numbering comes first because the checks below overwrite codes in s.members by index.
    number({l1, l2, c1, c2});
    numeric_subsystem& s = subsystem();

    EXPECT_EQ(choose_term(s, parallel, term_choice_solve, active(), 0, 0), nullptr);
    // The analysis without its mode flag: lines already parallel get no term.
    EXPECT_EQ(choose_term(s, parallel, term_choice_first_pass, active(), 0, 0), nullptr);
    // The same already parallel lines do get a term under the general choice, so it is the choice
    // and not the geometry that decides here.
    constraint_term* general = choose_term(s, parallel, term_choice_general, active(), 0, 0);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->kind(), 1);

    // Radius freedoms on one variable: no term without the mode flag.
    s.members[2].codes[2] = s.members[3].codes[2] = 7;
    EXPECT_EQ(choose_term(s, equal, term_choice_first_pass, active(), 0, 0), nullptr);
    constraint_term* with_flag = choose_term(s, equal, term_choice_general, active(), 0, 0);
    ASSERT_NE(with_flag, nullptr);
    EXPECT_EQ(with_flag->kind(), 1);
    // With the radii on variables 7 and 8 the first pass has two separate unknowns to relate and
    // makes a term. The solve choice still returns none for equal radii.
    s.members[3].codes[2] = 8;
    constraint_term* apart = choose_term(s, equal, term_choice_first_pass, active(), 0, 0);
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(apart->kind(), 1);
    EXPECT_EQ(choose_term(s, equal, term_choice_solve, active(), 0, 0), nullptr);

    // No list chosen: no term.
    EXPECT_EQ(choose_term(s, equal, term_choice_general, nullptr, 0, 0), nullptr);

    // Equations; inequalities only in the solve numbering, inactive.
    EXPECT_EQ(choose_term(s, equation_of(ZEM_LINEAR_EQUATION), term_choice_general, active(), 0, 0)->kind(), 3);
    EXPECT_EQ(choose_term(s, equation_of(ZEM_NON_LINEAR_EQUATION), term_choice_general, active(), 0, 0)->kind(), 4);
    e_node* bound = equation_of(ZEM_INEQUALITY);
    EXPECT_EQ(choose_term(s, bound, term_choice_first_pass, active(), 0, 0), nullptr);
    // The caller offers row 3 and the active list, but the inequality uses neither: it keeps
    // first_row 0, has row count -1 and goes into the inequality list.
    constraint_term* inequality = choose_term(s, bound, term_choice_solve, active(), 3, 0);
    ASSERT_NE(inequality, nullptr);
    EXPECT_EQ(inequality->kind(), 5);
    EXPECT_EQ(inequality->row_count, -1);
    EXPECT_EQ(inequality->first_row, 0);
    EXPECT_EQ(inequality->list(), &s.inequality_terms);

    // Concentric circles on shared centre variables get no term; apart they
    // get a dimension in the active list whatever list was offered.
    d_node* concentric = link(c1, c2, ZEM_CONCENTRIC);
    concentric->equation_count = 2;
    constraint_term* centres = choose_term(s, concentric, term_choice_solve, &s.variable_terms, 0, 0);
    ASSERT_NE(centres, nullptr);
    EXPECT_EQ(centres->list(), &s.active_terms);
    // Copying this single code from c1 to c2 is enough for the solve choice to return no term,
    // where the same call gave one before.
    s.members[3].codes[1] = s.members[2].codes[1];
    EXPECT_EQ(choose_term(s, concentric, term_choice_solve, active(), 0, 0), nullptr);

    // A distance between two points in the solve numbering: a plain dimension.
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 4);
    EXPECT_EQ(choose_term(s, link(p, q, ZEM_DISTANCE), term_choice_solve, active(), 0, 0)->kind(), 1);
    // The four numbered nodes still point into s.members, so the numbering is released before the
    // test ends.
    s.release_numbering();
}

TEST_F(terms, symmetry_term_skips_and_registers_its_edges)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(2, 0);
    d_node* edge = link(p, q, ZEM_INTERNAL_SYMMETRY_MEMBER);
    numeric_subsystem& s = subsystem();
    // The entry must exist before its address is stored in the edge. Entry and edge refer to each
    // other, which lets the new term be registered in the entry reached through the edge.
    s.constraints.assign(1, numeric_constraint_entry());
    s.constraints[0].constraint = edge;
    edge->numeric_link = &s.constraints[0];
    // The caller picks the mark bit, here bit 3 with value 8. Choosing the term sets it on the
    // edge, and release_mark with the same mask takes it off again.
    const std::uint32_t skip = 1u << 3;
    constraint_term* t = choose_term(s, edge, term_choice_general, active(), 0, skip);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind(), 6);
    EXPECT_EQ(s.constraints[0].term, t);
    EXPECT_TRUE(edge->marks & skip);
    t->release_mark(skip);
    EXPECT_EQ(edge->marks & skip, 0u);
    s.release_numbering();
    // Releasing the numbering must also clear the edge's back pointer, or it would go on referring
    // to a numbering entry that is no longer in use.
    EXPECT_EQ(edge->numeric_link, nullptr);
}

TEST_F(terms, dependent_rows_over_define_the_dimension_and_its_ends)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(2, 0);
    d_node* d = link(p, q, ZEM_DISTANCE);
    dimension_term t(active(), 0, d);
    // The mark spreads from the dimension to both end points, so all three nodes report status 3.
    t.mark_over_defined();
    EXPECT_EQ(d->status, 3);
    EXPECT_EQ(p->status, 3);
    EXPECT_EQ(q->status, 3);
}

TEST_F(terms, first_step_codes_and_the_variable_pass)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(1, 0);
    g_node* l1 = node(std::make_unique<line>(0.0, 0.0, 1.0, 0.0));
    g_node* l2 = node(std::make_unique<line>(0.0, 1.0, 1.0, 0.0));
    d_node* distance = link(p, q, ZEM_DISTANCE);
    auto* r = new r_node(&core()->r_node_list, node(std::make_unique<circle>(0.0, 0.0, 1.0)), ZEM_RADIUS);
    // Builds a linear equation term whose record already carries its flags and constant, so the
    // term never sees the default values.
    auto linear_with = [&](int flags, double constant) {
        e_node* e = equation_of(ZEM_LINEAR_EQUATION);
        e->equation->flags = flags;
        e->equation->constant = constant;
        return new linear_equation_term(active(), 0, e);
    };
    struct row {
        constraint_term* term;
        int code;
        bool excluded;
    };
    // Each row gives a term, its expected first-step code and its exclusion from the variable
    // pass. In the linear cases, the constant flag alone ends the exclusion, while the size of the
    // constant decides the code: half of res_linear gives 0 and 1.0 gives 1.
    const row rows[] = {
        {new dimension_term(active(), 0, distance), 1, true},  // valued, not driven, no variable
        {new dimension_term(active(), 0, link(l1, l2, ZEM_PARALLEL)), 0, false},
        {new r_node_term(active(), 0, r), 1, true},
        {linear_with(0, 0.0), 1, true},
        {linear_with(node_equation::has_constant, 0.5 * settings().res_linear), 0, false},
        {linear_with(node_equation::has_constant, 1.0), 1, false},
        {new nonlinear_equation_term(active(), 0, equation_of(ZEM_NON_LINEAR_EQUATION)), 1, true},
        {new inequality_term(&subsystem().inequality_terms, equation_of(ZEM_INEQUALITY)), 1, true},
        {new symmetry_term(active(), 0, link(p, q, ZEM_INTERNAL_SYMMETRY_AXIS), 0), 0, false},
        {new tangent_at_point_term(active(), 0, p, nullptr, nullptr, nullptr, nullptr, nullptr), 0, false},
        {new collinear_distance_term(active(), 0, p, q, l1, distance), 1, true},
        {new gauge_term(active(), 0), 0, true},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.term->first_step_code(), r.code) << "kind " << r.term->kind();
        EXPECT_EQ(r.term->excluded_from_variable_pass(), r.excluded) << "kind " << r.term->kind();
    }
}

TEST_F(terms, a_dependent_collinear_distance_over_defines_the_coincidences_with_its_line)
{
    g_node* p = point_at(0, 0);
    g_node* q = point_at(3, 0);
    g_node* l = node(std::make_unique<line>(0.0, 0.0, 1.0, 0.0));
    g_node* elsewhere = node(std::make_unique<line>(0.0, 2.0, 1.0, 0.0));
    d_node* distance = link(p, q, ZEM_DISTANCE);
    d_node* on1 = link(p, l, ZEM_COINCIDENT);
    d_node* on2 = link(q, l, ZEM_COINCIDENT);
    // This coincidence shares the point q with on2 but leads to another line. It catches a search
    // that marks every coincidence of an end point without comparing the line.
    d_node* other = link(q, elsewhere, ZEM_COINCIDENT);
    collinear_distance_term t(active(), 0, p, q, l, distance);
    t.mark_over_defined();
    // The casts bring the nodes to one common base type, which the braced list needs for its
    // element type to be deduced.
    for (constraint_node* c : {static_cast<constraint_node*>(distance), static_cast<constraint_node*>(on1),
                               static_cast<constraint_node*>(on2)})
        EXPECT_EQ(c->status, 3);
    EXPECT_NE(other->status, 3);
    EXPECT_EQ(l->status, 3);
    EXPECT_NE(elsewhere->status, 3);
}

TEST_F(terms, a_set_tangency_without_sets_finds_no_contact)
{
    g_node* e1 = node(std::make_unique<ellipse>(0.0, 0.0, 1.0, 0.0, 2.0, 1.0));
    g_node* e2 = node(std::make_unique<ellipse>(3.0, 0.0, 1.0, 0.0, 1.0, 0.5));
    d_node* tangency = link(e1, e2, ZEM_TANGENT);
    set_curve_tangent_term t(active(), 0, tangency);
    EXPECT_EQ(t.row_count, 3);
    EXPECT_EQ(t.parameters[0].fixed, 0);
    EXPECT_EQ(t.parameters[1].fixed, 0);
    // With no sets to search, the update reports 0 and leaves contact null.
    EXPECT_EQ(t.update_after_step(), 0);
    EXPECT_EQ(t.contact, nullptr);
    num_vector r(3);
    EXPECT_TRUE(t.is_converged(r, 0.0, 0.0));
    // The residuals are still zero and the tolerances are raised to 1.0, so the refusal comes from
    // the missing contact alone.
    t.member_point1 = e1;  // a member point without contact: not converged
    EXPECT_FALSE(t.is_converged(r, 1.0, 1.0));
    // Two curve ends: three rows for the plain curve dimension too.
    curve_dimension_term plain(active(), 0, tangency);
    EXPECT_EQ(plain.row_count, 3);
    // Both ends are curves, so both parameters are free and take consecutive variables from the
    // given start: parameter 0 gets 2 and parameter 1 gets 3. The return value is the number of
    // variables used.
    EXPECT_EQ(plain.number_parameters(2), 2);
    EXPECT_EQ(plain.parameters[1].variable, 3);
}

TEST_F(terms, an_oscillating_inequality_is_forced_active_and_stays_active)
{
    inequality_term t(&subsystem().inequality_terms, equation_of(ZEM_INEQUALITY));
    EXPECT_EQ(t.row_count, -1);
    // The inequality does not ask to be active at the start, so the 1 expected after forcing
    // cannot come from its own value.
    EXPECT_EQ(t.should_be_active(), 0);
    int state = 0;
    // The first pass records 1 and the tenth records 0. Ten changes in a row are still accepted,
    // which fixes the threshold from below.
    for (int i = 0; i < 10; ++i) {
        state = 1 - state;
        EXPECT_EQ(t.record_state(state), 1);
        EXPECT_FALSE(t.is_oscillating()) << i;
    }
    state = 1 - state;
    t.record_state(state);  // the eleventh change in a row
    EXPECT_TRUE(t.is_oscillating());
    // Forcing happens in this call, not while states are recorded. It gives the term a row and
    // ends the oscillation, and the loop below checks that later updates do not take the row away.
    t.update_activity();
    EXPECT_EQ(t.forced, 1);
    EXPECT_EQ(t.row_count, 1);
    EXPECT_FALSE(t.is_oscillating());
    for (int i = 0; i < 5; ++i) {
        t.update_activity();
        EXPECT_EQ(t.should_be_active(), 1);
        EXPECT_EQ(t.row_count, 1);
    }
    // An unchanged state resets the counter.
    inequality_term u(&subsystem().inequality_terms, equation_of(ZEM_INEQUALITY));
    // The last pass has i = 9 and records 1, so the first call after the loop already repeats the
    // state.
    for (int i = 0; i < 10; ++i)
        u.record_state(i % 2);
    u.record_state(1);
    u.record_state(1);
    EXPECT_EQ(u.changes, 0);
}

TEST_F(terms, curve_parameters_are_limited_onto_their_curve)
{
    d_node* d = link(point_at(0, 0), point_at(1, 0), ZEM_DISTANCE);
    curve_dimension_term t(active(), 0, d);
    EXPECT_EQ(t.row_count, 1);  // no curve end
    EXPECT_EQ(t.parameters[0].fixed, 1);
    EXPECT_EQ(t.parameters[1].fixed, 1);
    unit_range_curve curve;
    // A point end has no curve, so its parameter starts fixed. The test frees it and lends it a
    // curve from the stack, which the term must not delete.
    t.parameters[0].fixed = 0;
    t.parameters[0].curve = &curve;
    t.parameters[0].value = 0.5;
    EXPECT_EQ(t.number_parameters(6), 1);
    EXPECT_EQ(t.parameters[0].variable, 6);
    num_vector step(8);
    // The value is 0.5 and the upper limit 1.0, so 0.5 of room divided by a step of 1.0 gives 0.5.
    step.at(6) = 1.0;  // would cross the upper limit: the fraction landing on it
    EXPECT_DOUBLE_EQ(t.step_limit(step), 0.5);
    // Downwards there is 0.5 of room to the lower limit, and 0.5 / 2.0 gives 0.25.
    step.at(6) = -2.0;
    EXPECT_DOUBLE_EQ(t.step_limit(step), 0.25);
    // 0.5 + 0.25 = 0.75 stays inside the range, so the step is not restricted.
    step.at(6) = 0.25;
    EXPECT_EQ(t.step_limit(step), 2.0);
    t.apply_parameter_step(step);
    EXPECT_DOUBLE_EQ(t.parameters[0].value, 0.75);
    EXPECT_EQ(t.limit_parameters(), 0);

    const double tol2 = settings().res_angular;
    // The value lies below the upper limit by half the tolerance. limit_parameters then puts it
    // exactly on 1.0, fixes it and reports one limited parameter.
    t.parameters[0].value = 1.0 - 0.5 * tol2;
    EXPECT_EQ(t.limit_parameters(), 1);
    EXPECT_EQ(t.parameters[0].value, 1.0);
    EXPECT_EQ(t.parameters[0].fixed, 1);
    // A fixed parameter takes no variable. The step still holds 0.25 at index 6, which would carry
    // 1.0 past the limit, yet the step limit stays 2.0 because fixed parameters are skipped.
    EXPECT_EQ(t.number_parameters(6), 0);
    EXPECT_EQ(t.step_limit(step), 2.0);
}

TEST_F(terms, curve_dimension_rows_by_end_kind)
{
    g_node* p = point_at(0, 0);
    g_node* l = node(std::make_unique<line>(0.0, 1.0, 1.0, 0.0));
    curve_dimension_term t(active(), 0, link(p, l, ZEM_DISTANCE));
    // Set by hand so that rows 1 and 2 are both compared, whatever count the constructor chose.
    t.row_count = 3;
    num_vector r(3);
    r.at(1) = 0.5;  // row 1 against a line end is angular
    r.at(2) = 0.5;
    // Rows 1 and 2 both hold 0.5, above the linear tolerance of 0.1, so passing shows that row 2
    // is also compared with the angular tolerance. Exchanging the tolerances makes the same
    // residuals fail.
    EXPECT_TRUE(t.is_converged(r, 0.1, 0.5));
    EXPECT_FALSE(t.is_converged(r, 0.5, 0.1));
}

}  // namespace

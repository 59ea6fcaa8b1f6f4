// The rows of the equation terms: linear, non-linear and inequality rows
// through their e_nodes and variables, each column against central
// differences of the row by the variable's freedom (the value times the
// record's scale).

#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/internal_dimension.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_entries_fixture.h"
#include "tests/test_d_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>

namespace {

class test_equation : public equation {
public:
    explicit test_equation(int type_, derivative_fn d = nullptr) : equation(nullptr, d), kind(type_) {}
    int type() const override { return kind; }
    int kind;
};

v_node* current_variable = nullptr;
double test_minimum = 0.0, test_maximum = 0.0;
int test_bounds = 0;

class equation_rows : public numeric_entries_fixture {
protected:
    void TearDown() override
    {
        numeric_entries_fixture::TearDown();
        reset_zem_callbacks();
        current_variable = nullptr;
    }
    // Variable entries set up as the numbering does, freedom i of member i
    // the variable i.
    void number(std::initializer_list<v_node*> nodes)
    {
        numeric_subsystem& s = subsystem();
        s.members.assign(nodes.size(), numeric_geometry_entry());
        int i = 0;
        for (v_node* v : nodes) {
            numeric_geometry_entry& e = s.members[i];
            e.node = v;
            s.add_geometry_entry(e, i);
            e.variable_slot(0) = i;
            ++i;
        }
    }
    double scale_of(v_node* v) { return subsystem().entry_of(v)->variables->scale; }
    // The central difference of the term's row by v's freedom.
    double difference(constraint_term& t, v_node* v)
    {
        const double h = 1e-6, s = scale_of(v), x = v->value();
        num_vector r(1);
        v->set_value(x + h / s);
        t.residuals(r);
        const double plus = r.at(0);
        v->set_value(x - h / s);
        t.residuals(r);
        const double minus = r.at(0);
        v->set_value(x);
        return (plus - minus) / (2.0 * h);
    }
    void expect_columns_match(constraint_term& t, std::initializer_list<v_node*> nodes)
    {
        const int n = static_cast<int>(nodes.size());
        num_matrix j(1, n);
        num_vector steps(n);
        t.add_jacobian_rows(j, steps);
        int column = 0;
        for (v_node* v : nodes) {
            const double expected = difference(t, v);
            EXPECT_NEAR(j.at(0, column), expected, 1e-6 * (1.0 + std::fabs(expected))) << "column " << column;
            ++column;
        }
    }
};

TEST_F(equation_rows, linear_row_and_columns)
{
    double x = 1.0, y = 4.0;
    v_node* v = system_.add_v(&x);
    v_node* w = system_.add_v(&y);
    e_node* e = SOLVadd_e(&system_, 3.0);
    ASSERT_EQ(SOLVadd_v_to_e(&system_, 2.0, e, v), 1);
    ASSERT_EQ(SOLVadd_v_to_e(&system_, -1.0, e, w), 1);
    number({v, w});
    linear_equation_term t(active(), 0, e);
    num_vector r(1);
    t.residuals(r);
    EXPECT_DOUBLE_EQ(r.at(0), 2.0 - 4.0 + 3.0);
    expect_columns_match(t, {v, w});
}

TEST_F(equation_rows, an_angle_equation_is_angle_scaled_and_steps_an_eighth_turn)
{
    line l1(0, 0, 1, 0), l2(0, 0, 0, 1);
    g_node* a = SOLVadd_g(&system_, &l1);
    g_node* b = SOLVadd_g(&system_, &l2);
    dimension* record = SOLVnewDimension(ZEM_ANGLE, 1.0);
    d_node* d = make_test_d_node(&core()->d_node_list, a, b, ZEM_ANGLE, record);
    double holder = 0.0;
    v_node* v = SOLVadd_v(&system_, &holder, d);
    ASSERT_TRUE(v->is_angular());
    e_node* e = SOLVadd_e(&system_, 0.0);
    ASSERT_EQ(SOLVadd_v_to_e(&system_, 1.0, e, v), 1);
    e->equation->constant = 0.25 - v->value();
    number({v});
    const double k = settings().angle_scale;
    EXPECT_DOUBLE_EQ(scale_of(v), k);  // an angular variable turns like a line
    linear_equation_term t(active(), 0, e);
    num_vector r(1);
    t.residuals(r);
    EXPECT_NEAR(r.at(0), k * 0.25, 1e-15);
    expect_columns_match(t, {v});
    num_matrix j(1, 1);
    num_vector steps(1);
    steps.at(0) = 1e-9;
    t.add_jacobian_rows(j, steps);
    EXPECT_DOUBLE_EQ(steps.at(0), k * 0.39269908169872414);  // assigned, not lowered
    SOLVdeleteDim(record);
}

TEST_F(equation_rows, non_linear_row_takes_the_equation_derivative)
{
    double x = 1.5;
    v_node* v = system_.add_v(&x);
    current_variable = v;
    zem_callbacks().equation_residual = [](void*) {
        const double t = current_variable->value();
        return t * t * t - 2.0;
    };
    // The application's derivative, like its residual, reads the variable
    // where the solver has it.
    test_equation record(ZEM_NON_LINEAR_EQUATION, [](equation*, double*) {
        const double t = current_variable->value();
        return 3.0 * t * t;
    });
    e_node* e = SOLVadd_e(&system_, &record);
    double c = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(&system_, &c, e, v), 1);
    number({v});
    nonlinear_equation_term t(active(), 0, e);
    num_vector r(1);
    t.residuals(r);
    EXPECT_NEAR(r.at(0), 1.5 * 1.5 * 1.5 - 2.0, 1e-12);
    expect_columns_match(t, {v});
    // The row's curvature is the equation's own second derivative (the
    // difference of its derivative, the variable moved while it is asked)
    // over the variable's scale squared.
    subsystem().members[0].variables->scale = 2.0;
    ASSERT_TRUE(t.has_second_derivatives());
    num_matrix h(1, 1);
    num_vector steps(1);
    t.add_second_derivatives(h, steps, 0);
    EXPECT_NEAR(h.at(0, 0), 6.0 * 1.5 / 4.0, 1e-4);
    EXPECT_NEAR(v->value(), 1.5, 1e-15) << "the variable is left as it was";
}

TEST_F(equation_rows, inequality_rows_above_below_and_inside_the_bounds)
{
    zem_callbacks().inequality_minimum = [](double* out, void*) {
        *out = test_minimum;
        return test_bounds & 1;
    };
    zem_callbacks().inequality_maximum = [](double* out, void*) {
        *out = test_maximum;
        return (test_bounds & 2) >> 1;
    };
    test_minimum = 0.0;
    test_maximum = 5.0;
    test_bounds = 3;
    double x = 7.0;
    v_node* v = system_.add_v(&x);
    test_equation record(ZEM_INEQUALITY);
    auto* q = static_cast<inequality_e_node*>(SOLVadd_e(&system_, &record));
    double c = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(&system_, &c, q, v), 1);
    q->reset();
    number({v});
    inequality_term t(&subsystem().inequality_terms, q);
    t.row_count = 1;  // active
    struct bound_case {
        double value;
        double residual;
        double column;
        int side;
        bool satisfied;
    };
    const bound_case cases[] = {
        {7.0, 2.0, 1.0, 1, false},
        {-2.0, 2.0, -1.0, -1, false},
        {3.0, 0.0, 1.0, 0, true},  // inside: the row keeps a unit column
    };
    for (const bound_case& bc : cases) {
        SCOPED_TRACE(bc.value);
        v->set_value(bc.value);
        num_vector r(1);
        t.residuals(r);
        EXPECT_DOUBLE_EQ(r.at(0), bc.residual);
        EXPECT_EQ(t.bound_side(), bc.side);
        EXPECT_EQ(t.is_converged(r, 1e-9, 1e-9), bc.satisfied);
        EXPECT_EQ(t.should_be_active(), bc.satisfied ? 0 : 1);
        num_matrix j(1, 1);
        num_vector steps(1);
        t.add_jacobian_rows(j, steps);
        EXPECT_DOUBLE_EQ(j.at(0, 0), bc.column);
        if (bc.side) {
            EXPECT_NEAR(j.at(0, 0), difference(t, v), 1e-6);
        }
        // The violation is linear in the variable: no curvature.
        num_matrix h(1, 1);
        ASSERT_TRUE(t.has_second_derivatives());
        t.add_second_derivatives(h, steps, 0);
        EXPECT_EQ(h.at(0, 0), 0.0);
    }
    // An inactive inequality writes nothing.
    t.row_count = -1;
    v->set_value(9.0);
    num_vector r(1);
    t.residuals(r);
    EXPECT_EQ(r.at(0), 0.0);
}

// A dimension driving a variable that an inequality bounds, and nothing
// else, is solved through that pair: its first step is the pair's (code 2);
// without the inequality it takes the first step as an ordinary row (code 1)
// unless it is driven.
TEST_F(equation_rows, a_dimension_whose_variable_only_an_inequality_bounds_is_solved_through_the_pair)
{
    for (int bounded = 0; bounded < 2; ++bounded) {
        SCOPED_TRACE(bounded);
        point p1(0, 0), p2(3, 4);
        g_node* a = SOLVadd_g(&system_, &p1);
        g_node* b = SOLVadd_g(&system_, &p2);
        dimension* record = SOLVnewDimension(ZEM_DISTANCE, 5.0);
        d_node* d = make_test_d_node(&core()->d_node_list, a, b, ZEM_DISTANCE, record);
        double holder = 0.0;
        v_node* v = SOLVadd_v(&system_, &holder, d);
        test_equation inequality(ZEM_INEQUALITY);
        if (bounded) {
            e_node* q = SOLVadd_e(&system_, &inequality);
            double c = 1.0;
            ASSERT_EQ(SOLVadd_v_to_e(&system_, &c, q, v), 1);
        }
        EXPECT_EQ(v->is_bounded_pair(), bounded);
        dimension_term t(active(), 0, d);
        EXPECT_EQ(t.first_step_code(), bounded ? 2 : 1);
        d->hold_word = 1;  // a driven dimension takes no first step of its own
        EXPECT_EQ(t.first_step_code(), bounded ? 2 : 0);
        d->hold_word = 0;
        SOLVdeleteDim(record);
    }
}

}  // namespace

namespace {

// An equation one of whose variables only it and an inequality hold is
// solved through that pair: its term goes into the variable list (none while
// a drag is posed as an equation); an equation without such a variable keeps
// its term in the active list.
TEST_F(equation_rows, an_equation_with_a_variable_held_by_a_pair_goes_to_the_variable_terms)
{
    for (int bounded = 0; bounded < 2; ++bounded) {
        SCOPED_TRACE(bounded);
        double x = 1.0, y = 2.0;
        v_node* v = system_.add_v(&x);
        v_node* w = system_.add_v(&y);
        e_node* e = SOLVadd_e(&system_, 0.0);
        ASSERT_EQ(SOLVadd_v_to_e(&system_, 1.0, e, v), 1);
        ASSERT_EQ(SOLVadd_v_to_e(&system_, -1.0, e, w), 1);
        test_equation inequality(ZEM_INEQUALITY);
        if (bounded) {
            e_node* q = SOLVadd_e(&system_, &inequality);
            double c = 1.0;
            ASSERT_EQ(SOLVadd_v_to_e(&system_, &c, q, w), 1);
        }
        numeric_subsystem& s = subsystem();
        EXPECT_EQ(s.term_list_for(e), bounded ? &s.variable_terms : &s.active_terms);
        s.drag_as_equation = 1;
        EXPECT_EQ(s.term_list_for(e), bounded ? nullptr : &s.active_terms);
        s.drag_as_equation = 0;
    }
}

}  // namespace

namespace {

// A drag edge answers the drag-edge query (a plain distance does not): its
// term is the objective while a drag is not posed as an equation, an active
// row otherwise.
TEST_F(equation_rows, a_drag_edge_is_the_objective_unless_the_drag_is_an_equation)
{
    point p1(0, 0), p2(3, 4);
    g_node* a = SOLVadd_g(&system_, &p1);
    g_node* b = SOLVadd_g(&system_, &p2);
    // The edge owns its dimension, as the staged dragging hands it over.
    auto* edge = new drag_edge(new internal_dimension(ZEM_DISTANCE, 0.0), a, b, &core()->internal_d_node_list);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 5.0);
    d_node* plain = make_test_d_node(&core()->d_node_list, a, b, ZEM_DISTANCE, record);
    EXPECT_EQ(edge->is_drag_edge(), 1);
    EXPECT_EQ(plain->is_drag_edge(), 0);
    EXPECT_EQ(edge->d_type, ZEM_DISTANCE);
    numeric_subsystem& s = subsystem();
    s.drag_as_equation = 0;
    EXPECT_EQ(s.term_list_for(edge), &s.objective_list);
    EXPECT_EQ(s.term_list_for(plain), &s.active_terms);
    s.drag_as_equation = 1;
    EXPECT_EQ(s.term_list_for(edge), &s.active_terms);
    s.drag_as_equation = 0;
    edge->erase();
    SOLVdeleteDim(record);
}

}  // namespace

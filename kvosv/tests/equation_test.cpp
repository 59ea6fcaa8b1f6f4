// Variables, equations and inequalities through the SOLV exports and the
// dimension_system methods the exports reach: terms, bound variables,
// folding, solving, numeric derivatives, bounds and chirality requests.

#include "tests/test_d_node.h"
#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "model/chirality.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/equation_term.h"
#include "model/g_node.h"
#include "model/r_node.h"
#include "model/rigid_class.h"
#include "model/system_core.h"
#include "model/v_node.h"
#include "constructive/resolve/motion_reference.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One full turn in radians. The folding test adds or subtracts it once to get its expected
// residuals.
constexpr double two_pi = 6.283185307179586;

// An equation record whose kind the test picks through type(). The optional function is passed on
// to the base as the application's own derivative; left null, a derivative has to come from
// differences of the residual.
class test_equation : public equation {
public:
    explicit test_equation(int type_, derivative_fn d = nullptr) : equation(nullptr, d), kind(type_) {}
    int type() const override { return kind; }
    int kind;
};

// Gives each test a new, empty system. The tests work through the SOLV exports and also read and
// set the core's fields directly, to reach states that would otherwise take a whole analysis or
// evaluation.
class equations : public ::testing::Test {
protected:
    void SetUp() override
    {
        system = SOLVnewdimsys();
        // Borrowed from the system, so it is not deleted separately in TearDown.
        core = system->core();
    }
    void TearDown() override
    {
        SOLVdeletedimsys(system);
        // The callbacks are shared by the whole process. Without this reset, the lambdas one test
        // installs would still answer in the next.
        reset_zem_callbacks();
    }
    // A d_node made as adding a dimension will make it.
    d_node* dimension_between(g_node* a, g_node* b, dimension* record)
    {
        // The node's kind comes from the record's own d_type, so the two cannot disagree. The
        // record stays with the test, which frees it with SOLVdeleteDim.
        return make_test_d_node(&core->d_node_list, a, b, record->d_type, record);
    }
    dimension_system* system = nullptr;
    system_core* core = nullptr;
};

// Adding is a toggle: the call returns 1 when it joins the variable to the equation and 0 when it
// finds it there and takes it out.
TEST_F(equations, adding_a_variable_twice_takes_it_out_again)
{
    double x = 3.0;
    v_node* v = system->add_v(&x);
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(SOLVvalue(system, v), 3.0);
    e_node* e = SOLVadd_e(system, 1.0);
    ASSERT_NE(e, nullptr);
    double c = 2.0;
    EXPECT_EQ(SOLVadd_v_to_e(system, &c, e, v), 1);
    EXPECT_EQ(e->term_count(), 1);
    EXPECT_EQ(e->change_level, CHANGED_UNTIL_RE_EVALUATE);
    EXPECT_DOUBLE_EQ(e->residual(), 7.0);  // 2 x 3 + 1
    EXPECT_EQ(SOLVadd_v_to_e(system, &c, e, v), 0);
    EXPECT_EQ(e->term_count(), 0);
    // A term is linked from both sides, so the variable's own list has to be empty too, not just
    // the equation's.
    EXPECT_EQ(v->terms->first_entry(), nullptr);
    // The constant-coefficient form behaves alike.
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.5, e, v), 1);
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.5, e, v), 0);
    EXPECT_EQ(e->term_count(), 0);
}

TEST_F(equations, constant_coefficients_only_go_into_linear_equations)
{
    double x = 1.0, y = 2.0;
    v_node* v = system->add_v(&x);
    v_node* w = system->add_v(&y);
    test_equation nonlinear(ZEM_NON_LINEAR_EQUATION), inequality(ZEM_INEQUALITY);
    e_node* n = SOLVadd_e(system, &nonlinear);
    e_node* q = SOLVadd_e(system, &inequality);
    ASSERT_TRUE(n && q);
    EXPECT_FALSE(n->is_linear());
    EXPECT_TRUE(q->is_inequality());
    // Neither equation holds v yet, so the 0 here and on the next call is a refusal, not the
    // removal of an earlier term.
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.0, n, v), 0);
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.0, q, v), 0);
    double c = 1.0;
    // A coefficient given by address is accepted where the constant was refused. The 1 also shows
    // that the refused call left no term behind, since the toggle would then have answered 0.
    EXPECT_EQ(SOLVadd_v_to_e(system, &c, q, v), 1);
    EXPECT_EQ(SOLVadd_v_to_e(system, &c, q, w), 0);  // an inequality keeps one variable
    e_node* list[4] = {};
    // There is room for one entry but two equations exist: the count covers both, and the second
    // slot stays null.
    EXPECT_EQ(system->list_e_nodes(list, 1), 2);
    EXPECT_EQ(list[0], q);  // newest first
    EXPECT_EQ(list[1], nullptr);
    // A null record is refused rather than asked its type.
    EXPECT_EQ(system->add_e(nullptr), nullptr);
}

TEST_F(equations, an_equation_with_a_constant_value_is_linear_without_asking)
{
    // Static, so that the lambda can count without a capture; a capturing lambda would not convert
    // to a plain function pointer. It is set back to 0 because a static keeps its value if the
    // test is repeated.
    static int asked = 0;
    asked = 0;
    // The callback and the record both say non-linear, so a linear answer below can come from
    // nothing but the constant value given to SOLVadd_e.
    zem_callbacks().equation_type = [](void*) {
        ++asked;
        return static_cast<int>(ZEM_NON_LINEAR_EQUATION);
    };
    test_equation record(ZEM_NON_LINEAR_EQUATION);
    e_node* e = SOLVadd_e(system, &record, 2.0);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->is_linear());
    EXPECT_EQ(e->equation->flags, 3);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(SOLVadd_e(system, 4.0)->is_linear());
    EXPECT_EQ(asked, 0);
}

TEST_F(equations, bound_variables_live_and_die_with_their_dimension)
{
    point a(0, 0), b(3, 4);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 5.0);
    d_node* d = dimension_between(p, q, record);
    double holder = 0.0;
    v_node* v = SOLVadd_v(system, &holder, d);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->bound_constraint(), d);
    EXPECT_EQ(d->variable(), v);
    // Asking again for the same dimension makes no second variable, which keeps the link between
    // dimension and variable one to one.
    EXPECT_EQ(SOLVadd_v(system, &holder, d), v);  // the existing variable
    double free_value = 1.0;
    v_node* w = system->add_v(&free_value);
    e_node* e = SOLVadd_e(system, 0.0);
    double one = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(system, &one, e, v), 1);
    ASSERT_EQ(SOLVadd_v_to_e(system, &one, e, w), 1);
    d_node* dims[2] = {};
    v_node* vars[2] = {};
    // The two arrays run in parallel: slot i of the second holds the variable bound to the
    // dimension in slot i of the first.
    EXPECT_EQ(system->list_d_nodes(dims, 2, vars, 2), 1);
    EXPECT_EQ(dims[0], d);
    EXPECT_EQ(vars[0], v);
    v_node* all[4] = {};
    // Bound and free variables are counted together, here v and w.
    EXPECT_EQ(system->list_v_nodes(all, 4), 2);

    // Takes the bound variable along with the dimension. From here on the checks go through w and
    // e, as v went with d.
    SOLVeraseD(system, d);
    EXPECT_EQ(system->list_v_nodes(all, 4), 1);
    EXPECT_EQ(all[0], w);
    EXPECT_EQ(e->term_count(), 1);  // the bound variable's term went with it
    EXPECT_EQ(e->term(0)->variable(), w);
    EXPECT_EQ(SOLVlistD(system, dims, 2), 0);
    // Erasing the node leaves the record alive, so the test still has to free it.
    SOLVdeleteDim(record);
}

TEST_F(equations, erasing_a_variable_unbinds_it_from_every_equation)
{
    double x = 1.0, y = 2.0;
    v_node* v = system->add_v(&x);
    v_node* w = system->add_v(&y);
    e_node* e1 = SOLVadd_e(system, 0.0);
    e_node* e2 = SOLVadd_e(system, 0.0);
    // Each equation ends with v at 2.0 and w at 3.0. The third call finds w present and removes it
    // whatever coefficient it brings, so the fourth is needed to put w back with the new one.
    for (e_node* e : {e1, e2}) {
        ASSERT_EQ(SOLVadd_v_to_e(system, 1.0, e, w), 1);
        ASSERT_EQ(SOLVadd_v_to_e(system, 2.0, e, v), 1);
        ASSERT_EQ(SOLVadd_v_to_e(system, 3.0, e, w), 0);  // takes w out
        ASSERT_EQ(SOLVadd_v_to_e(system, 3.0, e, w), 1);
    }
    SOLVeraseV(system, v);
    for (e_node* e : {e1, e2}) {
        // With v gone, the one term left must be that of w; its coefficient of 3.0 rather than 1.0
        // shows it is the term added last.
        ASSERT_EQ(e->term_count(), 1);
        EXPECT_DOUBLE_EQ(e->term(0)->coefficient(), 3.0);
    }
    SOLVeraseE(system, e1);
    // w had one term in each equation. Erasing e1 has to release its term from the variable's list
    // as well, leaving the one in e2.
    EXPECT_EQ(w->terms->active_count, 1);
    // A null array with room for none is a plain way to ask for the count.
    EXPECT_EQ(system->list_e_nodes(nullptr, 0), 1);
}

TEST_F(equations, listing_writes_what_fits_counts_all_and_resets)
{
    point a(0, 0), b(1, 0);
    line l(0, 0, 1, 0);
    g_node* n1 = SOLVadd_g(system, &a);
    SOLVadd_g(system, &b);
    g_node* n3 = SOLVadd_g(system, &l);
    double x = 0.0;
    system->add_v(&x);  // variables are not geometry
    // Set to values other than 0 so that the reset done by listing can be seen afterwards.
    core->analysis_state = 3;
    core->evaluation_state = 1;
    g_node* out[2] = {};
    EXPECT_EQ(SOLVlistG(system, out, 2), 3);
    EXPECT_EQ(out[0], n3);
    // Newest first, the second slot goes to the point b; the oldest node, n1, is the one that does
    // not fit.
    EXPECT_NE(out[1], n1);
    EXPECT_EQ(core->analysis_state, 0);
    EXPECT_EQ(core->evaluation_state, 0);
}

// The raw sum of an angle equation, and the residual expected once the sum is folded.
struct fold_case {
    double sum;
    double folded;
};

TEST_F(equations, angle_equations_fold_into_one_period)
{
    line l1(0, 0, 1, 0), l2(0, 0, 0, 1);
    g_node* a = SOLVadd_g(system, &l1);
    g_node* b = SOLVadd_g(system, &l2);
    dimension* record = SOLVnewDimension(ZEM_ANGLE, 1.0);
    d_node* d = dimension_between(a, b, record);
    double holder = 0.0;
    v_node* v = SOLVadd_v(system, &holder, d);
    ASSERT_TRUE(v->is_angular());
    // 7.0 is more than a full turn and folds to about 0.717; -4.0 is moved up a turn to about
    // 2.283. The last two already lie within the period and must come back unchanged, even the one
    // just above zero.
    const fold_case cases[] = {{7.0, 7.0 - two_pi}, {-4.0, -4.0 + two_pi}, {1e-12, 1e-12}, {3.0, 3.0}};
    for (const fold_case& c : cases) {
        e_node* e = SOLVadd_e(system, 0.0);
        ASSERT_EQ(SOLVadd_v_to_e(system, 1.0, e, v), 1);
        // The constant is chosen so that the angle's current value plus the constant gives exactly
        // the wanted sum, whatever value the angle starts with.
        e->equation->constant = c.sum - v->value();
        ASSERT_TRUE(e->is_angle_equation());
        EXPECT_NEAR(e->residual(), c.folded, 1e-12) << c.sum;
        double x = 0.0;
        ASSERT_EQ(e->solve_for(e->term(0), x), 1);
        EXPECT_GT(x, -two_pi);
        EXPECT_LT(x, two_pi);
        // With a coefficient of 1 the solution is minus the constant, reduced by whole turns with
        // its sign kept. If the angle reads 1, a sum of 7 gives the constant 6 and x = -6, which
        // is not moved up to a positive angle.
        EXPECT_NEAR(x, std::fmod(-(c.sum - v->value()), two_pi), 1e-12);
        EXPECT_EQ(e->is_scale_invariant(), 1);
    }
    // A linear equation never mixes angles and lengths.
    point p(0, 0), q(1, 1);
    dimension* length = SOLVnewDimension(ZEM_DISTANCE, 1.0);
    d_node* dd = dimension_between(SOLVadd_g(system, &p), SOLVadd_g(system, &q), length);
    v_node* w = SOLVadd_v(system, &holder, dd);
    e_node* mixed = SOLVadd_e(system, 0.0);
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.0, mixed, v), 1);
    // The angle v was joined first, so the length w is refused. It was not in the equation before,
    // and the count of 1 below confirms that v was left in place.
    EXPECT_EQ(SOLVadd_v_to_e(system, 1.0, mixed, w), 0);
    EXPECT_EQ(mixed->term_count(), 1);
    SOLVdeleteDim(record);
    SOLVdeleteDim(length);
}

TEST_F(equations, linear_equations_solve_for_one_variable)
{
    double x = 1.0, y = 4.0;
    v_node* v = system->add_v(&x);
    v_node* w = system->add_v(&y);
    // The equation is 2v - w + 3 = 0. Terms are numbered newest first, so term(0) belongs to w and
    // term(1) to v.
    e_node* e = SOLVadd_e(system, 3.0);
    ASSERT_EQ(SOLVadd_v_to_e(system, 2.0, e, v), 1);
    ASSERT_EQ(SOLVadd_v_to_e(system, -1.0, e, w), 1);
    double out = 0.0;
    ASSERT_EQ(e->solve_for(e->term(1), out), 1);  // 2v - 4 + 3 = 0
    EXPECT_DOUBLE_EQ(out, 0.5);
    // The solution goes to out and not into the variable: v still counts as 1 here. Had the 0.5
    // found above been stored in it, the answer would be 4.
    ASSERT_EQ(e->solve_for(e->term(0), out), 1);  // 2 - w + 3 = 0
    EXPECT_DOUBLE_EQ(out, 5.0);
    e_node* tiny = SOLVadd_e(system, 1.0);
    ASSERT_EQ(SOLVadd_v_to_e(system, 1e-12, tiny, v), 1);
    // Dividing by a coefficient of 1e-12 would give a huge, meaningless value, so the solve
    // reports failure.
    EXPECT_EQ(tiny->solve_for(tiny->term(0), out), 0);
    // At the stored values the left side is 2 - 4 + 3 = 1, so the equation does not hold.
    EXPECT_EQ(e->check_satisfied(0, 0), 0);
    EXPECT_EQ(e->is_scale_invariant(), 0);
}

// The residual callback has no capture and ignores its argument, so it reaches the variable
// through this pointer. It is set before the solve and cleared at the end of the test.
v_node* newton_variable = nullptr;

TEST_F(equations, non_linear_equations_solve_with_newton)
{
    double x = 1.0;
    v_node* v = system->add_v(&x);
    newton_variable = v;
    // The callback reads the variable's current value, so a solver sees a new residual for a trial
    // value once that value is set in the variable. From the start at 1, Newton steps go to about
    // 1.5, then 1.4167, towards the positive root.
    zem_callbacks().equation_residual = [](void*) {
        double t = newton_variable->value();
        return t * t - 2.0;
    };
    test_equation record(ZEM_NON_LINEAR_EQUATION);
    e_node* e = SOLVadd_e(system, &record);
    double c = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(system, &c, e, v), 1);
    double out = 0.0;
    ASSERT_EQ(e->solve_for(e->term(0), out), 1);
    EXPECT_NEAR(out, std::sqrt(2.0), 1e-10);
    // The numeric derivative: forward difference, the value kept.
    v->set_value(3.0);
    // The exact derivative of t * t - 2 at 3 is 6. A forward difference with step h gives 6 + h,
    // hence the loose tolerance.
    EXPECT_NEAR(e->term(0)->derivative(3.0), 6.0, 1e-4);
    // For a quadratic the central difference has no error from the step, just rounding, so the
    // tolerance is tighter.
    EXPECT_NEAR(e->term(0)->central_derivative(3.0), 6.0, 1e-6);
    // A second difference divides rounding errors by a product of two small steps, which is why it
    // is held to 0.1 alone.
    EXPECT_NEAR(e->term(0)->second_derivative(e->term(0), 3.0, 3.0), 2.0, 1e-1);
    EXPECT_DOUBLE_EQ(v->value(), 3.0);
    newton_variable = nullptr;
}

TEST_F(equations, an_application_derivative_is_used_when_given)
{
    double x = 2.0;
    v_node* v = system->add_v(&x);
    // The 42 has nothing to do with any residual, and this test installs no residual callback, so
    // it can come from the record's function alone.
    test_equation record(ZEM_NON_LINEAR_EQUATION, [](equation*, double*) { return 42.0; });
    e_node* e = SOLVadd_e(system, &record);
    double c = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(system, &c, e, v), 1);
    EXPECT_DOUBLE_EQ(e->term(0)->derivative(2.0), 42.0);
}

// The step is sqrt(1e-11), about 3.16e-6, times the size of the value, but never with a factor
// below 1. So -1000 gets about 3.16e-3, while 0 and 1e-3 both get the bare root; without that
// floor the step at 0 would vanish.
TEST_F(equations, steps_grow_with_the_value)
{
    double root = std::sqrt(1e-11);
    EXPECT_DOUBLE_EQ(equation_term::step(0.0), root);
    EXPECT_DOUBLE_EQ(equation_term::step(-1000.0), 1000.0 * root);
    EXPECT_DOUBLE_EQ(equation_term::step(1e-3), root);
}

// Read by the bound callbacks below, which cannot capture locals.
double test_minimum = 0.0, test_maximum = 0.0;
// Bit 1 says that there is a minimum, bit 2 that there is a maximum; 3 means both.
int test_bounds = 0;

TEST_F(equations, inequalities_keep_a_variable_between_its_bounds)
{
    // The bound is written through the pointer, while the return value says whether it exists.
    zem_callbacks().inequality_minimum = [](double* out, void*) {
        *out = test_minimum;
        return test_bounds & 1;
    };
    zem_callbacks().inequality_maximum = [](double* out, void*) {
        *out = test_maximum;
        // Shifted down so that the answer is 1, not 2, when the maximum exists.
        return (test_bounds & 2) >> 1;
    };
    double x = 7.0;
    v_node* v = system->add_v(&x);
    test_equation record(ZEM_INEQUALITY);
    test_bounds = 0;
    auto* q = static_cast<inequality_e_node*>(SOLVadd_e(system, &record));
    double c = 1.0;
    ASSERT_EQ(SOLVadd_v_to_e(system, &c, q, v), 1);
    EXPECT_EQ(q->bounds, 0);
    // Without bounds the value 7 is as good as any other: there is no residual, and the inequality
    // holds without being at a bound.
    EXPECT_DOUBLE_EQ(q->residual(), 0.0);
    EXPECT_EQ(q->check_satisfied(0, 0), 1);
    EXPECT_EQ(q->is_at_bound(), 0);
    EXPECT_TRUE(v->has_inequality());

    test_minimum = 0.0;
    test_maximum = 5.0;
    test_bounds = 3;
    // Changing the test's globals does not reach the inequality by itself; it keeps the bounds it
    // read earlier until it is reset.
    q->reset();  // the bounds are read again
    EXPECT_EQ(q->bounds, 3);
    // The residual is the distance past the bound, 7 - 5 = 2. Below the minimum it is positive as
    // well: -2 gives 2, and bound_side alone tells the two sides apart.
    EXPECT_DOUBLE_EQ(q->residual(), 2.0);
    EXPECT_EQ(q->check_satisfied(0, 0), 0);
    EXPECT_DOUBLE_EQ(q->bound_side(7.0), 1.0);
    EXPECT_DOUBLE_EQ(q->bound_side(-1.0), -1.0);
    EXPECT_DOUBLE_EQ(q->bound_side(2.0), 0.0);
    v->set_value(-2.0);
    EXPECT_DOUBLE_EQ(q->residual(), 2.0);
    v->set_value(5.0);
    // The bound itself belongs to the permitted range, so the value 5 both satisfies the
    // inequality and counts as being at its bound.
    EXPECT_EQ(q->check_satisfied(0, 0), 1);
    EXPECT_EQ(q->is_at_bound(), 1);
    EXPECT_EQ(q->take_variable_tolerance(), 1);
    EXPECT_EQ(q->solver_flag, 1);
}

TEST_F(equations, chirality_requests_queue_until_a_full_reset)
{
    point a(0, 0), b(3, 4);
    circle c(0, 0, 1);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    g_node* k = SOLVadd_g(system, &c);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 5.0);
    d_node* d = dimension_between(p, q, record);
    dimension* radius = SOLVnewDimension(ZEM_RADIUS, 1.0);
    r_node* r = new r_node(&core->r_node_list, k, ZEM_RADIUS, radius);

    // Without a dimension there is nothing to queue, so the request is answered at once.
    EXPECT_EQ(system->change_chirality(nullptr, nullptr), ZEM_CHIRALITY_NO_CHANGE);
    EXPECT_EQ(core->chirality_list.count(), 0);
    // With no analysis yet the answer is unknown, but the request is queued. The next one, for the
    // same dimension at its end q, is queued separately and does not replace it.
    EXPECT_EQ(SOLVflip(system, d, nullptr), ZEM_CHIRALITY_UNKNOWN);
    EXPECT_EQ(SOLVflip(system, d, q), ZEM_CHIRALITY_UNKNOWN);
    EXPECT_EQ(core->chirality_list.count(), 2);
    SOLVeraseR(system, r);  // a plain reset keeps the queue
    EXPECT_EQ(core->chirality_list.count(), 2);
    // Adding and erasing an equation, and then fixing a geometry, must leave the queue alone just
    // as erasing the radius did.
    SOLVeraseE(system, SOLVadd_e(system, 1.0));
    SOLVfix(system, k);
    EXPECT_EQ(core->chirality_list.count(), 2);
    // With an analysis the request's own test answers.
    core->analysis_state = 1;
    // Statuses are set by hand in place of a real analysis: 7 is one that can take the change, 4
    // is one that cannot.
    d->status = 7;
    EXPECT_EQ(SOLVflip(system, d, nullptr), ZEM_CHIRALITY_CHANGE);
    d->status = 4;
    EXPECT_EQ(SOLVflip(system, d, nullptr), ZEM_CHIRALITY_NO_CHANGE);
    SOLVeraseD(system, d);  // a full reset drops them
    EXPECT_EQ(core->chirality_list.count(), 0);
    // The unknown answer shows that erasing the dimension also dropped the analysis. A new node is
    // needed because d is gone, while its record can serve again.
    EXPECT_EQ(SOLVflip(system, dimension_between(p, q, record), nullptr), ZEM_CHIRALITY_UNKNOWN);
    SOLVeraseG(system, k);  // so does erasing a geometry
    EXPECT_EQ(core->chirality_list.count(), 0);
    SOLVdeleteDim(record);
    SOLVdeleteDim(radius);
}

TEST_F(equations, applying_a_chirality_change)
{
    point a(0, 0), b(3, 4);
    circle c1(0, 0, 1), c2(5, 0, 1);
    line l1(0, 0, 1, 0), l2(0, 2, 1, 0);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    g_node* k1 = SOLVadd_g(system, &c1);
    g_node* k2 = SOLVadd_g(system, &c2);
    g_node* m1 = SOLVadd_g(system, &l1);
    g_node* m2 = SOLVadd_g(system, &l2);
    dimension* r1 = SOLVnewDimension(ZEM_DISTANCE, 5.0);
    dimension* r2 = SOLVnewDimension(ZEM_DISTANCE, 3.0);
    dimension* r3 = SOLVnewDimension(ZEM_DISTANCE, 2.0);
    d_node* points = dimension_between(p, q, r1);
    d_node* circles = dimension_between(k1, k2, r2);
    d_node* lines = dimension_between(m1, m2, r3);
    system_context_guard guard(core->state_record());
    node_list queue;
    // Applies one request outside the system's own queue. The request is a local object, so it is
    // unlinked before it goes out of scope; otherwise the queue would keep a pointer to a dead
    // object.
    auto apply = [&](d_node* d, g_node* at) {
        chirality_record change(d, at, &queue);
        int answer = change.apply();
        change.unlink();
        return answer;
    };
    // Not applicable: nothing changes.
    points->status = 4;
    // The answer is 0 in each case checked here, whether or not something changes, so the effect
    // has to be read from the sign flags.
    EXPECT_EQ(apply(points, nullptr), 0);
    EXPECT_EQ(points->end_object->sign_flags, 0);
    // Without a coded configuration, and between two lines: the sign flips.
    for (d_node* d : {points, lines}) {
        d->status = 7;
        EXPECT_EQ(apply(d, nullptr), 0);
        EXPECT_EQ(d->end_object->sign_flags & dimension_end::reversed_sign, dimension_end::reversed_sign);
        // A second application undoes the first, so the change is a toggle and not a set.
        apply(d, nullptr);
        EXPECT_EQ(d->end_object->sign_flags, 0);
    }
    // At a circle end: that end's side flips.
    circles->status = 7;
    EXPECT_EQ(apply(circles, k2), 0);
    // k2 is the second node of this dimension, so the flag is the one for the second side and the
    // reversed sign stays clear.
    EXPECT_EQ(circles->end_object->sign_flags, dimension_end::second_side_flipped);
    // A solved circle end does not take a change.
    circles->status = 4;
    EXPECT_EQ(apply(circles, k1), 0);
    // The flag left by the case before must survive: a refused change neither adds a flag for k1
    // nor clears the one for k2.
    EXPECT_EQ(circles->end_object->sign_flags, dimension_end::second_side_flipped);
    for (dimension* r : {r1, r2, r3})
        SOLVdeleteDim(r);
}

TEST_F(equations, a_change_is_recorded_once_per_longevity)
{
    point a(0, 0), b(3, 4);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 5.0);
    d_node* d = dimension_between(SOLVadd_g(system, &a), SOLVadd_g(system, &b), record);
    core->incremental_state = 1;
    SOLVchanged(system, d, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(core->incremental_state, 2);
    EXPECT_EQ(core->saved_values_state, 1);
    // Put back to 1 so that a repeated change of the same longevity would show as a 2.
    core->incremental_state = 1;
    SOLVchanged(system, d, CHANGED_UNTIL_EVALUATE);
    EXPECT_EQ(core->incremental_state, 1);  // nothing new
    // A longer longevity is news even though the shorter one is already recorded; the saved state
    // goes from 1 to 3.
    SOLVchanged(system, d, CHANGED_UNTIL_RE_EVALUATE);
    EXPECT_EQ(core->incremental_state, 2);
    EXPECT_EQ(core->saved_values_state, 3);
    core->evaluation_state = 5;
    core->incremental_state = 1;
    d->change_level = 2;
    SOLVchanged(system, d, CHANGED_UNTIL_EVALUATE);  // ignored while autodimensioning
    EXPECT_EQ(core->incremental_state, 1);
    SOLVdeleteDim(record);
}

TEST_F(equations, variables_classify_and_step)
{
    double x = 1.0;
    v_node* v = system->add_v(&x);
    engine_settings* s = core->settings();
    v->tolerance = 0.25;
    // The mode selects which of two stored values the variable reads and writes: 1.0 goes into the
    // first and 1.25 into the second. Classifying then compares the two.
    s->node_transform_mode = 1;
    v->set_value(1.0);
    s->node_transform_mode = 2;
    v->set_value(1.25);
    s->node_transform_mode = 1;
    // This test opens no context guard, so it sets the current settings by hand.
    current_system::settings = s;
    v->classify_definition(1);
    EXPECT_EQ(v->status, 8);  // exactly the tolerance apart
    s->node_transform_mode = 2;
    v->set_value(1.5);
    s->node_transform_mode = 1;
    v->classify_definition(1);
    // The values are now 1.0 and 1.5. Their distance of 0.5 exceeds the tolerance of 0.25, where
    // the 0.25 before did not.
    EXPECT_EQ(v->status, 9);
    // Classifying has to look at both values, so it must leave the mode as it found it, or later
    // reads would get the wrong one.
    EXPECT_EQ(s->node_transform_mode, 1);

    // A length moves by the whole step, an angle by step / scale.
    s->angle_scale = 4.0;
    double step[1] = {2.0};
    v->apply_freedom_step(step, 0);
    // The step of 2 is added to the 1.0 held in mode 1, not to the 1.5 held in mode 2.
    EXPECT_DOUBLE_EQ(v->value(), 3.0);
    line l1(0, 0, 1, 0), l2(0, 0, 0, 1);
    dimension* record = SOLVnewDimension(ZEM_ANGLE, 1.0);
    d_node* d = dimension_between(SOLVadd_g(system, &l1), SOLVadd_g(system, &l2), record);
    double holder = 0.0;
    v_node* angle = SOLVadd_v(system, &holder, d);
    double before = angle->value();
    angle->apply_freedom_step(step, 0);
    // The same step of 2 divided by the scale of 4 turns the angle by 0.5.
    EXPECT_DOUBLE_EQ(angle->value(), before + 0.5);
    SOLVdeleteDim(record);
}

// Up to four fixing states, and the class expected from the first two, the first three and all
// four.
struct rigid_case {
    int a, b, c, d;
    int pair, triple, quad;
};

TEST(rigid_classes, codes_of_fixing_states)
{
    // In each row the class is the largest state taken in. For 1, 0, 2, 0 the pair sees 1 and 0
    // and gives 1; the third state raises the triple and the quad to 2.
    const rigid_case cases[] = {
        {0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1},
        {2, 0, 0, 0, 2, 2, 2}, {0, 0, 0, 2, 0, 0, 2}, {1, 0, 2, 0, 1, 2, 2},
    };
    for (const rigid_case& c : cases) {
        EXPECT_EQ(fixing_class(c.a, c.b), c.pair);
        EXPECT_EQ(fixing_class(c.a, c.b, c.c), c.triple);
        EXPECT_EQ(fixing_class(c.a, c.b, c.c, c.d), c.quad);
    }
}

TEST_F(equations, rigid_class_of_free_nodes_is_free)
{
    point a(0, 0), b(1, 0);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    EXPECT_EQ(pair_rigid_class(p, q), 2);
    SOLVfix(system, p);
    SOLVfix(system, q);
    EXPECT_EQ(pair_rigid_class(p, q), 0);
    // Naming a node twice does not change the class.
    EXPECT_EQ(triple_rigid_class(p, q, q), 0);
}

TEST_F(equations, rigid_class_of_a_dimension_follows_its_ends)
{
    point a(0, 0), b(3, 0), c(0, 4);
    g_node* p = SOLVadd_g(system, &a);
    g_node* q = SOLVadd_g(system, &b);
    g_node* r = SOLVadd_g(system, &c);
    dimension* record = SOLVnewDimension(ZEM_DISTANCE, 3.0);
    d_node* d = dimension_between(p, q, record);
    system_context_guard guard(core->state_record());
    EXPECT_EQ(d->rigid_class(), 2);
    SOLVfix(system, p);
    SOLVfix(system, q);
    EXPECT_EQ(d->rigid_class(), 0);
    core->freeze(q);
    // One frozen end is enough to raise the class from 0 to 1, though the other end is merely
    // fixed.
    EXPECT_EQ(d->rigid_class(), 1);
    // The kinds with a third node count it too.
    node_list own;
    auto* mid = new midpoint_d_node(nullptr, p, q, r, &own, nullptr);
    mid->reset();
    // The ends p and q alone would give 1; the free third node r raises it to 2.
    EXPECT_EQ(mid->rigid_class(), 2);
    SOLVfix(system, r);
    EXPECT_EQ(mid->rigid_class(), 1);
    // The node was made with new and a null list, so the test erases it itself, while the local
    // list it was given still exists.
    mid->erase();
    // A bound variable makes the dimension free whatever its ends.
    double holder = 0.0;
    ASSERT_NE(SOLVadd_v(system, &holder, d), nullptr);
    // The ends by themselves still give 1, as above, so the 2 is due to the variable.
    EXPECT_EQ(d->rigid_class(), 2);
    SOLVdeleteDim(record);
}

}  // namespace

namespace {

// A variable found not consistent spreads it over what joins it: the
// equations it takes part in, and the variables beyond them; the walk leaves
// no mark behind. collect_into gathers the variable once and its equations.
TEST_F(equations, a_not_consistent_variable_spreads_through_its_equations)
{
    double x = 1.0, y = 2.0, z = 3.0;
    v_node* v = system->add_v(&x);
    v_node* w = system->add_v(&y);
    v_node* apart = system->add_v(&z);
    // Both equations hold at the stored values, 1 + 2 - 3 = 0 and 3 - 3 = 0, so a changed status
    // below comes from the walk and not from a residual.
    e_node* e = SOLVadd_e(system, -3.0);
    ASSERT_EQ(SOLVadd_v_to_e(system, 1.0, e, v), 1);
    ASSERT_EQ(SOLVadd_v_to_e(system, 1.0, e, w), 1);
    e_node* other = SOLVadd_e(system, -3.0);
    ASSERT_EQ(SOLVadd_v_to_e(system, 1.0, other, apart), 1);
    system_context_guard guard(core->state_record());
    // All start with the status 7, so each 5 found later marks a node the walk reached.
    for (g_node* g : {static_cast<g_node*>(v), static_cast<g_node*>(w), static_cast<g_node*>(apart)})
        g->status = 7;
    e->status = other->status = 7;
    // The equation is reached through the variable's visible term; from the
    // equation the walk goes on only through hidden terms.
    v->spread_not_consistent();
    EXPECT_EQ(v->status, 5);
    EXPECT_EQ(e->status, 5);
    // The term of w is still visible, so the walk stops at the equation.
    EXPECT_EQ(w->status, 7);
    EXPECT_EQ(apart->status, 7);
    EXPECT_EQ(other->status, 7);
    e->status = 7;
    v->status = 7;
    // Hiding this one term is the sole difference from the first walk, and it lets the walk pass
    // through to w.
    w->term_in(e)->hide();
    v->spread_not_consistent();
    EXPECT_EQ(e->status, 5);
    EXPECT_EQ(w->status, 5);
    EXPECT_EQ(apart->status, 7);
    EXPECT_EQ(core->state_record()->mark_word, 0u);
    for (g_node* g : {static_cast<g_node*>(v), static_cast<g_node*>(w)})
        EXPECT_EQ(g->marks, 0u);

    node_collection out;
    v->collect_into(out);
    v->collect_into(out);
    // The second call adds nothing, and w is not gathered although it shares the equation with v.
    EXPECT_EQ(out.nodes.count(), 1);
    EXPECT_EQ(out.constraints.count(), 1);
    void* held = nullptr;
    out.constraints.get(held, 0);
    // The collection hands back a bare void pointer, so e is converted to the constraint_node base
    // before comparing; the address of a base can differ from that of the whole object.
    EXPECT_EQ(held, static_cast<constraint_node*>(e));
}

}  // namespace

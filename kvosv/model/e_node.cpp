/*
 * Implements constraints that are equations over variables, and inequalities that bound one
 * variable. An e_node owns a stack of terms, each linking a variable with a coefficient, and a
 * node_equation with the constant or the application's equation. residual() sums the terms when
 * the equation is linear and asks the node_equation otherwise; solve_for() turns the same relation
 * into a value for one variable. The remaining methods hide terms, move variables between lists
 * and set the status the solver reads. inequality_e_node looks only at its first term and compares
 * that variable with the bounds of the equation.
 */
#include "model/e_node.h"

#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/engine_settings.h"
#include "model/g_node_list.h"
#include "model/traversal_filter.h"
#include "model/walk_mark.h"
#include "model/v_node.h"
#include "geometry/root_finders.h"

#include <cmath>
#include <vector>

e_node::e_node(node_list* list, void* application)
    : constraint_node(list), equation(std::make_unique<node_equation>(node_equation::has_application_equation, 0.0,
                                                                      application))
{
}

e_node::e_node(node_list* list, double constant)
    : constraint_node(list), equation(std::make_unique<node_equation>(node_equation::has_constant, constant, nullptr))
{
}

e_node::e_node(node_list* list, double constant, void* application)
    : constraint_node(list),
      equation(std::make_unique<node_equation>(
          node_equation::has_constant | node_equation::has_application_equation, constant, application))
{
}

e_node::~e_node()
{
    // Each term is popped before it is deleted, so the stack never holds a pointer to a deleted
    // term.
    equation_term* t = nullptr;
    while (terms.pop(t))
        t->remove_and_delete();
}

void e_node::erase()
{
    equation_term* t = nullptr;
    while (terms.pop(t))
        t->remove_and_delete();
    terms.dispose();
    equation.reset();
    // Must stay last, since no member may be touched after it.
    remove_and_delete();
}

equation_term* e_node::term(int depth) const
{
    // Null when the stack has no entry at that depth. Loops up to terms.count() rely on a valid
    // result, while callers of term(0) test for null.
    equation_term* t = nullptr;
    return terms.get(t, depth) ? t : nullptr;
}

void e_node::show_terms()
{
    for (int i = 0; i < terms.count(); ++i)
        term(i)->unhide();
}

void e_node::reset()
{
    show_terms();
    constraint_node::reset();
}

int e_node::unbind_variable(incidence_entry* entry)
{
    // The stack can only be opened from the top, so the terms above the entry wait in kept and go
    // back in their old order: removing b from a, b, c leaves a, c. The entry itself is not
    // deleted, and when it is absent the stack ends as it began.
    pointer_stack kept;
    int found = 0;
    equation_term* t = nullptr;
    while (terms.pop(t)) {
        if (t == entry) {
            found = 1;
            break;
        }
        kept.push(t);
    }
    while (kept.pop(t))
        terms.push(t);
    return found;
}

void e_node::set_status_and_hide(int)
{
    for (int i = 0; i < terms.count(); ++i)
        term(i)->hide();
    status = 7;
}

// The linear sum with whole periods taken out. Turning a variable by one period changes the sum by
// its coefficient times the period without changing the angle, so such multiples do not count as
// error.
double e_node::folded_residual()
{
    double r = equation->constant_value();
    std::vector<double> p;
    for (int i = 0; i < terms.count(); ++i) {
        equation_term* t = term(i);
        double c = t->coefficient();
        p.push_back(c);
        r += c * t->variable()->value();
    }
    if (std::fabs(r) < active_settings().res_angular)
        return r;
    // Sorts the coefficients in descending order so that among positive ones the coarse steps are
    // taken first and the finer ones reduce what is left.
    for (std::size_t i = 0; i < p.size(); ++i) {
        std::size_t best = i;
        for (std::size_t j = i + 1; j < p.size(); ++j)
            if (p[j] > p[best])
                best = j;
        if (best != i)
            std::swap(p[i], p[best]);
    }
    for (double c : p) {
        double s = c * angle_period;
        // d is the number of steps that would bring r to zero, rounded to the nearest whole
        // number. With period T, coefficients 2 and 1 and r = 2.6T, the first step is 2T and d =
        // -1.3, leaving 0.6T; the second is T and d = -0.6, leaving -0.4T.
        double d = -(r / s);
        if (d > 0.5)
            r += std::floor(d + 0.5) * s;
        else if (d < -0.5)
            r -= std::floor(0.5 - d) * s;
    }
    return r;
}

double e_node::residual(void*)
{
    if (!is_linear())
        return equation->residual();
    if (is_angle_equation())
        return folded_residual();
    double r = equation->constant_value();
    for (int i = 0; i < terms.count(); ++i) {
        equation_term* t = term(i);
        r += t->coefficient() * t->variable()->value();
    }
    return r;
}

namespace {

// Newton over one term's variable with the equation's residual.
class term_root_function : public root_function_1d {
public:
    term_root_function(e_node* e_, equation_term* t_) : e(e_), t(t_)
    {
        // The tolerance is angular unless the variable is bound to a constraint and is not an
        // angle; then the linear one applies.
        const engine_settings& s = active_settings();
        tol = s.res_angular;
        constraint_node* bound = t->variable()->bound_constraint();
        if (bound && !t->variable()->is_angular())
            tol = s.res_linear;
        linear = s.res_linear;
    }
    int evaluate(double x, double& f, double& df) override
    {
        // The residual reads the variables themselves, so the trial value has to be written into
        // the variable first. Nothing here puts the old value back.
        t->variable()->set_value(x);
        f = e->residual();
        df = t->derivative(x);
        return 1;
    }
    // Convergence asks for a thirtieth of the tolerance, while acceptable() settles for the linear
    // tolerance itself.
    int converged(double f, double) override { return std::fabs(f) < tol / 30.0 ? 1 : 0; }
    int acceptable(double f, double) override { return std::fabs(f) < linear ? 1 : 0; }

    e_node* e;
    equation_term* t;
    double tol;
    double linear;
};

}  // namespace

// Returns 1 with x set when the equation can be solved for t's variable, the other variables held
// at their current values. The linear branch leaves the variable itself untouched.
int e_node::solve_for(equation_term* t, double& x)
{
    if (!t)
        return 0;
    if (!is_linear()) {
        term_root_function f(this, t);
        return newton_1d(x, f, t->variable()->value());
    }
    double a = t->coefficient();
    // A coefficient this close to zero leaves the variable without influence, and dividing by it
    // would blow up the result.
    if (std::fabs(a) < active_settings().res_angular)
        return 0;
    // Moves all but t to the other side: for 2x + 3y - 12 = 0 with y = 2, b is 12 - 6 = 6 and x is
    // 3.
    double b = -equation->constant_value();
    for (int i = 0; i < terms.count(); ++i) {
        equation_term* u = term(i);
        if (u != t)
            b -= u->coefficient() * u->variable()->value();
    }
    x = b / a;
    // fmod keeps the sign, so the result lies strictly within one period on either side of zero
    // and may be negative.
    if (is_angle_equation())
        x = std::fmod(x, angle_period);
    return 1;
}

namespace {

// The variable of each term the filter follows.
class e_node_terms_walk : public walk_step {
public:
    e_node_terms_walk(e_node* e, traversal_filter* filter) : e_(e), filter_(filter) {}
    int next(walk_descent& out) override
    {
        // i_ survives between calls, so each call resumes after the last term handed out. Without
        // a filter no term is skipped.
        while (i_ < e_->term_count()) {
            equation_term* t = e_->term(i_++);
            if (!filter_ || filter_->follow_variable(t)) {
                out.node = t->variable();
                return 1;
            }
        }
        return 0;
    }

private:
    e_node* e_;
    traversal_filter* filter_;
    int i_ = 0;
};

}  // namespace

std::unique_ptr<walk_step> e_node::begin_walk_ends(traversal_filter* filter, std::uint32_t bits)
{
    // When entry is refused, the null result tells the walk that there are no terms to descend
    // into from here.
    if (!enter_walk(*this, filter, bits, [&] { return filter->visit_constraint(this); }))
        return nullptr;
    return std::make_unique<e_node_terms_walk>(this, filter);
}

// Keeps a linear equation from mixing angles with other quantities. Only variables bound to a
// constraint are compared; an unbound one is accepted and does not restrict later ones.
int e_node::accepts_variable(v_node* v)
{
    if (terms.count() == 0 || !is_linear() || !v->bound_constraint())
        return 1;
    for (int i = 0; i < terms.count(); ++i) {
        v_node* w = term(i)->variable();
        if (w->bound_constraint() && w->is_angular() != v->is_angular())
            return 0;
    }
    return 1;
}

void e_node::hide_outside(numeric_subsystem*)
{
    // The subsystem argument is not used: the variable's status alone decides, and terms whose
    // variable has status 7 stay as they are.
    for (int i = 0; i < terms.count(); ++i)
        if (term(i)->variable()->status != 7)
            term(i)->hide();
}

void e_node::requeue_inside(numeric_subsystem*, g_node_list* queue)
{
    // Uses the same status test as hide_outside(), so the variables moved to the queue are those
    // whose terms that method hides.
    for (int i = 0; i < terms.count(); ++i)
        if (term(i)->variable()->status != 7)
            term(i)->variable()->move_to_list(queue);
}

int e_node::check_satisfied(int, int) { return std::fabs(residual()) < active_settings().res_linear ? 1 : 0; }

int e_node::is_scale_invariant()
{
    if (!is_linear())
        return 0;
    if (is_angle_equation())
        return 1;
    // Scaling keeps x - 2y = 0 true but not x - y = 5, so the constant has to vanish within
    // tolerance. Without a constant flag the answer is 0.
    if (equation->flags & node_equation::has_constant)
        return std::fabs(equation->constant_value()) <= active_settings().res_linear ? 1 : 0;
    return 0;
}

void e_node::note_change(int level)
{
    change_level = level;
    // The last reported status is withdrawn before both fields are cleared, so the next
    // report_status() starts from 0.
    equation->report_status(reported_status, D_UNKNOWN);
    reported_status = previous_reported_status = 0;
}

int e_node::is_angle_equation()
{
    if (!is_linear() || terms.count() == 0)
        return 0;
    // One angular variable is enough to make the whole equation an angle equation.
    for (int i = 0; i < terms.count(); ++i)
        if (term(i)->variable()->is_angular())
            return 1;
    return 0;
}

int e_node::last_term_active()
{
    equation_term* t = term(0);
    // An equation without terms counts as active.
    return !t || !t->hidden ? 1 : 0;
}

void e_node::report_status()
{
    if (previous_reported_status != reported_status)
        equation->report_status(previous_reported_status, reported_status);
}

double e_node::first_variable_value() const
{
    equation_term* t = term(0);
    return t ? t->variable()->value() : 0.0;
}

void e_node::retire_all(g_node_list* list)
{
    for (int i = 0; i < terms.count(); ++i) {
        equation_term* t = term(i);
        t->hide();
        v_node* v = t->variable();
        // The constraint behind the variable is marked dependent as the variable is retired to the
        // list.
        if (constraint_node* bound = v->bound_constraint())
            bound->mark_dependent();
        v->move_to_list(list);
        v->solve_mark = -1;
        v->status = 7;
    }
    status = 7;
}

inequality_e_node::inequality_e_node(node_list* list, void* application)
    : e_node(list, application), tolerance(active_settings().res_angular)
{
    // The base constructor has already created the equation that this reads.
    read_bounds();
}

// Bit 1 records that a minimum exists and bit 2 a maximum, so both give 3. Only their presence is
// cached; the values are read from the equation at each use.
void inequality_e_node::read_bounds()
{
    double ignored = 0.0;
    bounds = 0;
    if (equation->minimum(ignored))
        bounds |= 1;
    if (equation->maximum(ignored))
        bounds |= 2;
}

// The bounds are read again so that one added or removed since the last solve is noticed.
void inequality_e_node::reset()
{
    read_bounds();
    e_node::reset();
}

double inequality_e_node::minimum() const
{
    // The 0.0 is also what comes back when no minimum exists, so callers test the bit in bounds
    // first; maximum() works alike.
    double v = 0.0;
    equation->minimum(v);
    return v;
}

double inequality_e_node::maximum() const
{
    double v = 0.0;
    equation->maximum(v);
    return v;
}

double inequality_e_node::bound_side(double x) const
{
    if ((bounds & 2) && x > maximum())
        return 1.0;
    if ((bounds & 1) && x < minimum())
        return -1.0;
    return 0.0;
}

// The distance outside the bounds, never negative: with bounds 2 and 5, x = 7 gives 2, x = 1 gives
// 1 and x = 3 gives 0. bound_side() tells on which side x lies.
double inequality_e_node::residual(void*)
{
    double x = first_variable_value();
    if (bounds & 2) {
        double m = maximum();
        if (x > m)
            return x - m;
    }
    if (bounds & 1) {
        double m = minimum();
        if (x < m)
            return m - x;
    }
    return 0.0;
}

// The tolerance widens the range: with maximum 5 and tolerance 0.01, 5.005 still satisfies and
// 5.02 does not.
int inequality_e_node::check_satisfied(int, int)
{
    double x = first_variable_value();
    if ((bounds & 2) && x - maximum() - tolerance > 0)
        return 0;
    if ((bounds & 1) && minimum() - tolerance - x > 0)
        return 0;
    return 1;
}

// Here the tolerance narrows the range, so with maximum 5 and tolerance 0.01 the value 4.995 is at
// the bound while also satisfied. A value beyond a bound counts as at it too.
int inequality_e_node::is_at_bound()
{
    double x = first_variable_value();
    if ((bounds & 2) && x - maximum() + tolerance > 0)
        return 1;
    if ((bounds & 1) && minimum() + tolerance - x > 0)
        return 1;
    return 0;
}

int inequality_e_node::is_angle_equation()
{
    equation_term* t = term(0);
    return t && t->variable()->is_angular() ? 1 : 0;
}

int inequality_e_node::take_variable_tolerance()
{
    equation_term* t = term(0);
    if (!t)
        return 0;
    v_node* v = t->variable();
    // Replaces the angular tolerance set at construction by the variable's own, which
    // check_satisfied() and is_at_bound() use from then on.
    tolerance = v->tolerance;
    solver_flag = 1;
    return v->flood_solver_flag();
}

/*
 * Evaluates the terms of an equation: coefficients, first and second derivatives, and the constant
 * and bounds they are measured against. A term finds its variable through the list it sits in and
 * its e_node through its constraint, so it stores neither. Values come from the record when
 * constant and from the application otherwise. Where the application gives no derivative, the
 * variable is moved a small step, the e_node's residual is read again, and the variable's value is
 * put back.
 */
#include "model/equation_term.h"

#include "interface/frustum.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/node_geometry.h"
#include "model/v_node.h"

#include <algorithm>
#include <cmath>

namespace {

variable_geometry* geometry_of(v_node* v)
{
    return v && v->geometry ? static_cast<variable_geometry*>(v->geometry->as_app()) : nullptr;
}

void* application_of(variable_geometry* g) { return g ? g->application : nullptr; }

}  // namespace

node_equation::node_equation(int flags_, double constant_, void* application)
    : constant(constant_), flags(flags_), application_equation(application)
{
    // A constant value decides the type even when an application equation is given too, so the
    // application is asked only when it alone defines the equation.
    if ((flags & has_constant) || !(flags & has_application_equation))
        equation_type = ZEM_LINEAR_EQUATION;
    else
        equation_type = frustum::equation_type(application_equation);
}

double node_equation::constant_value() const
{
    if (flags & has_constant)
        return constant + offset;
    return frustum::equation_constant_value(application_equation) + offset;
}

double node_equation::residual() const { return frustum::equation_residual(application_equation); }

int node_equation::minimum(double& out) const { return frustum::inequality_minimum(&out, application_equation); }

int node_equation::maximum(double& out) const { return frustum::inequality_maximum(&out, application_equation); }

void node_equation::report_status(int previous, int next) const
{
    // Only a real change is passed on, and only when there is an application equation to name.
    if ((flags & has_application_equation) && previous != next)
        frustum::e_status(previous, next, application_equation);
}

double coefficient_record::value(const node_equation& equation, variable_geometry* variable) const
{
    if (!application_coefficient)
        return coefficient;
    return frustum::equation_coefficient_value(equation.application_equation, application_of(variable),
                                               application_coefficient);
}

int coefficient_record::derivative(const node_equation& equation, variable_geometry* variable, double& out) const
{
    // The application call returns 0 on success; the result is turned round so that 1 means out
    // was filled.
    return frustum::equation_derivative_value(equation.application_equation, application_of(variable),
                                              application_coefficient, &out) == 0
               ? 1
               : 0;
}

equation_term::equation_term(constraint_node* constraint, incidence_list* list) : incidence_entry(list, constraint)
{
}

equation_term::equation_term(void* application_coefficient, e_node* e, incidence_list* list)
    : incidence_entry(list, e), record(new coefficient_record{0.0, application_coefficient})
{
}

equation_term::equation_term(double coefficient, e_node* e, incidence_list* list)
    : incidence_entry(list, e), record(new coefficient_record{coefficient, nullptr})
{
}

equation_term::~equation_term() { delete record; }

void equation_term::remove_and_delete()
{
    delete record;
    // Cleared so that the destructor's own delete finds nothing left to free.
    record = nullptr;
    incidence_entry::remove_and_delete();
}

v_node* equation_term::variable() const
{
    incidence_list* list = owner_list();
    return list ? static_cast<v_node*>(list->owner) : nullptr;
}

e_node* equation_term::equation_node() const { return constraint ? constraint->as_e_node() : nullptr; }

double equation_term::coefficient() const
{
    e_node* e = equation_node();
    // A binding has no record, and its constraint need not be an e_node; both cases count as
    // coefficient 0.
    if (!record || !e)
        return 0.0;
    return record->value(*e->equation, geometry_of(variable()));
}

int equation_term::application_derivative(double& out) const
{
    e_node* e = equation_node();
    return record && e && record->derivative(*e->equation, geometry_of(variable()), out) ? 1 : 0;
}

double equation_term::step(double x)
{
    // The step is relative for large values and has a floor near zero. With res_angular 1e-11 the
    // root is about 3.2e-6, so x = 0.5 steps by 3.2e-6 and x = 100 by 3.2e-4.
    double root = std::sqrt(active_settings().res_angular);
    return std::max(root, std::fabs(x) * root);
}

double equation_term::residual_at(double x) const
{
    // Leaves the variable at x. Callers save the value first and restore it after their last
    // reading.
    v_node* v = variable();
    v->set_value(x);
    return equation_node()->residual();
}

double equation_term::derivative(double x) const
{
    e_node* e = equation_node();
    if (!e)
        return 0.0;
    if (e->is_inequality())
        return central_derivative(x);
    double d = 0.0;
    if (application_derivative(d))
        return d;
    // Forward difference: two residual readings, at x and at x + h, divided by the step.
    v_node* v = variable();
    double h = step(x);
    double kept = v->value();
    double r0 = residual_at(x);
    double r1 = residual_at(x + h);
    v->set_value(kept);
    return (r1 - r0) / h;
}

double equation_term::central_derivative(double x) const
{
    double d = 0.0;
    if (!equation_node())
        return 0.0;
    if (application_derivative(d))
        return d;
    v_node* v = variable();
    double h = step(x);
    double kept = v->value();
    double plus = residual_at(x + h);
    double minus = residual_at(x - h);
    v->set_value(kept);
    return (plus - minus) / (2.0 * h);
}

// Against itself, a term gives the forward difference of its own first derivative. Against another
// term, the mixed derivative is estimated twice, once by moving each variable, and the two are
// averaged. For a residual x * y both estimates are 1, and so is the result.
double equation_term::second_derivative(const equation_term* other, double x, double y) const
{
    if (other == this) {
        // The application's derivative is read at the variable's value, so
        // the variable stands at each place while it is asked.
        v_node* v = variable();
        const double kept = v->value();
        const double h = step(x);
        v->set_value(x + h);
        const double ahead = derivative(x + h);
        v->set_value(x);
        const double here = derivative(x);
        v->set_value(kept);
        return (ahead - here) / h;
    }
    v_node* mine = variable();
    v_node* theirs = other->variable();
    double kept_x = mine->value();
    double kept_y = theirs->value();
    // Each derivative call puts a variable back where it found it, which here is the displaced
    // place, so the original values are restored only after all four readings.
    double hy = step(y);
    theirs->set_value(y + hy);
    double g = derivative(x);
    theirs->set_value(y);
    double g0 = derivative(x);
    double hx = step(x);
    mine->set_value(x + hx);
    double m = other->derivative(y);
    mine->set_value(x);
    double m0 = other->derivative(y);
    mine->set_value(kept_x);
    theirs->set_value(kept_y);
    return ((m - m0) / hx + (g - g0) / hy) / 2.0;
}

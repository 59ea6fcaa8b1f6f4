/*
 * Builds and runs the terms that stand for constraints in a numeric subsystem, each covering a
 * block of residual rows. choose_term picks a term class from the constraint's type, its ends and
 * the pass in hand. The term then registers itself on the constraint's numeric entry, so later
 * steps can get from constraint to term. Residuals are passed in as one shared vector, and a term
 * reads its own rows from first_row on to judge convergence. Curve terms also own curve parameters
 * that are numbered, stepped and clamped between solves, and tangent-at-point terms look those
 * parameters up in neighbouring terms of the same list.
 */
#include "numeric/terms/constraint_term.h"

#include "geometry/geometry_object_predicates.h"
#include "interface/zem_codes.h"
#include "linear/num_vector.h"
#include "constructive/composites/symmetry_node.h"
#include "model/chirality.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"
#include "model/r_node.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/curve_end_parameters.h"
#include "numeric/terms/dimension_ends.h"
#include "numeric/terms/equation_queries.h"
#include "numeric/terms/row_derivatives.h"

#include <cmath>

namespace {

// Both tolerances are read from the active settings at each call, so a change of settings takes
// effect at once and nothing is cached here.
double res_linear() { return active_settings().res_linear; }
double second_tolerance() { return active_settings().res_angular; }

int is_curve_kind(int k) { return k == ZEM_ELLIPSE || k == ZEM_PARAMETRIC; }
int is_curve_node(const g_node* g) { return g && is_curve_kind(g->kind()); }

// Status 3 is what this code sets on over-defined nodes. Null is accepted, so callers can pass
// optional ends unchecked.
void over_define(g_node* g)
{
    if (g)
        g->set_status(3);
}

void over_define(constraint_node* c)
{
    if (c)
        c->set_status(3);
}

// Blames the dimension together with both of its ends. A linked distance group is blamed too, but
// only while it has a numeric entry.
void over_define_with_ends(d_node* d)
{
    if (!d)
        return;
    over_define(d->first_g_node());
    over_define(d->second_g_node());
    over_define(static_cast<constraint_node*>(d));
    if (g_node* group = d->distance_group_link(); group && group->numeric_entry)
        over_define(group);
}

numeric_constraint_entry* entry_of_constraint(constraint_node* c)
{
    return c ? static_cast<numeric_constraint_entry*>(c->numeric_record()) : nullptr;
}

// A constraint without a numeric record is skipped. Registering a second term on the same
// constraint replaces the first one in its entry.
void register_term(constraint_node* c, constraint_term* t)
{
    if (numeric_constraint_entry* e = entry_of_constraint(c))
        e->term = t;
}

// Gives null for a term whose node is not a variable, so callers need only one test before using
// the result.
v_node* variable_of_term(equation_term* t)
{
    g_node* g = t ? t->node() : nullptr;
    return g && g->is_variable_node() ? static_cast<v_node*>(g) : nullptr;
}

// Reads the term at index count - 1, so for an equation with three terms this is index 2.
equation_term* first_equation_term(e_node* e)
{
    equation_term* t = nullptr;
    if (e)
        e->terms.get(t, e->terms.count() - 1);
    return t;
}

template <class F>
void for_each_set_member(g_node* set, F f)
{
    ::member_list* list = set ? set->member_list() : nullptr;
    if (list)
        list->for_each([&](node_link* n) { f(static_cast<g_node*>(n)); });
}

// The rigid set node holding a geometry's entry, none otherwise.
g_node* holding_set(numeric_subsystem* s, g_node* g)
{
    if (!g)
        return nullptr;
    // An entry in the subsystem takes precedence. The geometry's owner node is asked only when
    // there is no subsystem or no entry for it.
    numeric_geometry_entry* e = s ? s->entry_of(g) : nullptr;
    g_node* holder = e ? e->node : g->owner_node();
    return holder && holder->kind() == ZEM_SET ? holder : nullptr;
}

// 0 for an unvalued (when tested) or group-linked dimension, 2 when its variable
// can be solved through a pair, else 1 unless the constraint is driven.
int dimension_first_step_code(d_node* d, int test_value)
{
    // The group link gives 0 whatever test_value says; test_value only decides whether an unvalued
    // type does so as well.
    if ((test_value && !is_valued_d_type(d->d_type)) || d->distance_group_link())
        return 0;
    // The bounded pair is tested before hold_word, so a held dimension whose variable is in such a
    // pair still gives 2.
    if (v_node* v = d->variable())
        if (v->is_bounded_pair())
            return 2;
    return d->hold_word ? 0 : 1;
}

int curve_limits(const curve_parameter& p, double& lower, double& upper)
{
    // parametric_limits takes the upper bound before the lower one, the reverse of this function's
    // own parameter order.
    return p.curve && p.curve->parametric_limits(&upper, &lower);
}

}  // namespace

// constraint_term

constraint_term::constraint_term(term_list* list, int first_row_, int rows, constraint_node* c)
    : node_link(list, nullptr), first_row(first_row_), row_count(rows), constraint(c)
{
    // Terms built with a null constraint register nothing here; their own constructors register
    // the edges they stand for.
    register_term(c, this);
}

constraint_term::~constraint_term()
{
    // A term may already have been taken out of its list, so it is unlinked only if it is still in
    // one.
    if (is_linked())
        unlink();
}

// The subsystem is reached through the list, so a term that is in no list has none, and callers
// must be ready for null.
numeric_subsystem* constraint_term::subsystem() const
{
    return list() ? static_cast<term_list*>(list())->owner : nullptr;
}

// Rows outside the vector read as 0.0, so a term whose rows were not evaluated looks satisfied
// rather than reading past the end.
double constraint_term::row(const num_vector& r, int i) const
{
    const int k = first_row + i;
    return k >= 0 && k < r.count() ? r.at(k) : 0.0;
}

bool constraint_term::rows_within(const num_vector& r, double t, bool strict) const
{
    for (int i = 0; i < row_count; ++i) {
        const double a = std::fabs(row(r, i));
        if (strict ? !(a < t) : !(a <= t))
            return false;
    }
    return true;
}

bool constraint_term::is_converged(const num_vector& r, double linear, double) { return rows_within(r, linear, false); }

// dimension_term

dimension_term::dimension_term(term_list* list, int first_row_, d_node* d)
    : dimension_term(list, first_row_, d, d->equation_count)
{
}

dimension_term::dimension_term(term_list* list, int first_row_, d_node* d, int rows)
    : constraint_term(list, first_row_, rows, d)
{
}

d_node* dimension_term::dimension() const { return constraint ? constraint->as_d_node() : nullptr; }

bool dimension_term::is_converged(const num_vector& r, double linear, double angular)
{
    d_node* d = dimension();
    // An angular dimension has residuals in angular measure, so the tolerance follows the
    // dimension and not the term class.
    return rows_within(r, d && d->is_angular() ? angular : linear, false);
}

void dimension_term::mark_over_defined() { over_define_with_ends(dimension()); }

// The variable keeps its old value when the measurement fails.
void dimension_term::write_variable(v_node* v)
{
    double value = 0.0;
    if (v && dimension() && dimension()->measure_through_root(&value))
        v->set_value(value);
}

// Passing 1 makes an unvalued dimension type give 0, unlike collinear_distance_term, which passes
// 0.
int dimension_term::first_step_code() { return dimension_first_step_code(dimension(), 1); }

bool dimension_term::excluded_from_variable_pass()
{
    d_node* d = dimension();
    // A valued dimension with neither a variable nor a group link has no unknown of its own to
    // offer to the variable pass.
    return is_valued_d_type(d->d_type) && !d->variable() && !d->distance_group_link();
}

// r_node_term

r_node_term::r_node_term(term_list* list, int first_row_, r_node* r) : constraint_term(list, first_row_, 1, r) {}

bool r_node_term::is_converged(const num_vector& r, double linear, double) { return rows_within(r, linear, true); }

void r_node_term::mark_over_defined() { over_define(constraint); }

void r_node_term::write_variable(v_node* v)
{
    double value = 0.0;
    if (v && constraint->measure(&value))
        v->set_value(value);
}

int r_node_term::first_step_code()
{
    v_node* v = constraint->variable();
    // Code 2 needs hold_word set and a variable in a bounded pair. For a plain dimension hold_word
    // is not needed for code 2.
    return constraint->hold_word && v && v->is_bounded_pair() ? 2 : 1;
}

bool r_node_term::excluded_from_variable_pass() { return constraint->variable() == nullptr; }

// linear_equation_term, nonlinear_equation_term

linear_equation_term::linear_equation_term(term_list* list, int first_row_, e_node* e)
    : constraint_term(list, first_row_, 1, e)
{
}

e_node* linear_equation_term::equation() const { return constraint ? constraint->as_e_node() : nullptr; }

bool linear_equation_term::is_converged(const num_vector& r, double linear, double angular)
{
    return rows_within(r, is_angular_equation(equation()) ? angular : linear, true);
}

void linear_equation_term::mark_over_defined()
{
    // Besides the equation, the variables in its terms are marked, but only those the subsystem
    // contains, so nodes outside this solve keep their status.
    e_node* e = equation();
    over_define(constraint);
    numeric_subsystem* s = subsystem();
    for (int i = 0; e && i < e->terms.count(); ++i) {
        equation_term* t = nullptr;
        e->terms.get(t, i);
        v_node* v = variable_of_term(t);
        if (v && s && s->contains_geometry(v, 1))
            over_define(v);
    }
}

int linear_equation_term::first_step_code()
{
    e_node* e = equation();
    const node_equation* q = e ? e->equation.get() : nullptr;
    // An equation that is missing or not linear is an ordinary first-step term.
    if (!q || q->equation_type != ZEM_LINEAR_EQUATION)
        return 1;
    if (is_angular_equation(e))
        return 0;
    // A linear equation whose constant is within the linear resolution of zero gives 0. With a
    // resolution of 1e-6, a constant of 1e-8 gives 0 and a constant of 2 gives 1. An equation
    // without the constant flag gives 1.
    return (q->flags & node_equation::has_constant) && std::fabs(q->constant) <= res_linear() ? 0 : 1;
}

bool linear_equation_term::excluded_from_variable_pass()
{
    e_node* e = equation();
    // No equation, or one with flag bit 1 clear, is left out of the variable pass.
    if (!e || !e->equation || !(e->equation->flags & 1))
        return true;
    for (int i = 0; i < e->terms.count(); ++i) {
        equation_term* t = nullptr;
        e->terms.get(t, i);
        // One term with a linked partner is enough to exclude the whole equation.
        if (t && t->partner && t->partner->is_linked())
            return true;
    }
    return false;
}

bool nonlinear_equation_term::is_converged(const num_vector& r, double, double angular)
{
    // Nonlinear equations are held to the angular tolerance, strictly, whatever their variables
    // measure.
    return rows_within(r, angular, true);
}

// inequality_term

inequality_term::inequality_term(term_list* list, e_node* e) : nonlinear_equation_term(list, 0, e) { row_count = -1; }

bool inequality_term::is_converged(const num_vector& r, double, double)
{
    e_node* e = equation();
    auto* q = dynamic_cast<inequality_e_node*>(e);
    const double tolerance = q ? q->tolerance : 0.0;
    // The bound itself must hold even while the term has no row. An active term must in addition
    // have its single residual under the equation's own tolerance.
    if (!inequality_satisfied(e))
        return false;
    return row_count < 1 || std::fabs(row(r, 0)) < tolerance;
}

void inequality_term::mark_over_defined()
{
    over_define(constraint);
    if (equation_term* t = first_equation_term(equation()))
        over_define(t->node());
}

int inequality_term::should_be_active()
{
    // Once forced, the term stays active whatever the variable's value is.
    if (forced)
        return 1;
    e_node* e = equation();
    v_node* v = variable_of_term(first_equation_term(e));
    if (!v)
        return 0;
    auto* q = dynamic_cast<inequality_e_node*>(e);
    const double tolerance = q ? q->tolerance : 0.0;
    const double x = v->value();
    double bound = 0.0;
    // The margin of a thousandth of the tolerance stops rounding noise at the bound from
    // activating the term. With a maximum of 5 and a tolerance of 0.01, it becomes active above
    // 5.00001.
    if (inequality_maximum(e, bound) && x > bound + 0.001 * tolerance)
        return 1;
    if (inequality_minimum(e, bound) && x < bound - 0.001 * tolerance)
        return 1;
    return 0;
}

int inequality_term::record_state(int state)
{
    const int changed = state != last_state;
    // Counts consecutive flips and drops back to zero on a repeat. From a last state of 0, the
    // states 1, 0, 1, 1 give counts of 1, 2, 3 and 0.
    changes = changed ? changes + 1 : 0;
    last_state = state;
    return changed;
}

constraint_term* inequality_term::partner_term(v_node*& v)
{
    // The variable is handed back through v even when the function returns null.
    v = variable_of_term(first_equation_term(equation()));
    if (!v || !v->is_bounded_pair())
        return nullptr;
    constraint_node* other = nullptr;
    // Takes the first constraint on the variable other than this one; later ones are ignored even
    // if that one turns out to have no usable term.
    for_each_entry(v->incidence.get(), [&](incidence_entry* e) {
        if (!other && e->constraint != constraint)
            other = e->constraint;
    });
    numeric_constraint_entry* entry = entry_of_constraint(other);
    constraint_term* t = entry ? entry->term : nullptr;
    return t && t->kind() != 9 ? t : nullptr;
}

int inequality_term::update_activity()
{
    int state = should_be_active();
    const int changed = record_state(state);
    // An inequality that keeps switching on and off would stop the solve from settling, so it is
    // pinned active from here on.
    if (is_oscillating())
        forced = 1;
    // last_state is overwritten as well, so that the next call compares with the forced state. The
    // return value still reports the change seen before forcing.
    if (forced) {
        state = 1;
        last_state = 1;
    }
    // The row count is raised only from -1, so a term that is already active keeps its count.
    if (state && row_count == -1)
        row_count = 1;
    else if (!state)
        row_count = -1;
    return changed;
}

// symmetry_term

namespace {

// The three edges of the symmetry an edge belongs to; an edge outside a
// symmetry node stands alone.
int symmetry_edges_of(d_node* edge, d_node* out[3])
{
    // The edge itself is the fallback answer, and a return of 1 means that only out[0] is to be
    // used.
    out[0] = edge;
    out[1] = out[2] = nullptr;
    g_node* owner = edge ? edge->symmetry_node() : nullptr;
    if (!owner || owner->kind() != geometry_type_internal ||
        (edge->d_type != ZEM_INTERNAL_SYMMETRY_MEMBER && edge->d_type != ZEM_INTERNAL_SYMMETRY_AXIS))
        return 1;
    auto* s = static_cast<symmetry_node*>(owner);
    int n = 0;
    // Missing edges are squeezed out, so the filled slots run from 0 to n - 1. With no second
    // edge, the axis edge lands in out[1]. The order comes from the symmetry node, so out[0] need
    // not be the edge that was passed in.
    for (d_node* e : {static_cast<d_node*>(s->first_edge), static_cast<d_node*>(s->second_edge),
                      static_cast<d_node*>(s->axis_edge)})
        if (e)
            out[n++] = e;
    return n;
}

}  // namespace

int symmetry_term::row_case(int i) const
{
    d_node* d = edges[0];
    g_node* m1 = d ? d->first_member() : nullptr;
    g_node* owner = d ? d->symmetry_node() : nullptr;
    // Outside a symmetry node there is no part state to choose a case by, so -1 is returned.
    if (!m1 || !owner || owner->kind() != geometry_type_internal)
        return -1;
    return symmetry_row_case(m1->dispatch_kind(), static_cast<symmetry_node*>(owner)->part_state, i);
}

int drawn_symmetry_side(d_node* d)
{
    dimension_end* end = d ? d->symmetry_end_object() : nullptr;
    // A side stored on the dimension end wins over the drawn geometry, which is measured only when
    // no sense is set.
    if (end && end->sense)
        return end->sense;
    g_node* m1 = d ? d->first_member() : nullptr;
    g_node* m2 = d ? d->second_member() : nullptr;
    g_node* axis = d ? d->axis_node() : nullptr;
    if (!m1 || !m2 || !axis || !m1->frustum() || !m2->frustum() || !axis->frustum())
        return 0;
    // Gives 2 when the second member runs against the mirror image of the first, and 0 otherwise,
    // including when geometry is missing.
    return runs_against_mirror_image(*m1->frustum(), *m2->frustum(), *axis->frustum()) ? 2 : 0;
}

symmetry_term::symmetry_term(term_list* list, int first_row_, d_node* edge, std::uint32_t skip_mark)
    : constraint_term(list, first_row_, edge->equation_count, edge)
{
    // One term serves the whole symmetry. Its sibling edges are marked with skip_mark and
    // registered to this term, so a caller that tests the mark will not build a second term for
    // them. release_mark takes the mark off again.
    edge_count = symmetry_edges_of(edge, edges);
    for (int i = 0; i < edge_count; ++i) {
        edges[i]->marks |= skip_mark;
        register_term(edges[i], this);
    }
    side = drawn_symmetry_side(edges[0]);
}

bool symmetry_term::is_converged(const num_vector& r, double linear, double angular)
{
    for (int i = 0; i < row_count; ++i) {
        // Rows of one symmetry can mix lengths and angles, so the tolerance is chosen row by row
        // from the row's case.
        const double t = symmetry_case_is_angular(row_case(i)) ? angular : linear;
        if (!(std::fabs(row(r, i)) <= t))
            return false;
    }
    return true;
}

void symmetry_term::mark_over_defined()
{
    d_node* d = edges[0];
    if (!d)
        return;
    // Blame goes to both members and the symmetry node as well as to the edges, since any of them
    // may be what has to change.
    over_define(d->first_member());
    over_define(d->second_member());
    over_define(d->symmetry_node());
    for (int i = 0; i < edge_count; ++i)
        over_define(static_cast<constraint_node*>(edges[i]));
}

void symmetry_term::release_mark(std::uint32_t bit)
{
    for (int i = 0; i < edge_count; ++i)
        edges[i]->marks &= ~bit;
}

// tangent_at_point_term and its curve forms

tangent_at_point_term::tangent_at_point_term(term_list* list, int first_row_, g_node* a_, g_node* b_, g_node* c_,
                                             d_node* ab_, d_node* ac_, d_node* bc_, int rows)
    : constraint_term(list, first_row_, rows, nullptr), a(a_), b(b_), c(c_), ab(ab_), ac(ac_), bc(bc_)
{
    // The term replaces the dimensions ab and ac, so both lead to it. bc is left unregistered here
    // because it can have a term of its own, which find_parameter searches for.
    register_term(ab_, this);
    register_term(ac_, this);
}

bool tangent_at_point_term::is_converged(const num_vector& r, double, double angular)
{
    return rows_within(r, angular, true);
}

void tangent_at_point_term::mark_over_defined()
{
    for (d_node* d : {ab, ac, bc})
        over_define_with_ends(d);
    // Also marks parallel edges from the given node to geometry that shares c's identical label,
    // since these demand the same thing as the edges held here.
    auto mark_edges = [&](g_node* from, int d_type) {
        if (!from || !c)
            return;
        pointer_stack edges;
        from->collect_edges_of_type(d_type, edges);
        incidence_entry* e = nullptr;
        while (edges.pop(e)) {
            g_node* other = e->other_node();
            if (other && other->same_identical_label(c))
                if (d_node* d = e->constraint->as_d_node())
                    over_define_with_ends(d);
        }
    };
    mark_edges(a, ZEM_COINCIDENT);
    mark_edges(b, ZEM_TANGENT);
}

void tangent_at_point_term::release_mark(std::uint32_t bit)
{
    // Only ab and ac are cleared; bc is not touched here.
    for (d_node* d : {ab, ac})
        if (d)
            d->marks &= ~bit;
}

curve_parameter* tangent_at_point_term::find_parameter(g_node* g)
{
    // Starts at the following term and stops at the list's end or on coming round to this one. The
    // first term that holds a parameter for bc on g answers, so the result is null if no term in
    // the list solves bc with parameters.
    for (node_link* n = next(); n && n != this; n = n->next())
        if (curve_parameter* p = static_cast<constraint_term*>(n)->parameter_of(bc, g))
            return p;
    return nullptr;
}

void tangent_at_point_term::push_parameter(d_node* d, g_node* g, const curve_parameter* p)
{
    // The end index is 0 when g is the dimension's first end and 1 otherwise, so g must be one of
    // its two ends.
    if (d && p)
        push_help_parameter(d, end_geometry(d, 0) == g ? 0 : 1, p->value);
}

curve_tangent_at_point_term::curve_tangent_at_point_term(term_list* list, int first_row_, g_node* a_, g_node* b_,
                                                         g_node* c_, d_node* ab_, d_node* ac_, d_node* bc_)
    : tangent_at_point_term(list, first_row_, a_, b_, c_, ab_, ac_, bc_, 1)
{
}

bool curve_tangent_at_point_term::is_converged(const num_vector& r, double linear, double angular)
{
    // The parameter is looked up afresh because the pointer leads into another term, which may
    // have been replaced since the last call.
    on_b = find_parameter(b);
    // With a line on either side the single row is tested against the linear tolerance, otherwise
    // against the angular one.
    const int line = (b && b->kind() == ZEM_LINE) || (c && c->kind() == ZEM_LINE);
    return rows_within(r, line ? linear : angular, true);
}

void curve_tangent_at_point_term::update_help_locations()
{
    if (!ab)
        return;
    // The parameter comes from the term of bc but is stored as a help location on ab, the
    // dimension between the point and the curve.
    on_b = find_parameter(b);
    push_parameter(ab, b, on_b);
}

curves_tangent_at_point_term::curves_tangent_at_point_term(term_list* list, int first_row_, g_node* a_,
                                                           g_node* b_, g_node* c_, d_node* ab_, d_node* ac_,
                                                           d_node* bc_)
    : tangent_at_point_term(list, first_row_, a_, b_, c_, ab_, ac_, bc_, 2)
{
}

bool curves_tangent_at_point_term::is_converged(const num_vector& r, double linear, double)
{
    numeric_subsystem* s = subsystem();
    // The lookups are skipped while dragging is solved as an equation, which leaves on_b and on_c
    // as they were.
    if (!s || !s->drag_as_equation) {
        on_b = find_parameter(b);
        on_c = find_parameter(c);
    }
    return rows_within(r, linear, true);
}

void curves_tangent_at_point_term::update_help_locations()
{
    // Both parameters belong to the tangency bc, so each goes to its own end of that dimension.
    on_b = find_parameter(b);
    on_c = find_parameter(c);
    push_parameter(bc, b, on_b);
    push_parameter(bc, c, on_c);
}

// collinear_distance_term

collinear_distance_term::collinear_distance_term(term_list* list, int first_row_, g_node* p1, g_node* p2,
                                                 g_node* line_, d_node* d)
    : constraint_term(list, first_row_, 1, nullptr), first_point(p1), second_point(p2), line(line_), distance(d)
{
    // The base constraint is null for this term, so the overrides below work from the distance
    // member instead.
    register_term(d, this);
}

void collinear_distance_term::mark_over_defined()
{
    // The coincidences that put the two points on the line are blamed along with the distance,
    // because the term relies on them for its direction.
    over_define_with_ends(distance);
    for (g_node* p : {first_point, second_point}) {
        if (!p)
            continue;
        pointer_stack edges;
        p->collect_edges_of_type(ZEM_COINCIDENT, edges);
        incidence_entry* e = nullptr;
        d_node* first = nullptr;
        // The stack pops the last collected first; the first collected wins.
        while (edges.pop(e))
            if (e->other_node() == line)
                first = e->constraint->as_d_node();
        over_define_with_ends(first);
    }
}

void collinear_distance_term::write_variable(v_node* v)
{
    double value = 0.0;
    if (v && distance && distance->measure_through_root(&value))
        v->set_value(value);
}

// Passing 0 skips the valued-type test, so only a group link can give code 0 for an existing
// distance.
int collinear_distance_term::first_step_code() { return distance ? dimension_first_step_code(distance, 0) : 0; }

bool collinear_distance_term::excluded_from_variable_pass()
{
    return distance && !distance->variable() && !distance->distance_group_link();
}

// curve_dimension_term

namespace {

// Gives 0, 1 or 2, which is also the number of curve parameters to solve for.
int curve_end_count(d_node* d) { return is_curve_node(end_geometry(d, 0)) + is_curve_node(end_geometry(d, 1)); }

}  // namespace

// One row for the distance and one more for each curve end: point to ellipse takes 2 rows, ellipse
// to ellipse takes 3.
curve_dimension_term::curve_dimension_term(term_list* list, int first_row_, d_node* d)
    : dimension_term(list, first_row_, d, 1 + curve_end_count(d))
{
    g_node* ends[2] = {end_geometry(d, 0), end_geometry(d, 1)};
    for (int i = 0; i < 2; ++i) {
        curve_parameter& p = parameters[i];
        // An end that is not a curve counts as fixed, so the numbering, stepping and clamping
        // loops all pass over it.
        p.fixed = is_curve_node(ends[i]) ? 0 : 1;
        p.curve = p.fixed ? nullptr : ends[i]->frustum();
        double t = 0.0;
        // When no starting parameter can be found, the value stays at its default.
        if (!p.fixed && initial_curve_parameter(d, i, t))
            p.value = t;
    }
}

bool curve_dimension_term::is_converged(const num_vector& r, double linear, double angular)
{
    // Row 0 is the distance and uses the linear tolerance. Row 1 uses the angular tolerance when
    // one end is a line and the linear one otherwise. Row 2 is always angular.
    if (row_count > 0 && !(std::fabs(row(r, 0)) <= linear))
        return false;
    d_node* d = dimension();
    const int line = (end_geometry(d, 0) && end_geometry(d, 0)->kind() == ZEM_LINE) ||
                     (end_geometry(d, 1) && end_geometry(d, 1)->kind() == ZEM_LINE);
    if (row_count > 1 && !(std::fabs(row(r, 1)) <= (line ? angular : linear)))
        return false;
    if (row_count > 2 && !(std::fabs(row(r, 2)) <= angular))
        return false;
    return true;
}

// Hands out consecutive variable numbers to the free parameters and returns how many it used. With
// next = 10 and both free they get 10 and 11 and the result is 2. If only the second is free, it
// gets 10 and the result is 1.
int curve_dimension_term::number_parameters(int next)
{
    int given = 0;
    for (curve_parameter& p : parameters)
        if (!p.fixed)
            p.variable = next + given++;
    return given;
}

void curve_dimension_term::apply_parameter_step(const num_vector& step)
{
    // The range check skips parameters that were not numbered or lie outside this step vector.
    for (curve_parameter& p : parameters)
        if (!p.fixed && p.variable >= 0 && p.variable < step.count())
            p.value += step.at(p.variable);
}

// Finds the fraction of the step at which a parameter first meets a limit. With a value of 0.8, an
// upper limit of 1.0 and a step of 0.4, the fraction is 0.2 / 0.4 = 0.5. The smaller fraction of
// the two parameters wins, and 2.0 means that no limit is in the way.
double curve_dimension_term::step_limit(const num_vector& step)
{
    double limit = 2.0;
    for (curve_parameter& p : parameters) {
        double lower = 0.0, upper = 0.0;
        if (p.fixed || p.variable < 0 || p.variable >= step.count() || !curve_limits(p, lower, upper))
            continue;
        const double s = step.at(p.variable);
        double fraction = 2.0;
        if (p.value + s > upper)
            fraction = (upper - p.value) / s;
        else if (p.value + s < lower)
            fraction = (lower - p.value) / s;
        if (fraction < limit)
            limit = fraction;
    }
    return limit;
}

// Snaps a parameter at or near a limit onto it and fixes it there. With limits 0 and 1 and a
// tolerance of 0.001, 0.9995 becomes 1. Nothing here frees it again, and number_parameters gives a
// fixed parameter no new variable, so the caller must renumber when 1 is returned.
int curve_dimension_term::limit_parameters()
{
    int changed = 0;
    const double t = second_tolerance();
    for (curve_parameter& p : parameters) {
        double lower = 0.0, upper = 0.0;
        if (p.fixed || !curve_limits(p, lower, upper))
            continue;
        if (p.value > upper - t) {
            p.value = upper;
            p.fixed = 1;
            changed = 1;
        } else if (p.value < lower + t) {
            p.value = lower;
            p.fixed = 1;
            changed = 1;
        }
    }
    return changed;
}

void curve_dimension_term::update_help_locations()
{
    for (int i = 0; i < 2; ++i)
        if (parameters[i].variable >= 0)
            push_help_parameter(dimension(), i, parameters[i].value);
}

curve_parameter* curve_dimension_term::parameter_of(constraint_node* c, g_node* g)
{
    d_node* d = dimension();
    if (!g || c != constraint || !d)
        return nullptr;
    // Geometry without a positive identical label is never matched. If both ends share the label,
    // the first end's parameter is returned.
    if (g->identical_label > 0) {
        if (g_node* g1 = end_geometry(d, 0); g1 && g1->same_identical_label(g))
            return &parameters[0];
        if (g_node* g2 = end_geometry(d, 1); g2 && g2->same_identical_label(g))
            return &parameters[1];
    }
    return nullptr;
}

// set_curve_tangent_term

set_curve_tangent_term::set_curve_tangent_term(term_list* list, int first_row_, d_node* d)
    : curve_dimension_term(list, first_row_, d)
{
    row_count = 3;
}

bool set_curve_tangent_term::is_converged(const num_vector& r, double linear, double angular)
{
    // With end points found but no contact yet, the term must not pass as converged, because
    // update_after_step still has to settle which points touch.
    if (contact || (!member_point1 && !member_point2))
        return curve_dimension_term::is_converged(r, linear, angular);
    return false;
}

int set_curve_tangent_term::update_after_step()
{
    // The contact is final once found; later calls report no change.
    if (contact)
        return 0;
    d_node* d = dimension();
    numeric_subsystem* s = subsystem();
    g_node* set1 = holding_set(s, end_geometry(d, 0));
    g_node* set2 = holding_set(s, end_geometry(d, 1));
    if (!set1 || !set2)
        return 0;
    int found = 0;
    const double tolerance = second_tolerance();
    auto find_member_point = [&](g_node* set, curve_parameter& p, g_node*& out) {
        // Only a parameter stopped at a limit is looked at, since that is where the contact may
        // sit on an end point of the curve. A point found earlier is kept.
        if (!p.fixed || out)
            return;
        for_each_set_member(set, [&](g_node* m) {
            double t = 0.0;
            // The first point of the set whose curve parameter lies within tolerance of the
            // stopped value is taken.
            if (!out && m->kind() == ZEM_POINT && point_parameter_on_curve(m, p, t) &&
                std::fabs(t - p.value) <= tolerance) {
                out = m;
                found = 1;
            }
        });
    };
    find_member_point(set1, parameters[0], member_point1);
    find_member_point(set2, parameters[1], member_point2);

    auto search_member = [&](g_node* m) {
        for_each_entry(m->incidence.get(), [&](incidence_entry* e) {
            if (contact || !e->constraint)
                return;
            d_node* link = e->constraint->as_d_node();
            g_node* other = entry_geometry(e->partner);
            // A usable link is rigid, has a numeric entry in this solve, and leads to geometry
            // owned by the second set.
            if (!link || !link->is_rigid_link() || !entry_of_constraint(link) || !other ||
                other->owner_node() != set2)
                return;
            if (member_point2 && !other->same_identical_label(member_point2))
                return;
            // An already known member point keeps the current parameter. Otherwise the point must
            // have a parameter on the curve, and that value replaces t1 or t2.
            double t1 = parameters[0].value, t2 = parameters[1].value;
            if (!member_point1 && !point_parameter_on_curve(m, parameters[0], t1))
                return;
            if (!member_point2 && !point_parameter_on_curve(other, parameters[1], t2))
                return;
            // Free parameters jump to the contact so that the next step starts there; fixed ones
            // stay on their limit.
            if (!parameters[0].fixed)
                parameters[0].value = t1;
            if (!parameters[1].fixed)
                parameters[1].value = t2;
            contact = e;
            found = 1;
        });
    };
    // A known point on the first set narrows the search to its own links. Otherwise each point of
    // the set is tried until one gives a contact.
    if (member_point1)
        search_member(member_point1);
    else
        for_each_set_member(set1, [&](g_node* m) {
            if (!contact && m->kind() == ZEM_POINT)
                search_member(m);
        });
    // Two end points with no rigid link between them cannot be the contact. Clearing both lets
    // is_converged go back to the plain curve test.
    if (member_point1 && member_point2 && !contact)
        member_point1 = member_point2 = nullptr;
    return found;
}

// set_tangent_term

set_tangent_term::set_tangent_term(term_list* list, int first_row_, d_node* d) : dimension_term(list, first_row_, d)
{
    numeric_subsystem* s = subsystem();
    g_node* set1 = holding_set(s, end_geometry(d, 0));
    g_node* set2 = holding_set(s, end_geometry(d, 1));
    if (!set1 || !set2)
        return;
    // Looks for a point of the first set that is rigidly linked to the second set where the two
    // sets touch. Without such a point contact is not set here, and the term acts as a plain
    // dimension.
    for_each_set_member(set1, [&](g_node* m) {
        if (contact || m->kind() != ZEM_POINT)
            return;
        incidence_entry* first_rigid = nullptr;
        for_each_entry(m->incidence.get(), [&](incidence_entry* e) {
            d_node* link = e->constraint ? e->constraint->as_d_node() : nullptr;
            g_node* other = entry_geometry(e->partner);
            if (!first_rigid && link && link->is_rigid_link() && other && other->owner_node() == set2)
                first_rigid = e;
        });
        // Only the first rigid link of each point is tried; if the sets do not touch there, the
        // search moves on to the next point.
        if (first_rigid && sets_touch(d, m, entry_geometry(first_rigid->partner)))
            contact = first_rigid;
    });
}

// Term choice

namespace {

int held_by_set(numeric_subsystem& s, g_node* g) { return holding_set(&s, g) != nullptr; }

int share_variables(numeric_subsystem& s, g_node* g1, g_node* g2, int n)
{
    numeric_geometry_entry* e1 = s.entry_of(g1);
    numeric_geometry_entry* e2 = s.entry_of(g2);
    if (!e1 || !e2)
        return 0;
    // The same first variable means that both geometries are solved as one.
    if (e1->first_variable == e2->first_variable)
        return 1;
    // A single matching code among the first n freedoms is enough. The loop also stops at the
    // shorter entry, so with n = 3 and freedoms 2 and 3 only two codes are compared.
    for (int i = 0; i < n && i < e1->freedom_count() && i < e2->freedom_count(); ++i)
        if (e1->codes[i] == e2->codes[i])
            return 1;
    return 0;
}

int share_radius_variable(numeric_subsystem& s, g_node* g1, g_node* g2)
{
    numeric_geometry_entry* e1 = s.entry_of(g1);
    numeric_geometry_entry* e2 = s.entry_of(g2);
    if (!e1 || !e2)
        return 0;
    const int r1 = numeric_subsystem::radius_freedom(g1->kind());
    const int r2 = numeric_subsystem::radius_freedom(g2->kind());
    // A negative index means that the kind has no radius freedom. Both indices are checked against
    // their entries before the codes are compared.
    return r1 >= 0 && r2 >= 0 && r1 < e1->freedom_count() && r2 < e2->freedom_count() &&
           e1->codes[r1] == e2->codes[r2];
}

// The tangent-at-point chain from the entry of d at its point end.
constraint_term* chain_term(numeric_subsystem& s, d_node* d, term_list* list, int first_row, std::uint32_t skip_mark,
                            std::uint32_t chain_mark)
{
    if (!list || !d || !d->first_entry)
        return nullptr;
    // The chain has to start from the point's side. If the first entry is not a point, its partner
    // is tried, and with no point on either side there is no chain.
    incidence_entry* e = d->first_entry;
    g_node* at = entry_geometry(e);
    if (!at || at->kind() != ZEM_POINT) {
        e = e->partner;
        at = entry_geometry(e);
    }
    if (!e || !at || at->kind() != ZEM_POINT)
        return nullptr;
    return s.make_tangent_chain_term(e, first_row, skip_mark, chain_mark);
}

constraint_term* general_choice(numeric_subsystem& s, d_node* d, term_list* list, int first_row,
                                std::uint32_t skip_mark, std::uint32_t chain_mark)
{
    if (!list)
        return nullptr;
    g_node* g1 = end_geometry(d, 0);
    g_node* g2 = end_geometry(d, 1);
    const int t = d->d_type;
    if (t == ZEM_DISTANCE && d->equation_count == 1 && g1 && g2 && g1->kind() == ZEM_POINT &&
        g2->kind() == ZEM_POINT) {
        // A point-to-point distance is offered to the collinear form first, and becomes a plain
        // dimension only if that gives no term.
        if (constraint_term* collinear = s.make_collinear_distance_term(d, first_row, list))
            return collinear;
        return new dimension_term(list, first_row, d);
    }
    if (t == ZEM_COINCIDENT && !d->is_rigid_link()) {
        if (constraint_term* chain = chain_term(s, d, list, first_row, skip_mark, chain_mark))
            return chain;
        return new dimension_term(list, first_row, d);
    }
    if (t == ZEM_TANGENT || (t == ZEM_COINCIDENT && d->is_rigid_link())) {
        // The set form needs both ends to be curves held by rigid sets; other tangencies and rigid
        // coincidences are plain dimensions.
        if (held_by_set(s, g1) && held_by_set(s, g2) && is_curve_node(g1) && is_curve_node(g2))
            return new set_tangent_term(list, first_row, d);
        return new dimension_term(list, first_row, d);
    }
    if (t == ZEM_INTERNAL_SYMMETRY_MEMBER || t == ZEM_INTERNAL_SYMMETRY_AXIS)
        return new symmetry_term(list, first_row, d, skip_mark);
    return new dimension_term(list, first_row, d);
}

}  // namespace

constraint_term* choose_term(numeric_subsystem& s, constraint_node* c, term_choice mode, term_list* list,
                             int first_row, std::uint32_t skip_mark, std::uint32_t chain_mark)
{
    if (!c)
        return nullptr;
    if (e_node* e = c->as_e_node()) {
        // An equation node that carries no equation yet is handled as linear.
        const int type = e->equation ? e->equation->equation_type : ZEM_LINEAR_EQUATION;
        // Inequalities get a term only in the solve pass. They go into the subsystem's own
        // inequality list and not the caller's, so this works even with a null list.
        if (type == ZEM_INEQUALITY)
            return mode == term_choice_solve ? new inequality_term(&s.inequality_terms, e) : nullptr;
        if (!list)
            return nullptr;
        if (type == ZEM_LINEAR_EQUATION)
            return new linear_equation_term(list, first_row, e);
        return new nonlinear_equation_term(list, first_row, e);
    }
    if (r_node* r = c->as_r_node())
        return list ? new r_node_term(list, first_row, r) : nullptr;
    d_node* d = c->as_d_node();
    if (!d)
        return nullptr;
    if (mode == term_choice_general)
        return general_choice(s, d, list, first_row, skip_mark, chain_mark);

    g_node* g1 = end_geometry(d, 0);
    g_node* g2 = end_geometry(d, 1);
    const int t = d->d_type;
    const int rigid = d->is_rigid_link();
    if (t == ZEM_CONCENTRIC || (t == ZEM_COINCIDENT && rigid)) {
        // Two free geometries that already share variables meet this constraint by construction,
        // so it needs no rows. If either end is held by a set, the term is made regardless.
        if (!held_by_set(s, g1) && !held_by_set(s, g2) && share_variables(s, g1, g2, d->equation_count))
            return nullptr;
        // This term goes into the active list of the subsystem, not the list passed in, which may
        // be null here.
        return new dimension_term(&s.active_terms, first_row, d);
    }
    if (mode == term_choice_first_pass) {
        if (t == ZEM_PARALLEL || t == ZEM_PERPENDICULAR) {
            frustum_geometry* f1 = g1 ? g1->frustum() : nullptr;
            frustum_geometry* f2 = g2 ? g2->frustum() : nullptr;
            if (f1 && f2) {
                const double lin = res_linear(), ang = second_tolerance();
                // A direction constraint that the current geometry already meets gets no term in
                // the first pass.
                if (t == ZEM_PARALLEL ? are_parallel(*f1, *f2, lin, ang) : are_perpendicular(*f1, *f2, lin, ang))
                    return nullptr;
            }
            return general_choice(s, d, list, first_row, skip_mark, chain_mark);
        }
        // Equal radii that are solved as one variable need no equation.
        if (t == ZEM_EQUAL_RADIUS)
            return g1 && g2 && share_radius_variable(s, g1, g2) ? nullptr
                                                                 : general_choice(s, d, list, first_row, skip_mark, chain_mark);
        if (t == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS || t == ZEM_INTERNAL_EQUAL_MINOR_RADIUS)
            return nullptr;
        if (t == ZEM_COINCIDENT && list)
            if (constraint_term* chain = chain_term(s, d, list, first_row, skip_mark, chain_mark))
                return chain;
        return general_choice(s, d, list, first_row, skip_mark, chain_mark);
    }

    // The solve numbering.
    if (t == ZEM_PARALLEL || t == ZEM_PERPENDICULAR || t == ZEM_EQUAL_RADIUS ||
        t == ZEM_INTERNAL_EQUAL_MAJOR_RADIUS || t == ZEM_INTERNAL_EQUAL_MINOR_RADIUS)
        return nullptr;
    if (!list)
        return nullptr;
    if (t == ZEM_COINCIDENT)
        if (constraint_term* chain = chain_term(s, d, list, first_row, skip_mark, chain_mark))
            return chain;
    // Tested ahead of the curve distance below, because the set form has the extra contact search
    // that curve_dimension_term lacks.
    if (t == ZEM_TANGENT && is_curve_node(g1) && is_curve_node(g2) && held_by_set(s, g1) && held_by_set(s, g2))
        return new set_curve_tangent_term(list, first_row, d);
    if (t == ZEM_INTERNAL_SYMMETRY_MEMBER || t == ZEM_INTERNAL_SYMMETRY_AXIS)
        return new symmetry_term(list, first_row, d, skip_mark);
    // A drag edge measures between the positions of its ends (a curve's
    // centre), never to the curve.
    if (d->measured_d_type() == ZEM_DISTANCE && !d->is_drag_edge() && (is_curve_node(g1) || is_curve_node(g2)))
        return new curve_dimension_term(list, first_row, d);
    return general_choice(s, d, list, first_row, skip_mark, chain_mark);
}

/*
 * Implements two graph nodes that carry a number: a variable used by equations, which may also
 * stand for the measure of one bound constraint, and a group of distances that share one length.
 * Both are released by counting active entries: hiding an entry lowers the count, and a node with
 * few enough left can be placed. For a variable, resolve_node judges this, form_composites places
 * it with status 7 and frees its neighbours, and solve_cluster later computes the value and turns
 * status 7 into 9. A group goes the same way through release_if_single, and its solve_cluster
 * hands the common distance to the members. The walk steps in the unnamed namespace take
 * traversals from a variable to the ends of its constraints, and from a group to the ends of its
 * member distances.
 */
#include "model/v_node.h"

#include "constructive/resolve/motion_reference.h"
#include "geometry/geometry_predicates.h"
#include "geometry/plain_geometry.h"
#include "interface/zem_codes.h"
#include "model/bounding_box.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/equation_term.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/spread_filters.h"
#include "model/walk_mark.h"
#include "model/d_node_kinds.h"
#include "model/incidence.h"
#include "constructive/resolve/resolve_analysis.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <cmath>
#include <initializer_list>

// A null constraint and one that is not a d_node both give 0, so is_angular() can pass the result
// of bound_constraint() on unchecked for an unbound variable.
int is_angular_constraint(constraint_node* c)
{
    d_node* d = c ? c->as_d_node() : nullptr;
    return d && (d->d_type == ZEM_ANGLE || d->d_type == ZEM_PARALLEL || d->d_type == ZEM_PERPENDICULAR) ? 1 : 0;
}

// An unbound variable starts with the angular tolerance; finish() may replace it once its
// equations are known.
v_node::v_node(void* variable, g_node_list* list) : g_node(variable, list, geometry_type_variable)
{
    if (variable_geometry* g = variable_object())
        g->is_application_variable = 1;
    terms = std::make_unique<incidence_list>(this);
    freedoms = 1;
    tolerance = active_settings().res_angular;
    initialise_value();
}

v_node::v_node(void* variable, g_node_list* list, constraint_node* constraint)
    : g_node(variable, list, geometry_type_variable)
{
    terms = std::make_unique<incidence_list>(this);
    freedoms = 1;
    tolerance = active_settings().res_angular;
    // The binding is an entry of terms like the uses in equations, so loops over terms meet it and
    // it counts as an active term until hidden. The list entry is deleted in destroy(); this
    // member only points at it. It must be set before initialise_value(), which measures through
    // bound_constraint().
    binding = new equation_term(constraint, terms.get());
    constraint->variable_link = binding;
    initialise_value();
}

// Null when the node has no geometry, so callers test the result. The cast relies on the node
// having been built with geometry_type_variable.
variable_geometry* v_node::variable_object() const
{
    return geometry ? static_cast<variable_geometry*>(geometry->as_app()) : nullptr;
}

double v_node::value() const
{
    variable_geometry* g = variable_object();
    return g ? g->value(1) : 0.0;
}

void v_node::set_value(double v)
{
    if (variable_geometry* g = variable_object())
        g->set_value(v);
}

// A bound variable takes its constraint's measure as both start value and value. If the measure
// fails, only the value is set, to 0, and the start value stays as it was. An unbound variable
// gets start value 0 without a call of set_value.
void v_node::initialise_value()
{
    variable_geometry* g = variable_object();
    if (!g)
        return;
    if (constraint_node* c = bound_constraint()) {
        double measured = 0.0;
        if (c->measure(&measured)) {
            g->set_start_value(measured);
            set_value(measured);
        } else {
            set_value(0.0);
        }
        return;
    }
    g->set_start_value(0.0);
}

constraint_node* v_node::bound_constraint() const { return binding ? binding->constraint : nullptr; }

int v_node::is_angular() const { return is_angular_constraint(bound_constraint()); }

// Hands the term the address of the coefficient, where add_term_value hands it the number itself.
// Returns null for a null equation or one that does not accept this variable.
equation_term* v_node::add_term(e_node* e, double* coefficient)
{
    if (!e || !e->accepts_variable(this))
        return nullptr;
    return new equation_term(static_cast<void*>(coefficient), e, terms.get());
}

equation_term* v_node::add_term_value(e_node* e, double coefficient)
{
    if (!e || !e->accepts_variable(this))
        return nullptr;
    return new equation_term(coefficient, e, terms.get());
}

// The binding is skipped because it links the constraint this variable measures, not an equation
// that uses it. The loop has no early exit, so the test of found keeps the first match.
equation_term* v_node::term_in(e_node* e) const
{
    equation_term* found = nullptr;
    for_each_entry(terms.get(), [&](incidence_entry* entry) {
        if (!found && entry != binding && entry->constraint == e)
            found = static_cast<equation_term*>(entry);
    });
    return found;
}

int v_node::active_term_count() const { return terms ? terms->active_count : 0; }

int v_node::has_inequality() const
{
    int found = 0;
    for_each_active_entry(terms.get(), [&](incidence_entry* entry) {
        if (e_node* e = entry->constraint->as_e_node())
            if (e->is_inequality())
                found = 1;
    });
    return found;
}

// True when exactly two entries are active, one of them an inequality, and the other relation r
// does not rule it out. An r between geometry rules it out if an end has kind 3 or 4, an equation
// if another of its variables has an active inequality. With x <= 5 and x + y = 8, r is the
// equation and the answer is 1 unless y is itself bounded by an inequality.
int v_node::is_bounded_pair() const
{
    if (!terms || terms->active_count != 2)
        return 0;
    incidence_entry* a = terms->first_entry();
    incidence_entry* b = a->next_entry();
    auto inequality = [](incidence_entry* entry) {
        e_node* e = entry->constraint->as_e_node();
        return e && e->is_inequality();
    };
    incidence_entry* r = nullptr;
    // If both entries are inequalities, the first counts as the bound and the second is examined
    // as r.
    if (inequality(a))
        r = b;
    else if (inequality(b))
        r = a;
    else
        return 0;
    constraint_node* s = r->constraint;
    if (d_node* d = s->as_d_node()) {
        for (g_node* g : {d->first_g_node(), d->second_g_node()})
            if (g && g->kind() >= 3 && g->kind() <= 4)
                return 0;
    } else if (e_node* e = s->as_e_node()) {
        for (int i = 0; i < e->term_count(); ++i) {
            v_node* w = e->term(i)->variable();
            if (w != this && w->has_inequality())
                return 0;
        }
    }
    return 1;
}

// Marks the constraints reachable through active terms, passing through equations to their other
// variables. resolve_node refuses an equation marked this way.
int v_node::flood_solver_flag()
{
    for_each_active_entry(terms.get(), [&](incidence_entry* entry) {
        constraint_node* c = entry->constraint;
        if (c->solver_flag != 0)
            return;
        // Set before the recursion: the equation's terms include this variable, and the flag is
        // what stops the walk from coming back through the same constraint forever.
        c->solver_flag = 1;
        if (e_node* e = c->as_e_node())
            for (int i = 0; i < e->term_count(); ++i)
                e->term(i)->variable()->flood_solver_flag();
    });
    return 1;
}

void v_node::destroy()
{
    if (!terms) {
        g_node::destroy();
        return;
    }
    // Takes hidden entries too, as it runs until the list is empty. The constraint is told first,
    // while the entry still exists, because it may hold a pointer to it, as variable_link does for
    // the binding.
    while (incidence_entry* e = terms->first_entry()) {
        e->constraint->unbind_variable(e);
        e->remove_and_delete();
    }
    // The entry it pointed to was deleted in the loop.
    binding = nullptr;
    terms.reset();
    g_node::destroy();
}

void v_node::mark_not_changed()
{
    lower_status(6);
    if (constraint_node* c = bound_constraint())
        c->lower_status(6);
    reset_geometry_transform();
}

void v_node::mark_not_consistent()
{
    lower_status(5);
    // Unlike mark_not_changed, this leaves the constraint's status alone when the binding is
    // hidden.
    if (constraint_node* c = bound_constraint())
        if (!binding->hidden)
            c->lower_status(5);
}

void v_node::spread_not_consistent()
{
    lower_status(5);
    not_consistent_filter filter;
    traverse(&filter, nullptr, 0);
    // Must follow every traverse: it ends the walk that the filter's mark belongs to.
    end_traversal(&filter);
}

void v_node::collect_into(node_collection& out)
{
    out.nodes.push_unique(this);
    for_each_active_entry(terms.get(), [&](incidence_entry* t) {
        if (t->constraint && t->constraint->as_e_node())
            out.add_constraint(t->constraint);
    });
}

// Reads the value under node transform modes 1 and 2 and compares: a difference within the
// tolerance gives status 8, a larger one 9. With tolerance 0.001, readings of 10 and 10 give 8,
// readings of 10 and 12.5 give 9. Without settings the status is 8.
void v_node::classify_definition(int)
{
    engine_settings* s = current_system::settings;
    if (!s) {
        status = 8;
        return;
    }
    int kept = s->node_transform_mode;
    s->node_transform_mode = 1;
    double first = value();
    s->node_transform_mode = 2;
    double second = value();
    // The mode is a shared setting that other evaluations read, so it has to be put back.
    s->node_transform_mode = kept;
    status = std::fabs(first - second) <= tolerance ? 8 : 9;
}

// Spreads the smallest number of equation steps from the start, with -1 meaning not reached yet. A
// node at level 3 that is reached again with 2 is rewritten and passes 3 on to its neighbours;
// reached with 3 or more it returns at once, which also ends cycles. Hidden entries are followed
// as well.
void v_node::assign_distance_level(int given, g_node* reference, int flag)
{
    if (level != -1 && given >= level)
        return;
    level = given;
    resolve_weight = 0.0;
    for_each_entry(terms.get(), [&](incidence_entry* entry) {
        e_node* e = entry->constraint->as_e_node();
        if (!e)
            return;
        for (int i = 0; i < e->term_count(); ++i) {
            v_node* w = e->term(i)->variable();
            if (w != this)
                w->assign_distance_level(given + 1, reference, flag);
        }
    });
}

// Gives -1 only when the other variable's value is strictly smaller: 5 here against 3 there gives
// -1. The result is never 0, so two equal values give 1 from either side.
int v_node::compare_order(g_node* other)
{
    if (other->is_variable_node())
        return static_cast<v_node*>(other)->value() < value() ? -1 : 1;
    return 1;
}

// At most one active term gives 4 and sets out to this node; with more, the result is 0 and out is
// left untouched.
int v_node::analyse_freedoms(g_node** out, int)
{
    if (active_term_count() > 1)
        return 0;
    if (out)
        *out = this;
    return 4;
}

int v_node::form_composites(g_node_list* solved, g_node_list* queue, node_list*, int* next_number)
{
    status = 7;
    if (incidence_entry* q = terms->first_entry()) {
        constraint_node* r = q->constraint;
        // The last relation is the measured constraint itself: it becomes dependent and its ends
        // go back to the queue.
        if (q == binding) {
            if (r) {
                r->mark_dependent();
                r->requeue_ends(queue);
            }
        } else if (e_node* e = r->as_e_node()) {
            // The equation is used up to solve this variable. In x + y + z = 10 with x placed
            // here, x's term stays active while those of y and z are hidden, so each of them has
            // one active term fewer and is queued to be looked at again.
            for (int i = 0; i < e->term_count(); ++i) {
                equation_term* t = e->term(i);
                if (t == q) {
                    e->status = 7;
                } else {
                    t->hide();
                    t->variable()->move_to_list(queue);
                }
            }
        }
    }
    status = 7;
    move_to_list(solved);
    if (next_number)
        node_id = (*next_number)++;
    notify_constraints(queue);
    return 1;
}

// Answers -1 when the variable cannot be released yet, 0 when no term is active, 1 when its one
// active term is in a non-linear equation, and 2 for a linear equation or a constraint that is no
// equation.
int v_node::resolve_node(g_node** out, int flag)
{
    if (analyse_freedoms(out, flag) == 0)
        return -1;
    int n = active_term_count();
    if (n == 0) {
        solve_state = 4;
        return 0;
    }
    if (n > 1)
        return -1;
    constraint_node* r = terms->first_entry()->constraint;
    if (e_node* e = r->as_e_node()) {
        solve_state = 4;
        // An equation marked by flood_solver_flag is not used to release a single variable.
        if (e->solver_flag)
            return -1;
        return e->is_linear() ? 2 : 1;
    }
    solve_state = 4;
    return 2;
}

int v_node::solve_cluster(int, int, int check)
{
    // Nothing to compute: the variable is not placed, was already solved (status 9), or was given
    // solve_mark -1 by mark_solved and keeps its value.
    if (status != 7 || solve_mark == -1)
        return 1;
    if (active_term_count() > 1)
        return 0;
    // The one active term decides the value. Without one, a bound variable is measured again
    // through its constraint, and an unbound one keeps its old value.
    incidence_entry* q = active_term_count() > 0 ? terms->first_entry() : binding;
    double old = value();
    double v = old;
    if (q) {
        constraint_node* c = q->constraint;
        int ok = 0;
        if (e_node* e = c->as_e_node())
            ok = e->solve_for(static_cast<equation_term*>(q), v);
        else
            ok = c->measure_through_root(&v);
        // On failure both the value and status 7 are left as they were.
        if (!ok)
            return 0;
        // A change beyond the tolerance is flagged on the node. If the value stayed but came from
        // a non-linear equation, the state is raised on the whole system instead.
        if (check) {
            e_node* e = c->as_e_node();
            if (std::fabs(v - old) > tolerance)
                incremental_flag = 1;
            else if (e && !e->is_linear())
                if (system_core* core = system())
                    core->incremental_state = 4;
        }
    }
    set_value(v);
    mark_under_defined();
    return 1;
}

// Only a placed node goes to 9; other statuses are kept. After that solve_cluster returns early
// for this variable.
void v_node::mark_under_defined()
{
    if (status == 7)
        status = 9;
}

void v_node::reset_for_evaluation()
{
    const engine_settings& s = active_settings();
    if (binding) {
        // Placement may have hidden the binding; it must count as an active term again before the
        // next evaluation.
        binding->unhide();
        tolerance = is_angular() ? s.res_angular : s.res_linear;
    }
    if (variable_geometry* g = variable_object())
        g->clear_offset(0);
    initialise_value();
    g_node::reset_for_evaluation();
}

void v_node::count_statistics()
{
    if (current_system::state)
        ++current_system::state->variables;
}

namespace {

// On from a variable through each use the filter follows to the ends of the
// constraint using it.
class v_node_walk : public walk_step {
public:
    // Follows all uses when the filter is null. Whether hidden uses are passed is the filter's
    // decision; subsystem_collect_filter, for one, refuses them.
    v_node_walk(incidence_list* terms, traversal_filter* filter) : filter_(filter) { uses_.start(terms); }
    int next(walk_descent& out) override
    {
        while (node_link* n = uses_.take()) {
            auto* entry = static_cast<incidence_entry*>(n);
            if (filter_ && !filter_->follow_variable_use(entry))
                continue;
            out.ends = entry->constraint;
            return 1;
        }
        return 0;
    }

private:
    traversal_filter* filter_;
    list_cursor uses_;
};

// On over the group's accepted member entries to both ends of each member
// distance (both read before the first is walked).
class distance_group_walk : public walk_step {
public:
    distance_group_walk(incidence_list* members, traversal_filter* filter) : filter_(filter)
    {
        members_.start(members);
    }
    // Hands out the pending ends of the current member before taking the next one. Null ends,
    // refused entries and members that are not d_nodes are skipped, so a member can yield two
    // nodes, one or none.
    int next(walk_descent& out) override
    {
        for (;;) {
            while (end_ < 2) {
                g_node* g = ends_[end_++];
                if (g) {
                    out.node = g;
                    return 1;
                }
            }
            node_link* n = members_.take();
            if (!n)
                return 0;
            auto* e = static_cast<incidence_entry*>(n);
            if (filter_ && !filter_->follow_group_member(e))
                continue;
            d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
            if (!d)
                continue;
            ends_[0] = d->first_g_node();
            ends_[1] = d->second_g_node();
            end_ = 0;
        }
    }

private:
    traversal_filter* filter_;
    list_cursor members_;
    g_node* ends_[2] = {nullptr, nullptr};
    // Index of the next end to hand out; 2 means none is pending, so the first call goes straight
    // to the members.
    int end_ = 2;
};

}  // namespace

std::unique_ptr<walk_step> v_node::begin_walk(traversal_filter* filter, incidence_entry*, std::uint32_t bits)
{
    if (!enter_walk(*this, filter, bits, [&] { return filter->visit(this); }))
        return nullptr;
    return std::make_unique<v_node_walk>(terms.get(), filter);
}

int v_node::output_results()
{
    if (int fixed = geometry_is_fixed())
        return fixed;
    variable_geometry* g = variable_object();
    if (!g)
        return 0;
    const engine_settings& s = active_settings();
    constraint_node* c = bound_constraint();
    // Unbound and angular variables are compared with small_tolerance, variables bound to other
    // constraints with size_tolerance. A smaller offset is not reported, but the start value still
    // moves to the current value.
    double t = !c || is_angular() ? s.small_tolerance : s.size_tolerance;
    if (std::fabs(g->active_offset()) > t)
        g->report_value();
    g->start = value();
    return 0;
}

void v_node::report_status()
{
    if (geometry_is_fixed())
        return;
    if (reported_status != previous_reported_status)
        if (variable_geometry* g = variable_object())
            g->report_status(previous_reported_status, reported_status);
}

void v_node::update_transform()
{
    if (geometry_is_fixed())
        return;
    if (variable_geometry* g = variable_object())
        g->negate_offset();
}

void v_node::reset_geometry_transform()
{
    variable_geometry* g = variable_object();
    if (!g)
        return;
    g->clear_offset(0);
    // Read only after the offset is cleared, so what is stored is the value without it.
    set_value(value());
}

// Uses only the first component, and a null step adds 0. For an angular variable the step is
// divided by the angle scale: a step of 10 with scale 100 adds 0.1. A scale of 0 leaves the step
// undivided.
void v_node::apply_freedom_step(const double* step, int)
{
    double a = step ? step[0] : 0.0;
    if (is_angular()) {
        double scale = active_settings().angle_scale;
        if (scale != 0.0)
            a /= scale;
    }
    set_value(value() + a);
}

// A variable stands in the box at (v, v).
void v_node::add_to_bounding_box(bounding_box& box)
{
    double v = value();
    add_geometry_extent(plain_geometry::other(variable_type, vector2(v, v)), box);
}

// The outcome of measure is not looked at: if it writes nothing, the variable becomes 0, as after
// a failed measure in initialise_value().
void v_node::refresh_value()
{
    if (constraint_node* c = bound_constraint()) {
        double v = 0.0;
        c->measure(&v);
        set_value(v);
    }
}

int v_node::mark_solved()
{
    status = 7;
    // With this mark solve_cluster returns success without computing, so the present value stands.
    solve_mark = -1;
    return 1;
}

// Gives an unbound variable the tolerance of what it is linked to. The first linear equation
// containing a bound variable decides: in u = 2v with v bound to a length, u gets res_linear, with
// v bound to an angle res_angular. Failing that, a non-linear equation gives res_linear; otherwise
// res_angular stays. Inequalities are ignored.
void v_node::finish()
{
    if (binding)
        return;
    const engine_settings& s = active_settings();
    tolerance = s.res_angular;
    int non_linear = 0;
    int done = 0;
    for_each_active_entry(terms.get(), [&](incidence_entry* entry) {
        if (done)
            return;
        e_node* e = entry->constraint->as_e_node();
        if (!e || e->is_inequality())
            return;
        if (!e->is_linear()) {
            non_linear = 1;
            return;
        }
        for (int i = 0; i < e->term_count(); ++i) {
            v_node* w = e->term(i)->variable();
            if (w->bound_constraint()) {
                tolerance = w->is_angular() ? s.res_angular : s.res_linear;
                done = 1;
                return;
            }
        }
    });
    if (done)
        return;
    if (non_linear)
        tolerance = s.res_linear;
}

int v_node::note_change(int given)
{
    change_level = given;
    // The old status is kept until the report is out: a variable last reported as 8 announces the
    // change from 8 to 0, and only then is the previous status cleared. Clearing it earlier would
    // make both equal and suppress the report.
    previous_reported_status = reported_status;
    reported_status = 0;
    report_status();
    previous_reported_status = 0;
    if (variable_geometry* g = variable_object())
        g->clear_offset(1);
    set_value(value());
    for_each_entry(terms.get(), [&](incidence_entry* entry) {
        if (e_node* e = entry->constraint->as_e_node())
            e->note_change(given);
    });
    return 0;
}

distance_group_node::distance_group_node(g_node_list* list, int number)
    : g_node(nullptr, list, geometry_type_variable), group_number(number)
{
    group_members = std::make_unique<incidence_list>(this);
    status = 1;
}

// Starts from the mean of the members that can be measured: 4, 6 and one failure give 5. If none
// can, the distance stays unchanged.
void distance_group_node::start_from_members()
{
    double sum = 0.0;
    int n = 0;
    for_each_entry(group_members.get(), [&](incidence_entry* e) {
        double v = 0.0;
        if (d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr; d && d->measure(&v)) {
            sum += v;
            ++n;
        }
    });
    if (n)
        distance = sum / n;
}

std::unique_ptr<walk_step> distance_group_node::begin_walk(traversal_filter* filter, incidence_entry* come_from,
                                                           std::uint32_t bits)
{
    // A group is visited through the member entry the walk came by; without one, the visit answers
    // false.
    if (!enter_walk(*this, filter, bits, [&] { return come_from && filter->visit_group(come_from); }))
        return nullptr;
    return std::make_unique<distance_group_walk>(group_members.get(), filter);
}

void distance_group_node::scale_values(double factor)
{
    for_each_entry(group_members.get(), [&](incidence_entry* e) {
        dimension_end* end = e->constraint ? e->constraint->end_object.get() : nullptr;
        if (!end)
            return;
        // Read before the holder is made, so the product comes from the value as it stood. The
        // group's own distance is scaled below by the same factor to stay in step with its
        // members.
        const double v = end->value() * factor;
        end->ensure_value_holder();
        end->set_holder_value(v);
    });
    distance *= factor;
}

// An empty group gives 1.
int distance_group_node::members_all_in(const numeric_subsystem& s) const
{
    int all = 1;
    for_each_entry(group_members.get(), [&](incidence_entry* e) {
        if (!s.contains_constraint(e->constraint))
            all = 0;
    });
    return all;
}

void distance_group_node::destroy()
{
    // Erasing a member's constraint takes its entry out of the list.
    while (incidence_entry* e = group_members->first_entry())
        e->constraint->erase();
    group_members.reset();
    g_node::destroy();
}

int distance_group_node::placement_freedoms(int& count)
{
    count = group_members && group_members->active_count > 0 ? 1 : 0;
    return 0;
}

// Unlike a variable, a group waits until no member is active, and it sets out even when the answer
// is -1.
int distance_group_node::resolve_node(g_node** out, int)
{
    if (out)
        *out = this;
    if (group_members && group_members->active_count > 0)
        return -1;
    solve_state = 4;
    return 0;
}

int distance_group_node::form_composites(g_node_list* solved, g_node_list* geometry_nodes, node_list*,
                                         int* next_number)
{
    if (solved)
        move_to_list(solved);
    if (next_number)
        node_id = (*next_number)++;
    status = 7;
    notify_constraints(geometry_nodes);
    return 1;
}

int distance_group_node::solve_cluster(int, int, int)
{
    // Placed once its last member was released: that member's ends are
    // solved by now, and its measure is the common distance the members
    // placed after the group are built with.
    double v = 0.0;
    // At these statuses value() measures the last member in the list. If that gives 12, the
    // group's distance and the holders of its members become 12. Setting held lets
    // placed_member_distance answer from the stored distance once the status is 9. If nothing can
    // be measured, the old distance stays and the call still succeeds.
    if ((status == 7 || status == 9) && value(&v)) {
        distance = v;
        held = 1;
        for_each_entry(group_members.get(), [&](incidence_entry* e) {
            dimension_end* end = e->constraint ? e->constraint->end_object.get() : nullptr;
            if (!end)
                return;
            end->ensure_value_holder();
            end->set_holder_value(v);
        });
    }
    mark_under_defined();
    return 1;
}

void distance_group_node::mark_under_defined()
{
    if (status == 7)
        status = 9;
}

// The order matters: destroy() erases the constraints of members still in the list, so they are
// moved over first, and the equal-distance d_nodes must point to this group before the other one
// goes.
void distance_group_node::absorb(distance_group_node* other)
{
    if (!other || other == this)
        return;
    while (incidence_entry* e = other->group_members->first_entry())
        e->move_to_list(group_members.get());
    if (system_core* core = system())
        core->d_node_list.for_each([&](node_link* n) {
            d_node* d = static_cast<constraint_node*>(n)->as_d_node();
            if (d && d->d_type == ZEM_EQUAL_DISTANCE) {
                auto* q = static_cast<equal_distance_d_node*>(d);
                if (q->group == other)
                    q->group = this;
            }
        });
    other->destroy();
}

// Measures the first member at status 1 or 3 and the last at other statuses, hidden members
// included. Returns 0 if the group is empty or out is null.
int distance_group_node::value(double* out)
{
    incidence_entry* first = group_members ? group_members->first_entry() : nullptr;
    incidence_entry* last = first;
    for_each_entry(group_members.get(), [&](incidence_entry* e) { last = e; });
    incidence_entry* chosen = status == 1 || status == 3 ? first : last;
    d_node* d = chosen && chosen->constraint ? chosen->constraint->as_d_node() : nullptr;
    return d && out ? d->measure_value(out, 0) : 0;
}

void distance_group_node::release_if_single(g_node_list* queue)
{
    if (!group_members)
        return;
    // One active member no longer has another to be equal to. With A and B of three members
    // hidden, C is released: its group entry and its ends are hidden, and its two nodes are
    // offered to the queue again.
    if (group_members->active_count == 1) {
        incidence_entry* e = group_members->first_entry();
        d_node* d = e->constraint->as_d_node();
        e->hide();
        if (!d)
            return;
        d->hide_ends();
        // The group is placed now, from its last member: the members taken
        // before by the nodes they place are solved after it, that member's
        // ends (requeued below) before it.
        system_core* core = system();
        // The status and list tests keep a group that is already placed from being placed and
        // numbered a second time.
        if (core && queue && status != 7 && list() != &core->work_lists[1])
            form_composites(&core->work_lists[1], nullptr, nullptr, &core->next_node_number);
        requeue_resolvable(d->first_g_node(), queue);
        requeue_resolvable(d->second_g_node(), queue);
    }
    // None left before (a group placed above stays in the placed list): the
    // group joins the queue to be placed.
    if (group_members->active_count == 0 && queue && list() != queue)
        move_to_list(queue);
}

// Gives the last member only when no member is active and its two end entries agree, both hidden
// or both not. A distance hidden at just one end gives null.
incidence_entry* distance_group_node::last_member_if_all_hidden()
{
    if (status == 1 || !group_members || group_members->active_count > 0)
        return nullptr;
    incidence_entry* last = nullptr;
    for_each_entry(group_members.get(), [&](incidence_entry* e) { last = e; });
    d_node* d = last && last->constraint ? last->constraint->as_d_node() : nullptr;
    if (!d || !d->first_entry || !d->first_entry->partner)
        return nullptr;
    return d->first_entry->hidden == d->first_entry->partner->hidden ? last : nullptr;
}

// Otherwise takes the first member, apart from the one asking, whose ends are both placed or not
// free and which can be measured. If a measure fails, found stays 0 and the search goes on.
// Returns 0 when no distance is known yet.
int distance_group_node::placed_member_distance(d_node* except, double* out)
{
    // Solved from its released member: the common distance is known.
    if (status == 9 && held) {
        if (out)
            *out = distance;
        return 1;
    }
    auto placed = [](g_node* g) { return g && (g->status == 7 || g->status == 9 || g->fixing != FIXING_FREE); };
    int found = 0;
    for_each_entry(group_members.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (found || !d || d == except || !placed(d->first_g_node()) || !placed(d->second_g_node()))
            return;
        found = d->measure_value(out, 0);
    });
    return found;
}

// Only hides the member's entry; release_if_single later reads the lowered count. A null member or
// one without a group entry is ignored.
void distance_group_node::retire_member(d_node* member)
{
    if (incidence_entry* e = member ? member->group_entry() : nullptr)
        e->hide();
}


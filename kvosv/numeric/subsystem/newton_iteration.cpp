// The damped Newton run of a numbered part: least-squares steps bounded per
// variable and for small radii, a backtracking line search on the sum of
// squared residuals, inequality switching, one perturbation and one
// pseudo-inverse step as fallbacks, and commit or restore at the end.

#include "interface/zem_codes.h"
#include "linear/least_squares_step.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "model/abort_poll.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/v_node.h"
#include "numeric/subsystem/engine_tolerances.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double inverse_two_pi = 0.15915494309189535;
constexpr int plain_iteration_limit = 40;
constexpr int inequality_iteration_limit = 80;
constexpr int first_tries = 40;
constexpr int later_tries = 3;
constexpr int later_tries_from = 5;
constexpr int short_search_tries = 10;
constexpr int first_step_passes = 20;
constexpr int premove_iterations = 10;
constexpr double clip_ratio = 1.1;
constexpr double perturbation_factor = 10.0;

double res_linear() { return active_settings().res_linear; }
double second_tolerance() { return active_settings().res_angular; }
double res_size() { return res_linear() / second_tolerance(); }
double loose_angular() { return active_settings().angle_scale * second_tolerance(); }

template <class F>
void for_each_term(const term_list& list, F f)
{
    list.for_each([&](node_link* n) { f(static_cast<constraint_term*>(n)); });
}

// The terms of a list as they stand, for walks that move terms between lists.
std::vector<constraint_term*> terms_of(const term_list& list)
{
    std::vector<constraint_term*> out;
    for_each_term(list, [&](constraint_term* t) { out.push_back(t); });
    return out;
}

int term_rows(const constraint_term* t) { return t->row_count > 0 ? t->row_count : 0; }

void append_to(term_list& list, constraint_term* t)
{
    if (t->list() == &list)
        t->move_to_back();
    else
        t->move_to_list(&list, list.first());
}

void delete_terms(term_list& list)
{
    while (node_link* t = list.first())
        t->remove_and_delete();
}

int is_geometry_node(const g_node* g) { return g && !g->is_not_geometry(); }

int is_circle_like(int kind) { return kind == ZEM_CIRCLE || kind == geometry_type_circle_variant; }

// The radius freedom a member's step may shorten or freeze and its current
// value; -1 when the member has none.
int radius_in_play(numeric_subsystem& s, int i, double& x, bool freezing)
{
    numeric_geometry_entry& e = s.members[i];
    if (e.alias || !is_geometry_node(e.node))
        return -1;
    g_node* r = s.member_representative(i);
    frustum_geometry* f = r ? r->frustum() : nullptr;
    if (!f)
        return -1;
    const int kind = e.node->kind();
    if (is_circle_like(kind) && e.freedom_count() == 3) {
        if (e.freedom_state(2) != freedom_free)
            return -1;
        x = f->circle_radius(1);
        return 2;
    }
    if (kind != ZEM_ELLIPSE || e.freedom_count() != 5)
        return -1;
    const double major = f->ellipse_major_radius(1), minor = f->ellipse_minor_radius(1);
    if (freezing) {
        const double c = 2.2 * res_linear();
        if (major <= c && e.freedom_state(3) == freedom_free) {
            x = major;
            return 3;
        }
        x = minor;
        return 4;
    }
    if (major <= minor && e.freedom_state(3) == freedom_free) {
        x = major;
        return 3;
    }
    if (minor < major && e.freedom_state(4) == freedom_free) {
        x = minor;
        return 4;
    }
    return -1;
}

// The linear step: J x = -r over the row count and the variable count.
int least_squares(numeric_subsystem& s, const num_matrix& j, const num_vector& r, num_vector& step)
{
    const int m = s.row_count, n = s.variable_count;
    if (m < 1 || n < 1 || m > j.rows() || n > j.cols() || m > r.count() || n > step.count())
        return 0;
    if (j.cols() == n)
        return solve_least_squares_step(m, n, j.data(), r.data(), step.data(), engine_small_tolerance());
    const num_matrix packed(j.data(), m, n, j.cols());
    return solve_least_squares_step(m, n, packed.data(), r.data(), step.data(), engine_small_tolerance());
}

// The truncated singular value step on the square copy of J.
int pseudo_inverse(const num_matrix& j, const num_vector& r, num_vector& step)
{
    num_vector x(std::max(j.rows(), j.cols()));
    if (r.count() != j.rows() || !pseudo_inverse_step(j, r, x, engine_rank_tolerances()))
        return 0;
    for (int i = 0; i < step.count(); ++i)
        step.at(i) = x.at(i);
    return 1;
}

// Scales the step so that no variable moves beyond its limit; a step within
// every limit is left as it is.
void clip(num_vector& step, const num_vector& limits)
{
    double ratio = clip_ratio;
    for (int i = 0; i < step.count(); ++i) {
        const double a = std::fabs(step.at(i));
        if (a > limits.at(i) && limits.at(i) / a < ratio)
            ratio = limits.at(i) / a;
    }
    if (ratio < 1.0)
        step.scale(ratio);
}

// Renumbers the active terms with consecutive rows; a term for which skip
// answers 1 gets first row -1, one for which park answers 1 goes to the
// variable list. backwards: from the last term to the first.
template <class Skip, class Park>
void renumber(numeric_subsystem& s, bool backwards, Skip skip, Park park)
{
    std::vector<constraint_term*> terms = terms_of(s.active_terms);
    if (backwards)
        std::reverse(terms.begin(), terms.end());
    int rows = 0;
    for (constraint_term* t : terms) {
        if (park(t)) {
            t->move_to_list(&s.variable_terms, s.variable_terms.first());
            t->first_row = -1;
        } else if (skip(t)) {
            t->first_row = -1;
        } else {
            t->first_row = rows;
            rows += term_rows(t);
        }
    }
    s.row_count = rows;
    s.base_rows = rows;
}

// The work objects of one run, sized once.
struct newton_work {
    explicit newton_work(numeric_subsystem& s)
        : size(std::max({s.matrix_size, s.row_count, s.variable_count})), j(size, size), j_copy(size, size),
          limits(s.variable_count), r(size), step(s.variable_count)
    {
    }
    int size;
    num_matrix j;
    num_matrix j_copy;
    num_vector limits;
    num_vector r;
    num_vector step;
};

// Applies the step, then halves back: the net move after tries 0, 1, 2 ...
// is 1, 0.5, 0.25 ... of the step. Answers 1 when the sum of squares came
// to h0 or below (h holds it).
int line_search(numeric_subsystem& s, num_vector& step, num_vector& r, int tries, double h0, double& h)
{
    for (int k = 0; k < tries; ++k) {
        s.apply_step(step);
        h = s.residual_norm(r);
        if (h <= h0)
            return 1;
        step.scale(k == 0 ? -0.5 : 0.5);
    }
    return 0;
}

}  // namespace

int numeric_subsystem::newton_solve(int relax_allowed, int carry_boundary)
{
    if (current_system::settings)
        current_system::settings->angle_scale = size * inverse_two_pi;
    if (variant)
        return constrained_iterate(relax_allowed, 1);

    transform2 saved;
    g_node* single = member_count() == 1 && is_geometry_node(members[0].node) ? members[0].node : nullptr;
    if (single)
        if (frustum_geometry* f = single->frustum())
            if (transform2* active = f->active_transform())
                saved = *active;

    int result = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        moved = 0;
        if (carry_boundary)
            carry_members();
        drag_as_equation = 0;
        int unrestricted = member_count() > 1 || attempt == 1;
        if (number_for_solving(attempt) == 0)
            unrestricted = 1;
        result = newton_iterate(relax_allowed, unrestricted);
        if (unrestricted || result == 1)
            break;
        // The single curve could not reach the rows with its held freedoms.
        if (single)
            single->update_geometry(saved);
    }
    return result;
}

void numeric_subsystem::carry_members()
{
    transform2 t;
    int every_moved = 1;
    for (numeric_geometry_entry& b : boundary) {
        frustum_geometry* f = is_geometry_node(b.node) ? b.node->frustum() : nullptr;
        transform2* active = f ? f->active_transform() : nullptr;
        if (!active)
            continue;
        transform2 average;
        average.set_average(t, *active);
        t = average;
        if (active->is_rigid_identity())
            every_moved = 0;
    }
    if (t.is_rigid_identity() || !every_moved)
        return;
    moved = 1;
    for (numeric_geometry_entry& m : members)
        if (is_geometry_node(m.node))
            m.node->move_geometry(t);
}

void numeric_subsystem::set_iteration_tolerances()
{
    const double v = size_with_origin * active_settings().small_tolerance;
    linear_tolerance = angular_tolerance = v;
    if (v > loose_angular() || v > res_linear()) {
        linear_tolerance = res_linear();
        angular_tolerance = loose_angular();
    }
}

void numeric_subsystem::build_jacobian(num_matrix& j, num_vector& limits)
{
    j.set_zero();
    limits.fill(res_size());
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->first_row != -1)
            t->add_jacobian_rows(j, limits);
    });
    for_each_term(inequality_terms, [&](constraint_term* t) {
        if (t->row_count != -1)
            t->add_jacobian_rows(j, limits);
    });
}

double numeric_subsystem::residual_norm(num_vector& r)
{
    r.set_zero();
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->first_row != -1)
            t->residuals(r);
    });
    for_each_term(inequality_terms, [&](constraint_term* t) {
        if (t->row_count != -1)
            t->residuals(r);
    });
    return r.squared_norm();
}

int numeric_subsystem::converged(const num_vector& r, int loose)
{
    const double linear = loose ? res_linear() : linear_tolerance;
    const double angular = loose ? loose_angular() : angular_tolerance;
    int all = 1;
    for_each_term(active_terms, [&](constraint_term* t) {
        if (all && t->first_row != -1 && !t->is_converged(r, linear, angular))
            all = 0;
    });
    for_each_term(inequality_terms, [&](constraint_term* t) {
        if (all && !t->is_converged(r, linear_tolerance, angular_tolerance))
            all = 0;
    });
    return all;
}

void numeric_subsystem::apply_step(const num_vector& step)
{
    moved = 1;
    for (numeric_geometry_entry& e : members) {
        const int n = e.freedom_count();
        if (!n || !e.node)
            continue;
        double increments[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        for (int i = 0; i < n && i < 5; ++i)
            increments[i] = e.freedom_state(i) == freedom_free ? step.at(e.codes[i]) : 0.0;
        if (e.variables && e.variables->reversed)
            increments[0] = -increments[0];
        const int turn = rotation_freedom(e.node->kind());
        if (e.opposite_rotation && turn >= 0 && turn < n)
            increments[turn] = -increments[turn];
        e.node->apply_freedom_step(increments, std::min(n, 5));
    }
    for_each_term(active_terms, [&](constraint_term* t) { t->apply_parameter_step(step); });
}

int numeric_subsystem::after_step_update()
{
    int any = 0;
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->update_after_step())
            any = 1;
    });
    return any;
}

int numeric_subsystem::freeze_small_radii()
{
    const double c = 2.2 * res_linear();
    for (int i = 0; i < member_count(); ++i) {
        double x = 0.0;
        const int j = radius_in_play(*this, i, x, true);
        if (j >= 0 && x < c && members[i].freedom_state(j) == freedom_free)
            members[i].set_freedom_state(j, freedom_frozen);
    }
    int any = 0;
    for_each_term(active_terms, [&](constraint_term* t) {
        if (t->limit_parameters())
            any = 1;
    });
    return any;
}

int numeric_subsystem::bound_radius_step(num_vector& step)
{
    const double res = res_linear();
    double b = 2.0;
    for (int i = 0; i < member_count(); ++i) {
        double x = 0.0;
        const int j = radius_in_play(*this, i, x, false);
        if (j < 0)
            continue;
        const double s = step.at(members[i].codes[j]);
        // A radius the step leaves alone needs no bound (and must not be
        // divided by).
        if (s == 0.0)
            continue;
        if (x < 11.0 * res && x + s < 2.0 * res) {
            b = std::min(b, (2.0 * res - x) / s);
        } else if (x + s < 10.0 * res) {
            const double q = (10.0 * res - x) / s;
            if (q < b)
                b = 0.8 * q;
        }
    }
    for_each_term(active_terms, [&](constraint_term* t) { b = std::min(b, t->step_limit(step)); });
    if (b < second_tolerance())
        return 0;
    if (b < 1.0)
        step.scale(b);
    return 1;
}

int numeric_subsystem::update_inequalities(const num_vector& r, int force)
{
    int added = 0, changed = 0, oscillating = 0;
    for (constraint_term* term : terms_of(inequality_terms)) {
        auto* t = static_cast<inequality_term*>(term);
        v_node* v = nullptr;
        constraint_term* q = t->partner_term(v);
        if (q && q->list() == &variable_terms)
            q->write_variable(v);
        if (!t->should_be_active()) {
            if (t->record_state(0))
                changed = 1;
            if (t->is_oscillating())
                oscillating = 1;
            t->row_count = -1;
            t->first_row = 0;
            if (q && q->list() == &active_terms) {
                if (!force && !q->is_converged(r, linear_tolerance, angular_tolerance)) {
                    q->first_row = base_rows + added;
                    added += term_rows(q);
                    append_to(active_terms, q);
                } else {
                    append_to(variable_terms, q);
                    q->first_row = -1;
                    changed = 1;
                }
            }
            continue;
        }
        if (t->record_state(1))
            changed = 1;
        if (t->is_oscillating())
            oscillating = 1;
        if (q) {
            if (q->first_row == -1)
                changed = 1;
            q->first_row = base_rows + added;
            if (q->kind() == 5 && q->row_count == -1)
                q->row_count = 1;
            added += term_rows(q);
            append_to(active_terms, q);
        }
        t->row_count = 1;
        t->first_row = base_rows + added;
        added += 1;
    }
    row_count = base_rows + added;
    // Only inequality rows make a part over-determined here: a part whose own
    // rows outnumber its variables is judged by the loose test of its start.
    if (row_count > variable_count && added > 0)
        return 2;
    if (oscillating)
        return 3;
    return changed ? 1 : 0;
}

int numeric_subsystem::force_oscillating(int relax_allowed)
{
    for (constraint_term* term : terms_of(inequality_terms)) {
        auto* t = static_cast<inequality_term*>(term);
        if (t->row_count != -1 || !t->is_oscillating())
            continue;
        v_node* v = nullptr;
        constraint_term* q = t->partner_term(v);
        if (q && q->list() == &variable_terms) {
            q->write_variable(v);
            q->first_row = row_count;
            append_to(active_terms, q);
            row_count += term_rows(q);
        }
        t->row_count = 1;
        t->first_row = row_count;
        row_count += 1;
    }
    if (rows_dependent(relax_allowed))
        return 1;
    for_each_term(inequality_terms, [](constraint_term* term) {
        auto* t = static_cast<inequality_term*>(term);
        if (t->is_oscillating())
            t->forced = 1;
    });
    return 0;
}

int numeric_subsystem::rows_dependent(int mark)
{
    if (row_count <= 0)
        return 0;
    matrix_size = std::max(row_count, variable_count);
    row_marks.assign(matrix_size, 0);
    num_matrix j(matrix_size, matrix_size);
    num_vector limits(variable_count);
    build_jacobian(j, limits);
    const int k = numerical_rank(j, &row_marks, nullptr, nullptr, engine_rank_tolerances());
    if (mark && k != row_count)
        mark_dependent(1);
    return k != row_count;
}

void numeric_subsystem::perturb_and_retry(double f)
{
    perturb(f);
    realign_shared();
    for (numeric_geometry_entry& m : members)
        if (m.node)
            m.node->refresh_value();
    set_rotation_centres();
}

void numeric_subsystem::commit_terms()
{
    for (term_list* list : {&active_terms, &variable_terms, &inequality_terms})
        for_each_term(*list, [](constraint_term* t) { t->update_help_locations(); });
}

int numeric_subsystem::newton_iterate(int relax_allowed, int pseudo_inverse_allowed)
{
    const int a = relax_allowed;
    set_iteration_tolerances();
    newton_work w(*this);
    update_inequalities(w.r, 1);

    int limit = inequality_terms.empty() ? plain_iteration_limit : inequality_iteration_limit;
    if (row_count <= 0)
        limit = -1;
    int tries = first_tries;
    double h = 0.0;
    int result = 1;
    int perturbations = 0;
    int pseudo_inverse_used = 0;

    if (row_count == base_rows) {
        // The residual is read either way: the final test of a part with more
        // rows than variables judges the position it starts from.
        h = residual_norm(w.r);
        if (row_count > variable_count) {
            result = 0;
            limit = 0;
        }
    } else {
        switch (first_step(w.j, w.r, w.limits, w.step)) {
        case 0:
            limit = -1;
            result = 0;
            break;
        case 1:
            h = residual_norm(w.r);
            break;
        default:
            result = 0;
            if (a) {
                result = 2;
                moved = 1;
                rows_dependent(1);
                limit = -1;
            }
            break;
        }
    }

    double h0 = h;
    int m = 0;
    for (; m < limit; ++m) {
        if (abort_poll(0)) {
            m = limit;
            break;
        }
        const int u = update_inequalities(w.r, 0);
        if (u == 1) {
            h = h0 = residual_norm(w.r);
        } else if (u == 2) {
            moved = 1;
            result = 0;
            if (a) {
                result = 2;
                rows_dependent(1);
            }
            break;
        } else if (u == 3) {
            h = h0 = residual_norm(w.r);
            if (converged(w.r, 1)) {
                result = 1;
                break;
            }
            const int rows = row_count;
            if (force_oscillating(a)) {
                result = a ? 2 : 0;
                m = limit + 1;
                break;
            }
            row_count = rows;
            continue;
        }
        if (converged(w.r, 0))
            break;
        if (after_step_update())
            h = h0 = residual_norm(w.r);
        build_jacobian(w.j, w.limits);
        w.j_copy.assign(w.j);
        if (!least_squares(*this, w.j, w.r, w.step)) {
            if (m == 0) {
                perturb_and_retry(perturbation_factor);
                ++perturbations;
                h0 = residual_norm(w.r);
                continue;
            }
            if (!inequality_terms.empty()) {
                if (variable_count >= row_count && perturbations == 0) {
                    perturb_and_retry(perturbation_factor);
                    perturbations = 1;
                    h0 = residual_norm(w.r);
                    continue;
                }
                if (rows_dependent(a)) {
                    // Without relaxation dependent rows are a failure.
                    result = a ? 2 : 0;
                    moved = 1;
                    break;
                }
            }
            if (converged(w.r, 1))
                break;
            if (pseudo_inverse_used || !pseudo_inverse_allowed) {
                m = limit + 1;
                result = 0;
                break;
            }
            pseudo_inverse_used = 1;
            if (!pseudo_inverse(w.j_copy, w.r, w.step)) {
                m = limit + 1;
                result = 0;
                break;
            }
        }
        clip(w.step, w.limits);
        if (!bound_radius_step(w.step)) {
            freeze_small_radii();
            continue;
        }
        if (m == later_tries_from)
            tries = later_tries;
        if (!line_search(*this, w.step, w.r, tries, h0, h)) {
            m = limit;
            result = 0;
            break;
        }
        h0 = h;
        if (freeze_small_radii())
            h = h0 = residual_norm(w.r);
    }

    if (m == limit) {
        const int u = update_inequalities(w.r, 0);
        if (u == 1)
            residual_norm(w.r);
        if (u == 2)
            result = 0;
        else
            result = converged(w.r, 1) ? 1 : 0;
    }

    if (result == 1) {
        commit_terms();
    } else {
        for (numeric_geometry_entry& e : members)
            if (e.node)
                e.node->reset_geometry_transform();
    }
    for (term_list* list : {&active_terms, &variable_terms, &inequality_terms})
        delete_terms(*list);
    release_numbering();
    return result;
}

int numeric_subsystem::first_step(num_matrix& j, num_vector& r, num_vector& limits, num_vector& step)
{
    int b = 2;
    renumber(
        *this, false, [](constraint_term* t) { return t->first_step_code() > 0; },
        [](constraint_term*) { return false; });
    if (update_inequalities(r, 0) == 2)
        return 2;
    double h0 = residual_norm(r);
    for (int pass = 0; pass < first_step_passes; ++pass) {
        const int u = update_inequalities(r, 0);
        if (u == 1) {
            if (row_count == base_rows) {
                b = 1;
                break;
            }
            h0 = residual_norm(r);
        } else if (u == 2 || u == 3) {
            b = 0;
            break;
        }
        build_jacobian(j, limits);
        if (!least_squares(*this, j, r, step)) {
            b = 0;
            break;
        }
        clip(step, limits);
        if (!bound_radius_step(step)) {
            freeze_small_radii();
            continue;
        }
        double h = 0.0;
        if (!line_search(*this, step, r, short_search_tries, h0, h)) {
            b = 0;
            break;
        }
        h0 = h;
        if (freeze_small_radii())
            h0 = residual_norm(r);
    }
    renumber(
        *this, false, [](constraint_term*) { return false; },
        [](constraint_term* t) { return t->first_step_code() == 2; });
    update_inequalities(r, 1);
    if (row_count == base_rows)
        b = 1;
    return b;
}

int numeric_subsystem::premove_for_rank()
{
    if (active_terms.empty())
        return 0;
    for (numeric_geometry_entry& m : members)
        if (m.node)
            m.node->refresh_value();
    renumber(
        *this, true, [](constraint_term* t) { return t->excluded_from_variable_pass(); },
        [](constraint_term*) { return false; });
    matrix_size = std::max(row_count, variable_count);

    newton_work w(*this);
    double h0 = residual_norm(w.r);
    int result = 0;
    for (int i = 0; i < premove_iterations; ++i) {
        if (converged(w.r, 1))
            break;
        build_jacobian(w.j, w.limits);
        if (!least_squares(*this, w.j, w.r, w.step))
            break;
        clip(w.step, w.limits);
        if (!bound_radius_step(w.step)) {
            freeze_small_radii();
            continue;
        }
        double h = 0.0;
        const int found = line_search(*this, w.step, w.r, short_search_tries, h0, h);
        result = 1;
        if (!found)
            break;
        h0 = h;
        if (freeze_small_radii())
            h0 = residual_norm(w.r);
    }
    renumber(
        *this, true, [](constraint_term*) { return false; }, [](constraint_term*) { return false; });
    matrix_size = std::max(row_count, variable_count);
    return result;
}

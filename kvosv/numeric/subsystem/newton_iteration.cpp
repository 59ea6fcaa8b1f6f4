// The damped Newton run of a numbered part: least-squares steps bounded per
// variable and for small radii, a backtracking line search on the sum of
// squared residuals, inequality switching, one perturbation and one
// pseudo-inverse step as fallbacks, and commit or restore at the end; the
// first step on the inequality rows and the pre-move of the rank test.

#include "linear/least_squares_step.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "linear/numerical_rank.h"
#include "model/abort_poll.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "numeric/subsystem/engine_tolerances.h"
#include "numeric/subsystem/newton_terms.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace newton_terms;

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

// The linear step: J x = -r over the row count and the variable count.
int least_squares(numeric_subsystem& s, const num_matrix& j, const num_vector& r, num_vector& step)
{
    const int m = s.row_count, n = s.variable_count;
    if (m < 1 || n < 1 || m > j.rows() || n > j.cols() || m > r.count() || n > step.count())
        return 0;
    if (j.cols() == n && j.keeps_write_notes()) {
        if (!s.band_orders)
            s.band_orders = std::make_unique<band_step_orders>();
        return solve_least_squares_step(m, n, j.data(), j.write_notes(), r.data(), step.data(),
                                        engine_small_tolerance(), s.band_orders.get());
    }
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
        : size(std::max({s.matrix_size, s.row_count, s.variable_count})), j(s.newton_jacobian(size)),
          limits(s.variable_count), r(size), step(s.variable_count)
    {
    }
    int size;
    num_matrix& j;  // built sparsely (write notes); the linear steps read it and leave it as built
    num_vector limits;
    num_vector r;
    num_vector step;
};

// The step of an over-defined part, in the least-squares sense: the damped
// normal equations (J^T J + mu I) x = -J^T r, one LU solve of the variables'
// size a step. Every row counts, so the step goes down the sum of squares
// the line search reads; mu, a small part of the largest diagonal entry,
// keeps the directions that no row fixes from moving. When that system is
// singular the truncated singular value step is taken instead.
int over_determined_step(const numeric_subsystem& s, newton_work& w)
{
    constexpr double relative_damping = 1e-12;
    const int m = s.row_count, n = s.variable_count;
    if (m < 1 || n < 1)
        return 0;
    const std::size_t un = static_cast<std::size_t>(n);
    std::vector<double> a(un * un, 0.0);
    std::vector<double> b(un, 0.0);
    const num_matrix& j = w.j;
    for (int i = 0; i < m; ++i) {
        const double ri = w.r.at(i);
        for (int p = 0; p < n; ++p) {
            const double jp = j.at(i, p);
            if (jp == 0.0)
                continue;
            b[static_cast<std::size_t>(p)] += jp * ri;
            for (int q = p; q < n; ++q)
                a[static_cast<std::size_t>(p) * un + static_cast<std::size_t>(q)] += jp * j.at(i, q);
        }
    }
    double largest = 0.0;
    for (std::size_t p = 0; p < un; ++p) {
        largest = std::max(largest, a[p * un + p]);
        for (std::size_t q = 0; q < p; ++q)
            a[p * un + q] = a[q * un + p];
    }
    if (largest > 0.0) {
        for (std::size_t p = 0; p < un; ++p)
            a[p * un + p] += relative_damping * largest;
        if (solve_square_system(n, a.data(), b.data(), w.step.data(), engine_small_tolerance()))
            return 1;
    }
    return pseudo_inverse(w.j, w.r, w.step);
}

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

num_matrix& numeric_subsystem::newton_jacobian(int size)
{
    num_matrix* j = newton_matrix.get();
    if (j && j->rows() == size && j->cols() == size && j->keeps_write_notes()) {
        j->set_zero();
        return *j;
    }
    newton_matrix = std::make_unique<num_matrix>(num_matrix::with_write_notes(size, size));
    return *newton_matrix;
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
        if (row_count > variable_count && !solve_over_determined) {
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
        if (solve_over_determined) {
            // Dependent rows make J rank deficient: the step solves it in
            // the least-squares sense.
            if (!over_determined_step(*this, w)) {
                m = limit + 1;
                result = 0;
                break;
            }
        } else if (!least_squares(*this, w.j, w.r, w.step)) {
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
            if (!pseudo_inverse(w.j, w.r, w.step)) {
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

    end_run(*this, result);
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

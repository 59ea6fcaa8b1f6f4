/*
 * Turns geometries and the constraints between them into equations for a Newton solver, and
 * carries the solver's steps back to the geometry. Geometries are entered as variable or fixed;
 * prepare then numbers the rows and columns, and the methods that fill the Jacobian, residuals,
 * scales and limits rely on that numbering. evaluate_status tests the rank at perturbed positions
 * and leaves its verdict in state_, and solve does nothing unless that is 1. A solve that fails
 * puts the geometry back where it stood. The list form at the end builds a system around one
 * variable geometry.
 */
#include "analysis/walk_equation_system.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_list3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/r_node3.h"
#include "placement/kit_tolerances3.h"
#include "placement/residuals3.h"

#include <algorithm>
#include <cmath>

namespace {

// Lies far below the codes -1, -2 and so on that entry_of gives to fixed geometry.
constexpr int no_entry = -1000000;
// The perturbation before a rank test: entry i moves by the motion of value
// perturbation_step x (i mod perturbation_cycle + 1).
constexpr double perturbation_step = 100.0;
// Entry 0 gets the value 100, entry 9 gets 1000 and entry 10 gets 100 again.
constexpr int perturbation_cycle = 10;
// Fractions of the resolutions that the residuals of constraint rows must
// reach, and of the entry scale a direction vector may move in one step.
constexpr double row_tolerance_fraction = 0.01;
constexpr double direction_step_fraction = 0.25;

// For lines, cylinders and planes the first three parameters are the direction; for lines and
// cylinders the next three are the position. The other methods address the index array by this
// order.
int parameter_count(int kind)
{
    switch (kind) {
    case ZEM3_POINT:
    case ZEM3_SPHERE:
        return 3;
    case ZEM3_LINE:
    case ZEM3_CYLINDER:
        return 6;
    case ZEM3_PLANE:
        return 4;
    case ZEM3_CIRCLE:
        return 7;
    default:
        return 0;
    }
}

bool directional(const g_node* g) { return g->has_kind(directed_kinds3); }
bool straight_axis(const g_node* g) { return g->kind() == ZEM3_LINE || g->kind() == ZEM3_CYLINDER; }
bool point_like(const g_node* g) { return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE; }
bool has_parameters(const g_node* g)
{
    const int k = g->kind();
    return k == ZEM3_POINT || k == ZEM3_LINE || k == ZEM3_PLANE || k == ZEM3_CYLINDER || k == ZEM3_SPHERE;
}
bool kind_with_residual(int d_type)
{
    return d_type == ZEM3_DISTANCE || d_type == ZEM3_ANGLE || d_type == ZEM3_CONCENTRIC || d_type == ZEM3_PARALLEL ||
           d_type == ZEM3_PERPENDICULAR || d_type == ZEM3_COINCIDENT;
}
// Direction (normal) vector components: the first three of lines, planes and
// cylinders.
bool direction_component(const g_node* g, int m)
{
    return m < 3 && (g->kind() == ZEM3_LINE || g->kind() == ZEM3_PLANE || g->kind() == ZEM3_CYLINDER);
}

// A parallel gives no row; directions of one class share their columns through prepare instead. An
// own parameter brings 3 rows and 1 extra unknown, which together take away 2 freedoms. A negative
// freedom count is raised to 0.
int rows_of(const d_node* d, int has_own)
{
    if (d->kind() == ZEM3_PARALLEL || d->is_same_kind_pair())
        return 0;
    return has_own ? 3 : std::max(d->freedoms_removed(), 0);
}

double target_of(d_node* d)
{
    if (d->kind() == ZEM3_PERPENDICULAR)
        return 0.0;  // the cosine of a right angle; the node keeps no value for it
    // Angular targets are cosines, to match the measured residual: an angle of pi/3 gives 0.5.
    double v = 0.0;
    d->value(v);
    return d->is_angular() ? std::cos(v) : v;
}

}  // namespace

void walk_equation_system::add_variable(g_node* g)
{
    geometry_entry e;
    e.node = g;
    variable_.push_back(e);
}

void walk_equation_system::add_fixed(g_node* g)
{
    geometry_entry e;
    e.node = g;
    fixed_.push_back(e);
}

void walk_equation_system::add_equation(d_node* d)
{
    equation_entry e;
    e.constraint = d;
    equations_.push_back(e);
}

// Variable entries answer 0, 1, 2 and so on, fixed ones -1, -2, -3. The variables are searched
// first and the first match counts.
int walk_equation_system::entry_of(const g_node* g) const
{
    for (size_t i = 0; i < variable_.size(); ++i)
        if (variable_[i].node == g)
            return static_cast<int>(i);
    for (size_t l = 0; l < fixed_.size(); ++l)
        if (fixed_[l].node == g)
            return -1 - static_cast<int>(l);
    return no_entry;
}

const walk_equation_system::geometry_entry* walk_equation_system::geometry_of(const g_node* g) const
{
    const int e = entry_of(g);
    if (e == no_entry)
        return nullptr;
    // Reverses the code for fixed geometry: -3 leads to fixed_[2]. The pointer goes into a vector
    // and holds until the next entry is added.
    return e >= 0 ? &variable_[e] : &fixed_[-1 - e];
}

int walk_equation_system::own_parameter_count() const
{
    int n = 0;
    for (const equation_entry& e : equations_)
        n += e.has_own;
    return n;
}

// Has to number the system to learn its size, so a call renumbers everything and, like prepare,
// may turn variable directions.
bool walk_equation_system::acceptable()
{
    prepare();
    finish();
    if (variable_.empty() || variable_count_ == 0 || variable_count_ > largest_size || equation_count_ > largest_size)
        return false;
    for (const geometry_entry& e : variable_)
        if (!has_parameters(e.node))
            return false;
    for (const geometry_entry& e : fixed_)
        if (!has_parameters(e.node))
            return false;
    for (const equation_entry& e : equations_)
        if (!kind_with_residual(e.constraint->kind()) || e.constraint->is_drag())
            return false;
    return true;
}

// Numbers rows and columns and brings directions of one class together. It marks the nodes busy,
// so each call must be paired with finish.
void walk_equation_system::prepare()
{
    node_mark3::set_busy();
    const int n = static_cast<int>(variable_.size());
    for (int i = 0; i < n; ++i) {
        variable_[i].scale = 1.0;
        // For now the index holds entry numbers, not columns: its own number means an independent
        // parameter, another entry's number a shared one, and -1 a frozen one. The column loop
        // below replaces them.
        std::fill(variable_[i].index, variable_[i].index + 7, i);
    }
    for (geometry_entry& e : fixed_) {
        e.scale = 1.0;
        std::fill(e.index, e.index + 7, -1);
    }

    // Directions of one rigid class are one direction: a later variable takes
    // the earlier one's (or a fixed one's, which freezes it) and is turned onto it.
    auto share = [&](const geometry_entry& from, int from_entry, geometry_entry& to) {
        const g_node* a = from.node;
        g_node* b = to.node;
        if (!directional(a) || !directional(b) || a->geometry.class_number() == 0 ||
            a->geometry.class_number() != b->geometry.class_number())
            return;
        std::fill(to.index, to.index + 3, from_entry);
        unit_vector3 target = a->geometry.direction();
        // Members of one class may point opposite ways. The target is then reversed, so that the
        // geometry keeps its sense and is not turned half round.
        if (!a->same_direction_class(*b))
            target.set(-target.x, -target.y, -target.z);
        rigid_transform3 turn;
        // The turn is made about the geometry's own position, which therefore stays where it is.
        turn.rotate_direction_onto(b->geometry.position(), b->geometry.direction(), target, nullptr);
        b->geometry.transform(turn);
    };
    for (int j = 0; j < n; ++j) {
        // A later match overwrites an earlier one. The fixed geometries come last, so a fixed
        // direction wins over a shared variable one.
        for (int i = 0; i < j; ++i)
            share(variable_[i], i, variable_[j]);
        for (const geometry_entry& f : fixed_)
            share(f, -1, variable_[j]);
    }

    equation_count_ = 0;
    for (equation_entry& e : equations_) {
        d_node* d = e.constraint;
        const g_node* a = d->first_current();
        const g_node* b = d->second_current();
        // A point or sphere on a line or cylinder axis is written as point equals axis point at a
        // parameter, and that parameter becomes an unknown of its own.
        e.has_own = d->is_axis_like_join() &&
                            ((point_like(a) && straight_axis(b)) || (point_like(b) && straight_axis(a)))
                        ? 1
                        : 0;
        e.own_index = -1;
        const int rows = rows_of(d, e.has_own);
        // -1 marks a constraint without rows, and the methods that fill rows skip it.
        e.first_row = rows > 0 ? equation_count_ : -1;
        equation_count_ += rows;
    }
    extra_.clear();
    // Direction vectors carry more parameters than freedoms, and these rows take up the excess:
    // code 0 holds the length at 1, code 1 holds the position perpendicular to the direction. A
    // line has 6 parameters less 2 rows, leaving 4 freedoms. Shared or frozen directions get no
    // such row.
    for (int i = 0; i < n; ++i) {
        const g_node* g = variable_[i].node;
        if (!directional(g) || variable_[i].index[0] != i)
            continue;
        if (straight_axis(g)) {
            extra_.push_back({i, 1, equation_count_++});
            extra_.push_back({i, 0, equation_count_++});
        } else if (g->kind() == ZEM3_PLANE) {
            extra_.push_back({i, 0, equation_count_++});
        }
    }

    variable_count_ = 0;
    for (int i = 0; i < n; ++i) {
        geometry_entry& e = variable_[i];
        const int count = parameter_count(e.node->kind());
        for (int m = 0; m < 7; ++m) {
            if (m >= count)
                e.index[m] = -1;
            else if (e.index[m] == i)
                e.index[m] = variable_count_++;
            else if (e.index[m] >= 0)
                e.index[m] = variable_[e.index[m]].index[m];
        }
    }
    for (equation_entry& e : equations_) {
        if (!e.has_own)
            continue;
        // The own parameter starts at the value that fits the present geometry, and its column
        // follows those of the geometries.
        point_line_parameter(e.own, e.constraint->first_current()->geometry, e.constraint->second_current()->geometry);
        e.own_index = variable_count_++;
    }
    if (row_flags_.empty())
        row_flags_.assign(equation_count_ + 1, 0);
}

void walk_equation_system::finish() { node_mark3::clear_busy(); }

// Moves the variables off special positions, where rows can depend on each other by chance. The
// caller restores the state if it wants the old positions.
void walk_equation_system::perturb_variables()
{
    for (size_t i = 0; i < variable_.size(); ++i)
        variable_[i].node->geometry.perturb(perturbation_step * static_cast<double>(i % perturbation_cycle + 1), 0,
                                            0);
}

// Needs a current numbering from prepare, and room for equation_count_ rows of variable_count_
// columns.
void walk_equation_system::jacobian(double** rows)
{
    for (int i = 0; i < equation_count_; ++i)
        std::fill(rows[i], rows[i] + variable_count_, 0.0);
    for (const equation_entry& e : equations_) {
        if (e.first_row < 0)
            continue;
        d_node* d = e.constraint;
        const g_node* a = d->first_current();
        const g_node* b = d->second_current();
        const geometry_entry* ea = geometry_of(a);
        const geometry_entry* eb = geometry_of(b);
        const int count = rows_of(d, e.has_own);
        derivative_blocks3 blocks;
        auto& block_a = blocks.block_a;
        auto& block_b = blocks.block_b;
        auto& column = blocks.column;
        const double sa = ea ? ea->scale : 1.0;
        const double sb = eb ? eb->scale : 1.0;
        constraint_derivatives(d->kind(), blocks.first, blocks.second, blocks.parameter, a->geometry, b->geometry, &sa, &sb,
                               e.has_own ? &e.own : nullptr);
        // Adds instead of assigning, because both geometries of a constraint may share the same
        // direction columns. Fixed geometry and frozen parameters are left out.
        auto scatter = [&](const geometry_entry* g, double block[3][6]) {
            if (!g || entry_of(g->node) < 0)
                return;
            const int params = std::min(parameter_count(g->node->kind()), 6);
            for (int k = 0; k < count && k < 3; ++k)
                for (int m = 0; m < params; ++m)
                    if (g->index[m] >= 0)
                        rows[e.first_row + k][g->index[m]] += block[k][m];
        };
        scatter(ea, block_a);
        scatter(eb, block_b);
        if (e.has_own)
            for (int k = 0; k < 3; ++k)
                rows[e.first_row + k][e.own_index] += column[k];
    }
    // Derivatives of the extra rows. Code 1 is scale times direction dot position, which gives the
    // position for the direction columns and scale times direction for the position columns. Code
    // 0 is the length less 1, which grows along the direction itself.
    for (const extra_entry& x : extra_) {
        const geometry_entry& g = variable_[x.geometry];
        const vector3 p = g.node->geometry.position();
        const unit_vector3 d = g.node->geometry.direction();
        double* row = rows[x.row];
        const double along[3] = {d.x, d.y, d.z};
        const double at[3] = {p.x, p.y, p.z};
        for (int m = 0; m < 3; ++m) {
            if (g.index[m] >= 0)
                row[g.index[m]] = x.code == 1 ? at[m] : along[m];
            if (x.code == 1 && g.index[3 + m] >= 0)
                row[g.index[3 + m]] = g.scale * along[m];
        }
    }
}

void walk_equation_system::equation_scales(double* scales)
{
    // Brings lengths to the size of angles. With resolutions of 1e-6 and 1e-9 the ratio is 1e-3,
    // so a length error of 1e-6 weighs as much as an angular one of 1e-9.
    const double size_ratio = res_angular3() / res_linear3();
    for (const equation_entry& e : equations_) {
        if (e.first_row < 0)
            continue;
        const int count = rows_of(e.constraint, e.has_own);
        for (int k = 0; k < count; ++k)
            scales[e.first_row + k] = e.constraint->is_angular() ? 1.0 : size_ratio;
    }
    for (const extra_entry& x : extra_)
        scales[x.row] = x.code == 1 ? size_ratio : 1.0;
}

void walk_equation_system::variable_scales(double* scales)
{
    const double size_ratio = res_angular3() / res_linear3();
    // Everything starts as a length, the own parameters included; the direction components are
    // then set to 1.
    std::fill(scales, scales + variable_count_, size_ratio);
    for (const geometry_entry& g : variable_)
        for (int m = 0; m < 3; ++m)
            if (direction_component(g.node, m) && g.index[m] >= 0)
                scales[g.index[m]] = 1.0;
}

void walk_equation_system::step_limits(double* limits)
{
    // The inverse of the ratio used for scaling: resolutions of 1e-6 and 1e-9 give 1000 as the
    // longest step for a length. A direction may change by a quarter of its present scale.
    const double model_size = res_linear3() / res_angular3();
    std::fill(limits, limits + variable_count_, model_size);
    for (const geometry_entry& g : variable_)
        for (int m = 0; m < 3; ++m)
            if (direction_component(g.node, m) && g.index[m] >= 0)
                limits[g.index[m]] = direction_step_fraction * g.scale;
}

// Writes measured less wanted value for each row, so that all rows are zero at a solution.
void walk_equation_system::residuals(double* values)
{
    const double lin = res_linear3();
    std::fill(values, values + equation_count_, 0.0);
    for (const equation_entry& e : equations_) {
        if (e.first_row < 0)
            continue;
        d_node* d = e.constraint;
        g_node* a = d->first_current();
        g_node* b = d->second_current();
        const geometry_entry* ea = geometry_of(a);
        const geometry_entry* eb = geometry_of(b);
        const double sa = ea ? ea->scale : 1.0;
        const double sb = eb ? eb->scale : 1.0;
        vector3 measured;
        constraint_residual(d->kind(), measured, a->geometry, b->geometry, &sa, &sb, e.has_own ? &e.own : nullptr);
        double target = target_of(d);
        if (!d->is_angular()) {
            // A distance to a plane is signed by the side the constraint keeps.
            double sign = 1.0;
            const bool first_plane = a->kind() == ZEM3_PLANE;
            const bool second_plane = b->kind() == ZEM3_PLANE;
            // The side is asked of the plane, and of the first when both are planes. Codes 1 to 4
            // settle the sign where the branches below take them; otherwise the present offset
            // decides.
            const int side = first_plane || second_plane ? d->side_of(first_plane ? a : b) : 0;
            if (first_plane && (side == 1 || side == 2)) {
                sign = side == 1 ? 1.0 : -1.0;
            } else if (first_plane && (side == 3 || side == 4)) {
                // For codes 3 and 4 with a plane first, the sign also depends on whether the two
                // directions agree, so reversing one of them reverses it.
                const double same = a->same_direction_class(*b) ? -1.0 : 1.0;
                sign = side == 3 ? same : -same;
            } else if (second_plane && (side == 3 || side == 4)) {
                sign = side == 3 ? 1.0 : -1.0;
            } else if (first_plane || second_plane) {
                const g_node* plane = first_plane ? a : b;
                const g_node* other = first_plane ? b : a;
                const double offset =
                    dot3(other->geometry.position() - plane->geometry.position(), plane->geometry.direction());
                // Keeps the geometry on the side where it stands: a target of 5 with an offset of
                // -2 becomes -5. Offsets within the linear resolution count as positive.
                sign = offset < -lin ? -1.0 : 1.0;
            }
            target *= sign;
        }
        const int count = rows_of(d, e.has_own);
        const double parts[3] = {measured.x, measured.y, measured.z};
        // The target belongs to constraints with a single row. With more rows the parts are
        // components that must each come to zero.
        for (int k = 0; k < count && k < 3; ++k)
            values[e.first_row + k] = parts[k] - (count == 1 ? target : 0.0);
    }
    for (const extra_entry& x : extra_) {
        const geometry_entry& g = variable_[x.geometry];
        const double s = g.scale;
        values[x.row] = x.code == 1 ? s * dot3(g.node->geometry.direction(), g.node->geometry.position()) : s - 1.0;
    }
}

void walk_equation_system::residual_tolerances(double* values)
{
    const double lin = res_linear3();
    const double ang = res_angular3();
    for (const equation_entry& e : equations_) {
        if (e.first_row < 0)
            continue;
        const int count = rows_of(e.constraint, e.has_own);
        for (int k = 0; k < count; ++k)
            values[e.first_row + k] = row_tolerance_fraction * (e.constraint->is_angular() ? ang : lin);
    }
    // The position along a line may be looser than the other rows, because sliding it along the
    // direction leaves the line the same.
    for (const extra_entry& x : extra_)
        values[x.row] = x.code == 1 ? lin : row_tolerance_fraction * ang;
}

// Keeps a single snapshot, so a second call replaces the first; solve copies it for that reason.
// The matrix is written just for geometry that has a transform, and restore_state makes the same
// test.
void walk_equation_system::save_state()
{
    saved_.resize(variable_.size());
    for (size_t i = 0; i < variable_.size(); ++i) {
        geometry_cache3& g = variable_[i].node->geometry;
        saved_geometry& s = saved_[i];
        if (const rigid_transform3* t = g.current_transform())
            t->get_matrix(s.matrix);
        s.record_scale = g.current_scale();
        s.entry_scale = variable_[i].scale;
    }
    saved_own_.resize(equations_.size());
    for (size_t k = 0; k < equations_.size(); ++k)
        saved_own_[k] = equations_[k].own;
}

void walk_equation_system::restore_state()
{
    for (size_t i = 0; i < variable_.size() && i < saved_.size(); ++i) {
        geometry_cache3& g = variable_[i].node->geometry;
        const saved_geometry& s = saved_[i];
        if (g.current_transform()) {
            rigid_transform3 m;
            m.set_from_matrix(s.matrix);
            g.set_transform(m);
            // The scale is kept per level: level 1 in slot 0, level 2 in slot 1. At other levels
            // it is left alone.
            const int level = current_context3().set_level;
            if (level == 1 || level == 2)
                g.scale[level - 1] = s.record_scale;
        }
        variable_[i].scale = s.entry_scale;
    }
    for (size_t k = 0; k < equations_.size() && k < saved_own_.size(); ++k)
        equations_[k].own = saved_own_[k];
}

// Geometries that share a direction read the same columns and so turn together. Frozen parameters
// have index -1 and keep a zero step.
void walk_equation_system::apply_step(const double* increments)
{
    for (geometry_entry& g : variable_) {
        double step[6] = {};
        for (int m = 0; m < 6; ++m)
            if (g.index[m] >= 0)
                step[m] = increments[g.index[m]];
        g.node->geometry.apply_scaled_step(&g.scale, step);
    }
    for (equation_entry& e : equations_)
        if (e.has_own && e.own_index >= 0)
            e.own += increments[e.own_index];
}

void walk_equation_system::restart_steps(double* amplitudes)
{
    std::fill(amplitudes, amplitudes + variable_count_, 0.0);
}

// Answers 0 for a system that is not acceptable, 1 when all rows are independent and 2 when they
// are not. The geometry is perturbed for the test and put back. The conditioning stays 0 unless
// the answer is 1.
int walk_equation_system::evaluate_status(double* conditioning)
{
    state_ = 0;
    if (conditioning)
        *conditioning = 0.0;
    if (!acceptable())
        return 0;
    prepare();
    save_state();
    perturb_variables();
    {
        newton_solver solver(*this);
        const rank_analysis analysis(solver, res_angular3());
        // Compares with the number of rows, not of unknowns, so a system with freedom left over
        // still passes.
        if (analysis.rank == equation_count_) {
            state_ = 1;
            if (conditioning)
                *conditioning = analysis.conditioning;
        } else {
            state_ = 2;
        }
    }
    restore_state();
    finish();
    return state_;
}

int walk_equation_system::solve()
{
    if (state_ != 1)
        return 0;
    // Where the geometry stands before the preparation turns directions of one
    // class together: a failure returns there.
    save_state();
    // Copied because the second save_state overwrites the members; the copies go back into them
    // before a failed solve is restored.
    const std::vector<saved_geometry> start = saved_;
    const std::vector<double> start_own = saved_own_;
    prepare();
    save_state();
    int result = 0;
    {
        newton_solver solver(*this);
        result = solver.iterate(iteration_limit);
        // Result 2 without a single iteration means the solver could not start from here, so it
        // gets one more try from perturbed positions.
        if (result == 2 && solver.iterations_used() == 0) {
            perturb_variables();
            result = solver.iterate(iteration_limit);
        }
    }
    if (result != 0) {
        // Back to where the numeric work began.
        saved_ = start;
        saved_own_ = start_own;
        restore_state();
    }
    finish();
    // The solver reports success as 0, while this method answers 1 for it.
    return result == 0 ? 1 : 0;
}

// Radius nodes take the same code as their geometry. Dimensions are capped at 7, so a code of 9
// reaches them as 7, and logical constraints keep their status.
void walk_equation_system::set_status(int code)
{
    for (geometry_entry& g : variable_) {
        g.node->set_status(code);
        if (g.node->radius_node)
            g.node->radius_node->set_status(code);
    }
    for (equation_entry& e : equations_)
        if (!e.constraint->is_logical())
            e.constraint->set_status(std::min(code, 7));
}

list_equation_system::list_equation_system(g_node* g, pointer_stack3* entries, node_list_holder3* list)
{
    add_variable(g);
    if (entries) {
        // In the order they were pushed: the bottom of the stack first.
        for (int i = entries->count() - 1; i >= 0; --i) {
            void* p = nullptr;
            if (entries->get(&p, i) && p)
                add_entry(static_cast<incidence_entry3*>(p));
        }
    }
    if (list)
        list->for_each([&](node_link* l) { add_entry(static_cast<incidence_entry3*>(l)); });
}

// The far geometry is entered as fixed once, however many entries lead to it. Without a far
// geometry the constraint still becomes an equation.
void list_equation_system::add_entry(incidence_entry3* e)
{
    d_node* d = e->constraint;
    if (!d)
        return;
    g_node* partner = d_node::far_end(e);
    if (partner && entry_of(partner) == no_entry)
        add_fixed(partner);
    add_equation(d);
}

// The rank does not decide here. evaluate_status is run for the conditioning, and an acceptable
// system then gets state 1 even when its rows depend on each other, so solve will try it.
int list_equation_system::check(double* conditioning)
{
    if (conditioning) {
        evaluate_status(conditioning);
        if (acceptable())
            state_ = 1;
        else
            state_ = 0;
        return state_;
    }
    state_ = acceptable() ? 1 : 0;
    return state_;
}

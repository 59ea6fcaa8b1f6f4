// The numeric solving of a rigid set as one body: the candidate test, the
// orientation its angular constraints fix, the rigid-motion equation system
// with its structure test, the rank score and the internal node that absorbs
// the set's outside constraints and later solves and applies the motion.

#include "analysis/cluster_system3.h"

#include "analysis/analysis_services3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/graph_walk3.h"
#include "model/incidence_entry3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "model/traversal_filters3.h"
#include "placement/kit_tolerances3.h"
#include "placement/residuals3.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

constexpr double quarter_turn = 1.5707963267948966;
// The largest turn about one frame axis in a single step, in radians, about 14 degrees.
constexpr double turn_step_limit = 0.25;

// An entry stands on the geometry that moves with the set and its partner on the outside geometry.
// Which end counts as moving therefore depends on which entry of the pair the caller passes.
g_node* moving_end(const incidence_entry3* e)
{
    return e->current();
}

g_node* fixed_end(const incidence_entry3* e)
{
    return e->partner->current();
}

bool axial(const g_node* g)
{
    return g->has_kind(axis_line_kinds3);
}

bool directed(const g_node* g)
{
    return g->has_kind(directed_kinds3);
}

bool point_like(const g_node* g)
{
    return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE;
}

// The freedoms of a free geometry of the kind.
int kind_freedoms(const g_node* g)
{
    switch (g->kind()) {
    case ZEM3_POINT:
    case ZEM3_PLANE:
        return 3;
    case ZEM3_LINE:
    case ZEM3_SPHERE:
        return 4;
    case ZEM3_CYLINDER:
        return 5;
    case ZEM3_CIRCLE:
        return 6;
    default:
        return 0;
    }
}

// The number of the geometry's parameters the residual derivatives name: a
// position; a direction and a position; a normal and an offset.
int parameter_count(const g_node* g)
{
    if (point_like(g))
        return 3;
    if (g->kind() == ZEM3_PLANE)
        return 4;
    return axial(g) ? 6 : 0;
}

void push_all(pointer_stack3& s, const std::vector<incidence_entry3*>& v)
{
    for (incidence_entry3* e : v)
        s.push(e);
}

// Angular constraints are compared as cosines, so an angle of pi/3 gives the target 0.5. A
// perpendicular is answered without asking for its value.
double target_value(d_node* d)
{
    if (d->kind() == ZEM3_PERPENDICULAR)
        return 0.0;
    double v = 0.0;
    d->value(v);
    return d->is_angular() ? std::cos(v) : v;
}

// How many independent directions the vectors span (0 to 3).
int span_rank(std::vector<vector3> v)
{
    // Gram-Schmidt: each vector loses its parts along the basis so far and counts if more than
    // 1e-6 remains. For (1,0,0), (2,0,0), (0,1,0) the second shrinks to zero and the third stays,
    // giving 2. The limit is absolute, so the length of the input matters.
    int rank = 0;
    std::vector<vector3> basis;
    for (vector3 x : v) {
        for (const vector3& b : basis) {
            const double k = dot3(x, b);
            x = vector3(x.x - k * b.x, x.y - k * b.y, x.z - k * b.z);
        }
        const double n = std::sqrt(dot3(x, x));
        if (n > 1e-6) {
            basis.push_back(vector3(x.x / n, x.y / n, x.z / n));
            if (++rank == 3)
                break;
        }
    }
    return rank;
}

// The turns the directions and positions of the geometries can fix: 0, 2 or 3.
int rotational_count(const std::vector<g_node*>& nodes)
{
    std::vector<vector3> directions;
    std::vector<vector3> points;
    for (g_node* g : nodes) {
        if (directed(g))
            directions.push_back(g->geometry.direction());
        if (point_like(g) || axial(g))
            points.push_back(g->geometry.position());
    }
    const int d = span_rank(directions);
    // Two directions that are not parallel leave no turn free, so positions need not be looked at.
    if (d >= 2)
        return 3;
    std::vector<vector3> chords;
    for (std::size_t i = 1; i < points.size(); ++i)
        chords.push_back(points[i] - points[0]);
    // One direction fixes two turns and leaves the spin about itself. A chord between positions
    // that is not parallel to it fixes the third.
    if (d == 1) {
        std::vector<vector3> with_axis{directions[0]};
        with_axis.insert(with_axis.end(), chords.begin(), chords.end());
        return span_rank(with_axis) >= 2 ? 3 : 2;
    }
    // With points alone, three that are not in line fix all turns, points in line leave the spin
    // about their line, and a single point, having no chord, fixes none.
    const int c = span_rank(chords);
    return c >= 2 ? 3 : (c == 1 ? 2 : 0);
}

// The shifts the geometries can fix: a point all three, an axis the two
// across it, a plane the one along its normal.
int translational_count(const std::vector<g_node*>& nodes)
{
    // Collects the fixed shift directions and takes their rank, so repeats do not count twice: two
    // parallel planes give 1, while an axis and a plane square to it give 2 + 1 = 3.
    std::vector<vector3> v;
    for (g_node* g : nodes) {
        if (point_like(g)) {
            v.push_back(vector3(1, 0, 0));
            v.push_back(vector3(0, 1, 0));
            v.push_back(vector3(0, 0, 1));
        } else if (axial(g)) {
            unit_vector3 a;
            a.set_perpendicular(g->geometry.direction());
            const unit_vector3 d = g->geometry.direction();
            v.push_back(a);
            v.push_back(cross3(d, a));
        } else if (g->kind() == ZEM3_PLANE) {
            v.push_back(g->geometry.direction());
        }
    }
    return span_rank(v);
}

}  // namespace

// Sums the freedoms removed by angular constraints, measured against the first one met: a for
// those on its moving class, s for those on other moving classes, t for those on its fixed class.
// Without angular constraints the result stays at its defaults.
cluster_orientation3 analyse_cluster_orientation(const std::vector<incidence_entry3*>& entries)
{
    cluster_orientation3 o;
    g_node *a0 = nullptr, *b0 = nullptr;
    int a = 0, s = 0, t = 0;
    for (incidence_entry3* e : entries) {
        d_node* d = e->constraint;
        if (!d->is_angular())
            continue;
        if (!a0) {
            a0 = moving_end(e);
            b0 = fixed_end(e);
        }
        const int f = std::max(d->freedoms_removed(), 0);
        if (moving_end(e)->same_rigid_class(*a0))
            a += f;
        else
            s += f;
        if (fixed_end(e)->same_rigid_class(*b0))
            t += f;
    }
    // Constraints on one direction can fix no more than two turns, however many there are. Three
    // single ones on the same moving class give a = 3, cut to 2, which yields an axis; one more on
    // another class makes s + a = 3 and fixes the orientation.
    a = std::min(a, 2);
    if (s + a > 2) {
        o.fixed = 1;
        o.translation_only = 1;
        return o;
    }
    // Two turns fixed at one direction leave the spin about it. The moving side is preferred, and
    // the fixed side serves when the constraints sit on different moving classes but share one
    // outside class.
    if (a == 2)
        o.axis = a0;
    else if (t == 2)
        o.axis = b0;
    return o;
}

// Drops the angular entries that the orientation already accounts for: all of them when only
// shifts remain, or those whose moving end is in the axis class. The system then has no rows for
// turns it does not solve. Order is kept.
std::vector<incidence_entry3*> filter_cluster_entries(const std::vector<incidence_entry3*>& entries,
                                                      const cluster_orientation3& o)
{
    std::vector<incidence_entry3*> out;
    for (incidence_entry3* e : entries) {
        d_node* d = e->constraint;
        if (d->is_angular() && (o.translation_only || (o.axis && moving_end(e)->same_rigid_class(*o.axis))))
            continue;
        out.push_back(e);
    }
    return out;
}

// ---- the system ----

cluster_equation_system::cluster_equation_system(const std::vector<incidence_entry3*>& entries,
                                                 int translation_only, g_node* axis)
    : entries_(entries)
{
    // Lists each moving geometry once although several entries may stand on it; apply_step would
    // otherwise move it repeatedly. saved_ runs parallel to this list by index.
    for (incidence_entry3* e : entries_)
        if (std::find(moving_.begin(), moving_.end(), moving_end(e)) == moving_.end())
            moving_.push_back(moving_end(e));
    saved_.resize(moving_.size());
    int angular_rows = 0;
    for (incidence_entry3* e : entries_) {
        d_node* d = e->constraint;
        // Each constraint gets a single row, so one that removes more than one freedom cannot be
        // expressed here. The constructor carries on after clearing valid_, because the counts and
        // the frame must still be set.
        if (d->freedoms_removed() > 1 || d->kind() == 10)
            valid_ = 0;
        // A parallel gives no equation but stays in entries_, so the structure test and the width
        // measurement still include it.
        if (d->kind() == ZEM3_PARALLEL)
            continue;
        rows_.push_back(e);
        if (d->is_angular())
            ++angular_rows;
    }
    equation_count_ = static_cast<int>(rows_.size());
    std::vector<g_node*> fixed_nodes;
    for (incidence_entry3* e : entries_)
        if (std::find(fixed_nodes.begin(), fixed_nodes.end(), fixed_end(e)) == fixed_nodes.end())
            fixed_nodes.push_back(fixed_end(e));
    // The relative motion is fixed no better than the poorer side allows. Three moving points not
    // in line against one fixed plane give min(3, 2) = 2 turns and min(3, 1) = 1 shift, so at most
    // three rows.
    int rotations = std::min(rotational_count(moving_), rotational_count(fixed_nodes));
    const int shifts = std::min(translational_count(moving_), translational_count(fixed_nodes));
    if (translation_only) {
        // An index of -1 takes a parameter out of the system; the loops over the six parameters
        // skip it and apply_step reads it as zero.
        index_[0] = index_[1] = index_[2] = -1;
        rotations -= 3;
    } else if (axis) {
        // Only the turn about frame_[0] remains, which is set to the axis direction below; the
        // other two turns would tilt the axis.
        index_[1] = index_[2] = -1;
        rotations -= 2;
    }
    rotations = std::max(rotations, 0);
    variable_count_ = 0;
    // Renumbers the kept parameters as consecutive columns. With an axis and all three shifts
    // kept, the indices become 0, -1, -1, 1, 2, 3 and there are four variables.
    for (int& k : index_)
        if (k >= 0)
            k = variable_count_++;
    // Rejects more rows than the geometry can fix, and more angular rows than turns left, since
    // shifts cannot satisfy an angle. With an axis and full counts the limits are 3 + 1 = 4 rows,
    // one of them angular.
    if (shifts + rotations < equation_count_ || rotations < angular_rows)
        valid_ = 0;
    // The structure test: no geometry (or label group) with more removed than
    // it has, and independent constraints at each.
    auto direction_frozen = [&](const g_node* g) {
        if (!directed(g))
            return false;
        if (translation_only)
            return true;
        return axis && !g->geometry.direction().is_parallel(axis->geometry.direction());
    };
    auto test_side = [&](bool moving_side) {
        std::map<std::int32_t, std::vector<incidence_entry3*>> groups;
        std::map<std::int32_t, g_node*> first_of;
        std::int32_t unlabelled = -1;
        for (incidence_entry3* e : entries_) {
            g_node* g = moving_side ? moving_end(e) : fixed_end(e);
            std::int32_t label = g->geometry.label(0);
            if (label == 0)
                label = unlabelled--;
            // The independence test looks at constraints from the geometry they share, so the
            // fixed side passes the partner entries.
            groups[label].push_back(moving_side ? e : e->partner);
            if (!first_of.count(label))
                first_of[label] = g;
        }
        for (auto& [label, list] : groups) {
            g_node* g = first_of[label];
            const bool frozen = direction_frozen(g);
            // A frozen direction has used up two freedoms beforehand, so its angular entries are
            // not charged again below. A line then has 4 - 2 = 2 left: two distances fit, a third
            // makes the group fail.
            int left = kind_freedoms(g) - (frozen ? 2 : 0);
            for (incidence_entry3* e : list)
                if (!(frozen && e->constraint->is_angular()))
                    left -= std::max(e->constraint->freedoms_removed(), 0);
            if (left < 0)
                return false;
            pointer_stack3 s;
            push_all(s, list);
            // A lone constraint has nothing to depend on, so the independence test needs at least
            // two.
            if (list.size() > 1 && !constraints_independent(g, &s, 0))
                return false;
        }
        return true;
    };
    if (valid_ && (!test_side(true) || !test_side(false)))
        valid_ = 0;
    if (valid_) {
        pointer_stack3 s;
        push_all(s, entries_);
        if (!direction_pairs_independent(&s))
            valid_ = 0;
    }
    // The frame.
    frame_[0] = unit_vector3(1, 0, 0);
    if (axis) {
        frame_[0] = axis->geometry.direction();
    } else {
        // Without an axis, the first moving axial geometry held to an outside one of another rigid
        // class by a non-angular constraint gives the first turn axis. If there is none, x stays.
        for (incidence_entry3* e : entries_) {
            g_node* m = moving_end(e);
            g_node* f = fixed_end(e);
            if (!e->constraint->is_angular() && axial(m) && axial(f) && !m->same_rigid_class(*f)) {
                frame_[0] = m->geometry.direction();
                break;
            }
        }
    }
    frame_[1].set_perpendicular(frame_[0]);
    frame_[2].set_normalised(cross3(frame_[0], frame_[1]));
    // One equation more than variables marks the system as unsolvable by its counts alone.
    // check_cluster_system then reports -1 variables left, which cluster_fixes_all3 refuses. The
    // count may now exceed rows_, hence the bounds tests in the methods below.
    if (!valid_) {
        equation_count_ = variable_count_ + 1;
        return;
    }
    translation_scale_ = res_angular3() / res_linear3();
    // The widest distance from one entry's moving end to a later entry's fixed end serves as the
    // size of the problem. A width of 100 gives the scale 0.0157, so a shift of that width weighs
    // as much as a quarter turn. Widths within the linear resolution keep the ratio of
    // resolutions.
    double widest = 0.0;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        for (std::size_t j = i + 1; j < entries_.size(); ++j)
            widest = std::max(widest,
                              moving_end(entries_[i])->geometry.measure(ZEM3_DISTANCE, fixed_end(entries_[j])->geometry));
    if (widest > res_linear3())
        translation_scale_ = quarter_turn / widest;
}

// The mean position of the moving geometries, taken afresh from where they stand now. jacobian and
// apply_step both turn about it, so derivatives and steps agree as long as nothing moves in
// between. An empty list gives the origin instead of dividing by zero.
vector3 cluster_equation_system::centre() const
{
    vector3 c(0, 0, 0);
    if (moving_.empty())
        return c;
    for (g_node* g : moving_)
        c = c + g->geometry.position();
    const double n = static_cast<double>(moving_.size());
    return vector3(c.x / n, c.y / n, c.z / n);
}

double cluster_equation_system::row_residual(incidence_entry3* e) const
{
    d_node* d = e->constraint;
    // The ends are taken in the constraint's own order, not as moving and fixed, because the
    // residual and the side are defined on that order.
    g_node* a = d->first_current();
    g_node* b = d->second_current();
    const double one = 1.0;
    vector3 measured;
    constraint_residual(d->kind(), measured, a->geometry, b->geometry, &one, &one, nullptr);
    double target = target_value(d);
    // A distance to a plane carries a sign, so the stored value 5 becomes the target -5 unless
    // side_of gives 1. Between two planes the first one decides the side.
    if (!d->is_angular() && (a->kind() == ZEM3_PLANE || b->kind() == ZEM3_PLANE))
        target = d->side_of(a->kind() == ZEM3_PLANE ? a : b) == 1 ? target : -target;
    return measured.x - target;
}

void cluster_equation_system::jacobian(double** rows)
{
    // Rows are cleared before the validity test, so an invalid system hands back zeros and never
    // reaches into rows_ beyond its end.
    for (int i = 0; i < equation_count_; ++i)
        std::fill(rows[i], rows[i] + variable_count_, 0.0);
    if (!valid_)
        return;
    const vector3 c = centre();
    // The motion of a point and a direction per unit of each parameter, read
    // off the same turns the steps make (so both use one sense).
    auto motion_of = [&](int k, const vector3& p, const vector3& dir, vector3& dp, vector3& dd) {
        if (k >= 3) {
            dp = vector3(k == 3 ? 1 : 0, k == 4 ? 1 : 0, k == 5 ? 1 : 0);
            dd = vector3(0, 0, 0);
            return;
        }
        // A central difference: turning by h both ways cancels the second-order term, leaving a
        // truncation error of order h squared. A shift needs no difference, since it moves the
        // point by one unit and leaves directions alone.
        const double h = 1e-6;
        rigid_transform3 plus, minus;
        plus.rotate_about(c, frame_[k], std::sin(h), std::cos(h));
        minus.rotate_about(c, frame_[k], std::sin(-h), std::cos(-h));
        vector3 p1 = p, p2 = p, d1 = dir, d2 = dir;
        plus.apply_to_point(p1);
        minus.apply_to_point(p2);
        plus.apply_to_direction(d1);
        minus.apply_to_direction(d2);
        dp = vector3((p1.x - p2.x) / (2 * h), (p1.y - p2.y) / (2 * h), (p1.z - p2.z) / (2 * h));
        dd = vector3((d1.x - d2.x) / (2 * h), (d1.y - d2.y) / (2 * h), (d1.z - d2.z) / (2 * h));
    };
    for (int r = 0; r < equation_count_; ++r) {
        incidence_entry3* e = rows_[static_cast<std::size_t>(r)];
        d_node* d = e->constraint;
        g_node* a = d->first_current();
        g_node* b = d->second_current();
        g_node* m = moving_end(e);
        derivative_blocks3 blocks;
        const double one = 1.0;
        constraint_derivatives(d->kind(), blocks.first, blocks.second, blocks.parameter, a->geometry, b->geometry,
                               &one, &one, nullptr);
        // Only the derivatives of the moving end count, as the outside geometry stands still; the
        // moving end can be either the first or the second of the constraint.
        const double* grad = m == a ? blocks.block_a[0] : blocks.block_b[0];
        const vector3 p = m->geometry.position();
        const unit_vector3 dir = m->geometry.direction();
        for (int k = 0; k < 6; ++k) {
            if (index_[k] < 0)
                continue;
            vector3 dp, dd;
            motion_of(k, p, dir, dp, dd);
            double v[6] = {};
            if (point_like(m)) {
                v[0] = dp.x, v[1] = dp.y, v[2] = dp.z;
            } else if (m->kind() == ZEM3_PLANE) {
                v[0] = dd.x, v[1] = dd.y, v[2] = dd.z;
                // The plane offset is the product of normal and position, so both parts change
                // under a turn. For a shift dd is zero and dot3(dir, dp) remains: with normal
                // (0,0,1), a shift along z gives 1 and one along x gives 0.
                v[3] = dot3(dd, p) + dot3(dir, dp);
            } else {
                v[0] = dd.x, v[1] = dd.y, v[2] = dd.z;
                v[3] = dp.x, v[4] = dp.y, v[5] = dp.z;
            }
            double sum = 0.0;
            for (int j = 0; j < parameter_count(m); ++j)
                sum += grad[j] * v[j];
            // The chain rule: the residual's change per geometry parameter times that parameter's
            // change per unit of motion, summed into the column of this motion.
            rows[r][index_[k]] = sum;
        }
    }
}

// Angular rows are cosines and keep their size; lengths are brought to a comparable size by
// translation_scale_, the same factor that variable_scales uses for shifts.
void cluster_equation_system::equation_scales(double* scales)
{
    for (int r = 0; r < equation_count_ && r < static_cast<int>(rows_.size()); ++r)
        scales[r] = rows_[static_cast<std::size_t>(r)]->constraint->is_angular() ? 1.0 : translation_scale_;
}

void cluster_equation_system::variable_scales(double* scales)
{
    for (int k = 0; k < 6; ++k)
        if (index_[k] >= 0)
            scales[index_[k]] = k < 3 ? 1.0 : translation_scale_;
}

// Turns are held to a small angle, for which the linearised rows remain a fair guide. Shifts get
// the ratio of the two resolutions as their limit.
void cluster_equation_system::step_limits(double* limits)
{
    for (int k = 0; k < 6; ++k)
        if (index_[k] >= 0)
            limits[index_[k]] = k < 3 ? turn_step_limit : res_linear3() / res_angular3();
}

// Rows beyond the real ones, present when the system is invalid, read as zero.
void cluster_equation_system::residuals(double* values)
{
    for (int r = 0; r < equation_count_; ++r)
        values[r] = r < static_cast<int>(rows_.size()) ? row_residual(rows_[static_cast<std::size_t>(r)]) : 0.0;
}

void cluster_equation_system::residual_tolerances(double* values)
{
    for (int r = 0; r < equation_count_; ++r)
        values[r] = r < static_cast<int>(rows_.size()) && rows_[static_cast<std::size_t>(r)]->constraint->is_angular()
                        ? res_angular3()
                        : res_linear3();
}

// Holds one state: a second call overwrites the first. The geometries' transforms and the
// accumulated motion are saved together, because restoring one without the other would make
// motion() disagree with where the geometries stand.
void cluster_equation_system::save_state()
{
    for (std::size_t i = 0; i < moving_.size(); ++i)
        if (const rigid_transform3* t = moving_[i]->geometry.current_transform())
            saved_[i] = *t;
    saved_motion_ = motion_;
}

void cluster_equation_system::restore_state()
{
    for (std::size_t i = 0; i < moving_.size(); ++i)
        if (rigid_transform3* t = moving_[i]->geometry.current_transform())
            *t = saved_[i];
    motion_ = saved_motion_;
}

void cluster_equation_system::apply_step(const double* increments)
{
    double x[6] = {};
    for (int k = 0; k < 6; ++k)
        x[k] = index_[k] >= 0 ? increments[index_[k]] : 0.0;
    // The centre is read before any geometry moves, so that all turns of this step share the point
    // the derivatives were taken about.
    const vector3 c = centre();
    rigid_transform3 m;
    m.set_translation(vector3(x[3], x[4], x[5]));
    for (int k = 0; k < 3; ++k)
        if (x[k] != 0.0)
            m.rotate_about(c, frame_[k], std::sin(x[k]), std::cos(x[k]));
    // One transform goes to all moving geometries, which keeps their mutual positions rigid. The
    // step is also added to motion_, which evaluate later applies to the whole set.
    for (g_node* g : moving_)
        g->geometry.transform(m);
    m.compose_onto(motion_);
}

void cluster_equation_system::restart_steps(double* amplitudes)
{
    for (int k = 0; k < 6; ++k)
        if (index_[k] >= 0)
            amplitudes[index_[k]] = k < 3 ? res_angular3() : res_linear3();
}

// ---- the candidate test and the score ----

int collect_cluster3(set_g_node3* set, pointer_stack3& first, pointer_stack3& second)
{
    std::vector<g_node*> members;
    set_member_iterator3 it(set);
    for (g_node* m = it.first(); m; m = it.next())
        members.push_back(m);
    // Refuses sets of one or two members before any walk is made.
    if (members.size() <= 2)
        return 0;
    node_mark3 mark;
    if (!mark.held())
        return 0;
    pointer_stack3 reached, a, b;
    collect_free_d_nodes3 visitor(nullptr, &reached, &a, &b, nullptr, 0);
    graph_walk3 walk(mark);
    std::vector<g_node*> starts;
    // A member that an earlier walk has marked belongs to a part already gathered, so it does not
    // start another; this keeps its entries from being collected twice.
    for (g_node* m : members)
        if (!m->has_mark(mark.bit())) {
            walk.run_with(m, &visitor);
            starts.push_back(m);
        }
    for (g_node* s : starts)
        walk.run(s);
    std::set<g_node*> inside;
    for (int i = 0; i < reached.count(); ++i) {
        void* p = nullptr;
        reached.get(&p, i);
        inside.insert(static_cast<g_node*>(p));
    }
    std::vector<incidence_entry3*> outside_a, outside_b;
    // Drops constraints whose other end was also reached: they lie within the set, and moving the
    // set as one body does not change them.
    for (incidence_entry3* e : entries_of(a))
        if (!inside.count(fixed_end(e)))
            outside_a.push_back(e);
    for (incidence_entry3* e : entries_of(b))
        if (!inside.count(fixed_end(e)))
            outside_b.push_back(e);
    // Entries to the same outside label come together, and equal labels keep the order in which
    // the walk found them.
    std::stable_sort(outside_a.begin(), outside_a.end(), [](incidence_entry3* x, incidence_entry3* y) {
        return fixed_end(x)->geometry.label(0) < fixed_end(y)->geometry.label(0);
    });
    std::set<std::int32_t> labels;
    // Label 0 means no label, so each such outside geometry gets a negative number of its own,
    // once per geometry. Two constraints to label 4 and two to one unlabelled plane give {4, -1},
    // which is two.
    std::int32_t unlabelled = -1;
    std::map<const g_node*, std::int32_t> own;
    for (incidence_entry3* e : outside_a) {
        if (e->constraint->is_angular())
            continue;
        g_node* f = fixed_end(e);
        std::int32_t label = f->geometry.label(0);
        if (label == 0) {
            if (!own.count(f))
                own[f] = unlabelled--;
            label = own[f];
        }
        labels.insert(label);
    }
    // Non-angular constraints must lead to at least three different outside labels. The caller's
    // stacks are filled after this test, so a refusal leaves them untouched.
    if (labels.size() < 3)
        return 0;
    push_all(first, outside_a);
    push_all(second, outside_b);
    return 1;
}

namespace {

// The rank check; *left (when given) the variables beyond the equations.
int check_cluster_system(pointer_stack3& entries, double* conditioning, int* left)
{
    const std::vector<incidence_entry3*> all = entries_of(entries);
    const cluster_orientation3 o = analyse_cluster_orientation(all);
    // A fully fixed orientation is refused here, and *left keeps the caller's value; the
    // translation-only system is built only in solve and evaluate.
    if (o.fixed)
        return 0;
    cluster_equation_system system(filter_cluster_entries(all, o), 0, o.axis);
    if (left)
        *left = system.variable_count() - system.equation_count();
    return system.check(conditioning);
}

}  // namespace

int cluster_rank_check(pointer_stack3& entries, double* conditioning)
{
    return check_cluster_system(entries, conditioning, nullptr);
}

int cluster_fixes_all3(pointer_stack3& entries)
{
    double conditioning = 0.0;
    int left = -1;
    // left is read after the call has set it, because && evaluates from left to right. Its start
    // value of -1 makes the answer 0 if the check returned early.
    return check_cluster_system(entries, &conditioning, &left) && conditioning > 0.0 && left == 0 ? 1 : 0;
}

set_g_node3* choose_cluster_set3(const std::vector<set_g_node3*>& sets)
{
    const double tolerance = res_angular3();
    // Starts below zero so that a set with the score 0 can still be chosen.
    double best = -1.0;
    set_g_node3* chosen = nullptr;
    for (set_g_node3* s : sets) {
        pointer_stack3 first, second;
        if (!collect_cluster3(s, first, second))
            continue;
        double v = 0.0;
        if (!cluster_rank_check(first, &v))
            continue;
        // Scores within the angular resolution count as equal, and the set with the lower creation
        // number then wins, so rounding noise does not settle the choice.
        if (v > best + tolerance ||
            (v > best - tolerance && (!chosen || s->creation_number() < chosen->creation_number()))) {
            best = v;
            chosen = s;
        }
    }
    return chosen;
}

g_node* new_numeric_cluster_node3(pointer_stack3& first, pointer_stack3& second, node_list_holder3* list)
{
    return new numeric_cluster_node3(first, second, list);
}

// ---- the node ----

namespace {

// The array ends with a null pointer, which the loops in entries_of_array and evaluate rely on;
// the extra slot makes an empty stack valid too. The caller owns the array but not the entries in
// it.
incidence_entry3** copy_entries(const pointer_stack3& s)
{
    const std::vector<incidence_entry3*> v = entries_of(s);
    auto** out = new incidence_entry3*[v.size() + 1];
    std::copy(v.begin(), v.end(), out);
    out[v.size()] = nullptr;
    return out;
}

std::vector<incidence_entry3*> entries_of_array(incidence_entry3* const* a)
{
    std::vector<incidence_entry3*> out;
    for (; a && *a; ++a)
        out.push_back(*a);
    return out;
}

}  // namespace

numeric_cluster_node3::numeric_cluster_node3(pointer_stack3& f, pointer_stack3& s, node_list_holder3* list)
    : internal_g_node3(list), first(copy_entries(f)), second(copy_entries(s))
{
}

// Frees the two arrays alone; the entries in them belong to the graph.
numeric_cluster_node3::~numeric_cluster_node3()
{
    delete[] first;
    delete[] second;
}

int numeric_cluster_node3::solve(node_list_holder3* solved, node_list_holder3* queue, int, int* counter)
{
    const std::vector<incidence_entry3*> all = entries_of_array(first);
    // The orientation is worked out from first alone, here and again in evaluate, so both build
    // the system from the same rule.
    const cluster_orientation3 o = analyse_cluster_orientation(all);
    std::vector<incidence_entry3*> joined = filter_cluster_entries(all, o);
    cluster_equation_system system(joined, o.translation_only, o.axis);
    system.check(nullptr);
    if (counter)
        *counter += system.equation_count();
    if (solved)
        move_to_list(solved, nullptr);
    // The entries of second give no equations but are absorbed as well, filtered by the same
    // orientation. evaluate checks them after the motion.
    const std::vector<incidence_entry3*> rest = filter_cluster_entries(entries_of_array(second), o);
    joined.insert(joined.end(), rest.begin(), rest.end());
    for (incidence_entry3* e : joined) {
        d_node* d = e->constraint;
        d->set_status(7);
        // Takes the constraint off the outside geometry while the entry stays on the set's side.
        // The partner is still asked for current() two lines further on, so detaching must not
        // lose its node.
        e->partner->detach();
        d->set_solved(1, d->solved ? 0 : 1);
        collect_nodes_to_place(e->current(), nullptr, queue, 1);
        collect_nodes_to_place(e->partner->current(), nullptr, queue, 1);
    }
    pointer_stack3 stack;
    push_all(stack, joined);
    auto* members = new member_g_node3(stack, queue);
    members->solve(solved, queue, 0, counter);
    return 1;
}

// Solves the motion on the boundary geometries, then carries it through the set. Returns 1 on
// success, -1 when the equations have no solution, and -2 when no mark is free or a constraint
// fails afterwards.
int numeric_cluster_node3::evaluate(int, int)
{
    const std::vector<incidence_entry3*> all = entries_of_array(first);
    const cluster_orientation3 o = analyse_cluster_orientation(all);
    cluster_equation_system system(filter_cluster_entries(all, o), o.translation_only, o.axis);
    // A failed solve leaves nothing moved.
    system.save_state();
    // A separate copy of the starting transforms, so the way back does not depend on saved_, which
    // holds just one state and can be overwritten while solving.
    std::vector<rigid_transform3> start;
    for (g_node* g : system.moving())
        start.push_back(g->geometry.current_transform() ? *g->geometry.current_transform() : rigid_transform3());
    if (!system.solve()) {
        for (std::size_t i = 0; i < system.moving().size(); ++i)
            if (rigid_transform3* t = system.moving()[i]->geometry.current_transform())
                *t = start[i];
        return -1;
    }
    const rigid_transform3 motion = system.motion();
    // Solving has already moved the boundary geometries. They are taken back first, so that the
    // walk below can apply the whole motion once to them and to the rest of the set alike.
    rigid_transform3 back;
    back.set_inverse(motion);
    for (g_node* g : system.moving())
        g->geometry.transform(back);
    node_mark3 mark;
    // Returning here is harmless to the geometry, as the solved motion has just been undone.
    if (!mark.held())
        return -2;
    const std::uint32_t bit = mark.bit();
    std::vector<incidence_entry3*> marked;
    // Marks both entries of each boundary constraint, in first and second, without the orientation
    // filter. The filter object receives this bit and can so tell the way out of the set from its
    // inner constraints.
    for (incidence_entry3* const* list : {first, second})
        for (incidence_entry3* const* e = list; e && *e; ++e) {
            (*e)->set_mark(bit);
            (*e)->partner->set_mark(bit);
            marked.push_back(*e);
        }
    accept_along_filter3 filter(motion, o.translation_only, o.axis, &bit);
    for (g_node* g : system.moving())
        g->visit(&filter, nullptr, filter.bit());
    for (g_node* g : system.moving())
        g->visit(nullptr, nullptr, filter.bit());
    // The marks come off whether or not the walk succeeded, before the bit is given up at the end
    // of the method.
    for (incidence_entry3* e : marked) {
        e->clear_mark(bit);
        e->partner->clear_mark(bit);
    }
    int ok = filter.ok;
    // The constraints in second were no part of the equations, so each must be found satisfied by
    // the new position; one failure turns the result into -2.
    for (incidence_entry3* e : entries_of_array(second))
        if (!e->constraint->check_satisfied())
            ok = 0;
    return ok ? 1 : -2;
}

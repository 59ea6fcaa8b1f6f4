// The cluster nodes that own a numeric subsystem: the numeric cluster solved
// by the Newton iteration, and the overdefined cluster whose dependent parts
// are marked when it is made.

#include "constructive/composites/composite_nodes.h"
#include "geometry/geometry_object_moves.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

template <class F>
void for_each_subsystem_term(numeric_subsystem* s, F f)
{
    if (!s)
        return;
    for (term_list* list : {&s->active_terms, &s->variable_terms, &s->inequality_terms, &s->objective_list})
        for (node_link* n = list->first(); n; n = n->next() == list->first() ? nullptr : n->next())
            f(static_cast<constraint_term*>(n));
}

// The trial starts a numeric cluster tries after its trial run failed from
// the members' perturbed places: the same moves, a tenth and a hundredth as
// large.
constexpr double trial_retry_scales[] = {0.1, 0.01};

// The moves a part with freedoms of its own takes at its solution in the
// trial pass: those of the rule, then a tenth and a hundredth as large when
// the run from the moved places fails or ends on another solution of the rows.
constexpr double trial_scales_at_solution[] = {1.0, 0.1, 0.01};

// A member moved by the trial at its solution by less than res_linear but
// more than this share of it lies between the return of what the rows hold
// (their iteration's accuracy through the part's conditioning) and a freedom
// read as a move: the trial cannot tell which.
constexpr double unclear_move_share = 0.01;

// Where a point or circle lies (centre and radius), read through the active
// transform.
struct member_place {
    vector2 centre;
    double radius = 0.0;
};

member_place place_of(frustum_geometry& f)
{
    member_place p;
    f.position(p.centre, 1);
    if (f.type == ZEM_CIRCLE)
        p.radius = f.circle_radius(1);
    return p;
}

// The larger of the centre's move and the radius's change, as the trial's
// moves are read.
double largest_move(const member_place& a, const member_place& b)
{
    return std::max(std::hypot(a.centre.x - b.centre.x, a.centre.y - b.centre.y), std::fabs(a.radius - b.radius));
}

double squared_distance(const member_place& a, const member_place& b)
{
    const double dx = a.centre.x - b.centre.x, dy = a.centre.y - b.centre.y, dr = a.radius - b.radius;
    return dx * dx + dy * dy + dr * dr;
}

}  // namespace

// subsystem_cluster_node

subsystem_cluster_node::subsystem_cluster_node(numeric_subsystem* s, g_node_list* list)
    : g_node(nullptr, list, geometry_type_none), subsystem(s)
{
}

subsystem_cluster_node::~subsystem_cluster_node() { release_subsystem(); }

void subsystem_cluster_node::own_members()
{
    if (!subsystem)
        return;
    for (numeric_geometry_entry& e : subsystem->members)
        if (e.node)
            e.node->composite = this;
}

void subsystem_cluster_node::release_subsystem()
{
    if (!subsystem)
        return;
    // The member nodes may be gone already: only the entries' own arrays go.
    for (auto* entries : {&subsystem->members, &subsystem->boundary})
        for (numeric_geometry_entry& e : *entries)
            e.release();
    delete subsystem;
    subsystem = nullptr;
}

void subsystem_cluster_node::destroy()
{
    release_subsystem();
    g_node::destroy();
}

// numeric_cluster_node

numeric_cluster_node::numeric_cluster_node(numeric_subsystem* s, g_node_list* placed)
    : subsystem_cluster_node(s, placed)
{
    own_members();
    status = 7;
}

int numeric_cluster_node::perturbs_members() const
{
    return subsystem && (subsystem->keeps_its_shape || subsystem->held_by_boundary);
}

int numeric_cluster_node::perturb(double step, double scale, int)
{
    if (!subsystem || !subsystem->keeps_its_shape)
        return 0;
    for (numeric_geometry_entry& e : subsystem->members)
        if (e.node && !e.node->is_not_geometry())
            if (frustum_geometry* g = e.node->frustum())
                perturb_geometry(*g, step, scale);
    return 0;
}

int numeric_cluster_node::solve_cluster(int report, int not_minimum_move, int moved_request)
{
    if (status != 7)
        return 1;
    int c = 0;
    if (!report && subsystem && subsystem->free_of_its_own && !subsystem->variant)
        c = solve_free_part_trial(not_minimum_move);
    else if (subsystem)
        c = subsystem->newton_solve(report, not_minimum_move);
    if (c == 0 && !report)
        c = solve_from_smaller_trial_starts(not_minimum_move);
    system_core* core = system();
    if (c == 0) {
        mark_under_defined();
        return 0;
    }
    if (c == 2) {
        revive_constraints();
        if (core) {
            if (moved_request)
                core->incremental_state = 4;
            core->incremental_flag = 0;
        }
        return 1;
    }
    if (c == 1)
        mark_under_defined();
    if (moved_request) {
        int found = 0;
        for_each_subsystem_term(subsystem, [&](constraint_term* t) {
            e_node* e = !found && t->constraint ? t->constraint->as_e_node() : nullptr;
            if (e && !e->is_linear()) {
                found = 1;
                if (core)
                    core->incremental_state = 4;
            }
        });
        if (subsystem && subsystem->moved)
            moved = 1;
    }
    return 1;
}

int numeric_cluster_node::solve_free_part_trial(int not_minimum_move)
{
    std::vector<transform2*> transforms;
    std::vector<transform2> starts;
    std::vector<frustum_geometry*> movable;
    for (numeric_geometry_entry& e : subsystem->members) {
        g_node* g = e.node;
        frustum_geometry* f = g && !g->is_not_geometry() ? g->frustum() : nullptr;
        transform2* t = f ? f->active_transform() : nullptr;
        if (!t)
            continue;
        transforms.push_back(t);
        starts.push_back(*t);
        t->set_identity();
        if (!g->is_fixed() && !g->is_frozen())
            movable.push_back(f);
    }
    if (solve_trial_at_real_solution(movable, not_minimum_move))
        return 1;
    for (std::size_t m = 0; m < transforms.size(); ++m)
        *transforms[m] = starts[m];
    return subsystem->newton_solve(0, not_minimum_move);
}

int numeric_cluster_node::solve_trial_at_real_solution(const std::vector<frustum_geometry*>& places,
                                                       int not_minimum_move)
{
    const double res_linear = active_settings().res_linear;
    std::vector<member_place> solved(places.size());
    for (const double scale : trial_scales_at_solution) {
        if (subsystem->newton_solve(0, not_minimum_move) != 1)
            return 0;
        double moves = 0.0;
        for (std::size_t m = 0; m < places.size(); ++m) {
            solved[m] = place_of(*places[m]);
            perturb_geometry(*places[m], static_cast<double>(m % 10 + 1) * 0.1, scale);
            moves += squared_distance(place_of(*places[m]), solved[m]);
        }
        // A failed run left every member where it was drawn; the next start
        // is solved from there.
        if (subsystem->newton_solve(0, not_minimum_move) != 1)
            continue;
        double ends = 0.0;
        int unclear = 0;
        for (std::size_t m = 0; m < places.size(); ++m) {
            const member_place end = place_of(*places[m]);
            ends += squared_distance(end, solved[m]);
            const double move = largest_move(end, solved[m]);
            unclear += move > unclear_move_share * res_linear && !(move > res_linear);
        }
        // The run ends on the solutions nearest the moved places, no farther
        // from where it was moved than it was moved: at most twice as far from
        // the solution. Farther, it went on to another solution of the rows,
        // and the moves are made smaller.
        if (ends <= 4.0 * moves)
            return unclear == 0;
        for (numeric_geometry_entry& e : subsystem->members)
            if (e.node)
                e.node->reset_geometry_transform();
    }
    return 0;
}

int numeric_cluster_node::solve_from_smaller_trial_starts(int not_minimum_move)
{
    if (!subsystem || perturbs_members())
        return 0;
    for (const double scale : trial_retry_scales) {
        // The failed run left every member where it was drawn.
        int i = 1;
        for (numeric_geometry_entry& e : subsystem->members)
            if (e.node && e.node->perturb(i * 0.1, scale, 0) && ++i > 10)
                i = 1;
        const int c = subsystem->newton_solve(0, not_minimum_move);
        if (c)
            return c;
    }
    return 0;
}

void numeric_cluster_node::mark_under_defined()
{
    if (subsystem)
        subsystem->set_member_states(9, nullptr);
    status = 9;
    revive_constraints();
}

void numeric_cluster_node::revive_constraints()
{
    for_each_subsystem_term(subsystem, [](constraint_term* t) {
        if (t->constraint)
            t->constraint->revive();
    });
}

void numeric_cluster_node::spread_not_changed(int clear, g_node*)
{
    if (!subsystem)
        return;
    for (numeric_geometry_entry& e : subsystem->members)
        if (e.node && !e.node->is_distance_group()) {
            e.node->spread_not_changed(clear, nullptr);
            return;
        }
}

void numeric_cluster_node::spread_not_consistent()
{
    if (!subsystem)
        return;
    subsystem->set_member_states(5, nullptr);
    pointer_stack entries;
    for_each_subsystem_term(subsystem, [&](constraint_term* t) {
        d_node* d = t->constraint ? t->constraint->as_d_node() : nullptr;
        if (!d || !d->first_entry)
            return;
        const int first_in = subsystem->contains_geometry(d->first_g_node(), 0);
        const int second_in = subsystem->contains_geometry(d->second_g_node(), 0);
        if (first_in == second_in)
            return;
        entries.push(first_in ? d->first_entry : d->first_entry->partner);
    });
    spread_not_consistent_from(entries);
}

// overdefined_cluster_node

overdefined_cluster_node::overdefined_cluster_node(numeric_subsystem* s, g_node_list* placed,
                                                   g_node_list* dependent)
    : subsystem_cluster_node(s, placed)
{
    if (subsystem)
        subsystem->move_and_mark_dependent(dependent);
    own_members();
}

int overdefined_cluster_node::solve_cluster(int, int not_minimum_move, int moved_request)
{
    // The dependent rows may still hold together: the part is then solved in
    // the least-squares sense (every row within tolerance at the end) and
    // reported over defined as before; when they cannot all hold, the members
    // stay where they were and the constraints of the dependency are not
    // consistent. The marks come from the analysis's terms, which the solve
    // replaces: the first solve reads them and every later pass keeps what it
    // read (marked again from the solve's terms, every member and constraint
    // would read not changed).
    mark_under_defined();
    if (subsystem && subsystem->member_count() <= numeric_subsystem::dense_member_limit) {
        if (dependency_marks.empty()) {
            for (numeric_geometry_entry& e : subsystem->members)
                dependency_marks.push_back(e.node ? e.node->status : 0);
            for (numeric_constraint_entry& c : subsystem->constraints)
                dependency_marks.push_back(c.constraint ? c.constraint->status : 0);
        }
        const std::vector<int>& kept = dependency_marks;
        subsystem->set_member_states(7, nullptr);
        subsystem->solve_over_determined = 1;
        const int consistent = subsystem->newton_solve(0, not_minimum_move) == 1;
        subsystem->solve_over_determined = 0;
        std::size_t i = 0;
        // A part dependent throughout is over defined as a whole (3) when its
        // rows hold together, not consistent (5) when they cannot. Otherwise a
        // constraint outside the dependency (6) was solved with the rest when
        // they hold together (7), and is not changed when nothing moved.
        const int whole = subsystem->dependent_throughout;
        for (numeric_geometry_entry& e : subsystem->members)
            if (const int k = kept[i++]; e.node)
                e.node->status = whole ? (consistent ? 3 : 5) : k;
        for (numeric_constraint_entry& c : subsystem->constraints)
            if (const int k = kept[i++]; c.constraint)
                c.constraint->status = whole        ? (consistent ? 3 : 5)
                                       : consistent ? (k == 6 ? 7 : k)
                                                    : (k == 3 ? 5 : k);
    }
    if (moved_request)
        moved = 1;
    return 1;
}

void overdefined_cluster_node::mark_under_defined()
{
    if (subsystem)
        subsystem->mark_dependent(0);
    if (status == 7)
        status = 9;
}

/*
 * Classifies a rigid set by how its members are constrained, then either places the set whole or
 * hands it to a decomposition. analyse_freedoms reads the members' constraints and yields a code;
 * form_composites acts on it, closing the constraints and setting status 7, and solve_cluster
 * later turns such a set to its angle and leaves it at 9. The two kinds of copy stand in for nodes
 * and sets during solving, and merge_into dissolves a copy by passing its constraints on. Members
 * live in a linked list that these steps reorder and move between owners, so many loops run over a
 * snapshot of it.
 */
#include "model/set_g_node.h"

#include "model/set_members.h"

#include "constructive/constructions/dispatch.h"
#include "constructive/placement/one_constraint.h"
#include "constructive/resolve/resolve_analysis.h"
#include "geometry/geometry_moves.h"
#include "geometry/geometry_object_values.h"
#include "geometry/geometry_predicates.h"
#include "geometry/geometry_reports.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/graph_walk.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/r_node.h"
#include "model/radius_group.h"
#include "model/system_core.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/traversal_filter.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <algorithm>
#include <cmath>

using namespace set_members;

namespace {

// The member groups of the classification: up to three, each with its
// representative, whether that is free, and whether step 4 opened it.
struct member_groups {
    g_node* rep[3] = {};
    int rep_free[3] = {};
    int count = 0;
    int not_free = 0;  // groups whose representative is not free

    // Two members fall into one group when same_kind_and_label2 holds between them. limit lets the
    // caller look at fewer groups than are open; -1 means no match.
    int find(g_node* m, int limit) const
    {
        for (int i = 0; i < std::min(count, limit); ++i)
            if (rep[i]->same_kind_and_label2(m))
                return i;
        return -1;
    }
    // There is no bounds check, so the caller must make sure that count is below 3. not_free grows
    // here only for a representative that is not free, which keeps it a count of groups and not of
    // members.
    void open(g_node* m)
    {
        rep[count] = m;
        rep_free[count] = is_free(m);
        if (!rep_free[count])
            ++not_free;
        ++count;
    }
};

// Code 12: the lines among the members that count share the first line's
// parallel label, the others match the first non-line, and one exists.
int line_group_code(const std::vector<g_node*>& nodes)
{
    g_node* first_line = nullptr;
    g_node* first_other = nullptr;
    for (g_node* m : nodes) {
        if (!is_line(m) && m->is_fixed())
            return 0;
    }
    for (g_node* m : nodes) {
        if (!(is_line(m) || !m->is_fixed()))
            continue;
        // A fixed line counts even with nothing attached to it, whereas a free member counts only
        // if an unprotected constraint hangs on it.
        if (!(m->is_fixed() || has_unprotected(m)))
            continue;
        if (is_line(m)) {
            if (!first_line)
                first_line = m;
            else if (!first_line->same_parallel_label(m))
                return 0;
        } else {
            if (!first_other)
                first_other = m;
            else if (!first_other->same_kind_and_label2(m))
                return 0;
        }
    }
    // Lines alone do not make a line group: without a non-line that counts the answer is 0.
    return first_other ? 12 : 0;
}

}  // namespace

set_g_node::set_g_node(void* record, g_node_list* list) : g_node(record, list, 5) {}

set_g_node::set_g_node() = default;

set_g_node::~set_g_node()
{
    // The head is read afresh on each turn because removing a member changes the list.
    while (node_link* m = members.first())
        m->remove_and_delete();
}

std::vector<g_node*> set_g_node::member_nodes()
{
    std::vector<g_node*> out;
    members.for_each([&](node_link* m) { out.push_back(static_cast<g_node*>(m)); });
    return out;
}

// The callback cannot stop for_unprotected, so it keeps the first entry it is given and ignores
// later ones. When no member qualifies the result is null and *entry keeps its old value, which is
// why callers set it to null beforehand.
g_node* set_g_node::first_constrained_member(incidence_entry** entry)
{
    for (g_node* m : member_nodes()) {
        incidence_entry* found = nullptr;
        for_unprotected(m, [&](incidence_entry* e, d_node*) {
            if (!found)
                found = e;
        });
        if (found) {
            if (entry)
                *entry = found;
            return m;
        }
    }
    return nullptr;
}

void set_g_node::destroy()
{
    // The members go back into the set's own list and are destroyed with the
    // system (or by their own erase).
    if (node_list* own = list())
        members.move_all(*own);
    g_node::destroy();
}

void set_g_node::release_solver_data()
{
    // A set whose geometry is fixed is destroyed here instead of being reset, so control must
    // return at once and touch nothing of it afterwards.
    decompositions = 0;
    if (geometry_is_fixed()) {
        destroy();
        return;
    }
    g_node::release_solver_data();
    for (g_node* m : member_nodes()) {
        // Undoes the type change that make_copy applies to a circle that gets copied. The freedoms
        // depend on the type, so they are set again after it.
        if (m->kind() == geometry_type_circle_variant && m->geometry) {
            m->geometry->type = ZEM_CIRCLE;
            m->set_freedoms();
        }
        m->release_solver_data();
    }
}

// The return value is the number of freedoms taken and count the number left; together they make 3
// on each path. With fixed members worth 2 and 2, the sum 4 is cut to 3 and count is 0; with a
// single one worth 2, the result is 2 and count is 1.
int set_g_node::placement_freedoms(int& count)
{
    if (is_fixed() || is_frozen()) {
        count = 0;
        return 3;
    }
    if (members.empty()) {
        count = 3;
        return 0;
    }
    int sum = 0;
    for (g_node* m : member_nodes()) {
        if (!m->is_fixed())
            continue;
        sum += type_position_freedoms(m->kind());
        if (sum > 2)
            break;
    }
    sum = std::min(sum, 3);
    count = 3 - sum;
    return sum;
}

// Writes the code to the members only. The set's own status is left alone, so form_composites sets
// that separately.
int set_g_node::propagate_status(int code)
{
    members.for_each([code](node_link* m) { static_cast<g_node*>(m)->status = code; });
    return 0;
}

void set_g_node::classify_definition(int mode)
{
    g_node::classify_definition(mode);
    members.for_each([mode](node_link* m) { static_cast<g_node*>(m)->classify_definition(mode); });
}

int set_g_node::apply_drag(int, const transform2& t)
{
    // State 5 is the only one acted on and it becomes 6 at the end, so a second call for the same
    // drag does nothing and returns 0.
    if (drag_state() != 5)
        return 0;
    if ((is_fixed() || is_frozen()) && !has_fixed_member) {
        move_geometry(t);
    } else {
        g_node* partner = drag_partner();
        // The direction line, while it holds, is turned by the drag itself.
        if (partner && drag_data->flag)
            partner->update_geometry(t);
        // The members follow the drag only when the set is free, holds no fixed member, and either
        // the drag flag is set or there is no partner.
        if (fixing == FIXING_FREE && !has_fixed_member && (drag_data->flag || !partner)) {
            for (g_node* m : member_nodes()) {
                m->move_geometry(t);
                if (!m->is_fixed())
                    if (g_node* s = m->source_node())
                        s->move_geometry(t);
            }
            // The base version is called on purpose: the members were moved in the loop above, and
            // the set's own move_geometry would move them a second time.
            g_node::move_geometry(t);
        }
    }
    set_drag_state(6);
    return 1;
}

void set_g_node::assign_distance_level(int given, g_node* reference, int flag)
{
    if (is_fixed())
        return;
    // A level of -1 means not assigned yet. After that only a smaller level from another reference
    // is taken: at level 4, a given 2 replaces it and a given 5 is ignored. A null reference
    // passes this test as another one and becomes this set below.
    if (level != -1 && !(given < level && reference != this))
        return;
    if (!reference)
        reference = this;
    level = given;
    resolve_weight = 0.0;
    // The members get the same level as the set, not one more, since they share its position.
    for (g_node* m : member_nodes())
        m->assign_distance_level(given, reference, flag);
}

// Works in stages: the first scan counts constraints and gathers members into groups, the second
// drops or regroups angular constraints, and the rest chooses a code from the group count and the
// remaining angles and rings. The first scan changes nothing in the model, so the method can be
// called again, as resolve_node and form_composites both do.
int set_g_node::analyse_freedoms(g_node** out, int)
{
    if (out)
        *out = this;
    if (status == 2)
        return 0;
    if (members.empty())
        return 4;
    const int set_free = fixing == FIXING_FREE;
    const std::vector<g_node*> nodes = member_nodes();
    member_groups groups;
    int taken = 0;
    int angular = 0;
    int rings = 0;
    d_node* angular_constraint = nullptr;
    for (g_node* m : nodes) {
        const int free_member = is_free(m);
        // A free member with no active entry in either incidence list cannot affect the placement,
        // so it neither counts nor opens a group.
        if (free_member && active_count(m->incidence.get()) == 0 && active_count(m->second_incidence.get()) == 0)
            continue;
        int refused = 0;
        int unangular = 0;
        for_unprotected(m, [&](incidence_entry* e, d_node* d) {
            // The callback cannot end the iteration, so once a constraint is refused the remaining
            // ones are skipped by this test.
            if (refused)
                return;
            // A set that is not free accepts no unprotected constraint, and an equal radius is
            // refused whatever the set's state.
            if (!set_free || d->d_type == ZEM_EQUAL_RADIUS) {
                refused = 1;
            } else if (is_set_ring(d)) {
                if (ring_counts_as_internal(d))
                    ++rings;
                else
                    refused = 1;
            } else if (e->other_node() == this) {
                refused = 1;
            } else if (d->is_angular()) {
                ++angular;
                if (!angular_constraint)
                    angular_constraint = d;
            } else if (!m->can_merge(0)) {
                refused = 1;
            } else {
                // Only non-angular constraints add to taken and make a free member eligible for a
                // group; angular ones are merely counted.
                taken += d->freedom_count();
                unangular = 1;
            }
        });
        if (refused)
            return 0;
        if (active_count(m->second_incidence.get()))
            return 0;
        if (!((!free_member && set_free) || unangular))
            continue;
        // Only the first two groups are searched. A third group is a sign that the case is handled
        // by line_group_code, which compares the members itself.
        const int g = groups.find(m, 2);
        if (g >= 0) {
            // A member that is not free takes over as representative from a free one. not_free is
            // raised only on that change, so a group is counted once however many such members it
            // has.
            if (!free_member) {
                if (groups.rep_free[g])
                    ++groups.not_free;
                groups.rep[g] = m;
                groups.rep_free[g] = 0;
            }
        } else if (groups.count < 3) {
            // A third group opens only while taken is 0. Otherwise the scan ends here with two
            // groups, and the members after this one are not read.
            if (groups.count == 2 && taken > 0)
                break;
            groups.open(m);
        }
    }
    if (!set_free && groups.count > 0)
        return 0;
    int opened_second = 0;
    int no_line_group = 0;
    // An angle on a member that already belongs to a group needs no separate handling and drops
    // out of the count. With one group, a line outside it becomes the second group instead. For
    // example, a point group and one angle on a separate line give two groups and angular 0, which
    // leads to code 10 or, failing that merge, to 9.
    if (angular > 0 && groups.count <= 2) {
        int unmatched = 0;
        for (g_node* m : nodes)
            for_unprotected(m, [&](incidence_entry*, d_node* d) {
                if (!d->is_angular() || is_set_ring(d))
                    return;
                if (groups.find(m, groups.count) >= 0)
                    return;
                if (is_line(m) && groups.count == 1) {
                    groups.open(m);
                    opened_second = 1;
                    return;
                }
                ++unmatched;
                if (!is_line(m))
                    no_line_group = 1;
            });
        angular = unmatched;
    }
    // Nothing takes freedoms and no group is led by a free member, so the set can be placed whole.
    // This also covers a set with no groups at all.
    if (taken == 0 && angular == 0 && rings == 0 && groups.not_free >= groups.count)
        return 4;
    // Rings are handled only as a pair, with no angle left over and at most one group. Any other
    // number of rings yields 0.
    if (rings == 2)
        return angular == 0 && groups.count <= 1 ? 13 : 0;
    if (rings)
        return 0;
    if (groups.count == 0 && angular == 0)
        return 4;
    if (groups.count == 0 && angular == 1)
        return angular_constraint && angular_constraint->solver_flag == 0 ? 4 : 0;
    if (groups.count == 1) {
        g_node* rep = groups.rep[0];
        if (angular == 0)
            return rep->can_merge(0) ? 8 : 0;
        return is_line(rep) || rep->can_merge(1) ? 9 : 0;
    }
    if (groups.count == 2) {
        g_node* first = groups.rep[0];
        g_node* second = groups.rep[1];
        if (groups.rep_free[0] || groups.rep_free[1]) {
            if (angular == 0) {
                if (g_node::can_merge_with(first, second, 0, 1))
                    return 10;
                // Here the second group may exist only because the scan above opened it for a
                // line. The set can then still be treated as one group with an angle.
                return opened_second && (is_line(first) || first->can_merge(1)) ? 9 : 0;
            }
            return g_node::can_merge_with(first, second, 1, 1) ? 11 : 0;
        }
        return taken == 0 && angular == 0 ? 4 : 0;
    }
    // Reached with three groups, or with none and at least two unmatched angles. The flag matters
    // in the second case: an angle on something other than a line rules out a line group.
    if (no_line_group)
        return 0;
    return line_group_code(nodes);
}

int set_g_node::form_composites(g_node_list* solved, g_node_list* geometry_nodes, node_list* internal_d_nodes,
                                int* next_number)
{
    const int code = analyse_freedoms(nullptr, 1);
    // Code 4 goes straight to placement. Codes 8 to 13 try a decomposition first, and if that
    // makes nothing, the set may still be placed where it stands among other free sets; otherwise
    // 0 leaves it waiting.
    if (code != 4) {
        if (code >= 8 && code <= 13 && decompose(code, solved, geometry_nodes, internal_d_nodes))
            return 1;
        if (!places_whole_among_free_sets(code, solved))
            return 0;
    }
    solve_mark = 0;
    // Members with active constraints go to the front, in their order.
    const std::vector<g_node*> nodes = member_nodes();
    // Walking backwards while moving to the front keeps the order: from a, b, c, d with b and d
    // constrained, d moves first and then b, giving b, d, a, c. solve_cluster and
    // first_constrained_member both depend on which member comes first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (active_count((*it)->incidence.get()))
            (*it)->move_to_front();
    close_constraints(7);
    status = 7;
    propagate_status(7);
    if (solved)
        move_to_list(solved);
    // The set takes the current number and the counter moves on, so sets formed later get higher
    // numbers.
    if (next_number)
        sequence = (*next_number)++;
    notify_constraints(geometry_nodes);
    return 1;
}

// Only the first constrained member's first unprotected constraint is followed; the node at its
// far end is queued again because this set's placement may make it resolvable.
void set_g_node::notify_constraints(g_node_list* list)
{
    incidence_entry* e = nullptr;
    if (!first_constrained_member(&e) || !e)
        return;
    e->constraint->requeue_value_holder(list);
    if (g_node* far = e->other_node())
        requeue_resolvable(far, list);
}

int set_g_node::resolve_node(g_node** out, int)
{
    // The code is kept in solve_state, while the caller learns only whether it was 0.
    solve_state = analyse_freedoms(out, 1);
    return solve_state == 0 ? -1 : 0;
}

void set_g_node::close_constraints(int code)
{
    for (g_node* m : member_nodes())
        if (has_unprotected(m))
            m->close_constraints(code);
}

int set_g_node::solve_cluster(int, int, int flag)
{
    // A mark of -1 ends the solve at status 9 without moving anything. form_composites resets the
    // mark to 0 when it places a set whole.
    if (solve_mark == -1) {
        status = 9;
        return 1;
    }
    if (status == 0) {
        if (g_node* m = member_nodes().empty() ? nullptr : member_nodes().front())
            if (incidence_entry* e = active_count(m->incidence.get()) ? m->incidence->first_entry() : nullptr)
                e->constraint->status = 0;
    }
    if (status == 7) {
        // The set turns its first constrained member to the angle that
        // member's first constraint asks, about the member's own position:
        // turned about the two lines' meeting point instead, a set drawn
        // nearly parallel to its partner would be carried far from where it
        // is drawn, and whatever places it next would find another solution
        // than the one nearest the sketch.
        incidence_entry* e = nullptr;
        d_node* angle = nullptr;
        if (first_constrained_member(&e) && e)
            if (d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr; d && d->is_angular())
                angle = d;
        if (angle) {
            placement_constraint r = record_of_entry(e);
            if (r.moving && r.solved) {
                // When no target can be worked out, the dimension's own value is used, or 0 if the
                // constraint has no dimension.
                if (!constraint_target_value(e, r.value))
                    r.value = r.dimension ? r.dimension->value() : 0.0;
                transform2 t;
                const vector2 pivot = position_of(*r.moving);
                // An identity transform is skipped, so incremental_flag is not set when the set
                // already stands at the asked angle.
                if (place_at_angle(r, t, &pivot) && !t.is_identity()) {
                    move_geometry(t);
                    if (flag)
                        incremental_flag = 1;
                }
            }
        }
    }
    mark_under_defined();
    return 1;
}

// Only status 7 changes, to 9, so a result already recorded for the set or a member is kept.
void set_g_node::mark_under_defined()
{
    if (status == 7)
        status = 9;
    members.for_each([](node_link* m) {
        auto* g = static_cast<g_node*>(m);
        if (g->status == 7)
            g->status = 9;
    });
}

// has_fixed_member is a stored answer that the drag, perturb and anchor methods rely on. It must
// be refreshed here whenever members or their fixing change.
void set_g_node::prepare_members()
{
    has_fixed_member = 0;
    members.for_each([this](node_link* m) {
        if (static_cast<g_node*>(m)->is_fixed())
            has_fixed_member = 1;
    });
}

namespace {

// The walk body of a set: every member, then the members array, then the
// node the set copies.
class set_walk : public walk_step {
public:
    set_walk(set_g_node* set, traversal_filter* filter) : set_(set), filter_(filter) { members_.start(&set->members); }

    // The phases run in order and fall through when one is exhausted, so a single call can pass
    // from the last member to the source node. A result of 0 means the walk is over and leaves out
    // untouched.
    int next(walk_descent& out) override
    {
        if (phase_ == 0) {
            if (node_link* m = members_.take()) {
                out.node = static_cast<g_node*>(m);
                return 1;
            }
            phase_ = 1;
        }
        if (phase_ == 1) {
            // The g_node:: prefix is needed because the set's own member list hides the base array
            // of the same name. The array ends at a null pointer, and the index moves on before
            // the filter is asked, so a rejected node is not offered again.
            while (set_->g_node::members && set_->g_node::members[array_]) {
                g_node* m = set_->g_node::members[array_++];
                if (!filter_ || filter_->follow_member(m)) {
                    out.node = m;
                    return 1;
                }
            }
            phase_ = 2;
        }
        if (phase_ == 2) {
            // The phase is advanced before the source is tried, so it is offered at most once.
            phase_ = 3;
            if (g_node* s = set_->source_node())
                if (!filter_ || filter_->follow_linked(set_)) {
                    out.node = s;
                    return 1;
                }
        }
        return 0;
    }

private:
    set_g_node* set_;
    traversal_filter* filter_;
    list_cursor members_;
    int phase_ = 0;
    int array_ = 0;
};

}  // namespace

std::unique_ptr<walk_step> set_g_node::begin_walk(traversal_filter* filter, incidence_entry*, std::uint32_t bits)
{
    if (traverse_marked(filter, bits))
        return nullptr;
    return std::make_unique<set_walk>(this, filter);
}

// One transform goes to the members and to the set's own geometry, which keeps their positions
// relative to each other.
void set_g_node::move_geometry(const transform2& t)
{
    members.for_each([&t](node_link* m) { static_cast<g_node*>(m)->move_geometry(t); });
    g_node::move_geometry(t);
}

void set_g_node::reset_geometry_transform()
{
    members.for_each([](node_link* m) { static_cast<g_node*>(m)->reset_geometry_transform(); });
    g_node::reset_geometry_transform();
}

int set_g_node::perturb(double step, double scale, int)
{
    // A fixed member would be carried along by the common transform, so such a set is not
    // perturbed and 0 is returned.
    if (fixing != FIXING_FREE || has_fixed_member)
        return 0;
    transform2 t;
    make_perturbation(step, scale, t, nullptr, nullptr);
    move_geometry(t);
    return 1;
}

// mode says how many step values are used: x, then y, then rotation. step must hold that many, up
// to three. With mode 3, a step of 1, 2, 0.5 and a scale of 10, the set turns by 0.05 radians
// about its centre and shifts by (1, 2).
void set_g_node::apply_freedom_step(const double* step, int mode)
{
    auto* entry = static_cast<numeric_geometry_entry*>(numeric_entry);
    geometry_variables* variables = entry ? entry->variables : nullptr;
    if (!variables || !step)
        return;
    const vector2 shift(mode > 0 ? step[0] : 0.0, mode > 1 ? step[1] : 0.0);
    transform2 t;
    if (mode > 2) {
        const double angle = step[2] / variables->scale;
        t.rotate_about(variables->centre, std::sin(angle), std::cos(angle));
    }
    t.translate(shift);
    move_geometry(t);
    // The centre is the pivot of the rotation, which leaves it in place, so only the shift is
    // added. Without this the next step would turn about an outdated point.
    variables->centre = vector2(variables->centre.x + shift.x, variables->centre.y + shift.y);
}

void set_g_node::restore_members()
{
    for (g_node* m : member_nodes()) {
        if (!m->source_node() && !m->identical_representative())
            continue;
        g_node* rep = m->representative();
        if (!rep || rep == m)
            continue;
        // Where a member stands for another node, that node is put into the set's list. The loop
        // runs over a snapshot because the list grows meanwhile.
        rep->node_link::move_to_list(&members, nullptr);
        if (m->is_frozen() && rep->fixing == FIXING_FREE)
            rep->fixing = FIXING_FROZEN;
    }
}

void set_g_node::pass_status_to_members()
{
    int code = reported_status;
    // A fixed or frozen set does not pass on its reported status. Status 1 reaches the members as
    // over-defined, 6 as not changed, and other values are not passed on.
    if (is_fixed() || is_frozen()) {
        if (status == 1)
            code = G_OVER_DEFINED;
        else if (status == 6)
            code = G_NOT_CHANGED;
        else
            return;
    }
    if (code == G_WELL_DEFINED || code == G_UNDER_DEFINED)
        return;
    for (g_node* m : member_nodes()) {
        m->combine_status(code);
        if (m->source_node())
            if (g_node* rep = m->representative())
                rep->combine_status(code);
    }
}

void set_g_node::rebuild_member_patterns()
{
    for (g_node* m : member_nodes()) {
        d_node* ring = nullptr;
        for_each_active_entry(m->incidence.get(), [&](incidence_entry* e) {
            d_node* d = d_at(e);
            if (!ring && d && is_set_ring(d))
                ring = d;
        });
        if (!ring)
            continue;
        // A first ring of another type ends the search for the whole set, not only for this
        // member.
        if (ring->d_type != 18)
            return;
        if (ring_in_merged_node(ring)) {
            undo_ring(ring, static_cast<g_node_list*>(list()));
            // At most one merged node is undone per call.
            return;
        }
    }
}

void set_g_node::anchor_fixed_member(g_node_list* nodes, node_list* constraints)
{
    if (!has_fixed_member)
        return;
    g_node* fixed = nullptr;
    int count = 0;
    for (g_node* m : member_nodes())
        if (m->is_fixed()) {
            fixed = m;
            ++count;
        }
    // Only a single fixed member is anchored; with two or more, nothing is done.
    if (count != 1 || !fixed)
        return;
    const int k = fixed->kind();
    if (k == ZEM_POINT || k == ZEM_LINE || k == ZEM_CIRCLE)
        fixed->make_identical_proxy(nodes, constraints);
}

int set_g_node::note_change(int new_level)
{
    // The level is stored before the members are visited, so a node reached again during the same
    // change returns at once.
    if (change_level == new_level)
        return 0;
    change_level = new_level;
    report_cleared_status();
    if (frustum_geometry* g = frustum())
        g->first_transform.set_identity();
    for (g_node* m : member_nodes())
        m->note_change(new_level);
    return 0;
}

// Copies

template <class Base>
void copy_part<Base>::combine_reported_status(int code)
{
    g_node* rep = representative();
    if (this->is_frozen() && rep && rep->fixing == FIXING_FREE)
        rep->combine_status(G_FROZEN);
    if (!source)
        return;
    source->combine_reported_status(code);
    // The source's status is read after the code was combined into it, so the owner receives the
    // combined result. Fixed and frozen are not passed to the owner.
    if (g_node* owner = this->owner_node())
        if (source->reported_status != G_FIXED && source->reported_status != G_FROZEN)
            owner->combine_status(source->reported_status);
}

template <class Base>
int copy_part<Base>::same_root(g_node* node)
{
    // node must not be null, which both merge_into methods check first. If A copies S and B copies
    // A, both chains end at S and the two count as copies of one source.
    if (node == source)
        return 1;
    g_node* mine = this;
    while (g_node* s = mine->source_node())
        mine = s;
    g_node* theirs = node;
    while (g_node* s = theirs->source_node())
        theirs = s;
    return mine == theirs;
}

template <class Base>
void copy_part<Base>::pass_frozen(g_node* node)
{
    g_node* rep = representative();
    if (this->is_frozen() && rep && rep->fixing == FIXING_FREE && !node->is_frozen())
        node->fixing = FIXING_FROZEN;
}

// The header declares these two instantiations extern and the bodies are defined only here, so a
// copy_part over another base needs its own line in both places.
template class copy_part<g_node>;
template class copy_part<set_g_node>;

namespace {

// Set copies pass 0 for all_labels and so do not take the equal-radius and fifth labels.
void copy_fields(g_node* copy, g_node* source, int all_labels)
{
    copy->identical_label = source->identical_label;
    copy->parallel_label = source->parallel_label;
    copy->concentric_label = source->concentric_label;
    if (all_labels) {
        copy->equal_radius_label = source->equal_radius_label;
        copy->fifth_label = source->fifth_label;
    }
    copy->level = source->level;
    copy->resolve_weight = source->resolve_weight;
}

// Hands the entries of from over to to: rigid constraints between simple
// ends and internal parallels between identical nodes are erased, every
// other entry moves.
void hand_over_entries(g_node* from, g_node* to, node_list* main_constraints)
{
    // The entries are gathered first because erasing a constraint or moving an entry changes the
    // list being read.
    std::vector<incidence_entry*> entries;
    for_each_entry(from->incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
    for (incidence_entry* e : entries) {
        d_node* d = d_at(e);
        if (d && !e->hidden && d->both_ends_simple()) {
            d->erase();
            continue;
        }
        if (d && d->d_type == ZEM_PARALLEL && d->list() != main_constraints) {
            g_node* a = d->first_g_node();
            g_node* b = d->second_g_node();
            if (a && b && a->same_identical_label(b)) {
                d->erase();
                continue;
            }
        }
        e->move_to(to);
    }
}

}  // namespace

std::vector<g_node*> rigid_group(g_node* g)
{
    std::vector<g_node*> out;
    node_mark mark;
    // Without a mark the group comes back empty, and copy_node::merge_into then finds no partners
    // and destroys nothing.
    if (!mark.held())
        return out;
    pointer_stack stack;
    g->collect_rigid_set(mark.bit(), &stack);
    g->collect_rigid_set(mark.bit(), nullptr);
    mark.release();
    for (int i = 0; i < stack.count(); ++i) {
        void* p = nullptr;
        stack.get(p, i);
        out.push_back(static_cast<g_node*>(p));
    }
    return out;
}

copy_node::copy_node(g_node* source_, g_node_list* list)
{
    source = source_;
    if (list)
        node_link::move_to_list(list, nullptr);
    frustum_geometry* g = source_ ? source_->frustum() : nullptr;
    // With no source, or a source without geometry, the copy is set up with type none. Labels and
    // drag state are still copied if there is a source.
    if (g)
        init(g, source_->kind(), 0, 1);
    else
        init(nullptr, geometry_type_none, 0, 0);
    touched = 0;
    reset_for_evaluation();
    if (!source_)
        return;
    copy_fields(this, source_, 1);
    if (const int state = source_->drag_state()) {
        make_drag_data();
        set_drag_state(state == 4 ? 3 : state);
    }
}

void copy_node::merge_into(g_node* node)
{
    if (!node || node == this || !same_root(node))
        return;
    pass_frozen(node);
    // The core and both groups are fetched before the loop, because this copy may be destroyed
    // inside it.
    system_core* core = system();
    node_list* main_constraints = core ? &core->d_node_list : nullptr;
    std::vector<g_node*> mine = rigid_group(this);
    const std::vector<g_node*> theirs = rigid_group(node);
    g_node* last_match = nullptr;
    // This copy itself was gathered first: it is handled last.
    for (auto it = mine.rbegin(); it != mine.rend(); ++it) {
        g_node* m = *it;
        g_node* partner = nullptr;
        for (g_node* t : theirs)
            if (t != m && t->representative() == m->representative()) {
                partner = t;
                break;
            }
        if (!partner)
            continue;
        // The constraints must move before m is destroyed below, or they would not reach the
        // partner.
        hand_over_entries(m, partner, main_constraints);
        if (r_node* link = m->radius_group_link())
            if (radius_group_node* group = link->radius_group())
                group->drop_member(link);
        if (g_node* s = m->source_node())
            s->remove_member(m);
        // Copies made of m now take the partner as their source and are registered there, so they
        // do not point at a destroyed node.
        for (int i = 0; m->g_node::members && m->g_node::members[i]; ++i) {
            m->g_node::members[i]->set_source(partner);
            partner->add_member(m->g_node::members[i]);
        }
        m->free_members();
        last_match = partner;
        m->destroy();
    }
    // Nothing of this copy may be used from here on: it may be gone.
    if (last_match && last_match->kind() == ZEM_LINE) {
        // Moved constraints can close a loop of parallel links among lines. The first pass reports
        // such a cycle, and the links are consolidated only after the mark has been released.
        node_mark classes;
        if (classes.held()) {
            const int cycle = last_match->mark_parallel_class(classes.bit(), 0);
            last_match->mark_parallel_class(classes.bit(), 1);
            classes.release();
            if (cycle)
                last_match->consolidate_parallel_links(0);
        }
    }
}

set_copy_node::set_copy_node(g_node* source_, g_node_list* list)
{
    source = source_;
    if (list)
        node_link::move_to_list(list, nullptr);
    frustum_geometry* g = source_ ? source_->frustum() : nullptr;
    if (g)
        init(g, 5, 0, 1);
    else
        init(nullptr, geometry_type_none, 0, 0);
    touched = 0;
    reset_for_evaluation();
    if (!source_)
        return;
    copy_fields(this, source_, 0);
    if (::member_list* from = source_->member_list()) {
        std::vector<g_node*> constrained;
        from->for_each([&](node_link* n) {
            auto* m = static_cast<g_node*>(n);
            // Members whose active edges are all flagged get no copy.
            if (!m->all_active_edges_flagged())
                constrained.push_back(m);
        });
        // Each copy goes to the front of the list, so the copies end up reversed: constrained
        // members a, b, c give c, b, a.
        for (g_node* m : constrained)
            m->make_copy(&members);
    }
    // Must come after the copies exist, since it looks through them for a fixed one.
    prepare_members();
}

// The copied members belong to this copy alone, so they are destroyed with it and not handed back
// to the list as a set's own members are. Calling g_node::destroy directly skips that handing
// back.
void set_copy_node::destroy()
{
    while (node_link* m = members.first())
        static_cast<g_node*>(m)->destroy();
    g_node::destroy();
}

void set_copy_node::merge_into(g_node* node)
{
    if (!node || node == this || !same_root(node))
        return;
    pass_frozen(node);
    std::vector<incidence_entry*> entries;
    for_each_entry(incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
    for (incidence_entry* e : entries)
        e->move_to(node);
    // The source must drop this copy from its members before the copy is destroyed, or it would
    // keep a pointer to it.
    if (source)
        source->remove_member(this);
    for (int i = 0; g_node::members && g_node::members[i]; ++i) {
        g_node::members[i]->set_source(node);
        node->add_member(g_node::members[i]);
    }
    free_members();
    // Each member copy merges into the member it was made from, not into one of node's members.
    // The snapshot is needed because merging can remove copies from the list.
    for (g_node* m : member_nodes())
        if (g_node* s = m->source_node())
            m->merge_into(s);
    destroy();
}

g_node* g_node::make_copy(g_node_list* list)
{
    auto* copy = new copy_node(this, list);
    add_member(copy);
    const int k = kind();
    if (k == ZEM_CIRCLE || k == geometry_type_circle_variant) {
        // A copied circle and its original both take the variant type, and their freedoms are set
        // again to match. A fixed original keeps its type. set_g_node::release_solver_data turns
        // the variant back into a circle for a set's members.
        copy->geometry->type = geometry_type_circle_variant;
        copy->set_freedoms();
        if (!is_fixed() && geometry) {
            geometry->type = geometry_type_circle_variant;
            set_freedoms();
        }
    }
    return copy;
}

// Placement of one geometry node from its constraints, the comparison of its
// two placements, the status marks and the reports to the application.

#include "analysis/analysis_services3.h"
#include "interface/system_context3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/r_node3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/traversal_filters3.h"
#include "model/wrap_periodic.h"
#include "placement/carriers3.h"
#include "placement/kit_tolerances3.h"
#include "placement/member_rules3.h"
#include "placement/placement_set.h"

#include <cmath>
#include <vector>

// Gates a node before placing it: only status 7 goes on to placement, and the early exits answer
// 1. The status is read after attach_group_ends, so the test sees whatever that call leaves.
int g_node::evaluate(int seed, int option)
{
    if (skip_evaluation() || (!is_active_member() && branch_code == -2))
        return 1;
    attach_group_ends();
    if (status() != 7)
        return 1;
    // A fixed node, a passive member or a proxy standing where a held member
    // stands is never placed: its status stays.
    if (!is_active_member() && (is_fixed() || is_passive_member() || proxy_of_held_member(this)))
        return 1;
    // An active member is placed by its owning set, other nodes by place_node. A negative answer
    // is passed back without mark_placed.
    const int result = is_active_member() ? owning_set()->place_member(this, seed, option) : place_node(seed, option);
    if (result >= 0)
        mark_placed();
    return result;
}

// Collects the first degree entries of the incidence list into a placement set, solves it, then
// checks the constraints against the result. Entries beyond degree take no part in the solution
// but are still reached by the closing check.
int g_node::place_node(int seed, int option)
{
    if (is_fixed() || is_passive_member())
        return 1;
    // Must run before set.init, which takes branch_code as an argument.
    choose_direction_sense();
    placement_set set;
    set.init(&geometry, placement_set::max_entries, radius_node ? 0 : 1, branch_code);
    int n = 0;
    for (incidence_entry3_iterator it(incidence()); it.current() && n < degree; it.next(), ++n) {
        incidence_entry3* e = it.current();
        set.add_d_node(this, d_node::far_end(e), e->constraint, e, 1, nullptr);
    }
    // A value that cannot be read is no value of 0: the node cannot be placed.
    if (set.unreadable)
        return -1;
    // Seeding moves the geometry itself, so it comes before the solve and needs the filled set to
    // know the neighbours.
    if (seed)
        seed_from_neighbours(set);
    switch (placement_solve(set)) {
    case 0:
        break;
    // Case 1 falls back to the numerical system over the same first degree entries, in list order;
    // a failure there answers -1, not -2.
    case 1: {
        pointer_stack3 entries;
        n = 0;
        for (incidence_entry3_iterator it(incidence()); it.current() && n < degree; it.next(), ++n)
            entries.push(it.current());
        if (!place_numerically(entries, option))
            return -1;
        break;
    }
    case 2:
    case 3:
        return -1;
    case 4:
    case 5:
    case 6:
        return -2;
    default:
        break;
    }
    bool inconsistent = false;
    // Visits the whole list even after a contradiction is found, so check_pair runs on each
    // eligible constraint. One result of 2 with the ends still suspended afterwards is enough for
    // -2.
    incidence().for_each([&](node_link* l) {
        auto* e = static_cast<incidence_entry3*>(l);
        d_node* d = e->constraint;
        if (d->solved || e->state == entry_detached || d->status() == 1 || !d->ends_suspended())
            return;
        if (d->check_pair(nullptr, nullptr) == 2 && d->ends_suspended())
            inconsistent = true;
    });
    return inconsistent ? -2 : 1;
}

// Sets the lowest bit of branch_code from the sign of a known angle. Two patterns among the first
// degree entries qualify: two perpendiculars without an angle, or one angle with one
// perpendicular. For other patterns, or an angle that cannot be read, branch_code stays as it was.
void g_node::choose_direction_sense()
{
    incidence_entry3* p1 = nullptr;
    incidence_entry3* p2 = nullptr;
    incidence_entry3* angle = nullptr;
    bool angle_first = false;
    int n = 0;
    for (incidence_entry3_iterator it(incidence()); it.current() && n < degree; it.next(), ++n) {
        incidence_entry3* e = it.current();
        const int k = e->constraint->kind();
        if (k == ZEM3_PERPENDICULAR) {
            if (!p1) {
                p1 = e;
            } else if (!p2) {
                p2 = e;
            } else {
                return;  // a third perpendicular
            }
        } else if (k == ZEM3_ANGLE) {
            if (angle)
                return;  // a second angle
            angle = e;
            angle_first = !p1;
        }
    }
    d_node* d = nullptr;
    g_node* x = nullptr;
    if (p1 && p2 && !angle) {
        // With two perpendiculars the angle is not on this node: it is looked up between the rigid
        // classes of the two far ends, and its axis must lie in this node's class.
        const pair_table* t = current_context3().pairs;
        d = t ? t->pair_constraint(d_node::far_end(p1)->geometry.class_number(),
                                   d_node::far_end(p2)->geometry.class_number())
              : nullptr;
        x = d ? d->angle_axis() : nullptr;
        if (!d || !x || !x->same_rigid_class(*this))
            return;
    } else if (angle && p1 && !p2) {
        if (!d_node::far_end(angle)->classes_paired(*d_node::far_end(p1)))
            return;
        d = angle->constraint;
        x = d->angle_axis();
        if (!x || !x->same_rigid_class(*d_node::far_end(p1)))
            return;
    } else {
        return;
    }
    double value = 0.0;
    if (!d->value_with_help(value))
        return;
    const double ang = res_angular3();
    // The tolerance makes an angle of zero, or one just below it, count as positive, so rounding
    // noise does not switch the branch.
    bool s = wrap_periodic(value, -kvo_pi, kvo_pi, ang) > -ang;
    g_node* far1 = d_node::far_end(p1);
    auto differs = [](const g_node* a, const g_node* b) { return a->geometry.label(4) != b->geometry.label(4); };
    if (!p2) {
        // Each reversal met from here on flips the sense once, so two cancel. Example: a positive
        // angle gives true; if the perpendicular is listed before the angle it becomes false, and
        // with no further flip the low bit ends as 1.
        if (!angle_first)
            s = !s;
        if (!same_rigid_class(*d->first_own()))
            s = !s;
        if (differs(x, far1))
            s = !s;
    } else {
        g_node* e1 = d->first_own();
        g_node* e2 = d->second_own();
        // Pairs the angle's ends with the perpendiculars in the order p1, p2. Exchanging the ends
        // reverses the sign of the angle, hence the flip with the swap.
        if (!e1->same_rigid_class(*far1)) {
            std::swap(e1, e2);
            s = !s;
        }
        if (differs(e1, far1))
            s = !s;
        if (differs(e2, d_node::far_end(p2)))
            s = !s;
        if (differs(x, this))
            s = !s;
    }
    // Replaces only the low bit and keeps the rest of the code: 3 becomes 2 when s is true and
    // stays 3 when it is false.
    branch_code = branch_code / 2 * 2 + (s ? 0 : 1);
}

// Moves the node along with its neighbours to give the solver a nearby start. At most two motions
// are gathered, from constraints other than angles, radii, parallels and perpendiculars; one is
// applied whole, two are applied as their midway motion.
void g_node::seed_from_neighbours(const placement_set& set)
{
    std::vector<rigid_transform3> motions;
    for (int i = 0; i < set.count && motions.size() < 2; ++i) {
        const int k = set.constraint_kind(i);
        if (k == ZEM3_ANGLE || k == ZEM3_RADIUS || k == ZEM3_PARALLEL || k == ZEM3_PERPENDICULAR)
            continue;
        geometry_cache3* other = set.other(i);
        g_node* neighbour = nullptr;
        int m = 0;
        for (incidence_entry3_iterator it(incidence()); it.current() && m < degree; it.next(), ++m)
            if (&d_node::far_end(it.current())->geometry == other)
                neighbour = d_node::far_end(it.current());
        node_base3* rn = neighbour ? neighbour->represented_node() : nullptr;
        node_base3* rt = represented_node();
        // A neighbour represented by a fixed node contributes a default motion even if its
        // geometry has a transform, unless this node is represented by a fixed one too.
        if (rn && rn->is_fixed() && !(rt && rt->is_fixed())) {
            motions.emplace_back();
        } else if (const rigid_transform3* t = other ? other->current_transform() : nullptr) {
            motions.push_back(*t);
        } else {
            motions.emplace_back();
        }
    }
    if (motions.empty())
        return;
    if (motions.size() == 1) {
        apply_transform(motions[0]);
        return;
    }
    rigid_transform3 mid;
    mid.set_midway(motions[0], motions[1]);
    if (!mid.is_identity())
        apply_transform(mid);
}

// Answers 1 only when the system passes its check and solves. A failed check returns before any
// status is set; a failed solve sets 5.
int g_node::place_numerically(pointer_stack3& entries, int)
{
    list_equation_system system(this, &entries, nullptr);
    double value = 0.0;
    if (system.check(&value) != 1)
        return 0;
    if (system.solve()) {
        system.set_status(9);
        return 1;
    }
    system.set_status(5);
    return 0;
}

// Runs only the check of the system built from the list; nothing is solved here.
int g_node::solve_with(node_list_holder3* list, double* value)
{
    list_equation_system system(this, nullptr, list);
    return system.check(value) == 1 ? 1 : 0;
}

int g_node::measure_pair(const g_node* a, const g_node* b, unit_vector3& out, int strict)
{
    // Along the common normal of two skew axes, or across two parallel ones.
    const line3 la(a->geometry.position(), a->geometry.direction());
    const line3 lb(b->geometry.position(), b->geometry.direction());
    vector3 ca, cb;
    if (la.closest_points(ca, cb, lb)) {
        const vector3 join = cb - ca;
        if (join.length() >= res_linear3()) {
            out.set_normalised(join);
            return 1;
        }
        // The axes meet, so there is no joining vector to normalise. Unless strict, the normal of
        // both directions serves instead: for axes along x and y it lies along z.
        if (strict)
            return 0;
        out.set_normalised(cross3(la.direction, lb.direction));
        return 1;
    }
    vector3 across;
    a->geometry.separation_to(across, b->geometry);
    // Parallel axes that coincide have no direction between them; this answers 0 whatever strict
    // says, and out is left unset.
    if (across.length() < res_linear3())
        return 0;
    out.set_normalised(across);
    return 1;
}

// Compares the node's placements at set levels 1 and 2: status 8 when they coincide, 9 when they
// differ. An unplaced node keeps its status and gets only an underdefined value.
void g_node::classify_placement()
{
    if (is_engine_node()) {
        set_status(8);
        return;
    }
    const bool directed_or_set = has_kind(directed_kinds3) || kind() == ZEM3_SET;
    if (!placed) {
        underdefined_value = directed_or_set ? 8 : 0;
        return;
    }
    engine_context3& context = current_context3();
    set_level_guard3 level;
    // The copy answers at level 1 with the second placement.
    context.set_level = 2;
    geometry_cache3 copy;
    copy.copy(geometry);
    const rigid_transform3 second = *geometry.current_transform();
    const double second_scale = geometry.current_scale();
    context.set_level = 1;
    // The level 2 motion and scale go into the copy's first slot, so that with the level back at 1
    // both geometries are read at the same level yet show different placements.
    copy.set_transforms[0] = second;
    copy.scale[0] = second_scale;
    set_status(geometry.coincides_with(0, copy, 0) ? 8 : 9);
    // Only a change of direction counts here: a directed node that merely shifted gets 0, one that
    // turned gets 8.
    if (has_kind(directed_kinds3))
        underdefined_value = geometry.direction().equals(copy.direction()) ? 0 : 8;
    else
        underdefined_value = 0;
}

void g_node::spread_not_changed(int argument)
{
    if (is_settled())
        set_status(9);
    not_changed_filter3 filter(argument);
    visit(&filter, nullptr, 0);
    visit_marked(&filter);
}

// Evens out status between this node and the one representing it, then derives the status of each
// second-list constraint from its two ends.
void g_node::settle_second_list()
{
    node_base3* r = represented_node();
    if (r && r != this) {
        if (is_settled() && r->status() == 2)
            lower_status(2);
        else if (!is_settled())
            r->lower_status(2);
    }
    second_holder().for_each([&](node_link* l) {
        auto* e = static_cast<incidence_entry3*>(l);
        d_node* d = e->constraint;
        if (d->set_aside || d->both_ends_fixed() || d->common_set())
            return;
        g_node* f = d_node::far_end(e);
        // Asked again after the step above, which may have lowered this node. Both ends settled
        // and placed give 7; both settled but not both placed, or just one settled, give 6;
        // neither settled gives 1.
        const bool both_settled = is_settled() && f->is_settled();
        if (both_settled && is_placed() && f->is_placed())
            d->set_status(7);
        else if (both_settled || is_settled() != f->is_settled())
            d->set_status(6);
        else
            d->set_status(1);
    });
}

void g_node::report_status_and_motion()
{
    if (is_engine_node())
        return;
    // The status is reported only on a change, the motion on every call.
    if (reported() != previous_reported())
        geometry.report_g_status(previous_reported(), reported());
    geometry.report_motion();
}

// Inverts the motion of the current set level in place and answers that level, even when there is
// no transform; an engine node answers 0.
int g_node::invert_set_transform()
{
    if (is_engine_node())
        return 0;
    if (rigid_transform3* t = geometry.current_transform()) {
        rigid_transform3 inverse;
        inverse.set_inverse(*t);
        *t = inverse;
        const int level = current_context3().set_level;
        double& scale = geometry.scale[level - 1];
        // A scale within tolerance of 1 is left alone; otherwise it becomes its reciprocal, for
        // example 2 becomes 0.5.
        if (std::fabs(scale - 1.0) > res_angular3())
            scale = 1.0 / scale;
    }
    return current_context3().set_level;
}

void g_node::output_results()
{
    const std::int32_t p = public_status();
    // Only a change into or out of fixed is reported here; other status changes pass without a
    // report.
    if ((p == ZEM3_G_FIXED || reported() == ZEM3_G_FIXED) && p != reported()) {
        geometry.report_g_status(reported(), p);
        set_reported(p);
        commit_reported();
    }
    if (underdefined_value != previous_underdefined_value)
        geometry.report_underdefined_status(previous_underdefined_value, underdefined_value);
    pointer_stack3 constraints;
    // The two conditions overlap: a fixed node in a set reports its first list only, a free node
    // outside a set its second only, and the other two combinations report both.
    if (is_fixed() || owning_set())
        incidence().for_each([&](node_link* l) { constraints.push(static_cast<incidence_entry3*>(l)->constraint); });
    if (!is_fixed() || !owning_set())
        second_holder().for_each(
            [&](node_link* l) { constraints.push(static_cast<incidence_entry3*>(l)->constraint); });
    void* c = nullptr;
    // Reporting waits until the constraints are on the stack, so report_status does not run while
    // a list is being walked.
    while (constraints.pop(&c))
        static_cast<d_node*>(c)->report_status();
    if (suspended_radius_node)
        suspended_radius_node->report_status();
    else if (radius_node)
        radius_node->report_status();
}

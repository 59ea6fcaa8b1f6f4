/*
 * Manages sets of geometries that move as one body, and the merging of such sets during an
 * evaluation. Memberships and join ends are records in lists that keep the active ones in front
 * with a count of them, so a walk can stop at the first inactive record. A merged set absorbs the
 * records of its sources, while each membership remembers its home set; dissolve and release use
 * that to send members back. Joins that fall inside a merged set are set aside with both ends
 * inactive, and reopen_join undoes this. Motions go from a set to its members, and from a merged
 * set to the sets it was built from.
 */
#include "model/set_g_node3.h"

#include "analysis/analysis_services3.h"
#include "interface/system_context3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/node_mark3.h"
#include "placement/derived_geometry3.h"
#include "placement/rigid_transform3.h"

#include <vector>

// Answers a copy of the list, so a caller can move or destroy sets while going through the result.
std::vector<set_g_node3*> sets_in_list3(const node_list3& list)
{
    std::vector<set_g_node3*> out;
    set_iterator3 it(list);
    for (set_g_node3* s = it.first(); s; s = it.next())
        out.push_back(s);
    return out;
}

namespace {

// Who belongs to a set, and actively, is what walks through the set find.
void touch_set(set_record_holder3* holder)
{
    if (holder && holder->owner)
        cluster_motions3::touch(holder->owner->geometry);
}

}  // namespace

set_record3::set_record3(set_record_holder3* holder) : node_link3(holder, nullptr)
{
    ++holder->active_count;
    touch_set(holder);
}

void set_record3::remove_and_delete()
{
    // The holder is read off the list the record is in, so the touch and the count come before the
    // base call unlinks it.
    touch_set(holder());
    if (active)
        --holder()->active_count;
    node_link3::remove_and_delete();
}

void set_record3::activate()
{
    touch_set(holder());
    // Active records must stand before the inactive ones, since the walks over members stop at the
    // first inactive record. The count changes only on a real change of state, so activating twice
    // counts once.
    relink();
    if (!active)
        ++holder()->active_count;
    active = 1;
}

void set_record3::deactivate()
{
    touch_set(holder());
    // Going to the end keeps the inactive records behind the active ones.
    rotate_to_end();
    if (active)
        --holder()->active_count;
    active = 0;
}

void set_record3::move_to(set_record_holder3* to)
{
    touch_set(holder());
    touch_set(to);
    // An active record is taken off the old holder's count while holder() still names it and is
    // added to the new one after the move. An inactive record changes neither count but goes to
    // the end, behind the active ones.
    if (active)
        --holder()->active_count;
    move(to, nullptr);
    if (active)
        ++to->active_count;
    else
        rotate_to_end();
}

set_membership3::set_membership3(set_g_node3* set, g_node* m) : set_record3(&set->members), member(m)
{
    // A merged set is never a home: a member that joins one directly has none, and dissolve then
    // has no set to return it to.
    home = set->as_merged_set() ? nullptr : set;
    member->membership = this;
}

void set_membership3::remove_and_delete()
{
    // The node's pointer is cleared only if it still names this record, as the node may already
    // have a newer one.
    if (member && member->membership == this)
        member->membership = nullptr;
    set_record3::remove_and_delete();
}

void set_membership3::move_to(set_g_node3* set)
{
    // home is left alone, and that is what later allows the way back. join_set instead destroys
    // the old record and makes a new one, which changes the home.
    set_record3::move_to(&set->members);
}

set_join_end3::set_join_end3(set_g_node3* set, incidence_entry3* e, set_join3* j)
    : set_record3(&set->join_ends), entry(e), join(j)
{
}

set_join3::set_join3(node_list3* list, incidence_entry3* first, set_g_node3* first_set, incidence_entry3* second,
                     set_g_node3* second_set)
    : node_link3(list, nullptr)
{
    // Each set lists its own end of the join, and the ends name each other, so from one set the
    // other is reached through partner.
    ends[0] = new set_join_end3(first_set, first, this);
    ends[1] = new set_join_end3(second_set, second, this);
    ends[0]->partner = ends[1];
    ends[1]->partner = ends[0];
}

void set_join3::remove_and_delete()
{
    // Both ends go with the join, so destroying either set through its join_ends leaves no end in
    // the other.
    for (set_join_end3*& end : ends) {
        if (end)
            end->destroy();
        end = nullptr;
    }
    node_link3::remove_and_delete();
}

set_member_iterator3::set_member_iterator3(const set_g_node3* set) : set_(set) {}

g_node* set_member_iterator3::from(node_link3* start)
{
    const node_list3& holder = set_->members;
    // Answers the first member from start on that is active, not suspended and not settled. The
    // list is a ring, so coming back to the first record ends the walk, as does an inactive one.
    // at_ keeps the place for next, so that record must stay in the list between calls.
    for (node_link3* n = start; n;) {
        auto* r = static_cast<set_membership3*>(n);
        if (!r->active)
            break;
        node_link3* next = n->next3();
        at_ = n;
        if (!r->suspended && !r->member->is_settled())
            return r->member;
        n = next == holder.first3() ? nullptr : next;
    }
    at_ = nullptr;
    return nullptr;
}

g_node* set_member_iterator3::first()
{
    return from(set_->members.first3());
}

g_node* set_member_iterator3::next()
{
    if (!at_)
        return nullptr;
    node_link3* n = at_->next3();
    return from(n == set_->members.first3() ? nullptr : n);
}

set_g_node3::set_g_node3(void* geometry, node_list_holder3* holder, int internal)
    : g_node(geometry, holder, internal), own_nodes(holder ? holder->counters : nullptr, this)
{
}

void set_g_node3::clear_structure()
{
    position_groups.delete_all();
    position_group_count = 0;
    classes.clear();
}

void set_g_node3::remove_and_delete()
{
    // Destroying the records clears the members' membership pointers but not the members; of the
    // nodes, only those in own_nodes are deleted here. The base call comes last because these
    // steps still use the set's lists.
    while (auto* record = static_cast<set_membership3*>(members.first3()))
        record->destroy();
    while (auto* end = static_cast<set_join_end3*>(join_ends.first3()))
        end->join->destroy();
    own_nodes.delete_all();
    clear_structure();
    g_node::remove_and_delete();
}

int set_g_node3::is_active_member_of(const g_node* member) const
{
    // A member counts as active if it is dragged, if it is fixed while the set is not, or if its
    // degree is above zero. A fixed member of degree 0 is thus active in a loose set and inactive
    // in a fixed one.
    if (member->dragged)
        return 1;
    if (!is_fixed() && member->is_fixed())
        return 1;
    return member->degree > 0 ? 1 : 0;
}

void set_g_node3::reset_for_evaluation()
{
    absorbing = nullptr;
    repartition();
    classes.clear();
    g_node::reset_for_evaluation();
}

void set_g_node3::repartition()
{
    // Works on a copy because activate and deactivate reorder the list being read. Earlier
    // suspensions are dropped as well.
    const std::vector<set_membership3*> records = records_of<set_membership3>(members);
    std::vector<set_membership3*> active;
    for (set_membership3* r : records) {
        r->suspended = 0;
        if (is_active_member_of(r->member))
            active.push_back(r);
        else
            r->deactivate();
    }
    // Activated from the last, so that the active ones keep their order.
    for (auto it = active.rbegin(); it != active.rend(); ++it)
        (*it)->activate();
}

void set_g_node3::classify_placement()
{
    set_level_guard3 level;
    engine_context3& context = current_context3();
    context.set_level = 1;
    // Copied by value, because the same call after the change of level has to give the other
    // placement. Both calls are dereferenced, so a transform must exist at both levels.
    const rigid_transform3 first = *geometry.current_transform();
    context.set_level = 2;
    rigid_transform3 motion = *geometry.current_transform();
    rigid_transform3 inverse;
    // Undoing the first placement leaves only the motion between the levels. No motion gives
    // status 8; a pure shift gives 9 with underdefined_value 0; a motion that turns gives 9 with
    // underdefined_value 8.
    inverse.set_inverse(first);
    inverse.compose_onto(motion);
    if (motion.is_identity()) {
        set_status(8);
        underdefined_value = 0;
    } else if (motion.is_translation(nullptr)) {
        set_status(9);
        underdefined_value = 0;
    } else {
        set_status(9);
        underdefined_value = 8;
    }
}

void set_g_node3::discard()
{
    clear_structure();
    own_nodes.delete_all();
}

int set_g_node3::counts_as_fixed() const
{
    // One member with no freedom left is enough. The iterator passes over inactive, suspended and
    // settled members, so these have no say.
    set_member_iterator3 it(this);
    for (g_node* m = it.first(); m; m = it.next())
        if (m->dof() == 0)
            return 1;
    return 0;
}

void set_g_node3::perturb(double t, int with_radius, int translate_only)
{
    // An absorbed set has given its records to the merged set, so it is not perturbed by itself.
    if (absorbing)
        return;
    geometry.perturb(t, with_radius, translate_only);
    if (status() == 7)
        return;
    const rigid_transform3* motion = geometry.current_transform();
    if (!motion)
        return;
    // The members get the same motion as the set, so their places relative to each other are kept.
    // Suspended ones and those with status 7 are left out.
    for (set_membership3* r : records_of<set_membership3>(members))
        if (!r->suspended && r->member->status() != 7)
            r->member->apply_transform(*motion);
}

void set_g_node3::output_results()
{
    g_node::output_results();
    for (set_membership3* r : records_of<set_membership3>(members))
        r->member->output_results();
}

int set_g_node3::visit(traversal_filter3* filter, incidence_entry3*, std::uint32_t bit)
{
    if (!visit_step(filter, bit))
        return 0;
    // The records are copied out first, so a member's visit may relink them without upsetting the
    // loop. The break relies on the active ones being in front.
    pointer_snapshot3<set_membership3> records;
    take_records(members, records);
    for (set_membership3* r : records) {
        if (!r->active)
            break;
        if (!r->suspended)
            r->member->visit(filter, nullptr, bit);
    }
    return 1;
}

void set_g_node3::follow_home_sets()
{
    for (set_membership3* r : records_of<set_membership3>(members)) {
        // Only suspended members are handled: they take over the transform of their home set. A
        // fixed home, or one without a transform, leaves the member as it was.
        if (!r->suspended || !r->home || r->home->is_fixed())
            continue;
        if (const rigid_transform3* t = r->home->geometry.current_transform())
            r->member->geometry.set_transform(*t);
    }
}

int set_g_node3::join_set(g_node* member)
{
    if (member->membership) {
        // A node has one membership at a time, so it leaves its present set first. If that is
        // already this set, nothing changes and the answer is 0.
        if (member->membership->current_set() == this)
            return 0;
        member->membership->current_set()->remove_member(member);
    }
    new set_membership3(this, member);
    return 1;
}

int set_g_node3::remove_member(g_node* member)
{
    set_membership3* record = member->membership;
    if (!record || record->current_set() != this)
        return 0;
    record->destroy();
    return 1;
}

int set_g_node3::has_member(const g_node* member) const
{
    return member->membership && member->membership->current_set() == this ? 1 : 0;
}

int set_g_node3::move_members_out(node_list3* keep, node_list_holder3* target)
{
    for (set_membership3* r : records_of<set_membership3>(members)) {
        if (!r->active)
            break;
        g_node* m = r->member;
        if (m->list3() == keep)
            continue;
        // A different node found for the member is moved to the target list ahead of the member
        // itself. Nodes already in keep stay there, and the set follows after its members.
        g_node* partner = find_node_to_place(m, 0, 1, nullptr, nullptr);
        if (partner && partner != m)
            partner->move_to_list(target, nullptr);
        m->move_to_list(target, nullptr);
    }
    if (list3() != keep)
        move_to_list(target, nullptr);
    return 1;
}

void set_g_node3::mark_from_members()
{
    if (absorbing || !is_placed() || is_fixed())
        return;
    // Starts from the best case and lets members worsen it: one with status 9 gives the set 9, and
    // one with underdefined_value 8 passes that on. The two may come from different members, and
    // the loop ends once both are found.
    set_status(8);
    underdefined_value = 0;
    bool moved = false;
    bool turned = false;
    for (set_membership3* r : records_of<set_membership3>(members)) {
        g_node* m = r->member;
        if (m->is_engine_node())
            continue;
        if (m->status() == 9) {
            set_status(9);
            moved = true;
        }
        if (m->underdefined_value == 8) {
            underdefined_value = 8;
            turned = true;
        }
        if (moved && turned)
            break;
    }
}

void set_g_node3::report_to_members(int flag)
{
    if (!is_fixed())
        return;
    for (set_membership3* r : records_of<set_membership3>(members)) {
        g_node* m = r->member;
        if (m->is_engine_node() || m->has_internal_geometry())
            continue;
        // Only members brought in from another home that is not fixed are reported; those native
        // to this set are passed over.
        if (!r->home || r->home == this || r->home->is_fixed())
            continue;
        if (m->dof() > 0)
            m->set_reported(flag ? ZEM3_G_UNDER_DEFINED : ZEM3_G_WELL_DEFINED);
    }
}

void set_g_node3::reopen_join(set_join_end3* end)
{
    // Undoes what absorb did to a join that fell inside the merged set. The constraint gets status
    // 2 only if its ends were really set aside.
    end->activate();
    if (end->partner)
        end->partner->activate();
    d_node* d = end->entry->constraint;
    if (d->ends_set_aside()) {
        d->restore_ends();
        d->set_status(2);
    }
}

void set_g_node3::dissolve()
{
    // Each record is visited once: a record whose home is this set stays.
    for (set_join_end3* e : records_of<set_join_end3>(join_ends)) {
        if (!e->active)
            reopen_join(e);
        // Join ends are handled before the memberships, because the loop below destroys some of
        // the members whose nodes the entries lead to.
        set_g_node3* home = e->entry->current()->home_set();
        if (home && home != this)
            e->move_to(&home->join_ends);
    }
    for (set_membership3* r : records_of<set_membership3>(members)) {
        g_node* m = r->member;
        if (m->has_internal_geometry()) {
            m->destroy();
            continue;
        }
        set_g_node3* home = r->home;
        if (!home || home == this)
            continue;
        // The home is set free again and the member drops the transform it got here before it goes
        // back.
        home->absorbing = nullptr;
        m->geometry.reset_transform();
        r->move_to(home);
        // The home may judge the member differently. A fixed member of degree 0 that was inactive
        // in a fixed merged set becomes active again in a loose home.
        if (home->is_active_member_of(m))
            r->activate();
    }
    discard();
}

void set_g_node3::take_members(set_g_node3* target, pointer_stack3& records)
{
    // The stack holds join ends and is read with get, not popped, because the second loop needs
    // the same entries again.
    const int n = records.count();
    for (int i = 0; i < n; ++i) {
        void* p = nullptr;
        records.get(&p, i);
        auto* e = static_cast<set_join_end3*>(p);
        if (!e->active)
            reopen_join(e);
        e->move_to(&target->join_ends);
    }
    for (int i = 0; i < n; ++i) {
        void* p = nullptr;
        records.get(&p, i);
        g_node* m = static_cast<set_join_end3*>(p)->entry->current();
        set_membership3* r = m->membership;
        // Skips nodes without a record, those already in the target, and those with no home other
        // than this set. A node reached by several join ends is moved once this way when the
        // target is merged.
        if (!r || m->owning_set() == target || r->home == this || !r->home)
            continue;
        merged_set3* merged = target->as_merged_set();
        // With a merged target the home set counts as absorbed by it; otherwise the pointer
        // becomes null and the member simply goes home.
        r->home->absorbing = merged;
        // Asked before the move, because it is this set's view of the member that has to carry
        // over.
        const int was_active = is_active_member_of(m);
        r->move_to(merged ? static_cast<set_g_node3*>(merged) : r->home);
        if (was_active)
            r->activate();
    }
    // What was not picked out by the stack goes back to its home set here.
    dissolve();
}

merged_set3::merged_set3(node_list_holder3* holder) : set_g_node3(new derived_set, holder, 1) {}

void merged_set3::remove_and_delete()
{
    group_fits.delete_all();
    set_g_node3::remove_and_delete();
}

merged_set3* merged_set3::make_subset(set_g_node3* source, node_list_holder3* holder)
{
    auto* merged = new merged_set3(holder);
    // The record is handed to the absorption, so that the source is named
    // as absorbed (a merged source, destroyed by it, is not named).
    node_list3 made;
    auto* fit = new group_fit3(source->as_merged_set() ? nullptr : source, &made);
    // absorb moves fit into the merged set's group_fits, so made is empty again when it goes out
    // of scope.
    merged->absorb(source, fit);
    return merged;
}

merged_set3* merged_set3::merge_sets(pointer_stack3& records, set_g_node3* partner, node_list_holder3* holder)
{
    auto* merged = new merged_set3(holder);
    const int n = records.count();
    for (int i = 0; i < n; ++i) {
        void* p = nullptr;
        records.get(&p, i);
        auto* e = static_cast<set_join_end3*>(p);
        g_node* g = e->entry->current();
        // Several join ends can lead to the same node; its membership is moved at the first one
        // and the check skips the rest.
        if (g->membership && g->membership->current_set() != merged)
            g->membership->move_to(merged);
        e->move_to(&merged->join_ends);
    }
    if (!merged->is_fixed() && partner->is_fixed())
        merged->toggle_fixed();
    new group_fit3(partner, &merged->group_fits);
    return merged;
}

void merged_set3::absorb(set_g_node3* source, group_fit3* fit)
{
    merged_set3* merged_source = source->as_merged_set();
    if (merged_source == this)
        merged_source = nullptr;
    if (merged_source) {
        if (fit) {
            // The record's motion carries the absorbed set's own sets too.
            fit->add_members(merged_source->group_fits);
            fit->move(&group_fits, nullptr);
            fit = nullptr;
        }
        // The fits are moved before the merged source is destroyed at the end, since its removal
        // deletes those still in its list.
        while (node_link3* f = merged_source->group_fits.first3())
            f->move(&group_fits, nullptr);
        node_mark3 mark;
        if (mark.held()) {
            std::vector<set_g_node3*> seen;
            for (group_fit3* f : records_of<group_fit3>(group_fits)) {
                set_g_node3* s = f->named_set();
                if (!s)
                    continue;
                // A set named by two fits would get the motion twice in apply_to_sources, so the
                // first fit naming it stays and later ones are destroyed. Without a free mark this
                // step is skipped.
                if (s->has_mark(mark.bit())) {
                    f->destroy();
                    continue;
                }
                s->set_mark(mark.bit());
                seen.push_back(s);
            }
            for (set_g_node3* s : seen)
                s->clear_mark(mark.bit());
        }
    }
    if (fit)
        fit->move(&group_fits, nullptr);
    for (group_fit3* f : records_of<group_fit3>(group_fits))
        if (set_g_node3* s = f->named_set())
            s->absorbing = this;
    // Memberships move before the join ends, because the loop below asks whether the nodes of an
    // inner constraint already belong to this set.
    for (set_membership3* r : records_of<set_membership3>(source->members))
        r->move_to(this);
    while (auto* e = static_cast<set_join_end3*>(source->join_ends.first3())) {
        // An active join whose other end is already here now connects two members of one body.
        // Both ends become inactive, and a node that no longer passes is_active_member_of without
        // this constraint does too. A join that came wholly from the source is caught at its
        // second end, when the first has already moved here.
        if (e->active && e->partner && e->partner->holder() == &join_ends) {
            // The constraint now lies inside this set.
            d_node* d = e->entry->constraint;
            d->set_aside_ends();
            d->set_status(7);
            e->move_to(&join_ends);
            e->deactivate();
            e->partner->deactivate();
            for (g_node* g : {d->first_current(), d->second_current()})
                if (g->membership && g->membership->current_set() == this && !is_active_member_of(g))
                    g->membership->deactivate();
        } else {
            e->move_to(&join_ends);
        }
    }
    // One fixed source is enough to make the merged set fixed.
    if (!is_fixed() && source->is_fixed())
        toggle_fixed();
    // Must stay last: by now its members, join ends and fits have moved here, and its removal
    // would destroy any still in its lists.
    if (merged_source)
        merged_source->destroy();
}

void merged_set3::release()
{
    for (set_membership3* r : records_of<set_membership3>(members)) {
        // Members without a home stay here; the others return, and their home sets stop counting
        // as absorbed.
        if (!r->home || r->home == this)
            continue;
        r->home->absorbing = nullptr;
        r->move_to(r->home);
    }
    clear_structure();
    g_node::discard();
}

void merged_set3::apply_to_sources()
{
    if (const rigid_transform3* t = geometry.current_transform()) {
        // A copy, so the value stays the same for each source while transforms are being applied.
        const rigid_transform3 motion = *t;
        for (group_fit3* f : records_of<group_fit3>(group_fits))
            if (set_g_node3* s = f->named_set())
                s->apply_transform(motion);
    }
    // Comes after the sources have moved, so suspended members take over the new transforms of
    // their home sets.
    set_g_node3::follow_home_sets();
}

int merged_set3::fit_groups()
{
    int all = 1;
    // A failed fit does not stop the loop; the remaining ones are still evaluated and the answer
    // is 0.
    for (group_fit3* f : records_of<group_fit3>(group_fits))
        if (!f->evaluate())
            all = 0;
    return all;
}

int g_node::apply_set_transform(const rigid_transform3& motion, int with_members)
{
    if (!is_fixed() && !counts_as_fixed() && is_settled())
        apply_transform(motion);
    if (!with_members)
        return 1;
    if (set_g_node3* set = as_set()) {
        // Active records stand in front, so counting down active_count visits just those. Of these
        // only the suspended ones get the motion here. A node that is not a set has no members to
        // visit.
        int n = set->members.active_count;
        for (set_membership3* r : records_of<set_membership3>(set->members)) {
            if (n-- <= 0)
                break;
            if (r->suspended)
                r->member->move_and_spread(motion);
        }
    }
    return 1;
}

int g_node::leave_own_set(node_list_holder3* holder)
{
    if (is_settled())
        return 0;
    // The node is moved only if it stands in the first list of the holder's counters. The answer
    // is 1 for an unsettled node whether or not it was moved.
    if (holder && holder->counters && holder->counters->first_list && list3() == holder->counters->first_list)
        move_to_list(holder, nullptr);
    return 1;
}

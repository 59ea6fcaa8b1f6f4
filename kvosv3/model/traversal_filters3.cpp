/*
 * Answers what a walk over nodes and entries asks at each step: 1 lets it enter or follow, 0 stops
 * it there. Several answers also act in the same call, by lowering a status, applying a motion,
 * pushing a node or clearing ok, so the order of the tests decides what has already happened when
 * a step is refused. An entry is judged from its own end, with its partner as the far end. Results
 * gather in the filter itself, and nothing here sets ok or found back, so a filter used again
 * would start from the old outcome.
 */
#include "model/traversal_filters3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/set_g_node3.h"

namespace {

g_node* far_of(incidence_entry3* e)
{
    return e->partner->current();
}

bool both_detached(incidence_entry3* e)
{
    return e->state == entry_detached && e->partner->state == entry_detached;
}

// A copy of g's record moved by m no longer coincides with the record.
bool moved_by(g_node* g, const rigid_transform3& m)
{
    geometry_cache3 moved;
    moved.copy(g->geometry);
    moved.transform(m);
    return !moved.coincides_with(0, g->geometry, 0);
}

}  // namespace

int not_changed_filter3::accept_node(g_node* g)
{
    // Status 7 is tested before the marking, so such a node is left as it is and the walk ends
    // there.
    if (g->status() == 7)
        return 0;
    g->mark_not_changed();
    return 1;
}

int not_changed_filter3::accept_entry(incidence_entry3* e)
{
    g_node* far = far_of(e);
    if (far->status() == 7)
        return 0;
    d_node* d = e->constraint;
    // The constraint and the set it shares are lowered before the first-layer test. With
    // first_layer_only_ set, the constraints next to the entered node are therefore still lowered
    // to 6, though no link is followed.
    d->lower_status(6);
    if (set_g_node3* s = d->common_set())
        s->mark_not_changed();
    if (first_layer_only_)
        return 0;
    // A detached far end can be passed over when its motion leaves the constraint as it was: a
    // pure translation changes no angle, and an identity changes no position. Without a current
    // transform neither test applies and the link is followed.
    if (e->partner->state == entry_detached) {
        if (far->is_fixed())
            return 0;
        const rigid_transform3* t = far->geometry.current_transform();
        if (t && d->is_angular() && t->is_translation(nullptr))
            return 0;
        if (t && d->is_positional() && t->is_identity())
            return 0;
    }
    return 1;
}

int not_changed_filter3::accept_represented(g_node* g)
{
    return g->read_flag();
}

g_node* not_changed_filter3::group_partner(incidence_entry3* e)
{
    d_node* next = e->constraint->next_in_group();
    if (next && next->is_grouped() && next->is_active_in_common_set())
        return next->first_current();
    return nullptr;
}

int not_consistent_filter3::accept_entry(incidence_entry3* e)
{
    d_node* d = e->constraint;
    // Inconsistency is passed on in one direction, from an attached end to a detached one. The
    // other links are followed for active grouped constraints alone, and without lowering their
    // status here.
    if (e->state == entry_attached && e->partner->state == entry_detached) {
        d->lower_status(5);
        return 1;
    }
    return d->is_grouped() && static_cast<grouped_d_node3*>(d)->active ? 1 : 0;
}

void not_consistent_filter3::note_constraint(d_node* d)
{
    d->lower_status(5);
}

g_node* not_consistent_filter3::group_partner(incidence_entry3* e)
{
    d_node* d = e->constraint;
    // The counterpart of accept_entry: an active grouped constraint is followed there, while an
    // inactive one hands the walk to the next of its group, provided that one is active.
    if (!d->is_grouped() || static_cast<grouped_d_node3*>(d)->active)
        return nullptr;
    d_node* next = d->next_in_group();
    if (next && next->is_grouped() && static_cast<grouped_d_node3*>(next)->active)
        return next->first_current();
    return nullptr;
}

int accept_kind_filter3::accept_node(g_node* g)
{
    if (found)
        return 0;
    // Sets pass before the fixed test, so a fixed set is entered and does not itself become the
    // found node.
    if (g->kind() == ZEM3_SET)
        return 1;
    if (g->is_fixed() && g->owning_set() != set_) {
        found = g;
        return 0;
    }
    // Nodes whose direction is already tied to the reference end the walk: an axis kind in its
    // rigid class, or a plane whose class is paired with it. This comes after the fixed test, so a
    // fixed node outside the set is still found.
    if (reference_) {
        if (g->has_kind(axis_kinds3) && g->same_rigid_class(*reference_))
            return 0;
        if (g->kind() == ZEM3_PLANE && g->classes_paired(*reference_))
            return 0;
    }
    return 1;
}

int accept_kind_filter3::accept_entry(incidence_entry3* e)
{
    if (e->state == entry_detached)
        return 0;
    if (e->constraint->is_positional())
        return 1;
    return stop_on_angular_ ? 0 : 1;
}

motion_probe_filter3::motion_probe_filter3(const rigid_transform3& m, int stop_on_angular,
                                           g_node* class_reference, g_node* label_reference, int want_translation,
                                           pointer_stack3* nodes)
    : motion_(m), stop_on_angular_(stop_on_angular), class_reference_(class_reference),
      label_reference_(label_reference), nodes_(nodes)
{
    // translation_ stays 0 when no translation is asked for or the motion is not one; probe_entry
    // then skips its last test and follows the link.
    if (want_translation)
        translation_ = motion_.is_translation(&translation_vector_);
}

int motion_probe_filter3::refuses_fixed(g_node* g)
{
    // Status 7 goes first, so a fixed node that has it is refused without its position being
    // checked and cannot clear ok.
    if (g->status() == 7)
        return 1;
    if (g->is_fixed() && g->kind() != ZEM3_SET) {
        if (moved_by(g, motion_))
            ok = 0;
        return 1;
    }
    return 0;
}

int motion_probe_filter3::accept_node(g_node* g)
{
    // Noted before any test, because a refused node carries the mark too and must be found again
    // when the marks are cleared.
    note_marked(g);
    if (refuses_fixed(g))
        return 0;
    const bool is_set = g->kind() == ZEM3_SET;
    // A free node with the reference's label bounds the probe. It is not pushed to nodes_, and if
    // it does not coincide with the reference the motion fails.
    if (!g->is_fixed() && !is_set && label_reference_ && g->same_label(*label_reference_)) {
        if (!g->geometry.coincides_with(1, label_reference_->geometry, 1))
            ok = 0;
        return 0;
    }
    if (nodes_)
        nodes_->push(g);
    return 1;
}

int motion_probe_filter3::probe_entry(incidence_entry3* e)
{
    g_node* q = e->current();
    g_node* p = far_of(e);
    if (both_detached(e) || p->status() == 7)
        return 0;
    d_node* d = e->constraint;
    if (d->is_angular()) {
        if (stop_on_angular_)
            return 0;
        if (class_reference_) {
            const unit_vector3 c = class_reference_->geometry.direction();
            // The far end is compared only when the near end is outside the class. A near end in
            // the class but not parallel falls through to the tests below.
            if (q->same_rigid_class(*class_reference_)) {
                if (q->geometry.direction().is_parallel(c))
                    return 0;
            } else if (p->same_rigid_class(*class_reference_)) {
                if (p->geometry.direction().is_parallel(c))
                    return 0;
            }
        }
    }
    if (d->group_owner_test())
        return 0;
    if (!translation_)
        return 1;
    // A constraint that allows the translation holds without its far end moving along, so the
    // motion need not spread through it.
    return d->allows_translation(translation_vector_) ? 0 : 1;
}

int motion_probe_filter3::accept_entry(incidence_entry3* e)
{
    return probe_entry(e);
}

int motion_probe_filter3::accept_represented(g_node* g)
{
    return g->read_flag();
}

int motion_probe_filter3::accept_proxy(g_node* g)
{
    return g->read_flag();
}

int motion_probe2_filter3::accept_node(g_node* g)
{
    note_marked(g);
    if (refuses_fixed(g))
        return 0;
    if (!g->is_fixed() && g->kind() != ZEM3_SET) {
        // Unlike the label test of the base class, a mismatch with either reference does not clear
        // ok: the node is simply collected and entered like the others.
        if (parallel_reference_) {
            const geometry_cache3& a = parallel_reference_->geometry;
            if (g->has_kind(axis_kinds3) && g->same_rigid_class(*parallel_reference_) &&
                g->geometry.directions_parallel(a))
                return 0;
            if (g->kind() == ZEM3_PLANE && g->classes_paired(*parallel_reference_) &&
                g->geometry.direction().is_perpendicular(a.direction()))
                return 0;
        }
        if (coincidence_reference_) {
            const geometry_cache3& k = coincidence_reference_->geometry;
            if (g->kind() != ZEM3_PLANE && g->geometry.coincides_with(1, k, 1))
                return 0;
            if (g->kind() == ZEM3_PLANE && g->same_rigid_class(*coincidence_reference_) &&
                g->geometry.directions_parallel(k))
                return 0;
        }
    }
    if (nodes_)
        nodes_->push(g);
    return 1;
}

int accept_along_filter3::accept_node(g_node* g)
{
    if ((extra_mark_ && g->has_mark(*extra_mark_)) || g->status() == 7)
        return 0;
    // Free nodes are moved at once, and the walk does not stop when ok is cleared. After a failure
    // some geometry has therefore already been moved, and undoing that is left to the caller.
    if (!g->is_fixed()) {
        g->apply_transform(motion_);
        return 1;
    }
    if (moved_by(g, motion_))
        ok = 0;
    return 0;
}

int accept_along_filter3::accept_entry(incidence_entry3* e)
{
    if ((extra_mark_ && e->has_mark(*extra_mark_)) || both_detached(e) || far_of(e)->status() == 7)
        return 0;
    d_node* d = e->constraint;
    if (d->is_angular()) {
        if (stop_on_angular_)
            return 0;
        g_node* q = e->current();
        // The class reference bounds the walk at a parallel constraint whether or not the
        // directions agree; disagreement also clears ok.
        if (d->kind() == ZEM3_PARALLEL && class_reference_ && q->same_rigid_class(*class_reference_)) {
            if (!q->geometry.direction().is_parallel(class_reference_->geometry.direction()))
                ok = 0;
            return 0;
        }
    }
    return d->group_owner_test() ? 0 : 1;
}

int accept_along_filter3::accept_represented(g_node* g)
{
    return g->read_flag();
}

int accept_along_filter3::accept_proxy(g_node* g)
{
    return g->read_flag();
}

int accept_moved_filter3::accept_node(g_node* g)
{
    if (g->is_fixed())
        return 0;
    if (g == dragged_)
        return 1;
    // True for an inactive member of a fixed set. Such a node, or one whose represented node is
    // such a member, is entered but not moved.
    auto held_by_fixed_set = [](g_node* n) {
        set_g_node3* s = n ? n->owning_set() : nullptr;
        return s && !n->is_active_member() && s->is_fixed();
    };
    node_base3* represented = g->represented_node();
    if (held_by_fixed_set(g) || held_by_fixed_set(represented ? represented->as_g_node() : nullptr))
        return 1;
    // The first analysis word is compared with a minimum of at least 1: with 2, a node holding 1
    // stays and one holding 2 moves. Active members are not moved singly, but nodes left in place
    // are still walked through.
    if (g->analysis_words[0] >= minimum_ && (g->kind() == ZEM3_SET || !g->is_active_member())) {
        g->apply_transform(motion_);
        if (moved)
            moved->push_back(g);
    }
    return 1;
}

int accept_moved_filter3::accept_entry(incidence_entry3* e)
{
    return e->constraint->is_angular() && !all_constraints_ ? 0 : 1;
}

int collecting_filter3::accept_entry(incidence_entry3* e)
{
    g_node* far = far_of(e);
    if (!far->is_fixed())
        return 1;
    // The entry kept is the one at the fixed end, so its current node is the fixed line or
    // cylinder.
    if (e->constraint->is_positional() && far->has_kind(axis_kinds3))
        entries.push(e->partner);
    return 0;
}

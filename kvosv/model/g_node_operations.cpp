// The base bodies of the g_node virtual operations, the graph walk and the
// status spreads.

#include "geometry/geometry_reports.h"
#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/pointer_stack.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"
#include "model/walk_mark.h"

#include <cstddef>
#include <memory>
#include <new>
#include <vector>


// Takes the node apart with its constraints first and the node itself last. The fixed test reads
// geometry and the system lookup needs the node still in place, so the attached d_nodes have to go
// before geometry.reset and remove_and_delete.
void g_node::destroy()
{
    // Fetches the first entry afresh each round and relies on erase to unlink it from this list. A
    // saved next pointer could go stale, as erasing one constraint may take other entries with it.
    while (incidence_entry* e = incidence->first_entry())
        e->constraint->erase();
    incidence.reset();
    if (system_core* core = system())
        if (!geometry_is_fixed())
            core->erase_attached_d_nodes(this);
    if (second_incidence) {
        while (incidence_entry* e = second_incidence->first_entry())
            e->constraint->erase();
        second_incidence.reset();
    }
    free_members();
    refresh_hook.reset();
    geometry.reset();
    drag_data.reset();
    remove_and_delete();
}

void g_node::release_solver_data()
{
    // A node with fixed geometry goes altogether. The return is needed because this may no longer
    // exist after destroy.
    if (geometry_is_fixed()) {
        destroy();
        return;
    }
    free_members();
    drag_data.reset();
    // composite is a plain pointer that is forgotten, not freed; drag_data and refresh_hook are
    // owned, so their reset frees them. Geometry and constraints stay.
    composite = nullptr;
    refresh_hook.reset();
}

int g_node::geometry_is_fixed() { return geometry.fixed(); }

int g_node::composite_kind() { return composite ? composite->composite_kind() : 0; }

int g_node::flip_solve_mark()
{
    // Swaps the marks in pairs: 1 becomes 2 (0 ^ 1 = 1, plus 1) and 2 becomes 1. The reset value 0
    // pairs with -1, the value mark_solved leaves.
    solve_mark = ((solve_mark - 1) ^ 1) + 1;
    return solve_mark;
}

// Fixed is tested before frozen and so wins when both hold; the caller's code counts only for a
// node that is neither.
void g_node::combine_reported_status(int code)
{
    if (is_fixed())
        code = G_FIXED;
    else if (is_frozen())
        code = G_FROZEN;
    combine_status(code);
}

// Status 6 also goes to the constraints on active entries of the second list, while those on the
// main incidence list are not touched. A fixed node keeps its transform as it is.
void g_node::mark_not_changed()
{
    if (!is_fixed())
        reset_geometry_transform();
    lower_status(6);
    for_each_active_entry(second_incidence.get(), [](incidence_entry* e) { e->constraint->lower_status(6); });
}

void g_node::mark_not_consistent()
{
    lower_status(5);
    for_each_active_entry(second_incidence.get(), [](incidence_entry* e) { e->constraint->lower_status(5); });
    // members may be null and otherwise ends with a null pointer. The status passes to each
    // member's owner node, which spreads it further in the same way.
    for (int i = 0; members && members[i]; ++i)
        if (g_node* owner = members[i]->owner_node())
            owner->mark_not_consistent();
}

int g_node::has_direction()
{
    int k = kind();
    return k == 1 || k == 3 || k == 4 || k == 5;
}

int g_node::is_fixed_geometry() { return is_fixed(); }

// Gives two answers. A fixed or frozen node sets count to 0 and returns a number by kind, such as
// 1 for kind 1 and 2 for kind 0; another node puts its freedoms in count and returns 0.
int g_node::placement_freedoms(int& count)
{
    if (is_fixed() || is_frozen()) {
        count = 0;
        int k = kind();
        // Position freedoms of the type: none for a line's direction alone.
        return k == 1 ? 1 : k == 0 || k == 2 || k == 3 || k == 4 || k == 5 || k == 6 ? 2 : 0;
    }
    count = freedoms;
    return 0;
}

// Exchanges the current and previous values of three fields, so a second call undoes the first.
// With status 7 and previous_status 1, the node is left with 1 and 7.
void g_node::swap_status()
{
    if (previous_status != status) {
        int s = status;
        status = previous_status;
        previous_status = s;
    }
    int r = reported_status;
    reported_status = previous_reported_status;
    previous_reported_status = r;
    int u = underdefined;
    underdefined = previous_underdefined;
    previous_underdefined = u;
}

void g_node::save_status()
{
    previous_status = status;
    previous_reported_status = reported_status;
    previous_underdefined = underdefined;
}

// Geometry is measured in mode 2 alone; in other modes c stays 0 and the status becomes 8. A
// positive mask gives status 9 and is kept in underdefined, which the status 8 branch leaves as it
// was.
void g_node::classify_definition(int mode)
{
    int c = 0;
    if (mode == 2)
        c = is_not_geometry() ? 0 : moved_freedom_mask(geometry.get());
    if (c <= 0) {
        status = 8;
    } else {
        status = 9;
        underdefined = c;
    }
}

int g_node::compare_order(g_node* other)
{
    // A variable node knows how to compare itself, so the question is turned round and the sign
    // flipped to match the swapped sides.
    if (other->is_variable_node())
        return -other->compare_order(this);
    int mine = is_not_geometry();
    int theirs = other->is_not_geometry();
    if (mine && theirs)
        return 0;
    // Nodes without geometry sort before those with it and tie with each other, so
    // compare_geometries is reached only when both sides have geometry.
    if (mine)
        return -1;
    if (theirs)
        return 1;
    return compare_geometries(geometry.get(), other->geometry.get());
}

void g_node::reset_for_evaluation()
{
    if (!is_not_geometry())
        if (frustum_geometry* g = frustum())
            g->reset_active_transform();
    // The previous values must be taken before the fields below are overwritten: report_status
    // later compares against them to tell only what changed.
    previous_status = status;
    previous_reported_status = reported_status;
    reported_status = is_fixed() ? G_FIXED : is_frozen() ? G_FROZEN : 0;
    level = moved_index = node_id = -1;
    resolve_weight = 0.0;
    previous_underdefined = underdefined;
    underdefined = 0;
    status = 1;
    solve_state = 0;
    // A member taken into a composite is marked -1 (placed by its
    // composite); kept, the next evaluation would pass the node over.
    construction_state = 0;
    solve_mark = 0;
    numeric_entry = nullptr;
    composite = nullptr;
    // The node owns its drag record and refresh hook: an evaluation that
    // forgets them frees them.
    drag_data.reset();
    refresh_hook.reset();
    // Runs once the other fields are reset, so a list-wide reset also fills the statistics.
    count_statistics();
}

// Each call adds to the totals, and reset_for_evaluation already makes one, so a further walk
// without clearing them counts nodes twice. A node both fixed and frozen counts as fixed.
void g_node::count_statistics()
{
    system_state* state = current_system::state;
    if (!state)
        return;
    state->count_geometry_kind(kind());
    if (is_fixed())
        ++state->fixed_geometries;
    else if (is_frozen())
        ++state->frozen_geometries;
}

namespace {

// The walk body of a g_node, a step at a time: its incidence entries (the
// far node, then a bound variable or a distance member's group), its members,
// the node it copies, its linked node, its composite, its owner, the
// variables of its second list, and the rings it sits on.
class g_node_walk final : public walk_step {
public:
    g_node_walk(g_node* g, traversal_filter* filter, incidence_entry* come_from, std::uint32_t bits)
        : g_(g), filter_(filter), come_from_(come_from), bits_(bits)
    {
    }

    // A walk makes and drops a step for every node it enters: dropped steps
    // are kept for the next ones (as many as a deep walk holds at once, up
    // to a few thousand a thread) instead of going back to the heap.
    static void* operator new(std::size_t size)
    {
        std::vector<void*>& kept = kept_steps().free;
        // Kept blocks have exactly the size of g_node_walk, so a request of another size has to go
        // to the heap.
        if (size != sizeof(g_node_walk) || kept.empty())
            return ::operator new(size);
        void* p = kept.back();
        kept.pop_back();
        return p;
    }
    static void operator delete(void* p, std::size_t size)
    {
        std::vector<void*>& kept = kept_steps().free;
        // The size test keeps foreign blocks out of the list, and the limit bounds the memory a
        // thread holds on to after a deep walk.
        if (size != sizeof(g_node_walk) || kept.size() >= kept_steps_limit) {
            ::operator delete(p);
            return;
        }
        kept.push_back(p);
    }

    // Returns 1 with out filled for each node to descend into, and 0 when nothing is left. Where
    // the walk stands is held in phase_, the cursors and the small flags, so these must be brought
    // up to date before each return.
    int next(walk_descent& out) override
    {
        // Each phase runs on into the next without going back round the
        // switch; a return leaves phase_ where the next call goes on.
        switch (phase_) {
        case entries_start:
            entries_.start(g_->incidence.get());
            owned_ = g_->owner_node() != nullptr;
            phase_ = entries;
            [[fallthrough]];
        case entries:
            for (;;) {
                // One entry can hand out two nodes. If the far node is returned, far_done_ stays
                // 1, and the next call skips this block and goes on to the variable or group of
                // the same e_ and d_.
                if (!far_done_) {
                    node_link* n = entries_.take();
                    if (!n)
                        break;
                    e_ = static_cast<incidence_entry*>(n);
                    // The walk arrived through this entry, so both its far node and its variable
                    // are skipped. With a null come_from_ no entry is skipped.
                    if (e_ == come_from_)
                        continue;
                    d_ = e_->constraint->as_d_node();
                    if (d_ && joins_set_members(d_))
                        continue;
                    far_done_ = 1;
                    if (e_->partner && (!filter_ || filter_->follow_entry(e_)))
                        if (g_node* far = e_->partner->node())
                            if (hand(out, far, e_->partner))
                                return 1;
                }
                far_done_ = 0;
                // The group is looked at only when there is no variable link; a link the filter
                // refuses does not lead on to the group.
                if (incidence_entry* link = e_->constraint->variable_link) {
                    if (!filter_ || filter_->follow_variable(link))
                        if (v_node* v = e_->constraint->variable())
                            if (hand(out, v))
                                return 1;
                } else if (incidence_entry* group = d_ ? d_->group_entry() : nullptr) {
                    // A distance member leads on to its group node.
                    if (g_node* owner = group->owner_list()->owner)
                        if (hand(out, owner, group))
                            return 1;
                }
            }
            phase_ = members;
            [[fallthrough]];
        case members:
            while (g_->members && g_->members[member_]) {
                // The index moves on before the possible return, or the next call would offer the
                // same member again.
                const int i = member_++;
                if (!filter_ || filter_->follow_member(g_->members[i]))
                    if (hand(out, g_->members[i]))
                        return 1;
            }
            phase_ = source;
            [[fallthrough]];
        case source:
            // The phase is advanced before handing out, because this step has one node to offer
            // and must not run twice.
            phase_ = linked;
            // Mind the pairing of the filter questions: follow_linked is asked about the source
            // node, and follow_base about the linked node in the next phase.
            if (g_node* s = g_->source_node())
                if (!filter_ || filter_->follow_linked(g_))
                    if (hand(out, s))
                        return 1;
            [[fallthrough]];
        case linked:
            phase_ = composite;
            if (g_node* l = g_->linked_node())
                if (!filter_ || filter_->follow_base(g_))
                    if (hand(out, l))
                        return 1;
            [[fallthrough]];
        case composite:
            phase_ = owner;
            if (g_->composite)
                if (!filter_ || filter_->follow_owner_composite(g_))
                    if (hand(out, g_->composite))
                        return 1;
            [[fallthrough]];
        case owner:
            phase_ = second_start;
            if (g_node* o = g_->owner_node())
                if (!filter_ || filter_->follow_owner(o))
                    if (hand(out, o))
                        return 1;
            [[fallthrough]];
        case second_start:
            // Starting the cursor has a phase of its own, so that a call resuming in second
            // carries on and does not begin the list again.
            second_.start(g_->second_incidence.get());
            phase_ = second;
            [[fallthrough]];
        case second:
            while (incidence_entry* e = second_.take()) {
                // The filter is told of each entry taken here, even when the constraint has no
                // variable link to follow.
                if (filter_)
                    filter_->notice_second_entry(e->constraint);
                if (incidence_entry* link = e->constraint->variable_link)
                    if (!filter_ || filter_->follow_variable(link))
                        if (v_node* v = e->constraint->variable())
                            if (hand(out, v))
                                return 1;
            }
            phase_ = rings_start;
            [[fallthrough]];
        case rings_start:
            rings_.start(g_->incidence.get());
            phase_ = rings;
            [[fallthrough]];
        case rings:
            // Ring members lead on to the ring's next member.
            for (;;) {
                if (!head_) {
                    node_link* n = rings_.take();
                    if (!n)
                        return 0;
                    auto* e = static_cast<incidence_entry*>(n);
                    d_node* d = e->constraint->as_d_node();
                    if (!d || !d->is_ring_member())
                        continue;
                    // With a filter, the filter itself picks the node to go on to, and the two
                    // ends of the next ring member are not tried.
                    if (filter_) {
                        if (g_node* next = filter_->continue_from_edge(e))
                            if (hand(out, next))
                                return 1;
                        continue;
                    }
                    head_ = d->ring_next();
                    if (!head_)
                        continue;
                    // If the first end is handed out, head_ stays set and the next call goes
                    // straight to the second end. If it is missing or turned away, the second end
                    // is tried in this same call.
                    if (g_node* first = head_->first_g_node())
                        if (hand(out, first))
                            return 1;
                }
                d_node* head = head_;
                // Cleared before the second end is handed out, so the next call moves on to
                // another entry.
                head_ = nullptr;
                if (g_node* second_end = head->second_g_node())
                    if (hand(out, second_end))
                        return 1;
            }
        }
        return 0;
    }

private:
    // Hands a node out unless the walk would turn it away on entry: asked
    // here, such a node costs no round back through the walk.
    bool hand(walk_descent& out, g_node* node, incidence_entry* come_from = nullptr) const
    {
        // On refusal out is left as it was. On success both fields are written, so a come_from
        // from an earlier step cannot linger.
        if (!walk_may_enter(*node, filter_, bits_))
            return false;
        out.node = node;
        out.come_from = come_from;
        return true;
    }

    // d_node::joins_set_members, which reads the ends of d's first entry and
    // of its partner: when this node is one of them and belongs to no set,
    // the answer is no without asking.
    int joins_set_members(d_node* d) const
    {
        // Relies on e_ already being the entry d was read from, and on owned_ from the start of
        // the walk.
        incidence_entry* first = d->first_entry;
        if (!owned_ && first && (first == e_ || first->partner == e_))
            return 0;
        return d->joins_set_members();
    }

    // The switch falls through in this order. A new phase has to set phase_ to its successor
    // before it falls into it.
    enum phase {
        entries_start,
        entries,
        members,
        source,
        linked,
        composite,
        owner,
        second_start,
        second,
        rings_start,
        rings
    };
    g_node* g_;
    traversal_filter* filter_;
    // The entry the walk came in by, or null when it did not come through one.
    incidence_entry* come_from_;
    std::uint32_t bits_;
    int phase_ = entries_start;
    list_cursor entries_;
    incidence_entry* e_ = nullptr;
    d_node* d_ = nullptr;
    int far_done_ = 0;  // the entry's far node has been handed out
    int owned_ = 0;     // the node is a member of a set
    int member_ = 0;
    active_entry_cursor second_;
    list_cursor rings_;
    d_node* head_ = nullptr;  // a ring head whose second end is still to walk

    static constexpr std::size_t kept_steps_limit = 4096;
    struct kept_list {
        // Reserving the full limit up front means push_back in operator delete does not
        // reallocate, and so cannot throw while a step is being freed.
        kept_list() { free.reserve(kept_steps_limit); }
        kept_list(const kept_list&) = delete;
        kept_list& operator=(const kept_list&) = delete;
        ~kept_list()
        {
            for (void* p : free)
                ::operator delete(p);
        }
        std::vector<void*> free;
    };
    static kept_list& kept_steps()
    {
        // One list per thread needs no lock; its destructor returns the blocks when the thread
        // ends.
        thread_local kept_list kept;
        return kept;
    }
};

}  // namespace

void g_node::traverse(traversal_filter* filter, incidence_entry* come_from, std::uint32_t bits)
{
    run_walk(begin_walk(filter, come_from, bits), filter, bits);
}

// The answer is turned round: 0 means the node was entered and the walk goes on, 1 means stop
// here. The lambda uses filter without a null test, so it counts on being called only when there
// is one.
int g_node::traverse_marked(traversal_filter* filter, std::uint32_t bits)
{
    return enter_walk(*this, filter, bits, [&] { return filter->visit(this); }) ? 0 : 1;
}

std::unique_ptr<walk_step> g_node::begin_walk(traversal_filter* filter, incidence_entry* come_from, std::uint32_t bits)
{
    if (traverse_marked(filter, bits))
        return nullptr;
    // make_unique finds the class's own operator new, so the step comes from the kept blocks when
    // there are any.
    return std::make_unique<g_node_walk>(this, filter, come_from, bits);
}

int g_node::output_results()
{
    // A nonzero fixed flag is itself the answer, and a node without geometry answers 1; neither
    // has its geometry reported.
    if (int fixed = geometry_is_fixed())
        return fixed;
    if (is_not_geometry())
        return 1;
    return report_geometry_result(geometry.get());
}

void g_node::report_status()
{
    // Only a changed status is told, so an unchanged node leaves its
    // geometry unread.
    if (previous_reported_status == reported_status && previous_underdefined == underdefined)
        return;
    if (geometry_is_fixed())
        return;
    // A change in either value sends both reports, so one of them may carry two equal values.
    report_g_status(previous_reported_status, reported_status, geometry.get());
    report_underdefined_status(previous_underdefined, underdefined, geometry.get());
}

void g_node::update_transform()
{
    if (geometry_is_fixed() || is_not_geometry())
        return;
    frustum_geometry* g = frustum();
    transform2* t = g ? g->active_transform() : nullptr;
    if (!t)
        return;
    // Inverts into a local first, so that the source is not overwritten while it is still being
    // read. Calling this twice brings the first transform back, apart from rounding.
    transform2 inverse;
    inverse.set_inverse(*t);
    *t = inverse;
}

void g_node::notify_hide()
{
    for_each_active_entry(incidence.get(), [](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            d->hide_notice();
    });
}

void g_node::notify_show()
{
    for_each_active_entry(incidence.get(), [](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            d->show_notice();
    });
}

void g_node::move_geometry(const transform2& t)
{
    if (is_not_geometry())
        return;
    // Composes onto the transform already active, so successive moves build up until
    // reset_geometry_transform clears them.
    if (frustum_geometry* g = frustum())
        if (transform2* active = g->active_transform())
            t.compose_onto(*active);
}

void g_node::reset_geometry_transform()
{
    if (is_not_geometry())
        return;
    if (frustum_geometry* g = frustum())
        g->reset_active_transform();
}

// The status is set before it is propagated, and the answer is the one propagate_status gives.
// solve_mark becomes -1 only afterwards.
int g_node::mark_solved()
{
    status = 7;
    int answer = propagate_status(7);
    solve_mark = -1;
    return answer;
}

// Makes report_status see a change to zero by shifting the current values into the previous ones.
// With reported_status 5 and underdefined 2 it tells 5 to 0 and 2 to 0. The previous values are
// then zeroed too, so a repeat finds no difference and tells nothing.
void g_node::report_cleared_status()
{
    previous_reported_status = reported_status;
    previous_underdefined = underdefined;
    reported_status = 0;
    underdefined = 0;
    report_status();
    previous_reported_status = 0;
    previous_underdefined = 0;
}

int g_node::note_change(int new_level)
{
    change_level = new_level;
    // Fixed geometry keeps its reported status, though the transform reset and the spread below
    // still apply to it.
    if (is_not_geometry() || !is_fixed())
        report_cleared_status();
    if (frustum_geometry* g = frustum())
        g->first_transform.set_identity();
    // Takes the entries without the active test used in the status spreads, so constraints on
    // inactive entries hear of the change as well.
    for_each_entry(incidence.get(), [&](incidence_entry* e) { e->constraint->note_change(new_level); });
    for_each_entry(second_incidence.get(), [&](incidence_entry* e) { e->constraint->note_change(new_level); });
    // The change climbs from owner to owner and ends with 0 at a node that has none.
    if (g_node* owner = owner_node())
        return owner->note_change(new_level);
    return 0;
}

// Sets the status alone: unlike classify_definition it records no mask in underdefined.
void g_node::mark_under_defined() { status = 9; }

void g_node::revive_constraints()
{
    for_each_active_entry(incidence.get(), [](incidence_entry* e) { e->constraint->revive(); });
}

// Like resume_constraints, this walks the entries whether active or not, so a constraint whose
// entry changes state between the two calls still gets its matching resume.
void g_node::suspend_constraints()
{
    for_each_entry(incidence.get(), [](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            d->suspend_hook();
    });
}

void g_node::resume_constraints()
{
    for_each_entry(incidence.get(), [](incidence_entry* e) {
        if (d_node* d = e->constraint->as_d_node())
            d->resume_hook();
    });
}

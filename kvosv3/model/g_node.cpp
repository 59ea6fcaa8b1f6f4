/*
 * Implements a node of a constraint graph: a geometry wrapped with its constraint entries, an
 * optional radius node, proxies, a replacement and a set membership. Constraints are reached
 * through entries in a ring whose first degree entries are the attached ones, and the searches,
 * group attaching and graph walks here depend on that order. Fixedness comes either from the
 * node's own degrees of freedom or from the set that owns it, so most status and perturbation
 * methods ask both. A graph walk runs twice over the same mark bit: visit with a filter sets the
 * marks, then visit_marked clears them and releases the bit.
 */
#include "model/g_node.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/node_mark3.h"
#include "model/r_node3.h"
#include "model/set_g_node3.h"
#include "model/traversal_filter3.h"
#include "placement/derived_geometry3.h"
#include "placement/member_rules3.h"

#include <vector>

g_node::g_node(void* geometry_pointer, node_list_holder3* holder, int internal)
    : node_base3(holder), geometry(geometry_pointer, internal), incidence_(this), second_(this)
{
    set_kind(geometry.kind());
    // The sign of this number is state: toggle_fixed flips it, so it must start as the count for
    // the kind just read.
    signed_dof_ = geometry.dof_of_kind();
    geometry.reset_transform();
}

g_node::~g_node()
{
    delete[] proxies_;
}

// Takes the node out of everything that refers to it before the base class finishes the removal.
// Replacement and set go first, then constraints, links and radius nodes, and the geometry goes
// last because the earlier steps may still use it.
void g_node::remove_and_delete()
{
    cluster_motions3::structure_changed();
    if (replacement) {
        // The field is cleared before the destroy call, so nothing that runs inside it can follow
        // the pointer to a dying node.
        g_node* r = replacement;
        replacement = nullptr;
        r->destroy();
    }
    if (membership) {
        set_g_node3* set = membership->current_set();
        // A node with freedom of its own in a fixed set is removed with its sign flipped. The
        // second toggle restores the sign, so signed_dof_ ends as it began.
        if (set->is_fixed() && dof() > 0) {
            toggle_fixed();
            set->remove_member(this);
            toggle_fixed();
        } else {
            set->remove_member(this);
        }
    }
    // Each pass takes the first entry again, so the loop ends only because the call on the
    // constraint takes that entry out of the list. An iterator would be left on an entry that has
    // gone.
    while (auto* e = static_cast<incidence_entry3*>(second_.first3()))
        e->constraint->restore_ends();
    while (auto* e = static_cast<incidence_entry3*>(incidence_.first3()))
        e->constraint->destroy();
    // The links are copied and all three fields cleared before the first destroy, so no field
    // points to a destroyed link while the others are being handled.
    node_link3* links[3] = {position_group_link, class_link, set_class_link};
    position_group_link = class_link = set_class_link = nullptr;
    for (node_link3* l : links)
        if (l)
            l->destroy();
    // Frees the array only, not the proxy nodes in it. Nulling the pointer makes the second delete
    // in the destructor harmless.
    delete[] proxies_;
    proxies_ = nullptr;
    if (radius_node)
        radius_node->destroy();
    if (suspended_radius_node)
        suspended_radius_node->destroy();
    // Replicas and proxies share the geometry of the node they stand for.
    if (geometry.is_internal() && !owner_lookup() && !stood_for())
        delete geometry.internal_object();
    node_base3::remove_and_delete();
}

// Prepares the node for a new evaluation. The last underdefined value is kept as the previous one
// before it is zeroed, and the kind is read again from the geometry. The three link fields are
// only forgotten here, not destroyed as in remove_and_delete.
void g_node::reset_for_evaluation()
{
    node_base3::reset_for_evaluation();
    previous_underdefined_value = underdefined_value;
    underdefined_value = 0;
    geometry.reset_all_transforms();
    if (radius_node)
        radius_node->reset();
    geometry.clear_labels_but_fourth();
    geometry.identify();
    set_kind(geometry.kind());
    position_group_link = nullptr;
    class_link = nullptr;
    set_class_link = nullptr;
    solve_state = 1;
}

void g_node::reset_reported()
{
    node_base3::reset_reported();
    geometry.reset_transform();
    clear_flag();
}

// Exchanges current and previous results, so a second call restores the first state. After
// commit_status both underdefined values are equal and the swap leaves that value as it was.
void g_node::swap_status()
{
    node_base3::swap_status();
    const std::int32_t u = underdefined_value;
    underdefined_value = previous_underdefined_value;
    previous_underdefined_value = u;
}

void g_node::promote_settled()
{
    node_base3::promote_settled();
    if (radius_node && radius_node->is_settled())
        radius_node->set_status(7);
}

void g_node::commit_status()
{
    node_base3::commit_status();
    previous_underdefined_value = underdefined_value;
}

int g_node::is_fixed() const
{
    if (dof() == 0)
        return 1;
    // A node counts as fixed through its set even when it has freedom of its own. The comparison
    // with this stops a node that is its own owning set from asking itself without end.
    set_g_node3* set = owning_set();
    return set && set != this && set->is_fixed() ? 1 : 0;
}

int g_node::radius_fixed() const
{
    return radius_node && radius_node->status() == 2 ? 1 : 0;
}

// Engine nodes and nodes with internal geometry are destroyed outright, and the method returns at
// once because the object may then be gone. Other nodes stay and lose only their proxy array.
void g_node::discard()
{
    if (is_engine_node() || has_internal_geometry()) {
        destroy();
        return;
    }
    delete[] proxies_;
    proxies_ = nullptr;
}

void g_node::request_update()
{
    node_base3::request_update();
    // A radius node with status 0 is left alone; any other status is replaced by 2, the value
    // radius_fixed tests for.
    if (radius_node && radius_node->status() != 0)
        radius_node->set_status(2);
}

// Gives 0 for null and for a node that is not a geometry node, the same answer as for a tie in the
// geometry order.
int g_node::order_against(node_base3* other)
{
    g_node* g = other ? other->as_g_node() : nullptr;
    return g ? geometry.order(g->geometry) : 0;
}

void g_node::perturb(double t, int with_radius, int translate_only)
{
    if (branch_code != -2)
        geometry.perturb(t, with_radius, translate_only);
}

void g_node::perturb_for_retry(double t)
{
    // A proxy standing where a held member stands stays there too.
    if (is_fixed() || is_active_member() || proxy_of_held_member(this))
        return;
    // The radius is moved only for a node outside any set whose radius is not fixed. A suspended
    // member passes the test above but still has an owning set, so its radius stays.
    const int with_radius = !owning_set() && !radius_fixed() ? 1 : 0;
    perturb(t, with_radius, 0);
}

// Negates the signed count, for example 3 to -3 and back to 3, so the magnitude survives while the
// node is fixed. A count of 0 negates to 0, so such a node cannot be freed this way.
void g_node::toggle_fixed()
{
    cluster_motions3::touch(geometry);
    const int was_fixed = is_fixed();
    signed_dof_ = -signed_dof_;
    // Fixedness is asked again after the flip because a node in a fixed set remains fixed whatever
    // its own sign; only a node that really became free gets status 10.
    if (was_fixed && !is_fixed())
        set_status(10);
}

void g_node::mark_not_changed()
{
    geometry.identify();
    lower_status(6);
    if (radius_node)
        radius_node->set_status(6);
}

// The node's own status goes through lower_status, while the radius node is given 5 directly.
void g_node::lower_to_not_consistent()
{
    lower_status(5);
    if (radius_node)
        radius_node->set_status(5);
}

int g_node::attach_group_ends()
{
    // The constraints of the attached entries; an attached grouped constraint
    // may attach further entries, so the first degree entries are taken first.
    std::vector<d_node*> attached;
    for (incidence_entry3_iterator it(incidence_); it.current(); it.next())
        attached.push_back(it.current()->constraint);
    for (d_node* d : attached)
        d->attach_group_ends();
    // Read after the calls, so it includes entries that were attached by them.
    return degree;
}

// Counterpart of attach_group_ends. The constraints of the first degree entries are collected
// before any is detached, so the walk does not depend on a list or a degree that changes under it.
void g_node::detach_group_ends()
{
    std::vector<d_node*> attached;
    int n = 0;
    for (incidence_entry3_iterator it(incidence_); it.current() && n < degree; it.next(), ++n)
        attached.push_back(it.current()->constraint);
    for (d_node* d : attached)
        d->detach_group_ends();
}

set_g_node3* g_node::owning_set() const
{
    return membership ? membership->current_set() : nullptr;
}

// A suspended member answers 0 here although owning_set still returns its set, so the two tests
// are not interchangeable.
int g_node::is_active_member() const
{
    if (membership)
        return membership->suspended ? 0 : 1;
    return owning_set() ? 1 : 0;
}

set_g_node3* g_node::home_set() const
{
    return membership ? membership->home : nullptr;
}

int g_node::is_working_member() const
{
    return membership && membership->active ? 1 : 0;
}

// Not the negation of is_working_member: a node without membership answers 0 to both.
int g_node::is_passive_member() const
{
    return membership && !membership->active ? 1 : 0;
}

int g_node::is_set_reference() const
{
    return 0;
}

// Tells whether the node is held by more than a drag. A node with no freedom that is being
// dragged, and has no set, gives 1 when allow_dragged is 0 and 0 when it is 1.
int g_node::is_pinned(int allow_dragged) const
{
    if (!is_fixed())
        return 0;
    if (dof() == 0 && !dragged)
        return 1;
    const set_g_node3* set = owning_set();
    if (set && set->dof() == 0 && !set->dragged)
        return 1;
    return allow_dragged ? 0 : 1;
}

// Follows replacements to the last one and returns the node itself if it has none. The chain must
// not form a loop, or this never ends.
g_node* g_node::root_replacement()
{
    g_node* n = this;
    while (n->replacement)
        n = n->replacement;
    return n;
}

int g_node::axis_kinds_compatible(const g_node& other) const
{
    if (has_kind(point_like_kinds3) && other.has_kind(point_like_kinds3))
        return 1;
    if (has_kind(axis_kinds3) && other.has_kind(axis_kinds3))
        return 1;
    return kind() == ZEM3_PLANE && other.kind() == ZEM3_PLANE ? 1 : 0;
}

int g_node::same_label(const g_node& other) const
{
    if (this == &other)
        return 1;
    // Label 0 means no label, so two unlabelled nodes do not match unless they are the same node.
    const std::int32_t a = geometry.label(0), b = other.geometry.label(0);
    return a != 0 && a == b ? 1 : 0;
}

int g_node::same_rigid_class(const g_node& other) const
{
    // The kind test comes before the identity test, so a node without a directed kind does not
    // match even itself.
    if (!has_kind(directed_kinds3) || !other.has_kind(directed_kinds3))
        return 0;
    if (this == &other)
        return 1;
    const std::int32_t a = geometry.class_number(), b = other.geometry.class_number();
    return a != 0 && a == b ? 1 : 0;
}

int g_node::same_direction_class(const g_node& other) const
{
    const std::int32_t a = geometry.label(4), b = other.geometry.label(4);
    // Gives 0 only for opposite non-zero labels: 3 and -3 give 0, while 3 and 3, 3 and 5, or 0 and
    // 0 give 1.
    return (a == b || a == -b) && a != b ? 0 : 1;
}

int g_node::classes_paired(const g_node& other) const
{
    if (!has_kind(directed_kinds3) || !other.has_kind(directed_kinds3))
        return 0;
    return current_classes_paired3(geometry.class_number(), other.geometry.class_number());
}

int g_node::classes_linked(const g_node& other) const
{
    if (!has_kind(directed_kinds3) || !other.has_kind(directed_kinds3))
        return 0;
    return current_classes_linked3(geometry.class_number(), other.geometry.class_number());
}

namespace {

// Every entry of a node's incidence list, in order.
template <class F>
void for_each_entry(const incidence_holder3& list, F f)
{
    list.for_each([&](node_link* l) { f(static_cast<incidence_entry3*>(l)); });
}

}  // namespace

d_node* g_node::find_point_like_join(const g_node* other) const
{
    d_node* found = nullptr;
    for_each_entry(incidence_, [&](incidence_entry3* e) {
        // The walk cannot be stopped early, so the test on found is what keeps the first match
        // from being overwritten by a later one.
        if (!found && d_node::far_end(e) == other && e->constraint->is_point_like_join())
            found = e->constraint;
    });
    return found;
}

d_node* g_node::find_join_to(const g_node* other, int allow_parallel, int allow_perpendicular) const
{
    d_node* found = nullptr;
    for_each_entry(incidence_, [&](incidence_entry3* e) {
        if (found || d_node::far_end(e) != other || !e->constraint->is_angular())
            return;
        const int k = e->constraint->kind();
        // The two flags exclude only parallel and perpendicular constraints; other angular kinds
        // are accepted whatever the flags say.
        if ((k == ZEM3_PARALLEL && !allow_parallel) || (k == ZEM3_PERPENDICULAR && !allow_perpendicular))
            return;
        found = e->constraint;
    });
    return found;
}

// Finds a plane that both nodes are joined to by an axis-like constraint, by checking each such
// plane of this node against the entries of the other. The first in this node's list order wins.
g_node* g_node::common_plane_neighbour(const g_node* other) const
{
    for (incidence_entry3_iterator it(incidence_); it.current(); it.next()) {
        incidence_entry3* e = it.current();
        g_node* plane = d_node::far_end(e);
        if (plane->kind() != ZEM3_PLANE || !e->constraint->is_axis_like_join_own())
            continue;
        for (incidence_entry3_iterator jt(other->incidence_); jt.current(); jt.next())
            if (d_node::far_end(jt.current()) == plane && jt.current()->constraint->is_axis_like_join_own())
                return plane;
    }
    return nullptr;
}

g_node* g_node::top()
{
    set_g_node3* set = owning_set();
    return set ? set : this;
}

// The array ends with a null pointer and has no stored length. A new proxy goes to the front, so
// a, b, null becomes p, a, b, null, which is why n + 2 slots are needed. Duplicates are not
// checked for.
void g_node::add_proxy(g_node* p)
{
    cluster_motions3::touch(geometry);
    int n = 0;
    while (proxies_ && proxies_[n])
        ++n;
    auto** grown = new g_node*[n + 2];
    grown[0] = p;
    for (int i = 0; i < n; ++i)
        grown[i + 1] = proxies_[i];
    grown[n + 1] = nullptr;
    delete[] proxies_;
    proxies_ = grown;
}

void g_node::remove_proxy(g_node* p)
{
    cluster_motions3::touch(geometry);
    if (!proxies_)
        return;
    int n = 0;
    while (proxies_[n])
        ++n;
    int at = 0;
    while (at < n && proxies_[at] != p)
        ++at;
    if (at == n)
        return;
    // When the last proxy leaves, the array is dropped, so a null pointer rather than an empty
    // array stands for no proxies.
    if (n == 1) {
        delete[] proxies_;
        proxies_ = nullptr;
        return;
    }
    // Running up to n - 1 also moves the terminator down. With three proxies and at = 1, slot 1
    // takes slot 2 and slot 2 takes the null from slot 3.
    for (int i = at; i < n; ++i)
        proxies_[i] = proxies_[i + 1];
}

g_node* g_node::find_fixed_coincident()
{
    if (is_fixed())
        return this;
    // Depth first over attached joins of two geometries of one kind at one
    // place, on an explicit stack: frames hold a node and the entry to try next.
    node_mark3 mark;
    // Without a mark bit the search cannot run, and the caller gets the same null as when nothing
    // is found.
    if (!mark.held())
        return nullptr;
    std::vector<g_node*> marked;
    struct frame {
        g_node* node;
        incidence_entry3* next;
        int left;
    };
    // Marks a node as it goes on the stack, so each node is opened once even when joins form a
    // loop. The count of attached entries bounds the frame, since the list is a ring.
    auto open = [&](g_node* n) {
        n->set_mark(mark.bit());
        marked.push_back(n);
        return frame{n, static_cast<incidence_entry3*>(n->incidence_.first3()), n->degree};
    };
    std::vector<frame> stack{open(this)};
    g_node* found = nullptr;
    while (!stack.empty() && !found) {
        frame& f = stack.back();
        if (f.left <= 0 || !f.next) {
            stack.pop_back();
            continue;
        }
        incidence_entry3* e = f.next;
        // The frame is advanced before anything is pushed, because push_back may move the stack's
        // storage and leave f dangling.
        f.next = e->next_entry();
        --f.left;
        d_node* d = e->constraint;
        if (!d->is_point_like_join() || !d->is_same_kind_pair() || d->first_current()->kind() != d->second_current()->kind())
            continue;
        g_node* m = d_node::far_end(e);
        if (m->has_mark(mark.bit()))
            continue;
        if (m->is_fixed()) {
            found = m;
            break;
        }
        stack.push_back(open(m));
    }
    // Reached on success and failure alike, so no mark outlives the search.
    for (g_node* n : marked)
        n->clear_mark(mark.bit());
    return found;
}

// Puts an entry into the suspended run, which lies between the attached and the detached entries
// of the ring. The degree must already count just the attached entries that remain, because it is
// used to find where they end.
void g_node::place_in_suspended(incidence_entry3* e)
{
    e->unlink();
    if (first_suspended) {
        // Linking before the second entry puts the new one behind first_suspended, which therefore
        // stays the head of the run.
        e->link(first_suspended->next3());
        return;
    }
    first_suspended = e;
    auto* first = static_cast<incidence_entry3*>(incidence_.first3());
    if (!first) {
        e->link(nullptr);
        return;
    }
    auto* last = static_cast<incidence_entry3*>(incidence_.last3());
    if (last->state == entry_attached) {
        e->link(first);  // in front of the first: at the end of the ring
        return;
    }
    if (first->state == entry_detached) {
        e->link(nullptr);
        return;
    }
    // With attached A and B, detached C and degree 2, two steps from A reach C, and the entry is
    // linked in front of it: A, B, e, C.
    node_link3* after = first;
    for (int i = 0; i < degree; ++i)
        after = after->next3();
    e->link(after);
}

// Must run while the entry is still linked, since the new head is read from its successor. The run
// is empty if the entry is alone in the ring or the next one is not suspended.
void g_node::leave_suspended(incidence_entry3* e)
{
    if (first_suspended != e)
        return;
    auto* next = e->next_entry();
    first_suspended = next == e || next->state != entry_suspended ? nullptr : next;
}

// Lets each node through once in either mode. With a filter an unmarked node is marked, even if
// the filter then rejects it; without one a marked node is cleared.
int g_node::visit_step(traversal_filter3* filter, std::uint32_t bit)
{
    if (filter) {
        if (has_mark(filter->bit()))
            return 0;
        set_mark(filter->bit());
        return filter->accept_node(this) ? 1 : 0;
    }
    if (!has_mark(bit))
        return 0;
    clear_mark(bit);
    return 1;
}

int g_node::visit(traversal_filter3* filter, incidence_entry3* arrived, std::uint32_t bit)
{
    if (!visit_step(filter, bit))
        return 0;
    // Both loops below use this copy, so they do not follow ring links that may change during the
    // recursion.
    pointer_snapshot3<incidence_entry3> entries;
    for_each_entry(incidence_, [&](incidence_entry3* e) { entries.push(e); });
    for (incidence_entry3* e : entries) {
        if (e == arrived)
            continue;
        g_node* far = d_node::far_end(e);
        // Two active members of one set are not crossed directly; the set is visited further down
        // instead.
        if (is_active_member() && far->is_active_member() && owning_set() == far->owning_set() && owning_set())
            continue;
        if (!filter || filter->accept_entry(e))
            far->visit(filter, e->partner, bit);
    }
    for (int i = 0; proxies_ && proxies_[i]; ++i)
        if (!filter || filter->accept_proxy(proxies_[i]))
            proxies_[i]->visit(filter, nullptr, bit);
    if (g_node* s = stood_for())
        if (!filter || filter->accept_represented(s))
            s->visit(filter, nullptr, bit);
    if (replacement && (!filter || filter->accept_replacement(replacement)))
        replacement->visit(filter, nullptr, bit);
    if (is_active_member()) {
        set_g_node3* set = owning_set();
        if (set && (!filter || filter->accept_set(set)))
            set->visit(filter, nullptr, bit);
    }
    for (incidence_entry3* e : entries) {
        d_node* companion = e->constraint->next_in_group();
        if (!companion || companion == e->constraint)
            continue;
        if (filter) {
            if (g_node* n = filter->group_partner(e))
                n->visit(filter, nullptr, bit);
        } else {
            // Without a filter both ends of the companion are tried. This is harmless for ends
            // already cleared, since visit_step turns them away at once.
            companion->first_current()->visit(nullptr, nullptr, bit);
            companion->second_current()->visit(nullptr, nullptr, bit);
        }
    }
    return 1;
}

// The clearing walk that follows a filtered visit from the same node. The bit is released only
// after the walk, because a later holder would otherwise find old marks. The answer is 0 if this
// node was not marked.
int g_node::visit_marked(traversal_filter3* filter)
{
    const int answer = visit(nullptr, nullptr, filter->bit());
    filter->mark.release();
    return answer;
}

// Internal nodes are let through beside the geometry kinds; null tells that the node is of neither
// sort.
g_node* geometry_iterator3::pick(node_base3* n)
{
    if (n->has_kind(geometry_kinds3) || n->kind() == internal_node_kind3)
        return n->as_g_node();
    return nullptr;
}

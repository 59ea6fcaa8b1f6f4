/*
 * Implements the shared behaviour of a constraint between two geometries, which two partnered
 * incidence entries tie into the lists of its ends. Construction builds the end object and the
 * entries; activation sets the equation count, shows the entries and settles configuration and
 * attachment class. Taking a constraint out sets a status and hides the entries, while the requeue
 * methods hand the nodes around it back to a queue. first_node and second_node keep the
 * constructor's ends, whereas first_g_node and second_g_node ask the entries, so the two can
 * differ once an entry has moved. A node with replacing set passes several questions on to the
 * last node of that chain.
 */
#include "model/d_node.h"
#include "constructive/resolve/resolve_analysis.h"

#include "geometry/measurement.h"
#include "interface/zem_codes.h"
#include "model/dimension_end.h"
#include "model/dimension_end_geometry.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"

#include <atomic>

namespace {

// Relaxed order keeps the tallies exact but orders no other memory, so a reader learns a number
// and nothing about the state of the nodes behind it.
std::atomic<long> dependences_alive{0};
std::atomic<long> notice_kinds_alive{0};

}  // namespace

long d_node::live_dependences() { return dependences_alive.load(std::memory_order_relaxed); }
long d_node::live_notice_kinds() { return notice_kinds_alive.load(std::memory_order_relaxed); }

d_node::notice_count::notice_count() { notice_kinds_alive.fetch_add(1, std::memory_order_relaxed); }
d_node::notice_count::~notice_count() { notice_kinds_alive.fetch_sub(1, std::memory_order_relaxed); }

d_node::d_node(internal_dimension* internal, g_node* g1, g_node* g2, node_list* list, int d_type_,
               void* application)
    : constraint_node(list, d_type_), first_node(g1), second_node(g2), made_as_dependence(d_type_ == ZEM_DEPENDENCE)
{
    // The flag remembers the type given at construction, so the destructor takes back just what
    // was added here even if d_type has changed since.
    if (made_as_dependence)
        dependences_alive.fetch_add(1, std::memory_order_relaxed);
    end_object = make_dimension_end(application, internal, d_type_, g1, g2);
    constraint_node::reset();
    // Both ends must be non-null, since their incidence lists are read unchecked. Partnering the
    // entries lets the node keep only the first one and reach the second through it.
    auto* first = new d_node_entry(g1->incidence.get(), this);
    auto* second = new d_node_entry(g2->incidence.get(), this);
    first->partner = second;
    second->partner = first;
    first_entry = first;
    update_same_type_flag();
}

// The entries go with the node.
d_node::~d_node()
{
    if (made_as_dependence)
        dependences_alive.fetch_sub(1, std::memory_order_relaxed);
    if (first_entry) {
        // The partner is read before the first entry is deleted, because the link to it goes with
        // that entry.
        incidence_entry* second = first_entry->partner;
        first_entry->remove_and_delete();
        if (second)
            second->remove_and_delete();
    }
}

void d_node::erase() { constraint_node::erase(); }

void d_node::reset()
{
    constraint_node::reset();
    replacing = nullptr;
    // This drops the protected bit as well, so after a reset set_status_and_hide no longer refuses
    // the node.
    flags = 0;
    // The type has to be settled before the two calls below: the flag update looks only at
    // ZEM_COINCIDENT, and activate takes the equation count from the type.
    if (d_type == ZEM_CONCENTRIC && first_node->kind() == 0 && second_node->kind() == 0)
        d_type = ZEM_COINCIDENT;
    update_same_type_flag();
    activate();
}

void d_node::restore_ends()
{
    replacing = nullptr;
    if (!first_entry)
        return;
    // An entry may have been moved to another node's list since construction. It goes back to the
    // constructor's end, and one that is already there is not moved.
    if (first_entry->owner_list() != first_node->incidence.get())
        first_entry->move_to_list(first_node->incidence.get());
    incidence_entry* second = first_entry->partner;
    if (second && second->owner_list() != second_node->incidence.get())
        second->move_to_list(second_node->incidence.get());
}

void d_node::mark_dependent()
{
    if (replacing) {
        replacing->mark_dependent();
        return;
    }
    // A protected node may refuse code 10 and keep its ends visible, but the status becomes 7 in
    // either case.
    set_status_and_hide(10);
    status = 7;
}

void d_node::set_status_and_hide(int code)
{
    // A protected node accepts a code only when its first entry is already hidden and the code is
    // not 7. With a visible entry it ignores code 10; with a hidden one it takes 10 but still
    // ignores 7.
    if (is_protected() && !(first_entry && first_entry->hidden && code != 7))
        return;
    status = code;
    hide_ends();
}

void d_node::retire()
{
    // The binding is hidden only at status 7, so a caller that wants it gone has to set that
    // status first, as mark_redundant does.
    if (status == 7 && variable_link)
        variable_link->hide();
}

void d_node::requeue_value_holder(g_node_list* queue)
{
    v_node* v = variable();
    if (v && v->status != 7)
        requeue_resolvable(v, queue);
}

void d_node::requeue_ends(g_node_list* queue)
{
    // The ends that matter are those of the replacement, so the request goes to the last node of
    // the chain.
    if (replacing) {
        root()->requeue_ends(queue);
        return;
    }
    for (g_node* g : {first_g_node(), second_g_node()})
        if (g)
            requeue_resolvable(g->top_node(), queue);
}

namespace {

// The first end's node, come from the first entry, then the second end's,
// come from its partner.
class d_node_ends_walk : public walk_step {
public:
    explicit d_node_ends_walk(d_node* d) : d_(d) {}
    int next(walk_descent& out) override
    {
        // begin_walk_ends makes this walk only when first_entry is set, so it is read untested
        // here. The step moves on before the node is checked, so an end without a node is passed
        // over instead of being asked again.
        if (step_ == 0) {
            step_ = 1;
            if (g_node* a = d_->first_entry->node()) {
                out.node = a;
                out.come_from = d_->first_entry;
                return 1;
            }
        }
        if (step_ == 1) {
            step_ = 2;
            if (d_->first_entry && d_->first_entry->partner)
                if (g_node* b = d_->first_entry->partner->node()) {
                    out.node = b;
                    out.come_from = d_->first_entry->partner;
                    return 1;
                }
        }
        return 0;
    }

private:
    d_node* d_;
    int step_ = 0;
};

}  // namespace

std::unique_ptr<walk_step> d_node::begin_walk_ends(traversal_filter*, std::uint32_t)
{
    if (!first_entry)
        return nullptr;
    return std::make_unique<d_node_ends_walk>(this);
}

int d_node::measure_through_root(double* out) { return replacing ? root()->measure(out) : measure(out); }

void d_node::set_status_and_retire(int code)
{
    status = code;
    // The call is virtual. The base retire does nothing for an unbound node, but a ring_d_node's
    // version takes the node out of its ring's active count.
    if (!variable_link)
        retire();
}

void d_node::requeue_if_unbound(g_node_list* queue)
{
    if (!variable_link)
        requeue_value_holder(queue);
}

void d_node::hide_outside(numeric_subsystem* s)
{
    if (!s || !first_entry)
        return;
    // At most one entry is hidden. When the first end lies outside the subsystem, the second is
    // not tested.
    if (!s->contains_geometry(first_g_node(), 0))
        first_entry->hide();
    else if (first_entry->partner && !s->contains_geometry(second_g_node(), 0))
        first_entry->partner->hide();
}

void d_node::requeue_inside(numeric_subsystem* s, g_node_list* queue)
{
    if (!s || !queue)
        return;
    // The first end wins when both lie outside, so one call moves one node at most.
    g_node* outside = !s->contains_geometry(first_g_node(), 0)    ? first_g_node()
                      : !s->contains_geometry(second_g_node(), 0) ? second_g_node()
                                                                  : nullptr;
    if (outside && outside->fixing == FIXING_FREE && !outside->is_fixed_geometry() && outside->status != 7 &&
        outside->status != 9)
        outside->move_to_list(queue);
}

void* d_node::numeric_record() { return replacing ? root()->numeric_link : numeric_link; }

int d_node::value_determined()
{
    // An unbound dimension does not wait for a variable and is determined at once. A bound one is
    // judged at the end of its replacing chain, and passes when both ends are fixed or when both
    // answer the same set.
    if (!variable_link)
        return 1;
    if (replacing)
        return root()->value_determined();
    if (first_g_node() && second_g_node() && first_g_node()->is_fixed() && second_g_node()->is_fixed())
        return 1;
    return same_set_both_ends();
}

int d_node::is_scale_invariant()
{
    // Only these types can give 0, and only while the node is unbound, not angular and without a
    // group entry. Unbound type 3 gives 0 and type 2 gives 1; type 1 is in the table, yet still
    // gives 1 because the base is_angular accepts it.
    static const int valued[] = {0, 1, 3, 8, 10, 11, 18};
    int is_valued = 0;
    for (int v : valued)
        is_valued |= d_type == v;
    return variable_link || !is_valued || is_angular() || group_entry() ? 1 : 0;
}

void d_node::note_change(int level) { note_change_of_value(level); }

int d_node::matches_pending_on_two(dimension_end* end, g_node* a, g_node* b)
{
    // The order of the ends counts: the same two nodes given the other way round answer 0 before
    // the end objects are compared.
    if (a != first_node || b != second_node || !end || !end_object)
        return 0;
    return end_object->matches(*end);
}

int d_node::measured_d_type() { return ::measured_d_type(d_type); }

void d_node::update_equation_count()
{
    int t1 = first_node->kind();
    int t2 = second_node->kind();
    // The kinds come from the constructor's ends. A concentric constraint takes 2, type 16 takes 3
    // when its first end is an ellipse and otherwise 2, and a coincidence of equal kinds takes all
    // freedoms of that kind. Two coincident lines are the exception and fall through to 1.
    if (d_type == ZEM_CONCENTRIC || d_type == 18)
        equation_count = 2;
    else if (d_type == 16 || d_type == 17)
        equation_count = t1 == ZEM_ELLIPSE ? 3 : 2;
    else if (d_type == ZEM_COINCIDENT && t1 == t2 && t1 != ZEM_LINE)
        equation_count = type_freedoms_of(t1);
    else
        equation_count = 1;
}

int d_node::concentric_circle_test(g_node* g)
{
    int k = g->kind();
    return (k == 2 || k == geometry_type_circle_variant) && (d_type == ZEM_CONCENTRIC || d_type == 18);
}

int d_node::activate()
{
    // The count depends on the type, which reset may just have changed, so it is worked out anew
    // on each activation.
    update_equation_count();
    show_ends();
    if (variable_link)
        variable_link->unhide();
    if (current_system::state)
        current_system::state->count_d_type(d_type);
    construct();
    update_configuration();
    return update_attachment_class();
}

void d_node::mark_redundant(g_node_list* queue)
{
    // The status is forced to 7 after the hiding and before retire, because retire hides the
    // variable link only at that status.
    set_status_and_hide(10);
    status = 7;
    retire();
    requeue_value_holder(queue);
}

int d_node::is_bridged_ring_member()
{
    return is_ring_member() && first_g_node() && first_g_node()->owner_node() && second_g_node() &&
           second_g_node()->owner_node();
}

int d_node::same_set_both_ends()
{
    g_node* a = first_g_node();
    return a && a->kind() == ZEM_SET && a == second_g_node();
}

g_node* d_node::first_g_node() const { return first_entry ? first_entry->node() : nullptr; }

g_node* d_node::first_end_node() const
{
    incidence_list* l = first_entry ? first_entry->owner_list() : nullptr;
    return l ? l->owner : nullptr;
}

g_node* d_node::second_end_node() const
{
    incidence_entry* e = first_entry ? first_entry->partner : nullptr;
    incidence_list* l = e ? e->owner_list() : nullptr;
    return l ? l->owner : nullptr;
}

g_node* d_node::second_g_node() const
{
    return first_entry && first_entry->partner ? first_entry->partner->node() : nullptr;
}

g_node* d_node::other_g_node(const g_node* node) const
{
    g_node* a = first_g_node();
    // Only the first end is compared. A node that is at neither end therefore gets the first end
    // back, so callers should pass one of the two.
    return a == node ? second_g_node() : a;
}

int d_node::joins_set_members() const
{
    if (!first_entry || !first_entry->partner)
        return 0;
    // The far end is read only for a member: most ends are none, and the
    // partner entry lies with the other node.
    g_node* a = first_entry->owner_list()->owner;
    g_node* owner = a ? a->owner_node() : nullptr;
    if (!owner)
        return 0;
    g_node* b = first_entry->partner->owner_list()->owner;
    return b && owner == b->owner_node() ? 1 : 0;
}

void d_node::hide_ends()
{
    if (!first_entry)
        return;
    first_entry->hide();
    if (first_entry->partner)
        first_entry->partner->hide();
}

void d_node::show_ends()
{
    if (!first_entry)
        return;
    first_entry->unhide();
    if (first_entry->partner)
        first_entry->partner->unhide();
}

void d_node::update_same_type_flag()
{
    // For other types the bit stays as it was; reset can rely on this because it has zeroed the
    // flags beforehand.
    if (d_type != ZEM_COINCIDENT)
        return;
    if (first_node->kind() == second_node->kind())
        flags |= same_kind_flag;
    else
        flags &= ~same_kind_flag;
}

d_node* d_node::root()
{
    d_node* d = this;
    // A replacing chain never loops, but a bound keeps a fault from hanging.
    for (int i = 0; d->replacing && i < 1 << 20; ++i)
        d = d->replacing;
    return d;
}

int d_node::accepts(int selector)
{
    int flag0 = is_rigid_link();
    int first = first_node->kind();
    // Coincidence of equal kinds passes selectors 0 and 2 outright and the rest only for certain
    // kinds. With a first end of kind 2 it passes 0, 1, 2 and 4 but fails 3, 5 and 6.
    switch (selector) {
    case 0:
        return flag0 || (first == ZEM_LINE && second_node->kind() == ZEM_LINE && d_type == ZEM_DISTANCE);
    case 1:
        if (d_type == ZEM_CONCENTRIC)
            return 1;
        return flag0 && (first == 0 || first == 2 || first == geometry_type_circle_variant || first == 3);
    case 2:
        return flag0;
    case 3:
        return d_type == ZEM_PARALLEL || d_type == ZEM_PERPENDICULAR || (flag0 && first == 3);
    case 4:
        return d_type == ZEM_EQUAL_RADIUS || (flag0 && (first == 2 || first == geometry_type_circle_variant));
    case 5:
        return d_type == 19 || (flag0 && first == 3);
    case 6:
        return d_type == 20 || (flag0 && first == 3);
    default:
        return 0;
    }
}

int d_node::test_by_kind(int selector)
{
    const int flag0 = is_rigid_link();
    // The ends' kinds are read only where the answer turns on them.
    auto no_ellipse = [this] { return first_node->kind() != ZEM_ELLIPSE && second_node->kind() != ZEM_ELLIPSE; };
    switch (selector) {
    case 0:
        return (d_type == ZEM_CONCENTRIC || flag0) && no_ellipse();
    case 1:
        return flag0;
    case 2:
        return (d_type == 18 || d_type == ZEM_CONCENTRIC || flag0) && no_ellipse();
    case 3:
        return both_ends_lines() && !variable_link;
    default:
        return 0;
    }
}

int d_node::test_labels(int selector)
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    if (!a || !b)
        return 0;
    int no_ellipse = a->kind() != ZEM_ELLIPSE && b->kind() != ZEM_ELLIPSE;
    switch (selector) {
    case 0:
        return a->same_concentric_label(b) && no_ellipse;
    case 1:
        return a->same_identical_label(b);
    case 2:
        // This selector has three answers, so it can't be read as a yes or no: 2 for different
        // labels, 1 for a shared label without an ellipse, and 0 for a shared label with one. An
        // end without a node has already answered 0 above.
        if (!a->same_concentric_label(b))
            return 2;
        return no_ellipse;
    case 3:
        return a->same_fifth_label(b);
    default:
        return 0;
    }
}

int d_node::both_ends_lines()
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    return measured_d_type() == ZEM_DISTANCE && a && b && a->kind() == ZEM_LINE && b->kind() == ZEM_LINE;
}

int d_node::both_ends_simple()
{
    // The flags first: they need no walk to the ends, whose kinds are read
    // once each.
    if (!is_rigid_link() && d_type != ZEM_CONCENTRIC)
        return 0;
    auto simple = [](g_node* g) {
        if (!g)
            return false;
        const int k = g->kind();
        return k != 3 && k != 4 && k != 5;
    };
    return simple(first_g_node()) && simple(second_g_node()) ? 1 : 0;
}

int d_node::is_not_main()
{
    g_node* g = first_node;
    system_core* core = g ? g->system() : nullptr;
    // A node whose system can't be found counts as not main.
    return !core || list() != &core->d_node_list;
}

d_node* d_node::find_parallel_twin()
{
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    if (!a || !b || a->kind() != ZEM_LINE || b->kind() != ZEM_LINE)
        return nullptr;
    d_node* twin = nullptr;
    // The walk is not stopped at a match; the test on twin keeps the first one found.
    for_each_active_entry(a->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        if (!twin && d && d != this && d->d_type == ZEM_PARALLEL && e->other_node() == b)
            twin = d;
    });
    return twin;
}

int d_node::add_implied_parallel(node_list* list, int force)
{
    if (measured_d_type() != ZEM_DISTANCE)
        return 0;
    g_node* a = first_g_node();
    g_node* b = second_g_node();
    // An existing parallel ends the call even with force set, so repeated calls do not pile up
    // duplicates. force only overrides the label test below.
    if (!a || !b || a->kind() != ZEM_LINE || b->kind() != ZEM_LINE || find_parallel_twin())
        return 0;
    if (!force && a->same_parallel_label(b))
        return 0;
    auto* parallel = new d_node(nullptr, a, b, list, ZEM_PARALLEL);
    // Resetting activates it, which gives it its configuration.
    parallel->reset();
    return 1;
}

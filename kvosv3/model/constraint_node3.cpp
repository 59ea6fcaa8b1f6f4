/*
 * Manages the statuses, the two ends and the dimension record of constraints between geometry
 * nodes. A d_node reaches its geometry through a pair of partnered entries; measurements use the
 * current nodes, while the own nodes serve the value checks and the way back. Statuses are held as
 * current and previous values: reset() saves the old ones, merge_status() ranks in new public
 * ones, report_status() passes a difference to the dimension, and commit_statuses() makes the two
 * equal. Creating, suspending, setting aside or removing an unsolved d_node moves a change counter
 * shared through the owner list. The subclasses pass statuses to members, forward to an origin, or
 * form a ring of joints.
 */
#include "model/constraint_node3.h"

#include "analysis/analysis_services3.h"
#include "interface/zem3_codes.h"
#include "math/constants.h"
#include "model/composite_nodes3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/node_base3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"
#include "model/v_node.h"
#include "model/wrap_periodic.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>
#include <initializer_list>
#include <cstring>

constraint_node3::constraint_node3(internal_dimension3* internal, node_list_holder3* owner,
                                   void* application_dimension)
    : node_link3(owner, nullptr)
{
    // With neither dimension given, dimension_ stays null and is_internal() answers 1.
    // derived_d_node3 is built this way and overrides dimension() to read the record of its
    // origin.
    if (internal || application_dimension)
        dimension_ = new dimension_cache3(application_dimension, internal);
}

constraint_node3::~constraint_node3()
{
    delete dimension_;
}

void constraint_node3::remove_and_delete()
{
    // A variable bound to the constraint loses its binding (it keeps its
    // value) instead of pointing at a node that is gone.
    if (variable)
        static_cast<variable_link3*>(variable)->destroy();
    delete dimension_;
    // The destructor deletes dimension_ too, so it must find null here once the base call deletes
    // the node.
    dimension_ = nullptr;
    node_link3::remove_and_delete();
}

void constraint_node3::reset()
{
    // The old values have to be saved before they are overwritten, since report_status() compares
    // the outcome of the new run with them.
    previous_status_ = status_;
    set_status(2);
    previous_public_status_ = public_status_;
    public_status_ = ZEM3_D_UNKNOWN;
    set_aside = 0;
}

// Values 1 to 5 are their own rank. Any other value, 0 and 9 alike, ranks 6 and loses to each of
// them.
int d_status_rank3(std::int32_t value)
{
    return value >= 1 && value <= 5 ? value : 6;
}

// The comparison is strict, so on equal rank the present status stays. With 3 held, a 2 replaces
// it, while a 4 or another 3 changes nothing.
void constraint_node3::merge_status(std::int32_t value)
{
    if (d_status_rank3(value) < d_status_rank3(public_status_))
        public_status_ = value;
}

void constraint_node3::release_internal_dimension()
{
    if (dimension_)
        dimension_->release_internal_dimension();
}

// Moves the status downwards only and tells whether it moved: from 4, code 2 is taken and gives 1,
// while code 4 or 6 gives 0.
int constraint_node3::lower_status(std::int32_t code)
{
    if (code >= status_)
        return 0;
    set_status(code);
    return 1;
}

// Exchanges the internal and the public pair together, so that the two stay in step and a second
// call restores the first state.
void constraint_node3::swap_statuses()
{
    std::int32_t s = status_;
    status_ = previous_status_;
    previous_status_ = s;
    s = public_status_;
    public_status_ = previous_public_status_;
    previous_public_status_ = s;
}

void constraint_node3::commit_statuses()
{
    previous_status_ = status_;
    previous_public_status_ = public_status_;
}

// Statuses 5 and 6 count as settled too and become 7; others, such as 2, stay. The public status
// is cleared in either case.
void constraint_node3::settle()
{
    if (is_settled())
        set_status(7);
    public_status_ = ZEM3_D_UNKNOWN;
}

// The previous status is not updated here, so a second call reports the same change again unless
// commit_statuses() ran in between.
void constraint_node3::report_status()
{
    if (public_status_ != previous_public_status_ && dimension_)
        dimension_->report_d_status(previous_public_status_, public_status_);
}

// The starting status 10 has no case of its own and reads as unknown through the default.
std::int32_t constraint_node3::public_status_of(std::int32_t code)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
        return ZEM3_D_OVER_DEFINED;
    case 4:
    case 6:
        return ZEM3_D_NOT_CHANGED;
    case 5:
        return ZEM3_D_NOT_CONSISTENT;
    case 7:
    case 8:
    case 9:
        return ZEM3_D_SOLVED;
    default:
        return ZEM3_D_UNKNOWN;
    }
}

// Looks at dimension_ itself and not at the virtual dimension(). A derived_d_node3 therefore
// counts as internal even when its origin carries an application dimension.
int constraint_node3::is_internal() const
{
    return !dimension_ || !dimension_->application_dimension() ? 1 : 0;
}

core_counters3* constraint_node3::system_counter() const
{
    auto* holder = static_cast<node_list_holder3*>(list3());
    return holder ? holder->counters : nullptr;
}

void constraint_node3::count_change(int by)
{
    if (core_counters3* c = system_counter())
        c->change_counter += by;
}

d_node::d_node(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner,
               void* application_dimension)
    : constraint_node3(internal, owner, application_dimension)
{
    // The entries are made each other's partner because second_end() and far_end() have no other
    // way to the opposite end.
    first_end = new incidence_entry3(this, a);
    auto* second = new incidence_entry3(this, b);
    first_end->partner = second;
    second->partner = first_end;
    // The base constructor links nodes at the front, so moving the internal ones to the end keeps
    // them behind the application's constraints.
    if (is_internal())
        rotate_to_end();
    // A new constraint is unsolved and lowers the counter by one. Removing it unsolved adds the
    // one back, so the pair leaves the counter where it was.
    count_change(-1);
}

void d_node::remove_and_delete()
{
    if (!solved)
        count_change(1);
    if (first_end) {
        // second_end() is read from the first entry, so the second must be destroyed while the
        // first still exists.
        second_end()->destroy();
        first_end->destroy();
        first_end = nullptr;
    }
    constraint_node3::remove_and_delete();
}

// Puts the constraint back to unsolved with attached ends. The dimension record is refreshed
// before the member value is computed, because uses_help_point() tests the type that refresh()
// reads anew.
void d_node::reset()
{
    constraint_node3::reset();
    skip_checks = 0;
    solved = 0;
    attach_ends();
    if (dimension_)
        dimension_->refresh(first_current()->geometry, second_current()->geometry);
    member_value = compute_member_value();
    freedoms = -1;
    compute_freedoms_removed();
}

void d_node::merge_status(std::int32_t value)
{
    // An internal constraint has no application dimension to report to, so it ignores public
    // statuses and does not touch its ends.
    if (is_internal())
        return;
    constraint_node3::merge_status(value);
    // Over-definition also spreads to the geometry. It goes to the own nodes, not to those the
    // entries stand on at the moment.
    if (value == ZEM3_D_OVER_DEFINED) {
        first_own()->lower_status(2);
        second_own()->lower_status(2);
    }
}

void d_node::restore_ends()
{
    if (!ends_set_aside())
        return;
    first_end->restore();
    second_end()->restore();
}

// Returns 1 when the ends were already aside, otherwise the solved flag. The first call on an
// unsolved constraint thus gives 0 although it did set the ends aside. The early return also keeps
// a repeated call from counting twice.
int d_node::set_aside_ends()
{
    if (ends_set_aside())
        return 1;
    first_end->set_aside();
    second_end()->set_aside();
    if (!solved)
        count_change(1);
    return solved;
}

internal_dimension3* d_node::internal_dimension()
{
    dimension_cache3* d = dimension();
    return d ? d->get_internal_dimension() : nullptr;
}

namespace {

// The angle axis of an angle whose axis is class-paired with both ends.
g_node* paired_angle_axis(const d_node& d)
{
    dimension_cache3* dim = d.dimension();
    if (!dim || d.kind() != ZEM3_ANGLE)
        return nullptr;
    auto* axis = static_cast<g_node*>(dim->angle_axis());
    if (!axis)
        return nullptr;
    const g_node* a = d.first_current();
    const g_node* b = d.second_current();
    // Class number 0 never counts as a shared class, the same rule is_same_class_pair() keeps in
    // mode 0.
    if (a->geometry.class_number() == 0)
        return nullptr;
    return axis->classes_paired(*a) && axis->classes_paired(*b) ? axis : nullptr;
}

}  // namespace

// With a paired axis the angle has a sense of rotation and runs over a full turn. For directions
// (1,0,0) and (0,-1,0) about (0,0,1), atan2(-1, 0) gives -pi/2, which wraps to 3pi/2. Without such
// an axis the sign means nothing, so the same pair reads as pi/2.
double d_node::current_value()
{
    const g_node* r = first_current();
    const g_node* s = second_current();
    const int k = kind();
    if (k != ZEM3_ANGLE)
        return r->geometry.measure(k, s->geometry);
    if (const g_node* axis = paired_angle_axis(*this)) {
        const unit_vector3 x = axis->geometry.direction();
        const unit_vector3 dr = r->geometry.direction(), ds = s->geometry.direction();
        return wrap_periodic(std::atan2(dot3(cross3(dr, ds), x), dot3(dr, ds)), 0.0, kvo_two_pi, res_angular3());
    }
    return std::fabs(wrap_periodic(r->geometry.measure(ZEM3_ANGLE, s->geometry), -kvo_pi, kvo_pi, res_angular3()));
}

void d_node::retire()
{
    detach_ends();
    set_status(7);
}

void d_node::queue_ends(node_list_holder3* queue)
{
    g_node* ends[2] = {first_current(), second_current()};
    for (g_node* g : ends)
        if (!g->is_settled())
            collect_nodes_to_place(g, nullptr, queue, 1);
}

int d_node::kind() const
{
    dimension_cache3* d = dimension();
    return d ? d->type() : 0;
}

int d_node::angular_class() const
{
    dimension_cache3* d = dimension();
    return d ? d->is_angular() : 0;
}

int d_node::compute_freedoms_removed()
{
    dimension_cache3* d = dimension();
    freedoms = d ? d->freedoms_removed(first_current()->geometry, second_current()->geometry) : 0;
    return freedoms;
}

// The value 0 stands for no case. value_for_check() receives it as case_index and then leaves out
// its radius correction.
std::intptr_t d_node::compute_member_value()
{
    dimension_cache3* d = dimension();
    if (!d || !uses_help_point())
        return 0;
    return d->round_pair_case(first_current()->geometry, second_current()->geometry);
}

int d_node::uses_help_point() const
{
    dimension_cache3* d = dimension();
    return d ? d->uses_help_point(first_current()->geometry, second_current()->geometry) : 0;
}

// Acts when at least one end is still attached and the ends are not aside. The result 1 means this
// call did the suspending, and the counter rises once per such call, not once per end.
int d_node::suspend_ends()
{
    if (ends_set_aside())
        return 0;
    if (first_end->state != entry_attached && second_end()->state != entry_attached)
        return 0;
    first_end->suspend();
    second_end()->suspend();
    if (!solved)
        count_change(1);
    return 1;
}

// Compares with the attached state alone, so detached and set aside ends also count as suspended.
int d_node::ends_suspended() const
{
    return first_end->state != entry_attached && second_end()->state != entry_attached ? 1 : 0;
}

int d_node::ends_not_detached() const
{
    return first_end->state != entry_detached && second_end()->state != entry_detached ? 1 : 0;
}

void d_node::resume_ends()
{
    // Ends that were set aside pass the ends_suspended() test as well, so they are excluded by
    // name; restore_ends() is their way back.
    if (ends_set_aside() || !ends_suspended())
        return;
    attach_ends();
    // retire() leaves detached ends and status 7. Back at 2, the constraint no longer counts as
    // settled.
    if (status_ == 7)
        set_status(2);
}

void d_node::attach_ends()
{
    first_end->attach();
    second_end()->attach();
}

void d_node::detach_ends()
{
    first_end->detach();
    second_end()->detach();
}

// Brings back each entry that stands on another node. An entry already at its own node is skipped,
// so a repeated call moves nothing.
void d_node::rebind_ends()
{
    incidence_entry3* ends[2] = {first_end, second_end()};
    for (incidence_entry3* e : ends)
        if (e->current() != e->own_g_node)
            e->move_to(e->own_g_node);
}

// With count set, the counter goes up by one whatever value is, which balances the constructor's
// decrement. While solved is nonzero, suspending, setting aside or removing the constraint does
// not count it again.
void d_node::set_solved(int value, int count)
{
    solved = value;
    if (count)
        count_change(1);
}

// A drag constraint is excluded whatever its type. A node without a dimension has kind 0 and is
// not logical either.
int d_node::is_logical() const
{
    const int k = kind();
    return !is_drag() && (k == 2 || (k >= 4 && k <= 9)) ? 1 : 0;
}

int d_node::is_logical_non_perpendicular() const
{
    return is_logical() && kind() != ZEM3_PERPENDICULAR ? 1 : 0;
}

int d_node::is_coincident_or_concentric() const
{
    const int k = kind();
    return k == ZEM3_COINCIDENT || k == ZEM3_CONCENTRIC ? 1 : 0;
}

namespace {

// Concentric pairs are judged by compatible axis kinds, coincident ones by exactly equal kinds.
// Other constraint types give 0.
int same_kind_pair(int kind, const g_node& a, const g_node& b)
{
    if (kind == ZEM3_CONCENTRIC)
        return a.axis_kinds_compatible(b);
    if (kind == ZEM3_COINCIDENT)
        return a.kind() == b.kind() ? 1 : 0;
    return 0;
}

bool round(const g_node& g)
{
    return g.has_kind(radius_kinds3);
}

// A coincidence always qualifies. A concentric pair does so when its kinds are compatible and the
// two are not both of radius kinds, so a point concentric with a cylinder gives 0.
int point_like_join(const d_node& d, const g_node& a, const g_node& b)
{
    if (d.is_drag())
        return 0;
    const int k = d.kind();
    if (k == ZEM3_COINCIDENT)
        return 1;
    return k == ZEM3_CONCENTRIC && d_node::kinds_compatible(a, b) && !(round(a) && round(b)) ? 1 : 0;
}

// The counterpart of point_like_join() with the roles exchanged: concentric always qualifies, and
// coincident needs compatible kinds. Two coincident lines give 1, a point on a cylinder gives 0.
int axis_like_join(const d_node& d, const g_node& a, const g_node& b)
{
    if (d.is_drag())
        return 0;
    const int k = d.kind();
    return k == ZEM3_CONCENTRIC || (k == ZEM3_COINCIDENT && d_node::kinds_compatible(a, b)) ? 1 : 0;
}

}  // namespace

int d_node::is_same_kind_pair() const
{
    return same_kind_pair(kind(), *first_current(), *second_current());
}

int d_node::is_same_kind_pair_own() const
{
    return same_kind_pair(kind(), *first_own(), *second_own());
}

int d_node::is_parallel_like() const
{
    return kind() == concentric_pair_type3 && first_current()->axis_kinds_compatible(*second_current()) ? 1 : 0;
}

int d_node::is_coincident_on_bounded() const
{
    return kind() == ZEM3_COINCIDENT && round(*first_current()) && round(*second_current()) ? 1 : 0;
}

int d_node::is_point_like_join() const
{
    return point_like_join(*this, *first_current(), *second_current());
}

int d_node::is_point_like_join_own() const
{
    return point_like_join(*this, *first_own(), *second_own());
}

int d_node::is_same_kind_point_join() const
{
    return is_point_like_join() && first_current()->kind() == second_current()->kind() ? 1 : 0;
}

int d_node::is_axis_like_join() const
{
    return axis_like_join(*this, *first_current(), *second_current());
}

int d_node::is_axis_like_join_own() const
{
    return axis_like_join(*this, *first_own(), *second_own());
}

// Five pairs are incompatible, in either order of the arguments, and any other pair gives 1, equal
// kinds included.
int d_node::kinds_compatible(const g_node& a, const g_node& b)
{
    auto is_pair = [&](int x, int y) {
        return (a.kind() == x && b.kind() == y) || (a.kind() == y && b.kind() == x);
    };
    return is_pair(ZEM3_POINT, ZEM3_CIRCLE) || is_pair(ZEM3_POINT, ZEM3_CYLINDER) ||
                   is_pair(ZEM3_POINT, ZEM3_SPHERE) || is_pair(ZEM3_LINE, ZEM3_CYLINDER) ||
                   is_pair(ZEM3_CIRCLE, ZEM3_PLANE)
               ? 0
               : 1;
}

int d_node::is_same_class_pair(int mode) const
{
    const g_node& a = *first_current();
    const g_node& b = *second_current();
    if (mode == 0) {
        const int ca = a.geometry.class_number();
        return ca != 0 && ca == b.geometry.class_number() ? 1 : 0;
    }
    if (mode == 1)
        return a.same_label(b);
    return 0;
}

// Works on the own ends, unlike current_value(). On failure out is left at 0, so the return value
// is what tells a missing value from a real zero.
int d_node::value_with_help(double& out)
{
    out = 0.0;
    dimension_cache3* d = dimension();
    if (!d)
        return 0;
    const g_node* a = first_own();
    const g_node* b = second_own();
    // Labels that are nonzero and opposite mean opposed senses: 7 and -7 give 0, while 7 and 7, or
    // 0 and 0, give 1.
    const std::int32_t ca = a->geometry.label(4), cb = b->geometry.label(4);
    const int same_sense = ca != 0 && ca == -cb ? 0 : 1;
    double v = 0.0;
    if (!d->value_for_check(v, same_sense, int(member_value), a->geometry, b->geometry))
        return 0;
    // Turning one direction round shifts an angle by half a turn. The current nodes differ from
    // the own ones by that much when the ends were reversed an odd number of times.
    if (ends_reversed() && is_angular())
        v += kvo_pi;
    out = v;
    return 1;
}

int d_node::ends_reversed() const
{
    if (!first_own()->has_kind(directed_kinds3) || !second_own()->has_kind(directed_kinds3))
        return 0;
    int r = 0;
    // Each end whose current node has another direction class flips the result, so two reversals
    // cancel out and one gives 1.
    for (const incidence_entry3* e : {first_end, second_end()})
        if (e->current() != e->own_g_node && !e->current()->same_direction_class(*e->own_g_node))
            r ^= 1;
    return r;
}

int d_node::both_ends_fixed() const
{
    return first_current()->is_fixed() && second_current()->is_fixed() ? 1 : 0;
}

// Two ends without an owning set share nothing, so a null set is not taken as a match.
set_g_node3* d_node::common_set() const
{
    set_g_node3* s = first_current()->owning_set();
    return s && s == second_current()->owning_set() ? s : nullptr;
}

int d_node::ends_in_same_set() const
{
    return common_set() ? 1 : 0;
}

set_g_node3* d_node::common_active_set() const
{
    set_g_node3* s = common_set();
    return s && first_current()->is_active_member() && second_current()->is_active_member() ? s : nullptr;
}

multi_d_node3::multi_d_node3(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner,
                             pointer_stack3& entries)
    : d_node(internal, a, b, owner, nullptr)
{
    member_count = entries.count();
    // The extra slot holds a closing null, so an empty stack still yields a valid array.
    members = new d_node*[member_count + 1];
    for (int i = 0; i < member_count; ++i) {
        void* e = nullptr;
        entries.get(&e, i);
        members[i] = static_cast<incidence_entry3*>(e)->constraint;
    }
    members[member_count] = nullptr;
}

multi_d_node3::multi_d_node3(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner,
                             d_node* from)
    : d_node(internal, a, b, owner, nullptr)
{
    if (multi_d_node3* m = from->as_multi()) {
        member_count = m->member_count;
        members = new d_node*[member_count + 1];
        // Copies member_count + 1 pointers to bring the closing null along. The members are shared
        // with the source, the array is not.
        std::memcpy(members, m->members, sizeof(d_node*) * (member_count + 1));
        return;
    }
    // An internal origin is left out because it would ignore the public statuses that
    // merge_status() hands to members.
    member_count = from->is_internal() ? 0 : 1;
    members = new d_node*[member_count + 1];
    if (member_count)
        members[0] = from;
    members[member_count] = nullptr;
}

multi_d_node3::~multi_d_node3()
{
    // The array belongs to this node but the constraints in it do not, so they are not deleted
    // here.
    delete[] members;
}

// This node has no application dimension, so the base call returns at once and the status takes
// effect in the members.
void multi_d_node3::merge_status(std::int32_t value)
{
    d_node::merge_status(value);
    for (int i = 0; i < member_count; ++i)
        members[i]->merge_status(value);
}

// Asking from for its origin() flattens chains: a node derived from a derived one refers straight
// to the first constraint.
derived_d_node3::derived_d_node3(g_node* a, g_node* b, d_node* from, node_list_holder3* owner)
    : d_node(nullptr, a, b, owner, nullptr), origin_(from->origin())
{
    freedoms = origin_->freedoms;
}

dimension_cache3* derived_d_node3::dimension() const
{
    return origin_->dimension();
}

int derived_d_node3::kind() const
{
    return origin_->kind();
}

int derived_d_node3::angular_class() const
{
    return origin_->angular_class();
}

// Copies the origin's stored number instead of computing one. The origin must have been reset
// first, otherwise its initial -1 is taken over.
int derived_d_node3::compute_freedoms_removed()
{
    freedoms = origin_->freedoms;
    return freedoms;
}

// The status goes to the origin alone; this node is internal and its own public status stays as it
// was.
void derived_d_node3::merge_status(std::int32_t value)
{
    origin_->merge_status(value);
}

grouped_d_node3::grouped_d_node3(internal_dimension3* internal, g_node* a, g_node* b, node_list_holder3* owner)
    : d_node(internal, a, b, owner, nullptr)
{
}

void grouped_d_node3::remove_and_delete()
{
    // The composite that owns this joint forgets it.
    if (auto* owner = dynamic_cast<composite_node3*>(group_owner))
        owner->forget_joint(this);
    group_owner = nullptr;
    // Leave the ring so that its other members never step onto a freed node.
    grouped_d_node3* before = this;
    // The ring is linked one way, so the predecessor is found by walking round. A lone member
    // points to itself, which ends the loop at once and makes the unlinking harmless.
    while (before->next_ != this)
        before = before->next_;
    before->next_ = next_;
    next_ = this;
    d_node::remove_and_delete();
}

// Whatever ring other belonged to is overwritten, so it must be alone. Its link is set first,
// since next_ still holds the successor it needs.
void grouped_d_node3::link_in_group(grouped_d_node3* other)
{
    other->next_ = next_;
    next_ = other;
}

// The next member is returned without a look at its own flag, which is why the callers test active
// again.
grouped_d_node3* grouped_d_node3::active_member()
{
    return active ? this : next_;
}

int grouped_d_node3::attach_group_ends()
{
    grouped_d_node3* m = active_member();
    if (m->active)
        m->attach_ends();
    return 0;
}

void grouped_d_node3::detach_group_ends()
{
    grouped_d_node3* m = active_member();
    if (m->active)
        m->detach_ends();
}

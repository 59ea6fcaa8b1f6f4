/*
 * Stores the constraints on one geometry and hands the set to the placer for that geometry's kind.
 * A caller runs init, adds entries with push or its wrappers, may reorder or adjust them, and then
 * calls placement_measure, placement_check or placement_solve. Entry data stays where push wrote
 * it; the accessors and setters go through the slot table, so an index means the current position,
 * not the storage place. The free functions at the end order kinds and constraint types and pack
 * two branch codes into one integer.
 */
#include "placement/placement_set.h"

#include "interface/zem3_codes.h"
#include "model/geometry_cache3.h"
#include "placement/carriers3.h"

#include <algorithm>

// Makes the set empty for a new geometry. A cap of 7 becomes 4, and a negative one becomes 0,
// after which every push is refused. Old entry data may stay in the arrays, since count hides it.
// The freedoms word is not reset here.
placement_set& placement_set::init(geometry_cache3* g, int cap, int adopt, std::int32_t branch)
{
    geometry = g;
    // Four entries is all the arrays hold.
    capacity = std::clamp(cap, 0, max_entries);
    adopt_radius = adopt;
    branch_code_ = branch;
    count = 0;
    unreadable = 0;
    for (unit_vector3& d : direction_)
        d.class_word = 0;
    return *this;
}

// Takes over the geometry, the radius flag and the branch code, but no entries and no unreadable
// mark; entries follow through copy_entry.
placement_set& placement_set::init_from(const placement_set& other, int cap)
{
    return init(other.geometry, cap, other.adopt_radius, other.branch_code_);
}

int placement_set::push(geometry_cache3* o, int constraint_kind, double v, int s, const unit_vector3* d, int end,
                        const vector3& off, int drag)
{
    if (count >= capacity)
        return 0;
    // Swaps only exchange slots below count, so those slots always hold the numbers 0 to count - 1
    // and storage place count is free for the new entry.
    const int k = count;
    slot_[k] = k;
    other_[k] = o;
    other_kind_[k] = o ? o->kind() : 0;
    reverse_[k] = 0;
    constraint_kind_[k] = constraint_kind;
    value_[k] = v;
    side_[k] = s;
    direction_ref_[k] = nullptr;
    if (d) {
        // The direction is copied into this set's own buffer and the reference points there, so
        // the caller's vector need not outlive the call. A null reference records that no
        // direction was given.
        direction_[k].assign_keep_flag(*d);
        direction_ref_[k] = &direction_[k];
    }
    end_flag_[k] = end;
    offset_[k] = off;
    is_drag_[k] = drag;
    extra_[k] = nullptr;
    ++count;
    return 1;
}

int placement_set::add_entry(geometry_cache3* o, int constraint_kind)
{
    return push(o, constraint_kind, 0.0, 0, nullptr, 0, vector3(), 0);
}

// Reads the source through its accessors, so i follows the source's current order. Because the
// entry is pushed anew, its reverse and extra words start at zero and its other kind is read from
// the geometry again, whatever the source had set.
int placement_set::copy_entry(const placement_set& source, int i)
{
    if (i >= capacity || i >= source.count)
        return 0;
    vector3 off;
    source.offset(off, i);
    return push(source.other(i), source.constraint_kind(i), source.value(i), source.side(i), source.direction(i),
                source.end_flag(i), off, source.is_drag(i));
}

// Drops the entries but keeps the geometry, capacity, radius flag and branch code, so the set can
// be filled again without init.
void placement_set::clear()
{
    for (int k = 0; k < count; ++k) {
        slot_[k] = 0;
        other_[k] = nullptr;
        other_kind_[k] = 0;
        reverse_[k] = 0;
        constraint_kind_[k] = 0;
        value_[k] = 0.0;
        side_[k] = 0;
        direction_ref_[k] = nullptr;
        end_flag_[k] = 0;
        offset_[k] = vector3();
        is_drag_[k] = 0;
        extra_[k] = nullptr;
    }
    count = 0;
    unreadable = 0;
}

// With slots 0, 1, 2, swapping 0 and 2 gives 2, 1, 0, and other(0) then reads storage place 2. An
// index out of range leaves the order alone.
void placement_set::swap_entries(int i, int j)
{
    if (in_range(i) && in_range(j))
        std::swap(slot_[i], slot_[j]);
}

// Leaves the stored other kind as it was; set_other_kind has to follow if the kind changes.
void placement_set::set_other(int i, geometry_cache3* g)
{
    if (in_range(i))
        other_[slot_[i]] = g;
}

void placement_set::set_other_kind(int i, int k)
{
    if (in_range(i))
        other_kind_[slot_[i]] = k;
}

void placement_set::set_reverse(int i, int r)
{
    if (in_range(i))
        reverse_[slot_[i]] = r;
}

void placement_set::set_kind(int i, int k)
{
    if (in_range(i))
        constraint_kind_[slot_[i]] = k;
}

void placement_set::set_value(int i, double v)
{
    if (in_range(i))
        value_[slot_[i]] = v;
}

vector3& placement_set::offset(vector3& out, int i) const
{
    out = in_range(i) ? offset_[slot_[i]] : vector3();
    return out;
}

vector3 placement_set::point_of(int i) const
{
    const geometry_cache3* o = other(i);
    vector3 off;
    offset(off, i);
    return (o ? o->position() : vector3()) + off;
}

line3 placement_set::line_of(int i) const
{
    line3 l;
    if (const geometry_cache3* o = other(i))
        l.set_from_g_node_offset(*o, reverse(i), offset(l.point, i));
    return l;
}

plane3 placement_set::plane_of(int i) const
{
    const line3 l = line_of(i);
    return plane3(l.point, l.direction);
}

// An empty set gives 2.0 whatever its geometry. A missing geometry is mapped to -1, so it ends in
// the default branch like a kind without a placer.
double placement_measure(placement_set& set)
{
    if (set.count <= 0)
        return 2.0;
    if (set.unreadable)
        return -3.0;
    switch (set.geometry ? set.geometry->kind() : -1) {
    case ZEM3_POINT:
        return point_placement_measure(set);
    case ZEM3_LINE:
        return line_placement_measure(set);
    case ZEM3_CIRCLE:
        return circle_placement_measure(set);
    case ZEM3_PLANE:
        return plane_placement_measure(set);
    case ZEM3_CYLINDER:
        return cylinder_placement_measure(set);
    case ZEM3_SPHERE:
        return sphere_placement_measure(set);
    default:
        return -3.0;
    }
}

// Unlike measure and solve, this has no shortcut for an empty set: the kind's own check gets it
// with count 0.
int placement_check(placement_set& set)
{
    if (set.unreadable)
        return -3;
    switch (set.geometry ? set.geometry->kind() : -1) {
    case ZEM3_POINT:
        return point_placement_check(set);
    case ZEM3_LINE:
        return line_placement_check(set);
    case ZEM3_CIRCLE:
        return circle_placement_check(set);
    case ZEM3_PLANE:
        return plane_placement_check(set);
    case ZEM3_CYLINDER:
        return cylinder_placement_check(set);
    case ZEM3_SPHERE:
        return sphere_placement_check(set);
    default:
        return -1;
    }
}

int placement_solve(placement_set& set)
{
    // Tested before the count so that an unreadable set reports 5 and not the 0 of a set with
    // nothing to do.
    if (set.unreadable)
        return 5;
    if (set.count <= 0)
        return 0;
    switch (set.geometry ? set.geometry->kind() : -1) {
    case ZEM3_POINT:
        return point_placement_solve(set);
    case ZEM3_LINE:
        return line_placement_solve(set);
    case ZEM3_CIRCLE:
        return circle_placement_solve(set);
    case ZEM3_PLANE:
        return plane_placement_solve(set);
    case ZEM3_CYLINDER:
        return cylinder_placement_solve(set);
    case ZEM3_SPHERE:
        return sphere_placement_solve(set);
    default:
        return 5;
    }
}

// Only the kind of a selects the routine, so the order of the arguments matters: with a plane as
// a, the result is 0 whatever b is.
int pair_placement(geometry_cache3* a, geometry_cache3* b)
{
    switch (a ? a->kind() : -1) {
    case ZEM3_POINT:
        return point_pair_placement(a, b);
    case ZEM3_LINE:
        return line_pair_placement(a, b);
    case ZEM3_CIRCLE:
        return circle_pair_placement(a, b);
    default:
        return 0;
    }
}

int kind_class_order(int a, int b)
{
    if (a == b)
        return 0;
    // For example (3, 1) and (1, 0) give 1, while (1, 3) and (0, 1) give -1.
    return a == 3 || b == 0 ? 1 : -1;
}

int d_type_rank(int t)
{
    if (t == ZEM3_ANGLE)
        return 3;
    return t == 10 ? 2 : 1;
}

int compare_d_type_rank(int a, int b)
{
    if (a == b)
        return 0;
    // Only a strictly higher rank of a gives 1; two different types of equal rank give -1.
    return d_type_rank(b) < d_type_rank(a) ? 1 : -1;
}

// With shift 4, the codes 3 and 2 pack to 3 * 16 + 2 = 50, and unpacking 50 returns 3 with 2 in
// the low part. The value of b has to fit in shift bits, or it would run into a.
int pack_branch_codes(const int* a, const int* b, int shift)
{
    if (*a >= 0 && *b >= 0)
        return (*a << shift) | *b;
    return std::min(*a, *b);
}

int unpack_branch_code(const int* code, int* low, int shift)
{
    if (*code < 0) {
        *low = *code;
        return *code;
    }
    *low = *code & ((1 << shift) - 1);
    return *code >> shift;
}

// How one rigid set was attached to a merged set: its references among the
// constraints between them, the fit of the moving side onto the merged side
// and the motion of every geometry that moves with it.

#include "analysis/analysis_services3.h"

#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/set_g_node3.h"
#include "placement/rigid_fits3.h"
#include "placement/rigid_transform3.h"

#include <vector>

namespace {

int alignment_of(d_node* d)
{
    // A null constraint reads the same as one without a dimension, so parallel_siblings[j] can be
    // passed straight in when there is no sibling.
    dimension_cache3* c = d ? d->dimension() : nullptr;
    return c ? c->alignment() : ZEM3_ALIGNMENT_NOT_SPECIFIED;
}

int side_code_of(d_node* d)
{
    dimension_cache3* c = d->dimension();
    return c ? c->configuration_code() : 0;
}

bool directional(const g_node* g) { return g->has_kind(directed_kinds3); }

// Moves the geometry and, through its proxies, every geometry standing in
// for it.
void move_with_proxies(g_node* g, const rigid_transform3& motion, int depth)
{
    g->geometry.transform(motion);
    // The test follows the transform, so geometry at depth 65 is still moved and only its proxies
    // are left out.
    if (depth > 64)
        return;
    for (int i = 0; g->proxy(i); ++i)
        move_with_proxies(g->proxy(i), motion, depth + 1);
}

}  // namespace

group_fit3::group_fit3(set_g_node3* set, node_list3* list) : node_link3(list, nullptr)
{
    if (set && !set->as_merged_set())
        owner = set;
}

group_fit3::group_fit3(int n, incidence_entry3* const* refs, set_g_node3* moving, node_list3* list)
    : node_link3(list, nullptr)
{
    // Counts outside 1 to 3, including 0, are stored as -1, which makes evaluate fail and
    // uses_reference find nothing.
    type = n >= 1 && n <= 3 ? n : -1;
    for (int j = 0; j < n && j < 3; ++j) {
        references[j] = refs[j];
        d_node* d = refs[j] ? refs[j]->constraint : nullptr;
        parallel_siblings[j] = d && d->kind() != ZEM3_PARALLEL ? d->find_parallel_sibling() : nullptr;
    }
    std::vector<g_node*> moved;
    if (moving) {
        for (set_membership3* r : records_of<set_membership3>(moving->members))
            moved.push_back(r->member);
        // A merged set contributes its members but is neither moved itself nor recorded as owner,
        // and add_members skips fits without an owner.
        if (!moving->as_merged_set()) {
            moved.push_back(moving);
            owner = moving;
        }
    }
    member_count = static_cast<int>(moved.size());
    members = new g_node*[moved.size() + 1];
    for (std::size_t i = 0; i < moved.size(); ++i)
        members[i] = moved[i];
}

group_fit3::~group_fit3()
{
    delete[] members;
}

int group_fit3::uses_reference(const incidence_entry3* e) const
{
    for (int j = 0; j < type && j < 3; ++j)
        if (references[j] == e)
            return 1;
    return 0;
}

void group_fit3::reset()
{
    for (int i = 0; i < member_count; ++i)
        members[i]->geometry.reset_transform();
}

void group_fit3::reset_and_delete()
{
    reset();
    destroy();
}

void group_fit3::add_members(node_list3& fits)
{
    std::vector<g_node*> added;
    // Owners are gathered first because their number fixes the size of the replacement array; with
    // none, the present array stays in use.
    for (group_fit3* f : records_of<group_fit3>(fits))
        if (f != this && f->owner)
            added.push_back(f->owner);
    if (added.empty())
        return;
    auto** grown = new g_node*[static_cast<std::size_t>(member_count) + added.size() + 1];
    for (int i = 0; i < member_count; ++i)
        grown[i] = members[i];
    for (g_node* g : added)
        grown[member_count++] = g;
    delete[] members;
    members = grown;
}

// Decides whether the two directions must oppose. The first source with an answer wins: the
// constraint's own alignment, the side code of a plane-plane distance, the parallel sibling's
// alignment, then the present directions, where a dot product of exactly 0 counts as aligned.
int group_fit3::anti_aligned(int j) const
{
    incidence_entry3* e = references[j];
    d_node* d = e->constraint;
    g_node* fixed_side = e->own_g_node;
    g_node* moving_side = e->partner->own_g_node;
    if (!directional(fixed_side))
        return 0;
    const int a = alignment_of(d);
    if (a != ZEM3_ALIGNMENT_NOT_SPECIFIED)
        return a == ZEM3_ALIGNMENT_ANTI_ALIGN ? 1 : 0;
    if (d->kind() == ZEM3_DISTANCE && fixed_side->kind() == ZEM3_PLANE && moving_side->kind() == ZEM3_PLANE) {
        const int code = side_code_of(d);
        // These tests need no regard for which end is fixed: swapping the ends leaves 5 and 10
        // unchanged and turns 6 into 9, which gives the same answer.
        if (code == 5 || code == 10)
            return 1;
        if (code == 6 || code == 9)
            return 0;
    }
    const int s = alignment_of(parallel_siblings[j]);
    if (s != ZEM3_ALIGNMENT_NOT_SPECIFIED)
        return s == ZEM3_ALIGNMENT_ANTI_ALIGN ? 1 : 0;
    return dot3(moving_side->geometry.direction(), fixed_side->geometry.direction()) < 0.0 ? 1 : 0;
}

int group_fit3::offset_sign(int j, int anti) const
{
    incidence_entry3* e = references[j];
    d_node* d = e->constraint;
    int code = side_code_of(d);
    // The code holds two base-4 digits, one for each end. Seen from the other end they trade
    // places: 6 is 1*4+2 and becomes 2*4+1 = 9, while 4 becomes 1.
    if (e != d->first_end)
        code = code / 4 + (code % 4) * 4;
    switch (code) {
    case 1:
    case 5:
    case 9:
        return -1;
    case 2:
    case 6:
    case 10:
        return 1;
    // Codes 4 and 8 depend on the turn because evaluate shifts along the moving copy's direction,
    // which the half-turn has already reversed.
    case 4:
        return anti ? -1 : 1;
    case 8:
        return anti ? 1 : -1;
    case 0: {
        // From the geometry as the application gave it.
        geometry_cache3 moving, fixed;
        moving.copy(e->partner->own_g_node->geometry);
        fixed.copy(e->own_g_node->geometry);
        moving.reset_transform();
        fixed.reset_transform();
        // The shifted copy is fitted onto the target, so the real geometry ends up opposite to the
        // shift. A moving side at height -3 gets sign 1, which keeps it on the negative side.
        return dot3(moving.position() - fixed.position(), fixed.direction()) < 0.0 ? 1 : -1;
    }
    default:
        return 1;
    }
}

// Turns and shifts a copy of each moving reference so that laying it on its fixed partner
// satisfies the constraint, then fits all copies with one motion. Returns 1 when the members were
// moved or there was nothing to fit.
int group_fit3::evaluate()
{
    if (type == 0)
        return 1;
    if (type < 1 || type > 3)
        return 0;
    geometry_cache3 copies[3];
    const geometry_cache3* targets[3] = {nullptr, nullptr, nullptr};
    int direction_only[3] = {0, 0, 0};
    for (int j = 0; j < type; ++j) {
        incidence_entry3* e = references[j];
        if (!e || !e->partner)
            return 0;
        d_node* d = e->constraint;
        geometry_cache3& c = copies[j];
        c.copy(e->partner->own_g_node->geometry);
        const int anti = anti_aligned(j);
        if (anti) {
            unit_vector3 axis;
            // A half-turn about a perpendicular axis through the copy's own position reverses its
            // direction and leaves the position where it was, so the later shift starts from the
            // right place.
            axis.set_perpendicular(c.direction());
            rigid_transform3 turn;
            turn.set_rotation_about(c.position(), axis, 0.0, -1.0);
            c.transform(turn);
        }
        if (!d->is_logical()) {
            double v = 0.0;
            d->value(v);
            rigid_transform3 shift;
            shift.set_translation((offset_sign(j, anti) * v) * vector3(c.direction()));
            c.transform(shift);
        }
        targets[j] = &e->own_g_node->geometry;
        direction_only[j] = d->kind() == ZEM3_PARALLEL ? 1 : 0;
    }
    rigid_transform3 motion;
    int fitted = 0;
    if (type == 1)
        fitted = fit_transform3(motion, copies[0], *targets[0], nullptr, nullptr, nullptr, 0);
    else
        fitted = fit_three_pairs(motion, copies[0], *targets[0], direction_only[0], &copies[1], targets[1],
                                 direction_only[1], type == 3 ? &copies[2] : nullptr, targets[2],
                                 direction_only[2]);
    // Up to here only copies have changed, so a failed fit leaves every member where it was.
    if (!fitted)
        return 0;
    for (int i = 0; i < member_count; ++i)
        move_with_proxies(members[i], motion, 0);
    return 1;
}

// The internal structure of a rigid set: position groups and direction
// classes of its members with the perpendicular relations between classes,
// the internal nodes it derives from pairs of members, the internal joins
// among members, the radius nodes of round members, what its members fix of
// the body, and the member searches.

#include "model/set_structure3.h"

#include "interface/zem3_codes.h"
#include "model/cluster_walks3.h"
#include "model/constraint_node3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_factories3.h"
#include "model/pointer_stack3.h"
#include "model/r_node3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/derived_geometry3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// Passes 1 for both sides, while the grouping in build_position_groups passes 0 for both, so the
// two coincidence tests are not interchangeable.
bool on(const g_node* a, const g_node* b) { return a->geometry.coincides_with(1, b->geometry, 1) != 0; }
bool parallel(const g_node* a, const g_node* b) { return a->geometry.directions_parallel(b->geometry) != 0; }
bool perpendicular(const g_node* a, const g_node* b)
{
    return a->geometry.directions_perpendicular(b->geometry) != 0;
}

// Returns a copy of the list, so a caller may add members to the class or destroy them while it
// walks the result. A member added meanwhile does not show up in the copy.
std::vector<g_node*> class_members(const rigid_class3* c)
{
    std::vector<g_node*> out;
    c->members.for_each([&](node_link* l) { out.push_back(static_cast<class_member3*>(l)->member); });
    return out;
}

// The first member stands for the direction of the whole class in the tests below. An empty class
// gives null, which callers check before they read a direction.
g_node* first_of(const rigid_class3* c)
{
    auto* m = static_cast<class_member3*>(c->members.first3());
    return m ? m->member : nullptr;
}

std::vector<rigid_class3*> classes_of(const class_registry3& registry)
{
    std::vector<rigid_class3*> out;
    registry.classes.for_each([&](node_link* l) { out.push_back(static_cast<rigid_class3*>(l)); });
    return out;
}

std::vector<position_group3*> groups_of(const set_g_node3* s)
{
    std::vector<position_group3*> out;
    s->position_groups.for_each([&](node_link* l) { out.push_back(static_cast<position_group3*>(l)); });
    return out;
}

std::vector<g_node*> group_members(const position_group3* g)
{
    std::vector<g_node*> out;
    g->links.for_each([&](node_link* l) { out.push_back(static_cast<position_link3*>(l)->member); });
    return out;
}

// The stack hands out void pointers that are cast straight back, so its entries must have been
// pushed as g_node pointers.
std::vector<g_node*> stack_nodes(const pointer_stack3& s)
{
    std::vector<g_node*> out;
    for (int i = 0; i < s.count(); ++i) {
        void* p = nullptr;
        s.get(&p, i);
        out.push_back(static_cast<g_node*>(p));
    }
    return out;
}

// The reference of a group or class: its first member, or the first one
// that is not pinned when the first is; null when all are pinned.
g_node* reference_of(const std::vector<g_node*>& members)
{
    if (members.empty())
        return nullptr;
    // With an unpinned reference, a join from it to another member has at least one end that can
    // move. Two pinned members are therefore not tied to each other.
    if (!members.front()->is_pinned(1))
        return members.front();
    for (g_node* m : members)
        if (!m->is_pinned(1))
            return m;
    return nullptr;
}

// The offset of b from a's axis (or from the point a), without its part
// along the axis d.
vector3 offset_across(const g_node* s, const g_node* t, const unit_vector3& d)
{
    const vector3 v = s->geometry.position() - t->geometry.position();
    // The vector runs from t to s, and d must have unit length for the projection to be right.
    // With s at (3,4,5), t at (0,0,1) and d = (0,0,1), v is (3,4,4), its part along d is 4, and
    // the result is (3,4,0).
    return v - dot3(v, d) * d;
}

// u := unit(v); false for a vector too short to have a direction.
bool normalised(const vector3& v, unit_vector3& u)
{
    // The limit applies to the squared length, so vectors up to a length of 1e-15 are refused. On
    // refusal u is left unwritten and must not be read.
    if (dot3(v, v) <= 1e-30)
        return false;
    u.set_normalised(v);
    return true;
}

}  // namespace

// The counter is raised before it is used, so the first group after a rebuild has number 1.
// Removing a group does not lower the counter: it tells how many groups were numbered since the
// rebuild, not how many exist.
position_group3::position_group3(set_g_node3* set)
    : node_link3(&set->position_groups, set->position_groups.first3()), owner(set),
      number(++set->position_group_count)
{
}

// Relies on a destroyed link taking itself out of the list, since the first link is read anew on
// every pass. The group frees itself at the end and must not be touched afterwards.
void position_group3::remove_and_delete()
{
    while (node_link3* l = links.first3())
        l->destroy();
    unlink();
    delete this;
}

g_node* position_group3::first_member() const
{
    auto* l = static_cast<position_link3*>(links.first3());
    return l ? l->member : nullptr;
}

position_link3::position_link3(position_group3* group, g_node* m)
    : node_link3(&group->links, group->links.first3()), member(m), group_(group)
{
    // A link in a group without an owner leaves the member's word alone, so the word keeps naming
    // the link in a set's own group.
    if (group->owner)
        m->position_group_link = this;
}

void position_link3::remove_and_delete()
{
    // The word is cleared when it still names this link; if a later link has taken it over, that
    // one must stay reachable.
    if (member->position_group_link == this)
        member->position_group_link = nullptr;
    unlink();
    delete this;
}

// The groups are emptied before they are rebuilt, but the direction classes are not, so this
// expects an empty class registry. Otherwise members and relations would be entered a second time.
void set_g_node3::build_groups_and_classes()
{
    build_position_groups();
    build_direction_classes();
}

void set_g_node3::build_position_groups()
{
    position_groups.delete_all();
    position_group_count = 0;
    set_member_iterator3 it(this);
    for (g_node* m = it.first(); m; m = it.next()) {
        for (position_group3* g : groups_of(this)) {
            g_node* f = g->first_member();
            // Kind and place must both agree. A point lying on a line coincides with it but gets a
            // group of its own; such contacts are left to the joins between groups in
            // add_internal_joins.
            if (f && f->kind() == m->kind() && f->geometry.coincides_with(0, m->geometry, 0)) {
                new position_link3(g, m);
                break;
            }
        }
        // The position_link3 constructor sets this word, so it doubles as the sign that the loop
        // found a group. A stale word from an earlier build would leave the member out.
        if (!m->position_group_link)
            new position_link3(new position_group3(this), m);
    }
}

void set_g_node3::build_direction_classes()
{
    set_member_iterator3 it(this);
    for (g_node* m = it.first(); m; m = it.next()) {
        // A member without a direction, such as a point, belongs to no class.
        if (!m->has_kind(directed_kinds3))
            continue;
        for (rigid_class3* c : classes_of(classes)) {
            g_node* f = first_of(c);
            if (f && parallel(f, m)) {
                new class_member3(c, m);
                break;
            }
        }
        // Relies on class_member3 setting this word when the loop above found a parallel class; a
        // null word means that the member opens a new class.
        if (!m->set_class_link)
            new class_member3(classes.make_class(), m);
    }
    // Relations are made once the classes are complete, and j starts behind i so that a pair is
    // related once. Three mutually perpendicular classes give the pairs 0-1, 0-2 and 1-2.
    const std::vector<rigid_class3*> all = classes_of(classes);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (first_of(all[i]) && first_of(all[j]) && perpendicular(first_of(all[i]), first_of(all[j])))
                new rigid_class_pair3(all[i], all[j]);
}

// The node gets a new group without a search for a coincident one. Joining an existing class ends
// the work, because that class already carries its perpendicular relations; only a new class needs
// them worked out.
void set_g_node3::add_member_groups(g_node* node, int in_class_only, int skip_relations)
{
    new position_link3(new position_group3(this), node);
    if (!node->has_kind(directed_kinds3))
        return;
    // A nonzero in_class_only opens a new class even beside a parallel one. While the node stays
    // alone there, drop_redundant_own_nodes leaves it in place, as it passes over classes with
    // fewer than two members.
    if (!in_class_only)
        for (rigid_class3* c : classes_of(classes)) {
            g_node* f = first_of(c);
            if (f && parallel(f, node)) {
                new class_member3(c, node);
                return;
            }
        }
    rigid_class3* made = classes.make_class();
    new class_member3(made, node);
    if (skip_relations)
        return;
    // The registry already holds the new class at this point, hence the test against made.
    for (rigid_class3* c : classes_of(classes)) {
        g_node* f = first_of(c);
        if (c != made && f && perpendicular(f, node))
            new rigid_class_pair3(c, made);
    }
}

// Accepts the null of a factory that could build nothing and passes it on, so callers can use the
// result as a success test. The node is created in own_nodes, which is what in_own_list later
// recognises it by, and it joins the set before it enters the groups and classes.
g_node* set_g_node3::add_own_node(derived_geometry* made, int in_class_only)
{
    if (!made)
        return nullptr;
    auto* g = new g_node(made, &own_nodes, 1);
    g->reset_for_evaluation();
    join_set(g);
    add_member_groups(g, in_class_only, 0);
    return g;
}

// The order matters: nodes from group pairs may open classes and relations that the second step
// reads, and redundancy can be judged only when both steps have filled the classes.
void set_g_node3::derive_nodes()
{
    derive_from_group_pairs();
    derive_from_perpendicular_classes();
    drop_redundant_own_nodes();
}

namespace {

bool in_own_list(const set_g_node3* s, const g_node* g) { return g->list3() == &s->own_nodes; }

// A group is closed when its set or one of its members is pinned and no
// member has an attached constraint into another set.
bool group_open(const set_g_node3* s, const position_group3* group)
{
    const std::vector<g_node*> members = group_members(group);
    // A pinned set makes each of its groups count as pinned. An unpinned group is open at once,
    // without a look at its constraints.
    bool pinned = s->is_pinned(1) != 0;
    for (g_node* m : members)
        pinned = pinned || m->is_pinned(1);
    if (!pinned)
        return true;
    for (g_node* m : members)
        for (incidence_entry3_iterator it(m->incidence()); it.current(); it.next()) {
            // A far node that belongs to no set does not open a pinned group; the constraint has
            // to lead into another set.
            const set_g_node3* far = d_node::far_end(it.current())->owning_set();
            if (far && far != s)
                return true;
        }
    return false;
}

// The sets that attached constraints lead into from the members of a group.
std::unordered_set<const set_g_node3*> sets_reached(const set_g_node3* s, const position_group3* group)
{
    std::unordered_set<const set_g_node3*> out;
    for (g_node* m : group_members(group))
        for (incidence_entry3_iterator it(m->incidence()); it.current(); it.next()) {
            const set_g_node3* far = d_node::far_end(it.current())->owning_set();
            if (far && far != s)
                out.insert(far);
        }
    return out;
}

// One of the set's members with an attached constraint leading out of it.
bool leads_out(const set_g_node3* s)
{
    // Walks inactive records as well as active ones. Unlike group_open and sets_reached, a
    // constraint to a node in no set counts here too, since null differs from s.
    for (node_list3_iterator it(s->members); it.current(); it.next()) {
        g_node* m = static_cast<set_membership3*>(it.current())->member;
        for (incidence_entry3_iterator e(m->incidence()); e.current(); e.next())
            if (d_node::far_end(e.current())->owning_set() != s)
                return true;
    }
    return false;
}

}  // namespace

void set_g_node3::derive_from_group_pairs()
{
    // The pairs are taken from this copy, so nodes derived during the loop are not paired with
    // others in the same run.
    const std::vector<position_group3*> groups = groups_of(this);
    if (groups.size() < 2)
        return;
    // In binary 0x37 is 110111: bits 0, 1, 2, 4 and 5 are set and bit 3 is clear.
    constexpr std::int32_t derivable = 0x37;  // no planes
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
            g_node* s = groups[i]->first_member();
            g_node* t = groups[j]->first_member();
            if (!s || !t || !s->has_kind(derivable) || !t->has_kind(derivable) || !group_open(this, groups[i]) ||
                !group_open(this, groups[j]))
                continue;
            const bool axes = s->has_kind(axis_line_kinds3) && t->has_kind(axis_line_kinds3);
            // Two axes are used only when they are parallel and apart, because then they span
            // exactly one plane. A coincident pair spans nothing definite.
            if ((axes && !parallel(s, t)) || s->geometry.coincides_with(1, t->geometry, 1))
                continue;
            const bool both_points = s->has_kind(point_like_kinds3) && t->has_kind(point_like_kinds3);
            bool carried = false;
            // Looks for a member that already passes through both s and t: an axis for two points,
            // a plane otherwise. Own nodes do not count as carriers, so an earlier derived node
            // does not suppress this pair.
            for (position_group3* g : groups_of(this)) {
                g_node* c = g->first_member();
                if (!c || in_own_list(this, c) || c == s || c == t)
                    continue;
                const bool shape = both_points ? c->has_kind(axis_line_kinds3) : c->kind() == ZEM3_PLANE;
                if (shape && on(s, c) && on(t, c)) {
                    carried = true;
                    break;
                }
            }
            if (carried) {
                // The existing plane through two parallel axes replaces the first derived plane,
                // but the second one, from derive_point_plane, may still be needed.
                if (axes)
                    derive_point_plane(s, t);
                continue;
            }
            bool wanted = false;
            if (both_points)
                for (position_group3* g : groups) {
                    // First reason for a line: a third point away from both lies in line with
                    // them. For s at (0,0,0) and t at (1,0,0), a point at (3,0,0) makes the line
                    // wanted, and one at (3,1,0) does not.
                    g_node* c = g->first_member();
                    if (c && c != s && c != t && c->has_kind(point_like_kinds3) && !on(c, s) && !on(c, t) &&
                        c->geometry.points_collinear(s->geometry, t->geometry))
                        wanted = true;
                }
            if (!wanted && !both_points) {
                // Second reason, for a plane: the offset square to the axis runs along the
                // direction of an existing class. has_direction_class_along answers 0 when such a
                // class exists, hence the negation. When both are axes, t serves as the axis and s
                // as the other node.
                const g_node* axis = t->has_kind(axis_line_kinds3) ? t : s;
                const vector3 w = offset_across(axis == t ? s : t, axis, axis->geometry.direction());
                unit_vector3 u;
                if (normalised(w, u) && !has_direction_class_along(u))
                    wanted = true;
            }
            if (!wanted) {
                // Third reason: both groups have attached constraints into the same other set. For
                // a plane, that set and this one must also each have a constraint leading out of
                // them.
                std::unordered_set<const set_g_node3*> from_s = sets_reached(this, groups[i]);
                for (const set_g_node3* other : sets_reached(this, groups[j]))
                    if (from_s.count(other) && (both_points || (leads_out(other) && leads_out(this))))
                        wanted = true;
            }
            if (!wanted)
                continue;
            // The first argument of new_derived_plane1 is the point when there is one. For two
            // axes neither is a point, so the last branch passes t first and s second.
            derived_geometry* made = nullptr;
            if (both_points)
                made = new_derived_line2(&s->geometry, &t->geometry);
            else if (s->has_kind(point_like_kinds3))
                made = new_derived_plane1(&s->geometry, &t->geometry);
            else
                made = new_derived_plane1(&t->geometry, &s->geometry);
            if (add_own_node(made, 0) && axes)
                derive_point_plane(s, t);
        }
}

// Needs a t with a direction; the callers pass two parallel axes. The second plane is made only
// when no class runs along the offset between them, that is, when has_direction_class_along
// answers 1, and it goes into a class of its own.
void set_g_node3::derive_point_plane(g_node* s, g_node* t)
{
    const vector3 w = offset_across(s, t, t->geometry.direction());
    unit_vector3 u;
    if (!normalised(w, u) || !has_direction_class_along(u))
        return;
    add_own_node(new_derived_plane2(&s->geometry, &t->geometry), 1);
}

int set_g_node3::derive_between_classes(rigid_class3* c1, rigid_class3* c2)
{
    g_node* f1 = first_of(c1);
    g_node* f2 = first_of(c2);
    if (!f1 || !f2)
        return 0;
    // The cross product is square to both classes and vanishes when they are parallel, which ends
    // the attempt. Directions (1,0,0) and (0,1,0) give n = (0,0,1); if a class along z exists
    // already, nothing is derived.
    unit_vector3 n;
    if (!normalised(cross3(f1->geometry.direction(), f2->geometry.direction()), n) ||
        !has_direction_class_along(n))
        return 0;
    // The first pair of axes that do not meet decides, so one call makes at most one node, even
    // when further pairs would qualify.
    for (g_node* a : class_members(c1))
        for (g_node* b : class_members(c2))
            if (a->has_kind(axis_line_kinds3) && b->has_kind(axis_line_kinds3) && !a->geometry.lines_meet(b->geometry))
                return add_own_node(new_derived_plane2(&a->geometry, &b->geometry), 0) ? 1 : 0;
    return 0;
}

void set_g_node3::derive_from_perpendicular_classes()
{
    // The relations are copied first because an own node added below can open a class and append
    // new relations to the list being read.
    std::vector<std::pair<rigid_class3*, rigid_class3*>> relations;
    classes.pairs.for_each([&](node_link* l) {
        auto* p = static_cast<rigid_class_pair3*>(l);
        relations.push_back({p->first->rigid_class(), p->second->rigid_class()});
    });
    for (const auto& r : relations)
        derive_between_classes(r.first, r.second);
    // The classes are read again, since the loop above may have added some. With exactly two,
    // their first members are used directly, without the tests for axis kind or for meeting lines.
    const std::vector<rigid_class3*> all = classes_of(classes);
    if (all.size() == 2 && first_of(all[0]) && first_of(all[1]))
        add_own_node(new_derived_plane2(&first_of(all[0])->geometry, &first_of(all[1])->geometry), 0);
}

void set_g_node3::drop_redundant_own_nodes()
{
    // An own node built from another own node reads that node's geometry
    // record whenever it is rebuilt: it goes with the node it was built from,
    // or it would read a record that is gone.
    std::vector<g_node*> dropped;
    for (rigid_class3* c : classes_of(classes)) {
        const std::vector<g_node*> members = class_members(c);
        // An own node is redundant when its class has another member, because the direction it
        // would contribute is already there.
        if (members.size() < 2)
            continue;
        for (g_node* m : members)
            if (in_own_list(this, m))
                dropped.push_back(m);
    }
    // The vector grows while it is walked, so an index is used and not an iterator. If B was built
    // from A and C from B, dropping A appends B, and B's turn appends C. The find keeps a node
    // from being entered, and so destroyed, twice.
    for (std::size_t i = 0; i < dropped.size(); ++i)
        for (node_list3_iterator it(own_nodes); it.current(); it.next()) {
            g_node* g = static_cast<node_base3*>(it.current())->as_g_node();
            const derived_geometry* made = g ? g->geometry.internal_object() : nullptr;
            const geometry_cache3* from = &dropped[i]->geometry;
            if (made && (made->source0 == from || made->source1 == from || made->source2 == from) &&
                std::find(dropped.begin(), dropped.end(), g) == dropped.end())
                dropped.push_back(g);
        }
    // Destruction waits until the search is over, because the search compares against the geometry
    // records of the dropped nodes.
    for (g_node* m : dropped)
        m->destroy();
    // Each own node was given its own group, so dropping it can leave an empty group behind.
    if (!dropped.empty())
        for (position_group3* g : groups_of(this))
            if (g->links.empty())
                g->destroy();
}

int set_g_node3::add_internal_joins(node_list_holder3* list, node_list_holder3* own_list)
{
    if (is_pinned(1))
        return 0;
    // A join that touches an own node goes into own_list, which keeps the joins of derived nodes
    // apart from those between original members.
    auto list_for = [&](const g_node* a, const g_node* b) {
        return in_own_list(this, a) || in_own_list(this, b) ? own_list : list;
    };
    const std::vector<position_group3*> groups = groups_of(this);
    for (position_group3* g : groups) {
        const std::vector<g_node*> members = group_members(g);
        // The members are tied in a star around the reference: four members give three joins, not
        // six. A single member, or a group whose members are all pinned, gives none.
        g_node* ref = members.size() > 1 ? reference_of(members) : nullptr;
        if (!ref)
            continue;
        for (g_node* m : members)
            if (m != ref)
                ref->add_coincident_or_concentric(m, list_for(ref, m));
    }
    // First members suffice here, because the star within each group ties the others to them. Own
    // nodes are left out, and two pinned nodes gain nothing from a join.
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
            g_node* a = groups[i]->first_member();
            g_node* b = groups[j]->first_member();
            if (!a || !b || in_own_list(this, a) || in_own_list(this, b) || (a->is_pinned(1) && b->is_pinned(1)))
                continue;
            a->add_coincidence(b, list);
        }
    for (rigid_class3* c : classes_of(classes)) {
        const std::vector<g_node*> members = class_members(c);
        g_node* ref = members.size() > 1 ? reference_of(members) : nullptr;
        if (!ref)
            continue;
        // Members of one position group are already tied by coincidence, so one parallel per group
        // is enough, and the reference's own group needs none. With the reference and a in one
        // group and b and c in another, only the first of b and c gets a parallel. A null entry
        // does no harm, as null groups are not looked up.
        std::unordered_set<const node_link3*> marked{ref->position_group_link
                                                         ? static_cast<position_link3*>(ref->position_group_link)->group()
                                                         : nullptr};
        for (g_node* m : members) {
            const node_link3* group =
                m->position_group_link ? static_cast<position_link3*>(m->position_group_link)->group() : nullptr;
            // The insertion is part of the test: it fails when the group has had its parallel. A
            // member without a group is not filtered and gets one.
            if (m == ref || (group && !marked.insert(group).second))
                continue;
            ref->add_parallel(m, list_for(ref, m));
        }
    }
    // A relation is seen from both of its classes, and the marks keep the second sight from making
    // a second constraint. For mutually perpendicular A, B and C, A yields A-B and A-C and B
    // yields B-C; nothing is left for C, so the loop stops before the last class.
    std::unordered_set<const rigid_class3*> marked;
    const std::vector<rigid_class3*> all = classes_of(classes);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        rigid_class3* c = all[i];
        marked.insert(c);
        std::vector<rigid_class3*> related;
        c->pair_ends.for_each([&](node_link* l) {
            auto* end = static_cast<rigid_class_pair_end3*>(l);
            rigid_class_pair3* p = end->pair;
            // A relation does not say which of its ends is c, so the other class is picked by
            // comparison.
            related.push_back(p->first->rigid_class() == c ? p->second->rigid_class() : p->first->rigid_class());
        });
        for (rigid_class3* o : related) {
            if (marked.count(o))
                continue;
            g_node* a = first_of(c);
            g_node* b = first_of(o);
            if (!a || !b || (a->is_pinned(1) && b->is_pinned(1)))
                continue;
            // One perpendicular between the first members is enough, since the parallels within
            // each class carry it to the rest. It is entered as solved because the geometry
            // already fulfils it.
            d_node_factory3::make(a, b, ZEM3_PERPENDICULAR, list_for(a, b), 0, nullptr)->set_solved(1, 0);
        }
    }
    return 1;
}

int g_node::add_radius_nodes(node_list_holder3* list)
{
    set_g_node3* s = as_set();
    if (!s)
        return 1;
    // Active records stand in front, so counting down from active_count ends the walk before the
    // first inactive one.
    int n = s->members.active_count;
    std::vector<g_node*> round;
    for (node_list3_iterator it(s->members); it.current() && n > 0; it.next(), --n) {
        g_node* m = static_cast<set_membership3*>(it.current())->member;
        // A member that already has a radius node is passed over, so a repeated call does not give
        // it a second one.
        if (m->has_kind(radius_kinds3) && !m->radius_node)
            round.push_back(m);
    }
    for (g_node* m : round) {
        auto* r = new r_node3(new internal_dimension3(ZEM3_RADIUS, m->geometry.radius(), 0, 0), m, list);
        r->reset();
    }
    return 1;
}

void set_g_node3::release_members()
{
    // groups_of returns a copy, which allows a group to be destroyed inside the loop.
    for (position_group3* g : groups_of(this))
        if (g->links.empty())
            g->destroy();
    classes.drop_empty();
}

namespace {

// Every end on g's two incidence lists belongs to a constraint that joins g
// to a node standing for the same node as g (its source, the source's own
// node, another replica of it): a replica that carries nothing else stands
// for nothing the solving needs.
bool carries_only_ties(g_node* g)
{
    const node_base3* same = g->represented_node();
    bool only = true;
    // Both incidence lists are checked, and g may be either end of a constraint, so the other end
    // is picked by comparison. A replica without constraints passes.
    for (incidence_holder3* h : {&g->incidence(), &g->second_holder()})
        h->for_each([&](node_link* l) {
            const d_node* d = static_cast<incidence_entry3*>(l)->constraint;
            g_node* other = d->first_current() == g ? d->second_current() : d->first_current();
            if (other->represented_node() != same)
                only = false;
        });
    return only;
}

}  // namespace

void set_g_node3::remove_replicas()
{
    // Destroying one takes its ties, its membership and its class links with
    // it and gives its source back its own replacement word, which can leave
    // the replica it copied unneeded in turn: again until none goes.
    for (;;) {
        // Candidates are gathered first because destroying one changes the member list. For a
        // source copied by r1, and r1 by r2, with nothing but ties on them, the first round
        // removes r2, the second r1, and the third finds none. Each round that continues removes
        // at least one node, so the loop ends.
        std::vector<g_node*> unneeded;
        for (set_membership3* r : records_of<set_membership3>(members)) {
            auto* replica = dynamic_cast<replica_g_node3*>(r->member);
            if (replica && !replica->replacement && carries_only_ties(replica))
                unneeded.push_back(replica);
        }
        if (unneeded.empty())
            return;
        for (g_node* g : unneeded)
            g->destroy();
    }
}

int g_node::dof_status()
{
    set_g_node3* s = as_set();
    if (!s)
        return 0;
    // An absorbed set answers 0 here, whereas fixed_freedoms called directly on it reports the
    // merged set's value.
    if (s->absorbing)
        return 0;
    if (geometry_cache3::set_dof_is_all(&geometry))
        return 6;
    return s->fixed_freedoms(0);
}

int set_g_node3::fixed_freedoms(int only_fixed) const
{
    // An absorbed set is judged by the members of the set that absorbed it.
    const set_g_node3* s = absorbing ? static_cast<const set_g_node3*>(absorbing) : this;
    std::vector<g_node*> points, axes, planes;
    for (node_list3_iterator it(s->members); it.current(); it.next()) {
        g_node* m = static_cast<set_membership3*>(it.current())->member;
        if (only_fixed && !m->is_fixed())
            continue;
        if (m->has_kind(point_like_kinds3))
            points.push_back(m);
        else if (m->has_kind(axis_line_kinds3))
            axes.push_back(m);
        else if (m->kind() == ZEM3_PLANE)
            planes.push_back(m);
    }
    return fixed_freedoms_code(points, axes, planes);
}

int fixed_freedoms_code(const std::vector<g_node*>& points, const std::vector<g_node*>& axes,
                        const std::vector<g_node*>& planes)
{
    if (!points.empty()) {
        g_node* p = points.front();
        // An axis alone leaves the spin about it and the slide along it; a point off the axis
        // stops both.
        for (g_node* a : axes)
            if (!on(p, a))
                return 6;
        // What remains free here is the spin about a. It survives only if the points lie on a, the
        // axes coincide with it and the planes have their normals along it.
        if (!axes.empty()) {
            g_node* a = axes.front();
            for (g_node* q : points)
                if (!on(q, a))
                    return 6;
            for (g_node* b : axes)
                if (!on(b, a))
                    return 6;
            for (g_node* l : planes)
                if (!parallel(l, a))
                    return 6;
            return 5;
        }
        g_node* q = nullptr;
        for (g_node* x : points)
            if (!on(x, p)) {
                q = x;
                break;
            }
        if (q) {
            for (g_node* x : points)
                if (!on(x, p) && !on(x, q))
                    return 6;
            // Two separate points act as an axis. For p at (0,0,0) and q at (0,0,2), a plane with
            // normal z keeps the spin and the answer is 5; one with normal x stops it and gives 6.
            // The points do not coincide, so their difference has a direction.
            unit_vector3 along;
            along.set_normalised(p->geometry.position() - q->geometry.position());
            for (g_node* l : planes)
                if (!l->geometry.direction().is_parallel(along))
                    return 6;
            return 5;
        }
        if (planes.empty())
            return 3;
        // A plane through or beside the point leaves the spin about its normal at the point, and
        // parallel planes take nothing more away.
        for (g_node* l : planes)
            if (!parallel(l, planes.front()))
                return 6;
        return 5;
    }
    if (!axes.empty()) {
        g_node* a = axes.front();
        for (g_node* b : axes)
            if (!parallel(b, a))
                return 6;
        // A normal along the axis means a plane that stops the slide, and a normal square to it a
        // plane that stops the spin. A slanted plane stops both, and beside a circle, which has no
        // slide left, stopping the spin is enough for 6.
        bool along = false, across = false;
        for (g_node* l : planes) {
            if (parallel(l, a))
                along = true;
            else if (a->kind() != ZEM3_CIRCLE && perpendicular(l, a))
                across = true;
            else
                return 6;
        }
        // A second line parallel to a and apart from it stops the spin and leaves the slide, hence
        // 5; a plane across the axis then stops the slide as well.
        for (g_node* b : axes)
            if (!on(b, a))
                return along ? 6 : 5;
        if (along && across)
            return 6;
        if (!planes.empty())
            return 5;
        return a->kind() == ZEM3_CIRCLE ? 5 : 4;
    }
    if (!planes.empty()) {
        g_node* l = planes.front();
        g_node* m = nullptr;
        for (g_node* x : planes)
            if (!parallel(x, l)) {
                m = x;
                break;
            }
        if (!m)
            return 3;
        // Two crossing planes leave the slide along their intersection. A further plane keeps it
        // if its normal lies in the plane of the first two normals: with normals x and y, a third
        // along x+y leaves 5 and one along z gives 6.
        for (g_node* x : planes)
            if (!parallel(x, l) && !parallel(x, m) && !x->geometry.directions_coplanar(l->geometry, m->geometry))
                return 6;
        return 5;
    }
    return 0;
}

// Answers 0 when the nodes define no axis, 2 when they agree on one and 3 when they conflict.
// Without with_points only the directions are compared, and neither position nor points count.
int common_axis_code(const pointer_stack3& stack, int with_points)
{
    const std::vector<g_node*> nodes = stack_nodes(stack);
    std::vector<g_node*> directed, points;
    for (g_node* g : nodes) {
        if (g->has_kind(directed_kinds3))
            directed.push_back(g);
        else if (g->has_kind(point_like_kinds3))
            points.push_back(g);
    }
    int code = directed.empty() ? 0 : 2;
    for (std::size_t i = 0; i < directed.size(); ++i)
        for (std::size_t j = i + 1; j < directed.size(); ++j) {
            g_node* x = directed[i];
            g_node* y = directed[j];
            if (!x->geometry.direction().is_parallel(y->geometry.direction()))
                return 3;
            // A plane and an axis with parallel directions can share an axis without coinciding,
            // since the plane stands across it. Pairs with no plane, or with two, must coincide as
            // well.
            const bool one_plane = (x->kind() == ZEM3_PLANE) != (y->kind() == ZEM3_PLANE);
            if (with_points && !one_plane && !on(x, y))
                return 3;
        }
    if (!with_points)
        return code;
    for (g_node* r : directed)
        for (std::size_t i = 0; i < points.size(); ++i)
            for (std::size_t j = i + 1; j < points.size(); ++j) {
                g_node* p = points[i];
                g_node* q = points[j];
                if (on(p, q))
                    continue;
                // Two separate points define a line: beside a plane it must run along the normal,
                // and beside an axis both points must lie on that axis.
                if (r->kind() == ZEM3_PLANE) {
                    unit_vector3 u;
                    if (!normalised(q->geometry.position() - p->geometry.position(), u) ||
                        !u.is_parallel(r->geometry.direction()))
                        return 3;
                } else if (r->has_kind(axis_line_kinds3) && (!on(p, r) || !on(q, r))) {
                    return 3;
                }
            }
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            g_node* p = points[i];
            g_node* q = points[j];
            if (on(p, q))
                continue;
            // Two separate points are an axis in themselves, so the code becomes 2 even without a
            // directed node. Points at (0,0,0), (0,0,1) and (0,0,5) keep it; with the last at
            // (1,0,5) the directions differ and the answer is 3.
            code = 2;
            unit_vector3 pq;
            pq.set_normalised(q->geometry.position() - p->geometry.position());
            for (std::size_t k = j + 1; k < points.size(); ++k) {
                g_node* r = points[k];
                if (on(r, p) || on(r, q))
                    continue;
                unit_vector3 pr;
                if (!normalised(r->geometry.position() - p->geometry.position(), pr) || !pr.is_parallel(pq))
                    return 3;
            }
        }
    return code;
}

namespace {

// The first active member of the first class whose first member passes.
template <class Test>
g_node* first_active_in_class(const class_registry3& registry, Test test)
{
    // The first class that passes the test is final: if it has no active member the answer is
    // null, and later classes are not tried. The tested first member may itself be inactive, so
    // the member returned can be another one.
    for (rigid_class3* c : classes_of(registry)) {
        g_node* f = first_of(c);
        if (!f || !test(f))
            continue;
        for (g_node* m : class_members(c))
            if (m->is_active_member())
                return m;
        return nullptr;
    }
    return nullptr;
}

}  // namespace

g_node* set_g_node3::find_member_in_classes(const class_pair3& pair) const
{
    return first_active_in_class(classes, [&pair](const g_node* f) { return pair.matches(f) != 0; });
}

g_node* set_g_node3::find_member_like(const g_node* node) const
{
    return first_active_in_class(classes, [node](const g_node* f) { return f->same_rigid_class(*node) != 0; });
}

// Returns the first member of the class as it stands, without the check for an active member that
// the two searches above make.
g_node* set_g_node3::find_member_between(const g_node* a, const g_node* b) const
{
    for (rigid_class3* c : classes_of(classes))
        if (g_node* f = first_of(c))
            if (f->geometry.axial_order(a->geometry, b->geometry) != 0)
                return f;
    return nullptr;
}

// Answers 1 when no class runs along u and 0 when one does, so callers read 1 as a direction still
// free. A set without classes gives 1.
int set_g_node3::has_direction_class_along(const unit_vector3& u) const
{
    for (rigid_class3* c : classes_of(classes))
        if (g_node* f = first_of(c))
            if (f->geometry.direction().is_parallel(u))
                return 0;
    return 1;
}

namespace {

// The first node of the set reached from g over entries of other constraints
// whose partner entry is attached and that `follow` accepts.
template <class Follow>
g_node* reach_member(g_node* g, set_g_node3* set, d_node* except, Follow follow)
{
    std::unordered_set<const g_node*> seen;
    // An explicit stack keeps long constraint chains from deepening the call stack. A node can be
    // pushed several times before its turn, so it is marked when popped, which also ends cycles.
    std::vector<g_node*> todo{g};
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        if (!seen.insert(n).second)
            continue;
        // The start node is tested too: if g lies in the set already, it is the answer.
        if (n->owning_set() == set)
            return n;
        std::vector<g_node*> next;
        n->incidence().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            if (e->constraint != except && e->partner->state == entry_attached && follow(e->constraint))
                next.push_back(d_node::far_end(e));
        });
        // Pushed in reverse so that the first entry of the incidence list is popped first. With
        // several members in reach, this order decides which one is returned.
        todo.insert(todo.end(), next.rbegin(), next.rend());
    }
    return nullptr;
}

}  // namespace

// The walk crosses only constraints that is_same_kind_pair accepts; d itself is left out, so the
// answer shows a connection that exists without it.
g_node* g_node::reach_set_member(set_g_node3* set, d_node* d)
{
    return reach_member(this, set, d, [](d_node* k) { return k->is_same_kind_pair() != 0; });
}

// Follows parallels alone, so the member found is tied to this node in direction through an
// unbroken chain that does not use d.
g_node* g_node::reach_parallel_member(set_g_node3* set, d_node* d)
{
    return reach_member(this, set, d, [](d_node* k) { return k->kind() == ZEM3_PARALLEL; });
}

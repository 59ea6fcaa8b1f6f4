// The analysis run of one evaluation and its own graph preparation passes:
// self-constraints, passive set members out and back, relations among
// determined geometry, planes through a point and two axes, concentric plus
// tangent, implied directions, the label numbering, constraint ends moved onto
// class representatives and back, the pair table and the spare planes.

#include "analysis/evaluation_pass3.h"

#include "analysis/propagation3.h"
#include "analysis/redundancy3.h"
#include "analysis/direction_sense3.h"
#include "analysis/dof_count3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/engine_context3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "model/system_core3.h"
#include "placement/derived_geometry3.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// The copy is complete before a caller acts on it, so a step may make or move g_nodes while it
// walks the result. Nodes made during such a walk are not visited by that walk.
std::vector<g_node*> application_nodes(const node_list3& list)
{
    std::vector<g_node*> out;
    geometry_iterator3 it(list);
    for (g_node* g = it.first(); g; g = it.next())
        out.push_back(g);
    return out;
}

std::vector<set_g_node3*> sets_in(const node_list3& list)
{
    std::vector<set_g_node3*> out;
    set_iterator3 it(list);
    for (set_g_node3* s = it.first(); s; s = it.next())
        out.push_back(s);
    return out;
}

// The g_nodes of a set's own node list, in ring order.
std::vector<g_node*> own_nodes_of(set_g_node3* s)
{
    std::vector<g_node*> out;
    s->own_nodes.for_each([&](node_link* l) {
        if (g_node* g = static_cast<node_base3*>(static_cast<node_link3*>(l))->as_g_node())
            out.push_back(g);
    });
    return out;
}

// Constraints without a first end are left out, which is why callers read first_end->state and
// both current ends without a null test. Like the other copies it is fixed when taken, so
// constraints a step makes meanwhile are not seen by that step.
std::vector<d_node*> d_nodes_of(const node_list3& list)
{
    std::vector<d_node*> out;
    for (node_link3* l : list.snapshot())
        if (d_node* d = static_cast<constraint_node3*>(l)->as_d_node())
            if (d->first_end)
                out.push_back(d);
    return out;
}

// The walk ends after g->degree entries, so it relies on the attached entries standing at the
// front of the incidence ring; entries behind them are not returned. Callers get a copy because
// many of them move or suspend the entries they visit.
std::vector<incidence_entry3*> attached_of(g_node* g)
{
    std::vector<incidence_entry3*> out;
    int n = 0;
    for (incidence_entry3_iterator it(g->incidence()); it.current() && n < g->degree; it.next(), ++n)
        out.push_back(it.current());
    return out;
}

g_node* stack_at(const pointer_stack3& stack, int i)
{
    void* p = nullptr;
    stack.get(&p, i);
    return static_cast<g_node*>(p);
}

int list_size(const node_list3& list)
{
    int n = 0;
    list.for_each([&](node_link*) { ++n; });
    return n;
}

// To the end of a list.
void move_to_end(node_list3& list, node_link3* n)
{
    // The list is a ring, so the place ahead of its first node is also the place after its last.
    n->move(&list, list.first3());
}

bool engine_made(const g_node* g) { return g->has_internal_geometry() != 0; }

bool has_attached_kind(g_node* a, const g_node* b, int d_type)
{
    for (incidence_entry3* e : attached_of(a))
        if (e->constraint->kind() == d_type && d_node::far_end(e) == b)
            return true;
    return false;
}

// The connection group of x (through identity joins), its leaving entries
// onto a stack; every node of the group gets the mark.
void collect_connection_class(g_node* x, std::unordered_set<const g_node*>& mark,
                              std::vector<incidence_entry3*>& leaving)
{
    // An explicit work list replaces recursion, and the mark stops the walk on cycles of identity
    // joins. A constraint other than an identity join between two nodes of the group lands in
    // `leaving` twice, once from each end; rehome_entry later skips it by its label test.
    std::vector<g_node*> todo{x};
    while (!todo.empty()) {
        g_node* g = todo.back();
        todo.pop_back();
        if (!mark.insert(g).second)
            continue;
        std::vector<incidence_entry3*> entries = attached_of(g);
        // Entries are pushed in reverse because both stacks are read from the back: for entries
        // e1, e2, e3 of one node, `leaving` gets e3, e2, e1 and the caller pops e1 first.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            incidence_entry3* e = *it;
            if (e->constraint->is_same_kind_pair())
                todo.push_back(d_node::far_end(e));
            else
                leaving.push_back(e);
        }
    }
}

void rehome_entry(incidence_entry3* e, g_node* x)
{
    // An entry stays where it is when it already sits on x, when its constraint is set aside, or
    // when its far end carries x's label. Moving it in that last case would give a constraint from
    // a connection group to itself. The test needs the labels of number_connection_labels.
    if (e->current() == x || e->constraint->ends_set_aside() || x->same_label(*d_node::far_end(e)))
        return;
    e->move_to(x);
}

// Counts entries, not distinct nodes: a determined neighbour reached by two constraints adds 2.
int count_determined_neighbours(g_node* g)
{
    int n = 0;
    for (incidence_entry3* e : attached_of(g))
        n += node_determined3(d_node::far_end(e)) ? 1 : 0;
    return n;
}

// Among r's attached entries, more than two axis-like joins to point-like
// geometry, or a parallel and more than one such join.
bool is_well_held_axis(g_node* r)
{
    int joins = 0, parallels = 0;
    for (incidence_entry3* e : attached_of(r)) {
        d_node* d = e->constraint;
        if (d->kind() == ZEM3_PARALLEL)
            ++parallels;
        else if (d->is_axis_like_join() && d_node::far_end(e)->has_kind(point_like_kinds3))
            ++joins;
    }
    // Three joins are enough alone, and two joins are enough with one parallel; two joins without
    // a parallel, or one join with any number of parallels, are not.
    return joins > 2 || (parallels >= 1 && joins > 1);
}

bool axis_join_between(g_node* a, const g_node* b)
{
    for (incidence_entry3* e : attached_of(a))
        if (d_node::far_end(e) == b && e->constraint->is_axis_like_join())
            return true;
    return false;
}

// The point p is excluded because the caller already knows that it lies on both axes; only a
// second point-like node joined to r and s counts as a link.
bool axes_linked_by_point(g_node* p, g_node* r, g_node* s)
{
    for (incidence_entry3* e : attached_of(r)) {
        g_node* q = d_node::far_end(e);
        if (q != p && q->has_kind(point_like_kinds3) && e->constraint->is_axis_like_join() && axis_join_between(q, s))
            return true;
    }
    return false;
}

g_node* common_perpendicular_plane(g_node* r, g_node* s)
{
    for (incidence_entry3* e : attached_of(r)) {
        g_node* q = d_node::far_end(e);
        if (q->kind() == ZEM3_PLANE && e->constraint->kind() == ZEM3_PERPENDICULAR &&
            has_attached_kind(q, s, ZEM3_PERPENDICULAR))
            return q;
    }
    return nullptr;
}

// An engine-made plane whose identity group is engine-made too and whose
// other constraints are at most one point-like join to a line and one other
// perpendicular (and no parallel): the nodes of the group into `group`.
bool is_spare_plane(g_node* x, std::unordered_set<const g_node*>& mark, std::vector<g_node*>& group)
{
    if (!engine_made(x) || x->kind() != ZEM3_PLANE)
        return false;
    std::vector<incidence_entry3*> edges;
    std::vector<g_node*> todo{x};
    while (!todo.empty()) {
        g_node* g = todo.back();
        todo.pop_back();
        // The mark is shared over all calls and stays set when the answer is false, so the caller
        // does not test another member of a rejected group again. `group` is also filled in that
        // case, so its content counts only when the result is true.
        if (!mark.insert(g).second)
            continue;
        group.push_back(g);
        for (incidence_entry3* e : attached_of(g)) {
            d_node* d = e->constraint;
            g_node* far = d_node::far_end(e);
            // A parallel between two nodes of one label follows from their identity, and
            // add_identity_parallels has put such parallels in just before. Counting them would
            // disqualify every group of joined planes at the parallel test below.
            if (d->is_same_kind_pair())
                todo.push_back(far);
            else if (!(d->kind() == ZEM3_PARALLEL && g->same_label(*far)))
                edges.push_back(e);
        }
    }
    for (g_node* g : group)
        if (!engine_made(g))
            return false;
    // A line lying in the plane brings its own perpendicular (the direction
    // the incidence implies): that one is not another perpendicular.
    auto lies_in_group = [&](const g_node* far) {
        for (incidence_entry3* e : edges)
            if (d_node::far_end(e) == far && e->constraint->is_point_like_join())
                return true;
        return false;
    };
    bool line_join = false, perpendicular = false;
    // Constraints that are neither parallels, perpendiculars nor point-like joins to a line pass
    // without limit. A plane with one line in it, that line's own perpendicular and one further
    // perpendicular is still spare; a second line joined point-like ends it.
    for (incidence_entry3* e : edges) {
        d_node* d = e->constraint;
        if (d->kind() == ZEM3_PARALLEL)
            return false;
        if (d->is_point_like_join() && d_node::far_end(e)->kind() == ZEM3_LINE) {
            if (line_join)
                return false;
            line_join = true;
        } else if (d->kind() == ZEM3_PERPENDICULAR && d_node::far_end(e)->kind() == ZEM3_LINE &&
                   lies_in_group(d_node::far_end(e))) {
            continue;
        } else if (d->kind() == ZEM3_PERPENDICULAR) {
            if (perpendicular)
                return false;
            perpendicular = true;
        }
    }
    return true;
}

}  // namespace

evaluation_pass::evaluation_pass(system_core3* core)
    : evaluation_pass(&core->geometry, &core->constraints, &core->analysis, &core->radii, core->dof.get())
{
}

// `geometry` is read here to give side_ the same counters and owner, so it must not be null.
// `count` may be null, in which case run() leaves out the freedom count.
evaluation_pass::evaluation_pass(node_list_holder3* geometry, node_list_holder3* constraints,
                                 node_list_holder3* temporary, node_list_holder3* radii, dof_count3* count)
    : geometry_(geometry),
      constraints_(constraints),
      temporary_(temporary),
      radii_(radii),
      count_(count),
      side_(geometry->counters, geometry->owner)
{
}

// The order carries the dependencies: set members are derived before relations are sought, labels
// exist before constraint ends are moved by them, and class numbers exist before the pair table is
// indexed with them. Passive members, spare planes and the determined mark are each taken out or
// held early and given back near the end, so a step put between must cope with their absence.
void evaluation_pass::run()
{
    settle_self_constraints();
    build_set_tree(geometry_, constraints_);
    move_passive_members(*geometry_, side_);
    derive_set_members();
    sort_set_members();
    add_set_internals();
    relate_determined_geometry();
    add_point_planes();
    merge_concentric_tangent();
    add_implied_directions();
    // Receives the highest label given out, not the next free one.
    replica_g_node3::counter = number_connection_labels();
    number_radius_labels();
    rehome_connection_classes();
    const int classes = number_rigid_classes();
    build_pair_table(classes);
    place_over_determined();
    drop_redundant_tangents();
    rehome_rigid_classes();
    // Moving ends onto representatives can give constraints that were on different nodes the same
    // pair of ends, so duplicates are sought after it. The search is repeated after propagation
    // and after the identity parallels and spare planes, since those steps change the constraints
    // again.
    remove_duplicate_constraints(*constraints_, *geometry_, 0);
    propagation_context first;
    first.geometries = geometry_;
    first.constraints = constraints_;
    propagate_until_stable(first);
    remove_duplicate_constraints(*constraints_, *geometry_, 0);
    number_axis_labels();
    drop_redundant_intersections(*constraints_);
    add_identity_parallels();
    pointer_stack3 spare;
    collect_spare_planes(spare);
    // The spare planes leave the geometry list while the freedoms are counted, so they do not
    // enter the count. Right after it they return to the end of the list, which later steps walk
    // again.
    node_list_holder3 counted_apart(geometry_->counters, geometry_->owner);
    for (int i = spare.count() - 1; i >= 0; --i)
        move_to_end(counted_apart, stack_at(spare, i));
    remove_duplicate_constraints(*constraints_, *geometry_, 0);
    if (count_)
        count_->count(*geometry_);
    while (node_link3* n = counted_apart.first3())
        move_to_end(*geometry_, n);
    // One mark serves both calls of set_aside_determined, the first with 0 and the second with 1,
    // so it has to stay held over all the steps between them and is released only at the end.
    node_mark3 determined;
    set_aside_determined(*constraints_, *geometry_, determined, 0);
    drop_implied_incidences(*constraints_);
    settle_undetermined();
    move_circle_constraints();
    rebind_constraints();
    propagation_context second;
    second.geometries = geometry_;
    second.constraints = constraints_;
    align_classes_across_sets(second);
    remove_set_replicas();
    // Looked up after the replicas are removed, so a class which that step left without members is
    // dropped too. Without a registry the direction senses are not resolved, while the rest of the
    // run goes on.
    class_registry3* registry = current_context3().classes;
    if (registry)
        registry->drop_empty();
    if (registry)
        resolve_direction_sense(*geometry_, *registry, constraints_, temporary_);
    set_aside_determined(*constraints_, *geometry_, determined, 1);
    move_passive_members(side_, *geometry_);
    // `spare` holds plain pointers gathered much earlier, so no step between may destroy a plane
    // it lists.
    delete_spare_planes(spare);
    temporary_->delete_all();
    release_set_members();
    flag_contradictions(*constraints_, *geometry_, count_);
    determined.release();
}

// A constraint with the same node at both current ends cannot relate two geometries, so it is set
// aside before any step walks the graph. This runs before the ends are moved onto representatives,
// so it sees only constraints that start out this way.
void evaluation_pass::settle_self_constraints()
{
    for (d_node* d : d_nodes_of(*constraints_)) {
        if (d->first_current() != d->second_current() || d->ends_set_aside())
            continue;
        d->set_aside_ends();
        d->set_status(d->is_logical_non_perpendicular() ? 7 : 1);
    }
}

void evaluation_pass::move_passive_members(node_list3& from, node_list3& to)
{
    // One method serves both directions and tells them apart by the identity of the source list.
    // Only on the way out are the members' constraints set aside; on the way back the incidence
    // lists are left alone.
    const bool returning = &from == &side_;
    for (node_link3* l : from.snapshot()) {
        g_node* g = static_cast<node_base3*>(l)->as_g_node();
        if (!g)
            continue;
        if (!g->is_passive_member()) {
            // Whatever stayed on the side list goes back with the members.
            if (returning)
                move_to_end(to, g);
            continue;
        }
        if (!returning) {
            // Setting the ends aside is expected to take the first entry off the ring, so the loop
            // always reads the front. If the same entry is still there it stops, and the guard
            // bounds it as well: a ring of 3 entries allows 4 passes, the last finding it empty.
            for (int guard = list_size(g->incidence()); guard >= 0; --guard) {
                auto* e = static_cast<incidence_entry3*>(g->incidence().first3());
                if (!e)
                    break;
                e->constraint->set_aside_ends();
                if (g->incidence().first3() == e)
                    break;
            }
        }
        move_to_end(to, g);
    }
}

void evaluation_pass::derive_set_members()
{
    // Each sweep may make members that the next one derives from; a graph
    // that keeps producing stops after as many sweeps as it has nodes.
    const int bound = list_size(*geometry_) + list_size(*constraints_) + 1;
    // The bound is fixed before the first sweep, so nodes made on the way do not raise it: 10
    // geometry nodes and 14 constraints allow 25 sweeps. Usually the loop ends sooner, after the
    // first sweep in which no node makes anything.
    for (int sweep = 0; sweep < bound; ++sweep) {
        int made = 0;
        for (g_node* g : application_nodes(*geometry_))
            made |= g->derive_set_members(constraints_);
        if (!made)
            break;
    }
}

void evaluation_pass::sort_set_members()
{
    const std::vector<set_g_node3*> sets = sets_in(*geometry_);
    for (set_g_node3* s : sets)
        s->build_groups_and_classes();
    // A separate loop, so that all sets have their groups and classes before the first one derives
    // nodes.
    for (set_g_node3* s : sets)
        s->derive_nodes();
}

void evaluation_pass::add_set_internals()
{
    for (set_g_node3* s : sets_in(*geometry_)) {
        s->add_internal_joins(constraints_, temporary_);
        s->add_radius_nodes(radii_);
    }
}

void evaluation_pass::remove_set_replicas()
{
    for (set_g_node3* s : sets_in(*geometry_))
        s->remove_replicas();
}

void evaluation_pass::release_set_members()
{
    for (set_g_node3* s : sets_in(*geometry_))
        s->release_members();
}

// Works in stars rather than full pairings: one node of each group of coaxial or parallel geometry
// is related to the others, and only representatives are then compared pairwise. Label words 0 and
// 1 serve as flags and must be zero on entry; number_connection_labels and number_rigid_classes
// clear them on the application nodes before giving them their real meaning.
void evaluation_pass::relate_determined_geometry()
{
    std::vector<g_node*> d;
    for (g_node* g : application_nodes(*geometry_))
        if (node_determined3(g))
            d.push_back(g);
    std::vector<g_node*> s;
    for (set_g_node3* set : sets_in(*geometry_))
        if (node_determined3(set))
            for (g_node* g : own_nodes_of(set))
                s.push_back(g);
    // Coincidence representatives: one of each kind and place.
    std::unordered_set<const g_node*> coincidence, direction, taken;
    // Walking from the back, the first node at a place represents it. With points A and B at one
    // place and C elsewhere, in the order A, B, C, the representatives are C and B, and A is only
    // taken.
    for (auto a = d.rbegin(); a != d.rend(); ++a) {
        if (!taken.insert(*a).second)
            continue;
        coincidence.insert(*a);
        for (auto b = d.rbegin(); b != d.rend(); ++b)
            if (!taken.count(*b) && (*b)->kind() == (*a)->kind() &&
                (*b)->geometry.coincides_with(0, (*a)->geometry, 0))
                taken.insert(*b);
    }
    // Coincident axes: the label word serves as the handled flag.
    for (auto a = d.rbegin(); a != d.rend(); ++a) {
        if ((*a)->geometry.label(0) != 0)
            continue;
        (*a)->geometry.set_label(0, 1);
        // The flag of *a is set before this loop, so it is not related to itself. Three coaxial
        // cylinders get two relations, both from the first one reached, instead of three.
        for (auto b = d.rbegin(); b != d.rend(); ++b)
            if ((*b)->geometry.label(0) == 0 && (*b)->geometry.axis_class() == (*a)->geometry.axis_class() &&
                (*b)->geometry.coincides_with(1, (*a)->geometry, 1)) {
                (*a)->add_coincident_or_concentric(*b, constraints_);
                (*b)->geometry.set_label(0, 1);
            }
    }
    // The nodes of determined sets join the list only now. They therefore take part in the
    // parallels and perpendiculars but in neither the coincidence representatives nor the coaxial
    // groups above.
    while (!s.empty()) {
        d.push_back(s.back());
        s.pop_back();
    }
    // Parallel directions: the class-number word serves as the handled flag.
    for (auto a = d.rbegin(); a != d.rend(); ++a) {
        if ((*a)->geometry.label(1) != 0 || !(*a)->has_kind(directed_kinds3))
            continue;
        (*a)->geometry.set_label(1, 1);
        direction.insert(*a);
        for (auto b = d.rbegin(); b != d.rend(); ++b)
            if ((*b)->geometry.label(1) == 0 && (*b)->has_kind(directed_kinds3) &&
                (*b)->geometry.directions_parallel((*a)->geometry)) {
                (*a)->add_parallel(*b, constraints_);
                (*b)->geometry.set_label(1, 1);
            }
    }
    // Visits each unordered pair once, from the back: three nodes give (2,1), (2,0), (1,0).
    for (std::size_t i = d.size(); i-- > 0;)
        for (std::size_t j = i; j-- > 0;) {
            g_node* a = d[i];
            g_node* b = d[j];
            if (coincidence.count(a) && coincidence.count(b))
                a->add_coincidence(b, constraints_);
            // A perpendicular that touches a set reference goes to the temporary list, which run()
            // empties near its end, so it lasts for this run only.
            if (direction.count(a) && direction.count(b))
                a->add_perpendicular(b, a->is_set_reference() || b->is_set_reference() ? temporary_ : constraints_);
        }
}

void evaluation_pass::add_point_planes()
{
    for (g_node* p : application_nodes(*geometry_)) {
        if (p->kind() != ZEM3_POINT)
            continue;
        const std::vector<incidence_entry3*> entries = attached_of(p);
        // The inner loop starts behind i, so each pair of axes through p is tried once.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            g_node* r = d_node::far_end(entries[i]);
            if (!entries[i]->constraint->is_axis_like_join() || !r->has_kind(axis_kinds3) || !is_well_held_axis(r))
                continue;
            for (std::size_t j = i + 1; j < entries.size(); ++j) {
                g_node* s = d_node::far_end(entries[j]);
                if (!entries[j]->constraint->is_axis_like_join() || !s->has_kind(axis_kinds3) ||
                    !is_well_held_axis(s) || s == r)
                    continue;
                set_g_node3* own = p->owning_set();
                if (own && r->owning_set() == own && s->owning_set() == own)
                    continue;
                // Two crossing axes through p span exactly one plane, whereas parallel ones
                // through the same point coincide and leave its direction open. A plane already
                // shared by both axes, or a second point on both, makes a new one needless.
                if (r->common_plane_neighbour(s) || r->geometry.directions_parallel(s->geometry) ||
                    axes_linked_by_point(p, r, s))
                    continue;
                // When a plane is already perpendicular to both axes, its geometry replaces that
                // of s as the third input of the derivation. The constraints below still go to p,
                // r and s.
                g_node* across = common_perpendicular_plane(r, s);
                derived_geometry* plane =
                    new_derived_plane3(&p->geometry, &r->geometry, across ? &across->geometry : &s->geometry);
                if (!plane)
                    continue;
                auto* q = new g_node(plane, geometry_, 1);
                // The node enters in the middle of a run, after the others were prepared, so its
                // evaluation state has to be set up here.
                q->reset_for_evaluation();
                for (g_node* end : {p, r, s})
                    d_node_factory3::make(q, end, ZEM3_COINCIDENT, constraints_, 0, nullptr);
                // With both axes determined the plane is fixed too, which is recorded by a
                // negative freedom count. The test for a positive count keeps an already negated
                // one from being flipped back.
                if (node_determined3(r) && node_determined3(s) && q->signed_dof() > 0)
                    q->negate_freedoms();
            }
        }
    }
}

// Two concentric circles or cylinders that are also tangent must have equal radii, so together the
// two constraints say that the geometries coincide. One coincidence takes their place and both are
// suspended rather than deleted.
void evaluation_pass::merge_concentric_tangent()
{
    for (d_node* c : d_nodes_of(*constraints_)) {
        if (c->kind() != ZEM3_CONCENTRIC)
            continue;
        g_node* a = c->first_current();
        g_node* b = c->second_current();
        if (a->kind() == ZEM3_POINT || b->kind() == ZEM3_POINT)
            continue;
        for (incidence_entry3* e : attached_of(a)) {
            d_node* t = e->constraint;
            if (t->kind() != ZEM3_TANGENT || d_node::far_end(e) != b)
                continue;
            d_node_factory3::make(a, b, ZEM3_COINCIDENT, constraints_, 0, nullptr);
            // The concentric comes from the whole constraint list and may already be suspended or
            // set aside, hence the test. The tangent was found among the attached entries and
            // needs none.
            if (!c->ends_suspended() && !c->ends_set_aside())
                c->suspend_ends();
            t->suspend_ends();
            break;
        }
    }
}

// Spells out directions that a constraint only implies: a rigidifying one gives a parallel, and a
// plane incidence a perpendicular, since a line in a plane is perpendicular to its normal. The
// perpendicular is made only if none is attached between the two nodes; k is passed along as the
// constraint it stems from.
void evaluation_pass::add_implied_directions()
{
    for (d_node* k : d_nodes_of(*constraints_)) {
        if (k->ends_set_aside() || k->is_same_kind_pair())
            continue;
        g_node* a = k->first_current();
        g_node* b = k->second_current();
        if (k->is_rigidifying())
            a->get_or_make_parallel(b, constraints_, k);
        else if (k->is_plane_incidence() && !has_attached_kind(a, b, ZEM3_PERPENDICULAR))
            a->make_join(b, ZEM3_PERPENDICULAR, constraints_, k);
    }
}

namespace {

// Clears label word i of every node, then offers each the running number
// through its flood, the number advancing when the flood answered 1.
template <class Flood>
std::int32_t number_groups(const std::vector<g_node*>& nodes, int i, Flood flood)
{
    // All words are cleared before the first flood, so a label left by an earlier use cannot pass
    // for one of this numbering.
    for (g_node* g : nodes)
        g->geometry.set_label(i, 0);
    std::int32_t n = 1;
    for (g_node* g : nodes)
        if (flood(g, n))
            ++n;
    // The result is the next free number, one more than the number of groups. With A and B joined
    // and C alone, A's flood uses 1 and covers B, B does not advance the number, C uses 2, and 3
    // is returned.
    return n;
}

}  // namespace

int evaluation_pass::number_connection_labels()
{
    std::int32_t n = number_groups(application_nodes(*geometry_), 0, [](g_node* g, std::int32_t label) {
        return g->assign_connection_label(label, nullptr);
    });
    // The own nodes of sets are not flooded; each gets a number of its own after the groups. Two
    // groups and three own nodes give the labels 3, 4 and 5, and the result is 5, the last label
    // used.
    for (set_g_node3* s : sets_in(*geometry_))
        for (g_node* g : own_nodes_of(s))
            g->geometry.set_label(0, n++);
    return n - 1;
}

void evaluation_pass::number_radius_labels()
{
    // Label word 2 holds the radius groups, beside the connection group in word 0 and the rigid
    // class in word 1.
    number_groups(application_nodes(*geometry_), 2,
                  [](g_node* g, std::int32_t label) { return g->assign_radius_label(label, nullptr); });
}

void evaluation_pass::rehome_connection_classes()
{
    std::unordered_set<const g_node*> mark;
    const std::vector<g_node*> nodes = application_nodes(*geometry_);
    // Determined nodes choose first, so a group that contains one has its constraints gathered on
    // a determined node. The second sweep serves the remaining groups, with the first unmarked
    // node as representative.
    for (int sweep = 0; sweep < 2; ++sweep)
        for (g_node* x : nodes) {
            if (mark.count(x) || (sweep == 0 && !node_determined3(x)))
                continue;
            std::vector<incidence_entry3*> leaving;
            collect_connection_class(x, mark, leaving);
            while (!leaving.empty()) {
                incidence_entry3* e = leaving.back();
                leaving.pop_back();
                rehome_entry(e, x);
            }
        }
}

int evaluation_pass::number_rigid_classes()
{
    class_registry3* registry = current_context3().classes;
    if (!registry)
        return 0;
    const std::vector<g_node*> nodes = application_nodes(*geometry_);
    // Word 1 may still hold the handled flag of relate_determined_geometry.
    for (g_node* g : nodes)
        g->geometry.set_label(1, 0);
    // A class spreads from the node it is given to, so a node that already has a class link was
    // reached by an earlier one and gets no class of its own.
    for (g_node* g : nodes)
        if (g->has_kind(directed_kinds3) && !g->class_link)
            g->assign_rigid_class(registry->make_class(), nullptr);
    for (set_g_node3* s : sets_in(*geometry_))
        for (g_node* g : own_nodes_of(s))
            if (g->has_kind(directed_kinds3) && !g->class_link)
                g->assign_rigid_class(registry->make_class(), nullptr);
    return registry->count;
}

void evaluation_pass::build_pair_table(int class_count)
{
    engine_context3& context = current_context3();
    // The context keeps one table at a time: the previous one is deleted here, and the new one
    // stays there after this object is gone. It is sized by the class count, so this must follow
    // number_rigid_classes.
    delete context.pairs;
    context.pairs = new pair_table(class_count);
    for (node_list3* list : {static_cast<node_list3*>(constraints_), static_cast<node_list3*>(temporary_)})
        for (d_node* d : d_nodes_of(*list)) {
            if (d->ends_set_aside() || d->first_end->state == entry_suspended ||
                d->second_end()->state == entry_suspended)
                continue;
            // The classes are read from the constraint's own ends, not from the current ends that
            // rehome_entry moves onto representatives.
            const int a = d->first_own()->geometry.class_number();
            const int b = d->second_own()->geometry.class_number();
            if (d->kind() == ZEM3_ANGLE) {
                context.pairs->mark_linked(a, b);
                if (d->angle_axis())
                    context.pairs->add_pair(a, b, d);
            } else if (d->kind() == ZEM3_PERPENDICULAR) {
                context.pairs->mark_paired(a, b);
            }
        }
}

// Places undetermined nodes tentatively from their determined neighbours to find out what they
// coincide with or how they relate. The merges and joins found this way stay in the graph; the
// trial transforms are reset at the end.
void evaluation_pass::place_over_determined()
{
    std::vector<g_node*> rep, placed;
    for (g_node* g : application_nodes(*geometry_)) {
        if (node_determined3(g)) {
            bool apart = true;
            // Keeps one determined node per connection label: with A and B labelled 4 and C
            // labelled 7, only A and C become representatives, so no relation is made twice for
            // one group.
            for (g_node* r : rep)
                apart = apart && !(r->geometry.label(0) == g->geometry.label(0));
            if (apart)
                rep.push_back(g);
        } else if (g->place_from_determined_neighbours() == 1) {
            placed.push_back(g);
        }
    }
    auto merge_if_coincident = [this](g_node* x, g_node* y) {
        if (!x->axis_kinds_compatible(*y) || !x->geometry.coincides_with(1, y->geometry, 1))
            return false;
        // The order of the arguments matters, since the second node is the keeper when it is
        // determined. A placed node x merged with a representative y therefore leaves y standing
        // for both.
        merge_coincident_nodes(x, y, 0, constraints_);
        return true;
    };
    std::vector<g_node*> unmerged;
    for (auto x = placed.rbegin(); x != placed.rend(); ++x) {
        bool merged = false;
        for (auto y = rep.rbegin(); y != rep.rend() && !merged; ++y)
            merged = merge_if_coincident(*x, *y);
        if (merged)
            continue;
        unmerged.push_back(*x);
        for (auto y = rep.rbegin(); y != rep.rend(); ++y)
            (*x)->join_by_current_relation(*y, constraints_);
    }
    // `unmerged` holds them top first: those below a node come after it.
    for (std::size_t i = 0; i < unmerged.size(); ++i) {
        bool merged = false;
        for (std::size_t j = i + 1; j < unmerged.size() && !merged; ++j)
            merged = merge_if_coincident(unmerged[i], unmerged[j]);
        if (merged)
            continue;
        for (std::size_t j = i + 1; j < unmerged.size(); ++j)
            unmerged[i]->join_by_current_relation(unmerged[j], constraints_);
    }
    for (g_node* g : placed)
        g->geometry.reset_transform();
}

void evaluation_pass::drop_redundant_tangents()
{
    node_mark3 mark;
    // Without a mark bit the step is skipped altogether; redundant tangents then simply stay.
    if (!mark.held())
        return;
    const std::vector<g_node*> nodes = application_nodes(*geometry_);
    for (int kind : {ZEM3_CIRCLE, ZEM3_CYLINDER})
        for (g_node* g : nodes)
            if (g->kind() == kind && !g->has_mark(mark.bit()))
                remove_redundant_tangents(g, mark);
    // The bit is shared, so it is cleared from all nodes before the mark goes out of scope and the
    // bit can serve another step.
    for (g_node* g : nodes)
        g->clear_mark(mark.bit());
}

void evaluation_pass::rehome_rigid_classes()
{
    std::unordered_set<const g_node*> mark;
    const std::vector<g_node*> nodes = application_nodes(*geometry_);
    auto hand_over_class = [&](g_node* x) {
        std::vector<g_node*> members;
        if (x->has_kind(directed_kinds3) && x->class_link) {
            static_cast<class_member3*>(x->class_link)->rigid_class()->members.for_each([&](node_link* l) {
                members.push_back(static_cast<class_member3*>(l)->member);
            });
        } else {
            members.push_back(x);
        }
        for (g_node* m : members)
            mark.insert(m);
        // A determined x remains the anchor. Otherwise the member with the most determined
        // neighbours is taken, and only a strictly higher count replaces the current choice: with
        // 1 for x and 3 for both m1 and m2, the reverse walk meets m2 first and keeps it.
        g_node* best = x;
        if (!node_determined3(x)) {
            int most = count_determined_neighbours(x);
            for (auto m = members.rbegin(); m != members.rend(); ++m) {
                const int n = count_determined_neighbours(*m);
                if (n > most) {
                    most = n;
                    best = *m;
                }
            }
        }
        for (g_node* m : members)
            if (m != best)
                m->hand_over_perpendiculars(best);
    };
    // As with the connection groups, classes holding a determined node are served first, so that
    // node becomes their anchor.
    for (int sweep = 0; sweep < 2; ++sweep)
        for (g_node* x : nodes)
            if (!mark.count(x) && (sweep == 1 || node_determined3(x)))
                hand_over_class(x);
}

// Labels the directed nodes and then the others, with the map cleared between so that the second
// flood is not stopped by labels of the first. The number runs on, so no label is used by both.
// The busy state set here must be cleared on every way out.
void evaluation_pass::number_axis_labels()
{
    node_mark3::set_busy();
    axis_labels3 labels;
    std::int32_t n = 1;
    const std::vector<g_node*> nodes = application_nodes(*geometry_);
    auto label_of = [&labels](const g_node* g) {
        auto it = labels.find(g);
        return it == labels.end() ? 0 : it->second;
    };
    for (g_node* g : nodes)
        if (g->has_kind(directed_kinds3) && label_of(g) == 0)
            g->assign_axis_label(n++, labels);
    labels.clear();
    for (g_node* g : nodes)
        if (!g->has_kind(directed_kinds3) && label_of(g) == 0)
            g->assign_axis_label(n++, labels);
    labels.clear();
    node_mark3::clear_busy();
}

void evaluation_pass::add_identity_parallels()
{
    for (d_node* k : d_nodes_of(*constraints_)) {
        // Suspended and set-aside identities are passed over, so that a constraint out of use does
        // not bring in a direction of its own.
        if (k->ends_set_aside() || k->first_end->state == entry_suspended ||
            k->second_end()->state == entry_suspended || !k->is_same_kind_pair())
            continue;
        g_node* a = k->first_current();
        g_node* b = k->second_current();
        if (a->has_kind(directed_kinds3) && b->has_kind(directed_kinds3))
            a->get_or_make_parallel(b, constraints_, k);
    }
}

void evaluation_pass::collect_spare_planes(pointer_stack3& spare)
{
    std::unordered_set<const g_node*> mark;
    for (g_node* x : application_nodes(*geometry_)) {
        if (mark.count(x))
            continue;
        std::vector<g_node*> group;
        if (is_spare_plane(x, mark, group))
            for (g_node* g : group)
                spare.push(g);
    }
    // Destruction waits until all planes have been judged, because is_spare_plane reads the
    // constraints of neighbouring planes and an early removal would change later answers. Only the
    // constraints go here; the planes themselves remain for delete_spare_planes.
    for (int i = 0; i < spare.count(); ++i) {
        g_node* g = stack_at(spare, i);
        // Each destroyed constraint should free the front of the ring, and the guard stops the
        // loop if it does not. The loop also ends at the first entry that is not attached.
        for (int guard = list_size(g->incidence()); guard >= 0; --guard) {
            auto* e = static_cast<incidence_entry3*>(g->incidence().first3());
            if (!e || e->state != entry_attached)
                break;
            e->constraint->destroy();
        }
    }
}

void evaluation_pass::settle_undetermined()
{
    for (g_node* g : application_nodes(*geometry_))
        if (!node_determined3(g))
            g->settle_redundant_constraints(constraints_);
}

void evaluation_pass::move_circle_constraints()
{
    for (g_node* g : application_nodes(*geometry_))
        g->move_circle_constraints_to_centre();
}

// Undoes the moves onto representatives, so it has to follow the steps that rely on them, such as
// the duplicate search and the freedom count. Temporary constraints are included; those set aside
// are not touched.
void evaluation_pass::rebind_constraints()
{
    for (node_list3* list : {static_cast<node_list3*>(constraints_), static_cast<node_list3*>(temporary_)})
        for (d_node* d : d_nodes_of(*list))
            if (!d->ends_set_aside())
                d->rebind_ends();
}

void evaluation_pass::delete_spare_planes(pointer_stack3& spare)
{
    for (int i = 0; i < spare.count(); ++i) {
        g_node* g = stack_at(spare, i);
        // A plane that has an attached constraint again by now is in use and is kept; only its
        // place on the stack goes.
        auto* e = static_cast<incidence_entry3*>(g->incidence().first3());
        if (!e || e->state != entry_attached)
            g->destroy();
    }
    spare.free();
}

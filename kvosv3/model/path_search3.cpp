// Joins inferred through a shared geometry, and the inference over the joins
// met at one geometry.

#include "model/path_search3.h"

#include "analysis/analysis_services3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/set_g_node3.h"
#include "placement/derived_geometry3.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

bool surface(const g_node* g) { return g->has_kind(0x38); }
bool line_like(const g_node* g) { return g->has_kind(axis_line_kinds3); }
bool line_or_cylinder(const g_node* g) { return g->has_kind(axis_kinds3); }

// The entries of a stack from the top.
std::vector<incidence_entry3*> from_top(const pointer_stack3* s)
{
    std::vector<incidence_entry3*> out;
    if (!s)
        return out;
    for (int i = 0; i < s->count(); ++i) {
        void* p = nullptr;
        s->get(&p, i);
        out.push_back(static_cast<incidence_entry3*>(p));
    }
    return out;
}

// Gathers the entries leaving g's cluster into the stack (attached ones with
// an attached partner, suspended ones with a suspended partner); answers the
// last pinned node of the cluster.
g_node* gather_cluster(g_node* g, pointer_stack3& stack)
{
    entry_list3 attached, suspended;
    positional_visitor3 walk(g, &attached, &suspended, nullptr);
    walk.run(1);
    // The stack is emptied first, so it ends up holding the entries of this cluster alone.
    while (stack.pop(nullptr)) {
    }
    for (incidence_entry3* e : attached)
        stack.push(e);
    // Suspended entries are pushed last, so a walk from the top meets them before the attached
    // ones.
    for (incidence_entry3* e : suspended)
        stack.push(e);
    g_node* pinned = nullptr;
    for (g_node* n : walk.visited)
        if (n->is_pinned(0))
            pinned = n;
    return pinned;
}

g_node* pinned_of_cluster(g_node* s)
{
    // Only the pinned node is wanted here; a scratch stack takes the entries, so the two side
    // stacks of a running search stay as they are.
    pointer_stack3 scratch;
    return gather_cluster(s, scratch);
}

bool point_like_d(const d_node* d) { return d->is_point_like_join() != 0; }
bool axis_like_d(const d_node* d) { return d->is_axis_like_join() != 0; }

}  // namespace

path_search3::path_search3(incidence_entry3* e1, incidence_entry3* e2, g_node* x, node_list_holder3* owner,
                           node_list_holder3* q)
    : queue(q), owner_list(owner), a(partner3(e1)), b(partner3(e2)), middle(x)
{
    // Internal constraints are not recorded as sources. When both entries are internal the stack
    // stays empty and make_join builds a plain node.
    for (incidence_entry3* e : {e1, e2})
        if (!e->constraint->is_internal())
            sources.push(e);
}

path_search3::path_search3(g_node* first, g_node* second, int k) : a(first), b(second), kind(k) {}

// Gathers both clusters and then arranges that a pinned side is b. Afterwards a null pinned_b
// means neither side is pinned, and a pinned_a means both are, which is why the later rules test
// pinned_b alone. The side pointers are swapped along with the nodes, so side_a still belongs to
// a.
void path_search3::prepare()
{
    side_a = &entries_a;
    side_b = &entries_b;
    pinned_a = gather_cluster(a, entries_a);
    pinned_b = gather_cluster(b, entries_b);
    if (pinned_a) {
        std::swap(a, b);
        std::swap(pinned_a, pinned_b);
        std::swap(side_a, side_b);
    }
}

int path_search3::active_join_of_kind(int k)
{
    for (incidence_entry3* e : from_top(side_a)) {
        d_node* d = e->constraint;
        g_node* far = partner3(e);
        // The side stacks hold suspended entries too, so these must be filtered out. The far node
        // is matched by label and need not be b itself.
        if (!d->ends_suspended() && d->kind() == k && far->same_label(*b) && !far->is_settled())
            return 1;
    }
    return 0;
}

int path_search3::already_joined() { return active_join_of_kind(kind); }

// Looks for an existing join that can be resumed in place of a new one. It does not test for
// suspension: in run, already_joined has by then caught an active join of this kind. Here the far
// node must be b itself, and a constraint that was set aside does not qualify.
int path_search3::find_suspended_join()
{
    result = nullptr;
    for (incidence_entry3* e : from_top(side_a)) {
        d_node* d = e->constraint;
        if (d->set_aside == 0 && d->kind() == kind && partner3(e) == b && !b->is_settled()) {
            result = d;
            return 1;
        }
    }
    return 0;
}

int path_search3::make_join()
{
    // With sources the join becomes a multi node over them, otherwise a plain internal constraint
    // with alignment 0.
    if (sources.count() == 0)
        result = d_node_factory3::make(a, b, kind, owner_list, 0, nullptr);
    else
        result = a->make_multi_join(b, kind, owner_list, sources);
    return result ? 1 : 0;
}

void path_search3::resume_found()
{
    if (result)
        result->resume_ends();
}

// The order matters: applies comes first and spares the cluster walks, while the tests after
// prepare read the sides and pinned nodes it fills in. A suspended join is resumed before a new
// one is considered, so no second join of the same kind arises beside it.
void path_search3::run()
{
    if (!applies())
        return;
    prepare();
    if (!needs_join() || already_joined() || implied_elsewhere())
        return;
    if (find_suspended_join())
        resume_found();
    else
        make_join();
    // A resumed join and a new one are treated alike: both ends are handed on for placing.
    if (result) {
        collect_nodes_to_place(result->first_current(), nullptr, queue, 1);
        collect_nodes_to_place(result->second_current(), nullptr, queue, 1);
    }
}

// Answers whether the join already follows from what the two sides share. First it seeks a surface
// joined to both sides; failing that, it compares the sets that own a and b. Kind 9 works with
// point-like joins and class 0 of the geometry, other kinds with axis-like joins and class 1.
int path_search3::shared_point_rule()
{
    const bool point_kind = kind == 9;
    auto join_ok = [&](const d_node* d) { return point_kind ? point_like_d(d) : axis_like_d(d); };
    const std::vector<incidence_entry3*> side_b_entries = from_top(side_b);
    for (incidence_entry3* e : from_top(side_a)) {
        g_node* s = partner3(e);
        if (!join_ok(e->constraint) || !surface(s))
            continue;
        // The cluster of s is walked only when b's side is pinned. If both have a pinned node,
        // their placement decides for this entry and the labels are not consulted.
        g_node* f = pinned_b ? pinned_of_cluster(s) : nullptr;
        if (pinned_b && f) {
            const int by_class = point_kind ? 0 : 1;
            if (f->geometry.coincides_with(by_class, pinned_b->geometry, by_class))
                return 1;
            continue;
        }
        for (incidence_entry3* o : side_b_entries)
            if (join_ok(o->constraint) && partner3(o)->same_label(*s))
                return 1;
    }
    set_g_node3* sa = a->owning_set();
    set_g_node3* sb = b->owning_set();
    // The second rule needs two different sets; two members of one set prove nothing here.
    if (!sa || !sb || sa == sb)
        return 0;
    const std::vector<g_node*> ma = active_set_members3(sa), mb = active_set_members3(sb);
    bool axes = false, points = false;
    for (g_node* m : ma) {
        // The line must have a counterpart of the same label in the other set, and each must meet
        // the geometry on its own side. Lines in the rigid class of a or b are left out.
        if (!axes && line_like(m) && !m->same_rigid_class(*a) && !m->same_rigid_class(*b) && !m->is_settled() &&
            m->geometry.lines_meet(a->geometry))
            for (g_node* n : mb)
                if (n->same_label(*m) && !n->is_settled() && n->geometry.lines_meet(b->geometry))
                    axes = true;
        // The shared geometry that led to this search is excluded, since a common point has to be
        // a further one.
        if (!points && m->kind() == ZEM3_POINT && !m->is_settled() && !(middle && m->same_label(*middle)))
            for (g_node* q : mb)
                if (q->same_label(*m) && !q->is_settled())
                    points = true;
    }
    // One kind of match is not enough: a shared axis and a shared point are both required.
    return axes && points ? 1 : 0;
}

int path_search3::is_implied()
{
    // This can be asked without run, so it prepares the sides itself; it makes no join and resumes
    // none.
    prepare();
    if (implied_elsewhere())
        return 1;
    return shared_point_rule();
}

// ---- point against surface ----

point_surface_search3::point_surface_search3(incidence_entry3* e1, incidence_entry3* e2, g_node* x,
                                             node_list_holder3* owner, node_list_holder3* q)
    : path_search3(e1, e2, x, owner, q)
{
    // The second entry must be the one leading to the surface, because a distance there turns the
    // whole search into one for a distance.
    if (e2->constraint->kind() == ZEM3_DISTANCE) {
        is_distance = 1;
        kind = ZEM3_DISTANCE;
    }
}

int point_surface_search3::needs_join() { return pinned_a && pinned_b ? 0 : 1; }

// A distance is never resumed; make_join measures the present one.
int point_surface_search3::find_suspended_join() { return is_distance ? 0 : path_search3::find_suspended_join(); }

int point_surface_search3::make_join()
{
    if (!is_distance)
        return path_search3::make_join();
    // prepare may have swapped a and b, so the plane is found by its kind.
    g_node* p = a->kind() == ZEM3_PLANE ? b : a;
    g_node* q = a->kind() == ZEM3_PLANE ? a : b;
    const vector3 n = vector3(q->geometry.direction());
    const double v = dot3(n, p->geometry.position() - q->geometry.position());
    // The value is stored without its sign, and the last argument keeps the side. With a plane at
    // height 2 and normal (0, 0, 1), a point at height 5 gives 3 with code 3, and one at height -1
    // gives 3 with code 4. A point in the plane takes code 3.
    auto* dimension = new internal_dimension3(ZEM3_DISTANCE, std::fabs(v), 0, v >= 0.0 ? 3 : 4);
    if (sources.count() > 0)
        result = new multi_d_node3(dimension, p, q, owner_list, sources);
    else
        result = new d_node(dimension, p, q, owner_list, nullptr);
    return 1;
}

// Looks for a further geometry that ties the point to the surface: a cylinder through axis-like
// joins, or a line or circle through point-like ones. The shared geometry itself is skipped, as it
// is the path being examined. A distance is never taken as implied.
int point_surface_search3::implied_elsewhere()
{
    if (is_distance)
        return 0;
    const std::vector<incidence_entry3*> side_b_entries = from_top(side_b);
    for (incidence_entry3* e : from_top(side_a)) {
        g_node* s = partner3(e);
        if (s->is_settled() || (middle && s->same_label(*middle)))
            continue;
        const bool cyl = s->kind() == ZEM3_CYLINDER;
        const bool line_or_circle = s->kind() == ZEM3_LINE || s->kind() == ZEM3_CIRCLE;
        if (!((cyl && axis_like_d(e->constraint)) || (line_or_circle && point_like_d(e->constraint))))
            continue;
        g_node* f = pinned_b ? pinned_of_cluster(s) : nullptr;
        if (pinned_b && f) {
            // For a cylinder its class 1 is compared with class 0 of the pinned surface side,
            // unlike the base rule, which uses one class for both.
            if (f->geometry.coincides_with(cyl ? 1 : 0, pinned_b->geometry, 0))
                return 1;
            continue;
        }
        for (incidence_entry3* o : side_b_entries) {
            d_node* d = o->constraint;
            // One of the two joins may be suspended, but not both.
            if ((cyl ? axis_like_d(d) : point_like_d(d)) &&
                !(e->constraint->ends_suspended() && d->ends_suspended()) && partner3(o)->same_label(*s))
                return 1;
        }
    }
    return 0;
}

int point_surface_search3::is_implied()
{
    if (is_distance)
        return 0;
    // The shared surface and set rules of the base are not used for this pair.
    prepare();
    return implied_elsewhere();
}

// ---- coplanar axes and shared points ----

int coplanar_axes_search3::applies() { return a->same_rigid_class(*b) ? 0 : 1; }

// Both sides pinned: the search stops (whether the pinned axes meet does not
// change that).
int coplanar_axes_search3::needs_join() { return pinned_a && pinned_b ? 0 : 1; }
int shared_point_search3::needs_join() { return pinned_a && pinned_b ? 0 : 1; }

// When either side is a circle, an active tangent join also counts as the join sought, so no
// intersection is added beside it.
int path_search3::joined_or_tangent()
{
    if (active_join_of_kind(kind))
        return 1;
    return (a->kind() == ZEM3_CIRCLE || b->kind() == ZEM3_CIRCLE) && active_join_of_kind(ZEM3_TANGENT) ? 1 : 0;
}

int coplanar_axes_search3::already_joined() { return joined_or_tangent(); }
int shared_point_search3::already_joined() { return joined_or_tangent(); }

// Two axes already meet when one point is joined axis-like to both. Here settled constraints are
// skipped, where the point and surface search skips settled geometries.
int coplanar_axes_search3::implied_elsewhere()
{
    const std::vector<incidence_entry3*> side_b_entries = from_top(side_b);
    for (incidence_entry3* e : from_top(side_a)) {
        d_node* d = e->constraint;
        g_node* s = partner3(e);
        if (d->is_settled() || !axis_like_d(d) || s->kind() != ZEM3_POINT)
            continue;
        // With b pinned and a node reachable from the point, placement alone decides for this
        // entry; otherwise a point of the same label must appear on b's side.
        g_node* f = pinned_b ? find_reachable_node(s, 0) : nullptr;
        if (pinned_b && f) {
            if (f->geometry.coincides_with(1, pinned_b->geometry, 1))
                return 1;
            continue;
        }
        for (incidence_entry3* o : side_b_entries)
            if (!o->constraint->is_settled() && axis_like_d(o->constraint) && partner3(o)->same_label(*s))
                return 1;
    }
    return 0;
}

// ---- the inference at one geometry ----

void g_node::infer_joins(incidence_entry3* e0, node_list_holder3* owner, node_list_holder3* queue, pointer_stack3* S,
                         int k)
{
    // Pairs e0 with the other entries at this geometry, from index k on, and starts the search
    // that fits the kinds of the two far ends. Nothing happens unless e0 is itself coincident or
    // concentric.
    d_node* d0 = e0->constraint;
    if (!d0->is_coincident_or_concentric())
        return;
    g_node* A0 = partner3(e0);
    pointer_stack3 own;
    if (!S) {
        find_linking_node(this, &own, nullptr, nullptr, 1, nullptr);
        S = &own;
    }
    // The entries are copied before the loop, so joins made on the way do not lengthen it.
    const std::vector<incidence_entry3*> list = from_top(S);
    const bool point_x = kind() == ZEM3_POINT;
    for (std::size_t i = static_cast<std::size_t>(k < 0 ? 0 : k); i < list.size(); ++i) {
        incidence_entry3* e = list[i];
        if (e == e0)
            continue;
        d_node* d = e->constraint;
        if (d->is_settled())
            continue;
        g_node* B0 = partner3(e);
        // A distance to a plane is admitted beside the coincident joins and counts as axis-like
        // below.
        const bool plane_distance = d->kind() == ZEM3_DISTANCE && B0->kind() == ZEM3_PLANE;
        if (!d->is_coincident_or_concentric() && !plane_distance)
            continue;
        const bool axis_d = axis_like_d(d) || plane_distance;
        const bool both_axis = axis_like_d(d0) && axis_d;
        auto on_axis = [](const g_node* g, const d_node* j) {
            return (g->kind() == ZEM3_CIRCLE && point_like_d(j)) || (line_or_cylinder(g) && axis_like_d(j));
        };
        if (point_x || (kind() == ZEM3_SPHERE && both_axis)) {
            if (line_like(A0) && line_like(B0) && both_axis) {
                shared_point_search3 s(e0, e, this, owner, queue);
                // The kind must be set before run, because the tests for existing joins compare
                // with it.
                s.kind = ZEM3_INTERSECT;
                s.run();
            } else if (on_axis(A0, d0) && on_axis(B0, d)) {
                shared_point_search3 s(e0, e, this, owner, queue);
                s.kind = tangent_pair_type3;
                s.run();
            }
        } else if (kind() == ZEM3_LINE || kind() == ZEM3_CIRCLE || (kind() == ZEM3_CYLINDER && both_axis)) {
            // On a circle, a point held by an axis-like join is turned away in both orders below.
            const bool circle_x = kind() == ZEM3_CIRCLE;
            if (A0->kind() == ZEM3_POINT && surface(B0) && !(circle_x && axis_like_d(d0))) {
                point_surface_search3 s(e0, e, this, owner, queue);
                s.run();
            } else if (B0->kind() == ZEM3_POINT && surface(A0) && !(circle_x && axis_like_d(d))) {
                // The entries are swapped so that the surface's entry comes second, as the
                // constructor expects.
                point_surface_search3 s(e, e0, this, owner, queue);
                s.run();
            }
        } else if (kind() == ZEM3_PLANE) {
            // Two lines or cylinders joined to one plane are candidates for an intersection;
            // applies drops the pair if both are in one rigid class.
            if (line_or_cylinder(A0) && line_or_cylinder(B0)) {
                coplanar_axes_search3 s(e0, e, this, owner, queue);
                s.kind = ZEM3_INTERSECT;
                s.run();
            }
        }
    }
}

// Tries each pair of entries once: with four entries, the first meets three others, the second two
// and the third one, six pairs in all. The stack gathered here is passed on, so that index i + 1
// means the same entry inside infer_joins.
void g_node::infer_all_joins(node_list_holder3* owner, node_list_holder3* queue, pointer_stack3* S)
{
    pointer_stack3 own;
    if (!S) {
        find_linking_node(this, &own, nullptr, nullptr, 1, nullptr);
        S = &own;
    }
    const std::vector<incidence_entry3*> list = from_top(S);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]->constraint->is_settled())
            infer_joins(list[i], owner, queue, S, static_cast<int>(i + 1));
}

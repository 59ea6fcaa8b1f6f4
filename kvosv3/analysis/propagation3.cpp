// The quad walker and the inference over cycles of perpendiculars.

#include "analysis/propagation3.h"

#include "analysis/evaluation_pass3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_base3.h"
#include "model/engine_context3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"
#include "placement/placement_set.h"
#include "placement/kit_tolerances3.h"
#include "placement/vector3.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>

// ---------------------------------------------------------------------------
// quad_walker

int quad_walker::accept_quad(g_node* a, g_node* r, g_node* c, g_node* q)
{
    // Corners are compared by representative rather than by pointer, so two different nodes that
    // share a representative count as one corner and the quad is refused.
    const int v[4] = {representative(a), representative(r), representative(c), representative(q)};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (v[i] == v[j])
                return 0;
    return 1;
}

// The corners are read again through the stored entries, because joins and merges made since run()
// can move an entry to another node or change a representative. out is filled even when the result
// is 0, so a caller must test the result before using the corners.
int quad_walker::retest(int quad, g_node* out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = corner(quad, i);
    return accept_quad(out[0], out[1], out[2], out[3]);
}

g_node* quad_walker::corner(int quad, int i) const
{
    // Entry i lies on corner i (A to r on A, r to C on r, ...).
    return quads_[quad][i]->current();
}

std::vector<g_node*> quad_walker::centres(const node_list3& list)
{
    std::vector<g_node*> out;
    std::set<g_node*> seen;
    // With set members included, a node can be met both in the list and through its set; the
    // insert into seen admits it once, while out keeps the order of discovery.
    auto offer = [&](g_node* g) {
        if (!g || !accept_centre(g) || !seen.insert(g).second)
            return;
        out.push_back(g);
    };
    geometry_iterator3 it(list);
    for (g_node* g = it.first(); g; g = it.next())
        if (include_set_members() || !g->membership)
            offer(g);
    if (include_set_members()) {
        set_iterator3 sets(list);
        for (set_g_node3* s = sets.first(); s; s = sets.next())
            s->members.for_each(
                [&](node_link* l) { offer(static_cast<set_membership3*>(l)->member); });
    }
    return out;
}

std::vector<incidence_entry3*> quad_walker::neighbour_entries(g_node* centre)
{
    std::vector<incidence_entry3*> out;
    const int own = representative(centre);
    for (incidence_entry3_iterator it(centre->incidence()); it.current(); it.next()) {
        incidence_entry3* e = it.current();
        // The far node must differ from the centre in representative as well as in pointer, since
        // a quad with two equal corners would be refused later anyway.
        g_node* far = d_node::far_end(e);
        if (far != centre && accept_neighbour(far) && representative(far) != own &&
            accept_constraint(e->constraint))
            out.push_back(e);
    }
    return out;
}

// Finds four-cycles without a graph search. Each centre contributes its pairs of neighbours; after
// sorting, two centres that share the same two neighbours stand next to each other, and together
// they close a cycle a, r, c, q. For example, centres 1 and 5 that are both joined to 3 and 4 give
// the keys (3,4,1) and (3,4,5), hence the quad 1, 3, 5, 4. The numbers are representatives, so the
// nodes met from either side need not be identical.
int quad_walker::run(const node_list3& list)
{
    std::vector<pair_entry> pairs;
    for (g_node* a : centres(list)) {
        const std::vector<incidence_entry3*> es = neighbour_entries(a);
        for (std::size_t i = 0; i < es.size(); ++i)
            for (std::size_t j = i + 1; j < es.size(); ++j) {
                g_node* r = d_node::far_end(es[i]);
                g_node* q = d_node::far_end(es[j]);
                const int vr = representative(r), vq = representative(q);
                if (vr == vq || !accept_triple(r, a, q))
                    continue;
                // The neighbour with the smaller representative goes first, so that two centres
                // listing the same neighbours in opposite order still get equal leading keys.
                pairs.push_back(vr < vq ? pair_entry{es[i], es[j]} : pair_entry{es[j], es[i]});
            }
    }
    auto key = [this](const pair_entry& p) {
        return std::make_tuple(representative(d_node::far_end(p.first)), representative(d_node::far_end(p.second)),
                               representative(p.first->current()));
    };
    // The centre's representative is the last key, so within a group a never has a larger
    // representative than c. The stable sort keeps pairs with equal keys in order of discovery.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [&](const pair_entry& x, const pair_entry& y) { return key(x) < key(y); });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const pair_entry& p = pairs[i];
        g_node* a = p.first->current();
        g_node* r = d_node::far_end(p.first);
        g_node* q = d_node::far_end(p.second);
        const int vr = representative(r), vq = representative(q);
        if (vr == vq)
            continue;
        for (std::size_t j = i + 1; j < pairs.size(); ++j) {
            const pair_entry& o = pairs[j];
            // The pairs are sorted by neighbours first, so the first mismatch ends the group and
            // no later pair can match.
            if (representative(d_node::far_end(o.first)) != vr || representative(d_node::far_end(o.second)) != vq)
                break;
            g_node* c = o.first->current();
            if (representative(c) == representative(a) || !accept_quad(a, r, c, q))
                continue;
            // The entries are stored so that entry i sits on corner i and points to the next
            // corner: a to r, r to c, c to q, q to a. The partners of o.first and p.second are
            // taken because those two entries start at a centre, while the walk needs the end on
            // the neighbour.
            quads_.push_back({p.first, o.first->partner, o.second, p.second->partner});
        }
    }
    return count();
}

// ---------------------------------------------------------------------------
// perpendicular_quad_walker

int perpendicular_quad_walker::accept_centre(g_node* g)
{
    return g->has_kind(directed_kinds3) ? 1 : 0;
}

int perpendicular_quad_walker::accept_neighbour(g_node* g)
{
    return g->has_kind(directed_kinds3) ? 1 : 0;
}

int perpendicular_quad_walker::accept_constraint(d_node* d)
{
    return d->kind() == ZEM3_PERPENDICULAR ? 1 : 0;
}

// A cycle turns up twice, once with either opposite pair as the centres. Requiring a to have a
// smaller representative than both neighbours keeps one of them: for the cycle 1, 3, 5, 4 the
// finding with centres 1 and 5 passes, and the one with centres 3 and 4 fails because 3 is not
// below 1.
int perpendicular_quad_walker::accept_quad(g_node* a, g_node* r, g_node* c, g_node* q)
{
    if (!quad_walker::accept_quad(a, r, c, q))
        return 0;
    const int va = representative(a);
    return va < representative(r) && va < representative(q) ? 1 : 0;
}

int perpendicular_quad_walker::representative(g_node* g)
{
    // Corners here are direction classes, not single nodes, so perpendiculars attached to
    // different nodes of one class can still close a cycle.
    return g->geometry.class_number();
}

// ---------------------------------------------------------------------------
// the inference

int known_non_parallel(g_node* a, g_node* b)
{
    // Two determined nodes are judged by their geometry alone; otherwise an angle or perpendicular
    // join between them is needed as evidence. A result of 0 therefore means only that nothing
    // shows them apart, not that they are parallel.
    if (node_determined3(a) && node_determined3(b))
        return a->geometry.directions_parallel(b->geometry) ? 0 : 1;
    d_node* d = a->find_join_to(b, 0, 1);
    return d && (d->kind() == ZEM3_ANGLE || d->kind() == ZEM3_PERPENDICULAR) ? 1 : 0;
}

// Returns 2 when two classes were joined and 0 when they were already one. The value 2 tells
// propagate_until_stable that directions changed and the perpendicular quads need another look.
int join_direction_classes(g_node* a, g_node* b, int hand_over, int option)
{
    if (a->same_rigid_class(*b))
        return 0;
    g_node::join_classes_and_hand_over(a, b, hand_over, option);
    return 2;
}

int prefers_second(g_node* x, g_node* y)
{
    // A determined node wins over an undetermined one; the geometry order decides only between
    // nodes of equal standing.
    const int dx = node_determined3(x), dy = node_determined3(y);
    if (dx != dy)
        return dy;
    return x->geometry.order(y->geometry) == -1 ? 1 : 0;
}

namespace {

using node_pair = std::pair<g_node*, g_node*>;

// Works from the back of the queue. A pair queued twice, or already united by an earlier join,
// does no harm, because join_direction_classes then returns 0.
int apply_joins(std::vector<node_pair>& queue)
{
    int code = 0;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it)
        code = std::max(code, join_direction_classes(it->first, it->second, 1, 0));
    queue.clear();
    return code;
}

// Which opposite pair of the quad the geometry makes parallel: 1 the centres,
// 0 the neighbours.
int nearer_parallel_pair(g_node* a, g_node* r, g_node* c, g_node* q)
{
    // The cross product shrinks to zero as two directions become parallel or opposite, so the pair
    // with the smaller length is nearer to parallel. With d = 0.02 for the centres and e = 0.5 for
    // the neighbours, the result is 1 and the centres are chosen.
    const double d = cross3(a->geometry.direction(), c->geometry.direction()).length();
    const double e = cross3(r->geometry.direction(), q->geometry.direction()).length();
    if (std::fabs(d - e) >= res_angular3())
        return e > d ? 1 : 0;
    // Within the angular tolerance the lengths decide nothing. The preferred node of either pair
    // is then compared, and the pair that does not hold the overall preferred node is the one to
    // be joined.
    g_node* centre = prefers_second(a, c) ? c : a;
    g_node* neighbour = prefers_second(r, q) ? q : r;
    return prefers_second(centre, neighbour) ? 1 : 0;
}

}  // namespace

// Rests on a fact of space: if a and c are both perpendicular to r and q, and r and q are not
// parallel, then a and c both lie along the one common normal and are parallel. So at least one
// opposite pair in such a cycle is parallel, and knowing one pair to be apart settles the other.
int join_perpendicular_quads(propagation_context& context)
{
    perpendicular_quad_walker walker;
    const int n = walker.run(*context.geometries);
    int code = 0;
    std::vector<node_pair> queue;
    // The first pass queues only pairs that are forced. The second tests the quads again with
    // those joins in place and lets the current geometry choose where neither pair is known to be
    // apart, so a guess does not come before a certain result.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            g_node* corners[4];
            if (!walker.retest(i, corners))
                continue;
            g_node *a = corners[0], *r = corners[1], *c = corners[2], *q = corners[3];
            const int centres_apart = known_non_parallel(a, c);
            const int neighbours_apart = known_non_parallel(r, q);
            // Both pairs being apart contradicts the four perpendiculars, so nothing can be
            // inferred from this quad.
            if (centres_apart && neighbours_apart)
                continue;
            if (neighbours_apart)
                queue.emplace_back(a, c);
            else if (centres_apart)
                queue.emplace_back(r, q);
            else if (pass == 1)
                queue.push_back(nearer_parallel_pair(a, r, c, q) ? node_pair{a, c} : node_pair{r, q});
        }
        // Joins wait until the scan is over, so that all quads of a pass are judged against the
        // same classes.
        code = std::max(code, apply_joins(queue));
    }
    return code;
}

// ---------------------------------------------------------------------------
// Shared carriers and incidence quads

namespace {

bool line_like(const g_node* g) { return g->has_kind(axis_kinds3); }
bool point_like(const g_node* g) { return g->has_kind(point_like_kinds3); }
bool is_plane(const g_node* g) { return g->kind() == ZEM3_PLANE; }
bool is_circle(const g_node* g) { return g->kind() == ZEM3_CIRCLE; }
bool directed(const g_node* g) { return g->has_kind(directed_kinds3); }
bool self_constraint(const d_node* d) { return d->first_current() == d->second_current(); }

std::vector<g_node*> application_geometry(const node_list3& list)
{
    std::vector<g_node*> out;
    geometry_iterator3 it(list);
    for (g_node* g = it.first(); g; g = it.next())
        if (!g->geometry.is_internal() && !g->is_engine_node())
            out.push_back(g);
    return out;
}

std::vector<incidence_entry3*> attached_entries(g_node* g)
{
    std::vector<incidence_entry3*> out;
    for (incidence_entry3_iterator it(g->incidence()); it.current(); it.next())
        out.push_back(it.current());
    return out;
}

bool is_line_plane(const g_node* x, const g_node* y)
{
    return (x->kind() == ZEM3_LINE && is_plane(y)) || (is_plane(x) && y->kind() == ZEM3_LINE);
}

// An active point-like join between the two whose ends are attached.
bool joined_point_like(const g_node* a, const g_node* b)
{
    d_node* d = a->find_point_like_join(b);
    return d && d->first_end->state == entry_attached && d->second_end()->state == entry_attached;
}

}  // namespace

int merge_nodes(propagation_context& context, g_node* a, g_node* b)
{
    if (a->same_label(*b))
        return 0;
    merge_coincident_nodes(a, b, 1, context.constraints);
    // Merging directed nodes can change what is known about directions, hence 2; merging nodes
    // without a direction gives 1, which does not call for the perpendicular quads again.
    return directed(a) ? 2 : 1;
}

// The internal join made for an implied incidence; between directed nodes of
// unpaired classes in a plane incidence also a perpendicular between their
// direction anchors: 2, else 1.
int finish_incidence(propagation_context& context, d_node* d, g_node* a, g_node* b)
{
    if (!d)
        return 0;
    // The join may have been made between the entries' own nodes, while the incidence belongs to
    // the nodes that now stand for them, so its ends are moved there.
    if (d->first_end->current() != a)
        d->first_end->move_to(a);
    if (d->second_end()->current() != b)
        d->second_end()->move_to(b);
    // A line lying in a plane is at right angles to the plane's normal. That consequence gets its
    // own perpendicular unless the two classes are already paired.
    if (!directed(a) || !directed(b) || a->classes_paired(*b) || !d->is_plane_incidence())
        return 1;
    // The anchors are looked up before the new perpendicular is added; its ends are moved
    // afterwards, and only where an anchor exists and differs from the node itself.
    g_node* aa = a->find_direction_anchor();
    g_node* ab = b->find_direction_anchor();
    d_node* p = a->make_join(b, ZEM3_PERPENDICULAR, context.constraints, nullptr);
    if (pair_table* table = current_context3().pairs)
        table->mark_paired(a->geometry.class_number(), b->geometry.class_number());
    if (p && aa && aa != a)
        p->first_end->move_to(aa);
    if (p && ab && ab != b)
        p->second_end()->move_to(ab);
    return 2;
}

// Nodes of one axis class can become a single node; nodes of different classes, such as a line and
// a plane, stay separate and are tied by a join instead.
int merge_or_join_concentric(propagation_context& context, g_node* a, g_node* b)
{
    if (a->geometry.axis_class() == b->geometry.axis_class())
        return merge_nodes(context, a, b);
    return finish_incidence(context, a->make_join(b, ZEM3_CONCENTRIC, context.constraints, nullptr), a, b);
}

// Decides whether two nodes joined to the same node must also be incident with each other. Kinds
// are read from the entries' own nodes, but classes and labels from the nodes currently standing
// for them, since merging may have made these differ.
int implies_incidence(incidence_entry3* e1, incidence_entry3* e2)
{
    g_node* x1 = e1->own_g_node;
    g_node* x2 = e2->own_g_node;
    g_node* p = e1->partner->own_g_node;
    g_node* q = e2->partner->own_g_node;
    g_node* pc = d_node::far_end(e1);
    g_node* qc = d_node::far_end(e2);
    // Nothing is gained if the far nodes are already one, both determined, or in the same set.
    if (pc->same_label(*qc) || (node_determined3(pc) && node_determined3(qc)) || pc->in_same_set(*qc))
        return 0;
    const bool joined = pc->find_point_like_join(qc) != nullptr;
    if (x1->kind() != ZEM3_POINT || x2->kind() != ZEM3_POINT) {
        auto axis_side = [](const g_node* x) { return x->kind() == ZEM3_LINE || is_circle(x); };
        auto surface = [](const g_node* g) {
            return is_plane(g) || g->kind() == ZEM3_CYLINDER || g->kind() == ZEM3_SPHERE;
        };
        if (!axis_side(x1) || !axis_side(x2))
            return 0;
        // The shared node is a line or circle here: a point on it also lies on a plane, cylinder
        // or sphere that carries it.
        const bool mixed = (p->kind() == ZEM3_POINT && surface(q)) || (q->kind() == ZEM3_POINT && surface(p));
        return mixed && !joined ? 1 : 0;
    }
    if (joined)
        return 0;
    auto pair_is = [&](int k1, int k2) {
        return (p->kind() == k1 && q->kind() == k2) || (p->kind() == k2 && q->kind() == k1);
    };
    // The shared node is a point. A line through a point of a plane lies in that plane once its
    // direction is at right angles to the normal, which is what paired classes express.
    if (pair_is(ZEM3_LINE, ZEM3_PLANE))
        return pc->classes_paired(*qc);
    // With a shared point, equal direction classes put a circle into the plane, or a line onto the
    // cylinder.
    if (pair_is(ZEM3_CIRCLE, ZEM3_PLANE) || pair_is(ZEM3_LINE, ZEM3_CYLINDER))
        return pc->same_rigid_class(*qc);
    return 0;
}

// Works in two stages, merging first and joining second, so that incidences are sought among the
// merged nodes. Two parallel planes, or two parallel lines, that pass through the same point are
// one and the same, which is why sharing x and a direction class is enough for a merge.
int merge_shared_carriers(propagation_context& context)
{
    using node_pair = std::pair<g_node*, g_node*>;
    std::vector<node_pair> merges;
    const std::vector<g_node*> nodes = application_geometry(*context.geometries);
    for (g_node* x : nodes) {
        if (is_plane(x))
            continue;
        std::vector<g_node*> carriers;
        for (incidence_entry3* e : attached_entries(x)) {
            d_node* d = e->constraint;
            if (!d->is_axis_like_join() || self_constraint(d))
                continue;
            g_node* far = d_node::far_end(e);
            // Lines count as carriers only for a point-like node or a circle; for a line x only
            // planes are collected.
            const bool carrier = is_plane(far) || (line_like(far) && (point_like(x) || is_circle(x)));
            if (carrier)
                carriers.push_back(far);
        }
        for (std::size_t i = 0; i < carriers.size(); ++i)
            for (std::size_t j = i + 1; j < carriers.size(); ++j) {
                g_node* r = carriers[i];
                g_node* s = carriers[j];
                if (!r->same_label(*s) && r->same_rigid_class(*s) && !(node_determined3(r) && node_determined3(s)) &&
                    r->geometry.axis_class() == s->geometry.axis_class())
                    merges.emplace_back(r, s);
            }
    }
    int code = 0;
    // Three carriers of one node give three pairs, but two merges already unite them; merge_nodes
    // finds equal labels on the third and returns 0.
    for (auto it = merges.rbegin(); it != merges.rend(); ++it)
        code = std::max(code, merge_nodes(context, it->first, it->second));
    std::vector<std::pair<incidence_entry3*, incidence_entry3*>> joins;
    for (g_node* x : nodes) {
        if (is_plane(x))
            continue;
        std::vector<incidence_entry3*> es;
        for (incidence_entry3* e : attached_entries(x)) {
            d_node* d = e->constraint;
            if (d->is_point_like_join() && !self_constraint(d) && !d_node::far_end(e)->same_label(*x))
                es.push_back(e);
        }
        for (std::size_t i = 0; i < es.size(); ++i)
            for (std::size_t j = i + 1; j < es.size(); ++j)
                if (implies_incidence(es[i], es[j]))
                    joins.emplace_back(es[i]->partner, es[j]->partner);
    }
    int joined = 0;
    for (auto it = joins.rbegin(); it != joins.rend(); ++it) {
        g_node* a = it->first->own_g_node;
        g_node* b = it->second->own_g_node;
        d_node* d = a->make_join(b, ZEM3_COINCIDENT, context.constraints, nullptr);
        // The join is made between the entries' own nodes and then attached to the nodes current
        // at this moment, which the preceding joins in the queue may have changed.
        joined = std::max(joined, finish_incidence(context, d, it->first->current(), it->second->current()));
    }
    return std::max(code, joined);
}

// ---------------------------------------------------------------------------
// incidence_quad_walker

int incidence_quad_walker::accept_centre(g_node* g) { return is_circle(g) ? 0 : 1; }

int incidence_quad_walker::accept_neighbour(g_node* g) { return point_like(g) || is_plane(g) ? 1 : 0; }

int incidence_quad_walker::accept_constraint(d_node* d) { return d->is_axis_like_join(); }

int incidence_quad_walker::accept_triple(g_node* r, g_node*, g_node* q)
{
    // The neighbours must be of one axis class, so that they could be merged if the centres turn
    // out to be apart.
    return r->geometry.axis_class() == q->geometry.axis_class() ? 1 : 0;
}

// At least one centre must be a line or circle. Two points on two planes, for instance, force
// neither pair together, whereas two lines through two points do: either the lines are one or the
// points are.
int incidence_quad_walker::accept_quad(g_node* a, g_node* r, g_node* c, g_node* q)
{
    if (!quad_walker::accept_quad(a, r, c, q))
        return 0;
    auto no_axis_join = [](g_node* x, g_node* y) {
        for (incidence_entry3_iterator it(x->incidence()); it.current(); it.next())
            if (d_node::far_end(it.current()) == y && it.current()->constraint->is_axis_like_join())
                return false;
        return true;
    };
    auto accepts_other = [&](g_node* x, g_node* y) {
        // A centre that is a plane or point-like is taken only if its relation to the other centre
        // is still open, that is, not yet paired or not yet joined.
        return (is_plane(x) && !x->classes_paired(*y)) || (point_like(x) && no_axis_join(x, y));
    };
    if (!line_like(a) && !is_circle(a)) {
        if (!line_like(c) && !is_circle(c))
            return 0;
        return accepts_other(a, c) ? 1 : 0;
    }
    return accepts_other(c, a) || line_like(c) || is_circle(c) ? 1 : 0;
}

int incidence_quad_walker::representative(g_node* g) { return g->geometry.label(0); }

int cannot_coincide(g_node* x, g_node* y)
{
    if (node_determined3(x) && node_determined3(y)) {
        if (directed(x) && directed(y))
            return x->geometry.directions_parallel(y->geometry) ? 0 : 1;
        return x->geometry.coincides_with(0, y->geometry, 0) ? 0 : 1;
    }
    // For a line and a plane the test is reversed: incidence needs the line at right angles to the
    // normal, so a parallel constraint rules it out, while for other pairs a perpendicular does.
    const bool line_plane = is_line_plane(x, y);
    for (incidence_entry3* e : attached_entries(x)) {
        if (!d_node::far_end(e)->same_label(*y))
            continue;
        const int k = e->constraint->kind();
        if (k == ZEM3_DISTANCE || k == ZEM3_INTERSECT || k == ZEM3_ANGLE)
            return 1;
        if (k == (line_plane ? ZEM3_PARALLEL : ZEM3_PERPENDICULAR))
            return 1;
    }
    if (!directed(x) || !directed(y))
        return 0;
    if (x->same_rigid_class(*y))
        return line_plane ? 1 : 0;
    if (x->classes_paired(*y) && !line_plane)
        return 1;
    // Evidence may also come through a third node: if x is held at an angle to something in y's
    // direction class, it is at that angle to y as well. A perpendicular is no obstacle between a
    // line and a plane.
    for (incidence_entry3* e : attached_entries(x)) {
        g_node* far = d_node::far_end(e);
        const int k = e->constraint->kind();
        if (e->constraint->is_angular() && k != ZEM3_PARALLEL && far->same_rigid_class(*y) &&
            (!line_plane || k != ZEM3_PERPENDICULAR))
            return 1;
    }
    return 0;
}

namespace {

struct queued_merge {
    g_node* a;
    g_node* b;
    double value;
};

// The closed-form measure of placing a corner from its two quad constraints.
double corner_measure(g_node* n, d_node* d1, d_node* d2)
{
    placement_set set;
    set.init(&n->geometry, 3, n->geometry.is_internal() ? 1 : 0, 0);
    g_node* far1 = d1->first_current() == n ? d1->second_current() : d1->first_current();
    g_node* far2 = d2->first_current() == n ? d2->second_current() : d2->first_current();
    set.add_d_node(n, far1, d1, nullptr, 0, nullptr);
    set.add_d_node(n, far2, d2, nullptr, 0, nullptr);
    // Two constraints without an angular part may leave the direction open when a directed node is
    // involved, so the first other angular constraint on the corner is added to the set.
    if ((directed(far1) || directed(far2)) && !d1->is_angular() && !d2->is_angular())
        for (incidence_entry3_iterator it(n->incidence()); it.current(); it.next()) {
            d_node* k = it.current()->constraint;
            if (k != d1 && k != d2 && k->is_angular()) {
                set.add_d_node(n, d_node::far_end(it.current()), k, it.current(), 0, nullptr);
                break;
            }
        }
    return placement_measure(set);
}

bool already_joined(g_node* a, g_node* b)
{
    // Nodes of the same kind count as done when they share a label; nodes of different kinds
    // cannot share one, so an attached point-like join is the sign instead.
    if (a->kind() == b->kind())
        return a->same_label(*b) != 0;
    return joined_point_like(a, b);
}

int apply_merges(propagation_context& context, std::vector<queued_merge>& queue)
{
    std::stable_sort(queue.begin(), queue.end(), [](const queued_merge& x, const queued_merge& y) {
        return x.value > y.value + res_angular3();
    });
    int code = 0;
    // Each pair is tested again here, because an earlier merge in this queue may already have
    // settled it.
    for (const queued_merge& m : queue)
        if (!already_joined(m.a, m.b))
            code = std::max(code, merge_or_join_concentric(context, m.a, m.b));
    queue.clear();
    return code;
}

}  // namespace

int merge_incidence_quads(propagation_context& context)
{
    incidence_quad_walker walker;
    const int n = walker.run(*context.geometries);
    std::vector<queued_merge> queue;
    int code = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n; ++i) {
            g_node* corners[4];
            if (!walker.retest(i, corners))
                continue;
            g_node *a = corners[0], *r = corners[1], *c = corners[2], *q = corners[3];
            const int centres_apart = cannot_coincide(a, c);
            const int neighbours_apart = cannot_coincide(r, q);
            if (centres_apart && neighbours_apart)
                continue;
            // With one pair known to be apart, the other must coincide. All these entries carry
            // the value 2.0, so none is ranked above another.
            if (pass == 0) {
                if (centres_apart)
                    queue.push_back({r, q, 2.0});
                else if (neighbours_apart)
                    queue.push_back({a, c, 2.0});
                continue;
            }
            // Only open quads are measured. Where the merges of the first pass have just decided
            // one, that pass also returned a nonzero code, so a further round can take it up.
            if (centres_apart || neighbours_apart)
                continue;
            // Neither pair is known apart: the corners the quad places better
            // are merged.
            d_node* ar = walker.entry(i, 0)->constraint;
            d_node* rc = walker.entry(i, 1)->constraint;
            d_node* cq = walker.entry(i, 2)->constraint;
            d_node* qa = walker.entry(i, 3)->constraint;
            const double ma = corner_measure(a, ar, qa), mc = corner_measure(c, rc, cq);
            const double mr = corner_measure(r, ar, rc), mq = corner_measure(q, cq, qa);
            // A pair is only as good as its worse corner. With ma = 0.9, mc = 0.4, mr = 0.3 and mq
            // = 0.8 the centres score 0.4 and the neighbours 0.3, so a and c are queued if the
            // lead exceeds the tolerance. A tie goes to the neighbours, and a winner below -0.5 is
            // dropped without trying the other pair.
            const double centres = std::min(ma, mc), neighbours = std::min(mr, mq);
            if (centres > neighbours + res_angular3()) {
                if (centres >= -0.5)
                    queue.push_back({a, c, centres});
            } else if (neighbours >= -0.5) {
                queue.push_back({r, q, neighbours});
            }
        }
        code = std::max(code, apply_merges(context, queue));
    }
    return code;
}

void propagate_until_stable(propagation_context& context)
{
    if (!context.geometries || !context.constraints)
        return;
    // A generous bound: a malformed graph cannot keep the loop going.
    const int bound = static_cast<int>(context.geometries->snapshot().size() + context.constraints->snapshot().size()) + 2;
    // The starting value 2 makes the first round examine the perpendicular quads; later rounds do
    // so only if the round before changed directions. A round that merges just two points yields 1
    // and skips them, and 0 ends the loop.
    int code = 2;
    for (int iteration = 0; code != 0 && iteration < bound; ++iteration) {
        int found = code == 2 ? join_perpendicular_quads(context) : 0;
        found = std::max(found, merge_shared_carriers(context));
        // Merging can leave the same constraint between the same nodes twice. Duplicates are
        // removed before the incidence quads are walked, and again after that step if the round
        // changed anything.
        if (found)
            remove_duplicate_constraints(*context.constraints, *context.geometries, 0);
        found = std::max(found, merge_incidence_quads(context));
        code = found;
        if (code)
            remove_duplicate_constraints(*context.constraints, *context.geometries, 0);
    }
}

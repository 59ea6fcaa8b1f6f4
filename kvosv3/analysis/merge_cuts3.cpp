// The cuts of a merge pass: a block cut off at its articulation node and a
// split component cut off at its separation pair become independent problems
// on proxy copies of those nodes, each stood for by a composite node; the
// relation a split piece imposes on its pair is handed back as grouped
// constraints. At the end of a decomposition each new composite is kept or
// undone (everything its cut changed is put back). Also the cluster merge
// that runs the five kinds of pass in turn.

#include "analysis/merge_pass3.h"

#include "analysis/analysis_services3.h"
#include "analysis/merge_graph3.h"
#include "interface/zem3_codes.h"
#include "model/composite_nodes3.h"
#include "model/constraint_node3.h"
#include "model/engine_nodes3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_factories3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"

#include <algorithm>
#include <vector>

namespace {

bool angular_kind(int k)
{
    return k == ZEM3_ANGLE || k == ZEM3_PARALLEL || k == ZEM3_PERPENDICULAR;
}

bool directed(const g_node* g)
{
    return g->has_kind(directed_kinds3);
}

bool determined_node(g_node* g)
{
    return merge_pass3::node_determined(g) != 0;
}

merge_vertex3* vertex_of(const g_node* g)
{
    return static_cast<merge_vertex3*>(g->analysis_link);
}

// The nodes joined to g by attached identity constraints (g first).
std::vector<g_node*> identity_group(g_node* g)
{
    std::vector<g_node*> out{g};
    // The vector is both result and queue: nodes appended in the loop are visited in their turn.
    // It has to be walked by index because growing it invalidates iterators, and the search before
    // each append ends the walk on loops.
    for (std::size_t i = 0; i < out.size(); ++i) {
        node_list3_iterator it(out[i]->incidence());
        for (; it.current(); it.next()) {
            auto* e = static_cast<incidence_entry3*>(it.current());
            if (e->state != entry_attached || !e->constraint->is_same_kind_pair())
                continue;
            g_node* o = d_node::far_end(e);
            if (std::find(out.begin(), out.end(), o) == out.end())
                out.push_back(o);
        }
    }
    return out;
}

// The first determined node of g's identity group, or null.
g_node* determined_identity(g_node* g)
{
    // The search starts with g, so a determined g is returned itself.
    for (g_node* n : identity_group(g))
        if (determined_node(n))
            return n;
    return nullptr;
}

std::vector<incidence_entry3*> entries_of(g_node* g)
{
    // A copy, since callers move entries or make constraints on the same node while they go
    // through it.
    std::vector<incidence_entry3*> out;
    g->incidence().for_each([&](node_link* l) { out.push_back(static_cast<incidence_entry3*>(l)); });
    return out;
}

// Two nodes match for the pair search when they are the same, share the
// connection label, or are lines of one rigid class.
bool matches(const g_node* x, const g_node* y)
{
    // A null node matches nothing, not even another null.
    if (!x || !y)
        return false;
    if (x == y || x->same_label(*y))
        return true;
    return x->kind() == ZEM3_LINE && y->kind() == ZEM3_LINE && x->same_rigid_class(*y);
}

bool ends_attached(const d_node* d)
{
    return d->first_end->state == entry_attached && d->second_end()->state == entry_attached;
}

bool ends_suspended_state(const d_node* d)
{
    return d->first_end->state == entry_suspended || d->second_end()->state == entry_suspended;
}

// The non-angular constraint between a and b among a bond's real edges; null
// when there is none or the ones found disagree in kind.
d_node* find_pair_constraint(const merge_candidate3* c, g_node* a, g_node* b)
{
    // Only a bond holds the parallel edges between two vertices, so candidates of other types have
    // no pair constraint to offer.
    if (!c || c->type != merge_candidate3::bond)
        return nullptr;
    d_node* chosen = nullptr;
    int kind = -1;
    for (const merge_edge3* e : c->edges) {
        if (e->is_virtual() || !e->entry)
            continue;
        d_node* d = e->entry->constraint;
        if (d->is_angular())
            continue;
        g_node* x = d->first_current();
        g_node* y = d->second_current();
        // A constraint may name the pair in either order.
        if (!((matches(x, a) && matches(y, b)) || (matches(x, b) && matches(y, a))))
            continue;
        if (kind >= 0 && d->kind() != kind)
            return nullptr;
        kind = d->kind();
        if (!chosen) {
            chosen = d;
            continue;
        }
        // The first one found gives way to a later one if it is suspended or grouped and the
        // newcomer is attached and not grouped, or has both ends in one set.
        const bool weak = ends_suspended_state(chosen) || chosen->is_grouped();
        const bool strong = (ends_attached(d) && !d->is_grouped()) || x->in_same_set(*y);
        if (weak && strong)
            chosen = d;
    }
    return chosen;
}

// G: the pair's non-angular constraint in P when C has none, the one in C
// when P has none, else none; both findings are answered.
d_node* choose_pair_constraint(const merge_candidate3* p, const merge_candidate3* c, g_node* a, g_node* b,
                               d_node** in_p, d_node** in_c)
{
    *in_p = find_pair_constraint(p, a, b);
    *in_c = find_pair_constraint(c, a, b);
    // When both sides have a constraint, or neither has, the result is null, but the caller still
    // gets both findings.
    return *in_c && !*in_p ? *in_c : (*in_p && !*in_c ? *in_p : nullptr);
}

}  // namespace

int merge_pass3::build_proxies(g_node* g)
{
    return proxy_copy(g, 0);
}

// Builds a proxy of g and of every node in its identity group, tied together like the originals,
// and returns the freedom of g's proxy. Everything made is recorded in current_, from which
// undo_cut can remove it.
int merge_pass3::proxy_copy(g_node* g, int tie_direction)
{
    node_mark3 mark;
    // Without a free mark the walk cannot tell visited nodes apart, so it returns 0 before making
    // anything.
    if (!mark.held())
        return 0;
    const std::uint32_t bit = mark.bit();
    std::vector<g_node*> marked{g};
    std::vector<d_node*> toggled;
    g->set_mark(bit);
    g_node* first = g->add_proxy_node(&proxy_list_, nullptr);
    current_.proxies.push_back(first);
    if (tie_direction && directed(g)) {
        d_node* tie = d_node_factory3::make(g, first, ZEM3_PARALLEL, constraints_, ZEM3_ALIGNMENT_ALIGN, nullptr);
        tie->set_solved(1, 0);
        first->store_word(tie);
        current_.made.push_back(tie);
    }
    const std::int32_t replica = ++replica_g_node3::counter;
    // All proxies of one copy share a fresh label, so same_label finds them connected to each
    // other.
    first->geometry.set_label(0, replica);
    // Depth first over identity constraints: each newly reached node gets a
    // proxy tied to its neighbour's proxy by a copy of the constraint.
    std::vector<g_node*> todo{g};
    while (!todo.empty()) {
        g_node* x = todo.back();
        todo.pop_back();
        for (incidence_entry3* e : entries_of(x)) {
            d_node* d = e->constraint;
            // The same constraint is met from both of its ends; the mark on it makes sure it is
            // handled once.
            if (!d->is_same_kind_pair() || d->has_mark(bit))
                continue;
            d->set_mark(bit);
            toggled.push_back(d);
            g_node* o = d_node::far_end(e);
            // A constraint that closes a loop is not copied, so the proxies are joined as a tree.
            // A triangle of three identity constraints gives three proxies and two copies.
            if (o->has_mark(bit))
                continue;
            o->set_mark(bit);
            marked.push_back(o);
            g_node* po = o->add_proxy_node(&proxy_list_, nullptr);
            current_.proxies.push_back(po);
            // The walk's own bit is left out, as the clean-up below clears it on the originals
            // only.
            po->marks = o->marks & ~bit;
            po->geometry.set_label(0, replica);
            // Relies on the proxy just added to x standing at index 0.
            g_node* px = x->proxy(0);
            auto* copy = new derived_d_node3(px, po, d, constraints_);
            copy->reset();
            copy->refresh_member_value();
            copy->set_solved(1, 0);
            current_.made.push_back(copy);
            // With no tie to the original direction, the parallel that accompanies an identity
            // constraint is copied too. An internal one is replaced by a new aligned parallel, the
            // rest by a derived copy.
            if (!tie_direction)
                if (d_node* sibling = d->find_parallel_sibling()) {
                    d_node* carried = sibling->is_internal()
                                          ? d_node_factory3::make(px, po, ZEM3_PARALLEL, constraints_,
                                                                  ZEM3_ALIGNMENT_ALIGN, nullptr)
                                          : new derived_d_node3(px, po, sibling, constraints_);
                    carried->reset();
                    carried->set_solved(1, 0);
                    current_.made.push_back(carried);
                }
            todo.push_back(o);
        }
    }
    for (d_node* d : toggled)
        d->clear_mark(bit);
    for (g_node* n : marked)
        n->clear_mark(bit);
    // The marks of g are copied only now, after the temporary bit has been cleared from it.
    first->marks = g->marks;
    return first->dof();
}

// Hands a node's place in its rigid set to its proxy when the set is needed in the piece being cut
// off and nowhere above it. The change is recorded for undo_cut.
void merge_pass3::move_memberships(g_node* node, const merge_candidate3* c, g_node* other)
{
    if (c->type == merge_candidate3::bond)
        return;
    auto joins_pair = [&](const merge_edge3* e) {
        auto is = [](const merge_vertex3* v, g_node* n) { return n && v && v->node && matches(v->node, n); };
        // Edges that run between the two cut nodes themselves do not show that the piece needs the
        // set, so holds_set ignores them.
        return (is(e->source, node) && is(e->target, other)) || (is(e->source, other) && is(e->target, node));
    };
    auto edge_set_of = [](const merge_edge3* e) -> set_g_node3* {
        if (e->set)
            return e->set;
        return e->entry ? e->entry->constraint->common_active_set() : nullptr;
    };
    auto holds_set = [&](const merge_candidate3* k, set_g_node3* s) {
        for (const merge_edge3* e : k->edges)
            if (!joins_pair(e) && edge_set_of(e) == s)
                return true;
        return false;
    };
    for (g_node* n : identity_group(node)) {
        set_g_node3* s = n->owning_set();
        // Leaves out nodes without a set, nodes carrying the pass mark and nodes where either side
        // has no membership to switch.
        if (!s || n->has_mark(mark_) || !n->membership || !n->proxy(0) || !n->proxy(0)->membership)
            continue;
        if (!holds_set(c, s))
            continue;
        bool above = false;
        // Goes up through the ancestors as far as the root block. If one of them has an edge in
        // the same set, the original node must stay active there.
        for (const merge_candidate3* p = parent_of(c); p && !above; p = parent_of(p)) {
            if (p->type != merge_candidate3::bond && holds_set(p, s))
                above = true;
            if (p->attachment == merge_candidate3::root_block)
                break;
        }
        if (above)
            continue;
        g_node* proxy = n->proxy(0);
        if (n->membership->suspended)
            continue;
        // Of the two memberships one becomes active as the other is suspended, so the set does not
        // count the same node twice.
        proxy->membership->suspended = 0;
        n->membership->suspended = 1;
        current_.memberships.push_back(n);
    }
}

void merge_pass3::move_entry_to_proxy(incidence_entry3* e)
{
    if (!e)
        return;
    g_node* g = e->current();
    g_node* p = g->proxy(0);
    // Entries move only to a proxy made by the present cut. If the node has none, or its first
    // proxy comes from an earlier cut, the entry stays.
    if (!p || std::find(current_.proxies.begin(), current_.proxies.end(), p) == current_.proxies.end())
        return;
    // The node is noted before the move, because undo_cut needs it to put the entry back.
    current_.moved.emplace_back(e, g);
    e->move_to(p);
}

// Closes the present cut. The composite has to be stored in the record before that is moved into
// cuts_, since finish_composites finds the record by it.
void merge_pass3::record_composite(composite_node3* c)
{
    current_.composite = c;
    created_->push(c);
    cuts_.push_back(std::move(current_));
    // A moved-from record has unspecified contents, so a new one is assigned before the next cut
    // begins.
    current_ = cut_record{};
    ++made_count_;
    // Empties the proxy list for the next cut; finish_composites later passes the collected nodes
    // on to the work list.
    while (node_link3* f = proxy_list_.first3())
        f->move(&collected_, nullptr);
}

void merge_pass3::suspend_recorded(d_node* d)
{
    if (d && d->suspend_ends())
        current_.suspended.push_back(d);
}

void merge_pass3::attach_recorded(d_node* d)
{
    // Only constraints that were not attached before are recorded, so undoing the cut does not
    // suspend one that was live all along.
    if (d && !ends_attached(d)) {
        d->attach_ends();
        current_.attached.push_back(d);
    }
}

// Separates a block from the rest at a single node. Proxies take over the block's entries at that
// node, and a composite stands for the block with the proxy's freedom.
void merge_pass3::cut_off_block(merge_candidate3* c)
{
    merge_edge3* top = c->edges.empty() ? nullptr : c->edges.back();
    if (!top)
        return;
    // The last edge of the block gives the articulation vertex: its source if it is a tree arc,
    // otherwise its target.
    merge_vertex3* v = top->is_tree_arc() ? top->source : top->target;
    g_node* g = v->node;
    merge_candidate3* p = parent_of(c);
    if (!g || !p || !can_cut_at(g)) {
        // A block that cannot be cut is merged into its parent, so its edges are still solved
        // there.
        if (p)
            merge_into(c, p);
        return;
    }
    const int f = build_proxies(g);
    move_memberships(g, c, nullptr);
    for (merge_edge3* e : c->edges) {
        if (!e->entry)
            continue;
        // An edge's entry lies at its source and the partner at its target, so which of them moves
        // depends on the end that meets the articulation vertex.
        if (e->source == v) {
            move_entry_to_proxy(e->entry);
            move_entry_to_proxy(e->second_entry);
        }
        if (e->target == v) {
            move_entry_to_proxy(e->entry->partner);
            if (e->second_entry)
                move_entry_to_proxy(e->second_entry->partner);
        }
    }
    g_node::refresh_if_directed(g);
    pointer_stack3 members;
    for (g_node* x : current_.proxies)
        members.push(x);
    auto* composite = new composite_node3::with_node(g->proxy(0), third_, pass_kind(), reference_node(), f, members,
                                                     nullptr);
    record_composite(composite);
}

// States the piece's relation twice, once on the original nodes and once on the proxies, and links
// the two as a group. The proxy side is returned and the node side goes out through node_side;
// both are recorded in made.
d_node* merge_pass3::hand_back(int kind, g_node* a, g_node* b, g_node* pa, g_node* pb, d_node** node_side)
{
    d_node* first = d_node_factory3::make_grouped(a, b, constraints_, kind);
    d_node* second = d_node_factory3::make_grouped(pa, pb, constraints_, kind);
    first->set_solved(1, 0);
    second->set_solved(1, 0);
    static_cast<grouped_d_node3*>(first)->link_in_group(static_cast<grouped_d_node3*>(second));
    current_.made.push_back(first);
    current_.made.push_back(second);
    *node_side = first;
    return second;
}

// Tells whether existing constraints already imply the given relation between the identity groups
// of p and q, either by one join or by two incidences through a third node.
int merge_pass3::relation_path(int kind, g_node* p, g_node* q) const
{
    if (!p || !q)
        return 0;
    auto point_kind = [](const g_node* g) { return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE; };
    int k = kind;
    if (kind == ZEM3_COINCIDENT || kind == ZEM3_CONCENTRIC) {
        const bool pq = point_kind(p) && !point_kind(q), qp = point_kind(q) && !point_kind(p);
        // An incidence is looked for only between a point or sphere and something that is neither,
        // and a concentric relation must also involve a plane. Both are then treated as
        // coincident.
        if (!(pq || qp))
            return 0;
        if (kind == ZEM3_CONCENTRIC && p->kind() != ZEM3_PLANE && q->kind() != ZEM3_PLANE)
            return 0;
        k = ZEM3_COINCIDENT;
    } else if (kind != ZEM3_INTERSECT) {
        return 0;
    }
    const std::vector<g_node*> side_p = identity_group(p), side_q = identity_group(q);
    auto on = [](const std::vector<g_node*>& side, const g_node* g) {
        return std::find(side.begin(), side.end(), g) != side.end();
    };
    // Constraints made by the cuts of this pass do not count as evidence, or a relation handed
    // back would prove itself.
    auto own = [&](const d_node* d) {
        for (const cut_record& r : cuts_)
            if (std::find(r.made.begin(), r.made.end(), d) != r.made.end())
                return true;
        return std::find(current_.made.begin(), current_.made.end(), d) != current_.made.end();
    };
    auto incidence_join = [](const d_node* d) {
        return d->kind() == ZEM3_COINCIDENT || d->kind() == ZEM3_CONCENTRIC;
    };
    // The far nodes of the live joins of the given kind (or incidence joins).
    auto reached = [&](const std::vector<g_node*>& from, bool direct) {
        std::vector<g_node*> out;
        for (g_node* x : from)
            for (incidence_entry3* e : entries_of(x)) {
                d_node* d = e->constraint;
                // Only detached entries are passed over. A suspended join still states a relation
                // that holds, so it counts.
                if (e->state == entry_detached || e->partner->state == entry_detached || own(d))
                    continue;
                if (direct ? (d->kind() == k || (k == ZEM3_COINCIDENT && incidence_join(d))) : incidence_join(d))
                    out.push_back(d_node::far_end(e));
            }
        return out;
    };
    // A join of the relation, or a chain of two incidences through one other
    // node (a point on a line lying in the plane, a point on both axes).
    for (g_node* m : reached(side_p, true))
        if (on(side_q, m))
            return 1;
    for (g_node* m : reached(side_p, false)) {
        // The middle node must lie outside both groups. For a point on a line that lies in a
        // plane, the line is the middle node, and the plane is found from it in the second step.
        if (on(side_p, m) || on(side_q, m))
            continue;
        for (g_node* n : reached({m}, false))
            if (on(side_q, n))
                return 1;
    }
    return 0;
}

// If other joins already imply the relation of x, the handed-back constraint d is suspended and x
// takes its place, being attached again where it was suspended.
void merge_pass3::restore_test(d_node* x, g_node* p, g_node* q, d_node* d)
{
    const int k = x->kind();
    if (k != ZEM3_CONCENTRIC && k != ZEM3_COINCIDENT && k != ZEM3_INTERSECT)
        return;
    if (!relation_path(k, p, q))
        return;
    suspend_recorded(d);
    if (ends_suspended_state(x))
        attach_recorded(x);
}

// Used when neither side has a constraint of its own on the pair. It drops handed-back constraints
// that merely repeat an intersection of two axes or an incidence of a point and a plane.
void merge_pass3::suspend_test(g_node* ca, g_node* cb, g_node* pa, g_node* pb, d_node* proxy_side,
                               d_node* node_side)
{
    auto axial = [](const g_node* g) { return g->has_kind(axis_kinds3); };
    auto point_kind = [](const g_node* g) { return g->kind() == ZEM3_POINT || g->kind() == ZEM3_SPHERE; };
    int k = 0;
    if (axial(pa) && axial(pb))
        k = ZEM3_INTERSECT;
    else if ((point_kind(pa) && pb->kind() == ZEM3_PLANE) || (point_kind(pb) && pa->kind() == ZEM3_PLANE))
        k = ZEM3_CONCENTRIC;
    if (!k)
        return;
    // When both original nodes can still move, only the proxy side is tested and dropped.
    // Otherwise the relation must be implied on both sides, and then both constraints go.
    if (ca->dof() > 0 && cb->dof() > 0) {
        if (proxy_side->kind() == k && relation_path(k, pa, pb))
            suspend_recorded(proxy_side);
    } else if (relation_path(k, ca, cb) && relation_path(k, pa, pb)) {
        suspend_recorded(proxy_side);
        suspend_recorded(node_side);
    }
}

// Cuts a piece off at two nodes. Proxies of the ordinary ones take over the piece's entries, the
// relation it imposes is handed back to both sides, and a composite carries the freedoms that
// remain.
void merge_pass3::cut_split_component(merge_candidate3* c)
{
    merge_candidate3* p = nullptr;
    merge_edge3* t = nullptr;
    if (!split_pair(c, &p, &t))
        return;
    merge_vertex3* u = t->source;
    merge_vertex3* x = t->target;
    const bool ua = !is_reference_vertex(u), xb = !is_reference_vertex(x);
    // With the reference at both ends there is no node to make a proxy of, so the piece is merged
    // into its parent.
    if (!ua && !xb) {
        merge_into(c, p);
        return;
    }
    g_node* a = ua ? u->node : reference_node();
    g_node* b = xb ? x->node : reference_node();
    // A missing node, a pair that may not be cut or a set shared with an ancestor rules out the
    // cut. These tests come before any proxy is made, so nothing has to be undone.
    if (!a || !b || !can_cut_pair(a, b) || shares_set_with_ancestor(c, a, b)) {
        merge_into(c, p);
        return;
    }
    d_node *in_p = nullptr, *in_c = nullptr;
    d_node* g = choose_pair_constraint(p, c, a, b, &in_p, &in_c);
    bool a_ordinary = ua, b_ordinary = xb;
    if (g) {
        g_node* g1 = g->first_current();
        g_node* g2 = g->second_current();
        if (matches(g1, a) || matches(g2, b)) {
            a = g1;
            b = g2;
        } else if (matches(g1, b) || matches(g2, a)) {
            a = g2;
            b = g1;
            std::swap(a_ordinary, b_ordinary);
        }
    }
    int freedoms = 0;
    g_node* cut_a = a;
    g_node* cut_b = b;
    g_node* proxy_a = a;
    g_node* proxy_b = b;
    auto prepare_end = [&](g_node* n, g_node* partner, g_node*& cut, g_node*& proxy) {
        freedoms += build_proxies(n);
        // If some node of the identity group is determined, the relation is attached to that node
        // and its proxy instead, since its place is already known.
        g_node* found = determined_identity(n);
        cut = found ? found : n;
        proxy = cut->proxy(0) ? cut->proxy(0) : n->proxy(0);
        move_memberships(n, c, partner);
    };
    if (a_ordinary)
        prepare_end(a, b, cut_a, proxy_a);
    if (b_ordinary)
        prepare_end(b, a, cut_b, proxy_b);
    int hint = 0, count = 0, orientation = 0;
    const int relation = classify_pair(&hint, g, cut_a, cut_b, &count, &orientation, 0);
    // The virtual edge leaves C; the other ends on an ordinary pair vertex go
    // to the proxies.
    c->edges.pop_back();
    auto on_pair = [&](const merge_vertex3* v) { return (v == u && ua) || (v == x && xb); };
    // An edge can carry up to three constraints, and the ends of each move separately.
    for (merge_edge3* edge : c->edges)
        for (incidence_entry3* end : {edge->entry, edge->second_entry, edge->third_entry}) {
            if (!end)
                continue;
            incidence_entry3* source_end = end;
            incidence_entry3* target_end = end->partner;
            const bool s = on_pair(edge->source), tt = on_pair(edge->target);
            if (s)
                move_entry_to_proxy(source_end);
            if (tt)
                move_entry_to_proxy(target_end);
        }
    // The end of a grouped pair that lies on t's source.
    auto source_end_of = [&](d_node* d) {
        return vertex_of(d->first_current()) == t->source ? d->first_end : d->second_end();
    };
    d_node *primary = nullptr, *primary_nodes = nullptr;
    // A pass that handles positions only does not hand back an angular relation; primary then
    // stays null, as do the tests that depend on it.
    if (!(position_only && angular_kind(relation))) {
        primary = hand_back(relation, cut_a, cut_b, proxy_a, proxy_b, &primary_nodes);
        // The virtual edge left in the parent now has a real constraint behind it, entered from
        // the end on its source like other edges.
        t->entry = source_end_of(primary_nodes);
        // Starts from the proxies' total freedom and takes off what each handed-back constraint
        // removes. With 3 and 3 freedoms and a relation removing 1, the composite gets 5.
        freedoms -= primary->freedoms_removed();
    }
    d_node *second = nullptr, *second_nodes = nullptr;
    if (!position_only && count && orientation != ZEM3_PARALLEL) {
        second = hand_back(orientation, cut_a, cut_b, proxy_a, proxy_b, &second_nodes);
        t->second_entry = source_end_of(second_nodes);
        freedoms -= second->freedoms_removed();
    }
    pointer_stack3 members;
    for (g_node* n : current_.proxies)
        members.push(n);
    auto* composite = new composite_node3::with_three(
        primary, second, nullptr, g, a_ordinary ? proxy_a : nullptr, b_ordinary ? proxy_b : nullptr, third_,
        pass_kind(), reference_node(), attachment_flag(c, p, cut_a, cut_b), freedoms, members, nullptr);
    if (primary) {
        // The parent's constraint on the pair is tried first, then the piece's own; suspend_test
        // runs only if neither exists.
        d_node* held_p = find_pair_constraint(p, a, b);
        d_node* held_c = find_pair_constraint(c, a, b);
        if (held_p)
            restore_test(held_p, proxy_a, proxy_b, primary);
        else if (held_c)
            restore_test(held_c, cut_a, cut_b, primary_nodes);
        else
            suspend_test(cut_a, cut_b, proxy_a, proxy_b, primary, primary_nodes);
    }
    if (a_ordinary)
        g_node::refresh_if_directed(a);
    if (b_ordinary)
        g_node::refresh_if_directed(b);
    record_composite(composite);
}

// The first edge of a split piece is virtual and its twin lies in the parent. Returns 0 if there
// is no parent or no twin, and the outputs must not be used then.
int merge_pass3::split_pair(merge_candidate3* c, merge_candidate3** p, merge_edge3** t) const
{
    merge_edge3* e = c->first_edge();
    *p = parent_of(c);
    *t = e ? e->twin : nullptr;
    return *p && *t ? 1 : 0;
}

// Handles pieces with the reference body at exactly one end. It can hand back three relations: a
// distance and an orientation to the reference node, and the classified relation to the body's
// plane or axis.
void merge_pass3_e::cut_split_component(merge_candidate3* c)
{
    merge_candidate3* p = nullptr;
    merge_edge3* t = nullptr;
    if (!split_pair(c, &p, &t))
        return;
    merge_vertex3* u = t->source;
    merge_vertex3* x = t->target;
    const bool ru = is_reference_vertex(u) != 0, rx = is_reference_vertex(x) != 0;
    if (ru == rx) {
        merge_into(c, p);
        return;
    }
    g_node* a = ru ? reference_node() : u->node;
    g_node* b = rx ? reference_node() : x->node;
    if (!a || !b || !can_cut_pair(a, b) || shares_set_with_ancestor(c, a, b)) {
        merge_into(c, p);
        return;
    }
    d_node *in_p = nullptr, *in_c = nullptr;
    d_node* g = choose_pair_constraint(p, c, a, b, &in_p, &in_c);
    // The ordinary end gets the proxies; the body's end is its own cut node
    // and proxy.
    g_node* ordinary = ru ? b : a;
    // Only the ordinary end is copied, so the starting freedom is that of its proxy alone.
    int freedoms = build_proxies(ordinary);
    g_node* found = determined_identity(ordinary);
    g_node* cut = found ? found : ordinary;
    g_node* proxy = cut->proxy(0) ? cut->proxy(0) : ordinary->proxy(0);
    move_memberships(ordinary, c, ru ? a : b);
    // The ends keep the order of the virtual edge, with the reference node standing for itself on
    // both the node side and the proxy side.
    g_node* cut_a = ru ? a : cut;
    g_node* cut_b = ru ? cut : b;
    g_node* proxy_a = ru ? a : proxy;
    g_node* proxy_b = ru ? proxy : b;
    int hint = 0, count = 0, orientation = 0;
    const int relation = classify_pair(&hint, g, cut_a, cut_b, &count, &orientation, 0);
    c->edges.pop_back();
    merge_vertex3* ordinary_vertex = ru ? x : u;
    for (merge_edge3* edge : c->edges)
        for (incidence_entry3* end : {edge->entry, edge->second_entry, edge->third_entry}) {
            if (!end)
                continue;
            if (edge->source == ordinary_vertex)
                move_entry_to_proxy(end);
            if (edge->target == ordinary_vertex)
                move_entry_to_proxy(end->partner);
        }
    auto source_end_of = [&](d_node* d) {
        return vertex_of(d->first_current()) == t->source ? d->first_end : d->second_end();
    };
    d_node *primary = nullptr, *primary_nodes = nullptr;
    // An axis-like join found on the pair makes the distance to the reference node unnecessary.
    if (!(g && g->is_axis_like_join())) {
        primary = hand_back(ZEM3_DISTANCE, cut_a, cut_b, proxy_a, proxy_b, &primary_nodes);
        t->entry = source_end_of(primary_nodes);
        freedoms -= primary->freedoms_removed();
    }
    d_node *second = nullptr, *second_nodes = nullptr;
    if (!position_only && count && orientation != ZEM3_PARALLEL) {
        second = hand_back(orientation, cut_a, cut_b, proxy_a, proxy_b, &second_nodes);
        t->second_entry = source_end_of(second_nodes);
        freedoms -= second->freedoms_removed();
    }
    // The piece's relation to the body's plane, or to the first node on its axis.
    g_node* body = plane_ ? plane_ : (extra_.empty() ? nullptr : extra_.front());
    d_node *third = nullptr, *third_nodes = nullptr;
    if (body) {
        third = hand_back(relation, cut, body, proxy, body, &third_nodes);
        freedoms -= third->freedoms_removed();
        // The third relation was made with the cut node as first end, so its first end is the one
        // to enter by when the virtual edge starts at the ordinary vertex.
        t->third_entry = t->source == ordinary_vertex ? third_nodes->first_end : third_nodes->second_end();
    }
    pointer_stack3 members;
    for (g_node* n : current_.proxies)
        members.push(n);
    auto* composite = new composite_node3::with_three(
        primary, second, third, g, ru ? nullptr : proxy_a, ru ? proxy_b : nullptr, third_, pass_kind(),
        reference_node(), attachment_flag(c, p, cut_a, cut_b), freedoms, members, nullptr);
    // The findings made before the cut are used here, because the entries of the piece have since
    // moved to proxies.
    if (third) {
        if (in_p)
            restore_test(in_p, proxy, body, third);
        else if (in_c)
            restore_test(in_c, cut, body, third_nodes);
        else if (primary_nodes)
            suspend_test(cut, body, proxy, body, third, primary_nodes);
    }
    g_node::refresh_if_directed(ordinary);
    record_composite(composite);
}

void merge_pass3::process_components()
{
    if (!created_ || !constraints_)
        return;
    // The two local lists take over the counters and owner of the work list, which their nodes
    // finally join.
    proxy_list_.counters = work_ ? work_->counters : nullptr;
    proxy_list_.owner = work_ ? work_->owner : nullptr;
    collected_.counters = proxy_list_.counters;
    collected_.owner = proxy_list_.owner;
    // Components merged away by a cut stay in the list (flagged) until the
    // walk is over.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        merge_candidate3* c = components_[i].get();
        if (c->merged_away)
            continue;
        // Split pieces and blocks are cut off; components with any other attachment, such as a
        // root block, stay as they are.
        if (c->attachment == merge_candidate3::split)
            cut_split_component(c);
        else if (c->attachment == merge_candidate3::block)
            cut_off_block(c);
    }
}

int merge_pass3::keep_composite(composite_node3* c)
{
    return c && c->extra_word >= 0 && c->needs_placement() ? 1 : 0;
}

// Puts back what one cut changed. The steps depend on their order: constraints go first, entries
// return to their nodes, and the proxies are destroyed last, when nothing hangs on them.
void merge_pass3::undo_cut(std::size_t i)
{
    cut_record& r = cuts_[i];
    // There is no matching step for the suspended list: the cuts above suspend only constraints
    // they made themselves, and those are destroyed next.
    for (d_node* d : r.attached)
        d->suspend_ends();
    for (auto it = r.made.rbegin(); it != r.made.rend(); ++it)
        (*it)->destroy();
    // Going backwards returns an entry that was moved twice to the node it started from.
    for (auto it = r.moved.rbegin(); it != r.moved.rend(); ++it)
        it->first->move_to(it->second);
    for (g_node* n : r.memberships)
        if (n->membership)
            n->membership->suspended = 0;
    r.composite->destroy();
    for (auto it = r.proxies.rbegin(); it != r.proxies.rend(); ++it) {
        g_node* proxy = *it;
        // The original still lists the proxy, so it is taken off that list before it is destroyed.
        if (g_node* s = proxy->stood_for())
            s->remove_proxy(proxy);
        proxy->destroy();
    }
    // The record is emptied but not erased, so the positions of the other cuts remain valid.
    r = cut_record{};
    ++undone_count_;
}

// Takes the new composites from the stack, last made first, so a cut is undone before the earlier
// ones it may have built on. Kept composites go to the result stack.
void merge_pass3::finish_composites()
{
    void* top = nullptr;
    while (created_ && created_->pop(&top)) {
        auto* c = static_cast<composite_node3*>(top);
        auto it = std::find_if(cuts_.begin(), cuts_.end(), [&](const cut_record& r) { return r.composite == c; });
        if (it == cuts_.end())
            continue;
        if (keep_composite(c)) {
            c->kept = 1;
            if (result_)
                result_->push(c);
            *it = cut_record{};
        } else {
            undo_cut(static_cast<std::size_t>(it - cuts_.begin()));
        }
    }
    cuts_.clear();
    if (work_)
        while (node_link3* f = collected_.first3())
            f->move(work_, nullptr);
}

// Runs the passes one after another over the same lists and returns the sum of extra_word over the
// composites kept. Returns 0 straight away without a work list or when every node is determined.
int merge_clusters3(node_list_holder3* constraints, node_list_holder3* work, node_list_holder3* queue,
                    node_list_holder3* third)
{
    if (!work)
        return 0;
    bool open = false;
    geometry_iterator3 it(*work);
    for (g_node* g = it.first(); g && !open; g = it.next())
        open = !determined_node(g);
    if (!open)
        return 0;
    pointer_stack3 created, result;
    node_mark3 mark;
    if (!mark.held())
        return 0;
    {
        // Each pass has its own scope, so it is destroyed before the next is built on the lists it
        // leaves behind. All five share one mark bit and the same two stacks.
        merge_pass3_a a(constraints, work, queue, third, &created, &result, mark.bit());
        a.run();
    }
    {
        merge_pass3_d d(constraints, work, queue, third, &created, &result, mark.bit());
        d.run();
    }
    {
        merge_pass3_e e(constraints, work, queue, third, &created, &result, mark.bit());
        e.run();
    }
    {
        merge_pass3_b b(constraints, work, queue, third, &created, &result, mark.bit());
        b.run();
    }
    {
        merge_pass3_c c(constraints, work, queue, third, &created, &result, mark.bit());
        c.run();
    }
    int total = 0;
    void* top = nullptr;
    while (result.pop(&top)) {
        auto* c = static_cast<composite_node3*>(top);
        total += c->extra_word;
        // Without a queue the composites are still counted but stay in the list they are in.
        if (queue)
            c->move_into_list(queue);
    }
    return total;
}

// The labelling floods and graph rewrites of the analysis run: connection,
// radius-coincidence, rigid-class and axis labels (each suspending the joins
// that close a loop inside its group), parallel companions, joins read off the
// current geometry, merging of coinciding nodes, redundant tangents, repeated
// constraints and the transfer of a circle's constraints to its centre point.
// Every walk keeps its path on an explicit stack.

#include "analysis/evaluation_pass3.h"

#include "analysis/analysis_services3.h"
#include "analysis/rigid_solving3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/dimension_cache3.h"
#include "model/engine_context3.h"
#include "model/g_node.h"
#include "model/node_factories3.h"
#include "model/node_mark3.h"
#include "model/rigid_classes3.h"
#include "model/set_g_node3.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// The attached entries of a node (its first degree entries), in order.
std::vector<incidence_entry3*> attached_entries(g_node* g)
{
    // Callers get a copy of the list, so they can suspend or move entries while they walk it. An
    // entry may then be out of date by its turn, which is what still_attached checks.
    std::vector<incidence_entry3*> out;
    int n = 0;
    for (incidence_entry3_iterator it(g->incidence()); it.current() && n < g->degree; it.next(), ++n)
        out.push_back(it.current());
    return out;
}

// Every entry of a node's incidence list, in order.
std::vector<incidence_entry3*> all_entries(g_node* g)
{
    std::vector<incidence_entry3*> out;
    g->incidence().for_each([&](node_link* l) { out.push_back(static_cast<incidence_entry3*>(l)); });
    return out;
}

// Still one of g's attached entries (an earlier step of the walk may have
// suspended or moved it).
bool still_attached(const incidence_entry3* e, const g_node* g)
{
    return e->state == entry_attached && e->current() == g;
}

// One node of a depth-first flood: its entries and how far it got.
struct flood_frame {
    g_node* node;
    // The entry through which the walk came in. It is skipped, since going back over the same
    // constraint would look like a closed loop.
    const incidence_entry3* arrived;
    std::vector<incidence_entry3*> entries;
    std::size_t next = 0;
};

// The depth-first flood shared by the label passes. `step` decides for one
// attached entry (not the arriving one) whether to go on into its far end;
// `enter` labels a node the flood goes into.
template <class Step, class Enter>
void flood(g_node* start, const incidence_entry3* arrived, Step step, Enter enter)
{
    // Nodes are labelled before their entries are read, so a path that leads back to one already
    // sees its label.
    enter(start);
    std::vector<flood_frame> stack;
    stack.push_back({start, arrived, attached_entries(start)});
    while (!stack.empty()) {
        flood_frame& f = stack.back();
        // A node whose entries are used up is dropped, and its predecessor resumes at the entry
        // after the one last taken.
        if (f.next >= f.entries.size()) {
            stack.pop_back();
            continue;
        }
        incidence_entry3* e = f.entries[f.next++];
        if (!still_attached(e, f.node) || e == f.arrived)
            continue;
        g_node* far = d_node::far_end(e);
        if (!step(e, far))
            continue;
        enter(far);
        g_node* node = far;
        // The push may reallocate the stack and leave f dangling, so f must not be used after it.
        // The partner of e is the arriving entry on the far node.
        stack.push_back({node, e->partner, attached_entries(node)});
    }
}

// A class join: an identity join on the current geometries, or a parallel
// between two determined geometries.
bool is_class_join(const d_node* d)
{
    // Class joins are followed by assign_rigid_class without ever being suspended; other parallels
    // are suspended once the class joins already connect their ends.
    if (d->is_same_kind_pair())
        return true;
    return d->kind() == ZEM3_PARALLEL && node_determined3(d->first_current()) &&
           node_determined3(d->second_current());
}

// A join into a node already labelled n or -n closes a loop: suspended.
bool go_on_unless_looped(d_node* k, std::int32_t w, std::int32_t n)
{
    // The value -n means that class or identity joins will reach the node anyway, so a weaker join
    // into it is as redundant as one into a node already labelled n.
    if (w == n || w == -n) {
        k->suspend_ends();
        return false;
    }
    return true;
}

void set_class_number(g_node* g, rigid_class3* c)
{
    // An existing link is moved rather than doubled, so a node belongs to one class at a time.
    // Label 1 repeats the class number because the floods compare labels, not links.
    if (auto* link = static_cast<class_member3*>(g->class_link))
        link->move_to_class(c);
    else
        new class_member3(c, g);
    g->geometry.set_label(1, c->number);
}

// Point-tied: an application distance with a help point on either end, or a
// coincident, tangent or kind-9 constraint.
bool point_tied(const d_node* d)
{
    const int k = d->kind();
    if (k == ZEM3_COINCIDENT || k == ZEM3_TANGENT || k == 9)
        return true;
    return k == ZEM3_DISTANCE && !d->is_internal() && d->uses_help_point();
}

}  // namespace

// Spreads n over the nodes connected by identity joins and returns 1, or returns 0 when the node
// is a set or already has n. Afterwards the joins still attached within the group form a tree.
int g_node::assign_connection_label(std::int32_t n, d_node* arrived)
{
    if (as_set() || geometry.label(0) == n)
        return 0;
    const incidence_entry3* from = nullptr;
    // Picks the end of the arriving constraint that lies on this node, so that the flood does not
    // go back along it.
    if (arrived)
        from = arrived->first_end->current() == this ? arrived->first_end : arrived->second_end();
    flood(
        this, from,
        [n](incidence_entry3* e, g_node* far) {
            d_node* k = e->constraint;
            if (!k->is_same_kind_pair() || far->as_set())
                return false;
            // A second way into the group is redundant. With A-B, B-C and C-A, the walk labels A,
            // B and C, finds A again from C and suspends C-A; when A's own list comes to that
            // join, still_attached rejects it.
            if (far->geometry.label(0) == n) {
                k->suspend_ends();
                return false;
            }
            return true;
        },
        [n](g_node* g) { g->geometry.set_label(0, n); });
    return 1;
}

int g_node::assign_radius_label(std::int32_t n, d_node*)
{
    if (as_set() || !has_kind(radius_kinds3) || geometry.label(2) == n)
        return 0;
    flood(
        this, nullptr,
        [n](incidence_entry3* e, g_node* far) {
            // A node that already has n is simply not entered, so no join is suspended in this
            // flood.
            return e->constraint->is_coincident_on_bounded() && far->has_kind(radius_kinds3) && !far->as_set() &&
                   far->geometry.label(2) != n;
        },
        [n](g_node* g) { g->geometry.set_label(2, n); });
    return 1;
}

// Spreads the class over identity joins and parallels in two layers. Each node entered first sends
// -n ahead over the class joins, then the main flood uses those marks to tell which plain
// parallels are redundant, whatever order the entries come in.
int g_node::assign_rigid_class(rigid_class3* c, incidence_entry3* arrived)
{
    if (as_set() || !c)
        return 0;
    const std::int32_t n = c->number;
    // -n over the class joins first: what they reach needs no other join.
    auto pre_label = [n](g_node* from) {
        flood(
            from, nullptr,
            [n](incidence_entry3* e, g_node* far) {
                return is_class_join(e->constraint) && !far->as_set() && far->geometry.label(1) != -n &&
                       far->geometry.label(1) != n;
            },
            [n](g_node* g) {
                // A node that already has its final label n must not fall back to -n, or the main
                // flood would enter it again.
                if (g->geometry.label(1) != n)
                    g->geometry.set_label(1, -n);
            });
    };
    flood(
        this, arrived,
        [n](incidence_entry3* e, g_node* far) {
            d_node* k = e->constraint;
            if ((k->kind() != ZEM3_PARALLEL && !k->is_same_kind_pair()) || far->as_set())
                return false;
            const std::int32_t w = far->geometry.label(1);
            // Suppose A and B share an identity join and a parallel, and the parallel comes first.
            // Entering A has set B to -n, so the parallel is suspended; the identity join sees -n,
            // which is not n, and goes on into B.
            if (is_class_join(k))
                return w != n;
            return go_on_unless_looped(k, w, n);
        },
        [&](g_node* g) {
            pre_label(g);
            set_class_number(g, c);
        });
    return 1;
}

// Runs the class flood again from this node, so that parallels made redundant by new joins are
// suspended. A node without a class link is left alone.
void g_node::relabel_rigid_class()
{
    auto* link = static_cast<class_member3*>(class_link);
    if (!link)
        return;
    rigid_class3* c = link->rigid_class();
    // The members are copied first because the flood works through the same class links.
    std::vector<g_node*> members;
    c->members.for_each([&](node_link* l) { members.push_back(static_cast<class_member3*>(l)->member); });
    for (g_node* m : members) {
        // Label 1 has to be cleared, because a node still holding the class number would count as
        // visited and its parallels would be suspended as loops.
        m->geometry.set_label(4, 0);
        m->geometry.set_label(1, 0);
    }
    assign_rigid_class(c, nullptr);
    // Members the flood no longer reaches stay in the class.
    for (g_node* m : members)
        if (m->geometry.label(1) == 0 || m->geometry.label(1) == -c->number)
            m->geometry.set_label(1, c->number);
}

// Works in the two layers of assign_rigid_class but keeps its numbers in the caller's map instead
// of on the geometry. A node missing from the map reads as 0, so n must not be 0.
int g_node::assign_axis_label(std::int32_t n, axis_labels3& labels)
{
    auto shape = [](const g_node* g) {
        if (g->has_kind(point_like_kinds3))
            return 1;
        return g->has_kind(axis_line_kinds3) ? 2 : 0;
    };
    if (as_set() || !shape(this))
        return 0;
    g_node* start = this;
    const bool directed = has_kind(directed_kinds3);
    auto compatible = [start, directed, &shape](const g_node* g) {
        if (!shape(g) || g->kind() == ZEM3_SET)
            return false;
        // Nodes without a direction can always join the axis. A directed one can join only if the
        // start is directed too and of the same rigid class, so a flood that starts from a point
        // never enters a line.
        if (!g->has_kind(directed_kinds3))
            return true;
        return directed && start->same_rigid_class(*g);
    };
    auto label_of = [&labels](const g_node* g) {
        auto it = labels.find(g);
        return it == labels.end() ? 0 : it->second;
    };
    auto pre_label = [&](g_node* from) {
        flood(
            from, nullptr,
            [&](incidence_entry3* e, g_node* far) {
                const std::int32_t w = label_of(far);
                return e->constraint->is_same_kind_pair() && compatible(far) && w != n && w != -n;
            },
            [&](g_node* g) {
                if (label_of(g) != n)
                    labels[g] = -n;
            });
    };
    flood(
        this, nullptr,
        [&](incidence_entry3* e, g_node* far) {
            d_node* k = e->constraint;
            if (!k->is_axis_like_join() || !compatible(far))
                return false;
            const std::int32_t w = label_of(far);
            // An identity join between nodes of one kind is never suspended here; it only stops
            // the walk once the far node has n. Other axis-like joins are suspended when they lead
            // to n or -n.
            if (k->is_same_kind_pair() && far->kind() == e->current()->kind())
                return w != n;
            return go_on_unless_looped(k, w, n);
        },
        [&](g_node* g) {
            pre_label(g);
            labels[g] = n;
        });
    return 1;
}

// Returns a parallel between the two nodes, reusing an attached one where its alignment fits. The
// alignment wanted comes from origin and is 0 when there is no origin or it has no dimension.
d_node* g_node::get_or_make_parallel(g_node* other, node_list_holder3* owner, d_node* origin)
{
    int a = 0;
    if (origin)
        if (dimension_cache3* dim = origin->dimension())
            a = dim->alignment();
    for (incidence_entry3* e : attached_entries(this)) {
        d_node* k = e->constraint;
        if (k->kind() != ZEM3_PARALLEL || d_node::far_end(e) != other)
            continue;
        int w = 0;
        if (dimension_cache3* dim = k->dimension())
            w = dim->alignment();
        // With a equal to 0 the first parallel found will do. Otherwise the alignment must match
        // exactly, so a parallel reading 0 is not reused for a request of 1.
        if (a == 0 || w == a)
            return k;
    }
    return d_node_factory3::make(this, other, ZEM3_PARALLEL, owner, a, origin);
}

// Turns a relation that the current geometry happens to satisfy into a constraint. Null means
// either that no relation holds or that the axes coincide and their kinds are compatible.
d_node* g_node::join_by_current_relation(g_node* other, node_list_holder3* owner)
{
    const bool as_axes = geometry.coincides_with(1, other->geometry, 1) != 0;
    if (as_axes && axis_kinds_compatible(*other))
        return nullptr;
    int k = -1;
    // The tests run from the strongest relation to the weakest, and only the first that holds is
    // used: a pair that coincides is not joined as concentric as well.
    if (geometry.coincides_with(0, other->geometry, 0))
        k = ZEM3_COINCIDENT;
    else if (as_axes && neither_is_plane(*this, *other))
        k = ZEM3_CONCENTRIC;
    else if (has_kind(directed_kinds3) && other->has_kind(directed_kinds3) &&
             geometry.directions_perpendicular(other->geometry))
        k = ZEM3_PERPENDICULAR;
    if (k < 0)
        return nullptr;
    for (incidence_entry3* e : attached_entries(this)) {
        if (d_node::far_end(e) != other)
            continue;
        d_node* d = e->constraint;
        // An attached join that already covers the relation is returned instead of a new one; for
        // a concentric relation any axis-like join is enough.
        if ((k == ZEM3_COINCIDENT && d->is_point_like_join()) || (k == ZEM3_CONCENTRIC && d->is_axis_like_join()) ||
            (k == ZEM3_PERPENDICULAR && d->kind() == ZEM3_PERPENDICULAR))
            return d;
    }
    return d_node_factory3::make(this, other, k, owner, 0, nullptr);
}

void g_node::move_circle_constraints_to_centre()
{
    if (kind() != ZEM3_CIRCLE)
        return;
    const std::vector<incidence_entry3*> entries = attached_entries(this);
    g_node* q = nullptr;
    g_node* r = nullptr;
    for (incidence_entry3* e : entries) {
        g_node* far = d_node::far_end(e);
        if (far->kind() != ZEM3_POINT || !e->constraint->is_axis_like_join())
            continue;
        // The first point with an axis-like join to the circle and a plane in common serves as
        // centre. Without such a point and plane nothing is moved.
        if (g_node* plane = e->constraint->find_common_plane()) {
            q = far;
            r = plane;
            break;
        }
    }
    if (!q)
        return;
    for (incidence_entry3* e : entries) {
        if (!still_attached(e, this))
            continue;
        d_node* d = e->constraint;
        const int k = d->kind();
        // These constraints stay on the circle: the joins that hold it to other geometry,
        // tangents, angular constraints and those tied to a point.
        if (d->is_coincident_or_concentric() || k == ZEM3_TANGENT || d->is_angular() || point_tied(d))
            continue;
        g_node* far = d_node::far_end(e);
        // The far node must have a point-like join with the centre's plane r. Far nodes in the
        // centre's own connection group are left out, since moving their constraint would tie that
        // group to itself.
        if (same_label(*q) || far->same_label(*q) || !far->find_point_like_join(r))
            continue;
        e->move_to(q);
    }
}

void merge_coincident_nodes(g_node* a, g_node* b, int hand_over, node_list_holder3* owner)
{
    if (a == b || a->same_label(*b))
        return;
    // A determined b is kept in preference to a; in every other case a is the keeper, even when
    // neither node is determined.
    g_node* keeper = node_determined3(b) ? b : a;
    g_node* other = keeper == b ? a : b;
    g_node* keeper_anchor = nullptr;
    g_node* other_anchor = nullptr;
    const bool anchors = hand_over && a->has_kind(directed_kinds3);
    // The anchors are looked up before any entry moves, because the moves below change the
    // constraints around both nodes.
    if (anchors) {
        keeper_anchor = keeper->find_direction_anchor();
        other_anchor = other->find_direction_anchor();
    }
    // The other node joins the keeper's connection group.
    const std::int32_t label = keeper->geometry.label(0);
    other->geometry.set_label(0, 0);
    other->assign_connection_label(label, nullptr);
    // The joining constraint is made after the relabelling. Were it there already, the flood from
    // the other node would meet the keeper with the same label and could suspend it as a loop.
    d_node_factory3::make(keeper, other, ZEM3_CONCENTRIC, owner, 0, nullptr);
    const bool keep_perpendiculars = anchors && keeper_anchor && other_anchor == other;
    for (incidence_entry3* e : all_entries(other)) {
        d_node* d = e->constraint;
        // Skips the new concentric constraint and the joins inside the merged group, which would
        // otherwise end up joining the keeper to itself.
        if (d_node::far_end(e)->same_label(*keeper))
            continue;
        // These perpendiculars hang on the other node as its own direction anchor, and the
        // hand-over at the end deals with them.
        if (keep_perpendiculars && d->kind() == ZEM3_PERPENDICULAR)
            continue;
        e->move_to(keeper);
    }
    // If both nodes were already in one class, the merge may have closed a loop of parallels, so
    // the class is flooded again; otherwise the two classes are joined.
    if (keeper->has_kind(directed_kinds3) && other->has_kind(directed_kinds3)) {
        if (keeper->same_rigid_class(*other))
            keeper->relabel_rigid_class();
        else
            g_node::join_rigid_classes(keeper, other, 0);
    }
    if (anchors && keeper_anchor && other_anchor) {
        // A determined anchor on the other side receives the perpendiculars. Failing that they go
        // to the keeper's anchor, or to the keeper itself where that anchor is the node being
        // merged away.
        if (node_determined3(other_anchor))
            keeper_anchor->hand_over_perpendiculars(other_anchor);
        else
            other_anchor->hand_over_perpendiculars(keeper_anchor == other ? keeper : keeper_anchor);
    }
}

// Starts at k and works through the round nodes connected by point-like joins. On each it suspends
// tangents whose far geometry an earlier tangent already fixes. The visited nodes are still marked
// on return.
void remove_redundant_tangents(g_node* k, node_mark3& mark)
{
    const std::uint32_t bit = mark.bit();
    if (!bit)
        return;
    std::vector<g_node*> todo{k};
    while (!todo.empty()) {
        g_node* c = todo.back();
        todo.pop_back();
        if (c->has_mark(bit))
            continue;
        c->set_mark(bit);
        std::vector<incidence_entry3*> tangents;
        for (incidence_entry3* e : attached_entries(c))
            if (e->constraint->kind() == ZEM3_TANGENT)
                tangents.push_back(e);
        auto order = [](const incidence_entry3* e) {
            const g_node* t = d_node::far_end(e);
            return t->kind() == ZEM3_CYLINDER ? ZEM3_LINE : t->kind();
        };
        // Earlier tangents are kept at the expense of later ones, so this order decides which
        // survive. Cylinders rank with lines, and equal kinds keep their order in the list.
        std::stable_sort(tangents.begin(), tangents.end(),
                         [&](incidence_entry3* x, incidence_entry3* y) { return order(x) < order(y); });
        std::vector<g_node*> reached;
        for (incidence_entry3* e : tangents) {
            g_node* t = d_node::far_end(e);
            // Take a circle tangent to two lines that are coincident with each other and in
            // classes paired with the circle's. Walking from the first line marks the second, so
            // the second tangent is suspended.
            if (t->has_mark(bit)) {
                e->constraint->suspend_ends();
                continue;
            }
            // What the tangent fixes: geometry reached through point-like
            // joins that keeps its relation to the circle's direction.
            std::vector<g_node*> walk{t};
            while (!walk.empty()) {
                g_node* g = walk.back();
                walk.pop_back();
                for (incidence_entry3* f : attached_entries(g)) {
                    if (!f->constraint->is_point_like_join())
                        continue;
                    g_node* n = d_node::far_end(f);
                    // Skipping marked nodes keeps the walk from circling through loops of joins.
                    if (n == t || n->has_mark(bit))
                        continue;
                    const bool flat = (n->kind() == ZEM3_LINE || n->kind() == ZEM3_PLANE) && n->classes_paired(*c);
                    const bool round =
                        (n->kind() == ZEM3_CIRCLE || n->kind() == ZEM3_CYLINDER) && n->same_rigid_class(*c);
                    if (!flat && !round)
                        continue;
                    n->set_mark(bit);
                    reached.push_back(n);
                    walk.push_back(n);
                }
            }
            t->set_mark(bit);
            reached.push_back(t);
        }
        for (incidence_entry3* e : attached_entries(c)) {
            g_node* n = d_node::far_end(e);
            if (e->constraint->is_point_like_join() && (n->kind() == ZEM3_CIRCLE || n->kind() == ZEM3_CYLINDER) &&
                !n->has_mark(bit))
                todo.push_back(n);
        }
        for (g_node* g : reached)
            if (g != k && std::find(todo.begin(), todo.end(), g) == todo.end())
                g->clear_mark(bit);
    }
}

// Lower numbers sort first within a pair of nodes, and the first of several equivalent constraints
// is the one that remains.
int duplicate_priority(int d_type)
{
    switch (d_type) {
    case ZEM3_COINCIDENT:
        return 0;
    case ZEM3_CONCENTRIC:
        return 1;
    case ZEM3_PARALLEL:
        return 2;
    case ZEM3_PERPENDICULAR:
        return 3;
    case ZEM3_TANGENT:
        return 4;
    case ZEM3_INTERSECT:
        return 5;
    default:
        // The internal kind 9 comes after every other logical kind.
        return 6;
    }
}

// Gives every candidate a key made of its two nodes and its kind, sorts so that repeats lie side
// by side, then suspends each one equivalent to the last constraint kept.
void remove_duplicate_constraints(node_list3& constraints, node_list3& geometry, int angular_only)
{
    // Numbers follow the order of the geometry list, so the result does not depend on where nodes
    // lie in memory. Nodes outside the list are numbered as they turn up.
    std::unordered_map<const g_node*, int> number;
    int next = 1;
    geometry_iterator3 it(geometry);
    for (g_node* g = it.first(); g; g = it.next())
        number[g] = next++;
    auto number_of = [&](const g_node* g) {
        auto found = number.find(g);
        if (found != number.end())
            return found->second;
        number[g] = next;
        return next++;
    };
    struct item {
        d_node* d;
        int low, high, priority, index;
    };
    std::vector<item> items;
    int index = 0;
    for (node_link3* l : constraints.snapshot()) {
        d_node* d = static_cast<constraint_node3*>(l)->as_d_node();
        // Only live logical constraints compete. Those with a value, intersections and any already
        // suspended or set aside are neither removed nor able to displace another.
        if (!d || !d->first_end || d->ends_set_aside() || d->ends_suspended() || !d->is_logical() ||
            d->kind() == ZEM3_INTERSECT || (angular_only && !d->is_angular()))
            continue;
        // Ordering the two numbers makes direction irrelevant: ends 7 and 3 and ends 3 and 7 both
        // give low 3 and high 7.
        const int a = number_of(d->first_current()), b = number_of(d->second_current());
        items.push_back({d, std::min(a, b), std::max(a, b), duplicate_priority(d->kind()), index++});
    }
    std::sort(items.begin(), items.end(), [](const item& x, const item& y) {
        if (x.low != y.low)
            return x.low < y.low;
        if (x.high != y.high)
            return x.high < y.high;
        if (x.priority != y.priority)
            return x.priority < y.priority;
        // std::sort is not stable, so the collection index settles the remaining ties and the
        // earlier constraint is kept.
        return x.index < y.index;
    });
    const double resolution = current_context3().res_linear;
    auto same_radius = [resolution](const g_node* x, const g_node* y) {
        const std::int32_t bx = x->kind_bit() & radius_kinds3, by = y->kind_bit() & radius_kinds3;
        if (bx != by)
            return false;
        // Radii are compared only when both nodes belong to a set. If either is outside one,
        // matching radius kinds are enough, and nodes without a radius always match.
        if (!bx || !x->owning_set() || !y->owning_set())
            return true;
        return std::fabs(x->geometry.radius() - y->geometry.radius()) <= resolution;
    };
    auto equivalent = [&](d_node* x, d_node* y) {
        g_node* x1 = x->first_current();
        g_node* x2 = x->second_current();
        const bool straight = y->first_current() == x1 && y->second_current() == x2;
        const bool crossed = y->first_current() == x2 && y->second_current() == x1;
        if (!straight && !crossed)
            return false;
        const bool both_perpendicular = x->kind() == ZEM3_PERPENDICULAR && y->kind() == ZEM3_PERPENDICULAR;
        // Different kinds still count as repeats if both are axis-like joins, so a coincident
        // constraint can make a concentric one on the same nodes redundant.
        if (!both_perpendicular && !(x->is_axis_like_join() && y->is_axis_like_join()) && x->kind() != y->kind())
            return false;
        // Entries may have been moved to other nodes, so the ends are matched on their current
        // nodes but the radii on the original ones, paired the same way round.
        g_node* y1 = straight ? y->first_own() : y->second_own();
        g_node* y2 = straight ? y->second_own() : y->first_own();
        return same_radius(x->first_own(), y1) && same_radius(x->second_own(), y2);
    };
    d_node* current = nullptr;
    for (const item& i : items) {
        // The kept constraint stays the measure after a removal. A coincident followed by two
        // equivalent concentrics suspends both, each having been compared with the coincident.
        if (current && equivalent(current, i.d))
            i.d->suspend_ends();
        else
            current = i.d;
    }
}

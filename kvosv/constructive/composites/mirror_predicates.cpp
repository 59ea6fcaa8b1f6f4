// The mirror predicates of the symmetric resolution: whether a node is its
// own mirror image about an axis line, which node mirrors it, which label
// class a reflection maps a class to, and the walks that collect the
// symmetry edges around a node. Every search that marks nodes unmarks them
// before it answers.

#include "constructive/composites/symmetry_node.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/entry_buffer.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"

#include <vector>

namespace {

// Null for a missing entry, an entry without a constraint and a constraint that is not a d_node,
// so callers need a single test.
d_node* d_of_entry(incidence_entry* e) { return e && e->constraint ? e->constraint->as_d_node() : nullptr; }

// The node at the far end of an entry (for a member edge: the symmetry node).
g_node* end_across(incidence_entry* e) { return e && e->partner ? e->partner->node() : nullptr; }

// Copies the entries out, so callers can return from the middle of a plain loop, which they could
// not do from inside a lambda. Nonzero all takes in the inactive entries too.
entry_buffer entries_of(g_node* n, int all)
{
    entry_buffer out;
    if (all)
        for_each_entry(n->incidence.get(), [&](incidence_entry* e) { out.push_back(e); });
    else
        for_each_active_entry(n->incidence.get(), [&](incidence_entry* e) { out.push_back(e); });
    return out;
}

int is_member_edge(const d_node* d) { return d && d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER; }

// Depth-first search for a constraint that puts p on the axis. Direct coincidences come first, and
// only when p is a point; then the search crosses constraints that accept 1. It leaves its bit on
// each node it enters: the caller must clear the bits through seen, whatever the answer.
int coincidence_search(g_node* p, g_node* axis, int all, d_node** out, std::uint32_t bit, std::vector<g_node*>& seen)
{
    if (p->marks & bit)
        return 0;
    p->marks |= bit;
    seen.push_back(p);
    const entry_buffer entries = entries_of(p, all);
    if (p->kind() == ZEM_POINT)
        for (incidence_entry* e : entries) {
            d_node* d = d_of_entry(e);
            g_node* far = end_across(e);
            // Compared by identical label, so a coincidence with another line of the axis's class
            // counts too.
            if (d && far && d->d_type == ZEM_COINCIDENT && far->same_identical_label(axis)) {
                if (out)
                    *out = d;
                return 1;
            }
        }
    for (incidence_entry* e : entries) {
        d_node* d = d_of_entry(e);
        g_node* far = end_across(e);
        if (d && far && d->accepts(1) && coincidence_search(far, axis, all, out, bit, seen))
            return 1;
    }
    return 0;
}

// The member edges (active) of a node whose partner and axis match.
d_node* matching_member_edge(g_node* node, g_node* image, g_node* axis)
{
    pointer_stack edges;
    node->collect_active_edges_of_type(ZEM_INTERNAL_SYMMETRY_MEMBER, edges);
    for (int i = 0; i < edges.count(); ++i) {
        void* p = nullptr;
        edges.get(p, i);
        auto* e = static_cast<incidence_entry*>(p);
        d_node* d = d_of_entry(e);
        g_node* partner = e->other_node();
        g_node* line = d ? d->axis_node() : nullptr;
        // A null image matches any partner; the axis must match in either case.
        if (partner && line && (!image || partner->same_identical_label(image)) && line->same_identical_label(axis))
            return d;
    }
    return nullptr;
}

// Calls f(first member, second member) for the active axis edges of an axis
// line until f answers nonzero; answers that.
template <class F>
int over_axis_pairs(g_node* axis, F f)
{
    pointer_stack edges;
    axis->collect_active_edges_of_type(ZEM_INTERNAL_SYMMETRY_AXIS, edges);
    for (int i = 0; i < edges.count(); ++i) {
        void* p = nullptr;
        edges.get(p, i);
        d_node* d = d_of_entry(static_cast<incidence_entry*>(p));
        g_node* r = d ? d->first_member() : nullptr;
        g_node* s = d ? d->second_member() : nullptr;
        if (r && s)
            if (const int answer = f(r, s))
                return answer;
    }
    return 0;
}

}  // namespace

void g_node::collect_active_edges_of_type(int d_type, pointer_stack& stack)
{
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of_entry(e);
        // An edge whose far end is this same node is left out too, so a node is not found here as
        // its own mirror; coincides_with decides that case.
        if (d && d->d_type == d_type && d->status != 4 && d->status != 11 && end_across(e) != this)
            stack.push(e);
    });
}

// Treats the nodes joined by rigid links as one body and pushes the other constraints at them.
// With A rigidly linked to B and B otherwise constrained to C, the walk queues B along with the
// link, passes over that link at B and pushes the entry to C. The argument skip applies at the
// starting node only.
void g_node::collect_unflagged_edges(pointer_stack& stack, d_node* skip)
{
    small_buffer<std::pair<g_node*, d_node*>, 8> todo;
    todo.push_back({this, skip});
    small_buffer<g_node*, 16> seen;
    while (!todo.empty()) {
        auto [n, skipped] = todo.back();
        todo.pop_back();
        bool again = false;
        for (g_node* s : seen)
            again = again || s == n;
        // A node can be queued by several neighbours before its visit, so the test comes when it
        // is popped; it also ends the walk on a cycle of links.
        if (again)
            continue;
        seen.push_back(n);
        for (incidence_entry* e : entries_of(n, 0)) {
            d_node* d = d_of_entry(e);
            g_node* far = e->other_node();
            if (!d || d == skipped || !far)
                continue;
            if (d->is_rigid_link())
                todo.push_back({far, d});
            else if (!far->same_identical_label(this))
                stack.push(e);
        }
    }
}

g_node* g_node::find_fixed_reachable() { return find_fixed_through_rigid(); }

int g_node::find_coincidence(g_node* axis, int all_entries, d_node** out)
{
    node_mark mark;
    // Getting no mark bit gives the same 0 as finding no coincidence.
    if (!mark.held() || !axis)
        return 0;
    std::vector<g_node*> seen;
    const int found = coincidence_search(this, axis, all_entries, out, mark.bit(), seen);
    // The bits come off after success and failure alike, and before the release, while the bit
    // still belongs to this search.
    for (g_node* n : seen)
        n->marks &= ~mark.bit();
    mark.release();
    return found;
}

int g_node::coincides_with(g_node* axis, int all_entries, d_node** out)
{
    // Nulled first, so a failed test leaves no old pointer. For a line it stays null even when the
    // answer is 1, since labels alone decide.
    if (out)
        *out = nullptr;
    if (!axis)
        return 0;
    switch (kind()) {
    case ZEM_LINE:
        // A reflection keeps a line in place only if it is the axis or perpendicular to it; a line
        // merely parallel lands on the other side.
        return perpendicular_labels(axis) || same_identical_label(axis) ? 1 : 0;
    case ZEM_POINT:
    case ZEM_CIRCLE:
    case geometry_type_circle_variant:
        return find_coincidence(axis, all_entries, out);
    case ZEM_ELLIPSE:
        // A centre on the axis is not enough: an ellipse tilted to the axis reflects to one tilted
        // the other way.
        if (!same_parallel_label(axis) && !perpendicular_labels(axis))
            return 0;
        return find_coincidence(axis, all_entries, out);
    default:
        return 0;
    }
}

d_node* g_node::find_mirror_edge(g_node* a, g_node* b, d_node* skip)
{
    small_buffer<std::pair<g_node*, d_node*>, 8> todo;
    todo.push_back({this, skip});
    small_buffer<g_node*, 16> seen;
    while (!todo.empty()) {
        auto [n, skipped] = todo.back();
        todo.pop_back();
        bool again = false;
        for (g_node* s : seen)
            again = again || s == n;
        // Nodes in the class of a or b are neither tested nor walked through, so a start already
        // in the class of a gives null.
        if (again || (a && n->same_identical_label(a)) || (b && n->same_identical_label(b)))
            continue;
        seen.push_back(n);
        if (d_node* d = matching_member_edge(n, a, b))
            return d;
        for (incidence_entry* e : entries_of(n, 0)) {
            d_node* d = d_of_entry(e);
            g_node* far = end_across(e);
            if (d && far && d != skipped && d->is_rigid_link())
                todo.push_back({far, d});
        }
    }
    return nullptr;
}

int g_node::has_mirror_edge(g_node* a, g_node* b) { return find_mirror_edge(a, b, nullptr) ? 1 : 0; }

// Looks at this node's own member edges only, without the walk over rigid links that
// find_mirror_edge makes. If the image is the node itself by label, the question becomes whether
// it is its own mirror, and inactive entries count there.
int g_node::is_mirror_of(g_node* image, g_node* axis)
{
    if (!image || !axis)
        return 0;
    if (same_identical_label(image))
        return coincides_with(axis, 1, nullptr);
    return matching_member_edge(this, image, axis) ? 1 : 0;
}

g_node* g_node::mirror_about(g_node* axis)
{
    if (!axis)
        return nullptr;
    if (coincides_with(axis, 1, nullptr))
        return this;
    pointer_stack edges;
    collect_active_edges_of_type(ZEM_INTERNAL_SYMMETRY_MEMBER, edges);
    for (int i = 0; i < edges.count(); ++i) {
        void* p = nullptr;
        edges.get(p, i);
        auto* e = static_cast<incidence_entry*>(p);
        d_node* d = d_of_entry(e);
        g_node* line = d ? d->axis_node() : nullptr;
        if (line && line->same_identical_label(axis))
            return e->other_node();
    }
    return nullptr;
}

int g_node::mirror_parallel_label(int a)
{
    // The axis's own direction maps to itself with its sign kept, and needs no pair.
    if (parallel_label == a || parallel_label == -a)
        return a;
    // The sign is carried through the mapping. With a pair labelled 3 and -5, a = -3 matches the
    // negated first label and gives 5, and a = 5 gives -3 back. If no pair matches, the answer is
    // 0.
    return over_axis_pairs(this, [a](g_node* r, g_node* s) {
        if (a == r->parallel_label)
            return s->parallel_label;
        if (a == -r->parallel_label)
            return -s->parallel_label;
        if (a == s->parallel_label)
            return r->parallel_label;
        if (a == -s->parallel_label)
            return -r->parallel_label;
        return 0;
    });
}

int g_node::mirror_concentric_label(int a)
{
    if (const int mapped = over_axis_pairs(this, [a](g_node* r, g_node* s) {
            if (a == r->concentric_label)
                return s->concentric_label;
            return a == s->concentric_label ? r->concentric_label : 0;
        }))
        return mapped;
    // No pair maps the class, so it is looked for on the axis: a node coincident with the axis and
    // of class a is its own mirror, and a comes back unchanged.
    int found = 0;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = d_of_entry(e);
        g_node* far = e->other_node();
        if (!found && d && far && d->d_type == ZEM_COINCIDENT && far->concentric_label == a)
            found = a;
    });
    return found;
}

int g_node::mirrored_label(g_node* axis)
{
    if (!axis)
        return 0;
    if (kind() == ZEM_LINE)
        return axis->mirror_parallel_label(parallel_label);
    if (has_center_point())
        return axis->mirror_concentric_label(concentric_label);
    return 0;
}

// Reflects the label once for each entry popped; an empty stack gives the node's own label. The
// order of the entries matters, as reflections do not commute in general. An entry without an axis
// ends the walk with 0 and leaves the rest on the stack.
int mirror_label_through(g_node* node, pointer_stack& member_entries)
{
    const int line = node->kind() == ZEM_LINE;
    int label = line ? node->parallel_label : node->concentric_label;
    void* p = nullptr;
    while (member_entries.pop(p)) {
        d_node* d = d_of_entry(static_cast<incidence_entry*>(p));
        g_node* axis = d ? d->axis_node() : nullptr;
        if (!axis)
            return 0;
        label = line ? axis->mirror_parallel_label(label) : axis->mirror_concentric_label(label);
    }
    return label;
}

int mirror_matches(g_node* a, g_node* b, g_node* axis, int flag)
{
    if (!a || !b)
        return 0;
    if (!flag)
        return a->same_kind_and_label(b);
    if (a->dispatch_kind() != b->dispatch_kind())
        return 0;
    // A direct mirror settles it; only failing that are the label classes compared, which can
    // match through other nodes of the same class.
    if (a->is_mirror_of(b, axis))
        return 1;
    return a->mirrored_label(axis) == b->primary_label() ? 1 : 0;
}

void g_node::collect_symmetry_edges(pointer_stack& stack, std::uint32_t mark)
{
    if (marks & mark)
        return;
    // The bit stays set only while the node is on the current recursion path. That stops cycles,
    // but a node reached along two separate paths is walked each time.
    marks |= mark;
    for (incidence_entry* e : entries_of(this, 0)) {
        d_node* d = d_of_entry(e);
        g_node* far = e->other_node();
        // Pushed from the first entry's side only, so a walk that reaches both members does not
        // take the edge from each.
        if (is_member_edge(d) && d->first_entry == e)
            stack.push(e);
        else if (d && far && (d->is_rigid_link() ||
                              (d->d_type == ZEM_CONCENTRIC && dispatch_kind() == 0 && far->dispatch_kind() == 0)))
            far->collect_symmetry_edges(stack, mark);
    }
    marks &= ~mark;
}

void g_node::collect_symmetry_edges_after(pointer_stack& stack, std::uint32_t mark)
{
    if (marks & mark)
        return;
    marks |= mark;
    for (incidence_entry* e : entries_of(this, 0)) {
        d_node* d = d_of_entry(e);
        g_node* far = e->other_node();
        if (d && far && !is_member_edge(d) &&
            (d->is_rigid_link() ||
             (d->d_type == ZEM_CONCENTRIC && dispatch_kind() == 0 && far->dispatch_kind() == 0)))
            far->collect_symmetry_edges_after(stack, mark);
    }
    // The far nodes have pushed their edges by now, so this node's own go on after them. Without
    // an incidence list the count is 0.
    const int active = incidence ? incidence->active_count : 0;
    int i = 0;
    for_each_entry(incidence.get(), [&](incidence_entry* e) {
        // Relies on active entries coming first in the list. The count must step for each entry,
        // hence i++ in the first operand: with 2 active among 4, entries 0 and 1 are passed over
        // and 2 and 3 tested.
        if (i++ >= active && is_member_edge(d_of_entry(e)) && e->constraint->first_entry == e)
            stack.push(e);
    });
    marks &= ~mark;
}

// Graph queries over the incidence lists: rigid-link searches, edge
// collections, region exits, joins and paths, parallel classes and depths.
// Every walk that can meet a cycle guards itself with a mark of its own, and
// releases every mark it takes before it returns.

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/entry_buffer.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/pointer_stack.h"
#include "model/r_node.h"
#include "model/radius_group.h"
#include "model/system_core.h"
#include "model/v_node.h"
#include "constructive/resolve/motion_reference.h"

#include <unordered_set>
#include <vector>

namespace {

// A protected constraint counts as open whatever its status. An unprotected one is open unless its
// status is 4 or 11, so status 4 gives 1 when protected and 0 when not.
int is_open(d_node* d) { return !(!d->is_protected() && (d->status == 4 || d->status == 11)); }

// These codes matter to number_depth, where one active constraint of such a type is enough to
// bring a node back to depth 1.
int is_valued_type(int t) { return t == 0 || t == 1 || t == 3 || t == 8 || t == 10 || t == 11 || t == 18; }

// A snapshot of the node's entries (active ones only, or all).
entry_buffer entries_now(g_node* n, int all)
{
    // The buffer holds pointers, not copies of the entries. An entry that a callback hides later
    // in the loop is therefore still visited, and a callback must not destroy entries that are
    // still to come.
    entry_buffer entries;
    if (all)
        for_each_entry(n->incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
    else
        for_each_active_entry(n->incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
    return entries;
}

// Calls f(entry, d_node, far node) over a snapshot of the node's entries, so
// f may hide entries or add constraints.
template <class F>
void for_d_entries(g_node* n, int all, F f)
{
    for (incidence_entry* e : entries_now(n, all)) {
        d_node* d = e->constraint->as_d_node();
        g_node* far = e->partner ? e->partner->node() : nullptr;
        // Constraints that are not d_nodes and entries without a partner are passed over silently,
        // so callbacks may read e->partner without testing it. The constraint pointer itself is
        // used untested and must be set.
        if (d && far)
            f(e, d, far);
    }
}

template <class F>
void for_active_d(g_node* n, F f)
{
    for_d_entries(n, 0, f);
}

// As for_d_entries, over the rigid links only: the far node of any other
// entry (its partner entry, list and node: records far from this node's) is
// not read.
template <class F>
void for_rigid_d_entries(g_node* n, int all, F f)
{
    for (incidence_entry* e : entries_now(n, all)) {
        d_node* d = e->constraint->as_d_node();
        if (!d || !d->is_rigid_link())
            continue;
        g_node* far = e->partner ? e->partner->node() : nullptr;
        if (far)
            f(e, d, far);
    }
}

template <class F>
void for_all_d(g_node* n, F f)
{
    for_d_entries(n, 1, f);
}

int marked(const g_node* n, std::uint32_t bit) { return (n->marks & bit) != 0; }

// Clears bit from every node stored on a node stack.
void clear_stacked(pointer_stack& nodes, std::uint32_t bit)
{
    // The stack is read by depth and not popped, so the caller keeps its contents. Other bits in
    // marks stay as they are, which lets several walks hold marks on the same node.
    for (int i = 0; i < nodes.count(); ++i) {
        void* p = nullptr;
        nodes.get(p, i);
        static_cast<g_node*>(p)->marks &= ~bit;
    }
}

}  // namespace

// Rigid-link searches: depth first along active rigid links, each node once.
template <class Test>
g_node* g_node::find_through_rigid(Test test, d_node* came_from)
{
    node_mark mark;
    // With no mark to be had the walk could not guard against cycles, so the search shrinks to
    // testing the start node alone.
    if (!mark.held())
        return test(this) ? this : nullptr;
    pointer_stack visited;
    g_node* found = nullptr;
    struct walker {
        Test& test;
        std::uint32_t bit;
        pointer_stack& visited;
        g_node* run(g_node* n, d_node* from)
        {
            if (marked(n, bit))
                return nullptr;
            n->marks |= bit;
            // Each node is stacked at the moment it is marked, so the clearing afterwards reaches
            // exactly the marked nodes, even when the test succeeds half way and the recursion
            // unwinds early.
            visited.push(n);
            if (test(n))
                return n;
            g_node* answer = nullptr;
            for_rigid_d_entries(n, 0, [&](incidence_entry*, d_node* d, g_node* far) {
                // Once an answer is known the remaining entries of the snapshot are still stepped
                // through, but none is followed. The link the walk arrived by is skipped; the mark
                // deals with longer loops.
                if (!answer && d != from && d->is_rigid_link())
                    answer = run(far, d);
            });
            return answer;
        }
    } w{test, mark.bit(), visited};
    // came_from is barred as a first step, which lets a caller search one side of a link. The node
    // beyond it can still be reached by another route of rigid links.
    found = w.run(this, came_from);
    clear_stacked(visited, mark.bit());
    mark.release();
    return found;
}

g_node* g_node::find_fixed_through_rigid(d_node* came_from)
{
    // The start node is tested before its links, so a node that is itself fixed is its own answer.
    return find_through_rigid([](g_node* n) { return n->is_fixed(); }, came_from);
}

g_node* g_node::find_frozen_through_rigid(d_node* came_from)
{
    return find_through_rigid([](g_node* n) { return n->is_frozen(); }, came_from);
}

g_node* g_node::find_placed_through_rigid(d_node* came_from)
{
    return find_through_rigid([](g_node* n) { return n->is_fixed() || n->is_frozen(); }, came_from);
}

// Edge collections. d_type1 < 0 pushes every code; open selects the variant
// over all entries that skips constraints that are not open.
void g_node::collect_edges(int open, int d_type1, int d_type2, pointer_stack& stack, int limit, d_node* came_from,
                           std::uint32_t mark)
{
    // The walk treats nodes joined by rigid links as one: it crosses those links and pushes the
    // entries that lead elsewhere. Marks stay set on return, and the caller has to clear them.
    if (marked(this, mark))
        return;
    marks |= mark;
    // The result tells the loop below whether to go on: false once the stack has reached the
    // limit, true in the other cases, including an edge that was skipped.
    auto visit = [&](incidence_entry* e, d_node* d, g_node* far) -> bool {
        if (d == came_from)
            return true;
        if (open && !is_open(d))
            return true;
        int rigid = d->is_rigid_link();
        // In the open walk a rigid link hidden on both sides no longer holds the two nodes
        // together. It is not crossed, but goes through the tests below like an ordinary edge and
        // may be pushed.
        if (rigid && open && e->hidden && e->partner->hidden)
            rigid = 0;
        // A limit of zero or less means no limit. The count compared is that of the whole stack,
        // so entries the caller had on it beforehand use up part of the limit.
        if (rigid && (limit <= 0 || stack.count() < limit)) {
            far->collect_edges(open, d_type1, d_type2, stack, limit, d, mark);
            return true;
        }
        if (same_identical_label(far))
            return true;
        // A negative first code switches the filter off and the second code is then ignored.
        // Otherwise either code passes, which is why callers wanting one type give it twice.
        if (d_type1 >= 0 && d->d_type != d_type1 && d->d_type != d_type2)
            return true;
        stack.push(e);
        return !(limit > 0 && stack.count() >= limit);
    };
    bool go = true;
    // The open argument doubles as the choice of entries: the open walk sees hidden entries too
    // and sifts them with is_open, while the plain walk sees active entries and does not look at
    // status.
    for_d_entries(this, open, [&](incidence_entry* e, d_node* d, g_node* far) {
        if (go)
            go = visit(e, d, far);
    });
}

namespace {

// Runs a marked collection and clears its marks from every node it reached.
template <class F>
void with_walk_mark(g_node* start, F f)
{
    node_mark mark;
    // Without a mark the collection is not run at all and the caller's stack is left as it was,
    // which looks the same as finding no edges.
    if (!mark.held())
        return;
    f(mark.bit());
    // The walk marked exactly the nodes it reached over rigid links.
    start->clear_mark_through_rigid(mark.bit());
    mark.release();
}

}  // namespace

void g_node::collect_foreign_edges(pointer_stack& stack, d_node* came_from)
{
    with_walk_mark(this, [&](std::uint32_t m) { collect_edges(0, -1, -1, stack, 0, came_from, m); });
}

void g_node::collect_edges_of_type(int d_type, pointer_stack& stack, d_node* came_from)
{
    with_walk_mark(this, [&](std::uint32_t m) { collect_edges(0, d_type, d_type, stack, 0, came_from, m); });
}

void g_node::collect_edges_of_types_limited(int d_type1, int d_type2, pointer_stack& stack, int limit,
                                            d_node* came_from)
{
    with_walk_mark(this, [&](std::uint32_t m) { collect_edges(0, d_type1, d_type2, stack, limit, came_from, m); });
}

void g_node::collect_open_edges(pointer_stack& stack, d_node* came_from)
{
    with_walk_mark(this, [&](std::uint32_t m) { collect_edges(1, -1, -1, stack, 0, came_from, m); });
    // The open walk may have crossed links whose one entry is hidden: clear those too.
}

void g_node::collect_open_edges_of_type(int d_type, pointer_stack& stack, d_node* came_from)
{
    with_walk_mark(this, [&](std::uint32_t m) { collect_edges(1, d_type, d_type, stack, 0, came_from, m); });
}

void g_node::collect_open_edges_of_types(int d_type1, int d_type2, pointer_stack& stack, d_node* came_from)
{
    with_walk_mark(this, [&](std::uint32_t m) { collect_edges(1, d_type1, d_type2, stack, 0, came_from, m); });
}

// Marks the nodes joined to this one by rigid links and leaves them marked.
// clear_mark_through_rigid with the same bit undoes it, provided the links have not changed in
// between. A link is crossed when at least one of its two sides is active.
void g_node::set_mark_through_rigid(std::uint32_t mark, d_node* came_from)
{
    if (marked(this, mark))
        return;
    marks |= mark;
    for_rigid_d_entries(this, 1, [&](incidence_entry* e, d_node* d, g_node* far) {
        if (d != came_from && d->is_rigid_link() && (!e->hidden || !e->partner->hidden))
            far->set_mark_through_rigid(mark, d);
    });
}

void g_node::clear_mark_through_rigid(std::uint32_t mark, d_node* came_from)
{
    // Clearing follows the marks themselves: an unmarked node ends the branch, which also stops
    // cycles. A marked node that can be reached only through unmarked ones would keep its mark.
    if (!marked(this, mark))
        return;
    marks &= ~mark;
    // Over every rigid link with an active side, so the clearing reaches every
    // node a walk over active or open links marked.
    for_rigid_d_entries(this, 1, [&](incidence_entry* e, d_node* d, g_node* far) {
        if (d != came_from && d->is_rigid_link() && (!e->hidden || !e->partner->hidden))
            far->clear_mark_through_rigid(mark, d);
    });
}

// Region exits: pass one marks and pushes, pass two clears.
void g_node::region_exits(int open, int selector, int d_type, pointer_stack& stack, std::uint32_t mark, int clear)
{
    // The region is what can be reached over active constraints that accept the selector. The
    // clearing pass retraces those constraints from the same start, so nothing may change them
    // between the two passes; it pushes nothing.
    if (clear) {
        if (!marked(this, mark))
            return;
        marks &= ~mark;
        for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
            if (d->accepts(selector))
                far->region_exits(open, selector, d_type, stack, mark, 1);
        });
        return;
    }
    if (marked(this, mark))
        return;
    marks |= mark;
    // An exit is an edge whose constraint does not accept the selector and whose far node has no
    // mark at this point. A negative d_type lets every code through.
    auto push_exit = [&](incidence_entry* e, d_node* d, g_node* far) {
        if (marked(far, mark) || d->accepts(selector))
            return;
        if (open && !is_open(d))
            return;
        if (d_type >= 0 && d->d_type != d_type)
            return;
        stack.push(e);
    };
    // With open set, exits are sought among hidden entries as well, but the region itself grows
    // over active entries in both variants.
    for_d_entries(this, open, push_exit);
    for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        if (d->accepts(selector))
            far->region_exits(open, selector, d_type, stack, mark, 0);
    });
}

namespace {

template <class F>
void two_pass(F f)
{
    node_mark mark;
    if (!mark.held())
        return;
    // The same bit serves both calls: with clear 0 the walk sets it and pushes, with clear 1 it
    // removes it. If no mark is free, neither runs and nothing is pushed.
    f(mark.bit(), 0);
    f(mark.bit(), 1);
    mark.release();
}

}  // namespace

void g_node::collect_region_exits(int selector, pointer_stack& stack)
{
    two_pass([&](std::uint32_t m, int clear) { region_exits(0, selector, -1, stack, m, clear); });
}

void g_node::collect_region_exits_of_type(int selector, int d_type, pointer_stack& stack)
{
    two_pass([&](std::uint32_t m, int clear) { region_exits(0, selector, d_type, stack, m, clear); });
}

void g_node::collect_open_region_exits(int selector, pointer_stack& stack)
{
    two_pass([&](std::uint32_t m, int clear) { region_exits(1, selector, -1, stack, m, clear); });
}

void g_node::collect_open_region_exits_of_type(int selector, int d_type, pointer_stack& stack)
{
    two_pass([&](std::uint32_t m, int clear) { region_exits(1, selector, d_type, stack, m, clear); });
}

// Rigid structures

void g_node::collect_rigid_marked(pointer_stack& nodes, pointer_stack* entries, std::uint32_t mark, d_node* from)
{
    // The mark is set without a test here, as the test is made on the far node before each step.
    // One entry is pushed for each node newly reached, so the entries form a tree: three nodes
    // linked in a triangle give three nodes and two entries, the closing link being left out.
    marks |= mark;
    nodes.push(this);
    for_rigid_d_entries(this, 0, [&](incidence_entry* e, d_node* d, g_node* far) {
        if (d == from || !d->is_rigid_link() || marked(far, mark))
            return;
        if (entries)
            entries->push(e);
        far->collect_rigid_marked(nodes, entries, mark, d);
    });
}

void g_node::collect_rigid(pointer_stack& nodes, pointer_stack* entries, d_node* came_from)
{
    node_mark mark;
    if (!mark.held()) {
        nodes.push(this);
        return;
    }
    // The caller's stack may already hold nodes. Depth 0 is the top, so the loop covers just the
    // new ones: with 2 nodes before and 5 after, depths 0 to 2 are cleared and the older two are
    // not touched.
    int first = nodes.count();
    collect_rigid_marked(nodes, entries, mark.bit(), came_from);
    for (int i = 0; i < nodes.count() - first; ++i) {
        void* p = nullptr;
        nodes.get(p, i);
        static_cast<g_node*>(p)->marks &= ~mark.bit();
    }
    mark.release();
}

void g_node::collect_rigid_set(std::uint32_t mark, pointer_stack* stack)
{
    // The stack argument also selects the pass: with a stack the nodes are marked and gathered,
    // with null the marks are cleared. Callers make both calls with one bit, and must do so before
    // they alter the constraints the walk follows.
    if (stack) {
        if (marked(this, mark))
            return;
        stack->push(this);
        marks |= mark;
    } else {
        if (!marked(this, mark))
            return;
        marks &= ~mark;
    }
    for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        if (d->both_ends_simple())
            far->collect_rigid_set(mark, stack);
    });
}

void g_node::collect_second_list_entries(pointer_stack& stack, d_node* came_from)
{
    pointer_stack nodes;
    collect_rigid(nodes, nullptr, came_from);
    // The node at the greatest depth is this one, so counting down pushes its own entries first
    // and then those of the other rigid nodes in the order they were gathered.
    for (int i = nodes.count() - 1; i >= 0; --i) {
        void* p = nullptr;
        nodes.get(p, i);
        for_each_active_entry(static_cast<g_node*>(p)->second_incidence.get(),
                              [&](incidence_entry* e) { stack.push(e); });
    }
}

// Joining and finding

d_node* g_node::find_joining_constraint(g_node* other, int both_ways)
{
    node_mark mine;
    node_mark theirs;
    d_node* found = nullptr;
    // Two separate marks are needed because both groups of nodes are marked at once, and the
    // search has to tell which group a far node belongs to. If either mark is missing the answer
    // is null.
    if (mine.held() && theirs.held()) {
        pointer_stack a;
        pointer_stack b;
        collect_linked_nodes(a, mine.bit(), 1, 0);
        other->collect_linked_nodes(b, theirs.bit(), 1, 0);
        auto search = [&](pointer_stack& from, std::uint32_t target) {
            for (int i = 0; i < from.count() && !found; ++i) {
                void* p = nullptr;
                from.get(p, i);
                for_active_d(static_cast<g_node*>(p), [&](incidence_entry*, d_node* d, g_node* far) {
                    if (!found && marked(far, target))
                        found = d;
                });
            }
        };
        search(a, theirs.bit());
        // The first search looks at entries active on this node's side. Searching from the other
        // group as well finds a constraint whose entry is hidden here but active there.
        if (!found && both_ways)
            search(b, mine.bit());
        clear_stacked(a, mine.bit());
        clear_stacked(b, theirs.bit());
    }
    mine.release();
    theirs.release();
    return found;
}

g_node* g_node::find_point_marked(std::uint32_t mark, int clear)
{
    // Both passes share the walk, with the mark test reversed: the first stops at marked nodes,
    // the second at unmarked ones.
    if (clear ? !marked(this, mark) : marked(this, mark))
        return nullptr;
    if (clear)
        marks &= ~mark;
    else
        marks |= mark;
    g_node* found = !clear && kind() == ZEM_POINT ? this : nullptr;
    for_all_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        // The finding pass stops branching out once it has a point. The clearing pass must not
        // stop, since it has to visit all the nodes that were marked, and it returns null.
        if (found && !clear)
            return;
        if (d->accepts(1)) {
            g_node* f = far->find_point_marked(mark, clear);
            if (!found)
                found = f;
        }
    });
    return found;
}

g_node* g_node::find_point_through_identical()
{
    node_mark mark;
    if (!mark.held())
        return kind() == ZEM_POINT ? this : nullptr;
    // The first call supplies the answer; the second is made for its effect on the marks and its
    // result is dropped.
    g_node* found = find_point_marked(mark.bit(), 0);
    find_point_marked(mark.bit(), 1);
    mark.release();
    return found;
}

g_node* g_node::find_identical_partner()
{
    node_mark mark;
    if (!mark.held())
        return nullptr;
    pointer_stack visited;
    struct walker {
        std::uint32_t bit;
        pointer_stack& visited;
        g_node* run(g_node* n, d_node* from)
        {
            n->marks |= bit;
            visited.push(n);
            g_node* found = nullptr;
            for_active_d(n, [&](incidence_entry*, d_node* d, g_node* far) {
                if (found || d == from || marked(far, bit) || !d->accepts(1))
                    return;
                // The start node is not tested, so the answer is a different node even when this
                // one is a point itself. A point found here ends the search before it is marked,
                // so it need not be on the visited stack.
                found = far->kind() == ZEM_POINT ? far : run(far, d);
            });
            return found;
        }
    } w{mark.bit(), visited};
    g_node* found = w.run(this, nullptr);
    clear_stacked(visited, mark.bit());
    mark.release();
    return found;
}

namespace {

// What a walk from start reaches, in order: start, then for each node reached
// its active constraints and the nodes beyond them. The walk goes on past a
// reached node only when it is neither fixed nor frozen (start is always
// expanded), and never enters skip nor lists its constraints.
struct reached_items {
    std::vector<g_node*> nodes;
    std::vector<constraint_node*> constraints;
    std::unordered_set<const g_node*> node_set;
    std::unordered_set<const constraint_node*> constraint_set;
};

void reach_from(g_node* start, g_node* skip, reached_items& out)
{
    out.nodes.push_back(start);
    out.node_set.insert(start);
    // The node list serves as the queue, so nodes come out nearest first. The loop uses an index
    // because push_back inside it may move the vector's storage and would invalidate an iterator.
    for (std::size_t i = 0; i < out.nodes.size(); ++i) {
        g_node* n = out.nodes[i];
        if (i > 0 && (n->is_fixed() || n->is_frozen()))
            continue;
        for_each_active_entry(n->incidence.get(), [&](incidence_entry* e) {
            g_node* far = e->partner ? e->partner->node() : nullptr;
            if (!far || far == skip || !e->constraint)
                return;
            // The constraint is recorded before the far node is checked for being new, so a
            // constraint that closes a loop between two known nodes is listed too. Each set keeps
            // its list free of duplicates.
            if (out.constraint_set.insert(e->constraint).second)
                out.constraints.push_back(e->constraint);
            if (out.node_set.insert(far).second)
                out.nodes.push_back(far);
        });
    }
}

}  // namespace

g_node::reachable_item g_node::find_common_reachable(g_node* other, int flag, g_node* skip)
{
    reachable_item found;
    // A missing other node, or a start that is also the node to skip, gives an item with neither
    // member filled in here.
    if (!other || this == skip || other == skip)
        return found;
    reached_items mine, theirs;
    reach_from(this, skip, mine);
    reach_from(other, skip, theirs);
    // The flag picks what is looked for, a shared constraint or a shared node. Both loops follow
    // the order of discovery from other, so the match nearest to it wins; if other can be reached
    // from this node, other itself is the node returned.
    if (flag) {
        for (constraint_node* c : theirs.constraints)
            if (mine.constraint_set.count(c)) {
                found.constraint = c;
                break;
            }
    } else {
        for (g_node* n : theirs.nodes)
            if (mine.node_set.count(n)) {
                found.node = n;
                break;
            }
    }
    return found;
}

namespace {

// A bound variable joins the chain with the constraints it is bound to.
void add_variable_with_constraints(node_collection& out, v_node* v)
{
    // A variable already collected ends the work here, so its constraints are gone through once
    // even when several chain constraints refer to it.
    if (!v || !out.nodes.push_unique(v))
        return;
    for_each_active_entry(v->incidence.get(), [&](incidence_entry* e) {
        if (e->constraint)
            out.add_constraint(e->constraint);
    });
}

// A symmetry member edge (the owner entry's node is a chain node too).
int is_member_edge(const d_node* d) { return d->d_type == 16; }

}  // namespace

// Follows a chain of constraints from node to node, keeping count of the freedoms used. It returns
// 1 if the chain holds and 0 when it closes on itself, forks or uses too many freedoms. What was
// added to out before a failure stays there.
int g_node::collect_dof_chain(node_collection& out, int selector, int start, d_node* came_from)
{
    // Nodes of these sorts end the chain successfully: they are noted as boundary and their own
    // constraints are not examined.
    if (owner_node() || kind() == ZEM_SET || is_fixed() || is_frozen()) {
        out.add_boundary_node(this);
        return 1;
    }
    // Meeting a node that is already in the collection means the chain has come back on itself,
    // which counts as failure.
    if (!out.nodes.push_unique(this))
        return 0;
    const int end = freedoms;
    int count = start;
    int pending = 0;
    // Just the node the walk starts from has no came_from. There, freedoms taken by angular
    // constraints are held apart in pending instead of going straight into count.
    bool first = came_from == nullptr;
    std::vector<incidence_entry*> entries;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) { entries.push_back(e); });
    int continuing = 0;
    for (incidence_entry* e : entries) {
        d_node* c = e->constraint ? e->constraint->as_d_node() : nullptr;
        g_node* p = e->partner ? e->partner->node() : nullptr;
        if (!c || c->is_protected() || !p)
            continue;
        // A constraint that fails the label test, or whose far node is fixed or frozen, is charged
        // to this node. The others are links along the chain and take nothing here.
        if (!c->test_labels(selector) || p->is_fixed() || p->is_frozen()) {
            // c takes freedoms from this node.
            if (end <= 0 || c->variable_link || is_member_edge(c)) {
                if (first) {
                    count += pending;
                    if (count > end)
                        return 0;
                    first = false;
                }
            } else {
                const int f = c->freedom_count();
                if (first && c->is_angular())
                    pending += f;
                else
                    count += f;
                // Once an angular constraint has been seen on the starting node, an oriented node
                // must keep one freedom back for it. With 2 freedoms and pending at 1, a count of
                // 1 passes, but 2 exceeds 2 - 1 and fails, though it would pass without the
                // angular one.
                if (first && pending > 0 && count > end - (is_oriented() ? 1 : 0))
                    return 0;
                if (count > end)
                    return 0;
            }
            out.add_boundary_node(p);
            if (p->kind() == 8) {
                if (g_node* axis = c->axis_node())
                    out.add_boundary_node(axis);
                if (g_node* partner = c->mirror_partner(p))
                    out.add_boundary_node(partner);
            }
            if (c->variable_link)
                add_variable_with_constraints(out, c->variable());
        } else if (c->variable_link && c->first_entry == e) {
            add_variable_with_constraints(out, c->variable());
        }
        // A node with freedoms may have one constraint leading on, apart from the one the walk
        // came by; a second makes a fork and fails. Nodes with no freedoms are exempt.
        if (end > 0 && c != came_from && c->test_by_kind(selector) && ++continuing > 1)
            return 0;
        out.add_constraint(c);
        if (is_member_edge(c))
            if (g_node* owner = c->first_member())
                out.nodes.push_unique(owner);
    }
    // The total is carried on from the two-ended constraints to the second list, where each
    // constraint without a variable takes one freedom. With 2 freedoms and a count of 1, one such
    // constraint gives 2 and passes, a second gives 3 and fails.
    int i = count;
    bool over = false;
    for_each_active_entry(second_incidence.get(), [&](incidence_entry* e) {
        constraint_node* c = e->constraint;
        if (!c || over)
            return;
        out.add_constraint(c);
        if (c->variable_link) {
            add_variable_with_constraints(out, c->variable());
        } else if (end > 0 && ++i > end) {
            // A return inside the lambda would leave just that call, so the flag carries the
            // failure out to the method.
            over = true;
        }
    });
    if (over)
        return 0;
    // The walk moves on only after this node has passed all its own checks. The next node starts
    // from i, so freedoms used so far count against it as well.
    for (incidence_entry* e : entries) {
        d_node* c = e->constraint ? e->constraint->as_d_node() : nullptr;
        g_node* p = e->partner ? e->partner->node() : nullptr;
        if (c && p && c != came_from && !c->is_protected() && c->test_by_kind(selector) &&
            !p->collect_dof_chain(out, selector, i, c))
            return 0;
    }
    return 1;
}

g_node* g_node::common_coincident_line(g_node* other)
{
    pointer_stack mine;
    pointer_stack theirs;
    collect_edges_of_type(ZEM_COINCIDENT, mine);
    other->collect_edges_of_type(ZEM_COINCIDENT, theirs);
    for (int i = mine.count() - 1; i >= 0; --i) {
        void* p = nullptr;
        mine.get(p, i);
        auto* e = static_cast<incidence_entry*>(p);
        g_node* line = e->partner->node();
        if (!line || line->kind() != ZEM_LINE)
            continue;
        for (int j = theirs.count() - 1; j >= 0; --j) {
            void* q = nullptr;
            theirs.get(q, j);
            g_node* far = static_cast<incidence_entry*>(q)->partner->node();
            // Lines are compared by label, so two separate line nodes with the same label count as
            // common. The node returned is the one found from this side.
            if (far && far->identical_label == line->identical_label)
                return line;
        }
    }
    return nullptr;
}

int g_node::find_path_to(g_node* target, int selector, pointer_stack& stack, std::uint32_t mark, d_node* came_from)
{
    if (marked(this, mark))
        return 0;
    marks |= mark;
    int found = 0;
    for_all_d(this, [&](incidence_entry* e, d_node* d, g_node* far) {
        if (found || d == came_from)
            return;
        if (e->hidden && e->partner->hidden)
            return;
        if (d->is_protected() || !d->accepts(selector))
            return;
        // The constraint is pushed before the step and popped if the step leads nowhere. On
        // success the stack holds the path in order with the last constraint on top; on failure it
        // is back to its earlier depth.
        stack.push(d);
        if (far == target || far->find_path_to(target, selector, stack, mark, d)) {
            found = 1;
            return;
        }
        void* popped = nullptr;
        stack.pop(popped);
    });
    // The mark is taken off on the way out, so it covers just the nodes of the path being tried. A
    // node left by one branch can be entered again by another.
    marks &= ~mark;
    return found;
}

g_node* g_node::find_fixed_through(int selector, std::uint32_t mark)
{
    // The fixed test comes before the mark test, so a fixed node ends the search without ever
    // being marked. The caller provides the bit, and it is clear again on return.
    if (is_fixed())
        return this;
    if (marked(this, mark))
        return nullptr;
    marks |= mark;
    g_node* found = nullptr;
    for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        if (!found && d->accepts(selector))
            found = far->find_fixed_through(selector, mark);
    });
    marks &= ~mark;
    return found;
}

int g_node::has_angular_constraint_to(g_node* other)
{
    int found = 0;
    for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        if (far == other && d->is_angular())
            found = 1;
    });
    return found;
}

r_node* g_node::radius_group_link()
{
    r_node* found = nullptr;
    for_each_active_entry(second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint->as_r_node();
        if (!found && r && r->radius_member)
            found = r;
    });
    return found;
}

// Parallel classes inside rigid sets

int g_node::collect_redundant_parallels(pointer_stack& stack, d_node* came_from)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    int count = 0;
    pointer_stack visited;
    struct walker {
        pointer_stack& stack;
        pointer_stack& visited;
        std::uint32_t bit;
        int& count;
        void run(g_node* n, d_node* from)
        {
            n->marks |= bit;
            visited.push(n);
            for_active_d(n, [&](incidence_entry* e, d_node* d, g_node* far) {
                if (d == from || !n->same_identical_label(far))
                    return;
                // Both ends of a parallel may be visited, so it is pushed from its first entry's
                // side alone and appears on the stack once. Such a parallel is not crossed; the
                // walk goes on over other constraints with simple ends between nodes of one
                // identical label.
                if (d->d_type == ZEM_PARALLEL && d->is_not_main() && d->first_entry == e) {
                    stack.push(e);
                    ++count;
                } else if (d->both_ends_simple() && !marked(far, bit)) {
                    run(far, d);
                }
            });
        }
    } w{stack, visited, mark.bit(), count};
    w.run(this, came_from);
    clear_stacked(visited, mark.bit());
    mark.release();
    return count;
}

int g_node::mark_parallel_class(std::uint32_t mark, int clear, d_node* came_from)
{
    if (clear)
        marks &= ~mark;
    else
        marks |= mark;
    int cycle = 0;
    for_all_d(this, [&](incidence_entry* e, d_node* d, g_node* far) {
        if (d == came_from)
            return;
        // Hidden entries are passed over unless the constraint is protected, so a protected
        // parallel still ties its lines together while hidden.
        if (e->hidden && !d->is_protected())
            return;
        if (d->d_type != ZEM_PARALLEL && d->d_type != ZEM_PERPENDICULAR)
            return;
        if (d->is_ring_member())
            return;
        // The far node being already in the state this pass is setting means it was reached by
        // another route, so a cycle is reported. The perpendiculars followed here join lines to
        // the class just as parallels do.
        if (clear ? !marked(far, mark) : marked(far, mark)) {
            cycle = 1;
            return;
        }
        cycle |= far->mark_parallel_class(mark, clear, d);
    });
    return cycle;
}

int g_node::link_parallel_classes(node_list* constraints)
{
    node_mark mark;
    if (!mark.held())
        return 0;
    pointer_stack set;
    collect_rigid_set(mark.bit(), &set);
    // The marks are removed at once, before new constraints are added, because the second call has
    // to find the same links as the first.
    collect_rigid_set(mark.bit(), nullptr);
    int added = 0;
    if (set.count() > 1) {
        node_mark classes;
        if (classes.held()) {
            // The stack's bottom entry is the first gathered node.
            std::vector<g_node*> nodes;
            for (int i = set.count() - 1; i >= 0; --i) {
                void* p = nullptr;
                set.get(p, i);
                nodes.push_back(static_cast<g_node*>(p));
            }
            nodes[0]->mark_parallel_class(classes.bit(), 0);
            // On entry to each round all earlier nodes carry the class mark, so nodes[i - 1] is a
            // valid anchor for a new parallel. With classes {0, 2}, {1} and {3}, node 1 is tied to
            // 0, node 2 is skipped, node 3 is tied to 2, and the result is 2.
            for (std::size_t i = 1; i < nodes.size(); ++i) {
                if (marked(nodes[i], classes.bit()))
                    continue;
                nodes[i]->add_d(nodes[i - 1], ZEM_PARALLEL, constraints, nullptr, 1);
                ++added;
                nodes[i]->mark_parallel_class(classes.bit(), 0);
            }
            // One call clears everything connected to its start, so most later nodes may be
            // unmarked by then. The test matters, since the walk would otherwise run on from nodes
            // already cleared.
            for (g_node* n : nodes)
                if (marked(n, classes.bit()))
                    n->mark_parallel_class(classes.bit(), 1);
        }
        classes.release();
    }
    mark.release();
    return added;
}

void g_node::number_depth(int depth)
{
    // An ordinal of 0 means not yet numbered. A node keeps the smaller depth: one numbered 2
    // ignores a visit at 3, while one numbered 3 takes 2 and passes the better value on. This is
    // also what ends the walk on cycles.
    if (ordinal != 0 && ordinal <= depth)
        return;
    if (drag_data && drag_data->state != 0) {
        depth = 1;
    } else if (depth > 1) {
        int valued = 0;
        for_active_d(this, [&](incidence_entry*, d_node* d, g_node*) { valued |= is_valued_type(d->d_type); });
        if (valued)
            depth = 1;
    }
    ordinal = depth;
    for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        switch (d->d_type) {
        case ZEM_DISTANCE:
        case ZEM_ANGLE:
            far->number_depth(depth);
            break;
        case ZEM_PARALLEL:
        case ZEM_PERPENDICULAR:
        case ZEM_SYMMETRIC:
        case ZEM_EQUAL_RADIUS:
        case 16:
        case 17:
        case 19:
        case 20:
            break;
        case ZEM_COINCIDENT:
            // A rigid link adds no depth. From depth 1 the far node is visited at 1 across a rigid
            // coincidence and at 2 across any other, and may still drop to 1 by the rules above.
            far->number_depth(d->is_rigid_link() ? depth : depth + 1);
            break;
        default:
            far->number_depth(depth + 1);
        }
    });
}

// Consolidation inside rigid sets

void g_node::consolidate_rigid_set(int flag)
{
    const int k = kind();
    if (k == ZEM_POINT || k == ZEM_CIRCLE || k == geometry_type_circle_variant) {
        node_mark mark;
        if (mark.held())
            consolidate_radius_groups(mark.bit());
        mark.release();
    } else if (k == ZEM_LINE) {
        consolidate_parallel_links(flag);
    }
}

void g_node::consolidate_radius_groups(std::uint32_t mark, d_node* came_from)
{
    if (marked(this, mark))
        return;
    marks |= mark;
    const int k = kind();
    // Rigid nodes are handled together from the first one reached, so a circle entered over a
    // rigid link is not processed again.
    if ((k == ZEM_CIRCLE || k == geometry_type_circle_variant) && !(came_from && came_from->is_rigid_link())) {
        pointer_stack nodes;
        collect_rigid(nodes, nullptr);
        if (nodes.count() > 1) {
            auto one_ended = [](g_node* g) { return g->second_incidence ? g->second_incidence->active_count : 0; };
            auto group_of = [](g_node* g) -> radius_group_node* {
                r_node* link = g->radius_group_link();
                return link ? link->radius_group() : nullptr;
            };
            // Depth 0 is the last node gathered.
            g_node* keeper = nullptr;
            // The keeper is the node that stays in its radius group. Preference goes to one with
            // at least two active second-list entries or a group of three or more members; failing
            // that, the next loop takes the earliest gathered node that has a group.
            for (int i = 0; i < nodes.count() && !keeper; ++i) {
                g_node* g = nullptr;
                nodes.get(g, i);
                radius_group_node* group = group_of(g);
                if (one_ended(g) >= 2 || (group && group->group_member_count() >= 3))
                    keeper = g;
            }
            for (int i = nodes.count() - 1; i >= 0 && !keeper; --i) {
                g_node* g = nullptr;
                nodes.get(g, i);
                if (group_of(g))
                    keeper = g;
            }
            for (int i = nodes.count() - 1; i >= 0; --i) {
                g_node* g = nullptr;
                nodes.get(g, i);
                // A node with more than one such entry keeps its membership even when it is not
                // the keeper. If no node has a group there is no keeper, and nothing is dropped.
                if (g == keeper || one_ended(g) > 1)
                    continue;
                if (r_node* link = g->radius_group_link())
                    if (radius_group_node* group = link->radius_group())
                        group->drop_member(link);
            }
        }
    }
    std::vector<std::pair<d_node*, g_node*>> next;
    for_active_d(this, [&](incidence_entry*, d_node* d, g_node* far) {
        if (d != came_from && d->both_ends_simple())
            next.emplace_back(d, far);
    });
    for (auto& [d, far] : next)
        far->consolidate_radius_groups(mark, d);
    marks &= ~mark;
}

void g_node::consolidate_parallel_links(int flag)
{
    if (kind() != ZEM_LINE)
        return;
    node_mark mark;
    if (!mark.held())
        return;
    pointer_stack set;
    collect_rigid_set(mark.bit(), &set);
    collect_rigid_set(mark.bit(), nullptr);
    mark.release();
    if (set.count() <= 1)
        return;
    // Redundant parallels are gathered first and erased after the walk is over, because the walk
    // holds pointers to their entries. Linking comes last, so classes that the erasing has split
    // are joined again.
    if (!flag) {
        pointer_stack redundant;
        if (collect_redundant_parallels(redundant))
            for (int i = 0; i < redundant.count(); ++i) {
                incidence_entry* e = nullptr;
                redundant.get(e, i);
                e->constraint->erase();
            }
    }
    system_core* core = system();
    // Without a system there is no list to put new constraints in, so linking is skipped;
    // parallels erased above stay erased.
    if (!core)
        return;
    link_parallel_classes(&core->internal_d_node_list);
    if (flag && members && members[0])
        members[0]->link_parallel_classes(&core->internal_d_node_list);
}

namespace {

// The node's grouped distances to other identical classes, in list order.
template <class F>
void for_grouped_distances(g_node* n, F f)
{
    for_active_d(n, [&](incidence_entry*, d_node* d, g_node* far) {
        if (d->d_type == ZEM_DISTANCE && d->distance_group_link() && !far->same_identical_label(n))
            f(d, far);
    });
}

}  // namespace

int g_node::has_grouped_distance()
{
    int found = 0;
    for_grouped_distances(this, [&](d_node*, g_node*) { found = 1; });
    return found;
}

d_node* g_node::grouped_distance_to(g_node* g)
{
    d_node* found = nullptr;
    for_grouped_distances(this, [&](d_node* d, g_node* far) {
        // The match is by identical label, so g may be any node of the far node's class. The first
        // match in list order is taken, and a null g gives null.
        if (!found && g && far->same_identical_label(g))
            found = d;
    });
    return found;
}

g_node* g_node::grouped_distance_partner(g_node* a, g_node* b)
{
    d_node* mine = grouped_distance_to(a);
    if (!mine || !b)
        return nullptr;
    g_node* found = nullptr;
    for_grouped_distances(b, [&](d_node* d, g_node* far) {
        // Leaving out mine matters when b is an end of that same distance, which would otherwise
        // be found again from its other side. If this–a and b–c are in one group, the answer is c.
        if (!found && d != mine && d->distance_group_link() == mine->distance_group_link())
            found = far;
    });
    return found;
}

int g_node::same_distance_group(g_node* a, g_node* b, g_node* c)
{
    d_node* mine = grouped_distance_to(a);
    d_node* theirs = b ? b->grouped_distance_to(c) : nullptr;
    // The group links are non-null here, since the grouped distance search accepts no others. Both
    // calls may also find one and the same constraint, which counts as the same group.
    return mine && theirs && mine->distance_group_link() == theirs->distance_group_link();
}

int g_node::distance_group_number(g_node* g)
{
    d_node* mine = grouped_distance_to(g);
    // Zero stands for having no grouped distance to g.
    return mine ? mine->distance_group_link()->group_number : 0;
}

// The kinds of merge pass: which constraints count as edges, which nodes and
// pairs may be cut, what a split component records about its pair, and the
// per-class decomposition of the reference-class pass.

#include "analysis/merge_pass3.h"

#include "analysis/merge_graph3.h"
#include "interface/zem3_codes.h"
#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/incidence_entry3.h"
#include "model/node_mark3.h"
#include "model/pointer_stack3.h"
#include "model/set_g_node3.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

bool is_line_like(const g_node* g)
{
    return g->has_kind(axis_line_kinds3);
}

bool is_directed(const g_node* g)
{
    return g->has_kind(directed_kinds3);
}

// Both ends active members of one set.
bool inside_one_set(d_node* d)
{
    return d->common_active_set() != nullptr;
}

// Real constraints of a bond: 1 only positional, 2 only angular, 3 both, 0 none
// (0 for any other component).
int constraint_mix(const merge_candidate3* c)
{
    // A null candidate counts as 0, so mix_of can be asked about a component or parent that is
    // absent.
    if (!c || c->type != merge_candidate3::bond)
        return 0;
    int mix = 0;
    // Virtual edges and edges without an entry say nothing about constraints and are passed over.
    // The rest are OR-ed as bits, so one distance (1) and one angle (2) on the same bond give 3.
    for (const merge_edge3* e : c->edges)
        if (!e->is_virtual() && e->entry)
            mix |= e->entry->constraint->is_angular() ? 2 : 1;
    return mix;
}

// The component's own mix wins, and the other candidate is read only when it is 0. With 1 for c
// and 2 for p the result is 1; the two are not merged into 3.
int mix_of(const merge_candidate3* c, const merge_candidate3* p)
{
    const int m = constraint_mix(c);
    return m ? m : constraint_mix(p);
}

// Without freedom of its own (or in a determined set).
bool known(const g_node* g)
{
    return g->dof() == 0;
}

}  // namespace

// Gives 0 only for two line-like nodes that are not both without freedom, are neither in one rigid
// class nor in paired classes, and have no real constraint in either bond. Any one of the listed
// conditions is enough for 1.
int merge_pass3_a::attachment_flag(const merge_candidate3* c, const merge_candidate3* p, g_node* a, g_node* b) const
{
    if (plane_pair_unrelated(a, b) || (known(a) && known(b)) || !is_line_like(a) || !is_line_like(b) ||
        a->classes_paired(*b) || a->same_rigid_class(*b) || mix_of(c, p) != 0)
        return 1;
    return 0;
}

int merge_pass3_b::accepts_constraint(d_node* d)
{
    if (d->status() == 0)
        return 0;
    // A positional constraint counts as an edge wherever its ends lie. An angular one counts only
    // when both ends are active members of a common set.
    return !d->is_angular() || inside_one_set(d) ? 1 : 0;
}

int merge_pass3_b::can_cut_pair(g_node* a, g_node* b) const
{
    if (!open_pair(a, b))
        return 0;
    auto pointish = [](const g_node* g) { return g->kind() == ZEM3_POINT || g->has_kind(axis_kinds3); };
    auto any_but_round = [](const g_node* g) {
        return g->kind() == ZEM3_POINT || g->kind() == ZEM3_PLANE || g->has_kind(axis_kinds3);
    };
    const bool pa = a->kind() == ZEM3_PLANE, pb = b->kind() == ZEM3_PLANE;
    if (pa && pb)
        return 0;
    if (pa)
        return pointish(b) ? 1 : 0;
    if (pb)
        return pointish(a) ? 1 : 0;
    // Both plane cases have returned by now, so the test comes down to a point or axis kind on
    // both sides, and swapping a and b does not change the answer.
    return pointish(a) && any_but_round(b) ? 1 : 0;
}

int merge_pass3_b::attachment_flag(const merge_candidate3* c, const merge_candidate3* p, g_node* a, g_node* b) const
{
    // This test has to come first: it answers 0 even for two nodes without freedom, which the next
    // test would turn into 1. Past it remain only pairs with a plane and line-like pairs of
    // different rigid classes.
    if (non_plane_pair_related(a, b))
        return 0;
    if (plane_pair_unrelated(a, b) || (known(a) && known(b)))
        return 1;
    const int mix = mix_of(c, p);
    // Tests whether the positional bit is present; a purely angular bond (2) or one without real
    // constraints (0) gives 0.
    return mix == 1 || mix == 3 ? 1 : 0;
}

// Two planes are compared by rigid class, but a plane and a line-like node by paired classes,
// since their directions are related across kinds. A plane with anything else, such as a point,
// gives 0, as does a pair without a plane.
int merge_pass3_b::plane_pair_unrelated(g_node* a, g_node* b) const
{
    const bool pa = a->kind() == ZEM3_PLANE, pb = b->kind() == ZEM3_PLANE;
    if (pa && pb)
        return a->same_rigid_class(*b) ? 0 : 1;
    if ((pa && is_line_like(b)) || (pb && is_line_like(a)))
        return a->classes_paired(*b) ? 0 : 1;
    return 0;
}

int merge_pass3_b::non_plane_pair_related(g_node* a, g_node* b) const
{
    if (a->kind() == ZEM3_PLANE || b->kind() == ZEM3_PLANE)
        return 0;
    if (is_line_like(a) && is_line_like(b))
        return a->same_rigid_class(*b);
    // At least one node is neither a plane nor line-like, for example a point with a line. Such a
    // pair counts as related without a look at rigid classes.
    return 1;
}

int merge_pass3_b::build_proxies(g_node* g)
{
    const int f = proxy_copy(g, 1);
    return is_directed(g) ? f - 2 : f;
}

int merge_pass3_d::build_proxies(g_node* g)
{
    // The flag for proxy_copy and the reduction by 2 go together and apply only to directed nodes
    // of the reference class. With no reference set, the proxy_copy result is returned unchanged.
    const bool tie = reference_ && is_directed(g) && g->same_rigid_class(*reference_);
    const int f = proxy_copy(g, tie ? 1 : 0);
    return tie ? f - 2 : f;
}

int merge_pass3_d::accepts_constraint(d_node* d)
{
    if (d->status() == 0)
        return 0;
    if (!d->is_angular() || inside_one_set(d))
        return 1;
    // Without a reference there is no class to keep apart, so angular constraints between
    // different sets are accepted too. With one, an angular constraint that touches the reference
    // class at either end is left out of the graph.
    if (!reference_)
        return 1;
    return !d->first_current()->same_rigid_class(*reference_) && !d->second_current()->same_rigid_class(*reference_)
               ? 1
               : 0;
}

int merge_pass3_d::can_cut_at(g_node* g) const
{
    if (!merge_pass3::can_cut_at(g))
        return 0;
    // The mask holds one bit per kind number, so the circle bit can be removed from it. A cut at a
    // single node therefore needs a directed node other than a circle, in the class of the current
    // reference.
    return reference_ && g->has_kind(directed_kinds3 & ~(1 << ZEM3_CIRCLE)) && g->same_rigid_class(*reference_) ? 1
                                                                                                               : 0;
}

int merge_pass3_d::can_cut_pair(g_node* a, g_node* b) const
{
    if (!open_pair(a, b) || !reference_)
        return 0;
    const bool ra = is_directed(a) && a->same_rigid_class(*reference_);
    const bool rb = is_directed(b) && b->same_rigid_class(*reference_);
    if (!ra && !rb)
        return 0;
    // At least one node is known to belong to the reference class here. If both do, a plane on
    // either side rules the pair out, while two lines of that class may still be cut.
    if (ra && rb && a->same_rigid_class(*b) && (a->kind() == ZEM3_PLANE || b->kind() == ZEM3_PLANE))
        return 0;
    return 1;
}

// The piece of s is walked over live constraints and set memberships; for
// each rigid class of directed geometry with more than one member, the class's
// last member met is the reference and the piece is decomposed from its start
// nodes (fixed ones first).
void merge_pass3_d::decompose(g_node* s, std::uint32_t run_mark)
{
    if (!has_live_entry(s)) {
        // A node without live entries is still marked, so it counts as visited for this run
        // although nothing is decomposed.
        s->set_mark(run_mark);
        return;
    }
    const std::vector<g_node*> piece = walk_piece(s, run_mark, [](d_node*) { return true; });
    int highest = 0;
    for (g_node* g : piece)
        if (is_directed(g))
            highest = std::max(highest, static_cast<int>(g->geometry.class_number()));
    if (highest <= 0)
        return;
    std::vector<g_node*> fixed, starts;
    // Both tables are indexed directly by class number and slot 0 stays unused: with a highest
    // class of 3 they have four slots.
    std::vector<int> members(static_cast<std::size_t>(highest) + 1, 0);
    std::vector<g_node*> representative(static_cast<std::size_t>(highest) + 1, nullptr);
    for (g_node* g : piece) {
        (is_fixed_node(g) ? fixed : starts).push_back(g);
        const int k = g->geometry.class_number();
        if (is_directed(g) && k >= 1) {
            ++members[static_cast<std::size_t>(k)];
            representative[static_cast<std::size_t>(k)] = g;
        }
    }
    // The stack's top is its last entry: the fixed nodes go on top.
    starts.insert(starts.end(), fixed.begin(), fixed.end());
    for (int k = 1; k <= highest; ++k) {
        if (members[static_cast<std::size_t>(k)] <= 1)
            continue;
        // Must be set before decompose_starts, because the overridden tests and build_proxies read
        // it during the decomposition.
        reference_ = representative[static_cast<std::size_t>(k)];
        if (!decompose_starts(starts, piece))
            break;
    }
    // Also reached after the early break, so no reference outlives this call and the tests fall
    // back to their behaviour without one.
    reference_ = nullptr;
}

int merge_pass3::has_live_entry(g_node* s)
{
    bool live = false;
    s->incidence().for_each([&](node_link* l) {
        live = live || static_cast<incidence_entry3*>(l)->state != entry_detached;
    });
    return live ? 1 : 0;
}

// Collects what can be reached from s with an explicit stack, using a working mark of its own so
// that nodes already carrying run_mark are still walked. Without a free mark the piece is empty,
// and the decompose methods then find no class or label and return.
std::vector<g_node*> merge_pass3::walk_piece(g_node* s, std::uint32_t run_mark,
                                             const std::function<bool(d_node*)>& accept)
{
    std::vector<g_node*> piece;
    node_mark3 fresh;
    if (!fresh.held())
        return piece;
    std::vector<g_node*> todo{s};
    while (!todo.empty()) {
        g_node* g = todo.back();
        todo.pop_back();
        // A node can be pushed several times before its turn comes, so the mark is tested on
        // removal and each node enters the piece once.
        if (g->has_mark(fresh.bit()))
            continue;
        g->set_mark(fresh.bit());
        g->set_mark(run_mark);
        piece.push_back(g);
        g->incidence().for_each([&](node_link* l) {
            auto* e = static_cast<incidence_entry3*>(l);
            if (e->constraint->status() != 0 && accept(e->constraint))
                todo.push_back(d_node::far_end(e));
        });
        // Reaching a set or one of its members brings in the set node and the members its iterator
        // yields, whether or not constraints link them.
        set_g_node3* set = g->as_set() ? g->as_set() : g->owning_set();
        if (set) {
            todo.push_back(set);
            set_member_iterator3 it(set);
            for (g_node* m = it.first(); m; m = it.next())
                todo.push_back(m);
        }
    }
    for (g_node* g : piece)
        g->clear_mark(fresh.bit());
    return piece;
}

int merge_pass3::decompose_starts(const std::vector<g_node*>& starts, const std::vector<g_node*>& piece)
{
    node_mark3 pieces;
    if (!pieces.held())
        return 0;
    // Runs backwards, so the nodes placed at the end of starts go first. Nodes of the reference
    // body are never a start.
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        if (!(*it)->has_mark(pieces.bit()) && !is_reference_node(*it))
            merge_pass3::decompose(*it, pieces.bit());
    // The same piece is decomposed again for the next class or label, which must find its nodes
    // unmarked.
    for (g_node* g : piece)
        g->clear_mark(pieces.bit());
    return 1;
}

int merge_pass3::can_cut_at(g_node* g) const
{
    return g->kind() != ZEM3_CIRCLE ? 1 : 0;
}

// Refuses circles, then gathers the nodes actively joined to a and to b. If no set has active
// members in both groups the pair is open; if one does, each group still needs a node with freedom
// left.
int merge_pass3::open_pair(g_node* a, g_node* b) const
{
    if (a->kind() == ZEM3_CIRCLE || b->kind() == ZEM3_CIRCLE)
        return 0;
    node_mark3 mark;
    if (!mark.held())
        return 0;
    auto collect = [&](g_node* n) {
        std::vector<g_node*> out;
        pointer_stack3 stack;
        n->mark_and_spread_active(mark.bit(), &stack);
        n->mark_and_spread_active(mark.bit(), nullptr);
        void* p = nullptr;
        while (stack.pop(&p))
            out.push_back(static_cast<g_node*>(p));
        return out;
    };
    const std::vector<g_node*> first = collect(a), second = collect(b);
    bool shared = false;
    for (g_node* x : second)
        for (g_node* y : first)
            shared = shared || (x->is_active_member() && y->is_active_member() && x->owning_set() == y->owning_set());
    if (!shared)
        return 1;
    auto has_freedom = [](const std::vector<g_node*>& nodes) {
        for (g_node* g : nodes)
            if (g->dof() > 0)
                return true;
        return false;
    };
    return has_freedom(first) && has_freedom(second) ? 1 : 0;
}

int merge_pass3::can_cut_pair(g_node* a, g_node* b) const
{
    if (!open_pair(a, b))
        return 0;
    // Two directed nodes of one rigid class are refused; other open pairs may be cut.
    return is_directed(a) && is_directed(b) && a->same_rigid_class(*b) ? 0 : 1;
}

// The merged single and pair nodes: making the cut at one node or at a
// separation pair, placing the cut-off side onto its sources, the requeue
// tests of their commits and decisions, and their undo.

#include "constructive/composites/merged_cluster_nodes.h"

#include "constructive/composites/cluster_cuts.h"
#include "constructive/composites/merged_class_node.h"
#include "constructive/composites/reduction_nodes.h"
#include "constructive/resolve/resolve_analysis.h"
#include "geometry/geometry_object_moves.h"
#include "geometry/geometry_object_predicates.h"
#include "linear/numerical_rank.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node_list.h"
#include "model/help_point_node.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/node_mark.h"
#include "model/r_node.h"
#include "model/set_g_node.h"
#include "model/traversal_filters.h"
#include "numeric/subsystem/engine_tolerances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

g_node* far_node(incidence_entry* e)
{
    return e->partner ? e->partner->node() : nullptr;
}

// The move of a fitted side that has the walk note each node, group and
// constraint it marks (roots and groups reached from no entry alike), so
// that the marks go from those alone (a clearing walk goes over the whole
// side again). It notes too the pair cuts other than moving whose twin it
// crosses: their sources lie on the moved side, and so do their cut-off
// sides, which hang on the rest through the ring alone.
class noted_move_filter final : public move_solved_filter2 {
public:
    noted_move_filter(const transform2& t, int exclude_directions, g_node* reference, int test_translation,
                      merged_pair_node* moving_)
        : move_solved_filter2(t, exclude_directions, reference, test_translation), moving(moving_)
    {
        noted = &marked;
    }

    int follow_entry(incidence_entry* x) override
    {
        if (!move_solved_filter2::follow_entry(x))
            return 0;
        d_node* d = x->constraint->as_d_node();
        if (!d || !d->is_ring_member())
            return 1;
        auto* r = static_cast<ring_d_node*>(d);
        auto* o = r->owner && r->owner != moving ? dynamic_cast<merged_pair_node*>(r->owner) : nullptr;
        if (o && r == o->twin() && !dynamic_cast<merged_class_node*>(o))
            nested.push_back(o);
        return 1;
    }

    // Clears the marks and gives the bit back.
    void end()
    {
        const std::uint32_t bit = mark.bit();
        for (node_link* n : marked)
            n->marks &= ~bit;
        mark.release();
    }

    std::vector<node_link*> marked;
    merged_pair_node* moving;
    std::vector<merged_pair_node*> nested;
};

// A set of ranks 0 .. n - 1 that hands out its smallest first: a bit for
// each rank and, above them, a bit for each word of ranks that holds one.
class rank_queue {
public:
    explicit rank_queue(std::size_t n) : words_((n + 63) / 64, 0), summary_((words_.size() + 63) / 64, 0) {}

    bool empty() const { return size_ == 0; }
    void insert(std::size_t r)
    {
        std::uint64_t& w = words_[r / 64];
        const std::uint64_t b = std::uint64_t(1) << (r % 64);
        if (w & b)
            return;
        w |= b;
        summary_[r / 4096] |= std::uint64_t(1) << (r / 64 % 64);
        lowest_ = std::min(lowest_, r / 4096);
        ++size_;
    }
    // Only when not empty.
    std::size_t take_smallest()
    {
        while (!summary_[lowest_])
            ++lowest_;
        const std::size_t at = lowest_ * 64 + static_cast<std::size_t>(__builtin_ctzll(summary_[lowest_]));
        std::uint64_t& w = words_[at];
        const std::size_t r = at * 64 + static_cast<std::size_t>(__builtin_ctzll(w));
        w &= w - 1;
        if (!w)
            summary_[lowest_] &= ~(std::uint64_t(1) << (at % 64));
        --size_;
        return r;
    }

private:
    std::vector<std::uint64_t> words_;
    std::vector<std::uint64_t> summary_;
    std::size_t lowest_ = 0;
    std::size_t size_ = 0;
};

// The nodes (or constraints) a walk has met: a mark bit of their own mark
// words while one is free (a walk over a large part then allocates nothing
// per node), else a hash set. The bits are cleared when the set goes.
class met_set {
public:
    met_set() = default;
    met_set(const met_set&) = delete;
    met_set& operator=(const met_set&) = delete;
    ~met_set()
    {
        for (node_link* n : marked_)
            n->marks &= ~mark_.bit();
        mark_.release();
    }

    // 1 when n was not met before; it is met from now on.
    int insert(node_link* n)
    {
        if (const std::uint32_t bit = mark_.bit()) {
            if (n->marks & bit)
                return 0;
            n->marks |= bit;
            // Room for a side of some size at once, rather than growing
            // through the small sizes.
            if (!marked_.capacity())
                marked_.reserve(64);
            marked_.push_back(n);
            return 1;
        }
        return set_.insert(n).second ? 1 : 0;
    }
    int count(node_link* n) const
    {
        if (const std::uint32_t bit = mark_.bit())
            return (n->marks & bit) != 0;
        return set_.count(n) != 0;
    }

private:
    node_mark mark_;
    std::vector<node_link*> marked_;
    std::unordered_set<node_link*> set_;
};

// The cluster constraints on the second lists of x's rigid group are taken
// out of the analysis (suspend 1) or given back (0).
void suspend_rigid_group(const std::vector<g_node*>& group, int suspend)
{
    for (g_node* n : group)
        for_each_entry(n->second_incidence.get(), [&](incidence_entry* e) {
            if (d_node* d = e->constraint->as_d_node()) {
                if (suspend)
                    d->suspend_hook();
                else
                    d->resume_hook();
            }
        });
}

// Whether x or y could be placed once x's rigid group is out of the way.
// Every path gives the group back.
int requeue_test(g_node* x, g_node* y)
{
    const std::vector<g_node*> group = rigid_group(x);
    suspend_rigid_group(group, 1);
    const int ready = ready_to_place(x) || ready_to_place(y);
    suspend_rigid_group(group, 0);
    return ready;
}

}  // namespace

namespace {

// The entries of a piece that hang on u, and those that hang on w (when
// given), from either end, in one reading of the piece.
void entries_at(const cluster_piece& piece, g_node* u, g_node* w, std::vector<incidence_entry*>& at_u,
                std::vector<incidence_entry*>& at_w)
{
    for (incidence_entry* e : piece.entries)
        for (incidence_entry* x : {e, e->partner})
            if (x) {
                g_node* n = x->node();
                if (n == u)
                    at_u.push_back(x);
                else if (w && n == w)
                    at_w.push_back(x);
            }
}

}  // namespace

int has_entries_at(const cluster_piece& piece, g_node* node)
{
    for (incidence_entry* e : piece.entries)
        for (incidence_entry* x : {e, e->partner})
            if (x && x->node() == node)
                return 1;
    return 0;
}

std::vector<incidence_entry*> entries_at(const cluster_piece& piece, g_node* node)
{
    std::vector<incidence_entry*> out;
    std::vector<incidence_entry*> none;
    entries_at(piece, node, nullptr, out, none);
    return out;
}

namespace {

// Whether something of the circle's own holds its radius where a cut leaves
// it: an active radius dimension (no variable, no radius group's link) or an
// equal radius, neither of which the cut's pieces take along.
int radius_held_at(g_node* circle)
{
    int held = 0;
    for_each_entry(circle->second_incidence.get(), [&](incidence_entry* e) {
        r_node* r = e->constraint ? e->constraint->as_r_node() : nullptr;
        if (r && r->d_type == ZEM_RADIUS && !r->is_radius_member() && !r->variable_link && !e->hidden &&
            r->status != 0 && r->status != 10)
            held = 1;
    });
    for_each_entry(circle->incidence.get(), [&](incidence_entry* e) {
        if (e->constraint && e->constraint->d_type == ZEM_EQUAL_RADIUS && e->constraint->status != 0 &&
            e->constraint->status != 10)
            held = 1;
    });
    return held;
}

}  // namespace

g_node* replicate(g_node* node, const std::vector<incidence_entry*>& entries, node_list* radii,
                  std::vector<r_node*>* radius)
{
    const int circle = radii && radius && node->kind() == ZEM_CIRCLE && node->geometry && radius_held_at(node);
    g_node* replica = node->make_copy(static_cast<g_node_list*>(node->list()));
    for (incidence_entry* e : entries)
        e->move_to(replica);
    if (circle && replica->geometry) {
        for (g_node* c : {node, replica})
            if (c->geometry->type != ZEM_CIRCLE) {
                c->geometry->type = ZEM_CIRCLE;
                c->set_freedoms();
            }
        radius->push_back(new help_r_node(radii, replica, make_help_point(node)));
    }
    return replica;
}

namespace {

// Whether d is the pair constraint of a standing cut on the side that takes
// its value: it acts here as one more constraint of its value, measured on
// the other side.
int takes_ring_value(d_node* d)
{
    auto* r = dynamic_cast<ring_d_node*>(d);
    return r && !r->active && r->acting() != nullptr;
}

// Whether the side count takes the constraint of an entry: not one hidden
// (it leads to a dependent of the side), not one inactive, and a pair
// constraint only where it takes its value.
int count_takes_entry(incidence_entry* x, d_node* d)
{
    return !x->hidden && d->status != 0 && d->status != 10 && (!d->is_ring_member() || takes_ring_value(d));
}

// The cuts undone on this thread: an undo erases the cut's constraints and
// folds its replicas back, which changes the entries of the nodes it names
// here (each with the number of its undo). A kept side count holds while it
// reached none of the nodes changed since; undos before floor are no longer
// named (a kept count made before one of them does not hold).
struct undone_cuts {
    std::uint64_t count = 0;
    std::uint64_t floor = 0;
    std::vector<std::pair<std::uint64_t, g_node*>> nodes;

    // One more undo, changing the given nodes; without them, any node.
    void note(std::initializer_list<g_node*> changed, int any = 0)
    {
        ++count;
        if (any || nodes.size() > 4096) {
            nodes.clear();
            floor = count;
            return;
        }
        for (g_node* g : changed)
            if (g) {
                nodes.emplace_back(count, g);
                if (g->top_node() != g)
                    nodes.emplace_back(count, g->top_node());
            }
    }
};
thread_local undone_cuts undone;

// The count of the geometry reached from starts through constraints other
// than pair constraints: free freedoms less the equations (and the three of
// a rigid motion when no fixed geometry is reached). 0 in readable when a
// node the count does not read is met (sets, curves, circle variants, radius
// links other than a circle's radius dimension, placed nodes). A circle
// counts its three freedoms, its radius dimension one equation.
// Geometry placed as a dependent of the side (a hidden entry leads to it)
// is not counted. The nodes reached go to reached when asked; with
// reading, they go to its nodes (the walk stopping as without reached), and
// every entry of a pair constraint met, with whether it was taken, to its
// rings.
int side_count(std::vector<g_node*> todo, int& readable, std::vector<g_node*>* reached,
               merged_pair_node::side_reading* reading = nullptr)
{
    met_set seen;
    for (g_node* g : todo)
        seen.insert(g);
    met_set counted;
    met_set counted_radii;
    int freedoms = 0;
    int equations = 0;
    int grounded = 0;
    readable = 1;
    // Without reached the walk stops at the first node it does not read;
    // with it, it goes on to reach the whole part.
    while (!todo.empty() && (readable || reached)) {
        g_node* n = todo.back();
        todo.pop_back();
        if (reached)
            reached->push_back(n);
        if (reading)
            reading->nodes.push_back(n);
        const int k = n->kind();
        if (n->is_not_geometry() || n->member_list() || (k != ZEM_POINT && k != ZEM_LINE && k != ZEM_CIRCLE) ||
            n->status == 7 || n->status == 9) {
            readable = 0;
            if (!reached)
                break;
            if (n->is_not_geometry())
                continue;
        }
        if (n->fixing != FIXING_FREE)
            grounded = 1;
        else
            freedoms += n->freedoms;
        // A circle's radius dimension takes its radius freedom; anything
        // else on a second list (a radius group's link, a drag radius with
        // a variable) is not read.
        for_each_entry(n->second_incidence.get(), [&](incidence_entry* x) {
            r_node* r = x->constraint ? x->constraint->as_r_node() : nullptr;
            if (!r || k != ZEM_CIRCLE || r->d_type != ZEM_RADIUS || r->is_radius_member() || r->variable_link) {
                readable = 0;
                return;
            }
            if (!x->hidden && r->status != 0 && r->status != 10 && counted_radii.insert(r))
                equations += r->freedom_count();
        });
        for_each_entry(n->incidence.get(), [&](incidence_entry* x) {
            d_node* d = x->constraint ? x->constraint->as_d_node() : nullptr;
            if (!d) {
                readable = 0;
                return;
            }
            // A hidden entry leads to geometry the resolving placed as a
            // dependent of this side (it hangs on the side and is placed
            // after it): it neither holds the side nor takes its freedoms.
            if (reading && d->is_ring_member()) {
                const int takes = count_takes_entry(x, d);
                reading->rings.emplace_back(x, takes);
                if (!takes)
                    return;
            } else if (!count_takes_entry(x, d)) {
                return;
            }
            if (counted.insert(d))
                equations += d->freedom_count();
            g_node* f = far_node(x);
            if (f && seen.insert(f))
                todo.push_back(f);
        });
    }
    return freedoms - (grounded ? 0 : 3) - equations;
}

}  // namespace

namespace {

// How a cut-off side counted left over stands: 1 rigid by itself (it gives
// the pair's value to the other side), -1 short of exactly the pair's
// equations (it takes the value), 0 neither, or a side the count does not
// read.
int balance_of(int left, int readable, int pair_equations)
{
    if (!readable)
        return 0;
    if (left == 0)
        return 1;
    if (left == pair_equations)
        return -1;
    return 0;
}

}  // namespace

// How the cut-off side reached from c and e stands without its pair
// constraint (balance_of).
int cut_off_balance(g_node* c, g_node* e, int pair_equations)
{
    int readable = 0;
    const int left = side_count({c, e}, readable, nullptr);
    return balance_of(left, readable, pair_equations);
}

std::unordered_set<g_node*> over_defined_waiting_parts(g_node_list& waiting)
{
    std::unordered_set<g_node*> over;
    met_set seen;
    std::vector<g_node*> reached;
    waiting.for_each([&](node_link* l) {
        auto* g = static_cast<g_node*>(l);
        if (g->is_not_geometry() || seen.count(g))
            return;
        int readable = 0;
        reached.clear();
        const int left = side_count({g}, readable, &reached);
        for (g_node* n : reached)
            seen.insert(n);
        if (readable && left < 0)
            over.insert(reached.begin(), reached.end());
    });
    return over;
}

namespace {

void move_rigid_set(g_node* g, g_node_list* list)
{
    for (g_node* n : rigid_group(g))
        n->move_to_list(list);
}

}  // namespace

merged_cluster_node::merged_cluster_node(g_node_list* list, int mode_)
    : g_node(nullptr, list, geometry_type_none), mode(mode_)
{
}

void merged_cluster_node::drop_radii()
{
    for (r_node* r : radii)
        r->erase();
    radii.clear();
}

merged_single_node::merged_single_node(g_node* replica_, g_node_list* list, int mode_)
    : merged_cluster_node(list, mode_), replica(replica_)
{
}

void merged_single_node::finish_cluster()
{
    if (status == 7)
        status = 9;
}

void merged_single_node::spread_not_consistent()
{
    if (!replica)
        return;
    replica->spread_not_consistent();
    if (g_node* source = replica->source_node())
        source->spread_not_consistent();
}

void merged_single_node::spread_not_changed(int clear, g_node*)
{
    if (!replica)
        return;
    replica->spread_not_changed(clear, nullptr);
    if (g_node* source = replica->source_node())
        source->spread_not_changed(clear, nullptr);
}

int merged_single_node::place(int mode_flag, int moved_request)
{
    g_node* q = replica;
    g_node* r = q ? q->source_node() : nullptr;
    frustum_geometry* gq = q ? q->frustum() : nullptr;
    frustum_geometry* gr = r ? r->frustum() : nullptr;
    if (!gq || !gr)
        return 0;
    transform2 t;
    fit_transform(t, *gq, *gr, nullptr, nullptr, 1);
    if (!t.is_rigid_identity()) {
        // The side is fitted onto the source, which stays: a constraint that
        // joins the replica to its source (a line held parallel to its copy)
        // does not carry the move over to the source's side.
        move_solved_filter move(t, mode, nullptr, mode_flag == 0);
        const std::uint32_t bit = move.mark.bit();
        const int source_marked = bit && !(r->marks & bit);
        if (source_marked)
            r->marks |= bit;
        q->traverse(&move, nullptr, 0);
        if (source_marked)
            r->marks &= ~bit;
        q->end_traversal(&move);
        if (moved_request)
            moved = 1;
    }
    const int answer = consistent_sides(q, r, this);
    finish_cluster();
    return answer;
}

int merged_single_node::commit(g_node_list* main)
{
    g_node* r = replica ? replica->source_node() : nullptr;
    if (!r || !requeue_test(replica, r))
        return 0;
    move_rigid_set(replica, main);
    move_rigid_set(r, main);
    return 1;
}

void merged_single_node::undo()
{
    undone.note({replica, replica ? replica->source_node() : nullptr});
    drop_radii();
    if (replica)
        if (g_node* r = replica->source_node())
            replica->merge_into(r);
    replica = nullptr;
    destroy();
}

g_node* merged_single_node::reseed(d_node** partner)
{
    if (partner)
        *partner = nullptr;
    return replica;
}

namespace {

// Whether an equal radius joins the side a single cut at a circle leaves to
// the rest without being one of the piece's entries (those go to the
// replica): the circle's with a node of the side, or a node of the side's
// with one off it. The sides then share a radius that the cut does not
// carry over. The side is what the piece's nodes reach through other
// constraints without crossing the circle or leaving free geometry.
int equal_radius_crosses(const cluster_piece& piece, g_node* cut)
{
    std::unordered_set<constraint_node*> own;
    std::unordered_set<g_node*> side;
    std::vector<g_node*> todo;
    for (incidence_entry* e : piece.entries)
        for (incidence_entry* x : {e, e->partner})
            if (x) {
                own.insert(x->constraint);
                if (g_node* n = x->node(); n && n != cut && side.insert(n).second)
                    todo.push_back(n);
            }
    // The far ends of the equal radii met on the side.
    std::vector<g_node*> ties;
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        for_each_entry(n->incidence.get(), [&](incidence_entry* e) {
            constraint_node* c = e->constraint;
            g_node* f = far_node(e);
            if (!c || !f || c->status == 0 || c->status == 10)
                return;
            if (c->d_type == ZEM_EQUAL_RADIUS) {
                if (!own.count(c))
                    ties.push_back(f);
                return;
            }
            if (f != cut && f->fixing == FIXING_FREE && side.insert(f).second)
                todo.push_back(f);
        });
    }
    for (g_node* f : ties)
        if (f == cut || !side.count(f))
            return 1;
    return 0;
}

}  // namespace

merged_single_node* make_single_cut(const cluster_piece& piece, g_node_list* placed, int mode, node_list* radii)
{
    g_node* cut = piece.first;
    if (piece.piece_class != cluster_piece::single_cut || !piece.accepted || !cut)
        return nullptr;
    const std::vector<incidence_entry*> at_cut = entries_at(piece, cut);
    if (at_cut.empty() || (cut->kind() == ZEM_CIRCLE && equal_radius_crosses(piece, cut)))
        return nullptr;
    std::vector<r_node*> radius;
    auto* m = new merged_single_node(replicate(cut, at_cut, radii, &radius), placed, mode);
    m->radii = std::move(radius);
    return m;
}

// merged_pair_node

merged_pair_node::merged_pair_node(ring_d_node* pair_, g_node* first_, int first_replicated_, g_node* second_,
                                   int second_replicated_, g_node_list* list, int mode_)
    : merged_cluster_node(list, mode_), pair(pair_), first(first_), second(second_),
      first_replicated(first_replicated_), second_replicated(second_replicated_)
{
    if (pair)
        pair->owner = this;
    if (ring_d_node* t = twin())
        t->owner = this;
}

ring_d_node* merged_pair_node::twin() const
{
    if (!pair || pair->next == pair)
        return nullptr;
    return pair->next;
}

void merged_pair_node::spread_not_consistent()
{
    if (!pair)
        return;
    g_node* p1 = pair->first_g_node();
    g_node* p2 = pair->second_g_node();
    ring_d_node* t = twin();
    g_node* t1 = t ? t->first_g_node() : nullptr;
    g_node* t2 = t ? t->second_g_node() : nullptr;
    for (g_node* g : {p1, p2, t1 != p1 ? t1 : nullptr, t2 != p2 ? t2 : nullptr})
        if (g)
            g->spread_not_consistent();
}

void merged_pair_node::spread_not_changed(int clear, g_node*)
{
    if (!pair)
        return;
    if (g_node* a = pair->first_g_node())
        a->spread_not_changed(clear, pair->second_g_node());
}

void merged_pair_node::finish_cluster()
{
    if (status == 7)
        status = 9;
}

int merged_pair_node::place(int mode_flag, int moved_request)
{
    if (!pair)
        return 0;
    // Each replica onto its source; a side that was not replicated is its
    // own target (the pair's end itself, not the set that may hold it).
    g_node* q = first_replicated ? first : pair->first_end_node();
    g_node* r = second_replicated ? second : pair->second_end_node();
    g_node* qs = q && first_replicated ? q->source_node() : q;
    g_node* rs = r && second_replicated ? r->source_node() : r;
    frustum_geometry* gq = q ? q->frustum() : nullptr;
    frustum_geometry* gr = r ? r->frustum() : nullptr;
    frustum_geometry* gqs = qs ? qs->frustum() : nullptr;
    frustum_geometry* grs = rs ? rs->frustum() : nullptr;
    if (!gq || !gr || !gqs || !grs)
        return 0;
    transform2 t;
    int ok = fit_transform(t, *gq, *gqs, gr, grs, mode == 0 ? 1 : 0);
    g_node* reference = nullptr;
    if (!first_replicated)
        reference = q;
    if (!second_replicated)
        reference = r;
    if (ok && (first_replicated || second_replicated) && !t.is_rigid_identity()) {
        noted_move_filter move(t, mode, reference, mode_flag == 0, this);
        if (first_replicated)
            q->traverse(&move, nullptr, 0);
        if (second_replicated)
            r->traverse(&move, nullptr, 0);
        // A pair cut made inside the side, whose sources the walk reached,
        // has its cut-off side moved along from its replicas: placed
        // already, that side would be left off its sources.
        while (!move.nested.empty()) {
            merged_pair_node* o = move.nested.back();
            move.nested.pop_back();
            for (auto [side, replicated] :
                 {std::pair<g_node*, int>{o->first, o->first_replicated}, {o->second, o->second_replicated}})
                if (replicated && side)
                    side->traverse(&move, nullptr, 0);
        }
        move.end();
        if (moved_request)
            moved = 1;
    }
    if (ok)
        ok = consistent_sides(q, qs, this) && consistent_sides(r, rs, this);
    finish_cluster();
    return ok;
}

int merged_pair_node::commit(g_node_list* main)
{
    ring_d_node* t = twin();
    if (!pair || !t)
        return 0;
    g_node* p1 = pair->first_g_node();
    g_node* p2 = pair->second_g_node();
    g_node* t1 = t->first_g_node();
    g_node* t2 = t->second_g_node();
    if (!p1 || !p2 || !t1 || !t2)
        return 0;
    const int both_lines = p1->kind() == ZEM_LINE && p2->kind() == ZEM_LINE;
    auto requeue = [&] {
        int b = both_lines;
        if (first_replicated && !both_lines && p1 != t1)
            b = requeue_test(p1, t1);
        if (second_replicated && b != 1 && p2 != t2)
            b = requeue_test(p2, t2);
        return b;
    };
    int b = requeue();
    // While both pair constraints act, each side holds the pair's value
    // itself and no cut node can be placed: a cut the test declines is
    // oriented, where the counts tell which side gives the value, and tested
    // again as it will stand.
    if (!b && orient_retry && pair->active && t->active && orient_ring(1))
        b = requeue();
    if (!b) {
        const std::vector<g_node*> g1 = rigid_group(p1);
        const std::vector<g_node*> g2 = rigid_group(p2);
        suspend_rigid_group(g1, 1);
        suspend_rigid_group(g2, 1);
        const int c = region_reducible(p1, t1, p2, t2);
        suspend_rigid_group(g2, 0);
        suspend_rigid_group(g1, 0);
        if (!c)
            return (first_replicated && first != p1 && first != p2) ||
                   (second_replicated && second != p1 && second != p2);
    }
    if (!orient_ring(0))
        return 0;
    if (main)
        requeue_sides(main);
    return 1;
}

void merged_pair_node::requeue_sides(g_node_list* main)
{
    // The count the orientation kept holds only while the merge runs.
    oriented = side_reading{};
    ring_d_node* t = twin();
    if (!pair || !t)
        return;
    g_node* p1 = pair->first_g_node();
    g_node* p2 = pair->second_g_node();
    g_node* t1 = t->first_g_node();
    g_node* t2 = t->second_g_node();
    if (first_replicated && p1 && t1) {
        move_rigid_set(p1, main);
        move_rigid_set(t1, main);
    }
    if (second_replicated && p2 && t2) {
        move_rigid_set(p2, main);
        move_rigid_set(t2, main);
    }
}

namespace {

// Whether the side reached from a and b through constraints other than pair
// constraints holds free geometry.
int reaches_free_geometry(g_node* a, g_node* b)
{
    std::unordered_set<g_node*> seen{a, b};
    std::vector<g_node*> todo{a, b};
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        if (!n)
            continue;
        if (n->fixing == FIXING_FREE && !n->is_not_geometry())
            return 1;
        for_each_entry(n->incidence.get(), [&](incidence_entry* x) {
            d_node* d = x->constraint ? x->constraint->as_d_node() : nullptr;
            if (d && d->is_ring_member())
                return;
            g_node* f = far_node(x);
            if (f && seen.insert(f).second)
                todo.push_back(f);
        });
    }
    return 0;
}

// Whether every constraint at a and b other than pair constraints joins a
// and b.
int only_between(g_node* a, g_node* b)
{
    int only = 1;
    for (g_node* n : {a, b})
        for (incidence_list* l : {n->incidence.get(), n->second_incidence.get()})
            for_each_entry(l, [&](incidence_entry* x) {
                d_node* d = x->constraint ? x->constraint->as_d_node() : nullptr;
                if (d && d->is_ring_member())
                    return;
                g_node* f = far_node(x);
                if (f != a && f != b)
                    only = 0;
            });
    return only;
}

// Whether a node of reached meets a cut other than own's whose ring is
// still to be oriented (both its pair constraints act): until that cut
// gives or takes its value the side count leaves its equations out, and a
// side that would read rigid with them reads short of them.
int meets_unoriented_cut(const std::vector<g_node*>& reached, ring_d_node* own)
{
    for (g_node* n : reached) {
        int unoriented = 0;
        for_each_entry(n->incidence.get(), [&](incidence_entry* x) {
            auto* r = x->constraint ? dynamic_cast<ring_d_node*>(x->constraint->as_d_node()) : nullptr;
            d_node* next = r ? r->ring_next() : nullptr;
            if (r && r != own && next != own && r->is_active_in_ring() && next && next->is_active_in_ring())
                unoriented = 1;
        });
        if (unoriented)
            return 1;
    }
    return 0;
}

// Whether the cut-off side reached from c and e, read short of just its
// pair's equations, meets a cut still to be oriented: it may then be rigid
// by itself and give the value rather than take it.
int short_side_meets_unoriented_cut(g_node* c, g_node* e, ring_d_node* own)
{
    int readable = 0;
    std::vector<g_node*> reached;
    side_count({c, e}, readable, &reached);
    return meets_unoriented_cut(reached, own);
}

// Whether the cut-off side reached from c and e is short of more than its
// pair's equations (under defined even with the pair's value) while the
// rest reached from t1 and t2 is rigid by itself: the side may then take
// the value and keep its freedoms. Not while the side meets another cut
// whose ring is still to be oriented. Nor when the rest takes a
// value at another cut from a side not rigid by itself: the rest is then
// rigid only with a value that side does not give alone.
// Answers the freedoms the side keeps with the value, 0 when it may not.
int takes_with_freedoms_left(g_node* c, g_node* e, ring_d_node* own, g_node* t1, g_node* t2, int twin_equations)
{
    int readable = 0;
    std::vector<g_node*> reached;
    const int left = side_count({c, e}, readable, &reached);
    if (!readable || left <= own->freedom_count() || !t1 || !t2 || cut_off_balance(t1, t2, twin_equations) <= 0)
        return 0;
    int rest_readable = 0;
    std::vector<g_node*> rest;
    side_count({t1, t2}, rest_readable, &rest);
    for (g_node* n : rest) {
        int taken = 0;
        for_each_entry(n->incidence.get(), [&](incidence_entry* x) {
            d_node* d = x->constraint ? x->constraint->as_d_node() : nullptr;
            ring_d_node* giver = d && d != own && takes_ring_value(d) ? static_cast<ring_d_node*>(d)->acting() : nullptr;
            g_node* g1 = giver ? giver->first_g_node() : nullptr;
            g_node* g2 = giver ? giver->second_g_node() : nullptr;
            if (giver && (!g1 || !g2 || cut_off_balance(g1, g2, giver->freedom_count()) <= 0))
                taken = 1;
        });
        if (taken)
            return 0;
    }
    if (meets_unoriented_cut(reached, own))
        return 0;
    return left - own->freedom_count();
}

// Whether d is a distance between two points.
int is_point_distance(d_node* d)
{
    g_node* a = d->first_g_node();
    g_node* b = d->second_g_node();
    return d->d_type == ZEM_DISTANCE && d->freedom_count() == 1 && a && b && a->kind() == ZEM_POINT &&
           b->kind() == ZEM_POINT && !d->third_node();
}

// Whether the cut-off side reached from c and e fixes the distance of own
// between them by itself, where the side is points and distances between
// them only: the rows of its distances at the points' places have the rank
// they have with own's row added. Such a side counts short of own's
// equation when one of its distances is redundant with own's ends held
// and it keeps a freedom that leaves own's distance alone. 0 for any other
// side, or one of more distances than the dense rank test is made for.
int side_fixes_pair_distance(g_node* c, g_node* e, ring_d_node* own)
{
    constexpr int most_rows = 400;
    if (!is_point_distance(own))
        return 0;
    int readable = 0;
    std::vector<g_node*> reached;
    side_count({c, e}, readable, &reached);
    if (!readable)
        return 0;
    std::unordered_map<g_node*, int> column;
    for (g_node* n : reached) {
        if (n->kind() != ZEM_POINT)
            return 0;
        if (n->fixing == FIXING_FREE)
            column.emplace(n, 2 * static_cast<int>(column.size()));
    }
    std::vector<d_node*> rows;
    std::unordered_set<d_node*> met;
    for (g_node* n : reached) {
        int plain = 1;
        for_each_entry(n->incidence.get(), [&](incidence_entry* x) {
            d_node* d = x->constraint ? x->constraint->as_d_node() : nullptr;
            if (!d || !count_takes_entry(x, d) || !met.insert(d).second)
                return;
            if (!is_point_distance(d))
                plain = 0;
            rows.push_back(d);
        });
        if (!plain || static_cast<int>(rows.size()) > most_rows)
            return 0;
    }
    const int columns = 2 * static_cast<int>(column.size());
    num_matrix j(static_cast<int>(rows.size()) + 1, columns);
    // The row of a distance: the unit direction between its ends, at each
    // free end's columns.
    auto put_row = [&](int i, d_node* d) {
        frustum_geometry* fa = d->first_g_node()->frustum();
        frustum_geometry* fb = d->second_g_node()->frustum();
        if (!fa || !fb)
            return 0;
        vector2 a;
        vector2 b;
        fa->position(a, 1);
        fb->position(b, 1);
        const double length = std::hypot(a.x - b.x, a.y - b.y);
        if (!(length > 0.0))
            return 0;
        for (auto [g, sign] : {std::pair<g_node*, double>{d->first_g_node(), 1.0}, {d->second_g_node(), -1.0}}) {
            const auto it = column.find(g);
            if (it == column.end())
                continue;
            j.at(i, it->second) = sign * (a.x - b.x) / length;
            j.at(i, it->second + 1) = sign * (a.y - b.y) / length;
        }
        return 1;
    };
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i)
        if (!put_row(i, rows[static_cast<std::size_t>(i)]))
            return 0;
    if (!put_row(count, own))
        return 0;
    const rank_tolerances tolerances = engine_rank_tolerances();
    const num_matrix side(j.data(), count, columns, columns);
    const int without = numerical_rank(side, nullptr, nullptr, nullptr, tolerances);
    return without > 0 && numerical_rank(j, nullptr, nullptr, nullptr, tolerances) == without;
}

}  // namespace

int merged_pair_node::orient_ring(int strict)
{
    ring_d_node* t = twin();
    if (!pair || !t || !first_replicated || !second_replicated)
        return 0;
    if (pair->active != t->active)
        return 1;
    g_node* t1 = t->first_g_node();
    g_node* t2 = t->second_g_node();
    // A cut-off side that is only the pair's own constraints places
    // nothing, and a cut at fixed geometry leaves the side's copy of it to
    // be read as held by the pair alone: neither is oriented to stand.
    if (strict && (only_between(first, second) || !t1 || !t2 || t1->fixing != FIXING_FREE || t2->fixing != FIXING_FREE))
        return 0;
    int readable = 0;
    oriented.nodes.clear();
    oriented.rings.clear();
    // Room for a side of some size at once.
    oriented.nodes.reserve(64);
    oriented.left = side_count({first, second}, readable, nullptr, &oriented);
    oriented.kept = readable;
    oriented.undone = undone.count;
    int balance = balance_of(oriented.left, readable, pair->freedom_count());
    freedoms_kept = balance == 0 ? takes_with_freedoms_left(first, second, pair, t1, t2, t->freedom_count()) : 0;
    fixes_pair_distance = 0;
    if (freedoms_kept > 0) {
        balance = -1;
    } else if (balance < 0) {
        const int rest = t1 && t2 ? cut_off_balance(t1, t2, t->freedom_count()) : 0;
        if (rest <= 0 && short_side_meets_unoriented_cut(first, second, pair)) {
            balance = 0;
        } else if (rest < 0 && side_fixes_pair_distance(first, second, pair)) {
            // Both sides short of just the pair's equations: the rest is
            // not rigid and would give the value it starts with, while a
            // cut-off side that fixes the pair's distance itself gives it.
            fixes_pair_distance = 1;
            balance = 1;
        }
    }
    if (strict) {
        // Both sides rigid by themselves: the pair is over-defined, which
        // the analysis of the whole reports; neither side takes the value.
        if (balance > 0 && cut_off_balance(t1, t2, t->freedom_count()) > 0)
            balance = 0;
        // A side that would take the value from fixed geometry alone is the
        // whole part again: the cut places nothing.
        if (balance < 0 && !reaches_free_geometry(t1, t2))
            balance = 0;
    }
    // A circle replica takes its radius from its source when its side is
    // solved, which must then come after the source's: the cut-off side
    // does not give the pair's value before the other side is solved.
    if (balance > 0 && !radii.empty())
        balance = 0;
    if (balance > 0)
        t->retire();
    else if (balance < 0)
        pair->retire();
    return balance != 0;
}

int merged_pair_node::replicas_on_sources()
{
    if (!pair)
        return 1;
    for (auto [side, replicated] : {std::pair<g_node*, int>{first, first_replicated}, {second, second_replicated}}) {
        g_node* source = replicated && side ? side->source_node() : nullptr;
        frustum_geometry* g = source ? side->frustum() : nullptr;
        frustum_geometry* s = source ? source->frustum() : nullptr;
        if (g && s && !geometries_identical(*g, *s, active_settings().res_linear, active_settings().res_angular))
            return 0;
    }
    return 1;
}

int report_parted_replicas(const std::vector<g_node*>& order)
{
    int parted = 0;
    for (g_node* g : order)
        if (auto* p = g->is_merged() ? dynamic_cast<merged_pair_node*>(g) : nullptr)
            if (p->status == 9 && !dynamic_cast<merged_class_node*>(p) && !p->replicas_on_sources()) {
                p->spread_not_consistent();
                ++parted;
            }
    return parted;
}

int merged_pair_node::kept_side_count(int& left) const
{
    if (!oriented.kept || oriented.undone < undone.floor)
        return 0;
    // The nodes the undos since changed, checked against those reached (a
    // few of them, for a few undos: more are not looked through).
    const auto since = std::find_if(undone.nodes.begin(), undone.nodes.end(),
                                    [&](const std::pair<std::uint64_t, g_node*>& u) { return u.first > oriented.undone; });
    if (undone.nodes.end() - since > 64)
        return 0;
    for (auto u = since; u != undone.nodes.end(); ++u)
        if (std::find(oriented.nodes.begin(), oriented.nodes.end(), u->second) != oriented.nodes.end())
            return 0;
    left = oriented.left;
    // The constraints taken now that the count left out, each once.
    std::vector<d_node*> taken;
    for (const std::pair<incidence_entry*, int>& ring : oriented.rings) {
        incidence_entry* x = ring.first;
        const int took = ring.second;
        d_node* d = x->constraint->as_d_node();
        const int takes = count_takes_entry(x, d);
        if (takes == took)
            continue;
        // An entry the count took and leaves out now may have led to part
        // of the side, and one it takes now that leads elsewhere than to a
        // cut node may reach more: neither is read from the kept count.
        g_node* f = far_node(x);
        if (!takes || (f != first && f != second))
            return 0;
        const auto met = std::find_if(oriented.rings.begin(), oriented.rings.end(),
                                      [&](const std::pair<incidence_entry*, int>& r) {
                                          return r.second && r.first->constraint == x->constraint;
                                      });
        if (met == oriented.rings.end() && std::find(taken.begin(), taken.end(), d) == taken.end()) {
            taken.push_back(d);
            left -= d->freedom_count();
        }
    }
    return 1;
}

int merged_pair_node::orientation_holds()
{
    if (!pair || !twin() || !first || !second)
        return 1;
    int readable = 1;
    int left = 0;
    if (!kept_side_count(left))
        left = side_count({first, second}, readable, nullptr);
    if (!readable || left == 0)
        return 1;
    ring_d_node* t = twin();
    // A side oriented to give the pair's distance short of just its
    // equation holds while it still fixes that distance itself.
    if (fixes_pair_distance)
        return left == pair->freedom_count() && pair->active && t && !t->active &&
               side_fixes_pair_distance(first, second, pair);
    // A side oriented to take the value under defined holds while it keeps
    // the freedoms it had then and the other side gives that value, rigid
    // by itself.
    g_node* t1 = t ? t->first_g_node() : nullptr;
    g_node* t2 = t ? t->second_g_node() : nullptr;
    return freedoms_kept > 0 && left == freedoms_kept && t && !pair->active && t->active && t1 && t2 &&
           cut_off_balance(t1, t2, t->freedom_count()) > 0;
}

int merged_pair_node::decide()
{
    ring_d_node* t = twin();
    if (!pair || !t || pair->configuration != 2)
        return 0;
    g_node* x = pair->first_g_node();
    g_node* y = t->first_g_node();
    if (!x || !y)
        return 0;
    const std::vector<g_node*> group = rigid_group(x);
    suspend_rigid_group(group, 1);
    const int again = ready_to_place(x) || ready_to_place(y) || region_reducible(x, y, nullptr, nullptr);
    suspend_rigid_group(group, 0);
    return again ? 1 : 2;
}

void merged_pair_node::undo()
{
    {
        // The nodes whose entries the undo changes: the ends of the pair
        // constraints and each replica with what it folds into. A class
        // cut has folded its further rings and replicas back by now: any
        // node may have changed.
        ring_d_node* t = twin();
        undone.note({first, second, first && first_replicated ? first->source_node() : nullptr,
                     second && second_replicated ? second->source_node() : nullptr, first_into, second_into,
                     pair ? pair->first_g_node() : nullptr, pair ? pair->second_g_node() : nullptr,
                     t ? t->first_g_node() : nullptr, t ? t->second_g_node() : nullptr},
                    dynamic_cast<merged_class_node*>(this) != nullptr);
    }
    // The pair constraints and help r_nodes go first, so that folding a
    // replica back moves only the piece's own constraints.
    drop_radii();
    ring_d_node* t = twin();
    if (t)
        t->erase();
    if (pair)
        pair->erase();
    pair = nullptr;
    const std::pair<g_node*, int> sides[2] = {{first, first_replicated}, {second, second_replicated}};
    for (int k = 0; k < 2; ++k) {
        g_node* side = sides[k].first;
        g_node* source = side && sides[k].second ? side->source_node() : nullptr;
        if (!source)
            continue;
        g_node* into = k == 0 ? first_into : second_into;
        if (!into || into == side || into->representative() != source->representative())
            into = source;
        side->merge_into(into);
    }
    first = second = nullptr;
    destroy();
}

placed_order::placed_order(g_node_list& placed)
{
    // Whether each is merged is asked as the list is read (each node met
    // there), not of the node again.
    placed.for_each([&](node_link* l) {
        auto* g = static_cast<g_node*>(l);
        const char is = g->is_merged() != 0;
        if (is)
            merged.push_back(nodes.size());
        merged_at_.push_back(is);
        nodes.push_back(g);
    });
    int bits = 1;
    while ((std::size_t(1) << bits) < 2 * nodes.size())
        ++bits;
    shift_ = 64 - bits;
    slots_.assign(std::size_t(1) << bits, {nullptr, 0});
    // A node listed twice keeps its first place.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto& slot = slots_[slot_of(nodes[i])];
        if (!slot.first)
            slot = {nodes[i], i};
    }
}

std::size_t placed_order::slot_of(const g_node* g) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t k = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(g) * 0x9e3779b97f4a7c15ull) >> shift_);
    while (slots_[k].first && slots_[k].first != g)
        k = (k + 1) & mask;
    return k;
}

std::size_t placed_order::place_of(g_node* g) const
{
    if (!g)
        return nodes.size();
    const auto& slot = slots_[slot_of(g)];
    return slot.first ? slot.second : nodes.size();
}

std::size_t placed_order::listed(g_node* g) const
{
    for (int depth = 0; g && depth < 64; ++depth) {
        const std::size_t h = place_of(g);
        if (h < nodes.size())
            return h;
        g = g->composite ? g->composite : g->owner_node();
    }
    return nodes.size();
}

std::vector<g_node*> placed_order::replicas_of(g_node* m)
{
    std::vector<g_node*> out;
    if (auto* single = dynamic_cast<merged_single_node*>(m)) {
        out.push_back(single->replica);
    } else if (auto* pair = dynamic_cast<merged_pair_node*>(m)) {
        if (pair->first_replicated)
            out.push_back(pair->first);
        if (pair->second_replicated)
            out.push_back(pair->second);
        if (auto* c = dynamic_cast<merged_class_node*>(m)) {
            out.push_back(c->third);
            for (const merged_class_node::further_line& f : c->further)
                out.push_back(f.replica);
        }
    }
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
    return out;
}

const std::vector<g_node*>& placed_order::moved_side(std::size_t at) const
{
    return side_at(at).nodes;
}

const std::vector<std::size_t>& placed_order::moved_places(std::size_t at) const
{
    return side_at(at).places;
}

const std::vector<placed_order::walk_step>* placed_order::whole_walk(std::size_t at,
                                                                    const std::vector<g_node*>& starts) const
{
    const side& s = side_at(at);
    return s.whole && s.starts == starts ? &s.walk : nullptr;
}

const placed_order::side& placed_order::side_at(std::size_t at) const
{
    if (auto known = sides_.find(at); known != sides_.end())
        return known->second;
    side& out = sides_[at];
    met_set seen;
    std::vector<std::pair<g_node*, std::size_t>> todo;
    for (g_node* r : replicas_of(nodes[at]))
        if (seen.insert(r)) {
            out.starts.push_back(r);
            todo.emplace_back(r, nodes.size());
        }
    while (!todo.empty()) {
        const auto [x, from] = todo.back();
        todo.pop_back();
        const std::size_t h = listed(x);
        out.walk.push_back({x, h, from});
        if (h >= at || merged_at(h) || x->fixing != FIXING_FREE || x->is_fixed_geometry()) {
            // Only geometry listed after the merged node (or not listed, or
            // merged) stops a walk that goes on from placed geometry.
            if (h <= at && !merged_at(h))
                out.whole = 0;
            continue;
        }
        out.nodes.push_back(x);
        out.places.push_back(h);
        for (incidence_list* l : {x->incidence.get(), x->second_incidence.get()})
            for_each_entry(l, [&](incidence_entry* e) {
                d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
                if (d && d->is_ring_member())
                    return;
                if (e->hidden && e->partner && e->partner->hidden) {
                    out.whole = 0;
                    return;
                }
                g_node* f = far_node(e);
                if (f && seen.insert(f))
                    todo.emplace_back(f, h);
            });
    }
    return out;
}

std::vector<g_node*> solving_order(g_node_list& placed, const placed_order* known)
{
    std::unique_ptr<placed_order> own;
    if (!known)
        own = std::make_unique<placed_order>(placed);
    const placed_order& index = known ? *known : *own;
    const std::vector<g_node*>& order = index.nodes;
    const std::vector<std::size_t>& merged = index.merged;
    if (merged.empty())
        return order;
    const std::size_t n = order.size();
    auto place_of = [&](g_node* g) { return index.place_of(g); };
    // The place of the listed node that solves g: g itself, or the cluster
    // or set that holds it.
    auto listed = [&](g_node* g) { return index.listed(g); };
    // Each merged node's replicas, read once: the mover search below asks
    // every pair of merged nodes.
    std::vector<std::vector<g_node*>> replicas(n);
    for (const std::size_t at : merged)
        replicas[at] = placed_order::replicas_of(order[at]);
    // Each node is solved after the nodes it is given to by (edges, from
    // the giver's place to the taker's) and otherwise by its key: its own
    // place, or for a node on a taking side the place of the first merged
    // node whose side it is on, so that the side is solved just before its
    // merged node.
    std::vector<std::size_t> key(n);
    for (std::size_t i = 0; i < n; ++i)
        key[i] = i;
    std::vector<std::pair<std::size_t, std::size_t>> edges;
    // The side walks give about three arcs for each node they reach, and
    // the sides may cover most of the list.
    edges.reserve(3 * n);
    auto give = [&](std::size_t from, std::size_t to) {
        if (from < n && to < n && from != to)
            edges.emplace_back(from, to);
    };
    // Whether each edge is weak: from a merged node to geometry listed after
    // it that hangs on its taking side but not on the side it moves (the
    // taking side being the other one). That geometry need not wait for the
    // fit: such an edge is dropped where it alone keeps the merged node from
    // waiting for a mover of its sources.
    std::vector<char> weak;
    std::vector<char> claimed(n, 0);
    std::vector<std::size_t> side;
    // Which merged node's taking side a place was last found on.
    std::vector<std::size_t> side_of(n, n);
    // The places already made to wait for geometry held after a merged node.
    std::vector<char> held_after(n, 0);
    for (const std::size_t at : merged) {
        g_node* m = order[at];
        // A merged node places its sides from its replicas and their
        // sources: both are solved before it.
        if (auto* s = dynamic_cast<merged_single_node*>(m)) {
            if (s->replica) {
                give(listed(s->replica), at);
                if (g_node* source = s->replica->source_node()) {
                    give(listed(source), at);
                    // A line that left a set held parallel to its copy takes
                    // its direction from the set, once the set has turned.
                    int held = 0;
                    if (source->kind() == ZEM_LINE && s->replica->owner_node())
                        for_each_entry(source->incidence.get(), [&](incidence_entry* e) {
                            incidence_list* far = e->partner ? e->partner->owner_list() : nullptr;
                            held = held || (e->constraint && e->constraint->d_type == ZEM_PARALLEL && far &&
                                             far->owner == s->replica);
                        });
                    if (held)
                        give(listed(s->replica), listed(source));
                    // A circle replica that takes its radius from the
                    // circle reads it as its side is solved: the side waits
                    // for what solves the circle.
                    if (!s->radii.empty()) {
                        // A member listed beside the numeric (or
                        // over-defined) cluster that solves it is solved
                        // with that cluster.
                        auto by_cluster = [&](g_node* g) {
                            const int kind = g->composite ? g->composite->composite_kind() : 0;
                            return kind == 3 || kind == 4 ? place_of(g->composite) : n;
                        };
                        for (g_node* g : index.moved_side(at))
                            for (const std::size_t from : {listed(source), by_cluster(source)})
                                for (const std::size_t to : {listed(g), by_cluster(g)})
                                    give(from, to);
                    }
                }
            }
            continue;
        }
        auto* p = dynamic_cast<merged_pair_node*>(m);
        if (!p || !p->pair)
            continue;
        ring_d_node* t = p->twin();
        std::size_t ends[4] = {n, n, n, n};
        for (int k = 0; k < 4; ++k) {
            ring_d_node* r = k < 2 ? p->pair : t;
            g_node* g = !r ? nullptr : k % 2 ? r->second_g_node() : r->first_g_node();
            if (g)
                give(ends[k] = listed(g), at);
        }
        auto is_end = [&](std::size_t h) { return std::find(ends, ends + 4, h) != ends + 4; };
        if (!t || p->pair->active == t->active)
            continue;
        // The taking side: what is listed before the merged node and reached
        // from the taking pair constraint's ends without crossing a pair
        // constraint or geometry listed after the merged node (the geometry
        // placed as a dependent of both sides, before the cut). It is solved
        // after the giving pair constraint's ends and before the merged
        // node; the geometry listed after the merged node that hangs on it
        // stays after it and after the merged node.
        ring_d_node* taking = p->pair->active ? t : p->pair;
        ring_d_node* giving = taking == p->pair ? t : p->pair;
        // The taking pair constraint's ends keep the order they were placed
        // in: the later one may be placed from the earlier through the
        // pair's value (a chain placed from a dragged point through cuts),
        // and solved first it would read the earlier one where it was.
        {
            const std::size_t a = taking->first_g_node() ? listed(taking->first_g_node()) : n;
            const std::size_t b = taking->second_g_node() ? listed(taking->second_g_node()) : n;
            if (a < n && b < n)
                give(std::min(a, b), std::max(a, b));
        }
        const int may_be_weak = taking != p->pair && !dynamic_cast<merged_class_node*>(p);
        met_set moved;
        int moved_known = 0;
        auto hangs_on_moved_side = [&](g_node* x) {
            if (!moved_known) {
                for (g_node* g : index.moved_side(at))
                    moved.insert(g);
                moved_known = 1;
            }
            int hangs = 0;
            for (incidence_list* l : {x->incidence.get(), x->second_incidence.get()})
                for_each_entry(l, [&](incidence_entry* e) {
                    d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
                    g_node* f = far_node(e);
                    if (!(d && d->is_ring_member()) && f && moved.count(f))
                        hangs = 1;
                });
            return hangs;
        };
        // The taking side's starts. Where the moved side's walk from them took
        // the steps this one takes (it met no placed geometry listed before
        // the merged node and no entry hidden at both ends), its steps are
        // read rather than walked again.
        std::vector<g_node*> starts;
        for (g_node* g : {taking->first_g_node(), taking->second_g_node()})
            if (g && std::find(starts.begin(), starts.end(), g) == starts.end())
                starts.push_back(g);
        side.clear();
        auto take = [&](std::size_t h) {
            side.push_back(h);
            if (!claimed[h]) {
                claimed[h] = 1;
                key[h] = at;
            }
        };
        // Whether the walk goes on from x (at h), reached from the node at
        // from.
        auto step = [&](g_node* x, std::size_t from, std::size_t h) {
            if (h >= n || index.merged_at(h))
                return 0;
            if (h > at) {
                give(from, h);
                if (!is_end(h)) {
                    const std::size_t before = edges.size();
                    give(at, h);
                    if (edges.size() > before && may_be_weak && !hangs_on_moved_side(x)) {
                        weak.resize(edges.size(), 0);
                        weak.back() = 1;
                    }
                    // What was placed from it after it (listed later and
                    // joined to it) waits for it, and so on: held after the
                    // merged node, it is no longer before them by its place.
                    std::vector<g_node*> later{x};
                    while (!later.empty()) {
                        g_node* y = later.back();
                        later.pop_back();
                        const std::size_t hy = listed(y);
                        for (incidence_list* l : {y->incidence.get(), y->second_incidence.get()})
                            for_each_entry(l, [&](incidence_entry* e) {
                                d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
                                g_node* f = d && d->is_ring_member() ? nullptr : far_node(e);
                                const std::size_t hf = f ? listed(f) : n;
                                if (hf < n && hf > hy && !index.merged_at(hf) && !held_after[hf]) {
                                    held_after[hf] = 1;
                                    give(hy, hf);
                                    later.push_back(f);
                                }
                            });
                    }
                }
                return 0;
            }
            take(h);
            // A member listed beside the cluster that solves it: the
            // cluster goes with it (and the merged node after it).
            if (x->composite) {
                const std::size_t c = place_of(x->composite);
                if (c < n && !index.merged_at(c)) {
                    if (c < at) {
                        take(c);
                    } else {
                        for (g_node* g : {giving->first_g_node(), giving->second_g_node()})
                            if (g)
                                give(listed(g), c);
                        if (!is_end(c))
                            give(at, c);
                    }
                }
            }
            return 1;
        };
        if (const std::vector<placed_order::walk_step>* walk = index.whole_walk(at, starts)) {
            for (const placed_order::walk_step& w : *walk)
                step(w.node, w.from, w.place);
        } else {
            met_set seen;
            std::vector<std::pair<g_node*, std::size_t>> todo;
            for (g_node* g : starts)
                if (seen.insert(g))
                    todo.emplace_back(g, n);
            while (!todo.empty()) {
                const auto [x, from] = todo.back();
                todo.pop_back();
                const std::size_t h = listed(x);
                if (!step(x, from, h))
                    continue;
                for (incidence_list* l : {x->incidence.get(), x->second_incidence.get()})
                    for_each_entry(l, [&](incidence_entry* e) {
                        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
                        if (d && d->is_ring_member())
                            return;
                        g_node* f = far_node(e);
                        if (f && seen.insert(f))
                            todo.emplace_back(f, h);
                    });
            }
        }
        // A cut at a parallel class has further rings (the offsets of its
        // further lines, or of the second line for a cut at a point): the
        // ends of each acting member give to the side as the pair does.
        // (An acting member on the side itself gives nothing from outside.)
        std::vector<g_node*> givers{giving->first_g_node(), giving->second_g_node()};
        if (auto* c = dynamic_cast<merged_class_node*>(p)) {
            for (std::size_t h : side)
                side_of[h] = at;
            std::vector<ring_d_node*> rings{c->offset};
            for (const merged_class_node::further_line& f : c->further)
                rings.push_back(f.offset);
            for (ring_d_node* r : rings)
                if (ring_d_node* a = r ? r->acting() : nullptr)
                    for (g_node* g : {a->first_g_node(), a->second_g_node()}) {
                        const std::size_t h = g ? listed(g) : n;
                        give(h, at);
                        if (h < n && side_of[h] != at)
                            givers.push_back(g);
                    }
        }
        // A giving end listed beside the numeric (or over-defined) cluster
        // that solves it takes its place from that cluster's solve: the
        // cluster comes before the taking side and the merged node, so that
        // neither reads the pair's value from where the end starts.
        // (An arc given twice orders nothing more: the side gives to the
        // merged node once.)
        for (g_node* g : givers) {
            const std::size_t from = g ? listed(g) : n;
            const int kind = g && g->composite ? g->composite->composite_kind() : 0;
            const std::size_t by = kind == 3 || kind == 4 ? place_of(g->composite) : n;
            for (std::size_t h : side) {
                give(from, h);
                give(by, h);
            }
            give(by, at);
        }
        for (std::size_t h : side)
            give(h, at);
    }
    // Kahn's order over the edges, the smallest key (then place) first; a
    // circle of edges (no node ready) is broken at the smallest key left.
    // The arcs grouped by where they start: those from i are
    // next[start[i]] .. next[start[i + 1] - 1].
    struct arcs_from {
        std::vector<std::size_t> start, next;
    };
    auto group_arcs = [&](const std::vector<std::pair<std::size_t, std::size_t>>& arcs) {
        arcs_from out{std::vector<std::size_t>(n + 1, 0), std::vector<std::size_t>(arcs.size())};
        for (const auto& arc : arcs)
            ++out.start[arc.first + 1];
        for (std::size_t i = 0; i < n; ++i)
            out.start[i + 1] += out.start[i];
        std::vector<std::size_t> fill(out.start.begin(), out.start.end() - 1);
        for (const auto& arc : arcs)
            out.next[fill[arc.first]++] = arc.second;
        return out;
    };
    // The places by key, then place (a counting sort: keys are places),
    // and each place's rank in that order.
    std::vector<std::size_t> by_key(n);
    std::vector<std::size_t> rank(n);
    {
        std::vector<std::size_t> first(n + 1, 0);
        for (std::size_t i = 0; i < n; ++i)
            ++first[key[i] + 1];
        for (std::size_t k = 0; k < n; ++k)
            first[k + 1] += first[k];
        for (std::size_t i = 0; i < n; ++i) {
            rank[i] = first[key[i]]++;
            by_key[rank[i]] = i;
        }
    }
    // The order does not hang on the order of the arcs: each node's arcs
    // are all counted off before the next node is taken. With more, the
    // arcs from i there are arcs as well.
    auto kahn = [&](const arcs_from& grouped, const std::vector<std::vector<std::size_t>>* more) {
        const std::vector<std::size_t>& start = grouped.start;
        const std::vector<std::size_t>& next = grouped.next;
        std::vector<std::size_t> count(n, 0);
        for (const std::size_t to : next)
            ++count[to];
        if (more)
            for (const std::vector<std::size_t>& from : *more)
                for (const std::size_t to : from)
                    ++count[to];
        rank_queue ready(n);
        for (std::size_t i = 0; i < n; ++i)
            if (!count[i])
                ready.insert(rank[i]);
        std::size_t forced = 0;
        std::vector<char> done(n, 0);
        std::vector<std::size_t> places;
        places.reserve(n);
        while (places.size() < n) {
            std::size_t i = n;
            while (!ready.empty() && i == n) {
                const std::size_t r = by_key[ready.take_smallest()];
                if (!done[r])
                    i = r;
            }
            if (i == n) {
                while (done[by_key[forced]])
                    ++forced;
                i = by_key[forced];
            }
            done[i] = 1;
            places.push_back(i);
            auto count_off = [&](std::size_t to) {
                if (count[to] && !--count[to] && !done[to])
                    ready.insert(rank[to]);
            };
            for (std::size_t k = start[i]; k < start[i + 1]; ++k)
                count_off(next[k]);
            if (more)
                for (const std::size_t to : (*more)[i])
                    count_off(to);
        }
        return places;
    };
    arcs_from grouped = group_arcs(edges);
    std::vector<std::size_t> places = kahn(grouped, nullptr);

    // A merged node moves the side reached from its replicas (free geometry
    // listed before it, without crossing a pair constraint or an entry
    // hidden at both ends): a merged node whose replicas' sources lie on that
    // side and that would be solved before the mover fits its own side onto
    // them only once they are moved, so it goes after the mover, unless that
    // closes a circle of what gives to what (the mover then waits for it).
    // Where only the fitter's weak edges close the circle and the mover does
    // not carry the fitted side along, the weak edges on the way to the
    // mover are dropped and the fitter goes after the mover all the same.
    std::vector<std::size_t> moved_by(n, n);
    std::vector<std::pair<std::size_t, std::size_t>> after_mover;
    for (const std::size_t at : merged) {
        for (const std::size_t h : index.moved_places(at))
            moved_by[h] = at;
        for (const std::size_t other : merged)
            if (other != at)
                for (g_node* r : replicas[other])
                    if (g_node* source = r->source_node()) {
                        const std::size_t h = listed(source);
                        if (h < n && moved_by[h] == at)
                            after_mover.emplace_back(at, other);
                    }
    }
    std::vector<std::size_t> position(n);
    for (std::size_t i = 0; i < n; ++i)
        position[places[i]] = i;
    // Whether an arc taken here puts a mover before a fitter the order has
    // before it. Arcs the order keeps change nothing when it is made again
    // (none is dropped): at each step the smallest ready node of the order
    // made is ready with them as well, all it waits for being before it, and
    // where none is ready the smallest left is the same.
    int reorders = 0;
    // The arcs taken so far from each place, in the order they were taken.
    std::vector<std::vector<std::size_t>> taken_from;
    auto take_arc = [&](std::size_t mover, std::size_t fitter) {
        reorders = reorders || position[mover] > position[fitter];
        taken_from[mover].push_back(fitter);
    };
    std::vector<std::size_t> reached;
    std::size_t stamp = 0;
    weak.resize(edges.size(), 0);
    std::unordered_map<std::size_t, std::vector<std::size_t>> weak_from;
    for (std::size_t k = 0; k < edges.size(); ++k)
        if (weak[k])
            weak_from[edges[k].first].push_back(k);
    std::vector<char> dropped(edges.size(), 0);
    int any_dropped = 0;
    // Whether the mover's move reaches the fitter's replicas (it then carries
    // the fitted side along, and the fitter may stay before it).
    auto carries = [&](std::size_t mover, std::size_t fitter) {
        met_set on;
        for (g_node* x : index.moved_side(mover))
            on.insert(x);
        for (g_node* r : replicas[fitter])
            if (on.count(r))
                return 1;
        return 0;
    };
    for (const auto& arc_pair : after_mover) {
        const std::size_t mover = arc_pair.first;
        const std::size_t fitter = arc_pair.second;
        if (taken_from.empty()) {
            reached.assign(n, 0);
            taken_from.resize(n);
        }
        // Whether the mover already waits for what the walk starts from:
        // a walk over the edges (and the ones taken here), leaving out the
        // fitter's weak edges when asked (and every dropped one).
        auto reaches_mover = [&](std::size_t from, int without_weak) {
            ++stamp;
            std::vector<std::size_t> walk{from};
            reached[from] = stamp;
            int circle = from == mover;
            std::unordered_set<std::size_t> skip;
            if (without_weak && weak_from.count(fitter))
                for (std::size_t k : weak_from[fitter])
                    skip.insert(edges[k].second);
            auto reach = [&](std::size_t to) {
                if (reached[to] == stamp)
                    return;
                reached[to] = stamp;
                circle = circle || to == mover;
                walk.push_back(to);
            };
            while (!walk.empty() && !circle) {
                const std::size_t x = walk.back();
                walk.pop_back();
                for (std::size_t k = grouped.start[x]; k < grouped.start[x + 1]; ++k)
                    if (!(without_weak && x == fitter && skip.count(grouped.next[k])))
                        reach(grouped.next[k]);
                for (const std::size_t to : taken_from[x])
                    reach(to);
            }
            return circle;
        };
        // A mover already before its fitter is kept there, unless that closes
        // a circle with the arcs taken so far: the order is made again with
        // the arcs taken below, which could otherwise put the fitter first.
        if (position[mover] < position[fitter]) {
            if (!reaches_mover(fitter, 0))
                take_arc(mover, fitter);
            continue;
        }
        if (!reaches_mover(fitter, 0)) {
            take_arc(mover, fitter);
        } else if (weak_from.count(fitter) && !carries(mover, fitter) && !reaches_mover(fitter, 1)) {
            // Only the weak edges on the way to the mover are dropped.
            for (std::size_t k : weak_from[fitter])
                if (reaches_mover(edges[k].second, 1)) {
                    dropped[k] = 1;
                    any_dropped = 1;
                }
            take_arc(mover, fitter);
        }
    }
    if (reorders || any_dropped) {
        if (any_dropped) {
            std::vector<std::pair<std::size_t, std::size_t>> kept;
            for (std::size_t k = 0; k < edges.size(); ++k)
                if (!dropped[k])
                    kept.push_back(edges[k]);
            grouped = group_arcs(kept);
        }
        places = kahn(grouped, &taken_from);
    }
    std::vector<g_node*> out;
    out.reserve(n);
    for (const std::size_t i : places)
        out.push_back(order[i]);
    return out;
}

g_node* merged_pair_node::reseed(d_node** partner)
{
    if (partner)
        *partner = pair;
    if (first_replicated)
        return first;
    if (second_replicated)
        return second;
    return nullptr;
}

merged_pair_node* make_pair_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed, int mode,
                                node_list* radii)
{
    g_node* u = piece.first;
    g_node* w = piece.second;
    if (piece.piece_class != cluster_piece::pair_cut || !piece.accepted || !u || !w || u == w || !constraints ||
        piece.pair_code < 0)
        return nullptr;
    std::vector<incidence_entry*> at_u;
    std::vector<incidence_entry*> at_w;
    entries_at(piece, u, w, at_u, at_w);
    const int ca = piece.first_mergeable && !at_u.empty();
    const int cb = piece.second_mergeable && !at_w.empty();
    std::vector<r_node*> radius;
    g_node* c = ca ? replicate(u, at_u, radii, &radius) : u;
    g_node* e = cb ? replicate(w, at_w, radii, &radius) : w;
    auto* h = static_cast<ring_d_node*>(u->add_pattern_d_node(piece.pair_code, w, constraints));
    auto* l = static_cast<ring_d_node*>(c->add_pattern_d_node(piece.pair_code, e, constraints));
    h->link_into_ring(l);
    auto* m = new merged_pair_node(l, c, ca, e, cb, placed, mode);
    m->radii = std::move(radius);
    return m;
}

void spread_mark_by_level(g_node* node, std::uint32_t mark, int level, std::vector<g_node*>* stack)
{
    std::vector<g_node*> todo{node};
    while (!todo.empty()) {
        g_node* n = todo.back();
        todo.pop_back();
        if (stack) {
            if (n->marks & mark)
                continue;
            stack->push_back(n);
            n->marks |= mark;
        } else {
            if (!(n->marks & mark))
                continue;
            n->marks &= ~mark;
        }
        for_each_entry(n->incidence.get(), [&](incidence_entry* e) {
            if (e->hidden && e->partner && e->partner->hidden)
                return;
            d_node* d = e->constraint->as_d_node();
            if (!d || !d->both_ends_simple())
                return;
            g_node* f = far_node(e);
            if (f && (f->sequence >= level || f->sequence == -1))
                todo.push_back(f);
        });
    }
}

int consistent_sides(g_node* x, g_node* y, g_node* merged)
{
    if (x->owner_node() || y->owner_node())
        return 1;
    std::vector<g_node*> xs, ys;
    {
        node_mark mark;
        if (!mark.held())
            return 1;
        // Each reach's marks go from the nodes it gathered (the bit is this
        // walk's own), before the other reach is marked.
        const std::uint32_t bit = mark.bit();
        for (auto [from, reach] : {std::pair<g_node*, std::vector<g_node*>*>{x, &xs}, {y, &ys}}) {
            spread_mark_by_level(from, bit, merged->sequence, reach);
            for (g_node* n : *reach)
                n->marks &= ~bit;
        }
        mark.release();
    }
    for (g_node* u : xs) {
        g_node* match = nullptr;
        for (auto it = ys.rbegin(); it != ys.rend(); ++it)
            if ((*it)->representative() == u->representative()) {
                match = *it;
                break;
            }
        if (!match || u->status == 7 || match->status == 7 || u->kind() == 5)
            continue;
        frustum_geometry* gu = u->frustum();
        frustum_geometry* gv = match->frustum();
        if (gu && gv && !kinds_coincide(*gu, *gv))
            return 0;
    }
    return 1;
}

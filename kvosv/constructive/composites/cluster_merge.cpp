// The cluster merge at the end of a resolving pass: the geometry the pass
// left unplaced is cut at articulation nodes (and, where the pair nodes can
// stand for them, at separation pairs), each cut-off side gets replicas of
// its cut nodes and a merged node that joins it back once both sides are
// placed. Three passes run: the first with every constraint an arc, the
// second with directional constraints out of the graph (points and circles
// only are cut), and a last one in which the lines of one parallel label
// count as one vertex: cut at articulation nodes, and at two lines of the
// class where a side meets the rest only through them. Each merged node
// then says whether its cut stays; a kept cut is
// committed (both sides requeued), any other is undone, so that no node the
// merge made outlives the call unless it stands.

#include "evaluation/solver_services.h"

#include "constructive/composites/cluster_cuts.h"
#include "constructive/composites/merged_class_node.h"
#include "constructive/composites/merged_cluster_nodes.h"
#include "model/d_node_kinds.h"
#include "model/g_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A free point or circle: the only cut nodes at which a pair cut's twin is
// moved off the node onto a replica.
int free_point_or_circle(g_node* n)
{
    return n->fixing == FIXING_FREE && (n->kind() == ZEM_POINT || n->kind() == ZEM_CIRCLE);
}

// Which pieces of a decomposition lie on which piece's side, read once:
// piece j lies on piece i's side when piece i is met on the way from piece j
// to the root piece. The pieces that reach a root are numbered on entering
// and leaving them in a walk down from the roots, so that piece i is met on
// piece j's way exactly when its numbers hold piece j's; a piece whose way
// runs into a circle of neighbours is read by following it.
class piece_sides {
public:
    explicit piece_sides(const cluster_decomposition& d) : d_(d), enter_(d.pieces.size(), -1), leave_(d.pieces.size(), -1)
    {
        const int count = static_cast<int>(d.pieces.size());
        std::vector<std::vector<int>> below(d.pieces.size());
        std::vector<int> todo;
        for (int k = 0; k < count; ++k) {
            const int up = d.pieces[static_cast<std::size_t>(k)].neighbour;
            if (up >= 0 && up < count)
                below[static_cast<std::size_t>(up)].push_back(k);
            else
                todo.push_back(k);
        }
        // A piece is pushed once more after its pieces below, to be left.
        std::vector<std::pair<int, int>> walk;
        for (auto it = todo.rbegin(); it != todo.rend(); ++it)
            walk.emplace_back(*it, 0);
        int number = 0;
        while (!walk.empty()) {
            const auto [k, leaving] = walk.back();
            walk.pop_back();
            const std::size_t at = static_cast<std::size_t>(k);
            if (leaving) {
                leave_[at] = number++;
                continue;
            }
            enter_[at] = number++;
            walk.emplace_back(k, 1);
            for (auto b = below[at].rbegin(); b != below[at].rend(); ++b)
                walk.emplace_back(*b, 0);
        }
    }

    // Whether piece j lies on piece i's side.
    int on_side_of(std::size_t j, std::size_t i) const
    {
        if (enter_[j] >= 0)
            return enter_[i] >= 0 && enter_[i] < enter_[j] && leave_[j] < leave_[i];
        const int count = static_cast<int>(d_.pieces.size());
        int k = d_.pieces[j].neighbour;
        for (int steps = 0; k >= 0 && k < count && steps < count; ++steps) {
            if (static_cast<std::size_t>(k) == i)
                return 1;
            k = d_.pieces[static_cast<std::size_t>(k)].neighbour;
        }
        return 0;
    }

private:
    const cluster_decomposition& d_;
    std::vector<int> enter_;
    std::vector<int> leave_;
};

struct merge_run {
    node_list& constraints;
    int pair_cuts;
    g_node_list& waiting;
    g_node_list& main;
    g_node_list& placed;
    std::vector<merged_cluster_node*> results;
    // The nodes the cuts of this call's earlier passes were made at, and
    // their replicas. A later pass does not cut at one again: should the
    // earlier cut be undone, its replica is folded into its source and
    // destroyed while the later cut's pair constraints still end at it; and
    // a later cut at a cut node takes the earlier cut's pair constraint into
    // its own piece, so that its side reads the earlier pair's value before
    // it is measured.
    std::unordered_set<g_node*> cut_nodes;
    // The waiting parts the count reads as over-defined, before any cut:
    // a pair cut there is not oriented to pass its requeue test (which side
    // gives the pair's value is not known from the counts).
    std::unordered_set<g_node*> over_defined;
    // Where the help r_nodes of circle replicas are made.
    node_list* radii = nullptr;
    // The first pass's plans, read again by the second while no cut has
    // been made, and after its cuts where kept_plans_hold.
    kept_cluster_plans kept;
    // Whether the first pass went on to its cuts after keeping its plans.
    int kept_after_cuts = 0;

    void note_cut_nodes(merged_cluster_node* m)
    {
        if (auto* single = dynamic_cast<merged_single_node*>(m)) {
            cut_nodes.insert(single->replica);
            cut_nodes.insert(single->replica->source_node());
        } else if (auto* pair = dynamic_cast<merged_pair_node*>(m)) {
            for (auto [side, replicated] : {std::pair<g_node*, int>{pair->first, pair->first_replicated},
                                            {pair->second, pair->second_replicated}})
                if (replicated) {
                    cut_nodes.insert(side);
                    cut_nodes.insert(side->source_node());
                }
        }
    }

    // Whether every constraint of a pair-cut piece joins its two cut nodes
    // and they are not two lines: such a side has nothing to place of its
    // own, and while its cut is kept the other cuts at the same pair see
    // the rest without those constraints. (Two lines are cut with their
    // direction pair.)
    static int only_the_pairs_own(const cluster_piece& p)
    {
        if (p.first->kind() == ZEM_LINE && p.second->kind() == ZEM_LINE)
            return 0;
        for (incidence_entry* e : p.entries) {
            g_node* a = e->node();
            g_node* b = e->partner ? e->partner->node() : nullptr;
            if (!((a == p.first && b == p.second) || (a == p.second && b == p.first)))
                return 0;
        }
        return 1;
    }

    int at_cut_node(const cluster_piece& p) const { return cut_nodes.count(p.first) || cut_nodes.count(p.second); }

    // Whether a piece's constraints end at a node or replica an earlier pass
    // cut. A single cut of such a piece would move that node with its side
    // while the earlier cut's merged node fits it onto its source: the side's
    // constraints at the cut node would then end off their values.
    int reaches_cut_node(const cluster_piece& p) const
    {
        for (incidence_entry* e : p.entries) {
            incidence_list* own = e->owner_list();
            if ((own && cut_nodes.count(own->owner)) || cut_nodes.count(e->other_node()))
                return 1;
        }
        return 0;
    }

    // Whether a piece's constraints end, away from its own cut nodes, at a
    // replica a standing cut made: that cut's merged node moves the piece's
    // side onto its sources, and a pair cut of the piece would move the
    // side again, onto the sources of its own replicas, undoing the first
    // fit (the side's distances at the first cut's replicas would end off
    // their values, read solved).
    static int holds_standing_replica(const cluster_piece& p)
    {
        for (incidence_entry* e : p.entries)
            for (g_node* n : {e->node(), e->other_node()})
                if (n && n != p.first && n != p.second && n->source_node())
                    return 1;
        return 0;
    }

    // Whether a replica some other cut made lies on the side a single cut
    // of piece i would cut off (piece i and the pieces met on their way to
    // it; a piece this pass cuts ends that way, as its side is apart). That
    // cut's merged node moves the side onto its sources, and the single
    // cut's node would move it again, onto the cut node; and should that cut
    // be undone, the side takes back what it was cut from (the fixed
    // geometry it may hang on too), which the single cut's node then moves.
    static int side_holds_replica(const cluster_decomposition& d, std::size_t i, const std::vector<char>& cut)
    {
        const cluster_piece& single = d.pieces[i];
        auto holds = [&](const cluster_piece& p) {
            for (incidence_entry* e : p.entries)
                for (g_node* n : {e->node(), e->other_node()})
                    if (n && n != single.first && n->source_node())
                        return 1;
            return 0;
        };
        if (holds(single))
            return 1;
        const int count = static_cast<int>(d.pieces.size());
        for (std::size_t j = 0; j < i; ++j) {
            if (cut[j])
                continue;
            int k = d.pieces[j].neighbour;
            for (int steps = 0; k >= 0 && k < count && steps < count; ++steps) {
                if (static_cast<std::size_t>(k) == i) {
                    if (holds(d.pieces[j]))
                        return 1;
                    break;
                }
                if (cut[static_cast<std::size_t>(k)])
                    break;
                k = d.pieces[static_cast<std::size_t>(k)].neighbour;
            }
        }
        return 0;
    }

    // Whether a pair cut this pass made in the decomposition (made_here)
    // lies on piece i's side at one of piece i's cut nodes that is not free.
    // The pieces are made deepest first, and piece i lists none of the inner
    // piece's constraints: the inner cut's replica of that node holds them.
    // A cut at fixed geometry leaves the side's copy of it to be read as held
    // by the pair alone, and such an outer cut with the inner one undone
    // once left the side's distances to the node off their values. Piece i
    // is then left uncut.
    static int holds_cut_at_its_fixed_node(const cluster_decomposition& d, const piece_sides& sides, std::size_t i,
                                           const std::vector<merged_pair_node*>& made_here)
    {
        const cluster_piece& outer = d.pieces[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (!made_here[j])
                continue;
            const cluster_piece& inner = d.pieces[j];
            int shares = 0;
            for (g_node* node : {inner.first, inner.second})
                if ((node == outer.first || node == outer.second) && node->fixing != FIXING_FREE)
                    shares = 1;
            if (shares && sides.on_side_of(j, i))
                return 1;
        }
        return 0;
    }

    // For a pair cut of this call that stands or waits, per cut node (first,
    // second): the nearest such pair cut around its side at that node (its
    // side lies on that cut's side), and which of that cut's nodes the node
    // is; and for each cut, the cuts it is noted around, with their node.
    struct around_cut {
        merged_pair_node* cut = nullptr;
        int side = 0;
    };
    std::unordered_map<merged_pair_node*, std::array<around_cut, 2>> around;
    std::unordered_map<merged_pair_node*, std::vector<std::pair<merged_pair_node*, int>>> inside;

    // Notes m, made for piece i, as the cut around the pair cuts this pass
    // made on its side at the nodes they share with it (made_at: the pieces
    // made at each node, made_here: their merged nodes). The pieces are
    // made deepest first, so a cut noted first is the nearest.
    void note_around(const cluster_decomposition& d, const piece_sides& sides, std::size_t i, merged_pair_node* m,
                     const std::vector<merged_pair_node*>& made_here,
                     const std::unordered_map<g_node*, std::vector<std::size_t>>& made_at)
    {
        const cluster_piece& outer = d.pieces[i];
        for (int s = 0; s < 2; ++s) {
            g_node* node = s == 0 ? outer.first : outer.second;
            const auto at = made_at.find(node);
            if (!(s == 0 ? m->first_replicated : m->second_replicated) || at == made_at.end())
                continue;
            for (const std::size_t j : at->second) {
                const cluster_piece& inner = d.pieces[j];
                const int k = inner.first == node ? 0 : 1;
                around_cut& a = around[made_here[j]][static_cast<std::size_t>(k)];
                if (a.cut || !sides.on_side_of(j, i))
                    continue;
                a = {m, s};
                inside[m].emplace_back(made_here[j], k);
            }
        }
    }

    // Undoes a merged node of this call. A pair cut's replicas fold into
    // what now stands for their cut nodes on the side its side lies on: the
    // replica of the nearest cut around it, which replaced the node there
    // (folded into the node, on the rest's side, the side's constraints at
    // the node would hold the side around to the rest). The cuts noted
    // around this one are noted around the one around it instead.
    void undo(merged_cluster_node* m)
    {
        if (auto* single = dynamic_cast<merged_single_node*>(m))
            standing_singles.erase(single);
        auto* pair = dynamic_cast<merged_pair_node*>(m);
        if (const auto on = pair ? on_singles.find(pair) : on_singles.end(); on != on_singles.end()) {
            for (int s = 0; s < 2; ++s)
                if (merged_single_node* single = on->second[static_cast<std::size_t>(s)];
                    single && standing_singles.count(single))
                    (s == 0 ? pair->first_into : pair->second_into) = single->replica;
            on_singles.erase(on);
        }
        const auto it = pair ? around.find(pair) : around.end();
        if (it != around.end()) {
            const std::array<around_cut, 2> out = it->second;
            if (out[0].cut)
                pair->first_into = out[0].side == 0 ? out[0].cut->first : out[0].cut->second;
            if (out[1].cut)
                pair->second_into = out[1].side == 0 ? out[1].cut->first : out[1].cut->second;
            for (const around_cut& a : out)
                if (a.cut) {
                    std::vector<std::pair<merged_pair_node*, int>>& list = inside[a.cut];
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [&](const std::pair<merged_pair_node*, int>& e) { return e.first == pair; }),
                               list.end());
                }
            const auto in = inside.find(pair);
            if (in != inside.end()) {
                for (const auto& [inner, k] : in->second) {
                    around_cut& a = around[inner][static_cast<std::size_t>(k)];
                    a = out[static_cast<std::size_t>(a.side)];
                    if (a.cut)
                        inside[a.cut].emplace_back(inner, k);
                }
                inside.erase(in);
            }
            around.erase(pair);
        } else if (pair) {
            const auto in = inside.find(pair);
            if (in != inside.end()) {
                for (const auto& [inner, k] : in->second)
                    around[inner][static_cast<std::size_t>(k)] = {};
                inside.erase(in);
            }
        }
        m->undo();
    }

    // Whether a pair cut of the piece replicates both its nodes with the
    // piece's own constraints (only such a cut stands).
    static int replicates_both(const cluster_piece& p)
    {
        return p.first_mergeable && p.second_mergeable && has_entries_at(p, p.first) && has_entries_at(p, p.second);
    }

    // Piece i with the constraints of the pieces on its side that the plan
    // keeps but this pass does not cut (no piece between them and piece i
    // cut either; a piece at piece i's own pair aside). The plan folds a
    // piece it does not keep into its neighbour; one this pass leaves uncut
    // (only the pair's own constraints, at a node cut before, not
    // replicated) is folded the same way when piece i is cut, so that the
    // cut takes its constraints at the cut nodes too: left at a cut node,
    // they would hold the cut-off side to the rest, and the merged node
    // could not fit it.
    static cluster_piece with_uncut_pieces(const cluster_decomposition& d, std::size_t i, const std::vector<char>& cut)
    {
        cluster_piece q = d.pieces[i];
        const int count = static_cast<int>(d.pieces.size());
        for (std::size_t j = 0; j < i; ++j) {
            const cluster_piece& inner = d.pieces[j];
            const int same_pair = (inner.first == q.first && inner.second == q.second) ||
                                  (inner.first == q.second && inner.second == q.first);
            if (cut[j] || !inner.accepted || same_pair)
                continue;
            int k = inner.neighbour;
            for (int steps = 0; k >= 0 && k < count && steps < count; ++steps) {
                if (static_cast<std::size_t>(k) == i) {
                    q.entries.insert(q.entries.end(), inner.entries.begin(), inner.entries.end());
                    break;
                }
                if (cut[static_cast<std::size_t>(k)])
                    break;
                k = d.pieces[static_cast<std::size_t>(k)].neighbour;
            }
        }
        return q;
    }

    // The twins of the pair cuts this pass made on piece i's side at one of
    // its cut nodes (made_here: the merged nodes of the pieces), added to q,
    // piece i's piece as it is cut. Such a deeper cut's twin stands for its
    // cut-off side on its rest, which lies on piece i's side, yet it is made
    // at the node itself: left there when piece i is cut, it joins piece i's
    // side to the rest, the fit of the side moves the rest along with it,
    // and the deeper side takes a value measured across piece i's cut
    // before its side is fitted. Only at a cut of two free points or
    // circles, and where piece i replicates the node with constraints of
    // its own (the twin makes no cut replicate a node it would not); a cut
    // at fixed geometry or at a line keeps the twin at the node, as its
    // commit reads the side with it. A cut at piece i's own pair is set
    // aside, as in with_uncut_pieces.
    static void with_inner_twins(const cluster_decomposition& d, const piece_sides& sides, std::size_t i,
                                 const std::vector<merged_pair_node*>& made_here,
                                 const std::unordered_map<g_node*, std::vector<std::size_t>>& made_at,
                                 cluster_piece& q)
    {
        for (g_node* n : {q.first, q.second})
            if (!free_point_or_circle(n))
                return;
        // The deeper cuts at one node of piece i's and not at its other,
        // taken in the order they were made.
        std::vector<std::size_t> inner;
        for (g_node* node : {q.first, q.second}) {
            const auto at = made_at.find(node);
            if (at == made_at.end() || !has_entries_at(q, node))
                continue;
            for (const std::size_t j : at->second) {
                const cluster_piece& c = d.pieces[j];
                g_node* other = c.first == node ? c.second : c.first;
                if (other != q.first && other != q.second)
                    inner.push_back(j);
            }
        }
        std::sort(inner.begin(), inner.end());
        for (const std::size_t j : inner) {
            ring_d_node* t = made_here[j] ? made_here[j]->twin() : nullptr;
            if (t && t->first_entry && sides.on_side_of(j, i))
                q.entries.push_back(t->first_entry);
        }
    }

    // The single cuts a pass made in a decomposition at each node: their
    // pieces and merged nodes, in the order they were made.
    using single_cuts_at = std::unordered_map<g_node*, std::vector<std::pair<std::size_t, merged_single_node*>>>;

    // Per pair cut of this call, the single cut of this call around its side
    // at its first and second node (see onto_single_replicas), and the
    // single cuts that stand.
    std::unordered_map<merged_pair_node*, std::array<merged_single_node*, 2>> on_singles;
    std::unordered_set<merged_single_node*> standing_singles;

    // A pair cut m, made for piece i, whose side lies on the side of a
    // single cut this pass made at one of its cut nodes, a free point or
    // circle (singles: the single cuts of the decomposition's pieces): at
    // that node the single's replica stands for the node on m's side. m's
    // twin goes there from the node, and while the single stands the
    // replica is what m's replica folds into when m is undone. (Left at the
    // node, on the single's rest, the twin held the single's side to the
    // rest, and the undone cut's constraints went back there: the side was
    // parted in two at the node, each part fitted onto it by itself.)
    void onto_single_replicas(const cluster_decomposition& d, const piece_sides& sides, std::size_t i,
                              merged_pair_node* m, const single_cuts_at& singles)
    {
        const cluster_piece& p = d.pieces[i];
        for (int s = 0; s < 2; ++s) {
            g_node* node = s == 0 ? p.first : p.second;
            const auto at = singles.find(node);
            if (at == singles.end() || !free_point_or_circle(node))
                continue;
            merged_single_node* around = nullptr;
            for (const auto& [j, single] : at->second)
                if (single->replica && sides.on_side_of(i, j)) {
                    around = single;
                    break;
                }
            ring_d_node* t = m->twin();
            incidence_entry* e = t ? t->first_entry : nullptr;
            if (e && e->node() != node)
                e = e->partner;
            if (!around || !e || e->node() != node)
                continue;
            e->move_to(around->replica);
            on_singles[m][static_cast<std::size_t>(s)] = around;
        }
    }

    // Whether the first pass's pieces, decided again for the second pass
    // after the first pass made its cuts, leave that pass what a fresh
    // plan of the graph as it stands would: the cuts split the graph at
    // its articulation nodes and separation pairs, so the fresh plan holds
    // the same pieces, each with the same constraints (a replica or pair
    // constraint in place of a cut node or virtual edge), apart from the
    // new bonds at the cut pairs, but taken from other starts: its single
    // cuts and its folds, which follow the order from the start, may
    // differ, and so may the order its pieces come in. So every piece must
    // be accepted, none other than at a node cut before be a single cut,
    // and each pair piece the pass would try neither replicate both its
    // nodes (such a try is undone: the pass makes nothing) nor share a node
    // with another such piece, nor hold two constraints at a node it would
    // replicate (a try moves the constraints at the nodes it replicates to
    // the back of those nodes' lists, in the order it reads them).
    int kept_plans_hold(const std::vector<cluster_decomposition>& plans) const
    {
        for (merged_cluster_node* m : results)
            if (!splits_only(m))
                return 0;
        std::unordered_set<g_node*> tried;
        for (const cluster_decomposition& d : plans)
            for (const cluster_piece& p : d.pieces) {
                if (p.piece_class == cluster_piece::root)
                    continue;
                if (!p.accepted)
                    return 0;
                if (at_cut_node(p))
                    continue;
                if (p.piece_class == cluster_piece::single_cut)
                    return 0;
                if (!pair_cuts || only_the_pairs_own(p) || holds_standing_replica(p))
                    continue;
                if (replicates_both(p))
                    return 0;
                for (auto [node, mergeable] :
                     {std::pair<g_node*, int>{p.first, p.first_mergeable}, {p.second, p.second_mergeable}}) {
                    if (!mergeable)
                        continue;
                    const std::size_t at = entries_at(p, node).size();
                    if (at > 1 || (at == 1 && !tried.insert(node).second))
                        return 0;
                }
            }
        return 1;
    }

    // Whether a cut left the graph split at its cut nodes and nothing else:
    // its replicas free geometry (a fixed one would join its side to ground
    // vertices of its own), each cut node a vertex by itself (the side's
    // constraints at another node of its group stay there, holding the side
    // to the rest), no help radius made, and for a cut at a pair
    // both pair constraints arcs of both modes' graphs between two groups
    // (not directional, not joining their ends into one group).
    static int splits_only(merged_cluster_node* m)
    {
        auto free_replica = [](g_node* g) {
            return g && g->fixing == FIXING_FREE && !g->is_not_geometry() && !g->is_fixed_geometry() &&
                   is_vertex_by_itself(g->source_node());
        };
        auto plain_arc = [](d_node* d) {
            return d && d->status != 0 && d->d_type != ZEM_EQUAL_RADIUS && !d->is_directional() &&
                   d->both_ends_simple() != 1 && !(d->is_protected() && !d->both_ends_simple());
        };
        if (!m->radii.empty())
            return 0;
        if (auto* single = dynamic_cast<merged_single_node*>(m))
            return free_replica(single->replica);
        auto* pair = dynamic_cast<merged_pair_node*>(m);
        return pair && !dynamic_cast<merged_class_node*>(m) && pair->first_replicated && pair->second_replicated &&
               free_replica(pair->first) && free_replica(pair->second) && plain_arc(pair->pair) &&
               plain_arc(pair->twin());
    }

    // One pass over the waiting list: the accepted single cuts of its
    // decompositions are made, and with pair_cuts the accepted pair cuts
    // after them. Answers how many merged nodes it made.
    int pass(int mode)
    {
        std::vector<cluster_decomposition> plans;
        int accepted = 0;
        if (mode == 1 && kept.usable && kept.mode == 0 && kept_after_cuts) {
            accepted = plan_cluster_cuts(waiting, mode, plans, &kept);
            if (!kept_plans_hold(plans)) {
                plans.clear();
                accepted = plan_cluster_cuts(waiting, mode, plans);
            }
        } else {
            accepted = plan_cluster_cuts(waiting, mode, plans, mode == 0 || kept.usable ? &kept : nullptr);
        }
        if (!accepted)
            return 0;
        // The first pass's plans stay for the second pass to try.
        if (mode == 0 && kept.usable)
            kept_after_cuts = 1;
        else
            kept.clear();
        int made = 0;
        // Which pieces of each decomposition this pass cuts.
        std::vector<std::vector<char>> cut(plans.size());
        for (std::size_t k = 0; k < plans.size(); ++k)
            cut[k].assign(plans[k].pieces.size(), 0);
        // The single cuts this pass made, per decomposition.
        std::vector<single_cuts_at> singles(plans.size());
        for (std::size_t k = 0; k < plans.size(); ++k)
            for (std::size_t i = 0; i < plans[k].pieces.size(); ++i) {
                const cluster_piece& p = plans[k].pieces[i];
                if (p.piece_class == cluster_piece::single_cut && p.accepted && !at_cut_node(p) &&
                    !reaches_cut_node(p) && !side_holds_replica(plans[k], i, cut[k]))
                    if (merged_single_node* m = make_single_cut(p, &placed, mode, radii)) {
                        singles[k][p.first].emplace_back(i, m);
                        standing_singles.insert(m);
                        cut[k][i] = 1;
                        results.push_back(m);
                        ++made;
                    }
            }
        if (pair_cuts)
            for (std::size_t k = 0; k < plans.size(); ++k) {
                const cluster_decomposition& d = plans[k];
                const piece_sides sides(d);
                std::vector<merged_pair_node*> made_here(d.pieces.size(), nullptr);
                std::unordered_map<g_node*, std::vector<std::size_t>> made_at;
                for (std::size_t i = 0; i < d.pieces.size(); ++i) {
                    const cluster_piece& p = d.pieces[i];
                    if (p.piece_class != cluster_piece::pair_cut || !p.accepted || at_cut_node(p) ||
                        only_the_pairs_own(p) || holds_cut_at_its_fixed_node(d, sides, i, made_here) ||
                        holds_standing_replica(p))
                        continue;
                    merged_pair_node* m = nullptr;
                    if (replicates_both(p)) {
                        cluster_piece q = with_uncut_pieces(d, i, cut[k]);
                        with_inner_twins(d, sides, i, made_here, made_at, q);
                        m = make_pair_cut(q, &constraints, &placed, mode, radii);
                    } else {
                        m = make_pair_cut(p, &constraints, &placed, mode, radii);
                    }
                    if (m) {
                        // A cut node left on both sides would be placed by
                        // the pair constraint whose value it gives.
                        if (!m->first_replicated || !m->second_replicated) {
                            m->undo();
                            continue;
                        }
                        if (!singles[k].empty())
                            onto_single_replicas(d, sides, i, m, singles[k]);
                        note_around(d, sides, i, m, made_here, made_at);
                        made_here[i] = m;
                        made_at[p.first].push_back(i);
                        made_at[p.second].push_back(i);
                        cut[k][i] = 1;
                        results.push_back(m);
                        ++made;
                    }
                }
            }
        // The pass's own cuts were all planned before any was made.
        for (auto it = results.end() - made; it != results.end(); ++it)
            note_cut_nodes(*it);
        return made;
    }

    // The pass over the parallel classes: the accepted single cuts of the
    // decompositions with a class's lines taken as one vertex.
    int class_pass()
    {
        std::vector<cluster_decomposition> plans;
        int classes = 0;
        plan_parallel_class_cuts(waiting, plans, &classes);
        // No part holds a class: the class vertex pass would walk these
        // same parts (nothing is cut here) and find none either.
        if (!classes)
            return 0;
        // A node the earlier passes cut (or a replica they made) is not cut
        // again: its sides are already apart.
        std::unordered_set<g_node*> cut;
        for (merged_cluster_node* m : results)
            if (auto* single = dynamic_cast<merged_single_node*>(m)) {
                cut.insert(single->replica);
                cut.insert(single->replica->source_node());
            } else if (auto* pair = dynamic_cast<merged_pair_node*>(m)) {
                cut.insert(pair->first);
                cut.insert(pair->second);
            }
        int made = 0;
        for (const cluster_decomposition& d : plans)
            for (const cluster_piece& p : d.pieces)
                if (p.piece_class == cluster_piece::single_cut && p.accepted && !cut.count(p.first) &&
                    !p.first->source_node())
                    if (merged_single_node* m = make_single_cut(p, &placed, 1, radii)) {
                        cut.insert(p.first);
                        results.push_back(m);
                        ++made;
                    }
        return made + class_vertex_pass(cut);
    }

    // The cuts at two lines of a parallel class taken as one vertex (and at
    // the point a side hangs on besides): the cut-off side gets replicas of
    // its cut nodes, the line replicas kept parallel (the class's direction)
    // and joined by a pair distance whose twin gives them the offset the
    // rest holds (the point's replica takes its distance to the first line
    // the same way). Such a cut stands only where the cut-off side takes
    // those values: with the parallel and without the rings it is short of
    // exactly their equations (a side that holds the two lines apart by
    // itself would meet a second offset). Its merged node fits the replicas
    // with turns (the side is a body of its own). A node cut before is not
    // cut again.
    int class_vertex_pass(std::unordered_set<g_node*>& cut)
    {
        std::vector<cluster_piece> pieces;
        if (!plan_class_vertex_cuts(waiting, pieces))
            return 0;
        // In a part the count reads as over-defined the numeric step reports
        // the whole part: a side cut off there would read well defined.
        const std::unordered_set<g_node*> over = pair_cuts ? over_defined : over_defined_waiting_parts(waiting);
        int made = 0;
        for (const cluster_piece& p : pieces) {
            if (over.count(p.first) || cut.count(p.first) || std::any_of(p.class_lines.begin(), p.class_lines.end(),
                                                   [&](g_node* l) { return cut.count(l) != 0; }))
                continue;
            merged_class_node* m = make_class_cut(p, &constraints, &placed, radii);
            if (!m)
                continue;
            if (cut_off_balance(m->first, m->second, taken_equations(m)) != -1) {
                m->undo();
                continue;
            }
            cut.insert(p.first);
            cut.insert(p.class_lines.begin(), p.class_lines.end());
            results.push_back(m);
            ++made;
        }
        return made;
    }

    // Every merged node decides on its cut: undone nodes are dropped.
    void decide()
    {
        std::vector<merged_cluster_node*> kept;
        while (!results.empty()) {
            merged_cluster_node* m = results.back();
            results.pop_back();
            if (m->decide() == 2)
                undo(m);
            else
                kept.push_back(m);
        }
        results.assign(kept.rbegin(), kept.rend());
    }

    // Commits the kept cuts, the newest first; a cut whose commit declines
    // is undone. A pair cut is oriented by what its side reaches when it is
    // committed; once a cut committed after it is undone at the side's
    // border, the side may reach more: a standing pair cut whose side is no
    // longer exactly rigid with the pair values it takes is undone too, until
    // every standing one holds, and only then are the pair cuts' sides
    // requeued. Answers 1 when any cut stands.
    int commit()
    {
        int merged = 0;
        std::vector<merged_pair_node*> pairs;
        while (!results.empty()) {
            merged_cluster_node* m = results.back();
            results.pop_back();
            auto* pair = dynamic_cast<merged_pair_node*>(m);
            if (pair && pair->first_replicated && over_defined.count(pair->first->source_node()))
                pair->orient_retry = 0;
            // A class cut requeues its sides as it commits.
            const int later = pair && !dynamic_cast<merged_class_node*>(m);
            if (!m->commit(later ? nullptr : &main)) {
                undo(m);
                continue;
            }
            if (later)
                pairs.push_back(pair);
            else
                merged = 1;
        }
        for (int changed = 1; changed;) {
            changed = 0;
            for (auto it = pairs.begin(); it != pairs.end(); ++it)
                if (!(*it)->orientation_holds()) {
                    undo(*it);
                    pairs.erase(it);
                    changed = 1;
                    break;
                }
        }
        for (merged_pair_node* pair : pairs) {
            pair->requeue_sides(&main);
            merged = 1;
        }
        return merged;
    }
};

}  // namespace

namespace solver_services {

int merge_clusters(node_list& internal_d_nodes, node_list& help, g_node_list& unresolved, g_node_list& geometry,
                   g_node_list& solved, g_node_list&, int pair_cuts)
{
    if (!has_free_waiting_geometry(unresolved))
        return 0;
    merge_run run{internal_d_nodes, pair_cuts, unresolved, geometry, solved, {}, {}, {}, nullptr, {}, 0, {}, {}, {},
                  {}};
    run.radii = &help;
    if (pair_cuts)
        run.over_defined = over_defined_waiting_parts(unresolved);
    run.pass(0);
    run.pass(1);
    run.decide();
    run.class_pass();
    return run.commit();
}

}  // namespace solver_services

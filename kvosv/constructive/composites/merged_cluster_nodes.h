#pragma once
// The merged cluster nodes: one side of a cut the cluster merge makes. On
// the cut-off side each cut node is replaced by a replica (a copy that
// carries the same geometry and labels and answers its source through
// source_node); once both sides are placed, the merged node moves the
// cut-off side so that its replica lies on its source. During the merge it
// says where to search again, whether its cut stays, how to undo it, and
// commits it by requeueing both sides.

#include "model/g_node.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class d_node;
class g_node_list;
class incidence_entry;
class node_list;
class r_node;
struct cluster_piece;

class merged_cluster_node : public g_node {
public:
    int is_merged() override { return 1; }
    int geometry_is_fixed() override { return 1; }
    int solve_cluster(int, int not_minimum_move, int moved_request) override
    {
        return place(not_minimum_move, moved_request);
    }

    // Places the cut-off side onto its sources: 1 when the sides agree.
    virtual int place(int, int) { return 0; }
    // Requeues both sides into main: 1 when the cut stays.
    virtual int commit(g_node_list*) { return 1; }
    // 0 keep, 1 keep and search again, 2 undo.
    virtual int decide() { return 0; }
    // Puts the cut back and destroys this node.
    virtual void undo() {}
    // Where to search again, and the pair constraint to search from.
    virtual g_node* reseed(d_node** partner)
    {
        if (partner)
            *partner = nullptr;
        return nullptr;
    }

    int mode;
    // The help r_nodes that give this cut's circle replicas their sources'
    // radii; they go with the cut.
    std::vector<r_node*> radii;

protected:
    // Kind 9 in list.
    merged_cluster_node(g_node_list* list, int mode_);
    // Erases the help r_nodes, before a replica is folded back.
    void drop_radii();
};

class merged_single_node : public merged_cluster_node {
public:
    merged_single_node(g_node* replica_, g_node_list* list, int mode_);

    // A failed placement marks both sides: the replica, then its source.
    void spread_not_consistent() override;
    void spread_not_changed(int clear, g_node* other) override;

    int place(int mode_flag, int moved_request) override;
    int commit(g_node_list* main) override;
    void undo() override;
    g_node* reseed(d_node** partner) override;

    g_node* replica;

private:
    void finish_cluster();
};

// Cuts a single-cut piece off at its cut node: the replica of the cut node
// is made in the cut node's list and takes over the piece's constraints at
// the cut node; the merged node is made in placed. Null when the piece is no
// accepted single cut. With radii, a circle's replica takes its radius from
// the circle through a help r_node made there (see replicate).
merged_single_node* make_single_cut(const cluster_piece& piece, g_node_list* placed, int mode,
                                    node_list* radii = nullptr);

class ring_d_node;

// The cut-off side of a cut at a separation pair: the cut nodes on that side
// are replicas (or the cut nodes themselves, where they may not be
// replicated), joined by a pair constraint whose twin joins the cut nodes on
// the other side; both pair constraints form one ring. Once both sides are
// placed, the node moves the replicated side so that each replica lies on
// its source.
class merged_pair_node : public merged_cluster_node {
public:
    merged_pair_node(ring_d_node* pair_, g_node* first_, int first_replicated_, g_node* second_,
                     int second_replicated_, g_node_list* list, int mode_);

    // A failed placement marks both pair constraints' ends (each node once),
    // or spreads the unchanged marking between the pair's two ends.
    void spread_not_consistent() override;
    void spread_not_changed(int clear, g_node* other) override;

    int place(int mode_flag, int moved_request) override;
    // Tests the cut and orients its ring; with main, requeues both sides
    // there once the cut stays (without, requeue_sides does it later).
    int commit(g_node_list* main) override;
    void requeue_sides(g_node_list* main);
    // Whether each replica lies on its source as the solve ends (a later
    // move of a source's side, or of the replica's, parts them).
    int replicas_on_sources();
    int decide() override;
    void undo() override;
    g_node* reseed(d_node** partner) override;

    // The other side's pair constraint (null when the ring is gone).
    ring_d_node* twin() const;
    // Whether the cut-off side, counted as it stands now with the pair
    // constraints that act on it (its own when it takes the value, those of
    // the other cuts whose values it takes), is still exactly rigid, or
    // keeps just the freedoms it was oriented with, taking its value from
    // another side rigid by itself: 0 when the count reads otherwise, 1 when
    // it does not read the side. A later cut undone at the side's border changes
    // what the side reaches after this cut was oriented.
    int orientation_holds();

    ring_d_node* pair;
    g_node* first;
    g_node* second;
    int first_replicated;
    int second_replicated;
    // What each replica folds into when the cut is undone, where not its
    // source: what stands for the source on the side this cut's side lies
    // on (another copy of the same source; null for the source itself).
    g_node* first_into = nullptr;
    g_node* second_into = nullptr;
    // A count of a cut-off side (readable) as made: its balance left, the
    // merge's undone cuts then, the nodes it reached, and every entry of a
    // pair constraint it met with whether it took that constraint.
    struct side_reading {
        int kept = 0;
        int left = 0;
        std::uint64_t undone = 0;
        std::vector<g_node*> nodes;
        std::vector<std::pair<incidence_entry*, int>> rings;
    };

    // Whether a commit whose requeue test declines may orient the ring and
    // test again (the merge clears it for cuts in an over-defined part).
    int orient_retry = 1;
    // The freedoms the cut-off side keeps when it was oriented to take the
    // pair's value under defined (0 otherwise).
    int freedoms_kept = 0;
    // Whether the cut-off side was oriented to give the pair's value while
    // it counts short of the pair's equations, fixing the pair's distance
    // by itself (with a redundant distance and a freedom that leaves the
    // distance alone).
    int fixes_pair_distance = 0;

private:
    void finish_cluster();
    // As the cut is committed: when the cut-off side is rigid by itself,
    // the other side's pair constraint stops acting (it measures this
    // side's); when the side is short of just the pair's equations, or of
    // more while the other side is rigid by itself (the side is under
    // defined and keeps its freedoms), its own pair constraint stops acting
    // and measures the other side. 0 when
    // neither holds (or the count cannot read the side): the cut is then
    // not kept, since no side is known to give the pair's value. With
    // strict, neither is it oriented when the other side is rigid by itself
    // as well, when the cut-off side would take the value from fixed
    // geometry alone, when it is only the pair's own constraints, nor when
    // a cut node is fixed.
    int orient_ring(int strict);
    // The cut-off side's count as it stands now, read from the one its
    // orientation made where nothing it read has changed since but pair
    // constraints that now take a value between the side's own cut nodes
    // (its own, once oriented): 0 when it cannot be read so.
    int kept_side_count(int& left) const;

    side_reading oriented;
};

// Cuts a pair-cut piece off at its separation pair: each cut node that may
// be replicated gets a replica in its own list that takes over the piece's
// constraints at it; a pair constraint of the piece's pair code joins the
// cut nodes, its twin joins the cut-off side's nodes (both in constraints),
// and the merged node is made in placed. Null when the piece is no accepted
// pair cut. With radii, a circle's replica takes its radius from the circle
// through a help r_node made there (see replicate).
merged_pair_node* make_pair_cut(const cluster_piece& piece, node_list* constraints, g_node_list* placed, int mode,
                                node_list* radii = nullptr);

// The entries of a piece that hang on node, from either end.
std::vector<incidence_entry*> entries_at(const cluster_piece& piece, g_node* node);
// Whether any does.
int has_entries_at(const cluster_piece& piece, g_node* node);
// A replica of node in its own list that takes the given entries over. A
// copy turns a circle and its replica into circle variants (the radius no
// freedom). With radii, a circle (not a variant) whose radius a dimension
// or an equal radius of its own holds, which the cut leaves with it, and its
// replica stay circles instead: the circle keeps its radius freedom for
// them, and the replica takes the circle's radius, read when the replica's
// side is solved, through a help r_node made in radii and added to radius.
// (A radius the side's geometry may hold stays as a copy gives it.)
g_node* replicate(g_node* node, const std::vector<incidence_entry*>& entries, node_list* radii = nullptr,
                  std::vector<r_node*>* radius = nullptr);

// How the cut-off side reached from c and e stands without its pair
// constraint: 1 rigid by itself, -1 short of exactly pair_equations, 0
// neither or a side the count does not read (sets, curves, circle
// variants, radius links other than a circle's radius dimension, placed
// nodes). A circle counts three freedoms and its radius dimension one
// equation. Geometry placed as a dependent of the side is not counted.
int cut_off_balance(g_node* c, g_node* e, int pair_equations);

// The nodes of the parts of the waiting list that the count reads as
// over-defined (more equations than freedoms, with the count of
// cut_off_balance), before any cut is made.
std::unordered_set<g_node*> over_defined_waiting_parts(g_node_list& waiting);

// The placed nodes in list order, each with its place.
struct placed_order {
    explicit placed_order(g_node_list& placed);
    // The place of g (the node count when it is not listed).
    std::size_t place_of(g_node* g) const;
    // Whether the node at a place (below the node count) is a merged node.
    int merged_at(std::size_t at) const { return merged_at_[at]; }
    // The place of the listed node that solves g: g itself, or the cluster
    // or set that holds it.
    std::size_t listed(g_node* g) const;
    // The replicas a merged node fits onto their sources.
    static std::vector<g_node*> replicas_of(g_node* merged);
    // The side the merged node at a place moves: the free geometry listed
    // before it and reached from its replicas without crossing a pair
    // constraint or an entry hidden at both ends. Each side is walked once
    // and kept (the lists and the graph are taken to stay as they were).
    const std::vector<g_node*>& moved_side(std::size_t at) const;
    // The places of the listed nodes that solve the moved side's nodes, in
    // the same order.
    const std::vector<std::size_t>& moved_places(std::size_t at) const;
    // A node the moved side's walk took from its stack: its place (listed)
    // and the place of the node whose entry led to it (the node count for a
    // start).
    struct walk_step {
        g_node* node;
        std::size_t place;
        std::size_t from;
    };
    // The moved side's walk step by step, where a walk from the same starts
    // that goes on from placed geometry listed before the merged node and
    // through entries hidden at both ends as well would take the same steps:
    // its walk met neither (else null), and starts are its starts.
    const std::vector<walk_step>* whole_walk(std::size_t at, const std::vector<g_node*>& starts) const;

    std::vector<g_node*> nodes;
    // The places of the merged nodes, in list order.
    std::vector<std::size_t> merged;

private:
    std::vector<char> merged_at_;
    struct side {
        std::vector<g_node*> nodes;
        std::vector<std::size_t> places;
        std::vector<g_node*> starts;
        std::vector<walk_step> walk;
        int whole = 1;
    };
    const side& side_at(std::size_t at) const;
    mutable std::unordered_map<std::size_t, side> sides_;
    // The places by node: an open-addressed table of (node, place) slots,
    // a power of two of them, at least twice the node count.
    std::vector<std::pair<g_node*, std::size_t>> slots_;
    int shift_ = 64;
    std::size_t slot_of(const g_node* g) const;
};

// The placed nodes in the order they are solved: list order (each merged
// node after what the resolving placed once its cut was made, before the
// geometry placed earlier as a dependent of both sides), except where a node
// must wait for what gives it its values. Each merged node comes after the
// ends of its ring (its replicas and their sources); for each pair node whose
// ring has one acting constraint, the value-taking side (the nodes listed
// before it reached from the taking pair constraint's ends through
// constraints other than pair constraints, each node keyed to the first
// merged node that reaches it) comes after the giving pair constraint's ends
// and before the merged node (after the acting ends of a class cut's further
// rings as well), and the geometry listed after the merged node that hangs on
// that side after both; a merged node whose replicas' sources lie on the
// side another merged node moves comes after that one (unless the mover
// already waits for it; where only geometry that hangs on the fitter's
// taking side and not on the side it moves waits for the fitter on the way,
// and the mover does not carry the fitted side along, that geometry no
// longer waits for the fitter). Among the nodes ready to solve, the
// taking sides go just before their merged nodes and everything else keeps
// list order, so a node that waits carries along what waits for it. A side's
// pair constraint so reads the other side once that side is solved, and a
// merged node joins its sides once both are and before anything that hangs
// on both.
// With index, the placed nodes are read from it (made of the list as it
// stands, its sides as they stand).
std::vector<g_node*> solving_order(g_node_list& placed, const placed_order* index = nullptr);

// Once every node of the order is solved: the pair nodes that placed their
// sides but whose replicas no longer lie on their sources report their
// constraints not consistent. Answers how many did.
int report_parted_replicas(const std::vector<g_node*>& order);

// With stack: from node, pushes and marks every node not yet marked; without
// it clears the mark from every marked node. The spread follows every entry
// (active and hidden) not hidden at both ends whose constraint joins two
// simple ends rigidly, to far nodes whose sequence is at least level or -1.
void spread_mark_by_level(g_node* node, std::uint32_t mark, int level, std::vector<g_node*>* stack);

// Whether the two sides of a cut at x and y agree: the nodes of one rigid
// reach that stand for the same node coincide in kind.
int consistent_sides(g_node* x, g_node* y, g_node* merged);

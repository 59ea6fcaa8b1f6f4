#pragma once
// One attempt at cutting what the resolve loop left unplaced into pieces that
// can be solved alone: the multigraph of the unresolved nodes, divided into
// blocks at articulation vertices and into split components at separation
// pairs (the path search of the triconnected-components decomposition), with
// the components whose separation gains nothing merged back. Also the
// relation of a node pair by their kinds, which the cuts hand back and the
// placement rules ask for (from the current geometry when both are known,
// else from their labels).

#include "model/node_base3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

class composite_node3;
class d_node;
class incidence_entry3;
class g_node;
class node_list_holder3;
class pointer_stack3;
class set_g_node3;
struct merge_vertex3;
struct merge_edge3;
struct merge_candidate3;

class merge_pass3 {
public:
    // A position-only pass (the second kind) relates positions alone.
    explicit merge_pass3(int position_only_pass = 0);
    // A pass over the work list; the mark is the run's mark for visited nodes.
    merge_pass3(node_list_holder3* constraint_list, node_list_holder3* work_list, node_list_holder3* queue_list,
                node_list_holder3* third_list, pointer_stack3* created, pointer_stack3* result, std::uint32_t mark,
                int position_only_pass = 0);
    virtual ~merge_pass3();
    merge_pass3(const merge_pass3&) = delete;
    merge_pass3& operator=(const merge_pass3&) = delete;

    // The primary relation of a and b as a constraint kind (or the internal
    // kind 10), the orientation relation in *count and *orientation (written
    // only where there is one), a freedom hint in *hint.
    int classify_pair(int* hint, d_node* g, g_node* a, g_node* b, int* count, int* orientation, int force);
    // G's kind; for concentric, coincident and intersect only when G joins a
    // and b (or nodes of their labels); 0 without G.
    static int pair_constraint_kind(d_node* g, g_node* a, g_node* b);

    // Decomposes every piece of the work list once, pieces that hold fixed
    // geometry first (each started from a fixed node).
    void run();

    virtual int pass_kind() const { return 0; }
    // The decomposition of the piece of s: the graph, the split, the merges,
    // the cuts; then the records are released.
    virtual void decompose(g_node* s, std::uint32_t mark);
    virtual int accepts_constraint(d_node* d);
    // The nodes standing for the reference body in the kinds that have one.
    virtual int is_reference_node(g_node*) const { return 0; }
    // In the reference-body kinds, every vertex of a reference node other
    // than the ground vertices; all of them count as one vertex.
    int is_reference_vertex(const merge_vertex3* v) const;
    int same_vertex(const merge_vertex3* a, const merge_vertex3* b) const;
    virtual int separates_child(merge_vertex3* v, merge_vertex3* w);
    virtual int can_cut_pair(g_node* a, g_node* b) const;
    virtual g_node* reference_node() const { return nullptr; }
    // The proxy copy of g's identity group for a cut (in the proxy list);
    // answers the freedoms g's first proxy keeps.
    virtual int build_proxies(g_node* g);
    // Cuts a split component off at its separation pair, or merges it back.
    virtual void cut_split_component(merge_candidate3* c);

    // The steps of one decomposition, for the cuts and for inspection: the
    // graph of s and its split into components (blocks, then their split
    // components), the merge of a split component into a parent of its own
    // type, and the merge of those whose pair gains nothing from the split.
    void decompose_graph(g_node* s, std::uint32_t run_mark);
    void merge_same_type();
    void merge_unseparated();
    void reset();
    const std::vector<std::unique_ptr<merge_candidate3>>& components() const { return components_; }
    int vertex_count() const { return static_cast<int>(vertices_.size()); }
    merge_vertex3* ground_vertex(int i) const { return i == 0 ? ground1_ : ground2_; }
    // The component a split component (or block) hangs on; null for the root block.
    merge_candidate3* parent_of(const merge_candidate3* c) const;
    merge_candidate3* root_component() const;
    // A bond of at most one virtual edge and at most one live positional and
    // one angular constraint (those two on matching ends).
    int simple_bond(const merge_candidate3* c) const;
    // Pieces decomposed so far (by the base decomposition).
    int decompositions() const { return decompositions_; }
    // What a split component's composite records about its pair; the
    // relations of plane pairs the kinds test.
    virtual int attachment_flag(const merge_candidate3*, const merge_candidate3*, g_node*, g_node*) const
    {
        return 0;
    }
    virtual int can_cut_at(g_node* g) const;
    virtual int plane_pair_unrelated(g_node*, g_node*) const { return 0; }
    virtual int non_plane_pair_related(g_node*, g_node*) const { return 0; }
    // Neither is a circle, and the two sides that active constraints connect
    // share no set, or each still holds some freedom.
    int open_pair(g_node* a, g_node* b) const;

    int position_only;

    // A composite is kept when it leaves something the placement loop can
    // place and its freedom count is not negative.
    static int keep_composite(composite_node3* c);
    // No remaining freedom, or a determined owning set.
    static int node_determined(g_node* g);
    // Composites made and kept so far, and the cuts undone.
    int composites_made() const { return made_count_; }
    int composites_undone() const { return undone_count_; }

protected:
    // The low-point rules of a frond v -> w and of a child w of v (the
    // reference-body variant names a reference vertex reached in low2).
    void frond_low(merge_vertex3& v, merge_vertex3& w);
    void child_low(merge_vertex3& v, merge_vertex3& w);
    // The reference-body variants of the adjacency order and of the
    // separation-pair test.
    void order_reference_adjacency();
    void check_reference_pairs(merge_vertex3* v, merge_vertex3* w);
    // Set by the kinds with a reference body.
    int reference_body_ = 0;
    // The per-class and per-label decompositions: whether s has an entry that
    // is not detached; the piece of s over live constraints the filter admits
    // and over set memberships (every node takes the run mark); the base
    // decomposition from each start (the last first) not yet reached and not a
    // reference node, with the marks cleared over the piece (0 without a mark).
    static int has_live_entry(g_node* s);
    static std::vector<g_node*> walk_piece(g_node* s, std::uint32_t run_mark,
                                           const std::function<bool(d_node*)>& accept);
    int decompose_starts(const std::vector<g_node*>& starts, const std::vector<g_node*>& piece);
    // Every component that may be cut is cut into a composite node.
    void process_components();
    // Each new composite kept (onto the result stack) or undone.
    void finish_composites();
    int is_fixed_node(g_node* g);
    // s when it is fixed, else the first fixed node its piece reaches (not
    // yet marked with the run's mark), or null. The nodes of a piece searched
    // in vain stay in searched, so that no other node of it searches again.
    g_node* fixed_node_of_piece(g_node* s, std::uint32_t run_mark, std::unordered_set<const g_node*>& searched);
    // The proxy copy; with the tie option a directed node is tied to its
    // proxy by a solved internal parallel.
    int proxy_copy(g_node* g, int tie_direction);
    // Set memberships of n's identity group that the piece solves move to
    // the proxies.
    void move_memberships(g_node* n, const merge_candidate3* c, g_node* other);
    // The entry moves onto g's first proxy (recorded for an undo).
    void move_entry_to_proxy(incidence_entry3* e);
    void cut_off_block(merge_candidate3* c);
    // A split component's parent and the twin of its virtual edge there
    // (0 when either is missing).
    int split_pair(merge_candidate3* c, merge_candidate3** p, merge_edge3** t) const;
    // The grouped pair between the two nodes and its twin between the two
    // proxies (recorded); answers the proxy-side one.
    d_node* hand_back(int kind, g_node* a, g_node* b, g_node* pa, g_node* pb, d_node** node_side);
    void record_composite(composite_node3* c);
    void suspend_recorded(d_node* d);
    void attach_recorded(d_node* d);
    void undo_cut(std::size_t i);
    // A relation path of the kind between p and q other than the pass's own
    // new constraints.
    int relation_path(int kind, g_node* p, g_node* q) const;
    void restore_test(d_node* x, g_node* p, g_node* q, d_node* d);
    void suspend_test(g_node* ca, g_node* cb, g_node* pa, g_node* pb, d_node* proxy_side, d_node* node_side);

    node_list_holder3* constraints_ = nullptr;
    node_list_holder3* work_ = nullptr;
    node_list_holder3* queue_ = nullptr;
    node_list_holder3* third_ = nullptr;
    pointer_stack3* created_ = nullptr;
    pointer_stack3* result_ = nullptr;
    std::uint32_t mark_ = 0;
    int decompositions_ = 0;

protected:
    struct triple {
        int high;
        merge_vertex3* low;  // null: the end-of-segment marker
        merge_vertex3* other;
    };

    merge_vertex3* new_vertex(g_node* g);
    merge_edge3* new_edge(merge_vertex3* source, merge_vertex3* target);
    merge_edge3* add_graph_edge(merge_vertex3* q, merge_vertex3* r);
    void add_frond(merge_vertex3* q, merge_vertex3* r);
    merge_vertex3* vertex_for(g_node* n, int start);
    merge_vertex3* build_graph(g_node* s, std::uint32_t run_mark);
    void order_adjacency();
    void number_vertices(merge_vertex3* root);
    void path_search(merge_vertex3* root);
    void start_tree_arc(merge_edge3* e, merge_vertex3* v, merge_vertex3* w);
    int finish_tree_arc(merge_edge3* e, merge_vertex3* v, merge_vertex3* w);
    void start_frond(merge_edge3* e, merge_vertex3* v, merge_vertex3* w);
    void check_separation_pairs(merge_vertex3* v, merge_vertex3* w);
    void cut_block(merge_vertex3* v, merge_vertex3* w);
    void split_multiple(merge_vertex3* v, merge_vertex3* q);
    void push_triple(int h, merge_vertex3* a, merge_vertex3* b);
    merge_candidate3* new_component(int type, int attachment);
    void add_to(merge_candidate3* c, merge_edge3* e);
    void take(merge_candidate3* c, merge_edge3* e);
    merge_edge3* pop_edge();
    std::pair<merge_edge3*, merge_edge3*> virtual_pair(merge_vertex3* a, merge_vertex3* b);
    merge_edge3* copy_edge(merge_edge3* e);
    merge_edge3* new_twin(merge_edge3* e);
    void bond_with_tree_arc(merge_candidate3* bond, merge_vertex3* v);
    void settle_block_attachments();
    void merge_into(merge_candidate3* c, merge_candidate3* p);
    void drop_merged();
    static set_g_node3* edge_set(const merge_edge3* e);
    int shares_set_with_ancestor(const merge_candidate3* c, g_node* a, g_node* b) const;
    int pair_inseparable(const merge_candidate3* c) const;

    // What one cut changed, so that an undo can put it back.
    struct cut_record {
        composite_node3* composite = nullptr;
        std::vector<std::pair<incidence_entry3*, g_node*>> moved;
        std::vector<d_node*> made;
        std::vector<g_node*> proxies;
        std::vector<g_node*> memberships;
        std::vector<d_node*> suspended;
        std::vector<d_node*> attached;
    };
    cut_record current_;
    std::vector<cut_record> cuts_;
    node_list_holder3 proxy_list_;
    node_list_holder3 collected_;
    int made_count_ = 0;
    int undone_count_ = 0;

    std::vector<std::unique_ptr<merge_vertex3>> vertices_;
    std::vector<std::unique_ptr<merge_edge3>> edges_;
    std::vector<std::unique_ptr<merge_candidate3>> components_;
    std::vector<merge_edge3*> estack_;
    std::vector<triple> tstack_;
    int counter_ = 0;
    int new_path_ = 1;
    merge_vertex3* ground1_ = nullptr;
    merge_vertex3* ground2_ = nullptr;
};

// The kinds of pass the cluster merge runs. The full pass over every
// constraint (translations and rotations):
class merge_pass3_a : public merge_pass3 {
public:
    using merge_pass3::merge_pass3;
    int pass_kind() const override { return 0; }
    int attachment_flag(const merge_candidate3* c, const merge_candidate3* p, g_node* a, g_node* b) const override;
};

// The position-only pass: angular constraints count only inside rigid sets.
class merge_pass3_b : public merge_pass3 {
public:
    merge_pass3_b(node_list_holder3* constraint_list, node_list_holder3* work_list, node_list_holder3* queue_list,
                  node_list_holder3* third_list, pointer_stack3* created, pointer_stack3* result, std::uint32_t mark)
        : merge_pass3(constraint_list, work_list, queue_list, third_list, created, result, mark, 1)
    {
    }
    int pass_kind() const override { return 1; }
    int accepts_constraint(d_node* d) override;
    int can_cut_pair(g_node* a, g_node* b) const override;
    int attachment_flag(const merge_candidate3* c, const merge_candidate3* p, g_node* a, g_node* b) const override;
    int plane_pair_unrelated(g_node* a, g_node* b) const override;
    int non_plane_pair_related(g_node* a, g_node* b) const override;
    // Proxies keep their direction: tied to their nodes by parallels.
    int build_proxies(g_node* g) override;
};

// The full pass repeated for each rigid class of more than one member, that
// class's last member met acting as reference.
class merge_pass3_d : public merge_pass3_a {
public:
    using merge_pass3_a::merge_pass3_a;
    int pass_kind() const override { return 3; }
    void decompose(g_node* s, std::uint32_t mark) override;
    int accepts_constraint(d_node* d) override;
    int can_cut_at(g_node* g) const override;
    int can_cut_pair(g_node* a, g_node* b) const override;
    // Directed geometry of the reference class keeps its direction.
    int build_proxies(g_node* g) override;
    g_node* reference_node() const override { return reference_; }

protected:
    g_node* reference_ = nullptr;
};

// The position-only pass repeated for each rigid class of lines and
// cylinders, that class (with the planes paired with it) acting as one
// reference body.
class merge_pass3_c : public merge_pass3_b {
public:
    merge_pass3_c(node_list_holder3* constraint_list, node_list_holder3* work_list, node_list_holder3* queue_list,
                  node_list_holder3* third_list, pointer_stack3* created, pointer_stack3* result, std::uint32_t mark);
    int pass_kind() const override { return 2; }
    void decompose(g_node* s, std::uint32_t mark) override;
    int is_reference_node(g_node* g) const override;
    int attachment_flag(const merge_candidate3*, const merge_candidate3*, g_node*, g_node*) const override
    {
        return 0;
    }
    g_node* reference_node() const override { return reference_; }

protected:
    g_node* reference_ = nullptr;
};

// The full pass repeated for each connection label of lines, circles and
// cylinders: the label's nodes, the planes of its rigid class and the points
// on its axis act as one reference body.
class merge_pass3_e : public merge_pass3_d {
public:
    merge_pass3_e(node_list_holder3* constraint_list, node_list_holder3* work_list, node_list_holder3* queue_list,
                  node_list_holder3* third_list, pointer_stack3* created, pointer_stack3* result, std::uint32_t mark);
    int pass_kind() const override { return 4; }
    void decompose(g_node* s, std::uint32_t mark) override;
    int is_reference_node(g_node* g) const override;
    int can_cut_pair(g_node* a, g_node* b) const override;
    int attachment_flag(const merge_candidate3*, const merge_candidate3*, g_node*, g_node*) const override
    {
        return 0;
    }
    // Cut only between an ordinary node and the body; the piece's relation
    // to the body's plane (or a node on its axis) is handed back too.
    void cut_split_component(merge_candidate3* c) override;
    g_node* reference_plane() const { return plane_; }
    const std::vector<g_node*>& extra_reference_nodes() const { return extra_; }

private:
    void add_extra(g_node* g);
    std::vector<g_node*> extra_;
    g_node* plane_ = nullptr;
};
